// The device-independent face of a window the engine draws into (focus,
// title, closing/focus/progress signals) and the manager through which the
// engine creates and removes such windows. The back end implements both;
// nothing here talks to the platform.
#pragma once

#include <cstdint>

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qVec2.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qPlatform.h"

class qCGfxView;
class qCCamera;
class qCMatrix4;
class qCVec3;
class qCViewProjection;
class qCScreenProjection;
class qCUIDesktop;
class qCUIWindowMgr;
class qCCustomCursor;
class qIRenderWindow;
class qCRenderWindowProgress;
class qC2dDrawer;

// Handed to the closing signal: a handler sets m_bCancel to refuse the closing.
class qCRenderWindowClosing
{
public:
    qIRenderWindow& m_roWindow;
    bool m_bCancel = false;
};

class qIRenderWindow
{
public:
    qIRenderWindow() = default;
    virtual ~qIRenderWindow() = default;
    qIRenderWindow(qIRenderWindow const&) = delete;
    qIRenderWindow& operator=(qIRenderWindow const&) = delete;

    virtual void SetFocus() = 0;
    virtual bool IsFocused() const = 0;
    virtual qCGfxView& GetGfxView() = 0;
    virtual qCUIDesktop* GetDesktop() = 0;
    virtual void _ClearDesktop() = 0;        // leaves the UI window manager, releases the view
    virtual qCInt2 GetOuterScreenPos() const = 0;
    virtual void SetOuterScreenPos(qCInt2 const& a_roPos) = 0;
    virtual void BringToFront() = 0;
    virtual void SetPixelSize(qCUInt2 const& a_roSize) = 0;
    virtual qCUInt2 GetOuterSize() const = 0;
    virtual void GetOuterMargins(qCUInt2& a_roLeftTop, qCUInt2& a_roRightBottom) const = 0;
    virtual void SetTitle(qCTStr<char> const& a_rsTitle) { m_sTitle = a_rsTitle; }
    virtual void Render() = 0;
    virtual void Flush() = 0;
    virtual void PrepareBuffer() {}
    virtual void SwapBuffer() = 0;
    virtual void SetCurrent() = 0;           // makes the window's device context current
    virtual bool IsCurrent() const = 0;
    virtual void* GetSystemHandle() const = 0;
    virtual void* GetSystemContextHandle() const;  // fatal: a back end asked for it overrides it
    virtual void SetDefaultCustomCursor(qCCustomCursor* a_pCursor) { (void)a_pCursor; }
    virtual void SetIconFromFile(qCTStr<char> const& a_rsPath) { (void)a_rsPath; }
    // Draws the loading screen over the window while something long runs on
    // the main thread: at most once per 50 ms, only while the settings show
    // progress, the window is current and the progress signal has a handler.
    virtual void DisplayProgress(qSNotifyProcessParam const& a_roParam);

    // Called by the back end when the platform reports a focus change.
    void _GainFocus();                       // focused, then the focus-gained signal
    void _LooseFocus();                      // not focused, then the focus-lost signal

    qCTStr<char> const& GetTitle() const { return m_sTitle; }
    qCUInt2 const& GetPixelSize() const { return m_oPixelSize; }
    qCInt2 const& GetMousePos() const { return m_oMousePos; }
    // From pixels (origin top left, y down) to -1..1 with y up.
    qCVec2 GetScreenToViewCoords(qCVec2 const& a_roPoint) const;
    void _SetMousePos(qCInt2 const& a_roPos) { m_oMousePos = a_roPos; }   // called by the back end
    // The camera's projections for this window's pixel size.
    bool ComputeViewProjection(qCCamera const& a_roCamera, qCViewProjection& a_rOut) const;
    void ComputeViewProjectionMatrix(qCCamera const& a_roCamera, qCMatrix4& a_rOut) const;
    bool ComputeScreenProjection(qCCamera const& a_roCamera, qCScreenProjection& a_rOut) const;
    // A world segment under a pixel (origin top left) or a view point (-1..1,
    // y up), from depth 0 to depth 1; false when the camera cannot project.
    bool GetRayFromScreenCoordinates(qCCamera const& a_roCamera, qCVec2 const& a_roPoint, qCVec3& a_rvNear,
                                     qCVec3& a_rvFar) const;
    bool GetRayFromViewCoordinates(qCCamera const& a_roCamera, qCVec2 const& a_roPoint, qCVec3& a_rvNear,
                                   qCVec3& a_rvFar) const;

    bool m_bFocused = false;
    qCTCallSafeSignal1<qCRenderWindowClosing&> m_oClosingSignal;
    qCTCallSafeSignal1<qIRenderWindow&> m_oClosedSignal;
    qCTCallSafeSignal1<qIRenderWindow&> m_oFocusLostSignal;
    qCTCallSafeSignal1<qIRenderWindow&> m_oFocusGainedSignal;
    qCTCallSafeSignal1<qCRenderWindowProgress&> m_oProgressSignal;
    qCTVector<void*, qCBasicAllocator, 0> m_vBackEnd;   // the back end's own
    qCTString<char> m_sTitle;
    qCUInt2 m_oPixelSize;
    qCInt2 m_oMousePos;
    qCInt2 m_oLastMousePos;                  // the mouse position of the previous frame
    qCInt2 m_oMouseDelta;                    // this frame's move: position - last position
    bool m_bPresenting = true;               // the back end flushes and swaps only while set
    bool m_bMenuSwitch0 = false;
    bool m_bMenuSwitch1 = true;

    // Up time (µs) of the last progress display, shared by every window;
    // c_iProgressUnprimed until the first call sets it.
    static constexpr long long c_iProgressUnprimed = INT64_MIN;
    static long long ms_iLastProgressDisplay;
};

// Handed to the progress signal's handler, which draws the loading screen.
class qCRenderWindowProgress
{
public:
    qIRenderWindow& m_roWindow;
    qC2dDrawer& m_roDrawer;
    float m_fTotal;                          // the notification's total and current values
    float m_fCurrent;
    long long m_iNow;                        // up time, µs
    long long m_iSincePrevious;              // µs since the previous display
};

// The engine implements it; constructing one makes it the single manager.
class qIRenderWindowMgr : public qCTSingleton<qIRenderWindowMgr>
{
public:
    qIRenderWindowMgr() : qCTSingleton<qIRenderWindowMgr>(this) {}
    virtual ~qIRenderWindowMgr() = default;

    // The back end creates the window, appends it to its windows and answers it.
    virtual qIRenderWindow* AddRenderWindow(qCUIWindowMgr& a_roUIWindowMgr, qCUInt2 const& a_roSize,
                                            bool a_bFullScreen, qCTStr<char> const& a_rsScreenName,
                                            bool a_bResizable, bool a_bOther) = 0;
    virtual void RemoveRenderWindow(qIRenderWindow& a_roWindow) = 0;
    virtual void AsyncRemoveRenderWindow(qIRenderWindow& a_roWindow) = 0;  // at the end of the current UI update
    virtual unsigned int GetRenderWindowCount() const = 0;
    virtual qIRenderWindow* GetFirstRenderWindow() const = 0;
};

qIRenderWindowMgr* GrabSingleRenderWindowMgr();   // null when there is none

// The requested display gamma; nothing is sent to the display.
class qCRenderGamma
{
public:
    static bool CanSetGamma() { return false; }
    static void SetGamma(float a_fGamma);
    static float GetGamma();                 // -1 until set
    static bool SaveCurrentGamma() { return false; }
    static bool RestoreCurrentGamma() { return false; }
};
