// The graph panel over a hand-built graph, driven by mouse events and keys,
// its listener's calls recorded: hover, links, snapping, selection, drags,
// value edits, plug order, deletions, clipboard, files and painting.
#include "Common/Ui/q2dGraphPanel.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Common/Input/qInputModule.h"
#include "Common/Render/qShaderGraphNodes.h"
#include "Common/Serialization/qTextSaver.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Puts a small graph under a real panel, sends it mouse events and key states, and checks the
// graph, the panel's state and the calls its listener got. The listener writes each call as a line
// into a vector owned by the fixture; Events() joins and empties it, so a test sees what came
// since the last look. Mouse() remembers the buttons held, and presses and releases follow from
// the difference between two calls. The panel starts without a listener, and tests that want calls
// recorded set one.
class qCRecordingGraphListener : public qI2dGraphPanelListener
{
public:
    explicit qCRecordingGraphListener(std::vector<std::string>& a_rv) : m_rv(a_rv) {}
    // Owner and plug name joined by a dot, as in n1.A. A null plug gives "null", which is what
    // hover and selection calls log when they lose their plug; a plug without an owner gives "?"
    // in place of the node.
    static std::string Name(qI2dGraphPlug const* a_p)
    {
        if (!a_p)
            return "null";
        return std::string(a_p->m_pOwner ? a_p->m_pOwner->m_sName.m_sz : "?") + "." + a_p->m_sName.m_sz;
    }
    bool CanConnect(qI2dGraphPlug& a_rSource, qI2dGraphPlug& a_rTarget, qC2dGraphConnector const*& a_rp,
                    qC2dGraphPanel& a_rPanel) override
    {
        m_rv.push_back("CanConnect " + Name(&a_rSource) + " " + Name(&a_rTarget));
        // a_rp names the link the new one is to replace. Left alone, the panel keeps the old link
        // beside the new one; set to the target's present link, the panel removes that.
        if (m_bReplace)
            a_rp = a_rPanel.m_pGraph->FindSourceConnectorOfPlug(&a_rTarget);
        return true;
    }
    void OnConnectorAdded(qC2dGraphConnector& a_r) override
    {
        m_rv.push_back("OnConnectorAdded " + Name(a_r.m_pSource) + " " + Name(a_r.m_pTarget));
    }
    void OnConnectorRemoved(qI2dGraphPlug* a_pS, qI2dGraphPlug* a_pT) override
    {
        m_rv.push_back("OnConnectorRemoved " + Name(a_pS) + " " + Name(a_pT));
    }
    bool CanDeletePlug(qI2dGraphPlug& a_r) override { m_rv.push_back("CanDeletePlug " + Name(&a_r)); return true; }
    bool CanDeleteNode(qI2dGraphNode& a_r) override
    {
        m_rv.push_back(std::string("CanDeleteNode ") + a_r.m_sName.m_sz);
        return true;
    }
    void OnNodeDoubleClicked(qI2dGraphNode& a_r) override { m_rv.push_back(std::string("OnNodeDoubleClicked ") + a_r.m_sName.m_sz); }
    void OnSelectionDeleted() override { m_rv.push_back("OnSelectionDeleted"); }
    void OnHoveredPlugChanged(qI2dGraphPlug* a_p) override { m_rv.push_back("OnHoveredPlugChanged " + Name(a_p)); }
    void OnSelectedPlugChanged(qI2dGraphPlug* a_p) override { m_rv.push_back("OnSelectedPlugChanged " + Name(a_p)); }
    void OnSelectionChanged() override { m_rv.push_back("OnSelectionChanged"); }
    void OnGraphAttached(qC2dGraph&) override { m_rv.push_back("OnGraphAttached"); }
    void OnPlugValueChanged(qI2dGraphPlug& a_r) override { m_rv.push_back("OnPlugValueChanged " + Name(&a_r)); }
    void OnGraphModified() override { m_rv.push_back("OnGraphModified"); }
    void OnNodeMoved() override { m_rv.push_back("OnNodeMoved"); }

    std::vector<std::string>& m_rv;
    bool m_bReplace = false;
};

