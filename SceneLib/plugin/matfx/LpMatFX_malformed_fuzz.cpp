// Malformed-stream rows of the material-effects and multi-texture chunks: a
// material of each effect combination (textures supplied by the tests'
// rasterless read callback), multi-texture records of platforms 5 and 6 with
// and without an effect name, and an effect dictionary of two null effects.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/plugin/matfx/LpMultiTexture.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpTestTextures.h"

namespace {

using namespace lwmalformed;

// A material whose textures are rasterless (what the read callback makes).
LpMaterial *MatFXSeedMaterial() {
    LpMaterial *pMaterial = LpMaterialCreate();
    LwTexture *pBase = LpTestRasterlessTexture("base", "");
    // The material must hold its own reference by the time LwTextureDestroy gives up the
    // creator's, because the returned material still uses the texture.
    LpMaterialSetTexture(pMaterial, pBase);
    LwTextureDestroy(pBase);
    return pMaterial;
}

// Builds one seed for each combination from 1 to 6 with a single loop body. The setters are called
// whatever the combination, and one whose effect is absent returns null and changes nothing. With
// combination 4, for example, the dual texture is taken while the environment and bump map calls
// have no effect.
std::vector<Bytes> MatFXMaterialSeeds() {
    std::vector<Bytes> seeds;
    LwTexture *pTexture = LpTestRasterlessTexture("fx", "fxmask");
    for (LwInt32 e = 1; e <= 6; ++e) {
        LpMaterial *pMaterial = MatFXSeedMaterial();
        LpMatFXMaterialSetEffects(pMaterial, e);
        LpMatFXMaterialSetEnvMapTexture(pMaterial, pTexture);
        LpMatFXMaterialSetEnvMapCoefficient(pMaterial, 0.5f);
        LpMatFXMaterialSetEnvMapFrameBufferAlpha(pMaterial, 1);
        LpMatFXMaterialSetupDualTexture(pMaterial, pTexture, 2, 3);
        LpMatFXMaterialSetBumpMapCoefficient(pMaterial, 0.25f);
        // The lookup gives null where the combination has no bump map, so the body runs for
        // combinations 1 and 3.
        if (MatFXEffectSlot *pBump = _lpMatFXMaterialFindSlot(pMaterial, MatFXEffectBumpMap)) {
            // Both records present: a rasterless bump texture builds no bumped one.
            pBump->data.bumpMap.combinedTexture = LwTextureAddRef(pTexture);
            // Each field takes a counted reference of its own, separate from the creator's
            // reference that is dropped after the loop.
            pBump->data.bumpMap.bumpMapTexture = LwTextureAddRef(pTexture);
        }
        seeds.push_back(Written([&](LwStream *s) { LpMaterialStreamWrite(pMaterial, s); }));
        LpMaterialDestroy(pMaterial);
    }
    LwTextureDestroy(pTexture);
    return seeds;
}

// Makes four seeds, one for each pairing of platform and effect. Layer 0 gets a texture and layer
// 1 gets just a coordinate set, so one record holds a layer with a texture and a layer without.
std::vector<Bytes> MultiTextureSeeds() {
    std::vector<Bytes> seeds;
    LwTexture *pTexture = LpTestRasterlessTexture("layer", "");
    for (LwInt32 iPlatform : {5, 6}) {
        for (bool bEffect : {false, true}) {
            LpMaterial *pMaterial = LpMaterialCreate();
            LpMaterialCreateMultiTexture(pMaterial, iPlatform, 2);
            LpMultiTexture *pMT = LpMaterialGetMultiTexture(pMaterial, iPlatform);
            LpMultiTextureSetTexture(pMT, 0, pTexture);
            LpMultiTextureSetCoords(pMT, 1, 1);
            if (bEffect) {
                LpMTEffect *pEffect = LpMTEffectCreateDummy();
                LpMTEffectSetName(pEffect, "glow");
                LpMultiTextureSetEffect(pMT, pEffect);
                // This gives up the local reference only. The multi-texture must still hold the
                // effect here, since its name is needed by the write below.
                LpMTEffectDestroy(pEffect);
            }
            seeds.push_back(Written([&](LwStream *s) { LpMaterialStreamWrite(pMaterial, s); }));
            LpMaterialDestroy(pMaterial);
        }
    }
    LwTextureDestroy(pTexture);
    return seeds;
}

// Reads one material and writes it back, for both material rows. False means that the chunk was
// not found, the reader refused it or the write failed, and the material is destroyed whether or
// not the write succeeded.
bool ReadMatFXMaterial(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_MATERIAL, nullptr, nullptr)) {
        return false;
    }
    LpMaterial *pMaterial = LpTestWithTextures([&] { return LpMaterialStreamRead(in); });
    if (!pMaterial) {
        return false;
    }
    const bool bWritten = LpMaterialStreamWrite(pMaterial, out) != nullptr;
    LpMaterialDestroy(pMaterial);
    return bWritten;
}

