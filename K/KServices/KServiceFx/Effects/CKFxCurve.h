// A curve of effect data: keys {normalised time, value} in file order. Its
// value at x comes from the first pair of consecutive keys with
// key k <= x < key k+1; outside every such pair, the last key's value.
#pragma once

#include <cstdint>

class IKFile;

class CKFxCurve
{
public:
    CKFxCurve() = default;
    CKFxCurve(CKFxCurve const&) = delete;
    CKFxCurve& operator=(CKFxCurve const&) = delete;
    ~CKFxCurve() { Free(); }

    // u32 count, then count pairs of floats. A curve with no key has no
    // value: count 0 fails unless a_bEmptyAllowed (such a curve answers 0), as
    // does a count the file cannot hold (checked before allocating). A failed
    // read keeps no key.
    bool Load(IKFile* a_pFile, bool a_bEmptyAllowed = false);
    bool Save(IKFile* a_pFile) const;
    void Free();
    // 0 for a curve with no key (never loaded).
    float ValueAt(float a_fX) const;
    void SetKeys(float const* a_pfPairs, uint32_t a_u32Count);  // a_u32Count pairs copied

    uint32_t m_u32Count = 0;
    float* m_pfKeys = nullptr;  // 2 × m_u32Count: time, value
};
