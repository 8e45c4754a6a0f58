// The text part: its string, variables, words, layout, drawing and file part.
#include "K/KModules/KGL/2d/IKText2d.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dFont.h"

// Turns a string into words placed in a box and draws them with a font and brush. Setting a
// localized text runs a fixed chain: copy, replace variables, cut into words, lay out; each step
// works on what the one before left in the shared text table. Layout stores a position and line
// number per word, which drawing reads together with the scroll state. Changes of font, size or
// box therefore have to lay out again before the next drawing. Loading only restores the data and
// cuts the words; the font pointer is fetched later by slot number.
float K2dAspect()
{
    CManager2d const* pManager = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr;
    return pManager ? pManager->m_fAspect : 0.0f;
}

Lt2dFont* K2dFontOfSlot(int32_t a_i32Id)
{
    CManager2d const* pManager = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr;
    // The sign is tested before the cast, since -1 stands for no font and would turn into a huge
    // slot number.
    return pManager && a_i32Id >= 0 ? pManager->GetFontById(static_cast<unsigned>(a_i32Id)) : nullptr;
}

char const* K2dFontText(Lt2dFont const* a_pFont, uint16_t const* a_pText, char* a_pOut)
{
    bool const bWide = a_pFont && (a_pFont->fontFlags & lt2dFontUnicode);
    uint32_t u = 0;
    // At most 349 units are converted, so the wide form with its two-byte terminator fills at most
    // 700 bytes, the size callers provide.
    for (; u + 1 < IKText2d::c_u32MaxUnits && a_pText[u]; ++u)
    {
        if (bWide)
        {
            // Low byte first, then high byte: unit 0x0141 is stored as 0x41, 0x01.
            a_pOut[2 * u] = static_cast<char>(a_pText[u] & 0xFF);
            a_pOut[2 * u + 1] = static_cast<char>(a_pText[u] >> 8);
        }
        else
        {
            // A one-byte font cannot show units from 0x100 up, so they become question marks and
            // the character count stays the same.
            a_pOut[u] = static_cast<char>(a_pText[u] < 0x100 ? a_pText[u] : '?');
        }
    }
    a_pOut[bWide ? 2 * u : u] = 0;
    if (bWide)
    {
        a_pOut[2 * u + 1] = 0;
    }
    return a_pOut;
}

namespace text2d
{
// The height that a size factor of 1 gives. SetFontId and SetTextSize multiply it by the factor;
// RecursiveNodeReach divides by it to get the factor back.
float FontUnitHeight(Lt2dFont const* a_pFont)
{
    return Lt2dFontGetHeight(a_pFont) * (1.0f / 512.0f);
}

// Rounded half away from zero; 0 for a negative or undefined count, whose
// conversion to unsigned would be meaningless.
uint32_t VisibleLines(float a_fSize, float a_fGap, float a_fUsable)
{
    // Written as negated comparisons so that NaN is turned away too.
    if (!(a_fSize > 0.0f) || !(a_fSize + a_fGap > 0.0f))
    {
        return 0;
    }
    // n lines take n sizes but only n - 1 gaps, so one gap is added before dividing. With size
    // 0.1, gap 0.02 and usable height 0.34 this is 0.36 / 0.12 = 3 lines.
    float const fLines = std::round((a_fGap + a_fUsable) / (a_fSize + a_fGap));
    if (!(fLines >= 0.0f))
    {
        return 0;
    }
    // 4294967040 is the largest float below 2^32; from there on the count saturates, because
    // converting a float of 2^32 or more to uint32_t is undefined.
    return fLines >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(fLines);
}
}  // namespace text2d

// The brush is the one resource owned here; the font and the localization manager are only pointed
// to.
IKText2d::~IKText2d()
{
    if (m_pBrush)
    {
        Lt2dBrushDestroy(m_pBrush);
    }
}

