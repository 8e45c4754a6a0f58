// The boss trap: its messages by state, the descent, hold and rise, an
// impact during the descent (wobble on the curve, then the hit speeds) or at
// rest (hit only), the curve's keys; the boss's hits on the game's crumbly
// zone; and one table of the breakable objects' class-factory rows.
#include "Corlan2/K/KR5Meca/CKHkR5BossTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KMeca/BonusHolder/CKHkBonusHolder.h"
#include "Commun/K/KMeca/Crate/CKHkCrate.h"
#include "Commun/K/KMeca/CrumblyZone/CKHkCrumblyZone.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Corlan2/K/KR5Meca/CKHkR5CrumblyZone.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
using T = CKHkR5BossTrap;

// The boss as the trap and the zone see it: a hook of ident (2, 254).
class CTestBoss : public TKTestClass<2, 254, IKHook>
{
};

struct STrapWorld
{
    STrapWorld()
    {
        m_Trap.m_pOutlet = &m_Outlet;
        m_Trap.m_pWeight = &m_Weight;
        m_Trap.m_vRest = CVector3(0.0f, 5.0f, 0.0f);
        m_Trap.m_fDownAcceleration = 40.0f;
        m_Trap.m_fDownMaxSpeed = 20.0f;
        m_Trap.m_fUpAcceleration = 2.0f;
        m_Trap.m_fUpMaxSpeed = 2.0f;
        m_Trap.m_fHitUpAcceleration = 10.0f;
        m_Trap.m_fHitUpMaxSpeed = 10.0f;
        m_Trap.m_fDropDepth = 4.0f;
        m_Trap.m_fDownHoldTime = 0.25f;
        m_Trap.m_fOscillationDuration = 1.0f;
        m_Trap.PostLoad(eSerializationLevel);
        m_Trap.SectorLoaded(0);  // sector 0 valid: state 0, weight at rest
        m_Trap.Start();          // activated
    }
    void Frame(float a_fDt = 0.1f)
    {
        m_Clock.SetDelta(a_fDt);
        m_Clock.m_afTotals[IKTime::eGame] += a_fDt;
        m_Trap.Update(&m_Clock);
    }
    float Y() const { return m_Weight.LocalMatrix().pos.y; }

    kgl::CGraphicWorld m_Graphic;
    kmeca::CRecordingOutlet m_Outlet;
    T m_Trap;
    CSGLeaf m_Weight;
    kgl::CTestAnimClock m_Clock;
};

TEST(CKHkR5BossTrapTest, MessagesByStateOnlyWhileActivatedInALoadedSector)
{
    STrapWorld w;
    EXPECT_EQ(w.m_Trap.GetState(), T::eStateStatic);
    EXPECT_FLOAT_EQ(w.Y(), 5.0f);
    struct SStep
    {
        unsigned short m_usMessage;
        uint8_t m_u8After;
    };
    // Disarm only when armed; put down from rest or armed only.
    for (SStep const& s : {SStep{0x998, T::eStateStatic}, SStep{0x996, T::eStateActivate}, SStep{0x996, T::eStateActivate},
                           SStep{0x998, T::eStateStatic}, SStep{0x996, T::eStateActivate},
                           SStep{0x997, T::eStatePutDown}, SStep{0x997, T::eStatePutDown},
                           SStep{0x998, T::eStatePutDown}})
    {
        EXPECT_EQ(w.m_Trap.MessageProc(s.m_usMessage, nullptr), 0u) << s.m_usMessage;
        EXPECT_EQ(w.m_Trap.GetState(), s.m_u8After) << s.m_usMessage;
    }
    EXPECT_EQ(w.m_Trap.GetBossTrapState(), T::eStatePutDown);
    EXPECT_EQ(w.m_Trap.MessageProc(0x999, nullptr), 1u);
    // Deactivated, or its sector unloaded: the commands are not its.
    STrapWorld off;
    uint8_t u8 = 0;
    off.m_Trap.MessageProc(0x900, &u8);
    EXPECT_EQ(off.m_Trap.MessageProc(0x996, nullptr), 1u);
    EXPECT_EQ(off.m_Trap.GetState(), T::eStateStatic);
    STrapWorld unloaded;
    unloaded.m_Trap.SectorUnload(0);
    EXPECT_EQ(unloaded.m_Trap.MessageProc(0x997, nullptr), 1u);
    EXPECT_EQ(unloaded.m_Trap.GetState(), T::eStateStatic);
    // Before any state, the boss reads it as waiting.
    T fresh;
    EXPECT_EQ(fresh.GetBossTrapState(), 0);
}

