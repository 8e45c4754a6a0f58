// The coloured mesh: its identity and update step, the fade of its colour's
// alpha and the hiding between two camera distances scaled by the play
// state's view, the global distances followed, the colour written to the 16
// material slots only when the alpha changes, its own maximum deciding
// SetVisible, and its stored form at every minor.
#include "bridge/qCZ4StaticMeshColorGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameRenderSettings.h"
#include "bridge/qCZ4MirrorCpnt_testutil.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4RenderPipeline.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"

namespace
{
// A coloured mesh of the bridge's game scene, owned by a game whose camera
// stands at the origin and whose pipeline holds game render settings; a
// play state the host answers holds the view's tangent. The mesh's graphic
// object is handed in.
struct qCZ4StaticMeshColorTest : qCZ4MirrorCpntTest
{
    qCZ4StaticMeshColorTest()
        : m_pMesh(qCTRegisterClass<qCZ4StaticMeshColorGo>::MetaClass()->CreateObjectPtrT<qCZ4StaticMeshColorGo>())
    {
        m_oScene.m_pGame = &m_oGame;
        m_oGame.m_pRenderPipeline = &m_oPipeline;
        m_oGame.GrabCamera().m_vPos = qCVec3(0.0f, 0.0f, 0.0f);
        m_oHost.m_pPlayGameState = &m_oPlay;
        Fov(1.403f);
        m_pMesh->SetGame(&m_oGame);
        m_pMesh->SetScene(&m_oScene);
        m_pMesh->m_oGeometry.m_pGraphic = &m_oGraphic;
        m_pMesh->m_oGeometry.m_bGraphicReady = true;
    }
    ~qCZ4StaticMeshColorTest() override
    {
        if (m_pMesh->IsGameRegistered())
            m_pMesh->OnGameUnregister();
        m_pMesh->m_oGeometry.m_pGraphic = nullptr;
        qCTRegisterClass<qCZ4StaticMeshColorGo>::MetaClass()->DestroyObject(m_pMesh);
        m_oGame.m_pRenderPipeline = nullptr;
        m_oScene.m_pGame = nullptr;
    }
    void Fov(float a_fHeight) { m_oPlay.GrabSync().m_fFOVHeight = a_fHeight; }
    void Global(float a_fStart, float a_fMax)
    {
        qCZ4GameRenderSettings o;
        o.m_fStartDisappearDist = a_fStart;
        o.m_fMaxCameraDist = a_fMax;
        m_oPipeline.ApplySettings(o);
    }
    // One run of the scene's scheduler: the started mesh's step updates it.
    void Step()
    {
        qSTime t;
        t.m_fDelta = 0.02f;
        m_oScene.GrabScheduler().Run(t);
    }
    // Registered and started, its own distances 90 and 100.
    void Start()
    {
        m_pMesh->m_bUseGlobalDistances = false;
        m_pMesh->OnGameRegister();
        m_pMesh->GameStart();
    }
    void At(float a_fDistance) { m_pMesh->SetInitialPos(qCVec3(0.0f, a_fDistance, 0.0f)); }   // a static mesh stands where placed
    // The colour slot a_u holds, (-1, -1, -1, -1) without one.
    qCVec4 SlotColor(unsigned int a_u) const
    {
        qCVec4ShaderParam const* const p = dynamic_cast<qCVec4ShaderParam const*>(
            m_pMesh->m_oGeometry.GrabMaterialOverride(a_u).m_oPxParams._FindParam(qCGfxId("u_objectColor")));
        return p ? p->GetValue() : qCVec4(-1.0f, -1.0f, -1.0f, -1.0f);
    }

    qCZ4Game m_oGame;
    qCZ4RenderPipeline m_oPipeline;
    qCZ4RecordingFrontEndHost m_oHost;
    qCZ4PlayGs m_oPlay;
    qCGraphic3dObject m_oGraphic;
    qCZ4StaticMeshColorGo* m_pMesh;
};
} // namespace