unsigned IKText2d::FreeMemoryText2D()
{
    if (m_pBrush)
    {
        Lt2dBrushDestroy(m_pBrush);
    }
    // Cleared so that neither the destructor nor a second call destroys the same brush again.
    m_pBrush = nullptr;
    m_pLocManager = nullptr;
    m_vBoxSize = CVector2{};
    m_u32VisibleLines = 0;
    m_i32TextId = -1;
    m_awText[0] = 0;
    m_u32TextLength = 0;
    m_u32WordCount = 0;
    m_i32FontId = -1;
    m_pFont = nullptr;
    m_fFontSize = m_fSpaceWidth = 0.0f;
    m_Color = m_HighlightColor = CColor{};
    m_u32VarCount = 0;
    m_fSizeFactor = m_fLineSpacing = 0.0f;
    m_u8HAlign = 0;
    m_u8VAlign = 3;
    m_bAutoSize = false;
    m_u32FirstVisibleLine = 0;
    m_fScrollPeriod = m_fScrollTimer = 0.0f;
    return 0xFFFFFFFFu;
}

// ---- Content -------------------------------------------------------------------------------

void IKText2d::CopyText(uint16_t const* a_pText)
{
    // Longer strings keep what the table holds.
    uint32_t u = 0;
    // Leaves room for the terminator, so at most 349 units are kept; a null pointer gives an empty
    // text.
    for (; u + 1 < c_u32MaxUnits && a_pText && a_pText[u]; ++u)
    {
        m_awText[u] = a_pText[u];
    }
    m_awText[u] = 0;
    m_u32TextLength = u;
}

// Works in two passes: the first finds the '%' pairs, the second builds the result in a separate
// table, since a value may be longer than its name. If N has the value 42, "Hi %N%!" becomes "Hi
// 42!" and the variable's position is 3.
void IKText2d::ReplaceVariables()
{
    // Closed '%' pairs, at most ten; an unclosed one, and any beyond the tenth, stay text.
    uint32_t au32Open[c_u32MaxVars], au32Close[c_u32MaxVars];
    uint32_t u32Vars = 0;
    bool bOpen = false;
    for (uint32_t u = 0; u < m_u32TextLength && u32Vars < c_u32MaxVars; ++u)
    {
        if (m_awText[u] != '%')
        {
            continue;
        }
        if (bOpen)
        {
            au32Close[u32Vars++] = u;
        }
        else
        {
            // The count grows only when a pair closes, so an opening without a partner is never
            // used by the second pass.
            au32Open[u32Vars] = u;
        }
        bOpen = !bOpen;
    }
    if (u32Vars == 0)
    {
        m_u32VarCount = 0;
        return;
    }
    uint16_t awResult[c_u32MaxUnits];
    uint32_t u32Out = 0;
    auto const put = [&](uint16_t a_w) {
        if (u32Out + 1 < c_u32MaxUnits)  // the result is cut to the table
        {
            awResult[u32Out++] = a_w;
        }
    };
    uint32_t u32Var = 0;
    for (uint32_t u = 0; u < m_u32TextLength; ++u)
    {
        if (u32Var < u32Vars && u == au32Open[u32Var])
        {
            char szName[CLocManager::c_u32MaxName + 2];
            uint32_t const u32NameLength = au32Close[u32Var] - u - 1;
            // Stays at this value when the name is too long, there is no manager or the name is
            // unknown; the pair then vanishes from the text but still counts as a variable.
            uint32_t u32Index = c_u32LocNoText;
            if (u32NameLength <= CLocManager::c_u32MaxName && m_pLocManager)
            {
                for (uint32_t n = 0; n < u32NameLength; ++n)
                {
                    szName[n] = static_cast<char>(m_awText[u + 1 + n]);
                }
                szName[u32NameLength] = 0;
                u32Index = m_pLocManager->GetVarIndex(szName);
            }
            // Taken from the output, not the source, and before the value is put there, so it is
            // the offset of the value's first character in the finished text.
            m_au16VarPos[u32Var] = static_cast<uint16_t>(u32Out);
            if (u32Index != c_u32LocNoText)
            {
                char szValue[16];
                // Sixteen bytes are enough for the longest 32-bit value, "-2147483648", which
                // takes eleven characters and a terminator.
                std::snprintf(szValue, sizeof szValue, "%d", static_cast<int>(m_pLocManager->GetVarValue(u32Index)));
                for (char const* p = szValue; *p; ++p)
                {
                    put(static_cast<uint16_t>(*p));
                }
            }
            // Jumps to the closing '%'; the loop's own increment then steps past it.
            u = au32Close[u32Var];
            ++u32Var;
            continue;
        }
        put(m_awText[u]);
    }
    awResult[u32Out] = 0;
    std::memcpy(m_awText, awResult, (u32Out + 1) * sizeof(uint16_t));
    m_u32TextLength = u32Out;
    m_u32VarCount = u32Vars;
}

