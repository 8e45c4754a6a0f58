// Malformed-stream rows of the font chunk (409): a bitmap font with two
// named textures and a code above 127, and an outline font with glyph paths.
#include "SceneLib/tool/2d/Lt2dTestRows.h"

namespace {

bool ReadFontRow(LwStream *in, LwStream *out) {
    return Lt2dRowRead<Lt2dFont>(in, out, lt2dID_FONT, Lt2dFontStreamRead, Lt2dFontStreamWrite, Lt2dFontDestroy);
}

// Glyphs for 'A', 'B' and U+4E00; two textures for a bitmap font.
Lt2dFont *SeedFont(bool bOutline) {
    Lt2dFont *pFont = FontCreate2d();
    const LwInt32 codes[3] = {'A', 'B', 0x4E00};
    for (LwInt32 j = 0; j < 3; ++j) {
        _lt2dFontRecordCode(pFont, j, codes[j]);
        Lt2dFontGlyph *pGlyph = _lt2dFontGlyph(pFont, j);
        pGlyph->width = 0.5f + 0.125f * LwReal(j);
        if (bOutline) {
            pGlyph->path = j == 1 ? nullptr : Lt2dPathRect(Lt2dPathCreate(), 0, 0, pGlyph->width, 1);
            if (j == 2)
                Lt2dPathOval(pGlyph->path, 0.1f, 0.1f, 0.3f, 0.5f);
            Lt2dPathUnlock(pGlyph->path);
        } else {
            const LwReal uv[4] = {0.125f * LwReal(j), 0, 0.125f * LwReal(j + 1), 0.5f};
            std::memcpy(pGlyph->uv, uv, sizeof uv);
            pGlyph->textureIndex = LwUInt8(j == 2 ? 1 : 0);
        }
    }
    pFont->glyphCount = 3;
    FontCompressIndex(pFont);
    pFont->outline = bOutline ? 1 : 0;
    pFont->height = bOutline ? 1.0f : 16.0f;
    pFont->baseline = 0.25f;
    pFont->intergapSpacing = 0.0625f;
    if (!bOutline) {
        pFont->textures[0] = LpTestRasterlessTexture("glyphs0", nullptr);
        pFont->textures[1] = LpTestRasterlessTexture("glyphs1", nullptr);
    }
    return pFont;
}

template <bool bOutline>
std::vector<lwmalformed::Bytes> FontSeeds() {
    return Lt2dRowSeed([](LwStream *s) {
        Lt2dFont *pFont = SeedFont(bOutline);
        Lt2dFontStreamWrite(pFont, s);
        Lt2dFontDestroy(pFont);
    });
}

}  // namespace

LW_MALFORMED_ROW(kBitmapFontRow) = {
    .m_pName = "2d font, bitmap with two textures",
    .m_fpSeeds = FontSeeds<false>,
    .m_fpRead = ReadFontRow,
    .m_fpOpen = Lt2dRowOpen,
    .m_fpClose = Lt2dRowClose,
};

LW_MALFORMED_ROW(kOutlineFontRow) = {
    .m_pName = "2d font, outline with paths",
    .m_fpSeeds = FontSeeds<true>,
    .m_fpRead = ReadFontRow,
    .m_fpOpen = Lt2dRowOpen,
    .m_fpClose = Lt2dRowClose,
};
