// The blocs on a level's ground: the animation's and the teleport's snap,
// the flagged path's kept-on-ground walk and its shadow put on the ground
// below an actor that is not, and a point over no ground left as it is.
#include <gtest/gtest.h>

#include <cstring>

#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"
#include "K/KServices/KServiceCinematic/CKSmallCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/CKWalkCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/KTestBlocs.h"

using namespace kcin;
using namespace kbloctest;

namespace
{
constexpr uint32_t c_u32GroundFlow = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks;

// The flat ground [0, 20]^2 at height 0 of the camera world, no ground elsewhere.
class CBlocGroundTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Ground.Import()); }

    kcamera::CCameraWorld m_Ground;
    CCinematicWorld m_W{m_Ground.m_W.m_World};
    CBlocClock m_Clock;
};

TEST_F(CBlocGroundTest, AnimationAndTeleportSnapToTheGroundWhenAsked)
{
    struct SRow
    {
        char const* m_szName;
        bool m_bTeleport;
        bool m_bOnGround;
        int16_t m_i16X;  // tenths; the actor and the beacon at height 2
        float m_fHeight, m_fShadowValue;
    };
    SRow const aRows[] = {
        {"animation on the ground", false, true, 50, 0.001f, 2.0f},
        {"animation not asked", false, false, 50, 2.0f, 0.2f},
        {"animation over no ground", false, true, -500, 2.0f, 0.2f},
        {"teleport on the ground", true, true, 50, 0.001f, 0.2f},
        {"teleport not asked", true, false, 50, 2.0f, 0.2f},
        {"teleport over no ground", true, true, -500, 2.0f, 0.2f},
    };
    for (SRow const& row : aRows)
    {
        CBlocBeacons beacons({{row.m_i16X, 20, 50, 0}});
        CBlocActor actor(m_W);
        actor.Matrix().pos = CVector3(row.m_i16X * 0.1f, 2.0f, 5.0f);
        IKCinematicBloc* pBloc = nullptr;
        if (row.m_bTeleport)
        {
            auto* p = m_W.Make<CKTeleportCinematicBloc>(CKTeleportCinematicBloc::c_uIdent);
            p->m_u32Flags = c_u32GroundFlow | (row.m_bOnGround ? CKTeleportCinematicBloc::c_u32OnGround : 0u);
            std::memset(p->m_au8Destination, 0, 4);
            pBloc = p;
        }
        else
        {
            auto* p = m_W.Make<CKPlayAnimCinematicBloc>(CKPlayAnimCinematicBloc::c_uIdent);
            p->m_u32Flags = c_u32GroundFlow;
            p->m_u8Mode = uint8_t(CKPlayAnimCinematicBloc::eLoop | (row.m_bOnGround ? CKPlayAnimCinematicBloc::eOnGround : 0));
            pBloc = p;
        }
        m_W.Scene({pBloc}, 1);
        pBloc->m_pActor = actor.m_pData;
        pBloc->StartElement();
        m_Clock.Step(0.1f);
        pBloc->UpdateElement(&m_Clock);
        EXPECT_NEAR(actor.Matrix().pos.y, row.m_fHeight, 1e-4f) << row.m_szName;
        EXPECT_NEAR(actor.Matrix().pos.x, row.m_i16X * 0.1f, 1e-4f) << row.m_szName;
        if (!row.m_bTeleport)
        {
            EXPECT_NEAR(actor.m_Shadow.m_vPoint.y, row.m_fHeight, 1e-4f) << row.m_szName;
            EXPECT_NEAR(actor.m_Shadow.m_fHeight, row.m_fShadowValue, 1e-3f) << row.m_szName;
            EXPECT_EQ(actor.m_Shadow.m_vNormal, CVector3(0.0f, 1.0f, 0.0f)) << row.m_szName;
        }
    }
}

TEST_F(CBlocGroundTest, FlaggedPathKeepsToTheGroundOrPutsOnlyTheShadowThere)
{
    struct SRow
    {
        char const* m_szName;
        uint8_t m_u8KeepOnGround;
        uint32_t m_u32Options;
        float m_fNodeY, m_fShadowY, m_fShadowValue;
    };
    SRow const aRows[] = {
        {"kept on the ground", 1, 0, 0.001f, 0.001f, 2.0f},
        {"bit 9: only the shadow on the ground", 0, CKFlaggedPathCinematicBloc::c_u32ShadowOnGround, 2.0f, 0.001f, 2.0f},
        {"neither: the shadow under the actor", 0, 0, 2.0f, 2.0f, 0.2f},
    };
    for (SRow const& row : aRows)
    {
        CBlocActor actor(m_W);
        CKLine line;
        line.m_Points = {CVector3(1.0f, 2.0f, 5.0f), CVector3(9.0f, 2.0f, 5.0f)};
        line.m_SegmentLengths = {8.0f};
        line.m_ui8SegmentCount = 1;
        line.m_fTotalLength = 8.0f;
        auto* pPath = m_W.Make<CKFlaggedPath>(CKFlaggedPath::c_uIdent);
        pPath->m_pPath = &line;
        auto* pBloc = m_W.Make<CKFlaggedPathCinematicBloc>(CKFlaggedPathCinematicBloc::c_uIdent);
        m_W.Scene({pBloc}, 1);
        pBloc->Load(nullptr, eSerializationActivePlayer);
        pBloc->m_u32Flags = c_u32GroundFlow | row.m_u32Options;
        pBloc->m_pActor = actor.m_pData;
        pBloc->m_pPath = pPath;
        pBloc->m_fWalkSpeed = 1.0f;
        pBloc->m_fLookSmoothing = 100.0f;
        pBloc->m_u8KeepOnGround = row.m_u8KeepOnGround;
        pBloc->StartElement();
        for (int i = 0; i < 3; ++i)
        {
            m_Clock.Step(0.25f);
            pBloc->UpdateElement(&m_Clock);
        }
        EXPECT_NEAR(actor.Matrix().pos.x, 1.75f, 1e-4f) << row.m_szName;
        EXPECT_NEAR(actor.Matrix().pos.y, row.m_fNodeY, 1e-4f) << row.m_szName;
        EXPECT_NEAR(actor.m_Shadow.m_vPoint.y, row.m_fShadowY, 1e-4f) << row.m_szName;
        EXPECT_NEAR(actor.m_Shadow.m_fHeight, row.m_fShadowValue, 1e-3f) << row.m_szName;
        pPath->m_pPath = nullptr;
    }
}
}  // namespace
