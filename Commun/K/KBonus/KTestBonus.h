// Test helpers of the bonus library: writers of each class's level data, a
// pool that counts its effects, and a world on the heroes' ground fixtures
// with the game manager's hero group (one leader), a bonus group with one
// pool of bonuses and, on request, beacon sets in the beacon service. Tests
// and the ".KWN" harness only.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Commun/K/KBonus/CKBonusCpnt.h"
#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KModules/KGL/Main/CScreen.h"

namespace kbonus
{
// ---- Level data -------------------------------------------------------------

struct SCpntData
{
    float m_fCatchDistance = 1.0f;
    IKSerializable* m_pSounds = nullptr;
    float m_fLifetime = 0.0f;
    // Rotation, hover height, amplitude, frequency, hop, attraction, smoothing,
    // rise, caught rotation, scale, catch radius, catch duration.
    float m_af[12] = {0.5f, 0.5f, 0.1f, 1.0f, 0.0f, 20.0f, 0.5f, 2.0f, 90.0f, 1.0f, 0.25f, 0.5f};
    uint32_t m_u32Behaviour = 0;
};

inline bool WriteCpntData(IKFile* a_pFile, SCpntData const& d)
{
    using khero::PutValue;
    return PutValue(a_pFile, d.m_fCatchDistance) && KWriteReference(a_pFile, d.m_pSounds) &&
           PutValue(a_pFile, d.m_fLifetime) && khero::Put(a_pFile, d.m_af, sizeof(d.m_af)) &&
           PutValue(a_pFile, d.m_u32Behaviour);
}

using khero::SGroupLinks;

// A group's basic data with its life flags (a pool keeps its respawn mode there).
inline bool WriteBonusGroupBasics(IKFile* a_pFile, uint32_t a_u32Flags, IKSerializable* a_pFirstHook,
                                  SGroupLinks const& a_Links = {})
{
    return khero::WriteGroupBasics(a_pFile, a_pFirstHook, a_Links, a_u32Flags);
}

struct SPoolData
{
    uint32_t m_u32Flags = 0;
    uint32_t m_u32Type = 2;
    uint32_t m_u32Kind = 7;
    uint32_t m_u32Max = 4;
    float m_fDistance = -1.0f;
    IKSerializable* m_apLists[3] = {nullptr, nullptr, nullptr};
    IKSerializable* m_pCpnt = nullptr;
    IKSerializable* m_pTrail = nullptr;
    IKSerializable* m_pCatch = nullptr;
    IKSerializable* m_pFirstHook = nullptr;
    SGroupLinks m_Links;
};

inline bool WritePoolData(IKFile* a_pFile, SPoolData const& d)
{
    using khero::PutValue;
    bool bOk = WriteBonusGroupBasics(a_pFile, d.m_u32Flags, d.m_pFirstHook, d.m_Links) && PutValue(a_pFile, d.m_u32Type) &&
               PutValue(a_pFile, d.m_u32Kind) && PutValue(a_pFile, d.m_u32Max) && PutValue(a_pFile, d.m_fDistance);
    for (IKSerializable* p : d.m_apLists)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk && KWriteReference(a_pFile, d.m_pCpnt) && KWriteReference(a_pFile, d.m_pTrail) &&
           KWriteReference(a_pFile, d.m_pCatch);
}

struct SBonusData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_pNext = nullptr;
    IKSerializable* m_pPool = nullptr;
    IKSerializable* m_pCpnt = nullptr;
    IKSerializable* m_pCatcher = nullptr;
    IKSerializable* m_pNextHook = nullptr;  // the next of the pool's hooks
    float m_af[7] = {5.0f, 0.5f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f};  // lifetime, height, age, delay, velocity
};

inline bool WriteBonusData(IKFile* a_pFile, SBonusData const& d)
{
    return khero::WriteHookBasics(a_pFile, d.m_pLeaf, d.m_pNextHook) && KWriteReference(a_pFile, d.m_pNext) &&
           KWriteReference(a_pFile, d.m_pPool) && KWriteReference(a_pFile, d.m_pCpnt) &&
           KWriteReference(a_pFile, d.m_pCatcher) && khero::Put(a_pFile, d.m_af, sizeof(d.m_af));
}

struct SSpitterData
{
    float m_af[8] = {1, 2, 3, 0.5f, 2.0f, 0.25f, 0.5f, 0.2f};  // position, throw, interval, spread
    uint8_t m_u8Aim = 0;
    std::vector<std::pair<uint16_t, uint16_t>> m_List = {{2, 3}, {5, 1}};
    uint32_t m_u32Count = 0xFFFFFFFF;  // the list's size unless set
};

