// Lane-wise xorshift128 generator of the SIMD layer. The state is process-wide
// and unguarded: one thread only.
#pragma once

#include "Common/Simd/qSimd.h"

// Lane i of each state vector starts at the i-th of 123456789, 362436069,
// 521288629, 88675123.
extern qSoftSimd::qC4UInt32 _Simdf4XorshiftRandSeedX;
extern qSoftSimd::qC4UInt32 _Simdf4XorshiftRandSeedY;
extern qSoftSimd::qC4UInt32 _Simdf4XorshiftRandSeedZ;
extern qSoftSimd::qC4UInt32 _Simdf4XorshiftRandSeedW;

void                 qSimdXorshiftRandSetSeed(qSoftSimd::qC4UInt32 const& a_uSeed); // all four state vectors
qSoftSimd::qC4UInt32 qSimdXorshiftRandUInt4();
qSoftSimd::qC4Float  qSimdXorshiftRandFloatUnit4();                                 // [0, 1), steps of 2^-23
qSoftSimd::qC4Float  qSimdXorshiftRandFloatScaled4(qSoftSimd::qC4Float const& a_fScale);
qSoftSimd::qC4Float  qSimdXorshiftRandFloatBetween4(qSoftSimd::qC4Float const& a_fLow,
                                                    qSoftSimd::qC4Float const& a_fHigh);
qSoftSimd::qC4Float  qSimdXorshiftRandFloatNormalized3(); // unit x, y, z; w is the raw (-1, 1] lane
