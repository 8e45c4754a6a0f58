// The command bar, its categories' toolbar rows and the toolbar window.
#include "Common/Ui/qUICommandBar.h"

#include "Common/Kernel/qDocWriter.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPictureButton.h"
#include "Common/Ui/qUIEdit.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIMenu.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

// Groups commands into categories and shows them as a toolbar with one row per category.
// Registration fills the categories, and BuildToolBar then has each of them build its row of
// buttons. While the toolbar is on a desktop, the desktop's time signal reaches UpdateAndExecute,
// which works out once whether shortcuts count and passes that to the commands. The bar owns the
// categories and they own the commands; the windows hold plain pointers to both, so the toolbar
// must go first, and ForgetToolbar clears the pointers that lead back to it.
qIMPLEMENT_CLASS(qCUICommandBar);

namespace qUICommandBarLocal
{
qCTResourcePtr<qCTexture> RequestEditorPicture(char const* a_szPath)
{
    return qCTexture::Request(qCResourceRef("Editor"_qs, qCTStr<char>(a_szPath), qCTRegisterClass<qCTexture>::MetaClass()),
                              qCTexture::RqUi);
}

// The window or one of its descendants holds the focus.
bool HoldsFocus(qCUIWindow const& a_roWindow, qCUIWindow const* a_pFocus)
{
    return a_pFocus && (a_pFocus == &a_roWindow || a_roWindow.IsAncestorOf(*a_pFocus));
}
} // namespace qUICommandBarLocal

// -- Category -------------------------------------------------------------------

qCUICommandBarCategory::qCUICommandBarCategory()
    : m_rToggledTexture(qCTexture::RequestFromFilePath("Editor/Icon/toolbar-toggled.png"_qs, qCRscRequest::Default))
{
}

// The category owns its commands, so a registered command must come from new and belong to one
// category only.
qCUICommandBarCategory::~qCUICommandBarCategory()
{
    for (unsigned int i = 0; i < m_vpCommands.GetLength(); ++i)
        delete m_vpCommands[i];
    m_vpCommands.Clear();
}

qCUIWindow* qCUICommandBarCategory::BuildWindow(qCUIWindow& a_roToolbar)
{
    qCUIWindow* const pRow = a_roToolbar.AddWindow();
    pRow->SetIdentifier("CmdToolBar"_qs);
    pRow->m_pTag = this;
    pRow->m_Margin = qCUIMargin(2, 0, 2, 0);
    pRow->m_InnerMargin.Set(1);
    pRow->m_pLayouter = &qIUILayouter::HorzMini;
    // Has to be set before ChangeState is called at the end, which does nothing to the buttons
    // without it.
    m_pToolbarWindow = pRow;

    qCUILabel* const pLabel = pRow->AddLabel(m_sName, false);
    pLabel->m_Margin = qCUIMargin(2, 0, 2, 0);
    // The label receives mouse events in general; the handler picks out the left double-click
    // itself.
    pLabel->m_OnMouseEvent = qCTCall1<qCUIEvent&>(this, &qCUICommandBarCategory::OnStateButtonPressed);
    pLabel->SetIdentifier("CmdBarCatBtn"_qs);

    for (unsigned int i = 0; i < m_vpCommands.GetLength(); ++i)
    {
        qIUiCommand& roCommand = *m_vpCommands[i];
        qCUIPictureButton* const pButton = pRow->AddPictureButton(
            roCommand.m_rIcon.Get() ? roCommand.m_rIcon : qUICommandBarLocal::RequestEditorPicture("Icon/unknonw32.png"));
        pButton->SetToolTip(GetToolTipText(roCommand));
        pButton->m_i2MinSize = qCInt2(32, 32);
        pButton->SetSize(32, 32, true);
        pButton->m_Margin = qCUIMargin(1, 0, 1, 0);
        pButton->m_OnPress = qCTCall1<qCUIEvent&>(&roCommand, &qIUiCommand::_ExecuteFromButton);
        pButton->m_OnPaint = qCTCall1<qCUIPaintEvent&>(this, &qCUICommandBarCategory::OnButtonPaint);
        pButton->SetIdentifier("CmdBtn"_qs);
        // The tag is what FindCommandWindow searches for and what OnButtonPaint casts back to a
        // command, so a window named "CmdBtn" must carry nothing else there.
        pButton->m_pTag = &roCommand;
        pButton->SetFlag(qCUIWindow::c_uFlagEnabled, roCommand.m_bEnabled);
        // A plain pointer to a window the category does not own; ForgetToolbar resets it when the
        // toolbar goes.
        roCommand.m_pButton = pButton;
    }

    // Built even when no command is hidden, as a later change of state may need it; ChangeState
    // decides whether it shows.
    qCUIPictureButton* const pMore =
        pRow->AddPictureButton(qUICommandBarLocal::RequestEditorPicture("Icon/MoreOption32.png"));
    pMore->m_Margin = qCUIMargin(1, 0, 1, 0);
    pMore->SetToolTip("More..."_qs);
    pMore->SetIdentifier("CmdBarMoreBtn"_qs);
    pMore->m_pTag = this;
    pMore->m_OnPress = qCTCall1<qCUIEvent&>(this, &qCUICommandBarCategory::OnTopMenuButtonPressed);

    // Applies the stored state to the new buttons, so a state chosen before the row existed, or
    // kept from an earlier toolbar, takes effect now.
    ChangeState(m_eState);
    return pRow;
}

