// The OpenGL render window: chooses the display and its mode, creates the
// shell's window with its view and GL 3.2 core context, enters and leaves full
// screen, owns the window's UI desktop, graphics view and GL state cache, and
// answers focus questions. SetCurrent is the one place that changes the
// current context and g_pCurrentGlStates. Created and destroyed by the GL
// engine; main thread only.
#pragma once

#include "Common/Render/qGfxView.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/Kernel/qMacShell.h"
#include "Common/Render/qRenderWindow.h"

namespace Pf
{
struct DisplayMode;
}

class qCGlRenderWindow : public qIRenderWindow, public qIMacRenderWindow
{
public:
    qCGlRenderWindow() = default;
    ~qCGlRenderWindow() override;           // Close()

    // False, with a message naming what the window system refused, when no
    // window or no current GL context could be made; the window is then closed.
    bool Create(qCUIWindowMgr& a_roUIWindowMgr, qCUInt2 const& a_roSize, bool a_bFullScreen,
                qCTStr<char> const& a_rsDisplayName, bool a_bResizable, bool a_bIgnored);
    void Close();

    // qIRenderWindow.
    void SetFocus() override {}
    bool IsFocused() const override { return IsActive(); }
    qCGfxView& GetGfxView() override { return *m_pGfxView; }
    qCUIDesktop* GetDesktop() override { return m_pDesktop; }
    void _ClearDesktop() override;
    qCInt2 GetOuterScreenPos() const override { return qCInt2(); }
    void SetOuterScreenPos(qCInt2 const&) override {}
    void BringToFront() override { OrderFront(); }
    void SetPixelSize(qCUInt2 const&) override {}
    qCUInt2 GetOuterSize() const override { return m_oPixelSize; }
    void GetOuterMargins(qCUInt2&, qCUInt2&) const override {}
    void SetTitle(qCTStr<char> const& a_rsTitle) override;
    void Render() override {}               // the engine's Draw drives drawing
    void Flush() override;                  // glFlush while presenting and not shutting down
    void SwapBuffer() override;             // the same condition
    void SetCurrent() override;
    bool IsCurrent() const override { return s_pCurrentGlRenderWindow == this; }
    void* GetSystemHandle() const override { return m_pMacWindow; }

    // The shell's view calls these.
    void OnResize(unsigned int a_uWidth, unsigned int a_uHeight) override;
    void Invalidate() override {}           // every frame is drawn anyway
    bool IsFullscreen() const override { return m_bFullscreen; }
    void DoMiniaturize() override;
    void WillMiniaturize() override { m_bMiniaturized = true; }
    void DidDeminiaturize() override;
    void SetMousePos(int a_iX, int a_iY) override { _SetMousePos(qCInt2(a_iX, a_iY)); }
    unsigned int GetWidth() const override { return m_oPixelSize.m_uX; }
    unsigned int GetHeight() const override { return m_oPixelSize.m_uY; }

    bool IsActive() const;
    bool IsKeyWindow() const;
    void OrderFront();
    void DoHide();
    void SetVSync(int a_iSwap);             // sent to the context only on a change
    void SetAppActive(bool a_bActive);      // then the base's gain- or lose-focus
    void EnterFullscreen();
    void ExitFullscreen();
    void MakeCurrentContext();
    static void ClearCurrentContext();
    static qCGlRenderWindow* GetCurrent() { return s_pCurrentGlRenderWindow; }

    qCGlStates& GetStates() { return m_oStates; }
    qCMacGlView* GetView() const { return m_pView; }
    qCMacWindow* GetMacWindow() const { return m_pMacWindow; }
    bool IsFullscreenActive() const { return m_bFullscreenActive; }
    bool IsMiniaturized() const { return m_bMiniaturized; }
    qCInt2 const& GetCreatedPosition() const { return m_i2Position; }   // where the window was placed
    unsigned int GetStyleMask() const { return m_uStyleMask; }
    Pf::DisplayMode* GetTargetMode() const { return m_pTargetMode; }
    Pf::DisplayMode* GetDesktopMode() const { return m_pDesktopMode; }
    qCInt2 const& GetCursorStart() const { return m_i2CursorStart; }    // the full-screen cursor's start, view points

    static qCTStr<char> const c_sRenderWindowDefaultTitle;              // "QEngine"

private:
    qCUInt2 CreateAndShowOpenGLWindow(qCTStr<char> const& a_rsTitle, int a_iX, int a_iY, unsigned int a_uWidth,
                                      unsigned int a_uHeight, unsigned int a_uPixelFormat, bool a_bUnused,
                                      bool a_bFullScreen, bool a_bResizable, qCTStr<char> const& a_rsDisplayName);
    void FindDisplayModes(qCInt2& a_ri2Position, qCUInt2& a_ru2Size, qCTStr<char> const& a_rsDisplayName,
                          bool& a_rbFullScreen);
    void CloseOpenGLWindow();
    void _SetVideoMode(Pf::DisplayMode* a_pMode, bool a_bCapture);
    bool _Fail(char const* a_szWhy);

    static bool _ShutDown();
    static void _SetAppActive(bool a_bActive);

    qCTResourcePtr<qCGfxView> m_pGfxView;
    qCUIDesktop* m_pDesktop = nullptr;
    qCUIWindowMgr* m_pUIWindowMgr = nullptr;
    qCGlStates m_oStates;
    bool m_bAppActive = false;
    bool m_bMiniaturized = false;
    bool m_bFullscreen = false;
    bool m_bFullscreenActive = false;
    int m_iSurfaceWidth = 0, m_iSurfaceHeight = 0;
    qCMacWindow* m_pMacWindow = nullptr;
    qCMacGlView* m_pView = nullptr;
    bool m_bHasDisplay = false;             // the platform's ids start at 0
    uint32_t m_uDisplayId = 0;
    Pf::DisplayMode* m_pDesktopMode = nullptr;   // one reference each
    Pf::DisplayMode* m_pTargetMode = nullptr;
    qCInt2 m_i2Position;
    unsigned int m_uStyleMask = 0;
    qCInt2 m_i2CursorStart;
    bool m_bHoldsShellCallbacks = false;

    static qCGlRenderWindow* s_pCurrentGlRenderWindow;
    static unsigned int s_uShellCallbackHolders;    // open windows that registered the shell's callbacks
};

extern bool g_glContextIsInitialized;       // a context has been made current once
