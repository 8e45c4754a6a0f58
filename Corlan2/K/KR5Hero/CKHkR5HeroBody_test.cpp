// The hero's body and feedback, as tables: who may run fastest, the strike
// volumes of each animation for Corlan and Grummet, the reaction to hits,
// the fury flame, the hit sounds, the camera modes, the pad vibrations, the
// slow motion and the lock, on the test group with a recording outlet.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroLevel.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroTuning.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

using kr5combo::CTestComboOutlet;
using kr5hero::CTestR5Enemy;

namespace
{
class CBodyHero : public CKHkR5Hero
{
public:
    using CKHkR5Hero::CameraModeManager;
    using CKHkR5Hero::TimeScaleManager;
    using CKHkR5Hero::UpdateDynamic;
    using CKHkR5Hero::VibrationManager;
    std::vector<unsigned> m_Damage;
    void PlayerTakeDamage(uint8_t a_u8Damage) override { m_Damage.push_back(a_u8Damage); }
    void NotifyPunchLevel(unsigned, float) override {}
};

// Corlan and Grummet in the test group with seven volumes each (a cylinder
// second, spheres else), radii 0.1 i, four speed modes and the recording outlet.
struct SBody
{
    SBody()
    {
        khero::SGroupCounts counts;
        counts.m_u8Heros = 2;
        counts.m_u8Boundings = 7;
        counts.m_u8SpeedModes = 4;
        counts.m_u8Particles = 11;
        counts.m_u8Trails = 6;
        counts.m_u8HotSpots = 9;
        khero::CTestHeroGroup::s_NextCounts = counts;
        m_pGroup = std::make_unique<kr5hero::CTestR5HeroGroup>();
        khero::CTestHeroGroup::s_NextCounts = khero::SGroupCounts();
        for (uint8_t i = 0; i < 2; ++i)
        {
            CBodyHero& hero = m_aHeroes[i];
            m_pGroup->m_apTable[i] = &hero;
            hero.m_u8HeroIndex = i;
            hero.m_pHeroGroup = m_pGroup.get();
            kr5hero::SetR5GroundTuning(hero);
            hero.m_ppBoundings = new IKSerializable*[7];
            for (uint8_t v = 0; v < 7; ++v)
            {
                hero.m_ppBoundings[v] = v == 1 ? static_cast<IKSerializable*>(&m_aCylinders[i]) : &m_aaSpheres[i][v];
                hero.m_pfBoundingRadii[v] = 0.1f * float(v);
            }
            hero.m_apRefs[1] = &m_aNodes[i];
            m_aNodes[i].m_pNextAnimation = &m_Anim;
            hero.m_pOutlet = &m_Outlet;
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            SR5HeroTuning& t = hero.m_Record.t;
            t.fPotionPunchRadius = 1.1f;
            t.fFrontShootAttackRadius = 1.2f;
            t.fDiveShootAttackRadius = 1.3f;
            t.fSmashBodyRadius = 1.4f;
            t.fSmashAttackRadius = 1.5f;
            t.fFrontShootAttackStart = 0.25f;
            t.fFrontShootAttackEnd = 0.5f;
        }
        m_Anim.duration = 0.4f;
    }
    ~SBody()
    {
        for (CBodyHero& hero : m_aHeroes)
        {
            hero.m_apRefs[1] = nullptr;
            hero.m_pHeroGroup = nullptr;
            hero.Destroy();
        }
    }
    CBodyHero& Corlan() { return m_aHeroes[0]; }
    CBodyHero& Grummet() { return m_aHeroes[1]; }
    static bool Awake(IKBoundingVolume const* a_pVolume) { return a_pVolume->m_ui8BVFlags & 0x1; }

