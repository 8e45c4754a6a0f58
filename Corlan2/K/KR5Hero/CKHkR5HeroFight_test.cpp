// The hero's fight: hit descriptions as tables, the fury meter's counting,
// decay and potion, the frame's fight steps, the pad bits, the punch target
// searches and the punch chain, on a hero whose outward calls log themselves.
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Commun/K/KEnemy/KEnemyHitProperties.h"
#include "Commun/K/KHero/IKHeroEntityCpnt.h"
#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

using namespace kr5hero;

namespace
{
// A hero whose calls out log themselves.
class CFightHero : public CKHkR5Hero
{
public:
    using CKHkR5Hero::UpdateFight;
    // Every overridden call appends one entry here in the order it is made. A test compares the
    // joined text as a whole, so an extra call, a missing call or two calls swapped all fail the
    // same comparison.
    std::vector<std::string> m_Log;
    // Stands in for the base version and only records its arguments. The ratio is rounded to two
    // decimals, so one hit out of five reads "notify 0 0.20". The expected strings in the fury
    // tests depend on this exact format.
    void NotifyPunchLevel(unsigned a_uLevel, float a_fRatio) override
    {
        char sz[48];
        std::snprintf(sz, sizeof sz, "notify %u %.2f", a_uLevel, double(a_fRatio));
        m_Log.push_back(sz);
    }
    // Unlike the other logging overrides this one also calls the base version, because the potion
    // test attaches a CLooks mirror and checks the flags that reach it. Dropping the forward would
    // keep the log right and leave the mirror at its starting values.
    void ShowFuryLooks(bool a_b1, bool a_b2, bool a_b3) override
    {
        m_Log.push_back(std::string("looks ") + (a_b1 ? "1" : "0") + (a_b2 ? "1" : "0") + (a_b3 ? "1" : "0"));
        CKHkR5Hero::ShowFuryLooks(a_b1, a_b2, a_b3);
    }
    // This override and the three after it record the call and stop there, so the base class
    // effects do not run. The enemy argument is not logged: the tests learn that a blow was made,
    // not on whom.
    void BurstIntoFlame() override { m_Log.push_back("flame"); }
    void SmashEnemy(IKHook*) override { m_Log.push_back("smash"); }
    void RoundBashHitEnemy(IKHook*) override { m_Log.push_back("round bash"); }
    void PlayerWhipEnemy(IKHook*) override { m_Log.push_back("whip"); }
    // Left empty so that the hero creates no volumes of its own during set-up. A test that needs a
    // wave sphere or an attacked volume makes one on its stack and hangs it on the hero itself.
    void InitializeBoundings() override {}
    // Joins the entries with ", " and empties the log, so each call returns only what happened
    // since the last one. Calling it twice in a row gives an empty string the second time, and for
    // that reason each test reads it once per step.
    std::string Take()
    {
        std::string s;
        for (std::string const& e : m_Log)
        {
            s += (s.empty() ? "" : ", ") + e;
        }
        m_Log.clear();
        return s;
    }
};

// The hero's mirror, recording its fury looks.
class CLooks : public IKHeroEntityCpnt
{
public:
    // The water and shadow calls have no part in the fight, so they do nothing. Only the three
    // fury setters are recorded, one slot per level.
    void SetIsInWater(bool) override {}
    void UpdateWaterHeight(float) override {}
    void HideShadow(bool) override {}
    void SetHeroFuryLevel1(bool a_b) override { m_ab[0] = a_b; }
    void SetHeroFuryLevel2(bool a_b) override { m_ab[1] = a_b; }
    void SetHeroFuryLevel3(bool a_b) override { m_ab[2] = a_b; }
    // Starts with all three looks on, the opposite of what the potion must leave. The check that
    // they are off then passes only if the hero really wrote false to each of them.
    bool m_ab[3] = {true, true, true};
};

// Potion group whose state is a plain flag. Starting it through ExtActivatePotion does nothing and
// returns false; a test sets m_bActive and the hero picks the change up at its next UpdateFight.
// The argument of IsPotionActive is ignored, so the answer is the same whatever the hero asks for.
class CPotion : public IKSerializable, public IKR5LevelPotion
{
public:
    unsigned GetClassType() const override { return 4; }
    unsigned GetClassID() const override { return 88; }
    bool ExtActivatePotion() override { return false; }
    bool IsPotionActive(unsigned) const override { return m_bActive; }
    void PausePotion() override {}
    void ResumePotion() override {}
    void ExtStopPotionSound() override {}
    void SetGamePaused(bool) override {}
    bool m_bActive = false;
};

// Valid animation numbers run from 0 to 65. Two tests step over that end on purpose: a hold loop
// at 46 + 25 = 71, and a finisher at index 40 + 3 = 43, which counted from the first punch
// animation 31 would be 74.
constexpr unsigned c_uAnims = 66;

// Corlan (the leader) and Grummet on animated nodes, a game manager with an
// enemy group of four test enemies and a potion group, the host and the pad.
struct SFight
{
    // Builds the scene in a fixed order: animations and dictionary, the group's table, the heroes,
    // then the game manager and the enemies. The heroes get their group pointer before they are
    // initialised, and their record is filled after it, so that the test values win over whatever
    // the initialisation wrote.
    SFight()
    {
        for (unsigned i = 0; i < c_uAnims; ++i)
        {
            // With every animation one second long, a time in seconds and a phase between 0 and 1
            // are the same number. The tests use this when they place a loop at 0.5 or 0.9.
            m_aAnims[i].duration = 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        // The dictionary only borrows the fixture's pointer array. The destructor has to take it
        // back before the dictionary is destroyed.
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = c_uAnims;
        m_Group.m_apTable[0] = &m_Hero;
        m_Group.m_apTable[1] = &m_Other;
        // Must agree with the slot given to this hero in the group's table two lines up. The
        // leader keeps its default index and sits in slot 0.
        m_Other.m_u8HeroIndex = 1;
        CAnimatedNode* apNodes[2] = {&m_Node, &m_OtherNode};
        int i = 0;
        for (CFightHero* pHero : {&m_Hero, &m_Other})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
            // The animated node goes into reference slot 1 and belongs to the fixture, not to the
            // hero. The iterator i also moves on here, which gives the leader m_Node and the
            // follower m_OtherNode.
            pHero->m_apRefs[1] = apNodes[i++];
            pHero->m_pAnimDictionary = &m_Dictionary;
            pHero->m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
            SR5HeroRecord& r = pHero->m_Record;
            r.bPunchAllowed = 1;
            // A hit record reads first knock-back, second knock-back, damage. This one gives 2, 3
            // and 7 in the description tables.
            r.sPunchHit = {2.0f, 3.0f, 7};
            // The two bonuses are separate fields worked out from the punch damage, so the 7 here
            // has to follow the 7 in sPunchHit. With bonuses 1 and 3 a punch deals 7 + 1 = 8 at
            // fury 2 and 7 + 3 = 10 at fury 3.
            CKHkR5Hero::ComputeFuryBonuses(7, pHero->ui8FuryLevel2Bonus, pHero->ui8FuryLevel3Bonus);  // 1, 3
            // The records from here to the second shock wave use numbers that do not repeat
            // between them. A wrong row in the description test therefore shows at once which
            // record the hero took its values from.
            r.sFrontShootHit = {4.0f, 5.0f, 6};
            r.sFrontShootShieldHit = {8.0f, 9.0f, 11};
            r.sDiveShootHit = {12.0f, 13.0f, 14};
            r.sDiveShootShieldHit = {15.0f, 16.0f, 17};
            r.sFlamingRoundBashHit = {18.0f, 19.0f, 20};
            r.sShockWaveHit = {21.0f, 22.0f, 23};
            r.sSecondShockWaveHit = {24.0f, 25.0f, 26};
            r.b.ui8PotionDamageFactor = 3;
            r.b.ui8FuryHitsPerLevel = 5;
            r.b.ui8PunchChainLength = 3;
            r.b.ui8PunchChainLengthAir = 2;
            r.b.ui8PunchAngle = 90;
            r.t.fPunchRadius = 3.0f;
            r.t.fPunchChainWindow = 0.5f;
            // Decay windows in seconds: 2 below level 3, 4 at level 3 without hits and 3 at level
            // 3 with hits. They differ so that the decay test can tell which one was used.
            r.t.fFuryDecayLow = 2.0f;
            r.t.fFuryDecayLevel3 = 4.0f;
            r.t.fFuryDecayLevel3Hit = 3.0f;
            r.t.fFuryPulseTime = 1.0f;
            r.t.fTrackerFightMemory = 2.0f;
            r.t.fFightFollowDistance = 6.0f;
            // Five levels, 0 to 4, the last being the potion's. The half bonus climbs from 0 to 1
            // and the speed bonus is 0.75 more: 0.75 at level 0, 1.25 at level 2 and 1.75 at level
            // 4. These are the values the fury and step tests expect.
            for (int l = 0; l < 5; ++l)
            {
                r.asPunchLevel[l].m_fHalfBonus = 0.25f * float(l);
                r.asPunchLevel[l].m_fAnimSpeedBonus = 0.75f + r.asPunchLevel[l].m_fHalfBonus;
            }
            // Initialising the hero may already have logged calls. Emptying the log here means the
            // first Take of a test returns only what the test caused.
            pHero->m_Log.clear();
        }
        // Slot 0 of the manager's level objects holds the enemy group that the hero's searches
        // walk. Slot 2, the mechanism group, stays unset unless a test creates an SLockLevel.
        m_Manager.m_apLevelObjects[0] = &m_Enemies;
        m_Manager.m_pLevelPotionGroup = &m_Potion;
        // The game manager is reached through a global, so the one in place is kept and put back
        // by the destructor. Two fixtures may overlap as long as they end in reverse order, as f
        // and g do in the catch test.
        m_pSaved = g_pYellowPages->GetKGameManager();
        g_pYellowPages->SetKGameManager(&m_Manager);
        for (unsigned e = 0; e < 4; ++e)
        {
            m_apList[e] = &m_aEnemy[e];
            // About 141 units from the heroes at the origin, while the largest radius used in
            // these tests is 6. An enemy takes part in a search only once a test has moved it.
            m_aEnemy[e].m_vPosition = CVector3(100.0f, 0.0f, 100.0f);  // far away unless placed
        }
        m_Enemies.SetList(m_apList);
        // Gives the clock a defined state with a zero step, so code that reads the time before a
        // test calls At finds 0 and not an unset value.
        Tick(0.0f);
    }
    // Undoes every borrowed link before the members are destroyed. The enemies and the potion are
    // declared after the manager and so go before it; its slots would otherwise point at objects
    // that are gone.
    ~SFight()
    {
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = nullptr;
        m_Manager.m_pLevelPotionGroup = nullptr;
        for (CFightHero* pHero : {&m_Hero, &m_Other})
        {
            // The node and the dictionary are members of the fixture, so the hero must let go of
            // them before Destroy runs. A new borrowed pointer on a hero needs the same treatment
            // here.
            pHero->m_apRefs[1] = nullptr;
            pHero->m_pAnimDictionary = nullptr;
            pHero->Destroy();
        }
        // The array is a member, not an allocation of the dictionary's. Pointer and count are
        // reset together so that the dictionary is empty and consistent when its own destructor
        // runs.
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
    }
    // Advances the clock by a step and sets that step as the frame's delta. At, by contrast,
    // places the clock at an absolute time.
    void Tick(float a_fDt)
    {
        m_Time.m_afDeltas[IKTime::eGame] = a_fDt;
        m_Time.m_afTotals[IKTime::eGame] += a_fDt;
    }
    // Sets the current time outright, so a test can jump from second 1 to second 20 without frames
    // between. The delta is independent of the jump and defaults to a thirtieth of a second; steps
    // that look for a moment being crossed, or that scale by the frame's length, depend on it.
    void At(float a_fNow, float a_fDt = 1.0f / 30.0f)
    {
        m_Time.m_afDeltas[IKTime::eGame] = a_fDt;
        m_Time.m_afTotals[IKTime::eGame] = a_fNow;
    }
    // The hero's node plays animation a_uAnim at a_fTime (each lasts 1 s).
    void Play(CFightHero& a_rHero, unsigned a_uAnim, float a_fTime)
    {
        // Any hero that is not the leader is taken to be the follower, so this helper works only
        // for the fixture's own two heroes.
        CAnimatedNode& node = &a_rHero == &m_Hero ? m_Node : m_OtherNode;
        // Writes the animation and its time twice, as the next one and as the current one, and
        // then the number on the hero. All of them have to agree, or the hero would find a
        // different animation or phase depending on which field it reads.
        node.SetNextAnimation(&m_aAnims[a_uAnim], a_fTime);
        node.m_fTime = a_fTime;
        node.m_pCurrentAnimation = &m_aAnims[a_uAnim];  // as the last draw applied it
        node.m_fAnimTime = a_fTime;
        a_rHero.m_u16CurrentAnim = uint16_t(a_uAnim);
    }

    // Members are built in this order and destroyed in reverse. The graphic world, host, pad,
    // animations and group therefore exist before the heroes and outlive them; keep that when
    // adding members.
    kgl::CGraphicWorld m_Graphic;
    CR5HeroHost m_Host;
    khero::CHeroSticks m_Sticks;
    CAnimation m_aAnims[c_uAnims];
    CAnimation* m_apAnims[c_uAnims] = {};
    CAnimationDictionary m_Dictionary;
    CTestR5HeroGroup m_Group;
    CFightHero m_Hero;   // Corlan, the leader
    CFightHero m_Other;  // Grummet, a follower
    CAnimatedNode m_Node;
    CAnimatedNode m_OtherNode;
    kil::CTestTime m_Time;
    CKR5GameManager m_Manager;
    CTestR5EnemyGroup m_Enemies;
    CTestR5Enemy m_aEnemy[4];
    // One slot more than there are enemies: the spare null entry ends the list. The local lists in
    // the smash and hammer tests end with a null for the same reason.
    IKHkEnemy* m_apList[5] = {};
    CPotion m_Potion;
    IKGameManager* m_pSaved = nullptr;
};

// A hook of another kind than the game's enemies.
class COtherHook : public IKHook
{
public:
    // Reports a type and ID of its own so that the hero does not take it for an enemy. The hit and
    // search tests use it for the branch where the hook is something else.
    unsigned GetClassType() const override { return 2; }
    unsigned GetClassID() const override { return 1; }
};
}  // namespace

// ---- Hit descriptions ------------------------------------------------------------

