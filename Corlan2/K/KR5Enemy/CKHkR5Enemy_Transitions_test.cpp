// The enemy's state machine row by row: each transition of its table from a
// scripted start, plus the Respawn walk-in, the take-off and landing of the
// Move state and the attack voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

using kr5enemy::SStateWorld;
using E = CKHkR5Enemy;

namespace
{
using kr5enemy::Blow;

// The enemy logging the volume types it wakes and puts to sleep. The
// frame's own shadow step is left out: the shadow shows what the states
// switched.
class CVolumeLogEnemy : public CKHkR5Enemy
{
public:
    void UpdateShadow() override {}
    void AwakeBVByType(unsigned char a_u8Type) override
    {
        // Logged before the base call, so the text follows the order of the calls. std::to_string
        // gets the type promoted to int and writes digits; waking type 0 adds "wake 0; ". The
        // tests match on these exact pieces, separators included.
        m_Calls += "wake " + std::to_string(a_u8Type) + "; ";
        CKHkR5Enemy::AwakeBVByType(a_u8Type);
    }
    void AsleepBVByType(unsigned char a_u8Type) override
    {
        m_Calls += "sleep " + std::to_string(a_u8Type) + "; ";
        CKHkR5Enemy::AsleepBVByType(a_u8Type);
    }
    // Grows until a test clears it. TakeOffAndLandingInMove empties it before the take-off frame
    // and again before the flight, to tell the two apart.
    std::string m_Calls;
};
}  // namespace

