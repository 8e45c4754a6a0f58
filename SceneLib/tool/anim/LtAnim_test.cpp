/*
 * Tests animation playback, the scheme registry and the animation stream on a running test engine.
 * Most cases share a fixture whose single node moves so that its x equals the time, which lets one
 * number check both the clock and the interpolated pose. The stream tests turn an animation into
 * bytes, patch words at fixed offsets and read the result back, expecting either an equal
 * animation or a refusal with an error and no memory left over. An interpolator must let go of an
 * animation before that animation is destroyed, and the tests keep to that order.
 */
#include "SceneLib/tool/anim/LtAnim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"

namespace {

using Bytes = std::vector<LwUInt8>;

// Times of no finite length for the step cases, which expect them to leave the clock where it was.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Filled through the void pointer handed to the callbacks, so it must outlive their registration.
// With keepAnim false the animation callback answers null, which asks the interpolator to drop it.
struct Counts {
    int anim = 0, loop = 0;
    bool keepAnim = true;
};

LtAnimInterpolator *CountAnim(LtAnimInterpolator *i, void *p) {
    auto *c = static_cast<Counts *>(p);
    ++c->anim;
    return c->keepAnim ? i : nullptr;
}
// Always returns the interpolator, so the loop callback stays registered through all the steps of
// a test.
LtAnimInterpolator *CountLoop(LtAnimInterpolator *i, void *p) {
    ++static_cast<Counts *>(p)->loop;
    return i;
}

// Reads the interpolated frame of node 0, not a key of the animation, so it shows what the last
// time step produced.
float X(const LtAnimInterpolator *i) { return static_cast<LpHAnimInterpKeyFrame *>(_ltAnimInterpolatorFrame(i, 0))->translation.x; }

// Closing a memory write stream hands its buffer over in mem. The bytes are copied out before
// LwFree, and the caller gets a vector with no tie to engine memory.
Bytes Write(const LtAnimAnimation *a) {
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    EXPECT_TRUE(LtAnimAnimationStreamWrite(a, s));
    LwMemory mem = {nullptr, 0};
    LwStreamClose(s, &mem);
    Bytes b(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return b;
}

// Takes the bytes by value because LwMemory wants a writable pointer. The copy lives until the
// stream is closed. Null means either that no animation chunk was found or that the reader refused
// it; otherwise the caller owns the animation.
LtAnimAnimation *Read(Bytes b) {
    LwMemory mem = {b.data(), LwUInt32(b.size())};
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LtAnimAnimation *a = nullptr;
    if (LwStreamFindChunk(s, lwID_ANIMANIMATION, nullptr, nullptr)) {
        a = LtAnimAnimationStreamRead(s);
    }
    LwStreamClose(s, nullptr);
    return a;
}

// Overwrites four bytes in place and never grows the vector, so at + 4 must not pass its end.
void Put(Bytes &b, size_t at, LwInt32 v) { std::memcpy(b.data() + at, &v, 4); }

// The engine is a member, so it is up before SetUp and goes down only after TearDown has released
// the interpolator and the animation.
class LtAnimTest : public ::testing::Test {
protected:
    LtAnimTestEngine m_engine;
    LtAnimAnimation *m_pAnim = nullptr;
    LtAnimInterpolator *m_pI = nullptr;
    Counts m_counts;
    void SetUp() override {
        ASSERT_TRUE(m_engine.Ready());
        // One node moving along x: x equals the time.
        LtQuat id = {{0, 0, 0}, 1};
        // The second field is the time and the last one the translation: keys at times 0, 1 and 2
        // with x of 0, 1 and 2. Linear interpolation between them gives x = 1.5 at time 1.5.
        m_pAnim = StandardAnimation({{-1, 0, id, {0, 0, 0}}, {0, 1, id, {1, 0, 0}}, {1, 2, id, {2, 0, 0}}}, 2.0f);
        // One node, with 48 bytes for its frame; a smaller frame size is refused when the
        // animation is set.
        m_pI = LtAnimInterpolatorCreate(1, 48);
        ASSERT_TRUE(LtAnimInterpolatorSetCurrentAnim(m_pI, m_pAnim));
        // Set once here. It stays in place when a test sets the current animation again, so the
        // table of steps below can count loops without registering it each time.
        LtAnimInterpolatorSetAnimLoopCallBack(m_pI, CountLoop, &m_counts);
    }
    void TearDown() override {
        // The interpolator goes first because it still refers to the animation.
        LtAnimInterpolatorDestroy(m_pI);
        LtAnimAnimationDestroy(m_pAnim);
    }
};

TEST_F(LtAnimTest, TimeEdgeCases) {
    // The last three fields are what must hold after the step: the clock, the calls of the
    // animation callback and the calls of the loop callback.
    struct Case {
        const char *name;
        float start, callBackTime;
        std::function<void(LtAnimInterpolator *)> step;
        float time;
        int anim, loop;
    };
    // The duration is 2, so 0.5 plus 6.25 gives 6.75 and wraps to 0.75. That step passes the end
    // three times and the callback time of 1.0 three times, yet each callback runs once per call.
    // Landing on 2.0 exactly does not wrap. Going back works the same way: 0.5 minus 1.0 is -0.5,
    // which becomes 1.5, and a callback time of 1.75 lies on the way.
    const Case cases[] = {
        {"adding 0", 0.5f, 0.25f, [](LtAnimInterpolator *i) { LtAnimInterpolatorAddAnimTime(i, 0); }, 0.5f, 0, 0},
        {"adding a negative time", 0.5f, 0.75f, [](LtAnimInterpolator *i) { LtAnimInterpolatorAddAnimTime(i, -1); },
         0.5f, 0, 0},
        {"exactly up to the duration", 0.0f, 1.5f, [](LtAnimInterpolator *i) { LtAnimInterpolatorAddAnimTime(i, 2); },
         2.0f, 1, 0},
        {"a hair past the duration", 0.0f, -1.0f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorAddAnimTime(i, 2.25f); }, 0.25f, 0, 1},
        {"several durations at once", 0.5f, 1.0f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorAddAnimTime(i, 6.25f); }, 0.75f, 1, 1},
        {"a callback time of -1 never fires", 0.0f, -1.0f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorAddAnimTime(i, 1.5f); }, 1.5f, 0, 0},
        {"back across 0, past the callback time", 0.5f, 1.75f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorSubAnimTime(i, 1.0f); }, 1.5f, 1, 1},
        {"back within the animation", 1.5f, 1.0f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorSubAnimTime(i, 1.25f); }, 0.25f, 1, 0},
        {"set to an earlier time", 1.75f, -1.0f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorSetCurrentTime(i, 0.5f); }, 0.5f, 0, 0},
        {"a million durations step in one go", 0.0f, -1.0f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorAddAnimTime(i, 2.0e6f + 0.5f); }, 0.5f, 0, 1},
        {"a callback time of -1 never fires going back across 0", 0.5f, -1.0f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorSubAnimTime(i, 1.75f); }, 0.75f, 0, 1},
        // Steps of no finite length would leave a time no later call brings back.
        {"adding infinity", 0.5f, 0.75f, [](LtAnimInterpolator *i) { LtAnimInterpolatorAddAnimTime(i, kInf); }, 0.5f,
         0, 0},
        {"going back by NaN", 0.5f, 0.25f, [](LtAnimInterpolator *i) { LtAnimInterpolatorSubAnimTime(i, kNaN); },
         0.5f, 0, 0},
        {"going back by minus infinity", 0.5f, 0.75f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorSubAnimTime(i, -kInf); }, 0.5f, 0, 0},
        {"set to infinity", 0.5f, 0.75f, [](LtAnimInterpolator *i) { LtAnimInterpolatorSetCurrentTime(i, kInf); },
         0.5f, 0, 0},
        {"set to minus infinity", 0.5f, 0.25f,
         [](LtAnimInterpolator *i) { LtAnimInterpolatorSetCurrentTime(i, -kInf); }, 0.5f, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the animation again puts the clock back to 0, so the cases do not depend on
        // their order.
        LtAnimInterpolatorSetCurrentAnim(m_pI, m_pAnim);
        LtAnimInterpolatorAddAnimTime(m_pI, c.start);
        // The step to the start time may itself run callbacks. The counts are cleared after it,
        // and the new callback time is set only then, so just the step under test is counted.
        m_counts = Counts{};
        LtAnimInterpolatorSetAnimCallBack(m_pI, CountAnim, c.callBackTime, &m_counts);
        c.step(m_pI);
        EXPECT_NEAR(m_pI->currentTime, c.time, 1e-6);
        // The pose must follow the clock: a step that moved the time but left the keys behind
        // would pass the line above and fail here.
        EXPECT_NEAR(X(m_pI), c.time, 1e-5);
        EXPECT_EQ(m_counts.anim, c.anim);
        EXPECT_EQ(m_counts.loop, c.loop);
    }
}

