// Fifty of the game's enemies of mixed types through the enemy hook's frame
// (with a test subclass's Respawn -> Move states) beside two hand-written
// floors: one plain loop over plain structs doing only the work the frame
// requires of each enemy (the previous position, the flag-word and volume
// tests, the state step, the animation choice, blend and idles, the shadow,
// burn, shield, between-hit and tips checks), and the same work written out
// on the hooks themselves through the virtual slots the hook must call. The
// frame must allocate nothing.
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

// ---- The floor: the same required work over plain structs ------------------------
struct SPlainCpnt
{
    uint32_t m_u32Kind = 0;
    float m_fProbability = 0.3f;
    float m_fAnimRate = 1.0f;
    uint8_t m_u8LoopCount = 3;
    uint8_t m_u8Variation = 1;
    uint8_t m_u8SpecialIdle = 1;
    uint8_t m_u8JumpAttack = 0;
    uint8_t m_u8HitsWhileStoned = 0;
    float m_fPopIn = 0.0f;
    float m_fRegrow = 0.0f;
    float m_fRange = 0.0f;
    bool m_bAttackEnabled = false;  // as the enemies' components: no attack enabled
};

struct SPlainEnemy
{
    float m_afPosition[3] = {};
    float m_afPrevious[3] = {};
    uint32_t m_u32Flags = 0;
    uint8_t m_u8State = 0;
    uint8_t m_u8Cur = 0;
    uint8_t m_u8Next = 27;
    uint8_t m_u8Type = 0;
    uint8_t m_u8IdleLoops = 0;
    // As the bench's hooks: no volumes, hot spots, shield, sounds or ground.
    uint8_t m_u8Type1Volumes = 0;
    uint8_t m_u8HotSpots = 0;
    uint8_t m_u8BurnTrail = 255;
    uint8_t m_u8BetweenHit = 0;
    bool m_bShield = false;
    bool m_bSounds = false;
    bool m_bGround = false;
    bool m_bShadowOn = false;
    float m_fBlend = 0.2f;
    float m_fTime = 0.0f;
    float m_fDuration = 0.5f;
    float m_fProtection = 0.0f;
    float m_fBetweenHit = 0.0f;
    float m_fCharge0 = 0.0f;
    uint16_t m_au16Type1Volumes[1] = {};
};

