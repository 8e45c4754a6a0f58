// The game engine's 8-bit colour (the scene library's r, g, b, a layout) and
// the colour ramp saved in data files. Channel results are truncated.
// CColorLine's keys live in one malloc'd block whose capacity grows to
// floor(n / 20) * 20 + 20; the destructor frees it.
#pragma once

#include <cstdint>

#include "SceneLib/src/plcore/LwColor.h"

class IKFile;

struct CColor
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(CColor const&) const = default;

    void Scale(float a_fScale);                                // alpha too; clamped to [0, 255]
    void ScaleColor(CColor const& a_c, float a_fScale);        // this = c * s
    void IncrementScaled(CColor const& a_c, float a_fScale);   // this += c * s, saturating
    void GetHSLValues(float& a_fHue, float& a_fSaturation, float& a_fValue) const;  // value = max channel
    void SetHSLValues(float a_fHue, float a_fSaturation, float a_fValue);           // alpha untouched
};
static_assert(sizeof(CColor) == sizeof(LwRGBA), "a colour is the library's colour");

inline constexpr CColor g_opacRed{255, 0, 0, 255};
inline constexpr CColor g_opacGreen{0, 255, 0, 255};
inline constexpr CColor g_opacBlue{0, 0, 255, 255};
inline constexpr CColor g_opacBlack{0, 0, 0, 255};
inline constexpr CColor g_opacWhite{255, 255, 255, 255};
inline constexpr CColor g_transRed{255, 0, 0, 127};
inline constexpr CColor g_transGreen{0, 255, 0, 127};
inline constexpr CColor g_transBlue{0, 0, 255, 127};
inline constexpr CColor g_transBlack{0, 0, 0, 127};
inline constexpr CColor g_transWhite{255, 255, 255, 127};

class CColorLine
{
public:
    struct SKey
    {
        float m_fPosition;
        CColor m_Color;
    };

    CColorLine() = default;
    CColorLine(CColorLine const& a_Other) { *this = a_Other; }
    ~CColorLine();

    CColorLine& operator=(CColorLine const& a_Other);
    bool operator==(CColorLine const& a_Other) const;  // same count, equal colours, exactly equal positions
    bool operator!=(CColorLine const& a_Other) const { return !(*this == a_Other); }

    CColor GetLinearInterpolatedColor(float a_fX) const;
    int Save(IKFile* a_pFile) const;  // u32 version 1, u32 count, {f32 position, 4 colour bytes}
    int Load(IKFile* a_pFile);        // 0, ramp left empty, when the keys are not all there

    SKey* m_pKeys = nullptr;
    uint32_t m_u32Capacity = 0;
    uint32_t m_u32Count = 0;

private:
    bool Reserve(uint32_t a_u32Count);
    void Clear();
};
