// What a person sees of a small field on the software rasteriser, 320 x 180,
// through the game's own camera, fixed above the field: a green box walked
// by the Up key (basic pad controller, pad steering, character move), a red
// enemy with hit points whose game UI window (a gauge "HP" fed by the hit
// points' ratio) follows it on the game desktop, and a blue watcher whose
// line of sight, a half-transparent yellow fan, is cut by a dark wall.
// The field's level, the UI level, the box models and the gauge's picture
// are written by the system's own writers and loaded back.
// Frames 0 and 30 (after a hit of 30) are guarded by the PNGs beside the
// test, each with the list of what must show in a .txt of the same name.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"

#include <memory>
#include <string>
#include <vector>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntCharacterMove.h"
#include "Common/GameEntity/qEntityCpntControllers.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"
#include "Common/GameEntity/qEntityCpntHitPoint.h"
#include "Common/GameEntity/qEntityCpntHittable.h"
#include "Common/GameEntity/qEntityCpntLosOccluder.h"
#include "Common/GameEntity/qEntityCpntPadSteering.h"
#include "Common/GameEntity/qEntityCpntUiElements.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/Input/qInputKey.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/qUIGauge.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Platform/Shell/PfShell.h"

extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

namespace qEntityHudPictureTest
{
constexpr int c_iHudWidth = 320, c_iHudHeight = 180;
constexpr float c_fHudStep = 1.0f / 30.0f;

// The material's tint times the object's colour (white unless a value feeds it).
constexpr char c_szHudFlatFragment[] =
    "uniform vec4 u_tint;\n"
    "uniform vec4 u_color;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = u_tint * u_color; }\n";

inline qCResourceRef HudLevelRef() { return qCResourceRef("Ui"_qs, "EnemyHud.level.ot"_qs, nullptr); }
inline qCResourceRef HudWhiteRef() { return qCResourceRef("Ui"_qs, "White.png"_qs, qCTRegisterClass<qCTexture>::MetaClass(), false); }

struct qCHudGame : qIGame
{
};

// The Up key's event through the window system's pump, as a window gets it.
void HudPumpUpKey(Pf::EEventKind a_eKind)
{
    Pf::Event o;
    o.kind = a_eKind;
    o.uKeyCode = static_cast<uint16_t>(qSInputKey::ToMac(qSInputKey::KEY_Up));
    Pf::PushEvent(o);
    while (Pf::PollEvent(o))
    {
    }
}

// The object as the cooked data of the entry the reference names, where loads look.
bool HudWriteCooked(qISerializable& a_ro, qCResourceRef const& a_roRef)
{
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(a_roRef);
    if (!pEntry)
        return false;
    qCConfigFileSet oSet;
    if (pEntry->m_sSourcePath.GetLength() != 0)
        qCResourceCookingInfo::ConfigureConfigFileSet(pEntry->m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
    qCResourceCookingInfo const oInfo(*a_roRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                      &oSet, &qCCookingPlatform::PfmEditor);
    return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath)
           && qISerializable::SaveContentToFile(a_ro, oInfo.m_sCookedFilePath.m_sz, true);
}

// The game camera's view and projection for the frame's size.
class qCHudCameraLayer : public qCGlTestViewLayer
{
public:
    explicit qCHudCameraLayer(qCCamera const& a_roCamera)
    {
        a_roCamera.ComputeViewMatrix(m_oView);
        a_roCamera.ComputeProjectionMatrix(qCUInt2(c_iHudWidth, c_iHudHeight), m_oProjection, false, false);
    }
};

} // namespace qEntityHudPictureTest

using namespace qEntityHudPictureTest;

class qCGlEntityHudPictureTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        m_oTree.Add("@shaders/HudFlat.gl.vx", c_szGlTestPositionVertex);
        m_oTree.Add("@shaders/HudFlat.gl.px", c_szHudFlatFragment);
        m_oTree.AddFolder("Ui");
        WriteHudLevel();
        for (char const* sz : {"Models/Cube.qgeo", "Models/Small.qgeo", "Models/Slab.qgeo", "Ui/White.png"})
            m_oTree.Add(sz);                                   // entries the scan lists; written below
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        qStartLibrariesOnTree(m_oTree);
        m_bScanned = true;
        WriteBox("Cube.qgeo", qCVec3(-0.5f, 0.0f, -0.5f), qCVec3(0.5f, 1.0f, 0.5f));
        WriteBox("Small.qgeo", qCVec3(-0.3f, 0.0f, -0.3f), qCVec3(0.3f, 0.6f, 0.3f));
        WriteBox("Slab.qgeo", qCVec3(-1.0f, 0.0f, -0.15f), qCVec3(1.0f, 1.0f, 0.15f));
        std::vector<unsigned char> const vWhite(2 * 2 * 4, 255);
        ASSERT_TRUE(qWriteCookedTexture(HudWhiteRef(), qCUInt2(2, 2), qSTexturePixelFormat::RGBA8, vWhite.data(), vWhite.size()));
        m_oDefaultRequest = g_oGameStreamLibrary.m_oDefaultRequest;
        g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);   // the archive has no cooked data
        g_oGl.Viewport(0, 0, c_iHudWidth, c_iHudHeight);

        m_pShader = qCShader::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()),
                                      qCRscRequest::Default);
        m_oShaderEntry.m_oName.SetName("HudFlat.px.ot"_qs);
        m_pShader->m_pArchiveEntry = &m_oShaderEntry;

        // The game and its desktop on desktop 0, projecting through a window of the frame's size.
        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(c_iHudWidth, c_iHudHeight, true);
        m_pGame = std::make_unique<qCHudGame>();
        m_pGame->PostModuleInitialization();
        ASSERT_NE(m_pGame->GetGameDesktop(), nullptr);
        m_oWindow.SetPixelSize(qCUInt2(c_iHudWidth, c_iHudHeight));
        m_pGame->GetGameDesktop()->m_pProjectionWindow = &m_oWindow;
        qCCamera& roCamera = m_pGame->GrabCamera();
        roCamera.SetPos(qCVec3(0.0f, 16.0f, -4.0f));
        roCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.5f), true);
        roCamera.SetHeightFovInDegree(40.0f);
        m_pWorld = std::make_unique<qCGpnTestWorld>(false, true);
        ASSERT_NE(m_pWorld->m_pLos, nullptr);
        m_pWorld->m_oScene._SetGame(m_pGame.get());
        m_pWorld->m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
    }
    void TearDown() override
    {
        if (m_bKeyHeld)
        {
            HudPumpUpKey(Pf::EEventKind::KeyUp);
            Frame();
        }
        qPlatform::SetHasFocusFunction(nullptr);
        if (m_pWorld)
        {
            m_pWorld->m_oScene.m_pContext->GrabSpawner().DespawnAll();
            m_pWorld->m_oScene._ClearGame();
            m_pWorld.reset();
        }
        if (m_pGame)
        {
            m_pGame->GetGameDesktop()->m_pProjectionWindow = nullptr;
            m_pGame.reset();
        }
        if (m_pMgr)
        {
            m_pMgr->_RemoveDesktop(*m_pDesktop);
            m_pMgr->FreeModuleResources();
            m_pMgr.reset();
        }
        if (m_pModule)
        {
            m_vpMaterials.clear();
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
        }
        if (m_bScanned)
        {
            g_oGameStreamLibrary.m_oDefaultRequest = m_oDefaultRequest;
            g_oLibraryManager.ShutDown();
            g_oArchiveManager.ShutDown();
        }
        qCGl2dModuleTest::TearDown();
    }

    // The description "EnemyHud": a root a fifth of the layer wide and a
    // twentieth high, filled by the gauge "HP" (grey back, red fill).
    void WriteHudLevel()
    {
        qCGameLevel oLevel;
        qC2dWindowDescGo* const pDesc = q2dGraphCreate<qC2dWindowDescGo>();
        pDesc->SetGoName("HudDesc"_qs);
        qC2dElementDesc& rRoot = pDesc->m_oRootElement;
        rRoot.m_sName = "ROOT"_qs;
        rRoot.m_fSizeX = 0.2f;
        rRoot.m_fSizeY = 0.05f;
        qCUIGaugeDesc* const pGauge = static_cast<qCUIGaugeDesc*>(rRoot.NewChild(*qCTRegisterClass<qCUIGaugeDesc>::MetaClass()));
        pGauge->m_sName = "HP"_qs;
        pGauge->m_oPos.m_fPosX = 0.0f;
        pGauge->m_oPos.m_fPosY = 0.0f;
        pGauge->m_fSizeX = 1.0f;
        pGauge->m_fSizeY = 1.0f;
        pGauge->m_arrTextures[qEUIGaugeTexture::Back] = HudWhiteRef();
        pGauge->m_arrTextures[qEUIGaugeTexture::Primary] = HudWhiteRef();
        pGauge->m_acColors[qEUIGaugeTexture::Back] = qCColor(0.2f, 0.2f, 0.2f, 1.0f);
        pGauge->m_acColors[qEUIGaugeTexture::Primary] = qCColor(1.0f, 0.1f, 0.1f, 1.0f);
        oLevel.AddGameObject(*pDesc);
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        oId.m_oIdentifier.m_oRef = HudLevelRef();
        oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
        std::string const sPath = m_oTree / "Ui/EnemyHud.level.ot";
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
    }
    qCMaterial* Material(qCColor const& a_roColor, bool a_bBlend)
    {
        qCTResourcePtr<qCMaterial> p = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest(4u));
        p->m_pShader = m_pShader;
        p->m_oParams.AddParamVec4(qCGfxId("u_tint"))
            ->SetValue(qCVec4(a_roColor.m_fR, a_roColor.m_fG, a_roColor.m_fB, a_roColor.m_fA));
        p->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(1.0f, 1.0f, 1.0f, 1.0f));
        p->m_uAlphaMode = a_bBlend ? qCMaterial::AlphaMode::Blend : qCMaterial::AlphaMode::Opaque;
        p->SetFaceCulling(qCMaterial::NoCulling);
        p->m_bSelfIlluminated = true;
        m_vpMaterials.push_back(p);
        return p.Get();
    }
    // A geometry of one box mesh, without material, written by the object writer as the model's cooked data.
    static void WriteBox(char const* a_szModel, qCVec3 const& a_vMin, qCVec3 const& a_vMax)
    {
        qCGeometry oSource;
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Box"_qs;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer->GrabSingle()->AddBox(a_vMin, a_vMax, qColors::White, false);
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oSource._AddMesh(pMesh);
        oSource.RecomputeBBox();
        qCResourceRef const oRef("Models"_qs, qCTStr<char>(a_szModel), qCTRegisterClass<qCGeometry>::MetaClass(), false);
        EXPECT_TRUE(HudWriteCooked(oSource, oRef));
        oSource.Unload();
    }
    static void Gfx(qCEntitySettings& a_roKind, char const* a_szModel)
    {
        qCGpnTestWorld::AddCpnt<qCEntityCpnt3dGraphicObjectSettings>(a_roKind, "Gfx")->m_rrGeometry =
            qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(a_szModel));
    }
    template <class T>
    static T* SettingsOf(qCEntitySettings& a_roKind)
    {
        for (unsigned int u = 0; u < a_roKind.m_vpCpntSettings.GetLength(); ++u)
            if (T* const p = dynamic_cast<T*>(a_roKind.m_vpCpntSettings[u]))
                return p;
        return nullptr;
    }
    // The settings' material, given as a load gives it; their geometry is the one the library loaded.
    static void GiveGfx(qCEntitySettings& a_roKind, qCMaterial* a_pMaterial)
    {
        qCEntityCpnt3dGraphicObjectSettings* const p = SettingsOf<qCEntityCpnt3dGraphicObjectSettings>(a_roKind);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->m_rrGeometry.m_ptrResource.Get(), nullptr);
        EXPECT_FALSE(p->m_rrGeometry.m_ptrResource->m_bDefaultLoaded);
        EXPECT_EQ(p->m_rrGeometry.m_ptrResource->GetMeshCount(), 1u);
        p->m_rrMaterial.m_ptrResource._Set(a_pMaterial);
    }

    // One frame of 1/30 s: the input module's update, then the scene's.
    void Frame()
    {
        m_oTime.Increment(c_fHudStep);
        g_oInputsModule._UpdateModule(m_oTime);
        if (m_pWorld)
            m_pWorld->m_oScene.Frame(c_fHudStep);
    }

    // The 3D scene through the game camera, then the UI desktop over it.
    qSTestImage Draw()
    {
        qCSceneGraph& roGraph = m_pWorld->m_oScene.GrabSceneGraph();
        roGraph.StepRun(qSTime());
        qCRenderPipeline oPipeline;
        qCHudCameraLayer* const pLayer = new qCHudCameraLayer(m_pGame->GrabCamera());
        pLayer->AddDefaultOpaquePass();
        pLayer->AddDefaultTransparentPass();
        pLayer->SetEnabled(true);
        pLayer->SetContexts();
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        qCGlTestPassHandler oHandler(*pLayer);
        roGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
        m_uDrawn = oHandler.m_uTaken;
        qCGfxView oView;
        oView.SetSize(qCUInt2(c_iHudWidth, c_iHudHeight));
        oPipeline.Render(oView);

        m_o2d.SetViewSize(qCUInt2(c_iHudWidth, c_iHudHeight));
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, c_iHudWidth, c_iHudHeight);
        m_pDesktop->DrawWithChildren(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        g_oGl.ReadBuffer(GL_BACK);
        return qReadFramebuffer(c_iHudWidth, c_iHudHeight);
    }
    // The pixel a world point lands on through the game camera: where the
    // desktop puts a window without size.
    void Pixel(qCVec3 const& a_v, int& a_riX, int& a_riY) const
    {
        qCUIWindow oProbe;
        oProbe.SetSize(0, 0, true);
        m_pGame->GetGameDesktop()->SetWindowPosFrom3dPos(oProbe, a_v, m_pGame->GrabCamera(), 0.0f);
        a_riX = oProbe.GetPos().m_iX;
        a_riY = oProbe.GetPos().m_iY;
    }
    static std::string Probe(qSTestImage const& a_ro, int a_iX, int a_iY)
    {
        if (a_iX < 0 || a_iX >= a_ro.iWidth || a_iY < 0 || a_iY >= a_ro.iHeight)
            return "outside";
        uint8_t const* const p = a_ro.At(a_iX, a_iY);
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    }
    std::string ProbeWorld(qSTestImage const& a_ro, qCVec3 const& a_v) const
    {
        int iX = 0, iY = 0;
        Pixel(a_v, iX, iY);
        return Probe(a_ro, iX, iY);
    }

    qCTestResourceTree m_oTree;
    bool m_bScanned = false;
    qCRscRequest m_oDefaultRequest;
    qCArchiveEntry m_oShaderEntry;
    qCTResourcePtr<qCShader> m_pShader;
    std::vector<qCTResourcePtr<qCMaterial>> m_vpMaterials;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
    std::unique_ptr<qCHudGame> m_pGame;
    qSRenderCallLog m_oCalls;
    qCRecordingRenderWindow m_oWindow{m_oCalls};
    std::unique_ptr<qCGpnTestWorld> m_pWorld;
    qSTime m_oTime;
    bool m_bKeyHeld = false;
    qCEntityCpntLineOfSight* m_pLos = nullptr;
    unsigned int m_uDrawn = 0;
};

