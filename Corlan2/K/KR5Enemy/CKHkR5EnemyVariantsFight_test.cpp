// The three enemy variants as a person would see them over 20 seconds on the
// heroes' ground, with a leader driven by a recorded script. The leader
// knocks the invincible enemy flat and stomps it (it gets up, is flattened
// again, and dies of the third stomp); the jet pack hovers, bobbing, makes
// its strafing pass over the leader with its burst, and later stalls under a
// blow, hovers, sinks and lands; the turtle formation walks to its place,
// charges the leader with its spears out, takes one blow per touch of the
// leader's blade and bursts into bonuses at the third. The contacts the
// collision service would find (the blade on the turtle) are made by hand.
// Every frame that changes something is traced (states, animations and
// blends, sounds, effects, shots with their directions, bonuses, the flag
// words, the jet pack's height and propeller); the trace equals the
// reviewed golden file beside this test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5Enemy/CKHkR5InvincibleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5InvincibleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "K/KCore/CGround.h"

char const* qTestSourceDir();

namespace
{
using E = CKHkR5Enemy;
using T = CKHkR5TurtleEnemy;
using SFlat = kr5enemy::TStateWorld<CKHkR5InvincibleEnemy, CKR5InvincibleEnemyCpnt>;
using SJet = kr5enemy::TStateWorld<CKHkR5JetPackEnemy, CKR5JetPackEnemyCpnt>;
using STurtleW = kr5enemy::TStateWorld<CKHkR5TurtleEnemy, CKR5TurtleEnemyCpnt>;

constexpr int c_iVariantFrames = 600;
constexpr float c_fVariantDt = 1.0f / 30.0f;
// The leader's script: blows and stomps on the invincible enemy, his walk to the turtle, his blade's touches.
constexpr int c_aiKnocks[3] = {60, 180, 250};
constexpr int c_aiStomps[3] = {120, 200, 270};
constexpr int c_iToTurtleStart = 300, c_iToTurtleEnd = 360;
constexpr int c_aiTouches[3][2] = {{400, 404}, {430, 432}, {470, 480}};
constexpr int c_iJetBlow = 500;

class CVariantsFightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::srand(183);
        ASSERT_TRUE(m_W.m_Ground.m_bImported);
        ksl::CSoundWorld& s = m_W.m_Sounds;
        s.SetDictionaries({20});
        // The turtle's world is made last: its game manager, leader, host and bonus group serve all three.
        m_Host = &m_Turtle.m_Host;
        kr5enemy::NameSounds(m_Flat, s, *m_Host, "flat");
        kr5enemy::NameSounds(m_Jet, s, *m_Host, "jet");
        kr5enemy::NameSounds(m_Turtle, s, *m_Host, "turtle");
        IKMirrorEntityHost::Install(m_Host);
        m_Turtle.m_Group.m_fTimeUnit = 0.25f;

