// Level 0's passages as the program loads and plays them: the game file and
// level 0 through the bridge and the play state give the mechanism group its
// foldaway bridge, closed, with its planks folded under its foot; its open
// message unfolds the planks one after another, each carrying the ones after
// it, until the last rises and the bridge stands open, in the world too.
// Corlan boards the cable car at its station and rides its 20 m cable to the
// end, jumps out onto the floor and is free again; the empty cabin runs back.
// At the toll, one helmet short, he is refused; with the price he pays, and
// the level's event logic opens the door and unfolds the bridge; he crosses
// the door's detector pair and it closes behind him once it lies behind the
// camera. The passages' models are in the tree and their geometries resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Door/CKHkDoor.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/KMeca/Toll/CKHkToll.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Common/Render/qGeometry.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentPassages.h"

namespace
{
namespace qcp = qContentPassages;

qCContentManifestAdd const s_oPassagesRows({
    {"KModels", qcp::c_szPlankModel, &qContentClassOf<qCGeometry>, "level 0's bridge planks"},
    {"KModels", qcp::c_szRailingModel, &qContentClassOf<qCGeometry>, "level 0's bridge railings"},
    {"KModels", qcp::c_szCabinModel, &qContentClassOf<qCGeometry>, "level 0's cable car cabin"},
    {"KModels", qcp::c_szBoothModel, &qContentClassOf<qCGeometry>, "level 0's toll booth"},
    {"KModels", qcp::c_szDoorModel, &qContentClassOf<qCGeometry>, "level 0's sliding door"},
});

IKHkHero* _qPassagesLevelHero(uint8_t a_u8Index)
{
    IKGameManager* const p = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    auto* const pManager =
        p && p->IsKindOfClass(IKCommonGameManager::c_uIdent) ? static_cast<IKCommonGameManager*>(p) : nullptr;
    IKGrpHero* const pGroup = pManager ? pManager->GetHeroGroup() : nullptr;
    return pGroup ? pGroup->ExtGetHero(a_u8Index) : nullptr;
}

CVector3 _qPassagesLocal(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf ? CVector3(a_pLeaf->LocalMatrix().pos) : CVector3(-99.0f, -99.0f, -99.0f);
}

CVector3 _qPassagesWorld(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf ? CVector3(a_pLeaf->WorldMatrix().pos) : CVector3(-99.0f, -99.0f, -99.0f);
}

// What a run of the bridge showed.
struct SBridgeRun
{
    uint8_t m_u8SegmentCount = 0;
    bool m_bAllParts = false;            // every plank and railing loaded
    bool m_bActivated = false;
    uint8_t m_u8StateBefore = 0xFF;
    std::vector<CVector3> m_vClosed;     // the planks' places before the message
    std::vector<uint8_t> m_vSegments;    // the segment unfolding, each once, in order
    bool m_bOneAtATime = true;           // the planks after the one unfolding stayed folded at its end
    std::string m_sMoved;                // the first that did not
    std::string m_sWorldBehind;          // the first frame a moving plank's world place lagged its local one
    uint8_t m_u8StateAfter = 0xFF;
    bool m_bOpen = false;
    std::vector<CVector3> m_vOpen;       // the planks' places at the end
    std::vector<CVector3> m_vRailings;   // the railings' places at the end
    std::vector<CVector3> m_vOpenWorld;      // the planks' places in the world at the end
    std::vector<CVector3> m_vRailingsWorld;  // the railings' places in the world at the end
    bool m_bChained = false;             // each plank under the one before, the first under the bridge's node
    CVector3 m_vFoot;                    // the bridge node's place in the world
};
}  // namespace

using qCContentPassagesLevelTest = qCContentSteppedLevelTest;