// Cuts in place by overwriting each space with a terminator, so offsets into the text stay valid.
// "Go on" becomes words at 0 and 3 with a zero at 2. Two spaces in a row, or one at the end, give
// an empty word. The text length keeps counting the former spaces.
void IKText2d::CutWords()
{
    m_u32WordCount = 0;
    if (m_u32TextLength == 0)
    {
        return;
    }
    m_au16WordStart[m_u32WordCount++] = 0;
    // Past the sixtieth word the spaces stay in it.
    for (uint32_t u = 0; u < m_u32TextLength && m_u32WordCount < c_u32MaxWords; ++u)
    {
        if (m_awText[u] == ' ')
        {
            m_awText[u] = 0;
            m_au16WordStart[m_u32WordCount++] = static_cast<uint16_t>(u + 1);
        }
    }
}

// A null text only clears the id and reports failure; words and layout stay as they were.
// Otherwise variables must be replaced before the words are cut, because replacement rebuilds the
// string and moves the offsets.
bool IKText2d::InternSetText(uint16_t const* a_pText, unsigned a_uId)
{
    if (!a_pText)
    {
        m_i32TextId = -1;
        return false;
    }
    m_i32TextId = static_cast<int32_t>(a_uId);
    CopyText(a_pText);
    ReplaceVariables();
    m_bAutoSize = false;
    CutWords();
    ComputeWordsPosInBox();
    return true;
}

bool IKText2d::SetTextId(unsigned a_uId)
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnText2dSetTextId(*this, a_uId);
    }
    // Emptied before the lookup, so an id without a text leaves no words of the previous one to be
    // drawn.
    m_u32WordCount = 0;
    m_bAutoSize = false;
    m_u32VarCount = 0;
    m_i32TextId = -1;
    return InternSetText(m_pLocManager ? m_pLocManager->GetText(a_uId) : nullptr, a_uId);
}

void IKText2d::SetText(uint16_t const* a_pText)
{
    InternSetText(a_pText, 0);
    // Set after the call, which stored 0 as the id; with -1, RefreshText leaves a directly given
    // text alone.
    m_i32TextId = -1;
}

// Takes the characters as they are: no variables are replaced, so a '%' stays visible.
void IKText2d::SetText(char const* a_szText)
{
    m_u32WordCount = 0;
    m_bAutoSize = false;
    m_u32VarCount = 0;
    m_i32TextId = -1;
    uint32_t u = 0;
    for (; u + 1 < c_u32MaxUnits && a_szText && a_szText[u]; ++u)
    {
        // Goes through unsigned char so that a byte such as 0xE9 becomes 0x00E9 and is not
        // sign-extended to 0xFFE9.
        m_awText[u] = static_cast<unsigned char>(a_szText[u]);
    }
    m_awText[u] = 0;
    m_u32TextLength = u;
    CutWords();
    ComputeWordsPosInBox();
}

// Fetches the text again by its id, so that changed variable values or a changed string show up.
// Returns false for a text that was not set by id.
bool IKText2d::RefreshText()
{
    if (m_i32TextId < 0)
    {
        return false;
    }
    uint16_t const* pText = m_pLocManager ? m_pLocManager->GetText(static_cast<uint32_t>(m_i32TextId)) : nullptr;
    if (!pText)
    {
        // The id is kept, so a later refresh can bring the text back once the manager has it.
        m_awText[0] = 0;
        m_u32TextLength = 0;
        m_u32WordCount = 0;
        m_u32VarCount = 0;
        return false;
    }
    InternSetText(pText, static_cast<unsigned>(m_i32TextId));
    return true;
}

// Adds up the words, so the spaces that separated them are not counted: "Go on" gives 4, while
// m_u32TextLength is 5.
unsigned IKText2d::GetTextLength() const
{
    unsigned uLength = 0;
    for (uint32_t i = 0; i < m_u32WordCount; ++i)
    {
        for (uint16_t const* p = GetWord(i); *p; ++p)
        {
            ++uLength;
        }
    }
    return uLength;
}

void IKText2d::DestroyText()
{
    m_u32WordCount = 0;
    m_bAutoSize = false;
    m_u32VarCount = 0;
    m_i32TextId = -1;
}

// Unlike DestroyText this keeps the text id, so RefreshText can rebuild the words.
void IKText2d::DestroyWords()
{
    m_u32WordCount = 0;
    m_bAutoSize = false;
}

