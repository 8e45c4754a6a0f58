// Counters: their level and game-state data, their messages, steps and
// accessors.
#include "K/KServices/KServiceCounter/CKCounters.h"

#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"

// Turns messages and time steps into changes of a value and a loop count, activating trigger
// starters when a limit is passed. The level record supplies the limits and starters, so it has to
// be loaded before Init, which copies the start value, or before the active-player record, which
// restores only the value or time and the loops. MessageProc routes add and subtract messages to
// Add and Subtract or to Advance and Rewind, and those wrap at most once per call. GetInfo offers
// accessors that read the state these steps leave behind.
K_REGISTER_CLASS(CKTimeCounter, CKTimeCounter::c_uClassType, CKTimeCounter::c_uClassID, 1);
K_REGISTER_CLASS(CKIntegerCounter, CKIntegerCounter::c_uClassType, CKIntegerCounter::c_uClassID, 1);

namespace
{
// The amount a 0x210B/0x210C message points at (nothing: 0).
template <class T>
T Amount(void const* a_pData)
{
    // Value-initialised, so a message without data adds or subtracts zero. The caller picks T:
    // integer counters read the four bytes as int32_t, time counters as float, so the sender must
    // know which kind it addresses.
    T value{};
    if (a_pData)
    {
        // Copying bytes puts no alignment demand on the sender's pointer.
        std::memcpy(&value, a_pData, sizeof value);
    }
    return value;
}
}  // namespace

int IKCounter::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    // Other serialization types, or no saving interface, register nothing and still return 1.
    if (pSaving && (a_eType == eSerializationLevel || a_eType == eSerializationActivePlayer))
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

// Integer counters.

int CKIntegerCounter::RecursiveRegistration(ESerializationType a_eType)
{
    // The starters register before the counter itself, which the base call adds last.
    m_oOnLoop.RecursiveRegistration(a_eType);
    m_oOnMinimum.RecursiveRegistration(a_eType);
    m_oOnMaxLoop.RecursiveRegistration(a_eType);
    return IKCounter::RecursiveRegistration(a_eType);
}

int CKIntegerCounter::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        a_pFile->Write(&m_i32Start, 4);
        a_pFile->Write(&m_i32Min, 4);
        a_pFile->Write(&m_i32Max, 4);
        a_pFile->Write(&m_u32MaxLoops, 4);
        m_oOnLoop.Save(a_pFile);
        m_oOnMinimum.Save(a_pFile);
        m_oOnMaxLoop.Save(a_pFile);
    }
    else if (a_eType == eSerializationActivePlayer)
    {
        a_pFile->Write(&m_i32Value, 4);
        a_pFile->Write(&m_u32Loops, 4);
    }
    return 1;
}

int CKIntegerCounter::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        // Reads straight into the fields in file order and stops at the first failure, so a short
        // file leaves the earlier fields already replaced.
        return KFileReadExact(a_pFile, &m_i32Start, 4) && KFileReadExact(a_pFile, &m_i32Min, 4) &&
                       KFileReadExact(a_pFile, &m_i32Max, 4) && KFileReadExact(a_pFile, &m_u32MaxLoops, 4) &&
                       m_oOnLoop.Load(a_pFile, a_eType) && m_oOnMinimum.Load(a_pFile, a_eType) &&
                       m_oOnMaxLoop.Load(a_pFile, a_eType)
                   ? 1
                   : 0;
    }
    if (a_eType == eSerializationActivePlayer)
    {
        // Both numbers go through locals, so a file that ends early leaves the running value and
        // loops as they were.
        int32_t i32Value = 0;
        uint32_t u32Loops = 0;
        if (!KFileReadExact(a_pFile, &i32Value, 4) || !KFileReadExact(a_pFile, &u32Loops, 4))
        {
            return 0;
        }
        m_i32Value = i32Value;
        m_u32Loops = u32Loops;
    }
    return 1;
}

void CKIntegerCounter::Init()
{
    m_i32Value = m_i32Start;
    m_u32Loops = 0;
}

