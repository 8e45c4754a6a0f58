// Tree views: building, rows and positions, the filter and depth limit,
// clicks with Ctrl and Shift, keys, open items by identifier, the flags.
#include "Common/Ui/qUITreeView.h"

#include <functional>

#include "Common/Input/qInputModule.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
class qCTreeViewTest : public qCUiTest
{
public:
    qCTreeViewTest()
    {
        m_pTree = new qCUITreeView();
        m_pDesktop->AddChild(*m_pTree);
        m_pTree->SetIdentifier("tree");
        m_pTree->_SetPosition(qCInt2(0, 0));
        m_pTree->SetSize(300, 400, true);
        m_pTree->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCTreeViewTest::OnSelection);
        Build();
    }
    // a (b, c, d (e, f)), g; the root hidden.
    void Build()
    {
        m_pTree->RemoveAllItems();
        a = m_pTree->Add("a", true);
        b = m_pTree->AddChild(*a, "b", false);
        c = m_pTree->AddChild(*a, "c", false);
        d = m_pTree->AddChild(*a, "d", true);
        e = m_pTree->AddChild(*d, "e", false);
        f = m_pTree->AddChild(*d, "f", false);
        g = m_pTree->Add("g", false);
    }
    ~qCTreeViewTest() override
    {
        Hold(qSInputKey::KEY_Shift, false);
        Hold(qSInputKey::KEY_Ctrl, false);
        m_pTree->DestroyAndDelete();
    }
    void OnSelection(qCUIValueEvent&) { ++m_uNotified; }
    static qCTVector<qCUITreeViewItem*> Items(std::initializer_list<qCUITreeViewItem*> a_l)
    {
        qCTVector<qCUITreeViewItem*> v;
        for (qCUITreeViewItem* p : a_l)
            v.AddParam(p);
        return v;
    }
    static void Hold(qSInputKey::EType a_eKey, bool a_bHeld)
    {
        g_aInputKeyStates[a_eKey].SetFlag(qCInputKeyState::Held, a_bHeld);
    }
    std::string Selection() const
    {
        std::string s;
        for (unsigned int u = 0; u < m_pTree->m_vpSelection.GetLength(); ++u)
            s += m_pTree->m_vpSelection[u]->m_sLabel.m_sz;
        return s;
    }
    // A click on the row of an item (client point: row x + 20, row middle).
    void ClickRow(int a_iRow, unsigned int a_uButton = qSUiFrame::L, int a_iX = 40)
    {
        qCInt2 const i2(5 + a_iX, 5 + a_iRow * 16 + 8);
        Run(qSUiFrame(0.01f, i2, a_uButton));
        Run(qSUiFrame(0.01f, i2, 0));
    }
    void Key(qSInputKey::EType a_eKey)
    {
        m_oMgr.SetFocus(m_pTree);
        m_oMgr.InjectKeyDown(a_eKey);
        m_oMgr.InjectKeyUp(a_eKey);
    }
    // The texts drawn, in order.
    std::string Rows()
    {
        m_oLog.m_vLines.clear();
        Draw();
        std::string s;
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("text \"", 0) == 0)
                s += r.substr(6, r.find('"', 6) - 6) + " ";
        return s;
    }

    qCUITreeView* m_pTree = nullptr;
    qCUITreeViewItem *a, *b, *c, *d, *e, *f, *g;
    unsigned int m_uNotified = 0;
};
} // namespace

TEST_F(qCTreeViewTest, BuildsRowsAndSizes)
{
    EXPECT_EQ(21225856u, m_pTree->GetClassId());
    EXPECT_STREQ("Root", m_pTree->m_oRoot.m_sLabel.m_sz);
    EXPECT_EQ(2u, d->m_uDepth);
    EXPECT_EQ("a b c d e f g ", Rows());
    // Rows: a b c d e f g = 7 lines of 16.
    EXPECT_EQ(qCInt2(300, 112), m_pTree->m_i2MinInternalClientSize);
    m_pTree->m_bShowRoot = true;
    m_pTree->RecalcMinClientSize();
    EXPECT_EQ(qCInt2(300, 128), m_pTree->m_i2MinInternalClientSize);
    EXPECT_EQ("Root a b c d e f g ", Rows());
    // An empty tree with the root hidden leaves the size as it was; a
    // click below the last row finds nothing and clears the selection.
    m_pTree->m_bShowRoot = false;
    m_pTree->RemoveAllItems();
    EXPECT_EQ(qCInt2(300, 128), m_pTree->m_i2MinInternalClientSize);
    EXPECT_EQ("", Rows());
    ClickRow(3);
    EXPECT_EQ(1u, m_uNotified);
    EXPECT_EQ("", Selection());
}