// ---- Font, size, colour, box -----------------------------------------------------------------

float IKText2d::WordWidth(uint16_t const* a_pWord, float a_fHeight) const
{
    char acText[2 * c_u32MaxUnits];
    return Lt2dFontGetStringWidth(m_pFont, K2dFontText(m_pFont, a_pWord, acText), a_fHeight);
}

bool IKText2d::SetFontId(unsigned a_uId)
{
    // The old font goes first, so a bad id or an empty slot leaves the text without a font rather
    // than with the former one.
    DestroyFont();
    Lt2dFont* pFont = a_uId < CManager2d::c_uFontCount ? K2dFontOfSlot(static_cast<int32_t>(a_uId)) : nullptr;
    if (!pFont)
    {
        return false;
    }
    m_i32FontId = static_cast<int32_t>(a_uId);
    m_pFont = pFont;
    // The size factor outlives a change of font, so the size follows the new font's height.
    m_fFontSize = text2d::FontUnitHeight(pFont) * m_fSizeFactor;
    ComputeWordsPosInBox();
    return true;
}

// Only forgets the font and the measures taken from it; the font is not destroyed, and the size
// factor stays for the next one.
void IKText2d::DestroyFont()
{
    m_i32FontId = -1;
    m_fFontSize = m_fSpaceWidth = 0.0f;
    m_pFont = nullptr;
}

void IKText2d::SetTextSize(float a_fFactor)
{
    // Stored even without a font; SetFontId applies it later.
    m_fSizeFactor = a_fFactor;
    if (m_pFont)
    {
        m_fFontSize = text2d::FontUnitHeight(m_pFont) * a_fFactor;
        uint16_t const awSpace[] = {' ', 0};
        // Measured here because AutoSize reads the space width through GetTextSize before any
        // layout has renewed it.
        m_fSpaceWidth = WordWidth(awSpace, m_fFontSize);
    }
    if (m_bAutoSize)
    {
        AutoSize();
    }
    else
    {
        ComputeWordsPosInBox();
    }
}

void K2dSetBrushColor(Lt2dBrush* a_pBrush, CColor a_Color)
{
    if (a_pBrush)
    {
        LwRGBA const c{a_Color.r, a_Color.g, a_Color.b, a_Color.a};
        // The same colour at all four corners gives an even fill.
        Lt2dBrushSetRGBA(a_pBrush, &c, &c, &c, &c);
    }
}

void IKText2d::SetBrushColor(CColor a_Color)
{
    K2dSetBrushColor(m_pBrush, a_Color);
}

void IKText2d::SetColor(CColor a_Color)
{
    m_Color = a_Color;
    SetBrushColor(a_Color);
}

// Measures the text as a single line with one space before the first word and one after each word,
// and one line gap above and below. Words of 0.2 and 0.3 with a space of 0.05 give a width of
// 0.65; size 0.1 with spacing 0.2 gives a height of 0.14.
void IKText2d::GetTextSize(CVector2& a_rSize) const
{
    if (!m_pFont)
    {
        a_rSize = CVector2{};
        return;
    }
    float fWidth = m_fSpaceWidth;
    for (uint32_t i = 0; i < m_u32WordCount; ++i)
    {
        fWidth += WordWidth(GetWord(i), m_fFontSize) + m_fSpaceWidth;
    }
    a_rSize = CVector2{fWidth, m_fFontSize + 2.0f * m_fLineSpacing * m_fFontSize};
}

// Fits the box to the text on one line and centres it both ways. Each layout starts afresh, so the
// last one, which sees the new box and both alignments, is the one that stays. The flag makes
// SetTextSize fit the box again.
void IKText2d::AutoSize()
{
    m_bAutoSize = false;
    GetTextSize(m_vBoxSize);
    ComputeWordsPosInBox();
    m_u8HAlign = 1;
    ComputeWordsPosInBox();
    m_u8VAlign = 1;
    ComputeWordsPosInBox();
    m_bAutoSize = true;
}

void IKText2d::Scale(CVector2 const& a_rFactor)
{
    // Ends automatic sizing, as the next SetTextSize would otherwise replace the scaled box.
    m_bAutoSize = false;
    m_vBoxSize.x *= a_rFactor.x;
    m_vBoxSize.y *= a_rFactor.y;
    ComputeWordsPosInBox();
}

