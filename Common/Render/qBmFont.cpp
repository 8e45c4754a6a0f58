// Bitmap font glyph lookups and the ".fnt" and ".fnb" readers and writer.
#include "Common/Render/qBmFont.h"

#include <cstdio>
#include <cstring>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qStream.h"
#include "Common/Kernel/qUnicode.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qValueSerialization.h"

namespace
{
// Fallback chains are short; a bound keeps a cyclic table from spinning.
constexpr unsigned int c_uBmFontMaxFallbackSteps = 16;

// The next line of a ".fnt" text: up to the first line feed or carriage
// return, at most c_uMaxTextLine bytes (the rest of a longer line is read as
// the next one). Empty lines are passed over. False at the end.
bool _qBmFontNextLine(char const*& a_rp, char const* a_pEnd, char (&a_acLine)[qCBmFont::c_uMaxTextLine + 1])
{
    // The break that ended the previous line is still unread, so this loop swallows it, including
    // both bytes of a CR LF pair.
    while (a_rp < a_pEnd && (*a_rp == '\n' || *a_rp == '\r'))
        ++a_rp;
    if (a_rp >= a_pEnd)
        return false;
    unsigned int u = 0;
    // The limit leaves the last element of the buffer for the terminator. A line of 1500 bytes
    // comes out as 1000 bytes, then 500.
    while (a_rp < a_pEnd && u < qCBmFont::c_uMaxTextLine && *a_rp != '\n' && *a_rp != '\r')
        a_acLine[u++] = *a_rp++;
    a_acLine[u] = 0;
    return true;
}

bool _qBmFontStartsWith(char const* a_sz, char const* a_szPrefix)
{
    return std::strncmp(a_sz, a_szPrefix, std::strlen(a_szPrefix)) == 0;
}

float _qBmFontUnsigned(int a_i)
{
    // Going through unsigned makes a negative number wrap instead of staying negative: -1 becomes
    // 4294967295, which a float rounds to 4294967296.
    return static_cast<float>(static_cast<unsigned int>(a_i));
}
} // namespace

// Needs the position and size in texels to be set first. With a reciprocal width of 1/64, x=12 and
// width=6 give uLeft 0.1875 and uRight 0.28125. The text reader does not call this, while the
// binary form stores the results.
void qCBmFontChar::ComputeUv(qCVec2 const& a_vReciprocalSize)
{
    uLeft = x * a_vReciprocalSize.m_fX;
    vTop = y * a_vReciprocalSize.m_fY;
    uRight = (x + width) * a_vReciprocalSize.m_fX;
    vBottom = (y + height) * a_vReciprocalSize.m_fY;
}

void qCBmFontChar::CopyFrom(qCBmFontCharRaw const& a_roRaw)
{
    x = static_cast<float>(a_roRaw.x);
    y = static_cast<float>(a_roRaw.y);
    width = static_cast<float>(a_roRaw.width);
    height = static_cast<float>(a_roRaw.height);
    xoffset = static_cast<float>(a_roRaw.xoffset);
    yoffset = static_cast<float>(a_roRaw.yoffset);
    xadvance = static_cast<float>(a_roRaw.xadvance);
    page = a_roRaw.page;
}

// The order of the calls is the binary layout: the version word and twelve four-byte values, 52
// bytes in all. The chain stops at the first value that fails, so a failed load can leave the
// glyph partly overwritten.
bool qCBmFontChar::Serialize(qISerializer& a_roSerializer, char const*)
{
    unsigned int uVersion = 0;
    return a_roSerializer.Serialize(uVersion, "Version") && a_roSerializer.Serialize(x, "x")
           && a_roSerializer.Serialize(y, "y") && a_roSerializer.Serialize(width, "width")
           && a_roSerializer.Serialize(height, "height") && a_roSerializer.Serialize(xoffset, "xoffset")
           && a_roSerializer.Serialize(yoffset, "yoffset") && a_roSerializer.Serialize(xadvance, "xadvance")
           && a_roSerializer.Serialize(page, "page") && a_roSerializer.Serialize(uLeft, "uLeft")
           && a_roSerializer.Serialize(vTop, "vTop") && a_roSerializer.Serialize(uRight, "uRight")
           && a_roSerializer.Serialize(vBottom, "vBottom");
}

