// The bonus pool: level data, its three lists, the beacon-set messages, the
// frame (bonuses updated and caught, beacon bonuses placed) and the beacon
// service look-ups by beacon address.
#include "Commun/K/KBonus/CKGrpBonusPool.h"

#include <cmath>
#include <cstring>

#include "Commun/K/KBonus/CKBonusCpnt.h"
#include "Commun/K/KBonus/KBonusUtil.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/KBeaconBits.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
// Message numbers answered by MessageProc. The reset and collect messages act on the level's
// current sector, the first-load and re-load ones carry a sector number in the data pointer
// itself, and the two beacon ones carry an SKBeaconInput there.
constexpr unsigned short c_u16ResetSector = 0x0E02;
constexpr unsigned short c_u16CollectSector = 0x0E03;
constexpr unsigned short c_u16WriteBeacons = 0x1000;
constexpr unsigned short c_u16ReadBeacons = 0x1001;
constexpr unsigned short c_u16FirstLoad = 0x1002;
constexpr unsigned short c_u16ReLoad = 0x1003;
constexpr unsigned short c_u16Unload = 0x1004;

CKSrvBeacon* PoolBeaconService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceBeacon() : nullptr;
}

// The set a beacon address names, with its sector's record; null for an
// address that names nothing.
CKBeaconSet* PoolAddressedSet(CKBeaconAccessor const& a_Beacon, CKSrvBeacon::CKBeaconSector** a_ppSector)
{
    return kbeacon::AddressedSet(PoolBeaconService(), a_Beacon.AsWord(), a_ppSector);
}

// The collected bit's place in the sector's live bits; false when it lies outside them.
bool PoolCollectedBit(CKBeaconAccessor const& a_Beacon, uint8_t*& a_rpBits, uint32_t& a_ru32Bit)
{
    CKSrvBeacon::CKBeaconSector* pSector = nullptr;
    CKBeaconSet const* pSet = PoolAddressedSet(a_Beacon, &pSector);
    if (!pSet || !pSector->m_pLiveBits || pSet->m_u8BitsPerBeacon == 0)
    {
        return false;
    }
    // Each beacon of a set owns m_u8BitsPerBeacon bits in a row, and the collected bit is the
    // first of them. With a first bit of 40, 2 bits per beacon and beacon 3, the result is 40 + 3
    // x 2 = 46.
    uint64_t const u64Bit = uint64_t(pSet->m_u16FirstBit) + uint64_t(a_Beacon.m_au8Indices[3]) * pSet->m_u8BitsPerBeacon;
    if (u64Bit >= pSector->m_u32NbLiveBits)
    {
        return false;
    }
    a_rpBits = pSector->m_pLiveBits;
    a_ru32Bit = uint32_t(u64Bit);
    return true;
}

// Where a set handed out by the iterator sits: its sector and kluster entry.
bool PoolLocateSet(CKSrvBeacon const* a_pService, CKBeaconSet const* a_pSet, uint8_t a_u8Slot, uint8_t& a_ru8Sector,
                   uint8_t& a_ru8Kluster)
{
    uint32_t u32Bytes = 0;
    if (!kbeacon::LocateSet(a_pService, a_pSet, a_u8Slot, u32Bytes))
    {
        return false;
    }
    // The set's place comes back packed, sector in the low byte and kluster in the next: 0x0302
    // means sector 2, kluster 3.
    a_ru8Sector = uint8_t(u32Bytes);
    a_ru8Kluster = uint8_t(u32Bytes >> 8);
    return true;
}

CVector3 PoolCameraPosition()
{
    return g_spCameraMovable ? CVector3(g_spCameraMovable->WorldMatrix().pos) : g_nullVector;
}

float PoolSquaredDistance(CVector3 const& a_vA, CVector3 const& a_vB)
{
    CVector3 const d = kbonus::Sub(a_vA, a_vB);
    return kbonus::Dot(d, d);
}