TEST(CKHkR5BossTrapTest, ItComesDownHoldsAndRisesAndAnImpactAtRestOnlySetsHit)
{
    STrapWorld w;
    w.m_Trap.MessageProc(0x997, nullptr);
    std::vector<float> ys;
    for (int i = 0; i < 8; ++i)
    {
        w.Frame();
        ys.push_back(w.Y());
    }
    // Placed where the motion stood, then moved (speed 4, 8, 12, capped at 20): 5, 4.6, 3.8, 2.6, then 1.
    EXPECT_FLOAT_EQ(ys[0], 5.0f);
    EXPECT_NEAR(ys[1], 4.6f, 1e-4);
    EXPECT_NEAR(ys[2], 3.8f, 1e-4);
    EXPECT_NEAR(ys[3], 2.6f, 1e-4);
    EXPECT_NEAR(ys[4], 1.0f, 1e-4);
    // Down, it holds 0.25 s (three frames of 0.1 reach it), then rises.
    EXPECT_EQ(w.m_Trap.GetState(), T::eStatePutUp);
    EXPECT_FLOAT_EQ(ys[7], 1.0f);
    EXPECT_FLOAT_EQ(w.m_Trap.m_Motion.m_fMaxSpeed, 2.0f);  // the plain rise
    // An impact while rising: explosion and sound, hit set, no state change.
    w.m_Trap.Impact();
    EXPECT_EQ(w.m_Trap.GetState(), T::eStatePutUp);
    EXPECT_EQ(w.m_Trap.m_u8Hit, 1);
    EXPECT_EQ(w.m_Outlet.Count("sound 0"), 1);
    EXPECT_EQ(int(std::count_if(w.m_Outlet.m_Log.begin(), w.m_Outlet.m_Log.end(),
                                [](std::string const& s) { return s.rfind("explode", 0) == 0; })),
              1);
    for (int i = 0; i < 40 && w.m_Trap.GetState() != T::eStateStatic; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Trap.GetState(), T::eStateStatic);
    EXPECT_FLOAT_EQ(w.Y(), 5.0f);
    EXPECT_EQ(w.m_Trap.m_u8Hit, 0);  // cleared as the rise ended
    // At rest: hit only; the next descent's rise takes the hit speeds.
    w.m_Trap.Impact();
    EXPECT_EQ(w.m_Trap.GetState(), T::eStateStatic);
    w.m_Trap.MessageProc(0x997, nullptr);
    for (int i = 0; i < 40 && w.m_Trap.GetState() != T::eStatePutUp; ++i)
    {
        w.Frame();
    }
    EXPECT_FLOAT_EQ(w.m_Trap.m_Motion.m_fMaxSpeed, 10.0f);
}

TEST(CKHkR5BossTrapTest, AnImpactComingDownWobblesOnTheCurveThenRisesWithTheHitSpeeds)
{
    STrapWorld w;
    T::SKey aKeys[3] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    w.m_Trap.m_pCurve = new T::SKey[3];
    std::copy(aKeys, aKeys + 3, w.m_Trap.m_pCurve);
    w.m_Trap.m_u32KeyCount = 3;
    w.m_Trap.MessageProc(0x997, nullptr);
    w.Frame();
    w.Frame();
    float const fImpactY = w.Y();
    w.m_Trap.Impact();  // what the boss calls when it runs into the weight
    EXPECT_EQ(w.m_Trap.GetState(), T::eStateOscillation);
    std::vector<float> offsets;
    for (int i = 0; i < 12 && w.m_Trap.GetState() == T::eStateOscillation; ++i)
    {
        w.Frame();
        offsets.push_back(w.Y() - fImpactY);
    }
    // 0.1 s steps over a triangle of height 1 lasting 1 s, then the rise.
    ASSERT_GE(offsets.size(), 10u);
    EXPECT_NEAR(offsets[0], 0.2f, 1e-4);
    EXPECT_NEAR(offsets[4], 1.0f, 1e-4);
    EXPECT_NEAR(offsets[6], 0.6f, 1e-4);
    EXPECT_EQ(w.m_Trap.GetState(), T::eStatePutUp);
    EXPECT_FLOAT_EQ(w.m_Trap.m_Motion.m_fMaxSpeed, 10.0f);
    EXPECT_FLOAT_EQ(w.m_Trap.m_Motion.m_fAcceleration, 10.0f);
}

