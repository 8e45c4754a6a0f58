// The command bar of a tool window: its UI commands grouped in named
// categories, the toolbar of icon buttons built from them, the shortcut help
// page, and the per-frame decision whether the shortcuts are live. The bar
// owns its categories, they own their commands; `Clear` releases them.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Ui/qUiCommand.h"
#include "Common/Ui/qUIWindow.h"

class qIDocWriter;
class qCUICommandBar;
class qCUIMenuEvent;
class qCUICommandBarWnd;

// One group of commands and its row of the toolbar.
class qCUICommandBarCategory
{
public:
    enum EState : unsigned int { Collapsed = 0, Normal = 1, Expanded = 2 };

    qCUICommandBarCategory();                              // state normal, toggled picture requested
    qCUICommandBarCategory(qCUICommandBarCategory const&) = delete;
    qCUICommandBarCategory& operator=(qCUICommandBarCategory const&) = delete;
    ~qCUICommandBarCategory();                             // deletes its commands

    qCUIWindow* BuildWindow(qCUIWindow& a_roToolbar);
    void ChangeState(EState a_eState);                     // after BuildWindow
    qCUIWindow* FindCommandWindow(qIUiCommand const& a_roCommand) const;
    // The commands the "More..." menu lists: all when collapsed, else those
    // not shown in the toolbar. Its items read "Name (key)" or "Name".
    void CollectMenuCommands(qCTVector<qIUiCommand*>& a_rvOut) const;
    static qCTString<char> GetMenuItemText(qIUiCommand const& a_roCommand);
    static qCTString<char> GetToolTipText(qIUiCommand const& a_roCommand);

    void OnStateButtonPressed(qCUIEvent& a_roEvent);       // left double click on the label
    void OnButtonPaint(qCUIPaintEvent& a_roEvent);
    // "More...": a menu at the mouse listing what CollectMenuCommands gives,
    // each item tagged with its command's index in the category.
    void OnTopMenuButtonPressed(qCUIEvent& a_roEvent);
    void OnTopMenuItemClicked(qCUIMenuEvent& a_roEvent);   // runs the item's command

    qCTString<char> m_sName;
    qCTVector<qIUiCommand*> m_vpCommands;                  // owned, in registration order
    qCUICommandBar* m_pCommandBar = nullptr;
    qCUIWindow* m_pToolbarWindow = nullptr;
    EState m_eState = Normal;
    qCTResourcePtr<qCTexture> m_rToggledTexture;
};

class qCUICommandBar
{
    qDECLARE_VIRTUAL_CLASS(qCUICommandBar, qCNullClass, 27701257)
    static void StaticConstructor(qCMetaClass&) {}

public:
    qCUICommandBar() = default;
    // The lists' pointers and the switch; never the categories themselves.
    qCUICommandBar(qCUICommandBar const& a_ro)
        : m_vpCategories(a_ro.m_vpCategories), m_vpExcludingWindows(a_ro.m_vpExcludingWindows),
          m_vpIncludingWindows(a_ro.m_vpIncludingWindows), m_bCommandsEnabled(a_ro.m_bCommandsEnabled)
    {
    }
    qCUICommandBar& operator=(qCUICommandBar const&) = delete;
    virtual ~qCUICommandBar() = default;                   // categories and toolbar go with Clear
    virtual unsigned int GetClassId() const { return c_uClassId; }

    qCUiSlotCommand* RegisterSlotCommand(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory,
                                         qCTStr<char> const& a_rsIcon, bool a_bShown);
    qCUiSlotCommand* RegisterSlotCommand(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory,
                                         qCTStr<char> const& a_rsIcon, qSInputKey::EType a_eKey,
                                         unsigned int a_uModifiers, bool a_bShown);
    qCUiReflexiveCommand* RegisterReflexiveCommand(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory,
                                                   qCTStr<char> const& a_rsIcon, qSInputKey::EType a_eKey,
                                                   unsigned int a_uModifiers);
    void RegisterCommand(qIUiCommand& a_roCommand, qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory,
                         qCTStr<char> const& a_rsIcon, qSInputKey::EType a_eKey, unsigned int a_uModifiers,
                         bool a_bShown);
    qCUICommandBarCategory* RegisterCategory(qCTStr<char> const& a_rsName);
    qCUICommandBarCategory* FindCategory(qCTStr<char> const& a_rsName) const;   // null when unregistered
    qCUICommandBarWnd* BuildToolBar(qCUIWindow& a_roParent);
    qCUIWindow* FindCommandWindow(qIUiCommand const& a_roCommand) const;
    void Clear();
    // The toolbar is going: its rows and buttons are forgotten by the
    // categories and commands that point at them.
    void ForgetToolbar();
    void SetCommandsEnabled(bool a_bEnabled) { m_bCommandsEnabled = a_bEnabled; }
    void UpdateAndExecute(qSTime const& a_roTime);
    bool ComputeActive() const;                            // the shortcuts' state this frame
    void BuildHelp(qIDocWriter& a_roWriter) const;

    qCTVector<qCUICommandBarCategory*> m_vpCategories;     // owned
    qCUICommandBarWnd* m_pToolbar = nullptr;               // owned
    qCTVector<qCUIWindow*> m_vpExcludingWindows;
    qCTVector<qCUIWindow*> m_vpIncludingWindows;
    bool m_bCommandsEnabled = true;
};

// The toolbar window: ticks its bar from the desktop's time signal.
class qCUICommandBarWnd : public qCUIWindow
{
public:
    explicit qCUICommandBarWnd(qCUICommandBar& a_roBar) : m_pCommandBar(&a_roBar) {}
    ~qCUICommandBarWnd() override { m_oBarUpdateProxy.Disconnect(); }
    void OnDesktopChanged(qCUIDesktop* a_pPrevious) override;
    void OnDestroying() override;
    void UpdateWnd(qSTime const& a_roTime);

    qCTCallSafeSignal1Proxy<qSTime const&> m_oBarUpdateProxy;
    qCUICommandBar* m_pCommandBar;
};
