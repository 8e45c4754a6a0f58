/*
 * Checks the heading controller, the steering vectors, the scalar drive, the interception math and
 * the stored settings at their limits, with expected numbers worked out by hand. Time comes from a
 * helper that builds a fresh step per call, so no test depends on a real clock. The storage tests
 * send objects through text held in memory, either saved and partly rewritten or typed out by
 * hand, to pin field order and version rules. Inside a test, definitions, nodes and settings are
 * reused and changed as it goes, so the order of its blocks matters.
 */
#include "Common/Math/qSteering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Common/Kernel/qTime.h"
#include "Common/Math/qGlobalPositioningNode.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qTextSaver.h"

#include <cstring>
#include <string>

namespace
{
// As a float this lies slightly above the true pi, and it is the same value as the header's
// 3.1415927f, so exact comparisons against it hold.
constexpr float c_fSteeringTestPi = 3.14159265f;

// A new time object advanced once, so steps do not add up between calls. The delta is passed on
// unchecked, which lets a test hand in NaN.
qSTime SteeringTest_Step(float a_fDelta)
{
    qSTime t;
    t.Increment(a_fDelta);
    return t;
}

// The tolerance is absolute and applies per component. EXPECT rather than ASSERT lets one failure
// report the other components too.
void SteeringTest_ExpectNear(qCVec3 const& a_v, qCVec3 const& a_vWant, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.m_fX, a_vWant.m_fX, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_vWant.m_fY, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_vWant.m_fZ, 1e-5f) << a_szWhat;
}

// Saved and loaded back through a text file, with the stored minor version replaced.
template <class T> bool SteeringTest_LoadAsMinor(T& a_roSaved, T& a_roLoaded, char const* a_szFrom, char const* a_szTo)
{
    qCMemoryTextStream oOut;
    qCTextSaver oSaver;
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(oSaver.Open(oOut) && oSaver.ProcessObjectAndPointers(a_roSaved, "Object"));
    std::string s = oOut.m_sContent.m_sz;
    // Finds the first match, so one version entry is changed and later ones with the same text
    // stay.
    size_t const u = s.find(a_szFrom);
    EXPECT_NE(u, std::string::npos) << s;
    // Replacing at npos would throw and hide the failure reported just above.
    if (u != std::string::npos)
        s.replace(u, std::strlen(a_szFrom), a_szTo);
    qCMemoryTextStream oIn;
    oIn.m_sContent = s.c_str();
    qCTextLoader oLoader;
    // A failed Open ends the expression here, and the result is left for the caller to assert.
    return oLoader.Open(oIn) && oLoader.ProcessObjectAndPointers(a_roLoaded, "Object");
}
} // namespace

// An angle, turn or time step that is not a number never takes hold of the
// heading: it stays finite and still reaches the next valid target.
TEST(qCSteeringAngle, AHeadingThatIsNotANumberNeverTakesHold)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    qCSteeringAngleSettings oSettings;
    // One bad input per entry. Where the bad value goes in through a setter, an ordinary step
    // follows, so a NaN kept in the state would spread into the heading.
    struct Case
    {
        char const* szRoad;
        std::function<void(qCSteeringAngle&)> fnApply;
    } const aCases[] = {
        {"target NaN", [&](qCSteeringAngle& o) { o.SetTargetAngle(fNaN); o.UpdateCurAngle(SteeringTest_Step(0.1f)); }},
        {"target inf", [&](qCSteeringAngle& o) { o.SetTargetAngle(-fInf); o.UpdateCurAngle(SteeringTest_Step(0.1f)); }},
        {"init NaN", [&](qCSteeringAngle& o) { o.InitCurAngle(fNaN); o.UpdateCurAngle(SteeringTest_Step(0.1f)); }},
        {"turn NaN", [&](qCSteeringAngle& o) { o.UpdateCurAngleWithTurn(SteeringTest_Step(0.1f), fNaN); }},
        {"step NaN", [&](qCSteeringAngle& o) { o.UpdateCurAngle(SteeringTest_Step(fNaN)); }},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szRoad);
        // A new controller per case, so damage from one input cannot leak into the next.
        qCSteeringAngle o(oSettings);
        o.InitCurAngle(0.5f);
        o.SetTargetAngle(1.0f);
        c.fnApply(o);
        EXPECT_TRUE(std::isfinite(o.m_fCurAngle) && std::isfinite(o.m_fCurAngleSpeed) && std::isfinite(o.m_fTargetAngle));
        // The gap is roughly 1.5 to 2 rad. At the default limit of pi rad/s, full speed covers 2
        // rad in about 0.64 s, so the 100 x 0.05 = 5 s leave ample time for the easing near the
        // target.
        o.SetTargetAngle(-1.0f);
        for (unsigned int u = 0; u < 100; ++u)
            o.UpdateCurAngle(SteeringTest_Step(0.05f));
        EXPECT_NEAR(o.m_fCurAngle, -1.0f, 1e-3f);
    }
}