TEST(CKHkR5BossTrapTest, TheCurvesKeys)
{
    T trap;
    trap.m_fOscillationDuration = 2.0f;
    EXPECT_FLOAT_EQ(trap.GetOscillationValue(0.5f), 0.0f);  // no key
    trap.m_pCurve = new T::SKey[3]{{0.25f, 3.0f}, {0.5f, 5.0f}, {0.75f, 1.0f}};
    trap.m_u32KeyCount = 1;
    for (float e : {0.0f, 0.7f, 2.0f})
    {
        EXPECT_FLOAT_EQ(trap.GetOscillationValue(e), 3.0f) << e;  // one key: constant
    }
    trap.m_u32KeyCount = 3;
    struct SCase
    {
        float m_fElapsed;
        float m_fValue;
    };
    for (SCase const& c : {SCase{0.2f, 1.0f},  // before the first key: the last key's value
                           SCase{0.5f, 3.0f}, SCase{0.75f, 4.0f}, SCase{1.0f, 5.0f}, SCase{1.25f, 3.0f},
                           SCase{1.5f, 1.0f}, SCase{2.0f, 1.0f}, SCase{2.01f, 0.0f}})
    {
        EXPECT_FLOAT_EQ(trap.GetOscillationValue(c.m_fElapsed), c.m_fValue) << c.m_fElapsed;
    }
    // The record: K keys bounded by the bytes left.
    kgl::CGraphicWorld g;
    for (uint32_t u32Keys : {0u, 1u, 2u, 0xFFFFFFFFu})
    {
        CKTestMemFile file;
        ASSERT_TRUE(kmeca::WriteHookBasics(&file));
        for (int i = 0; i < 4; ++i)
        {
            KWriteReference(&file, nullptr);
        }
        CKExplosionFxData blast;
        blast.Save(&file, eSerializationLevel);
        for (int i = 0; i < 3 + 9; ++i)
        {
            kmeca::PutValue(&file, float(i));
        }
        kmeca::PutValue(&file, u32Keys);
        for (uint32_t i = 0; i < std::min(u32Keys, 2u) * 2; ++i)
        {
            kmeca::PutValue(&file, 0.5f);
        }
        T loaded;
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(loaded.Load(&in, eSerializationLevel), u32Keys <= 2 ? 1 : 0) << u32Keys;
        EXPECT_EQ(loaded.m_u32KeyCount, u32Keys <= 2 ? u32Keys : 0u);
        EXPECT_FLOAT_EQ(loaded.m_fOscillationDuration, u32Keys <= 2 ? 11.0f : loaded.m_fOscillationDuration);
        loaded.Destroy();
        EXPECT_EQ(loaded.m_pCurve, nullptr);
    }
}

