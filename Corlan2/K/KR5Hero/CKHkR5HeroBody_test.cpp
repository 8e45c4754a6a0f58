// The hero's body and feedback, as tables: who may run fastest, the strike
// volumes of each animation for Corlan and Grummet, the reaction to hits,
// the fury flame, the hit sounds, the camera modes, the pad vibrations, the
// slow motion and the lock, on the test group with a recording outlet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroLevel.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroTuning.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

using kr5combo::CTestComboOutlet;
using kr5hero::CTestR5Enemy;

namespace
{
// The hero under test, with three outgoing calls caught: life loss and teleports are recorded,
// punch level news is dropped, and none of them reaches the base class. The using declarations
// make the per-frame managers callable from a test, so that each can be run alone on a state
// written by hand.
class CBodyHero : public CKHkR5Hero
{
public:
    using CKHkR5Hero::CameraModeManager;
    using CKHkR5Hero::TimeScaleManager;
    using CKHkR5Hero::UpdateDynamic;
    using CKHkR5Hero::VibrationManager;
    // One entry for each call, in call order. The hit test reads the first entry and takes an
    // empty list as 0, so a call with 0 and no call at all look the same there.
    std::vector<unsigned> m_Damage;
    void PlayerTakeDamage(uint8_t a_u8Damage) override { m_Damage.push_back(a_u8Damage); }
    void NotifyPunchLevel(unsigned, float) override {}
    // Where the hero was sent and facing which way.
    std::vector<std::pair<CVector3, CVector3>> m_Teleports;
    // Reports success without moving the hero, so his position stays what the test wrote. Only the
    // position and the direction are kept; the other four arguments are ignored.
    bool Teleport(CVector3 const& a_vPosition, CVector3 const& a_vDirection, bool, bool, int16_t, bool) override
    {
        m_Teleports.emplace_back(a_vPosition, a_vDirection);
        return true;
    }
};

// A trail node of one trail anchored at two fixed points, for the trail switches.
struct STestTrail
{
    // Builds the least a trail needs to be switched: one trail of three points on each of its two
    // sides, hence the six control points.
    STestTrail()
    {
        m_Node.m_ui32Flags |= 1u << 7;  // fixed anchors
        m_Node.m_ppTrails = new STrailNodeData*[1];
        m_Node.m_ui32TrailCount = 1;
        m_pTrail = new STrailNodeData;
        m_Node.m_ppTrails[0] = m_pTrail;
        m_pTrail->m_ui32PointsPerSide = 3;
        m_pTrail->m_pCtrlPts = new CVector3[6];
    }
    bool On() const { return m_pTrail->m_ui8Flags & CTrailNodeFx::c_u8Emitting; }
    CTrailNodeFx m_Node;
    // The same object as m_Node.m_ppTrails[0], so On() sees whatever a switch on the node writes
    // into the flags.
    STrailNodeData* m_pTrail;
};

// Corlan and Grummet in the test group with seven volumes each (a cylinder
// second, spheres else), radii 0.1 i, four speed modes, nine hot spots on
// nodes of their own, six trails and the recording outlet.
struct SBody
{
    // Wires both heroes completely before the two Initialize calls, so that the set-up finds
    // group, volumes, hot spots, trails, node and outlet in place. A member added to the hero that
    // the set-up reads belongs before those calls too.
    SBody()
    {
        khero::SGroupCounts counts;
        counts.m_u8Heros = 2;
        counts.m_u8Boundings = 7;
        counts.m_u8SpeedModes = 4;
        counts.m_u8Particles = 11;
        counts.m_u8Trails = 6;
        counts.m_u8HotSpots = 9;
        // The group's constructor takes its sizes from this static, so it must be filled before
        // make_unique. The reset to default counts just after it keeps these sizes from leaking
        // into the next group another test builds.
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
            // Allocated with new, unlike the hot spot and trail tables, which are members of SBody
            // and so are unhooked in the destructor before Destroy runs.
            hero.m_ppBoundings = new IKSerializable*[7];
            for (uint8_t v = 0; v < 7; ++v)
            {
                // Slot 1 is the cylinder, so m_aaSpheres[i][1] is never handed to the hero, and
                // loops over the spheres skip it. The cast gives both branches of the conditional
                // one pointer type.
                hero.m_ppBoundings[v] = v == 1 ? static_cast<IKSerializable*>(&m_aCylinders[i]) : &m_aaSpheres[i][v];
                // Each volume gets a radius of its own, which tells a test the table entry it was
                // set from: volume 5 has 0.5 and volume 6 has 0.6, the E5 and E6 of the strike
                // tables.
                hero.m_pfBoundingRadii[v] = 0.1f * float(v);
            }
            for (uint8_t k = 0; k < 9; ++k)
            {
                // One node for each spot, so that the parent pointer of a sphere is enough to name
                // the hot spot it hangs on; SpotOf relies on it.
                m_aaSpots[i][k].m_pNode = &m_aaSpotNodes[i][k];
                m_aapSpots[i][k] = &m_aaSpots[i][k];
            }
            hero.m_ppHotSpots = m_aapSpots[i];
            for (uint8_t k = 0; k < 6; ++k)
            {
                m_aapTrails[i][k] = &m_aaTrails[i][k].m_Node;
            }
            hero.m_ppTrails = m_aapTrails[i];
            hero.m_apRefs[1] = &m_aNodes[i];
            m_aNodes[i].m_pNextAnimation = &m_Anim;
            hero.m_pOutlet = &m_Outlet;
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            SR5HeroTuning& t = hero.m_Record.t;
            // Five different values, none of them a radius from the volume table, so that a strike
            // volume set from the wrong tuning field shows up in the strike tables: 1.1 belongs to
            // animation 41, 1.2 to 47, 1.3 to 48 and 49, 1.4 and 1.5 to 50.
            t.fPotionPunchRadius = 1.1f;
            t.fFrontShootAttackRadius = 1.2f;
            t.fDiveShootAttackRadius = 1.3f;
            t.fSmashBodyRadius = 1.4f;
            t.fSmashAttackRadius = 1.5f;
            t.fFrontShootAttackStart = 0.25f;
            t.fFrontShootAttackEnd = 0.5f;
        }
        // Both nodes hold a pointer to this one animation, so the duration counts for both heroes
        // although it is written after the loop.
        m_Anim.duration = 0.4f;
    }
    // Takes out what SBody itself owns (nodes, hot spot and trail tables, group) before Destroy,
    // so that the hero's release does not touch members that are not his to free. A new borrowed
    // pointer in the constructor needs a line here as well.
    ~SBody()
    {
        for (CBodyHero& hero : m_aHeroes)
        {
            hero.m_apRefs[1] = nullptr;
            hero.m_ppHotSpots = nullptr;
            hero.m_ppTrails = nullptr;
            hero.m_pHeroGroup = nullptr;
            hero.Destroy();
        }
    }
    CBodyHero& Corlan() { return m_aHeroes[0]; }
    CBodyHero& Grummet() { return m_aHeroes[1]; }
    static bool Awake(IKBoundingVolume const* a_pVolume) { return a_pVolume->m_ui8BVFlags & 0x1; }
    // The hot spot whose node the sphere hangs under, -1 none of the hero's.
    int SpotOf(uint8_t a_u8Hero, CKBoundingSphere const& a_Sphere) const
    {
        for (int k = 0; k < 9; ++k)
        {
            // Compares addresses, not positions. A sphere that was never hung on a hot spot has
            // another parent or none, and gives -1.
            if (a_Sphere.m_pParent == &m_aaSpotNodes[a_u8Hero][k])
            {
                return k;
            }
        }
        return -1;
    }

    // The order of declaration matters: members are destroyed in reverse, so the heroes go before
    // the group, the volumes and the nodes they point to, and the graphic world and the host,
    // built first, outlive them all.
    kgl::CGraphicWorld m_Graphic;
    kr5hero::CR5HeroHost m_Host;
    CTestComboOutlet m_Outlet;
    CAnimation m_Anim;
    CAnimatedNode m_aNodes[2];
    CKBoundingSphere m_aaSpheres[2][7];
    CKAACylinder m_aCylinders[2];
    CNode m_aaSpotNodes[2][9];
    CSGHotSpot m_aaSpots[2][9];
    CSGHotSpot* m_aapSpots[2][9] = {};
    STestTrail m_aaTrails[2][6];
    IKSerializable* m_aapTrails[2][6] = {};
    std::unique_ptr<kr5hero::CTestR5HeroGroup> m_pGroup;
    CBodyHero m_aHeroes[2];
    // No test moves this clock on. Where the time within an animation matters, the test writes
    // m_fTime of the hero's node instead.
    kgl::CFxClock m_Time{IKTime::eRunning, 0.1f, 0.1f, 0.1f};
};

