// The hero frame: four test heroes (KTestHero.h, logging off) each running
// the hero hook's full Update with the test tables, beside a hand-written
// floor doing the same required work over plain arrays: the frame's bit
// clears and sets, the bit-15 time test on the same animated nodes, the four
// engines' evaluate, leave, enter and update calls into the same test-table
// functions, the dynamics' ground, speed-mode and node work (PlainDynamics)
// and the leader's path-finding reset. Both follow the same
// schedule of wanted states, so both switch states as often. A steady frame
// allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KHeroFixture_bench.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/CSmoothedValue.h"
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
    CGroundContactDatasIn m_In;
    CGroundContactDatasInOut m_Contact;
    CGroundContactDatasInOut m_PreviousContact;
    CVector3 m_vOldPosition;
    CVector3 m_vNormal{0, 1, 0};
    CVector3 m_vOnGround;
    float m_fSpeed = 0.0f;
    float m_fPitch = 0.0f;
    IKSerializable* m_pUsable = nullptr;
    uint32_t m_u32UsablePriority = 0;
    uint8_t m_u8Mode = 0;
};

// The speed mode over the rows (once before the dynamics and once after:
// every frame asks for it at both places).
inline uint8_t PlainSpeedMode(CTestHero const& a_rHero, float a_fSpeed)
{
    uint8_t u8Mode = 0;
    for (uint8_t r = 0; a_rHero.m_pSpeedModes && r < 2; ++r)
    {
        SHeroSpeedMode const& row = a_rHero.m_pSpeedModes[r];
        if (row.m_u8Enabled && !row.m_u8Locked &&
            (row.m_afEntrySpeeds[0] <= a_fSpeed || (u8Mode == 0 && a_fSpeed != 0.0f)))
        {
            u8Mode = r;
        }
    }
    return u8Mode;
}

