// The node's geometry list as the tree walks it, and the sector root.
#include "K/KModules/KGL/SceneGraph/CNode.h"

#include <cmath>
#include <initializer_list>

#include "K/KBasic/KNode.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/IAccumulator.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Material/CTextureDictionary.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpWorldMembership.h"

// Keeps a node's geometries in a list linked through the geometries themselves and decides on each
// extraction which of them go to the accumulators. Attaching, or the post-load after a file load,
// puts each geometry's atomic on the node's frame, so that its world sphere follows the node;
// extraction then tests those spheres against the camera according to the node's mode. The
// last-render-frame stamp is shared: UpdateAndExtract records the frame in it, while the static
// mode reads 0 as "spheres not yet computed". The sector root adds its number and texture
// dictionary to the node's record.
K_REGISTER_CLASS(CNode, 11, 3, 1);
K_REGISTER_CLASS(CSGSectorRoot, 11, 2, 1);

// Drops only the head of the list; the geometries are neither deleted nor unlinked from each other
// here.
void CNode::Destroy()
{
    m_pFirstGeometry = nullptr;
    CSGBranch::Destroy();
}

int CNode::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return CSGBranch::Load(a_pFile, a_eType) == 1 &&
                   KReadTypedReference(a_pFile, m_pFirstGeometry, CGeometry::c_uIdent)
               ? 1
               : 0;
}

void CNode::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    // A hidden node returns before its children are walked, so the whole subtree is left out.
    if (IsHidden())
    {
        return;
    }
    if (ExtractGeometries(a_ppAccumulators, a_pTime))
    {
        m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    }
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->UpdateAndExtract(a_ppAccumulators, a_pTime);
    }
}

namespace
{
// The atomic moved to the frame (null: none), its world sphere marked stale.
void NodeLinkAtomic(CGeometry* a_pGeometry, LwFrame* a_pFrame)
{
    if (LpAtomic* pAtomic = a_pGeometry->m_pAtomic)
    {
        LpAtomicSetFrame(pAtomic, a_pFrame);
        // The sphere was computed for the former frame; without the mark a later query could take
        // it as current.
        pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
    }
}

bool NodePassesView(LwSphere const* a_pSphere)
{
    // Without a current camera nothing passes, so modes 0 and 1 then hand over no geometry.
    return g_spLwCamera && LwCameraFrustumTestSphere(g_spLwCamera, a_pSphere) != 0;
}
}  // namespace

int CNode::PostLoad(ESerializationType a_eType)
{
    // Checked before anything walks the list, since the loop below would never end on a circular
    // one.
    if (KListLoops(m_pFirstGeometry, [](CGeometry* a_p) { return a_p->m_pNext; }))
    {
        return 0;
    }
    // The result is kept rather than acted on: the atomics are linked and the position repaired
    // even when the branch reports failure.
    int iResult = CSGBranch::PostLoad(a_eType);
    for (CGeometry* pGeometry = m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        NodeLinkAtomic(pGeometry, m_pFrame);
    }
    if (m_pFirstGeometry)
    {
        LwV3d& vPosition = LocalMatrix().pos;
        for (float* pf : {&vPosition.x, &vPosition.y, &vPosition.z})
        {
            *pf = std::isfinite(*pf) ? *pf : 0.0f;
        }
    }
    return iResult;
}

void CNode::AttachGeometry(CGeometry* a_pGeometry)
{
    // Listed already, its next link would loop the list: taken off it first.
    for (CGeometry const* p = m_pFirstGeometry; p; p = p->m_pNext)
    {
        if (p == a_pGeometry)
        {
            // This changes the list being walked, hence the break right after it. The host sees a
            // removal followed by an addition.
            DetachGeometry(a_pGeometry);
            break;
        }
    }
    a_pGeometry->m_pNext = m_pFirstGeometry;
    m_pFirstGeometry = a_pGeometry;
    NodeLinkAtomic(a_pGeometry, m_pFrame);
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnGeometryAddedToNode(*this, *a_pGeometry);
    }
}

void CNode::DetachGeometry(CGeometry* a_pGeometry)
{
    // Walks the links rather than the geometries, so removing the first one updates
    // m_pFirstGeometry with no special case.
    for (CGeometry** ppLink = &m_pFirstGeometry; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if (*ppLink == a_pGeometry)
        {
            *ppLink = a_pGeometry->m_pNext;
            a_pGeometry->m_pNext = nullptr;
            break;
        }
    }
    NodeLinkAtomic(a_pGeometry, nullptr);
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnGeometryRemovedFromNode(*this, *a_pGeometry);
    }
}

