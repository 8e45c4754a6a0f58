// Static and animated meshes as a person sees them, on the software
// rasteriser at 320 x 180 through the real "scene" layer: a checker ground
// under a directional light; a two-box mesh whose left box takes a
// replacement material and whose right box a colour override (read by a
// tinted copy of the lit shader this test writes into its tree); a pool
// scrolling its stripes; the skinned strip posed frozen at 0.5 s of its bend
// from a go state. testdata/StaticMesh*.txt list what each PNG must show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the GL test kit reads the paths it defines
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Game/qAnimatedMeshGo.h"
#include "Common/Game/qPictureMeshes_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Render/qTexture.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"

namespace
{
constexpr int c_iMeshPicWidth = 320, c_iMeshPicHeight = 180;

// The strip skinned by its bones, then lit as the lit shader lights.
constexpr char c_szMeshPicSkinVertex[] =
    "in vec3 position;\n"
    "in vec3 normal;\n"
    "in vec4 inSkinWeights;\n"
    "in vec4 inSkinIndices;\n"
    "uniform mat4 boneMatrix[48];\n"
    "uniform mat4 world;\n"
    "uniform mat4 normalWorld;\n"
    "uniform mat4 modelViewProj;\n"
    "out vec3 vWorldPos;\n"
    "out vec3 vWorldNormal;\n"
    "out vec2 vUv;\n"
    "void main()\n"
    "{\n"
    "    mat4 m = boneMatrix[int(inSkinIndices.x)] * inSkinWeights.x + boneMatrix[int(inSkinIndices.y)] * inSkinWeights.y\n"
    "           + boneMatrix[int(inSkinIndices.z)] * inSkinWeights.z + boneMatrix[int(inSkinIndices.w)] * inSkinWeights.w;\n"
    "    vec4 p = m * vec4(position, 1.0);\n"
    "    vUv = vec2(0.0);\n"
    "    vWorldPos = (world * p).xyz;\n"
    "    vWorldNormal = mat3(normalWorld) * (mat3(m) * normal);\n"
    "    gl_Position = modelViewProj * p;\n"
    "}\n";

// A rectangle at height 0 facing up, its texture coordinates 0 to a_vUv.
void MeshPicQuad(qSTriangleMesh& a_ro, float a_fHalfX, float a_fHalfZ, qCVec2 const& a_vUv)
{
    qCVec3 const aCorners[4] = {qCVec3(-a_fHalfX, 0.0f, a_fHalfZ), qCVec3(a_fHalfX, 0.0f, a_fHalfZ),
                                qCVec3(a_fHalfX, 0.0f, -a_fHalfZ), qCVec3(-a_fHalfX, 0.0f, -a_fHalfZ)};
    qCVec2 const aUv[4] = {qCVec2(0.0f, 0.0f), qCVec2(a_vUv.m_fX, 0.0f), a_vUv, qCVec2(0.0f, a_vUv.m_fY)};
    unsigned int const auTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (auto const& t : auTris)
    {
        qSVertex* const pV = a_ro.AddTriangleAndVertices();
        for (unsigned int k = 0; k < 3; ++k)
        {
            pV[k].m_v3Position = aCorners[t[k]];
            pV[k].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
            pV[k].m_v2TexCoord = aUv[t[k]];
            pV[k].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
}
}   // namespace

class qCStaticMeshPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        CopyShippedShaders();
        // The tinted lit shader: the lit one, its colour times "u_tint".
        std::string const sShaders = m_oFolder / "@shaders";
        std::string const sPixel = qWritePictureLitTintShader(sShaders);
        ASSERT_FALSE(sPixel.empty());
        qCTestFolder::Write(sShaders + "/LitSkin.px.ot", "");
        qCTestFolder::Write(sShaders + "/LitSkin.gl.vx", c_szMeshPicSkinVertex);
        qCTestFolder::Write(sShaders + "/LitSkin.gl.px", sPixel);
        std::filesystem::create_directories(m_oFolder / "_Cooking/Models");
        std::filesystem::create_directories(m_oFolder / "_Cooking/Mats");
        std::filesystem::create_directories(m_oFolder / "Anims");
        qCTestFolder::Write(m_oFolder / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        // The strip and its bend, written by the fixture into a tree of its own, then moved into ours.
        {
            qCTestResourceTree oStrip;
            ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(oStrip, "Anims/Bend.qanm", qCSkinnedStripFixture::Bend(),
                                                              qSAnimationKeyFormat::Plain));
            std::filesystem::copy_file(oStrip / "Anims/Bend.qanm", m_oFolder / "Anims/Bend.qanm");
        }
        g_oArchiveManager.Init(qCTStr<char>(m_oFolder.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oFolder / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;

        // Textures: the ground's checker, and the pool's one light stripe in
        // four (a quarter of the texture wide), so that a scroll by a
        // quarter moves it by its own width.
        ASSERT_TRUE(WriteTexture("Models", "Checker.png", [](unsigned int x, unsigned int y) {
            bool const b = ((x / 8) + (y / 8)) % 2 == 0;
            return b ? qCColor(0.8f, 0.8f, 0.75f, 1.0f) : qCColor(0.25f, 0.28f, 0.32f, 1.0f);
        }));
        ASSERT_TRUE(WriteTexture("Models", "Stripes.png", [](unsigned int x, unsigned int) {
            return x < 16 ? qCColor(0.6f, 0.9f, 1.0f, 1.0f) : qCColor(0.05f, 0.2f, 0.55f, 1.0f);
        }));
        // Geometries: the ground, the two boxes, the pool and the strip.
        ASSERT_TRUE(WriteGeometry("Ground.qgeo", {[](qSTriangleMesh& r) { MeshPicQuad(r, 6.0f, 6.0f, qCVec2(6.0f, 6.0f)); }},
                                  {Material("Lit", "u_diffuse", "Checker.png", nullptr)}));
        qCColor const cWhite(1.0f, 1.0f, 1.0f, 1.0f);
        ASSERT_TRUE(WriteGeometry(
            "Pair.qgeo",
            {[](qSTriangleMesh& r) { qPictureBox(r, qCVec3(-1.2f, 0.0f, -0.5f), qCVec3(-0.2f, 1.0f, 0.5f)); },
             [](qSTriangleMesh& r) { qPictureBox(r, qCVec3(0.2f, 0.0f, -0.4f), qCVec3(1.0f, 1.6f, 0.4f)); }},
            {Material("LitTint", nullptr, nullptr, &cWhite), Material("LitTint", nullptr, nullptr, &cWhite)}));
        ASSERT_TRUE(WriteGeometry("Pool.qgeo", {[](qSTriangleMesh& r) { MeshPicQuad(r, 1.0f, 0.75f, qCVec2(1.0f, 1.0f)); }},
                                  {Material("Lit", "u_diffuse", "Stripes.png", nullptr)}));
        ASSERT_TRUE(WriteStrip());
        // The replacement material: the tinted shader in red.
        qCColor const cRed(0.95f, 0.25f, 0.2f, 1.0f);
        qCTResourcePtr<qCMaterial> const pRed = Material("LitTint", nullptr, nullptr, &cRed);
        std::string const sRed = m_oFolder / "Mats/Red.mat.ot";
        std::filesystem::create_directories(m_oFolder / "Mats");
        ASSERT_TRUE(qISerializable::SaveContentToFile(*pRed, sRed.c_str(), true));
        ASSERT_TRUE(Cook("Mats", "Red.mat.ot", *qCTRegisterClass<qCMaterial>::MetaClass(), sRed));

        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        m_oCamera.SetPos(qCVec3(1.0f, 4.5f, 7.5f));
        m_oCamera.SetLookAt(qCVec3(0.3f, 0.4f, 0.0f), true);
        m_oCamera.SetHeightFovInDegree(50.0f);
        m_oCamera.SetNear(0.1f);
        m_oCamera.SetFar(50.0f);
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pLight)
        {
            m_pLight->DetachFromParent();
            delete m_pLight;
        }
        if (m_bStarted)
            m_oScene.GameStop();
        if (m_bPairIn)
            m_oScene.RemoveLevel(m_oPairLevel);
        if (m_bIn)
            m_oScene.RemoveLevel(m_oSetLevel);
        if (m_pModule)
        {
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            g_oAnimationLibrary.FlushPendingResources();
            g_oTextureLibrary.FlushPendingResources();
            g_oRenderTargetLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    // The written file copied where the default request reads it cooked.
    static bool Cook(char const* a_szArchive, char const* a_szStream, qIMetaClass const& a_roClass, std::string const& a_sFile)
    {
        qCResourceRef const oRef(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream), &a_roClass, false);
        qCArchiveEntry const* const pEntry = Entry(oRef);
        if (!pEntry)
            return false;
        qCResourceCookingInfo const oInfo(a_roClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                          nullptr, &qCCookingPlatform::PfmEditor);
        std::error_code oError;
        return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
               std::filesystem::copy_file(a_sFile, oInfo.m_sCookedFilePath.m_sz, std::filesystem::copy_options::overwrite_existing,
                                          oError) &&
               !oError;
    }
    template <class F>
    static bool WriteTexture(char const* a_szArchive, char const* a_szStream, F a_fnColour)
    {
        qCResourceRef const oRef(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream), qCTRegisterClass<qCTexture>::MetaClass(),
                                 false);
        if (!Entry(oRef))
            return false;
        constexpr unsigned int c_uSide = 64;
        std::vector<unsigned char> v(size_t(c_uSide) * c_uSide * 4);
        for (unsigned int y = 0; y < c_uSide; ++y)
            for (unsigned int x = 0; x < c_uSide; ++x)
            {
                qCColor const c = a_fnColour(x, y);
                unsigned char* const p = &v[(size_t(y) * c_uSide + x) * 4];
                p[0] = static_cast<unsigned char>(c.m_fR * 255.0f + 0.5f);
                p[1] = static_cast<unsigned char>(c.m_fG * 255.0f + 0.5f);
                p[2] = static_cast<unsigned char>(c.m_fB * 255.0f + 0.5f);
                p[3] = 255;
            }
        return qWriteCookedTexture(oRef, qCUInt2(c_uSide, c_uSide), qSTexturePixelFormat::RGBA8, v.data(), v.size());
    }
    // A material of the shader, with a texture of archive "Models" or a tint.
    static qCTResourcePtr<qCMaterial> Material(char const* a_szShader, char const* a_szTextureParam, char const* a_szTexture,
                                               qCColor const* a_pTint)
    {
        qCTResourcePtr<qCMaterial> const p = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
        p->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, qCTStr<char>((std::string(a_szShader) + ".px.ot").c_str()));
        if (a_szTextureParam)
            p->m_oParams.AddParamTexture(qCGfxId(a_szTextureParam))->m_tValue = qCTexture::Request(
                qCResourceRef("Models"_qs, qCTStr<char>(a_szTexture), qCTRegisterClass<qCTexture>::MetaClass(), false),
                qCRscRequest::Default);
        if (a_pTint)
            p->m_oParams.AddParamVec4(qCGfxId("u_tint"))->SetValueColor(*a_pTint);
        p->m_oCastsShadows = qCTriBool::False;
        p->m_oReceivesShadows = qCTriBool::False;
        return p;
    }
    // One mesh per builder, each with its material, in one cooked geometry of "Models".
    bool WriteGeometry(char const* a_szStream, std::vector<void (*)(qSTriangleMesh&)> const& a_vfnMeshes,
                       std::vector<qCTResourcePtr<qCMaterial>> const& a_vpMaterials)
    {
        qCGeometry oGeometry;
        for (size_t i = 0; i < a_vfnMeshes.size(); ++i)
        {
            qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
            pMesh->m_sName = qCTStr<char>(("Mesh" + std::to_string(i)).c_str());
            pMesh->m_pMaterial = a_vpMaterials[i];
            pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
            qSTriangleMesh& r = *pMesh->m_pMeshBuffer->GrabSingle();
            r.ClearContent();
            a_vfnMeshes[i](r);
            pMesh->m_pMeshBuffer->RecomputeBBox();
            oGeometry._AddMesh(pMesh);
        }
        std::string const sPath = m_oFolder / (std::string("Models/") + a_szStream);
        std::filesystem::create_directories(m_oFolder / "Models");
        bool const bWritten = qISerializable::SaveContentToFile(oGeometry, sPath.c_str(), true) &&
                              Cook("Models", a_szStream, *qCTRegisterClass<qCGeometry>::MetaClass(), sPath);
        oGeometry.Unload();
        return bWritten;
    }

