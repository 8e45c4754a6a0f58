/*
 * Checks the game desktop in two stages: first the letterbox layout and the layer bookkeeping,
 * then the placement of windows at 3D points. The layout tests hang a game desktop under the test
 * desktop and compare rectangles written as text. The placement fixture builds on that one, adding
 * a stand-alone render window, a camera and a marker window whose position shows the result. The
 * last test uses neither fixture and lets a game object create the desktop itself.
 */
#include "Common/Engine/qGameUiDesktop.h"

#include <gtest/gtest.h>

#include <limits>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qEngine_testutil.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// A game desktop under the test desktop, sized as a render window would size it.
class qCGameUiDesktopTest : public qCUiTest
{
public:
    qCGameUiDesktopTest()
    {
        m_pGame = new qCGameUiDesktop();
        m_pDesktop->AddChild(*m_pGame);
    }
    // Sizes the parent as well as the game desktop, because placement divides the parent's height
    // by the main layer's.
    void Resize(int a_iW, int a_iH)
    {
        m_pDesktop->SetSize(a_iW, a_iH, true);
        m_pGame->SetSize(a_iW, a_iH, true);
    }
    qCGameUiDesktop* m_pGame = nullptr;
};

// Gives "x y width height", relative to the window's parent, with " hidden" appended for an
// invisible window.
std::string qGameUiDesktopRect(qCUIWindow const& a_ro)
{
    return qUiFormat("%d %d %d %d%s", a_ro.GetPos().m_iX, a_ro.GetPos().m_iY, a_ro.GetWidth(), a_ro.GetHeight(),
                     a_ro.IsVisible() ? "" : " hidden");
}
}   // namespace

TEST_F(qCGameUiDesktopTest, ConstructionMakesTheMainLayerAndHiddenBars)
{
    // The local hides the fixture's member of the same name, so each check below reads the loose
    // instance.
    qCGameUiDesktop* const m_pGame = new qCGameUiDesktop();   // no parent: never laid out
    qCUILayoutWindow const& roLayer = *m_pGame->m_pMainLayer;
    EXPECT_STREQ("GameDesktop MainLayer", roLayer.m_sTitle.m_sz);
    EXPECT_TRUE(roLayer.IsVisible());
    EXPECT_EQ(0x50, roLayer.m_uFlags & 0x50);
    EXPECT_EQ(m_pGame, roLayer.m_pParent);
    EXPECT_FALSE(m_pGame->m_pTopBar->IsVisible());
    EXPECT_FALSE(m_pGame->m_pBottomBar->IsVisible());
    EXPECT_EQ(&qIUILayouter::Null, m_pGame->m_pLayouter);
    // Still the initial value, since no layout has computed an aspect.
    EXPECT_FLOAT_EQ(1.0f, m_pGame->m_fCurrentAspect);
    EXPECT_EQ(262019776u, m_pGame->GetClassId());
    // Nothing owns a desktop without a parent, so the test must destroy it.
    m_pGame->DestroyAndDelete();
}

TEST_F(qCGameUiDesktopTest, ResizingLetterboxesBelowSixteenByNine)
{
    struct
    {
        int m_iW, m_iH;
        char const *m_szLayer, *m_szTop, *m_szBottom;
        float m_fAspect;
    } const aCases[] = {
        {1440, 900, "0 45 1440 810", "0 0 1440 45", "0 855 1440 46", 16.0f / 9.0f},
        {1920, 1080, "0 0 1920 1080", "hidden", "hidden", 1920.0f / 1080.0f},
        {2560, 1080, "0 0 2560 1080", "hidden", "hidden", 2560.0f / 1080.0f},
        // 1000 / (16/9) is 562.5 in float: a half goes down.
        {1000, 600, "0 19 1000 562", "0 0 1000 19", "0 581 1000 20", 16.0f / 9.0f},
        {288, 180, "0 9 288 162", "0 0 288 9", "0 171 288 10", 16.0f / 9.0f},
    };
    // Added once, before any resize, so that each case also tests the refit of an existing layer.
    qCUIDeferredRenderWindow* const pLayer = m_pGame->AddGameUiLayer(3, "Menu");
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(qUiFormat("%dx%d", c.m_iW, c.m_iH));
        // The cases share one desktop and run in order, so 1920 x 1080 right after 1440 x 900 also
        // proves that the bars disappear again.
        Resize(c.m_iW, c.m_iH);
        EXPECT_EQ(c.m_szLayer, qGameUiDesktopRect(*m_pGame->m_pMainLayer));
        // A hidden bar keeps the rectangle of an earlier case, so its numbers are left out of the
        // comparison.
        auto const Bar = [](qCUIWindow const& a_ro) { return a_ro.IsVisible() ? qGameUiDesktopRect(a_ro) : "hidden"; };
        EXPECT_EQ(c.m_szTop, Bar(*m_pGame->m_pTopBar));
        EXPECT_EQ(c.m_szBottom, Bar(*m_pGame->m_pBottomBar));
        EXPECT_FLOAT_EQ(c.m_fAspect, m_pGame->m_fCurrentAspect);
        // The layer's position is relative to the main layer, so it stays 0 0 even where the main
        // layer starts at y 45.
        EXPECT_EQ(qUiFormat("0 0 %d %d", c.m_iW, m_pGame->m_pMainLayer->GetHeight()), qGameUiDesktopRect(*pLayer))
            << "the layer is refitted";
        EXPECT_EQ(m_pGame->GetRootRect(), m_pGame->m_pMainLayer->m_Rect);
    }
}

