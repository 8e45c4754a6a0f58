// The avoidance test objects: agents with and without the scene object, two
// agents crossing (against a recorded trace), the arrived agent's node, the stand-alone test skipping its
// own node and capping its node count, the scene object or an agent destroyed
// first, and the stored forms at each minor.
#include "Common/Game/qRVOTestGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Game/qPosRotTestFile_testutil.h"
#include "Common/Game/qTestGoDraw_testutil.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Tests the avoidance objects by running them in small scenes and by loading saved or hand-written
// data. The walking tests add a scene object and agents, start whatever the scene has not started,
// step at 60 frames a second and inspect positions, drawn shapes and the contents of the node
// root. The stand-alone object is driven directly, with a fixed random sequence in place of the
// game's. The storage tests save an object, edit the text into older minors and check that later
// fields still land in the right members. Objects on the stack are taken out of their scene by
// hand before they go out of scope.
float RVOTestFlatDistance(qCVec3 const& a_vA, qCVec3 const& a_vB)
{
    return std::sqrt((a_vA.m_fX - a_vB.m_fX) * (a_vA.m_fX - a_vB.m_fX) + (a_vA.m_fZ - a_vB.m_fZ) * (a_vA.m_fZ - a_vB.m_fZ));
}

int RVOTestRand()
{
    // The counter is never reset, so a later case continues the sequence instead of repeating it.
    // The first draws are 337, 674 and 1011; the code under test keeps the last three digits, so
    // the first node gets angle fraction 0.337, distance fraction 0.674 and heading fraction
    // 0.011.
    static int s_i = 0;
    s_i = (s_i + 337) % 100000;
    return s_i;
}
} // namespace

