/*
 * Keeps a tree of 3d nodes in step with the scene graph that carries it. Attaching, moving and
 * detaching change the child lists and parent pointers and walk the subtree, so that graph
 * pointers, visible-in-graph flags and the objects' renderable marks follow the new place and the
 * graph hears of it. World matrices are lazy: setters raise a dirty flag, and a later update
 * recomputes the node with its whole subtree. Parents come before children wherever a flag or
 * matrix is inherited, while teardown runs from the deepest node up.
 */
#include "Common/Render/q3dGraphNode.h"

#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qThread.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/q3dSlabPool.h"
#include "Common/Render/qSceneGraph.h"

qIMPLEMENT_CLASS(qI3dGraphNode);
qIMPLEMENT_CLASS(qCBasic3dGraphNode);
qIMPLEMENT_CLASS(qCMatrix3dGraphNode);
qIMPLEMENT_CLASS(qC3dRootNode);

namespace q3dGraphNodeLocal
{
// A refused structural call: a warning through the assertion channel, no change.
void Refuse(char const* a_szWhat, unsigned long a_uLine)
{
    qAssertion::Failure(qCAssertParam(a_szWhat, "refused", a_uLine, qAssertion::eWarning));
}
} // namespace q3dGraphNodeLocal

void qI3dGraphNode::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("3d Graph Node"_qs);
}

void* qI3dGraphNode::operator new(size_t a_sSize)
{
    return qC3dSlabPool::SharedAllocate(a_sSize);
}

// The virtual destructor makes the size passed here that of the most derived class, so it matches
// the size operator new asked the pool for.
void qI3dGraphNode::operator delete(void* a_pBlock, size_t a_sSize)
{
    qC3dSlabPool::SharedDeallocate(a_pBlock, a_sSize);
}

qI3dGraphNode::qI3dGraphNode() = default;

// A root has no parent to inherit from, so its visible-in-graph flag is set by hand; the flags of
// the nodes below derive from it.
qI3dGraphNode::qI3dGraphNode(qCSceneGraph& a_roGraph) : m_pSceneGraph(&a_roGraph)
{
    m_uFlags |= FlagVisibleInGraph;
}

// Deleting a node that is still attached is allowed: it unlinks itself from its parent last.
// Derived parts are already destroyed by then, so a RemovingFromGraph reached from here is the
// base version.
qI3dGraphNode::~qI3dGraphNode()
{
    DestroyAllChildren();
    DestroyAllObjects();
    if (m_pParent)
        m_pParent->DetachChild(*this);
}

void qI3dGraphNode::_DestroySubtree(qI3dGraphNode& a_roNode)
{
    a_roNode.DestroyAllChildren();
    a_roNode.DestroyAllObjects();
}

// Children must come from new, as each one is deleted here. A child's own subtree goes first, then
// the child is detached while still a complete object, so its virtual RemovingFromGraph runs, and
// only then is it deleted. DetachChild also shortens the list, which ends the loop.
void qI3dGraphNode::DestroyAllChildren()
{
    while (!m_oChildren.IsEmpty())
    {
        qI3dGraphNode* const pChild = m_oChildren.GetFirst();
        _DestroySubtree(*pChild);
        DetachChild(*pChild);
        delete pChild;
    }
}

void qI3dGraphNode::DestroyAllObjects()
{
    while (!m_oObjects.IsEmpty())
    {
        qI3dObject* const pObject = m_oObjects.GetFirst();
        DetachObject(*pObject);
        delete pObject;
    }
}

// Walks up from the argument's parent, so a node is not its own ancestor; callers test for that
// case separately.
bool qI3dGraphNode::IsAncestorOf(qI3dGraphNode const& a_roNode) const
{
    for (qI3dGraphNode const* p = a_roNode.m_pParent; p; p = p->m_pParent)
        if (p == this)
            return true;
    return false;
}

bool qI3dGraphNode::AttachChild(qI3dGraphNode& a_roChild)
{
    // The ancestor test prevents cycles, which would make the recursive walks endless. The graph
    // test also refuses a root node, which has no parent but already belongs to a graph.
    if (a_roChild.m_pParent || a_roChild.IsLinked() || &a_roChild == this || a_roChild.IsAncestorOf(*this)
        || a_roChild.m_pSceneGraph)
    {
        q3dGraphNodeLocal::Refuse("AttachChild", __LINE__);
        return false;
    }
    m_oChildren.AddFirst(a_roChild);
    // The parent must be set before the graph walk below, which reads the parent's
    // visible-in-graph flag.
    a_roChild.m_pParent = this;
    a_roChild.SetWorldDirty();
    if (m_pSceneGraph)
        a_roChild._AttachToGraphRec(*m_pSceneGraph);
    return true;
}

