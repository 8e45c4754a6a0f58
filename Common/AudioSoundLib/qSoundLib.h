// Helpers shared by the program's audio module and the sound-event layer: the
// library's result codes as bool, and the output-driver record.
#pragma once

#include <cstdint>

#include "Common/Kernel/qString.h"

namespace qSoundLib
{
// 0 is true; any other code builds the error text (BuildErrorText) and drops it.
bool ToStatus(int a_iResult);
// "SoundLib error : (<code>) <the library's text>\n"; "Unknown error." outside 1 to 95.
void BuildErrorText(int a_iResult, qCTString<char>& a_rsOut);
} // namespace qSoundLib

struct qCSoundLibDriverInfo
{
    uint32_t m_uGuidData1 = 0;
    uint16_t m_uGuidData2 = 0;
    uint16_t m_uGuidData3 = 0;
    uint8_t m_auGuidData4[8] = {};
    int32_t m_iSpeakerMode = 0;
    uint32_t m_uCaps = 0;
    char m_szName[128] = {};                // zero-terminated
    uint32_t m_uNameLength = 0;
};