// The dynamics' own work around the test states, as every hero does it:
// the step-up and search heights from the move and the speed; the ground
// query at the new position and, when it finds nothing, a second one held
// to the old position, the previous contact kept when both fail; the old
// position, the ground normal and the position on the ground; the speed
// mode over the rows; the node's matrix with the pitch smoothed towards the
// mode's pitch and turned to the hero's heading (the same angle as the
// hook's: the rotation's sine and cosine cost what they cost for that
// angle, not for a convenient one).
inline void PlainDynamics(CTestHero& a_rHero, CAnimatedNode& a_rNode, SPlainHero& a_rPlain)
{
    constexpr float c_fPi = 3.14159265f;
    SHeroTuning const& t = a_rHero.m_Tuning;
    bool const bInAir = (a_rPlain.m_u32Dynamic & 1u) != 0;
    CVector3 const vMove;  // the test states move the hero themselves
    float const fDown = vMove.y < 0.0f ? -vMove.y : 0.0f;
    float fStepUp = t.m_fStepHeight + fDown;
    if (!bInAir && t.m_fStepDownReferenceSpeed > 0.0f && a_rPlain.m_fSpeed > t.m_fStepDownReferenceSpeed)
    {
        fStepUp += t.m_fStepHeight * (a_rPlain.m_fSpeed - t.m_fStepDownReferenceSpeed) / t.m_fStepDownReferenceSpeed;
    }
    a_rPlain.m_In.m_fFirstDepthTolerance = fStepUp;
    a_rPlain.m_In.m_fSecondDepthTolerance = t.m_fDefaultBodyHeight + fDown;
    a_rPlain.m_PreviousContact = a_rPlain.m_Contact;
    CVector3 const vOld = a_rHero.m_vPosition;
    CVector3 vNew(vOld.x + vMove.x, vOld.y + vMove.y, vOld.z + vMove.z);
    CKSrvCollision::GetGroundContact(a_rPlain.m_In, &a_rPlain.m_Contact, &vNew, 1);
    if (a_rPlain.m_Contact.m_i32State == CGroundContactDatasInOut::eStateNoGround)
    {
        a_rPlain.m_fSpeed = 0.0f;
        vNew = CVector3(vOld.x, vNew.y, vOld.z);
        CKSrvCollision::GetGroundContact(a_rPlain.m_In, &a_rPlain.m_Contact, &vNew, 1);
        if (a_rPlain.m_Contact.m_i32State == CGroundContactDatasInOut::eStateNoGround)
        {
            vNew = vOld;
            a_rPlain.m_u32State |= 1u << 19;
            a_rPlain.m_Contact = a_rPlain.m_PreviousContact;
        }
    }
    a_rPlain.m_vOldPosition = vOld;
    a_rHero.m_vPosition = vNew;
    if (a_rPlain.m_Contact.m_pMesh && a_rPlain.m_Contact.m_i32State != CGroundContactDatasInOut::eStateNoGround)
    {
        a_rPlain.m_Contact.ComputeWorldNormalOfGroundFace(a_rPlain.m_vNormal);
    }
    else
    {
        a_rPlain.m_vNormal = g_unitYVector;
    }
    a_rPlain.m_vOnGround = vNew;
    uint8_t const u8Mode = PlainSpeedMode(a_rHero, a_rPlain.m_fSpeed);
    a_rPlain.m_u8Mode = u8Mode;
    a_rNode.SetLocalMatrixToIdentity();
    a_rNode.LocalMatrix().pos = vNew;
    bool const bPitch = a_rHero.m_pSpeedModes && a_rHero.m_pSpeedModes[u8Mode].m_au8PitchSwitches[0];
    CSmoothedFloat32Linear pitch{bPitch ? -float(a_rHero.m_Angles.m_u8PitchAngle) : 0.0f,
                                 float(a_rHero.m_Rates.m_u16PitchRate), a_rPlain.m_fPitch};
    a_rPlain.m_fPitch = pitch.UpdateCurrentValue(c_fDelta);
    if (a_rPlain.m_fPitch != 0.0f)
    {
        a_rNode.LocalRotate(g_unitXVector, a_rPlain.m_fPitch);
    }
    a_rNode.LocalRotate(g_unitYVector, (c_fPi / 2 - a_rHero.GetHeading()) * 57.29578f);
}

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
            if (!p.m_bLeader && (hero.m_u32PathFollowingFlags & (1u << 6)) &&
                (hero.m_PathFindingCpnt.m_u32Flags & 0x41u) == 0)
            {
                p.m_u32Dynamic |= 1u << 5;
            }
            p.m_u32Control &= ~(1u << 31);
            p.m_u32State &= ~((1u << 19) | (1u << 20));
            p.m_u8Mode = PlainSpeedMode(hero, p.m_fSpeed);
            // The ground effects' tests: bounce, deadly and harmful ground under the
            // feet (none in this scene: the tests are the work).
            bool const bOnGround = !(p.m_u32Dynamic & 1u);
            if (bOnGround && (p.m_u32Control & ((1u << 25) | (1u << 26) | (1u << 27))))
            {
                p.m_u32Control |= (p.m_u32Control & (1u << 25)) << 3;
            }
            PlainRun(hero, pTime, p.m_aEngines[eIA]);
            // The usable object the game's manager offers this frame.
            if (IKHeroUsableOffers const* pOffers = KGetHeroUsableOffers(); pOffers && !(p.m_u32Control & (1u << 14)))
            {
                uint32_t u32Priority = 0;
                if (IKSerializable* pOffered = pOffers->GetUsableObjectOffer(u32Priority))
                {
                    p.m_pUsable = pOffered;
                    p.m_u32UsablePriority = u32Priority;
                }
            }
            PlainRun(hero, pTime, p.m_aEngines[eFight]);
            p.m_u32Dynamic = (p.m_u32Dynamic & ~((1u << 3) | (1u << 2))) | ((p.m_u32Dynamic & 1u) << 3);
            PlainRun(hero, pTime, p.m_aEngines[eDynamics]);
            PlainDynamics(hero, s.m_aNodes[h], p);
            PlainRun(hero, pTime, p.m_aEngines[eAnim]);
            hero.ChildUpdateBoundings();
            p.m_u32Dynamic &= ~((1u << 19) | (1u << 20) | (1u << 21) | (1u << 24) | (1u << 12));
            p.m_u32Dynamic |= hero.ChildTestImpactFlag() ? 1u << 24 : 0u;
            p.m_u32Control &= ~((1u << 5) | (1u << 6) | (1u << 14) | (1u << 15) | (1u << 16) | (0x1Fu << 23));
            p.m_u32State &= ~(1u << 15);
            if (p.m_Contact.m_pMesh && (p.m_Contact.m_i32State == CGroundContactDatasInOut::eStateAbove ||
                                        p.m_Contact.m_i32State == CGroundContactDatasInOut::eStateBelow))
            {
                uint32_t const u32Second = p.m_Contact.m_pMesh->m_ui16SecondFlags;
                uint32_t const u32First = p.m_Contact.m_pMesh->m_ui16Flags;
                p.m_u32Control |= ((u32First >> 6) & 1u) << 23 | ((u32Second >> 1) & 1u) << 24 |
                                  (u32Second & 1u) << 25 | ((u32Second >> 2) & 1u) << 26 |
                                  ((u32Second >> 3) & 1u) << 27;
            }
            p.m_pUsable = nullptr;
            p.m_u32UsablePriority = 0;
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

