// Level 0's camera as the program loads it: the game file and level 0
// through the bridge give the camera service its two sectors; once the
// level's scene ends the camera follows the leader hero. The leader's node is
// the hero's own to move, so the walk hands the camera the service's stand-in
// target through its own target-setting operation. Walked through the
// sectors, the target is seen from the floor's overview camera, then, inside
// the props sector, from the passive path track riding the spline over the
// props (entering from the near side) or from the fix track in the far corner
// (entering by that corner). Nothing asked for is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the test kits read the paths it defines
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUi_testutil.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/CKCameraPassivePathTrack.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGs.h"
#include "tools/qContentMake/qContentCameraSectors.h"
#include "tools/qContentMake/qContentLevel_testutil.h"

namespace
{
CKSrvCamera* _qCameraSectorsService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}

// The level's scene that its stage starts, while it plays.
CKCinematicScene* _qCameraSectorsPlayingScene()
{
    CKSrvCinematic* const p = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
    unsigned uCount = 0;
    CKCinematicScene** const pp = p ? p->GetSceneList(uCount) : nullptr;
    for (unsigned u = 0; pp && u < uCount; ++u)
        if (pp[u] && pp[u]->IsPlaying())
            return pp[u];
    return nullptr;
}

unsigned _qCameraSectorsActiveId()
{
    CKSrvCamera const* const p = _qCameraSectorsService();
    return p && p->m_pActiveCamera ? p->m_pActiveCamera->GetClassID() : 0;
}

// What one stop of the walk saw once its camera had settled.
struct SCameraSectorsStop
{
    unsigned m_uTrack = 0;  // class id of the active track
    CVector3 m_vTrackPosition;
    CVector3 m_vFinalPosition;
    float m_fParameter = -1.0f;  // the passive path track's, when it is on
};
}  // namespace

class qCContentCameraSectorsTest : public qCContentLevelTest
{
};

