// qFontCook: rasterises a TrueType font at one pixel height into a bitmap
// font of one page (code points 32-126, 160-255 and a few typographic signs),
// shelf-packed, white with the coverage as alpha, with whole-pixel advances and
// offsets so that text at scale 1 samples texel centres. It writes the ".fnt"
// text as the cooked file of the archive entry <archive>/<name>.fnt and the
// page as the cooked texture <name>_0.png, in a resource tree. The same input
// gives the same bytes.
//   qFontCook <resource root> <font file> <pixel height> <archive> <name>
// The name may hold folders ("Fonts/Title"): the page goes beside the font.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qFont.h"
#include "Common/Resource/qArchiveManager.h"

namespace
{
constexpr unsigned int c_uFontCookPageWidth = 256;
constexpr unsigned int c_uFontCookPadding = 1;   // keeps linear filtering from reaching a neighbour

struct qSFontCookGlyph
{
    unsigned int m_uCode = 0;
    unsigned int m_uX = 0, m_uY = 0, m_uWidth = 0, m_uHeight = 0;
    int m_iXOffset = 0, m_iYOffset = 0;
    unsigned int m_uAdvance = 0;
    std::vector<unsigned char> m_vCoverage;
};

std::vector<unsigned int> _qFontCookCodes()
{
    std::vector<unsigned int> v;
    for (unsigned int u = 32; u <= 126; ++u)
        v.push_back(u);
    for (unsigned int u = 160; u <= 255; ++u)
        v.push_back(u);
    // Dashes, quotes, the ellipsis and the euro sign.
    for (unsigned int u : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2026u, 0x20ACu})
        v.push_back(u);
    return v;
}

int _qFontCookRound(long a_i26Dot6)
{
    return static_cast<int>((a_i26Dot6 + 32) >> 6);
}

