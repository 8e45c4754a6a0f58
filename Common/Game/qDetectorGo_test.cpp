// The detector on the test scene: entering, staying and leaving targets,
// auto deactivation, the strict and rotated volume test, unresolved targets,
// restored states, objects outside a scene, old stored forms and the debug
// drawing as golden lists of the recording renderer.
#include "Common/Game/qDetectorGo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// A detector that resolves names from the test table, as a level would.
class qCDetectorTestGo : public qCDetectorGo
{
    qDECLARE_CLASS(qCDetectorTestGo, qCDetectorGo, 920900)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // The table is keyed by "Mover" while the tests set "level:Mover", so the first argument
    // arrives without the part before the colon. An unknown name gives null, which leaves the
    // target unresolved.
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        auto const it = g_mGameCallTestObjects.find(std::string(a_rsName.m_sz, a_rsName.GetLength()));
        return it == g_mGameCallTestObjects.end() ? nullptr : it->second;
    }
};
qIMPLEMENT_CLASS(qCDetectorTestGo);

namespace
{
struct DetectorFixture : ::testing::Test
{
    DetectorFixture()
    {
        // The log and the object table are globals shared between tests, so the fixture clears the
        // log at both ends and takes its own table entry out again.
        g_vGameCallTestLog.clear();
        m_oMover.SetGoName("Mover"_qs);
        // Has to be in place before a test starts the detector, because GameStart looks the target
        // up by name.
        g_mGameCallTestObjects["Mover"] = &m_oMover;
        m_oDetector.SetTargetPtrName("level:Mover"_qs);
        m_oScene.Record(m_oDetector.m_oTargetEnters, "Enters");
        m_oScene.Record(m_oDetector.m_oTargetIsIn, "In");
        m_oScene.Record(m_oDetector.m_oTargetLeaves, "Leaves");
    }
    ~DetectorFixture() override
    {
        // A test whose ASSERT fails before Start leaves the detector unregistered, and then there
        // is nothing to remove.
        if (m_oDetector.IsGameRegistered())
            m_oScene.Remove(m_oDetector);
        // The table holds a plain pointer to m_oMover, which is destroyed right after this body.
        g_mGameCallTestObjects.erase("Mover");
        g_vGameCallTestLog.clear();
    }
    // One frame; the log without times, in fire order (the reversed run order).
    std::vector<std::string> Frame()
    {
        m_oScene.Frame(0.25f);
        std::vector<std::string> v = qLogicTestTakeLog();
        // Drops the time stamp from each entry by cutting at the '@', so that the expected lists
        // hold tags alone.
        for (std::string& s : v)
            s = s.substr(0, s.find('@'));
        return std::vector<std::string>(v.rbegin(), v.rend());
    }
    // The numbers are the priority and id of the Step alias in qDetectorGo.cpp and must change
    // together with it.
    bool InStep() { return m_oScene.HasStep(40, 8220); }

    qCLogicTestScene m_oScene;
    qCDetectorTestMover m_oMover;
    qCDetectorTestGo m_oDetector;
};
using DetectorLog = std::vector<std::string>;
} // namespace

TEST_F(DetectorFixture, ATargetEntersStaysAndLeaves)
{
    // Inside the default box, which reaches 1 along X and Z but 0.5 along Y.
    m_oMover.SetPos(qCVec3(0.5f, 0.0f, 0.0f));
    m_oScene.Start(m_oDetector);
    EXPECT_TRUE(InStep());
    EXPECT_EQ(Frame(), (DetectorLog{"Enters", "In"}));
    EXPECT_EQ(Frame(), (DetectorLog{"In"}));
    EXPECT_TRUE(m_oDetector.Sc_ContainsTarget());
    EXPECT_EQ(m_oDetector.Sc_GetTarget().m_pObject, &m_oMover);
    m_oMover.SetPos(qCVec3(0.0f, 0.0f, 1.0f));     // exactly on a face: outside
    EXPECT_EQ(Frame(), (DetectorLog{"Leaves"}));
    EXPECT_EQ(Frame(), (DetectorLog{}));
    // Just below the half height of 0.5, so the strict test still accepts it.
    m_oMover.SetPos(qCVec3(0.0f, 0.499f, 0.0f));
    EXPECT_EQ(Frame(), (DetectorLog{"Enters", "In"}));
    // A target that becomes unresolved leaves.
    m_oDetector.m_pTarget.Unresolve();
    // The mover has not moved; the leave signal comes from Detect answering false without a
    // target.
    EXPECT_EQ(Frame(), (DetectorLog{"Leaves"}));
    EXPECT_EQ(Frame(), (DetectorLog{}));
    EXPECT_EQ(m_oDetector.Sc_GetTarget().m_pObject, nullptr);
}

