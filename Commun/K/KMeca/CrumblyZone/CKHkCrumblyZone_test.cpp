// Crumbly zones: the hit decision by owner kind, strength and permission,
// cracks and breaks with their effects, rebuilds, shakes, messages,
// accessors, game states and the record with its two ground lists.
#include "Commun/K/KMeca/CrumblyZone/CKHkCrumblyZone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/CrumblyZone/KTestCrumblyZone.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"

namespace
{
using Z = CKHkCrumblyZone;

// A hook that is not an IKHkHero. The decision test puts its address into the outlet's hero table
// through a cast, so nothing may call a hero method through that table; a hit's owner is matched
// by pointer alone.
class CTestHero : public TKTestClass<2, 906, IKHook>
{
};

// A zone of structure a_uStructure between an intact and a broken ground,
// its volumes, both leaves and a recording outlet; heroes 0 to 2.
struct SZoneWorld
{
    // Wires the zone by hand in place of a loaded record, then runs the sector load and Start as a
    // level would. The fields must be set first, because the sector load already picks the look
    // from the structure and both leaves.
    explicit SZoneWorld(unsigned a_uStructure = 3)
    {
        // Set before any call on the zone, so that effects, triggers and obstacle changes land in
        // the recording outlet and not in the live services.
        m_Zone.m_pOutlet = &m_Outlet;
        m_Zone.m_pIntactLeaf = &m_Intact;
        m_Zone.m_pBrokenLeaf = &m_Broken;
        m_Zone.m_pIntactGround = &m_IntactGround;
        m_Zone.m_pBrokenGround = &m_BrokenGround;
        m_Zone.m_pHitVolume = &m_HitVolume;
        m_HitVolume.m_pOwner = &m_Zone;
        // Assigns the whole word, so it has to come before SetStructure, whose bits 7 to 11 it
        // would wipe. For structure 3 it gives 3 << 12 | 1 << 17 = 0x23000, and the current
        // structure then adds 3 << 7 = 0x180.
        m_Zone.m_uZoneFlags = a_uStructure << Z::eZoneInitStructureShift | Z::eZoneIntactBlocks;
        m_Zone.SetStructure(a_uStructure);
        m_Zone.m_fShakeAmplitude = 0.5f;
        // With the usual update of 0.1 s a shake is still running after two updates and is over
        // well within five; the shake tests choose their loop counts from this.
        m_Zone.m_fShakeDuration = 0.3f;
        m_Zone.m_fShakeSpeed = 4.0f;
        // Only x is narrowed, z keeps its default of 1. The intact box from -2 to 2 on x is
        // therefore reported as -1 to 1, and the broken one from -1 to 1 as -0.5 to 0.5.
        m_Zone.m_fObstacleScaleX = 0.5f;
        m_IntactGround.m_oBBox.m_vMin = CVector3(-2, 0, -1);
        m_IntactGround.m_oBBox.m_vMax = CVector3(2, 3, 1);
        m_BrokenGround.m_oBBox.m_vMin = CVector3(-1, 0, -1);
        m_BrokenGround.m_oBBox.m_vMax = CVector3(1, 1, 1);
        // A rest height other than 0 lets the tests tell a leaf that is back at rest, or a broken
        // leaf moved to the intact one's place, from one left at the origin.
        m_Intact.LocalMatrix().pos = LwV3d{0.0f, 1.0f, 0.0f};
        // The three slots must exist here, because the decision test later fills them by index.
        m_Outlet.m_Heroes = {nullptr, nullptr, nullptr};
        // Gives each starter the text that is logged when it fires; the tests count these exact
        // words.
        m_Outlet.m_Triggers = {{&m_Zone.m_oTriggerBrake, "trigger brake"}, {&m_Zone.m_oTriggerShake, "trigger shake"}};
        m_Zone.SectorNowValid();
        m_Zone.Start();
        // The sector load and Start may log entries of their own. Clearing them here lets each
        // test count from zero.
        m_Outlet.m_Log.clear();
    }
    // A hitting volume of an owner kind with its flags at the origin.
    void Hit(uint8_t a_u8Kind, uint16_t a_u16Flags, IKSerializable* a_pOwner = nullptr)
    {
        // Sends one contact message and runs no update. Two calls in a row therefore belong to the
        // same update, and a test that wants the next contact to count must run updates in
        // between.
        m_Hitter.m_ui8BVType = a_u8Kind;
        m_Hitter.m_ui16BVProperties = a_u16Flags;
        m_Hitter.m_pOwner = a_pOwner;
        kmeca::CTestPair pair(&m_HitVolume, &m_Hitter);  // the zone's own volume first: the other one counts
        m_Zone.MessageProc(0x300, &pair);
    }
    void Update(float a_fDt = 0.1f)
    {
        m_Clock.SetDelta(a_fDt);
        m_Zone.Update(&m_Clock);
    }

