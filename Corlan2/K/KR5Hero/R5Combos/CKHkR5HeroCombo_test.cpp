// The hero's side of the combos: the trigger as a table of permissions and
// refusals, the Twister's fight and animation states on the game's group of
// three heroes (entry, transformation, the whirlwind's frames, the end of
// its time, the exits of leader and followers), and the catch's camera pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroTuning.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KCore/CGround.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KIL/KTestInput.h"

namespace
{
// Calls the heroes' combo states by hand, one frame at a time, and reads the outcome from their
// flags, the combo data and a log of effects. An SCombo wires three CComboHero into one group,
// puts its own manager in the yellow pages and links the Twister's data; tests of other combos
// link their own data to the same group. The usual path is entry, an animation that moves the
// fight action on, updates that spend the combo's time, then the exits. Steps within a test build
// on each other, so their order matters. Time stands at one step of 0.1 s, which each update
// spends again.
class CComboHero : public CKHkR5Hero
{
public:
    std::vector<CVector3> m_Teleports;
    // Records the target and reports success without moving the hero, so a test can tell who was
    // sent where while m_vPosition keeps the value the test gave it.
    bool Teleport(CVector3 const& a_vPosition, CVector3 const&, bool, bool, int16_t, bool) override
    {
        m_Teleports.push_back(a_vPosition);
        return true;
    }
    // Builds no volumes; the sphere test hangs its own array of seven on m_ppBoundings instead.
    void InitializeBoundings() override {}
};

// Answers the debug query from a plain bool. It starts false, so the trigger's input needs some
// other leave unless a case turns it on.
class CComboSticks : public khero::CHeroSticks
{
public:
    bool m_bAlways = false;
    bool Debug_GetPotionComboAlwaysActive() const override { return m_bAlways; }
};

// Fills the manager's potion slot, with one switch for the trigger to read.
class CComboPotion : public IKSerializable, public IKR5LevelPotion
{
public:
    bool m_bActive = false;
    unsigned GetClassType() const override { return 4; }
    unsigned GetClassID() const override { return 88; }
    bool ExtActivatePotion() override { return true; }
    // The potion asked for is ignored: one bool answers for whichever index the hero passes.
    bool IsPotionActive(unsigned) const override { return m_bActive; }
    void PausePotion() override {}
    void ResumePotion() override {}
    void ExtStopPotionSound() override {}
    void SetGamePaused(bool) override {}
};

// Must exceed the highest animation number the tests play, which is 60; the constructor fills each
// slot, so a lookup below 66 finds an animation.
constexpr unsigned c_uComboAnims = 66;

// Corlan (the leader), Grummet and Snibbet in the game's group, on ground
// that lets them switch, with a Twister of 1 s whose meshes exist.
struct SCombo
{
    SCombo()
    {
        // Each animation gets a length, but the tests do not play it out: they raise eDynAnimEnds
        // by hand when an animation is to end.
        for (unsigned i = 0; i < c_uComboAnims; ++i)
        {
            m_aAnims[i].duration = 0.5f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = c_uComboAnims;
        // The array is on the heap, but the heroes it points to are members of the fixture and
        // live as long as it does.
        m_Group.m_ppHeros = new IKHkHero*[3]{&m_aHeroes[0], &m_aHeroes[1], &m_aHeroes[2]};
        m_Group.m_u8HeroCount = 3;
        for (uint8_t i = 0; i < 3; ++i)
        {
            CComboHero& hero = m_aHeroes[i];
            hero.m_u8HeroIndex = i;
            hero.m_pHeroGroup = &m_Group;
            kr5hero::SetR5GroundTuning(hero);
            // The radii differ, 0.5, 1.5 and 2.5, so a test can tell whose radius a hero carries:
            // a leader with 1.5 has taken Grummet's. It is set in the tuning before the two
            // initialisations that follow.
            hero.m_Tuning.m_fEdgeSlideRadius = 0.5f + float(i);
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            hero.m_apRefs[1] = &m_aNodes[i];
            hero.m_pAnimDictionary = &m_Dictionary;
            hero.m_GroundContact.m_pMesh = &m_Ground;
            // Heroes stand at x = 0, 1 and 2 facing +z, each with a tracking target two units
            // behind him. Position and target differ, so a teleport to the target cannot be
            // mistaken for staying put.
            hero.m_vPosition = CVector3(float(i), 0.0f, 0.0f);
            hero.m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
            hero.m_vTrackingTarget = CVector3(float(i), 0.0f, -2.0f);
            // Heroes and combo data write to the same outlet, so its log shows their effects in
            // the order they happened.
            hero.m_pOutlet = &m_Outlet;
        }
        m_Group.FirstTimeInitializeDatas();
        m_Group.Restart();
        m_Group.m_pComboTwister = &m_Data;
        kr5combo::SetWindows(m_Data, {1.0f});
        m_Data.Ladder.ui32Levels = 1;
        m_Data.Ladder.ui8PunchesPerLevel = 2;
        m_Data.fDuration = 1.0f;
        // Equal low and high ends take the ladder's level out of the sums: a 0.1 s frame moves the
        // leader 5 * 0.1 = 0.5 whatever level he has reached.
        m_Data.fSpeedLow = m_Data.fSpeedHigh = 5.0f;
        // High enough for a quarter turn within one 0.1 s frame, which the run test relies on when
        // it expects the leader to face the stick at once.
        m_Data.fTurnRateLow = m_Data.fTurnRateHigh = 100.0f;
        m_Data.fGroundArcPeriod = 100.0f;
        m_Data.pTwisterNode = &m_Node;
        m_Data.pTwisterNode2 = &m_Node2;
        m_Data.m_pOutlet = &m_Outlet;
        m_Manager.m_pLevelPotionGroup = &m_Potion;
        // The manager found here is kept for the destructor to put back, as the fixture's own
        // manager dies with it.
        m_pSaved = g_pYellowPages->GetKGameManager();
        g_pYellowPages->SetKGameManager(&m_Manager);
        // Sets the step that later state calls read; no test calls At again.
        At(0.1f);
    }
    // Cuts the links to objects that neither the heroes, the group nor the manager own, before the
    // group is destroyed and the members' own destructors run. Anything a test links beyond these
    // it must unlink itself.
    ~SCombo()
    {
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_pLevelPotionGroup = nullptr;
        m_Manager.m_pGameStructure = nullptr;
        m_Group.m_pComboTwister = nullptr;
        for (CComboHero& hero : m_aHeroes)
        {
            hero.m_pHeroGroup = nullptr;
            hero.m_GroundContact = CGroundContactDatasInOut();
            hero.m_apRefs[1] = nullptr;
            hero.m_pAnimDictionary = nullptr;
        }
        m_Group.Destroy();
        // The table is a member array of the fixture, so the dictionary lets go of it before its
        // own destructor runs.
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
    }
    // Sets the step and adds it to the total, on the game channel alone. Calling a state several
    // times without At between repeats the same step while the total stands still.
    void At(float a_fDt)
    {
        m_Time.m_afDeltas[IKTime::eGame] = a_fDt;
        m_Time.m_afTotals[IKTime::eGame] += a_fDt;
    }
    CComboHero& Corlan() { return m_aHeroes[0]; }
    // The Twister's row of each hero's sorted fight table.
    static uint8_t Row(CKHkR5Hero const& a_rHero)
    {
        for (uint8_t i = 0; i < CKHkR5Hero::c_u8FightStateCount; ++i)
        {
            // The table is sorted, so a state's index is not fixed; its priority, 40 for the
            // Twister, identifies it.
            if (a_rHero.m_pSortedFightStates[i].m_u8Priority == 40)
            {
                return i;
            }
        }
        // Zero is also a real row, so this result does not by itself tell that priority 40 was
        // absent; the run test therefore checks the function held at the row as well.
        return 0;
    }
    bool Evaluate(CComboHero& a_rHero) { return a_rHero.EvaluateFightStateComboTwister(&m_Time, Row(a_rHero)); }

    // Members are built in this order and destroyed in reverse: the graphic world and the host
    // exist before the heroes and nodes, and outlast them.
    kgl::CGraphicWorld m_Graphic;
    kr5hero::CR5HeroHost m_Host;
    CComboSticks m_Sticks;
    CAnimation m_aAnims[c_uComboAnims];
    CAnimation* m_apAnims[c_uComboAnims] = {};
    CAnimationDictionary m_Dictionary;
    CKGrpR5Hero m_Group;
    CComboHero m_aHeroes[3];
    CAnimatedNode m_aNodes[3];
    CGround m_Ground;
    kil::CTestTime m_Time;
    CKR5GameManager m_Manager;
    CKR5GameStructure m_Structure;
    CComboPotion m_Potion;
    CSGBranch m_Node;
    CSGLeaf m_Node2;
    kr5combo::CTestComboOutlet m_Outlet;
    CKR5ComboTwisterData m_Data;
    IKGameManager* m_pSaved = nullptr;
};

TEST(CKHkR5HeroCombo, TheTriggerTakesTheInputWithTheLeaveOrTheFightFlagAndRefusesWhatIsBusy)
{
    // These bits belong to the table alone. The loop below turns each into the field of the hero,
    // the group's partner, the manager or the data that it stands for, so one case can combine
    // several.
    enum ESetUp : uint32_t
    {
        eInput = 1u << 0,
        ePotion = 1u << 1,
        eDebug = 1u << 2,
        eGMBit5 = 1u << 3,
        eFightFlag = 1u << 4,
        eNotAcquired = 1u << 5,
        eOwnAction = 1u << 6,    // the hero itself in another combo
        eGrummetHeld = 1u << 7,
        eLeaderImpact = 1u << 8,
        eNoGround = 1u << 9,     // Grummet off the ground
        ePartnerRuns = 1u << 10,  // Grummet already whirling
        eTimeOut = 1u << 11       // the combo's time has run out
    };
    struct SCase
    {
        char const* m_szName;
        uint32_t m_u32SetUp;
        bool m_bFires;
    };
    SCase const aCases[] = {
        {"nothing", 0, false},
        {"input alone", eInput, false},
        {"input with the potion", eInput | ePotion, true},
        {"input with the debug switch", eInput | eDebug, true},
        {"input with the manager's bit 5", eInput | eGMBit5, true},
        {"potion without input", ePotion, false},
        {"fight flag, combo acquired", eFightFlag, true},
        {"fight flag, not acquired", eFightFlag | eNotAcquired, false},
        {"already in a combo", eInput | ePotion | eOwnAction, false},
        {"Grummet held from outside", eInput | ePotion | eGrummetHeld, false},
        {"the leader in an impact", eInput | ePotion | eLeaderImpact, false},
        {"Grummet on no ground", eInput | ePotion | eNoGround, false},
        {"a partner whirls", ePartnerRuns, true},
        {"a partner whirls past the time", ePartnerRuns | eTimeOut, false},
    };
    for (SCase const& c : aCases)
    {
        // A new fixture for each case, so flags raised by one case do not carry over to the next.
        SCombo s;
        CComboHero& corlan = s.Corlan();
        CComboHero& grummet = s.m_aHeroes[1];
        uint32_t const u = c.m_u32SetUp;
        // & binds tighter than ?:, so this reads as (u & eInput) ? flag : 0; the lines below use
        // the same form.
        corlan.ui32ActionFlags = u & eInput ? CKHkR5Hero::c_u32ActionTwister : 0;
        s.m_Potion.m_bActive = u & ePotion;
        s.m_Sticks.m_bAlways = u & eDebug;
        s.m_Manager.m_u32RequestFlags = u & eGMBit5 ? 1u << 5 : 0;
        corlan.ui32FightFlags = u & eFightFlag ? CKHkR5Hero::c_u32FightComboTwister : 0;
        if (u & eNotAcquired)
        {
            // The other cases leave the manager without a game structure, and there the fight flag
            // alone fires the combo. With this freshly built structure the combo counts as not
            // acquired and the same flag is refused.
            s.m_Manager.m_pGameStructure = &s.m_Structure;
        }
        corlan.SetFightAction(u & eOwnAction ? 23 : 0);
        grummet.m_u32ControlFlags |= u & eGrummetHeld ? uint32_t(IKHkHero::eCtrlHeld) : 0u;
        corlan.m_u32DynamicFlags |= u & eLeaderImpact ? uint32_t(IKHkHero::eDynImpact) : 0u;
        grummet.m_GroundContact.m_pMesh = u & eNoGround ? nullptr : &s.m_Ground;
        // A partner in the run action fires the trigger for the leader with no input of his own,
        // which is how the rest of the group joins in.
        grummet.SetFightAction(u & ePartnerRuns ? CKHkR5Hero::c_u8FightTwisterRun : 0);
        // 1.5 s lies past the fixture's duration of 1.0 s, so even a whirling partner no longer
        // brings the leader in.
        s.m_Data.fElapsed = u & eTimeOut ? 1.5f : 0.0f;
        EXPECT_EQ(s.Evaluate(corlan), c.m_bFires) << c.m_szName;
    }
}

// One run from start to finish. Entry sets the start action, the end of the transformation turns
// it into the run action, updates spend the time, and the exits undo what entry changed, so no
// block can be moved or dropped alone.
TEST(CKHkR5HeroCombo, TheTwisterRunsFromTheTransformationToTheEndOfItsTime)
{
    SCombo s;
    CComboHero& corlan = s.Corlan();
    CComboHero& grummet = s.m_aHeroes[1];
    CComboHero& snibbet = s.m_aHeroes[2];
    // The tables hand the engines these states at their priorities.
    uint8_t const u8Row = s.Row(corlan);
    EXPECT_TRUE(corlan.m_pSortedFightStates[u8Row].m_pfState == KHeroState(&CKHkR5Hero::FightStateComboTwister));
    bool bAnimRow = false;
    for (uint8_t i = 0; i < CKHkR5Hero::c_u8AnimStateCount; ++i)
    {
        SHeroAnimStateProperties const& row = corlan.m_pSortedAnimStates[i];
        // Function, priority and base animation must match in the same row; checking them
        // separately could pass on three different rows.
        bAnimRow = bAnimRow || (row.m_pfState == KHeroState(&CKHkR5Hero::AnimStateComboTwister) &&
                                row.m_u8Priority == 50 && row.m_u16BaseAnim == 58);
    }
    EXPECT_TRUE(bAnimRow);
    // Entry, for each hero; the leader starts the combo's effects.
    for (CComboHero& hero : s.m_aHeroes)
    {
        hero.FightStateComboTwister(&s.m_Time, eStateEnter, s.Row(hero));
        EXPECT_EQ(hero.GetFightAction(), CKHkR5Hero::c_u8FightTwisterStart);
        // Compared with the whole mask rather than with zero, so that if it holds several bits,
        // each of them must be set.
        EXPECT_EQ(hero.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, CKHkR5Hero::c_u32DynamicDeadStill);
    }
    EXPECT_TRUE(s.m_Group.ExtGetManualSwitchDisabled());
    // The first hero's share runs up to "glow on"; each follower adds just the prompt and its
    // combo number. A second "sound 0" or "preset 0" would mean that a follower had started the
    // shared effects too.
    EXPECT_EQ(s.m_Outlet.Joined(), "prompt on, combo 0, sound 0, preset 0 in 1.05, vibration on, tint 0 blend 0, "
                                   "glow on, prompt on, combo 0, prompt on, combo 0");
    // The leader alone gets bit 30 and Grummet's radius, 0.5 + 1 = 1.5; his exit must clear the
    // bit and bring back 0.5, which the end of the test checks.
    EXPECT_NE(corlan.m_u32ControlFlags & (1u << 30), 0u);
    EXPECT_EQ(corlan.m_fEdgeSlideRadius, 1.5f);  // Grummet's
    EXPECT_EQ(grummet.m_u32ControlFlags & (1u << 30), 0u);
    // The transformation: Snibbet skips it, the others play animation 58 to its end.
    EXPECT_FALSE(snibbet.EvaluateAnimStateComboTwister(&s.m_Time, 0));
    // The evaluation that was just refused is itself what moved Snibbet on: nothing else has been
    // called on him since his entry. Evaluating this row therefore changes state as well as
    // answering.
    EXPECT_EQ(snibbet.GetFightAction(), CKHkR5Hero::c_u8FightTwisterRun);
    ASSERT_TRUE(corlan.EvaluateAnimStateComboTwister(&s.m_Time, 0));
    corlan.AnimStateComboTwister(&s.m_Time, eStateEnter, 0);
    EXPECT_EQ(corlan.m_u16CurrentAnim, 58);
    // The entry's effects are dropped so that the next update can be shown to add none while the
    // animation still plays.
    s.m_Outlet.m_Log.clear();
    corlan.AnimStateComboTwister(&s.m_Time, eStateUpdate, 0);
    EXPECT_EQ(corlan.GetFightAction(), CKHkR5Hero::c_u8FightTwisterStart);
    EXPECT_TRUE(s.m_Outlet.m_Log.empty());
    // Raised by hand in place of an animation running out; the same update that just left the
    // action alone now starts the whirlwind.
    corlan.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    corlan.AnimStateComboTwister(&s.m_Time, eStateUpdate, 0);
    EXPECT_EQ(corlan.GetFightAction(), CKHkR5Hero::c_u8FightTwisterRun);
    EXPECT_TRUE(s.m_aNodes[0].IsHidden());
    EXPECT_TRUE(s.m_Outlet.Has("quake"));  // the leader started the whirlwind
    // The whirlwind takes over where the hero stood as his own node is hidden.
    EXPECT_EQ(CVector3(s.m_Node.LocalMatrix().pos), corlan.m_vPosition);
    // The whirlwind's frames: the stick steers the leader; time counts from here.
    EXPECT_EQ(s.m_Data.fElapsed, 0.0f);
    corlan.m_vStickDirection = CVector3(1.0f, 0.0f, 0.0f);
    // The direction goes together with this bit, which marks the stick as in use.
    corlan.m_u32ControlFlags |= IKHkHero::eCtrlStickAction;
    corlan.FightStateComboTwister(&s.m_Time, eStateUpdate, s.Row(corlan));
    EXPECT_NEAR(s.m_Data.fElapsed, 0.1f, 1e-6f);
    EXPECT_NEAR(corlan.m_vDisplacement.x, 0.5f, 1e-5f);
    EXPECT_EQ(corlan.m_vDirection, CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(s.m_Data.Ladder.ui8Punches, 1);
    ASSERT_FALSE(s.m_Outlet.m_Gauges.empty());
    EXPECT_NEAR(s.m_Outlet.m_Gauges.back(), 0.125f, 1e-6f);
    // In the state the row holds while time is left.
    corlan.m_FightEngine.Change(&corlan, &s.m_Time, s.Row(corlan));
    // The engine is in the Twister's row by now, so this asks whether to stay rather than whether
    // to start; no input or potion is set.
    EXPECT_TRUE(s.Evaluate(corlan));
    // Set by hand, 0.05 s past the duration of 1.0 s.
    s.m_Data.fElapsed = 1.05f;
    EXPECT_FALSE(s.Evaluate(corlan));
    // Exits: the leader stops the whirlwind, the followers go back to their places.
    s.m_Outlet.m_Log.clear();
    corlan.FightStateComboTwister(&s.m_Time, eStateLeave, 0);
    grummet.FightStateComboTwister(&s.m_Time, eStateLeave, 0);
    EXPECT_FALSE(s.m_aNodes[0].IsHidden());
    EXPECT_TRUE(s.m_Node.IsHidden());
    EXPECT_TRUE(s.m_Outlet.Has("tint off"));
    EXPECT_EQ(corlan.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, 0u);
    EXPECT_EQ(corlan.m_u32ControlFlags & (1u << 30), 0u);
    EXPECT_EQ(corlan.m_fEdgeSlideRadius, 0.5f);
    // The leader stays where the whirlwind brought him, while a follower is sent to his tracking
    // target.
    EXPECT_TRUE(corlan.m_Teleports.empty());
    ASSERT_EQ(grummet.m_Teleports.size(), 1u);
    EXPECT_EQ(grummet.m_Teleports[0], grummet.m_vTrackingTarget);
    // The switch is free again although Snibbet's exit has not been called.
    EXPECT_FALSE(s.m_Group.ExtGetManualSwitchDisabled());
    EXPECT_EQ(s.m_Host.m_uPrompts, 0u);  // the recording outlet took the prompt
}

TEST(CKHkR5HeroCombo, WithoutItsDataTheStateLeavesAndWithoutMeshesTheEffectsStillEnd)
{
    SCombo s;
    CComboHero& corlan = s.Corlan();
    // One absent mesh of the two is enough for this case; the first is still linked.
    s.m_Data.pTwisterNode2 = nullptr;
    corlan.FightStateComboTwister(&s.m_Time, eStateEnter, s.Row(corlan));
    s.m_Outlet.m_Log.clear();
    corlan.FightStateComboTwister(&s.m_Time, eStateLeave, 0);
    // Each lasting effect that entry turned on has its counterpart here: prompt, tint, glow,
    // preset and vibration. The entry's sound has none.
    EXPECT_EQ(s.m_Outlet.Joined(), "prompt off, tint off, glow off, preset 0 out 0.50, vibration off");
    s.m_Group.m_pComboTwister = nullptr;
    // The engine enters the row with the data already gone, so entry has to cope with a null
    // combo; being in the row does not keep the state alive either.
    corlan.m_FightEngine.Change(&corlan, &s.m_Time, s.Row(corlan));
    EXPECT_FALSE(s.Evaluate(corlan));
}

// The Twister's leader gives its strike sphere, its global sphere and its
// chest sphere to the whirlwind: the first wakes as the twister's, the
// attack sphere sleeps, and none of it happens for a follower.
TEST(CKHkR5HeroCombo, TheTwistersLeaderHangsItsSpheresOnTheWhirlwind)
{
    for (bool bLeader : {true, false})
    {
        SCombo s;
        CComboHero& corlan = s.Corlan();
        CNode root;
        root.UpdateSceneGraph(true);
        // The root in the yellow pages is kept and put back at the end of the pass, since the
        // local one dies before the fixture does.
        IKSerializable* pSavedRoot = g_pYellowPages->GetCommunSectorRootNode<IKSerializable>();
        g_pYellowPages->SetCommunSectorRootNode(&root);
        CKBoundingSphere aSpheres[7];
        CKAACylinder cylinder;
        IKSerializable* apVolumes[7];
        for (int v = 0; v < 7; ++v)
        {
            // Slot 1 takes the cylinder, so aSpheres[1] is not used. The cast gives both branches
            // of ?: a common pointer type.
            apVolumes[v] = v == 1 ? static_cast<IKSerializable*>(&cylinder) : &aSpheres[v];
        }
        // The array of volumes is a local that dies before the hero, so his own pointer must be
        // back in place by the end of the pass.
        IKSerializable** ppSaved = corlan.m_ppBoundings;
        corlan.m_ppBoundings = apVolumes;
        s.m_Data.fCaptureRadius = 2.0f;
        s.m_Data.fCenterSphereRadius = 0.6f;
        // An index other than his own 0 makes Corlan a follower, with nothing else in the set-up
        // changed.
        corlan.m_u8LeaderIndex = bLeader ? 0 : 1;
        // The action is set without running the state's entry, so what follows comes from the
        // bounding update alone.
        corlan.SetFightAction(CKHkR5Hero::c_u8FightTwisterRun);
        corlan.ChildUpdateBoundings();
        for (int v : {5, 6})
        {
            EXPECT_EQ(aSpheres[v].m_ui16BVProperties & 0x2, 0) << "no attacking flag in the twister, volume " << v;
        }
        EXPECT_EQ(bool(aSpheres[5].m_ui16BVProperties & 0x80), bLeader);
        EXPECT_EQ(bool(aSpheres[5].m_ui8BVFlags & 0x1), bLeader) << "the twister's sphere awake";
        // Volume 6 sleeps for leader and follower alike; in the leader's case volume 5 does the
        // work in its place.
        EXPECT_FALSE(aSpheres[6].m_ui8BVFlags & 0x1);
        EXPECT_EQ(aSpheres[5].m_pParent == &s.m_Node, bLeader);
        EXPECT_EQ(aSpheres[0].m_pParent == &s.m_Node, bLeader);
        EXPECT_EQ(aSpheres[2].m_pParent == &root, bLeader);
        if (bLeader)
        {
            // With a capture radius of 2.0, the strike sphere gets 2.0 - 0.3 = 1.7 and the global
            // sphere 2.0 * 1.2 = 2.4, while the chest sphere takes the centre radius of 0.6 as it
            // is.
            EXPECT_FLOAT_EQ(aSpheres[5].m_fRadius, 2.0f - 0.3f);
            EXPECT_FLOAT_EQ(aSpheres[0].m_fRadius, 2.0f * 1.2f);
            EXPECT_FLOAT_EQ(aSpheres[2].m_fRadius, 0.6f);
            EXPECT_EQ(CVector3(aSpheres[5].LocalMatrix().pos), CVector3(0.0f, 1.0f, 0.0f));
        }
        // Outside the twister the strike volumes attack again.
        corlan.SetFightAction(0);
        corlan.ChildUpdateBoundings();
        EXPECT_NE(aSpheres[5].m_ui16BVProperties & 0x2, 0);
        // The spheres die before both of their possible parents, the local root and the fixture's
        // whirlwind node, so they are detached first to leave no dead child in either.
        for (CKBoundingSphere& sphere : aSpheres)
        {
            if (sphere.m_pParent)
            {
                sphere.m_pParent->DetachChild(&sphere);
            }
        }
        corlan.m_ppBoundings = ppSaved;
        g_pYellowPages->SetCommunSectorRootNode(pSavedRoot);
    }
}

// Corlan's flight in the rain: up at the monoliths' speed to the rise
// height, the flash while he hovers there, down at 20 and landed on his
// start height; the state outlasts the rain's time while he is airborne.
TEST(CKHkR5HeroCombo, TheRainLiftsCorlanDescendsHimAtTwentyAndLastsWhileHeIsAirborne)
{
    SCombo s;
    CComboHero& corlan = s.Corlan();
    // A local that dies before the fixture, so the group's pointer to it has to be cleared at the
    // end of the test.
    CKR5ComboMonolithRainData rain;
    rain.m_pOutlet = &s.m_Outlet;
    rain.fDuration = 1.0f;
    rain.fRiseHeight = 2.0f;
    rain.fMonolithSpeed = 8.0f;
    kr5combo::SetRainTable(rain.afThrowIntervals, rain.u32ThrowIntervalCount, {0.5f});
    kr5combo::SetRainTable(rain.afPunchWindows, rain.u32PunchWindowCount, {0.5f});
    s.m_Group.m_pComboMonolithRain = &rain;
    // A start height other than zero tells a landing on the start height from one on y = 0. It
    // must be set before Start, which records it.
    corlan.m_vPosition.y = 1.0f;
    rain.Start(&s.m_Group);
    EXPECT_EQ(rain.vStartPos.y, 1.0f);
    // In the fight row first, as the trigger puts him there (its entry lands him).
    uint8_t u8Row = 255;
    for (uint8_t i = 0; i < CKHkR5Hero::c_u8FightStateCount; ++i)
    {
        // Keeps the index of the row with priority 39, or 255 if there is none; the assertion
        // below stops the test before 255 could be used as a row.
        u8Row = corlan.m_pSortedFightStates[i].m_u8Priority == 39 ? i : u8Row;
    }
    ASSERT_NE(u8Row, 255);
    corlan.m_FightEngine.Change(&corlan, &s.m_Time, u8Row);
    // The dynamics row is Corlan's, in the rain's three steps.
    for (uint8_t u8Step : {uint8_t(0), uint8_t(20), uint8_t(21), uint8_t(22)})
    {
        corlan.SetFightAction(u8Step);
        s.m_aHeroes[1].SetFightAction(u8Step);
        // Action 0 refuses, and 20, 21 and 22 accept, for Corlan; Grummet is refused with the very
        // same actions, so the hero decides as well as the step.
        EXPECT_EQ(corlan.EvaluateDynamicStateComboMonolithRain(&s.m_Time, 0), u8Step != 0) << int(u8Step);
        EXPECT_FALSE(s.m_aHeroes[1].EvaluateDynamicStateComboMonolithRain(&s.m_Time, 0));
    }
    corlan.DynamicStateComboMonolithRain(&s.m_Time, eStateEnter, 0);
    EXPECT_TRUE(corlan.m_u32DynamicFlags & IKHkHero::eDynInAir);
    // One frame as the dynamics run it: the state's move is added to the position.
    auto const Frame = [&] {
        // Log and move are cleared for each frame, so the checks see what this one update produced
        // and no earlier move is added twice.
        s.m_Outlet.m_Log.clear();
        corlan.m_vMove = CVector3();
        corlan.DynamicStateComboMonolithRain(&s.m_Time, eStateUpdate, 0);
        corlan.m_vPosition.y += corlan.m_vMove.y;
    };
    corlan.SetFightAction(21);
    // Each frame climbs 8 * 0.1 = 0.8 from y = 1.0. At 2.6 he is 1.6 above the start, still under
    // the rise height of 2.0, so he climbs once more and passes it; the next frame finds him 2.4
    // up and stops him there, without pulling him back to 3.0.
    float const afRise[3] = {1.8f, 2.6f, 3.4f};
    for (float fWant : afRise)
    {
        Frame();
        EXPECT_NEAR(corlan.m_vPosition.y, fWant, 1e-5f);
        EXPECT_EQ(corlan.m_fVerticalSpeed, 8.0f);
        EXPECT_FALSE(rain.ui8Flags & CKR5ComboMonolithRainData::c_u8FlagHovering);
    }
    Frame();  // 2.4 above the start: at the top
    EXPECT_NEAR(corlan.m_vPosition.y, 3.4f, 1e-5f);
    EXPECT_EQ(corlan.m_fVerticalSpeed, 0.0f);
    // Reaching the top logs this one effect, the flash, and nothing else in that frame.
    EXPECT_EQ(s.m_Outlet.Joined(), "effect");
    EXPECT_TRUE(rain.ui8Flags & CKR5ComboMonolithRainData::c_u8FlagHovering);
    // Past its time the rain holds while Corlan is up.
    rain.fElapsed = 1.5f;
    EXPECT_TRUE(corlan.EvaluateFightStateComboMonolithRain(&s.m_Time, u8Row)) << "airborne after its time";
    // The descent: 20 a second, and the landing on the start height.
    corlan.SetFightAction(22);
    Frame();
    // 3.4 - 20 * 0.1 = 1.4, still above the start height of 1.0, so he remains airborne.
    EXPECT_NEAR(corlan.m_vPosition.y, 1.4f, 1e-5f);
    EXPECT_EQ(corlan.m_fVerticalSpeed, -20.0f);
    EXPECT_FALSE(rain.ui8Flags & CKR5ComboMonolithRainData::c_u8FlagHovering);
    EXPECT_TRUE(corlan.m_u32DynamicFlags & IKHkHero::eDynInAir);
    Frame();
    // A full step would end at 1.4 - 2.0 = -0.6; the landing stops him at the start height
    // instead. The value is taken over rather than summed, hence the exact comparison.
    EXPECT_EQ(corlan.m_vPosition.y, 1.0f);
    EXPECT_EQ(corlan.m_fVerticalSpeed, 0.0f);
    EXPECT_FALSE(corlan.m_u32DynamicFlags & IKHkHero::eDynInAir) << "landed";
    EXPECT_FALSE(corlan.EvaluateFightStateComboMonolithRain(&s.m_Time, u8Row)) << "landed after its time";
    // Equal to the duration, and the row still holds: the limit itself belongs to the rain's time.
    rain.fElapsed = 1.0f;
    EXPECT_TRUE(corlan.EvaluateFightStateComboMonolithRain(&s.m_Time, u8Row)) << "within its time";
    corlan.DynamicStateComboMonolithRain(&s.m_Time, eStateLeave, 0);
    // The engine is taken out of the rain's row while the data is still linked; the link is cut
    // next, and the data destroyed last.
    corlan.m_FightEngine.Change(&corlan, &s.m_Time, 255);
    s.m_Group.m_pComboMonolithRain = nullptr;
    rain.Destroy();
}

// The Lightning's three roles: Grummet leads, charges through animation 60
// and holds the ball; Corlan and Snibbet hide; Corlan shows up beside each
// struck enemy for the strike's show time, in one of his three strikes.
TEST(CKHkR5HeroCombo, TheLightningChargesGrummetAndShowsCorlanBesideEachStrike)
{
    SCombo s;
    CComboHero& corlan = s.Corlan();
    CComboHero& grummet = s.m_aHeroes[1];
    CComboHero& snibbet = s.m_aHeroes[2];
    CKR5ComboLightningData light;
    light.m_pOutlet = &s.m_Outlet;
    light.Ladder.ui32Levels = 1;
    light.Ladder.ui8PunchesPerLevel = 1;
    kr5combo::SetWindows(light, {1.0f});
    light.fDuration = 1.0f;
    // Equal ends again, so the ball's scale does not depend on the level.
    light.fBallScaleLow = light.fBallScaleHigh = 2.0f;
    // Three steps of 0.1 s; the loop near the end of the test has to pass this limit.
    light.fHitShowTime = 0.3f;
    s.m_Group.m_pComboLightning = &light;
    kr5hero::CTestR5EnemyGroup enemies;
    kr5hero::CTestR5Enemy enemy;
    enemy.SetKilled(false);
    enemy.m_vPosition = CVector3(2.0f, 0.0f, 0.0f);  // by Grummet, who stands at x = 1
    CNode enemyNode;
    kr5hero::PlaceTestNode(enemyNode, enemy.m_vPosition);
    enemy.m_apRefs[1] = &enemyNode;
    // One enemy, with a null entry closing the list.
    IKHkEnemy* apList[2] = {&enemy, nullptr};
    enemies.SetList(apList);
    s.m_Manager.m_apLevelObjects[0] = &enemies;
    // Entries.
    grummet.FightStateComboLightning(&s.m_Time, eStateEnter, 0);
    // Two phases: 23 while Grummet charges, 24 once he holds the ball. Corlan and Snibbet have
    // nothing to charge and go to 24 at their entry.
    EXPECT_EQ(grummet.GetFightAction(), 23);
    EXPECT_TRUE(grummet.IsLeader()) << "the group hands him the lead";
    EXPECT_TRUE(s.m_Outlet.Has("sound 1")) << "the transformation's sound";
    for (CComboHero* pHero : {&corlan, &snibbet})
    {
        pHero->FightStateComboLightning(&s.m_Time, eStateEnter, 0);
        EXPECT_EQ(pHero->GetFightAction(), 24);
        EXPECT_TRUE(s.m_aNodes[pHero->m_u8HeroIndex].IsHidden());
    }
    // The two hidden heroes are held differently: Corlan gets the running and state flags, Snibbet
    // the dead-still ones. The exits must clear each set.
    EXPECT_EQ(corlan.m_u32ControlFlags & CKHkR5Hero::c_u32ControlComboRunning, CKHkR5Hero::c_u32ControlComboRunning);
    EXPECT_EQ(corlan.m_u32StateFlags & CKHkR5Hero::c_u32StateComboFlags, CKHkR5Hero::c_u32StateComboFlags);
    EXPECT_EQ(snibbet.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, CKHkR5Hero::c_u32DynamicDeadStill);
    // The charge: Grummet alone plays it; its end starts the ball.
    EXPECT_TRUE(grummet.EvaluateAnimStateComboLightning(&s.m_Time, 0));
    EXPECT_FALSE(corlan.EvaluateAnimStateComboLightning(&s.m_Time, 0)) << "no strike yet";
    EXPECT_FALSE(snibbet.EvaluateAnimStateComboLightning(&s.m_Time, 0));
    grummet.AnimStateComboLightning(&s.m_Time, eStateEnter, 0);
    EXPECT_EQ(grummet.m_u16CurrentAnim, 60);
    grummet.AnimStateComboLightning(&s.m_Time, eStateUpdate, 0);
    EXPECT_EQ(grummet.GetFightAction(), 23);
    s.m_Outlet.m_Log.clear();
    grummet.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    grummet.AnimStateComboLightning(&s.m_Time, eStateUpdate, 0);
    EXPECT_EQ(grummet.GetFightAction(), 24);
    EXPECT_TRUE(s.m_Outlet.Has("sound 3 loop")) << "the ball's loop";
    EXPECT_FALSE(grummet.EvaluateAnimStateComboLightning(&s.m_Time, 0));
    // A strike: Corlan comes out beside the enemy, facing away from its front.
    grummet.FightStateComboLightning(&s.m_Time, eStateUpdate, 0);
    // An assertion, because Corlan's part below makes no sense unless Grummet's update has struck
    // the enemy.
    ASSERT_TRUE(light.IsStrikeShown());
    ASSERT_TRUE(corlan.EvaluateAnimStateComboLightning(&s.m_Time, 0));
    corlan.m_AnimEngine.Reset();
    uint8_t u8AnimRow = 255;
    for (uint8_t i = 0; i < CKHkR5Hero::c_u8AnimStateCount; ++i)
    {
        // Corlan shares the row whose base animation is Grummet's 60; on entering it he gets one
        // of 38 to 40 instead.
        u8AnimRow = corlan.m_pSortedAnimStates[i].m_u16BaseAnim == 60 ? i : u8AnimRow;
    }
    ASSERT_NE(u8AnimRow, 255);
    corlan.m_AnimEngine.Change(&corlan, &s.m_Time, u8AnimRow);
    // Which of the three strikes comes is not fixed, so the one picked is kept to show later that
    // it does not change during the strike.
    uint16_t const u16Strike = corlan.m_u16CurrentAnim;
    EXPECT_GE(u16Strike, 38);
    EXPECT_LE(u16Strike, 40);
    // From the origin, his displacement equals the place he is sent to, so the checks below can
    // read it as a position.
    corlan.m_vPosition = CVector3();
    corlan.FightStateComboLightning(&s.m_Time, eStateUpdate, 0);
    EXPECT_FALSE(s.m_aNodes[0].IsHidden());
    // The negative zeros compare equal to zero; what counts is the facing along -z.
    EXPECT_EQ(corlan.m_vDirection, CVector3(-0.0f, -0.0f, -1.0f));
    EXPECT_NEAR(corlan.m_vDisplacement.x, 2.0f, 1e-6f);
    // The enemy is at z = 0 and the strike faces -z, so stepping back 0.2 along that facing gives
    // 0 - 0.2 * (-1) = 0.2.
    EXPECT_NEAR(corlan.m_vDisplacement.z, 0.2f, 1e-6f) << "0.2 short of the enemy along the strike's facing";
    // The enemy gone: no new strike, the same animation, shown for the show time.
    enemy.m_vPosition = CVector3(20.0f, 0.0f, 0.0f);
    grummet.FightStateComboLightning(&s.m_Time, eStateUpdate, 0);
    EXPECT_FALSE(light.IsNewStrike());
    corlan.AnimStateComboLightning(&s.m_Time, eStateUpdate, u8AnimRow);
    EXPECT_EQ(corlan.m_u16CurrentAnim, u16Strike);
    EXPECT_TRUE(corlan.EvaluateAnimStateComboLightning(&s.m_Time, u8AnimRow));
    // One 0.1 s update has already run since the strike's frame. Three more make 0.4 s, clear of
    // the 0.3 s limit, where rounding could tip the result either way.
    for (int i = 0; i < 3; ++i)
    {
        grummet.FightStateComboLightning(&s.m_Time, eStateUpdate, 0);
    }
    EXPECT_FALSE(light.IsStrikeShown()) << "past 0.3 s";
    EXPECT_FALSE(corlan.EvaluateAnimStateComboLightning(&s.m_Time, u8AnimRow));
    corlan.FightStateComboLightning(&s.m_Time, eStateUpdate, 0);
    EXPECT_TRUE(s.m_aNodes[0].IsHidden());
    // Exits: Grummet's leaves the switch disabled, Corlan's gives it back and
    // sends him to his place behind the leader.
    s.m_Outlet.m_Log.clear();
    grummet.FightStateComboLightning(&s.m_Time, eStateLeave, 0);
    EXPECT_TRUE(s.m_Outlet.Has("sound 2")) << "the ball's end";
    // The leader's exit alone does not free the switch; it is free after the two others have left
    // as well.
    EXPECT_TRUE(s.m_Group.ExtGetManualSwitchDisabled());
    corlan.FightStateComboLightning(&s.m_Time, eStateLeave, 0);
    snibbet.FightStateComboLightning(&s.m_Time, eStateLeave, 0);
    EXPECT_FALSE(s.m_Group.ExtGetManualSwitchDisabled());
    EXPECT_FALSE(s.m_aNodes[0].IsHidden());
    EXPECT_FALSE(s.m_aNodes[2].IsHidden());
    EXPECT_EQ(corlan.m_u32ControlFlags & CKHkR5Hero::c_u32ControlComboRunning, 0u);
    EXPECT_EQ(corlan.m_u32StateFlags & CKHkR5Hero::c_u32StateComboFlags, 0u);
    EXPECT_EQ(snibbet.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, 0u);
    ASSERT_EQ(corlan.m_Teleports.size(), 1u);
    EXPECT_EQ(corlan.m_Teleports[0], corlan.m_vTrackingTarget);
    EXPECT_TRUE(grummet.m_Teleports.empty());
    // The animation engine leaves its row while the Lightning is still linked. The enemy's node,
    // the enemy group and the combo data are locals that die before the fixture, so each link to
    // them is cut first.
    corlan.m_AnimEngine.Reset();
    enemy.m_apRefs[1] = nullptr;
    s.m_Manager.m_apLevelObjects[0] = nullptr;
    s.m_Group.m_pComboLightning = nullptr;
    light.Destroy();
}

TEST(CKHkR5HeroCombo, TheSmashPassStartsBesideTheOtherHeroUnlessTheyAreClose)
{
    // Matches no point the other cases could produce, so getting it back shows that the pass
    // started from the camera.
    CVector3 const vCamera(7.0f, 8.0f, 9.0f);
    struct SCase
    {
        CVector3 m_vHero;
        CVector3 m_vOther;
        CVector3 m_vExpected;
    };
    // From 15 units on, the start is the other hero's place plus u, the unit direction towards
    // him, plus one up, plus p, the level unit vector across u. The second case gives (0, 0, 20) +
    // (0, 0, 1) + (0, 1, 0) + (1, 0, 0) = (1, 1, 21). The last is 16 apart in height alone, so
    // height counts in the distance; with no level direction p drops out and y = 16 + 1 + 1 = 18.
    SCase const aCases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 14.9f}, vCamera},                  // D < 15
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 20.0f}, {1.0f, 1.0f, 21.0f}},      // u = +z, p = +x
        {{0.0f, 0.0f, 0.0f}, {-30.0f, 0.0f, 0.0f}, {-31.0f, 1.0f, 1.0f}},    // u = -x, p = +z
        {{0.0f, 0.0f, 0.0f}, {0.0f, 16.0f, 0.0f}, {0.0f, 18.0f, 0.0f}},      // straight above: no p
    };
    for (SCase const& c : aCases)
    {
        CVector3 const v = CKHkR5Hero::SmashPassStartPoint(c.m_vHero, c.m_vOther, vCamera);
        EXPECT_NEAR(v.x, c.m_vExpected.x, 1e-5f);
        EXPECT_NEAR(v.y, c.m_vExpected.y, 1e-5f);
        EXPECT_NEAR(v.z, c.m_vExpected.z, 1e-5f);
    }
    // Without a camera service only the fight flag changes.
    SCombo s;
    s.Corlan().StartSmashPass();
    EXPECT_NE(s.Corlan().ui32FightFlags & CKHkR5Hero::c_u32FightSmashPass, 0u);
    s.Corlan().StopSmashPass();
    EXPECT_EQ(s.Corlan().ui32FightFlags & CKHkR5Hero::c_u32FightSmashPass, 0u);
}
}  // namespace
