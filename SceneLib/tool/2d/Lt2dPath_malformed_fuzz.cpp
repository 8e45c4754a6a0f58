// Malformed-stream rows of the path chunk (417): one closed node, and a
// chain of three nodes holding curves.
#include "SceneLib/tool/2d/Lt2dTestRows.h"

namespace {

// Binds the path reader, writer and destroyer to the shared row helper, so both rows below differ
// only in their seeds.
bool ReadPathRow(LwStream *in, LwStream *out) {
    return Lt2dRowRead<Lt2dPath>(in, out, lt2dID_PATH, Lt2dPathStreamRead, Lt2dPathStreamWrite, Lt2dPathDestroy);
}

// A rectangle on an empty path is one node of five segments, so the seed's payload is 16 + 5 * 24
// = 136 bytes.
std::vector<lwmalformed::Bytes> OneNodePathSeeds() {
    return Lt2dRowSeed([](LwStream *s) {
        Lt2dPath *pPath = Lt2dPathRect(Lt2dPathCreate(), 1, 2, 30, 40);
        Lt2dPathStreamWrite(Lt2dPathUnlock(pPath), s);
        Lt2dPathDestroy(pPath);
    });
}

// The oval, the round rectangle and the last move each take a node, of 13, 17 and 4 segments. The
// move must precede the curve, as the reader accepts a curve triple only after a point.
std::vector<lwmalformed::Bytes> ThreeNodePathSeeds() {
    return Lt2dRowSeed([](LwStream *s) {
        Lt2dPath *pPath = Lt2dPathOval(Lt2dPathCreate(), 0, 0, 10, 6);
        Lt2dPathRoundRect(pPath, 20, 0, 12, 8, 2);
        Lt2dPathMoveto(pPath, 40, 0);
        Lt2dPathCurveto(pPath, 41, 5, 45, 5, 46, 0);
        Lt2dPathInset(pPath, 0.25f);
        Lt2dPathStreamWrite(Lt2dPathUnlock(pPath), s);
        Lt2dPathDestroy(pPath);
    });
}

}  // namespace

LW_MALFORMED_ROW(kOneNodePathRow) = {
    .m_pName = "2d path, one node",
    .m_fpSeeds = OneNodePathSeeds,
    .m_fpRead = ReadPathRow,
    .m_fpOpen = Lt2dRowOpen,
    .m_fpClose = Lt2dRowClose,
};

LW_MALFORMED_ROW(kThreeNodePathRow) = {
    .m_pName = "2d path, three nodes with curves",
    .m_fpSeeds = ThreeNodePathSeeds,
    .m_fpRead = ReadPathRow,
    .m_fpOpen = Lt2dRowOpen,
    .m_fpClose = Lt2dRowClose,
};
