// Shared-string interning beside std::unordered_set<std::string>: looking up
// texts already interned (the common case) and interning fresh ones.
#include "Common/Kernel/qSharedString.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
constexpr int c_iNames = 1000;

// The fixed seed gives every benchmark the same 1,000 texts. The closing index makes each text
// distinct even when the random folder number repeats, so no name is a duplicate of another.
std::vector<std::string> MakeNames()
{
    std::vector<std::string> v;
    std::mt19937 oRandom(3);
    for (int i = 0; i < c_iNames; ++i)
        v.push_back("Data/Levels/" + std::to_string(oRandom() % 100000) + "/object_" + std::to_string(i));
    return v;
}

// With is_transparent here and std::equal_to<> as the comparison, find accepts a string_view
// directly. Without both, each lookup would first have to build a std::string.
struct qSTransparentHash
{
    using is_transparent = void;
    size_t operator()(std::string_view a_s) const { return std::hash<std::string_view>()(a_s); }
};
using qCStdSet = std::unordered_set<std::string, qSTransparentHash, std::equal_to<>>;

void BM_qCTSharedString_InternHits(benchmark::State& a_oState)
{
    const std::vector<std::string> vNames = MakeNames();
    // Keeps one holder per name alive through the timed loop, so each lookup meets a text that is
    // already interned.
    std::vector<std::unique_ptr<qCTSharedString<char>>> vKept;
    for (const std::string& s : vNames)
        vKept.push_back(std::make_unique<qCTSharedString<char>>(qCTStr<char>(s)));
    size_t i = 0;
    for (auto _ : a_oState)
    {
        // The object dies at the end of each iteration, so the measured time covers both taking
        // and releasing the shared string.
        const qCTSharedString<char> o{qCTStr<char>(vNames[i])};
        benchmark::DoNotOptimize(o.m_sz);
        i = i + 1 == vNames.size() ? 0 : i + 1;
    }
}

void BM_std_unordered_set_InternHits(benchmark::State& a_oState)
{
    const std::vector<std::string> vNames = MakeNames();
    qCStdSet oSet(vNames.begin(), vNames.end());
    size_t i = 0;
    for (auto _ : a_oState)
    {
        const std::string_view sv = vNames[i];
        auto it = oSet.find(sv);
        // Not taken here, since the set was filled from the same names; it completes the
        // find-or-insert that interning stands for.
        if (it == oSet.end())
            it = oSet.emplace(sv).first;
        benchmark::DoNotOptimize(it->data());
        i = i + 1 == vNames.size() ? 0 : i + 1;
    }
}

void BM_qCTSharedString_InternFresh(benchmark::State& a_oState)
{
    const std::vector<std::string> vNames = MakeNames();
    std::vector<std::unique_ptr<qCTSharedString<char>>> vKept;
    vKept.reserve(vNames.size());
    for (auto _ : a_oState)
    {
        for (const std::string& s : vNames)
            vKept.push_back(std::make_unique<qCTSharedString<char>>(qCTStr<char>(s)));
        // Destroys the 1,000 holders inside the timed loop, so release is measured along with
        // creation. The vector keeps its reserved capacity, so later passes do not grow it.
        vKept.clear();
    }
    a_oState.SetItemsProcessed(int64_t(a_oState.iterations()) * c_iNames);
}

void BM_std_unordered_set_InternFresh(benchmark::State& a_oState)
{
    const std::vector<std::string> vNames = MakeNames();
    std::vector<const std::string*> vKept;
    vKept.reserve(vNames.size());
    for (auto _ : a_oState)
    {
        // Built and destroyed in each iteration, so every pass starts with an empty set and pays
        // for freeing it, as the clear does in the benchmark above.
        qCStdSet oSet;
        // An unordered_set does not move its elements when it rehashes, so these addresses stay
        // valid while oSet lives. The clear below drops them before the set goes.
        for (const std::string& s : vNames)
            vKept.push_back(&*oSet.emplace(s).first);
        vKept.clear();
    }
    a_oState.SetItemsProcessed(int64_t(a_oState.iterations()) * c_iNames);
}
} // namespace

BENCHMARK(BM_qCTSharedString_InternHits);
BENCHMARK(BM_std_unordered_set_InternHits);
BENCHMARK(BM_qCTSharedString_InternFresh);
BENCHMARK(BM_std_unordered_set_InternFresh);
