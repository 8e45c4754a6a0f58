// Level 0's bonuses as the program loads them: the game file and level 0
// through the bridge give the game manager its bonus group with the game's
// five pools (gems, helmets, the potion, multipliers, health), and a few
// frames later the first pool shows a gem on
// every beacon of the row, placed kluster by kluster from the nearest, each
// gem hovering and turning. Nothing asked for is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the test kits read the paths it defines
#include "Commun/K/KBonus/CKBonusCpnt.h"
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUi_testutil.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGs.h"
#include "Corlan2/K/KR5Bonus/CKGrpR5BonusPool.h"
#include "tools/qContentMake/qContentBonus.h"
#include "tools/qContentMake/qContentLevel_testutil.h"

namespace
{
// What a pool held in one frame: its type, hooks, components and the world
// positions and axes of its beacon bonuses in the order they were placed.
struct SBonusLevelPool
{
    uint32_t m_u32Type = 0;
    bool m_bGame = false;  // the game's own pool
    unsigned m_uHooks = 0;
    unsigned m_uBonusHooks = 0;  // hooks that are basic bonuses with a leaf
    bool m_bTurningHover = false;
    std::vector<CVector3> m_vPlaced;
    std::vector<CVector3> m_vAxisX;
};

struct SBonusLevelSeen
{
    bool m_bGroup = false;
    std::vector<SBonusLevelPool> m_vPools;
    CVector3 m_vSortPoint;  // where the beacon service measures nearness from
};

// The level's scene that its stage starts, while it plays.
CKCinematicScene* _qBonusLevelPlayingScene()
{
    CKSrvCinematic* const p = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
    unsigned uCount = 0;
    CKCinematicScene** const pp = p ? p->GetSceneList(uCount) : nullptr;
    for (unsigned u = 0; pp && u < uCount; ++u)
        if (pp[u] && pp[u]->IsPlaying())
            return pp[u];
    return nullptr;
}

SBonusLevelSeen _qBonusLevelLook()
{
    SBonusLevelSeen o;
    CKGrpBonus* const pGroup = CKGrpBonus::GetGameBonusGroup();
    o.m_bGroup = pGroup != nullptr;
    if (CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
        o.m_vSortPoint = pCamera->m_vCurrentPosition;
    for (IKBaseGroup* pChild = pGroup ? pGroup->m_pFirstChild : nullptr; pChild; pChild = pChild->m_pNext)
    {
        auto* const pPool = dynamic_cast<CKGrpBonusPool*>(pChild);
        if (!pPool)
            continue;
        SBonusLevelPool r;
        r.m_u32Type = pPool->m_u32BonusType;
        r.m_bGame = pPool->IsKindOfClass(CKGrpR5BonusPool::c_uIdent);
        for (IKHook* p = *pPool->GetHookList(); p && r.m_uHooks < 100; p = p->m_pNext)
        {
            ++r.m_uHooks;
            auto* const pBonus = dynamic_cast<CKHkBasicBonus*>(p);
            r.m_uBonusHooks += pBonus && pBonus->GetSceneLeaf() && pBonus->m_pPool == pPool ? 1 : 0;
        }
        auto const* const pCpnt = dynamic_cast<CKBonusCpnt const*>(pPool->m_pComponent);
        r.m_bTurningHover = pCpnt && (pCpnt->m_u32Behaviour & 3) == 1 && (pCpnt->m_u32Behaviour & 4) != 0 &&
                            pCpnt->m_fRotationSpeed != 0.0f && pCpnt->m_fHoverAmplitude > 0.0f;
        // The beacon list's head is the last placed.
        for (IKHkBonus* p = pPool->m_pBeacon; p && r.m_vPlaced.size() < 100; p = p->m_pNextBonus)
        {
            CSGLeaf const* const pLeaf = p->GetSceneLeaf();
            if (!pLeaf || pLeaf->IsHidden())
                continue;
            r.m_vPlaced.insert(r.m_vPlaced.begin(), CVector3(pLeaf->WorldMatrix().pos));
            r.m_vAxisX.insert(r.m_vAxisX.begin(), CVector3(pLeaf->WorldMatrix().right));
        }
        o.m_vPools.push_back(r);
    }
    return o;
}

float _qBonusLevelManhattan(CVector3 const& a, float x, float y, float z)
{
    return std::fabs(a.x - x) + std::fabs(a.y - y) + std::fabs(a.z - z);
}
}  // namespace

class qCContentBonusLevelTest : public qCContentLevelTest
{
};

TEST_F(qCContentBonusLevelTest, LevelZerosGemsHoverAndTurnOnTheRowOfBeaconsNearestKlusterFirst)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false;
    SBonusLevelSeen oFirst, oLater;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        // The gems are placed anew each frame: look at two frames a third of
        // a second apart (the game engine keeps the clock's time).
        auto const Paced = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(17));
            return false;
        };
        // The level's own scene holds the camera at start: skipped, the game goes on.
        if (CKCinematicScene* const pScene = bLevel ? _qBonusLevelPlayingScene() : nullptr)
        {
            pScene->InterruptCinematic();
            bLevel = FramesUntil(oGame, oScene, 180, [] {
                std::this_thread::sleep_for(std::chrono::milliseconds(17));
                return !_qBonusLevelPlayingScene();
            });
            FramesUntil(oGame, oScene, 60, Paced);  // the camera's way back to the level's own
        }
        FramesUntil(oGame, oScene, 10, Paced);
        oFirst = _qBonusLevelLook();
        FramesUntil(oGame, oScene, 20, Paced);
        oLater = _qBonusLevelLook();
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded, or its scene did not end";
    ASSERT_TRUE(oFirst.m_bGroup) << "the game manager has no bonus group";
    ASSERT_EQ(oFirst.m_vPools.size(), qContentBonus::c_uPools);
    for (size_t p = 0; p < qContentBonus::c_uPools; ++p)
    {
        SBonusLevelPool const& r = oFirst.m_vPools[p];
        EXPECT_TRUE(r.m_bGame) << "pool " << p << " is the game's own";
        EXPECT_EQ(r.m_u32Type, qContentBonus::c_au32PoolTypes[p]);
        EXPECT_EQ(r.m_uHooks, qContentBonus::c_auBonusesPerPool[p]) << "pool " << p;
        EXPECT_EQ(r.m_uBonusHooks, qContentBonus::c_auBonusesPerPool[p]) << "pool " << p << ": bonuses with a node";
        EXPECT_TRUE(r.m_bTurningHover) << "pool " << p << "'s component hovers and turns its gems";
        EXPECT_TRUE(p == 0 || r.m_vPlaced.empty()) << "pool " << p << " has no beacon";
    }

    // Every beacon of the row shows a gem at its place, raised by the hover.
    std::vector<CVector3> const& vPlaced = oFirst.m_vPools[0].m_vPlaced;
    constexpr size_t c_uBeacons = std::size(qContentBonus::c_aai16Beacons);
    ASSERT_EQ(vPlaced.size(), c_uBeacons);
    float afDistance[2] = {};
    for (unsigned k = 0; k < 2; ++k)
    {
        float af[3] = {};
        for (unsigned i = 0; i < qContentBonus::c_uBeaconsPerKluster; ++i)
            for (unsigned a = 0; a < 3; ++a)
                af[a] += 0.1f * qContentBonus::c_aai16Beacons[k * qContentBonus::c_uBeaconsPerKluster + i][a] /
                         float(qContentBonus::c_uBeaconsPerKluster);
        afDistance[k] = _qBonusLevelManhattan(oFirst.m_vSortPoint, af[0], af[1], af[2]);
    }
    ASSERT_GT(std::fabs(afDistance[0] - afDistance[1]), 0.5f) << "the klusters must be told apart by distance";
    unsigned const uNearest = afDistance[0] < afDistance[1] ? 0 : 1;
    for (size_t i = 0; i < c_uBeacons; ++i)
    {
        // Placed nearest kluster first, each kluster's beacons in their order.
        unsigned const uKluster = i < qContentBonus::c_uBeaconsPerKluster ? uNearest : 1 - uNearest;
        size_t const uBeacon = uKluster * qContentBonus::c_uBeaconsPerKluster + i % qContentBonus::c_uBeaconsPerKluster;
        int16_t const* const ai16 = qContentBonus::c_aai16Beacons[uBeacon];
        EXPECT_NEAR(vPlaced[i].x, 0.1f * ai16[0], 1e-4f) << "gem " << i;
        EXPECT_NEAR(vPlaced[i].z, 0.1f * ai16[2], 1e-4f) << "gem " << i;
        EXPECT_GT(vPlaced[i].y, 0.1f * ai16[1] + 0.3f) << "gem " << i << " hovers";
        EXPECT_LT(vPlaced[i].y, 0.1f * ai16[1] + 1.0f) << "gem " << i << " hovers";
    }
    // A third of a second later they have bobbed and turned.
    ASSERT_EQ(oLater.m_vPools.size(), qContentBonus::c_uPools);
    ASSERT_EQ(oLater.m_vPools[0].m_vPlaced.size(), c_uBeacons);
    EXPECT_GT(std::fabs(oLater.m_vPools[0].m_vPlaced[0].y - vPlaced[0].y), 1e-3f) << "the gems bob";
    CVector3 const& a = oFirst.m_vPools[0].m_vAxisX[0];
    CVector3 const& b = oLater.m_vPools[0].m_vAxisX[0];
    EXPECT_LT(a.x * b.x + a.y * b.y + a.z * b.z, 0.99f) << "the gems turn";
    std::string sMissing;
    for (std::string const& s : vMissing)
        sMissing += s + "\n";
    EXPECT_EQ(sMissing, "") << "requests that ended in a default resource";
}
