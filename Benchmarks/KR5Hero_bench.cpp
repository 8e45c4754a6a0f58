// The game's hero frame: three of the game's heroes (the leader and two
// followers) with the game's hero group on the flat of the hero ground world,
// fifty enemies listed around them (a fifth stunned, some thrown back at the
// heroes, some asleep or shielded), all drawn, the leader driven by a scripted
// stick under a turning camera. Every hero then runs each target search of
// its moves and IA: the follower's fight search, the catch, the throw's
// target, the front shoot, the dive, the smash and the bite, the follower's
// and the bite's path checks through a small path-finding graph of three
// nodes. Beside it a hand-written floor doing the same required work: the
// group's switch countdown and cooldown and the switch-key test; per hero the
// flag-word clears at the start and the end of the frame, the four tables'
// evaluations in priority order through plain arrays of the same evaluation
// and state functions (the dynamics table inside the base's dynamics step,
// which both sides call as it is; the animation engine's change and update
// steps, through which the states find their base animation), the base
// frame's bit work and calls written out (the safe place kept among them), and
// the stun count over the level's enemy list, then the same searches over
// plain arrays of the enemies' answers read once a frame, with the same
// path-finding calls. Both sides count the allocations of a steady frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroGraph.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
using namespace khero;
// This count fixes the size of the hero and node arrays and of the floor's per-hero tables, but
// hero-specific code also tests the index itself: the sprint rule tells heroes 0, 1 and 2 apart,
// and Tune lets the first two lead. Raising the number alone would give a fourth hero the rule of
// hero 0.
constexpr int c_iR5Heroes = 3;
constexpr float c_fR5Delta = 1.0f / 60.0f;
// Both benchmarks run this many frames before measuring and let the frame counter run on, so the
// first measured frame is number 200 on each side. That lies inside the first stretch of 512
// frames, before the heroes are put back for the first time after frame 0.
constexpr int c_iR5Warm = 200;
constexpr int c_iR5Enemies = 50;
// The tuning holds full cone angles in whole degrees, so the floor multiplies by 0.5 and then by
// this factor: a catch angle of 90 becomes a half angle of 45 degrees, about 0.785 radians.
float const c_fR5RadiansPerDegree = 3.14159265358979f / 180.0f;