// Each bonus of the list handed to the function; the list may be rewired meanwhile.
template <class TFn>
void PoolForEach(IKHkBonus* a_pHead, TFn a_Fn)
{
    for (IKHkBonus* p = a_pHead; p;)
    {
        // The next link is read before the call, because the function may put the bonus in another
        // list and so overwrite it.
        IKHkBonus* const pNext = p->m_pNextBonus;
        a_Fn(p);
        p = pNext;
    }
}

// The list put in front of another; the first list ends empty.
void PoolPrepend(IKHkBonus*& a_rpList, IKHkBonus*& a_rpFront)
{
    if (!a_rpList)
    {
        return;
    }
    IKHkBonus* pLast = a_rpList;
    // The last bonus has to be found so that the other list can hang behind it. A, B put in front
    // of C gives A, B, C.
    while (pLast->m_pNextBonus)
    {
        pLast = pLast->m_pNextBonus;
    }
    pLast->m_pNextBonus = a_rpFront;
    a_rpFront = a_rpList;
    a_rpList = nullptr;
}
}  // namespace

void CKGrpBonusPool::Destroy()
{
    IKGroup<IKHkBonus>::Destroy();
    // The three lists run through bonuses of the group's hook list, so their heads are dropped
    // together with it.
    m_pActive = m_pBeacon = m_pFree = nullptr;
}

int CKGrpBonusPool::RecursiveRegistration(ESerializationType a_eType)
{
    int const iResult = IKGroup<IKHkBonus>::RecursiveRegistration(a_eType);
    // The component and the two effects are reached through the pool's own pointers, so they are
    // passed on here, except in a save pass.
    if (!kbonus::SavePass(a_eType))
    {
        kbonus::RegisterForSaving(this, a_eType);
        RecursiveRegisterObject(a_eType, m_pComponent);
        RecursiveRegisterObject(a_eType, m_pTrailEffect);
        RecursiveRegisterObject(a_eType, m_pCatchEffect);
    }
    return iResult;
}

int CKGrpBonusPool::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGroup<IKHkBonus>::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Everything is read into locals and copied to the members only after the last check, so a
    // failed read leaves the pool's own fields as they were.
    uint32_t au32[3] = {};
    float fDistance = 0.0f;
    IKHkBonus* apLists[3] = {};
    IKBonusCpnt* pComponent = nullptr;
    CParticlesNodeFx* pTrail = nullptr;
    CParticlesNodeFx* pCatch = nullptr;
    // The reads follow the order of the file, and the chain stops at the first failure, so no
    // later read runs from a wrong position.
    bool const bOk = KFileReadExact(a_pFile, au32, sizeof(au32)) && KFileReadExact(a_pFile, &fDistance, 4) &&
                     !std::isnan(fDistance) && KReadTypedReference(a_pFile, apLists[0], IKHkBonus::c_uKindIdent) &&
                     KReadTypedReference(a_pFile, apLists[1], IKHkBonus::c_uKindIdent) &&
                     KReadTypedReference(a_pFile, apLists[2], IKHkBonus::c_uKindIdent) &&
                     KReadTypedReference(a_pFile, pComponent, IKBonusCpnt::c_uIdent) &&
                     KReadTypedReference(a_pFile, pTrail, CParticlesNodeFx::c_uIdent) &&
                     KReadTypedReference(a_pFile, pCatch, CParticlesNodeFx::c_uIdent);
    // A pool without its component has no catch distance, lifetime or tuning.
    if (!bOk || !pComponent)
    {
        return 0;
    }
    m_u32BonusType = au32[0];
    m_u32BeaconKind = au32[1];
    m_u32MaxBeaconBonuses = au32[2];
    m_fSpawnDistance = fDistance;
    m_pActive = apLists[0];
    m_pBeacon = apLists[1];
    m_pFree = apLists[2];
    m_pComponent = pComponent;
    m_pTrailEffect = pTrail;
    m_pCatchEffect = pCatch;
    return 1;
}

IKComponent* CKGrpBonusPool::GetComponent(unsigned a_uIdent)
{
    return m_pComponent && m_pComponent->IsKindOfClass(a_uIdent) ? m_pComponent : nullptr;
}

