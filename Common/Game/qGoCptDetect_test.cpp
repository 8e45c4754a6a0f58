// The detect component on an owner that resolves names from the test table:
// detection only between start and stop, the volume at its own transform, the
// two checks, the world box, the drawing and the stored form.
#include "Common/Game/qGoCptDetect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Exercises the detect component inside a small live setup: a scene, an owner that looks names up
// in a global test table, and a mover entered there as "Mover". The constructor wires these
// together and registers the owner but does not start it, so each test picks its own moment to
// resolve the target. Tests then place the mover at a point and ask for the answer, or change the
// volume's transform, extent or target name first. The last two tests need no owner and only push
// components through the text and binary forms.
struct DetectCptFixture : ::testing::Test
{
    DetectCptFixture() : m_oOwner("DetectOwner")
    {
        m_oMover.SetGoName("Mover"_qs);
        g_mGameCallTestObjects["Mover"] = &m_oMover;
        m_oDetect.SetTargetPtrName("level:Mover"_qs);
        m_oOwner.AddExistingComponent(m_oDetect, "Detect"_qs);
        m_oOwner.SetScene(&m_oScene);
        m_oOwner.OnGameRegister();
    }
    ~DetectCptFixture() override
    {
        // Some tests never start the owner and one has already stopped it, so the stop depends on
        // the current state.
        if (m_oOwner.IsGameStarted())
            m_oOwner.GameStop();
        m_oOwner.OnGameUnregister();
        // The owner was handed a component that is a member of this fixture. Members die in
        // reverse order, m_oDetect before m_oOwner, so it is taken out here while both still
        // exist.
        m_oOwner.RemoveComponent(m_oDetect);
        m_oOwner.SetScene(nullptr);
        // The table is global and holds a raw pointer to m_oMover. Left in, the entry would dangle
        // into the next test.
        g_mGameCallTestObjects.erase("Mover");
    }
    bool DetectAt(qCVec3 const& a_v)
    {
        m_oMover.SetPos(a_v);
        return m_oDetect.Detect();
    }

    qCGameScene m_oScene;
    qCDetectorTestMover m_oMover;
    qCGameCallTestGo m_oOwner;
    qCGoCptDetect m_oDetect;
};
} // namespace

TEST_F(DetectCptFixture, OnlyBetweenStartAndStop)
{
    // The point lies just inside the default half size of (1, 0.5, 1), so only the missing start
    // can make this false. The later point at height 0.6 is outside by 0.1 on Y alone.
    EXPECT_FALSE(DetectAt(qCVec3(0.9f, 0.4f, 0.9f))) << "not resolved before the start";
    m_oOwner.GameStart();
    ASSERT_EQ(m_oDetect.m_pTarget.GetResolved(), &m_oMover);
    EXPECT_TRUE(DetectAt(qCVec3(0.9f, 0.4f, 0.9f)));
    EXPECT_FALSE(DetectAt(qCVec3(0.0f, 0.6f, 0.0f)));
    m_oOwner.GameStop();
    EXPECT_FALSE(m_oDetect.m_pTarget.IsResolved());
    EXPECT_FALSE(DetectAt(qCVec3(0.9f, 0.4f, 0.9f))) << "unresolved after the stop";
    // The new name is set while stopped, and the next start looks it up. The origin is the middle
    // of the volume, so a false answer there comes from the target and not from its place.
    m_oDetect.SetTargetPtrName("level:Nobody"_qs);
    m_oOwner.GameStart();
    EXPECT_FALSE(DetectAt(qCVec3(0.0f, 0.0f, 0.0f))) << "a target that names nobody";
}

// A target that left the scene (its name finds nobody now) and was destroyed
// is never read: the answer is false until a start resolves a new one.
TEST_F(DetectCptFixture, ATargetThatLeftTheSceneIsNotRead)
{
    // Created on the heap through its meta class, because the test has to destroy it while the
    // component still refers to it; a fixture member could not go early.
    qCDetectorTestMover* const pRunner = qCTRegisterClass<qCDetectorTestMover>::ms_pMetaClass->CreateObjectPtrT<qCDetectorTestMover>();
    pRunner->SetGoName("Runner"_qs);
    g_mGameCallTestObjects["Runner"] = pRunner;
    m_oDetect.SetTargetPtrName("level:Runner"_qs);
    m_oOwner.GameStart();
    ASSERT_EQ(m_oDetect.m_pTarget.GetResolved(), pRunner);
    // The runner is never given a position, so its default place already lies in the volume. That
    // makes the false answer below depend on its removal alone.
    EXPECT_TRUE(m_oDetect.Detect());
    // The name goes first and the object second, so the table never offers a destroyed object. No
    // stop comes between, which leaves the component to notice the loss by itself.
    g_mGameCallTestObjects.erase("Runner");
    qISerializer::_DestroyObject(pRunner);
    EXPECT_FALSE(m_oDetect.Detect());
}

