// The developer's debug panel: qCUIPerformanceWindow with its two exclusive
// check boxes, and qCUIMemStatWindow with a one-command toolbar, a tree of
// allocation contexts and a pie graph. Both are shells: their content is
// laid out when they get a parent, and the hooks do nothing yet.
#pragma once

#include "Common/Ui/qUIWindow.h"

class qCAllocContext;
class qCUICheckBox;
class qCUICommandBar;
class qCUITreeView;
class qCUIGraph;
class qCUiSlotCommand;

class qCUIMemStatWindow : public qCUILayoutWindow
{
    qDECLARE_CLASS(qCUIMemStatWindow, qCUIWindow, 5979)

public:
    ~qCUIMemStatWindow() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnParentChanged() override;                       // builds the content once
    void OnDestroying() override;                          // then clears and deletes the bar

    void _ChangeSelectedContext(qCAllocContext* a_pContext) { m_pSelectedContext = a_pContext; }
    void OnTextDump(qCUiSlotCommand&) {}
    void _OnContextTreeViewSelectionChange(qCUIValueEvent&) {}
    void _OnContainerTreeViewSelectionChange(qCUIValueEvent&) {}
    void _OnAllocatorTreeViewSelectionChange(qCUIValueEvent&) {}
    void _RefreshPie() {}

    qCUICommandBar* m_pCommandBar = nullptr;               // owned
    qCUITreeView* m_pContextTreeView = nullptr;
    qCUIWindow* m_pContainerView = nullptr;                // never set
    qCUIWindow* m_pAllocatorView = nullptr;                // never set
    qCUIGraph* m_pGraph = nullptr;
    qCAllocContext* m_pSelectedContext = nullptr;
    qCTVector<void*> m_vpReserved;
    bool m_bContentBuilt = false;                          // once only, also across destruction
};

class qCUIPerformanceWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCUIPerformanceWindow, qCUIWindow, 5978)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnParentChanged() override;                       // builds the content once

    void _OnMainLoopTimerChecked(qCUIValueEvent& a_roEvent);
    void _OnMemStatChecked(qCUIValueEvent& a_roEvent);
    void PerfWndUpdate();                                  // the memory window follows its box
    bool IsMainLoopVisible() const;

    qCUICheckBox* m_pMainLoopCheck = nullptr;
    qCUICheckBox* m_pMemStatCheck = nullptr;
    qCUIMemStatWindow* m_pMemStatWindow = nullptr;
};
