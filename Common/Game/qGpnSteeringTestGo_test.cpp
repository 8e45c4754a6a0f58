// The finder test's query kinds over nodes at known places, its node cap,
// the steering test's turn limit, and both stored forms.
#include "Common/Game/qGpnSteeringTestGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qRandomGameCall.h"
#include "Common/Game/qPosRotTestFile_testutil.h"
#include "Common/Game/qTestGoDraw_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Drives two level test objects through GameStart, GameUpdate, DebugDraw and GameStop and compares
// the outcome with values worked out by hand. The finder's query and draw cases start with no
// scattered nodes and add four at known places, while the scatter case draws from this fixed
// sequence, which steps by 211 modulo 100000 and so runs alike each time. The steering cases turn
// the object after GameStart, which leaves a gap between current and target heading to close. The
// last cases save and load both objects as text and binary, then read a finder file written by
// hand.
int GpnSteeringTestRand()
{
    static int s_i = 0;
    s_i = (s_i + 211) % 100000;
    return s_i;
}
} // namespace

// The counts follow from the distances 3, 3, 4 and 8. The ring from 1 to 5 takes the first three.
// The cone opens 45 degrees to each side, which leaves out the nodes behind and at the side, and
// its range of 5 leaves out the one at 8. The line reaches 10 ahead and 2.5 to each side, so it
// takes 3 and 8; the side node's nearest edge is at 4 - 0.5 = 3.5, outside.
TEST(qCGpnTestGo, EachQueryKindFindsItsNodes)
{
    struct Case
    {
        char const* m_szName;
        int m_iTestId;
        float m_fMax;
        unsigned int m_uFound;
    };
    // Nodes of radius 0.5 at 3 ahead, 3 behind, 4 to the side and 8 ahead; the object faces +Z.
    for (Case const& c : {Case{"around 1..5", 0, 5.0f, 3u}, Case{"cone of 90 degrees", 1, 5.0f, 1u},
                          Case{"cone with max radius 0", 1, 0.0f, 0u}, Case{"line of 10, width 5", 2, 5.0f, 2u},
                          Case{"oriented box: no query", 3, 5.0f, 0u}, Case{"unknown kind: no query", 7, 5.0f, 0u}})
    {
        qCGpnTestGo oTest;
        // Set before GameStart, which scatters this many nodes: with 0, just the four added below
        // can be found.
        oTest.m_uGpnCount = 0;
        oTest.m_iGpnTestId = c.m_iTestId;
        oTest.m_fAroundRadiusMax = c.m_fMax;
        oTest.GameStart();
        for (qCVec3 const& v : {qCVec3(0.0f, 0.0f, 3.0f), qCVec3(0.0f, 0.0f, -3.0f), qCVec3(4.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 8.0f)})
        {
            auto pNode = std::make_unique<qCGlobalPositioningNode>();
            pNode->m_v3Position = v;
            // The fields are written directly, so each valid flag is raised by hand along with its
            // value.
            pNode->m_bPositionValid = true;
            pNode->m_fRadius = 0.5f;
            pNode->m_bRadiusValid = true;
            oTest.m_oRoot.AddGpn(*pNode);
            // Moving the unique_ptr leaves the node at the same heap address, so the reference
            // given to the root one line earlier still names it.
            oTest.m_vpNodes.push_back(std::move(pNode));
        }
        qSTime t;
        t.m_fDelta = 1.0f / 60.0f;
        oTest.GameUpdate(t);
        EXPECT_EQ(oTest.m_vpResults.GetLength(), c.m_uFound) << c.m_szName;
        oTest.GameStop();
        // Stopping must empty the results together with the nodes, since the result pointers would
        // otherwise outlive what they point at.
        EXPECT_EQ(oTest.m_vpResults.GetLength(), 0u) << c.m_szName;
        EXPECT_TRUE(oTest.m_vpNodes.empty());
    }
}

