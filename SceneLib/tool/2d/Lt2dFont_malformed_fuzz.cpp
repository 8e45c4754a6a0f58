// Malformed-stream rows of the font chunk (409): a bitmap font with two
// named textures and a code above 127, and an outline font with glyph paths.
#include "SceneLib/tool/2d/Lt2dTestRows.h"

namespace {

bool ReadFontRow(LwStream *in, LwStream *out) {
    return Lt2dRowRead<Lt2dFont>(in, out, lt2dID_FONT, Lt2dFontStreamRead, Lt2dFontStreamWrite, Lt2dFontDestroy);
}

template <bool bOutline>
std::vector<lwmalformed::Bytes> FontSeeds() {
    return Lt2dRowSeed([](LwStream *s) {
        Lt2dFont *pFont = Lt2dTestFont({{'A', 0.5f}, {'B', 0.625f}, {0x4E00, 0.75f}}, bOutline);
        pFont->intergapSpacing = 0.0625f;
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