// Reaching the maximum counts as a loop. With maximum 10 and value 8, adding 5 gives 13, so the
// loops rise by one and the value becomes 3. Only one maximum is taken off per call: adding 25
// leaves 23, and the next Add loops again. Once the loop limit is reached, further calls change
// nothing.
void CKIntegerCounter::Add(int32_t a_i32Amount)
{
    if (m_u32MaxLoops && m_u32Loops >= m_u32MaxLoops)
    {
        return;
    }
    // The sum is formed in 64 bits because two int32_t values can overflow 32.
    int64_t i64Value = int64_t(m_i32Value) + a_i32Amount;
    if (i64Value >= m_i32Max)
    {
        ++m_u32Loops;
        // The loop count is already raised here, while m_i32Value still holds the value from
        // before the addition.
        m_oOnLoop.Activate();
        // On the last permitted loop the value stays at the maximum instead of wrapping, and both
        // starters are activated, on-loop first.
        if (m_u32Loops == m_u32MaxLoops)
        {
            m_i32Value = m_i32Max;
            m_oOnMaxLoop.Activate();
            return;
        }
        // Less the maximum, not the range: level data is tuned to it.
        i64Value -= m_i32Max;
    }
    m_i32Value = int32_t(i64Value);
}

// Going below the minimum takes back one loop; landing exactly on it does not. With minimum 0,
// maximum 10, value 3 and one loop, subtracting 5 gives -2, which becomes 8 with no loops left.
// The loop limit is not tested here, so a counter stopped at its limit can be brought back down,
// and Add works again once a loop is taken back.
void CKIntegerCounter::Subtract(int32_t a_i32Amount)
{
    int64_t i64Value = int64_t(m_i32Value) - a_i32Amount;
    if (i64Value < m_i32Min)
    {
        m_oOnMinimum.Activate();
        // With no loop to take back, the value is held at the minimum.
        if (m_u32Loops == 0)
        {
            m_i32Value = m_i32Min;
            return;
        }
        --m_u32Loops;
        i64Value += m_i32Max;
    }
    m_i32Value = int32_t(i64Value);
}

// Returns 0 for a message it handled and 1 for any other, including the start and stop messages,
// which only time counters handle.
unsigned CKIntegerCounter::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    switch (a_usMessage)
    {
    case eMsgResetValue:
        // Leaves the loop count alone; eMsgResetAll resets both.
        m_i32Value = m_i32Start;
        return 0;
    case eMsgToMinimum:
        m_i32Value = m_i32Min;
        return 0;
    case eMsgToMaximum:
        m_i32Value = m_i32Max;
        return 0;
    case eMsgResetLoops:
        m_u32Loops = 0;
        return 0;
    case eMsgResetAll:
        Init();
        return 0;
    case eMsgAdd:
        Add(Amount<int32_t>(a_pData));
        return 0;
    case eMsgSubtract:
        Subtract(Amount<int32_t>(a_pData));
        return 0;
    default:
        return 1;
    }
}

// Accessor ids are numbered separately for each class: 3 is the minimum test here but the running
// test in CKTimeCounter. An unknown id and a request that yields no accessor data both return 1.
int CKIntegerCounter::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (!pInfo)
    {
        return 1;
    }
    switch (pInfo->m_u32AccessorId)
    {
    case 1: pInfo->Offer<&CKIntegerCounter::GetValueAccessor>(); return 0;
    case 2: pInfo->Offer<&CKIntegerCounter::GetLoopAccessor>(); return 0;
    case 3: pInfo->Offer<&CKIntegerCounter::IsMinValueReachedAccessor>(); return 0;
    case 4: pInfo->Offer<&CKIntegerCounter::IsMaxValueReachedAccessor>(); return 0;
    case 5: pInfo->Offer<&CKIntegerCounter::IsStartValueReachedAccessor>(); return 0;
    case 6: pInfo->Offer<&CKIntegerCounter::IsMaxLoopReachedAccessor>(); return 0;
    case 7: pInfo->Offer<&CKIntegerCounter::IsZeroLoopReachedAccessor>(); return 0;
    case 8: pInfo->Offer<&CKIntegerCounter::IsNLoopReachedAccessor>(); return 0;
    default: return 1;
    }
}

// Time counters.

int CKTimeCounter::RecursiveRegistration(ESerializationType a_eType)
{
    m_oOnLoop.RecursiveRegistration(a_eType);
    m_oOnMaxLoop.RecursiveRegistration(a_eType);
    return IKCounter::RecursiveRegistration(a_eType);
}

int CKTimeCounter::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer)
    {
        a_pFile->Write(&m_fTime, 4);
        a_pFile->Write(&m_u32Loops, 4);
    }
    return 1;
}

