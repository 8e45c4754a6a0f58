/*
 * Tracks whether a drawable object can be rendered and where its bounds lie, and turns a
 * geometry's meshes into draw primitives. An object is renderable when it has valid local bounds,
 * a scene graph and a node visible in that graph. Attaching and detaching only update the stored
 * flag, while changes of local bounds also report a flip to the scene graph. World bounds are
 * mostly marked as changed and recomputed later by UpdateWorldBounds. A graphic object feeds its
 * geometry's box into the local bounds, so setting or removing a geometry also drives
 * renderability.
 */
#include "Common/Render/q3dObject.h"

#include <cmath>

#include "Common/Kernel/qMemory.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dSlabPool.h"
#include "Common/Render/qAnimMapping.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qSceneGraph.h"

qIMPLEMENT_CLASS(qI3dObject);
qIMPLEMENT_CLASS(qCGraphic3dObject);

bool qIsBox3Valid(qCBox3 const& a_roBox)
{
    float const af[6] = {a_roBox.m_v3Min.m_fX, a_roBox.m_v3Min.m_fY, a_roBox.m_v3Min.m_fZ,
                         a_roBox.m_v3Max.m_fX, a_roBox.m_v3Max.m_fY, a_roBox.m_v3Max.m_fZ};
    // The finite check must come first because an infinite box such as -inf to +inf would pass the
    // comparisons below. A flat box with min equal to max is valid; c_oInvertedBox3 is finite but
    // fails on min > max.
    for (float f : af)
        if (!std::isfinite(f))
            return false;
    return a_roBox.m_v3Min.m_fX <= a_roBox.m_v3Max.m_fX && a_roBox.m_v3Min.m_fY <= a_roBox.m_v3Max.m_fY
        && a_roBox.m_v3Min.m_fZ <= a_roBox.m_v3Max.m_fZ;
}

// A pure virtual destructor still needs a body, since derived destructors call it.
qI3dObject::~qI3dObject() = default;

void* qI3dObject::operator new(size_t a_sSize)
{
    return qC3dSlabPool::SharedAllocate(a_sSize);
}

void qI3dObject::operator delete(void* a_pBlock, size_t a_sSize)
{
    // The virtual destructor makes the size passed here that of the real derived type, matching
    // the size given to SharedAllocate.
    qC3dSlabPool::SharedDeallocate(a_pBlock, a_sSize);
}

bool qI3dObject::ComputeRenderable() const
{
    return !m_bLocalBoundsInvalid && m_pSceneGraph && m_pNode && m_pNode->IsVisibleInGraph();
}

bool qI3dObject::AttachedToNode(qI3dGraphNode& a_roNode)
{
    m_pNode = &a_roNode;
    // Reads m_pNode, so the node must be stored first. The result stays false until a scene graph
    // is set as well.
    m_bRenderable = ComputeRenderable();
    m_bWorldBoundsChanged = true;
    return m_bRenderable;
}

void qI3dObject::DetachingFromNode()
{
    m_pNode = nullptr;
    m_bRenderable = false;
}

void qI3dObject::AttachedToGraph(qCSceneGraph& a_roGraph)
{
    m_pSceneGraph = &a_roGraph;
    m_bRenderable = ComputeRenderable();
    // Forced, because DetachingFromGraph empties the world box without marking it as changed; an
    // unforced update could leave a re-attached object with the empty box.
    UpdateWorldBounds(true);
}

void qI3dObject::DetachingFromGraph()
{
    m_oWorldBounds = c_oInvertedBox3;
    m_pSceneGraph = nullptr;
    m_bRenderable = false;
}