TEST_F(qCTreeViewTest, SmartPathsAddOnlyMissingLevels)
{
    m_pTree->RemoveAllItems();
    qCUITreeViewItem* const pLeaf = m_pTree->AddSmart("x/y/z", "Editor/Icon/Document-icon.png");
    ASSERT_TRUE(pLeaf);
    EXPECT_STREQ("z", pLeaf->m_sLabel.m_sz);
    EXPECT_FALSE(pLeaf->m_bOpen);
    EXPECT_FALSE(pLeaf->m_pIcon.Get());
    qCUITreeViewItem* const pY = pLeaf->m_pParent;
    EXPECT_TRUE(pY->m_bOpen);
    EXPECT_TRUE(pY->m_pIcon.Get());
    EXPECT_EQ(3u, pLeaf->m_uDepth);
    EXPECT_EQ(pLeaf, m_pTree->AddSmart("x/y/z", ""));
    EXPECT_EQ(pY, m_pTree->AddSmart("x/y/", ""));
    EXPECT_EQ(1u, pY->m_vpChildren.GetLength());
    qCUITreeViewItem* const pW = m_pTree->AddSmart("x/w", "");
    EXPECT_EQ(pY->m_pParent, pW->m_pParent);
    EXPECT_EQ(pW, m_pTree->AddSmartChild(*pY->m_pParent, "w", ""));
    EXPECT_EQ(1u, m_pTree->m_oRoot.m_vpChildren.GetLength());
    qCTString<char> s;
    pLeaf->BuildFullName(s);
    EXPECT_STREQ("Root/x/y/z", s.m_sz);
}

TEST_F(qCTreeViewTest, ItemPositions)
{
    struct
    {
        qCUITreeViewItem* m_pItem;
        qCInt2 m_i2Pos;
    } const aCases[] = {{a, {15, 0}}, {b, {30, 16}}, {d, {30, 48}}, {f, {45, 80}}, {g, {15, 96}}};
    for (auto const& r : aCases)
        EXPECT_EQ(r.m_i2Pos, m_pTree->GetItemPos(*r.m_pItem)) << r.m_pItem->m_sLabel.m_sz;
    EXPECT_EQ(qCInt2(0, -16), m_pTree->GetItemPos(m_pTree->m_oRoot));
    // Under a closed parent or ancestor: no row.
    m_pTree->SetItemOpen(*d, false, false);
    EXPECT_EQ(qCInt2(2147483647, 2147483647), m_pTree->GetItemPos(*f));
    m_pTree->SetItemOpen(*d, true, false);
    m_pTree->SetItemOpen(*a, false, false);
    EXPECT_EQ(qCInt2(2147483647, 2147483647), m_pTree->GetItemPos(*f));
    EXPECT_EQ(qCInt2(15, 16), m_pTree->GetItemPos(*g));
    m_pTree->SetItemOpen(*a, true, false);
    // Hidden by its visible flag: the position is still computed.
    m_pTree->RecursiveSetItemVisible(*e, false);
    EXPECT_EQ(qCInt2(45, 80), m_pTree->GetItemPos(*f));
    EXPECT_EQ(a, m_pTree->FindItemAt(qCInt2(20, 3), nullptr));
    EXPECT_EQ(f, m_pTree->FindItemAt(qCInt2(60, 85), nullptr));
    EXPECT_EQ(nullptr, m_pTree->FindItemAt(qCInt2(60, 200), nullptr));
    EXPECT_EQ(2u, m_pTree->FindItemIndexInParent(*d));
    EXPECT_EQ(0xFFFFFFFFu, m_pTree->FindItemIndexInParent(m_pTree->m_oRoot));
}

