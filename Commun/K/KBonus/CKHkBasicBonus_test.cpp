// The basic bonus on the heroes' ground: registration, throws and their
// flight time, a lost ground, the lifetime with bonus time stopped, each way
// a caught bonus reaches its catcher, the scale and growth of odd tuning,
// leaving a moving platform, and its level data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "Commun/K/KBonus/KBonusUtil.h"
#include "Commun/K/KBonus/KTestBonus.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace
{
using kbonus::CBonusWorld;
using B = CKHkBasicBonus;

// An ident packs the class ID above a six-bit class type: 7298 = 114 x 64 + 2. A changed ID or
// type therefore shows up here as an ident that creates nothing or answers to other kinds.
TEST(KBonusRegistration, EachClassUnderItsIdentAndNameWithItsKinds)
{
    struct SRow
    {
        unsigned m_uIdent;
        char const* m_szName;
        std::vector<unsigned> m_Kinds;
    };
    // The kinds are the idents IsKindOfClass must accept, the class's own first and then those of
    // its bases, down to 12, which all five rows share.
    SRow const aRows[] = {
        {7298, "CKHkBasicBonus", {7298, 2, 12}},
        {5892, "CKGrpBonus", {5892, 4, 382, 766, 1022, 12}},
        {3908, "CKGrpBonusPool", {3908, 4, 382, 766, 1022, 12}},
        {1414, "CKBonusCpnt", {1414, 1542, 6, 12}},
        {2886, "CKBonusSpitterCpnt", {2886, 6, 12}},
    };
    CKTestWorld world;
    for (SRow const& r : aRows)
    {
        EXPECT_NE(KGetClassName(r.m_uIdent), nullptr) << r.m_szName << " registered";
        IKBaseClass* p = InternKCreateClassIdent(r.m_uIdent);
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_EQ(KMakeIdent(p->GetClassType(), p->GetClassID()), r.m_uIdent);
        for (unsigned u : r.m_Kinds)
        {
            EXPECT_TRUE(p->IsKindOfClass(u)) << r.m_szName << " " << u;
        }
        // Answering yes to everything would pass the loop above, so each class must also refuse a
        // foreign ident: 1414, or 2886 for the row that is itself 1414.
        EXPECT_FALSE(p->IsKindOfClass(r.m_uIdent == 1414 ? 2886 : 1414)) << r.m_szName;
        KDeleteClass(p);
    }
    EXPECT_EQ(KGetClassName(1542), nullptr) << "the abstract component is not registered";
    CKGrpBonusPool pool;
    CKGrpBonus group;
    // A parent is given by class ID alone, not by ident: 92 is the group's, as 5892 = 92 x 64 + 4,
    // so the pool hangs under the bonus group.
    EXPECT_EQ(pool.GetParentClassID(), 92);
    EXPECT_EQ(group.GetParentClassID(), 1);
}

// A bonus at (0, h, 0) over the flat (its surface 0.001 up) thrown with no
// catch radius: T = (vy + sqrt(vy^2 + 24 drop)) / 12, at least 0.1 s.
TEST(CKHkBasicBonusTest, ThrowWithLandingPlansTheFlightTime)
{
    struct SCase
    {
        float m_fHeight;
        CVector3 m_vThrow;
        float m_fTime;
    };
    // Third row: no drop and an upward speed of 3 give (3 + 3) / 12 = 0.5 s. Last row: a drop of 8
    // and a speed of 6 give (6 + sqrt(228)) / 12, about 1.76 s.
    SCase const aCases[] = {
        {2.001f, {0, 0, 0}, std::sqrt(48.0f) / 12.0f},  // about 0.577 s
        {2.001f, {3, 0, -6}, std::sqrt(48.0f) / 12.0f},
        {0.001f, {0, 3, 0}, 0.5f},
        {0.001f, {1, 0, 0}, 0.1f},  // no drop: the floor
        {8.001f, {0, 6, 0}, (6.0f + std::sqrt(36.0f + 24.0f * 8.0f)) / 12.0f},
    };
    for (SCase const& c : aCases)
    {
        CBonusWorld w;
        ASSERT_TRUE(w.m_bReady);
        w.m_Cpnt.m_fCatchRadius = 0.0f;
        B& b = w.m_Bonuses[0];
        // Spawn sets the node 0.5 above the point it is given, so the half unit is taken off first
        // to get the wanted drop.
        b.Spawn({-5, c.m_fHeight - 0.5f, -5}, 0.0f);  // the node at the height, over the flat only
        b.InitSpeedAndLanding(c.m_vThrow, nullptr);
        EXPECT_EQ(b.StaticTranslation(), B::eStaticBallistic);
        // The planned flight time is kept as the catch delay, so a thrown bonus cannot be caught
        // before it is due to land.
        EXPECT_NEAR(b.m_fCatchDelay, c.m_fTime, 1e-4f) << c.m_fHeight;
        // x and z of the throw are distances and become speeds by division, while y is a speed
        // already and passes through. In the row held to the 0.1 s floor, an offset of 1 becomes a
        // speed of 10.
        EXPECT_NEAR(b.m_vVelocity.x, c.m_vThrow.x / c.m_fTime, 1e-3f);
        EXPECT_FLOAT_EQ(b.m_vVelocity.y, c.m_vThrow.y);
        EXPECT_NEAR(b.m_vVelocity.z, c.m_vThrow.z / c.m_fTime, 1e-3f);
        EXPECT_NEAR(b.m_fHeightOffset, c.m_fHeight - 0.001f, 1e-4f);
    }
}

// The offset is added to the spawn point, so (-5, -5) thrown by (2, 1) must end at (-3, -4). The
// height ends at radius x scale = 0.25 x 2 = 0.5 above the flat's 0.001.
TEST(CKHkBasicBonusTest, AThrownBonusLandsAtItsCatchRadiusWhereItWasAimed)
{
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    B& b = w.m_Bonuses[0];
    w.m_Cpnt.m_fCatchRadius = 0.25f;
    w.m_Cpnt.m_fScale = 2.0f;  // the stop height is radius x scale
    b.Spawn({-5, 1.501f, -5}, 0.0f);  // the node 2.001 up
    b.InitSpeedAndLanding({2, 1, 1}, nullptr);
    float const fT = b.m_fCatchDelay;
    // The planned flight in frames of 1/240 s, rounded up, plus half a second in which a landed
    // bonus must stay where it is.
    int const iFrames = int(std::ceil(fT * 240.0f)) + 120;
    for (int i = 0; i < iFrames; ++i)
    {
        // This bonus was spawned directly and not through the pool's SpawnBonus, so the step is
        // handed the bonus itself.
        w.Step(b, 1.0f / 240.0f);
    }
    CVector3 const v = w.Position(b);
    EXPECT_NEAR(v.x, -3.0f, 0.02f);
    EXPECT_NEAR(v.z, -4.0f, 0.02f);
    // Under gravity 12, a fall of 1.5 that starts upward at 1 ends at about 6.1 units a second, or
    // 0.025 a frame. The height therefore gets a wider margin than x and z.
    EXPECT_NEAR(v.y, 0.001f + 0.5f, 0.06f);
    EXPECT_TRUE(b.IsShown());
}

// A throw with nowhere to land is dropped as a whole: speed, delay and height offset all go back
// to zero. A delay left over from the throw would keep the bonus from being caught while it
// hovers.
TEST(CKHkBasicBonusTest, AThrowWithoutGroundHoversWhereItWasSpawned)
{
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    B& b = w.m_Bonuses[0];
    b.Spawn({500, 1, 500}, 0.0f);
    b.InitSpeedAndLanding({1, 2, 0}, nullptr);
    EXPECT_EQ(b.StaticTranslation(), B::eStaticHover);
    EXPECT_EQ(b.m_vVelocity, g_nullVector);
    EXPECT_EQ(b.m_fCatchDelay, 0.0f);
    EXPECT_EQ(b.m_fHeightOffset, 0.0f);
}

TEST(CKHkBasicBonusTest, AThrownBonusThatLosesTheGroundDespawnsWithoutEffect)
{
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    // Going through the pool puts the bonus in the active list, which the frame below needs to
    // update it and the counts at the end need to see it move back.
    IKHkBonus* p = w.m_Pool.SpawnBonus({19.5f, 1, 0});
    ASSERT_EQ(p, &w.m_Bonuses[0]);
    B& b = w.m_Bonuses[0];
    b.SetBehaviour(0, B::eStaticThrown, 0, 0, B::eDynCollect);
    // The node is moved by hand while the behaviour stays thrown, so the next update searches for
    // ground where there is none.
    b.GetSceneLeaf()->LocalMatrix().pos = {-45, 1, 0};  // beyond the ledge: no ground at all
    w.Frame(1.0f / 60.0f);
    EXPECT_FALSE(b.IsShown());
    // No one caught the bonus, so it must go back to the free list without an effect on anybody.
    EXPECT_TRUE(w.m_Pool.m_Effects.empty());
    EXPECT_EQ(CBonusWorld::Count(w.m_Pool.m_pActive), 0u);
    EXPECT_EQ(CBonusWorld::Count(w.m_Pool.m_pFree), 3u);
}

// Age is what runs out, not world time: frames that pass while bonus time is stopped add nothing
// to it, and the count goes on from the same value afterwards.
TEST(CKHkBasicBonusTest, LifetimeExpiresButNotWhileBonusTimeIsStopped)
{
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    w.m_Cpnt.m_fLifetime = 5.0f;
    B& b = w.m_Bonuses[0];
    ASSERT_EQ(w.m_Pool.SpawnBonus({5, 0, 5}), &b);
    auto run = [&w](int a_iFrames) {
        for (int i = 0; i < a_iFrames; ++i)
        {
            // 0.125 is exact in binary, so the age adds up without rounding and 40 running frames
            // make exactly 5 s. That lets the checks below tell frame 39 from frame 40.
            w.Frame(0.125f);
        }
    };
    run(8);  // 1 s
    // A result of 0 means the group took the message; the unknown one at the end gets 1.
    EXPECT_EQ(w.m_Group.MessageProc(CKGrpBonus::c_u16StopTime, nullptr), 0u);
    EXPECT_TRUE(w.m_Pool.IsTimeStopped());
    // Ten seconds is twice the lifetime, so an age that still ran would have ended the bonus here.
    run(80);  // 10 s frozen
    EXPECT_TRUE(b.IsShown());
    EXPECT_FLOAT_EQ(b.m_fAge, 1.0f);
    EXPECT_EQ(w.m_Group.MessageProc(CKGrpBonus::c_u16StartTime, nullptr), 0u);
    run(31);  // 4.875 s of age
    EXPECT_TRUE(b.IsShown());
    run(1);
    EXPECT_FALSE(b.IsShown()) << "gone at an age of 5 s";
    EXPECT_TRUE(w.m_Pool.m_Effects.empty());
    EXPECT_EQ(w.m_Group.MessageProc(0x0E02, nullptr), 1u) << "the group answers only its two";
}

// Each way a caught bonus ends gives its catcher exactly one effect.
TEST(CKHkBasicBonusTest, EveryCatchEndsInExactlyOneEffect)
{
    struct SCase
    {
        uint32_t m_u32Dynamic;
        int m_iFramesAtLeast;  // frames after the catch before the effect
    };
    SCase const aCases[] = {
        {B::eDynCollect, 1},
        {B::eDynFlyTo, 2},
        {B::eDynRise, 8},  // the catch duration of 0.5 s at 1/60
        {B::eDynVanish, 1},
    };
    for (SCase const& c : aCases)
    {
        CBonusWorld w;
        ASSERT_TRUE(w.m_bReady);
        // The component's behaviour word has shifts of its own, apart from those of the hook's
        // flag word, so the value is built with the component's constant.
        w.m_Cpnt.m_u32Behaviour = c.m_u32Dynamic << CKBonusCpnt::c_uDynamicTranslationShift;
        // The leader stands 0.2 from the spawn point before the bonus appears, so the catch delay
        // alone decides when the catch comes.
        w.MoveLeader({3, 0, 3});
        B& b = w.m_Bonuses[0];
        ASSERT_EQ(w.m_Pool.SpawnBonus({3.2f, 0, 3}), &b);
        // -1 stands for not seen yet, so only the first frame of each event is kept. The loop
        // still runs its full 3 s, in which a second effect would show in the count.
        int iCaughtAt = -1, iEffectAt = -1;
        for (int i = 0; i < 180; ++i)
        {
            w.Frame(1.0f / 60.0f);
            if (iCaughtAt < 0 && b.IsCatched())
            {
                iCaughtAt = i;
            }
            if (iEffectAt < 0 && !w.m_Pool.m_Effects.empty())
            {
                iEffectAt = i;
            }
        }
        ASSERT_EQ(w.m_Pool.m_Effects.size(), 1u) << c.m_u32Dynamic;
        EXPECT_EQ(w.m_Pool.m_Effects[0], &w.m_World.m_Leader);
        // The index counts from 0, so one more is the number of frames run. Summing 1/60 in floats
        // may fall just short of 0.3 after 18 frames, hence the allowance for a 19th.
        EXPECT_GE(iCaughtAt + 1, 18) << "not during the catch delay of 0.3 s (18 frames)";
        EXPECT_LE(iCaughtAt + 1, 19) << "as soon as the delay is over";
        EXPECT_GE(iEffectAt - iCaughtAt, c.m_iFramesAtLeast) << c.m_u32Dynamic;
        EXPECT_FALSE(b.IsShown());
        EXPECT_EQ(CBonusWorld::Count(w.m_Pool.m_pFree), 3u);
    }
}

// The pull grows with the age of the flight, so the distance must shrink frame by frame once the
// throw's upward speed is overcome, and the arrival must pay out once.
TEST(CKHkBasicBonusTest, FlyToClosesInOnTheCatcherAndArrivesOnce)
{
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    w.m_Cpnt.m_u32Behaviour = B::eDynFlyTo << CKBonusCpnt::c_uDynamicTranslationShift;
    w.m_Cpnt.m_fAttractionSpeed = 10.0f;
    w.MoveLeader({0, 0, -10});
    B& b = w.m_Bonuses[0];
    ASSERT_EQ(w.m_Pool.SpawnBonus({6, 0, -10}), &b);
    b.InitSpeedAndTarget({0, 4, 0}, &w.m_World.m_Leader);
    // The bonus aims at a point c_fFlyToHeight, 0.5, above the leader's node and not at the node
    // itself.
    CVector3 const vTarget{0, 0.5f, -10};
    float fLast = 1e9f;
    int iFrames = 0;
    while (b.IsShown() && iFrames < 600)
    {
        CVector3 const d = kbonus::Sub(vTarget, w.Position(b));
        float const fDistance = kbonus::Length(d);
        // The upward speed of 4 can first carry the bonus away from its target while the pull is
        // still weak, so the first frames are not held to closing in.
        if (iFrames > 20)
        {
            EXPECT_LT(fDistance, fLast) << iFrames;
        }
        // Taken before the frame runs, so when the loop ends this is the distance left at the
        // start of the arriving frame. At an age of 1 s a step covers 10 / 60, about 0.17.
        fLast = fDistance;
        w.Frame(1.0f / 60.0f);
        ++iFrames;
    }
    EXPECT_FALSE(b.IsShown());
    EXPECT_LT(iFrames, 600);
    ASSERT_EQ(w.m_Pool.m_Effects.size(), 1u);
    EXPECT_EQ(w.m_Pool.m_Effects[0], &w.m_World.m_Leader);
    // Arrival when a frame's step, dt x attraction x age, covers what is left.
    EXPECT_LE(fLast, (1.0f / 60.0f) * 10.0f * (iFrames / 60.0f) + 1e-3f);
}

// A component scale or catch duration of 0 or less would divide: the scale
// is taken as 1 and the growth is complete at once.
TEST(CKHkBasicBonusTest, OddScaleOrDurationKeepsTheNodeFinite)
{
    struct SCase
    {
        float m_fScale;
        float m_fDuration;
        uint32_t m_u32Scale;
        float m_fAxisAfterCatch;  // x of the node's right axis one frame after the catch
    };
    SCase const aCases[] = {
        {2.0f, 0.0f, B::eScaleGrows, 2.0f},    // growth complete at once
        {2.0f, -1.0f, B::eScaleGrows, 2.0f},
        {0.0f, 0.5f, B::eScaleKept, 1.0f},     // the model kept at a scale of 1
        {-3.0f, 0.5f, B::eScaleNormal, 1.0f},
    };
    for (SCase const& c : aCases)
    {
        CBonusWorld w;
        ASSERT_TRUE(w.m_bReady);
        w.m_Cpnt.m_fScale = c.m_fScale;
        w.m_Cpnt.m_fCatchDuration = c.m_fDuration;
        w.m_Cpnt.m_u32Behaviour = c.m_u32Scale << CKBonusCpnt::c_uScaleShift |
                                   B::eDynRise << CKBonusCpnt::c_uDynamicTranslationShift;
        // With the leader far off, the bonus is caught only by the direct call below, at a known
        // age.
        w.MoveLeader({100, 0, 100});
        B& b = w.m_Bonuses[0];
        ASSERT_EQ(w.m_Pool.SpawnBonus({0, 0, 0}), &b);
        // Half a second outlasts the catch delay of 0.3 s; during the delay the call to Catched
        // would be ignored.
        w.Frame(0.5f);
        // A reference to the node's live matrix, not a copy: the checks after the catch read the
        // new values through it.
        LwMatrix const& m = b.GetSceneLeaf()->LocalMatrix();
        for (float f : {m.right.x, m.up.y, m.at.z, m.pos.y})
        {
            EXPECT_TRUE(std::isfinite(f)) << c.m_fScale << " " << c.m_fDuration;
        }
        b.Catched(&w.m_World.m_Leader, nullptr);
        ASSERT_TRUE(b.IsCatched());
        w.Frame(0.25f);
        EXPECT_TRUE(std::isfinite(m.right.x) && std::isfinite(m.up.y) && std::isfinite(m.at.z));
        EXPECT_NEAR(m.right.x, c.m_fAxisAfterCatch, 1e-5f) << c.m_fScale << " " << c.m_fDuration;
        if (c.m_fDuration > 0.0f)
        {
            continue;  // still rising
        }
        // Complete growth: the rise is over at once and the bonus collected.
        EXPECT_EQ(w.m_Pool.m_Effects.size(), 1u);
    }
    // The growth itself: axes x (1 + (scale - 1) age / duration).
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    w.m_Cpnt.m_fScale = 3.0f;
    w.m_Cpnt.m_fCatchDuration = 1.0f;
    w.m_Cpnt.m_u32Behaviour = B::eScaleGrows << CKBonusCpnt::c_uScaleShift |
                               B::eDynRise << CKBonusCpnt::c_uDynamicTranslationShift;
    w.MoveLeader({100, 0, 100});
    B& b = w.m_Bonuses[0];
    ASSERT_EQ(w.m_Pool.SpawnBonus({0, 0, 0}), &b);
    w.Frame(0.5f);
    b.Catched(&w.m_World.m_Leader, nullptr);
    // The growth counts from the catch and not from the spawn: 0.5 s of a 1 s duration gives 1 + 2
    // x 0.5 = 2. With the 0.5 s before the catch added, the axis would already be 3.
    w.Frame(0.5f);
    EXPECT_NEAR(b.GetSceneLeaf()->LocalMatrix().right.x, 1.0f + 2.0f * 0.5f, 1e-5f);
}

// Both motions follow from the time alone. At 0.25 s the bob is an eighth of its cycle, 0.2 x
// sin(45 degrees) = 0.141, so y is 0.641, and the turn is 22.5 degrees. Eight frames cover one
// whole bob and half a turn.
TEST(CKHkBasicBonusTest, HoverFollowsTheSharedMatrixHeight)
{
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    w.m_Cpnt.m_fHoverHeight = 0.5f;
    w.m_Cpnt.m_fHoverAmplitude = 0.2f;
    w.m_Cpnt.m_fHoverFrequency = 0.5f;
    w.m_Cpnt.m_fRotationSpeed = 0.25f;
    // In the component's word the static translation sits in the lowest bits and needs no shift,
    // unlike in the hook's flags, where it starts at bit 16.
    w.m_Cpnt.m_u32Behaviour = B::eStaticHover | 1u << CKBonusCpnt::c_uStaticRotationBit;
    w.MoveLeader({100, 0, 100});
    B& b = w.m_Bonuses[0];
    ASSERT_EQ(w.m_Pool.SpawnBonus({1, 0, 2}), &b);
    for (int i = 1; i <= 8; ++i)
    {
        w.Frame(0.25f);
        float const t = 0.25f * i;
        float const fBob = 0.2f * std::sin(kbonus::Frac(t * 0.5f) * 2.0f * float(M_PI));
        float const fTurn = kbonus::Frac(0.25f * t) * 2.0f * float(M_PI);
        LwMatrix const& m = b.GetSceneLeaf()->LocalMatrix();
        EXPECT_NEAR(m.pos.y, 0.5f + fBob, 1e-5f) << t;
        EXPECT_NEAR(m.pos.x, 1.0f, 1e-6f);
        EXPECT_NEAR(m.right.x, std::cos(fTurn), 1e-5f) << t;
        // The absolute values leave the direction of the turn open; only its angle is fixed.
        EXPECT_NEAR(std::fabs(m.right.z), std::fabs(std::sin(fTurn)), 1e-5f) << t;
    }
}

// Changing parent must not move the bonus: platform (10, 2, -4) plus local (1, 0.5, 1) is (11,
// 2.5, -3) in the world, and that has to hold under the common root too.
TEST(CKHkBasicBonusTest, CaughtOnAMovingPlatformKeepsItsWorldPosition)
{
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    CSGSectorRoot root;
    w.m_World.m_W.m_World.m_pPages->SetCommunSectorRootNode(&root);
    CNode platform;
    platform.LocalMatrix().pos = {10, 2, -4};
    // The position was written straight into the matrix, so its identity mark must go, or matrix
    // code may take it for no transform at all and drop the offset. The leaf below needs the same.
    platform.LocalMatrix().flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
    platform.InternalUpdateWorldMatrix(true);
    B& b = w.m_Bonuses[0];
    b.Spawn({0, 0, 0}, 0.0f);
    CSGLeaf* pLeaf = b.GetSceneLeaf();
    platform.AttachChild(pLeaf);
    pLeaf->LocalMatrix().pos = {1, 0.5f, 1};
    pLeaf->LocalMatrix().flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
    pLeaf->InternalUpdateWorldMatrix(true);
    // The riding state is set by hand, as no landing took place; it tells the bonus that it has a
    // platform to leave.
    b.m_u32Flags |= B::c_u32Riding;
    // An age past the catch delay, without which the catch would be ignored.
    b.m_fAge = 1.0f;
    b.Catched(&w.m_World.m_Leader, nullptr);
    EXPECT_TRUE(b.IsCatched());
    EXPECT_FALSE(b.IsRiding());
    EXPECT_EQ(pLeaf->m_pParent, &root);
    CVector3 const v = w.Position(b);
    EXPECT_NEAR(v.x, 11.0f, 1e-5f);
    EXPECT_NEAR(v.y, 2.5f, 1e-5f);
    EXPECT_NEAR(v.z, -3.0f, 1e-5f);
    // The root is a local that dies before the world does, so the leaf is taken off it and the
    // pages forget it first.
    root.DetachChild(pLeaf);
    w.m_World.m_W.m_World.m_pPages->SetCommunSectorRootNode(nullptr);
}

// Thrown onto a moving ground, the bonus hangs under the ground's node where
// it was: its local place is its position in the ground's own frame.
TEST(CKHkBasicBonusTest, ThrownOntoAMovingGroundRidesItFromWhereItWas)
{
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    CDynamicGround* pDeck = w.m_World.m_pPlatform;
    ASSERT_NE(pDeck, nullptr);
    CSGMovable* pSource = pDeck->m_pNode;
    CNode deck;
    pDeck->m_pNode = &deck;
    CMatrix34 m = khero::HeroIdentity();
    m.pos = CVector3(100, 0, 0);
    deck.SetLocalMatrix(&m);
    deck.InternalUpdateWorldMatrix(true);
    // The collision side gets the same matrix as the node. If the two differed, the ground found
    // and the frame the bonus is hung in would not agree.
    w.m_World.SetPlatform(m);
    B& b = w.m_Bonuses[0];
    b.Spawn({101, 1.5f, 1}, 0.0f);  // the node at (101, 2, 1), over the deck
    // A throw of zero still searches the ground below, and finding a moving one attaches the bonus
    // within this call: no frame is run before the checks.
    b.InitSpeedAndLanding({0, 0, 0}, nullptr);
    CSGLeaf* pLeaf = b.GetSceneLeaf();
    EXPECT_TRUE(b.IsRiding());
    EXPECT_EQ(pLeaf->m_pParent, &deck);
    CVector3 const vWorld = w.Position(b);
    EXPECT_NEAR(vWorld.x, 101.0f, 1e-4f);
    EXPECT_NEAR(vWorld.y, 2.0f, 1e-4f);
    EXPECT_NEAR(vWorld.z, 1.0f, 1e-4f);
    EXPECT_NEAR(pLeaf->LocalMatrix().pos.x, 1.0f, 1e-4f) << "in the deck's frame";
    if (pLeaf->m_pParent)
    {
        pLeaf->m_pParent->DetachChild(pLeaf);
    }
    pDeck->m_pNode = pSource;
}

// The host's mirror hears every spawn and despawn, the catch effect bursts
// only on a despawn that is not fast.
TEST(CKHkBasicBonusTest, TheMirrorHearsEverySpawnAndDespawn)
{
    struct CRecordingMirror : IKBonusEntityCpnt
    {
        void OnKSpawn() override { m_Log.push_back("spawn"); }
        void OnKDespawn() override { m_Log.push_back("despawn"); }
        void OnKFastSpawn() override { m_Log.push_back("fast spawn"); }
        void OnKFastDespawn() override { m_Log.push_back("fast despawn"); }
        std::vector<std::string> m_Log;
    };
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    CRecordingMirror mirror;
    B& b = w.m_Bonuses[0];
    // The bonus holds a plain pointer to a local that dies before the world, so it is cleared
    // again at the end.
    b.m_pBonusEntityCpnt = &mirror;
    b.Spawn({1, 0, 1}, 0.0f);
    EXPECT_TRUE(b.IsShown());
    b.Despawn();
    EXPECT_FALSE(b.IsShown());
    b.FastSpawn(CVector3{2, 0, 2});
    EXPECT_TRUE(b.IsShown());
    EXPECT_TRUE(b.IsFastSpawned());
    EXPECT_EQ(b.m_fCatchDelay, -1.0f) << "catchable at once";
    EXPECT_EQ(b.m_fLifetime, -1.0f);
    b.FastDespawn();
    EXPECT_FALSE(b.IsShown());
    EXPECT_EQ(mirror.m_Log, (std::vector<std::string>{"spawn", "despawn", "fast spawn", "fast despawn"}));
    b.m_pBonusEntityCpnt = nullptr;
}

// Each refused record differs from the good one in a single field, so a result of 0 can be laid to
// that field. A record cut by one byte must fail as well.
TEST(CKHkBasicBonusTest, LoadsItsDataAndRefusesOtherKindsAndOddTimes)
{
    CBonusWorld w;
    ASSERT_TRUE(w.m_bReady);
    CKBonusSpitterCpnt other;
    struct SCase
    {
        char const* m_szWhat;
        int m_iResult;
        kbonus::SBonusData m_Data;
    };
    kbonus::SBonusData good;
    good.m_pNext = &w.m_Bonuses[1];
    good.m_pPool = &w.m_Pool;
    good.m_pCpnt = &w.m_Cpnt;
    good.m_pCatcher = &w.m_World.m_Leader;
    // In order: lifetime, height offset, age, catch delay, then the velocity's x, y and z. No two
    // values are equal, so fields read in the wrong order would be noticed.
    float const afFields[7] = {5.0f, 0.5f, 0.25f, 0.3f, 1.0f, 2.0f, 3.0f};  // one value per field
    std::copy(std::begin(afFields), std::end(afFields), good.m_af);
    std::vector<SCase> cases = {{"good", 1, good}};
    auto add = [&](char const* a_sz, auto a_fEdit) {
        kbonus::SBonusData d = good;
        a_fEdit(d);
        cases.push_back({a_sz, 0, d});
    };
    add("pool of another kind", [&](kbonus::SBonusData& d) { d.m_pPool = &other; });
    add("component of another kind", [&](kbonus::SBonusData& d) { d.m_pCpnt = &other; });
    add("next of another kind", [&](kbonus::SBonusData& d) { d.m_pNext = &other; });
    add("NaN lifetime", [](kbonus::SBonusData& d) { d.m_af[0] = std::nanf(""); });
    add("infinite delay", [](kbonus::SBonusData& d) { d.m_af[3] = INFINITY; });
    for (SCase const& c : cases)
    {
        CKTestMemFile file;
        ASSERT_TRUE(kbonus::WriteBonusData(&file, c.m_Data));
        CKTestMemFile in(file.m_Bytes);
        B b;
        EXPECT_EQ(b.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(b.m_pNextBonus, &w.m_Bonuses[1]);
            EXPECT_EQ(b.m_pPool, &w.m_Pool);
            EXPECT_EQ(b.m_pParameters, &w.m_Cpnt);
            EXPECT_EQ(b.m_pCatcher, &w.m_World.m_Leader);
            EXPECT_EQ(b.m_fLifetime, 5.0f);
            EXPECT_EQ(b.m_fHeightOffset, 0.5f);
            EXPECT_EQ(b.m_fAge, 0.25f);
            EXPECT_EQ(b.m_fCatchDelay, 0.3f);
            EXPECT_EQ(b.m_vVelocity, CVector3(1, 2, 3));
            // The ground contact is not part of the record, so a loaded bonus must hold a face
            // index of -1.
            EXPECT_EQ(b.m_GroundContact.m_i32FaceIndex, -1);
        }
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.end() - 1));
        B c2;
        EXPECT_EQ(c2.Load(&cut, eSerializationLevel), 0) << c.m_szWhat << " cut";
        b.m_apRefs[1] = nullptr;
        c2.m_apRefs[1] = nullptr;
    }
}
}  // namespace

