// Animated chains: the angle tables, the grid against a reference slerp,
// jumping and blending towards the grid, blending back to the animation,
// paused time, the aim angles of a point, the file form and the chains that
// cannot be evaluated.
#include "K/KModules/KGL/KinematicsChain/ChainAnimation/CKAnimatedChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KinematicsChain/KTestChain.h"

namespace
{
using kchain::AxisRotation;

// Double-precision slerp along the shorter arc.
std::array<double, 4> RefSlerp(std::array<double, 4> a, std::array<double, 4> b, double t)
{
    // The dot product is the cosine of the angle between the quaternions. If it is negative,
    // negating b gives the same rotation along the shorter arc.
    double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    if (d < 0)
    {
        d = -d;
        for (double& v : b)
        {
            v = -v;
        }
    }
    // Plain linear weights serve nearly equal inputs, where the sine below would approach zero.
    double wa = 1 - t, wb = t;
    if (d < 0.9999)
    {
        double const th = std::acos(d);
        wa = std::sin((1 - t) * th) / std::sin(th);
        wb = std::sin(t * th) / std::sin(th);
    }
    return {wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2], wa * a[3] + wb * b[3]};
}

// The real part goes last; the expected values written out in the tests, such as {0, 0, 0, 1} for
// no turn, follow this order.
std::array<double, 4> Ref(CQuaternion const& q)
{
    return {q.imaginaryPart.x, q.imaginaryPart.y, q.imaginaryPart.z, q.realPart};
}

// Same rotation: q or -q.
void ExpectSameRotation(CQuaternion const& a_q, std::array<double, 4> const& a_r, double a_dTolerance = 2e-5)
{
    std::array<double, 4> const q = Ref(a_q);
    double const dSign = q[0] * a_r[0] + q[1] * a_r[1] + q[2] * a_r[2] + q[3] * a_r[3] < 0 ? -1 : 1;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(q[i], dSign * a_r[i], a_dTolerance) << i;
    }
}

// A chain over the node's bones 1 and 2, tables of three entries, a grid
// of distinct turns, ready to activate.
struct SAnimatedRig
{
    // The chain is wired by hand in place of Load, with InitValues before the tables are filled
    // because it zeroes them.
    explicit SAnimatedRig(unsigned a_uSize = 3)
    {
        m_Chain.m_pNode = &m_Node.m_Node;
        m_Chain.m_pHierarchy = m_Node.m_Node.m_pHierarchy;
        m_Chain.m_Bones = {1, 2};
        m_Chain.InitValues(uint8_t(a_uSize));
        for (unsigned i = 0; i < a_uSize; ++i)
        {
            // Three entries give -30, 0, 30 here and -20, 0, 20 below. The guard on the size keeps
            // a one-entry table from dividing by zero.
            m_Chain.m_HorizontalAngles[i] = -30.0f + 60.0f * float(i) / float(a_uSize > 1 ? a_uSize - 1 : 1);
            m_Chain.m_VerticalAngles[i] = -20.0f + 40.0f * float(i) / float(a_uSize > 1 ? a_uSize - 1 : 1);
        }
        Fill(m_Keys, m_Rows, m_Bones, a_uSize, 0.0f);
        // The offset of 40 degrees makes the second grid differ from the first, so a mix-up
        // between them shows.
        Fill(m_SecondKeys, m_SecondRows, m_SecondBones, a_uSize, 40.0f);
        m_Chain.SetNewKeyFrameDatas(m_Bones.data());
        // The chain takes just the pointer out of this struct, so the local may go away, but the
        // vectors behind it have to live as long as the rig.
        CKeyFrameDatas second{m_SecondBones.data()};
        m_Chain.SetNewKeyFrameDatasForInterpolation(second);
        // At 1 rad/s and the clock's 0.1 s, a smooth update moves a tenth of a radian unless a
        // test sets an acceleration.
        m_Chain.m_fBaseSpeed = 1.0f;
    }
    // Lays the keys out flat as bone, row, column and builds the two pointer levels over them. Key
    // (b, v, h) sits at (b x n + v) x n + h.
    static void Fill(std::vector<CQuaternion>& a_rKeys, std::vector<CQuaternion*>& a_rRows,
                     std::vector<CQuaternion**>& a_rBones, unsigned n, float a_fOffset)
    {
        a_rKeys.clear();
        for (unsigned b = 0; b < 2; ++b)
        {
            for (unsigned v = 0; v < n; ++v)
            {
                for (unsigned h = 0; h < n; ++h)
                {
                    // Each key gets its own axis and angle, so a wrong index changes the result:
                    // bone 1, row 2, column 0 turns by 20 + 30 + 7 = 57 degrees.
                    a_rKeys.push_back(AxisRotation(CVector3(1.0f, float(v) - 1.0f, float(h) + 0.5f),
                                                   a_fOffset + 20.0f * float(h + 1) + 15.0f * float(v) + 7.0f * float(b)));
                }
            }
        }
        // The row pointers are taken after the last push_back, since a growing vector would move
        // the keys and leave them dangling.
        a_rRows.resize(2 * n);
        for (unsigned r = 0; r < 2 * n; ++r)
        {
            a_rRows[r] = &a_rKeys[r * n];
        }
        // Rows 0 to n - 1 belong to the first bone and the next n to the second.
        a_rBones = {&a_rRows[0], &a_rRows[n]};
    }
    CQuaternion const& K(unsigned b, unsigned v, unsigned h) const { return m_Bones[b][v][h]; }