TEST_F(qCGameUiDesktopTest, AZeroSizeKeepsTheLayout)
{
    Resize(1440, 900);
    // One zero in each dimension: either alone must be enough to keep the layout of the 1440 x 900
    // window.
    for (qCInt2 const i2 : {qCInt2(1440, 0), qCInt2(0, 900)})
    {
        m_pGame->SetSize(i2.m_iX, i2.m_iY, true);
        EXPECT_EQ("0 45 1440 810", qGameUiDesktopRect(*m_pGame->m_pMainLayer));
        EXPECT_EQ("0 0 1440 45", qGameUiDesktopRect(*m_pGame->m_pTopBar));
        EXPECT_FLOAT_EQ(16.0f / 9.0f, m_pGame->m_fCurrentAspect);
    }
}

TEST_F(qCGameUiDesktopTest, AnUnparentedDesktopIsNotLaidOut)
{
    qCGameUiDesktop* const pLoose = new qCGameUiDesktop();
    pLoose->SetSize(1440, 900, true);
    // The main layer still has the size it was created with; SetSize on a loose desktop does not
    // reach it.
    EXPECT_EQ("0 0 5 5", qGameUiDesktopRect(*pLoose->m_pMainLayer));
    m_pDesktop->AddChild(*pLoose);   // joining a parent lays it out
    EXPECT_EQ("0 45 1440 810", qGameUiDesktopRect(*pLoose->m_pMainLayer));
}

TEST_F(qCGameUiDesktopTest, LayersMapIdsAndKeepEveryWindow)
{
    Resize(1920, 1080);
    qCUIDeferredRenderWindow* const pMenu = m_pGame->AddGameUiLayer(3, "Menu");
    EXPECT_STREQ("Menu", pMenu->m_sIdentifier.m_sz);
    EXPECT_EQ(m_pGame->m_pMainLayer, pMenu->m_pParent);
    EXPECT_EQ("0 0 1920 1080", qGameUiDesktopRect(*pMenu));
    EXPECT_EQ(pMenu, m_pGame->GetGameUiLayer(3));
    EXPECT_EQ(m_pGame->m_pMainLayer, m_pGame->GetGameUiLayer(9));

    // The same id again: lookup by id must now give the new window, while the list below keeps
    // both entries in order.
    qCUIDeferredRenderWindow* const pHud = m_pGame->AddGameUiLayer(3, "Hud");
    EXPECT_EQ(pHud, m_pGame->GetGameUiLayer(3));
    EXPECT_EQ(m_pGame->m_pMainLayer, pMenu->m_pParent) << "the replaced window stays a child";
    ASSERT_EQ(2u, m_pGame->m_vLayers.GetLength());
    EXPECT_EQ(3, m_pGame->m_vLayers[0].m_iId);
    EXPECT_STREQ("Menu", m_pGame->m_vLayers[0].m_sName.m_sz);
    EXPECT_STREQ("Hud", m_pGame->m_vLayers[1].m_sName.m_sz);
}

