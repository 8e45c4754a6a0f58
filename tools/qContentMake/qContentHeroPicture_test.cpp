// The engine's test hero as a player sees it, on llvmpipe at 320 x 180: the
// recorded play's level (Common/PhysicsGame) with the first sample hero's
// skinned figure and its idle and walk clips, on level 0's checker floor
// beside its crate, played at 60 Hz through its rest and its one-second walk
// under "Up", then drawn from the game camera the follow camera drives.
// testdata/HeroWalk.txt lists what the PNG must show; the figure's own
// window is compared more strictly than the whole frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "cmake/qTestPaths.h"  // first: the GL test kit reads the paths it defines
#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Game/qPictureMeshes_testutil.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/PhysicsGame/qBasicHeroPlay_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qAnimation.h"
#include "tools/qContentMake/qContentLevelPicture_testutil.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
// The window of a picture around the figure (columns 130 to 189, rows 55 to 134).
qSTestImage FigureWindow(qSTestImage const& a_ro)
{
    qSTestImage o = qSTestImage::Filled(60, 80, 0, 0, 0);
    for (int y = 0; y < o.iHeight; ++y)
        for (int x = 0; x < o.iWidth; ++x)
            std::copy_n(a_ro.At(130 + x, 55 + y), 4, o.At(x, y));
    return o;
}

// The model's clips: its path without ".fbx", then the suffix.
std::string HeroClip(char const* a_szSuffix)
{
    std::string const s = qContentWorld::c_szHeroModel;
    return s.substr(0, s.size() - 4) + a_szSuffix;
}
}  // namespace

class qCContentHeroPictureTest : public qCContentLevelPictureTest
{
protected:
    // The hero's clips beside its model (read uncooked), then level 0's tree; all scanned together.
    void SetUp() override
    {
        std::filesystem::path const oModels = std::filesystem::path(m_oFolder.Path()) / "KModels";
        std::filesystem::create_directories(oModels / std::filesystem::path(qContentWorld::c_szHeroModel).parent_path());
        for (char const* sz : {qContentWorld::c_szIdleSuffix, qContentWorld::c_szWalkSuffix})
            std::filesystem::copy_file(std::filesystem::path(Q_RESOURCE_ROOT) / "KModels" / HeroClip(sz), oModels / HeroClip(sz),
                                       std::filesystem::copy_options::overwrite_existing);
        qCContentLevelPictureTest::SetUp();
    }
    static bool IsLoaded(qCTResourceRef<qCAnimation> const& a_rr)
    {
        qCAnimation const* const p = a_rr.GetResource();
        return p && p->GetResourceState() == qIResource::Loaded && !p->m_bDefaultLoaded;
    }
    // One frame of the play: the scene's update, then its graph (poses, placements).
    void Frames(qCCameraTestWorld& a_roWorld, int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            a_roWorld.Frame(c_fHeroPlayFrame);
            a_roWorld.m_oScene.GrabSceneGraph().StepRun(a_roWorld.m_oScene.m_tTime);
        }
    }
};

// The sun of the picture, hung in a scene's graph for as long as it lives.
struct qSHeroPictureSun
{
    explicit qSHeroPictureSun(qCSceneGraph& a_roGraph)
    {
        m_oLight.SetRotation(qPictureAim(qCVec3(-0.8f, -2.0f, 1.0f)));   // from behind the camera, high on one side
        m_oLight.m_cColor = qCColor(1.0f, 0.95f, 0.85f, 1.0f);
        m_oLight.m_fAmbientIntensity = 0.3f;
        m_oLight.m_fDiffuseIntensity = 0.8f;
        m_oLight.m_fSpecularIntensity = 0.0f;
        a_roGraph.GrabRootNode().AttachChild(m_oLight);
    }
    ~qSHeroPictureSun() { m_oLight.DetachFromParent(); }
    qSHeroPictureSun(qSHeroPictureSun const&) = delete;
    qSHeroPictureSun& operator=(qSHeroPictureSun const&) = delete;
    qC3dDirectionalLight m_oLight;
};

