// A camera cinematic as a person sees it, on the software rasteriser at
// 320 x 180 through the real "scene" layer. A level written to a file holds
// a ground, three boxes of different colours and sizes, a mono state store
// and a cinematic object (saving its play state): a camera root bloc without
// transition, a camera animation flying round the boxes on its own three
// keys over 20 s and a show/hide bloc hiding the red box from 5 to 15 s. The
// scene (streamed from that level, with a camera context) runs in frames of
// 0.1 s; pictures at 0.5, 10 and 19.5 s are reviewed PNGs
// (testdata/CameraCinematic*.txt list what each must show). A game save
// written at 12.5 s and applied to a fresh scene of the same level goes on
// as the first run did (the red box still hidden, then back); a script's play
// at frame 10 gives the start again.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the GL test kit reads the paths it defines
#include "Common/Basis/qCamera.h"
#include "Common/CinematicGame/qCCinematicGo.h"
#include "Common/CinematicGame/qCShowHideCineBloc.h"
#include "Common/CinematicGame/qCamRootCineBloc.h"
#include "Common/CinematicGame/qCineBlocCamAnim.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameSave.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Engine/qMonoStateStore.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qPictureMeshes_testutil.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"

namespace
{
constexpr int c_iCinePicWidth = 320, c_iCinePicHeight = 180;
constexpr float c_fCinePicStep = 0.1f;
constexpr char c_szCinePicLevel[] = "Cine";     // the level's file name and short name

struct qSCinePicMesh
{
    char const* szName;                         // object name; geometry "<name>.qgeo"
    qCVec3 vMin, vMax;                          // a box; the ground when equal
    qCColor cTint;
};

// The ground and the three boxes: red on the left, a tall green one behind,
// a low wide blue one on the right.
qSCinePicMesh const c_aCinePicMeshes[] = {
    {"Ground", qCVec3::Null, qCVec3::Null, qCColor(0.55f, 0.6f, 0.5f, 1.0f)},
    {"Red", qCVec3(-2.2f, 0.0f, -0.5f), qCVec3(-1.2f, 1.0f, 0.5f), qCColor(0.95f, 0.2f, 0.15f, 1.0f)},
    {"Green", qCVec3(-0.4f, 0.0f, -1.4f), qCVec3(0.4f, 1.8f, -0.6f), qCColor(0.2f, 0.85f, 0.25f, 1.0f)},
    {"Blue", qCVec3(1.0f, 0.0f, 0.0f), qCVec3(2.4f, 0.6f, 1.0f), qCColor(0.2f, 0.35f, 1.0f, 1.0f)},
};

// Where the camera looks from at 0, 10 and 20 s; all look at the same point.
qCVec3 const c_avCinePicEyes[3] = {qCVec3(-5.0f, 3.0f, 6.0f), qCVec3(0.0f, 4.5f, 7.5f), qCVec3(6.0f, 2.5f, 5.0f)};
qCVec3 const c_vCinePicLookAt(0.0f, 0.6f, 0.0f);

// Calls a script method the way a script does: found by name, invoked through reflection.
bool CinePicCallScript(qCCinematicGo& a_ro, char const* a_szName)
{
    qCTVector<qIMetaMethod*, qCBasicAllocator, 0> const& rv = a_ro.GetMetaClass()->GetMethods();
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
        if (rv[u]->GetName().Equals(qCTStr<char>(a_szName)))
            return rv[u]->Invoke(dynamic_cast<void*>(&a_ro), qCTBuffer<qCVariant>(), nullptr);
    return false;
}

// A scene with its game and camera context, its master level streamed from
// the level file, lit by one directional light, run in fixed frames.
struct qSCinePicWorld
{
    qSCinePicWorld()
    {
        m_oScene._SetGame(&m_oGame);
        m_pContext = qCTRegisterClass<qCCameraSceneContext>::MetaClass()->CreateObjectPtrT<qCCameraSceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
    }
    ~qSCinePicWorld()
    {
        if (m_pLight)
        {
            m_pLight->DetachFromParent();
            delete m_pLight;
        }
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
        m_oScene.GrabStreamer().RemoveAllMasterLevels();
        m_oScene.DestroySceneContext(*m_pContext);
        m_oScene._ClearGame();
    }
    bool Start()
    {
        if (!m_oScene.GrabStreamer().AddMasterLevel(
                qCResourceRef("Levels"_qs, qCTStr<char>((std::string(c_szCinePicLevel) + ".level.ot").c_str()), nullptr), nullptr,
                true))
            return false;
        m_oScene.GameStart();
        m_pLight = new qC3dDirectionalLight;
        m_pLight->SetRotation(qPictureAim(qCVec3(-1.0f, -2.0f, -0.8f)));
        m_pLight->m_cColor = qCColor(1.0f, 0.95f, 0.85f, 1.0f);
        m_pLight->m_fAmbientIntensity = 0.35f;
        m_pLight->m_fDiffuseIntensity = 0.75f;
        m_pLight->m_fSpecularIntensity = 0.0f;
        m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(*m_pLight);
        return Cinematic() != nullptr;
    }
    void Frames(int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            m_oTime.Increment(c_fCinePicStep);
            m_oScene.GameUpdate(m_oTime);
        }
    }
    qCCinematicGo* Cinematic() const
    {
        return static_cast<qCCinematicGo*>(m_oScene.FindGameObjectByNameAndType("Intro"_qs, qCCinematicGo::c_uClassId));
    }
    qCGameObject* Go(char const* a_szName) const { return m_oScene.FindGameObjectByName(qCTStr<char>(a_szName)); }
    // The camera animation bloc of the cinematic.
    qCCineBlocCamAnim* CameraBloc() const
    {
        qCCinematic const& ro = Cinematic()->m_oCineCpt.m_oCinematic;
        for (unsigned int u = 0; u < ro.m_vpBlocs.GetLength(); ++u)
            if (ro.m_vpBlocs[u]->GetClassId() == qCCineBlocCamAnim::c_uClassId)
                return static_cast<qCCineBlocCamAnim*>(ro.m_vpBlocs[u]);
        return nullptr;
    }

