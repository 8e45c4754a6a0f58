// Fifty of the game's enemies of mixed types through the enemy hook's frame
// (with a test subclass's Respawn -> Move states) beside a hand-written floor:
// one plain loop over plain structs doing only the work the frame requires
// of each enemy (the flag-word tests, the state step, the animation choice
// and blend, the effect and sound checks). The frame must allocate nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace
{
constexpr int c_iEnemies = 50;
constexpr int c_iWarm = 200;
constexpr float c_fDt = 1.0f / 60.0f;

class CBenchClock : public IKTime
{
public:
    CBenchClock()
    {
        m_i32State = eRunning;
        m_afDeltas[eGame] = c_fDt;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// Respawn goes to Move; Move stays.
class CBenchEnemy : public CKHkR5Enemy
{
public:
    uint8_t UpdateRespawnState(IKTime*, STATE_EVENT a_eEvent, uint8_t) override
    {
        return a_eEvent == eStateUpdate ? uint8_t(eStateMove) : uint8_t(eStateRespawn);
    }
    uint8_t UpdateMoveState(IKTime*, STATE_EVENT a_eEvent, uint8_t) override
    {
        if (a_eEvent == eStateUpdate)
        {
            SetNextMvtAnim();
        }
        return eStateMove;
    }
};

struct SBenchEnemies
{
    SBenchEnemies()
    {
        m_pSaved = g_pYellowPages->GetKGameManager();
        m_Manager.m_apLevelObjects[0] = &m_Group;
        g_pYellowPages->SetKGameManager(&m_Manager);
        for (unsigned i = 0; i < 48; ++i)
        {
            m_aAnims[i].duration = 0.5f + 0.05f * float(i % 7);
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = 48;
        for (int c = 0; c < 2; ++c)
        {
            m_aCpnts[c].m_u8IdleVariation = 1;
            m_aCpnts[c].m_fVariationProbability = 0.3f;
            m_aCpnts[c].m_u8SpecialIdle = 1;
            m_aCpnts[c].m_u8IdleLoopCount = 3;
            m_aCpnts[c].m_u8ShieldKind = uint8_t(c);
            m_aCpnts[c].m_Move.m_fAnimRate = 1.0f;
        }
        for (int i = 0; i < c_iEnemies; ++i)
        {
            CBenchEnemy& e = m_aEnemies[i];
            e.m_u8EnemyType = uint8_t(i % 22);
            e.m_pEnemyCpnt = &m_aCpnts[i & 1];
            e.m_pAnimationDictionary = &m_Dictionary;
            e.m_apRefs[1] = &m_aNodes[i];
            e.Initialize();
            e.Start();
            e.m_u32Flags = 0;
            e.RespawnPosition(CVector3(float(i), 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f), 0);
            if (i % 5 == 0)
            {
                e.SetBurned(true);
            }
        }
    }
    ~SBenchEnemies()
    {
        for (CBenchEnemy& e : m_aEnemies)
        {
            e.m_apRefs[1] = nullptr;
            e.m_u8State = 255;
        }
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = nullptr;
    }
    void Frame(unsigned a_uFrame)
    {
        for (int i = 0; i < c_iEnemies; ++i)
        {
            // Move kinds change now and then, as a moving enemy's do.
            m_aCpnts[i & 1].m_Move.m_u32MvtAnim = ((a_uFrame / 40) + unsigned(i)) % 8 == 0 ? 3u : 0u;
            m_aEnemies[i].Update(&m_Clock);
        }
    }
    kgl::CGraphicWorld m_Graphic;
    IKGameManager* m_pSaved = nullptr;
    CDefaultGameManager m_Manager;
    CKGrpR5Enemy m_Group;
    CKR5EnemyCpnt m_aCpnts[2];
    CAnimation m_aAnims[48] = {};
    CAnimation* m_apAnims[48] = {};
    CAnimationDictionary m_Dictionary;
    CAnimatedNode m_aNodes[c_iEnemies];
    CBenchClock m_Clock;
    CBenchEnemy m_aEnemies[c_iEnemies];
};

void Report(benchmark::State& a_rState, long a_lAllocations)
{
    a_rState.counters["allocations"] = double(a_lAllocations);
    a_rState.counters["us_per_enemy"] = benchmark::Counter(
        double(c_iEnemies) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_R5EnemyFrame(benchmark::State& a_rState)
{
    SBenchEnemies s;
    unsigned uFrame = 0;
    for (int i = 0; i < c_iWarm; ++i)
    {
        s.Frame(uFrame++);
    }
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        s.Frame(uFrame++);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(s.m_aNodes[7].m_fTime);
    Report(a_rState, lAllocations);
}
BENCHMARK(BM_R5EnemyFrame);

// The floor: the same required work over plain structs.
struct SPlainEnemy
{
    uint32_t m_u32Flags = 0;
    uint8_t m_u8State = 0;
    uint8_t m_u8Cur = 0;
    uint8_t m_u8Next = 27;
    uint8_t m_u8Type = 0;
    uint8_t m_u8IdleLoops = 0;
    float m_fBlend = 0.2f;
    float m_fTime = 0.0f;
    float m_fDuration = 0.5f;
    float m_fProtection = 0.0f;
    float m_fBetweenHit = 0.0f;
    uint8_t m_u8BetweenHit = 0;
    float m_fCharge0 = 0.0f;
    float m_fX = 0.0f;
    uint8_t m_u8Shield = 0;
};

struct SPlainCpnt
{
    uint32_t m_u32Kind = 0;
    float m_fProbability = 0.3f;
    uint8_t m_u8LoopCount = 3;
    float m_fPopIn = 0.0f;
    float m_fRange = 0.0f;
    bool m_bAttackEnabled = false;  // as the enemies' components: no attack enabled
};

void BM_HandWrittenR5EnemyFrame(benchmark::State& a_rState)
{
    SPlainEnemy a[c_iEnemies];
    SPlainCpnt c[2];
    float afDurations[48];
    for (int i = 0; i < 48; ++i)
    {
        afDurations[i] = 0.5f + 0.05f * float(i % 7);
    }
    for (int i = 0; i < c_iEnemies; ++i)
    {
        a[i].m_u8Type = uint8_t(i % 22);
        a[i].m_fX = float(i);
        a[i].m_u32Flags = i % 5 == 0 ? (1u << 14) : 0u;
        a[i].m_u8Shield = uint8_t(i & 1);
    }
    unsigned uFrame = 0;
    static constexpr uint8_t c_au8Count[22] = {48, 48, 48, 48, 48, 48, 48, 48, 48, 49, 48,
                                               48, 48, 48, 48, 49, 49, 49, 49, 5, 5, 48};
    auto const Frame = [&] {
        for (int i = 0; i < c_iEnemies; ++i)
        {
            SPlainEnemy& e = a[i];
            SPlainCpnt& k = c[i & 1];
            k.m_u32Kind = ((uFrame / 40) + unsigned(i)) % 8 == 0 ? 3u : 0u;
            // 2. the volume bit; 4. the state step.
            e.m_u32Flags &= ~0x2000u;
            if (e.m_u8State == 0)
            {
                e.m_u8State = 1;
            }
            else
            {
                bool const bShield = !(e.m_u32Flags & (1u << 17));
                uint8_t const u8Base = bShield ? 27 : 19;
                if (k.m_u32Kind == 0)
                {
                    e.m_u32Flags |= 1u << 8;
                    if (e.m_u8Next != u8Base && e.m_u8Next != u8Base + 1 && e.m_u8Next != u8Base + 2)
                    {
                        bool const bVary = float(KRand() & 0xFFFF) / 65535.0f < k.m_fProbability;
                        e.m_u8Next = bVary ? u8Base + 1 : u8Base;
                        e.m_fBlend = 0.2f;
                    }
                }
                else
                {
                    e.m_u32Flags |= 1u << 8;
                    e.m_u8Next = uint8_t((bShield ? 30 : 22) + 3);
                    e.m_fBlend = 0.2f;
                }
            }
            // 5. the animation: blend or advance, idles.
            if (e.m_u8Next != e.m_u8Cur || ((e.m_u32Flags >> 23) & 7u))
            {
                if (e.m_u8Next < c_au8Count[e.m_u8Type])
                {
                    float fStart = 0.0f;
                    bool const bIdle = (e.m_u8Cur >= 19 && e.m_u8Cur <= 21) || (e.m_u8Cur >= 27 && e.m_u8Cur <= 29);
                    if ((e.m_u32Flags & (1u << 8)) && !bIdle)
                    {
                        float const fIn = e.m_fTime - std::floor(e.m_fTime / e.m_fDuration) * e.m_fDuration;
                        fStart = fIn / e.m_fDuration * afDurations[e.m_u8Next] + 2.0f * c_fDt;
                    }
                    e.m_fDuration = afDurations[e.m_u8Next];
                    e.m_fTime = fStart;
                    e.m_u8Cur = e.m_u8Next;
                }
                else
                {
                    e.m_u8Next = e.m_u8Cur;
                }
            }
            else
            {
                float const fStep = e.m_u8State == 1 ? c_fDt : c_fDt;
                float const fIn = e.m_fTime - std::floor(e.m_fTime / e.m_fDuration) * e.m_fDuration;
                bool const bEnd = fIn + fStep >= e.m_fDuration;
                bool const bIdle = e.m_u8Cur == 19 || e.m_u8Cur == 20 || e.m_u8Cur == 27 || e.m_u8Cur == 28;
                if (bEnd && bIdle)
                {
                    uint8_t const u8Main = e.m_u8Cur <= 20 ? 19 : 27;
                    if (e.m_u8IdleLoops < k.m_u8LoopCount)
                    {
                        e.m_u8Next = float(KRand() & 0xFFFF) / 65535.0f < k.m_fProbability ? u8Main + 1 : u8Main;
                    }
                    if (++e.m_u8IdleLoops >= k.m_u8LoopCount)
                    {
                        e.m_u8Next = u8Main + 2;
                        e.m_u8IdleLoops = 0;
                    }
                }
                if (!bIdle && e.m_u8Cur != 21 && e.m_u8Cur != 29)
                {
                    e.m_u8IdleLoops = 0;
                }
                e.m_fTime += (e.m_u32Flags & (1u << 7)) ? -fStep : fStep;
            }
            e.m_u32Flags &= ~((1u << 7) | (1u << 8));
            // 5-6. burning, the attack charge, the shield, the between-hit counter, the tips.
            if (e.m_u32Flags & (1u << 14))
            {
                benchmark::DoNotOptimize(e.m_fX);
            }
            if (k.m_bAttackEnabled && e.m_u8State == 1)
            {
                float const dx = 0.0f - e.m_fX;
                if (std::sqrt(dx * dx) < k.m_fRange)
                {
                    e.m_fCharge0 += c_fDt;
                }
            }
            if (!(e.m_u32Flags & (1u << 17)) && e.m_fProtection < k.m_fPopIn && e.m_u8Shield)
            {
                e.m_fProtection += c_fDt;
            }
            if (e.m_fBetweenHit >= 0.0f)
            {
                e.m_fBetweenHit -= c_fDt;
            }
            if (e.m_fBetweenHit < 0.0f)
            {
                e.m_u8BetweenHit = 0;
            }
            benchmark::DoNotOptimize(e.m_u32Flags & (1u << 21));
        }
        ++uFrame;
    };
    for (int i = 0; i < c_iWarm; ++i)
    {
        Frame();
    }
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        Frame();
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(a[7].m_fTime);
    Report(a_rState, lAllocations);
}
BENCHMARK(BM_HandWrittenR5EnemyFrame);
}  // namespace