// ---- Dynamics ----

TEST(CKHkR5HeroBody, WhoMayRunAtTheFastestSpeed)
{
    // Declared outside the loop because its manager is the one put back after each row, and it has
    // to outlive the bodies made there.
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
    // Read by hero: as followers 0 and 1 may always run here. Leading, hero 0 needs the potion and
    // the ground; hero 1 is not helped by the potion but may in fight action 24, and not in the
    // air in 16. Hero 2 may under the potion or while walking to the beacon, and not otherwise.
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
        // Swapped in once the body stands and swapped out at the end of the row, so that each body
        // is torn down, and the next one built, under the level's own manager.
        g_pYellowPages->SetKGameManager(&manager);
        potion.m_bActive = c.m_bPotion;
        // The fixture has only two heroes; for hero 2 Corlan's object is used and the index
        // written below makes him the third.
        CBodyHero& hero = c.m_u8Hero < 2 ? b.m_aHeroes[c.m_u8Hero] : b.Corlan();
        hero.m_u8HeroIndex = c.m_u8Hero;
        // The modulo always names another hero: 0 gives 1, 1 gives 2 and 2 gives 0.
        hero.m_u8LeaderIndex = c.m_bLeader ? c.m_u8Hero : uint8_t((c.m_u8Hero + 1) % 3);
        hero.m_u32DynamicFlags = c.m_bAirborne ? IKHkHero::eDynInAir : 0u;
        hero.SetFightAction(c.m_u8Fight);
        hero.ui32ActionFlags = c.m_bWalkingToBeacon ? CKHkR5Hero::c_u32ActionWalkingToBeacon : 0u;
        // Mode 3 is the fastest. It starts as the opposite of the expected value, so a call that
        // leaves it alone fails the row whichever way the row goes.
        hero.m_pSpeedModes[3].m_u8Enabled = c.m_bWant ? 0 : 1;
        hero.UpdateDynamic(&b.m_Time);
        EXPECT_EQ(hero.m_pSpeedModes[3].m_u8Enabled, c.m_bWant ? 1 : 0)
            << int(c.m_u8Hero) << " potion " << c.m_bPotion << " leader " << c.m_bLeader << " air " << c.m_bAirborne
            << " fight " << int(c.m_u8Fight);
        g_pYellowPages->SetKGameManager(&level.m_Manager);
        manager.m_pLevelPotionGroup = nullptr;
    }
}

TEST(CKHkR5HeroBody, ALostSnibbetIsTeleportedUnderTheTrackCameraOnlyWhenHisLeaderIsElsewhere)
{
    struct SCase
    {
        char const* m_szCase;
        bool m_bLost;
        int16_t m_i16Snibbet, m_i16Grummet;  // path nodes; Corlan, the leader, stands in node 1
        int m_iCamera;                        // 0 none, 1 the track camera, 2 another camera
        CVector3 m_vAt;                       // the camera's view direction
        bool m_bWant;
        CVector3 m_vWantFacing;
    };
    // Without its height this is (3, 0, 4), of length 5, so the expected facing is (3/5, 0, 4/5) =
    // (0.6, 0, 0.8).
    CVector3 const vSlanted(3.0f, -4.0f, 4.0f);
    // The first row meets every condition, and each row from the third on breaks exactly one of
    // them. The second row has a view with no horizontal part: there is nothing to normalise, and
    // the facing falls back to the z axis instead of dividing by 0.
    SCase const aCases[] = {
        {"lost, elsewhere, the heroes together", true, 5, 1, 1, vSlanted, true, {0.6f, 0.0f, 0.8f}},
        {"looking straight down", true, 5, 1, 1, {0.0f, -1.0f, 0.0f}, true, {0.0f, 0.0f, 1.0f}},
        {"not lost", false, 5, 1, 1, vSlanted, false, {}},
        {"in his leader's node", true, 1, 1, 1, vSlanted, false, {}},
        {"Corlan and Grummet apart", true, 5, 2, 1, vSlanted, false, {}},
        {"another camera", true, 5, 1, 2, vSlanted, false, {}},
        {"no camera", true, 5, 1, 0, vSlanted, false, {}},
    };
    for (SCase const& c : aCases)
    {
        SBody b;
        CKSrvCameraService cameras;
        CKCameraClassicTrack2 track;
        CKCameraClassicTrack other;
        cameras.m_pActiveCamera = c.m_iCamera == 1 ? static_cast<IKCamera*>(&track)
                                  : c.m_iCamera == 2 ? static_cast<IKCamera*>(&other)
                                                     : nullptr;
        cameras.m_vCurrentPosition = CVector3(10.0f, 5.0f, 2.0f);
        cameras.m_vCurrentAt = c.m_vAt;
        CBodyHero snibbet;
        snibbet.m_u8HeroIndex = ER5Heros_Snibbet;
        snibbet.m_pHeroGroup = b.m_pGroup.get();
        snibbet.m_u8LeaderIndex = 0;
        // He is put under the camera by his own height: the camera's 5.0 less 0.7 gives the 4.3
        // expected below, with x and z taken over unchanged.
        snibbet.m_fBodyHeight = 0.7f;
        snibbet.m_u32StateFlags = c.m_bLost ? uint32_t(IKHkHero::eStateTeleportBehindCamera) : 0u;
        snibbet.m_PFPoint.m_i16NodeIndex = c.m_i16Snibbet;
        b.Corlan().m_PFPoint.m_i16NodeIndex = 1;
        b.Grummet().m_PFPoint.m_i16NodeIndex = c.m_i16Grummet;
        snibbet.UpdateDynamic(&b.m_Time);
        // An ASSERT, not an EXPECT, since the lines below index the first teleport and must not
        // run on an empty list.
        ASSERT_EQ(snibbet.m_Teleports.size(), c.m_bWant ? 1u : 0u) << c.m_szCase;
        if (c.m_bWant)
        {
            CVector3 const& vTo = snibbet.m_Teleports[0].first;
            CVector3 const& vFacing = snibbet.m_Teleports[0].second;
            EXPECT_EQ(vTo, CVector3(10.0f, 4.3f, 2.0f)) << c.m_szCase;
            EXPECT_NEAR(vFacing.x, c.m_vWantFacing.x, 1e-6f) << c.m_szCase;
            EXPECT_EQ(vFacing.y, 0.0f) << c.m_szCase;
            EXPECT_NEAR(vFacing.z, c.m_vWantFacing.z, 1e-6f) << c.m_szCase;
        }
        // The group belongs to b; the pointer is dropped before Snibbet is destroyed.
        snibbet.m_pHeroGroup = nullptr;
    }
}

TEST(CKHkR5HeroBody, TheImpulseRowsFightActionsAndImpact)
{
    // Of the fight actions 0 to 24 only 1, 4 and 8 ask for the impulse row by themselves, while
    // the impact bit asks for it in each of them. The clock passed is null, so the decision has to
    // come from the hero's flags and fight action alone.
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
    // The angles bracket the two limits without touching them: 65 gives way to 64 somewhere
    // between -60 and -30 degrees, and 64 to 63 between 0 and 60.
    for (SCase const& c : {SCase{-60.0f, 65}, SCase{-30.0f, 64}, SCase{0.0f, 64}, SCase{60.0f, 63}})
    {
        // A quaternion holds half the angle, hence 360 and not 180: 60 degrees gives 0.5236
        // radians, so q is (0.5, 0, 0, 0.866).
        float const fHalf = c.m_fAngle * 3.14159265f / 360.0f;
        CQuaternion const q(std::sin(fHalf), 0.0f, 0.0f, std::cos(fHalf));
        EXPECT_EQ(CKHkR5Hero::ShowAnimation(q), c.m_u16Want) << c.m_fAngle;
    }
}