void IKText2d::GetBoundingBox(CBox2D& a_rBox, CVector2 const& a_rPos, unsigned char a_u8H,
                              unsigned char a_u8V) const
{
    // Starts as a point, and each anchor code then widens its own axis; an unlisted code leaves
    // that axis without extent. Position (0.5, 0.5) with a 0.4 by 0.2 box and both codes 1 spans
    // 0.3 to 0.7 and 0.4 to 0.6.
    a_rBox = CBox2D{a_rPos.x, a_rPos.y, a_rPos.x, a_rPos.y};
    float const fW = m_vBoxSize.x, fH = m_vBoxSize.y;
    if (a_u8H == 0)
    {
        a_rBox.m_fMaxX = a_rPos.x + fW;
    }
    else if (a_u8H == 1)
    {
        a_rBox.m_fMinX = a_rPos.x - fW / 2.0f;
        a_rBox.m_fMaxX = a_rPos.x + fW / 2.0f;
    }
    else if (a_u8H == 2)
    {
        a_rBox.m_fMinX = a_rPos.x - fW;
    }
    if (a_u8V == 0)
    {
        // The position is the top edge here and y grows upwards, so the box hangs below it.
        a_rBox.m_fMinY = a_rPos.y - fH;
    }
    else if (a_u8V == 1)
    {
        a_rBox.m_fMinY = a_rPos.y - fH / 2.0f;
        a_rBox.m_fMaxY = a_rPos.y + fH / 2.0f;
    }
    else if (a_u8V == 2)
    {
        a_rBox.m_fMaxY = a_rPos.y + fH;
    }
}

// Acts on three codes: 0 lays out again, 3 fetches the text again, 6 fetches the font again. The
// first two need a_bEnabled; the font is renewed regardless of it.
void IKText2d::RecursiveNodeReach(bool a_bEnabled, unsigned char a_u8Code, void*)
{
    switch (a_u8Code)
    {
    case 0:
        if (a_bEnabled)
        {
            ComputeWordsPosInBox();
        }
        break;
    case 3:
        if (a_bEnabled)
        {
            RefreshText();
        }
        break;
    case 6:
        // Dropped before the lookup, so an empty slot leaves no stale pointer; the slot number
        // stays for a later attempt.
        m_pFont = nullptr;
        if (Lt2dFont* pFont = K2dFontOfSlot(m_i32FontId))
        {
            m_pFont = pFont;
            // The size stays: the factor follows the new font's height.
            float const fUnit = text2d::FontUnitHeight(pFont);
            if (fUnit != 0.0f)
            {
                // With size 0.1 and a new unit height of 0.05 the factor becomes 2, and
                // SetTextSize with that factor gives the same size again.
                m_fSizeFactor = m_fFontSize / fUnit;
            }
        }
        break;
    default:
        break;
    }
}

// ---- Layout and drawing ----------------------------------------------------------------------

