// Spawn pools: their skeleton records from the level, handing them out and
// posing each at most once per render frame.
#include "K/KModules/KGL/Main/CKSpawnPool.h"

#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CKSpawnPoolParams.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

// Shares a few animation skeletons among many nodes, so that nodes using the same one also share
// its pose. Load reads the records, GetNewHierarchyFromPool gives a node an index in turn, and
// AttachAndUpdateNodeHierarchy takes that index, lends the skeleton and poses it unless its stamp
// already equals g_ui16ThisRenderFrame. The pool owns the skeletons but not the parameter sets, of
// which it frees just the pointer array. Stop and PreSectorLoaded pass on to the sets flagged
// auto-updatable.
K_REGISTER_CLASS(CKSpawnPool, 13, 47, 1);

namespace
{
// Lower bound in bytes with which Load refuses a count before allocating: 80 bytes left admit at
// most 10 records.
constexpr int64_t c_i64SpawnPoolMinRecord = 4 + 4;  // a bone count of 0 and the time
}  // namespace

// Two null slots match the header's starting capacity. They come from calloc because Load and the
// destructor release the array with free.
CKSpawnPool::CKSpawnPool()
    : m_vpParams(static_cast<CKSpawnPoolParams**>(std::calloc(2, sizeof(CKSpawnPoolParams*))))
{
}

CKSpawnPool::~CKSpawnPool()
{
    DetachAndDestroyInstanciedHierarchy();
    std::free(m_vpParams);
}

void CKSpawnPool::Destroy()
{
    DetachAndDestroyInstanciedHierarchy();
}

// Nodes that borrowed a skeleton are not told here, so they must have let go of it before.
void CKSpawnPool::DetachAndDestroyInstanciedHierarchy()
{
    for (uint32_t i = 0; i < m_ui32NbHierarchies; ++i)
    {
        CAnimatedNode::DestroyHierarchy(m_pHierarchies[i].m_pHierarchy, m_pHierarchies[i].m_pFrame);
    }
    std::free(m_pHierarchies);
    // Zero count and null array make a second call, as from Destroy and then the destructor, do
    // nothing.
    InitializeHierarchyData();
}

// Forgets the records without freeing them, so it must come after the skeletons and the array are
// released.
void CKSpawnPool::InitializeHierarchyData()
{
    m_pHierarchies = nullptr;
    m_ui32NbHierarchies = 0;
    m_ui32NextHierarchy = 0;
}