// The impact and the death on the ground: the row's animation, then the
// next one once it ends, which then plays on.
TEST(CKHkR5HeroBody, TheImpactAndTheGroundDeathPlayTheirTwoAnimationsInTurn)
{
    SBody b;
    CBodyHero& corlan = b.Corlan();
    CAnimation aAnims[66];
    CAnimation* apAnims[66];
    for (int i = 0; i < 66; ++i)
    {
        aAnims[i].duration = 0.4f;
        apAnims[i] = &aAnims[i];
    }
    struct SBorrowed : CAnimationDictionary
    {
        // This body runs before the base destructor, which therefore finds an empty dictionary and
        // leaves the array on the stack alone.
        ~SBorrowed() { m_ppAnimations = nullptr, m_u32Count = 0; }  // the table is the test's
    } dictionary;
    dictionary.m_ppAnimations = apAnims;
    dictionary.m_u32Count = 66;
    corlan.m_pAnimDictionary = &dictionary;
    struct SCase
    {
        uint16_t m_u16Base;
        uint8_t m_u8Priority;
    };
    // The pairs name the two rows by their content: base animation 26 at priority 80 and base
    // animation 61 at priority 60. The table is sorted, so a row number written here could shift
    // whenever a row is added.
    for (SCase const& c : {SCase{26, 80}, SCase{61, 60}})
    {
        // 255 means not found. There is no break, so if two rows matched, the last would be used.
        uint8_t u8Row = 255;
        for (uint8_t i = 0; i < CKHkR5Hero::c_u8AnimStateCount; ++i)
        {
            SHeroAnimStateProperties const& row = corlan.m_pSortedAnimStates[i];
            if (row.m_u16BaseAnim == c.m_u16Base && row.m_u8Priority == c.m_u8Priority)
            {
                u8Row = i;
            }
        }
        ASSERT_NE(u8Row, 255) << c.m_u16Base;
        FHeroState const pfState = corlan.m_pSortedAnimStates[u8Row].m_pfState;
        // Reset first, so that Change really enters the row and starts its base animation,
        // whatever the case before left in the engine.
        corlan.m_AnimEngine.Reset();
        corlan.m_AnimEngine.Change(&corlan, &b.m_Time, u8Row);
        EXPECT_EQ(corlan.m_u16CurrentAnim, c.m_u16Base);
        // The handler is called as in a frame in which the first animation is still running; it
        // must not move on before the end bit is set.
        corlan.m_u32DynamicFlags &= ~IKHkHero::eDynAnimEnds;
        (corlan.*pfState)(&b.m_Time, eStateUpdate, u8Row);
        EXPECT_EQ(corlan.m_u16CurrentAnim, c.m_u16Base) << "still playing";
        // The end bit stays set for both calls that follow. The first goes from 26 to 27, or from
        // 61 to 62; the second must stay there and not count on to 28 or 63.
        corlan.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
        (corlan.*pfState)(&b.m_Time, eStateUpdate, u8Row);
        EXPECT_EQ(corlan.m_u16CurrentAnim, c.m_u16Base + 1);
        (corlan.*pfState)(&b.m_Time, eStateUpdate, u8Row);
        EXPECT_EQ(corlan.m_u16CurrentAnim, c.m_u16Base + 1) << "the second one plays on";
    }
    // The death row is chosen while dead and not fallen.
    corlan.ui32ActionFlags = CKHkR5Hero::c_u32ActionDead;
    EXPECT_TRUE(corlan.EvaluateAnimStateGroundDeath(&b.m_Time, 0));
    // The dead bit is still set, so bit 23 alone is what turns the answer round.
    corlan.ui32ActionFlags |= 1u << 23;
    EXPECT_FALSE(corlan.EvaluateAnimStateGroundDeath(&b.m_Time, 0));
    // The dictionary was declared after b and dies before it, so the hero has to let go of it
    // here, and the engine is reset while the animations still exist.
    corlan.m_AnimEngine.Reset();
    corlan.m_pAnimDictionary = nullptr;
}

// ---- Volumes ----

struct SVolumeCase
{
    uint16_t m_u16Anim, m_u16Previous;
    bool m_bWant5, m_bWant6;
    int m_iSpot5;
    float m_fRadius5;
    int m_iSpot6;
    float m_fRadius6;
};

// Runs the rows on one hero without setting him up again, so what an animation leaves untouched
// still shows the row before. The order of the rows is therefore part of the test, and a row put
// in between can change the result of the next.
void CheckVolumes(SBody& a_rB, CBodyHero& a_rHero, std::vector<SVolumeCase> const& a_Cases, char const* a_szWho)
{
    uint8_t const u8Hero = a_rHero.m_u8HeroIndex;
    for (SVolumeCase const& c : a_Cases)
    {
        a_rHero.m_u16CurrentAnim = c.m_u16Anim;
        a_rHero.m_u16PreviousAnim = c.m_u16Previous;
        // The switches are made in the frame of the change; without this bit the row would only
        // test an animation playing on.
        a_rHero.m_u32DynamicFlags = IKHkHero::eDynAnimChanged;
        // Time 0 lies before the front shoot's waking point, so animation 47 is seen as it begins.
        a_rB.m_aNodes[u8Hero].m_fTime = 0.0f;
        a_rHero.ChildUpdateBoundings();
        auto const& v5 = a_rB.m_aaSpheres[u8Hero][5];
        auto const& v6 = a_rB.m_aaSpheres[u8Hero][6];
        std::string const sCase =
            std::string(a_szWho) + " anim " + std::to_string(c.m_u16Anim) + " after " + std::to_string(c.m_u16Previous);
        EXPECT_EQ(SBody::Awake(&v5), c.m_bWant5) << sCase;
        EXPECT_EQ(SBody::Awake(&v6), c.m_bWant6) << sCase;
        EXPECT_EQ(a_rB.SpotOf(u8Hero, v5), c.m_iSpot5) << sCase;
        EXPECT_FLOAT_EQ(v5.m_fRadius, c.m_fRadius5) << sCase;
        EXPECT_EQ(a_rB.SpotOf(u8Hero, v6), c.m_iSpot6) << sCase;
        EXPECT_FLOAT_EQ(v6.m_fRadius, c.m_fRadius6) << sCase;
    }
}

// Volume 5 on hot spot 1 (4 for the smash), volume 6 by the animation's
// blow; E5 and E6 are the radius table's entries.
TEST(CKHkR5HeroBody, CorlansStrikeVolumesByAnimation)
{
    SBody b;
    float const E5 = 0.5f, E6 = 0.6f;
    // The landing, 49, depends on what came before it: after 10 the sphere is awake on hot spot 7
    // with 1.3, after 48 or 49 it sleeps with its table radius. Row 51 comes after the smash to
    // show that volume 5 goes back from spot 4 and 1.4 to spot 1 and 0.5.
    CheckVolumes(b, b.Corlan(),
                 {{31, 0, false, true, 1, E5, 2, E6},     {32, 31, true, false, 1, E5, 2, E6},
                  {33, 0, false, true, 1, E5, 2, E6},     {34, 0, false, true, 1, E5, 7, E6},
                  {35, 0, false, true, 1, E5, 2, E6},     {36, 0, false, true, 1, E5, 2, E6},
                  {37, 0, false, false, 1, E5, 2, E6},    {38, 0, true, false, 1, E5, 2, E6},
                  {39, 0, false, true, 1, E5, 2, E6},     {40, 0, true, true, 1, E5, 2, E6},
                  {41, 0, false, true, 1, E5, 4, 1.1f},   {48, 0, false, true, 1, E5, 7, 1.3f},
                  {49, 10, false, true, 1, E5, 7, 1.3f},  {49, 48, false, false, 1, E5, 2, E6},
                  {49, 49, false, false, 1, E5, 2, E6},   {50, 0, true, true, 4, 1.4f, 7, 1.5f},
                  {51, 50, false, false, 1, E5, 2, E6}},
                 "Corlan");
    // The front shoot leaves the attack sphere as it was.
    CheckVolumes(b, b.Corlan(), {{31, 0, false, true, 1, E5, 2, E6}, {47, 31, false, true, 1, E5, 7, 1.2f}},
                 "Corlan");
}

