// The two colour value types of the engine, qCColor (four floats) and
// qCColor4u (four bytes, red first), their conversions and interpolations, and
// the conversion of decoded video frames (planar Y, U, V, chroma halved both
// ways) into byte colours.
#pragma once

#include <cstdint>

template <typename T> class qCTString;
class qCColor4u;

class qCColor
{
public:
    float m_fR = 1.0f, m_fG = 1.0f, m_fB = 1.0f, m_fA = 1.0f;  // opaque white by default

    qCColor() = default;
    constexpr qCColor(float a_fR, float a_fG, float a_fB, float a_fA) : m_fR(a_fR), m_fG(a_fG), m_fB(a_fB), m_fA(a_fA) {}
    explicit qCColor(const qCColor4u& a_rColor) { Set(a_rColor); }

    void Set(const qCColor4u& a_rColor);
    void FromUInt(uint32_t a_uWord);                     // red in the low byte, alpha in the high byte
    // "rrggbb" or "rrggbbaa" (alpha 1 when absent); fewer than three bytes leave
    // the colour as it was. The result is clamped to [0, 1] in every case.
    void FromHexa(const char* a_szText);
    void ToHexa(qCTString<char>& a_sOut) const;          // appends "rrggbbaa", each component clamped to [0, 1]
    void NormalizeTo(qCColor& a_rOut, float& a_fScale) const;  // divides r, g, b by their maximum when above 1
    void Lerp(const qCColor& a_c0, const qCColor& a_c1, float a_fT);
    void LerpAligned16(const qCColor& a_c0, const qCColor& a_c1, float a_fT) { Lerp(a_c0, a_c1, a_fT); }
    void Lerp4(const qCColor& a_c0, const qCColor& a_c1, const qCColor& a_c2, const qCColor& a_c3, float a_fU, float a_fV);
    void Clamp01();
    void Clamp01(const qCColor& a_rOther);
    void SetFromHSL(float a_fHue, float a_fSaturation, float a_fLightness);  // alpha unchanged

    bool operator==(const qCColor& a_rOther) const = default;
};

// Named colours of the kernel (constant-initialised, usable at any time).
namespace qColors
{
inline constexpr qCColor White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr qCColor Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr qCColor Green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr qCColor Blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr qCColor LightBlue{0.5f, 0.5f, 1.0f, 1.0f};
inline constexpr qCColor LightRed{1.0f, 0.5f, 0.5f, 1.0f};
inline constexpr qCColor LightGreen{0.5f, 1.0f, 0.5f, 1.0f};
inline constexpr qCColor DarkBlue{0.0f, 0.0f, 0.5f, 1.0f};
inline constexpr qCColor DarkRed{0.5f, 0.0f, 0.0f, 1.0f};
// What the editor shows for disabled things.
inline constexpr qCColor Disable{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr qCColor Yellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr qCColor Orange{1.0f, 0.6f, 0.0f, 1.0f};
inline constexpr qCColor Cyan{0.0f, 1.0f, 1.0f, 1.0f};
// What a material that could not be loaded shows: loud on purpose.
inline constexpr qCColor Purple{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr qCColor Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr qCColor TransparentBlack{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr qCColor Gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr qCColor DarkGray{0.25f, 0.25f, 0.25f, 1.0f};
inline constexpr qCColor DarkGreen{0.0f, 0.5f, 0.0f, 1.0f};
// The selected and pre-selected items pulse from their base towards their glow colour.
inline constexpr qCColor SelectBase{0.8f, 0.4f, 0.0f, 1.0f};
inline constexpr qCColor SelectGlow{1.0f, 0.85f, 0.2f, 1.0f};
inline constexpr qCColor PreSelectBase{0.1f, 0.4f, 0.8f, 1.0f};
inline constexpr qCColor PreSelectGlow{0.5f, 0.85f, 1.0f, 1.0f};
// The tool widgets' highlight fills and the outline drawn over a selection.
inline constexpr qCColor UISelection{0.7f, 0.7f, 1.0f, 1.0f};
inline constexpr qCColor UICategoryBg{0.7f, 0.9f, 0.9f, 1.0f};
inline constexpr qCColor UIFilter{1.0f, 1.0f, 0.0f, 1.0f};
} // namespace qColors

// The selection colours of the current frame, between their base and glow
// colours: the engine moves them once a frame, whatever draws a selection
// reads them. Constant-initialised to the base colours.
extern qCColor g_cSelectAnim;
extern qCColor g_cPreSelectAnim;

namespace qColors
{
inline qCColor const& Select = g_cSelectAnim;   // follows the frame's pulse
} // namespace qColors

class qCColor4u
{
public:
    uint8_t m_u8R, m_u8G, m_u8B, m_u8A;

    static const qCColor4u Black;     // (0, 0, 0, 255)
    static const qCColor4u BlackYUV;  // (0, 128, 128, 255): black as Y, U, V, A

    qCColor4u() = default;
    constexpr qCColor4u(uint8_t a_u8R, uint8_t a_u8G, uint8_t a_u8B, uint8_t a_u8A)
        : m_u8R(a_u8R), m_u8G(a_u8G), m_u8B(a_u8B), m_u8A(a_u8A)
    {
    }
    explicit qCColor4u(const uint8_t* a_pu8Bytes);
    explicit qCColor4u(uint32_t a_uWord);                // raw copy: red is the low byte
    explicit qCColor4u(const qCColor& a_rColor) { *this = a_rColor; }
    qCColor4u& operator=(const qCColor& a_rColor);       // x 255, truncated, low 8 bits (no clamping)

    void Set(uint8_t a_u8R, uint8_t a_u8G, uint8_t a_u8B, uint8_t a_u8A);
    void SelfDesaturate();                               // Rec. 709 luma in 1/255 units, alpha kept
    void Lerp4(const qCColor4u& a_c0, const qCColor4u& a_c1, const qCColor4u& a_c2, const qCColor4u& a_c3, float a_fU,
               float a_fV);

    bool operator==(const qCColor4u& a_rOther) const = default;
};

// i clamped to [0, 255] for i in -384..639; points at the entry of index 0.
extern const uint8_t* const g_ColorConversionClip;

struct qColorConversion
{
    // Whole 2x2 blocks only: an odd last column or row is not written. Strides
    // are in bytes.
    static void YUV422_TO_RGBA32(qCColor4u* a_pDestination, const uint8_t* a_pY, const uint8_t* a_pU, const uint8_t* a_pV,
                                 unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uDestinationStride,
                                 unsigned int a_uYStride, unsigned int a_uChromaStride);
    static void YUV422_TO_YUV32(qCColor4u* a_pDestination, const uint8_t* a_pY, const uint8_t* a_pU, const uint8_t* a_pV,
                                unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uDestinationStride,
                                unsigned int a_uYStride, unsigned int a_uChromaStride);
    // Any chroma layout: one chroma sample per (1 << shift x) x (1 << shift y)
    // pixels (1, 0 for 4:2:2; 0, 0 for 4:4:4); every pixel is written.
    static void YUV_TO_RGBA32(qCColor4u* a_pDestination, const uint8_t* a_pY, const uint8_t* a_pU, const uint8_t* a_pV,
                              unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uDestinationStride,
                              unsigned int a_uYStride, unsigned int a_uChromaStride, unsigned int a_uShiftX,
                              unsigned int a_uShiftY, bool a_bYuvOut);
};
