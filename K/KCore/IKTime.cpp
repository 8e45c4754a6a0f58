// Time object and time manager.
#include "K/KCore/IKTime.h"

#include "K/KCore/Q_CKTime.h"

// Turns clock readings into three deltas per update (game, play, real) and adds them to running
// totals as the state allows. The manager owns one time object, updates it and derives a frame
// rate from its real deltas. Any time object also reads the scale and the hold through
// g_pTimeManager, so Initialize must come before the manager's Update.
CTimeManager* g_pTimeManager = nullptr;
uint32_t CTimeManager::s_ui32NumFrame = 0;
float CTimeManager::s_fAccumTime = 0.0f;

void IKTime::Start()
{
    m_i32State = eRunning;
    m_afTotals[eGame] = 0.0f;
    m_afTotals[ePlay] = 0.0f;
    m_f64LastExactTime = KGetExactTime();
}

int32_t IKTime::SystemPause()
{
    int32_t i32Before = m_i32State;
    if (m_i32State != eHeld)
    {
        // Saved only on the first hold: a second one would store eHeld here, and SystemResume
        // could then not leave it.
        m_i32SavedState = m_i32State;
        m_i32State = eHeld;
    }
    return i32Before;
}

void IKTime::SystemResume()
{
    if (m_i32State == eHeld)
    {
        m_i32State = m_i32SavedState;
    }
}

void IKTime::Update()
{
    if (m_f64LastExactTime < 0.0)
    {
        m_f64LastExactTime = KGetExactTime();
    }
    double f64Now = KGetExactTime();
    float fRaw = static_cast<float>(f64Now - m_f64LastExactTime);
    float fBase = 0.0f;
    if (m_i32State == eRunning)
    {
        // A 0.5 s gap counts as 0.1 s for game and play; the real slot keeps 0.5.
        fBase = fRaw < c_fMaxDelta ? fRaw : c_fMaxDelta;
    }
    else if (m_i32State == ePaused)
    {
        fBase = fRaw;
    }
    // Scaling and freezing follow the manager's own time: a hold there stops everything.
    CTimeManager* pManager = g_pTimeManager;
    bool bHeld = pManager && pManager->m_pTime && pManager->m_pTime->m_i32State == eHeld;
    float fScale = pManager ? pManager->m_fTimeScale : 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        float fValue = i == eReal ? fRaw : fBase;
        m_afPreviousTotals[i] = m_afTotals[i];
        m_afDeltas[i] = fValue;
        if (bHeld)
        {
            // The raw or clamped delta is already stored, but neither scale nor totals are
            // applied.
            continue;
        }
        if (i == eGame)
        {
            fValue *= fScale;
            m_afDeltas[i] = fValue;
        }
        if (i == eReal || m_i32State == eRunning)
        {
            m_afTotals[i] += fValue;
        }
    }
    // Moved on in every state, so time spent paused or held is not made up later.
    m_f64LastExactTime = f64Now;
}

CTimeManager::CTimeManager()
{
    g_pTimeManager = this;
}

CTimeManager::~CTimeManager()
{
    if (g_pTimeManager == this)
    {
        g_pTimeManager = nullptr;
    }
    delete m_pTime;
}

int CTimeManager::Initialize()
{
    m_pTime = new CKTime;
    if (m_pTime->Initialize() != 1)
    {
        delete m_pTime;
        m_pTime = nullptr;
        return 0;
    }
    return 1;
}

void CTimeManager::Destroy()
{
    if (m_pTime)
    {
        m_pTime->Destroy();
        delete m_pTime;
        m_pTime = nullptr;
    }
}

void CTimeManager::Update(IKTime*)
{
    m_pTime->Update();
    // Updates 1 to 100 are summed; the 101st publishes the rate, and its own delta is left out.
    if (s_ui32NumFrame <= 99)
    {
        ++s_ui32NumFrame;
        s_fAccumTime += m_pTime->GetDelta(IKTime::eReal);
        return;
    }
    // No measurable time (a frozen clock) gives no rate rather than a division by zero.
    float fRate = s_fAccumTime > 0.0f ? static_cast<float>(s_ui32NumFrame) / s_fAccumTime : 0.0f;
    m_u16FrameRate = static_cast<uint16_t>(fRate < 65535.0f ? fRate : 65535.0f);
    s_ui32NumFrame = 0;
    s_fAccumTime = 0.0f;
}