// Each expected string lists the draws in order, with repeats folded into a count. A cone with
// inner radius 1 gives two sectors of 18 lines, hence x36; inner radius 0 drops the inner shape,
// hence x18. After the shape comes one circle of the node's own radius 0.5 per node found.
TEST(qCGpnTestGo, DrawsTheQueryShapeAndTheFoundNodesInRed)
{
    struct Case
    {
        char const* m_szName;
        int m_iTestId;
        float m_fMin, m_fMax;
        char const* m_szDrawn;
    };
    // The nodes of the query test; the object faces +Z from the origin.
    Case const aCases[] = {
        {"around: both rings, three nodes", 0, 1.0f, 5.0f, "Circle r1 c(1 0 0 1); Circle r5 c(1 0 0 1); Circle r0.5 c(1 0 0 1) x3"},
        {"around from 0: the outer ring only", 0, 0.0f, 5.0f, "Circle r5 c(1 0 0 1); Circle r0.5 c(1 0 0 1) x3"},
        {"cone: two sectors of 18 lines, one node", 1, 1.0f, 5.0f, "LineWC c(1 0 0 1) x36; Circle r0.5 c(1 0 0 1)"},
        {"cone from 0: one sector", 1, 0.0f, 5.0f, "LineWC c(1 0 0 1) x18; Circle r0.5 c(1 0 0 1)"},
        {"line: the rectangle, two nodes", 2, 1.0f, 5.0f, "Line c(1 0 0 1) x4; Circle r0.5 c(1 0 0 1) x2"},
        {"oriented box: nothing", 3, 1.0f, 5.0f, ""},
        {"unknown kind: nothing", 7, 1.0f, 5.0f, ""},
    };
    for (Case const& c : aCases)
    {
        qCGpnTestGo oTest;
        oTest.m_uGpnCount = 0;
        oTest.m_iGpnTestId = c.m_iTestId;
        oTest.m_fAroundRadiusMin = c.m_fMin;
        oTest.m_fAroundRadiusMax = c.m_fMax;
        oTest.GameStart();
        for (qCVec3 const& v : {qCVec3(0.0f, 0.0f, 3.0f), qCVec3(0.0f, 0.0f, -3.0f), qCVec3(4.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 8.0f)})
        {
            auto pNode = std::make_unique<qCGlobalPositioningNode>();
            pNode->m_v3Position = v;
            pNode->m_bPositionValid = true;
            pNode->m_fRadius = 0.5f;
            pNode->m_bRadiusValid = true;
            oTest.m_oRoot.AddGpn(*pNode);
            oTest.m_vpNodes.push_back(std::move(pNode));
        }
        qSTime t;
        t.m_fDelta = 1.0f / 60.0f;
        // The update has to run before the drawing, because the node circles are taken from the
        // results it leaves behind.
        oTest.GameUpdate(t);
        qCRecordingImRenderer oRenderer;
        oTest.DebugDraw(oRenderer, qCDebugDrawInfo());
        EXPECT_EQ(qTestDrawSummary(oRenderer), c.m_szDrawn) << c.m_szName;
        if (c.m_iTestId == 0)
        {
            // With a start position of 0, rfind can match at index 0 alone, so the result 0 means
            // that the logged line begins with this text.
            EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.rfind("Circle (0|0|0) r", 0), 0u) << "flat, around the object";
            EXPECT_NE(oRenderer.m_vDrawn[0].m_sLine.find("axes (1|0|0)(0|0|1)"), std::string::npos) << oRenderer.m_vDrawn[0].m_sLine;
        }
        if (c.m_iTestId == 1)
        {
            // Each sector starts along its edge at the full angle's half: pi/4 off +Z, as long as its radius.
            qCVec3 const v = oRenderer.m_vDrawn[0].m_vPoints[1];
            // The inner sector is drawn first when there is one: a minimum of 1 gives length 1, a
            // minimum of 0 leaves just the outer sector with length 5.
            EXPECT_NEAR(std::sqrt(v.m_fX * v.m_fX + v.m_fZ * v.m_fZ), c.m_fMin > 0.0f ? c.m_fMin : c.m_fMax, 1e-5f);
            // At 45 degrees off +Z the X and Z parts are equal in size; fabs accepts either edge
            // as the starting one.
            EXPECT_NEAR(std::fabs(v.m_fX), v.m_fZ, 1e-5f);
        }
        if (c.m_iTestId == 2)
        {
            // Half the width to each side, the line's length ahead.
            EXPECT_EQ(oRenderer.m_vDrawn[0].m_vPoints[0], qCVec3(-2.5f, 0.0f, 0.0f));
            // The end points walk round the rectangle from the near left corner: near right, far
            // right, far left and back to the start, so the four lines close.
            EXPECT_EQ(oRenderer.m_vDrawn[0].m_vPoints[1], qCVec3(2.5f, 0.0f, 0.0f));
            EXPECT_EQ(oRenderer.m_vDrawn[1].m_vPoints[1], qCVec3(2.5f, 0.0f, 10.0f));
            EXPECT_EQ(oRenderer.m_vDrawn[2].m_vPoints[1], qCVec3(-2.5f, 0.0f, 10.0f));
            EXPECT_EQ(oRenderer.m_vDrawn[3].m_vPoints[1], qCVec3(-2.5f, 0.0f, 0.0f));
        }
        oTest.GameStop();
    }
}