    // Declared first so that the library is up before the node is built and outlives it on
    // destruction.
    kwn::CLoadingWorld m_World;  // the scene library with the animation plug-in
    kchain::SChainNode m_Node;
    std::vector<CQuaternion> m_Keys, m_SecondKeys;
    std::vector<CQuaternion*> m_Rows, m_SecondRows;
    std::vector<CQuaternion**> m_Bones, m_SecondBones;
    CKAnimatedChain m_Chain;
    kgl::CTestAnimClock m_Clock{0.1f};
};
}  // namespace

// Calls the lookup on a bare chain: it needs the table passed in and the flags, with no node or
// grid.
TEST(CKAnimatedChainTest, AnglesOutsideTheTableAreClampedAndSetBit9)
{
    struct Case
    {
        std::vector<float> m_Table;
        float m_fAngle;
        unsigned m_uIndex;
        float m_fFraction;
        bool m_bClamped;
        float m_fAngleAfter;
    };
    Case const cases[] = {
        {{-30, -10, 10, 30}, -50, 0, 0.0f, true, -30},  // below the first entry
        {{-30, -10, 10, 30}, 50, 2, 1.0f, true, 30},    // above the last: n - 2, fraction 1
        {{-30, -10, 10, 30}, 0, 1, 0.5f, false, 0},
        {{-30, -10, 10, 30}, -10, 0, 1.0f, false, -10},  // on an entry: the segment it ends
        {{-30, -10, 10, 30}, 30, 2, 1.0f, false, 30},
        {{-30, -10, 10, 30}, -25, 0, 0.25f, false, -25},
        {{5}, 40, 0, 0.0f, false, 40},       // one entry: index 0, fraction 0
        {{0, 0, 10}, 0, 0, 0.0f, false, 0},  // a zero-wide segment divides nothing
    };
    for (Case const& c : cases)
    {
        CKAnimatedChain chain;
        // Starts with the opposite of the expected bit, so a lookup that leaves the flag alone
        // fails.
        chain.m_u16Flags = c.m_bClamped ? 0 : CKAnimatedChain::eFlagClamped;  // the verdict is rewritten
        float fAngle = c.m_fAngle;
        // Neither this index nor the fraction of -1 can be a valid answer, which proves that both
        // outputs are written on each path.
        unsigned uIndex = 99;
        float fFraction = -1.0f;
        chain.FindTableIndex(c.m_Table, fAngle, uIndex, fFraction);
        EXPECT_EQ(uIndex, c.m_uIndex) << c.m_fAngle;
        EXPECT_FLOAT_EQ(fFraction, c.m_fFraction) << c.m_fAngle;
        EXPECT_EQ(bool(chain.m_u16Flags & CKAnimatedChain::eFlagClamped), c.m_bClamped) << c.m_fAngle;
        // Exact comparison is right here: a clamped angle is copied from the table and the others
        // are not altered.
        EXPECT_EQ(fAngle, c.m_fAngleAfter) << c.m_fAngle;
    }
}