// ---- Dynamics on real ground ----------------------------------------------------------
// Four heroes with the common dynamics table walking circles on the flat
// ground of the hero ground fixture (two triangles with border edges): the
// ground effects, the dynamics step and the node's matrix of each, beside a
// hand-written floor over plain structs doing the work the dynamics require:
// the same sub-steps of 1/45 s, turn braking, speed-mode, step-up,
// steep-slope, edge-slide and pitch arithmetic, the same moving-ground test,
// and the same SlideOnGroundEdges, GetGroundContact and contact projection
// and normal calls on the same mesh.
namespace
{
constexpr float c_fGroundDelta = 1.0f / 30.0f;  // two sub-steps a frame

struct SGroundHeroes
{
    SGroundHeroes() : m_W(true)
    {
        m_W.Import();
        for (int i = 0; i < c_iHeroes; ++i)
        {
            CGroundHero& hero = m_aHeroes[i];
            hero.m_u8HeroIndex = uint8_t(i);
            hero.m_pHeroGroup = &m_W.m_Group;
            hero.m_apRefs[1] = &m_aLeaves[i];
            SetGroundHeroTuning(hero);
            hero.m_Abilities.m_u8TurnBraking = 1;
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            hero.m_GroundContactIn.m_ui32IncludeMask = 0x1;
            CHeroGroundWorld::Place(hero, Start(i), {1, 0, 0});
        }
        m_W.m_Time.m_afDeltas[IKTime::eGame] = c_fGroundDelta;
    }
    ~SGroundHeroes()
    {
        for (CGroundHero& hero : m_aHeroes)
        {
            hero.m_apRefs[1] = nullptr;
            hero.Destroy();
        }
        for (CSGLeaf& leaf : m_aLeaves)
        {
            leaf.Destroy();
        }
    }
    static CVector3 Start(int a_i) { return {-10.0f + 6.0f * float(a_i), 0.0f, 0.0f}; }
    // The wish of hero a_i in frame a_uFrame: circling, and a turn round every 64 frames.
    static CVector3 Wish(int a_i, unsigned a_uFrame)
    {
        float const a = 0.05f * float(a_uFrame) + float(a_i) + ((a_uFrame & 64) ? 3.14159265f : 0.0f);
        return {std::cos(a), 0.0f, std::sin(a)};
    }