TEST_F(LtAnimTest, ACallbackThatAnswersNullIsRemoved) {
    m_counts.keepAnim = false;
    // The first step goes from 0 to 1 and passes 0.5, so the callback runs once and answers null.
    // The second reaches 3, wraps to 1 and passes 0.5 again with nothing left to call.
    LtAnimInterpolatorSetAnimCallBack(m_pI, CountAnim, 0.5f, &m_counts);
    LtAnimInterpolatorAddAnimTime(m_pI, 1.0f);
    EXPECT_EQ(m_pI->animCallBack, nullptr);
    LtAnimInterpolatorAddAnimTime(m_pI, 2.0f);  // passes 0.5 again after the wrap
    EXPECT_EQ(m_counts.anim, 1);
}

TEST_F(LtAnimTest, RegistryHoldsSixteenDistinctSchemes) {
    // Kept so that the table can be cut back to the engine's own schemes at the end of the test.
    LwInt32 before = LtAnimInterpolatorInfoBlockNumEntries;
    EXPECT_EQ(before, 2);  // the game's compressed scheme, then the hierarchy plug-in's standard one
    EXPECT_EQ(LtAnimGetInterpolatorInfo(2), &LtAnimInterpolatorInfoBlock[0]);
    // A copy, so the id can be changed without touching the plug-in's own scheme.
    LtAnimSchemeInfo info = lpHAnimStandardScheme;
    EXPECT_FALSE(LtAnimRegisterInterpolationScheme(&info));  // type 1 again
    // Each id is new, because an id already in the table is refused. The loop ends when the table
    // is full.
    for (LwInt32 id = 100; LtAnimInterpolatorInfoBlockNumEntries < ltANIMMAXSCHEMES; ++id) {
        info.schemeId = id;
        ASSERT_TRUE(LtAnimRegisterInterpolationScheme(&info));
    }
    // An id that is not in the table yet, so only the full table can be the reason for the
    // refusal.
    info.schemeId = 999;
    EXPECT_FALSE(LtAnimRegisterInterpolationScheme(&info));
    EXPECT_EQ(LtAnimInterpolatorInfoBlockNumEntries, ltANIMMAXSCHEMES);
    EXPECT_EQ(LtAnimGetInterpolatorInfo(999), nullptr);
    EXPECT_EQ(LtAnimAnimationCreate(999, 2, 0, 1.0f), nullptr);
    // Drops the entries made from the local info by lowering the count; the first two stay as they
    // were.
    LtAnimInterpolatorInfoBlockNumEntries = before;
}

