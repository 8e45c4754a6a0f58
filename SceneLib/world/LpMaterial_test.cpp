/*
 * Checks reference counts, list storage and the chunk layout of materials and material lists. The
 * fixture registers a plug-in, opens the engine and installs a texture callback before each test.
 * Small helpers then turn materials and lists into byte vectors and read them back through their
 * chunk headers. Tests patch words at fixed offsets in those bytes, and judge the outcome by the
 * rewritten bytes, the reference counts, the pending error code and the number of live
 * allocations. The materials and lists are released by hand, and a new test must do the same for
 * the counts to hold.
 */
#include "SceneLib/world/LpMaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

// Plug-in 2 on materials: a word of data and a rights callback that records its calls.
struct RightsPlugin {
    // The callbacks get no context of the test's own, so what they saw and how they should answer
    // lives in statics. SetUp resets only the call count; a test that sets the refusal flag must
    // clear it again.
    static inline void *s_pObject = nullptr;
    static inline LwUInt32 s_uExtra = 0;
    static inline int s_iCalls = 0;
    static inline bool s_bRefuseConstruct = false;
    // Records the call but leaves the pipeline alone, so a material read with rights still has a
    // null pipeline afterwards.
    static LwBool Rights(void *pObject, LwInt32, LwInt32, LwUInt32 uExtra) {
        s_pObject = pObject;
        s_uExtra = uExtra;
        ++s_iCalls;
        return 1;
    }
    // A null return stands for a failed constructor and makes LpMaterialCreate return null.
    static void *Construct(void *pObject, LwInt32, LwInt32) { return s_bRefuseConstruct ? nullptr : pObject; }
};

// Serves both as the engine's texture read callback and as a direct way to make a texture; the
// caller owns the one reference. The name "missing" is the one it refuses.
LwTexture *RasterlessTexture(const LwChar *pName, const LwChar *pMaskName) {
    if (std::strcmp(pName, "missing") == 0) {
        return nullptr;
    }
    LwTexture *pTexture = LwTextureCreate(nullptr);
    LwTextureSetMaskName(LwTextureSetName(pTexture, pName), pMaskName ? pMaskName : "");
    return pTexture;
}

struct LpMaterialTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        // Registration comes before Open, because the plug-in's word is stored behind each
        // material and so belongs to the size of the entry. The rights callback needs plug-in 2 to
        // exist already.
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_GE(LpMaterialRegisterPlugin(4, 2, RightsPlugin::Construct, nullptr, nullptr), 0);
        ASSERT_GE(LpMaterialSetStreamRightsCallBack(2, RightsPlugin::Rights), 0);
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
        LwTextureSetReadCallBack(RasterlessTexture);
        LwTexDictionarySetCurrent(nullptr);
        RightsPlugin::s_iCalls = 0;
        // Takes away any error left by the setup, so that a test sees only its own.
        LwTakeErrorCode();
    }
};

// The caller owns the one reference. Red differs per material, which tells them apart after a
// round trip.
LpMaterial *Coloured(LwUInt8 uRed) {
    LpMaterial *pMaterial = LpMaterialCreate();
    const LwRGBA colour = {uRed, 2, 3, 4};
    return LpMaterialSetColor(pMaterial, &colour);
}

Bytes ListChunk(const LpMaterialList *pList) {
    return Written([&](LwStream *s) { _lpMaterialListStreamWrite(pList, s); });
}

// Copies the word out, since the offset need not be aligned for a direct read.
LwInt32 WordMaterial(const Bytes &bytes, size_t uAt) {
    LwInt32 i;
    std::memcpy(&i, &bytes[uAt], 4);
    return i;
}

// Material chunks directly inside the list chunk's payload.
int MaterialChunks(const Bytes &bytes) {
    int iCount = 0;
    // Starts behind the list header, the struct header and the struct's payload, whose size is the
    // word at 16: with three entries that is 12 + 12 + 16 = 40. Each step skips a header and the
    // size at its second word, so chunks nested in a material are not visited.
    for (size_t uAt = 12 + 12 + size_t(WordMaterial(bytes, 16)); uAt + 12 <= bytes.size(); uAt += 12 + size_t(WordMaterial(bytes, uAt + 4))) {
        iCount += WordMaterial(bytes, uAt) == 7;
    }
    return iCount;
}

