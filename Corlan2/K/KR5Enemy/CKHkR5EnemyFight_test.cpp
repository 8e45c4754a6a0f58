// Three enemies as a person would see them over 20 seconds on the flat: a
// shielded soldier, an archer and a hopping enemy, with a leader driven by
// a recorded script. The leader punches the soldier three times (a block,
// the shield lost, a stun), seizes the stunned soldier and throws it at the
// archer, then walks up to the hopping enemy, which jumps at him and sends
// its shock wave. The archer shoots at the leader all along. The contacts
// the collision service would find (the thrown body on the archer) are made
// by hand. Every frame that changes something is traced (states, requested
// animations, sounds, effects, shots, bonuses, the wave, positions); the
// trace equals the reviewed golden file beside this test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5Enemy/CKHkR5ArcherEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5HoppekEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5ArcherEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5HoppekEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyVariants.h"
#include "K/KServices/KServiceFx/KTestFxPools.h"

char const* qTestSourceDir();

namespace
{
using E = CKHkR5Enemy;
using SSoldier = kr5enemy::TStateWorld<CKHkR5Enemy, CKR5EnemyCpnt>;
using SArcher = kr5enemy::TStateWorld<CKHkR5ArcherEnemy, CKR5ArcherEnemyCpnt>;
using SHopper = kr5enemy::TStateWorld<CKHkR5HoppekEnemy, CKR5HoppekEnemyCpnt>;

// 600 frames of 1/30 s make the 20 seconds. The script's moments below are frame numbers, so
// changing the step shifts them all in time: the blocked punch at frame 60 falls at 2 s.
constexpr int c_iFightFrames = 600;
constexpr float c_fFightDt = 1.0f / 30.0f;
// The seizure comes 60 frames, or 2 s, after the stunning punch, inside the 3 s stone time that
// Dress sets.
constexpr int c_iPunchBlocked = 60, c_iPunchBreaks = 120, c_iPunchStuns = 200, c_iSeize = 260, c_iThrow = 280;
constexpr int c_iWalkStart = 320, c_iWalkEnd = 400;


// Gives a world the values the three enemies share. It is a template because each world has its
// own enemy and component type. SetUp calls it before its own settings, which may then replace a
// shared value, as the archer's hit points go from 3 to 1.
template <class TWorld>
void Dress(TWorld& a_rW, ksl::CSoundWorld& a_rSounds, kr5enemy::CStateHost& a_rHost, char const* a_szName)
{
    kr5enemy::NameSounds(a_rW, a_rSounds, a_rHost, a_szName);
    CKR5EnemyCpnt& c = a_rW.m_Cpnt;
    c.m_fHeight = 1.8f;
    c.m_u8HitPoints = 3;
    // With both bounds equal, a pitch drawn between them can only be 1.
    c.m_fPitchLow = c.m_fPitchHigh = 1.0f;
    c.m_fHitRecovery = 0.3f;
    c.m_fStonedTime = 3.0f;
    c.m_fEjectSpeed = 4.0f;
    c.m_fEjectGravity = 20.0f;
    c.m_fThrownSpeed = 12.0f;
    c.m_fDelayAfterAttack = 1.0f;
    c.m_fGuardRadius = 3.0f;
    kr5enemy::TuneWalking(c.m_Move.m_Tuning, 1.5f, 3.0f, 6.0f, 0.5f);
    c.m_Move.m_Tuning.m_fRadius = 0.3f;
    for (unsigned i = 0; i < TWorld::c_uAnims; ++i)
    {
        a_rW.m_aAnims[i].duration = i >= 39 ? 0.5f : i == 6 ? 2.0f : 1.0f;
    }
    a_rW.m_Group.m_fTimeUnit = 0.25f;
}

// The fixture holds the three enemy worlds, the leader's script and the recorders. Frame moves
// everything on by one step, then Changes compares the result with what it saw last and answers
// only the differences, so the two are called in turn, once a frame.
class CFightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed makes code that draws from std::rand take the same sequence on each run,
        // which a trace compared as exact text depends on.
        std::srand(182);
        // A failed import leaves SetUp here. GoogleTest then skips the test body but still calls
        // TearDown, which therefore cannot count on anything set below.
        ASSERT_TRUE(m_W.m_Ground.m_bImported);
        ksl::CSoundWorld& s = m_W.m_Sounds;
        s.SetDictionaries({20});
        // The hopping enemy's world is made last: its game manager, leader, host and bonus group serve all three.
        m_Host = &m_Hopper.m_Host;
        Dress(m_Soldier, s, *m_Host, "soldier");
        Dress(m_Archer, s, *m_Host, "archer");
        Dress(m_Hopper, s, *m_Host, "hopper");
        IKMirrorEntityHost::Install(m_Host);
        m_Host->m_uThrownLimit = 0;

