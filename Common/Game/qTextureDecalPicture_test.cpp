// Texture decals as a person sees them, on the software rasteriser at 320 x
// 180 through the real "scene" layer: an asymmetric, half-transparent mark on
// a checker floor; the same mark half over the floor's edge (kept as
// triangles); a forced quad over a step; and a cooked level whose decal comes
// from its baked block. testdata/Decal*.txt list what each PNG must show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the GL test kit reads the paths it defines
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/Game/qTextureDecalGo.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qTexture.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"

namespace
{
// Builds a small world of cooked textures, meshes and levels in a temporary folder, renders it and
// compares the result with stored PNGs, checking the decal's triangle and vertex counts before the
// comparison. The fixture's SetUp writes the assets and prepares the libraries, GL states and
// camera. Each test then adds receivers first and the decal after them, puts a level into the
// scene, attaches the light and draws. TearDown undoes this in a fixed order, because the levels,
// the libraries and the GL module depend on one another.
constexpr int c_iDecalPicWidth = 320, c_iDecalPicHeight = 180;

// A rectangle at height y facing up over [x0, x1] × [z0, z1], its texture
// coordinates 0 to 1 across it.
void DecalPicQuad(qSTriangleMesh& a_ro, float a_fX0, float a_fX1, float a_fZ0, float a_fZ1, float a_fY)
{
    qSVertex* const p = a_ro.AddQuads(1);
    // The corners go round so that the first edge (+z) crossed with the diagonal to the third
    // corner gives +y, the same side as the normals set below.
    qCVec3 const av[4] = {qCVec3(a_fX0, a_fY, a_fZ0), qCVec3(a_fX0, a_fY, a_fZ1), qCVec3(a_fX1, a_fY, a_fZ1),
                          qCVec3(a_fX1, a_fY, a_fZ0)};
    // The coordinates run from 0 to 2 along both sides, so one texture width covers half the
    // rectangle: 1.5 units on the floor, which is 3 units wide.
    qCVec2 const avUv[4] = {qCVec2(0.0f, 0.0f), qCVec2(0.0f, 2.0f), qCVec2(2.0f, 2.0f), qCVec2(2.0f, 0.0f)};
    for (unsigned int i = 0; i < 4; ++i)
    {
        p[i].m_v3Position = av[i];
        p[i].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
        p[i].m_v2TexCoord = avUv[i];
        p[i].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

// A frame whose Z row points along the direction.
qCQuaternion DecalPicLightRotation(qCVec3 const& a_vDir)
{
    // The direction must be neither zero nor vertical: both this division and the one for x would
    // then divide by a zero length. For (-0.6, -2, -0.8) the length is the square root of 5, z is
    // about (-0.27, -0.89, -0.36) and x becomes (-0.8, 0, 0.6).
    qCVec3 z = a_vDir / a_vDir.GetNorm();
    qCVec3 x = qCVec3(0.0f, 1.0f, 0.0f).Cross(z);
    x = x / x.GetNorm();
    qCMatrix4 m;
    m.SetRow(0, x);
    // z and x are already unit length and at right angles, so their cross product needs no
    // normalising and completes a right-handed frame.
    m.SetRow(1, z.Cross(x));
    m.SetRow(2, z);
    qCQuaternion q;
    q.SetFromMatrix(m);
    return q;
}
}   // namespace

// Fixture shared by the three picture tests. It owns the scene, two levels, the camera and the
// light, while the game objects made by its helpers are handed to a level and destroyed in
// TearDown.
class qCDecalPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        // Without a GL context nothing more is set up and m_bReady stays false; the tests check
        // HasContext() themselves and skip.
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        CopyShippedShaders();
        std::filesystem::create_directories(m_oFolder / "_Cooking/Models");
        std::filesystem::create_directories(m_oFolder / "Models");
        std::filesystem::create_directories(m_oFolder / "Levels");
        // The settings file has to exist before ScanArchives is given its path below, and the
        // folders above before the scan as well.
        qCTestFolder::Write(m_oFolder / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oFolder.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oFolder / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;

        ASSERT_TRUE(WriteTexture("Checker.png", [](unsigned int x, unsigned int y) {
            // Cells are 16 texels wide, four to a side. Texel (20, 5) gives 1 + 0, which is odd
            // and so dark; (20, 20) gives 1 + 1 and is light.
            bool const b = ((x / 16) + (y / 16)) % 2 == 0;
            return b ? qCColor(0.8f, 0.8f, 0.75f, 1.0f) : qCColor(0.3f, 0.33f, 0.36f, 1.0f);
        }));
        ASSERT_TRUE(WriteTexture("Grey.png", [](unsigned int, unsigned int) { return qCColor(0.55f, 0.5f, 0.45f, 1.0f); }));
        // The mark: a red bar down its left side (u < 0.3) and a blue bar along
        // v < 0.3 beside it, both 70% opaque; clear elsewhere and on a border
        // of two texels, so that coordinates past the rectangle show nothing.
        ASSERT_TRUE(WriteTexture("Mark.png", [](unsigned int x, unsigned int y) {
            // The tests run in order of priority: the clear border wins over both bars, and the
            // red bar wins over the blue one in the corner where they would cross. Since the bars
            // differ in colour, a mirrored or turned mark gives a different picture.
            if (x < 2 || y < 2 || x > 61 || y > 61)
                return qCColor(0.0f, 0.0f, 0.0f, 0.0f);
            if (x < 20)
                return qCColor(0.9f, 0.1f, 0.1f, 0.7f);
            if (y < 20)
                return qCColor(0.1f, 0.25f, 0.95f, 0.7f);
            return qCColor(0.0f, 0.0f, 0.0f, 0.0f);
        }));
        // The geometries come after the textures because WriteGeometry requests its texture by
        // name while it builds the material.
        ASSERT_TRUE(WriteGeometry("Floor.qgeo", [](qSTriangleMesh& r) { DecalPicQuad(r, -1.5f, 1.5f, -1.5f, 1.5f, 0.0f); },
                                  "Checker.png"));
        // The high half first: a forced quad lies on its plane.
        ASSERT_TRUE(WriteGeometry("Step.qgeo",
                                  [](qSTriangleMesh& r) {
                                      DecalPicQuad(r, 0.0f, 0.5f, -0.5f, 0.5f, 0.3f);
                                      // The low half sits at 0.02 rather than 0, so it doesn't
                                      // share a plane with the floor when both are in the scene.
                                      DecalPicQuad(r, -0.5f, 0.0f, -0.5f, 0.5f, 0.02f);
                                  },
                                  "Grey.png"));

        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        m_oCamera.SetPos(qCVec3(0.0f, 3.2f, 3.0f));
        m_oCamera.SetLookAt(qCVec3(0.2f, 0.0f, 0.0f), true);
        m_oCamera.SetHeightFovInDegree(50.0f);
        m_oCamera.SetNear(0.1f);
        m_oCamera.SetFar(50.0f);
        // Set last, so it is true only when every asset was written and the states and camera are
        // in place; a failed ASSERT_TRUE above returns before this.
        m_bReady = true;
    }
    void TearDown() override
    {
        // The states are a member of the fixture, so the global pointer must not outlive it. It is
        // cleared only if it still points here.
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        // GoogleTest calls TearDown even after SetUp stopped early, hence the checks here and
        // below for what was really created. The light leaves its parent before it is deleted, so
        // the scene graph keeps no pointer to it.
        if (m_pLight)
        {
            m_pLight->DetachFromParent();
            delete m_pLight;
        }
        // Only a level that joined the scene is removed from it. In the cooked test m_oLevel is
        // saved but never added, so its m_pScene is not set by the test.
        for (qCGameLevel* p : {&m_oLevel, &m_oCookedLevel})
            if (p->m_pScene)
                m_oScene.RemoveLevel(*p);
        if (m_pModule)
        {
            // The levels' objects and the resources they hold go before the libraries do.
            for (qCGameLevel* pLevel : {&m_oLevel, &m_oCookedLevel})
            {
                // The pointers are copied first because RemoveGameObject changes the very list
                // that would otherwise be walked.
                std::vector<qCGameObject*> vpObjects;
                for (unsigned int u = 0; u < pLevel->GetGameObjects().GetLength(); ++u)
                    vpObjects.push_back(pLevel->GetGameObjects()[u]);
                for (qCGameObject* pObject : vpObjects)
                {
                    pLevel->RemoveGameObject(*pObject);
                    qISerializer::_DestroyObject(pObject);
                }
            }
            // The flushes go from users to what they use: shaders and materials, then geometries,
            // then the textures that materials refer to. The folder is shut down after them and
            // the GL module freed last, while the context of the base class still exists.
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            g_oTextureLibrary.FlushPendingResources();
            g_oRenderTargetLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    // Cooks a 64 x 64 RGBA8 texture directly, with no source image: the function gives the colour
    // of each texel from its column and row. Returns false if the archive has no entry for the
    // name or the write fails.
    template <class F>
    static bool WriteTexture(char const* a_szStream, F a_fnColour)
    {
        qCResourceRef const oRef("Models"_qs, qCTStr<char>(a_szStream), qCTRegisterClass<qCTexture>::MetaClass(), false);
        if (!Entry(oRef))
            return false;
        constexpr unsigned int c_uSide = 64;
        std::vector<unsigned char> v(size_t(c_uSide) * c_uSide * 4);
        for (unsigned int y = 0; y < c_uSide; ++y)
            for (unsigned int x = 0; x < c_uSide; ++x)
            {
                qCColor const c = a_fnColour(x, y);
                unsigned char* const p = &v[(size_t(y) * c_uSide + x) * 4];
                // Adding 0.5 rounds to the nearest byte instead of cutting off: 0.5 gives 127.5 +
                // 0.5 = 128. Channels must lie in 0 to 1, as a larger value would not fit an
                // unsigned char.
                p[0] = static_cast<unsigned char>(c.m_fR * 255.0f + 0.5f);
                p[1] = static_cast<unsigned char>(c.m_fG * 255.0f + 0.5f);
                p[2] = static_cast<unsigned char>(c.m_fB * 255.0f + 0.5f);
                p[3] = static_cast<unsigned char>(c.m_fA * 255.0f + 0.5f);
            }
        return qWriteCookedTexture(oRef, qCUInt2(c_uSide, c_uSide), qSTexturePixelFormat::RGBA8, v.data(), v.size());
    }
    // One lit, textured mesh in one cooked geometry of "Models".
    bool WriteGeometry(char const* a_szStream, void (*a_pfBuild)(qSTriangleMesh&), char const* a_szTexture)
    {
        // Assembles mesh, material and vertex buffer in memory, saves them as the geometry's file
        // under Models, then copies that same file to the cooked path. The builder is a plain
        // function pointer, so the lambdas passed in cannot capture anything.
        qCGeometry oGeometry;
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Mesh"_qs;
        qCTResourcePtr<qCMaterial> const pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
        pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "Lit.px.ot"_qs);
        pMaterial->m_oParams.AddParamTexture(qCGfxId("u_diffuse"))->m_tValue = qCTexture::Request(
            qCResourceRef("Models"_qs, qCTStr<char>(a_szTexture), qCTRegisterClass<qCTexture>::MetaClass(), false),
            qCRscRequest::Default);
        // With shadows off both ways, the meshes neither darken each other nor themselves in the
        // reference pictures.
        pMaterial->m_oCastsShadows = qCTriBool::False;
        pMaterial->m_oReceivesShadows = qCTriBool::False;
        pMesh->m_pMaterial = pMaterial;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        qSTriangleMesh& r = *pMesh->m_pMeshBuffer->GrabSingle();
        r.ClearContent();
        a_pfBuild(r);
        // The bounds come from the vertices, so this has to follow the builder.
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oGeometry._AddMesh(pMesh);
        std::string const sPath = m_oFolder / (std::string("Models/") + a_szStream);
        qCResourceRef const oRef("Models"_qs, qCTStr<char>(a_szStream), qCTRegisterClass<qCGeometry>::MetaClass(), false);
        qCArchiveEntry const* const pEntry = Entry(oRef);
        // A missing entry stops here through the short circuit, which also makes it valid to
        // dereference pEntry in the block below.
        bool bWritten = pEntry && qISerializable::SaveContentToFile(oGeometry, sPath.c_str(), true);
        if (bWritten)
        {
            qCResourceCookingInfo const oInfo(*qCTRegisterClass<qCGeometry>::MetaClass(), *pEntry,
                                              qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs, nullptr,
                                              &qCCookingPlatform::PfmEditor);
            std::error_code oError;
            // The folder must exist before the copy. An older cooked file is overwritten, and a
            // failed copy is reported through oError and a false result rather than an exception.
            bWritten = qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
                       std::filesystem::copy_file(sPath, oInfo.m_sCookedFilePath.m_sz,
                                                  std::filesystem::copy_options::overwrite_existing, oError) &&
                       !oError;
        }
        // Reached on failure too, since no step above returns early.
        oGeometry.Unload();
        return bWritten;
    }

    // Puts a static mesh into the level and lets the caller choose whether decals may land on it;
    // the mesh is part of the level either way. The level then holds the object, and TearDown
    // destroys it.
    qCStaticMeshGO* AddReceiver(qCGameLevel& a_roLevel, char const* a_szName, char const* a_szGeometry, bool a_bReceives)
    {
        qCStaticMeshGO* const p = q2dGraphCreate<qCStaticMeshGO>();
        p->SetGoName(qCTStr<char>(a_szName));
        p->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, qCTStr<char>(a_szGeometry));
        p->m_bReceivesDecals = a_bReceives;
        a_roLevel.AddGameObject(*p);
        return p;
    }
    // Every test uses the same size, depth and texture, so the pictures differ only by position,
    // receivers and the forced quad. The name "Mark" is what the cooked test searches for after
    // loading.
    qCDecalGo* AddDecal(qCGameLevel& a_roLevel, qCVec3 const& a_vPos)
    {
        qCDecalGo* const p = q2dGraphCreate<qCDecalGo>();
        p->SetGoName("Mark"_qs);
        p->SetInitialPos(a_vPos);
        p->m_fSize = 0.6f;
        p->m_fDepth = 2.0f;
        p->m_rrTexture.Set("Models"_qs, "Mark.png"_qs);
        a_roLevel.AddGameObject(*p);
        return p;
    }
    void Light()
    {
        // The fixture keeps ownership although the light hangs in the scene graph. Call this once
        // per test: a second call would overwrite the pointer to the first light, and TearDown
        // would miss it.
        m_pLight = new qC3dDirectionalLight;
        m_pLight->SetRotation(DecalPicLightRotation(qCVec3(-0.6f, -2.0f, -0.8f)));
        m_pLight->m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        m_pLight->m_fAmbientIntensity = 0.4f;
        m_pLight->m_fDiffuseIntensity = 0.6f;
        m_pLight->m_fSpecularIntensity = 0.0f;
        m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(*m_pLight);
    }
    qSTestImage Draw()
    {
        qSTime oTime;
        // The graph is stepped before every draw, with a default-constructed time.
        m_oScene.GrabSceneGraph().StepRun(oTime);
        return DrawScenePicture(m_oScene.GrabSceneGraph(), m_oCamera, c_iDecalPicWidth, c_iDecalPicHeight,
                                qCColor(0.35f, 0.55f, 0.8f, 1.0f));
    }
    static std::string Reference(char const* a_szName)
    {
        return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
    }
    static unsigned int Triangles(qCDecalGo const& a_ro)
    {
        // A decal without a mesh counts as 0 triangles, so the test fails on the count instead of
        // following a null pointer. The tests rely on this when they use GetMeshBuffer() right
        // after asserting a count above zero.
        qCMeshBuffer const* const p = a_ro.GetMeshBuffer();
        return p ? p->GetTriangleCount() : 0;
    }

    bool m_bReady = false;
    qCGlStates m_oStates;
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    // Receives the level loaded back from disk, kept apart from m_oLevel so that no object of the
    // saved level can appear in its picture.
    qCGameLevel m_oCookedLevel;
    qCCamera m_oCamera;
    qC3dDirectionalLight* m_pLight = nullptr;
};

// Covers both mesh forms with one decal: a quad of its own while the mark lies inside the floor,
// and the receiver's triangles once it crosses the border.
TEST_F(qCDecalPictureTest, MarkOnTheFloorAndHalfOverItsEdge)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(m_bReady);
    AddReceiver(m_oLevel, "Floor", "Floor.qgeo", true);
    qCDecalGo* const p = AddDecal(m_oLevel, qCVec3(0.2f, 1.0f, 0.1f));
    m_oScene.AddLevel(m_oLevel, true);
    Light();
    ASSERT_EQ(Triangles(*p), 2u);
    ASSERT_EQ(p->GetMeshBuffer()->GetVertexCount(), 4u);   // one quad
    // A mismatch here doesn't end the test, so the edge case below still runs and reports its own
    // picture.
    EXPECT_TRUE(qMatchesReferencePng(Draw(), Reference("DecalOnFloor"), "DecalOnFloor"));

