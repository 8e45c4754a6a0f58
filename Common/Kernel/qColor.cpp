// Colour conversions, interpolation, HSL and the video frame conversion.
// The video path is 16.16 fixed point with a clip table, as decoders expect
// bit-exact results from it.
#include "Common/Kernel/qColor.h"

#include "Common/Kernel/qString.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// constinit has the start values fixed before any dynamic initialisation runs, so other static
// initialisers can read them. Both stay writable at run time.
constinit qCColor g_cSelectAnim = qColors::SelectBase;
constinit qCColor g_cPreSelectAnim = qColors::PreSelectBase;

namespace
{
// 1/255 to nine decimals: byte 51 becomes about 0.2.
constexpr float c_fByteToFloat = 0.003921569f;

// Does not saturate: 0.5 gives 127, but -0.1 scales to -25.5, truncates to -25 and wraps to 231.
// Clamp first where out-of-range colours should stick to the ends.
inline uint8_t _qFloatToByte(float a_f)
{
    // Truncated and wrapped to 8 bits; values no integer can hold give 0
    // rather than an undefined conversion.
    const float fScaled = a_f * 255.0f;
    // Written as a negated range test so that NaN, which fails every comparison, ends up here too.
    if (!(fScaled > -2147483648.0f && fScaled < 2147483648.0f))
        return 0;
    return static_cast<uint8_t>(static_cast<int32_t>(fScaled) & 0xFF);
}

// NaN fails both comparisons and is returned as it came.
inline float _qClamp01(float a_f) { return a_f <= 0.0f ? 0.0f : (a_f >= 1.0f ? 1.0f : a_f); }

// Saturates, unlike _qFloatToByte. "%02x" sets only a minimum width, so a value above 255 would
// print a third digit and shift the rest of the text.
inline unsigned int _qHexaByte(float a_f)
{
    if (!(a_f > 0.0f))
        return 0;  // also NaN
    return static_cast<unsigned int>((a_f < 1.0f ? a_f : 1.0f) * 255.0f);
}

// One colour channel as a function of hue: it climbs from P to Q over the first sixth, holds Q up
// to one half, falls back to P by two thirds and stays there. The tests must keep this order, as
// each relies on the earlier ones having failed. T is wrapped by one turn at most, which suits a
// hue from 0 to 1 shifted by a third either way.
float _qHueToValue(float a_fP, float a_fQ, float a_fT)
{
    if (a_fT < 0.0f)
        a_fT += 1.0f;
    if (a_fT > 1.0f)
        a_fT -= 1.0f;
    if (a_fT < 1.0f / 6.0f)
        return a_fP + (a_fQ - a_fP) * 6.0f * a_fT;
    if (a_fT < 0.5f)
        return a_fQ;
    // Meets its neighbours without a jump: at 0.5 the factor is (2/3 - 1/2) * 6 = 1, giving Q, and
    // at 2/3 it is 0, giving P.
    if (a_fT < 2.0f / 3.0f)
        return a_fP + (a_fQ - a_fP) * (2.0f / 3.0f - a_fT) * 6.0f;
    return a_fP;
}

struct _qSClipTable
{
    // Covers values from -384 to 639. Blue has the widest swing in _qYuvToRgba, -277 to 534 for
    // byte inputs, so the lookup needs no bounds check. Larger weights would need this range
    // worked out again.
    uint8_t m_au8[1024];
    constexpr _qSClipTable() : m_au8{}
    {
        for (int i = 0; i < 1024; ++i)
        {
            // Index 384 stands for value 0 and index 639 for 255; everything below gives 0 and
            // everything above 255.
            const int iValue = i - 384;
            m_au8[i] = static_cast<uint8_t>(iValue < 0 ? 0 : (iValue > 255 ? 255 : iValue));
        }
    }
};
constexpr _qSClipTable c_oClipTable;

// BT.601, limited range, 16.16 fixed point.
constexpr int c_iLuma = 76309;
// Weights are stored times 65536: 104597 / 65536 is about 1.596, and 132201 below is about 2.017.
constexpr int c_iRedV = 104597;
constexpr int c_iBlueU = 132201;
constexpr int c_iGreenU = 25675;
constexpr int c_iGreenV = 53279;  // 0.813: the U weight here would tint every frame

inline qCColor4u _qYuvToRgba(int a_iY, int a_iU, int a_iV)
{
    // Stretches luma 16..235 to 0..255: 235 gives 219 * 76309, which is 255 after the shift. Luma
    // outside that range overshoots and is left to the clip table.
    const int iY = c_iLuma * (a_iY - 16);
    const int iU = a_iU - 128, iV = a_iV - 128;
    // Adding 32768, half of 65536, turns the shift into rounding to nearest. Sums may be negative,
    // and so may the index; the pointer into the middle of the table allows that.
    return qCColor4u(g_ColorConversionClip[(iY + c_iRedV * iV + 32768) >> 16],
                     g_ColorConversionClip[(iY - c_iGreenU * iU - c_iGreenV * iV + 32768) >> 16],
                     g_ColorConversionClip[(iY + c_iBlueU * iU + 32768) >> 16], 255);
}

// Walks the frame in blocks of 2x2 pixels that share one U and one V sample, and lets a_fnPixel
// build each pixel. Sizes are halved by integer division, so an odd last column or row is not
// written: width 5 fills 4 columns.
template <typename F>
void _qConvertBlocks(qCColor4u* a_pDestination, const uint8_t* a_pY, const uint8_t* a_pU, const uint8_t* a_pV,
                     unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uDestinationStride, unsigned int a_uYStride,
                     unsigned int a_uChromaStride, F&& a_fnPixel)
{
    // The destination stride counts bytes, not pixels, so rows are found through a byte pointer.
    unsigned char* const pDestination = reinterpret_cast<unsigned char*>(a_pDestination);
    for (unsigned int i = 0; i < a_uHeight / 2; ++i)
    {
        // Widened before the multiplication, so that on 64-bit targets a large frame's row offset
        // does not wrap at 32 bits.
        const uint8_t* const pY0 = a_pY + static_cast<size_t>(2 * i) * a_uYStride;
        const uint8_t* const pY1 = pY0 + a_uYStride;
        const uint8_t* const pU = a_pU + static_cast<size_t>(i) * a_uChromaStride;
        const uint8_t* const pV = a_pV + static_cast<size_t>(i) * a_uChromaStride;
        qCColor4u* const pRow0 = reinterpret_cast<qCColor4u*>(pDestination + static_cast<size_t>(2 * i) * a_uDestinationStride);
        qCColor4u* const pRow1 = reinterpret_cast<qCColor4u*>(pDestination + static_cast<size_t>(2 * i + 1) * a_uDestinationStride);
        for (unsigned int j = 0; j < a_uWidth / 2; ++j)
        {
            const int iU = pU[j], iV = pV[j];
            pRow0[2 * j] = a_fnPixel(pY0[2 * j], iU, iV);
            pRow0[2 * j + 1] = a_fnPixel(pY0[2 * j + 1], iU, iV);
            pRow1[2 * j] = a_fnPixel(pY1[2 * j], iU, iV);
            pRow1[2 * j + 1] = a_fnPixel(pY1[2 * j + 1], iU, iV);
        }
    }
}
} // namespace