void BM_HandWrittenR5EnemyFrame(benchmark::State& a_rState)
{
    SPlainEnemy a[c_iEnemies];
    SPlainCpnt c[2];
    CBenchClock clock;
    benchmark::DoNotOptimize(clock);
    float afDurations[48];
    for (int i = 0; i < 48; ++i)
    {
        afDurations[i] = 0.5f + 0.05f * float(i % 7);
    }
    for (int i = 0; i < c_iEnemies; ++i)
    {
        a[i].m_u8Type = uint8_t(i % 22);
        a[i].m_afPosition[0] = float(i);
        a[i].m_u32Flags = i % 5 == 0 ? (1u << 14) : 0u;
    }
    unsigned uFrame = 0;
    static constexpr uint8_t c_au8Count[22] = {48, 48, 48, 48, 48, 48, 48, 48, 48, 49, 48,
                                               48, 48, 48, 48, 49, 49, 49, 49, 5, 5, 48};
    auto const Frame = [&]() __attribute__((noinline)) {
        // Read from the clock and the group each frame, as the hooks do.
        float const dt = clock.GetDelta(IKTime::eGame);
        void* pTipsFx = nullptr;
        benchmark::DoNotOptimize(pTipsFx);
        for (int i = 0; i < c_iEnemies; ++i)
        {
            SPlainEnemy& e = a[i];
            SPlainCpnt& k = c[i & 1];
            k.m_u32Kind = ((uFrame / 40) + unsigned(i)) % 8 == 0 ? 3u : 0u;
            // 1. the previous position; 2. the volume bit.
            for (int j = 0; j < 3; ++j)
            {
                e.m_afPrevious[j] = e.m_afPosition[j];
            }
            for (unsigned v = 0; v < e.m_u8Type1Volumes; ++v)
            {
                e.m_au16Type1Volumes[v] &= uint16_t(~0x2000u);
            }
            // 4. the state step.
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
                        bool const bVary = k.m_u8Variation && float(KRand() & 0xFFFF) / 65535.0f < k.m_fProbability;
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
                        fStart = fIn / e.m_fDuration * afDurations[e.m_u8Next] + 2.0f * k.m_fAnimRate * dt;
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
                float const fStep = e.m_u8State == 1 ? dt * k.m_fAnimRate : dt;
                bool const bIdle = e.m_u8Cur == 19 || e.m_u8Cur == 20 || e.m_u8Cur == 27 || e.m_u8Cur == 28;
                if (bIdle)
                {
                    float const fIn = e.m_fTime - std::floor(e.m_fTime / e.m_fDuration) * e.m_fDuration;
                    if (fIn + fStep >= e.m_fDuration)
                    {
                        uint8_t const u8Main = e.m_u8Cur <= 20 ? 19 : 27;
                        if (k.m_u8Variation && e.m_u8IdleLoops < k.m_u8LoopCount)
                        {
                            e.m_u8Next = float(KRand() & 0xFFFF) / 65535.0f < k.m_fProbability ? u8Main + 1 : u8Main;
                        }
                        if (k.m_u8SpecialIdle && ++e.m_u8IdleLoops >= k.m_u8LoopCount)
                        {
                            e.m_u8Next = u8Main + 2;
                            e.m_u8IdleLoops = 0;
                        }
                    }
                }
                if (!bIdle && e.m_u8Cur != 21 && e.m_u8Cur != 29)
                {
                    e.m_u8IdleLoops = 0;
                }
                e.m_fTime += (e.m_u32Flags & (1u << 7)) ? -fStep : fStep;
            }
            e.m_u32Flags &= ~((1u << 7) | (1u << 8));
            // 5. the shadow: off when held, dead, airborne, in the jump attack or without ground.
            bool const bNoShadow = e.m_u8State == 5 || e.m_u8State == 8 || (e.m_u32Flags & (1u << 16)) ||
                                   (e.m_u8Cur == 43 && k.m_u8JumpAttack) || !e.m_bGround;
            if (bNoShadow == e.m_bShadowOn)
            {
                e.m_bShadowOn = !bNoShadow;
            }
            // 5. burning: the trail between hot spots 5 and 6, effect 7, the loop; else their release.
            if (e.m_u32Flags & (1u << 14))
            {
                if (e.m_u8HotSpots > 6 || e.m_bSounds)
                {
                    benchmark::DoNotOptimize(e.m_u8BurnTrail);
                }
            }
            else if (e.m_u8BurnTrail != 255 || e.m_bSounds)
            {
                e.m_u8BurnTrail = 255;
            }
            // 6. the attack charge, the shield, the between-hit counter, the tips.
            if (k.m_bAttackEnabled && e.m_u8State == 1)
            {
                float const dx = 0.0f - e.m_afPosition[0];
                if (std::sqrt(dx * dx) < k.m_fRange)
                {
                    e.m_fCharge0 += dt;
                }
            }
            if (e.m_u32Flags & (1u << 17))
            {
                if (e.m_u8State == 1 && (e.m_fProtection += dt) > k.m_fRegrow)
                {
                    e.m_u32Flags &= ~(1u << 17);
                    e.m_fProtection = 0.0f;
                }
            }
            else if (e.m_bShield && e.m_fProtection < k.m_fPopIn)
            {
                e.m_fProtection += dt;
            }
            if (e.m_u8State == 4)
            {
                e.m_u8BetweenHit = k.m_u8HitsWhileStoned;
            }
            else
            {
                if (e.m_fBetweenHit >= 0.0f)
                {
                    e.m_fBetweenHit -= dt;
                }
                if (e.m_fBetweenHit < 0.0f)
                {
                    e.m_u8BetweenHit = 0;
                }
            }
            if (pTipsFx)
            {
                benchmark::DoNotOptimize(e.m_u32Flags & (1u << 21));
            }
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

// ---- What remains: the same work written out on the hooks themselves ----------------
// The plain floor keeps an enemy in one small struct and runs every step in
// line. The hook's work lives in the objects the game is built from (the hook, its
// component, its node and the animations) and six of its steps are virtual
// slots: the hook's Update itself, the volume properties, the two volume
// steps, the state operation from the state table (whose Move state chooses
// the move animation) and the shadow. This floor writes the rest of the
// frame out by hand on the bench's own hooks, components and nodes and calls
// only those slots: the hook's frame less this one is what the hook's own
// code adds; this one less the plain floor is what the objects and slots cost.
void BM_HandWrittenR5EnemyFrameOnHooks(benchmark::State& a_rState)
{
    SBenchEnemies s;
    unsigned uFrame = 0;
    for (int i = 0; i < c_iWarm; ++i)
    {
        s.Frame(uFrame++);
    }
    static constexpr uint8_t c_au8Count[22] = {48, 48, 48, 48, 48, 48, 48, 48, 48, 49, 48,
                                               48, 48, 48, 48, 49, 49, 49, 49, 5, 5, 48};
    auto const Frame = [&]() __attribute__((noinline)) {
        float const dt = s.m_Clock.GetDelta(IKTime::eGame);
        for (int i = 0; i < c_iEnemies; ++i)
        {
            CKR5EnemyCpnt& k = s.m_aCpnts[i & 1];
            k.m_Move.m_u32MvtAnim = ((uFrame / 40) + unsigned(i)) % 8 == 0 ? 3u : 0u;
            // Through a pointer the compiler cannot follow, as inside the hook's
            // Update, so that the slots stay virtual calls.
            CKHkR5Enemy* e = &s.m_aEnemies[i];
            benchmark::DoNotOptimize(e);
            CAnimatedNode& n = s.m_aNodes[i];
            // 1-3. the previous position, the volume bit, the volume step.
            e->m_vPreviousPosition = e->m_vPosition;
            e->DisablePropertiesBVByType(1, 0x2000);
            e->UpdateBVCollision();
            // 4. the state operation.
            uint8_t const u8Old = e->m_u8State;
            if (u8Old < CKHkR5Enemy::c_u8StateCount)
            {
                uint8_t const u8Next = (e->*e->m_pStateTable[u8Old])(&s.m_Clock, eStateUpdate, u8Old);
                if (u8Next != u8Old)
                {
                    (e->*e->m_pStateTable[u8Old])(&s.m_Clock, eStateLeave, u8Next);
                    e->m_u8State = u8Next;
                    if (u8Next < CKHkR5Enemy::c_u8StateCount)
                    {
                        (e->*e->m_pStateTable[u8Next])(&s.m_Clock, eStateEnter, u8Old);
                    }
                }
            }
            // 5. the animation on the node: blend or advance, idles.
            uint32_t& rFlags = e->m_u32Flags;
            uint8_t const u8Cur = e->m_u8CurAnim;
            float const fRate = k.m_Move.m_fAnimRate;
            if (e->m_u8NextAnim != u8Cur || ((rFlags >> 23) & 7u))
            {
                uint8_t const u8Next = e->m_u8NextAnim;
                CAnimation* pNext = u8Next < c_au8Count[e->m_u8EnemyType] ? s.m_apAnims[u8Next] : nullptr;
                if (pNext)
                {
                    float fStart = 0.0f;
                    bool const bIdle = (u8Cur >= 19 && u8Cur <= 21) || (u8Cur >= 27 && u8Cur <= 29);
                    if ((rFlags & (1u << 8)) && !bIdle && n.m_pNextAnimation)
                    {
                        float const d = n.m_pNextAnimation->duration;
                        float const fIn = n.m_fTime - std::floor(n.m_fTime / d) * d;
                        fStart = fIn / d * pNext->duration + 2.0f * fRate * dt;
                    }
                    n.BlendNextAnimation(pNext, CAnimatedNode::eBlendFromFrozenPose, e->m_fNextAnimBlend, fStart);
                    e->m_u8CurAnim = u8Next;
                }
                else
                {
                    e->m_u8NextAnim = u8Cur;
                }
            }
            else
            {
                float const fStep = e->m_u8State == CKHkR5Enemy::eStateMove ? dt * fRate : dt;
                bool const bIdle = u8Cur == 19 || u8Cur == 20 || u8Cur == 27 || u8Cur == 28;
                if (bIdle && n.m_pNextAnimation)
                {
                    float const d = n.m_pNextAnimation->duration;
                    float const fIn = n.m_fTime - std::floor(n.m_fTime / d) * d;
                    if (fIn + fStep >= d)
                    {
                        uint8_t const u8Main = u8Cur <= 20 ? 19 : 27;
                        if (k.m_u8IdleVariation && e->m_u8IdleLoopCount < k.m_u8IdleLoopCount)
                        {
                            bool const bVary = float(KRand() & 0xFFFF) / 65535.0f < k.m_fVariationProbability;
                            e->m_u8NextAnim = bVary ? u8Main + 1 : u8Main;
                        }
                        if (k.m_u8SpecialIdle && ++e->m_u8IdleLoopCount >= k.m_u8IdleLoopCount)
                        {
                            e->m_u8NextAnim = u8Main + 2;
                            e->m_u8IdleLoopCount = 0;
                        }
                    }
                }
                if (!bIdle && u8Cur != 21 && u8Cur != 29)
                {
                    e->m_u8IdleLoopCount = 0;
                }
                n.m_fTime += (rFlags & (1u << 7)) ? -fStep : fStep;
            }
            rFlags &= ~((1u << 7) | (1u << 8));
            e->UpdateShadow();
            // 5. burning: the trail between hot spots 5 and 6, effect 7, the loop; else their release.
            if (rFlags & (1u << 14))
            {
                if (e->m_u8HotSpotCount > 6 || e->m_pSoundDictionary)
                {
                    benchmark::DoNotOptimize(e->m_au8TrailSlot[1]);
                }
            }
            else if (e->m_au8TrailSlot[1] != CKHkR5Enemy::c_u8NoTrail || e->m_pSoundDictionary)
            {
                e->m_au8TrailSlot[1] = CKHkR5Enemy::c_u8NoTrail;
            }
            // 6. the attack charge, the shield, the between-hit counter, the volumes, the tips.
            if (e->m_u8State == CKHkR5Enemy::eStateMove && k.m_aAttacks[0].m_u8Enabled)
            {
                float const dx = 0.0f - e->m_vPosition.x;
                if (std::sqrt(dx * dx) < k.m_aAttacks[0].m_fRange)
                {
                    e->m_fAttack0Charge += dt;
                }
            }
            if (rFlags & (1u << 17))
            {
                if (e->m_u8State == CKHkR5Enemy::eStateMove && (e->m_fProtectionTimer += dt) > k.m_fShieldRegrowTime)
                {
                    rFlags &= ~(1u << 17);
                    e->m_fProtectionTimer = 0.0f;
                }
            }
            else if (e->m_u8ObjectCount > 0 && e->m_fProtectionTimer < k.m_fShieldPopInTime)
            {
                e->m_fProtectionTimer += dt;
            }
            if (e->m_u8State == CKHkR5Enemy::eStateStoned)
            {
                e->m_u8BetweenHitCount = k.m_u8HitsWhileStoned;
            }
            else
            {
                if (e->m_fBetweenHitTimer >= 0.0f)
                {
                    e->m_fBetweenHitTimer -= dt;
                }
                if (e->m_fBetweenHitTimer < 0.0f)
                {
                    e->m_u8BetweenHitCount = 0;
                }
            }
            e->UpdateCollidingBVState(&s.m_Clock);
            if (s.m_Group.m_pTipsFx)
            {
                benchmark::DoNotOptimize(rFlags & (1u << 21));
            }
        }
        ++uFrame;
    };
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        Frame();
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(s.m_aNodes[7].m_fTime);
    Report(a_rState, lAllocations);
}
BENCHMARK(BM_HandWrittenR5EnemyFrameOnHooks);
}  // namespace
