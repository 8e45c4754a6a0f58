// What a person sees of the designer's level: 160 x 90 on the software
// rasteriser, looking straight down on the scene's graph (+X right, +Z up
// the picture) through a test view layer. Sector "S"; settings "Crate" show
// a box half as wide in X as in Z through a test material whose shader
// multiplies its tint (0.9, 0.8, 0.7) by "u_color"; "Sp1" at (2, 0, 3)
// turned 90 degrees about Y (so its box lies wide), "Sp2" at the origin with
// a publisher feeding red into the box's colour value. Nothing while the
// sector is disabled. The PNG beside the test guards the picture; probes
// guard the PNG.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntitySectorGo.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"

namespace qEntityGfxPictureTest
{
// The visible area has the same 16:9 shape as the picture, 2.5 x 16 / 9 = 4.44 either side in X
// against 2.5 in Z, so a metre covers as many pixels across as up. A change to one of these
// numbers moves the boxes in the picture, and the stored PNG has to follow.
constexpr int c_iPictureWidth = 160, c_iPictureHeight = 90;
// Centred on (1, 1.5) in X and Z, 18 pixels a metre.
constexpr float c_fPictureHalfZ = 2.5f, c_fPictureHalfX = 2.5f * 16.0f / 9.0f, c_fPictureCentreX = 1.0f,
                c_fPictureCentreZ = 1.5f;

// The shader reads no vertex colour, texture or light, so a box pixel can only be the tint times
// u_color. White gives 0.9 x 255 = 229.5, read back as 230, then 204 and 178; red keeps the first
// number and zeroes the other two.
constexpr char c_szTintFragment[] =
    "uniform vec4 u_color;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = vec4(0.9, 0.8, 0.7, 1.0) * u_color; }\n";

// World X to the right, world Z up the picture, looking down -Y.
class qCTopDownTestLayer : public qCGlTestViewLayer
{
public:
    // The rows act on row vectors, so a world point (x, y, z) becomes (x - 1, z - 1.5, 10 - y) in
    // the view. The projection scales X and Z by the half sizes and turns depth d into 0.2 x d -
    // 2: the ground at 10 lands on 0, a box's top at y = 0.5 on -0.1. Heights from -5 to 5 stay
    // inside the depth range of -1 to 1.
    qCTopDownTestLayer()
    {
        m_oView = qCMatrix4::Identity;
        m_oView.SetRow(0, qCVec3(1.0f, 0.0f, 0.0f));
        m_oView.SetRow(1, qCVec3(0.0f, 0.0f, -1.0f));
        m_oView.SetRow(2, qCVec3(0.0f, 1.0f, 0.0f));
        m_oView.SetRow(3, qCVec3(-c_fPictureCentreX, -c_fPictureCentreZ, 10.0f));
        m_oProjection = qCMatrix4::Identity;
        m_oProjection.SetRow(0, qCVec3(1.0f / c_fPictureHalfX, 0.0f, 0.0f));
        m_oProjection.SetRow(1, qCVec3(0.0f, 1.0f / c_fPictureHalfZ, 0.0f));
        m_oProjection.SetRow(2, qCVec3(0.0f, 0.0f, 0.2f));
        m_oProjection.SetRow(3, qCVec3(0.0f, 0.0f, -2.0f));
    }
};

// Gives the object its name before the level takes it; the spawners refer to their sector and
// parent through such names, as in "level:S". The word "template" is required by the language
// here, because the type CreateObjectPtrT is called on depends on T.
template <class T>
T* PictureAdd(qCGameLevel& a_roLevel, char const* a_szName)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    p->SetGoName(qCTStr<char>(a_szName));
    a_roLevel.AddGameObject(*p);
    return p;
}

// The pixel a world point on the ground lands on.
void PicturePixel(qCVec3 const& a_v, int& a_riX, int& a_riY)
{
    // Both axes are brought to -1 to 1 and then to pixels, the vertical one flipped because rows
    // count down from the top. Sp1's centre (2, 0, 3) gives 0.225 and 0.6, about column 98 and row
    // 18; the origin gives about column 62 and row 72. The height Y plays no part.
    float const fX = (a_v.m_fX - c_fPictureCentreX) / c_fPictureHalfX, fY = (a_v.m_fZ - c_fPictureCentreZ) / c_fPictureHalfZ;
    a_riX = int((fX + 1.0f) * 0.5f * float(c_iPictureWidth));
    a_riY = int((1.0f - fY) * 0.5f * float(c_iPictureHeight));
}
} // namespace qEntityGfxPictureTest

