// Time curves (bounds, stored form) and the smoothing helpers' steps,
// arrivals and angle wraps.
#include "Common/Math/qTimeCurve.h"

#include "Common/Math/qMathSerialize_testutil.h"

#include <cmath>

using namespace qMathSerTest;

namespace
{
constexpr float c_fPiTimeCurve = 3.1415927f;
}

TEST(qSmoothFloat, StepsTowardTheTargetNeverPastIt)
{
    struct
    {
        float m_fCurrent, m_fTarget, m_fDeltaTime, m_fResult;
    } const aCases[] = {
        {0.0f, 10.0f, 0.1f, 5.0f},
        {0.0f, 10.0f, 1.0f, 10.0f},
        {10.0f, 0.0f, 0.1f, 8.0f},
        {10.0f, 0.0f, 1.0f, 0.0f},
        {3.0f, 3.0f, 1.0f, 3.0f},
    };
    for (auto const& c : aCases)
        EXPECT_FLOAT_EQ(qSmoothFloat(c.m_fCurrent, c.m_fTarget, c.m_fDeltaTime, 50.0f, 20.0f), c.m_fResult)
            << c.m_fCurrent << " -> " << c.m_fTarget;

    qCSmoothFloat o{10.0f, 0.0f, 4.0f};
    EXPECT_FLOAT_EQ(o.UpdateCurrentValue(1.0f), 4.0f);
    EXPECT_FLOAT_EQ(o.UpdateCurrentValue(1.0f), 8.0f);
    EXPECT_EQ(o.UpdateCurrentValue(1.0f), 10.0f);   // lands exactly and stays
    EXPECT_EQ(o.UpdateCurrentValue(1.0f), 10.0f);
    o.m_fTarget = -2.0f;
    EXPECT_FLOAT_EQ(o.UpdateCurrentValue(0.5f), 8.0f);
    // A current value no step can reach takes the target at once.
    for (float const fCurrent : {std::nanf(""), INFINITY, -INFINITY})
    {
        qCSmoothFloat oLost{3.0f, fCurrent, 4.0f};
        EXPECT_EQ(oLost.UpdateCurrentValue(0.1f), 3.0f) << fCurrent;
        EXPECT_FLOAT_EQ(oLost.UpdateCurrentValue(0.1f), 3.0f) << fCurrent;
    }

    qCSmoothFloatAccelDecelAlgo oAccel(2.0f, -4.0f, 3.0f);
    EXPECT_FLOAT_EQ(oAccel.Update(10.0f, 0.0f, 1.0f), 2.0f);   // speed 2
    EXPECT_FLOAT_EQ(oAccel.Update(10.0f, 2.0f, 1.0f), 5.0f);   // speed 4, clamped to 3
    EXPECT_FLOAT_EQ(oAccel.GetSpeed(), 3.0f);
    EXPECT_EQ(oAccel.Update(5.0f, 5.0f, 1.0f), 5.0f);          // arrived: speed unchanged
    EXPECT_FLOAT_EQ(oAccel.GetSpeed(), 3.0f);
    EXPECT_EQ(oAccel.Update(5.5f, 5.0f, 1.0f), 5.5f);           // the step passes the target
    EXPECT_FLOAT_EQ(oAccel.GetSpeed(), 3.0f);
    EXPECT_FLOAT_EQ(oAccel.Update(0.0f, 5.0f, 1.0f), 4.0f);     // deceleration: 3 - 4 = -1
    oAccel.SetMaxSpeed(0.5f);
    EXPECT_FLOAT_EQ(oAccel.GetSpeed(), -1.0f);                  // a negative speed is not lowered
    qCSmoothFloatAccelDecelAlgo oFast(1.0f, 1.0f, 9.0f);
    oFast.Update(10.0f, 0.0f, 5.0f);
    oFast.SetMaxSpeed(2.0f);
    EXPECT_EQ(oFast.GetSpeed(), 2.0f);

    qCSmoothVec3SpeedAlgo const oVec{2.0f};
    EXPECT_EQ(oVec.Update(qCVec3(3.0f, 4.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f), 1.0f), qCVec3(1.2f, 1.6f, 0.0f));
    EXPECT_EQ(oVec.Update(qCVec3(3.0f, 4.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f), 2.5f), qCVec3(3.0f, 4.0f, 0.0f));
}

