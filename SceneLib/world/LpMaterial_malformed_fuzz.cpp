// Malformed-stream rows of the material and material-list chunks.
#include <cstring>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using namespace lwmalformed;

// A plug-in of the rows: a data word in its own sub-chunk, and a rights
// callback that gives the material a pipeline owned by it, so a material
// written with rights reads back with them.
constexpr LwUInt32 kRowPlugin = 0xF1;
// One object serves the seeds and the rights callback, so the data word last stored here is what
// each material pointing to it writes.
LxPipeline s_ownedPipeline = {};

LwStream *ReadWord(LwStream *s, LwInt32, void *o, LwInt32 off, LwInt32) {
    return LwStreamReadInt32(s, reinterpret_cast<LwInt32 *>(static_cast<LwUInt8 *>(o) + off), 4);
}
LwStream *WriteWord(LwStream *s, LwInt32, const void *o, LwInt32 off, LwInt32) {
    return LwStreamWriteInt32(s, reinterpret_cast<const LwInt32 *>(static_cast<const LwUInt8 *>(o) + off), 4);
}
// A zero word reports size 0; of the seeds only the fourth sets a word, 99, and so has data to
// write.
LwInt32 SizeWord(const void *o, LwInt32 off, LwInt32) {
    return *reinterpret_cast<const LwInt32 *>(static_cast<const LwUInt8 *>(o) + off) ? 4 : 0;
}
// Setting the pipeline here is what makes the material's rewrite carry a rights sub-chunk again,
// with the data word just read.
LwBool Rights(void *pObject, LwInt32, LwInt32, LwUInt32 uExtra) {
    s_ownedPipeline.ownerPluginId = kRowPlugin;
    s_ownedPipeline.ownerPluginData = uExtra;
    LpMaterialSetPipeline(static_cast<LpMaterial *>(pObject), &s_ownedPipeline);
    return 1;
}

// The size callback reads the word of each material written, so it must have a value from
// construction on.
void *ZeroWord(void *o, LwInt32 off, LwInt32) {
    *reinterpret_cast<LwInt32 *>(static_cast<LwUInt8 *>(o) + off) = 0;
    return o;
}

// The plug-in is registered first, since the other two calls refer to it by its id.
void AttachMaterialRows() {
    LpMaterialRegisterPlugin(4, kRowPlugin, ZeroWord, nullptr, nullptr);
    LpMaterialRegisterPluginStream(kRowPlugin, ReadWord, WriteWord, SizeWord);
    LpMaterialSetStreamRightsCallBack(kRowPlugin, Rights);
}

// Plain, textured, with rights, with plug-in data.
std::vector<LpMaterial *> SeedMaterials() {
    // Each material is returned with one reference, which the caller must drop.
    std::vector<LpMaterial *> materials;
    for (int i = 0; i < 4; ++i) {
        LpMaterial *pMaterial = LpMaterialCreate();
        const LwRGBA colour = {LwUInt8(10 * i), 20, 30, 40};
        LpMaterialSetColor(pMaterial, &colour);
        if (i == 1) {
            LwTexture *pTexture = LpTestRasterlessTexture("bark", "bark_mask");
            LpMaterialSetTexture(pMaterial, pTexture);
            // The material took its own reference, so the creator's is dropped and the texture
            // goes with the material.
            LwTextureDestroy(pTexture);
        } else if (i == 2) {
            s_ownedPipeline.ownerPluginId = kRowPlugin;
            s_ownedPipeline.ownerPluginData = 0x1234;
            LpMaterialSetPipeline(pMaterial, &s_ownedPipeline);
        } else if (i == 3) {
            *reinterpret_cast<LwInt32 *>(reinterpret_cast<LwUInt8 *>(pMaterial) + LpMaterialGetPluginOffset(kRowPlugin)) = 99;
        }
        materials.push_back(pMaterial);
    }
    return materials;
}

// Copies the word out and back, as a byte offset need not be aligned for a direct access.
void AddToWord(Bytes &bytes, size_t uAt, LwInt32 iDelta) {
    LwInt32 iWord;
    std::memcpy(&iWord, &bytes[uAt], 4);
    iWord += iDelta;
    std::memcpy(&bytes[uAt], &iWord, 4);
}

