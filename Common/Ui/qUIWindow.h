// qCUIWindow: the retained-mode window every element of the user interface
// derives from. A node of a tree (parent, ordered children, the desktop at the
// root) with a rectangle, margins, a layouter, state flags, texts, alpha and
// handlers. A parent owns its children; a window is never copied. Behaviour is
// split by concern: _tree, _visibility, _layout, _events, _draw sources.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qHierarchyNode.h"
#include "Common/Kernel/qTime.h"
#include "Common/Kernel/qTinyNodeList.h"
#include "Common/Math/qMatrix2.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"
#include "Common/Ui/qUIEvents.h"

class qCUIWindowMgr;
class qCUIDesktop;
class qCUISkiningInfo;
class qCUIDeferredRenderWindow;
class qIUILayouter;
class qIUIWindowUpdater;
class qCFont;
class qC2dElementAnim;
class qCUILabel;
class qCUIButton;
class qCUIPicture;
class qCUIPictureButton;
class qCUIEdit;
class qCUICheckBox;
class qCUIOpenCloseWindow;
class qCTexture;
class qCResourceRef;

// The four sides of a margin, in pixels.
class qCUIMargin
{
public:
    constexpr qCUIMargin() = default;
    constexpr qCUIMargin(int a_iLeft, int a_iTop, int a_iRight, int a_iBottom)
        : m_iLeft(a_iLeft), m_iTop(a_iTop), m_iRight(a_iRight), m_iBottom(a_iBottom)
    {
    }
    constexpr bool operator==(qCUIMargin const&) const = default;
    void Set(int a_iAll) { m_iLeft = m_iTop = m_iRight = m_iBottom = a_iAll; }

    int m_iLeft = 0, m_iTop = 0, m_iRight = 0, m_iBottom = 0;
};

struct qSUIWindowAttach
{
    enum EType : unsigned int { None = 0, Top = 1, Bottom = 2, Left = 4, Right = 8, All = 15 };
};

class qCUIWindow : public qIBase, public qCTNodeListNode<qCUIWindow, 0>
{
    qDECLARE_VIRTUAL_CLASS(qCUIWindow, qCNullClass, 5771)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    // Bits of m_uFlags.
    static constexpr uint8_t c_uFlagClip = 0x01;          // children clipped to the client area
    static constexpr uint8_t c_uFlagMouseOver = 0x02;
    static constexpr uint8_t c_uFlagVisible = 0x04;
    static constexpr uint8_t c_uFlagEnabled = 0x08;
    static constexpr uint8_t c_uFlagReceiveMouse = 0x10;
    static constexpr uint8_t c_uFlagTabStop = 0x20;
    static constexpr uint8_t c_uFlagFocusOnClick = 0x40;
    static constexpr uint8_t c_uFlagNavigable = 0x80;

