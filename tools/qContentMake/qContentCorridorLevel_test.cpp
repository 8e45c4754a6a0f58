// Level 0's corridor formation as the program loads it: the game file and
// level 0 through the bridge give sector 1 a formation of four rows of five
// soldiers that runs its script frame by frame: it waits, marches two rows
// forward (the node moves, the rows walk), thrusts both ends' spears out and
// draws them back, marches back to its base; three strikes on its front end
// fell the front row, which throws its soldiers and helmets through the two
// ballistic types and drops bonuses of the second type. Nothing asked for is
// missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the test kits read the paths it defines
#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUi_testutil.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGs.h"
#include "tools/qContentMake/qContentCorridor.h"
#include "tools/qContentMake/qContentLevel_testutil.h"

namespace
{
namespace qcc = qContentCorridor;
using CCorridor = CKHkCorridorEnemy;

CCorridor* _qCorridorLevelFormation()
{
    CKLoadingManager const* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    return pLoading ? dynamic_cast<CCorridor*>(pLoading->GetInstance(2, CCorridor::c_uClassID, 0)) : nullptr;
}

// What the formation showed in one frame.
struct SCorridorLevelFrame
{
    uint8_t m_u8Action = 0;
    uint8_t m_u8State = 0;
    float m_fOffset = 0.0f;
    CVector3 m_vNode;           // the formation node's local position
    bool m_abSpearShown[2] = {};
    bool m_abSpearsOut[2] = {};
    float m_afSpearZ[2] = {};   // along the column, in the formation's frame
    uint8_t m_u8RowAnim = 0;    // the front row's
    float m_fTimer = 0.0f;
};

SCorridorLevelFrame _qCorridorLevelLook(CCorridor const& a_r)
{
    SCorridorLevelFrame o;
    o.m_u8Action = a_r.m_u8CurrentAction;
    o.m_u8State = a_r.m_u8State;
    o.m_fOffset = a_r.m_fOffset;
    o.m_fTimer = a_r.m_fTimer;
    if (CSGLeaf const* pNode = a_r.GetSceneLeaf())
        o.m_vNode = CVector3(pNode->LocalMatrix().pos);
    for (unsigned e = 0; e < 2; ++e)
    {
        CNode const* pSpear = a_r.m_aEnds[e].m_pSpear;
        o.m_abSpearShown[e] = pSpear && !pSpear->IsHidden();
        o.m_afSpearZ[e] = pSpear ? pSpear->LocalMatrix().pos.z : 0.0f;
        o.m_abSpearsOut[e] = a_r.m_aEnds[e].m_bSpearsOut;
    }
    o.m_u8RowAnim = a_r.m_pu8RowAnims ? a_r.m_pu8RowAnims[a_r.m_u8FirstRow] : uint8_t(CCorridor::eAnimNone);
    return o;
}

// A run of frames in one action and state.
struct SCorridorLevelRun
{
    uint8_t m_u8Action;
    uint8_t m_u8State;
    size_t m_uFirst;
    size_t m_uEnd;  // one past its last frame
};

std::vector<SCorridorLevelRun> _qCorridorLevelRuns(std::vector<SCorridorLevelFrame> const& a_v)
{
    std::vector<SCorridorLevelRun> v;
    for (size_t i = 0; i < a_v.size(); ++i)
    {
        if (v.empty() || v.back().m_u8Action != a_v[i].m_u8Action || v.back().m_u8State != a_v[i].m_u8State)
            v.push_back({a_v[i].m_u8Action, a_v[i].m_u8State, i, i + 1});
        else
            v.back().m_uEnd = i + 1;
    }
    return v;
}

// The bonuses the game manager's pool of a type has out.
unsigned _qCorridorLevelBonusesOut(uint32_t a_u32Type)
{
    CKGrpBonus* const pGroup = CKGrpBonus::GetGameBonusGroup();
    for (IKBaseGroup* pChild = pGroup ? pGroup->m_pFirstChild : nullptr; pChild; pChild = pChild->m_pNext)
    {
        auto* const pPool = dynamic_cast<CKGrpBonusPool*>(pChild);
        if (!pPool || pPool->m_u32BonusType != a_u32Type)
            continue;
        unsigned u = 0;
        for (IKHkBonus* p = pPool->m_pActive; p && u < 100; p = static_cast<CKHkBasicBonus*>(p)->m_pNextBonus)
            ++u;
        return u;
    }
    return 1000;
}

// What the formation's fall of its front row gave.
struct SCorridorLevelFall
{
    bool m_bDone = false;
    uint8_t m_u8FirstRow = 0;
    CVector3 m_vNodeBefore, m_vNodeAfter;
    CVector3 m_vSecondRowBefore, m_vSecondRowAfter;  // row 1, in the world
    unsigned m_auShots[2] = {};                      // live thrown soldiers and helmets
    bool m_bFirstShotShown = false;
    unsigned m_uBonusesBefore = 0, m_uBonusesAfter = 0;
    float m_fShotYAfter = 0.0f, m_fShotYLater = 0.0f;
    unsigned m_auShotsLater[2] = {};
};
}  // namespace

