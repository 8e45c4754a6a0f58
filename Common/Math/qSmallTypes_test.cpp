// The three-state flag, the float interval, the random vectors and the
// alignment tables.
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qRandVec.h"
#include "Common/Math/qTriBool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The returned std::string owns its characters, so the text outlives the local qCTString it was
// formatted into.
std::string _Text(qCTriBool const& a_b)
{
    qCTString<char> s;
    a_b.Format(s);
    return s.m_sz;
}
} // namespace

TEST(qCTriBool, CombinationsFollowTheState)
{
    // The rows follow one rule: the state True or False stands in for the default operand, and
    // Default lets the passed default through. With True, ApplyAnd therefore gives back the value,
    // and ApplyOr is true throughout.
    struct
    {
        qCTriBool::EType eState;
        bool bGetOrDefaultTrue, bGetOrDefaultFalse;
        // ApplyAnd and ApplyOr for (value, default) = (f, f), (f, t), (t, f), (t, t).
        bool abAnd[4], abOr[4];
    } const aCases[] = {
        {qCTriBool::False, false, false, {false, false, false, false}, {false, false, true, true}},
        {qCTriBool::True, true, true, {false, false, true, true}, {true, true, true, true}},
        {qCTriBool::Default, true, false, {false, false, false, true}, {false, true, true, true}},
    };
    for (auto const& c : aCases)
    {
        qCTriBool const b(c.eState);
        SCOPED_TRACE(_Text(b));
        EXPECT_EQ(b.GetOrDefault(true), c.bGetOrDefaultTrue);
        EXPECT_EQ(b.GetOrDefault(false), c.bGetOrDefaultFalse);
        for (unsigned int i = 0; i < 4; ++i)
        {
            // Bit 1 of i is the value and bit 0 the default, matching the column order of the
            // table: i = 2 means (true, false).
            EXPECT_EQ(b.ApplyAnd(i & 2, i & 1), c.abAnd[i]) << i;
            EXPECT_EQ(b.ApplyOr(i & 2, i & 1), c.abOr[i]) << i;
        }
        EXPECT_TRUE(b.IsValidValue());
    }
    EXPECT_EQ(qCTriBool().m_eState, qCTriBool::Default);
    EXPECT_EQ(qCTriBool(true).m_eState, qCTriBool::True);
    EXPECT_EQ(qCTriBool(false).m_eState, qCTriBool::False);
}

TEST(qCTriBool, TextFormsAndValuesOutsideTheThree)
{
    EXPECT_EQ(_Text(qCTriBool()), "[Default]");
    EXPECT_EQ(_Text(qCTriBool(true)), "[True]");
    EXPECT_EQ(_Text(qCTriBool(false)), "[False]");
    qCTriBool b;
    // The cast builds a state outside the enumerators; formatting must then fall back to the bare
    // number instead of a name.
    b.m_eState = static_cast<qCTriBool::EType>(7);    // as a load stores it
    EXPECT_EQ(_Text(b), "[7]");
    EXPECT_FALSE(b.IsValidValue());
    qCTString<wchar_t> s;
    b.Format(s);
    EXPECT_EQ(std::wstring(s.m_sz), L"[7]");

    // The setters ignore their argument.
    b.UiSetIsTrue(false);
    EXPECT_EQ(b.m_eState, qCTriBool::True);
    EXPECT_TRUE(b.UiGetIsTrue());
    // Each setter starts from a different state than the one it selects, so a call that did
    // nothing would be noticed.
    b.UiSetIsDefault(false);
    EXPECT_TRUE(b.UiGetIsDefault());
    b.UiSetIsFalse(false);
    EXPECT_TRUE(b.UiGetIsFalse());
    EXPECT_FALSE(b.UiGetIsTrue());
}

