// Level 0's mechanism base and sky as the program loads them: the game file
// and level 0 through the bridge give the game manager its mechanism group
// (with its keys, its lockable list and the last group as its child, which
// holds the weather centre), its potion group and its weather centre, which
// shows the day with its clouds hung under the common sector's root. A potion drunk through the game
// manager fades the sky to the potion's preset; stopping it falls back to
// the day. The mechanism group's platform rides its line to and fro,
// floating on the water patch's ground, its launcher's barrels roll down their slope on their
// schedule, and its bumper, deflated at first, swells on its message. The
// platform's, barrel's and bumper's models load from their cooked data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Platform/CKHkPlatform.h"
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"
#include "Common/Render/qGeometry.h"
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"
#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Potions/CKGrpR5LevelPotion.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentMeca.h"

namespace
{
namespace qcme = qContentMeca;

qCContentManifestAdd const s_oMecaRows({
    {"KModels", qcme::c_szPlatformModel, &qContentClassOf<qCGeometry>, "level 0's platform"},
    {"KModels", qcme::c_szBarrelModel, &qContentClassOf<qCGeometry>, "level 0's rolling barrels"},
    {"KModels", qcme::c_szBumperModel, &qContentClassOf<qCGeometry>, "level 0's bumper"},
});

// What the level held, read while the run was open.
struct SMecaLevelSeen
{
    bool m_bMecaGroup = false;
    int32_t m_ai32Priorities[3] = {-1, -1, -1};  // keys 7, 3 and 5
    bool m_bLockableList = false;
    bool m_bLastChild = false;
    unsigned m_uPlatforms = 0;         // platforms among the group's hooks
    unsigned m_uLaunchers = 0;         // barrel launchers among them
    unsigned m_uBumpers = 0;           // bumpers among them
    bool m_bPlatformLockable = false;  // its sector loaded, it entered the lockable list
    bool m_bPotion = false;
    float m_fDuration = 0.0f;
    float m_afKnockBacks[2] = {};
    bool m_bCenter = false;
    bool m_bCenterInLastGroup = false;
    unsigned m_uPresets = 0;
    uint8_t m_u8Top = 255;
    bool m_bCloudsOn = false;
    bool m_bCloudsUnderSectorRoot = false;
    CColor m_DaySky;
};

CColor _qMecaLevelColour(unsigned a_uPreset)
{
    uint8_t const(&au8)[4] = qcme::c_aau8SkyColours[a_uPreset];
    return {au8[0], au8[1], au8[2], au8[3]};
}

CKR5GameManager* _qMecaLevelManager()
{
    IKGameManager* const p = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return p && p->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(p) : nullptr;
}

SMecaLevelSeen _qMecaLevelLook(CKR5GameManager const& a_rManager)
{
    SMecaLevelSeen o;
    if (CKGrpMeca const* pGroup = CKGrpMeca::GetLevelMecaGroup())
    {
        o.m_bMecaGroup = true;
        unsigned const auKeys[3] = {7, 3, 5};
        for (unsigned u = 0; u < 3; ++u)
            o.m_ai32Priorities[u] = pGroup->GetMecaPriority(auKeys[u]);
        o.m_bLockableList = pGroup->m_ppLockableMecas != nullptr;
        o.m_bLastChild = pGroup->m_pFirstChild && pGroup->m_pFirstChild->IsKindOfClass(CKGrpMecaLast::c_uIdent) &&
                         pGroup->m_pFirstChild->GetParent() == pGroup;
        for (IKHook* pHook = pGroup->m_pFirstHook; pHook; pHook = pHook->m_pNext)
        {
            o.m_uLaunchers += pHook->IsKindOfClass(CKHkRollingBarrel::c_uIdent) ? 1 : 0;
            o.m_uBumpers += pHook->IsKindOfClass(CKHkBumper::c_uIdent) ? 1 : 0;
            if (!pHook->IsKindOfClass(CKHkPlatform::c_uIdent))
                continue;
            ++o.m_uPlatforms;
            for (uint32_t u = 0; pGroup->m_ppLockableMecas && u < CKGrpMeca::c_u32LockableSize && pGroup->m_ppLockableMecas[u]; ++u)
                o.m_bPlatformLockable = o.m_bPlatformLockable || pGroup->m_ppLockableMecas[u] == pHook;
        }
    }
    IKSerializable* const pPotion = a_rManager.m_pLevelPotionGroup;
    if (pPotion && pPotion->IsKindOfClass(CKGrpR5LevelPotion::c_uIdent))
    {
        auto const* p = static_cast<CKGrpR5LevelPotion const*>(pPotion);
        o.m_bPotion = CKGrpR5LevelPotion::GetLevelPotionGroup() == p;
        o.m_fDuration = p->fDuration;
        o.m_afKnockBacks[0] = p->fKnockBack1;
        o.m_afKnockBacks[1] = p->fKnockBack2;
    }
    IKSerializable* const pCenter = a_rManager.m_pWeatherCenter;
    if (pCenter && pCenter->IsKindOfClass(CKHkWeatherCenter::c_uIdent))
    {
        auto const* p = static_cast<CKHkWeatherCenter const*>(pCenter);
        o.m_bCenter = true;
        // The potion's outlet and the spawn points reach it through the game
        // manager; the last mechanism group holds it, to update it.
        CKGrpMeca const* pGroup = CKGrpMeca::GetLevelMecaGroup();
        o.m_bCenterInLastGroup = o.m_bLastChild && pGroup->m_pFirstChild->IsHookInGroup(const_cast<CKHkWeatherCenter*>(p));
        o.m_uPresets = p->m_u8PresetCount;
        o.m_u8Top = p->TopPreset();
        o.m_bCloudsOn = p->m_pCloudsNode && !p->IsWeatherCenterInPause();
        o.m_bCloudsUnderSectorRoot =
            p->m_pCloudsNode && p->m_pCloudsNode->m_pParent && p->m_pCloudsNode->m_pParent->IsKindOfClass(CSGSectorRoot::c_uIdent);
        if (p->m_pWorkingPreset)
            o.m_DaySky = p->m_pWorkingPreset->m_SkyColor;
    }
    return o;
}
}  // namespace

