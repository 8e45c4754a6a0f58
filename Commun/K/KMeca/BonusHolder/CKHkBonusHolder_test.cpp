// Bonus holders on their beacons: content in the beacon bits, hits with the
// hitter's count, the fan of bonuses, the emptied holder's burst, the squash
// under a leader, the group's refills and squares; the bonus spitter.
#include "Commun/K/KMeca/BonusHolder/CKHkBonusHolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KEnemy/KEnemyHitProperties.h"
#include "Commun/K/KMeca/BonusHolder/KTestBonusHolder.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Commun/K/KMeca/SpawnableMeca/KTestMecaBeacons.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
// Runs bonus holders and the bonus spitter against a fake level. SHolderWorld ties beacons, a
// group, hooks and a recording outlet together: a test writes a beacon, places a hook on it, then
// steps it with Update or HitBy. The amount left in a holder lives in the beacon's bits, not in
// the hook, so the tests read it there, and they read sounds, launches, explosions and obstacles
// from the outlet's log. The record tests write bytes in loader order, load them back and check
// that cut records fail. The refill test and the spitter test build worlds of their own.
constexpr uint8_t c_u8HolderKind = 42;

// A hitter that answers the holder's query with its count.
class CHitter : public TKTestClass<2, 905, IKHook>
{
public:
    // Returning 0 means answered and 1 means not answered. A wrong message, null data or a
    // silenced hitter returns before anything is written, so the caller's properties stay as they
    // were.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override
    {
        if (a_usMessage != 0x403 || !a_pData || !m_bAnswers)
        {
            return 1;
        }
        static_cast<SHitProperties*>(a_pData)->m_u8Damage = m_u8Count;
        ++m_iAsked;
        return 0;
    }
    // Carried in the damage byte, where the holder reads it as the number of bonuses to knock out,
    // so 255 is the largest hit a test can ask for.
    uint8_t m_u8Count = 1;
    bool m_bAnswers = true;
    // Counts answered queries only, because the early return above skips it.
    int m_iAsked = 0;
};

// Binds the group to the beacon kind the test worlds use. The argument is ignored, so the answer
// is the same kind whatever index is asked for.
class CHolderGroup : public IKGrpBonusHolder
{
public:
    uint8_t GetMecaBeaconID(unsigned) const override { return c_u8HolderKind; }
};

// One set of holder beacons, a group with its component and a_uHooks hooks
// on animated nodes with a three-entry dictionary (each animation 1 s).
struct SHolderWorld
{
    // The component is filled and linked to the group before the hooks start, and each hook has
    // its references before its own Start, since no loader runs here to set them. At least one
    // hook is needed because the entrance is taken from the first volume.
    explicit SHolderWorld(unsigned a_uBeacons = 2, unsigned a_uHooks = 1)
        : m_Beacons(c_u8HolderKind, 1, a_uBeacons), m_Nodes(a_uHooks), m_Hooks(a_uHooks), m_Meshes(a_uHooks),
          m_Volumes(a_uHooks)
    {
        // One second for each animation makes the times easy to follow: two updates of 0.5 s, or
        // ten of 0.1 s, run one from end to end.
        for (CAnimation& anim : m_aAnims)
        {
            anim.duration = 1.0f;
        }
        // The dictionary is pointed at an array that is a member of this struct, not at heap
        // memory. The destructor has to take the pointer out again.
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = 3;
        m_Cpnt.m_pOutlet = &m_Outlet;
        m_Cpnt.m_fHolderRadius = 1.0f;
        m_Cpnt.m_fBonusUpSpeed = 4.0f;
        m_Cpnt.m_fBonusSpeed = 2.0f;
        m_Cpnt.m_fBonusFan = 90.0f;
        // The tests below rely on these values: launches rise at 4, fly outwards at about 2, and
        // three of them share a fan of 90 degrees.
        m_Cpnt.m_iHolderBonusKind = 7;
        m_Cpnt.m_fFxHeight = 0.5f;
        m_Group.m_pGroupCpnt = &m_Cpnt;
        for (unsigned i = 0; i < a_uHooks; ++i)
        {
            CKHkBonusHolder& h = m_Hooks[i];
            h.m_apRefs[1] = &m_Nodes[i];
            h.m_pHolderMesh = &m_Meshes[i];
            h.m_pHolderVolume = &m_Volumes[i];
            h.m_pHolderAnims = &m_Dictionary;
            h.m_pSpawnGroup = &m_Group;
            h.Start();
        }
        // Contacts in HitBy go through this entrance, which is the first hook's volume.
        m_Outlet.m_pEntrance = &m_Volumes[0];
    }
    // The body of a destructor runs before the members are destroyed, so the dictionary is already
    // empty when its own destructor comes and cannot touch the borrowed array.
    ~SHolderWorld()
    {
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
    }
    // Beacon b at (x, 0, z) tenths with a yaw and content, its bits from its record.
    void SetBeacon(unsigned a_uBeacon, int16_t a_i16X, int16_t a_i16Z, int8_t a_i8Yaw, uint8_t a_u8Content)
    {
        // The yaw goes through uint8_t first, so a negative one cannot spread its sign bits over
        // the content in the high byte. Yaw 64 with content 3 packs to 0x0340.
        m_Beacons.SetRecord(0, a_uBeacon, a_i16X, 0, a_i16Z, uint16_t(uint8_t(a_i8Yaw) | a_u8Content << 8));
        // The live bits are a separate store from the record. Setting both alike gives a beacon
        // that nobody has hit yet.
        m_Beacons.SetBits(0, a_uBeacon, 0, 8, a_u8Content);
    }
    // The order matters: waking reads the place and content of the beacon the hook is attached to,
    // so the attachment comes first.
    void Place(unsigned a_uHook, unsigned a_uBeacon)
    {
        m_Hooks[a_uHook].AttachToBeacon(CKBeaconAccessor::FromWord(kmeca::SBeaconWorld::Accessor(0, a_uBeacon)));
        m_Hooks[a_uHook].LifeAwaked();
    }
    // Fakes a contact that lasts a single update. The entrance is cleared afterwards, so later
    // calls to Update run the animation on without hitting again.
    void HitBy(CHitter& a_rHitter, unsigned a_uHook = 0)
    {
        m_HitterVolume.m_ui16BVProperties = 0x2;
        m_HitterVolume.m_pOwner = &a_rHitter;
        m_Outlet.m_Entrance = {SMecaContact{&a_rHitter, &m_HitterVolume, CVector3()}};
        Update(a_uHook);
        m_Outlet.m_Entrance.clear();
    }
    void Update(unsigned a_uHook = 0, float a_fDt = 0.1f)
    {
        m_Clock.SetDelta(a_fDt);
        m_Hooks[a_uHook].Update(&m_Clock);
    }
    // Reads the eight content bits from the beacon itself, so a test sees what was really stored
    // and not a copy held by a hook.
    uint32_t Content(unsigned a_uBeacon) const { return m_Beacons.Bits(0, a_uBeacon, 0, 8); }