// Runs the table row by row: a new world is set up, the switch brings the enemy to m_u8From, the
// row's script plays, and the state reached is compared with m_u8To. A new transition needs a row,
// and a case in the switch if its start state has none yet.
TEST(CKHkR5EnemyTransitions, EveryRowOfTheStateTable)
{
    struct SRow
    {
        char const* m_szName;
        uint8_t m_u8From;
        std::function<void(SStateWorld&)> m_Script;  // from the From state, up to the frame that decides
        // 255 stands for no state at all, which the last row expects after the crash out of Dead.
        uint8_t m_u8To;
    };
    auto frame = [](SStateWorld& w) { w.Frame(); };
    // The blow only becomes pending here; the frame after it is what lets the current state react.
    auto blow = [](SStateWorld& w) {
        w.Blow(Blow());
        w.Frame();
    };
    auto killedOffGround = [](SStateWorld& w) {
        w.m_Enemy.SetKilled(true);
        w.m_Enemy.m_vPosition = CVector3(300, 0, 0);  // out of every sector: StickToGround fails
        w.Frame();
    };
    // Runs frames until the state changes. The limit of 60 turns a transition that doesn't come
    // into a failed comparison at the end of the row instead of an endless loop.
    auto finishAnims = [](SStateWorld& w, uint8_t a_u8From) {
        for (int i = 0; i < 60 && w.m_Enemy.GetState() == a_u8From; ++i)
        {
            w.Frame();
        }
    };
    // The scripts that capture by reference use blow and finishAnims from this function, so the
    // table must not outlive it.
    std::vector<SRow> const rows = {
        {"Respawn kind 0", E::eStateRespawn, frame, E::eStateMove},
        {"Respawn rise spent", E::eStateRespawn,
         [&](SStateWorld& w) {
             // Replaces the kind 0 respawn made by the switch with a kind 1 one, and gives it a
             // speed to rise with.
             w.m_Cpnt.m_fRiseSpeed = 10.0f;
             w.m_Enemy.RespawnPosition({0, 0, 0}, {0, 0, 1}, 1);
             finishAnims(w, E::eStateRespawn);
         },
         E::eStateMove},
        {"Respawn fall, pending hit", E::eStateRespawn,
         [&](SStateWorld& w) {
             // Starts 5 above the ground so that the blow arrives while the enemy is still
             // falling.
             w.m_Enemy.RespawnPosition({0, 5, 0}, {0, 0, 1}, 2);
             blow(w);
         },
         E::eStateHit},
        {"Move, pending hit", E::eStateMove, blow, E::eStateHit},
        {"Move, the attack test", E::eStateMove,
         [&](SStateWorld& w) {
             // The common set-up enables attack 1 but not attack 0, so this row switches attack 0
             // on. The leader moves from 2 to 1 away, inside the range of 3.
             w.m_Cpnt.m_aAttacks[0].m_u8Enabled = 1;
             w.m_Cpnt.m_aAttacks[0].m_fRange = 3.0f;
             w.m_Leader.Place({0, 0, 1});
             w.Frame();
         },
         E::eStateAttack},
        {"Move, off the ground while killed", E::eStateMove, killedOffGround, E::eStateDead},
        {"Attack, off the ground while killed", E::eStateAttack, killedOffGround, E::eStateDead},
        {"Stoned, off the ground while killed", E::eStateStoned, killedOffGround, E::eStateDead},
        {"Attack, no recovery", E::eStateAttack, [&](SStateWorld& w) { finishAnims(w, E::eStateAttack); },
         E::eStateMove},
        {"Attack, cancelled on distance", E::eStateAttack,
         [&](SStateWorld& w) {
             // The leader is still at 2, under the cancel distance of 4, so this frame stays in
             // Attack. The move to 9 then exceeds the limit, and the following frame gives up the
             // attack.
             w.Frame();  // the anticipation plays
             w.m_Leader.Place({0, 0, 9});
             w.Frame();
         },
         E::eStateMove},
        {"Attack, the jump cannot be made", E::eStateAttack,
         [&](SStateWorld& w) {
             // The switch has already entered Attack with attack 0. Going back to Move allows a
             // fresh entry with attack 1, the one m_u8JumpAttack names. With a stop distance of 1
             // the limit is 1 + 1 = 2, and the leader at 1.5 is too close for the jump.
             w.m_Enemy.ForceState(&w.m_Clock, E::eStateMove);
             w.m_Enemy.SetCurrentAttack(1);
             w.m_Enemy.ForceState(&w.m_Clock, E::eStateAttack);  // the strike at once
             w.m_Leader.Place({0, 0, 1.5f});                     // within the stop distance + 1
             w.Frame();
             w.Frame();
         },
         E::eStateMove},
        {"Attack, pending hit", E::eStateAttack, blow, E::eStateHit},
        {"Hit, a bite that leaves hit points", E::eStateHit,
         [&](SStateWorld& w) {
             w.m_Enemy.ExtSetBitten();
             w.Frame();
         },
         E::eStateStoned},
        {"Hit, a stun", E::eStateHit,
         [&](SStateWorld& w) {
             // A plain blow can be stopped by the shield, as the row on the finished block shows,
             // so this one pierces shields. A probability of 1 takes chance out of the stun.
             SR5EnemyHitProperties h = Blow();
             h.m_u8PiercesShields = 1;
             h.m_fStunProbability = 1.0f;
             w.Blow(h);
             w.Frame();
         },
         E::eStateStoned},
        {"Hit, no hit points left", E::eStateHit,
         [&](SStateWorld& w) {
             // 200 against the 20 hit points of the set-up, so nothing can be left.
             w.Blow(Blow(200));
             w.Frame();
         },
         E::eStateDead},
        {"Hit, the recovery over", E::eStateHit, [&](SStateWorld& w) { finishAnims(w, E::eStateHit); },
         E::eStateMove},
        {"Hit, the block finished", E::eStateMove,
         [&](SStateWorld& w) {
             // The row starts from Move although it is about Hit: the prepared Hit start goes
             // through Stoned and clears eFlagBlocked, so a blocked hit has to come from a real
             // blow.
             blow(w);  // the kept side shield blocks it
             EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagBlocked);
             finishAnims(w, E::eStateHit);
         },
         E::eStateMove},
        {"Stoned, taken", E::eStateStoned,
         [&](SStateWorld& w) {
             w.m_Enemy.ExtTakenEnemy();
             w.Frame();
         },
         E::eStateTakenByHero},
        {"Stoned, pending hit", E::eStateStoned, blow, E::eStateHit},
        {"Stoned, over with attack 2", E::eStateStoned,
         [&](SStateWorld& w) {
             // Enabling attack 2 is the one difference from the next row, and it changes the way
             // out of Stoned from Move to Attack.
             w.m_Cpnt.m_aAttacks[2].m_u8Enabled = 1;
             finishAnims(w, E::eStateStoned);
         },
         E::eStateAttack},
        {"Stoned, over", E::eStateStoned, [&](SStateWorld& w) { finishAnims(w, E::eStateStoned); }, E::eStateMove},
        {"TakenByHero, thrown at a hero", E::eStateTakenByHero,
         [&](SStateWorld& w) {
             // Throwing at a CStateLeader leads to ThrownToHero, while the direction overload in
             // the next row leads to Thrown.
             w.m_Enemy.ExtThrownEnemy(&w.m_Leader);
             w.Frame();
         },
         E::eStateThrownToHero},
        {"TakenByHero, thrown", E::eStateTakenByHero,
         [&](SStateWorld& w) {
             w.m_Enemy.ExtThrownEnemy(CVector3(1, 0, 0));
             w.Frame();
         },
         E::eStateThrown},
        {"TakenByHero, killed", E::eStateTakenByHero,
         [&](SStateWorld& w) {
             w.m_Enemy.SetKilled(true);
             w.Frame();
         },
         E::eStateDead},
        {"TakenByHero, no hit points", E::eStateTakenByHero,
         [&](SStateWorld& w) {
             // Without the killed flag: hit points at zero are enough to leave for Dead.
             w.m_Enemy.m_u8HitPoints = 0;
             w.Frame();
         },
         E::eStateDead},
        {"Thrown, killed", E::eStateThrown,
         [&](SStateWorld& w) {
             w.m_Enemy.SetKilled(true);
             w.Frame();
         },
         E::eStateDead},
        {"ThrownToHero, killed", E::eStateThrownToHero,
         [&](SStateWorld& w) {
             w.m_Enemy.SetKilled(true);
             w.Frame();
         },
         E::eStateDead},
        {"ThrownToHero, taken", E::eStateThrownToHero,
         [&](SStateWorld& w) {
             w.m_Enemy.ExtTakenEnemy();
             w.Frame();
         },
         E::eStateTakenByHero},
        {"ThrownToHero, the catch finished", E::eStateThrownToHero,
         [&](SStateWorld& w) {
             // The script sets the animation itself, with no blend, instead of waiting for the
             // flight to reach the hero; when it has played out the enemy is Stoned.
             w.m_Enemy.SetNextAnimAndBlend(15, 0.0f);
             finishAnims(w, E::eStateThrownToHero);
         },
         E::eStateStoned},
        {"Dead, crashed", E::eStateDead, frame, 255},
    };
    // Built once, outside the loop, and shared by the rows. ASSERT stops the test here because the
    // rows can't be judged without a ground.
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    for (SRow const& r : rows)
    {
        // A new world per row keeps flags, hit points and pending hits from leaking into the next
        // one. The short recovery (0.3) and stoned time (0.4) let finishAnims see them end well
        // within its 60 frames.
        SStateWorld w(0.3f);
        w.m_Cpnt.m_fHeight = 1.8f;
        w.m_Cpnt.m_fThrowFlightSpeed = 5.0f;
        w.m_Cpnt.m_u8HitPoints = 20;
        w.m_Cpnt.m_fHitRecovery = 0.3f;
        w.m_Cpnt.m_fStonedTime = 0.4f;
        w.m_Cpnt.m_fJumpStopDistance = 1.0f;
        w.m_Cpnt.m_u8JumpAttack = 1;
        w.m_Cpnt.m_u8ShieldKind = 3;
        SR5EnemyAttack& a = w.m_Cpnt.m_aAttacks[0];
        // Used by the rows that start in Attack: the leader at 2 is nearer than 4, so the attack
        // isn't cancelled until a script moves him away. The anticipation of 2 leaves time to do
        // so.
        a.m_u8CancelOnDistance = 1;
        a.m_fCancelDistance = 4.0f;
        a.m_u8Anticipation = 2;
        w.m_Cpnt.m_aAttacks[1].m_u8Enabled = 1;
        w.m_Leader.Place({0, 0, 2});
        w.SpawnInMove({0, 0, 0});
        ASSERT_EQ(w.m_Enemy.GetState(), E::eStateMove);
        // Declared outside the switch because the enemy is thrown at its address and the row's
        // script still runs frames after the switch has ended.
        kr5enemy::CStateLeader hero;
        // Brings the enemy from Move to the row's start state. Rows that start in Move need no
        // case, since SpawnInMove has left them there.
        switch (r.m_u8From)
        {
        case E::eStateRespawn: w.m_Enemy.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0); break;
        case E::eStateAttack:
            // The attack and its target are chosen before ForceState, so that the state is entered
            // with both in place.
            w.m_Enemy.SetCurrentAttack(0);
            w.m_Enemy.m_pTargetHero = &w.m_Leader;
            w.m_Enemy.ForceState(&w.m_Clock, E::eStateAttack);
            break;
        case E::eStateHit:
            // Takes the blow for real, then removes its traces: with the pending hit left in place
            // the next frame could take it again, and a leftover eFlagBlocked would turn the row
            // into a blocked hit.
            w.Blow(Blow());
            w.m_Enemy.ForceState(&w.m_Clock, E::eStateStoned);  // stoned: the blow is not blocked
            w.m_Enemy.ForceState(&w.m_Clock, E::eStateHit);
            w.m_Enemy.SetPendingHit(0);
            w.m_Enemy.m_u32Flags &= ~uint32_t(E::eFlagBlocked);
            break;
        case E::eStateStoned: w.m_Enemy.ForceState(&w.m_Clock, E::eStateStoned); break;
        // Takes effect at once, without a frame, as the check after the switch requires; the
        // script for ExtTakenEnemy runs a frame before its state is compared.
        case E::eStateTakenByHero: w.m_Enemy.ExtForcedTakenEnemy(); break;
        case E::eStateThrown:
            w.m_Enemy.ExtForcedTakenEnemy();
            w.m_Enemy.m_vPosition = CVector3(0, 1, 0);  // held up, thrown nowhere
            // The throw is a request, and the frame after it makes the change to Thrown. The zero
            // direction keeps the enemy in the air, so that it is still in Thrown when the script
            // begins.
            w.m_Enemy.ExtThrownEnemy(CVector3(0, 0, 0));
            w.Frame();
            break;
        case E::eStateThrownToHero:
            // Far enough away that one frame of flight doesn't finish the throw before the script
            // starts.
            hero.Place({0, 0, 6});
            w.m_Enemy.ExtForcedTakenEnemy();
            w.m_Enemy.m_vPosition = CVector3(0, 1, 0);
            w.m_Enemy.ExtThrownEnemy(&hero);
            w.Frame();
            break;
        case E::eStateDead: w.m_Enemy.ForceState(&w.m_Clock, E::eStateDead); break;
        default: break;
        }
        // Checks the start before the script runs, so a bad set-up isn't mistaken for a bad
        // transition. Dead is left out because it may already have ended in 255.
        if (r.m_u8From != E::eStateDead)
        {
            ASSERT_EQ(w.m_Enemy.GetState(), r.m_u8From) << r.m_szName;
        }
        r.m_Script(w);
        // Dead may already have crashed out of the machine (the only way to no state).
        bool const bCrashed = w.m_Enemy.GetState() == 255 && (w.m_Enemy.m_u32Flags & E::eFlagFinished);
        // Reads a finished 255 as Dead, but just for rows that expect Dead. The last row expects
        // 255 and gets it unchanged, and a 255 without eFlagFinished still fails a row that
        // expects Dead.
        uint8_t const u8Reached = bCrashed && r.m_u8To == E::eStateDead ? uint8_t(E::eStateDead) : w.m_Enemy.GetState();
        // The unary plus promotes uint8_t to int, so a failure prints numbers and not characters.
        EXPECT_EQ(+u8Reached, +r.m_u8To) << r.m_szName;
    }
}

