// The play state's copy seen on llvmpipe at 320 x 180: a game-engine ground
// node and an off-centre cube node with converted models, mirrored through
// the bridge into the game scene's graph, copied by the play state's scene
// copy (transforms and light-box lights) and drawn through the game
// pipeline. The cube sits in an opaque level-3 light box, the ground outside
// every box. The geometry-buffer material shades with the light
// configuration its object was given; the test computes the same formula.
// Over the same level, the 2D mirror's half-alpha quad under a HUD picture,
// drawn as the engine draws the desktop after the pipeline. A weather
// centre's sky node half-way through a blend between two presets.
#include "bridge/qCZ4PlayGsSync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/GlEngine/qGl2dRenderModule.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qSerializable.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUiDrawer.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Counter/KTestCounter.h"
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"
#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"
#include "bridge/qCZ4Billboard2dMirror.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LeafAdditionnalData.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4RenderPipeline.h"

namespace
{
// The geometry-buffer material of the pipeline's pictures, lit: with lights
// (SH_LIGHTS 1 to 5) the base colour times the sum over its lights of
//   colour * (ambient + diffuse * max(0, n . -direction)),
// without any the base colour as it is. The layout the lighting pass reads.
constexpr char c_szSyncLitVertex[] =
    "in vec3 position;\n"
    "in vec3 normal;\n"
    "uniform mat4 world;\n"
    "uniform mat4 normalWorld;\n"
    "uniform mat4 modelViewProj;\n"
    "uniform mat4 g_ViewMat;\n"
    "out vec3 vViewNormal;\n"
    "out vec3 vWorldNormal;\n"
    "out float fViewDepth;\n"
    "void main()\n"
    "{\n"
    "    vWorldNormal = mat3(normalWorld) * normal;\n"
    "    vViewNormal = mat3(g_ViewMat) * vWorldNormal;\n"
    "    fViewDepth = -(g_ViewMat * (world * vec4(position, 1.0))).z;\n"
    "    gl_Position = modelViewProj * vec4(position, 1.0);\n"
    "}\n";
constexpr char c_szSyncLitPixel[] =
    "#ifndef SH_LIGHTS\n"
    "#define SH_LIGHTS 0\n"
    "#endif\n"
    "uniform vec4 u_color;\n"
    "uniform vec4 lightsColorArray[4];\n"
    "uniform vec4 lightsConfigArray[4];\n"
    "uniform vec4 lightsDirArray[4];\n"
    "in vec3 vViewNormal;\n"
    "in vec3 vWorldNormal;\n"
    "in float fViewDepth;\n"
    "out vec4 fragOutColor;\n"
    "out vec4 fragOutColor2;\n"
    "out vec4 fragOutColor3;\n"
    "vec3 syncLight(int i, vec3 n)\n"
    "{\n"
    "    float fFacing = max(dot(n, -normalize(lightsDirArray[i].xyz)), 0.0);\n"
    "    return lightsColorArray[i].rgb * (lightsConfigArray[i].z + lightsConfigArray[i].w * fFacing);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "    vec3 n = normalize(vWorldNormal);\n"
    "    vec3 c = u_color.rgb;\n"
    "#if SH_LIGHTS >= 1 && SH_LIGHTS <= 5\n"
    "    vec3 l = syncLight(0, n);\n"
    "#if SH_LIGHTS >= 2\n"
    "    l += syncLight(1, n);\n"
    "#endif\n"
    "#if SH_LIGHTS >= 3\n"
    "    l += syncLight(2, n);\n"
    "#endif\n"
    "    c *= l;\n"
    "#endif\n"
    "    fragOutColor = vec4(c, 1.0);\n"
    "    fragOutColor2 = vec4(normalize(vViewNormal) * 0.5 + 0.5, fViewDepth);\n"
    "    fragOutColor3 = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "}\n";
// An unlit material showing the colour the bridge gives its object (the
// game-engine geometry's colour), as a sky is drawn.
constexpr char c_szSyncSkyPixel[] =
    "uniform vec4 u_objectColor;\n"
    "in vec3 vViewNormal;\n"
    "in vec3 vWorldNormal;\n"
    "in float fViewDepth;\n"
    "out vec4 fragOutColor;\n"
    "out vec4 fragOutColor2;\n"
    "out vec4 fragOutColor3;\n"
    "void main()\n"
    "{\n"
    "    fragOutColor = vec4(u_objectColor.rgb, 1.0);\n"
    "    fragOutColor2 = vec4(normalize(vViewNormal) * 0.5 + 0.5, fViewDepth);\n"
    "    fragOutColor3 = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "}\n";

constexpr int c_iSyncViewWidth = 320, c_iSyncViewHeight = 180;

qCColor const c_cSyncGround(0.6f, 0.6f, 0.2f, 1.0f);
constexpr std::array<uint8_t, 3> c_aSyncGroundBytes = {153, 153, 51};
// The box's three lights: ambient, main, back (slots of the dynamic-light settings).
struct SSyncBoxLight
{
    qCColor m_cColor;
    qCVec3 m_vDirection;
};
SSyncBoxLight const c_asSyncBoxLights[3] = {
    {qCColor(0.2f, 0.2f, 0.2f, 1.0f), qCVec3(0.0f, -1.0f, 0.0f)},
    {qCColor(0.5f, 0.4f, 0.3f, 1.0f), qCVec3(-1.0f, -2.0f, -3.0f)},
    {qCColor(0.1f, 0.3f, 0.5f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f)},
};