// Grummet differs from Corlan in more than numbers: 34 and 35 use both volumes, 41 uses neither,
// his shooting and diving sphere hangs on hot spot 8 instead of 7, and his landing after a dive
// keeps volume 6 awake at its table radius.
TEST(CKHkR5HeroBody, GrummetsStrikeVolumesByAnimation)
{
    SBody b;
    float const E5 = 0.5f, E6 = 0.6f;
    // Animation 47 does not decide whether volume 6 is awake. It is expected asleep here only
    // because 41, the row before, left it asleep; the volume is still moved to spot 8 and given
    // 1.2.
    CheckVolumes(b, b.Grummet(),
                 {{31, 0, false, true, 1, E5, 2, E6},    {32, 0, true, false, 1, E5, 2, E6},
                  {34, 0, true, true, 1, E5, 2, E6},     {35, 0, true, true, 1, E5, 2, E6},
                  {36, 0, false, true, 1, E5, 3, E6},    {38, 0, true, false, 1, E5, 2, E6},
                  {40, 0, true, true, 1, E5, 2, E6},     {41, 0, false, false, 1, E5, 2, E6},
                  {47, 0, false, false, 1, E5, 8, 1.2f}, {48, 0, false, true, 1, E5, 8, 1.3f},
                  {49, 0, false, true, 1, E5, 8, 1.3f},  {49, 48, false, true, 1, E5, 2, E6},
                  {50, 0, true, false, 4, 1.4f, 2, E6},  {51, 0, false, false, 1, E5, 2, E6}},
                 "Grummet");
}

// After a dive Grummet's landing volume is put to sleep and woken again in
// every frame of the landing, so that its contacts start anew; Corlan's
// sleeps, and Grummet's landing without a dive only stays awake.
TEST(CKHkR5HeroBody, GrummetsLandingVolumeAfterADiveSleepsAndWakesEveryFrame)
{
    SBody b;
    CKSrvCollision collision;
    // The service is a global pointer and the one used here is local, so the old one is kept and
    // put back at the end, before the local one is gone.
    CKSrvCollision* pSaved = g_pYellowPages->GetServiceCollision();
    g_pYellowPages->SetServiceCollision(&collision);
    struct SCase
    {
        uint8_t m_u8Hero;
        uint16_t m_u16Previous;
        bool m_bWantAwake;
        uint32_t m_u32WantPasses;
    };
    uint32_t const uBoth = CKSrvCollision::ePassSleep | CKSrvCollision::ePassWake;
    // A previous animation of 49 counts as a landing after a dive as much as 48 does. The last two
    // rows are the controls: no dive for Grummet, and the same dive for Corlan.
    SCase const aCases[] = {{1, 48, true, uBoth}, {1, 49, true, uBoth}, {1, 0, true, 0u}, {0, 48, false, 0u}};
    for (SCase const& c : aCases)
    {
        CBodyHero& hero = b.m_aHeroes[c.m_u8Hero];
        hero.m_u16CurrentAnim = 49;
        hero.m_u16PreviousAnim = c.m_u16Previous;
        hero.m_u32DynamicFlags = IKHkHero::eDynAnimChanged;
        // This call is the frame the landing begins and is not checked; the loop then looks at two
        // later frames without a change of animation.
        hero.ChildUpdateBoundings();
        for (int iFrame = 0; iFrame < 2; ++iFrame)
        {
            hero.m_u32DynamicFlags = 0;
            // The pass flags add up, so they are cleared each time: otherwise the second frame
            // would pass on what the first had done.
            collision.m_ui32PassFlags = 0;
            hero.ChildUpdateBoundings();
            EXPECT_EQ(SBody::Awake(hero.Volume(6)), c.m_bWantAwake) << int(c.m_u8Hero) << " after " << c.m_u16Previous;
            EXPECT_EQ(collision.m_ui32PassFlags, c.m_u32WantPasses) << int(c.m_u8Hero) << " after " << c.m_u16Previous;
        }
    }
    g_pYellowPages->SetServiceCollision(pSaved);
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
    // Bit 0x2000 on volumes 1 and 2 comes with the dive and its landing, with death and with the
    // status bit. Bits 0x6 on 5 and 6 go by the fight action: both in 10, none in 18, else 0x2.
    // The rows {49, 10} and {31, 10} show the two rules to be independent.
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
            // Masked to the one bit in question, since the word may hold others that this test
            // says nothing about.
            EXPECT_EQ(p->m_ui16BVProperties & 0x2000, c.m_u16Want12) << c.m_u16Anim << " fight " << int(c.m_u8Fight);
        }
        for (int v : {5, 6})
        {
            EXPECT_EQ(b.m_aaSpheres[0][v].m_ui16BVProperties & 0x6, c.m_u16Want56) << c.m_u16Anim;
        }
    }
    // The cylinder: half the collision height, raised by it.
    EXPECT_FLOAT_EQ(b.m_aCylinders[0].m_fHalfHeight, 0.8f);
    // This is the radius of the sphere round the whole cylinder, not of the cylinder: the distance
    // from the centre to the rim, about 0.806 for 0.1 and 0.8. It has to be worked out again
    // whenever the height changes.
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
    // The sleep lasts only as long as the fight action: the next update after it wakes the body
    // volumes again.
    corlan.SetFightAction(0);
    corlan.ChildUpdateBoundings();
    EXPECT_TRUE(SBody::Awake(corlan.Volume(0)));
}

