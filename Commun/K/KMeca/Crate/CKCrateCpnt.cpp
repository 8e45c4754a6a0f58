// The crate component: its record, the hand-out of the crate hooks over the
// crate beacons the camera sees, the beacons' path-finding boxes, the
// contact and beacon messages, and what a break or an impact sets off.
#include <cmath>
#include <cstring>

#include "Commun/K/KMeca/Crate/CKHkCrate.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Hook/KMecaRecords.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/KMeca/SpawnableMeca/IKGrpSpawnableMeca.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CPool.h"
#include "K/KBasic/KNode.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/KBeaconBits.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace
{
constexpr float c_fCrateObstacleHalfSide = 0.70710677f;  // of the crate height
constexpr uint16_t c_u16CrateHitting = 0x2E;
constexpr uint32_t c_u32CratePoolWalk = 1u << 16;  // a pool loop is refused at post-load; this bounds the walks anyway

// Reads bits straight from the beacon service for one accessor. a_rbTables tells a field that
// reads 0 apart from one that could not be looked up, so a caller for whom the two differ must
// test it after the call.
uint32_t CpntBeaconBits(uint32_t a_u32Accessor, uint32_t a_u32From, uint32_t a_u32Count, bool& a_rbTables)
{
    uint32_t u32 = 0;
    a_rbTables = kbeacon::GetBits(g_pSrvBeacon, a_u32Accessor, a_u32From, a_u32Count, u32);
    return u32;
}

// The number of beacons a walk may visit: none when the set has no beacon array, whatever its
// count says, and no more than the group's limit per set. Callers shift the index to bit 24 of an
// accessor, so an index must fit the top eight bits.
uint32_t CrateSetCount(CKBeaconSet const* a_pSet)
{
    uint32_t const u32Count = a_pSet->m_pBeacons ? a_pSet->m_u32NbBeacons : 0;
    return u32Count < IKGrpSpawnableMeca::c_u32MaxBeaconsPerSet ? u32Count : IKGrpSpawnableMeca::c_u32MaxBeaconsPerSet;
}

// A set's fields in its sector's live bits, located once for a walk over its
// beacons (the hand-out reads every seen beacon each frame). A field that
// would leave the live bits, or a set whose sector has none, reads as
// missing tables, as the accessor's look-up answers.
struct SSetFields
{
    // Must succeed before the fields of a set are used. The sector is the low byte of
    // a_u32SetBytes. On false the walk skips the set, either because the sector has no live bits
    // or because the stride is too small to hold a whole field, in which case neighbouring beacons
    // would share bits.
    bool Locate(CKSrvBeacon const* a_pService, CKBeaconSet const* a_pSet, uint32_t a_u32SetBytes)
    {
        uint32_t const u32Sector = a_u32SetBytes & 0xFFu;
        m_pBits = a_pService && a_pService->m_pSectors && u32Sector < a_pService->m_u32NbSectors
                      ? a_pService->m_pSectors[u32Sector].m_pLiveBits
                      : nullptr;
        m_u64End = m_pBits ? a_pService->m_pSectors[u32Sector].m_u32NbLiveBits : 0;
        m_u64First = a_pSet->m_u16FirstBit;
        m_u32Stride = a_pSet->m_u8BitsPerBeacon;
        return m_pBits && m_u32Stride >= kcrate::c_u32FieldBits;
    }
    // Gathers a_u32Count bits, lowest first. With a first bit of 100, a stride of 8, beacon 3 and
    // from 0, the walk starts at bit 124, which is bit 4 of byte 15. Bits 124 to 126 then become
    // bits 0 to 2 of the value. A failed read leaves the value at 0.
    bool Get(uint32_t a_u32Beacon, uint32_t a_u32From, uint32_t a_u32Count, uint32_t& a_ru32Value) const
    {
        a_ru32Value = 0;
        // Summed in 64 bits so that a large index or stride cannot wrap round and pass the end
        // test below.
        uint64_t u64Bit = m_u64First + uint64_t(a_u32Beacon) * m_u32Stride + a_u32From;
        if (!m_pBits || u64Bit + a_u32Count > m_u64End)
        {
            return false;
        }
        for (uint32_t j = 0; j < a_u32Count; ++j, ++u64Bit)
        {
            a_ru32Value |= uint32_t((m_pBits[u64Bit >> 3] >> (u64Bit & 7)) & 1u) << j;
        }
        return true;
    }
    // Has no bounds test of its own: call it only for a beacon whose attached bit Get has just
    // read. It is const because it changes the sector's bits and not this struct. Clearing the bit
    // does not detach the hook, so the caller also has to set m_bBeaconsChanged.
    void ClearAttached(uint32_t a_u32Beacon) const
    {
        uint64_t const u64Bit = m_u64First + uint64_t(a_u32Beacon) * m_u32Stride + kcrate::c_u32FieldAttached;
        m_pBits[u64Bit >> 3] = uint8_t(m_pBits[u64Bit >> 3] & ~(1u << (u64Bit & 7)));
    }

    // Borrowed from the service's sector, and null when the sector has none, which makes Get fail.
    uint8_t* m_pBits = nullptr;
    uint64_t m_u64First = 0;
    // One past the last valid bit, counted from the start of the sector's live bits as m_u64First
    // is.
    uint64_t m_u64End = 0;
    uint32_t m_u32Stride = 0;
};

// Callers take null to mean that the object is not a crate hook, and use this both on volume
// owners and on the hooks of the group's list.
CKHkCrate* CrateHookOf(IKSerializable* a_pOwner)
{
    return KReferenceOfKind<CKHkCrate>(a_pOwner, CKHkCrate::c_uIdent);
}
}  // namespace

