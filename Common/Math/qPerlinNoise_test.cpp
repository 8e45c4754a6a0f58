// Lattice hash values, seeds, interpolation and the image fills.
#include "Common/Math/qPerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Every test leaves the seeds as the process starts with them.
struct qPerlinNoise : ::testing::Test
{
    // Generate leaves its seed argument in the static ms_iSeed, so even a test that assigns no
    // seed itself could shift the lattice for the tests that run after it.
    void TearDown() override
    {
        qCPerlinNoise1d::ms_iSeed = 0;
        qCPerlinNoise2d::ms_iSeed = 0;
    }
};

// The expected cosine blend weight: 0 at fraction 0, 0.5 at 0.5 and 1 at 1. A quarter gives (1 -
// 0.7071) / 2 = 0.1464. The cosine is even, so -0.25 gives the same weight as 0.25, which the
// negative cases below rely on.
float _Weight(float a_fFraction)
{
    return (1.0f - std::cos(a_fFraction * 3.14159265f)) * 0.5f;
}
} // namespace

// Values worked out by hand from the hash with 32-bit wrap-around.
TEST_F(qPerlinNoise, LatticeValuesFollowTheIntegerHash)
{
    // -1 and the largest int differ just in the sign bit and expect the same value, so for this
    // pair the top bit of the index drops out of the result.
    struct
    {
        int iN;
        float fValue;
    } const aCases[] = {
        {0, -0.28179097f}, {1, -0.22637308f}, {-1, 0.90012629f}, {57, 0.20434397f},
        {123456789, 0.16682601f}, {std::numeric_limits<int>::max(), 0.90012629f},
    };
    for (auto const& c : aCases)
    {
        EXPECT_NEAR(qCPerlinNoise1d::Noise(c.iN), c.fValue, 1e-6f) << c.iN;
        EXPECT_NEAR(qCPerlinNoise2d::Noise(c.iN, 0), c.fValue, 1e-6f) << c.iN;
    }
    // The 2D lattice folds into the 1D one as x + 57 * y, so (0, 1) is index 57 and the two
    // results must match exactly.
    EXPECT_EQ(qCPerlinNoise2d::Noise(0, 1), qCPerlinNoise1d::Noise(57));
}

// The seed is added to the lattice index: index 3 under seed 7 must give what index 10 gave under
// seed 0. The reference values therefore have to be read before the seeds are assigned.
TEST_F(qPerlinNoise, TheSeedShiftsTheLatticeIndex)
{
    float const f1d = qCPerlinNoise1d::Noise(10);
    float const f2d = qCPerlinNoise2d::Noise(3, 2);   // index 3 + 114
    float const fSmooth = qCPerlinNoise1d::SmoothNoise25(10);
    float const fInterpolated = qCPerlinNoise1d::InterpolatedNoise25(10.3f);
    qCPerlinNoise1d::ms_iSeed = 7;
    qCPerlinNoise2d::ms_iSeed = 7;
    EXPECT_EQ(qCPerlinNoise1d::Noise(3), f1d);
    EXPECT_EQ(qCPerlinNoise1d::SmoothNoise25(3), fSmooth);
    // Compared with a tolerance because 3.3f and 10.3f round to slightly different fractions, so
    // the blend weights are not bit-identical.
    EXPECT_NEAR(qCPerlinNoise1d::InterpolatedNoise25(3.3f), fInterpolated, 1e-5f);
    EXPECT_EQ(qCPerlinNoise2d::Noise(3, 2), qCPerlinNoise1d::Noise(3 + 114));   // both seeded by 7
    // -4 + 2 * 57 + 7 = 117, the same index as 3 + 2 * 57 with seed 0, hence exact equality with
    // the value read at the start.
    EXPECT_EQ(qCPerlinNoise2d::Noise(-4, 2), f2d);
    // Lattice index 3 + 7, worked out by hand from the hash.
    EXPECT_NEAR(qCPerlinNoise1d::Noise(3), 0.92940826f, 1e-6f);
}

