// The enemy group: the enemy types' tables, its level record and the tips
// bonus of the active fight zone.
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"

#include <cstdlib>
#include <cstring>

#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
// One row per enemy type; the types carry no names.
struct SR5EnemyType
{
    // A bare class id such as 228, while the component column holds a full ident such as 2310; the
    // two cannot be used in each other's place.
    uint16_t m_u16Hook;  // class id (type 2)
    uint16_t m_u16Cpnt;  // component ident
    uint8_t m_u8Animations;
    uint8_t m_u8Sounds;
    uint8_t m_u8HotSpots;
    uint8_t m_u8Volumes;
    uint8_t m_u8ProjVolumes;
    uint8_t m_u8Objects;
    uint8_t m_u8Grounds;
    uint8_t m_u8Particles;
    uint8_t m_u8Trails;
    uint8_t m_u8FogBoxes;
    // Volumes of each of the four volume types. In each row the four counts add up to m_u8Volumes:
    // type 14 has 1 + 1 + 2 + 3 = 7.
    uint8_t m_au8BVCount[4];
    // First index of each volume type in the enemy's volume list. The blocks do not follow the
    // order of the types: with counts {1, 1, 2, 1} and firsts {0, 3, 1, 4}, type 2 takes indices 1
    // and 2, and type 1 takes 3. A count of 0 goes with a first index of 0, which belongs to type
    // 0, so the count has to be read first.
    uint8_t m_au8BVFirst[4];
};

