// Level 0's challenge as the program loads it and a player meets it: the
// game file and level 0 through the bridge and the play state, the game
// engine's clock stepped a sixtieth of a second a frame by the test. Corlan
// walks up to the board under the stick and its counter's "2" fades in over
// it as he enters its zone; two thrown enemies count ("1", then the "0"
// fading out and growing), the board firing its hit and full triggers; he
// walks onto the stone, which sinks and fires its leader's trigger, and off
// it again, which fires its risen trigger; he strikes the lever, which
// swings over and back and fires its trigger once; the checkpoint beside
// the spawn point stays silent behind him, offers itself once he turns to
// it, and saves at the game's spawn point when he uses it. The challenge's
// models are in the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Switch/CKHkActivator.h"
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Common/Render/qGeometry.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "tools/qContentMake/qContentChallenge.h"
#include "tools/qContentMake/qContentClock_testutil.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
namespace qcch = qContentChallenge;

std::vector<qSContentResourceRow> _qChallengeRows()
{
    std::vector<qSContentResourceRow> v = {
        {"KModels", qcch::c_szBoardModel, &qContentClassOf<qCGeometry>, "level 0's board"},
        {"KModels", qcch::c_szStandModel, &qContentClassOf<qCGeometry>, "level 0's board stand"},
        {"KModels", qcch::c_szStoneModel, &qContentClassOf<qCGeometry>, "level 0's pressure stone"},
        {"KModels", qcch::c_szPlateModel, &qContentClassOf<qCGeometry>, "level 0's pressure stone plate"},
        {"KModels", qcch::c_szLeverModel, &qContentClassOf<qCGeometry>, "level 0's lever"},
        {"KModels", qcch::c_szCheckPointModel, &qContentClassOf<qCGeometry>, "level 0's checkpoint"},
    };
    for (char const* sz : qcch::DigitModels())
        v.push_back({"KModels", sz, &qContentClassOf<qCGeometry>, "level 0's counter numeral"});
    return v;
}

qCContentManifestAdd const s_oChallengeRows(_qChallengeRows());

CVector3 _qChallengeVec(float const (&a_af)[3])
{
    return CVector3(a_af[0], a_af[1], a_af[2]);
}

float _qChallengeFlat(CVector3 const& a_vA, CVector3 const& a_vB)  // the distance on the ground
{
    return std::hypot(a_vA.x - a_vB.x, a_vA.z - a_vB.z);
}

// The stick that walks the leader from a_vFrom towards a_vTo under the
// camera service's view: up the screen is its forward on the ground, the
// screen's right that turned a quarter to the right. Half pushed: he walks.
CVector2 _qChallengeStickTowards(CVector3 const& a_vFrom, CVector3 const& a_vTo)
{
    CKSrvCamera const* const pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    float const fX = a_vTo.x - a_vFrom.x, fZ = a_vTo.z - a_vFrom.z;
    float const fLength = std::hypot(fX, fZ);
    CVector3 const vAt = pCamera ? pCamera->m_vCurrentAt : CVector3(0.0f, 0.0f, 1.0f);
    float const fAt = std::hypot(vAt.x, vAt.z);
    if (fLength == 0.0f || fAt == 0.0f)
        return {};
    float const fFx = vAt.x / fAt, fFz = vAt.z / fAt;
    float const fDx = fX / fLength, fDz = fZ / fLength;
    return {0.5f * (fDx * -fFz + fDz * fFx), -0.5f * (fDx * fFx + fDz * fFz)};
}

// The player's stick (x to the right of the screen, y down it) and the keys
// stroked (bit n: key action n), as the test sets them.
class CChallengeSticks : public IKVirtualSticks
{
public:
    CVector2 GetStickPosition(unsigned a_uStick) const override
    {
        return a_uStick == c_uHeroStick ? m_vStick : CVector2{};
    }
    bool GetJustStroke(unsigned a_uAction) const override { return a_uAction < 32 && (m_u32Strokes >> a_uAction & 1u); }
    CVector2 m_vStick;
    uint32_t m_u32Strokes = 0;
};

}  // namespace

