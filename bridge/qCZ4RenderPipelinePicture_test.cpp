// The game pipeline drawn for real on llvmpipe at 320 x 180: a small scene
// (a ground quad, an off-centre cube, a half-transparent pane in the
// transparent pass) whose geometries are written as the cooking tools write
// them, opaque ones with a material that fills the three geometry-buffer
// targets, drawn through the pipeline with records pushed on its settings
// stack as render settings objects and areas push them. Exact colours where
// the lighting gives them; the PNGs beside the test guard the rest
// (testdata/Z4Pipeline.txt lists what each must show).
#include "bridge/qCZ4RenderPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qEngine_testutil.h"
#include "Common/Game/qRenderSettingsGo.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qColorGradingSettings.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qPostFxRenderLayer.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qSerializable.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "bridge/qCZ4AmbientLightingSettings.h"
#include "bridge/qCZ4FogSettings.h"
#include "bridge/qCZ4RenderSettingsArea.h"
#include "cmake/qTestPaths.h"

namespace
{
// The opaque material's shader: base colour, view normal and depth, ambient
// scale 1 and no sun highlight, the layout the lighting pass reads.
constexpr char c_szGBufferVertex[] =
    "in vec3 position;\n"
    "in vec3 normal;\n"
    "uniform mat4 world;\n"
    "uniform mat4 normalWorld;\n"
    "uniform mat4 modelViewProj;\n"
    "uniform mat4 g_ViewMat;\n"
    "out vec3 vViewNormal;\n"
    "out float fViewDepth;\n"
    "void main()\n"
    "{\n"
    "    vViewNormal = mat3(g_ViewMat) * (mat3(normalWorld) * normal);\n"
    "    fViewDepth = -(g_ViewMat * (world * vec4(position, 1.0))).z;\n"
    "    gl_Position = modelViewProj * vec4(position, 1.0);\n"
    "}\n";
constexpr char c_szGBufferPixel[] =
    "uniform vec4 u_color;\n"
    "in vec3 vViewNormal;\n"
    "in float fViewDepth;\n"
    "out vec4 fragOutColor;\n"
    "out vec4 fragOutColor2;\n"
    "out vec4 fragOutColor3;\n"
    "void main()\n"
    "{\n"
    "    fragOutColor = u_color;\n"
    "    fragOutColor2 = vec4(normalize(vViewNormal) * 0.5 + 0.5, fViewDepth);\n"
    "    fragOutColor3 = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "}\n";

constexpr char c_szArchive[] = "Z4Picture";
constexpr int c_iViewWidth = 320, c_iViewHeight = 180;

// Colours on the 16 levels of the colour-grading table, which the colour pass
// gives back bit for bit.
constexpr std::array<uint8_t, 3> c_aFogBytes = {51, 153, 204};        // (0.2, 0.6, 0.8)
constexpr std::array<uint8_t, 3> c_aAmbientBytes = {204, 102, 51};    // (0.8, 0.4, 0.2)
constexpr std::array<uint8_t, 3> c_aAreaBytes = {102, 204, 153};      // (0.4, 0.8, 0.6)
qCColor ColorOf(std::array<uint8_t, 3> const& a)
{
    return qCColor(float(a[0]) / 255.0f, float(a[1]) / 255.0f, float(a[2]) / 255.0f, 1.0f);
}

// The ground's base colour: the ambient tints it, it stays apart from the cube.
qCColor const c_cGround(0.6f, 0.6f, 0.2f, 1.0f);
constexpr std::array<uint8_t, 3> c_aGroundBytes = {153, 153, 51};
// The pane: blue at half opacity, drawn over the lit picture.
qCColor const c_cPane(0.0f, 0.2f, 1.0f, 0.5f);
constexpr std::array<uint8_t, 3> c_aPaneOverGroundBytes = {77, 102, 153};      // (0.3, 0.4, 0.6)
constexpr std::array<uint8_t, 3> c_aBackgroundBytes = {0, 0, 0};

// One flat face of four vertices around the centre, counter-clockwise seen
// from the side the normal u x v points to.
void AddFace(qSTriangleMesh& a_ro, qCVec3 const& a_vCentre, qCVec3 const& a_vU, qCVec3 const& a_vV)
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

