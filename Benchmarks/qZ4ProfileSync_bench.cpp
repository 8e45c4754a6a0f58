// The profile's copy of the game structure's states in a frame where nothing
// changes, on a structure of 10 stages of 200 modules and 40 diamond helmets
// each, beside a hand-written floor making the same required reads through
// the same structure and front-end host (health, shield, multiplier, helmet
// count, the current spawn point's short name, the current zone, each
// stage's, module's and helmet's state bit) and the same comparisons against
// the profile's states; and a plain scan of the same flags in flat arrays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include "Common/Kernel/qGlobalFunction.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qIZ4FrontEndHost.h"

namespace
{
// Builds one synthetic structure, brings the profile into step with it, then times what another
// pass over every state costs when nothing differs. Each benchmark constructs its own SWorld,
// whose constructor wires host, manager, structure and pages before the profile initialises,
// applies and copies, in that order. The profile run then checks its dirty flags, while the other
// two count mismatches, so a run that found a difference ends in an error instead of a figure.
// SWorld installs its host through a static call and uninstalls it on destruction, so one world
// must be gone before the next is built.
constexpr unsigned int c_uStages = 10;
constexpr unsigned int c_uModules = 200;
constexpr unsigned int c_uHelmets = 40;

// The game's own structure values, each stage's helmets by its level index.
class qCZ4BenchHost : public qIZ4FrontEndHost
{
public:
    void RefreshInputDefs(qCZ4LocalSettings const&) override {}
    bool IsPlayerUnderPotionEffect() override { return false; }
    void ExtPlayerTakeHealth() override {}
    void ExtPlayerTakeShield() override {}
    void ExtPlayerDeacreaseHelmet(unsigned int) override {}
    void ExtPlayerTakeHelmet(unsigned int) override {}
    qCZ4MessageBoxHud* GetPlayMessageBoxHud() override { return nullptr; }
    unsigned int GetLocVarId(unsigned int) override { return 0xFFFFFFFFu; }
    unsigned int GetPlayerHealth() override { return 12; }
    unsigned int GetPlayerShield() override { return 4; }
    // Kept below 6, because the hand-written loop counts a multiplier of 6 or more as a change: 3
    // >= 6 adds 0.
    unsigned short GetComboMultiplier() override { return 3; }
    unsigned int GetHelmetCount() override { return m_uHelmets; }
    // The count is stored so that a value pushed through the host is the one read back by later
    // frames.
    void SetHelmetCount(unsigned int a_uCount) override { m_uHelmets = a_uCount; }
    void ExtSetPlayerHealth(unsigned int) override {}
    void ExtSetPlayerShield(unsigned int) override {}
    void ApplyGameStateToLevel() override {}
    unsigned int GetDiamondHelmetCount(CKGameStage const& a_roStage) override
    {
        // The level is used directly as the index, so a stage must carry a level from 0 to 9, as
        // the SWorld constructor assigns.
        return static_cast<unsigned int>(m_vvpHelmets[static_cast<unsigned int>(a_roStage.m_i32Level)].size());
    }
    IKGameObject* GetDiamondHelmet(CKGameStage const& a_roStage, unsigned int a_uIndex) override
    {
        std::vector<IKGameObject*> const& rv = m_vvpHelmets[static_cast<unsigned int>(a_roStage.m_i32Level)];
        // An index past the end gives null: with 40 helmets, 39 is the last one that yields an
        // object.
        return a_uIndex < rv.size() ? rv[a_uIndex] : nullptr;
    }
    unsigned char GetCountForProgress(CKGameModule const&) override { return 1; }
    bool IsAnActiveChallenge() override { return false; }
    void DisplayChallengeNewGrade(unsigned int, float) override {}
    qIGameState* GetPlayGameState() override { return nullptr; }
    void DeactiveVideoBckgrnd(qIGameState&) override {}
    void StopPotionSounds() override {}
    void SetTribalPotionInPause(bool) override {}
    int GetHeroLeader() override { return -1; }
    void SetTravelTarget(int, int) override {}