class qCContentChallengeLevelTest : public qCContentLevelTest
{
protected:
    // Level 0 played under the test's sticks, the game engine's clock
    // stepped a sixtieth of a second after each frame; a_fnRun(frames,
    // sticks) once it has loaded, frames(max, done) running frames until done.
    template <class F>
    void RunChallenge(bool& a_rbLevel, F const& a_fnRun)
    {
        CChallengeSticks oSticks;
        PlayLevel(a_rbLevel, &oSticks, [&](qCZ4Game& a_rGame, qCZ4GameScene& a_rScene) {
            qContentClock::CTestGameTime oClock(qContentClock::CTestGameTime::eStepped);
            if (!oClock.Installed())
                return;
            auto const fnFrames = [&](unsigned a_uMax, auto const& a_fnDone) {
                return FramesUntil(a_rGame, a_rScene, a_uMax, [&] {
                    oClock.Step(1.0 / 60.0);
                    if (m_fnEachFrame)
                        m_fnEachFrame();
                    return a_fnDone();
                });
            };
            a_fnRun(fnFrames, oSticks);
            m_fnEachFrame = nullptr;
        });
    }

    std::function<void()> m_fnEachFrame;  // called after every frame of the run, before its condition
};

namespace
{
// What a frame showed of the counter.
struct SCounterLook
{
    uint8_t m_u8State = 0xFF;
    uint32_t m_u32Value = 0;
    uint8_t m_u8Alpha = 0;
    float m_fSize = 0.0f;
    std::vector<int> m_vShown;       // the pool's models hung on the anchor and drawn, by their numeral
    bool m_bGeometriesAtAlpha = true;  // each shown model's geometry at the counter's alpha
    bool m_bMirrored = true;           // each shown model mirrored into the game scene
    CVector3 m_vLeader;
};

SCounterLook _qChallengeLook(CKHkCounter const& a_rCounter, IKHkHero const& a_rLeader)
{
    SCounterLook o;
    o.m_u8State = a_rCounter.GetState();
    o.m_u32Value = a_rCounter.m_uValue;
    o.m_u8Alpha = a_rCounter.m_uAlpha;
    o.m_fSize = a_rCounter.m_fDigitSize;
    o.m_vLeader = a_rLeader.ExtGetPos();
    CKNumber const* const pPool = a_rCounter.m_pNumber;
    bool const bAnchorShown = a_rCounter.m_pAnchor && !a_rCounter.m_pAnchor->IsHidden();
    for (uint8_t u8Slot : a_rCounter.m_aDigitSlots)
    {
        if (u8Slot == CKHkCounter::c_u8NoSlot || !pPool)
            continue;
        CSGLeaf const* const pNode = pPool->GetNode(u8Slot);
        if (!pNode || pNode->m_pParent != a_rCounter.m_pAnchor || pNode->IsHidden() || !bAnchorShown)
            continue;
        o.m_vShown.push_back(pPool->m_aNodes[u8Slot].m_u8DigitTag);
        auto const* const pModel = static_cast<CNode const*>(pNode);
        o.m_bGeometriesAtAlpha = o.m_bGeometriesAtAlpha && pModel->m_pFirstGeometry &&
                                 pModel->m_pFirstGeometry->m_Color.alpha == a_rCounter.m_uAlpha;
        o.m_bMirrored = o.m_bMirrored && pNode->m_pAdditionnalData;
    }
    return o;
}
}  // namespace