    // Members are destroyed in reverse order of declaration: the zone goes after the leaves,
    // grounds and volumes it points at, but before its outlet and the graphic world. Keep this
    // order when adding members.
    kgl::CGraphicWorld m_Graphic;
    kmeca::CRecordingOutlet m_Outlet;
    Z m_Zone;
    CSGLeaf m_Intact;
    CSGLeaf m_Broken;
    CGround m_IntactGround;
    CGround m_BrokenGround;
    CKBoundingSphere m_HitVolume;
    CKBoundingSphere m_Hitter;
    kgl::CTestAnimClock m_Clock;
};

// Each row gives one hit on a zone of structure 3 and the structure left afterwards. Kinds 1 and 2
// take their permission from the zone word, kind 3 from the two hero masks and kind 5 from the
// life word.
TEST(CKHkCrumblyZoneTest, TheHitDecisionByOwnerKindStrengthAndPermission)
{
    CTestHero aHeroes[3];
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Kind;
        int m_iHero;  // -1: not a hero of the group
        uint16_t m_u16Flags;
        uint32_t m_u32Zone;   // permissions in the zone word
        uint32_t m_u32Life;   // in the life word
        uint8_t m_u8Breakers;
        uint8_t m_u8Crackers;
        unsigned m_uStructureAfter;  // 3 untouched, 2 cracked, 0 broken
    };
    // The hit flags are 0x4 to break and 0x8 to crack, so 0xC carries both. Example: hero 2 hits
    // with 0xC, the break mask is 0 and the crack mask 0x4 = 1 << 2; the break is refused, the
    // crack allowed, and 3 becomes 2.
    SCase const aCases[] = {
        {"kind 1 breaks", 1, -1, 0x4, Z::eZoneKind1Breaks, 0, 0, 0, 0},
        {"kind 1 cracks", 1, -1, 0x8, Z::eZoneKind1Cracks, 0, 0, 0, 2},
        {"kind 1 without leave", 1, -1, 0xC, 0, 0, 0, 0, 3},
        {"kind 1 break leave, crack strength", 1, -1, 0x8, Z::eZoneKind1Breaks, 0, 0, 0, 3},
        {"kind 2 breaks", 2, -1, 0x4, Z::eZoneKind2Breaks, 0, 0, 0, 0},
        {"kind 2 cracks", 2, -1, 0x8, Z::eZoneKind2Cracks, 0, 0, 0, 2},
        {"kind 2, kind 1's leave", 2, -1, 0x4, Z::eZoneKind1Breaks, 0, 0, 0, 3},
        {"hero 0 breaks", 3, 0, 0x4, 0, 0, 0x1, 0, 0},
        {"hero 1 cracks", 3, 1, 0x8, 0, 0, 0, 0x2, 2},
        {"hero 2, hero 1's leave", 3, 2, 0xC, 0, 0, 0x2, 0x2, 3},
        {"hero with both strengths, may crack only", 3, 2, 0xC, 0, 0, 0, 0x4, 2},
        {"not a hero of the group", 3, -1, 0xC, 0, 0, 0xFF, 0xFF, 3},
        {"kind 5 breaks", 5, -1, 0x4, 0, Z::eLifeKind5Breaks, 0, 0, 0},
        {"kind 5 cracks", 5, -1, 0x8, 0, Z::eLifeKind5Cracks, 0, 0, 2},
        {"kind 4 never", 4, -1, 0xC, 0xFFFFFFFF & ~(31u << 7 | 31u << 12), 0, 0xFF, 0xFF, 3},
        {"no strength", 1, -1, 0x2, Z::eZoneKind1Breaks | Z::eZoneKind1Cracks, 0, 0, 0, 3},
    };
    for (SCase const& c : aCases)
    {
        // A new world for each row, since a break or crack, the permissions and the contact latch
        // would otherwise carry over to the next one.
        SZoneWorld w(3);
        for (int i = 0; i < 3; ++i)
        {
            w.m_Outlet.m_Heroes[size_t(i)] = reinterpret_cast<IKHkHero*>(&aHeroes[i]);  // only compared
        }
        // Keeps a row from touching the current and initial structure, bits 7 to 11 and 12 to 16.
        // Or-ing ones into them would turn 3 into 31 and spoil the expected value.
        w.m_Zone.m_uZoneFlags |= c.m_u32Zone & ~(31u << 7 | 31u << 12);
        // The life word is the hook's own m_u32Flags and separate from the zone word; the same bit
        // number means something else in each.
        w.m_Zone.m_u32Flags |= c.m_u32Life;
        w.m_Zone.m_uBrakeHeroMask = c.m_u8Breakers;
        w.m_Zone.m_uCrackHeroMask = c.m_u8Crackers;
        // An owner that is not in the hero table. Kinds 1, 2 and 5 are decided without regard to
        // it, while a kind 3 hit from it fails even with both masks at 0xFF.
        CTestHero stranger;
        w.Hit(c.m_u8Kind, c.m_u16Flags, c.m_iHero >= 0 ? &aHeroes[c.m_iHero] : &stranger);
        EXPECT_EQ(w.m_Zone.GetStructure(), c.m_uStructureAfter) << c.m_szWhat;
        // A crack must leave the broken leaf hidden; it shows only when the structure reaches 0.
        EXPECT_EQ(w.m_Broken.IsHidden(), c.m_uStructureAfter != 0) << c.m_szWhat;
    }
}

TEST(CKHkCrumblyZoneTest, StructureOneBreaksOnACrackThreeShakesTwiceAndALongContactCountsOnce)
{
    SZoneWorld one(1);
    one.m_Zone.m_uZoneFlags |= Z::eZoneKind1Cracks;
    one.Hit(1, 0x8);
    // A crack takes one off the structure, and 1 - 1 = 0 is a break, although the hit had crack
    // strength and the zone no permission to be broken by kind 1.
    EXPECT_EQ(one.m_Zone.GetStructure(), 0u);

    SZoneWorld w(3);
    w.m_Zone.m_uZoneFlags |= Z::eZoneKind1Cracks;
    std::vector<unsigned> structures;
    // Each turn sends four contacts' worth of calls at most one of which may count: the first hit.
    // The repeat in the same update and the hit after one update are both held back, so three
    // turns take the structure from 3 to 2, 1 and 0.
    for (int i = 0; i < 3; ++i)
    {
        w.Hit(1, 0x8);
        w.Hit(1, 0x8);  // a second contact of the same update is not examined
        structures.push_back(w.m_Zone.GetStructure());
        w.Update();  // the contact goes on: the latch holds it
        w.Hit(1, 0x8);
        w.Update();
        w.Update();  // an update without contact: the next one counts again
    }
    EXPECT_EQ(structures, (std::vector<unsigned>{2, 1, 0}));
    // The steps 3 to 2 and 2 to 1 shake; the step 1 to 0 fires the break trigger instead of a
    // third shake.
    EXPECT_EQ(w.m_Outlet.Count("trigger shake"), 2);
    EXPECT_EQ(w.m_Outlet.Count("trigger brake"), 1);
    // With life bit 31 a crack only shakes; a breaking hit still breaks.
    SZoneWorld tough(1);
    tough.m_Zone.m_uZoneFlags |= Z::eZoneKind1Cracks | Z::eZoneKind1Breaks;
    tough.m_Zone.m_u32Flags |= Z::eLifeCrackOnlyShakes;
    // Two updates follow each hit so that the latch lets go and all four cracks count. Without
    // life bit 31 the first one would already have broken a zone of structure 1.
    for (int i = 0; i < 4; ++i)
    {
        tough.Hit(1, 0x8);
        tough.Update();
        tough.Update();
    }
    EXPECT_EQ(tough.m_Zone.GetStructure(), 1u);
    EXPECT_EQ(tough.m_Outlet.Count("trigger shake"), 4);
    tough.Hit(1, 0x4);
    EXPECT_EQ(tough.m_Zone.GetStructure(), 0u);
}

