// Four-direction and two-speed blend nodes over a three-bone rig whose eight
// cycles differ only by their root translation (front +z, back -z, left +x,
// right -x; the fast ones half as long and twice as far), so the root
// translation of a pose shows the blend weights.
#include "Common/Render/qAnimQuadDirBlendNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qAnimRig_testutil.h"

namespace qAnimQuadDirBlendNodeTest
{
constexpr float c_fQuadDirPi = 3.1415927f;

qSTime QuadDirFrame(float a_fDelta)
{
    qSTime o;
    o.m_fDelta = a_fDelta;
    return o;
}

struct QuadDirRig : ::testing::Test
{
    QuadDirRig()
    {
        m_pSkeleton = qAnimRigSkeleton({{"Root", 0xFFFFFFFFu, qCVec3(0, 0, 0)},
                                        {"Mid", 0, qCVec3(0, 1, 0)},
                                        {"Tip", 1, qCVec3(0, 1, 0)}});
        qCVec3 const aDirs[4] = {qCVec3(0, 0, 1), qCVec3(0, 0, -1), qCVec3(1, 0, 0), qCVec3(-1, 0, 0)};
        for (unsigned int u = 0; u < 8; ++u)
        {
            bool const bFast = u >= 4;
            float const fDuration = bFast ? 0.5f : 1.0f;
            qCVec3 const v = aDirs[u % 4] * (bFast ? 2.0f : 1.0f);
            m_apAnims[u] = qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(v)}, {fDuration, qAnimRigKey(v)}}},
                                              {"Mid", {{0.0f, qAnimRigKey(qCVec3(0, 1, 0))}, {fDuration, qAnimRigKey(qCVec3(0, 1, 0))}}},
                                              {"Tip", {{0.0f, qAnimRigKey(qCVec3(0, 1, 0))}, {fDuration, qAnimRigKey(qCVec3(0, 1, 0))}}}});
        }
    }
    void SetUp(qCAnimQuadDirBlendNode& a_ro, unsigned int a_uFirst) const
    {
        a_ro.SetSkeleton(m_pSkeleton);
        a_ro.SetAnims(m_apAnims[a_uFirst], m_apAnims[a_uFirst + 1], m_apAnims[a_uFirst + 2], m_apAnims[a_uFirst + 3]);
    }
    static qCVec3 Root(qIAnimNode& a_ro)
    {
        qCLocalAnimPose o;
        a_ro.Compute(o);
        return o.m_vKeys.GetLength() ? o.m_vKeys[0].m_v3Translation : qCVec3(99.0f, 99.0f, 99.0f);
    }

    qCTResourcePtr<qCSkeleton> m_pSkeleton;
    qCTResourcePtr<qCAnimation> m_apAnims[8];
};
} // namespace qAnimQuadDirBlendNodeTest

using namespace qAnimQuadDirBlendNodeTest;

#define EXPECT_VEC3_NEAR(a, b, tol)                 \
    do                                              \
    {                                               \
        qCVec3 const _a = (a), _b = (b);            \
        EXPECT_NEAR(_a.m_fX, _b.m_fX, tol);         \
        EXPECT_NEAR(_a.m_fY, _b.m_fY, tol);         \
        EXPECT_NEAR(_a.m_fZ, _b.m_fZ, tol);         \
    } while (0)

TEST_F(QuadDirRig, SectorsAndNeighboursShowTheirWeights)
{
    struct
    {
        float m_fAngle;
        qCVec3 m_vRoot;         // front (0,0,1), back (0,0,-1), left (1,0,0), right (-1,0,0)
        float m_fRatio;
    } const aCases[] = {
        {0.0f, qCVec3(0, 0, 1), 0.0f},                  // front alone
        {0.7853982f, qCVec3(0.5f, 0, 0.5f), 0.5f},      // half front, half left
        {-0.7853982f, qCVec3(-0.5f, 0, 0.5f), 0.5f},    // half front, half right
        {1.5707964f, qCVec3(1, 0, 0), 0.0f},            // left alone
        {2.3561945f, qCVec3(0.5f, 0, -0.5f), 0.5f},     // left with half of back
        {-2.3561945f, qCVec3(-0.5f, 0, -0.5f), 0.5f},   // half right, half back
        {c_fQuadDirPi, qCVec3(0, 0, -1), 0.0f},                // back alone
        {-c_fQuadDirPi, qCVec3(0, 0, -1), 0.0f},
        {0.3926991f, qCVec3(0.25f, 0, 0.75f), 0.25f},   // a quarter of left
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_fAngle);
        qCAnimQuadDirBlendNode o;
        SetUp(o, 0);
        o.m_fTargetAngle = o.m_fCurAngle = r.m_fAngle;
        o.Update(QuadDirFrame(0.0f));
        EXPECT_NEAR(o.GetRatio(), r.m_fRatio, 1e-6f);
        EXPECT_LE(o.GetRatio(), 0.5f);
        EXPECT_VEC3_NEAR(Root(o), r.m_vRoot, 1e-5f);
    }
}

