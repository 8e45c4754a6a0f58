// Parameter lookups by id (after the index rebuild) beside std::lower_bound
// over the same sorted {id, parameter} pairs, for hits and for misses.
#include "Common/Render/qShaderParamSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Holds the same parameters twice, once in the set and once as sorted pairs, so both searches
// answer the same question. The pairs keep the raw pointers that AddParamFloat returned.
struct SFixture
{
    qCShaderParamSet m_oSet;
    std::vector<std::pair<unsigned int, qIShaderParam*>> m_vPairs;
    std::vector<qCGfxId> m_vHits;
    std::vector<qCGfxId> m_vMisses;

    // Needs a_uCount of at least 1, because the last line probes m_vHits[0].
    explicit SFixture(unsigned int a_uCount)
    {
        for (unsigned int i = 0; i < a_uCount; ++i)
        {
            const std::string s = "u_param" + std::to_string(i);
            qCGfxId oId{qCTStr<char>(s.c_str())};
            m_vPairs.emplace_back(oId.m_uId, m_oSet.AddParamFloat(oId));
            m_vHits.push_back(oId);
            const std::string sMiss = "u_absent" + std::to_string(i);
            m_vMisses.push_back(qCGfxId(qCTStr<char>(sMiss.c_str())));
        }
        // std::lower_bound needs the pairs ascending by id, under the same comparison that the
        // search uses. The probe lists are left alone and keep the order of the names.
        std::sort(m_vPairs.begin(), m_vPairs.end(),
                  [](auto const& a, auto const& b) { return a.first < b.first; });
        m_oSet._FindParam(m_vHits[0]);      // the rebuild happens here, not in the loop
    }
};

// a_bHit picks the probe list: ids that were added to the set, or ids made from the "u_absent"
// names that were not. The fixture is built before the timed loop.
void BM_qCShaderParamSet_FindParam(benchmark::State& a_oState, bool a_bHit)
{
    SFixture oFixture(static_cast<unsigned int>(a_oState.range(0)));
    std::vector<qCGfxId> const& rvProbes = a_bHit ? oFixture.m_vHits : oFixture.m_vMisses;
    size_t i = 0;
    for (auto _ : a_oState)
    {
        benchmark::DoNotOptimize(oFixture.m_oSet._FindParam(rvProbes[i]));
        // Wraps by comparison instead of a division: with 8 probes i runs 0 to 7 and returns to 0.
        // BM_std_lower_bound steps the same way, so this cost is equal on both sides.
        i = i + 1 == rvProbes.size() ? 0 : i + 1;
    }
}

void BM_std_lower_bound(benchmark::State& a_oState, bool a_bHit)
{
    SFixture oFixture(static_cast<unsigned int>(a_oState.range(0)));
    std::vector<qCGfxId> const& rvProbes = a_bHit ? oFixture.m_vHits : oFixture.m_vMisses;
    auto const& rvPairs = oFixture.m_vPairs;
    size_t i = 0;
    for (auto _ : a_oState)
    {
        const unsigned int uId = rvProbes[i].m_uId;
        auto it = std::lower_bound(rvPairs.begin(), rvPairs.end(), uId,
                                   [](auto const& a, unsigned int u) { return a.first < u; });
        // lower_bound gives the first pair whose id is not below uId. For a miss that is either
        // the end, which must be ruled out before reading it, or a pair with a larger id, which
        // the equality test turns into null.
        benchmark::DoNotOptimize(it != rvPairs.end() && it->first == uId ? it->second : nullptr);
        i = i + 1 == rvProbes.size() ? 0 : i + 1;
    }
}
} // namespace

BENCHMARK_CAPTURE(BM_qCShaderParamSet_FindParam, hit, true)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_std_lower_bound, hit, true)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_qCShaderParamSet_FindParam, miss, false)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_std_lower_bound, miss, false)->Arg(8)->Arg(32)->Arg(128);