// Three adders n0 (40, 40), n1 (360, 40), n2 (40, 240), each 160 x 100 with
// inputs A, B and output R; n1 also has a bool input "On"; the graph has one
// output "Out".
class qCGraphPanelTest : public qCUiTest
{
public:
    qCGraphPanelTest() : m_oListener(m_vEvents)
    {
        m_pGraph = q2dGraphCreate<qC2dGraph>();
        m_pGraph->m_sName = "graph";
        m_pGraph->_AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "Out"_qs);
        for (int i = 0; i < 3; ++i)
        {
            qI2dGraphNode* const p = q2dGraphCreate<qCShaderGraphNodeAddFloat>();
            m_pGraph->AddNode(*p, qCTStr<char>(i == 0 ? "n0" : i == 1 ? "n1" : "n2"));
            p->m_vPos = i == 1 ? qCVec2(360.0f, 40.0f) : qCVec2(40.0f, i == 0 ? 40.0f : 240.0f);
            p->m_vSize = qCVec2(160.0f, 100.0f);
        }
        N(1)._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugBool>(), "On"_qs);
        m_pPanel = new qC2dGraphPanel();
        m_pDesktop->AddChild(*m_pPanel);
        m_oMgr.m_pFocus = m_pPanel;
        m_pPanel->AttachCurrentGraph(*m_pGraph);
        // The modifier state is global, so a Shift left down by an earlier test is cleared before
        // this one starts.
        g_oInputCurrentKeyModifier = qCInputKeyModifierFlags();
    }
    ~qCGraphPanelTest() override
    {
        m_oMgr.m_pFocus = nullptr;
        g_oInputCurrentKeyModifier = qCInputKeyModifierFlags();
        // The panel holds pointers into the graph, so it lets go before the graph is destroyed.
        // m_pGraph is whichever graph the test left there; one test swaps it for another.
        m_pPanel->DetachCurrentGraph();
        qISerializer::_DestroyObject(m_pGraph);
    }
    qI2dGraphNode& N(unsigned int i) { return *m_pGraph->m_vpNodes[i]; }
    qI2dGraphPlug& In(unsigned int i, unsigned int j) { return *N(i).m_vpInPlugs[j]; }
    qI2dGraphPlug& Out(unsigned int i) { return *N(i).m_vpOutPlugs[0]; }
    // Turns graph units into panel pixels: times the zoom, plus the pan. With a zoom of 0.5 and a
    // pan of (4, 6), a plug at (360, 60) is met at (184, 36).
    qCInt2 At(qI2dGraphPlug const& a_r) const
    {
        qCVec2 const v = a_r.GetPosition();
        return qCInt2(int(v.m_fX * m_pPanel->m_fZoom + m_pPanel->m_vPanOffset.m_fX),
                      int(v.m_fY * m_pPanel->m_fZoom + m_pPanel->m_vPanOffset.m_fY));
    }
    // One mouse event at a panel position with the buttons held (qSUiFrame bits).
    void Mouse(qCInt2 const& a_i2, unsigned int a_uHeld, bool a_bDouble = false)
    {
        qCUIEvent oEvent(*m_pPanel);
        oEvent.m_i2MousePos = a_i2;
        oEvent.m_MouseBtnStatus = BuildStatus(a_uHeld, m_uHeld);
        oEvent.m_MouseBtnStatus.m_Left.m_bDoubleClick = a_bDouble;
        // A wheel step is a pulse, not a held button, so its bits are not carried into the next
        // call.
        m_uHeld = a_uHeld & ~(qSUiFrame::WheelUp | qSUiFrame::WheelDown);
        m_pPanel->GraphPanel_OnMouseEvent(oEvent);
    }
    // The rectangle starts at the first move: one pixel right of the press.
    void Drag(qCInt2 const& a_i2From, qCInt2 const& a_i2To, unsigned int a_uButton)
    {
        // The move with the button up sets the hover first, so that the press meets the node or
        // plug already found under the mouse.
        Mouse(a_i2From, 0);
        Mouse(a_i2From, a_uButton);
        Mouse(qCInt2(a_i2From.m_iX + 1, a_i2From.m_iY), a_uButton);
        Mouse(a_i2To, a_uButton);
        Mouse(a_i2To, 0);
    }
    std::string Events()
    {
        std::string s;
        for (std::string const& r : m_vEvents)
            s += r + "\n";
        m_vEvents.clear();
        return s;
    }
    std::string Selection() const
    {
        std::string s;
        for (unsigned int i = 0; i < m_pPanel->m_vpSelectedNodes.GetLength(); ++i)
            s += std::string(m_pPanel->m_vpSelectedNodes[i]->m_sName.m_sz) + ";";
        return s;
    }
    static void Shift(bool a_b) { g_oInputCurrentKeyModifier = qCInputKeyModifierFlags(a_b, false, false); }

    // Declared before m_oListener, which keeps a reference to it, so the vector is built first and
    // destroyed last.
    std::vector<std::string> m_vEvents;
    qCRecordingGraphListener m_oListener;
    qC2dGraph* m_pGraph = nullptr;
    qC2dGraphPanel* m_pPanel = nullptr;
    unsigned int m_uHeld = 0;
};