// Compares EvaluateGrid with the double-precision slerp, once with the main grid alone and once
// with the second mixed in.
TEST(CKAnimatedChainTest, TheGridIsTheSlerpOfItsFourCornersAndTheSecondGridInterpolatesTheOtherWay)
{
    SAnimatedRig rig;
    CKAnimatedChain& chain = rig.m_Chain;
    struct Case
    {
        float m_fH, m_fV;
        unsigned h, v;
        double fh, fv;
    };
    // The expected indices and fractions follow from tables -30, 0, 30 and -20, 0, 20. For (12,
    // -8): 12 is 0.4 of the way from 0 to 30, and -8 is 12 / 20 = 0.6 of the way from -20 to 0.
    Case const cases[] = {
        {-15, 10, 0, 1, 0.5, 0.5}, {12, -8, 1, 0, 0.4, 0.6}, {-30, -20, 0, 0, 0, 0}, {30, 20, 1, 1, 1, 1}, {3, 19, 1, 1, 0.1, 0.95},
    };
    for (Case const& c : cases)
    {
        for (bool bSecond : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.m_fH << ", " << c.m_fV << (bSecond ? " with the second grid" : ""));
            chain.m_u16Flags = bSecond ? CKAnimatedChain::eFlagSecondGrid : 0;
            // Set in both passes, so the pass without the flag also shows that a weight alone does
            // not bring in the second grid.
            chain.m_fSecondSetWeight = 0.3f;
            chain.m_afTargetAngles[0] = c.m_fH;
            chain.m_afTargetAngles[1] = c.m_fV;
            chain.EvaluateGrid();
            for (unsigned b = 0; b < 2; ++b)
            {
                auto const A = RefSlerp(Ref(rig.K(b, c.v, c.h)), Ref(rig.K(b, c.v + 1, c.h)), c.fv);
                auto const B = RefSlerp(Ref(rig.K(b, c.v, c.h + 1)), Ref(rig.K(b, c.v + 1, c.h + 1)), c.fv);
                auto expected = RefSlerp(A, B, c.fh);
                if (bSecond)
                {
                    auto L = [&](unsigned v, unsigned h) { return Ref(rig.m_SecondBones[b][v][h]); };
                    // Columns first, then rows, the reverse of the main grid above; the two orders
                    // give different rotations in general.
                    auto const second = RefSlerp(RefSlerp(L(c.v, c.h), L(c.v, c.h + 1), c.fh),
                                                 RefSlerp(L(c.v + 1, c.h), L(c.v + 1, c.h + 1), c.fh), c.fv);
                    expected = RefSlerp(expected, second, 0.3);
                }
                ExpectSameRotation(chain.m_ResultRotations[b], expected);
            }
        }
    }
}