void CKGrpBonusPool::SetTimeStopped(bool a_bStopped)
{
    // Only the one bit changes, because the same word holds the respawn mode in bits 5 and 6.
    m_u32Flags = a_bStopped ? (m_u32Flags | c_u32TimeStopped) : (m_u32Flags & ~c_u32TimeStopped);
}

void CKGrpBonusPool::OnStart()
{
    // The lists are rebuilt from the hook list, whatever heads Load gave: every bonus becomes
    // free, in hook order, and none is active or on a beacon.
    m_pActive = m_pBeacon = nullptr;
    m_pFree = nullptr;
    // ppTail points at the link to fill next, first the list head and then the last bonus's next
    // pointer, so an empty pool needs no special case.
    IKHkBonus** ppTail = &m_pFree;
    for (IKHook* pHook = m_pFirstHook; pHook; pHook = pHook->m_pNext)
    {
        if (auto* pBonus = KReferenceOfKind<IKHkBonus>(pHook, IKHkBonus::c_uKindIdent))
        {
            *ppTail = pBonus;
            ppTail = &pBonus->m_pNextBonus;
        }
    }
    *ppTail = nullptr;
    SetTimeStopped(false);
}

void CKGrpBonusPool::OnRestart()
{
    DespawnAll();
    SetTimeStopped(false);
}

IKHkBonus* CKGrpBonusPool::SpawnBonus(CVector3 const& a_vPosition)
{
    IKHkBonus* pBonus = m_pFree;
    if (!pBonus)
    {
        return nullptr;
    }
    // The bonus changes lists before Spawn runs, so it is already counted as active while it sets
    // itself up.
    m_pFree = pBonus->m_pNextBonus;
    pBonus->m_pNextBonus = m_pActive;
    m_pActive = pBonus;
    pBonus->Spawn(a_vPosition, m_pComponent ? m_pComponent->m_fLifetime : 0.0f);
    return pBonus;
}

void CKGrpBonusPool::DespawnAll()
{
    // Both passes despawn before any list is joined, while each list still holds just its own
    // bonuses. The free list then starts with the formerly active ones, followed by the beacon
    // ones and those that were free already.
    PoolForEach(m_pActive, [](IKHkBonus* p) { p->FastDespawn(); });
    PoolForEach(m_pBeacon, [](IKHkBonus* p) { p->FastDespawn(); });
    PoolPrepend(m_pBeacon, m_pFree);
    PoolPrepend(m_pActive, m_pFree);
}

void CKGrpBonusPool::DespawnBeacon()
{
    PoolForEach(m_pBeacon, [](IKHkBonus* p) { p->FastDespawn(); });
    PoolPrepend(m_pBeacon, m_pFree);
}

void CKGrpBonusPool::ResetBonusStateForSector(uint8_t a_u8Sector, bool a_bCollected)
{
    CKSrvBeacon* pService = PoolBeaconService();
    if (!pService)
    {
        return;
    }
    uint8_t const u8Kind = uint8_t(m_u32BeaconKind);
    uint8_t const u8Slot = kbeacon::KindSlot(pService, u8Kind);
    // This iterator is asked for one sector and without culling or sorting flags, unlike the one
    // that places bonuses each frame.
    CKBeaconSet* pIterator = pService->GetBeaconKlusterIteratorForSector(u8Kind, a_u8Sector);
    while (CKBeaconSet* pSet = CKSrvBeacon::GetNextBeaconSet(pIterator))
    {
        uint8_t u8Sector = 0, u8Kluster = 0;
        if (!PoolLocateSet(pService, pSet, u8Slot, u8Sector, u8Kluster))
        {
            continue;
        }
        // The beacon index is a single byte in the address, so the loop ends at 256. Index 256
        // would wrap to 0 and touch the first beacon again.
        for (uint32_t i = 0; i < pSet->m_u32NbBeacons && i < 256; ++i)
        {
            SetBeaconCollected(CKBeaconAccessor{{u8Sector, u8Kluster, u8Slot, uint8_t(i)}}, a_bCollected);
        }
    }
}

void CKGrpBonusPool::OnSectorFirstLoad(uint8_t a_u8Sector)
{
    // Respawn modes 1 and 2 bring the bonuses back at a sector's first load, and mode 2 at every
    // re-load as well. Modes 0 and 3 leave the collected bits alone.
    if (RespawnMode() == 1 || RespawnMode() == 2)
    {
        ResetBonusStateForSector(a_u8Sector, false);
    }
}

