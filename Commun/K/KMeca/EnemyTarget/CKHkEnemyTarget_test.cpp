// The enemy target: its record, counting thrown enemies once each, the
// completion with its triggers and counter, bonuses after completion, the
// count restored on leaving the zone, the spin, the lock queries, and its
// messages, accessors and game state.
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Counter/KTestCounter.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/EnemyTarget/KTestEnemyTarget.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

namespace
{
using kdoor::CScriptDetector;
using kdoor::STestTrigger;
using kenemytarget::STargetData;

constexpr float c_fTurn = 6.2831855f;

// A bonus pool that records where it was asked for a bonus and gives none.
class CSpawnPool : public CKGrpBonusPool
{
public:
    IKHkBonus* SpawnBonus(CVector3 const& a_vPosition) override
    {
        m_Spawns.push_back(a_vPosition);
        return nullptr;
    }
    std::vector<CVector3> m_Spawns;
};

// A board at (0, 0, 5) facing +z (towards the leader side), needing 3
// enemies, 2 turns per hit, a 90-degree lock cone, a driven 2D counter
// counting its enemies left, a pool of bonus kind 2 in the game's bonus group.
struct STarget
{
    STarget()
    {
        m_Board.LocalMatrix().pos = LwV3d{0.0f, 0.0f, 5.0f};
        m_D.m_pLeaf = &m_Board;
        m_D.m_pDetector = &m_Detector;
        m_D.m_pHitVolume = &m_Volume;
        m_D.m_pSounds = &m_C.m_Sounds;
        m_D.m_pCounter = &m_Counter;
        m_D.m_pFrontNode = &m_Front;
        m_D.m_pTargetCpnt = &m_Cpnt;
        m_Pool.m_u32BonusType = 2;
        m_Bonuses.m_pFirstChild = &m_Pool;
        m_C.m_Manager.m_apLevelObjects[3] = &m_Bonuses;
    }
    ~STarget()
    {
        m_C.m_Manager.m_apLevelObjects[3] = nullptr;
        m_Bonuses.m_pFirstChild = nullptr;
        m_Target.Destroy();
        m_Counter.Destroy();
        m_Board.DetachAllChilds();
    }
    int Load(ESerializationType a_eType = eSerializationLevel)
    {
        kcounter::SCounterData c;
        c.m_bDriven = 1;
        c.m_b3DMode = 0;
        c.m_pAnchor = &m_Anchor;
        c.m_Entries = {{&m_Target, 0, CKHkEnemyTarget::c_u32AccessorEnemiesLeft}};
        CKTestMemFile counterOut;
        kcounter::WriteCounter(&counterOut, c);
        CKTestMemFile counterIn(counterOut.m_Bytes);
        CKTestMemFile out;
        kenemytarget::WriteEnemyTarget(&out, m_D, a_eType);
        CKTestMemFile in(out.m_Bytes);
        if (m_Counter.Load(&counterIn, eSerializationLevel) != 1)
        {
            return 0;
        }
        int const iLoaded = m_Target.Load(&in, a_eType);
        if (iLoaded == 1)
        {
            m_Counter.PostLoad(eSerializationLevel);
            m_Target.PostLoad(eSerializationLevel);
            m_Counter.Start();
            m_Target.Start();
            m_Target.SetDefaultState(false);
            m_Counter.SectorNowValid();
            m_Target.SectorNowValid();
        }
        return iLoaded;
    }
    void Frame(float a_fStep = 0.1f)
    {
        m_C.m_S.m_Clock.Step(a_fStep);
        m_Target.Update(&m_C.m_S.m_Clock);
        m_Counter.Update(&m_C.m_S.m_Clock);
    }
    // The leader's side, in the zone.
    void Inside() { m_Detector.Then(std::vector<uint32_t>(64, CScriptDetector::eIn)); }