TEST(CKHkR5HeroFightTest, HitDescriptionByActionShockWavePotionKillAndDifficulty)
{
    // Kinds of hook a blow can meet. The order matters: the test tells top shields by the range
    // from eTopShield to eTopOpen, so a new kind must not be put between those three unless it has
    // a top shield too.
    enum EHook : uint8_t
    {
        eEnemy,        // one of the game's enemies, the hero's target
        eStunned,      // stunned enemy
        eTopShield,    // top shield holding
        eTopStunned,   // top shield holding, stunned
        eTopOpen,      // top shield, vulnerable
        eOther,        // a hook of another kind
        eOtherEnemy,   // an enemy that is not the hero's target
    };
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Action;
        int m_iWave;  // -1: the hero's own volume
        EHook m_eHook;
        // Fury level at the moment of the blow. Levels 2 and 3 add the bonuses computed in the
        // fixture.
        uint8_t m_u8Level;
        bool m_bPotion, m_bKill, m_bFollower;
        unsigned m_uDifficulty;
        // The potion's damage factor for this row. Values of 30 and 40 push the product past what
        // eight bits can hold.
        uint8_t m_u8Factor;
        uint8_t m_u8Damage;
        float m_fKnock1, m_fKnock2;
        char const* m_szLog;
    };
    // Damage starts at the record's 7. Fury adds 1 or 3, the potion multiplies by its factor (7 x
    // 3 = 21), and difficulty 0 gives half as much again, rounded down: 7 becomes 10, 10 becomes
    // 15 and 21 becomes 31. Results that would not fit stop at 254, as with 7 x 40 = 280, because
    // 255 is the kill. A kill stays at 255 at difficulty 0.
    SCase const aCases[] = {
        {"punch", 1, -1, eEnemy, 0, false, false, false, 1, 3, 7, 2, 3, ""},
        {"punch at fury 2", 1, -1, eEnemy, 2, false, false, false, 1, 3, 8, 2, 3, ""},
        {"punch at fury 3", 1, -1, eEnemy, 3, false, false, false, 1, 3, 10, 2, 3, ""},
        {"punch at difficulty 0: 7 deals 10", 1, -1, eEnemy, 0, false, false, false, 0, 3, 10, 2, 3, ""},
        {"punch at fury 3, difficulty 0", 1, -1, eEnemy, 3, false, false, false, 0, 3, 15, 2, 3, ""},
        {"punch at difficulty 2", 1, -1, eEnemy, 0, false, false, false, 2, 3, 7, 2, 3, ""},
        {"kill", 1, -1, eEnemy, 0, false, true, false, 1, 3, 255, 2, 3, ""},
        {"kill at difficulty 0 stays 255", 1, -1, eEnemy, 0, false, true, false, 0, 3, 255, 2, 3, ""},
        {"potion", 1, -1, eEnemy, 0, true, false, false, 1, 3, 21, 2, 3, ""},
        {"potion product past 8 bits stops short of a kill", 1, -1, eEnemy, 0, true, false, false, 1, 40, 254, 2, 3, ""},
        {"potion, difficulty 0 past 8 bits", 1, -1, eEnemy, 0, true, false, false, 0, 30, 254, 2, 3, ""},
        {"front shoot on a stunned enemy at difficulty 0 past 8 bits", 8, -1, eStunned, 0, true, false, false, 0, 30, 254, 4, 5, ""},
        {"potion, difficulty 0", 1, -1, eEnemy, 0, true, false, false, 0, 3, 31, 2, 3, ""},
        {"follower against another enemy", 1, -1, eOtherEnemy, 0, false, false, true, 1, 3, 7, 4, 3, ""},
        {"follower against its target", 1, -1, eEnemy, 0, false, false, true, 1, 3, 7, 2, 3, ""},
        {"leader against another enemy", 1, -1, eOtherEnemy, 0, false, false, false, 1, 3, 7, 2, 3, ""},
        {"potion punch, enemy", 2, -1, eEnemy, 4, false, false, false, 1, 3, 0, 0, 0, ""},
        {"potion punch, another hook", 2, -1, eOther, 4, false, false, false, 0, 3, 255, 0, 0, ""},
        {"front shoot, another hook", 8, -1, eOther, 0, false, false, false, 1, 3, 6, 4, 5, ""},
        {"front shoot, enemy awake", 8, -1, eEnemy, 0, false, false, false, 1, 3, 0, 4, 5, ""},
        {"front shoot, enemy stunned", 8, -1, eStunned, 0, false, false, false, 1, 3, 6, 4, 5, ""},
        {"front shoot, top shield", 8, -1, eTopShield, 0, false, false, false, 1, 3, 0, 8, 9, ""},
        {"front shoot, top shield stunned", 8, -1, eTopStunned, 0, false, false, false, 1, 3, 11, 8, 9, ""},
        {"front shoot, top shield open", 8, -1, eTopOpen, 0, false, false, false, 1, 3, 0, 4, 5, ""},
        {"dive shoot, top shield stunned", 9, -1, eTopStunned, 0, false, false, false, 1, 3, 17, 15, 16, "round bash"},
        {"dive shoot, another hook", 9, -1, eOther, 0, false, false, false, 1, 3, 14, 12, 13, "round bash"},
        {"flaming round bash", 10, -1, eEnemy, 0, false, false, false, 1, 3, 20, 18, 19, ""},
        {"another action", 3, -1, eEnemy, 0, false, false, false, 1, 3, 0, 0, 0, ""},
        {"another action, kill", 3, -1, eEnemy, 0, false, true, false, 1, 3, 255, 0, 0, ""},
        {"fifth wave", 1, 4, eEnemy, 0, true, true, false, 0, 3, 23, 21, 22, ""},
        {"third wave", 0, 2, eEnemy, 0, false, false, false, 1, 3, 23, 21, 22, ""},
        {"first wave", 1, 0, eEnemy, 0, false, false, false, 0, 3, 26, 24, 25, ""},
        {"second wave", 1, 1, eEnemy, 0, true, false, false, 1, 3, 26, 24, 25, ""},
        {"fourth wave is no wave", 1, 3, eEnemy, 0, false, false, false, 1, 3, 7, 2, 3, ""},
    };
    // Each row gets a new fixture, so flags, log and last hit of one row cannot reach the next.
    for (SCase const& c : aCases)
    {
        SFight f;
        CFightHero& hero = c.m_bFollower ? f.m_Other : f.m_Hero;
        CKShockWaveNodeFx aWaves[CKHkR5Hero::c_uShockWaveCount];
        CKDynamicBoundingSphere aSpheres[CKHkR5Hero::c_uShockWaveCount];
        for (unsigned w = 0; w < CKHkR5Hero::c_uShockWaveCount; ++w)
        {
            // A wave is told by its volume: the description compares the volume in the hit with
            // the spheres of the hero's waves. Waves 2 and 4 use one record (21, 22, 23), waves 0
            // and 1 the other (24, 25, 26), and index 3 counts as an ordinary blow. Kill bit,
            // potion and difficulty leave a wave's damage alone.
            aWaves[w].m_Sphere.m_pVolume = &aSpheres[w];
            hero.apShockWaveFx[w] = &aWaves[w];
        }
        CKDynamicBoundingSphere own;
        COtherHook other;
        // The hero's target is enemy 0 in every row, even when another hook is hit. That is what
        // makes a difference for the follower: against an enemy other than its target its first
        // knock-back doubles from 2 to 4, while the leader's stays 2.
        CTestR5Enemy& target = f.m_aEnemy[0];
        // Stunned changes the damage of a front shoot: an awake enemy takes 0 and a stunned one
        // the record's 6. With a top shield that is still holding, the shield record is used
        // instead, so a stunned enemy there takes 11.
        target.m_bStone = c.m_eHook == eStunned || c.m_eHook == eTopStunned;
        target.m_bTopShield = c.m_eHook >= eTopShield && c.m_eHook <= eTopOpen;
        // A vulnerable enemy keeps its top shield flag, yet the shield no longer counts. The front
        // shoot goes back to the plain record's knock-backs of 4 and 5.
        target.m_bVulnerable = c.m_eHook == eTopOpen;
        hero.pFightTarget = &target;
        hero.SetFightAction(c.m_u8Action);
        hero.ui8FuryLevel = c.m_u8Level;
        hero.m_Record.b.ui8PotionDamageFactor = c.m_u8Factor;
        hero.ui32FightFlags = c.m_bPotion ? CKHkR5Hero::c_u32FightPotion : 0u;
        hero.ui32ActionFlags = c.m_bKill ? CKHkR5Hero::c_u32ActionKill : 0u;
        f.m_Host.m_uDifficulty = c.m_uDifficulty;
        SHitProperties hit;
        hit.m_pHook = c.m_eHook == eOther ? static_cast<IKHook*>(&other)
                      : c.m_eHook == eOtherEnemy ? static_cast<IKHook*>(&f.m_aEnemy[1])
                                                 : static_cast<IKHook*>(&target);
        hit.m_pVolume = c.m_iWave >= 0 ? &aSpheres[c.m_iWave] : &own;
        // Values that no row expects. A zero in the table therefore proves that the hero wrote
        // zero and did not simply leave the field untouched.
        hit.m_u8Damage = 99;
        hit.m_fKnockBack1 = hit.m_fKnockBack2 = 99.0f;
        // Message 0x1303 fills the basic description and 0x1304, used in the next test, the
        // extended one. Both answer 0; the result comes back through the structure.
        EXPECT_EQ(hero.MessageProc(0x1303, &hit), 0u) << c.m_szWhat;
        EXPECT_EQ(hit.m_u8Damage, c.m_u8Damage) << c.m_szWhat;
        EXPECT_EQ(hit.m_fKnockBack1, c.m_fKnock1) << c.m_szWhat;
        EXPECT_EQ(hit.m_fKnockBack2, c.m_fKnock2) << c.m_szWhat;
        EXPECT_EQ(hero.Take(), c.m_szLog) << c.m_szWhat;
        // A wave's description ends there; a blow marks the hook as hit.
        bool const bWave = c.m_iWave >= 0 && c.m_iWave != 3;
        EXPECT_EQ((hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionEnemyHit) != 0, !bWave) << c.m_szWhat;
        // Only a direct blow is remembered as the last hit. A shock wave leaves both the hook and
        // the hit bit alone.
        EXPECT_EQ(hero.pLastHitHook, bWave ? nullptr : hit.m_pHook) << c.m_szWhat;
        for (CKShockWaveNodeFx& wave : aWaves)
        {
            // The spheres are declared after the waves and so are destroyed first. Each wave has
            // to forget its sphere before the end of the row, or it would be destroyed while still
            // pointing at one that is gone.
            wave.m_Sphere.Forget();
        }
        // The fixture was declared first and outlives the waves. The hero must hold none of their
        // addresses when the fixture's destructor calls Destroy on it.
        hero.pFightTarget = nullptr;
        for (IKFx*& pFx : hero.apShockWaveFx)
        {
            pFx = nullptr;
        }
    }
}

// Sends the extended description and checks four shield and kill flags, the stun probability and
// the damage, then whether the blow counted for fury. The letters A to D in the table stand for
// breaks shields, pierces shields, kills in flight and from above, in that order.
TEST(CKHkR5HeroFightTest, ExtendedHitFlagsByActionShockWaveSkillAndPotion)
{
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Action;
        int m_iWave;
        bool m_bLighter, m_bStrongShoot, m_bPotion, m_bShield, m_bSlim;
        uint8_t m_u8A, m_u8B, m_u8C, m_u8D;
        float m_fFactor;
        uint8_t m_u8Damage;
        bool m_bShieldBit, m_bCounted;
        char const* m_szLog;
    };
    // The potion makes a punch pierce shields and triples its damage to 21, but has no effect on a
    // wave. A front shoot on an awake enemy deals 2, or 3 with the skill, where the basic
    // description gives 0. For the first three waves the stun probability is 0, and 0.5 with the
    // lighter hits skill, which also makes them pierce; the fifth wave has 1.
    SCase const aCases[] = {
        {"punch", 1, -1, false, false, false, false, false, 0, 0, 0, 0, 1.0f, 7, false, true, ""},
        {"punch on a holding shield", 1, -1, false, false, false, true, false, 0, 0, 0, 0, 1.0f, 7, true, true, ""},
        {"punch on the flattened enemy", 1, -1, false, false, false, false, true, 0, 0, 0, 0, 1.0f, 7, false, false, ""},
        {"punch under the potion", 1, -1, false, false, true, false, false, 0, 1, 0, 0, 1.0f, 21, false, true, ""},
        {"front shoot", 8, -1, false, false, false, false, false, 1, 0, 0, 0, 1.0f, 2, false, true, ""},
        {"front shoot with the skill", 8, -1, false, true, false, true, false, 1, 0, 0, 0, 1.0f, 3, true, true, ""},
        {"dive shoot", 9, -1, false, false, false, false, false, 1, 0, 0, 1, 1.0f, 0, false, true, "round bash"},
        {"flaming round bash", 10, -1, false, false, false, false, false, 1, 1, 0, 1, 1.0f, 20, false, true, ""},
        {"smash", 11, -1, false, false, false, false, false, 0, 0, 1, 0, 1.0f, 0, false, true, "smash"},
        {"twister", 19, -1, false, false, false, false, false, 0, 1, 0, 0, 1.0f, 0, false, true, ""},
        {"monolith rain", 21, -1, false, false, false, false, false, 0, 1, 0, 0, 1.0f, 255, false, true, ""},
        {"fifth wave", 1, 4, true, false, false, false, false, 0, 1, 0, 0, 1.0f, 23, false, false, ""},
        {"first wave", 1, 0, false, false, false, false, false, 0, 0, 0, 0, 0.0f, 26, false, false, ""},
        {"second wave", 1, 1, false, false, false, false, false, 1, 0, 0, 0, 0.0f, 26, false, false, ""},
        {"third wave", 1, 2, false, false, true, false, false, 0, 0, 0, 0, 0.0f, 23, false, false, ""},
        {"third wave, lighter hits", 1, 2, true, false, false, false, false, 0, 1, 0, 0, 0.5f, 23, false, false, ""},
        {"second wave, lighter hits", 1, 1, true, false, false, false, false, 1, 1, 0, 0, 0.5f, 26, false, false, ""},
    };
    for (SCase const& c : aCases)
    {
        SFight f;
        CFightHero& hero = f.m_Hero;
        CKShockWaveNodeFx aWaves[CKHkR5Hero::c_uShockWaveCount];
        CKDynamicBoundingSphere aSpheres[CKHkR5Hero::c_uShockWaveCount];
        for (unsigned w = 0; w < CKHkR5Hero::c_uShockWaveCount; ++w)
        {
            aWaves[w].m_Sphere.m_pVolume = &aSpheres[w];
            hero.apShockWaveFx[w] = &aWaves[w];
        }
        CTestR5Enemy& enemy = f.m_aEnemy[0];
        enemy.m_bShield = c.m_bShield;
        enemy.m_bSlim = c.m_bSlim;
        // The host holds the owned skills as a bit mask, one bit per skill number. Each skill is
        // switched on alone here so that its effect is not mixed with another's.
        f.m_Host.m_u32Skills = (c.m_bLighter ? 1u << CKHkR5Hero::c_uSkillLighterHits : 0u) |
                               (c.m_bStrongShoot ? 1u << CKHkR5Hero::c_uSkillStrongFrontShoot : 0u);
        hero.SetFightAction(c.m_u8Action);
        hero.ui32FightFlags = c.m_bPotion ? CKHkR5Hero::c_u32FightPotion : 0u;
        // Set beforehand so that the test sees the message clear it. The bit must describe the
        // present hit: it survives only in the rows where a shield really holds.
        hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionShieldHeld;  // left from an earlier hit
        SR5EnemyHitProperties hit;
        hit.m_pHook = &enemy;
        hit.m_pVolume = c.m_iWave >= 0 ? &aSpheres[c.m_iWave] : nullptr;
        // Marker values again: 7 and 9 appear in no row, so each field compared below must have
        // been written by the hero.
        hit.m_u8BreaksShields = hit.m_u8PiercesShields = hit.m_u8KillsInFlight = hit.m_u8FromAbove = 7;
        hit.m_fStunProbability = 9.0f;
        EXPECT_EQ(hero.MessageProc(0x1304, &hit), 0u) << c.m_szWhat;
        EXPECT_EQ(hit.m_u8BreaksShields, c.m_u8A) << c.m_szWhat;
        EXPECT_EQ(hit.m_u8PiercesShields, c.m_u8B) << c.m_szWhat;
        EXPECT_EQ(hit.m_u8KillsInFlight, c.m_u8C) << c.m_szWhat;
        EXPECT_EQ(hit.m_u8FromAbove, c.m_u8D) << c.m_szWhat;
        EXPECT_EQ(hit.m_fStunProbability, c.m_fFactor) << c.m_szWhat;
        EXPECT_EQ(hit.m_u8Damage, c.m_u8Damage) << c.m_szWhat;
        EXPECT_EQ((hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionShieldHeld) != 0, c.m_bShieldBit) << c.m_szWhat;
        // A counted hit is the first of the five that make a level, so the HUD is told level 0 and
        // 1 / 5 = 0.20. Waves and hits on the flattened enemy are not counted and leave the log
        // without this entry.
        std::string const sCount = c.m_bCounted ? std::string("notify 0 0.20") : std::string();
        // The order is part of the check. The action's own call comes first and the fury count
        // after it, as in "smash, notify 0 0.20".
        std::string const sLog = std::string(c.m_szLog) + (*c.m_szLog && c.m_bCounted ? ", " : "") + sCount;
        EXPECT_EQ(hero.Take(), sLog) << c.m_szWhat;
        EXPECT_EQ(hero.ui8FuryHits, c.m_bCounted ? 1 : 0) << c.m_szWhat;
        for (CKShockWaveNodeFx& wave : aWaves)
        {
            wave.m_Sphere.Forget();
        }
        for (IKFx*& pFx : hero.apShockWaveFx)
        {
            pFx = nullptr;
        }
    }
    // The flattened enemy: the hero forgets the hit altogether.
    SFight f;
    // The hit bit has to go as well as the hook, because UpdateFight takes that bit as a sign to
    // open the fury window again. Otherwise a blow that does not count would still keep the fury
    // from decaying.
    f.m_aEnemy[0].m_bSlim = true;
    f.m_Hero.SetFightAction(1);
    SR5EnemyHitProperties hit;
    hit.m_pHook = &f.m_aEnemy[0];
    f.m_Hero.SetR5EnemyHitProperties(&hit);
    EXPECT_EQ(f.m_Hero.pLastHitHook, nullptr);
    EXPECT_EQ(f.m_Hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionEnemyHit, 0u);
}

