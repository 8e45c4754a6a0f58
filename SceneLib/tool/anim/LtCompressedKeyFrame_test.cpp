/*
 * Checks the compressed keyframe scheme at three levels: the 16-bit float conversion alone, the
 * stream format, and playback and delta making through the animation toolkit. Compressed() builds
 * the sample animation, while WriteCompressedKeyFrame and ReadCompressedKeyFrame carry an
 * animation to bytes and back through memory streams, so a test can compare or patch the bytes in
 * between. Both use the general animation stream calls, which lets them serve the standard scheme
 * as well. Tests that create or read an animation set up an engine first and check that it is
 * ready; the conversion test runs without one. Whoever receives an animation from a helper
 * destroys it.
 */
#include "SceneLib/tool/anim/LtCompressedKeyFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"

namespace {

using Bytes = std::vector<LwUInt8>;

// The expected codes imply a sign bit, 4 exponent bits and 11 mantissa bits, with 0x7800 standing
// for 1. So 0.75 = 1.5 x 2^-1 has exponent 14 and mantissa 0x400, which gives 0x7400. Magnitudes
// of 2 and more, infinity included, saturate at 0x7FFF plus the sign, and values below 2^-15
// become zero with their sign kept. 1.000244140625 lies exactly halfway between 0x7800 and 0x7801
// and goes up.
TEST(LtCompressedKeyFrame, CodeTable) {
    struct Row {
        float value;
        LwUInt16 code;
    };
    const Row rows[] = {
        {1.0f, 0x7800},          {-1.0f, 0xF800},           {0.5f, 0x7000},          {2.0f, 0x7FFF},
        {3.0f, 0x7FFF},          {1.9999f, 0x7FFF},         {-INFINITY, 0xFFFF},     {std::ldexp(1.0f, -15), 0x0000},
        {1.5f * std::ldexp(1.0f, -15), 0x0400},             {1e-5f, 0x0000},         {-0.0f, 0x8000},
        {1.000244140625f, 0x7801}, {1.99951171875f, 0x7FFF}, {0.75f, 0x7400},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(LtCompressedKeyFrameCompressFloat(row.value), row.code) << row.value;
    }
    // One mantissa step at exponent 15 is 2^-11 = 0.00048828125. Code 0 has to decode to exactly 0
    // and not to 2^-15, which is why 2^-15 itself does not survive the round trip while 1.5 x
    // 2^-15 does.
    EXPECT_EQ(_ltCompressedKeyFrameDecompressFloat(0x7801), 1.00048828125f);
    EXPECT_EQ(_ltCompressedKeyFrameDecompressFloat(0x0000), 0.0f);
    EXPECT_EQ(_ltCompressedKeyFrameDecompressFloat(0x7FFF), 1.99951171875f);
    EXPECT_EQ(_ltCompressedKeyFrameDecompressFloat(0x0400), 1.5f * std::ldexp(1.0f, -15));
}

Bytes WriteCompressedKeyFrame(const LtAnimAnimation *a) {
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    LtAnimAnimationStreamWrite(a, s);
    LwMemory mem = {nullptr, 0};
    // Closing the write stream fills mem with the finished buffer, so the bytes can be copied only
    // after this call, and the buffer is then the caller's to free.
    LwStreamClose(s, &mem);
    Bytes b(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return b;
}

// Takes the bytes by value because LwMemory wants a writable pointer; the copy lives until the
// stream is closed. Returns null when no animation chunk is found or the reader refuses its
// content.
LtAnimAnimation *ReadCompressedKeyFrame(Bytes b) {
    LwMemory mem = {b.data(), LwUInt32(b.size())};
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LtAnimAnimation *a = LwStreamFindChunk(s, lwID_ANIMANIMATION, nullptr, nullptr) ? LtAnimAnimationStreamRead(s) : nullptr;
    LwStreamClose(s, nullptr);
    return a;
}

// Two nodes, three keys each; the second node's last rotation is its
// previous one with the opposite sign.
LtAnimAnimation *Compressed(LwInt32 iKeys) {
    // iKeys may be 0 to 6, since the tables below hold six entries. Flags 5 and duration 2 are
    // arbitrary non-zero values that a rewrite must preserve.
    LtAnimAnimation *a = LtAnimAnimationCreate(ltCOMPRESSEDSCHEMEID, iKeys, 5, 2.0f);
    auto *d = static_cast<LtCompressedKeyFrameCustomData *>(a->schemeData);
    d->offset = {1, 2, 3};
    d->scale = {0.5f, 4, -2};
    const float times[6] = {0, 0, 1, 1, 2, 2};
    // Keys alternate between the nodes: 0, 2, 4 belong to the first and 1, 3, 5 to the second.
    // Each key links to the one two places earlier, and the first key of each node links to none.
    const LwInt32 prev[6] = {-1, -1, 0, 1, 2, 3};
    for (LwInt32 i = 0; i < iKeys; ++i) {
        auto *k = static_cast<LtCompressedKeyFrame *>(_ltAnimKeyFrame(a, i));
        k->prevFrame = prev[i] < 0 ? nullptr : static_cast<LtAnimKeyFrameBase *>(_ltAnimKeyFrame(a, prev[i]));
        k->time = times[i];
        LtQuat q = AxisAngle(1, float(i), 2, 20.0f * float(i));
        if (i == 5) {
            LtQuat third = AxisAngle(1, 3, 2, 60.0f);
            LtQuatNegate(&q, &third);
        }
        // The x, y, z, w order must match the rotation codes. The translations stay inside the
        // range of the codes and are exactly representable, so key 3 holds x = 0.75, which means
        // 0.75 x 0.5 + 1 = 1.375 in world units.
        const float values[7] = {q.imaginaryPart.x, q.imaginaryPart.y, q.imaginaryPart.z, q.realPart,
                                 0.25f * float(i), -0.5f, 1.0f};
        for (int c = 0; c < 4; ++c) {
            k->rotation[c] = LtCompressedKeyFrameCompressFloat(values[c]);
        }
        for (int c = 0; c < 3; ++c) {
            k->translation[c] = LtCompressedKeyFrameCompressFloat(values[4 + c]);
        }
    }
    return a;
}

TEST(LtCompressedKeyFrame, BothSchemesRewriteByteForByte) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    LtQuat id = {{0, 0, 0}, 1};
    struct Row {
        const char *what;
        LtAnimAnimation *animation;
        size_t payload;
    };
    // Payload is a 24-byte header, then the keys, then the scheme data. A compressed key takes 22
    // bytes in the stream (time 4, seven codes 14, previous link 4) against 32 in memory, so six
    // keys give 24 + 132 + 24 = 180. The scheme data is written even when there are no keys.
    const Row rows[] = {
        {"compressed", Compressed(6), 24 + 6 * 22 + 24},
        {"compressed, no keys", Compressed(0), 24 + 24},
        {"standard", StandardAnimation({{-1, 0, id, {1, 2, 3}}, {0, 2, AxisAngle(0, 1, 0, 90), {4, 5, 6}}}, 2.0f),
         24 + 2 * 36},
        {"standard, no keys", StandardAnimation({}, 1.0f), 24},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Bytes first = WriteCompressedKeyFrame(row.animation);
        // The 12 extra bytes are the chunk header, which the reported stream size leaves out.
        EXPECT_EQ(first.size(), 12 + row.payload);
        EXPECT_EQ(LtAnimAnimationStreamGetSize(row.animation), row.payload);
        LtAnimAnimation *read = ReadCompressedKeyFrame(first);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->flags, row.animation->flags);
        EXPECT_EQ(WriteCompressedKeyFrame(read), first);
        if (read->schemeData) {
            EXPECT_EQ(std::memcmp(read->schemeData, row.animation->schemeData, 24), 0);
        }
        LtAnimAnimationDestroy(read);
        LtAnimAnimationDestroy(row.animation);
    }
}

