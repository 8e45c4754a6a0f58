// Test helpers for pinning a record field by field: values that count up, so
// that each field holds a value no other field holds, and the checks that
// each member read holds its own. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

class IKSerializable;

namespace kmeca
{
template <size_t N>
void FillCountingUp(float (&a_afValues)[N], float a_fFirst)
{
    for (size_t i = 0; i < N; ++i)
    {
        a_afValues[i] = a_fFirst + float(i);
    }
}

// The members read, in record order, against the values FillCountingUp wrote.
inline void ExpectCountingUp(float const* a_pfRead, size_t a_uCount, float a_fFirst, char const* a_szWhat)
{
    for (size_t i = 0; i < a_uCount; ++i)
    {
        EXPECT_EQ(a_pfRead[i], a_fFirst + float(i)) << a_szWhat << " " << i;
    }
}

inline void ExpectSameReferences(IKSerializable const* const* a_ppRead, IKSerializable const* const* a_ppWritten,
                                 size_t a_uCount, char const* a_szWhat)
{
    for (size_t i = 0; i < a_uCount; ++i)
    {
        EXPECT_EQ(a_ppRead[i], a_ppWritten[i]) << a_szWhat << " " << i;
    }
}
}  // namespace kmeca