TEST_F(QuadDirRig, TheShownAngleTurnsTheShorterWayAtItsSpeed)
{
    // pi from 0 at 2 pi rad/s: half a second.
    qCAnimQuadDirBlendNode o;
    SetUp(o, 0);
    o.m_fTargetAngle = c_fQuadDirPi;
    for (int i = 0; i < 4; ++i)
        o.Update(QuadDirFrame(0.1f));
    EXPECT_NEAR(std::fabs(o.m_fCurAngle), 0.8f * c_fQuadDirPi, 1e-5f);
    o.Update(QuadDirFrame(0.1f));
    EXPECT_NEAR(std::fabs(o.m_fCurAngle), c_fQuadDirPi, 1e-5f);
    EXPECT_VEC3_NEAR(Root(o), qCVec3(0, 0, -1), 1e-4f);

    // From 3 to -3 through +-pi (0.28 rad), never through the front.
    o.m_fCurAngle = 3.0f;
    o.m_fTargetAngle = -3.0f;
    for (int i = 0; i < 10; ++i)
    {
        o.Update(QuadDirFrame(0.01f));
        EXPECT_GE(std::fabs(o.m_fCurAngle), 3.0f - 1e-5f) << i;
        EXPECT_LT(Root(o).m_fZ, -0.4f) << i;   // the back stays dominant
    }
    EXPECT_EQ(o.m_fCurAngle, -3.0f);
}

TEST_F(QuadDirRig, ThePhaseGoesOnAcrossQuadrants)
{
    qCAnimQuadDirBlendNode o;
    SetUp(o, 0);
    o.SetCurTime(0.3f);
    o.Update(QuadDirFrame(0.1f));
    EXPECT_NEAR(o.GetCurTime(), 0.4f, 1e-6f);
    o.SetAngleSpeed(100.0f);
    o.m_fTargetAngle = 1.5707964f;  // left
    o.Update(QuadDirFrame(0.1f));
    EXPECT_EQ(o.m_oPlay1.m_pAnimation.Get(), m_apAnims[2].Get());
    EXPECT_NEAR(o.GetCurTime(), 0.5f, 1e-6f);
    o.m_fTargetAngle = 2.7f;        // back, left beside it
    o.Update(QuadDirFrame(0.1f));
    EXPECT_EQ(o.m_oPlay1.m_pAnimation.Get(), m_apAnims[1].Get());
    EXPECT_EQ(o.m_oPlay2.m_pAnimation.Get(), m_apAnims[2].Get());
    EXPECT_NEAR(o.GetCurTime(), 0.6f, 1e-6f);
    EXPECT_EQ(o.m_oPlay2.m_fTime, o.m_oPlay1.m_fTime);
    // A copy blends its own play nodes.
    qCAnimQuadDirBlendNode oCopy(o);
    EXPECT_EQ(oCopy.m_oLerp.m_pA, &oCopy.m_oPlay1);
    EXPECT_EQ(oCopy.m_oLerp.m_pB, &oCopy.m_oPlay2);
    EXPECT_VEC3_NEAR(Root(oCopy), Root(o), 1e-6f);
}

