// The hero frame: four test heroes (KTestHero.h, logging off) each running
// the hero hook's full Update with the test tables, beside a hand-written
// floor doing the same required work over plain arrays: the frame's bit
// clears and sets, the bit-15 time test on the same animated nodes, the four
// engines' evaluate, leave, enter and update calls into the same test-table
// functions, and the leader's path-finding reset. Both follow the same
// schedule of wanted states, so both switch states as often. A steady frame
// allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace
{
using namespace khero;
constexpr int c_iHeroes = 4;
constexpr float c_fDelta = 1.0f / 60.0f;

struct SHeroes
{
    SHeroes()
    {
        m_aAnimation.duration = 0.5f;
        for (int i = 0; i < c_iHeroes; ++i)
        {
            CTestHero& hero = m_aHeroes[i];
            hero.m_bLog = false;
            hero.m_u8HeroIndex = uint8_t(i);
            hero.m_pHeroGroup = &m_Group;
            hero.m_apRefs[1] = &m_aNodes[i];
            m_aNodes[i].m_pCurrentAnimation = &m_aAnimation;
            m_aNodes[i].m_fAnimTime = 0.1f * float(i);
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
        }
    }
    ~SHeroes()
    {
        for (int i = 0; i < c_iHeroes; ++i)
        {
            m_aHeroes[i].m_apRefs[1] = nullptr;
            m_aNodes[i].m_pCurrentAnimation = nullptr;
            m_aHeroes[i].Destroy();
        }
    }
    // What each hero wants in frame a_uFrame: the same for the hook and the floor.
    static void Schedule(CTestHero& a_rHero, unsigned a_uFrame)
    {
        a_rHero.m_aabWant[eIA][2] = (a_uFrame & 8) != 0;
        a_rHero.m_aabWant[eDynamics][eWalk] = (a_uFrame & 16) != 0;
        a_rHero.m_aabWant[eAnim][1] = (a_uFrame & 4) != 0;
        a_rHero.m_aabWant[eAnim][0] = true;
    }

    kgl::CGraphicWorld m_World;
    CTestHeroGroup m_Group;
    CAnimation m_aAnimation;
    CAnimatedNode m_aNodes[c_iHeroes];
    CTestHero m_aHeroes[c_iHeroes];
    kgl::CFxClock m_Time{IKTime::eRunning, c_fDelta, c_fDelta, c_fDelta};
};

void ReportPerHero(benchmark::State& a_rState, long a_lAllocations, uint32_t a_u32Calls)
{
    a_rState.counters["allocations"] = double(a_lAllocations);
    a_rState.counters["state_calls"] = double(a_u32Calls);
    a_rState.counters["ns_per_hero"] = benchmark::Counter(double(c_iHeroes), benchmark::Counter::kIsIterationInvariantRate |
                                                                                 benchmark::Counter::kInvert);
}

void BM_HeroFrame(benchmark::State& a_rState)
{
    SHeroes s;
    unsigned uFrame = 0;
    for (int i = 0; i < 64; ++i, ++uFrame)  // into the steady state
    {
        for (CTestHero& hero : s.m_aHeroes)
        {
            SHeroes::Schedule(hero, uFrame);
            hero.Update(&s.m_Time);
        }
    }
    long lAllocations = 0;
    uint32_t u32Calls = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        for (CTestHero& hero : s.m_aHeroes)
        {
            SHeroes::Schedule(hero, uFrame);
            hero.Update(&s.m_Time);
        }
        ++uFrame;
        lAllocations += g_lCountedAllocations - lBefore;
    }
    for (CTestHero& hero : s.m_aHeroes)
    {
        u32Calls += hero.m_u32Calls;
    }
    ReportPerHero(a_rState, lAllocations, u32Calls);
}
BENCHMARK(BM_HeroFrame);

// ---- The floor: the same required work over plain arrays --------------------------

struct SPlainEngine
{
    FHeroState m_apStates[4];
    FHeroEvaluate m_apEvaluates[4];
    uint8_t m_u8Count;
    uint8_t m_u8Current;
};

inline void PlainChange(CTestHero& a_rHero, IKTime* a_pTime, SPlainEngine& a_rEngine, uint8_t a_u8Wanted)
{
    a_u8Wanted = a_u8Wanted < a_rEngine.m_u8Count ? a_u8Wanted : 255;
    if (a_u8Wanted == a_rEngine.m_u8Current)
    {
        return;
    }
    uint8_t const u8Previous = a_rEngine.m_u8Current;
    if (u8Previous != 255)
    {
        (a_rHero.*a_rEngine.m_apStates[u8Previous])(a_pTime, eStateLeave, a_u8Wanted);
    }
    a_rEngine.m_u8Current = a_u8Wanted;
    if (a_u8Wanted != 255)
    {
        (a_rHero.*a_rEngine.m_apStates[a_u8Wanted])(a_pTime, eStateEnter, u8Previous);
    }
}

