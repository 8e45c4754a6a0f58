// The jet pack enemy: its registration and records, its flight height over
// a change of ground level, the propeller, the strafing pass and the ring of
// shots, the stall, and the fly-through bombing and vanishing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyVariants.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"

namespace
{
using E = CKHkR5Enemy;
using J = CKHkR5JetPackEnemy;
using SJetWorld = kr5enemy::TStateWorld<CKHkR5JetPackEnemy, CKR5JetPackEnemyCpnt>;
constexpr float c_fPi = float(M_PI);

// The locked machine gun as the leader's outside controller: its ident and its node.
using CGunDouble = TKTestClass<2, 220, IKHook>;

// A jet pack of type 18 on the flat ground (or the heroes' whole layout) with its two propellers, its
// sounds logged, a bomb projectile, the flight tuning below, and a squad in
// a fight zone whose area is [-30, 30] x [-5, 20] x [-30, 30].
struct SJetPack
{
    // m_W is declared before w, so the sound logs and the ground exist before the state world that
    // is built over them. Passing false keeps the heroes' whole layout, which the ledge test needs
    // for its drop at x = -20.
    explicit SJetPack(bool a_bFlatOnly = true) : m_W(a_bFlatOnly)
    {
        w.UseSounds(m_W.m_Sounds);
        CKR5JetPackEnemyCpnt& c = w.m_Cpnt;
        c.m_u8HitPoints = 3;
        c.m_fHeight = 1.5f;
        c.m_fHoverHeight = 2.0f;
        c.m_fHoverClimbSpeed = 1.0f;
        c.m_fFlyingPropellerSpin = 10.0f;
        // At frames of 0.1 s the deceleration of 20 takes 2 off the spin each frame, so a stall
        // runs 6, 4, 2, 0 and is then held at the least spin of 1.
        c.m_fStalledPropellerSpin = 6.0f;
        c.m_fStalledPropellerMinSpin = 1.0f;
        c.m_fStalledPropellerSpinDecel = 20.0f;
        c.m_fCruiseSpeed = 4.0f;
        c.m_fCruiseTurnSpeed = 2.0f;
        c.m_fAttackHeight = 3.0f;
        c.m_fAttackClimbSpeed = 2.0f;
        c.m_fShotSpeed = 10.0f;
        c.m_fAttackRange = 4.0f;
        c.m_fAttackDuration = 10.0f;
        c.m_u8ShotCount = 3;
        // Two frames of 0.1 s, so shots of a burst are expected two frames apart.
        c.m_fShotDelay = 0.2f;
        c.m_u8CircleShotCount = 4;
        c.m_fStonedFallSpeed = 1.0f;
        c.m_fStonedHoverTime = 0.5f;
        c.m_fStonedTime = 1.0f;
        c.m_aAttacks[2].m_u8Anticipation = 2;
        c.m_aAttacks[2].m_u8Recovery = 2;
        c.m_aAttacks[0].m_u8Recovery = 2;
        // Slot 0 is the propeller shown while stalled and slot 1 the one shown in flight. The
        // order matters, as the enemy tells them apart by index.
        w.m_Enemy.m_ppObjects = m_apProps;
        w.m_Enemy.m_u8ObjectCount = 2;
        w.m_Enemy.m_pBombProjectile = &m_Bombs;
        // The second vector is a half size: 7.5 - 12.5 gives the floor at -5 and 7.5 + 12.5 the
        // ceiling at 20.
        m_Zone.m_AreaBox.SetCenterAndExtent(CVector3(0, 7.5f, 0), CVector3(30, 12.5f, 30));
        m_Squad.m_apRefs[0] = &m_Zone;
        w.m_Enemy.m_pSquad = &m_Squad;
        w.m_Leader.Place({0, 0, 0});
    }
    // Members go in reverse order of declaration, so the squad, the zone and the propellers are
    // destroyed before w. The enemy and the leader in w must let go of them here, and the enemy
    // gets back the one-object array that w owns.
    ~SJetPack()
    {
        w.m_Enemy.m_pSquad = nullptr;
        m_Squad.m_apRefs[0] = nullptr;
        w.m_Enemy.m_ppObjects = w.m_apObjects;
        w.m_Enemy.m_u8ObjectCount = 1;
        w.m_Leader.m_pController = nullptr;
    }
    // Spawned hovering at a_v (its ground under it), facing +z.
    void Hover(CVector3 const& a_v, float a_fHeight)
    {
        // Only x and z of a_v are used. The spawn is made on the ground at y = 0, and the height
        // is put on afterwards.
        w.SpawnInMove(CVector3(a_v.x, 0.0f, a_v.z));
        J& e = w.m_Enemy;
        // Height and target are equal, so no easing is under way when a test starts.
        e.m_fHeight = e.m_fTargetHeight = a_fHeight;
        // Both positions get the same altitude. UpdateHeight works from the previous altitude, so
        // a stale one would look like a change of ground on the first frame.
        e.m_vPosition = e.m_vPreviousPosition = CVector3(a_v.x, a_fHeight, a_v.z);
        e.m_fYaw = 0.0f;
        e.ApplyTransform();
        w.Node().UpdateSceneGraph(true);
        // Empties the sound log, so that a test hears only what follows the spawn.
        w.Played();
    }
    kr5enemy::SSoundsOnGround m_W;
    SJetWorld w{1.0f, 18};
    CSGLeaf m_aProps[2];
    CSGLeaf* m_apProps[2] = {&m_aProps[0], &m_aProps[1]};
    kr5enemy::CShotType m_Bombs;
    CKGrpFightZone m_Zone;
    CKGrpSquad m_Squad;
};
}  // namespace