    kchallenge::SChallengeWorld m_C;
    CNode m_Board;
    CNode m_Front;
    CNode m_Anchor;
    CKAABB m_Volume;
    CScriptDetector m_Detector;
    CKTargetCpnt m_Cpnt;
    CKHkCounter m_Counter;
    CSpawnPool m_Pool;
    CKGrpBonus m_Bonuses;
    STargetData m_D;
    CKHkEnemyTarget m_Target;
    kmeca::CTestMeca m_aEnemies[5];
};

// Hung in a level: the front, moved under the board's parent with the
// board's matrix, reaches the world with the scene graph's next update
// (which recomputes only what was marked moved), and the counter hangs over
// the board's front in the world.
TEST(CKHkEnemyTargetTest, InALevelTheFrontTakesTheBoardsFacingInTheWorld)
{
    STarget w;
    CNode root, elsewhere;
    root.AttachChild(&w.m_Board);
    elsewhere.AttachChild(&w.m_Front);
    LwMatrix& b = w.m_Board.LocalMatrix();
    b.right = LwV3d{0.0f, 0.0f, -1.0f};
    b.at = LwV3d{1.0f, 0.0f, 0.0f};
    b.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
    root.UpdateSceneGraph(true);
    elsewhere.UpdateSceneGraph(true);
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Front.m_pParent, &root);
    root.UpdateSceneGraph(false);
    EXPECT_EQ(CVector3(w.m_Front.WorldMatrix().at), CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(CVector3(w.m_Front.WorldMatrix().pos), CVector3(0.0f, 0.0f, 5.0f));
    w.Frame();
    EXPECT_EQ(CVector3(w.m_Anchor.LocalMatrix().pos), CVector3(1.0f, 1.5f, 5.0f));
    root.DetachChild(&w.m_Front);
    root.DetachChild(&w.m_Board);
}

TEST(CKHkEnemyTargetTest, LoadsItsRecordForEveryTypeAndRefusesWhatCannotBeRead)
{
    for (ESerializationType eType : {eSerializationLevel, eSerializationGame})
    {
        STarget w;
        w.m_D.m_i32BonusKind = 7;
        ASSERT_EQ(w.Load(eType), 1);
        // Every field its own value, so that two swapped in the loader fail here.
        EXPECT_EQ(w.m_Target.m_uEnemiesNeeded, 3);
        EXPECT_EQ(w.m_Target.m_uTurnsPerHit, 2);
        EXPECT_EQ(w.m_Target.m_iBonusKind, 7);
        EXPECT_FLOAT_EQ(w.m_Target.m_fLockAngle, 90.0f);
        EXPECT_FLOAT_EQ(w.m_Target.m_fSpinSpeed, 20.0f);
        EXPECT_EQ(w.m_Target.m_pHitVolume, &w.m_Volume);
        EXPECT_EQ(w.m_Target.m_pSounds, &w.m_C.m_Sounds);
        EXPECT_EQ(w.m_Target.m_pFrontNode, &w.m_Front);
        EXPECT_EQ(w.m_Target.m_pCounter, &w.m_Counter);
        EXPECT_EQ(w.m_Target.GetComponent(134), &w.m_Cpnt);
        EXPECT_EQ(w.m_Target.GetComponent(135), nullptr);
    }
    {
        STarget w;
        ASSERT_EQ(w.Load(), 1);
        EXPECT_EQ(w.m_Volume.m_pParent, &w.m_Board) << "the volume hangs on the board";
        EXPECT_EQ(w.m_Target.m_uEnemiesLeft, 3);
        EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateModeOFF) << "initialised by its driver";
    }
    // Cut anywhere, the record fails.
    STarget whole;
    CKTestMemFile out;
    kenemytarget::WriteEnemyTarget(&out, whole.m_D);
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKHkEnemyTarget target;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(target.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
        target.Destroy();
    }
    struct SCase
    {
        char const* m_szName;
        void (*m_pfSpoil)(STarget&);
    };
    SCase const aCases[] = {
        {"counter of another kind", [](STarget& s) { s.m_D.m_pCounter = &s.m_Cpnt; }},
        {"volume of another kind", [](STarget& s) { s.m_D.m_pHitVolume = &s.m_Front; }},
        {"front of another kind", [](STarget& s) { s.m_D.m_pFrontNode = &s.m_Cpnt; }},
        {"marker of another kind", [](STarget& s) { s.m_D.m_pTargetCpnt = &s.m_Front; }},
        {"spin speed NaN", [](STarget& s) { s.m_D.m_fSpinSpeed = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (SCase const& c : aCases)
    {
        STarget s;
        c.m_pfSpoil(s);
        EXPECT_EQ(s.Load(), 0) << c.m_szName;
    }
}

TEST(CKHkEnemyTargetTest, CountsEachEnemyOnceAndCompletesOnTheLastThenSpawnsBonuses)
{
    STarget w;
    w.m_D.m_i32BonusKind = 2;
    ASSERT_EQ(w.Load(), 1);
    STestTrigger hit(w.m_Target.m_oTriggerHit);
    STestTrigger full(w.m_Target.m_oTriggerFull);
    w.Inside();
    w.Frame();
    w.Frame();
    ASSERT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateVisible);

    // The same enemy touching on and on counts once; it is forgotten two updates after its last touch.
    w.m_Target.ExtEnemyTouched(&w.m_aEnemies[0]);
    EXPECT_TRUE(hit.Fired());
    w.Frame();
    w.m_Target.ExtEnemyTouched(&w.m_aEnemies[0]);
    w.Frame();
    w.Frame();
    EXPECT_FALSE(hit.Fired()) << "still touching";
    EXPECT_EQ(w.m_Target.m_uEnemiesLeft, 2);
    w.Frame();
    w.m_Target.ExtEnemyTouched(&w.m_aEnemies[0]);
    EXPECT_TRUE(hit.Fired()) << "forgotten: a new throw";
    EXPECT_EQ(w.m_Target.m_uEnemiesLeft, 1);
    EXPECT_FALSE(full.Fired());
    EXPECT_FALSE(w.m_Target.IsCompleted());

    w.m_Target.ExtEnemyTouched(&w.m_aEnemies[1]);
    EXPECT_TRUE(hit.Fired());
    EXPECT_TRUE(full.Fired()) << "the third hit completes";
    EXPECT_TRUE(w.m_Target.IsCompleted());
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateEnding);
    EXPECT_TRUE(w.m_Pool.m_Spawns.empty());

    // Later hits fire nothing and each spawns one bonus at the board.
    for (int i = 2; i < 5; ++i)
    {
        w.m_Target.ExtEnemyTouched(&w.m_aEnemies[i]);
    }
    EXPECT_FALSE(hit.Fired());
    EXPECT_FALSE(full.Fired());
    ASSERT_EQ(w.m_Pool.m_Spawns.size(), 3u);
    EXPECT_EQ(w.m_Pool.m_Spawns[0], CVector3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(w.m_C.Played().size(), 6u) << "every touch but the repeated one plays the hit";
    EXPECT_EQ(w.m_C.m_aSound[0].GetDistanceMin(), 40.0f);
    EXPECT_EQ(w.m_C.m_aSound[0].GetDistanceMax(), 80.0f);
}

TEST(CKHkEnemyTargetTest, LeavingTheZoneBeforeCompletionRestoresTheCount)
{
    STarget w;
    ASSERT_EQ(w.Load(), 1);
    w.m_Detector.Then({CScriptDetector::eEnter, CScriptDetector::eIn, CScriptDetector::eIn, CScriptDetector::eOut});
    w.Frame();
    w.Frame();
    w.m_Target.ExtEnemyTouched(&w.m_aEnemies[0]);
    EXPECT_EQ(w.m_Target.m_uEnemiesLeft, 2);
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateVisible);
    w.Frame();
    EXPECT_EQ(w.m_Target.m_uEnemiesLeft, 2);
    w.Frame();  // out of the zone
    EXPECT_EQ(w.m_Target.m_uEnemiesLeft, 3);
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateStandBy) << "hidden";
    EXPECT_EQ(w.m_Target.ExtIsLockable(&w.m_C.m_Leader.m_vPosition), 0) << "out of the zone: not lockable";
}