// The material's formula for a face of a white model with that normal, in
// bytes as the colour pass writes them.
std::array<uint8_t, 3> SyncLitFace(qCVec3 const& a_vNormal)
{
    qCZ4DynamicLightSettings const oSettings;
    float afSum[3] = {0.0f, 0.0f, 0.0f};
    for (unsigned int n = 0; n < 3; ++n)
    {
        SSyncBoxLight const& r = c_asSyncBoxLights[n];
        qCVec3 const d = r.m_vDirection / r.m_vDirection.GetNorm();
        float const fFacing = std::max(-(a_vNormal.m_fX * d.m_fX + a_vNormal.m_fY * d.m_fY + a_vNormal.m_fZ * d.m_fZ), 0.0f);
        float const fScale = oSettings.m_afAmbientIntensity[n] + oSettings.m_afDiffuseIntensity[n] * fFacing;
        afSum[0] += r.m_cColor.m_fR * fScale;
        afSum[1] += r.m_cColor.m_fG * fScale;
        afSum[2] += r.m_cColor.m_fB * fScale;
    }
    std::array<uint8_t, 3> a;
    for (unsigned int k = 0; k < 3; ++k)
        a[k] = uint8_t(std::lround(std::clamp(afSum[k], 0.0f, 1.0f) * 255.0f));
    return a;
}

::testing::AssertionResult SyncIsColor(std::array<uint8_t, 3> const& a_aActual, std::array<uint8_t, 3> const& a_aExpected,
                                       int a_iTolerance, char const* a_szWhere)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a_aActual[i]) - int(a_aExpected[i])) > a_iTolerance)
            return ::testing::AssertionFailure() << a_szWhere << ": (" << int(a_aActual[0]) << ", " << int(a_aActual[1]) << ", "
                                                 << int(a_aActual[2]) << "), not (" << int(a_aExpected[0]) << ", "
                                                 << int(a_aExpected[1]) << ", " << int(a_aExpected[2]) << ")";
    return ::testing::AssertionSuccess();
}

