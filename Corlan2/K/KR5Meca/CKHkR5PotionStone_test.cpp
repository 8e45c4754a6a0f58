// The potion stone on a test level: its registration and records, the
// appearance and closing plays with the bonus put out and taken back at the
// spawn ratio, who and what makes it appear, its enabled state through the
// messages and game states, its electric arcs and its animation end test.
#include "Corlan2/K/KR5Meca/CKHkR5PotionStone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Corlan2/K/KR5Meca/KTestR5Meca.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceFx/KTestFxPools.h"

namespace
{
using khero::CTestHero;
using khero::CTestHeroGroup;
using kdoor::STestTrigger;
using kr5meca::SStoneRecord;
using kr5meca::WriteStone;
using S = CKHkR5PotionStone;

// A power of two, so sums of it are exact floats: four frames make 0.5 and eight make 1.0 without
// rounding. The tests below count on this when they name the exact frame at which a strict
// comparison with 0.5 first holds.
constexpr float c_fDt = 0.125f;  // animations of 1 s: eight frames, exactly

// A level potion that may be drunk or not, as the test says.
class CStonePotion : public TKTestClass<12, 251, IKSerializable>, public IKR5LevelPotion
{
public:
    bool ExtActivatePotion() override { return true; }
    // The stone's appearance is steered through IsAPotionActivable alone in these tests; this
    // answer stays fixed.
    bool IsPotionActive(unsigned) const override { return false; }
    void PausePotion() override {}
    void ResumePotion() override {}
    void ExtStopPotionSound() override {}
    void SetGamePaused(bool) override {}
    // Read again while the stone updates, so a test can flip m_bActivable between two frames to
    // start a closing.
    bool IsAPotionActivable() const override { return m_bActivable; }
    bool m_bActivable = true;
};

// A bonus that logs being taken back; the test says when it is caught.
class CStoneBonus : public CKHkBasicBonus
{
public:
    // Counts the call and does not run the base's version, so the bonus object stays as it was and
    // can be handed out or attached to the stone again.
    void Despawn() override { ++m_iDespawns; }
    int m_iDespawns = 0;
};

// The potion pool: one bonus, handed out while it is free.
class CStonePool : public CKGrpBonusPool
{
public:
    // The request is counted and its position kept even when nothing is handed out. Handing the
    // bonus out does not clear m_bFree, so m_iRequests is what shows a stone asking twice.
    IKHkBonus* SpawnBonus(CVector3 const& a_vPosition) override
    {
        ++m_iRequests;
        m_vAt = a_vPosition;
        return m_bFree ? &m_Bonus : nullptr;
    }
    CStoneBonus m_Bonus;
    bool m_bFree = true;
    int m_iRequests = 0;
    CVector3 m_vAt;
};

// A stone at the origin (radius 5, spawn ratio 0.5) with animations of 1 s,
// Corlan leading 3 units away, Grummet beside him, the bonus group's potion
// pool and two free electric-arc nodes.
struct SStone
{
    // The pool gets pointers to the two arc nodes, which works because m_aArcs is declared, and so
    // constructed, before m_Fx. Two nodes are fewer than the three places of the arc test, which
    // needs one place to go without.
    SStone() : m_Fx({{CKElectricArcNodeFx::c_uIdent, {&m_aArcs[0], &m_aArcs[1]}}})
    {
        m_S.SetDictionaries({3});
        char const* const aszNames[3] = {"appear", "bonus", "arc"};
        // The index of each sound follows ESound: 0 appearing, 1 bonus out, 2 arc. The names are
        // what the host log shows, such as "play bonus".
        for (uint32_t i = 0; i < 3; ++i)
        {
            m_S.Ready(m_aSounds[i], i, aszNames[i]);
            m_apSounds[i] = &m_aSounds[i];
        }
        m_Sounds.m_ppSounds = m_apSounds;
        m_Sounds.m_u32Count = 3;
        // Animation 0 is the rest and animation 1 the appearance. With 1 s each and a ratio of
        // 0.5, the bonus threshold lies at 0.5 s within the cycle.
        for (int i = 0; i < 2; ++i)
        {
            m_aAnims[i].duration = 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 2;
        m_Cpnt.fActivationRadius = 5.0f;
        m_Cpnt.fSpawnRatio = 0.5f;
        m_Group.m_apTable[0] = &m_Corlan;
        m_Group.m_apTable[1] = &m_Grummet;
        m_Grummet.m_u8HeroIndex = 1;
        for (CTestHero* pHero : {&m_Corlan, &m_Grummet})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
        }
        Lead(0);
        // Equal to c_u32PotionBonusKind, the kind of bonus a potion stone deals in.
        m_Pool.m_u32BonusType = 1;
        m_Bonuses.m_pFirstChild = &m_Pool;
        m_Manager.m_apLevelObjects[1] = &m_Group;
        m_Manager.m_apLevelObjects[3] = &m_Bonuses;
        m_Manager.m_pLevelPotionGroup = &m_Potion;
        // Makes this manager the one found through the world, with the hero group in slot 1, the
        // bonus group in slot 3 and the potion beside them. The destructor takes it off again.
        m_S.m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
        Place(3.0f);
        // The slots have a fixed meaning: 0 the stone's node, 1 animations, 2 sounds, 4 the
        // animated node, 5 the volume, 6 the tuning. Slot 3 is left alone here. A test may change
        // m_D until it calls Load.
        m_D.m_apRefs[0] = &m_Node;
        m_D.m_apRefs[1] = &m_Anims;
        m_D.m_apRefs[2] = &m_Sounds;
        m_D.m_apRefs[4] = &m_Animated;
        m_D.m_apRefs[5] = &m_Volume;
        m_D.m_apRefs[6] = &m_Cpnt;
    }
    ~SStone()
    {
        // The stone goes first, while the manager, pool and effect nodes it may still refer to are
        // in place. After that the groups and dictionaries let go of the pointers they were lent,
        // since those point to members of this fixture and not to memory of their own.
        m_Stone.Destroy();
        m_Bonuses.m_pFirstChild = nullptr;
        m_Manager.m_apLevelObjects[1] = nullptr;
        m_Manager.m_apLevelObjects[3] = nullptr;
        m_Manager.m_pLevelPotionGroup = nullptr;
        m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
        m_Sounds.m_ppSounds = nullptr;
        m_Sounds.m_u32Count = 0;
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        m_Corlan.Destroy();
        m_Grummet.Destroy();
    }
    SStone(SStone const&) = delete;
    SStone& operator=(SStone const&) = delete;