    // Declared first, so it is built before the nodes and hooks and destroyed after them.
    kgl::CGraphicWorld m_Graphic;
    kmeca::SBeaconWorld m_Beacons;
    kmeca::CRecordingOutlet m_Outlet;
    CAnimation m_aAnims[3];
    CAnimation* m_apAnims[3] = {&m_aAnims[0], &m_aAnims[1], &m_aAnims[2]};
    CAnimationDictionary m_Dictionary;
    CKBonusHolderCpnt m_Cpnt;
    CHolderGroup m_Group;
    // The hooks hold raw pointers to elements of these containers. They get their final size in
    // the constructor and must not be resized in a way that moves elements.
    std::deque<CAnimatedNode> m_Nodes;
    std::deque<CKHkBonusHolder> m_Hooks;
    std::deque<CGround> m_Meshes;
    std::deque<CKBoundingSphere> m_Volumes;
    CKBoundingSphere m_HitterVolume;
    kgl::CTestAnimClock m_Clock;
};

TEST(CKHkBonusHolderTest, AHolderWakesOnItsBeaconFacingItsYawWithItsContent)
{
    SHolderWorld w;
    w.SetBeacon(0, 30, -20, 64, 3);  // a quarter turn: 64 x pi / 128
    w.SetBeacon(1, 0, 0, 0, 0);
    w.Place(0, 0);
    CKHkBonusHolder& h = w.m_Hooks[0];
    EXPECT_EQ(h.m_pHolderCpnt, &w.m_Cpnt);
    LwMatrix const& m = w.m_Nodes[0].LocalMatrix();
    // Record positions are in tenths, so 30 and -20 become 3.0 and -2.0.
    EXPECT_FLOAT_EQ(m.pos.x, 3.0f);
    EXPECT_FLOAT_EQ(m.pos.z, -2.0f);
    // The quarter turn swings the forward axis from z onto x, which also fixes the direction in
    // which yaw counts.
    EXPECT_NEAR(m.at.x, 1.0f, 1e-6);
    EXPECT_NEAR(m.at.z, 0.0f, 1e-6);
    EXPECT_FALSE(w.m_Nodes[0].IsHidden());
    // The radius comes from the component, so waking must have copied it to the hook's volume.
    EXPECT_FLOAT_EQ(w.m_Volumes[0].m_fRadius, 1.0f);
    uint32_t u32 = 0;
    ASSERT_TRUE(h.GetContent(u32));
    EXPECT_EQ(u32, 3u);
    // 200 needs the top bit of the byte, so a signed or narrower field would show up here. Beacon
    // 1 staying at 0 shows that the write did not spill into its neighbour.
    h.SetContent(200);
    EXPECT_EQ(w.Content(0), 200u);  // read and written back through the beacon's bits
    EXPECT_EQ(w.Content(1), 0u);
    // Every update with content sparkles once, raised by the effect height.
    w.m_Outlet.m_Log.clear();
    w.Update();
    // The whole log is compared, so an extra sound or a second burst would fail as well. The y of
    // 0.5 is beacon height 0 plus the effect height.
    EXPECT_EQ(w.m_Outlet.m_Log, std::vector<std::string>{"particles 3.0000 0.5000 -2.0000 burst"});
    // An empty beacon shows nothing.
    w.Place(0, 1);
    EXPECT_TRUE(w.m_Nodes[0].IsHidden());
    w.m_Outlet.m_Log.clear();
    w.Update();
    EXPECT_TRUE(w.m_Outlet.m_Log.empty());
    h.LifeAsleeped();
    EXPECT_TRUE(w.m_Nodes[0].IsHidden());
}