// One flat face of four vertices around the centre, counter-clockwise seen
// from the side the normal u x v points to.
void SyncAddFace(qSTriangleMesh& a_ro, qCVec3 const& a_vCentre, qCVec3 const& a_vU, qCVec3 const& a_vV)
{
    qCVec3 n = a_vU.Cross(a_vV);
    n = n / n.GetNorm();
    qSVertex* const pV = a_ro.AddQuads(1);
    qCVec3 const aCorners[4] = {a_vCentre - a_vU - a_vV, a_vCentre + a_vU - a_vV, a_vCentre + a_vU + a_vV,
                                a_vCentre - a_vU + a_vV};
    for (int k = 0; k < 4; ++k)
    {
        pV[k].m_v3Position = aCorners[k];
        pV[k].m_v3Normal = n;
        pV[k].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

// A box's six faces about the centre, with those half extents.
void SyncAddBox(qSTriangleMesh& a_ro, qCVec3 const& a_vCentre, qCVec3 const& a_vHalf)
{
    float const afHalf[3] = {a_vHalf.m_fX, a_vHalf.m_fY, a_vHalf.m_fZ};
    for (int iAxis = 0; iAxis < 3; ++iAxis)
        for (float const fSign : {1.0f, -1.0f})
        {
            float an[3] = {0, 0, 0}, au[3] = {0, 0, 0}, av[3] = {0, 0, 0};
            an[iAxis] = fSign * afHalf[iAxis];
            au[(iAxis + 1) % 3] = afHalf[(iAxis + 1) % 3];
            av[(iAxis + 2) % 3] = fSign * afHalf[(iAxis + 2) % 3];
            SyncAddFace(a_ro, a_vCentre + qCVec3(an[0], an[1], an[2]), qCVec3(au[0], au[1], au[2]), qCVec3(av[0], av[1], av[2]));
        }
}
} // namespace

class qCZ4PlayGsSyncPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        std::filesystem::path const oRoot(m_oFolder.Path());
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), oRoot / "@shaders" / rEntry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4SyncLit.gl.vx", c_szSyncLitVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4SyncLit.gl.px", c_szSyncLitPixel);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4SyncLit.px.ot", "");
        qCTestFolder::Write(m_oFolder / "@shaders/Z4SyncSky.gl.vx", c_szSyncLitVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4SyncSky.gl.px", c_szSyncSkyPixel);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4SyncSky.px.ot", "");
        std::filesystem::create_directories(oRoot / "_Cooking/PostFx");
        std::filesystem::create_directories(oRoot / "_Cooking/@shaders");
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "_Cooking/PostFx"))
            std::filesystem::copy_file(rEntry.path(), oRoot / "_Cooking/PostFx" / rEntry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(std::string(Q_RESOURCE_ROOT) + "_Cooking/@shaders/RGBTable16x1.png.Texture.gen",
                                   oRoot / "_Cooking/@shaders/RGBTable16x1.png.Texture.gen",
                                   std::filesystem::copy_options::overwrite_existing);
        ScanFolder();
        _Entry("shaders", "RGBTable16x1.png");
        for (char const* sz : {"LightingFx.mat.ot", "PostFx.mat.ot", "NoPostFx.mat.ot"})
            _Entry("PostFx", sz);
        qCArchive& roModels = g_oArchiveManager._CreateArchive("KModels"_qs, false);
        for (char const* sz : {"Decor/Ground.fbx", "Decor/Cube.fbx", "Decor/Sky.fbx"})
            roModels.AddEntry(qCTStr<char>((m_oFolder / sz).c_str()), qCTStr<char>(sz));
        // A ground slab 8 m square with its top at y 0; a unit cube.
        ASSERT_TRUE(_WriteModel("Decor/Ground.fbx", c_cSyncGround, [](qSTriangleMesh& r) {
            SyncAddBox(r, qCVec3(0.0f, -0.1f, 0.0f), qCVec3(4.0f, 0.1f, 4.0f));
        }));
        ASSERT_TRUE(_WriteModel("Decor/Cube.fbx", qCColor(1, 1, 1, 1), [](qSTriangleMesh& r) {
            SyncAddBox(r, qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.5f, 0.5f, 0.5f));
        }));
        // A sky panel 2 m square facing the camera, unlit.
        ASSERT_TRUE(_WriteModel(
            "Decor/Sky.fbx", qCColor(1, 1, 1, 1),
            [](qSTriangleMesh& r) { SyncAddFace(r, qCVec3(0.0f, 0.0f, 0.0f), qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f)); },
            "Z4SyncSky.px.ot"));
        qCZ4Bridge::SetupGameScene(m_oScene);
        m_bSetUp = true;
        g_pYellowPages->SetRendererRootNode(&m_oRoot);

        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        m_oCamera.SetHeightFovInDegree(50.0f);
        m_oCamera.SetNear(0.5f);
        m_oCamera.SetFar(100.0f);
        m_oCamera.SetPos(qCVec3(0.0f, 3.0f, 7.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.8f, 0.0f), true);
        m_oView.SetSize(qCUInt2(unsigned(c_iSyncViewWidth), unsigned(c_iSyncViewHeight)));
        m_pView._Set(&m_oView);
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_bSetUp)
        {
            for (CNode* p : {&m_oGround, &m_oCube})
            {
                p->m_pFirstGeometry = nullptr;
                qCZ4Bridge::_GraphicNodeDestroyNow(*p);
            }
            qCZ4Bridge::_GraphicNodeDestroyNow(m_oRoot);
            m_oRoot.m_pFirstChild = nullptr;
            m_oScene.m_vpLightBlocs.Clear();
            g_pYellowPages->SetRendererRootNode(nullptr);
            qCZ4Bridge::UnloadAllResources();
            qCZ4Bridge::UnSetupGameScene();
        }
        if (m_pModule)
        {
            m_oView.SetPipeline(nullptr);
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

    // A cooked converted model of one mesh with its material embedded, for
    // its "KModels" entry, as the cooking tools write it.
    template <class F>
    bool _WriteModel(char const* a_szEntry, qCColor const& a_cColor, F a_fnBuild, char const* a_szShader = "Z4SyncLit.px.ot")
    {
        qCResourceRef const oRef("KModels"_qs, qCTStr<char>(a_szEntry), qCTRegisterClass<qCGeometry>::MetaClass());
        qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        if (!pEntry)
            return false;
        qCTResourcePtr<qCMaterial> const pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, qCTStr<char>(a_szShader));
        pMaterial->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValueColor(a_cColor);
        pMaterial->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
        pMaterial->m_oCastsShadows = qCTriBool::False;
        pMaterial->m_oReceivesShadows = qCTriBool::False;
        pMesh->m_pMaterial = pMaterial;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        a_fnBuild(*pMesh->m_pMeshBuffer->GrabSingle());
        pMesh->m_pMeshBuffer->RecomputeBBox();
        qCGeometry oModel;
        oModel._AddMesh(pMesh);
        qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                          nullptr, &qCCookingPlatform::PfmEditor);
        bool const bWritten = qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
                              qISerializable::SaveContentToFile(oModel, oInfo.m_sCookedFilePath.m_sz, true);
        oModel.Unload();
        return bWritten;
    }
    static void _Entry(char const* a_szArchive, char const* a_szStream)
    {
        qCArchive* const p = g_oArchiveManager.FindArchive(qCTStr<char>(a_szArchive), false);
        ASSERT_NE(p, nullptr) << a_szArchive;
        if (!p->FindEntry(qCTStr<char>(a_szStream)))
            p->AddEntry(qCTStr<char>(), qCTStr<char>(a_szStream));
    }
    // A game-engine node of that model, at the position, hung on the root
    // branch as a level load does it: the bridge mirrors it.
    void _Node(CNode& a_roNode, CGeometry& a_roGeometry, char const* a_szName, qCVec3 const& a_vPos)
    {
        a_roGeometry.m_sName = a_szName;
        a_roGeometry.m_i16NameLength = static_cast<int16_t>(std::strlen(a_szName));
        a_roGeometry.m_ui32NameId = qCHashId::BuildId(qCTStr<char>(a_szName), qCHashId::c_uLowerCase);
        qCResourceRef oRef;
        ASSERT_TRUE(qCZ4Bridge::FindGeomEntryFromName(qCTStr<char>(a_szName), a_roGeometry.m_ui32NameId, oRef));
        a_roGeometry.m_ModelRef = oRef;
        a_roNode.m_pFirstGeometry = &a_roGeometry;
        _Move(a_roNode, a_vPos);
        a_roNode.m_pNext = m_oRoot.m_pFirstChild;
        m_oRoot.m_pFirstChild = &a_roNode;
        a_roNode.m_pParent = &m_oRoot;
        qCZ4Bridge::_BranchAttachChildNow(m_oRoot, a_roNode, 255);
        ASSERT_NE(a_roNode.m_pAdditionnalData, nullptr);
        qCZ4NodeAdditionnalData const* const pData = dynamic_cast<qCZ4NodeAdditionnalData*>(a_roNode.m_pAdditionnalData);
        ASSERT_NE(pData, nullptr);
        ASSERT_EQ(pData->m_vpModels.GetLength(), 1u);
        ASSERT_FALSE(pData->m_vpModels[0]->m_bDefaultLoaded) << a_szName;
        ASSERT_EQ(pData->m_oNode.GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode());
    }
    // What the game engine does when a node moves: local and world matrices
    // (a node under the root), and the light refresh asked.
    static void _Move(CNode& a_roNode, qCVec3 const& a_vPos)
    {
        for (LwMatrix* p : {&a_roNode.LocalMatrix(), &a_roNode.WorldMatrix()})
        {
            p->right = LwV3d{1.0f, 0.0f, 0.0f};
            p->up = LwV3d{0.0f, 1.0f, 0.0f};
            p->at = LwV3d{0.0f, 0.0f, 1.0f};
            p->pos = LwV3d{a_vPos.m_fX, a_vPos.m_fY, a_vPos.m_fZ};
        }
        a_roNode.m_bSyncNeeded = 1;
    }

    // What the play state does after the scene copy in its frame, and what
    // the engine draws over the pipeline's picture: nothing here.
    virtual void _AfterCopy() {}
    virtual void _DrawOver() {}
    // The play state's frame of copy, then one pipeline frame, read back.
    qSTestImage _Frame()
    {
        m_oSync._SynchronizeSceneGraph();
        _AfterCopy();
        m_oScene.GrabSceneGraph().StepRun(qSTime());
        qCZ4RenderPipeline* const pPipeline = new qCZ4RenderPipeline;
        m_oView.SetPipeline(pPipeline);
        pPipeline->CreateLayers(m_pView);
        pPipeline->Init();
        pPipeline->SetDefaultSceneGraph(&m_oScene.GrabSceneGraph());
        pPipeline->UpdateRenderCam(m_oCamera);
        pPipeline->SetMainCullingCamera(m_oCamera);
        pPipeline->Render(m_oView);
        _DrawOver();
        m_oCamera.ComputeViewProjectionMatrix(m_oView.GetSize(), m_mViewProj, false, false);
        g_oGl.ReadBuffer(GL_BACK);
        qSTestImage o = qReadFramebuffer(c_iSyncViewWidth, c_iSyncViewHeight);
        pPipeline->SetDefaultSceneGraph(nullptr);
        pPipeline->Destroy();
        m_oView.SetPipeline(nullptr);
        return o;
    }
    // The pixel where the world point lands.
    std::array<uint8_t, 3> _At(qSTestImage const& a_ro, qCVec3 const& a_vWorld) const
    {
        qCVec3 const v = m_mViewProj.TransformPointH(a_vWorld);
        int const iX = std::clamp(int((v.m_fX + 1.0f) * 0.5f * float(c_iSyncViewWidth)), 0, c_iSyncViewWidth - 1);
        int const iY = std::clamp(int((1.0f - v.m_fY) * 0.5f * float(c_iSyncViewHeight)), 0, c_iSyncViewHeight - 1);
        uint8_t const* const p = a_ro.At(iX, iY);
        return {p[0], p[1], p[2]};
    }

    kgl::CGraphicWorld w;
    CSGRootNode m_oRoot;
    CGeometry m_oGroundGeometry, m_oCubeGeometry;
    CNode m_oGround, m_oCube;
    qCZ4GameScene m_oScene;
    qCZ4PlayGsSync m_oSync;
    qCZ4LightBlocGo m_oBox;
    bool m_bSetUp = false;
    qCGlStates m_oStates;
    qCCamera m_oCamera;
    qCMatrix4 m_mViewProj;
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
};

