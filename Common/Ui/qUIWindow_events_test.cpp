// Mouse descent, drag start, focus by click, navigation, tab, tooltips and
// the script methods, through scripted frames and the event log.
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUi_testutil.h"

#include <limits>

namespace
{
using qSF = qSUiFrame;

// A window of 20 by 10 is hit for x from 1 to 20 and y from 1 to 10; (0, 5) shows that the left
// edge alone is enough to miss.
TEST_F(qCUiTest, HitTestExcludesTheTopLeftEdgeAndIncludesTheBottomRight)
{
    qCUIWindow oWindow;
    oWindow.SetSize(20, 10, true);
    EXPECT_FALSE(oWindow.HitTest(qCInt2(0, 0)));
    EXPECT_FALSE(oWindow.HitTest(qCInt2(0, 5)));
    EXPECT_TRUE(oWindow.HitTest(qCInt2(20, 10)));
    EXPECT_FALSE(oWindow.HitTest(qCInt2(21, 10)));
}

// A child turned by an angle from data that is not a number is hit as if
// unturned (the conversion of the turned point to int had no defined result).
TEST_F(qCUiTest, AChildTurnedByNotANumberIsHitUnturned)
{
    qCRecordingWindow* const pNaN = AddRecording(*m_pDesktop, "nan", qCIntRect(10, 10, 100, 100));
    // Not-a-number compares unequal to 0, so the first half of the angle check lets it through and
    // the finite check has to keep it from the turn.
    pNaN->m_fAngle = std::numeric_limits<float>::quiet_NaN();
    Run(qSF(0.1f, {50, 50}));
    EXPECT_TRUE(pNaN->HasFlag(qCUIWindow::c_uFlagMouseOver));
    Run(qSF(0.1f, {300, 300}));
    EXPECT_FALSE(pNaN->HasFlag(qCUIWindow::c_uFlagMouseOver));
}

// Two overlapping receivers under a transparent window; the mouse enters the
// lower one, moves where both are, then leaves; then a drag of 3 and 4 pixels.
TEST_F(qCUiTest, MouseGoesToTheTopmostReceiverAndDragsStartFromFourPixels)
{
    qCRecordingWindow* const pLow = AddRecording(*m_pDesktop, "low", qCIntRect(10, 10, 100, 100));
    qCRecordingWindow* const pHigh = AddRecording(*m_pDesktop, "high", qCIntRect(60, 60, 100, 100));
    // Added last, so the pass meets it first. It covers both others but does not receive the
    // mouse, and the descent must go on beneath it.
    qCRecordingWindow* const pGlass = AddRecording(*m_pDesktop, "glass", qCIntRect(0, 0, 300, 300));
    pGlass->SetFlag(qCUIWindow::c_uFlagReceiveMouse, false);
    pHigh->m_bStartsDrag = true;
    // Of the two receivers only the lower one covers (30, 30). At (80, 80) both do, and the later
    // added one gets the mouse while the other is sent a quit.
    Run(qSF(0.1f, {30, 30}));
    Run(qSF(0.1f, {80, 80}));
    Run(qSF(0.1f, {80, 80}, qSF::L));
    Run(qSF(0.1f, {82, 81}, qSF::L));     // 3 pixels: no drag
    Run(qSF(0.1f, {83, 81}, qSF::L));     // 4 pixels: the drag starts
    EXPECT_TRUE(m_oMgr.m_DragData.HasItems());
    Run(qSF(0.1f, {300, 300}));           // released: the drag ends
    EXPECT_FALSE(m_oMgr.m_DragData.HasItems());
    EXPECT_EQ(m_oMgr.m_DragData.m_uMode, 2u);
    (void)pLow;
    ExpectGolden("events_mouse", m_oLog.Text());
}

TEST_F(qCUiTest, TheDeepestFocusableReceiverTakesTheClickFocus)
{
    qCRecordingWindow* const pOuter = AddRecording(*m_pDesktop, "outer", qCIntRect(0, 0, 200, 200));
    qCRecordingWindow* const pInner = AddRecording(*pOuter, "inner", qCIntRect(10, 10, 100, 100));
    qCRecordingWindow* const pNoFocus = AddRecording(*pInner, "nofocus", qCIntRect(10, 10, 50, 50));
    // At (40, 40) the mouse is inside all three. This one runs first on the way up and claims the
    // mouse, but leaves the focus to its parent; the outer window then finds the frame's focus
    // already taken.
    pNoFocus->SetFlag(qCUIWindow::c_uFlagFocusOnClick, false);
    Run(qSF(0.1f, {40, 40}));
    EXPECT_EQ(m_oMgr.GetFocus(), nullptr) << "a move alone takes no focus";
    Run(qSF(0.1f, {40, 40}, qSF::R));
    EXPECT_EQ(m_oMgr.GetFocus(), pInner);
    EXPECT_EQ(m_oMgr.GetWindowFocusThisFrame(), pInner);
    EXPECT_EQ(m_oMgr.MouseIsOverWindowThisFrame(), pNoFocus);
    // Over the outer window alone with the button still down. The press edge is gone, so nothing
    // moves the focus.
    Run(qSF(0.1f, {150, 150}, qSF::R));
    EXPECT_EQ(m_oMgr.GetFocus(), pInner) << "held, not pressed this frame";
}

TEST_F(qCUiTest, AMouseStealerGetsEveryPassAndNothingElseDoes)
{
    qCRecordingWindow* const pStealer = AddRecording(*m_pDesktop, "stealer", qCIntRect(100, 100, 20, 20));
    qCRecordingWindow* const pOther = AddRecording(*m_pDesktop, "other", qCIntRect(0, 0, 50, 50));
    pStealer->StealMouse();
    m_oLog.m_vLines.clear();
    Run(qSF(0.1f, {10, 10}));
    Run(qSF(0.1f, {400, 300}));
    qCUIWindow::UnStealMouse();
    (void)pOther;
    // Neither point lies on the stealer, and the first lies on the other window, which logs
    // nothing. Positions are relative to the stealer: 10 less its corner at 100, less 5 more to
    // its client origin, is -95, and 400 gives 295.
    EXPECT_EQ(m_oLog.Text(), "1 stealer OnMouseEvent -95 -95 L000\n1 focus none\n"
                             "2 stealer OnMouseEvent 295 195 L000\n2 focus none\n");
}

TEST_F(qCUiTest, NavigationTakesTheNearestCentreInsideTheCone)
{
    qCUIWindow* const pParent = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pParent->SetSize(400, 400, true);
    auto const Add = [&](qCUIWindow& a_roParent, int a_iCx, int a_iCy) {
        qCUIWindow* const p = a_roParent.AddLayoutWindow(qIUILayouter::Null);
        // At 2 by 2 pixels and placed one up and left, the window has its centre exactly on the
        // point asked for.
        p->SetSize(2, 2, true);
        p->_SetPosition(qCInt2(a_iCx - 1, a_iCy - 1));
        p->SetFlag(qCUIWindow::c_uFlagNavigable, true);
        return p;
    };
    // Seen from (0, 0) along (1, 0), (50, 60) is nearest at 78, but its cosine is 50 / 78 = 0.64,
    // under 0.7. (100, 0) scores 100, and (100, 80) scores 128 with cosine 0.78. Hiding the
    // winners one by one brings out the next until the cone is empty.
    qCUIWindow* const pNearOff = Add(*pParent, 50, 60);
    qCUIWindow* const pStraight = Add(*pParent, 100, 0);
    qCUIWindow* const pFarIn = Add(*pParent, 100, 80);
    EXPECT_EQ(pParent->FindBestNavigableChild(qCInt2(0, 0), qCVec2(1, 0), nullptr, nullptr, 0, true), pStraight);
    pStraight->HideRightNow();
    EXPECT_EQ(pParent->FindBestNavigableChild(qCInt2(0, 0), qCVec2(1, 0), nullptr, nullptr, 0, true), pFarIn);
    pFarIn->HideRightNow();
    EXPECT_EQ(pParent->FindBestNavigableChild(qCInt2(0, 0), qCVec2(1, 0), nullptr, nullptr, 0, true), nullptr)
        << "cosine 0.64 is outside the cone";
    (void)pNearOff;

    // One layout level down, scored at its position plus the layout's.
    qCUIWindow* const pLayout = pParent->AddLayoutWindow(qIUILayouter::Null);
    pLayout->SetSize(100, 100, true);
    pLayout->_SetPosition(qCInt2(200, 0));
    // Centre 10 in the layout at 200 makes 210, which loses to the shallow window at 205. The
    // later move to a centre of 201 turns that round, so depth itself costs nothing.
    qCUIWindow* const pDeep = Add(*pLayout, 10, 0);
    qCUIWindow* const pShallow = Add(*pParent, 205, 0);
    EXPECT_EQ(pParent->FindBestNavigableChild(qCInt2(0, 0), qCVec2(1, 0), nullptr, nullptr, 0, true), pShallow);
    pDeep->_SetPosition(qCInt2(0, -1));   // centre 201 in the parent's space
    EXPECT_EQ(pParent->FindBestNavigableChild(qCInt2(0, 0), qCVec2(1, 0), nullptr, nullptr, 0, true), pDeep);

    // From the focus, stopping at the parent.
    pNearOff->SetFocus();
    EXPECT_EQ(pParent->HandleChildrenKeyboardNavigation(qCVec2(0, 0)), pNearOff);
    // From the centre (50, 60) the offsets are (151, -60) and (155, -60), with lengths of about
    // 162 and 166 and both inside the cone, so the nested window wins.
    EXPECT_EQ(pParent->HandleChildrenKeyboardNavigation(qCVec2(1, 0)), pDeep);
    EXPECT_EQ(m_oMgr.GetFocus(), pDeep);
}

TEST_F(qCUiTest, TabFromAContainersLastStopReachesTheNextContainersFirst)
{
    qCUIWindow* const pForm = m_pDesktop->AddLayoutWindow();
    qCUIWindow* const pFirstBox = pForm->AddLayoutWindow();
    qCUIWindow* const pSecondBox = pForm->AddLayoutWindow();
    auto const AddStop = [](qCUIWindow& a_ro) {
        qCUIWindow* const p = a_ro.AddWindow();
        p->SetFlag(qCUIWindow::c_uFlagTabStop, true);
        return p;
    };
    AddStop(*pFirstBox);
    qCUIWindow* const pLast = AddStop(*pFirstBox);
    qCUIWindow* const pNested = pSecondBox->AddWindow();
    qCUIWindow* const pTarget = AddStop(*pNested);
    AddStop(*pSecondBox);
    // Nothing follows the last stop in the first box, so the request climbs to the form, passes
    // the first box and enters the second, whose first child leads to the nested stop.
    pFirstBox->HandleTabRequest(*pLast, false);
    EXPECT_EQ(m_oMgr.GetFocus(), pTarget);
    // Backwards the box is read from its end: its own stop comes before pNested in that order and
    // is skipped, nothing is left after it, and the form then offers the first box, searched from
    // its last child.
    pSecondBox->HandleTabRequest(*pNested, true);
    EXPECT_EQ(m_oMgr.GetFocus(), pLast) << "backwards from the first reaches the previous container's last";
}

// The tooltip handler gives its own window, a child of the desktop.
TEST_F(qCUiTest, AnOwnTooltipSitsTwentyPixelsRightOfAndBelowTheMouse)
{
    struct qSTooltips
    {
        qCUIDesktop* m_pDesktop;
        qCUIWindow* m_pGiven = nullptr;
        void OnShow(qCUIToolTipEvent& a_ro)
        {
            m_pGiven = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
            m_pGiven->SetSize(30, 10, true);
            a_ro.m_pToolTipWnd = m_pGiven;
        }
    } oTooltips{m_pDesktop};
    qCUIWindow* const pOwner = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);   // client origin = corner
    pOwner->_SetPosition(qCInt2(100, 100));
    pOwner->SetSize(50, 50, true);
    pOwner->m_OnShowToolTip = qCTCall1<qCUIToolTipEvent&>(&oTooltips, &qSTooltips::OnShow);
    // The mouse is at (20, 30) in the owner. The mouse pass adds 15 to each axis, the placing adds
    // the owner's screen position and 5 more: 20 + 15 + 100 + 5 = 140 and 30 + 15 + 100 + 5 = 150.
    Run(qSF(0.1f, {120, 130}));
    ASSERT_NE(oTooltips.m_pGiven, nullptr);
    EXPECT_EQ(oTooltips.m_pGiven->GetPos(), qCInt2(140, 150));
    EXPECT_EQ(oTooltips.m_pGiven->m_fFadeDuration, 0.5f);
    EXPECT_FALSE(oTooltips.m_pGiven->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    EXPECT_EQ(m_oMgr.m_pToolTipOwner, pOwner);
    Run(qSF(0.1f, {120, 130}, qSF::L));
    EXPECT_EQ(pOwner->m_pToolTipWnd, nullptr) << "a held button hides it";
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*oTooltips.m_pGiven));
}

