// Nodes of a 3D scene tree: links, children, attached objects, world
// transform and the flags that drive visibility, dirtiness and shadows. A node
// owns its subtree and its objects. Structural changes belong to the main
// thread; nothing here locks.
#pragma once

#include <cstdint>

#include "Common/Containers/qNodeList.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Resource/qResourceRef.h"

class qCSceneGraph;
class qI3dObject;

class qI3dGraphNode : public qCTNodeListNode<qI3dGraphNode, 0>
{
    qDECLARE_VIRTUAL_CLASS(qI3dGraphNode, qCNullClass, 6055)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label "3d Graph Node"
    virtual unsigned int GetClassId() const { return c_uClassId; }

    enum EFlag : uint8_t
    {
        FlagWorldDirty = 0x01,
        FlagVisible = 0x02,
        FlagVisibleInGraph = 0x04,
        FlagLightOutOfShadow = 0x08,
        FlagCastsShadow = 0x10,
        FlagReceivesShadow = 0x20,
        FlagSelfIlluminated = 0x40,
    };
    typedef qCTNodeList<qI3dGraphNode, 0> tChildList;
    typedef qCTNodeList<qI3dObject, 0> tObjectList;

    qI3dGraphNode();
    qI3dGraphNode(qI3dGraphNode const&) = delete;
    qI3dGraphNode& operator=(qI3dGraphNode const&) = delete;
    // Destroys the subtree and every object in it, each detached first so the
    // graph hears of every object and node before any memory goes.
    virtual ~qI3dGraphNode();

    virtual void SelfCheck() const {}       // consistency hook; changes nothing
    virtual void ComputeWorldTransform() = 0;
    virtual void AddedToGraph() {}
    virtual void RemovingFromGraph() {}

    // Nodes and objects that their parents destroy come from qC3dSlabPool.
    static void* operator new(size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize);
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}

    // Links the child first. Refused (false, nothing changes) when the child
    // has a parent, is this node, or is an ancestor of it.
    bool AttachChild(qI3dGraphNode& a_roChild);
    // Moves a child from wherever it is; within one graph no attach or detach
    // is reported, but the moved subtree's visibility and renderability follow
    // the new parent. Refused for this node or an ancestor.
    bool ReattachChild(qI3dGraphNode& a_roChild);
    void DetachChild(qI3dGraphNode& a_roChild);   // the child keeps its flags
    bool DetachFromParent();                      // false without a parent
    void DetachAllChildren(bool a_bRecursive);
    // Refused (null) for an object attached anywhere already.
    qI3dObject* AttachObject(qI3dObject& a_roObject);
    void DetachObject(qI3dObject& a_roObject);
    void DetachAllObject();
    void DestroyAllChildren();
    void DestroyAllObjects();
    void SelfCheckRec() const;
    qI3dGraphNode* GetRootNode() const;           // of the graph the node carries

    // Brings the chain from the root down to this node up to date; answers
    // whether this node was recomputed (with all its descendants then).
    bool ForceUpdateWorldTransformRec();
    void _UpdateWorldTransform();
    void UpdateChildWorldTransformRec();

    void SetVisible(bool a_bVisible);

    bool HasFlag(uint8_t a_uFlag) const { return (m_uFlags & a_uFlag) != 0; }
    void SetFlag(uint8_t a_uFlag, bool a_bOn) { m_uFlags = a_bOn ? uint8_t(m_uFlags | a_uFlag) : uint8_t(m_uFlags & ~a_uFlag); }
    bool IsWorldDirty() const { return HasFlag(FlagWorldDirty); }
    void SetWorldDirty() { m_uFlags |= FlagWorldDirty; }
    bool IsVisible() const { return HasFlag(FlagVisible); }
    bool IsVisibleInGraph() const { return HasFlag(FlagVisibleInGraph); }
    qCSceneGraph* GetSceneGraph() const { return m_pSceneGraph; }
    qI3dGraphNode* GetParent() const { return m_pParent; }
    qCMatrix4 const& GetWorldTransform() const { return m_mWorld; }
    bool IsAncestorOf(qI3dGraphNode const& a_roNode) const;   // strict ancestor

    void _AttachToGraphRec(qCSceneGraph& a_roGraph);
    void _DetachFromGraph(qCSceneGraph& a_roGraph);

    qCSceneGraph* m_pSceneGraph = nullptr;
    qI3dGraphNode* m_pParent = nullptr;
    tChildList m_oChildren;
    tObjectList m_oObjects;
    qCMatrix4 m_mWorld;
    uint8_t m_uFlags = FlagWorldDirty | FlagVisible | FlagCastsShadow | FlagReceivesShadow;

protected:
    // For the root: built already in its graph.
    explicit qI3dGraphNode(qCSceneGraph& a_roGraph);

private:
    void _SetVisibleRec();
    void _SetInvisibleRec();
    // After a move inside one graph: visible-in-graph and the objects' marks
    // from the new parent, changes reported as renderability changes.
    void _RecomputeVisibilityRec();
    static void _DestroySubtree(qI3dGraphNode& a_roNode);
};

class qCBasic3dGraphNode : public qI3dGraphNode
{
    qDECLARE_CLASS(qCBasic3dGraphNode, qI3dGraphNode, 5882)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCBasic3dGraphNode() = default;

    // Local = rotation with each axis scaled, then the translation; world =
    // local followed by the parent's world.
    void ComputeWorldTransform() override;
    qCVec3 const& GetTranslation() const { return m_vTranslation; }
    void SetTranslation(qCVec3 const& a_v);       // dirty only when a component changes
    void SetRotation(qCQuaternion const& a_q) { m_qRotation = a_q; SetWorldDirty(); }
    void SetScale(qCVec3 const& a_v) { m_vScale = a_v; SetWorldDirty(); }

    // A parentless node, with a graphic object when the geometry has meshes.
    static qCBasic3dGraphNode* CreateTransfomed3dNode(qCResourceRef const& a_roGeometry);
    static void DestroyTransfomed3dNode(qCBasic3dGraphNode& a_roNode);

    qCQuaternion m_qRotation;
    qCVec3 m_vScale = qCVec3(1.0f, 1.0f, 1.0f);
    qCVec3 m_vTranslation = qCVec3(0.0f, 0.0f, 0.0f);
};

class qCMatrix3dGraphNode : public qI3dGraphNode
{
    qDECLARE_CLASS(qCMatrix3dGraphNode, qI3dGraphNode, 5883)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCMatrix3dGraphNode() = default;
    void ComputeWorldTransform() override;   // local followed by the parent's world
    void SetLocalTransform(qCMatrix4 const& a_m) { m_mLocal = a_m; SetWorldDirty(); }

    qCMatrix4 m_mLocal;
};

class qC3dRootNode : public qI3dGraphNode
{
    qDECLARE_CLASS(qC3dRootNode, qI3dGraphNode, 5881)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dRootNode();                                  // for reflection: not in a graph
    explicit qC3dRootNode(qCSceneGraph& a_roGraph);  // visible-in-graph from the start
    void ComputeWorldTransform() override {}          // stays the identity
};
