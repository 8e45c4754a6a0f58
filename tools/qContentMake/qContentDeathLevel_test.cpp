// Level 0's death and Twister as the program loads them: the game file and
// level 0 through the bridge give the game manager its fifth level object, a
// level manager group holding the death hook it names, asleep, with its
// camera and wake effect; the hero group names the Twister's data, whose two
// funnels and ring hang hidden under the common sector's root showing their
// models. Then the player dies through the game manager: the Dead state wakes
// the hook, which slows the game, takes its camera and ends at its duration,
// and the level starts again with the hook asleep. The three models load
// from their cooked data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KLevelManager/CKGrpLevelManager.h"
#include "Common/Render/qGeometry.h"
#include "Corlan2/K/KR5DeathFX/CKHkR5DeathFx.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "tools/qContentMake/qContentDeath.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
namespace qcd = qContentDeath;

qCContentManifestAdd const s_oDeathRows({
    {"KModels", qcd::c_szConeModel, &qContentClassOf<qCGeometry>, "level 0's Twister funnel"},
    {"KModels", qcd::c_szInnerConeModel, &qContentClassOf<qCGeometry>, "level 0's Twister inner funnel"},
    {"KModels", qcd::c_szRingModel, &qContentClassOf<qCGeometry>, "level 0's Twister ring"},
});

CKR5GameManager* _qDeathLevelManager()
{
    IKGameManager* const p = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return p && p->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(p) : nullptr;
}

// What the level held, read while the run was open.
struct SDeathLevelSeen
{
    bool m_bGroup = false;           // level object 4 is a level manager group
    bool m_bHookInGroup = false;     // its first hook is the manager's death hook
    bool m_bHookAsleep = false;
    bool m_bCamera = false;          // a plain camera
    bool m_bWakeFx = false;          // a flash description
    float m_fDuration = 0.0f;
    float m_fTimeScale = 0.0f;
    bool m_bTwister = false;         // the hero group's Twister data
    int m_iLevels = 0;
    float m_fTwisterDuration = 0.0f;
    unsigned m_uHiddenNodes = 0;     // funnels and ring, hidden under the common root
    std::vector<std::string> m_vGeometries;
};

SDeathLevelSeen _qDeathLevelLook(CKR5GameManager const& a_rManager)
{
    SDeathLevelSeen o;
    IKSerializable* const pObject = a_rManager.m_apLevelObjects[4];
    auto const* pGroup = pObject && pObject->IsKindOfClass(CKGrpLevelManager::c_uIdent)
                             ? static_cast<CKGrpLevelManager const*>(pObject)
                             : nullptr;
    auto const* pHook = a_rManager.m_pDeathHook && a_rManager.m_pDeathHook->IsKindOfClass(CKHkR5DeathFx::c_uIdent)
                            ? static_cast<CKHkR5DeathFx const*>(a_rManager.m_pDeathHook)
                            : nullptr;
    o.m_bGroup = pGroup != nullptr;
    o.m_bHookInGroup = pGroup && pHook && pGroup->m_pFirstHook == pHook;
    if (pHook)
    {
        o.m_bHookAsleep = (pHook->m_u32Flags & eLifeAsleep) != 0;
        o.m_bCamera = pHook->pDeathCamera && pHook->pDeathCamera->IsKindOfClass(CKCamera::c_uIdent);
        o.m_bWakeFx = pHook->pWakeFx && pHook->pWakeFx->IsKindOfClass(CKFlashFxData::c_uIdent);
        o.m_fDuration = pHook->fDuration;
        o.m_fTimeScale = pHook->fTimeScale;
    }
    IKSerializable* const pHeroes = a_rManager.m_apLevelObjects[1];
    auto const* pHeroGroup =
        pHeroes && pHeroes->IsKindOfClass(CKGrpR5Hero::c_uIdent) ? static_cast<CKGrpR5Hero const*>(pHeroes) : nullptr;
    IKSerializable* const pData = pHeroGroup ? pHeroGroup->m_pComboTwister : nullptr;
    if (pData && pData->IsKindOfClass(CKR5ComboTwisterData::c_uIdent))
    {
        auto const* pTwister = static_cast<CKR5ComboTwisterData const*>(pData);
        o.m_bTwister = true;
        o.m_iLevels = pTwister->Ladder.LevelCount();
        o.m_fTwisterDuration = pTwister->fDuration;
        for (CSGLeaf const* pNode : {pTwister->pTwisterNode, pTwister->pTwisterNode2, pTwister->pRingNode})
        {
            auto const* pPlain = pNode && pNode->IsKindOfClass(CNode::c_uIdent) ? static_cast<CNode const*>(pNode) : nullptr;
            o.m_uHiddenNodes += pPlain && pPlain->IsHidden() && pPlain->m_pParent ? 1u : 0u;
            CGeometry const* pGeometry = pPlain ? pPlain->m_pFirstGeometry : nullptr;
            o.m_vGeometries.push_back(pGeometry ? std::string(pGeometry->m_sName.c_str()) : std::string());
        }
    }
    return o;
}
}  // namespace

