// Text layout: glyph quads on lines, wrapping at a width and justifying the
// wrapped lines, the caller's modifier, placement in a rectangle, wrapping a
// text into lines, and the font's own drawing and 3D text meshes. The break
// search and the justification walk back over the quads already written.
#include "Common/Render/qFont.h"

#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qFont_local.h"

// Shared by DrawString and BuildMesh; grows to the longest text. Main thread only.
qCTVector<qC2dUvRect> g_oCFontvRects;

namespace
{
// Per character of the text being laid out: the index of its quad in the
// output, or none. Grows to the longest text, like the quad buffer.
qCTVector<unsigned int> g_vFontLayoutQuadOf;

constexpr unsigned int c_uFontLayoutNoQuad = 0xFFFFFFFFu;

template <class T>
unsigned int _qFontLayoutCode(T a_c)
{
    if constexpr (sizeof(T) == 1)
        return static_cast<unsigned char>(a_c);
    else
        return static_cast<unsigned int>(a_c);
}

// One code point per unit (bytes of a text without byte >= 0x80, or wide units).
template <class T>
struct qSFontLayoutUnits
{
    T const* m_pText;
    unsigned int Next(unsigned int a_u) const { return _qFontLayoutCode(m_pText[a_u]); }
    unsigned int At(unsigned int a_u) const { return _qFontLayoutCode(m_pText[a_u]); }
};

// UTF-8 decoded as the layout walks, without a wide copy: character u's code
// is kept so the break search and justification can look back, and the walk
// can resume after a break without decoding again. Decoding ends (code 0) at
// the end or at the first malformed sequence, as the wide conversion does.
qCTVector<unsigned int> g_vFontLayoutUtf8Codes;

struct qSFontLayoutUtf8
{
    unsigned char const* m_pByte;
    unsigned int* m_puCodes;
    unsigned int m_uDecoded = 0;
    unsigned int Next(unsigned int a_u)
    {
        if (a_u < m_uDecoded)
            return m_puCodes[a_u];
        unsigned int const uCode = qFontDecodeUtf8(m_pByte);
        m_puCodes[m_uDecoded++] = uCode;
        return uCode;
    }
    unsigned int At(unsigned int a_u) const { return m_puCodes[a_u]; }
};

// Lays out at most a_uLength characters read from a_rSource. tbPlain: no
// modifier and no wrapping, so the bookkeeping only those need is compiled out.
template <bool tbPlain, class tSource>
unsigned int _qFontLayoutAs(qCFont const& a_roFont, qC2dUvRect* a_pRects, tSource& a_rSource, unsigned int a_uLength,
                          float a_fX, float a_fY, qCFontDrawSettings const& a_roSettings)
{
    qCBmFont const& rBm = a_roFont.m_oBmFont;
    float const fScale = a_roSettings.m_fScale;
    float const fWrap = a_roSettings.m_fWrapWidth;
    bool const bWrap = !tbPlain && fWrap != qCFontDrawSettings::c_fNoWrap;
    float const fLineAdvance = a_roFont.GetLineHeightF() * fScale;
    qITextDrawRectModifier* const pModifier = a_roSettings.m_pModifier;
    if (g_vFontLayoutQuadOf.GetLength() < a_uLength)
        g_vFontLayoutQuadOf.SetLength(a_uLength, false);
    unsigned int* const puQuadOf = g_vFontLayoutQuadOf.m_ptData;

    qS2dUvRectModifierInfo oInfo;
    oInfo.m_fLineHeight = a_roFont.GetLineHeightF();
    oInfo.m_fScale = fScale;
    oInfo.m_cColor = a_roSettings.m_cColor;
    if (!tbPlain && pModifier)
        pModifier->TextStart(oInfo);

    float const fX0 = a_fX;
    float fX = a_fX;
    float fY = a_fY;
    unsigned int uCount = 0;
    unsigned int uLineStart = 0;
    unsigned int uLineFirstQuad = 0;   // quads before it belong to earlier lines
    unsigned int uRuns = 0;
    bool bPreviousBreakable = false;
    auto const IsBreakable = [&](unsigned int a_u) { return qFontIsBreakable(a_rSource.At(a_u)); };
    auto const NewLine = [&](unsigned int a_uStart) {
        fY += fLineAdvance;
        fX = fX0;
        uRuns = 0;
        uLineStart = a_uStart;
        uLineFirstQuad = uCount;
    };

    for (unsigned int u = 0; u < a_uLength; ++u)
    {
        unsigned int const uChar = a_rSource.Next(u);
        if constexpr (!tbPlain)
            puQuadOf[u] = c_uFontLayoutNoQuad;
        if (uChar == 0)
            break;
        if (uChar == '\n')
        {
            ++oInfo.m_uLine;
            NewLine(u + 1);
            continue;
        }
        if constexpr (!tbPlain)
        {
            bool const bBreakable = qFontIsBreakable(uChar);
            uRuns += bBreakable && (u == uLineStart || !bPreviousBreakable);
            bPreviousBreakable = bBreakable;
        }
        if (uChar == '\r')
            continue;
        unsigned int uCode = uChar & 0xFFFFu;
        if (uCode == 0)
            continue;
        oInfo.m_uCodePoint = uCode;
        if (!tbPlain && pModifier && !pModifier->AcceptRect(oInfo))
            continue;
        qCBmFontChar const* const pChar = qFontLayoutGlyph(rBm, uCode);
        if (!pChar || pChar->xadvance < 0.0f)
            continue;
        qCBmFontChar const& rChar = *pChar;

        qC2dUvRect& rRect = a_pRects[uCount];
        rRect.m_av2Uvs[0] = qCVec2(rChar.uLeft, rChar.vTop);
        rRect.m_av2Uvs[1] = qCVec2(rChar.uRight, rChar.vTop);
        rRect.m_av2Uvs[2] = qCVec2(rChar.uRight, rChar.vBottom);
        rRect.m_av2Uvs[3] = qCVec2(rChar.uLeft, rChar.vBottom);
        rRect.m_fLeft = fX + rChar.xoffset * fScale;
        rRect.m_fTop = fY + rChar.yoffset * fScale;
        rRect.m_fRight = rRect.m_fLeft + rChar.width * fScale;
        rRect.m_fBottom = rRect.m_fTop + rChar.height * fScale;
        rRect.m_cColor = a_roSettings.m_cColor;
        oInfo.m_uCodePoint = uCode;
        oInfo.m_uRectCount = uCount;
        // The pen moves by the advance plus the width the modifier added. Without
        // a modifier that change is +0 and is not computed from the quad, so the
        // pen does not wait on the quad's arithmetic (same value: adding +0).
        float fStep = rChar.xadvance * fScale;
        if (!tbPlain && pModifier)
        {
            float const fBuiltWidth = rRect.m_fRight - rRect.m_fLeft;
            pModifier->ModifyRect(oInfo, rRect);
            fStep += rRect.m_fRight - rRect.m_fLeft - fBuiltWidth;
        }
        else
            fStep += 0.0f;
        if constexpr (!tbPlain)
            puQuadOf[u] = uCount;
        oInfo.m_uRectCount = ++uCount;
        fX += fStep;

        if (!bWrap || fX - fX0 <= fWrap)
            continue;
        // The line overflows at this character.
        if (u == uLineStart)
        {
            NewLine(u);
            continue;
        }
        unsigned int uBreak = c_uFontLayoutNoQuad;
        float fXKept = fX;
        unsigned int uCountKept = uCount;
        for (unsigned int k = u; k > uLineStart; --k)
        {
            if (IsBreakable(k))
            {
                uBreak = k;
                break;
            }
            if (puQuadOf[k] != c_uFontLayoutNoQuad)
            {
                qC2dUvRect const& rDropped = a_pRects[puQuadOf[k]];
                fXKept -= rDropped.m_fRight - rDropped.m_fLeft;
                uCountKept = puQuadOf[k];
            }
        }
        if (uBreak == c_uFontLayoutNoQuad)
        {
            NewLine(u);
            continue;
        }
        uCount = uCountKept;
        fX = fXKept;
        unsigned int const uJustifyRuns = uRuns > 0 ? uRuns - 1 : 0;
        if (uJustifyRuns > 0 && uLineStart != uBreak)
        {
            float const fExtra = (fWrap - (fX - fX0)) / static_cast<float>(uJustifyRuns);
            float fShift = 0.0f;
            for (unsigned int k = uLineStart; k < uBreak; ++k)
            {
                bool const bRunStart = IsBreakable(k) && (k == uLineStart || !IsBreakable(k - 1));
                if (bRunStart)
                    fShift += fExtra;
                else if (IsBreakable(k))
                    continue;   // later characters of a run stay
                unsigned int const uQuad = puQuadOf[k];
                if (uQuad == c_uFontLayoutNoQuad || uQuad < uLineFirstQuad)
                    continue;
                a_pRects[uQuad].m_fLeft += fShift;
                a_pRects[uQuad].m_fRight += fShift;
            }
        }
        oInfo.m_uRectCount = uCount;
        NewLine(uBreak + 1);
        u = uBreak;   // the loop goes on after the breakable character
    }
    if (!tbPlain && pModifier)
        pModifier->TextEnd(oInfo);
    return uCount;
}

template <class tSource>
unsigned int _qFontLayout(qCFont const& a_roFont, qC2dUvRect* a_pRects, tSource& a_rSource, unsigned int a_uLength,
                          float a_fX, float a_fY, qCFontDrawSettings const& a_roSettings)
{
    if (!a_roSettings.m_pModifier && a_roSettings.m_fWrapWidth == qCFontDrawSettings::c_fNoWrap)
        return _qFontLayoutAs<true>(a_roFont, a_pRects, a_rSource, a_uLength, a_fX, a_fY, a_roSettings);
    return _qFontLayoutAs<false>(a_roFont, a_pRects, a_rSource, a_uLength, a_fX, a_fY, a_roSettings);
}
} // namespace

