/*
 * Checks the multi-texture records of materials, and the effects and dictionaries behind them,
 * down to the bytes they stream. Helpers build null effects from chunks in memory and capture what
 * a writer emits; the tests then compare payloads, read them back into other objects and feed in
 * malformed ones. The current effect dictionary is shared state throughout: an effect made by the
 * NullEffect helper joins it, so the tests follow two references, their own and the dictionary's.
 * The find test also depends on the working directory and the effect path, which it changes in a
 * fixed order.
 */
#include "SceneLib/plugin/matfx/LpMultiTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "SceneLib/plugin/matfx/LpMatFXTestHost.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/tool/fsyst/LtFSManager.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"

namespace {

using Bytes = std::vector<LwUInt8>;

struct LpMultiTextureTest : ::testing::Test {
    LpMatFXTestEngine engine;
    void SetUp() override { ASSERT_TRUE(engine.m_bReady); }
};

LwUInt32 PluginOf(LwInt32 iPlatform) { return LwUInt32(RegEntries[iPlatform].materialPluginId); }

// A null effect of the platform with the given name and data, in the current dictionary.
LpMTEffect *NullEffect(LwInt32 iPlatform, const char *pName, const std::string &data) {
    // The chunk is laid out in memory first because NullEffectRead is called on a stream already
    // past the chunk header, with version and length passed separately.
    Bytes chunk;
    {
        LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
        _lwStreamWriteVersionedChunkHeader(pOut, lwID_EXTENSION, LwInt32(data.size()), 0x36003, 0x65);
        LwStreamWrite(pOut, data.data(), LwUInt32(data.size()));
        // Closing hands the memory block over through mem; the caller then owns it, so the bytes
        // are copied out and the block is freed.
        LwMemory mem = {nullptr, 0};
        LwStreamClose(pOut, &mem);
        chunk.assign(mem.start, mem.start + mem.length);
        LwFree(mem.start);
    }
    LpMTEffect *pEffect = LwTestReadChunk(chunk, lwID_EXTENSION, [&](LwStream *s) {
        return NullEffectRead(s, iPlatform, 0x36003, LwUInt32(data.size()));
    });
    // The caller holds one reference and the current dictionary another, so one LpMTEffectDestroy
    // by a test leaves the effect listed.
    return pEffect ? LpMTEffectSetName(pEffect, pName) : nullptr;
}

Bytes WrittenBy(const std::function<void(LwStream *)> &write) {
    LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    write(pOut);
    LwMemory mem = {nullptr, 0};
    LwStreamClose(pOut, &mem);
    Bytes bytes(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return bytes;
}

TEST_F(LpMultiTextureTest, PlatformsFiveAndSixAreRegistered) {
    EXPECT_EQ(PluginOf(6), 0x129u);
    EXPECT_EQ(PluginOf(5), 0x12Bu);
    EXPECT_TRUE(LpMaterialQueryMultiTexturePlatform(5));
    // 4 lies inside the table but has no entry; 10 is one past its end.
    EXPECT_FALSE(LpMaterialQueryMultiTexturePlatform(4));
    EXPECT_FALSE(LpMaterialQueryMultiTexturePlatform(10));
    EXPECT_EQ(EffectRegEntries[6].read, NullEffectRead);
    LpMaterial *pMaterial = LpMaterialCreate();
    EXPECT_EQ(LpMaterialCreateMultiTexture(pMaterial, 6, 9), nullptr);  // more than eight
    EXPECT_EQ(LpMaterialCreateMultiTexture(pMaterial, 7, 1), nullptr);  // not registered
    LpMaterialDestroy(pMaterial);
}

TEST_F(LpMultiTextureTest, RecordPayloads) {
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    // Reading the payload looks textures up by name in the current dictionary, which lets the
    // second material share pB below.
    LwTexDictionarySetCurrent(pDict);
    LwTexture *pA = LwTexDictionaryAddTexture(pDict, LpTestNamedTexture("ta"));
    LwTexture *pB = LwTexDictionaryAddTexture(pDict, LpTestNamedTexture("tb"));
    const LwInt32 T = LwInt32(LwTextureStreamGetSize(pA));
    ASSERT_EQ(LwTextureStreamGetSize(pB), LwUInt32(T));

    LpMaterial *pMaterial = LpMaterialCreate();
    ASSERT_EQ(LpMaterialCreateMultiTexture(pMaterial, 6, 2), pMaterial);
    LpMultiTexture *pMT = LpMaterialGetMultiTexture(pMaterial, 6);
    LpMultiTextureSetTexture(pMT, 0, pA);
    LpMultiTextureSetTexture(pMT, 1, pB);
    LpMultiTextureSetCoords(pMT, 1, 1);
    LpMTEffect *pGlow = NullEffect(6, "glow", "abcdef");
    ASSERT_NE(pGlow, nullptr);
    LpMultiTextureSetEffect(pMT, pGlow);
    LpMTEffectDestroy(pGlow);
    LwInt32 iSize = 0;
    Bytes p = LpTestPluginPayload(&materialTKList, PluginOf(6), pMaterial, &iSize);
    // 8 for version and head, 2 coordinate bytes, T + 16 per texture (a leading word and a 12-byte
    // chunk header), and (4 + 16) & ~3 = 20 for "glow".
    EXPECT_EQ(iSize, 8 + 2 + 2 * (T + 16) + 20);
    ASSERT_EQ(LwInt32(p.size()), iSize);
    EXPECT_EQ(LpTestWordAt(p, 0), 0x37002);
    EXPECT_EQ(Bytes(p.begin() + 4, p.begin() + 10), (Bytes{6, 2, 1, 0, 0, 1}));
    EXPECT_EQ(LpTestWordAt(p, 10), 1);
    EXPECT_EQ(LpTestWordAt(p, 14), 6);
    EXPECT_EQ(LpTestWordAt(p, iSize - 20), 2);  // the name's string chunk

    // Read back into another material: the same bytes, the effect found by name.
    LpMaterial *pRead = LpMaterialCreate();
    ASSERT_TRUE(LpTestPluginRead(&materialTKList, PluginOf(6), pRead, p));
    EXPECT_EQ(LpTestPluginPayload(&materialTKList, PluginOf(6), pRead), p);
    LpMultiTexture *pReadMT = LpMaterialGetMultiTexture(pRead, 6);
    // The same pointer proves that the effect was found, not replaced by a dummy of that name.
    EXPECT_EQ(LpMultiTextureGetEffect(pReadMT), LpMultiTextureGetEffect(pMT));
    EXPECT_EQ(LpMultiTextureGetTexture(pReadMT, 1), pB);
    EXPECT_EQ(LpMultiTextureGetCoords(pReadMT, 1), 1);
    // The platform byte must name the extension's own platform.
    EXPECT_FALSE(LpTestPluginRead(&materialTKList, PluginOf(5), pRead, p));
    LpMaterialDestroy(pRead);

    // No textures, no effect: 8 bytes.
    LpMaterialCreateMultiTexture(pMaterial, 5, 0);
    // 0x37002 is stored low byte first, then come platform 5, count 0, effect flag 0 and the
    // padding byte.
    EXPECT_EQ(LpTestPluginPayload(&materialTKList, PluginOf(5), pMaterial, &iSize),
              (Bytes{0x02, 0x70, 0x03, 0x00, 5, 0, 0, 0}));
    EXPECT_EQ(iSize, 8);
    LpMaterialDestroy(pMaterial);
    LwTexDictionarySetCurrent(nullptr);
    LwTexDictionaryDestroy(pDict);
}

TEST_F(LpMultiTextureTest, RefusedRecords) {
    LpMaterial *pMaterial = LpMaterialCreate();
    Bytes nine = LpTestWords({0x37002});
    for (LwUInt8 b : {6, 9, 0, 0}) {
        nine.push_back(b);
    }
    EXPECT_FALSE(LpTestPluginRead(&materialTKList, PluginOf(6), pMaterial, nine));
    Bytes longName = LpTestWords({0x37002});
    for (LwUInt8 b : {6, 0, 1, 0}) {
        longName.push_back(b);
    }
    // With a count of 0 the name follows the head directly; 40 letters do not fit the 32-byte name
    // buffer.
    const std::string name(40, 'n');
    const Bytes chunk = WrittenBy([&](LwStream *s) { _lwStringStreamWrite(name.c_str(), s); });
    longName.insert(longName.end(), chunk.begin(), chunk.end());
    EXPECT_FALSE(LpTestPluginRead(&materialTKList, PluginOf(6), pMaterial, longName));
    EXPECT_EQ(LpMaterialGetMultiTexture(pMaterial, 6), nullptr);
    LpMaterialDestroy(pMaterial);
}

TEST_F(LpMultiTextureTest, DictionaryWritesNewestFirstAndReadsBackReversed) {
    LpMTEffectDictionary *pDict = LpMTEffectDictCreate();
    // Effects built by NullEffect join the current dictionary, so pDict must be current before A
    // and B are made.
    LpMTEffectDictionary *pWasCurrent = LpMTEffectDictSetCurrent(pDict);
    ASSERT_EQ(pWasCurrent, pDict);
    LpMTEffect *pA = NullEffect(5, "A", "1234");
    LpMTEffect *pB = NullEffect(6, "B", "xy");
    LpMTEffectDestroy(pA);
    LpMTEffectDestroy(pB);  // the dictionary keeps both
    const Bytes bytes = WrittenBy([&](LwStream *s) { LpMTEffectDictStreamWrite(pDict, s); });
    const LwUInt32 uContent = LpMTEffectDictStreamGetSize(pDict);
    // Each effect takes 56 bytes beside its data: 60 for A and 58 for B. With the 16 ahead of them
    // that is 134, or 146 in the stream with the dictionary's own 12-byte header.
    EXPECT_EQ(uContent, 16 + (4 + 4 + 52) + (2 + 4 + 52));
    ASSERT_EQ(bytes.size(), 12 + uContent);
    // B first: its struct holds platform 6.
    EXPECT_EQ(LwUInt32(LpTestWordAt(bytes, 28)), lwID_MTEFFECTCHUNK);
    // The first effect chunk starts at 28, after the 12-byte header and the 16 bytes ahead of the
    // effects; 24 more skip its own header and its struct's, 12 bytes apiece.
    EXPECT_EQ(LpTestWordAt(bytes, 28 + 24), 6);

    LpMTEffectDictionary *pRead = LwTestReadChunk(bytes, lwID_MTEFFECTDICTCHUNK,
                                                  [](LwStream *s) { return LpMTEffectDictStreamRead(s); });
    ASSERT_NE(pRead, nullptr);
    std::string order;
    LpMTEffectDictForAllEffects(pRead, [](LpMTEffect *e, void *d) {
        *static_cast<std::string *>(d) += e->name;
        return e;
    }, &order);
    // Effects read in go to the front of the list: the stream has B then A, so A ends up first.
    EXPECT_EQ(order, "AB");
    // The null blocks rewrite byte for byte, version stamp included.
    LpMTEffectDictionary *pOnce = pRead;
    // One read reverses the order and a second restores it: pOnce writes A then B, reading that
    // lists B then A, so pTwice writes the original bytes.
    LpMTEffectDictionary *pTwice = LwTestReadChunk(
        WrittenBy([&](LwStream *s) { LpMTEffectDictStreamWrite(pOnce, s); }), lwID_MTEFFECTDICTCHUNK,
        [](LwStream *s) { return LpMTEffectDictStreamRead(s); });
    ASSERT_NE(pTwice, nullptr);
    EXPECT_EQ(WrittenBy([&](LwStream *s) { LpMTEffectDictStreamWrite(pTwice, s); }), bytes);
    // Writing and reading copies left the first dictionary's own effects in it.
    EXPECT_EQ(LpMTEffectDictFindNamedEffect(pDict, "A"), pA);
    EXPECT_EQ(LpMTEffectDictFindNamedEffect(pDict, "B"), pB);
    LpMTEffectDictDestroy(pTwice);
    LpMTEffectDictDestroy(pRead);
    LpMTEffectDictDestroy(pDict);
    EXPECT_EQ(LpMTEffectDictGetCurrent(), nullptr);
}

TEST_F(LpMultiTextureTest, ShortNullEffectLeavesNothingInItsDictionary) {
    Bytes chunk = WrittenBy([&](LwStream *s) {
        // The header promises 100 bytes but 5 follow, so the read of 6 below runs out of stream.
        _lwStreamWriteVersionedChunkHeader(s, lwID_EXTENSION, 100, 0x36003, 0x65);
        LwStreamWrite(s, "short", 5);
    });
    LpMTEffect *pEffect = LwTestReadChunk(chunk, lwID_EXTENSION, [](LwStream *s) {
        return NullEffectRead(s, 6, 0x36003, 5 + 1);  // one byte more than there is
    });
    EXPECT_EQ(pEffect, nullptr);
    // This test sets no dictionary itself, so one is already current. An effect linked in before
    // its data had arrived would show up in its list.
    LpMTEffectDictionary *pCurrent = LpMTEffectDictGetCurrent();
    ASSERT_NE(pCurrent, nullptr);
    EXPECT_TRUE(_lwLinkListEmpty(&pCurrent->effectList));
    EXPECT_NE(LwTakeErrorCode(), E_LW_NOERROR);
}

TEST_F(LpMultiTextureTest, ReleasingTheLastReferenceLeavesTheDictionary) {
    LpMTEffectDictionary *pDict = LpMTEffectDictGetCurrent();
    LpMTEffect *pEffect = NullEffect(5, "gone", "z");
    ASSERT_EQ(pEffect->referenceCount, 2);  // ours and the dictionary's
    LpMTEffectDestroy(pEffect);
    EXPECT_EQ(LpMTEffectDictFindNamedEffect(pDict, "gone"), pEffect);
    // A second owner over-releasing would otherwise leave a freed effect listed.
    LpMTEffectDestroy(pEffect);
    // The lookup goes by name because pEffect now points to a released effect and must not be
    // read.
    EXPECT_EQ(LpMTEffectDictFindNamedEffect(pDict, "gone"), nullptr);
    EXPECT_TRUE(_lwLinkListEmpty(&pDict->effectList));
}

TEST_F(LpMultiTextureTest, FindSearchesTheCurrentDictionaryThenTheEffectFile) {
    LtTestDir dir;
    ASSERT_TRUE(LtFSManagerOpen(2, 0));
    LtFileSystem *pStd = LtCWFSystemInit(2, nullptr, 0, "", "std");
    ASSERT_TRUE(pStd && LtFSManagerRegister(pStd));
    LtFSManagerSetDefaultFileSystem(pStd);

    LpMTEffectDictionary *pOther = LpMTEffectDictCreate();
    LpMTEffect *pFar = NullEffect(6, "far", "payload");  // joins the current DummyDict
    LpMTEffectDictAddEffect(pOther, pFar);               // ... and moves to the other one
    EXPECT_EQ(LpMTEffectDictFindNamedEffect(LpMTEffectDictGetCurrent(), "far"), nullptr);
    // The working directory moves for the write alone: no effect path is set yet, so the file
    // lands in dir. It is restored before the first find, which must not see that file.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.m_path);
    EXPECT_EQ(LpMTEffectWrite(pFar), pFar);
    std::filesystem::current_path(previous);
    // pOther keeps pFar alive, so the failing find below shows that other dictionaries are not
    // searched.
    LpMTEffectDestroy(pFar);

    EXPECT_EQ(LpMTEffectFind("far"), nullptr);  // not in the current one, no file on the empty path
    const std::string path = dir.m_path.string() + "/";
    ASSERT_NE(LpMTEffectSetPath(path.c_str()), nullptr);
    LpMTEffect *pLoaded = LpMTEffectFind("far");
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_NE(pLoaded, pFar);
    EXPECT_STREQ(pLoaded->name, "far");
    EXPECT_EQ(LpMTEffectDictFindNamedEffect(LpMTEffectDictGetCurrent(), "far"), pLoaded);
    EXPECT_EQ(LpMTEffectFind("far"), pLoaded);  // now found in the current dictionary
    // One reference is the dictionary's and one comes from each of the two successful finds; the
    // two destroys below give back the latter.
    EXPECT_EQ(pLoaded->referenceCount, 3);
    LpMTEffectDestroy(pLoaded);
    LpMTEffectDestroy(pLoaded);

    // A name is a file on the path, never one elsewhere: from a directory
    // under it, "../far" does not reach the file beside it.
    std::filesystem::create_directory(dir.m_path / "sub");
    ASSERT_NE(LpMTEffectSetPath((path + "sub/").c_str()), nullptr);
    LpMTEffectDictDestroy(LpMTEffectDictGetCurrent());   // nothing found in a dictionary now
    // The names try a parent step, a bare "..", a climb out of a subdirectory, a prefix with a
    // colon and a backslash; each has to end in null.
    for (const char *pName : {"../far", "..", "sub/../../far", "R:far", "..\\far"})
        EXPECT_EQ(LpMTEffectFind(pName), nullptr) << pName;

    // A material naming a missing effect gets a named dummy.
    LpMaterial *pMaterial = LpMaterialCreate();
    Bytes p = LpTestWords({0x37002});
    for (LwUInt8 b : {5, 0, 1, 0}) {
        p.push_back(b);
    }
    const Bytes name = WrittenBy([](LwStream *s) { _lwStringStreamWrite("nowhere", s); });
    p.insert(p.end(), name.begin(), name.end());
    ASSERT_TRUE(LpTestPluginRead(&materialTKList, PluginOf(5), pMaterial, p));
    LpMTEffect *pDummy = LpMultiTextureGetEffect(LpMaterialGetMultiTexture(pMaterial, 5));
    ASSERT_NE(pDummy, nullptr);
    // Platform 0 marks the dummy that the material read makes when LpMTEffectFind returns null.
    EXPECT_EQ(pDummy->platform, 0);
    EXPECT_STREQ(pDummy->name, "nowhere");
    LpMaterialDestroy(pMaterial);
    LpMTEffectDictDestroy(pOther);
    LtFSManagerClose();
}

TEST_F(LpMultiTextureTest, LongPathGrowsTheBlock) {
    const std::string path(300, 'p');
    const LwChar *pPath = LpMTEffectSetPath(path.c_str());
    ASSERT_NE(pPath, nullptr);
    EXPECT_EQ(std::string(LpMTEffectGetPath()), path);
    ASSERT_FALSE(LwTestMemory::s_Requests.empty());
    // The size of the last allocation is pinned, so a change to how the path block grows fails
    // here even when the path itself reads back correctly.
    EXPECT_EQ(LwTestMemory::s_Requests.back().m_uSize, 634u);
}

}  // namespace