// Without the smooth bit one update has to put the bones on the grid's rotation, whatever pose
// they had.
TEST(CKAnimatedChainTest, JumpModePosesTheGridInOneUpdateAndReachesUnlessClamped)
{
    for (bool bClamped : {false, true})
    {
        SAnimatedRig rig;
        CKAnimatedChain& chain = rig.m_Chain;
        chain.Activate(true);
        ASSERT_TRUE(chain.m_u16Flags & CKAnimatedChain::eFlagActive);
        EXPECT_TRUE(chain.m_u16Flags & CKAnimatedChain::eFlagFirstUpdate);
        // The vertical axis is evaluated last: its verdict is the one kept.
        chain.SetTarget(15.0f, bClamped ? 45.0f : 10.0f);
        chain.UpdateChain(&rig.m_Clock);
        // The update has already replaced 45 by the clamped 20. Restoring the request makes the
        // second evaluation go through the same clamping.
        chain.m_afTargetAngles[1] = bClamped ? 45.0f : 10.0f;
        chain.EvaluateGrid();  // what the update should have posed
        for (int b = 0; b < 2; ++b)
        {
            // The chain's entries 0 and 1 drive the hierarchy's bones 1 and 2, hence the shift by
            // one.
            ExpectSameRotation(rig.m_Node.Rotation(b + 1), Ref(chain.m_ResultRotations[b]), 1e-6);
        }
        EXPECT_EQ(bool(chain.m_u16Flags & CKAnimatedChain::eFlagReached), !bClamped);
        EXPECT_EQ(chain.m_afCurrentAngles[1], bClamped ? 20.0f : 10.0f) << "the clamped target";
        EXPECT_FALSE(chain.m_u16Flags & CKAnimatedChain::eFlagFirstUpdate);
        // The matrices follow the new rotation: bone 1's matrix is its key's.
        CMatrix34 expected;
        rig.m_Node.Rotation(1).ConvertToMatrixUnit(expected);
        EXPECT_NEAR(rig.m_Node.m_Node.m_pHierarchy->matrices[1].at.x, expected.at.x, 1e-5f);
        EXPECT_NEAR(rig.m_Node.m_Node.m_pHierarchy->matrices[1].right.z, expected.right.z, 1e-5f);
    }
}

// Checks one smooth update against hand-computed speeds, then derives the angles and the pose from
// the same fraction.
TEST(CKAnimatedChainTest, SmoothModeAcceleratesWithinItsBoundsAndStepsTowardsTheTarget)
{
    struct Case
    {
        float m_fSpeed, m_fAcceleration, m_fMin, m_fMax, m_fExpectedSpeed;
    };
    Case const cases[] = {
        {1.0f, 2.0f, 0.0f, 5.0f, 1.2f},   // 1 + 2 x 1 x 0.1
        {1.0f, 100.0f, 0.0f, 2.0f, 2.0f}, // held at the maximum
        {1.0f, -50.0f, 0.5f, 2.0f, 0.5f}, // and at the minimum
    };
    for (Case const& c : cases)
    {
        SAnimatedRig rig;
        CKAnimatedChain& chain = rig.m_Chain;
        chain.m_fBaseSpeed = c.m_fSpeed;
        chain.m_fAcceleration = c.m_fAcceleration;
        chain.m_fMinSpeed = c.m_fMin;
        chain.m_fMaxSpeed = c.m_fMax;
        // May be set before activation because Activate leaves the smooth bit alone, and SetTarget
        // with two angles does too.
        chain.m_u16Flags |= CKAnimatedChain::eFlagSmooth;
        chain.Activate(true);
        chain.SetTarget(30.0f, 0.0f);
        // Copied before the update overwrites it: the first update starts its blend from this
        // pose.
        CQuaternion const animated = rig.m_Node.Rotation(1);
        chain.UpdateChain(&rig.m_Clock);
        EXPECT_FLOAT_EQ(chain.m_fCurrentSpeed, c.m_fExpectedSpeed);
        double const dDistance = 30.0 * 3.14159265358979 / 180.0;
        // For the first case 1.2 x 0.1 = 0.12 rad out of 0.524, so l is about 0.229 and the
        // horizontal angle reaches about 6.9 degrees.
        double const l = c.m_fExpectedSpeed * 0.1 / dDistance;
        EXPECT_NEAR(chain.m_afCurrentAngles[0], 30.0 * l, 1e-4);
        EXPECT_FALSE(chain.m_u16Flags & CKAnimatedChain::eFlagReached);
        ExpectSameRotation(rig.m_Node.Rotation(1), RefSlerp(Ref(animated), Ref(chain.m_ResultRotations[0]), l));
        // The chain's stored rotation must equal the one in the pose, because the next update
        // blends on from it.
        ExpectSameRotation(chain.m_FinalRotations[0], Ref(rig.m_Node.Rotation(1)), 1e-7);
    }
}

