// A water work's basin half-way through its rise, seen on llvmpipe at
// 320 x 180: game-engine nodes of converted models mirrored through the
// bridge into the game scene's graph and drawn through a scene layer. The
// water work lifts its two surface panels and fades their alpha with the
// height; the bridge carries the geometries' colour, alpha included, to the
// panels' blended material. The frame is compared with the reference beside
// the test (testdata/Z4WaterWorkHalfRisen.png, reviewed against the list
// beside it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the GL test kit reads the paths it defines
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"
#include "Commun/K/KMeca/WaterWork/KTestWaterWork.h"
#include "Common/Basis/qCamera.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qSerializable.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGsSync.h"

namespace
{
// The geometry's own colour (the game-engine geometry's, alpha included),
// shaded by one light from the upper left so that the faces differ.
constexpr char c_szWaterVertex[] =
    "in vec3 position;\n"
    "in vec3 normal;\n"
    "uniform mat4 normalWorld;\n"
    "uniform mat4 modelViewProj;\n"
    "out vec3 vWorldNormal;\n"
    "void main()\n"
    "{\n"
    "    vWorldNormal = mat3(normalWorld) * normal;\n"
    "    gl_Position = modelViewProj * vec4(position, 1.0);\n"
    "}\n";
constexpr char c_szWaterPixel[] =
    "uniform vec4 u_objectColor;\n"
    "in vec3 vWorldNormal;\n"
    "out vec4 fragOutColor;\n"
    "void main()\n"
    "{\n"
    "    float fLight = 0.35 + 0.65 * max(dot(normalize(vWorldNormal), normalize(vec3(-0.4, 1.0, 0.3))), 0.0);\n"
    "    fragOutColor = vec4(u_objectColor.rgb * fLight, u_objectColor.a);\n"
    "}\n";

constexpr int c_iWidth = 320, c_iHeight = 180;

// The basin: its floor a metre down, walls on the left and at the back (the
// left one the taller), a low sill on the right; a red post standing in the
// water; two surface panels of different sizes, the water from the floor up
// to 0 at 0.5 a second, alphas 50 to 250.
constexpr float c_fFloor = -1.0f;
struct SBox
{
    char const* m_szModel;
    float m_afCentre[3];
    float m_afHalf[3];
    bool m_bBlend;
};
SBox const c_aBoxes[] = {
    {"Basin/Floor.fbx", {0.0f, -1.05f, 0.0f}, {2.0f, 0.05f, 2.0f}, false},
    {"Basin/LeftWall.fbx", {-2.1f, -0.2f, 0.0f}, {0.1f, 0.9f, 2.0f}, false},
    {"Basin/BackWall.fbx", {0.0f, -0.4f, -2.1f}, {2.2f, 0.7f, 0.1f}, false},
    {"Basin/Sill.fbx", {2.1f, -0.75f, 0.0f}, {0.1f, 0.35f, 2.0f}, false},
    {"Basin/Post.fbx", {-0.3f, -0.4f, 0.9f}, {0.15f, 0.6f, 0.15f}, false},
    {"Basin/PanelA.fbx", {0.0f, 0.0f, 0.0f}, {1.0f, 0.01f, 1.0f}, true},
    {"Basin/PanelB.fbx", {0.0f, 0.0f, 0.0f}, {0.6f, 0.01f, 0.7f}, true},
};
constexpr unsigned c_uBoxes = sizeof(c_aBoxes) / sizeof(c_aBoxes[0]);
constexpr unsigned c_uPanelA = 5;
// Where each node stands (the panels at the basin's floor until the work
// places them) and its geometry's colour.
constexpr float c_aafPlaces[c_uBoxes][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                            {-0.8f, c_fFloor, 0.6f}, {1.1f, c_fFloor, -0.9f}};
LwRGBA const c_aColors[c_uBoxes] = {{150, 120, 70, 255}, {140, 140, 150, 255}, {110, 110, 120, 255},
                                    {170, 170, 160, 255}, {220, 40, 30, 255},  {40, 110, 230, 255},
                                    {40, 110, 230, 255}};

// One box's six faces about the centre, outward normals.
void AddBox(qSTriangleMesh& a_ro, SBox const& a_rBox)
{
    float const* c = a_rBox.m_afCentre;
    float const* h = a_rBox.m_afHalf;
    for (int iAxis = 0; iAxis < 3; ++iAxis)
    {
        for (float const fSign : {1.0f, -1.0f})
        {
            int const u = (iAxis + 1) % 3, v = (iAxis + 2) % 3;
            float an[3] = {0, 0, 0}, au[3] = {0, 0, 0}, av[3] = {0, 0, 0};
            an[iAxis] = fSign;
            au[u] = h[u];
            av[v] = fSign * h[v];
            qCVec3 const vCentre(c[0] + an[0] * h[0], c[1] + an[1] * h[1], c[2] + an[2] * h[2]);
            qCVec3 const vU(au[0], au[1], au[2]), vV(av[0], av[1], av[2]);
            qSVertex* const pV = a_ro.AddQuads(1);
            qCVec3 const aCorners[4] = {vCentre - vU - vV, vCentre + vU - vV, vCentre + vU + vV, vCentre - vU + vV};
            for (int k = 0; k < 4; ++k)
            {
                pV[k].m_v3Position = aCorners[k];
                pV[k].m_v3Normal = qCVec3(an[0], an[1], an[2]);
                pV[k].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
            }
        }
    }
}

class qCZ4WaterWorkPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        qCTestFolder::Write(m_oFolder / "@shaders/Z4Water.gl.vx", c_szWaterVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4Water.gl.px", c_szWaterPixel);
        qCTestFolder::Write(m_oFolder / "@shaders/Z4Water.px.ot", "");
        ScanFolder();
        qCArchive& roModels = g_oArchiveManager._CreateArchive("KModels"_qs, false);
        for (SBox const& r : c_aBoxes)
            roModels.AddEntry(qCTStr<char>((m_oFolder / r.m_szModel).c_str()), qCTStr<char>(r.m_szModel));
        for (SBox const& r : c_aBoxes)
            ASSERT_TRUE(WriteModel(r)) << r.m_szModel;
        qCZ4Bridge::SetupGameScene(m_oScene);
        m_bSetUp = true;
        g_pYellowPages->SetRendererRootNode(&m_oRoot);
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_bSetUp)
        {
            m_oWork.Destroy();
            for (CNode& r : m_aNodes)
            {
                r.m_pFirstGeometry = nullptr;
                qCZ4Bridge::_GraphicNodeDestroyNow(r);
            }
            qCZ4Bridge::_GraphicNodeDestroyNow(m_oRoot);
            m_oRoot.m_pFirstChild = nullptr;
            g_pYellowPages->SetRendererRootNode(nullptr);
            qCZ4Bridge::UnloadAllResources();
            qCZ4Bridge::UnSetupGameScene();
        }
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

