// Light objects as a person sees them: 320 x 180 on the software rasteriser
// through the real "scene" layer. A checker floor, two posts and a box, all
// lit by a tinted copy of the lit shader, under three light objects of a game
// level: a warm omni light left of the box, a blue spot light from above
// right whose shadow map darkens the floor behind the box, and a dim
// directional light. Hiding a light, or switching its camera flag off, must
// give exactly the picture rendered without that light; the full picture is
// a reviewed PNG (testdata/LightPicture.txt lists what it shows). Camera
// objects of a scene with a camera context give the view: halfway through a
// staged blend, the picture is the one seen from the middle camera. The omni
// light's flare, measured by an occlusion query, shows while the light is in
// view and vanishes a frame after the box moves in front of it. A shadow mask
// around one post narrows a spot light's shadow to that post.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qEngine_testutil.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Game/qDirectionnalLightGo.h"
#include "Common/Game/qLensFlareRuntimeHelper.h"
#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/Game/qPictureMeshes_testutil.h"
#include "Common/Game/qPosRotSolidGo.h"
#include "Common/Game/qSpotLightGo.h"
#include "Common/Game/qSpotLightShadowMaskGo.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Math/qQuadTree3.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qLensRenderLayer.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qQueryRenderLayer.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
constexpr int c_iLightPicWidth = 320, c_iLightPicHeight = 180;

class LightPicGame : public qIGame
{
public:
    qCPhysicEngine* _GetPhysicEngine() const override { return m_pEngine; }
    qCPhysicEngine* m_pEngine = nullptr;
};

std::string LightPicRead(std::string const& a_sPath)
{
    std::ifstream o(a_sPath, std::ios::binary);
    std::stringstream s;
    s << o.rdbuf();
    return s.str();
}

// The tinted lit shader, casting and receiving shadows.
qCTResourcePtr<qCMaterial> LightPicMaterial(qCColor const& a_cTint)
{
    qCTResourcePtr<qCMaterial> p = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
    p->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "LitTint.px.ot"_qs);
    p->m_oParams.AddParamVec4(qCGfxId("u_tint"))->SetValueColor(a_cTint);
    p->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
    p->m_oCastsShadows = qCTriBool::True;
    p->m_oReceivesShadows = qCTriBool::True;
    return p;
}

template <class F>
void LightPicMesh(qCGeometry& a_roGeometry, qCTResourcePtr<qCMaterial> const& a_pMaterial, F a_fnBuild)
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

// Pixels whose colour differs by more than the tolerance on any channel.
unsigned int LightPicDiffering(qSTestImage const& a_roA, qSTestImage const& a_roB, int a_iTolerance)
{
    unsigned int u = 0;
    for (size_t i = 0; i + 3 < a_roA.vRgba.size() && i + 3 < a_roB.vRgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a_roA.vRgba[i + c]) - int(a_roB.vRgba[i + c])) > a_iTolerance)
            {
                ++u;
                break;
            }
    return u;
}

enum class LightPicKind
{
    Omni,
    Spot,
    Sun,
};
constexpr unsigned int c_uLightPicKinds = 3;

qCVec3 const c_vLightPicBox(0.6f, 0.0f, -0.4f);   // the box's foot
qCVec3 const c_vLightPicOmni(-1.2f, 1.2f, 0.6f), c_vLightPicSpot(2.2f, 4.0f, 1.2f);
qCVec3 const c_vLightPicLeftPost(-2.0f, 0.0f, -1.5f), c_vLightPicRightPost(2.2f, 0.0f, -1.8f);
qCVec3 const c_vLightPicMaskSpot(0.0f, 7.0f, 1.0f);

// Where the ray from the masking spot through a post's middle meets the floor.
qCVec3 LightPicShadowOf(qCVec3 const& a_vPostFoot)
{
    qCVec3 const vMid = a_vPostFoot + qCVec3(0.0f, 0.9f, 0.0f);
    qCVec3 const d = vMid - c_vLightPicMaskSpot;
    return c_vLightPicMaskSpot + d * (-c_vLightPicMaskSpot.m_fY / d.m_fY);
}
}   // namespace

class qCGlLightPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        m_oSavedSettings = qCRenderSettings::Get();
        qCRenderSettings::Grab().m_bShadows = true;
        Module().LoadModuleResources();
        std::filesystem::create_directories(m_oFolder / "@shaders");
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), std::filesystem::path(m_oFolder / "@shaders") / rEntry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        // The lit shader times "u_tint".
        std::string const sShaders = m_oFolder / "@shaders";
        std::string sTint = LightPicRead(sShaders + "/Lit.gl.px");
        std::string const sLit = sTint;
        sTint.replace(sTint.find("uniform sampler2D u_diffuse;"), 28, "uniform sampler2D u_diffuse;\nuniform vec4 u_tint;");
        sTint.replace(sTint.find("texture(u_diffuse, vUv).rgb"), 27, "texture(u_diffuse, vUv).rgb * u_tint.rgb");
        ASSERT_NE(sTint, sLit);
        qCTestFolder::Write(sShaders + "/LitTint.px.ot", "");
        qCTestFolder::Write(sShaders + "/LitTint.gl.vx", LightPicRead(sShaders + "/Lit.gl.vx"));
        qCTestFolder::Write(sShaders + "/LitTint.gl.px", sTint);
        // The occlusion spheres' flat colour: the module's own query
        // material was made before these shaders were in the tree.
        qCTestFolder::Write(sShaders + "/QueryFlat.px.ot", "");
        qCTestFolder::Write(sShaders + "/QueryFlat.gl.vx", c_szGlTestPositionVertex);
        qCTestFolder::Write(sShaders + "/QueryFlat.gl.px", c_szColorFragment);
        std::filesystem::create_directories(m_oFolder / "Models");
        // The sample flare material and its texture, as the resource tree ships them.
        std::filesystem::create_directories(m_oFolder / "_Cooking/samples");
        std::filesystem::copy(std::string(Q_RESOURCE_ROOT) + "_Cooking/samples", m_oFolder / "_Cooking/samples",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        ScanFolder();
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;

        // The floor: 1 m squares over 8 x 8 m in two greys.
        qCGeometry oFloor;
        for (int iParity = 0; iParity < 2; ++iParity)
        {
            qCColor const c = iParity ? qCColor(0.35f, 0.35f, 0.38f, 1.0f) : qCColor(0.9f, 0.9f, 0.88f, 1.0f);
            LightPicMesh(oFloor, LightPicMaterial(c), [iParity](qSTriangleMesh& r) {
                for (int x = -4; x < 4; ++x)
                    for (int z = -4; z < 4; ++z)
                        if (((x + z) & 1) == iParity)
                            qPictureSquare(r, float(x), float(z), float(x + 1), float(z + 1));
            });
        }
        ASSERT_TRUE(qCMeshTestTree::WriteCooked("Floor.qgeo", oFloor));
        qCGeometry oPost;
        LightPicMesh(oPost, LightPicMaterial(qCColor(0.95f, 0.95f, 0.95f, 1.0f)), [](qSTriangleMesh& r) {
            qPictureBox(r, qCVec3(-0.15f, 0.0f, -0.15f), qCVec3(0.15f, 1.8f, 0.15f));
        });
        ASSERT_TRUE(qCMeshTestTree::WriteCooked("Post.qgeo", oPost));
        qCGeometry oBox;
        LightPicMesh(oBox, LightPicMaterial(qCColor(0.9f, 0.85f, 0.6f, 1.0f)), [](qSTriangleMesh& r) {
            qPictureBox(r, qCVec3(-0.5f, 0.0f, -0.5f), qCVec3(0.5f, 1.0f, 0.5f));
        });
        ASSERT_TRUE(qCMeshTestTree::WriteCooked("Box.qgeo", oBox));

        m_oPartitioning.SetRootBounding(qCBox2(qCVec2(-16.0f, -16.0f), qCVec2(16.0f, 16.0f)));
        m_oEngine.SetPartitioning(&m_oPartitioning);
        m_oGame.m_pEngine = &m_oEngine;
        for (auto const& o : {std::pair<char const*, qCVec3>("Floor.qgeo", qCVec3(0.0f, 0.0f, 0.0f)),
                              std::pair<char const*, qCVec3>("Post.qgeo", c_vLightPicLeftPost),
                              std::pair<char const*, qCVec3>("Post.qgeo", c_vLightPicRightPost),
                              std::pair<char const*, qCVec3>("Box.qgeo", c_vLightPicBox)})
        {
            qCPosRotSolidGO* const p = qCTRegisterClass<qCPosRotSolidGO>::ms_pMetaClass->CreateObjectPtrT<qCPosRotSolidGO>();
            p->GrabMesh().m_rrGeometry.Set("Models"_qs, qCTStr<char>(o.first));
            p->SetInitialPos(o.second);
            p->SetInitialRot(qCQuaternion::Identity);
            p->SetGame(&m_oGame);
            p->SetScene(&m_oScene);
            p->OnGameRegister();
            m_vpSolids.push_back(p);
        }
    }
    void TearDown() override
    {
        if (HasContext())
        {
            RemoveLights();
            for (qCPosRotSolidGO* p : m_vpSolids)
            {
                p->OnGameUnregister();
                p->SetScene(nullptr);
                qISerializer::_DestroyObject(p);
            }
            m_vpSolids.clear();
            qCRenderSettings::Grab() = m_oSavedSettings;
        }
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            g_oRenderTargetLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    // A level holding the lights asked for, registered in the scene.
    void AddLights(bool a_bOmni, bool a_bSpot, bool a_bSun)
    {
        RemoveLights();
        m_pLevel = std::make_unique<qCGameLevel>();
        m_apLights[0] = m_apLights[1] = m_apLights[2] = nullptr;
        if (a_bOmni)
        {
            qCOmniLightGo& r = Create<qCOmniLightGo>("Omni");
            r.SetInitialPos(c_vLightPicOmni);
            r.m_oLightCpt.SetColor(qCColor(1.0f, 0.55f, 0.25f, 1.0f));
            r.m_oLightCpt.SetAmbientIntensity(0.0f);
            r.m_oLightCpt.SetDiffuseIntensity(1.0f);
            r.m_oLightCpt.SetSpecIntensity(0.0f);
            r.m_oLightCpt.SetRadius(1.0f);
            r.m_oLightCpt.SetFalloff(3.5f);
            m_apLights[unsigned(LightPicKind::Omni)] = &r;
            if (m_bFlare)
            {
                // A settings object of the sample flare: one halo of the
                // sample material and texture, warm, about 1 m across.
                r.m_oLensFlare.m_oSettingsPtr.SetTargetName("level:Flare"_qs);
                qCLensFlareSettingsGo& rFlare = Create<qCLensFlareSettingsGo>("Flare");
                auto* const pHalo =
                    qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCHaloLensFlareSettings>();
                pHalo->m_rrTexture = qCTResourceRef<qCTexture>("samples"_qs, "Flare.png"_qs);
                pHalo->m_fSize = 1.2f;
                pHalo->m_oColor = qCColor(1.0f, 0.8f, 0.5f, 1.0f);
                pHalo->_LoadResources();
                rFlare.m_oSettingsGroup.AddSetting(*pHalo);
            }
        }
        if (a_bSpot)
        {
            qCSpotLightGo& r = Create<qCSpotLightGo>("Spot");
            r.SetInitialPos(c_vLightPicSpot);
            r.SetInitialRot(qPictureAim(c_vLightPicBox + qCVec3(-0.6f, 0.0f, -0.6f) - c_vLightPicSpot));
            r.m_oLightCpt.SetColor(qCColor(0.35f, 0.6f, 1.0f, 1.0f));
            r.m_oLightCpt.SetAmbientIntensity(0.0f);
            r.m_oLightCpt.SetDiffuseIntensity(1.0f);
            r.m_oLightCpt.SetSpecIntensity(0.0f);
            r.m_oLightCpt.SetDistance(12.0f);
            r.m_oLightCpt.SetDistanceFalloff(2.0f);
            r.SetAngleMax(0.45f);
            r.m_oLightCpt.SetCastsShadow(true);
            m_apLights[unsigned(LightPicKind::Spot)] = &r;
        }
        if (a_bSun)
        {
            qCDirectionnalLightGo& r = Create<qCDirectionnalLightGo>("Sun");
            r.SetInitialPos(qCVec3(-6.0f, 10.0f, 3.0f));
            r.SetInitialRot(qPictureAim(qCVec3(0.3f, -1.0f, -0.6f)));
            r.m_oLightCpt.SetColor(qCColor(0.9f, 0.9f, 0.8f, 1.0f));
            r.m_oLightCpt.SetAmbientIntensity(0.12f);
            r.m_oLightCpt.SetDiffuseIntensity(0.3f);
            r.m_oLightCpt.SetSpecIntensity(0.0f);
            r.m_oLightCpt.SetCastsShadow(false);
            m_apLights[unsigned(LightPicKind::Sun)] = &r;
        }
        m_oScene.AddLevel(*m_pLevel, true);
        m_bLevelIn = true;
    }
    // A spot light high over the two posts, casting shadows, aimed at the
    // floor behind them, with the dim directional light; with a post given,
    // a shadow mask around that post, activated.
    void AddMaskedSpot(qCVec3 const* a_pMaskedPost, bool a_bShadow = true)
    {
        RemoveLights();
        m_pLevel = std::make_unique<qCGameLevel>();
        m_apLights[0] = m_apLights[1] = m_apLights[2] = nullptr;
        qCSpotLightGo& r = Create<qCSpotLightGo>("Spot");
        r.SetInitialPos(c_vLightPicMaskSpot);
        r.SetInitialRot(qPictureAim(qCVec3(0.0f, 0.0f, -1.6f) - c_vLightPicMaskSpot));
        r.m_oLightCpt.SetColor(qCColor(0.35f, 0.6f, 1.0f, 1.0f));
        r.m_oLightCpt.SetAmbientIntensity(0.0f);
        r.m_oLightCpt.SetDiffuseIntensity(1.0f);
        r.m_oLightCpt.SetSpecIntensity(0.0f);
        r.m_oLightCpt.SetDistance(14.0f);
        r.m_oLightCpt.SetDistanceFalloff(2.0f);
        r.SetAngleMax(0.55f);
        r.m_oLightCpt.SetCastsShadow(a_bShadow);
        m_apLights[unsigned(LightPicKind::Spot)] = &r;
        qCDirectionnalLightGo& rSun = Create<qCDirectionnalLightGo>("Sun");
        rSun.SetInitialRot(qPictureAim(qCVec3(0.3f, -1.0f, -0.6f)));
        rSun.m_oLightCpt.SetAmbientIntensity(0.12f);
        rSun.m_oLightCpt.SetDiffuseIntensity(0.3f);
        rSun.m_oLightCpt.SetSpecIntensity(0.0f);
        rSun.m_oLightCpt.SetCastsShadow(false);
        qCSpotLightShadowMaskGo* pMask = nullptr;
        if (a_pMaskedPost)
        {
            pMask = &Create<qCSpotLightShadowMaskGo>("Mask");
            pMask->m_oLightPtr.SetTargetName("level:Spot"_qs);
            pMask->SetInitialPos(*a_pMaskedPost + qCVec3(0.0f, 0.95f, 0.0f));
            pMask->m_v3HalfExtent = qCVec3(0.25f, 1.0f, 0.25f);
        }
        m_oScene.AddLevel(*m_pLevel, true);
        m_bLevelIn = true;
        if (pMask)
            pMask->Sc_Activate();
    }
    void RemoveLights()
    {
        if (m_bLevelIn)
            m_oScene.RemoveLevel(*m_pLevel);
        m_bLevelIn = false;
        m_pLevel.reset();
    }
    template <class T>
    T& Create(char const* a_szName)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->SetGoName(qCTStr<char>(a_szName));
        m_pLevel->AddGameObject(*p);
        return *p;
    }
    qCBaseLightGo& Light(LightPicKind a_e) { return *m_apLights[unsigned(a_e)]; }

    // One frame of the scene seen from the fixed viewpoint, or through the camera given.
    qSTestImage Draw(qCCamera const* a_pCamera = nullptr)
    {
        qSTime t;
        t.Increment(1.0f / 30.0f);
        for (qCPosRotSolidGO* p : m_vpSolids)
            p->GameUpdate(t);
        m_oScene.GrabSceneGraph().StepRun(t);

        qCCamera oCamera;
        oCamera.SetHeightFovInDegree(50.0f);
        oCamera.SetNear(0.5f);
        oCamera.SetFar(60.0f);
        oCamera.SetPos(qCVec3(-1.5f, 4.5f, 6.5f));
        oCamera.SetLookAt(qCVec3(0.3f, 0.4f, -0.6f), true);
        qCRenderPipeline oPipeline;
        qCViewRenderLayer* const pLayer = new qCViewRenderLayer;
        pLayer->SetName("scene"_qs);
        pLayer->AddDefaultOpaquePass();
        pLayer->AddDefaultTransparentPass();
        pLayer->AddDefaultAdditivePass();
        pLayer->SetEnabled(true);
        if (a_pCamera)
            oCamera = *a_pCamera;
        pLayer->SetCamera(&oCamera);
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        oPipeline.SetDefaultSceneGraph(&m_oScene.GrabSceneGraph());
        qCGfxView oView;
        oView.SetSize(qCUInt2(unsigned(c_iLightPicWidth), unsigned(c_iLightPicHeight)));
        oPipeline.Render(oView);
        m_mViewProj.Mul(pLayer->m_mProjection, pLayer->m_mView);
        g_oGl.ReadBuffer(GL_BACK);
        qSTestImage o = qReadFramebuffer(c_iLightPicWidth, c_iLightPicHeight);
        oPipeline.SetDefaultSceneGraph(nullptr);
        return o;
    }
    uint8_t const* Pixel(qSTestImage const& a_roImage, qCVec3 const& a_vWorld) const
    {
        qCVec3 const v = m_mViewProj.TransformPointH(a_vWorld);
        int const iX = std::clamp(int((v.m_fX + 1.0f) * 0.5f * float(c_iLightPicWidth)), 0, c_iLightPicWidth - 1);
        int const iY = std::clamp(int((1.0f - v.m_fY) * 0.5f * float(c_iLightPicHeight)), 0, c_iLightPicHeight - 1);
        return a_roImage.At(iX, iY);
    }

    qCGlStates m_oStates;
    qCQuadTree3 m_oPartitioning{qSPhysicAgentKind::Count};
    qCPhysicEngine m_oEngine;
    LightPicGame m_oGame;
    qCGameScene m_oScene;
    std::vector<qCPosRotSolidGO*> m_vpSolids;
    std::unique_ptr<qCGameLevel> m_pLevel;
    bool m_bLevelIn = false;
    qCBaseLightGo* m_apLights[c_uLightPicKinds] = {nullptr, nullptr, nullptr};
    bool m_bFlare = false;                              // the omni light carries the sample flare
    qCMatrix4 m_mViewProj;
    qCRenderSettings m_oSavedSettings;
};