TEST(CKHkR5JetPackEnemy, RegistrationAndKinds)
{
    ksl::CSoundWorld s;
    CKHkR5JetPackEnemy e;
    EXPECT_EQ(CKHkR5JetPackEnemy::c_uIdent, 10690u);
    // The enemy must answer to its own ident and to those of the kinds it derives from, since
    // casts in the engine's style go by these numbers.
    for (unsigned u : {10690u, 14594u, 16322u, 5122u, 2u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(e.IsKindOfClass(u)) << u;
    }
    EXPECT_EQ(e.GetBaseGroupID(), 39);
    CKR5JetPackEnemyCpnt c;
    EXPECT_EQ(CKR5JetPackEnemyCpnt::c_uIdent, 2374u);
    for (unsigned u : {2374u, 2310u, 390u, 6u, 12u})
    {
        EXPECT_TRUE(c.IsKindOfClass(u)) << u;
    }
    // The pairs are the idents taken apart: 167 * 64 + 2 is 10690 and 37 * 64 + 6 is 2374. A
    // mismatch between the factory rows and the idents would show here.
    IKBaseClass* apMade[2] = {InternKCreateClassTI(2, 167), InternKCreateClassTI(6, 37)};
    EXPECT_NE(dynamic_cast<CKHkR5JetPackEnemy*>(apMade[0]), nullptr);
    EXPECT_NE(dynamic_cast<CKR5JetPackEnemyCpnt*>(apMade[1]), nullptr);
    // The factory hands over ownership, so the test must delete what it made.
    for (IKBaseClass* p : apMade)
    {
        KDeleteClass(p);
    }
}

TEST(CKHkR5JetPackEnemy, TheRecordsReadTheFlightTheBombAndCompleteTheAttackLengths)
{
    CKR5EnemyCpnt base;
    kr5enemy::FillDistinct(base);
    // Three lengths are set to 0 on purpose: two that PostLoad must raise to 1, and one of attack
    // 1 that it must leave alone.
    base.m_aAttacks[0].m_u8Anticipation = 0;
    base.m_aAttacks[2].m_u8Recovery = 0;
    base.m_aAttacks[1].m_u8Anticipation = 0;
    CKR5JetPackEnemyCpnt j;
    // The record's float fields in their order, each given its own value.
    using CFloatField = float CKR5JetPackEnemyCpnt::*;
    // The order here is only for the loop. Seventeen fields are listed, while the record holds
    // eighteen floats, the last of which has no field to land in.
    CFloatField const apFloats[] = {
        &CKR5JetPackEnemyCpnt::m_fHoverHeight,         &CKR5JetPackEnemyCpnt::m_fHoverHeightSpread,
        &CKR5JetPackEnemyCpnt::m_fHoverClimbSpeed,     &CKR5JetPackEnemyCpnt::m_fFlyingPropellerSpin,
        &CKR5JetPackEnemyCpnt::m_fStalledPropellerSpin, &CKR5JetPackEnemyCpnt::m_fStalledPropellerMinSpin,
        &CKR5JetPackEnemyCpnt::m_fStalledPropellerSpinDecel, &CKR5JetPackEnemyCpnt::m_fCruiseSpeed,
        &CKR5JetPackEnemyCpnt::m_fCruiseTurnSpeed,     &CKR5JetPackEnemyCpnt::m_fAttackHeight,
        &CKR5JetPackEnemyCpnt::m_fAttackClimbSpeed,    &CKR5JetPackEnemyCpnt::m_fShotSpeed,
        &CKR5JetPackEnemyCpnt::m_fAttackRange,         &CKR5JetPackEnemyCpnt::m_fAttackDuration,
        &CKR5JetPackEnemyCpnt::m_fShotDelay,           &CKR5JetPackEnemyCpnt::m_fStonedFallSpeed,
        &CKR5JetPackEnemyCpnt::m_fStonedHoverTime,
    };
    float f = 10.0f;
    for (CFloatField p : apFloats)
    {
        // The values run from 10.5 to 18.5 in halves, which a float holds exactly. Two fields read
        // in the wrong order would therefore differ, and the comparison can be exact.
        j.*p = f += 0.5f;
    }
    j.m_u8ShotCount = 5;
    j.m_u8CircleShotCount = 7;
    j.m_bFlyThrough = 1;
    CKTestMemFile plain;
    ASSERT_TRUE(kr5enemy::WriteR5EnemyCpnt(&plain, base, {}));
    CKTestMemFile file;
    // The 99 is the eighteenth float. It must be consumed, or the three bytes after it would be
    // read from the wrong place.
    ASSERT_TRUE(kr5enemy::WriteJetPackCpnt(&file, base, j, 99.0f));
    // Eighteen floats of 4 bytes make 72, and the two shot counts and the fly-through flag add 3,
    // which gives 75 bytes after the base record.
    ASSERT_EQ(file.m_Bytes.size(), plain.m_Bytes.size() + 75);
    CKR5JetPackEnemyCpnt c;
    ASSERT_EQ(ksquadtest::LoadFrom(c, file.m_Bytes), 1);
    for (size_t i = 0; i < std::size(apFloats); ++i)
    {
        EXPECT_EQ(c.*apFloats[i], j.*apFloats[i]) << "float field " << i << " (the 18th dropped)";
    }
    EXPECT_EQ(c.m_u8ShotCount, 5);
    EXPECT_EQ(c.m_u8CircleShotCount, 7);
    EXPECT_EQ(c.m_bFlyThrough, 1);
    // A field of the base record, to show that the part before the jet pack's own was read too.
    EXPECT_EQ(c.m_fGuardRadius, base.m_fGuardRadius);
    // PostLoad: lengths of 0 of attacks 0 and 2 become 1; attack 1's stays.
    EXPECT_EQ(c.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(c.m_aAttacks[0].m_u8Anticipation, 1);
    EXPECT_EQ(c.m_aAttacks[2].m_u8Recovery, 1);
    EXPECT_EQ(c.m_aAttacks[1].m_u8Anticipation, 0);
    // The other length of attack 0 was not 0, so PostLoad must not touch it.
    EXPECT_EQ(c.m_aAttacks[0].m_u8Recovery, base.m_aAttacks[0].m_u8Recovery);
    // Cutting 1 byte loses the end of the last field, 40 stops among the floats, and 75 leaves
    // just the base record. Each must make the load fail rather than leave fields half read.
    for (size_t uCut : {size_t(1), size_t(40), size_t(75)})
    {
        std::vector<unsigned char> cut(file.m_Bytes.begin(), file.m_Bytes.end() - long(uCut));
        CKR5JetPackEnemyCpnt t;
        EXPECT_EQ(ksquadtest::LoadFrom(t, cut), 0) << "cut by " << uCut;
        t.Destroy();
    }
    CKTestMemFile saved;
    // Save reports success yet writes no bytes, so a saved component cannot be loaded back from
    // its own output.
    EXPECT_EQ(c.Save(&saved, eSerializationLevel), 1);
    EXPECT_TRUE(saved.m_Bytes.empty()) << "the enemy component's Save";
    c.Destroy();

    // The hook: the enemy's record and the bomb (another kind reads as none).
    kr5enemy::CShotType bomb;
    kwn::CItem other;
    // Both objects are written as the bomb reference. The load succeeds either way, and only the
    // first one ends up in m_pBombProjectile.
    for (IKSerializable* pBomb : {static_cast<IKSerializable*>(&bomb), static_cast<IKSerializable*>(&other)})
    {
        kenemy::SEnemyData d;
        d.m_pEnemyCpnt = &c;
        CKTestMemFile hook;
        ASSERT_TRUE(kr5enemy::WriteVariantHook(&hook, d, nullptr, pBomb));
        CKHkR5JetPackEnemy e;
        EXPECT_EQ(ksquadtest::LoadFrom(e, hook.m_Bytes), 1);
        EXPECT_EQ(e.m_pBombProjectile, pBomb == &bomb ? &bomb : nullptr);
        e.Destroy();
    }
}

TEST(CKHkR5JetPackEnemy, TheHeightKeepsTheAltitudeOverAChangeOfGroundThenEases)
{
    struct SCase
    {
        char const* m_szName;
        // m_fPreviousY is the altitude of the last frame, not a ground level, while m_fGroundY is
        // the ground under the enemy now. For the step down, 1 - (-2) gives a height of 3, and
        // easing by 2 * 0.1 towards the target of 1 leaves 2.8.
        float m_fPreviousY, m_fGroundY, m_fHeight, m_fTarget, m_fSpeed;
        float m_fNewHeight;
    };
    // A NaN compares false with everything, so a plain clamp could let it through into the height
    // and from there into the position. The last two cases fix what happens instead.
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    SCase const aCases[] = {
        {"flat, at its target", 1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 1.0f},
        {"a step down of 2: 2 higher at once, then eased back", 1.0f, -2.0f, 1.0f, 1.0f, 2.0f, 2.8f},
        {"a step up of 0.5", 1.0f, 0.5f, 1.0f, 1.0f, 2.0f, 0.7f},
        {"climbing to the target", 1.0f, 0.0f, 1.0f, 2.0f, 2.0f, 1.2f},
        {"stopping at the target", 1.0f, 0.0f, 1.0f, 1.1f, 2.0f, 1.1f},
        {"a speed of 0 freezes it", 1.0f, -2.0f, 1.0f, 1.0f, 0.0f, 3.0f},
        {"a speed that is no number: at the target", 1.0f, 0.0f, 1.0f, 2.0f, fNaN, 2.0f},
        {"a target that is no number: kept", 1.0f, 0.0f, 1.0f, fNaN, 2.0f, 1.0f},
    };
    ksl::CSoundWorld s;
    for (SCase const& c : aCases)
    {
        SJetWorld w(1.0f, 18);
        J& e = w.m_Enemy;
        e.m_vPreviousPosition = CVector3(0, c.m_fPreviousY, 0);
        // UpdateHeight expects the ground level in m_vPosition.y and replaces it with the
        // altitude, ground plus new height. In the step down that is -2 + 2.8 = 0.8.
        e.m_vPosition = CVector3(0, c.m_fGroundY, 0);
        e.m_fHeight = c.m_fHeight;
        e.m_fTargetHeight = c.m_fTarget;
        // A step of 0.1 s means that a speed of 2 changes the height by at most 0.2 in the call.
        w.m_Clock.Step(0.1f);
        e.UpdateHeight(c.m_fSpeed, &w.m_Clock);
        EXPECT_NEAR(e.m_fHeight, c.m_fNewHeight, 1e-5f) << c.m_szName;
        EXPECT_NEAR(e.m_vPosition.y, c.m_fGroundY + c.m_fNewHeight, 1e-5f) << c.m_szName;
        EXPECT_NEAR(w.Node().LocalMatrix().pos.y, e.m_vPosition.y, 1e-5f) << "the transform applied";
    }
    // On the ground at 0.1 exactly, not above.
    SJetWorld w(1.0f, 18);
    w.m_Enemy.m_fHeight = 0.1f;
    EXPECT_TRUE(w.m_Enemy.ExtIsOnGround());
    // The very next float above 0.1, which pins the limit down as inclusive without any tolerance.
    w.m_Enemy.m_fHeight = std::nextafter(0.1f, 1.0f);
    EXPECT_FALSE(w.m_Enemy.ExtIsOnGround());
}

TEST(CKHkR5JetPackEnemy, FlyingOffALedgeItKeepsItsAltitudeAndSettlesBack)
{
    SJetPack k(false);
    J& e = k.w.m_Enemy;
    k.w.m_Cpnt.m_fHoverHeightSpread = 0.0f;
    k.w.m_Cpnt.m_fHoverClimbSpeed = 0.5f;
    // It starts one unit short of the ledge and is sent to x = -25, so it crosses while still in
    // the Move state.
    k.Hover({-19.0f, 0.0f, 0.0f}, 2.0f);
    e.m_SquadPlace.m_vTarget = CVector3(-25.0f, 0.0f, 0.0f);
    e.m_SquadPlace.m_vDirection = CVector3(-1.0f, 0.0f, 0.0f);
    kr5enemy::TuneWalking(k.w.m_Cpnt.m_Move.m_Tuning, 2.0f, 4.0f, 6.0f, 0.5f);
    float fAltitude = e.m_vPosition.y;
    bool bOverLedge = false;
    // The bound of 60 frames makes an enemy that never gets there fail the assertion below instead
    // of hanging the test.
    for (int i = 0; i < 60 && !bOverLedge; ++i)
    {
        // Taken before each frame, so when the loop ends it holds the altitude from just before
        // the ledge was crossed.
        fAltitude = e.m_vPosition.y;
        k.w.Frame();
        bOverLedge = e.m_vPosition.x < -20.0f;
    }
    ASSERT_TRUE(bOverLedge);
    // The height goes from 2 to 4 as the ground drops by 2, and one frame of easing at 0.5 takes
    // off 0.05, which leaves about 3.95.
    EXPECT_GT(e.m_fHeight, 3.9f) << "2 higher over the ground 2 lower";
    EXPECT_NEAR(e.m_vPosition.y, fAltitude - 0.05f, 1e-3f) << "the altitude kept, less one step of the easing";
    float const fHigh = e.m_fHeight;
    k.w.Frame();
    EXPECT_NEAR(e.m_fHeight, fHigh - 0.05f, 1e-4f) << "eased back at the climb speed";
}

TEST(CKHkR5JetPackEnemy, ThePropellerStallsWhenStonedAndSlowsToItsLeast)
{
    SJetPack k;
    J& e = k.w.m_Enemy;
    k.Hover({0, 0, 0}, 2.0f);
    // In flight the second propeller is shown and the first hidden. Stalling swaps them, as
    // checked further down.
    EXPECT_TRUE(k.m_aProps[0].IsHidden());
    EXPECT_FALSE(k.m_aProps[1].IsHidden());
    EXPECT_EQ(e.m_fPropellerSpin, 10.0f) << "flying";
    e.ForceState(&k.w.m_Clock, E::eStateStoned);
    std::vector<float> spins;
    for (int i = 0; i < 5; ++i)
    {
        k.w.Frame();
        spins.push_back(e.m_fPropellerSpin);
    }
    EXPECT_FLOAT_EQ(spins[0], 6.0f) << "the first stoned frame: the stalled spin";
    EXPECT_FLOAT_EQ(spins[1], 4.0f);
    EXPECT_FLOAT_EQ(spins[2], 2.0f);
    // The least spin is tested before the subtraction: 2 is still above 1, so 2 is taken off and
    // the spin reaches 0 for one frame. Only the next frame sees it below the least and sets it to
    // 1.
    EXPECT_FLOAT_EQ(spins[3], 0.0f) << "once past the least";
    EXPECT_FLOAT_EQ(spins[4], 1.0f) << "then held at it";
    EXPECT_FALSE(k.m_aProps[0].IsHidden());
    EXPECT_TRUE(k.m_aProps[1].IsHidden());
    // The angle is kept from 0 up to, but not including, a full turn, whichever way and however
    // fast the propeller spins.
    EXPECT_GE(e.m_fPropellerAngle, 0.0f);
    EXPECT_LT(e.m_fPropellerAngle, 2.0f * c_fPi);
    // The turned propeller points along the angle.
    LwV3d const& at = k.m_aProps[0].LocalMatrix().at;
    // Angle 0 points along +z and a quarter turn along -x, the same convention as the ring of
    // shots.
    EXPECT_NEAR(at.x, -std::sin(e.m_fPropellerAngle), 1e-4f);
    EXPECT_NEAR(at.z, std::cos(e.m_fPropellerAngle), 1e-4f);

    // Spins from the data that are no number or huge turn nothing for ever.
    struct SCase
    {
        float m_fSpin;
        // Whether the angle must stay at exactly 0. The finite spins only have to give an angle
        // within one turn.
        bool m_bZero;
    };
    // Infinity and NaN must leave the angle at 0. The 3e38 is finite but far too large to bring
    // into range by taking off one turn at a time, and the -7 takes the angle below 0, so it has
    // to be wrapped upwards.
    for (SCase const& c : {SCase{std::numeric_limits<float>::infinity(), true},
                           SCase{std::numeric_limits<float>::quiet_NaN(), true}, SCase{3e38f, false},
                           SCase{-7.0f, false}})
    {
        SJetPack j;
        j.Hover({0, 0, 0}, 2.0f);
        j.w.m_Cpnt.m_fFlyingPropellerSpin = c.m_fSpin;
        j.w.Frame();
        float const a = j.w.m_Enemy.m_fPropellerAngle;
        EXPECT_TRUE(a >= 0.0f && a < 2.0f * c_fPi) << c.m_fSpin << " " << a;
        if (c.m_bZero)
        {
            EXPECT_EQ(a, 0.0f) << c.m_fSpin;
        }
    }
}

TEST(CKHkR5JetPackEnemy, TheStrafingPassFiresItsBurstOncePastTheHero)
{
    SJetPack k;
    J& e = k.w.m_Enemy;
    // The leader stands at the origin and the enemy 8 behind it facing +z, so the pass goes over
    // the leader.
    k.Hover({0, 0, -8.0f}, 2.0f);
    e.m_pTargetHero = &k.w.m_Leader;
    e.SetCurrentAttack(0);
    e.ForceState(&k.w.m_Clock, E::eStateAttack);
    EXPECT_EQ(e.m_fTargetHeight, 3.0f) << "up to its attack height";
    // Animations 39, 40 and 41 mark the anticipation, the strike and the recovery. The test reads
    // the phase from them.
    EXPECT_EQ(e.m_u8NextAnim, 39);
    std::vector<int> shotFrames;
    int iStrike = -1;
    std::vector<std::string> sounds;
    // The pass has to end by itself within 60 frames, 6 s, for the check of the Move state below
    // to hold.
    for (int i = 0; i < 60 && e.GetState() == E::eStateAttack; ++i)
    {
        // The shot count is compared across a single frame, which gives the frame number of every
        // shot.
        size_t const uBefore = k.m_Bombs.m_Shots.size();
        k.w.Frame();
        // Caught only the first time, so iStrike is the frame on which the strike begins.
        if (iStrike < 0 && e.m_u8NextAnim == 40)
        {
            iStrike = i;
            EXPECT_TRUE(k.m_Bombs.m_Shots.empty()) << "nothing during the anticipation";
            EXPECT_GT(e.m_vPosition.z, 0.0f) << "the hero behind it";
        }
        if (k.m_Bombs.m_Shots.size() > uBefore)
        {
            shotFrames.push_back(i);
            // The log is read only on frames with a shot, so each sound is filed under the number
            // of the shot it came with or before. "1:s8" is sound 8 by the time of the first shot.
            for (std::string const& s : k.w.Played())
            {
                sounds.push_back(std::to_string(shotFrames.size()) + ":" + s);
            }
        }
    }
    ASSERT_GE(iStrike, 0);
    ASSERT_EQ(shotFrames.size(), 3u);
    // The delay of 0.2 s also runs before the first shot, not only between shots, so nothing is
    // fired on the frame that starts the strike.
    EXPECT_EQ(shotFrames[0], iStrike + 2) << "0.2 s after the strike starts";
    EXPECT_EQ(shotFrames[1] - shotFrames[0], 2);
    EXPECT_EQ(shotFrames[2] - shotFrames[1], 2);
    EXPECT_TRUE(kr5enemy::Listed(sounds, "1:s8"));
    EXPECT_FALSE(kr5enemy::Listed(sounds, "2:s8") || kr5enemy::Listed(sounds, "3:s8")) << "sound 8 with the first only";
    kr5enemy::SShot const& r = k.m_Bombs.m_Shots[0];
    EXPECT_EQ(r.m_pOwner, &k.m_Bombs);
    EXPECT_EQ(r.m_fSpeed, 10.0f);
    // The enemy has flown past along +z, so a shot aimed at the leader has to go towards -z.
    EXPECT_LT(r.m_vDirection.z, 0.0f) << "back at the hero";
    EXPECT_EQ(e.GetState(), E::eStateMove) << "after the recovery";
    EXPECT_EQ(e.m_fTargetHeight, 2.0f) << "back to its hover height";
    EXPECT_EQ(e.m_fReturnToPosTimer, k.w.m_Cpnt.m_fDelayAfterAttack);
}

TEST(CKHkR5JetPackEnemy, ALeaderOutOfTheZoneEndsThePassAtOnce)
{
    SJetPack k;
    J& e = k.w.m_Enemy;
    k.Hover({0, 0, -8.0f}, 2.0f);
    e.m_pTargetHero = &k.w.m_Leader;
    e.SetCurrentAttack(0);
    e.ForceState(&k.w.m_Clock, E::eStateAttack);
    // Two frames with the leader inside show that the attack runs on normally, so the end seen
    // below comes from the leader's move.
    k.w.Frame();
    k.w.Frame();
    ASSERT_EQ(e.GetState(), E::eStateAttack);
    // The area ends at z = 30, so 30.5 is just outside it.
    k.w.m_Leader.Place({0, 0, 30.5f});
    k.w.Frame();
    EXPECT_EQ(e.GetState(), E::eStateMove);
    // The recovery animation may still be waiting or already be playing after this frame, so
    // either counts.
    EXPECT_EQ(e.m_u8NextAnim == 41 || e.m_u8CurAnim == 41, true);
    EXPECT_EQ(e.m_fTargetHeight, 2.0f);
    EXPECT_TRUE(k.m_Bombs.m_Shots.empty());
}

TEST(CKHkR5JetPackEnemy, TheRingFiresAllRoundInOrderAndThereIsNoAttack1)
{
    SJetPack k;
    J& e = k.w.m_Enemy;
    k.Hover({0, 0, 0}, 2.0f);
    e.SetCurrentAttack(2);
    e.ForceState(&k.w.m_Clock, E::eStateAttack);
    EXPECT_EQ(e.m_u8NextAnim, 45);
    for (int i = 0; i < 60 && e.GetState() == E::eStateAttack; ++i)
    {
        // No target hero is set in this test: the ring does not need one, as its directions come
        // from angles alone.
        k.w.Frame();
    }
    EXPECT_EQ(e.GetState(), E::eStateMove);
    ASSERT_EQ(k.m_Bombs.m_Shots.size(), 4u);
    // Four shots are a quarter turn apart, counted down from a full turn. With x = -sin and z =
    // cos they leave along +z, +x, -z and -x in that order.
    float const aAngles[4] = {2.0f * c_fPi, 1.5f * c_fPi, c_fPi, 0.5f * c_fPi};
    for (int i = 0; i < 4; ++i)
    {
        CVector3 const& d = k.m_Bombs.m_Shots[size_t(i)].m_vDirection;
        EXPECT_NEAR(d.x, -std::sin(aAngles[i]), 1e-5f) << i;
        // The ring is level, although the enemy is firing from the air.
        EXPECT_NEAR(d.y, 0.0f, 1e-6f);
        EXPECT_NEAR(d.z, std::cos(aAngles[i]), 1e-5f) << i;
    }
    // It has no attack 1: one its data enables leaves Attack at once rather
    // than holding it there, deaf to blows, for good.
    e.SetCurrentAttack(1);
    e.ForceState(&k.w.m_Clock, E::eStateAttack);
    k.w.Frame();
    EXPECT_EQ(e.GetState(), E::eStateMove);
    EXPECT_EQ(k.m_Bombs.m_Shots.size(), 4u);
}

TEST(CKHkR5JetPackEnemy, ABlowStallsItItHoversThenSinksAndLands)
{
    SJetPack k;
    J& e = k.w.m_Enemy;
    k.Hover({0, 0, 0}, 2.0f);
    e.m_u8HitPoints = 3;
    // The blow arrives between frames. The next frame enters Hit and the one after it Stoned, so
    // each state is checked after its own frame.
    k.w.Blow(kr5enemy::Blow(1));
    k.w.Frame();
    ASSERT_EQ(e.GetState(), E::eStateHit);
    k.w.Frame();
    ASSERT_EQ(e.GetState(), E::eStateStoned) << "the first Hit update stalls it";
    std::vector<float> heights;
    std::vector<int> anims;
    for (int i = 0; i < 60 && e.GetState() == E::eStateStoned; ++i)
    {
        k.w.Frame();
        heights.push_back(e.m_fHeight);
        // Only changes are recorded, so the list gives the order of the animations and not how
        // long each one lasts.
        if (anims.empty() || anims.back() != e.m_u8NextAnim)
        {
            anims.push_back(e.m_u8NextAnim);
        }
    }
    ASSERT_GT(heights.size(), 30u);
    // The hover time of 0.5 s is five frames, so the fourth sample must still be at the full
    // height.
    EXPECT_NEAR(heights[3], 2.0f, 1e-5f) << "hovering for 0.5 s, kept over the blow's frame";
    size_t uSink = 0;
    // Finds the first sample that has left the hover height. The margin of 1e-4 keeps rounding
    // from being taken for sinking.
    while (uSink < heights.size() && heights[uSink] > 2.0f - 1e-4f)
    {
        ++uSink;
    }
    // Five frames of hovering are expected, with one frame either way allowed for the change of
    // state.
    EXPECT_GE(uSink, 4u);
    EXPECT_LE(uSink, 6u);
    EXPECT_NEAR(heights[uSink + 2], heights[uSink] - 0.2f, 1e-4f) << "then sinking at 1 a second";
    // From 2 the fall takes 20 frames at 0.1 a frame, so 25 frames after it began the height must
    // rest at exactly 0 and not have gone below it.
    EXPECT_EQ(heights[uSink + 25], 0.0f);
    EXPECT_EQ(e.GetState(), E::eStateMove) << "up after its stoned time";
    std::vector<int> const expected = {1, 48, 38, 4};
    EXPECT_EQ(anims, expected) << "the fall, the landing, then stoned";
}

TEST(CKHkR5JetPackEnemy, FlyingThroughItBombsTheMannedGunOnceAndVanishes)
{
    struct SCase
    {
        bool m_bGun;
        bool m_bBomb;
    };
    // No gun, a gun with a bomb, and a gun without a projectile. The last separates spending the
    // drop from actually firing something.
    for (SCase const& c : {SCase{false, true}, SCase{true, true}, SCase{true, false}})
    {
        bool const bGun = c.m_bGun;
        SJetPack k;
        J& e = k.w.m_Enemy;
        if (!c.m_bBomb)
        {
            e.m_pBombProjectile = nullptr;
        }
        CGunDouble gun;
        CSGLeaf gunNode;
        // The gun lies half a unit beside the straight path from z = -10 to z = 10, so the enemy
        // passes close by it.
        gunNode.LocalMatrix().pos = LwV3d{0.5f, 0.0f, 0.0f};
        gun.m_apRefs[1] = &gunNode;
        if (bGun)
        {
            // The gun counts as manned because the leader has it as controller. Without this the
            // bomb must be kept.
            k.w.m_Leader.m_pController = &gun;
        }
        // Set before the spawn, which then gives the enemy its single bomb, checked below.
        k.w.m_Cpnt.m_bFlyThrough = 1;
        e.m_SquadPlace.m_vTarget = CVector3(0.0f, 1.0f, 10.0f);
        k.w.SpawnInMove({0, 0, -10.0f});
        // Lifted above its destination's height of 1, so that it must come down on the way.
        e.m_vPosition.y = 3.0f;
        ASSERT_EQ(e.GetState(), E::eStateMove);
        EXPECT_EQ(e.m_u8ShotsLeft, 1);
        IKHkEnemy* const* pList = k.w.m_Group.GetEnemiesList();
        ASSERT_TRUE(pList && pList[0] == &e);
        size_t const uBonuses = k.w.m_Bonuses.Count();
        // Both logs are emptied here, so that the checks below see nothing from the spawn.
        k.w.Effects();
        k.w.Played();
        std::vector<std::string> sounds;
        int iFrames = 0;
        // At a speed of 4 and 0.1 s a frame the 20 units take about 50 frames, so 100 is ample and
        // still stops a flight that never arrives.
        while (e.GetState() == E::eStateMove && iFrames < 100)
        {
            k.w.Frame();
            ++iFrames;
            for (std::string const& s : k.w.Played())
            {
                sounds.push_back(s);
            }
        }
        EXPECT_EQ(e.GetState(), E::eStateDead) << bGun;
        EXPECT_LT(KVec::Length(KVec::Sub(e.m_SquadPlace.m_vTarget, e.m_vPosition)), 1.0f);
        EXPECT_NEAR(e.m_vPosition.y, 1.0f, 1e-4f) << "down to its destination's height";
        EXPECT_EQ(k.m_Bombs.m_Shots.size(), bGun && c.m_bBomb ? 1u : 0u) << "one bomb over the manned gun";
        // The drop is spent and heard over the gun even without a projectile to fire.
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "s8"), bGun ? 1 : 0) << bGun << c.m_bBomb;
        EXPECT_EQ(e.m_u8ShotsLeft, bGun ? 0 : 1) << bGun << c.m_bBomb;
        EXPECT_TRUE(k.w.Node().IsHidden());
        EXPECT_TRUE(e.m_u32Flags & E::eFlagFinished);
        pList = k.w.m_Group.GetEnemiesList();
        // It must be gone from the list at once, though the object itself stays in the Dead state
        // until it is despawned.
        EXPECT_TRUE(!pList || pList[0] != &e) << "off its group's list";
        for (int i = 0; i < 3; ++i)
        {
            k.w.Frame();
        }
        EXPECT_EQ(e.GetState(), E::eStateDead) << "until its group despawns it";
        EXPECT_EQ(k.w.m_Bonuses.Count(), uBonuses) << "no bonus";
        EXPECT_FALSE(kr5enemy::Listed(k.w.Effects(), "e8")) << "no death effect";
        // gunNode is declared after gun and so destroyed first. The gun must not keep a reference
        // to it.
        gun.m_apRefs[1] = nullptr;
    }
}

