// The default font reader: a metrics file (".met") found along the font
// path, in one of the text formats "METRICS1" (bitmap glyph boxes listed),
// "METRICS2" (bitmap glyph cells marked in the texture image) and "METRICS3"
// (outline glyphs as path commands). Names are read into bounded buffers.

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwFile.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/tool/2d/Lt2dFont.h"

namespace {

// Finds a font's metrics file along the semicolon-separated font path, picks a reader by the
// file's first line and lets it fill a new font. FontDefaultRead hands the reader a line reader
// over the open file, and the reader takes lines in order until it has what it needs. For a glyph
// it records the code at index j, which makes room in the glyph list, and only then fills that
// entry. A reader that returns false has its half-built font destroyed. The path, mask name buffer
// and code scratch array live in lt2dGlobals, so two reads must not overlap.
constexpr LwInt32 lt2dMETRICSLINE = 257;   // 256 bytes and the terminator

struct MetricsReader {
    LtFile *m_pFile;
    LwChar m_aLine[lt2dMETRICSLINE];
    // The newline stays at the end of the line, and the comparisons with "begin\n" or "METRICS1\n"
    // count on it. A line over 256 bytes arrives in pieces over several calls.
    bool Next() { return LwFgets(m_aLine, lt2dMETRICSLINE, m_pFile) != nullptr; }
};

// Returns false so that a caller can log and fail in one statement.
bool UnsupportedCode() {
    _lwdbsprintf("Unsupported character code found.");
    return false;
}

// The texture of a bitmap format into the font texture dictionary, looked up
// along the whole font path.
LwTexture *ReadFontTexture(const LwChar *pName, const LwChar *pMask) {
    // The caller's current dictionary is put back before returning, whether or not the texture was
    // read.
    LwTexDictionary *pSaved = LwTexDictionaryGetCurrent();
    LwTexDictionarySetCurrent(lt2dGlobals.fontTexDictCurrent);
    LwImageSetPath(lt2dGlobals.fontPath);
    LwTexture *pTexture = LwTextureRead(pName, pMask);
    LwTexDictionarySetCurrent(pSaved);
    return pTexture;
}

// Line "texture [mask]": false at the end of the file or on a line naming
// neither; the mask is "m" + texture when such a file is on the font path.
bool ReadTextureNames(MetricsReader &in, LwChar (&aTexture)[lt2dMETRICSLINE], const LwChar **ppMask) {
    // The mask name lives in the shared global buffer, so the pointer handed back holds only until
    // the next call overwrites it.
    LwChar *pMask = lt2dGlobals.fontNameBuffer;
    aTexture[0] = pMask[0] = '\0';
    static_assert(lt2dFONTNAMEBUFFER == 256, "the scan widths below");
    if (!in.Next() || std::sscanf(in.m_aLine, "%256s %255s", aTexture, pMask) < 1)
        return false;
    if (!pMask[0]) {
        LwChar aPath[2 * lt2dMETRICSLINE + 2];
        std::snprintf(aPath, sizeof aPath, "%sm%s", lt2dGlobals.fontPath, aTexture);
        if (LwFexist(aPath))
            std::snprintf(pMask, lt2dFONTNAMEBUFFER, "m%s", aTexture);
    }
    *ppMask = pMask[0] ? pMask : nullptr;
    return true;
}

bool ReadMetrics1(Lt2dFont *pFont, MetricsReader &in) {
    pFont->outline = 0;
    for (const LwChar *pStep : {"1...", "2...", "3...", "4...", "5...", "6...", "7...", "8..."})
        _lwdbsprintf("%s", pStep);
    LwChar aTexture[lt2dMETRICSLINE];
    const LwChar *pMask = nullptr;
    // A file that ends before naming a texture still counts as read and gives a font without
    // glyphs.
    if (!ReadTextureNames(in, aTexture, &pMask))
        return true;
    LwTexture *pTexture = ReadFontTexture(aTexture, pMask);
    if (!pTexture)
        return false;
    pFont->textures[0] = pTexture;
    LwRaster *pRaster = LwTextureGetRaster(pTexture);
    const LwReal W = pRaster ? LwReal(LwRasterGetWidth(pRaster)) : 0, H = pRaster ? LwReal(LwRasterGetHeight(pRaster)) : 0;
    // Both sizes are divisors below; a texture without a raster leaves them at 0 and is refused
    // here.
    if (!(W > 0) || !(H > 0))
        return false;
    int iBaseline = 0;
    if (!in.Next() || std::sscanf(in.m_aLine, "%d", &iBaseline) != 1)
        return false;
    LwInt32 j = 0, iLastHeight = 0;
    while (in.Next()) {
        int c, l, t, r, b;
        // %i also takes hexadecimal, so a code may be written 65 or 0x41. Lines without five
        // numbers are skipped and use up no glyph index.
        if (std::sscanf(in.m_aLine, "%i %i %i %i %i", &c, &l, &t, &r, &b) != 5)
            continue;
        if (c < 0 || c >= 0x10000)
            return UnsupportedCode();
        // Must come before the glyph is fetched, since recording the code is what grows the list
        // to hold index j.
        if (!_lt2dFontRecordCode(pFont, j, c))
            return false;
        Lt2dFontGlyph *pGlyph = _lt2dFontGlyph(pFont, j);
        // The half moves each edge to a texel centre: left 10 in a texture 256 wide gives 10.5 /
        // 256.
        pGlyph->uv[0] = (LwReal(l) + 0.5f) / W;
        pGlyph->uv[1] = (LwReal(t) + 0.5f) / H;
        pGlyph->uv[2] = (LwReal(r) + 0.5f) / W;
        pGlyph->uv[3] = (LwReal(b) + 0.5f) / H;
        pGlyph->texture = pTexture;
        pGlyph->textureIndex = 0;
        // Advance relative to the box height: a box 12 wide and 24 high gives 0.5.
        pGlyph->width = LwReal(r - l) / LwReal(b - t);
        iLastHeight = b - t;
        ++j;
    }
    pFont->glyphCount = j;
    FontCompressIndex(pFont);
    // The last box listed sets the height of the whole font, and the baseline is scaled by it: 18
    // over 24 gives 0.75.
    pFont->height = LwReal(iLastHeight);
    pFont->baseline = LwReal(iBaseline) / pFont->height;
    return true;
}

// The characters of the glyph cells, one UTF-8 character per cell, read
// line by line as needed. A line longer than the buffer may cut a character:
// the unread rest moves to the front and the line's next bytes follow it.
struct CellText {
    MetricsReader &m_in;
    LwChar m_aText[lt2dMETRICSLINE] = {};
    size_t m_uAt = 0;
    bool Continue() {
        size_t uRest = std::strlen(m_aText + m_uAt);
        std::memmove(m_aText, m_aText + m_uAt, uRest);
        m_aText[uRest] = '\0';
        m_uAt = 0;
        return LwFgets(m_aText + uRest, LwInt32(sizeof m_aText - uRest), m_in.m_pFile) != nullptr;
    }
    bool Take(LwInt32 *pCode) {
        // Steps over line ends and loads new lines until a character is at hand. The line is
        // copied out of the reader, because the next texture name will be read into that same
        // buffer.
        while (m_aText[m_uAt] == '\0' || m_aText[m_uAt] == '\n') {
            if (m_aText[m_uAt] == '\0' || m_aText[m_uAt + 1] == '\0') {
                if (!m_in.Next())
                    return false;
                std::memcpy(m_aText, m_in.m_aLine, sizeof m_aText);
                m_uAt = 0;
            } else {
                ++m_uAt;
            }
        }
        LwInt32 iLength;
        FontDecodeUTF8(pCode, reinterpret_cast<const LwUInt8 *>(m_aText + m_uAt), &iLength);
        const size_t uLine = std::strlen(m_aText);
        // Only a full buffer without a newline can have cut a character. Any other undecodable
        // byte fails at once.
        if (iLength < 1 && uLine == sizeof m_aText - 1 && m_aText[uLine - 1] != '\n' && Continue())
            FontDecodeUTF8(pCode, reinterpret_cast<const LwUInt8 *>(m_aText), &iLength);
        if (iLength < 1 || *pCode > 0xFFFF)
            return false;
        m_uAt += size_t(iLength);
        return true;
    }
};

bool ReadMetrics2(Lt2dFont *pFont, MetricsReader &in) {
    pFont->outline = 0;
    pFont->fontFlags |= lt2dFontUnicode;
    LwInt32 j = 0;
    // Declared outside the texture loop, so characters left on a line after one texture's cells go
    // to the cells of the next.
    CellText text{in};
    bool bOk = true;
    for (LwInt32 i = 0; i < 4 && bOk; ++i) {
        LwChar aTexture[lt2dMETRICSLINE];
        const LwChar *pMask = nullptr;
        // Fewer than four textures is normal: the end of the file or a blank line ends the loop
        // with success.
        if (!ReadTextureNames(in, aTexture, &pMask))
            break;
        LwTexture *pTexture = ReadFontTexture(aTexture, pMask);
        if (!pTexture)
            return false;
        pFont->textures[i] = pTexture;
        LwRaster *pRaster = LwTextureGetRaster(pTexture);
        LwImage *pImage = pRaster ? LwImageCreate(LwRasterGetWidth(pRaster), LwRasterGetHeight(pRaster), 32) : nullptr;
        // The image is a temporary 32-bit copy in which to search for cell marks; the glyphs keep
        // pointers to the texture, not to it.
        if (!pImage || !LwImageAllocatePixels(pImage) || !LwImageSetFromRaster(pImage, pRaster)) {
            if (pImage)
                LwImageDestroy(pImage);
            return false;
        }
        int iBaseline = 0;
        bOk = in.Next() && std::sscanf(in.m_aLine, "%d", &iBaseline) == 1;
        const LwInt32 W = pImage->width, H = pImage->height;
        auto Pixel = [&](LwInt32 x, LwInt32 y) {
            LwUInt32 p;
            std::memcpy(&p, pImage->pixels + size_t(y) * size_t(pImage->stride) + 4 * size_t(x), 4);
            return p;
        };
        LwInt32 R = 0;
        if (bOk && H >= 2) {
            // The pixel at (0, 0) gives the mark colour. The row pitch R is the distance down
            // column 0 to the next pixel of that colour.
            for (LwInt32 r = 1; r < H && !R; ++r)
                R = Pixel(0, r) == Pixel(0, 0) ? r : 0;
        }
        // At least 3, so that the divisor R - 2 stays positive.
        bOk = bOk && R >= 3;
        for (LwInt32 N = 0; bOk && N < H; N += R) {
            LwInt32 S = 0;
            // Walks the marks along the top row of a band. S is the previous mark and X the next,
            // with one glyph between them; two marks side by side end the band.
            for (LwInt32 X = 1; X < W; ++X) {
                if (Pixel(X, N) != Pixel(0, 0))
                    continue;
                if (X - S == 1)
                    break;
                LwInt32 c;
                if (!text.Take(&c) || !_lt2dFontRecordCode(pFont, j, c)) {
                    bOk = UnsupportedCode();
                    break;
                }
                Lt2dFontGlyph *pGlyph = _lt2dFontGlyph(pFont, j++);
                // The box runs between the centres of the cell's outermost inner pixels. With S =
                // 0, X = 12 and R = 18 in the first band, u goes from 1.5 to 11.5 and v from 1.5
                // to 17.5 pixels, so the width is 10 / 16 = 0.625.
                pGlyph->uv[0] = (LwReal(S) + 1.5f) / LwReal(W);
                pGlyph->uv[1] = (LwReal(N) + 1.5f) / LwReal(H);
                pGlyph->uv[2] = (LwReal(X) - 0.5f) / LwReal(W);
                pGlyph->uv[3] = (LwReal(N + R) - 0.5f) / LwReal(H);
                pGlyph->texture = pTexture;
                pGlyph->textureIndex = LwUInt8(i);
                pGlyph->width = LwReal(X - S - 2) / LwReal(R - 2);
                S = X;
            }
        }
        LwImageDestroy(pImage);
        if (bOk) {
            // Each texture overwrites these, so the last one read sets them for the font.
            pFont->height = LwReal(R - 2);
            pFont->baseline = LwReal(iBaseline) / LwReal(R - 2);
        }
    }
    pFont->glyphCount = j;
    FontCompressIndex(pFont);
    return bOk;
}

bool ReadMetrics3(Lt2dFont *pFont, MetricsReader &in) {
    pFont->outline = 1;
    pFont->height = 1.0f;
    pFont->baseline = 0;
    pFont->intergapSpacing = 0;
    in.Next();   // a description line, not used
    LwInt32 w = 0, j = 0;
    Lt2dPath *pPath = nullptr;
    LwReal fAdvance = 0;
    bool bOk = true;
    while (bOk && in.Next()) {
        const LwChar *pLine = in.m_aLine;
        float f[6];
        // w is 0 between glyphs, when the next line must name a character. Its first byte is
        // skipped and the character decoded from the second; the check on that first byte keeps an
        // empty line from being read past its end.
        if (w == 0) {
            LwInt32 iLength = -1;
            if (pLine[0])
                FontDecodeUTF8(&w, reinterpret_cast<const LwUInt8 *>(pLine + 1), &iLength);
            if (iLength < 1 || w > 0xFFFF || w < 0)
                bOk = UnsupportedCode();
        } else if (std::strcmp(pLine, "begin\n") == 0) {
            // A second "begin" before "end" drops the path started so far.
            Lt2dPathDestroy(pPath);
            bOk = (pPath = Lt2dPathCreate()) != nullptr;
        } else if (std::strcmp(pLine, "end\n") == 0) {
            if (pPath)
                pPath = Lt2dPathUnlock(_lt2dPathOptimize(pPath));
            // On failure the path has not been handed over yet, so the destroy after the loop
            // still frees it.
            if (!(bOk = _lt2dFontRecordCode(pFont, j, w)))
                break;
            Lt2dFontGlyph *pGlyph = _lt2dFontGlyph(pFont, j++);
            pGlyph->path = pPath;
            pGlyph->width = fAdvance;
            // The glyph owns the path now; clearing the pointer keeps the later destroy calls off
            // it.
            pPath = nullptr;
            w = 0;
        } else if (!pPath) {
        } else if (std::sscanf(pLine, "moveto %f %f", &f[0], &f[1]) == 2) {
            Lt2dPathMoveto(pPath, f[0], f[1]);
            // The advance is the first number of the glyph's last drawing command, so a closing
            // "moveto 0.6 0" gives a width of 0.6.
            fAdvance = f[0];
        } else if (std::sscanf(pLine, "lineto %f %f", &f[0], &f[1]) == 2) {
            Lt2dPathLineto(pPath, f[0], f[1]);
            fAdvance = f[0];
        } else if (std::sscanf(pLine, "curveto %f %f %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]) == 6) {
            Lt2dPathCurveto(pPath, f[0], f[1], f[2], f[3], f[4], f[5]);
            fAdvance = f[0];
        } else if (std::strcmp(pLine, "closepath\n") == 0) {
            Lt2dPathClose(pPath);
        }
    }
    // Frees a path left open when the file ended or a line failed.
    Lt2dPathDestroy(pPath);
    pFont->glyphCount = j;
    FontCompressIndex(pFont);
    pFont->show = lt2dFontShowOutline;
    return bOk;
}

}  // namespace

Lt2dFont *FontDefaultRead(const LwChar *pName) {
    Lt2dGlobals &g = lt2dGlobals;
    const size_t uPath = std::strlen(g.fontPath), uName = std::strlen(pName);
    // The 5 is for ".met" and its terminator. No entry is longer than the whole path, so one
    // buffer serves every try.
    auto *pBuffer = static_cast<LwChar *>(LwMalloc(uPath + uName + 5, 0x10190));
    if (!pBuffer)
        return nullptr;
    LtFile *pFile = nullptr;
    for (const LwChar *pEntry = g.fontPath; !pFile;) {
        const LwChar *pEnd = std::strchr(pEntry, ';');
        const size_t uEntry = pEnd ? size_t(pEnd - pEntry) : std::strlen(pEntry);
        // Entry and name are joined with nothing between, so an entry must end in its own
        // separator: "a/;b/" with name "x" tries "a/x.met", then "b/x.met". An empty path tries
        // the bare name.
        std::memcpy(pBuffer, pEntry, uEntry);
        std::memcpy(pBuffer + uEntry, pName, uName);
        std::memcpy(pBuffer + uEntry + uName, ".met", 5);
        pFile = LwFopen(pBuffer, "r");
        if (!pEnd)
            break;
        pEntry = pEnd + 1;
    }
    if (!pFile) {
        LwFree(pBuffer);
        return nullptr;
    }
    MetricsReader in = {pFile, {}};
    Lt2dFont *pFont = nullptr;
    if (in.Next()) {
        const LwChar *pFormat = in.m_aLine;
        // Skips a UTF-8 byte order mark, which would otherwise spoil the format comparison.
        if (std::strncmp(pFormat, "\xEF\xBB\xBF", 3) == 0)
            pFormat += 3;
        bool (*fpReader)(Lt2dFont *, MetricsReader &) = std::strcmp(pFormat, "METRICS1\n") == 0   ? ReadMetrics1
                                                        : std::strcmp(pFormat, "METRICS2\n") == 0 ? ReadMetrics2
                                                        : std::strcmp(pFormat, "METRICS3\n") == 0 ? ReadMetrics3
                                                                                                  : nullptr;
        if (!fpReader) {
            _lwdbsprintf("Unknown font format.");
        } else if ((pFont = FontCreate2d()) != nullptr && !fpReader(pFont, in)) {
            Lt2dFontDestroy(pFont);
            pFont = nullptr;
        }
    }
    // A failed read leaves codes behind: the next font starts clean.
    for (LwInt32 j = 0; j < g.fontCodeScratchSize; ++j)
        g.fontCodeScratch[j] = -1;
    LwFclose(pFile);
    LwFree(pBuffer);
    return pFont;
}