    kgl::CGraphicWorld m_Graphic;
    kr5hero::CR5HeroHost m_Host;
    CTestComboOutlet m_Outlet;
    CAnimation m_Anim;
    CAnimatedNode m_aNodes[2];
    CKBoundingSphere m_aaSpheres[2][7];
    CKAACylinder m_aCylinders[2];
    std::unique_ptr<kr5hero::CTestR5HeroGroup> m_pGroup;
    CBodyHero m_aHeroes[2];
    kgl::CFxClock m_Time{IKTime::eRunning, 0.1f, 0.1f, 0.1f};
};

// ---- Dynamics ----

TEST(CKHkR5HeroBody, WhoMayRunAtTheFastestSpeed)
{
    kr5hero::SR5EnemyLevel level;
    kr5hero::CR5ScriptPotion potion;
    CKR5GameManager manager;
    struct SCase
    {
        uint8_t m_u8Hero;
        bool m_bPotion, m_bLeader, m_bAirborne;
        uint8_t m_u8Fight;
        bool m_bWalkingToBeacon;
        bool m_bWant;
    };
    SCase const aCases[] = {
        {0, false, true, false, 0, false, false},  {0, true, true, false, 0, false, true},
        {0, true, true, true, 0, false, false},    {0, true, false, true, 0, false, true},
        {0, false, false, false, 15, false, true}, {0, false, true, false, 24, false, false},
        {1, true, true, false, 0, false, false},   {1, true, false, false, 0, false, true},
        {1, false, true, false, 24, false, true},  {1, false, false, false, 14, false, true},
        {1, false, true, true, 16, false, false},  {2, true, true, true, 0, false, true},
        {2, false, false, false, 0, true, true},   {2, false, false, false, 0, false, false},
    };
    for (SCase const& c : aCases)
    {
        SBody b;
        manager.m_pLevelPotionGroup = &potion;
        g_pYellowPages->SetKGameManager(&manager);
        potion.m_bActive = c.m_bPotion;
        CBodyHero& hero = c.m_u8Hero < 2 ? b.m_aHeroes[c.m_u8Hero] : b.Corlan();
        hero.m_u8HeroIndex = c.m_u8Hero;
        hero.m_u8LeaderIndex = c.m_bLeader ? c.m_u8Hero : uint8_t((c.m_u8Hero + 1) % 3);
        hero.m_u32DynamicFlags = c.m_bAirborne ? IKHkHero::eDynInAir : 0u;
        hero.SetFightAction(c.m_u8Fight);
        hero.ui32ActionFlags = c.m_bWalkingToBeacon ? CKHkR5Hero::c_u32ActionWalkingToBeacon : 0u;
        hero.m_pSpeedModes[3].m_u8Enabled = c.m_bWant ? 0 : 1;
        hero.UpdateDynamic(&b.m_Time);
        EXPECT_EQ(hero.m_pSpeedModes[3].m_u8Enabled, c.m_bWant ? 1 : 0)
            << int(c.m_u8Hero) << " potion " << c.m_bPotion << " leader " << c.m_bLeader << " air " << c.m_bAirborne
            << " fight " << int(c.m_u8Fight);
        g_pYellowPages->SetKGameManager(&level.m_Manager);
        manager.m_pLevelPotionGroup = nullptr;
    }
}

TEST(CKHkR5HeroBody, TheImpulseRowsFightActionsAndImpact)
{
    SBody b;
    CBodyHero& hero = b.Corlan();
    for (uint8_t u8 = 0; u8 <= 24; ++u8)
    {
        hero.SetFightAction(u8);
        hero.m_u32DynamicFlags = 0;
        EXPECT_EQ(hero.EvaluateDynamicStateImpulse(nullptr, 0), u8 == 1 || u8 == 4 || u8 == 8) << int(u8);
        hero.m_u32DynamicFlags = IKHkHero::eDynImpact;
        EXPECT_TRUE(hero.EvaluateDynamicStateImpulse(nullptr, 0));
    }
}

TEST(CKHkR5HeroBody, TheBeaconsForwardAxisPicksTheShowAnimation)
{
    kgl::CGraphicWorld graphic;
    struct SCase
    {
        float m_fAngle;  // about x, degrees: the forward axis tilted up by it
        uint16_t m_u16Want;
    };
    for (SCase const& c : {SCase{-60.0f, 65}, SCase{-30.0f, 64}, SCase{0.0f, 64}, SCase{60.0f, 63}})
    {
        float const fHalf = c.m_fAngle * 3.14159265f / 360.0f;
        CQuaternion const q(std::sin(fHalf), 0.0f, 0.0f, std::cos(fHalf));
        EXPECT_EQ(CKHkR5Hero::ShowAnimation(q), c.m_u16Want) << c.m_fAngle;
    }
}

// ---- Volumes ----

struct SVolumeCase
{
    uint16_t m_u16Anim, m_u16Previous;
    bool m_bWant5, m_bWant6;
    float m_fRadius5, m_fRadius6;
};

void CheckVolumes(SBody& a_rB, CBodyHero& a_rHero, std::vector<SVolumeCase> const& a_Cases, char const* a_szWho)
{
    for (SVolumeCase const& c : a_Cases)
    {
        a_rHero.m_u16CurrentAnim = c.m_u16Anim;
        a_rHero.m_u16PreviousAnim = c.m_u16Previous;
        a_rHero.m_u32DynamicFlags = IKHkHero::eDynAnimChanged;
        a_rB.m_aNodes[a_rHero.m_u8HeroIndex].m_fTime = 0.0f;
        a_rHero.ChildUpdateBoundings();
        auto const* pV5 = &a_rB.m_aaSpheres[a_rHero.m_u8HeroIndex][5];
        auto const* pV6 = &a_rB.m_aaSpheres[a_rHero.m_u8HeroIndex][6];
        EXPECT_EQ(SBody::Awake(pV5), c.m_bWant5) << a_szWho << " anim " << c.m_u16Anim << " after " << c.m_u16Previous;
        EXPECT_EQ(SBody::Awake(pV6), c.m_bWant6) << a_szWho << " anim " << c.m_u16Anim << " after " << c.m_u16Previous;
        EXPECT_FLOAT_EQ(pV5->m_fRadius, c.m_fRadius5) << a_szWho << " anim " << c.m_u16Anim;
        EXPECT_FLOAT_EQ(pV6->m_fRadius, c.m_fRadius6) << a_szWho << " anim " << c.m_u16Anim;
    }
}

TEST(CKHkR5HeroBody, CorlansStrikeVolumesByAnimation)
{
    SBody b;
    float const E5 = 0.5f, E6 = 0.6f;
    CheckVolumes(b, b.Corlan(),
                 {{31, 0, false, true, E5, E6},   {32, 31, true, false, E5, E6},  {33, 0, false, true, E5, E6},
                  {34, 0, false, true, E5, E6},   {35, 0, false, true, E5, E6},   {36, 0, false, true, E5, E6},
                  {37, 0, false, false, E5, E6},  {38, 0, true, false, E5, E6},   {39, 0, false, true, E5, E6},
                  {40, 0, true, true, E5, E6},    {41, 0, false, true, E5, 1.1f}, {48, 0, false, true, E5, 1.3f},
                  {49, 10, false, true, E5, 1.3f}, {49, 48, false, false, E5, E6}, {49, 49, false, false, E5, E6},
                  {50, 0, true, true, 1.4f, 1.5f}, {51, 50, false, false, E5, E6}},
                 "Corlan");
    // The front shoot leaves the attack sphere as it was.
    CheckVolumes(b, b.Corlan(), {{31, 0, false, true, E5, E6}, {47, 31, false, true, E5, 1.2f}}, "Corlan");
}

TEST(CKHkR5HeroBody, GrummetsStrikeVolumesByAnimation)
{
    SBody b;
    float const E5 = 0.5f, E6 = 0.6f;
    CheckVolumes(b, b.Grummet(),
                 {{31, 0, false, true, E5, E6},  {32, 0, true, false, E5, E6},  {34, 0, true, true, E5, E6},
                  {35, 0, true, true, E5, E6},   {36, 0, false, true, E5, E6},  {38, 0, true, false, E5, E6},
                  {40, 0, true, true, E5, E6},   {41, 0, false, false, E5, E6}, {48, 0, false, true, E5, 1.3f},
                  {49, 0, false, true, E5, 1.3f}, {49, 48, false, true, E5, E6}, {50, 0, true, false, 1.4f, E6}},
                 "Grummet");
}

TEST(CKHkR5HeroBody, HitFlagsTheCylinderAndTheLightningsSleep)
{
    SBody b;
    CBodyHero& corlan = b.Corlan();
    corlan.m_fBodyHeight = 1.6f;
    struct SCase
    {
        uint16_t m_u16Anim;
        uint8_t m_u8Fight;
        bool m_bDead, m_bBit7;
        uint16_t m_u16Want12, m_u16Want56;
    };
    SCase const aCases[] = {
        {31, 0, false, false, 0, 0x2},      {48, 0, false, false, 0x2000, 0x2}, {49, 9, false, false, 0x2000, 0x2},
        {31, 0, true, false, 0x2000, 0x2},  {31, 0, false, true, 0x2000, 0x2}, {49, 10, false, false, 0x2000, 0x6},
        {58, 18, false, false, 0, 0},       {31, 10, false, false, 0, 0x6},
    };
    for (SCase const& c : aCases)
    {
        corlan.m_u16CurrentAnim = c.m_u16Anim;
        corlan.SetFightAction(c.m_u8Fight);
        corlan.ui32ActionFlags = c.m_bDead ? CKHkR5Hero::c_u32ActionDead : 0u;
        corlan.m_u32StateFlags = c.m_bBit7 ? CKHkR5Hero::c_u32SecondStatusBit7 : 0u;
        corlan.ChildUpdateBoundings();
        for (int v : {1, 2})
        {
            IKBoundingVolume const* p = corlan.Volume(uint8_t(v));
            EXPECT_EQ(p->m_ui16BVProperties & 0x2000, c.m_u16Want12) << c.m_u16Anim << " fight " << int(c.m_u8Fight);
        }
        for (int v : {5, 6})
        {
            EXPECT_EQ(b.m_aaSpheres[0][v].m_ui16BVProperties & 0x6, c.m_u16Want56) << c.m_u16Anim;
        }
    }
    // The cylinder: half the collision height, raised by it.
    EXPECT_FLOAT_EQ(b.m_aCylinders[0].m_fHalfHeight, 0.8f);
    EXPECT_FLOAT_EQ(b.m_aCylinders[0].m_fRadius, std::sqrt(0.1f * 0.1f + 0.8f * 0.8f));
    EXPECT_FLOAT_EQ(b.m_aCylinders[0].LocalMatrix().pos.y, 0.8f);
    // Under the lightning every volume sleeps; 3 and 4 keep their active bit.
    corlan.SetFightAction(24);
    corlan.ChildUpdateBoundings();
    for (int v = 0; v < 7; ++v)
    {
        IKBoundingVolume const* p = corlan.Volume(uint8_t(v));
        EXPECT_FALSE(SBody::Awake(p)) << v;
        EXPECT_EQ(bool(p->m_ui8BVFlags & 0x4), v == 3 || v == 4) << v;
    }
    corlan.SetFightAction(0);
    corlan.ChildUpdateBoundings();
    EXPECT_TRUE(SBody::Awake(corlan.Volume(0)));
}

TEST(CKHkR5HeroBody, TheFrontShootSphereWakesAndSleepsOnTheFramesItsFractionsAreCrossed)
{
    SBody b;
    CBodyHero& corlan = b.Corlan();
    IKBoundingVolume const* pV6 = corlan.Volume(6);
    // Duration 0.4: it wakes at 0.1 and sleeps at 0.2.
    struct SFrame
    {
        float m_fTime;
        bool m_bChanged, m_bWant;
    };
    SFrame const aFrames[] = {{0.0f, true, false}, {0.05f, false, false}, {0.1f, false, true}, {0.15f, false, true},
                              {0.2f, false, false}, {0.3f, false, false}, {0.05f, true, false}, {0.25f, false, false}};
    corlan.m_u16CurrentAnim = 47;
    for (SFrame const& f : aFrames)
    {
        b.m_aNodes[0].m_fTime = f.m_fTime;
        corlan.m_u32DynamicFlags = f.m_bChanged ? IKHkHero::eDynAnimChanged : 0u;
        corlan.ChildUpdateBoundings();
        EXPECT_EQ(SBody::Awake(pV6), f.m_bWant) << f.m_fTime;
    }
}

// ---- Hits ----

class CHitter : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 2; }
    unsigned GetClassID() const override { return 80; }
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        if (a_u16Id == 0x0C32)
        {
            auto* pHit = static_cast<SHeroHitProperties*>(a_pData);
            pHit->m_afValues[0] = 2.0f;
            pHit->m_afValues[1] = 1.0f;
            pHit->m_u8Byte0 = m_u8Damage;
            pHit->m_u8Byte1 = m_u8Forced;
        }
        return 0;
    }
    uint8_t m_u8Damage = 7;
    uint8_t m_u8Forced = 0;
};