TEST(qCSteeringAngle, EdgeCases)
{
    qCSteeringAngleSettings oSettings;
    oSettings.m_fMaxSpeed = 1.0f;
    oSettings.m_fBrakeDist = 0.5f;
    // Over a 0.1 s step this permits a speed change of 100 rad/s, so the limit of 1 rad/s is what
    // bounds the turn, not the acceleration.
    oSettings.m_fMaxAcc = 1000.0f;
    // The controller keeps a pointer to oSettings, so the later edits to it take effect without a
    // new controller, and oSettings must outlive it.
    qCSteeringAngle o(oSettings);

    // Straight behind: +pi after the one correction turns positive, -pi negative.
    o.m_fCurAngle = 0.0f;
    // Written straight to the field, because +pi lies outside the [-pi, pi) that the field
    // normally holds and must reach the distance unwrapped.
    o.m_fTargetAngle = c_fSteeringTestPi;
    o.UpdateCurAngle(SteeringTest_Step(0.1f));
    EXPECT_GT(o.m_fCurAngleSpeed, 0.0f);
    o.InitCurAngle(0.0f);
    o.m_fTargetAngle = -c_fSteeringTestPi;
    EXPECT_EQ(o.ComputeAngleDistToTarget(), -c_fSteeringTestPi);
    o.UpdateCurAngle(SteeringTest_Step(0.1f));
    EXPECT_LT(o.m_fCurAngleSpeed, 0.0f);

    // Clamping on stops on the target; off, the heading passes it and comes back.
    oSettings.m_fBrakeDist = 0.01f;                     // full speed until very near
    for (bool bClamp : {true, false})
    {
        oSettings.m_bClampToTarget = bClamp;
        o.InitCurAngle(0.0f);
        // Starts at full speed: 1 rad/s x 0.2 s is 0.2 rad, four times the 0.05 to the target, so
        // a step without the clamp has to overshoot.
        o.m_fCurAngleSpeed = 1.0f;
        o.SetTargetAngle(0.05f);
        o.UpdateCurAngle(SteeringTest_Step(0.2f));
        if (bClamp)
        {
            // Exact equality: the clamp puts the heading on the target itself, not near it.
            EXPECT_EQ(o.m_fCurAngle, 0.05f);
            continue;
        }
        EXPECT_GT(o.m_fCurAngle, 0.05f);
        // Keeps the closest approach, not the final distance. At full speed one step covers 0.02
        // rad, twice the brake distance, so the heading may hop across the target and the last
        // step says little.
        float fBest = 1.0f;
        for (unsigned int u = 0; u < 50; ++u)
        {
            o.UpdateCurAngle(SteeringTest_Step(0.02f));
            fBest = std::min(fBest, std::fabs(o.ComputeAngleDistToTarget()));
        }
        EXPECT_LT(fBest, 0.01f);
    }

    oSettings.m_fBrakeDist = 0.5f;

    // Wrapping: past pi the angle comes back into [-pi, pi).
    EXPECT_NEAR(qCSteeringAngle::_ClampAngle(3.5f), 3.5f - 2.0f * c_fSteeringTestPi, 1e-6f);
    // The lower bound belongs to the range, so -pi comes back unchanged.
    EXPECT_EQ(qCSteeringAngle::_ClampAngle(-c_fSteeringTestPi), -c_fSteeringTestPi);
    EXPECT_TRUE(std::isinf(qCSteeringAngle::_ClampAngle(INFINITY)));   // returned, no endless loop

    o.InitCurAngle(0.0f);
    // Turn 1 runs at the full 1 rad/s, so 0.1 s moves the heading by 0.1 rad.
    o.UpdateCurAngleWithTurn(SteeringTest_Step(0.1f), 1.0f);
    EXPECT_NEAR(o.m_fCurAngleSpeed, 1.0f, 1e-6f);
    EXPECT_NEAR(o.m_fCurAngle, 0.1f, 1e-6f);
    // Turning by hand leaves the target alone, so a later UpdateCurAngle would head back to it.
    EXPECT_EQ(o.m_fTargetAngle, 0.0f);
}