// Uses three separate worlds: single hits until the holder is empty, one large hit that throws the
// full fan, and a silent hitter followed by a hit for one bonus.
TEST(CKHkBonusHolderTest, ThreeHitsOfOneEmptyAHolderOfThreeAndAFanLeavesAtMinus29And0And29)
{
    SHolderWorld w;
    w.SetBeacon(0, 10, 10, 0, 3);
    w.Place(0, 0);
    CHitter hitter;
    for (unsigned uHit = 1; uHit <= 3; ++uHit)
    {
        // Cleared on each pass, so the counts below belong to one hit and do not add up over the
        // loop.
        w.m_Outlet.m_Log.clear();
        w.m_Outlet.m_Launches.clear();
        w.HitBy(hitter);
        EXPECT_EQ(hitter.m_iAsked, int(uHit));
        // The content goes 3, 2, 1, 0 over the loop, with one launch for each hit.
        EXPECT_EQ(w.Content(0), 3u - uHit);
        EXPECT_EQ(w.m_Outlet.m_Launches.size(), 1u) << uHit;
        EXPECT_EQ(w.m_Outlet.Count("sound 0"), 1);
        EXPECT_TRUE(w.m_Hooks[0].m_u32Flags & CKHkBonusHolder::c_u32FlagHit);
        EXPECT_EQ(w.m_Nodes[0].m_pNextAnimation, &w.m_aAnims[1]);
        // The hit animation's end takes the holder back into the hits and back to idle.
        if (uHit < 3)
        {
            // Half of the one-second hit animation leaves the flag set, and the second half
            // reaches the end and drops it. Without this wait the next contact would fall within
            // the same hit.
            w.Update(0, 0.5f);
            EXPECT_TRUE(w.m_Hooks[0].m_u32Flags & CKHkBonusHolder::c_u32FlagHit);
            w.Update(0, 0.5f);
            EXPECT_FALSE(w.m_Hooks[0].m_u32Flags & CKHkBonusHolder::c_u32FlagHit);
            EXPECT_EQ(w.m_Nodes[0].m_pNextAnimation, &w.m_aAnims[0]);
        }
    }
    EXPECT_EQ(w.Content(0), 0u);
    // The third hit takes the last bonus, so instead of going back to idle the holder disappears,
    // explodes, opens its square for pathfinding and asks its group to refresh the beacons.
    EXPECT_TRUE(w.m_Nodes[0].IsHidden());
    EXPECT_EQ(w.m_Outlet.Count("explode 0 0 1 0 1"), 1);
    // The square has its corners on the holder's circle: half a side is 1 x 0.707107, so around a
    // centre of 1 it runs from 0.292893 to 1.70711.
    EXPECT_EQ(w.m_Outlet.Count("obstacle off 0.292893 0.292893 1.70711 1.70711"), 1);
    EXPECT_TRUE(w.m_Group.m_u32Flags & IKGrpSpawnableMeca::c_u32FlagRefreshBeacons);

    // 255 empties at once and throws all, in a fan of 90 over 3: step 29 degrees.
    SHolderWorld fan;
    fan.SetBeacon(0, 0, 0, 0, 3);
    fan.Place(0, 0);
    CHitter all;
    // Far more than the three bonuses inside. The content must stop at 0 instead of wrapping, and
    // only three launches may follow.
    all.m_u8Count = 255;
    // The test makes the same random draws beforehand to know what to expect. This works only
    // while the holder draws in this order: x and z of the base direction, then one speed for each
    // bonus. An extra or moved draw in the holder breaks these numbers.
    std::srand(4);
    uint32_t const kx = uint32_t(std::rand()) & 0xFFFF;
    uint32_t const kz = uint32_t(std::rand()) & 0xFFFF;
    double dx = KRandSignedWide(kx);
    double dz = KRandSignedWide(kz);
    double const fLength = std::sqrt(dx * dx + dz * dz);
    dx /= fLength;
    dz /= fLength;
    std::vector<double> speeds;
    for (int i = 0; i < 3; ++i)
    {
        // The component's speed of 2 plus a signed random part. The sum may be negative, which the
        // checks below allow for.
        speeds.push_back(2.0 + KRandSignedWide(uint32_t(std::rand()) & 0xFFFF));
    }
    // The same seed again, so the holder gets the very sequence read above.
    std::srand(4);
    fan.HitBy(all);
    EXPECT_EQ(fan.Content(0), 0u);
    ASSERT_EQ(fan.m_Outlet.m_Launches.size(), 3u);
    double const afDegrees[3] = {29.0, 0.0, -29.0};  // n from c - 1 down to 0
    for (size_t i = 0; i < 3; ++i)
    {
        CVector3 const& v = fan.m_Outlet.m_Launches[i];
        EXPECT_FLOAT_EQ(v.y, 4.0f) << i;
        // The random speed applies to the horizontal part alone. The upward speed is fixed and
        // checked apart from it.
        double const fSpeed = std::sqrt(double(v.x) * v.x + double(v.z) * v.z);
        EXPECT_NEAR(fSpeed, std::fabs(speeds[i]), 1e-4) << i;
        // A negative speed throws the bonus the opposite way along its fan direction, so the
        // cosine is turned round before the angle is taken.
        double const fCos = (v.x * dx + v.z * dz) / fSpeed * (speeds[i] < 0 ? -1.0 : 1.0);
        // Rounding can push the cosine a little over 1, where acos gives no number, hence the
        // fmin. The angle from acos has no sign, so 29 and -29 are both compared as 29.
        EXPECT_NEAR(std::acos(std::fmin(1.0, fCos)) * 180.0 / 3.14159265, std::fabs(afDegrees[i]), 1e-3) << i;
    }
    // One bonus leaves along the base direction; a hitter that does not answer knocks nothing out.
    SHolderWorld one;
    one.SetBeacon(0, 0, 0, 0, 2);
    one.Place(0, 0);
    CHitter silent;
    // The contact is there but the query returns 1, so there is no count to take out and the
    // content stays at 2.
    silent.m_bAnswers = false;
    one.HitBy(silent);
    EXPECT_EQ(one.Content(0), 2u);
    EXPECT_TRUE(one.m_Outlet.m_Launches.empty());
    CHitter single;
    // Cleared by hand so that the next contact counts as a new hit, whatever the silent one left
    // behind, without running an animation first.
    one.m_Hooks[0].m_u32Flags &= ~CKHkBonusHolder::c_u32FlagHit;
    // The same replay as for the fan, needing only the two draws of the base direction.
    std::srand(8);
    double bx = KRandSignedWide(uint32_t(std::rand()) & 0xFFFF);
    double bz = KRandSignedWide(uint32_t(std::rand()) & 0xFFFF);
    std::srand(8);
    one.HitBy(single);
    ASSERT_EQ(one.m_Outlet.m_Launches.size(), 1u);
    CVector3 const& v = one.m_Outlet.m_Launches[0];
    // The cross product of two parallel vectors is 0 whatever their lengths, so the speed need not
    // be known, and a bonus thrown backwards passes too.
    EXPECT_NEAR(double(v.x) * bz - double(v.z) * bx, 0.0, 1e-4);  // parallel to the base direction
}

