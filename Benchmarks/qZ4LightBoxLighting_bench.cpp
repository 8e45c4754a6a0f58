// Light-box lighting of 500 sampling boxes among 300 light boxes, beside a
// hand-written loop over flat arrays doing the same required work: each
// overlap volume, the eleven occlusion buckets, the weighted sums per light
// slot from the highest level down and the three directional lights written.
// Both count the program's allocations over the timed loop: none is expected.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Common/Render/qRenderLight.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4LightBlocGo.h"

namespace
{
constexpr unsigned int c_uSamplings = 500;
constexpr unsigned int c_uLightBoxes = 300;
constexpr unsigned int c_uLevels = 11;

// A fixed pseudo-random sequence, so both loops see the same scene.
struct SRandom
{
    uint32_t m_u = 12345u;
    float Next(float a_fMin, float a_fMax)
    {
        // The multiplication wraps modulo 2^32, which is defined for unsigned values. The top 24
        // bits divided by 2^24 give a fraction from 0 to just under 1, and 24 bits fit a float
        // exactly.
        m_u = m_u * 1664525u + 1013904223u;
        return a_fMin + (a_fMax - a_fMin) * float(m_u >> 8) / float(1u << 24);
    }
};

struct SScene
{
    SScene()
    {
        SRandom r;
        for (unsigned int u = 0; u < c_uLightBoxes; ++u)
        {
            qCZ4LightBlocGo* const p = new qCZ4LightBlocGo;
            qCVec3 const vHalf(r.Next(2.0f, 20.0f), r.Next(2.0f, 10.0f), r.Next(2.0f, 20.0f));
            p->SetLocalBox(qCBox3(-vHalf, vHalf));
            p->SetInitialPos(qCVec3(r.Next(-100.0f, 100.0f), r.Next(0.0f, 10.0f), r.Next(-100.0f, 100.0f)));
            // The cast truncates, so values up to 10.99 give the levels 0 to 10, one for each of
            // the c_uLevels buckets.
            p->m_uOcclusionLevel = unsigned(r.Next(0.0f, 10.99f));
            for (unsigned int n = 0; n < 3; ++n)
                p->SetLightConfig({qCColor(r.Next(0, 1), r.Next(0, 1), r.Next(0, 1), r.Next(0.2f, 1.0f)),
                                   qCVec3(r.Next(-1, 1), r.Next(-1, 1), r.Next(-1, 1))},
                                  n);
            m_vpBoxes.AddParam(p);
            // This second list is the one the destructor deletes from; m_vpBoxes is the form the
            // lighting call takes.
            m_vpOwned.push_back(p);
        }
        for (unsigned int u = 0; u < c_uSamplings; ++u)
        {
            qCVec3 const vCentre(r.Next(-100.0f, 100.0f), r.Next(0.0f, 10.0f), r.Next(-100.0f, 100.0f));
            qCVec3 const vHalf(r.Next(0.3f, 2.0f), r.Next(0.5f, 2.0f), r.Next(0.3f, 2.0f));
            m_vSamplings.push_back(qCBox3(vCentre - vHalf, vCentre + vHalf));
        }
        m_oSettings.m_afSpecularIntensity[1] = 0.5f;
    }
    ~SScene()
    {
        for (qCZ4LightBlocGo* p : m_vpOwned)
            delete p;
    }
    qCTVector<qCZ4LightBlocGo*> m_vpBoxes;
    std::vector<qCZ4LightBlocGo*> m_vpOwned;
    std::vector<qCBox3> m_vSamplings;
    qCZ4DynamicLightSettings m_oSettings;
};

SScene& Scene()
{
    // Built on the first call and then shared, so both benchmarks light the same boxes and no
    // timed loop pays for the construction.
    static SScene s_Scene;
    return s_Scene;
}

void BM_LightBoxLighting(benchmark::State& a_rState)
{
    SScene& s = Scene();
    // One config serves all samplings and is made before the loop, so its own construction stays
    // out of the allocation count.
    qCRenderLightConfig oConfig(4);
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        unsigned int uLights = 0;
        for (qCBox3 const& b : s.m_vSamplings)
        {
            qZ4ComputeLightBoxLighting(b, b.GetCenter(), s.m_vpBoxes, s.m_oSettings, oConfig);
            uLights += oConfig.m_uDirectionalCount;
        }
        benchmark::DoNotOptimize(uLights);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    // The counter is the total over all iterations, not a mean per iteration.
    a_rState.counters["allocations"] = double(lAllocations);
}
BENCHMARK(BM_LightBoxLighting);

// ---- The hand-written loop over flat arrays -----------------------------------------------

struct SFlat
{
    explicit SFlat(SScene const& a_ro)
    {
        for (unsigned int u = 0; u < c_uLightBoxes; ++u)
        {
            qCZ4LightBlocGo const& ro = *a_ro.m_vpBoxes[u];
            qCBox3 const b = ro.GetWorldBox();
            // Minimum corner first, then maximum: FlatLighting relies on this order when it
            // subtracts element k from element k + 3.
            float const af[6] = {b.m_v3Min.m_fX, b.m_v3Min.m_fY, b.m_v3Min.m_fZ, b.m_v3Max.m_fX, b.m_v3Max.m_fY, b.m_v3Max.m_fZ};
            for (unsigned int k = 0; k < 6; ++k)
                box[u][k] = af[k];
            level[u] = ro.GetOcclusionBucket();
            for (unsigned int n = 0; n < 3; ++n)
            {
                qSLightConfig const& l = ro.GetLightConfig(n);
                float const ac[7] = {l.m_cColor.m_fR, l.m_cColor.m_fG, l.m_cColor.m_fB, l.m_cColor.m_fA,
                                     l.m_vDirection.m_fX, l.m_vDirection.m_fY, l.m_vDirection.m_fZ};
                for (unsigned int k = 0; k < 7; ++k)
                    light[u][n][k] = ac[k];
            }
        }
    }
    float box[c_uLightBoxes][6];
    unsigned int level[c_uLightBoxes];
    float light[c_uLightBoxes][3][7];   // r, g, b, a, dx, dy, dz
};

struct SFlatLight
{
    float m_af[7];                      // colour, normalised direction
    float m_fAmbient, m_fDiffuse, m_fSpecular;
};

// Lights one sampling box, given as six floats in the order of SFlat::box. The lights found are
// packed at the front of a_pOut, which needs room for three, and their number is returned; entries
// past it keep their old content.
unsigned int FlatLighting(SFlat const& f, float const* s, qCZ4DynamicLightSettings const& a_roSettings, SFlatLight* a_pOut)
{
    float sums[c_uLevels][3][8] = {};   // colour, direction, weight
    float const fVolume = (s[3] - s[0]) * (s[4] - s[1]) * (s[5] - s[2]);
    // Written as a negated comparison so that a NaN volume is rejected along with zero and
    // negative ones. The volume is a divisor below.
    if (!(fVolume > 0.0f))
        return 0;
    for (unsigned int u = 0; u < c_uLightBoxes; ++u)
    {
        float const* w = f.box[u];
        if (!((w[3] - w[0]) * (w[4] - w[1]) * (w[5] - w[2]) > 0.0f))
            continue;
        float const x = std::fmin(w[3], s[3]) - std::fmax(w[0], s[0]);
        float const y = std::fmin(w[4], s[4]) - std::fmax(w[1], s[1]);
        float const z = std::fmin(w[5], s[5]) - std::fmax(w[2], s[2]);
        // Each axis is tested by itself: with two negative extents the product would be positive
        // and a disjoint box would count as an overlap.
        if (!(x > 0.0f && y > 0.0f && z > 0.0f))
            continue;
        // The share of the sampling box that is covered. A 2 x 2 x 2 sampling box overlapped by 1
        // x 2 x 2 gives 4 / 8 = 0.5, and a light of alpha 0.8 then weighs 0.4.
        float const fCover = x * y * z / fVolume;
        for (unsigned int n = 0; n < 3; ++n)
        {
            float const* l = f.light[u][n];
            float const fW = l[3] * fCover;
            float* const p = sums[f.level[u]][n];
            for (unsigned int k = 0; k < 7; ++k)
                p[k] += l[k] * fW;
            p[7] += fW;
        }
    }
    unsigned int uCount = 0;
    for (unsigned int n = 0; n < 3; ++n)
    {
        float fTotal = 0.0f, c[7] = {};
        // Runs from level 10 down to 0 and stops once the slot has a full weight of 1, so lower
        // levels only fill what higher ones left. The decrement inside the test lets an unsigned
        // index reach 0.
        for (unsigned int l = c_uLevels; l-- > 0 && fTotal < 1.0f;)
        {
            float const* p = sums[l][n];
            if (!(p[7] > 0.0f))
                continue;
            // Dividing by p[7] turns the level's sums into an average, which then counts for at
            // most the weight still free. With 0.4 at level 10 and 0.9 at level 7, the shares are
            // 0.4 and 0.6, and the levels below add nothing.
            float const fS = std::fmin(1.0f - fTotal, p[7]);
            for (unsigned int k = 0; k < 7; ++k)
                c[k] += p[k] * fS / p[7];
            fTotal += fS;
        }
        float const fLength2 = c[4] * c[4] + c[5] * c[5] + c[6] * c[6];
        // Directions can cancel out, so a slot needs a usable length as well as some weight; this
        // also guards the inverse square root below. A dropped slot leaves no gap, because uCount
        // moves only for lights that are kept.
        if (!(fTotal > 0.0f) || !(fLength2 > 3e-6f))
            continue;
        SFlatLight& o = a_pOut[uCount++];
        float const fInv = 1.0f / std::sqrt(fLength2);
        // The colour is not divided by fTotal, so a slot covered to 0.4 in all gives a light with
        // 0.4 of the average colour.
        for (unsigned int k = 0; k < 4; ++k)
            o.m_af[k] = c[k];
        for (unsigned int k = 4; k < 7; ++k)
            o.m_af[k] = c[k] * fInv;
        // Read by slot n and not by output position, so each light keeps its slot's intensities
        // when an earlier slot was dropped.
        o.m_fAmbient = a_roSettings.m_afAmbientIntensity[n];
        o.m_fDiffuse = a_roSettings.m_afDiffuseIntensity[n];
        o.m_fSpecular = a_roSettings.m_afSpecularIntensity[n];
    }
    return uCount;
}

void BM_FlatLightBoxLoop(benchmark::State& a_rState)
{
    SScene& s = Scene();
    // Static because the library may call this function several times to settle the iteration
    // count; the arrays are then filled once and stay off the stack.
    static SFlat const s_Flat(s);
    std::vector<float> vSamplings;
    for (qCBox3 const& b : s.m_vSamplings)
        vSamplings.insert(vSamplings.end(), {b.m_v3Min.m_fX, b.m_v3Min.m_fY, b.m_v3Min.m_fZ, b.m_v3Max.m_fX,
                                             b.m_v3Max.m_fY, b.m_v3Max.m_fZ});
    SFlatLight aOut[3];
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        unsigned int uLights = 0;
        for (unsigned int u = 0; u < c_uSamplings; ++u)
        {
            uLights += FlatLighting(s_Flat, &vSamplings[u * 6], s.m_oSettings, aOut);
            // Forces the lights to be really written for each sampling box; otherwise the compiler
            // could drop writes nobody reads.
            benchmark::DoNotOptimize(aOut);
        }
        benchmark::DoNotOptimize(uLights);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    a_rState.counters["allocations"] = double(lAllocations);
}
BENCHMARK(BM_FlatLightBoxLoop);
} // namespace
