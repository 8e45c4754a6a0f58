// The game-object graph every level owns: one node per game object an editor
// placed in the graph view, wired with plugs and connectors. Stored with the
// level; the running game never evaluates it.
#pragma once

#include "Common/Render/q2dGraph.h"

class qCGameObject;

class qCGoGraph : public qC2dGraph
{
    qDECLARE_CLASS(qCGoGraph, qC2dGraph, 5778)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);      // 1.0, not the graph's version
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoGraph() { m_sName = "GoGraph"; }
    ~qCGoGraph() override = default;

    void OnGoDeleting(qCGameObject& a_roObject);            // the object's first node removed, if any
    qI2dGraphNode* FindNodeFromGo(qCGameObject& a_roObject) const;
    void Update() {}
};

class qCGoGraphNodeObject : public qI2dGraphNode
{
    qDECLARE_CLASS(qCGoGraphNodeObject, qI2dGraphNode, 5779)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);      // 1.0, not the node's version
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoGraphNodeObject() = default;
    ~qCGoGraphNodeObject() override = default;

    // The node part, then the shown object as a pointer.
    bool Serialize(qISerializer& a_roSerializer) override;
    void GenerateInner(qC2dGraphOutput&) const override {}   // game-object nodes write no code

    // Named after the object's class; 100 wide, 20 + 20 per input plug high.
    void SetObject(qCGameObject& a_roObject);
    qCGameObject* GetObject() const { return m_pObject; }

    qCGameObject* m_pObject = nullptr;      // not owned
};