// The cube's faces show the box's three lights by the material's formula,
// the ground outside the box its own colour; once the game-engine node has
// moved, the next frame shows the cube at its new place, lit the same way.
TEST_F(qCZ4PlayGsSyncPictureTest, TheCubeInALightBoxShowsItsLightsAndFollowsItsNode)
{
    if (IsSkipped())
        GTEST_SKIP();
    _Node(m_oGround, m_oGroundGeometry, "Decor/Ground.KIF", qCVec3(0.0f, 0.0f, 0.0f));
    _Node(m_oCube, m_oCubeGeometry, "Decor/Cube.KIF", qCVec3(1.2f, 1.5f, 0.0f));
    // Level 3, opaque, above the ground's sampling box (y up to 0.1) and
    // around both places of the cube.
    m_oBox.m_uOcclusionLevel = 3;
    m_oBox.SetWorldBox(qCBox3(qCVec3(-3.0f, 0.3f, -1.5f), qCVec3(3.0f, 3.0f, 1.5f)));
    for (unsigned int n = 0; n < 3; ++n)
        m_oBox.SetLightConfig(qSLightConfig{c_asSyncBoxLights[n].m_cColor, c_asSyncBoxLights[n].m_vDirection}, n);
    m_oScene.m_vpLightBlocs.AddParam(&m_oBox);

    qSTestImage const o = _Frame();
    std::array<uint8_t, 3> const aTop = SyncLitFace(qCVec3(0, 1, 0)), aFront = SyncLitFace(qCVec3(0, 0, 1)),
                                 aLeft = SyncLitFace(qCVec3(-1, 0, 0)), aRight = SyncLitFace(qCVec3(1, 0, 0));
    ASSERT_NE(aTop, aFront);                // faces the test tells apart
    ASSERT_NE(aLeft, aFront);
    EXPECT_TRUE(SyncIsColor(_At(o, qCVec3(1.2f, 2.0f, -0.1f)), aTop, 2, "cube, top face"));
    EXPECT_TRUE(SyncIsColor(_At(o, qCVec3(1.2f, 1.5f, 0.5f)), aFront, 2, "cube, front face"));
    EXPECT_TRUE(SyncIsColor(_At(o, qCVec3(0.7f, 1.5f, 0.0f)), aLeft, 2, "cube, left face"));
    EXPECT_TRUE(SyncIsColor(_At(o, qCVec3(2.5f, 0.0f, 2.5f)), c_aSyncGroundBytes, 1, "ground, near right"));
    EXPECT_TRUE(SyncIsColor(_At(o, qCVec3(-2.5f, 0.0f, 2.5f)), c_aSyncGroundBytes, 1, "ground, near left"));
    EXPECT_TRUE(SyncIsColor(_At(o, qCVec3(-1.2f, 0.0f, 0.0f)), c_aSyncGroundBytes, 1, "ground where the cube is not"));

    // The game engine moves the node to the left of the centre.
    _Move(m_oCube, qCVec3(-1.2f, 1.5f, 0.0f));
    qSTestImage const oMoved = _Frame();
    EXPECT_TRUE(SyncIsColor(_At(oMoved, qCVec3(-1.2f, 2.0f, -0.1f)), aTop, 2, "moved cube, top face"));
    EXPECT_TRUE(SyncIsColor(_At(oMoved, qCVec3(-1.2f, 1.5f, 0.5f)), aFront, 2, "moved cube, front face"));
    EXPECT_TRUE(SyncIsColor(_At(oMoved, qCVec3(-0.7f, 1.5f, 0.0f)), aRight, 2, "moved cube, right face"));
    // Where it was: the ground seen past it.
    EXPECT_TRUE(SyncIsColor(_At(oMoved, qCVec3(1.2f, 0.0f, 0.3f)), c_aSyncGroundBytes, 1, "ground where the cube was"));
    if (HasFailure())
    {
        qWritePng("Z4SyncLitCube.actual.png", o);
        qWritePng("Z4SyncLitCubeMoved.actual.png", oMoved);
    }
}