TEST_F(qCGraphPanelTest, ConstructionFitsTheParentAndSelectsTheAttachedGraph)
{
    EXPECT_TRUE(m_pPanel->HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_TRUE(m_pPanel->HasFlag(qCUIWindow::c_uFlagFocusOnClick));
    EXPECT_EQ(m_pPanel->GetSize(), m_pDesktop->GetSize());
    EXPECT_EQ(Selection(), "graph;");
    // The bounds of the nodes grown by 50.
    EXPECT_EQ(m_pGraph->m_vPos, qCVec2(-10.0f, -10.0f));
    // The nodes span 40 to 520 across and 40 to 340 down. Fifty more on each side gives -10 to 570
    // and -10 to 390, a size of 580 x 400.
    EXPECT_EQ(m_pGraph->m_vSize, qCVec2(580.0f, 400.0f));
}

TEST_F(qCGraphPanelTest, SnapTakesTheWholePartToTheNearestSixteenTiesAwayFromZero)
{
    struct SCase { float m_f, m_fSnapped; };
    // The fraction is dropped before rounding: 8.9 becomes 8 and goes to 0 while 9 goes to 16, and
    // 23.7 counts as 23 and gives 16. Of the halfway values, 24 and 40 go outward to 32 and 48,
    // but 8 goes to 0.
    for (SCase c : {SCase{8.0f, 0.0f}, {24.0f, 32.0f}, {-24.0f, -32.0f}, {8.9f, 0.0f}, {-8.9f, 0.0f}, {9.0f, 16.0f},
                    {23.7f, 16.0f}, {40.0f, 48.0f}, {-40.0f, -48.0f}, {0.0f, 0.0f}})
        EXPECT_EQ(qC2dGraphPanel::Snap(c.m_f), c.m_fSnapped) << c.m_f;
}

TEST_F(qCGraphPanelTest, AHigherDrawLayerIsNeverHoveredThrough)
{
    // A comment under n0, listed after it (visited first), and n2 moved onto n0 (same layer, later: wins).
    qCNoteGraphNode* const pNote = q2dGraphCreate<qCNoteGraphNode>();
    m_pGraph->AddNode(*pNote, "note"_qs);
    pNote->m_vPos = qCVec2(0.0f, 0.0f);
    pNote->m_vSize = qCVec2(300.0f, 200.0f);
    Mouse(qCInt2(100, 100), 0);
    EXPECT_EQ(m_pPanel->m_pHoveredNode, &N(0));
    // n0 covers 40 to 200 by 40 to 140 and n2 starts at y = 240, so at this point only the comment
    // is left.
    Mouse(qCInt2(250, 180), 0);   // the comment alone
    EXPECT_EQ(m_pPanel->m_pHoveredNode, pNote);
    N(2).m_vPos = qCVec2(60.0f, 60.0f);
    Mouse(qCInt2(100, 100), 0);
    EXPECT_EQ(m_pPanel->m_pHoveredNode, &N(2));
    Mouse(qCInt2(100, 100), 0, true);
    EXPECT_EQ(Events(), "");   // no listener yet
    m_pPanel->m_pListener = &m_oListener;
    Mouse(qCInt2(100, 100), 0, true);
    EXPECT_EQ(Events(), "OnNodeDoubleClicked n2\n");
}

TEST_F(qCGraphPanelTest, ADroppedLinkReplacesTheOldOneOnlyWhenTheListenerNamesIt)
{
    Drag(At(Out(0)), At(In(1, 0)), qSUiFrame::L);
    ASSERT_EQ(m_pGraph->m_vConnectors.GetLength(), 1u);
    Drag(At(Out(2)), At(In(1, 0)), qSUiFrame::L);   // no listener: both feed n1.A
    EXPECT_EQ(m_pGraph->m_vConnectors.GetLength(), 2u);
    Drag(At(Out(2)), At(Out(2)), qSUiFrame::L);     // a plug never links to itself
    EXPECT_EQ(m_pGraph->m_vConnectors.GetLength(), 2u);

    // Back to one link, so that the count below tells a replacement from an addition.
    m_pGraph->m_vConnectors.Clear();
    m_pGraph->AddConnector(&Out(0), &In(1, 0));
    m_pPanel->m_pListener = &m_oListener;
    // CanConnect now hands the panel the link already at n1.A, and the panel takes it out when the
    // new one goes in; the count stays at one and its source becomes n2.R.
    m_oListener.m_bReplace = true;
    Drag(At(Out(2)), At(In(1, 0)), qSUiFrame::L);
    ASSERT_EQ(m_pGraph->m_vConnectors.GetLength(), 1u);
    EXPECT_EQ(m_pGraph->m_vConnectors[0].m_pSource, &Out(2));
    ExpectGolden("graph_panel_link_events", Events());
}

TEST_F(qCGraphPanelTest, RectangleSelectionWithAndWithoutShift)
{
    m_pPanel->m_pListener = &m_oListener;
    // n0 fills (40, 40) to (200, 140), so this rectangle takes it in while n1, from x = 360, and
    // n2, from y = 240, stay outside.
    Drag(qCInt2(20, 20), qCInt2(210, 150), qSUiFrame::L);
    EXPECT_EQ(Selection(), "n0;");
    Shift(true);
    Drag(qCInt2(20, 220), qCInt2(210, 350), qSUiFrame::L);
    EXPECT_EQ(Selection(), "n0;n2;");
    Shift(false);
    Drag(qCInt2(20, 220), qCInt2(210, 350), qSUiFrame::L);
    EXPECT_EQ(Selection(), "n2;");
    Drag(qCInt2(20, 20), qCInt2(25, 25), qSUiFrame::L);   // around nothing
    EXPECT_EQ(Selection(), "");
    Mouse(qCInt2(100, 100), 0);
    Mouse(qCInt2(100, 100), qSUiFrame::L);                  // a press on a body selects it
    EXPECT_EQ(Selection(), "n0;");
    Mouse(qCInt2(100, 100), 0);
    Shift(true);
    Mouse(qCInt2(100, 300), qSUiFrame::L);
    Mouse(qCInt2(100, 300), 0);                             // Shift toggles on release
    EXPECT_EQ(Selection(), "n0;n2;");
    Shift(false);
}

TEST_F(qCGraphPanelTest, LeftDragMovesRightDragResizesAndReleasesSnap)
{
    Mouse(qCInt2(100, 100), 0);
    Mouse(qCInt2(100, 100), qSUiFrame::L);
    Mouse(qCInt2(110, 107), qSUiFrame::L);
    // The node follows the mouse unsnapped while the button is down, 10 and 7 pixels here. The
    // release snaps: 50 and 47 both go to 48.
    EXPECT_EQ(N(0).m_vPos, qCVec2(50.0f, 47.0f));
    Mouse(qCInt2(110, 107), 0);
    EXPECT_EQ(N(0).m_vPos, qCVec2(48.0f, 48.0f));
    Mouse(qCInt2(110, 107), qSUiFrame::R);
    Mouse(qCInt2(130, 114), qSUiFrame::R);
    // The right button adds the same kind of move to the size, 160 + 20 and 100 + 7. On release
    // 180 goes to 176 and 107 to 112, and the position stays.
    EXPECT_EQ(N(0).m_vSize, qCVec2(180.0f, 107.0f));
    Mouse(qCInt2(130, 114), 0);
    EXPECT_EQ(N(0).m_vSize, qCVec2(176.0f, 112.0f));
    EXPECT_EQ(N(0).m_vPos, qCVec2(48.0f, 48.0f));
    // Zoomed by the wheel: a drag moves by the mouse's pixels over the zoom.
    Mouse(qCInt2(130, 114), qSUiFrame::WheelUp);
    EXPECT_FLOAT_EQ(m_pPanel->m_fZoom, 1.25f);
    Mouse(qCInt2(130, 114), qSUiFrame::L);
    Mouse(qCInt2(155, 114), qSUiFrame::L);
    // 25 pixels over a zoom of 1.25 are 20 units, so x goes from 48 to 68. The button is still
    // down, hence no snapping.
    EXPECT_EQ(N(0).m_vPos, qCVec2(68.0f, 48.0f));
}

TEST_F(qCGraphPanelTest, ValueDragsAndPageKeysEditTheSelectedPlug)
{
    m_pPanel->m_pListener = &m_oListener;
    qC2dGraphPlugFloat& roA = static_cast<qC2dGraphPlugFloat&>(In(1, 0));
    qCInt2 const i2A = At(roA);
    Mouse(i2A, 0);
    Mouse(i2A, qSUiFrame::L);
    Mouse(i2A, 0);
    ASSERT_EQ(m_pPanel->m_pSelectedPlug, &roA);
    Mouse(i2A, qSUiFrame::R);
    Mouse(qCInt2(i2A.m_iX + 50, i2A.m_iY + 100), qSUiFrame::R);
    EXPECT_FLOAT_EQ(roA.m_tDefaultValue, 0.2f);
    Shift(true);
    // The button stays down between the two moves, so the second adds to what the first left: 0.2,
    // then 0.3 more with Shift held.
    Mouse(qCInt2(i2A.m_iX + 150, i2A.m_iY + 100), qSUiFrame::R);
    Shift(false);
    EXPECT_FLOAT_EQ(roA.m_tDefaultValue, 0.5f);
    Mouse(qCInt2(i2A.m_iX + 150, i2A.m_iY + 100), 0);

    qC2dGraphPlugBool& roOn = static_cast<qC2dGraphPlugBool&>(In(1, 2));
    // Selected directly, and the mouse is kept at an empty spot, since the drag edits the selected
    // plug wherever the mouse is. Moving right sets the bool, moving left clears it.
    m_pPanel->m_pSelectedPlug = &roOn;
    Mouse(qCInt2(300, 400), 0);
    Mouse(qCInt2(300, 400), qSUiFrame::R);
    Mouse(qCInt2(310, 400), qSUiFrame::R);
    EXPECT_TRUE(roOn.m_tDefaultValue);
    Mouse(qCInt2(310, 420), qSUiFrame::R);   // no sideways move: unchanged, nothing told
    Mouse(qCInt2(300, 420), qSUiFrame::R);
    EXPECT_FALSE(roOn.m_tDefaultValue);
    Mouse(qCInt2(300, 420), 0);   // released off the plug: it is no longer selected
    EXPECT_EQ(m_pPanel->m_pSelectedPlug, nullptr);

    m_pPanel->m_pSelectedPlug = &roOn;
    // The stroke is a flag on a global key state that the panel reads while handling a mouse
    // event. It must be cleared by hand, or later events would move the plug again.
    g_aInputKeyStates[qSInputKey::KEY_PageUp].SetFlag(qCInputKeyState::JustStroke, true);
    Mouse(qCInt2(300, 420), 0);
    g_aInputKeyStates[qSInputKey::KEY_PageUp].SetFlag(qCInputKeyState::JustStroke, false);
    EXPECT_EQ(N(1).m_vpInPlugs[1], &roOn);
    g_aInputKeyStates[qSInputKey::KEY_PageDown].SetFlag(qCInputKeyState::JustStroke, true);
    g_aInputKeyStates[qSInputKey::KEY_PageDown].SetFlag(qCInputKeyState::Eaten, true);
    Mouse(qCInt2(300, 420), 0);   // consumed by another handler
    EXPECT_EQ(N(1).m_vpInPlugs[1], &roOn);
    g_aInputKeyStates[qSInputKey::KEY_PageDown].SetFlag(qCInputKeyState::Eaten, false);
    Mouse(qCInt2(300, 420), 0);
    g_aInputKeyStates[qSInputKey::KEY_PageDown].SetFlag(qCInputKeyState::JustStroke, false);
    EXPECT_EQ(N(1).m_vpInPlugs[2], &roOn);
    ExpectGolden("graph_panel_value_events", Events());
}

TEST_F(qCGraphPanelTest, DeleteTakesTheLinkThenThePlugAndNeverASourcePlug)
{
    m_pGraph->AddConnector(&Out(0), &In(1, 0));
    m_pPanel->m_pListener = &m_oListener;
    m_pPanel->m_pSelectedPlug = &Out(0);
    m_pPanel->DeleteSelected();   // a source: nothing
    EXPECT_EQ(m_pGraph->m_vConnectors.GetLength(), 1u);
    qI2dGraphPlug* const pA = &In(1, 0);
    m_pPanel->m_pSelectedPlug = pA;
    m_pPanel->m_pHoveredPlug = pA;
    // The same call does two things in turn: while the input has a link, only the link goes and
    // all three inputs stay; with none left, the plug itself is deleted.
    m_pPanel->DeleteSelected();
    EXPECT_EQ(m_pGraph->m_vConnectors.GetLength(), 0u);
    EXPECT_EQ(N(1).m_vpInPlugs.GetLength(), 3u);
    m_pPanel->DeleteSelected();
    EXPECT_EQ(N(1).m_vpInPlugs.GetLength(), 2u);
    EXPECT_EQ(m_pPanel->m_pSelectedPlug, nullptr);
    EXPECT_EQ(m_pPanel->m_pHoveredPlug, nullptr);   // it was freed

    // Nodes: the removed ones leave the selection, the hover and the press first.
    m_pGraph->AddConnector(&Out(0), &In(2, 0));
    Mouse(qCInt2(100, 100), 0);
    Mouse(qCInt2(100, 100), qSUiFrame::L);
    Mouse(qCInt2(100, 100), 0);
    ASSERT_EQ(m_pPanel->m_pHoveredNode, &N(0));
    // Throws away what was logged so far, so the comparison below covers the deletion alone.
    Events();
    m_pPanel->DeleteSelected();
    EXPECT_EQ(m_pPanel->m_pHoveredNode, nullptr);
    EXPECT_EQ(m_pPanel->m_pPressedNode, nullptr);
    EXPECT_EQ(Selection(), "");
    EXPECT_EQ(m_pGraph->m_vpNodes.GetLength(), 2u);
    EXPECT_EQ(m_pGraph->m_vConnectors.GetLength(), 0u);
    // The link from n0 to n2.A went with its node, and the listener gets no OnConnectorRemoved for
    // it.
    EXPECT_EQ(Events(), "CanDeleteNode n0\nOnSelectionDeleted\nOnGraphModified\nOnSelectionChanged\n");
    Mouse(qCInt2(100, 100), 0);   // nothing freed is touched

    m_pPanel->DetachCurrentGraph();
    EXPECT_EQ(Selection(), "");
    EXPECT_EQ(m_pPanel->m_pHoveredNode, nullptr);
    EXPECT_EQ(Events(), "");
}

TEST_F(qCGraphPanelTest, EveryPasteLandsSixteenUnitsFromTheCopiedPositions)
{
    m_pGraph->AddConnector(&Out(0), &In(1, 0));
    m_pGraph->AddConnector(&Out(1), m_pGraph->m_vpOutPlugs[0]);   // to the frame: not copied
    m_pGraph->AddConnector(&Out(2), &In(1, 1));                   // from a node not copied
    // The rectangle covers n0 and n1, which ends at x = 520; of the three links only n0.R to n1.A
    // has both ends among them, so each paste brings one link.
    Drag(qCInt2(20, 20), qCInt2(530, 150), qSUiFrame::L);
    ASSERT_EQ(Selection(), "n0;n1;");
    m_pPanel->CopySelected();
    for (int iPaste = 0; iPaste < 2; ++iPaste)
    {
        m_pPanel->PasteFromClipboard();
        ASSERT_EQ(m_pGraph->m_vpNodes.GetLength(), 5u + 2u * iPaste);
        // Pasted nodes are appended: the first paste lands at indices 3 and 4, the second at 5 and
        // 6.
        qI2dGraphNode& ro0 = N(3 + 2 * iPaste);
        qI2dGraphNode& ro1 = N(4 + 2 * iPaste);
        EXPECT_STREQ(ro0.m_sName.m_sz, "n0");
        // Sixteen more than the copied (40, 40). The second paste gives the same place, since the
        // offset is taken from the positions in the clipboard and not from the last paste.
        EXPECT_EQ(ro0.m_vPos, qCVec2(56.0f, 56.0f));
        EXPECT_EQ(ro1.m_vPos, qCVec2(376.0f, 56.0f));
        EXPECT_EQ(Selection(), std::string("n0;n1;"));
        // Copies carry the names of the originals, so the names alone would not show which nodes
        // are selected; the address does.
        EXPECT_EQ(m_pPanel->m_vpSelectedNodes[0], &ro0);
        ASSERT_EQ(m_pGraph->m_vConnectors.GetLength(), 4u + iPaste);
        qC2dGraphConnector const& roLink = m_pGraph->m_vConnectors[3 + iPaste];
        EXPECT_EQ(roLink.m_pSource, ro0.m_vpOutPlugs[0]);
        EXPECT_EQ(roLink.m_pTarget, ro1.m_vpInPlugs[0]);
    }
}

// A graph attached in place of another, which then goes: the panel keeps
// no hovered, pressed or selected node or plug of the old one.
TEST_F(qCGraphPanelTest, AttachingAnotherGraphForgetsEverythingOfTheFirst)
{
    Mouse(At(In(0, 0)), 0);
    Mouse(At(In(0, 0)), qSUiFrame::L);
    ASSERT_EQ(m_pPanel->m_pSelectedPlug, &In(0, 0));
    ASSERT_EQ(m_pPanel->m_pHoveredNode, &N(0));
    qC2dGraph* const pOther = q2dGraphCreate<qC2dGraph>();
    pOther->m_sName = "other";
    m_pPanel->AttachCurrentGraph(*pOther);
    // The old graph is destroyed while the panel lives on, so a pointer it had kept would now
    // dangle and the events below could reach it. The fixture's destructor then frees the new
    // graph through m_pGraph.
    qISerializer::_DestroyObject(m_pGraph);
    m_pGraph = pOther;
    EXPECT_EQ(m_pPanel->m_pSelectedPlug, nullptr);
    EXPECT_EQ(m_pPanel->m_pHoveredPlug, nullptr);
    EXPECT_EQ(m_pPanel->m_pHoveredNode, nullptr);
    EXPECT_EQ(m_pPanel->m_pPressedNode, nullptr);
    EXPECT_EQ(Selection(), "other;");
    Mouse(qCInt2(100, 100), qSUiFrame::L);
    Mouse(qCInt2(100, 100), qSUiFrame::R);
    Mouse(qCInt2(120, 100), 0);
}

TEST_F(qCGraphPanelTest, PastingAnythingButOneGraphShowsAMessage)
{
    qC2dGraphPlugFloat* const pPlug = q2dGraphCreate<qC2dGraphPlugFloat>();
    qCTString<char> sPlug;
    // A valid object text that holds no graph. It gets past reading and fails on the type, which
    // is why its message differs from that of the unreadable texts.
    ASSERT_TRUE(qISerializable::CopyToString(*pPlug, sPlug));
    qISerializer::_DestroyObject(pPlug);
    // Sends the message box to standard error, where the capture below can read it. The variable
    // belongs to the whole process, so it is unset at the end.
    setenv("Q_MESSAGE_BOXES_TO_STDERR", "1", 1);
    struct SCase { std::string m_sText; char const* m_szMessage; };
    for (SCase const& c : {SCase{"not an object file", "Message: Cannot paste from clipboard.\n"},
                           SCase{"", "Message: Cannot paste from clipboard.\n"},
                           SCase{sPlug.m_sz, "Message: Wrong type of object pasted.\n"}})
    {
        qC2dGraphPanel::GrabClipboardText() = qCTStr<char>(c.m_sText.c_str());
        testing::internal::CaptureStderr();
        m_pPanel->PasteFromClipboard();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.m_szMessage);
        EXPECT_EQ(m_pGraph->m_vpNodes.GetLength(), 3u);
    }
    unsetenv("Q_MESSAGE_BOXES_TO_STDERR");
}