// Three outcomes follow from the two graph pointers: the same graph only refreshes visibility, a
// different graph gives a full detach and attach, and a target outside any graph leaves the child
// merely detached. Moving a child to its current parent puts it at the front of the list.
bool qI3dGraphNode::ReattachChild(qI3dGraphNode& a_roChild)
{
    if (&a_roChild == this || a_roChild.IsAncestorOf(*this))
    {
        q3dGraphNodeLocal::Refuse("ReattachChild", __LINE__);
        return false;
    }
    qCSceneGraph* const pOldGraph = a_roChild.m_pSceneGraph;
    bool const bGraphChanges = pOldGraph != m_pSceneGraph;
    if (bGraphChanges && pOldGraph)
        a_roChild._DetachFromGraph(*pOldGraph);
    if (a_roChild.m_pParent)
        a_roChild.m_pParent->m_oChildren.Remove(a_roChild);
    m_oChildren.AddFirst(a_roChild);
    a_roChild.SetWorldDirty();
    a_roChild.m_pParent = this;
    if (bGraphChanges && m_pSceneGraph)
        a_roChild._AttachToGraphRec(*m_pSceneGraph);
    else if (!bGraphChanges && m_pSceneGraph)
        a_roChild._RecomputeVisibilityRec();
    return true;
}

void qI3dGraphNode::DetachChild(qI3dGraphNode& a_roChild)
{
    if (a_roChild.m_pParent != this)
        return;
    // The graph walk comes first, while the child is still linked and its graph pointer is set.
    if (m_pSceneGraph)
        a_roChild._DetachFromGraph(*m_pSceneGraph);
    m_oChildren.Remove(a_roChild);
    a_roChild.m_pParent = nullptr;
}

bool qI3dGraphNode::DetachFromParent()
{
    if (!m_pParent)
        return false;
    m_pParent->DetachChild(*this);
    return true;
}

void qI3dGraphNode::DetachAllChildren(bool a_bRecursive)
{
    while (!m_oChildren.IsEmpty())
    {
        qI3dGraphNode& roChild = *m_oChildren.GetFirst();
        // Grandchildren are released before their parent, so each is reported from the bottom up
        // and ends as a single parentless node.
        if (a_bRecursive)
            roChild.DetachAllChildren(true);
        DetachChild(roChild);
    }
}

qI3dObject* qI3dGraphNode::AttachObject(qI3dObject& a_roObject)
{
    // An object has one node at most. The qualified tNodeLink names the link that the node's own
    // object list uses.
    if (a_roObject.m_pNode || a_roObject.tNodeLink::IsLinked() || a_roObject.m_pSceneGraph)
    {
        q3dGraphNodeLocal::Refuse("AttachObject", __LINE__);
        return nullptr;
    }
    m_oObjects.AddFirst(a_roObject);
    a_roObject.AttachedToNode(*this);
    if (m_pSceneGraph)
    {
        a_roObject.AttachedToGraph(*m_pSceneGraph);
        m_pSceneGraph->ObjectAttached(a_roObject);
    }
    return &a_roObject;
}

// Mirrors AttachObject in reverse: graph first, node second, list last. An object of another node
// is ignored.
void qI3dGraphNode::DetachObject(qI3dObject& a_roObject)
{
    if (a_roObject.m_pNode != this)
        return;
    if (m_pSceneGraph)
    {
        m_pSceneGraph->ObjectDetaching(a_roObject);
        a_roObject.DetachingFromGraph();
    }
    a_roObject.DetachingFromNode();
    m_oObjects.Remove(a_roObject);
}

void qI3dGraphNode::DetachAllObject()
{
    while (!m_oObjects.IsEmpty())
        DetachObject(*m_oObjects.GetFirst());
}

void qI3dGraphNode::SelfCheckRec() const
{
    SelfCheck();
    for (qI3dGraphNode* p = m_oChildren.GetFirst(); !tChildList::IsEnd(p); p = p->GetNext())
        p->SelfCheckRec();
}

qI3dGraphNode* qI3dGraphNode::GetRootNode() const
{
    return m_pSceneGraph ? &m_pSceneGraph->GrabRootNode() : nullptr;
}