void qCFont::BuildRects(qCTBuffer<qC2dUvRect> const& a_rvRects, unsigned int& a_ruCount, qCTStr<char> const& a_rsText,
                        float a_fX, float a_fY, qCFontDrawSettings const& a_roSettings) const
{
    unsigned int const uLength = a_rsText.GetLength();
    if (!qSUnicode::GetStringMayContainUft8(a_rsText.m_sz))
    {
        qSFontLayoutUnits<char> oUnits{a_rsText.m_sz};
        a_ruCount = _qFontLayout(*this, a_rvRects.m_ptData, oUnits, uLength, a_fX, a_fY, a_roSettings);
        return;
    }
    // No more characters than bytes.
    if (g_vFontLayoutUtf8Codes.GetLength() < uLength)
        g_vFontLayoutUtf8Codes.SetLength(uLength, false);
    qSFontLayoutUtf8 oUtf8{reinterpret_cast<unsigned char const*>(a_rsText.m_sz), g_vFontLayoutUtf8Codes.m_ptData};
    a_ruCount = _qFontLayout(*this, a_rvRects.m_ptData, oUtf8, uLength, a_fX, a_fY, a_roSettings);
}

void qCFont::BuildRects(qCTBuffer<qC2dUvRect> const& a_rvRects, unsigned int& a_ruCount,
                        qCTStr<wchar_t> const& a_rsText, float a_fX, float a_fY,
                        qCFontDrawSettings const& a_roSettings) const
{
    qSFontLayoutUnits<wchar_t> oUnits{a_rsText.m_sz};
    a_ruCount = _qFontLayout(*this, a_rvRects.m_ptData, oUnits, a_rsText.GetLength(), a_fX, a_fY, a_roSettings);
}