// The weather centre's sky node (an unlit panel) between a red and a blue
// preset, half-way through a one-second blend: the geometry colour the
// centre writes reaches the picture through the scene copy.
TEST_F(qCZ4PlayGsSyncPictureTest, ASkyHalfWayThroughABlendShowsTheMixOfItsPresets)
{
    if (IsSkipped())
        GTEST_SKIP();
    _Node(m_oCube, m_oCubeGeometry, "Decor/Sky.KIF", qCVec3(0.0f, 1.5f, 0.0f));
    CCloudsNodeFx oClouds;
    CKWeatherPreset aPresets[2], oWorking;
    aPresets[0].m_SkyColor = CColor{255, 0, 0, 255};
    aPresets[1].m_SkyColor = CColor{0, 0, 255, 255};
    for (CKWeatherPreset& r : aPresets)
        r.m_u8Flags = CKWeatherPreset::eFlagClouds;  // a change in time cross-fades
    CKHkWeatherCenter oCenter;
    oCenter.m_pCloudsNode = &oClouds;
    oCenter.m_pSkyNode = &m_oCube;
    oCenter.m_pWorkingPreset = &oWorking;
    oCenter.m_ppPresets = new CKWeatherPreset*[2]{&aPresets[0], &aPresets[1]};
    oCenter.m_u8PresetCount = 2;
    oCenter.SetCurrentPreset(0);
    kgl::CTestAnimClock oHalf(0.5f);
    oCenter.Update(&oHalf);
    qSTestImage const oRed = _Frame();
    oCenter.ExtChangePreset(1, 1.0f, &oCenter);
    oCenter.Update(&oHalf);
    qSTestImage const oMixed = _Frame();
    EXPECT_TRUE(SyncIsColor(_At(oRed, qCVec3(0.0f, 1.5f, 0.0f)), {255, 0, 0}, 2, "sky, red preset"));
    EXPECT_TRUE(SyncIsColor(_At(oMixed, qCVec3(0.0f, 1.5f, 0.0f)), {127, 0, 127}, 2, "sky, half-way to blue"));
    if (HasFailure())
        qWritePng("Z4SyncSkyBlend.actual.png", oMixed);
    oCenter.Destroy();
}

// ---- The 2D mirror over the mirrored level ---------------------------------------------

