/*
 * Hashes integer lattice positions to floats, smooths them over their neighbours, blends between
 * them with cosine weights and sums octaves of the result into pixels. The one- and
 * two-dimensional classes share the hash but hold separate static seeds, which are added to the
 * position before hashing. Both image generators set the 2D seed, then build one row object per
 * image row and ask it for each column's sum. The seed stays set afterwards and is read at every
 * lattice lookup, so it must not change while an image is being generated.
 */
#include "Common/Math/qPerlinNoise.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

int qCPerlinNoise1d::ms_iSeed = 0;
int qCPerlinNoise2d::ms_iSeed = 0;

namespace
{
constexpr double c_dPi = 3.14159265358979323846;

// Lattice arithmetic wraps at 32 bits, as the hash expects.
int32_t _Wrap(int64_t a_i)
{
    // Going through unsigned makes the reduction modulo 2^32: 2147483647 + 1, summed in 64 bits by
    // the caller, becomes -2147483648 without signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(a_i)));
}

float _LatticeValue(int32_t a_iN)
{
    // Unsigned, so that the products below may wrap.
    uint32_t n = static_cast<uint32_t>(a_iN);
    n = (n << 13) ^ n;
    // The mask leaves 31 bits, and dividing by 2^30 brings them to 0 to 2 before the subtraction.
    // For n = 0 the hash is 1376312589, which gives about -0.28.
    uint32_t const uHash = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return 1.0f - static_cast<float>(uHash) / 1073741824.0f;
}

// Truncation toward zero that stays defined for values no int holds
// (a zoom of 0 or huge coordinates): they saturate, NaN gives 0.
int _Trunc(double a_d)
{
    if (!(a_d == a_d))
        return 0;
    // The limits are tested before the cast, because converting a double outside the int range is
    // undefined.
    if (a_d >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (a_d <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(a_d);
}

float _CosineWeight(float a_fFraction)
{
    // Rises from 0 to 1 with a flat slope at both ends, so neighbouring cells join without a
    // crease; 0.25 gives about 0.146. Cosine is even, so a negative fraction weighs the same as
    // its positive.
    return (1.0f - std::cos(a_fFraction * static_cast<float>(c_dPi))) * 0.5f;
}

float _Mix(float a_fP, float a_fQ, float a_fF)
{
    return a_fP * (1.0f - a_fF) + a_fQ * a_fF;
}

uint32_t _Channel(float a_fValue)
{
    // Keeps the low eight bits, so values outside a byte wrap and are not clamped: 300 gives 44,
    // -1 gives 255.
    return static_cast<uint32_t>(_Trunc(a_fValue)) & 0xFFu;
}

uint32_t _Pixel(float a_fRed, float a_fGreen, float a_fBlue)
{
    return 0xFF000000u | _Channel(a_fRed) << 16 | _Channel(a_fGreen) << 8 | _Channel(a_fBlue);
}

// The octave sums of one row of an image. Along a row an octave stays in one
// lattice cell for many pixels, so each octave keeps its cell's four smoothed
// values until the column leaves the cell: every sum is the one
// InterpolatedNoise gives, for a fraction of the hashing.
class _qPerlinNoise_Row
{
public:
    // The row is fixed, so the vertical cell and weight of each octave are worked out once here.
    // Kept corners depend on ms_iSeed, so a row object is valid for one seed only.
    _qPerlinNoise_Row(int a_iY, float a_fPersistence, int a_iOctaves, float a_fZoom)
        : m_iY(a_iY), m_fPersistence(a_fPersistence), m_iOctaves(a_iOctaves), m_fZoom(a_fZoom)
    {
        // No zoom (0 or NaN) would divide every coordinate into saturation: it is the unzoomed picture.
        if (m_fZoom == 0.0f || m_fZoom != m_fZoom)
            m_fZoom = 1.0f;
        float fFrequency = 1.0f;
        for (int k = 0; k < a_iOctaves && k < c_iCachedOctaves; ++k)
        {
            qSOctave& o = m_aoOctaves[k];
            // Must stay the same expression as in Sum's uncached branch, or the two would differ.
            float const v = static_cast<float>(a_iY) * fFrequency / m_fZoom;
            o.j = _Trunc(v);
            o.j1 = _Wrap(int64_t{o.j} + 1);
            o.fWeight = _CosineWeight(v - static_cast<float>(o.j));
            fFrequency *= 2.0f;
        }
    }

    // Columns may come in any order, but ascending ones reuse the kept cells best. With a
    // persistence of 0.5 and three octaves the amplitudes are 1, 0.5 and 0.25, so the sum stays
    // within about 1.75 of 0. No octaves give 0.
    float Sum(int a_iX)
    {
        float fSum = 0.0f;
        float fAmplitude = 1.0f;
        float fFrequency = 1.0f;
        for (int k = 0; k < m_iOctaves; ++k)
        {
            float const u = static_cast<float>(a_iX) * fFrequency / m_fZoom;
            float const fValue = k < c_iCachedOctaves
                               ? _Interpolated(m_aoOctaves[k], u)
                               : qCPerlinNoise2d::InterpolatedNoise(u, static_cast<float>(m_iY) * fFrequency / m_fZoom);
            fSum += fValue * fAmplitude;
            fAmplitude *= m_fPersistence;
            fFrequency *= 2.0f;
        }
        return fSum;
    }

private:
    static constexpr int c_iCachedOctaves = 32;         // past 32 doublings every coordinate saturates anyway
    struct qSOctave
    {
        int j = 0, j1 = 0;                              // the row's lattice lines
        float fWeight = 0.0f;                           // and its weight between them
        // Needed because cell 0 is a real cell: i alone could not show that nothing is kept yet.
        bool bCell = false;
        int i = 0;                                      // the cell whose smoothed corners are kept
        // The first digit picks column i or i + 1, the second line j or j1.
        float fS00 = 0.0f, fS10 = 0.0f, fS01 = 0.0f, fS11 = 0.0f;
    };

    static float _Interpolated(qSOctave& a_ro, float a_fU)
    {
        int const i = _Trunc(a_fU);
        // At a zoom of 16 the first octave refills once in 16 columns, the second once in 8. Each
        // refill costs four SmoothNoise calls of nine hashes.
        if (!a_ro.bCell || a_ro.i != i)
        {
            int const i1 = _Wrap(int64_t{i} + 1);
            a_ro.fS00 = qCPerlinNoise2d::SmoothNoise(i, a_ro.j);
            a_ro.fS10 = qCPerlinNoise2d::SmoothNoise(i1, a_ro.j);
            a_ro.fS01 = qCPerlinNoise2d::SmoothNoise(i, a_ro.j1);
            a_ro.fS11 = qCPerlinNoise2d::SmoothNoise(i1, a_ro.j1);
            a_ro.i = i;
            a_ro.bCell = true;
        }
        float const fx = _CosineWeight(a_fU - static_cast<float>(i));
        return _Mix(_Mix(a_ro.fS00, a_ro.fS10, fx), _Mix(a_ro.fS01, a_ro.fS11, fx), a_ro.fWeight);
    }

    int m_iY;
    float m_fPersistence;
    int m_iOctaves;
    float m_fZoom;
    qSOctave m_aoOctaves[c_iCachedOctaves];
};

std::size_t _PixelCount(int a_iWidth, int a_iHeight)
{
    // Widened before multiplying, since 50000 by 50000 would overflow an int.
    return a_iWidth > 0 && a_iHeight > 0 ? static_cast<std::size_t>(a_iWidth) * static_cast<std::size_t>(a_iHeight) : 0;
}
} // namespace

float qCPerlinNoise1d::Noise(int a_iX)
{
    return _LatticeValue(_Wrap(int64_t{a_iX} + ms_iSeed));
}

float qCPerlinNoise1d::SmoothNoise25(int a_iX)
{
    int64_t const x = int64_t{a_iX} + ms_iSeed;
    return _LatticeValue(_Wrap(x - 1)) + 0.5f * _LatticeValue(_Wrap(x + 1)) + _LatticeValue(_Wrap(x));
}

float qCPerlinNoise1d::InterpolatedNoise25(float a_fT)
{
    int const i = _Trunc(a_fT);
    float const f = _CosineWeight(a_fT - static_cast<float>(i));
    return SmoothNoise25(i) * (1.0f - f) + SmoothNoise25(_Wrap(int64_t{i} + 1)) * f;
}

float qCPerlinNoise1d::NormalizedNoise(float a_fT)
{
    // Maps the smoothed range of -2.5 to 2.5 onto 0 to 1.
    return InterpolatedNoise25(a_fT) * 0.2f + 0.5f;
}

float qCPerlinNoise2d::Noise(int a_iX, int a_iY)
{
    // Folds the plane onto one line with 57 positions per y step, so (57, 0) and (0, 1) share a
    // value, and raising the seed by 1 equals moving x by 1.
    return _LatticeValue(_Wrap(int64_t{a_iX} + 57 * int64_t{a_iY} + ms_iSeed));
}

float qCPerlinNoise2d::SmoothNoise(int a_iX, int a_iY)
{
    int64_t const n = int64_t{a_iX} + 57 * int64_t{a_iY} + ms_iSeed;
    auto const v = [n](int64_t a_iOffset) { return _LatticeValue(_Wrap(n + a_iOffset)); };
    // Offsets of 1 step in x and 57 in y; 56 and 58 are diagonals. The weights add up to 1 (1/4 +
    // 4/8 + 4/16), so the range of a single lattice value is kept.
    return v(0) / 4.0f + (v(1) + v(-1) + v(57) + v(-57)) / 8.0f + (v(58) + v(56) + v(-56) + v(-58)) / 16.0f;
}

float qCPerlinNoise2d::InterpolatedNoise(float a_fU, float a_fV)
{
    int const i = _Trunc(a_fU), j = _Trunc(a_fV);
    int const i1 = _Wrap(int64_t{i} + 1), j1 = _Wrap(int64_t{j} + 1);
    float const fx = _CosineWeight(a_fU - static_cast<float>(i));
    float const fy = _CosineWeight(a_fV - static_cast<float>(j));
    // Blends along x on lines j and j1, then between them; at whole coordinates the result is
    // SmoothNoise(i, j) alone.
    float const a = _Mix(SmoothNoise(i, j), SmoothNoise(i1, j), fx);
    float const b = _Mix(SmoothNoise(i, j1), SmoothNoise(i1, j1), fx);
    return _Mix(a, b, fy);
}

void qCPerlinNoise2d::Generate(uint32_t* a_puPixels, float a_fPersistence, int a_iOctaves, int a_iWidth, int a_iHeight,
                               float a_fRedFactor, float a_fGreenFactor, float a_fBlueFactor, int a_iSeed, float a_fZoom)
{
    // Takes effect even when the checks below leave nothing to draw.
    ms_iSeed = a_iSeed;
    if (!a_puPixels || _PixelCount(a_iWidth, a_iHeight) == 0)
        return;
    for (int y = 0; y < a_iHeight; ++y)
    {
        _qPerlinNoise_Row oRow(y, a_fPersistence, a_iOctaves, a_fZoom);
        for (int x = 0; x < a_iWidth; ++x)
        {
            // Shifts sums of -1 to 1 up to 0 to 2, which 127.5 scales to a byte: 0.5 gives 191 at
            // factor 1. Larger sums wrap in _Channel, so 1.2 gives 280 and then 24.
            float const fBase = oRow.Sum(x) + 1.0f;
            a_puPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(a_iWidth) + static_cast<std::size_t>(x)]
                = _Pixel(fBase * a_fRedFactor * 127.5f, fBase * a_fGreenFactor * 127.5f, fBase * a_fBlueFactor * 127.5f);
        }
    }
}

void qCPerlinNoise2d::GenerateNormalized(uint32_t* a_puPixels, float a_fPersistence, int a_iOctaves, int a_iWidth,
                                         int a_iHeight, float a_fRedFactor, float a_fGreenFactor, float a_fBlueFactor,
                                         int a_iSeed, float a_fZoom)
{
    ms_iSeed = a_iSeed;
    std::size_t const uCount = _PixelCount(a_iWidth, a_iHeight);
    if (!a_puPixels || uCount == 0)
        return;
    float fLargest = a_fRedFactor;
    if (a_fGreenFactor > fLargest)
        fLargest = a_fGreenFactor;
    if (a_fBlueFactor > fLargest)
        fLargest = a_fBlueFactor;
    // All-zero (or negative) factors are kept as they are rather than divided by 0.
    if (fLargest > 0.0f)
    {
        // Factors 2, 1 and 0.5 become 1, 0.5 and 0.25, so the strongest channel can just reach
        // 255.
        a_fRedFactor /= fLargest;
        a_fGreenFactor /= fLargest;
        a_fBlueFactor /= fLargest;
    }

    // The range is known only after the last pixel, so the sums are kept for a second pass.
    std::unique_ptr<float[]> const pSums(new float[uCount]);
    // Starting at 0 keeps 0 in the range: sums from 0.2 to 0.8 stretch from 0, and the lowest maps
    // to 0.25.
    float fMin = 0.0f, fMax = 0.0f;
    for (int y = 0; y < a_iHeight; ++y)
    {
        _qPerlinNoise_Row oRow(y, a_fPersistence, a_iOctaves, a_fZoom);
        for (int x = 0; x < a_iWidth; ++x)
        {
            float const fSum = oRow.Sum(x);
            pSums[static_cast<std::size_t>(y) * static_cast<std::size_t>(a_iWidth) + static_cast<std::size_t>(x)] = fSum;
            if (fSum > fMax)
                fMax = fSum;
            if (fSum < fMin)
                fMin = fSum;
        }
    }
    // A flat field (every sum 0) has no range to stretch: it maps to 0.
    float const fRange = fMax - fMin;
    for (std::size_t u = 0; u < uCount; ++u)
    {
        // With a range of -0.5 to 0.7, a sum of 0.1 gives 0.6 / 1.2 = 0.5, or 127 at factor 1.
        float const o = fRange > 0.0f ? (pSums[u] - fMin) / fRange : 0.0f;
        a_puPixels[u] = _Pixel(o * a_fRedFactor * 255.0f, o * a_fGreenFactor * 255.0f, o * a_fBlueFactor * 255.0f);
    }
}