    // Sends m_D through the real loader by writing it to memory and reading it back. A test must
    // therefore set its arcs, odds and references before this call. After a failed load the stone
    // is not started, so its fields can be inspected as the loader left them.
    int Load()
    {
        CKTestMemFile out;
        WriteStone(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Stone.Load(&in, eSerializationLevel);
        if (iLoaded == 1)
        {
            // The level's order: started, given its default state, then its sector made valid. The
            // log is cleared last, so Played() reports just what later frames cause.
            m_Stone.Start();
            m_Stone.SetDefaultState(false);
            m_Stone.SectorNowValid();
            m_S.m_Host.m_Log.clear();
        }
        return iLoaded;
    }
    // Both heroes carry the leader's index, so they are changed together and agree on who leads.
    void Lead(uint8_t a_u8Hero)
    {
        m_Corlan.m_u8LeaderIndex = a_u8Hero;
        m_Grummet.m_u8LeaderIndex = a_u8Hero;
    }
    // The stone stands at the origin, so for a positive x this is also Corlan's distance from it.
    void Place(float a_fX) { m_Corlan.m_vPosition = {a_fX, 0.0f, 0.0f}; }
    void Frame()
    {
        // The clock moves first, because the stone takes its step from it.
        m_S.m_Clock.Step(c_fDt);
        m_Stone.Update(&m_S.m_Clock);
    }
    // The node's time within animation 1 before this frame's step (forwards
    // from 1 s, backwards towards 0).
    float CycleBefore(float a_fStep) const
    {
        // m_fTime already includes this frame's step, while the stone compares the time before it.
        // For example, 1.75 after a forward step of 0.125 gives 1.625, that is 0.625 within the
        // cycle; a backward step is passed as a negative number and so is added back.
        float const t = m_Animated.m_fTime - a_fStep;
        return t > 1.0f ? t - 1.0f : t;
    }
    bool NodeShown() const { return !(m_Animated.m_ui32Flags & CSGLeaf::eFlagHidden); }
    // Load clears the log, so these are the sounds started since then, in order.
    std::vector<std::string> Played() const { return m_S.m_Host.Only("play "); }

    ksl::CSoundWorld m_S;
    CKElectricArcNodeFx m_aArcs[2];
    kfx::CFxPools m_Fx;
    CKSound m_aSounds[3];
    CKSound* m_apSounds[3] = {};
    CKSoundDictionaryID m_Sounds;
    CAnimation m_aAnims[2];
    CAnimation* m_apAnims[2] = {};
    CAnimationDictionary m_Anims;
    CAnimatedNode m_Animated;
    CNode m_Node;
    CKAABB m_Volume;
    CKR5PotionStoneCpnt m_Cpnt;
    CTestHeroGroup m_Group;
    CTestHero m_Corlan;
    CTestHero m_Grummet;
    CStonePotion m_Potion;
    CStonePool m_Pool;
    CKGrpBonus m_Bonuses;
    CKR5GameManager m_Manager;
    SStoneRecord m_D;
    // Declared last so that it is destroyed before the members it points to.
    S m_Stone;
};

TEST(CKHkR5PotionStoneTest, RegisteredUnderTheirIdentsWithTheirKinds)
{
    CKTestWorld world;
    struct SRow
    {
        unsigned m_uType, m_uId, m_uIdent;
        std::vector<unsigned> m_Kinds;
    };
    // Both idents fit 64 times the class number plus the type: 64 * 227 + 2 = 14530 and 64 * 41 +
    // 6 = 2630. The last column lists further kinds the object must also answer to, through the
    // chain of base classes.
    SRow const aRows[] = {
        {2, 227, 14530, {3458, 2, 12, 766, 1022}},
        {6, 41, 2630, {2566, 6, 12}},
    };
    for (SRow const& r : aRows)
    {
        // Creating by numbers goes through the class registry, so a class that compiles but is not
        // registered fails here.
        IKBaseClass* p = InternKCreateClassTI(r.m_uType, r.m_uId);
        ASSERT_NE(p, nullptr) << r.m_uIdent;
        EXPECT_EQ(KMakeIdent(p->GetClassType(), p->GetClassID()), r.m_uIdent);
        EXPECT_TRUE(p->IsKindOfClass(r.m_uIdent));
        for (unsigned u : r.m_Kinds)
        {
            EXPECT_TRUE(p->IsKindOfClass(u)) << r.m_uIdent << " " << u;
        }
        // Each class must deny the other's ident; without this, a test of kinds that agreed to
        // everything would pass.
        EXPECT_FALSE(p->IsKindOfClass(r.m_uIdent == 14530 ? 2630 : 14530));
        KDeleteClass(p);
    }
}

TEST(CKHkR5PotionStoneTest, LoadsItsRecordAndSavesOnlyTheBase)
{
    SStone w;
    w.m_D.m_apRefs[3] = &w.m_Node;  // the unused reference: anything
    // One arc is eight floats, 32 bytes: start, spread, pause, end. The first thus starts at (1,
    // 2, 3) with spread 0.5 and pause 0.25 and ends at (4, 5, 6). Distinct values make a swapped
    // field show.
    w.m_D.m_Arcs = {{1, 2, 3, 0.5f, 0.25f, 4, 5, 6}, {-1, 0, 0, 0, 2, 1, 1, 1}};
    ASSERT_EQ(w.Load(), 1);
    S const& s = w.m_Stone;
    EXPECT_EQ(s.pAnims, &w.m_Anims);
    EXPECT_EQ(s.pSounds, &w.m_Sounds);
    EXPECT_EQ(s.pExtraRef, &w.m_Node);
    EXPECT_EQ(s.pAnimatedNode, &w.m_Animated);
    EXPECT_EQ(s.pBoundingVolume, &w.m_Volume);
    EXPECT_EQ(s.pStoneCpnt, &w.m_Cpnt);
    ASSERT_EQ(s.ui8ArcCount, 2u);
    EXPECT_EQ(s.aArcs[0].vStart, CVector3(1, 2, 3));
    EXPECT_EQ(s.aArcs[0].fSpread, 0.5f);
    EXPECT_EQ(s.aArcs[0].fPause, 0.25f);
    EXPECT_EQ(s.aArcs[0].vEnd, CVector3(4, 5, 6));
    EXPECT_EQ(s.aArcs[1].fPause, 2.0f);
    // The timer and the effect node are running state and not part of the record: a fresh place
    // begins at 0 with no arc.
    EXPECT_EQ(s.aArcs[1].fTimer, 0.0f);
    EXPECT_EQ(s.aArcs[1].pArcNode, nullptr);
    EXPECT_EQ(s.ui8ArcSoundOdds, 4u);
    EXPECT_TRUE(s.IsEnabled()) << "enabled by default from bit 5";
    EXPECT_FALSE(w.NodeShown());
    CKTestMemFile saved;
    // Saving reports success although it writes no bytes, so an empty result must not be taken for
    // a failure.
    EXPECT_EQ(w.m_Stone.Save(&saved, eSerializationLevel), 1);
    EXPECT_TRUE(saved.m_Bytes.empty()) << "nothing of its own";

    // References of another class read as null; a cut record fails and keeps no places.
    SStone odd;
    // A sound dictionary where animations belong, and a volume where the tuning belongs. The load
    // still succeeds, so later code must cope with these pointers being null.
    odd.m_D.m_apRefs[1] = &odd.m_Sounds;
    odd.m_D.m_apRefs[6] = &odd.m_Volume;
    ASSERT_EQ(odd.Load(), 1);
    EXPECT_EQ(odd.m_Stone.pAnims, nullptr);
    EXPECT_EQ(odd.m_Stone.pStoneCpnt, nullptr);
    // The smallest count that needs data and the largest a byte can hold.
    for (uint8_t u8Count : {1, 255})
    {
        SStone cut;
        cut.m_D.m_iArcCount = u8Count;  // places promised, none written
        EXPECT_EQ(cut.Load(), 0) << int(u8Count);
        // Pointer and count are reset together. A count left at 255 beside a null array would send
        // each loop over the places through null.
        EXPECT_EQ(cut.m_Stone.aArcs, nullptr);
        EXPECT_EQ(cut.m_Stone.ui8ArcCount, 0u);
    }
}

TEST(CKHkR5PotionStoneTest, TheComponentReadsItsTuningOnTheLevelPassOnly)
{
    CKTestWorld world;
    CKTestMemFile out;
    CKElectricArcFxData data;
    data.m_fLifetime = 0.75f;
    // The order in the file is radius, spawn ratio, arc data.
    ASSERT_TRUE(kr5meca::WriteStoneCpnt(&out, 7.5f, 0.25f, data));
    CKTestMemFile in(out.m_Bytes);
    CKR5PotionStoneCpnt cpnt;
    ASSERT_EQ(cpnt.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(cpnt.fActivationRadius, 7.5f);
    EXPECT_EQ(cpnt.fSpawnRatio, 0.25f);
    EXPECT_EQ(cpnt.ArcData.m_fLifetime, 0.75f);
    CKTestMemFile none;
    CKR5PotionStoneCpnt other;
    // The file is empty, so one read would come up short and return 0; the 1 proves that this pass
    // does not touch it.
    EXPECT_EQ(other.Load(&none, eSerializationGame), 1) << "reads nothing";
    // The cuts fall inside the radius (2 of its 4 bytes), right after the two floats (8), and one
    // byte before the end of the arc data, so a short read is caught at each stage.
    for (size_t uCut : {size_t(2), size_t(8), out.m_Bytes.size() - 1})
    {
        CKTestMemFile short_(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        CKR5PotionStoneCpnt c;
        EXPECT_EQ(c.Load(&short_, eSerializationLevel), 0) << uCut;
        // Destroy has to work on a component whose load stopped part-way.
        c.Destroy();
    }
    EXPECT_EQ(cpnt.MessageProc(0x996, nullptr), 1u);
}

// One appearance: animation 1 forwards with the node shown, the bonus out as
// the time passes half the duration (sound and trigger with it), then back
// to animation 0 with the node hidden and the bonus left out.
TEST(CKHkR5PotionStoneTest, CorlanNearTheStoneMakesItPutTheBonusOutHalfWay)
{
    SStone w;
    ASSERT_EQ(w.Load(), 1);
    // Attached after Load, which reads the spawn trigger from the record.
    STestTrigger trigger(w.m_Stone.SpawnTrigger);
    // This first frame only switches to animation 1 and leaves the node at the start of its cycle;
    // time begins to run with the next one, which the loop counts as frame 1.
    w.Frame();
    EXPECT_EQ(w.m_Stone.ui8CurrentAnim, 1u);
    EXPECT_TRUE(w.NodeShown());
    EXPECT_EQ(w.Played(), std::vector<std::string>{"play appear"});
    int iOutAt = -1;
    for (int i = 1; i < 30 && w.m_Stone.ui8CurrentAnim == 1; ++i)
    {
        w.Frame();
        // Looks at the first frame with a bonus alone, so the sound, trigger and position are
        // checked at the moment of spawning.
        if (iOutAt < 0 && w.m_Stone.pSpawnedBonus)
        {
            iOutAt = i;
            EXPECT_GT(w.CycleBefore(c_fDt), 0.5f) << "checked before this frame's step";
            EXPECT_TRUE(trigger.Fired());
            EXPECT_EQ(w.Played().back(), "play bonus");
            EXPECT_EQ(w.m_Pool.m_vAt, CVector3());
        }
    }
    // Frame i checks the time (i - 1) * 0.125. Frame 5 sees exactly 0.5, which is not past the
    // threshold; frame 6 sees 0.625 and puts the bonus out.
    EXPECT_EQ(iOutAt, 6) << "the first check past 0.5 s";
    EXPECT_EQ(w.m_Stone.ui8CurrentAnim, 0u);
    EXPECT_FALSE(w.NodeShown());
    EXPECT_EQ(w.m_Stone.pSpawnedBonus, &w.m_Pool.m_Bonus);
    EXPECT_EQ(w.m_Pool.m_iRequests, 1);
    // Corlan stays near and the potion may still be drunk, so the conditions for an appearance
    // hold throughout. The bonus already out is what keeps the stone from playing again and asking
    // the pool for another.
    for (int i = 0; i < 20; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Stone.ui8CurrentAnim, 0u) << "it rests with its bonus out";
    EXPECT_EQ(w.m_Pool.m_iRequests, 1);
    // No second firing since the one read when the bonus came out.
    EXPECT_FALSE(trigger.Fired());
}

TEST(CKHkR5PotionStoneTest, OnlyCorlanLeadingWithinTheRadiusWhileAPotionMayBeDrunk)
{
    struct SRow
    {
        char const* m_szWhat;
        float m_fX;
        uint8_t m_u8Leader;
        bool m_bActivable;
        bool m_bPotionGroup;
        bool m_bEnabled;
        bool m_bAppears;
    };
    // The first row meets the conditions and each later row breaks a single one. The distance test
    // is strict: 4.99 is inside a radius of 5, 5.0 is not.
    SRow const aRows[] = {
        {"inside", 4.99f, 0, true, true, true, true},
        {"exactly at the radius", 5.0f, 0, true, true, true, false},
        {"Grummet leads", 1.0f, 1, true, true, true, false},
        {"no potion may be drunk", 1.0f, 0, false, true, true, false},
        {"no potion group", 1.0f, 0, true, false, true, false},
        {"disabled", 1.0f, 0, true, true, false, false},
    };
    for (SRow const& r : aRows)
    {
        SStone w;
        ASSERT_EQ(w.Load(), 1);
        w.Place(r.m_fX);
        w.Lead(r.m_u8Leader);
        w.m_Potion.m_bActivable = r.m_bActivable;
        w.m_Manager.m_pLevelPotionGroup = r.m_bPotionGroup ? &w.m_Potion : nullptr;
        uint8_t const u8Enable = r.m_bEnabled ? 1 : 0;
        // The message reads one byte through a plain void pointer, hence the cast; the row's value
        // itself is not changed.
        w.m_Stone.MessageProc(S::c_u16Enable, const_cast<uint8_t*>(&u8Enable));
        // Enough for the bonus, which comes out on the seventh frame after loading.
        for (int i = 0; i < 10; ++i)
        {
            w.Frame();
        }
        // A stone that must not appear has to stay silent as well as empty: the appearing sound
        // would give away an appearance that began and was broken off.
        EXPECT_EQ(w.m_Stone.pSpawnedBonus != nullptr, r.m_bAppears) << r.m_szWhat;
        EXPECT_EQ(w.Played().empty(), !r.m_bAppears) << r.m_szWhat;
    }
}

// Closing from rest plays animation 1 backwards from its end and takes the
// bonus back as the time falls below half; a closing that begins during the
// appearance plays back from where it stands.
TEST(CKHkR5PotionStoneTest, ClosingPlaysBackwardsAndTakesTheBonusBackBelowHalf)
{
    struct SRow
    {
        int m_iFramesBefore;   // frames of the appearance before the potion is drunk
        int m_iFramesToGone;   // closing frames until the bonus is taken back
        int m_iFramesToRest;   // closing frames until animation 0
    };
    // From rest, frame 1 switches to the end of animation 1, so frame k checks 1 - (k - 2) *
    // 0.125: 0.375 at frame 7, the first below 0.5, and 0 at frame 10, where the next step leaves
    // the cycle. During the appearance there is no switch: frame k checks 0.875 - (k - 1) * 0.125,
    // giving 0.375 at frame 5 and 0 at frame 8.
    SRow const aRows[] = {
        {30, 7, 10},  // from rest: the switch, then 1 s back
        {8, 5, 8},    // during the appearance, from 0.875 s
    };
    for (SRow const& r : aRows)
    {
        SStone w;
        ASSERT_EQ(w.Load(), 1);
        for (int i = 0; i < r.m_iFramesBefore; ++i)
        {
            w.Frame();
        }
        ASSERT_NE(w.m_Stone.pSpawnedBonus, nullptr);
        // This alone starts the closing; Corlan stays where he is.
        w.m_Potion.m_bActivable = false;
        int iGoneAt = -1, iRestAt = -1;
        for (int i = 1; i <= 30 && iRestAt < 0; ++i)
        {
            w.Frame();
            if (iGoneAt < 0 && !w.m_Stone.pSpawnedBonus)
            {
                iGoneAt = i;
                // The threshold is strict this way too: at exactly 0.5 the bonus is still out.
                EXPECT_LT(w.CycleBefore(-c_fDt), 0.5f) << r.m_iFramesBefore;
            }
            if (w.m_Stone.ui8CurrentAnim == 0)
            {
                iRestAt = i;
            }
        }
        EXPECT_EQ(iGoneAt, r.m_iFramesToGone) << r.m_iFramesBefore;
        EXPECT_EQ(iRestAt, r.m_iFramesToRest) << r.m_iFramesBefore;
        // Taken back once, although the time stays below half for several more frames.
        EXPECT_EQ(w.m_Pool.m_Bonus.m_iDespawns, 1);
        // The closing flag has to be gone at rest, or the next appearance would start out as a
        // closing.
        EXPECT_FALSE(w.m_Stone.IsClosing());
        EXPECT_FALSE(w.NodeShown());
    }
}

// A bonus being caught stays with its catcher whatever Corlan does; once
// caught it is the catch's to take away, never the stone's.
TEST(CKHkR5PotionStoneTest, ABonusBeingCaughtIsNeverTakenBack)
{
    SStone w;
    ASSERT_EQ(w.Load(), 1);
    for (int i = 0; i < 12; ++i)
    {
        w.Frame();
    }
    ASSERT_NE(w.m_Stone.pSpawnedBonus, nullptr);
    // Having a catcher is what marks the bonus as being caught; it is set by hand here, without a
    // real catch.
    w.m_Pool.m_Bonus.m_pCatcher = &w.m_Corlan;
    // Ten times the radius, so the distance alone would otherwise make the stone close and take
    // the bonus back.
    w.Place(50.0f);
    for (int i = 0; i < 20; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Stone.pSpawnedBonus, &w.m_Pool.m_Bonus) << "kept while Corlan is away";
    EXPECT_EQ(w.m_Stone.ui8CurrentAnim, 0u);
    w.m_Potion.m_bActivable = false;  // the catch drank it
    for (int i = 0; i < 20; ++i)
    {
        w.Frame();
    }
    // The stone forgets the bonus without despawning it. Calling Despawn here would pull it away
    // from the catch that now owns its end.
    EXPECT_EQ(w.m_Stone.pSpawnedBonus, nullptr);
    EXPECT_EQ(w.m_Pool.m_Bonus.m_iDespawns, 0);
}

TEST(CKHkR5PotionStoneTest, MessagesAndGameStatesSetTheEnabledBit)
{
    SStone w;
    ASSERT_EQ(w.Load(), 1);
    for (int i = 0; i < 12; ++i)
    {
        w.Frame();
    }
    ASSERT_NE(w.m_Stone.pSpawnedBonus, nullptr);
    struct SRow
    {
        unsigned short m_u16Id;
        uint32_t m_au32Data[2];
        bool m_bEnabledBefore;
        unsigned m_uResult;
        bool m_bEnabledAfter;
        bool m_bTakesBack;
    };
    // The enable message takes the bonus back whichever way it sets the bit, even when the bit
    // does not change; the game state message changes the bit alone. For kind 500 the value 0
    // enables and the others tried disable. A result of 1 marks a message that was not handled, as
    // for 0x997.
    SRow const aRows[] = {
        {S::c_u16Enable, {0, 0}, true, 0, false, true},
        {S::c_u16Enable, {1, 0}, false, 0, true, true},
        {S::c_u16Enable, {1, 0}, true, 0, true, true},  // a new bonus on the next appearance
        {S::c_u16GameState, {500, 0}, false, 0, true, false},
        {S::c_u16GameState, {500, 1}, true, 0, false, false},
        {S::c_u16GameState, {500, 7}, true, 0, false, false},
        {S::c_u16GameState, {501, 0}, false, 0, false, false},
        {0x997, {0, 0}, true, 1, true, false},
        {0x900, {0, 0}, true, 0, true, false},  // the base's: the activation flag only
    };
    for (SRow const& r : aRows)
    {
        // The bit is written directly, leaving the other flags alone, so that preparing a row does
        // not itself take the bonus back.
        w.m_Stone.m_u32Flags = r.m_bEnabledBefore ? w.m_Stone.m_u32Flags | S::c_u32FlagEnabled
                                                  : w.m_Stone.m_u32Flags & ~S::c_u32FlagEnabled;
        // Attached again for each row, with the count at 0, so that no row depends on the one
        // before.
        w.m_Stone.pSpawnedBonus = &w.m_Pool.m_Bonus;
        w.m_Pool.m_Bonus.m_iDespawns = 0;
        uint32_t au32[2] = {r.m_au32Data[0], r.m_au32Data[1]};
        uint8_t u8 = uint8_t(au32[0]);
        // The game state message reads two 32-bit words, the enable message a single byte, so the
        // pointer has to match the message.
        void* pData = r.m_u16Id == S::c_u16GameState ? static_cast<void*>(au32) : static_cast<void*>(&u8);
        EXPECT_EQ(w.m_Stone.MessageProc(r.m_u16Id, pData), r.m_uResult) << std::hex << r.m_u16Id;
        EXPECT_EQ(w.m_Stone.IsEnabled(), r.m_bEnabledAfter) << std::hex << r.m_u16Id << " " << au32[0];
        EXPECT_EQ(w.m_Pool.m_Bonus.m_iDespawns, r.m_bTakesBack ? 1 : 0) << std::hex << r.m_u16Id;
        EXPECT_EQ(w.m_Stone.pSpawnedBonus == nullptr, r.m_bTakesBack) << std::hex << r.m_u16Id;
    }
    SApplyGameState state;
    state.m_u32Kind = 500;
    state.m_u32Value = 0;
    EXPECT_EQ(w.m_Stone.SetGameState(&state), 1);
    EXPECT_TRUE(w.m_Stone.IsEnabled());
    state.m_u32Value = 2;
    EXPECT_EQ(w.m_Stone.SetGameState(&state), 1);
    EXPECT_FALSE(w.m_Stone.IsEnabled());
    // Another kind is refused with 0, which tells the caller that the state was not this stone's.
    state.m_u32Kind = 3;
    EXPECT_EQ(w.m_Stone.SetGameState(&state), 0);
    w.m_Stone.SetDefaultState(true);
    EXPECT_TRUE(w.m_Stone.IsEnabled()) << "bit 5 set in the record";
    // The enabled bit is still set at this point; just the loaded default is cleared. The stone
    // ending up disabled shows that the default is copied over the current state. The bool passed
    // does not decide it: the fixture's Load passes false and gets an enabled stone.
    w.m_Stone.m_u32Flags &= ~S::c_u32FlagDefaultEnabled;
    w.m_Stone.SetDefaultState(false);
    EXPECT_FALSE(w.m_Stone.IsEnabled());
}

// Each place shows one arc at a time and waits its pause after each; a place
// with no free node waits without advancing its timer.
TEST(CKHkR5PotionStoneTest, ArcsOneAtATimePerPlaceAfterItsPause)
{
    SStone w;
    // The fifth number is the pause. The three differ so that the places become due on different
    // frames, and none is a multiple of the frame time except 0.25, which tests the strict
    // comparison.
    w.m_D.m_Arcs = {{0, 0, 0, 0, 0.25f, 0, 1, 0}, {0, 0, 0, 0, 0.55f, 0, 1, 0}, {0, 0, 0, 0, 0.05f, 0, 1, 0}};
    w.m_D.m_u8Odds = 0;
    ASSERT_EQ(w.Load(), 1);
    S& s = w.m_Stone;
    std::vector<int> starts[3];
    for (int i = 1; i <= 12; ++i)
    {
        // Taken before the frame, so that a start is counted when a place gets a node it did not
        // hold, and not again while that arc runs.
        IKFx* apBefore[3] = {s.aArcs[0].pArcNode, s.aArcs[1].pArcNode, s.aArcs[2].pArcNode};
        w.Frame();
        for (int k = 0; k < 3; ++k)
        {
            if (s.aArcs[k].pArcNode && s.aArcs[k].pArcNode != apBefore[k])
            {
                starts[k].push_back(i);
            }
        }
        if (i == 8)
        {
            // Stopped after frame 8, so the stone notices it in frame 9 and can give the node to
            // the waiting place in that same frame.
            s.aArcs[0].pArcNode->StopFx();  // the first place's arc ends
        }
    }
    // Timers pass their pauses at frames 2 (0.05 s), 4 (0.25 s) and 6 (0.55 s);
    // the third place finds no free node until the first place's arc ends.
    EXPECT_EQ(starts[0], (std::vector<int>{4})) << "its node taken by the waiting place";
    EXPECT_EQ(starts[1], (std::vector<int>{9})) << "waited from frame 6 for a node";
    EXPECT_EQ(starts[2], (std::vector<int>{2}));
    // 0.375 is the first multiple of 0.125 past 0.25, and 0.625 the first past 0.55. A timer that
    // went on running during a wait or an arc would be higher.
    EXPECT_FLOAT_EQ(s.aArcs[0].fTimer, 0.375f) << "from 0 after its arc, up to its pause, then held";
    EXPECT_FLOAT_EQ(s.aArcs[1].fTimer, 0.625f) << "held while it waited and while its arc runs";
    std::vector<std::string> const arcs = w.m_S.m_Host.Only("play arc");
    EXPECT_EQ(arcs.size(), 3u) << "the arc sound for every arc with odds 0";
    EXPECT_TRUE(w.m_aArcs[0].IsReservedBy(&s));
    // Stop does not wait for running arcs to end: it releases the nodes, clears the places'
    // pointers and sets the timers to 0, so a restart begins with full pauses.
    s.Stop();
    EXPECT_EQ(s.aArcs[0].pArcNode, nullptr);
    EXPECT_EQ(s.aArcs[2].pArcNode, nullptr);
    EXPECT_EQ(s.aArcs[0].fTimer, 0.0f);
    EXPECT_FALSE(w.m_aArcs[0].IsReservedBy(&s)) << "given back at once";
}

TEST(CKHkR5PotionStoneTest, ArcSoundOddsOneInK)
{
    struct SRow
    {
        uint8_t m_u8Odds;
        int m_iMin, m_iMax;  // sounds over 400 arcs
    };
    // Odds of k mean about one sound in k arcs: 4 gives around 100 of 400, and 255 around 1 or 2.
    // Both 0 and 1 sound each time, so 0 must never reach a division.
    SRow const aRows[] = {{0, 400, 400}, {1, 400, 400}, {4, 70, 130}, {255, 0, 8}};
    for (SRow const& r : aRows)
    {
        SStone w;
        // A pause of -1 is already over with the timer at 0, so a free place starts its next arc
        // at the first chance.
        w.m_D.m_Arcs = {{0, 0, 0, 0, -1.0f, 0, 1, 0}};
        w.m_D.m_u8Odds = r.m_u8Odds;
        ASSERT_EQ(w.Load(), 1);
        // A fixed seed makes a run repeatable, but the sequence belongs to the C library, which is
        // why the rows give ranges and not exact counts.
        std::srand(174);
        w.Frame();  // the appearance starts with the first arc
        ASSERT_NE(w.m_Stone.aArcs[0].pArcNode, nullptr);
        w.m_Stone.aArcs[0].pArcNode->StopFx();
        // Drops the sound of the arc that was just stopped, so that the 400 arcs of the loop are
        // what is counted.
        w.m_S.m_Host.m_Log.clear();
        for (int i = 0; i < 400; ++i)
        {
            w.Frame();  // the ended arc given back
            w.Frame();  // the next one
            ASSERT_NE(w.m_Stone.aArcs[0].pArcNode, nullptr) << i;
            // Ends the arc at once, so that the next round again opens with a node to give back.
            // The stone comes to rest with its bonus out early in these 800 frames, and its arcs
            // carry on.
            w.m_Stone.aArcs[0].pArcNode->StopFx();
        }
        int const iSounds = int(w.m_S.m_Host.Only("play arc").size());
        EXPECT_GE(iSounds, r.m_iMin) << int(r.m_u8Odds);
        EXPECT_LE(iSounds, r.m_iMax) << int(r.m_u8Odds);
    }
}

TEST(CKHkR5PotionStoneTest, TheAnimationEndTestBothWays)
{
    CKTestWorld world;
    CAnimation anim;
    CAnimatedNode node;
    S stone;
    EXPECT_FALSE(stone.IsCurrentAnimFinished(0.1f)) << "no node";
    // A node with no animation set has no cycle to leave, so the answer stays false.
    stone.pAnimatedNode = &node;
    EXPECT_FALSE(stone.IsCurrentAnimFinished(0.1f)) << "no animation";
    struct SRow
    {
        float m_fDuration, m_fTime, m_fStep;
        bool m_bFinished;
    };
    // The step is added to the time within the cycle. Forwards, 1.9 is 0.9 and reaches the end
    // with 0.1, while 1.85 stops at 0.95. Backwards, 1.05 is 0.05 and falls below 0. A time of
    // exactly 1.0 counts as the start of a cycle, since the stone is not closing. Lengths of 0 or
    // below are finished both ways.
    SRow const aRows[] = {
        {1.0f, 1.85f, 0.1f, false}, {1.0f, 1.9f, 0.1f, true},   {1.0f, 1.0f, 0.1f, false},
        {1.0f, 1.05f, -0.1f, true}, {1.0f, 0.95f, -0.1f, false}, {1.0f, 0.05f, -0.1f, true},
        {0.0f, 0.5f, 0.1f, true},   {0.0f, 0.5f, -0.1f, true},  {-1.0f, 0.5f, 0.1f, true},
    };
    for (SRow const& r : aRows)
    {
        anim.duration = r.m_fDuration;
        node.SetNextAnimation(&anim, r.m_fTime);
        EXPECT_EQ(stone.IsCurrentAnimFinished(r.m_fStep), r.m_bFinished)
            << r.m_fDuration << " " << r.m_fTime << " " << r.m_fStep;
    }
    // The node is a local of this test and not the stone's to keep, so it is taken off before
    // either is destroyed.
    stone.pAnimatedNode = nullptr;
}
}  // namespace
