// Runs one long synchronous load after a short delay and keeps a UI window
// drawn and animated through the render window's progress redraws while the
// load blocks the main loop.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qTime.h"

class qCRenderWindowProgress;
class qCUIWindow;
class qIRenderWindow;

class qCZ4LoadingScreen
{
public:
    using tLoadCall = qCTCall1<qSTime const&, bool>;

    qCZ4LoadingScreen() = default;
    qCZ4LoadingScreen(qCZ4LoadingScreen const&) = delete;
    qCZ4LoadingScreen& operator=(qCZ4LoadingScreen const&) = delete;
    virtual ~qCZ4LoadingScreen();                          // unsubscribed

    void Init(qCUIWindow& a_roWindow);                      // the window drawn during the load
    // The progress display on and subscribed; the load waits a_fDelay + 0.1 s of frames.
    void StartLoading(float a_fDelay);
    // True in the frame the load ran; the frame lasts at least 0.1 s then.
    bool UpdateLoadProgress(qSTime const& a_rt);
    void OnDisplayProgress(qCRenderWindowProgress& a_roProgress);
    void Destroy();                                         // unsubscribed

    bool IsActive() const { return m_bActive; }
    bool IsDone() const { return m_bDone; }
    bool GetResult() const { return m_bResult; }

    tLoadCall m_oLoadCall;

private:
    qCUIWindow* m_pWindow = nullptr;
    qIRenderWindow* m_pSubscribed = nullptr;               // whose progress signal holds the handler
    bool m_bActive = false;
    bool m_bDone = false;
    bool m_bResult = false;
    float m_fElapsed = 0.0f;
    float m_fDelay = 0.0f;
};