// The trap's record written by hand, a value of its own in every field: two
// fields read in each other's place fail here. A value or key that is not a
// number fails the load (its descent would aim at no place and never end).
TEST(CKHkR5BossTrapTest, EveryFieldOfItsRecordLandsInItsOwnPlaceAndOnlyFiniteValuesLoad)
{
    kgl::CGraphicWorld g;
    CKSoundDictionaryID sounds;
    CSGLeaf weight;
    CKAABB volume;
    CSGHotSpot hotSpot;
    // Rest (3), down acceleration and maximum speed, up, hit up, drop depth,
    // hold time, oscillation duration; then two keys.
    std::vector<float> const values = {1.5f, 2.5f, 3.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.5f, 11.25f, 12.75f};
    std::vector<float> const keys = {0.25f, -1.0f, 0.75f, 2.0f};
    auto const write = [&](std::vector<float> const& a_Values, std::vector<float> const& a_Keys) {
        CKTestMemFile file;
        bool bOk = kmeca::WriteHookBasics(&file) && KWriteReference(&file, &sounds) && KWriteReference(&file, &weight) &&
                   KWriteReference(&file, &volume) && KWriteReference(&file, &hotSpot);
        CKExplosionFxData blast;
        bOk = bOk && blast.Save(&file, eSerializationLevel) == 1;
        for (float f : a_Values)
        {
            bOk = bOk && kmeca::PutValue(&file, f);
        }
        bOk = bOk && kmeca::PutValue(&file, uint32_t(a_Keys.size() / 2));
        for (float f : a_Keys)
        {
            bOk = bOk && kmeca::PutValue(&file, f);
        }
        EXPECT_TRUE(bOk);
        return file.m_Bytes;
    };
    {
        T trap;
        std::vector<unsigned char> const bytes = write(values, keys);
        CKTestMemFile in(bytes);
        ASSERT_EQ(trap.Load(&in, eSerializationLevel), 1);
        EXPECT_EQ(in.m_uPosition, bytes.size());
        EXPECT_EQ(trap.m_pSounds, &sounds);
        EXPECT_EQ(trap.m_pWeight, &weight);
        EXPECT_EQ(trap.m_pVolume, &volume);
        EXPECT_EQ(trap.m_pHotSpot, &hotSpot);
        EXPECT_EQ(trap.m_vRest, CVector3(1.5f, 2.5f, 3.5f));
        float const afLoaded[] = {trap.m_fDownAcceleration, trap.m_fDownMaxSpeed,     trap.m_fUpAcceleration,
                                  trap.m_fUpMaxSpeed,       trap.m_fHitUpAcceleration, trap.m_fHitUpMaxSpeed,
                                  trap.m_fDropDepth,        trap.m_fDownHoldTime,      trap.m_fOscillationDuration};
        for (size_t i = 0; i < 9; ++i)
        {
            EXPECT_EQ(afLoaded[i], values[3 + i]) << i;
        }
        ASSERT_EQ(trap.m_u32KeyCount, 2u);
        EXPECT_EQ(trap.m_pCurve[0].m_fTime, 0.25f);
        EXPECT_EQ(trap.m_pCurve[0].m_fValue, -1.0f);
        EXPECT_EQ(trap.m_pCurve[1].m_fTime, 0.75f);
        EXPECT_EQ(trap.m_pCurve[1].m_fValue, 2.0f);
        trap.Destroy();
    }
    for (size_t i = 0; i < values.size() + keys.size(); ++i)
    {
        std::vector<float> v = values, k = keys;
        (i < v.size() ? v[i] : k[i - v.size()]) = i % 2 ? std::numeric_limits<float>::quiet_NaN() : INFINITY;
        std::vector<unsigned char> const bytes = write(v, k);
        CKTestMemFile in(bytes);
        T trap;
        EXPECT_EQ(trap.Load(&in, eSerializationLevel), 0) << "value " << i;
        EXPECT_EQ(trap.m_pCurve, nullptr) << i;
        trap.Destroy();
    }
}

TEST(CKHkR5CrumblyZoneTest, TheBossCracksAndBreaksByItsOwnPermissions)
{
    kgl::CGraphicWorld g;
    kmeca::CRecordingOutlet outlet;
    CSGLeaf intact, broken;
    CKHkR5CrumblyZone zone;
    zone.m_pOutlet = &outlet;
    zone.m_pIntactLeaf = &intact;
    zone.m_pBrokenLeaf = &broken;
    zone.m_uZoneFlags = 2u << CKHkCrumblyZone::eZoneInitStructureShift | CKHkCrumblyZone::eZoneBit30;
    zone.SetStructure(2);
    zone.Start();
    EXPECT_TRUE(zone.m_uZoneFlags & CKHkR5CrumblyZone::c_u32BossCracks);  // from bit 30
    EXPECT_FALSE(zone.m_uZoneFlags & CKHkR5CrumblyZone::c_u32BossBreaks);
    CTestBoss boss;
    CKBoundingSphere attack;
    attack.m_pOwner = &boss;
    attack.m_ui8BVType = 2;
    attack.m_ui16BVProperties = 0xC;
    zone.ComputeCollision(&attack);
    EXPECT_EQ(zone.GetStructure(), 1u);  // a crack: breaking is not allowed
    kgl::CTestAnimClock clock(0.1f);
    zone.Update(&clock);
    zone.Update(&clock);
    uint8_t u8 = 1;
    EXPECT_EQ(zone.MessageProc(0x99F, &u8), 0u);
    EXPECT_TRUE(zone.m_uZoneFlags & CKHkR5CrumblyZone::c_u32BossBreaks);
    attack.m_ui16BVProperties = 0x4;
    zone.ComputeCollision(&attack);
    EXPECT_EQ(zone.GetStructure(), 0u);
    // An enemy of another class with kind 2 goes to the common decision (enemy bits 19, 20: none).
    CKHkR5CrumblyZone other;
    other.m_pOutlet = &outlet;
    other.m_uZoneFlags = 2u << CKHkCrumblyZone::eZoneInitStructureShift | CKHkCrumblyZone::eZoneBit27;
    other.SetStructure(2);
    kmeca::CTestMeca notABoss;
    attack.m_pOwner = &notABoss;
    other.ComputeCollision(&attack);
    EXPECT_EQ(other.GetStructure(), 2u);
    u8 = 0;
    EXPECT_EQ(other.MessageProc(0x9A0, &u8), 0u);
}

