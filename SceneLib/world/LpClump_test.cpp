/*
 * Checks atomics, lights and clumps against a freshly started engine: defaults, bounding spheres,
 * instancing, cloning, rendering and their stream chunks. The stream tests write an object to
 * bytes, read it back and compare what it writes again; since reading a clump reverses its lists,
 * clumps are compared across further trips. Small helpers read and patch words at byte offsets to
 * build longer or out-of-range chunks. Where creation or reading is refused, the count of live
 * allocations must return to its earlier value.
 */
#include "SceneLib/world/LpClump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/world/LpTestClump.h"
#include "SceneLib/world/LpTestGeometry.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

// Gives each test its own engine. The world plugin is attached before Open, and Start comes last,
// so a test body begins with everything running.
struct LpClumpTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
        // Texture names met in a chunk are answered by this callback, so materials can be read
        // back with a named texture and no image file.
        LwTextureSetReadCallBack(LpTestRasterlessTexture);
        LwTexDictionarySetCurrent(nullptr);
        // Takes any error left by the setup, so that a later check sees the test's own.
        LwTakeErrorCode();
    }
};

// Copies the word because a byte offset need not be aligned for a 32-bit read. The value is in the
// host's byte order, and uAt + 4 must not pass the end.
LwUInt32 WordClump(const Bytes &bytes, size_t uAt) {
    LwUInt32 u;
    std::memcpy(&u, &bytes[uAt], 4);
    return u;
}

void SetWordClump(Bytes &bytes, size_t uAt, LwUInt32 u) { std::memcpy(&bytes[uAt], &u, 4); }

// Inserts n zero bytes at the end of the structure chunk that begins at uStruct, lengthening it and its parent.
Bytes Lengthened(Bytes bytes, size_t uStruct, LwUInt32 n) {
    // A chunk header is 12 bytes with the length at offset 4, and the parent must begin at byte 0.
    // For a light with n = 12, the 24-byte structure at 12 becomes 36 bytes, the zeros go in at 12
    // + 12 + 24 = 48, and the parent's length rises from 48 to 60.
    const LwUInt32 uLength = WordClump(bytes, uStruct + 4);
    bytes.insert(bytes.begin() + LwInt32(uStruct + 12 + uLength), n, 0);
    SetWordClump(bytes, uStruct + 4, uLength + n);
    SetWordClump(bytes, 4, WordClump(bytes, 4) + n);
    return bytes;
}

template <typename Object>
Bytes Chunk(Object *pObject, const Object *(*fpWrite)(const Object *, LwStream *)) {
    return Written([&](LwStream *s) { fpWrite(pObject, s); });
}

// Separate from Chunk because the clump writer takes a non-const clump, so its type does not fit
// that template's parameter.
Bytes ClumpChunk(LpClump *pClump) {
    return Written([&](LwStream *s) { LpClumpStreamWrite(pClump, s); });
}

// Asks for the writer's answer and not for the bytes, since a writer that fails midway may already
// have put out part of the chunk.
bool ClumpWrites(LpClump *pClump) {
    bool bWritten = false;
    Written([&](LwStream *s) { bWritten = LpClumpStreamWrite(pClump, s) != nullptr; });
    return bWritten;
}

// The readers expect the chunk header to be consumed, so the helper is given the chunk type to
// find before it calls them.
LpAtomic *ReadAtomic(const Bytes &bytes) { return LwTestReadChunk(bytes, lpID_ATOMIC, LpAtomicStreamRead); }
LpLight *ReadLight(const Bytes &bytes) { return LwTestReadChunk(bytes, lpID_LIGHT, LpLightStreamRead); }
LpClump *ReadClump(const Bytes &bytes) { return LwTestReadChunk(bytes, lpID_CLUMP, LpClumpStreamRead); }

// Returns the flags in list order. The test clump's atomics carry different flags, so the result
// doubles as a record of their order.
std::vector<LwInt32> AtomicFlags(LpClump *pClump) {
    std::vector<LwInt32> flags;
    LpClumpForAllAtomics(pClump, [](LpAtomic *pAtomic, void *p) {
        static_cast<std::vector<LwInt32> *>(p)->push_back(LpAtomicGetFlags(pAtomic));
        return pAtomic;
    }, &flags);
    return flags;
}