TEST_F(qPerlinNoise, InterpolationIsCosineBetweenSmoothedNeighboursTruncatingTowardZero)
{
    auto const S = [](int a_i) { return qCPerlinNoise1d::SmoothNoise25(a_i); };
    // The left neighbour counts in full and the right one by half, so the weights add up to 2.5
    // and the smoothed value can be larger in size than a single lattice value.
    EXPECT_NEAR(S(4), qCPerlinNoise1d::Noise(3) + 0.5f * qCPerlinNoise1d::Noise(5) + qCPerlinNoise1d::Noise(4), 1e-6f);
    EXPECT_NEAR(qCPerlinNoise1d::InterpolatedNoise25(4.0f), S(4), 1e-6f);
    // The weight is 0.1464, so at 4.25 the result is still mostly S(4).
    float const f = _Weight(0.25f);
    EXPECT_NEAR(qCPerlinNoise1d::InterpolatedNoise25(4.25f), S(4) * (1 - f) + S(5) * f, 1e-5f);
    // -0.25 truncates to 0: the points 0 and 1 with a negative fraction.
    float const g = _Weight(-0.25f);
    EXPECT_NEAR(qCPerlinNoise1d::InterpolatedNoise25(-0.25f), S(0) * (1 - g) + S(1) * g, 1e-5f);
    // -1.5 truncates to -1 and leaves the fraction -0.5. The even cosine turns that into a weight
    // of 0.5, so the points -1 and 0 share equally.
    EXPECT_NEAR(qCPerlinNoise1d::InterpolatedNoise25(-1.5f), S(-1) * 0.5f + S(0) * 0.5f, 1e-5f);

    // The step of 0.37 spreads the samples over many different fractions on both sides of zero, so
    // the 0 to 1 range is checked between lattice points as well.
    for (float t = -20.0f; t < 20.0f; t += 0.37f)
    {
        float const n = qCPerlinNoise1d::NormalizedNoise(t);
        EXPECT_GE(n, 0.0f) << t;
        EXPECT_LE(n, 1.0f) << t;
    }

    auto const S2 = [](int a_i, int a_j) { return qCPerlinNoise2d::SmoothNoise(a_i, a_j); };
    float const fx = _Weight(0.5f), fy = _Weight(0.25f);
    // Blend along x first, once in row 3 and once in row 4, then blend the two results along y.
    // With fractions 0.5 and 0.25 the weights are 0.5 and 0.1464, different enough to expose
    // swapped axes.
    float const a = S2(2, 3) * (1 - fx) + S2(3, 3) * fx;
    float const b = S2(2, 4) * (1 - fx) + S2(3, 4) * fx;
    EXPECT_NEAR(qCPerlinNoise2d::InterpolatedNoise(2.5f, 3.25f), a * (1 - fy) + b * fy, 1e-5f);
}

// The nine weights add up to 1/4 + 4/8 + 4/16 = 1, so smoothing keeps the level of the noise. The
// cases mix negative coordinates with positive and negative seeds, since both go into the lattice
// index.
TEST_F(qPerlinNoise, SmoothNoise2dWeighsTheCentreTheSidesAndTheCorners)
{
    struct
    {
        int x, y, iSeed;
    } const aCases[] = {{0, 0, 0}, {5, -3, 0}, {-7, 11, 13}, {100, 2, -40}};
    for (auto const& c : aCases)
    {
        qCPerlinNoise2d::ms_iSeed = c.iSeed;
        auto const N = [&](int dx, int dy) { return qCPerlinNoise2d::Noise(c.x + dx, c.y + dy); };
        float const fWant = N(0, 0) / 4 + (N(1, 0) + N(-1, 0) + N(0, 1) + N(0, -1)) / 8
                          + (N(1, 1) + N(-1, 1) + N(1, -1) + N(-1, -1)) / 16;
        EXPECT_NEAR(qCPerlinNoise2d::SmoothNoise(c.x, c.y), fWant, 1e-6f) << c.x << ", " << c.y << " seed " << c.iSeed;
    }
}