// Follows the return to the animation step by step, predicting each pose from the state just
// before the update.
TEST(CKAnimatedChainTest, DeactivatedItBlendsBackUntilWithinAStepThenLeavesTheBones)
{
    SAnimatedRig rig;
    CKAnimatedChain& chain = rig.m_Chain;
    chain.m_u16Flags |= CKAnimatedChain::eFlagSmooth;
    // Keeps the speed at 1 rad/s throughout, so each step is 0.1 rad and the number of updates can
    // be foretold.
    chain.m_fAcceleration = 0.0f;
    chain.Activate(true);
    chain.SetTarget(30.0f, 20.0f);
    chain.UpdateChain(&rig.m_Clock);  // a tenth of a radian of the way
    chain.Activate(false);
    // The bit dates from the activation and has to survive the update in between.
    EXPECT_TRUE(chain.m_u16Flags & CKAnimatedChain::eFlagBlendBack);
    int iUpdates = 0;
    CQuaternion const animated = AxisRotation(CVector3(0, 1, 0), 5.0f);
    // The cap turns a blend that fails to end into a failed count instead of a hang.
    while ((chain.m_u16Flags & CKAnimatedChain::eFlagBlendBack) && iUpdates < 100)
    {
        CQuaternion const final0 = chain.m_FinalRotations[0];
        // Read before the update, as StepAngles moves the current angles and the distance with
        // them.
        float const fDh = chain.m_afTargetAngles[0] - chain.m_afCurrentAngles[0];
        float const fDv = chain.m_afTargetAngles[1] - chain.m_afCurrentAngles[1];
        double const dDistance = std::sqrt(double(fDh) * fDh + double(fDv) * fDv) * 3.14159265358979 / 180.0;
        // Written anew for each update, as a playing animation would do. Otherwise the chain would
        // find its own last output there and blend towards that.
        rig.m_Node.Key(1)->rotation = animated;  // the animation's pose this frame
        chain.UpdateChain(&rig.m_Clock);
        double const l = dDistance > 0.1 ? 0.1 / dDistance : 1.0;
        ExpectSameRotation(rig.m_Node.Rotation(1), RefSlerp(Ref(final0), Ref(animated), l));
        ++iUpdates;
    }
    // 0.63 rad from the target, 0.1 of it gone: five steps of 0.1, then the last within one.
    EXPECT_EQ(iUpdates, 6);
    EXPECT_FALSE(chain.m_u16Flags & CKAnimatedChain::eFlagBlendBack);
    ExpectSameRotation(rig.m_Node.Rotation(1), Ref(animated), 1e-6);
    // A pose unlike the former one: with the blend over, the update must leave it exactly as it
    // is, hence the tolerance of 0.
    rig.m_Node.Key(1)->rotation = AxisRotation(CVector3(1, 0, 0), 50.0f);
    chain.UpdateChain(&rig.m_Clock);
    ExpectSameRotation(rig.m_Node.Rotation(1), Ref(AxisRotation(CVector3(1, 0, 0), 50.0f)), 0.0);
}