// Key 3 links key 1 through the offset 24 at 36 + 3 x 22 + 18: only whole
// keys are named.
TEST(LtCompressedKeyFrame, PrevOffsetsBetweenKeysAreRefused) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    LtAnimAnimation *a = Compressed(6);
    const Bytes written = WriteCompressedKeyFrame(a);
    LtAnimAnimationDestroy(a);
    const size_t uKey3Prev = 36 + 3 * 22 + 18;
    // Links count 24 bytes per key, although a key takes 22 in the stream and 32 in memory. 25 and
    // 47 would both round down to key 1 in an integer division by 24, so the reader has to check
    // the remainder as well. The accepted value runs first, while no error is expected yet.
    for (LwInt32 iOffset : {24, 25, 47}) {
        SCOPED_TRACE(iOffset);
        Bytes b = written;
        std::memcpy(b.data() + uKey3Prev, &iOffset, 4);
        LtAnimAnimation *read = ReadCompressedKeyFrame(b);
        EXPECT_EQ(read != nullptr, iOffset == 24);
        if (read) {
            LtAnimAnimationDestroy(read);
        }
        LwError error;
        LwErrorGet(&error);
        EXPECT_EQ(error.m_iErrorCode, iOffset == 24 ? E_LW_NOERROR : E_LW_READ);
    }
}

