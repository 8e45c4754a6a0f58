// The window tree: defaults, attaching and detaching, lookups, tear-down.
#include "Common/Ui/qUi_testutil.h"

namespace
{
// googletest takes ownership of the registered environment, so nothing here deletes it.
// Registering from a namespace-scope initialiser puts it in place before the tests are run.
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCUiReflectionStartUp);

// Counts the layouts it is asked for; sizes and places nothing.
class qCCountingLayouter : public qCUILayouterNull
{
public:
    // Counts first, then delegates to the null layouter, so a test can put this in a window
    // without any child moving.
    void LayoutChildren(qCUIWindow& a_ro) const override
    {
        ++m_uLayouts;
        qCUILayouterNull::LayoutChildren(a_ro);
    }
    // Mutable because LayoutChildren is const and still has to count.
    mutable unsigned int m_uLayouts = 0;
};

TEST_F(qCUiTest, WindowsLayoutWindowsAndDesktopsStartWithTheirDefaults)
{
    qCUIWindow oWindow;
    EXPECT_EQ(oWindow.m_uFlags, 0x5D);
    EXPECT_EQ(oWindow.m_InnerMargin, qCUIMargin(5, 5, 5, 5));
    EXPECT_EQ(oWindow.m_Margin, qCUIMargin(0, 0, 0, 0));
    EXPECT_EQ(oWindow.m_Rect, qCIntRect(0, 0, 5, 5));
    EXPECT_EQ(oWindow.m_pLayouter, &qIUILayouter::BoundChildren);
    EXPECT_TRUE(oWindow.m_bAutoWidth && oWindow.m_bAutoHeight);
    EXPECT_EQ(oWindow.m_fAlpha, 1.0f);
    EXPECT_EQ(oWindow.m_cTextColor, qColors::Black);
    EXPECT_EQ(oWindow.GetClassId(), 5771u);
    EXPECT_STREQ(oWindow.GetMetaClass()->GetLabel().m_sz, "Window");

    qCUILayoutWindow oLayout;
    EXPECT_EQ(oLayout.GetClassId(), 5736u);
    EXPECT_EQ(oLayout.m_InnerMargin, qCUIMargin());
    // The kind test goes through the registered meta classes, so it also fails if the layout
    // window's registration loses its base class.
    EXPECT_TRUE(oLayout.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIWindow>::MetaClass()));

    EXPECT_EQ(m_pDesktop->GetClassId(), 35758376u);
    EXPECT_EQ(m_pDesktop->m_InnerMargin, qCUIMargin());
    EXPECT_EQ(m_pDesktop->m_pLayouter, &qIUILayouter::Null);
    // The desktop lacks two of the window's default flag bits: 0x5D & ~0x11 is 0x4C.
    EXPECT_EQ(m_pDesktop->m_uFlags, 0x5D & ~0x11);
    // The desktop is its own desktop, so code reading m_pDesktop needs no special case for the
    // root.
    EXPECT_EQ(m_pDesktop->m_pDesktop, m_pDesktop);
}

TEST_F(qCUiTest, AddChildAttachesLinksLastThenNotifiesInOrder)
{
    qCRecordingWindow* const pParent = AddRecording(*m_pDesktop, "parent", qCIntRect(0, 0, 50, 50));
    qCRecordingWindow* const pFirst = AddRecording(*pParent, "first", qCIntRect(0, 0, 10, 10));
    qCRecordingWindow* const pChild = new qCRecordingWindow(m_oLog, "child", m_uFrame);
    // Any non-zero value would do: the check for 0 after AddChild shows that attaching clears it.
    pChild->m_uAttach = 15;
    // Drops what setting up the parent and the first child has logged, leaving the lines of the
    // one AddChild call below.
    m_oLog.m_vLines.clear();
    pParent->AddChild(*pChild);
    // The whole text is compared, so both the order and the absence of further calls are fixed.
    // The child hears of its desktop before the parent hears of the child, and of its parent last.
    // It ends up on m_pDesktop, so the null in the first line is the desktop it came from.
    EXPECT_EQ(m_oLog.Text(), "0 child OnDesktopChanged null\n"
                             "0 child RecalcMinClientSize\n"
                             "0 parent OnChildAdded child\n"
                             "0 child OnParentChanged parent\n");
    EXPECT_EQ(pChild->m_uAttach, 0u);
    EXPECT_EQ(pChild->m_pDesktop, m_pDesktop);
    EXPECT_EQ(pParent->m_Children.GetLast(), pChild);
    EXPECT_EQ(pChild->GetPrevious(), pFirst);

    // A window still in another list leaves it first: both lists stay whole.
    m_oLog.m_vLines.clear();
    // The child is still linked under pParent here. AddChild itself must unlink it, or pParent's
    // list would still reach a window that now belongs to pFirst.
    pFirst->AddChild(*pChild);
    EXPECT_EQ(pParent->m_Children.GetLength(), 1u);
    EXPECT_EQ(pFirst->m_Children.GetFirst(), pChild);
    EXPECT_EQ(pChild->m_pParent, pFirst);
    // The first line logged is the detach, with a null parent, so the window is fully out of the
    // old parent before it joins the new one.
    EXPECT_EQ(m_oLog.m_vLines.front(), "0 child OnParentChanged null");
}

