// Drawable objects hung on 3D graph nodes: local and world bounds and the
// renderable state the scene graph's render cache lists them by, and the
// graphic object that draws a geometry's meshes through a draw-primitive
// handler. Attach and detach belong to the main thread; bounds may change on
// workers, whose renderability reports the cache queues.
#pragma once

#include <cstring>

#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qVector.h"
#include "Common/Math/qBox3.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qGeometry.h"

class qCMaterialOverride;
class qCSceneGraph;
class qI3dGraphNode;
class qIDrawPrimitiveHandler;
class qCDrawPrimitive;
class qCMesh;
class qCSkeleton;
struct qCMeshToSkeletonMapping;
template <class T> class qCTBuffer;

// Minimum +3.4028235e38, maximum -3.4028235e38: the box of nothing.
inline constexpr qCBox3 c_oInvertedBox3 = qCBox3(qCVec3(3.4028235e38f), qCVec3(-3.4028235e38f));
// Invalid when min > max on an axis, or any coordinate is NaN or infinite
// (bounds from a damaged file never reach a world box).
bool qIsBox3Valid(qCBox3 const& a_roBox);

class qI3dObject : public qCTNodeListNode<qI3dObject, 0>, public qCTNodeListNode<qI3dObject, 1>
{
    qDECLARE_VIRTUAL_CLASS(qI3dObject, qCNullClass, 5884)

public:
    static void StaticConstructor(qCMetaClass&) {}
    virtual unsigned int GetClassId() const { return c_uClassId; }
    typedef qCTNodeListNode<qI3dObject, 0> tNodeLink;
    typedef qCTNodeListNode<qI3dObject, 1> tCacheLink;

    qI3dObject() = default;
    qI3dObject(qI3dObject const&) = delete;
    qI3dObject& operator=(qI3dObject const&) = delete;
    virtual ~qI3dObject() = 0;

    virtual bool AttachedToNode(qI3dGraphNode& a_roNode);   // answers the renderable value
    virtual void DetachingFromNode();
    virtual void AttachedToGraph(qCSceneGraph& a_roGraph);
    virtual void DetachingFromGraph();

    static void* operator new(size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize);
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}

    bool ComputeRenderable() const;
    void UpdateWorldBounds(bool a_bForce);
    // Reports a change of validity to the graph as a renderability change.
    void SetLocalBounds(qCBox3 const& a_roBox);
    void InvertLocalBounds();

    qCSceneGraph* GetSceneGraph() const { return m_pSceneGraph; }
    qI3dGraphNode* GetNode() const { return m_pNode; }
    qCBox3 const& GetLocalBounds() const { return m_oLocalBounds; }
    qCBox3 const& GetWorldBounds() const { return m_oWorldBounds; }
    bool IsRenderable() const { return m_bRenderable; }
    bool HasLocalBounds() const { return !m_bLocalBoundsInvalid; }

    qCSceneGraph* m_pSceneGraph = nullptr;
    qI3dGraphNode* m_pNode = nullptr;
    qCBox3 m_oLocalBounds = c_oInvertedBox3;
    qCBox3 m_oWorldBounds = c_oInvertedBox3;
    bool m_bLocalBoundsInvalid = true;
    bool m_bWorldBoundsChanged = false;
    bool m_bRenderable = false;
    bool m_bListedAsRenderable = false;   // written by the render cache only
    bool m_bPendingChange = false;        // among the cache's pending changes; under its shard's lock
    uint8_t m_uPendingShard = 0;          // that shard; written by the render cache only
};

struct qCMaterialOverrideSet
{
    static constexpr unsigned int c_uCount = 32;
    qCMaterialOverride* m_apOverrides[c_uCount] = {};   // entry i for mesh i; borrowed
};

class qCGraphic3dObject : public qI3dObject
{
    qDECLARE_CLASS(qCGraphic3dObject, qI3dObject, 5803)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGraphic3dObject() = default;
    ~qCGraphic3dObject() override;
    qCGraphic3dObject(qCGraphic3dObject const&) = delete;
    qCGraphic3dObject& operator=(qCGraphic3dObject const&) = delete;

    virtual void SetGeometry(qCTResourcePtr<qCGeometry> const& a_rpGeometry);
    virtual void RemoveGeometry();
    virtual void RecomputeGfxObjectBBox();   // the geometry's box, or invalid without one
    virtual void InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode);

    // One primitive per mesh and override layer: the own set, then one layer
    // per extra set in order; each layer starts from the handler's light
    // configuration.
    void _InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                           qCTBuffer<qCMatrix4> const* a_pSkinning, qCSkeleton const* a_pSkeleton,
                           qCTBuffer<qCMeshToSkeletonMapping> const* a_pMappings);
    void _BuildPrimitive(qCDrawPrimitive&, qCMesh const&, qCTBuffer<qCMatrix4> const*, qCSkeleton const*,
                         qCTBuffer<qCMeshToSkeletonMapping> const*) const {}

    qCGeometry* GetGeometry() const { return m_pGeometry.Get(); }

    // The object's own override set: 32 null entries until the first Grab.
    // Most objects never set one; keeping it out of line keeps the object
    // small, which the step's walk over every object's bounds pays for.
    qCMaterialOverrideSet const& GetOverrides() const { return m_pOverrides ? *m_pOverrides : s_oNoOverrides; }
    qCMaterialOverrideSet& GrabOverrides();

    qCTResourcePtr<qCGeometry> m_pGeometry;
    qCTVector<qCMaterialOverrideSet> m_vExtraOverrides;

private:
    static qCMaterialOverrideSet const s_oNoOverrides;
    qCMaterialOverrideSet* m_pOverrides = nullptr;
};

// Inline: the scene graph's step calls it for every object every frame.
inline void qI3dObject::UpdateWorldBounds(bool a_bForce)
{
    if (!a_bForce && !m_bWorldBoundsChanged)
        return;
    // The step recomputes every object's box each frame and almost none
    // change: writing only what differs (bit for bit, so a zero's sign is
    // kept) leaves the object's cache lines clean, and the step then costs
    // reads only.
    if (m_bWorldBoundsChanged)
        m_bWorldBoundsChanged = false;
    qCBox3 oBox = c_oInvertedBox3;
    if (!m_bLocalBoundsInvalid && m_pNode)
        oBox.Transform(m_pNode->GetWorldTransform(), m_oLocalBounds.m_v3Min, m_oLocalBounds.m_v3Max);
    static_assert(sizeof(qCBox3) == 6 * sizeof(float), "compared as bytes: no padding");
    if (std::memcmp(&oBox, &m_oWorldBounds, sizeof(qCBox3)) != 0)
        m_oWorldBounds = oBox;
}