// ---- Fury -----------------------------------------------------------------------

TEST(CKHkR5HeroFightTest, FuryCountsHitsUpToTheProfilesHighestLevel)
{
    // Five hits make a level in this fixture. The hit that completes a level raises it and puts
    // the count back to 0, so the HUD reads a new level at ratio 0.00 and not the old one at 1.00.
    SFight f;
    CFightHero& hero = f.m_Hero;
    // The profile allows level 1 at most. At that limit the count still fills up to 5, ratio 1.00,
    // and then stays there because no further level can take it.
    f.m_Host.m_uHighestFury = 1;
    hero.SetFightAction(1);
    SR5EnemyHitProperties hit;
    hit.m_pHook = &f.m_aEnemy[0];
    std::vector<std::string> log;
    // Eleven hits: five to reach level 1, five to fill it, and one more to show that the count
    // does not run past the limit.
    for (int i = 0; i < 11; ++i)
    {
        hero.SetR5EnemyHitProperties(&hit);
        log.push_back(hero.Take() + " hits " + std::to_string(hero.ui8FuryHits));
    }
    std::vector<std::string> const expected = {
        "notify 0 0.20 hits 1", "notify 0 0.40 hits 2", "notify 0 0.60 hits 3", "notify 0 0.80 hits 4",
        "notify 1 0.00 hits 0", "notify 1 0.20 hits 1", "notify 1 0.40 hits 2", "notify 1 0.60 hits 3",
        "notify 1 0.80 hits 4", "notify 1 1.00 hits 5",
        "notify 1 1.00 hits 5",  // the sixth at level 1: capped, nothing more
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(hero.ui8FuryLevel, 1);

    // Up to level 3 the flame bursts once; at level 3 nothing is counted.
    f.m_Host.m_uHighestFury = 3;
    hero.ui8FuryLevel = 2;
    // One hit short of the next level, so the following hit takes level 2 to level 3. The flame
    // bursts before the HUD is told, and the level just left is kept in ui8PreviousFuryLevel.
    hero.ui8FuryHits = 4;
    hero.SetR5EnemyHitProperties(&hit);
    EXPECT_EQ(hero.Take(), "flame, notify 3 0.00");
    EXPECT_EQ(hero.ui8PreviousFuryLevel, 2);
    // At level 3 a hit neither counts nor notifies. The empty log also shows that the flame does
    // not burst a second time.
    hero.SetR5EnemyHitProperties(&hit);
    EXPECT_EQ(hero.Take(), "");
    EXPECT_EQ(hero.ui8FuryHits, 0);

    // A follower's hits never count.
    f.m_Other.SetFightAction(1);
    // The hook is the same enemy that counted for the leader, so the only difference is who
    // strikes.
    f.m_Other.SetR5EnemyHitProperties(&hit);
    EXPECT_EQ(f.m_Other.Take(), "");
    EXPECT_EQ(f.m_Other.ui8FuryHits, 0);

    // A record without a hit count: every hit raises a level, no division by 0.
    hero.ui8FuryLevel = 0;
    // Zero hits per level would make the HUD's ratio a division by zero. The first hit raises the
    // level at once and the ratio sent is 0.00.
    hero.m_Record.b.ui8FuryHitsPerLevel = 0;
    hero.SetR5EnemyHitProperties(&hit);
    EXPECT_EQ(hero.Take(), "notify 1 0.00");
}

// Sets the last fury time to 10, jumps the clock and looks at whether one UpdateFight drops the
// fury. The window is the record's value, scaled by the difficulty and by the profile's
// multiplier: 2 s becomes 3 s at difficulty 0, 1 s at difficulty 2 and 4 s with multiplier 2. Most
// rows stand 0.1 s from the limit so that a wrong factor changes the outcome.
TEST(CKHkR5HeroFightTest, FuryDecaysAfterItsWindowUnlessAnEnemyIsHeld)
{
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Level, m_u8Hits, m_u8Action;
        unsigned m_uDifficulty, m_uMultiplier;
        float m_fNow;
        bool m_bDropped;
    };
    // fFuryTime 10; windows: low 2, level 3 without hits 4, with hits 3.
    SCase const aCases[] = {
        {"level 1 within 2 s", 1, 0, 0, 1, 1, 11.9f, false},
        {"level 1 past 2 s", 1, 0, 0, 1, 1, 12.1f, true},
        {"hits only, past", 0, 2, 0, 1, 1, 12.1f, true},
        {"difficulty 0: 3 s", 1, 0, 0, 0, 1, 12.9f, false},
        {"difficulty 0: past 3 s", 1, 0, 0, 0, 1, 13.1f, true},
        {"difficulty 2: 1 s", 2, 0, 0, 2, 1, 11.1f, true},
        {"multiplier 2: 4 s", 2, 0, 0, 1, 2, 13.9f, false},
        {"level 3 without hits: 4 s", 3, 0, 0, 1, 1, 13.9f, false},
        {"level 3 with hits: 3 s", 3, 1, 0, 1, 1, 13.1f, true},
        {"catching (4)", 1, 0, 4, 1, 1, 30.0f, false},
        {"holding (7)", 1, 0, 7, 1, 1, 30.0f, false},
        {"punching (1)", 1, 0, 1, 1, 1, 30.0f, true},
        {"level 0, no hits: nothing to lose", 0, 0, 0, 1, 1, 30.0f, false},
    };
    for (SCase const& c : aCases)
    {
        SFight f;
        CFightHero& hero = f.m_Hero;
        f.m_Host.m_uDifficulty = c.m_uDifficulty;
        f.m_Host.m_uFuryMultiplier = c.m_uMultiplier;
        hero.ui8FuryLevel = c.m_u8Level;
        hero.ui8FuryHits = c.m_u8Hits;
        hero.fFuryTime = 10.0f;
        // Actions 4 and 7 belong to the catch: reaching for an enemy and whipping it. While they
        // last the fury is held even 20 s after the last hit; action 1, a punch, does not hold it.
        hero.SetFightAction(c.m_u8Action);
        f.At(c.m_fNow);
        hero.m_Log.clear();
        hero.UpdateFight(&f.m_Time);
        // A drop stores -1000 as the fury time, and the test recognises it by that value. With
        // nothing to lose, level 0 and no hits, the time stays at 10 however late it is.
        bool const bDropped = hero.fFuryTime == -1000.0f;
        EXPECT_EQ(bDropped, c.m_bDropped) << c.m_szWhat;
        if (c.m_bDropped)
        {
            EXPECT_EQ(hero.ui8FuryLevel, 0) << c.m_szWhat;
            EXPECT_EQ(hero.ui8FuryHits, 0) << c.m_szWhat;
            // The HUD is told of the new level first; the change of looks comes behind it. Only
            // the first entry is compared here, and the order of both is checked in the step test.
            EXPECT_EQ(hero.m_Log.front(), "notify 0 0.00") << c.m_szWhat;
        }
    }
    // A hit this frame opens the window again.
    SFight f;
    // The last hit lies 19 s back, far beyond the 2 s window. The hit bit is read before the
    // decay, so the time moves to 20 and level 2 is kept. In the other order the fury would be
    // lost in the very frame of the hit.
    f.m_Hero.ui8FuryLevel = 2;
    f.m_Hero.fFuryTime = 1.0f;
    f.m_Hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionEnemyHit;
    f.At(20.0f);
    f.m_Hero.UpdateFight(&f.m_Time);
    EXPECT_EQ(f.m_Hero.ui8FuryLevel, 2);
    EXPECT_EQ(f.m_Hero.fFuryTime, 20.0f);
}

TEST(CKHkR5HeroFightTest, ThePotionHoldsLevelFourAndItsEndDropsTheFuryToZero)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    CLooks looks;
    // The mirror is attached only in this test. It receives the looks through the base version of
    // ShowFuryLooks.
    hero.SetHeroEntityCpnt(&looks);
    hero.ui8FuryLevel = 3;
    hero.ui8FuryHits = 0;
    // Only half a second before the frame's time, well inside the window for level 3. The change
    // to level 4 and to the -1000 mark therefore comes from the potion and not from decay.
    hero.fFuryTime = 5.0f;
    f.m_Potion.m_bActive = true;
    f.At(5.5f);
    hero.UpdateFight(&f.m_Time);
    EXPECT_EQ(hero.ui8FuryLevel, 4);
    EXPECT_EQ(hero.fFuryTime, -1000.0f);
    EXPECT_NE(hero.ui32FightFlags & CKHkR5Hero::c_u32FightPotion, 0u);
    // The HUD gets level 0 with an empty ratio while the hero holds level 4. All three looks go
    // off too, since none of them belongs to the potion's level.
    EXPECT_EQ(hero.Take(), "notify 0 0.00, looks 000");
    EXPECT_FALSE(looks.m_ab[0] || looks.m_ab[1] || looks.m_ab[2]);
    EXPECT_EQ(hero.m_Record.asPunchLevel[4].m_fAnimSpeedBonus, 1.75f) << "bonus / 2 + 0.75 at level 4";
    // Hits under the potion count nothing.
    SR5EnemyHitProperties hit;
    hit.m_pHook = &f.m_aEnemy[0];
    hero.SetFightAction(1);
    // The hero is at level 4 here, above the highest level that hits can reach. The count has to
    // stay at 0, or the end of the potion would find leftover hits.
    hero.SetR5EnemyHitProperties(&hit);
    EXPECT_EQ(hero.ui8FuryHits, 0);
    hero.SetFightAction(0);
    // The potion ends: level 0, even though level 3 was reached before.
    f.m_Potion.m_bActive = false;
    // Level 3 was reached before the potion, but it is not given back. The end of the potion goes
    // straight to level 0 with a notification and the looks off.
    f.At(6.0f);
    hero.m_Log.clear();
    hero.UpdateFight(&f.m_Time);
    EXPECT_EQ(hero.ui8FuryLevel, 0);
    EXPECT_EQ(hero.ui32FightFlags & CKHkR5Hero::c_u32FightPotion, 0u);
    EXPECT_EQ(hero.Take(), "notify 0 0.00, looks 000");
    EXPECT_EQ(hero.m_Record.asPunchLevel[0].m_fAnimSpeedBonus, 0.75f);
    // The looks by level.
    for (uint8_t u8Level : {uint8_t(1), uint8_t(2), uint8_t(3)})
    {
        hero.ui8FuryLevel = u8Level;
        // Equal to the frame's time, so no decay can take the level away before its looks are
        // shown.
        hero.fFuryTime = 6.0f;
        hero.UpdateFight(&f.m_Time);
        // The looks add up: level 1 shows the first, level 2 the first two and level 3 all of
        // them.
        EXPECT_EQ(looks.m_ab[0], true) << int(u8Level);
        EXPECT_EQ(looks.m_ab[1], u8Level >= 2) << int(u8Level);
        EXPECT_EQ(looks.m_ab[2], u8Level == 3) << int(u8Level);
    }
    // The mirror is declared after the fixture and is destroyed before it. The hero must drop the
    // pointer first, as the fixture's destructor still works on the hero.
    hero.SetHeroEntityCpnt(nullptr);
}

// ---- The frame's steps ----------------------------------------------------------

TEST(CKHkR5HeroFightTest, UpdateFightStepsInOrder)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    CFightHero& other = f.m_Other;
    // 1 and 3: the kill bit and invulnerability are the frame's own.
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionKill;
    hero.m_u32DynamicFlags = CKHkR5Hero::c_u32StatusInvulnerable;
    f.At(1.0f);
    hero.UpdateFight(&f.m_Time);
    EXPECT_EQ(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionKill, 0u);
    EXPECT_EQ(hero.m_u32DynamicFlags & CKHkR5Hero::c_u32StatusInvulnerable, 0u);
    // Four actions that make the hero invulnerable. The flag is looked for after each one in turn,
    // because it is rebuilt from the current action in every frame.
    for (uint8_t u8Action : {uint8_t(10), uint8_t(13), uint8_t(18), uint8_t(24)})
    {
        hero.SetFightAction(u8Action);
        hero.UpdateFight(&f.m_Time);
        EXPECT_NE(hero.m_u32DynamicFlags & CKHkR5Hero::c_u32StatusInvulnerable, 0u) << int(u8Action);
    }
    hero.SetFightAction(0);
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionDead;
    hero.UpdateFight(&f.m_Time);
    EXPECT_NE(hero.m_u32DynamicFlags & CKHkR5Hero::c_u32StatusInvulnerable, 0u) << "dead";
    hero.ui32ActionFlags = 0;
    // 4 before 5 and 6: the level the decay leaves is the one shown and timed.
    hero.ui8FuryLevel = 2;
    // At second 1 this is 6 s back, past the 2 s window, so the frame first drops level 2. Looks
    // and speed bonus then follow from level 0. If the looks came before the decay the log would
    // show level 2 for one frame.
    hero.fFuryTime = -5.0f;
    hero.m_Log.clear();
    hero.UpdateFight(&f.m_Time);
    EXPECT_EQ(hero.Take(), "notify 0 0.00, looks 000");
    EXPECT_EQ(hero.ui8PreviousFuryLevel, 2);
    EXPECT_EQ(hero.m_Record.asPunchLevel[0].m_fAnimSpeedBonus, 0.75f);
    // 7: the level-2 warning in the one frame that crosses the pulse time.
    hero.ui8FuryLevel = 2;
    hero.fFuryTime = 10.0f;
    std::string sWarning;
    // Pulse time 1 s after fury time 10 gives 11.0. With steps of 0.05 only the third frame starts
    // before that moment and ends on it, so the bits read "0010". All four frames lie within the 2
    // s window and level 2 remains.
    for (float fNow : {10.9f, 10.95f, 11.0f, 11.05f})
    {
        f.At(fNow, 0.05f);
        // Cleared before each update, so that a warning bit from one frame is not read as
        // belonging to the next.
        hero.ui32ActionFlags = 0;
        hero.UpdateFight(&f.m_Time);
        sWarning += (hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionFuryWarning) ? "1" : "0";
        EXPECT_EQ(hero.m_Record.asPunchLevel[2].m_fAnimSpeedBonus, 1.25f);
    }
    EXPECT_EQ(sWarning, "0010");
    // 8, 9: the leader's fight sets every hero's fight time; fight mode
    // widens the followers' circle, and narrows it back once forgotten.
    f.m_Group.m_fLoadedPlacementRadius = 3.0f;
    hero.SetFightAction(1);
    hero.pFightTarget = &f.m_aEnemy[0];
    f.At(20.0f);
    // Only the follower is updated, though it is the leader who fights. The follower reads the
    // leader's action through the group and notes the time itself.
    other.UpdateFight(&f.m_Time);
    EXPECT_EQ(other.fLeaderFightTime, 20.0f);
    EXPECT_NE(other.ui32FightFlags & CKHkR5Hero::c_u32FightMode, 0u);
    EXPECT_EQ(f.m_Group.m_fPlacementRadius, 6.0f);
    hero.SetFightAction(0);
    // 2.5 s after the leader's last fight and so past the memory of 2 s. Fight mode ends and the
    // circle narrows again in the same update.
    f.At(22.5f);
    other.UpdateFight(&f.m_Time);
    EXPECT_EQ(other.ui32FightFlags & CKHkR5Hero::c_u32FightMode, 0u);
    EXPECT_EQ(f.m_Group.m_fPlacementRadius, 3.0f);
    // 10: the previous target kept, killed ones dropped with the send target.
    f.m_aEnemy[0].m_u32Flags |= IKHkEnemy::eLifeKilled;
    COtherHook sendTarget;
    // The enemy is set as sent, and the other hook as the place it was sent to. When the enemy is
    // found killed, both go together, because a target without its projectile means nothing. The
    // previous target is taken before the killed one is dropped and therefore still names it.
    hero.pSentEnemy = &f.m_aEnemy[0];
    hero.pSendTarget = &sendTarget;
    hero.UpdateFight(&f.m_Time);
    EXPECT_EQ(hero.pPreviousFightTarget, &f.m_aEnemy[0]);
    EXPECT_EQ(hero.pFightTarget, nullptr);
    EXPECT_EQ(hero.pSentEnemy, nullptr);
    EXPECT_EQ(hero.pSendTarget, nullptr);
}