// Compressed keys written by hand, every code a value of its own: a reader or
// writer that swaps two codes, or offset and scale, fails.
TEST(LtCompressedKeyFrame, HandWrittenKeysLandFieldByField) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    const LwUInt16 codes[2][7] = {{0x7800, 0x7000, 0x0400, 0xF800, 0x7400, 0x3801, 0x8000},
                                  {0x7801, 0xF000, 0x6C00, 0x7FFF, 0x0001, 0xFBFF, 0x7A00}};
    HandBytes h;
    // The chunk header holds the identifier, the payload size 24 + 44 + 24 = 92 and the library
    // stamp. The payload then opens with six 4-byte fields, among them the scheme, the key count,
    // the flags and the duration.
    h.Put(lwID_ANIMANIMATION).Put<LwUInt32>(24 + 2 * 22 + 24).Put(lwLIBRARYSTAMP);
    h.Put<LwInt32>(0x101).Put<LwInt32>(ltCOMPRESSEDSCHEMEID).Put<LwInt32>(2).Put<LwInt32>(0).Put<LwInt32>(9).Put(2.5f);
    const float times[2] = {0.0f, 2.5f};
    const LwInt32 prev[2] = {-1, 0};
    for (int i = 0; i < 2; ++i) {
        h.Put(times[i]);
        for (LwUInt16 c : codes[i]) {
            h.Put(c);
        }
        h.Put(prev[i]);
    }
    h.Put(1.0f).Put(-2.0f).Put(3.0f).Put(0.25f).Put(5.0f).Put(-6.0f);
    LtAnimAnimation *a = ReadCompressedKeyFrame(h.bytes);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags, 9);
    EXPECT_EQ(a->duration, 2.5f);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto *k = static_cast<const LtCompressedKeyFrame *>(_ltAnimKeyFrame(a, i));
        EXPECT_EQ(k->time, times[i]);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(k->rotation[c], codes[i][c]) << "rotation " << c;
        }
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(k->translation[c], codes[i][4 + c]) << "translation " << c;
        }
    }
    // A stored link of 0 means the first key, while -1 means no previous key; the rewrite at the
    // end confirms that the -1 comes back too.
    EXPECT_EQ(static_cast<LtCompressedKeyFrame *>(_ltAnimKeyFrame(a, 1))->prevFrame, _ltAnimKeyFrame(a, 0));
    const auto *d = static_cast<const LtCompressedKeyFrameCustomData *>(a->schemeData);
    EXPECT_EQ(d->offset.x, 1.0f);
    EXPECT_EQ(d->offset.y, -2.0f);
    EXPECT_EQ(d->offset.z, 3.0f);
    EXPECT_EQ(d->scale.x, 0.25f);
    EXPECT_EQ(d->scale.y, 5.0f);
    EXPECT_EQ(d->scale.z, -6.0f);
    EXPECT_EQ(WriteCompressedKeyFrame(a), h.bytes);
    LtAnimAnimationDestroy(a);
}

