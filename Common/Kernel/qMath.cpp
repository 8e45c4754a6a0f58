// Scalar maths functions; pure functions of their arguments except the
// stepping counter of qModuloInc.
#include "Common/Kernel/qMath.h"

#include "Common/Kernel/qStr.h"

#include <cmath>

// Rounds, blends, wraps and fades single-precision values, and holds the tables of easing types
// and their labels. The rounding functions differ in how they treat halves, negative values and
// range, so they cannot be swapped for one another. Wrapping counts the steps it took and works in
// double where float would lose them, looping for near values and using a closed form for far
// ones. Nothing here keeps state between calls; the tables are constant.
const float g_afRoundHTenMultiple[8] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f, 0.0f, 0.0f};
const float g_afRoundHTenMultipleInv[8] = {1.0f, 0.1f, 0.01f, 0.001f, 0.0001f, 0.00001f, 0.0f, 0.0f};

float qRoundFloatDecimals(float a_fValue, unsigned int a_uDecimals)
{
    if (a_uDecimals >= 8)
        return 0.0f;  // past the tables, like the zero entries
    const float fScaled = a_fValue * g_afRoundHTenMultiple[a_uDecimals];
    const float fFloor = std::floor(fScaled);
    const float fRounded = (fScaled - fFloor < 0.5f) ? fFloor : std::ceil(fScaled);
    return fRounded * g_afRoundHTenMultipleInv[a_uDecimals];
}

namespace
{
// Goes up only when the part after the point is above one half: 2.75 gives 3. For a negative value
// that part is zero or negative, so the floor is taken: -0.1 gives -1.
float _qRoundHalfDown(float a_fValue)
{
    const float fTruncated = std::trunc(a_fValue);
    return (a_fValue - fTruncated > 0.5f) ? std::ceil(a_fValue) : std::floor(a_fValue);
}
} // namespace

// Passes through int64_t because converting a negative float straight to an unsigned type is
// undefined. This way it wraps: -1 gives 4294967295.
uint32_t qRoundFloatToUInt(float a_fValue) { return static_cast<uint32_t>(static_cast<int64_t>(_qRoundHalfDown(a_fValue))); }
uint32_t qRoundFloatToUIntFloor(float a_fValue) { return static_cast<uint32_t>(static_cast<int64_t>(std::floor(a_fValue))); }
uint32_t qRoundFloatToUIntCeil(float a_fValue) { return static_cast<uint32_t>(static_cast<int64_t>(std::ceil(a_fValue))); }
int32_t qRoundFloatToInt(float a_fValue) { return static_cast<int32_t>(_qRoundHalfDown(a_fValue)); }

int32_t qTruncFloatToIntSaturated(float a_fValue)
{
    // Only a NaN differs from itself. It has to be caught first, as it would pass both range
    // checks below and reach the conversion.
    if (!(a_fValue == a_fValue))
        return 0;
    if (a_fValue >= 2147483520.0f)
        return 2147483520;
    // The limits are symmetric, so -2147483648 is also held at -2147483520 although an int32_t
    // could take it.
    if (a_fValue <= -2147483520.0f)
        return -2147483520;
    return static_cast<int32_t>(a_fValue);
}

// Blends A to B and C to D by U, then the two results by V. With 0, 4, 8, 12, U 0.5 and V 0.25 the
// rows give 2 and 10, and the result is 4.
float qLerp4(float a_fA, float a_fB, float a_fC, float a_fD, float a_fU, float a_fV)
{
    return (1.0f - a_fV) * (a_fA + (a_fB - a_fA) * a_fU) + a_fV * (a_fC + (a_fD - a_fC) * a_fU);
}

// Moves from A towards B by rate times time: 0 towards 10 with rate 5 and time 0.1 gives 5. The
// fraction is not clamped, so a product above 1 goes past B.
float qSmoothTimeLerp(float a_fA, float a_fB, float a_fRate, float a_fTime, float a_fSnap)
{
    if (a_fRate == 0.0f || std::fabs(a_fA - a_fB) < a_fSnap)
        return a_fB;
    return a_fA + (a_fB - a_fA) * (a_fRate * a_fTime);
}