// Covers hooks that are pooled and move between beacons: the second one must find 2 in the bits,
// not the 3 that the record still holds.
TEST(CKHkBonusHolderTest, TheNextHookOnTheBeaconSeesWhatTheFirstLeft)
{
    SHolderWorld w(2, 2);
    w.SetBeacon(0, 0, 0, 0, 3);
    w.SetBeacon(1, 50, 0, 0, 3);
    w.Place(0, 0);
    CHitter hitter;
    w.HitBy(hitter, 0);
    EXPECT_EQ(w.Content(0), 2u);
    // The first hook is put to sleep and taken off the beacon before the second is placed, so the
    // beacon has one hook at a time.
    w.m_Hooks[0].LifeAsleeped();
    w.m_Hooks[0].DetachFromBeacon();
    w.Place(1, 0);
    uint32_t u32 = 0;
    ASSERT_TRUE(w.m_Hooks[1].GetContent(u32));
    EXPECT_EQ(u32, 2u);
}

TEST(CKHkBonusHolderTest, ALeaderSteppingOnSquashesOnceAndSteppingOffRunsItBack)
{
    SHolderWorld w;
    w.SetBeacon(0, 0, 0, 0, 3);
    w.Place(0, 0);
    // The first entry is the ground under the leader, and later entries belong to followers.
    // Standing on the holder means that the entry is the holder's mesh.
    w.m_Outlet.m_HeroGrounds = {&w.m_Meshes[0]};
    w.m_Outlet.m_Log.clear();
    w.Update();
    EXPECT_EQ(w.m_Outlet.Count("sound 1"), 1);
    EXPECT_EQ(w.m_Nodes[0].m_pNextAnimation, &w.m_aAnims[2]);
    // The update that notices the leader only starts the squash. Time begins to run with the next
    // one.
    EXPECT_FLOAT_EQ(w.m_Nodes[0].m_fTime, 0.0f);
    // Fifteen steps of 0.1 s go well past the one-second animation, so this shows that it is held
    // at its end and neither loops nor plays its sound again.
    for (int i = 0; i < 15; ++i)
    {
        w.Update();
    }
    EXPECT_EQ(w.m_Outlet.Count("sound 1"), 1);  // once
    EXPECT_FLOAT_EQ(w.m_Nodes[0].m_fTime, 1.0f);  // held at its end
    w.m_Outlet.m_HeroGrounds = {nullptr};
    // This update leaves the time at 1.0. The four that follow take it back by 0.1 each, to 0.6.
    w.Update();  // the flag goes
    for (int i = 0; i < 4; ++i)
    {
        w.Update();
    }
    EXPECT_EQ(w.m_Nodes[0].m_pNextAnimation, &w.m_aAnims[2]);
    EXPECT_NEAR(w.m_Nodes[0].m_fTime, 0.6f, 1e-5);  // run back
    // Seven steps are more than the 0.6 s left, so the time reaches the start and the idle
    // animation returns.
    for (int i = 0; i < 7; ++i)
    {
        w.Update();
    }
    EXPECT_EQ(w.m_Nodes[0].m_pNextAnimation, &w.m_aAnims[0]);  // undone: idle again
    // A follower standing on it is not a leader.
    w.m_Outlet.m_HeroGrounds = {nullptr, &w.m_Meshes[0]};
    w.Update();
    EXPECT_FALSE(w.m_Hooks[0].m_u32Flags & CKHkBonusHolder::c_u32FlagStoodOn);
}