// Points at the entry for value 0, so valid indices run from -384 to 639.
const uint8_t* const g_ColorConversionClip = c_oClipTable.m_au8 + 384;

void qCColor::Set(const qCColor4u& a_rColor)
{
    m_fR = a_rColor.m_u8R * c_fByteToFloat;
    m_fG = a_rColor.m_u8G * c_fByteToFloat;
    m_fB = a_rColor.m_u8B * c_fByteToFloat;
    m_fA = a_rColor.m_u8A * c_fByteToFloat;
}

void qCColor::FromUInt(uint32_t a_uWord) { Set(qCColor4u(a_uWord)); }

// Reads "rrggbb" or "rrggbbaa"; without the last pair alpha becomes 1. "ff8000" gives about 1,
// 0.502, 0, 1. With fewer than three pairs read, the components keep their old values.
void qCColor::FromHexa(const char* a_szText)
{
    unsigned int auByte[4] = {255, 255, 255, 255};
    const int iRead = std::sscanf(a_szText, "%2x%2x%2x%2x", &auByte[0], &auByte[1], &auByte[2], &auByte[3]);
    if (iRead >= 3)
    {
        m_fR = static_cast<float>(auByte[0]) * c_fByteToFloat;
        m_fG = static_cast<float>(auByte[1]) * c_fByteToFloat;
        m_fB = static_cast<float>(auByte[2]) * c_fByteToFloat;
        m_fA = iRead == 4 ? static_cast<float>(auByte[3]) * c_fByteToFloat : 1.0f;
    }
    // Also runs when the text was not understood, so the kept components are clamped as well.
    Clamp01();
}

void qCColor::ToHexa(qCTString<char>& a_sOut) const
{
    // The colour 1, 0.5, 0, 1 prints as ff7f00ff.
    a_sOut.AddPrint("%02x%02x%02x%02x", _qHexaByte(m_fR), _qHexaByte(m_fG), _qHexaByte(m_fB), _qHexaByte(m_fA));
}