// False means the reader returned null.
bool ReadList(const Bytes &bytes, LpMaterialList *pList) {
    return LwTestReadChunk(bytes, lpID_MATLIST, [&](LwStream *s) { return _lpMaterialListStreamRead(s, pList); }) != nullptr;
}

TEST_F(LpMaterialTest, ListsWriteEachSharedMaterialOnce) {
    LpMaterial *pA = Coloured(10), *pB = Coloured(20);
    struct Case {
        std::vector<LpMaterial *> m_entries;
        std::vector<LwInt32> m_codes;
        int m_iChunks;
    };
    // The second case shows that a code names the nearest earlier entry and not the first: the
    // third A is written as 1, not 0.
    for (const Case &test : {Case{{pA, pB, pA}, {-1, -1, 0}, 2}, Case{{pA, pA, pA}, {-1, 0, 1}, 1}}) {
        LpMaterialList list;
        _lpMaterialListInitialize(&list);
        for (LpMaterial *pMaterial : test.m_entries) {
            _lpMaterialListAppendMaterial(&list, pMaterial);
        }
        // Both cases end in A, so the expected last index is 3 - 1 - 0 = 2.
        EXPECT_EQ(_lpMaterialListFindMaterialIndex(&list, pA), LwInt32(test.m_entries.size()) - 1 - (test.m_entries[2] != pA));
        const Bytes chunk = ListChunk(&list);
        // The reported size leaves out the chunk's own 12-byte header.
        EXPECT_EQ(chunk.size(), 12 + _lpMaterialListStreamGetSize(&list));
        // The count follows two 12-byte headers, at 24, and the codes stand at 28, 32 and 36.
        EXPECT_EQ(WordMaterial(chunk, 24), 3);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(WordMaterial(chunk, 28 + 4 * i), test.m_codes[i]);
        }
        EXPECT_EQ(MaterialChunks(chunk), test.m_iChunks);

        LpMaterialList read;
        ASSERT_TRUE(ReadList(chunk, &read));
        ASSERT_EQ(read.count, 3);
        LpMaterial *pReadA = read.materials[0];
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(read.materials[i]->color.red, test.m_entries[i]->color.red);
            // Compares pointers, not colours: a shared material must come back as one object, not
            // as equal copies.
            EXPECT_EQ(read.materials[i] == pReadA, test.m_entries[i] == pA);
        }
        // One reference per entry and none kept by the reader: 2 for A, B, A and 3 for A, A, A.
        EXPECT_EQ(pReadA->referenceCount, LwInt16(test.m_codes == std::vector<LwInt32>{-1, -1, 0} ? 2 : 3));
        EXPECT_EQ(ListChunk(&read), chunk);
        _lpMaterialListDeinitialize(&read);
        _lpMaterialListDeinitialize(&list);
        EXPECT_EQ(list.materials, nullptr);
    }
    // The lists have returned all their references, and only the creator's is left.
    EXPECT_EQ(pA->referenceCount, 1);
    LpMaterialDestroy(pA);
    LpMaterialDestroy(pB);
}

