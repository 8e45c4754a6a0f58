// Level 0's boss arena as the program loads it: the game file and level 0
// through the bridge and the play state give the boss group its boss, the
// boss its 4 × 4 arena of walkable cells and its walking sequence, and its
// dictionary the level animation manager's idle and walk. Once sector 1 has
// loaded the boss stands at its start cell in its first state, and entering
// that state shows its idle clip on its node. Its model loads from its
// cooked data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Common/Render/qGeometry.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "tools/qContentMake/qContentBoss.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
namespace qcb = qContentBoss;

qCContentManifestAdd const s_oBossRows({
    {"KModels", qcb::c_szBossModel, &qContentClassOf<qCGeometry>, "level 0's boss"},
});

template <class T>
T* _qBossLevelInstance(unsigned a_uIndex)
{
    CKLoadingManager const* const pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    return pLoading ? dynamic_cast<T*>(pLoading->GetInstance(T::c_uClassType, T::c_uClassID, a_uIndex)) : nullptr;
}

// What the loaded level showed of the boss.
struct SBossLevel
{
    bool m_bOneGroup = false;         // one boss group, its only hook the boss
    int32_t m_i32Sector = -1;         // the boss's
    uint8_t m_u8State = 255;          // after sector 1 loaded
    CVector3 m_vNode;                 // the node's place in the world
    uint8_t m_au8Cell[2] = {255, 255};
    unsigned m_uWalkable = 0;         // cells of the arena with a cell object and the walk bit
    uint32_t m_u32SequenceFlags = 0;  // of its current sequence
    std::vector<float> m_vClips;      // its dictionary's durations, -1 for one not the manager's
    bool m_bShowsIdle = false;        // its node's clip once it entered its state
    uint8_t m_u8StateAfter = 255;     // some frames later
};
}  // namespace

class qCContentBossLevelTest : public qCContentLevelTest
{
};

TEST_F(qCContentBossLevelTest, LevelZerosBossStandsInItsArenaPlayingIdle)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false;
    SBossLevel o;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        CKGrpR5Boss* const pGroup = _qBossLevelInstance<CKGrpR5Boss>(0);
        CKHkR5Boss* const pBoss = _qBossLevelInstance<CKHkR5Boss>(0);
        o.m_bOneGroup = pGroup && pBoss && !_qBossLevelInstance<CKGrpR5Boss>(1) && pGroup->m_pFirstHook == pBoss &&
                        !pBoss->m_pNext;
        if (bLevel && pBoss && pBoss->m_pGrid)
        {
            FramesUntil(oGame, oScene, 10, [] { return false; });
            o.m_i32Sector = pBoss->m_i32Sector;
            o.m_u8State = pBoss->m_u8State;
            CAnimatedNode* const pNode = pBoss->GetSceneLeaf<CAnimatedNode>();
            o.m_vNode = pNode ? CVector3(pNode->WorldMatrix().pos) : CVector3(-1e9f, -1e9f, -1e9f);
            o.m_au8Cell[0] = pBoss->m_BossCell.x;
            o.m_au8Cell[1] = pBoss->m_BossCell.z;
            CKR5BossGrid const& grid = *pBoss->m_pGrid;
            for (uint8_t c = 0; c < qcb::c_u8Columns; ++c)
                for (uint8_t r = 0; r < qcb::c_u8Rows; ++r)
                {
                    CPFCellIndex cell;
                    cell.x = c;
                    cell.z = r;
                    bool const bWalk = grid.GetCell(cell) && (grid.GetCellWord(cell) & CKR5BossGrid::eCellWalk);
                    o.m_uWalkable += bWalk ? 1 : 0;
                }
            CKR5BossSequence const* const pSequence = pBoss->GetCurrentSequence();
            o.m_u32SequenceFlags = pSequence ? pSequence->m_u32Flags : 0;
            CAnimationManager const* const pManager = g_pYellowPages->GetAnimationManager();
            CAnimationDictionary const* const pAnims = pBoss->m_pAnims;
            for (uint32_t u = 0; pAnims && pManager && u < pAnims->m_u32Count; ++u)
            {
                CAnimation const* const pAnimation = pAnims->m_ppAnimations[u];
                bool bOwn = false;
                for (uint32_t m = 0; pAnimation && m < pManager->m_u32Count; ++m)
                    bOwn = bOwn || pManager->GetAnimation(m) == pAnimation;
                o.m_vClips.push_back(bOwn ? pAnimation->duration : -1.0f);
            }
            // Entering its state, as its state driver does, shows the idle clip.
            pBoss->SwitchState(CKHkR5Boss::eStatic);
            CAnimation const* const pIdle = pAnims && pAnims->m_u32Count > 0 ? pAnims->m_ppAnimations[0] : nullptr;
            o.m_bShowsIdle = pNode && pIdle && pNode->m_pNextAnimation == pIdle;
            FramesUntil(oGame, oScene, 20, [] { return false; });
            o.m_u8StateAfter = pBoss->m_u8State;
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
    ASSERT_TRUE(bLevel);
    EXPECT_TRUE(o.m_bOneGroup);
    EXPECT_EQ(o.m_i32Sector, qcb::c_i32Sector);
    EXPECT_EQ(o.m_u8State, CKHkR5Boss::eStatic);
    EXPECT_NEAR(o.m_vNode.x, qcb::c_afStart[0], 1e-4f);
    EXPECT_NEAR(o.m_vNode.y, qcb::c_afOrigin[1], 1e-4f);
    EXPECT_NEAR(o.m_vNode.z, qcb::c_afStart[2], 1e-4f);
    EXPECT_EQ(o.m_au8Cell[0], qcb::c_au8Start[0]);
    EXPECT_EQ(o.m_au8Cell[1], qcb::c_au8Start[1]);
    EXPECT_EQ(o.m_uWalkable, unsigned(qcb::c_u8Columns) * qcb::c_u8Rows);
    EXPECT_EQ(o.m_u32SequenceFlags, uint32_t(CKR5BossSequence::eFlagWalk));
    std::vector<float> vWritten;
    for (kgl::STestClip const& c : qcb::BossClips())
        vWritten.push_back(c.m_fDuration);
    EXPECT_EQ(o.m_vClips, vWritten);
    EXPECT_TRUE(o.m_bShowsIdle);
    EXPECT_EQ(o.m_u8StateAfter, CKHkR5Boss::eStatic);
}
