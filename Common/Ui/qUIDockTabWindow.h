// qCUIDockTabWindow: a window whose children are tabs under a 20-pixel strip,
// one visible at a time; docked in the editor's tree or floating in a render
// window of its own. qCUIDockTabWindowMgr knows every dock and the registered
// tool-window types, and turns the arrangement into a qCUiDockLayout and back.
// Main thread only; no locks.
#pragma once

#include "Common/Kernel/qSingleton.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUiDockLayout.h"
#include "Common/Ui/qUIWindow.h"

class qIRenderWindow;
class qCRenderWindowClosing;

class qCUIDockTabWindow : public qCUILayoutWindow
{
    qDECLARE_CLASS(qCUIDockTabWindow, qCUILayoutWindow, 95271785)

public:
    static constexpr int c_iTabWidth = 120, c_iStripHeight = 20;

    qCUIDockTabWindow();                                   // registers with the manager
    ~qCUIDockTabWindow() override;                         // unregisters
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnDragEvent(qCUIDragEvent& a_roEvent) override;
    void OnMouseEvent(qCUIEvent& a_roEvent) override;
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override
    {
        qCUILayoutWindow::OnMouseOver(a_roPos, a_roStatus);
    }
    void DrawWithChildren(qCUiDrawer& a_roDrawer) override;
    void OnChildAdded(qCUIWindow& a_roChild) override;    // re-opens a container it collapsed

    void AddTab(qCUIWindow& a_roWindow, bool a_bShow);     // last child, fitted and attached
    void HideAllBut(qCUIWindow& a_roWindow);
    bool ConfirmTabClose(qCUIWindow& a_roWindow) const;    // true without a confirming access
    void HandleChildTabClosed(qCUIWindow& a_roWindow);     // home dock, else destroyed
    bool IsFloating() const { return qUiIsFloatingDockId(m_sIdentifier); }
    bool IsFixedTab(qCUIWindow const& a_roWindow) const;
    qCUIWindow* GetTabAt(int a_iX) const;                  // client x; null past the last tab
    // False for this dock and the windows it lies in: such a tab would close
    // a loop in the window tree.
    bool CanHoldTab(qCUIWindow const& a_roWindow) const;

    static qCUIDockTabWindow* CreateFloatingDock(qCUIWindowMgr& a_roMgr, qCUInt2 const& a_roSize);
    // The window leaves its parent only once the new dock exists; when none
    // can be made, a window with a parent stays there and a detached one goes.
    static qCUIDockTabWindow* CreateFloatingDockFor(qCUIWindow& a_roWindow, qCUInt2 const& a_roSize);

    void OutRenderWnd_Focus(qIRenderWindow& a_roWindow);
    void OutRenderWnd_Closed(qIRenderWindow& a_roWindow);
    void OutRenderWnd_Closing(qCRenderWindowClosing& a_roClosing);
    void _Update();

    bool m_bCollapsedContainer = false;
    bool m_bFloating = false;
    qIRenderWindow* m_pRenderWindow = nullptr;              // not owned
    qCTVector<qCUIWindow*> m_vpFixedTabs;                   // neither dragged, closed nor undocked

private:
    void _UpdateContainer(bool a_bHasTabs);
    void _DisconnectRenderWindow();
    qCTCallSafeSignal1Proxy<qIRenderWindow&> m_oFocusProxy;
    qCTCallSafeSignal1Proxy<qIRenderWindow&> m_oClosedProxy;
    qCTCallSafeSignal1Proxy<qCRenderWindowClosing&> m_oClosingProxy;
    qCTResourcePtr<qCTexture> m_oDragPicture;               // held while a drag shows it
};

class qCUIDockTabWindowMgr : public qCTSingleton<qCUIDockTabWindowMgr>
{
public:
    struct qSWndTypeInfo
    {
        qCTString<char> m_sTypeId;
        qCTString<char> m_sHomeDockId;
        qIMetaClass const* m_pMetaClass = nullptr;
        qCTResourcePtr<qCTexture> m_oIcon;
    };

    qCUIDockTabWindowMgr();
    ~qCUIDockTabWindowMgr();
    static qCUIDockTabWindowMgr* Get() { return *_GrabPointer(); }

    void Register(qCUIDockTabWindow& a_roDock) { m_vpDocks.AddParam(&a_roDock); }
    void Unregister(qCUIDockTabWindow& a_roDock) { m_vpDocks.FindAndRemove(&a_roDock); }
    void RegisterWindowType(qCTStr<char> const& a_rsTypeId, qCTStr<char> const& a_rsHomeDockId,
                            qIMetaClass const* a_pMetaClass, qCTStr<char> const& a_rsIconPath);
    void ClearRegistrations();
    unsigned int GetTypeCount() const { return m_oWndTypes.GetLength(); }
    qSWndTypeInfo* GetType(unsigned int a_uIndex) const { return m_oWndTypes[a_uIndex]; }

    qSWndTypeInfo* FindTypeFromWindow(qCUIWindow& a_roWindow) const;
    qSWndTypeInfo* FindTypeFromWindowClass(qIMetaClass const& a_roClass) const;   // that very class
    qCUIDockTabWindow* FindDockById(qCTStr<char> const& a_rsId) const;
    qCUIWindow* FindDockedWindow(qIMetaClass const& a_roClass) const;             // or a derived one
    void FindAllDockedWindow(qIMetaClass const& a_roClass, qCTVector<qCUIWindow*>& a_rvOut) const;
    qCUIWindow* FindDockedWindowById(qCTStr<char> const& a_rsId) const;
    void FocusDockedWindow(qCUIWindow& a_roWindow) const;
    bool ConfirmAllTabClose() const;
    void SaveLayout(qCUiDockLayout& a_roLayout) const;
    void RestoreLayout(qCUiDockLayout const& a_roLayout, qCUIWindowMgr& a_roMgr);

    qCTVector<qCUIDockTabWindow*> m_vpDocks;                // not owned, creation order
    // Owned, at stable addresses: windows cache them. Cleared records are
    // kept aside until the manager goes, so a stale cache never names a live
    // record of another type and is simply looked up again.
    qCTVector<qSWndTypeInfo*> m_oWndTypes;
    qCTVector<qSWndTypeInfo*> m_vpRetiredTypes;
};