class qCContentMecaLevelTest : public qCContentLevelTest
{
protected:
    // Frames a sixtieth of a second apart in time as well (the game engine
    // runs on the clock's time).
    qCContentMecaLevelTest() { m_uFrameSleepMs = 16; }
};

TEST_F(qCContentMecaLevelTest, LevelZerosMechanismGroupsPotionAndSkyAreLoadedAndWired)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bManager = false, bDrunk = false, bFaded = false, bBack = false;
    SMecaLevelSeen o;
    uint8_t u8TopDrinking = 255, u8TopAfter = 255;
    // The platform's node: where it stands, and the least and most x it reached.
    float afPlatform[3] = {}, fPlatformMinX = 1e9f, fPlatformMaxX = -1e9f;
    bool bPlatformNode = true;
    // The barrels: the most rolling at once, and the furthest x a shown one reached.
    unsigned uMostRolling = 0;
    float fBarrelMaxX = -1e9f;
    // The bumper: its state and membrane scale before its message, and at the end.
    uint8_t au8BumperState[2] = {255, 255};
    float afMembrane[2] = {-1.0f, -1.0f};
    unsigned uBumperAnswer = 1;
    CColor potionSky, afterSky;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        CKR5GameManager* const pManager = _qMecaLevelManager();
        bManager = pManager != nullptr;
        if (bLevel && pManager)
        {
            FramesUntil(oGame, oScene, 10, [] { return false; });
            o = _qMecaLevelLook(*pManager);
            CKGrpMeca const* const pGroup = CKGrpMeca::GetLevelMecaGroup();
            IKHook* const pFirst = pGroup ? pGroup->m_pFirstHook : nullptr;
            CSGLeaf const* const pPlatformNode =
                pFirst && pFirst->IsKindOfClass(CKHkPlatform::c_uIdent) ? pFirst->GetSceneLeaf() : nullptr;
            IKHook* const pSecond = pFirst ? pFirst->m_pNext : nullptr;
            auto const* const pLauncher = pSecond && pSecond->IsKindOfClass(CKHkRollingBarrel::c_uIdent)
                                              ? static_cast<CKHkRollingBarrel const*>(pSecond)
                                              : nullptr;
            IKHook* const pThird = pSecond ? pSecond->m_pNext : nullptr;
            auto* const pBumper = pThird && pThird->IsKindOfClass(CKHkBumper::c_uIdent) ? static_cast<CKHkBumper*>(pThird)
                                                                                          : nullptr;
            if (pBumper)
            {
                au8BumperState[0] = pBumper->GetState();
                afMembrane[0] = pBumper->m_pMembraneNode ? pBumper->m_fMembraneScale : -1.0f;
                uBumperAnswer = pBumper->MessageProc(CKHkBumper::c_usInflate, nullptr);
            }
            // Sampled at every frame from here on: the platform rides while the sky changes.
            auto const Sample = [&] {
                bPlatformNode = bPlatformNode && pPlatformNode;
                if (!pPlatformNode)
                    return;
                LwMatrix const& m = pPlatformNode->LocalMatrix();
                afPlatform[0] = m.pos.x;
                afPlatform[1] = m.pos.y;
                afPlatform[2] = m.pos.z;
                fPlatformMinX = std::min(fPlatformMinX, m.pos.x);
                fPlatformMaxX = std::max(fPlatformMaxX, m.pos.x);
                for (uint8_t u = 0; pLauncher && u < pLauncher->m_ucActiveCount; ++u)
                {
                    SBarrel const* const pBarrel = pLauncher->m_apActive[u];
                    if (pBarrel->m_pRootNode && pBarrel->m_pMeshNode && !pBarrel->m_pMeshNode->IsHidden())
                        fBarrelMaxX = std::max(fBarrelMaxX, pBarrel->m_pRootNode->LocalMatrix().pos.x);
                }
                uMostRolling = std::max(uMostRolling, pLauncher ? unsigned(pLauncher->m_ucActiveCount) : 0u);
            };
            Sample();
            auto* const pCenter = o.m_bCenter ? static_cast<CKHkWeatherCenter*>(pManager->m_pWeatherCenter) : nullptr;
            auto* const pPotion = o.m_bPotion ? static_cast<CKGrpR5LevelPotion*>(pManager->m_pLevelPotionGroup) : nullptr;
            if (pCenter && pPotion && pCenter->m_pWorkingPreset)
            {
                // Drunk through the game manager: the potion asks for its
                // preset, which the centre's own frames fade in.
                bDrunk = pManager->ExtPlayerTakePotion();
                u8TopDrinking = pCenter->TopPreset();
                CColor const target = _qMecaLevelColour(qcme::c_u8PotionPreset);
                bFaded = FramesUntil(oGame, oScene, 240, [&] {
                    Sample();
                    return pCenter->m_pWorkingPreset->m_SkyColor == target;
                });
                potionSky = pCenter->m_pWorkingPreset->m_SkyColor;
                pPotion->ExtStopActivePotion();
                CColor const day = _qMecaLevelColour(qcme::c_u8DayPreset);
                bBack = FramesUntil(oGame, oScene, 240, [&] {
                    Sample();
                    return pCenter->m_pWorkingPreset->m_SkyColor == day;
                });
                // Time for a whole trip there and back.
                FramesUntil(oGame, oScene, 900, [&] {
                    Sample();
                    return fPlatformMinX <= qcme::c_afPlatformStart[0] + 0.01f &&
                           fPlatformMaxX >= qcme::c_afPlatformStart[0] + qcme::c_afPlatformWay[0] - 0.01f;
                });
                u8TopAfter = pCenter->TopPreset();
                afterSky = pCenter->m_pWorkingPreset->m_SkyColor;
            }
        }
        if (CKGrpMeca const* pGroup = bLevel ? CKGrpMeca::GetLevelMecaGroup() : nullptr)
            for (IKHook* pHook = pGroup->m_pFirstHook; pHook; pHook = pHook->m_pNext)
                if (pHook->IsKindOfClass(CKHkBumper::c_uIdent))
                {
                    au8BumperState[1] = static_cast<CKHkBumper*>(pHook)->GetState();
                    afMembrane[1] = static_cast<CKHkBumper*>(pHook)->m_fMembraneScale;
                }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bManager) << "no game manager of the game";
    // The mechanism group: the game manager's third level object, with its
    // keys read back, its lockable list made and the last group under it.
    ASSERT_TRUE(o.m_bMecaGroup) << "the game manager names no mechanism group";
    EXPECT_EQ(o.m_ai32Priorities[0], 0) << "key 7, the first";
    EXPECT_EQ(o.m_ai32Priorities[1], 1) << "key 3, the second";
    EXPECT_EQ(o.m_ai32Priorities[2], CKGrpMeca::c_i32NoPriority) << "key 5 is not in the table";
    EXPECT_TRUE(o.m_bLockableList) << "its post-load made no lockable list";
    EXPECT_TRUE(o.m_bLastChild) << "the last mechanism group is not its child";
    EXPECT_EQ(o.m_uPlatforms, 1u);
    EXPECT_EQ(o.m_uLaunchers, 1u);
    EXPECT_EQ(o.m_uBumpers, 1u);
    EXPECT_TRUE(o.m_bPlatformLockable) << "the platform's sector loaded, yet it is not in the lockable list";
    // The potion group with the level's values.
    ASSERT_TRUE(o.m_bPotion) << "the game manager names no potion group";
    EXPECT_EQ(o.m_fDuration, qcme::c_fPotionDuration);
    EXPECT_EQ(o.m_afKnockBacks[0], qcme::c_afPotionKnockBacks[0]);
    EXPECT_EQ(o.m_afKnockBacks[1], qcme::c_afPotionKnockBacks[1]);
    // The weather centre shows the day, clouds on.
    ASSERT_TRUE(o.m_bCenter) << "the game manager names no weather centre";
    EXPECT_TRUE(o.m_bCenterInLastGroup) << "the last mechanism group does not hold the centre";
    EXPECT_EQ(o.m_uPresets, 2u);
    EXPECT_EQ(o.m_u8Top, qcme::c_u8DayPreset);
    EXPECT_EQ(o.m_DaySky, _qMecaLevelColour(qcme::c_u8DayPreset));
    EXPECT_TRUE(o.m_bCloudsOn) << "the day's clouds are off";
    EXPECT_TRUE(o.m_bCloudsUnderSectorRoot) << "the clouds node hangs nowhere in the scene graph";
    // The potion's preset fades in over the centre's frames, and out again.
    EXPECT_TRUE(bDrunk) << "the game manager gave no potion";
    EXPECT_EQ(u8TopDrinking, qcme::c_u8PotionPreset);
    EXPECT_TRUE(bFaded) << "the sky stopped at " << int(potionSky.r) << " " << int(potionSky.g) << " " << int(potionSky.b);
    EXPECT_TRUE(bBack) << "the sky stopped at " << int(afterSky.r) << " " << int(afterSky.g) << " " << int(afterSky.b);
    EXPECT_EQ(u8TopAfter, qcme::c_u8DayPreset);
    // The platform went from one end of its line to the other and back,
    // its node floating on the water under the line, not at the line's height.
    EXPECT_TRUE(bPlatformNode) << "the platform has no node";
    EXPECT_NEAR(fPlatformMinX, qcme::c_afPlatformStart[0], 0.01f);
    EXPECT_NEAR(fPlatformMaxX, qcme::c_afPlatformStart[0] + qcme::c_afPlatformWay[0], 0.01f);
    EXPECT_NEAR(afPlatform[1], qcme::c_fWaterSurface, 1e-4f);
    EXPECT_NEAR(afPlatform[2], qcme::c_afPlatformStart[2], 1e-4f);
    // Barrels rolled, shown, down the slope from its top.
    EXPECT_GE(uMostRolling, 1u) << "no barrel was fired";
    EXPECT_LE(uMostRolling, unsigned(qcme::c_u8Barrels));
    EXPECT_GT(fBarrelMaxX, qcme::c_aafBarrelSlope[0][0] + 0.5f) << "no shown barrel rolled down the slope";
    EXPECT_LE(fBarrelMaxX, qcme::c_aafBarrelSlope[1][0] + 1e-3f);
    // The bumper waited deflated, took its message and swelled to its full size.
    EXPECT_EQ(au8BumperState[0], CKHkBumper::eOff);
    EXPECT_NEAR(afMembrane[0], 0.3f, 1e-4f) << "not deflated at first, or no membrane";
    EXPECT_EQ(uBumperAnswer, 0u);
    EXPECT_EQ(au8BumperState[1], CKHkBumper::eOn);
    EXPECT_NEAR(afMembrane[1], 1.0f, 1e-4f);
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}