TEST(qSteering, BehaviourEdgeCases)
{
    qCSteeringDef oDef;
    qCGlobalPositioningNode oNode, oOther;
    oNode.m_v3Position = qCVec3(1.0f, 2.0f, 3.0f);
    oNode.m_v3Velocity = qCVec3(4.0f, 0.0f, 2.0f);
    oOther.m_v3Position = oNode.m_v3Position;
    qCGpnPtrVector vpOthers;
    // The list holds pointers, so moving oOther later changes what the next calls see without
    // refilling it.
    vpOthers.AddParam(&oOther);

    // Seek from the target: the desired speed is zero.
    oDef.m_fWeight = 0.5f;
    // With no desired speed, minus the velocity (4, 0, 2) remains. The expected vector is that
    // times 0.25, the square of the weight 0.5, not times 0.5.
    SteeringTest_ExpectNear(qSteeringSeek(oDef, oNode, oNode.m_v3Position, 2.0f), qCVec3(-1.0f, 0.0f, -0.5f), "seek");
    // A maximum speed this small answers exactly zero, although the node is moving and the target
    // is elsewhere: no braking push either.
    EXPECT_EQ(qSteeringSeek(oDef, oNode, qCVec3(), 1e-7f), qCVec3());
    oDef.m_fWeight = 1.0f;

    // Co-located agents: separation along +Z, evade along (d.x, d.y, d.z + 1).
    SteeringTest_ExpectNear(qSteeringSeparation(oDef, oNode, vpOthers), qCVec3(0.0f, 0.0f, 1.0f), "separation");
    oNode.m_v3Facing = qCVec3(1.0f, 0.0f, 0.0f);        // side = (0, 0, 1)
    qCVec3 const vEvade = qSteeringEvade(oDef, oNode, vpOthers);
    // d = (0, 0, 1): a = acos(-d.f) = pi/2, w = 1 - (pi/2) / pi, c = (1 - 0 / 10) x w x +1.
    SteeringTest_ExpectNear(vEvade, qCVec3(0.0f, 0.0f, 0.5f), "evade");

    // A threat far outside a narrow cone: a negative cone factor pushes toward the threat's side.
    oDef.m_bFullCircle = false;
    oDef.m_fAngle = 0.5f;
    oNode.m_v3Position = qCVec3();
    oOther.m_v3Position = qCVec3(-1.0f, 0.0f, -1.0f);  // behind and to the -Z side
    // With d = (1, 0, 1) normalised, a = acos(-0.707) = 2.36 rad, far past the opening of 0.5, so
    // the cone factor drops below zero. The push would otherwise go to +Z, away from the threat,
    // and flips to -Z.
    qCVec3 const vCone = qSteeringEvade(oDef, oNode, vpOthers);
    EXPECT_LT(vCone.m_fZ, 0.0f);
    // Back to the full circle, since the next neighbour sits straight behind the +X facing.
    oDef.m_bFullCircle = true;

    // Separation divides the height difference by the ground distance: push (1, 2, 0) x (10 - 2) / 10.
    oOther.m_v3Position = qCVec3(-2.0f, -4.0f, 0.0f);
    // The offset (2, 4, 0) is divided by the ground distance 2, not by the 4.47 through space, and
    // (1, 2, 0) x 0.8 gives the result. Its length can therefore exceed 1.
    SteeringTest_ExpectNear(qSteeringSeparation(oDef, oNode, vpOthers), qCVec3(0.8f, 1.6f, 0.0f), "separation height");

    // Security: 0 and 1e-7 never limit; 1 does.
    for (float fSecurity : {0.0f, 1e-7f, 1.0f})
    {
        oDef.m_fSecurity = fSecurity;
        // The input has length 50 and the weight is 1 here, so an unlimited result keeps 50.
        float const fLength = oDef.ApplyWeightAndSecurity(qCVec3(30.0f, 40.0f, 0.0f)).GetNorm();
        EXPECT_NEAR(fLength, fSecurity == 1.0f ? 1.0f : 50.0f, 1e-4f) << fSecurity;
    }
    oDef.m_fSecurity = 0.0f;
    oDef.m_fWeight = 0.0f;
    // The same neighbour gave a push of (0.8, 1.6, 0) above; the weight of 0 alone silences it.
    EXPECT_EQ(qSteeringSeparation(oDef, oNode, vpOthers), qCVec3());
}