// With three commands, two of them in the compact bar, Normal shows two buttons and "More",
// Expanded shows three without "More", and Collapsed shows "More" alone. The state is stored even
// when there is no row yet.
void qCUICommandBarCategory::ChangeState(EState a_eState)
{
    m_eState = a_eState;
    if (!m_pToolbarWindow)
        return;
    bool bAnyHidden = false;
    for (unsigned int i = 0; i < m_vpCommands.GetLength(); ++i)
    {
        qIUiCommand const& roCommand = *m_vpCommands[i];
        bool const bShow = a_eState == Expanded || (a_eState == Normal && roCommand.m_bShownInCompactBar);
        bAnyHidden |= !bShow;
        if (qCUIWindow* const pButton = FindCommandWindow(roCommand))
            pButton->_SetVisible(bShow, false);
    }
    // Collapsed shows "More" even for a category without commands; in Normal it appears only if
    // some command is left out.
    if (qCUIWindow* const pMore = m_pToolbarWindow->FindChildByIdentifier("CmdBarMoreBtn"_qs))
        pMore->_SetVisible(a_eState == Collapsed || (a_eState == Normal && bAnyHidden), false);
}

qCUIWindow* qCUICommandBarCategory::FindCommandWindow(qIUiCommand const& a_roCommand) const
{
    return m_pToolbarWindow ? m_pToolbarWindow->FindChildByIdentifierAndTag("CmdBtn"_qs, &a_roCommand) : nullptr;
}

// Outside Collapsed the menu lists just the commands that the Normal row leaves out, so row and
// menu together offer each command once. Collapsed has no command buttons and lists them all.
void qCUICommandBarCategory::CollectMenuCommands(qCTVector<qIUiCommand*>& a_rvOut) const
{
    for (unsigned int i = 0; i < m_vpCommands.GetLength(); ++i)
        if (m_eState == Collapsed || !m_vpCommands[i]->m_bShownInCompactBar)
            a_rvOut.AddParam(m_vpCommands[i]);
}

qCTString<char> qCUICommandBarCategory::GetMenuItemText(qIUiCommand const& a_roCommand)
{
    qCTString<char> s = a_roCommand.m_sName;
    // Without a valid key the brackets are left off instead of shown empty.
    if (a_roCommand.m_oKeyAction.HasAnyValidKey())
    {
        s += " (";
        a_roCommand.m_oKeyAction.AddFormat(s);
        s += ")";
    }
    return s;
}

qCTString<char> qCUICommandBarCategory::GetToolTipText(qIUiCommand const& a_roCommand)
{
    qCTString<char> s = a_roCommand.m_sName;
    if (a_roCommand.m_oKeyAction.HasAnyValidKey())
    {
        s += "\n(";
        a_roCommand.m_oKeyAction.AddFormat(s);
        s += ")";
    }
    return s;
}

// A double-click on A expands it and collapses the others. One on B then moves the expansion over
// to B, and a second one on B returns them all to Normal. Without a command bar there are no
// neighbours to change, and nothing happens.
void qCUICommandBarCategory::OnStateButtonPressed(qCUIEvent& a_roEvent)
{
    if (!a_roEvent.m_MouseBtnStatus.m_Left.m_bDoubleClick || !m_pCommandBar)
        return;
    // Collapsed counts as not expanded, so a collapsed category opens fully in one step. The
    // answer is taken before any state changes.
    bool const bExpand = m_eState != Expanded;
    qCTVector<qCUICommandBarCategory*> const& rv = m_pCommandBar->m_vpCategories;
    for (unsigned int i = 0; i < rv.GetLength(); ++i)
    {
        if (rv[i] == this)
            continue;
        rv[i]->ChangeState(bExpand ? Collapsed : Normal);
    }
    ChangeState(bExpand ? Expanded : Normal);
}

