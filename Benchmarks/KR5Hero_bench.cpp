// The game's hero frame: three of the game's heroes (the leader and two
// followers) with the game's hero group on the flat of the hero ground world,
// twelve enemies listed (four stunned), the leader driven by a scripted stick
// under a turning camera (the followers, without a path-finding graph, track
// in place). Beside it a hand-written floor doing the same required work: the
// group's switch countdown and cooldown and the switch-key test; per hero the
// flag-word clears at the start and the end of the frame, the four tables'
// evaluations in priority order through plain arrays of the same evaluation
// and state functions (the dynamics table inside the base's dynamics step,
// which both sides call as it is; the animation engine's change and update
// steps, through which the states find their base animation), the base
// frame's bit work and calls written out (the safe place kept among them), and
// the stun count over the level's enemy list. Both sides count the allocations of a steady frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace
{
using namespace khero;
constexpr int c_iR5Heroes = 3;
constexpr float c_fR5Delta = 1.0f / 60.0f;
constexpr int c_iR5Warm = 200;

struct SR5BenchHeroes
{
    SR5BenchHeroes() : m_W(true)
    {
        m_W.Import();
        m_Level.List(12, 4);
        m_Group.m_ppHeros = new IKHkHero*[c_iR5Heroes]{&m_aHeroes[0], &m_aHeroes[1], &m_aHeroes[2]};
        m_Group.m_u8HeroCount = c_iR5Heroes;
        m_Group.m_fSwitchDelay = 0.3f;
        m_Group.m_fSwitchDelayFight = 0.6f;
        m_Group.m_fSwitchCooldown = 0.5f;
        for (int i = 0; i < c_iR5Heroes; ++i)
        {
            CKHkR5Hero& hero = m_aHeroes[i];
            hero.m_u8HeroIndex = uint8_t(i);
            hero.m_u8LeaderIndex = 0;
            hero.m_pHeroGroup = &m_Group;
            hero.m_apRefs[1] = &m_aNodes[i];
            m_aNodes[i].WorldMatrix() = HeroIdentity();
            hero.FirstTimeInitializeDatas();
            Tune(hero, uint8_t(i));
            hero.InitializeDatas(true);
        }
        m_Group.FirstTimeInitializeDatas();
        m_Group.Restart();
        for (int i = 0; i < c_iR5Heroes; ++i)
        {
            m_aHeroes[i].m_GroundContactIn.m_ui32IncludeMask = 0x1;  // the restart cleared it
            CHeroGroundWorld::Place(m_aHeroes[i], Start(i), {0, 0, 1});
        }
        m_W.m_Time.m_afDeltas[IKTime::eGame] = c_fR5Delta;
    }
    ~SR5BenchHeroes()
    {
        for (CKHkR5Hero& hero : m_aHeroes)
        {
            hero.m_apRefs[1] = nullptr;
            hero.m_pAnimDictionary = nullptr;
            hero.m_pHeroGroup = nullptr;
            hero.m_GroundContact = CGroundContactDatasInOut();
        }
        m_Group.Destroy();
        for (CKHkR5Hero& hero : m_aHeroes)
        {
            hero.Destroy();
        }
    }
    // The ground heroes' tuning, with rows as many as the group counts for
    // this hero: still, walk, run, sprint, then the swim rows (out of reach).
    void Tune(CKHkR5Hero& a_rHero, uint8_t a_u8Index)
    {
        SetGroundHeroTuning(a_rHero);
        a_rHero.m_Abilities.m_u8CanBecomeLeader = a_u8Index < 2 ? 1 : 0;
        a_rHero.m_pAnimDictionary = &m_Anims.m_Dictionary;
        a_rHero.m_Tuning.m_fComfortRadiusOuter = 3.0f;
        a_rHero.m_Tuning.m_fComfortRadiusInner = 1.0f;
        a_rHero.m_Tuning.m_fArrivalDistanceMoving = 1.5f;
        a_rHero.m_Tuning.m_fArrivalDistanceStatic = 0.5f;
        a_rHero.m_Tuning.m_fCatchUpDistanceFactor = 10.0f;
        a_rHero.m_Tuning.m_fMinApproachSpeed = 0.5f;
        a_rHero.m_Tuning.m_fDecelerationStepMoving = 0.1f;
        uint8_t const u8Rows = m_Group.GetChildNumberOfSpeedModes(a_u8Index);
        uint8_t const u8Swim = m_Group.GetChildSwimFirstSpeedMode(a_u8Index);
        delete[] a_rHero.m_pSpeedModes;
        a_rHero.m_pSpeedModes = new SHeroSpeedMode[u8Rows]();
        float const afEntry[4] = {0.0f, 1.0f, 4.0f, 6.0f};
        for (uint8_t r = 0; r < u8Rows; ++r)
        {
            SHeroSpeedMode& mode = a_rHero.m_pSpeedModes[r];
            float const fEntry = r < 4 ? afEntry[r] : r >= u8Swim ? afEntry[r - u8Swim < 2 ? r - u8Swim : 1] : 6.0f;
            mode.m_afEntrySpeeds[0] = mode.m_afEntrySpeeds[1] = mode.m_afEntrySpeeds[2] = fEntry;
            mode.m_au16TurnRates[0] = 180;
            mode.m_au16TurnRates[1] = 90;
            mode.m_u8InitiallyEnabled = r < 4 ? 1 : 0;
            mode.m_fAnimNormalHorizontalSpeed = 1.0f + float(r);
            mode.m_u8StickThreshold = uint8_t(r < 4 ? r * 60 : 0);
        }
        uint8_t const u8Jumps = m_Group.GetChildNumberOfJumps(a_u8Index);
        delete[] a_rHero.m_pJumps;
        a_rHero.m_pJumps = new SHeroJump[u8Jumps]();
        for (uint8_t j = 0; j < u8Jumps; ++j)
        {
            a_rHero.m_pJumps[j].m_fInitialVerticalSpeed = 8.0f - 2.0f * float(j);
            a_rHero.m_pJumps[j].m_u8InitiallyEnabled = 1;
        }
    }
    static CVector3 Start(int a_i) { return {-6.0f + 3.0f * float(a_i), 0.0f, -5.0f}; }
    // The stick of frame a_uFrame, the same for both sides; back to the start
    // every 512 frames so that both walk the same circles.
    void Drive(unsigned a_uFrame)
    {
        float const a = 0.03f * float(a_uFrame);
        m_Sticks.m_Hero = {0.6f * std::cos(a), -0.8f};
        m_W.m_Camera.m_vCurrentAt = CVector3(std::sin(0.01f * float(a_uFrame)), -0.3f,
                                             std::cos(0.01f * float(a_uFrame)));
        if ((a_uFrame & 511) == 0)
        {
            for (int i = 0; i < c_iR5Heroes; ++i)
            {
                CHeroGroundWorld::Place(m_aHeroes[i], Start(i), {0, 0, 1});
            }
        }
        m_W.m_Time.m_afTotals[IKTime::eGame] += c_fR5Delta;
    }
    // The node's own clock step: the played animation and its wrapped time.
    static void NodeClock(CAnimatedNode& a_rNode)
    {
        float const d = a_rNode.GetCurrentAnimDuration();
        a_rNode.m_fAnimTime = a_rNode.m_fTime > d ? a_rNode.m_fTime - std::trunc(a_rNode.m_fTime / d) * d
                                                  : a_rNode.m_fTime;
        a_rNode.m_pCurrentAnimation = a_rNode.m_pNextAnimation;
    }

    CHeroSticks m_Sticks;
    CHeroGroundWorld m_W;
    kr5hero::CR5HeroHost m_Host;
    kr5hero::SR5EnemyLevel m_Level;
    CGenericAnims m_Anims;
    CKGrpR5Hero m_Group;
    CAnimatedNode m_aNodes[c_iR5Heroes];
    CKHkR5Hero m_aHeroes[c_iR5Heroes];
};

// Where the heroes stand after the warm-up frames: both sides must walk the
// same way.
struct SR5Warm
{
    float m_fLeaderX = 0.0f, m_fLeaderZ = 0.0f, m_fFollowerX = 0.0f;
    explicit SR5Warm(SR5BenchHeroes const& a_S)
        : m_fLeaderX(a_S.m_aHeroes[0].m_vPosition.x),
          m_fLeaderZ(a_S.m_aHeroes[0].m_vPosition.z),
          m_fFollowerX(a_S.m_aHeroes[1].m_vPosition.x)
    {
    }
};

void ReportR5PerHero(benchmark::State& a_rState, long a_lAllocations, SR5Warm const& a_Warm)
{
    a_rState.counters["allocations"] = double(a_lAllocations);
    a_rState.counters["per_hero"] = benchmark::Counter(
        double(c_iR5Heroes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    a_rState.counters["leader_x"] = a_Warm.m_fLeaderX;
    a_rState.counters["leader_z"] = a_Warm.m_fLeaderZ;
    a_rState.counters["follower_x"] = a_Warm.m_fFollowerX;
}

void BM_R5HeroFrame(benchmark::State& a_rState)
{
    SR5BenchHeroes s;
    unsigned uFrame = 0;
    auto const Frame = [&] {
        s.Drive(uFrame++);
        s.m_Group.Update(&s.m_W.m_Time);
        for (int i = 0; i < c_iR5Heroes; ++i)
        {
            s.m_aHeroes[i].Update(&s.m_W.m_Time);
            SR5BenchHeroes::NodeClock(s.m_aNodes[i]);
        }
    };
    for (int i = 0; i < c_iR5Warm; ++i)  // into the steady state
    {
        Frame();
    }
    SR5Warm const warm(s);
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        Frame();
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(s.m_aHeroes[1].m_vPosition);
    ReportR5PerHero(a_rState, lAllocations, warm);
}
BENCHMARK(BM_R5HeroFrame);

// ---- The floor: the same required work over plain arrays --------------------------

struct SR5PlainEngine
{
    FHeroState m_apStates[32];
    FHeroEvaluate m_apEvaluates[32];
    uint8_t m_u8Count = 0;
    uint8_t m_u8Current = 255;
};

inline void R5PlainChange(IKHkHero& a_rHero, IKTime* a_pTime, SR5PlainEngine& a_rEngine, uint8_t a_u8Wanted)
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

// The first row of the table, in priority order, whose evaluation holds.
inline uint8_t R5PlainEvaluate(IKHkHero& a_rHero, IKTime* a_pTime, SR5PlainEngine const& a_rEngine)
{
    for (uint8_t i = 0; i < a_rEngine.m_u8Count; ++i)
    {
        if ((a_rHero.*a_rEngine.m_apEvaluates[i])(a_pTime, i))
        {
            return i;
        }
    }
    return 0;
}

inline void R5PlainUpdate(IKHkHero& a_rHero, IKTime* a_pTime, SR5PlainEngine& a_rEngine)
{
    if (a_rEngine.m_u8Current != 255)
    {
        uint8_t const u8Current = a_rEngine.m_u8Current;
        R5PlainChange(a_rHero, a_pTime, a_rEngine,
                      (a_rHero.*a_rEngine.m_apStates[u8Current])(a_pTime, eStateUpdate, u8Current));
    }
}

template <class TRecord>
void R5PlainCopy(SR5PlainEngine& a_rEngine, CHeroStateEngine const& a_Engine, TRecord const* a_pSorted)
{
    a_rEngine.m_u8Count = a_Engine.GetCount();
    for (int i = 0; i < a_rEngine.m_u8Count; ++i)
    {
        a_rEngine.m_apStates[i] = a_Engine.GetStates()[i];
        a_rEngine.m_apEvaluates[i] = a_pSorted[i].m_pfEvaluate;
    }
}

void BM_HandWrittenR5HeroFrame(benchmark::State& a_rState)
{
    SR5BenchHeroes s;
    SR5PlainEngine aEngines[c_iR5Heroes][2];  // IA, fight
    SR5PlainEngine aAnimRows[c_iR5Heroes];    // the evaluations; the engine's steps change
    for (int h = 0; h < c_iR5Heroes; ++h)
    {
        CKHkR5Hero const& hero = s.m_aHeroes[h];
        R5PlainCopy(aEngines[h][0], hero.m_IAEngine, hero.m_pSortedIAStates);
        R5PlainCopy(aEngines[h][1], hero.m_FightEngine, hero.m_pSortedFightStates);
        R5PlainCopy(aAnimRows[h], hero.m_AnimEngine, hero.m_pSortedAnimStates);
    }
    float fCountdown = 0.0f;
    float fCooldown = 0.0f;
    unsigned uFrame = 0;
    auto const Frame = [&] {
        s.Drive(uFrame++);
        IKTime* const pTime = &s.m_W.m_Time;
        float const fDt = c_fR5Delta;
        // The group: the switch countdown (none pending here) and cooldown,
        // the lists and places as the base group keeps them, the key test.
        CKGrpR5Hero& group = s.m_Group;
        if (fCountdown > 0.0f)
        {
            fCountdown = std::max(0.0f, fCountdown - fDt);
        }
        fCooldown = fCooldown - fDt > 0.0f ? fCooldown - fDt : 0.0f;
        group.UpdateLeadersAndTrackersLists();
        group.ComputePosAroundLeads();
        IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
        bool const bPressed = pSticks && pSticks->GetJustStroke(IKVirtualSticks::eKeySwitchHero);
        if (!group.ExtGetManualSwitchDisabled() && fCountdown == 0.0f && fCooldown == 0.0f && bPressed)
        {
            fCooldown = 0.5f;  // never taken: no key is struck
        }
        // The level's enemy list, once per hero as each hero counts.
        IKGameManager* const pManager = g_pYellowPages->GetKGameManager();
        IKSerializable* const pEnemies = pManager->m_apLevelObjects[0];
        IKHkEnemy* const* const ppList = pEnemies->IsKindOfClass(CKGrpR5Enemy::c_uIdent)
                                             ? static_cast<CKGrpR5Enemy*>(pEnemies)->GetEnemiesList()
                                             : nullptr;
        for (int h = 0; h < c_iR5Heroes; ++h)
        {
            CKHkR5Hero& hero = s.m_aHeroes[h];
            CAnimatedNode& node = s.m_aNodes[h];
            uint32_t& dyn = hero.m_u32DynamicFlags;
            uint32_t& ctrl = hero.m_u32ControlFlags;
            // Start of the frame: the game's flag words.
            hero.ui32FightFlags &= ~(1u << 2);
            hero.ui32ActionFlags &= ~((0x1FFu << 9) | (0x7u << 24));
            hero.fPreviousYaw = hero.GetHeading();
            // The base frame, its engines' loops plain.
            hero.m_u16PreviousAnim = hero.m_u16CurrentAnim;
            dyn &= ~((1u << 1) | (1u << 25) | (1u << 30) | (1u << 15) | (1u << 5));
            if (node.m_pCurrentAnimation)
            {
                float const d = node.m_pCurrentAnimation->duration;
                float const t = node.m_fAnimTime;
                if (d > 0.0f && fDt + (t - d * std::trunc(t / d)) >= d)
                {
                    dyn |= 1u << 15;
                }
            }
            if (!hero.IsLeader() && (hero.m_u32PathFollowingFlags & (1u << 6)) &&
                (hero.m_PathFindingCpnt.m_u32Flags & 0x41u) == 0)
            {
                dyn |= 1u << 5;
            }
            ctrl &= ~(1u << 31);
            hero.m_u32StateFlags &= ~((1u << 19) | (1u << 20));
            hero.m_u8SpeedMode = hero.IKHkHero::ComputeSpeedMode(hero.m_fHorizontalSpeed);
            hero.m_fBodyHeight = hero.m_Tuning.m_fDefaultBodyHeight;  // no body hot spot
            hero.TestBoundingsCollisions(pTime);
            hero.TestGroundFlags(pTime);
            SR5PlainEngine& ia = aEngines[h][0];
            R5PlainChange(hero, pTime, ia, R5PlainEvaluate(hero, pTime, ia));
            R5PlainUpdate(hero, pTime, ia);
            if (IKHeroUsableOffers const* pOffers = KGetHeroUsableOffers(); pOffers && !(ctrl & (1u << 14)))
            {
                uint32_t u32Priority = 0;
                if (IKSerializable* pOffered = pOffers->GetUsableObjectOffer(u32Priority))
                {
                    hero.m_pUsableObject = pOffered;
                    hero.m_u32UsablePriority = u32Priority;
                }
            }
            SR5PlainEngine& fight = aEngines[h][1];
            R5PlainChange(hero, pTime, fight, R5PlainEvaluate(hero, pTime, fight));
            R5PlainUpdate(hero, pTime, fight);
            dyn = (dyn & ~((1u << 3) | (1u << 2))) | ((dyn & 1u) << 3);
            hero.DynamicManager(pTime);
            hero.TeleportBehindCamera(true, true);
            hero.ConstructObjectMatrix(pTime);
            uint8_t const u8Wanted = R5PlainEvaluate(hero, pTime, aAnimRows[h]);
            dyn &= ~(1u << 13);
            hero.m_AnimEngine.Change(&hero, pTime, u8Wanted);
            hero.m_AnimEngine.Update(&hero, pTime);
            hero.UpdateBoundings();
            hero.FxAndSoundManager(pTime);
            dyn &= ~((1u << 19) | (1u << 20) | (1u << 21) | (1u << 24) | (1u << 12));
            dyn |= hero.ChildTestImpactFlag() ? 1u << 24 : 0u;
            ctrl &= ~((1u << 5) | (1u << 6) | (1u << 14) | (1u << 15) | (1u << 16) | (0x1Fu << 23));
            hero.m_u32StateFlags &= ~(1u << 15);
            CGroundContactDatasInOut const& contact = hero.m_GroundContact;
            if (contact.m_pMesh && (contact.m_i32State == CGroundContactDatasInOut::eStateAbove ||
                                    contact.m_i32State == CGroundContactDatasInOut::eStateBelow))
            {
                uint32_t const u32First = contact.m_pMesh->m_ui16Flags;
                uint32_t const u32Second = contact.m_pMesh->m_ui16SecondFlags;
                ctrl |= ((u32First >> 6) & 1u) << 23 | ((u32Second >> 1) & 1u) << 24 | (u32Second & 1u) << 25 |
                        ((u32Second >> 2) & 1u) << 26 | ((u32Second >> 3) & 1u) << 27;
            }
            if (contact.m_pMesh && !(dyn & 1u) && !(ctrl & ((1u << 2) | (0xFu << 24))) &&
                !(hero.m_u32StateFlags & ((1u << 8) | (1u << 9) | (1u << 12))))
            {
                hero.m_vSafePosition = hero.m_vPosition;
                hero.m_vSafeDirection = hero.m_vDirection;
            }
            hero.m_pUsableObject = nullptr;
            hero.m_u32UsablePriority = 0;
            if (hero.IsLeader())
            {
                hero.m_PathFindingCpnt.ResetCurrentPosition(hero.m_vPosition);
            }
            hero.m_i8PreviousJumpIndex = hero.m_i8JumpIndex;
            // End of the frame: the game's flag words, then the stun count.
            hero.ui32ActionFlags &= ~((0xFu << 4) | (1u << 19));
            if (!(dyn & 1u))
            {
                hero.ui32ActionFlags &= ~(1u << 21);
            }
            hero.ui32FightFlags &= ~((1u << 3) | (0xFu << 6));
            unsigned uStunned = 0;
            for (IKHkEnemy* const* pp = ppList; pp && *pp && uStunned <= 10; ++pp)
            {
                IKHkEnemy const* pEnemy = *pp;
                uStunned += pEnemy->IsKindOfClass(CKHkR5Enemy::c_uIdent) &&
                                    static_cast<CKHkR5Enemy const*>(pEnemy)->ExtIsInStoneState()
                                ? 1u
                                : 0u;
            }
            if (uStunned >= 10)
            {
                s.m_Host.SetAchievementStun10Soldiers();
            }
            SR5BenchHeroes::NodeClock(node);
        }
    };
    for (int i = 0; i < c_iR5Warm; ++i)
    {
        Frame();
    }
    SR5Warm const warm(s);
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        Frame();
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(s.m_aHeroes[1].m_vPosition);
    benchmark::DoNotOptimize(fCooldown);
    ReportR5PerHero(a_rState, lAllocations, warm);
}
BENCHMARK(BM_HandWrittenR5HeroFrame);
}  // namespace
