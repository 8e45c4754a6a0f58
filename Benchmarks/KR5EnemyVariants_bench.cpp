// Fifty of the game's enemies on the flat, a third of them variants, through
// their full frames in their own states: 33 soldiers guarding their places,
// 6 invincible enemies lying flattened as collision meshes, 6 jet packs
// hovering and bobbing at their places with their propellers turning, and 5
// turtle formations walking to and fro between two places with a hitting
// volume held against each. Beside them a hand-written floor does the work
// those frames require over plain structs, calling the same services (the
// movement component's step, the ground query, the node's matrix, the mesh's
// switch, the grid obstacle): the height easing, the propeller, the stoned
// timer and the stomp test, the turtles' contact bookkeeping and obstacle.
// Each runs over all fifty and over the 17 variants alone (the soldiers'
// frame is the common enemy's, measured by its own benchmark). No frame may
// allocate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KGameManager/IKLeaderPowerState.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5InvincibleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5InvincibleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace
{
constexpr int c_iEnemies = 50;
// The enemies are numbered in this order throughout: 0 to 32 soldiers, 33 to 38 flat, 39 to 44 jet
// packs, 45 to 49 turtles. Rigs, places and the floor's structs use the same numbers, so changing
// a count shifts all of them together.
constexpr int c_iSoldiers = 33, c_iFlat = 6, c_iJets = 6, c_iTurtles = 5;
static_assert(c_iSoldiers + c_iFlat + c_iJets + c_iTurtles == c_iEnemies);
// Untimed frames run first. The frame counter goes on from them, so the turtles' first change of
// place, at frame 240, comes after 40 timed frames.
constexpr int c_iWarm = 200;
constexpr float c_fDt = 1.0f / 60.0f;
constexpr unsigned c_uSwap = 240;  // frames between a turtle's two places

class CBenchClock : public IKTime
{
public:
    // The state and the game delta are set by hand, so each frame lasts 1/60 s of game time
    // whatever the machine's speed, and 240 frames are 4 s.
    CBenchClock()
    {
        m_i32State = eRunning;
        m_afDeltas[eGame] = c_fDt;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

CVector3 RingPlace(int a_i)
{
    float const a = float(a_i) * 2.0f * float(M_PI) / float(c_iEnemies);
    return CVector3(8.0f * std::cos(a), 0.0f, 8.0f * std::sin(a));
}
// A turtle's second place, 2 m out from its first.
CVector3 OuterPlace(int a_i)
{
    CVector3 const v = RingPlace(a_i);
    return CVector3(v.x * 1.25f, 0.0f, v.z * 1.25f);
}

// The fifty with their rigs (node, hot spots, volumes, sub-objects) and the
// world they share; the leader stands far off, so nobody attacks.
struct SVariantsBench
{
    static constexpr unsigned c_uAnims = 49, c_uSpots = 7, c_uVolumes = 5;
    // One enemy's borrowed storage. The pointer arrays and m_Touch point into the rig itself, so a
    // rig must not be copied or moved once it is wired.
    struct SRig
    {
        CAnimatedNode m_Node;
        CSGHotSpot m_aSpots[c_uSpots];
        CSGHotSpot* m_apSpots[c_uSpots] = {};
        CKDynamicBoundingSphere m_aVolumes[c_uVolumes];
        IKBoundingVolume* m_apVolumes[c_uVolumes] = {};
        CSGLeaf m_aSubs[4];
        CSGLeaf* m_apSubs[4] = {&m_aSubs[0], &m_aSubs[1], &m_aSubs[2], &m_aSubs[3]};
        CCollisionMesh m_Mesh;
        ICollisionMesh* m_apMesh[1] = {&m_Mesh};
        kr5enemy::CHitter m_Hitter;
        CKBoundingSphere m_Blade;
        kr5enemy::CContact m_Touch{&m_aVolumes[1], &m_Blade};
    };

    SVariantsBench()
    {
        // The manager in place is kept for the destructor to put back, and this one is installed
        // before any enemy is initialised.
        m_pSaved = g_pYellowPages->GetKGameManager();
        m_Manager.m_apLevelObjects[0] = &m_Group;
        m_Manager.m_apLevelObjects[1] = &m_Heroes;
        m_Manager.m_pLeader = &m_Leader;
        g_pYellowPages->SetKGameManager(&m_Manager);
        m_apLeaders[0] = &m_Leader;
        m_Heroes.m_ppLeaders = m_apLeaders;
        // The distance to the circle is at least 19 - 8 = 11 m, and at least 19 - 10 = 9 m for a
        // turtle at its outer place, beyond its attack distance of 4.
        m_Leader.Place({0.0f, 0.0f, -19.0f});
        m_Group.m_fTimeUnit = 0.25f;
        for (unsigned i = 0; i < c_uAnims; ++i)
        {
            // Durations run from 0.5 s to 0.8 s in steps of 0.05. The two idles the floor uses are
            // the extremes: 27 % 7 = 6 gives 0.8 s, 28 % 7 = 0 gives 0.5 s.
            m_aAnims[i].duration = 0.5f + 0.05f * float(i % 7);
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = c_uAnims;
        for (CKR5EnemyCpnt* p : {static_cast<CKR5EnemyCpnt*>(&m_Soldier), static_cast<CKR5EnemyCpnt*>(&m_Flat),
                                 static_cast<CKR5EnemyCpnt*>(&m_Jet)})
        {
            p->m_fHeight = 1.8f;
            p->m_u8HitPoints = 3;
            p->m_u8IdleVariation = 1;
            p->m_fVariationProbability = 0.3f;
            p->m_u8IdleLoopCount = 3;
            kr5enemy::TuneWalking(p->m_Move.m_Tuning, 1.5f, 3.0f, 6.0f, 0.5f);
            p->m_Move.m_Tuning.m_fRadius = 0.3f;
        }
        m_Flat.m_fStonedTime = 1e9f;  // it lies flat for the whole run
        m_Jet.m_fHoverHeight = 2.0f;
        m_Jet.m_fHoverHeightSpread = 0.4f;
        m_Jet.m_fHoverClimbSpeed = 0.5f;
        m_Jet.m_fFlyingPropellerSpin = 12.0f;
        kr5enemy::TuneWalking(m_Turtle.m_Move.m_Tuning, 1.0f, 2.0f, 4.0f, 0.3f);
        m_Turtle.m_Move.m_Tuning.m_fRadius = 0.5f;
        m_Turtle.m_Move.m_Tuning.m_fFastRunSpeed = 2.0f;
        m_Turtle.m_u8StartHitPoints = 200;
        m_Turtle.m_fMoveAnimSpeed = 1.0f;
        m_Turtle.m_fPilumInTime = 0.3f;
        m_Turtle.m_fAttackDistance = 4.0f;
        for (int i = 0; i < c_iEnemies; ++i)
        {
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
            }
            IKHkEnemy* p = nullptr;
            if (i < c_iSoldiers)
            {
                p = Setup(m_aSoldiers[i], r, 0, &m_Soldier);
            }
            else if (i < c_iSoldiers + c_iFlat)
            {
                CKHkR5InvincibleEnemy& e = m_aFlat[i - c_iSoldiers];
                e.m_ppGrounds = r.m_apMesh;
                e.m_u8GroundCount = 1;
                p = Setup(e, r, 9, &m_Flat);
            }
            else if (i < c_iSoldiers + c_iFlat + c_iJets)
            {
                CKHkR5JetPackEnemy& e = m_aJets[i - c_iSoldiers - c_iFlat];
                e.m_ppObjects = r.m_apSubs;
                e.m_u8ObjectCount = 2;
                p = Setup(e, r, 18, &m_Jet);
            }
            else
            {
                CKHkR5TurtleEnemy& e = m_aTurtles[i - c_iSoldiers - c_iFlat - c_iJets];
                m_au8TurtlePerType[2] = 1;
                // The turtle is wired here instead of in Setup: it uses 2 hot spots and 3 volumes
                // of its rig, with volume tables of its own.
                e.m_ppObjects = r.m_apSubs;
                e.m_u8ObjectCount = 4;
                e.m_u8EnemyType = 19;
                e.m_pEnemyCpnt = &m_Turtle;
                e.m_pAnimationDictionary = &m_Dictionary;
                e.m_apRefs[1] = &r.m_Node;
                e.m_ppHotSpots = r.m_apSpots;
                e.m_u8HotSpotCount = 2;
                e.m_ppVolumes = r.m_apVolumes;
                e.m_u8VolumeCount = 3;
                e.m_u8VolumeTypeCount = 4;
                e.m_pu8VolumesPerType = m_au8TurtlePerType;
                e.m_pu8FirstVolumePerType = m_au8TurtleFirst;
                e.Initialize();
                e.Start();
                e.OnPostSpawn();
                // 1u << 5 is 0x20, the mask the floor's turtle case tests in the other volume's
                // m_ui16BVProperties before it counts a contact.
                kr5enemy::Own(r.m_Blade, &r.m_Hitter, 3, 1u << 5);
                r.m_Hitter.m_Blow.m_u8Damage = 1;
                kr5enemy::Hang(r.m_aVolumes[1], {&r.m_Touch});  // held all along
                p = &e;
            }
            m_apEnemies[i] = p;
            for (IKBoundingVolume& v : r.m_aVolumes)
            {
                v.m_pOwner = p;
            }
            CVector3 const vAt = RingPlace(i);
            p->m_SquadPlace.m_vTarget = vAt;
            // Dividing by the radius, 8, makes this a unit vector that points to the centre of the
            // circle.
            p->m_SquadPlace.m_vDirection = CVector3(-vAt.x / 8.0f, 0.0f, -vAt.z / 8.0f);
            p->RespawnPosition(vAt, p->m_SquadPlace.m_vDirection, 0);
            p->m_vPosition = vAt;
        }
        m_Clock.m_afDeltas[IKTime::eGame] = c_fDt;
        for (CKHkR5InvincibleEnemy& e : m_aFlat)
        {
            // Forced last, after Initialize, Start and RespawnPosition, so none of those calls can
            // replace the state.
            e.ForceState(&m_Clock, CKHkR5Enemy::eStateStoned);
        }
    }
    // Each plays its animations, as a placed enemy does: without them every
    // request would fall back and be asked again each frame.
    template <class TEnemy, class TCpnt>
    IKHkEnemy* Setup(TEnemy& a_rE, SRig& a_rRig, uint8_t a_u8Type, TCpnt* a_pCpnt)
    {
        a_rE.m_u8EnemyType = a_u8Type;
        a_rE.m_pEnemyCpnt = a_pCpnt;
        a_rE.m_pAnimationDictionary = &m_Dictionary;
        a_rE.m_apRefs[1] = &a_rRig.m_Node;
        a_rE.m_ppHotSpots = a_rRig.m_apSpots;
        a_rE.m_u8HotSpotCount = c_uSpots;
        a_rE.m_ppVolumes = a_rRig.m_apVolumes;
        a_rE.m_u8VolumeCount = c_uVolumes;
        a_rE.m_u8VolumeTypeCount = 4;
        a_rE.m_pu8VolumesPerType = s_au8PerType;
        a_rE.m_pu8FirstVolumePerType = s_au8FirstOfType;
        // The pointers and counts above come first, because Initialize, Start and OnPostSpawn run
        // on an enemy that must already have its rig.
        a_rE.Initialize();
        a_rE.Start();
        a_rE.SetKilled(false);
        a_rE.OnPostSpawn();
        return &a_rE;
    }
    ~SVariantsBench()
    {
        // The volumes, nodes, spots and tables belong to this object or are static, so each enemy
        // lets go of them before the members are destroyed; no enemy's destructor then finds
        // storage it does not own. The touch is unhung as well, since m_Touch dies with its rig.
        for (int i = 0; i < c_iEnemies; ++i)
        {
            IKHkEnemy* p = m_apEnemies[i];
            kr5enemy::Hang(m_aRigs[i].m_aVolumes[1], {});
            p->m_apRefs[1] = nullptr;
            p->m_ppHotSpots = nullptr;
            p->m_u8HotSpotCount = 0;
            p->m_ppVolumes = nullptr;
            p->m_u8VolumeCount = 0;
            p->m_u8VolumeTypeCount = 0;
            p->m_pu8VolumesPerType = nullptr;
            p->m_pu8FirstVolumePerType = nullptr;
            p->m_ppObjects = nullptr;
            p->m_u8ObjectCount = 0;
            p->m_ppGrounds = nullptr;
            p->m_u8GroundCount = 0;
        }
        for (CKHkR5Enemy& e : m_aSoldiers)
        {
            e.m_u8State = 255;
        }
        // The dictionary and the hero group also point at arrays that are members here, so both
        // are emptied before their own destructors run.
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
        m_Heroes.m_ppLeaders = nullptr;
        // The earlier manager goes back while m_Manager is still alive, so the global pointer is
        // not left on a destroyed one.
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = m_Manager.m_apLevelObjects[1] = nullptr;
    }
    // a_iFirst 0: all fifty; c_iSoldiers: the variants alone.
    void Frame(unsigned a_uFrame, int a_iFirst = 0)
    {
        // The turtles swap places now and then.
        if (a_uFrame % c_uSwap == 0)
        {
            // False at frame 0, true at 240, false again at 480, so the first call sets the ring
            // places the turtles already stand on.
            bool const bOut = (a_uFrame / c_uSwap) % 2 != 0;
            for (int t = 0; t < c_iTurtles; ++t)
            {
                int const i = c_iSoldiers + c_iFlat + c_iJets + t;
                m_aTurtles[t].m_SquadPlace.m_vTarget = bOut ? OuterPlace(i) : RingPlace(i);
            }
        }
        for (int i = a_iFirst; i < c_iEnemies; ++i)
        {
            m_apEnemies[i]->Update(&m_Clock);
        }
    }

    // The type tables of the five-volume rigs: type 0 is volume 0, type 1 volume 3, type 2 volumes
    // 1 and 2, type 3 volume 4. The floor reaches for volumes 3 and 4 by plain index, so a change
    // here must be carried over there.
    static inline uint8_t s_au8PerType[4] = {1, 1, 2, 1};
    static inline uint8_t s_au8FirstOfType[4] = {0, 3, 1, 4};
    // The turtles' three volumes: type 0 is volume 0, type 1 has none, type 2 is volume 1, on
    // which the constant touch is hung, and type 3 is volume 2.
    uint8_t m_au8TurtlePerType[4] = {1, 0, 1, 1};
    uint8_t m_au8TurtleFirst[4] = {0, 0, 1, 2};
    kr5enemy::SStateGround m_Ground;
    IKGameManager* m_pSaved = nullptr;
    kr5enemy::CStateManager m_Manager;
    CKGrpR5Enemy m_Group;
    khero::CTestHeroGroup m_Heroes;
    kr5enemy::CStateLeader m_Leader;
    IKHkHero* m_apLeaders[2] = {nullptr, nullptr};
    CKR5EnemyCpnt m_Soldier;
    CKR5InvincibleEnemyCpnt m_Flat;
    CKR5JetPackEnemyCpnt m_Jet;
    CKR5TurtleEnemyCpnt m_Turtle;
    CAnimation m_aAnims[c_uAnims] = {};
    CAnimation* m_apAnims[c_uAnims] = {};
    CAnimationDictionary m_Dictionary;
    // Declared before the enemies that point into it, so the rigs outlive them.
    SRig m_aRigs[c_iEnemies];
    CBenchClock m_Clock;
    CKHkR5Enemy m_aSoldiers[c_iSoldiers];
    CKHkR5InvincibleEnemy m_aFlat[c_iFlat];
    CKHkR5JetPackEnemy m_aJets[c_iJets];
    CKHkR5TurtleEnemy m_aTurtles[c_iTurtles];
    IKHkEnemy* m_apEnemies[c_iEnemies] = {};
};

// The first enemy a run updates: argument 0 runs all fifty, 1 the 17 variants alone.
int FirstOf(benchmark::State const& a_rState)
{
    // Argument 1 starts at 33, and 50 - 33 leaves the 17 variants, since the soldiers are numbered
    // first.
    return a_rState.range(0) == 0 ? 0 : c_iSoldiers;
}

void Report(benchmark::State& a_rState, long a_lAllocations)
{
    a_rState.counters["allocations"] = double(a_lAllocations);
    // The library multiplies the value by the iterations, divides by the time and inverts the
    // result. With 50 enemies the value is 50e-6, so a frame of 10 µs gives 10e-6 / 50e-6 = 0.2 µs
    // per enemy.
    a_rState.counters["us_per_enemy"] = benchmark::Counter(
        double(c_iEnemies - FirstOf(a_rState)) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_R5EnemyVariantsFrame(benchmark::State& a_rState)
{
    auto s = std::make_unique<SVariantsBench>();
    unsigned uFrame = 0;
    int const iFirst = FirstOf(a_rState);
    for (int i = 0; i < c_iWarm; ++i)
    {
        s->Frame(uFrame++, iFirst);
    }
    long lAllocations = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        s->Frame(uFrame++, iFirst);
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(s->m_aJets[0].m_fHeight);
    Report(a_rState, lAllocations);
}
BENCHMARK(BM_R5EnemyVariantsFrame)->Arg(0)->Arg(1);

// ---- The floor: the same required work over plain structs ------------------------
struct SPlainVariant
{
    CVector3 m_vPosition, m_vPrevious, m_vVelocity, m_vGuard, m_vFacing;
    float m_fYaw = 0.0f;
    float m_fTime = 0.0f, m_fDuration = 0.5f;
    float m_fHeight = 0.0f, m_fTarget = 2.0f, m_fSpin = 0.0f, m_fAngle = 0.0f;
    float m_fStoned = 1e9f;
    uint8_t m_u8Kind = 0;  // 0 soldier, 1 flat, 2 jet pack, 3 turtle
    uint8_t m_u8Idle = 27;
    uint8_t m_u8Stomps = 0;
    uint32_t m_u32Pending = 0;
    // The first m_u32Contacts entries are in use, two at most. m_au8Touched runs parallel and
    // marks those seen again in the current frame.
    IKLife* m_apContacts[2] = {};
    uint8_t m_au8Touched[2] = {};
    uint32_t m_u32Contacts = 0;
    CKPathFindingCpnt m_Path;
    CKAvoidanceCpnt m_Avoid;
    SJumpMoveCpnt m_Jump;
    CGroundContactDatasIn m_In;
    CGroundContactDatasInOut m_Out;
    CSGLeaf* m_pNode = nullptr;
    CSGLeaf* m_pProp = nullptr;
    ICollisionMesh* m_pMesh = nullptr;
    IKBoundingVolume* m_pReceiver = nullptr;
};

void BM_HandWrittenR5EnemyVariantsFrame(benchmark::State& a_rState)
{
    auto s = std::make_unique<SVariantsBench>();  // the same ground, components, nodes and volumes
    auto a = std::make_unique<SPlainVariant[]>(c_iEnemies);
    for (int i = 0; i < c_iEnemies; ++i)
    {
        // The fixture's enemies are read here for their places and ground queries and are not
        // updated in this benchmark; the plain structs take their part.
        IKHkEnemy const& e = *s->m_apEnemies[i];
        SPlainVariant& p = a[i];
        p.m_vPosition = p.m_vGuard = e.m_SquadPlace.m_vTarget;
        p.m_vFacing = e.m_SquadPlace.m_vDirection;
        p.m_u8Kind = uint8_t(i < c_iSoldiers ? 0 : i < c_iSoldiers + c_iFlat ? 1 : i < c_iSoldiers + c_iFlat + c_iJets ? 2 : 3);
        p.m_In = e.m_GroundQuery;
        p.m_pNode = &s->m_aRigs[i].m_Node;
        p.m_pProp = &s->m_aRigs[i].m_aSubs[1];
        p.m_pMesh = &s->m_aRigs[i].m_Mesh;
        p.m_pReceiver = &s->m_aRigs[i].m_aVolumes[1];
        p.m_fDuration = s->m_aAnims[p.m_u8Idle].duration;
    }
    // The null is not read: kind 3 has a case of its own in the switch, and just the default case,
    // for kinds 0 and 2, uses this table.
    CKR5EnemyCpnt* apCpnts[4] = {&s->m_Soldier, &s->m_Flat, &s->m_Jet, nullptr};
    CKHkMoveCpnt* apMoves[4] = {&s->m_Soldier.m_Move, &s->m_Flat.m_Move, &s->m_Jet.m_Move, &s->m_Turtle.m_Move};
    CKSrvPathFinding* pPath = g_pYellowPages->GetServicePathFinding();
    CKSrvCollision* pCollision = g_pYellowPages->GetServiceCollision();
    unsigned uFrame = 0;
    // With a_bTurn the whole matrix is rebuilt from the yaw. Without it the position alone is
    // written in place and the orientation stays as it was, which is how the turtles are placed.
    auto const Node = [](SPlainVariant& e, bool a_bTurn) {
        if (a_bTurn)
        {
            CMatrix34 m;
            m.SetOrientationUniAxis(eMatrix34AxisY, e.m_fYaw);
            m.pos = LwV3d{e.m_vPosition.x, e.m_vPosition.y, e.m_vPosition.z};
            e.m_pNode->SetLocalMatrix(&m);
        }
        else
        {
            e.m_pNode->LocalMatrix().pos = LwV3d{e.m_vPosition.x, e.m_vPosition.y, e.m_vPosition.z};
        }
    };
    auto const Obstacle = [pPath](SPlainVariant const& e, bool a_bSet) {
        if (!pPath)
        {
            return;
        }
        // The lookup works on a local point that starts with the path component's node index. If
        // no node is found, no obstacle is changed. The box reaches 2 m either way in x and z and
        // has no height.
        CPFPoint point{e.m_vPosition, e.m_Path.m_CurrentPosition.m_i16NodeIndex};
        if (pPath->UpdateGraphNodeIndex(point))
        {
            if (CKPFGraphNode* pNode = pPath->GetNode(point.m_i16NodeIndex))
            {
                pNode->m_Area.SetDynamicObstacle(KVec::Sub(e.m_vPosition, CVector3(2, 0, 2)),
                                                 KVec::Add(e.m_vPosition, CVector3(2, 0, 2)), a_bSet);
            }
        }
    };
    int const iFirst = FirstOf(a_rState);
    // With noinline the warm-up and the timed loop call one and the same compiled body, which the
    // optimiser cannot merge into either loop.
    auto const Frame = [&]() __attribute__((noinline)) {
        float const dt = s->m_Clock.GetDelta(IKTime::eGame);
        if (uFrame % c_uSwap == 0)
        {
            bool const bOut = (uFrame / c_uSwap) % 2 != 0;
            for (int t = c_iSoldiers + c_iFlat + c_iJets; t < c_iEnemies; ++t)
            {
                a[t].m_vGuard = bOut ? OuterPlace(t) : RingPlace(t);
            }
        }
        CVector3 const vHero = s->m_Leader.ExtGetPosOnGround();
        for (int i = iFirst; i < c_iEnemies; ++i)
        {
            SPlainVariant& e = a[i];
            // Kept for the jet pack, whose height is worked out from where it was before the move
            // and the ground query.
            e.m_vPrevious = e.m_vPosition;
            CKHkMoveCpnt& move = *apMoves[e.m_u8Kind];
            // The common kinds' receiving volume leaves its pushing bit; every kind scans its volumes' contacts.
            if (e.m_u8Kind != 3)
            {
                // Volume 3 is the single volume of type 1. The cast is needed because ~ works on
                // int and the field has 16 bits.
                s->m_aRigs[i].m_apVolumes[3]->m_ui16BVProperties &= uint16_t(~0x2000u);
            }
            // No case below uses what this scan finds; DoNotOptimize keeps the walk from being
            // removed, so its cost stays in the measurement.
            for (IKBoundingVolume* v : s->m_aRigs[i].m_apVolumes)
            {
                for (ICollision* p = static_cast<ICollision*>(v->m_pCollisionResults); p; p = p->m_pNext)
                {
                    benchmark::DoNotOptimize(p);
                }
            }
            switch (e.m_u8Kind)
            {
            case 1:
                // Lying flat: its mesh out of the search while it finds the ground, the timer, the stomp test, the potion.
                e.m_pMesh->SetActive(false);
                CKSrvCollision::GetGroundContact(e.m_In, &e.m_Out, &e.m_vPosition, 1);
                if (e.m_Out.m_i32State != CGroundContactDatasInOut::eStateNoGround)
                {
                    e.m_vPosition = e.m_Out.m_v3Projection;
                }
                Node(e, true);
                e.m_pMesh->SetActive(true);
                // At 1e9 a float's neighbours are 64 apart, so taking 1/60 away leaves the value
                // unchanged and the timer does not run out, however many frames are timed.
                e.m_fStoned -= dt;
                if (e.m_u32Pending && e.m_u8Stomps < 255)
                {
                    ++e.m_u8Stomps;
                }
                e.m_u32Pending = 0;
                benchmark::DoNotOptimize(IKLeaderPowerState::PotionPowerOn());
                break;
            case 3:
            {
                // The turtle: obstacle lifted, contacts, the walk, the node's place, the animation, obstacle set.
                Obstacle(e, false);
                for (ICollision* p = static_cast<ICollision*>(e.m_pReceiver->m_pCollisionResults); p; p = p->m_pNext)
                {
                    // A result without a contact set, or with an other volume that lacks the 0x20
                    // bit, is passed over and refreshes no contact.
                    IKBoundingVolume* pOther = p->HasContactSet() ? IKHkEnemy::GetCollidingBV(e.m_pReceiver, p) : nullptr;
                    if (!pOther || !(pOther->m_ui16BVProperties & 0x20))
                    {
                        continue;
                    }
                    auto* pLife = KReferenceOfKind<IKLife>(pOther->m_pOwner, eIdentIKLife);  // the owner's kind checked, as data needs
                    bool bKnown = false;
                    for (uint32_t c = 0; c < e.m_u32Contacts; ++c)
                    {
                        if (e.m_apContacts[c] == pLife)
                        {
                            e.m_au8Touched[c] = 1;
                            bKnown = true;
                        }
                    }
                    // With both slots taken a new contact is dropped for this frame; it can enter
                    // later, once the pass below has freed a slot.
                    if (!bKnown && e.m_u32Contacts < 2)
                    {
                        e.m_apContacts[e.m_u32Contacts] = pLife;
                        e.m_au8Touched[e.m_u32Contacts++] = 1;
                    }
                }
                move.Move(e.m_vPosition, e.m_fYaw, e.m_vVelocity, e.m_vGuard, CVector3(0, 0, 1), dt, &e.m_Avoid,
                          &e.m_Path, 0, nullptr);
                CKSrvCollision::GetGroundContact(e.m_In, &e.m_Out, &e.m_vPosition, 1);
                if (e.m_Out.m_i32State != CGroundContactDatasInOut::eStateNoGround)
                {
                    e.m_vPosition = e.m_Out.m_v3Projection;
                }
                Node(e, false);
                float const fSpeed = KVec::Length(e.m_vVelocity);
                // The animation slows with the speed: at 1 m/s it runs at half rate, from 2 m/s on
                // at full rate and no faster.
                e.m_fTime += dt * (fSpeed < 2.0f ? fSpeed / 2.0f : 1.0f);
                // A contact seen this frame loses its mark and stays. One not seen is replaced by
                // the last entry, and c does not advance, because the moved entry has still to be
                // checked. With slot 0 unmarked and slot 1 marked, the count falls to 1, slot 1
                // moves to slot 0, and the next turn clears its mark.
                for (uint32_t c = 0; c < e.m_u32Contacts;)
                {
                    if (e.m_au8Touched[c])
                    {
                        e.m_au8Touched[c++] = 0;
                    }
                    else
                    {
                        --e.m_u32Contacts;
                        e.m_apContacts[c] = e.m_apContacts[e.m_u32Contacts];
                        e.m_au8Touched[c] = e.m_au8Touched[e.m_u32Contacts];
                    }
                }
                // Set at the position reached this frame. The next frame lifts it before moving,
                // from that same position, so the set and the lift cover the same box.
                Obstacle(e, true);
                break;
            }
            default:
            {
                // Guarding (and, for the jet pack, hovering): the move home, the ground, the animation.
                move.Move(e.m_vPosition, e.m_fYaw, e.m_vVelocity, e.m_vGuard, e.m_vFacing, dt, &e.m_Avoid, &e.m_Path,
                          0, &e.m_Jump);
                CKSrvCollision::GetGroundContact(e.m_In, &e.m_Out, &e.m_vPosition, 1);
                if (e.m_Out.m_i32State != CGroundContactDatasInOut::eStateNoGround)
                {
                    e.m_vPosition = e.m_Out.m_v3Projection;
                }
                if (e.m_u8Kind == 2)
                {
                    CKR5JetPackEnemyCpnt const& j = s->m_Jet;
                    // The inner bracket is the ground height before the move, so the enemy keeps
                    // its altitude when the ground changes. From y = 2.0 at height 2.0, onto
                    // ground at 0.5, the height becomes 0 - 0.5 + 2.0 = 1.5, and the easing then
                    // takes it back towards the target.
                    float h = ((e.m_vPrevious.y - e.m_fHeight) - e.m_vPosition.y) + e.m_fHeight;
                    float const fStep = j.m_fHoverClimbSpeed * dt;
                    // fmin and fmax stop exactly on the target, which the equality test below
                    // relies on. A step is 0.5 / 60, about 0.008 m.
                    h = h < e.m_fTarget ? std::fmin(h + fStep, e.m_fTarget) : std::fmax(h - fStep, e.m_fTarget);
                    e.m_fHeight = h;
                    e.m_vPosition.y += h;
                    if (e.m_fHeight == e.m_fTarget)
                    {
                        // The masked random number divided by 32767.5 lies in 0 to 2, so the
                        // bracket lies in -1 to 1 and the new target between 1.6 and 2.4 m.
                        e.m_fTarget = j.m_fHoverHeight + j.m_fHoverHeightSpread * (1.0f - float(KRand() & 0xFFFF) / 32767.5f);
                    }
                    e.m_fSpin = j.m_fFlyingPropellerSpin;
                    e.m_fAngle = std::fmod(e.m_fAngle + e.m_fSpin * dt, 2.0f * float(M_PI));
                    LwV3d const& up = e.m_pProp->LocalMatrix().up;
                    e.m_pProp->SetLocalUpWithRespectToAt(CVector3(up.x, up.y, up.z),
                                                         CVector3(-std::sin(e.m_fAngle), 0.0f, std::cos(e.m_fAngle)));
                }
                Node(e, true);
                // The guard's attack test against the leader (3-D, from the ground under a jet pack), the
                // attack volume kept asleep, the time back to its place.
                CKR5EnemyCpnt const& k = *apCpnts[e.m_u8Kind];
                float const dx = vHero.x - e.m_vPosition.x;
                float const dy = vHero.y - (e.m_vPosition.y - e.m_fHeight);
                float const dz = vHero.z - e.m_vPosition.z;
                float const d = std::sqrt(dx * dx + dy * dy + dz * dz);
                benchmark::DoNotOptimize((k.m_aAttacks[1].m_u8Enabled && d < k.m_aAttacks[1].m_fRange) ||
                                         (k.m_aAttacks[0].m_u8Enabled && d < k.m_aAttacks[0].m_fRange));
                if (pCollision)
                {
                    pCollision->AsleepForAllCollisions(s->m_aRigs[i].m_apVolumes[4]);
                }
                // The idle: at each loop's end the variation is drawn, and a change blends to it.
                e.m_fTime += dt * apCpnts[e.m_u8Kind]->m_Move.m_fAnimRate;
                if (e.m_fTime >= e.m_fDuration)
                {
                    // Subtracting the duration keeps the overshoot, so a repeated idle does not
                    // lose part of a frame at each loop. A change of idle starts from 0 below.
                    e.m_fTime -= e.m_fDuration;
                    // A draw under 0.3 picks 28, matching the variation probability given to the
                    // components in the fixture.
                    uint8_t const u8Idle = float(KRand() & 0xFFFF) / 65535.0f < 0.3f ? 28 : 27;
                    if (u8Idle != e.m_u8Idle)
                    {
                        e.m_u8Idle = u8Idle;
                        CAnimation* pIdle = s->m_apAnims[u8Idle];
                        s->m_aRigs[i].m_Node.BlendNextAnimation(pIdle, CAnimatedNode::eBlendFromFrozenPose, 0.2f, 0.0f);
                        e.m_fDuration = pIdle->duration;
                        e.m_fTime = 0.0f;
                    }
                }
                break;
            }
            }
        }
        // Counted inside the frame, so the warm-up and timed calls share one sequence and swap the
        // turtles at the same frame numbers as the fixture does.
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
    // Number 40 is a jet pack, the kind whose height changes, so the result of the height easing
    // counts as used.
    benchmark::DoNotOptimize(a[40].m_fHeight);
    Report(a_rState, lAllocations);
}
BENCHMARK(BM_HandWrittenR5EnemyVariantsFrame)->Arg(0)->Arg(1);
}  // namespace