TEST_F(qCContentChallengeLevelTest, TheCounterShowsTwoAsCorlanWalksInAndCountsDownTheThrownEnemies)
{
    bool bLevel = false, bParts = false;
    std::vector<SCounterLook> vWalk;  // a look each frame of the walk
    SCounterLook oBefore, oFirst, oSecond;
    std::vector<SCounterLook> vEnding;  // from the second hit until the counter is done
    CVector3 vAnchor;
    float fSpinAfterHit = 0.0f, fUpAfterHit = 1.0f, fUpAtRest = 0.0f;
    unsigned auHits[2] = {}, auFull[2] = {};
    bool bCompleted = false, bLeftAfter = false;
    RunChallenge(bLevel, [&](auto const& a_fnFrames, CChallengeSticks& a_rSticks) {
        CKHkEnemyTarget* const pBoard = qContentMecaGroupHook<CKHkEnemyTarget>();
        CKHkCounter* const pCounter = pBoard ? pBoard->m_pCounter : nullptr;
        IKHkHero* const pCorlan = qContentLevelLeader();
        CKLoadingManager const* const pLoading = g_pYellowPages->GetLoadingManager();
        auto* const pSoldier = pLoading ? dynamic_cast<CKHkR5Enemy*>(pLoading->GetInstance(
                                              CKHkR5Enemy::c_uClassType, CKHkR5Enemy::c_uClassID, 0))
                                        : nullptr;
        bParts = pBoard && pCounter && pCounter->m_pNumber && pCounter->m_pAnchor && pCorlan && pSoldier &&
                 pBoard->GetSceneLeaf();
        if (!bParts)
            return;
        a_fnFrames(10, [] { return false; });
        // Outside the zone, a few metres from it: nothing shown yet.
        CVector3 const vStart(-3.5f, 0.0f, 5.5f), vEnd(-6.5f, 0.0f, 5.5f);
        pCorlan->ExtTeleport(vStart, CVector3(-1.0f, 0.0f, 0.0f));
        a_fnFrames(5, [] { return false; });
        oBefore = _qChallengeLook(*pCounter, *pCorlan);
        // He walks in under the stick.
        a_fnFrames(300, [&] {
            vWalk.push_back(_qChallengeLook(*pCounter, *pCorlan));
            CVector3 const vAt = pCorlan->ExtGetPos();
            a_rSticks.m_vStick = _qChallengeStickTowards(vAt, vEnd);
            return _qChallengeFlat(vAt, vEnd) < 0.1f;
        });
        a_rSticks.m_vStick = {};
        a_fnFrames(10, [] { return false; });
        vAnchor = CVector3(pCounter->m_pAnchor->WorldMatrix().pos);
        // Level 0's event logic listens to none of the board's triggers: a
        // test event stands in each, raised when the board fires it.
        kdoor::STestTrigger oHit(pBoard->m_oTriggerHit), oFull(pBoard->m_oTriggerFull);

        // Level 0's heroes cannot catch and throw an enemy yet: the soldier
        // thrown at the board touches it through the call the thrown enemy's
        // contact makes, and keeps touching it for two frames as it bounces off.
        CSGLeaf const* const pBoardNode = pBoard->GetSceneLeaf();
        for (int iThrow = 0; iThrow < 2; ++iThrow)
        {
            for (int iTouch = 0; iTouch < 2; ++iTouch)
            {
                pBoard->ExtEnemyTouched(pSoldier);
                a_fnFrames(1, [] { return false; });
            }
            auHits[iThrow] = oHit.Fired() ? 1u : 0u;
            auFull[iThrow] = oFull.Fired() ? 1u : 0u;
            if (iThrow == 0)
            {
                fSpinAfterHit = pBoard->m_fSpinAngle;
                fUpAfterHit = pBoardNode->LocalMatrix().up.y;
                a_fnFrames(150, [] { return false; });  // the soldier gone, the board at rest again
                oFirst = _qChallengeLook(*pCounter, *pCorlan);
                fUpAtRest = pBoardNode->LocalMatrix().up.y;
            }
        }
        oSecond = _qChallengeLook(*pCounter, *pCorlan);
        bCompleted = pBoard->IsCompleted();
        vEnding.push_back(oSecond);
        a_fnFrames(120, [&] {
            vEnding.push_back(_qChallengeLook(*pCounter, *pCorlan));
            return vEnding.back().m_u8State == CKHkCounter::eStateCompleted && vEnding.size() > 40;
        });
        // Walking out once completed changes nothing.
        pCorlan->ExtTeleport(vStart, CVector3(1.0f, 0.0f, 0.0f));
        a_fnFrames(10, [] { return false; });
        bLeftAfter = pCounter->GetState() == CKHkCounter::eStateCompleted && pBoard->m_uEnemiesLeft == 0 &&
                     !oHit.Fired();
    });
    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bParts) << "no board with its counter, pool and anchor, no leader or no soldier";

    // Waiting outside the zone: standing by, nothing shown.
    EXPECT_EQ(oBefore.m_u8State, CKHkCounter::eStateStandBy);
    EXPECT_TRUE(oBefore.m_vShown.empty());
    // The walk: nothing while outside the zone; from the frame after he
    // crosses its edge the "2" alone, fading in as he comes nearer, fully
    // shown before he stops; each model's geometry at the counter's alpha,
    // drawn through the bridge.
    ASSERT_FALSE(vWalk.empty());
    EXPECT_GT(vWalk.size(), 60u) << "he did not walk, or too fast";
    EXPECT_LT(_qChallengeFlat(vWalk.back().m_vLeader, CVector3(-6.5f, 0.0f, 5.5f)), 0.2f)
        << "he did not reach the place the stick walked him to";
    size_t uFirstShown = vWalk.size();
    for (size_t i = 0; i < vWalk.size(); ++i)
        if (!vWalk[i].m_vShown.empty() && uFirstShown == vWalk.size())
            uFirstShown = i;
    ASSERT_LT(uFirstShown, vWalk.size()) << "the counter never showed";
    ASSERT_GT(uFirstShown, 0u) << "shown before he walked";
    for (size_t i = 0; i < uFirstShown; ++i)
        EXPECT_NE(vWalk[i].m_u8State, CKHkCounter::eStateVisible) << "frame " << i;
    EXPECT_GT(vWalk[uFirstShown - 1].m_vLeader.x, qcch::c_afZoneMax[0] - 0.1f) << "not shown as he entered the zone";
    EXPECT_LT(vWalk[uFirstShown].m_vLeader.x, qcch::c_afZoneMax[0] + 0.1f) << "shown before the zone";
    EXPECT_LT(vWalk[uFirstShown].m_u8Alpha, 255) << "no fade in";
    EXPECT_GT(vWalk[uFirstShown].m_u8Alpha, 0);
    for (size_t i = uFirstShown; i < vWalk.size(); ++i)
    {
        SCounterLook const& r = vWalk[i];
        EXPECT_EQ(r.m_u8State, CKHkCounter::eStateVisible) << "frame " << i;
        EXPECT_EQ(r.m_vShown, std::vector<int>{2}) << "frame " << i;
        EXPECT_TRUE(r.m_bGeometriesAtAlpha) << "frame " << i;
        EXPECT_TRUE(r.m_bMirrored) << "frame " << i;
        EXPECT_FLOAT_EQ(r.m_fSize, qcch::c_fDigitSize) << "frame " << i;
        if (i > uFirstShown)
        {
            EXPECT_GE(r.m_u8Alpha, vWalk[i - 1].m_u8Alpha) << "frame " << i;
        }
    }
    EXPECT_EQ(vWalk.back().m_u8Alpha, 255);
    // The counter over the board's front.
    CVector3 const vBoard = _qChallengeVec(qcch::c_afBoardPos);
    EXPECT_NEAR(vAnchor.x, vBoard.x, 1e-4f);
    EXPECT_NEAR(vAnchor.y, vBoard.y + 1.5f, 1e-4f);
    EXPECT_NEAR(vAnchor.z, vBoard.z + 1.0f, 1e-4f);

    // The first enemy: one hit however long it touches, the board spins a
    // turn and comes back upright, the "1".
    EXPECT_EQ(auHits[0], 1u);
    EXPECT_EQ(auFull[0], 0u);
    EXPECT_GT(fSpinAfterHit, 5.0f) << "the board took no turn";
    EXPECT_LT(fUpAfterHit, 0.999f) << "the board did not turn";
    EXPECT_NEAR(fUpAtRest, 1.0f, 1e-4f) << "the board did not come back upright";
    EXPECT_EQ(oFirst.m_u8State, CKHkCounter::eStateVisible);
    EXPECT_EQ(oFirst.m_u32Value, 1u);
    EXPECT_EQ(oFirst.m_vShown, std::vector<int>{1});
    EXPECT_EQ(oFirst.m_u8Alpha, 255);
    // The second: hit and full; the counter ends, its "0" growing and
    // fading out after its delay, then done, nothing shown.
    EXPECT_EQ(auHits[1], 1u);
    EXPECT_EQ(auFull[1], 1u);
    EXPECT_TRUE(bCompleted);
    ASSERT_GT(vEnding.size(), 20u);
    EXPECT_EQ(oSecond.m_u8State, CKHkCounter::eStateEnding);
    EXPECT_EQ(oSecond.m_vShown, std::vector<int>{0});
    size_t uFaded = vEnding.size();
    for (size_t i = 1; i < vEnding.size(); ++i)
    {
        SCounterLook const& r = vEnding[i];
        SCounterLook const& rBefore = vEnding[i - 1];
        if (r.m_u8State != CKHkCounter::eStateEnding)
        {
            uFaded = std::min(uFaded, i);
            continue;
        }
        EXPECT_EQ(r.m_vShown, std::vector<int>{0}) << "ending frame " << i;
        EXPECT_LE(r.m_u8Alpha, rBefore.m_u8Alpha) << "ending frame " << i;
        EXPECT_TRUE(r.m_bGeometriesAtAlpha) << "ending frame " << i;
        // The 0.2 s delay at full alpha and size: 12 frames of a sixtieth
        // (or 13, as the float clock rounds) from the frame after the hit.
        if (i <= 10)
        {
            EXPECT_EQ(r.m_u8Alpha, 255) << "ending frame " << i;
            EXPECT_FLOAT_EQ(r.m_fSize, qcch::c_fDigitSize) << "ending frame " << i;
        }
        if (r.m_u8Alpha < rBefore.m_u8Alpha)
        {
            // A frame's fall is 900 a second: 15 a sixtieth (14 as the float clock rounds), to 0.
            if (r.m_u8Alpha > 0)
            {
                EXPECT_GE(int(rBefore.m_u8Alpha) - int(r.m_u8Alpha), 14) << "ending frame " << i;
            }
            EXPECT_LE(int(rBefore.m_u8Alpha) - int(r.m_u8Alpha), 15) << "ending frame " << i;
            EXPECT_GT(r.m_fSize, rBefore.m_fSize) << "ending frame " << i;
        }
    }
    ASSERT_LT(uFaded, vEnding.size()) << "the counter never ended";
    EXPECT_EQ(vEnding[uFaded - 1].m_u8Alpha, 0) << "it left the ending before it faded out";
    // The counter finished at the first of the second enemy's two touching
    // frames, before the first look: its 0.2 s (12 frames, or 13), 255 at
    // 15 a frame (17 frames, or 19 at 14), then the frame entering its end.
    EXPECT_GE(uFaded, 12u + 17u + 1u - 2u);
    EXPECT_LE(uFaded, 13u + 19u + 1u - 2u);
    for (size_t i = uFaded; i < vEnding.size(); ++i)
    {
        EXPECT_EQ(vEnding[i].m_u8State, CKHkCounter::eStateCompleted) << "ending frame " << i;
        EXPECT_TRUE(vEnding[i].m_vShown.empty()) << "ending frame " << i;
    }
    EXPECT_TRUE(bLeftAfter) << "leaving the zone once completed restarted the board or its counter";
}