// Covers the kind 3 respawn, which walks along its direction until it stands on a walkable cell.
// Three outcomes are checked: a free node ends it, a blocked node lets it go on, and without a
// graph it ends at once.
TEST(CKHkR5EnemyTransitions, AWalkInEndsOnAWalkableCellOfItsNode)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    kr5enemy::SWalledGraph graph;
    ASSERT_TRUE(graph.m_bReady);
    // From outside the graph's first node toward it (free), and toward the blocked node.
    for (bool bFree : {true, false})
    {
        SStateWorld w;
        w.m_Cpnt.m_fHeight = 1.8f;
        w.m_Cpnt.m_Move.m_Tuning.m_fWalkSpeed = 2.0f;
        CVector3 const vFrom = bFree ? CVector3(-1.0f, 0.0f, 4.0f) : CVector3(29.0f, 0.0f, 4.0f);
        w.m_Enemy.OnPostSpawn();
        w.m_Enemy.RespawnPosition(vFrom, {1, 0, 0}, 3);
        w.m_Enemy.m_vPosition = vFrom;
        // FramesIn gives the number of frames spent before the state was left, or -1 if the enemy
        // is still in it after the limit, here 20.
        int const iFrames = w.FramesIn(E::eStateRespawn, 20);
        if (bFree)
        {
            EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove);
            EXPECT_NEAR(iFrames, 6, 1) << "a metre at 2 a second, then on its first cell";
            EXPECT_GE(w.m_Enemy.m_vPosition.x, 0.0f);
            // Ending the walk-in also has to place the enemy in the graph, in node 0, and not
            // merely change its state.
            EXPECT_EQ(w.m_Enemy.m_PathFinding.m_CurrentPosition.m_i16NodeIndex, 0);
        }
        else
        {
            EXPECT_EQ(iFrames, -1) << "every cell blocked: it walks on";
            // The start is at x = 29, so passing 30 shows that the enemy kept moving and didn't
            // just stay stuck in Respawn.
            EXPECT_GT(w.m_Enemy.m_vPosition.x, 30.0f);
        }
    }
    // A level without a graph has no cell to reach: the ground under the
    // enemy ends the walk-in, where it walked on for good.
    for (bool bService : {false, true})
    {
        CKSrvPathFinding emptyService;
        // Tries both forms of a missing graph: no service registered, and a service with nothing
        // in it.
        g_pYellowPages->SetServicePathFinding(bService ? &emptyService : nullptr);
        SStateWorld w;
        w.m_Cpnt.m_Move.m_Tuning.m_fWalkSpeed = 2.0f;
        w.m_Enemy.OnPostSpawn();
        w.m_Enemy.RespawnPosition({-1.0f, 0.0f, 4.0f}, {1, 0, 0}, 3);
        w.m_Enemy.m_vPosition = CVector3(-1.0f, 0.0f, 4.0f);
        EXPECT_EQ(w.FramesIn(E::eStateRespawn, 20), 1) << bService;
        EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove) << bService;
        // Must run before the loop body ends: emptyService is a local of this pass, and the yellow
        // pages would otherwise keep a pointer to a destroyed object.
        g_pYellowPages->SetServicePathFinding(&graph.m_Service);
    }
}

