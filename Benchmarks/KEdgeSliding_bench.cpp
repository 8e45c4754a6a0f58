// The collision service's edge crossing and plain slide over 100 collected
// edge records in the scratch pad, beside a hand-written loop doing the same
// required work (2D segment intersection, height rule, best fraction; for
// the slide the normals, side test, stop result and second pass) over plain
// arrays; and the slide with a radius over 100 records collected with it
// (moved lines, end circles, the inside test at the start, the end or the
// slid point), beside a hand-written loop of the same steps. A steady frame
// allocates nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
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
// The count goes to the service through m_ui8EdgeCount and also sizes the plain arrays, so a new
// value must fit that member and the scratch pad.
constexpr int c_iEdges = 100;
// One timed iteration runs all the steps. The hand-written crossing pass alone therefore makes 64
// * 100 = 6,400 edge tests per iteration.
constexpr int c_iSteps = 64;

// Builds random edges straight in the scratch pad's record layout, so no collection has to run
// first. The service keeps a pointer into m_Pad, so the pad must outlive it, and a copied scene
// would still point at the first one's pad.
struct SScene
{
    SScene() : m_Pad(c_uScratchPadSize)
    {
        // The fixed seed repeats the same edges and steps from run to run. Adding, dropping or
        // moving a draw changes every value drawn after it.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(0.0f, 20.0f), len(-3.0f, 3.0f), height(-0.5f, 0.5f);
        auto* pEdges = reinterpret_cast<SExtrapolated_Edge2D_Full_Infos*>(m_Pad.data());
        for (int i = 0; i < c_iEdges; ++i)
        {
            SExtrapolated_Edge2D_Full_Infos& r = pEdges[i];
            // Resets the fields not written below, the normals among them. The hand-written slide
            // works out its own normals from m_fDx and m_fDz.
            r = {};
            // Without a radius the line tested is the edge itself, so origin and start are the
            // same point.
            r.m_fOriginX = r.m_fStartX = pos(rng);
            r.m_fOriginZ = r.m_fStartZ = pos(rng);
            r.m_fDx = len(rng);
            r.m_fDz = len(rng);
            r.m_fEndX = r.m_fStartX + r.m_fDx;
            r.m_fEndZ = r.m_fStartZ + r.m_fDz;
            r.m_fStartHeight = height(rng);
            r.m_fEndHeight = height(rng);
            // Records 0, 4, 8 and so on are walls 2 units tall. The others have no wall height and
            // take the one-sided height rule.
            r.m_ui8Kind = i % 4 == 0 ? 1 : 0;
            r.m_fStartWallHeight = r.m_fEndWallHeight = r.m_ui8Kind ? 2.0f : 0.0f;
        }
        m_Service.m_pScratchPad = m_Pad.data();
        m_Service.m_ui8EdgeCount = c_iEdges;
        for (int i = 0; i < c_iSteps; ++i)
        {
            CLine& l = m_aSteps[i];
            // The steps are level: origin and direction both have y = 0, so the body's height
            // stays 0 all along the step.
            l.m_vOrigin = {pos(rng), 0.0f, pos(rng)};
            l.m_vDirection = {len(rng), 0.0f, len(rng)};
        }
    }
    std::vector<unsigned char> m_Pad;
    CKSrvCollision m_Service;
    CLine m_aSteps[c_iSteps];
};

// Built on the first call and then shared, so the service and the hand-written loop work on the
// same edges and steps whichever runs first.
SScene& Scene()
{
    static SScene s_Scene;
    return s_Scene;
}

// Times the service: each step is first tested for a crossing, then slid. The results go into one
// sum so that both calls have a used outcome.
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
            // The result code and one correction component enter the sum. The hand-written loop
            // imitates this by adding 2 for a slide, plus its own x correction.
            fSum += float(s.m_Service.SlideOnGroundEdges(l, 1.0f, slide, &stop, nullptr, false)) + slide.m_vCorrection.x;
        }
        // Keeps the compiler from dropping the work whose only product is this sum.
        benchmark::DoNotOptimize(fSum);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    // This is the total over all timed iterations, not a mean, so a single allocation anywhere
    // shows up.
    a_rState.counters["allocations"] = double(lAllocations);
}
BENCHMARK(BM_EdgeCrossingAndSlide);

// ---- The hand-written loop over plain arrays ----------------------------------------------