// Besides the writer's forms, two that only older writers made: the plain
// material with a 16-byte struct, and the rights sub-chunk without its data word.
std::vector<Bytes> MaterialSeeds() {
    std::vector<Bytes> seeds;
    for (LpMaterial *pMaterial : SeedMaterials()) {
        seeds.push_back(Written([&](LwStream *s) { LpMaterialStreamWrite(pMaterial, s); }));
        LpMaterialDestroy(pMaterial);
    }
    Bytes shortStruct = seeds[0];
    // The material header and the struct header take 24 bytes, so the 28-byte struct fills 24 to
    // 52 and its last 12 bytes are the coefficients. The sizes at 4 (material) and 16 (struct)
    // shrink by 12 to match.
    shortStruct.erase(shortStruct.begin() + 40, shortStruct.begin() + 52);
    AddToWord(shortStruct, 4, -12);
    AddToWord(shortStruct, 16, -12);
    seeds.push_back(shortStruct);
    Bytes shortRights = seeds[2];
    const size_t uEnd = shortRights.size();
    // The rights sub-chunk is the last 20 bytes: a 12-byte header, the plug-in id and the data
    // word. uEnd stays the old length, so the sub-chunk's size is at uEnd - 16 and the extension's
    // at uEnd - 28. All three enclosing sizes drop by 4.
    shortRights.resize(uEnd - 4);
    AddToWord(shortRights, uEnd - 16, -4);  // the rights sub-chunk
    AddToWord(shortRights, uEnd - 28, -4);  // the extension
    AddToWord(shortRights, 4, -4);
    seeds.push_back(shortRights);
    return seeds;
}

// Returns false when the stream is refused; otherwise writes the material back to out, so that
// what was read can be compared with what is written.
bool ReadMaterial(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_MATERIAL, nullptr, nullptr))
        return false;
    LpMaterial *pMaterial = LpTestWithTextures([&] { return LpMaterialStreamRead(in); });
    if (!pMaterial)
        return false;
    LpMaterialStreamWrite(pMaterial, out);
    LpMaterialDestroy(pMaterial);
    return true;
}

// A, B, A: two material chunks and a back reference.
std::vector<Bytes> ListSeeds() {
    std::vector<LpMaterial *> materials = SeedMaterials();
    LpMaterialList list;
    _lpMaterialListInitialize(&list);
    // A is the textured material and B the one with rights, so one list covers both kinds and the
    // codes are -1, -1, 0.
    for (int i : {1, 2, 1}) {
        _lpMaterialListAppendMaterial(&list, materials[size_t(i)]);
    }
    Bytes seed = Written([&](LwStream *s) { _lpMaterialListStreamWrite(&list, s); });
    // Drops the list's three references; the loop below drops the creator's reference of all four
    // materials, including the two the list never held.
    _lpMaterialListDeinitialize(&list);
    for (LpMaterial *pMaterial : materials) {
        LpMaterialDestroy(pMaterial);
    }
    return {seed};
}

bool ReadList(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_MATLIST, nullptr, nullptr))
        return false;
    // Left unset, because the reader fills it in; after a refused read there is nothing here to
    // release.
    LpMaterialList list;
    if (!LpTestWithTextures([&] { return _lpMaterialListStreamRead(in, &list); }))
        return false;
    _lpMaterialListStreamWrite(&list, out);
    _lpMaterialListDeinitialize(&list);
    return true;
}

} // namespace

// The seed with the 16-byte struct is written back with the full 28-byte one, so this row cannot
// expect its seeds back byte for byte.
LW_MALFORMED_ROW(kMaterialRow) = {
    .m_pName = "material",
    .m_fpSeeds = MaterialSeeds,
    .m_fpRead = ReadMaterial,
    .m_bSeedsRewriteExactly = false,
    .m_fpAttach = AttachMaterialRows,
};

// Shares the attach function, since the list's material chunks carry the same plug-in data and
// rights.
LW_MALFORMED_ROW(kMaterialListRow) = {
    .m_pName = "material list",
    .m_fpSeeds = ListSeeds,
    .m_fpRead = ReadList,
    .m_fpAttach = AttachMaterialRows,
};