// Recurses to the root first, so ancestors are current before this node multiplies by its parent's
// matrix. A dirty ancestor recomputes its whole subtree and clears the flags there, so the answer
// can be false although this node was dirty on entry: with A above C and both dirty, A's update
// already covers C.
bool qI3dGraphNode::ForceUpdateWorldTransformRec()
{
    if (m_pParent)
        m_pParent->ForceUpdateWorldTransformRec();
    if (!IsWorldDirty())
        return false;
    _UpdateWorldTransform();
    UpdateChildWorldTransformRec();
    return true;
}

void qI3dGraphNode::_UpdateWorldTransform()
{
    ComputeWorldTransform();
    m_uFlags &= uint8_t(~FlagWorldDirty);
}

// Ignores the dirty flags: once a parent's matrix has changed, clean descendants are out of date
// too.
void qI3dGraphNode::UpdateChildWorldTransformRec()
{
    for (qI3dGraphNode* p = m_oChildren.GetFirst(); !tChildList::IsEnd(p); p = p->GetNext())
    {
        p->_UpdateWorldTransform();
        p->UpdateChildWorldTransformRec();
    }
}

// Pre-order: this node's flag has to be settled before its children derive theirs from it.
void qI3dGraphNode::_AttachToGraphRec(qCSceneGraph& a_roGraph)
{
    m_pSceneGraph = &a_roGraph;
    SetFlag(FlagVisibleInGraph, IsVisible() && m_pParent && m_pParent->IsVisibleInGraph());
    AddedToGraph();
    for (qI3dObject* p = m_oObjects.GetFirst(); !tObjectList::IsEnd(p); p = p->tNodeLink::GetNext())
    {
        p->AttachedToGraph(a_roGraph);
        a_roGraph.ObjectAttached(*p);
    }
    for (qI3dGraphNode* p = m_oChildren.GetFirst(); !tChildList::IsEnd(p); p = p->GetNext())
        p->_AttachToGraphRec(a_roGraph);
}

// Post-order, so a node and its objects still have their graph pointer while everything below is
// being reported.
void qI3dGraphNode::_DetachFromGraph(qCSceneGraph& a_roGraph)
{
    for (qI3dGraphNode* p = m_oChildren.GetFirst(); !tChildList::IsEnd(p); p = p->GetNext())
        p->_DetachFromGraph(a_roGraph);
    for (qI3dObject* p = m_oObjects.GetFirst(); !tObjectList::IsEnd(p); p = p->tNodeLink::GetNext())
    {
        a_roGraph.ObjectDetaching(*p);
        p->DetachingFromGraph();
    }
    RemovingFromGraph();
    m_uFlags &= uint8_t(~FlagVisibleInGraph);
    m_pSceneGraph = nullptr;
}

void qI3dGraphNode::SetVisible(bool a_bVisible)
{
    if (IsVisible() == a_bVisible)
        return;
    SetFlag(FlagVisible, a_bVisible);
    // Showing a node under a hidden parent changes only its own flag; the parent's later
    // _SetVisibleRec picks it up.
    if (a_bVisible)
    {
        if (m_pParent && m_pParent->IsVisibleInGraph())
            _SetVisibleRec();
    }
    else if (IsVisibleInGraph())
        _SetInvisibleRec();
}

void qI3dGraphNode::_SetVisibleRec()
{
    // The flag goes first, so that ComputeRenderable is asked about the new state.
    m_uFlags |= FlagVisibleInGraph;
    for (qI3dObject* p = m_oObjects.GetFirst(); !tObjectList::IsEnd(p); p = p->tNodeLink::GetNext())
    {
        bool const bRenderable = p->ComputeRenderable();
        bool const bWas = p->m_bRenderable;
        p->m_bRenderable = bRenderable;
        // Reported once: an object already marked renderable has nothing new to say.
        if (bRenderable && !bWas && m_pSceneGraph)
            m_pSceneGraph->ObjectTurnsRenderable(*p);
    }
    for (qI3dGraphNode* p = m_oChildren.GetFirst(); !tChildList::IsEnd(p); p = p->GetNext())
        if (p->IsVisible())
            p->_SetVisibleRec();
}