struct SPlainEdges
{
    // One array per field, so a pass reads only the fields it needs. nx and nz are not copied from
    // the records: the slide's first pass fills them for each step.
    float ox[c_iEdges], oz[c_iEdges], dx[c_iEdges], dz[c_iEdges], nx[c_iEdges], nz[c_iEdges];
    // Edge heights at start and end, then wall heights at start and end. Wall heights are relative
    // to the edge height and may be negative.
    float hs[c_iEdges], he[c_iEdges], ws[c_iEdges], we[c_iEdges];
    unsigned char kind[c_iEdges];
};

// Solves origin + t * step = edge origin + u * edge with 2D cross products. A step (2, 0) from (0,
// 0) against an edge from (1, -1) along (0, 2) gives c = 4, t = 2 / 4 = 0.5 and u = 2 / 4 = 0.5.
// a_rU is written only once t is in range, so read the outputs only after true.
inline bool Intersect(float a_fOx, float a_fOz, float a_fDx, float a_fDz, float a_fEx, float a_fEz, float a_fEdx,
                      float a_fEdz, float& a_rT, float& a_rU)
{
    float const c = a_fDx * a_fEdz - a_fDz * a_fEdx;
    // Zero means parallel lines, a null step or a null edge. Leaving here avoids the division by
    // zero.
    if (c == 0.0f)
    {
        return false;
    }
    float const wx = a_fEx - a_fOx, wz = a_fEz - a_fOz;
    a_rT = (wx * a_fEdz - wz * a_fEdx) / c;
    // The small margin at both ends keeps a hit exactly on an end from being lost to rounding. It
    // also means an accepted t can be slightly below 0 or above 1.
    if (a_rT < -1e-5f || a_rT > 1.00001f)
    {
        return false;
    }
    a_rU = (wx * a_fDz - wz * a_fDx) / c;
    return a_rU >= -1e-5f && a_rU <= 1.00001f;
}

// Decides whether the edge's height at fraction u stops a body reaching from e to e + h. A plain
// edge counts unless it lies above the body's top; a wall counts when its span overlaps the
// body's. base is written even when the answer is false, and top is left alone for a plain edge.
inline bool Heights(SPlainEdges const& a_E, int i, float u, float e, float h, float& top, float& base)
{
    float const g = a_E.hs[i] * (1 - u) + a_E.he[i] * u;
    if (!a_E.kind[i])
    {
        base = e - g;
        return g <= e + h;
    }
    float const l = a_E.ws[i] * (1 - u) + a_E.we[i] * u, m = g + l;
    // A negative wall height hangs down from g, so the span is m to g instead of g to m. With g =
    // -0.3, l = 2, e = 0 and h = 1 the span is -0.3 to 1.7: it overlaps, top is 1.7 and base 0.3.
    bool const b = l < 0 ? (e <= g && e + h >= m) : (g <= e + h && e <= m);
    top = l < 0 ? g - e : m - e;
    base = l < 0 ? e - m : e - g;
    return b;
}