TEST(CKHkR5EnemyTransitions, SpeedsThatAreNotNumbersEndTheirMoveAsASpentOneDoes)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    kr5enemy::SWalledGraph graph;
    ASSERT_TRUE(graph.m_bReady);
    // Ordered comparisons with NaN are false, so a test such as "has it arrived" can't come true
    // by itself, and one addition of NaN spoils a position for good.
    float const fNaN = std::nanf("");
    // The rise, the fall and the walk-in held the enemy in Respawn for good
    // with a position that was not a number; the thrown flights, in Thrown.
    struct SCase
    {
        char const* m_szName;
        uint8_t m_u8Kind;  // respawn kind, or 255 for a throw
        // Chooses between the two overloads of ExtThrownEnemy; it has a meaning just for the
        // throws.
        bool m_bTarget;
    };
    SCase const aCases[] = {
        {"rise", 1, false}, {"fall", 2, false}, {"walk in", 3, false},
        {"thrown straight", 255, false}, {"thrown at a target", 255, true},
    };
    for (SCase const& k : aCases)
    {
        SStateWorld w;
        w.m_Cpnt.m_u8HitPoints = 3;
        w.m_Cpnt.m_fHeight = 1.8f;
        // Spoils one group of speeds per case. A respawn gets NaN for rise, fall and walk but a
        // sound thrown speed of 8; a throw gets 2 for those three and NaN for the thrown speed.
        w.m_Cpnt.m_fRiseSpeed = w.m_Cpnt.m_fFallGravity = w.m_Cpnt.m_Move.m_Tuning.m_fWalkSpeed =
            k.m_u8Kind == 255 ? 2.0f : fNaN;
        w.m_Cpnt.m_fThrownSpeed = k.m_u8Kind == 255 ? fNaN : 8.0f;
        kr5enemy::CHitter target({5.0f, 1.0f, 1.0f});
        if (k.m_u8Kind != 255)
        {
            w.m_Enemy.OnPostSpawn();
            // The fall needs height to lose, so it starts at 3; the rise and the walk-in start at
            // 0.
            w.m_Enemy.RespawnPosition({-1.0f, k.m_u8Kind == 2 ? 3.0f : 0.0f, 4.0f}, {1, 0, 0}, k.m_u8Kind);
            EXPECT_EQ(w.FramesIn(E::eStateRespawn, 20), 1) << k.m_szName;
            EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove) << k.m_szName;
        }
        else
        {
            w.SpawnInMove({1.0f, 0.0f, 1.0f});
            w.m_Enemy.ExtForcedTakenEnemy();
            w.m_Enemy.m_vPosition.y = 1.0f;
            if (k.m_bTarget)
            {
                // Passed as a hook, the CHitter leads to Thrown, unlike the CStateLeader of the
                // state table, which leads to ThrownToHero.
                w.m_Enemy.ExtThrownEnemy(static_cast<IKHook*>(&target));
            }
            else
            {
                w.m_Enemy.ExtThrownEnemy(CVector3(1, 0, 0));
            }
            // One frame to enter Thrown, then one more, counted below, to end it with the enemy
            // killed as after a spent throw.
            w.Frame();
            ASSERT_EQ(w.m_Enemy.GetState(), E::eStateThrown) << k.m_szName;
            EXPECT_EQ(w.FramesIn(E::eStateThrown, 20), 1) << k.m_szName;
            EXPECT_EQ(w.m_Enemy.m_u32Flags & E::eFlagKilled, E::eFlagKilled) << k.m_szName;
        }
        // Leaving the state isn't enough: the NaN must not have reached any coordinate on the way
        // out.
        EXPECT_TRUE(std::isfinite(w.m_Enemy.m_vPosition.x) && std::isfinite(w.m_Enemy.m_vPosition.y) &&
                    std::isfinite(w.m_Enemy.m_vPosition.z))
            << k.m_szName;
    }
}