// Effects, obstacles and volume wakes go through this outlet, and the methods here use it without
// a null test.
CKCrateCpnt::CKCrateCpnt() : m_pOutlet(CKMecaOutlet::Services()) {}

// Lets go of the pool by dropping its head; the leaves themselves are not destroyed here. Load
// also calls this when a record fails to read.
void CKCrateCpnt::Destroy()
{
    m_lFreeCrates = nullptr;
    m_aQuakes[0].Destroy();
    m_aQuakes[1].Destroy();
}

// Reads the level record in one chain of && that stops at the first failure, so the order of the
// terms is the record's layout and must stay in step with Save. Other serialization types have no
// record here and succeed without touching the file.
int CKCrateCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    using kmeca::ReadValue;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The list is read through the base type, and its head must prove to be a leaf before it
    // becomes the pool. A null head is accepted as an empty pool.
    IKSerializable* pHead = nullptr;
    uint32_t u32Type = 0;
    uint8_t u8Reserved = 0;
    bool const bOk =
        KReadTypedReference(a_pFile, m_pCrateGroup, CKGrpCrate::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pBreakFx, CParticlesNodeFx::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pDebrisType, IKProjectileType::c_uIdent) &&
        EUL_TSNodeList_Read(a_pFile, &pHead) == 1 && (!pHead || pHead->IsKindOfClass(CSGLeaf::c_uIdent)) &&
        m_aQuakes[0].Load(a_pFile, a_eType) == 1 && m_aQuakes[1].Load(a_pFile, a_eType) == 1 &&
        ReadValue(a_pFile, u32Type) && ReadValue(a_pFile, m_fCrateHeight) && ReadValue(a_pFile, m_fGravity) &&
        ReadValue(a_pFile, m_fLandingSpeed) && ReadValue(a_pFile, m_fChainRadius) &&
        ReadValue(a_pFile, m_fChainMaxDelay) && ReadValue(a_pFile, m_fDebrisSpeed) &&
        ReadValue(a_pFile, m_uDebrisCount) && ReadValue(a_pFile, m_aLayoutPositions) &&
        ReadValue(a_pFile, m_aLayoutAngles) && ReadValue(a_pFile, m_aiBonusKinds) &&
        ReadValue(a_pFile, m_usCrateFlags) && ReadValue(a_pFile, u8Reserved);
    if (!bOk)
    {
        Destroy();
        return 0;
    }
    m_lFreeCrates = KReferenceOfKind<CSGLeaf>(pHead, CSGLeaf::c_uIdent);
    // The record holds 32 bits but only the low eight are kept: 0x105 would become 0x05.
    m_uBeaconType = uint8_t(u32Type);
    return 1;
}