bool IKText2d::ComputeWordsPosInBox()
{
    if (!m_pFont)
    {
        m_u32VisibleLines = 0;
        return false;
    }
    // Word widths are multiplied by 0.75 times the aspect, the same horizontal scale Render
    // applies when it draws them; the two must stay equal or lines would break in the wrong place.
    float const fA = K2dAspect(), fA2 = 0.75f * fA;
    float const f = m_fFontSize, g = m_fLineSpacing * f;
    uint16_t const awSpace[] = {' ', 0};
    float const sw = WordWidth(awSpace, f);
    m_fSpaceWidth = sw;
    // The usable height leaves out one gap at the top and one at the bottom.
    float const fHv = m_vBoxSize.y - 2.0f * g;
    m_u32VisibleLines = text2d::VisibleLines(f, g, fHv);
    float const fWb = m_vBoxSize.x * fA;
    // Distance from the box's top to the first baseline; it grows downwards and is stored as 1 -
    // y.
    float y = f + g;
    uint32_t u32Line = 0;
    uint32_t j = 0;
    // A word that does not fit even an empty line takes a line of its own and is marked; Render
    // skips marked words.
    auto const placeAlone = [&] {
        m_au8WordAlone[j] = 1;
        m_avWordPos[j] = CVector2{};
        m_au16WordLine[j] = static_cast<uint16_t>(u32Line);
        ++j;
    };
    // Each round fills one line and takes at least one word, so the loop ends.
    while (j < m_u32WordCount)
    {
        // A line starts one space in from the left edge.
        float x = fA2 * sw;
        if (fWb > x)
        {
            float r = 0.0f;
            uint32_t k = j;
            for (; k < m_u32WordCount; ++k)
            {
                // The right end if word k joins the line, with the space after it. It must stay
                // below the box width; an exact fit goes to the next line.
                float const e = x + fA2 * WordWidth(GetWord(k), f) + fA2 * sw;
                if (!(fWb > e))
                {
                    break;
                }
                m_avWordPos[k] = CVector2{x, 1.0f - y};
                m_au16WordLine[k] = static_cast<uint16_t>(u32Line);
                m_au8WordAlone[k] = 0;
                // Room left after the last word that fitted; the alignment below shares it out.
                r = fWb - e;
                x = e;
            }
            uint32_t const n = k - j;
            if (n >= 1)
            {
                for (uint32_t i = 0; i < n; ++i)
                {
                    float& rX = m_avWordPos[j + i].x;
                    switch (m_u8HAlign)
                    {
                    case 1:
                        rX += r / 2.0f;
                        break;
                    case 2:
                        rX += r;
                        break;
                    case 5:
                        // The first word stays and the last moves by the whole rest: three words
                        // with 0.3 left move by 0, 0.15 and 0.3. A single word is not moved, which
                        // also avoids dividing by zero.
                        rX += n >= 2 ? static_cast<float>(i) * r / static_cast<float>(n - 1) : 0.0f;
                        break;
                    default:
                        break;
                    }
                }
                j += n;
            }
            else
            {
                placeAlone();
            }
        }
        else
        {
            placeAlone();
        }
        y += g + f;
        ++u32Line;
    }
    float const fL = static_cast<float>(u32Line);
    // Height left over once the lines and the gaps between them are taken off. Three lines of 0.1
    // with gaps of 0.02 in a usable 0.5 leave 0.16; it turns negative when the text is taller.
    float const v = fHv - (g * (fL - 1.0f) + fL * f);
    for (uint32_t i = 0; i < m_u32WordCount; ++i)
    {
        float& rY = m_avWordPos[i].y;
        // Needs two lines, as the rest is divided by the number of gaps. With 0.16 left over,
        // three lines move down by 0, 0.08 and 0.16.
        if (m_u8VAlign == 5 && u32Line >= 2)
        {
            rY -= static_cast<float>(m_au16WordLine[i]) * v / (fL - 1.0f);
        }
        else if (m_u8VAlign == 4)
        {
            rY -= v;
        }
        else if (m_u8VAlign == 1)
        {
            rY -= v / 2.0f;
        }
    }
    // Every layout restarts the scrolling at the top line with a full period.
    m_u32FirstVisibleLine = 0;
    m_fScrollTimer = m_fScrollPeriod;
    return true;
}

