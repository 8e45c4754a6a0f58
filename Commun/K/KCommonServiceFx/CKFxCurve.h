// An effect curve of level data: a u32 key count, then the keys, each a time
// (f32, seconds) and a value (f32). The curve owns its keys (one malloc'd
// array, null for none); Free gives them back.
#pragma once

#include <cstdint>

class IKFile;

struct CKFxCurve
{
    struct SKey
    {
        float m_fTime;
        float m_fValue;
    };

    // The linear value inside the first key interval [time i, time i+1) that
    // holds t; outside every interval the last key's value; 0 without keys.
    float GetValue(float a_fTime) const;
    // 0, keeping nothing, when the file ends first or its count needs more
    // bytes than are left; the keys held before are freed either way.
    int Load(IKFile* a_pFile);
    int Save(IKFile* a_pFile) const;
    void Free();

    uint32_t m_u32Count = 0;
    SKey* m_pKeys = nullptr;
};