TEST(CKHkCrumblyZoneTest, ABreakSwapsLooksAndGroundsThrowsDebrisAimsParticlesAndFires)
{
    SZoneWorld w(2);
    kprojectiles::CTestProjectileType debris;
    CParticlesNodeFx brakeFx;
    // The particle node is at z 4 and the hit comes from z -2, so the way from the hit to the node
    // runs along +z and the logged direction is 0 0 1.
    brakeFx.LocalMatrix().pos = LwV3d{0.0f, 0.0f, 4.0f};
    w.m_Zone.m_pDebrisType = &debris;
    w.m_Zone.m_pBrakeFx = &brakeFx;
    w.m_Zone.m_fBrakeFxSpeed = 6.0f;
    w.m_Zone.m_fDebrisSpeed = 3.0f;
    w.m_Zone.m_vDebrisExtent = CVector3(1, 0, 0);
    // Shifts bind tighter than the bitwise or, so this sets 3 << 4 = 0x30 for three pieces of
    // debris and 1 << 25 for the break kind beside the single bits.
    w.m_Zone.m_u32Flags |= 3u << Z::eLifeDebrisShift | Z::eLifeAimParticles | 1u << Z::eLifeBreakKindShift |
                           Z::eLifeBreakSound | Z::eLifeDebrisFromHit;
    w.m_Zone.m_uZoneFlags |= Z::eZoneKind1Breaks;
    w.m_Hitter.LocalMatrix().pos = LwV3d{0.0f, 0.0f, -2.0f};
    w.Hit(1, 0x4);
    EXPECT_TRUE(w.m_Intact.IsHidden());
    EXPECT_FALSE(w.m_Broken.IsHidden());
    EXPECT_FLOAT_EQ(w.m_Broken.LocalMatrix().pos.y, 1.0f);  // at the intact leaf's place
    EXPECT_EQ(w.m_Outlet.Count("aim 0.0000 0.0000 1.0000 6.0000"), 1);  // away from the hit
    ASSERT_EQ(w.m_Outlet.m_Debris.size(), 3u);
    for (CVector3 const& d : w.m_Outlet.m_Debris)
    {
        EXPECT_FLOAT_EQ(d.y, 1.0f);
        EXPECT_GT(d.z, -0.01f);  // the hit pushes them on +z, a random in [-1, 1] on top
    }
    EXPECT_EQ(w.m_Outlet.Count("sound 0"), 1);
    EXPECT_EQ(w.m_Outlet.Count("trigger brake"), 1);
    // The broken box blocks nothing (bit 18 clear), the intact one is cleared: half width narrowed by 0.5 on x.
    EXPECT_EQ(w.m_Outlet.Count("obstacle off node 0 -1.0000 0.0000 -1.0000 1.0000 3.0000 1.0000"), 1);
    // The broken ground's box of -1 to 1 on x becomes -0.5 to 0.5 with the scale 0.5; its height
    // of 1 and its z range are unchanged.
    EXPECT_EQ(w.m_Outlet.Count("obstacle off node 0 -0.5000 0.0000 -1.0000 0.5000 1.0000 1.0000"), 1);
    // Hits on a broken zone are ignored; 0x905 on an intact one never aims.
    w.m_Outlet.m_Log.clear();
    // Two updates release the contact latch first. The next hit is then ignored because the zone
    // is broken and not because the contact is still held.
    w.Update();
    w.Update();
    w.Hit(1, 0x4);
    EXPECT_EQ(w.m_Outlet.Count("trigger brake"), 0);
    EXPECT_EQ(w.m_Zone.MessageProc(0x906, nullptr), 0u);  // rebuilt silently
    EXPECT_EQ(w.m_Zone.GetStructure(), 2u);
    EXPECT_FALSE(w.m_Intact.IsHidden());
    EXPECT_EQ(w.m_Outlet.Count("obstacle on node 0 -1.0000 0.0000 -1.0000 1.0000 3.0000 1.0000"), 1);  // intact box back
    EXPECT_EQ(w.m_Outlet.Count("sound 0"), 0);
    w.m_Outlet.m_Log.clear();
    // The debris list is kept apart from the log. Left as it is, the three pieces of the first
    // break would be counted again and the size below would be 6.
    w.m_Outlet.m_Debris.clear();
    // The message brings no hit position, so there is no direction to aim along even though the
    // aim bit is still set; the debris is thrown all the same.
    EXPECT_EQ(w.m_Zone.MessageProc(0x905, nullptr), 0u);
    EXPECT_EQ(w.m_Zone.GetStructure(), 0u);
    EXPECT_EQ(w.m_Outlet.Count("aim"), 0);
    EXPECT_EQ(w.m_Outlet.m_Debris.size(), 3u);
    // UnBrake: effects by their rebuild bits, no trigger; SetBroken: nothing but the swap.
    w.m_Zone.m_u32Flags |= Z::eLifeRebuildSound;
    w.m_Outlet.m_Log.clear();
    // Only the rebuild sound bit is set, so the sound is the one effect expected here. The
    // structure returns to the initial 2, not to the value before the last hit.
    EXPECT_EQ(w.m_Zone.MessageProc(0x904, nullptr), 0u);
    EXPECT_EQ(w.m_Zone.GetStructure(), 2u);
    EXPECT_EQ(w.m_Outlet.Count("sound 0"), 1);
    EXPECT_EQ(w.m_Outlet.Count("trigger brake"), 0);
    w.m_Outlet.m_Log.clear();
    EXPECT_EQ(w.m_Zone.MessageProc(0x99E, nullptr), 0u);
    EXPECT_EQ(w.m_Zone.GetStructure(), 0u);
    EXPECT_EQ(w.m_Outlet.Count("sound 0") + w.m_Outlet.Count("trigger brake"), 0);
    // Both locals were declared after w and are destroyed before it. Dropping the pointers keeps
    // the zone from holding dead objects when its own destructor runs.
    w.m_Zone.m_pDebrisType = nullptr;
    w.m_Zone.m_pBrakeFx = nullptr;
}