TEST_F(qPerlinNoise, GenerateSamplesEachOctaveAndWritesOpaqueColours)
{
    int const w = 5, h = 3;
    std::vector<uint32_t> vPixels(w * h, 0);
    qCPerlinNoise2d::Generate(vPixels.data(), 0.5f, 1, w, h, 1.0f, 0.5f, 0.0f, 11, 4.0f);
    // Generate stores the seed and leaves it set. The InterpolatedNoise calls below depend on
    // that, as they read the seed from the static member.
    EXPECT_EQ(qCPerlinNoise2d::ms_iSeed, 11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // With zoom 4 the pixel (x, y) samples the lattice at (x / 4, y / 4). Adding 1 and
            // scaling by 127.5 takes -1..1 to 0..255.
            float const fSum = qCPerlinNoise2d::InterpolatedNoise(x / 4.0f, y / 4.0f) + 1.0f;
            // The cast goes through int because converting a negative float straight to an
            // unsigned type is undefined. The mask then keeps the low byte, so a sum outside the
            // range wraps instead of being clamped.
            uint32_t const uRed = static_cast<uint32_t>(static_cast<int>(fSum * 1.0f * 127.5f)) & 0xFF;
            uint32_t const uGreen = static_cast<uint32_t>(static_cast<int>(fSum * 0.5f * 127.5f)) & 0xFF;
            EXPECT_EQ(vPixels[y * w + x], 0xFF000000u | uRed << 16 | uGreen << 8) << x << ", " << y;
        }

    // A second octave adds the noise at twice the frequency, weighted by the persistence.
    qCPerlinNoise2d::Generate(vPixels.data(), 0.5f, 2, w, h, 0.0f, 0.0f, 1.0f, 11, 4.0f);
    // Pixel (3, 1) samples (0.75, 0.25) in the first octave and (1.5, 0.5) in the second, whose
    // amplitude is the persistence 0.5.
    float const fSum = qCPerlinNoise2d::InterpolatedNoise(3 / 4.0f, 1 / 4.0f)
                     + qCPerlinNoise2d::InterpolatedNoise(3 * 2 / 4.0f, 1 * 2 / 4.0f) * 0.5f + 1.0f;
    // The red and green factors are 0, so the noise shows in the low byte alone.
    EXPECT_EQ(vPixels[1 * w + 3], 0xFF000000u | (static_cast<uint32_t>(static_cast<int>(fSum * 127.5f)) & 0xFF));
}

TEST_F(qPerlinNoise, NormalizedFillsStretchBetweenTheExtremesAndStayDefinedWhenFlat)
{
    int const w = 16, h = 16;
    std::vector<uint32_t> vPixels(w * h, 0);
    // The factors 2, 1 and 0 act relative to the largest: red gets the full range, green half of
    // it and blue nothing.
    qCPerlinNoise2d::GenerateNormalized(vPixels.data(), 0.5f, 3, w, h, 2.0f, 1.0f, 0.0f, 3, 5.0f);
    uint32_t uMaxRed = 0, uMinRed = 255;
    for (uint32_t u : vPixels)
    {
        EXPECT_EQ(u >> 24, 0xFFu);
        uint32_t const uRed = u >> 16 & 0xFF, uGreen = u >> 8 & 0xFF;
        uMaxRed = std::max(uMaxRed, uRed);
        uMinRed = std::min(uMinRed, uRed);
        // Both channels are whole numbers, so half of red can miss green by a fraction: red 255
        // halves to 127.5. The tolerance of 1 absorbs that.
        EXPECT_NEAR(static_cast<float>(uGreen), uRed * 0.5f, 1.0f);   // factors relative to the largest
        EXPECT_EQ(u & 0xFF, 0u);
    }
    EXPECT_EQ(uMaxRed, 255u);   // the largest sum maps to the full factor
    EXPECT_LE(uMinRed, 1u);     // the range starts at 0 or below

    // No octave, zero factors or a zoom of 0: every pixel is defined.
    qCPerlinNoise2d::GenerateNormalized(vPixels.data(), 0.5f, 0, w, h, 0.0f, 0.0f, 0.0f, 3, 5.0f);
    // Without octaves the sum is the same for the whole picture and the range to stretch over has
    // no width. The fill must still write opaque black.
    for (uint32_t u : vPixels)
        EXPECT_EQ(u, 0xFF000000u);
    qCPerlinNoise2d::Generate(vPixels.data(), 0.5f, 2, w, h, 1.0f, 1.0f, 1.0f, 3, 0.0f);
    qCPerlinNoise2d::GenerateNormalized(vPixels.data(), 0.5f, 2, w, h, 1.0f, 1.0f, 1.0f, 3, 0.0f);
    EXPECT_EQ(vPixels[0] >> 24, 0xFFu);
}