TEST(IKGrpBonusHolderTest, SquaresGoInForBeaconsWithContentAndRecordsLoad)
{
    SHolderWorld w;
    w.SetBeacon(0, 20, 0, 0, 1);
    w.SetBeacon(1, 40, 0, 0, 0);
    for (unsigned b = 0; b < 2; ++b)
    {
        CKBeaconAccessor const a = CKBeaconAccessor::FromWord(kmeca::SBeaconWorld::Accessor(0, b));
        // The group is given each beacon with its record, as the log shows by placing the square
        // without any hook awake.
        w.m_Group.UpdatePathfinding(&a, w.m_Beacons.Record(0, b));
    }
    // Beacon 0 lies at x 2, so its square runs from 2 - 0.707107 to 2 + 0.707107. Beacon 1 is
    // empty and must add no entry.
    EXPECT_EQ(w.m_Outlet.m_Log, std::vector<std::string>{"obstacle on 1.29289 -0.707107 2.70711 0.707107"});
    EXPECT_TRUE(w.m_Group.IsDoingPathfinding());
    EXPECT_FALSE(w.m_Group.IsRestartPathfinding());
    // The refill flag is also what makes the group ask for pathfinding on a restart, since
    // refilled holders block the way again.
    w.m_Group.m_u32Flags |= IKGrpBonusHolder::c_u32FlagRefillOnLoad;
    EXPECT_TRUE(w.m_Group.IsRestartPathfinding());
    // The component's record and the hook's eight references.
    CKTestWorld world;
    CParticlesNodeFx sparkle;
    CKTestMemFile file;
    // The order of these writes is the record's layout: four floats, the kind, the effect height,
    // the sparkle reference and last the explosion's own record.
    ASSERT_TRUE(kmeca::PutValue(&file, 1.5f) && kmeca::PutValue(&file, 4.0f) && kmeca::PutValue(&file, 2.0f) &&
                kmeca::PutValue(&file, 90.0f) && kmeca::PutValue(&file, int32_t(7)) &&
                kmeca::PutValue(&file, 0.5f) && KWriteReference(&file, &sparkle));
    CKExplosionFxData blast;
    ASSERT_EQ(blast.Save(&file, eSerializationLevel), 1);
    CKTestMemFile in(file.m_Bytes);
    CKBonusHolderCpnt cpnt;
    ASSERT_EQ(cpnt.Load(&in, eSerializationLevel), 1);
    // Reaching the exact end shows that the loader read neither too little nor too much. The
    // values alone would not show bytes left over.
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(cpnt.m_pSparkleFx, &sparkle);
    EXPECT_FLOAT_EQ(cpnt.m_fHolderRadius, 1.5f);
    EXPECT_FLOAT_EQ(cpnt.m_fBonusUpSpeed, 4.0f);
    EXPECT_FLOAT_EQ(cpnt.m_fBonusSpeed, 2.0f);
    EXPECT_FLOAT_EQ(cpnt.m_fBonusFan, 90.0f);
    EXPECT_EQ(cpnt.m_iHolderBonusKind, 7);
    EXPECT_FLOAT_EQ(cpnt.m_fFxHeight, 0.5f);
    // Tries every shorter length from 0 bytes to one byte short. Each must return 0, so no read in
    // the loader may go unchecked.
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<uint8_t>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        CKBonusHolderCpnt back;
        EXPECT_EQ(back.Load(&cut, eSerializationLevel), 0) << uCut;
    }
}