TEST_F(qCContentCameraSectorsTest, TheStandInTargetWalksFromTheOverviewIntoThePathAndCornerCameras)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bLeader = false, bTarget = false;
    unsigned uTargetLost = 0;  // frames of the walk the camera followed something else
    CVector3 vTargetStart;
    std::vector<SCameraSectorsStop> vStops;
    std::vector<unsigned> vOrder;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0 &&
                   _qCameraSectorsActiveId() != 0;
        });
        // The level's own scene holds the camera at start: skipped, it gives the camera back.
        if (CKCinematicScene* const pScene = bLevel ? _qCameraSectorsPlayingScene() : nullptr)
        {
            pScene->InterruptCinematic();
            bLevel = FramesUntil(oGame, oScene, 180, [] {
                std::this_thread::sleep_for(std::chrono::milliseconds(17));
                return !_qCameraSectorsPlayingScene();
            });
            FramesUntil(oGame, oScene, 2, [] { return false; });
        }
        CKSrvCamera* const pService = _qCameraSectorsService();
        IKGameManager* const pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
        CSGLeaf* const pLeader = pManager ? pManager->GetLeaderLeaf() : nullptr;
        bLeader = pService && pLeader && pService->GetTarget() == pLeader;
        CSGLeaf* const pTarget = pService ? pService->m_pDefaultTarget : nullptr;
        if (bLevel && pTarget)
        {
            pService->SetTarget(pTarget, 0.0f, false);
            FramesUntil(oGame, oScene, 2, [] { return false; });
            bTarget = pService->GetTarget() == pTarget;
        }
        if (bLevel && bTarget)
        {
            vTargetStart = CVector3(pTarget->WorldMatrix().pos);
            vOrder.push_back(_qCameraSectorsActiveId());
            // The game engine keeps the clock's time: frames a sixtieth of a second apart.
            auto const Paced = [&vOrder, &uTargetLost, pService, pTarget] {
                std::this_thread::sleep_for(std::chrono::milliseconds(17));
                if (pService->GetTarget() != pTarget)
                    ++uTargetLost;
                if (_qCameraSectorsActiveId() != vOrder.back())
                    vOrder.push_back(_qCameraSectorsActiveId());
                return false;
            };
            // Stops of the walk: into the props sector from the near side, along
            // the props, out by the east, round to the far corner and in by it.
            CVector3 const aStops[] = {{0, 0, 8}, {0, 0, 3}, {-6, 0, 0}, {9, 0, 0}, {9, 0, -6}, {6, 0, -6}};
            for (CVector3 const& v : aStops)
            {
                pTarget->LocalMatrix().pos = v;
                pTarget->WorldMatrix().pos = v;
                FramesUntil(oGame, oScene, 45, Paced);
                SCameraSectorsStop o;
                o.m_uTrack = _qCameraSectorsActiveId();
                o.m_vTrackPosition = pService->m_vTrackPosition;
                o.m_vFinalPosition = pService->m_vCurrentPosition;
                if (auto const* pPassive = dynamic_cast<CKCameraPassivePathTrack const*>(pService->m_pActiveCamera))
                    o.m_fParameter = pPassive->m_fParameter;
                vStops.push_back(o);
            }
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded, its camera service has no track on, or its scene did not end";
    EXPECT_TRUE(bLeader) << "once the level's scene ended, the camera does not follow the leader hero";
    ASSERT_TRUE(bTarget) << "the camera does not take the level's stand-in target";
    EXPECT_EQ(uTargetLost, 0u) << "the camera left the stand-in target during the walk";
    using namespace qContentCameraSectors;
    EXPECT_EQ(vTargetStart, CVector3(c_afTargetStart[0], c_afTargetStart[1], c_afTargetStart[2]));
    // The overview (a fixed camera), the passive path track, the overview
    // again, then the fix track.
    EXPECT_EQ(vOrder, (std::vector<unsigned>{1, 10, 1, 6}));
    ASSERT_EQ(vStops.size(), 6u);
    unsigned const auTracks[6] = {1, 10, 10, 1, 1, 6};
    for (size_t u = 0; u < vStops.size(); ++u)
        EXPECT_EQ(vStops[u].m_uTrack, auTracks[u]) << "stop " << u;
    // The overview camera stays where the level put it.
    EXPECT_EQ(vStops[0].m_vTrackPosition,
              CVector3(c_afOverviewPosition[0], c_afOverviewPosition[1], c_afOverviewPosition[2]));
    // On the spline (0.5 above it), the camera follows the target along it:
    // from over the middle to the west as the target walks west.
    for (size_t u : {size_t(1), size_t(2)})
    {
        EXPECT_NEAR(vStops[u].m_vTrackPosition.z, c_fSplineZ, 1e-4f) << "stop " << u;
        EXPECT_NEAR(vStops[u].m_vTrackPosition.y, c_fSplineHeight + 0.5f, 1e-4f) << "stop " << u;
        EXPECT_NEAR(vStops[u].m_vTrackPosition.x, vStops[u].m_fParameter - c_fSplineHalfLength, 1e-3f) << "stop " << u;
    }
    EXPECT_NEAR(vStops[1].m_vTrackPosition.x, 0.0f, 0.5f);
    EXPECT_LT(vStops[2].m_vTrackPosition.x, vStops[1].m_vTrackPosition.x - 1.0f) << "it rode west with the target";
    // The fix track in the far corner; the smoothed final camera has come to it.
    EXPECT_EQ(vStops[5].m_vTrackPosition, CVector3(c_afFarCorner[0], c_afFarCorner[1], c_afFarCorner[2]));
    EXPECT_LT(std::fabs(vStops[5].m_vFinalPosition.x - c_afFarCorner[0]) +
                  std::fabs(vStops[5].m_vFinalPosition.z - c_afFarCorner[2]),
              0.5f);
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, first: " << (vMissing.empty() ? "" : vMissing[0]);
}