// Corlan and Grummet enter the avoidance list once, however often they are
// set up, with their body volumes awake at the table's radii and their strike
// volumes asleep; Snibbet has neither an avoidance entry nor volumes of his.
TEST(CKHkR5HeroBody, SetUpVolumesAndAvoidanceForCorlanAndGrummetAndNoneForSnibbet)
{
    // Set-up and update for the two fighting heroes first, then Grummet's object is renumbered to
    // run the same calls as Snibbet, on volumes filled with values that any write would disturb.
    SBody b;
    CKSrvAvoidance avoidance;
    avoidance.InitializeService();
    for (uint8_t h = 0; h < 2; ++h)
    {
        CBodyHero& hero = b.m_aHeroes[h];
        hero.m_Record.t.fAvoidanceRadius = 0.7f + 0.1f * float(h);
        b.m_aCylinders[h].m_fHalfHeight = 0.8f;
        // Called twice on purpose: a second set-up must find the entry already in the list and not
        // add it again.
        hero.InitializeBoundings();
        hero.InitializeBoundings();
        unsigned uEntries = 0;
        for (uint32_t i = 0; i < avoidance.m_u32NbCpnts; ++i)
        {
            uEntries += avoidance.m_apCpnts[i] == &hero.AvoidanceCpnt ? 1u : 0u;
        }
        EXPECT_EQ(uEntries, 1u) << int(h);
        EXPECT_FLOAT_EQ(hero.AvoidanceCpnt.m_fRadius, 0.7f + 0.1f * float(h));
        EXPECT_EQ(hero.AvoidanceCpnt.m_pNode, &b.m_aNodes[h]);
        EXPECT_FLOAT_EQ(b.m_aCylinders[h].m_fCylinderRadius, 0.1f);
        EXPECT_FLOAT_EQ(b.m_aCylinders[h].m_fRadius, std::sqrt(0.1f * 0.1f + 0.8f * 0.8f));
        for (uint8_t v = 0; v < 7; ++v)
        {
            // Volumes 0 to 4 are the body and start awake; 5 and 6 are the strike volumes and
            // sleep until an animation wakes them.
            EXPECT_EQ(SBody::Awake(hero.Volume(v)), v < 5) << int(h) << " volume " << int(v);
            if (v != 1)
            {
                EXPECT_FLOAT_EQ(b.m_aaSpheres[h][v].m_fRadius, 0.1f * float(v)) << int(h) << " volume " << int(v);
            }
        }
    }
    EXPECT_EQ(avoidance.m_u32NbCpnts, 2u);
    // Grummet's place as Snibbet: set up and updated, nothing of his moves.
    CBodyHero& dog = b.Grummet();
    // Grummet's own entry goes first, so that the list holds Corlan alone and any entry made for
    // Snibbet would raise the count to 2.
    avoidance.UnSubscribe(&dog.AvoidanceCpnt);
    dog.m_u8HeroIndex = ER5Heros_Snibbet;
    // A new value, which must not arrive in the avoidance component: that still has 0.8 from
    // Grummet's set-up.
    dog.m_Record.t.fAvoidanceRadius = 0.5f;
    // The smash with a change of animation: for Grummet it would wake volume 5, move it to hot
    // spot 4 and give it 1.4, so a missing check for Snibbet could not go unnoticed.
    dog.m_u16CurrentAnim = 50;
    dog.m_u32DynamicFlags = IKHkHero::eDynAnimChanged;
    for (CKBoundingSphere& sphere : b.m_aaSpheres[1])
    {
        // A radius that neither the table nor the tuning holds, so that any write to the spheres
        // shows.
        sphere.m_fRadius = 9.0f;
    }
    uint8_t au8Flags[7];
    for (uint8_t v = 0; v < 7; ++v)
    {
        au8Flags[v] = dog.Volume(v)->m_ui8BVFlags;
    }
    dog.InitializeBoundings();
    dog.ChildUpdateBoundings();
    EXPECT_EQ(avoidance.m_u32NbCpnts, 1u);
    EXPECT_EQ(avoidance.m_apCpnts[0], &b.Corlan().AvoidanceCpnt);
    EXPECT_NE(dog.AvoidanceCpnt.m_fRadius, 0.5f);
    for (uint8_t v = 0; v < 7; ++v)
    {
        EXPECT_EQ(dog.Volume(v)->m_ui8BVFlags, au8Flags[v]) << int(v);
        if (v != 1)
        {
            EXPECT_EQ(b.m_aaSpheres[1][v].m_fRadius, 9.0f) << int(v);
            EXPECT_EQ(b.m_aaSpheres[1][v].m_pParent, nullptr) << int(v);
        }
    }
    // He becomes Grummet again before the teardown, and the pointer to the avoidance service, a
    // local of this test, is cleared below before the service goes.
    dog.m_u8HeroIndex = 1;
    avoidance.UnSubscribe(&b.Corlan().AvoidanceCpnt);
    g_pYellowPages->SetServiceAvoidance(nullptr);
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
    // Reaching a mark exactly counts as crossing it. The last two frames start the animation again
    // and then jump from 0.05 to 0.25, past both marks at once; the sphere must end asleep and not
    // be left awake by the first mark.
    SFrame const aFrames[] = {{0.0f, true, false}, {0.05f, false, false}, {0.1f, false, true}, {0.15f, false, true},
                              {0.2f, false, false}, {0.3f, false, false}, {0.05f, true, false}, {0.25f, false, false}};
    corlan.m_u16CurrentAnim = 47;
    for (SFrame const& f : aFrames)
    {
        // The update compares the node's time with the marks, so the test plays the animation by
        // writing this value.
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
    // The hero asks whoever hits him for the details of the hit by message 0x0C32, and the answer
    // is written into the record he passes. The return value is 0 whether or not the record was
    // filled, so it tells the caller nothing.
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
    // Damage goes out as byte 0 of the record and the forced mark as byte 1; a test changes them
    // before it passes the hitter on.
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
    // Taken, hit and damage are three separate results. With an enemy in hand the call returns
    // true but sets no hit bits; a follower gets the bits but loses no life; a forced hit gets
    // past invulnerability for the push only, so its damage stays 0.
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
    // Level 1 is lit at 0.1 and dark at 0.2. Level 2 repeats this with the pulse time of 1: 1.1 is
    // lit like 0.1 and 1.2 dark like 0.2. Level 3 is on throughout and flickers by the hidden flag
    // instead. Levels 0 and 4 have no flame.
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
        // Starts as true, so the rows expecting false also prove that the method writes the flag
        // in every case, even when the flame is off.
        bool bHidden = true;
        EXPECT_EQ(corlan.FuryFlameOn(c.m_fSince, bHidden), c.m_bWantOn) << int(c.m_u8Level) << " " << c.m_fSince;
        EXPECT_EQ(bHidden, c.m_bWantHidden) << int(c.m_u8Level) << " " << c.m_fSince;
    }
}

TEST(CKHkR5HeroBody, HitSoundsFollowThePunchIndexButTheLastPunchPlaysTheBase)
{
    // Fixes the random pitches, so that a run can be repeated; the test itself only checks that
    // they stay within the tuned range.
    std::srand(5);
    struct SCase
    {
        uint8_t m_u8Index, m_u8Length, m_u8AirLength;
        bool m_bAirborne, m_bPunching, m_bPotion;
        unsigned m_uWant;
    };
    // The sound is a base plus the punch index: 10, or 13 under the potion, so index 1 gives 11 or
    // 14. The last punch, index 2 of a chain of 3, plays the bare base. In the air the chain is 2
    // long, so index 1 is already the last. A hit without a punch plays the base too.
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
        // The 6 is the length of "pitch " with its blank, so stof starts at the first digit.
        float const fPitch = std::stof(s.substr(s.find("pitch ") + 6));
        EXPECT_GE(fPitch, 0.9f);
        EXPECT_LE(fPitch, 1.1f);
    }
    // The live outlet skips an index past the dictionary rather than reading past it.
    CKSoundDictionaryID dictionary;
    // Nothing is compared here: the check is that the call comes back, although the dictionary has
    // no entry 210.
    CKR5ComboOutlet::Services()->PlaySoundWith(&dictionary, 210, SR5SoundRequest());
}

// The recording outlet, each line prefixed with the dictionary it played from.
class CDictionaryOutlet : public CTestComboOutlet
{
public:
    void PlaySoundWith(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, SR5SoundRequest const& a_R) override
    {
        CTestComboOutlet::PlaySoundWith(a_pSounds, a_uIndex, a_R);
        // The base call has just added its line, so back() is the one to prefix. Dictionaries are
        // told apart by address, which is why the test hands the same objects to the hero and to
        // this outlet.
        m_Log.back() = (a_pSounds == m_pHeroSounds ? "hero " : a_pSounds == m_pExtraSounds ? "extra " : "other ") +
                       m_Log.back();
    }
    CKSoundDictionaryID* m_pHeroSounds = nullptr;
    CKSoundDictionaryID* m_pExtraSounds = nullptr;
};