// The same level, and over the pipeline's picture the game desktop drawn as
// the engine draws it after the pipeline: the 2D mirror's window in the game
// layer "InGame" (updated after the scene copy, as in the play state's
// frame) and an opaque HUD picture in the layer above. The game engine's 2D
// manager is the test graphic module's, its screen of the test's 320 x 180.
class qCZ4PlayGsMirrorPictureTest : public qCZ4PlayGsSyncPictureTest
{
protected:
    void SetUp() override
    {
        qCZ4PlayGsSyncPictureTest::SetUp();
        if (!HasContext() || !m_bSetUp)
            return;
        m_o2d.LoadModuleResources();
        m_o2d.SetViewSize(qCUInt2(unsigned(c_iSyncViewWidth), unsigned(c_iSyncViewHeight)));
        m_pManager2d = w.m_pRenderer ? w.m_pRenderer->m_pManager2d : nullptr;
        ASSERT_NE(m_pManager2d, nullptr);
        m_pManager2d->UpdateScreen();
        m_pManager2d->m_pBackScene = &m_oBack;
        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(c_iSyncViewWidth, c_iSyncViewHeight, true);
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(c_iSyncViewWidth, c_iSyncViewHeight, true);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        m_bUi = true;
    }
    void TearDown() override
    {
        if (m_bUi)
        {
            m_oMirror.Destroy();
            while (!m_oBack.IsEmpty())
                m_oBack.RemoveNode(0u);
            m_pManager2d->m_pBackScene = nullptr;
            m_o2d.Flush2DTextureBuffer();
            m_pModule->UninstallTexture(m_oHudTexture);
            m_pMgr->_RemoveDesktop(*m_pDesktop);
            m_pMgr->FreeModuleResources();
            m_pMgr.reset();
        }
        if (HasContext() && m_pModule)
            m_o2d.FreeModuleResources();
        qCZ4PlayGsSyncPictureTest::TearDown();
    }
    void _AfterCopy() override { m_oMirror.Update(); }
    void _DrawOver() override
    {
        qCUiDrawer::RenderDesktopToView(*m_pDesktop, nullptr, nullptr,
                                        qCUInt2(unsigned(c_iSyncViewWidth), unsigned(c_iSyncViewHeight)));
        m_o2d.Flush2DTextureBuffer();
    }
    // A one-pixel opaque texture of that colour, installed (nearest, clamped).
    void _HudTexture(qCColor4u const& a_c)
    {
        m_oHudTexture._SetDimensions(qCUInt2(1, 1));
        m_oHudTexture.m_uPixelFormat = qSTexturePixelFormat::RGBA8;
        std::memcpy(m_oHudTexture.GetOrAllocPixelsRawSize(4, 4), &a_c, 4);
        m_oHudTexture.m_uMinFilter = m_oHudTexture.m_uMagFilter = qSTextureFilterMode::Nearest;
        m_oHudTexture.m_bNoMips = true;
        m_oHudTexture.m_uUvClampMode = qSTextureUvClampMode::Clamp;
        m_oHudTexture.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqKeepPixels);
        m_oHudTexture.InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallTexture(m_oHudTexture));
        m_oHudTexture.m_eLoadState = qIResource::Loaded;
        m_oHudTexture.m_uInstallState = 1;
    }

    qCGl2dRenderModule m_o2d;
    CManager2d* m_pManager2d = nullptr;
    CScene2d m_oBack;
    CBillboard2d m_oBoard;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCTexture m_oHudTexture;
    qCZ4Game m_oGame;
    qCZ4Billboard2dMirror m_oMirror;
    bool m_bUi = false;
};

// The back scene's half-alpha black billboard over the lower half keeps
// 1 - 128/255 of every level pixel there and leaves the upper half as it
// was; the HUD picture in the lower half stays its own colour on top.
TEST_F(qCZ4PlayGsMirrorPictureTest, TheHalfAlphaBlackQuadDarkensTheLowerHalfOverTheLevelUnderTheHud)
{
    if (IsSkipped())
        GTEST_SKIP();
    ASSERT_TRUE(m_bUi);
    ASSERT_GT(m_pManager2d->m_fAspect, 0.0f);
    _Node(m_oGround, m_oGroundGeometry, "Decor/Ground.KIF", qCVec3(0.0f, 0.0f, 0.0f));
    _Node(m_oCube, m_oCubeGeometry, "Decor/Cube.KIF", qCVec3(1.2f, 1.5f, 0.0f));

    constexpr int c_iHudX = 16, c_iHudY = 120, c_iHudW = 64, c_iHudH = 32;
    constexpr std::array<uint8_t, 3> c_aHud = {255, 160, 0};
    _HudTexture(qCColor4u(c_aHud[0], c_aHud[1], c_aHud[2], 255));
    qCUIPicture* const pHud = m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::InGameTopHud))->AddPicture();
    pHud->SetTexture(&m_oHudTexture);
    pHud->_SetPosition(qCInt2(c_iHudX, c_iHudY));
    pHud->SetSize(c_iHudW, c_iHudH, true);

    ASSERT_TRUE(m_oMirror.Create(m_oGame));
    m_oBoard.m_vPos = CVector2{0.5f, 0.25f};
    m_oBoard.SetBillboardSize(CVector2{1.0f, 0.5f});
    m_oBoard.m_u8HAnchor = m_oBoard.m_u8VAnchor = 1;
    m_oBoard.m_bStretch = true;
    m_oBoard.SetColor(CColor{0, 0, 0, 128});
    m_oBoard.m_u8Flags = 0;
    m_oBack.AddNode(&m_oBoard);

    // The level under the HUD alone: the billboard disabled.
    qSTestImage const oLevel = _Frame();
    EXPECT_EQ(m_oMirror.GetQuads().GetLength(), 0u);
    EXPECT_TRUE(SyncIsColor(_At(oLevel, qCVec3(2.5f, 0.0f, 2.5f)), c_aSyncGroundBytes, 1, "ground, near right"));
    EXPECT_TRUE(SyncIsColor(_At(oLevel, qCVec3(1.2f, 2.0f, -0.1f)), {255, 255, 255}, 1, "cube, top face"));
    uint8_t const* const pHudPixel = oLevel.At(c_iHudX + 4, c_iHudY + 4);
    EXPECT_TRUE(SyncIsColor({pHudPixel[0], pHudPixel[1], pHudPixel[2]}, c_aHud, 0, "HUD picture"));

    // Enabled: the same level with its lower half darkened, the HUD on top.
    m_oBoard.m_u8Flags = IKNode2d::c_u8Enabled;
    qSTestImage const oDarkened = _Frame();
    ASSERT_EQ(m_oMirror.GetQuads().GetLength(), 1u);
    qSTestImage oExpected = oLevel;
    float const fKept = 1.0f - 128.0f / 255.0f;
    for (int y = c_iSyncViewHeight / 2; y < c_iSyncViewHeight; ++y)
        for (int x = 0; x < c_iSyncViewWidth; ++x)
        {
            if (x >= c_iHudX && x < c_iHudX + c_iHudW && y >= c_iHudY && y < c_iHudY + c_iHudH)
                continue;
            uint8_t const* const p = oLevel.At(x, y);
            auto const Kept = [fKept](uint8_t a_u) { return uint8_t(std::lround(float(a_u) * fKept)); };
            oExpected.Set(x, y, Kept(p[0]), Kept(p[1]), Kept(p[2]));
        }
    qSImageComparison const oCompared = qCompareImages(oDarkened, oExpected, 2, 0.0);
    EXPECT_TRUE(oCompared.bMatch) << oCompared.sWhy;
    if (HasFailure())
    {
        qWritePng("Z4MirrorOverLevel.actual.png", oDarkened);
        qWritePng("Z4MirrorOverLevel.level.png", oLevel);
    }
}