// A test camera service with a fixed pose: the area reads where it looks.
class qCPictureTestCamera : public TKTestClass<1, 4, CKSrvCamera>
{
public:
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
    // Looking along +z, so the detected point is 3 m ahead of the position.
    void LookAtPoint(qCVec3 const& a_v)
    {
        m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);
        m_vCurrentPosition = CVector3(a_v.m_fX, a_v.m_fY, a_v.m_fZ - 3.0f);
    }
};
} // namespace

class qCZ4RenderPipelinePictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        std::filesystem::path const oRoot(m_oFolder.Path());
        // The tree as the build step leaves it: the shaders, the cooked
        // full-screen materials and the identity colour-grading table.
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), oRoot / "@shaders" / rEntry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4GBuffer.gl.vx", c_szGBufferVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4GBuffer.gl.px", c_szGBufferPixel);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4GBuffer.px.ot", "");
        std::filesystem::create_directories(oRoot / "_Cooking/PostFx");
        std::filesystem::create_directories(oRoot / "_Cooking/@shaders");
        std::filesystem::create_directories(oRoot / "_Cooking" / c_szArchive);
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

        // The scene: ground 8 m square, a unit cube right of the centre, a
        // pane left of it and nearer the camera.
        ASSERT_TRUE(_WriteGeometry("Ground.geo", "Z4GBuffer.px.ot", c_cGround, qCMaterial::AlphaMode::Opaque,
                                   [](qSTriangleMesh& r) { AddFace(r, qCVec3(0, 0, 0), qCVec3(0, 0, 4), qCVec3(4, 0, 0)); }));
        ASSERT_TRUE(_WriteGeometry("Cube.geo", "Z4GBuffer.px.ot", qCColor(1, 1, 1, 1), qCMaterial::AlphaMode::Opaque,
                                   [](qSTriangleMesh& r) {
                                       for (int iAxis = 0; iAxis < 3; ++iAxis)
                                           for (float const fSign : {0.5f, -0.5f})
                                           {
                                               float an[3] = {0, 0, 0}, au[3] = {0, 0, 0};
                                               an[iAxis] = fSign;
                                               au[(iAxis + 1) % 3] = 0.5f;
                                               qCVec3 const n(an[0], an[1], an[2]), u(au[0], au[1], au[2]);
                                               AddFace(r, n, u, (n * 2.0f).Cross(u));
                                           }
                                   }));
        ASSERT_TRUE(_WriteGeometry("Pane.geo", "u_EmissiveColor.px.ot", c_cPane, qCMaterial::AlphaMode::Blend,
                                   [](qSTriangleMesh& r) { AddFace(r, qCVec3(0, 0, 0), qCVec3(0.6f, 0, 0), qCVec3(0, 0.6f, 0)); }));
        m_pGraph = std::make_unique<qCSceneGraph>();
        _Place("Ground.geo", qCVec3(0, 0, 0));
        _Place("Cube.geo", qCVec3(1.2f, 0.5f, 0.0f));
        _Place("Pane.geo", qCVec3(-1.0f, 0.9f, 1.5f));
        m_pGraph->StepRun(qSTime());

        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        m_oCamera.SetHeightFovInDegree(50.0f);
        m_oCamera.SetNear(0.5f);
        m_oCamera.SetFar(100.0f);
        m_oCamera.SetPos(qCVec3(0.0f, 3.0f, 7.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.3f, 0.0f), true);

        // The main window's view, where settings objects and areas find the pipeline.
        m_pOldEngine = *qIEngine::_GrabPointer();
        m_pEngine = new qCTestEngine(m_oEngineLog);
        m_oWindow.m_pView = &m_oView;
        m_pEngine->m_pMainRenderWindow = &m_oWindow;
        m_oPages.SetServiceCamera(&m_oKCamera);
        m_oView.SetSize(qCUInt2(unsigned(c_iViewWidth), unsigned(c_iViewHeight)));
        m_pView._Set(&m_oView);
    }
    void TearDown() override
    {
        if (m_pEngine)
        {
            m_oView.SetPipeline(nullptr);
            m_pEngine->m_pMainRenderWindow = nullptr;
            delete m_pEngine;
            *qIEngine::_GrabPointer() = m_pOldEngine;
        }
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            m_pGraph.reset();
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

    // One frame of a game pipeline made on the main view and set up by the
    // caller (records pushed, switches) between Init and the frame, read back.
    // a_fnAfter sees the pipeline after the frame, before it goes.
    qSTestImage Draw(std::function<void(qCZ4RenderPipeline&)> const& a_fnSetUp = {},
                     std::function<void(qCZ4RenderPipeline&)> const& a_fnAfter = {})
    {
        qCZ4RenderPipeline* const pPipeline = new qCZ4RenderPipeline;
        m_oView.SetPipeline(pPipeline);
        pPipeline->CreateLayers(m_pView);
        pPipeline->Init();
        pPipeline->SetDefaultSceneGraph(m_pGraph.get());
        pPipeline->UpdateRenderCam(m_oCamera);
        pPipeline->SetMainCullingCamera(m_oCamera);
        if (a_fnSetUp)
            a_fnSetUp(*pPipeline);
        pPipeline->Render(m_oView);
        m_oCamera.ComputeViewProjectionMatrix(m_oView.GetSize(), m_mViewProj, false, false);
        g_oGl.ReadBuffer(GL_BACK);
        qSTestImage o = qReadFramebuffer(c_iViewWidth, c_iViewHeight);
        if (a_fnAfter)
            a_fnAfter(*pPipeline);
        pPipeline->SetDefaultSceneGraph(nullptr);
        pPipeline->Destroy();
        m_oView.SetPipeline(nullptr);
        return o;
    }
    // The pixel where the world point lands.
    std::array<uint8_t, 3> At(qSTestImage const& a_ro, qCVec3 const& a_vWorld) const
    {
        qCVec3 const v = m_mViewProj.TransformPointH(a_vWorld);
        int const iX = std::clamp(int((v.m_fX + 1.0f) * 0.5f * float(c_iViewWidth)), 0, c_iViewWidth - 1);
        int const iY = std::clamp(int((1.0f - v.m_fY) * 0.5f * float(c_iViewHeight)), 0, c_iViewHeight - 1);
        uint8_t const* const p = a_ro.At(iX, iY);
        return {p[0], p[1], p[2]};
    }
    static std::string Reference(char const* a_szName)
    {
        return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
    }

    // Points on the opaque objects, away from every edge, none behind the pane.
    static constexpr std::array<std::array<float, 3>, 4> c_aObjectPoints = {
        {{0.7f, 0.5f, 0.0f}, {1.2f, 0.5f, 0.5f}, {2.5f, 0.0f, 2.5f}, {-2.5f, 0.0f, 2.5f}}};
    // Where the pane lies over the ground.
    static constexpr std::array<float, 3> c_aPanePoint = {-1.0f, 0.9f, 1.5f};
    static qCVec3 V(std::array<float, 3> const& a) { return qCVec3(a[0], a[1], a[2]); }

    qCGlStates m_oStates;
    std::unique_ptr<qCSceneGraph> m_pGraph;
    qCCamera m_oCamera;
    qCMatrix4 m_mViewProj;
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
    qIEngine* m_pOldEngine = nullptr;
    qSEngineCallLog m_oEngineLog;
    qCTestEngine* m_pEngine = nullptr;
    qSRenderCallLog m_oWindowLog;
    qCRecordingRenderWindow m_oWindow{m_oWindowLog};
    CKTestYellowPages m_oPages;
    qCPictureTestCamera m_oKCamera;

protected:
    static void _Entry(char const* a_szArchive, char const* a_szStream)
    {
        qCArchive* const p = g_oArchiveManager.FindArchive(qCTStr<char>(a_szArchive), false);
        ASSERT_NE(p, nullptr) << a_szArchive;
        if (!p->FindEntry(qCTStr<char>(a_szStream)))
            p->AddEntry(qCTStr<char>(), qCTStr<char>(a_szStream));
    }
    // A cooked geometry of one mesh with its material embedded, as the cooking tools write it.
    template <class F>
    static bool _WriteGeometry(char const* a_szStream, char const* a_szShader, qCColor const& a_cColor,
                               unsigned int a_uAlphaMode, F a_fnBuild)
    {
        _Entry(c_szArchive, a_szStream);
        qCResourceRef const oRef(qCTStr<char>(c_szArchive), qCTStr<char>(a_szStream), qCTRegisterClass<qCGeometry>::MetaClass(), false);
        qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        if (!pEntry)
            return false;
        qCTResourcePtr<qCMaterial> const pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, qCTStr<char>(a_szShader));
        pMaterial->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValueColor(a_cColor);
        pMaterial->m_uAlphaMode = a_uAlphaMode;
        pMaterial->m_oCastsShadows = qCTriBool::False;
        pMaterial->m_oReceivesShadows = qCTriBool::False;
        pMesh->m_pMaterial = pMaterial;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        a_fnBuild(*pMesh->m_pMeshBuffer->GrabSingle());
        pMesh->m_pMeshBuffer->RecomputeBBox();
        qCGeometry oGeometry;
        oGeometry._AddMesh(pMesh);
        qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                          nullptr, &qCCookingPlatform::PfmEditor);
        bool const bWritten = qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
                              qISerializable::SaveContentToFile(oGeometry, oInfo.m_sCookedFilePath.m_sz, true);
        oGeometry.Unload();
        return bWritten;
    }
    // The geometry read back from its archive, at the position under the root.
    void _Place(char const* a_szStream, qCVec3 const& a_vPos)
    {
        qCTResourcePtr<qCGeometry> const pGeometry = qCGeometry::Request(
            qCResourceRef(qCTStr<char>(c_szArchive), qCTStr<char>(a_szStream), qCTRegisterClass<qCGeometry>::MetaClass(), false),
            qCRscRequest::Default);
        ASSERT_NE(pGeometry.Get(), nullptr);
        ASSERT_FALSE(pGeometry->m_bDefaultLoaded) << a_szStream;
        qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode;
        pNode->SetTranslation(a_vPos);
        qCGraphic3dObject* const pObject = new qCGraphic3dObject;
        pObject->SetGeometry(pGeometry);
        pNode->AttachObject(*pObject);
        m_pGraph->GrabRootNode().AttachChild(*pNode);
    }
};