// The view's edge cases, one row each.
TEST_F(qCTreeViewTest, EdgeCases)
{
    struct qSCase
    {
        char const* m_szName;
        std::function<void()> m_fRun;
    };
    qSCase const aCases[] = {
        {"a filter of two words: a flat list of matches, closed branches included",
         [&]
         {
             m_pTree->RemoveAllItems();
             qCUITreeViewItem* const pClosed = m_pTree->Add("fruit bowl", false);
             m_pTree->AddChild(*pClosed, "Red APPLE", false);
             m_pTree->Add("green apple pie", true);
             m_pTree->Add("apple", false);
             qCUITreeViewItem* const pRedApples = m_pTree->Add("apples, red", false);
             m_pTree->AddChild(*pRedApples, "red apple", false);
             m_pTree->m_sFilter = "apple  RED";
             EXPECT_TRUE(m_pTree->IsFlatMode());
             EXPECT_EQ("Red APPLE apples, red red apple ", Rows());
             // The arrow zone (left of the item) still toggles the item.
             EXPECT_FALSE(pRedApples->m_bOpen);
             ClickRow(1, qSUiFrame::L, -3);
             EXPECT_TRUE(pRedApples->m_bOpen);
             EXPECT_EQ("", Selection());
             ClickRow(2);
             EXPECT_EQ("red apple", Selection());
         }},
        {"items deeper than the maximum depth have no row and no hit",
         [&]
         {
             m_pTree->m_uMaxDepth = 1;
             EXPECT_EQ("a g ", Rows());
             EXPECT_EQ(g, m_pTree->FindItemAt(qCInt2(40, 20), nullptr));
             EXPECT_FALSE(m_pTree->PassFilter(*b));
             m_pTree->SetSingleSelected(g, false);
             Key(qSInputKey::KEY_Up);
             EXPECT_EQ("a", Selection());
             Key(qSInputKey::KEY_Down);   // a is open: its first child, deep or not
             EXPECT_EQ("b", Selection());
             m_pTree->m_uMaxDepth = 0xFFFFFFFFu;
         }},
        {"Shift selects the run down to the item; above the last leaves it",
         [&]
         {
             ClickRow(1);
             EXPECT_EQ("b", Selection());
             Hold(qSInputKey::KEY_Shift, true);
             ClickRow(0);   // a is not a sibling of b: every sibling after b
             EXPECT_EQ("bcd", Selection());
             m_pTree->SetSingleSelected(c, false);
             ClickRow(1);   // b is above c
             EXPECT_EQ("c", Selection());
             m_pTree->SetSingleSelected(b, false);
             ClickRow(2);
             EXPECT_EQ("bc", Selection());
             Hold(qSInputKey::KEY_Shift, false);
         }},
        {"a Ctrl-click that adds an item survives its release",
         [&]
         {
             ClickRow(1);
             Hold(qSInputKey::KEY_Ctrl, true);
             unsigned int const uBefore = m_uNotified;
             ClickRow(3);
             EXPECT_EQ("bd", Selection());
             EXPECT_EQ(uBefore + 1, m_uNotified);
             EXPECT_FALSE(m_pTree->m_bPendingRelease);
             ClickRow(1);   // a Ctrl press on a selected item acts on release: removed
             EXPECT_EQ("d", Selection());
             Hold(qSInputKey::KEY_Ctrl, false);
             // A plain press on a selected item of a multiple selection acts on release.
             m_pTree->SetSelection(Items({b, d}), false);
             qCInt2 const i2(45, 5 + 3 * 16 + 8);
             Run(qSUiFrame(0.01f, i2, qSUiFrame::L));
             EXPECT_EQ("bd", Selection());
             Run(qSUiFrame(0.01f, i2, 0));
             EXPECT_EQ("d", Selection());
         }},
        {"arrow keys and *",
         [&]
         {
             m_pTree->SetSingleSelected(b, false);
             Key(qSInputKey::KEY_Up);   // a first child: its parent
             EXPECT_EQ("a", Selection());
             Key(qSInputKey::KEY_Up);   // the parent is the hidden root: nothing
             EXPECT_EQ("a", Selection());
             m_pTree->SetSingleSelected(b, false);
             Key(qSInputKey::KEY_Left);   // a closed leaf: its parent
             EXPECT_EQ("a", Selection());
             Key(qSInputKey::KEY_Left);   // open with children: closes
             EXPECT_FALSE(a->m_bOpen);
             Key(qSInputKey::KEY_Right);
             EXPECT_TRUE(a->m_bOpen);
             Key(qSInputKey::KEY_Right);
             EXPECT_EQ("b", Selection());
             m_pTree->SetSingleSelected(f, false);
             Key(qSInputKey::KEY_Down);   // last of d: the next sibling of an ancestor
             EXPECT_EQ("g", Selection());
             Key(qSInputKey::KEY_Down);   // the last visible item: nothing
             EXPECT_EQ("g", Selection());
             m_pTree->SetSelection(Items({d, g}), false);
             Key(qSInputKey::KEY_Down);   // collapses to d first, which is open
             EXPECT_EQ("e", Selection());
             m_pTree->SetItemOpen(*a, false, true);
             m_pTree->SetSingleSelected(a, false);
             Key(qSInputKey::KEY_Multiply);
             EXPECT_TRUE(a->m_bOpen && b->m_bOpen && d->m_bOpen && e->m_bOpen);
         }},
        {"open items restored by tag, then by full name",
         [&]
         {
             a->m_uTag = 1;
             d->m_uTag = 2;
             b->m_uTag = 3;
             qCTVector<qCUITreeViewIdentifier> vOpen;
             m_pTree->GetOpenItems(vOpen);
             ASSERT_EQ(3u, vOpen.GetLength());   // Root, a, d
             EXPECT_STREQ("Root/a/d", vOpen[2].m_sFullName.m_sz);
             m_pTree->SetItemOpen(*d, false, false);
             m_pTree->SetItemOpen(*b, true, false);
             m_pTree->SetOpenItems(vOpen);
             EXPECT_TRUE(a->m_bOpen && d->m_bOpen);
             EXPECT_FALSE(b->m_bOpen);
             // By tag only: a tag match opens whatever the name.
             qCTVector<qCUITreeViewIdentifier> vTags;
             vTags.SetLength(2, true);
             vTags[0].m_uTag = 3;
             vTags[0].m_sFullName = "Root/nothing";
             vTags[1].m_uTag = 1;
             m_pTree->SetOpenItems(vTags);
             EXPECT_TRUE(a->m_bOpen && b->m_bOpen);
             EXPECT_FALSE(d->m_bOpen);
             // By name: the last identifier has no tag.
             qCTVector<qCUITreeViewIdentifier> vNames;
             vNames.SetLength(2, true);
             vNames[0].m_sFullName = "Root/a";
             vNames[1].m_sFullName = "Root/a/d";
             m_pTree->SetOpenItems(vNames);
             EXPECT_TRUE(a->m_bOpen && d->m_bOpen);
             EXPECT_FALSE(b->m_bOpen);
             // Nothing listed: all closed but the root.
             m_pTree->SetOpenItems(qCTVector<qCUITreeViewIdentifier>());
             EXPECT_FALSE(a->m_bOpen || d->m_bOpen);
             EXPECT_TRUE(m_pTree->m_oRoot.m_bOpen);
         }},
        {"hiding items clears them from the selection",
         [&]
         {
             m_pTree->SetSelection(Items({e, g, d}), false);
             EXPECT_TRUE(m_pTree->RecursiveSetItemVisible(*d, false));
             EXPECT_EQ("g", Selection());
             EXPECT_FALSE(e->m_bVisible);
             EXPECT_FALSE(m_pTree->RecursiveSetItemVisible(*d, false));
             EXPECT_TRUE(m_pTree->InvRecursiveSetItemVisible(*e, true) == false);
             EXPECT_TRUE(d->m_bVisible && a->m_bVisible);
             m_pTree->SetSelection(Items({a, f}), false);
             EXPECT_TRUE(m_pTree->InvRecursiveSetItemPickAllowed(*f, false));
             EXPECT_EQ("", Selection());
             EXPECT_FALSE(m_pTree->m_oRoot.m_bPickAllowed);
         }},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        m_pTree->ClearSelection(false);
        m_pTree->m_sFilter.Clear();
        Build();
        r.m_fRun();
    }
}

