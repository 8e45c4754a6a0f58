/*
 * Pins the exact results of the base utilities with tables of inputs and expected values,
 * including the edge inputs: NaN, out-of-range floats, infinities and the addresses next to each
 * special one. The hook test installs a function in the global g_pfForceUse and takes it out
 * again, so the other tests see no hook. The missing-reference test expects the process to end, so
 * it runs as a death test in a child process.
 */
#include "Common/Kernel/qBaseUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

TEST(qNormalized, ToSmallIntegersTruncateAndKeepTheLowBits)
{
    // Each value is expected in both widths. For 0.999 the products are about 65469.47 and 254.75,
    // so rounding instead of truncating would give 65469 and 255 and fail the second check.
    struct Case
    {
        float m_fValue;
        unsigned int m_u16, m_u8;
    } const aCases[] = {
        {0.0f, 0, 0},           {1.0f, 65535, 255},     {0.999f, 65469, 254},
        {0.5f, 32767, 127},     {2.0f, 65534, 254},     // 131070 and 510: low bits
        {-0.001f, 65471, 0},    {-1.0f, 1, 1},          // -65, 0, -65535 and -255: low bits
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {1e30f, 0, 0},          // beyond any integer: no undefined conversion
    };
    for (Case const& c : aCases)
    {
        EXPECT_EQ(qUnsignedNormalizedToUInt16(c.m_fValue), c.m_u16) << c.m_fValue;
        EXPECT_EQ(qUnsignedNormalizedToUInt8(c.m_fValue), c.m_u8) << c.m_fValue;
    }
}

TEST(qNormalized, FromSmallIntegersAreClamped)
{
    struct Case
    {
        char const* m_szWhat;
        float m_fResult, m_fExpected;
    } const aCases[] = {
        {"Int16 -32768", qSignedNormalizedFromInt16(-32768), -1.0f},
        {"Int16 32767", qSignedNormalizedFromInt16(32767), 1.0f},
        {"Int16 0", qSignedNormalizedFromInt16(0), 32768 * 3.0518044e-5f - 1.0f},
        {"UInt16 0", qSignedNormalizedFromUInt16(0), -1.0f},
        {"UInt16 65535", qSignedNormalizedFromUInt16(65535), 1.0f},
        {"unsigned UInt16 65535", qUnsignedNormalizedFromUInt16(65535), 1.0f},
        {"unsigned UInt16 0", qUnsignedNormalizedFromUInt16(0), 0.0f},
        {"UInt8 0", qSignedNormalizedFromUInt8(0), -1.0f},
        {"UInt8 255", qSignedNormalizedFromUInt8(255), 1.0f},
        {"Int8 127", qSignedNormalizedFromInt8(127), 127 * 0.007843138f},
        {"Int8 -128", qSignedNormalizedFromInt8(-128), -1.0f},
        {"unsigned UInt8 255", qUnsignedNormalizedFromUInt8(255), 1.0f},
        {"unsigned UInt8 51", qUnsignedNormalizedFromUInt8(51), 51 * 0.003921569f},
        {"bool true", qSignedNormalizedFromBool(true), 1.0f},
        {"bool false", qSignedNormalizedFromBool(false), -1.0f},
        {"unsigned bool false", qUnsignedNormalizedFromBool(false), 0.0f},
    };
    // EXPECT_FLOAT_EQ tolerates a few units in the last place, so the rounded constants need not
    // reproduce 1.0 bit for bit.
    for (Case const& c : aCases)
        EXPECT_FLOAT_EQ(c.m_fResult, c.m_fExpected) << c.m_szWhat;
    EXPECT_NEAR(qSignedNormalizedFromInt8(127), 0.996f, 0.001f);
}

TEST(qFloatMarker, InvalidatedFloatsAreNaNButInfinityIsNot)
{
    float f = 3.0f;
    qInvalidateFloat(f);
    uint32_t uBits;
    std::memcpy(&uBits, &f, sizeof(uBits));
    // The bits are compared because a NaN is unequal even to itself.
    EXPECT_EQ(uBits, 0x7F800002u);
    EXPECT_TRUE(qIsFloatNaN(f));
    // Negation sets the sign bit, so this fails if the test for NaN forgets to mask it.
    EXPECT_TRUE(qIsFloatNaN(-std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(qIsFloatNaN(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(qIsFloatNaN(-std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(qIsFloatNaN(0.0f));
}

TEST(qPointer, SpecialAddresses)
{
    // A local's address stands for an ordinary object's address.
    int i = 0;
    struct Case
    {
        uintptr_t m_u;
        bool m_bSpecial;
    } const aCases[] = {
        {0, true}, {1, true}, {127, true}, {128, false}, {~uintptr_t(0), true},
        {0xFEEEFEEE, true}, {0xFEEEFEEF, false}, {reinterpret_cast<uintptr_t>(&i), false},
    };
    for (Case const& c : aCases)
        EXPECT_EQ(__qIsSpecialAddress(reinterpret_cast<void const*>(c.m_u)), c.m_bSpecial) << std::hex << c.m_u;
}

namespace
{
void const* g_pSeen = nullptr;
int Seen(void const* a_p)
{
    g_pSeen = a_p;
    // Any nonzero answer would do; it must differ from the 0 given without a hook.
    return 7;
}
struct qCNamed
{
};
} // namespace

TEST(qPointer, ForceUseGoesThroughTheInstalledHook)
{
    int i = 0;
    EXPECT_EQ(_qForceUse(&i), 0);
    g_pfForceUse = &Seen;
    EXPECT_EQ(_qForceUse(&i), 7);
    EXPECT_EQ(g_pSeen, &i);
    // The hook is global, so leaving it installed would break the 0 expected above if the test ran
    // again in the same process.
    g_pfForceUse = nullptr;
}

TEST(qRtti, TypeNames)
{
    EXPECT_STREQ(qRtti::GetTypeIdentifier(typeid(qCNamed)), typeid(qCNamed).name());
    char* sz = qRtti::GetTypeName(typeid(qCNamed));
    ASSERT_NE(sz, nullptr);
    EXPECT_STREQ(sz, "(anonymous namespace)::qCNamed");
    std::free(sz);
}

TEST(qPointerDeathTest, NullReferenceStopsTheProgram)
{
    // A POSIX exit status keeps only the low eight bits, so 1000 is seen as 232.
    EXPECT_EXIT(__qGetNullRef(), ::testing::ExitedWithCode(1000 & 0xFF), "");
}