// Two null effects written through a dictionary of their own.
std::vector<Bytes> EffectDictionarySeeds() {
    // The caller's current dictionary is remembered here and put back after the loop, so building
    // seeds leaves the global setting as it was.
    LpMTEffectDictionary *pDict = LpMTEffectDictCreate();
    LpMTEffectDictionary *pCurrent = LpMTEffectDictGetCurrent();
    for (const char *pName : {"first", "second"}) {
        const Bytes block = Written([&](LwStream *s) {
            // The chunk body is exactly 6 bytes for both names: "first" is sent with its
            // terminator, "second" without one.
            _lwStreamWriteVersionedChunkHeader(s, lwID_EXTENSION, 6, 0x36003, 0x65);
            LwStreamWrite(s, pName, 6);
        });
        LwMemory mem = {const_cast<LwUInt8 *>(block.data()), LwUInt32(block.size())};
        LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
        // NullEffectRead is passed no dictionary, so the one meant to collect the effects has to
        // be current before it runs.
        LpMTEffectDictSetCurrent(pDict);
        LwUInt32 uLength = 0, uVersion = 0;
        // Moves the stream past the header to the body, and yields the length and version that the
        // reader is given.
        LwStreamFindChunk(pIn, lwID_EXTENSION, &uLength, &uVersion);
        LpMTEffect *pEffect = NullEffectRead(pIn, pName[0] == 'f' ? 5 : 6, uVersion, uLength);
        LwStreamClose(pIn, nullptr);
        LpMTEffectSetName(pEffect, pName);
        LpMTEffectDestroy(pEffect);
    }
    LpMTEffectDictSetCurrent(pCurrent);
    Bytes seed = Written([&](LwStream *s) { LpMTEffectDictStreamWrite(pDict, s); });
    LpMTEffectDictDestroy(pDict);
    return {seed};
}

bool ReadEffectDictionary(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_MTEFFECTDICTCHUNK, nullptr, nullptr)) {
        return false;
    }
    LpMTEffectDictionary *pDict = LpMTEffectDictStreamRead(in);
    if (!pDict) {
        return false;
    }
    const bool bWritten = LpMTEffectDictStreamWrite(pDict, out) != nullptr;
    LpMTEffectDictDestroy(pDict);
    return bWritten;
}

// A read dictionary lists its effects in the reverse of the written order.
bool SameAfterASecondTripOfEffects(const Bytes &a, const Bytes &b);

}  // namespace

LW_MALFORMED_ROW(kMatFXMaterialRow) = {
    .m_pName = "material, material effects",
    .m_fpSeeds = MatFXMaterialSeeds,
    .m_fpRead = ReadMatFXMaterial,
    .m_fpAttach = LtAnimAttachForRows,
};

// Uses the same reader as the row above, because the multi-texture records travel inside the
// material's own chunk.
LW_MALFORMED_ROW(kMultiTextureMaterialRow) = {
    .m_pName = "material, multi-texture",
    .m_fpSeeds = MultiTextureSeeds,
    .m_fpRead = ReadMatFXMaterial,
    .m_fpAttach = LtAnimAttachForRows,
};

// Exact rewriting is switched off because one trip reverses the effects: a seed listing first,
// second is written back as second, first. The comparison function allows for that order.
LW_MALFORMED_ROW(kEffectDictionaryRow) = {
    .m_pName = "effect dictionary",
    .m_fpSeeds = EffectDictionarySeeds,
    .m_fpRead = ReadEffectDictionary,
    .m_bSeedsRewriteExactly = false,
    .m_fpSame = SameAfterASecondTripOfEffects,
    .m_fpAttach = LtAnimAttachForRows,
};

namespace {
// Accepts equal bytes, or bytes that match after reading and writing a once more, since two
// reversals restore the order. It is defined after the row because it runs that row's reader,
// hence the earlier declaration.
bool SameAfterASecondTripOfEffects(const Bytes &a, const Bytes &b) {
    return a == b || RunReader(kEffectDictionaryRow, a).m_written == b;
}
}  // namespace
