// Paths: positions and directions along a polyline, a chain of cubic
// segments and a sampled spline; projections onto the sampled spline; file
// forms, and the tables that disagree refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KModules/KGL/Path/KPath.h"

namespace
{
using PathBytes = std::vector<uint8_t>;

// Builds a file form field by field; each call returns the writer, so the chain reads in the order
// the loader does.
struct SPathWriter
{
    PathBytes m_Bytes;
    template <class T>
    SPathWriter& Put(T const& a_Value)
    {
        // The raw bytes of the value go in, so the argument's type decides how many: callers cast
        // to the width the loader expects.
        auto const* p = reinterpret_cast<uint8_t const*>(&a_Value);
        m_Bytes.insert(m_Bytes.end(), p, p + sizeof a_Value);
        return *this;
    }
    // The five bytes that begin each kind of path: a segment count of one byte and a length of
    // four.
    SPathWriter& Head(uint8_t a_u8Segments, float a_fLength) { return Put(a_u8Segments).Put(a_fLength); }
    template <class T>
    SPathWriter& Array(std::vector<T> const& a_Items)
    {
        // The count goes first, as ReadArray expects. A CKLine's points and lengths carry no count
        // and are written with Put instead.
        Put(uint32_t(a_Items.size()));
        for (T const& t : a_Items)
        {
            Put(t);
        }
        return *this;
    }
};

// Takes the bytes by value, so the buffer under the block lasts through the load. -1 means the
// file did not open, which no expected result of 0 or 1 can hide.
int PathLoad(IKPath& a_Path, PathBytes a_Bytes)
{
    CFileInMem block;
    block.Create(a_Bytes.data(), unsigned(a_Bytes.size()));
    CKFileMem file;
    if (!file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr))
    {
        return -1;
    }
    return a_Path.Load(&file, eSerializationLevel);
}

// A non-number component fails these checks as well, since it is within no tolerance.
void ExpectNear(CVector3 const& a_v, double a_fX, double a_fY, double a_fZ, double a_fTolerance = 1e-5)
{
    EXPECT_NEAR(a_v.x, a_fX, a_fTolerance);
    EXPECT_NEAR(a_v.y, a_fY, a_fTolerance);
    EXPECT_NEAR(a_v.z, a_fZ, a_fTolerance);
}

// Two cubic segments, five samples over a length of 10: the interval from
// sample 1 to sample 2 crosses from segment 0 to segment 1.
struct SPathSpline
{
    // Four points per segment; the joint (4, 0, 0) is stored twice, as the end of one and the
    // start of the other.
    std::vector<CVector3> m_P = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0},
                                 {4, 0, 0}, {5, -2, 0}, {7, -2, 1}, {8, 0, 1}};
    // Entry i here and entry i of m_U describe one sample: sample 1 is segment 0 at 0.6, sample 2
    // is segment 1 at 0.2.
    std::vector<uint8_t> m_Seg = {0, 0, 1, 1, 1};
    std::vector<float> m_U = {0.0f, 0.6f, 0.2f, 0.7f, 1.0f};
    // 0.4 says that segment 0 ends at four tenths of the interval from sample 1 to sample 2.
    std::vector<float> m_Split = {0.4f, 0.5f};
    // Five samples leave four intervals, so the samples lie at 0, 2.5, 5, 7.5 and 10.
    float m_fLength = 10.0f;
    float m_fStep = 3.0f;  // sampling step: length steps of 0.3

    // Written in the order CKSpline4::Load reads, with the members as they are at the call, so a
    // test can spoil one table first and then ask for the bytes.
    PathBytes Bytes() const
    {
        SPathWriter w;
        w.Head(2, m_fLength).Put(m_fStep).Put(uint8_t(7)).Array(m_P).Array(std::vector<float>{1.0f, 2.0f});
        w.Array(m_Seg).Array(m_U).Array(m_Split);
        return w.m_Bytes;
    }
    // The same curve worked out in double precision from the weights, as a reference that does not
    // call the code under test.
    void Bezier(int a_iSeg, double a_u, double a_aOut[3]) const
    {
        CVector3 const* p = &m_P[size_t(4 * a_iSeg)];
        double const v = 1.0 - a_u;
        double const b[4] = {v * v * v, 3 * a_u * v * v, 3 * a_u * a_u * v, a_u * a_u * a_u};
        for (int c = 0; c < 3; ++c)
        {
            a_aOut[c] = 0;
            for (int j = 0; j < 4; ++j)
            {
                // Walks x, y and z as three floats in a row, which needs CVector3 to hold them in
                // that order without gaps.
                a_aOut[c] += b[j] * (&p[j].x)[c];
            }
        }
    }
};
}  // namespace