TEST(CKHkR5JetPackEnemy, TurningThroughNoughtTheYawStaysBelowAFullTurn)
{
    // A step just past 0 the other way would round up to a full turn.
    SJetPack k;
    J& e = k.w.m_Enemy;
    k.w.m_Cpnt.m_bFlyThrough = 1;
    // One frame turns by 1.0001e-4, slightly more than the yaw of 1e-4 set below. A step down ends
    // near -1e-8, and adding a full turn to that in float gives the full turn itself, because
    // floats near 6.28 are about 5e-7 apart.
    k.w.m_Cpnt.m_fCruiseTurnSpeed = 1.0001e-3f;
    // Standing still keeps the bearing to the target fixed, so the yaw depends on the turn alone.
    k.w.m_Cpnt.m_fCruiseSpeed = 0.0f;
    // The target lies 0.003 off +z, about thirty steps of turning away, so the first frame takes a
    // whole step and does not stop early at the bearing.
    e.m_SquadPlace.m_vTarget = CVector3(10.0f * std::sin(-0.003f), 0.0f, 10.0f * std::cos(-0.003f));
    k.w.SpawnInMove({0, 0, 0});
    e.m_fYaw = 1e-4f;
    k.w.Frame();
    ASSERT_EQ(e.GetState(), E::eStateMove);
    EXPECT_GE(e.m_fYaw, 0.0f);
    // The upper limit is strict: a full turn must come out as 0 or as something below it.
    EXPECT_LT(e.m_fYaw, 2.0f * c_fPi);
}
