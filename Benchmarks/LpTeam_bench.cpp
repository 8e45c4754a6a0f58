// A clone-manager frame on a team of 500 players with 4 bone-attached slots
// each, a tenth of them changing activity every frame (lock, activity,
// unlock, render with flags 14), beside a plain loop that builds the same
// (matrix, player) lists per element into reused vectors and sets the same
// render flags. The team side must not allocate once running.
#include <benchmark/benchmark.h>

#include <vector>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpWorld.h"

namespace {

// 50 players change per frame, so ten frames go through all 500 and twenty bring each back to its
// first state.
constexpr LwUInt32 kPlayers = 500, kSlots = 4, kElements = 4, kChanging = kPlayers / 10;

// Builds a dictionary of four one-triangle elements and a team in which every player shows all
// four. Only odd players start active, which gives 250 items per element.
struct TeamBench {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    LpTeamDictionary *m_pDict = nullptr;
    LpTeam *m_pTeam = nullptr;
    TeamBench() {
        LpWorldPluginAttach();
        LpSkinPluginAttach();
        LpHAnimPluginAttach();
        LpMatFXPluginAttach();
        LpTeamPluginAttach();
        m_engine.Open();
        m_engine.Start();
        m_pDict = LpTeamDictionaryCreate(kElements);
        for (LwUInt32 e = 0; e < kElements; ++e) {
            LpAtomic *pAtomic = LpAtomicCreate();
            LpGeometry *pGeometry = LpGeometryCreate(3, 1, 0);
            LpAtomicSetGeometry(pAtomic, pGeometry, 0);
            LpGeometryDestroy(pGeometry);
            LwFrame *pFrame = LwFrameCreate();
            // The ID goes on the frame, and the frame on the atomic, before SetElement takes the
            // atomic in; afterwards the atomic and frame are detached and destroyed, while the
            // dictionary stays in use.
            LpHAnimFrameSetID(pFrame, LwInt32(e));
            LpAtomicSetFrame(pAtomic, pFrame);
            LpTeamDictionarySetElement(m_pDict, pAtomic, lpTEAMELEMENTSTATIC, e);
            LpAtomicSetFrame(pAtomic, nullptr);
            LpAtomicDestroy(pAtomic);
            LwFrameDestroy(pFrame);
        }
        m_pTeam = LpTeamCreate(kPlayers, kSlots);
        LpTeamSetDictionary(m_pTeam, m_pDict);
        for (LwUInt32 p = 0; p < kPlayers; ++p) {
            LpTeamPlayer *pPlayer = LpTeamGetPlayer(m_pTeam, p);
            LpTeamPlayerSetHierarchyFrame(pPlayer, LwFrameCreate());
            for (LwUInt32 s = 0; s < kSlots; ++s) {
                LpTeamPlayerSetElement(pPlayer, s, LwInt32(s));
            }
            if (p % 2) {
                LpTeamPlayerSetActivity(pPlayer, 1);
            }
        }
        LpTeamUnlock(m_pTeam);
    }
    // The team goes before the dictionary it was set to use. Both go while the engine is still up,
    // since members are destroyed after this body.
    ~TeamBench() {
        LpTeamDestroy(m_pTeam);
        LpTeamDictionaryDestroy(m_pDict);
    }
};

void TeamFrame(benchmark::State &state) {
    TeamBench bench;
    LwUInt32 uFrame = 0;
    size_t uBefore = 0;
    bool bCounting = false;
    for (auto _ : state) {
        LpTeamLock(bench.m_pTeam, 2);
        for (LwUInt32 i = 0; i < kChanging; ++i) {
            // Frame 3 changes players 150 to 199, and frame 10 wraps back to player 0.
            LpTeamPlayer *pPlayer = LpTeamGetPlayer(bench.m_pTeam, (uFrame * kChanging + i) % kPlayers);
            LpTeamPlayerSetActivity(pPlayer, LpTeamPlayerGetActivity(pPlayer) ? 0 : 1);
        }
        LpTeamUnlock(bench.m_pTeam);
        LpTeamRender(bench.m_pTeam, 14);
        benchmark::DoNotOptimize(bench.m_pTeam->staticGroups[0].items);
        ++uFrame;
        // The baseline is read after the first frame, so allocations made while the lists first
        // grow are not counted.
        if (!bCounting) {
            uBefore = LwTestMemory::s_Requests.size();
            bCounting = true;
        }
    }
    // This is reported as a counter and does not fail the run, so a value above zero has to be
    // noticed in the output.
    state.counters["allocations"] = double(LwTestMemory::s_Requests.size() - uBefore);
}
BENCHMARK(TeamFrame);

// The same lists built directly from flat arrays.
void PlainLists(benchmark::State &state) {
    // Bit 0 of flags means active, and bit 1 is set when the player was drawn in the last frame.
    struct Player {
        LwMatrix matrix;
        int flags = 0;
        int clip = 0;
        LwInt32 elements[kSlots];
    };
    std::vector<Player> players(kPlayers);
    for (LwUInt32 p = 0; p < kPlayers; ++p) {
        players[p].flags = p % 2;
        for (LwUInt32 s = 0; s < kSlots; ++s) {
            players[p].elements[s] = LwInt32(s);
        }
    }
    std::vector<std::vector<TeamRenderItem>> lists(kElements);
    for (auto &list : lists) {
        // Each player's slots name four different elements, so a list gets at most one item per
        // player and push_back does not reallocate.
        list.reserve(kPlayers);
    }
    LwUInt32 uFrame = 0;
    for (auto _ : state) {
        for (LwUInt32 i = 0; i < kChanging; ++i) {
            players[(uFrame * kChanging + i) % kPlayers].flags ^= 1;
        }
        for (auto &list : lists) {
            list.clear();
        }
        for (Player &player : players) {
            if (player.flags & 1) {
                for (LwInt32 e : player.elements) {
                    // The cast pointer is just stored to match the item layout; it does not point
                    // to a real LpTeamPlayer and must not be read through.
                    lists[size_t(e)].push_back({&player.matrix, reinterpret_cast<LpTeamPlayer *>(&player)});
                }
            }
        }
        for (Player &player : players) {
            // Copies bit 0 into bit 1: an active player goes from 1 to 3, one just switched off
            // from 2 to 0.
            player.flags = (player.flags & 1) ? (player.flags | 2) : (player.flags & ~2);
            player.clip = player.flags & 1;
        }
        benchmark::DoNotOptimize(lists[0].data());
        ++uFrame;
    }
}
BENCHMARK(PlainLists);

}  // namespace

// Supplies main, so another source linked into the same program must not define its own.
BENCHMARK_MAIN();