TEST(qCFloatInterval, ClampedLerpAndRandomRange)
{
    // The value 3 lies halfway, (3 - 2) / (4 - 2) = 0.5, while 5 and 1 fall outside and are held
    // at 1 and 0.
    qCFloatInterval const o(2, 4);
    EXPECT_EQ(o.CalcClampedLerp(3), 0.5f);
    EXPECT_EQ(o.CalcClampedLerp(5), 1.0f);
    EXPECT_EQ(o.CalcClampedLerp(1), 0.0f);
    EXPECT_EQ(o.CalcClampedLerp(4), 1.0f);
    // The draws are 2 + k * 0.002 for k below 1000: never the maximum.
    float const fLargest = 2.0f + 999.0f * 0.001f * 2.0f;
    for (unsigned int i = 0; i < 5000; ++i)
    {
        float const f = o.GetRandom();
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, fLargest);
        ASSERT_LT(f, 4.0f);
        // Recovers the step number k from the drawn value. Floats between 2 and 4 lie about 2.4e-7
        // apart, which is roughly 1e-4 of a step, so the tolerance of 1e-2 absorbs rounding but
        // not a value between steps.
        float const k = (f - 2.0f) / 0.002f;
        ASSERT_NEAR(k, std::round(k), 1e-2f) << f;
    }
    // With equal bounds the width is 0, so whichever step is drawn the result is the bound itself.
    EXPECT_EQ(qCFloatInterval(3, 3).GetRandom(), 3.0f);
}

TEST(qCRandVec3, SameSeedSameVectorsDrawnXThenYThenZ)
{
    // Equal seeds keep a and b in step only as long as Get and Set use up the same number of
    // draws.
    qCRandVec3 a(-1, 1, 1234), b(-1, 1, 1234);
    qCRandom oReference;
    oReference.m_uSeed = 1234;
    for (unsigned int i = 0; i < 20; ++i)
    {
        qCVec3 const v = a.Get();
        qCVec3 w;
        b.Set(w);
        EXPECT_EQ(v, w);
        // Separate declarators fix the order of the draws; written as arguments of one call, their
        // order would be left to the compiler.
        float const fX = oReference.GetFloat(-1, 1), fY = oReference.GetFloat(-1, 1), fZ = oReference.GetFloat(-1, 1);
        EXPECT_EQ(v, qCVec3(fX, fY, fZ));
    }
    // The single argument leaves the range alone: 77 appears in neither bound, which stay at 0 and
    // 1.
    qCRandVec3 c(77);
    EXPECT_EQ(c.m_fMin, 0.0f);
    EXPECT_EQ(c.m_fMax, 1.0f);

    qCRandom r1, r2;
    r1.m_uSeed = r2.m_uSeed = 9;
    // Every component gets a range of its own, so a mixed-up axis would show as a value near 10
    // where one near 0 is expected.
    qCVec3 const v = qCRandVec3::GetBetween(r1, {0, 10, 20}, {1, 11, 21});
    float const fX = r2.GetFloat(0, 1), fY = r2.GetFloat(10, 11), fZ = r2.GetFloat(20, 21);
    EXPECT_EQ(v, qCVec3(fX, fY, fZ));
    // r1 goes on from where GetBetween left it, so this also proves that exactly three draws were
    // used there.
    qCVec3 const u = qCRandVec3::GetAround(r1, {5, 6, 7}, {1, 2, 3});
    float const fU = r2.GetFloatAround(5, 1), fV = r2.GetFloatAround(6, 2), fW = r2.GetFloatAround(7, 3);
    EXPECT_EQ(u, qCVec3(fU, fV, fW));

    qCRandVec2 d;
    d.m_oRandom.m_uSeed = 3;
    qCRandom r3;
    r3.m_uSeed = 3;
    // The two-component version must take two draws, x first.
    float const f0 = r3.GetFloat(0, 1), f1 = r3.GetFloat(0, 1);
    EXPECT_EQ(d.Get(), qCVec2(f0, f1));
}

TEST(qEGfxAlign, TablesPerValue)
{
    struct
    {
        qEGfxAlign::Type e;
        char const* szH;
        char const* szV;
        float f;
    } const aCases[] = {
        {qEGfxAlign::Left, "Left", "Top", 0.0f},
        {qEGfxAlign::Center, "Center", "Center", 0.5f},
        {qEGfxAlign::Right, "Right", "Bottom", 1.0f},
        {static_cast<qEGfxAlign::Type>(9), "Left", "Top", 0.0f},   // a damaged value reads no further than the tables
    };
    for (auto const& c : aCases)
    {
        EXPECT_STREQ(qEGfxAlign::GetHorizontalLabel(c.e), c.szH);
        EXPECT_STREQ(qEGfxAlign::GetVerticalLabel(c.e), c.szV);
        EXPECT_EQ(qEGfxAlign::GetNormalizedValue(c.e), c.f);
    }
}