TEST_F(LpMaterialTest, ListStorageGrowsAndCopies) {
    LpMaterialList empty;
    _lpMaterialListInitialize(&empty);
    // The pointer is not a real block, so a reader that tried to free or follow it would crash
    // here.
    LpMaterialList read = {reinterpret_cast<LpMaterial **>(8), 5, 5};  // whatever it held is replaced
    ASSERT_TRUE(ReadList(ListChunk(&empty), &read));
    EXPECT_EQ(read.materials, nullptr);
    EXPECT_EQ(read.count, 0);
    EXPECT_EQ(read.capacity, 0);

    LpMaterial *pMaterial = LpMaterialCreate();
    LpMaterialList list;
    _lpMaterialListInitialize(&list);
    // Twenty appends fill exactly the first growth step; the next one is the first that needs a
    // second step.
    for (int i = 0; i < 20; ++i) {
        _lpMaterialListAppendMaterial(&list, pMaterial);
    }
    EXPECT_EQ(list.capacity, 20);
    EXPECT_EQ(_lpMaterialListAppendMaterial(&list, pMaterial), 20);
    EXPECT_EQ(list.capacity, 40);
    // The creator's reference plus 21 entries.
    EXPECT_EQ(pMaterial->referenceCount, 22);
    LpMaterialList copy;
    // The copy takes 21 more references, 22 + 21 = 43. It also takes over the capacity of 40, and
    // its unused slots are null.
    ASSERT_EQ(_lpMaterialListCopy(&copy, &list), &copy);
    EXPECT_EQ(copy.capacity, 40);
    EXPECT_EQ(copy.materials[39], nullptr);
    EXPECT_EQ(pMaterial->referenceCount, 43);
    EXPECT_EQ(_lpMaterialListSetSize(&copy, 10)->capacity, 40);  // never shrinks
    // Fills the list to 40 of 40, so that the next append must allocate.
    while (list.count < list.capacity) {
        _lpMaterialListAppendMaterial(&list, pMaterial);
    }
    LwTestMemory::s_iFailAt = 1;  // full, and the growth is refused
    EXPECT_EQ(_lpMaterialListAppendMaterial(&list, pMaterial), -1);
    LwTestMemory::s_iFailAt = 0;
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM);
    // The refused append has changed neither count nor capacity, and the 40 entries can still be
    // released below.
    EXPECT_EQ(list.count, 40);
    EXPECT_EQ(list.capacity, 40);
    _lpMaterialListDeinitialize(&copy);
    _lpMaterialListDeinitialize(&list);
    // The references were 1 + 40 + 21; both lists have given theirs back.
    EXPECT_EQ(pMaterial->referenceCount, 1);
    LpMaterialDestroy(pMaterial);
}