template <class T>
void qCFont::_DrawString(qCTStr<T> const& a_rsText, float a_fX, float a_fY,
                         qCFontDrawSettings const& a_roSettings) const
{
    if (g_oCFontvRects.GetLength() < a_rsText.GetLength())
        g_oCFontvRects.SetLength(a_rsText.GetLength(), false);
    unsigned int uCount = 0;
    BuildRects(g_oCFontvRects, uCount, a_rsText, a_fX, a_fY, a_roSettings);
    if (uCount != 0)
        if (qI2dRenderModule* const p2d = qI2dRenderModule::Get())
            p2d->Draw2DTexures(m_rPageTexture.Get(), g_oCFontvRects.m_ptData, uCount, true);
}

void qCFont::DrawString(qCTStr<char> const& a_rsText, float a_fX, float a_fY,
                        qCFontDrawSettings const& a_roSettings) const
{
    _DrawString(a_rsText, a_fX, a_fY, a_roSettings);
}

void qCFont::DrawString(qCTStr<wchar_t> const& a_rsText, float a_fX, float a_fY,
                        qCFontDrawSettings const& a_roSettings) const
{
    _DrawString(a_rsText, a_fX, a_fY, a_roSettings);
}

void qCFont::BuildMesh(qSTriangleMesh& a_roMesh, qCTStr<char> const& a_rsText,
                       qCFontDrawSettings const& a_roSettings) const
{
    a_roMesh.ClearContent();
    if (g_oCFontvRects.GetLength() < a_rsText.GetLength())
        g_oCFontvRects.SetLength(a_rsText.GetLength(), false);
    unsigned int uCount = 0;
    BuildRects(g_oCFontvRects, uCount, a_rsText, 0.0f, 0.0f, a_roSettings);
    if (uCount == 0)
        return;
    qSVertex* pVertex = a_roMesh.AddBackfaceQuads(uCount);
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qC2dUvRect const& r = g_oCFontvRects[u];
        qCVec2 const av2Corner[4] = {qCVec2(r.m_fLeft, r.m_fTop), qCVec2(r.m_fRight, r.m_fTop),
                                     qCVec2(r.m_fRight, r.m_fBottom), qCVec2(r.m_fLeft, r.m_fBottom)};
        for (unsigned int k = 0; k < 4; ++k, ++pVertex)
        {
            *pVertex = qSVertex();
            pVertex->m_v3Position = qCVec3(av2Corner[k].m_fX, -av2Corner[k].m_fY, 0.0f);
            pVertex->m_v2TexCoord = r.m_av2Uvs[k];
            pVertex->m_cColor = a_roSettings.m_cColor;
        }
    }
}