// Splits a colour brighter than 1 into one that fits and a factor, such that RGB times the factor
// gives the original: 2, 1, 0.5 becomes 1, 0.5, 0.25 with scale 2. Darker colours are not scaled
// up, and alpha is never divided.
void qCColor::NormalizeTo(qCColor& a_rOut, float& a_fScale) const
{
    float fMax = m_fR > m_fG ? m_fR : m_fG;
    fMax = fMax > m_fB ? fMax : m_fB;
    if (fMax > 1.0f)
    {
        a_rOut = qCColor(m_fR / fMax, m_fG / fMax, m_fB / fMax, m_fA);
        a_fScale = fMax;
    }
    else
    {
        a_rOut = *this;
        a_fScale = 1.0f;
    }
}

// a_fT is not clamped, so values outside 0..1 extrapolate. Each component depends only on the same
// component of the inputs, so either input may be this object.
void qCColor::Lerp(const qCColor& a_c0, const qCColor& a_c1, float a_fT)
{
    const float fS = 1.0f - a_fT;
    m_fR = a_c0.m_fR * fS + a_c1.m_fR * a_fT;
    m_fG = a_c0.m_fG * fS + a_c1.m_fG * a_fT;
    m_fB = a_c0.m_fB * fS + a_c1.m_fB * a_fT;
    m_fA = a_c0.m_fA * fS + a_c1.m_fA * a_fT;
}

void qCColor::Lerp4(const qCColor& a_c0, const qCColor& a_c1, const qCColor& a_c2, const qCColor& a_c3, float a_fU, float a_fV)
{
    // Both edges go into temporaries, so this object may itself be one of the four corners. U
    // blends within each pair, V between the pairs.
    qCColor Top, Bottom;
    Top.Lerp(a_c0, a_c1, a_fU);
    Bottom.Lerp(a_c2, a_c3, a_fU);
    Lerp(Top, Bottom, a_fV);
}

void qCColor::Clamp01() { Clamp01(*this); }

// Each component is read before it is written, which lets the overload above pass the object
// itself.
void qCColor::Clamp01(const qCColor& a_rOther)
{
    m_fR = _qClamp01(a_rOther.m_fR);
    m_fG = _qClamp01(a_rOther.m_fG);
    m_fB = _qClamp01(a_rOther.m_fB);
    m_fA = _qClamp01(a_rOther.m_fA);
}

// Hue is a fraction of a turn, not degrees. Alpha is left as it was.
void qCColor::SetFromHSL(float a_fHue, float a_fSaturation, float a_fLightness)
{
    if (a_fSaturation == 0.0f)
    {
        m_fR = m_fG = m_fB = a_fLightness;
        return;
    }
    // Q and P are the highest and lowest channel values, with lightness as their mean. Pure red,
    // hue 0, saturation 1, lightness 0.5, gives Q = 1 and P = 0; red is then looked up at 1/3, on
    // the plateau.
    const float fQ = a_fLightness < 0.5f ? a_fLightness * (1.0f + a_fSaturation)
                                         : a_fLightness + a_fSaturation - a_fLightness * a_fSaturation;
    const float fP = 2.0f * a_fLightness - fQ;
    m_fR = _qHueToValue(fP, fQ, a_fHue + 1.0f / 3.0f);
    m_fG = _qHueToValue(fP, fQ, a_fHue);
    m_fB = _qHueToValue(fP, fQ, a_fHue - 1.0f / 3.0f);
}

const qCColor4u qCColor4u::Black(0, 0, 0, 255);
// 128 is the zero point of both chroma channels. Through _qYuvToRgba, luma 0 goes negative and
// clips to 0.
const qCColor4u qCColor4u::BlackYUV(0, 128, 128, 255);

qCColor4u::qCColor4u(const uint8_t* a_pu8Bytes) : qCColor4u(a_pu8Bytes[0], a_pu8Bytes[1], a_pu8Bytes[2], a_pu8Bytes[3]) {}

// Copies the word as it lies in memory, so which byte becomes which component depends on the
// machine's byte order.
qCColor4u::qCColor4u(uint32_t a_uWord) { std::memcpy(this, &a_uWord, sizeof(a_uWord)); }

// Goes through the wrapping conversion: a component of 1.5 is stored as 126, not 255.
qCColor4u& qCColor4u::operator=(const qCColor& a_rColor)
{
    m_u8R = _qFloatToByte(a_rColor.m_fR);
    m_u8G = _qFloatToByte(a_rColor.m_fG);
    m_u8B = _qFloatToByte(a_rColor.m_fB);
    m_u8A = _qFloatToByte(a_rColor.m_fA);
    return *this;
}