TEST_F(LpMaterialTest, ReferencesAndTextures) {
    LpMaterial *pMaterial = LpMaterialCreate();
    EXPECT_EQ(pMaterial->color.alpha, 255);
    EXPECT_EQ(pMaterial->surfaceProperties.diffuse, 1.0f);
    EXPECT_EQ(pMaterial->referenceCount, 1);
    LwTexture *pTexture = RasterlessTexture("bricks", "");
    LpMaterialSetTexture(pMaterial, pTexture);
    EXPECT_EQ(pTexture->referenceCount, 2);
    // Setting the texture already held must end at the same count. Taking the new reference before
    // dropping the old one keeps the texture alive even if the material held the last one.
    LpMaterialSetTexture(pMaterial, pTexture);  // the one it has
    EXPECT_EQ(pTexture->referenceCount, 2);
    // Three references now, so the destroy below only counts down to 2 and the material stays
    // usable.
    LpMaterialAddRef(LpMaterialAddRef(pMaterial));
    EXPECT_EQ(LpMaterialDestroy(pMaterial), 1);
    EXPECT_EQ(pMaterial->referenceCount, 2);
    EXPECT_EQ(LpMaterialGetTexture(pMaterial), pTexture);
    LpMaterial *pClone = LpMaterialClone(pMaterial);
    EXPECT_EQ(pClone->referenceCount, 1);
    // The clone shares the texture and takes its own reference: the creator's, the material's and
    // the clone's make 3.
    EXPECT_EQ(pTexture->referenceCount, 3);
    LpMaterialDestroy(pClone);
    // Two references are left, so it takes two calls; the second frees the material and drops its
    // texture reference.
    LpMaterialDestroy(pMaterial);
    LpMaterialDestroy(pMaterial);
    EXPECT_EQ(pTexture->referenceCount, 1);
    LwTextureDestroy(pTexture);

    // A constructor that fails: no material, the entry released.
    const size_t uLive = LwTestMemory::s_Live.size();
    // Cleared right after the call, because the static outlives this test and would make later
    // creations fail.
    RightsPlugin::s_bRefuseConstruct = true;
    EXPECT_EQ(LpMaterialCreate(), nullptr);
    RightsPlugin::s_bRefuseConstruct = false;
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

Bytes MaterialChunk(const LpMaterial *pMaterial) {
    return Written([&](LwStream *s) { LpMaterialStreamWrite(pMaterial, s); });
}

LpMaterial *ReadMaterial(const Bytes &bytes) { return LwTestReadChunk(bytes, lpID_MATERIAL, LpMaterialStreamRead); }

TEST_F(LpMaterialTest, ChunksWithTexturesAndRights) {
    LpMaterial *pMaterial = Coloured(77);
    const LpSurfaceProperties surface = {0.25f, 0.5f, 0.75f};
    LpMaterialSetSurfaceProperties(pMaterial, &surface);
    // A 12-byte struct header, 28 bytes of struct and the 12-byte header of an empty extension.
    EXPECT_EQ(LpMaterialStreamGetSize(pMaterial), 52u);
    LxPipeline pipeline{};
    LpMaterialSetPipeline(pMaterial, &pipeline);
    EXPECT_EQ(LpMaterialStreamGetSize(pMaterial), 52u);  // owner 0: no rights sub-chunk
    pipeline.ownerPluginId = 2;
    pipeline.ownerPluginData = 0x55;
    // The sub-chunk adds a 12-byte header and two words, the owner's plug-in id and its data.
    EXPECT_EQ(LpMaterialStreamGetSize(pMaterial), 52u + 12 + 8);
    LwTexture *pTexture = RasterlessTexture("stone", "stone_mask");
    LpMaterialSetTexture(pMaterial, pTexture);
    LwTextureDestroy(pTexture);
    // 64 is the 52 from before plus the header of the texture chunk.
    EXPECT_EQ(LpMaterialStreamGetSize(pMaterial), 64 + LwTextureStreamGetSize(pTexture) + 12 + 8);

    const Bytes chunk = MaterialChunk(pMaterial);
    ASSERT_EQ(chunk.size(), 12 + LpMaterialStreamGetSize(pMaterial));
    // The rights sub-chunk comes last, so its id and data word are the final 8 bytes.
    EXPECT_EQ(WordMaterial(chunk, chunk.size() - 8), 2);
    EXPECT_EQ(WordMaterial(chunk, chunk.size() - 4), 0x55);
    LpMaterial *pRead = ReadMaterial(chunk);
    ASSERT_NE(pRead, nullptr);
    // Reading calls the callback once, with the new material and the data word from the stream.
    EXPECT_EQ(RightsPlugin::s_iCalls, 1);
    EXPECT_EQ(RightsPlugin::s_pObject, pRead);
    EXPECT_EQ(RightsPlugin::s_uExtra, 0x55u);
    EXPECT_EQ(pRead->surfaceProperties.specular, 0.5f);
    ASSERT_NE(pRead->texture, nullptr);
    EXPECT_STREQ(pRead->texture->name, "stone");
    EXPECT_EQ(pRead->pipeline, nullptr);  // the rights callback decides; plug-in 2 here sets nothing
    // Put back by hand, since without an owned pipeline the rewrite would have no rights sub-chunk
    // and could not match.
    pRead->pipeline = &pipeline;
    EXPECT_EQ(MaterialChunk(pRead), chunk);
    LpMaterialDestroy(pRead);
    pMaterial->pipeline = nullptr;
    LpMaterialDestroy(pMaterial);
}

TEST_F(LpMaterialTest, StructsOfOtherSizesAndMissingTextures) {
    LpMaterial *pMaterial = Coloured(5);
    Bytes chunk = MaterialChunk(pMaterial);
    auto SetWord = [](Bytes &b, size_t at, LwUInt32 u) { std::memcpy(&b[at], &u, 4); };

    Bytes shorter = chunk;  // 16-byte struct: no coefficients
    // The struct's payload fills bytes 24 to 52, and its last 12 are the coefficients. The
    // material's size goes from 52 to 40 and the struct's from 28 to 16.
    shorter.erase(shorter.begin() + 40, shorter.begin() + 52);
    SetWord(shorter, 4, 52 - 12);
    SetWord(shorter, 16, 16);
    LpMaterial *pRead = ReadMaterial(shorter);
    ASSERT_NE(pRead, nullptr);
    // The colour still comes from the stream. Of the absent coefficients ambient reads as 0, while
    // diffuse, checked below through the info reader, is 1.
    EXPECT_EQ(pRead->surfaceProperties.ambient, 0.0f);
    EXPECT_EQ(pRead->color.red, 5);
    LpMaterialDestroy(pRead);
    LpMaterialChunkInfo info;
    LwInt32 iBytes = 0;
    ASSERT_NE(LwTestReadChunk(shorter, lpID_MATERIAL, [&](LwStream *s) { return _lpMaterialChunkInfoRead(s, &info, &iBytes); }),
              nullptr);
    EXPECT_EQ(iBytes, 28);
    EXPECT_EQ(info.surfaceProps.diffuse, 1.0f);

    Bytes longer = chunk;  // 36-byte struct: the rest skipped
    // Eight bytes are added at the struct's end, at 52, and both sizes grow by 8. If the reader
    // did not skip them, it would take 0xAB bytes for the next chunk's header.
    longer.insert(longer.begin() + 52, 8, 0xAB);
    SetWord(longer, 4, 52 + 8);
    SetWord(longer, 16, 36);
    pRead = ReadMaterial(longer);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(MaterialChunk(pRead), chunk);
    LpMaterialDestroy(pRead);

    // The helper returns null for "missing", so the texture is made under another name and then
    // renamed.
    LwTexture *pTexture = RasterlessTexture("missing-not", "");
    LwTextureSetName(pTexture, "missing");
    LpMaterialSetTexture(pMaterial, pTexture);
    LwTextureDestroy(pTexture);
    const Bytes textured = MaterialChunk(pMaterial);
    pRead = ReadMaterial(textured);
    ASSERT_NE(pRead, nullptr);  // no one supplies "missing": untextured
    EXPECT_EQ(pRead->texture, nullptr);
    // The miss is recorded as an error although the read succeeds.
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READTEXMASK);
    LpMaterialDestroy(pRead);
    // An earlier caller's error still pending: the miss is decided all the same.
    _lwErrorRecord(E_LW_RANGE);
    pRead = ReadMaterial(textured);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->texture, nullptr);
    // The error that was already pending is the one reported, so the code alone does not reveal
    // the miss.
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
    LpMaterialDestroy(pRead);
    // A malformed texture chunk (its name's string chunk claims more than the texture chunk holds) refuses it.
    Bytes badTexture = textured;
    // Pins the layout before patching it. The texture chunk starts at 52, its struct takes 64 to
    // 80, and the name's string chunk starts at 80 with its size at 84.
    ASSERT_EQ(WordMaterial(badTexture, 52), 6);
    ASSERT_EQ(WordMaterial(badTexture, 80), 2);
    SetWord(badTexture, 84, 0x7FFF);
    // A refused read must release the half-built material and whatever it had made of the texture.
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(ReadMaterial(badTexture), nullptr);
    EXPECT_NE(LwTakeErrorCode(), E_LW_NOERROR);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    LpMaterialDestroy(pMaterial);
}