// The send target's lock marker is asked for every frame, a new target restarting it.
TEST(CKHkR5HeroFightTest, TheSendTargetsMarkerIsRequestedEachFrame)
{
    // A mechanism that owns a lock marker and hands it out only for the marker's own identifier.
    // Every other component request gets null.
    class CMeca : public IKHkMeca
    {
    public:
        unsigned GetClassType() const override { return 2; }
        unsigned GetClassID() const override { return 54; }
        IKComponent* GetComponent(unsigned a_uIdent) override
        {
            return a_uIdent == CKTargetCpnt::c_uIdent ? &m_Marker : nullptr;
        }
        CKTargetCpnt m_Marker;
    };
    SFight f;
    CMeca first, second;
    f.m_Hero.pSendTarget = &first;
    f.m_Hero.UpdateFight(&f.m_Time);
    EXPECT_EQ(first.m_Marker.m_pTarget, &first);
    EXPECT_EQ(first.m_Marker.m_bShowRequested, 1);
    // Left as if the marker had been shown for 3 s on the first mechanism. When the hero asks for
    // it on the second, the target changes and the elapsed time has to start again from 0.
    second.m_Marker.m_pTarget = &first;
    second.m_Marker.m_fElapsed = 3.0f;
    f.m_Hero.pSendTarget = &second;
    f.m_Hero.UpdateFight(&f.m_Time);
    EXPECT_EQ(second.m_Marker.m_pTarget, &second);
    EXPECT_EQ(second.m_Marker.m_fElapsed, 0.0f);
}

// ---- Pad ------------------------------------------------------------------------

TEST(CKHkR5HeroFightTest, PadBitsFromTheKeysTheCombosAndTheSkills)
{
    using V = IKVirtualSticks;
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Keys, m_u32Combos, m_u32Skills;
        bool m_bAir, m_bCodeAttack, m_bFrozen;
        uint32_t m_u32Before, m_u32After;
    };
    // The pad owns bits 9 to 17 of the action flags: attack, shoot, catch, hammer, air attack, dog
    // attack, twister, monolith rain and lightning. They are written out as plain shifts so that
    // the table states the positions by itself.
    uint32_t const B9 = 1u << 9, B10 = 1u << 10, B11 = 1u << 11, B12 = 1u << 12, B13 = 1u << 13, B14 = 1u << 14,
                   B15 = 1u << 15, B16 = 1u << 16, B17 = 1u << 17;
    uint32_t const uAllSkills = 0x7u;
    // A key sets its bit and its release clears it. A combo's bit is rewritten only when the skill
    // is owned; without the skill the old value stays. The skill bits run twister, lightning,
    // monolith rain, which is not the order of the action bits. In the air an attack sets bits 9
    // and 13, and the hammer key sets nothing.
    SCase const aCases[] = {
        {"attack", 1u << V::eKeyPunch, 0, 0, false, false, false, 0, B9},
        {"attack in the air", 1u << V::eKeyPunch, 0, 0, true, false, false, 0, B9 | B13},
        {"attack asked by code", 0, 0, 0, false, true, false, 0, B9},
        {"shoot", 1u << V::eKeyKick, 0, 0, false, false, false, 0, B10},
        {"catch", 1u << V::eKeyGrab, 0, 0, false, false, false, 0, B11},
        {"hammer", 1u << V::eKeyJump, 0, 0, false, false, false, 0, B12},
        {"hammer in the air", 1u << V::eKeyJump, 0, 0, true, false, false, 0, 0},
        {"dog attack", 1u << V::eKeyDogAttack, 0, 0, false, false, false, 0, B14},
        {"keys released clear", 0, 0, 0, false, false, false, B9 | B10 | B11 | B12 | B13 | B14, 0},
        {"twister with its skill", 0, 1u << V::eComboTwister, 1u << 0, false, false, false, 0, B15},
        {"monolith rain with its skill", 0, 1u << V::eComboMonolithRain, 1u << 2, false, false, false, 0, B16},
        {"lightning with its skill", 0, 1u << V::eComboLightning, 1u << 1, false, false, false, 0, B17},
        {"combo byte low clears the owned bit", 0, 0, uAllSkills, false, false, false, B15 | B16 | B17, 0},
        {"without the skill the bit keeps its value", 0, 0x7u, 0, false, false, false, B16, B16},
        {"frozen pad changes nothing", 1u << V::eKeyPunch, 0x7u, uAllSkills, false, false, true, B10, B10},
    };
    for (SCase const& c : aCases)
    {
        SFight f;
        CFightHero& hero = f.m_Hero;
        f.m_Sticks.m_u32Stroke = c.m_u32Keys;
        f.m_Sticks.m_u32Combos = c.m_u32Combos;
        f.m_Host.m_u32Skills = c.m_u32Skills;
        hero.m_u32DynamicFlags = c.m_bAir ? IKHkHero::eDynInAir : 0u;
        hero.m_u32ControlFlags = (c.m_bCodeAttack ? IKHkHero::eCtrlActionAfterRelease : 0u) |
                                 (c.m_bFrozen ? CKHkR5Hero::c_u32ControlPadFrozen : 0u);
        // Bit 0 is added before and expected after in every row. The pad step must touch its own
        // bits only and leave those of the fight states as they are.
        hero.ui32ActionFlags = c.m_u32Before | 1u;  // bit 0 is not the pad's
        hero.ChildTransformPadActions();
        EXPECT_EQ(hero.ui32ActionFlags, c.m_u32After | 1u) << c.m_szWhat;
    }
}

// ---- Searches -------------------------------------------------------------------

TEST(CKHkR5HeroFightTest, PunchSearchOnTheGroundAndInTheAir)
{
    struct SEnemy
    {
        float x, z;
        bool m_bGround, m_bPunchable;
    };
    struct SCase
    {
        char const* m_szWhat;
        bool m_bAir;
        SEnemy m_a[4];
        // Index of the enemy expected to win among the four, or -1 when the search must come back
        // empty.
        int m_iBest;  // -1 none
    };
    // The hero at the origin faces +z; reach 3, cone of 90 degrees (cos 45 = 0.707).
    SCase const aCases[] = {
        {"the best cosine wins, not the nearest", false,
         {{0.5f, 0.8f, true, true}, {0.0f, 2.5f, true, true}, {0, 50, true, true}, {0, 50, true, true}}, 1},
        {"outside the cone", false,
         {{2.0f, 1.0f, true, true}, {-2.0f, 0.5f, true, true}, {0, -1, true, true}, {0, 50, true, true}}, -1},
        {"outside the reach", false,
         {{0.0f, 3.1f, true, true}, {0, 50, true, true}, {0, 50, true, true}, {0, 50, true, true}}, -1},
        {"reach is horizontal (the last one stands 7 up)", false,
         {{0, 50, true, true}, {0, 50, true, true}, {0, 50, true, true}, {0.0f, 2.9f, true, true}}, 3},
        {"not punchable or in the air on the ground", false,
         {{0.0f, 1.0f, true, false}, {0.0f, 1.0f, false, true}, {0.3f, 1.0f, true, true}, {0, 50, true, true}}, 2},
        {"air: grounded in the cone until an airborne one", true,
         {{0.0f, 1.0f, true, true}, {2.0f, -1.0f, false, true}, {0.0f, 0.5f, true, true}, {0, 50, true, true}}, 1},
        {"air: then the nearest airborne", true,
         {{1.5f, 1.5f, false, true}, {0.0f, 2.0f, true, true}, {-1.0f, -1.0f, false, true}, {0.5f, 2.5f, false, true}},
         2},
        {"air: grounded only", true,
         {{0.0f, 1.0f, true, true}, {0.0f, 2.0f, true, true}, {0, 50, true, true}, {0, 50, true, true}}, 0},
    };
    // On the ground the best direction wins: (0.5, 0.8) has cosine 0.85 and loses to (0, 2.5) with
    // cosine 1, although it is nearer. In the air a flying enemy beats a grounded one and needs no
    // cone: (2, -1) lies behind the hero and still wins. Among flying ones the nearest wins, (-1,
    // -1) at 1.41 against (1.5, 1.5) at 2.12.
    for (SCase const& c : aCases)
    {
        SFight f;
        f.m_Hero.m_u32DynamicFlags = c.m_bAir ? IKHkHero::eDynInAir : 0u;
        for (int e = 0; e < 4; ++e)
        {
            CTestR5Enemy& enemy = f.m_aEnemy[e];
            // The fourth enemy stands 7 units up in every row. Where it is meant to be found its
            // horizontal distance is 2.9, so a reach measured in three dimensions would miss it.
            enemy.m_vPosition = CVector3(c.m_a[e].x, e == 3 ? 7.0f : 0.0f, c.m_a[e].z);
            enemy.m_bOnGround = c.m_a[e].m_bGround;
            enemy.m_bPunchable = c.m_a[e].m_bPunchable;
        }
        CKHkR5Enemy const* pExpected = c.m_iBest >= 0 ? &f.m_aEnemy[c.m_iBest] : nullptr;
        EXPECT_EQ(f.m_Hero.FindBestEnemyToPunch(), pExpected) << c.m_szWhat;
    }
    SFight f;
    // An enemy stands in reach, but the manager has no group to list it. The search has to notice
    // the empty slot and return null.
    f.m_Manager.m_apLevelObjects[0] = nullptr;
    f.m_aEnemy[0].m_vPosition = CVector3(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(f.m_Hero.FindBestEnemyToPunch(), nullptr) << "no enemy group";
}

// Finding an enemy in the way needs four things: the touched bit, a blocker that is an enemy, a
// position nearly straight ahead, and that it is not already the target. The angle is taken in
// three dimensions: (0.2, 0, 1) has cosine 0.98 and passes, while (1, 0, 1) and (0, 1, 1) both
// have 0.71 and fail.
TEST(CKHkR5HeroFightTest, EnemyInMyWayOnlyWhenBlockedAheadAndNotTheTarget)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    CTestR5Enemy& enemy = f.m_aEnemy[0];
    COtherHook other;
    struct SCase
    {
        char const* m_szWhat;
        bool m_bBlocked;
        IKSerializable* m_pBlocker;
        CVector3 m_vAt;
        bool m_bTarget;
        bool m_bFound;
    };
    SCase const aCases[] = {
        {"ahead", true, &enemy, CVector3(0.2f, 0.0f, 1.0f), false, true},
        {"not blocked", false, &enemy, CVector3(0.0f, 0.0f, 1.0f), false, false},
        {"beside", true, &enemy, CVector3(1.0f, 0.0f, 1.0f), false, false},
        {"above counts in three dimensions", true, &enemy, CVector3(0.0f, 1.0f, 1.0f), false, false},
        {"the target", true, &enemy, CVector3(0.0f, 0.0f, 1.0f), true, false},
        {"not an enemy", true, &other, CVector3(0.0f, 0.0f, 1.0f), false, false},
    };
    for (SCase const& c : aCases)
    {
        enemy.m_vPosition = c.m_vAt;
        hero.m_u32DynamicFlags = c.m_bBlocked ? IKHkHero::eDynTouchedKind2 : 0u;
        hero.m_pLastPushingOwner = c.m_pBlocker;
        hero.pFightTarget = c.m_bTarget ? &enemy : nullptr;
        EXPECT_EQ(hero.GetEnemyInMyWay(), c.m_bFound ? &enemy : nullptr) << c.m_szWhat;
    }
    // The last row but one or the last may leave a local object as the blocker. It is destroyed
    // before the fixture, so the pointer is cleared here.
    hero.m_pLastPushingOwner = nullptr;
}

// ---- Punch chain ----------------------------------------------------------------

TEST(CKHkR5HeroFightTest, PunchChainAdvancesWrapsAndFinishes)
{
    // Each row starts five punches in turn and writes down the chain index after each. On the
    // ground a chain of 3 gives 0, 1, 2 and wraps to 0; in the air the other length applies. A
    // length of 0 acts as 1, so the index stays 0.
    struct SCase
    {
        char const* m_szWhat;
        bool m_bAir;
        uint8_t m_u8Length, m_u8AirLength;
        uint8_t m_u8HitPoints, m_u8Finisher;
        char const* m_szIndices;  // index after each punch that starts
    };
    SCase const aCases[] = {
        {"ground chain of 3", false, 3, 2, 255, 0, "01201"},
        {"air chain of 2", true, 3, 2, 255, 0, "01010"},
        {"length 0 taken as 1", false, 0, 0, 255, 0, "00000"},
        {"a fatal blow: finisher offset + length", false, 3, 2, 7, 2, "55555"},
        {"a finisher past the animations keeps the punch", false, 3, 2, 7, 40, "00000"},
        {"no finisher in the air", true, 3, 2, 7, 2, "01010"},
    };
    for (SCase const& c : aCases)
    {
        SFight f;
        CFightHero& hero = f.m_Hero;
        hero.m_Record.b.ui8PunchChainLength = c.m_u8Length;
        hero.m_Record.b.ui8PunchChainLengthAir = c.m_u8AirLength;
        hero.m_u32DynamicFlags = c.m_bAir ? IKHkHero::eDynInAir : 0u;
        CTestR5Enemy& enemy = f.m_aEnemy[0];
        enemy.m_vPosition = CVector3(0.0f, 0.0f, 1.0f);
        enemy.m_bOnGround = !c.m_bAir;
        // 7 points are exactly the damage of a punch, so the blow is fatal and the finisher is
        // chosen: its offset 2 plus the chain length 3 gives index 5. With 255 points the plain
        // chain runs.
        enemy.m_u8HitPoints = c.m_u8HitPoints;
        enemy.m_u8Finisher = c.m_u8Finisher;
        if (c.m_bAir)
        {
            enemy.m_bOnGround = false;
        }
        hero.FightStatePunch(&f.m_Time, eStateEnter, 1);
        EXPECT_EQ(hero.GetFightAction(), 1) << c.m_szWhat;
        std::string sIndices;
        for (int i = 0; i < 5; ++i)
        {
            // The attack is pressed and the playing punch ends this frame.
            f.At(float(i), 0.1f);
            // At 0.95 of a one second animation and with a step of 0.1 the punch ends within this
            // frame. That is the moment when the chain may go on to its next punch.
            f.Play(hero, 31, 0.95f);
            // The attack is held in all five rounds. The playing bit is missing in the first,
            // which makes that punch open the chain at index 0, and is set afterwards so that the
            // later punches carry it on.
            hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionAttack | (i > 0 ? CKHkR5Hero::c_u32ActionPunchPlaying : 0u);
            hero.FightStatePunch(&f.m_Time, eStateUpdate, 1);
            EXPECT_NE(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionChainPunch, 0u) << c.m_szWhat << " " << i;
            // One digit per punch, which works because the indices in these rows stay below 10.
            sIndices += char('0' + hero.ui8PunchIndex);
        }
        EXPECT_EQ(sIndices, c.m_szIndices) << c.m_szWhat;
        EXPECT_EQ(hero.pFightTarget, &enemy) << c.m_szWhat;
    }
}

