// Malformed-stream rows of the matrix chunk readers.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace {

using namespace lwmalformed;

// Feeds streams to the two matrix chunk readers and writes what they accept back out, so a harness
// row can compare the result with its input. Each row pairs a seed builder with a read function
// that returns false when the chunk is refused. Passing null makes LwMatrixStreamRead allocate the
// matrix, hence the destroy after writing.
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

} // namespace

LW_MALFORMED_ROW(kMatrixRow) = {
    .m_pName = "matrix",
    .m_fpSeeds = [] {
        LwMatrix rotation;
        LwMatrixSetIdentity(&rotation);
        LwV3d axis = {1, 2, 3}, t = {4, 5, 6};
        LwMatrixRotate(&rotation, &axis, 30.0f, lwCOMBINEREPLACE);
        LwMatrixTranslate(&rotation, &t, lwCOMBINEPOSTCONCAT);
        // Copied before scaling, so the two seeds share rotation and translation and differ by the
        // scale.
        LwMatrix general = rotation;
        LwV3d s = {1, 2, 3};
        LwMatrixScale(&general, &s, lwCOMBINEPOSTCONCAT);
        return std::vector<Bytes>{Written([&](LwStream *st) { LwMatrixStreamWrite(&rotation, st); }),
                                  Written([&](LwStream *st) { LwMatrixStreamWrite(&general, st); })};
    },
    .m_fpRead = ReadMatrix,
    .m_bSeedsRewriteExactly = false,
    .m_fpSame = SameAllowingMatrixDrift,
};

LW_MALFORMED_ROW(kMatrixInfoRow) = {
    .m_pName = "matrix chunk info",
    .m_fpSeeds = [] {
        // Zero flags keep the writer from orthonormalising, so the values 1 to 12 reach the stream
        // unchanged.
        LwMatrix general = {};
        general.right = {1, 2, 3};
        general.up = {4, 5, 6};
        general.at = {7, 8, 9};
        general.pos = {10, 11, 12};
        return std::vector<Bytes>{Written([&](LwStream *st) { LwMatrixStreamWrite(&general, st); })};
    },
    .m_fpRead = ReadMatrixInfo,
};