TEST_F(LpMaterialTest, MalformedListsAreRefusedAndLeakNothing) {
    LpMaterial *pA = Coloured(1), *pB = Coloured(2);
    LpMaterialList list;
    _lpMaterialListInitialize(&list);
    for (LpMaterial *pMaterial : {pA, pB, pA}) {
        _lpMaterialListAppendMaterial(&list, pMaterial);
    }
    const Bytes chunk = ListChunk(&list);
    _lpMaterialListDeinitialize(&list);
    LpMaterialDestroy(pA);
    LpMaterialDestroy(pB);
    // Taken after the list and both materials are gone, so what a failed read leaves behind shows
    // up as a difference.
    const size_t uLive = LwTestMemory::s_Live.size();
    struct Case {
        const char *m_pWhat;
        size_t m_uAt;
        LwInt32 m_iWord;
    };
    // The count is at 24 and the codes at 28, 32 and 36, so the word at 36 belongs to entry 2 and
    // the one at 32 to entry 1. 0x40000000 codes would wrap a 32-bit byte count to 0; 1000 codes
    // need 4000 bytes, more than the whole chunk has.
    for (const Case &test : {Case{"negative count", 24, -1}, Case{"code naming itself", 36, 2},
                             Case{"code naming a later entry", 32, 2}, Case{"huge count", 24, 0x40000000},
                             Case{"count beyond the codes", 24, 1000}}) {
        SCOPED_TRACE(test.m_pWhat);
        Bytes bad = chunk;
        std::memcpy(&bad[test.m_uAt], &test.m_iWord, 4);
        LpMaterialList read;
        EXPECT_FALSE(ReadList(bad, &read));
        EXPECT_NE(LwTakeErrorCode(), E_LW_NOERROR);
        EXPECT_EQ(read.materials, nullptr);
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    }
    // An untextured material chunk is 64 bytes, so the cut takes its empty extension and the last
    // two coefficients. By then the first material is in the list and has to be dropped again.
    Bytes cut(chunk.begin(), chunk.end() - 20);  // the second material cut short
    LpMaterialList read;
    EXPECT_FALSE(ReadList(cut, &read));
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// A material's count is 16 bits: an entry past its top is refused, so the
// count never wraps and no destroy frees a material that entries still hold.
TEST_F(LpMaterialTest, ReferencesPastTheCountsTopAreRefused) {
    LpMaterial *pMaterial = Coloured(9);
    LpMaterialList list;
    _lpMaterialListInitialize(&list);
    // The work is in the condition. The bound only ends the loop if no append is refused;
    // otherwise it stops after 0x7FFE entries, which with the creator's reference make 0x7FFF.
    for (int i = 0; i < 0x10000 && _lpMaterialListAppendMaterial(&list, pMaterial) >= 0; ++i) {
    }
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
    EXPECT_EQ(list.count, 0x7FFE);
    EXPECT_EQ(pMaterial->referenceCount, 0x7FFF);
    LpMaterialList copy;
    // The count is at its top already, so the first entry is refused and the copy takes no
    // reference.
    EXPECT_EQ(_lpMaterialListCopy(&copy, &list), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
    EXPECT_EQ(copy.materials, nullptr);
    EXPECT_EQ(pMaterial->referenceCount, 0x7FFF);
    // Leaves just the creator's reference, so the material can be appended once more.
    _lpMaterialListDeinitialize(&list);

    // A list chunk of one material and n - 1 codes naming it: n entries hold n references.
    _lpMaterialListAppendMaterial(&list, pMaterial);
    const Bytes one = ListChunk(&list);
    _lpMaterialListDeinitialize(&list);
    LpMaterialDestroy(pMaterial);
    const size_t uLive = LwTestMemory::s_Live.size();
    // The reader drops its own reference before it reaches the repeated codes, so 0x7FFF entries
    // fit exactly and 0x8000 fail at the last one.
    for (LwInt32 iCount : {0x7FFF, 0x8000}) {
        SCOPED_TRACE(iCount);
        Bytes chunk = one;
        // The first code stands at 28 to 32. The zero words go in behind it, and each names entry
        // 0.
        chunk.insert(chunk.begin() + 32, 4 * size_t(iCount - 1), 0);
        // Offset and new value of the three words that depend on the entry count: the list chunk's
        // size, the struct's size and the count itself. For 0x8000 entries the struct holds 4 +
        // 0x20000 bytes.
        const LwInt32 aWords[][2] = {{4, WordMaterial(one, 4) + 4 * (iCount - 1)}, {16, 4 + 4 * iCount}, {24, iCount}};
        for (const auto &word : aWords) {
            std::memcpy(&chunk[size_t(word[0])], &word[1], 4);
        }
        LpMaterialList read;
        const bool bRead = ReadList(chunk, &read);
        EXPECT_EQ(bRead, iCount == 0x7FFF);
        if (bRead) {
            EXPECT_EQ(read.count, iCount);
            EXPECT_EQ(read.materials[iCount - 1], read.materials[0]);
            EXPECT_EQ(read.materials[0]->referenceCount, 0x7FFF);
            _lpMaterialListDeinitialize(&read);
        } else {
            EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
            // The failure came after 0x7FFF entries had been appended, and all of them had to be
            // released.
            EXPECT_EQ(read.materials, nullptr);
        }
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    }
}

// Written by hand, each field its own value: reading two of them in the wrong
// order fails. Two materials and a code naming the first, in a list chunk.
TEST_F(LpMaterialTest, AHandWrittenListOfMaterialsFillsEachField) {
    using lwmalformed::AppendWords;
    using lwmalformed::RealWord;
    constexpr LwUInt32 kStamp = 0x1C020065;
    // Builds one complete 64-byte material chunk; red and ambient vary, so the two materials
    // cannot be confused.
    auto Material = [&](LwUInt8 uRed, float fAmbient) {
        Bytes b;
        AppendWords(b, {7, 52, kStamp, 1, 28, kStamp, 0x77});  // flags 0x77, ignored
        b.insert(b.end(), {uRed, 20, 30, 40});
        // The reserved word, untextured, the three coefficients; an empty extension.
        return AppendWords(b, {0x99, 0, RealWord(fAmbient), RealWord(0.5f), RealWord(0.75f), 3, 0, kStamp});
    };
    const Bytes first = Material(10, 0.125f), second = Material(11, 0.25f);
    Bytes chunk;
    // The list's size is a 12-byte struct header, 16 bytes of struct and two materials of 64: 156.
    // The struct holds the count 3 and the codes -1, -1 and 0, the last naming the first material.
    AppendWords(chunk, {8, LwUInt32(12 + 16 + first.size() + second.size()), kStamp, 1, 16, kStamp, 3, 0xFFFFFFFF,
                        0xFFFFFFFF, 0});
    chunk.insert(chunk.end(), first.begin(), first.end());
    chunk.insert(chunk.end(), second.begin(), second.end());

    LpMaterialList read;
    ASSERT_TRUE(ReadList(chunk, &read));
    ASSERT_EQ(read.count, 3);
    EXPECT_EQ(read.materials[2], read.materials[0]);
    EXPECT_NE(read.materials[1], read.materials[0]);
    const LpMaterial &a = *read.materials[0], &b = *read.materials[1];
    EXPECT_EQ(a.color.red, 10);
    EXPECT_EQ(a.color.green, 20);
    EXPECT_EQ(a.color.blue, 30);
    EXPECT_EQ(a.color.alpha, 40);
    EXPECT_EQ(a.surfaceProperties.ambient, 0.125f);
    EXPECT_EQ(a.surfaceProperties.specular, 0.5f);
    EXPECT_EQ(a.surfaceProperties.diffuse, 0.75f);
    EXPECT_EQ(a.texture, nullptr);
    // Entries 0 and 2 hold it; the second material stands in one entry only.
    EXPECT_EQ(a.referenceCount, 2);
    EXPECT_EQ(b.color.red, 11);
    EXPECT_EQ(b.surfaceProperties.ambient, 0.25f);
    EXPECT_EQ(b.referenceCount, 1);
    // Written back: the ignored flags and reserved word become 0, the rest is as read.
    Bytes expected = chunk;
    // The first material starts at 12 + 12 + 16 = 40 and the second 64 bytes later. In each, the
    // struct's payload begins at 24 with the flags, then the colour at 28 and the reserved word at
    // 32.
    for (size_t uMaterial : {size_t(40), 40 + first.size()}) {
        std::memset(&expected[uMaterial + 24], 0, 4);
        std::memset(&expected[uMaterial + 32], 0, 4);
    }
    EXPECT_EQ(ListChunk(&read), expected);
    _lpMaterialListDeinitialize(&read);
}

}  // namespace
