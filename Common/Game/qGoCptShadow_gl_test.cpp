// What a person sees of a blob shadow: 320 x 180 on the software rasteriser
// through the real "scene" layer, a game scene whose objects show their
// geometries through geometry components (cooked into a scanned tree with
// their materials): a checker ground of two flat colours, a lit crate that is
// also a static box of the physics engine, a lit cube floating above it off
// the crate's centre, and that cube's blob shadow, a dark square the ray down
// from the cube laid on the crate's top; one directional light. One reviewed
// PNG (testdata/ShadowBlob.txt lists what it shows) and probes on the shadow,
// the crate's top beside it and the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Game/qGoCptShadow.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Game/qPictureMeshes_testutil.h"
#include "Common/Game/qPosRotSolidGo.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Math/qQuadTree3.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
class BlobPictureGame : public qIGame
{
public:
    qCPhysicEngine* _GetPhysicEngine() const override { return m_pEngine; }
    qCPhysicEngine* m_pEngine = nullptr;
};

// A material of the tree's shaders: "Lit" (white, lit) or the flat colour one.
qCTResourcePtr<qCMaterial> BlobPictureMaterial(bool a_bLit, qCColor const& a_cFlat)
{
    qCTResourcePtr<qCMaterial> p = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
    p->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, a_bLit ? "Lit.px.ot"_qs : "u_EmissiveColor.px.ot"_qs);
    if (!a_bLit)
        p->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValueColor(a_cFlat);
    p->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
    p->m_oCastsShadows = qCTriBool::False;
    p->m_oReceivesShadows = qCTriBool::False;
    return p;
}

// One mesh of the material over the triangle mesh the builder fills.
template <class F>
void BlobPictureMesh(qCGeometry& a_roGeometry, qCTResourcePtr<qCMaterial> const& a_pMaterial, F a_fnBuild)
{
    qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
    pMesh->m_sName = "Part"_qs;
    pMesh->m_pMaterial = a_pMaterial;
    pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
    qSTriangleMesh& ro = *pMesh->m_pMeshBuffer->GrabSingle();
    ro.ClearContent();
    a_fnBuild(ro);
    pMesh->m_pMeshBuffer->RecomputeBBox();
    a_roGeometry._AddMesh(pMesh);
}

constexpr float c_fBlobCrateHalf = 0.6f, c_fBlobCrateHeight = 0.8f;
qCVec3 const c_vBlobCrate(1.0f, 0.0f, -0.5f);                  // the crate's foot
qCVec3 const c_vBlobCaster(1.25f, 2.4f, -0.3f);                // above the crate, off its centre
qCColor const c_cBlobLight(0.85f, 0.85f, 0.8f, 1.0f), c_cBlobDark(0.3f, 0.35f, 0.45f, 1.0f), c_cBlob(0.08f, 0.06f, 0.05f, 1.0f);
}   // namespace

class qCGlBlobShadowTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), std::filesystem::path(m_oFolder / "@shaders") / rEntry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(m_oFolder / "Models");
        ScanFolder();
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;

        // The ground: 1 m squares over 8 x 8 m in two flat colours.
        qCGeometry oGround;
        for (int iParity = 0; iParity < 2; ++iParity)
            BlobPictureMesh(oGround, BlobPictureMaterial(false, iParity ? c_cBlobDark : c_cBlobLight), [iParity](qSTriangleMesh& r) {
                for (int x = -4; x < 4; ++x)
                    for (int z = -4; z < 4; ++z)
                        if (((x + z) & 1) == iParity)
                            qPictureSquare(r, float(x), float(z), float(x + 1), float(z + 1), 0.0f);
            });
        ASSERT_TRUE(qCMeshTestTree::WriteCooked("Ground.qgeo", oGround));
        qCGeometry oCrate;
        BlobPictureMesh(oCrate, BlobPictureMaterial(true, qCColor()), [](qSTriangleMesh& r) {
            qPictureBox(r, qCVec3(-c_fBlobCrateHalf, 0.0f, -c_fBlobCrateHalf),
                           qCVec3(c_fBlobCrateHalf, c_fBlobCrateHeight, c_fBlobCrateHalf));
        });
        ASSERT_TRUE(qCMeshTestTree::WriteCooked("Crate.qgeo", oCrate));
        qCGeometry oCaster;
        BlobPictureMesh(oCaster, BlobPictureMaterial(true, qCColor()), [](qSTriangleMesh& r) {
            qPictureBox(r, qCVec3(-0.2f, -0.2f, -0.2f), qCVec3(0.2f, 0.2f, 0.2f));
        });
        ASSERT_TRUE(qCMeshTestTree::WriteCooked("Caster.qgeo", oCaster));
        qCGeometry oBlob;
        BlobPictureMesh(oBlob, BlobPictureMaterial(false, c_cBlob), [](qSTriangleMesh& r) {
            qPictureSquare(r, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
        });
        ASSERT_TRUE(qCMeshTestTree::WriteCooked("Blob.qgeo", oBlob));

        m_oPartitioning.SetRootBounding(qCBox2(qCVec2(-16.0f, -16.0f), qCVec2(16.0f, 16.0f)));
        m_oEngine.SetPartitioning(&m_oPartitioning);
        m_oCrateBox.m_mTransform.SetRow(3, c_vBlobCrate + qCVec3(0.0f, 0.5f * c_fBlobCrateHeight, 0.0f));
        m_oCrateBox.m_oLocalBounds = qCBox3(qCVec3(-c_fBlobCrateHalf, -0.5f * c_fBlobCrateHeight, -c_fBlobCrateHalf),
                                            qCVec3(c_fBlobCrateHalf, 0.5f * c_fBlobCrateHeight, c_fBlobCrateHalf));
        m_oEngine.RegisterObject(m_oCrateBox);
        m_oGame.m_pEngine = &m_oEngine;
    }
    void TearDown() override
    {
        for (qCPosRotSolidGO* p : m_vpObjects)
        {
            p->OnGameUnregister();
            p->SetScene(nullptr);
            qISerializer::_DestroyObject(p);
        }
        m_vpObjects.clear();
        if (m_pSun)
        {
            m_pSun->DetachFromParent();
            delete m_pSun;
        }
        m_oEngine.UnregisterObject(m_oCrateBox);
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            qCGeometry::FlushPendingLibraries();
            g_oRenderTargetLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    // A solid object showing the model at the place, registered in the scene.
    qCPosRotSolidGO& Place(char const* a_szModel, qCVec3 const& a_vAt, float a_fYaw)
    {
        qCPosRotSolidGO* const p = qCTRegisterClass<qCPosRotSolidGO>::ms_pMetaClass->CreateObjectPtrT<qCPosRotSolidGO>();
        p->GrabMesh().m_rrGeometry.Set("Models"_qs, qCTStr<char>(a_szModel));
        p->SetInitialPos(a_vAt);
        qCQuaternion q;
        q.SetFromEuler(qCVec3(0.0f, a_fYaw, 0.0f));
        p->SetInitialRot(q);
        m_vpObjects.push_back(p);
        return *p;
    }
    void Register(qCPosRotSolidGO& a_ro)
    {
        a_ro.SetGame(&m_oGame);
        a_ro.SetScene(&m_oScene);
        a_ro.OnGameRegister();
    }
    // The scene (with or without the shadow) after one frame of its objects.
    qSTestImage Draw(bool a_bShadow)
    {
        qCPosRotSolidGO& rGround = Place("Ground.qgeo", qCVec3(0.0f, 0.0f, 0.0f), 0.0f);
        qCPosRotSolidGO& rCrate = Place("Crate.qgeo", c_vBlobCrate, 0.0f);
        qCPosRotSolidGO& rCaster = Place("Caster.qgeo", c_vBlobCaster, 0.4f);
        if (a_bShadow)
        {
            m_oShadow.m_rrGeometry.Set("Models"_qs, "Blob.qgeo"_qs);
            m_oShadow.m_fSize = 0.35f;
            rCaster.AddExistingComponent(m_oShadow, "Shadow"_qs);
        }
        for (qCPosRotSolidGO* p : {&rGround, &rCrate, &rCaster})
            Register(*p);
        m_oShadow.SetCasterPos(c_vBlobCaster);
        m_pSun = new qC3dDirectionalLight;
        m_pSun->SetRotation(qPictureAim(qCVec3(0.6f, -1.0f, -0.35f)));
        m_pSun->SetTranslation(qCVec3(-6.0f, 10.0f, 3.0f));
        m_pSun->m_fAmbientIntensity = 0.25f;
        m_pSun->m_fDiffuseIntensity = 0.75f;
        m_pSun->m_fSpecularIntensity = 0.0f;
        m_pSun->m_cColor = qCColor(1.0f, 0.9f, 0.75f, 1.0f);
        m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(*m_pSun);

        qSTime t;
        t.Increment(1.0f / 30.0f);
        for (qCPosRotSolidGO* p : {&rGround, &rCrate, &rCaster})
            p->GameUpdate(t);
        m_oScene.GrabSceneGraph().StepRun(t);

        qCCamera oCamera;
        oCamera.SetHeightFovInDegree(50.0f);
        oCamera.SetNear(0.5f);
        oCamera.SetFar(60.0f);
        oCamera.SetPos(qCVec3(-2.5f, 4.5f, 5.5f));
        oCamera.SetLookAt(qCVec3(0.6f, 0.5f, -0.6f), true);
        qCRenderPipeline oPipeline;
        qCViewRenderLayer* const pLayer = new qCViewRenderLayer;
        pLayer->SetName("scene"_qs);
        pLayer->AddDefaultOpaquePass();
        pLayer->AddDefaultTransparentPass();
        pLayer->AddDefaultAdditivePass();
        pLayer->SetEnabled(true);
        pLayer->SetCamera(&oCamera);
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        oPipeline.SetDefaultSceneGraph(&m_oScene.GrabSceneGraph());
        qCGfxView oView;
        oView.SetSize(qCUInt2(320u, 180u));
        oPipeline.Render(oView);
        m_mViewProj.Mul(pLayer->m_mProjection, pLayer->m_mView);
        g_oGl.ReadBuffer(GL_BACK);
        qSTestImage o = qReadFramebuffer(320, 180);
        oPipeline.SetDefaultSceneGraph(nullptr);
        return o;
    }
    // The pixel where the world point lands.
    uint8_t const* Pixel(qSTestImage const& a_roImage, qCVec3 const& a_vWorld) const
    {
        qCVec3 const v = m_mViewProj.TransformPointH(a_vWorld);
        int const iX = std::clamp(int((v.m_fX + 1.0f) * 0.5f * 320.0f), 0, 319);
        int const iY = std::clamp(int((1.0f - v.m_fY) * 0.5f * 180.0f), 0, 179);
        return a_roImage.At(iX, iY);
    }

    qCGlStates m_oStates;
    qCQuadTree3 m_oPartitioning{qSPhysicAgentKind::Count};
    qCPhysicEngine m_oEngine;
    qCStaticOBox m_oCrateBox;
    BlobPictureGame m_oGame;
    qCGameScene m_oScene;
    qCGoCptShadow m_oShadow;
    std::vector<qCPosRotSolidGO*> m_vpObjects;
    qC3dDirectionalLight* m_pSun = nullptr;
    qCMatrix4 m_mViewProj;
};

