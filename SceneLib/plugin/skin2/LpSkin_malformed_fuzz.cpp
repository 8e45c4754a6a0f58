// Malformed-stream rows of the skin chunks: a skinned geometry (plain and
// split) and a stand-alone atomic carrying the older atomic skin chunk,
// which no writer makes. The atomic is written back with the skin on its
// geometry, so its seed rewrites stably only from the second trip.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/plugin/skin2/LpTestSkin.h"
#include "SceneLib/world/LpTestGeometry.h"

namespace {

using namespace lwmalformed;

std::vector<Bytes> SkinnedGeometrySeeds() {
    std::vector<Bytes> seeds;
    for (bool bSplit : {false, true}) {
        // The small geometry: the skin's bytes are what the mutations are for.
        LpGeometry *pGeometry = LpTestGeometrySmall();
        LpSkin *pSkin = LpTestSkinCreate(LpTestSkinPattern(3, 3), 3);
        if (bSplit) {
            LpTestSkinSplit(pSkin);
        }
        LpSkinGeometrySetSkin(pGeometry, pSkin);
        seeds.push_back(Written([&](LwStream *s) { LpGeometryStreamWrite(pGeometry, s); }));
        LpGeometryDestroy(pGeometry);
    }
    return seeds;
}

std::vector<Bytes> LegacySkinAtomicSeeds() {
    LpAtomic *pAtomic = LpAtomicCreate();
    LpGeometry *pGeometry = LpTestGeometrySmall();
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    LpGeometryDestroy(pGeometry);
    LpTestSkinArrays a = LpTestSkinPattern(3, 2);
    a.weights[2] = {0.5f, 0.25f, 0.25f, 0.0f};
    Bytes seed = LpTestLegacySkinAtomic(pAtomic, a);
    LpAtomicDestroy(pAtomic);
    return {seed};
}

bool ReadAtomic(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_ATOMIC, nullptr, nullptr))
        return false;
    LpAtomic *pAtomic = LpAtomicStreamRead(in);
    if (!pAtomic)
        return false;
    // What was read but cannot be written (an unsorted geometry) is no fault of the reader's.
    const bool bWritten = LpAtomicStreamWrite(pAtomic, out) != nullptr;
    LpAtomicDestroy(pAtomic);
    if (!bWritten) {
        LwError error;
        LwErrorGet(&error);
        _lwErrorRecord(E_LW_READ);
    }
    return bWritten;
}

} // namespace

LW_MALFORMED_ROW(kSkinnedGeometryRow) = {
    .m_pName = "geometry, skinned",
    .m_fpSeeds = SkinnedGeometrySeeds,
    .m_fpRead = LpTestGeometryReadAndWrite,
};

LW_MALFORMED_ROW(kLegacySkinAtomicRow) = {
    .m_pName = "stand-alone atomic, older skin chunk",
    .m_fpSeeds = LegacySkinAtomicSeeds,
    .m_fpRead = ReadAtomic,
    .m_bSeedsRewriteExactly = false,
};