TEST(qCRVOTestAgentGo, WalksAvoidsAndStopsOnlyWithTheSceneObject)
{
    struct Case
    {
        char const* m_szName;
        bool m_bSceneObject;
    };
    for (Case const& c : {Case{"no scene object: never moves", false}, Case{"scene object: both cross and arrive", true}})
    {
        qCGameCallTestScene oScene;
        qCRVOTestSceneGo oSceneGo;
        qCRVOTestAgentGo oA, oB;
        oA.SetInitialPos(qCVec3(-5.0f, 0.0f, 0.0f));
        oA.m_v3Target = qCVec3(5.0f, 0.0f, 0.0f);
        oB.SetInitialPos(qCVec3(5.0f, 0.0f, 0.0f));
        oB.m_v3Target = qCVec3(-5.0f, 0.0f, 0.0f);
        // Added before the agents, which look for it in their GameStart. Left out, it still exists
        // as a local, but an agent searching the scene cannot find it.
        if (c.m_bSceneObject)
            oScene.AddGameObject(oSceneGo);
        oScene.AddGameObject(oA);
        oScene.AddGameObject(oB);
        oScene.GameStart();
        // Starts whatever the scene's own GameStart left unstarted, the scene object ahead of the
        // agents. In the first case this also starts oSceneGo although it is not part of the
        // scene.
        for (qCGameObject* p : {static_cast<qCGameObject*>(&oSceneGo), static_cast<qCGameObject*>(&oA), static_cast<qCGameObject*>(&oB)})
            if (!p->IsGameStarted())
                p->GameStart();
        EXPECT_EQ(oA.m_pComputer != nullptr, c.m_bSceneObject) << c.m_szName;
        // The closest distance starts far above any real one, so the first frame replaces it.
        float fClosest = 1e9f, fSwerve = 0.0f;
        std::ostringstream oTrace;
        // 600 frames at 1/60 are ten seconds. The targets are 10 units away and the default top
        // speed is 5, so about two seconds would do for an unhindered walk; the rest is room for
        // the detour and for slowing down.
        for (int i = 0; i < 600; ++i)
        {
            oScene.Update(1.0f / 60.0f);
            fClosest = std::min(fClosest, RVOTestFlatDistance(oA.m_v3Position, oB.m_v3Position));
            // Starts and targets lie on the x axis, so the z of an agent is exactly how far it has
            // stepped aside.
            fSwerve = std::max(fSwerve, std::fabs(oA.m_v3Position.m_fZ));
            // True for i of 9, 19 and so on up to 599, which gives 60 lines labelled 10 to 600.
            if (i % 10 == 9)
            {
                char ac[96];
                std::snprintf(ac, sizeof(ac), "%3d A %7.3f %7.3f B %7.3f %7.3f\n", i + 1, static_cast<double>(oA.m_v3Position.m_fX),
                              static_cast<double>(oA.m_v3Position.m_fZ), static_cast<double>(oB.m_v3Position.m_fX),
                              static_cast<double>(oB.m_v3Position.m_fZ));
                oTrace << ac;
            }
        }
        if (!c.m_bSceneObject)
        {
            // Exact comparison is fine: the position is copied from the initial one and no step is
            // registered to change it.
            EXPECT_EQ(oA.m_v3Position.m_fX, -5.0f) << c.m_szName;
            EXPECT_EQ(oB.m_v3Position.m_fX, 5.0f) << c.m_szName;
            // Still the value set in GameStart, not the outcome of a walk.
            EXPECT_TRUE(oA.m_bArrived) << c.m_szName;
        }
        else
        {
            // Being near the target is checked apart from m_bArrived, which depends on speed only.
            EXPECT_LT(RVOTestFlatDistance(oA.m_v3Position, oA.m_v3Target), 1.0f) << c.m_szName;
            EXPECT_LT(RVOTestFlatDistance(oB.m_v3Position, oB.m_v3Target), 1.0f) << c.m_szName;
            EXPECT_GT(fSwerve, 0.1f) << "they step aside rather than walk through each other";
            // Two circles of radius 1 touch at a centre distance of 2, so this limit allows a
            // slight overlap but no passing through.
            EXPECT_GT(fClosest, 1.0f) << "two agents of radius 1 never overlap deeply";
            // The whole walk, every tenth frame (x, z of each agent), as a person
            // checked it once: they meet near the middle, step aside to opposite
            // sides and end on each other's start.
            std::string const sPath = std::string(Q_TEST_SOURCE_DIR) + "/testdata/RVOCrossingTrace.txt";
            // Compares positions rounded to three decimals, so a change to the integration order
            // or to the steering shows up here even if both agents still arrive.
            EXPECT_EQ(oTrace.str(), qReferenceText(sPath, oTrace.str()));
            // Arrived: still a node of the root others avoid, but without a velocity.
            EXPECT_TRUE(oA.m_bArrived);
            // Published by _GpnUpdate as the opposite of m_bArrived.
            EXPECT_FALSE(oA.m_oNode.m_bVelocityValid);
            qCGpnConstPtrVector vpNodes;
            oSceneGo.m_oRoot.GetAllGpn(vpNodes, nullptr);
            // Both agents are still in the root; arriving does not remove a node.
            EXPECT_EQ(vpNodes.GetLength(), 2u);
        }
        // Stopped before the root is inspected, since it is GameStop that takes the nodes out.
        oA.GameStop();
        oB.GameStop();
        oScene.GameStop();
        EXPECT_EQ(oA.m_pComputer, nullptr);
        qCGpnConstPtrVector vpAfter;
        oSceneGo.m_oRoot.GetAllGpn(vpAfter, nullptr);
        // With the scene object this shows that both nodes were removed; without it the root never
        // received any.
        EXPECT_EQ(vpAfter.GetLength(), 0u) << c.m_szName;
        oScene.RemoveGameObject(oB);
        oScene.RemoveGameObject(oA);
        if (c.m_bSceneObject)
            oScene.RemoveGameObject(oSceneGo);
    }
}