        // The soldier: a side shield lost to its first unblocked blow; it guards.
        m_Soldier.m_Cpnt.m_u8ShieldKind = 1;
        m_Soldier.m_Cpnt.m_fShieldRegrowTime = 100.0f;
        m_Soldier.m_Cpnt.m_aAttacks[0].m_u8Enabled = 1;
        m_Soldier.m_Cpnt.m_aAttacks[0].m_fRange = 1.2f;
        // The archer: one arrow 0.2 s into the strike of attack 1, every second or so.
        CKR5ArcherEnemyCpnt& a = m_Archer.m_Cpnt;
        a.m_u8HitPoints = 1;
        a.m_fArrowSpeed = 15.0f;
        // One float is allocated and one time is counted: the count has to match the block.
        a.m_afFireTimes.m_pData = static_cast<float*>(std::malloc(sizeof(float)));
        a.m_afFireTimes.m_pData[0] = 0.2f;
        a.m_afFireTimes.m_u32Count = 1;
        a.m_aAttacks[1].m_u8Enabled = 1;
        a.m_aAttacks[1].m_fRange = 9.0f;
        a.m_aAttacks[1].m_u8Anticipation = 2;
        a.m_aAttacks[1].m_u8Recovery = 2;
        a.m_fAttack1Charge = 1.5f;
        // The enemy gets a plain pointer to the fixture's own shot type, whose list of shots
        // Changes turns into trace lines.
        m_Archer.m_Enemy.m_pArrowProjectile = &m_Arrows;
        // The hopping enemy: the jump (attack 1) once charged, within 5; water on its squirts.
        CKR5HoppekEnemyCpnt& h = m_Hopper.m_Cpnt;
        h.m_u8JumpAttack = 1;
        h.m_fJumpStopDistance = 1.2f;
        h.m_aAttacks[1].m_u8Enabled = 1;
        h.m_aAttacks[1].m_fRange = 5.0f;
        h.m_aAttacks[1].m_u8Anticipation = 2;
        h.m_aAttacks[1].m_u8Recovery = 2;
        h.m_fAttack1Charge = 1.0f;
        h.m_fWaterShotInterval = 0.2f;
        h.m_fWaterShotSpeed = 6.0f;
        kr5enemy::GiveShockWaveKey(h.m_oShockWave);
        h.m_oShockWave.m_fDuration = 1.0f;
        m_Hopper.m_Enemy.m_pWaterProjectile = &m_Water;
        m_Wave.m_pNode = &m_WaveNode;

