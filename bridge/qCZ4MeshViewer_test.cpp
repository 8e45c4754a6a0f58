// The mesh viewer on a recording render module: its camera and layers from
// start to end, the orbit's numbers per frame, the meshes it shows and their
// material overrides.
#include "bridge/qCZ4MeshViewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Ui/qUIPicture.h"

namespace
{
// The expected angles use this constant of the test's own, not the viewer's.
constexpr float c_fZ4MvPi = 3.14159265358979f;

// A geometry of a_uMeshes boxes between the two corners, each mesh with a material of its own.
bool qZ4MvWriteBoxes(qCTestResourceTree& a_roTree, char const* a_szPath, qCVec3 const& a_vMin, qCVec3 const& a_vMax,
                     unsigned int a_uMeshes)
{
    qCGeometry oGeometry;
    // All the boxes lie in the same place, so the geometry's bounds do not depend on how many
    // meshes it has.
    for (unsigned int u = 0; u < a_uMeshes; ++u)
    {
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = qCTString<char>(("Box" + std::to_string(u)).c_str());
        // A separate material for each mesh lets the shader test compare each clone with its own
        // original.
        pMesh->m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer->GrabSingle()->AddBox(a_vMin, a_vMax, qColors::White, false);
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oGeometry._AddMesh(pMesh);
    }
    // Comes after the loop, when every mesh is in and has its own bounds.
    oGeometry.RecomputeBBox();
    // An empty result from Write means failure. It is kept as a bool so that the geometry can be
    // unloaded before returning.
    bool const b = !qCSkinnedStripFixture::Write(a_roTree, a_szPath, oGeometry).empty();
    oGeometry.Unload();
    return b;
}

// Puts three small geometries on disk, starts the archive and library managers on them, and gives
// the viewer a picture and a game pipeline to hook into. Each test calls Initialize itself, with a
// null game.
struct qSZ4MeshViewerFixture : ::testing::Test
{
    qSZ4MeshViewerFixture()
    {
        // The first box is centred on the origin and the second on (1.5, 3, 5), so a change of
        // orbit centre shows. The third has 33 meshes for the tests of the override slots. A
        // failed write skips the rest, and the tests that load files assert the flag first.
        m_bWritten = qZ4MvWriteBoxes(m_oTree, "Models/Centred.qgeo", qCVec3(-0.5f), qCVec3(0.5f), 1)
                     && qZ4MvWriteBoxes(m_oTree, "Models/Offset.qgeo", qCVec3(1.0f, 2.0f, 3.0f), qCVec3(2.0f, 4.0f, 7.0f), 1)
                     && qZ4MvWriteBoxes(m_oTree, "Models/Many.qgeo", qCVec3(-0.5f), qCVec3(0.5f), 33);
        // Has to be written before ScanArchives is given its path below.
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        // Differs from the game view's 320 x 180, so a viewer that took its size from the wrong
        // place would fail the size check.
        m_oPicture.SetSize(64, 48, true);
        m_oGameView.SetSize(qCUInt2(320, 180));
        m_pGameView._Set(&m_oGameView);
        m_pGamePipeline = new qCRenderPipeline;
        m_oGameView.SetPipeline(m_pGamePipeline);
    }
    ~qSZ4MeshViewerFixture() override
    {
        // Goes first: the viewer takes its layer out of the game's pipeline, which must still
        // exist. It also drops its meshes while their settings are intact.
        m_oViewer.Terminate();
        for (qCBasicAnimaticMeshSettings& ro : m_aoSettings)
            ro.m_rrGeometry = qCTResourceRef<qCGeometry>();
        // The game's pipeline may go only now that the viewer no longer points to it.
        m_oGameView.SetPipeline(nullptr);
        qCGeometry::FlushPendingLibraries();
        // The managers stop in the reverse of their starting order, after the settings and the
        // viewer have let go of their geometries.
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Settings i showing that geometry, loaded as an uncooked load gives it.
    qCBasicAnimaticMeshSettings& Settings(unsigned int a_u, char const* a_szStream)
    {
        // The index must be below 3, the size of the array. Using an index again replaces its
        // geometry, so a test gives each mesh its own.
        qCBasicAnimaticMeshSettings& ro = m_aoSettings[a_u];
        ro.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(a_szStream));
        // Filling the resource pointer here means AddGeometry finds the geometry through
        // GetResource and does not request it itself.
        ro.m_rrGeometry.m_ptrResource = qCGeometry::Request(
            qCResourceRef("Models"_qs, qCTStr<char>(a_szStream), qCTRegisterClass<qCGeometry>::MetaClass()),
            qCRscRequest(qCRscRequest::c_uNoCooking));
        return ro;
    }
    void Frames(unsigned int a_uCount, float a_fDelta, float a_fX, float a_fY)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
            m_oViewer.Step(a_fDelta, a_fX, a_fY);
    }