// Mirrors Load term by term, down to the reserved last byte, which is written as 0. A field added
// to one must be added at the same place in the other.
int CKCrateCpnt::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    using kmeca::WriteValue;
    // Widened back to the four bytes Load reads; writing the byte member directly would shift
    // every field after it.
    uint32_t const u32Type = m_uBeaconType;
    bool const bOk =
        KWriteReference(a_pFile, m_pCrateGroup) && KWriteReference(a_pFile, m_pBreakFx) &&
        KWriteReference(a_pFile, m_pSounds) && KWriteReference(a_pFile, m_pDebrisType) &&
        EUL_TSNodeList_Write(a_pFile, m_lFreeCrates) == 1 && m_aQuakes[0].Save(a_pFile, a_eType) == 1 &&
        m_aQuakes[1].Save(a_pFile, a_eType) == 1 && WriteValue(a_pFile, u32Type) && WriteValue(a_pFile, m_fCrateHeight) &&
        WriteValue(a_pFile, m_fGravity) && WriteValue(a_pFile, m_fLandingSpeed) && WriteValue(a_pFile, m_fChainRadius) &&
        WriteValue(a_pFile, m_fChainMaxDelay) && WriteValue(a_pFile, m_fDebrisSpeed) && WriteValue(a_pFile, m_uDebrisCount) &&
        WriteValue(a_pFile, m_aLayoutPositions) && WriteValue(a_pFile, m_aLayoutAngles) &&
        WriteValue(a_pFile, m_aiBonusKinds) && WriteValue(a_pFile, m_usCrateFlags) && WriteValue(a_pFile, uint8_t(0));
    return bOk ? 1 : 0;
}

// Answers 0 to refuse the component and 1 to accept it, the same sense as Load.
int CKCrateCpnt::PostLoad(ESerializationType)
{
    // The pool is walked on every break: a chain that comes back on itself would never end.
    return KListLoops(m_lFreeCrates, [](CSGLeaf* p) { return p->m_pNext; }) ? 0 : 1;
}

// The level pass and the active player pass both register the component for saving, but only the
// level pass goes on to the objects it refers to. The crate group is not registered from here.
int CKCrateCpnt::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel || a_eType == eSerializationActivePlayer)
    {
        kmeca::RegisterForSaving(this);
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IKLife::RecursiveRegisterObject(a_eType, m_pSounds);
    IKLife::RecursiveRegisterObject(a_eType, m_pBreakFx);
    IKLife::RecursiveRegisterObject(a_eType, m_pDebrisType);
    IKLife::RecursiveRegisterObject(a_eType, &m_aQuakes[0]);
    IKLife::RecursiveRegisterObject(a_eType, &m_aQuakes[1]);
    uint32_t u32Walk = 0;
    // Stops after 65536 leaves even if the list goes on, so leaves beyond that would not be
    // registered.
    for (CSGLeaf* p = m_lFreeCrates; p && u32Walk < c_u32CratePoolWalk; p = p->m_pNext, ++u32Walk)
    {
        IKLife::RecursiveRegisterObject(a_eType, p);
    }
    return 1;
}

// ---- The pool ------------------------------------------------------------------

CSGLeaf* CKCrateCpnt::TakeLeaf()
{
    // Pops the head of the pool; an empty pool gives null, which the caller must handle.
    CSGLeaf* const pLeaf = m_lFreeCrates;
    if (pLeaf)
    {
        m_lFreeCrates = pLeaf->m_pNext;
        // m_pNext is also the link between siblings in the scene graph, as LeafVolume's walk
        // shows. Left in place, it would carry the rest of the pool along with the leaf.
        pLeaf->m_pNext = nullptr;
    }
    return pLeaf;
}

// Puts a leaf back at the head of the pool, so the last one given is the first one taken. Giving
// the same leaf twice in a row would link it to itself and make the pool a loop.
void CKCrateCpnt::GiveLeaf(CSGLeaf* a_pLeaf)
{
    if (!a_pLeaf)
    {
        return;
    }
    // Has to come before the pool link is written, since the scene graph and the pool share
    // m_pNext.
    KMecaDetach(a_pLeaf);
    KMecaSetHidden(a_pLeaf, true);
    a_pLeaf->m_pNext = m_lFreeCrates;
    m_lFreeCrates = a_pLeaf;
    if (IKBoundingVolume* pVolume = LeafVolume(a_pLeaf))
    {
        // With the component as owner, the volume no longer leads CrateHookOf to the hook that
        // used the leaf, so Contacts cannot pass a hit on to that hook.
        pVolume->m_pOwner = this;
        m_pOutlet->WakeVolumeForAll(pVolume, false);
    }
}