// Walks through a punch that is not followed up in time: the first punch, the end after the
// window, the recovery animation 37, and a new attack that interrupts the recovery.
TEST(CKHkR5HeroFightTest, PunchAfterTheChainWindowEndsWithTheRecovery)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    hero.m_Record.bPunchRecovery = 1;
    hero.SetFightAction(1);
    // The attack pressed at 0; the punch ends at 1.0, past the 0.5 s window.
    f.At(0.0f, 0.1f);
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionAttack;
    hero.FightStatePunch(&f.m_Time, eStateUpdate, 1);
    ASSERT_NE(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionChainPunch, 0u) << "the first punch starts";
    // The fight state only raises the chain bit; the animation state reads it and starts animation
    // 31. Each step of this test therefore calls the fight state first and the animation state
    // after it.
    hero.AnimStatePunch(&f.m_Time, eStateEnter, 8);
    EXPECT_EQ(hero.m_u16CurrentAnim, 31);
    hero.ui32ActionFlags &= ~(CKHkR5Hero::c_u32ActionChainPunch | CKHkR5Hero::c_u32ActionAttack);  // released
    // At second 1.0 the last punch lies 0.7 s back, more than the chain window of 0.5 s. The end
    // of the animation then starts no new punch although the chain is not complete.
    hero.fLastPunchTime = 0.3f;
    f.At(1.0f, 0.1f);
    f.Play(hero, 31, 0.95f);
    hero.FightStatePunch(&f.m_Time, eStateUpdate, 1);
    EXPECT_EQ(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionChainPunch, 0u) << "no new punch after the window";
    EXPECT_TRUE(hero.EvaluateAnimStatePunch(&f.m_Time, 8)) << "on the ground with the recovery";
    hero.AnimStatePunch(&f.m_Time, eStateUpdate, 8);
    EXPECT_EQ(hero.m_u16CurrentAnim, 37);
    EXPECT_EQ(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionPunchPlaying, 0u);
    // Pressed again: a new chain at index 0.
    hero.ui8PunchIndex = 2;
    f.At(1.1f, 0.1f);
    hero.ui32ActionFlags |= CKHkR5Hero::c_u32ActionAttack;
    hero.FightStatePunch(&f.m_Time, eStateUpdate, 1);
    EXPECT_EQ(hero.ui8PunchIndex, 0);
    EXPECT_NE(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionChainPunch, 0u);
    hero.AnimStatePunch(&f.m_Time, eStateUpdate, 8);
    EXPECT_EQ(hero.m_u16CurrentAnim, 31) << "the recovery gives way to the chained punch";
}

TEST(CKHkR5HeroFightTest, PunchRowsGateOnTheRecordImpactDeathAndThePotion)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bAllowed;
        uint32_t m_u32Dyn, m_u32Action, m_u32Fight;
        uint8_t m_u8Speed;
        uint16_t m_u16Anim;
        bool m_bPunch, m_bPotionPunch;
    };
    // Two conditions are needed for the potion punch besides the attack: the potion and the
    // corridor flag. They are set together here, and the rows vary speed, air and animation.
    uint32_t const uAttack = CKHkR5Hero::c_u32ActionAttack;
    uint32_t const uPotion = CKHkR5Hero::c_u32FightPotion | CKHkR5Hero::c_u32FightCorridor;
    SCase const aCases[] = {
        {"attack", true, 0, uAttack, 0, 0, 0, true, false},
        {"no attack, no punch playing", true, 0, 0, 0, 0, 0, false, false},
        {"a punch playing", true, 0, CKHkR5Hero::c_u32ActionPunchPlaying, 0, 0, 31, true, false},
        {"not allowed", false, 0, uAttack, 0, 0, 0, false, false},
        {"impact", true, IKHkHero::eDynImpact, uAttack, 0, 0, 0, false, false},
        {"dead", true, 0, uAttack | CKHkR5Hero::c_u32ActionDead, 0, 0, 0, false, false},
        {"potion, walking", true, 0, uAttack, uPotion, 1, 0, true, false},
        {"potion, running", true, 0, uAttack, uPotion, 2, 0, false, true},
        {"potion, base animation 14", true, 0, uAttack, uPotion, 0, 14, false, false},
        {"potion, running in the air", true, IKHkHero::eDynInAir, uAttack, uPotion, 2, 0, true, false},
        {"potion punch playing", true, 0, 0, uPotion, 2, 41, false, true},
    };
    // Punch and potion punch exclude each other in every row. Under the potion, speed mode 1 or
    // being in the air gives the plain punch, speed mode 2 on the ground gives the potion punch,
    // and base animation 14 gives neither. Once animation 31 or 41 plays, the state goes on
    // without the attack being pressed.
    for (SCase const& c : aCases)
    {
        SFight f;
        CFightHero& hero = f.m_Hero;
        hero.m_Record.bPunchAllowed = c.m_bAllowed ? 1 : 0;
        hero.m_u32DynamicFlags = c.m_u32Dyn;
        hero.ui32ActionFlags = c.m_u32Action;
        hero.ui32FightFlags = c.m_u32Fight;
        hero.m_u8SpeedMode = c.m_u8Speed;
        hero.m_u16CurrentAnim = c.m_u16Anim;
        EXPECT_EQ(hero.EvaluateFightStatePunch(&f.m_Time, 1), c.m_bPunch) << c.m_szWhat;
        EXPECT_EQ(hero.EvaluateFightStatePotionPunch(&f.m_Time, 2), c.m_bPotionPunch) << c.m_szWhat;
    }
}

// A follower has no pad, so evaluating its punch state also decides whether it attacks and sets
// the attack bit itself. The table checks the two results apart: with its target at 2.5 the bit is
// set and still no punch starts.
TEST(CKHkR5HeroFightTest, FollowerAttacksTheEnemyInItsWayAndPunchesOnlyWithinTwoUnits)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bShield;
        uint8_t m_u8Strength;
        bool m_bPotion, m_bLeadersTarget;
        float m_fTargetZ;
        bool m_bAttack, m_bPunch;
    };
    SCase const aCases[] = {
        {"an enemy in the way within reach", false, 0, false, false, 1.0f, true, true},
        {"its target beyond 2 units", false, 0, false, false, 2.5f, true, false},
        {"a strong shield", true, 3, false, false, 1.0f, false, false},
        {"a weak shield", true, 2, false, false, 1.0f, true, true},
        {"a strong shield under the potion", true, 3, true, false, 1.0f, true, true},
        {"the leader's target", false, 0, false, true, 1.0f, false, false},
    };
    for (SCase const& c : aCases)
    {
        SFight f;
        CFightHero& follower = f.m_Other;
        CTestR5Enemy& enemy = f.m_aEnemy[1];
        enemy.m_vPosition = CVector3(0.0f, 0.0f, 1.0f);
        enemy.m_bShield = c.m_bShield;
        // Strength 3 keeps a follower from attacking and strength 2 does not. Under the potion the
        // shield no longer matters.
        enemy.m_u8ShieldStrength = c.m_u8Strength;
        // A follower leaves the leader's target alone, even when that enemy stands in its way.
        f.m_Hero.pFightTarget = c.m_bLeadersTarget ? &enemy : nullptr;
        follower.m_u32DynamicFlags = IKHkHero::eDynTouchedKind2;
        follower.m_pLastPushingOwner = &enemy;
        follower.ui32FightFlags = c.m_bPotion ? CKHkR5Hero::c_u32FightPotion : 0u;
        // The target is another enemy than the one in the way. The distance to the target decides
        // the punch, and the enemy in the way decides the attack.
        f.m_aEnemy[2].m_vPosition = CVector3(0.0f, 0.0f, c.m_fTargetZ);
        follower.pFightTarget = &f.m_aEnemy[2];
        EXPECT_EQ(follower.EvaluateFightStatePunch(&f.m_Time, 1), c.m_bPunch) << c.m_szWhat;
        EXPECT_EQ((follower.ui32ActionFlags & CKHkR5Hero::c_u32ActionAttack) != 0, c.m_bAttack) << c.m_szWhat;
        follower.m_pLastPushingOwner = nullptr;
    }
}

// ---- Catch, throw and whip ------------------------------------------------------

namespace
{
// The catch row's place in the hero's sorted fight table.
uint8_t CatchRow(CKHkR5Hero const& a_Hero)
{
    // The table is sorted by priority, so a row's number changes when states are added. Searching
    // for priority 25 keeps the tests independent of it, and 255 means that no such row exists.
    for (uint8_t i = 0; i < CKHkR5Hero::c_u8FightStateCount; ++i)
    {
        if (a_Hero.m_pSortedFightStates[i].m_u8Priority == 25)
        {
            return i;
        }
    }
    return 255;
}

// A stunned enemy of a squad, on the ground, ready to be seized.
void Stun(CTestR5Enemy& a_rEnemy, CVector3 const& a_vAt)
{
    // Static, so its address stays valid after the call and all stunned enemies share it. Only the
    // pointer is needed; a null squad makes an enemy count as gone, as the smash test shows.
    static CKHkR5Enemy s_Squad;  // any object stands for the squad that spawned it
    a_rEnemy.m_vPosition = a_vAt;
    a_rEnemy.m_bStone = true;
    a_rEnemy.m_u8State = CKHkR5Enemy::eStateStoned;
    a_rEnemy.m_pSquad = &s_Squad;
    // Wipes leftovers such as killed, held or thrown, so the enemy can be seized whatever the test
    // did with it before.
    a_rEnemy.m_u32Flags = 0;
}

// The fight fixture with the game manager's mechanism group holding a_Mecas.
struct SLockLevel
{
    // Puts a mechanism group into the manager's slot 2 for the lifetime of this object. The group
    // is set up with PostLoad first and filled afterwards. It keeps plain pointers, so the
    // mechanisms must be declared before this object and outlive it.
    SLockLevel(SFight& a_rFight, std::vector<CLockMeca*> const& a_Mecas) : m_rFight(a_rFight)
    {
        a_rFight.m_Manager.m_apLevelObjects[2] = &m_Group;
        m_Group.PostLoad(eSerializationLevel);
        for (CLockMeca* pMeca : a_Mecas)
        {
            m_Group.AddMecaToList(pMeca);
        }
    }
    ~SLockLevel()
    {
        // The manager lets go of the group before the group is destroyed. The next row, or the
        // fixture's destructor, then finds an empty slot.
        m_rFight.m_Manager.m_apLevelObjects[2] = nullptr;
        m_Group.Destroy();
    }
    SFight& m_rFight;
    CKGrpMeca m_Group;
};
}  // namespace

TEST(CKHkR5HeroFightTest, ACatchInTheVoidPlaysItsAnimationAndEndsWithIt)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    hero.m_Record.bCatchAllowed = 1;
    hero.m_Record.t.fCatchRadius = 3.0f;
    hero.m_Record.b.ui8CatchAngle = 90;
    // Only stunned enemies can be caught. This one is within reach on purpose, to show that the
    // catch still finds nobody and becomes action 3, the grab at nothing.
    f.m_aEnemy[0].m_vPosition = CVector3(0.0f, 0.0f, 1.0f);  // in reach, but not stunned
    uint8_t const u8Row = CatchRow(hero);
    ASSERT_NE(u8Row, 255);
    EXPECT_FALSE(hero.EvaluateFightStateCatch(&f.m_Time, u8Row)) << "catch not pressed";
    hero.ui32ActionFlags |= CKHkR5Hero::c_u32ActionCatch;
    EXPECT_TRUE(hero.EvaluateFightStateCatch(&f.m_Time, u8Row));
    f.m_Other.ui32ActionFlags |= CKHkR5Hero::c_u32ActionCatch;
    EXPECT_FALSE(f.m_Other.EvaluateFightStateCatch(&f.m_Time, u8Row)) << "only the leader catches";
    // Changing the state through the engine runs the state's entry, which searches for an enemy
    // and chooses between action 3 and action 4.
    hero.m_FightEngine.Change(&hero, &f.m_Time, u8Row);
    EXPECT_EQ(hero.GetFightAction(), 3);
    EXPECT_EQ(hero.pFightTarget, nullptr);
    EXPECT_EQ(hero.pStonedEnemy, nullptr);
    EXPECT_EQ(f.m_aEnemy[0].m_u32Flags & CKHkR5Enemy::eFlagHeldStoned, 0u) << "no enemy is stunned";
    EXPECT_TRUE(hero.EvaluateAnimStateCatch(&f.m_Time, 10));
    hero.AnimStateCatch(&f.m_Time, eStateEnter, 10);
    EXPECT_EQ(hero.m_u16CurrentAnim, 42);
    hero.ui32ActionFlags = 0;
    // With the key released the state carries itself on. For a catch at nothing the end of the
    // animation is the only thing that stops it.
    EXPECT_TRUE(hero.EvaluateFightStateCatch(&f.m_Time, u8Row)) << "until its animation ends";
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    EXPECT_FALSE(hero.EvaluateFightStateCatch(&f.m_Time, u8Row));
}