// Follows one jump through Move: the take-off puts the volumes to sleep and hides the shadow, the
// flight keeps it hidden, and the landing wakes volumes 0 to 2, brings the shadow back and plays
// its sound.
TEST(CKHkR5EnemyTransitions, TakeOffAndLandingInMove)
{
    kr5enemy::SSoundsOnGround ground;
    ASSERT_TRUE(ground.m_Ground.m_bImported);
    kr5enemy::TStateWorld<CVolumeLogEnemy> w;
    w.UseSounds(ground.m_Sounds);
    w.m_Cpnt.m_fHeight = 1.8f;
    CKHkMoveCpnt::STuning& t = w.m_Cpnt.m_Move.m_Tuning;
    t.m_fFlightTimePerUnit = 0.1f;
    t.m_fJumpHeight = 1.0f;
    w.SpawnInMove({0, 0, 0});
    CKShadowCpnt shadow;
    w.m_Enemy.m_pShadowCpnt = &shadow;
    w.m_Enemy.m_ShadowSpot.m_u8InUse = 1;  // shown on the ground
    SJumpMoveCpnt& j = w.m_Enemy.m_oJumpMove;
    // Writes the jump straight into the component, as if it had begun, so the test doesn't depend
    // on what makes the enemy decide to jump. The next frame finds the flight phase and does the
    // take-off.
    j.m_u8Phase = SJumpMoveCpnt::ePhaseFlight;  // a jump the move component started
    j.m_vStart = CVector3(0, 0, 0);
    j.m_vLanding = CVector3(2, 0, 0);
    j.m_fLength = 4.0f;
    j.m_fTimer = 0.0f;
    // Discards the sounds logged so far, so that the count of "s14" below covers the jump alone.
    w.Played();
    w.m_Enemy.m_Calls.clear();
    w.Frame();
    EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagAirborne);
    // rfind with position 0 can match at the start of the text and nowhere else, so this demands
    // that the four sleeps come first and in order, whatever follows them.
    EXPECT_EQ(w.m_Enemy.m_Calls.rfind("sleep 0; sleep 1; sleep 2; sleep 3; ", 0), 0u) << w.m_Enemy.m_Calls;
    EXPECT_EQ(w.m_Enemy.m_ShadowSpot.m_u8InUse, 0) << "no shadow from the take-off on";
    w.m_Enemy.m_Calls.clear();
    bool bShadowInFlight = false;
    for (int i = 0; i < 10 && (w.m_Enemy.m_u32Flags & E::eFlagAirborne); ++i)
    {
        w.Frame();
        // Counts the shadow just while the enemy is still airborne after the frame, because the
        // landing frame itself rightly switches it back on.
        bShadowInFlight = bShadowInFlight || ((w.m_Enemy.m_u32Flags & E::eFlagAirborne) && w.m_Enemy.m_ShadowSpot.m_u8InUse);
    }
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove);
    EXPECT_FALSE(w.m_Enemy.m_u32Flags & E::eFlagAirborne) << "landed";
    EXPECT_FALSE(bShadowInFlight);
    EXPECT_EQ(w.m_Enemy.m_ShadowSpot.m_u8InUse, 1) << "the shadow back on landing";
    EXPECT_NEAR(w.m_Enemy.m_ShadowSpot.m_vPoint.x, w.m_Enemy.m_vPosition.x, 1e-4f) << "under him";
    EXPECT_NEAR(w.m_Enemy.m_ShadowSpot.m_vPoint.z, w.m_Enemy.m_vPosition.z, 1e-4f);
    EXPECT_GT(w.m_Enemy.m_vPosition.x, 1.0f) << "where the jump took him";
    // Volume 3 goes back to sleep while the other three wake. find allows other calls before this
    // sequence.
    EXPECT_NE(w.m_Enemy.m_Calls.find("wake 0; wake 1; wake 2; sleep 3; "), std::string::npos) << w.m_Enemy.m_Calls;
    std::vector<std::string> const played = w.Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), "s14"), 1) << "the landing sound once";
    // Locals are destroyed in reverse order, so shadow goes before w; the enemy must let go of the
    // pointer first.
    w.m_Enemy.m_pShadowCpnt = nullptr;
    w.m_Enemy.m_ShadowSpot.m_u8InUse = 0;
}