TEST(KPathTest, ALineGivesPositionsAndDirectionsAlongItsSegments)
{
    CKLine one;
    ASSERT_EQ(PathLoad(one, SPathWriter()
                                .Head(1, 10.0f)
                                .Put(CVector3(0, 0, 0))
                                .Put(CVector3(10, 0, 0))
                                .Put(10.0f)
                                .m_Bytes),
              1);
    CVector3 vTangent;
    ExpectNear(one.GetPositionOnPath(4.0f, &vTangent), 4, 0, 0);
    ExpectNear(vTangent, 1, 0, 0);
    // Beyond the length the answer stays at the end point.
    ExpectNear(one.GetPositionOnPath(12.0f, nullptr), 10, 0, 0);
    ExpectNear(one.GetPositionOnPath(-2.0f, nullptr), -2, 0, 0);  // not clamped before the start
    EXPECT_EQ(one.GetTotalLenght(), 10.0f);
    EXPECT_FLOAT_EQ(one.ComputeSegmentLenght(0), 10.0f);
    // The only segment is 0; an index beyond the count gives 0 rather than a read past the points.
    EXPECT_EQ(one.ComputeSegmentLenght(1), 0.0f);

    CKLine three;
    // The lengths 2, 3 and 4 put the joints at distances 2 and 5 and the end at 9. Each segment
    // follows another axis, so a wrong segment shows in the direction.
    ASSERT_EQ(PathLoad(three, SPathWriter()
                                  .Head(3, 9.0f)
                                  .Put(CVector3(0, 0, 0))
                                  .Put(CVector3(2, 0, 0))
                                  .Put(CVector3(2, 3, 0))
                                  .Put(CVector3(2, 3, 4))
                                  .Put(2.0f)
                                  .Put(3.0f)
                                  .Put(4.0f)
                                  .m_Bytes),
              1);
    struct SRow
    {
        float m_fS;
        CVector3 m_vPosition, m_vTangent;
    };
    // At 5 the position is the joint (2, 3, 0) and the direction is still +y, from the segment
    // that ends there. At -1 the first segment is extended backward.
    for (SRow const& r : {SRow{1, {1, 0, 0}, {1, 0, 0}}, SRow{2, {2, 0, 0}, {1, 0, 0}},  // on a joint: the first
                          SRow{3.5f, {2, 1.5f, 0}, {0, 1, 0}}, SRow{5, {2, 3, 0}, {0, 1, 0}},
                          SRow{7, {2, 3, 2}, {0, 0, 1}}, SRow{20, {2, 3, 4}, {0, 0, 1}},
                          SRow{-1, {-1, 0, 0}, {1, 0, 0}}})
    {
        SCOPED_TRACE(r.m_fS);
        CVector3 vPosition, vT;
        three.ComputePositionOnPath(&vPosition, r.m_fS, &vT);
        ExpectNear(vPosition, r.m_vPosition.x, r.m_vPosition.y, r.m_vPosition.z);
        ExpectNear(vT, r.m_vTangent.x, r.m_vTangent.y, r.m_vTangent.z);
    }
}

TEST(KPathTest, ALineWithoutSegmentsOrWithAZeroLengthOneAnswersAStart)
{
    CKLine none;
    // A count of 0 still stores one point and no lengths; the total length of 5 plays no part in
    // the answer.
    ASSERT_EQ(PathLoad(none, SPathWriter().Head(0, 5.0f).Put(CVector3(3, 4, 5)).m_Bytes), 1);
    // Starts with values no direction has, so the zero expected below must have been written.
    CVector3 vTangent(9, 9, 9);
    ExpectNear(none.GetPositionOnPath(2.0f, &vTangent), 3, 4, 5);
    ExpectNear(vTangent, 0, 0, 0);

    CKLine flat;  // a zero-length second segment
    ASSERT_EQ(PathLoad(flat, SPathWriter()
                                 .Head(2, 3.0f)
                                 .Put(CVector3(0, 0, 0))
                                 .Put(CVector3(2, 0, 0))
                                 .Put(CVector3(2, 0, 0))
                                 .Put(2.0f)
                                 .Put(0.0f)
                                 .m_Bytes),
              1);
    // At 3 the walk passes the first segment's end at 2 and stops on the empty one, where dividing
    // by its length would give a non-number.
    CVector3 v = flat.GetPositionOnPath(3.0f, &vTangent);
    EXPECT_TRUE(std::isfinite(v.x));
    ExpectNear(v, 2, 0, 0);
    ExpectNear(vTangent, 0, 0, 0);

    // Cut anywhere: the load fails.
    PathBytes const whole = SPathWriter().Head(1, 1.0f).Put(CVector3(0, 0, 0)).Put(CVector3(1, 0, 0)).Put(1.0f).m_Bytes;
    // Starts at 1, so the shortest file tried already holds the segment count, and stops one byte
    // short of the 33 of the whole.
    for (size_t cut = 1; cut < whole.size(); ++cut)
    {
        CKLine cutLine;
        EXPECT_EQ(PathLoad(cutLine, PathBytes(whole.begin(), whole.begin() + long(cut))), 0) << cut;
    }
}