TEST(qSteering, ScalarDriveOnTheTargetWithNoBrakeDistanceStaysFinite)
{
    float fValue = 2.0f, fSpeed = 0.5f;
    // Value and target are both 2 and the brake distance is 0, so easing by distance over brake
    // distance would be 0 / 0, a NaN that would stay in value and speed.
    qComputeSteeringTo(fValue, fSpeed, 2.0f, 0.0f, 3.0f, 100.0f, 10.0f, SteeringTest_Step(0.1f));
    EXPECT_TRUE(std::isfinite(fValue) && std::isfinite(fSpeed));
    EXPECT_NEAR(fSpeed, 0.0f, 1e-6f);                   // wanted 0: (0 - 0.5) x 10 x 0.1 = -0.5
    // Elsewhere a brake of 0 keeps the desired speed.
    fValue = 0.0f;
    fSpeed = 0.0f;
    // The target is on the negative side, so the wanted speed is -2, within the limit of 3. Ratio
    // 10 x 0.1 s = 1 closes the whole difference in one step, and the value then moves by the new
    // speed: -2 x 0.1 = -0.2.
    qComputeSteeringTo(fValue, fSpeed, -5.0f, 2.0f, 0.0f, 3.0f, 1000.0f, 10.0f, SteeringTest_Step(0.1f));
    EXPECT_NEAR(fSpeed, -2.0f, 1e-6f);
    EXPECT_NEAR(fValue, -0.2f, 1e-6f);
}