    // A cooked converted model of one box, its material of the test's
    // shader, blended or opaque, for its "KModels" entry.
    static bool WriteModel(SBox const& a_rBox)
    {
        qCResourceRef const oRef("KModels"_qs, qCTStr<char>(a_rBox.m_szModel), qCTRegisterClass<qCGeometry>::MetaClass());
        qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        if (!pEntry)
            return false;
        qCTResourcePtr<qCMaterial> const pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "Z4Water.px.ot"_qs);
        pMaterial->m_uAlphaMode = a_rBox.m_bBlend ? qCMaterial::AlphaMode::Blend : qCMaterial::AlphaMode::Opaque;
        pMaterial->m_oCastsShadows = qCTriBool::False;
        pMaterial->m_oReceivesShadows = qCTriBool::False;
        pMesh->m_pMaterial = pMaterial;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        AddBox(*pMesh->m_pMeshBuffer->GrabSingle(), a_rBox);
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
    // The game-engine node of box u, hung on the root as a level load does
    // it: the bridge mirrors it.
    void HangNode(unsigned a_u)
    {
        CNode& roNode = m_aNodes[a_u];
        CGeometry& roGeometry = m_aGeometries[a_u];
        std::string sKif = c_aBoxes[a_u].m_szModel;
        sKif.replace(sKif.size() - 4, 4, ".KIF");
        m_asNames[a_u] = sKif;
        roGeometry.m_sName = m_asNames[a_u].c_str();
        roGeometry.m_i16NameLength = static_cast<int16_t>(m_asNames[a_u].size());
        roGeometry.m_ui32NameId = qCHashId::BuildId(qCTStr<char>(m_asNames[a_u].c_str()), qCHashId::c_uLowerCase);
        qCResourceRef oRef;
        ASSERT_TRUE(qCZ4Bridge::FindGeomEntryFromName(qCTStr<char>(m_asNames[a_u].c_str()), roGeometry.m_ui32NameId, oRef));
        roGeometry.m_ModelRef = oRef;
        roGeometry.m_Color = c_aColors[a_u];
        roNode.m_pFirstGeometry = &roGeometry;
        float const* p = c_aafPlaces[a_u];
        roNode.SetLocalMatrixToIdentity();
        roNode.LocalMatrix().pos = {p[0], p[1], p[2]};
        roNode.WorldMatrix() = roNode.LocalMatrix();
        roNode.m_pNext = m_oRoot.m_pFirstChild;
        m_oRoot.m_pFirstChild = &roNode;
        roNode.m_pParent = &m_oRoot;
        qCZ4Bridge::_BranchAttachChildNow(m_oRoot, roNode, 255);
        ASSERT_NE(roNode.m_pAdditionnalData, nullptr);
    }

