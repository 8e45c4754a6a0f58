// Pad vibration requests: a pool of five, the highest level per pad motor
// wins, timed ones expire on the real-time clock (which runs while the game
// is paused), and only changes reach the pads.
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/CKVibrationData.h"

namespace
{
// The time manager's clock comes first, so that end times set by a start call and the update's
// comparison use the same clock. The caller's time is a fallback, and with neither the time is 0.
float CKInputRealTime(IKTime* a_pFallback)
{
    CTimeManager* pTimes = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    IKTime* pTime = pTimes && pTimes->GetTime() ? pTimes->GetTime() : a_pFallback;
    return pTime ? pTime->GetTotal(IKTime::eReal) : 0.0f;
}
}  // namespace

void CKInput::ResetRequestPool()
{
    m_pActiveRequests = nullptr;
    m_pFreeRequests = nullptr;
    // Going from last to first and pushing at the head leaves the free list in index order, entry
    // 0 first. Active requests are dropped without a word to the pads, and the pause snapshot is
    // emptied too.
    for (int i = c_iRequestCount - 1; i >= 0; --i)
    {
        m_aRequestPool[i] = SKVibrationRequest();
        m_aRequestPool[i].m_pNext = m_pFreeRequests;
        m_pFreeRequests = &m_aRequestPool[i];
        m_aPauseSnapshot[i] = SKVibrationRequest();
    }
}

// Moves requests back to the free list without touching the motors. A motor still running is
// stopped by a later UpdateVibrations, which then finds no level requested for it.
void CKInput::FreeActiveRequests()
{
    while (SKVibrationRequest* pRequest = m_pActiveRequests)
    {
        m_pActiveRequests = pRequest->m_pNext;
        pRequest->m_pNext = m_pFreeRequests;
        m_pFreeRequests = pRequest;
    }
}

// Moves an entry from the free list to the head of the active list, or returns null when the five
// are in use. Apart from the link, the entry keeps its old contents, so the caller must fill in
// every other field.
SKVibrationRequest* CKInput::TakeRequest()
{
    SKVibrationRequest* pRequest = m_pFreeRequests;
    if (pRequest)
    {
        m_pFreeRequests = pRequest->m_pNext;
        pRequest->m_pNext = m_pActiveRequests;
        m_pActiveRequests = pRequest;
    }
    return pRequest;
}

SKMotorState* CKInput::GetMotor(uint8_t a_u8Pad, uint8_t a_u8Motor) const
{
    // The motors lie in pairs by pad: pad 1, motor 0 is entry 2. Checking the pad and motor here
    // keeps a bad index from reaching a neighbouring pad's entry.
    return m_pMotors && a_u8Pad < m_u8PadCount && a_u8Motor <= 1 ? &m_pMotors[2 * a_u8Pad + a_u8Motor] : nullptr;
}

int CKInput::StartPadVibration(IKSerializable* a_pOwner, uint8_t a_u8Key, uint8_t a_u8Pad, uint8_t a_u8Motor,
                               uint8_t a_u8Level)
{
    if (!GetMotor(a_u8Pad, a_u8Motor))
    {
        return 0;  // no motor record to drive
    }
    for (SKVibrationRequest* p = m_pActiveRequests; p; p = p->m_pNext)
    {
        // Owner and key together name a request. A second untimed start under the same pair is
        // refused and the first keeps its level.
        if (p->m_pOwner == a_pOwner && p->m_u8Key == a_u8Key)
        {
            return 0;
        }
    }
    SKVibrationRequest* pRequest = TakeRequest();
    if (!pRequest)
    {
        return 0;
    }
    pRequest->m_pOwner = a_pOwner;
    pRequest->m_u8Key = a_u8Key;
    pRequest->m_u8Pad = a_u8Pad;
    pRequest->m_u8Motor = a_u8Motor;
    pRequest->m_u8Level = a_u8Level;
    // A duration of -1 marks a request without an end; UpdateVibrations compares with exactly this
    // value before it looks at the end time.
    pRequest->m_fDuration = -1.0f;
    pRequest->m_fEndTime = -1.0f;
    return 1;
}