    // Declared before the module, whose initialiser takes a reference to it.
    qSRenderCallLog m_oCalls;
    qCFrameRecordingModule m_oModule{m_oCalls};
    qCTestResourceTree m_oTree;
    bool m_bWritten = false;
    qCGfxView m_oGameView;
    qCTResourcePtr<qCGfxView> m_pGameView;
    qCRenderPipeline* m_pGamePipeline = nullptr;
    qCUIPicture m_oPicture;
    qCBasicAnimaticMeshSettings m_aoSettings[3];
    // Declared after the settings and the picture, so it is destroyed before them; its entries
    // hold the settings' addresses.
    qCZ4MeshViewer m_oViewer;
};
} // namespace

TEST_F(qSZ4MeshViewerFixture, StartPlacesTheCameraAndHooksTheLayerWhichTheEndTakesAwayWithThePipeline)
{
    // With a null game the viewer's scene is never bound to one, and Terminate has none to clear.
    m_oViewer.Initialize(nullptr, m_pGamePipeline, m_oPicture);
    // Initialize has already run one step of zero length by now. These values therefore also show
    // that such a step leaves the camera at its starting pose.
    qCCamera const& roCam = m_oViewer.GetCamera();
    EXPECT_EQ(roCam.m_vPos, qCVec3(0.625f, 0.625f, 0.625f));
    EXPECT_EQ(roCam.m_vTarget, qCVec3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(roCam.m_vRequiredUp, qCVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m_oViewer.GetModifier().m_eMode, qECameraTransitionMode::EaseInOut);
    EXPECT_FLOAT_EQ(m_oViewer.GetModifier().m_fDuration, 0.1f);

    qIRenderLayer* const pLayer = m_pGamePipeline->FindLayerByName("Render layer"_qs);
    ASSERT_NE(pLayer, nullptr);
    // Proves the type that the static_cast below relies on.
    EXPECT_EQ(pLayer->GetClassId(), qCZ4MeshViewerLayer::c_uClassId);
    ASSERT_NE(m_oViewer.GetView(), nullptr);
    EXPECT_EQ(static_cast<qCZ4MeshViewerLayer*>(pLayer)->m_pView, m_oViewer.GetView());
    EXPECT_EQ(m_oViewer.GetView()->GetSize(), qCUInt2(64u, 48u));
    // The view's pipeline draws the viewer's scene into the picture's texture.
    qCRenderPipeline* const pOwn = m_oViewer.GetPipeline();
    ASSERT_NE(pOwn, nullptr);
    EXPECT_EQ(m_oViewer.GetView()->GetPipeline(), pOwn);
    qIRenderLayer* const pViewLayer = pOwn->FindLayerByName("Mesh Viewer"_qs);
    ASSERT_NE(pViewLayer, nullptr);
    ASSERT_NE(pViewLayer->GetRenderTarget().Get(), nullptr);
    EXPECT_EQ(m_oPicture.m_rTexture.Get(), pViewLayer->GetRenderTarget()->GetColor(0).Get());
    // Read bottom row first, as the target stores it: the picture's top-left corner takes v = 1.
    qCVec2 const avUpright[4] = {qCVec2(0.0f, 1.0f), qCVec2(1.0f, 1.0f), qCVec2(1.0f, 0.0f), qCVec2(0.0f, 0.0f)};
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_EQ(m_oPicture.m_Uvs.m_av[u], avUpright[u]) << "corner " << u;
    // The game's frame draws the viewer's pipeline once through the layer.
    unsigned int const uFrames = pOwn->GetFrameCounter();
    m_pGamePipeline->Render(m_oGameView);
    EXPECT_EQ(pOwn->GetFrameCounter(), uFrames + 1);

    // A second reference keeps the view alive after the viewer lets go of it, so that its pipeline
    // can still be looked at.
    qCTResourcePtr<qCGfxView> const pView = [&] { qCTResourcePtr<qCGfxView> p; p._Set(m_oViewer.GetView()); return p; }();
    m_oViewer.Terminate();
    EXPECT_EQ(m_pGamePipeline->FindLayerByName("Render layer"_qs), nullptr);
    // The viewer's layer was the only one in the game's pipeline, so none may remain.
    EXPECT_EQ(m_pGamePipeline->GetLayerCount(), 0u);
    EXPECT_EQ(m_oViewer.GetView(), nullptr);
    EXPECT_EQ(m_oViewer.GetPipeline(), nullptr);
    // The viewer's pipeline is freed, not left on the view.
    EXPECT_EQ(pView->GetPipeline(), nullptr);
    EXPECT_FALSE(m_oViewer.IsInitialized());
}

namespace
{
// One run of the orbit: the same delta and stick for a number of frames, then the angle and
// distance expected at the end. The row's tolerance applies to the angle; distance and position
// have fixed ones.
struct qSZ4MvOrbitRow
{
    char const* m_szName;
    bool m_bPostcard;
    unsigned int m_uFrames;
    float m_fDelta;
    float m_fX, m_fY;
    float m_fAngle;         // expected after the frames
    float m_fDistance;
    float m_fTolerance;
};
} // namespace

TEST_F(qSZ4MeshViewerFixture, OrbitTable)
{
    // Each frame leaves 29/30 of the gap to the raw stick. After 60 frames about 0.13 of it is
    // left, so the weight is about 0.87 and the zoom row expects a distance of about 2.52.
    float const s60 = 1.0f - std::pow(1.0f - 2.0f / 60.0f, 60.0f);   // the stick's weight after 1 s of 60 frames
    // The drift row is 0.5 rad/s over 1 s. In the turning row a delta of 0.5 makes the smoothing
    // weight 1, so one frame turns pi/2 x 0.5 = pi/4. After 600 frames the gap is negligible and
    // the distance is 2 x 1.3 = 2.6. The postcard sways depend on one frame's delta and not on the
    // frame count: 30 frames of 0.1 s still give sin(0.03).
    qSZ4MvOrbitRow const aRows[] = {
        {"figurine drifts with the stick exactly centred", false, 60, 1.0f / 60.0f, 0.0f, 0.0f, 0.5f, 2.0f, 1e-4f},
        {"no drift with x at 1e-6", false, 60, 1.0f / 60.0f, 1e-6f, 0.0f, 0.0f, 2.0f, 1e-5f},
        {"no drift with y at 1e-6", false, 60, 1.0f / 60.0f, 0.0f, 1e-6f, 0.0f, 2.0f, 1e-5f},
        {"full stick turns pi/2 per second (s = 1)", false, 1, 0.5f, 1.0f, 0.0f, c_fZ4MvPi / 4.0f, 2.0f, 1e-5f},
        {"y = 1 over 1 s zooms toward 2 x 1.3", false, 60, 1.0f / 60.0f, 0.0f, 1.0f, 0.0f, 2.0f * (1.0f + 0.3f * s60), 1e-4f},
        {"y = 1 held long reaches 2 x 1.3", false, 600, 1.0f / 60.0f, 0.0f, 1.0f, 0.0f, 2.6f, 1e-4f},
        {"postcard centred only sways", true, 60, 1.0f / 60.0f, 0.0f, 0.0f, c_fZ4MvPi / 8.0f * std::sin(0.3f / 60.0f), 1.2f, 1e-6f},
        {"postcard angle x pi/4 plus the sway", true, 1, 0.5f, 1.0f, 0.0f, c_fZ4MvPi / 4.0f + c_fZ4MvPi / 8.0f * std::sin(0.15f), 1.2f, 1e-5f},
        {"postcard ignores y", true, 30, 0.1f, 0.0f, 1.0f, c_fZ4MvPi / 8.0f * std::sin(0.03f), 1.2f, 1e-6f},
    };
    for (qSZ4MvOrbitRow const& r : aRows)
    {
        SCOPED_TRACE(r.m_szName);
        // A new viewer for each row, since the angle and the smoothed stick carry over between
        // steps. It is never initialised: Step needs no view or pipeline.
        qCZ4MeshViewer oViewer;
        oViewer.SetPostcardMode(r.m_bPostcard);
        for (unsigned int u = 0; u < r.m_uFrames; ++u)
            oViewer.Step(r.m_fDelta, r.m_fX, r.m_fY);
        EXPECT_NEAR(oViewer.GetAngle(), r.m_fAngle, r.m_fTolerance);
        EXPECT_NEAR(oViewer.GetDistance(), r.m_fDistance, 1e-4f);
        // Without a mesh the orbit centre is the origin: the camera sits on the circle.
        qCVec3 const& v = oViewer.GetModifier().m_vPos;
        // Read from the modifier, which holds the exact position Step computed, and not from the
        // camera it drives.
        EXPECT_NEAR(v.m_fX, std::sin(r.m_fAngle) * r.m_fDistance, 2e-4f);
        EXPECT_NEAR(v.m_fY, 0.0f, 1e-6f);
        EXPECT_NEAR(v.m_fZ, std::cos(r.m_fAngle) * r.m_fDistance, 2e-4f);
        EXPECT_EQ(oViewer.GetModifier().m_vTarget, qCVec3(0.0f));
    }
}

TEST_F(qSZ4MeshViewerFixture, ASecondMeshMovesTheCentreAndRemovingAnUnshownOneOnlyResetsIt)
{
    ASSERT_TRUE(m_bWritten);
    m_oViewer.Initialize(nullptr, m_pGamePipeline, m_oPicture);
    qCBasicAnimaticMeshSettings& roA = Settings(0, "Centred.qgeo");
    qCBasicAnimaticMeshSettings& roB = Settings(1, "Offset.qgeo");
    // A scale other than 1 shows that the orbit centre ignores it: the target expected below is
    // the unscaled box centre.
    roB.m_fBaseScale = 2.0f;
    // Names the same file as the first settings but is a different object, so a removal that
    // compared geometries would wrongly take the first mesh away.
    qCBasicAnimaticMeshSettings& roUnshown = Settings(2, "Centred.qgeo");
    ASSERT_NE(roA.m_rrGeometry.GetResource(), nullptr);
    ASSERT_NE(roB.m_rrGeometry.GetResource(), nullptr);
    ASSERT_EQ(roA.m_rrGeometry.GetResource()->GetMeshCount(), 1u);   // read from the file, not a default
    ASSERT_EQ(roB.m_rrGeometry.GetResource()->GetMeshCount(), 1u);

    m_oViewer.AddGeometry(roA, qCResourceRef());
    EXPECT_FLOAT_EQ(m_oViewer.GetCenterY(), 0.0f);
    m_oViewer.AddGeometry(roB, qCResourceRef());
    ASSERT_EQ(m_oViewer.GetGeoms().GetLength(), 2u);
    // Half of 2 + 4, from the second box alone. Boxes merged over both meshes would span -0.5 to 4
    // and give 1.75.
    EXPECT_FLOAT_EQ(m_oViewer.GetCenterY(), 3.0f);
    // Adding a mesh only stores its box; a step is needed before the modifier's target follows.
    // Zero length keeps the angle at 0, so the camera stands 2 in front of the centre, at z = 7.
    m_oViewer.Step(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_oViewer.GetModifier().m_vTarget, qCVec3(1.5f, 3.0f, 5.0f));
    EXPECT_NEAR(m_oViewer.GetModifier().m_vPos.m_fZ, 5.0f + 2.0f, 1e-5f);
    // Each mesh hangs under the scene's root, flagged and scaled by its settings.
    qCZ4MeshViewer::qSGeom const& roGeomB = *m_oViewer.GetGeoms()[1];
    EXPECT_EQ(roGeomB.m_pSettings, &roB);
    EXPECT_EQ(roGeomB.m_oObject.GetGeometry(), roB.m_rrGeometry.GetResource());
    EXPECT_EQ(roGeomB.m_oNode.m_vScale, qCVec3(2.0f, 2.0f, 2.0f));
    EXPECT_TRUE(roGeomB.m_oNode.HasFlag(1));

    m_oViewer.RemoveGeometry(roUnshown);
    // Nothing matched, so both meshes stay; only the centre height below is reset.
    EXPECT_EQ(m_oViewer.GetGeoms().GetLength(), 2u);
    EXPECT_FLOAT_EQ(m_oViewer.GetCenterY(), 0.0f);
    // The target comes from the stored box and not from the centre height, so the reset does not
    // move it.
    m_oViewer.Step(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_oViewer.GetModifier().m_vTarget, qCVec3(1.5f, 3.0f, 5.0f));   // the box stays

    m_oViewer.RemoveGeometry(roA);
    ASSERT_EQ(m_oViewer.GetGeoms().GetLength(), 1u);
    // The remaining mesh moves up to index 0.
    EXPECT_EQ(m_oViewer.GetGeoms()[0]->m_pSettings, &roB);
    // One mesh is still shown here, so this checks that Terminate removes what the test left.
    m_oViewer.Terminate();
    EXPECT_EQ(m_oViewer.GetGeoms().GetLength(), 0u);
}

TEST_F(qSZ4MeshViewerFixture, AShaderClonesTheFirst32MaterialsOfALargerGeometry)
{
    ASSERT_TRUE(m_bWritten);
    m_oViewer.Initialize(nullptr, m_pGamePipeline, m_oPicture);
    qCBasicAnimaticMeshSettings& ro = Settings(0, "Many.qgeo");
    qCGeometry const* const pGeometry = ro.m_rrGeometry.GetResource();
    ASSERT_NE(pGeometry, nullptr);
    // Guarantees a mesh behind every slot index the loop below uses.
    ASSERT_EQ(pGeometry->GetMeshCount(), 33u);
    qCResourceRef const oShader("shaders"_qs, "Z4_DiffuseNS_Figurine.px.ot"_qs, qCTRegisterClass<qCShader>::MetaClass(), false);
    m_oViewer.AddGeometry(ro, oShader);
    ASSERT_EQ(m_oViewer.GetGeoms().GetLength(), 1u);
    qCMaterialOverrideSet const& roSet = m_oViewer.GetGeoms()[0]->m_oObject.GetOverrides();
    // Goes over the slots, not the meshes: a mesh beyond the last slot gets no override.
    for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
    {
        SCOPED_TRACE(u);
        ASSERT_NE(roSet.m_apOverrides[u], nullptr);
        qCMaterial const* const pClone = roSet.m_apOverrides[u]->m_pMaterial.Get();
        ASSERT_NE(pClone, nullptr);
        EXPECT_NE(pClone, pGeometry->m_vpMeshes[u]->m_pMaterial.Get());   // a clone, not the mesh's own
        EXPECT_TRUE(pClone->m_oShaderRef == oShader);
        // The forced shader must reach the clone only; the geometry's own material stays as it was
        // loaded.
        EXPECT_FALSE(pGeometry->m_vpMeshes[u]->m_pMaterial->m_oShaderRef == oShader);
    }
}

TEST_F(qSZ4MeshViewerFixture, WithoutAShaderTheSettingsOwnMaterialFillsEverySlot)
{
    ASSERT_TRUE(m_bWritten);
    m_oViewer.Initialize(nullptr, m_pGamePipeline, m_oPicture);
    qCBasicAnimaticMeshSettings& ro = Settings(0, "Many.qgeo");
    // Set straight into the resource pointer, because AddGeometry reads the settings' material
    // with GetResource and never requests it.
    ro.m_rrMaterial.m_ptrResource = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
    ASSERT_NE(ro.m_rrMaterial.GetResource(), nullptr);
    m_oViewer.AddGeometry(ro, qCResourceRef());
    qCMaterialOverrideSet const& roSet = m_oViewer.GetGeoms()[0]->m_oObject.GetOverrides();
    for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
    {
        ASSERT_NE(roSet.m_apOverrides[u], nullptr);
        // Every slot shares the one material; without a forced shader nothing is cloned.
        EXPECT_EQ(roSet.m_apOverrides[u]->m_pMaterial.Get(), ro.m_rrMaterial.GetResource());
    }
    // The mesh goes first, which empties its override slots, and then the settings drop their
    // reference. The fixture's destructor clears only the geometry references, so the material has
    // to be released here, before the managers shut down.
    m_oViewer.RemoveGeometry(ro);
    ro.m_rrMaterial = qCTResourceRef<qCMaterial>();
}