TEST(qCRVOTestAgentGo, DrawsItsCirclesThenTheComputerAndItsWayByTheInfosFlags)
{
    struct Case
    {
        char const* m_szName;
        bool m_bSceneObject, m_bSecond, m_bAlternate;
        bool m_bComputer;                           // the computer's own drawing follows the circles
        char const* m_szTail;
    };
    // Blue is the way to the target, green the acceleration and red the velocity. The strings are
    // named locals because the cases below keep only pointers into them.
    std::string const sBlue = "Line c(0 0 1 1)", sWay = "Line c(0 0 1 1); Line c(0 1 0 1); Line c(1 0 0 1)";
    Case const aCases[] = {
        {"no scene object, every flag: circles only", false, true, true, false, ""},
        {"plain: the way to the target", true, false, false, false, sBlue.c_str()},
        {"second emphasis: the computer, then the way", true, true, false, true, sBlue.c_str()},
        {"alternate: the node's way, acceleration, velocity", true, false, true, false, sWay.c_str()},
        {"both", true, true, true, true, sWay.c_str()},
    };
    for (Case const& c : aCases)
    {
        qCGameCallTestScene oScene;
        qCRVOTestSceneGo oSceneGo;
        // Differs from the fallback radius of 1, so the first circle tells whether the scene
        // object's value was used.
        oSceneGo.m_fRadius = 1.5f;
        qCRVOTestAgentGo oAgent, oOther;
        oAgent.SetInitialPos(qCVec3(-5.0f, 0.0f, 0.0f));
        oAgent.m_v3Target = qCVec3(5.0f, 0.0f, 0.0f);
        // Half a unit off the axis, so the two do not meet exactly head-on.
        oOther.SetInitialPos(qCVec3(5.0f, 0.0f, 0.5f));
        oOther.m_v3Target = qCVec3(-5.0f, 0.0f, 0.0f);
        if (c.m_bSceneObject)
            oScene.AddGameObject(oSceneGo);
        oScene.AddGameObject(oAgent);
        oScene.AddGameObject(oOther);
        oScene.GameStart();
        for (qCGameObject* p : {static_cast<qCGameObject*>(&oSceneGo), static_cast<qCGameObject*>(&oAgent), static_cast<qCGameObject*>(&oOther)})
            if (!p->IsGameStarted())
                p->GameStart();
        // Half a second: long enough to leave the start, too short to arrive, so velocity and
        // acceleration are worth drawing.
        for (int i = 0; i < 30; ++i)
            oScene.Update(1.0f / 60.0f);
        qCDebugDrawInfo oInfo;
        oInfo.m_bSecondaryEmphasis = c.m_bSecond;
        oInfo.m_bAlternateMode = c.m_bAlternate;
        qCRecordingImRenderer oRenderer;
        oAgent.DebugDraw(oRenderer, oInfo);
        // The agent's own circle comes first in every case, then the target's at radius 0.5.
        std::string sExpected = c.m_bSceneObject ? "Circle r1.5 c(0 0 1 1)" : "Circle r1 c(0 0 1 1)";
        sExpected += "; Circle r0.5 c(0.5 0.5 1 1)";
        // The expected middle part is recorded from the computer itself. The test thus checks that
        // its drawing appears, and at which place in the order, not what it looks like.
        if (c.m_bComputer)
        {
            qCRecordingImRenderer oComputer;
            oAgent.m_pComputer->DebugDraw(oComputer);
            // An empty recording would add nothing to compare and hide a missing call.
            ASSERT_FALSE(oComputer.m_vDrawn.empty());
            sExpected += "; " + qTestDrawSummary(oComputer);
        }
        if (*c.m_szTail)
            sExpected += std::string("; ") + c.m_szTail;
        EXPECT_EQ(qTestDrawSummary(oRenderer), sExpected) << c.m_szName;
        // Shown where it walks, not where the level put it.
        EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.rfind("Circle " + qCRecordingImRenderer::V(oAgent.m_v3Position), 0), 0u)
            << c.m_szName << ": " << oRenderer.m_vDrawn[0].m_sLine;
        if (c.m_bSceneObject)
        {
            // Confirms that the agent has moved; otherwise the check above could not tell the
            // simulated position from the placed one.
            EXPECT_NE(oAgent.m_v3Position.m_fX, -5.0f) << c.m_szName;
            // The way is the last shape in plain mode and the third from last in alternate mode.
            // With two circles and one line the index is 3 - 1 = 2.
            size_t const uTail = oRenderer.m_vDrawn.size() - (c.m_bAlternate ? 3 : 1);
            qCVec3 const& vFrom = oRenderer.m_vDrawn[uTail].m_vPoints[0];
            // Alternate mode starts its lines at the published node, plain mode at the simulated
            // position.
            EXPECT_EQ(vFrom, c.m_bAlternate ? oAgent.m_oNode.m_v3Position : oAgent.m_v3Position) << c.m_szName;
            EXPECT_EQ(oRenderer.m_vDrawn[uTail].m_vPoints[1], oAgent.m_v3Target) << c.m_szName;
            if (c.m_bAlternate)
            {
                EXPECT_EQ(oRenderer.m_vDrawn[uTail + 1].m_vPoints[1], vFrom + oAgent.m_v3Acceleration) << c.m_szName;
                EXPECT_EQ(oRenderer.m_vDrawn[uTail + 2].m_vPoints[1], vFrom + oAgent.m_v3IntegratedVelocity) << c.m_szName;
                // A zero velocity would make the line end where it starts, and the comparison
                // above would prove little.
                EXPECT_NE(oAgent.m_v3IntegratedVelocity, qCVec3::Null) << c.m_szName;
            }
        }
        oAgent.GameStop();
        oOther.GameStop();
        oScene.GameStop();
        oScene.RemoveGameObject(oOther);
        oScene.RemoveGameObject(oAgent);
        if (c.m_bSceneObject)
            oScene.RemoveGameObject(oSceneGo);
    }
}

