// Colour arithmetic and the colour ramp.
#include "K/KBasic/CColor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "K/KCore/IKFile.h"

namespace
{
// Truncated into a channel; NaN gives 0.
uint8_t Channel(float a_fValue)
{
    // The clamp comes before the narrowing cast: 300 becomes 255, where a bare cast would wrap it
    // to 44. Fractions are dropped, so 127.9 gives 127.
    return static_cast<uint8_t>(std::clamp<LwInt32>(_lwRealToInt32(a_fValue), 0, 255));
}

// The key record as stored: 8 bytes, no padding.
static_assert(sizeof(CColorLine::SKey) == 8, "a key is a float and a colour");
}  // namespace

void CColor::Scale(float a_fScale)
{
    // Passing the colour as its own source works because each channel is read before it is
    // replaced.
    ScaleColor(*this, a_fScale);
}

void CColor::ScaleColor(CColor const& a_c, float a_fScale)
{
    if (a_fScale < 0.0f)
    {
        a_fScale = 0.0f;
    }
    // Alpha is scaled along with the colour channels, so a scale of 0 gives transparent black.
    r = Channel(a_c.r * a_fScale);
    g = Channel(a_c.g * a_fScale);
    b = Channel(a_c.b * a_fScale);
    a = Channel(a_c.a * a_fScale);
}

void CColor::IncrementScaled(CColor const& a_c, float a_fScale)
{
    // The sum saturates instead of wrapping: 200 + 100 * 1 gives 255. A negative scale subtracts,
    // stopping at 0.
    r = Channel(r + a_c.r * a_fScale);
    g = Channel(g + a_c.g * a_fScale);
    b = Channel(b + a_c.b * a_fScale);
    a = Channel(a + a_c.a * a_fScale);
}

void CColor::GetHSLValues(float& a_fHue, float& a_fSaturation, float& a_fValue) const
{
    float fR = r / 255.0f, fG = g / 255.0f, fB = b / 255.0f;
    float fMax = std::max({fR, fG, fB});
    float fMin = std::min({fR, fG, fB});
    float fDelta = fMax - fMin;
    // The value is the largest channel, not the mean of largest and smallest.
    a_fValue = fMax;
    // Greys have no hue, and leaving here keeps the divisions by fDelta away from zero.
    if (fDelta == 0.0f)
    {
        a_fHue = 0.0f;
        a_fSaturation = 0.0f;
        return;
    }
    a_fSaturation = fMax < 0.5f ? fDelta / (fMax + fMin) : fDelta / (2.0f - fDelta);
    float dR = ((fMax - fR) / 6.0f + fDelta / 2.0f) / fDelta;
    float dG = ((fMax - fG) / 6.0f + fDelta / 2.0f) / fDelta;
    float dB = ((fMax - fB) / 6.0f + fDelta / 2.0f) / fDelta;
    // The largest channel picks the third of the colour circle, red winning ties. Yellow (255,
    // 255, 0) has dB = 2/3 and dG = 1/2, which gives a hue of 1/6.
    if (fR == fMax)
    {
        a_fHue = dB - dG;
    }
    else if (fG == fMax)
    {
        a_fHue = 1.0f / 3.0f + dR - dB;
    }
    else
    {
        a_fHue = 2.0f / 3.0f + dG - dR;
    }
    // Magenta gives 1/2 - 2/3 = -1/6 in the red branch and wraps to 5/6.
    if (a_fHue < 0.0f)
    {
        a_fHue += 1.0f;
    }
    else if (a_fHue > 1.0f)
    {
        a_fHue -= 1.0f;
    }
}

void CColor::SetHSLValues(float a_fHue, float a_fSaturation, float a_fValue)
{
    float v = a_fValue, s = a_fSaturation;
    if (s == 0.0f)
    {
        // Without saturation the hue is not read. Alpha is left alone here and at the end of the
        // method.
        r = g = b = Channel(v * 255.0f);
        return;
    }
    float fSix = a_fHue * 6.0f;
    // The hue is a fraction of a turn, from 0 up to but not including 1, cut into six sectors; f
    // is the position within one. p is the low channel, q falls and t rises across the sector. Hue
    // 0.5 with full saturation and value gives i = 3, f = 0 and the colour (0, 1, 1).
    int i = _lwRealToInt32(std::floor(fSix));
    float f = fSix - static_cast<float>(i);
    float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    float fR, fG, fB;
    switch (i)
    {
    case 0: fR = v, fG = t, fB = p; break;
    case 1: fR = q, fG = v, fB = p; break;
    case 2: fR = p, fG = v, fB = t; break;
    case 3: fR = p, fG = q, fB = v; break;
    case 4: fR = t, fG = p, fB = v; break;
    default: fR = v, fG = p, fB = q; break;
    }
    r = Channel(fR * 255.0f);
    g = Channel(fG * 255.0f);
    b = Channel(fB * 255.0f);
}

CColorLine::~CColorLine()
{
    // The keys come from realloc, so they go back through free.
    std::free(m_pKeys);
}

void CColorLine::Clear()
{
    std::free(m_pKeys);
    m_pKeys = nullptr;
    m_u32Capacity = 0;
    m_u32Count = 0;
}