// Follows a catch through its actions: 4 reaches for the enemy, 5 takes it and 6 holds it. The end
// of an animation moves it on each time. The fight state changes the action and the animation
// state then picks the matching animation, 43, 44 and 46.
TEST(CKHkR5HeroFightTest, ACatchReachesTakesAndHoldsTheNearestStunnedEnemyInItsCone)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    SR5HeroRecord& r = hero.m_Record;
    r.bCatchAllowed = 1;
    r.t.fCatchRadius = 3.0f;
    r.b.ui8CatchAngle = 90;
    r.t.fCatchApproachSpeed = 4.0f;
    r.t.fHoldDurationStart = 2.0f;
    r.t.fHoldAnimSpeedIdle = 0.5f;
    r.b.ui8WhipMax = 3;
    Stun(f.m_aEnemy[0], CVector3(0.0f, 0.0f, 2.5f));  // in the cone, farther
    Stun(f.m_aEnemy[1], CVector3(2.0f, 0.0f, 0.5f));  // nearer, outside the 45 degree half-cone
    Stun(f.m_aEnemy[2], CVector3(0.0f, 0.0f, 1.5f));  // nearest in the cone
    f.m_aEnemy[3].m_vPosition = CVector3(0.0f, 0.0f, 0.5f);  // nearer still, not stunned
    // Enemy 1 is 2.06 away but 76 degrees off, outside the 45 allowed. Enemy 3 is nearest and not
    // stunned. Of the two left, 1.5 beats 2.5.
    EXPECT_EQ(hero.FindBestEnemyToCatch(), &f.m_aEnemy[2]);
    CTestR5Enemy& enemy = f.m_aEnemy[2];
    hero.ui32ActionFlags |= CKHkR5Hero::c_u32ActionCatch;
    uint8_t const u8Row = CatchRow(hero);
    hero.m_FightEngine.Change(&hero, &f.m_Time, u8Row);
    EXPECT_EQ(hero.GetFightAction(), 4);
    EXPECT_EQ(hero.pFightTarget, &enemy);
    EXPECT_EQ(hero.pStonedEnemy, &enemy);
    EXPECT_NE(enemy.m_u32Flags & CKHkR5Enemy::eFlagHeldStoned, 0u);
    // The approach speed of the record is taken over as the hero's speed, and the push direction
    // points at the enemy. Both are set on entry, before the first update.
    EXPECT_EQ(hero.m_fHorizontalSpeed, 4.0f);
    EXPECT_EQ(hero.m_Impulse.m_vPushDirection, CVector3(0.0f, 0.0f, 1.0f));
    EXPECT_NE(hero.m_u32ControlFlags & CKHkR5Hero::c_u32ControlNextLeader, 0u);
    hero.AnimStateCatch(&f.m_Time, eStateEnter, 10);
    EXPECT_EQ(hero.m_u16CurrentAnim, 43);
    // The reach ends: the enemy is taken, its whip count back to 0.
    enemy.m_u8WhipCount = 2;
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    hero.FightStateCatch(&f.m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(hero.GetFightAction(), 5);
    EXPECT_EQ(enemy.m_u8WhipCount, 0);
    EXPECT_NE(enemy.m_u32Flags & CKHkR5Enemy::eFlagTaken, 0u);
    EXPECT_EQ(enemy.m_u8NextAnim, 10);
    hero.AnimStateCatch(&f.m_Time, eStateUpdate, 10);
    EXPECT_EQ(hero.m_u16CurrentAnim, 44);
    // The take ends: the hold starts.
    f.At(5.0f);
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    hero.FightStateCatch(&f.m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(hero.GetFightAction(), 6);
    EXPECT_EQ(enemy.m_u8NextAnim, 11);
    // The hold's duration is measured from this moment, so it has to be the time at which holding
    // begins and not the time of the catch.
    EXPECT_EQ(hero.fHoldStartTime, 5.0f);
    EXPECT_EQ(hero.fHoldAnimSpeed, 0.5f);
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    hero.AnimStateCatch(&f.m_Time, eStateUpdate, 10);
    EXPECT_EQ(hero.m_u16CurrentAnim, 46);
    // A stunned enemy that woke up before the reach ended is not taken.
    SFight g;
    Stun(g.m_aEnemy[0], CVector3(0.0f, 0.0f, 1.0f));
    g.m_Hero.m_Record = r;
    g.m_Hero.ui32ActionFlags |= CKHkR5Hero::c_u32ActionCatch;
    g.m_Hero.m_FightEngine.Change(&g.m_Hero, &g.m_Time, u8Row);
    ASSERT_EQ(g.m_Hero.GetFightAction(), 4);
    // The enemy is checked again at the end of the reach, not only when it was chosen. Having
    // woken, it is dropped as target and the state has nothing left to go on for.
    g.m_aEnemy[0].m_bStone = false;
    g.m_Hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    g.m_Hero.FightStateCatch(&g.m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(g.m_Hero.pFightTarget, nullptr);
    EXPECT_FALSE(g.m_Hero.EvaluateFightStateCatch(&g.m_Time, u8Row)) << "the move ends";
}

TEST(CKHkR5HeroFightTest, WhipWindowWrapsAndEqualBoundsGiveNone)
{
    struct SCase
    {
        float m_fPhase, m_fStart, m_fEnd;
        bool m_bIn;
    };
    // With a start above the end the window runs over the loop's seam: [0.8, 0.2] holds 0.9 and
    // 0.1 but not 0.5. In the normal order the start itself belongs to it. Equal bounds mean no
    // window, so a record left at zero allows no whip.
    SCase const aCases[] = {
        {0.9f, 0.8f, 0.2f, true},  {0.1f, 0.8f, 0.2f, true},  {0.5f, 0.8f, 0.2f, false},
        {0.5f, 0.2f, 0.8f, true},  {0.9f, 0.2f, 0.8f, false}, {0.2f, 0.2f, 0.8f, true},
        {0.5f, 0.5f, 0.5f, false}, {0.0f, 0.0f, 0.0f, false},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(CKHkR5Hero::IsInWhipWindow(c.m_fPhase, c.m_fStart, c.m_fEnd), c.m_bIn)
            << c.m_fPhase << " in [" << c.m_fStart << ", " << c.m_fEnd << "]";
    }
}

TEST(CKHkR5HeroFightTest, HoldingWhipsInTheWindowAndTheWhipCountStopsBelowTheMaximum)
{
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8WhipMax;
        uint8_t m_u8CountBefore;
        uint8_t m_u8EnemyBefore;
        uint8_t m_u8CountAfter;
        uint8_t m_u8EnemyAfter;
        uint8_t m_u8EnemyAnim;
    };
    // Hero and enemy count separately. The hero's count picks the holding loop and stops at the
    // maximum less one, so with a maximum of 3 it goes from 2 to 2. The enemy's count goes on, 2
    // to 3, since it is measured against the profile's limit. A maximum of 0 leaves the hero at 0.
    SCase const aCases[] = {
        {"the first whip", 3, 0, 0, 1, 1, 12},
        {"a later whip", 3, 1, 1, 2, 2, 11},
        {"the count stops at the maximum less one", 3, 2, 2, 2, 3, 11},
        {"no loops in the record: the count stays 0", 0, 0, 0, 0, 1, 12},
        {"the whip that reaches the profile's limit", 5, 2, 2, 3, 3, 11},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SFight f;
        CFightHero& hero = f.m_Hero;
        SR5HeroRecord& r = hero.m_Record;
        r.b.ui8WhipMax = c.m_u8WhipMax;
        r.t.fWhipPhaseStart = 0.8f;
        r.t.fWhipPhaseEnd = 0.2f;
        // Long enough that the hold cannot run out while the whip is being tested.
        r.t.fHoldDurationStart = r.t.fHoldDurationMax = hero.fHoldDuration = 100.0f;
        r.t.fWhipAnimBlend = 0.25f;
        CTestR5Enemy& enemy = f.m_aEnemy[0];
        Stun(enemy, CVector3(0.0f, 0.0f, 1.0f));
        hero.pFightTarget = &enemy;
        hero.SetFightAction(6);
        hero.fHoldStartTime = 0.0f;
        hero.ui8WhipCount = c.m_u8CountBefore;
        enemy.m_u8WhipCount = c.m_u8EnemyBefore;
        // Attack pressed at phase 0.5: asked for, not started.
        f.Play(hero, 46, 0.5f);
        hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionAttack;
        hero.FightStateCatch(&f.m_Time, eStateUpdate, 6);
        EXPECT_EQ(hero.GetFightAction(), 6);
        EXPECT_NE(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionWhipRequested, 0u);
        // The loop reaches the window: the whip starts.
        hero.ui32ActionFlags &= ~CKHkR5Hero::c_u32ActionAttack;
        f.Play(hero, 46, 0.9f);
        hero.FightStateCatch(&f.m_Time, eStateUpdate, 6);
        EXPECT_EQ(hero.GetFightAction(), 7);
        EXPECT_EQ(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionWhipRequested, 0u);
        EXPECT_EQ(enemy.m_u8NextAnim, 13);
        hero.AnimStateCatch(&f.m_Time, eStateUpdate, 10);
        EXPECT_EQ(hero.m_u16CurrentAnim, 45);
        // The whip ends.
        f.m_Host.m_uWhipLimit = 3;
        hero.m_Log.clear();
        hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
        hero.FightStateCatch(&f.m_Time, eStateUpdate, 6);
        EXPECT_EQ(hero.GetFightAction(), 6);
        EXPECT_EQ(hero.ui8WhipCount, c.m_u8CountAfter);
        EXPECT_EQ(enemy.m_u8WhipCount, c.m_u8EnemyAfter);
        EXPECT_EQ(enemy.m_u8NextAnim, c.m_u8EnemyAnim);
        EXPECT_EQ(hero.Take(), "whip");
        // Back into the holding loop of the new count, part-way through.
        hero.AnimStateCatch(&f.m_Time, eStateUpdate, 10);
        // The holding loops follow one another from 46, one for each whip counted by the hero:
        // count 2 plays animation 48.
        EXPECT_EQ(hero.m_u16CurrentAnim, 46 + c.m_u8CountAfter);
        // The loop is entered at the record's blend value of 0.25 and not at its start. With
        // animations of one second, the time and the part of the loop are the same number.
        EXPECT_FLOAT_EQ(f.m_Node.m_fTime, 0.25f);
    }
}

TEST(CKHkR5HeroFightTest, AHoldLoopPastTheHerosAnimationsKeepsTheCurrentOne)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    // A high maximum, so that the count of 25 counts as valid. Only the number of animations then
    // stands in the way, and the hero keeps animation 45.
    hero.m_Record.b.ui8WhipMax = 40;
    hero.SetFightAction(6);
    hero.ui8WhipCount = 25;  // loop 71, past the 66 animations
    f.Play(hero, 45, 0.99f);
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    hero.AnimStateCatch(&f.m_Time, eStateUpdate, 10);
    EXPECT_EQ(hero.m_u16CurrentAnim, 45);
}

TEST(CKHkR5HeroFightTest, TheHoldEndsOnItsDurationOrTheWhipLimitAndThePotionStretchesIt)
{
    struct SCase
    {
        char const* m_szWhat;
        float m_fNow;
        uint8_t m_u8Whips;
        bool m_bPotion;
        bool m_bThrownAway;
    };
    // The limits are inclusive: at second 2.0 a hold of 2 s is over, and 2 whips reach a limit of
    // 2. Under the potion the duration becomes the maximum of 5 s, so second 4 is still held and
    // second 6 is not.
    SCase const aCases[] = {
        {"within its duration", 1.5f, 0, false, false},
        {"its duration reached", 2.0f, 0, false, true},
        {"whipped up to the profile's limit", 0.5f, 2, false, true},
        {"under the potion the maximum holds", 4.0f, 0, true, false},
        {"under the potion past the maximum", 6.0f, 0, true, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SFight f;
        f.m_Host.m_uWhipLimit = 2;
        f.m_Potion.m_bActive = c.m_bPotion;
        CFightHero& hero = f.m_Hero;
        SR5HeroRecord& r = hero.m_Record;
        r.t.fHoldDurationMax = 5.0f;
        r.t.fHoldAnimSpeedActive = 2.0f;
        r.t.fHoldAnimSpeedIdle = 1.0f;
        r.t.fHoldHitWindow = 0.1f;
        // Has to run before the hold is set up. The hero learns about the potion in UpdateFight,
        // and FightStateCatch afterwards looks only at the hero's own flag.
        hero.UpdateFight(&f.m_Time);  // reads the potion
        CTestR5Enemy& enemy = f.m_aEnemy[0];
        Stun(enemy, CVector3(0.0f, 0.0f, 1.0f));
        enemy.m_u8WhipCount = c.m_u8Whips;
        hero.pFightTarget = &enemy;
        hero.SetFightAction(6);
        hero.fHoldStartTime = 0.0f;
        hero.fHoldDuration = 2.0f;
        hero.fHoldAnimSpeed = 1.0f;
        f.At(c.m_fNow);
        hero.FightStateCatch(&f.m_Time, eStateUpdate, 6);
        // Ending the hold makes the leader throw the enemy away. That clears the target and kills
        // the enemy in the same step, so both are tested with one flag.
        EXPECT_EQ(hero.pFightTarget == nullptr, c.m_bThrownAway);
        EXPECT_EQ((enemy.m_u32Flags & IKHkEnemy::eLifeKilled) != 0, c.m_bThrownAway);
        if (c.m_bPotion)
        {
            EXPECT_EQ(hero.fHoldDuration, 5.0f);
            EXPECT_EQ(hero.fHoldAnimSpeed, 2.0f);
        }
    }
}

TEST(CKHkR5HeroFightTest, AHitWithTheHeldEnemySpeedsTheLoopAndStretchesTheHold)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    SR5HeroRecord& r = hero.m_Record;
    r.t.fHoldDurationMax = 3.0f;
    r.t.fHoldDurationStep = 0.5f;
    r.t.fHoldAnimSpeedIdle = 1.0f;
    r.t.fHoldAnimSpeedActive = 2.0f;
    r.t.fHoldAnimSpeedRate = 3.0f;
    r.t.fHoldHitWindow = 0.25f;
    CTestR5Enemy& enemy = f.m_aEnemy[0];
    Stun(enemy, CVector3(0.0f, 0.0f, 1.0f));
    hero.pFightTarget = &enemy;
    hero.SetFightAction(6);
    hero.fHoldStartTime = 0.0f;
    hero.fHoldDuration = 2.0f;
    hero.fHoldAnimSpeed = 1.0f;
    f.At(1.0f, 0.1f);
    hero.ui32FightFlags |= CKHkR5Hero::c_u32FightHeldEnemyHit;
    hero.FightStateCatch(&f.m_Time, eStateUpdate, 6);
    EXPECT_EQ(hero.fHoldHitTime, 1.0f);
    // The loop speeds up by rate times step: 1.0 + 3 x 0.1 = 1.3. The duration grows by its full
    // step of 0.5 in the same frame, from 2.0 to 2.5, without being scaled by the time.
    EXPECT_FLOAT_EQ(hero.fHoldAnimSpeed, 1.3f);
    EXPECT_FLOAT_EQ(hero.fHoldDuration, 2.5f);
    hero.ui32FightFlags = 0;
    // Only 0.1 s after the hit and so within the window of 0.25 s: without a new hit the speed
    // rises again to 1.6 and the duration to 3.0, its maximum.
    f.At(1.1f, 0.1f);
    hero.FightStateCatch(&f.m_Time, eStateUpdate, 6);
    EXPECT_FLOAT_EQ(hero.fHoldDuration, 3.0f) << "up to the maximum";
    // Now 0.5 s after the hit. The speed falls by the same 0.3, from 1.6 back to 1.3, while the
    // duration that was gained is kept.
    f.At(1.5f, 0.1f);
    hero.FightStateCatch(&f.m_Time, eStateUpdate, 6);
    EXPECT_FLOAT_EQ(hero.fHoldAnimSpeed, 1.3f) << "back towards idle past the window";
    EXPECT_FLOAT_EQ(hero.fHoldDuration, 3.0f);
}

TEST(CKHkR5HeroFightTest, SendConeByDistanceAndAngles)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    hero.m_vWantedDirection = CVector3(0.0f, 0.0f, 1.0f);
    hero.m_Record.t.fSendLockDistance = 1.0f;
    hero.m_Record.b.ui8SendAngleA = 20;   // 10 degrees each side
    hero.m_Record.b.ui8SendAngleB = 120;  // 60 degrees each side
    // The cone is the wider of 10 degrees and atan(1/L), L being the distance, but not wider than
    // 60. At (1, 0, 5) L is 5.1 and gives 11.1 degrees, just under the 11.3 needed. At (0.5, 0, 1)
    // L is 1.12 and gives 41.8, enough for 26.6.
    struct SCase
    {
        CVector3 m_vAt;
        bool m_bIn;
        float m_fAngleDegrees;
    };
    SCase const aCases[] = {
        {{0.0f, 0.0f, 5.0f}, true, 0.0f},
        {{1.0f, 0.0f, 5.0f}, false, 11.3099f},  // past both atan(1/L) and 10 degrees
        {{0.5f, 0.0f, 1.0f}, true, 26.5651f},   // near: atan(1/L) widens the cone
        {{1.0f, 0.0f, 0.5f}, false, 63.4349f},  // near, but past 60 degrees
        {{0.0f, 0.0f, 0.0f}, false, 180.0f},    // on the hero: angle pi
    };
    for (SCase const& c : aCases)
    {
        // Both results start at -1 to show that they are written even when the position is
        // refused. At the hero's own place there is no direction; the answer is then an angle of
        // 180 degrees and a distance of 0.
        float fAngle = -1.0f;
        float fDistance = -1.0f;
        EXPECT_EQ(hero.IsPositionInLockForSend(c.m_vAt, fAngle, fDistance), c.m_bIn) << c.m_vAt.x << " " << c.m_vAt.z;
        EXPECT_NEAR(fAngle * 180.0f / 3.14159265f, c.m_fAngleDegrees, 1e-3f);
        EXPECT_FLOAT_EQ(fDistance, KVec::Length(c.m_vAt));
    }
}