TEST_F(qCUiTest, ScriptMethodsRunThroughReflectionByMemberId)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    qIMetaClass const* const pMeta = pWindow->GetMetaClass();
    int iWidth = 120, iHeight = 45;
    qCVariant aArgs[2];
    aArgs[0].Construct(&iWidth, *qTGetMetaType<int>(), false);
    aArgs[1].Construct(&iHeight, *qTGetMetaType<int>(), false);
    // Methods are found by numeric id and not by name, so an id that is no longer registered shows
    // up here as a null method.
    qIMetaMethod* const pSetSize = pMeta->FindMethod(44143986, true);
    ASSERT_NE(pSetSize, nullptr);
    EXPECT_TRUE(pSetSize->Invoke(pWindow, qCTBuffer<qCVariant>(aArgs, 2), nullptr));
    EXPECT_EQ(pWindow->GetSize(), qCInt2(120, 45));
    EXPECT_FALSE(pWindow->m_bAutoWidth);

    qCVariant oResult;
    ASSERT_NE(pMeta->FindMethod(44191060, true), nullptr);
    // No arguments means an empty buffer with a null pointer; the return value arrives in oResult,
    // here the height set above.
    EXPECT_TRUE(pMeta->FindMethod(44191060, true)->Invoke(pWindow, qCTBuffer<qCVariant>(nullptr, 0), &oResult));
    EXPECT_EQ(oResult.GetValue<int>(), 45);

    // Components run from 0 to 255 and are scaled to 0 to 1: 51 / 255 = 0.2. With three arguments
    // the alpha comes out as 1.
    int aiColor[3] = {255, 0, 51};
    qCVariant aColor[3];
    for (unsigned int i = 0; i < 3; ++i)
        aColor[i].Construct(&aiColor[i], *qTGetMetaType<int>(), false);
    EXPECT_TRUE(pMeta->FindMethod(44144093, true)->Invoke(pWindow, qCTBuffer<qCVariant>(aColor, 3), nullptr));
    EXPECT_EQ(pWindow->m_cTextColor, qCColor(1.0f, 0.0f, 0.2f, 1.0f));

    EXPECT_TRUE(pMeta->FindMethod(44191142, true)->Invoke(pWindow, qCTBuffer<qCVariant>(nullptr, 0), nullptr));
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pWindow));
}