TEST(CKHkEnemyTargetTest, HitsAddWholeTurnsAndTheBoardSpinsDownToUpright)
{
    struct SCase
    {
        uint8_t m_u8Turns;
        float m_fRemaining;  // turns still to spin at the hit
        float m_fAfter;      // turns to spin after it
    };
    SCase const aCases[] = {{2, 1.5f, 3.5f}, {2, 5.0f, 3.0f}, {2, 0.0f, 2.0f}, {2, 2.0f, 2.0f}, {0, 0.0f, 0.0f}};
    for (SCase const& c : aCases)
    {
        STarget w;
        w.m_D.m_u8TurnsPerHit = c.m_u8Turns;
        ASSERT_EQ(w.Load(), 1);
        w.m_Target.m_fSpinAngle = c.m_fRemaining * c_fTurn;
        w.m_Target.ExtEnemyTouched(&w.m_aEnemies[0]);
        EXPECT_NEAR(w.m_Target.m_fSpinAngle, c.m_fAfter * c_fTurn, 1e-4f)
            << int(c.m_u8Turns) << " turns per hit, " << c.m_fRemaining << " remaining";
    }
    // An angle from a hostile spin speed: not a number, or too large for a
    // turn to change it. The hit still ends, with at most two more turns.
    for (float const fRemaining : {std::numeric_limits<float>::quiet_NaN(), 1e30f,
                                   std::numeric_limits<float>::infinity()})
    {
        STarget w;
        w.m_D.m_u8TurnsPerHit = 2;
        ASSERT_EQ(w.Load(), 1);
        w.m_Target.m_fSpinAngle = fRemaining;
        w.m_Target.ExtEnemyTouched(&w.m_aEnemies[0]);
        EXPECT_GE(w.m_Target.m_fSpinAngle, 2.0f * c_fTurn) << fRemaining;
        EXPECT_LT(w.m_Target.m_fSpinAngle, 4.0f * c_fTurn) << fRemaining;
    }
    // Spinning: the step slows towards the end, never below a tenth of the
    // speed, and the board ends upright facing its rest direction.
    STarget w;
    w.m_D.m_fSpinSpeed = 20.0f;
    ASSERT_EQ(w.Load(), 1);
    w.m_Target.ExtEnemyTouched(&w.m_aEnemies[0]);
    float const fStart = w.m_Target.m_fSpinAngle;
    w.Frame(0.1f);
    EXPECT_NEAR(fStart - w.m_Target.m_fSpinAngle, 2.0f, 1e-4f) << "full speed at the start of the spin";
    EXPECT_NE(w.m_Board.LocalMatrix().at.z, 1.0f) << "turning";
    int iFrames = 0;
    float fLastStep = 0.0f;
    while (w.m_Target.m_fSpinAngle > 0.0f && iFrames < 1000)
    {
        float const fBefore = w.m_Target.m_fSpinAngle;
        w.Frame(0.01f);
        fLastStep = fBefore - w.m_Target.m_fSpinAngle;
        ++iFrames;
    }
    EXPECT_EQ(w.m_Target.m_fSpinAngle, 0.0f);
    EXPECT_LE(fLastStep, 0.02f + 1e-6f) << "never more than a tenth of the speed at the end";
    EXPECT_NEAR(w.m_Board.LocalMatrix().at.z, 1.0f, 1e-5f) << "upright again";
    EXPECT_NEAR(w.m_Board.LocalMatrix().up.y, 1.0f, 1e-5f);
}