// The three lights together: the reviewed picture; the omni light warms the
// floor under it; the spot light's shadow map darkens the floor behind the
// box (seen from the spot) and nowhere in front of it.
TEST_F(qCGlLightPictureTest, ThreeLightsLightTheFloorPostsAndBox)
{
    if (IsSkipped())
        GTEST_SKIP();
    AddLights(true, true, true);
    qSTestImage const oFrame = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/LightPicture.png", "LightPicture"));

    AddLights(false, true, true);
    qSTestImage const oNoOmni = Draw();
    qCVec3 const vUnderOmni(c_vLightPicOmni.m_fX, 0.0f, c_vLightPicOmni.m_fZ);
    EXPECT_GT(int(Pixel(oFrame, vUnderOmni)[0]) - int(Pixel(oNoOmni, vUnderOmni)[0]), 40) << "the omni light's warm floor";

    AddLights(true, true, true);
    static_cast<qCSpotLightGo&>(Light(LightPicKind::Spot)).m_oLightCpt.SetCastsShadow(false);
    qSTestImage const oNoShadow = Draw();
    // Behind the box from the spot: the ray from the spot to this floor point crosses the box.
    qCVec3 const vBehind(-0.2f, 0.0f, -1.2f), vInFront(1.6f, 0.0f, 0.6f);
    EXPECT_GT(int(Pixel(oNoShadow, vBehind)[2]) - int(Pixel(oFrame, vBehind)[2]), 40) << "the box's shadow";
    EXPECT_EQ(LightPicDiffering(qSTestImage::Filled(1, 1, Pixel(oFrame, vInFront)[0], Pixel(oFrame, vInFront)[1],
                                                    Pixel(oFrame, vInFront)[2]),
                                qSTestImage::Filled(1, 1, Pixel(oNoShadow, vInFront)[0], Pixel(oNoShadow, vInFront)[1],
                                                    Pixel(oNoShadow, vInFront)[2]),
                                0),
              0u)
        << "the lit floor between the spot and the box";
}

