// The performance and memory-statistics windows: their layout, built the
// first time they get a parent, and the check boxes' exclusivity.
#include "Common/Ui/qUIPerformanceWindow.h"

#include "Common/Reflection/qIcons.h"
#include "Common/Ui/qUICheckBox.h"
#include "Common/Ui/qUICommandBar.h"
#include "Common/Ui/qUIGraph.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIScrollBar.h"
#include "Common/Ui/qUITreeView.h"

// Each window creates its child controls in OnParentChanged, so the pointers to them are null
// before that. qCUIPerformanceWindow stacks its two boxes above a qCUIMemStatWindow, whose own
// content is built when it is added as a child. The box handlers only change the check marks;
// PerfWndUpdate has to run afterwards for the memory window's visibility to follow.
qIMPLEMENT_CLASS(qCUIMemStatWindow);
qIMPLEMENT_CLASS(qCUIPerformanceWindow);

qCUIMemStatWindow::~qCUIMemStatWindow()
{
    m_vpReserved.Clear();
}

void qCUIMemStatWindow::OnParentChanged()
{
    qCUILayoutWindow::OnParentChanged();
    if (!m_pParent)
        _StopAnimationUpdate();
    // Built once: a second build would add the content again and lose the first bar.
    if (m_bContentBuilt || m_bDestroying)
        return;
    m_bContentBuilt = true;
    m_pLayouter = &qIUILayouter::VertMini;
    m_pCommandBar = new qCUICommandBar();
    qCUiSlotCommand* const pDump =
        m_pCommandBar->RegisterSlotCommand("Text dump"_qs, "Timers"_qs, qIcons::Document, true);
    // Binds the command to this window, so the bar must not outlive it; OnDestroying deletes the
    // bar.
    pDump->m_oExecuteCall = qCUiSlotCommand::tExecuteCall(this, &qCUIMemStatWindow::OnTextDump);
    m_pCommandBar->BuildToolBar(*this);
    qCUIWindow* const pBody = AddLayoutWindow(qIUILayouter::BoundChildren);
    qCUIScrollWindow* const pScroll = new qCUIScrollWindow();
    pBody->AddChild(*pScroll);
    pScroll->_SetPosition(qCInt2(0, 0));
    pScroll->SetMinInternalClientSize(qCInt2(300, 200));
    m_pContextTreeView = new qCUITreeView();
    pScroll->AddChild(*m_pContextTreeView);
    m_pContextTreeView->SetMinInternalClientSize(qCInt2(300, 200));
    m_pContextTreeView->m_bShowRoot = false;
    m_pContextTreeView->m_bMultiSelection = false;
    m_pContextTreeView->m_OnValueChanged =
        qCTCall1<qCUIValueEvent&>(this, &qCUIMemStatWindow::_OnContextTreeViewSelectionChange);
    m_pGraph = new qCUIGraph();
    pBody->AddChild(*m_pGraph);
    // The scroll window on the left has a minimum client width of 300, so x = 310 starts the graph
    // 10 pixels to its right.
    m_pGraph->_SetPosition(qCInt2(310, 0));
}

void qCUIMemStatWindow::OnDestroying()
{
    qCUILayoutWindow::OnDestroying();
    // The bar is null if the content was never built. Nulling it after the delete makes a second
    // call harmless.
    if (m_pCommandBar)
    {
        m_pCommandBar->Clear();
        delete m_pCommandBar;
        m_pCommandBar = nullptr;
    }
}

void qCUIPerformanceWindow::OnParentChanged()
{
    qCUIWindow::OnParentChanged();
    if (!m_pParent)
    {
        _StopAnimationUpdate();
        return;
    }
    // Built once, on the first parent.
    if (m_pMemStatWindow)
        return;
    m_pLayouter = &qIUILayouter::VertMini;
    m_pMainLoopCheck = AddCheckBox("Main loop timing"_qs, true);
    m_pMainLoopCheck->m_OnValueChanged =
        qCTCall1<qCUIValueEvent&>(this, &qCUIPerformanceWindow::_OnMainLoopTimerChecked);
    m_pMemStatCheck = AddCheckBox("Memory stats"_qs, false);
    m_pMemStatCheck->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCUIPerformanceWindow::_OnMemStatChecked);
    m_pMemStatWindow = new qCUIMemStatWindow();
    AddChild(*m_pMemStatWindow);
    // The box was created unchecked, so the memory window starts hidden.
    m_pMemStatWindow->_SetVisible(m_pMemStatCheck->GetValue().m_eState == qCTriBool::True, true);
}

// The event's value is not read: this handler always leaves its own box checked and the other
// clear, so it cannot end with both or neither set.
void qCUIPerformanceWindow::_OnMainLoopTimerChecked(qCUIValueEvent&)
{
    m_pMainLoopCheck->SetChecked(true);
    m_pMemStatCheck->SetChecked(false);
}

void qCUIPerformanceWindow::_OnMemStatChecked(qCUIValueEvent&)
{
    m_pMemStatCheck->SetChecked(true);
    m_pMainLoopCheck->SetChecked(false);
}

// Reads the box instead of being told of a change, so it must be called repeatedly. The null
// checks cover calls made before the first parent.
void qCUIPerformanceWindow::PerfWndUpdate()
{
    if (m_pMemStatWindow && m_pMemStatCheck)
        m_pMemStatWindow->_SetVisible(m_pMemStatCheck->GetValue().m_eState == qCTriBool::True, false);
}

bool qCUIPerformanceWindow::IsMainLoopVisible() const
{
    // False as well while the boxes do not exist yet.
    return m_pMainLoopCheck && m_pMainLoopCheck->GetValue().m_eState == qCTriBool::True;
}