TEST(CKHkEnemyTargetTest, LockableForAHeroInTheZoneAndInFront)
{
    STarget w;
    ASSERT_EQ(w.Load(), 1);
    w.Inside();
    w.Frame();
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vHero;
        int32_t m_i32Expected;
    };
    // Cone of 90 degrees about +z from the board at (0, 0, 5).
    SCase const aCases[] = {
        {"straight in front", {0.0f, 3.0f, 9.0f}, 4},
        {"30 degrees off", {std::tan(0.5236f) * 4.0f, 0.0f, 9.0f}, 4},
        {"60 degrees off", {std::tan(1.0472f) * 4.0f, 0.0f, 9.0f}, 0},
        {"behind", {0.0f, 0.0f, 1.0f}, 0},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(w.m_Target.ExtIsLockable(&c.m_vHero), c.m_i32Expected) << c.m_szName;
    }
    CVector3 const vFront(0.0f, 0.0f, 9.0f);
    SApplyGameState state;
    state.m_u32Kind = CKHkEnemyTarget::c_u32GameStateCompleted;
    state.m_u32Value = 1;
    w.m_Target.SetGameState(&state);
    EXPECT_EQ(w.m_Target.ExtIsLockable(&vFront), 1) << "completed";
    uint8_t u8Off = 0;
    w.m_Target.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    EXPECT_EQ(w.m_Target.ExtIsLockable(&vFront), 0) << "deactivated";

    CMatrix34 m;
    ASSERT_TRUE(w.m_Target.ExtFillLockMatrix(&m));
    EXPECT_EQ(CVector3(m.right), CVector3(1.3f, 0.0f, 0.0f));
    EXPECT_EQ(CVector3(m.up), CVector3(0.0f, 1.3f, 0.0f));
    EXPECT_NEAR(std::fabs(m.at.z), 1.3f, 1e-6f);
    EXPECT_NEAR(m.pos.z, 5.0f + 0.5f * m.at.z / 1.3f, 1e-6f) << "half a unit along the at axis";
}