    static void* operator new(size_t a_sSize);
    static void operator delete(void* a_pBlock);
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }   // reflection's construction

    qCUIWindow();
    qCUIWindow(qCUIWindow const&) = delete;
    qCUIWindow& operator=(qCUIWindow const&) = delete;
    ~qCUIWindow() override;                  // the child list must be empty (Destroy empties it)

    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual void OnDragEvent(qCUIDragEvent& a_roEvent);
    virtual void OnMouseEvent(qCUIEvent& a_roEvent);       // drag start detection
    virtual void OnKeyEvent(qCUIKeyEvent&) {}
    virtual void OnValueChanged(qCUIValueEvent& a_roEvent);
    virtual void RecalcMinClientSize() {}                  // derived windows compute m_i2MinSize
    virtual void OnChildAdded(qCUIWindow& a_roChild);
    virtual void OnParentChanged();
    virtual void OnDesktopChanged(qCUIDesktop* a_pPrevious);
    virtual void OnDestroying();
    virtual void SetTitle(qCTStr<char> const& a_rsTitle);
    virtual bool HitTest(qCInt2 const& a_roPos) const;     // relative to the top-left corner
    virtual qCUIWindow* GetHigherWindowAt(qCInt2 const& a_roPos, bool a_bAll) const;
    virtual void OnDragOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus, qCUiDragData& a_roData);
    virtual void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus);
    virtual void OnMouseQuit();
    virtual void OnLayouChildren() {}                      // before each layout
    virtual void OnVisibilityChanged() {}
    virtual void OnSizeChanged(qCIntRect const& a_roPrevious);
    virtual void OnFocus();
    virtual void OnFocusLost(qCUIWindow* a_pNewFocus);
    virtual void SetTextColor(qCColor const& a_roColor) { m_cTextColor = a_roColor; }
    virtual void DrawWithChildren(qCUiDrawer& a_roDrawer);
    virtual void Draw(qCUiDrawer& a_roDrawer);             // skin row 0

    // Tree (qUIWindow_tree.cpp).
    void AddChild(qCUIWindow& a_roChild);
    void RemoveChild(qCUIWindow& a_roChild);
    void DeleteAllChildren();
    void Destroy();
    void DestroyAndDelete();
    void DestroyAndDelayDelete();
    static void _ForgetAndDelete(qCUIWindow& a_roWindow);
    void BringToFront() { _BringToFrontNow(); }
    void _BringToFrontNow();
    void SendToBack() { _SendToBackNow(); }
    void _SendToBackNow();
    void _SetDesktop(qCUIDesktop* a_pDesktop);
    // Leaves the old layer's list and joins the new one's (null: drawn by its parent).
    void _SetDeferredRenderWindow(qCUIDeferredRenderWindow* a_pWindow);
    // The callable answers 0 to walk into the child, 1 to skip its children,
    // anything else to stop; true when stopped.
    bool _IterateAllChildren(qCTCall1<qCUIWindow&, qRecursiveIteration::EType> const& a_roCall);
    bool FindParent(qCUIWindow const& a_roWindow) const;   // a strict ancestor
    qCUIWindow* FindParentRec(qIMetaClass const& a_roKind) const;
    qCUIWindow* GetTopParent() const;                      // null for a root
    bool IsAncestorOf(qCUIWindow const& a_roWindow) const;
    bool IsVisibleRecursive() const;
    bool IsEnabledRecursive() const;
    bool IsModalEnabledRecursive() const;
    float GetAlphaRecursive() const;
    static qCUIWindowMgr* GetMgr();
    qCUISkiningInfo* GetSkin() const;
    qCFont const* GetFont() const;                         // own, an ancestor's, else the skin's
    void SetIdentifier(qCTStr<char> const& a_rsIdentifier) { m_sIdentifier = a_rsIdentifier; }
    void SetAutoWidth(bool a_b) { m_bAutoWidth = a_b; }
    void SetAutoHeight(bool a_b) { m_bAutoHeight = a_b; }
    qCUIWindow* FindChildByIdentifier(qCTStr<char> const& a_rsId) const;
    qCUIWindow* FindChildByIdentifierRec(qCTStr<char> const& a_rsId) const;   // direct children first
    qCUIWindow* FindChildByFullIdentifier(qCTStr<char> const& a_rsPath) const; // "a:b:c"
    qCUIWindow* FindChildByIdentifierAndTag(qCTStr<char> const& a_rsId, void const* a_pTag) const;
    template <class T> T* FindChildByIdentifierRecT(qCTStr<char> const& a_rsId) const
    {
        qCUIWindow* const p = FindChildByIdentifierRec(a_rsId);
        return p && p->GetMetaClass()->IsKindOf(*qCTRegisterClass<T>::MetaClass()) ? static_cast<T*>(p) : nullptr;
    }
    template <class T> T* FindChildByTypeT() const;
    template <class T> T* FindChildByTypeRecT() const;
    qCUIWindow* AddWindow();
    qCUIWindow* AddLayoutWindow(qIUILayouter const& a_roLayouter);
    qCUIWindow* AddLayoutWindow();                         // vertical
    qCUIWindow* AddLineLayoutWindow();                     // horizontal
    // The simple widgets, added last (qUIPicture.cpp). A picture of a loaded
    // texture takes the texture's size, fixed, as its size and minimum size.
    qCUILabel* AddLabel(qCTStr<char> const& a_rsText, bool a_bDrawBackground);
    qCUIButton* AddButton(qCTStr<char> const& a_rsTitle);
    qCUIPicture* AddPicture();
    qCUIPicture* AddPicture(qCTResourcePtr<qCTexture> const& a_roTexture);
    qCUIPicture* AddPicture(qCResourceRef const& a_roRef);             // requested for UI
    qCUIPicture* AddPictureFromPath(qCTStr<char> const& a_rsPath);     // requested for UI
    // A picture button sized as a picture is (qUIPictureButton.cpp); an empty
    // or unsafe reference gives one without texture.
    qCUIPictureButton* AddPictureButton(qCTResourcePtr<qCTexture> const& a_roTexture);
    qCUIPictureButton* AddPictureButton(qCResourceRef const& a_roRef);   // requested for UI
    // A loaded texture's size becomes the window's size and minimum size; any other leaves them.
    void _SizeToTexture(qCTexture const* a_pTexture);
    // The tool widgets (their own files).
    qCUIEdit* AddEdit(qCTStr<char> const& a_rsTitle);
    qCUICheckBox* AddCheckBox(qCTStr<char> const& a_rsTitle, bool a_bChecked);
    qCUIOpenCloseWindow* AddOpenClose(qCTStr<char> const& a_rsTitle, qIMetaClass const* a_pLabelClass);

    // Visibility, fades and updaters (qUIWindow_visibility.cpp).
    void _SetVisible(bool a_bShow, bool a_bImmediate);
    void Show() { _SetVisible(true, false); }
    void Hide() { _SetVisible(false, false); }
    void HideRightNow();
    void SetAlphaWhenVisible(float a_fAlpha);
    void _NotifyVisibilityChanged(qCUIWindow* a_pOrigin);
    void UpdateAnimation(qSTime const& a_roTime);
    void _StopAnimationUpdate();
    void _UpdateFade(float a_fDelta);
    void _UpdateMatrixFromAnimation();                     // the show animation at alpha / full alpha
    // A timed play; false (and nothing played) for an animation without a
    // positive duration or a name the animation manager does not know.
    bool PlayAnimation(qC2dElementAnim const& a_roAnim, bool a_bLoop);
    bool PlayAnimation(qCTStr<char> const& a_rsName, bool a_bLoop);
    void StopAnimation();
    void _SetShowAnim(qC2dElementAnim const* a_pAnim);
    void _ForgetAnimation(qC2dElementAnim const& a_roAnim);   // it is being unregistered
    void RegisterForUpdate(void (qCUIWindow::*a_pfMember)(qSTime const&));
    void UnregisterForUpdate(void (qCUIWindow::*a_pfMember)(qSTime const&), qCUIDesktop* a_pDesktop);
    void RegisterUpdater(qIUIWindowUpdater& a_roUpdater);
    void UnregisterUpdater(qIUIWindowUpdater& a_roUpdater);
    bool _JoinTimeSignal();                                // false outside any desktop
    void _LeaveTimeSignal();
    bool IsInTimeSignal() const { return m_UpdateProxy.IsConnected(); }

    // Layout and sizing (qUIWindow_layout.cpp).
    void SetSize(int a_iWidth, int a_iHeight, bool a_bFixed);
    void SetWidth(int a_iWidth);
    void SetHeight(int a_iHeight);
    void SetMinInternalClientSize(qCInt2 const& a_roSize);
    void OnMinSizeChanged();
    void _RecurseRecalcMinSize();
    qCInt2 CalcMinSizeWithChildren() const;
    qCInt2 CalcRequiredChildrenSize() const;
    void CalcCurrentChildrenBounds(qCIntRect& a_roOut, bool a_bIncludeHidden) const;
    void SetAttach(unsigned int a_uAttach);
    void SetFont(qCFont const* a_pFont);
    void LayoutChildren(bool a_bRecompute);
    void LayoutAllParents();
    void UnlockLayoutUpdate();
    void MoveTo(qSUIWindowAttach::EType a_eType, bool a_bKeepAttach);
    void MoveToTop(bool a_bKeep) { MoveTo(qSUIWindowAttach::Top, a_bKeep); }
    void MoveToBottom(bool a_bKeep) { MoveTo(qSUIWindowAttach::Bottom, a_bKeep); }
    void MoveToLeft(bool a_bKeep) { MoveTo(qSUIWindowAttach::Left, a_bKeep); }
    void MoveToRight(bool a_bKeep) { MoveTo(qSUIWindowAttach::Right, a_bKeep); }
    void MoveToCenter();
    void MoveToCenterX();
    void MoveToCenterY();
    void FitToParent(bool a_bKeepAttach, unsigned int a_uMargin);
    void FitToParentWidth();
    void FitToParentHeight();
    void FitToParentKeepRatio();
    void FitToParentWithRatio(float a_fRatio);
    void EnsureFitsInParent(bool a_bResize);
    void EnsureFitsInParent(qCIntRect const& a_roAvoid, bool a_bResize);
    qCInt2 ComputeScreenPosition() const;
    void _DragSetPosition(qCInt2 const& a_roPos);
    void _SetPosition(qCInt2 const& a_roPos)              // and the last position, no notification
    {
        m_Rect.m_i2TopLeft = a_roPos;
        m_LastRect.m_i2TopLeft = a_roPos;
    }

    // Events, focus, tooltips, navigation (qUIWindow_events.cpp).
    void StealMouse();
    static void UnStealMouse();
    void SetFocus();
    void ForceLostFocus();
    bool GetHasFocus() const;
    bool GetChildHasFocus() const;
    void SetToolTip(qCTStr<char> const& a_rsText);
    void _ShowTooltip(qCInt2 const& a_roPos);
    void _HideTooltip();
    void _PlaceToolTip(qCUIWindow& a_roToolTip, qCInt2 const& a_roPos);
    void ShowTextTooltip(qCInt2 const& a_roPos, qCTStr<char> const& a_rsText);   // empty: hides
    void _ShowSharedTooltip(qCInt2 const& a_roPos, qCTStr<char> const& a_rsText);
    qCUIWindow* FindFirstTabbableWindow(bool a_bBackwards) const;
    qCUIWindow* _FindTabbableAtOrIn(bool a_bBackwards);    // this tab stop, else the first inside
    void HandleTabRequest(qCUIWindow const& a_roFrom, bool a_bBackwards) const;
    qCUIWindow* FindFirstNavigableChild();
    qCUIWindow* FindBestNavigable(qCVec2 const& a_vDir, qCUIWindow* a_pStop, float a_f);
    qCUIWindow* _FindBestNavigable(qCVec2 const& a_vDir, qCInt2 const& a_roPoint, qCUIWindow* a_pIgnored,
                                   qCUIWindow* a_pStop, float a_f);
    qCUIWindow* FindBestNavigableChild(qCInt2 const& a_roPoint, qCVec2 const& a_vDir, qCUIWindow* a_pExcluded,
                                       qCUIWindow* a_pStop, float a_f, bool a_bRecursive);
    qCUIWindow* HandleChildrenKeyboardNavigation(qCVec2 const& a_vDir);
    bool HandleChildrenKeyboardNavigationAndAction(qCVec2 const& a_vDir, bool a_bAction);
    // Script methods, reached through reflection by member id.
    void Sc_SetTitle(qCTString<char> a_sTitle);
    void Sc_SetPosition(int a_iX, int a_iY);
    void Sc_SetSize(int a_iWidth, int a_iHeight);
    int Sc_GetWidth() const { return m_Rect.m_i2Size.m_iX; }
    int Sc_GetHeight() const { return m_Rect.m_i2Size.m_iY; }
    void Sc_Delete();
    void Sc_SetTextColor(int a_iRed, int a_iGreen, int a_iBlue);
    // Windows a script adds to a desktop are the script's, deleted with its others.
    qCUIPicture* Sc_AddPicture(qCTString<char> a_sTexturePath);
    qCUILabel* Sc_AddLabel(qCTString<char> a_sText);
    void Sc_SetFont(qCTString<char> a_sFontPath);

    // Drawing (qUIWindow_draw.cpp).
    void SkinDraw(qCUiDrawer& a_roDrawer, unsigned int a_uRow, float a_fAlpha);

    bool HasFlag(uint8_t a_uFlag) const { return (m_uFlags & a_uFlag) != 0; }
    void SetFlag(uint8_t a_uFlag, bool a_bOn)
    {
        m_uFlags = static_cast<uint8_t>(a_bOn ? (m_uFlags | a_uFlag) : (m_uFlags & ~a_uFlag));
    }
    bool IsVisible() const { return HasFlag(c_uFlagVisible); }
    bool IsEnabled() const { return HasFlag(c_uFlagEnabled); }
    qCInt2 const& GetPos() const { return m_Rect.m_i2TopLeft; }
    qCInt2 const& GetSize() const { return m_Rect.m_i2Size; }
    int GetWidth() const { return m_Rect.m_i2Size.m_iX; }
    int GetHeight() const { return m_Rect.m_i2Size.m_iY; }
    qCUIWindow* GetFirstChild() const { return m_Children.IsEmpty() ? nullptr : m_Children.GetFirst(); }
    qCUIWindow* GetNextSibling() const { return qCTNodeList<qCUIWindow, 0>::IsEnd(m_pNext) ? nullptr : m_pNext; }

    // What a relayout writes, kept together beside the links so placing a
    // window touches as few cache lines as possible.
    qCIntRect m_Rect{0, 0, 5, 5};
    qCIntRect m_LastRect;
    qCUIWindow* m_pParent = nullptr;
    float m_fAngle = 0.0f;                                 // radians, about the client centre
    bool m_bAutoWidth = true, m_bAutoHeight = true;
    qCInt2 m_i2ClientOffset;
    qCTCall1<qCUIValueEvent&> m_OnValueChanged;
    qCTCall1<qCUIEvent&> m_OnMouseEvent;
    qCTCall1<qCUIKeyEvent&> m_OnKeyEvent;
    qCTCall1<qCUIKeyEvent&> m_OnUnhandledKeyEvent;
    qCTCall1<qCUIVisibleEvent&> m_OnVisibilityChanging;
    qCTCall1<qCUIPaintEvent&> m_OnPaint;
    qCTCall1<qCUIFocusEvent&> m_OnFocusChanged;
    qCTCall1<qCUIToolTipEvent&> m_OnShowToolTip;
    qCTCall1<qCUIToolTipEvent&> m_OnHideToolTip;
    qCTCall1<qCUIDragEvent&> m_OnDragEvent;
    qCTCall1<qCUISizeEvent&> m_OnSizeChanged;
    qCTCall1<qCUIEvent&> m_OnDestroying;
    qCUIWindow* m_pToolTipWnd = nullptr;                   // owned, given by m_OnShowToolTip
    // Objects acting on this window tree (an instance's element classes),
    // destroyed first when the window is destroyed.
    qCTVector<qISerializable*> m_vpOwnedObjects;
    qIUILayouter const* m_pLayouter;
    qCTString<char> m_sToolTip;
    qCColor m_cTextColor = qColors::Black;
    qCTString<char> m_sTitle;
    qCFont const* m_rFont = nullptr;                       // null: inherited
    qCTResourcePtr<qCFont> m_rScriptFont;                  // holds the font a script set
    unsigned int m_uAttach = 0;                            // qSUIWindowAttach bits
    qCUIMargin m_Margin;                                   // kept from the parent's client edges
    qCUIMargin m_InnerMargin{5, 5, 5, 5};                  // between the edge and the client area
    qCInt2 m_i2MinSize;
    uint8_t m_uFlags = 0x5D;
    void const* m_pTag = nullptr;
    float m_fAlphaWhenVisible = 1.0f;
    float m_fFadeDuration = 0.0f;                          // seconds; 0 is immediate
    qCUIDeferredRenderWindow* m_pDeferredRenderWindow = nullptr;
    void const* m_pDockType = nullptr;                     // the dock manager's cached type record
    qCTString<char> m_sIdentifier;
    qCUIDesktop* m_pDesktop = nullptr;
    qCTNodeList<qCUIWindow, 0> m_Children;                 // first drawn first
    bool m_bLayoutLocked = false;
    bool m_bModalDisabled = false;
    bool m_bIsModal = false;
    float m_fAlpha = 1.0f;
    qCInt2 m_i2MinInternalClientSize;
    float m_fFadeTime = 0.0f;
    float m_fFadeStartAlpha = 0.0f;
    qCTCallSafeSignal1Proxy<qSTime const&> m_UpdateProxy;  // this window's UpdateAnimation in the time signal
    qCTinyNodeListBase m_Updaters;
    qCMatrix2 m_m2Anim;
    qC2dElementAnim const* m_pShowAnim = nullptr;          // driven by the visibility alpha
    qC2dElementAnim const* m_pPlayingAnim = nullptr;       // played over time
    float m_fAnimTime = 0.0f, m_fAnimDuration = 0.0f;      // seconds
    bool m_bAnimLoop = false;
    bool m_bAnimUser = false;                              // listed by the animation manager
    bool m_bDestroying = false, m_bDestroyed = false;
    bool m_bRegisteredForUpdate = false;
};

// The holder of a layouter: no margins, draws nothing itself, and hit only
// where it receives the mouse or over one of its visible children.
class qCUILayoutWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCUILayoutWindow, qCUIWindow, 5736)

public:
    qCUILayoutWindow();
    unsigned int GetClassId() const override { return c_uClassId; }
    bool HitTest(qCInt2 const& a_roPos) const override;
    void Draw(qCUiDrawer&) override {}
};

template <class T>
T* qCUIWindow::FindChildByTypeT() const
{
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (p->GetMetaClass()->IsKindOf(*qCTRegisterClass<T>::MetaClass()))
            return static_cast<T*>(p);
    return nullptr;
}

template <class T>
T* qCUIWindow::FindChildByTypeRecT() const
{
    if (T* const pHit = FindChildByTypeT<T>())
        return pHit;
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (T* const pHit = p->FindChildByTypeRecT<T>())
            return pHit;
    return nullptr;
}