int CKSpawnPool::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    // Unlike the pool itself, the parameter sets are passed every serialization type.
    for (uint32_t i = 0; i < m_ui32NbParams; ++i)
    {
        if (m_vpParams[i])
        {
            m_vpParams[i]->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

int CKSpawnPool::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Params = 0;
    if (!KFileReadExact(a_pFile, &u32Params, 4) || !KReferencesFit(a_pFile, u32Params))
    {
        return 0;
    }
    if (u32Params > 0)
    {
        // The new array is filled beside the old one, so a bad reference leaves the current
        // parameters in place.
        auto** ppParams = static_cast<CKSpawnPoolParams**>(std::calloc(u32Params, sizeof(CKSpawnPoolParams*)));
        auto** ppRead = static_cast<IKSerializable**>(std::calloc(u32Params, sizeof(IKSerializable*)));
        bool bRead = ppParams && ppRead && KReadReferences(a_pFile, ppRead, u32Params);
        for (uint32_t i = 0; bRead && i < u32Params; ++i)
        {
            // Entries may be null (sectors without motion); another kind is bad data.
            ppParams[i] = KReferenceOfKind<CKSpawnPoolParams>(ppRead[i], CKSpawnPoolParams::c_uIdent);
            bRead = ppParams[i] || !ppRead[i];
        }
        std::free(ppRead);
        if (!bRead)
        {
            std::free(ppParams);
            return 0;
        }
        std::free(m_vpParams);
        m_vpParams = ppParams;
        m_ui32ParamsCapacity = m_ui32NbParams = u32Params;
    }
    uint32_t u32Records = 0;
    // Both sides are compared as 64-bit values, so a count above 2^31 does not turn negative and
    // pass.
    if (!KFileReadExact(a_pFile, &m_ui32PoolFlags, 4) || !KFileReadExact(a_pFile, &u32Records, 4) ||
        KFileBytesLeft(a_pFile) / c_i64SpawnPoolMinRecord < int64_t(u32Records))
    {
        return 0;
    }
    DetachAndDestroyInstanciedHierarchy();
    if (u32Records == 0)
    {
        return 1;
    }
    m_pHierarchies = static_cast<SHierarchyRecord*>(std::calloc(u32Records, sizeof(SHierarchyRecord)));
    if (!m_pHierarchies)
    {
        return 0;
    }
    for (uint32_t i = 0; i < u32Records; ++i)
    {
        SHierarchyRecord& r = m_pHierarchies[i];
        // Zeroed memory is not a fresh record: the frame stamp has to be 0xFFFF, not 0.
        r = SHierarchyRecord();
        bool const bRead = CAnimatedNode::LoadHierarchy(a_pFile, nullptr, r.m_pFrame, r.m_pHierarchy);
        // A record counts as soon as it has a frame, so the cleanup below reaches a skeleton whose
        // time is cut off: at i = 2 the count is 3 with a frame, 2 without.
        m_ui32NbHierarchies = i + (r.m_pFrame ? 1 : 0);
        if (!bRead || !KFileReadExact(a_pFile, &r.m_fTime, 4))
        {
            // Nothing of a pool that failed stays: its skeletons go with it.
            DetachAndDestroyInstanciedHierarchy();
            return 0;
        }
        m_ui32NbHierarchies = i + 1;
        r.m_ui16LastUpdateFrame = 0xFFFF;
    }
    return 1;
}

CKSpawnPoolParams* CKSpawnPool::GetParams(uint32_t a_u32Index) const
{
    return a_u32Index < m_ui32NbParams && m_vpParams ? m_vpParams[a_u32Index] : nullptr;
}

int CKSpawnPool::GetNewHierarchyFromPool(CAnimatedNode* a_pNode)
{
    if (m_ui32NbHierarchies == 0)
    {
        return -1;
    }
    // Wrapping is done on entry, so the stored next index may equal the count. Three records give
    // 0, 1, 2, 0, and further nodes share them.
    uint32_t const u32Index = m_ui32NextHierarchy >= m_ui32NbHierarchies ? 0 : m_ui32NextHierarchy;
    if (!(m_ui32PoolFlags & c_u32KeepTime))
    {
        // The low 16 bits over 65535 span 0 to 1 inclusive: a draw of 13107 is 0.2, or time 0.4 in
        // an animation of 2.0. The record's own time is untouched.
        a_pNode->m_fTime = a_pNode->GetCurrentAnimDuration() * float(KRand() & 0xFFFFu) / 65535.0f;
    }
    m_ui32NextHierarchy = u32Index + 1;
    return int(u32Index);
}

bool CKSpawnPool::AttachAndUpdateNodeHierarchy(CAnimatedNode* a_pNode, IAccumulator** a_ppAccumulators,
                                               IKTime* a_pTime, unsigned a_uIndex, LwSphere* a_pSphere)
{
    // The -1 of an empty pool becomes the largest unsigned value here and is refused too.
    if (a_uIndex >= m_ui32NbHierarchies)
    {
        return false;
    }
    SHierarchyRecord& r = m_pHierarchies[a_uIndex];
    // Done before the frame check, because a later user in the same frame needs the skeleton as
    // well.
    a_pNode->AttachHierarchyToNode(r.m_pHierarchy, false, false);
    if (r.m_ui16LastUpdateFrame == g_ui16ThisRenderFrame)
    {
        CVector3 vCenter;
        CVector3 const vLocal(r.m_oSphere.center.x, r.m_oSphere.center.y, r.m_oSphere.center.z);
        a_pNode->ConvertLocalToWorldBoundingSphere(vCenter, a_pSphere->radius, vLocal, r.m_oSphere.radius);
        a_pSphere->center = {vCenter.x, vCenter.y, vCenter.z};
        return true;
    }
    // A null or paused clock still gets a pose, at the time the record already has.
    if (a_pTime && a_pTime->GetState() == IKTime::eRunning)
    {
        r.m_fTime += a_pTime->GetDelta(IKTime::eGame);
    }
    // The record's time replaces the node's, so the first node of a frame decides the pose that
    // the others share.
    a_pNode->m_fTime = r.m_fTime;
    a_pNode->UpdateHierarchy(a_ppAccumulators, a_pTime, a_pSphere);
    // Stamp and sphere are kept once the pose is done; the branch above answers from them for the
    // rest of the frame.
    r.m_ui16LastUpdateFrame = g_ui16ThisRenderFrame;
    a_pNode->GetAnimationBoundingSphere(&r.m_oSphere, 0);
    return true;
}

void CKSpawnPool::Stop()
{
    for (uint32_t i = 0; i < m_ui32NbParams; ++i)
    {
        CKSpawnPoolParams* p = m_vpParams[i];
        if (p && (p->m_ui32ParamsFlags & CKSpawnPoolParams::eFlagAutoUpdatable))
        {
            p->StopTransform();
        }
    }
}

void CKSpawnPool::PreSectorLoaded(int a_iSector)
{
    // The sector number is the index of the set. Negative numbers, numbers beyond the count and
    // null entries start nothing.
    CKSpawnPoolParams* p = a_iSector >= 0 ? GetParams(uint32_t(a_iSector)) : nullptr;
    if (p && (p->m_ui32ParamsFlags & CKSpawnPoolParams::eFlagAutoUpdatable))
    {
        p->StartTransform();
    }
}
