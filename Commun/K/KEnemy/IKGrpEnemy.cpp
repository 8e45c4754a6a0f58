// The enemy group: level data, hit properties, the spawned list, the locks of
// the sector roots and the beacon-set messages.
#include "Commun/K/KEnemy/IKGrpEnemy.h"

#include <cstring>
#include <new>

#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KSquad/CKFightZoneSectorGrpRoot.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"

namespace
{
constexpr unsigned c_uHitRecordSize = 13;  // three f32 and a byte
constexpr unsigned c_uBeaconPositionSize = 6;
constexpr unsigned c_uBeaconTailSize = 2;

// Gives null while no yellow pages exist, which is why the loops in Lock and Unlock test the
// result before using it.
CKCoreManager* CoreManager()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
}
}  // namespace

IKGrpEnemy::IKGrpEnemy()
{
    // The constant is above the int32_t range, so the cast turns 0x80000013 into the negative
    // priority -2147483629.
    m_i32Priority = int32_t(c_u32UpdatePriority);
}

IKGrpEnemy::~IKGrpEnemy()
{
    FreeMemory();
}

// Both Destroy and the destructor come here, so the list pointer is nulled to keep a second call
// from deleting it twice. Only the array of pointers is released, not the enemies it points to.
void IKGrpEnemy::FreeMemory()
{
    m_SectorRoots.Free();
    m_HitProperties.Free();
    delete[] m_ppSpawned;
    m_ppSpawned = nullptr;
    m_pGroupReference = nullptr;
}

void IKGrpEnemy::Destroy()
{
    IKGroup<IKHook>::Destroy();
    FreeMemory();
}

int IKGrpEnemy::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGroup<IKHook>::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A repeated level load starts from empty arrays. This also drops the spawned list, which
    // PostLoad then allocates again.
    FreeMemory();
    uint32_t u32Hits = 0;
    // The count is checked against the bytes left before anything is reserved. The product is
    // taken in 64 bits because 330382100 records of 13 bytes would wrap to 4 in 32 bits and could
    // pass the check.
    if (!KFileReadExact(a_pFile, &u32Hits, 4) ||
        !KFileHasBytesLeft(a_pFile, uint64_t(u32Hits) * c_uHitRecordSize) ||
        !m_HitProperties.Reserve(u32Hits ? u32Hits : c_u32DefaultHitCapacity))
    {
        FreeMemory();
        return 0;
    }
    for (uint32_t i = 0; i < u32Hits; ++i)
    {
        uint8_t au8Record[c_uHitRecordSize];
        if (!KFileReadExact(a_pFile, au8Record, c_uHitRecordSize))
        {
            FreeMemory();
            return 0;
        }
        // The file holds no m_u8Byte1, so the record is filled field by field from the 13 packed
        // bytes instead of being read whole.
        SHeroHitProperties record;
        std::memcpy(record.m_afValues, au8Record, 12);
        record.m_u8Byte0 = au8Record[12];
        m_HitProperties.m_pData[m_HitProperties.m_u32Count++] = record;
    }
    uint32_t u32Roots = 0;
    if (!KReadReference(a_pFile, m_pGroupReference) || !KFileReadExact(a_pFile, &u32Roots, 4) ||
        !KReferencesFit(a_pFile, u32Roots) || !m_SectorRoots.Reserve(u32Roots ? u32Roots : 1))
    {
        FreeMemory();
        return 0;
    }
    for (uint32_t i = 0; i < u32Roots; ++i)
    {
        IKBaseGroup* pRoot = nullptr;
        // One root that cannot be read as a group fails the whole load, and the hit records and
        // roots already stored are dropped with it.
        if (!KReadReferenceOfKind(a_pFile, pRoot, eIdentIKBaseGroup, true))
        {
            FreeMemory();
            return 0;
        }
        m_SectorRoots.m_pData[m_SectorRoots.m_u32Count++] = pRoot;
    }
    return 1;
}