TEST_F(QuadDirRig, TwoSpeedsKeepTheirCyclesInStep)
{
    qCAnimQuadDirTwoSpeedBlendNode o;
    o.SetSkeleton(m_pSkeleton);
    o.SetLowSpeedAnims(m_apAnims[0], m_apAnims[1], m_apAnims[2], m_apAnims[3]);
    o.SetHighSpeedAnims(m_apAnims[4], m_apAnims[5], m_apAnims[6], m_apAnims[7]);
    // Ratio 0: the slow set at rate 1 leads, the fast one is locked to half
    // its time (at rate 2) without being updated.
    for (int i = 0; i < 3; ++i)
    {
        float const fSlow = o.m_oSlow.GetCurTime();
        o.Update(QuadDirFrame(0.1f));
        EXPECT_NEAR(o.m_oSlow.GetCurTime(), fSlow + 0.1f, 1e-6f);
        EXPECT_NEAR(o.m_oFast.GetCurTime(), fSlow * 0.5f, 1e-6f);
        EXPECT_EQ(o.m_oSlow.GetSpeed(), 1.0f);
        EXPECT_EQ(o.m_oFast.GetSpeed(), 2.0f);
    }
    EXPECT_VEC3_NEAR(Root(o), qCVec3(0, 0, 1), 1e-5f);
    // Ratio 0.75 (fast leads): rates L / D with L = 0.625 s; the slow set
    // takes the fast one's phase at the start of every update.
    o.ForceLerpRatio(0.75f);
    float const fFast = o.m_oFast.GetCurTime();
    o.Update(QuadDirFrame(0.1f));
    EXPECT_NEAR(o.m_oSlow.GetSpeed(), 0.625f, 1e-6f);
    EXPECT_NEAR(o.m_oFast.GetSpeed(), 1.25f, 1e-6f);
    EXPECT_NEAR(o.m_oFast.GetCurTime(), fFast + 0.125f, 1e-6f);
    EXPECT_NEAR(o.m_oSlow.GetCurTime(), 2.0f * fFast + 0.0625f, 1e-6f);
    o.Update(QuadDirFrame(0.0f));
    EXPECT_NEAR(o.m_oSlow.GetCurTime(), 2.0f * o.m_oFast.GetCurTime(), 1e-6f);
    EXPECT_VEC3_NEAR(Root(o), qCVec3(0, 0, 0.25f + 1.5f), 1e-5f);
    // The slow set follows the fast one's angle when the fast one leads.
    o.m_oFast.m_fCurAngle = 1.0f;
    o.Update(QuadDirFrame(0.0f));
    EXPECT_EQ(o.m_oSlow.m_fCurAngle, 1.0f);
    EXPECT_EQ(o.m_oSlow.m_fTargetAngle, 1.0f);
    // At exactly 0.5 the slow set leads.
    o.ForceLerpRatio(0.5f);
    o.m_oSlow.m_fCurAngle = o.m_oSlow.m_fTargetAngle = -1.0f;
    o.Update(QuadDirFrame(0.0f));
    EXPECT_EQ(o.m_oFast.m_fCurAngle, -1.0f);
    // SetHighSpeedCurTime puts the slow set at the same phase.
    o.SetHighSpeedCurTime(0.2f);
    EXPECT_NEAR(o.m_oSlow.GetCurTime(), 0.4f, 1e-6f);
    o.SetLowSpeedCurTime(0.5f);
    EXPECT_NEAR(o.m_oFast.GetCurTime(), 0.25f, 1e-6f);

    // Speed 0 (or below) keeps times, angles, ratio and pose.
    o.SetLerpRatio(1.0f);
    o.SetAngle(2.0f);
    for (float fSpeed : {0.0f, -1.0f, std::nanf("")})
    {
        SCOPED_TRACE(fSpeed);
        o.SetSpeed(fSpeed);
        qCVec3 const vBefore = Root(o);
        float const fSlow = o.m_oSlow.GetCurTime(), fFast = o.m_oFast.GetCurTime(), fAngle = o.m_oSlow.m_fCurAngle;
        o.Update(QuadDirFrame(0.1f));
        EXPECT_EQ(o.m_oSlow.GetCurTime(), fSlow);
        EXPECT_EQ(o.m_oFast.GetCurTime(), fFast);
        EXPECT_EQ(o.m_oSlow.m_fCurAngle, fAngle);
        EXPECT_EQ(o.m_oRatio.m_fCurrent, 0.5f);
        EXPECT_VEC3_NEAR(Root(o), vBefore, 0.0f);
    }
}

TEST_F(QuadDirRig, AMissingCycleNeitherLocksNorRescales)
{
    // The slow set has no animations: its duration 0 would divide.
    qCAnimQuadDirTwoSpeedBlendNode o;
    o.SetSkeleton(m_pSkeleton);
    o.SetHighSpeedAnims(m_apAnims[4], m_apAnims[5], m_apAnims[6], m_apAnims[7]);
    o.ForceLerpRatio(1.0f);
    for (int i = 0; i < 3; ++i)
        o.Update(QuadDirFrame(0.1f));
    EXPECT_NEAR(o.m_oFast.GetCurTime(), 0.3f, 1e-6f);
    EXPECT_EQ(o.m_oSlow.GetCurTime(), 0.0f);
    EXPECT_EQ(o.m_oSlow.GetSpeed(), 1.0f);
    EXPECT_EQ(o.m_oFast.GetSpeed(), 1.0f);
    o.SetHighSpeedCurTime(0.2f);
    EXPECT_EQ(o.m_oSlow.GetCurTime(), 0.0f);
    EXPECT_TRUE(std::isfinite(Root(o).m_fZ));
}