using namespace qEntityGfxPictureTest;

// Builds the shader, material and box in memory, then a level that uses them, and leaves the
// sector disabled so that the test decides when the entities appear. Draw renders one frame of the
// scene and Probe reads single pixels out of it. The scene has to go before the resources it
// shows, which fixes the order in TearDown.
class qCGlEntityPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        // Without a context the set-up ends here with m_pScene and the resource pointers still
        // empty. TearDown runs all the same, which is why it tests what it is about to release.
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        m_oTree.Add("@shaders/Tint.gl.vx", c_szGlTestPositionVertex);
        m_oTree.Add("@shaders/Tint.gl.px", c_szTintFragment);
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;
        g_oGl.Viewport(0, 0, c_iPictureWidth, c_iPictureHeight);
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;

        // A box half as wide in X as in Z, drawn with the tint material.
        m_pShader = qCShader::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()),
                                      qCRscRequest::Default);
        // The shader only points at this entry, which is a member of the fixture, so TearDown
        // clears the pointer before it gives up the shader.
        m_oShaderEntry.m_oName.SetName("Tint.px.ot"_qs);
        m_pShader->m_pArchiveEntry = &m_oShaderEntry;
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest(4u));
        m_pMaterial->m_pShader = m_pShader;
        // Green is a marker: no probe expects it. A box that missed the component's colour would
        // come out as 0 204 0 instead of the white or red result.
        m_pMaterial->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(0.0f, 1.0f, 0.0f, 1.0f));
        m_pMaterial->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
        m_pMaterial->SetFaceCulling(qCMaterial::NoCulling);
        m_pMaterial->m_bSelfIlluminated = true;
        m_pBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        // Half sizes of 0.25 in X and 0.5 in Z make the box about 9 pixels wide and 18 tall, so a
        // quarter turn shows in the picture as the two sizes changing places.
        m_pBuffer->GrabSingle()->AddBox(qCVec3(-0.25f, -0.5f, -0.5f), qCVec3(0.25f, 0.5f, 0.5f), qColors::White, false);
        m_pBuffer->RecomputeBBox();
        m_pBuffer->InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(*m_pBuffer));
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Box"_qs;
        pMesh->m_pMeshBuffer = m_pBuffer;
        pMesh->m_pMaterial = m_pMaterial;
        m_pGeometry = qCGeometry::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false), qCRscRequest(0u));
        m_pGeometry->_AddMesh(pMesh);
        m_pGeometry->RecomputeBBox();

        // The designer's level.
        m_pScene = std::make_unique<qCGameScene>();
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        m_pScene->AddSceneContext(*m_pContext);
        m_pSector = PictureAdd<qCEntitySectorGo>(m_oLevel, "S");
        qCEntitySettingsGo* const pCrate = PictureAdd<qCEntitySettingsGo>(m_oLevel, "Crate");
        m_pGfx = qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpnt3dGraphicObjectSettings>();
        m_pGfx->m_oCpntId.SetName("Gfx"_qs);
        m_pGfx->m_bAutoActivate = true;
        m_pGfx->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Box.qgeo"_qs);
        m_pGfx->m_oColorValue.m_oCpntId.SetName("Pub"_qs);
        m_pGfx->m_oColorValue.m_iValueId = qCEntityTestPublisher::c_iValueId;
        pCrate->GrabEntitySettings().m_vpCpntSettings.AddParam(m_pGfx);
        // Both spawners inherit the one Crate object, so the single m_pGfx supplies the model of
        // both entities and a change to it reaches the two boxes.
        for (int i = 0; i < 2; ++i)
        {
            qCEntitySpawnerGo* const p = PictureAdd<qCEntitySpawnerGo>(m_oLevel, i ? "Sp2" : "Sp1");
            p->m_oEntitySector.SetTargetName("level:S"_qs);
            qCEntitySettingsGoPtr* const pParent = qCTRegisterClass<qCEntitySettingsGoPtr>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGoPtr>();
            pParent->m_oGoPtr.SetTargetName("level:Crate"_qs);
            p->GrabEntitySettings().m_vpParents.AddParam(pParent);
            m_apSpawners[i] = p;
        }
        m_apSpawners[0]->SetInitialPos(qCVec3(2.0f, 0.0f, 3.0f));
        // A quaternion holds the sine and cosine of half the angle: 0.78539816 is a quarter of pi,
        // 45 degrees, which makes the turn 90 degrees.
        m_apSpawners[0]->SetInitialRot(qCQuaternion(0.0f, std::sin(0.78539816f), 0.0f, std::cos(0.78539816f)));
        qCEntityTestPublisherSettings* const pPub =
            qCTRegisterClass<qCEntityTestPublisherSettings>::MetaClass()->CreateObjectPtrT<qCEntityTestPublisherSettings>();
        pPub->m_oCpntId.SetName("Pub"_qs);
        // Only Sp2 gets the publisher that the colour picker names. Sp1 has no source for the
        // value, so its box stays at the picker's default, white.
        m_apSpawners[1]->GrabEntitySettings().m_vpCpntSettings.AddParam(pPub);
        m_pScene->AddLevel(m_oLevel, true);
        // The tree holds no model file: the settings get the built box and material as a load gives them.
        m_pGfx->m_rrGeometry.m_ptrResource = m_pGeometry;
        // The models are made when the test enables the sector, so both resources must be in the
        // settings by then.
        m_pGfx->m_rrMaterial.m_ptrResource = m_pMaterial;
        m_pScene->GameStart();
    }
    void TearDown() override
    {
        // The global is cleared only if it still points at this fixture's states, since an early
        // end of the set-up never put them there.
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pScene)
        {
            m_pScene->GameStop();
            m_pScene->RemoveLevel(m_oLevel);
            m_pScene->DestroySceneContext(*m_pContext);
            m_pScene.reset();
        }
        if (m_pModule)
        {
            // The buffer is uninstalled while the module still has its resources, and the pointers
            // are dropped before the libraries are flushed below. FreeModuleResources comes after
            // both.
            if (m_pBuffer.Get())
                m_pModule->UninstallMeshBuffer(*m_pBuffer);
            m_pBuffer._Set(nullptr);
            m_pGeometry._Set(nullptr);
            m_pMaterial._Set(nullptr);
            if (m_pShader.Get())
            {
                m_pShader->ClearAllVariants();
                m_pShader->m_pArchiveEntry = nullptr;
                m_pShader._Set(nullptr);
            }
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            m_pModule->FreeModuleResources();
        }
        ShutDownFolder();
        qCGlslModuleTest::TearDown();
    }
    qSTestImage Draw()
    {
        qCSceneGraph& roGraph = m_pScene->GrabSceneGraph();
        // A step of zero time runs the graph without moving anything, so the same scene gives the
        // same picture on each call.
        roGraph.StepRun(qSTime());
        qCRenderPipeline oPipeline;
        qCTopDownTestLayer* const pLayer = new qCTopDownTestLayer;
        pLayer->AddDefaultOpaquePass();
        pLayer->SetEnabled(true);
        pLayer->SetContexts();
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        qCGlTestPassHandler oHandler(*pLayer);
        roGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
        // Set anew by each Draw, so it counts the objects of the last frame only and tells an
        // empty scene from one whose boxes merely fall outside the picture.
        m_uDrawn = oHandler.m_uTaken;
        qCGfxView oView;
        oView.SetSize(qCUInt2(c_iPictureWidth, c_iPictureHeight));
        oPipeline.Render(oView);
        g_oGl.ReadBuffer(GL_BACK);
        return qReadFramebuffer(c_iPictureWidth, c_iPictureHeight);
    }
    // The colour where the ground point lands, as "r g b".
    static std::string Probe(qSTestImage const& a_ro, qCVec3 const& a_v)
    {
        int iX = 0, iY = 0;
        PicturePixel(a_v, iX, iY);
        // A point off the picture gives a word that no colour string can equal, so a misplaced
        // probe fails its comparison instead of reading past the image.
        if (iX < 0 || iX >= a_ro.iWidth || iY < 0 || iY >= a_ro.iHeight)
            return "outside";
        uint8_t const* const p = a_ro.At(iX, iY);
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    }

    qCTestResourceTree m_oTree;
    qCGlStates m_oStates;
    qCArchiveEntry m_oShaderEntry;
    qCTResourcePtr<qCShader> m_pShader;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTResourcePtr<qCMeshBuffer> m_pBuffer;
    qCTResourcePtr<qCGeometry> m_pGeometry;
    std::unique_ptr<qCGameScene> m_pScene;
    qCEntitySceneContext* m_pContext = nullptr;
    qCGameLevel m_oLevel;
    qCEntitySectorGo* m_pSector = nullptr;
    qCEntityCpnt3dGraphicObjectSettings* m_pGfx = nullptr;
    qCEntitySpawnerGo* m_apSpawners[2] = {nullptr, nullptr};
    unsigned int m_uDrawn = 0;
};