TEST(qCRVOTestGo, SkipsItsOwnNodeAndCapsTheNodeCount)
{
    // The draw function is a global pointer, so the previous one is kept and put back at the end.
    int (*const pfPrevious)() = g_pfGameCallRand;
    g_pfGameCallRand = &RVOTestRand;
    struct Case
    {
        char const* m_szName;
        unsigned int m_uCount;
        size_t m_uSpawned;
    };
    // No nodes, a few, and the largest unsigned value, which has to come out as the limit of
    // 10000.
    for (Case const& c : {Case{"own node only", 0u, 0u}, Case{"three", 3u, 3u}, Case{"count from data capped", 0xFFFFFFFFu, 10000u}})
    {
        qCRVOTestGo oTest;
        oTest.m_uGpnCount = c.m_uCount;
        // Called directly, with no game scene around it: the object brings its own root and needs
        // no scheduler.
        oTest.GameStart();
        EXPECT_EQ(oTest.m_vpSpawned.size(), c.m_uSpawned) << c.m_szName;
        // The largest distance fraction is 0.999, so a node lies at most 9.99 from the centre at
        // the default spawn radius of 10; the tolerance covers float rounding.
        for (auto const& pNode : oTest.m_vpSpawned)
            ASSERT_LE(RVOTestFlatDistance(pNode->m_v3Position, oTest.GetInitialPos()), oTest.m_fGpnSpawnRadius + 1e-4f);
        qSTime t;
        t.m_fDelta = 1.0f / 60.0f;
        oTest.GameUpdate(t);
        // One more than was spawned, because the object's own node is in the root as well.
        EXPECT_EQ(oTest.m_vpNodes.GetLength(), c.m_uSpawned + 1) << c.m_szName;
        // It shows the computer's result and nothing of its own.
        qCRecordingImRenderer oDrawn, oComputer;
        oTest.DebugDraw(oDrawn, qCDebugDrawInfo());
        oTest.m_oComputer.DebugDraw(oComputer);
        EXPECT_FALSE(oDrawn.m_vDrawn.empty()) << c.m_szName;
        EXPECT_EQ(oDrawn.Log(), oComputer.Log()) << c.m_szName;
        if (c.m_uCount == 0)
        {
            // Alone with its own node: the target velocity, straight ahead.
            EXPECT_NEAR(oTest.GetLastBestVelocity().m_fZ, oTest.m_fTestTargetSpeed, 1e-3f);
            EXPECT_NEAR(oTest.GetLastBestVelocity().m_fX, 0.0f, 1e-3f);
        }
        oTest.GameStop();
        EXPECT_TRUE(oTest.m_vpSpawned.empty());
    }
    g_pfGameCallRand = pfPrevious;
}

