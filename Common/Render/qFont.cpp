// The font resource: loading its files (and its language's variant), the
// page texture, and the text metrics, shortening and hit tests.
#include "Common/Render/qFont.h"

#include <algorithm>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Render/qFont_local.h"
#include "Common/Resource/qArchiveManager.h"

qIMPLEMENT_CLASS(qCFont);

qCTLibrary<qCFont> g_oFontLibrary;
qCTGlobalResourceRef<qCFont, 0> g_oDefaultFont("ui", "SystemFont.fnt");
// These endings serve twice: _Load recognises the binary form by one, and BuildLangFileName
// appends the language ones.
qCTStr<char> const c_sFontCookingVariantBmText = ".fnt"_qs;
qCTStr<char> const c_sFontCookingVariantBmTextLang = ".fntl"_qs;
qCTStr<char> const c_sFontCookingVariantBmBinary = ".fnb"_qs;
qCTStr<char> const c_sFontCookingVariantBmBinaryLang = ".fnbl"_qs;
qCTStr<char> const qCFont::mc_sDefaultShortening = "..."_qs;

void qCFont::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Font"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/font-16.png"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.fnt;*.bft;*.bmf"_qs);
}

// The notifier holds a pointer to this font, so it must go before the object does. The kind may
// have been removed earlier, hence the existence test.
qCFont::~qCFont()
{
    if (m_bLanguageNotifier && qLocal::IsKindExisting(m_sLocalKind))
        qLocal::RemoveKindLanguageChangeNotifier(m_sLocalKind,
                                                 qTLanguageChangeCall(this, &qCFont::_LanguangeChanged));
}

// Loading.

qCTResourcePtr<qCFont> qCFont::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCFont> pFont;
    g_oFontLibrary.RequestResource(a_roRef, a_roRequest, pFont, nullptr);
    return pFont;
}

bool qCFont::LoadFromEntry()
{
    return _Load(GetArchiveEntry().m_sSourcePath);
}

bool qCFont::LoadFromCooking(qCTStr<char> const& a_rsPath)
{
    return _Load(a_rsPath);
}

// The flag is set first, so it stays set even when no file is found. The result of _Load is
// dropped; after a failed load the glyph set is empty.
void qCFont::LoadDefault()
{
    m_bDefaultLoaded = true;
    if (g_sArchiveManagerResourceRootDirectory.GetLength() == 0 && g_oArchiveManager.GetArchivesCount() == 0)
        return;
    qCTString<char> sPath;
    g_oDefaultFont.GetSourceFilePath(sPath);
    if (sPath.GetLength() == 0 || !qFile::GetFileExists(sPath))
    {
        // Forgets the source path that does not exist; if no archive entry is found either, the
        // path stays empty and nothing is loaded.
        sPath.Clear();
        qCResourceRef const oRef(g_oDefaultFont.m_sArchiveId, g_oDefaultFont.m_sStreamId,
                                 qCTRegisterClass<qCFont>::MetaClass());
        if (qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef))
            pEntry->BuildCookedFileName(*qCTRegisterClass<qCFont>::MetaClass(), ".gen"_qs, "_Cooking"_qs, sPath);
    }
    if (sPath.GetLength() != 0)
        _Load(sPath);
}

void qCFont::Unload()
{
    m_oBmFont.Clear();
    // The pointer is taken before the reference is dropped, because the flush below still has to
    // name the texture.
    qCTexture* const pTexture = m_rPageTexture.Get();
    m_rPageTexture._Set(nullptr);
    if (pTexture)
        g_oTextureLibrary.FlushFileResource(*pTexture);
    qIResource::Unload();
}

// With a language symbol of "fr", "ui/Title.fnt" in text form becomes "ui/Title.fr.fntl". A path
// without a dot is kept whole as the stem. a_rsOut is cleared before a_rsPath is read, so the two
// must not share storage.
void qCFont::BuildLangFileName(qCTStr<char> const& a_rsPath, qSLanguage::EType a_eLanguage, bool a_bBinary,
                               qCTString<char>& a_rsOut)
{
    qCTStr<char> const sDot = a_rsPath.FindLast('.');
    unsigned int const uStem = sDot.GetLength() ? a_rsPath.GetLength() - sDot.GetLength() : a_rsPath.GetLength();
    a_rsOut.Clear();
    a_rsOut.AddRange(a_rsPath, 0, uStem);
    a_rsOut._AddChar('.');
    a_rsOut._AddStr(qSLanguage::GetSymbol(a_eLanguage));
    a_rsOut._AddStr(a_bBinary ? c_sFontCookingVariantBmBinaryLang : c_sFontCookingVariantBmTextLang);
}