TEST_F(DetectorFixture, AutoDeactivationStopsAtTheFirstEntry)
{
    m_oDetector.m_bAutoDeactivate = true;
    // Starts well outside, to show that auto deactivation waits for an entry and not just for the
    // first update.
    m_oMover.SetPos(qCVec3(5.0f, 0.0f, 0.0f));
    m_oScene.Start(m_oDetector);
    EXPECT_EQ(Frame(), (DetectorLog{}));
    m_oMover.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Frame(), (DetectorLog{"Enters", "In"}));
    EXPECT_FALSE(m_oDetector.IsActive());
    EXPECT_FALSE(InStep());
    // The inside flag outlives the step, while Sc_ContainsTarget also asks for activity and so
    // answers false.
    EXPECT_TRUE(m_oDetector.IsTargetInside());
    EXPECT_FALSE(m_oDetector.Sc_ContainsTarget());
    EXPECT_EQ(Frame(), (DetectorLog{}));
    // Start and stop leave target-inside as it was.
    m_oDetector.GameStop();
    EXPECT_TRUE(m_oDetector.IsTargetInside());
    m_oDetector.GameStart();
    EXPECT_TRUE(m_oDetector.IsTargetInside());
    // The restart joined the step again because m_bInitiallyActive is true by default. Auto
    // deactivation belongs to the entry branch, which is skipped here, so the detector stays
    // active.
    EXPECT_EQ(Frame(), (DetectorLog{"In"})) << "still inside: no second entry";
}

TEST_F(DetectorFixture, TheVolumeFollowsTheRotatedBasis)
{
    qCQuaternion qRot;
    qRot.SetFromEuler(qCVec3(0.0f, 1.5707964f, 0.0f));
    m_oDetector.SetInitialPos(qCVec3(10.0f, 0.0f, -3.0f));
    m_oDetector.SetInitialRot(qRot);
    // Long along its own X and thin along its own Z, so a distance of 1.5 fits the first axis and
    // not the second. A test that ignored the rotation would give the opposite answers for the
    // first two rows.
    m_oDetector.m_oExtent.SetBox(qCVec3(2.0f, 1.0f, 0.5f));
    qCVec3 vX, vY, vZ;
    // The rows are built from these axes, so the expected answers do not depend on which way the
    // quaternion turns.
    qRot.ComputeBase(vX, vY, vZ);
    // The absolute value accepts a turn in either direction; what matters is that the detector's X
    // lies along the world's Z.
    ASSERT_NEAR(std::fabs(vX.m_fZ), 1.0f, 1e-5f) << "a quarter turn about Y";
    m_oScene.Start(m_oDetector);
    struct Row { qCVec3 vAt; bool bInside; } const aRows[] = {
        {qCVec3(10.0f, 0.0f, -3.0f) + vX * 1.5f, true},
        {qCVec3(10.0f, 0.0f, -3.0f) + vZ * 1.5f, false},
        {qCVec3(10.0f, 0.0f, -3.0f) + vX * 1.5f, true},
        {qCVec3(11.5f, 0.0f, -3.0f), false},        // world X is the detector's Z
        {qCVec3(10.0f, 0.9f, -3.0f), true},
    };
    for (Row const& r : aRows)
    {
        m_oMover.SetPos(r.vAt);
        // Detect reads the target's position directly, so no frame has to run between the rows and
        // no signal is involved.
        EXPECT_EQ(m_oDetector.Detect(), r.bInside) << r.vAt.m_fX << " " << r.vAt.m_fZ;
    }
    qCOBox3 oBox;
    m_oDetector.GetWorldOBox(oBox);
    // At 1.9 the point is just within the half size of 2 along X and far beyond the 0.5 along Z,
    // which shows that the box carries the rotation too.
    EXPECT_TRUE(oBox.ContainsPoint(qCVec3(10.0f, 0.0f, -3.0f) + vX * 1.9f));
    EXPECT_FALSE(oBox.ContainsPoint(qCVec3(10.0f, 0.0f, -3.0f) + vZ * 1.9f));
}

