// Scalar maths on single-precision floats: rounding, interpolation, a cosine
// pulse, wrapping by whole steps, a fade envelope, guarded arc functions, the
// easing-type labels and the coefficients of a Catmull-Rom segment.
#pragma once

#include <cstdint>

template <typename T> class qCTStr;

extern const float g_afRoundHTenMultiple[8];     // 1, 10 ... 100000, 0, 0
extern const float g_afRoundHTenMultipleInv[8];  // 1, 0.1 ... 0.00001, 0, 0

float qRoundFloatDecimals(float a_fValue, unsigned int a_uDecimals);   // 0 to 5 decimals, halves up; 6 and 7 give 0
uint32_t qRoundFloatToUInt(float a_fValue);                            // as qRoundFloatToInt, low 32 bits
uint32_t qRoundFloatToUIntFloor(float a_fValue);
uint32_t qRoundFloatToUIntCeil(float a_fValue);
// Halves go down (2.5 gives 2) and a negative value with a fraction goes to
// the next lower integer (-2.3 gives -3): callers rely on this bias.
int32_t qRoundFloatToInt(float a_fValue);
// Toward zero, for values that may come from stored data: NaN gives 0 and
// values past the largest float below 2^31 are held there, where a plain
// conversion would be undefined.
int32_t qTruncFloatToIntSaturated(float a_fValue);
float qLerp4(float a_fA, float a_fB, float a_fC, float a_fD, float a_fU, float a_fV);
float qSmoothTimeLerp(float a_fA, float a_fB, float a_fRate, float a_fTime, float a_fSnap);  // b when rate is 0 or within snap
float qModuloInc(float a_fValue, float a_fStep, float a_fLow);        // into [low, low + step]; step > 0
float qModuloInc(float a_fValue, float a_fStep, float a_fLow, int& a_iSteps);  // +1 per added step, -1 per removed one
float qFadeInOutValue(float a_fTime, float a_fInStart, float a_fInEnd, float a_fOutStart, float a_fOutEnd, float a_fOutside,
                      float a_fInside);
float qASin(float a_fValue);
float qACos(float a_fValue);

struct qMath
{
    static float SingleCos(float a_fTime, float a_fPeriod);            // cos(2 pi t / period) on [0, period], else 0
    static float SingleCos(float a_fTime, float a_fPeriod, float a_fAmplitude);
};

struct qSEase
{
    enum EType : unsigned int
    {
        EaseInSine, EaseOutSine, EaseInOutSine,
        EaseInQuad, EaseOutQuad, EaseInOutQuad,
        EaseInCubic, EaseOutCubic, EaseInOutCubic,
        EaseInQuart, EaseOutQuart, EaseInOutQuart,
        EaseInQuint, EaseOutQuint, EaseInOutQuint,
        EaseInExpo, EaseOutExpo, EaseInOutExpo,
        EaseInCirc, EaseOutCirc, EaseInOutCirc,
        EaseInBack, EaseOutBack, EaseInOutBack,
        EaseInElastic, EaseOutElastic, EaseInOutElastic,
        EaseInBounce, EaseOutBounce, EaseInOutBounce,
        Count
    };
    static const EType m_aeValues[Count];
    static unsigned int GetValuesCount() { return Count; }
    static const qCTStr<char>& GetLabel(unsigned int a_uType);         // a_uType below Count
};

extern const qCTStr<char> c_asEaseGlyphLabel[qSEase::Count];

// Cubic P(t) = c0 + c1 t + c2 t^2 + c3 t^3 between the second and third of four
// control points. V is a 2D vector type with +, - and scaling by a float.
template <typename V> class qCTCatmullRom
{
public:
    V m_c0, m_c1, m_c2, m_c3;

    qCTCatmullRom(const V& a_p0, const V& a_p1, const V& a_p2, const V& a_p3)
        : m_c0(a_p1),
          m_c1((a_p2 - a_p0) * 0.5f),
          m_c2(a_p0 - a_p1 * 2.5f + a_p2 * 2.0f - a_p3 * 0.5f),
          m_c3(a_p0 * -0.5f + a_p1 * 1.5f - a_p2 * 1.5f + a_p3 * 0.5f)
    {
    }
};