// Every sound but the hits and the bark: the punch by the fury level's pitch
// (the potion's level 4), the fury's rise, the flaming bash and the bite by
// their bits, the bounce from the extra dictionary, and the table of the new
// animation, read only in the frame it changed.
TEST(CKHkR5HeroBody, TheMovesSoundsByTheirBitsAndByTheNewAnimation)
{
    using H = CKHkR5Hero;
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Action;
        uint16_t m_u16Anim;
        uint32_t m_u32Dynamic;
        uint8_t m_u8Fight;
        bool m_bPotion, m_bBounce;
        uint8_t m_u8PreviousFury;
        std::vector<std::string> m_Want;
    };
    uint32_t const uChanged = IKHkHero::eDynAnimChanged, uEnds = IKHkHero::eDynAnimEnds;
    // The pitch is 1 + 0.1 x level, so fury 2 gives 1.2 and the potion's level 4 gives 1.4. The
    // potion punch, 41, sounds both when it begins and when it ends. In animation 52 the power
    // hammer adds sound 20 after 22, and the order of the two counts.
    SCase const aCases[] = {
        {"a chained punch at fury 2", H::c_u32ActionChainPunch, 31, 0, 0, false, false, 2, {"hero play 9 pitch 1.2"}},
        {"a chained punch under the potion", H::c_u32ActionChainPunch, 31, 0, 0, true, false, 2, {"hero play 9 pitch 1.4"}},
        {"the potion punch begins", 0, 41, uChanged, 0, true, false, 2, {"hero play 9 pitch 1.4"}},
        {"the potion punch ends", 0, 41, uEnds, 0, true, false, 2, {"hero play 9 pitch 1.4"}},
        {"the potion punch plays on", 0, 41, 0, 0, true, false, 2, {}},
        {"the fury rose", 0, 31, 0, 0, false, false, 1, {"hero play 14"}},
        {"the fury warning", H::c_u32ActionFuryWarning, 31, 0, 0, false, false, 2, {"hero play 14"}},
        {"the flaming bash", H::c_u32ActionFlames, 31, 0, 0, false, false, 2, {"hero play 18"}},
        {"the bite finds nobody", H::c_u32ActionBiteNone, 31, 0, 0, false, false, 2, {"hero play 26"}},
        {"the bite finds a target", H::c_u32ActionBiteFound, 31, 0, 0, false, false, 2, {"hero play 24"}},
        {"the bite ends", H::c_u32ActionBiteEnded, 31, 0, 0, false, false, 2, {"hero play 27"}},
        {"a bounce", 0, 31, 0, 0, false, true, 2, {"extra play 0"}},
        {"the bite's jump", 0, 57, uChanged, 0, false, false, 2, {"hero play 25"}},
        {"the front shoot", 0, 47, uChanged, 0, false, false, 2, {"hero play 15"}},
        {"the front shoot plays on", 0, 47, 0, 0, false, false, 2, {}},
        {"the dive", 0, 48, uChanged, 0, false, false, 2, {"hero play 16"}},
        {"the dive's landing", 0, 49, uChanged, 0, false, false, 2, {"hero play 17"}},
        {"the dive's landing in fight action 10", 0, 49, uChanged, 10, false, false, 2, {"hero play 19"}},
        {"the smash's 52", 0, 52, uChanged, 0, false, false, 2, {"hero play 22"}},
        {"the power hammer's 52", H::c_u32ActionSmashPowerHammer, 52, uChanged, 0, false, false, 2,
         {"hero play 22", "hero play 20"}},
        {"the power hammer's 53", H::c_u32ActionSmashPowerHammer, 53, uChanged, 0, false, false, 2, {"hero play 22"}},
        {"55", 0, 55, uChanged, 0, false, false, 2, {"hero play 23"}},
        {"the whip", 0, 45, uChanged, 0, false, false, 2, {"hero play 21"}},
        {"the smash's end", 0, 51, uChanged, 0, false, false, 2, {"hero play 20"}},
        {"a punch begins", 0, 31, uChanged, 0, false, false, 2, {}},
    };
    for (SCase const& c : aCases)
    {
        SBody b;
        CBodyHero& corlan = b.Corlan();
        CDictionaryOutlet outlet;
        CKSoundDictionaryID heroSounds, extraSounds;
        outlet.m_pHeroSounds = corlan.m_pSoundDictionary = &heroSounds;
        outlet.m_pExtraSounds = corlan.pSoundDictionary = &extraSounds;
        corlan.m_pOutlet = &outlet;
        for (uint8_t k = 0; k < 5; ++k)
        {
            corlan.m_Record.asPunchLevel[k].m_fSoundPitch = 1.0f + 0.1f * float(k);
        }
        corlan.ui8FuryLevel = 2;
        // The rise is found by comparing with the level before: only the row with 1 here, against
        // the present 2, sounds. The others start with 2 and stay silent on that account.
        corlan.ui8PreviousFuryLevel = c.m_u8PreviousFury;
        corlan.ui32ActionFlags = c.m_u32Action;
        corlan.ui32FightFlags = c.m_bPotion ? H::c_u32FightPotion : 0u;
        corlan.m_u16CurrentAnim = c.m_u16Anim;
        corlan.m_u32DynamicFlags = c.m_u32Dynamic;
        corlan.m_u32StateFlags = c.m_bBounce ? IKHkHero::eStateBounceEntered : 0u;
        corlan.SetFightAction(c.m_u8Fight);
        corlan.ChildSoundManager(&b.m_Time);
        EXPECT_EQ(outlet.m_Log, c.m_Want) << c.m_szWhat;
        // Outlet and dictionaries are declared after b and die first, so the hero gets back the
        // fixture's outlet and empty dictionary pointers before he is torn down.
        corlan.m_pSoundDictionary = nullptr;
        corlan.pSoundDictionary = nullptr;
        corlan.m_pOutlet = &b.m_Outlet;
    }
}

TEST(CKHkR5HeroBody, TrailsFollowTheNewAnimationButTheActivatedTrailIsNeverSwitchedOff)
{
    // The trails on for each animation (their indexes as bits), by hero.
    struct SCase
    {
        uint16_t m_u16Anim;
        unsigned m_uCorlan, m_uGrummet;
    };
    // Bit t stands for trail t: 0x06 is trails 1 and 2, 0x10 is trail 4. Trail 0 is in none of
    // these sets because the speed decides it, not the animation.
    SCase const aCases[] = {
        {0, 0, 0},         {31, 0x04, 0x04}, {32, 0x02, 0x02}, {33, 0x04, 0x04}, {34, 0x08, 0x06},
        {35, 0x04, 0x06},  {36, 0x04, 0x00}, {38, 0x02, 0x02}, {39, 0x04, 0x04}, {40, 0x06, 0x06},
        {47, 0x10, 0x08},  {48, 0x20, 0x10}, {49, 0x00, 0x00},
    };
    for (uint8_t u8Hero : {uint8_t(0), uint8_t(1)})
    {
        SBody b;
        CBodyHero& hero = b.m_aHeroes[u8Hero];
        for (SCase const& c : aCases)
        {
            for (bool bFastest : {false, true})
            {
                hero.m_u16CurrentAnim = c.m_u16Anim;
                hero.m_u8SpeedMode = bFastest ? CKHkR5Hero::c_u8FastestSpeedMode : 2;
                hero.m_u32DynamicFlags = IKHkHero::eDynAnimChanged;
                hero.ChildTrailManager(&b.m_Time);
                // The fastest speed mode adds trail 0 to whatever the animation asks for, for both
                // heroes.
                unsigned const uWant = (u8Hero == 0 ? c.m_uCorlan : c.m_uGrummet) | (bFastest ? 1u : 0u);
                for (int t = 0; t < 6; ++t)
                {
                    EXPECT_EQ(b.m_aaTrails[u8Hero][t].On(), bool(uWant >> t & 1u))
                        << int(u8Hero) << " anim " << c.m_u16Anim << " trail " << t << " fastest " << bFastest;
                }
            }
        }
        // A frame without a change of animation switches nothing.
        hero.m_u16CurrentAnim = 31;
        hero.m_u32DynamicFlags = 0;
        hero.ChildTrailManager(&b.m_Time);
        EXPECT_FALSE(b.m_aaTrails[u8Hero][2].On());
        // The trail the level switched on stays on, trail 0 as well as another.
        for (uint8_t u8Active : {uint8_t(0), uint8_t(3)})
        {
            hero.ExtActivateTrailFx(u8Active, true);
            // None of these animations asks for trail 0 or 3, and speed mode 0 does not ask for
            // trail 0 either, so each of them would switch the trail off if the level had not
            // claimed it.
            for (uint16_t u16Anim : {uint16_t(0), uint16_t(31), uint16_t(49)})
            {
                hero.m_u16CurrentAnim = u16Anim;
                hero.m_u8SpeedMode = 0;
                hero.m_u32DynamicFlags = IKHkHero::eDynAnimChanged;
                hero.ChildTrailManager(&b.m_Time);
                EXPECT_TRUE(b.m_aaTrails[u8Hero][u8Active].On()) << int(u8Hero) << " trail " << int(u8Active);
            }
            // Gives the trail back, so that the next round tests its own trail alone.
            hero.ExtActivateTrailFx(u8Active, false);
        }
    }
    // The rides: Grummet's trail 4 on a bumper or a catapult, Corlan's 5 on a bumper only.
    for (int iRide = 0; iRide < 2; ++iRide)
    {
        SBody b;
        CKHkBumper bumper;
        CKHkCatapult catapult;
        IKSerializable* pRide = iRide == 0 ? static_cast<IKSerializable*>(&bumper) : &catapult;
        for (uint8_t u8Hero : {uint8_t(0), uint8_t(1)})
        {
            CBodyHero& hero = b.m_aHeroes[u8Hero];
            hero.m_pController = pRide;
            // Animation 0 lights no trail itself, so a trail that is on afterwards comes from the
            // ride.
            hero.m_u16CurrentAnim = 0;
            hero.m_u32DynamicFlags = IKHkHero::eDynAnimChanged;
            hero.ChildTrailManager(&b.m_Time);
            hero.m_pController = nullptr;
        }
        EXPECT_EQ(b.m_aaTrails[0][5].On(), iRide == 0) << iRide;
        EXPECT_EQ(b.m_aaTrails[1][4].On(), true) << iRide;
    }
}