// Each benchmark builds its own copy of this world, so neither inherits positions, flags or states
// from the other. Everything the heroes point to (group, nodes, animations, enemies) is a member
// here, which makes the order of set-up, teardown and member declaration matter.
struct SR5BenchHeroes
{
    SR5BenchHeroes() : m_W(true)
    {
        m_W.Import();
        ListEnemies();
        // The group has to know its heroes before the loop below, because Tune asks the group for
        // each hero's row and jump counts. The array itself is allocated, but its entries are the
        // addresses of member heroes.
        m_Group.m_ppHeros = new IKHkHero*[c_iR5Heroes]{&m_aHeroes[0], &m_aHeroes[1], &m_aHeroes[2]};
        m_Group.m_u8HeroCount = c_iR5Heroes;
        m_Group.m_fSwitchDelay = 0.3f;
        m_Group.m_fSwitchDelayFight = 0.6f;
        // The floor keeps its own cooldown and restarts it with a literal 0.5f, so a change to
        // this value has to be made there too.
        m_Group.m_fSwitchCooldown = 0.5f;
        for (int i = 0; i < c_iR5Heroes; ++i)
        {
            CKHkR5Hero& hero = m_aHeroes[i];
            hero.m_u8HeroIndex = uint8_t(i);
            // Hero 0 leads for the whole run. The floor's searches rely on it, taking the first
            // hero of the array as the leader instead of asking the group.
            hero.m_u8LeaderIndex = 0;
            hero.m_pHeroGroup = &m_Group;
            hero.m_apRefs[1] = &m_aNodes[i];
            m_aNodes[i].WorldMatrix() = HeroIdentity();
            // Tune comes between the two initialisation calls: it replaces the speed and jump
            // tables after the first-time set-up, so that InitializeDatas already meets the rows
            // and first-enabled marks this benchmark wants.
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
        // The delta is written once and stays the same for each frame, so the simulated motion
        // does not depend on how fast the machine runs. Drive adds the same amount to the running
        // total.
        m_W.m_Time.m_afDeltas[IKTime::eGame] = c_fR5Delta;
    }
    ~SR5BenchHeroes()
    {
        // The heroes only borrow these pointers from other members of this struct. All heroes let
        // go of them first, then the group is destroyed, then the heroes, so no hero's Destroy
        // meets a reference into the group or the nodes through these fields.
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
        // The shared ground tuning is laid down first and the lines below override parts of it.
        // The hero's index must be one the group knows, since the group decides the table sizes.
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
        // The old table is released before the new one takes its place, and the trailing
        // parentheses zero each row, so fields not set in the loop below start at zero.
        delete[] a_rHero.m_pSpeedModes;
        a_rHero.m_pSpeedModes = new SHeroSpeedMode[u8Rows]();
        float const afEntry[4] = {0.0f, 1.0f, 4.0f, 6.0f};
        for (uint8_t r = 0; r < u8Rows; ++r)
        {
            SHeroSpeedMode& mode = a_rHero.m_pSpeedModes[r];
            // The first four rows take 0, 1, 4 and 6. Rows between them and the swim rows take 6,
            // and the swim rows start again with 0 and then stay at 1. If the swim rows began at
            // 6, rows 4 and 5 would get 6, row 6 would get 0, and rows 7 and up would get 1.
            float const fEntry = r < 4 ? afEntry[r] : r >= u8Swim ? afEntry[r - u8Swim < 2 ? r - u8Swim : 1] : 6.0f;
            mode.m_afEntrySpeeds[0] = mode.m_afEntrySpeeds[1] = mode.m_afEntrySpeeds[2] = fEntry;
            mode.m_au16TurnRates[0] = 180;
            mode.m_au16TurnRates[1] = 90;
            mode.m_u8InitiallyEnabled = r < 4 ? 1 : 0;
            mode.m_fAnimNormalHorizontalSpeed = 1.0f + float(r);
            // The thresholds of the four enabled rows are 0, 60, 120 and 180, which fit in a byte;
            // the remaining rows keep 0.
            mode.m_u8StickThreshold = uint8_t(r < 4 ? r * 60 : 0);
        }
        // The searches' reach, and every hero on the graph's first node.
        SR5HeroTuning& t = a_rHero.m_Record.t;
        // The floor squares most of these radii and compares them with squared distances, so 8
        // becomes 64 and 3 becomes 9. The send distance is the exception: it goes into an arc
        // tangent as it is.
        t.fTrackerPunchRadius = 8.0f;
        t.fTrackerPunchLeaderRadius = 1.0f;
        t.fTrackerFightMemory = 2.0f;
        t.fCatchRadius = 3.0f;
        t.fSendLockDistance = 1.0f;
        t.fFrontShootRadius = 6.0f;
        t.fSmashRadius = 3.0f;
        t.fBiteRadius = 8.0f;
        SR5HeroBytes& b = a_rHero.m_Record.b;
        b.ui8CatchAngle = 90;
        b.ui8SendAngleA = 40;
        b.ui8SendAngleB = 90;
        b.ui8FrontShootAngle = 60;
        b.ui8DiveShootAngle = 60;
        a_rHero.m_PFCharacter = CPFCharacter{0x0F, 0.1f};
        a_rHero.m_PFPoint = CPFPoint{CVector3(1.0f, 1.0f, 1.0f), 0};
        uint8_t const u8Jumps = m_Group.GetChildNumberOfJumps(a_u8Index);
        delete[] a_rHero.m_pJumps;
        a_rHero.m_pJumps = new SHeroJump[u8Jumps]();
        for (uint8_t j = 0; j < u8Jumps; ++j)
        {
            // Each further jump starts slower than the one before: 8, then 6, then 4. The table
            // has as many rows as the group reports for this hero.
            a_rHero.m_pJumps[j].m_fInitialVerticalSpeed = 8.0f - 2.0f * float(j);
            a_rHero.m_pJumps[j].m_u8InitiallyEnabled = 1;
        }
    }
    // The three start side by side along x, at -6, -3 and 0, with the same z.
    static CVector3 Start(int a_i) { return {-6.0f + 3.0f * float(a_i), 0.0f, -5.0f}; }
    // Fifty enemies around the heroes' circles, each standing on a cell of
    // the search graph for its paths; every fifth stunned, some thrown back
    // at the heroes (the smash's), asleep in their squad, shielded, or not
    // stunnable.
    void ListEnemies()
    {
        // The fixed seed gives both benchmarks the same enemy positions, without which their
        // search counters could not be compared. Each coordinate spans just under 16 units: x runs
        // from -11 to 4.99 and z from -13 to 2.99.
        std::srand(5);
        for (int i = 0; i < c_iR5Enemies; ++i)
        {
            kr5hero::CTestR5Enemy& e = m_aEnemies[i];
            e.m_vPosition = CVector3(float(std::rand() % 1600) / 100.0f - 11.0f, 0.0f,
                                     float(std::rand() % 1600) / 100.0f - 13.0f);
            e.m_u32Flags = 0;
            // The moduli are chosen per property, so enemies mix them. Indexes 0, 5 and so on up
            // to 45 are stoned, ten in all, the number the stun count at the end of the frame
            // tests for. Stoned wins over thrown: 10 and 45 satisfy both tests and end up stoned,
            // which leaves 3, 17, 24, 31 and 38 as thrown. Enemy 17 is shielded as well.
            e.m_bStone = i % 5 == 0;
            e.m_u8State = e.m_bStone ? CKHkR5Enemy::eStateStoned : i % 7 == 3 ? CKHkR5Enemy::eStateThrownToHero : 0;
            e.m_bStunable = i % 9 != 4;
            e.m_bShield = i % 11 == 6;
            e.m_bOnGround = i % 13 != 8;
            e.m_apRefs[1] = &m_aEnemyNodes[i];
            float const fX = float(i % 12) + 0.5f;
            // The place in the path graph is set apart from the world position above and does not
            // follow from it. The cells run over 12 columns and 4 rows, and the node is the column
            // divided by 4: enemy 17 gets x 5.5, z 1.5 and node 1. Columns 0 to 11 give nodes 0 to
            // 2.
            e.m_PathFinding.m_CurrentPosition = CPFPoint{CVector3(fX, 1.0f, float(i % 4) + 0.5f), int16_t(fX / 4.0f)};
            m_apEnemies[i] = &e;
        }
        // The list ends with a null entry, which the loops over it use as their stop; hence the
        // array is one longer than the enemy count.
        m_apEnemies[c_iR5Enemies] = nullptr;
        m_Level.m_Group.SetList(m_apEnemies);
    }
    // This render frame: every node was drawn.
    void Draw(unsigned a_uFrame)
    {
        // The mask and the added 1 keep the number between 1 and 16384, so it fits in 16 bits and
        // never becomes 0. After 16384 frames it starts again at 1.
        g_ui16ThisRenderFrame = uint16_t(1 + (a_uFrame & 0x3FFF));
        for (CNode& node : m_aEnemyNodes)
        {
            node.m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
        }
    }
    // The stick of frame a_uFrame, the same for both sides; back to the start
    // every 512 frames so that both walk the same circles.
    void Drive(unsigned a_uFrame)
    {
        // The stick's x swings through a full period in about 209 frames, while the camera needs
        // about 628 for a turn, so the heading relative to the view keeps changing. With y fixed
        // at -0.8 and x at most 0.6 in size, the stick's length stays between 0.8 and 1.
        float const a = 0.03f * float(a_uFrame);
        m_Sticks.m_Hero = {0.6f * std::cos(a), -0.8f};
        m_W.m_Camera.m_vCurrentAt = CVector3(std::sin(0.01f * float(a_uFrame)), -0.3f,
                                             std::cos(0.01f * float(a_uFrame)));
        // Only the positions go back here. The stick and camera angles keep following the frame
        // counter. Frame 0 passes this test as well, so the first frame places the heroes once
        // more.
        if ((a_uFrame & 511) == 0)
        {
            for (int i = 0; i < c_iR5Heroes; ++i)
            {
                CHeroGroundWorld::Place(m_aHeroes[i], Start(i), {0, 0, 1});
            }
        }
        // The clock and the draw stamps are advanced before any hero runs, so the whole frame sees
        // one time and one render frame number. Drive therefore has to be the first call of a
        // frame on both sides.
        m_W.m_Time.m_afTotals[IKTime::eGame] += c_fR5Delta;
        Draw(a_uFrame);
    }
    // The node's own clock step: the played animation and its wrapped time.
    static void NodeClock(CAnimatedNode& a_rNode)
    {
        // A time past the end is wrapped by taking off whole durations: at time 2.5 with a
        // duration of 1, the result is 0.5. A time equal to the duration is left as it is. The
        // next animation becomes the current one last, after the duration has been read.
        float const d = a_rNode.GetCurrentAnimDuration();
        a_rNode.m_fAnimTime = a_rNode.m_fTime > d ? a_rNode.m_fTime - std::trunc(a_rNode.m_fTime / d) * d
                                                  : a_rNode.m_fTime;
        a_rNode.m_pCurrentAnimation = a_rNode.m_pNextAnimation;
    }

    CHeroSticks m_Sticks;
    CHeroGroundWorld m_W;
    kr5hero::CR5HeroHost m_Host;
    kr5hero::SR5EnemyLevel m_Level;
    kr5hero::CR5SearchGraph m_Graph{{"0000", "0000", "0000", "0000"}};
    kr5hero::CTestR5Enemy m_aEnemies[c_iR5Enemies];
    CNode m_aEnemyNodes[c_iR5Enemies];
    IKHkEnemy* m_apEnemies[c_iR5Enemies + 1] = {};
    CGenericAnims m_Anims;
    CKGrpR5Hero m_Group;
    CAnimatedNode m_aNodes[c_iR5Heroes];
    // The heroes are declared last and so are destroyed first, while the nodes, group, animations
    // and enemies declared above them still exist.
    CKHkR5Hero m_aHeroes[c_iR5Heroes];
};

// Where the heroes stand after the warm-up frames: both sides must walk the
// same way.
struct SR5Warm
{
    // The positions are copied right after the warm-up because the two benchmarks may run
    // different numbers of measured iterations. At that point both have run exactly the same 200
    // frames, so differing counters mean that the two sides have drifted apart.
    float m_fLeaderX = 0.0f, m_fLeaderZ = 0.0f, m_fFollowerX = 0.0f;
    explicit SR5Warm(SR5BenchHeroes const& a_S)
        : m_fLeaderX(a_S.m_aHeroes[0].m_vPosition.x),
          m_fLeaderZ(a_S.m_aHeroes[0].m_vPosition.z),
          m_fFollowerX(a_S.m_aHeroes[1].m_vPosition.x)
    {
    }
};

// What the searches found in a frame, summed over the heroes: both sides
// must find the same.
struct SR5Found
{
    // The index is the search's number and has to agree in three places: the hero searches, the
    // floor's searches and the counter names. Only whether something was found is counted, at most
    // 3 per search and frame, so two sides picking different enemies would still give equal sums.
    unsigned m_auFound[7] = {};
    void Add(unsigned a_uSearch, bool a_bFound) { m_auFound[a_uSearch] += a_bFound ? 1u : 0u; }
};

// Every target search of a hero, as its IA and fight rows make them.
void R5HeroSearches(CKHkR5Hero const& a_rHero, SR5Found& a_rFound)
{
    // The searches run on a const hero after all heroes have been updated, so each of them sees
    // the final positions of the frame and none changes what the next hero finds.
    a_rFound.Add(0, a_rHero.FindBestEnemyToPunchForTracker() != nullptr);
    a_rFound.Add(1, a_rHero.FindBestEnemyToCatch() != nullptr);
    a_rFound.Add(2, a_rHero.FindBestEnemyOrMecaToSendEnemyOn() != nullptr);
    a_rFound.Add(3, a_rHero.FindBestEnemyToFrontShoot() != nullptr);
    a_rFound.Add(4, a_rHero.FindBestEnemyToDiveShoot() != nullptr);
    a_rFound.Add(5, a_rHero.FindBestEnemyToSmash() != nullptr);
    a_rFound.Add(6, a_rHero.FindBestEnemyToBite() != nullptr);
}

void ReportR5Found(benchmark::State& a_rState, SR5Found const& a_Found)
{
    // The names follow the search numbers 0 to 6 given to Add; reordering one list without the
    // other would mislabel the counters.
    char const* const aszNames[7] = {"f_tracker", "f_catch", "f_send", "f_front", "f_dive", "f_smash", "f_bite"};
    for (int i = 0; i < 7; ++i)
    {
        a_rState.counters[aszNames[i]] = benchmark::Counter(double(a_Found.m_auFound[i]), benchmark::Counter::kAvgIterations);
    }
}

void ReportR5PerHero(benchmark::State& a_rState, long a_lAllocations, SR5Warm const& a_Warm)
{
    a_rState.counters["allocations"] = double(a_lAllocations);
    // The rate counts three heroes per iteration and is then inverted, which turns it into time
    // per hero: a frame of 30 microseconds shows as 10. The allocations counter above is instead
    // the plain total over all measured frames.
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
    SR5Found found;
    auto const Frame = [&] {
        s.Drive(uFrame++);
        // The group runs before its heroes. Each hero's node clock then steps directly after that
        // hero's update, so the animation time it produces is first used by the hero in the next
        // frame. The floor keeps the same order.
        s.m_Group.Update(&s.m_W.m_Time);
        for (int i = 0; i < c_iR5Heroes; ++i)
        {
            s.m_aHeroes[i].Update(&s.m_W.m_Time);
            SR5BenchHeroes::NodeClock(s.m_aNodes[i]);
        }
        // The searches have a loop of their own because the followers search around the leader and
        // the enemies; mixing them into the update loop would let hero 0 search before heroes 1
        // and 2 had moved.
        for (int i = 0; i < c_iR5Heroes; ++i)
        {
            R5HeroSearches(s.m_aHeroes[i], found);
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
        // The counter is read directly around the frame, so allocations made by the benchmark loop
        // itself or during set-up and warm-up do not enter the sum.
        long const lBefore = g_lCountedAllocations;
        Frame();
        lAllocations += g_lCountedAllocations - lBefore;
    }
    benchmark::DoNotOptimize(s.m_aHeroes[1].m_vPosition);
    ReportR5PerHero(a_rState, lAllocations, warm);
    ReportR5Found(a_rState, found);
}
BENCHMARK(BM_R5HeroFrame);

// ---- The floor: the same required work over plain arrays --------------------------

struct SR5PlainEngine
{
    // R5PlainCopy fills these arrays up to the source engine's count, so 32 is the largest table
    // they can hold; a longer table needs larger arrays. The value 255 in m_u8Current means that
    // no state is active, which is how each copied engine starts.
    FHeroState m_apStates[32];
    FHeroEvaluate m_apEvaluates[32];
    uint8_t m_u8Count = 0;
    uint8_t m_u8Current = 255;
};

inline void R5PlainChange(IKHkHero& a_rHero, IKTime* a_pTime, SR5PlainEngine& a_rEngine, uint8_t a_u8Wanted)
{
    // An index outside the table is turned into 255, so it means leaving the current state without
    // entering another. Asking for the state already active does nothing: it is neither left nor
    // entered again.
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
    // The current index changes between the two calls. Going from 3 to 5 calls state 3 with the
    // leave step and 5 as its partner, stores 5, then calls state 5 with the enter step and 3 as
    // its partner. From 255 only the enter call is made.
    a_rEngine.m_u8Current = a_u8Wanted;
    if (a_u8Wanted != 255)
    {
        (a_rHero.*a_rEngine.m_apStates[a_u8Wanted])(a_pTime, eStateEnter, u8Previous);
    }
}

// The first row of the table, in priority order, whose evaluation holds.
inline uint8_t R5PlainEvaluate(IKHkHero& a_rHero, IKTime* a_pTime, SR5PlainEngine const& a_rEngine)
{
    // Priority lies in the row order alone, so a row's evaluation is not called once an earlier
    // one holds. If none holds the result is row 0, the table's default; for an empty table
    // R5PlainChange turns that 0 into 255.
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
        // The state's update returns the index it wants next, and returning its own index keeps it
        // running. A change takes effect at once, but the new state gets only its enter call here;
        // its first update comes in a later frame, if it is still active then.
        uint8_t const u8Current = a_rEngine.m_u8Current;
        R5PlainChange(a_rHero, a_pTime, a_rEngine,
                      (a_rHero.*a_rEngine.m_apStates[u8Current])(a_pTime, eStateUpdate, u8Current));
    }
}

template <class TRecord>
void R5PlainCopy(SR5PlainEngine& a_rEngine, CHeroStateEngine const& a_Engine, TRecord const* a_pSorted)
{
    // The states come from the engine and the evaluations from the sorted records, and row i must
    // mean the same state in both. The template serves the three record types, of which only the
    // evaluation is needed. It is a one-time copy: later changes to the hero's tables would not
    // reach the floor.
    a_rEngine.m_u8Count = a_Engine.GetCount();
    for (int i = 0; i < a_rEngine.m_u8Count; ++i)
    {
        a_rEngine.m_apStates[i] = a_Engine.GetStates()[i];
        a_rEngine.m_apEvaluates[i] = a_pSorted[i].m_pfEvaluate;
    }
}

// ---- The searches of the floor: the enemies' answers once a frame ----------------

struct SR5EnemyArrays
{
    // One array per answer, all indexed alike, lets each search read just the fields it tests.
    // Index i is the enemy's place in the level list, so ties are settled in list order, as in a
    // walk over the list itself.
    CKHkR5Enemy* m_apEnemy[c_iR5Enemies];
    float m_afX[c_iR5Enemies], m_afY[c_iR5Enemies], m_afZ[c_iR5Enemies];
    float m_afStomachX[c_iR5Enemies], m_afStomachY[c_iR5Enemies], m_afStomachZ[c_iR5Enemies];
    CPFPoint m_aPoints[c_iR5Enemies];
    bool m_abDrawn[c_iR5Enemies], m_abPunchable[c_iR5Enemies], m_abGround[c_iR5Enemies], m_abStunned[c_iR5Enemies];
    bool m_abStunable[c_iR5Enemies], m_abShield[c_iR5Enemies], m_abTopShield[c_iR5Enemies], m_abSeizable[c_iR5Enemies];
    bool m_abSmashable[c_iR5Enemies], m_abAsleep[c_iR5Enemies], m_abTargetable[c_iR5Enemies], m_abTips[c_iR5Enemies];
    bool m_abLockable[c_iR5Enemies];
    int m_iCount = 0;