TEST_F(qCTreeViewTest, FlagsFollowChildrenAndSelection)
{
    // Children agree: the parent takes their value; they differ: true.
    e->m_bPickAllowed = false;
    f->m_bPickAllowed = false;
    e->m_bImmediateRenderVisible = true;
    m_pTree->RecursiveUpdateTreeViewStateFromGameObjects();
    EXPECT_FALSE(d->m_bPickAllowed);
    EXPECT_TRUE(d->m_bImmediateRenderVisible);
    EXPECT_TRUE(a->m_bPickAllowed);
    EXPECT_FALSE(b->m_bImmediateRenderVisible);
    // Hidden or unpickable leaves leave the selection, with a notification.
    m_pTree->SetSelection(Items({e, d, b}), false);
    unsigned int const uBefore = m_uNotified;
    m_pTree->RecursiveUpdateGameObjectsFromTreeViewState();
    EXPECT_EQ("db", Selection());
    EXPECT_EQ(uBefore + 1, m_uNotified);
    // The immediate-render flag never touches the selection.
    m_pTree->SetSelection(Items({a, d}), false);
    m_pTree->RecursiveSetItemImRVisible(*a, false);
    m_pTree->InvRecursiveSetItemImRVisible(*e, false);
    EXPECT_FALSE(a->m_bImmediateRenderVisible || d->m_bImmediateRenderVisible || e->m_bImmediateRenderVisible);
    EXPECT_EQ("ad", Selection());
}