bool CColorLine::Reserve(uint32_t a_u32Count)
{
    if (a_u32Count <= m_u32Capacity && m_pKeys)
    {
        return true;
    }
    // Rounds up to a multiple of 20 above the request: 5 gives 20, and 20 gives 40. If realloc
    // fails, the old keys and capacity remain valid.
    uint32_t u32Capacity = a_u32Count / 20 * 20 + 20;
    void* pKeys = std::realloc(m_pKeys, static_cast<size_t>(u32Capacity) * sizeof(SKey));
    if (!pKeys)
    {
        return false;
    }
    m_pKeys = static_cast<SKey*>(pKeys);
    m_u32Capacity = u32Capacity;
    return true;
}

CColorLine& CColorLine::operator=(CColorLine const& a_Other)
{
    if (this == &a_Other)
    {
        return *this;
    }
    if (a_Other.m_u32Count == 0)
    {
        // Only the count is reset; the block stays for later use.
        m_u32Count = 0;
        return *this;
    }
    if (!Reserve(a_Other.m_u32Count))
    {
        // Running out of memory leaves an empty ramp, not the previous keys.
        Clear();
        return *this;
    }
    std::memcpy(m_pKeys, a_Other.m_pKeys, a_Other.m_u32Count * sizeof(SKey));
    m_u32Count = a_Other.m_u32Count;
    return *this;
}

bool CColorLine::operator==(CColorLine const& a_Other) const
{
    if (m_u32Count != a_Other.m_u32Count)
    {
        return false;
    }
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        if (m_pKeys[i].m_fPosition != a_Other.m_pKeys[i].m_fPosition || !(m_pKeys[i].m_Color == a_Other.m_pKeys[i].m_Color))
        {
            return false;
        }
    }
    return true;
}

// Keys must be in ascending order of position. Positions outside the ramp take the nearest end
// colour.
CColor CColorLine::GetLinearInterpolatedColor(float a_fX) const
{
    if (m_u32Count == 0)
    {
        return g_opacBlack;
    }
    if (m_u32Count == 1 || a_fX < m_pKeys[0].m_fPosition)
    {
        return m_pKeys[0].m_Color;
    }
    if (a_fX > m_pKeys[m_u32Count - 1].m_fPosition)
    {
        return m_pKeys[m_u32Count - 1].m_Color;
    }
    for (uint32_t i = 0; i + 1 < m_u32Count; ++i)
    {
        SKey const& k0 = m_pKeys[i];
        SKey const& k1 = m_pKeys[i + 1];
        if (a_fX == k0.m_fPosition)
        {
            return k0.m_Color;
        }
        // Where two neighbouring keys share a position, that exact position yields the earlier
        // key's colour.
        if (a_fX == k1.m_fPosition)
        {
            return k1.m_Color;
        }
        if (a_fX > k0.m_fPosition && a_fX < k1.m_fPosition)
        {
            // The strict comparisons above guarantee a nonzero divisor. Between 200 and 100 at t =
            // 0.25, a channel becomes 200 - 25 = 175.
            float t = (a_fX - k0.m_fPosition) / (k1.m_fPosition - k0.m_fPosition);
            auto Mix = [t](uint8_t a_u0, uint8_t a_u1) { return Channel(a_u0 + (a_u1 - a_u0) * t); };
            return CColor{Mix(k0.m_Color.r, k1.m_Color.r), Mix(k0.m_Color.g, k1.m_Color.g),
                          Mix(k0.m_Color.b, k1.m_Color.b), Mix(k0.m_Color.a, k1.m_Color.a)};
        }
    }
    // Reached when no comparison holds, as with a NaN position and two or more keys.
    return g_opacBlack;
}

int CColorLine::Save(IKFile* a_pFile) const
{
    // Stores a version of 1 and the count, then the keys as they lie in memory: three keys take 8
    // + 24 bytes.
    uint32_t au32Head[2] = {1, m_u32Count};
    if (a_pFile->Write(au32Head, sizeof au32Head) != sizeof au32Head)
    {
        return 0;
    }
    unsigned uSize = m_u32Count * static_cast<unsigned>(sizeof(SKey));
    return uSize == 0 || a_pFile->Write(m_pKeys, uSize) == uSize ? 1 : 0;
}

int CColorLine::Load(IKFile* a_pFile)
{
    // Emptied first and counted last, so a failed load leaves an empty ramp.
    m_u32Count = 0;
    uint32_t u32Version = 0;
    if (!KFileReadExact(a_pFile, &u32Version, sizeof u32Version))
    {
        return 0;
    }
    // Version 0 stands for an empty ramp and has no count after it.
    if (u32Version == 0)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, sizeof u32Count))
    {
        return 0;
    }
    // Computed in 64 bits because a count of 0x20000000 times 8 would wrap to 0 in 32. Checking it
    // against the bytes left stops a damaged count from causing a huge allocation.
    uint64_t u64Size = static_cast<uint64_t>(u32Count) * sizeof(SKey);
    if (static_cast<uint64_t>(KFileBytesLeft(a_pFile)) < u64Size)
    {
        return 0;
    }
    if (u32Count == 0)
    {
        return 1;
    }
    if (!Reserve(u32Count) || !KFileReadExact(a_pFile, m_pKeys, static_cast<unsigned>(u64Size)))
    {
        return 0;
    }
    m_u32Count = u32Count;
    return 1;
}