TEST(qSteering, Interception)
{
    // A target already at the pursuer's position takes no time, whatever its velocity.
    EXPECT_EQ(qGetTimeToIntercept(qCVec3(), 2.0f, qCVec3(), qCVec3(1.0f, 0.0f, 0.0f)), 0.0f);
    // A target crossing at right angles at speed 1, pursued at speed 2 from 10 away.
    float const t = qGetTimeToIntercept(qCVec3(), 2.0f, qCVec3(0.0f, 0.0f, 10.0f), qCVec3(1.0f, 0.0f, 0.0f));
    // Where the target is after t. The pursuer must have covered 2t by then: 100 + t^2 = 4t^2, so
    // t is about 5.77 and the distance about 11.55.
    qCVec3 const vMeet = qCVec3(t, 0.0f, 10.0f);
    EXPECT_NEAR(vMeet.GetNorm(), 2.0f * t, 1e-3f);
    qCVec3 vPos, vVel;
    // The force of 100 is limited to 10; over mass 2 and 0.5 s that adds 2.5, which is capped to
    // 1. The position uses the capped velocity: 1 x 0.5 = 0.5.
    qComputeNewPosVelocityFromForce(vPos, vVel, qCVec3(100.0f, 0.0f, 0.0f), 2.0f, 10.0f, 1.0f, SteeringTest_Step(0.5f));
    SteeringTest_ExpectNear(vVel, qCVec3(1.0f, 0.0f, 0.0f), "velocity capped");
    SteeringTest_ExpectNear(vPos, qCVec3(0.5f, 0.0f, 0.0f), "position");
}

TEST(qCSteeringAngleSettings, OlderMinorsLoadTheirLimits)
{
    qCSteeringAngleSettings oSaved;
    // The saved values differ from the defaults, so a field that was not read shows up. 80 also
    // lies above the 50 expected from minor 0.
    oSaved.m_fSteeringRatio = 80.0f;
    oSaved.m_fMaxAcc = 5.0f;
    oSaved.m_bClampToTarget = false;
    qCSteeringAngleSettings oLoaded;
    // The same version in and out leaves the text as saved: a plain round trip, the baseline for
    // the older version below.
    ASSERT_TRUE(SteeringTest_LoadAsMinor(oSaved, oLoaded, "(1.2)", "(1.2)"));
    EXPECT_EQ(oLoaded.m_fSteeringRatio, 80.0f);
    EXPECT_EQ(oLoaded.m_fMaxAcc, 5.0f);
    EXPECT_FALSE(oLoaded.m_bClampToTarget);

    // Minor 0 has no clamp flag: its text stops before it.
    qCMemoryTextStream oOut;
    qCTextSaver oSaver;
    ASSERT_TRUE(oSaver.Open(oOut) && oSaver.ProcessObjectAndPointers(oSaved, "Object"));
    std::string s = oOut.m_sContent.m_sz;
    s.replace(s.find("(1.2)"), 5, "(1.0)");
    // The flag is the last stored value, so the last "b|" begins it. The cut runs to the end of
    // the text and takes what follows the flag as well.
    s.erase(s.rfind("b|"));
    qCMemoryTextStream oIn;
    oIn.m_sContent = s.c_str();
    qCTextLoader oLoader;
    qCSteeringAngleSettings oOld;
    ASSERT_TRUE(oLoader.Open(oIn) && oLoader.ProcessObjectAndPointers(oOld, "Object")) << s;
    // From minor 0 the stored 80 comes back as 50 and the stored acceleration of 5 gives way to
    // the default. The flag, saved as false but absent from this text, keeps its default of true.
    EXPECT_EQ(oOld.m_fSteeringRatio, 50.0f);
    EXPECT_EQ(oOld.m_fMaxAcc, 628.31854f);
    EXPECT_TRUE(oOld.m_bClampToTarget);

    qCSteeringDef oDef;
    oDef.m_bFullCircle = false;
    oDef.m_fSecurity = 2.5f;
    qCSteeringDef oDefLoaded;
    ASSERT_TRUE(SteeringTest_LoadAsMinor(oDef, oDefLoaded, "(1.0)", "(1.0)"));
    EXPECT_FALSE(oDefLoaded.m_bFullCircle);
    EXPECT_EQ(oDefLoaded.m_fSecurity, 2.5f);
}