TEST(qSGpnTestId, LabelsOfTheKindsAndOfNone)
{
    struct Case
    {
        int m_iValue;
        char const* m_szLabel;
    };
    for (Case const& c : {Case{-1, "(None)"}, Case{0, "GpnAround"}, Case{1, "GpnInCone"}, Case{2, "GpnInLine"}, Case{3, "GpnInOBox"},
                          Case{4, nullptr}, Case{-2, nullptr}})
    {
        char const* const szLabel = qSGpnTestId::GetLabel(c.m_iValue);
        // Values outside the kinds, such as 4 and -2, must give a null pointer, which is checked
        // as a pointer and not as text.
        if (c.m_szLabel)
        {
            EXPECT_STREQ(szLabel, c.m_szLabel) << c.m_iValue;
        }
        else
        {
            EXPECT_EQ(szLabel, nullptr) << c.m_iValue;
        }
    }
}

// The second count, 0xFFFFFFFF, stands for a damaged or hostile data value: GameStart must stop at
// c_uMaxGpnCount, 10000, while 5 passes unchanged.
TEST(qCGpnTestGo, ScattersItsNodesAndCapsACountFromData)
{
    int (*const pfPrevious)() = g_pfGameCallRand;
    g_pfGameCallRand = &GpnSteeringTestRand;
    for (unsigned int uCount : {5u, 0xFFFFFFFFu})
    {
        qCGpnTestGo oTest;
        // Away from the origin, so that a scatter around (0, 0, 0) instead of around the object
        // would fail the distance check.
        oTest.SetInitialPos(qCVec3(10.0f, 0.0f, 10.0f));
        oTest.m_uGpnCount = uCount;
        oTest.GameStart();
        EXPECT_EQ(oTest.m_vpNodes.size(), uCount == 5u ? 5u : 10000u);
        for (auto const& pNode : oTest.m_vpNodes)
        {
            float const fX = pNode->m_v3Position.m_fX - 10.0f, fZ = pNode->m_v3Position.m_fZ - 10.0f;
            // Distance is measured in the XZ plane; the small margin absorbs rounding from adding
            // the offset to 10 and subtracting it again.
            ASSERT_LE(std::sqrt(fX * fX + fZ * fZ), oTest.m_fGpnSpawnRadius + 1e-4f);
        }
        oTest.GameStop();
    }
    g_pfGameCallRand = pfPrevious;
}

TEST(qCSteeringTestGo, TurnsAtMostMaxSpeedTimesDeltaAndReachesTheHeading)
{
    qCSteeringTestGo oTest;
    oTest.GameStart();
    EXPECT_NEAR(oTest.m_oSteeringAngle.m_fCurAngle, 0.0f, 1e-6f);
    qCQuaternion q;
    // Turning +Z onto +X about the Y axis gives a heading h with (sin h, 0, cos h) = (1, 0, 0), so
    // h is pi/2, about 1.5708.
    q.SetRotationFromTo(qCVec3(0.0f, 0.0f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f));
    // Set after GameStart, which has already put the current angle at heading 0; the updates now
    // have a quarter turn to make.
    oTest.SetInitialRot(q);
    float const fHeading = oTest.ComputeHeading();
    EXPECT_NEAR(fHeading, 1.5707964f, 1e-5f);
    qSTime t;
    t.m_fDelta = 1.0f / 60.0f;
    float fPrevious = oTest.m_oSteeringAngle.m_fCurAngle;
    // 300 steps of 1/60 s are 5 seconds of turning, and the speed limit is checked at each step,
    // not just at the end.
    for (int i = 0; i < 300; ++i)
    {
        oTest.GameUpdate(t);
        float const fTurn = std::fabs(oTest.m_oSteeringAngle.m_fCurAngle - fPrevious);
        ASSERT_LE(fTurn, oTest.m_oSteeringAngleSettings.m_fMaxSpeed * t.m_fDelta + 1e-5f) << i;
        fPrevious = oTest.m_oSteeringAngle.m_fCurAngle;
    }
    // The current angle only approaches the heading, so it gets the wider tolerance; the target is
    // the heading itself.
    EXPECT_NEAR(oTest.m_oSteeringAngle.m_fCurAngle, fHeading, 1e-3f);
    EXPECT_NEAR(oTest.m_oSteeringAngle.m_fTargetAngle, fHeading, 1e-5f);
    oTest.GameStop();
}

