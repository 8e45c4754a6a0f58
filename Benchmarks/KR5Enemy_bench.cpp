// Fifty of the game's enemies of mixed types through the enemy hook's frame
// (with a test subclass's Respawn -> Move states) beside two hand-written
// floors: one plain loop over plain structs doing only the work the frame
// requires of each enemy (the previous position, the flag-word and volume
// tests, the state step, the animation choice, blend and idles, the shadow,
// burn, shield, between-hit and tips checks), and the same work written out
// on the hooks themselves through the virtual slots the hook must call. Then
// fifty soldiers, archers and hopping enemies in their real states (Move and
// Attack with the movement component, the ground, the contact scan and the
// attack tests) around a walking leader, beside a floor doing that work over
// plain structs with the same services. No frame may allocate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KEnemy/CKHkMoveCpnt.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5ArcherEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5HoppekEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5ArcherEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5HoppekEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSas.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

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

// ---- The real states: soldiers, archers and hopping enemies around a leader -----

namespace
{
constexpr float c_fRing = 6.0f;       // the enemies' guard places
constexpr float c_fLeaderRing = 4.0f;  // the leader's walk

// The leader's scripted walk: once round his ring every 12 s.
CVector3 LeaderAt(unsigned a_uFrame)
{
    float const a = float(a_uFrame) * c_fDt * (2.0f * float(M_PI) / 12.0f);
    return CVector3(c_fLeaderRing * std::cos(a), 0.0f, c_fLeaderRing * std::sin(a));
}

// One component's tuning for every kind: walking, the attacks' ranges and phases.
void TuneStates(CKR5EnemyCpnt& a_rC, bool a_bShooter)
{
    a_rC.m_fHeight = 1.8f;
    a_rC.m_u8HitPoints = 5;
    a_rC.m_fGuardRadius = 3.0f;
    a_rC.m_fDelayAfterAttack = 0.5f;
    a_rC.m_u8ShieldKind = a_bShooter ? 0 : 1;
    kr5enemy::TuneWalking(a_rC.m_Move.m_Tuning, 1.5f, 3.0f, 6.0f, 0.5f);
    a_rC.m_Move.m_Tuning.m_fRadius = 0.3f;
    SR5EnemyAttack& a0 = a_rC.m_aAttacks[0];
    a0.m_u8Enabled = 1;
    a0.m_fRange = 2.5f;
    a0.m_u8Anticipation = 2;
    a0.m_u8Recovery = 2;
    SR5EnemyAttack& a1 = a_rC.m_aAttacks[1];
    a1.m_u8Enabled = a_bShooter;
    a1.m_fRange = 8.0f;
    a1.m_u8Anticipation = 2;
    a1.m_u8Recovery = 2;
    a_rC.m_fAttack1Charge = 1.0f;
}

// Fifty real enemies (a third each soldiers, archers, hopping enemies) on
// the flat ground, guarding places on a ring while the leader walks inside it.
struct SStatesBench
{
    static constexpr unsigned c_uAnims = 48, c_uSpots = 7, c_uEffects = 12, c_uVolumes = 5;
    SStatesBench()
    {
        m_pSaved = g_pYellowPages->GetKGameManager();
        m_Manager.m_apLevelObjects[0] = &m_Group;
        m_Manager.m_apLevelObjects[1] = &m_Heroes;
        m_Manager.m_pLeader = &m_Leader;
        g_pYellowPages->SetKGameManager(&m_Manager);
        m_apLeaders[0] = &m_Leader;
        m_Heroes.m_ppLeaders = m_apLeaders;
        m_Group.m_fTimeUnit = 0.25f;
        for (unsigned i = 0; i < c_uAnims; ++i)
        {
            m_aAnims[i].duration = i >= 39 ? 0.5f : 0.8f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = c_uAnims;
        TuneStates(m_Soldier, false);
        TuneStates(m_Archer, true);
        TuneStates(m_Hopper, true);
        m_Archer.m_fArrowSpeed = 12.0f;
        m_Archer.m_afFireTimes.m_pData = static_cast<float*>(std::malloc(sizeof(float)));
        m_Archer.m_afFireTimes.m_pData[0] = 0.2f;
        m_Archer.m_afFireTimes.m_u32Count = 1;
        m_Hopper.m_fWaterShotInterval = 0.25f;
        for (int i = 0; i < c_iEnemies; ++i)
        {
            CKHkR5Enemy* p = i % 3 == 0 ? static_cast<CKHkR5Enemy*>(&m_aSoldiers[i / 3])
                                        : i % 3 == 1 ? static_cast<CKHkR5Enemy*>(&m_aArchers[i / 3])
                                                     : static_cast<CKHkR5Enemy*>(&m_aHoppers[i / 3]);
            m_apEnemies[i] = p;
            SRig& r = m_aRigs[i];
            for (unsigned s = 0; s < c_uSpots; ++s)
            {
                r.m_aSpots[s].m_pNode = &r.m_Node;
                r.m_aSpots[s].m_v3Offset = CVector3(0.0f, 0.25f * float(s), 0.0f);
                r.m_apSpots[s] = &r.m_aSpots[s];
            }
            for (unsigned v = 0; v < c_uVolumes; ++v)
            {
                r.m_apVolumes[v] = &r.m_aVolumes[v];
                r.m_aVolumes[v].m_pOwner = p;
            }
            p->m_u8EnemyType = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 12 : 11);
            p->m_pEnemyCpnt = i % 3 == 0 ? static_cast<CKEnemyCpnt*>(&m_Soldier)
                                         : i % 3 == 1 ? static_cast<CKEnemyCpnt*>(&m_Archer)
                                                      : static_cast<CKEnemyCpnt*>(&m_Hopper);
            p->m_pAnimationDictionary = &m_Dictionary;
            p->m_apRefs[1] = &r.m_Node;
            p->m_ppHotSpots = r.m_apSpots;
            p->m_u8HotSpotCount = c_uSpots;
            p->m_ppVolumes = r.m_apVolumes;
            p->m_u8VolumeCount = c_uVolumes;
            p->m_u8VolumeTypeCount = 4;
            p->m_pu8VolumesPerType = m_au8PerType;
            p->m_pu8FirstVolumePerType = m_au8FirstOfType;
            p->Initialize();
            p->Start();
            p->SetKilled(false);
            p->OnPostSpawn();
            float const a = float(i) * 2.0f * float(M_PI) / float(c_iEnemies);
            CVector3 const vAt(c_fRing * std::cos(a), 0.0f, c_fRing * std::sin(a));
            p->m_SquadPlace.m_vTarget = vAt;
            p->m_SquadPlace.m_vDirection = CVector3(-std::cos(a), 0.0f, -std::sin(a));
            p->RespawnPosition(vAt, p->m_SquadPlace.m_vDirection, 0);
            p->m_vPosition = vAt;
        }
        m_aArchers[0].m_pArrowProjectile = &m_Shots;
        for (CKHkR5ArcherEnemy& a : m_aArchers)
        {
            a.m_pArrowProjectile = &m_Shots;
        }
        for (CKHkR5HoppekEnemy& h : m_aHoppers)
        {
            h.m_pWaterProjectile = &m_Shots;
        }
        m_Clock.m_afDeltas[IKTime::eGame] = c_fDt;
    }
    ~SStatesBench()
    {
        for (int i = 0; i < c_iEnemies; ++i)
        {
            CKHkR5Enemy* p = m_apEnemies[i];
            p->m_apRefs[1] = nullptr;
            p->m_u8State = 255;
            p->m_ppHotSpots = nullptr;
            p->m_u8HotSpotCount = 0;
            p->m_ppVolumes = nullptr;
            p->m_u8VolumeCount = 0;
            p->m_u8VolumeTypeCount = 0;
            p->m_pu8VolumesPerType = nullptr;
            p->m_pu8FirstVolumePerType = nullptr;
        }
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
        m_Heroes.m_ppLeaders = nullptr;
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = m_Manager.m_apLevelObjects[1] = nullptr;
    }
    // Out of line, as the floor's frame: a profile counts one call a frame.
    __attribute__((noinline)) void Frame(unsigned a_uFrame)
    {
        m_Leader.Place(LeaderAt(a_uFrame));
        m_Shots.m_Shots.clear();  // keeps its memory
        for (CKHkR5Enemy* p : m_apEnemies)
        {
            p->Update(&m_Clock);
        }
    }
    struct SRig
    {
        CAnimatedNode m_Node;
        CSGHotSpot m_aSpots[c_uSpots];
        CSGHotSpot* m_apSpots[c_uSpots] = {};
        CKDynamicBoundingSphere m_aVolumes[c_uVolumes];
        IKBoundingVolume* m_apVolumes[c_uVolumes] = {};
    };
    kr5enemy::SStateGround m_Ground;
    IKGameManager* m_pSaved = nullptr;
    kr5enemy::CStateManager m_Manager;
    CKGrpR5Enemy m_Group;
    khero::CTestHeroGroup m_Heroes;
    kr5enemy::CStateLeader m_Leader;
    IKHkHero* m_apLeaders[2] = {nullptr, nullptr};
    CKR5EnemyCpnt m_Soldier;
    CKR5ArcherEnemyCpnt m_Archer;
    CKR5HoppekEnemyCpnt m_Hopper;
    CAnimation m_aAnims[c_uAnims] = {};
    CAnimation* m_apAnims[c_uAnims] = {};
    CAnimationDictionary m_Dictionary;
    uint8_t m_au8PerType[4] = {1, 1, 2, 1};
    uint8_t m_au8FirstOfType[4] = {0, 3, 1, 4};
    SRig m_aRigs[c_iEnemies];
    kr5enemy::CShotType m_Shots;
    CBenchClock m_Clock;
    CKHkR5Enemy m_aSoldiers[(c_iEnemies + 2) / 3];
    CKHkR5ArcherEnemy m_aArchers[(c_iEnemies + 1) / 3];
    CKHkR5HoppekEnemy m_aHoppers[c_iEnemies / 3];
    CKHkR5Enemy* m_apEnemies[c_iEnemies] = {};
};

void BM_R5EnemyStatesFrame(benchmark::State& a_rState)
{
    auto s = std::make_unique<SStatesBench>();
    s->m_Shots.m_Shots.reserve(64);
    unsigned uFrame = 0;
    for (int i = 0; i < c_iWarm; ++i)
    {
        s->Frame(uFrame++);
    }
    long lAllocations = 0;
    int iAttacking = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        s->Frame(uFrame++);
        lAllocations += g_lCountedAllocations - lBefore;
        iAttacking += std::count_if(std::begin(s->m_apEnemies), std::end(s->m_apEnemies),
                                    [](CKHkR5Enemy* p) { return p->GetState() == CKHkR5Enemy::eStateAttack; });
    }
    Report(a_rState, lAllocations);
    a_rState.counters["attacking"] = benchmark::Counter(double(iAttacking), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_R5EnemyStatesFrame);
}  // namespace

