// The challenge timer's record.
#include "Corlan2/K/KR5GameManager/CKR5ChallengeTimer.h"

#include <cmath>
#include <cstring>

#include "K/KCore/IKFile.h"

// Moves the timer's 12-byte record through a local buffer, so a load changes the members only
// after the whole record is read and both times pass the check. Types other than the level one
// report success without touching the file.
int CKR5ChallengeTimer::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t au8Record[c_uRecordBytes];
    if (!KFileReadExact(a_pFile, au8Record, sizeof au8Record))
    {
        return 0;
    }
    uint32_t u32Flags = 0;
    float afTimes[2] = {};
    std::memcpy(&u32Flags, au8Record, 4);
    std::memcpy(afTimes, au8Record + 4, 8);
    // The HUD divides by the times' sum: nothing negative or not finite joins it.
    for (float f : afTimes)
    {
        // NaN compares false with f < 0, so isfinite is what refuses it; 0 passes.
        if (!std::isfinite(f) || f < 0.0f)
        {
            return 0;
        }
    }
    m_u32Flags = u32Flags;
    m_fRemainingTime = afTimes[0];
    m_fTotalTime = afTimes[1];
    return 1;
}

int CKR5ChallengeTimer::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t au8Record[c_uRecordBytes];
    std::memcpy(au8Record, &m_u32Flags, 4);
    std::memcpy(au8Record + 4, &m_fRemainingTime, 4);
    std::memcpy(au8Record + 8, &m_fTotalTime, 4);
    // Fewer than 12 bytes written counts as failure.
    return a_pFile->Write(au8Record, sizeof au8Record) == sizeof au8Record ? 1 : 0;
}