namespace
{
// A render settings object holding one record, as a level stores it.
template <class T>
T& AddRecord(qCRenderSettingsGo& a_ro)
{
    T* const p = qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
    a_ro.m_vpSettings.AddParam(p);
    return *p;
}

::testing::AssertionResult IsColor(std::array<uint8_t, 3> const& a_aActual, std::array<uint8_t, 3> const& a_aExpected,
                                   int a_iTolerance, char const* a_szWhere)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a_aActual[i]) - int(a_aExpected[i])) > a_iTolerance)
            return ::testing::AssertionFailure() << a_szWhere << ": (" << int(a_aActual[0]) << ", " << int(a_aActual[1]) << ", "
                                                 << int(a_aActual[2]) << "), not (" << int(a_aExpected[0]) << ", "
                                                 << int(a_aExpected[1]) << ", " << int(a_aExpected[2]) << ")";
    return ::testing::AssertionSuccess();
}
} // namespace

// Defaults: white sky and ground light, no sun, no fog within 100 m. Each
// opaque object shows its own base colour, the pane blends over the ground.
TEST_F(qCZ4RenderPipelinePictureTest, DefaultSettingsShowEachObjectInItsBaseColour)
{
    if (IsSkipped())
        GTEST_SKIP();
    qSTestImage const o = Draw();
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[0])), {255, 255, 255}, 0, "cube, left face"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[1])), {255, 255, 255}, 0, "cube, front face"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[2])), c_aGroundBytes, 0, "ground, near right"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[3])), c_aGroundBytes, 0, "ground, near left"));
    EXPECT_TRUE(IsColor(At(o, V(c_aPanePoint)), c_aPaneOverGroundBytes, 1, "pane over the ground"));
    EXPECT_TRUE(qMatchesReferencePng(o, Reference("Z4PipelineDefault"), "Z4PipelineDefault"));
}