// The hook's, the group's and the spitter's records with an object or value
// of its own in every field, so that two swapped in a loader fail here.
TEST(CKHkBonusHolderTest, TheHookGroupAndSpitterRecordsLoadEveryFieldInItsPlace)
{
    CKTestWorld world;
    CGround mesh;
    CKBoundingSphere volume;
    // Two objects of one class, so a loader that swapped the two hot spots would pass its type
    // checks and still fail the comparisons below.
    CSGHotSpot bonusSpot, volumeSpot;
    CSGLeaf extra, leaf, origin;
    CAnimationDictionary anims;
    CKSoundDictionaryID sounds, spitSounds;
    CHolderGroup group;
    CKBonusHolderCpnt cpnt;
    CKBonusSpitterCpnt spitter;

    kholder::SHolderRefs refs;
    refs.m_u32Reserved = 0x5A;
    refs.m_pGroup = &group;
    // The array order is the order in the record, and the expectations below pair each position
    // with its field.
    refs.m_apRefs = {&mesh, &volume, &bonusSpot, &volumeSpot, &extra, &leaf, &anims, &sounds};
    CKTestMemFile hookFile;
    ASSERT_TRUE(kmeca::WriteHookBasics(&hookFile) && kholder::WriteHolderFields(&hookFile, refs));
    CKTestMemFile hookIn(hookFile.m_Bytes);
    CKHkBonusHolder hook;
    ASSERT_EQ(hook.Load(&hookIn, eSerializationLevel), 1);
    EXPECT_EQ(hookIn.m_uPosition, hookFile.m_Bytes.size());
    EXPECT_EQ(hook.m_uiReserved, 0x5Au);
    EXPECT_EQ(hook.m_pSpawnGroup, &group);
    EXPECT_EQ(hook.m_pHolderMesh, &mesh);
    EXPECT_EQ(hook.m_pHolderVolume, &volume);
    EXPECT_EQ(hook.m_pBonusHotSpot, &bonusSpot);
    EXPECT_EQ(hook.m_pVolumeHotSpot, &volumeSpot);
    EXPECT_EQ(hook.m_pExtraRef, &extra);
    EXPECT_EQ(hook.m_pHolderLeaf, &leaf);
    EXPECT_EQ(hook.m_pHolderAnims, &anims);
    EXPECT_EQ(hook.m_pHolderSounds, &sounds);

    CKTestMemFile groupFile;
    // The group's own fields come after its basic record: the key, a pool with no owner and one
    // hook, then the component.
    ASSERT_TRUE(kmeca::WriteGroupBasics(&groupFile) &&
                kholder::WriteHolderGroupFields(&groupFile, 0x2A00, nullptr, {&hook}, &cpnt));
    CKTestMemFile groupIn(groupFile.m_Bytes);
    CHolderGroup loaded;
    ASSERT_EQ(loaded.Load(&groupIn, eSerializationLevel), 1);
    EXPECT_EQ(groupIn.m_uPosition, groupFile.m_Bytes.size());
    EXPECT_EQ(loaded.m_uiBeaconKey, 0x2A00u);
    EXPECT_EQ(loaded.m_pGroupCpnt, &cpnt);

    CKTestMemFile spitFile;
    // Three references come first, then the lowest and the highest pitch. The two pitches differ
    // so that a swap is seen.
    ASSERT_TRUE(kmeca::WriteHookBasics(&spitFile) && KWriteReference(&spitFile, &spitter) &&
                KWriteReference(&spitFile, &origin) && KWriteReference(&spitFile, &spitSounds) &&
                kmeca::PutValue(&spitFile, 0.75f) && kmeca::PutValue(&spitFile, 1.25f));
    CKTestMemFile spitIn(spitFile.m_Bytes);
    CKHkBonusSpitter spit;
    ASSERT_EQ(spit.Load(&spitIn, eSerializationLevel), 1);
    EXPECT_EQ(spitIn.m_uPosition, spitFile.m_Bytes.size());
    EXPECT_EQ(spit.m_pSpitCpnt, &spitter);
    EXPECT_EQ(spit.m_pSpitOrigin, &origin);
    EXPECT_EQ(spit.m_pSpitSounds, &spitSounds);
    EXPECT_FLOAT_EQ(spit.m_fPitchMin, 0.75f);
    EXPECT_FLOAT_EQ(spit.m_fPitchMax, 1.25f);
    for (size_t uCut = 0; uCut < spitFile.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<uint8_t>(spitFile.m_Bytes.begin(), spitFile.m_Bytes.begin() + long(uCut)));
        CKHkBonusSpitter back;
        EXPECT_EQ(back.Load(&cut, eSerializationLevel), 0) << uCut;
    }
    loaded.Destroy();
}

