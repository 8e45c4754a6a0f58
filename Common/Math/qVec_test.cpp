// Vector constants, component queries, sign copies and text forms.
#include "Common/Math/qVec3f.h"
#include "Common/Math/qVec4.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
// Takes the text with its explicit length, so the comparison covers exactly what Format wrote. The
// table tests also use it to label a failing case.
template <class V> std::string _TextVec(V const& a_v)
{
    qCTString<char> s;
    a_v.Format(s);
    return std::string(s.m_sz, s.GetLength());
}
template <class V> std::wstring _WideTextVec(V const& a_v)
{
    // The wide form goes through the placeholder formatter instead of the member Format, so these
    // checks cover that path for wchar_t.
    qCTString<wchar_t> s;
    qStringBlindFormat(s, L"{0}", a_v);
    return std::wstring(s.m_sz, s.GetLength());
}
} // namespace

TEST(qCVec, TextFormsPrintEveryComponentInTheDefaultFloatForm)
{
    EXPECT_EQ(_TextVec(qCVec3::UnitX), "[1|0|0]");
    EXPECT_EQ(_TextVec(qCVec2(0.5f, -2.0f)), "[0.5|-2]");
    // Negative zero keeps its sign in the text, and 3e10 switches to exponent form with an
    // explicit plus.
    EXPECT_EQ(_TextVec(qCVec4(1.0f, 0.25f, -0.0f, 3e10f)), "[1|0.25|-0|3e+10]");
    EXPECT_EQ(_TextVec(qCVec3f(1.5f, 2.0f, -3.0f)), "[1.5|2|-3]");
    EXPECT_EQ(_WideTextVec(qCVec3(0.5f, 1.0f, 2.0f)), L"[0.5|1|2]");
    EXPECT_EQ(_WideTextVec(qCVec2(0.5f, -2.0f)), L"[0.5|-2]");

    // The placeholder formatter gives the same text, whatever its code.
    qCTString<char> s;
    qStringBlindFormat(s, "v={0:x} w={1}", qCVec3(1.0f, 2.0f, 3.0f), qCVec4::UnitAll);
    EXPECT_EQ(std::string(s.m_sz, s.GetLength()), "v=[1|2|3] w=[1|1|1|1]");
}

TEST(qCVec, IndexAndAbsoluteQueriesKeepTheEarlierComponentOnTies)
{
    // The index queries compare signed values, while the absolute queries compare magnitudes but
    // return the component with its sign. For (-3, 2, 3) the largest index is 2, yet GetAbsMax
    // gives -3: the magnitudes of X and Z tie and X comes first.
    struct
    {
        qCVec3 v;
        unsigned int uMax, uMin;
        float fAbsMax, fAbsMin;
    } const aCases[] = {
        {{1, 1, 0}, 0, 2, 1, 0},
        {{0, 1, 1}, 1, 0, 1, 0},
        {{0, 1, 2}, 2, 0, 2, 0},
        {{-3, 2, 3}, 2, 0, -3, 2},
        {{1, -4, 2}, 2, 1, -4, 1},
        {{2, 2, 2}, 0, 0, 2, 2},
        {{5, -1, 5}, 0, 1, 5, -1},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(_TextVec(c.v));
        EXPECT_EQ(c.v.GetMaxIndex(), c.uMax);
        EXPECT_EQ(c.v.GetMinIndex(), c.uMin);
        EXPECT_EQ(c.v.GetAbsMax(), c.fAbsMax);
        EXPECT_EQ(c.v.GetAbsMin(), c.fAbsMin);
    }
}

TEST(qCVec3, CopySignTakesTheSignBitSoNegativeZeroCountsAsNegative)
{
    qCVec3 v(1.0f, -2.0f, 3.0f);
    v.SelfCopySign(qCVec3(-0.0f, 0.0f, -5.0f));
    EXPECT_EQ(v, qCVec3(-1.0f, 2.0f, -3.0f));
    EXPECT_TRUE(std::signbit(v.m_fX));

    qCVec3 w;
    // Signs come from the first argument and magnitudes from the second: 1 with -4 gives 4, and -1
    // with 5 gives -5.
    w.CopySign(qCVec3(1.0f, -1.0f, -0.0f), qCVec3(-4.0f, 5.0f, 0.0f));
    EXPECT_EQ(w, qCVec3(4.0f, -5.0f, 0.0f));
    // The equality above accepts -0 for 0, so only the sign bit shows that Z took its sign from
    // -0.
    EXPECT_TRUE(std::signbit(w.m_fZ));
}