        // The blows of an enemy used as a weapon: a thrown one deals 2.
        for (SR5EnemyHitProperties& b : m_Hopper.m_Group.m_aBlows)
        {
            // Each entry gets the same numbers, so it does not matter which one a blow is read
            // from. The damage of 2 exceeds the archer's single hit point.
            b.m_fKnockBack1 = 3.0f;
            b.m_fKnockBack2 = 6.0f;
            b.m_u8Damage = 2;
            b.m_fStunProbability = 1.0f;
        }
        // The thrown soldier's body, as the hand-made contact's other volume.
        kr5enemy::Own(m_ThrownBody, &m_Soldier.m_Enemy, 1, 1u << 5);
        // Straight ahead of the soldier at 2.5: inside the guard radius of 3 but beyond the 1.2
        // range of attack 0. The other two spawn 6.5 away (the root of 36 + 6.25), within the
        // archer's range of 9 and outside the hopping enemy's 5.
        m_Leader.Place({0, 0, 2.5f});
        // The order of this list is both the order of the updates in a frame and the order of the
        // names in a trace line, so rearranging it changes the trace.
        m_Place = {{"soldier", &m_Soldier.m_Enemy}, {"archer", &m_Archer.m_Enemy}, {"hopper", &m_Hopper.m_Enemy}};
        for (SWatch& r : m_Place)
        {
            r.m_pEnemy->m_GroundQuery.m_fFirstDepthTolerance = 0.2f;
        }
        Spawn(m_Soldier.m_Enemy, {0, 0, 0}, {0, 0, 1});
        Spawn(m_Archer.m_Enemy, {6, 0, 0}, {-1, 0, 0});
        Spawn(m_Hopper.m_Enemy, {-6, 0, 0}, {0, 0, 1});
        // Drops what spawning logged, so that the line of frame 0 holds only that frame's sounds.
        m_Host->m_Log.clear();
    }
    void TearDown() override
    {
        m_Wave.m_Sphere.Forget();
        // Members are destroyed in reverse order of declaration, so m_WaveNode goes before m_Wave.
        // Clearing the pointer first keeps the wave from holding a node that no longer exists.
        m_Wave.m_pNode = nullptr;
        m_Hopper.m_Cpnt.m_oShockWave.Destroy();
    }
    static void Spawn(CKHkR5Enemy& a_rE, CVector3 const& a_vAt, CVector3 const& a_vFacing)
    {
        // The squad place is the spawn point itself, and is set before the respawn. The position
        // is written again after RespawnPosition so that the enemy starts exactly at a_vAt, and
        // ApplyTransform comes last because it has to work from that final position.
        a_rE.OnPostSpawn();
        a_rE.m_SquadPlace.m_vTarget = a_vAt;
        a_rE.m_SquadPlace.m_vDirection = a_vFacing;
        a_rE.RespawnPosition(a_vAt, a_vFacing, 0);
        a_rE.m_vPosition = a_vAt;
        a_rE.ApplyTransform();
    }

    // The leader's script: the blows, the seizure and the throw, the walk.
    void Script(int a_iFrame)
    {
        // The blow is built afresh on each call, so a shield flag set for one punch does not carry
        // over to the next.
        SR5EnemyHitProperties blow;
        blow.m_fKnockBack1 = 2.0f;
        blow.m_fKnockBack2 = 6.0f;
        blow.m_u8Damage = 1;
        // A probability of 1 keeps the stun from hanging on a random draw.
        blow.m_fStunProbability = 1.0f;
        CKHkR5Enemy& s = m_Soldier.m_Enemy;
        switch (a_iFrame)
        {
        // The leader stands at z = 2.5 and the soldier spawned at z = 0, so a blow along -Z pushes
        // him away from the leader.
        case c_iPunchBlocked: s.ExtHitEnemy(blow, {0, 0, -1}); break;
        case c_iPunchBreaks:
            blow.m_u8BreaksShields = 1;
            s.ExtHitEnemy(blow, {0, 0, -1});
            break;
        case c_iPunchStuns:
            blow.m_u8PiercesShields = 1;
            s.ExtHitEnemy(blow, {0, 0, -1});
            break;
        case c_iSeize: s.ExtForcedTakenEnemy(); break;
        // Passing a hook picks the overload with a target, not the one with a direction. From the
        // held position to the archer's spawn point is about 5.9 on the ground, half a second at
        // the thrown speed of 12, well before the walk starts at frame 320.
        case c_iThrow: s.ExtThrownEnemy(&m_Archer.m_Enemy); break;
        default: break;
        }
        // Held, the soldier is where the leader's hands are.
        if (s.GetState() == E::eStateTakenByHero)
        {
            // A constant point is enough because the leader stands still until the walk, 40 frames
            // after the throw.
            s.m_vPosition = CVector3(0.4f, 1.0f, 2.0f);
            s.ApplyTransform();
        }
        if (a_iFrame >= c_iWalkStart && a_iFrame <= c_iWalkEnd)
        {
            // Runs from 0 to exactly 1, as the end frame is included. At frame 360 it is 40 / 80 =
            // 0.5 and the leader is at (-3, 0, 3). He comes within 5 of the hopping enemy's spawn
            // point at frame 345 and stops 3.5 in front of it.
            float const f = float(a_iFrame - c_iWalkStart) / float(c_iWalkEnd - c_iWalkStart);
            m_Leader.Place({-6.0f * f, 0.0f, 2.5f + 1.0f * f});
        }
    }
    // The contacts the collision service would find: the thrown soldier on the archer.
    void Contacts()
    {
        CKHkR5Enemy& s = m_Soldier.m_Enemy;
        CKHkR5Enemy& a = m_Archer.m_Enemy;
        float const dx = s.m_vPosition.x - a.m_vPosition.x;
        float const dz = s.m_vPosition.z - a.m_vPosition.z;
        m_Contact.m_vPoint = CVector3(a.m_vPosition.x, 1.0f, a.m_vPosition.z);
        // The distance is taken on the ground plane, without height; 0.36 is 0.6 squared, twice
        // the radius of 0.3 from Dress. Offsets of 0.5 and 0.2 give 0.29 and touch.
        bool const bTouch = s.GetState() == E::eStateThrown && dx * dx + dz * dz < 0.36f;
        // The list is replaced on each frame, and an empty one takes the contact away as soon as
        // the soldier is out of reach or no longer in the Thrown state.
        kr5enemy::Hang(m_Archer.m_aVolumes[1], bTouch ? std::vector<kr5enemy::CContact*>{&m_Contact}
                                                      : std::vector<kr5enemy::CContact*>{});
    }
    void Frame(int a_iFrame)
    {
        // The script and the contacts come before the updates, so the enemies meet them in this
        // same frame. The nodes are refreshed only after all three have moved.
        Script(a_iFrame);
        Contacts();
        m_Clock.Step(c_fFightDt);
        for (SWatch& r : m_Place)
        {
            r.m_pEnemy->Update(&m_Clock);
        }
        m_Soldier.m_Node.UpdateSceneGraph(true);
        m_Archer.m_Node.UpdateSceneGraph(true);
        m_Hopper.m_Node.UpdateSceneGraph(true);
    }

    // What changed this frame, enemy by enemy, then the world's.
    std::string Changes()
    {
        // Reading uses the changes up: the last seen values are replaced, the log is emptied and
        // the effects' point counts go back to 0. A second call in the same frame would find
        // nothing new.
        std::string s;
        char sz[200];
        for (SWatch& r : m_Place)
        {
            CKHkR5Enemy& e = *r.m_pEnemy;
            std::string sMine;
            if (e.GetState() != r.m_u8State)
            {
                r.m_u8State = e.GetState();
                std::snprintf(sz, sizeof sz, " state %d", int(r.m_u8State));
                sMine += sz;
            }
            // Only a different number shows; asking again for the same animation leaves no mark in
            // the trace.
            if (e.m_u8NextAnim != r.m_u8Anim)
            {
                r.m_u8Anim = e.m_u8NextAnim;
                std::snprintf(sz, sizeof sz, " anim %d", int(r.m_u8Anim));
                sMine += sz;
            }
            TStateWorldEffects(e, sMine);
            if (!sMine.empty())
            {
                std::snprintf(sz, sizeof sz, " at %.4f %.4f %.4f hp %d", double(e.m_vPosition.x),
                              double(e.m_vPosition.y), double(e.m_vPosition.z), int(e.m_u8HitPoints));
                s += " | " + r.m_sName + sMine + sz;
            }
        }
        for (std::string const& line : m_Host->m_Log)
        {
            // Searching backwards from position 0 can match only at the start, so this keeps the
            // lines that begin with "play " and drops the rest of the log.
            if (line.rfind("play ", 0) == 0)
            {
                s += " | " + line;
            }
        }
        m_Host->m_Log.clear();
        for (kr5enemy::CShotType* pType : {&m_Arrows, &m_Water})
        {
            // Starts at the count kept from the last call, so only new shots are written: with 2
            // known and 3 in the list, just index 2.
            for (size_t i = pType == &m_Arrows ? m_uArrows : m_uWater; i < pType->m_Shots.size(); ++i)
            {
                kr5enemy::SShot const& r = pType->m_Shots[i];
                std::snprintf(sz, sizeof sz, " | %s from %.4f %.4f %.4f to %.4f %.4f %.4f", pType == &m_Arrows ? "arrow" : "water",
                              double(r.m_vFrom.x), double(r.m_vFrom.y), double(r.m_vFrom.z), double(r.m_vDirection.x),
                              double(r.m_vDirection.y), double(r.m_vDirection.z));
                s += sz;
            }
        }
        m_uArrows = m_Arrows.m_Shots.size();
        m_uWater = m_Water.m_Shots.size();
        kr5enemy::SBonusGroup& b = m_Hopper.m_Bonuses;
        size_t const uBonuses = b.Count();
        if (uBonuses != m_uBonuses)
        {
            std::snprintf(sz, sizeof sz, " | bonuses %zu (type 2: %zu)", uBonuses, b.m_Two.m_Spawned.size());
            s += sz;
            m_uBonuses = uBonuses;
        }
        bool const bWave = (m_Wave.m_u8State & CKShockWaveNodeFx::eLaunched) != 0;
        // Both edges are traced, the launch and the end of the wave, since either one changes the
        // bit.
        if (bWave != m_bWave)
        {
            m_bWave = bWave;
            CVector3 const v(m_WaveNode.LocalMatrix().pos);
            std::snprintf(sz, sizeof sz, " | wave at %.4f %.4f %.4f owner type %d flags %d", double(v.x), double(v.y),
                          double(v.z), int(m_Wave.m_Sphere.m_u8Category), int(m_Wave.m_Sphere.m_u16OwnerValue));
            s += sz;
        }
        return s;
    }
    // The point-list effects given a point by the enemy this frame.
    void TStateWorldEffects(CKHkR5Enemy& a_rE, std::string& a_rOut)
    {
        std::string sEffects;
        for (unsigned i = 0; i < a_rE.m_u8ParticleCount; ++i)
        {
            CParticlesNodeFx* p = a_rE.m_ppParticles[i];
            if (p && p->m_ui8PointCount != 0)
            {
                sEffects += " " + std::to_string(i);
                // Without this reset, a point given once could be reported again on later frames.
                p->m_ui8PointCount = 0;
            }
        }
        if (!sEffects.empty())
        {
            a_rOut += " effects" + sEffects;
        }
    }

    struct SWatch
    {
        std::string m_sName;
        CKHkR5Enemy* m_pEnemy = nullptr;
        // 255 is none of the nine states, so the first state an enemy takes is reported as a
        // change.
        uint8_t m_u8State = 255;
        uint8_t m_u8Anim = 255;
    };

    kr5enemy::SSoundsOnGround m_W;
    SSoldier m_Soldier{1.0f, 0};
    SArcher m_Archer{1.0f, 12};
    SHopper m_Hopper{1.0f, 11};
    kr5enemy::CStateLeader& m_Leader = m_Hopper.m_Leader;
    kr5enemy::CStateHost* m_Host = nullptr;
    kr5enemy::CShotType m_Arrows;
    kr5enemy::CShotType m_Water;
    CKShockWaveNodeFx m_Wave;
    CSGLeaf m_WaveNode;
    // The pool holds this one wave, so a wave launched from it is the object that Changes watches.
    kfx::CFxPools m_Pools{{{CKShockWaveNodeFx::c_uIdent, {&m_Wave}}}};
    CKBoundingSphere m_ThrownBody;
    kr5enemy::CContact m_Contact{&m_Archer.m_aVolumes[1], &m_ThrownBody};
    ksl::CTestClock m_Clock;
    std::vector<SWatch> m_Place;
    size_t m_uArrows = 0, m_uWater = 0, m_uBonuses = 0;
    bool m_bWave = false;
};
}  // namespace

