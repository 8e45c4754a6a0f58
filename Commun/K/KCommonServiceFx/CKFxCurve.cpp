// Effect curves: reading, writing and the value at a time.
#include "Commun/K/KCommonServiceFx/CKFxCurve.h"

#include <cstdlib>

#include "K/KCore/IKFile.h"

// Keeps a curve as one heap array whose layout in memory is also its layout in the file. Load and
// Save therefore move all keys in one call, with no conversion. GetValue scans the array in key
// order, and Load empties the curve through Free before it reads.
static_assert(sizeof(CKFxCurve::SKey) == 8, "a key is two f32 in the file");

float CKFxCurve::GetValue(float a_fTime) const
{
    if (m_u32Count == 0)
    {
        return 0.0f;
    }
    for (uint32_t i = 0; i + 1 < m_u32Count; ++i)
    {
        SKey const& rFrom = m_pKeys[i];
        SKey const& rTo = m_pKeys[i + 1];
        // Holding t needs time i <= t < time i+1, so the span is never 0 here.
        if (rFrom.m_fTime <= a_fTime && a_fTime < rTo.m_fTime)
        {
            return rFrom.m_fValue +
                   (a_fTime - rFrom.m_fTime) * (rTo.m_fValue - rFrom.m_fValue) / (rTo.m_fTime - rFrom.m_fTime);
        }
    }
    // Reached past the last key, with a single key, and also before the first: keys at 0.5 and 1
    // asked for time 0.2 give the value at 1.
    return m_pKeys[m_u32Count - 1].m_fValue;
}

int CKFxCurve::Load(IKFile* a_pFile)
{
    Free();
    uint32_t u32Count = 0;
    // The size check comes before malloc, so a damaged count cannot ask for a huge block; the
    // product is 64-bit and cannot wrap.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * sizeof(SKey)))
    {
        return 0;
    }
    if (u32Count == 0)
    {
        return 1;
    }
    auto* pKeys = static_cast<SKey*>(std::malloc(size_t(u32Count) * sizeof(SKey)));
    if (!pKeys || !KFileReadExact(a_pFile, pKeys, unsigned(u32Count * sizeof(SKey))))
    {
        std::free(pKeys);
        return 0;
    }
    m_pKeys = pKeys;
    m_u32Count = u32Count;
    return 1;
}

int CKFxCurve::Save(IKFile* a_pFile) const
{
    unsigned const uBytes = unsigned(m_u32Count * sizeof(SKey));
    return a_pFile->Write(&m_u32Count, 4) == 4 && (uBytes == 0 || a_pFile->Write(m_pKeys, uBytes) == uBytes) ? 1 : 0;
}

void CKFxCurve::Free()
{
    std::free(m_pKeys);
    m_pKeys = nullptr;
    m_u32Count = 0;
}