// Finds the first bounding volume among the direct children only. A plain leaf, or a branch
// without such a child, gives null.
IKBoundingVolume* CKCrateCpnt::LeafVolume(CSGLeaf const* a_pLeaf) const
{
    if (!a_pLeaf || !a_pLeaf->IsBranch())
    {
        return nullptr;
    }
    for (CSGLeaf* p = static_cast<CSGBranch const*>(a_pLeaf)->m_pFirstChild; p; p = p->m_pNext)
    {
        if (p->IsKindOfClass(IKBoundingVolume::c_uIdent))
        {
            return static_cast<IKBoundingVolume*>(p);
        }
    }
    return nullptr;
}

// ---- Messages -------------------------------------------------------------------

unsigned CKCrateCpnt::Contacts(void* a_pList, bool a_bProjectiles)
{
    // Each contact is sorted into a crate and a hitter. An empty list goes straight to the return
    // of 0.
    for (ICollision* p = static_cast<ICollision*>(a_pList); p; p = p->m_pNext)
    {
        IKBoundingVolume* const pX = p->GetBoundingVolume1();
        IKBoundingVolume* const pY = p->GetBoundingVolume2();
        // In the projectile list volume 1 is never looked at as a crate, so there it is always the
        // hitter.
        CKHkCrate* const pXCrate = pX && !a_bProjectiles ? CrateHookOf(pX->m_pOwner) : nullptr;
        CKHkCrate* const pYCrate = pY ? CrateHookOf(pY->m_pOwner) : nullptr;
        // When both volumes belong to crates, the first is the one hit and the second is the
        // hitter.
        IKBoundingVolume* const pCrateVolume = pXCrate ? pX : pYCrate ? pY : nullptr;
        IKBoundingVolume* const pHitter = pXCrate ? pY : pX;
        if (!pCrateVolume)
        {
            // Ends the whole call: the contacts after this one are not looked at.
            return 3;
        }
        // OnCollision only decides whether the hitter counts; the hook that owns the crate volume
        // works out the result.
        if (pHitter && OnCollision(pHitter, pCrateVolume))
        {
            (pXCrate ? pXCrate : pYCrate)->ComputeCollision(pHitter, pCrateVolume);
        }
    }
    return 0;
}

unsigned CKCrateCpnt::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // Only the notify and unload cases use this, where the pointer's value itself carries the
    // sector number. In the other cases it is just the low byte of an address.
    uint8_t const u8Sector = uint8_t(reinterpret_cast<uintptr_t>(a_pData));
    switch (a_usMessage)
    {
    case CKSrvCollision::c_u16MsgPairs:
        return Contacts(a_pData, false);
    case CKSrvCollision::c_u16MsgProjectiles:
        return Contacts(a_pData, true);
    case 0x1000:
        return IKGrpSpawnableMeca::BeaconRecords(static_cast<SKBeaconInput*>(a_pData), false);
    case IKSrvBeaconSets::eMsgReadBeacons:
        return IKGrpSpawnableMeca::BeaconRecords(static_cast<SKBeaconInput*>(a_pData), true);
    case IKSrvBeaconSets::eMsgRestored:
        // Obstacles are only marked as due here; the next OnUpdate lays them.
        m_usCrateFlags |= eFlagObstaclesDue;
        return 0;
    case IKSrvBeaconSets::eMsgNotify:
        // The flag is not cleared here, so while it is set every notify message resets the sector
        // it names.
        if (m_usCrateFlags & eFlagResetOnFirstLoad)
        {
            if (m_pCrateGroup)
            {
                // Done before the reset, which overwrites the attached bits: a hook still attached
                // would be left holding a beacon that no longer says so.
                m_pCrateGroup->DetachAllHooksFromBeacon();
            }
            ResetBeacons(u8Sector);
        }
        m_usCrateFlags |= eFlagObstaclesDue;
        return 0;
    case IKSrvBeaconSets::eMsgUnload:
        if (m_pCrateGroup)
        {
            // Only the hooks on the leaving sector's beacons let go; the others keep theirs.
            m_pCrateGroup->DetachAllHooksFromBeacon(u8Sector);
        }
        m_usCrateFlags |= eFlagObstaclesDue;
        return 0;
    default:
        return 1;
    }
}

