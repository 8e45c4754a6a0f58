// The collision service's edge crossing and plain slide over 100 collected
// edge records in the scratch pad, beside a hand-written loop doing the same
// required work (2D segment intersection, height rule, best fraction; for
// the slide the normals, side test, stop result and second pass) over plain
// arrays. A steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KBasic/CLine.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KGlobal.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
constexpr int c_iEdges = 100;
constexpr int c_iSteps = 64;

struct SScene
{
    SScene() : m_Pad(c_uScratchPadSize)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(0.0f, 20.0f), len(-3.0f, 3.0f), height(-0.5f, 0.5f);
        auto* pEdges = reinterpret_cast<SExtrapolated_Edge2D_Full_Infos*>(m_Pad.data());
        for (int i = 0; i < c_iEdges; ++i)
        {
            SExtrapolated_Edge2D_Full_Infos& r = pEdges[i];
            r = {};
            r.m_fOriginX = r.m_fStartX = pos(rng);
            r.m_fOriginZ = r.m_fStartZ = pos(rng);
            r.m_fDx = len(rng);
            r.m_fDz = len(rng);
            r.m_fEndX = r.m_fStartX + r.m_fDx;
            r.m_fEndZ = r.m_fStartZ + r.m_fDz;
            r.m_fStartHeight = height(rng);
            r.m_fEndHeight = height(rng);
            r.m_ui8Kind = i % 4 == 0 ? 1 : 0;
            r.m_fStartWallHeight = r.m_fEndWallHeight = r.m_ui8Kind ? 2.0f : 0.0f;
        }
        m_Service.m_pScratchPad = m_Pad.data();
        m_Service.m_ui8EdgeCount = c_iEdges;
        for (int i = 0; i < c_iSteps; ++i)
        {
            CLine& l = m_aSteps[i];
            l.m_vOrigin = {pos(rng), 0.0f, pos(rng)};
            l.m_vDirection = {len(rng), 0.0f, len(rng)};
        }
    }
    std::vector<unsigned char> m_Pad;
    CKSrvCollision m_Service;
    CLine m_aSteps[c_iSteps];
};

SScene& Scene()
{
    static SScene s_Scene;
    return s_Scene;
}

void BM_EdgeCrossingAndSlide(benchmark::State& a_rState)
{
    SScene& s = Scene();
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        float fSum = 0.0f;
        for (CLine const& l : s.m_aSteps)
        {
            CGroundEdgeDatasOut cross;
            if (s.m_Service.FindBestIntersectionWithGroundEdges(l, 1.0f, cross, false, nullptr, false))
            {
                fSum += cross.m_fT;
            }
            CSlideGroundEdgeDatasOut slide, stop;
            fSum += float(s.m_Service.SlideOnGroundEdges(l, 1.0f, slide, &stop, nullptr, false)) + slide.m_vCorrection.x;
        }
        benchmark::DoNotOptimize(fSum);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    a_rState.counters["allocations"] = double(lAllocations);
}
BENCHMARK(BM_EdgeCrossingAndSlide);

// ---- The hand-written loop over plain arrays ----------------------------------------------

struct SPlainEdges
{
    float ox[c_iEdges], oz[c_iEdges], dx[c_iEdges], dz[c_iEdges], nx[c_iEdges], nz[c_iEdges];
    float hs[c_iEdges], he[c_iEdges], ws[c_iEdges], we[c_iEdges];
    unsigned char kind[c_iEdges];
};

inline bool Intersect(float a_fOx, float a_fOz, float a_fDx, float a_fDz, float a_fEx, float a_fEz, float a_fEdx,
                      float a_fEdz, float& a_rT, float& a_rU)
{
    float const c = a_fDx * a_fEdz - a_fDz * a_fEdx;
    if (c == 0.0f)
    {
        return false;
    }
    float const wx = a_fEx - a_fOx, wz = a_fEz - a_fOz;
    a_rT = (wx * a_fEdz - wz * a_fEdx) / c;
    if (a_rT < -1e-5f || a_rT > 1.00001f)
    {
        return false;
    }
    a_rU = (wx * a_fDz - wz * a_fDx) / c;
    return a_rU >= -1e-5f && a_rU <= 1.00001f;
}

inline bool Heights(SPlainEdges const& a_E, int i, float u, float e, float h, float& top, float& base)
{
    float const g = a_E.hs[i] * (1 - u) + a_E.he[i] * u;
    if (!a_E.kind[i])
    {
        base = e - g;
        return g <= e + h;
    }
    float const l = a_E.ws[i] * (1 - u) + a_E.we[i] * u, m = g + l;
    bool const b = l < 0 ? (e <= g && e + h >= m) : (g <= e + h && e <= m);
    top = l < 0 ? g - e : m - e;
    base = l < 0 ? e - m : e - g;
    return b;
}