TEST_F(DetectorFixture, AnInstalledConditionIsTakenAtStartAndDroppedAtStop)
{
    // Neither lambda captures anything, which lets them convert to the plain function pointers
    // that the typedefs ask for. The condition accepts targets above height zero.
    auto const fGetter = [](qCDetectorGo const&) -> qCDetectorGo::tDetectCondition
    { return [](qCDetectorGo const&, qCGameObject const& a_roTarget) { return a_roTarget.GetPos().m_fY > 0.0f; }; };
    m_oScene.Start(m_oDetector);
    qCDetectorGo::SetAdditionalDetectConditionGetter(fGetter);
    EXPECT_TRUE(m_oDetector.Detect()) << "taken at the next start only";
    m_oDetector.GameStart();
    // The detector keeps the condition it has just taken, and clearing the shared getter at once
    // keeps it from reaching detectors in other tests.
    qCDetectorGo::SetAdditionalDetectConditionGetter(nullptr);
    // The mover is within the volume, but its height is not above zero, so the condition rejects
    // it.
    EXPECT_FALSE(m_oDetector.Detect());
    m_oMover.SetPos(qCVec3(0.0f, 0.25f, 0.0f));
    EXPECT_TRUE(m_oDetector.Detect());
    m_oMover.SetPos(qCVec3(0.0f, -0.25f, 0.0f));
    m_oDetector.GameStop();
    // GameStop also unresolved the target, which alone would make Detect answer false. Resolving
    // it by hand leaves the condition as the one thing under test, and at height -0.25 it would
    // still reject the mover.
    m_oDetector.m_pTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    EXPECT_TRUE(m_oDetector.Detect()) << "the stop dropped the condition";
}

TEST_F(DetectorFixture, AnUnresolvedTargetNeverEnters)
{
    m_oDetector.SetTargetPtrName("level:Nobody"_qs);
    m_oScene.Start(m_oDetector);
    EXPECT_EQ(Frame(), (DetectorLog{}));
    EXPECT_FALSE(m_oDetector.Detect());
}

TEST_F(DetectorFixture, RestoredStatesAndEditorCalls)
{
    m_oDetector.m_bInitiallyActive = false;
    m_oScene.Start(m_oDetector);
    EXPECT_FALSE(InStep());
    qCGoStateDetectorGo oState;
    oState.m_bActive = true;
    // Restoring an active state joins the step even though the detector was set not to start
    // active.
    m_oDetector.LoadGoState(oState);
    EXPECT_TRUE(InStep());
    EXPECT_EQ(Frame(), (DetectorLog{"Enters", "In"}));
    qCGoStateDetectorGo oSaved;
    m_oDetector.SaveGoState(oSaved);
    EXPECT_TRUE(oSaved.m_bActive);
    oState.m_bActive = false;
    m_oDetector.LoadGoState(oState);
    EXPECT_FALSE(InStep());
    EXPECT_FALSE(m_oDetector.IsActive());
    EXPECT_EQ(Frame(), (DetectorLog{}));

    qCDetectorGo oLoose;                            // outside any scene
    oLoose.Sc_EnableDetection();
    EXPECT_FALSE(oLoose.IsActive());
    // oSaved holds an active flag, so this asks for the same enabling as the direct call above and
    // is turned down for the same reason: there is no scene to take a scheduler from.
    oLoose.LoadGoState(oSaved);
    EXPECT_FALSE(oLoose.IsActive());
    EXPECT_EQ(oLoose.GetGoStateType(), qCTRegisterClass<qCGoStateDetectorGo>::ms_pMetaClass);
}