int CKInput::StartPadTimedVibration(IKSerializable* a_pOwner, uint8_t a_u8Key, uint8_t a_u8Pad, uint8_t a_u8Motor,
                                    uint8_t a_u8Level, float a_fDuration)
{
    if (!GetMotor(a_u8Pad, a_u8Motor))
    {
        return 0;
    }
    float const fNow = CKInputRealTime(nullptr);
    for (SKVibrationRequest* p = m_pActiveRequests; p; p = p->m_pNext)
    {
        if (p->m_pOwner == a_pOwner && p->m_u8Key == a_u8Key)
        {
            p->m_u8Level = a_u8Level;
            p->m_fDuration = a_fDuration;
            p->m_fEndTime = fNow + a_fDuration;
        }
    }
    SKVibrationRequest* pRequest = TakeRequest();
    if (!pRequest)
    {
        return 0;
    }
    pRequest->m_pOwner = a_pOwner;
    pRequest->m_u8Key = a_u8Key;
    pRequest->m_u8Pad = a_u8Pad;
    pRequest->m_u8Motor = a_u8Motor;
    pRequest->m_u8Level = a_u8Level;
    pRequest->m_fDuration = a_fDuration;
    // A duration of 0.5 started at 10.0 ends at 10.5, and an update at exactly 10.5 still counts
    // the request. A duration of exactly -1 passed in would make it endless.
    pRequest->m_fEndTime = fNow + a_fDuration;
    return 1;
}

int CKInput::StartPadVibration(CKVibrationData* a_pData)
{
    if (!a_pData)
    {
        return 0;
    }
    return a_pData->m_u8Timed ? StartPadTimedVibration(a_pData->m_pOwner, a_pData->m_u8Key, a_pData->m_u8Pad,
                                                       a_pData->m_u8Motor, a_pData->m_u8Level, a_pData->m_fDuration)
                              : StartPadVibration(a_pData->m_pOwner, a_pData->m_u8Key, a_pData->m_u8Pad,
                                                  a_pData->m_u8Motor, a_pData->m_u8Level);
}

int CKInput::StopPadVibration(IKSerializable* a_pOwner, uint8_t a_u8Key)
{
    // Walking by the address of the link lets the head and a middle entry be unlinked the same
    // way. One call removes one request; the motor itself follows at the next update.
    for (SKVibrationRequest** pp = &m_pActiveRequests; *pp; pp = &(*pp)->m_pNext)
    {
        SKVibrationRequest* p = *pp;
        if (p->m_pOwner == a_pOwner && p->m_u8Key == a_u8Key)
        {
            *pp = p->m_pNext;
            p->m_pNext = m_pFreeRequests;
            m_pFreeRequests = p;
            return 1;
        }
    }
    return 0;
}

void CKInput::StopAllPadVibration()
{
    for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
    {
        m_ppPads[i]->StopAllVibration();
        // The pads' own stop sends nothing: a running motor would go on at the
        // host while no update runs (vibration disabled, module stopped).
        for (uint8_t m = 0; m_pMotors && m < 2; ++m)
        {
            SKMotorState& motor = m_pMotors[2 * i + m];
            // State 0 means running and 1 stopped, so a motor that is already still gets no second
            // stop.
            if (motor.m_u32State == 0)
            {
                m_ppPads[i]->StopVibration(m);
            }
            // State and last level are reset together. With an old level left behind, a new
            // request for that same level would look unchanged and never start.
            motor.m_u32State = 1;
            motor.m_u8LastSent = 0;
        }
    }
    FreeActiveRequests();
}

void CKInput::ResumePadVibration()
{
    // From the last saved to the first, each at the head: the list keeps its order.
    for (int i = c_iRequestCount - 1; i >= 0; --i)
    {
        SKVibrationRequest const& saved = m_aPauseSnapshot[i];
        // An entry without an owner counts as empty, so a request started with a null owner does
        // not come back after a pause.
        if (!saved.m_pOwner)
        {
            continue;
        }
        SKVibrationRequest* pRequest = TakeRequest();
        if (!pRequest)
        {
            return;
        }
        // The saved copy has a null link. Without putting back the link TakeRequest made, the copy
        // would cut off the rest of the active list. The end time returns unchanged: one of 10.5
        // saved at 10 and resumed at 12 expires at the next update.
        SKVibrationRequest* pNext = pRequest->m_pNext;
        *pRequest = saved;
        pRequest->m_pNext = pNext;
    }
}