TEST(qCRVOTestSceneGo, StoredFormAtEachMinor)
{
    // Each field gets a value other than its default, so one that is not stored or not read shows
    // up after loading.
    qCRVOTestSceneGo oSource;
    oSource.m_fRadius = 2.0f;
    oSource.m_fVelocityMax = 7.0f;
    oSource.m_oTargetSteering.m_fRadius = 3.0f;
    oSource.m_fMinSteeringToMove = 4.0f;
    oSource.m_fMinSpeedToMove = 6.0f;
    oSource.m_fMaxSteeringToStop = 0.25f;
    oSource.m_fMaxSpeedToStop = 0.5f;
    oSource.m_oRVOSettings.m_fSideWeight = 9.0f;
    std::string const sText = qTestSaveText(oSource);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCRVOTestSceneGo oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded)) << sText;
        EXPECT_EQ(oLoaded.m_fRadius, 2.0f);
        EXPECT_EQ(oLoaded.m_fVelocityMax, 7.0f);
        EXPECT_EQ(oLoaded.m_oTargetSteering.m_fRadius, 3.0f);
        EXPECT_EQ(oLoaded.m_fMinSteeringToMove, 4.0f);
        EXPECT_EQ(oLoaded.m_fMinSpeedToMove, 6.0f);
        EXPECT_EQ(oLoaded.m_fMaxSteeringToStop, 0.25f);
        EXPECT_EQ(oLoaded.m_fMaxSpeedToStop, 0.5f);
        EXPECT_EQ(oLoaded.m_oRVOSettings.m_fSideWeight, 9.0f);
    }
    // Minor 2: no minimum speed to move (the one float before the two stop values).
    std::string sMinor2 = qTestReplace(sText, "qCRVOTestSceneGo[213634110](1.3)", "qCRVOTestSceneGo[213634110](1.2)");
    // The value 6 was given to the minimum speed alone, so its line can be found by its text. Only
    // that float goes; the stop values behind it must still load correctly.
    sMinor2 = qTestReplace(sMinor2, "f|=6\n", "");
    qCRVOTestSceneGo oMinor2;
    ASSERT_TRUE(qTestLoadText(sMinor2, oMinor2)) << sMinor2;
    // Missing from the stream, so the member default of 1 stays.
    EXPECT_EQ(oMinor2.m_fMinSpeedToMove, 1.0f);
    EXPECT_EQ(oMinor2.m_fMaxSpeedToStop, 0.5f);
    EXPECT_EQ(oMinor2.m_fVelocityMax, 7.0f);
    // Minor 0: the settings only.
    std::string sMinor0 = qTestReplace(sText, "qCRVOTestSceneGo[213634110](1.3)", "qCRVOTestSceneGo[213634110](1.0)");
    // Cuts from the radius and maximum velocity onward, recognised by their values 2 and 7, and
    // closes the object again.
    sMinor0 = sMinor0.substr(0, sMinor0.find("f|=2\nf|=7\n")) + "}\n";
    qCRVOTestSceneGo oMinor0;
    ASSERT_TRUE(qTestLoadText(sMinor0, oMinor0)) << sMinor0;
    // The settings are read at every minor, while the fields behind the cut keep their defaults.
    EXPECT_EQ(oMinor0.m_oRVOSettings.m_fSideWeight, 9.0f);
    EXPECT_EQ(oMinor0.m_fRadius, 1.0f);
    EXPECT_EQ(oMinor0.m_fMaxSpeedToStop, 0.1f);
    // Cut short: refused.
    qCRVOTestSceneGo oShort;
    // The class line still says minor 3 but the last two floats are gone, so Serialize fails on
    // the first of them and the load has to report it.
    EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "f|=0.25\nf|=0.5\n", ""), oShort));
}