// For each light: hiding it by script, or switching its camera flag off,
// gives exactly the picture of the scene built without it, and that picture
// differs from the full one over many pixels.
TEST_F(qCGlLightPictureTest, AHiddenOrCameraDisabledLightEqualsTheSceneWithoutIt)
{
    if (IsSkipped())
        GTEST_SKIP();
    struct SCase
    {
        char const* m_szCase;
        LightPicKind m_eKind;
    };
    SCase const aCases[] = {{"omni", LightPicKind::Omni}, {"spot", LightPicKind::Spot}, {"sun", LightPicKind::Sun}};
    AddLights(true, true, true);
    qSTestImage const oFull = Draw();
    for (SCase const& c : aCases)
    {
        unsigned int const u = unsigned(c.m_eKind);
        AddLights(u != 0, u != 1, u != 2);
        qSTestImage const oWithout = Draw();
        EXPECT_GT(LightPicDiffering(oFull, oWithout, 8), 2000u) << c.m_szCase << ": the light shows";

        AddLights(true, true, true);
        Light(c.m_eKind).Sc_HideLight();
        qSTestImage const oHidden = Draw();
        EXPECT_EQ(LightPicDiffering(oHidden, oWithout, 0), 0u) << c.m_szCase << ": hidden";
        Light(c.m_eKind).Sc_ShowLight();
        EXPECT_EQ(LightPicDiffering(Draw(), oFull, 0), 0u) << c.m_szCase << ": shown again";

        Light(c.m_eKind).SetCameraEnabled(false);
        EXPECT_EQ(LightPicDiffering(Draw(), oWithout, 0), 0u) << c.m_szCase << ": camera switch off";
        Light(c.m_eKind).SetCameraEnabled(true);
        EXPECT_EQ(LightPicDiffering(Draw(), oFull, 0), 0u) << c.m_szCase << ": camera switch on";
    }
}