// Deleted items leave the selection and stop being the drop target.
TEST_F(qCTreeViewTest, DeletingItemsForgetsThem)
{
    m_pTree->SetSelection(Items({e, a}), false);
    m_pTree->m_pDropTarget = f;
    m_pTree->m_iDropPosition = 2;
    m_pTree->RemoveChildrenOf(*d);
    EXPECT_EQ("a", Selection());
    EXPECT_EQ(nullptr, m_pTree->m_pDropTarget);
    EXPECT_EQ("a b c d g ", Rows());
    EXPECT_EQ(qCInt2(300, 80), m_pTree->m_i2MinInternalClientSize);
}

// Rows, selection, a category and the drop indicator of each kind.
TEST_F(qCTreeViewTest, DrawsRows)
{
    m_pTree->m_bDrawBackground = false;
    c->m_bCategory = true;
    m_pTree->SetSingleSelected(b, false);
    m_pTree->m_pDropTarget = g;
    m_pTree->m_iDropPosition = 2;
    f->m_cTextColor = qColors::Red;
    m_pTree->SetAlphaWhenVisible(1.0f);
    m_oLog.m_vLines.clear();
    Draw();
    std::string s;
    for (std::string const& r : m_oLog.m_vLines)
        if (r.rfind("rect", 0) == 0 || r.rfind("line", 0) == 0 || r.rfind("text", 0) == 0)
            s += r + "\n";
    ExpectGolden("tree_view_draw", s);
}

// An owner that rebuilds the tree on every selection change: the arrow key
// that first collapses a multiple selection finds nothing left to move from.
TEST_F(qCTreeViewTest, ArrowKeyAfterTheOwnerRebuildsTheTree)
{
    struct qSRebuilder
    {
        qCTreeViewTest* m_p;
        void On(qCUIValueEvent&) { m_p->Build(); }
    } oRebuilder{this};
    m_pTree->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(&oRebuilder, &qSRebuilder::On);
    m_pTree->SetSelection(Items({d, g}), false);
    Key(qSInputKey::KEY_Down);
    EXPECT_EQ("", Selection());
    EXPECT_EQ("a b c d e f g ", Rows());
}