inline void PlainRun(CTestHero& a_rHero, IKTime* a_pTime, SPlainEngine& a_rEngine)
{
    uint8_t u8Wanted = 0;
    for (uint8_t i = 0; i < a_rEngine.m_u8Count; ++i)
    {
        if ((a_rHero.*a_rEngine.m_apEvaluates[i])(a_pTime, i))
        {
            u8Wanted = i;
            break;
        }
    }
    PlainChange(a_rHero, a_pTime, a_rEngine, u8Wanted);
    if (a_rEngine.m_u8Current != 255)
    {
        uint8_t const u8Current = a_rEngine.m_u8Current;
        PlainChange(a_rHero, a_pTime, a_rEngine,
                    (a_rHero.*a_rEngine.m_apStates[u8Current])(a_pTime, eStateUpdate, u8Current));
    }
}

struct SPlainHero
{
    SPlainEngine m_aEngines[eEngineCount];
    uint32_t m_u32Dynamic = 0;
    uint32_t m_u32Control = 0;
    uint32_t m_u32State = 0;
    uint16_t m_u16Anim = 0xFFFF;
    uint16_t m_u16PreviousAnim = 0xFFFF;
    int8_t m_i8Jump = -1;
    int8_t m_i8PreviousJump = -1;
    bool m_bLeader = false;
};

void BM_HandWrittenHeroFrame(benchmark::State& a_rState)
{
    SHeroes s;
    SPlainHero aPlain[c_iHeroes];
    for (int h = 0; h < c_iHeroes; ++h)
    {
        CTestHero const& hero = s.m_aHeroes[h];
        CHeroStateEngine const* apEngines[eEngineCount] = {&hero.m_IAEngine, &hero.m_FightEngine, &hero.m_DynamicEngine,
                                                            &hero.m_AnimEngine};
        for (int e = 0; e < eEngineCount; ++e)
        {
            SPlainEngine& r = aPlain[h].m_aEngines[e];
            r.m_u8Count = apEngines[e]->GetCount();
            r.m_u8Current = 255;
            for (int i = 0; i < r.m_u8Count; ++i)
            {
                r.m_apStates[i] = apEngines[e]->GetStates()[i];
            }
        }
        for (int i = 0; i < 3; ++i)
        {
            aPlain[h].m_aEngines[eIA].m_apEvaluates[i] = hero.m_pSortedIAStates[i].m_pfEvaluate;
            aPlain[h].m_aEngines[eDynamics].m_apEvaluates[i] = hero.m_pSortedDynamicStates[i].m_pfEvaluate;
        }
        for (int i = 0; i < 2; ++i)
        {
            aPlain[h].m_aEngines[eFight].m_apEvaluates[i] = hero.m_pSortedFightStates[i].m_pfEvaluate;
        }
        for (int i = 0; i < 4; ++i)
        {
            aPlain[h].m_aEngines[eAnim].m_apEvaluates[i] = hero.m_pSortedAnimStates[i].m_pfEvaluate;
        }
        aPlain[h].m_bLeader = h == 0;
    }
    unsigned uFrame = 0;
    auto const Frame = [&] {
        for (int h = 0; h < c_iHeroes; ++h)
        {
            CTestHero& hero = s.m_aHeroes[h];
            SPlainHero& p = aPlain[h];
            IKTime* const pTime = &s.m_Time;
            SHeroes::Schedule(hero, uFrame);
            p.m_u16PreviousAnim = p.m_u16Anim;
            p.m_u32Dynamic &= ~((1u << 1) | (1u << 25) | (1u << 30) | (1u << 15) | (1u << 5));
            CAnimatedNode const& node = s.m_aNodes[h];
            if (node.m_pCurrentAnimation)
            {
                float const d = node.m_pCurrentAnimation->duration;
                float const t = node.m_fAnimTime;
                if (d > 0.0f && c_fDelta + (t - d * std::trunc(t / d)) >= d)
                {
                    p.m_u32Dynamic |= 1u << 15;
                }
            }
            p.m_u32Control &= ~(1u << 31);
            p.m_u32State &= ~((1u << 19) | (1u << 20));
            PlainRun(hero, pTime, p.m_aEngines[eIA]);
            PlainRun(hero, pTime, p.m_aEngines[eFight]);
            p.m_u32Dynamic = (p.m_u32Dynamic & ~((1u << 3) | (1u << 2))) | ((p.m_u32Dynamic & 1u) << 3);
            PlainRun(hero, pTime, p.m_aEngines[eDynamics]);
            PlainRun(hero, pTime, p.m_aEngines[eAnim]);
            hero.ChildUpdateBoundings();
            p.m_u32Dynamic &= ~((1u << 19) | (1u << 20) | (1u << 21) | (1u << 24) | (1u << 12));
            p.m_u32Dynamic |= hero.ChildTestImpactFlag() ? 1u << 24 : 0u;
            p.m_u32Control &= ~((1u << 5) | (1u << 6) | (1u << 14) | (1u << 15) | (1u << 16) | (0x1Fu << 23));
            p.m_u32State &= ~(1u << 15);
            if (p.m_bLeader)
            {
                hero.m_PathFindingCpnt.ResetCurrentPosition(hero.m_vPosition);
            }
            p.m_i8PreviousJump = p.m_i8Jump;
        }
        ++uFrame;
    };
    for (int i = 0; i < 64; ++i)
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
    benchmark::DoNotOptimize(aPlain);
    uint32_t u32Calls = 0;
    for (CTestHero& hero : s.m_aHeroes)
    {
        u32Calls += hero.m_u32Calls;
    }
    ReportPerHero(a_rState, lAllocations, u32Calls);
}
BENCHMARK(BM_HandWrittenHeroFrame);
}  // namespace
