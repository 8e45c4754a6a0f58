// Malformed-stream rows of the brush chunk (418): a gradient brush, and one
// carrying a texture chunk.
#include "SceneLib/tool/2d/Lt2dTestRows.h"

namespace {

// Expects a brush chunk, and hands the brush's own reader, writer and destroyer to the shared row
// code.
bool ReadBrushRow(LwStream *in, LwStream *out) {
    return Lt2dRowRead<Lt2dBrush>(in, out, lt2dID_BRUSH, Lt2dBrushStreamRead, Lt2dBrushStreamWrite,
                                  Lt2dBrushDestroy);
}

// Four different corners set the gradient flag, and coordinates spanning the unit square set the
// textured flag, even before any texture is attached. Width 3 is stored as 1.5.
Lt2dBrush *SeedBrush() {
    const LwRGBA c0 = {255, 0, 0, 255}, c1 = {0, 255, 0, 200}, c2 = {0, 0, 255, 100}, c3 = {255, 255, 255, 50};
    const LwV2d uv0 = {0, 0}, uv1 = {1, 0}, uv2 = {1, 1}, uv3 = {0, 1};
    Lt2dBrush *pBrush = Lt2dBrushSetRGBA(Lt2dBrushCreate(), &c0, &c1, &c2, &c3);
    return Lt2dBrushSetWidth(Lt2dBrushSetUV(pBrush, &uv0, &uv1, &uv2, &uv3), 3);
}

std::vector<lwmalformed::Bytes> PlainBrushSeeds() {
    return Lt2dRowSeed([](LwStream *s) {
        // With no texture set, the chunk ends after its 112 payload bytes.
        Lt2dBrush *pBrush = SeedBrush();
        Lt2dBrushStreamWrite(pBrush, s);
        Lt2dBrushDestroy(pBrush);
    });
}

std::vector<lwmalformed::Bytes> TexturedBrushSeeds() {
    return Lt2dRowSeed([](LwStream *s) {
        Lt2dBrush *pBrush = SeedBrush();
        LwTexture *pTexture = LpTestRasterlessTexture("paper", "paper_mask");
        Lt2dBrushSetTexture(pBrush, pTexture);
        // The brush took its own reference, so the local one goes here and the last one goes with
        // the brush.
        LwTextureDestroy(pTexture);
        Lt2dBrushStreamWrite(pBrush, s);
        Lt2dBrushDestroy(pBrush);
    });
}

}  // namespace

LW_MALFORMED_ROW(kPlainBrushRow) = {
    .m_pName = "2d brush",
    .m_fpSeeds = PlainBrushSeeds,
    .m_fpRead = ReadBrushRow,
    .m_fpOpen = Lt2dRowOpen,
    .m_fpClose = Lt2dRowClose,
};

// Same reader as the plain row; only the seeds differ, reaching the nested texture chunk.
LW_MALFORMED_ROW(kTexturedBrushRow) = {
    .m_pName = "2d brush, textured",
    .m_fpSeeds = TexturedBrushSeeds,
    .m_fpRead = ReadBrushRow,
    .m_fpOpen = Lt2dRowOpen,
    .m_fpClose = Lt2dRowClose,
};
