/*
 * Checks 2D paths both as the builders leave them and as the chunk reader restores them. The
 * fixture gives each test an open device and an empty path, because flattening depends on device
 * state such as the metric, the transform and the flatness. Geometry tests compare stored
 * segments, counts and boxes with known figures. Chunk tests take bytes from the writer or lay
 * them out by hand, sometimes alter them, and then expect an identical rewrite, a skipped node or
 * a refusal that leaves no memory behind.
 */
#include "SceneLib/tool/2d/Lt2dPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

struct Lt2dPathTest : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the engine outlives the device.
    LwTestEngine m_engine;
    Lt2dTestDevice m_device;
    Lt2dPath *m_pPath = nullptr;
    void SetUp() override {
        ASSERT_TRUE(m_device.m_bOpen);
        m_pPath = Lt2dPathCreate();
    }
    void TearDown() override { Lt2dPathDestroy(m_pPath); }
};

// Lines of a flattened curve from (0, 0) through the given control points.
LwInt32 PathFlattenedLines(LwReal x1, LwReal y1, LwReal x2, LwReal y2, LwReal x3, LwReal y3) {
    Lt2dPath *pPath = Lt2dPathCreate();
    Lt2dPathMoveto(pPath, 0, 0);
    Lt2dPathCurveto(pPath, x1, y1, x2, y2, x3, y3);
    Lt2dPathFlatten(pPath);
    // A flattened node is one move followed by lines, so a count of 2 means one line.
    const LwInt32 n = _lt2dSubPathGetCount(pPath) - 1;
    EXPECT_EQ(pPath->flat, 1);
    Lt2dPathDestroy(pPath);
    return n;
}

TEST_F(Lt2dPathTest, RectangleHasFiveMiteredPoints) {
    Lt2dPathRect(m_pPath, 0, 0, 4, 2);
    const std::vector<Lt2dPathSegment> s = Lt2dTestSegments(m_pPath);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(m_pPath->closed, 1);
    EXPECT_EQ(s[4].x, s[0].x);
    EXPECT_EQ(s[4].y, s[0].y);
    // The joint is stored twice, first and last, and both copies must carry the same normal,
    // exactly and not just nearly.
    EXPECT_EQ(s[4].nx, s[0].nx);
    EXPECT_EQ(s[4].ny, s[0].ny);
    // Miter vectors: (-1, -1) at the start corner, (1, -1), (1, 1), (-1, 1) after it.
    const LwReal miters[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(s[size_t(i)].nx, miters[i][0], 1e-3f) << i;
        EXPECT_NEAR(s[size_t(i)].ny, miters[i][1], 1e-3f) << i;
    }
    // The last point repeats the first but keeps its own distance, the whole perimeter: 4 + 2 + 4
    // + 2 = 12.
    EXPECT_NEAR(s[4].length, 12, 1e-2f);
    EXPECT_EQ(s[0].type, lt2dSegmentMove);
}

TEST_F(Lt2dPathTest, ClosingAndMovingShapeTheNodes) {
    Lt2dPathMoveto(m_pPath, 0, 0);   // on an empty path: the same node
    Lt2dPathLineto(m_pPath, 1, 0);
    Lt2dPathLineto(m_pPath, 1, 1);
    Lt2dPathLineto(m_pPath, 0, 0);
    Lt2dPathClose(m_pPath);
    EXPECT_EQ(_lt2dSubPathGetCount(m_pPath), 4);   // already on the first point: nothing added
    EXPECT_EQ(m_pPath->next, nullptr);
    Lt2dPathMoveto(m_pPath, 5, 5);
    ASSERT_NE(m_pPath->next, nullptr);
    // The head stays in m_pPath while its current pointer moves to the new node, which is where
    // later segments go.
    EXPECT_EQ(m_pPath->current, m_pPath->next);
    EXPECT_EQ(_lt2dSubPathGetCount(m_pPath->next), 1);
    EXPECT_EQ(m_pPath->next->closed, 0);
    // The lone move goes, the square stays.
    m_pPath = _lt2dPathOptimize(m_pPath);
    EXPECT_EQ(m_pPath->next, nullptr);
    // The node that current pointed to has been removed, so current must come back to the one that
    // remains.
    EXPECT_EQ(m_pPath->current, m_pPath);
}