TEST(CKHkR5HeroBody, SnibbetBarksAtTheBeaconFirstAtOnceThenByChance)
{
    // The outlet writes four digits: within half of the last of them.
    auto const Pitch = [](std::string const& a_s) { return std::stof(a_s.substr(a_s.find("pitch ") + 6)); };
    float const c_fDigit = 5e-4f;
    SBody b;
    CBodyHero& dog = b.Corlan();
    dog.m_u8HeroIndex = ER5Heros_Snibbet;
    // The frame the showing begins: at once, 1.1 - 0.2k, even over a bark playing.
    std::srand(7);
    b.m_Outlet.m_bSoundsFree = false;
    for (int i = 0; i < 50; ++i)
    {
        dog.ui32ActionFlags = CKHkR5Hero::c_u32ActionShowingBeacon;
        // Both flags are written anew each time, which makes every one of the 50 rounds a first
        // frame.
        dog.ui32FightFlags = CKHkR5Hero::c_u32FightBeaconShown;
        b.m_Outlet.m_Log.clear();
        dog.ChildSoundManager(&b.m_Time);
        ASSERT_EQ(b.m_Outlet.m_Log.size(), 1u);
        // Eight characters with the closing blank, so that 28 cannot be mistaken for the start of
        // a longer number.
        EXPECT_EQ(b.m_Outlet.m_Log[0].substr(0, 8), "play 28 ");
        EXPECT_GE(Pitch(b.m_Outlet.m_Log[0]), 0.9f - c_fDigit);
        EXPECT_LE(Pitch(b.m_Outlet.m_Log[0]), 1.1f + c_fDigit);
    }
    // Later frames: one in 50 x the scale, 1.07 - 0.14k with k at most that
    // chance; only at the beacon and while no bark plays.
    struct SCase
    {
        float m_fScale;
        bool m_bWalking, m_bFree;
        unsigned m_uMin, m_uMax;  // barks in 20000 frames
    };
    // At scale 1 the chance is 1/50, about 400 barks in 20000 frames; at 0.1 it is 1/5, about
    // 4000. The limits lie some five standard deviations away on either side. Walking, a bark
    // still playing and a scale of 0 must each give none at all.
    SCase const aCases[] = {{1.0f, false, true, 300, 500},  {0.1f, false, true, 3700, 4300},
                            {1.0f, true, true, 0, 0},       {1.0f, false, false, 0, 0},
                            {0.0f, false, true, 0, 0}};
    for (SCase const& c : aCases)
    {
        // Seeded for each row, so that a row's count does not depend on the rows before it.
        std::srand(11);
        dog.m_Record.t.fSoundRandomScale = c.m_fScale;
        b.m_Outlet.m_bSoundsFree = c.m_bFree;
        unsigned uBarks = 0;
        // Scale 0 would divide by 0 and is a row without barks, so any value does for it.
        float const fChance = c.m_fScale > 0.0f ? 1.0f / (50.0f * c.m_fScale) : 0.0f;
        for (int i = 0; i < 20000; ++i)
        {
            dog.ui32ActionFlags = CKHkR5Hero::c_u32ActionShowingBeacon |
                                  (c.m_bWalking ? CKHkR5Hero::c_u32ActionWalkingToBeacon : 0u);
            dog.ui32FightFlags = 0;
            b.m_Outlet.m_Log.clear();
            dog.ChildSoundManager(&b.m_Time);
            for (std::string const& s : b.m_Outlet.m_Log)
            {
                ++uBarks;
                ASSERT_EQ(s.substr(0, 8), "play 28 ");
                EXPECT_LE(Pitch(s), 1.07f + c_fDigit);
                // The draw that lets the bark through also sets its pitch, so the range narrows
                // with the chance: at scale 0.1 it reaches down to 1.07 - 0.14 x 0.2 = 1.042, at
                // scale 1 only to about 1.067.
                EXPECT_GE(Pitch(s), 1.07f - 0.14f * fChance - c_fDigit);
            }
        }
        EXPECT_GE(uBarks, c.m_uMin) << c.m_fScale << " walking " << c.m_bWalking << " free " << c.m_bFree;
        EXPECT_LE(uBarks, c.m_uMax) << c.m_fScale << " walking " << c.m_bWalking << " free " << c.m_bFree;
    }
    dog.m_u8HeroIndex = ER5Heros_Corlan;
}

// Landings, hammer impacts and potion hits: which of the five waves, where,
// whether it hits (its owner the hero), the explosion and the quake; with
// the effect service out of nodes only the quake is left.
TEST(CKHkR5HeroBody, LandingsHammerImpactsAndPotionHitsLaunchTheirWaveExplosionAndQuake)
{
    struct SCase
    {
        char const* m_szCase;
        uint16_t m_u16Anim;
        uint8_t m_u8Fight;
        uint32_t m_u32Action, m_u32Fight;
        bool m_bTough, m_bBoost;
        int m_iWave;  // index of the wave pointer, -1 none
        char const* m_szWant;
    };
    uint32_t const c_u32Hit = CKHkR5Hero::c_u32ActionEnemyHit;
    uint32_t const c_u32Potion = CKHkR5Hero::c_u32FightPotion;
    // The text is the whole order of calls on the outlet. Each "take" asks for one node, first for
    // the wave and then for the explosion. Landings and hammers place the wave at the hero, (1, 0,
    // 2); a potion hit places it at the target, (4, 1, 5). Wave 3 is the only one that does not
    // hit.
    SCase const aCases[] = {
        {"the bash's landing", 49, 10, 0, 0, false, false, 4,
         "fire ball off, take, wave at 1 0 2 hits, take, explosion, quake"},
        {"the dive's landing", 49, 9, 0, 0, false, false, 3,
         "take, wave at 1 0 2, take, explosion, quake, fire ball off"},
        {"the dive's landing, boosted", 49, 9, 0, 0, false, true, 3,
         "take, wave at 1 0 2, take, explosion, quake, fire ball off"},
        {"the smash hammer", 55, 13, CKHkR5Hero::c_u32ActionSmashPowerHammer, 0, false, false, 2,
         "fire ball off, take, wave at 1 0 2 hits, take, explosion, quake"},
        {"the hammer on a tough one", 55, 13, 0, 0, true, false, 1,
         "fire ball off, take, wave at 1 0 2 hits, take, explosion, quake"},
        {"the hammer", 55, 13, 0, 0, false, false, 0, "fire ball off, take, wave at 1 0 2 hits, take, explosion, quake"},
        {"a potion hit", 31, 1, c_u32Hit, c_u32Potion, false, false, 3, "take, wave at 4 1 5, take, explosion, quake"},
        {"a hit without the potion", 31, 1, c_u32Hit, 0, false, false, -1, ""},
        {"another animation", 31, 1, 0, 0, false, false, -1, "fire ball off"},
    };
    for (bool bNoNodes : {false, true})
    {
        for (SCase const& c : aCases)
        {
            SBody b;
            CBodyHero& corlan = b.Corlan();
            corlan.m_vPosition = CVector3(1.0f, 0.0f, 2.0f);
            b.m_Host.m_u32Skills = c.m_bBoost ? 1u << CKHkR5Hero::c_uSkillDiveShootBoost : 0u;
            b.m_Host.m_fDiveShootBoost = 1.7f;
            CTestR5Enemy target;
            CNode targetNode;
            kr5hero::PlaceTestNode(targetNode, CVector3(4.0f, 1.0f, 5.0f));
            target.m_apRefs[1] = &targetNode;
            target.m_u32Flags = c.m_bTough ? 1u << 14 : 0u;
            corlan.pFightTarget = &target;
            corlan.pLastHitHook = &target;
            int iFireBall = 0;
            // Any address that is not null will do as the fire ball: the outlet only notes that it
            // was switched off, and the pointer is cleared before the row ends.
            corlan.pFireBallFx = reinterpret_cast<IKFx*>(&iFireBall);
            corlan.m_u16CurrentAnim = c.m_u16Anim;
            corlan.SetFightAction(c.m_u8Fight);
            corlan.ui32ActionFlags = c.m_u32Action;
            corlan.ui32FightFlags = c.m_u32Fight;
            // A hit happens in the middle of a punch, so the two hit rows run without a change of
            // animation and expect no "fire ball off". The row without any action keeps the change
            // bit and gets just that.
            corlan.m_u32DynamicFlags = c.m_u16Anim == 31 && c.m_u32Action ? 0u : uint32_t(IKHkHero::eDynAnimChanged);
            // Four nodes are more than the two that a wave and its explosion take; with none, both
            // must be left out without holding up the quake.
            b.m_Outlet.m_uFreeNodes = bNoNodes ? 0 : 4;
            corlan.ChildOtherFxManager(&b.m_Time);
            std::string sWant = c.m_szWant;
            if (bNoNodes)
            {
                // Derives the text without nodes from the full one: the dive's landing shrinks to
                // "quake, fire ball off". Each piece is cut with its comma, which works because
                // the quake always follows them.
                for (std::string const sCut : {"take, ", "wave at 1 0 2 hits, ", "wave at 1 0 2, ", "wave at 4 1 5, ",
                                               "explosion, "})
                {
                    for (size_t u = sWant.find(sCut); u != std::string::npos; u = sWant.find(sCut))
                    {
                        sWant.erase(u, sCut.size());
                    }
                }
            }
            EXPECT_EQ(b.m_Outlet.Joined(), sWant) << c.m_szCase << (bNoNodes ? " (no free node)" : "");
            for (int w = 0; w < 5; ++w)
            {
                EXPECT_EQ(corlan.apShockWaveFx[w] != nullptr, w == c.m_iWave && !bNoNodes) << c.m_szCase << " wave " << w;
            }
            // Wave 3 serves the dive and the potion hit alike, so the animation is asked for as
            // well: only the dive's landing is widened by the skill.
            if (c.m_iWave == 3 && c.m_u16Anim == 49)
            {
                bool const bScaled = corlan.aShockWaveFx[3].m_u8Flags & CKShockWaveFxData::c_u8FlagRadiusMultiplier;
                EXPECT_EQ(bScaled, c.m_bBoost) << c.m_szCase;
                if (c.m_bBoost)
                {
                    EXPECT_EQ(corlan.aShockWaveFx[3].m_fRadiusMultiplier, 1.7f);
                }
            }
            target.m_apRefs[1] = nullptr;
            corlan.pFightTarget = nullptr;
            corlan.pLastHitHook = nullptr;
            corlan.pFireBallFx = nullptr;
            // The wave pointers were set by the call above and are cleared by hand, so that the
            // teardown has no nodes to give back.
            for (IKFx*& p : corlan.apShockWaveFx)
            {
                p = nullptr;
            }
        }
    }
    // A follower's potion hit shakes nothing.
    SBody b;
    CBodyHero& corlan = b.Corlan();
    // With another hero leading, the same hit that launched a wave above must leave the log empty.
    corlan.m_u8LeaderIndex = 1;
    corlan.ui32ActionFlags = c_u32Hit;
    corlan.ui32FightFlags = c_u32Potion;
    corlan.ChildOtherFxManager(&b.m_Time);
    EXPECT_EQ(b.m_Outlet.Joined(), "");
}