TEST(KPathTest, ASplineFollowsItsSampleTableAcrossSegments)
{
    SPathSpline ref;
    CKSpline4 spline;
    ASSERT_EQ(PathLoad(spline, ref.Bytes()), 1);
    EXPECT_EQ(spline.m_fSamplingStep, 3.0f);
    EXPECT_EQ(spline.m_ui8Byte, 7);
    // The reference does not use these values; only their number is checked, which shows that the
    // arrays after them were read from the right place.
    EXPECT_EQ(spline.m_SegmentValues.size(), 2u);
    EXPECT_EQ(spline.GetTotalLenght(), 10.0f);
    // Ends: the first control point at or below 0, the last at or beyond L.
    ExpectNear(spline.GetPositionOnPath(0.0f, nullptr), 0, 0, 0);
    // Unlike a CKLine, the spline does not extend before its start.
    ExpectNear(spline.GetPositionOnPath(-3.0f, nullptr), 0, 0, 0);
    ExpectNear(spline.GetPositionOnPath(10.0f, nullptr), 8, 0, 1);
    ExpectNear(spline.GetPositionOnPath(30.0f, nullptr), 8, 0, 1);

    struct SRow
    {
        float m_fS;
        int m_iSeg;
        double m_u;
    };
    double const t = 0.4;  // split of segment 0
    // The expected segment and u are written out from the table by hand: 3.0 lies 0.2 into
    // interval 1, half of the way to the split at 0.4, so u = 0.6 + 0.4 * 0.5 = 0.8.
    for (SRow const& r : {
             SRow{1.25f, 0, 0.5 * 0.6},                            // inside segment 0
             SRow{3.0f, 0, 0.6 + 0.4 * 0.2 / t},                   // interval 1, f = 0.2 < t: segment 0
             SRow{4.5f, 1, (0.8 - t) / (1 - t) * 0.2},             // f = 0.8 >= t: the next segment
             SRow{6.25f, 1, 0.2 + 0.5 * (0.7 - 0.2)},              // inside segment 1
             SRow{9.9f, 1, 0.7 + (9.9 - 7.5) / 2.5 * (1 - 0.7)},   // last interval
         })
    {
        SCOPED_TRACE(r.m_fS);
        double a[3];
        ref.Bezier(r.m_iSeg, r.m_u, a);
        CVector3 vTangent;
        ExpectNear(spline.GetPositionOnPath(r.m_fS, &vTangent), a[0], a[1], a[2]);
        // The direction: a small step along the curve in double precision.
        double b[3];
        // The small step makes the difference less exact than the positions, hence the wider
        // tolerance of 1e-4.
        ref.Bezier(r.m_iSeg, r.m_u + 1e-6, b);
        double const d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        double const l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        ExpectNear(vTangent, d[0] / l, d[1] / l, d[2] / l, 1e-4);
    }

    // Segment lengths: chords in steps of 0.3 while u <= 1 before the step
    // (0, 0.3, 0.6, 0.9: the last reaches 1.2).
    for (int iSeg : {0, 1})
    {
        double fSum = 0.0;
        // u is a float here, as in the code under test, so the rounding of the repeated sum does
        // not change the number of chords.
        for (float u = 0.0f; u <= 1.0f; u += 0.3f)
        {
            double a[3], b[3];
            ref.Bezier(iSeg, u, a);
            ref.Bezier(iSeg, double(u) + double(0.3f), b);
            fSum += std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                              (b[2] - a[2]) * (b[2] - a[2]));
        }
        // The tolerance scales with the sum, because the tested side adds up floats.
        EXPECT_NEAR(spline.ComputeSegmentLenght(unsigned(iSeg)), fSum, 1e-5 * fSum) << iSeg;
    }
    EXPECT_EQ(spline.ComputeSegmentLenght(2), 0.0f);
    spline.m_fSamplingStep = 0.0f;  // a step that does not advance
    EXPECT_EQ(spline.ComputeSegmentLenght(0), 0.0f);
    // A tenth of it is 1e-13, below the least step of 1e-6.
    spline.m_fSamplingStep = 1e-12f;  // one the walk could not finish
    EXPECT_EQ(spline.ComputeSegmentLenght(0), 0.0f);
}

