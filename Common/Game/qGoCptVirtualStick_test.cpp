// The virtual-stick component with a forced stick position: the dead zone on
// both forms, view-related directions for turned cameras, the object frame,
// the game's active camera, the drawing and the stored form.
#include "Common/Game/qGoCptVirtualStick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGame.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A component whose stick is held at a position.
struct VirtualStickAt : qCGoCptVirtualStick
{
    VirtualStickAt(float a_fX, float a_fY)
    {
        m_oStick.m_bForced = true;
        m_oStick.m_vForcedPosition = qCVec2(a_fX, a_fY);
    }
};

// A camera at the origin's height looking along a flat direction.
qCCamera VirtualStickCamera(qCVec3 const& a_vAt)
{
    qCCamera o;
    o.SetPos(qCVec3(0.0f, 2.0f, 0.0f));
    o.SetLookAt(qCVec3(0.0f, 2.0f, 0.0f) + a_vAt, true);
    return o;
}

void VirtualStickExpectNear(qCVec2 const& a_v, float a_fX, float a_fY, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.m_fX, a_fX, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_fY, 1e-5f) << a_szWhat;
}
} // namespace

TEST(qCGoCptVirtualStick, DeadZoneOnBothForms)
{
    struct Case
    {
        float fX, fY;
        float fAbsX, fAbsY;                             // component by component
        bool bMoves;                                    // outside the dead zone by length
    } const aCases[] = {
        {0.3f, 0.2f, 0.0f, 0.0f, false},  {0.4f, 0.0f, 0.0f, 0.0f, false},   // length at most 0.4
        {0.35f, 0.35f, 0.0f, 0.0f, true}, {0.0f, -0.9f, 0.0f, -0.9f, true},
        {0.5f, 0.1f, 0.5f, 0.0f, true},   {-0.41f, 0.0f, -0.41f, 0.0f, true},
    };
    qCCamera const oCamera = VirtualStickCamera(qCVec3::UnitZ);
    for (Case const& c : aCases)
    {
        VirtualStickAt const o(c.fX, c.fY);
        VirtualStickExpectNear(o.GetAbsolutePosition(), c.fAbsX, c.fAbsY, "absolute");
        qCVec2 const v = o.ComputeViewRelatedPosition(oCamera);
        EXPECT_EQ(v.m_fX != 0.0f || v.m_fY != 0.0f, c.bMoves) << c.fX << " " << c.fY;
        qCVec2 const w = o.ComputeObjectRelatedFlatPosition(oCamera, 0.7f);
        EXPECT_EQ(w.m_fX != 0.0f || w.m_fY != 0.0f, c.bMoves) << c.fX << " " << c.fY;
    }
}

// Stick up (negative y) goes along the flat view direction; right goes to
// the camera's right. Results are (x, z) on the ground.
TEST(qCGoCptVirtualStick, ViewRelatedDirections)
{
    struct Case
    {
        char const* szName;
        qCVec3 vAt;
        float fStickX, fStickY;
        float fX, fZ;
    } const aCases[] = {
        {"up, looking +Z", qCVec3::UnitZ, 0.0f, -1.0f, 0.0f, 1.0f},
        {"down, looking +Z", qCVec3::UnitZ, 0.0f, 1.0f, 0.0f, -1.0f},
        {"up, looking +X", qCVec3::UnitX, 0.0f, -1.0f, 1.0f, 0.0f},
        {"up, looking down and -X", qCVec3(-1.0f, -1.0f, 0.0f), 0.0f, -1.0f, -1.0f, 0.0f},
    };
    for (Case const& c : aCases)
    {
        qCCamera const oCamera = VirtualStickCamera(c.vAt);
        qCVec2 const v = VirtualStickAt(c.fStickX, c.fStickY).ComputeViewRelatedPosition(oCamera);
        VirtualStickExpectNear(v, c.fX, c.fZ, c.szName);
    }
    // Right and left are opposite and square to the view direction.
    qCCamera const oCamera = VirtualStickCamera(qCVec3::UnitZ);
    qCVec2 const vRight = VirtualStickAt(1.0f, 0.0f).ComputeViewRelatedPosition(oCamera);
    qCVec2 const vLeft = VirtualStickAt(-1.0f, 0.0f).ComputeViewRelatedPosition(oCamera);
    qCVec3 const l = oCamera.GetLeftDirFlat();
    VirtualStickExpectNear(vRight, -l.m_fX, -l.m_fZ, "right");
    VirtualStickExpectNear(vLeft, l.m_fX, l.m_fZ, "left");
    EXPECT_NEAR(std::fabs(vRight.m_fX), 1.0f, 1e-5f);
}