TEST_F(DetectorFixture, DebugDrawGoldenLists)
{
    m_oDetector.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCQuaternion qRot;
    qRot.SetFromEuler(qCVec3(0.0f, 1.5707964f, 0.0f));
    m_oDetector.SetInitialRot(qRot);
    // Starting inactive gives the grey picture first, before the detector is enabled.
    m_oDetector.m_bInitiallyActive = false;
    m_oScene.Start(m_oDetector);
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_bAlternateMode = true;
    m_oDetector.DebugDraw(oRenderer, oInfo);
    std::string const sOff = oRenderer.Log();
    oRenderer.Clear();
    m_oDetector.Sc_EnableDetection();
    // No frame has run since enabling, so the inside flag is still false and the colour is that of
    // a target outside.
    m_oDetector.DebugDraw(oRenderer, oInfo);
    std::string const sOutside = oRenderer.Log();
    oRenderer.Clear();
    m_oMover.SetPos(qCVec3(1.0f, 2.0f, 3.0f));
    // The inside flag changes in the update, not when the mover is placed, so a frame must run
    // before the green picture.
    Frame();
    m_oDetector.DebugDraw(oRenderer, oInfo);
    std::string const sInside = oRenderer.Log();
    oRenderer.Clear();
    oInfo.m_bAlternateMode = false;
    m_oDetector.DebugDraw(oRenderer, oInfo);
    std::string const sNormal = oRenderer.Log();
    // The class's icon path is not kept by this build's reflection, so the
    // icon call draws nothing; the extent goes out with the world matrix.
    std::string const sBox = "OBox (-1|-0.5|-1) (1|0.5|1) at (1|2|3) rows (0|0|-1)(0|1|0)(1|0|0) ";
    // The corners are the default half sizes in the detector's own axes, and position and rotation
    // appear only in the matrix. The four lists therefore differ in nothing but the colour.
    EXPECT_EQ(sOff, sBox + "c(0.5 0.5 0.5 1) [WDT s1]\n");
    EXPECT_EQ(sOutside, sBox + "c(1 1 0 1) [WDT s1]\n");
    EXPECT_EQ(sInside, sBox + "c(0 1 0 1) [WDT s1]\n");
    EXPECT_EQ(sNormal, sBox + "c(1 0.6 0 1) [WDT s1]\n");
}

TEST(DetectorGo, StoredFormsAndOldData)
{
    qCLogicTestScene oScene;
    qCDetectorTestGo oDetector;
    oDetector.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oDetector.m_bAutoDeactivate = true;
    oDetector.m_bInitiallyActive = false;
    oDetector.m_oExtent.SetSphere(2.5f);
    oDetector.SetTargetPtrName("level:Mover"_qs);
    oScene.Record(oDetector.m_oTargetLeaves, "Leaves");
    std::string const sText = qTestSaveText(oDetector);
    qCDetectorTestGo oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_TRUE(oText.m_bAutoDeactivate);
    EXPECT_FALSE(oText.m_bInitiallyActive);
    EXPECT_STREQ(oText.m_pTarget.GetTargetName().m_sz, "level:Mover");
    EXPECT_EQ(oText.m_oTargetLeaves.GetCallList().GetLength(), 1u);
    EXPECT_EQ(oText.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    oText.SetScene(&oScene);
    oText.OnGameRegister();
    EXPECT_EQ(oText.GetPos(), qCVec3(1.0f, 2.0f, 3.0f)) << "registration takes the initial transform";
    oText.OnGameUnregister();
    // Registering and unregistering must leave no trace in the stored form.
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oDetector);
    qCDetectorTestGo oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    // Tries every seventh length from 8 bytes up; a record cut short anywhere must be reported as
    // a failed load.
    for (size_t u = 8; u < vBinary.size(); u += 7)
    {
        qCDetectorTestGo oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
    // Minor 1: no auto deactivation. Minor 0: a legacy box after the active
    // flag, dropped, and no extent (the default box stays).
    std::string sMinor1 = qTestReplace(sText, "qCDetectorGo[8220](1.2)", "qCDetectorGo[8220](1.1)");
    // The last seven characters are the auto deactivation field, five with its line break, and the
    // closing brace with its own. Erasing the five gives a record as minor 1 stored it.
    ASSERT_EQ(sMinor1.substr(sMinor1.size() - 7), "b|=1\n}\n");
    sMinor1.erase(sMinor1.size() - 7, 5);
    qCDetectorTestGo oMinor1;
    ASSERT_TRUE(qTestLoadText(sMinor1, oMinor1)) << sMinor1;
    // The record has no such field, so this is the constructor's default, although the saved
    // object had it set.
    EXPECT_FALSE(oMinor1.m_bAutoDeactivate);
    EXPECT_EQ(oMinor1.m_oExtent.m_eKind, qSExtent::Sphere);
    std::string sMinor0 = qTestReplace(sMinor1, "qCDetectorGo[8220](1.1)", "qCDetectorGo[8220](1.0)");
    size_t const uExtent = sMinor0.find("u|=1\ni|=1\nf|Sphere radius=2.5\n");
    ASSERT_NE(uExtent, std::string::npos);
    // The extent is the last field of a minor 1 record, so everything from its start up to the
    // closing brace and line break is cut.
    sMinor0.erase(uExtent, sMinor0.size() - 2 - uExtent);
    // Puts six floats, the corners (-7, -7, -7) and (7, 7, 7), between the active flag and the
    // target, where minor 0 had its box. Seven differs from the default half sizes, so a box taken
    // over by mistake would show below.
    sMinor0 = qTestReplace(sMinor0, "f|=1\nb|=0\ni|=2\n", "f|=1\nb|=0\nf|=-7\nf|=-7\nf|=-7\nf|=7\nf|=7\nf|=7\ni|=2\n");
    qCDetectorTestGo oMinor0;
    ASSERT_TRUE(qTestLoadText(sMinor0, oMinor0)) << sMinor0;
    EXPECT_FALSE(oMinor0.m_bAutoDeactivate);
    EXPECT_EQ(oMinor0.m_oExtent.m_eKind, qSExtent::Box);
    EXPECT_EQ(oMinor0.m_oExtent.m_v3BoxHalfSize, qCVec3(1.0f, 0.5f, 1.0f)) << "the legacy box is dropped";
    EXPECT_STREQ(oMinor0.m_pTarget.GetTargetName().m_sz, "level:Mover");
    EXPECT_EQ(oMinor0.m_oTargetLeaves.GetCallList().GetLength(), 1u);
    qCMetaClass const& ro = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCDetectorGo>::ms_pMetaClass);
    EXPECT_STREQ(ro.GetLabel().m_sz, "Detector");
    EXPECT_STREQ(ro.FindMember(8227, false)->GetName().m_sz, "m_oExtent");
    EXPECT_STREQ(ro.FindMember(105296036, false)->GetName().m_sz, "Sc_ContainsTarget");
    EXPECT_EQ(qGetClassInfo(ro), qSClassInfo(1, 2));
}