TEST_F(Lt2dPathTest, FlatteningFollowsTheTolerance) {
    // All control points lie on the chord, so no split is needed and one line is enough.
    EXPECT_EQ(PathFlattenedLines(1, 0, 2, 0, 3, 0), 1);
    Lt2dDeviceSetMetric(0, 0, 640, 480);   // user units are pixels
    const LwInt32 iNear = PathFlattenedLines(100, 300, 300, 300, 400, 0);
    // The tolerance applies after the transform: at twice the scale the same curve strays twice as
    // far from its chord and needs more lines.
    Lt2dCTMScale(2, 2);
    const LwInt32 iZoomed = PathFlattenedLines(100, 300, 300, 300, 400, 0);
    EXPECT_GT(iZoomed, iNear);
    EXPECT_GT(iNear, 1);
    // With so small a tolerance only the depth limit ends the splitting. Seven halvings give at
    // most 2^7 = 128 lines.
    Lt2dDeviceSetFlat(1e-6f);
    const LwInt32 iWild = PathFlattenedLines(1e4f, -1e4f, -1e4f, 1e4f, 3, 0);
    EXPECT_LE(iWild, 128);
    EXPECT_GT(iWild, 64);
    EXPECT_EQ(PathFlattenedLines(0.0f / 0.0f, 1, 2, 3, 4, 5), 128);   // NaN is never flat
    // The end point equals the start, so the chord has no length and no direction to measure the
    // curve's distance from.
    EXPECT_EQ(PathFlattenedLines(5, 5, -5, 5, 0, 0), 128);            // nor a loop back to the start
}

TEST_F(Lt2dPathTest, OvalBoxAndRoundRectangle) {
    Lt2dPathOval(m_pPath, 2, 3, 10, 6);
    Lt2dBBox box;
    Lt2dPathGetBBox(m_pPath, &box);
    // The tolerance is used as a squared distance, hence the root. Each side may be off by t, so
    // width and height may be off by 2 * t.
    const LwReal t = std::sqrt(_lt2dGetTolerance());
    EXPECT_NEAR(box.x, 2, t);
    EXPECT_NEAR(box.y, 3, t);
    EXPECT_NEAR(box.w, 10, 2 * t);
    EXPECT_NEAR(box.h, 6, 2 * t);
    EXPECT_EQ(_lt2dSubPathGetCount(m_pPath), 13);   // a move and four curves, still closed on the start
    Lt2dPathEmpty(m_pPath);
    Lt2dPathRoundRect(m_pPath, 0, 0, 10, 4, 1);
    const std::vector<Lt2dPathSegment> s = Lt2dTestSegments(m_pPath);
    // One move, four lines and four corners of three control points: 1 + 4 + 12 = 17.
    ASSERT_EQ(s.size(), 17u);
    EXPECT_EQ(s[1].x, 9);   // the bottom line ends before the corner
    // The first control point lies about 0.5523 of the radius past the line's end, the usual
    // factor for a quarter circle: 9 + 0.5523 = 9.5523.
    EXPECT_FLOAT_EQ(s[2].x, 10 - 0.4477152f);
}