void qCBmFont::Clear()
{
    // The extremes start inverted, so the first glyph measured replaces both. A font without
    // glyphs keeps top above bottom.
    m_fCharsBottom = -3.4028235e38f;
    m_fCharsTop = 3.4028235e38f;
    m_vChars.Clear();
    m_vCharIndices.Clear();
}

bool qCBmFont::HasChar(unsigned int a_uCode) const
{
    // The order matters: the range test guards the table read, and the marker test guards GetChar,
    // which checks neither. A mapped glyph of zero advance is reported as absent here, yet
    // FindCharOrOmit still returns it.
    return a_uCode < m_vCharIndices.GetLength() && m_vCharIndices[a_uCode] != c_u32BmFontCharInvalidIndex
           && GetChar(a_uCode).xadvance != 0.0f;
}

qCBmFontChar const* qCBmFont::FindCharOrFallback(unsigned int a_uCode, qSFontCharacterFallback::EType a_eMode) const
{
    switch (a_eMode)
    {
    case qSFontCharacterFallback::Missing:
        return FindCharOrMissing(a_uCode);
    case qSFontCharacterFallback::Omit:
        return FindCharOrOmit(a_uCode);
    // Degrade lands here, and so does a value outside the enumeration.
    default:
        return FindCharOrDegrade(a_uCode);
    }
}

qCBmFontChar const* qCBmFont::FindCharOrOmit(unsigned int a_uCode) const
{
    if (a_uCode >= m_vCharIndices.GetLength() || m_vCharIndices[a_uCode] == c_u32BmFontCharInvalidIndex)
        return nullptr;
    // The pointer goes into m_vChars, so it must not be kept across a call that clears, reloads or
    // adds glyphs.
    return &GetChar(a_uCode);
}

qCBmFontChar const* qCBmFont::FindCharOrMissing(unsigned int a_uCode) const
{
    if (qCBmFontChar const* const p = FindCharOrOmit(a_uCode))
        return p;
    // Code 127 can be unmapped too, so callers have to expect null in this mode as well.
    return m_vCharIndices.GetLength() > 127 ? FindCharOrOmit(127) : nullptr;
}

qCBmFontChar const* qCBmFont::FindCharOrDegrade(unsigned int a_uCode) const
{
    // Looks up the code itself and then at most 16 fallbacks, 17 lookups in all. Zero ends the
    // chain, so asking for code 0 gives null even if the table maps it.
    for (unsigned int uStep = 0; a_uCode != 0 && uStep <= c_uBmFontMaxFallbackSteps; ++uStep)
    {
        if (qCBmFontChar const* const p = FindCharOrOmit(a_uCode))
            return p;
        a_uCode = qSUnicode::GetFallbackCharacter(a_uCode);
    }
    return nullptr;
}

void qCBmFont::AddChar(unsigned int a_uCode)
{
    if (a_uCode >= m_vCharIndices.GetLength())
    {
        // The new entries, the gap below the code included, must be marked invalid before a lookup
        // sees them. Adding code 300 to a table of 255 entries marks 255 to 300.
        unsigned int const uOld = m_vCharIndices.GetLength();
        m_vCharIndices.SetLength(a_uCode + 1, false);
        for (unsigned int u = uOld; u <= a_uCode; ++u)
            m_vCharIndices[u] = c_u32BmFontCharInvalidIndex;
    }
    // The length before the append is the index the new glyph gets, so this line has to come
    // before Add. On a remapped code the old glyph stays in m_vChars, and only the table entry
    // moves.
    m_vCharIndices[a_uCode] = m_vChars.GetLength();
    m_vChars.Add();
}

