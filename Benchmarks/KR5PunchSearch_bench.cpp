// The punch target search of the game's hero over the level's enemy list:
// 50 enemies (a fifth of them airborne, one in ten not punchable) scattered
// around the hero, the hero turning a little every frame, on the ground and
// in the air. Beside it a hand-written floor over the same positions in
// plain arrays doing the tests the search requires: punchable, on the
// ground, horizontal reach, the cone with its rising threshold, and in the
// air the switch to the nearest airborne enemy. Both sides read the enemy
// answers once per frame from the same enemies through the level's list;
// the floor keeps them in arrays refreshed each frame, and skips the kind
// test of each listed enemy that the hero makes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/KTestGraphic.h"

namespace
{
constexpr int c_iEnemies = 50;
constexpr float c_fPunchRadius = 3.0f;
constexpr uint8_t c_u8PunchAngle = 90;

struct SPunchLevel
{
    SPunchLevel()
    {
        std::srand(7);
        for (int i = 0; i < c_iEnemies; ++i)
        {
            kr5hero::CTestR5Enemy& enemy = m_aEnemies[i];
            float const fX = float(std::rand() % 1000) / 100.0f - 5.0f;
            float const fZ = float(std::rand() % 1000) / 100.0f - 5.0f;
            enemy.m_vPosition = CVector3(fX, 0.0f, fZ);
            enemy.m_bOnGround = i % 5 != 0;
            enemy.m_bPunchable = i % 10 != 3;
            m_apList[i] = &enemy;
        }
        m_apList[c_iEnemies] = nullptr;
        m_Group.SetList(m_apList);
        m_Manager.m_apLevelObjects[0] = &m_Group;
        m_pSaved = g_pYellowPages->GetKGameManager();
        g_pYellowPages->SetKGameManager(&m_Manager);
        m_Hero.m_Record.t.fPunchRadius = c_fPunchRadius;
        m_Hero.m_Record.b.ui8PunchAngle = c_u8PunchAngle;
    }
    ~SPunchLevel()
    {
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = nullptr;
    }
    // The hero's facing at frame a_i: a slow turn.
    static CVector3 Facing(int a_i)
    {
        float const f = float(a_i % 360) * 0.0174532925f;
        return CVector3(std::sin(f), 0.0f, std::cos(f));
    }

    kgl::CGraphicWorld m_Graphic;
    CDefaultGameManager m_Manager;
    kr5hero::CTestR5EnemyGroup m_Group;
    kr5hero::CTestR5Enemy m_aEnemies[c_iEnemies];
    IKHkEnemy* m_apList[c_iEnemies + 1] = {};
    CKHkR5Hero m_Hero;
    IKGameManager* m_pSaved = nullptr;
};

// The floor's view of the level: plain arrays of what the search tests.
struct SFloorEnemies
{
    float m_afX[c_iEnemies];
    float m_afZ[c_iEnemies];
    bool m_abGround[c_iEnemies];
    bool m_abPunchable[c_iEnemies];
};

int FloorSearch(SFloorEnemies const& a_E, CVector3 const& a_vHero, CVector3 const& a_vFacing, bool a_bAir)
{
    float fCone = std::cos(float(c_u8PunchAngle) * 0.5f * 0.0174532925f);
    float fReach = c_fPunchRadius * c_fPunchRadius;
    bool bNearest = false;
    int iBest = -1;
    for (int i = 0; i < c_iEnemies; ++i)
    {
        if (!a_E.m_abPunchable[i])
        {
            continue;
        }
        float const fX = a_E.m_afX[i] - a_vHero.x;
        float const fZ = a_E.m_afZ[i] - a_vHero.z;
        float const fDistance = fX * fX + fZ * fZ;
        if (fDistance >= fReach)
        {
            continue;
        }
        if (a_bAir && !a_E.m_abGround[i])
        {
            bNearest = true;
            iBest = i;
            fReach = fDistance;
            continue;
        }
        if (bNearest || !a_E.m_abGround[i])
        {
            continue;
        }
        float const fLength = std::sqrt(fDistance);
        float const fCosine = fLength > 0.0f ? (fX * a_vFacing.x + fZ * a_vFacing.z) / fLength : 0.0f;
        if (fCosine > fCone)
        {
            fCone = fCosine;
            iBest = i;
        }
    }
    return iBest;
}

void PunchSearch(benchmark::State& a_State, bool a_bAir)
{
    SPunchLevel level;
    level.m_Hero.m_u32DynamicFlags = a_bAir ? IKHkHero::eDynInAir : 0u;
    int i = 0;
    int iFound = 0;
    for (auto _ : a_State)
    {
        level.m_Hero.m_vDirection = SPunchLevel::Facing(i++);
        iFound += level.m_Hero.FindBestEnemyToPunch() != nullptr;
    }
    benchmark::DoNotOptimize(iFound);
    a_State.counters["found"] = benchmark::Counter(double(iFound), benchmark::Counter::kAvgIterations);
}

void FloorPunchSearch(benchmark::State& a_State, bool a_bAir)
{
    SPunchLevel level;
    SFloorEnemies floor;
    int i = 0;
    int iFound = 0;
    for (auto _ : a_State)
    {
        // The enemies' answers of this frame, as the level hands them over.
        // Through the level's list, as the search reads them.
        IKHkEnemy* const* ppList = level.m_apList;
        benchmark::DoNotOptimize(ppList);
        for (int e = 0; e < c_iEnemies; ++e)
        {
            auto const* pEnemy = static_cast<CKHkR5Enemy const*>(ppList[e]);
            floor.m_afX[e] = pEnemy->m_vPosition.x;
            floor.m_afZ[e] = pEnemy->m_vPosition.z;
            floor.m_abGround[e] = pEnemy->ExtIsOnGround();
            floor.m_abPunchable[e] = pEnemy->ExtIsPunchable();
        }
        benchmark::ClobberMemory();
        iFound += FloorSearch(floor, CVector3(), SPunchLevel::Facing(i++), a_bAir) >= 0;
    }
    benchmark::DoNotOptimize(iFound);
    a_State.counters["found"] = benchmark::Counter(double(iFound), benchmark::Counter::kAvgIterations);
}

void BM_PunchSearchGround(benchmark::State& a_State) { PunchSearch(a_State, false); }
void BM_Floor_PunchSearchGround(benchmark::State& a_State) { FloorPunchSearch(a_State, false); }
void BM_PunchSearchAir(benchmark::State& a_State) { PunchSearch(a_State, true); }
void BM_Floor_PunchSearchAir(benchmark::State& a_State) { FloorPunchSearch(a_State, true); }
}  // namespace

BENCHMARK(BM_PunchSearchGround);
BENCHMARK(BM_Floor_PunchSearchGround);
BENCHMARK(BM_PunchSearchAir);
BENCHMARK(BM_Floor_PunchSearchAir);
BENCHMARK_MAIN();
