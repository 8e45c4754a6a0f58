// The ".KWN" malformed-input harness's rows for three of the game's enemy
// variants. The invincible enemy: its hook (the enemy's record, the death
// projectile's cases) and its component (the stomp settings, 0 and 255 kills).
// The jet pack: its hook (the bomb a projectile type, none, another kind, an
// unknown GUID, a handle past the table) and its component (NaN and infinite
// speeds, spins and times, shot counts 0 and 255, fly-through). The turtle
// formation: its hook (the common enemy hook's record) and its component
// (NaN and infinite values, hit-properties indexes -1 and 10^6, the
// explosion's record). An accepted hook runs its life as the enemy's do; an
// accepted component drives a hook of its kind through every state, so the
// values the fuzzer reaches are flown, stalled, fired and charged with.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Corlan2/K/KR5Enemy/CKHkR5InvincibleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5InvincibleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyVariants.h"
#include "K/KCore/KTestKwnR5Enemy.h"

namespace kwnmalformed
{
// ---- Driving a hook with a component read from the input ----

// The enemy of class TEnemy with a_rCpnt through spawn, its frames in each
// state (and each attack), a blow, a stomp and despawn.
template <class TEnemy>
void RunR5Variant(CKR5EnemyCpnt& a_rCpnt, uint8_t a_u8Type)
{
    TEnemy enemy;
    enemy.m_u8EnemyType = a_u8Type;
    enemy.m_pEnemyCpnt = &a_rCpnt;
    enemy.Initialize();
    enemy.Start();
    enemy.OnPostSpawn();
    enemy.RespawnPosition({1, 0, 1}, {0, 0, 1}, 2);
    CKwnPowerBallClock time;
    for (uint8_t u8State = 0; u8State < CKHkR5Enemy::c_u8StateCount; ++u8State)
    {
        for (uint8_t u8Attack = 0; u8Attack < (u8State == CKHkR5Enemy::eStateAttack ? 3 : 1); ++u8Attack)
        {
            enemy.SetCurrentAttack(u8Attack);
            enemy.ForceState(&time, u8State);
            for (int i = 0; i < 4; ++i)
            {
                enemy.Update(&time);
            }
        }
    }
    enemy.RespawnPosition({1, 0, 1}, {0, 0, 1}, 0);
    SR5EnemyHitProperties hit;
    hit.m_u8Damage = 255;
    hit.m_u8FromAbove = 1;
    enemy.ExtHitEnemy(hit, CVector3(0, 0, 1));
    for (int i = 0; i < 4; ++i)
    {
        enemy.Update(&time);
    }
    bool bAny = enemy.ExtIsPunchable() || enemy.ExtIsOnGround() || enemy.ExtIsSlimAndOnGround() ||
                enemy.ExtGetHeight() > 0.0f;
    (void)bAny;
    enemy.OnPreDespawn();
    enemy.OnPostDespawn();
    enemy.Stop();
}

// The turtle with a_rCpnt: spawn, frames in each state, its messages, despawn.
inline void RunR5Turtle(CKHkR5TurtleEnemy& a_rTurtle, CKEnemyCpnt* a_pCpnt)
{
    CKHkR5TurtleEnemy& t = a_rTurtle;
    t.m_u8EnemyType = 19;
    if (a_pCpnt)
    {
        t.m_pEnemyCpnt = a_pCpnt;
    }
    t.Initialize();
    t.Start();
    t.OnPostSpawn();
    t.RespawnPosition({1, 0, 1}, {0, 0, 1}, 3);
    CKwnPowerBallClock time;
    for (uint8_t u8State = 0; u8State < CKHkR5TurtleEnemy::c_u8StateCount; ++u8State)
    {
        t.ForceState(&time, u8State);
        for (int i = 0; i < 4; ++i)
        {
            t.Update(&time);
        }
    }
    CVector3 v;
    t.MessageProc(0x0400, &v);
    SR5EnemyHitProperties blow;
    t.MessageProc(0x1304, &blow);
    SHeroHitProperties answer;
    t.MessageProc(0x0C32, &answer);
    t.m_fPilumTimer = 0.0f;
    t.UpdatePilumScaleOut(&time);
    t.UpdatePilumScaleIn(&time);
    t.ComputeNewTargetToCharge();
    t.OnPreDespawn();
    t.OnPostDespawn();
    t.Stop();
}

// ---- The invincible enemy ----

inline std::vector<Bytes> R5InvincibleCpntSeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    std::vector<Bytes> seeds;
    struct SStomp
    {
        uint8_t m_u8FatalOnly, m_u8ToKill;
        float m_fStoned;
    };
    for (SStomp const& s : {SStomp{0, 3, 2.0f}, SStomp{1, 0, 2.0f}, SStomp{1, 255, std::numeric_limits<float>::quiet_NaN()}})
    {
        CKR5EnemyCpnt base;
        kr5enemy::FillDistinct(base);
        base.m_fStonedTime = s.m_fStoned;
        seeds.push_back(KwnR5EnemyWritten(
            o, [&](IKFile* f) { return kr5enemy::WriteInvincibleCpnt(f, base, s.m_u8FatalOnly, s.m_u8ToKill); }));
    }
    return seeds;
}

inline int ReadR5InvincibleCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Enemy o;
    CKR5InvincibleEnemyCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        RunR5Variant<CKHkR5InvincibleEnemy>(cpnt, 9);
    }
    cpnt.Destroy();
    return iResult;
}

