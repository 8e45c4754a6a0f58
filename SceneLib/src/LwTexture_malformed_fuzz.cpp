// Malformed-stream rows of the texture and texture-dictionary chunks: a
// texture made by the read callback; one that no one supplies (the miss);
// one already in the current dictionary (its extension skipped); and
// dictionaries of textures in a native form that a device of the harness
// reads and writes, since the null device has none.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/world/LpTestTextures.h"

#include <cstring>

namespace {

using namespace lwmalformed;

Bytes TextureChunk(const LwChar *pName, const LwChar *pMaskName, LwUInt32 uModes) {
    LwTexture *pTexture = LpTestRasterlessTexture(pName, pMaskName);
    pTexture->samplingModes = uModes;
    Bytes chunk = Written([&](LwStream *s) { LwTextureStreamWrite(pTexture, s); });
    LwTextureDestroy(pTexture);
    return chunk;
}

std::vector<Bytes> TextureSeeds() {
    return {TextureChunk("brick", "brick_mask", 0x1102u), TextureChunk("brick", "", 0x3306u)};
}

bool WriteTexture(LwTexture *pTexture, LwStream *out) {
    const bool bWritten = LwTextureStreamWrite(pTexture, out) != nullptr;
    LwTextureDestroy(pTexture);
    return bWritten;
}

bool ReadTexture(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, 6, nullptr, nullptr))
        return false;
    LwTexture *pTexture = LpTestWithTextures([&] { return LwTextureStreamRead(in); });
    return pTexture && WriteTexture(pTexture, out);
}

// Names beginning with "missing" are supplied by no one. A miss reads as a
// whole chunk; it writes a stand-in texture that is supplied, so what was
// accepted still reads and writes back.
LwTexture *SupplyAllButMissing(const LwChar *pName, const LwChar *pMaskName) {
    return std::strncmp(pName, "missing", 7) == 0 ? nullptr : LpTestRasterlessTexture(pName, pMaskName);
}

std::vector<Bytes> MissingSeeds() { return {TextureChunk("missing_brick", "brick_mask", 0x1102u)}; }

bool ReadMissingTexture(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, 6, nullptr, nullptr))
        return false;
    LwTextureCallBackRead fpPrevious = LwTextureGetReadCallBack();
    LwTextureSetReadCallBack(SupplyAllButMissing);
    LwBool bMissed = 0;
    LwTexture *pTexture = _lwTextureStreamReadOrMiss(in, &bMissed);
    LwTextureSetReadCallBack(fpPrevious);
    if (!pTexture && bMissed)
        pTexture = LpTestRasterlessTexture("stand-in", "");
    return pTexture && WriteTexture(pTexture, out);
}

// "brick" is in the current dictionary, with sampling modes of its own: a
// chunk naming it gets it back and skips its own extension data.
bool ReadKnownTexture(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, 6, nullptr, nullptr))
        return false;
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    LwTexture *pKnown = pDict ? LpTestRasterlessTexture("brick", "") : nullptr;
    if (!pKnown) {
        if (pDict)
            LwTexDictionaryDestroy(pDict);
        return false;
    }
    pKnown->samplingModes = 0x2204u;
    LwTexDictionaryAddTexture(pDict, pKnown);
    LwTexDictionary *pPrevious = LwTexDictionaryGetCurrent();
    LwTexDictionarySetCurrent(pDict);
    LwTexture *pTexture = LpTestWithTextures([&] { return LwTextureStreamRead(in); });
    LwTexDictionarySetCurrent(pPrevious);
    const bool bRead = pTexture && WriteTexture(pTexture, out);
    LwTexDictionaryDestroy(pDict);
    return bRead;
}

// ---- Dictionaries -------------------------------------------------------------------
// The harness's native form of a texture: its name as a string chunk.

LwBool NativeSize(void *pSize, void *pTexture, LwInt32) {
    *static_cast<LwInt32 *>(pSize) =
        LwInt32(12 + _lwStringStreamGetSize(static_cast<LwTexture *>(pTexture)->name));
    return 1;
}

LwBool NativeWrite(void *pStream, void *pTexture, LwInt32) {
    return _lwStringStreamWrite(static_cast<LwTexture *>(pTexture)->name, static_cast<LwStream *>(pStream)) != nullptr;
}

LwBool NativeRead(void *ppTexture, void *pStream, LwInt32) {
    LwChar aName[lwTEXTURENAMELENGTH];
    if (!_lwStringStreamFindAndRead(aName, sizeof aName, static_cast<LwStream *>(pStream)))
        return 0;
    LwTexture *pTexture = LpTestRasterlessTexture(aName, "");
    *static_cast<LwTexture **>(ppTexture) = pTexture;
    return pTexture != nullptr;
}