void qCColor4u::Set(uint8_t a_u8R, uint8_t a_u8G, uint8_t a_u8B, uint8_t a_u8A)
{
    m_u8R = a_u8R;
    m_u8G = a_u8G;
    m_u8B = a_u8B;
    m_u8A = a_u8A;
}

void qCColor4u::SelfDesaturate()
{
    // The weights add up to 255, so white stays 255 and the result always fits a byte; pure red
    // gives 54. Alpha is kept.
    const uint8_t u8Grey = static_cast<uint8_t>((54u * m_u8R + 183u * m_u8G + 18u * m_u8B) / 255u);
    m_u8R = m_u8G = m_u8B = u8Grey;
}

void qCColor4u::Lerp4(const qCColor4u& a_c0, const qCColor4u& a_c1, const qCColor4u& a_c2, const qCColor4u& a_c3, float a_fU,
                      float a_fV)
{
    // Blended as floats and truncated once at the end, so no rounding builds up between the steps.
    qCColor Result;
    Result.Lerp4(qCColor(a_c0), qCColor(a_c1), qCColor(a_c2), qCColor(a_c3), a_fU, a_fV);
    *this = Result;
}

// One chroma row serves two luma rows and one sample two columns, so the chroma planes are read at
// half size in both directions.
void qColorConversion::YUV422_TO_RGBA32(qCColor4u* a_pDestination, const uint8_t* a_pY, const uint8_t* a_pU, const uint8_t* a_pV,
                                        unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uDestinationStride,
                                        unsigned int a_uYStride, unsigned int a_uChromaStride)
{
    _qConvertBlocks(a_pDestination, a_pY, a_pU, a_pV, a_uWidth, a_uHeight, a_uDestinationStride, a_uYStride, a_uChromaStride,
                    _qYuvToRgba);
}

void qColorConversion::YUV422_TO_YUV32(qCColor4u* a_pDestination, const uint8_t* a_pY, const uint8_t* a_pU, const uint8_t* a_pV,
                                       unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uDestinationStride,
                                       unsigned int a_uYStride, unsigned int a_uChromaStride)
{
    _qConvertBlocks(a_pDestination, a_pY, a_pU, a_pV, a_uWidth, a_uHeight, a_uDestinationStride, a_uYStride, a_uChromaStride,
                    [](int a_iY, int a_iU, int a_iV) {
                        // Stores the samples unconverted, Y, U, V in the places of R, G, B. The
                        // casts lose nothing, as the values were read from bytes.
                        return qCColor4u(static_cast<uint8_t>(a_iY), static_cast<uint8_t>(a_iU), static_cast<uint8_t>(a_iV), 255);
                    });
}

// Pixel by pixel, with the chroma reduction given as shifts: 0 for full size, 1 for half. Odd
// sizes are filled completely, so the chroma planes must be rounded up: width 5 with shift 1 reads
// samples 0 to 2.
void qColorConversion::YUV_TO_RGBA32(qCColor4u* a_pDestination, const uint8_t* a_pY, const uint8_t* a_pU, const uint8_t* a_pV,
                                     unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uDestinationStride,
                                     unsigned int a_uYStride, unsigned int a_uChromaStride, unsigned int a_uShiftX,
                                     unsigned int a_uShiftY, bool a_bYuvOut)
{
    unsigned char* const pDestination = reinterpret_cast<unsigned char*>(a_pDestination);
    for (unsigned int y = 0; y < a_uHeight; ++y)
    {
        const uint8_t* const pY = a_pY + static_cast<size_t>(y) * a_uYStride;
        const uint8_t* const pU = a_pU + static_cast<size_t>(y >> a_uShiftY) * a_uChromaStride;
        const uint8_t* const pV = a_pV + static_cast<size_t>(y >> a_uShiftY) * a_uChromaStride;
        qCColor4u* const pRow = reinterpret_cast<qCColor4u*>(pDestination + static_cast<size_t>(y) * a_uDestinationStride);
        for (unsigned int x = 0; x < a_uWidth; ++x)
        {
            const int iU = pU[x >> a_uShiftX], iV = pV[x >> a_uShiftX];
            pRow[x] = a_bYuvOut ? qCColor4u(pY[x], static_cast<uint8_t>(iU), static_cast<uint8_t>(iV), 255)
                                : _qYuvToRgba(pY[x], iU, iV);
        }
    }
}