TEST(CKHkR5HeroFightTest, ALockableMechanismBeatsEveryEnemyThenTheHighestAnswerThenTheSmallerAngle)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    hero.m_vWantedDirection = CVector3(0.0f, 0.0f, 1.0f);
    // Both angles at 90 give a cone of 45 degrees on each side at any distance. The table is then
    // only about who wins and not about who is inside.
    hero.m_Record.b.ui8SendAngleA = 90;
    hero.m_Record.b.ui8SendAngleB = 90;
    f.m_aEnemy[0].m_vPosition = CVector3(0.0f, 0.0f, 4.0f);  // straight ahead
    f.m_aEnemy[1].m_vPosition = CVector3(0.5f, 0.0f, 4.0f);
    EXPECT_EQ(hero.FindBestEnemyOrMecaToSendEnemyOn(), &f.m_aEnemy[0]) << "no mechanism group: the enemies";
    // The first argument is the mechanism's answer to being locked and works as its rank. This one
    // stands 27 degrees off, while the enemy is straight ahead at 0, and it still wins.
    CLockMeca aside(1, CVector3(2.0f, 0.0f, 4.0f));
    CLockMeca ahead(1, CVector3(0.5f, 0.0f, 4.0f));
    CLockMeca aheadRank4(4, CVector3(2.5f, 0.0f, 4.0f));
    CLockMeca refusing(0, CVector3(0.0f, 0.0f, 4.0f));
    CLockMeca behind(9, CVector3(0.0f, 0.0f, -4.0f));
    struct SCase
    {
        char const* m_szWhat;
        std::vector<CLockMeca*> m_Mecas;
        IKHook const* m_pExpected;
    };
    SCase const aCases[] = {
        {"a mechanism at a wider angle beats the enemy straight ahead", {&aside}, &aside},
        {"equal answers: the smaller angle", {&aside, &ahead}, &ahead},
        {"the higher answer whatever the angle", {&ahead, &aheadRank4}, &aheadRank4},
        {"an answer of 0 and one out of the cone count for nothing", {&refusing, &behind}, &f.m_aEnemy[0]},
    };
    for (SCase const& c : aCases)
    {
        // The group exists for this row only and leaves the manager again at the end of the loop
        // body. The search itself changes nothing on the hero, so one fixture serves all rows.
        SLockLevel level(f, c.m_Mecas);
        EXPECT_EQ(hero.FindBestEnemyOrMecaToSendEnemyOn(), c.m_pExpected) << c.m_szWhat;
    }
}

TEST(CKHkR5HeroFightTest, AThrowGoesToTheLockTargetOrAlongTheInputAndCountsALaunchOntoAMechanism)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bMeca;
        bool m_bEnemy;
        unsigned m_uLaunched;
    };
    SCase const aCases[] = {
        {"onto a mechanism", true, true, 1},
        {"onto an enemy of a squad", false, true, 0},
        {"nothing in the cone", false, false, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SFight f;
        CFightHero& hero = f.m_Hero;
        // The input points along x while the hero faces z. The throw has to follow the input, and
        // the held enemy, which stands along z, is outside the cone.
        hero.m_vWantedDirection = CVector3(1.0f, 0.0f, 0.0f);
        hero.m_Record.b.ui8SendAngleA = hero.m_Record.b.ui8SendAngleB = 60;
        hero.m_Record.t.fHoldDurationStart = hero.fHoldDuration = 100.0f;
        CTestR5Enemy& held = f.m_aEnemy[0];
        Stun(held, CVector3(0.0f, 0.0f, 0.5f));
        // Positions on the negative side lie behind the input direction. They take the enemy or
        // the mechanism out of the cone without changing anything else in the scene.
        Stun(f.m_aEnemy[1], CVector3(c.m_bEnemy ? 3.0f : -3.0f, 0.0f, 0.0f));
        CLockMeca meca(2, CVector3(c.m_bMeca ? 4.0f : -4.0f, 0.0f, 0.5f));
        SLockLevel level(f, {&meca});
        hero.pFightTarget = &held;
        hero.SetFightAction(6);
        hero.fHoldStartTime = 0.0f;
        hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionShoot;
        hero.FightStateCatch(&f.m_Time, eStateUpdate, 6);
        EXPECT_EQ(hero.pFightTarget, nullptr);
        EXPECT_EQ(hero.pThrownEnemy, &held);
        // The enemy is remembered twice, as thrown and as sent. The send target is set for a
        // mechanism only, and a throw at nothing leaves the enemy with a null target.
        EXPECT_EQ(hero.pSentEnemy, &held);
        EXPECT_NE(held.m_u32Flags & CKHkR5Enemy::eFlagThrown, 0u);
        EXPECT_EQ(held.m_pThrowTarget, c.m_bMeca    ? static_cast<IKHook*>(&meca)
                                       : c.m_bEnemy ? static_cast<IKHook*>(&f.m_aEnemy[1])
                                                    : nullptr);
        EXPECT_EQ(hero.pSendTarget, c.m_bMeca ? &meca : nullptr);
        // The launch is counted for a throw onto a mechanism. Hitting an enemy of a squad does not
        // add to it.
        EXPECT_EQ(f.m_Host.m_uLaunched, c.m_uLaunched);
    }
}

TEST(CKHkR5HeroFightTest, TheCatchsEndKillsTheLeadersEnemyAndSendsAFollowersToTheLeader)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bLeader;
        bool m_bHammer;
    };
    SCase const aCases[] = {
        {"the leader throws it away, killed", true, false},
        {"a follower throws it to the leader", false, false},
        {"a power hammer keeps it", true, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SFight f;
        CFightHero& hero = c.m_bLeader ? f.m_Hero : f.m_Other;
        CTestR5Enemy& held = f.m_aEnemy[0];
        Stun(held, CVector3(0.0f, 0.0f, 0.5f));
        hero.pFightTarget = &held;
        hero.pStonedEnemy = &held;
        held.ExtSetEnemyStoned(true);
        hero.SetFightAction(6);
        // These two flags and the stunned mark are what the catch leaves on hero and enemy. They
        // are set by hand because the test goes straight to the leaving step.
        hero.m_u32DynamicFlags |= CKHkR5Hero::c_u32DynamicDeadStill;
        hero.m_u32ControlFlags |= CKHkR5Hero::c_u32ControlNextLeader;
        hero.ui32ActionFlags = c.m_bHammer ? CKHkR5Hero::c_u32ActionHammerKeepsEnemy : 0u;
        // Leaving the state decides what becomes of the enemy in hand. The leader throws it
        // without a target and it dies; a follower throws it to the leader, who gets it as his
        // thrown enemy, and marks a smash pass. With the hammer bit set neither happens, since the
        // next state needs the enemy alive.
        hero.FightStateCatch(&f.m_Time, eStateLeave, 0);
        bool const bKilled = (held.m_u32Flags & IKHkEnemy::eLifeKilled) != 0;
        EXPECT_EQ(bKilled, c.m_bLeader && !c.m_bHammer);
        EXPECT_EQ(held.m_pThrowTarget, c.m_bLeader ? nullptr : static_cast<IKHook*>(&f.m_Hero));
        EXPECT_EQ(f.m_Hero.pThrownEnemy, c.m_bLeader ? nullptr : &held);
        EXPECT_EQ((hero.ui32FightFlags & CKHkR5Hero::c_u32FightSmashPass) != 0, !c.m_bLeader) << "smash pass";
        EXPECT_EQ((held.m_u32Flags & CKHkR5Enemy::eFlagHeldStoned) != 0, c.m_bHammer) << "released unless kept";
        EXPECT_EQ(hero.pStonedEnemy, nullptr);
        EXPECT_EQ(hero.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, 0u);
        EXPECT_EQ(hero.m_u32ControlFlags & CKHkR5Hero::c_u32ControlNextLeader, 0u);
    }
}

// ---- Front shoot, dive shoot and smash --------------------------------------------------

namespace
{
// The row of this priority in the hero's sorted fight table.
uint8_t FightRow(CKHkR5Hero const& a_Hero, uint8_t a_u8Priority)
{
    // Finds a fight state by its priority, as CatchRow does for 25. The tests below use 15 for the
    // smash, 20 for the front shoot, 22 for the dive and 30 for the power hammer.
    for (uint8_t i = 0; i < CKHkR5Hero::c_u8FightStateCount; ++i)
    {
        if (a_Hero.m_pSortedFightStates[i].m_u8Priority == a_u8Priority)
        {
            return i;
        }
    }
    return 255;
}
}  // namespace