// Does the crossing and the slide for each step on the same scene as the service benchmark, with
// the edges copied to plain arrays.
void BM_HandWrittenEdgeLoop(benchmark::State& a_rState)
{
    SScene& s = Scene();
    static SPlainEdges e;
    auto const* pEdges = reinterpret_cast<SExtrapolated_Edge2D_Full_Infos const*>(s.m_Pad.data());
    // The copy is made before the timed loop, so changing the layout costs nothing in the
    // measurement.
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
                // t < best comes before the height test, so heights are worked out only for a hit
                // that could win. The start value 2 is above any t that Intersect accepts and so
                // also means "no hit".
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
                // An edge without length has no normal; skipping it avoids dividing by zero.
                if (len == 0.0f)
                {
                    continue;
                }
                // The normal is the edge direction turned a quarter and scaled to length 1: an
                // edge along (0, 2) gets (1, 0). It is kept in the arrays because the chosen
                // edge's normal is needed after the loop.
                e.nx[i] = e.dz[i] / len;
                e.nz[i] = -e.dx[i] / len;
                // A positive value puts the step's start behind the edge, on the side away from
                // the normal. Such an edge is passed through, so edges block from one side only.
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
                // p is how far the step's end lies past the line, plus the gap of 0.002. With
                // normal (1, 0), step (-2, 0) and best = 0.5 it is -2 * -0.5 + 0.002 = 1.002,
                // which sets the end 0.002 in front of the line. A negative p means the step
                // leaves the edge, and nothing is corrected.
                float const p = (e.nx[first] * dx + e.nz[first] * dz) * (best - 1) + 0.002f;
                if (p >= 0)
                {
                    float const len = std::sqrt(dx * dx + dz * dz);
                    // The stop correction is relative to the step's end. By default it undoes the
                    // whole step, for a contact too near the start to leave the gap.
                    float sx = -dx, sz = -dz;
                    if (best * len > 0.002f)
                    {
                        // Draws the end back to 0.002 before the contact. With len = 2 and best =
                        // 0.5, k = (1 - 2 - 0.002) / 2 = -0.501, so 0.998 of the 2 units are kept.
                        float const k = (best * len - len - 0.002f) / len;
                        sx = dx * k;
                        sz = dz * k;
                    }
                    // The second pass runs from the stop point p0 to the slid end q, so a slide
                    // along the first edge can still be halted by another.
                    float const p0x = ox + dx + sx, p0z = oz + dz + sz;
                    float const qx = ox + dx + p * e.nx[first], qz = oz + dz + p * e.nz[first];
                    float sBest = 2.0f;
                    for (int i = 0; i < c_iEdges; ++i)
                    {
                        float t, u;
                        // The first edge is left out, since the slide runs along it from just in
                        // front of it.
                        if (i != first && Intersect(p0x, p0z, qx - p0x, qz - p0z, e.ox[i], e.oz[i], e.dx[i], e.dz[i], t, u) &&
                            t < sBest && Heights(e, i, u, oy + dy * t, 1.0f, top, base))
                        {
                            sBest = t;
                        }
                    }
                    if (sBest < 2.0f)
                    {
                        // v is the length of the slide up to the second contact. It is cut by
                        // 0.002 to keep the gap, or given up for the plain stop correction when it
                        // is no longer than that.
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
            // top and base join the sum so that the height work also counts as used.
            fSum += cx + top + base;
        }
        benchmark::DoNotOptimize(fSum);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    a_rState.counters["allocations"] = double(lAllocations);
}
BENCHMARK(BM_HandWrittenEdgeLoop);

// ---- The slide with a radius ----------------------------------------------------------------

constexpr float c_fRadius = 0.5f;
constexpr float c_fBodyHeight = 1.0f;
// The gap left before a contact, equal to the 0.002 written out in the loop without a radius.
constexpr float c_fPush = 0.002f;

// Records as the radius collection leaves them: normals set, each edge's
// line moved out by the radius along its normal. Steps of up to 2 units
// among edges of up to 4: most steps meet an edge or a circle.
struct SRadiusScene
{
    SRadiusScene() : m_Pad(c_uScratchPadSize)
    {
        // This scene has its own seed and its own draws, so its figures belong to different edges
        // and steps from those of the scene without a radius.
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> pos(0.0f, 20.0f), len(-2.0f, 2.0f), step(-1.5f, 1.5f),
            height(-0.5f, 0.5f);
        auto* pEdges = reinterpret_cast<SExtrapolated_Edge2D_Full_Infos*>(m_Pad.data());
        for (int i = 0; i < c_iEdges; ++i)
        {
            SExtrapolated_Edge2D_Full_Infos& r = pEdges[i];
            r = {};
            r.m_fStartX = pos(rng);
            r.m_fStartZ = pos(rng);
            r.m_fDx = len(rng);
            r.m_fDz = len(rng);
            r.m_fEndX = r.m_fStartX + r.m_fDx;
            r.m_fEndZ = r.m_fStartZ + r.m_fDz;
            float const fLength = std::sqrt(r.m_fDx * r.m_fDx + r.m_fDz * r.m_fDz);
            // The normal must be set before the origin, which is moved along it. An edge along (0,
            // 2) has normal (1, 0), so its line moves by (0.5, 0). Start and end stay on the real
            // edge, because the end circles are centred there.
            r.m_fNormalX = r.m_fDz / fLength;
            r.m_fNormalZ = -r.m_fDx / fLength;
            r.m_fOriginX = r.m_fStartX + c_fRadius * r.m_fNormalX;
            r.m_fOriginZ = r.m_fStartZ + c_fRadius * r.m_fNormalZ;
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
            l.m_vDirection = {step(rng), 0.0f, step(rng)};
        }
    }
    std::vector<unsigned char> m_Pad;
    CKSrvCollision m_Service;
    CLine m_aSteps[c_iSteps];
};

// One scene for both radius benchmarks, built on first use, so that their counters describe the
// same steps.
SRadiusScene& RadiusScene()
{
    static SRadiusScene s_Scene;
    return s_Scene;
}

// Times the service's slide with a radius and also tallies its result codes, to show what mix of
// outcomes the timing covers.
void BM_RadiusSlide(benchmark::State& a_rState)
{
    SRadiusScene& s = RadiusScene();
    long lAllocations = 0;
    int aiResults[4] = {};
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        float fSum = 0.0f;
        for (CLine const& l : s.m_aSteps)
        {
            CSlideGroundEdgeDatasOut slide, stop;
            int const iResult = s.m_Service.SlideOnGroundEdges(l, c_fRadius, c_fBodyHeight, slide, &stop, nullptr, false);
            // The mask keeps the index within the four counters whatever code comes back.
            ++aiResults[iResult & 3];
            fSum += float(iResult) + slide.m_vCorrection.x + slide.m_vCorrection.z;
        }
        benchmark::DoNotOptimize(fSum);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    a_rState.counters["allocations"] = double(lAllocations);
    long const lSteps = aiResults[0] + aiResults[1] + aiResults[2] + aiResults[3];
    // Shares of all steps run, so they do not depend on the iteration count. The divisor falls
    // back to 1 when no step was counted.
    a_rState.counters["slid"] = double(aiResults[2]) / double(lSteps ? lSteps : 1);
    a_rState.counters["pushed out"] = double(aiResults[3]) / double(lSteps ? lSteps : 1);
}
BENCHMARK(BM_RadiusSlide);

struct SPlainRadiusEdges
{
    // ox and oz lie on the line moved out by the radius, while sx, sz, ex and ez are the real
    // ends. Mixing them up would shift the line or the circles by the radius.
    float ox[c_iEdges], oz[c_iEdges], dx[c_iEdges], dz[c_iEdges], nx[c_iEdges], nz[c_iEdges];
    float sx[c_iEdges], sz[c_iEdges], ex[c_iEdges], ez[c_iEdges];
    float hs[c_iEdges], he[c_iEdges], ws[c_iEdges], we[c_iEdges];
    unsigned char kind[c_iEdges];
};

// The rule of Heights, but with the edge and wall heights already worked out by the caller. That
// lets it serve a point along the line as well as an end circle, which uses the heights of its
// end.
inline bool HeightAt(unsigned char a_u8Kind, float g, float l, float e, float h, float& top, float& base)
{
    if (!a_u8Kind)
    {
        base = e - g;
        return g <= e + h;
    }
    float const m = g + l;
    bool const b = l < 0 ? (e <= g && e + h >= m) : (g <= e + h && e <= m);
    top = l < 0 ? g - e : m - e;
    base = l < 0 ? e - m : e - g;
    return b;
}

// The smaller root of the step against a circle within the step, if any.
inline bool Circle(float ox, float oz, float dx, float dz, float cx, float cz, float r, float& t)
{
    float const a = dx * dx + dz * dz;
    // A null step would make the quadratic's leading factor zero, and the roots divide by it.
    if (a == 0.0f)
    {
        return false;
    }
    // b and k complete a * t * t + b * t + k = 0 for the distance to the centre being r. From (0,
    // 0) along (2, 0) with centre (1.5, 0) and r = 0.5: a = 4, b = -6, k = 2, disc = 4, and the
    // roots are 1 and 0.5.
    float const px = ox - cx, pz = oz - cz, b = 2.0f * (dx * px + dz * pz), k = px * px + pz * pz - r * r;
    float const disc = b * b - 4.0f * a * k;
    if (disc < 0.0f)
    {
        return false;
    }
    float const root = std::sqrt(disc);
    float const t1 = (root - b) / (2.0f * a), t2 = (-b - root) / (2.0f * a);
    bool const b1 = t1 >= -1e-5f && t1 <= 1.00001f, b2 = t2 >= -1e-5f && t2 <= 1.00001f;
    // With both roots in range the entry point wins, 0.5 in that example. A start inside the
    // circle has its entry root behind it, so the exit root is taken if the step reaches it. With
    // neither in range t is still written, and only the return value tells.
    t = b1 && b2 ? std::min(t1, t2) : b2 ? t2 : t1;
    return b1 || b2;
}

// 0 none, 1 the moved line, 2 the end circle, 3 the start circle; h0 + hd t the body's height at t.
inline int Contact(SPlainRadiusEdges const& e, int i, float ox, float oz, float dx, float dz, float h0, float hd,
                   float& best, float& top, float& base)
{
    // Tries the moved line, then the end circle, then the start circle, and stops at the first one
    // hit nearer than best. best is lowered only on a contact, so calling this edge after edge
    // leaves the nearest one.
    float t, u;
    if (Intersect(ox, oz, dx, dz, e.ox[i], e.oz[i], e.dx[i], e.dz[i], t, u) && t < best)
    {
        float const g = e.hs[i] * (1 - u) + e.he[i] * u, l = e.kind[i] ? e.ws[i] * (1 - u) + e.we[i] * u : 0.0f;
        // A line hit that fails the height rule ends the test for this edge; its circles are not
        // tried.
        if (!HeightAt(e.kind[i], g, l, h0 + hd * t, c_fBodyHeight, top, base))
        {
            return 0;
        }
        best = t;
        return 1;
    }
    if (Circle(ox, oz, dx, dz, e.ex[i], e.ez[i], c_fRadius, t) && t < best)
    {
        if (!HeightAt(e.kind[i], e.he[i], e.we[i], h0 + hd * t, c_fBodyHeight, top, base))
        {
            return 0;
        }
        best = t;
        return 2;
    }
    if (Circle(ox, oz, dx, dz, e.sx[i], e.sz[i], c_fRadius, t) && t < best)
    {
        if (!HeightAt(e.kind[i], e.hs[i], e.ws[i], h0 + hd * t, c_fBodyHeight, top, base))
        {
            return 0;
        }
        best = t;
        return 3;
    }
    return 0;
}

// A null vector gives (0, 0) instead of a division by zero, and Inside checks for exactly that.
inline void UnitOf(float x, float z, float& a_rX, float& a_rZ)
{
    float const l = std::sqrt(x * x + z * z);
    a_rX = l > 0 ? x / l : 0.0f;
    a_rZ = l > 0 ? z / l : 0.0f;
}

// The deepest band or end circle holding the point: its push out (cx, cz).
inline bool Inside(SPlainRadiusEdges const& e, float qx, float qy, float qz, float& cx, float& cz, float& top,
                   float& base)
{
    // best starts below any possible depth. Once a band has been accepted, onSegment makes bands
    // outrank circles: further circles are skipped, and only a deeper band can replace it.
    float best = -3.4e38f;
    bool found = false, onSegment = false;
    float const r2 = c_fRadius * c_fRadius;
    for (int i = 0; i < c_iEdges; ++i)
    {
        // k is the distance from the point out to the moved line, from 0 on that line to the
        // radius on the real edge. For an edge at x = 0 with normal (1, 0) and a point at x = 0.2,
        // k = 0.5 - 0.2 = 0.3.
        float const k = (e.ox[i] - qx) * e.nx[i] + (e.oz[i] - qz) * e.nz[i];
        // Depth is compared only after a band was found, so the first band replaces an earlier
        // circle even if that circle was deeper.
        if (!(k >= 0.0f && k <= c_fRadius) || (onSegment && !(k > best)))
        {
            continue;
        }
        float const len2 = e.dx[i] * e.dx[i] + e.dz[i] * e.dz[i];
        // u is where the point falls along the edge. The -1 for an edge without length fails the
        // range test below and leaves that edge to its circles.
        float const u = len2 > 0 ? ((qx + k * e.nx[i] - e.ox[i]) * e.dx[i] + (qz + k * e.nz[i] - e.oz[i]) * e.dz[i]) / len2
                                 : -1.0f;
        if (u >= 0.0f && u <= 1.0f)
        {
            float const g = e.hs[i] * (1 - u) + e.he[i] * u, l = e.kind[i] ? e.ws[i] * (1 - u) + e.we[i] * u : 0.0f;
            if (HeightAt(e.kind[i], g, l, qy, c_fBodyHeight, top, base))
            {
                // Pushes out to the moved line and the gap beyond it: k = 0.3 gives 0.302, taking
                // x = 0.2 to 0.502.
                cx = (k + c_fPush) * e.nx[i];
                cz = (k + c_fPush) * e.nz[i];
                found = onSegment = true;
                best = k;
                continue;
            }
        }
        if (onSegment)
        {
            continue;
        }
        float const exq = qx - e.ex[i], ezq = qz - e.ez[i], sxq = qx - e.sx[i], szq = qz - e.sz[i];
        float const end2 = exq * exq + ezq * ezq, start2 = sxq * sxq + szq * szq;
        bool bEnd = false;
        if (end2 <= r2)
        {
            // When both circles hold the point the nearer centre is used, and the end wins a tie.
            bEnd = !(start2 <= r2 && start2 < end2);
        }
        else if (!(start2 <= r2))
        {
            continue;
        }
        // Depth in a circle is the radius less the distance to its centre: at distance 0.3 it is
        // 0.2, and the push is 0.202.
        float const depth = c_fRadius - std::sqrt(bEnd ? end2 : start2);
        if (!(depth > best) || !HeightAt(e.kind[i], bEnd ? e.he[i] : e.hs[i], bEnd ? e.we[i] : e.ws[i], qy,
                                         c_fBodyHeight, top, base))
        {
            continue;
        }
        float nx, nz;
        UnitOf(bEnd ? exq : sxq, bEnd ? ezq : szq, nx, nz);
        // A point exactly on the edge's end gives no direction to push in, so the edge's normal is
        // used.
        if (nx == 0.0f && nz == 0.0f)
        {
            nx = e.nx[i];
            nz = e.nz[i];
        }
        cx = (depth + c_fPush) * nx;
        cz = (depth + c_fPush) * nz;
        found = true;
        best = depth;
    }
    return found;
}

// Follows each step through the same stages on plain arrays: start inside, first contact, stop,
// slide, second contact, final inside test. Every path adds to exactly one result counter.
void BM_HandWrittenRadiusSlide(benchmark::State& a_rState)
{
    SRadiusScene& s = RadiusScene();
    static SPlainRadiusEdges e;
    auto const* pEdges = reinterpret_cast<SExtrapolated_Edge2D_Full_Infos const*>(s.m_Pad.data());
    for (int i = 0; i < c_iEdges; ++i)
    {
        SExtrapolated_Edge2D_Full_Infos const& r = pEdges[i];
        e.ox[i] = r.m_fOriginX;
        e.oz[i] = r.m_fOriginZ;
        e.dx[i] = r.m_fDx;
        e.dz[i] = r.m_fDz;
        // Unlike in the loop without a radius, the normals are copied, since these records already
        // carry them.
        e.nx[i] = r.m_fNormalX;
        e.nz[i] = r.m_fNormalZ;
        e.sx[i] = r.m_fStartX;
        e.sz[i] = r.m_fStartZ;
        e.ex[i] = r.m_fEndX;
        e.ez[i] = r.m_fEndZ;
        e.hs[i] = r.m_fStartHeight;
        e.he[i] = r.m_fEndHeight;
        e.ws[i] = r.m_fStartWallHeight;
        e.we[i] = r.m_fEndWallHeight;
        e.kind[i] = r.m_ui8Kind;
    }
    long lAllocations = 0;
    int aiResults[4] = {};
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        float fSum = 0.0f;
        for (CLine const& l : s.m_aSteps)
        {
            float const ox = l.m_vOrigin.x, oy = l.m_vOrigin.y, oz = l.m_vOrigin.z;
            float const dx = l.m_vDirection.x, dy = l.m_vDirection.y, dz = l.m_vDirection.z;
            float top = 0, base = 0, cx = 0, cz = 0;
            int iResult = 0;
            // Standing in a band and stepping further in.
            if (Inside(e, ox, oy, oz, cx, cz, top, base) && cx * dx + cz * dz < 0.0f)
            {
                // The correction is measured from the step's end, so the step is taken off the
                // push: the body ends at its start plus the push, coded as result 3.
                fSum += 3.0f + cx - dx + cz - dz;
                ++aiResults[3];
                continue;
            }
            float best = 2.0f;
            int first = -1, kind = 0;
            for (int i = 0; i < c_iEdges; ++i)
            {
                // The side test uses the real edge's start, not the moved origin, so a body
                // already within the band still counts as in front.
                if ((e.sx[i] - ox) * e.nx[i] + (e.sz[i] - oz) * e.nz[i] > 0.0f)
                {
                    continue;
                }
                // Contact lowers best itself, so the last edge to report a contact is the nearest
                // one.
                if (int const k = Contact(e, i, ox, oz, dx, dz, oy, dy, best, top, base))
                {
                    first = i;
                    kind = k;
                }
            }
            if (first < 0)
            {
                // With nothing in the way the step's end can still lie within a band or circle,
                // and is then pushed out.
                iResult = Inside(e, ox + dx, oy + dy, oz + dz, cx, cz, top, base) ? 3 : 0;
                ++aiResults[iResult];
                fSum += float(iResult) + cx + cz;
                continue;
            }
            float nx = e.nx[first], nz = e.nz[first];
            if (kind != 1)
            {
                // On a circle the surface faces away from its centre, so the normal runs from that
                // edge end to the contact point.
                UnitOf(ox + dx * best - (kind == 2 ? e.ex[first] : e.sx[first]),
                       oz + dz * best - (kind == 2 ? e.ez[first] : e.sz[first]), nx, nz);
            }
            float const p = (nx * dx + nz * dz) * (best - 1.0f) + c_fPush;
            if (p < 0.0f)
            {
                bool const bStart = Inside(e, ox, oy, oz, cx, cz, top, base) && cx * dx + cz * dz < 0.0f;
                iResult = bStart || Inside(e, ox + dx, oy + dy, oz + dz, cx, cz, top, base) ? 3 : 0;
                ++aiResults[iResult];
                fSum += float(iResult) + cx + cz;
                continue;
            }
            // The stop result, then the slide from it.
            float const len = std::sqrt(dx * dx + dz * dz);
            float stopX = -dx, stopZ = -dz;
            if (best * len > c_fPush)
            {
                float const k = (best * len - len - c_fPush) / len;
                stopX = dx * k;
                stopZ = dz * k;
            }
            float const endX = ox + dx, endY = oy + dy, endZ = oz + dz;
            float const p0x = endX + stopX, p0z = endZ + stopZ, sx = p * nx, sz = p * nz;
            float const slx = endX + sx - p0x, slz = endZ + sz - p0z;
            // The slide starts at the body's height at the first contact and climbs or falls to
            // the step's end height over its length.
            float const h0 = oy + dy * best;
            float sBest = 2.0f;
            for (int i = 0; i < c_iEdges; ++i)
            {
                if (i != first)
                {
                    // The return value is not needed: sBest staying at 2 already says that nothing
                    // stopped the slide.
                    Contact(e, i, p0x, p0z, slx, slz, h0, endY - h0, sBest, top, base);
                }
            }
            if (sBest >= 2.0f)
            {
                // A free slide still has its end tested, since the slid point may lie inside
                // another edge's band or circle. The push is then added to the slide.
                iResult = Inside(e, endX + sx, endY, endZ + sz, cx, cz, top, base) ? 3 : 2;
                ++aiResults[iResult];
                fSum += float(iResult) + cx + sx + cz + sz;
                continue;
            }
            float const vx = sBest * slx, vz = sBest * slz, v = std::sqrt(vx * vx + vz * vz);
            if (v > c_fPush)
            {
                // Keeps the slide up to the gap before the second contact: v = 0.5 gives k = 0.498
                // / 0.5 = 0.996.
                float const k = (v - c_fPush) / v, px = p0x + vx * k, pz = p0z + vz * k;
                iResult = Inside(e, px, endY, pz, cx, cz, top, base) ? 3 : 2;
                ++aiResults[iResult];
                fSum += float(iResult) + cx + px - endX + cz + pz - endZ;
                continue;
            }
            // The slide is too short to leave the gap, so the stop correction stands, and the
            // inside test is made at the step's start.
            iResult = Inside(e, ox, oy, oz, cx, cz, top, base) ? 3 : 2;
            ++aiResults[iResult];
            fSum += float(iResult) + cx + stopX + cz + stopZ;
        }
        benchmark::DoNotOptimize(fSum);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    a_rState.counters["allocations"] = double(lAllocations);
    long const lSteps = aiResults[0] + aiResults[1] + aiResults[2] + aiResults[3];
    // The same shares as in BM_RadiusSlide, so the two reports can be compared for outcomes as
    // well as time. Nothing here checks that they agree.
    a_rState.counters["slid"] = double(aiResults[2]) / double(lSteps ? lSteps : 1);
    a_rState.counters["pushed out"] = double(aiResults[3]) / double(lSteps ? lSteps : 1);
}
BENCHMARK(BM_HandWrittenRadiusSlide);
}  // namespace