TEST(CKHkR5HeroBody, AWavePointerIsDroppedOnceItsNodeIsBackAndTheBashTakesAFireBall)
{
    SBody b;
    CBodyHero& corlan = b.Corlan();
    int aWaves[2] = {};
    corlan.apShockWaveFx[0] = reinterpret_cast<IKFx*>(&aWaves[0]);
    corlan.apShockWaveFx[2] = reinterpret_cast<IKFx*>(&aWaves[1]);
    // The outlet reports the nodes in this list as finished. Only wave 2 is in it, so wave 0 must
    // keep its pointer.
    b.m_Outlet.m_Ended.push_back(corlan.apShockWaveFx[2]);
    corlan.SetFightAction(10);
    corlan.ui32ActionFlags = CKHkR5Hero::c_u32ActionFlames;
    corlan.ChildOtherFxManager(&b.m_Time);
    EXPECT_NE(corlan.apShockWaveFx[0], nullptr);
    EXPECT_EQ(corlan.apShockWaveFx[2], nullptr);
    EXPECT_EQ(b.m_Outlet.Joined(), "take, fire ball on");
    EXPECT_NE(corlan.pFireBallFx, nullptr);
    corlan.apShockWaveFx[0] = nullptr;
    corlan.pFireBallFx = nullptr;
}

TEST(CKHkR5HeroBody, CameraModesOfTheLeadersStateAndNoneWhileAnEnemyIsSmashable)
{
    struct SCase
    {
        uint8_t m_u8Hero, m_u8Fight;
        bool m_bFirstPerson, m_bFightMode;
        int m_iWant;
    };
    // The order of the questions shows in pairs: hero 1 in fight action 19 gets mode 0, but 4 once
    // first person is on, so first person goes first. Fight action 10 gives 9 and 24 gives 2 even
    // in fight mode, so both come before modes 7 and 8.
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
        // The smash bit is set beforehand, so that a frame without a smashable enemy has to clear
        // it and not just leave it alone.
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
    // The outlet starts at -1, so this value means that no mode was asked for.
    EXPECT_EQ(b.m_Outlet.m_iCameraMode, -1);
    EXPECT_EQ(b.Corlan().ui32FightFlags, 0u);
    // A smashable enemy: bit 0 set and no mode.
    kr5hero::SR5EnemyLevel level;
    level.List(1, 0);
    level.m_aEnemies[0].m_u8State = CKHkR5Enemy::eStateThrownToHero;
    level.m_aEnemies[0].m_u8CurAnim = 0;
    // He leads again, and his smash bit is 0 from the call above, so finding it set below proves
    // that this call set it.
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
    // Each channel has a row, and some have a partner that lacks one condition and plays nothing,
    // such as the dive's landing without the change of animation. The hammer goes to 5, to 6 on a
    // tough target and to 7 with the power hammer bit.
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
        // Each row runs a second time as a follower, who must play nothing: the pad answers to the
        // leader only.
        for (bool bLeader : {true, false})
        {
            SBody b;
            CBodyHero& corlan = b.Corlan();
            for (uint8_t i = 0; i < 8; ++i)
            {
                // The first byte switches the entry on, and the next two are different for each
                // channel, so the text shows which entry was read: channel 5 gives "vibration 5
                // 105/205 0.5".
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
    // The hit bit would choose channel 0, so it is this byte alone that keeps the pad still.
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
    // The wanted scales fit 0.4 + 0.6 x (d / 8) squared, held at 1 from 8 on: at 4 that is 0.4 +
    // 0.6 x 0.25 = 0.55. Without the smash bit or a thrown enemy the scale is 1. Dead or
    // following, the hero does not set it, and the outlet keeps its -1.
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
        // The enemy is also 5 higher, which must not count: the first row has a horizontal
        // distance of 0 and expects the slowest scale.
        kr5hero::PlaceTestNode(node, CVector3(corlan.m_vPosition.x + c.m_fDistance, corlan.m_vPosition.y + 5.0f,
                                              corlan.m_vPosition.z));
        thrown.m_apRefs[1] = &node;
        corlan.pThrownEnemy = c.m_bThrown ? &thrown : nullptr;
        corlan.ui32FightFlags = c.m_bPass ? CKHkR5Hero::c_u32FightSmashPass : 0u;
        corlan.ui32ActionFlags = c.m_bDead ? CKHkR5Hero::c_u32ActionDead : 0u;
        corlan.TimeScaleManager(&b.m_Time);
        EXPECT_NEAR(b.m_Outlet.m_fTimeScale, c.m_fWant, 1e-6) << c.m_fDistance;
        // The node is declared after the enemy and dies before him, so he lets go of it first.
        thrown.m_apRefs[1] = nullptr;
    }
}

TEST(CKHkR5HeroBody, LockSwitchesEverythingOffAndGivesTheNodesBack)
{
    SBody b;
    CBodyHero& corlan = b.Corlan();
    // Six different addresses serve as the nodes held: one for each wave and one for the fire
    // ball. They make up the six releases expected below.
    int aWaves[5] = {}, iFire = 0;
    for (int i = 0; i < 5; ++i)
    {
        corlan.apShockWaveFx[i] = reinterpret_cast<IKFx*>(&aWaves[i]);
    }
    corlan.pFireBallFx = reinterpret_cast<IKFx*>(&iFire);
    corlan.ui32FightFlags = CKHkR5Hero::c_u32FightSmashPass;
    corlan.ui8ActiveTrail = 2;
    // Hidden beforehand, so that the last check proves the lock shows the hero again, as he could
    // have been caught in the dark phase of a flicker.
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
    // The whole log in order: the eight channels are stopped first, from 0 to 7, and then the
    // nodes go back. It is not cleared beforehand, so a set-up that logged anything would fail
    // here too.
    EXPECT_EQ(b.m_Outlet.m_Log, want);
    for (IKFx* p : corlan.apShockWaveFx)
    {
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(corlan.pFireBallFx, nullptr);
    // 255 stands for no active trail; with the 2 from above left in place, that trail would go on
    // being spared by the trail switches.
    EXPECT_EQ(corlan.ui8ActiveTrail, 255);
    EXPECT_EQ(corlan.ui32FightFlags, 0u);
    EXPECT_FALSE(b.m_aNodes[0].IsHidden());
}
}  // namespace