TEST(qCSteeringDef, DebugDrawShowsACircleOrAFlatCone)
{
    qCRecordingImRenderer oRenderer;
    qCSteeringDef oDef;
    qCGlobalPositioningNode oNode;
    oNode.m_v3Position = qCVec3(1.0f, 0.0f, 2.0f);
    // The node's radius counts once it is marked valid: 10 + 0.5 gives the r10.5 below.
    oNode.m_bRadiusValid = true;
    oNode.m_fRadius = 0.5f;
    oDef.DebugDraw(oRenderer, qCDebugDrawInfo(), oNode, qColors::Green);
    // ASSERT, because the next line reads element 0.
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u);
    // Compares the 26 characters up to the axes and leaves the axes themselves open.
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.substr(0, 26), "Circle (1|0|2) r10.5 axes ");
}

namespace
{
// A text file with one object of the class, written by hand.
template <class T> bool SteeringTest_LoadText(std::string const& a_sClassLine, std::string const& a_sValues, T& a_roLoaded)
{
    // Object=C0 points at Class0, whose base is named by the id that Class1 carries. The values
    // stand one per line with a type mark, f or b, and no field name, so position alone ties them
    // to fields.
    std::string const s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n*Class0=" + a_sClassLine
        + "<[1941868]\n*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n" + a_sValues + "}\n";
    qCMemoryTextStream oIn;
    oIn.m_sContent = s.c_str();
    qCTextLoader oLoader;
    return oLoader.Open(oIn) && oLoader.ProcessObjectAndPointers(a_roLoaded, "Object");
}
} // namespace

TEST(qCSteeringDef, StoredFieldsReadInTheirOrder)
{
    qCSteeringDef oDef;
    // Different numbers per field, so two swapped reads would fail. The full circle flag is stored
    // first, unlike in the editor order, where the angle leads.
    ASSERT_TRUE(SteeringTest_LoadText("qCSteeringDef[205164457](1.0)", "b|=0\nf|=1.5\nf|=7\nf|=0.25\nf|=3\n", oDef));
    EXPECT_FALSE(oDef.m_bFullCircle);
    EXPECT_EQ(oDef.m_fAngle, 1.5f);
    EXPECT_EQ(oDef.m_fRadius, 7.0f);
    EXPECT_EQ(oDef.m_fWeight, 0.25f);
    EXPECT_EQ(oDef.m_fSecurity, 3.0f);

    qCSteeringAngleSettings oSettings;
    ASSERT_TRUE(SteeringTest_LoadText("qCSteeringAngleSettings[205236916](1.2)", "f|=2\nf|=30\nf|=0.5\nf|=12\nb|=0\n", oSettings));
    EXPECT_EQ(oSettings.m_fMaxSpeed, 2.0f);
    EXPECT_EQ(oSettings.m_fMaxAcc, 30.0f);
    EXPECT_EQ(oSettings.m_fBrakeDist, 0.5f);
    EXPECT_EQ(oSettings.m_fSteeringRatio, 12.0f);
    EXPECT_FALSE(oSettings.m_bClampToTarget);
    // Minor 1: no clamp flag, the ratio as stored, the acceleration of today.
    qCSteeringAngleSettings oMinor1;
    // The ratio of 80 survives, where minor 0 brings it down to 50, but the stored acceleration of
    // 30 is still dropped for the default.
    ASSERT_TRUE(SteeringTest_LoadText("qCSteeringAngleSettings[205236916](1.1)", "f|=2\nf|=30\nf|=0.5\nf|=80\n", oMinor1));
    EXPECT_EQ(oMinor1.m_fSteeringRatio, 80.0f);
    EXPECT_EQ(oMinor1.m_fMaxAcc, 628.31854f);
    EXPECT_TRUE(oMinor1.m_bClampToTarget);
}