TEST_F(qCGraphPanelTest, GraphFilesRoundTripByteForByteAndEditorStatusIsPanThenZoom)
{
    m_pGraph->AddConnector(&Out(0), &In(1, 0));
    m_pGraph->AddConnector(&Out(1), m_pGraph->m_vpOutPlugs[0]);
    std::filesystem::path const oDir = std::filesystem::temp_directory_path() / ("q2dGraphPanel_" + std::to_string(getpid()));
    std::filesystem::create_directories(oDir);
    std::string const sFirst = (oDir / "a.ot").string(), sSecond = (oDir / "b.ot").string();
    ASSERT_TRUE(m_pPanel->SaveGraphToFile(sFirst.c_str()));
    qC2dGraph* const pOther = q2dGraphCreate<qC2dGraph>();
    qC2dGraphPanel* const pPanel = new qC2dGraphPanel();
    m_pDesktop->AddChild(*pPanel);
    pPanel->AttachCurrentGraph(*pOther);
    // Loading into a second graph and saving that one again must give the same bytes; a node, link
    // or value lost or reordered in between would show as a difference.
    ASSERT_TRUE(pPanel->LoadGraphFromFile(sFirst.c_str()));
    EXPECT_EQ(pOther->m_vpNodes.GetLength(), 3u);
    EXPECT_EQ(pOther->m_vConnectors.GetLength(), 2u);
    ASSERT_TRUE(pPanel->SaveGraphToFile(sSecond.c_str()));
    auto Read = [](std::string const& a_s) { std::ifstream o(a_s, std::ios::binary); std::stringstream ss; ss << o.rdbuf(); return ss.str(); };
    EXPECT_EQ(Read(sFirst), Read(sSecond));
    EXPECT_NE(Read(sFirst).find("ShaderGraph"), std::string::npos);
    EXPECT_FALSE(pPanel->LoadGraphFromFile((oDir / "missing.ot").string().c_str()));
    EXPECT_FALSE(pPanel->SaveGraphToFile((oDir / "no/such/dir/c.ot").string().c_str()));
    pPanel->DetachCurrentGraph();
    qISerializer::_DestroyObject(pOther);

    // 12.5, -3 and 0.75 are exact in binary and differ from each other, so each can be found in
    // the text and their positions give the order of writing.
    m_pPanel->m_vPanOffset = qCVec2(12.5f, -3.0f);
    m_pPanel->m_fZoom = 0.75f;
    {
        qCTextSaver oSaver;
        ASSERT_TRUE(oSaver.Open((oDir / "status.txt").string().c_str()));
        m_pPanel->SerializeEditorStatus(oSaver);
        ASSERT_TRUE(oSaver.Close());
    }
    std::string const sStatus = Read((oDir / "status.txt").string());
    size_t const uPanX = sStatus.find("12.5"), uPanY = sStatus.find("-3"), uZoom = sStatus.find("0.75");
    ASSERT_NE(uZoom, std::string::npos) << sStatus;
    EXPECT_LT(uPanX, uPanY);
    EXPECT_LT(uPanY, uZoom);
    std::filesystem::remove_all(oDir);
}
} // namespace