TEST(KPathTest, ASplineWhoseTablesDisagreeIsRefusedAndOneWithoutAnswersItsStart)
{
    SPathSpline good;
    struct SRow
    {
        char const* m_pName;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*m_fpBreak)(SPathSpline&);
    };
    // Each row spoils one agreement and leaves the others whole, so a missing check shows under
    // its own name. Two segments need 8 control points and 2 splits, and allow only the segment
    // numbers 0 and 1.
    for (SRow const& r : {
             SRow{"three control points for a segment", [](SPathSpline& s) { s.m_P.resize(7); }},
             SRow{"fewer splits than segments", [](SPathSpline& s) { s.m_Split.resize(1); }},
             SRow{"parameters and segments of different lengths", [](SPathSpline& s) { s.m_U.resize(4); }},
             SRow{"a sample on a segment beyond the count", [](SPathSpline& s) { s.m_Seg[4] = 2; }},
         })
    {
        SCOPED_TRACE(r.m_pName);
        SPathSpline s;
        r.m_fpBreak(s);
        CKSpline4 spline;
        EXPECT_EQ(PathLoad(spline, s.Bytes()), 0);
        // A refused load must leave no arrays behind, although all of them had been read when the
        // check failed.
        EXPECT_TRUE(spline.m_ControlPoints.empty());
        EXPECT_TRUE(spline.m_SampleSegments.empty());
    }
    PathBytes const whole = good.Bytes();
    // The whole is 167 bytes, and steps of 5 from 1 end at 166, one byte short.
    for (size_t cut = 1; cut < whole.size(); cut += 5)
    {
        CKSpline4 spline;
        EXPECT_EQ(PathLoad(spline, PathBytes(whole.begin(), whole.begin() + long(cut))), 0) << cut;
    }
    // A count far beyond the bytes: refused before anything is allocated.
    SPathWriter huge;
    // 0x40000000 points of 12 bytes make 3 * 2^32 bytes, a product that is 0 in 32 bits, so the
    // size check must be made in 64.
    huge.Head(1, 1.0f).Put(1.0f).Put(uint8_t(0)).Put(uint32_t(0x40000000));
    CKSpline4 hugeSpline;
    EXPECT_EQ(PathLoad(hugeSpline, huge.m_Bytes), 0);

    // No segment: the first control point (or none), no direction.
    SPathWriter none;
    // The four arrays after the control points are present but empty: their counts of 0 still have
    // to be read.
    none.Head(0, 5.0f).Put(1.0f).Put(uint8_t(0)).Array(std::vector<CVector3>{{1, 2, 3}});
    none.Array(std::vector<float>{}).Array(std::vector<uint8_t>{}).Array(std::vector<float>{}).Array(std::vector<float>{});
    CKSpline4 bare;
    ASSERT_EQ(PathLoad(bare, none.m_Bytes), 1);
    EXPECT_GE(bare.m_SampleSegments.capacity(), 1u);  // a count of 0 still leaves room for one
    EXPECT_TRUE(bare.m_SampleSegments.empty());
    CVector3 vTangent(9, 9, 9);
    ExpectNear(bare.GetPositionOnPath(2.0f, &vTangent), 1, 2, 3);
    ExpectNear(vTangent, 0, 0, 0);

    // One sample: no table to follow; the start of the first segment.
    SPathSpline one;
    // Both tables are cut to one entry, since different sizes would already fail the load.
    one.m_Seg = {0};
    one.m_U = {0.5f};
    CKSpline4 single;
    ASSERT_EQ(PathLoad(single, one.Bytes()), 1);
    // 5 lies inside the length, so the start comes from the lack of an interval and not from a
    // clamp.
    CVector3 v = single.GetPositionOnPath(5.0f, nullptr);
    ExpectNear(v, 0, 0, 0);
}