// Checks which voice an attack plays on its way to the strike, and at which pitch, depending on
// the attack, on attack 1 being enabled and on an anticipation.
TEST(CKHkR5EnemyTransitions, TheAttackVoices)
{
    struct SCase
    {
        uint8_t m_u8Attack;
        bool m_bAttack1Enabled;
        bool m_bAnticipation;
        // An empty list means that neither sound 8 nor sound 9 may be heard.
        std::vector<std::string> m_Voices;  // any one of them
    };
    SCase const aCases[] = {
        {1, true, true, {"s9"}},  {1, true, false, {"s9"}},       {0, true, true, {"s8"}},
        {0, true, false, {"s8"}}, {0, false, true, {"s8", "s9"}}, {2, true, true, {}},
    };
    for (SCase const& k : aCases)
    {
        ksl::CSoundWorld s;
        SStateWorld w(0.5f);
        w.UseSounds(s);
        w.m_Cpnt.m_aAttacks[1].m_u8Enabled = k.m_bAttack1Enabled;
        // Comes after the flag of attack 1 so that the attack under test is enabled whatever that
        // flag says.
        w.m_Cpnt.m_aAttacks[k.m_u8Attack].m_u8Enabled = 1;
        w.m_Cpnt.m_aAttacks[k.m_u8Attack].m_u8Anticipation = k.m_bAnticipation ? 1 : 0;
        w.m_Cpnt.m_aAttacks[k.m_u8Attack].m_u8Recovery = 1;
        w.SpawnInMove();
        // Two different pitches, so that the final one tells whether the sound kept its own (1.25)
        // or took the enemy's (0.8).
        w.m_aSounds[8].SetPitch(1.25f);
        w.m_Enemy.m_fSoundPitch = 0.8f;
        w.Played();
        w.m_Enemy.SetCurrentAttack(k.m_u8Attack);
        w.m_Enemy.m_pTargetHero = &w.m_Leader;
        w.m_Enemy.ForceState(&w.m_Clock, E::eStateAttack);
        // The strike animation is 40 + 3 * attack: 40, 43 or 46 for attacks 0, 1 and 2. If
        // entering the state has already set it, no frame is run.
        for (int i = 0; i < 6 && w.m_Enemy.m_u8NextAnim != 40 + 3 * k.m_u8Attack; ++i)
        {
            w.Frame();  // through the anticipation (1 unit of 0.25 s) to the strike
        }
        std::vector<std::string> voices;
        for (std::string const& p : w.Played())
        {
            // Other sounds may be played on the way; the two voices are the ones under test.
            if (p == "s8" || p == "s9")
            {
                voices.push_back(p);
            }
        }
        if (k.m_Voices.empty())
        {
            EXPECT_TRUE(voices.empty()) << "attack 2 has no voice";
            continue;
        }
        ASSERT_EQ(voices.size(), 1u) << +k.m_u8Attack << k.m_bAttack1Enabled << k.m_bAnticipation;
        EXPECT_NE(std::find(k.m_Voices.begin(), k.m_Voices.end(), voices[0]), k.m_Voices.end()) << voices[0];
        // After the anticipation, attack 0's sound 8 keeps its own pitch while attack 1 is enabled.
        bool const bKeeps = k.m_u8Attack == 0 && k.m_bAttack1Enabled && k.m_bAnticipation;
        // Drops the leading "s", so "s9" gives 9, the index into m_aSounds.
        int const iVoice = std::stoi(voices[0].substr(1));
        EXPECT_FLOAT_EQ(w.m_aSounds[iVoice].GetPitch(), bKeeps ? 1.25f : 0.8f)
            << +k.m_u8Attack << k.m_bAttack1Enabled << k.m_bAnticipation;
    }
}