float qMath::SingleCos(float a_fTime, float a_fPeriod)
{
    if (!(a_fTime >= 0.0f && a_fTime <= a_fPeriod))
        return 0.0f;  // also for a NaN time
    return std::cos(2.0f * static_cast<float>(M_PI) * a_fTime / a_fPeriod);
}

float qMath::SingleCos(float a_fTime, float a_fPeriod, float a_fAmplitude) { return SingleCos(a_fTime, a_fPeriod) * a_fAmplitude; }

float qModuloInc(float a_fValue, float a_fStep, float a_fLow)
{
    int iSteps = 0;
    return qModuloInc(a_fValue, a_fStep, a_fLow, iSteps);
}

namespace qMathModulo
{
constexpr double c_dLoopedPeriods = 16.0;

// Adds in double and holds the sum at the int limits, so a large step count cannot overflow the
// counter.
void AddSteps(int& a_riSteps, double a_dSteps)
{
    double const d = static_cast<double>(a_riSteps) + a_dSteps;
    a_riSteps = d >= 2147483647.0 ? 2147483647 : (d <= -2147483648.0 ? (-2147483647 - 1) : static_cast<int>(d));
}
}  // namespace qMathModulo

// Adds to the caller's count and does not reset it. With low 0 and step 3, 7 becomes 1 with -2
// steps, and 6 becomes 3 with -1, as low + step itself is not wrapped further.
float qModuloInc(float a_fValue, float a_fStep, float a_fLow, int& a_iSteps)
{
    // A step that is not positive, an infinity or a NaN comes back unchanged.
    if (!(a_fStep > 0.0f) || !std::isfinite(a_fValue) || !std::isfinite(a_fLow))
        return a_fValue;
    double const dValue = a_fValue;
    double const dPeriods = (dValue - a_fLow) / a_fStep;
    // The upper bound is one period larger because the first period above low needs no step.
    // Either way the loop takes about 16 steps at most.
    if (dPeriods > -qMathModulo::c_dLoopedPeriods && dPeriods < qMathModulo::c_dLoopedPeriods + 1.0)
    {
        // Near values: the plain loop, step by step.
        if (a_fLow > a_fValue)
        {
            // The second condition ends the loop when the step is too small to change the float.
            while (a_fValue < a_fLow && a_fValue + a_fStep != a_fValue)
            {
                a_fValue += a_fStep;
                qMathModulo::AddSteps(a_iSteps, 1.0);
            }
        }
        else
        {
            while (a_fValue > a_fLow + a_fStep && a_fValue - a_fStep != a_fValue)
            {
                a_fValue -= a_fStep;
                qMathModulo::AddSteps(a_iSteps, -1.0);
            }
        }
        return a_fValue;
    }
    // Far values: a closed form into the loop's ranges, which the loop would
    // take for ever (or never) to reach.
    double dRest = std::fmod(dValue - a_fLow, static_cast<double>(a_fStep));
    // fmod keeps the sign of its first argument, hence the correction below. For -100 with low 0
    // and step 3 the rest is -1, which becomes 2, and 34 steps are added.
    if (a_fLow > a_fValue)
    {
        // Into [low, low + step).
        if (dRest < 0.0)
            dRest += a_fStep;
        double const dNew = a_fLow + dRest;
        qMathModulo::AddSteps(a_iSteps, std::nearbyint((dNew - dValue) / a_fStep));
        a_fValue = static_cast<float>(dNew);
        // Rounding to float can land on the excluded upper end, which is the same place as low one
        // period on.
        if (a_fValue >= a_fLow + a_fStep)
            a_fValue = a_fLow;
        return a_fValue;
    }
    // Into (low, low + step].
    if (dRest <= 0.0)
        dRest += a_fStep;
    // A rest of zero was moved up a whole step to agree with the loop: 99 with low 0 and step 3
    // gives 3 and -32 steps, 100 gives 1 and -33.
    double const dNew = a_fLow + dRest;
    qMathModulo::AddSteps(a_iSteps, -std::nearbyint((dValue - dNew) / a_fStep));
    a_fValue = static_cast<float>(dNew);
    if (!(a_fValue > a_fLow))
        a_fValue = a_fLow + a_fStep;
    return a_fValue;
}