inline int ReadR5Invincible(CKwnWorld& a_W, Bytes const& a_Input)
{
    return ReadR5EnemyKind<CKHkR5InvincibleEnemy>(a_W, a_Input, [](CKHkR5InvincibleEnemy& a_rE, IKTime& a_rTime) {
        a_rE.ForceState(&a_rTime, CKHkR5Enemy::eStateStoned);
        SR5EnemyHitProperties stomp;
        stomp.m_u8FromAbove = 1;
        a_rE.ExtHitEnemy(stomp, CVector3(0, -1, 0));
        a_rE.Update(&a_rTime);
        (void)a_rE.ExtIsSlimAndOnGround();
    });
}

// ---- The jet pack ----

inline std::vector<Bytes> R5JetPackCpntSeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    std::vector<Bytes> seeds;
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    struct SFlight
    {
        float m_fValue;  // every float of the flight, the shots and the stall
        uint8_t m_u8Shots;
        uint8_t m_u8FlyThrough;
    };
    for (SFlight const& s : {SFlight{1.5f, 3, 0}, SFlight{fNaN, 3, 0}, SFlight{fInf, 3, 1}, SFlight{-fInf, 0, 0},
                             SFlight{0.25f, 255, 1}})
    {
        CKR5EnemyCpnt base;
        kr5enemy::FillDistinct(base);
        CKR5JetPackEnemyCpnt j;
        for (float* p : {&j.m_fHoverHeight, &j.m_fHoverHeightSpread, &j.m_fHoverClimbSpeed, &j.m_fFlyingPropellerSpin,
                         &j.m_fStalledPropellerSpin, &j.m_fStalledPropellerMinSpin, &j.m_fStalledPropellerSpinDecel,
                         &j.m_fCruiseSpeed, &j.m_fCruiseTurnSpeed, &j.m_fAttackHeight, &j.m_fAttackClimbSpeed,
                         &j.m_fShotSpeed, &j.m_fAttackRange, &j.m_fAttackDuration, &j.m_fShotDelay,
                         &j.m_fStonedFallSpeed, &j.m_fStonedHoverTime})
        {
            *p = s.m_fValue;
        }
        j.m_u8ShotCount = j.m_u8CircleShotCount = s.m_u8Shots;
        j.m_bFlyThrough = s.m_u8FlyThrough;
        seeds.push_back(KwnR5EnemyWritten(o, [&](IKFile* f) { return kr5enemy::WriteJetPackCpnt(f, base, j, s.m_fValue); }));
    }
    return seeds;
}

inline int ReadR5JetPackCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Enemy o;
    CKR5JetPackEnemyCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel) == 1 && cpnt.PostLoad(eSerializationLevel) == 1; },
        &o.m_Table);
    if (iResult == 1)
    {
        RunR5Variant<CKHkR5JetPackEnemy>(cpnt, 18);
    }
    cpnt.Destroy();
    return iResult;
}

inline int ReadR5JetPack(CKwnWorld& a_W, Bytes const& a_Input)
{
    return ReadR5EnemyKind<CKHkR5JetPackEnemy>(a_W, a_Input, [](CKHkR5JetPackEnemy& a_rE, IKTime& a_rTime) {
        a_rE.UpdateHeight(1.0f, &a_rTime);
        a_rE.UpdatePropeller(&a_rTime);
        a_rE.Shoot(CVector3(0, 0, 1));
        for (uint8_t u8Attack : {0, 1, 2})
        {
            a_rE.SetCurrentAttack(u8Attack);
            a_rE.ForceState(&a_rTime, CKHkR5Enemy::eStateAttack);
            a_rE.Update(&a_rTime);
        }
    });
}

// ---- The turtle formation ----

inline std::vector<Bytes> R5TurtleCpntSeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    std::vector<Bytes> seeds;
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    struct STuning
    {
        float m_fValue;
        int32_t m_i32HitProps;
    };
    for (STuning const& s : {STuning{0.5f, 0}, STuning{fNaN, -1}, STuning{fInf, 1000000}, STuning{0.0f, -1}})
    {
        CKR5TurtleEnemyCpnt c;
        for (float* p : {&c.m_fAttackDistance, &c.m_fAnticipTime, &c.m_fChargeTime, &c.m_fNoAttackTime,
                         &c.m_fChargeDistance, &c.m_fMoveAnimSpeed, &c.m_fPilumRaise, &c.m_fPilumScale,
                         &c.m_fPilumOutTime, &c.m_fPilumInTime})
        {
            *p = s.m_fValue;
        }
        c.m_iHitPropsIndex = s.m_i32HitProps;
        c.m_u8StartHitPoints = 3;
        seeds.push_back(KwnR5EnemyWritten(o, [&](IKFile* f) { return kr5enemy::WriteTurtleCpnt(f, c, 1); }));
        c.Destroy();
    }
    return seeds;
}

inline int ReadR5TurtleCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Enemy o;
    CKR5TurtleEnemyCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        CKHkR5TurtleEnemy turtle;
        RunR5Turtle(turtle, &cpnt);
        turtle.Destroy();
    }
    cpnt.Destroy();
    return iResult;
}

// The turtle's record: the common enemy hook's, with each kind of component reference.
inline std::vector<Bytes> R5TurtleSeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    std::vector<Bytes> seeds;
    for (IKSerializable* pCpnt : {static_cast<IKSerializable*>(&o.m_Cpnt), static_cast<IKSerializable*>(nullptr),
                                  static_cast<IKSerializable*>(&o.m_Unknown)})
    {
        seeds.push_back(KwnR5EnemyWritten(o, [&](IKFile* f) {
            kenemy::SEnemyData d;
            d.m_u8Type = 19;
            d.m_pEnemyCpnt = pCpnt;
            return kr5enemy::WriteEnemyHookRecord(f, d);
        }));
    }
    return seeds;
}

inline int ReadR5Turtle(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Enemy o;
    CKHkR5TurtleEnemy turtle;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return turtle.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        RunR5Turtle(turtle, nullptr);
    }
    turtle.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