void qI3dObject::SetLocalBounds(qCBox3 const& a_roBox)
{
    bool const bInvalid = !qIsBox3Valid(a_roBox);
    bool const bWasInvalid = m_bLocalBoundsInvalid;
    m_oLocalBounds = a_roBox;
    m_bLocalBoundsInvalid = bInvalid;
    m_bWorldBoundsChanged = true;
    // Validity did not flip, so the graph needs no report. A new valid box reaches the world
    // bounds at the next UpdateWorldBounds.
    if (bInvalid == bWasInvalid)
        return;
    if (bInvalid)
    {
        // The empty world box is already the final result for invalid bounds, so the pending mark
        // set above is cleared again.
        m_oWorldBounds = c_oInvertedBox3;
        m_bWorldBoundsChanged = false;
        if (m_bRenderable)
        {
            // The flag drops before the graph is told, so the callback sees the object in its new
            // state.
            m_bRenderable = false;
            if (m_pSceneGraph)
                m_pSceneGraph->ObjectTurnsNotRenderable(*this);
        }
        return;
    }
    if (m_pSceneGraph && m_pNode)
    {
        // Bounds have just become valid, so only visibility is left to decide. The world box is
        // still the old one when the graph is told; the changed mark makes the next update fill it
        // in.
        m_bRenderable = m_pNode->IsVisibleInGraph();
        if (m_bRenderable)
            m_pSceneGraph->ObjectTurnsRenderable(*this);
    }
    else
        m_bRenderable = false;
}

void qI3dObject::InvertLocalBounds()
{
    bool const bWasValid = !m_bLocalBoundsInvalid;
    m_oLocalBounds = c_oInvertedBox3;
    m_bLocalBoundsInvalid = true;
    // With bounds already invalid, the object is not renderable and there is nothing to report;
    // only the stored box is replaced.
    if (!bWasValid)
        return;
    m_oWorldBounds = c_oInvertedBox3;
    m_bWorldBoundsChanged = false;
    if (m_bRenderable)
    {
        m_bRenderable = false;
        if (m_pSceneGraph)
            m_pSceneGraph->ObjectTurnsNotRenderable(*this);
    }
}

qCMaterialOverrideSet const qCGraphic3dObject::s_oNoOverrides;

qCGraphic3dObject::~qCGraphic3dObject()
{
    // Frees the set itself; the overrides it points to are borrowed and stay alive.
    delete m_pOverrides;
}

qCMaterialOverrideSet& qCGraphic3dObject::GrabOverrides()
{
    // The first call allocates the set, which then lasts as long as the object. Readers should use
    // GetOverrides, which falls back to the shared empty set without allocating.
    if (!m_pOverrides)
        m_pOverrides = new qCMaterialOverrideSet;
    return *m_pOverrides;
}

void qCGraphic3dObject::SetGeometry(qCTResourcePtr<qCGeometry> const& a_rpGeometry)
{
    m_pGeometry = a_rpGeometry;
    RecomputeGfxObjectBBox();
}

void qCGraphic3dObject::RemoveGeometry()
{
    m_pGeometry = qCTResourcePtr<qCGeometry>();
    RecomputeGfxObjectBBox();
}

void qCGraphic3dObject::RecomputeGfxObjectBBox()
{
    // Without a geometry the inverted box makes the bounds invalid, which takes a renderable
    // object out of rendering through SetLocalBounds.
    SetLocalBounds(m_pGeometry.Get() ? m_pGeometry->m_oBox : c_oInvertedBox3);
}

void qCGraphic3dObject::InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode)
{
    _InsertToPipeline(a_roHandler, a_roNode, nullptr, nullptr, nullptr);
}

namespace q3dObjectLocal
{
qCDrawPrimitive const s_oBlankPrimitive;
// Being volatile, the pointer is read again at each use, so its target cannot be assumed when the
// copy is made.
qCDrawPrimitive const* volatile s_pBlankPrimitive = &s_oBlankPrimitive;

// The node's flags, the material's switches and three-states decide.
void SetPrimitiveFlags(qCDrawPrimitive& a_roPrimitive, qI3dGraphNode const& a_roNode, qCMaterial const* a_pMaterial)
{
    bool const bUnlitMaterial = a_pMaterial && a_pMaterial->m_bSelfIlluminated;
    a_roPrimitive.m_bUnlit = a_roNode.HasFlag(qI3dGraphNode::FlagSelfIlluminated) || bUnlitMaterial;
    bool bCasts = false;
    // Casting needs both the node's flag and a material. Within that, True casts in any alpha
    // mode, Default casts only when opaque, and False does not cast.
    if (a_roNode.HasFlag(qI3dGraphNode::FlagCastsShadow) && a_pMaterial)
    {
        qCTriBool const oCasts = a_pMaterial->m_oCastsShadows;
        bCasts = oCasts == qCTriBool::True
              || (oCasts == qCTriBool::Default && a_pMaterial->m_uAlphaMode == qCMaterial::AlphaMode::Opaque);
    }
    a_roPrimitive.m_bCastShadows = bCasts;
    // For receiving, the material can only veto: True, Default and a missing material all leave
    // the choice to the node.
    bool const bReceivesNever = a_pMaterial && a_pMaterial->m_oReceivesShadows == qCTriBool::False;
    a_roPrimitive.m_bReceiveShadows = !bReceivesNever && a_roNode.HasFlag(qI3dGraphNode::FlagReceivesShadow);
}
} // namespace q3dObjectLocal