// Follows a kind 2 respawn from its start, through the fall (animation 37) and the landing (38),
// to Move with animation 27.
TEST(CKHkR5EnemyTransitions, AFallLandsWithItsEffectSoundAndAnimationThenIdles)
{
    kr5enemy::SSoundsOnGround ground;
    ASSERT_TRUE(ground.m_Ground.m_bImported);
    SStateWorld w(0.5f);
    w.UseSounds(ground.m_Sounds);
    w.m_Cpnt.m_fHeight = 1.8f;
    w.m_Cpnt.m_fFallGravity = 20.0f;
    w.m_Enemy.OnPostSpawn();
    // Empties both logs, so that the effect and the sound found below belong to the fall.
    w.Played();
    w.Effects();
    w.m_Enemy.RespawnPosition({2, 3, 2}, {0, 0, 1}, 2);
    // Set by RespawnPosition itself, before any frame has run.
    EXPECT_EQ(w.m_Enemy.m_u8NextAnim, 37);
    int iFrames = 0;
    // Stops at the frame that switches to the landing, so that the blend, height, effect and sound
    // are read at that moment. The limit of 40 keeps a fall that doesn't land from hanging the
    // test.
    while (w.m_Enemy.m_u8NextAnim != 38 && iFrames < 40)
    {
        w.Frame();
        ++iFrames;
    }
    ASSERT_EQ(w.m_Enemy.m_u8NextAnim, 38);
    EXPECT_FLOAT_EQ(w.m_Enemy.m_fNextAnimBlend, 0.04f);
    EXPECT_NEAR(w.m_Enemy.m_vPosition.y, 0.0f, 0.01f) << "on the flat";
    std::vector<std::string> const effects = w.Effects();
    EXPECT_NE(std::find(effects.begin(), effects.end(), "e8"), effects.end());
    std::vector<std::string> const sounds = w.Played();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "s14"), sounds.end());
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateRespawn) << "until the landing plays out";
    int const iLanding = w.FramesIn(E::eStateRespawn, 20);
    EXPECT_NEAR(iLanding, 6, 1) << "0.5 s of landing";
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove);
    EXPECT_EQ(w.m_Enemy.m_u8NextAnim, 27);
}