// Switching off discards the active requests, and switching on does not bring them back. Requests
// made while it is off are still accepted, and those alive when it is switched on reach the pads
// at the next update.
void CKInput::ActiveVibration(bool a_bOn)
{
    if (!a_bOn)
    {
        StopAllPadVibration();
    }
    m_u8VibrationEnabled = a_bOn ? 1 : 0;
}

void CKInput::Pause()
{
    for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
    {
        m_ppPads[i]->Pause();
    }
    int iSaved = 0;
    // Saves in list order from index 0, which ResumePadVibration reverses when it pushes at the
    // head. A second Pause before Resume replaces the snapshot with what is active then.
    for (SKVibrationRequest* p = m_pActiveRequests; p && iSaved < c_iRequestCount; p = p->m_pNext)
    {
        m_aPauseSnapshot[iSaved] = *p;
        m_aPauseSnapshot[iSaved++].m_pNext = nullptr;
    }
    // Clears the places left over, so that requests from an earlier pause do not return.
    for (int i = iSaved; i < c_iRequestCount; ++i)
    {
        m_aPauseSnapshot[i] = SKVibrationRequest();
    }
    FreeActiveRequests();
}

void CKInput::Resume()
{
    for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
    {
        m_ppPads[i]->Resume();
    }
    // Freeing first also makes the whole pool available, so up to five saved requests fit.
    FreeActiveRequests();  // what was started during the pause
    ResumePadVibration();
}

void CKInput::UpdateVibrations(IKTime* a_pTime)
{
    float const fNow = CKInputRealTime(a_pTime);
    // Requested levels are rebuilt from zero at each update, so a motor whose last request has
    // gone falls back to 0 by itself.
    for (int i = 0; m_pMotors && i < 2 * m_u8PadCount; ++i)
    {
        m_pMotors[i].m_u8Requested = 0;
    }
    for (SKVibrationRequest** pp = &m_pActiveRequests; *pp;)
    {
        SKVibrationRequest* p = *pp;
        // Written as "not at or after now" so that an end that is not a
        // number (a bad duration from a level) expires instead of never.
        if (p->m_fDuration != -1.0f && !(p->m_fEndTime >= fNow))
        {
            *pp = p->m_pNext;
            p->m_pNext = m_pFreeRequests;
            m_pFreeRequests = p;
            continue;
        }
        // A request for a pad or motor out of range stays in the list but drives nothing.
        if (SKMotorState* pMotor = GetMotor(p->m_u8Pad, p->m_u8Motor))
        {
            // The highest level wins and levels are not added: 40 and 90 on one motor give 90.
            if (p->m_u8Level > pMotor->m_u8Requested)
            {
                pMotor->m_u8Requested = p->m_u8Level;
            }
        }
        pp = &p->m_pNext;
    }
    // Placed after the walk, so that timed requests go on expiring and free their entries while
    // vibration is off.
    if (!m_u8VibrationEnabled)
    {
        return;
    }
    for (uint8_t i = 0; m_ppPads && m_pMotors && i < m_u8PadCount; ++i)
    {
        for (uint8_t m = 0; m < 2; ++m)
        {
            SKMotorState& motor = m_pMotors[2 * i + m];
            uint8_t const u8Level = motor.m_u8Requested;
            // Requested levels of 0, 90, 90, 40 and 0 in successive updates send nothing, a start
            // at 90, nothing, a new value of 40, and a stop. The state picks between a start and a
            // new value, and the last level suppresses repeats.
            if (motor.m_u32State == 1)
            {
                if (u8Level != motor.m_u8LastSent && u8Level != 0)
                {
                    m_ppPads[i]->StartVibration(m, u8Level);
                    motor.m_u32State = 0;
                }
            }
            else if (u8Level != motor.m_u8LastSent)
            {
                if (u8Level != 0)
                {
                    m_ppPads[i]->UpdateVibrationValue(m, u8Level);
                }
                else
                {
                    m_ppPads[i]->StopVibration(m);
                    motor.m_u32State = 1;
                }
            }
            // Stored whether or not something was sent, so the next update compares with this one.
            motor.m_u8LastSent = u8Level;
        }
    }
}