TEST(CKHkR5HeroFightTest, AFrontShootRunsStraightWithoutATargetAndDropsOneThatDrifts)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    SR5HeroRecord& r = hero.m_Record;
    r.bFrontShootAllowed = 1;
    r.t.fFrontShootRadius = 6.0f;
    r.b.ui8FrontShootAngle = 90;
    // The first value is the horizontal speed, so the run starts at 9. The maximum of 3 below
    // applies only from the first contact on.
    r.sFrontShootImpulse = {9.0f, 0.0f, 2.0f};
    r.t.fFrontShootMaxSpeed = 3.0f;
    hero.m_vWantedDirection = CVector3(0.0f, 0.0f, 1.0f);
    uint8_t const u8Row = FightRow(hero, 20);
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionShoot;
    ASSERT_TRUE(hero.EvaluateFightStateFrontShoot(&f.m_Time, u8Row));
    // Nothing in the cone: straight along the input.
    f.m_aEnemy[0].m_vPosition = CVector3(4.0f, 0.0f, 1.0f);  // 76 degrees off
    hero.m_FightEngine.Change(&hero, &f.m_Time, u8Row);
    EXPECT_EQ(hero.GetFightAction(), 8);
    EXPECT_EQ(hero.pFightTarget, nullptr);
    EXPECT_EQ(hero.m_Impulse.m_vPushDirection, CVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(hero.m_fHorizontalSpeed, 9.0f);
    hero.FightStateFrontShoot(&f.m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(hero.m_Impulse.m_vPushDirection, CVector3(0.0f, 0.0f, 1.0f));
    // 255 stands for no state: the current one is left and no other is entered. The tests use it
    // to run a state's leaving step.
    hero.m_FightEngine.Change(&hero, &f.m_Time, 255);
    // A target in the cone: aimed at; followed while within cosine 0.9, then dropped.
    f.m_aEnemy[1].m_vPosition = CVector3(1.0f, 0.0f, 4.0f);
    hero.m_FightEngine.Change(&hero, &f.m_Time, u8Row);
    ASSERT_EQ(hero.pFightTarget, &f.m_aEnemy[1]);
    // The direction to (1, 4) has an x of 1 / sqrt(17) = 0.2425. The run is aimed at the target
    // from the start and not along the input.
    EXPECT_NEAR(hero.m_Impulse.m_vPushDirection.x, 0.2425356f, 1e-6f);
    f.m_aEnemy[1].m_vPosition = CVector3(2.0f, 0.0f, 4.0f);  // cosine 0.976 with the run
    hero.FightStateFrontShoot(&f.m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(hero.pFightTarget, &f.m_aEnemy[1]);
    EXPECT_NEAR(hero.m_Impulse.m_vPushDirection.x, 0.4472136f, 1e-6f);
    CVector3 const vKept = hero.m_Impulse.m_vPushDirection;
    // Compared with the direction of the run, not with the input: (0.447, 0.894) against (0.894,
    // 0.447) gives 0.8, below 0.9. The target is given up and the last direction stays, so the
    // hero does not turn sharply.
    f.m_aEnemy[1].m_vPosition = CVector3(4.0f, 0.0f, 2.0f);  // cosine 0.8 with the run
    hero.FightStateFrontShoot(&f.m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(hero.pFightTarget, nullptr);
    EXPECT_EQ(hero.m_Impulse.m_vPushDirection, vKept) << "the run goes straight on";
    // A contact: the hit caps the speed and marks the hit.
    CKBoundingSphere volume;
    // The owner of the touched volume tells the hero whom he ran into. It needs not be the target,
    // which has already been dropped here.
    volume.m_pOwner = &f.m_aEnemy[2];
    hero.m_pAttackedVolume = &volume;
    hero.m_u32DynamicFlags |= IKHkHero::eDynAttackTouched;
    f.At(3.0f);
    hero.FightStateFrontShoot(&f.m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(hero.m_fHorizontalSpeed, 3.0f);
    EXPECT_NE(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionFrontShootHit, 0u);
    EXPECT_EQ(hero.fFuryTime, 3.0f);
    // The volume is a local object, so the hero's pointer to it is cleared before the test ends.
    hero.m_pAttackedVolume = nullptr;
    hero.m_FightEngine.Change(&hero, &f.m_Time, 255);
    EXPECT_EQ(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionFrontShootHit, 0u);
    EXPECT_EQ(hero.m_u32DynamicFlags & IKHkHero::eDynJumpForbidden, 0u);
}

TEST(CKHkR5HeroFightTest, ADiveStartedAtTheFlamingHeightTurnsFlamingInItsFirstUpdate)
{
    struct SCase
    {
        float m_fHeight;
        uint8_t m_u8Action;
    };
    // The height is inclusive: at 4.0 the dive turns into the flaming one, at 3.99 it stays a
    // plain dive. Both start as action 9, because the comparison is made in the update and not on
    // entry.
    for (SCase const c : {SCase{4.0f, 10}, SCase{3.99f, 9}})
    {
        SFight f;
        CFightHero& hero = f.m_Hero;
        SR5HeroRecord& r = hero.m_Record;
        r.bDiveShootAllowed = 1;
        r.t.fDiveShootMinHeight = 1.0f;
        r.t.fFlamingRoundBashHeight = 4.0f;
        r.sDiveShootImpulse = {5.0f, -12.0f, 0.0f};
        hero.m_vPosition = CVector3(0.0f, c.m_fHeight, 0.0f);
        hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
        hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionShoot;
        uint8_t const u8Row = FightRow(hero, 22);
        ASSERT_TRUE(hero.EvaluateFightStateDiveShoot(&f.m_Time, u8Row)) << c.m_fHeight;
        hero.m_FightEngine.Change(&hero, &f.m_Time, u8Row);
        EXPECT_EQ(hero.GetFightAction(), 9);
        EXPECT_EQ(hero.m_fVerticalSpeed, -12.0f);
        hero.FightStateDiveShoot(&f.m_Time, eStateUpdate, u8Row);
        EXPECT_EQ(hero.GetFightAction(), c.m_u8Action) << c.m_fHeight;
        EXPECT_EQ((hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionFlames) != 0, c.m_u8Action == 10) << c.m_fHeight;
    }
}

// Every dive starts from the loaded values, boosted only while the skill is owned.
TEST(CKHkR5HeroFightTest, ADiveRescalesItsShockValuesByTheProfilesBoostOnlyWithTheSkill)
{
    struct SCase
    {
        bool m_bSkill;
        float m_fBoost;
        float m_fValue, m_fRadius;
    };
    SCase const aCases[] = {{false, 1.5f, 2.0f, 3.0f}, {true, 1.5f, 3.0f, 4.5f}, {true, 1.3f, 2.6f, 3.9f}};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_bSkill << " " << c.m_fBoost);
        SFight f;
        CFightHero& hero = f.m_Hero;
        // The hero's own copies of the loaded values. The first feeds fDiveShootValue and the
        // second fDiveShootAttackRadius, as the expected 2 and 3 without the skill show; the names
        // do not match pairwise. With a boost of 1.5 they become 3 and 4.5.
        hero.fDiveShootRadius = 2.0f;
        hero.fDiveShootHeight = 3.0f;
        hero.m_Record.t.fFlamingRoundBashHeight = 50.0f;
        f.m_Host.m_u32Skills = c.m_bSkill ? 1u << CKHkR5Hero::c_uSkillDiveShootBoost : 0u;
        f.m_Host.m_fDiveShootBoost = c.m_fBoost;
        hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
        uint8_t const u8Row = FightRow(hero, 22);
        for (int i = 0; i < 2; ++i)  // the second dive does not compound the first
        {
            // Each entry multiplies the copies and writes the product into the record. Multiplying
            // the record itself would give 4.5 and not 3 at the second dive.
            hero.m_FightEngine.Change(&hero, &f.m_Time, u8Row);
            EXPECT_FLOAT_EQ(hero.m_Record.t.fDiveShootValue, c.m_fValue);
            EXPECT_FLOAT_EQ(hero.m_Record.t.fDiveShootAttackRadius, c.m_fRadius);
            hero.m_FightEngine.Change(&hero, &f.m_Time, 255);
        }
        EXPECT_EQ(hero.fDiveShootRadius, 2.0f) << "the copies stay";
    }
}

TEST(CKHkR5HeroFightTest, AHeldTopShieldBouncesTheDiveOnceAndNoDiveFollowsBeforeLanding)
{
    SFight f;
    CFightHero& hero = f.m_Hero;
    SR5HeroRecord& r = hero.m_Record;
    r.bDiveShootAllowed = 1;
    r.t.fDiveShootMinHeight = 1.0f;
    r.t.fFlamingRoundBashHeight = 50.0f;
    r.b.ui8DiveShootAngle = 90;
    r.sDiveShootImpulse = {5.0f, -12.0f, 0.0f};
    r.sDiveShootBounceImpulse = {3.0f, 7.0f, 0.0f};
    CTestR5Enemy& shielded = f.m_aEnemy[0];
    // One unit to the side, while the enemy without a shield is almost below the hero. Distance
    // alone would choose the other one, so the result shows that top shields are preferred.
    shielded.m_vPosition = CVector3(1.0f, 0.0f, 0.0f);
    shielded.m_bTopShield = true;
    f.m_aEnemy[1].m_vPosition = CVector3(0.0f, 0.0f, 0.2f);  // straight below, no shield
    hero.m_vPosition = CVector3(0.0f, 3.0f, 0.0f);
    hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
    EXPECT_EQ(hero.FindBestEnemyToDiveShoot(), &shielded) << "a top shield is met first";
    uint8_t const u8Row = FightRow(hero, 22);
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionShoot;
    hero.m_FightEngine.Change(&hero, &f.m_Time, u8Row);
    // The hit met the shield.
    hero.ui32ActionFlags |= CKHkR5Hero::c_u32ActionShieldHeld;
    f.At(2.0f);
    hero.FightStateDiveShoot(&f.m_Time, eStateUpdate, u8Row);
    EXPECT_NE(hero.m_u32ControlFlags & IKHkHero::eCtrlBounceActive, 0u);
    // The bounce takes 7 upwards and 3 along the ground from its own impulse record. The shield
    // stands at +x, so the hero is pushed towards -x.
    EXPECT_EQ(hero.m_fVerticalSpeed, 7.0f);
    EXPECT_EQ(hero.m_fHorizontalSpeed, 3.0f);
    EXPECT_EQ(hero.m_Impulse.m_vPushDirection, CVector3(-1.0f, 0.0f, 0.0f)) << "away from the enemy";
    EXPECT_EQ(hero.fFuryTime, 2.0f);
    hero.m_FightEngine.Change(&hero, &f.m_Time, 255);
    // Still in the air: no second dive, even once the bounce is over.
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionDiveBounced | CKHkR5Hero::c_u32ActionShoot;
    EXPECT_FALSE(hero.EvaluateFightStateDiveShoot(&f.m_Time, u8Row));
    hero.m_u32ControlFlags &= ~IKHkHero::eCtrlBounceActive;
    EXPECT_FALSE(hero.EvaluateFightStateDiveShoot(&f.m_Time, u8Row));
    // Landed: the frame lets the bounce go; airborne again, a dive may start.
    hero.m_u32DynamicFlags &= ~IKHkHero::eDynInAir;
    hero.Update(&f.m_Time);
    EXPECT_EQ(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionDiveBounced, 0u);
    hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
    // Put back by hand after the full Update, together with the ground point. The height above
    // ground is then 3 again, more than the minimum of 1.
    hero.m_vPosition = CVector3(0.0f, 3.0f, 0.0f);
    hero.m_vPositionOnGround = CVector3();
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionShoot;
    EXPECT_TRUE(hero.EvaluateFightStateDiveShoot(&f.m_Time, u8Row));
}

TEST(CKHkR5HeroFightTest, ASmashTurnsToItsEndAndOutlivesItsAnimationOnlyInFramesWithAHit)
{
    // An enemy that agrees to be smashed in any state and whose stomach is at its position. The
    // direction the hero turns to can then be read from where it was placed.
    class CSmashable : public CTestR5Enemy
    {
    public:
        bool ExtIsSmatchable() const override { return true; }
        void ExtComputeStomacPosition(CVector3& a_rOut) override { a_rOut = m_vPosition; }
    };
    SFight f;
    CFightHero& hero = f.m_Hero;
    hero.m_Record.bSmashAllowed = 1;
    hero.m_Record.t.fSmashRadius = 2.0f;
    hero.m_vPosition = CVector3(0.0f, 1.5f, 0.0f);
    hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
    CSmashable near, far;
    near.m_vPosition = CVector3(1.0f, 0.0f, 0.0f);
    far.m_vPosition = CVector3(0.0f, 0.0f, 1.5f);
    static CKHkR5Enemy s_Squad;
    near.m_pSquad = far.m_pSquad = &s_Squad;
    // The farther enemy comes first in the list, so the nearer one must win by its distance. Both
    // the list and the enemies are local, and the fixture's own list is put back at the end of the
    // test.
    IKHkEnemy* apList[] = {&far, &near, nullptr};
    f.m_Enemies.SetList(apList);
    EXPECT_EQ(hero.FindBestEnemyToSmash(), &near);
    uint8_t const u8Row = FightRow(hero, 15);
    EXPECT_FALSE(hero.EvaluateFightStateSmash(&f.m_Time, u8Row)) << "attack not pressed";
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionAttack;
    EXPECT_TRUE(hero.EvaluateFightStateSmash(&f.m_Time, u8Row));
    f.m_Other.ui32ActionFlags = CKHkR5Hero::c_u32ActionAttack;
    f.m_Other.m_u32DynamicFlags |= IKHkHero::eDynInAir;
    EXPECT_FALSE(f.m_Other.EvaluateFightStateSmash(&f.m_Time, u8Row)) << "the leader only";
    hero.m_FightEngine.Change(&hero, &f.m_Time, u8Row);
    EXPECT_EQ(hero.GetFightAction(), 11);
    EXPECT_EQ(hero.pFightTarget, &near);
    hero.AnimStateSmash(&f.m_Time, eStateEnter, 13);
    EXPECT_EQ(hero.m_u16CurrentAnim, 50);
    hero.FightStateSmash(&f.m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(hero.m_vWantedDirection, CVector3(1.0f, 0.0f, 0.0f)) << "turned to the stomach";
    // The hit lands and the target is gone: 12, then the end animation.
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionEnemyHit;
    // Without a squad the enemy counts as gone. Together with the hit bit this moves the smash
    // from action 11 to 12, and the animation state then goes from 50 to 51.
    near.m_pSquad = nullptr;
    hero.FightStateSmash(&f.m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(hero.GetFightAction(), 12);
    EXPECT_NE(hero.m_u32DynamicFlags & CKHkR5Hero::c_u32StatusPunchCleared, 0u);
    hero.AnimStateSmash(&f.m_Time, eStateUpdate, 13);
    EXPECT_EQ(hero.m_u16CurrentAnim, 51);
    // Past its animation: on only in frames with a hit.
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    EXPECT_TRUE(hero.EvaluateFightStateSmash(&f.m_Time, u8Row));
    hero.ui32ActionFlags = 0;
    EXPECT_FALSE(hero.EvaluateFightStateSmash(&f.m_Time, u8Row));
    hero.m_u32DynamicFlags &= ~IKHkHero::eDynAnimEnds;
    EXPECT_TRUE(hero.EvaluateFightStateSmash(&f.m_Time, u8Row));
    hero.m_FightEngine.Change(&hero, &f.m_Time, 255);
    EXPECT_EQ(hero.m_u32DynamicFlags & CKHkR5Hero::c_u32StatusPunchCleared, 0u);
    f.m_Enemies.SetList(f.m_apList);
}

TEST(CKHkR5HeroFightTest, APowerHammerCarriesTheHeldEnemyOrOneSeizedInTheAirAndCrashesIt)
{
    class CSmashable : public CTestR5Enemy
    {
    public:
        bool ExtIsSmatchable() const override { return true; }
        void ExtComputeStomacPosition(CVector3& a_rOut) override { a_rOut = m_vPosition; }
    };
    // From the catch: the hammer key while holding keeps the enemy in hand,
    // and a camera other than the follow camera is left alone.
    {
        SFight f;
        CKSrvCameraService camera;
        CKCameraClassicTrack2 track;
        CKCameraClassicTrack follow;
        // This camera is of another class than the one the hammer frames. The second camera exists
        // but is not active, so its mode must stay unset.
        camera.m_pActiveCamera = &follow;
        CFightHero& hero = f.m_Hero;
        hero.m_Record.bPowerHammerAllowed = 1;
        hero.m_Record.t.fPowerHammerJumpHeight = 6.0f;
        hero.m_Abilities.m_u8CanJump = 1;
        CTestR5Enemy& held = f.m_aEnemy[0];
        Stun(held, CVector3(0.0f, 0.0f, 0.5f));
        hero.pFightTarget = hero.pStonedEnemy = &held;
        held.ExtSetEnemyStoned(true);
        uint8_t const u8Catch = CatchRow(hero);
        uint8_t const u8Hammer = FightRow(hero, 30);
        // Entering the catch runs its own search and chooses an action. Action and target are
        // therefore set again afterwards, to have the hero holding this enemy.
        hero.m_FightEngine.Change(&hero, &f.m_Time, u8Catch);
        hero.SetFightAction(6);
        hero.pFightTarget = &held;
        hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionHammer;
        EXPECT_FALSE(f.m_Other.EvaluateFightStatePowerHammer(&f.m_Time, u8Hammer)) << "the leader only";
        // The evaluation does more than answer: it sets the bit that tells the catch to keep the
        // enemy. It has to come before the change of state, because leaving the catch reads that
        // bit and would otherwise throw the enemy away and kill it.
        ASSERT_TRUE(hero.EvaluateFightStatePowerHammer(&f.m_Time, u8Hammer));
        EXPECT_NE(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionHammerKeepsEnemy, 0u);
        hero.m_FightEngine.Change(&hero, &f.m_Time, u8Hammer);
        EXPECT_EQ(held.m_u32Flags & IKHkEnemy::eLifeKilled, 0u) << "not thrown away by the catch's end";
        EXPECT_NE(held.m_u32Flags & CKHkR5Enemy::eFlagHeldStoned, 0u) << "still stunned in hand";
        EXPECT_EQ(hero.pFightTarget, &held);
        EXPECT_EQ(hero.GetFightAction(), 13);
        EXPECT_EQ(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionSmashPowerHammer, 0u);
        EXPECT_EQ(held.m_u8NextAnim, 16);
        EXPECT_GT(hero.m_fVerticalSpeed, 0.0f) << "it jumped";
        EXPECT_EQ(track.m_u8Mode, CKCameraClassicTrack2::c_u8NoMode) << "another camera is left alone";
    }
    // In the air: a burning smashable enemy below is seized and carried down;
    // the follow camera frames wide on the rise and close on the crash.
    SFight f;
    CKSrvCameraService camera;
    CKCameraClassicTrack2 track;
    CFightHero& hero = f.m_Hero;
    hero.m_Record.bPowerHammerAllowed = 1;
    hero.m_Record.t.fSmashRadius = 3.0f;
    hero.m_Record.t.fPowerHammerRiseSpeed = 4.0f;
    hero.m_Record.t.fPowerHammerDropSpeed = -20.0f;
    // Hero 2 units up and enemy 1 unit aside make a distance of 2.24, inside the smash radius of
    // 3.
    hero.m_vPosition = CVector3(0.0f, 2.0f, 0.0f);
    hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
    CSmashable enemy;
    static CKHkR5Enemy s_Squad;
    enemy.m_pSquad = &s_Squad;
    enemy.m_vPosition = CVector3(1.0f, 0.0f, 0.0f);
    IKHkEnemy* apList[] = {&enemy, nullptr};
    f.m_Enemies.SetList(apList);
    uint8_t const u8Hammer = FightRow(hero, 30);
    hero.ui32ActionFlags = CKHkR5Hero::c_u32ActionAirAttack;
    EXPECT_FALSE(hero.EvaluateFightStatePowerHammer(&f.m_Time, u8Hammer)) << "not burning";
    // In the air being smashable is not enough; the enemy has to burn as well. Nothing else
    // changes between the refused evaluation and the accepted one.
    enemy.m_u32Flags |= CKHkR5Enemy::eFlagBurning;
    ASSERT_TRUE(hero.EvaluateFightStatePowerHammer(&f.m_Time, u8Hammer));
    EXPECT_EQ(hero.pFightTarget, &enemy);
    // The camera becomes active before the state is entered, since the entry step sets the wide
    // framing.
    camera.m_pActiveCamera = &track;
    hero.m_FightEngine.Change(&hero, &f.m_Time, u8Hammer);
    EXPECT_EQ(track.m_u8Mode, 2);
    EXPECT_EQ(track.m_fModeFactor, 2.0f);
    EXPECT_NE(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionSmashPowerHammer, 0u);
    EXPECT_EQ(hero.m_fVerticalSpeed, 4.0f);
    EXPECT_EQ(hero.m_vWantedDirection, CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_NE(enemy.m_u32Flags & CKHkR5Enemy::eFlagTaken, 0u);
    hero.AnimStatePowerHammer(&f.m_Time, eStateEnter, 15);
    EXPECT_EQ(hero.m_u16CurrentAnim, 52);
    // The rise ends: the drop.
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    hero.FightStatePowerHammer(&f.m_Time, eStateUpdate, u8Hammer);
    EXPECT_EQ(hero.m_fVerticalSpeed, -20.0f);
    EXPECT_EQ(enemy.m_u8NextAnim, 17) << "Corlan swings it";
    hero.AnimStatePowerHammer(&f.m_Time, eStateUpdate, 15);
    EXPECT_EQ(hero.m_u16CurrentAnim, 53);
    // The landing: the enemy crashes and dies.
    hero.m_u32DynamicFlags = IKHkHero::eDynLanded;
    hero.FightStatePowerHammer(&f.m_Time, eStateUpdate, u8Hammer);
    EXPECT_NE(enemy.m_u32Flags & IKHkEnemy::eLifeKilled, 0u);
    EXPECT_EQ(hero.pFightTarget, nullptr);
    hero.AnimStatePowerHammer(&f.m_Time, eStateUpdate, 15);
    EXPECT_EQ(hero.m_u16CurrentAnim, 55);
    // The enemy is dead and the target is cleared, yet the state goes on until animation 55 has
    // ended.
    EXPECT_TRUE(hero.EvaluateFightStatePowerHammer(&f.m_Time, u8Hammer)) << "the landing plays out";
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    EXPECT_FALSE(hero.EvaluateFightStatePowerHammer(&f.m_Time, u8Hammer));
    EXPECT_EQ(track.m_u8Mode, 2) << "until the hammer ends";
    // Only leaving the state gives the camera its closing mode 3. It follows that the state has to
    // be left before the camera is taken away.
    hero.m_FightEngine.Change(&hero, &f.m_Time, 255);
    EXPECT_EQ(track.m_u8Mode, 3);
    EXPECT_EQ(track.m_fModeFactor, 2.0f);
    // The track camera is declared after the service and is destroyed first. The service, like the
    // enemy group with its local list, must not keep a pointer to an object that is already gone.
    camera.m_pActiveCamera = nullptr;
    f.m_Enemies.SetList(f.m_apList);
}