TEST_F(qCGlEntityPictureTest, TwoBoxesAtTheirSpawnersTheSecondRedWhileTheSectorIsEnabled)
{
    if (IsSkipped())
        GTEST_SKIP();
    qSTestImage const oGrey = qSTestImage::Filled(c_iPictureWidth, c_iPictureHeight, 128, 128, 128);
    // Disabled at the start: nothing spawned, nothing drawn.
    EXPECT_FALSE(m_apSpawners[0]->Sc_IsSpawned());
    EXPECT_TRUE(qMatchesReference(Draw(), oGrey, "EntityBoxesDisabledAtStart"));
    EXPECT_EQ(m_uDrawn, 0u);

    // The entities exist as soon as this call returns; the next line relies on it, with no frame
    // in between.
    m_pSector->Sc_SetEnabled();
    ASSERT_TRUE(m_apSpawners[0]->Sc_IsSpawned() && m_apSpawners[1]->Sc_IsSpawned());
    qCEntity* const pSecond = m_apSpawners[1]->GetEntity();
    qCEntityTestPublisher* const pPub = pSecond->FindFirstEntityCpntT<qCEntityTestPublisher>(qCHashId("Pub"_qs, 0), false);
    ASSERT_NE(pPub, nullptr);
    qCEntityValueUnion oRed;
    oRed.SetValue(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    pPub->Publish(oRed);
    qSTestImage const oFrame = Draw();
    EXPECT_EQ(m_uDrawn, 2u);
    // Sp1's box lies wide (turned), white times the tint (0.7 x 255 lands on 178); Sp2's stands tall, red times the tint.
    EXPECT_EQ(Probe(oFrame, qCVec3(2.0f, 0.0f, 3.0f)), "230 204 178");
    // Turned, the box reaches 0.5 from its centre in X but only 0.25 in Z. A probe 0.4 away
    // therefore hits it sideways and misses it upwards; for the unturned box at the origin the
    // same two distances give the opposite result.
    EXPECT_EQ(Probe(oFrame, qCVec3(2.4f, 0.0f, 3.0f)), "230 204 178");
    EXPECT_EQ(Probe(oFrame, qCVec3(2.0f, 0.0f, 3.4f)), "128 128 128");
    EXPECT_EQ(Probe(oFrame, qCVec3(0.0f, 0.0f, 0.0f)), "230 0 0");
    EXPECT_EQ(Probe(oFrame, qCVec3(0.0f, 0.0f, 0.4f)), "230 0 0");
    EXPECT_EQ(Probe(oFrame, qCVec3(0.4f, 0.0f, 0.0f)), "128 128 128");
    EXPECT_EQ(Probe(oFrame, qCVec3(1.0f, 0.0f, 1.5f)), "128 128 128");
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/EntityBoxes.png", "EntityBoxes"));

    // Disabling must take the models out of the scene graph, so the count is checked as well as
    // the picture.
    m_pSector->Sc_SetDisabled();
    EXPECT_TRUE(qMatchesReference(Draw(), oGrey, "EntityBoxesDisabled"));
    EXPECT_EQ(m_uDrawn, 0u);
}