    // Outer index is the stage's level, inner index the order of creation. The pointers are
    // borrowed from SWorld::m_lObjects.
    std::vector<std::vector<IKGameObject*>> m_vvpHelmets;
    unsigned int m_uHelmets = 77;
};

// Arguments the format does not use are ignored, so a fixed name can be passed with the same two
// numbers.
void Name(IKGameObject& a_ro, char const* a_szFormat, unsigned int a_u1, unsigned int a_u2)
{
    std::snprintf(a_ro.m_szName, sizeof a_ro.m_szName, a_szFormat, a_u1, a_u2);
    // Measured on the buffer after formatting, so the length agrees with the stored text even if
    // snprintf had to cut it.
    a_ro.m_i16NameLength = static_cast<int16_t>(std::strlen(a_ro.m_szName));
}

// Members are destroyed in reverse order, so the profile goes before the objects, stages and
// structure it was filled from.
struct SWorld
{
    SWorld()
    {
        // A local static runs this once per process, however many worlds the benchmarks build. The
        // functions are sorted before they are invoked.
        static bool const s_bRegistered = []
        {
            qCGlobalFunction::Sort();
            qCGlobalFunction::InvokeAll(true);
            return true;
        }();
        (void)s_bRegistered;
        qIZ4FrontEndHost::Install(&m_oHost);
        // The hand-written loop finds the structure by going from the pages to the manager to
        // m_pGameStructure, so every link of this chain has to be set.
        m_oManager.m_pGameStructure = &m_oStructure;
        m_oStructure.m_pGameManager = &m_oManager;
        m_oPages.SetKGameManager(&m_oManager);
        // Sized up front, because the loop below indexes the outer vector by stage instead of
        // appending to it.
        m_oHost.m_vvpHelmets.resize(c_uStages);
        for (unsigned int s = 0; s < c_uStages; ++s)
        {
            // The lists never move their elements, so the addresses handed to the structure, the
            // stages and the host stay valid while more are added.
            CKGameStage& roStage = m_lStages.emplace_back();
            Name(roStage, s == 0 ? "STG_Niv_Venice" : "STG_Stage%u", s, 0);
            // The level equals the stage's position in m_aStages, which lets one index reach both
            // the stage and its helmets.
            roStage.m_i32Level = static_cast<int32_t>(s);
            roStage.m_pStructure = &m_oStructure;
            m_oStructure.m_aStages.Add(&roStage);
            for (unsigned int m = 0; m < c_uModules; ++m)
            {
                CKGameModule& ro = m_lObjects.emplace_back();
                Name(ro, "GameModule__S%uM%u", s, m);
                // The pattern shifts with the stage: stage 0 sets modules 0, 3, 6 and so on, stage
                // 1 sets 2, 5, 8. States matched to the wrong stage would therefore show as
                // differences.
                ro.SetStateBit((m + s) % 3 == 0);
                ro.m_pStage = &roStage;
                roStage.m_aModules.Add(&ro);
            }
            for (unsigned int h = 0; h < c_uHelmets; ++h)
            {
                // Helmets share the list with the modules but are not added to the stage's
                // m_aModules, which stays at 200 entries. The host hands them out.
                CKGameModule& ro = m_lObjects.emplace_back();
                Name(ro, "DiamondHe_S%uH%u", s, h);
                ro.SetStateBit(h % 4 == 0);
                m_oHost.m_vvpHelmets[s].push_back(&ro);
            }
            CKGameSpawnPoint& roSpawnPoint = m_lSpawnPoints.emplace_back();
            // "SpawnPoint_01" is 13 characters, the offset the hand-written loop applies before
            // comparing short names, which leaves "S0" for the first stage.
            Name(roSpawnPoint, "SpawnPoint_01S%u", s, 0);
            roSpawnPoint.m_pStage = &roStage;
            roStage.m_aSpawnPoints.Add(&roSpawnPoint);
        }
        // Must be set before timing starts, since the hand-written loop reads the current spawn
        // point's name without testing for null.
        m_oStructure.SetCurrentSpawnPoint(&m_lSpawnPoints.front());
        m_oProfile.InitFromKR5Structure();
        m_oProfile.ApplyToKR5Structure();
        // This first copy is made outside the timing, so the loops start with the profile already
        // in step with the structure.
        m_oProfile.CopyFromKR5Structure();
        // The flat arrays: the same flags, one word per object, and the profile's states beside them.
        for (CKGameStage& r : m_lStages)
        {
            // Modules first, then helmets, stage by stage: 240 entries each, so stage 1 begins at
            // index 240. The profile's states below must be gathered in the same order, as the
            // scan pairs them by index alone.
            for (uint32_t u = 0; u < r.m_aModules.m_u32Count; ++u)
                m_vuFlags.push_back(r.m_aModules[u]->m_u32Flags);
            for (IKGameObject* pHelmet : m_oHost.m_vvpHelmets[static_cast<unsigned int>(r.m_i32Level)])
                m_vuFlags.push_back(pHelmet->m_u32Flags);
        }
        for (qCZ4GameStage const* p : m_oProfile.m_vpGameStages)
        {
            for (qCZ4Module const* pModule : p->m_vpGameModules)
                m_vbStates.push_back(pModule->m_bState);
            for (qCZ4Module const* pModule : p->m_vpDiamondHelmets)
                m_vbStates.push_back(pModule->m_bState);
        }
    }
    // Runs before the members are destroyed, so neither the pages nor the front-end host is left
    // pointing at a dying object.
    ~SWorld()
    {
        m_oPages.SetKGameManager(nullptr);
        qIZ4FrontEndHost::Install(nullptr);
    }
    qCZ4BenchHost m_oHost;
    CKYellowPages m_oPages;
    CDefaultGameManager m_oManager;
    CKDefaultGameStructure m_oStructure;
    std::list<CKGameStage> m_lStages;
    std::list<CKGameModule> m_lObjects;
    std::list<CKGameSpawnPoint> m_lSpawnPoints;
    qCZ4Profile m_oProfile;
    std::vector<uint32_t> m_vuFlags;
    std::vector<uint8_t> m_vbStates;
};

void BM_qZ4ProfileCopyFromKR5Structure(benchmark::State& a_rState)
{
    SWorld oWorld;
    qCZ4Profile& ro = oWorld.m_oProfile;
    for (auto _ : a_rState)
    {
        ro.CopyFromKR5Structure();
        benchmark::DoNotOptimize(ro.m_bModulesDirty);
    }
    if (ro.m_bModulesDirty || ro.m_bDiamondHelmetsDirty)
        a_rState.SkipWithError("something changed");
}

// The same reads through the same interfaces and the same comparisons; no change to make.
void BM_HandWrittenCopyFloor(benchmark::State& a_rState)
{
    SWorld oWorld;
    qCZ4Profile& ro = oWorld.m_oProfile;
    // Looked up once, so the walk from the pages to the structure is not part of the timed frame.
    IKGameStructure* const pStructure = g_pYellowPages->GetKGameManager()->m_pGameStructure;
    unsigned int uChanges = 0;
    for (auto _ : a_rState)
    {
        ro.m_uHealth = qZ4FrontEnd::GetPlayerHealth();
        ro.m_uShield = qZ4FrontEnd::GetPlayerShield();
        ro.m_uComboMultiplier = qZ4FrontEnd::GetComboMultiplier();
        uChanges += ro.m_uComboMultiplier >= 6;
        uChanges += qZ4FrontEnd::GetHelmetCount() != ro.m_uHelmets;
        CKGameSpawnPoint const* const pK = pStructure->GetCurrentSpawnPoint();
        // A missing profile spawn point counts as a change, and the short circuit keeps it from
        // being dereferenced. strnlen stops at the array's size, so a name that fills it is not
        // read past its end.
        uChanges += !ro.m_pCurrentSpawnPoint ||
                    (qCTStr<char>(pK->m_szName, static_cast<unsigned int>(strnlen(pK->m_szName, sizeof pK->m_szName))) +
                     13u) != ro.m_pCurrentSpawnPoint->m_sShortName;
        // The zone is compared with nothing, so this keeps the read from being optimised away.
        benchmark::DoNotOptimize(ro.GetCurrentGameZoneId());
        for (unsigned int s = 0; s < c_uStages; ++s)
        {
            CKGameStage const* const pStage = pStructure->m_aStages[s];
            qCZ4GameStage& roStage = *ro.m_vpGameStages[s];
            // Stored, not compared: a stage's state does not add to uChanges.
            roStage.m_bState = pStage->GetStateBit();
            for (unsigned int m = 0; m < c_uModules; ++m)
                uChanges += pStage->m_aModules[m]->GetStateBit() != roStage.m_vpGameModules[m]->m_bState;
            unsigned int const uHelmets = qZ4FrontEnd::GetDiamondHelmetCount(*pStage);
            for (unsigned int h = 0; h < uHelmets; ++h)
            {
                IKGameObject const* const pHelmet = qZ4FrontEnd::GetDiamondHelmet(*pStage, h);
                uChanges += pHelmet->GetStateBit() != roStage.m_vpDiamondHelmets[h]->m_bState;
            }
        }
        benchmark::DoNotOptimize(uChanges);
    }
    if (uChanges != 0)
        a_rState.SkipWithError("something changed");
}

// The same flags and states in flat arrays: the bare scan, for scale.
void BM_FlatFlagsScan(benchmark::State& a_rState)
{
    SWorld oWorld;
    std::vector<uint32_t> const& vuFlags = oWorld.m_vuFlags;
    std::vector<uint8_t> const& vbStates = oWorld.m_vbStates;
    unsigned int uChanges = 0;
    for (auto _ : a_rState)
    {
        // Bit 1 of a flag word is compared with the profile's state: 0x2 and 0x3 give 1, 0x1 gives
        // 0. There are 10 * (200 + 40) = 2400 entries.
        for (size_t u = 0; u < vuFlags.size(); ++u)
            uChanges += ((vuFlags[u] >> 1) & 1u) != vbStates[u];
        benchmark::DoNotOptimize(uChanges);
    }
    if (uChanges != 0)
        a_rState.SkipWithError("something changed");
}
} // namespace

BENCHMARK(BM_qZ4ProfileCopyFromKR5Structure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenCopyFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatFlagsScan)->Unit(benchmark::kMicrosecond);