void BM_HandWrittenEdgeLoop(benchmark::State& a_rState)
{
    SScene& s = Scene();
    static SPlainEdges e;
    auto const* pEdges = reinterpret_cast<SExtrapolated_Edge2D_Full_Infos const*>(s.m_Pad.data());
    for (int i = 0; i < c_iEdges; ++i)
    {
        e.ox[i] = pEdges[i].m_fOriginX;
        e.oz[i] = pEdges[i].m_fOriginZ;
        e.dx[i] = pEdges[i].m_fDx;
        e.dz[i] = pEdges[i].m_fDz;
        e.hs[i] = pEdges[i].m_fStartHeight;
        e.he[i] = pEdges[i].m_fEndHeight;
        e.ws[i] = pEdges[i].m_fStartWallHeight;
        e.we[i] = pEdges[i].m_fEndWallHeight;
        e.kind[i] = pEdges[i].m_ui8Kind;
    }
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        float fSum = 0.0f;
        for (CLine const& l : s.m_aSteps)
        {
            float const ox = l.m_vOrigin.x, oz = l.m_vOrigin.z, oy = l.m_vOrigin.y;
            float const dx = l.m_vDirection.x, dz = l.m_vDirection.z, dy = l.m_vDirection.y;
            float top = 0, base = 0;
            // Crossing.
            float best = 2.0f;
            for (int i = 0; i < c_iEdges; ++i)
            {
                float t, u;
                if (Intersect(ox, oz, dx, dz, e.ox[i], e.oz[i], e.dx[i], e.dz[i], t, u) && t < best &&
                    Heights(e, i, u, oy + dy * t, 1.0f, top, base))
                {
                    best = t;
                }
            }
            fSum += best < 2.0f ? best : 0.0f;
            // Slide: first pass.
            best = 2.0f;
            int first = -1;
            for (int i = 0; i < c_iEdges; ++i)
            {
                float const len = std::sqrt(e.dx[i] * e.dx[i] + e.dz[i] * e.dz[i]);
                if (len == 0.0f)
                {
                    continue;
                }
                e.nx[i] = e.dz[i] / len;
                e.nz[i] = -e.dx[i] / len;
                if ((e.ox[i] - ox) * e.nx[i] + (e.oz[i] - oz) * e.nz[i] > 0)
                {
                    continue;
                }
                float t, u;
                if (Intersect(ox, oz, dx, dz, e.ox[i], e.oz[i], e.dx[i], e.dz[i], t, u) && t < best &&
                    Heights(e, i, u, oy + dy * t, 1.0f, top, base))
                {
                    best = t;
                    first = i;
                }
            }
            float cx = 0.0f;
            if (first >= 0)
            {
                float const p = (e.nx[first] * dx + e.nz[first] * dz) * (best - 1) + 0.002f;
                if (p >= 0)
                {
                    float const len = std::sqrt(dx * dx + dz * dz);
                    float sx = -dx, sz = -dz;
                    if (best * len > 0.002f)
                    {
                        float const k = (best * len - len - 0.002f) / len;
                        sx = dx * k;
                        sz = dz * k;
                    }
                    float const p0x = ox + dx + sx, p0z = oz + dz + sz;
                    float const qx = ox + dx + p * e.nx[first], qz = oz + dz + p * e.nz[first];
                    float sBest = 2.0f;
                    for (int i = 0; i < c_iEdges; ++i)
                    {
                        float t, u;
                        if (i != first && Intersect(p0x, p0z, qx - p0x, qz - p0z, e.ox[i], e.oz[i], e.dx[i], e.dz[i], t, u) &&
                            t < sBest && Heights(e, i, u, oy + dy * t, 1.0f, top, base))
                        {
                            sBest = t;
                        }
                    }
                    if (sBest < 2.0f)
                    {
                        float const vx = sBest * (qx - p0x), vz = sBest * (qz - p0z), v = std::sqrt(vx * vx + vz * vz);
                        cx = v > 0.002f ? p0x + vx * (v - 0.002f) / v - (ox + dx) : sx;
                    }
                    else
                    {
                        cx = p * e.nx[first];
                    }
                    fSum += 2.0f;
                }
            }
            fSum += cx + top + base;
        }
        benchmark::DoNotOptimize(fSum);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    a_rState.counters["allocations"] = double(lAllocations);
}
BENCHMARK(BM_HandWrittenEdgeLoop);
}  // namespace
