// Malformed-stream rows of the stand-alone atomic, light and clump chunks.
// The clump reader lists what it reads in the reverse of the written order,
// so clump chunks compare after a second trip.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/world/LpTestClump.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using namespace lwmalformed;

std::vector<Bytes> AtomicSeeds() {
    LpClump *pClump = LpTestClump();
    LpAtomic *pAtomic = nullptr;
    LpClumpForAllAtomics(pClump, [](LpAtomic *p, void *pOut) {
        *static_cast<LpAtomic **>(pOut) = p;
        return static_cast<LpAtomic *>(nullptr);
    }, &pAtomic);
    LwTexture *pTexture = LpTestRasterlessTexture("bark", "bark_mask");
    LpMaterialSetTexture(pAtomic->geometry->materialList.materials[0], pTexture);
    LwTextureDestroy(pTexture);
    Bytes seed = Written([&](LwStream *s) { LpAtomicStreamWrite(pAtomic, s); });
    // The same atomic with the material-effects flag set.
    LpMatFXAtomicEnableEffects(pAtomic);
    Bytes flagged = Written([&](LwStream *s) { LpAtomicStreamWrite(pAtomic, s); });
    LpClumpDestroy(pClump);
    return {seed, flagged};
}

bool ReadAtomicClump(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_ATOMIC, nullptr, nullptr))
        return false;
    LpAtomic *pAtomic = LpTestWithTextures([&] { return LpAtomicStreamRead(in); });
    if (!pAtomic)
        return false;
    LpGeometry *pWritable = LpTestWritableGeometry(LpGeometryAddRef(pAtomic->geometry));
    if (!pWritable) {
        LpAtomicDestroy(pAtomic);
        return false;
    }
    LpAtomicSetGeometry(pAtomic, pWritable, AtomicKeepBoundingSphere);
    LpGeometryDestroy(pWritable);
    const bool bWritten = LpAtomicStreamWrite(pAtomic, out) != nullptr;
    LpAtomicDestroy(pAtomic);
    return bWritten;
}

std::vector<Bytes> LightSeeds() {
    std::vector<Bytes> seeds;
    for (LwInt32 iType : {1, 0x81}) {
        LpLight *pLight = LpLightCreate(iType);
        const LwRGBAReal colour = {0.25f, 0.5f, 0.75f, 1.0f};
        LpLightSetColor(pLight, &colour);
        LpLightSetConeAngle(pLight, 0.5f);
        LpLightSetRadius(pLight, 3.0f);
        seeds.push_back(Written([&](LwStream *s) { LpLightStreamWrite(pLight, s); }));
        LpLightDestroy(pLight);
    }
    return seeds;
}

bool ReadLight(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_LIGHT, nullptr, nullptr))
        return false;
    LpLight *pLight = LpLightStreamRead(in);
    if (!pLight)
        return false;
    LpLightStreamWrite(pLight, out);
    LpLightDestroy(pLight);
    return true;
}

std::vector<Bytes> ClumpSeeds() {
    LpClump *pClump = LpTestClump();
    Bytes seed = Written([&](LwStream *s) { LpClumpStreamWrite(pClump, s); });
    LpClumpDestroy(pClump);
    return {seed};
}

bool ReadClump(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_CLUMP, nullptr, nullptr))
        return false;
    LpClump *pClump = LpTestWithTextures([&] { return LpClumpStreamRead(in); });
    if (!pClump)
        return false;
    // What was read but cannot be written (a light or camera off the
    // hierarchy, an atomic without geometry) is no fault of the reader's.
    const bool bWritten = LpClumpStreamWrite(pClump, out) != nullptr;
    LpClumpDestroy(pClump);
    if (!bWritten) {
        LwError error;
        LwErrorGet(&error);
        _lwErrorRecord(E_LW_READ);
    }
    return bWritten;
}

bool SameAfterASecondTrip(const Bytes &a, const Bytes &b);

} // namespace

LW_MALFORMED_ROW(kAtomicRow) = {
    .m_pName = "stand-alone atomic",
    .m_fpSeeds = AtomicSeeds,
    .m_fpRead = ReadAtomicClump,
};

LW_MALFORMED_ROW(kLightRow) = {
    .m_pName = "light",
    .m_fpSeeds = LightSeeds,
    .m_fpRead = ReadLight,
};

LW_MALFORMED_ROW(kClumpRow) = {
    .m_pName = "clump",
    .m_fpSeeds = ClumpSeeds,
    .m_fpRead = ReadClump,
    .m_bSeedsRewriteExactly = false,
    .m_fpSame = SameAfterASecondTrip,
};

namespace {

// One more trip restores the order of the other.
bool SameAfterASecondTrip(const Bytes &a, const Bytes &b) { return a == b || RunReader(kClumpRow, a).m_written == b; }

} // namespace