// ---- The frame --------------------------------------------------------------------

void CKCrateCpnt::OnStart()
{
    // Leaves the obstacles to the first update.
    m_usCrateFlags |= eFlagObstaclesDue;
    m_bBeaconsChanged = 0;
}

void CKCrateCpnt::OnUpdate(IKTime*)
{
    CKSrvBeacon* const pService = g_pSrvBeacon;
    // The ground the leader stands on, so that the hand-out does not take a crate away from under
    // him.
    ICollisionMesh const* const pLeaderGround = m_pOutlet->LeaderGround();
    // The service fills this with the sets it rejected, while it returns the ones that are seen.
    // Without a service both lists stay empty.
    CKBeaconSet* pUnseen = nullptr;
    CKBeaconSet* const pSeen =
        pService ? pService->GetBeaconKlusterIterator(
                       m_uBeaconType, CKSrvBeacon::eIterCull | CKSrvBeacon::eIterSort | CKSrvBeacon::eIterKeepRejected,
                       &pUnseen)
                 : nullptr;
    PlaceOnSets(pService, pSeen, pUnseen, pLeaderGround);
}

// Moves a limited number of hooks between beacons by way of the attached bit in each beacon's
// field. Clearing a bit is a request: step 4 finds the hooks whose bit is gone and detaches them,
// and step 5 hands them out again. The order matters, since hooks freed from unseen beacons in
// steps 3 and 4 can then serve seen ones in the same frame, while bits cleared in step 6 wait for
// the next.
void CKCrateCpnt::PlaceOnSets(CKSrvBeacon const* a_pService, CKBeaconSet* a_pSeen, CKBeaconSet* a_pUnseen,
                              ICollisionMesh const* a_pLeaderGround)
{
    using kcrate::c_u32FieldAttached;
    uint8_t const u8Slot = kbeacon::KindSlot(a_pService, m_uBeaconType);
    bool bTables = false;
    SSetFields fields;
    uint32_t u32Bit = 0;
    // 3. Unseen beacons let their hooks go.
    for (CKBeaconSet* pSet = a_pUnseen; pSet; pSet = pSet->m_pNext)
    {
        uint32_t u32Bytes = 0;
        if (!kbeacon::LocateSet(a_pService, pSet, u8Slot, u32Bytes) || !fields.Locate(a_pService, pSet, u32Bytes))
        {
            continue;
        }
        for (uint32_t k = 0, n = CrateSetCount(pSet); k < n; ++k)
        {
            if (fields.Get(k, c_u32FieldAttached, 1, u32Bit) && u32Bit)
            {
                fields.ClearAttached(k);
                // Makes step 4 run; without it the hook would stay on a beacon whose bit is clear.
                m_bBeaconsChanged = 1;
            }
        }
    }
    // 4. Hooks whose beacon let them go, but the one under the leader.
    IKHook* const pFirst = m_pCrateGroup ? m_pCrateGroup->m_pFirstHook : nullptr;
    // The flag is a member because step 6 sets it for the next frame. When no bit was cleared, the
    // walk over the hooks is skipped.
    if (m_bBeaconsChanged)
    {
        for (IKHook* p = pFirst; p; p = p->m_pNext)
        {
            CKHkCrate* const pHook = CrateHookOf(p);
            if (!pHook || !pHook->IsAttachedToBeacon())
            {
                continue;
            }
            uint32_t const a = pHook->m_oBeaconAccessor;
            // The call on the left writes bTables, so the two tests must keep this order. A hook
            // keeps its beacon only if the bit was really read and is set; missing tables count as
            // let go.
            if (CpntBeaconBits(a, c_u32FieldAttached, 1, bTables) && bTables)
            {
                continue;
            }
            // The null test keeps a leader without ground from matching a hook without ground. The
            // bit is put back so that the beacon counts as held again in step 5 and is not given a
            // second hook.
            if (a_pLeaderGround && a_pLeaderGround == pHook->Ground())
            {
                kbeacon::SetBits(a_pService, a, c_u32FieldAttached, 1, 1);
                continue;
            }
            // Crates still in the stack are dealt with before the detach, in a different way when
            // a chain destruction is already running on the hook.
            if (pHook->StackCount() > 0)
            {
                pHook->IsChainRunning() ? pHook->BrakeAllCrates() : pHook->FreeAllCrates();
            }
            pHook->DetachFromBeacon();
        }
        m_bBeaconsChanged = 0;
    }
    // 5. Seen beacons, nearest set first, take free hooks.
    CKBeaconSet* pNearestLacking = nullptr;
    CKBeaconSet* pFarthestHolding = nullptr;
    bool bHoldingBeyond = false;  // the farthest set holding lies beyond the nearest lacking
    // A copy, because fields is located anew for each set and step 6 needs the set found here.
    SSetFields farthest;
    uint32_t u32Missing = 0;
    IKHook* pSearch = pFirst;
    bool bNoneFree = false;  // once a search fails every later one would: nothing frees a hook here
    for (CKBeaconSet* pSet = a_pSeen; pSet; pSet = pSet->m_pNext)
    {
        uint32_t u32Bytes = 0;
        if (!kbeacon::LocateSet(a_pService, pSet, u8Slot, u32Bytes) || !fields.Locate(a_pService, pSet, u32Bytes))
        {
            continue;
        }
        for (uint32_t k = 0, n = CrateSetCount(pSet); k < n; ++k)
        {
            // The accessor has the beacon index in its top byte and the set's bytes below: beacon
            // 2 of a set with bytes 0x000103 gives 0x02000103.
            uint32_t const a = k << 24 | u32Bytes;
            uint32_t u32Field = 0;
            if (!fields.Get(k, 0, kcrate::c_u32FieldBits, u32Field))
            {
                continue;
            }
            if (u32Field >> c_u32FieldAttached & 1)
            {
                pFarthestHolding = pSet;
                // If set A lacks a hook and set B behind it holds one, this turns true and B can
                // give it up. If A alone both holds and lacks, it stays false and nothing is
                // taken.
                bHoldingBeyond = pNearestLacking && pNearestLacking != pSet;
                farthest = fields;
                continue;
            }
            // The low three bits are the crate count, as ResetBeacons writes them. A beacon with
            // no crates needs no hook.
            if ((u32Field & 7) == 0)
            {
                continue;
            }
            CKHkCrate* pFree = nullptr;
            // Goes on from the hook after the last one handed out, so the list is walked about
            // once for all the beacons and not once for each.
            for (IKHook* p = bNoneFree ? nullptr : pSearch; p && !pFree; p = p->m_pNext)
            {
                CKHkCrate* const pHook = CrateHookOf(p);
                pFree = pHook && !pHook->IsAttachedToBeacon() ? pHook : nullptr;
            }
            if (pFree)
            {
                pFree->AttachToBeacon(a);
                pSearch = pFree->m_pNext;
                continue;
            }
            bNoneFree = true;
            pNearestLacking = pNearestLacking ? pNearestLacking : pSet;
            ++u32Missing;
            pSearch = pFirst;
        }
    }
    // 6. Room for the nearer set, taken back by step 4 of the next frame.
    // Only from a set beyond it: hooks taken from a nearer set would come
    // straight back to it in the next pass, and its stacks would lose their
    // attached bits every frame, never to be hit.
    if (pNearestLacking && pFarthestHolding && bHoldingBeyond && u32Missing >= 1)
    {
        // Clears no more bits than there are beacons lacking. With 3 missing and 5 held, the first
        // 3 held are cleared; with 3 missing and 2 held, both are, and a later frame looks for the
        // rest.
        uint32_t u32Cleared = 0;
        for (uint32_t k = 0, n = CrateSetCount(pFarthestHolding); k < n && u32Cleared < u32Missing; ++k)
        {
            if (farthest.Get(k, c_u32FieldAttached, 1, u32Bit) && u32Bit)
            {
                farthest.ClearAttached(k);
                m_bBeaconsChanged = 1;
                ++u32Cleared;
            }
        }
    }
    // 7.
    if (m_usCrateFlags & eFlagObstaclesDue)
    {
        // The flag is cleared after this, so the walk over every beacon runs once per request and
        // not every frame.
        SetBeaconsPathfinding(true);
        m_usCrateFlags &= ~uint16_t(eFlagObstaclesDue);
    }
}