TEST_F(qCContentHeroPictureTest, TheFollowCameraSeesTheFigureMidStrideAfterItsWalk)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    HeroPlayResetInput();
    std::string const sIdle = HeroClip(qContentWorld::c_szIdleSuffix), sWalk = HeroClip(qContentWorld::c_szWalkSuffix);
    qSHeroPlayModel oModel;
    oModel.m_szArchive = "KModels";
    oModel.m_szBody = qContentWorld::c_szHeroModel;
    oModel.m_szIdle = sIdle.c_str();
    oModel.m_szWalk = sWalk.c_str();
    std::string const sPath = m_oFolder / "Play.level.ot";
    WriteHeroPlayLevel(sPath, oModel);
    qCGameLevel oLevel;
    ASSERT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>(sPath.c_str()), nullptr, nullptr));
    qCBasicHeroGo* const pHero = HeroPlayFind<qCBasicHeroGo>(oLevel, "Player");
    ASSERT_NE(pHero, nullptr);

    // Level 0's floor, and its crate 2 m ahead of where the walk ends, 1.5 m toward -x.
    qCCameraTestWorld oWorld;
    oWorld.Add<qCStaticMeshGO>("Floor").Ui_GetGeoCpt().m_rrGeometry.Set("KModels"_qs, "Decor/Level0/Level0_Floor.fbx"_qs);
    qCStaticMeshGO& roCrate = oWorld.Add<qCStaticMeshGO>("Crate");
    roCrate.Ui_GetGeoCpt().m_rrGeometry.Set("KModels"_qs, qCTStr<char>(qContentWorld::c_szSolidCrateModel));
    roCrate.SetInitialPos(qCVec3(-1.5f, 0.0f, 4.0f));
    qSHeroPictureSun const oSun(oWorld.m_oScene.GrabSceneGraph());

    qSPlayLevelInScene const oIn(oWorld.m_oScene, oLevel);
    oWorld.Start();
    qCAnimGraphic3dObject* const pBody = pHero->m_oBody.GrabAnim3dObject();
    ASSERT_NE(pBody, nullptr) << "the figure's geometry has loaded";
    ASSERT_TRUE(IsLoaded(pHero->m_rrIdleAnim) && IsLoaded(pHero->m_rrWalkAnim)) << "the clips have loaded";
    EXPECT_EQ(pBody->m_oBlendNode.GetCurAnimation(), pHero->m_rrIdleAnim.GetResource()) << "standing, the idle plays";

    Frames(oWorld, c_iHeroPlayRestFrames);
    HeroPlayHold(qSInputKey::KEY_Up, true);
    Frames(oWorld, c_iHeroPlayWalkFrames);
    HeroPlayHold(qSInputKey::KEY_Up, false);
    CameraTestExpectNear(pHero->GetPos(), qCVec3(0.0f, 0.0f, 2.0f), "Up for 1 s runs 2 m along +z");
    EXPECT_EQ(pBody->m_oBlendNode.GetCurAnimation(), pHero->m_rrRunAnim.GetResource()) << "the walk clip runs";
    CameraTestExpectNear(oWorld.GameCamera().m_vPos, pHero->GetPos() + c_vHeroPlayCamOffset, "the follow camera is behind",
                         1e-3f);

    qSTestImage const oImage = DrawScenePicture(oWorld.m_oScene.GrabSceneGraph(), oWorld.GameCamera(), c_iWidth, c_iHeight,
                                                qCColor(0.35f, 0.55f, 0.8f, 1.0f));
    HeroPlayResetInput();
    std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/testdata/HeroWalk.png";
    EXPECT_TRUE(qMatchesReferencePng(oImage, sReference, "HeroWalk"));
    // The figure is small in the frame: its own window must match to a few
    // pixels, so that its stride, its arms and its feet (hidden behind its
    // legs when it faces away) are all checked.
    qSTestImage oReference;
    ASSERT_TRUE(qReadPng(sReference, oReference));
    qSImageComparison const oFigure = qCompareImages(FigureWindow(oImage), FigureWindow(oReference), 2, 0.001);
    EXPECT_TRUE(oFigure.bMatch) << oFigure.sWhy;
}
