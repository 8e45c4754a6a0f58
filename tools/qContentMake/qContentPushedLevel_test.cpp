// Level 0's pushed things as the program loads and plays them: the game file
// and level 0 through the bridge and the play state give the mechanism group
// its block at the start of its path, the pressure plate at the path's end,
// the tank with its water at the bottom and the bomb lying in the yard.
// Corlan walks up behind the block with the stick pushed into it, takes it,
// is put at his place and pushes it along its path onto the plate; the
// plate sinks under it and its trigger raises the tank's water to the top,
// the surfaces fading in as they rise. The yard's models are in the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Common/Render/qGeometry.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "tools/qContentMake/qContentClock_testutil.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentPushed.h"

namespace
{
namespace qcpu = qContentPushed;

qCContentManifestAdd const s_oPushedRows({
    {"KModels", qcpu::c_szYardModel, &qContentClassOf<qCGeometry>, "level 0's pushing yard"},
    {"KModels", qcpu::c_szBlocModel, &qContentClassOf<qCGeometry>, "level 0's movable block"},
    {"KModels", qcpu::c_szPlateModel, &qContentClassOf<qCGeometry>, "level 0's pressure plate"},
    {"KModels", qcpu::c_szTankModel, &qContentClassOf<qCGeometry>, "level 0's water tank"},
    {"KModels", qcpu::c_szBombModel, &qContentClassOf<qCGeometry>, "level 0's push bomb"},
    {"KModels", qcpu::c_szArrowModel, &qContentClassOf<qCGeometry>, "level 0's push bomb arrow"},
});

CVector3 _qPushedWorld(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf ? CVector3(a_pLeaf->WorldMatrix().pos) : CVector3(-99.0f, -99.0f, -99.0f);
}

CVector3 _qPushedVec(float const (&a_af)[3])
{
    return CVector3(a_af[0], a_af[1], a_af[2]);
}

float _qPushedWaterLine(ICollisionMesh const* a_pMesh)
{
    float f = -99.0f;
    if (a_pMesh && a_pMesh->IsKindOfClass(CGround::c_uIdent))
        std::memcpy(&f, &static_cast<CGround const*>(a_pMesh)->m_ui32Value, 4);
    return f;
}

// The player's stick, held so that the leader's wanted direction is a
// world direction whatever way the camera looks: the leader turns the
// stick's screen direction by the camera's heading.
class CWorldStick : public IKVirtualSticks
{
public:
    CVector2 GetStickPosition(unsigned a_uStick) const override
    {
        return a_uStick == c_uHeroStick ? m_vStick : CVector2{};
    }
    void Aim(CVector3 const& a_vWorld, CKSrvCamera const* a_pCamera)
    {
        if (a_vWorld.x == 0.0f && a_vWorld.z == 0.0f)
        {
            m_vStick = {};
            return;
        }
        CVector3 vScreen(0.0f, 0.0f, 1.0f);
        TurnDirectionXZ(vScreen, GetMinYAngleBetweenVectors(a_pCamera->m_vCurrentAt, a_vWorld));
        m_vStick = {-vScreen.x, -vScreen.z};  // the hero reads each axis with its sign turned
    }
    CVector2 m_vStick;
};

// What a push of the block and its water showed.
struct SPushRun
{
    bool m_bParts = false;             // block, plate, tank, bomb, leader and camera
    bool m_bClock = false;             // the game's clock taken over
    // At rest after the load.
    uint8_t m_u8BlocState = 0xFF;
    bool m_bBlocAtStart = false;
    CVector3 m_vBlocStart;
    float m_fPathLength = -1.0f;
    unsigned m_uPlaces = 0;
    bool m_bPlateUp = false;
    float m_fWaterBefore = -1.0f;
    float m_fWaterLineBefore = -1.0f;
    unsigned m_uAlphaBefore = 999;
    uint8_t m_u8BombState = 0xFF;
    CVector3 m_vBomb;
    bool m_bBombShown = false;
    bool m_bBombOnGround = false;
    // The push.
    float m_fStickDot = -2.0f;          // the leader's stick against the block's way, before he took it
    std::vector<uint8_t> m_vStates;     // each state the block went through, once per stay
    bool m_bHeld = false;               // his node hung on the block's back place while it slid
    float m_fTopSpeed = 0.0f;
    std::vector<float> m_vHeights;      // the water's height each frame it moved
    std::vector<unsigned> m_vAlphas;    // a surface's geometry alpha those frames
    // The end.
    bool m_bBlocAtFinish = false;
    CVector3 m_vBlocEnd;
    bool m_bLeaderFree = false;
    bool m_bPlatePressed = false;
    IKHkMeca* m_pPresser = nullptr;
    IKHkMeca* m_pBloc = nullptr;
    float m_fPlateY = 99.0f;
    bool m_bAtTop = false;
    float m_fWaterAfter = -1.0f;
    float m_fWaterLineAfter = -1.0f;
    float m_afSurfaceY[2] = {-1.0f, -1.0f};
    unsigned m_uAlphaAfter = 999;
    bool m_bTranslucent = false;
    unsigned m_uFrames = 0;
};

class qCContentPushedLevelTest : public qCContentLevelTest
{
};
}  // namespace