TEST_F(LpClumpTest, NewObjectsAndTheirDefaults) {
    LpAtomic *pAtomic = LpAtomicCreate();
    ASSERT_NE(pAtomic, nullptr);
    EXPECT_EQ(pAtomic->object.object.objectType, 1);
    EXPECT_EQ(pAtomic->object.object.objectFlags, AtomicFlag01 | AtomicRender);
    // A new atomic starts with its world sphere marked dirty, so the first request for it has to
    // compute it.
    EXPECT_EQ(pAtomic->object.object.internalFlags, AtomicWorldSphereDirty);
    const LpInterpolator &interpolator = pAtomic->interpolator;
    EXPECT_EQ(interpolator.flags, 0x03);
    EXPECT_EQ(interpolator.time, 1.0f);
    EXPECT_EQ(interpolator.inverseTime, 1.0f);
    EXPECT_EQ(interpolator.position, 0.0f);
    EXPECT_EQ(LpAtomicRender(pAtomic), nullptr);  // the default callback draws nothing here
    EXPECT_EQ(LpAtomicGetRenderCallBack(pAtomic), AtomicDefaultRenderCallBack);
    LpAtomicDestroy(pAtomic);

    // 7 is set so that the expected 6 shows the new light's frame number being taken from the
    // engine, one behind it, and not from a constant.
    LwEngineInstance->m_uLightFrame = 7;
    LpLight *pLight = LpLightCreate(2);
    ASSERT_NE(pLight, nullptr);
    EXPECT_EQ(LpLightGetType(pLight), 2);
    EXPECT_EQ(LpLightGetFlags(pLight), 0x03);
    EXPECT_EQ(pLight->object.object.internalFlags, LightNoChroma);
    EXPECT_EQ(pLight->color.alpha, 1.0f);
    EXPECT_EQ(pLight->negatedConeCosine, 0.0f);
    EXPECT_EQ(pLight->lightFrame, 6);
    EXPECT_EQ(LpLightGetClump(pLight), nullptr);
    LpLightDestroy(pLight);

    LpClump *pClump = LpClumpCreate();
    ASSERT_NE(pClump, nullptr);
    // The getter reports null for a clump without a callback of its own, while the field holds a
    // default that can be called and returns the clump.
    EXPECT_EQ(LpClumpGetCallBack(pClump), nullptr);
    EXPECT_EQ(pClump->callBack(pClump, nullptr), pClump);
    LpClumpDestroy(pClump);
}

// Uses its own engine and not the fixture, because the refusing plugins are registered before Open
// and the fixture's setup has already passed that point.
TEST(LpClumpPluginTest, RefusedConstructorsGiveNoObject) {
    LwTestEngine engine{lwENGINEFLAG_FREELISTSOFF, false};
    ASSERT_TRUE(LpWorldPluginAttach());
    // Static, so that the lambda can read it without a capture and still convert to a plain
    // function pointer.
    static bool s_bRefuse = false;
    auto refuse = [](void *p, LwInt32, LwInt32) { return s_bRefuse ? nullptr : p; };
    ASSERT_GE(LpAtomicRegisterPlugin(4, 0xF4, refuse, nullptr, nullptr), 0);
    ASSERT_GE(LpLightRegisterPlugin(4, 0xF4, refuse, nullptr, nullptr), 0);
    ASSERT_GE(LpClumpRegisterPlugin(4, 0xF4, refuse, nullptr, nullptr), 0);
    ASSERT_TRUE(engine.Open() && engine.Start());
    // Counted after Start, so the engine's own allocations are part of the baseline. Each refused
    // create must free the object it had begun.
    const size_t uLive = LwTestMemory::s_Live.size();
    s_bRefuse = true;
    EXPECT_EQ(LpAtomicCreate(), nullptr);
    EXPECT_EQ(LpLightCreate(1), nullptr);
    EXPECT_EQ(LpClumpCreate(), nullptr);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    // Lowered again because a static outlives the test, and a repeated run would otherwise start
    // with the constructors refusing.
    s_bRefuse = false;
}