TEST_F(Lt2dPathTest, MorphReproducesItsSourcesAndInterpolates) {
    Lt2dPath *pA = Lt2dPathUnlock(Lt2dPathRect(Lt2dPathCreate(), 0, 0, 2, 2));
    Lt2dPath *pB = Lt2dPathUnlock(Lt2dPathRect(Lt2dPathCreate(), 1, 3, 6, 1));
    // The result takes its node and segment layout from pA. Both rectangles have five segments, so
    // they can be paired one to one.
    Lt2dPath *pResult = Lt2dPathCreateMorphResultPath(pA);
    ASSERT_NE(pResult, nullptr);
    EXPECT_FALSE(_lt2dSubPathIsLocked(pResult));
    for (LwReal t : {0.0f, 1.0f}) {
        Lt2dPathMorph(pResult, pA, pB, t);
        // Comparing bytes means that t = 0 and t = 1 must give back positions, normals and lengths
        // without any rounding.
        EXPECT_EQ(std::memcmp(_lt2dSubPathGetSegments(pResult), _lt2dSubPathGetSegments(t == 0 ? pA : pB),
                              5 * sizeof(Lt2dPathSegment)),
                  0);
    }
    Lt2dPathMorph(pResult, pA, pB, 0.5f);
    // Segment 2 is the corner opposite the start: (2, 2) in pA and (7, 4) in pB, so halfway is
    // (4.5, 3). The lengths 4 and 7 give 5.5.
    const Lt2dPathSegment &m = _lt2dSubPathGetSegments(pResult)[2], &a = _lt2dSubPathGetSegments(pA)[2],
                          &b = _lt2dSubPathGetSegments(pB)[2];
    EXPECT_FLOAT_EQ(m.x, (a.x + b.x) / 2);
    EXPECT_FLOAT_EQ(m.y, (a.y + b.y) / 2);
    EXPECT_FLOAT_EQ(m.length, (a.length + b.length) / 2);
    for (Lt2dPath *p : {pA, pB, pResult})
        Lt2dPathDestroy(p);
}

TEST_F(Lt2dPathTest, PointInPathByCrossings) {
    Lt2dPathRect(m_pPath, 0, 0, 2, 2);
    // outside and left lie on either side of the square at the same height, so a level ray meets
    // two sides from one and none from the other. Both counts are even, whichever way the ray
    // runs.
    const LwV2d inside = {1, 1}, outside = {3, 1}, level = {1, 0}, left = {-1, 1};
    EXPECT_EQ(LwV2dIsInPath(&inside, m_pPath), 1);
    EXPECT_EQ(LwV2dIsInPath(&outside, m_pPath), 0);
    EXPECT_EQ(LwV2dIsInPath(&left, m_pPath), 0);
    EXPECT_EQ(LwV2dIsInPath(&level, m_pPath), 0);   // on the bottom edge: the sides decide
}

// ---- Chunks -----------------------------------------------------------------------------

Bytes WritePathChunk(Lt2dPath *pPath) {
    return Written([&](LwStream *s) { Lt2dPathStreamWrite(pPath, s); });
}

Lt2dPath *ReadPathChunk(const Bytes &bytes) {
    return LwTestReadChunk(bytes, lt2dID_PATH, Lt2dPathStreamRead);
}

// Copies the word out because its offset in the byte vector need not suit an aligned read.
LwUInt32 PathWordAt(const Bytes &b, size_t at) {
    LwUInt32 w;
    std::memcpy(&w, b.data() + at, 4);
    return w;
}

TEST_F(Lt2dPathTest, ThreeNodeChunkRoundTripsWithChainLengths) {
    Lt2dPathRect(m_pPath, 0, 0, 3, 2);
    Lt2dPathOval(m_pPath, 5, 5, 2, 2);
    Lt2dPathMoveto(m_pPath, 9, 9);
    Lt2dPathLineto(m_pPath, 10, 9);
    Lt2dPathInset(m_pPath, 0.5f);
    const Bytes first = WritePathChunk(m_pPath);
    // GetSize leaves out the first node's own 12-byte header. Here the payloads are 136, 328 and
    // 64, so it returns 136 + 12 + 328 + 12 + 64 = 552 and the chunk takes 564 bytes.
    ASSERT_EQ(first.size(), 12 + Lt2dPathStreamGetSize(m_pPath));
    // Each node's header counts every byte after it.
    size_t at = 0;
    for (int node = 0; node < 3; ++node) {
        EXPECT_EQ(PathWordAt(first, at), lt2dID_PATH);
        EXPECT_EQ(PathWordAt(first, at + 4), first.size() - at - 12) << node;
        EXPECT_EQ(PathWordAt(first, at + 8), lwLIBRARYSTAMP);
        // Steps over the header, the 16-byte node head and the segments. The count is the second
        // word of the node head, at 12 + 4 = 16.
        at += 12 + 16 + 24 * PathWordAt(first, at + 16);
    }
    EXPECT_EQ(at, first.size());
    Lt2dPath *pRead = ReadPathChunk(first);
    ASSERT_NE(pRead, nullptr);
    EXPECT_FALSE(_lt2dSubPathIsLocked(pRead));
    EXPECT_EQ(pRead->next->flat, 0);
    EXPECT_EQ(pRead->next->next->closed, 0);
    EXPECT_EQ(pRead->current, pRead->next->next);
    // The source was still in its building state and the copy holds plain arrays, so equal bytes
    // also show that the writer treats both states alike.
    EXPECT_EQ(WritePathChunk(pRead), first);
    Lt2dPathDestroy(pRead);
}