namespace
{
// Where a pixel of the default frame lies.
enum class eZ4Seen
{
    Background,
    Pane,
    Opaque
};
eZ4Seen Seen(qSTestImage const& a_roDefault, int a_iX, int a_iY)
{
    uint8_t const* const p = a_roDefault.At(a_iX, a_iY);
    std::array<uint8_t, 3> const a = {p[0], p[1], p[2]};
    if (a == c_aBackgroundBytes)
        return eZ4Seen::Background;
    return IsColor(a, c_aPaneOverGroundBytes, 1, "") ? eZ4Seen::Pane : eZ4Seen::Opaque;
}
} // namespace

// A fog whose range ends before the nearest object: every pixel of an opaque
// object is the fog colour exactly; the pane, drawn after the lighting, blends
// over it; the background stays as it was.
TEST_F(qCZ4RenderPipelinePictureTest, FogEndedBeforeTheNearestObjectCoversEveryObjectPixel)
{
    if (IsSkipped())
        GTEST_SKIP();
    qSTestImage const oDefault = Draw();
    qCRenderSettingsGo oGlobal;
    oGlobal.m_bGlobal = true;
    qCZ4FogSettings& rFog = AddRecord<qCZ4FogSettings>(oGlobal);
    rFog.m_cFogColor = ColorOf(c_aFogBytes);
    // The ground's nearest point lies 4.2 m from the camera.
    rFog.m_v2FogRange = qCVec2(0.5f, 2.0f);
    qSTestImage const o = Draw([&](qCZ4RenderPipeline&) { oGlobal.OnGameRegister(); },
                               [&](qCZ4RenderPipeline&) { oGlobal.OnGameUnregister(); });
    // Half the pane's blue over the fog.
    std::array<uint8_t, 3> const aPaneOverFog = {26, 102, 230};
    int iOpaque = 0, iWrong = 0;
    for (int y = 0; y < c_iViewHeight; ++y)
        for (int x = 0; x < c_iViewWidth; ++x)
        {
            uint8_t const* const p = o.At(x, y);
            std::array<uint8_t, 3> const a = {p[0], p[1], p[2]};
            eZ4Seen const e = Seen(oDefault, x, y);
            iOpaque += e == eZ4Seen::Opaque;
            ::testing::AssertionResult const r =
                e == eZ4Seen::Background ? IsColor(a, c_aBackgroundBytes, 0, "background")
                : e == eZ4Seen::Pane     ? IsColor(a, aPaneOverFog, 1, "pane over the fog")
                                         : IsColor(a, c_aFogBytes, 0, "opaque object");
            if (!r && iWrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << r.message();
        }
    EXPECT_EQ(iWrong, 0);
    if (iWrong != 0)
        qWritePng("Z4PipelineFog.actual.png", o);
    EXPECT_GT(iOpaque, c_iViewWidth * c_iViewHeight / 4) << "the ground and the cube fill a good part of the view";
}

// Resolves its references from the test's own render settings objects.
class qCZ4PictureTestArea : public qCZ4RenderSettingsArea
{
    qDECLARE_CLASS(qCZ4PictureTestArea, qCZ4RenderSettingsArea, 921702)
    static void StaticConstructor(qCMetaClass&) {}

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGameObject* ResolveGo(qCTStr<char> const&, qCTStr<char> const&) const override { return m_pTarget; }
    qCGameObject* m_pTarget = nullptr;
};
qIMPLEMENT_CLASS(qCZ4PictureTestArea);

// Sky and ground light of one colour c, no sun, no fog: a white object shows
// c, the ground its base colour times c. An area at coverage 0.5 with another
// colour c' over it: the white object shows the mid colour (c + c') / 2.
TEST_F(qCZ4RenderPipelinePictureTest, AmbientLightAndAnAreaHalfOverItGiveTheirColours)
{
    if (IsSkipped())
        GTEST_SKIP();
    qCRenderSettingsGo oGlobal, oAreaSettings;
    oGlobal.m_bGlobal = true;
    qCZ4AmbientLightingSettings& rAmbient = AddRecord<qCZ4AmbientLightingSettings>(oGlobal);
    rAmbient.m_cSkyColor = rAmbient.m_cGroundColor = ColorOf(c_aAmbientBytes);
    rAmbient.m_cSunColor = qCColor(0.0f, 0.0f, 0.0f, 1.0f);
    qCZ4AmbientLightingSettings& rArea = AddRecord<qCZ4AmbientLightingSettings>(oAreaSettings);
    rArea.m_cSkyColor = rArea.m_cGroundColor = ColorOf(c_aAreaBytes);
    rArea.m_cSunColor = rAmbient.m_cSunColor;
    std::array<uint8_t, 3> const aGroundLit = {122, 61, 10};    // (0.6, 0.6, 0.2) x (0.8, 0.4, 0.2)

    qSTestImage const o = Draw([&](qCZ4RenderPipeline&) { oGlobal.OnGameRegister(); },
                               [&](qCZ4RenderPipeline&) { oGlobal.OnGameUnregister(); });
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[0])), c_aAmbientBytes, 0, "cube, left face"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[1])), c_aAmbientBytes, 0, "cube, front face"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[2])), aGroundLit, 1, "ground"));

    // The area, 10 x 3 x 10 with a soft radius of 2 at the origin, the camera
    // service looking at a point 1 m outside its +x face.
    qCZ4PictureTestArea oArea;
    oArea.m_pTarget = &oAreaSettings;
    oArea.m_pRenderSettings1.SetTargetName("Area"_qs);
    m_oKCamera.LookAtPoint(qCVec3(6.0f, 0.0f, 0.0f));
    qSTestImage const oHalf = Draw(
        [&](qCZ4RenderPipeline&) {
            oGlobal.OnGameRegister();
            oArea.OnGameRegister();
            oArea.OnPostGameRegister();
            oArea.GameStart();
            oArea.GameUpdate(qSTime());
            EXPECT_EQ(oArea.GrabUser(0).GetIntensity(), 0.5f);
        },
        [&](qCZ4RenderPipeline&) {
            oArea.GameStop();
            oArea.OnGameUnregister();
            oGlobal.OnGameUnregister();
        });
    std::array<uint8_t, 3> const aMid = {153, 153, 102};        // (0.6, 0.6, 0.4)
    EXPECT_TRUE(IsColor(At(oHalf, V(c_aObjectPoints[0])), aMid, 0, "cube, left face"));
    EXPECT_TRUE(IsColor(At(oHalf, V(c_aObjectPoints[1])), aMid, 0, "cube, front face"));
}

