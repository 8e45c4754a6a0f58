// What text layout takes besides the text and the font: the draw settings
// and the modifier a caller may install to veto, move or resize each glyph
// quad as it is built (the game swaps marker characters for button icons).
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Render/qBmFont.h"

class qC2dUvRect;

// Passed to the modifier for each character.
struct qS2dUvRectModifierInfo
{
    float m_fLineHeight = 0.0f;             // the font's, unscaled
    float m_fScale = 1.0f;
    unsigned int m_uCodePoint = 0;          // the character (low 16 bits), then the glyph's code used
    unsigned int m_uRectCount = 0;          // quads in the output so far
    unsigned int m_uLine = 0;               // line feeds passed; wrapped lines do not count
    qCColor m_cColor;
};

class qITextDrawRectModifier
{
public:
    virtual ~qITextDrawRectModifier() = default;
    virtual bool AcceptRect(qS2dUvRectModifierInfo&) { return true; }   // false: no quad, no advance
    virtual void ModifyRect(qS2dUvRectModifierInfo& a_roInfo, qC2dUvRect& a_roRect) = 0;
    virtual void TextStart(qS2dUvRectModifierInfo&) {}
    virtual void TextEnd(qS2dUvRectModifierInfo&) {}
};

class qCFontDrawSettings
{
public:
    qCFontDrawSettings(qCColor const& a_roColor, float a_fScale, float a_fWrapWidth,
                       qSFontCharacterFallback::EType a_eFallback, qITextDrawRectModifier* a_pModifier)
        : m_cColor(a_roColor), m_fScale(a_fScale), m_fWrapWidth(a_fWrapWidth), m_eFallback(a_eFallback),
          m_pModifier(a_pModifier)
    {
    }
    // A copy leaves the modifier behind: it belongs to the one draw it was given for.
    qCFontDrawSettings(qCFontDrawSettings const& a_ro)
        : m_cColor(a_ro.m_cColor), m_fScale(a_ro.m_fScale), m_fWrapWidth(a_ro.m_fWrapWidth),
          m_eFallback(a_ro.m_eFallback)
    {
    }
    qCFontDrawSettings& operator=(qCFontDrawSettings const&) = delete;

    static constexpr float c_fNoWrap = -1.0f;

    qCColor m_cColor;
    float m_fScale = 1.0f;
    float m_fWrapWidth = c_fNoWrap;
    qSFontCharacterFallback::EType m_eFallback = qSFontCharacterFallback::Degrade;   // carried; layout degrades
    qITextDrawRectModifier* m_pModifier = nullptr;
};