void qCUICommandBarCategory::OnButtonPaint(qCUIPaintEvent& a_roEvent)
{
    qCUIWindow const& roButton = *a_roEvent.m_pWindow;
    qIUiCommand const* const pCommand = static_cast<qIUiCommand const*>(roButton.m_pTag);
    if (!pCommand)
        return;
    qCUiDrawer& roDrawer = a_roEvent.m_rDrawer;
    qCInt2 const i2From = roDrawer.m_i2WindowOrigin;
    qCInt2 const i2To(i2From.m_iX + roButton.GetWidth(), i2From.m_iY + roButton.GetHeight());
    // Enabled and toggled are read from the command at each paint, so the look follows its state
    // without rebuilding the row.
    qCColor const cTint = pCommand->m_bEnabled ? qColors::White : qCColor(0.5f, 0.5f, 0.5f, 0.5f);
    // Drawn before the picture, so the toggled mark lies behind the icon.
    if (pCommand->m_bToggled && m_rToggledTexture.Get())
        roDrawer.Draw2DTexure(m_rToggledTexture.Get(), i2From, i2To, cTint, true);
    // The cast holds because BuildWindow attaches this handler to picture buttons only; attaching
    // it to another kind of window would break it.
    qCUIPictureButton const* const pButton = static_cast<qCUIPictureButton const*>(&roButton);
    if (pButton->m_pPicture.Get())
        roDrawer.Draw2DTexure(pButton->m_pPicture.Get(), i2From, i2To, cTint, true);
}

void qCUICommandBarCategory::OnTopMenuButtonPressed(qCUIEvent& a_roEvent)
{
    qCUIWindow& roButton = *a_roEvent.m_pWindow;
    if (!roButton.m_pDesktop)
        return;
    qCTVector<qIUiCommand*> vpCommands;
    CollectMenuCommands(vpCommands);
    qCUIMenu* const pMenu = new qCUIMenu();
    for (unsigned int i = 0; i < vpCommands.GetLength(); ++i)
    {
        qIUiCommand& roCommand = *vpCommands[i];
        qCUIMenuItem* const pItem = pMenu->AddItem(GetMenuItemText(roCommand));
        pItem->m_pIcon = roCommand.m_rIcon;
        // The menu is a filtered list, so the place in m_vpCommands has to be looked up. With A, B
        // and C and only B in the compact bar, the Normal menu holds A and C with tags 0 and 2.
        // The search ends because the entries were collected from that same vector.
        unsigned int uIndex = 0;
        while (m_vpCommands[uIndex] != &roCommand)
            ++uIndex;
        pItem->m_uTag = uIndex;
        pItem->m_OnSelected = qCTCall1<qCUIMenuEvent&>(this, &qCUICommandBarCategory::OnTopMenuItemClicked);
    }
    pMenu->ShowAtMousePosition(*roButton.m_pDesktop, roButton);
}

void qCUICommandBarCategory::OnTopMenuItemClicked(qCUIMenuEvent& a_roEvent)
{
    // The tag is an index, so a command removed since the menu opened is never reached.
    if (a_roEvent.m_pItem && a_roEvent.m_pItem->m_uTag < m_vpCommands.GetLength())
        m_vpCommands[static_cast<unsigned int>(a_roEvent.m_pItem->m_uTag)]->ForceExecute();
}

// -- Bar ------------------------------------------------------------------------

qCUiSlotCommand* qCUICommandBar::RegisterSlotCommand(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory,
                                                     qCTStr<char> const& a_rsIcon, bool a_bShown)
{
    return RegisterSlotCommand(a_rsName, a_rsCategory, a_rsIcon, static_cast<qSInputKey::EType>(0), 0, a_bShown);
}

// The command belongs to its category from here on; the returned pointer is for setting it up and
// dies with the category.
qCUiSlotCommand* qCUICommandBar::RegisterSlotCommand(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory,
                                                     qCTStr<char> const& a_rsIcon, qSInputKey::EType a_eKey,
                                                     unsigned int a_uModifiers, bool a_bShown)
{
    qCUiSlotCommand* const p = new qCUiSlotCommand();
    RegisterCommand(*p, a_rsName, a_rsCategory, a_rsIcon, a_eKey, a_uModifiers, a_bShown);
    return p;
}

qCUiReflexiveCommand* qCUICommandBar::RegisterReflexiveCommand(qCTStr<char> const& a_rsName,
                                                               qCTStr<char> const& a_rsCategory,
                                                               qCTStr<char> const& a_rsIcon, qSInputKey::EType a_eKey,
                                                               unsigned int a_uModifiers)
{
    qCUiReflexiveCommand* const p = new qCUiReflexiveCommand();
    // Reflexive commands start outside the compact bar, so in the Normal state they are reached
    // through "More".
    RegisterCommand(*p, a_rsName, a_rsCategory, a_rsIcon, a_eKey, a_uModifiers, false);
    return p;
}