// The colour pass replaced by the plain copy: a saturation of 0, which greys
// the picture through the colour pass, no longer applies, and the picture is
// the default one.
TEST_F(qCZ4RenderPipelinePictureTest, WithoutPostEffectsTheColourPassIsAPlainCopy)
{
    if (IsSkipped())
        GTEST_SKIP();
    qSTestImage const oGrey = Draw([](qCZ4RenderPipeline& r) { r.SetSaturation(0.0f); });
    // (0.6, 0.6, 0.2) at luminance 0.299 * 0.6 + 0.587 * 0.6 + 0.114 * 0.2.
    EXPECT_TRUE(IsColor(At(oGrey, V(c_aObjectPoints[2])), {141, 141, 141}, 1, "ground greyed"));
    qSTestImage const o = Draw([](qCZ4RenderPipeline& r) {
        r.SetSaturation(0.0f);
        r.SetPostFxEnable(false);
    });
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[2])), c_aGroundBytes, 0, "ground"));
    // Against the default frame's reference, which this test never rewrites.
    qSTestImage oDefault;
    ASSERT_TRUE(qReadPng(Reference("Z4PipelineDefault"), oDefault));
    EXPECT_TRUE(qMatchesReference(o, oDefault, "Z4PipelineNoPostFx"));
}