TEST_F(LpClumpTest, StandAloneAtomicsCarryTheirGeometry) {
    LpGeometry *pGeometry = LpTestGeometryFull();
    LwTexture *pTexture = LpTestRasterlessTexture("bark", nullptr);
    LpMaterialSetTexture(pGeometry->materialList.materials[1], pTexture);
    // The material keeps its own reference, so the local one is dropped at once. The geometry is
    // handed to the atomic in the same way below and stays usable while pAtomic lives.
    LwTextureDestroy(pTexture);
    LpAtomic *pAtomic = LpAtomicCreate();
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    LpGeometryDestroy(pGeometry);
    LpAtomicSetFlags(pAtomic, AtomicRender);
    const Bytes chunk = Chunk(pAtomic, LpAtomicStreamWrite);
    ASSERT_EQ(chunk.size(), 12 + LpAtomicStreamGetSize(pAtomic));
    // 52 is the atomic's structure (12 + 16), the geometry's chunk header (12) and an empty
    // extension (12).
    EXPECT_EQ(WordClump(chunk, 4), LpGeometryStreamGetSize(pGeometry) + 52);

    LpAtomic *pRead = ReadAtomic(chunk);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(LpAtomicGetFlags(pRead), AtomicRender);
    LpGeometry *pReadGeometry = LpAtomicGetGeometry(pRead);
    // One reference means that the reader gave up its own after handing the geometry to the
    // atomic.
    EXPECT_EQ(pReadGeometry->referenceCount, 1);
    EXPECT_EQ(std::memcmp(&pRead->boundingSphere, &pAtomic->boundingSphere, sizeof(LwSphere)), 0);
    for (LwInt32 m = 0; m < 2; ++m) {
        EXPECT_EQ(std::memcmp(&pReadGeometry->morphTargets[m].boundingSphere,
                              &pGeometry->morphTargets[m].boundingSphere, sizeof(LwSphere)), 0);
    }
    ASSERT_EQ(pReadGeometry->materialList.count, 2);
    EXPECT_EQ(pReadGeometry->materialList.materials[1]->color.red, 40);
    ASSERT_NE(pReadGeometry->materialList.materials[1]->texture, nullptr);
    EXPECT_STREQ(LwTextureGetName(pReadGeometry->materialList.materials[1]->texture), "bark");
    EXPECT_EQ(pReadGeometry->materialList.materials[0]->texture, nullptr);
    EXPECT_EQ(Chunk(pRead, LpAtomicStreamWrite), chunk);

    // The geometry it already has changes nothing, not even the sphere.
    pRead->boundingSphere.radius = 99.0f;
    LpAtomicSetGeometry(pRead, pReadGeometry, 0);
    // 99 is a marker no computation would give here: had the sphere been taken from the geometry
    // again, it would be gone.
    EXPECT_EQ(pRead->boundingSphere.radius, 99.0f);
    EXPECT_EQ(pReadGeometry->referenceCount, 1);

    // A longer structure is read in part and its surplus skipped.
    LpAtomic *pLonger = ReadAtomic(Lengthened(chunk, 12, 8));
    ASSERT_NE(pLonger, nullptr);
    // The 16-byte structure was stretched to 24. Writing gives the original chunk, so the surplus
    // neither shifted the geometry after it nor was kept.
    EXPECT_EQ(Chunk(pLonger, LpAtomicStreamWrite), chunk);
    LpAtomicDestroy(pLonger);

    LpAtomic *pClone = LpAtomicClone(pRead);
    // A clone shares the geometry, which raises its count to 2, and copies the sphere with its
    // marker value, but gets no frame.
    EXPECT_EQ(LpAtomicGetGeometry(pClone), pReadGeometry);
    EXPECT_EQ(pReadGeometry->referenceCount, 2);
    EXPECT_EQ(pClone->boundingSphere.radius, 99.0f);
    EXPECT_EQ(LpAtomicGetFrame(pClone), nullptr);
    LpAtomicDestroy(pClone);
    LpAtomicDestroy(pRead);
    LpAtomicDestroy(pAtomic);

    LpAtomic *pBare = LpAtomicCreate();
    EXPECT_TRUE(Chunk(pBare, LpAtomicStreamWrite).empty());  // no geometry to stand for
    LpAtomicDestroy(pBare);
}