// Covers both early exits of UpdateChain, first stopped time on a sound chain, then one broken
// condition of IsUsable at a time.
TEST(CKAnimatedChainTest, PausedTimeOrAChainThatCannotBeEvaluatedChangesNothing)
{
    SAnimatedRig rig;
    CKAnimatedChain& chain = rig.m_Chain;
    chain.Activate(true);
    chain.SetTarget(15.0f, 5.0f);
    rig.m_Clock.m_i32State = IKTime::ePaused;
    // Taken with the first-update bit still pending; a paused update must not use it up.
    uint16_t const u16Flags = chain.m_u16Flags;
    chain.UpdateChain(&rig.m_Clock);
    ExpectSameRotation(rig.m_Node.Rotation(1), {0, 0, 0, 1}, 0.0);
    EXPECT_EQ(chain.m_u16Flags, u16Flags);
    chain.Activate(false);

    // Each fault leaves the chain inactive and the bones as animated.
    struct Case
    {
        char const* m_szName;
        void (*m_fpBreak)(CKAnimatedChain&);
    };
    // The hierarchy has bones 0 to 2, so 3 is the first number outside it. Clearing both tables
    // together keeps their sizes equal, which leaves emptiness as the sole fault.
    Case const cases[] = {
        {"a bone past the hierarchy", [](CKAnimatedChain& c) { c.m_Bones[1] = 3; }},
        {"an aim bone past it", [](CKAnimatedChain& c) { c.m_i8AimBone = 3; }},
        {"a reference bone past it", [](CKAnimatedChain& c) { c.m_u8ReferenceBone = 3; }},
        {"no grid", [](CKAnimatedChain& c) { c.m_pppKeyFrames = nullptr; }},
        {"no result arrays (loaded, never initialised)", [](CKAnimatedChain& c) { c.m_ResultRotations.clear(); }},
        {"no tables", [](CKAnimatedChain& c) { c.m_HorizontalAngles.clear(), c.m_VerticalAngles.clear(); }},
    };
    for (Case const& c : cases)
    {
        // A new rig for each case, so that the faults do not add up.
        SAnimatedRig broken;
        c.m_fpBreak(broken.m_Chain);
        broken.m_Chain.Activate(true);
        EXPECT_FALSE(broken.m_Chain.m_u16Flags & CKAnimatedChain::eFlagActive) << c.m_szName;
        // Forces the bits that Activate refused, to show that UpdateChain checks the chain for
        // itself and does not depend on Activate alone.
        broken.m_Chain.m_u16Flags |= CKAnimatedChain::eFlagActive | CKAnimatedChain::eFlagBlendBack;
        broken.m_Chain.SetTarget(15.0f, 5.0f);
        broken.m_Chain.UpdateChain(&broken.m_Clock);
        ExpectSameRotation(broken.m_Node.Rotation(1), {0, 0, 0, 1}, 0.0);
    }
    rig.m_Clock.m_i32State = IKTime::eRunning;
}

// Calls ComputeTargetAngles directly, so the angles are not clamped and may exceed the rig's
// tables, as -90 and 180 do.
TEST(CKAnimatedChainTest, AimAnglesOfAPointInTheReferenceBonesFrame)
{
    SAnimatedRig rig;
    CKAnimatedChain& chain = rig.m_Chain;
    chain.m_i8AimBone = 0;  // the root, at the origin; the reference is the root too
    struct Case
    {
        CVector3 m_vTarget;
        bool m_bDirection;
        float m_fH, m_fV;
    };
    // The sign comes from x and is turned round: (-5, 0, 5) gives acos(0.707) = 45 and stays
    // positive, while +x is negated. Straight behind has x = 0 and so reads as +180.
    Case const cases[] = {
        {{0, 0, 5}, false, 0, 0},     // straight ahead
        {{5, 0, 0}, false, -90, 0},   // to +x: negated
        {{-5, 0, 5}, false, 45, 0},
        {{0, 5, 5}, false, 0, 45},    // above
        {{0, -5, 5}, false, 0, -45},  // below
        {{0, 0, -5}, false, 180, 0},
        {{0, 2, 2}, true, 0, 45},     // a direction, not a point
    };
    for (Case const& c : cases)
    {
        if (c.m_bDirection)
        {
            chain.SetTargetByDirection(c.m_vTarget, false);
        }
        else
        {
            chain.SetTarget(c.m_vTarget, false);
        }
        chain.ComputeTargetAngles();
        EXPECT_NEAR(chain.m_afTargetAngles[0], c.m_fH, 1e-3) << c.m_vTarget.x << " " << c.m_vTarget.y << " " << c.m_vTarget.z;
        EXPECT_NEAR(chain.m_afTargetAngles[1], c.m_fV, 1e-3) << c.m_vTarget.x << " " << c.m_vTarget.y << " " << c.m_vTarget.z;
    }
    // The root turned 90 degrees about y: ahead of it is now +x, read as 0.
    rig.m_Node.Key(0)->rotation = AxisRotation(CVector3(0, 1, 0), 90.0f);
    // The aim is computed from the bone matrices, so a changed key rotation has no effect on it
    // until they are rebuilt.
    LpHAnimHierarchyUpdateMatrices(rig.m_Node.m_Node.m_pHierarchy);
    chain.SetTarget(CVector3(5, 0, 0), false);
    chain.ComputeTargetAngles();
    EXPECT_NEAR(chain.m_afTargetAngles[0], 0.0f, 1e-3);
}

