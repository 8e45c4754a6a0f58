// Curves of effect data.
#include "K/KServices/KServiceFx/Effects/CKFxCurve.h"

#include <cstdlib>
#include <cstring>

#include "K/KCore/IKFile.h"

// Keeps a piecewise linear curve in one malloc'd float array that takes 8 bytes per key. Load and
// SetKeys drop the old keys first and set the count only after the new array is filled, so a
// failure leaves an empty curve. ValueAt and Save go by that count before they touch the array.
bool CKFxCurve::Load(IKFile* a_pFile, bool a_bEmptyAllowed)
{
    Free();
    uint32_t u32Count = 0;
    // Counts past 2^28 would not fit a single read, and no file holds them.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || (u32Count == 0 && !a_bEmptyAllowed) || u32Count > (1u << 28) ||
        !KFileHasBytesLeft(a_pFile, 8ull * u32Count))
    {
        return false;
    }
    if (u32Count == 0)
    {
        return true;
    }
    auto* pfKeys = static_cast<float*>(std::malloc(8ull * u32Count));
    if (!pfKeys || !KFileReadExact(a_pFile, pfKeys, 8u * u32Count))
    {
        std::free(pfKeys);
        return false;
    }
    m_pfKeys = pfKeys;
    m_u32Count = u32Count;
    return true;
}

bool CKFxCurve::Save(IKFile* a_pFile) const
{
    unsigned const uSize = 8u * m_u32Count;
    return a_pFile->Write(&m_u32Count, 4) == 4 && (!uSize || a_pFile->Write(m_pfKeys, uSize) == uSize);
}

void CKFxCurve::Free()
{
    std::free(m_pfKeys);
    m_pfKeys = nullptr;
    m_u32Count = 0;
}

void CKFxCurve::SetKeys(float const* a_pfPairs, uint32_t a_u32Count)
{
    // The old array is gone before the copy, so a_pfPairs must not point into this curve's own
    // keys.
    Free();
    if (a_u32Count)
    {
        m_pfKeys = static_cast<float*>(std::malloc(8ull * a_u32Count));
        if (m_pfKeys)
        {
            std::memcpy(m_pfKeys, a_pfPairs, 8ull * a_u32Count);
            m_u32Count = a_u32Count;
        }
    }
}

float CKFxCurve::ValueAt(float a_fX) const
{
    if (!m_u32Count)
    {
        return 0.0f;
    }
    for (uint32_t k = 0; k + 1 < m_u32Count; ++k)
    {
        float const* pfKey = m_pfKeys + 2 * k;
        float const fFrom = pfKey[0];
        float const fTo = pfKey[2];
        if (fFrom <= a_fX && a_fX < fTo)
        {
            // The test above makes fTo - fFrom positive, so keys with equal times cause no
            // division by zero. Keys (0, 2) and (0.5, 4) at x = 0.25 give 2 + 2 * 0.25 / 0.5 = 3.
            return pfKey[1] + (pfKey[3] - pfKey[1]) * (a_fX - fFrom) / (fTo - fFrom);
        }
    }
    return m_pfKeys[2 * m_u32Count - 1];
}