void qCGraphic3dObject::_InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                                          qCTBuffer<qCMatrix4> const* a_pSkinning, qCSkeleton const* a_pSkeleton,
                                          qCTBuffer<qCMeshToSkeletonMapping> const* a_pMappings)
{
    qCRenderLightConfig const* const pHandlerLights = a_roHandler.GetLightConfig();
    qCGeometry const* const pGeometry = m_pGeometry.Get();
    if (!pGeometry || pGeometry->GetMeshCount() == 0)
        return;
    // The object's own set counts as layer 0, so two extra sets and four meshes give up to 12
    // primitives.
    unsigned int const uLayers = 1 + m_vExtraOverrides.GetLength();
    for (unsigned int i = 0; i < pGeometry->GetMeshCount(); ++i)
    {
        qCMesh const* const pMesh = pGeometry->m_vpMeshes[i].Get();
        // A skipped mesh still uses up its index, which keeps overrides and bone palettes matched
        // to the right meshes.
        if (!pMesh)
            continue;
        // Copied from a blank one the compiler cannot see into: a fresh one is
        // cleared with a string store that costs more than the rest of the
        // hand-over.
        qCDrawPrimitive oPrimitive = *q3dObjectLocal::s_pBlankPrimitive;
        oPrimitive.m_pMeshData = pMesh->m_pMeshBuffer.Get();
        // The primitive borrows the node's matrix and this object's box, so both must outlive any
        // use of it by the handler.
        oPrimitive.m_pWorldMatrix = &a_roNode.GetWorldTransform();
        oPrimitive.m_pWorldBox = &m_oWorldBounds;
        if (a_pSkinning)
        {
            oPrimitive.m_pBoneMatrices = a_pSkinning->GetData();
            oPrimitive.m_pBonePalette = a_pMappings && i < a_pMappings->GetLength() ? &(*a_pMappings)[i] : nullptr;
            oPrimitive.m_pSkeleton = a_pSkeleton;
        }
        for (unsigned int uLayer = 0; uLayer < uLayers; ++uLayer)
        {
            qCMaterialOverrideSet const& roSet = uLayer == 0 ? GetOverrides() : m_vExtraOverrides[uLayer - 1];
            // A set has 32 entries, so meshes from index 32 on are drawn without an override.
            qCMaterialOverride* const pOverride = i < qCMaterialOverrideSet::c_uCount ? roSet.m_apOverrides[i] : nullptr;
            // Each layer starts again from the handler's lights, so an earlier
            // layer's override never leaks into one that has none.
            oPrimitive.m_pLightConfig = pHandlerLights;
            oPrimitive.m_pMaterialOverride = pOverride;
            oPrimitive.m_pMaterial = pMesh->m_pMaterial.Get();
            if (pOverride)
            {
                // The override's light configuration is taken as it stands, with no return to the
                // handler's, whereas its material replaces the mesh's only if it has one.
                oPrimitive.m_pLightConfig = pOverride->m_pLightConfig;
                if (pOverride->m_pMaterial.Get())
                    oPrimitive.m_pMaterial = pOverride->m_pMaterial.Get();
            }
            // Runs after the material is settled, because the flags depend on it, and again for
            // each layer because the same primitive is reused.
            q3dObjectLocal::SetPrimitiveFlags(oPrimitive, a_roNode, oPrimitive.m_pMaterial);
            a_roHandler.InsertPrimitive(oPrimitive);
        }
    }
}