// Builds the file by hand in the order Load expects, so that a mistake shared by Load and Save
// can't hide.
TEST(CKAnimatedChainTest, LoadSetsTheFileDefaultsAndSaveWritesTheSameRows)
{
    SAnimatedRig rig;
    CKAnimatedChain next;
    EXPECT_EQ(CKAnimatedChain().GetBlendSpeed(), 50.0f) << "a new chain";
    CKTestMemFile file;  // raw references: the objects' addresses
    uint8_t const u8Bones = 2, u8Size = 3;
    // Out of ascending order on purpose: the list has to be kept as stored, not sorted.
    uint32_t const au32Bones[2] = {2, 1};
    float const afAngles[6] = {-40, 0, 40, -10, 0, 10};
    ASSERT_TRUE(KWriteReference(&file, &next));
    file.Write(&u8Bones, 1);
    KWriteReference(&file, &rig.m_Node.m_Node);
    file.Write(au32Bones, 8);
    file.Write(&u8Size, 1);
    // Six floats of 4 bytes, the three horizontal angles before the three vertical ones.
    file.Write(afAngles, 24);
    kwn::Bytes const written = file.m_Bytes;

    CKAnimatedChain chain;
    // Values that no default has, so the checks below show that Load resets them and does not
    // merely leave them.
    chain.m_u16Flags = 0xFFFF;
    chain.m_fMaxSpeed = 9.0f;
    file.Seek(0, IKFile::eSeekBegin);
    ASSERT_EQ(chain.Load(&file, eSerializationLevel), 1);
    // The whole file was consumed, with no byte left over.
    EXPECT_EQ(file.Tell(), int(written.size()));
    EXPECT_EQ(chain.m_pNext, &next);
    EXPECT_EQ(chain.m_pNode, &rig.m_Node.m_Node);
    EXPECT_EQ(chain.m_pHierarchy, rig.m_Node.m_Node.m_pHierarchy);
    EXPECT_EQ(chain.m_Bones, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(chain.GetBoneNumInHierarchy(0), 2u);
    EXPECT_EQ(chain.m_HorizontalAngles, (std::vector<float>{-40, 0, 40}));
    EXPECT_EQ(chain.m_VerticalAngles, (std::vector<float>{-10, 0, 10}));
    EXPECT_EQ(chain.GetBlendSpeed(), 2.0f);
    EXPECT_EQ(chain.m_fCurrentSpeed, 2.0f);
    EXPECT_EQ(chain.m_fMaxSpeed, 2.0f);
    EXPECT_EQ(chain.m_fMinSpeed, 0.0f);
    EXPECT_EQ(chain.m_i8AimBone, -1);
    EXPECT_EQ(chain.m_u16Flags, 0);
    // The loaded chain is not ready to run: InitValues still has to size the result arrays.
    EXPECT_TRUE(chain.m_ResultRotations.empty());

    CKTestMemFile saved;
    ASSERT_EQ(chain.Save(&saved, eSerializationLevel), 1);
    EXPECT_EQ(saved.m_Bytes, written);
    EXPECT_TRUE(chain.IsKindOfClass(397) && chain.IsKindOfClass(269) && chain.IsKindOfClass(12));

    // Cut anywhere: refused, nothing kept.
    for (size_t n = 0; n < written.size(); ++n)
    {
        CKTestMemFile cut(kwn::Bytes(written.begin(), written.begin() + long(n)));
        EXPECT_EQ(chain.Load(&cut, eSerializationLevel), 0) << n;
    }
    EXPECT_TRUE(chain.m_Bones.empty() && chain.m_HorizontalAngles.empty());
}
