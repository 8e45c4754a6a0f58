// Per-block values of a text sequence, read with its localised texts: value
// i, when not 0, makes the sequence start or resume its speech at block i.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKStreamSpeechParam
{
public:
    CKStreamSpeechParam() = default;
    CKStreamSpeechParam(CKStreamSpeechParam const&) = delete;
    CKStreamSpeechParam& operator=(CKStreamSpeechParam const&) = delete;
    ~CKStreamSpeechParam() { Destroy(); }

    // Type 2: u32 value, u8 count N, u8 byte, N x f32 replacing the values
    // when N is above 0. 0, the values held so far kept, when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType);
    int Save(IKFile*, ESerializationType) { return 1; }
    void Destroy();
    float GetValue(uint32_t a_u32Index) const  // 0 beyond the count
    {
        return m_pValues && a_u32Index < m_u8Count ? m_pValues[a_u32Index] : 0.0f;
    }

    float* m_pValues = nullptr;
    uint32_t m_u32Value = 0;
    uint8_t m_u8Count = 0;
    uint8_t m_u8Byte = 0;
};
