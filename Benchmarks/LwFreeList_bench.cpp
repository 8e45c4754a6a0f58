// Scene-library free lists (engine flags 0: the real pools) against malloc and
// free, allocating a batch of fixed-size records and freeing it again.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "SceneLib/Lw.h"

namespace {

constexpr LwInt32 c_iEntrySize = 64;
constexpr LwInt32 c_iEntriesPerBlock = 64;

// Ties engine start and stop to a scope. The benchmark declares it first, so it is destroyed last,
// after LwFreeListDestroy has run.
struct EngineWithFreeLists {
    EngineWithFreeLists() { LwEngineInit(nullptr, 0, 0); }
    ~EngineWithFreeLists() { LwEngineTerm(); }
};

void BM_LwFreeList(benchmark::State &state) {
    EngineWithFreeLists engine;
    LwFreeList *pList = _lwFreeListCreate(c_iEntrySize, c_iEntriesPerBlock, 8, 0x30000, __FILE__, __LINE__);
    // Sized before the timed loop, so the vector's own allocation is not measured. An argument of
    // 64 equals one block's entry count, and 1024 equals sixteen blocks' worth.
    std::vector<void *> entries(size_t(state.range(0)));
    for (auto _ : state) {
        for (void *&p : entries) {
            p = LwFreeListAlloc(pList, 0x30000);
        }
        benchmark::DoNotOptimize(entries.data());
        // Entries go back in the order they were taken, oldest first, and BM_Malloc frees in the
        // same order so that both sides see one pattern.
        for (void *p : entries) {
            LwFreeListFree(pList, p);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    LwFreeListDestroy(pList);
}

void BM_Malloc(benchmark::State &state) {
    std::vector<void *> entries(size_t(state.range(0)));
    for (auto _ : state) {
        for (void *&p : entries) {
            p = malloc(c_iEntrySize);
        }
        benchmark::DoNotOptimize(entries.data());
        for (void *p : entries) {
            free(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_LwFreeList)->Arg(1)->Arg(64)->Arg(1024);
BENCHMARK(BM_Malloc)->Arg(1)->Arg(64)->Arg(1024);