bool qCFont::_Load(qCTStr<char> const& a_rsPath)
{
    // A cooked copy keeps its source's form: the entry's name tells it too.
    bool const bBinary = a_rsPath.EndsWith(c_sFontCookingVariantBmBinary)
                         || qCTStr<char>(GetArchiveEntry().GetName()).EndsWith(c_sFontCookingVariantBmBinary);
    // The kind is detected once and kept for later loads; the flag keeps a reload from registering
    // the notifier a second time.
    if (m_sLocalKind.GetLength() == 0)
    {
        qLocal::DetectRegisteredKindFromFileName(a_rsPath, m_sLocalKind, qCTStr<char>());
        if (m_sLocalKind.GetLength() != 0 && !m_bLanguageNotifier)
        {
            qLocal::AddKindLanguageChangeNotifier(m_sLocalKind, qTLanguageChangeCall(this, &qCFont::_LanguangeChanged));
            m_bLanguageNotifier = true;
        }
    }
    if (m_sLocalKind.GetLength() != 0)
    {
        qSLanguage::EType const eLanguage = qLocal::GetKindCurrentLanguage(m_sLocalKind);
        if (eLanguage < qSLanguage::None)
        {
            qCTString<char> sLanguagePath;
            BuildLangFileName(a_rsPath, eLanguage, bBinary, sLanguagePath);
            // A missing variant falls back to the plain file below, but a variant that exists and
            // fails to load makes the whole load fail.
            if (qFile::GetFileExists(sLanguagePath))
                return _LoadBmf(sLanguagePath, bBinary);
        }
    }
    return _LoadBmf(a_rsPath, bBinary);
}

// Loads the glyphs first, since the page's file name comes from them unless the font belongs to
// the default archive. On failure the glyphs are cleared and the page reference is left as it was.
bool qCFont::_LoadBmf(qCTStr<char> const& a_rsPath, bool a_bBinary)
{
    if (!(a_bBinary ? m_oBmFont.LoadFromBinary(a_rsPath) : m_oBmFont.LoadFromText(a_rsPath)))
    {
        m_oBmFont.Clear();
        return false;
    }
    qCTString<char> sPage;
    qCTStr<char> sArchive = GetArchiveId();
    if (sArchive.Equals(g_DefaultArchiveId))
    {
        // The system font loaded by default: its page is the cooked one of "ui".
        sArchive = g_oDefaultFont.m_sArchiveId;
        sPage = g_oDefaultFont.m_sStreamId;
        // Turns "SystemFont.fnt" into "SystemFont_0.png".
        sPage.ReplaceEndIfIs(c_sFontCookingVariantBmText, "_0.png"_qs);
    }
    else
    {
        // The page is looked for in the directory of the font's own stream, within the same
        // archive.
        sPage = qFilePath::GetDirectory(GetStreamId());
        sPage._AddStr(m_oBmFont.m_sPageFile);
    }
    m_rPageTexture = qCTexture::Request(qCResourceRef(sArchive, sPage, qCTRegisterClass<qCTexture>::MetaClass()),
                                        qCTexture::RqFont);
    // Needs the page requested just above, as its size scales the coordinates. Glyphs read from
    // the binary form keep the coordinates they were loaded with.
    if (!a_bBinary)
        RecomputeFontUv();
    return true;
}

// The arguments can be ignored: _Load asks for the kind's current language itself.
void qCFont::_LanguangeChanged(qCTStr<char> const&, qSLanguage::EType, qSLanguage::EType)
{
    ForceDiskReload();
}

void qCFont::RecomputeFontUv()
{
    qCTexture const* const pPage = m_rPageTexture.Get();
    // Without a page there is no size to divide by, so the glyphs keep their present coordinates.
    if (!pPage)
        return;
    qCVec2 const vReciprocal(pPage->GetInvWidth(), pPage->GetInvHeight());
    for (qCBmFontChar& rChar : m_oBmFont.m_vChars)
        rChar.ComputeUv(vReciprocal);
}

// Metrics.

float qCFont::GetCharWidthF(unsigned int a_uCode) const
{
    return qFontAdvance(m_oBmFont, a_uCode);
}