// The volume stands where its own transform puts it: moved to (10, 0, 0) and
// turned a quarter about Y (local X along world −Z), with the box made long
// on local X; the owner's place plays no part.
TEST_F(DetectCptFixture, TheVolumeStandsAtItsTransform)
{
    m_oOwner.GameStart();
    // Half size (1, 0.5, 1) becomes (3, 0.5, 1), so local X can be told from local Z in the cases
    // below.
    m_oDetect.Scale(qCVec3(3.0f, 1.0f, 1.0f));
    // Rows 0 and 2 are the images of local X and Z; row 1 keeps world Y, so the three stay
    // orthonormal. World (10, 0, -2.9) is then local x = 2.9, inside 3, while (12.9, 0, 0) is
    // local z = 2.9, outside 1. Without the turn those two answers would swap.
    m_oDetect.m_m4Transform.SetRow(0, qCVec3(0.0f, 0.0f, -1.0f));
    m_oDetect.m_m4Transform.SetRow(2, qCVec3(1.0f, 0.0f, 0.0f));
    m_oDetect.m_m4Transform.SetRow(3, qCVec3(10.0f, 0.0f, 0.0f));
    struct Case
    {
        qCVec3 v;
        bool bInside;
    } const aCases[] = {
        {qCVec3(10.0f, 0.0f, 0.0f), true},  {qCVec3(10.0f, 0.0f, -2.9f), true}, {qCVec3(10.0f, 0.0f, 2.9f), true},
        {qCVec3(12.9f, 0.0f, 0.0f), false}, {qCVec3(10.9f, 0.0f, 0.0f), true},  {qCVec3(11.1f, 0.0f, 0.0f), false},
        {qCVec3(0.0f, 0.0f, 0.0f), false},  {qCVec3(10.0f, 0.6f, 0.0f), false},
    };
    for (Case const& c : aCases)
        EXPECT_EQ(DetectAt(c.v), c.bInside) << c.v.m_fX << " " << c.v.m_fY << " " << c.v.m_fZ;
}

TEST_F(DetectCptFixture, ChecksTheTargetAndTheTransform)
{
    // The two bad rows fail for different reasons: (2, 0, 0) has the wrong length, while (0, 1, 0)
    // has unit length but equals row 1, so the axes are not perpendicular.
    struct Case
    {
        char const* szTarget;
        qCVec3 vRow0;
        std::vector<std::string> vMessages;
    } const aCases[] = {
        {"level:Mover", qCVec3::UnitX, {}},
        {"level:Nobody", qCVec3::UnitX, {"Detector has unknown target: Pointer (Game object): level:Nobody not found"}},
        {"", qCVec3::UnitX, {"Detector has unknown target: Pointer (Game object):  is empty"}},
        {"level:Mover", qCVec3(2.0f, 0.0f, 0.0f), {"Transform is not orthonormal"}},
        {"level:Mover", qCVec3(0.0f, 1.0f, 0.0f), {"Transform is not orthonormal"}},
    };
    for (Case const& c : aCases)
    {
        // One component serves all cases, so both the name and row 0 are written each time;
        // otherwise a bad value would leak into the next case.
        m_oDetect.SetTargetPtrName(qCTStr<char>(c.szTarget));
        m_oDetect.m_m4Transform.SetRow(0, c.vRow0);
        qCGameReport oReport;
        m_oOwner.GameCheck(qSGameCheck::PreStart, oReport);
        std::vector<std::string> vMessages;
        for (unsigned int u = 0; u < oReport.GetEntryCount(); ++u)
        {
            qCGameReportEntry const& ro = oReport.GetEntry(u);
            EXPECT_EQ(ro.m_eLevel, qSGameReportLevel::Warn);
            // Told apart by the first letter: the "Transform" message is reported against the
            // owner, the "Detector" message against the component itself.
            EXPECT_EQ(ro.m_pAtom, ro.m_sMessage.m_sz[0] == 'T' ? static_cast<qIGameAtom const*>(&m_oOwner)
                                                               : static_cast<qIGameAtom const*>(&m_oDetect));
            vMessages.emplace_back(ro.m_sMessage.m_sz);
        }
        EXPECT_EQ(vMessages, c.vMessages) << c.szTarget;
        qCGameReport oLater;
        m_oDetect.GameCheck(qSGameCheck::PostStart, oLater);
        m_oDetect.GameCheck(qSGameCheck::SaveGame, oLater);
        EXPECT_EQ(oLater.GetEntryCount(), 0u) << "only the pre-start check";
    }
}

