// Inside the font's sources only: walking a text's characters as the metric
// and layout code reads them (plain 8-bit text byte by byte, other UTF-8
// decoded, wide text unit by unit) without allocating.
#pragma once

#include "Common/Kernel/qStr.h"
#include "Common/Render/qBmFont.h"
#include "Common/Kernel/qUnicode.h"

#include <algorithm>

// The next code point of a UTF-8 text, a_rp moved past it; 0 at the
// terminator or at a malformed or cut sequence (a_rp then stays on a
// terminator), so a walk ends where the kernel's decoding ends.
inline unsigned int qFontDecodeUtf8(unsigned char const*& a_rp)
{
    unsigned int const uFirst = *a_rp;
    if (uFirst < 0x80)
    {
        a_rp += uFirst != 0;
        return uFirst;
    }
    uint32_t uState = 0, uCodepoint = 0;
    for (unsigned char const* p = a_rp;; ++p)
    {
        // The automaton rejects a terminator inside a sequence.
        if (_qUtf8Decode(&uState, &uCodepoint, *p) == 1u)
            break;
        if (uState == 0)
        {
            a_rp = p + 1;
            return uCodepoint;
        }
    }
    static unsigned char const s_uEnd = 0;
    a_rp = &s_uEnd;
    return 0;
}

// Calls a_f(code) for each character until it answers false.
template <class F>
void qFontForEachCode(qCTStr<char> const& a_rsText, F&& a_f)
{
    if (!qSUnicode::GetStringMayContainUft8(a_rsText.m_sz))
    {
        for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
            if (!a_f(static_cast<unsigned int>(static_cast<unsigned char>(a_rsText[u]))))
                return;
        return;
    }
    unsigned char const* p = reinterpret_cast<unsigned char const*>(a_rsText.m_sz);
    for (unsigned int uCode = qFontDecodeUtf8(p); uCode != 0; uCode = qFontDecodeUtf8(p))
        if (!a_f(uCode))
            return;
}

template <class F>
void qFontForEachCode(qCTStr<wchar_t> const& a_rsText, F&& a_f)
{
    for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
        if (!a_f(static_cast<unsigned int>(a_rsText[u])))
            return;
}

// A character's advance with fallbacks (mode 0), 0 without a glyph; the
// mapped case without a call, as the metric loops take it per character.
inline float qFontAdvance(qCBmFont const& a_roFont, unsigned int a_uCode)
{
    if (a_uCode < a_roFont.m_vCharIndices.GetLength())
    {
        unsigned int const uIndex = a_roFont.m_vCharIndices.m_ptData[a_uCode];
        if (uIndex != c_u32BmFontCharInvalidIndex)
            return a_roFont.m_vChars.m_ptData[uIndex].xadvance;
    }
    qCBmFontChar const* const pChar = a_roFont.FindCharOrDegrade(a_uCode);
    return pChar ? pChar->xadvance : 0.0f;
}

// Whether the widest line of a text, scaled and cut to whole units, fits a
// width: as the text's dimensions would answer, but it stops at the first line
// that proves it does not, so a text about to be wrapped is not measured whole.
template <class T>
bool qFontTextFitsWidth(qCBmFont const& a_roFont, qCTStr<T> const& a_rsText, float a_fScale, float a_fWidth)
{
    float fWidest = 0.0f;
    float fLine = 0.0f;
    // Only a positive scale keeps the scaled width growing with the widest line.
    bool const bStopEarly = a_fScale > 0.0f;
    auto const Fits = [&] { return static_cast<float>(static_cast<int>(fWidest * a_fScale)) <= a_fWidth; };
    qFontForEachCode(a_rsText, [&](unsigned int a_uCode) {
        if (a_uCode == '\n')
            fLine = 0.0f;
        else if (a_uCode != '\r')
        {
            fLine += qFontAdvance(a_roFont, a_uCode);
            fWidest = std::max(fWidest, fLine);
        }
        return !bStopEarly || Fits();
    });
    return Fits();
}

// The glyph the layout draws for a code: the first of the code and its
// fallbacks whose advance is not 0; null when the chain ends.
inline qCBmFontChar const* qFontLayoutGlyph(qCBmFont const& a_roFont, unsigned int& a_ruCode)
{
    for (unsigned int uStep = 0; a_ruCode != 0 && uStep <= 16; ++uStep)
    {
        if (a_ruCode < a_roFont.m_vCharIndices.GetLength())
        {
            unsigned int const uIndex = a_roFont.m_vCharIndices.m_ptData[a_ruCode];
            if (uIndex != c_u32BmFontCharInvalidIndex && a_roFont.m_vChars.m_ptData[uIndex].xadvance != 0.0f)
                return &a_roFont.m_vChars.m_ptData[uIndex];
        }
        a_ruCode = qSUnicode::GetFallbackCharacter(a_ruCode);
    }
    return nullptr;
}

inline bool qFontIsBreakable(unsigned int a_uCode)
{
    return a_uCode == 0x20 || (a_uCode >= 0x2002 && a_uCode <= 0x200B);   // as qSUnicode::IsBreakableCodepoint
}