TEST(qSmoothAngle, ShorterArcsAndWraps)
{
    // Rate 1 and dt 1 halve what remains.
    qCAsymptoticAngle oAsymptotic{1.0f, 0.0f, 1.0f};
    EXPECT_FLOAT_EQ(oAsymptotic.UpdateCurrentAngle(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(oAsymptotic.UpdateCurrentAngle(1.0f), 0.75f);
    // Across the seam: from 3 toward -3 the short way, through pi.
    qCAsymptoticAngle oSeam{-3.0f, 3.0f, 10.0f};
    float const fSeam = oSeam.UpdateCurrentAngle(1.0f);
    EXPECT_NEAR(fSeam, 3.0f + (2.0f * c_fPiTimeCurve - 6.0f) * (10.0f / 11.0f) - 2.0f * c_fPiTimeCurve, 1e-5f);
    EXPECT_LT(fSeam, -3.0f);
    // A difference of exactly pi: the asymptotic angle keeps it, the algorithms turn it round.
    qCAsymptoticAngle oHalf{c_fPiTimeCurve, 0.0f, 1.0f};
    EXPECT_FLOAT_EQ(oHalf.UpdateCurrentAngle(1.0f), c_fPiTimeCurve * 0.5f);
    qCSmoothAngleSpeedAlgo const oHalfSpeed{1.0f};
    EXPECT_FLOAT_EQ(oHalfSpeed.Update(c_fPiTimeCurve, 0.0f, 0.5f), -0.5f);

    qCSmoothAngleSpeedAlgo const oSpeed{0.2f};
    float const fNear = oSpeed.Update(-3.0f, 3.0f, 1.0f);
    EXPECT_NEAR(fNear, 3.2f - 2.0f * c_fPiTimeCurve, 1e-6f);            // near -pi after crossing it
    EXPECT_EQ(oSpeed.Update(-3.0f, 3.0f, 10.0f), -3.0f);        // step within reach: the target
    EXPECT_FLOAT_EQ(oSpeed.Update(-1.0f, 1.0f, 1.0f), 0.8f);
    EXPECT_FLOAT_EQ(oSpeed.Update(-3.0f, -3.0f, 1.0f), -3.0f);

    qCSmoothAngleAccelAlgo oAccel{1.0f, 2.0f, 0.0f};
    EXPECT_FLOAT_EQ(oAccel.Update(2.0f, 0.0f, 0.5f), 0.25f);   // speed 0.5
    EXPECT_FLOAT_EQ(oAccel.m_fAngularSpeed, 0.5f);
    EXPECT_FLOAT_EQ(oAccel.Update(-2.0f, 0.25f, 0.5f), 0.25f);  // pushed back toward the target: speed 0
    EXPECT_EQ(oAccel.Update(0.3f, 0.25f, 1.0f), 0.3f);          // arrives
    EXPECT_EQ(oAccel.m_fAngularSpeed, 0.0f);                    // a new target starts from rest
    EXPECT_FLOAT_EQ(oAccel.Update(-2.0f, 0.0f, 0.5f), -0.25f);
    qCSmoothAngleAccelAlgo oWrap{0.0f, 10.0f, 1.0f};
    EXPECT_FLOAT_EQ(oWrap.Update(-3.0f, 3.0f, 0.1f), 3.1f);   // not yet across
    EXPECT_NEAR(oWrap.Update(-3.0f, 3.1f, 0.1f), 3.2f - 2.0f * c_fPiTimeCurve, 1e-5f);
}

TEST(qCTimeCurve, BoundsAndStoredForm)
{
    qCTimeCurve o;
    EXPECT_EQ(o.m_oWorldBBox, qCBox3());
    o.AddKey(0.5f, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(o.m_oWorldBBox, qCBox3(qCVec3(1.0f, 2.0f, 3.0f), qCVec3(1.0f, 2.0f, 3.0f)));
    o.AddKey(0.25f, qCVec3(-1.0f, 4.0f, 3.0f));   // insertion order, not time order
    EXPECT_EQ(o.m_vKeys[1].m_fTime, 0.25f);
    EXPECT_EQ(o.m_oWorldBBox, qCBox3(qCVec3(-1.0f, 2.0f, 3.0f), qCVec3(1.0f, 4.0f, 3.0f)));
    o.MoveKey(1, qCVec3(0.0f, 0.0f, 0.0f), false);
    EXPECT_EQ(o.m_oWorldBBox.m_v3Min, qCVec3(-1.0f, 2.0f, 3.0f));   // stale until recalculated
    o.MoveKey(7, qCVec3(9.0f, 9.0f, 9.0f), true);                   // no such key
    o.RecalcWorldBBox();
    EXPECT_EQ(o.m_oWorldBBox, qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(1.0f, 2.0f, 3.0f)));

    std::string const sText = _Save(o, false);
    EXPECT_EQ(_TextPayload(sText),
              "// typeof(_qCVector)\nu|Vector.Length=2\nf|=1\nf|=2\nf|=3\nf|=0.5\nf|=0\nf|=0\nf|=0\nf|=0.25\n");
    for (bool bBinary : {false, true})
    {
        qCTimeCurve oLoaded;
        oLoaded.m_oWorldBBox = qCBox3(qCVec3(-9.0f, -9.0f, -9.0f), qCVec3(9.0f, 9.0f, 9.0f));
        ASSERT_TRUE(_Load(_Save(o, bBinary), oLoaded, bBinary));
        ASSERT_EQ(oLoaded.m_vKeys.GetLength(), 2u);
        EXPECT_EQ(oLoaded.m_vKeys[0].m_fTime, 0.5f);
        EXPECT_EQ(oLoaded.m_oWorldBBox, o.m_oWorldBBox);   // rebuilt from the keys
    }
    std::string sBad = sText;
    sBad.replace(sBad.find("u|Vector.Length=2"), 17, "u|Vector.Length=3");
    qCTimeCurve oTarget = o;
    EXPECT_FALSE(_Load(sBad, oTarget, false));
    EXPECT_EQ(oTarget.m_vKeys.GetLength(), 2u);
}