    CHeroGroundWorld m_W;
    CSGLeaf m_aLeaves[c_iHeroes];
    CGroundHero m_aHeroes[c_iHeroes];
};

void BM_HeroDynamicsFrame(benchmark::State& a_rState)
{
    SGroundHeroes s;
    unsigned uFrame = 0;
    auto const Frame = [&] {
        for (int i = 0; i < c_iHeroes; ++i)
        {
            CGroundHero& hero = s.m_aHeroes[i];
            if ((uFrame & 255) == 0)  // back to the start: both sides walk the same circles
            {
                CHeroGroundWorld::Place(hero, SGroundHeroes::Start(i), {1, 0, 0});
            }
            hero.m_vWantedDirection = SGroundHeroes::Wish(i, uFrame);
            hero.m_fWantedSpeed = 3.0f;
            hero.TestGroundFlags(&s.m_W.m_Time);
            hero.DynamicManager(&s.m_W.m_Time);
            hero.ConstructObjectMatrix(&s.m_W.m_Time);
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
    benchmark::DoNotOptimize(s.m_aHeroes[0].m_vPosition);
    ReportPerHero(a_rState, lAllocations, 0);
    a_rState.counters["x0"] = s.m_aHeroes[0].m_vPosition.x;
}
BENCHMARK(BM_HeroDynamicsFrame);

struct SPlainMover
{
    CVector3 m_vPosition;
    CVector3 m_vDirection{1, 0, 0};
    CVector3 m_vNormal{0, 1, 0};
    float m_fHeading = 0.0f;
    float m_fSpeed = 0.0f;
    CVector3 m_vOldPosition;
    float m_fPitch = 0.0f;
    float m_fSteepSince = -1000.0f;
    bool m_bSteep = false;
    bool m_bStartedMoving = false;
    CGroundContactDatasIn m_In;
    CGroundContactDatasInOut m_Contact;
    CGroundContactDatasInOut m_PreviousContact;
    CGround const* m_pFollowed = nullptr;
    CSlideGroundEdgeDatasOut m_aSlide[2];
    SHeroSpeedMode const* m_pModes = nullptr;
    uint8_t m_u8Mode = 0;
};

void BM_HandWrittenHeroDynamicsFrame(benchmark::State& a_rState)
{
    constexpr float c_fPi = 3.14159265f;
    SGroundHeroes s;
    SPlainMover aMovers[c_iHeroes];
    SHeroTuning const& t = s.m_aHeroes[0].m_Tuning;
    for (int i = 0; i < c_iHeroes; ++i)
    {
        aMovers[i].m_vPosition = SGroundHeroes::Start(i);
        aMovers[i].m_In.m_ui32IncludeMask = 0x1;
        aMovers[i].m_pModes = s.m_aHeroes[i].m_pSpeedModes;
    }
    CKSrvCollision& collision = s.m_W.m_Collision;
    float const fSteepCosine = std::cos(float(s.m_aHeroes[0].m_Angles.m_u8SteepSlopeAngle) * c_fPi / 180.0f);
    float fTotal = 0.0f;
    unsigned uFrame = 0;
    auto const Frame = [&] {
        float const fDt = c_fGroundDelta;
        fTotal += fDt;
        for (int i = 0; i < c_iHeroes; ++i)
        {
            SPlainMover& m = aMovers[i];
            if ((uFrame & 255) == 0)
            {
                m.m_vPosition = SGroundHeroes::Start(i);
                m.m_vDirection = CVector3(1, 0, 0);
                m.m_fHeading = 0.0f;
                m.m_fSpeed = 0.0f;
            }
            CVector3 const vWish = SGroundHeroes::Wish(i, uFrame);
            // A moving ground would carry the hero: its class decides.
            CGround const* const pGround = m.m_Contact.m_pMesh;
            m.m_pFollowed = m.m_Contact.m_i32State != CGroundContactDatasInOut::eStateNoGround && pGround &&
                                    pGround->GetClassID() == 19
                                ? pGround
                                : nullptr;
            // Steep slope.
            bool const bSteep = std::min(m.m_vNormal.y, 1.0f) <= fSteepCosine;
            if (bSteep && !m.m_bSteep)
            {
                m.m_fSteepSince = fTotal;
            }
            m.m_bSteep = bSteep;
            // Speed and heading, turn braking.
            float const fTarget = vWish.GetAngleAroundYAxis();
            float fDiff = std::fmod(m.m_fHeading - fTarget, 2 * c_fPi);
            fDiff = fDiff < 0.0f ? fDiff + 2 * c_fPi : fDiff;
            float const d = std::fabs(c_fPi - fDiff);
            CSmoothedFloat32Linear speed{3.0f, t.m_fAccelerationOnGround, m.m_fSpeed};
            if (d <= c_fPi / 2)
            {
                speed.m_fTarget = 0.0f;
            }
            else
            {
                speed.m_fSpeed *= d / (c_fPi / 2);
            }
            float fDistance = 0.0f;
            float fRemaining = fDt;
            do
            {
                float const fStep = std::min(1.0f / 45.0f, fRemaining);
                speed.UpdateCurrentValue(fStep);
                fDistance += fStep * speed.m_fCurrent;
                fRemaining -= 1.0f / 45.0f;
            } while (fRemaining > 0.0f);
            CSmoothedFloat32Angular heading{fTarget, m.m_pModes[m.m_u8Mode].m_au16TurnRates[0] * c_fPi / 180.0f,
                                            m.m_fHeading};
            heading.UpdateCurrentValue(fDt);
            // The move along the ground.
            float const fDot = m.m_vDirection.x * m.m_vNormal.x + m.m_vDirection.y * m.m_vNormal.y +
                               m.m_vDirection.z * m.m_vNormal.z;
            CVector3 vMove(m.m_vDirection.x - m.m_vNormal.x * fDot, m.m_vDirection.y - m.m_vNormal.y * fDot,
                           m.m_vDirection.z - m.m_vNormal.z * fDot);
            float const fLength = std::sqrt(vMove.x * vMove.x + vMove.y * vMove.y + vMove.z * vMove.z);
            float const fScale = fLength > 0.0f ? fDistance / fLength : 0.0f;
            vMove = CVector3(vMove.x * fScale, vMove.y * fScale, vMove.z * fScale);
            m.m_bStartedMoving = m.m_fSpeed == 0.0f && speed.m_fCurrent != 0.0f;
            m.m_fSpeed = speed.m_fCurrent;
            m.m_fHeading = heading.m_fCurrent;
            m.m_vDirection = CVector3(std::cos(m.m_fHeading), 0.0f, std::sin(m.m_fHeading));
            CVector3 vNew(m.m_vPosition.x + vMove.x, m.m_vPosition.y + vMove.y, m.m_vPosition.z + vMove.z);
            // Edges.
            CLine line;
            line.m_vOrigin = CVector3(m.m_vPosition.x, m.m_vPosition.y + t.m_fEdgeTestHeight, m.m_vPosition.z);
            line.m_vDirection = vMove;
            int const iSlide = collision.SlideOnGroundEdges(line, t.m_fEdgeSlideRadius,
                                                            t.m_fDefaultBodyHeight - t.m_fEdgeTestHeight, m.m_aSlide[0],
                                                            &m.m_aSlide[1], nullptr, true);
            float const fLoss = float(s.m_aHeroes[i].m_Angles.m_u8EdgeSpeedLoss) / 100.0f;
            if (iSlide == 1)  // blocked
            {
                vNew.x = m.m_vPosition.x;
                vNew.z = m.m_vPosition.z;
                vMove.x = vMove.z = 0.0f;
                m.m_fSpeed *= 1.0f - fLoss;
            }
            else if (iSlide >= 2)
            {
                // The correction along the ground, and the speed lost against the edge.
                CVector3 const& c = m.m_aSlide[0].m_vCorrection;
                float const fC = c.x * m.m_vNormal.x + c.z * m.m_vNormal.z;
                CVector3 vOn(c.x - m.m_vNormal.x * fC, -m.m_vNormal.y * fC, c.z - m.m_vNormal.z * fC);
                float const fOn = std::sqrt(vOn.x * vOn.x + vOn.y * vOn.y + vOn.z * vOn.z);
                float const fScale = fOn > 0.0f ? std::sqrt(c.x * c.x + c.z * c.z) / fOn : 1.0f;
                vNew = CVector3(vNew.x + vOn.x * fScale, vNew.y + vOn.y * fScale, vNew.z + vOn.z * fScale);
                vMove = CVector3(vNew.x - m.m_vPosition.x, vNew.y - m.m_vPosition.y, vNew.z - m.m_vPosition.z);
                CVector3 const& n = m.m_aSlide[0].m_vNormal;
                float const fN = std::sqrt(n.x * n.x + n.z * n.z);
                float const g = fN > 0.0f ? (m.m_vDirection.x * n.x + m.m_vDirection.z * n.z) / fN : 0.0f;
                if (m.m_aSlide[0].m_ui8Flags & 0x2u)
                {
                    m.m_fSpeed *= 1.0f - fLoss;
                }
                else if (g < 0.0f)
                {
                    m.m_fSpeed *= 1.0f + fLoss * g;
                }
            }
            // Ground contact with the step-up height.
            float const fDown = vMove.y < 0.0f ? -vMove.y : 0.0f;
            float fStepUp = t.m_fStepHeight + fDown;
            if (m.m_fSpeed > t.m_fStepDownReferenceSpeed && t.m_fStepDownReferenceSpeed > 0.0f)
            {
                fStepUp += t.m_fStepHeight * (m.m_fSpeed - t.m_fStepDownReferenceSpeed) / t.m_fStepDownReferenceSpeed;
            }
            m.m_In.m_fFirstDepthTolerance = fStepUp;
            m.m_In.m_fSecondDepthTolerance = t.m_fDefaultBodyHeight + fDown;
            m.m_PreviousContact = m.m_Contact;
            CKSrvCollision::GetGroundContact(m.m_In, &m.m_Contact, &vNew, 1);
            if ((m.m_Contact.m_i32State == 0 && m.m_Contact.m_fDistance < t.m_fStepHeight) ||
                m.m_Contact.m_i32State == 1)
            {
                m.m_Contact.ComputeWorldProjectionOnGround(vNew);
            }
            if (m.m_Contact.m_pMesh && m.m_Contact.m_i32State != CGroundContactDatasInOut::eStateNoGround)
            {
                m.m_Contact.ComputeWorldNormalOfGroundFace(m.m_vNormal);
            }
            else
            {
                m.m_vNormal = g_unitYVector;
            }
            m.m_vOldPosition = m.m_vPosition;
            m.m_vPosition = vNew;
            // Speed mode.
            uint8_t u8Mode = 0;
            for (uint8_t r = 0; r < 5; ++r)
            {
                SHeroSpeedMode const& row = m.m_pModes[r];
                if (row.m_u8Enabled && !row.m_u8Locked &&
                    (row.m_afEntrySpeeds[0] <= m.m_fSpeed || (u8Mode == 0 && m.m_fSpeed != 0.0f)))
                {
                    u8Mode = r;
                }
            }
            m.m_u8Mode = u8Mode;
            // The node.
            CSGLeaf& leaf = s.m_aLeaves[i];
            leaf.SetLocalMatrixToIdentity();
            leaf.LocalMatrix().pos = m.m_vPosition;
            CSmoothedFloat32Linear pitch{m.m_pModes[u8Mode].m_au8PitchSwitches[0]
                                             ? -float(s.m_aHeroes[i].m_Angles.m_u8PitchAngle)
                                             : 0.0f,
                                         float(s.m_aHeroes[i].m_Rates.m_u16PitchRate), m.m_fPitch};
            m.m_fPitch = pitch.UpdateCurrentValue(fDt);
            if (m.m_fPitch != 0.0f)
            {
                leaf.LocalRotate(g_unitXVector, m.m_fPitch);
            }
            leaf.LocalRotate(g_unitYVector, (c_fPi / 2 - m.m_fHeading) * 57.29578f);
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
    benchmark::DoNotOptimize(aMovers);
    ReportPerHero(a_rState, lAllocations, 0);
    a_rState.counters["x0"] = aMovers[0].m_vPosition.x;
}
BENCHMARK(BM_HandWrittenHeroDynamicsFrame);
}  // namespace

// ---- The generic hero: input, IA, animation, moves and effects ----------------------
// Four heroes with the generic IA, fight and animation tables
// (KTestHeroGeneric.h) on the flat two-triangle ground: the leader reads a
// scripted stick circling under a turning camera, the three followers track
// it with the hook's moves (the plain test group offers no place around the
// leader: each follower's go-to runs towards where it stands), each runs the
// full Update with its effects. Beside it a hand-written floor over plain
// records: the same frame bits; the IA and fight engines as plain loops over
// the same tables calling the same state functions (the leader's state does
// the stick transform and speed-mode choice, the followers' the go-to work,
// the speed-mode state its step); the same dynamics and matrix calls; the
// water and footstep-mark tests written out. The animation engine's inline
// steps are used as they are (the states find their base animation through
// it). The node clock both sides share (what the node's own update does with
// its time each frame) is the same code.
namespace
{
using kbenchhero::c_fGenericDelta;
using kbenchhero::SGenericHeroes;

void BM_GenericHeroFrame(benchmark::State& a_rState)
{
    SGenericHeroes s;
    unsigned uFrame = 0;
    auto const Frame = [&] {
        s.Drive(uFrame++);
        for (int i = 0; i < c_iHeroes; ++i)
        {
            s.m_aHeroes[i].Update(&s.m_W.m_Time);
            SGenericHeroes::NodeClock(s.m_aNodes[i]);
        }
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
    benchmark::DoNotOptimize(s.m_aHeroes[1].m_vPosition);
    ReportPerHero(a_rState, lAllocations, 0);
    a_rState.counters["leader_x"] = s.m_aHeroes[0].m_vPosition.x;
    a_rState.counters["follower_x"] = s.m_aHeroes[1].m_vPosition.x;
}
BENCHMARK(BM_GenericHeroFrame);

struct SPlainGenericEngine
{
    FHeroState m_apStates[8];
    FHeroEvaluate m_apEvaluates[8];
    uint8_t m_u8Count = 0;
    uint8_t m_u8Current = 255;
};

inline void PlainGenericChange(IKHkHero& a_rHero, IKTime* a_pTime, SPlainGenericEngine& a_rEngine, uint8_t a_u8Wanted)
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

inline uint8_t PlainGenericEvaluate(IKHkHero& a_rHero, IKTime* a_pTime, SPlainGenericEngine const& a_rEngine)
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

inline void PlainGenericUpdate(IKHkHero& a_rHero, IKTime* a_pTime, SPlainGenericEngine& a_rEngine)
{
    if (a_rEngine.m_u8Current != 255)
    {
        uint8_t const u8Current = a_rEngine.m_u8Current;
        PlainGenericChange(a_rHero, a_pTime, a_rEngine,
                           (a_rHero.*a_rEngine.m_apStates[u8Current])(a_pTime, eStateUpdate, u8Current));
    }
}

void BM_HandWrittenGenericHeroFrame(benchmark::State& a_rState)
{
    SGenericHeroes s;
    SPlainGenericEngine aEngines[c_iHeroes][eEngineCount];
    for (int h = 0; h < c_iHeroes; ++h)
    {
        CGenericHero& hero = s.m_aHeroes[h];
        CHeroStateEngine const* apEngines[eEngineCount] = {&hero.m_IAEngine, &hero.m_FightEngine, &hero.m_DynamicEngine,
                                                            &hero.m_AnimEngine};
        for (int e = 0; e < eEngineCount; ++e)
        {
            SPlainGenericEngine& r = aEngines[h][e];
            r.m_u8Count = apEngines[e]->GetCount();
            for (int i = 0; i < r.m_u8Count; ++i)
            {
                r.m_apStates[i] = apEngines[e]->GetStates()[i];
                r.m_apEvaluates[i] = e == eIA         ? hero.m_pSortedIAStates[i].m_pfEvaluate
                                     : e == eFight    ? hero.m_pSortedFightStates[i].m_pfEvaluate
                                     : e == eDynamics ? hero.m_pSortedDynamicStates[i].m_pfEvaluate
                                                      : hero.m_pSortedAnimStates[i].m_pfEvaluate;
            }
        }
    }
    unsigned uFrame = 0;
    auto const Frame = [&] {
        s.Drive(uFrame++);
        IKTime* const pTime = &s.m_W.m_Time;
        for (int h = 0; h < c_iHeroes; ++h)
        {
            CGenericHero& hero = s.m_aHeroes[h];
            CAnimatedNode& node = s.m_aNodes[h];
            SPlainGenericEngine* pEngines = aEngines[h];
            uint32_t& dyn = hero.m_u32DynamicFlags;
            // The frame's bits and the animation-ends test.
            hero.m_u16PreviousAnim = hero.m_u16CurrentAnim;
            dyn &= ~((1u << 1) | (1u << 25) | (1u << 30) | (1u << 15) | (1u << 5));
            if (node.m_pCurrentAnimation)
            {
                float const d = node.m_pCurrentAnimation->duration;
                float const t = node.m_fAnimTime;
                if (d > 0.0f && c_fGenericDelta + (t - d * std::trunc(t / d)) >= d)
                {
                    dyn |= 1u << 15;
                }
            }
            hero.m_u32ControlFlags &= ~(1u << 31);
            hero.m_u32StateFlags &= ~((1u << 19) | (1u << 20));
            hero.m_u8SpeedMode = hero.IKHkHero::ComputeSpeedMode(hero.m_fHorizontalSpeed);
            hero.TestGroundFlags(pTime);
            // IA: the leader's state reads the stick itself; the followers' track.
            SPlainGenericEngine& ia = pEngines[eIA];
            PlainGenericChange(hero, pTime, ia, PlainGenericEvaluate(hero, pTime, ia));
            PlainGenericUpdate(hero, pTime, ia);
            SPlainGenericEngine& fight = pEngines[eFight];
            PlainGenericChange(hero, pTime, fight, PlainGenericEvaluate(hero, pTime, fight));
            PlainGenericUpdate(hero, pTime, fight);
            dyn = (dyn & ~((1u << 3) | (1u << 2))) | ((dyn & 1u) << 3);
            hero.DynamicManager(pTime);
            hero.TeleportBehindCamera(true, true);
            hero.ConstructObjectMatrix(pTime);
            // The animation states find their own row (their base animation) in
            // the hook's engine, so this engine's inline steps are the loop here.
            uint8_t const u8Wanted = hero.m_AnimEngine.Evaluate(&hero, pTime, hero.m_pSortedAnimStates);
            dyn &= ~(1u << 13);
            hero.m_AnimEngine.Change(&hero, pTime, u8Wanted);
            hero.m_AnimEngine.Update(&hero, pTime);
            // Water and footstep marks.
            CGround const* pGround = hero.m_GroundContact.m_pMesh;
            bool const bInWater = pGround && (pGround->m_ui16Flags & IKHkHero::c_u16GroundWater);
            hero.m_u32ControlFlags = bInWater ? hero.m_u32ControlFlags | IKHkHero::eCtrlFootInWater
                                              : hero.m_u32ControlFlags & ~IKHkHero::eCtrlFootInWater;
            dyn &= ~(IKHkHero::eDynLeftFootstep | IKHkHero::eDynRightFootstep);
            if ((dyn & IKHkHero::eDynSpeedModeAnim) && node.m_pCurrentAnimation)
            {
                float const d = node.m_pCurrentAnimation->duration;
                float const t = node.m_fAnimTime > d ? std::fmod(node.m_fAnimTime, d) : node.m_fAnimTime;
                float const fNow = t / d * 100.0f;
                float const fBefore = std::max(0.0f, t - hero.m_fLastAnimStep) / d * 100.0f;
                if (fBefore <= 25.0f && 25.0f < fNow)
                {
                    dyn |= IKHkHero::eDynLeftFootstep;
                }
                if ((fBefore <= 75.0f && 75.0f < fNow) || (hero.m_u32ControlFlags & IKHkHero::eCtrlStartedMoving))
                {
                    dyn |= IKHkHero::eDynRightFootstep;
                }
            }
            dyn &= ~((1u << 19) | (1u << 20) | (1u << 21) | (1u << 24) | (1u << 12));
            hero.m_u32ControlFlags &= ~((1u << 5) | (1u << 6) | (1u << 14) | (1u << 15) | (1u << 16) | (0x1Fu << 23));
            hero.m_u32StateFlags &= ~(1u << 15);
            hero.m_i8PreviousJumpIndex = hero.m_i8JumpIndex;
            SGenericHeroes::NodeClock(node);
        }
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
    benchmark::DoNotOptimize(s.m_aHeroes[1].m_vPosition);
    ReportPerHero(a_rState, lAllocations, 0);
    a_rState.counters["leader_x"] = s.m_aHeroes[0].m_vPosition.x;
    a_rState.counters["follower_x"] = s.m_aHeroes[1].m_vPosition.x;
}
BENCHMARK(BM_HandWrittenGenericHeroFrame);
}  // namespace