namespace
{
// What the visits to the stone, the lever and the checkpoint showed.
struct SInputsRun
{
    bool m_bParts = false;
    // The stone.
    bool m_bOnStoneGround = false;     // Corlan stood on its ground
    bool m_bPressed = false;
    unsigned m_uLeader = 0, m_uReleasedOn = 0;     // its triggers fired as he walked onto it and stood there
    unsigned m_uLeaderLater = 0, m_uReleased = 0;  // and as he walked off
    float m_fPlatePressed = 1.0f, m_fPlateRisen = 1.0f;
    bool m_bRisen = false;
    // The lever.
    bool m_bLeverOffered = false;
    bool m_bLeverOn = false;     // switched on by the strike
    float m_fLeverSwing = 0.0f;  // its clip's furthest time
    float m_fLeverDuration = -1.0f;
    unsigned m_uLeverEvents = 0;
    float m_fLeverAtEnd = -1.0f;
    bool m_bLeverOffAtEnd = false;
    // The checkpoint.
    bool m_bOfferedBehind = true;   // a metre behind him
    bool m_bOfferedFacing = false;
    bool m_bSaved = false;          // the save asked at the game's spawn point
    bool m_bSavedBefore = true;     // asked before he used it
    bool m_bSpawnIsTheGames = false;
};

// Frames walking the leader under the stick towards a_vTo until he stands
// within 0.1 m of it on the ground, or a_uMax frames; the stick let go after.
template <class FFrames>
bool _qChallengeWalk(FFrames const& a_fnFrames, CChallengeSticks& a_rSticks, IKHkHero* a_pLeader,
                     CVector3 const& a_vTo, unsigned a_uMax)
{
    bool const bThere = a_fnFrames(a_uMax, [&] {
        a_rSticks.m_vStick = _qChallengeStickTowards(a_pLeader->ExtGetPos(), a_vTo);
        return _qChallengeFlat(a_pLeader->ExtGetPos(), a_vTo) < 0.1f;
    });
    a_rSticks.m_vStick = {};
    return bThere;
}
}  // namespace