TEST_F(CFightTest, TwentySecondsOfBlowsAThrowAndAJumpMatchTheReviewedTrace)
{
    std::string sTrace;
    bool bBlocked = false, bShieldLost = false, bStoned = false, bArcherHit = false, bJump = false;
    for (int i = 0; i < c_iFightFrames; ++i)
    {
        Frame(i);
        std::string const sChanges = Changes();
        // Once a second a line is written even when nothing changed, with all three positions, so
        // slow drift shows up as well.
        if (!sChanges.empty() || i % 30 == 0)
        {
            char sz[160];
            std::snprintf(sz, sizeof sz, "%3d", i);
            sTrace += sz + sChanges;
            if (i % 30 == 0)
            {
                for (SWatch const& r : m_Place)
                {
                    std::snprintf(sz, sizeof sz, " | %s %.4f %.4f %.4f", r.m_sName.c_str(),
                                  double(r.m_pEnemy->m_vPosition.x), double(r.m_pEnemy->m_vPosition.y),
                                  double(r.m_pEnemy->m_vPosition.z));
                    sTrace += sz;
                }
            }
            sTrace += "\n";
        }
        // What a reviewer checks, whatever the golden file says.
        CKHkR5Enemy const& s = m_Soldier.m_Enemy;
        // Looked at one frame after the punch, when the soldier has been updated twice since the
        // blow was dealt.
        if (i == c_iPunchBlocked + 1)
        {
            bBlocked = (s.m_u32Flags & E::eFlagBlocked) && s.m_u8NextAnim == 7 &&
                       !(s.m_u32Flags & E::eFlagShieldLost);
        }
        if (i == c_iPunchBreaks + 1)
        {
            // Both flags are needed: this punch is still blocked, and it costs the shield.
            bShieldLost = (s.m_u32Flags & E::eFlagBlocked) && (s.m_u32Flags & E::eFlagShieldLost);
        }
        if (i == c_iPunchStuns + 1)
        {
            bStoned = s.GetState() == E::eStateStoned;
        }
        // Kept once true, because the state may last only a few frames. Dead counts too, since the
        // blow can take the archer's last hit point.
        bArcherHit = bArcherHit || m_Archer.m_Enemy.GetState() == E::eStateHit ||
                     m_Archer.m_Enemy.GetState() == E::eStateDead;
        // The attack number can be read in any state, so it counts only together with the Attack
        // state.
        bJump = bJump || (m_Hopper.m_Enemy.GetState() == E::eStateAttack && m_Hopper.m_Enemy.CurrentAttack() == 1);
    }
    // EXPECT carries on after a failure, so one run shows each broken step of the story as well as
    // the trace comparison.
    EXPECT_TRUE(bBlocked) << "the first punch is blocked";
    EXPECT_TRUE(bShieldLost) << "the second breaks the shield";
    EXPECT_TRUE(bStoned) << "the third stuns";
    EXPECT_TRUE(bArcherHit) << "the thrown soldier hits the archer";
    EXPECT_TRUE(bJump) << "the hopping enemy jumps at the leader";
    EXPECT_TRUE(m_bWave || (m_Wave.m_u8State & CKShockWaveNodeFx::eLaunched)) << "and sends its wave";
    EXPECT_GT(m_Arrows.m_Shots.size(), 0u) << "the archer shoots";
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKHkR5EnemyFight_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
}