// Two camera objects handed the view by stand-in stagings: after the cut to
// the first, the second takes over with a 1 s blend; half a second later the
// stand-in recorded g = 0.5 and the game camera's picture equals a render
// from the middle camera of the interpolation, unlike either end's.
TEST_F(qCGlLightPictureTest, HalfwayThroughAStagedBlendTheViewIsTheMiddleCamera)
{
    if (IsSkipped())
        GTEST_SKIP();
    AddLights(true, true, true);
    qCCameraTestWorld oWorld;
    qCCameraTestCamera& rLeft = oWorld.AddCamera("Left", qCVec3(-4.0f, 4.0f, 5.0f), qCVec3(0.3f, 0.4f, -0.6f));
    qCCameraTestCamera& rRight = oWorld.AddCamera("Right", qCVec3(3.5f, 2.5f, 5.5f), qCVec3(0.3f, 0.6f, -0.6f));
    rRight.m_fFovHeight = 45.0f;
    for (qCCameraTestCamera* p : {&rLeft, &rRight})
        p->m_oNearFar = qCFloatInterval(0.5f, 60.0f);
    oWorld.Start();
    qCCameraSceneContext& rContext = *oWorld.m_pContext;
    qCCameraTestStaging oFirst(&rLeft, 0.0f, "First"), oSecond(&rRight, 1.0f, "Second");
    oFirst.Activate(rContext);
    oWorld.Frame(0.5f);
    qSTestImage const oLeft = Draw(&oWorld.GameCamera());
    oSecond.Activate(rContext);
    oFirst.Deactivate(rContext);
    oWorld.Frame(0.5f);
    ASSERT_EQ(oSecond.m_vLerps.size(), 1u);
    EXPECT_NEAR(oSecond.m_vLerps[0].m_fG, 0.5f, 1e-6f);
    qCCamera oEnds[2];
    rLeft.ApplyToCamera(oEnds[0]);
    rRight.ApplyToCamera(oEnds[1]);
    qCCamera oMiddle = oEnds[0];
    qCCameraSceneContext::LerpCameraInPlace(oEnds[0], oEnds[1], 0.5f, oMiddle);
    qSTestImage const oBlended = Draw(&oWorld.GameCamera());
    EXPECT_EQ(LightPicDiffering(oBlended, Draw(&oMiddle), 0), 0u) << "the middle camera";
    EXPECT_GT(LightPicDiffering(oBlended, oLeft, 8), 5000u) << "not the first camera";
    oWorld.Frame(0.5f);
    oWorld.Frame(0.5f);
    EXPECT_GT(LightPicDiffering(oBlended, Draw(&oWorld.GameCamera()), 8), 5000u) << "not the second camera";
    EXPECT_EQ(LightPicDiffering(Draw(&oEnds[1]), Draw(&oWorld.GameCamera()), 0), 0u) << "the blend ended at the second camera";
    oSecond.Deactivate(rContext);
}