TEST_F(qCContentPushedLevelTest, TheBlockPushedOntoThePlateRaisesTheTanksWater)
{
    bool bLevel = false;
    SPushRun o;
    CWorldStick oStick;
    PlayLevel(bLevel, &oStick, [&](qCZ4Game& a_rGame, qCZ4GameScene& a_rScene) {
        CKHkMovableBloc* const pBloc = qContentMecaGroupHook<CKHkMovableBloc>();
        CKHkPressionStone* const pPlate = qContentMecaGroupHook<CKHkPressionStone>();
        CKHkWaterWork* const pWork = qContentMecaGroupHook<CKHkWaterWork>();
        CKHkPushBomb* const pBomb = qContentMecaGroupHook<CKHkPushBomb>();
        IKHkHero* const pLeader = qContentLevelLeader();
        CKSrvCamera const* const pCamera = g_pYellowPages->GetServiceCamera();
        o.m_bParts = pBloc && pPlate && pWork && pBomb && pLeader && pCamera && pBloc->m_pPath &&
                     pBloc->m_pPath->m_pPath && pWork->m_uNodeCount == 2 && pWork->m_uGroundCount == 1 &&
                     pWork->m_apWaterNodes[0] && pWork->m_apWaterNodes[0]->m_pFirstGeometry;
        if (!o.m_bParts)
            return;
        FramesUntil(a_rGame, a_rScene, 10, [] { return false; });
        o.m_u8BlocState = pBloc->GetState();
        o.m_bBlocAtStart = pBloc->IsAtStartPosition(0);
        o.m_vBlocStart = _qPushedWorld(pBloc->GetSceneLeaf());
        o.m_fPathLength = pBloc->m_pPath->m_pPath->GetTotalLenght();
        o.m_uPlaces = pBloc->m_uHotSpotCount;
        o.m_bPlateUp = !pPlate->IsPressed() && pPlate->m_fDepth == 0.0f;
        o.m_fWaterBefore = pWork->m_fHeight;
        o.m_fWaterLineBefore = _qPushedWaterLine(pWork->m_apWaterGrounds[0]);
        o.m_uAlphaBefore = pWork->m_apWaterNodes[0]->m_pFirstGeometry->m_Color.alpha;
        o.m_u8BombState = pBomb->GetState();
        o.m_vBomb = _qPushedWorld(pBomb->GetSceneLeaf());
        o.m_bBombShown = pBomb->GetSceneLeaf() && !pBomb->GetSceneLeaf()->IsHidden();
        o.m_bBombOnGround = pBomb->ExtGetGroundIfOnGround() != nullptr;

        // The game's clock taken over where it stood: a sixtieth of a second a frame from here.
        qContentClock::CTestGameTime oClock(qContentClock::CTestGameTime::eStepped);
        o.m_bClock = oClock.Installed();

        // Corlan a little behind the block, facing along its path, the
        // stick pushed that way: he is offered it, takes it and pushes.
        CVector3 const vWay(0.0f, 0.0f, 1.0f);
        CVector3 const vStart = _qPushedVec(qcpu::c_afBlocStart);
        pLeader->ExtTeleport(CVector3(vStart.x, 0.0f, vStart.z - qcpu::c_fBlocHalf - 0.8f), vWay);
        oStick.Aim(vWay, pCamera);
        CSGHotSpot const* const pBack = pBloc->m_aHotSpots[0].m_pHotSpot;
        bool bOver = false, bLetGo = false;
        FramesUntil(a_rGame, a_rScene, 1200, [&] {
            ++o.m_uFrames;
            uint8_t const u8State = pBloc->GetState();
            if (o.m_vStates.empty() || o.m_vStates.back() != u8State)
                o.m_vStates.push_back(u8State);
            if (!pLeader->ExtGetExternController() && o.m_vStates.size() == 1)
                o.m_fStickDot = pLeader->ExtGetJoyDir().x * vWay.x + pLeader->ExtGetJoyDir().z * vWay.z;
            CSGLeaf const* const pNode = pLeader->ExtGetMovable();
            if (u8State == CKHkMovableBloc::eStateMoving && pNode && pBack && pNode->m_pParent == pBack->m_pNode)
                o.m_bHeld = true;
            o.m_fTopSpeed = std::max(o.m_fTopSpeed, pBloc->m_oProgress.m_fSpeed);
            if (pWork->m_uMove != CKHkWaterWork::eStill || (pWork->m_bAtMax && !bOver))
            {
                o.m_vHeights.push_back(pWork->m_fHeight);
                o.m_vAlphas.push_back(pWork->m_apWaterNodes[0]->m_pFirstGeometry->m_Color.alpha);
                bOver = pWork->m_bAtMax != 0;
            }
            // Held along the way as the camera turns; half-way along, let go:
            // the block slides on to its end.
            bLetGo = bLetGo ||
                     (u8State == CKHkMovableBloc::eStateMoving && pBloc->m_fAbscissa >= 0.5f * qcpu::c_fBlocPath);
            oStick.Aim(bLetGo ? CVector3() : vWay, pCamera);
            oClock.Step(1.0 / 60.0);
            return bOver;
        });
        o.m_bBlocAtFinish = pBloc->IsAtFinishPosition(0);
        o.m_vBlocEnd = _qPushedWorld(pBloc->GetSceneLeaf());
        o.m_bLeaderFree = !pLeader->ExtGetExternController() && !pLeader->ExtGetDynamicControl() &&
                          !pLeader->ExtGetAnimControl();
        o.m_bPlatePressed = pPlate->IsPressed();
        o.m_pPresser = pPlate->m_pPressingMeca;
        o.m_pBloc = pBloc;
        o.m_fPlateY = pPlate->m_pPlate && pPlate->m_pPlate->IsKindOfClass(CSGLeaf::c_uIdent)
                          ? _qPushedWorld(static_cast<CSGLeaf const*>(pPlate->m_pPlate)).y
                          : 99.0f;
        o.m_bAtTop = pWork->ACCES_IsMaxLevel(0);
        o.m_fWaterAfter = pWork->m_fHeight;
        o.m_fWaterLineAfter = _qPushedWaterLine(pWork->m_apWaterGrounds[0]);
        for (unsigned i = 0; i < 2; ++i)
            o.m_afSurfaceY[i] = _qPushedWorld(pWork->m_apWaterNodes[i]).y;
        CGeometry const* const pSurface = pWork->m_apWaterNodes[0]->m_pFirstGeometry;
        o.m_uAlphaAfter = pSurface->m_Color.alpha;
        o.m_bTranslucent = (pSurface->m_ui32RenderingFlags & CGeometry::c_u32AlphaBit) != 0;
    });

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(o.m_bParts) << "no block, plate, tank with its two surfaces and ground, or bomb in the mechanism "
                               "group, or no leader or camera";
    ASSERT_TRUE(o.m_bClock) << "no game clock to take over";
    // At rest: the block at its path's start, two places to push from; the
    // plate up; the water at the bottom, the surfaces faint; the bomb lying
    // where it was put, on the yard's ground.
    CVector3 const vStart = _qPushedVec(qcpu::c_afBlocStart);
    EXPECT_EQ(o.m_u8BlocState, CKHkMovableBloc::eStateStatic);
    EXPECT_TRUE(o.m_bBlocAtStart);
    EXPECT_NEAR(o.m_vBlocStart.x, vStart.x, 1e-4f);
    EXPECT_NEAR(o.m_vBlocStart.z, vStart.z, 1e-4f);
    EXPECT_NEAR(o.m_fPathLength, qcpu::c_fBlocPath, 1e-4f);
    EXPECT_EQ(o.m_uPlaces, 2u);
    EXPECT_TRUE(o.m_bPlateUp);
    EXPECT_FLOAT_EQ(o.m_fWaterBefore, qcpu::c_fWaterLow);
    EXPECT_FLOAT_EQ(o.m_fWaterLineBefore, qcpu::c_fWaterLow);
    EXPECT_EQ(o.m_uAlphaBefore, unsigned(qcpu::c_afWaterAlphas[0]));
    EXPECT_EQ(o.m_u8BombState, CKHkPushBomb::eStateWaiting);
    EXPECT_NEAR(o.m_vBomb.x, qcpu::c_afBombPos[0], 1e-3f);
    EXPECT_NEAR(o.m_vBomb.z, qcpu::c_afBombPos[2], 1e-3f);
    EXPECT_TRUE(o.m_bBombShown);
    EXPECT_TRUE(o.m_bBombOnGround);

    // The push: offered, taken, walked to his place, held, pushed, started
    // after the delay and slid to the end at the top speed; then at rest.
    EXPECT_GT(o.m_fStickDot, 0.99f) << "the stick did not point the leader along the block's way";
    using B = CKHkMovableBloc;
    EXPECT_EQ(o.m_vStates, (std::vector<uint8_t>{B::eStateStatic, B::eStateMovingHeros, B::eStateHerosLinkedStatic,
                                                 B::eStateStartMoving, B::eStateMoving, B::eStateStatic}))
        << o.m_uFrames << " frames";
    EXPECT_TRUE(o.m_bHeld) << "Corlan's node did not ride the block's back place";
    EXPECT_NEAR(o.m_fTopSpeed, qcpu::c_fBlocMaxSpeed, 1e-4f);
    EXPECT_TRUE(o.m_bBlocAtFinish);
    EXPECT_NEAR(o.m_vBlocEnd.x, qcpu::c_afPlatePos[0], 1e-4f);
    EXPECT_NEAR(o.m_vBlocEnd.z, qcpu::c_afPlatePos[2], 1e-4f);
    EXPECT_TRUE(o.m_bLeaderFree) << "the block kept Corlan's control";

    // The block on the plate pressed it down; its trigger raised the water:
    // at 0.5 m a second from just over the tank's floor to the top, the
    // surfaces' alpha rising with it, to the top's alpha, still translucent.
    EXPECT_TRUE(o.m_bPlatePressed);
    EXPECT_EQ(o.m_pPresser, o.m_pBloc) << "the plate was not pressed by the block";
    EXPECT_NEAR(o.m_fPlateY, qcpu::c_fPlateDepth, 1e-4f);
    ASSERT_GE(o.m_vHeights.size(), 2u) << "the water never moved";
    for (size_t i = 1; i < o.m_vHeights.size(); ++i)
    {
        EXPECT_GT(o.m_vHeights[i], o.m_vHeights[i - 1]) << "frame " << i;
        EXPECT_GE(o.m_vAlphas[i], o.m_vAlphas[i - 1]) << "frame " << i;
    }
    float const fRise = (qcpu::c_fWaterHigh - qcpu::c_fWaterLow) / qcpu::c_fWaterSpeed;
    EXPECT_NEAR(float(o.m_vHeights.size()), fRise * 60.0f, 2.0f) << "frames the water took";
    EXPECT_TRUE(o.m_bAtTop);
    EXPECT_FLOAT_EQ(o.m_fWaterAfter, qcpu::c_fWaterHigh);
    EXPECT_FLOAT_EQ(o.m_fWaterLineAfter, qcpu::c_fWaterHigh);
    EXPECT_NEAR(o.m_afSurfaceY[0], qcpu::c_fWaterHigh, 1e-4f);
    EXPECT_NEAR(o.m_afSurfaceY[1], qcpu::c_fWaterHigh, 1e-4f);
    EXPECT_EQ(o.m_uAlphaAfter, unsigned(qcpu::c_afWaterAlphas[1]));
    EXPECT_TRUE(o.m_bTranslucent);
}