namespace
{
// The decoding callback captures nothing, so the font, the two output vectors and the running
// number reach it through its void pointer.
struct qSBmFontUnavailable
{
    qCBmFont const* m_pFont;
    qCTVector<unsigned int>* m_pvPositions;
    qCTVector<unsigned int>* m_pvCodes;
    unsigned int m_uNumber = 0;
};

void _qBmFontTestAvailable(qSBmFontUnavailable& a_ro, unsigned int a_uNumber, unsigned int a_uCode,
                           unsigned int a_uLookup)
{
    // The code reported and the code looked up are separate because the wide overload narrows the
    // latter. Results are appended as pairs, one entry in each vector, and a character that occurs
    // twice is reported twice.
    if (a_uCode == 10 || a_ro.m_pFont->HasChar(a_uLookup))
        return;
    a_ro.m_pvPositions->AddParam(a_uNumber);
    a_ro.m_pvCodes->AddParam(a_uCode);
}
} // namespace

void qCBmFont::GetUnavailableCharacters(qCTStr<char> const& a_rsText, qCTVector<unsigned int>& a_rvPositions,
                                        qCTVector<unsigned int>& a_rvCodes) const
{
    qSBmFontUnavailable o{this, &a_rvPositions, &a_rvCodes};
    qSUnicode::DecodeFromUtf8(
        a_rsText.m_sz,
        [](uint32_t a_c, void* a_p)
        {
            qSBmFontUnavailable& ro = *static_cast<qSBmFontUnavailable*>(a_p);
            // Control characters return before the number advances, so they take no position: in
            // "A", line feed, "B", the B is number 1 here but index 2 in the wide overload.
            if (a_c < 32)
                return;
            _qBmFontTestAvailable(ro, ro.m_uNumber++, a_c, a_c);
        },
        &o);
}

void qCBmFont::GetUnavailableCharacters(qCTStr<wchar_t> const& a_rsText, qCTVector<unsigned int>& a_rvPositions,
                                        qCTVector<unsigned int>& a_rvCodes) const
{
    qSBmFontUnavailable o{this, &a_rvPositions, &a_rvCodes};
    for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
    {
        unsigned int const uCode = static_cast<unsigned int>(a_rsText[u]);
        // Only the low 16 bits choose the glyph, while the whole value is reported: 0x1F600 is
        // looked up as 0xF600.
        _qBmFontTestAvailable(o, u, uCode, uCode & 0xFFFFu);
    }
}

bool qCBmFont::LoadFromText(qCTStr<char> const& a_rsPath)
{
    qCTVector<unsigned char> vContent;
    // Returns before anything is cleared, so a file that is absent or unreadable leaves the font
    // as it was. Once parsing starts, the old glyphs are gone.
    if (!qFile::GetFileExists(a_rsPath) || !qGetBinaryFileContent(a_rsPath, vContent))
        return false;
    return LoadFromTextContent(reinterpret_cast<char const*>(vContent.m_ptData), vContent.GetLength());
}

