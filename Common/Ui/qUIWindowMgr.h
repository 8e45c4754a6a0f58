// qCUIWindowMgr: the singleton that owns the user interface at run time: one
// desktop per render window, the modal stack, the keyboard focus, tooltips,
// the mouse stealer, the drag state and the windows waiting for deletion.
// Once a frame the engine calls CallWindowUpdates, then injects mouse,
// characters and keys; the manager turns them into calls on the window tree.
#pragma once

#include "Common/Input/qInputPad.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIWindow.h"

class qIRenderWindow;
class qCInputEvent;

// The skin of the toolkit: the default font and the UI texture, both held
// from the fonts' loading until the manager frees its module resources.
class qCUISkiningInfo
{
public:
    qCFont const* GetFont() const { return m_pFont.Get(); }
    void SetFont(qCTResourcePtr<qCFont> const& a_roFont) { m_pFont = a_roFont; }
    void SetFont(qCFont const* a_pFont) { m_pFont._Set(const_cast<qCFont*>(a_pFont)); }
    qCTResourcePtr<qCTexture> const& GetUiTexture() const { return m_pUiTexture; }
    static int CheckBoxSize() { return 15; }
    // Disabled gray; else unfocused red; else selected black; else dark gray.
    static qCColor GetTextColor(bool a_bEnabled, bool a_bFocused, bool a_bSelected);
    void Clear()
    {
        m_pFont._Set(nullptr);
        m_pUiTexture._Set(nullptr);
    }

    qCTResourcePtr<qCFont> m_pFont;
    qCTResourcePtr<qCTexture> m_pUiTexture;
};

class qCUIDesktop : public qCUIWindow
{
    qDECLARE_CLASS(qCUIDesktop, qCUIWindow, 35758376)

public:
    qCUIDesktop();                           // inner margins 0, Null layouter, no clip, no mouse
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnSizeChanged(qCIntRect const& a_roPrevious) override;
    void DrawWithChildren(qCUiDrawer& a_roDrawer) override;
    void Draw(qCUiDrawer& a_roDrawer) override;              // the background, when not transparent
    void _DrawWatermarksOverlay(qCUiDrawer& a_roDrawer);
    // A blinking highlight window over the area (qUIHighlightWindow.cpp):
    // at a desktop position, over a window's client area, or at a position
    // relative to a window's client origin.
    void HighLight(qCInt2 const& a_roPos, qCInt2 const& a_roSize);
    void HighLight(qCUIWindow const& a_roWindow);
    void HighLight(qCUIWindow const& a_roWindow, qCInt2 const& a_roPos, qCInt2 const& a_roSize);

    qCTCallSignal1<qCUiDrawer const&> m_OverlaySignal;
    qCTCallSafeSignal1<qSTime const&> m_TimeSignal;           // fades, updaters, member updates
    qCInputMousePosState m_MousePosState;
    qIRenderWindow* m_pRenderWindow = nullptr;
    qCColor m_cBackground = qColors::TransparentBlack;
    float m_fAspectRatio = 0.0f;
};

class qCUIWindowMgr : public qCTSingleton<qCUIWindowMgr>
{
public:
    qCUIWindowMgr();
    ~qCUIWindowMgr();

    qCUIDesktop* _AddDesktop(qIRenderWindow* a_pRenderWindow);
    void _RemoveDesktop(qCUIDesktop& a_roDesktop);
    void FreeModuleResources();
    // Once every module loaded its resources: the skin's texture ("ui",
    // "UI.png") and font, and the shared tooltip label on the first desktop.
    void _LoadFonts();

    unsigned int GetDesktopCount() const { return m_vpDesktops.GetLength(); }
    qCUIDesktop* GetDesktop(unsigned int a_uIndex) const;   // null past the end
    bool HasTopModal() const { return m_vpModalWindows.GetLength() != 0; }
    qCUIWindow* GetTopModal() const { return HasTopModal() ? m_vpModalWindows[m_vpModalWindows.GetLength() - 1] : nullptr; }
    qCUIWindow* MouseIsOverWindowThisFrame() const { return m_pMouseStealer ? m_pMouseStealer : m_pMouseOverThisFrame; }
    qCUIWindow* GetWindowFocusThisFrame() const { return m_pFocusThisFrame; }
    qCUIWindow* GetToolTipWnd(qCUIDesktop& a_roDesktop);    // null until the fonts are loaded
    bool IsDelayDeleteWindow(qCUIWindow& a_roWindow) const;
    bool _IsScriptCreatedWindow(qCUIWindow& a_roWindow) const;
    qCUISkiningInfo* GetSkin() const { return m_pSkin; }
    qCUIWindow* GetFocus() const { return m_pFocus; }

