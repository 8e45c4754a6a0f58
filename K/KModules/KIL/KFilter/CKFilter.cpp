// The three input filters.
#include "K/KModules/KIL/KFilter/IKFilter.h"

#include "K/KCore/KError.h"

// Turns a raw input byte into the byte to report: by comparing it with one threshold, by a dead
// zone, or by a ladder of thresholds. InitializeData gives each filter its settings. The binary
// filter's release mode remembers an earlier press, so it must get the raw bytes one by one in
// order. This method reads one threshold and two values, the off value first.
int CKFilterBinary::InitializeData(uint8_t, uint8_t const* a_pThresholds, uint8_t const* a_pValues,
                                   bool a_bReleaseMode)
{
    m_u8Threshold = a_pThresholds[0];
    m_u8Off = a_pValues[0];
    m_u8On = a_pValues[1];
    m_bReleaseMode = a_bReleaseMode;
    m_bArmed = false;
    return 1;
}

// Release mode reports the on value for a single call, when the byte falls back to the threshold
// or below. With threshold 127 and values 0 and 255, raw 200, 0, 0 gives 0, 255, 0.
uint8_t CKFilterBinary::Filter(uint8_t a_u8Raw)
{
    if (!m_bReleaseMode)
    {
        return a_u8Raw > m_u8Threshold ? m_u8On : m_u8Off;
    }
    if (a_u8Raw > m_u8Threshold)
    {
        m_bArmed = true;
        return m_u8Off;
    }
    if (m_bArmed)
    {
        m_bArmed = false;
        return m_u8On;
    }
    return m_u8Off;
}

int CKFilterAnalog::InitializeData(uint8_t, uint8_t const* a_pThresholds, uint8_t const*, bool)
{
    m_u8DeadZone = a_pThresholds[0];
    return 1;
}

int CKFilterThreshold::InitializeData(uint8_t a_u8Count, uint8_t const* a_pThresholds, uint8_t const* a_pValues, bool)
{
    // Tested before anything is written, so a refused setup leaves the former one in place.
    if (a_u8Count > c_iMaxStates)
    {
        return K_Err(0x30005, "K_Err: FILTER_THRESHOLD_OUT_OF_MAX_STATE");
    }
    m_u8StateCount = a_u8Count;
    // A count of n takes n - 1 thresholds and n values.
    for (int i = 0; i + 1 < a_u8Count; ++i)
    {
        m_au8Thresholds[i] = a_pThresholds[i];
        m_au8Values[i] = a_pValues[i];
    }
    // Counts 0 and 1 keep one value, the first.
    int iLast = a_u8Count > 1 ? a_u8Count - 1 : 0;
    m_au8Values[iLast] = a_pValues[iLast];
    return 1;
}

// The first threshold not below the raw byte decides, so they must ascend. With 80, 130, 200, raw
// 80 takes the first value and 81 the second; anything above 200 takes the last.
uint8_t CKFilterThreshold::FilterForActivity(uint8_t a_u8Raw) const
{
    if (m_u8StateCount < 2)
    {
        return m_au8Values[0];
    }
    for (int i = 0; i + 1 < m_u8StateCount; ++i)
    {
        if (m_au8Thresholds[i] >= a_u8Raw)
        {
            return m_au8Values[i];
        }
    }
    return m_au8Values[m_u8StateCount - 1];
}
