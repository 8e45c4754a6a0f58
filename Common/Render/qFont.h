// qCFont: the font of the engine's text, answering every metric question of
// the text code. Until the bitmap font data arrives a font measures with one
// advance for every byte and one line height, which is all the UI asks of it.
#pragma once

#include "Common/Kernel/qStr.h"
#include "Common/Math/qInt2.h"

class qCFont
{
public:
    qCFont() = default;
    qCFont(float a_fAdvance, unsigned int a_uLineHeight) : m_fAdvance(a_fAdvance), m_uLineHeight(a_uLineHeight) {}

    unsigned int GetLineHeight() const { return m_uLineHeight; }
    float GetLineHeightF() const { return static_cast<float>(m_uLineHeight); }
    int GetStringWidth(qCTStr<char> const& a_rsText, float a_fScale) const;      // truncated
    // Widest line by the number of lines (a line feed ends one), times scale.
    qCVec2 GetTextDimensionsF(qCTStr<char> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const;
    qCUInt2 GetTextDimensions(qCTStr<char> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const
    {
        return qCUInt2(GetTextDimensionsF(a_rsText, a_fScale, a_uMaxChars));
    }

    float m_fAdvance = 0.0f;
    unsigned int m_uLineHeight = 0;
};
