// Malformed-stream rows of the texture and texture-dictionary chunks.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwTexture.h"

namespace {

using namespace lwmalformed;

// Every well-formed texture chunk reads: its name makes a texture without a raster.
LwTexture *RasterlessTextureTexture(const LwChar *pName, const LwChar *pMaskName) {
    LwTexture *pTexture = LwTextureCreate(nullptr);
    if (pTexture) {
        LwTextureSetMaskName(LwTextureSetName(pTexture, pName), pMaskName ? pMaskName : "");
    }
    return pTexture;
}

std::vector<Bytes> TextureSeeds() {
    std::vector<Bytes> seeds;
    for (LwUInt32 uModes : {0x1102u, 0x3306u}) {
        LwTexture *pTexture = RasterlessTextureTexture("brick", uModes == 0x1102u ? "brick_mask" : "");
        pTexture->samplingModes = uModes;
        seeds.push_back(Written([&](LwStream *s) { LwTextureStreamWrite(pTexture, s); }));
        LwTextureDestroy(pTexture);
    }
    return seeds;
}

bool ReadTexture(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, 6, nullptr, nullptr))
        return false;
    LwTextureCallBackRead fpPrevious = LwTextureGetReadCallBack();
    LwTextureSetReadCallBack(RasterlessTextureTexture);
    LwTexture *pTexture = LwTextureStreamRead(in);
    LwTextureSetReadCallBack(fpPrevious);
    if (!pTexture)
        return false;
    LwTextureStreamWrite(pTexture, out);
    LwTextureDestroy(pTexture);
    return true;
}

// The null device has no native textures: only an empty dictionary writes.
std::vector<Bytes> DictionarySeeds() {
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    Bytes seed = Written([&](LwStream *s) { LwTexDictionaryStreamWrite(pDict, s); });
    LwTexDictionaryDestroy(pDict);
    return {seed};
}

bool ReadDictionary(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, 22, nullptr, nullptr))
        return false;
    LwTexDictionary *pDict = LwTexDictionaryStreamRead(in);
    if (!pDict)
        return false;
    LwTexDictionaryStreamWrite(pDict, out);
    LwTexDictionaryDestroy(pDict);
    return true;
}

} // namespace

LW_MALFORMED_ROW(kTextureRow) = {
    .m_pName = "texture",
    .m_fpSeeds = TextureSeeds,
    .m_fpRead = ReadTexture,
};

LW_MALFORMED_ROW(kTexDictionaryRow) = {
    .m_pName = "texture dictionary",
    .m_fpSeeds = DictionarySeeds,
    .m_fpRead = ReadDictionary,
};