// Tries both member modes with the leader inside and outside the guard radius of 4. Of the four
// runs, mode 1 with the leader at 2.5 is the one that must chase.
TEST(CKHkR5EnemyTransitions, AnActiveEnemyChasesTheLeaderInItsGuardRadiusOnly)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    for (uint8_t u8Mode : {0, 1})
    {
        for (float fHero : {2.5f, 6.0f})
        {
            SStateWorld w;
            CKGrpSquad squad;
            CKGrpSquad::SState state;
            state.m_u8MemberMode = u8Mode;
            ASSERT_TRUE(squad.m_States.Add(state));
            w.m_Enemy.m_pSquad = &squad;
            CKR5EnemyCpnt& c = w.m_Cpnt;
            c.m_fHeight = 1.8f;
            c.m_fGuardRadius = 4.0f;
            kr5enemy::TuneWalking(c.m_Move.m_Tuning, 2.0f, 4.0f, 10.0f, 0.5f);
            // The enemy's place in the squad is where it spawns, so without a chase it has no
            // reason to walk off.
            w.m_Enemy.m_SquadPlace.m_vTarget = {0, 0, 0};
            w.m_Enemy.m_SquadPlace.m_vDirection = {0, 0, 1};
            w.m_Leader.Place({fHero, 0, 0});
            w.m_Enemy.m_fReturnToPosTimer = 3.0f;
            w.SpawnInMove({0, 0, 0});
            for (int i = 0; i < 15; ++i)
            {
                w.Frame();
            }
            bool const bChase = u8Mode == 1 && fHero < 4.0f;
            // The leader stands along +x, so passing 0.5 on that axis means the enemy went after
            // him.
            EXPECT_EQ(w.m_Enemy.m_vPosition.x > 0.5f, bChase) << +u8Mode << " " << fHero;
            EXPECT_EQ(w.m_Enemy.m_fReturnToPosTimer, 0.0f) << "a chase, or home within 0.2, ends the way home";
            // squad is declared after w and destroyed before it, so the enemy must not keep
            // pointing at it.
            w.m_Enemy.m_pSquad = nullptr;
        }
    }
}

// Covers the way out of an attack that touched a hero: m_u8LandingRecovery decides whether the
// strike is followed by animation 38 or by the recovery 41, and both then lead to Move.
TEST(CKHkR5EnemyTransitions, AnAttackThatTouchedAHeroLandsOnAnimation38WithItsSwitch)
{
    kgl::CGraphicWorld graphic;
    for (uint8_t u8Switch : {0, 1})
    {
        SStateWorld w(0.4f);
        SR5EnemyAttack& a = w.m_Cpnt.m_aAttacks[0];
        a.m_u8Enabled = 1;
        a.m_u8Recovery = 2;
        a.m_u8LandingRecovery = u8Switch;
        w.m_Cpnt.m_fDelayAfterAttack = 0.8f;
        w.SpawnInMove();
        w.m_Enemy.SetCurrentAttack(0);
        w.m_Enemy.m_pTargetHero = &w.m_Leader;
        w.m_Enemy.ForceState(&w.m_Clock, E::eStateAttack);
        // Sets the contact by hand after entering the state, so that the result doesn't hang on
        // the strike really reaching the leader.
        w.m_Enemy.m_u32Flags |= E::eFlagTouchedHero;
        // Runs until the strike animation 40 gives way to whatever follows it, at most ten frames.
        for (int i = 0; i < 10 && w.m_Enemy.m_u8NextAnim == 40; ++i)
        {
            w.Frame();
        }
        EXPECT_EQ(w.m_Enemy.m_u8NextAnim, u8Switch ? 38 : 41);
        w.FramesIn(E::eStateAttack, 30);
        EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove);
        EXPECT_EQ(w.m_Enemy.m_u32Flags & E::eFlagTouchedHero, 0u) << "cleared as it leaves";
        // Leaving the attack starts the timer from m_fDelayAfterAttack. The exact comparison also
        // shows that nothing has been counted off it yet when the state changes.
        EXPECT_EQ(w.m_Enemy.m_fReturnToPosTimer, 0.8f);
    }
}