void CNode::DetachAllGeometries()
{
    while (CGeometry* pGeometry = m_pFirstGeometry)
    {
        // The head moves on before the link is cleared, otherwise the rest of the list would be
        // lost.
        m_pFirstGeometry = pGeometry->m_pNext;
        pGeometry->m_pNext = nullptr;
        NodeLinkAtomic(pGeometry, nullptr);
    }
}

int CNode::GeometiesRecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        for (CGeometry* pGeometry = m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
        {
            pGeometry->RecursiveRegistration(eSerializationLevel);
        }
    }
    return 1;
}

bool CNode::ExtractGeometries(IAccumulator** a_ppAccumulators, IKTime*)
{
    bool bHanded = false;
    auto HandOver = [&](CGeometry* a_pGeometry) {
        // With no accumulators the geometry still counts as handed over, so the return value tells
        // what would be visible.
        if (a_ppAccumulators)
        {
            KAddToAccumulator(a_ppAccumulators, a_pGeometry);
        }
        bHanded = true;
    };
    uint32_t const u32Mode = GetExtractionMode();
    if (u32Mode == 1)
    {
        // Static: the spheres are computed on the first extraction only.
        if (m_ui16LastRenderFrame == 0)
        {
            // Any non-zero stamp keeps this block from running again; UpdateAndExtract replaces it
            // with the real frame number once something is handed over.
            m_ui16LastRenderFrame = 0xFFFF;
            for (CGeometry* pGeometry = m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
            {
                // Called for its effect on the atomic's worldSphere, which the loop below reads
                // directly on this and later extractions.
                pGeometry->GetWorldUpdatedBoundingSphere(this);
            }
            m_pFrame->object.internalFlags &= LwUInt8(~frameSubtreeObjectsDirty);
        }
        for (CGeometry* pGeometry = m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
        {
            if (pGeometry->m_pAtomic && NodePassesView(&pGeometry->m_pAtomic->worldSphere))
            {
                HandOver(pGeometry);
            }
        }
        return bHanded;
    }
    for (CGeometry* pGeometry = m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        LwSphere const* pSphere = pGeometry->GetWorldUpdatedBoundingSphere(this);
        // Modes 2 and 3 skip the view test but still refresh the sphere; a null sphere drops the
        // geometry in either case.
        if (pSphere && (u32Mode != 0 || NodePassesView(pSphere)))
        {
            HandOver(pGeometry);
        }
    }
    // Cleared after the whole list has been asked for its spheres, even if nothing was handed
    // over.
    m_pFrame->object.internalFlags &= LwUInt8(~frameSubtreeObjectsDirty);
    return bHanded;
}

void CNode::ConvertLocalToWorldBoundingSphere(CVector3& a_rvWorldCenter, float& a_rfWorldRadius,
                                              CVector3 const& a_vLocalCenter, float a_fLocalRadius) const
{
    LwMatrix const& m = WorldMatrix();
    if (m.flags & lwMATRIXINTERNALIDENTITY)
    {
        a_rvWorldCenter = a_vLocalCenter;
        a_rfWorldRadius = a_fLocalRadius;
        return;
    }
    LwV3dTransformPoints(&a_rvWorldCenter, &a_vLocalCenter, 1, &m);
    if (m.flags & lwMATRIXTYPENORMAL)
    {
        a_rfWorldRadius = a_fLocalRadius;
        return;
    }
    float fLargest = 0.0f;
    for (LwV3d const* pRow : {&m.right, &m.up, &m.at})
    {
        // Squared lengths are compared so that one square root is enough. Rows of length 1, 2 and
        // 1 give a largest square of 4, so a radius of 3 becomes 6.
        fLargest = std::fmax(fLargest, LwV3dDotProduct(pRow, pRow));
    }
    a_rfWorldRadius = a_fLocalRadius * std::sqrt(fLargest);
}

int CSGSectorRoot::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Other serialization types carry neither field, so the sector number and dictionary keep
    // their values.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &m_i32SectorNumber, 4) &&
                   KReadTypedReference(a_pFile, m_pTextureDictionary, CTextureDictionary::c_uIdent)
               ? 1
               : 0;
}