TEST(CKHkEnemyTargetTest, MessagesAccessorsGameStateAndTheCounterItPlaces)
{
    STarget w;
    ASSERT_EQ(w.Load(), 1);
    struct SCase
    {
        uintptr_t m_uThrown;
        uint8_t m_u8Left;
    };
    // A count above the need leaves none (the byte would wrap).
    for (SCase const& c : {SCase{1, 2}, SCase{0x103, 0}, SCase{9, 0}, SCase{0, 3}})
    {
        EXPECT_EQ(w.m_Target.MessageProc(CKHkEnemyTarget::c_usSetEnemiesThrown, reinterpret_cast<void*>(c.m_uThrown)),
                  0u);
        EXPECT_EQ(w.m_Target.m_uEnemiesLeft, c.m_u8Left) << c.m_uThrown;
    }
    w.m_Target.m_uEnemiesLeft = 1;
    int32_t i32Thrown = -1;
    EXPECT_EQ(w.m_Target.MessageProc(CKHkEnemyTarget::c_usGetEnemiesThrown, &i32Thrown), 0u);
    EXPECT_EQ(i32Thrown, 2);
    EXPECT_EQ(KAskAccessor(&w.m_Target, 153).Read(0).m_i32, 1);
    EXPECT_EQ(KAskAccessor(&w.m_Target, 152).Read(0).m_au8[0], 0);
    EXPECT_EQ(w.m_Counter.GetTotalAccessedValue(), 1u) << "the counter counts what is left";

    SApplyGameState state;
    state.m_u32Kind = CKHkEnemyTarget::c_u32GameStateCompleted;
    state.m_u32Value = 1;
    EXPECT_EQ(w.m_Target.SetGameState(&state), 1);
    EXPECT_TRUE(w.m_Target.IsCompleted());
    EXPECT_EQ(w.m_Target.MessageProc(CKHkEnemyTarget::c_usGetEnemiesThrown, &i32Thrown), 0u);
    EXPECT_EQ(i32Thrown, 0) << "completed";
    EXPECT_EQ(KAskAccessor(&w.m_Target, 3).Read(0).m_au8[0], 1);
    state.m_u32Kind = 7;
    EXPECT_EQ(w.m_Target.SetGameState(&state), 1) << "any other kind clears";
    EXPECT_FALSE(w.m_Target.IsCompleted());

    uint8_t u8Off = 0;
    w.m_Target.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    EXPECT_EQ(w.m_Target.MessageProc(CKHkEnemyTarget::c_usSetEnemiesThrown, reinterpret_cast<void*>(1)), 1u)
        << "deactivated";
    EXPECT_EQ(w.m_Target.m_uEnemiesLeft, 1);

    // Active again: the counter stands by, then hangs 1.5 above the board plus its front axis.
    uint8_t u8On = 1;
    w.m_Target.MessageProc(IKHkMeca::c_usActivation, &u8On);
    w.Frame();
    EXPECT_EQ(w.m_Counter.GetState(), CKHkCounter::eStateStandBy);
    w.m_Front.LocalMatrix().at = LwV3d{0.0f, 0.0f, 2.0f};
    w.Frame();
    EXPECT_EQ(CVector3(w.m_Anchor.LocalMatrix().pos), CVector3(0.0f, 1.5f, 7.0f));
    w.m_Target.m_pCounter = nullptr;
    w.Frame();  // a target without counter still runs; out of the zone, the count went back to 3
    w.m_Target.ExtEnemyTouched(&w.m_aEnemies[0]);
    EXPECT_EQ(w.m_Target.m_uEnemiesLeft, 2);
}
}  // namespace