        // The invincible enemy: 2 hit points, 2 s flat, 3 stomps kill; it lies as a mesh.
        CKR5InvincibleEnemyCpnt& f = m_Flat.m_Cpnt;
        f.m_u8HitPoints = 2;
        f.m_fHeight = 1.6f;
        f.m_fPitchLow = f.m_fPitchHigh = 1.0f;
        f.m_fStonedTime = 2.0f;
        f.m_fHitRecovery = 0.2f;
        f.m_u8StompsToKill = 3;
        kr5enemy::TuneWalking(f.m_Move.m_Tuning, 1.0f, 2.0f, 5.0f, 0.5f);
        m_Flat.m_Enemy.m_ppGrounds = m_apMesh;
        m_Flat.m_Enemy.m_u8GroundCount = 1;
        for (unsigned i = 0; i < SFlat::c_uAnims; ++i)
        {
            m_Flat.m_aAnims[i].duration = i == 48 ? 0.5f : 1.0f;
        }
        // The jet pack: it hovers about 2 (bobbing by 0.4), passes over the
        // leader when he is within 8 and fires three shots 0.2 s apart.
        CKR5JetPackEnemyCpnt& j = m_Jet.m_Cpnt;
        j.m_u8HitPoints = 3;
        j.m_fHeight = 1.5f;
        j.m_fPitchLow = j.m_fPitchHigh = 1.0f;
        j.m_fHoverHeight = 2.0f;
        j.m_fHoverHeightSpread = 0.4f;
        j.m_fHoverClimbSpeed = 0.5f;
        j.m_fFlyingPropellerSpin = 12.0f;
        j.m_fStalledPropellerSpin = 8.0f;
        j.m_fStalledPropellerMinSpin = 1.0f;
        j.m_fStalledPropellerSpinDecel = 6.0f;
        j.m_fCruiseSpeed = 5.0f;
        j.m_fCruiseTurnSpeed = 2.5f;
        j.m_fAttackHeight = 3.0f;
        j.m_fAttackClimbSpeed = 1.5f;
        j.m_fShotSpeed = 10.0f;
        j.m_fAttackRange = 4.0f;
        j.m_fAttackDuration = 8.0f;
        j.m_u8ShotCount = 3;
        j.m_fShotDelay = 0.2f;
        j.m_fStonedFallSpeed = 1.0f;
        j.m_fStonedHoverTime = 0.5f;
        j.m_fStonedTime = 1.5f;
        j.m_fDelayAfterAttack = 4.0f;
        j.m_fHitRecovery = 0.2f;
        j.m_aAttacks[0].m_u8Enabled = 1;
        j.m_aAttacks[0].m_fRange = 8.0f;
        j.m_aAttacks[0].m_u8Anticipation = 1;
        j.m_aAttacks[0].m_u8Recovery = 2;
        kr5enemy::TuneWalking(j.m_Move.m_Tuning, 2.0f, 4.0f, 5.0f, 0.5f);
        m_Jet.m_Enemy.m_ppObjects = m_apProps;
        m_Jet.m_Enemy.m_u8ObjectCount = 2;
        m_Jet.m_Enemy.m_pBombProjectile = &m_Shots;
        // The turtle: 3 hit points, it charges a leader within 4, its spears out in 0.3 s.
        CKR5TurtleEnemyCpnt& t = m_Turtle.m_Cpnt;
        t.m_u8StartHitPoints = 3;
        t.m_fAttackDistance = 4.0f;
        t.m_fAnticipTime = 0.6f;
        t.m_fChargeTime = 1.0f;
        t.m_fNoAttackTime = 1.5f;
        t.m_fChargeDistance = 4.0f;
        t.m_fMoveAnimSpeed = 1.0f;
        t.m_fPilumRaise = 0.4f;
        t.m_fPilumScale = 1.5f;
        t.m_fPilumOutTime = 0.3f;
        t.m_fPilumInTime = 0.3f;
        kr5enemy::TuneWalking(t.m_Move.m_Tuning, 1.0f, 2.0f, 4.0f, 0.3f);
        t.m_Move.m_Tuning.m_fFastRunSpeed = 2.0f;
        uint8_t const au8Per[4] = {1, 0, 1, 1};
        uint8_t const au8First[4] = {0, 0, 1, 2};
        for (int i = 0; i < 4; ++i)
        {
            m_Turtle.m_au8PerType[i] = au8Per[i];
            m_Turtle.m_au8FirstOfType[i] = au8First[i];
        }
        T& tt = m_Turtle.m_Enemy;
        tt.m_u8VolumeCount = 3;
        tt.m_ppObjects = m_apSpears;
        tt.m_u8ObjectCount = 4;
        tt.m_u8HotSpotCount = 2;
        kr5enemy::Own(m_Blade, &m_Hitter, 3, 1u << 5);
        m_Hitter.m_Blow.m_u8Damage = 1;