// State-icon columns: each drawn at its state-0 size whatever the state's
// texture, the row's click zones at their right edges, an icon click per column.
TEST_F(qCTreeViewTest, StateIconColumnsSplitTheRowIntoClickZones)
{
    qCRscRequest const oDynamic(5u);
    qCTResourcePtr<qCTexture> const pWide = qCTexture::RequestEmpty(qCUInt2(10, 12), oDynamic);
    qCTResourcePtr<qCTexture> const pSmall = qCTexture::RequestEmpty(qCUInt2(6, 4), oDynamic);
    m_pTree->SetExtraIcon(0, 0, pWide);
    m_pTree->SetExtraIcon(0, 1, pSmall);
    m_pTree->SetExtraIcon(2, 0, pSmall);
    b->m_auValues[0] = 1;   // column 0 in state 1: the small texture at the wide one's size
    b->m_auValues[2] = 2;   // column 2 in state 2: no texture, the column still takes its width
    m_pTree->m_bDrawBackground = false;
    m_o2d.m_bLogQuads = true;
    m_oLog.m_vLines.clear();
    Draw();
    // Row b spans y 21 to 37 on the screen.
    std::string sB;
    for (std::string const& r : m_oLog.m_vLines)
    {
        float fX0 = 0.0f, fY0 = 0.0f, fX1 = 0.0f, fY1 = 0.0f;
        if (std::sscanf(r.c_str(), "quad other %f %f %f %f", &fX0, &fY0, &fX1, &fY1) == 4 && fY0 >= 21.0f &&
            fY0 < 37.0f)
            sB += qUiFormat("%.0f %.0f %.0f %.0f\n", fX0, fY0, fX1, fY1);
    }
    // Column 0 at the row's origin (35, 21), 10 x 12, centred; column 2 draws nothing.
    EXPECT_EQ("35 23 45 35\n", sB);
    int const aiZones[6] = {0, 10, 10, 16, 16, 16};
    for (unsigned int i = 0; i < 6; ++i)
        EXPECT_EQ(aiZones[i], m_pTree->m_aiZoneBounds[i]) << i;

    std::vector<std::string> vClicks;
    struct qSRecorder
    {
        std::vector<std::string>* m_pv;
        void On(qCTvIconClicEvent& a_ro) { m_pv->push_back(std::string(a_ro.m_pItem->m_sLabel.m_sz) + std::to_string(a_ro.m_uColumn)); }
    } oRecorder{&vClicks};
    m_pTree->m_OnIconClick = qCTCall1<qCTvIconClicEvent&>(&oRecorder, &qSRecorder::On);
    // Client x of row b's origin is 30; ClickRow's x is relative to the client.
    struct
    {
        int m_iX;
        char const* m_szClick;
        char const* m_szSelection;
    } const aCases[] = {{30 + 4, "b0", ""}, {30 + 12, "b2", ""}, {30 + 16, "", "b"}};
    for (auto const& r : aCases)
    {
        vClicks.clear();
        m_pTree->ClearSelection(false);
        ClickRow(1, qSUiFrame::L, r.m_iX);
        EXPECT_EQ(r.m_szClick, vClicks.empty() ? std::string() : vClicks[0]) << r.m_iX;
        EXPECT_EQ(r.m_szSelection, Selection()) << r.m_iX;
    }
}

// The other clicks: a greyed item clears the selection, a category opens or
// closes without a notification, the right button selects and then calls
// the right-click callback on its release; a highlight covers one row.
TEST_F(qCTreeViewTest, GreyedCategoryAndRightClicks)
{
    unsigned int uRightClicks = 0;
    struct qSCounter
    {
        unsigned int* m_pu;
        void On(qCUIEvent&) { ++*m_pu; }
    } oCounter{&uRightClicks};
    m_pTree->m_OnRightClick = qCTCall1<qCUIEvent&>(&oCounter, &qSCounter::On);
    c->m_bGreyed = true;
    d->m_bCategory = true;
    m_pTree->SetSingleSelected(b, false);
    ClickRow(2);   // c, greyed
    EXPECT_EQ("", Selection());
    EXPECT_EQ(1u, m_uNotified);
    ClickRow(3);   // d, a category: closes
    EXPECT_FALSE(d->m_bOpen);
    EXPECT_EQ("", Selection());
    EXPECT_EQ(1u, m_uNotified);
    EXPECT_EQ("a b c d g ", Rows());
    EXPECT_EQ(0u, uRightClicks);
    ClickRow(1, qSUiFrame::R);
    EXPECT_EQ("b", Selection());
    EXPECT_EQ(2u, m_uNotified);
    EXPECT_EQ(1u, uRightClicks);

    // Row b: tree position (30, 16) inside the view's margins of 5.
    m_pTree->HighlightItem(*b);
    m_pTree->HighlightItem(*e);   // under the closed d: no row, no highlight
    qCUIWindow* const pHighlight = m_pTree->GetNextSibling();
    ASSERT_NE(nullptr, pHighlight);
    EXPECT_EQ(qCIntRect(35, 21, 290, 16), pHighlight->m_Rect);
    EXPECT_EQ(nullptr, pHighlight->GetNextSibling());
}