// A 1280 x 720 main window under a desktop of the same height.
class qCGameUiPlacementTest : public qCGameUiDesktopTest
{
public:
    qCGameUiPlacementTest() : m_oWindow(m_oCalls, "main")
    {
        Resize(1280, 720);
        m_pGame->m_pProjectionWindow = &m_oWindow;
        // No layer with id 0 was added, so this yields the main layer and the marker becomes its
        // direct child. Its 100 x 50 size explains the 50 and 25 subtracted in the expected
        // positions.
        m_pWnd = AddRecording(*m_pGame->GetGameUiLayer(0), "marker", qCIntRect(0, 0, 100, 50));
        // The camera sits on the z axis looking at the origin, so points on the axis project to
        // the screen centre and z = 10 is the camera's own plane.
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 10.0f));
        m_oCamera.SetLookAt(qCVec3(), true);
    }
    // Returns the marker's position after the call whether or not it moved, so a refused placement
    // shows as the old position.
    std::string Place(qCVec3 const& a_v, qCCamera const& a_roCamera, float a_fOffset = 0.0f, qCVec3* a_pv = nullptr)
    {
        m_pGame->SetWindowPosFrom3dPos(*m_pWnd, a_v, a_roCamera, a_fOffset, a_pv);
        return qUiFormat("%d %d", m_pWnd->GetPos().m_iX, m_pWnd->GetPos().m_iY);
    }
    // Must be declared before m_oWindow, whose initialiser takes it; members are constructed in
    // declaration order.
    qSEngineCallLog m_oCalls;
    qCTestRenderWindow m_oWindow;
    qCCamera m_oCamera;
    qCUIWindow* m_pWnd = nullptr;
};

TEST_F(qCGameUiPlacementTest, PointsLandAtTheirProjection)
{
    // The centre 640, 360 less half the marker: 590, 335.
    EXPECT_EQ("590 335", Place(qCVec3(0.0f, 0.0f, -30.0f), m_oCamera));
    qCCamera oAtTarget;
    oAtTarget.SetPos(qCVec3(4.0f, 4.0f, 4.0f));
    oAtTarget.SetLookAt(qCVec3(4.0f, 4.0f, 4.0f), false);
    // The point is used as device coordinates: x is 640 + 320 - 50 = 910 and y is 360 - 180 - 25 =
    // 155.
    EXPECT_EQ("910 155", Place(qCVec3(0.5f, 0.5f, 0.0f), oAtTarget));
    // Behind the camera: the mirror through the centre, so where the point
    // the same distance in front lands.
    std::string const sFront = Place(qCVec3(2.0f, 1.0f, 0.0f), m_oCamera);
    EXPECT_EQ(sFront, Place(qCVec3(2.0f, 1.0f, 20.0f), m_oCamera));
    // Right of and above the centre, which rules out both placements being equal merely because
    // they fell on the centre.
    EXPECT_LT(590, m_pWnd->GetPos().m_iX);
    EXPECT_GT(335, m_pWnd->GetPos().m_iY);

    qCVec3 v;
    // The offset lowers y from 0.5 to 0.4, so the marker's top is 360 - 144 - 25 = 191, and the
    // output holds the y after the offset.
    Place(qCVec3(0.5f, 0.5f, 0.25f), oAtTarget, 0.1f, &v);
    EXPECT_FLOAT_EQ(0.5f, v.m_fX);
    EXPECT_FLOAT_EQ(0.4f, v.m_fY);
    EXPECT_FLOAT_EQ(0.25f, v.m_fZ);
    EXPECT_EQ("910 191", qUiFormat("%d %d", m_pWnd->GetPos().m_iX, m_pWnd->GetPos().m_iY));
}

TEST_F(qCGameUiPlacementTest, TheYScaleFollowsTheParentOverTheLayer)
{
    Resize(1440, 900);   // layer 810 high under a 900-high parent
    qCCamera oAtTarget;
    oAtTarget.SetLookAt(oAtTarget.m_vPos, false);
    qCVec3 v;
    Place(qCVec3(0.0f, 0.5f, 0.0f), oAtTarget, 0.0f, &v);
    EXPECT_FLOAT_EQ(900.0f / 810.0f * 0.5f, v.m_fY);
    // The expected y repeats the float arithmetic and the truncation of the code, so a rounding
    // difference cannot break the comparison.
    EXPECT_EQ(qUiFormat("670 %d", static_cast<int>(405.0f - 405.0f * v.m_fY) - 25),
              qUiFormat("%d %d", m_pWnd->GetPos().m_iX, m_pWnd->GetPos().m_iY));
}

TEST_F(qCGameUiPlacementTest, AMinimisedMainWindowLeavesWindowsInPlace)
{
    m_pWnd->_SetPosition(qCInt2(7, 8));
    // Only the height is zero, which is the dimension SetWindowPosFrom3dPos looks at.
    m_oWindow.m_oPixelSize = qCUInt2(1280, 0);
    EXPECT_EQ("7 8", Place(qCVec3(1.0f, 1.0f, 0.0f), m_oCamera));
    // With a usable window this point would be clamped to the right edge; here the answer is no
    // edge and no move.
    EXPECT_EQ(0u, m_pGame->SetWindowPosFrom3dPosClampScreen(*m_pWnd, qCVec3(100.0f, 0.0f, 0.0f), m_oCamera));
    EXPECT_EQ(qCInt2(7, 8), m_pWnd->GetPos());
}