namespace
{
// Breaks at spaces only: a word that no longer fits moves to a new line (the
// space before it becomes the line feed); a word wider than the line is cut.
// The pending word is the text from a_uWord to the current character. Works
// on units (bytes or wide units); a_fNext answers the code at a unit and
// moves the unit index past its character, or answers 0 where a UTF-8 text
// stops decoding (the text is then wrapped up to there).
template <class T, class tNext>
void _qFontWrap(qCBmFont const& a_roFont, qCTStr<T> const& a_rsText, qCTString<T>& a_rsOut, float a_fWidth,
                float a_fScale, tNext&& a_fNext)
{
    a_rsOut.Clear();
    unsigned int uWord = 0;
    float fCommitted = 0.0f;
    float fWord = 0.0f;
    unsigned int uLength = a_rsText.GetLength();
    for (unsigned int u = 0; u < uLength;)
    {
        unsigned int uNext = u;
        unsigned int const c = a_fNext(uNext);
        if (uNext == u)
        {
            uLength = u;
            break;
        }
        float const fAdvance = qFontAdvance(a_roFont, c) * a_fScale;
        float const fTotal = fCommitted + fWord + fAdvance;
        if (c == ' ' || c == '\n')
        {
            a_rsOut.AddRange(a_rsText, uWord, uNext - uWord);
            fCommitted = c == ' ' ? fTotal : 0.0f;
            uWord = uNext;
            fWord = 0.0f;
        }
        else if (a_fWidth >= fTotal)
            fWord += fAdvance;
        else if (fCommitted != 0.0f)
        {
            if (a_rsOut.GetLength() != 0 && a_rsOut.GetLast() == ' ')
                a_rsOut.ReduceLength(a_rsOut.GetLength() - 1);
            a_rsOut._AddChar('\n');
            fCommitted = 0.0f;
            fWord += fAdvance;
        }
        else
        {
            a_rsOut.AddRange(a_rsText, uWord, u - uWord);
            a_rsOut._AddChar('\n');
            uWord = u;
            fWord = fAdvance;
        }
        u = uNext;
    }
    a_rsOut.AddRange(a_rsText, uWord, uLength - uWord);
}

template <class T>
void _qFontWrapUnits(qCBmFont const& a_roFont, qCTStr<T> const& a_rsText, qCTString<T>& a_rsOut, float a_fWidth,
                     float a_fScale)
{
    _qFontWrap(a_roFont, a_rsText, a_rsOut, a_fWidth, a_fScale,
               [&](unsigned int& a_ru) { return _qFontLayoutCode(a_rsText.m_sz[a_ru++]); });
}
} // namespace

qCTStr<char> qCFont::ComputeWrappedText(qCTStr<char> const& a_rsText, qCTString<char>& a_rsOut, float a_fWidth,
                                        float a_fScale) const
{
    if (qFontTextFitsWidth(m_oBmFont, a_rsText, a_fScale, a_fWidth))
        return a_rsText;
    if (!qSUnicode::GetStringMayContainUft8(a_rsText.m_sz))
    {
        _qFontWrapUnits<char>(m_oBmFont, a_rsText, a_rsOut, a_fWidth, a_fScale);
        return a_rsOut;
    }
    // Valid UTF-8 re-encodes to its own bytes, so byte ranges are copied as they are.
    unsigned char const* const pBytes = reinterpret_cast<unsigned char const*>(a_rsText.m_sz);
    _qFontWrap(m_oBmFont, a_rsText, a_rsOut, a_fWidth, a_fScale, [&](unsigned int& a_ru) {
        unsigned char const* p = pBytes + a_ru;
        unsigned int const uCode = qFontDecodeUtf8(p);
        if (uCode != 0)
            a_ru = static_cast<unsigned int>(p - pBytes);
        return uCode;
    });
    return a_rsOut;
}