// ---- A counter's digits ------------------------------------------------------------------

// A numeral of the counter's test models (drawn by code) in its material's
// colour (no light box: unlit).
void SyncAddDigit(qSTriangleMesh& a_ro, unsigned a_uDigit)
{
    for (kcounter::SDigitBox const& r : kcounter::DigitBoxes(a_uDigit))
        SyncAddBox(a_ro, qCVec3(r.m_afCentre[0], r.m_afCentre[1], r.m_afCentre[2]),
                   qCVec3(r.m_afHalf[0], r.m_afHalf[1], r.m_afHalf[2]));
}

qCColor const c_cSyncOne(0.9f, 0.3f, 0.1f, 1.0f), c_cSyncTwo(0.2f, 0.5f, 0.9f, 1.0f);

// The counter's side: a digit pool of ten models (the "1" and the "2" with
// models), a 3D counter driven by nobody but the test, counting 12, its
// anchor hung on the root; the leader near it and the camera service
// looking along the view, towards -z.
class qCZ4CounterPictureTest : public qCZ4PlayGsSyncPictureTest
{
protected:
    class CCamera : public CKSrvCamera
    {
    public:
        CSGLeaf* GetTarget() override { return nullptr; }
        void SetTarget(CSGLeaf*, float, bool) override {}
        void SetInputConfig(uint8_t) override {}
    };
    void SetUp() override
    {
        qCZ4PlayGsSyncPictureTest::SetUp();
        if (!HasContext() || !m_bSetUp)
            return;
        qCArchive* const pModels = g_oArchiveManager.FindArchive("KModels"_qs, false);
        ASSERT_NE(pModels, nullptr);
        for (char const* sz : {"Decor/Digit1.fbx", "Decor/Digit2.fbx"})
            pModels->AddEntry(qCTStr<char>((m_oFolder / sz).c_str()), qCTStr<char>(sz));
        ASSERT_TRUE(_WriteModel("Decor/Digit1.fbx", c_cSyncOne, [](qSTriangleMesh& r) { SyncAddDigit(r, 1); }));
        ASSERT_TRUE(_WriteModel("Decor/Digit2.fbx", c_cSyncTwo, [](qSTriangleMesh& r) { SyncAddDigit(r, 2); }));
        CKYellowPages* pPages = w.m_World.m_pPages;
        m_oGroup.m_apTable[0] = &m_oLeader;
        m_oLeader.m_pHeroGroup = &m_oGroup;
        m_oLeader.FirstTimeInitializeDatas();
        m_oLeader.InitializeDatas(true);
        m_oGroup.FirstTimeInitializeDatas();
        m_oGroup.UpdateLeadersAndTrackersLists();
        m_oManager.m_apLevelObjects[1] = &m_oGroup;
        pPages->SetKGameManager(&m_oManager);
        pPages->SetServiceCamera(&m_oCameraService);
        m_bCounter = true;
    }
    void TearDown() override
    {
        if (m_bCounter)
        {
            m_oCounter.Destroy();
            m_oNumber.Destroy();
            for (CNode& r : m_aoDigits)
            {
                r.m_pFirstGeometry = nullptr;
                qCZ4Bridge::_GraphicNodeDestroyNow(r);
            }
            qCZ4Bridge::_GraphicNodeDestroyNow(m_oAnchor);
            m_oAnchor.m_pFirstChild = nullptr;
            CKYellowPages* pPages = w.m_World.m_pPages;
            pPages->SetServiceCamera(nullptr);
            pPages->SetKGameManager(nullptr);
            m_oLeader.Destroy();
        }
        qCZ4PlayGsSyncPictureTest::TearDown();
    }
    // The pool's models; the counter's record; its value shown at the anchor.
    void _Counter(qCVec3 const& a_vAnchor, uint32_t a_u32Value)
    {
        std::vector<IKSerializable*> apNodes;
        for (int i = 0; i < 10; ++i)
            apNodes.push_back(&m_aoDigits[i]);
        for (int d : {1, 2})
        {
            CGeometry& r = m_aoGeometries[d];
            char const* const sz = d == 1 ? "Decor/Digit1.KIF" : "Decor/Digit2.KIF";
            r.m_sName = sz;
            r.m_i16NameLength = static_cast<int16_t>(std::strlen(sz));
            r.m_ui32NameId = qCHashId::BuildId(qCTStr<char>(sz), qCHashId::c_uLowerCase);
            qCResourceRef oRef;
            ASSERT_TRUE(qCZ4Bridge::FindGeomEntryFromName(qCTStr<char>(sz), r.m_ui32NameId, oRef));
            r.m_ModelRef = oRef;
            m_aoDigits[d].m_pFirstGeometry = &r;
        }
        CKTestMemFile oNumberOut;
        ASSERT_TRUE(kcounter::WriteNumber(&oNumberOut, apNodes, std::vector<float>(10, 1.0f)));
        CKTestMemFile oNumberIn(oNumberOut.m_Bytes);
        ASSERT_EQ(m_oNumber.Load(&oNumberIn, eSerializationLevel), 1);
        m_oSource.m_u32Value = a_u32Value;
        kcounter::SCounterData d;
        d.m_pLeaf = &m_oCounterNode;
        d.m_pNumber = &m_oNumber;
        d.m_pAnchor = &m_oAnchor;
        d.m_bDriven = 1;
        d.m_Entries = {{&m_oSource, 0, kcounter::CValueSource::c_u32Value}};
        CKTestMemFile oOut;
        ASSERT_TRUE(kcounter::WriteCounter(&oOut, d));
        CKTestMemFile oIn(oOut.m_Bytes);
        ASSERT_EQ(m_oCounter.Load(&oIn, eSerializationLevel), 1);
        m_oCounter.PostLoad(eSerializationLevel);
        m_oCounter.Start();
        m_oCounter.SetDefaultState(false);
        m_oCounter.SectorNowValid();
        // The anchor, hung on the root as a level load does it: the bridge mirrors it.
        _Move(m_oAnchor, a_vAnchor);
        m_oAnchor.m_pNext = m_oRoot.m_pFirstChild;
        m_oRoot.m_pFirstChild = &m_oAnchor;
        m_oAnchor.m_pParent = &m_oRoot;
        qCZ4Bridge::_BranchAttachChildNow(m_oRoot, m_oAnchor, 255);
        m_oLeader.m_vPosition = CVector3(a_vAnchor.m_fX, 0.0f, a_vAnchor.m_fZ + 2.0f);
        m_oCameraService.m_vCurrentAt = CVector3(0.0f, 0.0f, -1.0f);
        m_oCounter.ModuleInit_StateON();
        m_oCounter.ExtCounterModeStandBy();
        m_oCounter.ExtCounterShow();
        kgl::CTestAnimClock oClock(0.1f);
        m_oCounter.Update(&oClock);
        // The digits the counter hung on its anchor, and the anchor's turn, reach the mirror.
        m_oAnchor.UpdateSceneGraph(true);
        for (CSGLeaf* p = m_oAnchor.m_pFirstChild; p; p = p->m_pNext)
        {
            if (!p->m_pAdditionnalData)
                qCZ4Bridge::_BranchAttachChildNow(m_oAnchor, *p, 255);
            p->m_bSyncNeeded = 1;
        }
        m_oAnchor.m_bSyncNeeded = 1;
    }