TEST_F(LpClumpTest, InterpolatedSpheres) {
    LpGeometry *pGeometry = LpGeometryCreate(0, 0, 0);
    LpGeometryAddMorphTarget(pGeometry);
    // The two spheres are chosen so that the halfway point is easy to see: centre (1, 2, 3) and
    // radius 2.
    pGeometry->morphTargets[0].boundingSphere = LwSphere{{0, 0, 0}, 1};
    pGeometry->morphTargets[1].boundingSphere = LwSphere{{2, 4, 6}, 3};
    LpAtomic *pAtomic = LpAtomicCreate();
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    LpGeometryDestroy(pGeometry);
    LpInterpolator *pInterpolator = LpAtomicGetInterpolator(pAtomic);
    struct Case {
        LwInt32 m_iStart, m_iEnd;
        LwSphere m_expected;
    };
    // Scale 2 and value 1 stand for halfway, 1 × 0.5. Targets 0 and 1 give the mean, 1 and 1 give
    // target 1 itself, and an end of 5, beyond the two targets, falls back to the sphere of target
    // 0.
    for (const Case &test : {Case{0, 1, {{1, 2, 3}, 2}}, Case{1, 1, {{2, 4, 6}, 3}}, Case{1, 5, {{0, 0, 0}, 1}}}) {
        LpInterpolatorSetStartMorphTarget(pInterpolator, test.m_iStart, pAtomic);
        LpInterpolatorSetEndMorphTarget(pInterpolator, test.m_iEnd, pAtomic);
        LpInterpolatorSetScale(pInterpolator, 2.0f, pAtomic);
        LpInterpolatorSetValue(pInterpolator, 1.0f, pAtomic);
        EXPECT_EQ(pInterpolator->inverseTime, 0.5f);
        EXPECT_EQ(pInterpolator->flags & 0x03, 0x03);
        const LwSphere *pSphere = LpAtomicGetBoundingSphere(pAtomic);
        // Asking for the sphere is what recomputes it and clears the dirty flag; the setters above
        // leave that work to the getter.
        EXPECT_EQ(pInterpolator->flags & InterpolatorDirtySphere, 0);
        EXPECT_EQ(pSphere->center.x, test.m_expected.center.x) << test.m_iStart << test.m_iEnd;
        EXPECT_EQ(pSphere->center.z, test.m_expected.center.z);
        EXPECT_EQ(pSphere->radius, test.m_expected.radius);
    }
    // A negative index is refused with a range error and the earlier start, 1 from the last case,
    // stays.
    EXPECT_EQ(LpInterpolatorSetStartMorphTarget(pInterpolator, -1, pAtomic), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
    EXPECT_EQ(LpInterpolatorGetStartMorphTarget(pInterpolator), 1);
    pInterpolator->fromMorphTarget = -3;  // as a caller writing the field could leave it
    // The last case already left radius 1 in the atomic, so without the dirty flag the check below
    // could pass on the cached sphere. With it, -3 must fall back to target 0.
    pInterpolator->flags |= InterpolatorDirtySphere;
    EXPECT_EQ(LpAtomicGetBoundingSphere(pAtomic)->radius, 1.0f);
    LpAtomicDestroy(pAtomic);
}

TEST_F(LpClumpTest, WorldSpheresFollowTheFramesScale) {
    LpGeometry *pGeometry = LpGeometryCreateSpace(2.0f);
    pGeometry->morphTargets[0].boundingSphere.center = LwV3d{1, 0, 0};
    LpAtomic *pAtomic = LpAtomicCreate();
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    LpGeometryDestroy(pGeometry);
    LwFrame *pFrame = LwFrameCreate();
    LpAtomicSetFrame(pAtomic, pFrame);
    const LwV3d move = {0, 10, 0};
    LwFrameTranslate(pFrame, &move, lwCOMBINEREPLACE);
    // The local centre (1, 0, 0) moved by (0, 10, 0) gives (1, 10, 0). The radius is compared with
    // a tolerance because it passes through the frame's scale.
    const LwSphere *pWorld = LpAtomicGetWorldBoundingSphere(pAtomic);
    EXPECT_EQ(pWorld->center.x, 1.0f);
    EXPECT_EQ(pWorld->center.y, 10.0f);
    EXPECT_FLOAT_EQ(pWorld->radius, 2.0f);
    EXPECT_EQ(pAtomic->object.object.internalFlags & AtomicWorldSphereDirty, 0);
    const LwV3d scale = {1, 2, 1};
    // Replaces the translation by a scale that doubles one axis. The sphere has to cover the
    // stretched direction, so its radius goes from 2 to 2 × 2 = 4.
    LwFrameScale(pFrame, &scale, lwCOMBINEREPLACE);
    pWorld = LpAtomicGetWorldBoundingSphere(pAtomic);
    EXPECT_FLOAT_EQ(pWorld->radius, 4.0f);
    LpAtomicDestroy(pAtomic);
    // Destroying the atomic does not take its frame along, so the frame is destroyed on its own.
    LwFrameDestroy(pFrame);
}

TEST_F(LpClumpTest, InstancingMakesTheGeometryNative) {
    LpAtomic *pAtomic = LpAtomicCreate();
    LpGeometry *pGeometry = LpTestGeometryFull();
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    // Instancing is refused while the geometry has two morph targets; removing one makes the next
    // attempt succeed.
    EXPECT_FALSE(LpAtomicInstance(pAtomic));  // two morph targets
    LpGeometryRemoveMorphTarget(pGeometry, 1);
    static int s_iRenders = 0;
    LpAtomicSetRenderCallBack(pAtomic, [](LpAtomic *p) {
        // Counts only the renders made while the native-instance flag is up, which shows that
        // LpAtomicInstance sets it around the call to the render callback.
        s_iRenders += (p->geometry->flags & GeometryNativeInstance) != 0;
        return p;
    });
    EXPECT_TRUE(LpAtomicInstance(pAtomic));
    EXPECT_EQ(s_iRenders, 1);
    // Afterwards the temporary flag is down and the native flag stays.
    EXPECT_EQ(pGeometry->flags & (GeometryNative | GeometryNativeInstance), GeometryNative);
    EXPECT_TRUE(LpAtomicInstance(pAtomic));
    // The geometry is native by now, so the second call succeeds without rendering and the count
    // stays at 1.
    EXPECT_EQ(s_iRenders, 1);
    const Bytes chunk = Chunk(pGeometry, LpGeometryStreamWrite);
    // Offset 16 is the length of the structure inside the geometry chunk: 12 for the outer header,
    // then 4 into the inner one.
    EXPECT_EQ(WordClump(chunk, 16), 16u + 24);
    LpGeometryDestroy(pGeometry);
    LpAtomicDestroy(pAtomic);
}

TEST_F(LpClumpTest, LightColoursConesAndChunks) {
    LpLight *pLight = LpLightCreate(0x81);
    // The no-chroma flag follows the colour: set when red, green and blue are equal, cleared when
    // they differ. Going tinted, grey, tinted shows it change both ways.
    const LwRGBAReal grey = {0.5f, 0.5f, 0.5f, 1.0f}, tinted = {0.5f, 0.4f, 0.5f, 1.0f};
    LpLightSetColor(pLight, &tinted);
    EXPECT_EQ(pLight->object.object.internalFlags & LightNoChroma, 0);
    LpLightSetColor(pLight, &grey);
    EXPECT_EQ(pLight->object.object.internalFlags & LightNoChroma, LightNoChroma);
    LpLightSetColor(pLight, &tinted);

    ASSERT_EQ(LpLightSetConeAngle(pLight, 0.0f), pLight);
    // The field holds the negated cosine: angle 0 has cosine 1 and stores -1, and pi has cosine -1
    // and stores 1.
    EXPECT_EQ(pLight->negatedConeCosine, -1.0f);
    EXPECT_EQ(LpLightGetConeAngle(pLight), 0.0f);
    ASSERT_EQ(LpLightSetConeAngle(pLight, 3.1415927f), pLight);
    EXPECT_EQ(pLight->negatedConeCosine, 1.0f);
    EXPECT_FLOAT_EQ(LpLightGetConeAngle(pLight), 3.14159265f);
    // The accepted range is 0 to pi. The first two values lie just outside it, and NaN must be
    // refused too; the field keeps the 1 from the angle before.
    for (float fAngle : {-0.001f, 3.1416f, NAN}) {
        EXPECT_EQ(LpLightSetConeAngle(pLight, fAngle), nullptr);
        EXPECT_EQ(pLight->negatedConeCosine, 1.0f);
    }
    LpLightSetConeAngle(pLight, 1.0f);
    LpLightSetRadius(pLight, 12.5f);
    LpLightSetFlags(pLight, 1);

    const Bytes chunk = Chunk(pLight, LpLightStreamWrite);
    ASSERT_EQ(chunk.size(), 12 + LpLightStreamGetSize(pLight));
    EXPECT_EQ(WordClump(chunk, 4), 48u);
    // The structure's data begins at 24, after two headers, and five reals take 20 bytes. The word
    // holds the type in its upper half and the flags in its lower: 0x81 and 1.
    EXPECT_EQ(WordClump(chunk, 24 + 20), 0x00810001u);
    LpLight *pRead = ReadLight(chunk);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(LpLightGetType(pRead), 0x81);
    EXPECT_EQ(LpLightGetFlags(pRead), 1);
    // The flag is not in the chunk, and new lights start with it set, so finding it clear shows
    // that the reader derives it from the colour.
    EXPECT_EQ(pRead->object.object.internalFlags & LightNoChroma, 0);
    EXPECT_EQ(LpLightGetRadius(pRead), 12.5f);
    EXPECT_EQ(Chunk(pRead, LpLightStreamWrite), chunk);
    LpLight *pLonger = ReadLight(Lengthened(chunk, 12, 12));
    ASSERT_NE(pLonger, nullptr);
    EXPECT_EQ(Chunk(pLonger, LpLightStreamWrite), chunk);
    LpLightChunkInfo info;
    LwInt32 iBytes = 0;
    ASSERT_TRUE(LwTestReadChunk(chunk, lpID_LIGHT, [&](LwStream *s) { return _lpLightChunkInfoRead(s, &info, &iBytes); }));
    // 12 + 24: the info reader counts the structure and its header, not the extension after it.
    EXPECT_EQ(iBytes, 36);
    EXPECT_EQ(info.radius, 12.5f);
    LpLightDestroy(pLonger);
    LpLightDestroy(pRead);
    LpLightDestroy(pLight);
}

// Written by hand, each field its own value, so that reading or writing two
// of them in the wrong order fails: a light, and a stand-alone atomic whose
// geometry chunk is the writer's (the geometry tests pin that one).
TEST_F(LpClumpTest, HandWrittenLightAndAtomicChunksFillEachField) {
    using lwmalformed::AppendWords;
    using lwmalformed::RealWord;
    // Stands as the third word of each header built here. The exact comparisons below need the
    // writer to put out the same word.
    constexpr LwUInt32 kStamp = 0x1C020065;
    Bytes light;
    // 48 is the structure (12 + 24) plus the closing extension header (12), and 24 is six words.
    // The last three words are an extension with no content.
    AppendWords(light, {lpID_LIGHT, 48, kStamp, 1, 24, kStamp, RealWord(2.5f), RealWord(0.25f), RealWord(0.5f),
                        RealWord(0.75f), RealWord(-0.125f), 0x00810002, 3, 0, kStamp});
    LpLight *pLight = ReadLight(light);
    ASSERT_NE(pLight, nullptr);
    EXPECT_EQ(LpLightGetRadius(pLight), 2.5f);
    EXPECT_EQ(pLight->color.red, 0.25f);
    EXPECT_EQ(pLight->color.green, 0.5f);
    EXPECT_EQ(pLight->color.blue, 0.75f);
    // The chunk has no word for alpha, so the light keeps the 1 it was created with.
    EXPECT_EQ(pLight->color.alpha, 1.0f);
    EXPECT_EQ(pLight->negatedConeCosine, -0.125f);
    EXPECT_EQ(LpLightGetType(pLight), 0x81);
    EXPECT_EQ(LpLightGetFlags(pLight), 0x02);
    EXPECT_EQ(pLight->object.object.internalFlags & LightNoChroma, 0);
    EXPECT_EQ(Chunk(pLight, LpLightStreamWrite), light);
    LpLightDestroy(pLight);

    LpGeometry *pGeometry = LpTestGeometrySmall();
    const Bytes geometry = Written([&](LwStream *s) { LpGeometryStreamWrite(pGeometry, s); });
    LpGeometryDestroy(pGeometry);
    Bytes atomic;
    // The payload is the 28 bytes of the structure with its header, the whole geometry chunk, and
    // 12 for the empty extension. Of the structure's four words, the third carries the flags, 5.
    AppendWords(atomic, {lpID_ATOMIC, LwUInt32(28 + geometry.size() + 12), kStamp, 1, 16, kStamp, 0, 0, 0x05, 0});
    atomic.insert(atomic.end(), geometry.begin(), geometry.end());
    AppendWords(atomic, {3, 0, kStamp});
    LpAtomic *pAtomic = ReadAtomic(atomic);
    ASSERT_NE(pAtomic, nullptr);
    EXPECT_EQ(LpAtomicGetFlags(pAtomic), 0x05);
    ASSERT_NE(LpAtomicGetGeometry(pAtomic), nullptr);
    EXPECT_EQ(LpAtomicGetGeometry(pAtomic)->vertexCount, 3);
    EXPECT_EQ(LpAtomicGetGeometry(pAtomic)->referenceCount, 1);
    EXPECT_EQ(Chunk(pAtomic, LpAtomicStreamWrite), atomic);
    LpAtomicDestroy(pAtomic);

    // The clump's counts in order: atomics, lights, cameras (3, 2, 1 here).
    LpClump *pClump = LpTestClump();
    LpLight *pSecond = LpLightCreate(2);
    // The light must hang in the clump's hierarchy, because the writer refuses one whose frame is
    // not in the frame list.
    LpLightSetFrame(pSecond, LpClumpGetFrame(pClump));
    LpClumpAddLight(pClump, pSecond);
    const Bytes clump = ClumpChunk(pClump);
    // The last count is read at 32 and ends at 36, so a shorter result has to stop the test here.
    ASSERT_GE(clump.size(), 36u);
    EXPECT_EQ(WordClump(clump, 24), 3u);
    EXPECT_EQ(WordClump(clump, 28), 2u);
    EXPECT_EQ(WordClump(clump, 32), 1u);
    LpClump *pRead = ReadClump(clump);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(LpClumpGetNumAtomics(pRead), 3);
    EXPECT_EQ(LpClumpGetNumLights(pRead), 2);
    EXPECT_EQ(LpClumpGetNumCameras(pRead), 1);
    LpClumpDestroy(pRead);
    LpClumpDestroy(pClump);
}

TEST_F(LpClumpTest, ClumpsReadBackInReverseOrderAndRestoreOnTheSecondTrip) {
    LpClump *pClump = LpTestClump();
    ASSERT_NE(pClump, nullptr);
    EXPECT_EQ(AtomicFlags(pClump), (std::vector<LwInt32>{0x11, 0x21, 0x41}));
    const Bytes chunk = ClumpChunk(pClump);
    ASSERT_EQ(chunk.size(), 12 + LpClumpStreamGetSize(pClump));
    // One shared geometry: a geometry list of one.
    const size_t uGeometryList = 36 + 12 + WordClump(chunk, 40);
    // The frame list begins at 36, after the clump header (12) and the count structure (24), and
    // its length is at 40. Adding its header and length leads to the geometry list.
    ASSERT_EQ(WordClump(chunk, uGeometryList), lpID_GEOMETRYLIST);
    // The count follows the list's header and the structure's header, 12 + 12.
    EXPECT_EQ(WordClump(chunk, uGeometryList + 24), 1u);

    LpClump *pRead = ReadClump(chunk);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(AtomicFlags(pRead), (std::vector<LwInt32>{0x41, 0x21, 0x11}));
    EXPECT_EQ(LpClumpGetNumLights(pRead), 1);
    EXPECT_EQ(LpClumpGetNumCameras(pRead), 1);
    LpGeometry *pShared = nullptr;
    LpClumpForAllAtomics(pRead, [](LpAtomic *pAtomic, void *p) {
        auto **ppShared = static_cast<LpGeometry **>(p);
        // The first atomic stores its geometry, and each later one must have the same pointer:
        // reading may not split the shared geometry into copies.
        EXPECT_TRUE(!*ppShared || *ppShared == pAtomic->geometry);
        *ppShared = pAtomic->geometry;
        EXPECT_EQ(LwFrameGetRoot(LpAtomicGetFrame(pAtomic)), LpClumpGetFrame(pAtomic->clump));
        return pAtomic;
    }, &pShared);
    // One reference for each of the three atomics; the reader's list has released its own.
    EXPECT_EQ(pShared->referenceCount, 3);
    LpClumpForAllLights(pRead, [](LpLight *pLight, void *p) {
        EXPECT_EQ(LpLightGetClump(pLight), p);
        EXPECT_NE(LpLightGetFrame(pLight), nullptr);
        return pLight;
    }, pRead);
    LpClumpForAllCameras(pRead, [](LwCamera *pCamera, void *p) {
        EXPECT_EQ(LwCameraGetClump(pCamera), p);
        return pCamera;
    }, pRead);
    const Bytes again = ClumpChunk(pRead);
    // The order is reversed at this point, so equal bytes would mean that it was not.
    EXPECT_NE(again, chunk);
    LpClump *pTwice = ReadClump(again);
    ASSERT_NE(pTwice, nullptr);
    EXPECT_EQ(AtomicFlags(pTwice), (std::vector<LwInt32>{0x11, 0x21, 0x41}));
    // The frame list drops the identity bit of the frames it reads, so trips compare from the first on.
    const Bytes twice = ClumpChunk(pTwice);
    EXPECT_EQ(twice.size(), chunk.size());
    LpClump *pThrice = ReadClump(twice);
    ASSERT_NE(pThrice, nullptr);
    // The first and the third read both hold the reversed order and both come from frames already
    // read once, so their chunks must match byte for byte.
    EXPECT_EQ(ClumpChunk(pThrice), again);
    LpClumpDestroy(pThrice);
    LpClumpChunkInfo info;
    LwInt32 iBytes = 0;
    ASSERT_TRUE(LwTestReadChunk(chunk, lpID_CLUMP, [&](LwStream *s) { return _lpClumpChunkInfoRead(s, &info, &iBytes); }));
    EXPECT_EQ(info.numAtomics, 3);
    EXPECT_EQ(iBytes, 24);
    // A longer count structure leaves the stream after it.
    LpClump *pLonger = ReadClump(Lengthened(chunk, 12, 4));
    ASSERT_NE(pLonger, nullptr);
    // The count structure grew from 12 to 16 bytes, yet the clump writes the same bytes as one
    // read from the unchanged chunk.
    EXPECT_EQ(ClumpChunk(pLonger), again);
    LpClumpDestroy(pLonger);
    LpClumpDestroy(pTwice);
    LpClumpDestroy(pRead);
    LpClumpDestroy(pClump);
}

TEST_F(LpClumpTest, ClumpWritersAndReadersRefuseWhatTheListsCannotName) {
    LpClump *pClump = LpTestClump();
    // A frame outside the clump's hierarchy gives the light no index to be written with.
    LwFrame *pElsewhere = LwFrameCreate();
    LpLight *pLight = LpLightCreate(1);
    LpLightSetFrame(pLight, pElsewhere);
    LpClumpAddLight(pClump, pLight);
    EXPECT_FALSE(ClumpWrites(pClump));
    LpLightDestroy(pLight);  // leaves the clump first
    EXPECT_EQ(LpClumpGetNumLights(pClump), 1);
    // Taken once the stray light is gone, as the valid chunk that the cases below damage one word
    // at a time.
    const Bytes chunk = ClumpChunk(pClump);
    ASSERT_FALSE(chunk.empty());

    LpAtomic *pBare = LpAtomicCreate();
    LpAtomicSetFrame(pBare, LpClumpGetFrame(pClump));
    LpClumpAddAtomic(pClump, pBare);
    EXPECT_FALSE(ClumpWrites(pClump));  // an atomic without geometry
    // An atomic without geometry already stops the geometry list from being built, so even the
    // size is 0.
    EXPECT_EQ(LpClumpStreamGetSize(pClump), 0u);
    LpAtomicDestroy(pBare);
    EXPECT_EQ(LpClumpGetNumAtomics(pClump), 3);

    // Indices outside the lists read before them are refused.
    const size_t uGeometryList = 36 + 12 + WordClump(chunk, 40);
    // The offsets are walked from chunk to chunk, each step adding a 12-byte header and the length
    // found at offset 4.
    const size_t uFirstAtomic = uGeometryList + 12 + WordClump(chunk, uGeometryList + 4);
    ASSERT_EQ(WordClump(chunk, uFirstAtomic), lpID_ATOMIC);
    // Multiplying by 3 relies on the test clump's three atomics having chunks of equal length; the
    // next check confirms where it lands.
    const size_t uLightIndex = uFirstAtomic + 3 * (12 + WordClump(chunk, uFirstAtomic + 4));
    ASSERT_EQ(WordClump(chunk, uLightIndex + 16), lpID_LIGHT);
    // Skips the light's index structure (12 + 4), its chunk header (12) and its length, which
    // stands at 16 + 4 = 20 from the start of the index.
    const size_t uCameraIndex = uLightIndex + 16 + 12 + WordClump(chunk, uLightIndex + 20);
    ASSERT_EQ(WordClump(chunk, uCameraIndex + 16), 5u);
    struct Case {
        const char *m_pName;
        size_t m_uAt;
        LwUInt32 m_uWord;
    };
    // Each value lies outside its list: geometry index 1 is one past a list of one. 0xFFFFFFFF
    // reads as -1, which an upper bound alone would let through.
    for (const Case &test : {Case{"frame index", uFirstAtomic + 24, 9}, Case{"geometry index", uFirstAtomic + 28, 1},
                             Case{"negative frame index", uFirstAtomic + 24, 0xFFFFFFFF},
                             Case{"light frame index", uLightIndex + 12, 3}, Case{"camera frame index", uCameraIndex + 12, 3}}) {
        Bytes bytes = chunk;
        SetWordClump(bytes, test.m_uAt, test.m_uWord);
        // By the time a late index is refused, the frames, geometries and atomics have been read,
        // so an equal count shows that all of it was released.
        const size_t uLive = LwTestMemory::s_Live.size();
        EXPECT_EQ(ReadClump(bytes), nullptr) << test.m_pName;
        EXPECT_EQ(LwTakeErrorCode(), E_LW_READ) << test.m_pName;
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << test.m_pName;
    }
    LwFrameDestroy(pElsewhere);
    LpClumpDestroy(pClump);
}

TEST_F(LpClumpTest, ClonesReverseTheAtomicsAndShareTheGeometries) {
    LpClump *pClump = LpTestClump();
    LpClump *pClone = LpClumpClone(pClump);
    ASSERT_NE(pClone, nullptr);
    // As with reading, the clone's atomics come out in reverse order.
    EXPECT_EQ(AtomicFlags(pClone), (std::vector<LwInt32>{0x41, 0x21, 0x11}));
    EXPECT_NE(LpClumpGetFrame(pClone), LpClumpGetFrame(pClump));
    // The source has a light, but cloning does not carry it over.
    EXPECT_EQ(LpClumpGetNumLights(pClone), 0);
    struct Seen {
        LpGeometry *m_pGeometry = nullptr;
        LwFrame *m_pRoot = nullptr;
    } seen{nullptr, LpClumpGetFrame(pClone)};
    LpClumpForAllAtomics(pClone, [](LpAtomic *pAtomic, void *p) {
        auto *pSeen = static_cast<Seen *>(p);
        pSeen->m_pGeometry = pAtomic->geometry;
        EXPECT_EQ(LpAtomicGetFrame(pAtomic)->root, pSeen->m_pRoot);
        // The clone's atomics hang on new frames, so a world sphere copied from the source may not
        // count as current.
        EXPECT_TRUE(pAtomic->object.object.internalFlags & AtomicWorldSphereDirty);
        return pAtomic;
    }, &seen);
    EXPECT_EQ(seen.m_pGeometry->referenceCount, 6);  // three atomics in each clump
    EXPECT_EQ(LwFrameGetRoot(LpClumpGetFrame(pClump)), LpClumpGetFrame(pClump));  // the source's links are restored
    LpClumpDestroy(pClone);

    // A frameless atomic stops the cloning; those before it stay.
    LpClumpForAllAtomics(pClump, [](LpAtomic *pAtomic, void *) {
        if (LpAtomicGetFlags(pAtomic) == 0x21) {
            LpAtomicSetFrame(pAtomic, nullptr);
        }
        return pAtomic;
    }, nullptr);
    pClone = LpClumpClone(pClump);
    ASSERT_NE(pClone, nullptr);
    LwError error;
    LwErrorGet(&error);
    // The error is filed under the world plugin's own number, so the plugin and the code are both
    // checked. The clump is still returned, so the error is the only sign that it is incomplete.
    EXPECT_EQ(error.m_iPluginID, lpWORLDPLUGINID);
    EXPECT_EQ(error.m_iErrorCode, lpWORLDERRORFRAMELESSCLONE);
    // 0x11 was cloned before the frameless 0x21 stopped the walk, and 0x41 was not reached.
    EXPECT_EQ(AtomicFlags(pClone), (std::vector<LwInt32>{0x11}));
    LpClumpDestroy(pClone);
    LpClumpDestroy(pClump);

    // Rendering calls every rendered atomic; one null answer makes the result null.
    pClump = LpTestClump();
    // Static because the render callback is a plain function pointer and cannot capture; the
    // assignment after it resets the count when the test runs again.
    static int s_iRendered = 0;
    s_iRendered = 0;
    LpClumpForAllAtomics(pClump, [](LpAtomic *pAtomic, void *) {
        // Adds the render flag and keeps the other bits, so the callback can still recognise the
        // second atomic by 0x21.
        LpAtomicSetFlags(pAtomic, LpAtomicGetFlags(pAtomic) | AtomicRender);
        LpAtomicSetRenderCallBack(pAtomic, [](LpAtomic *p) {
            ++s_iRendered;
            return LpAtomicGetFlags(p) == (0x21 | AtomicRender) ? nullptr : p;
        });
        return pAtomic;
    }, nullptr);
    EXPECT_EQ(LpClumpRender(pClump), nullptr);
    // The null came from the second atomic, yet the third was rendered too: a failure changes the
    // result but does not end the walk.
    EXPECT_EQ(s_iRendered, 3);
    LpClumpDestroy(pClump);

    LwV3d position = {1, 2, 3};
    LpClump *pSpace = LpClumpCreateSpace(&position, 5.0f);
    ASSERT_NE(pSpace, nullptr);
    ASSERT_EQ(LpClumpGetNumAtomics(pSpace), 1);
    EXPECT_EQ(LpClumpRender(pSpace), pSpace);  // its atomic is not rendered
    // The position given at creation ends up in the matrix of the clump's frame.
    EXPECT_EQ(LwFrameGetMatrix(LpClumpGetFrame(pSpace))->pos.z, 3.0f);
    LpClumpDestroy(pSpace);
}

}  // namespace