// What a script adds to a desktop is the script's, deleted with its other
// windows; what it adds inside any other window belongs to that window.
TEST_F(qCUiTest, ScriptAddedLabelsAndPicturesAreTheScriptsOnlyOnADesktop)
{
    qCUIWindow* const pPanel = m_pDesktop->AddWindow();
    qCTString<char> sText("Score"), sPath("ui/none.png");
    qCVariant oText, oPath, oResult;
    oText.Construct(&sText, *qTGetMetaType<qCTString<char>>(), false);
    oPath.Construct(&sPath, *qTGetMetaType<qCTString<char>>(), false);
    // Looked up through the desktop's class but also invoked on the panel below, so the one method
    // has to tell from its object whether the script owns the result.
    qIMetaMethod* const pAddLabel = m_pDesktop->GetMetaClass()->FindMethod(44144385, true);
    qIMetaMethod* const pAddPicture = m_pDesktop->GetMetaClass()->FindMethod(44121572, true);
    ASSERT_NE(pAddLabel, nullptr);
    ASSERT_NE(pAddPicture, nullptr);

    ASSERT_TRUE(pAddLabel->Invoke(m_pDesktop, qCTBuffer<qCVariant>(&oText, 1), &oResult));
    qCUILabel* const pLabel = oResult.GetValue<qCUILabel*>();
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->m_pParent, m_pDesktop);
    EXPECT_STREQ(pLabel->m_sTitle.m_sz, "Score");
    EXPECT_TRUE(m_oMgr._IsScriptCreatedWindow(*pLabel));
    ASSERT_TRUE(pAddPicture->Invoke(m_pDesktop, qCTBuffer<qCVariant>(&oPath, 1), &oResult));
    qCUIPicture* const pPicture = oResult.GetValue<qCUIPicture*>();
    ASSERT_NE(pPicture, nullptr);
    EXPECT_TRUE(m_oMgr._IsScriptCreatedWindow(*pPicture));

    ASSERT_TRUE(pAddLabel->Invoke(pPanel, qCTBuffer<qCVariant>(&oText, 1), &oResult));
    qCUILabel* const pInner = oResult.GetValue<qCUILabel*>();
    ASSERT_NE(pInner, nullptr);
    EXPECT_EQ(pInner->m_pParent, pPanel);
    EXPECT_FALSE(m_oMgr._IsScriptCreatedWindow(*pInner));

    m_oMgr.DeleteScriptCreatedWindows();
    Run({0.0f});                             // at the next update
    // The panel's label still exists at this point, so the null result also shows that the search
    // covers direct children and not deeper ones.
    EXPECT_EQ(m_pDesktop->FindChildByTypeT<qCUILabel>(), nullptr);
    EXPECT_EQ(m_pDesktop->FindChildByTypeT<qCUIPicture>(), nullptr);
    EXPECT_EQ(pPanel->FindChildByTypeT<qCUILabel>(), pInner);

    qCTString<char> sFont("ui/Other.fnt");
    qCVariant oFont;
    oFont.Construct(&sFont, *qTGetMetaType<qCTString<char>>(), false);
    qIMetaMethod* const pSetFont = m_pDesktop->GetMetaClass()->FindMethod(44143981, true);
    ASSERT_NE(pSetFont, nullptr);
    ASSERT_TRUE(pSetFont->Invoke(pPanel, qCTBuffer<qCVariant>(&oFont, 1), nullptr));
    ASSERT_NE(pPanel->m_rFont, nullptr);
    EXPECT_EQ(pPanel->m_rFont, pPanel->m_rScriptFont.Get()) << "held while the window uses it";
    EXPECT_EQ(pInner->GetFont(), pPanel->m_rFont);
}
} // namespace