TEST(KPathTest, ASampledSplineFollowsItsSamplesAndProjectsPointsOntoThem)
{
    // The single control point (7, 7, 7) lies off all the samples used below, so a position taken
    // from it by mistake would show. The segment count of 1 has no bearing on the number of
    // samples.
    auto Make = [](CKSpline4L& a_Path, float a_fLength, std::vector<CVector3> const& a_Samples) {
        SPathWriter w;
        w.Head(1, a_fLength).Put(0.5f).Put(uint8_t(3)).Array(std::vector<CVector3>{{7, 7, 7}}).Array(a_Samples);
        return PathLoad(a_Path, w.m_Bytes);
    };
    // A zigzag: (0,0) (2,0) (2,2) (4,2), length 6, step 2.
    CKSpline4L zig;
    ASSERT_EQ(Make(zig, 6.0f, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}}), 1);
    EXPECT_EQ(zig.m_ControlPoints.size(), 1u);
    EXPECT_EQ(zig.m_ControlPoints[0], CVector3(7, 7, 7));
    EXPECT_EQ(zig.m_fSamplingStep, 0.5f);
    EXPECT_EQ(zig.m_ui8Byte, 3);
    EXPECT_EQ(zig.m_ui8SegmentCount, 1);
    EXPECT_EQ(zig.GetTotalLenght(), 6.0f);
    struct SRow
    {
        float m_fS;
        CVector3 m_vPosition, m_vTangent;
    };
    // At 2, exactly on a sample, the direction is that of the interval ahead, whereas a CKLine
    // keeps the one behind. At 6 and beyond it is that of the last interval.
    for (SRow const& r : {SRow{-1, {0, 0, 0}, {1, 0, 0}}, SRow{1, {1, 0, 0}, {1, 0, 0}},
                          SRow{2, {2, 0, 0}, {0, 1, 0}}, SRow{3, {2, 1, 0}, {0, 1, 0}},
                          SRow{5.5f, {3.5f, 2, 0}, {1, 0, 0}}, SRow{6, {4, 2, 0}, {1, 0, 0}},
                          SRow{60, {4, 2, 0}, {1, 0, 0}}})
    {
        SCOPED_TRACE(r.m_fS);
        CVector3 vPosition, vT;
        zig.ComputePositionOnPath(&vPosition, r.m_fS, &vT);
        ExpectNear(vPosition, r.m_vPosition.x, r.m_vPosition.y, r.m_vPosition.z);
        ExpectNear(vT, r.m_vTangent.x, r.m_vTangent.y, r.m_vTangent.z);
    }
    struct SProjection
    {
        char const* m_pName;
        CVector3 m_vPoint;
        float m_fDistance;
    };
    // The inner corner at (2, 0, 0) shows the order of choice: (1.5, 0.5, 0) projects onto both
    // neighbouring intervals, 1.5 backward and 2.5 forward, and forward is taken.
    for (SProjection const& r : {
             SProjection{"before the start", {-1, 0, 0}, 0.0f},
             SProjection{"on the first segment", {0.5f, 0.2f, 0}, 0.5f},
             SProjection{"beyond the last sample", {6, 2, 0}, 6.0f},
             SProjection{"onto the last segment", {3.5f, 2.5f, 0}, 5.5f},
             SProjection{"forward from an inner sample", {2.5f, 1.5f, 0}, 4.5f},
             SProjection{"backward from an inner sample", {1.5f, -0.2f, 0}, 1.5f},
             SProjection{"inside an inner corner: forward", {1.5f, 0.5f, 0}, 2.5f},
             SProjection{"outside an inner corner: the sample", {2.5f, -0.5f, 0}, 2.0f},
             // (3, 1) is as near to samples 1, 2 and 3: from sample 1, 3; from 2 or 3 it would be 5.
             SProjection{"equally near: the lower index", {3, 1, 0}, 3.0f},
         })
    {
        SCOPED_TRACE(r.m_pName);
        EXPECT_NEAR(zig.ComputeProjectionOnPath(r.m_vPoint), r.m_fDistance, 1e-5);
    }

    // A closed square, length 8: a point near the start but behind it goes onto the last segment.
    CKSpline4L closed;
    ASSERT_EQ(Make(closed, 8.0f, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}), 1);
    // The point is as near to the last sample as to the first, and behind the first interval. It
    // covers half of the last one, from (0, 2, 0) to (0, 0, 0), so the answer is 6 + 1 = 7.
    EXPECT_NEAR(closed.ComputeProjectionOnPath(CVector3(-0.5f, 1, 0)), 7.0f, 1e-5);
    EXPECT_NEAR(closed.ComputeProjectionOnPath(CVector3(-0.5f, -0.3f, 0)), 0.0f, 1e-5);  // behind both: 0

    // Repeated samples: no division of 0 by 0.
    CKSpline4L repeated;
    ASSERT_EQ(Make(repeated, 2.0f, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), 1);
    CVector3 vTangent;
    ExpectNear(repeated.GetPositionOnPath(0.5f, &vTangent), 1, 1, 1);
    ExpectNear(vTangent, 0, 0, 0);
    // Every interval has zero length, so the fraction counts as 0 and the first sample's distance
    // remains.
    EXPECT_EQ(repeated.ComputeProjectionOnPath(CVector3(5, 0, 0)), 0.0f);

    // Fewer than two samples: the first (or the zero vector), no direction, a projection of 0.
    for (size_t n : {size_t(0), size_t(1)})
    {
        SCOPED_TRACE(n);
        CKSpline4L few;
        ASSERT_EQ(Make(few, 3.0f, std::vector<CVector3>(n, CVector3(4, 5, 6))), 1);
        EXPECT_GE(few.m_Samples.capacity(), 1u);
        // Set again on each pass, so a zero left from the pass before cannot stand in for a fresh
        // answer.
        vTangent = CVector3(9, 9, 9);
        CVector3 v = few.GetPositionOnPath(1.0f, &vTangent);
        ExpectNear(v, n ? 4 : 0, n ? 5 : 0, n ? 6 : 0);
        ExpectNear(vTangent, 0, 0, 0);
        EXPECT_EQ(few.ComputeProjectionOnPath(CVector3(1, 1, 1)), 0.0f);
        // A distance beyond the length of 3 gives the same point, as there is nothing to travel
        // along.
        EXPECT_EQ(few.GetPositionOnPath(10.0f, nullptr).x, v.x);
    }

    // A zero length or a non-number distance: a sample, never a division by zero.
    CKSpline4L flat;
    ASSERT_EQ(Make(flat, 0.0f, {{0, 0, 0}, {1, 0, 0}}), 1);
    // -1 is below the length of 0, so it is raised to 0 and divided by a step of 0; the non-number
    // that results selects the last sample.
    ExpectNear(flat.GetPositionOnPath(-1.0f, nullptr), 1, 0, 0);
    // The non-number distance is replaced by 0 before the division, so here the first sample
    // answers.
    ExpectNear(zig.GetPositionOnPath(std::nanf(""), nullptr), 0, 0, 0);
}