        m_Leader.Place({0, 0, -4});
        Spawn(m_Flat.m_Enemy, {-5, 0, 0}, {0, 0, -1});
        Spawn(m_Jet.m_Enemy, {6, 0, 0}, {-1, 0, 0});
        m_Turtle.m_Enemy.m_SquadPlace.m_vTarget = CVector3(0, 0, 6);
        m_Turtle.m_Enemy.OnPostSpawn();
        m_Turtle.m_Enemy.RespawnPosition({0, 0, 9}, {0, 0, -1}, 0);
        m_Host->m_Log.clear();
    }
    void TearDown() override
    {
        m_Flat.m_Enemy.m_ppGrounds = nullptr;
        m_Flat.m_Enemy.m_u8GroundCount = 0;
        m_Jet.m_Enemy.m_ppObjects = m_Jet.m_apObjects;
        m_Jet.m_Enemy.m_u8ObjectCount = 1;
        m_Turtle.m_Enemy.m_ppObjects = m_Turtle.m_apObjects;
        m_Turtle.m_Enemy.m_u8ObjectCount = 1;
    }
    static void Spawn(CKHkR5Enemy& a_rE, CVector3 const& a_vAt, CVector3 const& a_vFacing)
    {
        a_rE.OnPostSpawn();
        a_rE.m_SquadPlace.m_vTarget = a_vAt;
        a_rE.m_SquadPlace.m_vDirection = a_vFacing;
        a_rE.RespawnPosition(a_vAt, a_vFacing, 0);
        a_rE.m_vPosition = a_vAt;
        a_rE.ApplyTransform();
    }

    void Script(int a_iFrame)
    {
        SR5EnemyHitProperties blow = kr5enemy::Blow(2, 2.0f, 6.0f);
        for (int k = 0; k < 3; ++k)
        {
            if (a_iFrame == c_aiKnocks[k])
            {
                m_Flat.m_Enemy.ExtHitEnemy(blow, {1, 0, 0});
            }
            if (a_iFrame == c_aiStomps[k])
            {
                SR5EnemyHitProperties stomp = kr5enemy::Blow(1);
                stomp.m_u8FromAbove = 1;
                m_Flat.m_Enemy.ExtHitEnemy(stomp, {0, -1, 0});
            }
        }
        if (a_iFrame == c_iJetBlow)
        {
            m_Jet.m_Enemy.ExtHitEnemy(kr5enemy::Blow(1, 1.0f, 4.0f), {0, 0, 1});
        }
        if (a_iFrame >= c_iToTurtleStart && a_iFrame <= c_iToTurtleEnd)
        {
            float const f = float(a_iFrame - c_iToTurtleStart) / float(c_iToTurtleEnd - c_iToTurtleStart);
            m_Leader.Place({0.0f, 0.0f, -4.0f + 6.0f * f});
        }
        // The blade touches the turtle's receiving volume in its spans.
        bool bTouch = false;
        for (auto const& span : c_aiTouches)
        {
            bTouch = bTouch || (a_iFrame >= span[0] && a_iFrame <= span[1]);
        }
        CKHkR5TurtleEnemy const& t = m_Turtle.m_Enemy;
        m_Touch.m_vPoint = CVector3(t.m_vPosition.x, 1.0f, t.m_vPosition.z - 1.0f);
        kr5enemy::Hang(m_Turtle.m_aVolumes[1], bTouch ? std::vector<kr5enemy::CContact*>{&m_Touch}
                                                     : std::vector<kr5enemy::CContact*>{});
    }
    void Frame(int a_iFrame)
    {
        Script(a_iFrame);
        m_Clock.Step(c_fVariantDt);
        m_Flat.m_Enemy.Update(&m_Clock);
        m_Jet.m_Enemy.Update(&m_Clock);
        m_Turtle.m_Enemy.Update(&m_Clock);
        m_Flat.Node().UpdateSceneGraph(true);
        m_Jet.Node().UpdateSceneGraph(true);
        m_Turtle.Node().UpdateSceneGraph(true);
    }

    struct SWatch
    {
        uint8_t m_u8State = 254, m_u8Anim = 254;
        uint32_t m_u32Flags = 0;
        float m_fHeight = -1.0f;
    };
    // One enemy's changes: state, the animation asked for with its blend, its flag word, its effects.
    template <class TEnemy>
    std::string Watch(char const* a_szName, TEnemy& a_rE, SWatch& a_rW, uint8_t a_u8State, uint8_t a_u8HitPoints)
    {
        std::string sMine;
        char sz[160];
        if (a_u8State != a_rW.m_u8State)
        {
            a_rW.m_u8State = a_u8State;
            std::snprintf(sz, sizeof sz, " state %d", int(a_u8State));
            sMine += sz;
        }
        if (a_rE.m_u8NextAnim != a_rW.m_u8Anim)
        {
            a_rW.m_u8Anim = a_rE.m_u8NextAnim;
            std::snprintf(sz, sizeof sz, " anim %d blend %.2f", int(a_rW.m_u8Anim), double(a_rE.m_fNextAnimBlend));
            sMine += sz;
        }
        // The flag word without the bits a frame sets and clears within itself.
        uint32_t const u32Flags = a_rE.m_u32Flags & ~uint32_t((1u << 7) | (1u << 8));
        if (u32Flags != a_rW.m_u32Flags)
        {
            a_rW.m_u32Flags = u32Flags;
            std::snprintf(sz, sizeof sz, " flags %08x", u32Flags);
            sMine += sz;
        }
        std::string sEffects;
        for (unsigned i = 0; i < a_rE.m_u8ParticleCount; ++i)
        {
            CParticlesNodeFx* p = a_rE.m_ppParticles[i];
            if (p && p->m_ui8PointCount != 0)
            {
                sEffects += " " + std::to_string(i);
                p->m_ui8PointCount = 0;
            }
            if (p)
            {
                p->m_bCreationFailed = false;  // no entity host: each frame tries anew
            }
        }
        if (!sEffects.empty())
        {
            sMine += " effects" + sEffects;
        }
        if (sMine.empty())
        {
            return "";
        }
        std::snprintf(sz, sizeof sz, " at %.3f %.3f %.3f hp %d", double(a_rE.m_vPosition.x), double(a_rE.m_vPosition.y),
                      double(a_rE.m_vPosition.z), int(a_u8HitPoints));
        return " | " + std::string(a_szName) + sMine + sz;
    }
    std::string Changes()
    {
        std::string s;
        char sz[200];
        CKHkR5InvincibleEnemy& f = m_Flat.m_Enemy;
        CKHkR5JetPackEnemy& j = m_Jet.m_Enemy;
        CKHkR5TurtleEnemy& t = m_Turtle.m_Enemy;
        s += Watch("flat", f, m_aWatch[0], f.GetState(), f.m_u8HitPoints);
        std::string sJet = Watch("jet", j, m_aWatch[1], j.GetState(), j.m_u8HitPoints);
        // The height and the propeller, when the height moves by a centimetre or more.
        if (!sJet.empty() || std::fabs(j.m_fHeight - m_aWatch[1].m_fHeight) >= 0.01f)
        {
            m_aWatch[1].m_fHeight = j.m_fHeight;
            std::snprintf(sz, sizeof sz, " | jet height %.3f target %.3f spin %.2f angle %.3f%s", double(j.m_fHeight),
                          double(j.m_fTargetHeight), double(j.m_fPropellerSpin), double(j.m_fPropellerAngle),
                          m_aProps[0].IsHidden() ? "" : " stalled");
            sJet += sz;
        }
        s += sJet;
        s += Watch("turtle", t, m_aWatch[2], t.GetState(), t.m_u8HitPoints);
        for (std::string const& line : m_Host->m_Log)
        {
            if (line.rfind("play ", 0) == 0)
            {
                s += " | " + line;
            }
        }
        m_Host->m_Log.clear();
        for (size_t i = m_uShots; i < m_Shots.m_Shots.size(); ++i)
        {
            kr5enemy::SShot const& r = m_Shots.m_Shots[i];
            std::snprintf(sz, sizeof sz, " | shot from %.3f %.3f %.3f to %.3f %.3f %.3f", double(r.m_vFrom.x),
                          double(r.m_vFrom.y), double(r.m_vFrom.z), double(r.m_vDirection.x), double(r.m_vDirection.y),
                          double(r.m_vDirection.z));
            s += sz;
        }
        m_uShots = m_Shots.m_Shots.size();
        kr5enemy::SBonusGroup& b = m_Turtle.m_Bonuses;
        if (b.Count() != m_uBonuses)
        {
            m_uBonuses = b.Count();
            std::snprintf(sz, sizeof sz, " | bonuses %zu (type 2: %zu)", m_uBonuses, b.m_Two.m_Spawned.size());
            s += sz;
        }
        return s;
    }

    kr5enemy::SSoundsOnGround m_W{false};
    SFlat m_Flat{1.0f, 9};
    SJet m_Jet{1.0f, 18};
    STurtleW m_Turtle{1.0f, 19};
    kr5enemy::CStateLeader& m_Leader = m_Turtle.m_Leader;
    kr5enemy::CStateHost* m_Host = nullptr;
    CCollisionMesh m_Mesh;
    ICollisionMesh* m_apMesh[1] = {&m_Mesh};
    CSGLeaf m_aProps[2];
    CSGLeaf* m_apProps[2] = {&m_aProps[0], &m_aProps[1]};
    CSGLeaf m_aSpears[4];
    CSGLeaf* m_apSpears[4] = {&m_aSpears[0], &m_aSpears[1], &m_aSpears[2], &m_aSpears[3]};
    kr5enemy::CShotType m_Shots;
    kr5enemy::CHitter m_Hitter;
    CKBoundingSphere m_Blade;
    kr5enemy::CContact m_Touch{&m_Turtle.m_aVolumes[1], &m_Blade};
    ksl::CTestClock m_Clock;
    SWatch m_aWatch[3];
    size_t m_uShots = 0, m_uBonuses = 0;
};
}  // namespace