inline bool WriteSpitterData(IKFile* a_pFile, SSpitterData const& d)
{
    using khero::PutValue;
    bool bOk = khero::Put(a_pFile, d.m_af, sizeof(d.m_af)) && PutValue(a_pFile, d.m_u8Aim) &&
               PutValue(a_pFile, d.m_u32Count == 0xFFFFFFFF ? uint32_t(d.m_List.size()) : d.m_u32Count);
    for (auto const& e : d.m_List)
    {
        bOk = bOk && PutValue(a_pFile, e.first) && PutValue(a_pFile, e.second);
    }
    return bOk;
}

// ---- Run-time -----------------------------------------------------------------

class CCountingPool : public CKGrpBonusPool
{
public:
    void ApplyEffect(IKHook* a_pHook) override { m_Effects.push_back(a_pHook); }
    std::vector<IKHook*> m_Effects;
};

// One beacon set of a kind in one sector and kluster of the beacon service,
// with its beacons (positions in tenths) and one collected bit each.
struct SBeaconFixture
{
    static constexpr uint8_t c_u8Slot = 0;

    explicit SBeaconFixture(uint8_t a_u8Kind, std::vector<std::array<int16_t, 3>> const& a_Positions)
    {
        m_aBundles[0].m_au8Bytes[2] = c_u8Slot;
        m_aBundles[0].m_au8Bytes[3] = a_u8Kind;
        m_Beacons.assign(a_Positions.size() * 8, 0);
        for (size_t i = 0; i < a_Positions.size(); ++i)
        {
            std::memcpy(&m_Beacons[i * 8], a_Positions[i].data(), 6);
        }
        m_Set.m_pBeacons = m_Beacons.data();
        m_Set.m_u32NbBeacons = uint32_t(a_Positions.size());
        m_Set.m_u8BeaconSize = 8;
        m_Set.m_u8BitsPerBeacon = 1;
        m_Kluster.m_pBeaconSets = &m_Set;
        m_Kluster.m_pSetIndex = m_acIndex;
        m_Kluster.m_ui16NbSetSlots = 1;
        m_Kluster.m_ui16SetParam = 1;
        m_Kluster.m_oSphere[3] = 1000.0f;
        m_apKlusters[0] = &m_Kluster;
        m_aSectors[0].m_ppKlusters = m_apKlusters;
        m_aSectors[0].m_u32NbKlusters = 1;
        m_aSectors[0].m_pLiveBits = m_au8Bits;
        m_aSectors[0].m_u32NbLiveBits = 64;
        m_Service.m_pBundles = m_aBundles;
        m_Service.m_u32NbBundles = 1;
        m_Service.m_pSectors = m_aSectors;
        m_Service.m_u32NbSectors = 1;
    }
    ~SBeaconFixture()
    {
        m_Kluster.m_pBeaconSets = nullptr;
        m_Kluster.m_pSetIndex = nullptr;
        m_Service.m_pBundles = nullptr;
        m_Service.m_u32NbBundles = 0;
        m_Service.m_pSectors = nullptr;
        m_Service.m_u32NbSectors = 0;
    }
    SBeaconFixture(SBeaconFixture const&) = delete;
    SBeaconFixture& operator=(SBeaconFixture const&) = delete;

    bool Collected(uint8_t a_u8Beacon) const { return (m_au8Bits[a_u8Beacon / 8] >> (a_u8Beacon & 7)) & 1; }
    CKBeaconAccessor Address(uint8_t a_u8Beacon) const { return {{0, 0, c_u8Slot, a_u8Beacon}}; }

    CKSrvBeacon m_Service;
    CKSrvBeacon::CKBeaconBundle m_aBundles[1];
    CKSrvBeacon::CKBeaconSector m_aSectors[1];
    CKBeaconKluster m_Kluster;
    CKBeaconKluster* m_apKlusters[1] = {nullptr};
    CKBeaconSet m_Set;
    char m_acIndex[1] = {0};
    std::vector<uint8_t> m_Beacons;
    uint8_t m_au8Bits[8] = {};
};

// The tuning the tests' bonuses share: caught within 1 unit, hovering at
// 0.5, drawn in at 20 units a second over half a second.
inline void TuneTestCpnt(CKBonusCpnt& a_rCpnt)
{
    a_rCpnt.m_fCatchDistance = 1.0f;
    a_rCpnt.m_fHoverHeight = 0.5f;
    a_rCpnt.m_fCatchRadius = 0.25f;
    a_rCpnt.m_fCatchDuration = 0.5f;
    a_rCpnt.m_fAttractionSpeed = 20.0f;
    a_rCpnt.m_fAttractionSmoothing = 0.5f;
    a_rCpnt.m_fRiseSpeed = 2.0f;
    a_rCpnt.UpdateRotationMatrix(0.0f);
}