bool qCBmFont::LoadFromTextContent(char const* a_pText, unsigned int a_uSize)
{
    Clear();
    char const* p = a_pText;
    char const* const pEnd = a_pText + a_uSize;
    char acLine[c_uMaxTextLine + 1];
    // The first line is skipped unread and the second must be the "common" one. A first line over
    // c_uMaxTextLine bytes fails the load, because its remainder then arrives as the second.
    if (!_qBmFontNextLine(p, pEnd, acLine) || !_qBmFontNextLine(p, pEnd, acLine))
        return false;
    int aiCommon[5];
    if (std::sscanf(acLine, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%d", &aiCommon[0], &aiCommon[1],
                    &aiCommon[2], &aiCommon[3], &aiCommon[4])
        != 5)
        return false;
    m_uLineHeight = static_cast<unsigned int>(aiCommon[0]);
    m_uBase = static_cast<unsigned int>(aiCommon[1]);
    m_uScaleW = static_cast<unsigned int>(aiCommon[2]);
    m_uScaleH = static_cast<unsigned int>(aiCommon[3]);
    m_uPages = static_cast<unsigned int>(aiCommon[4]);

    if (!_qBmFontNextLine(p, pEnd, acLine) || !_qBmFontStartsWith(acLine, "page id="))
        return false;
    unsigned int uPageLines = 0;
    do
    {
        // The loop comes round again only for a second page line, which is refused here: the font
        // holds a single page file name.
        if (++uPageLines > 1)
            return false;
        char const* const szFile = std::strstr(acLine, "file=");
        if (!szFile)
            return false;
        // After the key and its opening quote, to the end less the closing quote.
        unsigned int const uStart = static_cast<unsigned int>(szFile - acLine) + 6;
        unsigned int const uLength = static_cast<unsigned int>(std::strlen(acLine));
        m_sPageFile.Clear();
        // For page id=0 file="S_0.png" the start is 16 and the length 24, so 7 bytes are taken:
        // S_0.png. With nothing after the equals sign the start is past the end, and the test
        // keeps the subtraction from wrapping.
        if (uStart < uLength)
            m_sPageFile = qCTStr<char>(acLine + uStart, uLength - uStart - 1);
        if (!_qBmFontNextLine(p, pEnd, acLine))
            return false;
    } while (_qBmFontStartsWith(acLine, "page id="));

    int iCount = 0;
    // The sign is tested before the cast, since a negative count would otherwise turn into a huge
    // unsigned one.
    if (std::sscanf(acLine, "chars count=%d", &iCount) != 1 || iCount < 0
        || static_cast<unsigned int>(iCount) > c_uMaxCharCount)
        return false;
    unsigned int const uCount = static_cast<unsigned int>(iCount);
    // Every char line takes at least a byte: a count the rest cannot hold fails
    // before it sizes anything.
    if (uCount > static_cast<unsigned int>(pEnd - p))
        return false;
    // All glyphs exist before the first table entry is set, so a load that fails halfway still
    // leaves each valid entry on a glyph.
    m_vChars.SetLength(uCount, true);
    // The table starts with codes 0 to 254 and grows below when a larger id turns up.
    m_vCharIndices.SetLength(255, true);
    for (unsigned int& ru : m_vCharIndices)
        ru = c_u32BmFontCharInvalidIndex;
    for (unsigned int uIndex = 0; uIndex < uCount; ++uIndex)
    {
        int ai[9];
        if (!_qBmFontNextLine(p, pEnd, acLine)
            || std::sscanf(acLine, "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=%d",
                           &ai[0], &ai[1], &ai[2], &ai[3], &ai[4], &ai[5], &ai[6], &ai[7], &ai[8])
                   != 9
            || ai[0] < 0 || static_cast<unsigned int>(ai[0]) > c_uMaxCharCode)
            return false;
        // The id is now known to be at most c_uMaxCharCode, which bounds how far one line can grow
        // the table.
        unsigned int const uId = static_cast<unsigned int>(ai[0]);
        if (uId >= m_vCharIndices.GetLength())
        {
            unsigned int const uOld = m_vCharIndices.GetLength();
            m_vCharIndices.SetLength(uId + 1, false);
            for (unsigned int u = uOld; u <= uId; ++u)
                m_vCharIndices[u] = c_u32BmFontCharInvalidIndex;
        }
        // When an id occurs twice the later line wins. The earlier glyph stays in m_vChars, out of
        // reach of lookups but still counted in the extremes.
        m_vCharIndices[uId] = uIndex;
        qCBmFontChar& rChar = m_vChars[uIndex];
        rChar.x = _qBmFontUnsigned(ai[1]);
        rChar.y = _qBmFontUnsigned(ai[2]);
        rChar.width = _qBmFontUnsigned(ai[3]);
        rChar.height = _qBmFontUnsigned(ai[4]);
        // Offsets keep their sign, as a glyph may start left of the pen or above the line's top.
        rChar.xoffset = static_cast<float>(ai[5]);
        rChar.yoffset = static_cast<float>(ai[6]);
        rChar.xadvance = _qBmFontUnsigned(ai[7]);
        rChar.page = static_cast<unsigned int>(ai[8]);
    }
    // Runs once all glyphs are filled in. Text after the counted char lines, such as kernings, is
    // not read.
    _ComputeCharsTopBottom();
    // The text form carries no scale, so one left from an earlier load is reset.
    m_fScale = 1.0f;
    return true;
}