    // Half over the floor's right edge: the floor's triangle under it, whole.
    p->SetInitialPos(qCVec3(1.5f, 1.0f, 0.1f));
    // The decal's centre is now exactly on the floor's edge at x = 1.5. Of the floor's two
    // triangles only one lies under the mark there. No step or draw comes between the move and
    // this check, so the new mesh must already be there when asked for.
    ASSERT_EQ(Triangles(*p), 1u);
    ASSERT_EQ(p->GetMeshBuffer()->GetVertexCount(), 3u);
    EXPECT_TRUE(qMatchesReferencePng(Draw(), Reference("DecalOverEdge"), "DecalOverEdge"));
}

// The mark is centred at x = 0, where the step jumps from 0.02 to 0.3. With the quad forced, the
// two heights must still give a single flat quad of four vertices.
TEST_F(qCDecalPictureTest, ForcedQuadOverAStep)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(m_bReady);
    // The floor is drawn but doesn't receive, which leaves the step as the only surface the decal
    // can use.
    AddReceiver(m_oLevel, "Floor", "Floor.qgeo", false);
    AddReceiver(m_oLevel, "Step", "Step.qgeo", true);
    qCDecalGo* const p = AddDecal(m_oLevel, qCVec3(0.0f, 1.0f, 0.0f));
    p->m_bForceQuad = true;
    m_oScene.AddLevel(m_oLevel, true);
    Light();
    ASSERT_EQ(Triangles(*p), 2u);
    ASSERT_EQ(p->GetMeshBuffer()->GetVertexCount(), 4u);
    EXPECT_TRUE(qMatchesReferencePng(Draw(), Reference("DecalForceQuadStep"), "DecalForceQuadStep"));
}