TEST_F(qCContentPassagesLevelTest, LevelZerosBridgeUnfoldsPlankByPlankOnItsMessage)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bBridge = false;
    SBridgeRun o;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        CKHkFoldawayBridge* const pBridge = bLevel ? qContentMecaGroupHook<CKHkFoldawayBridge>() : nullptr;
        bBridge = pBridge != nullptr;
        if (bBridge)
        {
            FramesUntil(oGame, oScene, 10, [] { return false; });
            o.m_u8SegmentCount = pBridge->m_u8SegmentCount;
            o.m_bAllParts = pBridge->m_pSegments != nullptr;
            for (uint8_t i = 0; o.m_bAllParts && i < pBridge->m_u8SegmentCount; ++i)
            {
                o.m_bAllParts = pBridge->m_pSegments[i].m_pPlank && pBridge->m_pSegments[i].m_pRailing;
                o.m_vClosed.push_back(_qPassagesLocal(pBridge->m_pSegments[i].m_pPlank));
            }
            o.m_bActivated = pBridge->IsActivated();
            o.m_u8StateBefore = pBridge->GetState();
            if (o.m_bAllParts)
            {
                uint8_t u8Any = 1;
                pBridge->MessageProc(CKHkFoldawayBridge::c_usOpen, &u8Any);
                FramesUntil(oGame, oScene, 600, [&] {
                    uint8_t const u8Seg = pBridge->m_u8CurrentSegment;
                    if (pBridge->GetState() == CKHkFoldawayBridge::eStateOpenning && u8Seg < pBridge->m_u8SegmentCount)
                    {
                        if (o.m_vSegments.empty() || o.m_vSegments.back() != u8Seg)
                            o.m_vSegments.push_back(u8Seg);
                        // Drawn and collided where it slid this frame: its parent's place plus its own.
                        CSGLeaf const* const pMoving = pBridge->m_pSegments[u8Seg].m_pPlank;
                        float const fWant = _qPassagesWorld(pMoving->m_pParent).z + _qPassagesLocal(pMoving).z;
                        if (o.m_sWorldBehind.empty() && std::fabs(_qPassagesWorld(pMoving).z - fWant) > 1e-4f)
                            o.m_sWorldBehind = "plank " + std::to_string(u8Seg) + " at world z " +
                                               std::to_string(_qPassagesWorld(pMoving).z) + " for " +
                                               std::to_string(fWant);
                        for (uint8_t i = uint8_t(u8Seg + 1); i < pBridge->m_u8SegmentCount; ++i)
                        {
                            CVector3 const v = _qPassagesLocal(pBridge->m_pSegments[i].m_pPlank);
                            if (o.m_bOneAtATime && v.z != 0.0f)
                                o.m_sMoved = "plank " + std::to_string(i) + " at z " + std::to_string(v.z) +
                                             " while plank " + std::to_string(u8Seg) + " unfolds";
                            o.m_bOneAtATime = o.m_bOneAtATime && v.z == 0.0f;
                        }
                    }
                    return pBridge->GetState() == CKHkFoldawayBridge::eStateOpen;
                });
                FramesUntil(oGame, oScene, 2, [] { return false; });
                o.m_u8StateAfter = pBridge->GetState();
                o.m_bOpen = pBridge->m_u8Open != 0;
                for (uint8_t i = 0; i < pBridge->m_u8SegmentCount; ++i)
                {
                    o.m_vOpen.push_back(_qPassagesLocal(pBridge->m_pSegments[i].m_pPlank));
                    o.m_vRailings.push_back(_qPassagesLocal(pBridge->m_pSegments[i].m_pRailing));
                    o.m_vOpenWorld.push_back(_qPassagesWorld(pBridge->m_pSegments[i].m_pPlank));
                    o.m_vRailingsWorld.push_back(_qPassagesWorld(pBridge->m_pSegments[i].m_pRailing));
                }
                CSGLeaf const* const pFoot = pBridge->GetSceneLeaf<CSGLeaf>();
                o.m_vFoot = pFoot ? CVector3(pFoot->WorldMatrix().pos) : CVector3();
                o.m_bChained = pFoot != nullptr;
                for (uint8_t i = 0; i < pBridge->m_u8SegmentCount; ++i)
                {
                    CSGLeaf const* const pParent = i == 0 ? pFoot : pBridge->m_pSegments[i - 1].m_pPlank;
                    o.m_bChained = o.m_bChained &&
                                   static_cast<CSGLeaf const*>(pBridge->m_pSegments[i].m_pPlank->m_pParent) == pParent &&
                                   static_cast<CSGLeaf const*>(pBridge->m_pSegments[i].m_pRailing->m_pParent) ==
                                       pBridge->m_pSegments[i].m_pPlank;
                }
            }
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();
    ExpectSteppedClock();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bBridge) << "no foldaway bridge in the mechanism group";
    ASSERT_EQ(o.m_u8SegmentCount, qcp::c_u8BridgeSegments);
    ASSERT_TRUE(o.m_bAllParts) << "a plank or railing did not load";
    EXPECT_TRUE(o.m_bActivated);
    EXPECT_EQ(o.m_u8StateBefore, CKHkFoldawayBridge::eStateStatic);
    // Closed, plank i rests at (0, 0, -0.2 i) under the one before it.
    for (uint8_t i = 0; i < qcp::c_u8BridgeSegments; ++i)
    {
        EXPECT_FLOAT_EQ(o.m_vClosed[i].y, 0.0f) << "plank " << int(i);
        EXPECT_FLOAT_EQ(o.m_vClosed[i].z, CKHkFoldawayBridge::c_fClosedPlankStep * float(i)) << "plank " << int(i);
    }
    // The message unfolds them one after another, the later ones still folded.
    EXPECT_EQ(o.m_vSegments, (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_TRUE(o.m_bOneAtATime) << o.m_sMoved;
    EXPECT_EQ(o.m_sWorldBehind, "");
    EXPECT_EQ(o.m_u8StateAfter, CKHkFoldawayBridge::eStateOpen);
    EXPECT_TRUE(o.m_bOpen);
    // Open: each plank a plank's length on from the one before, the last
    // risen, the railings up, each plank hanging under the one before.
    for (uint8_t i = 0; i < qcp::c_u8BridgeSegments; ++i)
    {
        bool const bLast = i + 1 == qcp::c_u8BridgeSegments;
        EXPECT_FLOAT_EQ(o.m_vOpen[i].z, qcp::c_fPlankLength) << "plank " << int(i);
        EXPECT_FLOAT_EQ(o.m_vOpen[i].y, bLast ? qcp::c_fLastPlankRise : 0.0f) << "plank " << int(i);
        EXPECT_FLOAT_EQ(o.m_vRailings[i].y, qcp::c_fRailingHeight) << "railing " << int(i);
    }
    EXPECT_TRUE(o.m_bChained) << "a plank not under the one before it, or a railing not under its plank";
    EXPECT_NEAR(o.m_vFoot.x, qcp::c_afBridgePos[0], 1e-4f);
    EXPECT_NEAR(o.m_vFoot.y, qcp::c_afBridgePos[1], 1e-4f);
    EXPECT_NEAR(o.m_vFoot.z, qcp::c_afBridgePos[2], 1e-4f);
    // The frames' own update carried the moves into the world: the planks
    // reach out a plank's length each from the foot, the last risen, the
    // railings standing on them (what is drawn and collides).
    for (uint8_t i = 0; i < qcp::c_u8BridgeSegments; ++i)
    {
        bool const bLast = i + 1 == qcp::c_u8BridgeSegments;
        float const fY = qcp::c_afBridgePos[1] + (bLast ? qcp::c_fLastPlankRise : 0.0f);
        float const fZ = qcp::c_afBridgePos[2] + qcp::c_fPlankLength * float(i + 1);
        EXPECT_NEAR(o.m_vOpenWorld[i].x, qcp::c_afBridgePos[0], 1e-4f) << "plank " << int(i);
        EXPECT_NEAR(o.m_vOpenWorld[i].y, fY, 1e-4f) << "plank " << int(i);
        EXPECT_NEAR(o.m_vOpenWorld[i].z, fZ, 1e-4f) << "plank " << int(i);
        EXPECT_NEAR(o.m_vRailingsWorld[i].y, fY + qcp::c_fRailingHeight, 1e-4f) << "railing " << int(i);
        EXPECT_NEAR(o.m_vRailingsWorld[i].z, fZ, 1e-4f) << "railing " << int(i);
    }
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}

namespace
{
// What a ride on the cable car showed.
struct SCarRun
{
    bool m_bParts = false;             // cabin, seat, entry point and a flagged cable
    float m_fLength = 0.0f;            // the cable's
    float m_fFirstFlag = -1.0f;
    uint8_t m_u8StateBefore = 0xFF;
    CVector3 m_vStation;               // the car's node before the ride
    unsigned m_uUse = 99;              // the car's answer to Corlan's use
    std::vector<uint8_t> m_vStates;    // each state the car went through, once per stay
    bool m_bSeated = false;            // Corlan hung under the cabin while it moved
    float m_fRiderLowest = 99.0f;      // his lowest height while seated
    float m_fEndPos = -1.0f;           // the cable position where the jump began
    CVector3 m_vCarAtEnd;              // the car's node there
    bool m_bReleased = false;          // no rider, control and animation given back
    CVector3 m_vLanded;                // Corlan once the car let him go
    float m_fBackPos = -1.0f;          // the cable position once the car was back in state 0
    CVector3 m_vStanding;              // Corlan half a second later
};

CVector3 _qPassagesVec(float const (&a_af)[3])
{
    return CVector3(a_af[0], a_af[1], a_af[2]);
}
}  // namespace

TEST_F(qCContentPassagesLevelTest, CorlanBoardsTheCableCarAndRidesItToTheEndOfTheCable)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bCar = false;
    SCarRun o;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        CKHkTelepher* const pCar = bLevel ? qContentMecaGroupHook<CKHkTelepher>() : nullptr;
        IKHkHero* const pCorlan = _qPassagesLevelHero(qcp::c_u8CarRider);
        bCar = pCar && pCorlan;
        if (bCar)
        {
            FramesUntil(oGame, oScene, 10, [] { return false; });
            o.m_bParts = pCar->m_pCabin && pCar->m_pSeatHotSpot && pCar->m_pEntryHotSpot && pCar->m_pPath &&
                         pCar->m_pPath->m_pPath && pCar->FirstFlagTime(o.m_fFirstFlag);
            o.m_fLength = pCar->PathLength();
            o.m_u8StateBefore = pCar->GetState();
            CSGLeaf const* const pNode = pCar->GetSceneLeaf<CSGLeaf>();
            o.m_vStation = pNode ? CVector3(pNode->WorldMatrix().pos) : CVector3(-99.0f, -99.0f, -99.0f);
            if (o.m_bParts && pNode)
            {
                // Corlan stands a metre from the entry point and takes the
                // car's offer: he walks in, is seated and carried.
                CVector3 vEntry;
                pCar->m_pEntryHotSpot->ComputeHotSpotWorldPosition(vEntry);
                pCorlan->ExtTeleport(CVector3(vEntry.x + 1.0f, 0.0f, vEntry.z), CVector3(-1.0f, 0.0f, 0.0f));
                FramesUntil(oGame, oScene, 2, [] { return false; });
                o.m_uUse = pCar->MessageProc(CKHkTelepher::c_usUse, pCorlan);
                o.m_vStates.push_back(pCar->GetState());
                FramesUntil(oGame, oScene, 2400, [&] {
                    uint8_t const u8State = pCar->GetState();
                    if (o.m_vStates.back() != u8State)
                        o.m_vStates.push_back(u8State);
                    CSGLeaf const* const pRider = pCorlan->ExtGetMovable();
                    if (u8State == CKHkTelepher::eStateMove && pRider && pCar->m_pHero == pCorlan &&
                        pRider->m_pParent == pCar->m_pCabin)
                    {
                        o.m_bSeated = true;
                        o.m_fRiderLowest = std::min(o.m_fRiderLowest, pRider->WorldMatrix().pos.y);
                    }
                    if (u8State == CKHkTelepher::eStateJumpFromNacelle && o.m_fEndPos < 0.0f)
                    {
                        o.m_fEndPos = pCar->m_fPathPos;
                        o.m_vCarAtEnd = pNode->LocalMatrix().pos;
                    }
                    if (u8State == CKHkTelepher::eStateJumpFromNacelle && !pCar->m_pHero && !o.m_bReleased)
                    {
                        o.m_bReleased = !pCorlan->ExtGetDynamicControl() && !pCorlan->ExtGetAnimControl();
                        o.m_vLanded = pCorlan->ExtGetPos();
                    }
                    return o.m_vStates.size() > 1 && u8State == CKHkTelepher::eStateOff;
                });
                o.m_fBackPos = pCar->m_fPathPos;
                FramesUntil(oGame, oScene, 30, [] { return false; });
                o.m_vStanding = pCorlan->ExtGetPos();
            }
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();
    ExpectSteppedClock();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bCar) << "no cable car in the mechanism group, or no Corlan";
    ASSERT_TRUE(o.m_bParts) << "the car lacks its cabin, seat, entry point or flagged cable";
    EXPECT_NEAR(o.m_fLength, 20.0f, 1e-4f);
    EXPECT_FLOAT_EQ(o.m_fFirstFlag, qcp::c_fCableFirstFlag);
    EXPECT_EQ(o.m_u8StateBefore, CKHkTelepher::eStateOff);
    CVector3 const vStart = _qPassagesVec(qcp::c_afCableStart), vEnd = _qPassagesVec(qcp::c_afCableEnd);
    EXPECT_NEAR(o.m_vStation.x, vStart.x, 1e-4f);
    EXPECT_NEAR(o.m_vStation.y, vStart.y, 1e-4f);
    EXPECT_NEAR(o.m_vStation.z, vStart.z, 1e-4f);
    // Boarding, the ride, the jump out, then the empty cabin back home.
    EXPECT_EQ(o.m_uUse, 0u);
    EXPECT_EQ(o.m_vStates, (std::vector<uint8_t>{CKHkTelepher::eStateEnterIntoCabin, CKHkTelepher::eStateMove,
                                                 CKHkTelepher::eStateJumpFromNacelle, CKHkTelepher::eStateOff}));
    EXPECT_TRUE(o.m_bSeated) << "Corlan did not hang under the cabin while it moved";
    EXPECT_LT(o.m_fRiderLowest, vStart.y) << "the rider was not carried under the cable";
    EXPECT_GT(o.m_fRiderLowest, 0.5f) << "the rider was not carried above the floor";
    // He rode to the end of the cable.
    EXPECT_NEAR(o.m_fEndPos, o.m_fLength, 1e-4f);
    EXPECT_NEAR(o.m_vCarAtEnd.x, vEnd.x, 1e-3f);
    EXPECT_NEAR(o.m_vCarAtEnd.y, vEnd.y, 1e-3f);
    EXPECT_NEAR(o.m_vCarAtEnd.z, vEnd.z, 1e-3f);
    // The jump put him on the floor at its target, free.
    EXPECT_TRUE(o.m_bReleased) << "the car kept Corlan's control";
    CVector3 const vTarget = _qPassagesVec(qcp::c_afCarJumpTarget);
    EXPECT_NEAR(o.m_vLanded.x, vTarget.x, 0.05f);
    EXPECT_NEAR(o.m_vLanded.y, vTarget.y, 0.05f);
    EXPECT_NEAR(o.m_vLanded.z, vTarget.z, 0.05f);
    // Half a second on he still stands there, on the floor: gravity keeps a
    // free hero down whatever speed the jump's last frame left him.
    EXPECT_NEAR(o.m_vStanding.x, vTarget.x, 0.1f);
    EXPECT_NEAR(o.m_vStanding.y, 0.0f, 0.1f);
    EXPECT_NEAR(o.m_vStanding.z, vTarget.z, 0.1f);
    EXPECT_FLOAT_EQ(o.m_fBackPos, 0.0f) << "the empty cabin did not run back to the station";
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}