void qCUICommandBar::RegisterCommand(qIUiCommand& a_roCommand, qCTStr<char> const& a_rsName,
                                     qCTStr<char> const& a_rsCategory, qCTStr<char> const& a_rsIcon,
                                     qSInputKey::EType a_eKey, unsigned int a_uModifiers, bool a_bShown)
{
    qCUICommandBarCategory& roCategory = *RegisterCategory(a_rsCategory);
    roCategory.m_vpCommands.AddParam(&a_roCommand);
    a_roCommand.m_pCommandBar = this;
    a_roCommand.SetName(a_rsName);
    a_roCommand.m_bShownInCompactBar = a_bShown;
    a_roCommand.SetCategory(roCategory);
    a_roCommand.SetKey(a_eKey, a_uModifiers, 0);
    if (a_rsIcon.GetLength())
        a_roCommand.SetIcon(a_rsIcon);
}

// A name already in use returns the existing category, so commands registered apart still share a
// row. Rows therefore stand in the order in which their names were first used.
qCUICommandBarCategory* qCUICommandBar::RegisterCategory(qCTStr<char> const& a_rsName)
{
    if (qCUICommandBarCategory* const p = FindCategory(a_rsName))
        return p;
    qCUICommandBarCategory* const p = new qCUICommandBarCategory();
    p->m_sName = a_rsName;
    p->m_pCommandBar = this;
    m_vpCategories.AddParam(p);
    return p;
}

qCUICommandBarCategory* qCUICommandBar::FindCategory(qCTStr<char> const& a_rsName) const
{
    for (unsigned int i = 0; i < m_vpCategories.GetLength(); ++i)
        if (m_vpCategories[i]->m_sName == a_rsName)
            return m_vpCategories[i];
    return nullptr;
}

qCUICommandBarWnd* qCUICommandBar::BuildToolBar(qCUIWindow& a_roParent)
{
    qCUICommandBarWnd* const pBar = new qCUICommandBarWnd(*this);
    // Recorded before AddChild, which can bring the window onto a desktop and so connect its
    // updates; those look at m_pToolbar.
    m_pToolbar = pBar;
    a_roParent.AddChild(*pBar);
    pBar->m_pLayouter = &qIUILayouter::HorzMini;
    pBar->_SetPosition(qCInt2(0, 0));
    pBar->FitToParentWidth();
    pBar->m_pTag = this;
    pBar->SetAttach(qSUIWindowAttach::Top | qSUIWindowAttach::Left | qSUIWindowAttach::Right);
    pBar->SetHeight(44);
    for (unsigned int i = 0; i < m_vpCategories.GetLength(); ++i)
        m_vpCategories[i]->BuildWindow(*pBar);
    return pBar;
}

// Searches the windows themselves, row by row, and not the stored m_pButton. The result is null
// without a toolbar or when the command has no button in it.
qCUIWindow* qCUICommandBar::FindCommandWindow(qIUiCommand const& a_roCommand) const
{
    if (!m_pToolbar)
        return nullptr;
    for (qCUIWindow* pRow = m_pToolbar->GetFirstChild(); pRow; pRow = pRow->GetNextSibling())
        if (pRow->m_sIdentifier == "CmdToolBar"_qs)
            if (qCUIWindow* const p = pRow->FindChildByIdentifierAndTag("CmdBtn"_qs, &a_roCommand))
                return p;
    return nullptr;
}

// The order matters: buttons carry raw pointers and callbacks into commands and categories, and
// destroying the toolbar calls ForgetToolbar, which walks the categories. Both need them alive, so
// they are deleted last.
void qCUICommandBar::Clear()
{
    if (qCUICommandBarWnd* const p = m_pToolbar)
        p->DestroyAndDelete();                             // forgets itself through ForgetToolbar
    for (unsigned int i = 0; i < m_vpCategories.GetLength(); ++i)
        delete m_vpCategories[i];
    m_vpCategories.Clear();
}

// Clears the pointers at all three levels: bar, categories and commands. Commands and category
// states stay, so BuildToolBar can be called again afterwards.
void qCUICommandBar::ForgetToolbar()
{
    m_pToolbar = nullptr;
    for (unsigned int i = 0; i < m_vpCategories.GetLength(); ++i)
    {
        qCUICommandBarCategory* const p = m_vpCategories[i];
        p->m_pToolbarWindow = nullptr;
        for (unsigned int j = 0; j < p->m_vpCommands.GetLength(); ++j)
            p->m_vpCommands[j]->m_pButton = nullptr;
    }
}