TEST(CKHkR5HeroBody, AHitHurtsTheLeaderOnlyAndNeverThroughItsExceptions)
{
    struct SCase
    {
        char const* m_szCase;
        bool m_bLeader, m_bInvulnerable, m_bForced, m_bEnemyProjectile;
        uint8_t m_u8Fight;
        bool m_bWantTaken, m_bWantHit;
        unsigned m_uWantDamage;
    };
    SCase const aCases[] = {
        {"the leader", true, false, false, false, 0, true, true, 7},
        {"a follower loses no life", false, false, false, false, 0, true, true, 0},
        {"invulnerable", true, true, false, false, 0, false, false, 0},
        {"invulnerable, forced: pushed, unhurt", true, true, true, false, 0, true, true, 0},
        {"an enemy in hand", true, false, false, true, 5, true, false, 0},
        {"the flaming round bash", true, false, false, true, 10, false, false, 0},
        {"an enemy's projectile", true, false, false, true, 0, true, true, 7},
    };
    for (SCase const& c : aCases)
    {
        SBody b;
        CBodyHero& corlan = b.Corlan();
        corlan.m_u8LeaderIndex = c.m_bLeader ? 0 : 1;
        corlan.m_u32DynamicFlags = c.m_bInvulnerable ? CKHkR5Hero::c_u32StatusInvulnerable : 0u;
        corlan.SetFightAction(c.m_u8Fight);
        CHitter hitter;
        hitter.m_u8Forced = c.m_bForced ? 1 : 0;
        CKDynBSphereProjectile projectile;
        projectile.m_ui8BVType = 2;
        EXPECT_EQ(corlan.TakeR5Hit(&hitter, c.m_bEnemyProjectile ? &projectile : nullptr), c.m_bWantTaken)
            << c.m_szCase;
        EXPECT_EQ(bool(corlan.m_u32DynamicFlags & IKHkHero::eDynHitTaken), c.m_bWantHit) << c.m_szCase;
        EXPECT_EQ(bool(corlan.m_u32DynamicFlags & IKHkHero::eDynImpact), c.m_bWantHit) << c.m_szCase;
        EXPECT_EQ(corlan.m_Damage.empty() ? 0u : corlan.m_Damage[0], c.m_uWantDamage) << c.m_szCase;
    }
}