// The omni light's flare, from a settings object of the sample flare
// material, through the main pipeline's query and lens layers after the
// scene: whole while the light is in view; when the box moves between the
// camera and the light, the frame drawn then still reads the earlier
// (visible) count, and the next one, after a flush, hides the flare, leaving
// the picture the scene gives without any flare.
TEST_F(qCGlLightPictureTest, TheOmniLightsFlareShowsThenVanishesAFrameAfterTheBoxHidesIt)
{
    if (IsSkipped())
        GTEST_SKIP();
    // The main window's pipeline, where the flare finds its default layers.
    qSEngineCallLog oEngineLog;
    qCTestEngine oEngine(oEngineLog);
    qSRenderCallLog oRenderLog;
    qCRecordingRenderWindow oWindow(oRenderLog);
    qCGfxView oView;
    oView.SetSize(qCUInt2(unsigned(c_iLightPicWidth), unsigned(c_iLightPicHeight)));
    oWindow.m_pView = &oView;
    oEngine.m_pMainRenderWindow = &oWindow;
    qCCamera oCamera;
    oCamera.SetHeightFovInDegree(50.0f);
    oCamera.SetNear(0.5f);
    oCamera.SetFar(60.0f);
    oCamera.SetPos(qCVec3(-1.5f, 4.5f, 6.5f));
    oCamera.SetLookAt(qCVec3(0.3f, 0.4f, -0.6f), true);
    qCRenderPipeline oPipeline;
    qCViewRenderLayer* const pScene = new qCViewRenderLayer;
    pScene->SetName("scene"_qs);
    pScene->AddDefaultOpaquePass();
    pScene->AddDefaultTransparentPass();
    pScene->AddDefaultAdditivePass();
    pScene->SetEnabled(true);
    pScene->SetCamera(&oCamera);
    qCQueryRenderLayer* const pQuery = new qCQueryRenderLayer;
    pQuery->m_pCamera = &oCamera;
    qCLensRenderLayer* const pLens = new qCLensRenderLayer;
    pLens->m_pCamera = &oCamera;
    // Unranked layers render last added first: the scene, then the spheres
    // against its depth, then the flares over it.
    for (qIRenderLayer* p : {static_cast<qIRenderLayer*>(pLens), static_cast<qIRenderLayer*>(pQuery),
                             static_cast<qIRenderLayer*>(pScene)})
    {
        p->SetEnabled(true);
        oPipeline.AddLayer(*p);
    }
    oPipeline._ComputeLayersOrdering();
    std::vector<qIRenderLayer const*> vpOrder;
    for (qIRenderLayer const* p = oPipeline.GetRenderOrder().GetFirst(); !oPipeline.GetRenderOrder().IsEnd(p); p = p->GetNext())
        vpOrder.push_back(p);
    ASSERT_EQ(vpOrder, (std::vector<qIRenderLayer const*>{pScene, pQuery, pLens}));
    oPipeline.SetDefaultSceneGraph(&m_oScene.GrabSceneGraph());
    oView.m_pPipeline = &oPipeline;
    qCLensFlareRuntimeHelper::_ResetDefaultLayers();

    // Back faces culled, so that samples, not surfaces, are counted.
    qCTResourcePtr<qCMaterial> const pSavedQuery = m_pModule->m_apBuiltInMaterials[1];
    qCTResourcePtr<qCMaterial> pQueryMaterial = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
    pQueryMaterial->SetShaderName("QueryFlat"_qs);
    pQueryMaterial->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValueColor(qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    pQueryMaterial->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
    m_pModule->m_apBuiltInMaterials[1] = pQueryMaterial;

    // Whatever stops the test, the lights leave the layers before the layers go.
    struct SCleanup
    {
        std::function<void()> m_fn;
        ~SCleanup() { m_fn(); }
    } const oCleanup{[&]() {
        RemoveLights();
        oView.m_pPipeline = nullptr;
        oPipeline.SetDefaultSceneGraph(nullptr);
        for (qIRenderLayer* p : {static_cast<qIRenderLayer*>(pScene), static_cast<qIRenderLayer*>(pQuery),
                                 static_cast<qIRenderLayer*>(pLens)})
        {
            oPipeline.RemoveLayer(*p);
            delete p;
        }
        qCLensFlareRuntimeHelper::_ResetDefaultLayers();
        g_oMeshBufferLibrary.FlushPendingResources();
        m_pModule->m_apBuiltInMaterials[1] = pSavedQuery;
        pQueryMaterial._Set(nullptr);
        oEngine.m_pMainRenderWindow = nullptr;
    }};

    m_bFlare = true;
    AddLights(true, true, true);
    qCLensFlareRuntimeHelper const& rFlare = Light(LightPicKind::Omni).GetLensFlare().m_oHelper;
    ASSERT_TRUE(rFlare.IsInLayer()) << "the flare found the main pipeline's lens layer";
    ASSERT_EQ(rFlare.GetPool().m_pQueryPrim, &rFlare.GetQueryPrim()) << "and its query layer";
    // One frame: the solids and graph stepped, the three layers, a flush so
    // the next frame's read finds the query's count.
    auto const Frame = [&]() {
        qSTime t;
        t.Increment(1.0f / 30.0f);
        for (qCPosRotSolidGO* p : m_vpSolids)
            p->GameUpdate(t);
        m_oScene.GrabSceneGraph().StepRun(t);
        oPipeline.Render(oView);
        m_pModule->FlushCommandBuffer();
        g_oGl.ReadBuffer(GL_BACK);
        return qReadFramebuffer(c_iLightPicWidth, c_iLightPicHeight);
    };
    auto const Read = [&]() -> qCQueryRenderLayerPrim::qSSlot const& {
        return rFlare.GetQueryPrim().m_aoSlots[qCQueryRenderLayerPrim::ReadSlot(oPipeline.m_uFrameCounter)];
    };
    auto const Fade = [&]() { return qCLensFlareRuntimePool::ComputeFade(Read().m_fRatio); };

    // The first frame places the query sphere, the second issues its query,
    // the third draws with the count it read.
    Frame();
    Frame();
    qSTestImage const oVisible = Frame();
    // Exact on the software rasteriser: the 0.1 m sphere at 6.8 m covers 21
    // of the 36 pixels its screen size promises (ratio 0.58, past the 0.55
    // of a whole flare).
    EXPECT_EQ(Read().m_uExpected, 36u);
    EXPECT_EQ(Read().m_uVisible, 21u) << "nothing stands between the camera and the light";
    EXPECT_EQ(Fade(), 1.0f);
    EXPECT_TRUE(qMatchesReferencePng(oVisible, std::string(Q_TEST_SOURCE_DIR) + "/testdata/LightFlareVisible.png",
                                     "LightFlareVisible"));

    // The box floats on the line from the camera to the light, three quarters of the way.
    qCVec3 const vOmni = c_vLightPicOmni, vEye(-1.5f, 4.5f, 6.5f);
    qCVec3 const vBoxCentre = vEye + (vOmni - vEye) * 0.75f;
    qCPosRotSolidGO& rBox = *m_vpSolids[3];
    rBox.SetInitialPos(vBoxCentre - qCVec3(0.0f, 0.5f, 0.0f));
    qSTestImage const oStillShown = Frame();
    EXPECT_EQ(Read().m_uVisible, 21u);
    EXPECT_EQ(Fade(), 1.0f) << "the frame that hides the light reads the frame before";
    qSTestImage const oHidden = Frame();
    EXPECT_EQ(Read().m_uVisible, 0u);
    EXPECT_EQ(Fade(), 0.0f);
    EXPECT_TRUE(qMatchesReferencePng(oHidden, std::string(Q_TEST_SOURCE_DIR) + "/testdata/LightFlareHidden.png",
                                     "LightFlareHidden"));
    // The flare shows over the moved box in the frame before: that frame is
    // brighter than the hidden one around the light's place, and the hidden
    // one equals the scene without the flare's settings.
    unsigned int uBrighter = 0;
    for (int y = 0; y < c_iLightPicHeight; ++y)
        for (int x = 0; x < c_iLightPicWidth; ++x)
            uBrighter += oStillShown.At(x, y)[0] > oHidden.At(x, y)[0] + 8 ? 1u : 0u;
    EXPECT_GT(uBrighter, 300u) << "the flare drawn in the frame the box moved";
    m_bFlare = false;
    AddLights(true, true, true);
    EXPECT_FALSE(Light(LightPicKind::Omni).GetLensFlare().m_oHelper.IsInLayer());
    EXPECT_EQ(LightPicDiffering(Frame(), oHidden, 0), 0u) << "the hidden flare adds nothing";
}

// Two real stagings hand the view over as a walker crosses from the first's
// box to the second's: a cut to the left camera, then a 2 s blend to the
// right one. With 0.5 s frames the second frame of the blend is at g = 0.5:
// the picture equals a render from the middle camera of the second
// staging's own interpolation, differs from either end's, and is the
// reviewed picture (testdata/StagingBlendHalfway.txt).
TEST_F(qCGlLightPictureTest, TwoStagingsBlendAndHalfwayTheViewIsTheirMiddleCamera)
{
    if (IsSkipped())
        GTEST_SKIP();
    AddLights(true, true, true);
    qCCameraTestWorld oWorld;
    qCCameraTestTarget& rWalker = oWorld.Add<qCCameraTestTarget>("Walker");
    qCCameraTestCamera& rLeft = oWorld.AddCamera("Left", qCVec3(-4.0f, 4.0f, 5.0f), qCVec3(0.3f, 0.4f, -0.6f));
    qCCameraTestCamera& rRight = oWorld.AddCamera("Right", qCVec3(3.5f, 2.5f, 5.5f), qCVec3(0.3f, 0.6f, -0.6f));
    rRight.m_fFovHeight = 40.0f;
    rLeft.m_fRoll = 0.2f;
    for (qCCameraTestCamera* p : {&rLeft, &rRight})
        p->m_oNearFar = qCFloatInterval(0.5f, 60.0f);
    qCCameraStagingGO* apStagings[2] = {};
    char const* const aszCameras[2] = {"scene:Left", "scene:Right"};
    for (unsigned int u = 0; u < 2; ++u)
    {
        qCCameraStagingGO& r = oWorld.Add<qCCameraStagingGO>(u ? "Second" : "First");
        r.SetActivatorPtrName("scene:Walker"_qs);
        r.m_oCameraPtr.SetTargetName(qCTStr<char>(aszCameras[u]));
        r.m_oBox.m_m4Transform.SetRow(3, qCVec3(u ? 100.0f : -100.0f, 0.0f, 0.0f));
        r.m_oBox.m_b3Box = qCBox3(qCVec3(-5.0f, 0.0f, -5.0f), qCVec3(5.0f, 4.0f, 5.0f));
        r.m_fBlendTime = u ? 2.0f : 0.0f;
        apStagings[u] = &r;
    }
    rWalker.m_vPos = qCVec3(-100.0f, 2.0f, 0.0f);
    oWorld.Start();
    oWorld.Frame(0.5f);
    ASSERT_EQ(oWorld.m_pContext->GetActiveStaging(), apStagings[0]);
    qSTestImage const oLeft = Draw(&oWorld.GameCamera());
    rWalker.m_vPos = qCVec3(100.0f, 2.0f, 0.0f);
    oWorld.Frame(0.5f);
    ASSERT_EQ(oWorld.m_pContext->GetActiveStaging(), apStagings[1]);
    EXPECT_FALSE(apStagings[0]->IsActivated());
    oWorld.Frame(0.5f);
    EXPECT_NEAR(qCCameraSceneContext::ComputeBlendWeight(oWorld.m_pContext->GetBlendElapsed(), 2.0f), 0.5f, 1e-6f);
    qCCamera oEnds[2];
    rLeft.ApplyToCamera(oEnds[0]);
    rRight.ApplyToCamera(oEnds[1]);
    qCCamera oMiddle = oEnds[0];
    apStagings[1]->CameraLerp(oEnds[0], oEnds[1], 0.5f, oMiddle);
    qSTestImage const oBlended = Draw(&oWorld.GameCamera());
    EXPECT_EQ(LightPicDiffering(oBlended, Draw(&oMiddle), 0), 0u) << "the middle camera";
    EXPECT_GT(LightPicDiffering(oBlended, oLeft, 8), 5000u) << "not the left camera";
    EXPECT_GT(LightPicDiffering(oBlended, Draw(&oEnds[1]), 8), 5000u) << "not the right camera";
    EXPECT_TRUE(qMatchesReferencePng(oBlended, std::string(Q_TEST_SOURCE_DIR) + "/testdata/StagingBlendHalfway.png",
                                     "StagingBlendHalfway"));
    oWorld.Frame(0.5f);
    oWorld.Frame(0.5f);
    EXPECT_EQ(LightPicDiffering(Draw(&oEnds[1]), Draw(&oWorld.GameCamera()), 0), 0u) << "the blend ended at the right camera";
}

// A spot light over the posts, whose shadow map shows the left post's
// shadow on the floor (the right post's falls where this view shows none):
// a shadow mask around the left post keeps that shadow, the reviewed
// picture; a mask around the right post takes the left post's shadow away.
// Deactivating the mask gives the unmasked picture back.
TEST_F(qCGlLightPictureTest, AShadowMaskAroundOnePostKeepsOnlyThatPostsShadow)
{
    if (IsSkipped())
        GTEST_SKIP();
    AddMaskedSpot(nullptr, false);
    qSTestImage const oNone = Draw();
    AddMaskedSpot(&c_vLightPicRightPost);
    qSTestImage const oMaskRight = Draw();
    AddMaskedSpot(nullptr);
    qSTestImage const oBoth = Draw();
    AddMaskedSpot(&c_vLightPicLeftPost);
    qSTestImage const oMaskLeft = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oMaskLeft, std::string(Q_TEST_SOURCE_DIR) + "/testdata/ShadowMaskPicture.png",
                                     "ShadowMaskPicture"));
    // Each floor point against itself lit without any shadow: a shadow darkens its blue.
    auto const Darkened = [this, &oNone](qSTestImage const& a_ro, qCVec3 const& a_v) {
        return int(Pixel(oNone, a_v)[2]) - int(Pixel(a_ro, a_v)[2]);
    };
    qCVec3 const vLeftShadow = LightPicShadowOf(c_vLightPicLeftPost), vRightShadow = LightPicShadowOf(c_vLightPicRightPost);
    EXPECT_GT(Darkened(oBoth, vLeftShadow), 40) << "unmasked: the left post's shadow";
    EXPECT_GT(Darkened(oMaskLeft, vLeftShadow), 40) << "masked at the left post: its shadow stays";
    EXPECT_LE(std::abs(Darkened(oMaskLeft, vRightShadow)), 4) << "masked at the left post: the right post casts none";
    EXPECT_LE(std::abs(Darkened(oMaskRight, vLeftShadow)), 4) << "masked at the right post: the left post casts none";
    EXPECT_GT(LightPicDiffering(oMaskRight, oBoth, 8), 20u);
    auto* const pMask = dynamic_cast<qCSpotLightShadowMaskGo*>(m_oScene.FindGameObjectByName("Mask"_qs));
    ASSERT_NE(pMask, nullptr);
    pMask->Sc_Deactivate();
    EXPECT_EQ(LightPicDiffering(Draw(), oBoth, 0), 0u) << "the unmasked picture again";
}