bool qCBmFont::LoadFromBinary(qCTStr<char> const& a_rsPath)
{
    qCBinaryLoader oLoader;
    if (!oLoader.Open(a_rsPath))
    {
        // Matches what Serialize does on a failed load, so the glyphs are gone whichever step
        // fails.
        Clear();
        return false;
    }
    return Serialize(oLoader);
}

bool qCBmFont::LoadFromBinary(qIReadBinaryStream& a_roStream)
{
    qCBinaryLoader oLoader;
    if (!oLoader.Open(a_roStream))
    {
        Clear();
        return false;
    }
    return Serialize(oLoader);
}

bool qCBmFont::SaveToBinary(qCTStr<char> const& a_rsPath) const
{
    qCMemoryBinaryStream oMemory;
    {
        qCBinarySaver oSaver;
        // The body is only read from this object while saving.
        if (!oSaver.Open(oMemory) || !const_cast<qCBmFont*>(this)->Serialize(oSaver) || !oSaver.Close())
            return false;
    }
    return qReplaceFileContent(a_rsPath, oMemory.m_vContent.m_ptData, oMemory.m_vContent.GetLength());
}

bool qCBmFont::Serialize(qISerializer& a_roSerializer)
{
    if (_SerializeBody(a_roSerializer))
        return true;
    // A failed save must leave the font alone, since SaveToBinary is const and calls this on the
    // live object. After a failed load the metrics already read remain.
    if (!a_roSerializer.IsSaving())
        Clear();
    return false;
}

bool qCBmFont::_SerializeBody(qISerializer& s)
{
    // Saving writes this value, while loading replaces it with the stored one, which then selects
    // the optional parts below. The order of the calls is the file layout.
    unsigned int uVersion = c_uBinaryVersion;
    if (!s.Serialize(uVersion, "Version") || !s.Serialize(m_fScale, "Scale") || !s.Serialize(m_uBase, "Base")
        || !s.Serialize(m_uLineHeight, "LineHeight") || !s.Serialize(m_uScaleW, "ScaleW")
        || !s.Serialize(m_uScaleH, "ScaleH") || !s.Serialize(m_uPages, "Pages"))
        return false;
    // A version 0 body has two more words here. They must be consumed to reach the glyphs, and the
    // last one read stays in m_uPages.
    if (uVersion == 0 && (!s.Serialize(m_uPages, "Pages") || !s.Serialize(m_uPages, "Pages")))
        return false;
    if (!qSTSerialize<qCTVector<qCBmFontChar>>::Serialize(s, m_vChars, "Chars")
        || !qSTSerialize<qCTVector<unsigned int>>::Serialize(s, m_vCharIndices, "CharIndices"))
        return false;
    // A table entry past the glyphs would be read through by every lookup.
    if (!s.IsSaving())
        for (unsigned int const u : m_vCharIndices)
            if (u != c_u32BmFontCharInvalidIndex && u >= m_vChars.GetLength())
                return false;
    // Bodies before version 2 store no extremes, so they are worked out from the glyphs just
    // loaded.
    if (uVersion >= 2)
    {
        if (!s.Serialize(m_fCharsBottom, "CharsBottom") || !s.Serialize(m_fCharsTop, "CharsTop"))
            return false;
    }
    else if (!s.IsSaving())
        _ComputeCharsTopBottom();
    if (uVersion >= 3)
        return s.Serialize(m_sPageFile, "PageFile");
    // Without this, loading an older body into a used font would keep the previous page name.
    if (!s.IsSaving())
        m_sPageFile.Clear();
    return true;
}

void qCBmFont::_ComputeCharsTopBottom()
{
    // Starting over each time keeps values from earlier glyphs out. Offsets grow downwards, so top
    // is the smallest yoffset and bottom the largest yoffset plus height: glyphs with offset 1,
    // height 7 and offset -1, height 9 give top -1 and bottom 8.
    m_fCharsTop = 3.4028235e38f;
    m_fCharsBottom = -3.4028235e38f;
    for (qCBmFontChar const& r : m_vChars)
    {
        if (r.yoffset < m_fCharsTop)
            m_fCharsTop = r.yoffset;
        if (r.yoffset + r.height > m_fCharsBottom)
            m_fCharsBottom = r.yoffset + r.height;
    }
}