    qIGame m_oGame;
    qCGameScene m_oScene;
    qCCameraSceneContext* m_pContext = nullptr;
    qC3dDirectionalLight* m_pLight = nullptr;
    qSTime m_oTime;
};
}   // namespace

class qCCinematicGoPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        CopyShippedShaders();
        // The lit shader tinted by "u_tint": one material per colour.
        ASSERT_FALSE(qWritePictureLitTintShader(m_oFolder / "@shaders").empty());
        std::filesystem::create_directories(m_oFolder / "_Cooking/Models");
        std::filesystem::create_directories(m_oFolder / "Models");
        std::filesystem::create_directories(m_oFolder / "Levels");
        ScanFolder();
        for (qSCinePicMesh const& r : c_aCinePicMeshes)
            ASSERT_TRUE(WriteGeometry(r)) << r.szName;
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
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

    // One mesh of the tinted lit shader in "Models/<name>.qgeo", copied where
    // the default request reads it cooked.
    bool WriteGeometry(qSCinePicMesh const& a_ro)
    {
        qCGeometry oGeometry;
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = qCTStr<char>(a_ro.szName);
        pMesh->m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
        pMesh->m_pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "LitTint.px.ot"_qs);
        pMesh->m_pMaterial->m_oParams.AddParamVec4(qCGfxId("u_tint"))->SetValueColor(a_ro.cTint);
        pMesh->m_pMaterial->m_oCastsShadows = qCTriBool::False;
        pMesh->m_pMaterial->m_oReceivesShadows = qCTriBool::False;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        qSTriangleMesh& r = *pMesh->m_pMeshBuffer->GrabSingle();
        r.ClearContent();
        if (a_ro.vMin == a_ro.vMax)
            qPictureSquare(r, -6.0f, -6.0f, 6.0f, 6.0f);
        else
            qPictureBox(r, a_ro.vMin, a_ro.vMax);
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oGeometry._AddMesh(pMesh);
        std::string const sStream = std::string(a_ro.szName) + ".qgeo";
        std::string const sPath = m_oFolder / ("Models/" + sStream);
        bool bWritten = qISerializable::SaveContentToFile(oGeometry, sPath.c_str(), true);
        oGeometry.Unload();
        qIMetaClass const& roClass = *qCTRegisterClass<qCGeometry>::MetaClass();
        qCArchiveEntry const* const pEntry = Entry(qCResourceRef("Models"_qs, qCTStr<char>(sStream.c_str()), &roClass, false));
        if (!bWritten || !pEntry)
            return false;
        qCResourceCookingInfo const oInfo(roClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs, nullptr,
                                          &qCCookingPlatform::PfmEditor);
        std::error_code oError;
        bWritten = qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
                   std::filesystem::copy_file(sPath, oInfo.m_sCookedFilePath.m_sz,
                                              std::filesystem::copy_options::overwrite_existing, oError);
        return bWritten && !oError;
    }

    // The level file through the level writer: the meshes, the store listing
    // the cinematic object, and the cinematic (played at start or not).
    void WriteLevel(bool a_bPlayAtStart)
    {
        qCGameLevel oLevel;
        for (qSCinePicMesh const& r : c_aCinePicMeshes)
        {
            qCStaticMeshGO* const p = q2dGraphCreate<qCStaticMeshGO>();
            p->SetGoName(qCTStr<char>(r.szName));
            p->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, qCTStr<char>((std::string(r.szName) + ".qgeo").c_str()));
            oLevel.AddGameObject(*p);
        }

        qCCinematicGo* const pCine = q2dGraphCreate<qCCinematicGo>();
        pCine->SetGoName("Intro"_qs);
        SetUpCinematic(*pCine, a_bPlayAtStart);
        oLevel.AddGameObject(*pCine);

        qCMonoStateStoreGo* const pStore = q2dGraphCreate<qCMonoStateStoreGo>();
        pStore->SetGoName("Store"_qs);
        qCMonoStateStoreGoEntry* const pEntry =
            qCTRegisterClass<qCMonoStateStoreGoEntry>::MetaClass()->CreateObjectPtrT<qCMonoStateStoreGoEntry>();
        pEntry->m_pTarget.SetTargetName(qCTStr<char>((std::string(c_szCinePicLevel) + ":Intro").c_str()));
        pEntry->SetParent(pStore);
        pStore->m_vpEntries.AddParam(pEntry);
        oLevel.AddGameObject(*pStore);

        qCGameLevelIdentifier oId;
        qCResourceRef const oRef("Levels"_qs, qCTStr<char>((std::string(c_szCinePicLevel) + ".level.ot").c_str()), nullptr);
        oId.m_oIdentifier.m_oRef = oRef;
        oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
        oId.m_sLevelShortId = qCTStr<char>(c_szCinePicLevel);
        qCGameLevelLinks oLinks;
        std::string const sPath = m_oFolder / ("Levels/" + std::string(c_szCinePicLevel) + ".level.ot");
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
        oLevel.Clear();
        ASSERT_NE(Entry(oRef), nullptr);
    }

    // The cinematic of 20 s, saving its play state: a camera root without
    // transition, the camera's own path of three keys, the red box hidden
    // from 5 to 15 s.
    static void SetUpCinematic(qCCinematicGo& a_ro, bool a_bPlayAtStart)
    {
        qCGoCptCinematic& rCpt = a_ro.m_oCineCpt;
        rCpt.m_bPlayAtStart = a_bPlayAtStart;
        rCpt.m_bSavePlayState = true;
        qCCinematic& rCine = rCpt.m_oCinematic;
        rCine.m_fDuration = 20.0f;

        qCCamRootCineBloc* const pRoot = qCTRegisterClass<qCCamRootCineBloc>::MetaClass()->CreateObjectPtrT<qCCamRootCineBloc>();
        pRoot->m_sBlocName = "Root"_qs;
        pRoot->m_fStartTime = 0.0f;
        pRoot->SetDuration(20.0f);
        pRoot->m_iTransition = int32_t(qECameraTransitionMode::None);
        rCine.AddBloc(*pRoot);

        qCCineBlocCamAnim* const pAnim = qCTRegisterClass<qCCineBlocCamAnim>::MetaClass()->CreateObjectPtrT<qCCineBlocCamAnim>();
        pAnim->m_sBlocName = "Fly"_qs;
        pAnim->m_fStartTime = 0.0f;
        pAnim->m_fFov = 50.0f;
        pAnim->m_fLookAtDistance = 3.0f;
        pAnim->m_fNear = 0.1f;
        pAnim->m_fFar = 50.0f;
        for (unsigned int u = 0; u < 3; ++u)
            pAnim->m_oTrack.AddEndKey(10.0f * float(u),
                                      qCAnimKeyTr{qPictureAim(c_vCinePicLookAt - c_avCinePicEyes[u]), c_avCinePicEyes[u]}, false);
        rCine.AddBloc(*pAnim);

        qCShowHideCineBloc* const pHide = qCTRegisterClass<qCShowHideCineBloc>::MetaClass()->CreateObjectPtrT<qCShowHideCineBloc>();
        pHide->m_sBlocName = "Hide red"_qs;
        pHide->m_fStartTime = 5.0f;
        pHide->SetDuration(10.0f);
        pHide->m_pGo.SetTargetName("level:Red"_qs);
        pHide->m_bShow = false;
        rCine.AddBloc(*pHide);
    }

    qSTestImage Draw(qSCinePicWorld& a_ro)
    {
        return DrawScenePicture(a_ro.m_oScene.GrabSceneGraph(), a_ro.m_oGame.GrabCamera(), c_iCinePicWidth, c_iCinePicHeight,
                                qCColor(0.35f, 0.55f, 0.8f, 1.0f));
    }
    static std::string Reference(char const* a_szName) { return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png"; }

    qCGlStates m_oStates;
};