TEST(KR5MecaBreakablesRegisterTest, RowsIdentsAndKinds)
{
    CKTestWorld w;
    struct SCase
    {
        unsigned m_uType;
        unsigned m_uId;
        unsigned m_uKey;
        std::vector<unsigned> m_Kinds;
        std::vector<unsigned> m_NotKinds;
        char const* m_szName;
    };
    std::vector<unsigned> const meca = {2, 766, 3458, 1022, 12};
    std::vector<SCase> const cases = {
        {2, 112, 7170, meca, {}, "CKHkCrate"},
        {4, 60, 3844, {4, 382, 766, 1022, 12}, {}, "CKGrpCrate"},
        {6, 5, 326, {6, 12}, {}, "CKCrateCpnt"},
        {2, 102, 6530, meca, {14722, 16834}, "CKHkCrumblyZone"},
        {2, 230, 14722, {6530, 2, 766, 3458, 1022, 12}, {16834}, "CKHkCrumblyZoneAnimated"},
        {2, 263, 16834, {6530, 2, 766, 3458, 1022, 12}, {14722}, "CKHkR5CrumblyZone"},
        {6, 3, 198, {2566, 6, 12}, {}, "CKCrumblyZoneCpnt"},
        {2, 268, 17154, {17090, 2, 766, 3458, 1022, 12}, {}, "CKHkBonusHolder"},
        {6, 66, 4230, {6, 12}, {}, "CKBonusHolderCpnt"},
        {2, 14, 898, {2, 766, 1022, 12}, {3458}, "CKHkBonusSpitter"},
        {2, 261, 16706, meca, {}, "CKHkR5BossTrap"},
        {4, 103, 6596, {6532, 6468, 4, 382, 766, 1022, 12}, {}, "CKGrpR5FoodBasket"},
    };
    for (SCase const& c : cases)
    {
        EXPECT_EQ(KMakeIdent(c.m_uType, c.m_uId), c.m_uKey) << c.m_szName;
        IKBaseClass* pCreated = InternKCreateClassTI(c.m_uType, c.m_uId);
        ASSERT_NE(pCreated, nullptr) << c.m_szName;
        EXPECT_TRUE(pCreated->IsKindOfClass(c.m_uKey)) << c.m_szName;
        for (unsigned uKind : c.m_Kinds)
        {
            EXPECT_TRUE(pCreated->IsKindOfClass(uKind)) << c.m_szName << " " << uKind;
        }
        for (unsigned uKind : c.m_NotKinds)
        {
            EXPECT_FALSE(pCreated->IsKindOfClass(uKind)) << c.m_szName << " " << uKind;
        }
        EXPECT_EQ(pCreated->GetClassType(), c.m_uType) << c.m_szName;
        EXPECT_EQ(pCreated->GetClassID(), c.m_uId) << c.m_szName;
        KDeleteClass(pCreated);
    }
    // The abstract holder group has no row.
    EXPECT_EQ(InternKCreateClassTI(4, 102), nullptr);
    // The food baskets stand on beacons of kind 42 whatever the key.
    CKGrpR5FoodBasket baskets;
    for (unsigned uKey : {0u, 7u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(baskets.GetMecaBeaconID(uKey), 42) << uKey;
    }
    EXPECT_TRUE(baskets.IsDoingPathfinding());
    EXPECT_EQ(uint32_t(baskets.m_i32Priority), 0x80000009u);
    CKGrpCrate crates;
    EXPECT_EQ(uint32_t(crates.m_i32Priority), 0x80000009u);
    EXPECT_EQ(crates.GetParentClassID(), 11);
    EXPECT_EQ(crates.GetGroupType(), 0);
}
}  // namespace