namespace
{
// What a visit to the toll and the door showed.
struct STollRun
{
    bool m_bParts = false;                 // toll, door, bridge, Corlan and the money
    uint8_t m_u8TollState = 0xFF;          // before the visit
    bool m_bDoorDetectorOn = false;
    float m_fDoorBefore = -1.0f;           // its opening
    bool m_bOfferedShort = false;          // offered as the usable object, one helmet short
    std::vector<uint8_t> m_vRefusedStates; // the toll's states through the refused use
    uint32_t m_u32MoneyRefused = 0;        // the money after it
    float m_fDoorRefused = -1.0f;
    bool m_bOpenRefused = true;
    bool m_bOfferedPaying = false;
    std::vector<uint8_t> m_vPaidStates;
    uint32_t m_u32MoneyPaid = 99;
    bool m_bTollOpen = false;
    bool m_bDoorOpen = false;              // reached its opening distance
    bool m_bBridgeOpen = false;
    bool m_bOfferedOpen = false;           // offered again once open (it must not be)
    uint8_t m_u8SituationInB = 0xFF;       // the door's situation once Corlan crossed into zone B
    bool m_bClosePending = false;          // waiting to lie behind the camera
    float m_fDoorAfterCrossing = -1.0f;    // still open right after the crossing
    bool m_bDoorClosed = false;            // once he walked away
};

// Frames until the toll leaves and comes back to its first state, its
// states recorded; the action pressed on the first frame.
template <class FFrames>
void _qPassagesUseToll(CKHkToll* a_pToll, IKHkHero* a_pLeader, std::vector<uint8_t>& a_rvStates, FFrames const& a_fnFrames)
{
    // The toll reads the leader's action before the hero's own update takes
    // the key of the frame (the mechanism group updates first): pressed here
    // as the key would.
    a_pLeader->m_u32ControlFlags |= IKHkHero::eCtrlStickAction;
    a_rvStates.push_back(a_pToll->GetState());
    a_fnFrames(900u, [&] {
        uint8_t const u8State = a_pToll->GetState();
        if (a_rvStates.back() != u8State)
            a_rvStates.push_back(u8State);
        return a_rvStates.size() > 1 && u8State == CKHkToll::eStateStatique;
    });
}
}  // namespace