TEST_F(qCGlEntityHudPictureTest, HeroWalksUpTheEnemyGaugeDropsAndTheWallCutsTheFan)
{
    if (IsSkipped())
        GTEST_SKIP();
    qCMaterial* const pGrey = Material(qCColor(0.25f, 0.25f, 0.3f, 1.0f), false);
    qCMaterial* const pGreen = Material(qCColor(0.1f, 0.8f, 0.2f, 1.0f), false);
    qCMaterial* const pRed = Material(qCColor(0.8f, 0.15f, 0.1f, 1.0f), false);
    qCMaterial* const pBlue = Material(qCColor(0.1f, 0.3f, 0.9f, 1.0f), false);
    qCMaterial* const pFan = Material(qCColor(1.0f, 0.9f, 0.1f, 0.5f), true);

    // The field's level, authored here, written by the level writer and read back.
    qCGpnTestWorld& w = *m_pWorld;
    std::string const sFieldPath = m_oTree / "Ui/Field.level.ot";
    {
        qCGameLevel oAuthored;
        auto const Kind = [&](char const* a_szName) -> qCEntitySettings& {
            qCEntitySettingsGo* const p = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
            p->SetGoName(qCTStr<char>(a_szName));
            oAuthored.AddGameObject(*p);
            return p->GrabEntitySettings();
        };
        qCEntitySettings& roHero = Kind("Hero");
        Gfx(roHero, "Cube.qgeo");
        qCGpnTestWorld::AddCpnt<qCEntityCpntBasicPadControllerSettings>(roHero, "Pad");
        qEntityLogicPick(qCGpnTestWorld::AddCpnt<qCEntityCpntPadSteeringSettings>(roHero, "Steer")->m_oPadValuePicker, "Pad",
                         qCEntityCpntBasicPadController::c_iLeftStickValueId);
        qCEntityCpntCharacterMoveSettings* const pMove = qCGpnTestWorld::AddCpnt<qCEntityCpntCharacterMoveSettings>(roHero, "Move");
        pMove->m_fMaxMoveSpeed = 5.0f;
        pMove->m_fMoveAcceleration = 10.0f;
        qEntityLogicPick(pMove->m_oSteeringValuePicker, "Steer", qCEntityCpntPadSteering::c_iSteeringValueId);

        qCEntitySettings& roEnemy = Kind("Enemy");
        Gfx(roEnemy, "Cube.qgeo");
        qCGpnTestWorld::AddCpnt<qCEntityCpntHittableSettings>(roEnemy, "Hit");
        qEntityLogicPick(qCGpnTestWorld::AddCpnt<qCEntityCpntHitPointSettings>(roEnemy, "HP")->m_oHittablePicker, "Hit");
        qCEntityCpntGameUiSettings* const pUi = qCGpnTestWorld::AddCpnt<qCEntityCpntGameUiSettings>(roEnemy, "Ui");
        pUi->m_rrUiLevel = HudLevelRef();
        pUi->m_fScreenOffset = -0.3f;                         // above the box
        qEntityLogicPick(qCGpnTestWorld::AddCpnt<qCEntityCpntGaugeUiSettings>(roEnemy, "Gauge")->m_oRatioValue, "HP",
                         qCEntityCpntHitPoint::c_iRatioValueId);

        qCEntitySettings& roWall = Kind("Wall");
        Gfx(roWall, "Slab.qgeo");
        qCEntityCpntLosOccluderSettings* const pOccluder = qCGpnTestWorld::AddCpnt<qCEntityCpntLosOccluderSettings>(roWall, "Occ");
        pOccluder->m_eShape = qSLosOccluderShape::Rectangle;
        pOccluder->m_v2RectangleSize = qCVec2(2.0f, 0.3f);

        qCEntitySettings& roWatcher = Kind("Watcher");
        Gfx(roWatcher, "Small.qgeo");
        qCEntityCpntLineOfSightSettings* const pLos = qCGpnTestWorld::AddCpnt<qCEntityCpntLineOfSightSettings>(roWatcher, "Los");
        pLos->m_oRadiusPicker.m_oDefaultValue.SetValue(3.0f);
        pLos->m_bUpdateEachFrame = true;

        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        oId.m_oIdentifier.m_oRef = qCResourceRef("Ui"_qs, "Field.level.ot"_qs, nullptr);
        oId.m_oIdentifier.m_oId.m_u32Val1 = 2;
        ASSERT_TRUE(oAuthored.SaveToTextFile(qCTStr<char>(sFieldPath.c_str()), false, &oId, &oLinks));
    }
    qCGameLevel& roField = w.m_oScene.m_oLevel;
    ASSERT_TRUE(roField.LoadFromTextFile(qCTStr<char>(sFieldPath.c_str()), nullptr, nullptr));
    qCEntitySettingsGo* apKinds[4] = {};
    char const* const aszKinds[4] = {"Hero", "Enemy", "Wall", "Watcher"};
    for (int i = 0; i < 4; ++i)
    {
        apKinds[i] = dynamic_cast<qCEntitySettingsGo*>(roField.FindGameObjectByName(qCTStr<char>(aszKinds[i])));
        ASSERT_NE(apKinds[i], nullptr) << aszKinds[i];
    }
    qCEntitySettings& roHero = apKinds[0]->GrabEntitySettings();
    qCEntitySettings& roEnemy = apKinds[1]->GrabEntitySettings();
    qCEntitySettings& roWall = apKinds[2]->GrabEntitySettings();
    qCEntitySettings& roWatcher = apKinds[3]->GrabEntitySettings();

    w.Start();
    GiveGfx(roHero, pGreen);
    GiveGfx(roEnemy, pRed);
    GiveGfx(roWall, pGrey);
    GiveGfx(roWatcher, pBlue);
    qCEntityCpntLineOfSightSettings* const pLos = SettingsOf<qCEntityCpntLineOfSightSettings>(roWatcher);
    ASSERT_NE(pLos, nullptr);
    pLos->m_rrMaterial.m_ptrResource._Set(pFan);
    qCVec3 const vHeroStart(-3.5f, 0.0f, -3.0f), vEnemy(-0.5f, 0.0f, 2.0f), vWatcher(4.0f, 0.0f, -1.0f), vWall(4.0f, 0.0f, 0.5f);
    w.Spawn(roWall, vWall);
    qCEntity* const pWatcher = w.Spawn(roWatcher, vWatcher);
    qCEntity* const pEnemy = w.Spawn(roEnemy, vEnemy);
    qCEntity* const pHero = w.Spawn(roHero, vHeroStart);
    m_pLos = qCGpnTestWorld::Cpnt<qCEntityCpntLineOfSight>(*pWatcher, "Los");
    ASSERT_NE(m_pLos, nullptr);
    qCEntityCpntGameUi* const pGameUi = qCGpnTestWorld::Cpnt<qCEntityCpntGameUi>(*pEnemy, "Ui");
    ASSERT_NE(pGameUi->GetWindow(), nullptr);
    qCUIGauge* const pGauge = pGameUi->GetWindow()->FindChildByTypeRecT<qCUIGauge>();
    ASSERT_NE(pGauge, nullptr);
    ASSERT_NE(pGauge->m_apTextures[qEUIGaugeTexture::Primary].Get(), nullptr);   // the cooked white picture

    // Frame 0: nothing pressed yet.
    qPlatform::SetHasFocusFunction([] { return true; });
    Frame();
    qSTestImage const oFirst = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oFirst, std::string(Q_TEST_SOURCE_DIR) + "/testdata/EntityHudFrame0.png",
                                     "EntityHudFrame0"));
    EXPECT_EQ(m_uDrawn, 5u);                                   // four boxes and the fan
    EXPECT_EQ(pHero->GetPosition(), vHeroStart);
    EXPECT_FLOAT_EQ(pGauge->m_fPrimary, 1.0f);
    qCInt2 const i2Gauge = pGameUi->GetWindow()->GetPos();
    qCIntRect const oGaugeRect(i2Gauge.m_iX, i2Gauge.m_iY, pGauge->GetWidth(), pGauge->GetHeight());
    auto const GaugeAt = [&](qSTestImage const& a_ro, float a_fAlong) {
        return Probe(a_ro, oGaugeRect.m_i2TopLeft.m_iX + int(a_fAlong * float(oGaugeRect.m_i2Size.m_iX)),
                     oGaugeRect.m_i2TopLeft.m_iY + oGaugeRect.m_i2Size.m_iY / 2);
    };
    // The hero stands at its spawn place; the wedge behind the wall (seen from the watcher) is the
    // background, beside it the half-transparent fan over the grey; the gauge is red to its end.
    EXPECT_EQ(ProbeWorld(oFirst, qCVec3(-3.5f, 1.0f, -3.0f)), "26 204 51");
    EXPECT_EQ(ProbeWorld(oFirst, qCVec3(-3.5f, 1.0f, 0.0f)), "128 128 128");
    EXPECT_EQ(ProbeWorld(oFirst, qCVec3(4.0f, 0.0f, 1.5f)), "128 128 128");
    EXPECT_EQ(ProbeWorld(oFirst, qCVec3(2.0f, 0.0f, 1.5f)), "192 179 77");
    EXPECT_EQ(ProbeWorld(oFirst, qCVec3(4.0f, 1.0f, 0.5f)), "64 64 76");
    EXPECT_EQ(ProbeWorld(oFirst, qCVec3(4.0f, 0.6f, -1.0f)), "26 76 230");
    EXPECT_EQ(ProbeWorld(oFirst, vEnemy + qCVec3(0.0f, 1.0f, 0.0f)), "204 38 26");
    EXPECT_EQ(GaugeAt(oFirst, 0.3f), "255 26 26");
    EXPECT_EQ(GaugeAt(oFirst, 0.85f), "255 26 26");
    // The fan: the four corners of its square; the wall's two near corners, the two points where
    // sight goes on past them, and one point on the near side for each hidden far corner; its centre.
    unsigned int const uFanVertices = 11;
    EXPECT_EQ(m_pLos->m_oManualMesh.GrabTriangleMesh()->m_vVertices.GetLength(), uFanVertices);

    HudPumpUpKey(Pf::EEventKind::KeyDown);
    m_bKeyHeld = true;
    float fLastZ = vHeroStart.m_fZ;
    for (int i = 1; i <= 30; ++i)
    {
        SCOPED_TRACE(i);
        if (i == 15)
        {
            qCBasicDamage oDamage;
            oDamage.m_fValue = 30.0f;
            qCEntityHitData oHit;
            oHit.m_pDamage = &oDamage;
            pEnemy->OnHit(oHit);
        }
        Frame();
        EXPECT_TRUE(g_aInputKeyStates[qSInputKey::KEY_Up].IsHeld());
        qCVec3 const& v = pHero->GetPosition();
        // The first frame only turns the stick into a steering value; the box moves from the second on.
        if (i == 1)
            EXPECT_EQ(v.m_fZ, fLastZ);
        else
            EXPECT_GT(v.m_fZ, fLastZ);
        EXPECT_NEAR(v.m_fX, vHeroStart.m_fX, 1e-4f);
        fLastZ = v.m_fZ;
        EXPECT_FLOAT_EQ(pGauge->m_fPrimary, i < 15 ? 1.0f : 0.7f);
        EXPECT_EQ(m_pLos->m_oManualMesh.GrabTriangleMesh()->m_vVertices.GetLength(), uFanVertices);
    }
    qSTestImage const oLast = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oLast, std::string(Q_TEST_SOURCE_DIR) + "/testdata/EntityHudFrame30.png",
                                     "EntityHudFrame30"));
    EXPECT_EQ(m_uDrawn, 5u);
    // The hero has left its spawn place for one about 3.2 up the field; the gauge keeps its red
    // on its first 70 %, its back shows past it.
    EXPECT_NEAR(pHero->GetPosition().m_fZ, 0.219f, 0.01f);
    EXPECT_EQ(ProbeWorld(oLast, qCVec3(-3.5f, 1.0f, -3.0f)), "128 128 128");
    EXPECT_EQ(ProbeWorld(oLast, qCVec3(-3.5f, 1.0f, 0.0f)), "26 204 51");
    EXPECT_EQ(GaugeAt(oLast, 0.3f), "255 26 26");
    EXPECT_EQ(GaugeAt(oLast, 0.85f), "51 51 51");
}
