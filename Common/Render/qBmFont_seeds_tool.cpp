// Writes the seed corpus of the bitmap font fuzz target (qBmFont_fuzz): the
// cooked system font and a small font in both forms (the binary one through
// SaveToBinary), cut at every line and every byte, and edited into the cases
// the readers refuse.
//   qBmFont_seeds <corpus folder> <cooked system font (.fnt text)>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qBmFont.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
std::string _qBmFontSeedsBinary(qCBmFont const& a_roFont, std::string const& a_sFolder)
{
    std::string const sPath = a_sFolder + "/.binary.tmp";
    if (!a_roFont.SaveToBinary(qCTStr<char>(sPath.c_str())))
        std::fprintf(stderr, "cannot write %s\n", sPath.c_str());
    std::ifstream oFile(sPath, std::ios::binary);
    std::stringstream o;
    o << oFile.rdbuf();
    std::remove(sPath.c_str());
    return o.str();
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 3)
    {
        std::fprintf(stderr, "usage: qBmFont_seeds <corpus folder> <cooked system font>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    std::stringstream oSystem;
    oSystem << std::ifstream(a_aszArgv[2], std::ios::binary).rdbuf();
    std::string const sSystem = oSystem.str();
    qCBmFont oSystemFont;
    if (!oSystemFont.LoadFromTextContent(sSystem.data(), static_cast<unsigned int>(sSystem.size())))
    {
        std::fprintf(stderr, "cannot read %s\n", a_aszArgv[2]);
        return 1;
    }
    Write(sFolder, "text-system", sSystem);
    Write(sFolder, "binary-system", _qBmFontSeedsBinary(oSystemFont, sFolder));

    std::string const sSmall = "info face=\"S\" size=8\r\n"
                               "common lineHeight=10 base=8 scaleW=64 scaleH=32 pages=1\n"
                               "page id=0 file=\"S_0.png\"\n"
                               "chars count=3\n"
                               "char id=65 x=1 y=1 width=5 height=7 xoffset=0 yoffset=1 xadvance=6 page=0\n"
                               "char id=233 x=7 y=1 width=4 height=9 xoffset=-1 yoffset=-1 xadvance=5 page=0\n"
                               "char id=128 x=12 y=1 width=6 height=7 xoffset=0 yoffset=1 xadvance=0 page=0\n"
                               "kernings count=0\n";
    Write(sFolder, "text-small", sSmall);
    unsigned int uLine = 0;
    for (size_t u = sSmall.find('\n'); u != std::string::npos; u = sSmall.find('\n', u + 1))
        Write(sFolder, "text-small-cut-line-" + std::to_string(++uLine), sSmall.substr(0, u));
    for (size_t u = 0; u < sSmall.size(); u += 7)
        Write(sFolder, "text-small-cut-" + std::to_string(u), sSmall.substr(0, u));
    struct
    {
        char const* m_szName;
        char const* m_szFrom;
        char const* m_szTo;
    } const aEdits[] = {
        {"negative-count", "chars count=3", "chars count=-3"},
        {"huge-count", "chars count=3", "chars count=2147483647"},
        {"count-past-a-million", "chars count=3", "chars count=1000001"},
        {"negative-id", "char id=65 ", "char id=-65 "},
        {"huge-id", "char id=128 ", "char id=2147483647 "},
        {"id-past-unicode", "char id=128 ", "char id=1114112 "},
        {"two-page-lines", "chars count=3", "page id=1 file=\"S_1.png\"\nchars count=3"},
        {"no-file-key", "page id=0 file=\"S_0.png\"", "page id=0"},
        {"empty-file-key", "file=\"S_0.png\"", "file="},
        {"eight-values", " page=0\nchar id=233", "\nchar id=233"},
        {"long-line", "info face=\"S\"", "info face=\"SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"
                                         "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS\""},
    };
    for (auto const& rEdit : aEdits)
        Write(sFolder, std::string("text-") + rEdit.m_szName, Replace(sSmall, rEdit.m_szFrom, rEdit.m_szTo));
    Write(sFolder, "text-line-over-1000", std::string(1500, 'x') + "\n" + sSmall.substr(sSmall.find('\n') + 1));

    qCBmFont oSmall;
    oSmall.LoadFromTextContent(sSmall.data(), static_cast<unsigned int>(sSmall.size()));
    for (qCBmFontChar& r : oSmall.m_vChars)
        r.ComputeUv(qCVec2(1.0f / 64.0f, 1.0f / 32.0f));
    std::string const sBinary = _qBmFontSeedsBinary(oSmall, sFolder);
    Write(sFolder, "binary-small", sBinary);
    // Every byte through the header and the glyphs, then every word of the table.
    for (size_t u = 0; u < sBinary.size(); u += u < 200 ? 1 : 4)
        Write(sFolder, "binary-small-cut-" + std::to_string(u), sBinary.substr(0, u));
    // The glyph count follows the header (8 bytes) and the body's seven words.
    size_t const uGlyphCount = 8 + 7 * 4;
    std::string s = sBinary;
    SetWord(s, uGlyphCount, 1000001);
    Write(sFolder, "binary-count-past-a-million", s);
    s = sBinary;
    SetWord(s, uGlyphCount, 0xFFFFFFFFu);
    Write(sFolder, "binary-count-all-ones", s);
    // An older headed vector: the mark, a class name, two words, then the count; an end mark after.
    s = sBinary.substr(0, uGlyphCount) + Word(0xAABB1111u) + Word(13) + "qISerializable" + Word(1) + Word(2)
        + sBinary.substr(uGlyphCount);
    Write(sFolder, "binary-headed-vector-no-end", s);
    size_t const uTable = uGlyphCount + 4 + 3 * 52;
    s = sBinary.substr(0, uGlyphCount) + Word(0xAABB1111u) + Word(5) + "qCFoo" + Word(1) + Word(2) + Word(5) + "qCBar"
        + Word(3) + Word(4) + sBinary.substr(uGlyphCount, uTable - uGlyphCount) + Word(0) + sBinary.substr(uTable);
    Write(sFolder, "binary-headed-vector", s);
    // A table entry past the three glyphs (code 65's).
    s = sBinary;
    SetWord(s, uTable + 4 + 65 * 4, 3);
    Write(sFolder, "binary-index-past-glyphs", s);
    // Older bodies: version 1 (no extremes, no page name) and 0.
    s = sBinary;
    SetWord(s, 8, 1);
    Write(sFolder, "binary-version-1", s);
    s = sBinary;
    SetWord(s, 8, 0);
    Write(sFolder, "binary-version-0", s);
    return 0;
}