TEST_F(qCUiTest, WindowsAddedToTheDesktopUnderAModalAreDisabledAndTheModalStaysOnTop)
{
    qCUIWindow* const pModal = m_pDesktop->AddWindow();
    m_oMgr._ShowModalWindow(*pModal, true, false, *m_pDesktop);
    qCUIWindow* const pLater = m_pDesktop->AddWindow();
    EXPECT_TRUE(pLater->m_bModalDisabled);
    // Last in the list is topmost. pLater was added after the modal, yet the modal is still last,
    // so adding must insert below it.
    EXPECT_EQ(m_pDesktop->m_Children.GetLast(), pModal);
    qCUIWindow* const pSecondModal = new qCUIWindow();
    // Set by hand before AddChild, because the desktop decides during the add whether the newcomer
    // is to be disabled.
    pSecondModal->m_bIsModal = true;
    m_pDesktop->AddChild(*pSecondModal);
    EXPECT_FALSE(pSecondModal->m_bModalDisabled);
    // This window never went through _ShowModalWindow, so the hand-set flag is taken back before
    // the fixture tears the tree down.
    pSecondModal->m_bIsModal = false;
    pModal->DestroyAndDelete();     // hiding a modal detaches it: its owner deletes it
}

TEST_F(qCUiTest, LookupsByIdentifierFollowTheirSearchOrder)
{
    // root: a(b) b x(pic) c(x(label)) d(a(e)) ; the second a has e, the first has none.
    qCUIWindow* const pA = m_pDesktop->AddWindow();
    pA->SetIdentifier("a");
    // A plain depth-first walk would meet this b before pB, since a is the first child. The
    // recursive lookup must return pB, which proves that direct children are compared before any
    // descent.
    qCUIWindow* const pDeepB = pA->AddWindow();
    pDeepB->SetIdentifier("b");
    qCUIWindow* const pB = m_pDesktop->AddWindow();
    pB->SetIdentifier("b");
    qCUIWindow* const pX = m_pDesktop->AddLayoutWindow();
    pX->SetIdentifier("x");
    qCUIWindow* const pC = m_pDesktop->AddWindow();
    qCUIWindow* const pDeepX = pC->AddWindow();
    pDeepX->SetIdentifier("x");
    qCUIWindow* const pD = m_pDesktop->AddWindow();
    qCUIWindow* const pA2 = pD->AddWindow();
    pA2->SetIdentifier("a");
    // Puts e below the second a alone, so "a:e" can succeed only if the path search goes back and
    // tries another a after the first one fails. It is expected not to.
    pA2->AddWindow()->SetIdentifier("e");
    int iTag = 0;
    // The tag is compared as an address; the value of iTag plays no part.
    pB->m_pTag = &iTag;

    // The lookups all run while this array is being initialised, before the first check. They must
    // therefore leave the tree unchanged, or a later row would see the effect of an earlier one.
    struct
    {
        char const* m_szWhat;
        qCUIWindow* m_pGot;
        qCUIWindow* m_pExpected;
    } const aCases[] = {
        {"direct child before a grandchild", m_pDesktop->FindChildByIdentifierRec("b"), pB},
        {"direct only", m_pDesktop->FindChildByIdentifier("e"), nullptr},
        {"full path below the first a", m_pDesktop->FindChildByFullIdentifier("a:b"), pDeepB},
        {"first a has no e, the other a's does not count", m_pDesktop->FindChildByFullIdentifier("a:e"), nullptr},
        {"no colon is the recursive search", m_pDesktop->FindChildByFullIdentifier("e"), pA2->GetFirstChild()},
        {"path ending in a colon looks up the empty identifier", m_pDesktop->FindChildByFullIdentifier("a:"),
         nullptr},
        {"missing head", m_pDesktop->FindChildByFullIdentifier("z:b"), nullptr},
        {"identifier and tag", m_pDesktop->FindChildByIdentifierAndTag("b", &iTag), pB},
        {"identifier with another tag", m_pDesktop->FindChildByIdentifierAndTag("b", nullptr), nullptr},
        {"typed: first x is a layout window", m_pDesktop->FindChildByIdentifierRecT<qCUILayoutWindow>("x"), pX},
        {"typed: the first x is not a desktop, the search stops",
         m_pDesktop->FindChildByIdentifierRecT<qCUIDesktop>("x"), nullptr},
        {"first child of a kind", m_pDesktop->FindChildByTypeT<qCUILayoutWindow>(), pX},
        {"ancestor", pDeepX->GetTopParent(), m_pDesktop},
        {"root has no top parent", m_pDesktop->GetTopParent(), nullptr},
        {"nearest ancestor of a kind", pDeepB->FindParentRec(*qCTRegisterClass<qCUIDesktop>::MetaClass()),
         m_pDesktop},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the text of the row
    // tells which lookup failed.
    for (auto const& roCase : aCases)
        EXPECT_EQ(roCase.m_pGot, roCase.m_pExpected) << roCase.m_szWhat;
    EXPECT_TRUE(m_pDesktop->IsAncestorOf(*pDeepX));
    EXPECT_FALSE(pDeepX->IsAncestorOf(*m_pDesktop));
    // A window does not count as its own parent, so the search from the root finds nothing even
    // when asked for the root.
    EXPECT_FALSE(m_pDesktop->FindParent(*m_pDesktop));
}

TEST_F(qCUiTest, RemovingOrDeletingOnlyHiddenChildrenLaysNothingOut)
{
    qCCountingLayouter oLayouter;
    qCUIWindow* const pParent = m_pDesktop->AddWindow();
    // The window keeps a plain pointer to this local layouter.
    pParent->m_pLayouter = &oLayouter;
    qCUIWindow* const pHidden = pParent->AddWindow();
    qCUIWindow* const pVisible = pParent->AddWindow();
    pHidden->HideRightNow();
    // Adding and hiding the children may have asked for layouts already; counting starts afresh
    // here.
    oLayouter.m_uLayouts = 0;
    pParent->RemoveChild(*pHidden);
    EXPECT_EQ(oLayouter.m_uLayouts, 0u);
    // The counterpart to the hidden child: taking away a visible one costs exactly one layout.
    pParent->RemoveChild(*pVisible);
    EXPECT_EQ(oLayouter.m_uLayouts, 1u);
    // RemoveChild left pHidden alive and without a parent, so it can go back in. It is now the
    // only child, and DeleteAllChildren meets nothing visible.
    pParent->AddChild(*pHidden);
    oLayouter.m_uLayouts = 0;
    pParent->DeleteAllChildren();
    EXPECT_EQ(oLayouter.m_uLayouts, 0u);
    // Removed above and never added again, so the test has to delete it itself; pHidden went with
    // DeleteAllChildren.
    pVisible->DestroyAndDelete();
}

TEST_F(qCUiTest, IteratingWithSkipVisitsOnlyTheDirectChildren)
{
    // One grandchild and two direct children: a full walk would make three visits.
    m_pDesktop->AddWindow()->AddWindow();
    m_pDesktop->AddWindow();
    struct qSVisitor
    {
        unsigned int m_uVisits = 0;
        qRecursiveIteration::EType Visit(qCUIWindow&)
        {
            ++m_uVisits;
            return qRecursiveIteration::SkipChildren;
        }
    } oVisitor;
    // SkipChildren prunes the subtree below the visited window but does not end the walk. The
    // second sibling is still reached, giving two visits, and the result is false.
    EXPECT_FALSE(m_pDesktop->_IterateAllChildren(
        qCTCall1<qCUIWindow&, qRecursiveIteration::EType>(&oVisitor, &qSVisitor::Visit)));
    EXPECT_EQ(oVisitor.m_uVisits, 2u);
}
} // namespace