TEST(qCSteeringTestGo, DrawsTheTargetHeadingGreenAndTheCurrentOneRed)
{
    qCSteeringTestGo oTest;
    oTest.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oTest.GameStart();
    qCQuaternion q;
    q.SetRotationFromTo(qCVec3(0.0f, 0.0f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f));
    oTest.SetInitialRot(q);
    qSTime t;
    // A single step of 0.1 s leaves the current angle strictly between 0 and the target, so the
    // two lines drawn below differ.
    t.m_fDelta = 0.1f;
    oTest.GameUpdate(t);
    float const fCurrent = oTest.m_oSteeringAngle.m_fCurAngle;
    ASSERT_GT(fCurrent, 0.0f);
    ASSERT_LT(fCurrent, 1.5f);
    qCRecordingImRenderer oRenderer;
    oTest.DebugDraw(oRenderer, qCDebugDrawInfo());
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 2u) << oRenderer.Log();
    // The target heading pi/2 points along +X, so a unit line from (1, 2, 3) ends at (2, 2, 3).
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine, "Line (1|2|3) (2|2|3) c(0 1 0 1) [WDT s1]");
    EXPECT_EQ(oRenderer.m_vDrawn[1].m_sLine, "Line (1|2|3) " + qCRecordingImRenderer::V(qCVec3(1.0f + std::sin(fCurrent), 2.0f,
                                                                                               3.0f + std::cos(fCurrent)))
                                                 + " c(1 0 0 1) [WDT s1]");
    oTest.GameStop();
}

TEST(qCGpnSteeringTestGo, StoredForms)
{
    qCGpnTestGo oFinder;
    // The finder's values here differ from their defaults (0, 5, false and 10), so a field lost in
    // saving or loading shows up.
    oFinder.m_iGpnTestId = 2;
    oFinder.m_uGpnCount = 7;
    oFinder.m_bIgnoreGpnRadius = true;
    oFinder.m_fLineLength = 12.0f;
    qCSteeringTestGo oSteering;
    oSteering.m_oSteeringAngleSettings.m_fMaxSpeed = 1.25f;
    std::string const sFinder = qTestSaveText(oFinder), sSteering = qTestSaveText(oSteering);
    std::vector<unsigned char> const vFinder = qTestSaveBinary(oFinder), vSteering = qTestSaveBinary(oSteering);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCGpnTestGo oFinderLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vFinder, oFinderLoaded) : qTestLoadText(sFinder, oFinderLoaded)) << sFinder;
        EXPECT_EQ(oFinderLoaded.m_iGpnTestId, 2);
        EXPECT_EQ(oFinderLoaded.m_uGpnCount, 7u);
        EXPECT_TRUE(oFinderLoaded.m_bIgnoreGpnRadius);
        EXPECT_EQ(oFinderLoaded.m_fLineLength, 12.0f);
        qCSteeringTestGo oSteeringLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vSteering, oSteeringLoaded) : qTestLoadText(sSteering, oSteeringLoaded))
            << sSteering;
        EXPECT_EQ(oSteeringLoaded.m_oSteeringAngleSettings.m_fMaxSpeed, 1.25f);
        // The steering angle refers to its settings by pointer; after loading it must point into
        // the loaded object, not into the one that was saved.
        EXPECT_EQ(oSteeringLoaded.m_oSteeringAngle.m_pSettings, &oSteeringLoaded.m_oSteeringAngleSettings);
    }
}

// A file this code did not write, each of the finder's fields its own value:
// two fields swapped in the reader fail here.
TEST(qCGpnTestGo, AHandWrittenFileFillsEachField)
{
    // The stored order is not the declaration order: the count comes first, then radius and spawn
    // radius, and the kind is fourth. The fractions are exact in binary, so the floats can be
    // compared with EXPECT_EQ.
    std::string const sFile = qPosRotHandWrittenFile("qCGpnTestGo[212918515](1.0)", {},
                                                     "u|=7\nf|=0.25\nf|=12\ni|=2\nb|=1\nf|=1.5\nf|=6\nf|=0.75\nf|=14\n");
    qCGpnTestGo o;
    ASSERT_TRUE(qTestLoadText(sFile, o)) << sFile;
    EXPECT_EQ(o.m_uGpnCount, 7u);
    EXPECT_EQ(o.m_fGpnRadius, 0.25f);
    EXPECT_EQ(o.m_fGpnSpawnRadius, 12.0f);
    EXPECT_EQ(o.m_iGpnTestId, 2);
    EXPECT_TRUE(o.m_bIgnoreGpnRadius);
    EXPECT_EQ(o.m_fAroundRadiusMin, 1.5f);
    EXPECT_EQ(o.m_fAroundRadiusMax, 6.0f);
    EXPECT_EQ(o.m_fConeAngle, 0.75f);
    EXPECT_EQ(o.m_fLineLength, 14.0f);
}