void CKGrpBonusPool::OnSectorReLoad(uint8_t a_u8Sector)
{
    if (RespawnMode() == 2)
    {
        ResetBonusStateForSector(a_u8Sector, false);
    }
}

void CKGrpBonusPool::OnSectorUnload()
{
    // Goes by the hook list and not by the three lists, so free bonuses are told too.
    for (IKHook* pHook = m_pFirstHook; pHook; pHook = pHook->m_pNext)
    {
        if (auto* pBonus = KReferenceOfKind<IKHkBonus>(pHook, IKHkBonus::c_uKindIdent))
        {
            pBonus->OnSectorUnload();
        }
    }
}

IKHkHero* const* CKGrpBonusPool::GetLeaders()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    IKGrpHero* pGroup = pManager ? KReferenceOfKind<IKGrpHero>(pManager->m_apLevelObjects[1], IKGrpHero::c_uIdent)
                                 : nullptr;
    return pGroup ? pGroup->ExtGetLeadersList() : nullptr;
}

bool CKGrpBonusPool::IsBeaconCollected(CKBeaconAccessor const& a_Beacon)
{
    uint8_t* pBits = nullptr;
    uint32_t u32Bit = 0;
    // A beacon without a valid bit counts as not collected. For bit 46 the byte is 46 / 8 = 5 and
    // the shift 46 & 7 = 6.
    return PoolCollectedBit(a_Beacon, pBits, u32Bit) && ((pBits[u32Bit / 8] >> (u32Bit & 7)) & 1) != 0;
}

void CKGrpBonusPool::SetBeaconCollected(CKBeaconAccessor const& a_Beacon, bool a_bCollected)
{
    uint8_t* pBits = nullptr;
    uint32_t u32Bit = 0;
    if (PoolCollectedBit(a_Beacon, pBits, u32Bit))
    {
        // Bit 46 gives the mask 0x40 in byte 5. The neighbouring bits belong to other beacons or
        // other uses and must keep their values.
        uint8_t const u8Mask = uint8_t(1u << (u32Bit & 7));
        pBits[u32Bit / 8] = uint8_t(a_bCollected ? pBits[u32Bit / 8] | u8Mask : pBits[u32Bit / 8] & ~u8Mask);
    }
}

bool CKGrpBonusPool::GetBeaconPosition(CKBeaconAccessor const& a_Beacon, CVector3& a_rvPosition)
{
    CKBeaconSet const* pSet = PoolAddressedSet(a_Beacon, nullptr);
    // A position takes three 16-bit integers, so a set with records shorter than 6 bytes cannot
    // hold one.
    if (!pSet || pSet->m_u8BeaconSize < 6)
    {
        return false;
    }
    int16_t ai16[3];
    // Copied bytewise, since a record at an arbitrary stride need not be aligned for 16-bit reads.
    std::memcpy(ai16, pSet->m_pBeacons + size_t(a_Beacon.m_au8Indices[3]) * pSet->m_u8BeaconSize, 6);
    // Coordinates are stored in tenths: 125 becomes 12.5 and -40 becomes -4, which limits them to
    // about 3276 units either way.
    a_rvPosition = {ai16[0] * 0.1f, ai16[1] * 0.1f, ai16[2] * 0.1f};
    return true;
}

bool CKGrpBonusPool::GetNearestBeaconSet(uint8_t a_u8Kind, CKBeaconAccessor& a_rAccessor)
{
    CKSrvBeacon* pService = PoolBeaconService();
    if (!pService || !pService->m_pSectors)
    {
        return false;
    }
    uint8_t const u8Slot = kbeacon::KindSlot(pService, a_u8Kind);
    // Sorted but not culled, so a set out of view can be the answer as well.
    CKBeaconSet* pIterator = pService->GetBeaconKlusterIterator(a_u8Kind, CKSrvBeacon::eIterSort);
    while (CKBeaconSet* pSet = CKSrvBeacon::GetNextBeaconSet(pIterator))
    {
        uint8_t u8Sector = 0, u8Kluster = 0;
        if (PoolLocateSet(pService, pSet, u8Slot, u8Sector, u8Kluster))
        {
            a_rAccessor = CKBeaconAccessor{{u8Sector, u8Kluster, u8Slot, 0}};
            return true;
        }
    }
    return false;
}

