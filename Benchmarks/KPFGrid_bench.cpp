// Band tests of the path-finding grids (CPFSector::IsPathWalkableWithWidth)
// on 250-cell lines across a 250 x 40 grid of walkable codes, beside a
// hand-written DDA loop doing the same required work over the grid's bytes:
// the same cells, the extra cell on a row change, the nibble and palette
// reads through the cost mask.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "K/KServices/KServicePathFinding/PFGrid/CPFSector.h"

namespace
{
// Both sizes must fit the uint8_t coordinates of CPFCellIndex. The bounds set below have the same
// extent, which makes a cell 1 unit wide, as PeerBand assumes.
constexpr int c_iWidth = 250;
constexpr int c_iHeight = 40;
constexpr int c_iLines = 64;

struct SLine
{
    CVector2 m_vFrom, m_vTo;
};

struct SGrid
{
    SGrid()
    {
        // The palette must be filled before any band test, since PeerCell reads its costs from it
        // too.
        CPFGrid::InitializePalette();
        m_Area.m_Grid.InitializeGridSize(c_iWidth, c_iHeight);
        m_Area.m_Bounds.m_vMin = CVector3{0, 0, 0};
        m_Area.m_Bounds.m_vMax = CVector3{c_iWidth, 2, c_iHeight};
        // A fixed seed, so that repeated runs of one build measure the same grid and the same
        // lines.
        std::mt19937 random(132);
        uint8_t const au8Walkable[] = {0, 1, 2, 3, 6};  // every cost but blocked
        for (int z = 0; z < c_iHeight; ++z)
        {
            for (int x = 0; x < c_iWidth; ++x)
            {
                m_Area.m_Grid.SetElement(CPFCellIndex{uint8_t(x), uint8_t(z)}, au8Walkable[random() % 5]);
            }
        }
        m_Area.m_Grid.SetForCharacter(0x40F);
        // End to end along X, at any slope the grid's height allows.
        std::uniform_real_distribution<float> z(1.0f, c_iHeight - 1.0f);
        for (int i = 0; i < c_iLines; ++i)
        {
            // With z between 1 and 39 and a half-width of 0.3, both edges of the band stay inside
            // the grid, between 0.7 and 39.3.
            SLine line{{0.5f, z(random)}, {c_iWidth - 0.5f, z(random)}};
            // Every second line runs from right to left, so both directions are measured.
            if (i & 1)
            {
                std::swap(line.m_vFrom, line.m_vTo);
            }
            m_Lines.push_back(line);
        }
    }
    CPFSector m_Area;
    std::vector<SLine> m_Lines;
};

SGrid& Grid()
{
    static SGrid s_Grid;
    return s_Grid;
}

// The peer: one flat function over the packed bytes.
inline bool PeerCell(uint8_t const* a_pCodes, int x, int z, uint8_t a_u8Mask)
{
    // Cells outside the grid count as walkable.
    if (x < 0 || z < 0 || x >= c_iWidth || z >= c_iHeight)
    {
        return true;
    }
    // Two cells share a byte, the even one in the high half. Cell x = 3, z = 1 gives b = 253, so
    // byte 126 and its low half.
    int const b = c_iWidth * z + x;
    uint8_t const u8Byte = a_pCodes[b >> 1];
    uint8_t const u8Code = uint8_t(((b & 1) ? u8Byte & 0x0F : u8Byte >> 4) & a_u8Mask);
    uint8_t const u8Cost = CPFGrid::m_aPalette[u8Code];
    return u8Cost != 127 && u8Cost != 255;
}

bool PeerLine(uint8_t const* a_pCodes, uint8_t a_u8Mask, float x0, float z0, float x1, float z1)
{
    int const ix0 = int(x0), iz0 = int(z0), ix1 = int(x1), iz1 = int(z1);
    // A line within one cell passes without that cell being read.
    if (ix0 == ix1 && iz0 == iz1)
    {
        return true;
    }
    if (!PeerCell(a_pCodes, ix0, iz0, a_u8Mask) || !PeerCell(a_pCodes, ix1, iz1, a_u8Mask))
    {
        return false;
    }
    // The walk steps along the axis with the larger extent, so the other coordinate moves by at
    // most one cell per step.
    bool const bX = std::fabs(x1 - x0) >= std::fabs(z1 - z0);
    float lo = bX ? x0 : z0, loMinor = bX ? z0 : x0, hi = bX ? x1 : z1, hiMinor = bX ? z1 : x1;
    if (lo > hi)
    {
        std::swap(lo, hi);
        std::swap(loMinor, hiMinor);
    }
    // The divisor is not zero: the ends lie in different cells, so the longer extent is above
    // zero.
    float const fSlope = (hiMinor - loMinor) / (hi - lo);
    // The first cell border past the start: from 0.5 it is 1.0. m is the other coordinate at that
    // border.
    float r = float(int(lo)) + 1.0f;
    float m = loMinor + (r - lo) * fSlope;
    int w = int(loMinor);
    for (; r < hi; r += 1.0f, m += fSlope)
    {
        int const c = int(m);
        // At border r = 1.0 this is cell 1, just past the border; b below is cell 0, just before
        // it.
        int const a = int(r + 0.5f);
        if (!(bX ? PeerCell(a_pCodes, a, c, a_u8Mask) : PeerCell(a_pCodes, c, a, a_u8Mask)))
        {
            return false;
        }
        // On a row change the line also touches the new row before the border, so that cell must
        // be walkable too.
        if (c != w)
        {
            int const b = int(r - 0.5f);
            if (!(bX ? PeerCell(a_pCodes, b, c, a_u8Mask) : PeerCell(a_pCodes, c, b, a_u8Mask)))
            {
                return false;
            }
        }
        w = c;
    }
    return true;
}

bool PeerBand(uint8_t const* a_pCodes, uint8_t a_u8Mask, SLine const& a_Line, float a_fHalf)
{
    float dx = a_Line.m_vTo.x - a_Line.m_vFrom.x, dz = a_Line.m_vTo.y - a_Line.m_vFrom.y;
    // The two ends must differ, or the divisions below have a zero length.
    float const fLength = std::sqrt(dx * dx + dz * dz);
    dx /= fLength;
    dz /= fLength;
    float const k = a_fHalf;  // cell size 1
    // The two edges are the line shifted by the half-width along its normal (-dz, dx), one to each
    // side. The y of a CVector2 holds the grid's z.
    return PeerLine(a_pCodes, a_u8Mask, a_Line.m_vFrom.x - k * dz, a_Line.m_vFrom.y + k * dx, a_Line.m_vTo.x - k * dz,
                    a_Line.m_vTo.y + k * dx) &&
           PeerLine(a_pCodes, a_u8Mask, a_Line.m_vFrom.x + k * dz, a_Line.m_vFrom.y - k * dx, a_Line.m_vTo.x + k * dz,
                    a_Line.m_vTo.y - k * dx);
}

constexpr float c_fHalfWidth = 0.3f;

void BM_SectorBand(benchmark::State& a_State)
{
    SGrid& g = Grid();
    for (SLine const& line : g.m_Lines)
    {
        // Both sides must walk the whole line and agree.
        bool const bOurs = g.m_Area.IsPathWalkableWithWidth(line.m_vFrom, line.m_vTo, c_fHalfWidth, false);
        bool const bPeer = PeerBand(g.m_Area.m_Grid.m_pCodes, g.m_Area.m_Grid.m_u8CostMask, line, c_fHalfWidth);
        // A blocked band would end early and make the times meaningless, so anything but two
        // passes aborts before the timing starts.
        if (!bOurs || !bPeer)
        {
            std::fprintf(stderr, "a band is not walkable\n");
            std::abort();
        }
    }
    for (auto _ : a_State)
    {
        for (SLine const& line : g.m_Lines)
        {
            benchmark::DoNotOptimize(g.m_Area.IsPathWalkableWithWidth(line.m_vFrom, line.m_vTo, c_fHalfWidth, false));
        }
    }
    // One item is one band, so the reported rate is bands per second.
    a_State.SetItemsProcessed(int64_t(a_State.iterations()) * c_iLines);
}

void BM_PeerBand(benchmark::State& a_State)
{
    SGrid& g = Grid();
    uint8_t const* pCodes = g.m_Area.m_Grid.m_pCodes;
    uint8_t const u8Mask = g.m_Area.m_Grid.m_u8CostMask;
    for (auto _ : a_State)
    {
        for (SLine const& line : g.m_Lines)
        {
            benchmark::DoNotOptimize(PeerBand(pCodes, u8Mask, line, c_fHalfWidth));
        }
    }
    a_State.SetItemsProcessed(int64_t(a_State.iterations()) * c_iLines);
}
}  // namespace

BENCHMARK(BM_SectorBand);
BENCHMARK(BM_PeerBand);
BENCHMARK_MAIN();