bool IKText2d::Render(CVector2 const& a_rPos, float a_fAngle, unsigned char a_u8H, unsigned char a_u8V,
                      IKTime* a_pTime)
{
    if (!m_pFont)
    {
        return false;
    }
    float const fA = K2dAspect();
    float x = a_rPos.x;
    x -= a_u8H == 2 ? m_vBoxSize.x : a_u8H == 1 ? m_vBoxSize.x / 2.0f : 0.0f;
    // Word heights are stored as 1 - y, so the 1 is taken off here: at position 0.9 a baseline
    // 0.12 below the top lands at -0.1 + 0.88 = 0.78.
    float fBaseY = a_rPos.y - 1.0f;
    fBaseY += a_u8V == 2 ? m_vBoxSize.y : a_u8V == 1 ? m_vBoxSize.y / 2.0f : 0.0f;
    // The same line distance as in the layout; scrolling by one line moves the text by exactly
    // this much.
    float const fStep = (m_fLineSpacing + 1.0f) * m_fFontSize;
    Lt2dCTMPush();
    Lt2dCTMTranslate(x * fA, fBaseY);
    uint32_t u32LastLine = 0;
    uint32_t u32NextVar = 0;
    char acText[2 * c_u32MaxUnits];
    for (uint32_t i = 0; i < m_u32WordCount; ++i)
    {
        uint32_t const u32Line = m_au16WordLine[i];
        // Counted before words are skipped, because the scroll test below needs the last line of
        // the whole text.
        u32LastLine = u32Line > u32LastLine ? u32Line : u32LastLine;
        // The line is compared with the first visible one before the subtraction, which would wrap
        // around in unsigned arithmetic.
        if (m_au8WordAlone[i] || u32Line < m_u32FirstVisibleLine ||
            u32Line - m_u32FirstVisibleLine >= m_u32VisibleLines)
        {
            continue;
        }
        bool bHighlight = false;
        // Word starts and variable positions are offsets into the same text, and cutting the words
        // did not shift them, so they can be compared directly.
        if (!(m_HighlightColor == m_Color) && u32NextVar < m_u32VarCount &&
            m_au16WordStart[i] == m_au16VarPos[u32NextVar])
        {
            SetBrushColor(m_HighlightColor);
            ++u32NextVar;
            bHighlight = true;
        }
        Lt2dCTMPush();
        // Lifts the text by the lines scrolled past, so the first visible line takes the top
        // line's place: two lines of step 0.12 add 0.24.
        Lt2dCTMTranslate(m_avWordPos[i].x, static_cast<float>(m_u32FirstVisibleLine) * fStep + m_avWordPos[i].y);
        // Turned after moving to the word's place, so each word rotates about its own start and
        // not about the box.
        Lt2dCTMRotate(a_fAngle);
        Lt2dCTMScale(0.75f * fA, 1.0f);
        LwV2d anchor{0.0f, 0.0f};
        Lt2dFontShow(m_pFont, K2dFontText(m_pFont, GetWord(i), acText), m_fFontSize, &anchor, m_pBrush);
        Lt2dCTMPop();
        if (bHighlight)
        {
            SetBrushColor(m_Color);
        }
    }
    Lt2dCTMPop();
    m_fScrollTimer -= a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    if (m_fScrollTimer < 0.0f)
    {
        m_fScrollTimer = m_fScrollPeriod;
        if (u32LastLine >= m_u32FirstVisibleLine && u32LastLine - m_u32FirstVisibleLine >= m_u32VisibleLines)
        {
            ++m_u32FirstVisibleLine;
        }
    }
    return true;
}

// ---- File part -----------------------------------------------------------------------------

int IKText2d::Load(IKFile* a_pFile, ESerializationType)
{
    // The length may be -1, which is read like 0. A positive length is checked against the bytes
    // left in the file before any text is read.
    int32_t i32Length = 0;
    if (!KReadTypedReference(a_pFile, m_pLocManager, c_u32LocManagerIdent) ||
        !KFileReadExact(a_pFile, &m_vBoxSize.x, 4) || !KFileReadExact(a_pFile, &m_vBoxSize.y, 4) ||
        !KFileReadExact(a_pFile, &m_u32VisibleLines, 4) || !KFileReadExact(a_pFile, &m_i32TextId, 4) ||
        !KFileReadExact(a_pFile, &i32Length, 4) || i32Length < -1 ||
        (i32Length > 0 && KFileBytesLeft(a_pFile) < 2 * static_cast<int64_t>(i32Length)))
    {
        return 0;
    }
    // A longer text keeps what the table holds; the rest is skipped.
    uint32_t const u32Length = i32Length > 0 ? static_cast<uint32_t>(i32Length) : 0;
    uint32_t const u32Kept = u32Length < c_u32MaxUnits - 1 ? u32Length : c_u32MaxUnits - 1;
    if (!KFileReadExact(a_pFile, m_awText, 2 * u32Kept))
    {
        return 0;
    }
    // Read and dropped one by one so that the file stands at the font id afterwards.
    for (uint32_t u = u32Kept; u < u32Length; ++u)
    {
        uint16_t w;
        if (!KFileReadExact(a_pFile, &w, 2))
        {
            return 0;
        }
    }
    m_awText[u32Kept] = 0;
    m_u32TextLength = u32Kept;
    // A zero inside the stored text ends it early, so the length matches what the word functions
    // can reach.
    for (uint32_t u = 0; u < u32Kept; ++u)
    {
        if (m_awText[u] == 0)
        {
            m_u32TextLength = u;
            break;
        }
    }
    // Words are cut at the very end, so a read that fails below leaves none that refer to the
    // former text.
    m_u32WordCount = 0;
    m_u32VarCount = 0;

    LwStream* pStream = a_pFile->m_pLwStream;
    // The font id is stored both before and after the brush; this first copy is only read past,
    // and the second goes into the member.
    int32_t i32FontId = -1;
    if (!KFileReadExact(a_pFile, &i32FontId, 4) || !pStream ||
        !LwStreamFindChunk(pStream, lt2dID_BRUSH, nullptr, nullptr))
    {
        return 0;
    }
    Lt2dBrush* pBrush = Lt2dBrushStreamRead(pStream);
    if (!pBrush)
    {
        return 0;
    }
    // The old brush is released only once the new one has been read, so a failed read keeps it.
    if (m_pBrush)
    {
        Lt2dBrushDestroy(m_pBrush);
    }
    m_pBrush = pBrush;
    uint8_t au8Align[3];
    if (!KFileReadExact(a_pFile, &m_i32FontId, 4) || !KFileReadExact(a_pFile, &m_fFontSize, 4) ||
        !KFileReadExact(a_pFile, &m_fSpaceWidth, 4) || !KFileReadExact(a_pFile, &m_Color, 4) ||
        !KFileReadExact(a_pFile, &m_HighlightColor, 4) || !KFileReadExact(a_pFile, &m_fSizeFactor, 4) ||
        !KFileReadExact(a_pFile, &m_fLineSpacing, 4) || !KFileReadExact(a_pFile, au8Align, 3) ||
        !KFileReadExact(a_pFile, &m_fScrollPeriod, 4))
    {
        return 0;
    }
    m_u8HAlign = au8Align[0];
    m_u8VAlign = au8Align[1];
    m_bAutoSize = au8Align[2] != 0;
    // The file holds just the slot number. Until RecursiveNodeReach with code 6 or SetFontId
    // supplies the font, Render draws nothing and returns false.
    m_pFont = nullptr;
    m_u32FirstVisibleLine = 0;
    m_fScrollTimer = 0.0f;
    // Variables were already replaced in the saved string, so cutting is enough; positions follow
    // with the next layout.
    CutWords();
    return 1;
}