    CCamera m_oCameraService;
    kchallenge::CLockManager m_oManager;
    khero::CTestHeroGroup m_oGroup;
    khero::CTestHero m_oLeader;
    kcounter::CValueSource m_oSource;
    CNode m_aoDigits[10];
    CGeometry m_aoGeometries[10];
    CKNumber m_oNumber;
    CNode m_oCounterNode;
    CNode m_oAnchor;
    CKHkCounter m_oCounter;
    bool m_bCounter = false;
};

// The counter showing 12 from in front: the "1" on the left and the "2" on
// the right, both upright and unmirrored, side by side about the anchor,
// against the reference beside this test (reviewed against its list).
TEST_F(qCZ4CounterPictureTest, TheCounterTwelveFacesTheCamera)
{
    if (IsSkipped())
        GTEST_SKIP();
    m_oCamera.SetPos(qCVec3(0.0f, 1.2f, 4.0f));
    m_oCamera.SetLookAt(qCVec3(0.0f, 1.2f, 0.0f), true);
    _Counter(qCVec3(0.0f, 0.5f, 0.0f), 12);
    ASSERT_EQ(m_oCounter.GetState(), CKHkCounter::eStateVisible);
    ASSERT_EQ(m_oCounter.m_aDigitSlots[0], 2) << "the units' model";
    ASSERT_EQ(m_oCounter.m_aDigitSlots[1], 1) << "the tens' model";
    for (int d : {1, 2})
    {
        ASSERT_EQ(m_aoDigits[d].m_pParent, &m_oAnchor);
        ASSERT_NE(m_aoDigits[d].m_pAdditionnalData, nullptr) << "mirrored digit " << d;
    }
    qSTestImage const o = _Frame();
    // Where a reviewer looks first: the "2"'s bottom bar right of the centre, the "1"'s stem left of it.
    std::array<uint8_t, 3> const aOne = {230, 77, 26}, aTwo = {51, 128, 230};
    EXPECT_TRUE(SyncIsColor(_At(o, qCVec3(0.5f, 0.57f, 0.0f)), aTwo, 2, "the 2's foot, right"));
    EXPECT_TRUE(SyncIsColor(_At(o, qCVec3(-0.35f, 1.2f, 0.0f)), aOne, 2, "the 1's stem, left"));
    EXPECT_TRUE(qMatchesReferencePng(o, std::string(Q_TEST_SOURCE_DIR) + "/testdata/Z4CounterTwelve.png", "Z4CounterTwelve"));
}