TEST(CKHkCrumblyZoneTest, HeroesSteppingOnAndOffShakeAndAxesSevenMoveNothing)
{
    SZoneWorld w(3);
    w.m_Zone.m_uZoneFlags |= Z::eZoneShakeOnHeroes;
    // One hero standing on the intact ground. The zone compares the number of heroes on its
    // grounds with the last update's, so the change from 0 to 1 shakes, staying at 1 does not, and
    // 1 to 0 shakes again.
    w.m_Outlet.m_HeroGrounds = {&w.m_IntactGround};
    w.Update();
    EXPECT_EQ(w.m_Outlet.Count("trigger shake"), 1);
    EXPECT_TRUE(w.m_Zone.m_uZoneFlags & Z::eZoneShaking);
    w.Update();
    EXPECT_EQ(w.m_Outlet.Count("trigger shake"), 1);
    w.m_Outlet.m_HeroGrounds = {nullptr};
    w.Update();
    EXPECT_EQ(w.m_Outlet.Count("trigger shake"), 2);  // stepping off shakes too
    // Five updates make 0.5 s, longer than the 0.3 s shake started by stepping off.
    for (int i = 0; i < 5; ++i)
    {
        w.Update();
    }
    EXPECT_FALSE(w.m_Zone.m_uZoneFlags & Z::eZoneShaking);
    EXPECT_FLOAT_EQ(w.m_Intact.LocalMatrix().pos.y, 1.0f);  // back at rest
    // Axes 7: the sound and trigger still run, the leaf stays put.
    SZoneWorld still(3);
    // The axes field is the three bits 4 to 6, so 7 << 4 = 0x70 fills it without reaching the
    // structure at bit 7.
    still.m_Zone.m_uZoneFlags |= 7u << Z::eZoneAxesShift;
    still.m_Zone.m_u32Flags |= Z::eLifeShakeSound;
    still.m_Zone.StartShake();
    // Two updates are 0.2 s of a 0.3 s shake. The leaf is checked while the shake is still
    // running, when being at rest can't be due to the shake having ended.
    for (int i = 0; i < 2; ++i)
    {
        still.Update();
        LwV3d const& p = still.m_Intact.LocalMatrix().pos;
        EXPECT_FLOAT_EQ(p.x, 0.0f);
        EXPECT_FLOAT_EQ(p.y, 1.0f);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
    }
    // Entry 1 is the shake sound, entry 0 the break and rebuild sound. It is played once at the
    // start, not at each update.
    EXPECT_EQ(still.m_Outlet.Count("sound 1"), 1);
    EXPECT_EQ(still.m_Outlet.Count("trigger shake"), 1);
    // Axes 5 (y only): the leaf moves on y alone.
    SZoneWorld y(3);
    y.m_Zone.m_uZoneFlags |= 5u << Z::eZoneAxesShift;
    y.m_Zone.StartShake();
    y.Update();
    EXPECT_FLOAT_EQ(y.m_Intact.LocalMatrix().pos.x, 0.0f);
    EXPECT_FLOAT_EQ(y.m_Intact.LocalMatrix().pos.z, 0.0f);
    // Proves that the axes value stops x and z only; with y also held, the two checks above would
    // pass for a leaf that never moved.
    EXPECT_NE(y.m_Intact.LocalMatrix().pos.y, 1.0f);
}