namespace
{
struct qSCinePicView
{
    qCVec3 vEye, vTarget;
    bool bRedVisible = true;
    qSTestImage oImage;
};

// Frames run after the save at 12.5 s, then compared with the reloaded run: to 12.6 s, then 15.2 s.
constexpr int c_aiCinePicAfterSave[] = {1, 26};

void CinePicExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, float a_fTol, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, a_fTol) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, a_fTol) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, a_fTol) << a_szWhat;
}
}   // namespace

TEST_F(qCCinematicGoPictureTest, FliesRoundTheBoxesHidesOneAndResumesFromASave)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    WriteLevel(true);
    ASSERT_FALSE(HasFatalFailure());
    std::string const sSave = m_oFolder / "slot.ob";
    std::vector<qSCinePicView> vAfterSave;
    {
        qSCinePicWorld oWorld;
        ASSERT_TRUE(oWorld.Start());
        qCCinematicGo& rCine = *oWorld.Cinematic();
        ASSERT_TRUE(rCine.IsPlayingCinematic());
        qCCineBlocCamAnim* const pAnim = oWorld.CameraBloc();
        ASSERT_NE(pAnim, nullptr);
        qCGameObject* const pRed = oWorld.Go("Red");
        ASSERT_NE(pRed, nullptr);

        // 0.5 s: from the left of the first key, all three boxes.
        oWorld.Frames(5);
        ASSERT_TRUE(pAnim->m_bActive);
        EXPECT_EQ(pAnim->GetDuration(), 20.0f);
        ASSERT_TRUE(rCine.m_oCineCpt.m_oCinematic.m_vpBlocs.GetLength() >= 1);
        EXPECT_EQ(pAnim->m_pModifierRoot,
                  &static_cast<qCCamRootCineBloc*>(rCine.m_oCineCpt.m_oCinematic.m_vpBlocs[0])->m_oModifier)
            << "the root bloc holds the path's modifiers";
        EXPECT_TRUE(pRed->IsVisible());
        EXPECT_TRUE(qMatchesReferencePng(Draw(oWorld), Reference("CameraCinematicStart"), "CameraCinematicStart"));

        // 10 s: at the middle key, from the front and higher; the red box hidden.
        oWorld.Frames(95);
        EXPECT_FALSE(pRed->IsVisible());
        CinePicExpectNear(pAnim->m_oPosModifier.m_vPos, c_avCinePicEyes[1], 1e-3f, "the middle key's eye");
        CinePicExpectNear(oWorld.m_oGame.GrabCamera().m_vPos, c_avCinePicEyes[1], 1e-3f, "the drawn eye");
        EXPECT_TRUE(qMatchesReferencePng(Draw(oWorld), Reference("CameraCinematicMiddle"), "CameraCinematicMiddle"));

        // 12.5 s: the level's states saved, then one more frame.
        oWorld.Frames(25);
        EXPECT_NEAR(rCine.m_oCineCpt.GetCinematicCurrentTime(), 12.5f, 1e-3f);
        qCGameSave oWrite;
        oWrite.SetScene(&oWorld.m_oScene);
        ASSERT_TRUE(oWrite.WriteSaveGameToFile(qCTStr<char>(sSave.c_str()), true));
        // Kept for the reloaded run: 12.6 s, the red box hidden; 15.2 s, back.
        for (int const iFrames : c_aiCinePicAfterSave)
        {
            oWorld.Frames(iFrames);
            vAfterSave.push_back({pAnim->m_oPosModifier.m_vPos, pAnim->m_oPosModifier.m_vTarget, pRed->IsVisible(), Draw(oWorld)});
        }

        // 19.5 s: from the right of the last key, the red box back.
        oWorld.Frames(43);
        EXPECT_TRUE(rCine.IsPlayingCinematic());
        EXPECT_TRUE(pRed->IsVisible());
        EXPECT_TRUE(qMatchesReferencePng(Draw(oWorld), Reference("CameraCinematicEnd"), "CameraCinematicEnd"));
    }

    // A fresh scene of the same level, the save applied: it goes on frame for frame as the first run did.
    qSCinePicWorld oFresh;
    ASSERT_TRUE(oFresh.Start());
    qCGameSave oLoad;
    oLoad.SetScene(&oFresh.m_oScene);
    ASSERT_TRUE(oLoad.LoadGameSaveFromFile(qCTStr<char>(sSave.c_str())));
    ASSERT_TRUE(oLoad.ApplyToScene());
    qCCinematicGo* const pCine = oFresh.Cinematic();
    ASSERT_NE(pCine, nullptr);
    EXPECT_TRUE(pCine->IsPlayingCinematic());
    EXPECT_NEAR(pCine->m_oCineCpt.GetCinematicCurrentTime(), 12.5f, 1e-3f);
    qCCineBlocCamAnim* const pAnim = oFresh.CameraBloc();
    ASSERT_NE(pAnim, nullptr);
    ASSERT_EQ(vAfterSave.size(), std::size(c_aiCinePicAfterSave));
    for (size_t i = 0; i < vAfterSave.size(); ++i)
    {
        SCOPED_TRACE(i);
        oFresh.Frames(c_aiCinePicAfterSave[i]);
        EXPECT_TRUE(pAnim->m_bActive);
        CinePicExpectNear(pAnim->m_oPosModifier.m_vPos, vAfterSave[i].vEye, 1e-5f, "eye");
        CinePicExpectNear(pAnim->m_oPosModifier.m_vTarget, vAfterSave[i].vTarget, 1e-5f, "target");
        EXPECT_EQ(oFresh.Go("Red")->IsVisible(), vAfterSave[i].bRedVisible);
        EXPECT_EQ(vAfterSave[i].bRedVisible, i == 1) << "hidden at 12.6 s, back at 15.2 s";
        EXPECT_TRUE(qMatchesReference(Draw(oFresh), vAfterSave[i].oImage, "CameraCinematicReloaded"));
    }
}