// Indexed by enemy type, so a row's place is its meaning and rows cannot be sorted or merged, even
// equal ones. A new row needs c_uTypeCount raised with it, since that constant bounds every
// lookup.
constexpr SR5EnemyType c_aTypes[CKGrpR5Enemy::c_uTypeCount] = {
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},  // 0
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},  // 5
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {244, 2950, 49, 19, 7, 5, 2, 1, 1, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {228, 2310, 48, 19, 7, 6, 2, 1, 0, 11, 3, 1, {1, 1, 2, 2}, {0, 3, 1, 4}},  // 10
    {265, 4102, 48, 19, 7, 5, 2, 1, 0, 12, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {247, 3014, 48, 20, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {247, 3014, 48, 20, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {247, 3014, 48, 20, 8, 7, 2, 1, 0, 11, 3, 1, {1, 1, 2, 3}, {0, 3, 1, 4}},
    {244, 2950, 49, 19, 7, 6, 2, 1, 1, 11, 3, 1, {1, 1, 2, 2}, {0, 3, 1, 4}},  // 15
    {244, 2950, 49, 19, 9, 6, 2, 1, 1, 11, 3, 1, {1, 1, 2, 2}, {0, 3, 1, 4}},
    {244, 2950, 49, 19, 7, 5, 2, 1, 1, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {167, 2374, 49, 20, 7, 5, 2, 2, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
    {252, 3334, 5, 6, 2, 3, 0, 4, 1, 8, 0, 0, {1, 0, 1, 1}, {0, 0, 1, 2}},
    {252, 3334, 5, 6, 10, 17, 0, 4, 1, 8, 0, 0, {1, 0, 8, 8}, {0, 0, 1, 9}},  // 20
    {228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1, {1, 1, 2, 1}, {0, 3, 1, 4}},
};

// A type past the tables answers 0 rather than reading past them.
template <class T>
unsigned Column(uint8_t a_u8Type, T SR5EnemyType::*a_pColumn)
{
    // T follows from the member pointer, so one function reads both the 16-bit class columns and
    // the 8-bit counts, widened to unsigned.
    return a_u8Type < CKGrpR5Enemy::c_uTypeCount ? unsigned(c_aTypes[a_u8Type].*a_pColumn) : 0u;
}

void ReadTipsBody(uint8_t const* a_pBytes, SFZBonusTipsConfig& a_rOut)
{
    // Copies byte by byte since the buffer need not be aligned for a float. The offsets are the
    // stored layout: delays at 0 and 4, four reward weights at 8, eight tip weights at 12, then
    // one byte each at 20 and 21, 22 in all. m_pZone is left alone, because Load has already
    // filled it for a zone entry.
    std::memcpy(&a_rOut.m_fMinDelay, a_pBytes, 4);
    std::memcpy(&a_rOut.m_fMaxDelay, a_pBytes + 4, 4);
    std::memcpy(a_rOut.m_au8RewardWeights, a_pBytes + 8, 4);
    std::memcpy(a_rOut.m_au8TipWeights, a_pBytes + 12, 8);
    a_rOut.m_u8MinEnemies = a_pBytes[20];
    a_rOut.m_u8UseDefaults = a_pBytes[21];
}

bool ZoneCounts(IKBaseGroup* a_pGroup, CKGrpFightZone*& a_rpFound)
{
    auto* pZone = KReferenceOfKind<CKGrpFightZone>(a_pGroup, CKGrpFightZone::c_uIdent);
    // A zone counts when it is of the right kind, its disabling bit is clear and it reports at
    // least one enemy. The order matters: the kind check gives null for other groups, and the
    // later tests read through the pointer.
    if (!pZone || (pZone->m_u32ZoneWord & CKGrpR5Enemy::c_u32ZoneDisabled) || pZone->GetTotalNbOfEnemyAccessor(0) <= 0)
    {
        return false;
    }
    a_rpFound = pZone;
    return true;
}

// The first counting zone among a sector entry's children.
CKGrpFightZone* FirstZoneOf(IKBaseGroup* a_pEntry)
{
    CKGrpFightZone* pFound = nullptr;
    // A null entry gives an empty walk and so null, which lets the caller pass a sector past the
    // end of the list.
    for (IKBaseGroup* p = a_pEntry ? a_pEntry->m_pFirstChild : nullptr; p; p = p->m_pNext)
    {
        if (ZoneCounts(p, pFound))
        {
            return pFound;
        }
    }
    return nullptr;
}
}  // namespace

CKGrpR5Enemy::~CKGrpR5Enemy()
{
    FreeZoneTips();
}

void CKGrpR5Enemy::FreeZoneTips()
{
    std::free(m_pZoneTips);
    // Pointer and used count are cleared together: ComputeCurrentBonusTipsConfig bounds its walk
    // by the count alone and would read through null if it stayed. It also makes a second call
    // harmless, as when the destructor follows Destroy.
    m_pZoneTips = nullptr;
    m_u32ZoneTipsUsed = 0;
}

void CKGrpR5Enemy::Destroy()
{
    IKGrpEnemy::Destroy();
    FreeZoneTips();
}

int CKGrpR5Enemy::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        FreeZoneTips();  // only the level pass carries them: another keeps the level's
    }
    // The level's old configurations are gone by now, so a level load that fails from here on does
    // not leave those of the level before.
    if (IKGrpEnemy::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The fixed part is read whole into buffers before any blow or default is touched, so a file
    // ending inside it leaves those as they were. The time unit is read straight into its field.
    uint8_t au8Blows[c_uBlowCount * c_uBlowBytes];
    uint8_t au8Default[SFZBonusTipsConfig::c_uStoredBytes];
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &m_fTimeUnit, 4) || !KFileReadExact(a_pFile, au8Blows, sizeof au8Blows) ||
        !KFileReadExact(a_pFile, au8Default, sizeof au8Default) || !KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    for (unsigned i = 0; i < c_uBlowCount; ++i)
    {
        // Each blow takes 11 bytes: two floats, then damage and the two shield bytes at 8, 9 and
        // 10. Blow 2 starts at byte 22.
        uint8_t const* p = au8Blows + i * c_uBlowBytes;
        SR5EnemyHitProperties& rBlow = m_aBlows[i];
        // Clears the fields the record does not carry, so a second load keeps nothing of the
        // first. The stun probability is not stored either and is set to 1 below.
        rBlow = {};
        std::memcpy(&rBlow.m_fKnockBack1, p, 4);
        std::memcpy(&rBlow.m_fKnockBack2, p + 4, 4);
        rBlow.m_u8Damage = p[8];
        rBlow.m_u8BreaksShields = p[9];
        rBlow.m_u8PiercesShields = p[10];
        rBlow.m_fStunProbability = 1.0f;
    }
    m_DefaultTips = {};
    ReadTipsBody(au8Default, m_DefaultTips);

    // The count sizes an allocation: each entry is a reference and 22 bytes.
    if (u32Count > c_u32MaxZoneConfigs || !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * (4 + 22)))
    {
        return 0;
    }
    // No entry still gets one, zeroed, so the array is never null once loaded.
    uint32_t const u32Allocated = u32Count ? u32Count : 1;
    m_pZoneTips = static_cast<SFZBonusTipsConfig*>(std::calloc(u32Allocated, sizeof(SFZBonusTipsConfig)));
    if (!m_pZoneTips)
    {
        return 0;
    }
    m_u32ZoneTipsAllocated = u32Allocated;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        SFZBonusTipsConfig& rEntry = m_pZoneTips[i];
        uint8_t au8Body[SFZBonusTipsConfig::c_uStoredBytes];
        // A reference of another kind leaves a null zone and the load goes on. Such an entry keeps
        // its place but never matches, since the lookup compares with a zone that is not null.
        if (!KReadReferenceOfKind(a_pFile, rEntry.m_pZone, CKGrpFightZone::c_uIdent, false) ||
            !KFileReadExact(a_pFile, au8Body, sizeof au8Body))
        {
            FreeZoneTips();
            return 0;
        }
        ReadTipsBody(au8Body, rEntry);
        // Raised only once the entry is complete, so the count never covers one that was half
        // read.
        m_u32ZoneTipsUsed = i + 1;
    }
    if (!KReadReferenceOfKind(a_pFile, m_pTipsFx, CParticlesNodeFx::c_uIdent, false))
    {
        FreeZoneTips();
        return 0;
    }
    return 1;
}

