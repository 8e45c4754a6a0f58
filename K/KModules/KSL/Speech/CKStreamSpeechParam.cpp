// Per-block values of a text sequence.
#include "K/KModules/KSL/Speech/CKStreamSpeechParam.h"

#include <new>

#include "K/KCore/IKFile.h"

// Leaves m_u8Count as it was: GetValue tests the pointer first, so it answers 0 afterwards.
void CKStreamSpeechParam::Destroy()
{
    delete[] m_pValues;
    m_pValues = nullptr;
}

int CKStreamSpeechParam::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevelTexts)
    {
        return 1;
    }
    uint32_t u32Value = 0;
    uint8_t au8Bytes[2] = {0, 0};
    if (!KFileReadExact(a_pFile, &u32Value, 4) || !KFileReadExact(a_pFile, au8Bytes, 2))
    {
        return 0;
    }
    uint8_t const u8Count = au8Bytes[0];
    float* pValues = nullptr;
    if (u8Count)
    {
        pValues = new (std::nothrow) float[u8Count];
        if (!pValues || !KFileReadExact(a_pFile, pValues, u8Count * 4u))
        {
            delete[] pValues;
            return 0;
        }
    }
    // Members change from here on, after the last read that can fail. With a count of 0 the older
    // values and their count stay, while m_u32Value and m_u8Byte are still replaced.
    m_u32Value = u32Value;
    m_u8Byte = au8Bytes[1];
    if (pValues)
    {
        delete[] m_pValues;
        m_pValues = pValues;
        m_u8Count = u8Count;
    }
    return 1;
}