TEST(qCRVOTestAgentGo, StoredFormAtEachMinor)
{
    qCRVOTestAgentGo oSource;
    oSource.m_v3Target = qCVec3(1.0f, 2.0f, 3.0f);
    std::string const sText = qTestSaveText(oSource);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCRVOTestAgentGo oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded)) << sText;
        EXPECT_EQ(oLoaded.m_v3Target.m_fZ, 3.0f);
    }
    // Minors 3 and 4 hold steering settings and two floats before the target,
    // minor 3 three more floats after it: all read and dropped.
    std::string const sClasses = qTestReplace(sText, "*Classes=8\n", "*Classes=9\n");
    // The old form contains a class that the current one does not use. It is appended as number 8,
    // and the class count goes from 8 to 9 to match.
    std::string const sWithDef = qTestReplace(sClasses, "*Class7=qISerializable[1941868](1.0)\n",
                                              "*Class7=qISerializable[1941868](1.0)\n*Class8=qCSteeringDef[205164457](1.0)<[1941868]\n");
    // The steering definition as class 8, then the two dropped floats 8 and 9, then the unchanged
    // target 1, 2, 3.
    std::string const sDropped = "=C8\n{\nb|=1\nf|=1\nf|=2\nf|=3\nf|=4\n}\nf|=8\nf|=9\nf|=1\nf|=2\nf|=3\n";
    struct Case
    {
        char const* m_szMinor;
        char const* m_szAfter;
    };
    // Both minors have the leading block; the three sevens behind the target belong to minor 3
    // alone.
    for (Case const& c : {Case{"(1.4)", ""}, Case{"(1.3)", "f|=7\nf|=7\nf|=7\n"}})
    {
        std::string sOld = qTestReplace(sWithDef, "qCRVOTestAgentGo[213634106](1.5)", std::string("qCRVOTestAgentGo[213634106]") + c.m_szMinor);
        // The target's three lines are replaced by the old block, which ends in the same three
        // lines, so the expected target does not change.
        sOld = qTestReplace(sOld, "f|=1\nf|=2\nf|=3\n", sDropped + c.m_szAfter);
        qCRVOTestAgentGo oOld;
        ASSERT_TRUE(qTestLoadText(sOld, oOld)) << sOld;
        // Had the two floats before the target not been skipped, x would come out as 8 here.
        EXPECT_EQ(oOld.m_v3Target.m_fX, 1.0f) << c.m_szMinor;
        EXPECT_EQ(oOld.m_v3Target.m_fZ, 3.0f) << c.m_szMinor;
    }
}