void CKGrpR5Enemy::ComputeCurrentBonusTipsConfig(SFZBonusTipsConfig& a_rOut) const
{
    // The children are the fight zones' roots, one per sector, in sector order.
    CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    // Read once, so the walk below works with one value. Without a level the sector is 0.
    int32_t const i32Sector = pLevel ? pLevel->m_i32CurrentSector.load() : 0;
    IKBaseGroup* pEntry = m_pFirstChild;
    // Sector 2 takes two steps to the third child. A negative sector takes none and stays on the
    // first; one past the last child ends on null and falls through to the first child below.
    for (int32_t i = 0; pEntry && i < i32Sector; ++i)
    {
        pEntry = pEntry->m_pNext;
    }
    CKGrpFightZone* pZone = FirstZoneOf(pEntry);
    if (!pZone)
    {
        pZone = FirstZoneOf(m_pFirstChild);
    }
    if (!pZone)
    {
        a_rOut = m_DefaultTips;
        a_rOut.m_pZone = nullptr;
        return;
    }
    // From the last to the first, so the first in record order wins.
    for (uint32_t i = m_u32ZoneTipsUsed; i-- > 0;)
    {
        SFZBonusTipsConfig const& rEntry = m_pZoneTips[i];
        if (rEntry.m_pZone != pZone)
        {
            continue;
        }
        a_rOut = rEntry.m_u8UseDefaults ? m_DefaultTips : rEntry;
        // Set after the copy, because the defaults carry no zone and the caller still has to learn
        // which one was found.
        a_rOut.m_pZone = pZone;
    }
}

unsigned CKGrpR5Enemy::GetEnemyClassIdent(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u16Hook);
}
unsigned CKGrpR5Enemy::GetEnemyCpntClassIdent(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u16Cpnt);
}
unsigned CKGrpR5Enemy::GetNumberOfAnimation(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8Animations);
}
unsigned CKGrpR5Enemy::GetNumberOfSound(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8Sounds);
}
unsigned CKGrpR5Enemy::GetNumberOfHotSpots(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8HotSpots);
}
unsigned CKGrpR5Enemy::GetNumberOfBoundings(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8Volumes);
}
unsigned CKGrpR5Enemy::GetNumberOfBoundingsProj(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8ProjVolumes);
}
unsigned CKGrpR5Enemy::GetNumberOfObjects(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8Objects);
}
unsigned CKGrpR5Enemy::GetNumberOfGrounds(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8Grounds);
}
unsigned CKGrpR5Enemy::GetNumberOfParticles(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8Particles);
}
unsigned CKGrpR5Enemy::GetNumberOfTrails(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8Trails);
}
unsigned CKGrpR5Enemy::GetNumberOfFogBox(uint8_t a_u8Type) const
{
    return Column(a_u8Type, &SR5EnemyType::m_u8FogBoxes);
}
unsigned CKGrpR5Enemy::GetNumberOfBVByType(uint8_t a_u8Type, uint8_t a_u8BVType) const
{
    // 0 also stands for a valid type without such volumes, such as volume type 1 of type 19.
    return a_u8Type < c_uTypeCount && a_u8BVType < 4 ? c_aTypes[a_u8Type].m_au8BVCount[a_u8BVType] : 0u;
}
unsigned CKGrpR5Enemy::GetIndexOfBVByType(uint8_t a_u8Type, uint8_t a_u8BVType) const
{
    // To be used with the count: for type 10 and volume type 3 the first is 4 and the count 2, so
    // its volumes are 4 and 5 of the 6.
    return a_u8Type < c_uTypeCount && a_u8BVType < 4 ? c_aTypes[a_u8Type].m_au8BVFirst[a_u8BVType] : 0u;
}

K_REGISTER_CLASS(CKGrpR5Enemy, CKGrpR5Enemy::c_uClassType, CKGrpR5Enemy::c_uClassID, 1);