// Every pixel is the sum over the octaves of the interpolated noise at its
// coordinates, however many pixels share a lattice cell, past 32 octaves too.
TEST_F(qPerlinNoise, EveryPixelIsTheOctaveSumOfInterpolatedNoise)
{
    // At zoom 7.3 about seven neighbouring pixels share a cell in the first octave. In the fourth,
    // at frequency 8, one pixel step covers about 1.1 cells, so both shared and skipped cells
    // occur.
    int const w = 37, h = 23;
    // With 34 octaves the last frequency is 2^33, more than a 32-bit integer holds, while its
    // amplitude has dropped to about 5e-8.
    for (int iOctaves : {4, 34})
    {
        std::vector<uint32_t> vPixels(w * h, 0);
        qCPerlinNoise2d::Generate(vPixels.data(), 0.6f, iOctaves, w, h, 1.0f, 0.0f, 0.0f, 5, 7.3f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Float sums depend on the order of their terms and the comparison below is exact,
                // so adding the octaves in another order could move a channel by one step.
                float fSum = 0.0f, fAmplitude = 1.0f, fFrequency = 1.0f;
                for (int k = 0; k < iOctaves; ++k)
                {
                    fSum += qCPerlinNoise2d::InterpolatedNoise(x * fFrequency / 7.3f, y * fFrequency / 7.3f) * fAmplitude;
                    fAmplitude *= 0.6f;
                    fFrequency *= 2.0f;
                }
                uint32_t const uRed = static_cast<uint32_t>(static_cast<int>((fSum + 1.0f) * 127.5f)) & 0xFF;
                // ASSERT stops at the first wrong pixel instead of reporting up to 851 of them.
                ASSERT_EQ(vPixels[y * w + x], 0xFF000000u | uRed << 16) << x << ", " << y << ", " << iOctaves << " octaves";
            }
    }
}

// With the seed at 0, as the process starts.
TEST_F(qPerlinNoise, SeedZeroValues)
{
    // N(-1) + N(0) + N(1) / 2 = 0.90013 - 0.28179 - 0.11319 = 0.50515, from the lattice values in
    // the first test.
    EXPECT_NEAR(qCPerlinNoise1d::SmoothNoise25(0), 0.5051488f, 1e-6f);
    EXPECT_NEAR(qCPerlinNoise1d::InterpolatedNoise25(0.5f), 0.0719006f, 1e-6f);
    // -0.5 truncates to 0 just as 0.5 does, and the weight ignores the sign, so the two agree
    // exactly.
    EXPECT_EQ(qCPerlinNoise1d::InterpolatedNoise25(-0.5f), qCPerlinNoise1d::InterpolatedNoise25(0.5f));
}

TEST_F(qPerlinNoise, NoZoomDrawsTheUnzoomedPicture)
{
    int const w = 9, h = 7;
    for (auto pfFill : {&qCPerlinNoise2d::Generate, &qCPerlinNoise2d::GenerateNormalized})
    {
        // The two buffers start with different contents, so a fill that returned without writing
        // would not pass as equal.
        std::vector<uint32_t> vOne(w * h, 0), vNone(w * h, 1);
        pfFill(vOne.data(), 0.5f, 3, w, h, 1.0f, 0.5f, 0.25f, 0, 1.0f);
        // NaN compares unequal to everything, itself included, so a plain test for zero would let
        // it through. It needs its own case.
        for (float fZoom : {0.0f, std::numeric_limits<float>::quiet_NaN()})
        {
            pfFill(vNone.data(), 0.5f, 3, w, h, 1.0f, 0.5f, 0.25f, 0, fZoom);
            EXPECT_EQ(vNone, vOne) << fZoom;
        }
        // The counterpart: if the zoom were ignored altogether, the comparisons above would pass
        // too.
        std::vector<uint32_t> vTwo(w * h, 0);
        pfFill(vTwo.data(), 0.5f, 3, w, h, 1.0f, 0.5f, 0.25f, 0, 2.0f);
        EXPECT_NE(vTwo, vOne) << "a zoom that is one changes the picture";
    }
}