// Shortcuts count while the focus is in the toolbar's parent, below it, or in an including window,
// and in no excluding window. Without any focus the answer is false.
bool qCUICommandBar::ComputeActive() const
{
    if (!m_bCommandsEnabled || !m_pToolbar || !m_pToolbar->IsEnabled() || m_pToolbar->m_bModalDisabled)
        return false;
    qCUIWindowMgr* const pMgr = qCUIWindow::GetMgr();
    qCUIWindow const* const pFocus = pMgr ? pMgr->GetFocus() : nullptr;
    // A focused edit field wins over every including window, so that typing text does not set off
    // commands.
    if (pFocus && pFocus->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIEdit>::MetaClass()))
        return false;
    bool bActive = m_pToolbar->m_pParent && qUICommandBarLocal::HoldsFocus(*m_pToolbar->m_pParent, pFocus);
    for (unsigned int i = 0; !bActive && i < m_vpIncludingWindows.GetLength(); ++i)
        bActive = qUICommandBarLocal::HoldsFocus(*m_vpIncludingWindows[i], pFocus);
    // Exclusion beats inclusion: a focused panel inside the toolbar's parent still turns shortcuts
    // off if it is listed here. The first match ends the loop.
    for (unsigned int i = 0; bActive && i < m_vpExcludingWindows.GetLength(); ++i)
        bActive = !qUICommandBarLocal::HoldsFocus(*m_vpExcludingWindows[i], pFocus);
    return bActive;
}

void qCUICommandBar::UpdateAndExecute(qSTime const& a_roTime)
{
    // Worked out once before the loop, so a command that moves the focus does not change the
    // answer for those after it in the same tick. Inactive commands are updated as well, with
    // false.
    bool const bActive = ComputeActive();
    for (unsigned int i = 0; i < m_vpCategories.GetLength(); ++i)
    {
        qCUICommandBarCategory const& roCategory = *m_vpCategories[i];
        for (unsigned int j = 0; j < roCategory.m_vpCommands.GetLength(); ++j)
            roCategory.m_vpCommands[j]->Update(a_roTime, bActive);
    }
}

void qCUICommandBar::BuildHelp(qIDocWriter& a_roWriter) const
{
    for (unsigned int i = 0; i < m_vpCategories.GetLength(); ++i)
    {
        qCUICommandBarCategory const& roCategory = *m_vpCategories[i];
        a_roWriter.H1(roCategory.m_sName);
        // The table call takes five columns; only the first two are used, and the rest stay empty
        // in the lines too.
        a_roWriter.ArrayBegin("Command"_qs, "Shortcut"_qs, ""_qs, ""_qs, ""_qs);
        for (unsigned int j = 0; j < roCategory.m_vpCommands.GetLength(); ++j)
        {
            qIUiCommand const& roCommand = *roCategory.m_vpCommands[j];
            qCTString<char> sKeys;
            roCommand.m_oKeyAction.AddFormat(sKeys);
            a_roWriter.ArrayLine(roCommand.m_sName, sKeys, ""_qs, ""_qs, ""_qs);
        }
        a_roWriter.ArrayEnd();
    }
}

// -- Toolbar window -------------------------------------------------------------

void qCUICommandBarWnd::OnDesktopChanged(qCUIDesktop* a_pPrevious)
{
    qCUIWindow::OnDesktopChanged(a_pPrevious);
    _StopAnimationUpdate();
    // Dropping the old connection first means that a move between desktops leaves no tie to the
    // previous one; without a desktop the toolbar simply stays disconnected.
    m_oBarUpdateProxy.Disconnect();
    if (m_pDesktop)
        m_oBarUpdateProxy.Connect(m_pDesktop->m_TimeSignal, qCTCall1<qSTime const&>(this, &qCUICommandBarWnd::UpdateWnd));
}

// The pointers are cleared only if the bar still names this window. After a second BuildToolBar,
// the older window can go without wiping the links to the newer one.
void qCUICommandBarWnd::OnDestroying()
{
    qCUIWindow::OnDestroying();
    m_oBarUpdateProxy.Disconnect();
    // Its parent may take it first: nothing is left pointing at its buttons.
    if (m_pCommandBar && m_pCommandBar->m_pToolbar == this)
        m_pCommandBar->ForgetToolbar();
}

void qCUICommandBarWnd::UpdateWnd(qSTime const& a_roTime)
{
    if (m_pCommandBar)
        m_pCommandBar->UpdateAndExecute(a_roTime);
}