    kgl::CGraphicWorld m_World;
    CSGRootNode m_oRoot;
    CNode m_aNodes[c_uBoxes];
    CGeometry m_aGeometries[c_uBoxes];
    std::string m_asNames[c_uBoxes];
    CGround m_oWaterGround;
    CKHkWaterWork m_oWork;
    qCZ4GameScene m_oScene;
    qCZ4PlayGsSync m_oSync;
    bool m_bSetUp = false;
    qCGlStates m_oStates;
    qCCamera m_oCamera;
};
}  // namespace

// The work risen a second from the floor at 0.5 a second: both panels at
// -0.5, alpha 150; the post's lower half seen through the water, its upper
// half above it, the floor through both panels, the walls beside.
TEST_F(qCZ4WaterWorkPictureTest, TheHalfRisenBasinShowsItsPanelsAtHalfHeightAndHalfAlpha)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(m_bSetUp);
    for (unsigned u = 0; u < c_uBoxes; ++u)
        HangNode(u);
    kwaterwork::SWaterWorkData d;
    d.m_fSpeed = 0.5f;
    d.m_fMaxHeight = 0.0f;
    d.m_fMinHeight = c_fFloor;
    d.m_Grounds = {&m_oWaterGround};
    d.m_Nodes = {&m_aNodes[c_uPanelA], &m_aNodes[c_uPanelA + 1]};
    CKTestMemFile out;
    ASSERT_TRUE(kwaterwork::WriteWaterWork(&out, d));
    CKTestMemFile in(out.m_Bytes);
    ASSERT_EQ(m_oWork.Load(&in, eSerializationLevel), 1);
    m_oWork.PostLoad(eSerializationLevel);
    m_oWork.SetDefaultState(false);
    m_oWork.Start();
    m_oWork.SectorLoaded(0);
    ASSERT_EQ(m_oWork.MessageProc(CKHkWaterWork::c_usMove, nullptr), 0u);
    kgl::CTestAnimClock oSecond(1.0f);
    m_oWork.Update(&oSecond);
    for (unsigned u = c_uPanelA; u < c_uBoxes; ++u)
    {
        EXPECT_EQ(m_aNodes[u].LocalMatrix().pos.y, -0.5f) << u;
        EXPECT_EQ(m_aGeometries[u].m_Color.alpha, 150) << u;
    }

    m_oSync._SynchronizeSceneGraph();
    m_oScene.GrabSceneGraph().StepRun(qSTime());
    m_oCamera.SetHeightFovInDegree(50.0f);
    m_oCamera.SetNear(0.3f);
    m_oCamera.SetFar(50.0f);
    m_oCamera.SetPos(qCVec3(2.6f, 2.4f, 4.2f));
    m_oCamera.SetLookAt(qCVec3(0.0f, -0.7f, 0.0f), true);
    qSTestImage const oImage =
        DrawScenePicture(m_oScene.GrabSceneGraph(), m_oCamera, c_iWidth, c_iHeight, qCColor(0.85f, 0.9f, 0.95f, 1.0f));
    // A point of the larger panel with the floor behind it: the panel's colour over the
    // floor's at 150/255, both lit from above as the shader lights them.
    qCMatrix4 mViewProj;
    m_oCamera.ComputeViewProjectionMatrix(qCUInt2(unsigned(c_iWidth), unsigned(c_iHeight)), mViewProj, false, false);
    qCVec3 const v = mViewProj.TransformPointH(qCVec3(-0.6f, -0.5f, -0.3f));
    uint8_t const* const pPixel = oImage.At(int((v.m_fX + 1.0f) * 0.5f * float(c_iWidth)),
                                            int((1.0f - v.m_fY) * 0.5f * float(c_iHeight)));
    float const fLight = 0.35f + 0.65f / std::sqrt(0.16f + 1.0f + 0.09f);
    float const fAlpha = 150.0f / 255.0f;
    uint8_t const* const aWater = &c_aColors[c_uPanelA].red;
    uint8_t const* const aFloor = &c_aColors[0].red;
    for (int k = 0; k < 3; ++k)
    {
        float const fWant = (fAlpha * float(aWater[k]) + (1.0f - fAlpha) * float(aFloor[k])) * fLight;
        EXPECT_NEAR(float(pPixel[k]), fWant, 3.0f) << "channel " << k;
    }
    EXPECT_TRUE(qMatchesReferencePng(oImage, std::string(Q_TEST_SOURCE_DIR) + "/testdata/Z4WaterWorkHalfRisen.png",
                                     "Z4WaterWorkHalfRisen"));
}