// Puts or removes one obstacle box per beacon that still has crates, over all sets of the type,
// seen or not. Without a service it does nothing.
void CKCrateCpnt::SetBeaconsPathfinding(bool a_bPut) const
{
    CKSrvBeacon* const pService = g_pSrvBeacon;
    if (!pService)
    {
        return;
    }
    uint8_t const u8Slot = kbeacon::KindSlot(pService, m_uBeaconType);
    // With a crate height of 2.0, w is about 1.414, so a beacon at x 10 gets a box from about
    // 8.586 to 11.414. The box is flat, as both corners keep the beacon's y.
    float const w = m_fCrateHeight * c_fCrateObstacleHalfSide;
    bool bTables = false;
    for (CKBeaconSet* pSet = pService->GetBeaconKlusterIterator(m_uBeaconType, 0); pSet; pSet = pSet->m_pNext)
    {
        uint32_t u32Bytes = 0;
        if (!kbeacon::LocateSet(pService, pSet, u8Slot, u32Bytes))
        {
            continue;
        }
        for (uint32_t k = 0, n = CrateSetCount(pSet); k < n; ++k)
        {
            uint32_t const a = k << 24 | u32Bytes;
            uint8_t const* const pRecord = pSet->m_pBeacons + uint64_t(k) * pSet->m_u8BeaconSize;
            if (CpntBeaconBits(a, kcrate::c_u32FieldLeft, 3, bTables) == 0)
            {
                continue;
            }
            int16_t ai16[3];
            // Copied out because a record may start at any byte, where reading it as an int16_t
            // array could be misaligned.
            std::memcpy(ai16, pRecord, sizeof ai16);
            // Positions are stored in tenths of a unit: -125 stands for -12.5.
            CVector3 const p(float(ai16[0]) * 0.1f, float(ai16[1]) * 0.1f, float(ai16[2]) * 0.1f);
            m_pOutlet->ApplyObstacle(p, CVector3(p.x - w, p.y, p.z - w), CVector3(p.x + w, p.y, p.z + w), a_bPut, false);
        }
    }
}