qCTStr<wchar_t> qCFont::ComputeWrappedText(qCTStr<wchar_t> const& a_rsText, qCTString<wchar_t>& a_rsOut,
                                           float a_fWidth, float a_fScale) const
{
    if (qFontTextFitsWidth(m_oBmFont, a_rsText, a_fScale, a_fWidth))
        return a_rsText;
    _qFontWrapUnits<wchar_t>(m_oBmFont, a_rsText, a_rsOut, a_fWidth, a_fScale);
    return a_rsOut;
}

template <class T>
void qCFont::_ComputeTextDisplay(qCTStr<T> const& a_rsText, float a_fX0, float a_fY0, float a_fX1, float a_fY1,
                                 qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                 qCFontDrawSettings const& a_roSettings, bool a_bFlipUp,
                                 qSTextDisplay& a_roDisplay) const
{
    float const fScale = a_roSettings.m_fScale;
    qCVec2 vSize(0.0f, 0.0f);
    if (a_roSettings.m_fWrapWidth != qCFontDrawSettings::c_fNoWrap)
    {
        // A wrapped text starts at the left edge: its lines are justified to the width.
        a_eHAlign = qEGfxAlign::Left;
        if (a_eVAlign != qEGfxAlign::Left)
        {
            qCTString<T> sWrapped;
            vSize = GetTextDimensionsF(ComputeWrappedText(a_rsText, sWrapped, a_fX1 - a_fX0, fScale), fScale,
                                       0xFFFFFFFFu);
        }
    }
    else if (a_eHAlign != qEGfxAlign::Left)
        vSize = GetTextDimensionsF(a_rsText, fScale, 0xFFFFFFFFu);
    else if (a_eVAlign != qEGfxAlign::Left)
        vSize.m_fY = GetTextHeightF(a_rsText) * fScale;
    float fBaseTerm = fScale * (static_cast<float>(GetBaseLine()) - GetLineHeightF());
    if (a_bFlipUp && a_fY0 >= a_fY1)
    {
        vSize.m_fY = -vSize.m_fY;
        fBaseTerm = -fBaseTerm;
    }
    switch (a_eHAlign)
    {
    case qEGfxAlign::Right: a_roDisplay.x = a_fX1 - vSize.m_fX; break;
    case qEGfxAlign::Center: a_roDisplay.x = a_fX0 + (a_fX1 - a_fX0 - vSize.m_fX) * 0.5f; break;
    default: a_roDisplay.x = a_fX0; break;
    }
    switch (a_eVAlign)
    {
    case qEGfxAlign::Right: a_roDisplay.y = a_fY1 - vSize.m_fY - fBaseTerm; break;
    case qEGfxAlign::Center: a_roDisplay.y = a_fY0 + (a_fY1 - a_fY0 - vSize.m_fY) * 0.5f; break;
    default: a_roDisplay.y = a_fY0; break;
    }
}

void qCFont::ComputeTextDisplaySettings(qCTStr<char> const& a_rsText, float a_fX0, float a_fY0, float a_fX1,
                                        float a_fY1, qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                        qCFontDrawSettings const& a_roSettings, qSTextDisplay& a_roDisplay) const
{
    _ComputeTextDisplay(a_rsText, a_fX0, a_fY0, a_fX1, a_fY1, a_eHAlign, a_eVAlign, a_roSettings, true, a_roDisplay);
}

void qCFont::ComputeTextDisplaySettings(qCTStr<wchar_t> const& a_rsText, float a_fX0, float a_fY0, float a_fX1,
                                        float a_fY1, qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                        qCFontDrawSettings const& a_roSettings, qSTextDisplay& a_roDisplay) const
{
    _ComputeTextDisplay(a_rsText, a_fX0, a_fY0, a_fX1, a_fY1, a_eHAlign, a_eVAlign, a_roSettings, true, a_roDisplay);
}

void qCFont::ComputeTextDisplaySettingsNoHack(qCTStr<char> const& a_rsText, float a_fX0, float a_fY0, float a_fX1,
                                              float a_fY1, qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                              qCFontDrawSettings const& a_roSettings,
                                              qSTextDisplay& a_roDisplay) const
{
    _ComputeTextDisplay(a_rsText, a_fX0, a_fY0, a_fX1, a_fY1, a_eHAlign, a_eVAlign, a_roSettings, false, a_roDisplay);
}
