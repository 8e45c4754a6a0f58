// Test support (never in the program): fonts built in memory, so metric and
// layout tests need no file.
#pragma once

#include "Common/Render/qFont.h"

// Every byte code from 1 to 255 with the same advance (and a glyph as wide
// as its advance and as high as the line); base 3/4 of the line height.
class qCTestFont : public qCFont
{
public:
    qCTestFont(float a_fAdvance, unsigned int a_uLineHeight)
    {
        m_oBmFont.m_uLineHeight = a_uLineHeight;
        m_oBmFont.m_uBase = a_uLineHeight * 3 / 4;
        for (unsigned int u = 1; u < 256; ++u)
            SetGlyph(u, a_fAdvance, 0.0f, 0.0f, a_fAdvance, static_cast<float>(a_uLineHeight));
    }
    // Adds or replaces the glyph of a code.
    qCBmFontChar& SetGlyph(unsigned int a_uCode, float a_fAdvance, float a_fXOffset, float a_fYOffset, float a_fWidth,
                           float a_fHeight)
    {
        m_oBmFont.AddChar(a_uCode);
        qCBmFontChar& r = m_oBmFont.GrabChar(a_uCode);
        r.xadvance = a_fAdvance;
        r.xoffset = a_fXOffset;
        r.yoffset = a_fYOffset;
        r.width = a_fWidth;
        r.height = a_fHeight;
        return r;
    }
};