    void SetFocus(qCUIWindow* a_pWindow);
    void DelayDeleteWindow(qCUIWindow& a_roWindow);          // once, however often it is asked
    void _ForgetDelayDelete(qCUIWindow& a_roWindow);       // deleted now: out of the queue and the running pass
    void _RegisterScriptCreatedWindow(qCUIWindow& a_roWindow) { m_vpScriptCreatedWindows.AddParam(&a_roWindow); }
    void DeleteScriptCreatedWindows();
    void OnWindowDestroyed(qCUIWindow& a_roWindow);
    void _ShowModalWindow(qCUIWindow& a_roWindow, bool a_bCenter, bool a_bAtMouse, qCUIDesktop& a_roDesktop);
    void HideModalWindow(qCUIWindow& a_roWindow);
    // A centred modal box on the first desktop: the text, then "Ok", which
    // queues the box for deletion. Nothing without a desktop.
    void ShowMessageBox(qCTStr<char> const& a_rsText);
    void DoDestroyModalWindowOnClick(qCUIEvent& a_roEvent);  // nothing on an empty stack
    void DoHideModalWindowOnClick(qCUIEvent& a_roEvent);

    void _InjectMouseInformation(qCUIDesktop& a_roDesktop, qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus);
    void InjectKeyDown(qSInputKey::EType a_eKey) { _InjectKeyEvent(a_eKey, false); }
    void InjectKeyUp(qSInputKey::EType a_eKey) { _InjectKeyEvent(a_eKey, true); }
    void InjectCharPress(char a_c);
    void InjectTypedCodepoint(unsigned int a_uCodepoint);
    void _InjectKeyEvent(qSInputKey::EType a_eKey, bool a_bUp);
    // Each pending input event at the focused window's mouse position: the
    // toolkit takes nothing from it (double clicks reach it through the
    // button status).
    void InjectEvent(qCInt2 const&, qCInputEvent const&) {}

    void CallWindowUpdates(qSTime const& a_roTime);

    static qCUIWindowMgr* Get() { return *_GrabPointer(); }

    bool m_bInjectingMouse = false;
    qCUIWindow* m_pDragSource = nullptr;
    qCInt2 m_i2DragStartPos;
    qCUiDragData m_DragData;
    qCTString<char> m_sDropText;
    bool m_bDropAccepted = false;
    qCUIWindow* m_pSharedToolTipWnd = nullptr;                // owned; created with the fonts
    qCUIWindow* m_pToolTipOwner = nullptr;
    qCTVector<qCUIWindow*, qCBasicAllocator, 0> m_vpModalWindows;
    qCUISkiningInfo* m_pSkin = nullptr;
    bool m_bFontsLoaded = false;
    qCTVector<qCUIDesktop*, qCBasicAllocator, 0> m_vpDesktops;
    qCTVector<qCUIWindow*, qCBasicAllocator, 0> m_vpScriptCreatedWindows;
    qCUIWindow* m_pFocus = nullptr;
    qCUIWindow* m_pMouseStealer = nullptr;
    qCTVector<qCUIWindow*, qCBasicAllocator, 0> m_vpDelayDeleteWindows;
    qCTVector<qCUIWindow*, qCBasicAllocator, 0>* m_pDeletePass = nullptr;   // the windows the running pass deletes
    qCUIWindow* m_pMouseOverThisFrame = nullptr;
    qCUIWindow* m_pFocusThisFrame = nullptr;
    qCUIWindow* m_pKeyEventTarget = nullptr;
    qSTime m_tLastUpdate;
    bool m_bUiDrawing = true;                                 // off: no desktop is drawn

private:
    void _BubbleKeyEvent(qSInputKey::EType a_eKey, bool a_bUp, char a_c, unsigned int a_uCodepoint);
};
