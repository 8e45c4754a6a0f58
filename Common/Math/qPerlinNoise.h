// Smooth pseudo-random values from hashed integer lattice noise, in one and
// two dimensions, deterministic for a seed. No tables: integer hashing and
// cosines only.
#pragma once

#include <cstdint>

class qCPerlinNoise1d
{
public:
    static int ms_iSeed;

    static float Noise(int a_iX);                  // lattice value of x + seed, in (-1, 1]
    static float SmoothNoise25(int a_iX);          // value(x - 1) + value(x + 1) / 2 + value(x), in (-2.5, 2.5]
    // Cosine interpolation between the smoothed values of trunc(t) and trunc(t) + 1;
    // negative t truncates toward zero and so uses a negative fraction.
    static float InterpolatedNoise25(float a_fT);
    static float NormalizedNoise(float a_fT);      // within [0, 1]
};

class qCPerlinNoise2d
{
public:
    static int ms_iSeed;

    static float Noise(int a_iX, int a_iY);
    static float SmoothNoise(int a_iX, int a_iY);
    static float InterpolatedNoise(float a_fU, float a_fV);
    // Fills a_puPixels (a_iWidth per row, row by row) with opaque 0xAARRGGBB
    // colours summed over a_iOctaves octaves; sets the 2D seed first.
    static void Generate(uint32_t* a_puPixels, float a_fPersistence, int a_iOctaves, int a_iWidth, int a_iHeight,
                         float a_fRedFactor, float a_fGreenFactor, float a_fBlueFactor, int a_iSeed, float a_fZoom);
    // The same sums stretched between their minimum and maximum (both starting
    // at 0), with the factors relative to the largest.
    static void GenerateNormalized(uint32_t* a_puPixels, float a_fPersistence, int a_iOctaves, int a_iWidth,
                                   int a_iHeight, float a_fRedFactor, float a_fGreenFactor, float a_fBlueFactor,
                                   int a_iSeed, float a_fZoom);
};