int _qFontCookFail(char const* a_szWhat, char const* a_szDetail)
{
    std::fprintf(stderr, "qFontCook: %s %s\n", a_szWhat, a_szDetail);
    return 1;
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 6)
    {
        std::fprintf(stderr, "usage: qFontCook <resource root> <font file> <pixel height> <archive> <name>\n");
        return 2;
    }
    std::string sRoot = a_aszArgv[1];
    if (sRoot.empty() || sRoot.back() != '/')
        sRoot += '/';
    int const iPixels = std::atoi(a_aszArgv[3]);
    std::string const sArchive = a_aszArgv[4];
    std::string const sName = a_aszArgv[5];
    if (iPixels < 4 || iPixels > 128)
        return _qFontCookFail("pixel height out of 4..128:", a_aszArgv[3]);

    FT_Library pLibrary = nullptr;
    FT_Face pFace = nullptr;
    if (FT_Init_FreeType(&pLibrary) != 0)
        return _qFontCookFail("cannot start FreeType", "");
    if (FT_New_Face(pLibrary, a_aszArgv[2], 0, &pFace) != 0)
        return _qFontCookFail("cannot read the font", a_aszArgv[2]);
    FT_Set_Pixel_Sizes(pFace, 0, static_cast<FT_UInt>(iPixels));
    int const iAscender = _qFontCookRound(pFace->size->metrics.ascender);
    int const iLineHeight = _qFontCookRound(pFace->size->metrics.height);
    std::string const sFamily = pFace->family_name ? pFace->family_name : "";

    // Rasterise, then pack on shelves in code order.
    std::vector<qSFontCookGlyph> vGlyphs;
    unsigned int uShelfX = 0, uShelfY = 0, uShelfHeight = 0;
    for (unsigned int const uCode : _qFontCookCodes())
    {
        if (FT_Get_Char_Index(pFace, uCode) == 0 || FT_Load_Char(pFace, uCode, FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot const pSlot = pFace->glyph;
        qSFontCookGlyph o;
        o.m_uCode = uCode;
        o.m_uWidth = pSlot->bitmap.width;
        o.m_uHeight = pSlot->bitmap.rows;
        o.m_iXOffset = pSlot->bitmap_left;
        o.m_iYOffset = iAscender - pSlot->bitmap_top;
        o.m_uAdvance = static_cast<unsigned int>(_qFontCookRound(pSlot->advance.x));
        o.m_vCoverage.resize(size_t(o.m_uWidth) * o.m_uHeight);
        for (unsigned int y = 0; y < o.m_uHeight; ++y)
            for (unsigned int x = 0; x < o.m_uWidth; ++x)
                o.m_vCoverage[size_t(y) * o.m_uWidth + x] = pSlot->bitmap.buffer[y * pSlot->bitmap.pitch + x];
        if (uShelfX + o.m_uWidth + c_uFontCookPadding > c_uFontCookPageWidth)
        {
            uShelfX = 0;
            uShelfY += uShelfHeight + c_uFontCookPadding;
            uShelfHeight = 0;
        }
        o.m_uX = uShelfX + c_uFontCookPadding;
        o.m_uY = uShelfY + c_uFontCookPadding;
        uShelfX += o.m_uWidth + c_uFontCookPadding;
        if (o.m_uHeight > uShelfHeight)
            uShelfHeight = o.m_uHeight;
        vGlyphs.push_back(std::move(o));
    }
    FT_Done_Face(pFace);
    FT_Done_FreeType(pLibrary);
    unsigned int uPageHeight = 16;
    while (uPageHeight < uShelfY + uShelfHeight + 2 * c_uFontCookPadding)
        uPageHeight *= 2;

    std::vector<unsigned char> vPixels(size_t(c_uFontCookPageWidth) * uPageHeight * 4, 0);
    for (size_t u = 0; u < vPixels.size(); u += 4)
        vPixels[u] = vPixels[u + 1] = vPixels[u + 2] = 255;
    for (qSFontCookGlyph const& o : vGlyphs)
        for (unsigned int y = 0; y < o.m_uHeight; ++y)
            for (unsigned int x = 0; x < o.m_uWidth; ++x)
                vPixels[(size_t(o.m_uY + y) * c_uFontCookPageWidth + o.m_uX + x) * 4 + 3] =
                    o.m_vCoverage[size_t(y) * o.m_uWidth + x];

    std::string const sPage = sName + "_0.png";
    std::string sText = "info face=\"" + sFamily + "\" size=" + std::to_string(iPixels) + "\n";
    char acLine[256];
    std::snprintf(acLine, sizeof(acLine), "common lineHeight=%d base=%d scaleW=%u scaleH=%u pages=1\n", iLineHeight,
                  iAscender, c_uFontCookPageWidth, uPageHeight);
    sText += acLine;
    // The font reads its page beside itself: the file name alone.
    sText += "page id=0 file=\"" + sPage.substr(sPage.find_last_of('/') + 1) + "\"\n";
    sText += "chars count=" + std::to_string(vGlyphs.size()) + "\n";
    for (qSFontCookGlyph const& o : vGlyphs)
    {
        std::snprintf(acLine, sizeof(acLine),
                      "char id=%u x=%u y=%u width=%u height=%u xoffset=%d yoffset=%d xadvance=%u page=0\n", o.m_uCode,
                      o.m_uX, o.m_uY, o.m_uWidth, o.m_uHeight, o.m_iXOffset, o.m_iYOffset, o.m_uAdvance);
        sText += acLine;
    }

    // The tree's archive of that name exists once its cooking folder does.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sCookingFolder = sRoot + "_Cooking/" + sArchive;
    if (!qCreateDirectory(qCTStr<char>(sCookingFolder.c_str()), qSDirectoryCreate::ExistingIsSuccess, true))
        return _qFontCookFail("cannot create", sCookingFolder.c_str());
    std::string const sConfig = sRoot + "EngineSettings.ini";
    g_oArchiveManager.Init(qCTStr<char>(sRoot.c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>(sConfig.c_str()));
    qCArchive* const pArchive = g_oArchiveManager.FindArchive(qCTStr<char>(sArchive.c_str()), false);
    if (!pArchive)
        return _qFontCookFail("no archive", sArchive.c_str());
    std::string const sFontName = sName + ".fnt";
    qCArchiveEntry* pFontEntry = pArchive->FindEntry(qCTStr<char>(sFontName.c_str()));
    if (!pFontEntry)
        pFontEntry = &pArchive->AddEntry(qCTStr<char>(), qCTStr<char>(sFontName.c_str()));
    if (!pArchive->FindEntry(qCTStr<char>(sPage.c_str())))
        pArchive->AddEntry(qCTStr<char>(), qCTStr<char>(sPage.c_str()));
    qCTString<char> sFontPath;
    pFontEntry->BuildCookedFileName(*qCTRegisterClass<qCFont>::MetaClass(), ".gen"_qs, "_Cooking"_qs, sFontPath);
    // A name with folders cooks into folders of the archive's cooking folder.
    if (!qCreateDirectory(qFilePath::GetDirectory(sFontPath), qSDirectoryCreate::ExistingIsSuccess, true))
        return _qFontCookFail("cannot create the folder of", sFontPath.m_sz);
    if (!qReplaceFileContent(sFontPath, sText.data(), sText.size()))
        return _qFontCookFail("cannot write", sFontPath.m_sz);
    qCResourceRef const oPage(qCTStr<char>(sArchive.c_str()), qCTStr<char>(sPage.c_str()),
                              qCTRegisterClass<qCTexture>::MetaClass(), false);
    if (!qWriteCookedTexture(oPage, qCUInt2(c_uFontCookPageWidth, uPageHeight), qSTexturePixelFormat::RGBA8,
                             vPixels.data(), vPixels.size()))
        return _qFontCookFail("cannot write the page of", sFontPath.m_sz);
    g_oArchiveManager.ShutDown();
    qCGlobalFunction::InvokeAll(false);
    std::printf("qFontCook: %zu glyphs, page %ux%u, line height %d, base %d\n", vGlyphs.size(), c_uFontCookPageWidth,
                uPageHeight, iLineHeight, iAscender);
    return 0;
}