// Written by hand after the position-rotation part: not initially active, the
// target's name, one call of its own tag in each signal, a box of half sizes
// (2, 3, 4), auto deactivation; so two signals, two flags or two half sizes
// swapped in Serialize fail here.
TEST(DetectorGo, AHandWrittenRecordFillsEachField)
{
    qCLogicTestScene oScene;
    qCDetectorGo oFresh;
    oScene.Record(oFresh.m_oTargetLeaves, "T");
    std::string const sFresh = qTestSaveText(oFresh);
    std::string const sStart = qLogicTestRecordStart(sFresh, {"Enters", "In", "Leaves"}, "b|=1\ni|=2\ns|=\nu|Version=1\n");
    ASSERT_FALSE(sStart.empty()) << sFresh;
    // The pieces follow the order of Serialize at minor 2. In the extent, i|=0 selects the box,
    // where the sphere in the test above has i|=1, and the three half sizes follow.
    std::string const sText = sStart + "b|=0\ni|=2\ns|=level:Mover\n" + qLogicTestSignalText({0}) + qLogicTestSignalText({1})
                              + qLogicTestSignalText({2}) + "u|=1\ni|=0\nf|=2\nf|=3\nf|=4\nb|=1\n}\n";
    qCDetectorGo o;
    ASSERT_TRUE(qTestLoadText(sText, o)) << sText;
    // Both flags are stored as the reverse of their defaults, so a field that is skipped shows up
    // as well as two that are swapped.
    EXPECT_FALSE(o.m_bInitiallyActive);
    EXPECT_TRUE(o.m_bAutoDeactivate);
    EXPECT_STREQ(o.m_pTarget.GetTargetName().m_sz, "level:Mover");
    std::pair<qCGameCallSignal const*, char const*> const aSignals[] = {
        {&o.m_oTargetEnters, "Enters"}, {&o.m_oTargetIsIn, "In"}, {&o.m_oTargetLeaves, "Leaves"}};
    for (auto const& [pSignal, szTag] : aSignals)
    {
        // Exactly one call in each signal has to be sure before its first entry is read below.
        ASSERT_EQ(pSignal->GetCallList().GetLength(), 1u) << szTag;
        EXPECT_STREQ(static_cast<qCRecordingGameCall const*>(pSignal->GetCallList().GetFirst())->m_sTag.m_sz, szTag);
    }
    EXPECT_EQ(o.m_oExtent.m_eKind, qSExtent::Box);
    EXPECT_EQ(o.m_oExtent.m_v3BoxHalfSize, qCVec3(2.0f, 3.0f, 4.0f));
}