    // The fixture's skeleton and strip, drawn skinned and lit from both sides.
    bool WriteStrip()
    {
        qCGeometry oGeometry;
        oGeometry.m_pSkeleton = qCSkeleton::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
            qCRscRequest::Default);
        qCSkinnedStripFixture::BuildSkeleton(*oGeometry.m_pSkeleton);
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Strip"_qs;
        pMesh->m_pMaterial = Material("LitSkin", nullptr, nullptr, nullptr);
        pMesh->m_pMaterial->SetFaceCulling(qCMaterial::NoCulling);
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        qCSkinnedStripFixture::BuildStrip(*pMesh->m_pMeshBuffer->GrabSingle());
        pMesh->m_pMeshBuffer->RecomputeBBox();
        pMesh->m_pMeshBuffer->m_fMaxDistanceBoneToVx = qCSkinnedStripFixture::Reach();
        oGeometry._AddMesh(pMesh);
        std::string const sPath = m_oFolder / "Models/Strip.qgeo";
        bool const bWritten = qISerializable::SaveContentToFile(oGeometry, sPath.c_str(), true) &&
                              Cook("Models", "Strip.qgeo", *qCTRegisterClass<qCGeometry>::MetaClass(), sPath);
        oGeometry.Unload();
        return bWritten;
    }

    template <class T>
    T* Add(qCGameLevel& a_roLevel, char const* a_szName, char const* a_szGeometry, qCVec3 const& a_vPos)
    {
        T* const p = q2dGraphCreate<T>();
        p->SetGoName(qCTStr<char>(a_szName));
        p->SetInitialPos(a_vPos);
        p->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, qCTStr<char>(a_szGeometry));
        a_roLevel.AddGameObject(*p);
        return p;
    }
    // The whole scene: ground, pool and strip in one level, the pair in another.
    void BuildScene()
    {
        Add<qCStaticMeshGO>(m_oSetLevel, "Ground", "Ground.qgeo", qCVec3(0.0f, 0.0f, 0.0f));
        m_pPool = Add<qCStaticMeshGO>(m_oSetLevel, "Pool", "Pool.qgeo", qCVec3(-2.2f, 0.01f, 1.8f));
        m_pPool->Ui_GetGeoCpt().m_vSlidingUvSpeed = qCVec2(1.0f, 0.0f);
        m_pStrip = Add<qCAnimatedMeshGo>(m_oSetLevel, "Strip", "Strip.qgeo", qCVec3(2.4f, 0.0f, 0.6f));
        m_pStrip->SetScale(qCVec3(1.5f, 1.5f, 1.5f));
        m_pPair = Add<qCStaticMeshGO>(m_oPairLevel, "Pair", "Pair.qgeo", qCVec3(-0.3f, 0.0f, -0.5f));
        m_pPair->SetInitialRot(qCQuaternion(0.0f, 0.2588190f, 0.0f, 0.9659258f));   // 30 degrees about y
        m_pPair->Ui_GetGeoCpt().GrabMatOverride(0).Set("Mats"_qs, "Red.mat.ot"_qs);
        m_oScene.AddLevel(m_oSetLevel, true);
        m_oScene.AddLevel(m_oPairLevel, true);
        m_bIn = m_bPairIn = true;
        m_oScene.GameStart();
        m_bStarted = true;
        m_pPair->Ui_GetGeoCpt().OverrideShaderParam(1, qCGfxId("u_tint"), qCColor(0.2f, 0.45f, 1.0f, 1.0f));
        // Posed from a saved state: 0.5 s into the bend, frozen.
        qCAnimatedMeshGoState oState;
        oState.m_rrAnim.Set("Anims"_qs, "Bend.qanm"_qs);
        oState.m_fAnimTime = 0.5f;
        m_pStrip->LoadGoState(oState);

        m_pLight = new qC3dDirectionalLight;
        m_pLight->SetRotation(qPictureAim(qCVec3(-1.0f, -2.0f, -0.8f)));
        m_pLight->m_cColor = qCColor(1.0f, 0.95f, 0.85f, 1.0f);
        m_pLight->m_fAmbientIntensity = 0.35f;
        m_pLight->m_fDiffuseIntensity = 0.75f;
        m_pLight->m_fSpecularIntensity = 0.0f;
        m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(*m_pLight);
    }
    // The scene's steps at that game time (sliding texture, poses), then the graph.
    void Frame(float a_fTime)
    {
        m_oTime.SetCurrent(a_fTime);
        m_oScene.GrabScheduler().Run(m_oTime);
        m_oScene.GrabSceneGraph().StepRun(m_oTime);
    }
    // The game scene's graph through a "scene" layer from the camera, read back.
    qSTestImage Draw()
    {
        return DrawScenePicture(m_oScene.GrabSceneGraph(), m_oCamera, c_iMeshPicWidth, c_iMeshPicHeight,
                                qCColor(0.35f, 0.55f, 0.8f, 1.0f));
    }
    static std::string Reference(char const* a_szName)
    {
        return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
    }

    qCGlStates m_oStates;
    qCGameScene m_oScene;
    qCGameLevel m_oSetLevel;
    qCGameLevel m_oPairLevel;
    bool m_bIn = false;
    bool m_bPairIn = false;
    bool m_bStarted = false;
    qSTime m_oTime;
    qCCamera m_oCamera;
    qC3dDirectionalLight* m_pLight = nullptr;
    qCStaticMeshGO* m_pPool = nullptr;
    qCStaticMeshGO* m_pPair = nullptr;
    qCAnimatedMeshGo* m_pStrip = nullptr;
};

