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
//
// The lock half: 249 lockable mechanisms in the game manager's mechanism
// group, the hero walking the lockable list it reaches through
// GetLockableMecasList, asking each mechanism its lock priority and keeping
// the highest priority in the throwing cone, the smaller angle on a tie.
// Beside it the same choice over plain arrays of positions and priorities
// refreshed each frame from the same mechanisms.
//
// The send half: the hero's own choice of where a caught enemy is thrown
// (FindBestEnemyOrMecaToSendEnemyOn) over the 249 lockable mechanisms, placed
// by their nodes, then the 50 enemies when no mechanism is in the cone: the
// projection on the input direction, the cone of the distance's arc tangent
// and the two record angles. Beside it the same tests over plain arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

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

constexpr int c_iLockables = 249;
constexpr float c_fLockReach = 6.0f;
constexpr float c_fLockCone = 0.70710678f;  // cos of half a 90 degree cone

// A lockable mechanism at a fixed place: its priority within reach of the hero, else 0.
class CBenchMeca : public IKHkMeca
{
public:
    int32_t ExtIsLockable(CVector3 const* a_pHero) const override
    {
        float const fX = m_vPosition.x - a_pHero->x;
        float const fZ = m_vPosition.z - a_pHero->z;
        return fX * fX + fZ * fZ < c_fLockReach * c_fLockReach ? m_i32Priority : 0;
    }
    CVector3 m_vPosition;
    int32_t m_i32Priority = 1;
};

struct SLockLevel
{
    SLockLevel()
    {
        std::srand(11);
        m_Group.PostLoad(eSerializationLevel);
        for (int i = 0; i < c_iLockables; ++i)
        {
            CBenchMeca& meca = m_aMecas[i];
            meca.m_vPosition = CVector3(float(std::rand() % 2000) / 100.0f - 10.0f, 0.0f,
                                        float(std::rand() % 2000) / 100.0f - 10.0f);
            meca.m_i32Priority = i % 7 == 0 ? 4 : 1;
            m_Group.AddMecaToList(&meca);
        }
        m_Manager.m_apLevelObjects[2] = &m_Group;
        m_pSaved = g_pYellowPages->GetKGameManager();
        g_pYellowPages->SetKGameManager(&m_Manager);
    }
    ~SLockLevel()
    {
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[2] = nullptr;
        m_Group.Destroy();
    }
    kgl::CGraphicWorld m_Graphic;
    CDefaultGameManager m_Manager;
    CKGrpMeca m_Group;
    CBenchMeca m_aMecas[c_iLockables];
    IKGameManager* m_pSaved = nullptr;
};

// The choice both sides make for one candidate: a priority, its offset from the hero.
struct SLockChoice
{
    int32_t m_i32Priority = 0;
    float m_fCosine = -2.0f;
    bool Offer(int32_t a_i32Priority, float a_fX, float a_fZ, CVector3 const& a_vFacing)
    {
        float const fLength = std::sqrt(a_fX * a_fX + a_fZ * a_fZ);
        float const fCosine = fLength > 0.0f ? (a_fX * a_vFacing.x + a_fZ * a_vFacing.z) / fLength : 1.0f;
        if (fCosine <= c_fLockCone || a_i32Priority < m_i32Priority ||
            (a_i32Priority == m_i32Priority && fCosine <= m_fCosine))
        {
            return false;
        }
        m_i32Priority = a_i32Priority;
        m_fCosine = fCosine;
        return true;
    }
};

