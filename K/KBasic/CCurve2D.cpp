// Curves: interpolation, comparison and their file form.
#include "K/KBasic/CCurve2D.h"

#include <cstdlib>
#include <cstring>

#include "K/KCore/IKFile.h"

// Keeps a curve's points in one calloc'd block, evaluates the curve and moves it to and from
// files. Copying, and loading more points than the block holds, fill a new block before the old
// one is freed, so a failed allocation loses nothing. Lookup relies on points in increasing x.
CCurve2D::CCurve2D(CCurve2D const& a_Other)
{
    *this = a_Other;
}

CCurve2D& CCurve2D::operator=(CCurve2D const& a_Other)
{
    if (this == &a_Other)
    {
        return *this;
    }
    // Stays null for a source without a block, which turns this curve into an empty one.
    CVector2* pPoints = nullptr;
    if (a_Other.m_ui32Capacity != 0)
    {
        pPoints = static_cast<CVector2*>(std::calloc(a_Other.m_ui32Capacity, sizeof(CVector2)));
        if (!pPoints)
        {
            return *this;  // no memory: this curve stays as it was
        }
        std::memcpy(pPoints, a_Other.m_pPoints, a_Other.m_ui32Count * sizeof(CVector2));
    }
    std::free(m_pPoints);
    m_pPoints = pPoints;
    m_ui32Capacity = a_Other.m_ui32Capacity;
    m_ui32Count = a_Other.m_ui32Count;
    return *this;
}

CCurve2D::~CCurve2D()
{
    std::free(m_pPoints);
}

float CCurve2D::GetLinearInterpolatedValue(float a_fX) const
{
    if (m_ui32Count == 0)
    {
        return 0.0f;
    }
    CVector2 const* p = m_pPoints;
    if (m_ui32Count == 1 || a_fX < p[0].x)
    {
        return p[0].y;
    }
    if (a_fX > p[m_ui32Count - 1].x)
    {
        return p[m_ui32Count - 1].y;
    }
    // Exact hits go first, so the segment test below can be strict: its divisor is then above 0,
    // and of two points with the same x the first one answers.
    for (uint32_t i = 0; i < m_ui32Count; ++i)
    {
        if (p[i].x == a_fX)
        {
            return p[i].y;
        }
    }
    for (uint32_t i = 0; i + 1 < m_ui32Count; ++i)
    {
        if (p[i].x < a_fX && a_fX < p[i + 1].x)
        {
            // With (2, 20) and (6, 0), x = 5 gives 20 + 3 * -20 / 4 = 5.
            return p[i].y + (a_fX - p[i].x) * (p[i + 1].y - p[i].y) / (p[i + 1].x - p[i].x);
        }
    }
    return 0.0f;  // points out of order: no segment holds x
}

bool CCurve2D::operator==(CCurve2D const& a_Other) const
{
    if (m_ui32Count != a_Other.m_ui32Count)
    {
        return false;
    }
    for (uint32_t i = 0; i < m_ui32Count; ++i)
    {
        if (m_pPoints[i].x != a_Other.m_pPoints[i].x || m_pPoints[i].y != a_Other.m_pPoints[i].y)
        {
            return false;
        }
    }
    return true;
}

int CCurve2D::Save(IKFile* a_pFile) const
{
    uint32_t au32Head[2] = {1, m_ui32Count};
    unsigned uBytes = m_ui32Count * static_cast<unsigned>(sizeof(CVector2));
    return a_pFile->Write(au32Head, sizeof au32Head) == sizeof au32Head &&
                   (uBytes == 0 || a_pFile->Write(m_pPoints, uBytes) == uBytes)
               ? 1
               : 0;
}

int CCurve2D::Load(IKFile* a_pFile)
{
    uint32_t u32Version = 0;
    if (!KFileReadExact(a_pFile, &u32Version, 4))
    {
        return 0;
    }
    if (u32Version == 0)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    // The product is taken in 64 bits, as 0x20000000 points * 8 bytes would wrap to 0 in 32.
    // Checking it first keeps a false count from causing a huge allocation.
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        uint64_t(u32Count) * sizeof(CVector2) > static_cast<uint64_t>(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    unsigned uBytes = u32Count * static_cast<unsigned>(sizeof(CVector2));
    if (u32Count <= m_ui32Capacity)
    {
        // Count 0 lands here even when there is no block yet, so the read is skipped.
        if (uBytes != 0 && !KFileReadExact(a_pFile, m_pPoints, uBytes))
        {
            return 0;
        }
        m_ui32Count = u32Count;
        return 1;
    }
    // A whole multiple still gets one more step: 19 gives 20, 20 gives 40.
    uint32_t u32Capacity = u32Count / c_u32Step * c_u32Step + c_u32Step;
    auto* pPoints = static_cast<CVector2*>(std::calloc(u32Capacity, sizeof(CVector2)));
    if (!pPoints || !KFileReadExact(a_pFile, pPoints, uBytes))
    {
        // Also reached when calloc failed; free does nothing with null.
        std::free(pPoints);
        return 0;
    }
    std::free(m_pPoints);
    m_pPoints = pPoints;
    m_ui32Capacity = u32Capacity;
    m_ui32Count = u32Count;
    return 1;
}