void CKGrpBonusPool::EmitCatchEffect(CVector3 const& a_vWorld)
{
    if (m_pCatchEffect)
    {
        m_pCatchEffect->AddPointToList(&a_vWorld, nullptr);
        m_pCatchEffect->ActivateEmitter(true);
    }
}

void CKGrpBonusPool::PlayCatchSoundAt(CVector3 const& a_vWorld)
{
    CKSoundDictionaryID const* pSounds = m_pComponent ? m_pComponent->m_pSoundDictionary : nullptr;
    if (CKSound* pSound = pSounds ? pSounds->GetKSound(0) : nullptr)
    {
        pSound->SetPosition(a_vWorld);
        pSound->Play(0.0f);
    }
}

void CKGrpBonusPool::TakeFakeBonus(IKHook* a_pHook, bool a_bApplyEffect, bool a_bShowEffect, bool a_bPlaySound)
{
    CSGLeaf* pLeaf = a_pHook ? a_pHook->GetSceneLeaf() : nullptr;
    // Without a hook or a scene leaf the burst and the sound fall back to the null vector, while
    // the effect is still applied to whatever hook was passed.
    CVector3 const vWorld = pLeaf ? CVector3(pLeaf->WorldMatrix().pos) : g_nullVector;
    if (a_bApplyEffect)
    {
        ApplyEffect(a_pHook);
    }
    if (a_bShowEffect && m_pCatchEffect)
    {
        m_pCatchEffect->AddPointToList(&vWorld, nullptr);
        m_pCatchEffect->m_ui32Flags |= 0x80;
        m_pCatchEffect->ActivateEmitter(true);
    }
    if (a_bPlaySound)
    {
        PlayCatchSoundAt(vWorld);
    }
}

IKHook* CKGrpBonusPool::FirstCatcherWithin(IKHkHero* const* a_ppLeaders, CVector3 const& a_vPoint)
{
    float const fReach = m_pComponent ? m_pComponent->m_fCatchDistance : 0.0f;
    // The first leader in list order that qualifies wins, even if a later one is nearer. A null
    // list, as GetLeaders gives without a hero group, yields no catcher.
    for (IKHkHero* const* pp = a_ppLeaders; pp && *pp; ++pp)
    {
        CSGLeaf const* pLeaf = (*pp)->GetSceneLeaf();
        if (pLeaf && IsCatcherAllowedToCatch(*pp) &&
            PoolSquaredDistance(CVector3(pLeaf->WorldMatrix().pos), a_vPoint) <= fReach)
        {
            return *pp;
        }
    }
    return nullptr;
}