void BM_LockSearch(benchmark::State& a_State)
{
    SLockLevel level;
    CVector3 const vHero;
    int i = 0;
    int iFound = 0;
    for (auto _ : a_State)
    {
        CVector3 const vFacing = SPunchLevel::Facing(i++);
        IKHkMeca const* pBest = nullptr;
        SLockChoice choice;
        IKHkMeca* const* ppMeca = CKHkR5Hero::GetLockableMecasList();
        for (; ppMeca && *ppMeca; ++ppMeca)
        {
            auto const* pMeca = static_cast<CBenchMeca const*>(*ppMeca);
            int32_t const i32Priority = pMeca->ExtIsLockable(&vHero);
            if (i32Priority > 0 &&
                choice.Offer(i32Priority, pMeca->m_vPosition.x - vHero.x, pMeca->m_vPosition.z - vHero.z, vFacing))
            {
                pBest = pMeca;
            }
        }
        iFound += pBest != nullptr;
    }
    benchmark::DoNotOptimize(iFound);
    a_State.counters["found"] = benchmark::Counter(double(iFound), benchmark::Counter::kAvgIterations);
}

void BM_Floor_LockSearch(benchmark::State& a_State)
{
    SLockLevel level;
    float afX[c_iLockables];
    float afZ[c_iLockables];
    int32_t ai32Priority[c_iLockables];
    CVector3 const vHero;
    int i = 0;
    int iFound = 0;
    for (auto _ : a_State)
    {
        // The mechanisms' answers of this frame, read from the same objects.
        IKHkMeca* const* ppList = level.m_Group.m_ppLockableMecas;
        benchmark::DoNotOptimize(ppList);
        for (int m = 0; m < c_iLockables; ++m)
        {
            auto const* pMeca = static_cast<CBenchMeca const*>(ppList[m]);
            afX[m] = pMeca->m_vPosition.x;
            afZ[m] = pMeca->m_vPosition.z;
            ai32Priority[m] = pMeca->ExtIsLockable(&vHero);
        }
        benchmark::ClobberMemory();
        CVector3 const vFacing = SPunchLevel::Facing(i++);
        int iBest = -1;
        SLockChoice choice;
        for (int m = 0; m < c_iLockables; ++m)
        {
            if (ai32Priority[m] > 0 && choice.Offer(ai32Priority[m], afX[m] - vHero.x, afZ[m] - vHero.z, vFacing))
            {
                iBest = m;
            }
        }
        iFound += iBest >= 0;
    }
    benchmark::DoNotOptimize(iFound);
    a_State.counters["found"] = benchmark::Counter(double(iFound), benchmark::Counter::kAvgIterations);
}

// ---- Where a caught enemy is sent ---------------------------------------------------------

constexpr float c_fSendLockDistance = 1.0f;
constexpr uint8_t c_u8SendAngleA = 20;
constexpr uint8_t c_u8SendAngleB = 60;
constexpr float c_fSendRadiansPerDegree = 3.14159265358979f / 180.0f;

// A lockable mechanism placed by its node, lockable within reach of the hero.
class CSendMeca : public IKHkMeca
{
public:
    CSendMeca() { m_apRefs[1] = &m_Node; }
    ~CSendMeca() override { m_apRefs[1] = nullptr; }
    void Place(CVector3 const& a_v, int32_t a_i32Priority)
    {
        CMatrix34 m;
        m.pos = {a_v.x, a_v.y, a_v.z};
        m_Node.SetLocalMatrix(&m);
        m_i32Priority = a_i32Priority;
    }
    int32_t ExtIsLockable(CVector3 const* a_pHero) const override
    {
        LwV3d const& v = m_Node.LocalMatrix().pos;
        float const fX = v.x - a_pHero->x;
        float const fZ = v.z - a_pHero->z;
        return fX * fX + fZ * fZ < c_fLockReach * c_fLockReach ? m_i32Priority : 0;
    }
    CNode m_Node;
    int32_t m_i32Priority = 1;
};