// The catch sound through the sound module's recording host: with behaviour
// bit 9 it plays on the frame the bonus is caught, otherwise once when the
// effect is applied (a vanishing bonus is silent then); never twice.
TEST(CKHkBasicBonusTest, TheCatchSoundPlaysAtTheCatchOnlyWithItsBit)
{
    enum EWhen
    {
        eAtCatch,
        eAtEffect,
        eNever
    };
    struct SCase
    {
        uint32_t m_u32Dynamic;
        bool m_bSoundAtCatch;
        EWhen m_eWhen;
    };
    // With the bit set, the way the bonus moves makes no difference to the moment of the sound.
    // Without it the sound waits for the effect, and vanishing is the one way that drops it.
    SCase const aCases[] = {
        {B::eDynRise, true, eAtCatch},   {B::eDynRise, false, eAtEffect},  {B::eDynFlyTo, true, eAtCatch},
        {B::eDynFlyTo, false, eAtEffect}, {B::eDynVanish, true, eAtCatch}, {B::eDynVanish, false, eNever},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_u32Dynamic) + (c.m_bSoundAtCatch ? " at the catch" : " at the effect"));
        CBonusWorld w;
        ASSERT_TRUE(w.m_bReady);
        ksl::CSoundHost host;
        CKSoundManager sound;
        CKYellowPages* pPages = w.m_World.m_W.m_World.m_pPages;
        pPages->SetSoundModule(&sound);
        // The module opens the file systems the loaded world already holds:
        // handed over here, closed by the world's own teardown.
        CloseLwFileSystem();
        ASSERT_EQ(sound.InitializeModule(nullptr), 1);
        auto* pWaves = new CKSoundDictionary;
        pWaves->m_pWaves = new CKWave[1];
        pWaves->m_u32WaveCount = 1;
        pWaves->m_pWaves[0].m_fDuration = 2.0f;
        pWaves->m_pWaves[0].m_u16Rate = 22050;
        sound.m_ppDictionaries = new CKSoundDictionary*[1]{pWaves};
        sound.m_u32DictionaryCount = 1;
        CKSound catchSound;
        // Sound 0 resolves to the only wave of the only dictionary, so the dictionaries must be in
        // place before the wave is looked up.
        catchSound.m_u32Id = 0;
        catchSound.m_pWave = sound.GetKWaveFromSoundID(0);
        host.m_Names[&catchSound] = "catch";
        CKSound* apSounds[1] = {&catchSound};
        CKSoundDictionaryID sounds;
        sounds.m_ppSounds = apSounds;
        sounds.m_u32Count = 1;
        w.m_Cpnt.m_pSoundDictionary = &sounds;
        w.m_Cpnt.m_u32Behaviour = (c.m_u32Dynamic << CKBonusCpnt::c_uDynamicTranslationShift) |
                                  (c.m_bSoundAtCatch ? CKBonusCpnt::c_u32SoundAtCatch : 0u);
        w.MoveLeader({3, 0, 3});
        B& b = w.m_Bonuses[0];
        ASSERT_EQ(w.m_Pool.SpawnBonus({3.2f, 0, 3}), &b);
        int iCaughtAt = -1, iEffectAt = -1;
        std::vector<int> playedAt;
        for (int i = 0; i < 180; ++i)
        {
            // The host's log only grows here, so the entries past this count after the frame are
            // those the frame itself played.
            size_t const uBefore = host.Only("play ").size();
            w.Frame(1.0f / 60.0f);
            if (iCaughtAt < 0 && b.IsCatched())
            {
                iCaughtAt = i;
            }
            if (iEffectAt < 0 && !w.m_Pool.m_Effects.empty())
            {
                iEffectAt = i;
            }
            for (size_t u = uBefore; u < host.Only("play ").size(); ++u)
            {
                playedAt.push_back(i);
            }
        }
        ASSERT_GE(iCaughtAt, 0);
        // Were both events in one frame, the two expected moments would be the same index and the
        // check below could not tell them apart.
        ASSERT_GT(iEffectAt, iCaughtAt) << "the effect comes frames after the catch";
        if (c.m_eWhen == eNever)
        {
            EXPECT_TRUE(playedAt.empty());
        }
        else
        {
            EXPECT_EQ(host.Only("play "), std::vector<std::string>{"play catch"});
            ASSERT_EQ(playedAt.size(), 1u);
            EXPECT_EQ(playedAt[0], c.m_eWhen == eAtCatch ? iCaughtAt : iEffectAt);
        }
        // Taken down from the user to the owner: the component drops the dictionary, the
        // dictionary lets go of the stack array, the module shuts down while its host still
        // exists, and the waves it pointed to are deleted last.
        w.m_Cpnt.m_pSoundDictionary = nullptr;
        sounds.m_ppSounds = nullptr;
        sounds.m_u32Count = 0;
        sound.DestroyModule();
        sound.Destroy();
        pPages->SetSoundModule(nullptr);
        delete pWaves;
    }
}