TEST(IKGrpBonusHolderTest, RestartRefillsEveryLoadedBeaconAndASectorLoadRefillsWithBit6)
{
    // Holder beacons in sector 0 (two sets) and sector 1 (one set), and a
    // crate-like kind beside them in sector 1 that no refill may touch.
    kmeca::SBeaconWorld b({{c_u8HolderKind, 2, 2, 8, 8, 0}, {c_u8HolderKind + 1, 1, 2, 8, 8, 1},
                           {c_u8HolderKind, 1, 3, 8, 12, 1}});
    kgl::CGraphicWorld graphic;
    // Two sectors, both loaded at first. The test unloads and reloads sector 1 through its flags.
    kmeca::SBeaconLevel level(graphic.m_World.m_pPages, 2, {0, 1});
    level.m_Level.m_i32CurrentSector = 1;
    CHolderGroup group;
    struct SBeacon
    {
        unsigned m_uSet, m_uBeacon;
        uint8_t m_u8Content;
    };
    // Set, beacon and content. Sets 0 and 1 lie in sector 0 and set 3 in sector 1, while set 2 is
    // the other kind. The contents include 0 and 255, the two ends of the byte.
    std::vector<SBeacon> const beacons = {{0, 0, 3}, {0, 1, 0}, {1, 0, 5}, {1, 1, 255}, {3, 0, 1}, {3, 1, 2}, {3, 2, 7}};
    for (SBeacon const& r : beacons)
    {
        b.SetRecord(r.m_uSet, r.m_uBeacon, 10, 0, 10, uint16_t(r.m_u8Content << 8));
    }
    // The other kind's record says 9 while its bits are set to 0x44 below, so a refill that took
    // it for a holder would be seen at once.
    b.SetRecord(2, 0, 0, 0, 0, 0x0900);
    auto empty = [&] {
        for (SBeacon const& r : beacons)
        {
            b.SetBits(r.m_uSet, r.m_uBeacon, 0, 8, 0);
        }
        b.SetBits(2, 0, 0, 8, 0x44);
    };
    auto content = [&](SBeacon const& r) { return b.Bits(r.m_uSet, r.m_uBeacon, 0, 8); };

    // Restart: every holder of every loaded sector back to its record's content.
    empty();
    group.Restart();
    for (SBeacon const& r : beacons)
    {
        EXPECT_EQ(content(r), r.m_u8Content) << r.m_uSet << " " << r.m_uBeacon;
    }
    EXPECT_EQ(b.Bits(2, 0, 0, 8), 0x44u) << "another kind's bits";
    // Sector 1 unloaded: a restart refills sector 0 alone.
    empty();
    // Clearing the flags is enough to unload the sector for the group. Its beacon bits can still
    // be read, so the test can check that they stayed at 0.
    level.m_Sectors[1].m_ui16Flags = 0;
    group.Restart();
    for (SBeacon const& r : beacons)
    {
        EXPECT_EQ(content(r), r.m_uSet < 2 ? r.m_u8Content : 0u) << r.m_uSet << " " << r.m_uBeacon;
    }
    // A sector load refills that sector only, and only with group bit 6.
    level.m_Sectors[1].m_ui16Flags = CKSector::eFlagLoaded;
    empty();
    // The sector is loaded but the group's flag is not set yet, so nothing may be refilled.
    group.SectorLoaded(1);
    for (SBeacon const& r : beacons)
    {
        EXPECT_EQ(content(r), 0u) << "without bit 6";
    }
    group.m_u32Flags |= IKGrpBonusHolder::c_u32FlagRefillOnLoad;
    group.SectorLoaded(1);
    for (SBeacon const& r : beacons)
    {
        // Only set 3 is a holder set in sector 1. Sets 0 and 1 stay empty although their sector is
        // loaded too.
        EXPECT_EQ(content(r), r.m_uSet == 3 ? r.m_u8Content : 0u) << r.m_uSet << " " << r.m_uBeacon;
    }
    EXPECT_EQ(b.Bits(2, 0, 0, 8), 0x44u);
    // Sector 0, the common one, loading refills every loaded sector.
    empty();
    group.SectorLoaded(0);
    for (SBeacon const& r : beacons)
    {
        EXPECT_EQ(content(r), r.m_u8Content) << r.m_uSet << " " << r.m_uBeacon;
    }
}