TEST_F(qCStaticMeshPictureTest, MeshesWithOverridesScrollAndAFrozenPose)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    BuildScene();
    ASSERT_NE(m_pStrip->_GetAnimObject(), nullptr);
    Frame(-0.01f);                                       // a step with time passing computes the pose
    Frame(0.0f);
    qSTestImage const oStart = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oStart, Reference("StaticMeshScene"), "StaticMeshScene"));
    EXPECT_EQ(m_pStrip->_GetAnimObject()->m_oBlendNode.GetAnimationTime(*m_pStrip->_GetAnimObject()->m_oBlendNode.GetCurAnimation()),
              0.5f);

    // A quarter second later only the pool has changed: its stripe moved by a
    // quarter of the texture toward -u (the texture coordinates grew).
    Frame(0.25f);
    qSTestImage const oLater = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oLater, Reference("StaticMeshScroll"), "StaticMeshScroll"));
    // Along a row through the pool: where its light stripe starts, as a
    // fraction of the pool's width in that row. At 0 s the stripe starts the
    // pool; a quarter second at one texture a second later the coordinates
    // grew by a quarter, so the stripe shows from three quarters on.
    auto const StripeAt = [](qSTestImage const& a_ro, int a_iRow) {
        int iFirst = -1, iLast = -1, iLight = -1;
        for (int x = 0; x < a_ro.iWidth / 2; ++x)      // the pool lies left, the sky shows at the right edge
        {
            uint8_t const* const p = &a_ro.vRgba[(size_t(a_iRow) * a_ro.iWidth + x) * 4];
            bool const bPool = p[2] > p[0] + 60 && p[2] > 100;   // either blue of the stripes
            if (!bPool)
                continue;
            iFirst = iFirst < 0 ? x : iFirst;
            iLast = x;
            if (iLight < 0 && p[1] > 150)
                iLight = x;
        }
        return iFirst < 0 || iLight < 0 || iLast <= iFirst ? -1.0f : float(iLight - iFirst) / float(iLast + 1 - iFirst);
    };
    std::vector<int> vRows;
    for (int y = 0; y < c_iMeshPicHeight; ++y)
        if (StripeAt(oStart, y) >= 0.0f && StripeAt(oLater, y) >= 0.0f)
            vRows.push_back(y);
    ASSERT_GT(vRows.size(), 5u) << "the pool's light stripe shows in both frames";
    int const iRow = vRows[vRows.size() / 2];
    EXPECT_LT(StripeAt(oStart, iRow), 0.05f) << "row " << iRow;
    EXPECT_NEAR(StripeAt(oLater, iRow), 0.75f, 0.08f) << "row " << iRow;

    // Hidden by its script, the pair leaves the picture as if it were not there.
    m_pPair->Sc_HideMesh();
    qSTestImage const oHidden = Draw();
    m_oScene.RemoveLevel(m_oPairLevel);
    m_bPairIn = false;
    Frame(0.25f);
    qSTestImage const oWithout = Draw();
    EXPECT_TRUE(qMatchesReference(oHidden, oWithout, "StaticMeshHidden"));
    EXPECT_FALSE(qCompareImages(oLater, oWithout).bMatch) << "the pair shows when not hidden";
}
