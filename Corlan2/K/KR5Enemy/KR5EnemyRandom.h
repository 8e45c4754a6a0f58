// The enemies' random draws, each one call of KRand() (the C library's
// rand()) whose low 16 bits give r in [0, 65535]: a fraction r / 65535; a
// percent-style draw rand() % 1000 x 0.001 (the whole value, not r); a
// spread 1 - r / 32767.5, running from 1 down to about -1; and a pick among
// n choices, floor(r x n / 65536), which stays below n for every r. Traces
// and goldens count draws: each helper draws exactly once. Inline only.
#pragma once

#include <cstdint>

#include "K/KCore/KGlobal.h"

namespace kr5enemy
{
inline float FractionDraw()
{
    return float(KRand() & 0xFFFF) / 65535.0f;
}

inline float PercentDraw()
{
    return float(KRand() % 1000) * 0.001f;
}

inline float SpreadDraw()
{
    return 1.0f - float(KRand() & 0xFFFF) / 32767.5f;
}

inline unsigned PickDraw(unsigned a_uCount)
{
    return unsigned((uint64_t(KRand() & 0xFFFF) * a_uCount) >> 16);
}
}  // namespace kr5enemy