// Sets the live fields of one sector's beacons back to what their records say, undoing breaks and
// taken bonuses. Hooks on these beacons must be detached first.
void CKCrateCpnt::ResetBeacons(unsigned char a_u8Sector) const
{
    CKSrvBeacon* const pService = g_pSrvBeacon;
    if (!pService)
    {
        return;
    }
    uint8_t const u8Slot = kbeacon::KindSlot(pService, m_uBeaconType);
    for (CKBeaconSet* pSet = pService->GetBeaconKlusterIteratorForSector(m_uBeaconType, a_u8Sector); pSet;
         pSet = pSet->m_pNext)
    {
        uint32_t u32Bytes = 0;
        if (!kbeacon::LocateSet(pService, pSet, u8Slot, u32Bytes))
        {
            continue;
        }
        for (uint32_t k = 0, n = CrateSetCount(pSet); k < n; ++k)
        {
            uint32_t const a = k << 24 | u32Bytes;
            uint16_t u16Word = 0;
            // The word lies right after the three 16-bit coordinates, at byte 6 of the record.
            std::memcpy(&u16Word, pSet->m_pBeacons + uint64_t(k) * pSet->m_u8BeaconSize + 6, 2);
            // The count goes in the low three bits and the bonuses from bit 3 up: a count of 4
            // with bonuses of 2 gives 4 | 16 = 20. The write covers the whole field, so the
            // attached bit is replaced too.
            uint32_t const u32Field = kcrate::WordCount(u16Word) | kcrate::WordBonuses(u16Word) << 3;
            kbeacon::SetBits(pService, a, 0, kcrate::c_u32FieldBits, u32Field);
        }
    }
}