// ---- Effects ----

TEST(CKHkR5HeroBody, TheFuryFlameByLevelAndItsFlicker)
{
    SBody b;
    CBodyHero& corlan = b.Corlan();
    corlan.m_Record.t.fFuryPulseTime = 1.0f;
    struct SCase
    {
        uint8_t m_u8Level;
        float m_fWindow, m_fSince;
        bool m_bWantOn, m_bWantHidden;
    };
    SCase const aCases[] = {
        {0, 1.5f, 0.0f, false, false},  {1, 1.5f, 0.1f, true, false},  {1, 1.5f, 0.2f, false, false},
        {2, 1.5f, 0.1f, true, false},   {2, 1.5f, 0.5f, false, false}, {2, 1.5f, 1.1f, true, false},
        {2, 1.5f, 1.2f, false, false},  {3, 1.5f, 0.5f, true, false},  // x below 0.5
        {3, 1.5f, 0.8f, true, false},   // the earlier value is negative: trunc gives 0, a floor would hide it
        {3, 1.5f, 0.95f, true, false},  {3, 1.5f, 1.0f, true, true},   {3, 1.5f, 1.2f, true, true},
        {3, 0.0f, 5.0f, true, false},   // no window: shown, no division by 0
        {4, 1.5f, 0.0f, false, false},
    };
    for (SCase const& c : aCases)
    {
        corlan.ui8FuryLevel = c.m_u8Level;
        corlan.m_Record.t.fFuryDecayLevel3Hit = c.m_fWindow;
        bool bHidden = true;
        EXPECT_EQ(corlan.FuryFlameOn(c.m_fSince, bHidden), c.m_bWantOn) << int(c.m_u8Level) << " " << c.m_fSince;
        EXPECT_EQ(bHidden, c.m_bWantHidden) << int(c.m_u8Level) << " " << c.m_fSince;
    }
}

