// Level 0's passages as the program loads and plays them: the game file and
// level 0 through the bridge and the play state give the mechanism group its
// foldaway bridge, closed, with its planks folded under its foot; its open
// message unfolds the planks one after another, each carrying the ones after
// it, until the last rises and the bridge stands open, in the world too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentPassages.h"

namespace
{
namespace qcp = qContentPassages;

CKHkFoldawayBridge* _qPassagesLevelBridge()
{
    CKGrpMeca const* const pGroup = CKGrpMeca::GetLevelMecaGroup();
    for (IKHook* pHook = pGroup ? pGroup->m_pFirstHook : nullptr; pHook; pHook = pHook->m_pNext)
        if (pHook->IsKindOfClass(CKHkFoldawayBridge::c_uIdent))
            return static_cast<CKHkFoldawayBridge*>(pHook);
    return nullptr;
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

class qCContentPassagesLevelTest : public qCContentLevelTest
{
protected:
    qCContentPassagesLevelTest() { m_uFrameSleepMs = 16; }
};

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
        CKHkFoldawayBridge* const pBridge = bLevel ? _qPassagesLevelBridge() : nullptr;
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