TEST(qCRVOTestGo, StoredFormAtEachMinor)
{
    qCRVOTestGo oSource;
    oSource.m_uGpnCount = 4;
    oSource.m_fGpnRadius = 0.5f;
    oSource.m_fTestMaxSpeed = 6.0f;
    oSource.m_fTestTargetSpeed = 3.0f;
    oSource.m_fTestCurSpeed = 2.0f;
    std::string const sText = qTestSaveText(oSource);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCRVOTestGo oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded)) << sText;
        EXPECT_EQ(oLoaded.m_uGpnCount, 4u);
        EXPECT_EQ(oLoaded.m_fGpnRadius, 0.5f);
        EXPECT_EQ(oLoaded.m_fTestCurSpeed, 2.0f);
    }
    struct Case
    {
        char const* m_szMinor;
        char const* m_szTail;
        float m_fMax, m_fCur;
    };
    // Minor 1 stores the maximum and target speed, so 6 is loaded and the current speed keeps its
    // default of 1. Minor 0 stores none of the three, and the maximum stays at 5.
    for (Case const& c : {Case{"(1.1)", "f|=6\nf|=3\n}", 6.0f, 1.0f}, Case{"(1.0)", "}", 5.0f, 1.0f}})
    {
        std::string sOld = qTestReplace(sText, "qCRVOTestGo[213439129](1.2)", std::string("qCRVOTestGo[213439129]") + c.m_szMinor);
        // The closing brace is part of the searched text, which ties the match to the end of the
        // object.
        sOld = qTestReplace(sOld, "f|=6\nf|=3\nf|=2\n}", c.m_szTail);
        qCRVOTestGo oOld;
        ASSERT_TRUE(qTestLoadText(sOld, oOld)) << sOld;
        EXPECT_EQ(oOld.m_uGpnCount, 4u) << c.m_szMinor;
        EXPECT_EQ(oOld.m_fTestMaxSpeed, c.m_fMax) << c.m_szMinor;
        EXPECT_EQ(oOld.m_fTestCurSpeed, c.m_fCur) << c.m_szMinor;
    }
}
// Either may go first while the game runs: an agent whose scene object is
// destroyed leaves it (its steps, its node, its computer) and stays put; an
// agent destroyed first leaves the scene object's root and list.
TEST(qCRVOTestAgentGo, EitherTheSceneObjectOrTheAgentMayBeDestroyedFirst)
{
    for (bool const bSceneObjectFirst : {true, false})
    {
        SCOPED_TRACE(bSceneObjectFirst ? "scene object first" : "agent first");
        qCGameCallTestScene oScene;
        // On the heap, so that one object can be deleted while the other and the scene go on.
        qCRVOTestSceneGo* pSceneGo = new qCRVOTestSceneGo;
        qCRVOTestAgentGo* pAgent = new qCRVOTestAgentGo;
        pAgent->SetInitialPos(qCVec3(-5.0f, 0.0f, 0.0f));
        pAgent->m_v3Target = qCVec3(5.0f, 0.0f, 0.0f);
        oScene.AddGameObject(*pSceneGo);
        oScene.AddGameObject(*pAgent);
        oScene.GameStart();
        for (qCGameObject* p : {static_cast<qCGameObject*>(pSceneGo), static_cast<qCGameObject*>(pAgent)})
            if (!p->IsGameStarted())
                p->GameStart();
        oScene.Update(1.0f / 60.0f);
        // The agent has found the scene object and entered its list; without that the rest would
        // test nothing.
        ASSERT_EQ(pSceneGo->m_vpAgents.size(), 1u);
        // Takes the pointer by reference and nulls it, so that the checks further down can tell
        // which object is left. The object leaves the scene before it is deleted.
        auto const Destroy = [&oScene](auto*& a_rp)
        {
            // For the scene object this does not detach the agent; that happens in its destructor,
            // at the delete below.
            a_rp->GameStop();
            oScene.RemoveGameObject(*a_rp);
            delete a_rp;
            a_rp = nullptr;
        };
        if (bSceneObjectFirst)
            Destroy(pSceneGo);
        else
            Destroy(pAgent);
        // A step still registered for the deleted object, or a pointer to it still in use, would
        // come into play during these frames.
        for (int i = 0; i < 3; ++i)
            oScene.Update(1.0f / 60.0f);
        if (pAgent)
        {
            // Cleared by _LeaveScene, called from the scene object's destructor.
            EXPECT_EQ(pAgent->m_pScene, nullptr);
            EXPECT_EQ(pAgent->m_pComputer, nullptr);
            // A copy, not a reference, so that the position before the update can be compared with
            // the one after it.
            qCVec3 const vAt = pAgent->m_v3Position;
            oScene.Update(1.0f / 60.0f);
            EXPECT_EQ(pAgent->m_v3Position, vAt) << "no longer stepped";
            // The agent's GameStop now calls _LeaveScene a second time, with both pointers already
            // null.
            Destroy(pAgent);
        }
        else
        {
            // The agent took itself off the list and its node out of the root, so the scene object
            // can go with nothing left to detach.
            EXPECT_TRUE(pSceneGo->m_vpAgents.empty());
            qCGpnConstPtrVector vpNodes;
            pSceneGo->m_oRoot.GetAllGpn(vpNodes, nullptr);
            EXPECT_EQ(vpNodes.GetLength(), 0u);
            Destroy(pSceneGo);
        }
        oScene.GameStop();
    }
}