// ---- Its floor: the same required work over plain structs -----------------------
// Each plain enemy keeps what the states read and write in one struct and runs
// every step in line, calling the services the work needs as the hooks do:
// the leader's place asked by each enemy, the movement component's step
// (steering and avoidance), the ground keeping (the squad's zone and the
// path graph when the level has them, the moving ground's test, the fall's
// deeper search, the query, the contact's kind with its slides, the pin and
// the ground's kill and push-back bits), the take-off and landing test, the
// attack tests with their minimum distances, the jump's exclusion and the
// archer's held-enemy check, and the volume service's wake and sleep calls
// of the attack volume (kept asleep all through the archer's shot).
namespace
{
struct SPlainStates
{
    CVector3 m_vPosition, m_vPrevious, m_vVelocity, m_vGuard, m_vFacing;
    float m_fYaw = 0.0f;
    float m_fTime = 0.0f;      // within the animation playing
    float m_fDuration = 0.8f;
    float m_fCharge0 = 0.0f, m_fCharge1 = 0.0f, m_fReturn = 0.0f, m_fWater = 0.0f;
    uint8_t m_u8State = 1, m_u8Attack = 0, m_u8Cur = 27, m_u8Next = 27, m_u8Kind = 0;
    uint32_t m_u32Flags = 0;
    uint8_t m_u8Attackers = 0;
    float m_afDelays[4] = {};
    IKBoundingVolume* m_apVolumes[5] = {};
    CKPathFindingCpnt m_Path;
    CKAvoidanceCpnt m_Avoid;
    SJumpMoveCpnt m_Jump;
    CGroundContactDatasIn m_In;
    CGroundContactDatasInOut m_Out;
    CSlideGroundEdgeDatasOut m_Slide;
    IKSerializable* m_pSquad = nullptr;
    float m_fFallThreshold = 0.5f;
};

void BM_HandWrittenR5EnemyStatesFrame(benchmark::State& a_rState)
{
    auto s = std::make_unique<SStatesBench>();  // the same ground, components and volumes
    SPlainStates a[c_iEnemies];
    CKSrvCollision* pCollision = g_pYellowPages->GetServiceCollision();
    for (int i = 0; i < c_iEnemies; ++i)
    {
        CKHkR5Enemy const& e = *s->m_apEnemies[i];
        a[i].m_vPosition = a[i].m_vGuard = e.m_SquadPlace.m_vTarget;
        a[i].m_vFacing = e.m_SquadPlace.m_vDirection;
        a[i].m_u8Kind = uint8_t(i % 3);
        a[i].m_In = e.m_GroundQuery;
        a[i].m_pSquad = e.m_pSquad;
        a[i].m_fFallThreshold = e.m_fFallThreshold;
        for (int v = 0; v < 5; ++v)
        {
            a[i].m_apVolumes[v] = s->m_aRigs[i].m_apVolumes[v];
        }
    }
    CKR5EnemyCpnt* apCpnts[3] = {&s->m_Soldier, &s->m_Archer, &s->m_Hopper};
    float const fUnit = s->m_Group.m_fTimeUnit;
    unsigned uFrame = 0;
    int iShots = 0;
    // On the ground as the enemies keep to it: inside the squad's fight
    // zone and on the path-finding graph (when the level has them), a moving
    // ground (class 19) carrying the enemy, a fall deepening the search, the
    // query, the contact's kind (a drop onto the ground marks a fall, a deep
    // or missing ground slides along its edges), the pin, and the ground's
    // property word killing or pushing back. Off the ground the body volume
    // pushes again and a guard asks for its idle. Answers false off usable ground.
    CKSrvPathFinding* const pPaths = g_pYellowPages->GetServicePathFinding();
    auto const Slide = [pCollision](SPlainStates& e) {
        CLine line;
        line.m_vOrigin = e.m_vPrevious;
        line.m_vDirection = KVec::Sub(e.m_vPosition, e.m_vPrevious);
        float const r = e.m_In.m_fSecondDepthTolerance;
        int const iResult = pCollision ? pCollision->SlideOnGroundEdges(line, r, r, e.m_Slide, nullptr, nullptr, true) : 0;
        if (iResult == 2 || iResult == 3)
        {
            e.m_vPosition.x += e.m_Slide.m_vCorrection.x;
            e.m_vPosition.z += e.m_Slide.m_vCorrection.z;
            e.m_vPosition.y = e.m_vPrevious.y;
        }
        return iResult;
    };
    auto const Ground = [pPaths, &Slide](SPlainStates& e) {
        e.m_u32Flags &= ~(1u << 6);
        auto* pSquad = KReferenceOfKind<CKGrpSquad>(e.m_pSquad, CKGrpSquad::c_uIdent);
        auto* pZone = pSquad ? KReferenceOfKind<CKGrpFightZone>(pSquad->GetParent(), CKGrpFightZone::c_uIdent) : nullptr;
        if (pZone && !CKSas::IsInBox(pZone->m_AreaBox, e.m_vPosition))
        {
            if (CKSas::IsInBox(pZone->m_AreaBox, e.m_vPrevious))
            {
                e.m_vPosition = e.m_vPrevious;
            }
            else
            {
                e.m_u32Flags |= 1u << 4;
            }
            return false;
        }
        if (pPaths && pPaths->GetNode(0))
        {
            CPFPoint point{e.m_vPosition, e.m_Path.m_CurrentPosition.m_i16NodeIndex};
            if (!pPaths->UpdateGraphNodeIndex(point) || !pPaths->IsPointInGridWalkable(point, e.m_Path.m_BaseCharacter))
            {
                e.m_vPosition = e.m_vPrevious;
                return false;
            }
        }
        CGround const* pGround = e.m_Out.m_pMesh;
        if (pGround && pGround->GetClassID() == 19)
        {
            CVector3 vCarried;
            e.m_Out.ComputeWorldProjectionOnGround(vCarried);
            e.m_vPosition.y = vCarried.y + 0.1f;
        }
        float const fDrop = e.m_vPrevious.y - e.m_vPosition.y;
        if (fDrop > 0.0f)
        {
            e.m_In.m_fFirstDepthTolerance = fDrop + 0.2f;
            e.m_In.m_fSecondDepthTolerance = fDrop + 2.0f;
        }
        float const fOld = e.m_vPosition.y;
        CKSrvCollision::GetGroundContact(e.m_In, &e.m_Out, &e.m_vPosition, 1);
        pGround = e.m_Out.m_pMesh;
        bool const bMoving = pGround && pGround->GetClassID() == 19;
        bool bOnGround = true;
        switch (e.m_Out.m_i32State)
        {
        case CGroundContactDatasInOut::eStateAbove:
        case CGroundContactDatasInOut::eStateBelow:
            if (bMoving)
            {
                e.m_Out.ComputeWorldProjectionOnGround(e.m_vPosition);
                break;
            }
            e.m_vPosition = e.m_Out.m_v3Projection;
            if (e.m_Out.m_i32State == CGroundContactDatasInOut::eStateAbove && fOld - e.m_vPosition.y >= e.m_fFallThreshold)
            {
                e.m_u32Flags |= 1u << 6;
            }
            break;
        case CGroundContactDatasInOut::eStateDeepBelow:
        case CGroundContactDatasInOut::eStateNoGround:
        {
            int const iResult = Slide(e);
            if (iResult == 1 || (iResult == 0 && e.m_Out.m_i32State == CGroundContactDatasInOut::eStateNoGround))
            {
                e.m_vPosition = e.m_vPrevious;
                bOnGround = false;
            }
            else if (iResult == 0)
            {
                e.m_vPosition = e.m_Out.m_v3Projection;
            }
            break;
        }
        default:
            break;
        }
        if ((e.m_u32Flags & (1u << 6)) && e.m_u8State > 1)
        {
            e.m_vPosition.x = e.m_vPrevious.x;
            e.m_vPosition.z = e.m_vPrevious.z;
        }
        if (!(e.m_u32Flags & (1u << 16)) && pGround && (pGround->m_ui16SecondFlags & 0x0Cu))
        {
            e.m_u32Flags |= (pGround->m_ui16SecondFlags & 0x04u) ? 1u << 4 : 2u << 23;
        }
        if (!bOnGround)
        {
            e.m_apVolumes[3]->m_ui16BVProperties |= 0x2000u;
            if (e.m_u8State == 1)
            {
                e.m_u8Next = 27;
            }
        }
        return bOnGround;
    };
    auto const Frame = [&]() __attribute__((noinline)) {
        float const dt = s->m_Clock.GetDelta(IKTime::eGame);
        s->m_Leader.Place(LeaderAt(uFrame));
        for (int i = 0; i < c_iEnemies; ++i)
        {
            SPlainStates& e = a[i];
            CKR5EnemyCpnt& k = *apCpnts[e.m_u8Kind];
            // 1-3. the previous position, the body volume's bit, the contact scan.
            e.m_vPrevious = e.m_vPosition;
            e.m_apVolumes[3]->m_ui16BVProperties &= uint16_t(~0x2000u);
            for (IKBoundingVolume* v : e.m_apVolumes)
            {
                for (ICollision* p = static_cast<ICollision*>(v->m_pCollisionResults); p; p = p->m_pNext)
                {
                    benchmark::DoNotOptimize(p);
                }
            }
            // Where the leader stands, asked by each enemy as each hook must.
            IKHkHero* pLeader = CKGrpSquad::GetLeader();
            CVector3 const vHero = pLeader ? pLeader->ExtGetPosOnGround() : e.m_vPosition;
            float const dx = vHero.x - e.m_vPosition.x;
            float const dz = vHero.z - e.m_vPosition.z;
            float const fGround = std::sqrt(dx * dx + dz * dz);
            // 4. the state.
            if (e.m_u8State == 1)
            {
                // Guard: home, looking at a hero within the watch radius.
                CVector3 vLook = e.m_vFacing;
                if (fGround < k.m_fGuardRadius && fGround > 0.0f)
                {
                    vLook = CVector3(dx / fGround, 0.0f, dz / fGround);
                }
                k.m_Move.Move(e.m_vPosition, e.m_fYaw, e.m_vVelocity, e.m_vGuard, vLook, dt, &e.m_Avoid, &e.m_Path, 0,
                              &e.m_Jump);
                // Take-off and landing: on the ground while the jump is idle or landing.
                bool const bOnGround =
                    e.m_Jump.m_u8Phase == SJumpMoveCpnt::ePhaseIdle || e.m_Jump.m_u8Phase == SJumpMoveCpnt::ePhaseLanding;
                if (bOnGround != !(e.m_u32Flags & (1u << 16)))
                {
                    e.m_u32Flags ^= 1u << 16;
                }
                if (bOnGround)
                {
                    Ground(e);
                }
                e.m_u8Next = k.m_Move.m_u32MvtAnim == 0 ? 27 : 31;
                if (pCollision)
                {
                    pCollision->AsleepForAllCollisions(e.m_apVolumes[4]);
                }
                if (e.m_fReturn > 0.0f)
                {
                    float const hx = e.m_vGuard.x - e.m_vPosition.x;
                    float const hz = e.m_vGuard.z - e.m_vPosition.z;
                    e.m_fReturn = hx * hx + hz * hz <= 0.04f ? 0.0f : e.m_fReturn - dt;
                }
                // The attack test, 3-D (the hopping enemy's on the ground plane).
                float const d = e.m_u8Kind == 2 ? fGround : std::sqrt(dx * dx + vHero.y * vHero.y + dz * dz);
                SR5EnemyAttack const& a0 = k.m_aAttacks[0];
                SR5EnemyAttack const& a1 = k.m_aAttacks[1];
                bool const bLevel = e.m_u8Kind != 2 || std::fabs(e.m_vPosition.y - vHero.y) < 2.0f;
                if (e.m_fReturn <= 0.0f && bLevel)
                {
                    if (a1.m_u8Enabled && e.m_fCharge1 >= k.m_fAttack1Charge && d < a1.m_fRange &&
                        (e.m_u8Kind == 2 || !k.m_u8JumpAttack || d > a0.m_fRange) &&
                        (!a1.m_u8HasMinimum || d > a1.m_fMinimum))
                    {
                        e.m_fCharge1 = 0.0f;
                        // The archer holds his shot while the leader carries an enemy.
                        if (e.m_u8Kind != 1 || !(pLeader && pLeader->ExtHasEnemyInHand()))
                        {
                            e.m_u8Attack = 1;
                            e.m_u8State = 2;
                        }
                    }
                    else if (a0.m_u8Enabled && d < a0.m_fRange && (e.m_u8Kind == 2 || e.m_fCharge0 >= k.m_fAttack0Charge) &&
                             (!a0.m_u8HasMinimum || d > a0.m_fMinimum))
                    {
                        e.m_u8Attack = 0;
                        e.m_u8State = 2;
                    }
                    if (e.m_u8State == 2)
                    {
                        e.m_u8Next = uint8_t(39 + 3 * e.m_u8Attack);
                    }
                }
            }
            else
            {
                SR5EnemyAttack const& at = k.m_aAttacks[e.m_u8Attack];
                uint8_t const u8Anticipation = uint8_t(39 + 3 * e.m_u8Attack);
                // Facing the hero, on the ground.
                float fTurn = std::remainder(std::atan2(dx, dz) - e.m_fYaw, 2.0f * float(M_PI));
                float const fMax = k.m_Move.m_Tuning.m_fWalkTurnRate * dt;
                e.m_fYaw += std::fmax(-fMax, std::fmin(fMax, fTurn));
                Ground(e);
                float const fPhase = e.m_u8Cur == u8Anticipation ? fUnit * float(at.m_u8Anticipation)
                                     : e.m_u8Cur == u8Anticipation + 2 ? fUnit * float(at.m_u8Recovery)
                                                                        : e.m_fDuration;
                if (e.m_u8Cur == u8Anticipation + 1 && e.m_u8Kind == 1 && e.m_u8Attack == 1)
                {
                    float const fFire = s->m_Archer.m_afFireTimes.m_pData[0];
                    iShots += e.m_fTime <= fFire && fFire < e.m_fTime + dt;
                }
                if (e.m_u8Kind == 2 && e.m_u8Cur == 40 && (e.m_fWater += dt) > s->m_Hopper.m_fWaterShotInterval)
                {
                    e.m_fWater -= s->m_Hopper.m_fWaterShotInterval;
                }
                if (e.m_u8Cur == e.m_u8Next && e.m_fTime + dt * e.m_fDuration / fPhase >= e.m_fDuration)
                {
                    if (e.m_u8Cur == u8Anticipation + 2)
                    {
                        e.m_u8State = 1;
                        e.m_u8Next = 27;
                        e.m_fReturn = k.m_fDelayAfterAttack;
                    }
                    else
                    {
                        e.m_u8Next = uint8_t(e.m_u8Cur + 1);
                        if (pCollision)
                        {
                            (e.m_u8Next == u8Anticipation + 1 ? pCollision->AwakeForAllCollisions(e.m_apVolumes[4])
                                                              : pCollision->AsleepForAllCollisions(e.m_apVolumes[4]));
                        }
                    }
                }
                // The archer's attack volume sleeps all through its shot.
                if (pCollision && e.m_u8Kind == 1 && e.m_u8Attack == 1)
                {
                    pCollision->AsleepForAllCollisions(e.m_apVolumes[4]);
                }
            }
            // The node's place through its frame: the position and the yaw about +Y.
            CAnimatedNode& n = s->m_aRigs[i].m_Node;
            CMatrix34 m;
            m.SetOrientationUniAxis(eMatrix34AxisY, e.m_fYaw);
            m.pos = LwV3d{e.m_vPosition.x, e.m_vPosition.y, e.m_vPosition.z};
            n.SetLocalMatrix(&m);
            // The move trail's speed test.
            bool const bTrail = KVec::Length(e.m_vVelocity) > k.m_fMoveTrailSpeed;
            benchmark::DoNotOptimize(bTrail);
            // 5. the animation on the node: a blend on a change, else the step; the idle's loop end.
            if (e.m_u8Next != e.m_u8Cur)
            {
                e.m_u8Cur = e.m_u8Next;
                n.BlendNextAnimation(s->m_apAnims[e.m_u8Cur], CAnimatedNode::eBlendFromFrozenPose, 0.2f, 0.0f);
                e.m_fDuration = s->m_apAnims[e.m_u8Cur]->duration;
                e.m_fTime = 0.0f;
            }
            else
            {
                float const fIn = n.m_fTime - std::floor(n.m_fTime / e.m_fDuration) * e.m_fDuration;
                benchmark::DoNotOptimize(fIn + dt >= e.m_fDuration);
                n.m_fTime += dt;
                e.m_fTime += dt;
            }
            // The shadow, the burn, the shield's pop-in and the between-hit counter.
            bool const bShadow = e.m_u8State != 5 && e.m_u8State != 8 && e.m_Out.m_pMesh;
            benchmark::DoNotOptimize(bShadow);
            if ((e.m_u32Flags & (1u << 14)) == 0 && k.m_fShieldPopInTime > e.m_fWater)
            {
                benchmark::DoNotOptimize(e.m_u32Flags);
            }
            // 6. the charges, the attacker list, the pending hit.
            if (k.m_aAttacks[1].m_u8Enabled && fGround < k.m_aAttacks[1].m_fRange)
            {
                e.m_fCharge1 += dt;
            }
            if (k.m_aAttacks[0].m_u8Enabled && fGround < k.m_aAttacks[0].m_fRange)
            {
                e.m_fCharge0 += dt;
            }
            for (int j = int(e.m_u8Attackers) - 1; j >= 0; --j)
            {
                e.m_afDelays[j] -= dt;
            }
            e.m_u32Flags &= ~(7u << 23);
        }
        ++uFrame;
    };
    for (int i = 0; i < c_iWarm; ++i)
    {
        Frame();
    }
    long lAllocations = 0;
    int iAttacking = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        Frame();
        lAllocations += g_lCountedAllocations - lBefore;
        iAttacking += int(std::count_if(std::begin(a), std::end(a), [](SPlainStates const& e) { return e.m_u8State == 2; }));
    }
    benchmark::DoNotOptimize(a[7].m_fTime);
    benchmark::DoNotOptimize(iShots);
    Report(a_rState, lAllocations);
    a_rState.counters["attacking"] = benchmark::Counter(double(iAttacking), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HandWrittenR5EnemyStatesFrame);
}  // namespace
