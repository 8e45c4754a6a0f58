// Level 0's corridor formation as the general engine draws it through the
// bridge: the game clock held, the formation is run by a clock of its own
// through its wait, its march of two rows and its thrust, and the picture
// taken with both ends' spears out (the spears of the front end reach out
// toward -x, those of the back end toward +x, the roof figure on its roof,
// kept over the leader hero).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cmake/qTestPaths.h"  // first: the GL test kit reads the paths it defines
#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Common/Basis/qCamera.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGsSync.h"
#include "tools/qContentMake/qContentClock_testutil.h"
#include "tools/qContentMake/qContentCorridor.h"
#include "tools/qContentMake/qContentLevelPicture_testutil.h"

class qCContentCorridorPictureTest : public qCContentLevelPictureTest
{
protected:
    // One frame of the game engine mirrored into the game scene.
    void Step(qCZ4PlayGsSync& a_roSync)
    {
        qSTime oTime;
        oTime.m_fDelta = 1.0f / 60.0f;
        Zorb_LoopStep();
        qCZ4Bridge::ProcessAsync();
        a_roSync._SynchronizeSceneGraph();
        m_oScene.GameUpdate(oTime);
    }
};

TEST_F(qCContentCorridorPictureTest, TheFormationMarchedTwoRowsThrustsBothEndsSpears)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    qCZ4Bridge::SetupGameScene(m_oScene);
    std::string const sLine = "-Path \"" + m_oFolder.Path() + "/K\\\" ";
    Zorb_Init(sLine.c_str());
    // The game clock follows the wall clock: held, so that only the
    // formation's own clock below moves it.
    auto pHeld = std::make_unique<qContentClock::CTestGameTime>();
    pHeld->HoldGame(true);
    ASSERT_TRUE(pHeld->Installed());
    qCZ4PlayGsSync oSync;
    for (int i = 0; i < 30; ++i)
        Step(oSync);
    CKLoadingManager const* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    auto* const pCorridor =
        pLoading ? dynamic_cast<CKHkCorridorEnemy*>(pLoading->GetInstance(2, CKHkCorridorEnemy::c_uClassID, 0)) : nullptr;
    ASSERT_NE(pCorridor, nullptr) << "level 0 has no corridor formation";
    ASSERT_EQ(pCorridor->m_u8State, CKHkCorridorEnemy::eStateWait) << "sector 1 is loaded";
    // Frames of a sixtieth of a second until the spears are all out, then a
    // few while they wait out there.
    kgl::CFxClock oClock(IKTime::eRunning, 1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f);
    int iFrames = 0;
    for (; iFrames < 600 && pCorridor->m_u8State != CKHkCorridorEnemy::eStateEndAttack; ++iFrames)
        pCorridor->Update(&oClock);
    for (int i = 0; i < 6; ++i)
        pCorridor->Update(&oClock);
    EXPECT_EQ(pCorridor->m_u8State, CKHkCorridorEnemy::eStateEndAttack) << "after " << iFrames << " frames";
    EXPECT_EQ(pCorridor->m_fOffset, qContentCorridor::c_fMoveRows * qContentCorridor::c_fRowSpacing);
    EXPECT_TRUE(pCorridor->m_aEnds[0].m_bSpearsOut && pCorridor->m_aEnds[1].m_bSpearsOut);
    // The roof figure keeps over the leader hero along the column (inside the
    // roof's margins): where it stands in the picture is the leader's place.
    IKGameManager* const pManager = g_pYellowPages->GetKGameManager();
    ASSERT_TRUE(pManager && pManager->GetLeaderLeaf()) << "level 0's hero group has no leader";
    float const fOverLeader = pManager->GetLeaderPosition().x - (qContentCorridor::c_afBase[0] + pCorridor->m_fOffset);
    EXPECT_GT(fOverLeader, 0.5f);
    EXPECT_LT(fOverLeader, qContentCorridor::c_uRows * qContentCorridor::c_fRowSpacing - 0.5f);
    EXPECT_NEAR(pCorridor->m_Top.m_fCurrent, fOverLeader, 1e-3f);
    Step(oSync);

    // Lit by the level's own light objects, whose render lights sector 1 shows.
    m_oScene.GrabSceneGraph().StepRun(qSTime());
    // From the front and above, the formation across the view.
    m_oCamera.SetPos(qCVec3(-1.0f, 2.6f, -1.2f));
    m_oCamera.SetLookAt(qCVec3(-1.0f, 1.0f, -6.0f), true);
    m_oCamera.SetHeightFovInDegree(50.0f);
    m_oCamera.SetNear(0.1f);
    m_oCamera.SetFar(100.0f);
    qSTestImage const oImage = Draw();

    pHeld.reset();
    Zorb_Shutdown();
    qCZ4Bridge::UnSetupGameScene();
    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    EXPECT_TRUE(qMatchesReferencePng(oImage, std::string(Q_TEST_SOURCE_DIR) + "/testdata/Level0Corridor.png",
                                     "Level0Corridor"));
}