TEST_F(qCContentPassagesLevelTest, CorlanPaysTheTollWhoseTriggerOpensTheDoorAndUnfoldsTheBridge)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false;
    STollRun o;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        auto fnFrames = [&](unsigned a_uMax, auto const& a_fnDone) { return FramesUntil(oGame, oScene, a_uMax, a_fnDone); };
        CKHkToll* const pToll = bLevel ? qContentMecaGroupHook<CKHkToll>() : nullptr;
        CKHkDoor* const pDoor = bLevel ? qContentMecaGroupHook<CKHkDoor>() : nullptr;
        CKHkFoldawayBridge* const pBridge = bLevel ? qContentMecaGroupHook<CKHkFoldawayBridge>() : nullptr;
        IKHkHero* const pCorlan = _qPassagesLevelHero(0);
        IKGameManager* const pK = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
        auto* const pManager =
            pK && pK->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pK) : nullptr;
        CKR5GameStructure* const pStructure = pManager ? pManager->GetR5GameStructure() : nullptr;
        o.m_bParts = pToll && pDoor && pBridge && pCorlan && pStructure;
        if (o.m_bParts)
        {
            FramesUntil(oGame, oScene, 10, [] { return false; });
            o.m_u8TollState = pToll->GetState();
            o.m_bDoorDetectorOn = (pDoor->m_u32Flags & CKHkDoor::eDetectorOn) != 0;
            o.m_fDoorBefore = pDoor->m_fOpening;
            auto fnOffered = [&] {
                uint32_t u32Priority = 0;
                return pManager->GetUsableObjectOffer(u32Priority) == pToll;
            };
            CVector3 const vUse = _qPassagesVec(qcp::c_afTollUsePlace);
            CVector3 const vFacingBooth(0.0f, 0.0f, -1.0f);

            // One helmet short: refused, nothing taken, nothing opened.
            pStructure->m_uHelmets = qcp::c_u32TollPrice - 1;
            pCorlan->ExtTeleport(vUse, vFacingBooth);
            o.m_bOfferedShort = FramesUntil(oGame, oScene, 30, fnOffered);
            _qPassagesUseToll(pToll, pCorlan, o.m_vRefusedStates, fnFrames);
            FramesUntil(oGame, oScene, 5, [] { return false; });
            o.m_u32MoneyRefused = pStructure->m_uHelmets;
            o.m_fDoorRefused = pDoor->m_fOpening;
            o.m_bOpenRefused = pToll->m_bOpen != 0;

            // Exactly the price: paid; the trigger opens the door and unfolds the bridge.
            // A teleported hero at rest turns back to the way he last wanted
            // to go: put in front of the booth again, facing it.
            pStructure->m_uHelmets = qcp::c_u32TollPrice;
            pCorlan->ExtTeleport(vUse, vFacingBooth);
            o.m_bOfferedPaying = FramesUntil(oGame, oScene, 30, fnOffered);
            _qPassagesUseToll(pToll, pCorlan, o.m_vPaidStates, fnFrames);
            o.m_u32MoneyPaid = pStructure->m_uHelmets;
            o.m_bTollOpen = pToll->m_bOpen != 0;
            FramesUntil(oGame, oScene, 900, [&] {
                o.m_bDoorOpen = pDoor->m_fOpening == pDoor->m_fOpeningDistance;
                o.m_bBridgeOpen = pBridge->GetState() == CKHkFoldawayBridge::eStateOpen;
                return o.m_bDoorOpen && o.m_bBridgeOpen;
            });
            o.m_bOfferedOpen = FramesUntil(oGame, oScene, 20, fnOffered);

            // Through the door: into zone A, on into zone B, then away.
            pCorlan->ExtTeleport(CVector3(6.0f, 0.0f, -7.5f), CVector3(1.0f, 0.0f, 0.0f));
            FramesUntil(oGame, oScene, 5, [] { return false; });
            pCorlan->ExtTeleport(CVector3(7.0f, 0.0f, -7.5f), CVector3(1.0f, 0.0f, 0.0f));
            FramesUntil(oGame, oScene, 5, [] { return false; });
            o.m_u8SituationInB = pDoor->GetSituation();
            o.m_bClosePending = (pDoor->m_u32Flags & CKHkDoor::eCloseBehindCamera) != 0;
            o.m_fDoorAfterCrossing = pDoor->m_fOpening;
            pCorlan->ExtTeleport(CVector3(8.0f, 0.0f, 8.0f), CVector3(0.0f, 0.0f, 1.0f));
            o.m_bDoorClosed = FramesUntil(oGame, oScene, 600, [&] { return pDoor->m_fOpening == 0.0f; });
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();
    ExpectSteppedClock();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(o.m_bParts) << "no toll, door or bridge in the mechanism group, no Corlan or no game structure";
    EXPECT_EQ(o.m_u8TollState, CKHkToll::eStateStatique);
    EXPECT_TRUE(o.m_bDoorDetectorOn) << "the door's detector logic is not on by default";
    EXPECT_EQ(o.m_fDoorBefore, 0.0f);
    std::vector<uint8_t> const vRound = {CKHkToll::eStateStatique, CKHkToll::eStateOpenWindow, CKHkToll::eStateSpeek,
                                         CKHkToll::eStateCloseWindow, CKHkToll::eStateStatique};
    // Refused: the window opens, the refusal is spoken, it closes; the money
    // stays, the door stays shut and the toll stays usable.
    EXPECT_TRUE(o.m_bOfferedShort) << "the toll was not offered to Corlan in front of it";
    EXPECT_EQ(o.m_vRefusedStates, vRound);
    EXPECT_EQ(o.m_u32MoneyRefused, qcp::c_u32TollPrice - 1);
    EXPECT_EQ(o.m_fDoorRefused, 0.0f);
    EXPECT_FALSE(o.m_bOpenRefused);
    // Paid with exactly the price: withdrawn, open, never offered again; the
    // event logic opened the door and unfolded the bridge.
    EXPECT_TRUE(o.m_bOfferedPaying) << "the refused toll was not usable again";
    EXPECT_EQ(o.m_vPaidStates, vRound);
    EXPECT_EQ(o.m_u32MoneyPaid, 0u);
    EXPECT_TRUE(o.m_bTollOpen);
    EXPECT_TRUE(o.m_bDoorOpen) << "the toll's trigger did not open the door";
    EXPECT_TRUE(o.m_bBridgeOpen) << "the toll's trigger did not unfold the bridge";
    EXPECT_FALSE(o.m_bOfferedOpen) << "an open toll was offered";
    // Crossing the pair from A into B asks the door to close once it lies
    // behind the camera; it is still open beside him, and closes once he is away.
    EXPECT_EQ(o.m_u8SituationInB, CKHkDoor::eAToB);
    EXPECT_TRUE(o.m_bClosePending);
    EXPECT_EQ(o.m_fDoorAfterCrossing, qcp::c_fDoorOpening);
    EXPECT_TRUE(o.m_bDoorClosed) << "the door did not close behind Corlan";
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}