// A start refused at open leaves no close to run: the schemes it registered
// must not keep the next start from registering them.
TEST(LtAnimStart, AStartAfterARefusedOpenRegistersItsSchemesAgain) {
    LwTestEngine first(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(first.m_bInit);
    ASSERT_TRUE(LtAnimAttachAsTheGame());
    ASSERT_NE(LtAnimGetInterpolatorInfo(ltCOMPRESSEDSCHEMEID), nullptr);
    ASSERT_TRUE(LwEngineTerm());  // as a refused open leaves it
    // The engine has already been terminated, so the flag is cleared to match before a second
    // start.
    first.m_bInit = false;
    LwTestEngine second(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(second.m_bInit);
    EXPECT_TRUE(LtAnimAttachAsTheGame());
    EXPECT_NE(LtAnimGetInterpolatorInfo(ltCOMPRESSEDSCHEMEID), nullptr);
}

TEST_F(LtAnimTest, StreamVersions) {
    Bytes written = Write(m_pAnim);
    // 12 bytes of chunk header, 24 of head and 36 for each of three keys: 144 in all. The offsets
    // patched below rely on this layout.
    ASSERT_EQ(written.size(), 12u + 24u + 3u * 36u);
    // 0x102 is refused with a read error.
    Bytes newer = written;
    // Offset 12 is the first word after the chunk header, the version.
    Put(newer, 12, 0x102);
    EXPECT_EQ(Read(newer), nullptr);
    LwError error;
    LwErrorGet(&error);
    EXPECT_EQ(error.m_iErrorCode, E_LW_READ);
    // 0x100 has no reserved word: the same animation, four bytes shorter.
    Bytes older(written.begin(), written.begin() + 24);
    // Bytes 24 to 27 are the reserved word, after version, scheme and key count. Leaving them out
    // gives the older layout.
    older.insert(older.end(), written.begin() + 28, written.end());
    // Offset 4 holds the chunk size, which does not count the header: 140 - 12 = 128, or 20 + 3 *
    // 36.
    Put(older, 4, LwInt32(older.size() - 12));
    Put(older, 12, 0x100);
    LtAnimAnimation *a = Read(older);
    ASSERT_NE(a, nullptr);
    // The writer uses the current version whatever was read, so the old bytes come back with the
    // reserved word restored.
    EXPECT_EQ(Write(a), written);
    LtAnimAnimationDestroy(a);
}

// Animation chunks written by hand at both versions, every field a value of
// its own: a reader or writer that swaps two fields of the head or of a key fails.
TEST_F(LtAnimTest, HandWrittenChunksLandFieldByField) {
    for (LwInt32 version : {0x101, 0x100}) {
        SCOPED_TRACE(version);
        const LwUInt32 head = version > 0x100 ? 24 : 20;
        HandBytes h;
        // Chunk type, size and library stamp, four bytes each. With two keys the size is 96 at
        // version 0x101 and 92 at 0x100.
        h.Put(lwID_ANIMANIMATION).Put(head + 2 * 36).Put(lwLIBRARYSTAMP);
        h.Put<LwInt32>(version).Put<LwInt32>(1).Put<LwInt32>(2);
        if (version > 0x100) {
            h.Put<LwInt32>(0x5A5A);  // reserved: read and ignored
        }
        h.Put<LwInt32>(0x77).Put(1.5f);
        // One key is time, rotation x, y, z and real part, translation, then the offset of the
        // previous key. The fractions are exact in binary, so the checks below can compare for
        // equality.
        h.Put(0.0f).Put(0.125f).Put(0.25f).Put(0.375f).Put(0.875f).Put(4.0f).Put(5.0f).Put(6.0f).Put<LwInt32>(-1);
        // The final 0 is the offset of key 0, a real link; only -1 stands for no previous key.
        h.Put(1.5f).Put(-0.5f).Put(0.0625f).Put(-0.75f).Put(0.4375f).Put(7.0f).Put(-8.0f).Put(9.0f).Put<LwInt32>(0);
        LtAnimAnimation *a = Read(h.bytes);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(LtAnimAnimationGetTypeID(a), 1);
        EXPECT_EQ(a->keyFrameCount, 2);
        EXPECT_EQ(a->flags, 0x77);
        EXPECT_EQ(a->duration, 1.5f);
        struct Want {
            float time, x, y, z, w, tx, ty, tz;
        };
        const Want want[2] = {{0.0f, 0.125f, 0.25f, 0.375f, 0.875f, 4, 5, 6},
                              {1.5f, -0.5f, 0.0625f, -0.75f, 0.4375f, 7, -8, 9}};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const auto *k = static_cast<const LpHAnimKeyFrame *>(_ltAnimKeyFrame(a, i));
            EXPECT_EQ(k->time, want[i].time);
            EXPECT_EQ(k->rotation.imaginaryPart.x, want[i].x);
            EXPECT_EQ(k->rotation.imaginaryPart.y, want[i].y);
            EXPECT_EQ(k->rotation.imaginaryPart.z, want[i].z);
            EXPECT_EQ(k->rotation.realPart, want[i].w);
            EXPECT_EQ(k->translation.x, want[i].tx);
            EXPECT_EQ(k->translation.y, want[i].ty);
            EXPECT_EQ(k->translation.z, want[i].tz);
        }
        EXPECT_EQ(static_cast<LpHAnimKeyFrame *>(_ltAnimKeyFrame(a, 0))->prevFrame, nullptr);
        // The stored offset has to come back as a pointer into this animation's own keys.
        EXPECT_EQ(static_cast<LpHAnimKeyFrame *>(_ltAnimKeyFrame(a, 1))->prevFrame, _ltAnimKeyFrame(a, 0));
        if (version > 0x100) {
            Bytes rewritten = h.bytes;
            Put(rewritten, 24, 0);  // the reserved word is written as 0
            EXPECT_EQ(Write(a), rewritten);
        }
        LtAnimAnimationDestroy(a);
    }
}

TEST_F(LtAnimTest, UnplayableAnimationsAreRefused) {
    Bytes written = Write(m_pAnim);
    // Taken while the fixture's objects are alive, so each refused read must bring the count of
    // live blocks back to this number.
    size_t live = LwTestMemory::s_Live.size();
    auto withDuration = [&](float d) {
        Bytes b = written;
        // The duration is the last word of the head, 20 bytes after the chunk header.
        std::memcpy(b.data() + 12 + 20, &d, 4);
        return b;
    };
    auto withWord = [&](size_t at, LwInt32 v) {
        Bytes b = written;
        Put(b, at, v);
        return b;
    };
    // Header, head and two whole keys, then 32 bytes of reals: offset 140, the last word of the
    // third key.
    const size_t key2Prev = 12 + 24 + 2 * 36 + 32;
    struct Row {
        const char *what;
        Bytes bytes;
    };
    // Offset 16 is the scheme and 20 the key count. Previous keys are named in steps of 40, so 80
    // is key 2 itself. 41 and 79 fall between keys and must be refused, not rounded: 79 rounded
    // down would pass as key 1. Since key 2 has time 2, it may not go without a previous key.
    const Row rows[] = {
        {"zero duration", withDuration(0.0f)},
        {"negative duration", withDuration(-1.0f)},
        {"NaN duration", withDuration(std::numeric_limits<float>::quiet_NaN())},
        {"unknown scheme", withWord(16, 77)},
        {"negative key count", withWord(20, -3)},
        {"more keys than the stream holds", withWord(20, 1000000)},
        {"a prev naming itself", withWord(key2Prev, 2 * 40)},
        {"a prev naming a later key", withWord(key2Prev, 5 * 40)},
        {"a prev naming no key", withWord(key2Prev, -1)},
        {"a prev just past a key", withWord(key2Prev, 41)},
        {"a prev just short of a key", withWord(key2Prev, 79)},
        {"short keys", Bytes(written.begin(), written.end() - 1)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Read(row.bytes), nullptr);
        LwError error;
        LwErrorGet(&error);
        EXPECT_NE(error.m_iErrorCode, E_LW_NOERROR);
        EXPECT_EQ(LwTestMemory::s_Live.size(), live);
    }
}

TEST_F(LtAnimTest, InterpolatorsRefuseWhatTheyCannotPlay) {
    LtQuat id = {{0, 0, 0}, 1};
    LtAnimInterpolator *two = LtAnimInterpolatorCreate(2, 48);
    EXPECT_FALSE(LtAnimInterpolatorSetCurrentAnim(two, m_pAnim));  // 3 keys cannot hold 2 nodes
    EXPECT_EQ(two->activeAnim, nullptr);
    LtAnimInterpolatorAddAnimTime(two, 1.0f);  // no animation: nothing happens
    LtAnimInterpolatorSubAnimTime(two, 1.0f);
    LtAnimInterpolatorSetCurrentTime(two, 3.0f);
    // The clock stays at 0 even after being set to 3, because without an animation there is no
    // duration to place a time in.
    EXPECT_EQ(two->currentTime, 0.0f);
    LtAnimInterpolator *small = LtAnimInterpolatorCreate(1, 36);
    EXPECT_FALSE(LtAnimInterpolatorSetCurrentAnim(small, m_pAnim));  // 48-byte keys need 48 bytes
    LtAnimAnimation *still = StandardAnimation({{-1, 0, id, {0, 0, 0}}, {0, 1, id, {1, 0, 0}}}, 0.0f);
    // An animation of zero duration can be created but not played. The refusal must leave the
    // animation set before in place, which the next line checks.
    EXPECT_FALSE(LtAnimInterpolatorSetCurrentAnim(m_pI, still));
    EXPECT_EQ(m_pI->activeAnim, m_pAnim);
    LtAnimAnimationDestroy(still);
    // Equal key times: the earlier key holds rather than a division by zero.
    LtAnimAnimation *flat = StandardAnimation({{-1, 0, id, {0, 0, 0}}, {0, 0, id, {1, 0, 0}}}, 1.0f);
    LtAnimInterpolatorSetCurrentAnim(m_pI, flat);
    EXPECT_EQ(X(m_pI), 0.0f);
    // Moves the interpolator back to the fixture's animation before flat is destroyed, so it is
    // not left pointing at freed keys.
    LtAnimInterpolatorSetCurrentAnim(m_pI, m_pAnim);
    LtAnimAnimationDestroy(flat);
    LtAnimInterpolatorDestroy(two);
    LtAnimInterpolatorDestroy(small);
}

TEST_F(LtAnimTest, NodeCountAndDelta) {
    EXPECT_EQ(LtAnimAnimationGetNumNodes(m_pAnim), 1);
    // Takes the pose of the one node at time 1, where x is 1, away from each key: 0, 1 and 2
    // become -1, 0 and 1.
    ASSERT_TRUE(LtAnimAnimationMakeDelta(m_pAnim, 1, 1.0f));
    // Every key now holds its offset from the pose at time 1.
    EXPECT_FLOAT_EQ(static_cast<LpHAnimKeyFrame *>(_ltAnimKeyFrame(m_pAnim, 0))->translation.x, -1.0f);
    EXPECT_FLOAT_EQ(static_cast<LpHAnimKeyFrame *>(_ltAnimKeyFrame(m_pAnim, 2))->translation.x, 1.0f);
}

TEST_F(LtAnimTest, SubInterpolatorsBlendAndAddOverTheirRange) {
    LtQuat id = {{0, 0, 0}, 1};
    std::vector<TestKey> keys;
    // The first keys of all three nodes come first, then their second keys, each linked to its
    // node's first. A node's x equals its index at both times, so the pose does not depend on the
    // clock.
    for (int i = 0; i < 3; ++i) {
        keys.push_back({-1, 0, id, {float(i), 0, 0}});
    }
    for (int i = 0; i < 3; ++i) {
        keys.push_back({i, 1, id, {float(i), 0, 0}});
    }
    LtAnimAnimation *three = StandardAnimation(keys, 1.0f);
    LtAnimInterpolator *main = LtAnimInterpolatorCreate(3, 48), *out = LtAnimInterpolatorCreate(3, 48);
    // Covers two nodes from node 1 on, so frame 0 of sub stands for node 1 of main and frame 1 for
    // node 2.
    LtAnimInterpolator *sub = LtAnimInterpolatorCreateSubInterpolator(main, 1, 2, -1);
    ASSERT_TRUE(LtAnimInterpolatorSetCurrentAnim(main, three));
    LtAnimInterpolatorSetCurrentAnim(out, three);
    // No animation is set on sub. It takes the functions of scheme 1 directly, and its frames are
    // filled by hand below.
    LtAnimInterpolatorSetKeyFrameCallBacks(sub, 1);
    for (int j = 0; j < 2; ++j) {
        static_cast<LpHAnimInterpKeyFrame *>(_ltAnimInterpolatorFrame(sub, j))->translation = {10, 0, 0};
        static_cast<LpHAnimInterpKeyFrame *>(_ltAnimInterpolatorFrame(sub, j))->rotation = id;
    }
    LtAnimInterpolatorBlendSubInterpolator(out, main, sub, 0.5f);
    auto x = [](LtAnimInterpolator *i, int n) { return static_cast<LpHAnimInterpKeyFrame *>(_ltAnimInterpolatorFrame(i, n))->translation.x; };
    EXPECT_FLOAT_EQ(x(out, 0), 0.0f);  // copied from the whole side
    EXPECT_FLOAT_EQ(x(out, 1), 5.5f);  // (1 + 10) / 2
    EXPECT_FLOAT_EQ(x(out, 2), 6.0f);
    // Adding takes the full values instead of a weighted mean: node 2 becomes 2 + 10 = 12.
    LtAnimInterpolatorAddSubInterpolator(out, main, sub);
    EXPECT_FLOAT_EQ(x(out, 2), 12.0f);
    LtAnimInterpolatorDestroy(sub);
    LtAnimInterpolatorDestroy(main);
    LtAnimInterpolatorDestroy(out);
    LtAnimAnimationDestroy(three);
}

}  // namespace