// Runs fn with the harness's native texture functions in the device's slots.
template <typename Fn>
auto WithNativeTextures(Fn &&fn) {
    LwStandardFunc *pSlots = LwEngineInstance->m_aStdFunc;
    LwStandardFunc aSaved[3] = {pSlots[lwSTANDARDNATIVETEXTUREGETSIZE], pSlots[lwSTANDARDNATIVETEXTUREREAD],
                                pSlots[lwSTANDARDNATIVETEXTUREWRITE]};
    pSlots[lwSTANDARDNATIVETEXTUREGETSIZE] = NativeSize;
    pSlots[lwSTANDARDNATIVETEXTUREREAD] = NativeRead;
    pSlots[lwSTANDARDNATIVETEXTUREWRITE] = NativeWrite;
    auto result = fn();
    pSlots[lwSTANDARDNATIVETEXTUREGETSIZE] = aSaved[0];
    pSlots[lwSTANDARDNATIVETEXTUREREAD] = aSaved[1];
    pSlots[lwSTANDARDNATIVETEXTUREWRITE] = aSaved[2];
    return result;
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
    const bool bWritten = LwTexDictionaryStreamWrite(pDict, out) != nullptr;
    LwTexDictionaryDestroy(pDict);
    return bWritten;
}

std::vector<Bytes> NativeDictionarySeeds() {
    return WithNativeTextures([] {
        LwTexDictionary *pDict = LwTexDictionaryCreate();
        for (const LwChar *pName : {"stone", "moss"})
            LwTexDictionaryAddTexture(pDict, LpTestRasterlessTexture(pName, ""));
        Bytes seed = Written([&](LwStream *s) { LwTexDictionaryStreamWrite(pDict, s); });
        LwTexDictionaryDestroy(pDict);
        return std::vector<Bytes>{seed};
    });
}

bool ReadNativeDictionary(LwStream *in, LwStream *out) {
    return WithNativeTextures([&] { return ReadDictionary(in, out); });
}

// The chunks inside a dictionary chunk, whole. Null when they do not tile it.
bool DictionaryChunks(const Bytes &b, std::vector<Bytes> *pChunks) {
    if (b.size() < lwCHUNKHEADERSIZE || Word(b, 4) != b.size() - lwCHUNKHEADERSIZE)
        return false;
    for (size_t at = lwCHUNKHEADERSIZE; at < b.size();) {
        if (b.size() - at < lwCHUNKHEADERSIZE || Word(b, at + 4) > b.size() - at - lwCHUNKHEADERSIZE)
            return false;
        const size_t uEnd = at + lwCHUNKHEADERSIZE + Word(b, at + 4);
        pChunks->emplace_back(b.begin() + long(at), b.begin() + long(uEnd));
        at = uEnd;
    }
    return true;
}

// Reading adds each texture at the head of the dictionary, so every trip
// reverses their native chunks: the same dictionary has them in any order.
bool SameDictionaries(const Bytes &a, const Bytes &b) {
    std::vector<Bytes> aChunks, bChunks;
    if (a.size() != b.size() || !DictionaryChunks(a, &aChunks) || !DictionaryChunks(b, &bChunks) ||
        aChunks.size() != bChunks.size())
        return a == b;
    auto natives = [](std::vector<Bytes> &chunks) {
        auto first = std::find_if(chunks.begin(), chunks.end(), [](const Bytes &c) { return Word(c, 0) == 21; });
        auto last = std::find_if(first, chunks.end(), [](const Bytes &c) { return Word(c, 0) != 21; });
        std::sort(first, last);
    };
    natives(aChunks);
    natives(bChunks);
    return aChunks == bChunks;
}

} // namespace

LW_MALFORMED_ROW(kTextureRow) = {
    .m_pName = "texture",
    .m_fpSeeds = TextureSeeds,
    .m_fpRead = ReadTexture,
};

LW_MALFORMED_ROW(kMissingTextureRow) = {
    .m_pName = "texture, missing",
    .m_fpSeeds = MissingSeeds,
    .m_fpRead = ReadMissingTexture,
    .m_bSeedsRewriteExactly = false,
};

LW_MALFORMED_ROW(kKnownTextureRow) = {
    .m_pName = "texture, already known",
    .m_fpSeeds = TextureSeeds,
    .m_fpRead = ReadKnownTexture,
    .m_bSeedsRewriteExactly = false,
};

LW_MALFORMED_ROW(kTexDictionaryRow) = {
    .m_pName = "texture dictionary",
    .m_fpSeeds = DictionarySeeds,
    .m_fpRead = ReadDictionary,
};

LW_MALFORMED_ROW(kNativeTexDictionaryRow) = {
    .m_pName = "texture dictionary, native textures",
    .m_fpSeeds = NativeDictionarySeeds,
    .m_fpRead = ReadNativeDictionary,
    .m_bSeedsRewriteExactly = false,
    .m_fpSame = SameDictionaries,
};