// The level saved cooked, loaded back and drawn with its floor no longer
// receiving decals: the mark can only come from the baked block, and looks
// as the mark computed on the floor does.
TEST_F(qCDecalPictureTest, CookedLevelDrawsItsBakedMark)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(m_bReady);
    AddReceiver(m_oLevel, "Floor", "Floor.qgeo", true);
    AddDecal(m_oLevel, qCVec3(0.2f, 1.0f, 0.1f));
    std::string const sPath = m_oFolder / "Levels/Marked.level.ot";
    // The source level is saved without ever joining the scene, so the baked block has to be made
    // from the level's own objects during saving.
    ASSERT_TRUE(m_oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), true, nullptr, nullptr));
    ASSERT_TRUE(m_oCookedLevel.LoadFromTextFile(qCTStr<char>(sPath.c_str()), nullptr, nullptr));
    auto* const pFloor = dynamic_cast<qCStaticMeshGO*>(m_oCookedLevel.FindGameObjectByName("Floor"_qs));
    auto* const pDecal = dynamic_cast<qCDecalGo*>(m_oCookedLevel.FindGameObjectByName("Mark"_qs));
    ASSERT_NE(pFloor, nullptr);
    ASSERT_NE(pDecal, nullptr);
    // Checked before the floor is changed, so a missing baked block shows up here and not as a
    // puzzling picture later.
    ASSERT_TRUE(pDecal->IsBaked());
    // Switched off before the level joins the scene. A decal that computed its mesh anew would
    // then find no receiver, and the count of two triangles below would fail.
    pFloor->m_bReceivesDecals = false;
    m_oScene.AddLevel(m_oCookedLevel, true);
    Light();
    ASSERT_EQ(Triangles(*pDecal), 2u);
    EXPECT_TRUE(qMatchesReferencePng(Draw(), Reference("DecalBaked"), "DecalBaked"));
}