void qI3dGraphNode::_SetInvisibleRec()
{
    m_uFlags &= uint8_t(~FlagVisibleInGraph);
    for (qI3dObject* p = m_oObjects.GetFirst(); !tObjectList::IsEnd(p); p = p->tNodeLink::GetNext())
        if (p->m_bRenderable)
        {
            p->m_bRenderable = false;
            if (m_pSceneGraph)
                m_pSceneGraph->ObjectTurnsNotRenderable(*p);
        }
    // A child hidden by its own flag is skipped, since its subtree is not visible in the graph
    // anyway.
    for (qI3dGraphNode* p = m_oChildren.GetFirst(); !tChildList::IsEnd(p); p = p->GetNext())
        if (p->IsVisible())
            p->_SetInvisibleRec();
}

// Needs a graph and the new parent already in place, as ReattachChild ensures. Hidden children are
// visited too, because a move can change visibility either way.
void qI3dGraphNode::_RecomputeVisibilityRec()
{
    SetFlag(FlagVisibleInGraph, m_pSceneGraph && IsVisible() && m_pParent && m_pParent->IsVisibleInGraph());
    for (qI3dObject* p = m_oObjects.GetFirst(); !tObjectList::IsEnd(p); p = p->tNodeLink::GetNext())
    {
        bool const bRenderable = p->ComputeRenderable();
        if (bRenderable == p->m_bRenderable)
            continue;
        p->m_bRenderable = bRenderable;
        if (bRenderable)
            m_pSceneGraph->ObjectTurnsRenderable(*p);
        else
            m_pSceneGraph->ObjectTurnsNotRenderable(*p);
    }
    for (qI3dGraphNode* p = m_oChildren.GetFirst(); !tChildList::IsEnd(p); p = p->GetNext())
        p->_RecomputeVisibilityRec();
}

void qCBasic3dGraphNode::ComputeWorldTransform()
{
    qCMatrix4 mLocal;
    mLocal.SetOrientation(m_qRotation, m_vScale);
    // Row 3 holds the translation, written after SetOrientation has filled in rotation and scale.
    mLocal.m_af[3][0] = m_vTranslation.m_fX;
    mLocal.m_af[3][1] = m_vTranslation.m_fY;
    mLocal.m_af[3][2] = m_vTranslation.m_fZ;
    if (m_pParent)
        m_mWorld.Mul(m_pParent->GetWorldTransform(), mLocal);
    else
        m_mWorld = mLocal;
}

void qCBasic3dGraphNode::SetTranslation(qCVec3 const& a_v)
{
    // The comparison is exact, with no tolerance. A NaN component equals nothing, so it marks the
    // node dirty on every call.
    if (a_v.m_fX == m_vTranslation.m_fX && a_v.m_fY == m_vTranslation.m_fY && a_v.m_fZ == m_vTranslation.m_fZ)
        return;
    m_vTranslation = a_v;
    SetWorldDirty();
}

// The caller owns the returned node. With an empty reference, or geometry that is absent or has no
// meshes, the node comes back without an object rather than as null.
qCBasic3dGraphNode* qCBasic3dGraphNode::CreateTransfomed3dNode(qCResourceRef const& a_roGeometry)
{
    qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode();
    if (a_roGeometry.IsEmpty())
        return pNode;
    qCTResourcePtr<qCGeometry> const pGeometry = qCGeometry::Request(a_roGeometry, qCRscRequest::Default);
    if (pGeometry.Get() && pGeometry->GetMeshCount() > 0)
    {
        qCGraphic3dObject* const pObject = new qCGraphic3dObject();
        pObject->SetGeometry(pGeometry);
        pNode->AttachObject(*pObject);
    }
    return pNode;
}

void qCBasic3dGraphNode::DestroyTransfomed3dNode(qCBasic3dGraphNode& a_roNode)
{
    // With any other number of objects, the destructor's DestroyAllObjects frees them.
    if (a_roNode.m_oObjects.GetLength() == 1)
    {
        qI3dObject* const pObject = a_roNode.m_oObjects.GetFirst();
        a_roNode.DetachObject(*pObject);
        delete pObject;
    }
    // Detaching before the delete lets RemovingFromGraph run on the complete object.
    a_roNode.DetachFromParent();
    delete &a_roNode;
}

void qCMatrix3dGraphNode::ComputeWorldTransform()
{
    if (m_pParent)
        m_mWorld.Mul(m_pParent->GetWorldTransform(), m_mLocal);
    else
        m_mWorld = m_mLocal;
}

qC3dRootNode::qC3dRootNode() = default;

qC3dRootNode::qC3dRootNode(qCSceneGraph& a_roGraph) : qI3dGraphNode(a_roGraph) {}