    void Read(IKHkEnemy* const* a_ppList)
    {
        m_iCount = 0;
        // The walk accepts a null list, stops at the null entry and also at the array size. The
        // cast below it has no class test, so the list must hold nothing but CKHkR5Enemy objects,
        // as the one built by the fixture does.
        for (IKHkEnemy* const* pp = a_ppList; pp && *pp && m_iCount < c_iR5Enemies; ++pp)
        {
            auto* pEnemy = static_cast<CKHkR5Enemy*>(*pp);
            int const i = m_iCount++;
            m_apEnemy[i] = pEnemy;
            m_afX[i] = pEnemy->m_vPosition.x;
            m_afY[i] = pEnemy->m_vPosition.y;
            m_afZ[i] = pEnemy->m_vPosition.z;
            CVector3 vStomach;
            // The smash measures to this point and not to the enemy's position, which is why the
            // stomach has its own three arrays.
            pEnemy->ExtComputeStomacPosition(vStomach);
            m_afStomachX[i] = vStomach.x;
            m_afStomachY[i] = vStomach.y;
            m_afStomachZ[i] = vStomach.z;
            m_aPoints[i] = pEnemy->m_PathFinding.m_CurrentPosition;
            m_abDrawn[i] = CKHkR5Hero::IsHookDrawn(pEnemy);
            m_abPunchable[i] = pEnemy->ExtIsPunchable();
            m_abGround[i] = pEnemy->ExtIsOnGround();
            m_abStunned[i] = pEnemy->ExtIsInStoneState();
            m_abStunable[i] = pEnemy->ExtIsStunable();
            m_abShield[i] = pEnemy->ExtHaveAShield();
            m_abTopShield[i] = pEnemy->ExtHaveATopShield();
            m_abSeizable[i] = pEnemy->ExtIsSeizableAndStoned();
            m_abSmashable[i] = pEnemy->ExtIsSmatchable();
            m_abAsleep[i] = pEnemy->ExtIsInSleepState();
            m_abTargetable[i] = pEnemy->m_u8FollowerTargetable != 0;
            m_abTips[i] = (pEnemy->m_u32Flags & CKHkR5Enemy::eFlagTips) != 0;
            m_abLockable[i] = pEnemy->ExtIsLockable();
        }
    }
};

inline void FloorFlat(float a_fX, float a_fZ, float& a_rfX, float& a_rfZ)
{
    // This gives the unit direction along the ground, so (3, 4) becomes (0.6, 0.8). A zero vector
    // gives (0, 0) and not a division by zero; its cosine with any direction is then 0.
    float const f = std::sqrt(a_fX * a_fX + a_fZ * a_fZ);
    a_rfX = f > 0.0f ? a_fX / f : 0.0f;
    a_rfZ = f > 0.0f ? a_fZ / f : 0.0f;
}

// The follower's fight search around the leader: rings, the off-line
// choice, the only-stunned rule and the paths both ways.
int FloorTracker(CKHkR5Hero const& a_rHero, CKHkR5Hero const& a_rLeader, SR5EnemyArrays const& a_E,
                 CKSrvPathFinding* a_pPaths, float a_fViewX, float a_fViewZ)
{
    float const fOuter = a_rHero.m_Record.t.fTrackerPunchRadius * a_rHero.m_Record.t.fTrackerPunchRadius;
    float const fInner = a_rHero.m_Record.t.fTrackerPunchLeaderRadius * a_rHero.m_Record.t.fTrackerPunchLeaderRadius;
    // While the leader's fight action is 6 the rule of choice changes: the outer radius no longer
    // counts, and a candidate must have a smaller cosine to the view than the last one accepted,
    // which pulls the choice away from the view direction.
    bool const bHolds = a_rLeader.GetFightAction() == 6;
    CVector3 const vL = a_rLeader.m_vPosition;
    CVector3 const vD = a_rLeader.m_vWantedDirection;
    int iBest = -1, iPrevious = -1, iOffLine = -1, iDrawn = 0;
    int16_t i16BestNodes = 1000;
    float fBestCosine = 1.0f, fLast = 0.0f, fOffLine = 1.0e6f;
    bool bOnlyStunned = true;
    for (int i = 0; i < a_E.m_iCount; ++i)
    {
        if (!a_E.m_abDrawn[i])
        {
            continue;
        }
        // All drawn enemies are counted here, even those the tests below turn down, because the
        // final rule asks whether at least two enemies are on screen and not whether two are
        // eligible.
        ++iDrawn;
        if (a_E.m_apEnemy[i] == a_rLeader.pPreviousFightTarget || !a_E.m_abPunchable[i] || !a_E.m_abGround[i] ||
            !a_E.m_abTargetable[i] || a_E.m_abTips[i])
        {
            continue;
        }
        bool const bStunned = a_E.m_abStunned[i];
        // Three kinds drop out: stunned enemies marked as not stunable, shielded ones unless the
        // potion is active, and stunned ones as soon as an enemy that is not stunned has been
        // accepted.
        if ((!a_E.m_abStunable[i] && bStunned) || (a_E.m_abShield[i] && !a_rHero.IsPotionActive()) ||
            (!bOnlyStunned && bStunned))
        {
            continue;
        }
        float const fX = a_E.m_afX[i] - vL.x, fY = a_E.m_afY[i] - vL.y, fZ = a_E.m_afZ[i] - vL.z;
        float const fDistance = fX * fX + fY * fY + fZ * fZ;
        float fUX = 0.0f, fUZ = 0.0f;
        FloorFlat(fX, fZ, fUX, fUZ);
        float const fCosine = fUX * a_fViewX + fUZ * a_fViewZ;
        // This tracks the nearest enemy more than about 10 degrees off the leader's wanted
        // direction (the cosine 0.985). It runs before the ring test, so an enemy that can't be
        // chosen itself may still be the nearest one.
        if (fUX * vD.x + fUZ * vD.z < 0.985f && fDistance < fOffLine)
        {
            iOffLine = i;
            fOffLine = fDistance;
        }
        bool const bEligible = bHolds ? fDistance > fInner && fCosine < fBestCosine
                                      : fDistance > fInner && fDistance < fOuter;
        // An accepted enemy must be farther away than the last accepted one, except for the first
        // that is not stunned, which may replace a stunned one at any distance. With squared
        // distances 9 (stunned), 25 (stunned) and 4 (not stunned), all three are accepted in turn,
        // and the bar then falls to 4.
        if (!bEligible || !(fDistance > fLast || (bOnlyStunned && !bStunned)))
        {
            continue;
        }
        int16_t i16Nodes = 0;
        // The path calls come last, so only enemies that passed the cheaper tests pay for them.
        // The way there may not have more nodes than the last accepted one, with 1000 as the first
        // limit, and the way back must exist too. The second call is skipped when the first fails.
        if (!a_pPaths->IsPathWalkableInGraph(a_rHero.m_PFPoint, a_E.m_aPoints[i], a_rHero.m_PFCharacter, &i16Nodes) ||
            i16Nodes > i16BestNodes ||
            !a_pPaths->IsPathWalkableInGraph(a_E.m_aPoints[i], a_rHero.m_PFPoint, a_rHero.m_PFCharacter))
        {
            continue;
        }
        i16BestNodes = i16Nodes;
        bOnlyStunned = bOnlyStunned && bStunned;
        iPrevious = iBest;
        iBest = i;
        fLast = fDistance;
        fBestCosine = fCosine;
    }
    // With fewer than two enemies drawn the search finds nothing. Otherwise, if the choice is also
    // the nearest off-line enemy, the one accepted before it is returned instead; that is -1 when
    // only one was ever accepted.
    if (iDrawn < 2)
    {
        return -1;
    }
    return iBest >= 0 && iBest == iOffLine ? iPrevious : iBest;
}

// The catch's cone and reach.
int FloorCatch(CKHkR5Hero const& a_rHero, SR5EnemyArrays const& a_E)
{
    float const fCone = std::cos(float(a_rHero.m_Record.b.ui8CatchAngle) * 0.5f * c_fR5RadiansPerDegree);
    // The squared reach serves as the first best distance, so one comparison checks both the reach
    // and whether the enemy is nearer. It includes equality, so of two enemies at the same
    // distance the later one wins. An enemy exactly at the hero's ground position has cosine 0 and
    // fails the cone of 0.707.
    float fBest = a_rHero.m_Record.t.fCatchRadius * a_rHero.m_Record.t.fCatchRadius;
    CVector3 const vH = a_rHero.m_vPosition, vF = a_rHero.m_vDirection;
    int iBest = -1;
    for (int i = 0; i < a_E.m_iCount; ++i)
    {
        if (!a_E.m_abGround[i] || !a_E.m_abSeizable[i])
        {
            continue;
        }
        float const fX = a_E.m_afX[i] - vH.x, fY = a_E.m_afY[i] - vH.y, fZ = a_E.m_afZ[i] - vH.z;
        float const fDistance = fX * fX + fY * fY + fZ * fZ;
        float fUX = 0.0f, fUZ = 0.0f;
        FloorFlat(fX, fZ, fUX, fUZ);
        if (fDistance <= fBest && fUX * vF.x + fUZ * vF.z > fCone)
        {
            fBest = fDistance;
            iBest = i;
        }
    }
    return iBest;
}

// The throw's target among the enemies (the level has no lockable
// mechanism): the cone of the distance's arc tangent and the two angles.
int FloorSend(CKHkR5Hero const& a_rHero, SR5EnemyArrays const& a_E)
{
    CVector3 const vH = a_rHero.m_vPosition, vI = a_rHero.m_vWantedDirection;
    float const fHalfA = float(a_rHero.m_Record.b.ui8SendAngleA) * 0.5f * c_fR5RadiansPerDegree;
    float const fHalfB = float(a_rHero.m_Record.b.ui8SendAngleB) * 0.5f * c_fR5RadiansPerDegree;
    int iBest = -1;
    float fBestAngle = 0.0f;
    for (int i = 0; i < a_E.m_iCount; ++i)
    {
        if (a_E.m_apEnemy[i] == a_rHero.pFightTarget || !a_E.m_abLockable[i])
        {
            continue;
        }
        float const fX = a_E.m_afX[i] - vH.x, fY = a_E.m_afY[i] - vH.y, fZ = a_E.m_afZ[i] - vH.z;
        float const L = std::sqrt(fX * fX + fY * fY + fZ * fZ);
        // An enemy at the hero's own position has no direction and is skipped, which also keeps
        // the divisions below away from zero.
        if (!(L > 0.0f))
        {
            continue;
        }
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives
        // no number; the clamp prevents that.
        float const fCosine = std::clamp((fX / L) * vI.x + (fY / L) * vI.y + (fZ / L) * vI.z, -1.0f, 1.0f);
        float const fAngle = std::acos(fCosine);
        // The allowed angle widens at close range but stays between the two half angles. With a
        // lock distance of 1 and halves of 20 and 45 degrees, an enemy 2 units away may be 26.6
        // degrees off, while at 3 units the arc tangent gives 18.4 and the 20 applies. The
        // smallest angle wins, whatever the distance.
        if (fAngle <= std::max(std::atan(a_rHero.m_Record.t.fSendLockDistance / L), fHalfA) && fAngle <= fHalfB &&
            (iBest < 0 || fAngle < fBestAngle))
        {
            iBest = i;
            fBestAngle = fAngle;
        }
    }
    return iBest;
}

// The front shoot's cone along the ground.
int FloorFront(CKHkR5Hero const& a_rHero, SR5EnemyArrays const& a_E)
{
    // The best cosine starts at the edge of the cone, about 0.866 for the half angle of 30
    // degrees, so the cone test and the comparison are one. The most central enemy wins, not the
    // nearest, and height plays no part.
    float fBest = std::cos(float(a_rHero.m_Record.b.ui8FrontShootAngle) * 0.5f * c_fR5RadiansPerDegree);
    float const fReach = a_rHero.m_Record.t.fFrontShootRadius * a_rHero.m_Record.t.fFrontShootRadius;
    CVector3 const vH = a_rHero.m_vPosition, vI = a_rHero.m_vWantedDirection;
    int iBest = -1;
    for (int i = 0; i < a_E.m_iCount; ++i)
    {
        if (!a_E.m_abPunchable[i] || !a_E.m_abGround[i])
        {
            continue;
        }
        float const fX = a_E.m_afX[i] - vH.x, fZ = a_E.m_afZ[i] - vH.z;
        float fUX = 0.0f, fUZ = 0.0f;
        FloorFlat(fX, fZ, fUX, fUZ);
        float const fCosine = fUX * vI.x + fUZ * vI.z;
        if (fX * fX + fZ * fZ <= fReach && fCosine > fBest)
        {
            fBest = fCosine;
            iBest = i;
        }
    }
    return iBest;
}

// The dive's cone below the hero, a held top shield first.
int FloorDive(CKHkR5Hero const& a_rHero, SR5EnemyArrays const& a_E)
{
    float const fHalf = float(a_rHero.m_Record.b.ui8DiveShootAngle) * 0.5f * c_fR5RadiansPerDegree;
    // The cone opens downwards, so its radius grows with the height: at height 4 and a half angle
    // of 30 degrees it is about 2.3. At height 0 the reach is 0 as well.
    float const fReach = a_rHero.HeightAboveGround() * std::tan(fHalf);
    float fBest = std::cos(fHalf);
    bool bShielded = false;
    CVector3 const vH = a_rHero.m_vPosition;
    int iBest = -1;
    for (int i = 0; i < a_E.m_iCount; ++i)
    {
        float const fX = a_E.m_afX[i] - vH.x, fY = a_E.m_afY[i] - vH.y, fZ = a_E.m_afZ[i] - vH.z;
        if (fX * fX + fZ * fZ > fReach * fReach)
        {
            continue;
        }
        float const L = std::sqrt(fX * fX + fY * fY + fZ * fZ);
        // This is the cosine to straight down: 1 for an enemy directly below, negative for one
        // higher than the hero.
        float const w = L > 0.0f ? -fY / L : 0.0f;
        // The first top shield in reach is taken whatever its cosine, even over a better placed
        // enemy without one: a shield at 0.90 replaces a plain enemy at 0.99. From then on only
        // another top shield with a larger cosine can replace it.
        if (a_E.m_abTopShield[i] && (!bShielded || w > fBest))
        {
            bShielded = true;
            fBest = w;
            iBest = i;
        }
        else if (!bShielded && w > fBest)
        {
            fBest = w;
            iBest = i;
        }
    }
    return iBest;
}

// The smash: the nearest smashable stomach in reach.
int FloorSmash(CKHkR5Hero const& a_rHero, SR5EnemyArrays const& a_E)
{
    float fBest = a_rHero.m_Record.t.fSmashRadius * a_rHero.m_Record.t.fSmashRadius;
    CVector3 const vH = a_rHero.m_vPosition;
    int iBest = -1;
    for (int i = 0; i < a_E.m_iCount; ++i)
    {
        float const fX = a_E.m_afStomachX[i] - vH.x, fY = a_E.m_afStomachY[i] - vH.y, fZ = a_E.m_afStomachZ[i] - vH.z;
        float const fDistance = fX * fX + fY * fY + fZ * fZ;
        // The distance includes height and the limit includes equality, so the later of two
        // equally near enemies wins. Being drawn or on the ground is not asked here, unlike in
        // some of the other searches.
        if (a_E.m_abSmashable[i] && fDistance <= fBest)
        {
            fBest = fDistance;
            iBest = i;
        }
    }
    return iBest;
}

// The bite around the leader: the stun preferences, the view's cosine and
// the path to each candidate.
int FloorBite(CKHkR5Hero const& a_rHero, CKHkR5Hero const& a_rLeader, SR5EnemyArrays const& a_E,
              CKSrvPathFinding* a_pPaths, float a_fViewX, float a_fViewZ)
{
    float const fReach = a_rHero.m_Record.t.fBiteRadius * a_rHero.m_Record.t.fBiteRadius;
    CVector3 const vL = a_rLeader.m_vPosition;
    int iBest = -1;
    float fBestCosine = -1.0f;
    int16_t i16BestNodes = 1000;
    for (int i = 0; i < a_E.m_iCount; ++i)
    {
        if (!a_E.m_abDrawn[i] || !a_E.m_abGround[i] || a_E.m_abAsleep[i])
        {
            continue;
        }
        bool const bStunable = a_E.m_abStunable[i], bStunned = a_E.m_abStunned[i];
        // An enemy with the tips flag that can be stunned and is not yet stunned ends the search
        // at once, ahead of the reach, view and path tests and of any better candidate found so
        // far.
        if (a_E.m_abTips[i] && bStunable && !bStunned)
        {
            return i;
        }
        bool bPreferred = false;
        if (iBest >= 0)
        {
            bool const bBestStunable = a_E.m_abStunable[iBest], bBestStunned = a_E.m_abStunned[iBest];
            // Once the best so far is stunable, enemies that are not stunable are passed over, and
            // so are stunned ones while the best is not stunned itself.
            if ((bBestStunable && !bStunable) || (bBestStunable && bStunable && bStunned && !bBestStunned))
            {
                continue;
            }
            // A preferred candidate does not have to beat the best cosine, only -1: one at 0.2 may
            // replace a best at 0.9. It still has to pass the reach and path tests, including the
            // node count below.
            bPreferred = (bBestStunable && !a_E.m_abShield[iBest] && bStunable) ||
                         (bBestStunable && bBestStunned && bStunable && !bStunned);
        }
        float const fX = a_E.m_afX[i] - vL.x, fY = a_E.m_afY[i] - vL.y, fZ = a_E.m_afZ[i] - vL.z;
        if (fX * fX + fY * fY + fZ * fZ > fReach)
        {
            continue;
        }
        float fUX = 0.0f, fUZ = 0.0f;
        FloorFlat(fX, fZ, fUX, fUZ);
        float const fCosine = fUX * a_fViewX + fUZ * a_fViewZ;
        if (!(fCosine > (bPreferred ? -1.0f : fBestCosine)))
        {
            continue;
        }
        int16_t i16Nodes = 0;
        if (!a_pPaths->IsPathWalkableInGraph(a_rHero.m_PFPoint, a_E.m_aPoints[i], a_rHero.m_PFCharacter, &i16Nodes))
        {
            continue;
        }
        // The path may not be longer than that of the current best, and the three best values
        // change together. An enemy better placed in view but with more nodes to walk leaves them
        // untouched.
        if (i16Nodes <= i16BestNodes)
        {
            iBest = i;
            fBestCosine = fCosine;
            i16BestNodes = i16Nodes;
        }
    }
    return iBest;
}

void FloorSearches(SR5BenchHeroes& a_rS, SR5EnemyArrays& a_rE, SR5Found& a_rFound)
{
    // The arrays are filled after all heroes have been updated, so the answers match the end of
    // the frame, and one reading serves all three heroes.
    a_rE.Read(a_rS.m_apEnemies);
    CKSrvPathFinding* const pPaths = g_pYellowPages->GetServicePathFinding();
    CVector3 const vAt = g_pYellowPages->GetServiceCamera()->m_vCurrentAt;
    float fViewX = 0.0f, fViewZ = 0.0f;
    // The camera direction is flattened and normalised once, since the fight search and the bite
    // use the same view for each hero.
    FloorFlat(vAt.x, vAt.z, fViewX, fViewZ);
    CKHkR5Hero const& leader = a_rS.m_aHeroes[0];
    for (int h = 0; h < c_iR5Heroes; ++h)
    {
        CKHkR5Hero const& hero = a_rS.m_aHeroes[h];
        a_rFound.Add(0, FloorTracker(hero, leader, a_rE, pPaths, fViewX, fViewZ) >= 0);
        a_rFound.Add(1, FloorCatch(hero, a_rE) >= 0);
        a_rFound.Add(2, FloorSend(hero, a_rE) >= 0);
        a_rFound.Add(3, FloorFront(hero, a_rE) >= 0);
        a_rFound.Add(4, FloorDive(hero, a_rE) >= 0);
        a_rFound.Add(5, FloorSmash(hero, a_rE) >= 0);
        a_rFound.Add(6, FloorBite(hero, leader, a_rE, pPaths, fViewX, fViewZ) >= 0);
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
        // The tables can be copied only now, after the fixture's constructor has initialised the
        // heroes. IA and fight states are then changed through the copies, while the animation
        // copy supplies just the evaluations and the hero's own engine does the changing.
        R5PlainCopy(aEngines[h][0], hero.m_IAEngine, hero.m_pSortedIAStates);
        R5PlainCopy(aEngines[h][1], hero.m_FightEngine, hero.m_pSortedFightStates);
        R5PlainCopy(aAnimRows[h], hero.m_AnimEngine, hero.m_pSortedAnimStates);
    }
    // These two replace the group's timers, as the floor does not call the group's Update. Nothing
    // here starts the countdown, so it stays at 0, but its test is still paid for in each frame.
    float fCountdown = 0.0f;
    float fCooldown = 0.0f;
    float fVibrations = 0.0f;
    unsigned uFrame = 0;
    SR5EnemyArrays enemies;
    SR5Found found;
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
        // The cooldown is cut off at exactly 0, on which the comparison with 0.0f below depends:
        // from 0.01 a step of 1/60 would otherwise leave a small negative value and the switch
        // would stay blocked.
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
        // The class is tested before the cast, and an object of another class gives a null list,
        // which the loops below treat as empty. The lookup is made once for the three heroes.
        IKHkEnemy* const* const ppList = pEnemies->IsKindOfClass(CKGrpR5Enemy::c_uIdent)
                                             ? static_cast<CKGrpR5Enemy*>(pEnemies)->GetEnemiesList()
                                             : nullptr;
        for (int h = 0; h < c_iR5Heroes; ++h)
        {
            CKHkR5Hero& hero = s.m_aHeroes[h];
            CAnimatedNode& node = s.m_aNodes[h];
            // These are references and not copies, because the calls below work on the same hero's
            // flag words; a local copy would miss their changes and overwrite them when written
            // back.
            uint32_t& dyn = hero.m_u32DynamicFlags;
            uint32_t& ctrl = hero.m_u32ControlFlags;
            // Start of the frame: the game's flag words.
            hero.ui32FightFlags &= ~(1u << 2);
            hero.ui32ActionFlags &= ~((0x1FFu << 9) | (0x7u << 24));
            hero.fPreviousYaw = hero.GetHeading();
            // Step 2: who may run fastest.
            {
                uint8_t const u8Fight = hero.GetFightAction();
                bool const bP = (u8Fight >= 14 && u8Fight <= 16) || (hero.ui32ActionFlags & (1u << 31));
                bool const bLeader = hero.IsLeader();
                // Hero 2 follows bP alone. Hero 1 needs bP while not leading, or fight action 24.
                // Hero 0 needs bP and is refused only when it leads with the lowest dynamic bit
                // set.
                bool const bFast = h == 2   ? bP
                                   : h == 1 ? (bP && !bLeader) || u8Fight == 24
                                            : bP && (!(dyn & 1u) || !bLeader);
                // Row 3 exists only in a table of more than three rows. It has to be switched
                // before ComputeSpeedMode runs further down, or that choice would use the previous
                // frame's setting.
                if (hero.m_pSpeedModes && hero.m_u8SpeedModeCount > 3)
                {
                    hero.m_pSpeedModes[3].m_u8Enabled = bFast ? 1 : 0;
                }
            }
            // The base frame, its engines' loops plain.
            hero.m_u16PreviousAnim = hero.m_u16CurrentAnim;
            // Bits 15 and 5 are cleared here and set again just below if their conditions hold, so
            // they describe the present frame alone.
            dyn &= ~((1u << 1) | (1u << 25) | (1u << 30) | (1u << 15) | (1u << 5));
            if (node.m_pCurrentAnimation)
            {
                float const d = node.m_pCurrentAnimation->duration;
                float const t = node.m_fAnimTime;
                // The animation time is wrapped first, then the bit is set if this frame's step
                // reaches the end: with a duration of 1 and a time of 2.99, 0.99 plus 1/60 passes
                // 1. A duration of 0 is left out before the division.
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
            // Naming the base class calls its version directly, without virtual dispatch.
            hero.m_u8SpeedMode = hero.IKHkHero::ComputeSpeedMode(hero.m_fHorizontalSpeed);
            hero.m_fBodyHeight = hero.m_Tuning.m_fDefaultBodyHeight;  // no body hot spot
            // The collision and ground tests come before the IA table, so its evaluations and
            // states work with this frame's contacts.
            hero.TestBoundingsCollisions(pTime);
            hero.TestGroundFlags(pTime);
            SR5PlainEngine& ia = aEngines[h][0];
            R5PlainChange(hero, pTime, ia, R5PlainEvaluate(hero, pTime, ia));
            R5PlainUpdate(hero, pTime, ia);
            // An offer is taken only while control bit 14 is clear; the end of the frame clears
            // that bit and also drops the offer, so an object has to be offered again in each
            // frame.
            if (IKHeroUsableOffers const* pOffers = KGetHeroUsableOffers(); pOffers && !(ctrl & (1u << 14)))
            {
                uint32_t u32Priority = 0;
                if (IKSerializable* pOffered = pOffers->GetUsableObjectOffer(u32Priority))
                {
                    hero.m_pUsableObject = pOffered;
                    hero.m_u32UsablePriority = u32Priority;
                }
            }
            // Step 4: vibrations, camera mode, time scale, visibility, over the plain tables.
            if (hero.IsLeader())
            {
                // Bit 13 is cleared only just before the animation step further down, so at this
                // point it can still carry the change made by the previous frame's step.
                bool const bChanged = dyn & (1u << 13);
                uint16_t const a = hero.m_u16CurrentAnim;
                uint8_t const u8Fight = hero.GetFightAction();
                // Each entry belongs to the vibration record of the same index, so the order
                // matters. The last two are fixed to false and add nothing.
                bool const abWhen[8] = {(dyn & (1u << 30)) != 0,
                                        (dyn & (1u << 25)) && (hero.ui32ActionFlags & (1u << 8)),
                                        u8Fight == 9 && bChanged && a == 49,
                                        u8Fight == 9 && (hero.ui32ActionFlags & (1u << 7)),
                                        u8Fight == 10 && bChanged && a == 49,
                                        u8Fight == 13 && bChanged && a == 55,
                                        false,
                                        false};
                for (int v = 0; v < 8; ++v)
                {
                    SR5HeroVibrationProperties const& vib = hero.m_Record.asVibration[v];
                    if (abWhen[v] && vib.m_u8On)
                    {
                        fVibrations += vib.m_fDuration;
                    }
                }
                int iMode = u8Fight == 18 || u8Fight == 19 ? 0
                            : u8Fight >= 20 && u8Fight <= 22 ? 1
                            : u8Fight == 23 || u8Fight == 24 ? 2
                            : u8Fight == 10                  ? 9
                                                             : -1;
                bool bSmashable = false;
                // The list is walked only when the fight action has not already chosen a mode, and
                // the walk ends at the first smashable enemy.
                for (IKHkEnemy* const* pp = ppList; iMode < 0 && pp && *pp && !bSmashable; ++pp)
                {
                    bSmashable = (*pp)->IsKindOfClass(CKHkR5Enemy::c_uIdent) &&
                                 static_cast<CKHkR5Enemy const*>(*pp)->ExtIsSmatchable();
                }
                if (bSmashable)
                {
                    hero.ui32FightFlags |= 1u;
                }
                else
                {
                    // Without a mode from the fight action, hero 0 falls back to 7 or 5, depending
                    // on fight bit 5, while the others ask for none. A smashable enemy skips this
                    // branch altogether, so no mode is activated in that frame.
                    iMode = iMode >= 0 ? iMode : h == 0 ? ((hero.ui32FightFlags & (1u << 5)) ? 7 : 5) : -1;
                    if (iMode >= 0)
                    {
                        if (pManager->IsKindOfClass(CKR5GameManager::c_uIdent))
                        {
                            static_cast<CKR5GameManager*>(pManager)->ExtActivateCameraSectorMode(uint8_t(iMode));
                        }
                    }
                    hero.ui32FightFlags &= ~1u;
                }
                if (!(hero.ui32ActionFlags & (1u << 22)) && g_pTimeManager)
                {
                    g_pTimeManager->m_fTimeScale = 1.0f;
                }
            }
            if (CSGLeaf* pModel = hero.ExtGetMovable())
            {
                bool const bHidden = hero.GetFightAction() == 19;
                pModel->m_ui32Flags = bHidden ? pModel->m_ui32Flags | 4u : pModel->m_ui32Flags & ~4u;
            }
            SR5PlainEngine& fight = aEngines[h][1];
            R5PlainChange(hero, pTime, fight, R5PlainEvaluate(hero, pTime, fight));
            R5PlainUpdate(hero, pTime, fight);
            // Bit 3 becomes a copy of bit 0 and bit 2 is cleared. It is done before the dynamics
            // step, so bit 3 still tells how bit 0 stood beforehand once that step has changed it.
            dyn = (dyn & ~((1u << 3) | (1u << 2))) | ((dyn & 1u) << 3);
            hero.DynamicManager(pTime);
            hero.TeleportBehindCamera(true, true);
            // The matrix is built after the dynamics and the teleport, the two steps before it
            // that can move the hero, and ahead of the animation and the bounding updates.
            hero.ConstructObjectMatrix(pTime);
            // The evaluations run while bit 13 still has its old value. It is cleared after them
            // and before the engine's change and update, so a change marked there lasts into the
            // next frame.
            uint8_t const u8Wanted = R5PlainEvaluate(hero, pTime, aAnimRows[h]);
            dyn &= ~(1u << 13);
            hero.m_AnimEngine.Change(&hero, pTime, u8Wanted);
            hero.m_AnimEngine.Update(&hero, pTime);
            hero.UpdateBoundings();
            hero.ChildUpdateBoundings();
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
                // The contact mesh's flags are moved to control bits 23 to 27, which were cleared
                // just above. Bits 0 and 1 of the second word cross over: bit 1 goes to 24 and bit
                // 0 to 25. A second word of 5 therefore sets control bits 25 and 26.
                ctrl |= ((u32First >> 6) & 1u) << 23 | ((u32Second >> 1) & 1u) << 24 | (u32Second & 1u) << 25 |
                        ((u32Second >> 2) & 1u) << 26 | ((u32Second >> 3) & 1u) << 27;
            }
            // The safe place is stored only with a mesh under contact and none of the listed bits
            // set. The test must follow the lines above, since it reads control bits 24 to 27 of
            // this frame; bit 23 does not prevent the storing.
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
            // The walk stops once it has counted 11, as the test below needs no more than 10. It
            // runs again for each hero, because each hero's frame makes this count.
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
        // As on the other side, the searches wait until all three heroes have finished their
        // frame.
        FloorSearches(s, enemies, found);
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
    // The cooldown and the vibration sum have no other reader after the loop; without these calls
    // the compiler could drop the work that produces them, and the floor would look cheaper than
    // it is.
    benchmark::DoNotOptimize(fCooldown);
    benchmark::DoNotOptimize(fVibrations);
    ReportR5PerHero(a_rState, lAllocations, warm);
    ReportR5Found(a_rState, found);
}
BENCHMARK(BM_HandWrittenR5HeroFrame);
}  // namespace