float qCFont::GetStringWidthF(qCTStr<char> const& a_rsText, float a_fScale) const
{
    float fSum = 0.0f;
    // The callback returns true to go on to the next character; _qFontMeasure returns false to
    // stop early.
    qFontForEachCode(a_rsText, [&](unsigned int a_uCode) {
        fSum += qFontAdvance(m_oBmFont, a_uCode);
        return true;
    });
    return fSum * a_fScale;
}

namespace
{
// The widest line, the last line and the line feeds over at most a_uMax characters.
struct qSFontTextMeasure
{
    float m_fWidest = 0.0f;
    float m_fLine = 0.0f;
    unsigned int m_uLineFeeds = 0;
};

// With advances a=10, b=12 and c=8, "ab\nc" gives a widest line of 22, a last line of 8 and one
// line feed. At scale 1 and a line height of 20, the dimensions are (22, 40) and the caret is at
// (8, 40).
template <class T>
qSFontTextMeasure _qFontMeasure(qCFont const& a_roFont, qCTStr<T> const& a_rsText, unsigned int a_uMax)
{
    qSFontTextMeasure o;
    unsigned int uCount = 0;
    qFontForEachCode(a_rsText, [&](unsigned int a_uCode) {
        // Tested before the character is measured, so a limit of 0 measures nothing, though the
        // callers still report the height of one line.
        if (uCount++ >= a_uMax)
            return false;
        if (a_uCode == '\n')
        {
            ++o.m_uLineFeeds;
            o.m_fLine = 0.0f;
        }
        else if (a_uCode != '\r')
        {
            o.m_fLine += qFontAdvance(a_roFont.m_oBmFont, a_uCode);
            // Updated at each character rather than at line feeds, so a last line without a line
            // feed counts too.
            o.m_fWidest = std::max(o.m_fWidest, o.m_fLine);
        }
        return true;
    });
    return o;
}

// Goes through units without decoding them; this works for UTF-8 because a line feed byte does not
// occur inside a multi-byte sequence.
template <class T>
unsigned int _qFontCountLineFeeds(qCTStr<T> const& a_rsText)
{
    unsigned int uCount = 0;
    for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
        uCount += a_rsText[u] == '\n';
    return uCount;
}
} // namespace