TEST(CKHkR5HeroBody, HitSoundsFollowThePunchIndexButTheLastPunchPlaysTheBase)
{
    std::srand(5);
    struct SCase
    {
        uint8_t m_u8Index, m_u8Length, m_u8AirLength;
        bool m_bAirborne, m_bPunching, m_bPotion;
        unsigned m_uWant;
    };
    SCase const aCases[] = {
        {0, 3, 2, false, true, false, 10}, {1, 3, 2, false, true, false, 11}, {2, 3, 2, false, true, false, 10},
        {1, 3, 2, true, true, false, 10},  {0, 3, 2, true, true, false, 10},  {1, 3, 2, false, false, false, 10},
        {1, 3, 2, false, true, true, 14},  {2, 3, 2, false, true, true, 13},
        // A chain length of 0 wraps: the index names a sound outside the dictionary, which is skipped.
        {200, 0, 0, false, true, false, 210},
    };
    for (SCase const& c : aCases)
    {
        SBody b;
        CBodyHero& corlan = b.Corlan();
        corlan.m_Record.b.ui8PunchChainLength = c.m_u8Length;
        corlan.m_Record.b.ui8PunchChainLengthAir = c.m_u8AirLength;
        corlan.m_Record.t.fPunchPitchMin = 0.9f;
        corlan.m_Record.t.fPunchPitchMax = 1.1f;
        corlan.ui8PunchIndex = c.m_u8Index;
        corlan.m_u32DynamicFlags = c.m_bAirborne ? IKHkHero::eDynInAir : 0u;
        corlan.ui32ActionFlags =
            CKHkR5Hero::c_u32ActionEnemyHit | (c.m_bPunching ? CKHkR5Hero::c_u32ActionPunchPlaying : 0u);
        corlan.ui32FightFlags = c.m_bPotion ? CKHkR5Hero::c_u32FightPotion : 0u;
        b.m_Outlet.m_Log.clear();
        corlan.ChildSoundManager(&b.m_Time);
        ASSERT_EQ(b.m_Outlet.m_Log.size(), 1u);
        std::string const& s = b.m_Outlet.m_Log[0];
        EXPECT_EQ(s.substr(0, s.find(" pitch")), "play " + std::to_string(c.m_uWant)) << int(c.m_u8Index);
        float const fPitch = std::stof(s.substr(s.find("pitch ") + 6));
        EXPECT_GE(fPitch, 0.9f);
        EXPECT_LE(fPitch, 1.1f);
    }
    // The live outlet skips an index past the dictionary rather than reading past it.
    CKSoundDictionaryID dictionary;
    CKR5ComboOutlet::Services()->PlaySoundWith(&dictionary, 210, SR5SoundRequest());
}