// At render ratio 0.5 the eight layers draw 160 x 90 and the copy scales the
// picture into the full view: the same scene, coarser at the edges.
TEST_F(qCZ4RenderPipelinePictureTest, HalfRenderRatioScalesThePictureIntoTheFullView)
{
    if (IsSkipped())
        GTEST_SKIP();
    qSTestImage const o = Draw([](qCZ4RenderPipeline& r) { r.SetRenderRatio(0.5f); },
                               [](qCZ4RenderPipeline& r) {
                                   EXPECT_EQ(r.m_pBaseLayer->GetRenderTarget()->GetSize(), qCUInt2(160, 90));
                                   EXPECT_EQ(r.m_pColorPostFxLayer->GetRenderTarget()->GetSize(), qCUInt2(160, 90));
                               });
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[1])), {255, 255, 255}, 0, "cube, front face"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[2])), c_aGroundBytes, 0, "ground, near right"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[3])), c_aGroundBytes, 0, "ground, near left"));
    EXPECT_TRUE(qMatchesReferencePng(o, Reference("Z4PipelineHalfRatio"), "Z4PipelineHalfRatio"));
}

// A white sun straight above and no sky or ground light: what faces up shows
// its base colour, the cube's sides (normals across the view, seen from above
// at an angle) stay black; the normals reach the lighting in view space and go
// back to the world there.
TEST_F(qCZ4RenderPipelinePictureTest, SunStraightAboveLightsWhatFacesUpOnly)
{
    if (IsSkipped())
        GTEST_SKIP();
    qCRenderSettingsGo oGlobal;
    oGlobal.m_bGlobal = true;
    qCZ4AmbientLightingSettings& rSun = AddRecord<qCZ4AmbientLightingSettings>(oGlobal);
    rSun.m_cSkyColor = rSun.m_cGroundColor = qCColor(0.0f, 0.0f, 0.0f, 1.0f);
    rSun.m_cSunColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    qSTestImage const o = Draw([&](qCZ4RenderPipeline&) { oGlobal.OnGameRegister(); },
                               [&](qCZ4RenderPipeline&) { oGlobal.OnGameUnregister(); });
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[0])), {0, 0, 0}, 1, "cube, left face"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[1])), {0, 0, 0}, 1, "cube, front face"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[2])), c_aGroundBytes, 1, "ground, near right"));
    EXPECT_TRUE(IsColor(At(o, V(c_aObjectPoints[3])), c_aGroundBytes, 1, "ground, near left"));
}

