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
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KCore/CGround.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KIL/KTestInput.h"

namespace
{
class CComboHero : public CKHkR5Hero
{
public:
    std::vector<CVector3> m_Teleports;
    bool Teleport(CVector3 const& a_vPosition, CVector3 const&, bool, bool, int16_t, bool) override
    {
        m_Teleports.push_back(a_vPosition);
        return true;
    }
    void InitializeBoundings() override {}
};

class CComboSticks : public khero::CHeroSticks
{
public:
    bool m_bAlways = false;
    bool Debug_GetPotionComboAlwaysActive() const override { return m_bAlways; }
};

class CComboPotion : public IKSerializable, public IKR5LevelPotion
{
public:
    bool m_bActive = false;
    unsigned GetClassType() const override { return 4; }
    unsigned GetClassID() const override { return 88; }
    bool ExtActivatePotion() override { return true; }
    bool IsPotionActive(unsigned) const override { return m_bActive; }
    void PausePotion() override {}
    void ResumePotion() override {}
    void ExtStopPotionSound() override {}
    void SetGamePaused(bool) override {}
};

constexpr unsigned c_uComboAnims = 66;

// Corlan (the leader), Grummet and Snibbet in the game's group, on ground
// that lets them switch, with a Twister of 1 s whose meshes exist.
struct SCombo
{
    SCombo()
    {
        for (unsigned i = 0; i < c_uComboAnims; ++i)
        {
            m_aAnims[i].duration = 0.5f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = c_uComboAnims;
        m_Group.m_ppHeros = new IKHkHero*[3]{&m_aHeroes[0], &m_aHeroes[1], &m_aHeroes[2]};
        m_Group.m_u8HeroCount = 3;
        for (uint8_t i = 0; i < 3; ++i)
        {
            CComboHero& hero = m_aHeroes[i];
            hero.m_u8HeroIndex = i;
            hero.m_pHeroGroup = &m_Group;
            kr5hero::SetR5GroundTuning(hero);
            hero.m_Tuning.m_fEdgeSlideRadius = 0.5f + float(i);
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            hero.m_apRefs[1] = &m_aNodes[i];
            hero.m_pAnimDictionary = &m_Dictionary;
            hero.m_GroundContact.m_pMesh = &m_Ground;
            hero.m_vPosition = CVector3(float(i), 0.0f, 0.0f);
            hero.m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
            hero.m_vTrackingTarget = CVector3(float(i), 0.0f, -2.0f);
            hero.m_pOutlet = &m_Outlet;
        }
        m_Group.FirstTimeInitializeDatas();
        m_Group.Restart();
        m_Group.m_pComboTwister = &m_Data;
        kr5combo::SetWindows(m_Data, {1.0f});
        m_Data.Ladder.ui32Levels = 1;
        m_Data.Ladder.ui8PunchesPerLevel = 2;
        m_Data.fDuration = 1.0f;
        m_Data.fSpeedLow = m_Data.fSpeedHigh = 5.0f;
        m_Data.fTurnRateLow = m_Data.fTurnRateHigh = 100.0f;
        m_Data.fGroundArcPeriod = 100.0f;
        m_Data.pTwisterNode = &m_Node;
        m_Data.pTwisterNode2 = &m_Node2;
        m_Data.m_pOutlet = &m_Outlet;
        m_Manager.m_pLevelPotionGroup = &m_Potion;
        m_pSaved = g_pYellowPages->GetKGameManager();
        g_pYellowPages->SetKGameManager(&m_Manager);
        At(0.1f);
    }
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
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
    }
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
            if (a_rHero.m_pSortedFightStates[i].m_u8Priority == 40)
            {
                return i;
            }
        }
        return 0;
    }
    bool Evaluate(CComboHero& a_rHero) { return a_rHero.EvaluateFightStateComboTwister(&m_Time, Row(a_rHero)); }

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
        SCombo s;
        CComboHero& corlan = s.Corlan();
        CComboHero& grummet = s.m_aHeroes[1];
        uint32_t const u = c.m_u32SetUp;
        corlan.ui32ActionFlags = u & eInput ? CKHkR5Hero::c_u32ActionTwister : 0;
        s.m_Potion.m_bActive = u & ePotion;
        s.m_Sticks.m_bAlways = u & eDebug;
        s.m_Manager.m_u32RequestFlags = u & eGMBit5 ? 1u << 5 : 0;
        corlan.ui32FightFlags = u & eFightFlag ? CKHkR5Hero::c_u32FightComboTwister : 0;
        if (u & eNotAcquired)
        {
            s.m_Manager.m_pGameStructure = &s.m_Structure;
        }
        corlan.SetFightAction(u & eOwnAction ? 23 : 0);
        grummet.m_u32ControlFlags |= u & eGrummetHeld ? uint32_t(IKHkHero::eCtrlHeld) : 0u;
        corlan.m_u32DynamicFlags |= u & eLeaderImpact ? uint32_t(IKHkHero::eDynImpact) : 0u;
        grummet.m_GroundContact.m_pMesh = u & eNoGround ? nullptr : &s.m_Ground;
        grummet.SetFightAction(u & ePartnerRuns ? CKHkR5Hero::c_u8FightTwisterRun : 0);
        s.m_Data.fElapsed = u & eTimeOut ? 1.5f : 0.0f;
        EXPECT_EQ(s.Evaluate(corlan), c.m_bFires) << c.m_szName;
    }
}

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
        bAnimRow = bAnimRow || (row.m_pfState == KHeroState(&CKHkR5Hero::AnimStateComboTwister) &&
                                row.m_u8Priority == 50 && row.m_u16BaseAnim == 58);
    }
    EXPECT_TRUE(bAnimRow);
    // Entry, for each hero; the leader starts the combo's effects.
    for (CComboHero& hero : s.m_aHeroes)
    {
        hero.FightStateComboTwister(&s.m_Time, eStateEnter, s.Row(hero));
        EXPECT_EQ(hero.GetFightAction(), CKHkR5Hero::c_u8FightTwisterStart);
        EXPECT_EQ(hero.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, CKHkR5Hero::c_u32DynamicDeadStill);
    }
    EXPECT_TRUE(s.m_Group.ExtGetManualSwitchDisabled());
    EXPECT_EQ(s.m_Outlet.Joined(), "prompt on, combo 0, sound 0, preset 0 in 1.05, vibration on, tint 0 blend 0, "
                                   "glow on, prompt on, combo 0, prompt on, combo 0");
    EXPECT_NE(corlan.m_u32ControlFlags & (1u << 30), 0u);
    EXPECT_EQ(corlan.m_fEdgeSlideRadius, 1.5f);  // Grummet's
    EXPECT_EQ(grummet.m_u32ControlFlags & (1u << 30), 0u);
    // The transformation: Snibbet skips it, the others play animation 58 to its end.
    EXPECT_FALSE(snibbet.EvaluateAnimStateComboTwister(&s.m_Time, 0));
    EXPECT_EQ(snibbet.GetFightAction(), CKHkR5Hero::c_u8FightTwisterRun);
    ASSERT_TRUE(corlan.EvaluateAnimStateComboTwister(&s.m_Time, 0));
    corlan.AnimStateComboTwister(&s.m_Time, eStateEnter, 0);
    EXPECT_EQ(corlan.m_u16CurrentAnim, 58);
    s.m_Outlet.m_Log.clear();
    corlan.AnimStateComboTwister(&s.m_Time, eStateUpdate, 0);
    EXPECT_EQ(corlan.GetFightAction(), CKHkR5Hero::c_u8FightTwisterStart);
    EXPECT_TRUE(s.m_Outlet.m_Log.empty());
    corlan.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    corlan.AnimStateComboTwister(&s.m_Time, eStateUpdate, 0);
    EXPECT_EQ(corlan.GetFightAction(), CKHkR5Hero::c_u8FightTwisterRun);
    EXPECT_TRUE(s.m_aNodes[0].IsHidden());
    EXPECT_TRUE(s.m_Outlet.Has("quake"));  // the leader started the whirlwind
    EXPECT_EQ(CVector3(s.m_Node.LocalMatrix().pos), corlan.m_vPosition);
    // The whirlwind's frames: the stick steers the leader; time counts from here.
    EXPECT_EQ(s.m_Data.fElapsed, 0.0f);
    corlan.m_vStickDirection = CVector3(1.0f, 0.0f, 0.0f);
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
    EXPECT_TRUE(s.Evaluate(corlan));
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
    EXPECT_TRUE(corlan.m_Teleports.empty());
    ASSERT_EQ(grummet.m_Teleports.size(), 1u);
    EXPECT_EQ(grummet.m_Teleports[0], grummet.m_vTrackingTarget);
    EXPECT_FALSE(s.m_Group.ExtGetManualSwitchDisabled());
    EXPECT_EQ(s.m_Host.m_uPrompts, 0u);  // the recording outlet took the prompt
}

TEST(CKHkR5HeroCombo, WithoutItsDataTheStateLeavesAndWithoutMeshesTheEffectsStillEnd)
{
    SCombo s;
    CComboHero& corlan = s.Corlan();
    s.m_Data.pTwisterNode2 = nullptr;
    corlan.FightStateComboTwister(&s.m_Time, eStateEnter, s.Row(corlan));
    s.m_Outlet.m_Log.clear();
    corlan.FightStateComboTwister(&s.m_Time, eStateLeave, 0);
    EXPECT_EQ(s.m_Outlet.Joined(), "prompt off, tint off, glow off, preset 0 out 0.50, vibration off");
    s.m_Group.m_pComboTwister = nullptr;
    corlan.m_FightEngine.Change(&corlan, &s.m_Time, s.Row(corlan));
    EXPECT_FALSE(s.Evaluate(corlan));
}

TEST(CKHkR5HeroCombo, TheSmashPassStartsBesideTheOtherHeroUnlessTheyAreClose)
{
    CVector3 const vCamera(7.0f, 8.0f, 9.0f);
    struct SCase
    {
        CVector3 m_vHero;
        CVector3 m_vOther;
        CVector3 m_vExpected;
    };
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