TEST(CKHkR5HeroBody, CameraModesOfTheLeadersStateAndNoneWhileAnEnemyIsSmashable)
{
    struct SCase
    {
        uint8_t m_u8Hero, m_u8Fight;
        bool m_bFirstPerson, m_bFightMode;
        int m_iWant;
    };
    SCase const aCases[] = {{0, 18, false, false, 0}, {1, 19, false, false, 0}, {0, 21, false, false, 1},
                            {1, 23, false, false, 2}, {0, 24, false, true, 2},  {0, 0, true, false, 3},
                            {1, 19, true, false, 4},  {0, 0, false, false, 5},  {1, 0, false, false, 6},
                            {0, 1, false, true, 7},   {1, 0, false, true, 8},   {0, 10, false, false, 9},
                            {1, 10, false, true, 9}};
    for (SCase const& c : aCases)
    {
        SBody b;
        CBodyHero& hero = b.m_aHeroes[c.m_u8Hero];
        hero.m_u8LeaderIndex = c.m_u8Hero;
        hero.SetFightAction(c.m_u8Fight);
        hero.ui32ActionFlags = c.m_bFirstPerson ? CKHkR5Hero::c_u32ActionFirstPerson : 0u;
        hero.ui32FightFlags = CKHkR5Hero::c_u32FightSmashPass | (c.m_bFightMode ? CKHkR5Hero::c_u32FightMode : 0u);
        hero.CameraModeManager(&b.m_Time);
        EXPECT_EQ(b.m_Outlet.m_iCameraMode, c.m_iWant) << int(c.m_u8Hero) << " fight " << int(c.m_u8Fight);
        EXPECT_FALSE(hero.ui32FightFlags & CKHkR5Hero::c_u32FightSmashPass);
    }
    // A follower changes nothing but clears its bit.
    SBody b;
    b.Corlan().m_u8LeaderIndex = 1;
    b.Corlan().ui32FightFlags = CKHkR5Hero::c_u32FightSmashPass;
    b.Corlan().CameraModeManager(&b.m_Time);
    EXPECT_EQ(b.m_Outlet.m_iCameraMode, -1);
    EXPECT_EQ(b.Corlan().ui32FightFlags, 0u);
    // A smashable enemy: bit 0 set and no mode.
    kr5hero::SR5EnemyLevel level;
    level.List(1, 0);
    level.m_aEnemies[0].m_u8State = CKHkR5Enemy::eStateThrownToHero;
    level.m_aEnemies[0].m_u8CurAnim = 0;
    b.Corlan().m_u8LeaderIndex = 0;
    b.Corlan().CameraModeManager(&b.m_Time);
    EXPECT_EQ(b.m_Outlet.m_iCameraMode, -1);
    EXPECT_TRUE(b.Corlan().ui32FightFlags & CKHkR5Hero::c_u32FightSmashPass);
}