TEST_F(qCGameUiPlacementTest, ClampingTouchesTheScreenEdge)
{
    // The points lie far outside the view, so each is pulled back to the limit of its axis. On the
    // right that is 0.921875 x 640 = 590 from the centre, hence 640 + 590 - 50 = 1180. At the top,
    // 360 - 335.00003 truncates to 24, and less 25 that is -1.
    struct
    {
        qCVec3 m_v;
        unsigned int m_uEdge;
        char const* m_szPos;
    } const aCases[] = {
        {{100.0f, 0.0f, 0.0f}, 8, "1180 335"},   // right edge: 1180 + 100 = 1280
        {{-100.0f, 0.0f, 0.0f}, 4, "0 335"},
        {{0.0f, 100.0f, 0.0f}, 1, "590 -1"},    // 335 / 360 x 360 is 335.00003 in float
        {{0.0f, -100.0f, 0.0f}, 2, "590 670"},   // 670 + 50 = 720
        {{0.0f, 0.0f, 0.0f}, 0, "590 335"},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szPos);
        EXPECT_EQ(c.m_uEdge, m_pGame->SetWindowPosFrom3dPosClampScreen(*m_pWnd, c.m_v, m_oCamera));
        EXPECT_EQ(c.m_szPos, qUiFormat("%d %d", m_pWnd->GetPos().m_iX, m_pWnd->GetPos().m_iY));
    }
}

// A point with no place on the screen (not a number, or on the camera's own
// plane) leaves the window where it was; a window wider than the screen on
// the centre line is clamped without a division by its zero offset.
TEST_F(qCGameUiPlacementTest, PointsWithNoScreenPlaceLeaveTheWindowInPlace)
{
    float const fNan = std::numeric_limits<float>::quiet_NaN();
    qCVec3 const aPoints[] = {{fNan, 0.0f, 0.0f}, {1.0f, 0.0f, 10.0f}};
    for (qCVec3 const& v : aPoints)
    {
        // Put back for every point, so each one is checked against a known position.
        m_pWnd->_SetPosition(qCInt2(7, 8));
        EXPECT_EQ("7 8", Place(v, m_oCamera));
        EXPECT_EQ(0u, m_pGame->SetWindowPosFrom3dPosClampScreen(*m_pWnd, v, m_oCamera));
        EXPECT_EQ(qCInt2(7, 8), m_pWnd->GetPos());
    }
    m_pWnd->SetSize(1400, 50, true);
    // Both coordinates are zero, so the tie goes to the vertical branch, and a y that is not
    // negative reports the top edge. The x is 640 - 700 = -60, centred with equal overhang on both
    // sides.
    EXPECT_EQ(1u, m_pGame->SetWindowPosFrom3dPosClampScreen(*m_pWnd, qCVec3(), m_oCamera));
    EXPECT_EQ(qCInt2(-60, 335), m_pWnd->GetPos());
}

TEST_F(qCUiTest, TheGamePutsItsDesktopOnDesktopZeroAndItFollowsResizes)
{
    // An empty subclass, so the behaviour tested is the one qIGame itself provides.
    struct qCPlainGame : qIGame
    {
    } oGame;
    m_pDesktop->SetSize(1280, 720, true);
    oGame.PostModuleInitialization();
    qCGameUiDesktop* const pGame = oGame.GetGameDesktop();
    ASSERT_NE(nullptr, pGame);
    EXPECT_EQ(m_oMgr.GetDesktop(0), oGame.GetDesktop());
    EXPECT_EQ(m_pDesktop, pGame->m_pParent);
    EXPECT_EQ(qCIntRect(0, 0, 1280, 720), pGame->m_Rect);
    EXPECT_EQ(qCIntRect(0, 0, 1280, 720), pGame->GetRootRect());
    // Unlike Resize, this sizes only the parent; the game desktop has to follow by itself.
    m_pDesktop->SetSize(1440, 900, true);   // what a window resize does to its desktop
    EXPECT_EQ(qCIntRect(0, 0, 1440, 900), pGame->m_Rect);
    EXPECT_EQ(qCIntRect(0, 45, 1440, 810), pGame->GetRootRect());
    EXPECT_TRUE(pGame->m_pBottomBar->IsVisible());
}