// Without play at start nothing moves the camera until a script plays the
// cinematic; half a second later the view is the first run's at 0.5 s.
TEST_F(qCCinematicGoPictureTest, AScriptPlayAtFrameTenStartsTheFlight)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    WriteLevel(false);
    ASSERT_FALSE(HasFatalFailure());
    qSCinePicWorld oWorld;
    ASSERT_TRUE(oWorld.Start());
    qCCinematicGo& rCine = *oWorld.Cinematic();
    qCCineBlocCamAnim* const pAnim = oWorld.CameraBloc();
    ASSERT_NE(pAnim, nullptr);
    oWorld.Frames(10);
    EXPECT_FALSE(rCine.IsPlayingCinematic());
    EXPECT_FALSE(pAnim->m_bActive);
    qSTestImage const oBefore = Draw(oWorld);
    ASSERT_TRUE(CinePicCallScript(rCine, "Sc_PlayCinematic"));
    EXPECT_TRUE(rCine.IsPlayingCinematic());
    EXPECT_TRUE(pAnim->m_bActive) << "a script's play enters at once";
    oWorld.Frames(5);
    qSTestImage const oStart = Draw(oWorld);
    EXPECT_TRUE(qMatchesReferencePng(oStart, Reference("CameraCinematicStart"), "CameraCinematicScriptStart"));
    EXPECT_FALSE(qCompareImages(oBefore, oStart).bMatch) << "the camera moved when the script played";
}