TEST_F(qCZ4StaticMeshColorTest, IdentityUpdateStepAndTheColourWrittenAtRegistration)
{
    qIMetaClass const& roClass = *qCTRegisterClass<qCZ4StaticMeshColorGo>::MetaClass();
    EXPECT_STREQ(roClass.GetLabel().m_sz, "Zorb Static Mesh Color");
    EXPECT_EQ(roClass.GetVersion(), qMakeClassVersion(1, 2));
    EXPECT_EQ(m_pMesh->GetClassId(), 258471737u);
    EXPECT_FALSE(roClass.HasFlag(qIMetaItem::c_uFlagAbstract)) << "its own static constructor makes it concrete";
    EXPECT_TRUE(m_pMesh->m_oGeometry.IsFollowingGoTransform());

    m_pMesh->m_cColor = qCColor(0.25f, 0.5f, 0.75f, 0.8f);
    m_pMesh->OnGameRegister();
    for (unsigned int u = 0; u < 16; ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_EQ(SlotColor(u), qCVec4(0.25f, 0.5f, 0.75f, 0.8f));
        qCFloatShaderParam const* const p = dynamic_cast<qCFloatShaderParam const*>(
            m_pMesh->m_oGeometry.GrabMaterialOverride(u).m_oPxParams._FindParam(qCGfxId("u_FakeDirectionnal")));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetValue(), 0.0f);
        EXPECT_EQ(m_oGraphic.GetOverrides().m_apOverrides[u], &m_pMesh->m_oGeometry.GrabMaterialOverride(u));
    }
    EXPECT_EQ(m_oGraphic.GetOverrides().m_apOverrides[16], nullptr);

    m_pMesh->GameStart();
    qIScheduleStep* const pStep = m_oScene.GrabScheduler().FindFirstStepById(270304831);
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->GetPriority(), -20000);
    m_pMesh->m_bUseGlobalDistances = false;
    At(95.0f);
    Step();
    EXPECT_NEAR(SlotColor(3).m_fW, 0.4f, 1e-5f) << "half faded: 0.8 x 0.5";
    m_pMesh->GameStop();
    EXPECT_EQ(m_oScene.GrabScheduler().FindFirstStepById(270304831), nullptr) << "left at stop";
    At(50.0f);
    Step();
    EXPECT_NEAR(SlotColor(3).m_fW, 0.4f, 1e-5f) << "stopped: no more fading";
}

// The edge cases: start 90, maximum 100, alpha 1 at the reference view; a
// view half as wide doubles both distances; no play state or a tangent that
// is no positive number counts as 1; a maximum of 0 neither fades nor hides.
TEST_F(qCZ4StaticMeshColorTest, FadesAndHidesBetweenTheDistancesScaledByTheView)
{
    Start();
    struct
    {
        char const* m_szWhat;
        float m_fFov;           // the play state's tangent; NaN: no play state
        float m_fMax;           // the own maximum
        float m_fDistance;
        bool m_bShown;
        float m_fAlpha;         // the applied alpha when shown
    } const aRows[] = {
        {"95 m: half", 1.403f, 100.0f, 95.0f, true, 0.5f},
        {"100.5 m: hidden", 1.403f, 100.0f, 100.5f, false, 0.0f},
        {"50 m: whole", 1.403f, 100.0f, 50.0f, true, 1.0f},
        {"half the view, 190 m: half", 0.7015f, 100.0f, 190.0f, true, 0.5f},
        {"half the view, 200.5 m: hidden", 0.7015f, 100.0f, 200.5f, false, 0.0f},
        {"half the view, 95 m: whole", 0.7015f, 100.0f, 95.0f, true, 1.0f},
        {"no play state, 95 m: whole (tangent 1)", std::nanf(""), 100.0f, 95.0f, true, 1.0f},
        {"no play state, 140 m: nearly gone", std::nanf(""), 100.0f, 139.0f, true, (140.3f - 139.0f) / 14.03f},
        {"tangent 0, 141 m: hidden as with 1", 0.0f, 100.0f, 141.0f, false, 0.0f},
        {"negative tangent, 95 m: whole as with 1", -1.403f, 100.0f, 95.0f, true, 1.0f},
        {"maximum 0: no fading far away", 1.403f, 0.0f, 5000.0f, true, -1.0f},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szWhat);
        m_oHost.m_pPlayGameState = std::isnan(r.m_fFov) ? nullptr : &m_oPlay;
        Fov(r.m_fFov);
        m_pMesh->m_fMaxCamDist = r.m_fMax;
        m_pMesh->m_oGeometry.SetVisible(true);
        m_pMesh->m_cAppliedColor.m_fA = -1.0f;
        At(r.m_fDistance);
        Step();
        EXPECT_NEAR(m_pMesh->m_fDistToCam, r.m_fDistance, 1e-3f) << "measured afresh";
        EXPECT_EQ(m_pMesh->m_oGeometry.IsVisible(), r.m_bShown);
        if (r.m_bShown)
        {
            EXPECT_NEAR(m_pMesh->m_cAppliedColor.m_fA, r.m_fAlpha, 1e-4f);
        }
    }
}