TEST(CKHkR5HeroBody, VibrationsOfTheLeadersFrameByChannel)
{
    struct SCase
    {
        char const* m_szCase;
        uint32_t m_u32Dynamic, m_u32Action;
        uint8_t m_u8Fight;
        uint16_t m_u16Anim;
        bool m_bPotion, m_bToughTarget;
        int m_iWant;  // the channel, -1 none
    };
    uint32_t const c_u32Changed = IKHkHero::eDynAnimChanged;
    SCase const aCases[] = {
        {"a hit", IKHkHero::eDynHitTaken, 0, 0, 0, false, false, 0},
        {"a front shoot's contact", IKHkHero::eDynAttackTouched, CKHkR5Hero::c_u32ActionFrontShootHit, 8, 47, false,
         false, 1},
        {"a contact without the front shoot's hit", IKHkHero::eDynAttackTouched, 0, 8, 47, false, false, -1},
        {"a potion hit", 0, CKHkR5Hero::c_u32ActionEnemyHit, 1, 31, true, false, 1},
        {"a hit without the potion", 0, CKHkR5Hero::c_u32ActionEnemyHit, 1, 31, false, false, -1},
        {"the dive's landing", c_u32Changed, 0, 9, 49, false, false, 2},
        {"the dive's landing, not this frame", 0, 0, 9, 49, false, false, -1},
        {"a shield held", 0, CKHkR5Hero::c_u32ActionShieldHeld, 9, 48, false, false, 3},
        {"the bash's landing", c_u32Changed, 0, 10, 49, false, false, 4},
        {"the hammer", c_u32Changed, 0, 13, 55, false, false, 5},
        {"the hammer on a tough one", c_u32Changed, 0, 13, 55, false, true, 6},
        {"the smash hammer", c_u32Changed, CKHkR5Hero::c_u32ActionSmashPowerHammer, 13, 55, false, false, 7},
    };
    for (SCase const& c : aCases)
    {
        for (bool bLeader : {true, false})
        {
            SBody b;
            CBodyHero& corlan = b.Corlan();
            for (uint8_t i = 0; i < 8; ++i)
            {
                corlan.m_Record.asVibration[i] = {1, uint8_t(100 + i), uint8_t(200 + i), 0.5f};
            }
            CTestR5Enemy target;
            target.m_u32Flags = c.m_bToughTarget ? 1u << 14 : 0u;
            corlan.pFightTarget = &target;
            corlan.m_u8LeaderIndex = bLeader ? 0 : 1;
            corlan.m_u32DynamicFlags = c.m_u32Dynamic;
            corlan.ui32ActionFlags = c.m_u32Action;
            corlan.ui32FightFlags = c.m_bPotion ? CKHkR5Hero::c_u32FightPotion : 0u;
            corlan.SetFightAction(c.m_u8Fight);
            corlan.m_u16CurrentAnim = c.m_u16Anim;
            b.m_Outlet.m_Log.clear();
            corlan.VibrationManager(&b.m_Time);
            std::string const sWant =
                c.m_iWant < 0 || !bLeader ? ""
                                          : "vibration " + std::to_string(c.m_iWant) + " " +
                                                std::to_string(100 + c.m_iWant) + "/" +
                                                std::to_string(200 + c.m_iWant) + " 0.5";
            EXPECT_EQ(b.m_Outlet.Joined(), sWant) << c.m_szCase << (bLeader ? "" : " (follower)");
            corlan.pFightTarget = nullptr;
        }
    }
    // An entry whose on byte is 0 plays nothing.
    SBody b;
    b.Corlan().m_u32DynamicFlags = IKHkHero::eDynHitTaken;
    b.Corlan().m_Record.asVibration[0].m_u8On = 0;
    b.Corlan().VibrationManager(&b.m_Time);
    EXPECT_TRUE(b.m_Outlet.m_Log.empty());
}