// The dark square lies on the crate's top right under the caster (not on the
// ground under it, not at the crate's centre), scaled to 0.7 m; the crate's
// top beside it stays lit, the ground keeps its checker.
TEST_F(qCGlBlobShadowTest, TheBlobLiesOnTheCrateUnderTheCaster)
{
    if (IsSkipped())
        GTEST_SKIP();
    qSTestImage const oFrame = Draw(true);
    float const fTop = c_vBlobCrate.m_fY + c_fBlobCrateHeight;
    ASSERT_NE(m_oShadow.GetNode(), nullptr);
    EXPECT_TRUE(m_oShadow.IsVisible());
    qCVec3 const vUnder(c_vBlobCaster.m_fX, fTop + 0.05f, c_vBlobCaster.m_fZ);
    EXPECT_NEAR(m_oShadow.GetNode()->GetTranslation().m_fY, vUnder.m_fY, 1e-4f);
    uint8_t const* const pBlob = Pixel(oFrame, vUnder);
    EXPECT_LT(int(pBlob[0]), 40) << "the shadow under the caster";
    // Beside the blob on the crate's top (0.5 m off the caster towards -x).
    uint8_t const* const pTop = Pixel(oFrame, qCVec3(c_vBlobCrate.m_fX - 0.45f, fTop, c_vBlobCrate.m_fZ - 0.45f));
    EXPECT_GT(int(pTop[0]), 120) << "the crate's lit top beside the shadow";
    uint8_t const* const pLightSquare = Pixel(oFrame, qCVec3(-2.5f, 0.0f, 1.5f));
    uint8_t const* const pDarkSquare = Pixel(oFrame, qCVec3(-1.5f, 0.0f, 1.5f));
    EXPECT_GT(int(pLightSquare[0]) - int(pDarkSquare[0]), 60) << "the checker ground";
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/ShadowBlob.png", "ShadowBlob"));
}