TEST(LtCompressedKeyFrame, PlaysInWorldUnitsTheShortWay) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    LtAnimAnimation *a = Compressed(6);
    // Snapshot of the six 32-byte keys as they stand in memory, compared again after playback to
    // show that interpolation only reads them.
    Bytes before(static_cast<LwUInt8 *>(a->keyFrames), static_cast<LwUInt8 *>(a->keyFrames) + 6 * 32);
    LpHAnimHierarchy *h = LpHAnimHierarchyCreate(2, nullptr, nullptr, 0, 48);
    ASSERT_TRUE(LpHAnimHierarchySetCurrentAnim(h, a));
    // 1.5 lies halfway between key 3 at time 1 and key 5 at time 2, so the second node has to move
    // on from its first pair of keys, 1 and 3.
    LpHAnimHierarchyAddAnimTime(h, 1.5f);
    auto *node1 = static_cast<LpHAnimInterpKeyFrame *>(_ltAnimInterpolatorFrame(h->interpolator, 1));
    // Keys 3 and 5 hold one rotation with opposite signs: halfway is that rotation, not a half turn.
    auto *k3 = static_cast<LtCompressedKeyFrame *>(_ltAnimKeyFrame(a, 3));
    // The expectation is decoded from the stored codes, so it carries the same rounding as the
    // interpolator's input.
    LtQuat q3 = {{_ltCompressedKeyFrameDecompressFloat(k3->rotation[0]), _ltCompressedKeyFrameDecompressFloat(k3->rotation[1]),
                  _ltCompressedKeyFrameDecompressFloat(k3->rotation[2])},
                 _ltCompressedKeyFrameDecompressFloat(k3->rotation[3])};
    EXPECT_NEAR(node1->rotation.imaginaryPart.x, q3.imaginaryPart.x, 1e-3);
    EXPECT_NEAR(node1->rotation.imaginaryPart.y, q3.imaginaryPart.y, 1e-3);
    EXPECT_NEAR(node1->rotation.realPart, q3.realPart, 1e-3);
    // x: codes 0.75 and 1.25 halfway, times the scale, plus the offset.
    EXPECT_FLOAT_EQ(node1->translation.x, 1.0f * 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(node1->translation.y, -0.5f * 4 + 2);
    EXPECT_FLOAT_EQ(node1->translation.z, 1.0f * -2 + 3);
    EXPECT_EQ(Bytes(static_cast<LwUInt8 *>(a->keyFrames), static_cast<LwUInt8 *>(a->keyFrames) + 6 * 32), before);
    LpHAnimHierarchyDestroy(h);
    LtAnimAnimationDestroy(a);
}

TEST(LtCompressedKeyFrame, DeltaAgainstThePoseInKeyframeForm) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    LtAnimAnimation *a = Compressed(6);
    // Two nodes, with the pose at time 0 as the reference. The second node is the telling one: its
    // x code starts at 0.25 and has to become 0.
    ASSERT_TRUE(LtAnimAnimationMakeDelta(a, 2, 0.0f));
    // At time 0 every node's first key is its own reference: no rotation, no move.
    for (LwInt32 i = 0; i < 2; ++i) {
        auto *k = static_cast<LtCompressedKeyFrame *>(_ltAnimKeyFrame(a, i));
        EXPECT_NEAR(_ltCompressedKeyFrameDecompressFloat(k->rotation[3]), 1.0f, 2e-3) << i;
        EXPECT_NEAR(_ltCompressedKeyFrameDecompressFloat(k->rotation[0]), 0.0f, 2e-3) << i;
        EXPECT_NEAR(_ltCompressedKeyFrameDecompressFloat(k->translation[0]), 0.0f, 2e-3) << i;
    }
    LtAnimAnimationDestroy(a);
}

}  // namespace

namespace {

// The game raises both schemes' data size by 16 before loading: animations
// are created from the live registry entry and still read and write as before.
TEST(LtCompressedKeyFrame, RaisedSchemeDataSizeIsHonoured) {
    LtAnimTestEngine engine;
    ASSERT_TRUE(engine.Ready());
    LtAnimAnimation *a = Compressed(6);
    Bytes written = WriteCompressedKeyFrame(a);
    LtAnimAnimationDestroy(a);
    // The sizes are raised only after the bytes were written, so the read has to allocate by the
    // new size and still parse the old layout.
    LtAnimGetInterpolatorInfo(1)->schemeDataSize += 16;
    LtAnimGetInterpolatorInfo(2)->schemeDataSize += 16;
    LtAnimAnimation *read = ReadCompressedKeyFrame(written);
    ASSERT_NE(read, nullptr);
    // The scheme data starts right behind the keys, at 6 x 32 = 192 bytes, whatever its size.
    EXPECT_EQ(static_cast<LwUInt8 *>(read->schemeData) - static_cast<LwUInt8 *>(read->keyFrames), 6 * 32);
    // The 16 added bytes exist in memory only and must not reach the stream.
    EXPECT_EQ(WriteCompressedKeyFrame(read), written);
    LtAnimAnimationDestroy(read);
    LtAnimAnimation *standard = LtAnimAnimationCreate(1, 2, 0, 1.0f);
    // With its size raised, the standard scheme gets a scheme data block too.
    EXPECT_NE(standard->schemeData, nullptr);
    LtAnimAnimationDestroy(standard);
}

}  // namespace