// ---- Hits and their effects ---------------------------------------------------------

bool CKCrateCpnt::OnCollision(IKBoundingVolume const* a_pHitter, IKBoundingVolume const*)
{
    // Any one bit of the mask is enough: properties of 0x20 pass, while 0x11 shares no bit with
    // 0x2E and is ignored.
    return a_pHitter && (a_pHitter->m_ui16BVProperties & c_u16CrateHitting) != 0;
}

// Sets off the effects of a break and leaves the crates and beacons alone. A null position falls
// back to a default vector, and a null impact gives debris no main direction.
void CKCrateCpnt::AddCrateBrake(CVector3 const* a_pPosition, CVector3 const* a_pImpact)
{
    CVector3 const p = a_pPosition ? *a_pPosition : CVector3();
    m_pOutlet->BurstParticles(m_pBreakFx, p, a_pImpact, true);
    if (m_pDebrisType)
    {
        CVector3 b;
        if (a_pImpact)
        {
            b = *a_pImpact;
            float const fLength = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
            // An impact of zero length is kept as it is, which avoids dividing by zero.
            b = fLength != 0.0f ? CVector3(b.x / fLength, b.y / fLength, b.z / fLength) : b;
        }
        for (uint8_t i = 0; i < m_uDebrisCount; ++i)
        {
            float const u1 = KRandUnit(KRandK());
            float const u2 = KRandUnit(KRandK());
            // The impact's direction is spread by a random offset in x and z, while y is always 1
            // so that debris flies upwards. A draw of 0.25 adds 2 - 1 = 1 to that axis.
            CVector3 const d(b.x + 2.0f - 4.0f * u1, 1.0f, b.z + 2.0f - 4.0f * u2);
            m_pOutlet->FireDebris(m_pDebrisType, p, d, m_fDebrisSpeed);
        }
    }
    // Two bits of the random number pick one of the sounds 0 to 3.
    unsigned const uSound = (KRandK() >> 14) & 3;
    // Centred on 1.3: a draw of 0 gives 1.8, 0.5 gives 1.3, and the pitch nears 0.8 as the draw
    // nears 1.
    float const fPitch = 1.3f + 0.5f * (1.0f - 2.0f * KRandUnit(KRandK()));
    m_pOutlet->PlaySoundAt(m_pSounds, uSound, p, fPitch);
    if (m_usCrateFlags & eFlagBreakQuake)
    {
        m_pOutlet->Quake(&m_aQuakes[0]);
    }
}

void CKCrateCpnt::AddCrateImpact(CVector3 const* a_pPosition)
{
    CVector3 const p = a_pPosition ? *a_pPosition : CVector3();
    m_pOutlet->BurstParticles(m_pBreakFx, p, nullptr, true);
    m_pOutlet->PlaySoundAt(m_pSounds, eSoundImpact, p, 1.1f - 0.2f * KRandUnit(KRandK()));
    if (m_usCrateFlags & eFlagImpactQuake)
    {
        m_pOutlet->Quake(&m_aQuakes[1]);
    }
}

// Breaks nothing itself: it marks each attached hook within the chain radius and gives it a timer,
// so the stacks go off one after another and not all at once.
void CKCrateCpnt::StartChainDestruction(CVector3 const& a_vPosition)
{
    for (IKHook* p = m_pCrateGroup ? m_pCrateGroup->m_pFirstHook : nullptr; p; p = p->m_pNext)
    {
        // A hook whose chain is already running is passed over, or a nearby break would draw its
        // delay again and could put it off.
        CKHkCrate* const pHook = CrateHookOf(p);
        if (!pHook || !pHook->IsAttachedToBeacon() || pHook->IsChainRunning())
        {
            continue;
        }
        if (KMecaWorldPosition(pHook->Node()).GetProximityTo(a_vPosition, m_fChainRadius))
        {
            pHook->m_u32Flags |= CKHkCrate::c_u32FlagChain;
            // With a maximum delay of 2.0, a draw of 0.25 sets the timer to 0.5.
            pHook->m_fChainTimer = KRandUnit(KRandK()) * m_fChainMaxDelay;
        }
    }
}
