// Malformed-stream rows of the matrix chunk readers.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/plcore/LwMatrix.h"

#include <cmath>

namespace {

using namespace lwmalformed;

bool ReadMatrix(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_MATRIX, nullptr, nullptr))
        return false;
    LwMatrix *m = LwMatrixStreamRead(in, nullptr);
    if (!m)
        return false;
    LwMatrixStreamWrite(m, out);
    LwMatrixDestroy(m);
    return true;
}

bool ReadMatrixInfo(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_MATRIX, nullptr, nullptr))
        return false;
    LwMatrixChunkInfo info;
    LwInt32 size;
    if (!LwMatrixChunkInfoRead(in, &info, &size))
        return false;
    LwMatrix m = {};
    m.right = info.right;
    m.up = info.up;
    m.at = info.at;
    m.pos = info.pos;
    m.flags = 0;   // written raw: the info reader never orthonormalises
    LwMatrixStreamWrite(&m, out);
    return true;
}

float RealAt(const Bytes &b, size_t at) {
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}

// Orthonormal matrices are orthonormalised again at every read and write
// with the table square roots (12-bit mantissas), which moves the axes by up
// to about 1e-4 each time: their reals compare within 1e-3. Axes holding a
// NaN or an infinity have no fixed point under orthonormalisation, so such
// matrices compare by everything but their axes.
bool SameMatrixChunks(const Bytes &a, const Bytes &b) {
    if (a.size() != b.size() || a.size() % 4 != 0)
        return false;
    const size_t axesBegin = 24, axesEnd = 24 + 36, realsEnd = 24 + 48;
    bool finiteAxes = true;
    for (size_t at = axesBegin; at < axesEnd && at + 4 <= a.size(); at += 4)
        finiteAxes = finiteAxes && std::isfinite(RealAt(a, at)) && std::isfinite(RealAt(b, at));
    for (size_t at = 0; at < a.size(); at += 4) {
        if (std::memcmp(a.data() + at, b.data() + at, 4) == 0)
            continue;
        if (at < axesBegin || at >= realsEnd)
            return false;   // headers and flags are exact
        if (at < axesEnd && !finiteAxes)
            continue;
        float fa = RealAt(a, at), fb = RealAt(b, at);
        if (std::isnan(fa) && std::isnan(fb))
            continue;   // NaN payloads carry no value
        if (!(std::fabs(fa - fb) <= 1e-3f * (1.0f + std::fabs(fa))))
            return false;
    }
    return true;
}

} // namespace

LW_MALFORMED_ROW(kMatrixRow) = {
    .m_pName = "matrix",
    .m_fpSeeds = [] {
        LwMatrix rotation;
        LwMatrixSetIdentity(&rotation);
        LwV3d axis = {1, 2, 3}, t = {4, 5, 6};
        LwMatrixRotate(&rotation, &axis, 30.0f, lwCOMBINEREPLACE);
        LwMatrixTranslate(&rotation, &t, lwCOMBINEPOSTCONCAT);
        LwMatrix general = rotation;
        LwV3d s = {1, 2, 3};
        LwMatrixScale(&general, &s, lwCOMBINEPOSTCONCAT);
        return std::vector<Bytes>{Written([&](LwStream *st) { LwMatrixStreamWrite(&rotation, st); }),
                                  Written([&](LwStream *st) { LwMatrixStreamWrite(&general, st); })};
    },
    .m_fpRead = ReadMatrix,
    .m_bSeedsRewriteExactly = false,
    .m_fpSame = SameMatrixChunks,
};

LW_MALFORMED_ROW(kMatrixInfoRow) = {
    .m_pName = "matrix chunk info",
    .m_fpSeeds = [] {
        LwMatrix general = {};
        general.right = {1, 2, 3};
        general.up = {4, 5, 6};
        general.at = {7, 8, 9};
        general.pos = {10, 11, 12};
        return std::vector<Bytes>{Written([&](LwStream *st) { LwMatrixStreamWrite(&general, st); })};
    },
    .m_fpRead = ReadMatrixInfo,
};