TEST_F(DetectCptFixture, WorldBoxAndDrawing)
{
    m_oDetect.m_m4Transform.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    qCOBox3 oBox;
    oBox.m_b3Box.m_v3Min = qCVec3(-0.5f, -4.0f, 0.0f);
    oBox.m_b3Box.m_v3Max = qCVec3(0.5f, 0.0f, 0.0f);
    // The result is the union of the caller's box and the extent, taken per axis. On Y, -4..0
    // joined with -0.5..0.5 gives -4..0.5. The box also takes over the component's transform.
    m_oDetect.GetWorldOBox(oBox);
    EXPECT_EQ(oBox.m_m4Transform.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(-1.0f, -4.0f, -1.0f)) << "grown from what the caller gave";
    EXPECT_EQ(oBox.m_b3Box.m_v3Max, qCVec3(1.0f, 0.5f, 1.0f));

    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_oDefaultOptions.m_cColor = qCColor(0.2f, 0.4f, 0.6f, 1.0f);
    m_oOwner.qCGameObject::DebugDraw(oRenderer, oInfo);
    // The owner's own drawing comes first and is counted, so the log read from this index holds
    // just what the component drew: its plain extent, not the box grown above.
    size_t const uOwner = oRenderer.m_vDrawn.size();
    m_oDetect.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(uOwner), "OBox (-1|-0.5|-1) (1|0.5|1) at (1|2|3) c(0.2 0.4 0.6 1) [WDT s1]\n");
}

// Written by hand after the component part, a value of its own in each
// field: the target, the extent (a cylinder), the transform (16 floats, row by row).
TEST(qCGoCptDetect, AHandWrittenComponentFillsEachField)
{
    qCGoCptDetect oFresh;
    std::string const sFresh = qTestSaveText(oFresh);
    // The head is cut from a real save, so the class header and the component part stay valid, and
    // everything from the first "i|=2" line on is replaced by hand.
    std::string sText = sFresh.substr(0, sFresh.find("i|=2\n")) + "i|=2\ns|=level:Hero\nu|=1\ni|=2\nf|=1.5\nf|=3\n";
    for (int i = 1; i <= 16; ++i)
        sText += "f|value[]=" + std::to_string(i) + "\n";
    sText += "}\n";
    qCGoCptDetect o;
    ASSERT_TRUE(qTestLoadText(sText, o)) << sFresh;
    EXPECT_STREQ(o.m_pTarget.GetTargetName().m_sz, "level:Hero");
    EXPECT_EQ(o.m_oExtent.m_eKind, qSExtent::Cylinder);
    EXPECT_EQ(o.m_oExtent.m_fCylinderRadius, 1.5f);
    EXPECT_EQ(o.m_oExtent.m_fCylinderHalfHeight, 3.0f);
    // Values 1 to 16 are all different, so swapped rows and columns would show: row 2, column 1
    // must hold 2 * 4 + 1 + 1 = 10. Such a matrix is far from orthonormal, yet it loads; that rule
    // belongs to the game check.
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            EXPECT_EQ(o.m_m4Transform.m_af[r][c], static_cast<float>(r * 4 + c + 1)) << r << c;
}

TEST(qCGoCptDetect, DefaultsAndStoredForm)
{
    qCGoCptDetect o;
    EXPECT_EQ(o.m_oExtent.m_eKind, qSExtent::Box);
    EXPECT_EQ(o.m_oExtent.m_v3BoxHalfSize, qCVec3(1.0f, 0.5f, 1.0f));
    EXPECT_EQ(o.m_m4Transform.GetRow(0), qCVec3::UnitX);
    EXPECT_EQ(o.m_m4Transform.GetTranslation(), qCVec3::Null);
    o.SetTargetPtrName("level:Hero"_qs);
    o.m_oExtent.SetSphere(2.5f);
    o.m_m4Transform.SetRow(3, qCVec3(4.0f, 5.0f, 6.0f));
    std::string const sText = qTestSaveText(o);
    qCGoCptDetect oText;
    ASSERT_TRUE(qTestLoadText(sText, oText)) << sText;
    EXPECT_STREQ(oText.m_pTarget.GetTargetName().m_sz, "level:Hero");
    EXPECT_EQ(oText.m_oExtent.m_eKind, qSExtent::Sphere);
    EXPECT_EQ(oText.m_m4Transform.GetTranslation(), qCVec3(4.0f, 5.0f, 6.0f));
    // Saving the loaded copy again must give identical text, which also covers fields not compared
    // one by one.
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(o);
    qCGoCptDetect oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    // Samples cut lengths 8, 13, 18 and so on, always short of the full size. Each must fail to
    // load, so a truncated stream is never taken for a complete component.
    for (size_t u = 8; u < vBinary.size(); u += 5)
    {
        qCGoCptDetect oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
}