TEST_F(QuadDirRig, ANonFiniteAngleShowsTheFront)
{
    // A bad target or turning speed would carry NaN into the sector choice
    // and the blend weight.
    for (float fSpeed : {std::nanf(""), 6.2831855f})
    {
        qCAnimQuadDirBlendNode o;
        SetUp(o, 0);
        o.SetAngleSpeed(fSpeed);
        o.m_fTargetAngle = std::isnan(fSpeed) ? 1.0f : std::nanf("");
        o.Update(QuadDirFrame(0.1f));
        EXPECT_TRUE(std::isfinite(o.m_fCurAngle));
        qCVec3 const v = Root(o);
        EXPECT_TRUE(std::isfinite(v.m_fX) && std::isfinite(v.m_fZ));
    }
}

TEST_F(QuadDirRig, ThePhaseLockScalesTheLeadersTimeByTheFollowersDuration)
{
    // Durations whose quotient is inexact: the follower's time is the
    // leader's time times the follower's duration, then over the leader's
    // (the other order rounds differently).
    qCTResourcePtr<qCAnimation> const pSlow =
        qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 1))}, {0.7f, qAnimRigKey(qCVec3(0, 0, 1))}}}});
    qCTResourcePtr<qCAnimation> const pFast =
        qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 2))}, {0.9f, qAnimRigKey(qCVec3(0, 0, 2))}}}});
    struct
    {
        float m_fRatio;         // above 0.5: the fast set leads
        float m_fLeaderTime;
    } const aCases[] = {{0.0f, 0.3f}, {1.0f, 0.1f}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_fRatio);
        qCAnimQuadDirTwoSpeedBlendNode o;
        o.SetSkeleton(m_pSkeleton);
        o.SetLowSpeedAnims(pSlow, pSlow, pSlow, pSlow);
        o.SetHighSpeedAnims(pFast, pFast, pFast, pFast);
        o.ForceLerpRatio(r.m_fRatio);
        float const fSlow = o.m_oSlow.GetDuration(), fFast = o.m_oFast.GetDuration();
        ASSERT_EQ(fSlow, 0.7f);
        ASSERT_EQ(fFast, 0.9f);
        bool const bFastLeads = r.m_fRatio > 0.5f;
        (bFastLeads ? o.m_oFast : o.m_oSlow).SetCurTime(r.m_fLeaderTime);
        o.Update(QuadDirFrame(0.0f));
        volatile float const fScaled = r.m_fLeaderTime * (bFastLeads ? fSlow : fFast);
        float const fExpected = fScaled / (bFastLeads ? fFast : fSlow);
        EXPECT_EQ((bFastLeads ? o.m_oSlow : o.m_oFast).GetCurTime(), fExpected);
    }
}

TEST_F(QuadDirRig, ANonFiniteGaitRatioGivesWayToItsTarget)
{
    // One frame of a bad lerp speed would leave the smoothed ratio NaN for
    // good, and with it both gaits' rates and the blended pose.
    qCAnimQuadDirTwoSpeedBlendNode o;
    o.SetSkeleton(m_pSkeleton);
    o.SetLowSpeedAnims(m_apAnims[0], m_apAnims[1], m_apAnims[2], m_apAnims[3]);
    o.SetHighSpeedAnims(m_apAnims[4], m_apAnims[5], m_apAnims[6], m_apAnims[7]);
    o.SetLerpRatio(1.0f);
    o.SetLerpSpeed(std::nanf(""));
    o.Update(QuadDirFrame(0.1f));
    o.SetLerpSpeed(1.0f);
    o.Update(QuadDirFrame(0.1f));
    EXPECT_EQ(o.m_oRatio.m_fCurrent, 1.0f);
    EXPECT_EQ(o.m_oFast.GetSpeed(), 1.0f);
    EXPECT_TRUE(std::isfinite(o.m_oSlow.GetCurTime()) && std::isfinite(o.m_oFast.GetCurTime()));
    EXPECT_VEC3_NEAR(Root(o), qCVec3(0, 0, 2), 1e-5f);
}
