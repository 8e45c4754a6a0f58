// The game-object graph and its object nodes.
#include "Common/Engine/qGoGraph.h"

#include "Common/Engine/qGameObject.h"

// Ties graph nodes to the game objects they show: a node takes its name and size from its object
// and keeps a plain pointer to it, and the graph finds the node again by comparing that pointer.
// OnGoDeleting uses this search to remove the node of an object that goes away.
qIMPLEMENT_CLASS(qCGoGraph);
qIMPLEMENT_CLASS(qCGoGraphNodeObject);

void qCGoGraph::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }

void qCGoGraphNodeObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

void qCGoGraph::OnGoDeleting(qCGameObject& a_roObject)
{
    if (qI2dGraphNode* const pNode = FindNodeFromGo(a_roObject))
        RemoveNode(*pNode);
}

qI2dGraphNode* qCGoGraph::FindNodeFromGo(qCGameObject& a_roObject) const
{
    // The cast passes over nodes of other classes. The first match ends the search, so one
    // OnGoDeleting call removes one node even if the object is shown twice.
    for (unsigned int u = 0; u < m_vpNodes.GetLength(); ++u)
        if (qCGoGraphNodeObject* const pNode = dynamic_cast<qCGoGraphNodeObject*>(m_vpNodes[u]))
            if (pNode->m_pObject == &a_roObject)
                return pNode;
    return nullptr;
}

bool qCGoGraphNodeObject::Serialize(qISerializer& a_roSerializer)
{
    return qI2dGraphNode::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_pObject, "");
}

void qCGoGraphNodeObject::SetObject(qCGameObject& a_roObject)
{
    m_sName = a_roObject.GetMetaClass()->GetName();
    m_pObject = &a_roObject;
    // Counts the input plugs present now, so they have to be added first: two give 20 + 40 = 60.
    m_vSize = qCVec2(100.0f, 20.0f + 20.0f * static_cast<float>(m_vpInPlugs.GetLength()));
}