TEST_F(CVariantsFightTest, TwentySecondsOfStompsAStrafingPassAndACharge)
{
    std::string sTrace;
    int iFlattened = 0, iRisen = 0, iLanded = -1, iShots = 0;
    bool bFlatDead = false, bCharged = false, bStalled = false;
    uint8_t u8FlatBefore = E::eStateMove;
    for (int i = 0; i < c_iVariantFrames; ++i)
    {
        Frame(i);
        std::string const sChanges = Changes();
        if (!sChanges.empty() || i % 30 == 0)
        {
            char sz[16];
            std::snprintf(sz, sizeof sz, "%3d", i);
            sTrace += sz + sChanges + "\n";
        }
        // What a reviewer checks, whatever the golden file says.
        CKHkR5InvincibleEnemy const& f = m_Flat.m_Enemy;
        if (f.GetState() == E::eStateStoned && u8FlatBefore != E::eStateStoned)
        {
            ++iFlattened;
            EXPECT_EQ(f.m_u8HitPoints, 2) << "flattened with its hit points back, frame " << i;
        }
        if (u8FlatBefore == E::eStateStoned && f.GetState() == E::eStateMove)
        {
            ++iRisen;
        }
        bFlatDead = bFlatDead || ((f.m_u32Flags & E::eFlagFinished) && f.m_u8StompCount == 3);
        u8FlatBefore = f.GetState();
        CKHkR5JetPackEnemy const& j = m_Jet.m_Enemy;
        bStalled = bStalled || (j.GetState() == E::eStateStoned && !m_aProps[0].IsHidden());
        if (iLanded < 0 && j.m_u8CurAnim == 38)
        {
            iLanded = i;
            EXPECT_EQ(j.m_fHeight, 0.0f) << "landed on the ground";
        }
        bCharged = bCharged || (m_Turtle.m_Enemy.GetState() == T::eStateAttack && m_Turtle.m_Enemy.m_fChargeTimer > 0.0f &&
                                m_Turtle.m_Enemy.m_fPilumTimer > 0.0f);
    }
    iShots = int(m_Shots.m_Shots.size());
    EXPECT_EQ(iFlattened, 3) << "three blows, three times flat";
    EXPECT_EQ(iRisen, 2) << "up at once after the first two stomps";
    EXPECT_TRUE(bFlatDead) << "the third stomp kills";
    EXPECT_GE(iShots, 3) << "the strafing pass's burst";
    EXPECT_TRUE(bStalled) << "the blow stalls the jet pack";
    EXPECT_GT(iLanded, c_iJetBlow) << "it lands after hovering and sinking";
    EXPECT_TRUE(bCharged) << "the turtle charges with its spears out";
    EXPECT_EQ(m_Hitter.m_iAsked, 3) << "one blow per touch";
    EXPECT_EQ(m_Turtle.m_Enemy.GetState(), T::c_u8NoState) << "the turtle bursts";
    EXPECT_EQ(m_Turtle.m_Bonuses.m_Two.m_Spawned.size(), 2u + 10u) << "the invincible enemy's 2, the turtle's 10";
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKHkR5EnemyVariantsFight_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
}