namespace
{
// Paints into the recording module: the frame on the grid, a comment, link
// shadows before links, nodes in list order, an icon only where it fits, an
// obsolete plug, the selected input's value and the link preview.
TEST_F(qCGraphPanelTest, PaintingGolden)
{
    // Static because the nodes keep it in m_rIcon until the fixture's destructor destroys the
    // graph, after this function's locals are gone.
    static qCTexture s_oIcon;
    s_oIcon._SetDimensions(qCUInt2(16, 16));
    qCNoteGraphNode* const pNote = q2dGraphCreate<qCNoteGraphNode>();
    m_pGraph->AddNode(*pNote, "note"_qs);
    pNote->m_vPos = qCVec2(20.0f, 200.0f);
    pNote->m_vSize = qCVec2(100.0f, 50.0f);
    N(0).m_rIcon._Set(&s_oIcon);                 // 160 x 100: an icon of side 70
    N(2).m_rIcon._Set(&s_oIcon);
    // The shorter side less 30 is 1, and _DrawNode wants more than 1, so this node goes without
    // its icon.
    N(2).m_vSize = qCVec2(160.0f, 31.0f);        // too small for it
    In(2, 1).m_sName = "B_OBSOLETE_";
    In(1, 1).m_sComment = "why";
    m_pGraph->AddConnector(&Out(0), &In(1, 0));
    m_pGraph->AddConnector(&Out(1), m_pGraph->m_vpOutPlugs[0]);
    m_pPanel->m_vPanOffset = qCVec2(4.0f, 6.0f);
    m_pPanel->m_fZoom = 0.5f;
    // Hover n1 (its labels show), select n1.A: its value and its link in green.
    qCInt2 const i2A = At(In(1, 0));
    Mouse(i2A, 0);
    Mouse(i2A, qSUiFrame::L);
    Mouse(i2A, 0);
    ASSERT_EQ(m_pPanel->m_pSelectedPlug, &In(1, 0));

    m_o2d.m_bLogQuads = true;
    m_o2d.m_pNamedTexture = &s_oIcon;
    m_o2d.m_szTextureName = "icon";
    qCUiDrawer oDrawer;
    oDrawer.m_p2dRenderModule = &m_o2d;
    oDrawer.m_i2WindowOrigin = oDrawer.m_i2ClientOrigin = qCInt2(10, 20);
    m_oLog.m_vLines.clear();
    m_oLog.Add("-- selected input, button up");
    qCUIPaintEvent oEvent(*m_pPanel, oDrawer);
    m_pPanel->GraphPanel_OnPaint(oEvent);
    // Quads are batched; flushing here brings them into the log before the next heading is added.
    m_o2d.Flush2DTextureBuffer();

    // Dragging a link from n2's output over n1.B: the preview, thick.
    Mouse(At(Out(2)), qSUiFrame::L);
    Mouse(At(In(1, 1)), qSUiFrame::L);
    ASSERT_TRUE(m_pPanel->m_bLinkTargetValid);
    m_oLog.Add("-- dragging a link");
    m_pPanel->GraphPanel_OnPaint(oEvent);
    m_o2d.Flush2DTextureBuffer();
    ExpectGolden("graph_panel_paint", m_oLog.Text());

    // Shadows all come before the first coloured link.
    std::vector<std::string> const& rv = m_oLog.m_vLines;
    // rv.size() stands for no link found yet. The scan ends at the second heading, so it looks at
    // the first painting only, and tells shadows by the text of c_cShadow's colour in the arrow
    // lines.
    size_t uLastShadow = 0, uFirstLink = rv.size();
    for (size_t i = 0; i < rv.size() && rv[i] != "-- dragging a link"; ++i)
    {
        if (rv[i].rfind("arrow ", 0) != 0)
            continue;
        if (rv[i].find("(0.00 0.00 0.00 0.25)") != std::string::npos)
            uLastShadow = i;
        else if (uFirstLink == rv.size())
            uFirstLink = i;
    }
    EXPECT_GT(uLastShadow, 0u);
    EXPECT_LT(uLastShadow, uFirstLink);
}

TEST_F(qCGraphPanelTest, NothingIsDrawnOfAGraphWhenNoneIsAttached)
{
    m_pPanel->DetachCurrentGraph();
    qCUiDrawer oDrawer;
    oDrawer.m_p2dRenderModule = &m_o2d;
    m_oLog.m_vLines.clear();
    qCUIPaintEvent oEvent(*m_pPanel, oDrawer);
    m_pPanel->GraphPanel_OnPaint(oEvent);
    // GraphPanel_OnPaint fills the panel before it looks for a graph, hence one line rather than
    // none.
    ASSERT_EQ(m_oLog.m_vLines.size(), 1u);   // the background only
    EXPECT_EQ(m_oLog.m_vLines[0].rfind("rect ", 0), 0u);
}
} // namespace