// A node written by hand, a different value in every field: read field by
// field, and written back to the same bytes.
TEST_F(Lt2dPathTest, AHandWrittenNodeReadsFieldByFieldAndWritesBackTheSame) {
    Bytes bytes;
    auto Word = [&](LwUInt32 w) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(LwUInt8(w >> (8 * i)));
    };
    auto Real = [&](LwReal f) {
        LwUInt32 w;
        std::memcpy(&w, &f, 4);
        Word(w);
    };
    // The length covers the node head and two segments, 16 + 48 = 64, but not the header itself.
    Word(lt2dID_PATH), Word(16 + 2 * 24), Word(lwLIBRARYSTAMP);
    // In the flags word 1 is closed, 2 is flat and 4 says that another node follows.
    Word(1), Word(2), Word(1), Real(0.25f);   // version, count, closed and not flat, inset
    // The reals are exact binary fractions, so plain equality works below.
    Word(lt2dSegmentMove), Real(1.5f), Real(2.5f), Real(0.5f), Real(-0.5f), Real(0.125f);
    Word(lt2dSegmentLine), Real(3.5f), Real(4.5f), Real(0.75f), Real(-0.25f), Real(2.0f);
    Lt2dPath *pRead = ReadPathChunk(bytes);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->closed, 1);
    EXPECT_EQ(pRead->flat, 0);
    EXPECT_EQ(pRead->inset, 0.25f);
    EXPECT_EQ(pRead->next, nullptr);
    const std::vector<Lt2dPathSegment> s = Lt2dTestSegments(pRead);
    ASSERT_EQ(s.size(), 2u);
    const Lt2dPathSegment want[2] = {{lt2dSegmentMove, 1.5f, 2.5f, 0.5f, -0.5f, 0.125f},
                                     {lt2dSegmentLine, 3.5f, 4.5f, 0.75f, -0.25f, 2.0f}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[size_t(i)].type, want[i].type);
        EXPECT_EQ(s[size_t(i)].x, want[i].x);
        EXPECT_EQ(s[size_t(i)].y, want[i].y);
        EXPECT_EQ(s[size_t(i)].nx, want[i].nx);
        EXPECT_EQ(s[size_t(i)].ny, want[i].ny);
        EXPECT_EQ(s[size_t(i)].length, want[i].length);
    }
    EXPECT_EQ(WritePathChunk(pRead), bytes);
    Lt2dPathDestroy(pRead);
}