struct SSendLevel
{
    SSendLevel()
    {
        std::srand(13);
        m_Mecas.PostLoad(eSerializationLevel);
        for (int i = 0; i < c_iLockables; ++i)
        {
            // Mostly out of the hero's reach: the enemies are searched in most frames.
            float const fX = float(std::rand() % 4000) / 100.0f - 20.0f;
            float const fZ = float(std::rand() % 4000) / 100.0f - 20.0f;
            m_aMecas[i].Place(CVector3(fX, 0.0f, fZ), i % 7 == 0 ? 4 : 1);
            m_Mecas.AddMecaToList(&m_aMecas[i]);
        }
        for (int i = 0; i < c_iEnemies; ++i)
        {
            kr5hero::CTestR5Enemy& enemy = m_aEnemies[i];
            enemy.m_vPosition = CVector3(float(std::rand() % 1000) / 100.0f - 5.0f, 0.0f,
                                         float(std::rand() % 1000) / 100.0f - 5.0f);
            enemy.m_bPunchable = i % 10 != 3;  // the lockable ones
            m_apList[i] = &enemy;
        }
        m_apList[c_iEnemies] = nullptr;
        m_Enemies.SetList(m_apList);
        m_Manager.m_apLevelObjects[0] = &m_Enemies;
        m_Manager.m_apLevelObjects[2] = &m_Mecas;
        m_pSaved = g_pYellowPages->GetKGameManager();
        g_pYellowPages->SetKGameManager(&m_Manager);
        m_Hero.m_Record.t.fSendLockDistance = c_fSendLockDistance;
        m_Hero.m_Record.b.ui8SendAngleA = c_u8SendAngleA;
        m_Hero.m_Record.b.ui8SendAngleB = c_u8SendAngleB;
    }
    ~SSendLevel()
    {
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = nullptr;
        m_Manager.m_apLevelObjects[2] = nullptr;
        m_Mecas.Destroy();
    }
    kgl::CGraphicWorld m_Graphic;
    CDefaultGameManager m_Manager;
    CKGrpMeca m_Mecas;
    CSendMeca m_aMecas[c_iLockables];
    kr5hero::CTestR5EnemyGroup m_Enemies;
    kr5hero::CTestR5Enemy m_aEnemies[c_iEnemies];
    IKHkEnemy* m_apList[c_iEnemies + 1] = {};
    CKHkR5Hero m_Hero;
    IKGameManager* m_pSaved = nullptr;
};

// The cone test both sides make: the angle to the input, within the wider of
// the distance's arc tangent and half angle A, and within half angle B.
inline bool FloorInSendCone(float a_fX, float a_fY, float a_fZ, CVector3 const& a_vInput, float& a_rfAngle,
                            float& a_rfDistance)
{
    float const L = std::sqrt(a_fX * a_fX + a_fY * a_fY + a_fZ * a_fZ);
    a_rfDistance = L;
    if (!(L > 0.0f))
    {
        a_rfAngle = 3.14159265358979f;
        return false;
    }
    float const fCosine = std::fmin(1.0f, std::fmax(-1.0f, (a_fX * a_vInput.x + a_fY * a_vInput.y + a_fZ * a_vInput.z) / L));
    a_rfAngle = std::acos(fCosine);
    float const fHalfA = float(c_u8SendAngleA) * 0.5f * c_fSendRadiansPerDegree;
    float const fHalfB = float(c_u8SendAngleB) * 0.5f * c_fSendRadiansPerDegree;
    return a_rfAngle <= std::fmax(std::atan(c_fSendLockDistance / L), fHalfA) && a_rfAngle <= fHalfB;
}

void BM_SendSearch(benchmark::State& a_State)
{
    SSendLevel level;
    int i = 0;
    int iMecas = 0;
    int iFound = 0;
    for (auto _ : a_State)
    {
        level.m_Hero.m_vWantedDirection = SPunchLevel::Facing(i++);
        IKHook const* pTarget = level.m_Hero.FindBestEnemyOrMecaToSendEnemyOn();
        iFound += pTarget != nullptr;
        iMecas += pTarget && pTarget->IsKindOfClass(IKHkMeca::c_uIdent);
    }
    benchmark::DoNotOptimize(iFound);
    a_State.counters["found"] = benchmark::Counter(double(iFound), benchmark::Counter::kAvgIterations);
    a_State.counters["mecas"] = benchmark::Counter(double(iMecas), benchmark::Counter::kAvgIterations);
}