TEST(CKHkR5HeroBody, SlowMotionWhileAThrownEnemyIsTrackedUnlessDead)
{
    struct SCase
    {
        bool m_bPass, m_bThrown, m_bDead, m_bLeader;
        float m_fDistance, m_fWant;
    };
    SCase const aCases[] = {{true, true, false, true, 0.0f, 0.4f},  {true, true, false, true, 4.0f, 0.55f},
                            {true, true, false, true, 8.0f, 1.0f},  {true, true, false, true, 20.0f, 1.0f},
                            {false, true, false, true, 1.0f, 1.0f}, {true, false, false, true, 1.0f, 1.0f},
                            {false, false, true, true, 1.0f, -1.0f}, {true, true, false, false, 1.0f, -1.0f}};
    for (SCase const& c : aCases)
    {
        SBody b;
        CBodyHero& corlan = b.Corlan();
        corlan.m_u8LeaderIndex = c.m_bLeader ? 0 : 1;
        CTestR5Enemy thrown;
        CNode node;
        CMatrix34 m;
        m.right.x = m.up.y = m.at.z = 1.0f;
        m.pos = {corlan.m_vPosition.x + c.m_fDistance, corlan.m_vPosition.y + 5.0f, corlan.m_vPosition.z};
        node.SetLocalMatrix(&m);
        node.UpdateSceneGraph(true);
        thrown.m_apRefs[1] = &node;
        corlan.pThrownEnemy = c.m_bThrown ? &thrown : nullptr;
        corlan.ui32FightFlags = c.m_bPass ? CKHkR5Hero::c_u32FightSmashPass : 0u;
        corlan.ui32ActionFlags = c.m_bDead ? CKHkR5Hero::c_u32ActionDead : 0u;
        corlan.TimeScaleManager(&b.m_Time);
        EXPECT_NEAR(b.m_Outlet.m_fTimeScale, c.m_fWant, 1e-6) << c.m_fDistance;
        thrown.m_apRefs[1] = nullptr;
    }
}

TEST(CKHkR5HeroBody, LockSwitchesEverythingOffAndGivesTheNodesBack)
{
    SBody b;
    CBodyHero& corlan = b.Corlan();
    int aWaves[5] = {}, iFire = 0;
    for (int i = 0; i < 5; ++i)
    {
        corlan.apShockWaveFx[i] = reinterpret_cast<IKFx*>(&aWaves[i]);
    }
    corlan.pFireBallFx = reinterpret_cast<IKFx*>(&iFire);
    corlan.ui32FightFlags = CKHkR5Hero::c_u32FightSmashPass;
    corlan.ui8ActiveTrail = 2;
    b.m_aNodes[0].m_ui32Flags |= CSGLeaf::eFlagHidden;
    corlan.LockFX();
    std::vector<std::string> want;
    for (int i = 0; i < 8; ++i)
    {
        want.push_back("vibration stop " + std::to_string(i));
    }
    for (int i = 0; i < 6; ++i)
    {
        want.push_back("release");
    }
    EXPECT_EQ(b.m_Outlet.m_Log, want);
    for (IKFx* p : corlan.apShockWaveFx)
    {
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(corlan.pFireBallFx, nullptr);
    EXPECT_EQ(corlan.ui8ActiveTrail, 255);
    EXPECT_EQ(corlan.ui32FightFlags, 0u);
    EXPECT_FALSE(b.m_aNodes[0].IsHidden());
}
}  // namespace