namespace
{
// The avoidance settings (class C8) at their defaults but for the side weight.
char const* const c_szRVOTestSettingsClass = "qCRVOSettings[213113692](1.9)<[1941868]";
// The second value is read as m_fTOIWeight and the third as m_fSideWeight. The number in C8 relies
// on this class being the first one added to the file's class list.
char const* const c_szRVOTestSettings = "=C8\n{\nf|=20\nf|=2.5\nf|=9\nf|=2\nf|=1\nf|=0\nu|=7\nf|=0.7\nu|=3\nf|=1\n}\n";
} // namespace

// Files this code did not write, each field its own value: two fields
// swapped in a reader fail here.
TEST(qCRVOTestSceneGo, AHandWrittenFileFillsEachField)
{
    // The order of the two added classes matters: the settings become C8 and the steering
    // definition C9, as the object text refers to them. After the settings come radius 2 and
    // maximum velocity 7, the steering block, then 4, 6, 0.25 and 0.125 for the moving and
    // stopping limits.
    std::string const sFile = qPosRotHandWrittenFile(
        "qCRVOTestSceneGo[213634110](1.3)", {c_szRVOTestSettingsClass, "qCSteeringDef[205164457](1.0)<[1941868]"},
        std::string(c_szRVOTestSettings) +
            "f|=2\nf|=7\n=C9\n{\nb|=1\nf|=6.28318548\nf|=3\nf|=0.5\nf|=0\n}\nf|=4\nf|=6\nf|=0.25\nf|=0.125\n");
    qCRVOTestSceneGo o;
    ASSERT_TRUE(qTestLoadText(sFile, o)) << sFile;
    EXPECT_EQ(o.m_oRVOSettings.m_fSideWeight, 9.0f);
    EXPECT_EQ(o.m_oRVOSettings.m_fTOIWeight, 2.5f);
    EXPECT_EQ(o.m_fRadius, 2.0f);
    EXPECT_EQ(o.m_fVelocityMax, 7.0f);
    // Third and fourth value of the C9 block, after a flag and a float.
    EXPECT_EQ(o.m_oTargetSteering.m_fRadius, 3.0f);
    EXPECT_EQ(o.m_oTargetSteering.m_fWeight, 0.5f);
    EXPECT_EQ(o.m_fMinSteeringToMove, 4.0f);
    EXPECT_EQ(o.m_fMinSpeedToMove, 6.0f);
    EXPECT_EQ(o.m_fMaxSteeringToStop, 0.25f);
    EXPECT_EQ(o.m_fMaxSpeedToStop, 0.125f);
}

TEST(qCRVOTestGo, AHandWrittenFileFillsEachField)
{
    // Count, radius, spawn radius and speed come before the settings, and the maximum, target and
    // current speed after them, just as Serialize reads them.
    std::string const sFile =
        qPosRotHandWrittenFile("qCRVOTestGo[213439129](1.2)", {c_szRVOTestSettingsClass},
                               std::string("u|=4\nf|=0.5\nf|=12\nf|=7\n") + c_szRVOTestSettings + "f|=6\nf|=3\nf|=2\n");
    qCRVOTestGo o;
    ASSERT_TRUE(qTestLoadText(sFile, o)) << sFile;
    EXPECT_EQ(o.m_uGpnCount, 4u);
    // Radius 0.5, spawn radius 12 and speed 7 are neighbouring floats, so reading them in the
    // wrong order would still succeed; only their different values reveal it.
    EXPECT_EQ(o.m_fGpnRadius, 0.5f);
    EXPECT_EQ(o.m_fGpnSpawnRadius, 12.0f);
    EXPECT_EQ(o.m_fGpnSpeed, 7.0f);
    EXPECT_EQ(o.m_oRVOSettings.m_fSideWeight, 9.0f);
    EXPECT_EQ(o.m_fTestMaxSpeed, 6.0f);
    EXPECT_EQ(o.m_fTestTargetSpeed, 3.0f);
    EXPECT_EQ(o.m_fTestCurSpeed, 2.0f);
}
