// The game engine's time: one time object, owned by the time manager, gives
// every update its deltas and totals (game: clamped to 0.1 s and scaled; play:
// clamped; real: raw) in one of four states. Main thread only. The platform's
// time is CKTime (Q_CKTime.h).
#pragma once

#include <cstdint>

class IKTime
{
public:
    enum EState : int32_t
    {
        eRunning = 0,
        ePaused = 1,
        eStopped = 2,
        eHeld = 3,
    };
    enum ESlot : int
    {
        eGame = 0,
        ePlay = 1,
        eReal = 2,
    };
    static constexpr float c_fMaxDelta = 0.1f;

    IKTime() = default;
    IKTime(IKTime const&) = delete;
    IKTime& operator=(IKTime const&) = delete;
    virtual ~IKTime() = default;

    virtual double KGetExactTime() const = 0;  // seconds
    virtual int Initialize() = 0;              // 1 on success
    virtual void Destroy() = 0;
    virtual void Update();
    virtual void Stop() { m_i32State = eStopped; }
    virtual void Start();                     // running; game and play totals back to 0
    virtual void Restart() { m_i32State = eRunning; }
    virtual void Pause() { m_i32State = ePaused; }
    virtual void Resume() { m_i32State = eRunning; }
    virtual int32_t SystemPause();            // holds; answers the state before
    virtual void SystemResume();              // back to the state before the hold

    float GetDelta(ESlot a_eSlot) const { return m_afDeltas[a_eSlot]; }
    float GetTotal(ESlot a_eSlot) const { return m_afTotals[a_eSlot]; }
    int32_t GetState() const { return m_i32State; }

    float m_afTotals[3] = {0.0f, 0.0f, 0.0f};
    float m_afPreviousTotals[3] = {0.0f, 0.0f, 0.0f};
    float m_afDeltas[3] = {0.0f, 0.0f, 0.0f};
    // Kept in double: as a float, hours of uptime would cost each raw delta up
    // to half a float step (a millisecond after eight hours).
    double m_f64LastExactTime = -1.0;  // below 0: nothing measured yet
    int32_t m_i32State = eStopped;
    int32_t m_i32SavedState = 4;
};

// Owns the time object, measures the frame rate and holds the time scale.
// Constructing one makes it the current g_pTimeManager.
class CTimeManager
{
public:
    CTimeManager();
    virtual ~CTimeManager();  // no longer current when it was
    CTimeManager(CTimeManager const&) = delete;
    CTimeManager& operator=(CTimeManager const&) = delete;

    int Initialize();  // creates the CKTime; 0 when it does not initialise
    void Destroy();
    void Update(IKTime* a_pUnused);  // the time, then the frame rate (refreshed every 101 updates)
    void Start() { m_pTime->Start(); }
    void Restart() { m_pTime->Restart(); }
    void Stop() { m_pTime->Stop(); }
    void Pause() { m_pTime->Pause(); }
    void Resume() { m_pTime->Resume(); }
    int32_t SystemPause() { return m_pTime->SystemPause(); }
    void SystemResume() { m_pTime->SystemResume(); }
    IKTime* GetTime() const { return m_pTime; }

    IKTime* m_pTime = nullptr;
    uint16_t m_u16FrameRate = 0;
    float m_fTimeScale = 1.0f;  // 5.0 under the host's fast switch

    static uint32_t s_ui32NumFrame;
    static float s_fAccumTime;
};

extern CTimeManager* g_pTimeManager;