bool IKGrpEnemy::AllocateSpawnedList()
{
    delete[] m_ppSpawned;
    // The trailing parentheses zero every slot, which AddEnemyToList and RemoveEnemyToList rely on
    // to find the end of the list. If the allocation fails the pointer is null, and AddEnemyToList
    // tries again.
    m_ppSpawned = new (std::nothrow) IKHkEnemy*[c_uSpawnedSlots]();
    return m_ppSpawned != nullptr;
}

int IKGrpEnemy::PostLoad(ESerializationType a_eType)
{
    if (IKGroup<IKHook>::PostLoad(a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return AllocateSpawnedList() ? 1 : 0;
}

void IKGrpEnemy::Initialize(bool)
{
    AllocateSpawnedList();
}

bool IKGrpEnemy::AddEnemyToList(IKHkEnemy* a_pEnemy)
{
    if (!a_pEnemy || (!m_ppSpawned && !AllocateSpawnedList()))
    {
        return false;
    }
    // The last slot stays null: it ends the list.
    for (unsigned i = 0; i + 1 < c_uSpawnedSlots; ++i)
    {
        // Testing for a duplicate and for a free slot in one pass works because the list has no
        // holes: nothing can be listed after the first null.
        if (m_ppSpawned[i] == a_pEnemy)
        {
            return true;
        }
        if (!m_ppSpawned[i])
        {
            m_ppSpawned[i] = a_pEnemy;
            return true;
        }
    }
    KDebugTextAdd("IKGrpEnemy: the spawned list is full, the enemy goes unlisted");
    return false;
}

void IKGrpEnemy::RemoveEnemyToList(IKHkEnemy* a_pEnemy)
{
    if (!m_ppSpawned || !a_pEnemy)
    {
        return;
    }
    unsigned uLast = 0;
    while (uLast < c_uSpawnedSlots && m_ppSpawned[uLast])
    {
        ++uLast;
    }
    for (unsigned i = 0; i < uLast; ++i)
    {
        if (m_ppSpawned[i] == a_pEnemy)
        {
            // The last listed takes the place: the list stays without holes.
            m_ppSpawned[i] = m_ppSpawned[uLast - 1];
            // With A, B, C listed, removing A leaves C, B, so the order is not kept. When the
            // enemy is itself the last one, the copy above changes nothing and this line alone
            // removes it.
            m_ppSpawned[uLast - 1] = nullptr;
            return;
        }
    }
}

void IKGrpEnemy::GetHitProperties(int a_iIndex, SHeroHitProperties& a_rOut) const
{
    if (a_iIndex >= 0 && uint32_t(a_iIndex) < m_HitProperties.m_u32Count)
    {
        a_rOut = m_HitProperties.m_pData[a_iIndex];
        return;
    }
    // The caller gets no sign that the index was out of range, only these default values.
    a_rOut.m_afValues[0] = 12.0f;
    a_rOut.m_afValues[1] = 6.0f;
    a_rOut.m_afValues[2] = 30.0f;
    a_rOut.m_u8Byte0 = 1;
    a_rOut.m_u8Byte1 = 0;
}

// Position, index and remaining count are advanced in the caller's own input structure, so they
// change even when the transfer fails. The answer 1 stands both for a message not handled here and
// for a transfer that stopped early.
unsigned IKGrpEnemy::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    if (a_u16Message != c_u16WriteBeacons && a_u16Message != c_u16ReadBeacons)
    {
        return 1;
    }
    auto* pInput = static_cast<SKBeaconInput*>(a_pData);
    if (!pInput || !pInput->m_pFile || !pInput->m_pSet || !pInput->m_pSet->m_pBeacons)
    {
        return 1;
    }
    CKBeaconSet const& set = *pInput->m_pSet;
    uint8_t const* const pEnd = set.m_pBeacons + uint64_t(set.m_u32NbBeacons) * set.m_u8BeaconSize;
    bool const bRead = a_u16Message == c_u16ReadBeacons;
    // The decrement also happens on the test that ends the loop, so the unsigned count wraps past
    // zero there. That is why it is set back to 0 after the loop.
    while (pInput->m_u32Remaining-- != 0)
    {
        ++pInput->m_u8Index;
        uint8_t* const pBeacon = pInput->m_pBeacon;
        // A count or stride that would leave the set's memory stops here.
        if (pBeacon < set.m_pBeacons || pBeacon > pEnd ||
            size_t(pEnd - pBeacon) < c_uBeaconPositionSize + c_uBeaconTailSize)
        {
            pInput->m_u32Remaining = 0;
            return 1;
        }
        // The shared pointer moves on before the transfer, which uses the local copy, so after a
        // failed transfer the input already points past the failing beacon.
        pInput->m_pBeacon += set.m_u8BeaconSize;
        bool const bOk =
            bRead ? KFileReadExact(pInput->m_pFile, pBeacon, c_uBeaconPositionSize) &&
                        KFileReadExact(pInput->m_pFile, pBeacon + c_uBeaconPositionSize, c_uBeaconTailSize)
                  : pInput->m_pFile->Write(pBeacon, c_uBeaconPositionSize) == c_uBeaconPositionSize &&
                        pInput->m_pFile->Write(pBeacon + c_uBeaconPositionSize, c_uBeaconTailSize) == c_uBeaconTailSize;
        if (!bOk)
        {
            pInput->m_u32Remaining = 0;
            return 1;
        }
    }
    pInput->m_u32Remaining = 0;
    return 0;
}

void IKGrpEnemy::Lock()
{
    IKGroup<IKHook>::Lock();
    CKCoreManager* pCore = CoreManager();
    // Without a core manager the group itself is still locked, but no root is. Unlock has the same
    // condition and must match this call root for root.
    for (uint32_t i = 0; pCore && i < m_SectorRoots.m_u32Count; ++i)
    {
        pCore->KLockLife(m_SectorRoots[i], true);
    }
}

void IKGrpEnemy::Unlock()
{
    IKGroup<IKHook>::Unlock();
    CKCoreManager* pCore = CoreManager();
    for (uint32_t i = 0; pCore && i < m_SectorRoots.m_u32Count; ++i)
    {
        pCore->KLockLife(m_SectorRoots[i], false);
    }
}

// Walks the group's own children, not m_SectorRoots, down three levels: sector root, zone, squad.
// Children of another kind are skipped, and the first squad that fits ends the search.
bool IKGrpEnemy::EnemyTargetHero()
{
    for (IKBaseGroup* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        auto* pRoot = KReferenceOfKind<CKFightZoneSectorGrpRoot>(pChild, CKFightZoneSectorGrpRoot::c_uIdent);
        if (!pRoot || (pRoot->m_u32Flags & eLifeSectorNotLoaded))
        {
            continue;
        }
        for (IKBaseGroup* p = pRoot->m_pFirstChild; p; p = p->m_pNext)
        {
            auto* pZone = KReferenceOfKind<CKGrpFightZone>(p, CKGrpFightZone::c_uIdent);
            // A zone that is asleep or lacks the leader is passed over whole, without looking at
            // its squads.
            if (!pZone || (pZone->m_u32Flags & eLifeAsleep) || !pZone->IsLeaderInAreaAccessor(0))
            {
                continue;
            }
            for (IKBaseGroup* q = pZone->m_pFirstChild; q; q = q->m_pNext)
            {
                auto* pSquad = KReferenceOfKind<CKGrpSquad>(q, CKGrpSquad::c_uIdent);
                CKGrpSquad::SState const* pState = pSquad ? pSquad->GetCurrentState() : nullptr;
                // A null squad gives a null state, so testing the state first also guards the
                // access to pSquad.
                if (pState && pState->m_u8FollowLeader && pSquad->m_pFirstHook)
                {
                    return true;
                }
            }
        }
    }
    return false;
}