TEST(qCSteeringDef, EditorFieldsCarryTheirLabelsUnitsAndRanges)
{
    // A value outside a field's range is moved to the nearest bound: 7 rad becomes 6.2831853 and
    // 150 rad/s becomes 100. The radius has no such lower bound at 0 and takes -3 as given.
    struct
    {
        unsigned int uClass;
        char const* szName;
        char const* szLabel;
        qCUnit const* pUnit;
        float fIn, fOut;   // written through the editor
    } const aCases[] = {
        {205164457, "m_fAngle", "Angle", &qCUnit::Rad, 7.0f, 6.28318531f},
        {205164457, "m_fAngle", "Angle", &qCUnit::Rad, -1.0f, 0.0f},
        {205164457, "m_fRadius", "Radius", &qCUnit::M, -3.0f, -3.0f},
        {205164457, "m_fWeight", "Weight", nullptr, 2.0f, 2.0f},
        {205164457, "m_fSecurity", "Security (Max)", nullptr, 0.5f, 0.5f},
        {205236916, "m_fMaxSpeed", "Angle speed", &qCUnit::Rad_S, 150.0f, 100.0f},
        {205236916, "m_fMaxAcc", "Max Angle Acc", &qCUnit::Rad_S2, 20000.0f, 10000.0f},
        {205236916, "m_fBrakeDist", "Brake angle", &qCUnit::Rad, 4.0f, 3.14159265f},
        {205236916, "m_fSteeringRatio", "Weight", nullptr, 0.0f, 0.01f},
        {205236916, "m_fSteeringRatio", "Weight", nullptr, 20.0f, 20.0f},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.szName << " " << c.fIn);
        qCMetaClass const* const p =
            static_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(c.uClass));
        ASSERT_NE(p, nullptr);
        // Stays null when no attribute has the name, which the ASSERT after the loop catches
        // before the field is used.
        qIMetaAttribute const* pField = nullptr;
        for (qIMetaAttribute const* pAttribute : p->GetAttributes())
            if (std::strcmp(pAttribute->GetName().m_sz, c.szName) == 0)
                pField = pAttribute;
        ASSERT_NE(pField, nullptr);
        EXPECT_STREQ(pField->GetLabel().m_sz, c.szLabel);
        // Left in its default state for fields without a unit; Match is then expected to answer 3
        // instead of 0.
        qCUnitConvert oUnit;
        if (c.pUnit)
            oUnit.Set(*c.pUnit);
        EXPECT_EQ(pField->m_oUnit.Match(oUnit), c.pUnit ? 0u : 3u);   // 0: the very unit
        // Untyped and owned by this loop, so the same metaclass must destroy it below. The checks
        // in between are EXPECTs, so a failing one does not skip that.
        void* const pObject = p->CreateObject();
        float fValue = c.fIn;
        qCVariant oValue;
        oValue.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
        // Writing succeeds even when the value has to be moved into range.
        EXPECT_TRUE(pField->SetValue(pObject, oValue, 0xFFFFFFFFu, 0));
        qCVariant oRead;
        pField->_GetValue(pObject, oRead, 0xFFFFFFFFu, 0);
        EXPECT_FLOAT_EQ(oRead.GetValue<float>(), c.fOut);
        p->DestroyObject(pObject);
    }
    // The definition's fields in their editor order.
    qCMetaClass const* const pDef = static_cast<qCMetaClass const*>(qCTRegisterClass<qCSteeringDef>::ms_pMetaClass);
    char const* const aszOrder[] = {"m_fAngle", "m_bFullCircle", "m_fRadius", "m_fWeight", "m_fSecurity"};
    // Guards the indexing below, and also fails when a field is added without updating the order
    // list.
    ASSERT_EQ(pDef->GetAttributes().GetLength(), 5u);
    for (unsigned int u = 0; u < 5; ++u)
        EXPECT_STREQ(pDef->GetAttributes()[u]->GetName().m_sz, aszOrder[u]) << u;
    EXPECT_STREQ(pDef->GetLabel().m_sz, "Steering settings");
    EXPECT_STREQ(qCTRegisterClass<qCSteeringAngleSettings>::ms_pMetaClass->GetLabel().m_sz, "Steering Angle settings");
}
