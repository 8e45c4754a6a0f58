// Four-lane sine, cosine, natural logarithm and exponential, each lane computed
// with the Cephes single-precision reductions and polynomials. Out-of-range lanes
// follow the reductions: log of x <= 0 (or NaN) is NaN, exp clamps to +-88.376.
#pragma once

#include "Common/Simd/qSimd.h"

inline constexpr qSoftSimd::qC4UInt32 c_Simdi4_1           = qSimdSplatU(1u);
// Despite its name this is -2: every bit except the lowest. Adding 1 and masking with it rounds an
// octant up to even, so 1 becomes 2, 2 stays 2 and 3 becomes 4.
inline constexpr qSoftSimd::qC4UInt32 c_Simdi4_neg1        = qSimdSplatU(0xFFFFFFFEu);
inline constexpr qSoftSimd::qC4UInt32 c_Simdi4_2           = qSimdSplatU(2u);
// Bit 2 of the octant; shifted left by 29 it lands on the float sign bit.
inline constexpr qSoftSimd::qC4UInt32 c_Simdi4_4           = qSimdSplatU(4u);
inline constexpr qSoftSimd::qC4UInt32 c_Simdi4_7F          = qSimdSplatU(0x7Fu);
inline constexpr qSoftSimd::qC4UInt32 c_Simdi4_MinNormPos  = qSimdSplatU(0x00800000u);
// Clears the exponent field. With the bits of 0.5 put in, a positive x becomes a mantissa in [0.5,
// 1).
inline constexpr qSoftSimd::qC4UInt32 c_Simdi4_InvMantMask = qSimdSplatU(0x807FFFFFu);

// 4/pi. For x = 2 the product is 2.55, so the octant is 2 and x reduces to 2 - pi/2 = 0.429; the
// cosine polynomial then gives sin 2 = 0.909.
inline constexpr qSoftSimd::qC4Float c_Simdf4_FourOnPi     = qSimdSplat(1.27323954473516f);
// The three parts add up to -pi/4 and are applied from largest to smallest. This one has only 8
// significant bits, so its product with an octant below 65536 is exact; a single constant would
// lose the low bits of the reduced x.
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_DP1   = qSimdSplat(-0.78515625f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_DP2   = qSimdSplat(-2.4187564849853515625e-4f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_DP3   = qSimdSplat(-3.77489497744594108e-8f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_CoefSin0     = qSimdSplat(-1.9515295891e-4f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_CoefSin1     = qSimdSplat(8.3321608736e-3f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_CoefSin2     = qSimdSplat(-1.6666654611e-1f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_CoefCosP0    = qSimdSplat(2.443315711809948e-5f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_CoefCosP1    = qSimdSplat(-1.388731625493765e-3f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_CoefCosP2    = qSimdSplat(4.166664568298827e-2f);

// Splits the mantissa range so that the polynomial argument stays near 0. For x = 1 the mantissa
// is 0.5 and e is 1; the low branch turns them into 0 and 0, so the log is exactly 0.
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_SQRTHF = qSimdSplat(0.707106781186547524f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_p0 = qSimdSplat(7.0376836292e-2f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_p1 = qSimdSplat(-1.1514610310e-1f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_p2 = qSimdSplat(1.1676998740e-1f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_p3 = qSimdSplat(-1.2420140846e-1f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_p4 = qSimdSplat(1.4249322787e-1f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_p5 = qSimdSplat(-1.6668057665e-1f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_p6 = qSimdSplat(2.0000714765e-1f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_p7 = qSimdSplat(-2.4999993993e-1f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_p8 = qSimdSplat(3.3333331174e-1f);
// q1 and q2 add up to ln 2. The small part goes in with the polynomial and the large part last,
// which preserves the low bits.
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_q1 = qSimdSplat(-2.12194440e-4f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log_q2 = qSimdSplat(0.693359375f);

// The limit exists because 2^n is built in the exponent field: n = 128 would give field 255, which
// is infinity. NaN fails both clamp comparisons and passes through.
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_hi  = qSimdSplat(88.3762626647949f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_lo  = qSimdSplat(-88.3762626647949f);
// 1/ln 2. For x = 1, floor(1.44 + 0.5) gives n = 1, the rest is 0.307, and e^0.307 * 2 = 2.718.
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Log2EF  = qSimdSplat(1.44269504088896341f);
// C1 and C2 add up to ln 2. C1 has 9 significant bits, so n * C1 is exact for every n the clamps
// allow.
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_C1  = qSimdSplat(0.693359375f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_C2  = qSimdSplat(-2.12194440e-4f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_p0  = qSimdSplat(1.9875691500e-4f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_p1  = qSimdSplat(1.3981999507e-3f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_p2  = qSimdSplat(8.3334519073e-3f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_p3  = qSimdSplat(4.1665795894e-2f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_p4  = qSimdSplat(1.6666665459e-1f);
inline constexpr qSoftSimd::qC4Float c_Simdf4_Cephes_Exp_p5  = qSimdSplat(5.0000001201e-1f);

qSoftSimd::qC4Float qSimdSin4(qSoftSimd::qC4Float const& a_x);
qSoftSimd::qC4Float qSimdCos4(qSoftSimd::qC4Float const& a_x);
// The input is copied before either result is written, so an output may be the same object as a_x.
void                qSimdSinCos4(qSoftSimd::qC4Float const& a_x, qSoftSimd::qC4Float& a_rSin,
                                 qSoftSimd::qC4Float& a_rCos); // one reduction for both
qSoftSimd::qC4Float qSimdLog4(qSoftSimd::qC4Float const& a_x);
qSoftSimd::qC4Float qSimdExp4(qSoftSimd::qC4Float const& a_x);
