/*
 * Writes 2D objects to memory streams, reads them back, and compares the objects and their bytes.
 * The first tests check what survives the round trip; the later ones damage a chunk or nest scenes
 * too deeply and expect the reader to return null. They depend on a chunk starting with a 12-byte
 * header whose first word is the type and whose second is the payload size, which lets them read
 * or patch words at known offsets. Trees are unlocked before they are written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/tool/2d/Lt2dSceneTestHost.h"

namespace {

// Members are built in order and destroyed in reverse, so the device lives wholly within the
// engine's lifetime. A failed assertion in SetUp makes gtest skip the test body.
struct Lt2dObjectStreamTest : ::testing::Test {
    Lt2dTestWorldEngine m_engine;
    Lt2dTestDevice m_device;
    void SetUp() override { ASSERT_TRUE(m_engine.m_bStarted && m_device.m_bOpen); }
};

// Copies instead of casting, as the offset need not be aligned for a 32-bit read. The caller keeps
// at + 4 within the vector.
LwUInt32 StreamTestWord(const std::vector<LwUInt8> &bytes, size_t at) {
    LwUInt32 u;
    std::memcpy(&u, bytes.data() + at, 4);
    return u;
}

// Root: shape A, nested scene {shape sharing A's representation, string}, shape sharing A's.
Lt2dObject *StreamTestSharingScene() {
    static const LwChar text[] = "menu\0";
    Lt2dObject *pScene = Lt2dSceneCreate();
    Lt2dObject *pOwner = Lt2dTestRectShape(pScene, 40);
    Lt2dObject *pNested = Lt2dSceneGetNewChildScene(pScene);
    Lt2dTestShareRep(Lt2dSceneGetNewChildShape(pNested), pOwner);
    Lt2dSceneGetNewChildObjectString(pNested, text, nullptr);
    Lt2dTestShareRep(Lt2dSceneGetNewChildShape(pScene), pOwner);
    // Not the default depth, so the check on the nested scene's depth after reading cannot pass by
    // chance.
    Lt2dObjectSetDepth(pNested, 3);
    return Lt2dTestUnlockTree(pScene);
}

TEST_F(Lt2dObjectStreamTest, SharedRepresentationIsWrittenOnceAndSharedAgainOnRead) {
    Lt2dObject *pScene = StreamTestSharingScene();
    const auto bytes = Lt2dTestWritten([&](LwStream *s) { ASSERT_NE(Lt2dSceneStreamWrite(pScene, s), nullptr); });
    // Header, base, child count, then the pool's count.
    EXPECT_EQ(StreamTestWord(bytes, 12 + 120), 3u);
    // One pool entry serves the whole tree, although three shapes use it: two under the root and
    // one in the nested scene.
    EXPECT_EQ(StreamTestWord(bytes, 12 + 124), 1u);
    Lt2dObject *pRead = Lt2dTestRead(bytes, lt2dID_SCENE, Lt2dSceneStreamRead);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->flags & lt2dObjectLocked, 0);
    Lt2dObject *pFirst = Lt2dSceneGetChildByIndex(pRead, 0);
    Lt2dObject *pNested = Lt2dSceneGetChildByIndex(pRead, 1);
    Lt2dObject *pLast = Lt2dSceneGetChildByIndex(pRead, 2);
    ASSERT_TRUE(pFirst && pNested && pLast);
    EXPECT_EQ(pNested->depth, 3);
    EXPECT_EQ(pFirst->shape.rep, pLast->shape.rep);
    EXPECT_EQ(Lt2dSceneGetChildByIndex(pNested, 0)->shape.rep, pFirst->shape.rep);
    // The three shapes account for the whole count, so nothing the reader used while loading still
    // holds a reference.
    EXPECT_EQ(pFirst->shape.rep->referenceCount, 3);
    EXPECT_NE(pFirst->shape.atomic, nullptr);
    EXPECT_EQ(Lt2dShapeGetNodeCount(pFirst), 1);
    const auto again = Lt2dTestWritten([&](LwStream *s) { Lt2dSceneStreamWrite(pRead, s); });
    EXPECT_EQ(again, bytes);
    Lt2dSceneDestroy(pRead);
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectStreamTest, StringReadsBackWithDefaultJustifyAndBoxWidth) {
    static const LwChar text[] = "score\0\0";
    // Registered before the string is made, so that both creation and reading find "hud" and the
    // no-font flag stays clear.
    _lt2dFontDictionaryAddFont(Lt2dTestFont({{'s', 1}}, true), "hud");
    Lt2dObject *pString = Lt2dObjectStringCreate(text, "hud");
    // Set to values the reader does not bring back: 2 and 50 return as 0 and 200, while height,
    // text and font survive.
    pString->string.justify = 2;
    pString->string.boxWidth = 50;
    Lt2dObjectStringSetHeight(pString, 7);
    const auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dObjectStringStreamWrite(pString, s); });
    Lt2dObject *pRead = Lt2dTestRead(bytes, lt2dID_OBJECTSTRING, Lt2dObjectStringStreamRead);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->string.justify, 0);
    EXPECT_EQ(pRead->string.boxWidth, 200.0f);
    EXPECT_EQ(Lt2dObjectStringGetHeight(pRead), 7);
    EXPECT_STREQ(Lt2dObjectStringGetText(pRead), "score");
    EXPECT_STREQ(Lt2dObjectStringGetFont(pRead), "hud");
    EXPECT_EQ(pRead->flags & lt2dObjectNoFont, 0);
    Lt2dObjectStringDestroy(pRead);
    Lt2dObjectStringDestroy(pString);
}

TEST_F(Lt2dObjectStreamTest, PickRegionRoundTripsUnlockedWithItsPath) {
    Lt2dObject *pRegion = Lt2dPickRegionCreate();
    Lt2dPathUnlock(Lt2dPathRect(Lt2dPickRegionGetPath(pRegion), 1, 2, 3, 4));
    Lt2dObjectMTMTranslate(pRegion, 5, 6);
    const auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dPickRegionStreamWrite(pRegion, s); });
    Lt2dObject *pRead = Lt2dTestRead(bytes, lt2dID_PICKREGION, Lt2dPickRegionStreamRead);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->flags & lt2dObjectLocked, 0);
    EXPECT_EQ(pRead->MTM.pos.x, 5);
    const auto a = Lt2dTestSegments(Lt2dPickRegionGetPath(pRegion)), b = Lt2dTestSegments(Lt2dPickRegionGetPath(pRead));
    // Equal sizes must be established first, since the memcmp below takes its length from a alone.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]), 0);
    Lt2dPickRegionDestroy(pRead);
    Lt2dPickRegionDestroy(pRegion);
}

// Each standalone chunk: its header counts the bytes after it, and a read
// object writes the same bytes again.
TEST_F(Lt2dObjectStreamTest, StandaloneChunksCountTheirPayloadAndRewriteIdentically) {
    static const LwChar text[] = "odd\0\0";
    struct Case {
        const char *name;
        // Serves twice: as the word expected at the start of the bytes and as the kind asked of
        // the reader.
        LwUInt32 type;
        std::function<Lt2dObject *()> make;
        std::function<void(Lt2dObject *, LwStream *)> write;
        std::function<Lt2dObject *(LwStream *)> read;
    };
    const Case cases[] = {
        {"shape", lt2dID_SHAPE,
         [] {
             Lt2dObject *pShape = Lt2dShapeCreate();
             Lt2dBrush *pBrush = Lt2dBrushCreate();
             Lt2dBrushSetTexture(pBrush, LpTestRasterlessTexture("ink", nullptr));
             // Gives up the test's hold on the texture; the brush goes on using it for the node
             // added next.
             LwTextureDestroy(pBrush->texture);
             Lt2dShapeAddNode(pShape, 0, Lt2dPathUnlock(Lt2dPathOval(Lt2dPathCreate(), 0, 0, 3, 2)), pBrush);
             // A node with neither path nor brush has to survive the round trip too.
             Lt2dShapeAddNode(pShape, 0, nullptr, nullptr);
             Lt2dBrushDestroy(pBrush);
             return pShape;
         },
         [](Lt2dObject *o, LwStream *s) { Lt2dShapeStreamWrite(o, s); }, Lt2dShapeStreamRead},
        {"scene", lt2dID_SCENE, StreamTestSharingScene, [](Lt2dObject *o, LwStream *s) { Lt2dSceneStreamWrite(o, s); },
         Lt2dSceneStreamRead},
        {"pick region", lt2dID_PICKREGION,
         [] {
             Lt2dObject *pRegion = Lt2dPickRegionCreate();
             Lt2dPathRect(Lt2dPickRegionGetPath(pRegion), 0, 0, 1, 1);
             // Starts a second piece at (5, 5), so the path holds an open segment beside the
             // rectangle.
             Lt2dPathMoveto(Lt2dPickRegionGetPath(pRegion), 5, 5);
             Lt2dPathLineto(Lt2dPickRegionGetPath(pRegion), 6, 5);
             Lt2dPathUnlock(Lt2dPickRegionGetPath(pRegion));
             return pRegion;
         },
         [](Lt2dObject *o, LwStream *s) { Lt2dPickRegionStreamWrite(o, s); }, Lt2dPickRegionStreamRead},
        {"string without font", lt2dID_OBJECTSTRING, [] { return Lt2dObjectStringCreate(text, nullptr); },
         [](Lt2dObject *o, LwStream *s) { Lt2dObjectStringStreamWrite(o, s); }, Lt2dObjectStringStreamRead},
    };
    for (const Case &c : cases) {
        Lt2dObject *pObject = c.make();
        const auto bytes = LpTestWithTextures([&] { return Lt2dTestWritten([&](LwStream *s) { c.write(pObject, s); }); });
        ASSERT_GT(bytes.size(), 12u) << c.name;
        EXPECT_EQ(StreamTestWord(bytes, 0), c.type) << c.name;
        // The count leaves the header out: a 100-byte chunk would hold 88 here. The size assertion
        // above keeps the subtraction from wrapping below zero.
        EXPECT_EQ(StreamTestWord(bytes, 4), bytes.size() - 12) << c.name;
        Lt2dObject *pRead = LpTestWithTextures([&] { return Lt2dTestRead(bytes, c.type, c.read); });
        ASSERT_NE(pRead, nullptr) << c.name;
        const auto again = LpTestWithTextures([&] { return Lt2dTestWritten([&](LwStream *s) { c.write(pRead, s); }); });
        EXPECT_EQ(again, bytes) << c.name;
        _lt2dObjectDestroy(pRead);
        _lt2dObjectDestroy(pObject);
    }
}

TEST_F(Lt2dObjectStreamTest, ShapeIndexBeyondThePoolFailsTheRead) {
    Lt2dObject *pScene = Lt2dSceneCreate();
    Lt2dTestRectShape(pScene, 1);
    Lt2dTestUnlockTree(pScene);
    auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dSceneStreamWrite(pScene, s); });
    // The shape's index is the last word of the chunk.
    ASSERT_EQ(StreamTestWord(bytes, bytes.size() - 4), 0u);
    // The pool has one entry, so 0 is the sole valid index. 1 is the first past the end, and -1
    // tries the negative side, which a signed comparison against the count alone would accept.
    for (LwInt32 iBad : {1, -1}) {
        std::memcpy(bytes.data() + bytes.size() - 4, &iBad, 4);
        EXPECT_EQ(Lt2dTestRead(bytes, lt2dID_SCENE, Lt2dSceneStreamRead), nullptr) << iBad;
        EXPECT_STREQ(_lwdbGetDiagnostic(), "Lt2dObject refused: shape representation outside the pool");
    }
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectStreamTest, ScenesNestedPastTheLimitAreRefused) {
    // The count is of scenes below the root. One less than the limit makes a tree of exactly the
    // limit with the root counted, which reads; one more scene is refused.
    for (LwInt32 iLevels : {lt2dSCENEMAXNESTING - 1, lt2dSCENEMAXNESTING}) {
        Lt2dObject *pScene = Lt2dSceneCreate();
        Lt2dObject *pInner = pScene;
        for (LwInt32 i = 0; i < iLevels; ++i)
            pInner = Lt2dSceneGetNewChildScene(pInner);
        Lt2dTestRectShape(pInner, 1);
        Lt2dTestUnlockTree(pScene);
        const auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dSceneStreamWrite(pScene, s); });
        Lt2dObject *pRead = Lt2dTestRead(bytes, lt2dID_SCENE, Lt2dSceneStreamRead);
        if (iLevels < lt2dSCENEMAXNESTING) {
            EXPECT_NE(pRead, nullptr);
        } else {
            EXPECT_EQ(pRead, nullptr);
            EXPECT_STREQ(_lwdbGetDiagnostic(), "Lt2dObject refused: scenes nested too deeply");
        }
        if (pRead)
            Lt2dSceneDestroy(pRead);
        Lt2dSceneDestroy(pScene);
    }
}

TEST_F(Lt2dObjectStreamTest, ChunkHoldingAnotherKindIsRefused) {
    Lt2dObject *pRegion = Lt2dPickRegionCreate();
    Lt2dPathUnlock(Lt2dPathRect(Lt2dPickRegionGetPath(pRegion), 0, 0, 1, 1));
    auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dPickRegionStreamWrite(pRegion, s); });
    const LwUInt32 uScene = lt2dID_SCENE;
    // Relabels the region's chunk as a scene and leaves the rest alone. The type word now agrees
    // with the read, so the refusal must come from what follows it.
    std::memcpy(bytes.data(), &uScene, 4);
    EXPECT_EQ(Lt2dTestRead(bytes, lt2dID_SCENE, Lt2dSceneStreamRead), nullptr);
    Lt2dPickRegionDestroy(pRegion);
}

}  // namespace