TEST_F(qCContentChallengeLevelTest, TheStoneTheLeverAndTheCheckPointAnswerCorlan)
{
    bool bLevel = false;
    SInputsRun o;
    RunChallenge(bLevel, [&](auto const& a_fnFrames, CChallengeSticks& a_rSticks) {
        // The stone the heroes press, not the pushed things' plate.
        CKHkPressionStone* const pStone = qContentMecaGroupHook<CKHkPressionStone>(
            [](CKHkPressionStone const& r) { return (r.m_u32Flags & CKHkPressionStone::c_u32FlagByHeroes) != 0; });
        CKHkActivator* const pLever = qContentMecaGroupHook<CKHkActivator>();
        CKHkCheckPoint* const pCheckPoint = qContentMecaGroupHook<CKHkCheckPoint>();
        IKHkHero* const pCorlan = qContentLevelLeader();
        IKGameManager* const pK = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
        auto* const pManager =
            pK && pK->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pK) : nullptr;
        CAnimatedNode* const pLeverNode = pLever ? pLever->AnimatedNode() : nullptr;
        o.m_bParts = pStone && pStone->m_pPlate && pLever && pLeverNode && pLever->m_pHitVolume && pCheckPoint &&
                     pCorlan && pManager;
        if (!o.m_bParts)
            return;
        auto const fnOffered = [pManager] {
            uint32_t u32Priority = 0;
            return pManager->GetUsableObjectOffer(u32Priority);
        };

        // The stone: he walks onto it and stands there, then walks off.
        CVector3 const vStone = _qChallengeVec(qcch::c_afStonePos);
        pCorlan->ExtTeleport(CVector3(vStone.x + 2.0f, 0.0f, vStone.z), CVector3(-1.0f, 0.0f, 0.0f));
        a_fnFrames(5, [] { return false; });
        // Its triggers, looked at every frame, on it, then off it; test
        // events stand in them, as level 0's event logic listens to none.
        kdoor::STestTrigger oPressed(pStone->m_oTriggerLeader), oReleased(pStone->m_oTriggerReleased);
        bool bOff = false;
        m_fnEachFrame = [&] {
            bool const bLeader = oPressed.Fired();
            bool const bReleased = oReleased.Fired();
            (bOff ? o.m_uLeaderLater : o.m_uLeader) += bLeader ? 1u : 0u;
            (bOff ? o.m_uReleased : o.m_uReleasedOn) += bReleased ? 1u : 0u;
        };
        _qChallengeWalk(a_fnFrames, a_rSticks, pCorlan, vStone, 240);
        a_fnFrames(30, [] { return false; });
        o.m_bOnStoneGround = pCorlan->ExtGetGroundIfOnGround() == pStone->m_apGrounds[0];
        o.m_bPressed = pStone->IsPressed();
        o.m_fPlatePressed = pStone->m_pPlate->LocalMatrix().pos.y;
        bOff = true;
        _qChallengeWalk(a_fnFrames, a_rSticks, pCorlan, CVector3(vStone.x + 3.0f, 0.0f, vStone.z), 240);
        a_fnFrames(60, [] { return false; });
        m_fnEachFrame = nullptr;
        o.m_bRisen = !pStone->IsPressed();
        o.m_fPlateRisen = pStone->m_pPlate->LocalMatrix().pos.y;

        // The lever: he walks up to it, and it offers itself; he strikes it.
        // Level 0's heroes carry no attack volumes yet: the strike is his
        // fist's volume touching the lever's hit volume for a frame, as the
        // collision service would hang the pair on it.
        CVector3 const vLever = _qChallengeVec(qcch::c_afLeverPos);
        pCorlan->ExtTeleport(CVector3(vLever.x + 3.0f, 0.0f, vLever.z), CVector3(-1.0f, 0.0f, 0.0f));
        a_fnFrames(5, [] { return false; });
        _qChallengeWalk(a_fnFrames, a_rSticks, pCorlan, CVector3(vLever.x + 1.2f, 0.0f, vLever.z), 240);
        o.m_bLeverOffered = a_fnFrames(10, [&] { return fnOffered() == pLever; });
        kdoor::STestTrigger oOn(pLever->m_oTriggerOn);
        CKBoundingSphere oFist;
        oFist.m_ui16BVProperties = CKHkActivator::c_u16HittingVolume;
        oFist.m_pOwner = pCorlan;
        CVector3 const vKnob(vLever.x + 0.5f, 0.7f, vLever.z);
        kmeca::CTestPair oStrike(pLever->m_pHitVolume, &oFist, vKnob);
        pLever->m_pHitVolume->m_pCollisionResults = &oStrike;
        a_fnFrames(1, [] { return false; });
        if (pLever->m_pHitVolume->m_pCollisionResults == &oStrike)
            pLever->m_pHitVolume->m_pCollisionResults = nullptr;
        o.m_bLeverOn = pLever->IsOn() || pLeverNode->m_fTime > 0.0f;
        o.m_fLeverDuration = pLeverNode->GetCurrentAnimDuration();
        a_fnFrames(120, [&] {
            o.m_fLeverSwing = std::max(o.m_fLeverSwing, pLeverNode->m_fTime);
            o.m_uLeverEvents += oOn.Fired() ? 1u : 0u;
            return false;
        });
        o.m_fLeverAtEnd = pLeverNode->m_fTime;
        o.m_bLeverOffAtEnd = !pLever->IsOn();
        if (pLever->m_pHitVolume->m_pCollisionResults == &oStrike)
            pLever->m_pHitVolume->m_pCollisionResults = nullptr;

        // The checkpoint: back at the spawn point, he walks away from it
        // and stands with his back to it a metre from it: not offered; he
        // walks back towards it and it offers itself; he uses it: a save at
        // the game's spawn point is asked.
        CVector3 const vCheckPoint = _qChallengeVec(qcch::c_afCheckPointPos);
        pCorlan->ExtTeleport(CVector3(vCheckPoint.x, 0.0f, vCheckPoint.z + 0.5f), CVector3(0.0f, 0.0f, 1.0f));
        a_fnFrames(5, [] { return false; });
        _qChallengeWalk(a_fnFrames, a_rSticks, pCorlan, CVector3(vCheckPoint.x, 0.0f, vCheckPoint.z + 1.0f), 240);
        bool bOffered = false;
        a_fnFrames(10, [&] {
            bOffered = bOffered || fnOffered() == pCheckPoint;
            return false;
        });
        o.m_bOfferedBehind = bOffered;
        _qChallengeWalk(a_fnFrames, a_rSticks, pCorlan, CVector3(vCheckPoint.x, 0.0f, vCheckPoint.z + 2.0f), 240);
        _qChallengeWalk(a_fnFrames, a_rSticks, pCorlan, CVector3(vCheckPoint.x, 0.0f, vCheckPoint.z + 1.0f), 240);
        o.m_bOfferedFacing = a_fnFrames(10, [&] { return fnOffered() == pCheckPoint; });
        o.m_bSavedBefore = (pManager->m_u32RequestFlags & IKGameManager::c_u32RequestSaveGame) != 0;
        a_rSticks.m_u32Strokes = 1u << IKVirtualSticks::eKeyPunchHeld;
        a_fnFrames(1, [] { return false; });
        a_rSticks.m_u32Strokes = 0;
        a_fnFrames(2, [] { return false; });
        CKGameSpawnPoint const* const pGameSpawn =
            pManager->m_pNewGameState ? pManager->m_pNewGameState->m_pSpawnPoint : nullptr;
        o.m_bSpawnIsTheGames = pGameSpawn && pCheckPoint->m_pSpawnPoint == pGameSpawn;
        o.m_bSaved = (pManager->m_u32RequestFlags & IKGameManager::c_u32RequestSaveGame) &&
                     pManager->m_pSpawnPointToSave == pGameSpawn && pGameSpawn;
    });
    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(o.m_bParts) << "no stone with its plate, lever on its animated node with its volume, checkpoint, "
                               "leader or game manager";
    // The stone: pressed by him standing on its ground, its plate down, its
    // leader's trigger fired once; risen once he walked off, its risen trigger once.
    EXPECT_TRUE(o.m_bOnStoneGround) << "he did not stand on the stone's ground";
    EXPECT_TRUE(o.m_bPressed);
    EXPECT_EQ(o.m_uLeader, 1u);
    EXPECT_EQ(o.m_uReleasedOn, 0u);
    EXPECT_NEAR(o.m_fPlatePressed, qcch::c_fStoneDepth, 1e-5f);
    EXPECT_TRUE(o.m_bRisen);
    EXPECT_EQ(o.m_uLeaderLater, 0u);
    EXPECT_EQ(o.m_uReleased, 1u);
    EXPECT_FLOAT_EQ(o.m_fPlateRisen, 0.0f);
    // The lever: offered to him in front of it; struck on, it swings its
    // whole clip, fires its trigger once and swings back, off again.
    EXPECT_TRUE(o.m_bLeverOffered);
    EXPECT_TRUE(o.m_bLeverOn) << "the strike did not switch the lever on";
    EXPECT_FLOAT_EQ(o.m_fLeverDuration, qcch::LeverClips()[0].m_fDuration);
    EXPECT_FLOAT_EQ(o.m_fLeverSwing, o.m_fLeverDuration);
    EXPECT_EQ(o.m_uLeverEvents, 1u);
    EXPECT_FLOAT_EQ(o.m_fLeverAtEnd, 0.0f);
    EXPECT_TRUE(o.m_bLeverOffAtEnd);
    // The checkpoint: silent behind him, offered once he faces it, and used:
    // the save at the game's own spawn point.
    EXPECT_FALSE(o.m_bOfferedBehind) << "offered to a leader with his back to it";
    EXPECT_TRUE(o.m_bOfferedFacing);
    EXPECT_FALSE(o.m_bSavedBefore);
    EXPECT_TRUE(o.m_bSpawnIsTheGames) << "the checkpoint does not name the game's spawn point";
    EXPECT_TRUE(o.m_bSaved) << "using the checkpoint asked no save at its spawn point";
}