namespace
{
// Links reaching plugs of another graph (stored with it, as the writers
// follow pointers) are dropped on reading, and what only they reached is
// freed: the leak checker sees the rest.
TEST_F(qCGraphPanelTest, LinksToAnotherGraphNeverSurviveAFileOrAPaste)
{
    qC2dGraph* const pSecond = q2dGraphCreate<qC2dGraph>();
    pSecond->_AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "In"_qs);
    qI2dGraphNode* const pForeign = q2dGraphCreate<qCShaderGraphNodeAddFloat>();
    pSecond->AddNode(*pForeign, "foreign"_qs);
    // The one link inside the graph, at index 0; it must come through each case.
    m_pGraph->AddConnector(&Out(0), &In(1, 0));
    struct SCase { char const* m_szName; qI2dGraphPlug* m_pSource; qI2dGraphPlug* m_pTarget; };
    SCase const aCases[] = {{"into a foreign node", &Out(0), pForeign->m_vpInPlugs[0]},
                            {"from a foreign frame", pSecond->m_vpInPlugs[0], &In(1, 1)}};
    std::string const sPath =
        (std::filesystem::temp_directory_path() / ("q2dGraphPanel_foreign_" + std::to_string(getpid()) + ".ot")).string();
    for (SCase const& c : aCases)
    {
        m_pGraph->AddConnector(c.m_pSource, c.m_pTarget);
        ASSERT_TRUE(m_pPanel->SaveGraphToFile(sPath.c_str())) << c.m_szName;
        qCTString<char> sText;
        ASSERT_TRUE(qISerializable::CopyToString(*m_pGraph, sText));
        // Takes the foreign link, at index 1, out again once both the file and the text hold it,
        // so the next case starts from the same graph.
        m_pGraph->m_vConnectors.Remove(1);

        qC2dGraph* const pOther = q2dGraphCreate<qC2dGraph>();
        qC2dGraphPanel* const pPanel = new qC2dGraphPanel();
        m_pDesktop->AddChild(*pPanel);
        pPanel->AttachCurrentGraph(*pOther);
        EXPECT_TRUE(pPanel->LoadGraphFromFile(sPath.c_str())) << c.m_szName;
        EXPECT_EQ(pOther->m_vpNodes.GetLength(), 3u) << c.m_szName;
        EXPECT_EQ(pOther->m_vConnectors.GetLength(), 1u) << c.m_szName;   // n0.R to n1.A only
        // Starts the paste from an empty graph; otherwise the counts below would include what the
        // file brought.
        pOther->ClearNodes();
        qC2dGraphPanel::GrabClipboardText() = sText;
        pPanel->PasteFromClipboard();
        EXPECT_EQ(pOther->m_vpNodes.GetLength(), 3u) << c.m_szName;
        EXPECT_EQ(pOther->m_vConnectors.GetLength(), 1u) << c.m_szName;
        pPanel->DetachCurrentGraph();
        pPanel->DestroyAndDelete();
        qISerializer::_DestroyObject(pOther);
    }
    std::remove(sPath.c_str());
    // Last, since the cases point at plugs of this graph.
    qISerializer::_DestroyObject(pSecond);
}
} // namespace