class qCContentDeathLevelTest : public qCContentLevelTest
{
protected:
    // Frames a sixtieth of a second apart in time as well (the game engine
    // runs on the clock's time).
    qCContentDeathLevelTest() { m_uFrameSleepMs = 16; }
};

TEST_F(qCContentDeathLevelTest, LevelZerosDeathHookAndTwisterAreLoadedAndADeathRestartsTheLevel)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bManager = false, bDead = false, bAwake = false, bSlowed = false, bCamera = false;
    bool bRestarted = false, bAsleepAgain = false;
    SDeathLevelSeen o;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        CKR5GameManager* const pManager = _qDeathLevelManager();
        bManager = pManager != nullptr;
        if (bLevel && pManager)
        {
            FramesUntil(oGame, oScene, 10, [] { return false; });
            o = _qDeathLevelLook(*pManager);
            auto* const pHook = o.m_bHookInGroup ? static_cast<CKHkR5DeathFx*>(pManager->m_pDeathHook) : nullptr;
            if (pHook && pManager->GetCurrentState() == eR5GMInGame)
            {
                // The player dies as a leader's fall kills him: the Dead
                // state wakes the hook, which slows the game and takes its
                // camera while it lasts.
                pManager->ExtPlayerTakeDamage(255, true);
                bDead = pManager->GetCurrentState() == eR5GMDead;
                bAwake = !(pHook->m_u32Flags & eLifeAsleep) && pHook->IsDeathFxActive();
                bSlowed = g_pTimeManager && g_pTimeManager->m_fTimeScale == qcd::c_fDeathTimeScale;
                CKSrvCamera const* const pCameras = g_pYellowPages->GetServiceCamera();
                bRestarted = bDead && FramesUntil(oGame, oScene, 900, [&] {
                    bCamera = bCamera || (pCameras && pCameras->m_pActiveCamera == pHook->pDeathCamera);
                    return pManager->GetCurrentState() == eR5GMInGame;
                });
                bAsleepAgain = (pHook->m_u32Flags & eLifeAsleep) && !pHook->IsDeathFxActive() && g_pTimeManager &&
                               g_pTimeManager->m_fTimeScale == 1.0f;
            }
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bManager) << "no game manager of the game";
    // The death hook in its group, asleep, with its camera and wake effect.
    ASSERT_TRUE(o.m_bGroup) << "the game manager's fifth level object is no level manager group";
    ASSERT_TRUE(o.m_bHookInGroup) << "the group does not hold the manager's death hook";
    EXPECT_TRUE(o.m_bHookAsleep);
    EXPECT_TRUE(o.m_bCamera) << "the death camera is missing";
    EXPECT_TRUE(o.m_bWakeFx) << "the wake effect is missing";
    EXPECT_EQ(o.m_fDuration, qcd::c_fDeathDuration);
    EXPECT_EQ(o.m_fTimeScale, qcd::c_fDeathTimeScale);
    // The Twister's data and its three hidden nodes on their models.
    ASSERT_TRUE(o.m_bTwister) << "the hero group names no Twister";
    EXPECT_EQ(o.m_iLevels, int(qcd::c_u32TwisterLevels));
    EXPECT_EQ(o.m_fTwisterDuration, qcd::c_fTwisterDuration);
    EXPECT_EQ(o.m_uHiddenNodes, 3u);
    ASSERT_EQ(o.m_vGeometries.size(), 3u);
    for (unsigned u = 0; u < 3; ++u)
        EXPECT_EQ(o.m_vGeometries[u], qcd::c_aszGeometryNames[u]) << u;
    // The death, played to its end, and the level again.
    EXPECT_TRUE(bDead) << "the player's death did not switch to Dead";
    EXPECT_TRUE(bAwake) << "the Dead state did not wake the hook";
    EXPECT_TRUE(bSlowed) << "the game was not slowed";
    EXPECT_TRUE(bCamera) << "the death camera never became the current camera";
    EXPECT_TRUE(bRestarted) << "the level did not start again";
    EXPECT_TRUE(bAsleepAgain) << "the hook is still awake, or the game still slowed";
    EXPECT_TRUE(vMissing.empty()) << vMissing.front();
}