TEST(qCVec, ConstantsAndConversions)
{
    EXPECT_EQ(qCVec2::NegUnitAll, qCVec2(-1, -1));
    EXPECT_EQ(qCVec2::MaxFloat.m_fX, 3.4028235e38f);
    EXPECT_EQ(qCVec3::MinFloat, qCVec3(-3.4028235e38f));
    EXPECT_EQ(qCVec3(qCVec2(1, 2)), qCVec3(1, 2, 0));

    qCVec3 v(1, 2, 3);
    // The pair's second component goes to Z, and Y keeps its 2.
    v.SetXZ({7, 8});
    EXPECT_EQ(v, qCVec3(7, 2, 8));
    v.SetXY({5, 6});
    EXPECT_EQ(v, qCVec3(5, 6, 8));
    qCVec2 xz;
    xz.SetFromXZ(v);
    EXPECT_EQ(xz, qCVec2(5, 8));
    EXPECT_TRUE(xz.EqualsXZ(v));
    EXPECT_FALSE(qCVec2(5, 6).EqualsXZ(v));

    qCVec4 c(qCColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(c, qCVec4(0.1f, 0.2f, 0.3f, 0.4f));
    // AsColor refers to the vector's own storage, so writing alpha changes W.
    c.AsColor().m_fA = 1.0f;
    EXPECT_EQ(c.m_fW, 1.0f);

    // X is 2*6 - 3*5 = -3, Y is 3*4 - 1*6 = 6 and Z is 1*5 - 2*4 = -3.
    EXPECT_EQ(qCVec3(1, 2, 3).Cross(qCVec3(4, 5, 6)), qCVec3(-3, 6, -3));
    EXPECT_FLOAT_EQ(qCVec3(2, 3, 6).GetNorm(), 7.0f);
}

TEST(qCVec3, NormalisationFallsBackBelowTheSquaredLengthThreshold)
{
    // Together with the next vector this brackets the threshold between squared lengths of 2e-6
    // and 4e-6. Below it the call returns false and overwrites the vector with the fallback.
    qCVec3 v(0.001f, 0.001f, 0.0f);  // |v|^2 = 2e-6
    EXPECT_FALSE(v.SelfNormalizeOr(qCVec3::UnitZ));
    EXPECT_EQ(v, qCVec3::UnitZ);
    qCVec3 w(0.0f, 0.002f, 0.0f);    // 4e-6
    EXPECT_TRUE(w.SelfNormalizeOr(qCVec3::UnitZ));
    EXPECT_FLOAT_EQ(w.m_fY, 1.0f);

    // Squares past the float range: finite vectors are scaled down first;
    // an infinite or NaN component has no direction and takes the fallback.
    float const fInf = std::numeric_limits<float>::infinity(), fNan = std::numeric_limits<float>::quiet_NaN();
    // In the first case 3e19 squared is 9e38, past the float maximum of about 3.4e38, so a plain
    // squared length would be infinite. Scaling first keeps the 3-4-5 proportions and gives (0.6,
    // 0.8, 0).
    struct
    {
        qCVec3 v;
        bool bNormalised;
        qCVec3 vExpected;
    } const aCases[] = {
        {{3e19f, 4e19f, 0.0f}, true, {0.6f, 0.8f, 0.0f}},
        {{-3.4e38f, 0.0f, 3.4e38f}, true, {-0.70710677f, 0.0f, 0.70710677f}},
        {{0.0f, 1e30f, 0.0f}, true, {0.0f, 1.0f, 0.0f}},
        {{fInf, 0.0f, 0.0f}, false, qCVec3::UnitZ},
        {{1.0f, -fInf, 2.0f}, false, qCVec3::UnitZ},
        {{fNan, 1.0f, 0.0f}, false, qCVec3::UnitZ},
        {{3.0f, 4.0f, 0.0f}, true, {0.6f, 0.8f, 0.0f}},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.v.m_fX << "," << c.v.m_fY << "," << c.v.m_fZ);
        qCVec3 v = c.v;
        EXPECT_EQ(v.SelfNormalizeOr(qCVec3::UnitZ), c.bNormalised);
        EXPECT_NEAR(v.m_fX, c.vExpected.m_fX, 1e-6f);
        EXPECT_NEAR(v.m_fY, c.vExpected.m_fY, 1e-6f);
        EXPECT_NEAR(v.m_fZ, c.vExpected.m_fZ, 1e-6f);
    }
}

TEST(qCVec3f, ConstantsComeFromTheKernelLaneTables)
{
    struct
    {
        // A reference, so the loop reads the lanes of the constants themselves and not of copies.
        qCVec3f const& v;
        float x, y, z, w;
    } const aCases[] = {
        {qCVec3f::Null, 0, 0, 0, 0},
        {qCVec3f::UnitX, 1, 0, 0, 0},
        {qCVec3f::UnitY, 0, 1, 0, 0},
        {qCVec3f::UnitZ, 0, 0, 1, 0},
        {qCVec3f::UnitAll, 1, 1, 1, 0},
        {qCVec3f::MinFloat, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f},
        {qCVec3f::MaxFloat, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f},
    };
    // W is checked too: it is 0 for the null and unit constants, but MinFloat and MaxFloat fill
    // all four lanes.
    for (auto const& c : aCases)
    {
        EXPECT_EQ(c.v.m_fX, c.x);
        EXPECT_EQ(c.v.m_fY, c.y);
        EXPECT_EQ(c.v.m_fZ, c.z);
        EXPECT_EQ(c.v.m_fW, c.w);
    }
    // Aligned four-float SIMD loads need an address that is a multiple of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&qCVec3f::UnitX) % 16, 0u);

    qCVec3f v(1, 2, 3);
    v._SetY(5);
    EXPECT_EQ(v._GetY(), 5.0f);
    EXPECT_EQ(v.GetXY(), qCVec2(1, 5));
    EXPECT_EQ(v.GetXZ(), qCVec2(1, 3));
    // Y must still hold the 5 set above, since only X and Z are replaced.
    v.SetXZ({7, 9});
    EXPECT_EQ(v, qCVec3f(7, 5, 9));
}