TEST(qCGoCptVirtualStick, ObjectRelatedFrame)
{
    qCCamera const oCamera = VirtualStickCamera(qCVec3::UnitZ);
    VirtualStickAt const o(0.0f, -1.0f);   // v = (0, 1)
    struct Case
    {
        float fAngle;
        float fX, fY;
    } const aCases[] = {
        {0.0f, 0.0f, 1.0f},
        {1.5707964f, 1.0f, 0.0f},
        {3.1415927f, 0.0f, -1.0f},
    };
    for (Case const& c : aCases)
        VirtualStickExpectNear(o.ComputeObjectRelatedFlatPosition(oCamera, c.fAngle), c.fX, c.fY, "angle");
    VirtualStickAt const oRight(1.0f, 0.0f);
    qCVec2 const v = oRight.ComputeViewRelatedPosition(oCamera);
    float const s = std::sin(0.5f), c = std::cos(0.5f);
    VirtualStickExpectNear(oRight.ComputeObjectRelatedFlatPosition(oCamera, 0.5f), s * v.m_fY - c * v.m_fX,
                           c * v.m_fY + s * v.m_fX, "formula");
}

TEST(qCGoCptVirtualStick, TheGamesActiveCameraAndTheDrawing)
{
    VirtualStickAt o(0.0f, -1.0f);
    VirtualStickExpectNear(o.ComputeViewRelatedPosition(), 0.0f, 0.0f, "outside a game");
    qIGame oGame;
    oGame.m_oCamera = VirtualStickCamera(qCVec3::UnitX);
    oGame.m_oFreeCamera = VirtualStickCamera(qCVec3(0.0f, 0.0f, -1.0f));
    o.m_pGame = &oGame;
    VirtualStickExpectNear(o.ComputeViewRelatedPosition(), 1.0f, 0.0f, "main camera");
    oGame.m_bFreeCam = true;
    VirtualStickExpectNear(o.ComputeViewRelatedPosition(), 0.0f, -1.0f, "free camera while enabled");

    // The drawing always takes the main camera.
    qCRecordingImRenderer oRenderer;
    qCImDrawOpt oOptions;
    oOptions.m_cColor = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
    o.DebugDraw3d(oRenderer, qCVec3(1.0f, 0.0f, 2.0f), 2.0f, oOptions);
    std::string const sLog = oRenderer.Log();
    EXPECT_EQ(sLog.substr(0, sLog.find('\n')),
              "Circle (1|0|2) r2 axes (1|0|0)(0|0|1) c(1 1 1 1) [WDT s1]") << sLog;
    ASSERT_GT(oRenderer.m_vDrawn.size(), 1u);
    EXPECT_NE(sLog.find("(3|0|2)"), std::string::npos) << "the arrow reaches centre + radius (1, 0, 0): " << sLog;
    EXPECT_EQ(oRenderer.m_vDrawn[1].m_oOptions.m_cColor, oOptions.m_cColor);
    o.m_pGame = nullptr;
}

TEST(qCGoCptVirtualStick, DefaultsAndStoredForm)
{
    qCGoCptVirtualStick o;
    EXPECT_EQ(o.m_fDeadZone, 0.4f);
    EXPECT_TRUE(o.m_oStick.m_bUsesLeftStick);
    EXPECT_NE(o.m_oStick.m_pStick, nullptr) << "built on the first pad's stick";
    o.m_fDeadZone = 0.25f;
    o.m_oStick.m_auKeys[qCInputVirtualStickState::Left][1] = 17;
    std::string const sText = qTestSaveText(o);
    qCGoCptVirtualStick oText;
    ASSERT_TRUE(qTestLoadText(sText, oText)) << sText;
    EXPECT_EQ(oText.m_fDeadZone, 0.25f);
    EXPECT_EQ(oText.m_oStick.m_auKeys[qCInputVirtualStickState::Left][1], 17u);
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(o);
    for (size_t u = 8; u < vBinary.size(); u += 3)
    {
        qCGoCptVirtualStick oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
}
// Written by hand after the component part, a value of its own in each
// field: the stick (which stick, then the four keys and the four second keys),
// then the dead zone.
TEST(qCGoCptVirtualStick, AHandWrittenComponentFillsEachField)
{
    qCGoCptVirtualStick oFresh;
    std::string const sFresh = qTestSaveText(oFresh);
    std::string const sText = sFresh.substr(0, sFresh.find("b|UsesLeftStick=")) +
                              "b|=0\ni|=11\ni|=12\ni|=13\ni|=14\ni|=21\ni|=22\ni|=23\ni|=24\nf|=0.25\n}\n";
    qCGoCptVirtualStick o;
    ASSERT_TRUE(qTestLoadText(sText, o)) << sFresh;
    EXPECT_FALSE(o.m_oStick.m_bUsesLeftStick);
    for (unsigned int d = 0; d < qCInputVirtualStickState::DirectionCount; ++d)
    {
        EXPECT_EQ(o.m_oStick.m_auKeys[d][0], 11u + d) << d;
        EXPECT_EQ(o.m_oStick.m_auKeys[d][1], 21u + d) << d;
    }
    EXPECT_EQ(o.m_fDeadZone, 0.25f);
}