// Covers steps that a simple wrap by 1 handles, and ones it can't. At 1e30 neighbouring floats lie
// far more than 1 apart, so taking 1 off again and again would never end, and infinity and NaN
// never come into range by subtraction either.
TEST(CKHkCrumblyZoneTest, TheShinePulseWrapsAnyStepAndEveryShakeEnds)
{
    struct SCase
    {
        float m_fSpeed;
        float m_fDuration;
        // The step in these rows is twice the speed times 0.1 s: speed 4 gives 0.8, and 0.25 + 0.8
        // = 1.05 wraps to 0.05; speed 10 gives 2, and 2.25 wraps to 0.25.
        float m_fFirstShine;  // after the first update of 0.1 s; -1: only its range is known
    };
    float const fInf = std::numeric_limits<float>::infinity();
    // As a duration, NaN makes an ordered comparison false whatever the elapsed time. The shake's
    // end test has to treat that outcome as finished, or the zone would shake forever.
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    SCase const aCases[] = {
        {4.0f, 0.3f, 0.05f},   // 0.25 + 0.8: one unit off
        {10.0f, 0.3f, 0.25f},  // 0.25 + 2: two units off
        {1e30f, 0.3f, -1.0f},  // too large for a unit to change it
        {fInf, 0.3f, -1.0f},
        {fNaN, 0.3f, -1.0f},
        {4.0f, fNaN, -1.0f},  // a shake of no known length ends at once
    };
    for (SCase const& c : aCases)
    {
        SZoneWorld w(3);
        CNode node;
        CGeometry geometry;
        CMaterial material;
        material.m_ui32Flags = CMaterial::eFxRefraction << CMaterial::eFlagFxShift;  // holds its own shininess
        material.SetSphericalEnvironmentMapShininess(0.25f);
        geometry.m_pMaterial = &material;
        node.m_pFirstGeometry = &geometry;
        // The zone reaches the material from the node in this reference slot, through the node's
        // first geometry; a gap in that chain would leave the pulse nothing to change.
        w.m_Zone.m_apRefs[1] = &node;
        w.m_Zone.m_uZoneFlags |= Z::eZoneShinePulse;
        // Replaces the world's values before StartShake, so the whole shake runs with the row's
        // speed and duration.
        w.m_Zone.m_fShakeSpeed = c.m_fSpeed;
        w.m_Zone.m_fShakeDuration = c.m_fDuration;
        w.m_Zone.StartShake();
        w.Update();
        float const fShine = material.GetSphericalEnvironmentMapShininess();
        if (c.m_fFirstShine >= 0.0f)
        {
            EXPECT_NEAR(fShine, c.m_fFirstShine, 1e-5f) << c.m_fSpeed;
        }
        else
        {
            // NaN fails both comparisons, so this also catches a shininess that has stopped being
            // a number.
            EXPECT_TRUE(fShine >= 0.0f && fShine <= 1.0f) << c.m_fSpeed << " " << c.m_fDuration << ": " << fShine;
        }
        for (int i = 0; i < 4; ++i)
        {
            w.Update();
        }
        EXPECT_FALSE(w.m_Zone.m_uZoneFlags & Z::eZoneShaking) << c.m_fSpeed << " " << c.m_fDuration;
        EXPECT_FLOAT_EQ(material.GetSphericalEnvironmentMapShininess(), 0.25f) << "restored at the end";
        EXPECT_FLOAT_EQ(w.m_Intact.LocalMatrix().pos.y, 1.0f) << "back at rest";
        // Node, geometry and material live on the stack and die before w. The links are cut by
        // hand so that no destructor follows one to an object it does not own.
        w.m_Zone.m_apRefs[1] = nullptr;
        node.m_pFirstGeometry = nullptr;
        geometry.m_pMaterial = nullptr;
    }
}