TEST(KPathTest, EachPathIsAPathOfItsOwnKind)
{
    CKLine line;
    CKSpline4 spline;
    CKSpline4L sampled;
    struct SRow
    {
        IKPath* m_pPath;
        unsigned m_uId;
    };
    for (SRow const& r : {SRow{&line, 30}, SRow{&spline, 11}, SRow{&sampled, 31}})
    {
        SCOPED_TRACE(r.m_uId);
        EXPECT_EQ(r.m_pPath->GetClassType(), 12u);
        EXPECT_EQ(r.m_pPath->GetClassID(), r.m_uId);
        EXPECT_TRUE(r.m_pPath->IsKindOfClass(KMakeIdent(12, r.m_uId)));
        // 1804 is 12 + 28 * 64, the identifier shared by all paths.
        EXPECT_TRUE(r.m_pPath->IsKindOfClass(1804));
        EXPECT_TRUE(r.m_pPath->IsKindOfClass(12));
        // Compares each class with a sibling: the line with 11, the two splines with 30.
        EXPECT_FALSE(r.m_pPath->IsKindOfClass(KMakeIdent(12, r.m_uId == 30 ? 11 : 30)));
        // Given a value first, so that the null below can only come from the load. The one byte
        // holds a segment count and no length: the load fails, yet must have cleared the pointer.
        r.m_pPath->m_pReserved = &line;
        EXPECT_EQ(PathLoad(*r.m_pPath, {1}), 0);
        EXPECT_EQ(r.m_pPath->m_pReserved, nullptr);
    }
}