// The ground world with one leader, a bonus group and one pool (counting
// by default, or a game's own) of a_uBonuses bonuses sharing one component.
template <class TPool = CCountingPool>
class TBonusWorld
{
public:
    explicit TBonusWorld(unsigned a_uBonuses = 3) : m_Leaves(a_uBonuses), m_Bonuses(a_uBonuses)
    {
        m_bReady = m_World.Import();
        CKYellowPages* pPages = m_World.m_W.m_World.m_pPages;
        pPages->SetKGameManager(&m_World.m_Game);
        m_World.m_Game.m_apLevelObjects[1] = &m_World.m_Group;
        m_World.m_Game.m_apLevelObjects[3] = &m_Group;
        m_World.m_Group.m_ppLeaders = m_apLeaders;
        m_apLeaders[0] = &m_World.m_Leader;
        TuneTestCpnt(m_Cpnt);
        m_Pool.m_pComponent = &m_Cpnt;
        m_Pool.m_u32BonusType = 2;
        m_Pool.m_u32BeaconKind = 7;
        m_Pool.m_u32MaxBeaconBonuses = 8;
        for (size_t i = m_Bonuses.size(); i-- > 0;)
        {
            CKHkBasicBonus& b = m_Bonuses[i];
            b.m_apRefs[1] = &m_Leaves[i];
            m_Leaves[i].m_ui32Flags |= CSGLeaf::eFlagHidden;
            b.m_pPool = &m_Pool;
            b.m_pParameters = &m_Cpnt;
            m_Pool.AddHookToList(&b);
        }
        m_Group.m_pFirstChild = &m_Pool;
        m_Group.Start();
        MoveLeader({0, 0, -10});
    }
    ~TBonusWorld()
    {
        for (CKHkBasicBonus& b : m_Bonuses)
        {
            b.m_apRefs[1] = nullptr;
        }
        m_Group.m_pFirstChild = nullptr;
        m_Pool.m_pFirstHook = nullptr;
        m_World.m_Group.m_ppLeaders = nullptr;
        m_World.m_Game.m_apLevelObjects[1] = nullptr;
        m_World.m_Game.m_apLevelObjects[3] = nullptr;
        m_World.m_W.m_World.m_pPages->SetKGameManager(nullptr);
    }
    TBonusWorld(TBonusWorld const&) = delete;
    TBonusWorld& operator=(TBonusWorld const&) = delete;

    void MoveLeader(CVector3 const& a_v, unsigned a_uLeader = 0)
    {
        CSGLeaf& leaf = a_uLeader == 0 ? m_World.m_LeaderLeaf : m_World.m_FollowerLeaf;
        leaf.LocalMatrix().pos = a_v;
        leaf.WorldMatrix().pos = a_v;
    }
    void Frame(float a_fDt)
    {
        m_World.m_Time.m_afDeltas[IKTime::eGame] = a_fDt;
        m_World.m_Time.m_afTotals[IKTime::eGame] += a_fDt;
        m_Group.Update(&m_World.m_Time);
    }
    IKTime* Time() { return &m_World.m_Time; }
    // The time's step for a direct update of one bonus.
    void Step(CKHkBasicBonus& a_rBonus, float a_fDt)
    {
        m_World.m_Time.m_afDeltas[IKTime::eGame] = a_fDt;
        m_World.m_Time.m_afTotals[IKTime::eGame] += a_fDt;
        a_rBonus.Update(&m_World.m_Time);
    }
    static size_t Count(IKHkBonus const* a_pList)
    {
        size_t u = 0;
        for (; a_pList; a_pList = a_pList->m_pNextBonus)
        {
            ++u;
        }
        return u;
    }
    CVector3 Position(CKHkBasicBonus const& a_rBonus) const
    {
        return CVector3(a_rBonus.GetSceneLeaf()->WorldMatrix().pos);
    }

    khero::CHeroGroundWorld m_World;
    bool m_bReady = false;
    IKHkHero* m_apLeaders[3] = {nullptr, nullptr, nullptr};
    CKBonusCpnt m_Cpnt;
    TPool m_Pool;
    CKGrpBonus m_Group;
    std::vector<CSGLeaf> m_Leaves;
    std::vector<CKHkBasicBonus> m_Bonuses;
};
using CBonusWorld = TBonusWorld<>;
}  // namespace kbonus