// The program's one-colour material (a converted model's, and the fallback
// when a material cannot be read) drawn opaque into the geometry buffer: it
// fills every target, so no pixel is left to whatever the GPU held, and it is
// unlit: under the default light, and under a coloured ambient with a white
// sun above that light the white cube beside it, each face shows the
// material's colour exactly.
TEST_F(qCZ4RenderPipelinePictureTest, AnOpaqueOneColourMaterialShowsItsColourUnlit)
{
    if (IsSkipped())
        GTEST_SKIP();
    ASSERT_TRUE(_WriteGeometry("Unlit.geo", "u_EmissiveColor.px.ot", ColorOf(c_aAreaBytes), qCMaterial::AlphaMode::Opaque,
                               [](qSTriangleMesh& r) {
                                   for (int iAxis = 0; iAxis < 3; ++iAxis)
                                       for (float const fSign : {0.5f, -0.5f})
                                       {
                                           float an[3] = {0, 0, 0}, au[3] = {0, 0, 0};
                                           an[iAxis] = fSign;
                                           au[(iAxis + 1) % 3] = 0.5f;
                                           qCVec3 const n(an[0], an[1], an[2]), u(au[0], au[1], au[2]);
                                           AddFace(r, n, u, (n * 2.0f).Cross(u));
                                       }
                               }));
    // Right of the white cube and behind it, in view of the camera past it.
    _Place("Unlit.geo", qCVec3(2.6f, 0.5f, -1.0f));
    m_pGraph->StepRun(qSTime());
    // Points well inside its top and front faces.
    qCVec3 const vTop(2.5f, 1.0f, -1.1f), vFront(2.4f, 0.7f, -0.5f);

    auto const ExpectWholeFaces = [&](qSTestImage const& a_ro, char const* a_szLight) {
        for (qCVec3 const& v : {vTop, vFront})
            for (float const fDx : {-0.25f, 0.0f, 0.25f})
                EXPECT_TRUE(IsColor(At(a_ro, v + qCVec3(fDx, 0.0f, 0.0f)), c_aAreaBytes, 0, a_szLight))
                    << "at (" << v.m_fX + fDx << ", " << v.m_fY << ", " << v.m_fZ << ")";
    };
    qSTestImage const oDefault = Draw();
    ExpectWholeFaces(oDefault, "default light");

    qCRenderSettingsGo oGlobal;
    oGlobal.m_bGlobal = true;
    qCZ4AmbientLightingSettings& rLight = AddRecord<qCZ4AmbientLightingSettings>(oGlobal);
    rLight.m_cSkyColor = rLight.m_cGroundColor = ColorOf(c_aAmbientBytes);
    rLight.m_cSunColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    qSTestImage const oLit = Draw([&](qCZ4RenderPipeline&) { oGlobal.OnGameRegister(); },
                                  [&](qCZ4RenderPipeline&) { oGlobal.OnGameUnregister(); });
    ExpectWholeFaces(oLit, "coloured ambient and sun");
    // The lit cube's front face takes the ambient: the light did reach the frame.
    EXPECT_TRUE(IsColor(At(oLit, V(c_aObjectPoints[1])), c_aAmbientBytes, 0, "white cube, front face"));
}