TEST_F(Lt2dPathTest, BadChunksAreRefusedOrSkipped) {
    Lt2dPathRect(m_pPath, 0, 0, 3, 2);
    Lt2dPathRect(m_pPath, 5, 0, 1, 1);
    Bytes bytes = WritePathChunk(m_pPath);
    // Offset of the second node's header: 12 + 16 + 120 = 148.
    const size_t uFirstNode = 12 + 16 + 5 * 24;
    // Another version: the message, an empty path, and the stream past the whole chunk.
    Bytes other = bytes;
    // Low byte of the first node's version word. The second node keeps version 1, but it must be
    // skipped along with the first.
    other[12] = 2;
    // An empty chunk behind the path shows where the reader stopped: its header can be read next
    // only if exactly the whole chain was passed.
    const Bytes marker = Written([](LwStream *s) { _lwStreamWriteChunkHeader(s, 0x7E, 0); });
    other.insert(other.end(), marker.begin(), marker.end());
    LwMemory mem = {other.data(), LwUInt32(other.size())};
    LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ASSERT_TRUE(LwStreamFindChunk(pIn, lt2dID_PATH, nullptr, nullptr));
    Lt2dPath *pEmpty = Lt2dPathStreamRead(pIn);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Lt2dPath Unsupported Version 2\n");
    EXPECT_EQ(_lt2dSubPathGetCount(pEmpty), 0);
    EXPECT_EQ(pEmpty->next, nullptr);
    LwUInt32 uType = 0;
    EXPECT_TRUE(_lwStreamReadChunkHeader(pIn, &uType, nullptr, nullptr, nullptr));
    EXPECT_EQ(uType, 0x7Eu);
    LwStreamClose(pIn, nullptr);
    Lt2dPathDestroy(pEmpty);

    // Taken before the refused reads and compared at the end, so a node or array left behind by
    // one of them shows up.
    const size_t uLive = LwTestMemory::s_Live.size();
    // Ends at byte 138, inside the fifth segment, so the node head reads well and the segment
    // array comes up short.
    const Bytes truncated(bytes.begin(), bytes.begin() + long(uFirstNode - 10));
    EXPECT_EQ(ReadPathChunk(truncated), nullptr);
    EXPECT_TRUE(lwmalformed::IsReadError(LwTakeErrorCode()));
    // A curve segment that is not one of a triple after a point.
    Bytes lone = bytes;
    // Turns the second segment from a line into a curve. A point precedes it, but the next segment
    // is still a line, so the triple is broken. By then the node owns its array, which the refusal
    // must free.
    lone[12 + 16 + 24] = lt2dSegmentCurve;
    EXPECT_EQ(ReadPathChunk(lone), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READ);
    Bytes negative = bytes;
    // Top byte of the count, which turns 5 into a negative number. It is refused before any array
    // is allocated.
    negative[12 + 7] = 0x80;   // segment count below zero
    EXPECT_EQ(ReadPathChunk(negative), nullptr);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// A chain far longer than any call stack would hold is read and freed in loops.
TEST_F(Lt2dPathTest, LongChainsReadIteratively) {
    constexpr LwUInt32 kNodes = 50000;
    Bytes bytes;
    bytes.reserve(kNodes * 52);
    auto Word = [&](LwUInt32 w) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(LwUInt8(w >> (8 * i)));
    };
    for (LwUInt32 i = 0; i < kNodes; ++i) {
        const LwUInt32 uLater = kNodes - 1 - i;
        Word(lt2dID_PATH);
        // A node's payload is 16 + 24 = 40 bytes, and each later node adds 52 with its header. The
        // last node therefore says 40 and the first 40 + 52 * 49999 = 2599988.
        Word(40 + 52 * uLater);
        Word(lwLIBRARYSTAMP);
        Word(1);
        Word(1);
        // Flat is set on each node, and the bit for a following node on all but the last, which
        // ends the reader's loop.
        Word(2 | (uLater ? 4 : 0));
        Word(0);
        // Six zero words make one segment: a move to the origin with no normal and no length.
        for (LwUInt32 w : {0u, 0u, 0u, 0u, 0u, 0u})
            Word(w);
    }
    Lt2dPath *pPath = ReadPathChunk(bytes);
    ASSERT_NE(pPath, nullptr);
    LwUInt32 n = 0;
    for (const Lt2dPath *p = pPath; p; p = p->next)
        ++n;
    EXPECT_EQ(n, kNodes);
    // The computed size must match the length in the first header, which is everything but that
    // header's 12 bytes.
    EXPECT_EQ(Lt2dPathStreamGetSize(pPath), LwUInt32(bytes.size() - 12));
    EXPECT_EQ(Lt2dPathDestroy(pPath), 1);
}

}  // namespace