// With the global flag the distances are the pipeline's current game render
// settings, read again at each update.
TEST_F(qCZ4StaticMeshColorTest, TheGlobalDistancesFollowTheCurrentRenderSettings)
{
    Start();
    m_pMesh->m_bUseGlobalDistances = true;
    Global(40.0f, 50.0f);
    At(45.0f);
    Step();
    EXPECT_TRUE(m_pMesh->m_oGeometry.IsVisible());
    EXPECT_NEAR(m_pMesh->m_cAppliedColor.m_fA, 0.5f, 1e-5f);
    Global(20.0f, 30.0f);
    Step();
    EXPECT_FALSE(m_pMesh->m_oGeometry.IsVisible()) << "the next update took the new settings";
    m_pMesh->m_bUseGlobalDistances = false;
    Step();
    EXPECT_TRUE(m_pMesh->m_oGeometry.IsVisible()) << "its own 90 and 100";
    EXPECT_NEAR(m_pMesh->m_cAppliedColor.m_fA, 1.0f, 1e-5f);
}

// A colour of the same alpha writes nothing until the alpha changes.
TEST_F(qCZ4StaticMeshColorTest, AColourReachesTheMeshOnlyWithAnAlphaChange)
{
    Start();
    At(50.0f);
    Step();
    EXPECT_EQ(SlotColor(0), qCVec4(1.0f, 1.0f, 1.0f, 1.0f));
    m_pMesh->SetColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    Step();
    EXPECT_EQ(SlotColor(0), qCVec4(1.0f, 1.0f, 1.0f, 1.0f)) << "same alpha: nothing written";
    At(95.0f);
    Step();
    EXPECT_EQ(SlotColor(0), qCVec4(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(SlotColor(15), qCVec4(1.0f, 0.0f, 0.0f, 0.5f));
}

// SetVisible measures the distance and tests the own stored maximum,
// unscaled, even with the global flag; hidden stays hidden at updates.
TEST_F(qCZ4StaticMeshColorTest, SetVisibleTestsTheOwnUnscaledMaximum)
{
    Start();
    m_pMesh->m_bUseGlobalDistances = true;
    Global(5.0f, 10.0f);
    Fov(0.7015f);
    struct
    {
        float m_fMax, m_fDistance;
        bool m_bVisible, m_bShown;
    } const aRows[] = {{100.0f, 99.0f, true, true},  {100.0f, 101.0f, true, false}, {0.0f, 5000.0f, true, true},
                       {100.0f, 50.0f, false, false}};
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_fDistance);
        m_pMesh->m_fMaxCamDist = r.m_fMax;
        At(r.m_fDistance);
        m_pMesh->m_bDistDirty = true;       // as an update leaves it
        m_pMesh->SetVisible(r.m_bVisible);
        EXPECT_EQ(m_pMesh->m_oGeometry.IsVisible(), r.m_bShown);
    }
    Step();
    EXPECT_FALSE(m_pMesh->m_oGeometry.IsVisible()) << "not visible: the update leaves it";
}

// Stored: the position-rotation object, the geometry, the colour; the
// distances from minor 1, the global flag from minor 2.
TEST(qCZ4StaticMeshColorGo, StoredFormAtEachMinor)
{
    qCZ4StaticMeshColorGo oSaved;
    oSaved.SetInitialPos(qCVec3(4, 5, 6));
    oSaved.m_oGeometry.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Rock.qgeo"_qs);
    oSaved.m_cColor = qCColor(0.25f, 0.5f, 0.75f, 0.5f);
    oSaved.m_fStartDisappearDist = 30.0f;
    oSaved.m_fMaxCamDist = 45.0f;
    oSaved.m_bUseGlobalDistances = false;
    std::string const sText = qTestSaveText(oSaved);
    ASSERT_NE(sText.find("[258471737](1.2)"), std::string::npos) << sText;
    qCZ4StaticMeshColorGo oBinary;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    struct
    {
        unsigned int m_uMinor;
        float m_fStart, m_fMax;
        bool m_bGlobal;
    } const aRows[] = {{0, 90.0f, 100.0f, true}, {1, 30.0f, 45.0f, true}, {2, 30.0f, 45.0f, false}};
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_uMinor);
        std::string s = sText;
        s.replace(s.find("[258471737](1.2)"), 16, "[258471737](1." + std::to_string(r.m_uMinor) + ")");
        qCZ4StaticMeshColorGo o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_EQ(o.GetInitialPos(), qCVec3(4, 5, 6));
        EXPECT_STREQ(o.m_oGeometry.m_rrGeometry.m_sStreamId.m_sz, "Rock.qgeo");
        EXPECT_EQ(qCVec4(o.m_cColor), qCVec4(0.25f, 0.5f, 0.75f, 0.5f));
        EXPECT_EQ(o.m_fStartDisappearDist, r.m_fStart);
        EXPECT_EQ(o.m_fMaxCamDist, r.m_fMax);
        EXPECT_EQ(o.m_bUseGlobalDistances, r.m_bGlobal);
    }
    EXPECT_EQ(oBinary.m_fMaxCamDist, 45.0f);
    EXPECT_FALSE(oBinary.m_bUseGlobalDistances);
    qCZ4StaticMeshColorGo oCut;
    EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.size() - 30), oCut));
}