qCVec2 qCFont::GetTextDimensionsF(qCTStr<char> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const
{
    qSFontTextMeasure const o = _qFontMeasure(*this, a_rsText, a_uMaxChars);
    return {o.m_fWidest * a_fScale, static_cast<float>(o.m_uLineFeeds + 1) * GetLineHeightF() * a_fScale};
}

qCVec2 qCFont::GetTextDimensionsF(qCTStr<wchar_t> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const
{
    qSFontTextMeasure const o = _qFontMeasure(*this, a_rsText, a_uMaxChars);
    return {o.m_fWidest * a_fScale, static_cast<float>(o.m_uLineFeeds + 1) * GetLineHeightF() * a_fScale};
}

// After a trailing line feed x is 0 and y already includes the new, empty line.
qCVec2 qCFont::GetTextCaretPositionF(qCTStr<char> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const
{
    qSFontTextMeasure const o = _qFontMeasure(*this, a_rsText, a_uMaxChars);
    return {o.m_fLine * a_fScale, static_cast<float>(o.m_uLineFeeds + 1) * GetLineHeightF() * a_fScale};
}

float qCFont::GetTextHeightF(qCTStr<char> const& a_rsText) const
{
    return static_cast<float>(_qFontCountLineFeeds(a_rsText) + 1) * GetLineHeightF();
}

float qCFont::GetTextHeightF(qCTStr<wchar_t> const& a_rsText) const
{
    return static_cast<float>(_qFontCountLineFeeds(a_rsText) + 1) * GetLineHeightF();
}

// Editing help.

qCTString<char> qCFont::Shorten(qCTStr<char> const& a_rsText, unsigned int a_uMaxWidth, qSFontShorteningPlace::EType,
                                qCTStr<char> const& a_rsShortening) const
{
    if (a_rsText.GetLength() == 0)
        return qCTString<char>(a_rsText);
    long long iShortening = 0;
    qFontForEachCode(a_rsShortening, [&](unsigned int a_uCode) {
        // Each width is cut to a whole number before it is added, as GetCharWidth does for the
        // text below, so both sums use the same unit.
        iShortening += static_cast<long long>(GetCharWidthF(a_uCode));
        return true;
    });
    iShortening = static_cast<long long>(static_cast<int>(iShortening));
    qCTString<wchar_t> sWide;
    qSUnicode::ConvertFromUtf8(a_rsText.m_sz, sWide);
    long long const iMax = a_uMaxWidth;
    long long iSum = 0;
    // Starting at the end means that no character is kept yet.
    unsigned int uCut = sWide.GetLength();
    bool bTail = true;
    // Walks back from the end, remembering the longest tail that fits with the shortening, until
    // the text proves too wide. With five characters of 10, a shortening of 15 and a maximum of
    // 40, the tail sums 10 and 20 fit (25 and 35), 30 does not (45), and at 50 the last two
    // characters are returned behind the shortening. Four such characters sum to 40 and come back
    // unchanged.
    for (unsigned int u = sWide.GetLength(); u-- > 0;)
    {
        iSum += GetCharWidth(static_cast<unsigned int>(sWide[u]));
        if (bTail && iSum + iShortening < iMax)
            uCut = u;
        else
            bTail = false;
        if (iSum > iMax)
        {
            qCTString<char> sOut;
            // When not even one character fits beside the shortening, the result is empty, without
            // the shortening.
            if (uCut == sWide.GetLength())
                return sOut;
            sOut._AddStr(a_rsShortening);
            qSUnicode::EncodeToUtf8(sOut, sWide + uCut);
            return sOut;
        }
    }
    return qCTString<char>(a_rsText);
}

// Returns the first character whose right edge lies beyond x: with widths of 10, x=9 gives 0 and
// x=10 gives 1. Right of the text it gives the index where the line stops, be it a line feed, the
// end or a_uMaxLength.
unsigned int qCFont::FindCharAtLinePosition(qCInt2 const& a_roPosition, qCTStr<char> const& a_rsText,
                                            unsigned int a_uMaxLength, float a_fScale) const
{
    if (a_roPosition.m_iX < 1 || a_uMaxLength == 0)
        return 0;
    float const fX = static_cast<float>(a_roPosition.m_iX);
    float fSum = 0.0f;
    for (unsigned int u = 0;; ++u)
    {
        if (u == a_uMaxLength)
            return a_uMaxLength;
        // Past the end a zero stands in, so a_uMaxLength may exceed the text's length. The
        // unsigned cast keeps bytes above 127 from turning into negative codes.
        unsigned char const c = u < a_rsText.GetLength() ? static_cast<unsigned char>(a_rsText[u]) : 0;
        if (c == '\n' || c == 0)
            return u;
        fSum += GetCharWidthF(c) * a_fScale;
        if (fX < fSum)
            return u;
    }
}

unsigned int qCFont::FindCharAtMultilinePosition(qCInt2 const& a_roPosition, qCTStr<char> const& a_rsText,
                                                 unsigned int a_uMaxLength, float a_fScale) const
{
    int const iLineHeight = static_cast<int>(GetLineHeightF() * a_fScale);
    unsigned int const uLength = std::min(a_rsText.GetLength(), a_uMaxLength);
    unsigned int uStart = 0;
    // A font without line height has one line: there is no line to count down to.
    if (iLineHeight > 0 && a_roPosition.m_iY >= iLineHeight && uLength > 0)
    {
        unsigned int uLine = static_cast<unsigned int>(a_roPosition.m_iY / iLineHeight);
        for (unsigned int u = 0; u < uLength && uLine > 0; ++u)
            if (a_rsText[u] == '\n' && --uLine == 0)
                uStart = u + 1;
        // The position is below the last line: no character is there, though a point left of the
        // text still gives its end.
        if (uLine > 0)
            return a_roPosition.m_iX >= 1 ? 0xFFFFFFFFu : uLength;
    }
    if (a_roPosition.m_iX < 1)
        return uStart;
    float const fX = static_cast<float>(a_roPosition.m_iX);
    float fSum = 0.0f;
    for (unsigned int u = uStart; u < uLength; ++u)
    {
        unsigned char const c = static_cast<unsigned char>(a_rsText[u]);
        // Right of a line that ends in a line feed, the answer is that line feed; on the last line
        // the loop runs out and the result is 0xFFFFFFFF.
        if (c == '\n')
            return u;
        if (c == 0)
            break;
        fSum += GetCharWidthF(c) * a_fScale;
        if (fSum > fX)
            return u;
    }
    return 0xFFFFFFFFu;
}