using qCContentCorridorLevelTest = qCContentSteppedLevelTest;

TEST_F(qCContentCorridorLevelTest, LevelZerosFormationMarchesThrustsItsSpearsAndThrowsItsFelledRow)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bFound = false;
    uint32_t u32Rows = 0, u32Actions = 0;
    uint8_t u8Soldiers = 0;
    bool bShownAtStart = false;
    std::vector<CCorridor::SAction> vScript;
    std::vector<SCorridorLevelFrame> vTrace;
    SCorridorLevelFall oFall;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        CCorridor* const pCorridor = _qCorridorLevelFormation();
        bFound = pCorridor != nullptr;
        if (bLevel && pCorridor)
        {
            u32Rows = pCorridor->m_u32RowCount;
            u8Soldiers = pCorridor->m_u8Soldiers;
            u32Actions = pCorridor->m_u32ActionCount;
            vScript.assign(pCorridor->m_pActions, pCorridor->m_pActions + u32Actions);
            // Sector 1 is loaded once the level is: the formation stands there.
            FramesUntil(oGame, oScene, 120, [&] { return pCorridor->m_u8State != CCorridor::eStateNone; });
            bShownAtStart = pCorridor->GetSceneLeaf() && !pCorridor->GetSceneLeaf()->IsHidden();
            // A whole pass of the script from its wait: until the wait after the march back.
            int iWaits = 0;
            uint8_t u8Last = 255;
            FramesUntil(oGame, oScene, 1500, [&] {
                vTrace.push_back(_qCorridorLevelLook(*pCorridor));
                uint8_t const u8Action = pCorridor->m_u8CurrentAction;
                iWaits += u8Action == 0 && u8Last != 0 ? 1 : 0;
                u8Last = u8Action;
                return iWaits == 2 && vTrace.size() > 1 && vTrace.back().m_fTimer > 0.2f;
            });

            // Three strikes of three fists on the front end fell the front row.
            auto* const pSoldiers = dynamic_cast<CKProjectileTypeBallisticPFX*>(pCorridor->m_pSoldierProjectile);
            auto* const pHelmets = dynamic_cast<CKProjectileTypeBallisticPFX*>(pCorridor->m_pHelmetProjectile);
            CKAABB aFists[qcc::c_u8HitsPerEnd];
            if (pCorridor->m_pBodyVolume && pSoldiers && pHelmets && pCorridor->m_u32RowCount > 1 &&
                pCorridor->m_ppRows[1])
            {
                oFall.m_vNodeBefore = CVector3(pCorridor->GetSceneLeaf()->LocalMatrix().pos);
                oFall.m_vSecondRowBefore = CVector3(pCorridor->m_ppRows[1]->WorldMatrix().pos);
                oFall.m_uBonusesBefore = _qCorridorLevelBonusesOut(qcc::c_u32DroppedBonusType);
                CVector3 const vAt = pCorridor->WorldPosition();
                CVector3 const vColumn = pCorridor->ColumnAxis();
                CVector3 const vFront(vAt.x + 0.1f * vColumn.x, vAt.y + 1.0f, vAt.z + 0.1f * vColumn.z);
                for (CKAABB& r : aFists)
                    pCorridor->OnCollision(&r, pCorridor->m_pBodyVolume, vFront);
                oFall.m_bDone = true;
                oFall.m_u8FirstRow = pCorridor->m_u8FirstRow;
                oFall.m_vNodeAfter = CVector3(pCorridor->GetSceneLeaf()->LocalMatrix().pos);
                pCorridor->GetSceneLeaf()->ForceWorldMatrixUpdate();
                oFall.m_vSecondRowAfter = CVector3(pCorridor->m_ppRows[1]->WorldMatrix().pos);
                oFall.m_auShots[0] = pSoldiers->m_ui8ActiveCount;
                oFall.m_auShots[1] = pHelmets->m_ui8ActiveCount;
                oFall.m_uBonusesAfter = _qCorridorLevelBonusesOut(qcc::c_u32DroppedBonusType);
                CSGBranch const* pShot = pSoldiers->Record(0).m_pNode;
                oFall.m_bFirstShotShown = pShot && !pShot->IsHidden();
                oFall.m_fShotYAfter = pShot ? pShot->LocalMatrix().pos.y : 0.0f;
                // A third of a second later the soldiers have flown; two
                // seconds later every one has fallen out of its time.
                FramesUntil(oGame, oScene, 20, [] { return false; });
                oFall.m_fShotYLater = pShot ? pShot->LocalMatrix().pos.y : 0.0f;
                FramesUntil(oGame, oScene, 200, [&] {
                    return pSoldiers->m_ui8ActiveCount == 0 && pHelmets->m_ui8ActiveCount == 0;
                });
                oFall.m_auShotsLater[0] = pSoldiers->m_ui8ActiveCount;
                oFall.m_auShotsLater[1] = pHelmets->m_ui8ActiveCount;
            }
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();
    ExpectSteppedClock();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bFound) << "level 0 has no corridor formation";
    EXPECT_EQ(u32Rows, qcc::c_uRows);
    EXPECT_EQ(u8Soldiers, qcc::c_uSoldiers);
    ASSERT_EQ(u32Actions, 4u);
    struct SCorridorLevelAction
    {
        uint8_t m_u8Kind, m_u8Selector;
        float m_fValue;
    };
    SCorridorLevelAction const aScript[4] = {
        {0, 0, qcc::c_fWaitSeconds}, {1, 0, qcc::c_fMoveRows}, {2, 2, 0.0f}, {1, 0, -qcc::c_fMoveRows}};
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vScript[i].m_u8Kind, aScript[i].m_u8Kind) << "action " << i;
        EXPECT_EQ(vScript[i].m_u8Selector, aScript[i].m_u8Selector) << "action " << i;
        EXPECT_FLOAT_EQ(vScript[i].m_fValue, aScript[i].m_fValue) << "action " << i;
    }
    EXPECT_TRUE(bShownAtStart) << "the formation is hidden once its sector is loaded";

    // The pass, run by run: wait, march, thrust, draw back, march back, wait.
    std::vector<SCorridorLevelRun> const vRuns = _qCorridorLevelRuns(vTrace);
    size_t uStart = 0;
    while (uStart < vRuns.size() && vRuns[uStart].m_u8Action != 0)
        ++uStart;
    std::vector<std::pair<int, int>> vSeen;
    for (size_t i = uStart; i < vRuns.size() && vSeen.size() < 6; ++i)
        vSeen.emplace_back(vRuns[i].m_u8Action, vRuns[i].m_u8State);
    std::vector<std::pair<int, int>> const vWanted = {{0, CCorridor::eStateWait},        {1, CCorridor::eStateMove},
                                                      {2, CCorridor::eStateStartAttack}, {2, CCorridor::eStateEndAttack},
                                                      {3, CCorridor::eStateMove},        {0, CCorridor::eStateWait}};
    ASSERT_EQ(vSeen, vWanted) << "the script's states in order";
    SCorridorLevelRun const& rWait = vRuns[uStart];
    SCorridorLevelRun const& rMarch = vRuns[uStart + 1];
    SCorridorLevelRun const& rThrust = vRuns[uStart + 2];
    SCorridorLevelRun const& rDraw = vRuns[uStart + 3];
    SCorridorLevelRun const& rBack = vRuns[uStart + 4];
    SCorridorLevelRun const& rAgain = vRuns[uStart + 5];
    float const fTwoRows = qcc::c_fMoveRows * qcc::c_fRowSpacing;
    float const fLength = float(qcc::c_uRows) * qcc::c_fRowSpacing;
    auto const NodeAt = [](SCorridorLevelFrame const& a_r, float a_fOffset, char const* a_szWhen) {
        EXPECT_NEAR(a_r.m_vNode.x, qcc::c_afBase[0] + a_fOffset * qcc::c_afColumn[0], 1e-4f) << a_szWhen;
        EXPECT_NEAR(a_r.m_vNode.y, qcc::c_afBase[1], 1e-4f) << a_szWhen;
        EXPECT_NEAR(a_r.m_vNode.z, qcc::c_afBase[2] + a_fOffset * qcc::c_afColumn[2], 1e-4f) << a_szWhen;
    };

    // Waiting at its base, idle, spears in.
    SCorridorLevelFrame const& rWaiting = vTrace[rWait.m_uEnd - 1];
    EXPECT_EQ(rWaiting.m_fOffset, 0.0f);
    NodeAt(rWaiting, 0.0f, "waiting");
    EXPECT_EQ(rWaiting.m_u8RowAnim, CCorridor::eAnimIdle);
    EXPECT_FALSE(rWaiting.m_abSpearShown[0] || rWaiting.m_abSpearShown[1]) << "spears in while it waits";

    // Marching forward: the node moves along the column frame after frame,
    // the rows walk, and the march ends snapped on two whole rows.
    bool bWalked = false, bForward = true;
    for (size_t i = rMarch.m_uFirst + 1; i < rMarch.m_uEnd; ++i)
    {
        bForward = bForward && vTrace[i].m_fOffset >= vTrace[i - 1].m_fOffset;
        bWalked = bWalked || vTrace[i].m_u8RowAnim == CCorridor::eAnimWalk;
        NodeAt(vTrace[i], vTrace[i].m_fOffset, "marching");
    }
    EXPECT_TRUE(bForward) << "the march goes forward";
    EXPECT_TRUE(bWalked) << "the rows walk while they march";
    EXPECT_GT(vTrace[rMarch.m_uEnd - 1].m_fOffset, 0.5f * fTwoRows) << "halfway at least before it stops";
    EXPECT_EQ(vTrace[rThrust.m_uFirst].m_fOffset, fTwoRows) << "the march ends on whole rows";
    NodeAt(vTrace[rThrust.m_uFirst], fTwoRows, "after the march");

    // Thrusting: both ends' spears slide out to their reach, out of either
    // end, then back in and hidden; the formation stays where it marched.
    float fFront = 0.0f, fBack = 0.0f;
    bool bBothOut = false;
    for (size_t i = rThrust.m_uFirst; i < rDraw.m_uEnd; ++i)
    {
        SCorridorLevelFrame const& r = vTrace[i];
        EXPECT_EQ(r.m_fOffset, fTwoRows);
        if (r.m_abSpearShown[0])
            fFront = std::fmin(fFront, r.m_afSpearZ[0]);
        if (r.m_abSpearShown[1])
            fBack = std::fmax(fBack, r.m_afSpearZ[1]);
        bBothOut = bBothOut || (r.m_abSpearsOut[0] && r.m_abSpearsOut[1]);
    }
    EXPECT_NEAR(fFront, -qcc::c_fSpearReach, 1e-4f) << "end 0's spears out to their reach in front";
    EXPECT_NEAR(fBack, fLength + qcc::c_fSpearReach, 1e-4f) << "end 1's spears out to their reach behind";
    EXPECT_TRUE(bBothOut);
    EXPECT_FALSE(vTrace[rThrust.m_uFirst].m_abSpearShown[0]) << "nothing out before the attack delay";
    SCorridorLevelFrame const& rDrawn = vTrace[rBack.m_uFirst];
    for (unsigned e = 0; e < 2; ++e)
    {
        EXPECT_FALSE(rDrawn.m_abSpearShown[e]) << "end " << e << "'s spears drawn back and hidden";
        EXPECT_FALSE(rDrawn.m_abSpearsOut[e]) << "end " << e;
    }
    EXPECT_NEAR(rDrawn.m_afSpearZ[0], 0.0f, 1e-4f);
    EXPECT_NEAR(rDrawn.m_afSpearZ[1], fLength, 1e-4f);

    // Marching back to the base, snapped there.
    bool bBackward = true;
    for (size_t i = rBack.m_uFirst + 1; i < rBack.m_uEnd; ++i)
        bBackward = bBackward && vTrace[i].m_fOffset <= vTrace[i - 1].m_fOffset;
    EXPECT_TRUE(bBackward) << "the march back goes back";
    EXPECT_LT(vTrace[rBack.m_uEnd - 1].m_fOffset, 0.5f * fTwoRows);
    EXPECT_EQ(vTrace[rAgain.m_uFirst].m_fOffset, 0.0f) << "back at its base on whole rows";
    NodeAt(vTrace[rAgain.m_uFirst], 0.0f, "back at the base");

    // The front row's fall: the node steps one row forward while the rows
    // stay where they stood; each soldier is thrown twice, three helmets and
    // three bonuses of the second type go to the hit file and its
    // neighbours; the thrown fly, fall and are gone when their time is out.
    ASSERT_TRUE(oFall.m_bDone) << "no body volume or projectile types to strike";
    EXPECT_EQ(oFall.m_u8FirstRow, 1);
    EXPECT_NEAR(oFall.m_vNodeAfter.x - oFall.m_vNodeBefore.x, qcc::c_fRowSpacing * qcc::c_afColumn[0], 1e-4f);
    EXPECT_NEAR(oFall.m_vNodeAfter.z - oFall.m_vNodeBefore.z, qcc::c_fRowSpacing * qcc::c_afColumn[2], 1e-4f);
    EXPECT_NEAR(oFall.m_vSecondRowAfter.x, oFall.m_vSecondRowBefore.x, 1e-4f) << "the rows stay put in the world";
    EXPECT_NEAR(oFall.m_vSecondRowAfter.z, oFall.m_vSecondRowBefore.z, 1e-4f);
    EXPECT_EQ(oFall.m_auShots[0], 2u * qcc::c_uSoldiers) << "thrown soldiers";
    EXPECT_EQ(oFall.m_auShots[1], qcc::c_u8BonusSpread + 1u) << "thrown helmets";
    EXPECT_EQ(oFall.m_uBonusesAfter - oFall.m_uBonusesBefore, qcc::c_u8BonusSpread + 1u) << "dropped bonuses";
    EXPECT_TRUE(oFall.m_bFirstShotShown) << "a thrown soldier is seen";
    EXPECT_NE(oFall.m_fShotYLater, oFall.m_fShotYAfter) << "the thrown soldier flies";
    EXPECT_EQ(oFall.m_auShotsLater[0], 0u);
    EXPECT_EQ(oFall.m_auShotsLater[1], 0u);
    std::string sMissing;
    for (std::string const& s : vMissing)
        sMissing += s + "\n";
    EXPECT_EQ(sMissing, "") << "requests that ended in a default resource";
}