int CKTimeCounter::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        return KFileReadExact(a_pFile, &m_fPeriod, 4) && KFileReadExact(a_pFile, &m_u32MaxLoops, 4) &&
                       m_oOnLoop.Load(a_pFile, a_eType) && m_oOnMaxLoop.Load(a_pFile, a_eType)
                   ? 1
                   : 0;
    }
    if (a_eType == eSerializationActivePlayer)
    {
        float fTime = 0.0f;
        uint32_t u32Loops = 0;
        if (!KFileReadExact(a_pFile, &fTime, 4) || !KFileReadExact(a_pFile, &u32Loops, 4))
        {
            return 0;
        }
        m_fTime = fTime;
        m_u32Loops = u32Loops;
    }
    return 1;
}

// Unlike eMsgResetAll, this also stops the counter, so it stands still until a start or restart
// message arrives.
void CKTimeCounter::Init()
{
    m_fTime = 0.0f;
    m_u32Loops = 0;
    SetRunning(false);
}

void CKTimeCounter::Advance(float a_fStep)
{
    if (m_u32MaxLoops && m_u32Loops >= m_u32MaxLoops)
    {
        m_oOnMaxLoop.Activate();
        return;
    }
    // With period 2 and time 1.5, a step of 1 gives 2.5, which counts one loop and leaves 0.5. The
    // excess is carried over, so the loops do not drift with the frame length.
    float fTime = m_fTime + a_fStep;
    if (fTime >= m_fPeriod)
    {
        ++m_u32Loops;
        m_oOnLoop.Activate();
        if (m_u32Loops == m_u32MaxLoops)
        {
            // The last permitted loop leaves the time at the full period, not wrapped to the start
            // of another.
            m_fTime = m_fPeriod;
            return;
        }
        fTime -= m_fPeriod;  // one period at most per step
    }
    m_fTime = fTime;
}

// Mirrors Subtract but activates no starter. With period 2, time 0.5 and one loop, taking off 1
// gives -0.5, which becomes 1.5 with no loops left; without a loop to take back, the time stops at
// 0.
void CKTimeCounter::Rewind(float a_fAmount)
{
    float fTime = m_fTime - a_fAmount;
    if (fTime < 0.0f)
    {
        if (m_u32Loops == 0)
        {
            m_fTime = 0.0f;
            return;
        }
        --m_u32Loops;
        fTime += m_fPeriod;
    }
    m_fTime = fTime;
}

unsigned CKTimeCounter::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    switch (a_usMessage)
    {
    case eMsgResetValue:
        m_fTime = 0.0f;
        return 0;
    case eMsgResetLoops:
        m_u32Loops = 0;
        return 0;
    // Keeps the running flag, so a running counter goes on from zero.
    case eMsgResetAll:
        m_u32Loops = 0;
        m_fTime = 0.0f;
        return 0;
    case eMsgStart:
        // Time and loops are kept, so a stopped counter resumes where it was.
        SetRunning(true);
        return 0;
    case eMsgRestart:
        m_fTime = 0.0f;
        SetRunning(true);
        return 0;
    case eMsgRestartAll:
        m_fTime = 0.0f;
        m_u32Loops = 0;
        SetRunning(true);
        return 0;
    case eMsgStop:
        SetRunning(false);
        return 0;
    case eMsgStopReset:
        SetRunning(false);
        m_fTime = 0.0f;
        return 0;
    case eMsgStopResetAll:
        SetRunning(false);
        m_fTime = 0.0f;
        m_u32Loops = 0;
        return 0;
    case eMsgAdd:
        // The running flag is not tested here, so the message moves a stopped counter too.
        Advance(Amount<float>(a_pData));
        return 0;
    case eMsgSubtract:
        Rewind(Amount<float>(a_pData));
        return 0;
    default:
        return 1;
    }
}

int CKTimeCounter::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (!pInfo)
    {
        return 1;
    }
    switch (pInfo->m_u32AccessorId)
    {
    case 1: pInfo->Offer<&CKTimeCounter::GetValueAccessor>(); return 0;
    case 2: pInfo->Offer<&CKTimeCounter::GetLoopAccessor>(); return 0;
    case 3: pInfo->Offer<&CKTimeCounter::IsRunningAccessor>(); return 0;
    case 4: pInfo->Offer<&CKTimeCounter::IsMaxLoopReachedAccessor>(); return 0;
    case 5: pInfo->Offer<&CKTimeCounter::IsZeroLoopReachedAccessor>(); return 0;
    case 6: pInfo->Offer<&CKTimeCounter::IsNLoopReachedAccessor>(); return 0;
    default: return 1;
    }
}