float qFadeInOutValue(float a_fTime, float a_fInStart, float a_fInEnd, float a_fOutStart, float a_fOutEnd, float a_fOutside,
                      float a_fInside)
{
    if (a_fTime <= a_fInStart || a_fTime >= a_fOutEnd)
        return a_fOutside;
    // The fades overlap, so the full inside value may never be reached. With inside above outside
    // the lower ramp wins: fading in over 0 to 6 and out over 4 to 10, from 0 to 1, time 4 gives
    // 0.667 and not 1.
    if (a_fInEnd > a_fOutStart)
    {
        const float fIn = (a_fTime - a_fInStart) / (a_fInEnd - a_fInStart);
        const float fOut = (a_fTime - a_fOutStart) / (a_fOutEnd - a_fOutStart);
        const float fRising = a_fOutside + (a_fInside - a_fOutside) * fIn;
        const float fFalling = a_fInside + (a_fOutside - a_fInside) * fOut;
        return fRising < fFalling ? fRising : fFalling;
    }
    // The divisor cannot be zero: time is past the start here and not past the end. The fade-out
    // below is covered the same way.
    if (a_fTime <= a_fInEnd)
        return a_fOutside + (a_fInside - a_fOutside) * (a_fTime - a_fInStart) / (a_fInEnd - a_fInStart);
    if (a_fTime >= a_fOutStart)
        return a_fInside + (a_fOutside - a_fInside) * (a_fTime - a_fOutStart) / (a_fOutEnd - a_fOutStart);
    return a_fInside;
}

float qASin(float a_fValue) { return std::asin(a_fValue); }
float qACos(float a_fValue) { return std::acos(a_fValue); }

// Indexed by the enum value, so the labels must stay in the order of EType.
const qCTStr<char> c_asEaseGlyphLabel[qSEase::Count] = {
    "EaseInSine"_qs,    "EaseOutSine"_qs,    "EaseInOutSine"_qs,    "EaseInQuad"_qs,    "EaseOutQuad"_qs,
    "EaseInOutQuad"_qs, "EaseInCubic"_qs,    "EaseOutCubic"_qs,     "EaseInOutCubic"_qs, "EaseInQuart"_qs,
    "EaseOutQuart"_qs,  "EaseInOutQuart"_qs, "EaseInQuint"_qs,      "EaseOutQuint"_qs,  "EaseInOutQuint"_qs,
    "EaseInExpo"_qs,    "EaseOutExpo"_qs,    "EaseInOutExpo"_qs,    "EaseInCirc"_qs,    "EaseOutCirc"_qs,
    "EaseInOutCirc"_qs, "EaseInBack"_qs,     "EaseOutBack"_qs,      "EaseInOutBack"_qs, "EaseInElastic"_qs,
    "EaseOutElastic"_qs, "EaseInOutElastic"_qs, "EaseInBounce"_qs,  "EaseOutBounce"_qs, "EaseInOutBounce"_qs,
};

const qSEase::EType qSEase::m_aeValues[Count] = {
    EaseInSine,   EaseOutSine,   EaseInOutSine,   EaseInQuad,    EaseOutQuad,    EaseInOutQuad,
    EaseInCubic,  EaseOutCubic,  EaseInOutCubic,  EaseInQuart,   EaseOutQuart,   EaseInOutQuart,
    EaseInQuint,  EaseOutQuint,  EaseInOutQuint,  EaseInExpo,    EaseOutExpo,    EaseInOutExpo,
    EaseInCirc,   EaseOutCirc,   EaseInOutCirc,   EaseInBack,    EaseOutBack,    EaseInOutBack,
    EaseInElastic, EaseOutElastic, EaseInOutElastic, EaseInBounce, EaseOutBounce, EaseInOutBounce,
};

// Returns a reference to a stored string; a type from Count upwards gives c_sEmptyA and does not
// read past the table.
const qCTStr<char>& qSEase::GetLabel(unsigned int a_uType) { return a_uType < Count ? c_asEaseGlyphLabel[a_uType] : c_sEmptyA; }