void BM_Floor_SendSearch(benchmark::State& a_State)
{
    SSendLevel level;
    float afMX[c_iLockables], afMY[c_iLockables], afMZ[c_iLockables];
    int32_t ai32Priority[c_iLockables];
    float afEX[c_iEnemies], afEY[c_iEnemies], afEZ[c_iEnemies];
    bool abLockable[c_iEnemies];
    CVector3 const vHero;
    int i = 0;
    int iMecas = 0;
    int iFound = 0;
    for (auto _ : a_State)
    {
        // The answers of this frame, read from the same objects.
        benchmark::ClobberMemory();
        IKHkMeca* const* ppMecas = level.m_Mecas.m_ppLockableMecas;
        IKHkEnemy* const* ppEnemies = level.m_apList;
        for (int m = 0; m < c_iLockables; ++m)
        {
            auto const* pMeca = static_cast<CSendMeca const*>(ppMecas[m]);
            LwV3d const& v = pMeca->m_Node.LocalMatrix().pos;
            afMX[m] = v.x;
            afMY[m] = v.y;
            afMZ[m] = v.z;
            ai32Priority[m] = pMeca->ExtIsLockable(&vHero);
        }
        for (int e = 0; e < c_iEnemies; ++e)
        {
            auto const* pEnemy = static_cast<CKHkR5Enemy const*>(ppEnemies[e]);
            afEX[e] = pEnemy->m_vPosition.x;
            afEY[e] = pEnemy->m_vPosition.y;
            afEZ[e] = pEnemy->m_vPosition.z;
            abLockable[e] = pEnemy->ExtIsLockable();
        }
        benchmark::ClobberMemory();
        CVector3 const vInput = SPunchLevel::Facing(i++);
        int iBest = -1;
        int32_t i32Best = 0;
        float fBestAngle = 0.0f;
        for (int m = 0; m < c_iLockables; ++m)
        {
            float fAngle = 0.0f;
            float fDistance = 0.0f;
            if (ai32Priority[m] <= 0 ||
                !FloorInSendCone(afMX[m] - vHero.x, afMY[m] - vHero.y, afMZ[m] - vHero.z, vInput, fAngle, fDistance) ||
                !(2.0f * fDistance < 1.0e10f))
            {
                continue;
            }
            if (iBest < 0 || ai32Priority[m] > i32Best || (ai32Priority[m] == i32Best && fAngle < fBestAngle))
            {
                iBest = m;
                i32Best = ai32Priority[m];
                fBestAngle = fAngle;
            }
        }
        if (iBest >= 0)
        {
            ++iMecas;
        }
        else
        {
            for (int e = 0; e < c_iEnemies; ++e)
            {
                float fAngle = 0.0f;
                float fDistance = 0.0f;
                if (abLockable[e] &&
                    FloorInSendCone(afEX[e] - vHero.x, afEY[e] - vHero.y, afEZ[e] - vHero.z, vInput, fAngle, fDistance) &&
                    (iBest < 0 || fAngle < fBestAngle))
                {
                    iBest = e;
                    fBestAngle = fAngle;
                }
            }
        }
        iFound += iBest >= 0;
    }
    benchmark::DoNotOptimize(iFound);
    a_State.counters["found"] = benchmark::Counter(double(iFound), benchmark::Counter::kAvgIterations);
    a_State.counters["mecas"] = benchmark::Counter(double(iMecas), benchmark::Counter::kAvgIterations);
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
BENCHMARK(BM_LockSearch);
BENCHMARK(BM_Floor_LockSearch);
BENCHMARK(BM_SendSearch);
BENCHMARK(BM_Floor_SendSearch);
BENCHMARK_MAIN();