TEST(CKHkBonusSpitterTest, ItSpitsOnItsMessageWithAPitchInItsRange)
{
    kbonus::TBonusWorld<> bonuses(4);
    ASSERT_TRUE(bonuses.m_bReady);
    kmeca::CRecordingOutlet outlet;
    CKBonusSpitterCpnt spitter;
    spitter.m_fInterval = 0.25f;
    // The node comes from a shared store that can run out, hence the check before it is filled and
    // handed to the spitter.
    CKBonusSpitterCpnt::SEntry* pEntry = CKBonusSpitterCpnt::TakeNode();
    ASSERT_NE(pEntry, nullptr);
    pEntry->m_u16Type = 2;  // the pool's kind
    pEntry->m_u16Count = 3;
    spitter.m_pTypical = pEntry;
    CSGLeaf origin;
    origin.LocalMatrix().pos = LwV3d{1.0f, 2.0f, 3.0f};
    CKSound spitSound;
    spitSound.SetLoop(true);  // the data's flag: a spit is never looped
    // The dictionary borrows this local array, so it is emptied again at the end of the test,
    // before both go out of scope.
    CKSound* apSounds[1] = {&spitSound};
    CKSoundDictionaryID sounds;
    sounds.m_ppSounds = apSounds;
    sounds.m_u32Count = 1;
    CKHkBonusSpitter hook;
    hook.m_pOutlet = &outlet;
    hook.m_pSpitCpnt = &spitter;
    hook.m_pSpitOrigin = &origin;
    hook.m_pSpitSounds = &sounds;
    hook.m_fPitchMin = 0.8f;
    hook.m_fPitchMax = 1.2f;
    EXPECT_TRUE(hook.IsKindOfClass(898) && hook.IsKindOfClass(2) && hook.IsKindOfClass(766) &&
                hook.IsKindOfClass(1022) && hook.IsKindOfClass(12));
    EXPECT_FALSE(hook.IsKindOfClass(3458));
    kgl::CTestAnimClock clock(0.1f);
    hook.Update(&clock);
    EXPECT_TRUE(outlet.m_Pitches.empty());  // nothing queued, nothing spat, no sound
    // An unknown message returns 1 and leaves the spitter idle. 0x996 returns 0 and starts it.
    EXPECT_EQ(hook.MessageProc(0x997, nullptr), 1u);
    EXPECT_EQ(hook.MessageProc(0x996, nullptr), 0u);
    EXPECT_FALSE(spitter.IsIdle());
    int iSpits = 0;
    // Twelve steps of 0.1 s make 1.2 s, more than the three intervals of 0.25 s that the queue of
    // three needs.
    for (int i = 0; i < 12; ++i)
    {
        size_t const uBefore = outlet.m_Pitches.size();
        hook.Update(&clock);
        iSpits += spitter.HasSpat() ? 1 : 0;
        // Ties the sound to the spit within the same update: one new pitch if something was spat,
        // and none otherwise.
        EXPECT_EQ(outlet.m_Pitches.size(), uBefore + (spitter.HasSpat() ? 1u : 0u)) << i;
    }
    EXPECT_EQ(iSpits, 3);
    EXPECT_EQ(spitSound.GetFlags() & CKSound::eFlagLoop, 0u);
    // The spawn position is taken from the origin leaf, so bonuses appear where that leaf stands.
    EXPECT_FLOAT_EQ(spitter.m_vSpawnPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(spitter.m_vSpawnPosition.z, 3.0f);
    ASSERT_EQ(outlet.m_Pitches.size(), 3u);
    for (float f : outlet.m_Pitches)
    {
        EXPECT_GE(f, 0.8f);
        EXPECT_LE(f, 1.2f);
    }
    EXPECT_NE(outlet.m_Pitches[0], outlet.m_Pitches[1]);  // drawn each time
    // Started again so that there is something to stop. The default state must then make the
    // spitter idle.
    EXPECT_EQ(hook.MessageProc(0x996, nullptr), 0u);
    hook.SetDefaultState(false);
    EXPECT_TRUE(spitter.IsIdle());
    sounds.m_ppSounds = nullptr;
    sounds.m_u32Count = 0;
}
}  // namespace
