// qCUIMenu: the pop-up list of the tool windows, shown modal at the mouse.
// Typing narrows it (a filter bar shows), arrows, wheel and mouse move the
// highlight, Return or a click chooses; an item may own a sub-menu opening
// beside it. Closing a menu closes its parent menus too and, by default,
// queues it for deletion.
#pragma once

#include "Common/Ui/qUIItem.h"
#include "Common/Ui/qUIScrollBar.h"
#include "Common/Ui/qUIWindow.h"

class qCUIMenu;
class qCUIMenuItem;
class qIMetaClass;

class qCUIMenuEvent : public qCUIEvent
{
public:
    qCUIMenuEvent(qCUIWindow& a_roWindow, qCUIMenuItem* a_pItem) : qCUIEvent(a_roWindow), m_pItem(a_pItem) {}
    qCUIMenuItem* m_pItem;
};

class qCUIMenuItem : public qCUIItem
{
public:
    qCUIMenuItem() = default;
    qCUIMenuItem(qCUIMenuItem const&) = delete;
    qCUIMenuItem& operator=(qCUIMenuItem const&) = delete;
    ~qCUIMenuItem();                                       // deletes an owned sub-menu

    qCUIMenu* CreateSubMenu();                             // replaces an owned one
    void SetSubMenu(qCUIMenu& a_roMenu);                   // owned from now on

    qCTCall1<qCUIMenuEvent&> m_OnSelected;
    void const* m_pUser = nullptr;
    int m_iIndent = 0;                                     // pixels
    qCUIMenu* m_pSubMenu = nullptr;                        // owned
};

class qCUIMenu : public qCUIWindow
{
    qDECLARE_CLASS(qCUIMenu, qCUIWindow, 22063249)

public:
    static constexpr float c_fFadeDuration = 0.2f;
    static constexpr float c_fHoverOpenDelay = 0.5f;       // seconds of the manager's update time

    qCUIMenu();                                            // hidden, fading, room for the scroll bar
    ~qCUIMenu() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnKeyEvent(qCUIKeyEvent& a_roEvent) override;
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void OnParentChanged() override;
    void OnDestroying() override;
    void OnVisibilityChanged() override;
    void OnFocusLost(qCUIWindow* a_pNewFocus) override;
    void DrawWithChildren(qCUiDrawer& a_roDrawer) override;
    void Draw(qCUiDrawer& a_roDrawer) override;

    void AddItem(qCUIMenuItem& a_roItem);                  // owned from now on
    qCUIMenuItem* AddItem(qCTStr<char> const& a_rsName);
    qCUIMenuItem* AddSmartItem(qCTStr<char> const& a_rsPath);   // "a/b/c": sub-menus on the way
    void SortItemsByName();
    void Clear();
    void SetPreselectedIndex(int a_iIndex);
    void OpenPreselectedItemMenu(bool a_bFade);
    void CloseMenu(bool a_bNotify);
    void CloseTopMenu();                                   // the root of the parent chain, notified
    void ShowAtMousePosition(qCUIDesktop& a_roDesktop, qCUIWindow& a_roOpener);
    void OnSelected();
    void FilterItemVisibility();
    void ComputeMinSize();
    int GetSearchBarHeight() const;
    int GetItemPositionY(qCUIMenuItem const& a_roItem) const;   // -1 when filtered out
    bool ItemFilterPass(qCUIMenuItem const& a_roItem) const;
    void AttachToDesktop(qCUIDesktop& a_roDesktop);
    void OnOpenerDestroying(qCUIEvent& a_roEvent);
    int GetLineHeight() const;
    // Menus of creatable classes: one item per class (label, help, editor icon,
    // the meta-class as user pointer), each calling the given handler.
    static qCUIMenu* BuildClassesMenu(qCTBuffer<qIMetaClass const*> const& a_roClasses,
                                      qCTCall1<qCUIMenuEvent&> const& a_roHandler);
    // Every class inheriting from the given one, then the class itself; abstract
    // classes and those the filter refuses are left out (an empty filter refuses none).
    static qCUIMenu* BuildAllInheritedClassesMenu(qIMetaClass const& a_roBase, qCTCall1<qCUIMenuEvent&> const& a_roHandler,
                                                  qCTCall1<qIMetaClass const&, bool> const& a_roFilter);
    // Accepts a class that is neither abstract nor obsolete.
    static qCTCall1<qIMetaClass const&, bool> const& GetNoAbstractNoObsolete();
    unsigned int GetItemCount() const { return m_vpItems.GetLength(); }
    qCUIMenuItem* GetItem(unsigned int a_uIndex) const { return a_uIndex < m_vpItems.GetLength() ? m_vpItems[a_uIndex] : nullptr; }

    qCTCall1<qCUIEvent&> m_OnMenuClosed;
    qCTCall1<qCUIEvent&> m_OnMenuClosedAfter;
    qCTVector<qCUIMenuItem*> m_vpItems;                    // owned, in display order
    qCUIMenuItem* m_pSelectedItem = nullptr;
    qCInt2 m_i2LastMousePos;
    int m_iPreselected = -1;
    float m_fPreselectTime = 0.0f;                         // 0: no hover-open pending
    bool m_bDeleteOnClose = true;
    bool m_bDeleteQueued = false;
    bool m_bMousePressed = false;
    qCUIMenu* m_pParentMenu = nullptr;
    qCUIMenu* m_pOpenSubMenu = nullptr;
    qCTString<char> m_sFilter;
    qCUIWindow* m_pOpener = nullptr;
    qCUiScrollProxy m_ScrollProxy;

private:
    void _HideOpenSubMenu();
    bool _IsSelectable(int a_iIndex) const;
    bool _IsSelectableAndListed(int a_iIndex) const;
    void _UnhookOpener();

    qCTResourcePtr<qCTexture> m_pSubMenuArrow;             // requested on the first row with a sub-menu
};
