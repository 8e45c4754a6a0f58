/*
 * Checks the atomic operations at all three widths, through the free functions and the qCTAtomic
 * wrapper alike. The typed tests pin down return values: compare-and-swap answers the value it
 * found, arithmetic the new value, wrapping at the type's limits. A final test has two threads
 * compete for the same counters.
 */
#include "Common/Kernel/qAtomic.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
template <class T>
class qAtomicWidth : public ::testing::Test
{
};
using qAtomicWidths = ::testing::Types<unsigned short, unsigned int, unsigned long long>;
TYPED_TEST_SUITE(qAtomicWidth, qAtomicWidths);
} // namespace

TYPED_TEST(qAtomicWidth, CompareAndSwapStoresOnlyOnAMatchAndAnswersTheValueFound)
{
    using T = TypeParam;
    // An answer equal to the comparand means the swap happened. In the second row 6 is found where
    // 5 was expected, so 6 is returned and stays stored.
    struct
    {
        T uStart, uComparand, uNew, uAnswer, uAfter;
    } const aCases[] = {
        {5, 5, 9, 5, 9},
        {6, 5, 9, 6, 6},
        {0, 0, std::numeric_limits<T>::max(), 0, std::numeric_limits<T>::max()},
        {std::numeric_limits<T>::max(), 0, 1, std::numeric_limits<T>::max(), std::numeric_limits<T>::max()},
    };
    for (auto const& c : aCases)
    {
        T volatile u = c.uStart;
        EXPECT_EQ(qAtomic::CompareAndSwap(u, c.uComparand, c.uNew), c.uAnswer) << +c.uStart;
        EXPECT_EQ(u, c.uAfter) << +c.uStart;

        qCTAtomic<T> o(c.uStart);
        EXPECT_EQ(o.CompareAndSwap(c.uComparand, c.uNew), c.uAnswer) << +c.uStart;
        EXPECT_EQ(o.m_uValue, c.uAfter) << +c.uStart;
    }
}

TYPED_TEST(qAtomicWidth, ArithmeticAnswersTheNewValueAndWraps)
{
    using T = TypeParam;
    T const uMax = std::numeric_limits<T>::max();

    T volatile u = 0;
    // Wraps below zero: for unsigned short, 0 - 1 gives 65535.
    EXPECT_EQ(qAtomic::Decrement(u), uMax);
    EXPECT_EQ(qAtomic::Increment(u), T(0));
    EXPECT_EQ(qAtomic::Increment(u), T(1));
    EXPECT_EQ(qAtomic::Add(u, T(41)), T(42));
    u = uMax;
    EXPECT_EQ(qAtomic::Add(u, T(1)), T(0));
    EXPECT_EQ(u, T(0));

    qCTAtomic<T> o(T(10));
    EXPECT_EQ(++o, T(11));
    EXPECT_EQ(--o, T(10));
    EXPECT_EQ(o.Decrement(), T(9));
    EXPECT_EQ(o.Increment(), T(10));
    // Adding the maximum equals subtracting one: for unsigned short, 10 + 65535 = 65545, which
    // wraps to 9.
    EXPECT_EQ(o.Add(uMax), T(9));
    EXPECT_EQ(o.m_uValue, T(9));
}

TEST(qAtomic, TwoThreadsIncrementingOneCounterLoseNoCount)
{
    unsigned long long volatile u = 0;
    qCTAtomic<unsigned int> o(0);
    auto const Work = [&] {
        for (int i = 0; i < 1000000; ++i)
        {
            qAtomic::Increment(u);
            ++o;
        }
    };
    std::thread a(Work), b(Work);
    a.join();
    b.join();
    // A plain read-then-write would let one thread overwrite the other's step and leave a smaller
    // total. Both joins come first, so the counts are final.
    EXPECT_EQ(u, 2000000ull);
    EXPECT_EQ(o.m_uValue, 2000000u);
}