void CKGrpBonusPool::OnUpdate(IKTime* a_pTime)
{
    // The shared rotation is brought up to date once, ahead of all bonus updates of this frame.
    if (auto* pTuning = KReferenceOfKind<CKBonusCpnt>(m_pComponent, CKBonusCpnt::c_uIdent))
    {
        pTuning->UpdateRotationMatrix(a_pTime ? a_pTime->GetTotal(IKTime::eGame) : 0.0f);
    }
    IKHkHero* const* ppLeaders = GetLeaders();
    // 3. Caught beacon bonuses become ordinary active bonuses.
    for (IKHkBonus** ppLink = &m_pBeacon; *ppLink;)
    {
        IKHkBonus* pBonus = *ppLink;
        if (pBonus->IsCatched())
        {
            *ppLink = pBonus->m_pNextBonus;
            // Pushed at the head of the active list, so the next loop updates the bonus in this
            // same frame.
            pBonus->m_pNextBonus = m_pActive;
            m_pActive = pBonus;
        }
        else
        {
            ppLink = &pBonus->m_pNextBonus;
        }
    }
    // 4. The active bonuses: updated, caught, and those gone back to the free list.
    for (IKHkBonus** ppLink = &m_pActive; *ppLink;)
    {
        IKHkBonus* pBonus = *ppLink;
        pBonus->Update(a_pTime);
        CSGLeaf const* pLeaf = pBonus->GetSceneLeaf();
        // A caught bonus is not offered to a catcher a second time, and a hidden one cannot be
        // caught.
        if (!pBonus->IsCatched() && pLeaf && !pLeaf->IsHidden())
        {
            if (IKHook* pCatcher = FirstCatcherWithin(ppLeaders, CVector3(pLeaf->WorldMatrix().pos)))
            {
                pBonus->Catched(pCatcher, nullptr);
            }
        }
        // The leaf is asked again after the catch, since a hidden leaf is the sign that a bonus
        // has ended, and both the update and the catch come before this test. A bonus without a
        // leaf is freed as well.
        if (!pLeaf || pLeaf->IsHidden())
        {
            *ppLink = pBonus->m_pNextBonus;
            pBonus->m_pNextBonus = m_pFree;
            m_pFree = pBonus;
        }
        else
        {
            ppLink = &pBonus->m_pNextBonus;
        }
    }
    // 5. Last frame's beacon bonuses go back.
    DespawnBeacon();
    // 6. This frame's.
    PlaceOnBeacons(a_pTime, ppLeaders);
}

void CKGrpBonusPool::PlaceOnBeacons(IKTime* a_pTime, IKHkHero* const* a_ppLeaders)
{
    CKSrvBeacon* pService = PoolBeaconService();
    if (!pService || !pService->m_pSectors)
    {
        return;
    }
    uint8_t const u8Kind = uint8_t(m_u32BeaconKind);
    uint8_t const u8Slot = kbeacon::KindSlot(pService, u8Kind);
    CVector3 const vCamera = PoolCameraPosition();
    // A negative distance means no limit. The flag is needed because squaring loses the sign: -1
    // would become a limit of 1.
    bool const bLimited = m_fSpawnDistance >= 0.0f;
    float const fLimit = m_fSpawnDistance * m_fSpawnDistance;
    uint32_t u32Placed = 0;
    // Just the sets that pass culling are visited, in sorted order, so the limited number of
    // bonuses goes to those sorted first.
    CKBeaconSet* pIterator =
        pService->GetBeaconKlusterIterator(u8Kind, CKSrvBeacon::eIterCull | CKSrvBeacon::eIterSort);
    while (CKBeaconSet* pSet = CKSrvBeacon::GetNextBeaconSet(pIterator))
    {
        uint8_t u8Sector = 0, u8Kluster = 0;
        if (!pSet->m_pBeacons || pSet->m_u8BeaconSize < 6 ||
            !PoolLocateSet(pService, pSet, u8Slot, u8Sector, u8Kluster))
        {
            continue;
        }
        for (uint32_t i = 0; i < pSet->m_u32NbBeacons && i < 256; ++i)
        {
            CKBeaconAccessor const beacon{{u8Sector, u8Kluster, u8Slot, uint8_t(i)}};
            // Collected beacons are skipped before the limits are looked at, so they use up
            // neither a free bonus nor a place in the maximum.
            if (IsBeaconCollected(beacon))
            {
                continue;
            }
            // Ends the whole placement and not only this set, since no later beacon could get a
            // bonus either.
            if (!m_pFree || u32Placed >= m_u32MaxBeaconBonuses)
            {
                return;
            }
            CVector3 vPosition;
            if (!GetBeaconPosition(beacon, vPosition))
            {
                continue;
            }
            if (bLimited && !(PoolSquaredDistance(vCamera, vPosition) < fLimit))
            {
                return;  // the sets come nearest first
            }
            IKHkBonus* pBonus = m_pFree;
            // The bonus comes off the head of the free list, where DespawnBeacon has just put last
            // frame's, so the same objects are reused from frame to frame.
            m_pFree = pBonus->m_pNextBonus;
            pBonus->m_pNextBonus = m_pBeacon;
            m_pBeacon = pBonus;
            pBonus->FastSpawn(beacon);
            // Updated here because OnUpdate runs the active list alone, and that pass is already
            // over for this frame.
            pBonus->Update(a_pTime);
            ++u32Placed;
            if (IKHook* pCatcher = FirstCatcherWithin(a_ppLeaders, vPosition))
            {
                // The beacon's address goes with the catch, where an active bonus passes null. The
                // bonus stays in the beacon list until the next OnUpdate moves it to the active
                // one.
                pBonus->Catched(pCatcher, &beacon);
            }
        }
    }
}