namespace
{
TEST_F(qCUiTest, HitsFindTheFirstReceivingChildAndLayoutWindowsOnlyOverTheirChildren)
{
    qCUIWindow* const pLayout = m_pDesktop->AddLayoutWindow(qIUILayouter::Null);
    pLayout->SetSize(100, 100, true);
    pLayout->SetFlag(qCUIWindow::c_uFlagReceiveMouse, false);
    qCUIWindow* const pDeaf = pLayout->AddWindow();
    pDeaf->SetSize(50, 50, true);
    pDeaf->SetFlag(qCUIWindow::c_uFlagReceiveMouse, false);
    qCUIWindow* const pChild = pLayout->AddLayoutWindow(qIUILayouter::Null);
    pChild->SetSize(50, 50, true);
    pChild->_SetPosition(qCInt2(10, 10));
    EXPECT_TRUE(pLayout->HitTest(qCInt2(20, 20)));
    EXPECT_FALSE(pLayout->HitTest(qCInt2(90, 90))) << "a non-receiving layout window is hit only over a child";
    EXPECT_EQ(pLayout->GetHigherWindowAt(qCInt2(20, 20), false), pChild);
    EXPECT_EQ(pLayout->GetHigherWindowAt(qCInt2(20, 20), true), pDeaf);
    EXPECT_EQ(pLayout->GetHigherWindowAt(qCInt2(90, 90), false), nullptr) << "its own hit test fails there";
    EXPECT_EQ(pLayout->GetHigherWindowAt(qCInt2(0, 0), false), nullptr);

    pLayout->_SetPosition(qCInt2(100, 200));
    pLayout->m_i2ClientOffset = qCInt2(-7, -3);
    // 100 - 7 + 10 = 103 and 200 - 3 + 10 = 207: the parent's client offset shifts the child.
    EXPECT_EQ(pChild->ComputeScreenPosition(), qCInt2(103, 207));
    qCIntRect oBounds;
    // Now reaching from 90 to 140 on both axes, past the layout's 100. The bounds take in the
    // layout's own area as well, start at its position and ignore the client offset; the last
    // argument decides whether a hidden child still counts.
    pChild->_SetPosition(qCInt2(90, 90));
    pLayout->CalcCurrentChildrenBounds(oBounds, false);
    EXPECT_EQ(oBounds, qCIntRect(100, 200, 140, 140));
    pChild->HideRightNow();
    pLayout->CalcCurrentChildrenBounds(oBounds, false);
    EXPECT_EQ(oBounds, qCIntRect(100, 200, 100, 100));
    pLayout->CalcCurrentChildrenBounds(oBounds, true);
    EXPECT_EQ(oBounds, qCIntRect(100, 200, 140, 140));
}

TEST_F(qCUiTest, TheDesktopKeepsItsAspectRatioAndLaysOutOnResize)
{
    qCUIWindow* const pFill = m_pDesktop->AddWindow();
    pFill->FitToParent(true, 0);
    EXPECT_FLOAT_EQ(m_pDesktop->m_fAspectRatio, 640.0f / 480.0f);
    m_pDesktop->SetSize(800, 400, true);
    // The ratio follows the new size, 800 / 400, and does not hold the resize to the old 4 to 3.
    EXPECT_FLOAT_EQ(m_pDesktop->m_fAspectRatio, 2.0f);
    EXPECT_EQ(pFill->GetSize(), qCInt2(800, 400)) << "attached on all sides";
}
} // namespace
