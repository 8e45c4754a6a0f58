/*
 * Exercises live 2D objects: their starting state, draw order, visibility, world matrices,
 * colours, copies and locking. The usual path is to build a tree, unlock it, fetch children again
 * by index, then update or render it and look at the object fields or at the recorded batches,
 * where the red value tells which shape was drawn. Two comparisons go further and hold the
 * library's drawing and recolouring against reference steps written out here, bit for bit. A
 * deliberate change to the order of that arithmetic therefore has to be made in both places.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/tool/2d/Lt2dSceneTestHost.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

namespace {

struct Lt2dObjectTest : ::testing::Test {
    Lt2dTestWorldEngine m_engine;
    Lt2dTestDevice m_device;
    void SetUp() override { ASSERT_TRUE(m_engine.m_bStarted && m_device.m_bOpen); }
};

// Exact comparison suits matrices that were set and not computed. It covers the 2D part and the
// position; right.z, up.z, at.x and at.y are left out.
bool ObjectTestIsIdentity(const LwMatrixTag &m) {
    return m.right.x == 1 && m.right.y == 0 && m.up.x == 0 && m.up.y == 1 && m.at.z == 1 && m.pos.x == 0 &&
           m.pos.y == 0 && m.pos.z == 0;
}

TEST_F(Lt2dObjectTest, NewObjectStartsVisibleAtDepth666AndComputesItsLTMOnFirstTraversal) {
    Lt2dObject *pScene = Lt2dSceneCreate();
    Lt2dObject *pShape = Lt2dTestRectShape(pScene, 1);
    for (Lt2dObject *pObject : {pScene, pShape}) {
        EXPECT_EQ(Lt2dObjectGetDepth(pObject), 666);
        EXPECT_EQ(pObject->flags & ~lt2dObjectLocked, lt2dObjectDirtyLTM | lt2dObjectVisible);
        EXPECT_TRUE(ObjectTestIsIdentity(pObject->MTM));
        EXPECT_TRUE(ObjectTestIsIdentity(pObject->LTM));
        EXPECT_EQ(pObject->colorMult.red, 1);
        EXPECT_EQ(pObject->colorMult.alpha, 1);
        EXPECT_EQ(pObject->colorOffs.red, 0);
        EXPECT_EQ(pObject->colorOffs.alpha, 0);
    }
    Lt2dObjectMTMTranslate(pShape, 3, 4);
    Lt2dSceneUnlock(pScene);
    // The pointer from before the unlock is not relied on; the child is looked up afresh.
    pShape = Lt2dSceneGetChildByIndex(pScene, 0);
    Lt2dSceneUpdateLTM(pScene);
    // The update consumed the dirty bit and combined the child's move of (3, 4) with the identity
    // root.
    EXPECT_EQ(pShape->flags & lt2dObjectDirtyLTM, 0);
    EXPECT_FLOAT_EQ(Lt2dObjectGetLTM(pShape)->pos.x, 3);
    EXPECT_FLOAT_EQ(Lt2dObjectGetLTM(pShape)->pos.y, 4);
    Lt2dSceneDestroy(pScene);
}

// Children with the given depths, each drawn in the red of its child number.
struct ObjectTestOrderCase {
    // The second list holds child numbers in the order they are drawn: depths 3, 1, 2 give 1, 2,
    // 0, lowest depth first.
    std::vector<LwInt32> depths;
    std::vector<LwInt32> drawnChildren;
};

TEST_F(Lt2dObjectTest, ChildrenDrawByDepthAndEqualDepthsKeepTheExchangeOrder) {
    // Equal depths follow no simple rule: 5, 5, 3 puts child 1 ahead of child 0, yet three equal
    // depths stay as they were. The rows pin what the sort's exchanges produce, so a stable sort
    // would fail here.
    const ObjectTestOrderCase cases[] = {
        {{3, 1, 2}, {1, 2, 0}},
        {{5, 5, 3}, {2, 1, 0}},
        {{1, 1, 1}, {0, 1, 2}},
        {{2, 1, 1, 0}, {3, 2, 1, 0}},   // not stable: the later of two equal depths comes first
    };
    for (const ObjectTestOrderCase &c : cases) {
        Lt2dObject *pScene = Lt2dSceneCreate();
        // The index doubles as the shape's red value, which is how a recorded batch is traced back
        // to its child.
        for (size_t i = 0; i < c.depths.size(); ++i)
            Lt2dObjectSetDepth(Lt2dTestRectShape(pScene, LwInt32(i)), c.depths[i]);
        Lt2dSceneUnlock(pScene);
        Lt2dBatchRecorder recorder;
        Lt2dSceneRender(pScene);
        EXPECT_EQ(Lt2dTestBatchReds(), c.drawnChildren) << c.depths[0] << c.depths[1] << c.depths[2];
        Lt2dSceneDestroy(pScene);
    }
}

TEST_F(Lt2dObjectTest, AChangedDepthTakesEffectOnlyAfterSetDepthDirty) {
    Lt2dObject *pScene = Lt2dSceneCreate();
    for (LwInt32 i = 0; i < 3; ++i)
        Lt2dObjectSetDepth(Lt2dTestRectShape(pScene, i), i + 1);
    Lt2dSceneUnlock(pScene);
    // The draw list was ordered for depths 1, 2, 3 and is not ordered again by this change, so
    // child 0 still draws first.
    Lt2dObjectSetDepth(Lt2dSceneGetChildByIndex(pScene, 0), 9);
    Lt2dBatchRecorder recorder;
    Lt2dSceneRender(pScene);
    EXPECT_EQ(Lt2dTestBatchReds(), (std::vector<LwInt32>{0, 1, 2}));
    // The recorded batches are static; without clearing, the second render's reds would follow the
    // first's.
    Lt2dBatchRecorder::s_batches.clear();
    // Child 0 now has depth 9 and moves behind 1 and 2. By the end of the render the list is in
    // order again and depthDirty is back to 0.
    Lt2dSceneSetDepthDirty(pScene);
    Lt2dSceneRender(pScene);
    EXPECT_EQ(Lt2dTestBatchReds(), (std::vector<LwInt32>{1, 2, 0}));
    EXPECT_EQ(pScene->scene.depthDirty, 0);
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectTest, InvisibleObjectsAndTheirSubtreesDrawNothing) {
    Lt2dObject *pScene = Lt2dSceneCreate();
    Lt2dTestRectShape(pScene, 7);
    Lt2dObject *pNested = Lt2dSceneGetNewChildScene(pScene);
    Lt2dTestRectShape(pNested, 8);
    // Just the nested scene is hidden. Shape 8 keeps its own visible flag, so its absence shows
    // that drawing stops at the hidden parent.
    Lt2dObjectSetVisible(pNested, 0);
    Lt2dTestUnlockTree(pScene);
    Lt2dBatchRecorder recorder;
    Lt2dSceneRender(pScene);
    EXPECT_EQ(Lt2dTestBatchReds(), (std::vector<LwInt32>{7}));
    EXPECT_EQ(Lt2dObjectIsVisible(Lt2dSceneGetChildByIndex(pScene, 1)), 0);
    Lt2dObjectSetVisible(Lt2dSceneGetChildByIndex(pScene, 1), 1);
    Lt2dBatchRecorder::s_batches.clear();
    Lt2dSceneRender(pScene);
    EXPECT_EQ(Lt2dTestBatchReds(), (std::vector<LwInt32>{7, 8}));
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectTest, MovingTheRootMovesEveryDescendantIncludingThoseAfterANestedScene) {
    Lt2dObject *pScene = Lt2dSceneCreate();
    Lt2dTestRectShape(pScene, 1);
    Lt2dObject *pNested = Lt2dSceneGetNewChildScene(pScene);
    Lt2dObjectMTMTranslate(pNested, 0, 5);
    Lt2dTestRectShape(pNested, 2);
    Lt2dObject *pDeeper = Lt2dSceneGetNewChildScene(pNested);
    Lt2dTestRectShape(pDeeper, 3);
    Lt2dTestRectShape(pNested, 4);
    Lt2dSceneGetNewChildPickRegion(pScene);
    Lt2dTestRectShape(pScene, 5);
    Lt2dTestUnlockTree(pScene);
    Lt2dSceneUpdateLTM(pScene);
    std::vector<Lt2dObject *> all;
    std::vector<LwV3d> before;
    // A lambda cannot name itself, so it receives itself as self. The walk is depth first, parent
    // before children, which fixes the indices used below.
    auto collect = [&](auto &&self, Lt2dObject *pParent) -> void {
        for (LwInt32 i = 0; i < Lt2dSceneGetChildCount(pParent); ++i) {
            Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pParent, i);
            all.push_back(pChild);
            before.push_back(pChild->LTM.pos);
            if (Lt2dObjectIsScene(pChild))
                self(self, pChild);
        }
    };
    collect(collect, pScene);
    // Four direct children of the root, three of pNested and one of pDeeper. In visiting order,
    // index 0 is shape 1, index 1 is pNested and index 2 is shape 2.
    ASSERT_EQ(all.size(), 8u);
    Lt2dObjectMTMTranslate(pScene, 10, 0);
    const LwInt32 iTop = lt2dGlobals.ctmTop;
    Lt2dSceneUpdateLTM(pScene);
    // Pushes and pops must balance across nested scenes; a leftover level would give the shapes
    // after pNested the wrong parent matrix.
    EXPECT_EQ(lt2dGlobals.ctmTop, iTop);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_FLOAT_EQ(all[i]->LTM.pos.x, before[i].x + 10) << i;
        EXPECT_FLOAT_EQ(all[i]->LTM.pos.y, before[i].y) << i;
    }
    // The nested scene's own offset reaches its children.
    EXPECT_FLOAT_EQ(all[2]->LTM.pos.y - all[0]->LTM.pos.y, 5);
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectTest, ColourOffsetIsKeptTimes255AndReadsBackInUnits) {
    Lt2dObject *pScene = Lt2dSceneCreate();
    const LwRGBAReal offset = {1, 0, 0, 0};
    Lt2dObjectSetColorOffset(pScene, &offset);
    // The field holds 255 while the getter gives 1, so code that reads colorOffs directly works on
    // a different scale from code that uses the getter.
    EXPECT_EQ(pScene->colorOffs.red, 255);
    EXPECT_NE(pScene->flags & lt2dObjectDirtyColor, 0);
    const LwRGBAReal *pBack = Lt2dObjectGetColorOffset(pScene);
    EXPECT_FLOAT_EQ(pBack->red, 1);
    EXPECT_EQ(pBack->green, 0);
    EXPECT_EQ(pBack->blue, 0);
    EXPECT_EQ(pBack->alpha, 0);
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectTest, PickRegionContainsPointsOnlyWhileVisible) {
    Lt2dObject *pScene = Lt2dSceneCreate();
    Lt2dObject *pRegion = Lt2dSceneGetNewChildPickRegion(pScene);
    Lt2dPathUnlock(Lt2dPathRect(Lt2dPickRegionGetPath(pRegion), 0, 0, 4, 4));
    Lt2dObjectMTMTranslate(pRegion, 10, 0);
    Lt2dSceneUnlock(pScene);
    pRegion = Lt2dSceneGetChildByIndex(pScene, 0);
    Lt2dSceneUpdateLTM(pScene);
    // Moved by 10, the 4 by 4 square covers x from 10 to 14. (2, 2) lies in the square as it was
    // before the move, so rejecting it shows that the LTM is applied.
    const LwV2d inside = {12, 2}, outside = {2, 2};
    EXPECT_EQ(Lt2dPickRegionIsPointIn(pRegion, &inside), 1);
    EXPECT_EQ(Lt2dPickRegionIsPointIn(pRegion, &outside), 0);
    Lt2dObjectSetVisible(pRegion, 0);
    EXPECT_EQ(Lt2dPickRegionIsPointIn(pRegion, &inside), 0);
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectTest, StringsDrawOnlyWithTheirFontAndASingleSpaceDrawsNothing) {
    static const LwChar text[] = "ab\0\0", space[] = " \0\0";
    Lt2dObject *pScene = Lt2dSceneCreate();
    Lt2dObject *pString = Lt2dSceneGetNewChildObjectString(pScene, text, "later");
    // No font called "later" exists yet, so the string is created but marked as having none.
    EXPECT_NE(pString->flags & lt2dObjectNoFont, 0);
    EXPECT_EQ(pString->string.textLength, 2);
    Lt2dSceneUnlock(pScene);
    pString = Lt2dSceneGetChildByIndex(pScene, 0);
    Lt2dBatchRecorder recorder;
    Lt2dSceneRender(pScene);
    EXPECT_TRUE(Lt2dBatchRecorder::s_batches.empty());
    _lt2dFontDictionaryAddFont(Lt2dTestFont({{'a', 1}, {'b', 1}, {' ', 1}}, true), "later");
    Lt2dSceneRender(pScene);
    EXPECT_TRUE(Lt2dBatchRecorder::s_batches.empty()) << "the string keeps its missing entry until told";
    // Setting the same name again repeats the lookup, which now succeeds and clears the flag.
    Lt2dObjectStringSetFont(pString, "later");
    EXPECT_EQ(pString->flags & lt2dObjectNoFont, 0);
    EXPECT_STREQ(Lt2dObjectStringGetFont(pString), "later");
    Lt2dSceneRender(pScene);
    EXPECT_FALSE(Lt2dBatchRecorder::s_batches.empty());
    Lt2dBatchRecorder::s_batches.clear();
    // The font has a character for the space, so the empty result comes from the text being a lone
    // space and not from a missing character.
    Lt2dObjectStringSetText(pString, space);
    Lt2dSceneRender(pScene);
    EXPECT_TRUE(Lt2dBatchRecorder::s_batches.empty());
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectTest, ShorterTextsShortenTheLengthThatIsWritten) {
    static const LwChar longText[] = "abcdef\0", shortText[] = "xy\0";
    Lt2dObject *pString = Lt2dObjectStringCreate(longText, nullptr);
    ASSERT_EQ(pString->string.textLength, 6);
    Lt2dObjectStringSetText(pString, shortText);
    EXPECT_EQ(pString->string.textLength, 2);
    EXPECT_STREQ(Lt2dObjectStringGetText(pString), "xy");
    // Going back to the longer text shows that the two-character text did not cap later lengths.
    Lt2dObjectStringSetText(pString, longText);
    EXPECT_EQ(pString->string.textLength, 6);
    EXPECT_STREQ(Lt2dObjectStringGetText(pString), "abcdef");
    Lt2dObjectStringDestroy(pString);
}

// Geometry form: the materials take clamp(cache x M + O) on the 0-255 scale.
TEST_F(Lt2dObjectTest, GeometryFormRecoloursMaterialsClampedOnThe255Scale) {
    struct Case {
        LwRGBAReal mult, offs;   // the shape's own, offset in units
        LwRGBA expected;         // from a cache of (100, 10, 20, 255)
    };
    const LwReal nan = std::numeric_limits<LwReal>::quiet_NaN();
    // The second row halves alpha: 255 x 0.5 = 127.5, cut to 127. The third takes red to 300, held
    // at 255. The fourth takes red to 100 - 255 = -155, held at 0, and green to 10 + 127.5 =
    // 137.5, cut to 137. A NaN multiplier ends as 0.
    const Case cases[] = {
        {{1, 1, 1, 1}, {0, 0, 0, 0}, {100, 10, 20, 255}},
        {{2, 2, 2, 0.5f}, {0, 0, 0, 0}, {200, 20, 40, 127}},
        {{3, 1, 1, 1}, {0, 0, 0, 0}, {255, 10, 20, 255}},
        {{1, 1, 1, 1}, {-1, 0.5f, 0, 0}, {0, 137, 20, 255}},
        {{nan, 1, 1, 1}, {0, 0, 0, 0}, {0, 10, 20, 255}},
    };
    for (const Case &c : cases) {
        Lt2dObject *pScene = Lt2dSceneCreate();
        Lt2dObject *pShape = Lt2dTestRectShape(pScene, 100);
        // Unlocking the shape gives it the atomic and materials that this test is about; the scene
        // is unlocked later, after the colours are set.
        Lt2dShapeUnlock(pShape);
        ASSERT_NE(pShape->shape.atomic, nullptr);
        Lt2dObjectSetColorMultiplier(pShape, &c.mult);
        Lt2dObjectSetColorOffset(pShape, &c.offs);
        Lt2dSceneUnlock(pScene);
        Lt2dSceneRender(pScene);
        pShape = Lt2dSceneGetChildByIndex(pScene, 0);
        const LwRGBA *pColour = LpMaterialGetColor(LpGeometryGetMaterial(LpAtomicGetGeometry(pShape->shape.atomic), 0));
        EXPECT_EQ(pColour->red, c.expected.red) << c.mult.red << " " << c.offs.red;
        EXPECT_EQ(pColour->green, c.expected.green);
        EXPECT_EQ(pColour->blue, c.expected.blue);
        EXPECT_EQ(pColour->alpha, c.expected.alpha);
        EXPECT_EQ(pShape->flags & lt2dObjectDirtyColor, 0);
        Lt2dSceneDestroy(pScene);
    }
}

// The lane-wise recolouring gives, byte for byte, what a channel at a time
// gives: cache x M + O through _lwRealToInt32, clamped to 0..255, with
// M = mult x m and O = offs x 255 + offset x m.
TEST(Lt2dShapeRecolour, LanesMatchTheChannelAtATimeSums) {
    const LwReal nan = std::numeric_limits<LwReal>::quiet_NaN(), inf = std::numeric_limits<LwReal>::infinity(),
                 tiny = std::numeric_limits<LwReal>::denorm_min();
    // These 31 values serve as both a and b. They include both zeros, neighbours of 255,
    // denormals, infinities, NaNs and 2147483648, the first whole number too large for a signed
    // 32-bit integer.
    const LwReal values[] = {0,     -0.0f, 1,     0.5f,   -0.5f, -1,       0.999f, 254.99f, 255,    255.5f, 256,
                             1e9f,  -1e9f, 3e38f, -3e38f, nan,   -nan,     inf,    -inf,    tiny,   -tiny,  2147483648.0f,
                             0.25f, 2,     -2,    1e-3f,  127.6f, 0.0039f, 100.0f, -255.0f, 65535.0f};
    const LwUInt8 caches[] = {0, 1, 10, 100, 127, 128, 200, 255};
    // The reference converts first and clamps the integer after, so 255.5 becomes 255 and -0.5
    // becomes 0.
    auto channel = [](LwReal cache, LwReal m, LwReal o) {
        const LwInt32 v = _lwRealToInt32(cache * m + o);
        return LwUInt8(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    int iCases = 0;
    for (LwReal a : values)
        for (LwReal b : values)
            for (LwUInt8 c : caches) {
                Lt2dObject object{};
                // The two values land in different channels of each colour, so lanes that were
                // swapped or mixed up would show.
                object.colorMult = {a, b, 1, a};
                object.colorOffs = {b, 0, a, -b};
                const LwRGBAReal mult = {1, a, b, 0.5f}, offs = {0, b / 255, 0.01f, a};
                const _lt2dLeafColourTransform t = _lt2dShapeLeafTransform(&object, &mult, &offs);
                LwRGBAReal m, o;
                std::memcpy(&m, &t.mult, sizeof m);
                std::memcpy(&o, &t.offs, sizeof o);
                // Spelled out operation by operation because the comparison is bitwise. b / 255 *
                // 255 must not be shortened to b, since rounding can make the two differ in the
                // last bit.
                const LwRGBAReal expectedM = {a * 1, b * a, 1 * b, a * 0.5f};
                const LwRGBAReal expectedO = {0 * 255 + b * 1, b / 255 * 255 + 0 * a, 0.01f * 255 + a * b,
                                              a * 255 + -b * 0.5f};
                // A NaN's sign and payload follow the operand order the compiler
                // picks for either form; every use turns a NaN into 0.
                auto same = [](const LwRGBAReal &x, const LwRGBAReal &y) {
                    // Compared by bits, so 0 and -0 count as different. The pointers step from red
                    // through the four neighbouring reals.
                    const LwReal *px = &x.red, *py = &y.red;
                    for (int i = 0; i < 4; ++i)
                        if (!(std::isnan(px[i]) && std::isnan(py[i])) && std::memcmp(px + i, py + i, sizeof *px) != 0)
                            return false;
                    return true;
                };
                ASSERT_TRUE(same(m, expectedM)) << a << " " << b;
                ASSERT_TRUE(same(o, expectedO)) << a << " " << b;
                const LwRGBA cache = {c, LwUInt8(255 - c), LwUInt8(c / 2), c};
                const LwRGBA got = _lt2dShapeRecolour(cache, t);
                const LwRGBA expected = {channel(cache.red, m.red, o.red), channel(cache.green, m.green, o.green),
                                         channel(cache.blue, m.blue, o.blue), channel(cache.alpha, m.alpha, o.alpha)};
                ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                    << a << " " << b << " " << int(c) << ": " << int(got.red) << "," << int(got.green) << ","
                    << int(got.blue) << "," << int(got.alpha);
                ++iCases;
            }
    // Guards the loops themselves: 31 x 31 x 8 = 7688 cases must have run, so lengthening either
    // list means changing this line.
    EXPECT_EQ(iCases, 31 * 31 * 8);
}

// A drawn shape's frame marked changed leaves its frame's and root's bits and
// the dirty-frame list as LwFrameUpdateObjects leaves them, whether the root
// was listed and marked, synchronised since, or only half marked, with the
// list in use or not.
TEST_F(Lt2dObjectTest, ShapeFrameMarkedChangedAsTheFrameModuleMarksIt) {
    enum RootState { justAttached, synchronised, worldSynchronised };
    struct Outcome {
        LwUInt8 frameBits, rootBits;
        int listed;
        bool operator==(const Outcome &) const = default;
    };
    // The list is a ring that ends at its own head. The limit of 100 keeps a broken ring from
    // hanging the test.
    auto listLength = [] {
        const LwLLLink *pHead = &LwEngineInstance->m_lDirtyFrameList;
        int n = 0;
        for (const LwLLLink *p = pHead->m_pNext; p != pHead && n < 100; p = p->m_pNext)
            ++n;
        return n;
    };
    auto run = [&](RootState state, LwInt32 iListInUse, bool bShapePath) {
        LwFrame *pRoot = LwFrameCreate(), *pFrame = LwFrameCreate();
        LwFrameAddChild(pRoot, pFrame);
        // Without either step the new pair keeps the marks that creation and attaching gave it.
        // LwFrameGetLTM brings the matrices up to date without a full sync, which leaves the root
        // half marked.
        if (state == synchronised)
            _lwFrameSyncDirty();
        if (state == worldSynchronised)
            LwFrameGetLTM(pFrame);
        // Changed for the one call alone, so that building, syncing and destroying the frames run
        // under the setting in force before.
        const LwInt32 iSaved = DirtyFrameListSynchronization;
        DirtyFrameListSynchronization = iListInUse;
        if (bShapePath)
            _lt2dShapeFrameChanged(pFrame);
        else
            LwFrameUpdateObjects(pFrame);
        DirtyFrameListSynchronization = iSaved;
        const Outcome outcome = {pFrame->object.internalFlags, pRoot->object.internalFlags, listLength()};
        _lwFrameSyncDirty();
        LwFrameDestroy(pFrame);
        LwFrameDestroy(pRoot);
        return outcome;
    };
    // Starts from an empty list, so the listed count covers just the frames a run adds.
    _lwFrameSyncDirty();
    for (RootState state : {justAttached, synchronised, worldSynchronised})
        for (LwInt32 iListInUse : {1, 0}) {
            const Outcome expected = run(state, iListInUse, false), shape = run(state, iListInUse, true);
            EXPECT_TRUE(shape == expected) << "root state " << state << ", list in use " << iListInUse << ": frame "
                                           << int(shape.frameBits) << " vs " << int(expected.frameBits) << ", root "
                                           << int(shape.rootBits) << " vs " << int(expected.rootBits) << ", listed "
                                           << shape.listed << " vs " << expected.listed;
        }
}

// ---- A whole traversal against the steps it is made of ----

// What a host's draw saw: the stack height, its top, D and R.
struct ObjectTestSeen {
    LwInt32 ctmTop;
    LwMatrix top, d, r;
};
// The draw callback receives nothing but its atomic, so its record and the camera frame it moves
// are globals. The test sets the frame before the first draw and clears the record before each
// one.
std::vector<ObjectTestSeen> g_objectTestSeen;
LwFrame *g_pObjectTestCameraFrame = nullptr;

// A host's draw that records what it sees and then moves the device under
// the next shapes: another layer depth, metric and camera place each time.
LpAtomic *ObjectTestHostDraw(LpAtomic *pAtomic) {
    const Lt2dGlobals &g = lt2dGlobals;
    g_objectTestSeen.push_back({g.ctmTop, *_lt2dCTMGetDirect(), g.deviceMatrix, g.ctmResult});
    // Counts from 1, since the entry is already in: the layer depth becomes 1.25 at the first draw
    // and 1.5 at the second. A device matrix kept from before the change would show in the next
    // shapes.
    const LwReal k = LwReal(g_objectTestSeen.size());
    Lt2dDeviceSetLayerDepth(1 + k / 4);
    Lt2dDeviceSetMetric(k, -1, 2 + k, 1.5f);
    const LwV3d move = {0.5f * k, -0.25f, 0};
    LwFrameTranslate(g_pObjectTestCameraFrame, &move, lwCOMBINEPOSTCONCAT);
    return pAtomic;
}

// Shapes in every form and state around a nested scene: identity and moved
// ones, coloured, hidden, drawn by the host, without a frame, immediate, and
// a pick region and a string without font among them; depths interleave.
Lt2dObject *ObjectTestMixedTree() {
    // Gives the shape its atomic, so it takes the geometry form; shape 6, which skips this, stays
    // immediate.
    auto geometry = [](Lt2dObject *pShape) {
        Lt2dShapeUnlock(pShape);
        return pShape;
    };
    // The order of the root's children matters to the test, which later reaches for 1 (the moved
    // shape), 2 (the hidden one) and 6 (the nested scene) by index.
    Lt2dObject *pRoot = Lt2dSceneCreate();
    geometry(Lt2dTestRectShape(pRoot, 1));   // identity under an identity root
    Lt2dObject *pMoved = geometry(Lt2dTestRectShape(pRoot, 2, 3, 2));
    Lt2dObjectMTMRotate(Lt2dObjectMTMTranslate(pMoved, 5, -3), 30);
    const LwRGBAReal mult = {0.5f, 2, 1, 0.75f}, offs = {0.25f, -0.5f, 0.125f, 0};
    Lt2dObjectSetColorOffset(pMoved, &offs);
    Lt2dObjectSetVisible(geometry(Lt2dTestRectShape(pRoot, 3)), 0);
    Lt2dObject *pHost = geometry(Lt2dTestRectShape(pRoot, 4));
    Lt2dObjectMTMScale(pHost, 2, -1);
    LpAtomicSetRenderCallBack(pHost->shape.atomic, ObjectTestHostDraw);
    Lt2dObjectMTMTranslate(geometry(Lt2dTestRectShape(pRoot, 5)), -7, 11);
    Lt2dObjectMTMTranslate(Lt2dTestRectShape(pRoot, 6), 1, 1);   // immediate form
    Lt2dObject *pNested = Lt2dSceneGetNewChildScene(pRoot);
    Lt2dObjectMTMScale(Lt2dObjectMTMTranslate(pNested, 20, 10), 1.5f, 0.5f);
    Lt2dObjectSetColorMultiplier(pNested, &mult);
    for (LwInt32 i = 0; i < 3; ++i)
        Lt2dObjectSetColorMultiplier(Lt2dObjectMTMTranslate(geometry(Lt2dTestRectShape(pNested, 10 + i)), LwReal(i), 2),
                                     &mult);
    Lt2dSceneGetNewChildPickRegion(pNested);
    Lt2dObject *pNestedHost = geometry(Lt2dTestRectShape(pNested, 14));
    LpAtomicSetRenderCallBack(pNestedHost->shape.atomic, ObjectTestHostDraw);
    geometry(Lt2dTestRectShape(pNested, 15));
    // Above the default of 666, so this shape draws after the root's other children though it is
    // not the last added.
    Lt2dObjectSetDepth(Lt2dObjectMTMTranslate(geometry(Lt2dTestRectShape(pRoot, 20)), 3, 3), 700);
    Lt2dSceneGetNewChildObjectString(pRoot, "ab\0", "no such font");
    Lt2dObject *pFrameless = geometry(Lt2dTestRectShape(pRoot, 21));
    // The frame is fetched while the atomic still leads to it, and destroyed after the atomic has
    // let go of it.
    LwFrame *pFrame = LpAtomicGetFrame(pFrameless->shape.atomic);
    LpAtomicSetFrame(pFrameless->shape.atomic, nullptr);
    LwFrameDestroy(pFrame);
    geometry(Lt2dTestRectShape(pRoot, 22));
    return Lt2dTestUnlockTree(pRoot);
}

// The drawing steps one at a time with the toolkit's separate calls (push or
// set, copy, _lt2dCTMGet, the frame's matrix and update, pop); shapes without
// frame and the other kinds through their own draw.
bool ObjectTestEnter(Lt2dObject *pObject) {
    // A clean LTM goes onto the stack as it is; a dirty one is worked out from the parent's matrix
    // and the MTM, then saved. After true the caller owes one Lt2dCTMPop, after false none.
    if (!(pObject->flags & lt2dObjectDirtyLTM))
        return _lt2dCTMSet(&pObject->LTM) != 0;
    if (!_lt2dCTMPush(&pObject->MTM))
        return false;
    LwMatrixCopy(&pObject->LTM, _lt2dCTMGetDirect());
    pObject->flags &= ~lt2dObjectDirtyLTM;
    return true;
}

void ObjectTestDrawInSteps(Lt2dObject *pObject, const LwRGBAReal &m, const LwRGBAReal &o) {
    if (!(pObject->flags & lt2dObjectVisible))
        return;
    if (pObject->objectType == lt2dObjectScene) {
        // Read before ObjectTestEnter, which clears the bit.
        const bool bRecomputed = pObject->flags & lt2dObjectDirtyLTM;
        if (!ObjectTestEnter(pObject))
            return;
        const LwRGBAReal &c = pObject->colorMult, &f = pObject->colorOffs;
        // The object's own offset is stored times 255, while the inherited one is in units. A
        // stored 255 under an inherited multiplier of 0.5 and offset of 0.25 gives 0.25 + 1 x 0.5
        // = 0.75.
        constexpr LwReal k = 1.0f / 255.0f;
        const LwRGBAReal mult = {c.red * m.red, c.green * m.green, c.blue * m.blue, c.alpha * m.alpha};
        const LwRGBAReal offs = {o.red + f.red * k * m.red, o.green + f.green * k * m.green,
                                 o.blue + f.blue * k * m.blue, o.alpha + f.alpha * k * m.alpha};
        const LwInt32 n = _lwSListGetNumEntries(pObject->scene.drawList);
        auto *pEntries = static_cast<Lt2dDrawListEntry *>(_lwSListGetArray(pObject->scene.drawList));
        for (LwInt32 i = 0; i < n; ++i) {
            // A parent whose LTM was recomputed makes the children's LTMs stale. The bit is set
            // before the visibility check, so a hidden child gets it too and is recomputed once
            // shown.
            if (bRecomputed)
                pEntries[i].object->flags |= lt2dObjectDirtyLTM;
            ObjectTestDrawInSteps(pEntries[i].object, mult, offs);
        }
        Lt2dCTMPop();
        return;
    }
    // Immediate shapes, shapes without frame, strings and pick regions have no frame to write to
    // and go through _lt2dObjectRender with the inherited colours.
    LpAtomic *pAtomic = pObject->objectType == lt2dObjectShape ? pObject->shape.atomic : nullptr;
    LwFrame *pFrame = pAtomic ? LpAtomicGetFrame(pAtomic) : nullptr;
    if (!pFrame) {
        _lt2dObjectRender(pObject, &m, &o);
        return;
    }
    const _lt2dLeafColourTransform t = _lt2dShapeLeafTransform(pObject, &m, &o);
    LpGeometry *pGeometry = LpAtomicGetGeometry(pAtomic);
    // Starts from colorCache and not from the materials' present colours, so repeated draws do not
    // apply the multiplier on top of itself.
    for (LwInt32 i = 0; i < LpGeometryGetNumMaterials(pGeometry); ++i)
        LpGeometryGetMaterial(pGeometry, i)->color = _lt2dShapeRecolour(pObject->shape.colorCache[i], t);
    pObject->flags &= ~lt2dObjectDirtyColor;
    if (!ObjectTestEnter(pObject))
        return;
    LwMatrixCopy(LwFrameGetMatrix(pFrame), _lt2dCTMGet());
    // The matrix was written through a pointer, so the frame has to be told before the atomic is
    // drawn.
    LwFrameUpdateObjects(pFrame);
    // May be ObjectTestHostDraw, which changes the device for the shapes that follow.
    pAtomic->renderCallBack(pAtomic);
    Lt2dCTMPop();
}

// Everything a draw leaves: per object its flags, LTM, frame matrix and bits,
// material colours; the stack's slots, D, R, the cache flags, the camera's
// place and what the host's draws saw.
std::vector<LwUInt8> ObjectTestDrawOutcome(Lt2dObject *pRoot) {
    std::vector<LwUInt8> bytes;
    // Appends raw bytes. What goes in is values and no object addresses, so two separate trees can
    // give equal results.
    auto put = [&](const void *p, size_t n) {
        bytes.insert(bytes.end(), static_cast<const LwUInt8 *>(p), static_cast<const LwUInt8 *>(p) + n);
    };
    auto visit = [&](auto &&self, Lt2dObject *pObject) -> void {
        put(&pObject->flags, sizeof pObject->flags);
        put(&pObject->LTM, sizeof pObject->LTM);
        if (pObject->objectType == lt2dObjectScene)
            for (LwInt32 i = 0; i < Lt2dSceneGetChildCount(pObject); ++i)
                self(self, Lt2dSceneGetChildByIndex(pObject, i));
        if (pObject->objectType != lt2dObjectShape || !pObject->shape.atomic)
            return;
        if (LwFrame *pFrame = LpAtomicGetFrame(pObject->shape.atomic)) {
            put(LwFrameGetMatrix(pFrame), sizeof(LwMatrix));
            put(&pFrame->object.internalFlags, 1);
            put(&pFrame->root->object.internalFlags, 1);
        }
        LpGeometry *pGeometry = LpAtomicGetGeometry(pObject->shape.atomic);
        for (LwInt32 i = 0; i < LpGeometryGetNumMaterials(pGeometry); ++i)
            put(LpMaterialGetColor(LpGeometryGetMaterial(pGeometry, i)), sizeof(LwRGBA));
    };
    visit(visit, pRoot);
    const Lt2dGlobals &g = lt2dGlobals;
    // Slots above the present top are included, so what popped levels left behind has to match as
    // well.
    for (const LwMatrix *pSlot : g.ctmStack)
        if (pSlot)
            put(pSlot, sizeof *pSlot);
    for (const void *p : {static_cast<const void *>(&g.deviceMatrix), static_cast<const void *>(&g.ctmResult),
                          static_cast<const void *>(&g.metricMatrix)})
        put(p, sizeof(LwMatrix));
    for (LwInt32 v : {g.ctmTop, g.deviceValid, g.deviceInverseValid, g.toleranceValid})
        put(&v, sizeof v);
    put(&g.layerDepth, sizeof g.layerDepth);
    put(LwFrameGetMatrix(g_pObjectTestCameraFrame), sizeof(LwMatrix));
    for (const ObjectTestSeen &seen : g_objectTestSeen)
        put(&seen, sizeof seen);
    return bytes;
}

// A traversal leaves, byte for byte, what the drawing steps taken one at a
// time leave, on the first draw and after moves, with an identity or a set
// metric and a still or moved camera, and with a 3D matrix or a camera
// without frame; host draws that move the device between shapes included.
TEST_F(Lt2dObjectTest, DrawingATreeLeavesWhatItsStepsOneAtATimeLeave) {
    enum Setting { plain, metricAndCamera, matrix3d, noCameraFrame };
    LwMatrix matrix3dValue = {};
    const LwV3d axis = {0, 0, 1};
    LwMatrixRotate(LwMatrixSetIdentity(&matrix3dValue), &axis, 20, lwCOMBINEREPLACE);
    g_pObjectTestCameraFrame = m_device.m_pFrame;
    for (Setting setting : {plain, metricAndCamera, matrix3d, noCameraFrame}) {
        // The device as the setting has it, the same before either draw.
        auto reset = [&] {
            // Host draws move the camera and change the metric, so without this reset the second
            // tree would begin from what the first one left.
            g_objectTestSeen.clear();
            _lwFrameSyncDirty();   // shape frames' roots unmarked, so the first mark goes through the list
            Lt2dDeviceSetLayerDepth(1);
            LwMatrixSetIdentity(&lt2dGlobals.metricMatrix);
            LwMatrixSetIdentity(LwFrameGetMatrix(m_device.m_pFrame));
            LwFrameUpdateObjects(m_device.m_pFrame);
            // Metric and camera were written directly, so the values derived from them are marked
            // stale.
            lt2dGlobals.deviceValid = lt2dGlobals.toleranceValid = 0;
            if (setting == metricAndCamera) {
                Lt2dDeviceSetMetric(0, 0, 4.0f / 3, 1);
                const LwV3d move = {0.5f, 0.25f, -1};
                LwFrameTranslate(m_device.m_pFrame, &move, lwCOMBINEREPLACE);
            }
            Lt2d3dMatrix = setting == matrix3d ? &matrix3dValue : nullptr;
            LwCameraSetFrame(m_device.m_pCamera, setting == noCameraFrame ? nullptr : m_device.m_pFrame);
        };
        // Drawing clears bits and stores LTMs, so each method needs a tree of its own, and the
        // pair goes through the same changes.
        Lt2dObject *pTraversed = ObjectTestMixedTree(), *pStepped = ObjectTestMixedTree();
        // The first draw finds the LTMs dirty, the second follows moves and shows the hidden
        // shape, and the third finds nothing changed and so uses the stored LTMs.
        for (int iDraw = 0; iDraw < 3; ++iDraw) {
            if (iDraw == 1)
                for (Lt2dObject *pRoot : {pTraversed, pStepped}) {
                    Lt2dObjectMTMTranslate(Lt2dSceneGetChildByIndex(pRoot, 6), 1, -2);   // the nested scene
                    Lt2dObjectMTMRotate(Lt2dSceneGetChildByIndex(pRoot, 1), 15);
                    Lt2dObjectSetVisible(Lt2dSceneGetChildByIndex(pRoot, 2), 1);
                }
            reset();
            Lt2dSceneRender(pTraversed);
            const std::vector<LwUInt8> traversed = ObjectTestDrawOutcome(pTraversed);
            reset();
            ObjectTestDrawInSteps(pStepped, _lt2dColorMultUnity, _lt2dColorOffsZero);
            const std::vector<LwUInt8> stepped = ObjectTestDrawOutcome(pStepped);
            // One host shape is in the root and one in the nested scene; the record was cleared by
            // the last reset, so this counts the stepped draw.
            EXPECT_EQ(g_objectTestSeen.size(), 2u);
            EXPECT_TRUE(traversed == stepped) << "setting " << setting << ", draw " << iDraw;
        }
        // The pointer may aim at a local of this test and must not outlive it.
        Lt2d3dMatrix = nullptr;
        LwCameraSetFrame(m_device.m_pCamera, m_device.m_pFrame);
        Lt2dSceneDestroy(pTraversed);
        Lt2dSceneDestroy(pStepped);
    }
}

TEST_F(Lt2dObjectTest, CopiedGeometryShapeGetsItsOwnFrameAndColourCache) {
    Lt2dObject *pScene = Lt2dSceneCreate();
    Lt2dObject *pShape = Lt2dTestRectShape(pScene, 100);
    Lt2dShapeUnlock(pShape);
    Lt2dObject *pCopy = Lt2dObjectCopy(nullptr, pShape);
    ASSERT_NE(pCopy, nullptr);
    // The representation is shared and counted; atomic, frame and colour cache are the copy's own,
    // so moving or tinting one shape leaves the other alone.
    EXPECT_EQ(pCopy->shape.rep, pShape->shape.rep);
    EXPECT_EQ(pShape->shape.rep->referenceCount, 2);
    ASSERT_NE(pCopy->shape.atomic, nullptr);
    EXPECT_NE(pCopy->shape.atomic, pShape->shape.atomic);
    EXPECT_NE(LpAtomicGetFrame(pCopy->shape.atomic), nullptr);
    EXPECT_NE(LpAtomicGetFrame(pCopy->shape.atomic), LpAtomicGetFrame(pShape->shape.atomic));
    ASSERT_NE(pCopy->shape.colorCache, nullptr);
    EXPECT_EQ(pCopy->shape.colorCache[0].red, 100);
    Lt2dShapeRender(pCopy);
    Lt2dShapeDestroy(pCopy);
    EXPECT_EQ(pShape->shape.rep->referenceCount, 1);
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectTest, CopiedSceneHoldsItsOwnChildrenInDrawOrder) {
    static const LwChar text[] = "hi\0";
    Lt2dObject *pScene = Lt2dSceneCreate();
    // Depth 2 against the nested scene's 1, so the copy must draw red 2 first, then red 1; the
    // region and the fontless string add no batches.
    Lt2dObjectSetDepth(Lt2dTestRectShape(pScene, 1), 2);
    Lt2dObject *pNested = Lt2dSceneGetNewChildScene(pScene);
    Lt2dObjectSetDepth(pNested, 1);
    Lt2dTestRectShape(pNested, 2);
    Lt2dPathUnlock(Lt2dPathRect(Lt2dPickRegionGetPath(Lt2dSceneGetNewChildPickRegion(pScene)), 0, 0, 1, 1));
    Lt2dObjectStringSetHeight(Lt2dSceneGetNewChildObjectString(pScene, text, nullptr), 3);
    Lt2dTestUnlockTree(pScene);
    Lt2dObject *pCopy = Lt2dObjectCopy(nullptr, pScene);
    ASSERT_NE(pCopy, nullptr);
    ASSERT_EQ(Lt2dSceneGetChildCount(pCopy), 4);
    EXPECT_NE(Lt2dSceneGetChildByIndex(pCopy, 0), Lt2dSceneGetChildByIndex(pScene, 0));
    EXPECT_EQ(Lt2dSceneGetChildByIndex(pCopy, 0)->shape.rep, Lt2dSceneGetChildByIndex(pScene, 0)->shape.rep);
    EXPECT_NE(Lt2dPickRegionGetPath(Lt2dSceneGetChildByIndex(pCopy, 2)),
              Lt2dPickRegionGetPath(Lt2dSceneGetChildByIndex(pScene, 2)));
    EXPECT_STREQ(Lt2dObjectStringGetText(Lt2dSceneGetChildByIndex(pCopy, 3)), "hi");
    EXPECT_EQ(Lt2dObjectStringGetHeight(Lt2dSceneGetChildByIndex(pCopy, 3)), 3);
    Lt2dBatchRecorder recorder;
    Lt2dSceneRender(pCopy);
    EXPECT_EQ(Lt2dTestBatchReds(), (std::vector<LwInt32>{2, 1}));
    EXPECT_EQ(Lt2dObjectCopy(pCopy, pCopy), pCopy);
    Lt2dSceneDestroy(pCopy);
    Lt2dSceneDestroy(pScene);
}

TEST_F(Lt2dObjectTest, UntypedAndUnknownObjectsAreReported) {
    Lt2dObject *pObject = _lt2dObjectCreate();
    _lt2dObjectInit(pObject, lt2dObjectNone);
    EXPECT_EQ(_lt2dObjectDestruct(pObject), 0);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Object lacks type");
    pObject->objectType = 9;
    EXPECT_EQ(_lt2dObjectRender(pObject, &_lt2dColorMultUnity, &_lt2dColorOffsZero), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Unrecognized 2D object type");
    EXPECT_EQ(Lt2dObjectCopy(nullptr, pObject), nullptr);
    // _lt2dObjectDestruct returned 0 for the untyped object and the type is now 9, so the block
    // goes straight back to the free list.
    LwFreeListFree(&_lt2dObjectFreeList, pObject);
}

TEST_F(Lt2dObjectTest, LockingAndUnlockingKeepChildrenAndOrder) {
    Lt2dObject *pScene = Lt2dSceneCreate();
    for (LwInt32 i = 0; i < 3; ++i)
        Lt2dObjectSetDepth(Lt2dTestRectShape(pScene, i), 3 - i);
    Lt2dSceneUnlock(pScene);
    ASSERT_NE(Lt2dSceneLock(pScene), nullptr);
    // Locking drops the draw list but keeps the children, so a child can be read by index while
    // the scene is locked.
    EXPECT_EQ(pScene->scene.drawList, nullptr);
    EXPECT_EQ(Lt2dSceneGetChildByIndex(pScene, 1)->depth, 2);
    Lt2dSceneUnlock(pScene);
    Lt2dBatchRecorder recorder;
    Lt2dSceneRender(pScene);
    // Depths 3, 2, 1 reverse the child order, and the list made by the second unlock has to show
    // it.
    EXPECT_EQ(Lt2dTestBatchReds(), (std::vector<LwInt32>{2, 1, 0}));
    Lt2dSceneDestroy(pScene);
}

}  // namespace