// Reads or writes the set's remaining beacon records, moving the input's cursor along as it goes.
// The result is 0 when all were done and 1 when the input is incomplete or a record fails.
unsigned CKGrpBonusPool::BeaconRecords(SKBeaconInput* a_pInput, bool a_bRead)
{
    if (!a_pInput || !a_pInput->m_pFile || !a_pInput->m_pSet || !a_pInput->m_pSet->m_pBeacons)
    {
        return 1;
    }
    CKBeaconSet const& set = *a_pInput->m_pSet;
    uint8_t const* const pEnd = set.m_pBeacons + uint64_t(set.m_u32NbBeacons) * set.m_u8BeaconSize;
    // Record by record at the set's stride, never past the set's memory.
    while (a_pInput->m_u32Remaining != 0)
    {
        --a_pInput->m_u32Remaining;
        ++a_pInput->m_u8Index;
        uint8_t* const pBeacon = a_pInput->m_pBeacon;
        // A whole record must fit before the end. With 3 beacons of 8 bytes the end is at 24: the
        // record at 16 has exactly 8 bytes left and passes, while one at 24 has none and stops the
        // loop.
        if (pBeacon < set.m_pBeacons || pBeacon > pEnd || size_t(pEnd - pBeacon) < c_uBeaconRecordSize)
        {
            // Clearing the count marks the input as finished, so a caller that goes by it will not
            // ask for the rest.
            a_pInput->m_u32Remaining = 0;
            return 1;
        }
        // The cursor moves by the set's stride, while the transfer covers c_uBeaconRecordSize
        // bytes, so any further bytes of a longer record stay untouched.
        a_pInput->m_pBeacon += set.m_u8BeaconSize;
        bool const bOk = a_bRead ? KFileReadExact(a_pInput->m_pFile, pBeacon, c_uBeaconRecordSize)
                                 : a_pInput->m_pFile->Write(pBeacon, c_uBeaconRecordSize) == c_uBeaconRecordSize;
        if (!bOk)
        {
            a_pInput->m_u32Remaining = 0;
            return 1;
        }
    }
    return 0;
}

unsigned CKGrpBonusPool::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    CKLevel const* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel<CKLevel>() : nullptr;
    // Without a level the current sector falls back to 0.
    uint8_t const u8Current = pLevel ? uint8_t(pLevel->m_i32CurrentSector.load()) : 0;
    // The load messages pass the sector number in the pointer's own value, so its low byte is
    // taken and the pointer is not followed.
    uint8_t const u8Sector = uint8_t(reinterpret_cast<uintptr_t>(a_pData) & 0xFF);
    switch (a_u16Message)
    {
    case c_u16ResetSector:
        ResetBonusStateForSector(u8Current, false);
        return 0;
    case c_u16CollectSector:
        ResetBonusStateForSector(u8Current, true);
        return 0;
    case c_u16WriteBeacons:
        return BeaconRecords(static_cast<SKBeaconInput*>(a_pData), false);
    case c_u16ReadBeacons:
        return BeaconRecords(static_cast<SKBeaconInput*>(a_pData), true);
    case c_u16FirstLoad:
        OnSectorFirstLoad(u8Sector);
        return 0;
    case c_u16ReLoad:
        OnSectorReLoad(u8Sector);
        return 0;
    case c_u16Unload:
        // Beacon bonuses go back to the free list first, then every bonus of the pool hears of the
        // unload.
        DespawnBeacon();
        OnSectorUnload();
        return 0;
    default:
        return 1;
    }
}

K_REGISTER_CLASS(CKGrpBonusPool, CKGrpBonusPool::c_uClassType, CKGrpBonusPool::c_uClassID, 1);