TEST(CKHkCrumblyZoneTest, MessagesAccessorsAndGameStates)
{
    SZoneWorld w(3);
    struct SBit
    {
        unsigned short m_usMessage;
        uint32_t m_u32Bit;
    };
    for (SBit const& b : {SBit{0x996, Z::eZoneKind2Breaks}, SBit{0x997, Z::eZoneKind2Cracks},
                          SBit{0x998, Z::eZoneKind1Breaks}, SBit{0x999, Z::eZoneKind1Cracks}})
    {
        // The message data is one byte: non-zero gives the permission and 0 takes it back.
        uint8_t u8 = 1;
        EXPECT_EQ(w.m_Zone.MessageProc(b.m_usMessage, &u8), 0u);
        EXPECT_TRUE(w.m_Zone.m_uZoneFlags & b.m_u32Bit) << b.m_usMessage;
        u8 = 0;
        w.m_Zone.MessageProc(b.m_usMessage, &u8);
        EXPECT_FALSE(w.m_Zone.m_uZoneFlags & b.m_u32Bit) << b.m_usMessage;
    }
    // Index 2 gives 0x04 and 7 gives 0x80, the last bit of an 8-bit mask. 8 is the first index
    // outside it, and 200 would be a shift wider than the integer, which C++ leaves undefined, so
    // the index must be checked before the shift.
    for (uint8_t u8 : {uint8_t(2), uint8_t(7), uint8_t(8), uint8_t(200)})
    {
        w.m_Zone.m_uBrakeHeroMask = w.m_Zone.m_uCrackHeroMask = 0;
        w.m_Zone.MessageProc(0x99A, &u8);
        w.m_Zone.MessageProc(0x99B, &u8);
        uint8_t const u8Expected = u8 < 8 ? uint8_t(1u << u8) : 0;  // an index past the masks is ignored
        EXPECT_EQ(w.m_Zone.m_uBrakeHeroMask, u8Expected) << int(u8);
        EXPECT_EQ(w.m_Zone.m_uCrackHeroMask, u8Expected) << int(u8);
        w.m_Zone.MessageProc(0x99C, &u8);
        w.m_Zone.MessageProc(0x99D, &u8);
        EXPECT_EQ(w.m_Zone.m_uBrakeHeroMask | w.m_Zone.m_uCrackHeroMask, 0) << int(u8);
    }
    // 0xC32 fills the hero's hit query.
    w.m_Zone.m_afHitImpulse[0] = 5.0f;
    w.m_Zone.m_uHitDamage = 2;
    // The query names the hitting volume. The zone answers with its impulse and damage and takes
    // the hit position from that volume, here z 3.
    SHeroHitProperties hit;
    hit.m_pVolume = &w.m_Hitter;
    w.m_Hitter.LocalMatrix().pos = LwV3d{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(w.m_Zone.MessageProc(0xC32, &hit), 0u);
    EXPECT_FLOAT_EQ(hit.m_afValues[0], 5.0f);
    EXPECT_EQ(hit.m_u8Byte0, 2);
    EXPECT_FLOAT_EQ(hit.m_vHitPosition.z, 3.0f);
    ICollisionMesh* pMesh = nullptr;
    EXPECT_EQ(w.m_Zone.MessageProc(0x401, &pMesh), 0u);
    EXPECT_EQ(pMesh, &w.m_IntactGround);
    EXPECT_EQ(w.m_Zone.MessageProc(0x402, nullptr), 0u);
    // A return of 1 means the message was not taken; the handled ones above return 0.
    EXPECT_EQ(w.m_Zone.MessageProc(0x9A0, nullptr), 1u);  // the game's zone's, not this one's
    // Accessors 78 to 80 and the activation; game state 500.
    for (uint32_t u32 : {78u, 79u, 80u, 2u, 81u})
    {
        // Here 0 means the accessor is known and 1 that it is not, the reverse of SetGameState,
        // which returns 1 for a kind it takes. 81 is the first number past the zone's own range.
        CKAccessorPointerInfoData info(u32);
        EXPECT_EQ(w.m_Zone.GetInfo(&info, eGetInfoAccessor), u32 == 81 ? 1 : 0) << u32;
        EXPECT_EQ(info.m_u32Result, u32 == 80 ? 1u : 0u) << u32;
    }
    // Value 1 stores a broken zone and sets the structure to 0; value 0 brings back the initial
    // structure, 3 here. Another kind, such as 501, is left alone.
    SApplyGameState state{500, 1};
    EXPECT_EQ(w.m_Zone.SetGameState(&state), 1);
    EXPECT_EQ(w.m_Zone.GetStructure(), 0u);
    EXPECT_TRUE(w.m_Broken.IsHidden());  // the look waits for Restart or a sector load
    w.m_Zone.Restart();
    EXPECT_FALSE(w.m_Broken.IsHidden());
    state.m_u32Value = 0;
    EXPECT_EQ(w.m_Zone.SetGameState(&state), 1);
    EXPECT_EQ(w.m_Zone.GetStructure(), 3u);
    state.m_u32Kind = 501;
    EXPECT_EQ(w.m_Zone.SetGameState(&state), 0);
    // Breaks the zone by its number alone, so that the 3 read afterwards can only come from the
    // initial structure in bits 12 to 16.
    w.m_Zone.SetStructure(0);
    w.m_Zone.SetDefaultState(false);
    EXPECT_EQ(w.m_Zone.GetStructure(), 3u);
    // An initial structure of 0: broken from the sector load, deaf to hits, never shaking.
    SZoneWorld broken(0);
    EXPECT_FALSE(broken.m_Broken.IsHidden());
    EXPECT_TRUE(broken.m_Intact.IsHidden());
    // All these permissions are given on purpose: the only thing left that can keep the zone quiet
    // is its structure of 0.
    broken.m_Zone.m_uZoneFlags |= Z::eZoneKind1Breaks | Z::eZoneKind1Cracks | Z::eZoneShakeOnHeroes;
    broken.m_Outlet.m_HeroGrounds = {&broken.m_IntactGround};
    broken.Hit(1, 0xC);
    broken.Update();
    EXPECT_EQ(broken.m_Outlet.Count("trigger brake") + broken.m_Outlet.Count("trigger shake"), 0);
}

TEST(CKHkCrumblyZoneTest, TheRecordReloadsWithBothGroundListsReversed)
{
    kgl::CGraphicWorld world;
    CGround g1, g2, g3, g4, g5;
    CKCrumblyZoneCpnt cpnt;
    CKTestMemFile file;
    using kmeca::PutValue;
    ASSERT_TRUE(kmeca::WriteHookBasics(&file));
    // Marks where the hook's part ends. Save writes only what follows, so this part is put back by
    // hand further down.
    size_t const uBasics = file.m_Bytes.size();
    // A different object or value in every field, so that two fields swapped
    // in the loader fail below.
    CKSoundDictionaryID sounds;
    CSGLeaf intactLeaf, brokenLeaf;
    CKBoundingSphere hitVolume;
    kprojectiles::CTestProjectileType debris;
    CParticlesNodeFx brakeFx, shakeFx;
    CAnimationDictionary anims;
    for (IKSerializable* p : std::initializer_list<IKSerializable*>{&sounds, &g1, &intactLeaf, &brokenLeaf, &hitVolume,
                                                                    &debris, &brakeFx, &shakeFx})
    {
        KWriteReference(&file, p);
    }
    PutValue(&file, 2.0f);
    PutValue(&file, CVector3(1, 2, 3));
    PutValue(&file, CVector3(4, 5, 6));
    PutValue(&file, uint16_t(9));
    // Offset of the two trigger starters, four bytes each. Save leaves them out, and the same 8
    // bytes are inserted here again before the reload.
    size_t const uTriggers = file.m_Bytes.size();
    PutValue(&file, uint32_t(0));
    PutValue(&file, uint32_t(0));
    PutValue(&file, 0.5f);
    PutValue(&file, 0.3f);
    PutValue(&file, 4.0f);
    // The current structure field is left at 0 in the file. Loading copies the initial 3 into it,
    // so the word 3 << 12 | 1 << 24 comes back with 3 << 7 added.
    PutValue(&file, uint32_t(3u << 12 | Z::eZoneKind1BreaksInit));
    PutValue(&file, uint8_t(0x5));
    PutValue(&file, uint8_t(0x2));
    KWriteReference(&file, &g2);
    PutValue(&file, 6.0f);
    for (float f : {1.0f, 2.0f, 3.0f})
    {
        PutValue(&file, f);
    }
    PutValue(&file, uint8_t(4));
    // Each list is a count followed by that many ground references: g3 and g4 for the intact look,
    // then g5 alone for the broken one.
    PutValue(&file, uint32_t(2));
    KWriteReference(&file, &g3);
    KWriteReference(&file, &g4);
    PutValue(&file, uint32_t(1));
    KWriteReference(&file, &g5);
    KWriteReference(&file, &cpnt);
    // Emitter indices for break and shake; -1 is the field's default and bursts nothing.
    PutValue(&file, int32_t(1));
    PutValue(&file, int32_t(-1));
    for (int i = 0; i < 2; ++i)
    {
        PutValue(&file, uint8_t(1 + i));
        PutValue(&file, uint8_t(200 + i));
        PutValue(&file, 0.25f + float(i));
    }
    KWriteReference(&file, &anims);
    PutValue(&file, 1.5f);
    PutValue(&file, 0.8f);
    PutValue(&file, 0.9f);
    Z zone;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(zone.Load(&in, eSerializationLevel), 1);
    // The whole record must be used up. A field read with the wrong size would leave the position
    // short of the end or past it.
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(zone.m_pSounds, &sounds);
    EXPECT_EQ(zone.m_pIntactGround, &g1);
    EXPECT_EQ(zone.m_pIntactLeaf, &intactLeaf);
    EXPECT_EQ(zone.m_pBrokenLeaf, &brokenLeaf);
    EXPECT_EQ(zone.m_pHitVolume, &hitVolume);
    EXPECT_EQ(zone.m_pDebrisType, &debris);
    EXPECT_EQ(zone.m_pBrakeFx, &brakeFx);
    EXPECT_EQ(zone.m_pShakeFx, &shakeFx);
    EXPECT_FLOAT_EQ(zone.m_fDebrisSpeed, 2.0f);
    EXPECT_FLOAT_EQ(zone.m_vDebrisExtent.x, 1.0f);
    EXPECT_FLOAT_EQ(zone.m_vDebrisExtent.z, 3.0f);
    EXPECT_FLOAT_EQ(zone.m_vDebrisOrigin.x, 4.0f);
    EXPECT_FLOAT_EQ(zone.m_vDebrisOrigin.z, 6.0f);
    EXPECT_EQ(zone.m_uObstacleId, 9);
    EXPECT_FLOAT_EQ(zone.m_fShakeAmplitude, 0.5f);
    EXPECT_FLOAT_EQ(zone.m_fShakeDuration, 0.3f);
    EXPECT_FLOAT_EQ(zone.m_fShakeSpeed, 4.0f);
    EXPECT_EQ(zone.m_uZoneFlags, 3u << 12 | 3u << 7 | Z::eZoneKind1BreaksInit);  // the current structure from the initial
    EXPECT_EQ(zone.GetStructure(), 3u);
    EXPECT_EQ(zone.m_uInitBrakeHeroMask, 0x5);
    EXPECT_EQ(zone.m_uInitCrackHeroMask, 0x2);
    EXPECT_EQ(zone.m_pBrokenGround, &g2);
    EXPECT_FLOAT_EQ(zone.m_fBrakeFxSpeed, 6.0f);
    EXPECT_FLOAT_EQ(zone.m_afHitImpulse[0], 1.0f);
    EXPECT_FLOAT_EQ(zone.m_afHitImpulse[2], 3.0f);
    EXPECT_EQ(zone.m_uHitDamage, 4);
    EXPECT_EQ(zone.m_pCrumblyCpnt, &cpnt);
    EXPECT_EQ(zone.m_iBrakeEmitter, 1);
    EXPECT_EQ(zone.m_iShakeEmitter, -1);
    EXPECT_EQ(zone.m_oBrakeVibration.m_u8Motor, 1);
    EXPECT_EQ(zone.m_oBrakeVibration.m_u8Strength, 200);
    EXPECT_FLOAT_EQ(zone.m_oBrakeVibration.m_fSeconds, 0.25f);
    EXPECT_EQ(zone.m_oShakeVibration.m_u8Motor, 2);
    EXPECT_EQ(zone.m_oShakeVibration.m_u8Strength, 201);
    EXPECT_FLOAT_EQ(zone.m_oShakeVibration.m_fSeconds, 1.25f);
    EXPECT_EQ(zone.m_pAnimations, &anims);
    EXPECT_FLOAT_EQ(zone.m_fAnimSpeed, 1.5f);
    EXPECT_FLOAT_EQ(zone.m_fObstacleScaleX, 0.8f);
    EXPECT_FLOAT_EQ(zone.m_fObstacleScaleZ, 0.9f);
    ASSERT_NE(zone.m_lIntactGrounds, nullptr);
    EXPECT_EQ(zone.m_lIntactGrounds->m_pMesh, &g4);  // reverse file order
    EXPECT_EQ(zone.m_lIntactGrounds->m_pNext->m_pMesh, &g3);
    // Saved in list order (the trigger starters write nothing): it reloads with both lists reversed.
    CKTestMemFile out;
    ASSERT_EQ(zone.Save(&out, eSerializationLevel), 1);
    std::vector<uint8_t> saved = out.m_Bytes;
    // The offset counts from the start of the zone's own part, so these bytes go in before the
    // hook's part is put in front; the other way round it would be off by uBasics.
    saved.insert(saved.begin() + long(uTriggers - uBasics), 8, uint8_t(0));
    saved.insert(saved.begin(), file.m_Bytes.begin(), file.m_Bytes.begin() + long(uBasics));
    Z again;
    CKTestMemFile back(saved);
    ASSERT_EQ(again.Load(&back, eSerializationLevel), 1);
    // The first load turned g3, g4 into g4, g3 and Save wrote that order, so the second load turns
    // it back to the order of the first file.
    EXPECT_EQ(again.m_lIntactGrounds->m_pMesh, &g3);
    EXPECT_EQ(again.m_lIntactGrounds->m_pNext->m_pMesh, &g4);
    EXPECT_EQ(again.m_lBrokenGrounds->m_pMesh, &g5);
    EXPECT_FLOAT_EQ(again.m_fObstacleScaleZ, 0.9f);
    // Cut anywhere it fails; a list count past the bytes left fails before any node is taken.
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<uint8_t>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        // A new zone for each cut, destroyed at the end of the turn, so the destructor also has to
        // cope with a zone whose lists were only partly read.
        Z part;
        EXPECT_EQ(part.Load(&cut, eSerializationLevel), 0) << uCut;
    }
    // The emitter component: count, nodes; an index at or past the count bursts nothing.
    CParticlesNodeFx fx;
    CKTestMemFile emitters;
    PutValue(&emitters, uint32_t(1));
    KWriteReference(&emitters, &fx);
    CKTestMemFile emittersIn(emitters.m_Bytes);
    ASSERT_EQ(cpnt.Load(&emittersIn, eSerializationLevel), 1);
    EXPECT_EQ(cpnt.GetNbImpulseEmitter(), 1u);
    CVector3 const p(1, 2, 3);
    // Index 1 equals the count and -1 is negative: the two edges of the valid range, which here
    // holds only 0. Neither may set the impulse flag.
    cpnt.ImpulseEmitter(1, &p, nullptr);
    cpnt.ImpulseEmitter(-1, &p, nullptr);
    EXPECT_FALSE(fx.m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    cpnt.ImpulseEmitter(0, &p, nullptr);
    EXPECT_TRUE(fx.m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    EXPECT_FLOAT_EQ(fx.LocalMatrix().pos.z, 3.0f);
    CKTestMemFile huge;
    // The count claims over four billion entries with no bytes behind it. It has to be refused
    // before memory is reserved for it.
    PutValue(&huge, uint32_t(0xFFFFFFFF));
    CKTestMemFile hugeIn(huge.m_Bytes);
    EXPECT_EQ(cpnt.Load(&hugeIn, eSerializationLevel), 0);
}
TEST(CKHkCrumblyZoneTest, TheAnimatedZonePlaysItsSecondSetOnShakesAndBackToIdle)
{
    kgl::CGraphicWorld world;
    CAnimation idle, shake;
    // At speed 2 and 0.1 s per update an animation moves on by 0.2 s, so the shake of 0.25 s ends
    // on its second step while the idle of 1 s is still far from its end.
    idle.duration = 1.0f;
    shake.duration = 0.25f;
    // The order matters: entry 0 is played as idle and entry 1 as the shake.
    CAnimation* apAnims[2] = {&idle, &shake};
    CAnimationDictionary anims;
    anims.m_ppAnimations = apAnims;
    anims.m_u32Count = 2;
    CAnimatedNode node;
    // The record: the hook's, the zone's, then the second set and its speed.
    CKTestMemFile file;
    CKHkCrumblyZoneAnimated source;
    source.m_uZoneFlags = 2u << Z::eZoneInitStructureShift | Z::eZoneBit27;
    ASSERT_TRUE(kmeca::WriteHookBasics(&file, &node) && kcrumbly::WriteZoneFields(&file, source) &&
                KWriteReference(&file, &anims) && kmeca::PutValue(&file, 2.0f));
    CKHkCrumblyZoneAnimated zone;
    kmeca::CRecordingOutlet outlet;
    zone.m_pOutlet = &outlet;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(zone.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(zone.m_pAnimations2, &anims);
    EXPECT_FLOAT_EQ(zone.m_fAnimSpeed2, 2.0f);
    // The last field is a four-byte float. Cutting 4 bytes removes the speed and keeps the
    // reference whole; cutting 5 also takes the reference's last byte, so both reads are seen to
    // fail.
    for (size_t uCut : {file.m_Bytes.size() - 4, file.m_Bytes.size() - 5})
    {
        CKHkCrumblyZoneAnimated part;
        CKTestMemFile cut(std::vector<uint8_t>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(part.Load(&cut, eSerializationLevel), 0) << uCut;
    }
    zone.SectorNowValid();
    zone.Start();
    EXPECT_EQ(node.m_pNextAnimation, &idle) << "entry 0 of the second set at the sector load";
    kgl::CTestAnimClock clock(0.1f);
    zone.Update(&clock);
    EXPECT_NEAR(node.m_fTime, 0.2f, 1e-6f) << "its own speed";
    // StartShake only notes the wanted animation. The node changes over in the next Update, which
    // is why the wanted number is checked first and the node after it.
    zone.StartShake();
    EXPECT_EQ(zone.m_uWantedAnim2, 1);
    zone.Update(&clock);
    EXPECT_EQ(node.m_pNextAnimation, &shake);
    for (int i = 0; i < 3 && zone.m_uWantedAnim2 == 1; ++i)
    {
        zone.Update(&clock);
    }
    EXPECT_EQ(zone.m_uWantedAnim2, 0) << "back to idle once the shake animation ends";
    // Once the shake ends only the wanted number is 0; one more update puts idle on the node.
    zone.Update(&clock);
    EXPECT_EQ(node.m_pNextAnimation, &idle);
    // Without bit 27 a shake leaves the second set alone; Destroy forgets it.
    zone.m_uZoneFlags &= ~uint32_t(Z::eZoneBit27);
    zone.StartShake();
    EXPECT_EQ(zone.m_uWantedAnim2, 0);
    zone.Destroy();
    EXPECT_EQ(zone.m_pAnimations2, nullptr);
    zone.m_apRefs[1] = nullptr;
    // The array is a local of this test. The dictionary has to let go of it before its destructor
    // runs, or it could treat stack memory and the two animations as its own.
    anims.m_ppAnimations = nullptr;
    anims.m_u32Count = 0;
}
}  // namespace
