// Level 0's potion stone as the program loads and plays it: the game file and
// level 0 through the bridge give the mechanism group the stone with its
// component, its two arc places and its clips; Corlan, leading, steps beside
// it once the potion may be drunk, the stone plays its appearing clip with
// its glow shown and puts the potion out of the game's potion pool at its
// place; Corlan catches it and the level potion runs, and the game manager's
// in-game HUD (with its player, its scene and every named message found)
// shows the potion on the host's HUD, its pie falling frame by frame. The
// stone's models load from their cooked data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Common/Render/qGeometry.h"
#include "Corlan2/K/KR5Bonus/CKGrpR5BonusPool.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Meca/CKHkR5PotionStone.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentPotionStone.h"

namespace
{
namespace qcps = qContentPotionStone;

qCContentManifestAdd const s_oPotionStoneRows({
    {"KModels", qcps::c_szStoneModel, &qContentClassOf<qCGeometry>, "level 0's potion stone"},
    {"KModels", qcps::c_szGlowModel, &qContentClassOf<qCGeometry>, "level 0's potion stone glow"},
});

// The host's HUD, watched: the potion calls recorded, every call passed on.
class CStoneLevelHud : public qIZ4HudCallback
{
public:
    explicit CStoneLevelHud(qIZ4HudCallback* a_pHost) : m_pHost(a_pHost) { qCZ4HudBridge::SetHudCallback(this); }
    ~CStoneLevelHud() { qCZ4HudBridge::SetHudCallback(m_pHost); }
    CStoneLevelHud(CStoneLevelHud const&) = delete;
    CStoneLevelHud& operator=(CStoneLevelHud const&) = delete;
    void OnKShowPotion() override
    {
        ++m_iShown;
        m_pHost->OnKShowPotion();
    }
    void OnKUpdatePotionRatio(float a_f) override
    {
        m_vRatios.push_back(a_f);
        m_pHost->OnKUpdatePotionRatio(a_f);
    }
    void OnKHidePotion() override { m_pHost->OnKHidePotion(); }
    qIZ4HudCallback* m_pHost;
    int m_iShown = 0;
    std::vector<float> m_vRatios;
};

CKR5GameManager* _qStoneLevelManager()
{
    IKGameManager* const p = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return p && p->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(p) : nullptr;
}
}  // namespace

class qCContentPotionStoneLevelTest : public qCContentLevelTest
{
protected:
    qCContentPotionStoneLevelTest() { m_uFrameSleepMs = 16; }
};

TEST_F(qCContentPotionStoneLevelTest, CorlanBesideTheStoneGetsThePotionItPutsOut)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bStone = false, bAppeared = false, bGlowShown = false, bOut = false, bDrunk = false;
    float fRadius = 0.0f, fRatio = 0.0f;
    unsigned uArcs = 0, uClips = 0, uMessagesFound = 0;
    bool bHud = false, bHudPlayer = false;
    int iPotionShown = 0;
    std::vector<float> vRatios;
    uint32_t u32OutKind = 0;
    CVector3 vOutAt;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        CKHkR5PotionStone* const pStone = bLevel ? qContentMecaGroupHook<CKHkR5PotionStone>() : nullptr;
        CKR5GameManager* const pManager = _qStoneLevelManager();
        IKGrpHero* const pHeroes = pManager ? pManager->GetHeroGroup() : nullptr;
        IKHkHero* const pCorlan = pHeroes ? pHeroes->ExtGetHero(0) : nullptr;
        IKR5LevelPotion* const pPotion = pManager ? pManager->GetLevelPotion() : nullptr;
        bStone = pStone && pStone->pStoneCpnt && pCorlan && pPotion;
        if (bStone)
        {
            fRadius = pStone->pStoneCpnt->fActivationRadius;
            fRatio = pStone->pStoneCpnt->fSpawnRatio;
            uArcs = pStone->ui8ArcCount;
            uClips = pStone->pAnims ? pStone->pAnims->m_u32Count : 0;
            CKR5FlashInGame const* const pHud = pManager->m_pFlashInGame;
            bHud = pHud != nullptr;
            bHudPlayer = pHud && pHud->m_pFlashUI && pHud->m_pFlashUI->m_pMaestro;
            if (pHud)
                for (CKFlashMessageOut const* pMessage : pHud->m_apMessages)
                    uMessagesFound += pMessage ? 1 : 0;
            CStoneLevelHud oHost(qCZ4HudBridge::GetHudCallback());
            // Beside the stone once the potion may be drunk.
            FramesUntil(oGame, oScene, 600, [&] { return pPotion->IsAPotionActivable(); });
            pCorlan->ExtTeleport(CVector3(qcps::c_afPos[0] + 0.5f, 0.0f, qcps::c_afPos[2] - 0.5f),
                                 CVector3(0.0f, 0.0f, 1.0f));
            FramesUntil(oGame, oScene, 300, [&] {
                bAppeared = bAppeared || pStone->ui8CurrentAnim == 1;
                bGlowShown = bGlowShown || (pStone->pAnimatedNode && !pStone->pAnimatedNode->IsHidden());
                if (!bOut && pStone->pSpawnedBonus)
                {
                    bOut = true;
                    auto const* pBonus = static_cast<CKHkBasicBonus const*>(pStone->pSpawnedBonus);
                    u32OutKind = pBonus->m_pPool ? pBonus->m_pPool->m_u32BonusType : 0;
                    vOutAt = pBonus->GetSceneLeaf() ? CVector3(pBonus->GetSceneLeaf()->WorldMatrix().pos) : CVector3();
                }
                bDrunk = pPotion->IsPotionActive();
                return bDrunk && oHost.m_vRatios.size() >= 3;
            });
            iPotionShown = oHost.m_iShown;
            vRatios = oHost.m_vRatios;
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bStone) << "no potion stone with its component in the mechanism group, or no Corlan or potion";
    EXPECT_EQ(fRadius, qcps::c_fRadius);
    EXPECT_EQ(fRatio, qcps::c_fSpawnRatio);
    EXPECT_EQ(uArcs, 2u);
    EXPECT_EQ(uClips, 2u) << "the stone's rest and appearing clips";
    EXPECT_TRUE(bAppeared) << "the stone did not play its appearing clip";
    EXPECT_TRUE(bGlowShown) << "its glow stayed hidden";
    ASSERT_TRUE(bOut) << "no potion came out";
    EXPECT_EQ(u32OutKind, 1u) << "the potion comes from the game's potion pool";
    EXPECT_NEAR(vOutAt.x, qcps::c_afPos[0], 0.5f);
    EXPECT_NEAR(vOutAt.z, qcps::c_afPos[2], 0.5f);
    EXPECT_TRUE(bDrunk) << "Corlan did not catch the potion, or it did not run";
    ASSERT_TRUE(bHud) << "the game manager names no in-game HUD";
    EXPECT_TRUE(bHudPlayer) << "the HUD has no player with its scene";
    EXPECT_EQ(uMessagesFound, unsigned(CKR5FlashInGame::eMsgCount)) << "named messages the HUD found";
    EXPECT_EQ(iPotionShown, 1) << "the host's HUD was not shown the potion once";
    ASSERT_GE(vRatios.size(), 3u) << "no pie on the host's HUD";
    EXPECT_LE(vRatios.back(), 1.0f);
    EXPECT_LT(vRatios.back(), vRatios.front()) << "the pie does not fall";
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}