int IKText2d::Save(IKFile* a_pFile, ESerializationType)
{
    LwStream* pStream = a_pFile->m_pLwStream;
    // A brush is required, because Load fails when it finds no brush chunk.
    if (!pStream || !m_pBrush || !KWriteReference(a_pFile, m_pLocManager))
    {
        return 0;
    }
    // The string as shown: the words' terminators are spaces again.
    uint16_t awText[c_u32MaxUnits];
    std::memcpy(awText, m_awText, sizeof awText);
    // Starts at 1, since the first word has no space before it. The copy is changed and not the
    // member, whose words must stay cut for drawing.
    for (uint32_t i = 1; i < m_u32WordCount; ++i)
    {
        awText[m_au16WordStart[i] - 1] = ' ';
    }
    int32_t const i32Length = static_cast<int32_t>(m_u32TextLength);
    uint8_t const au8Align[3] = {m_u8HAlign, m_u8VAlign, static_cast<uint8_t>(m_bAutoSize ? 1 : 0)};
    // The order and sizes must match what Load reads. The chain stops at the first short write,
    // which makes the result 0.
    bool const bWritten =
        a_pFile->Write(&m_vBoxSize.x, 4) == 4 && a_pFile->Write(&m_vBoxSize.y, 4) == 4 &&
        a_pFile->Write(&m_u32VisibleLines, 4) == 4 && a_pFile->Write(&m_i32TextId, 4) == 4 &&
        a_pFile->Write(&i32Length, 4) == 4 &&
        a_pFile->Write(awText, 2 * m_u32TextLength) == 2 * m_u32TextLength &&
        a_pFile->Write(&m_i32FontId, 4) == 4 && Lt2dBrushStreamWrite(m_pBrush, pStream) != nullptr &&
        a_pFile->Write(&m_i32FontId, 4) == 4 && a_pFile->Write(&m_fFontSize, 4) == 4 &&
        a_pFile->Write(&m_fSpaceWidth, 4) == 4 && a_pFile->Write(&m_Color, 4) == 4 &&
        a_pFile->Write(&m_HighlightColor, 4) == 4 && a_pFile->Write(&m_fSizeFactor, 4) == 4 &&
        a_pFile->Write(&m_fLineSpacing, 4) == 4 && a_pFile->Write(au8Align, 3) == 3 &&
        a_pFile->Write(&m_fScrollPeriod, 4) == 4;
    return bWritten ? 1 : 0;
}
