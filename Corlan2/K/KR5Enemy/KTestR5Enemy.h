// Test helpers of the game's enemies: writers of the enemy component's and
// the enemy group's level records (the fixtures of the enemy tests, the
// malformed-input harness's seeds and level 0's sample enemies). Tests and
// the sample content only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "K/KBasic/KReference.h"

namespace kr5enemy
{
using khero::Put;
using khero::PutValue;

// Writes one attack's fields in the fixed order of the level record, with no padding or count. The
// && chain stops at the first failed write, so false means the record is cut short at that field.
// A field added or moved here shifts every byte after it, so the reader of the record has to
// change in step.
inline bool WriteAttack(IKFile* a_pFile, SR5EnemyAttack const& a)
{
    return PutValue(a_pFile, a.m_fRange) && PutValue(a_pFile, a.m_u8Anticipation) &&
           PutValue(a_pFile, a.m_u8Recovery) && PutValue(a_pFile, a.m_i32HitProperties) &&
           PutValue(a_pFile, a.m_u8Enabled) && Put(a_pFile, a.m_au8Open, 3) &&
           PutValue(a_pFile, a.m_u8CancelOnDistance) && PutValue(a_pFile, a.m_fCancelDistance) &&
           PutValue(a_pFile, a.m_u8HasMinimum) && PutValue(a_pFile, a.m_fMinimum) &&
           PutValue(a_pFile, a.m_u8LandingRecovery);
}

// The component's record from a source component's fields; a_u32Count
// replaces the pop count when given (the points written stay the source's).
inline bool WriteR5EnemyCpnt(IKFile* a_pFile, CKR5EnemyCpnt& c, std::vector<SR5PopPoint> const& a_Points,
                             int64_t a_i64Count = -1)
{
    // Nested records write themselves through Save, which answers 1 on success, hence the
    // comparisons with 1 among the plain puts. The two reserved bytes are written like the rest
    // because they hold a place in the layout.
    bool bOk = PutValue(a_pFile, c.m_u32Value) && c.m_Move.Save(a_pFile, eSerializationLevel) == 1 &&
               PutValue(a_pFile, c.m_u8HitPoints) && PutValue(a_pFile, c.m_fHeight) &&
               PutValue(a_pFile, c.m_fMoveTrailSpeed) && PutValue(a_pFile, c.m_u32TrailColor) &&
               PutValue(a_pFile, c.m_fPitchLow) && PutValue(a_pFile, c.m_fPitchHigh) &&
               PutValue(a_pFile, c.m_u8Reserved0) && PutValue(a_pFile, c.m_u8IdleVariation) &&
               PutValue(a_pFile, c.m_fVariationProbability) && PutValue(a_pFile, c.m_u8SpecialIdle) &&
               PutValue(a_pFile, c.m_u8IdleLoopCount) && PutValue(a_pFile, c.m_u8ShieldKind) &&
               PutValue(a_pFile, c.m_u8Reserved1) && PutValue(a_pFile, c.m_u8BonusKind) &&
               PutValue(a_pFile, c.m_u8OffensiveWalk) && PutValue(a_pFile, c.m_u8OffensiveRun) &&
               PutValue(a_pFile, c.m_fDelayAfterAttack) && PutValue(a_pFile, c.m_fAttack1Charge) &&
               PutValue(a_pFile, c.m_u8JumpAttack) && PutValue(a_pFile, c.m_u8ChaseWithoutShield) &&
               PutValue(a_pFile, c.m_fJumpStopDistance) && PutValue(a_pFile, c.m_fAttack0Charge) &&
               PutValue(a_pFile, c.m_fGuardRadius);
    // No count goes before the attacks: their number is fixed by the component's array, so the
    // record's length changes with that array.
    for (SR5EnemyAttack const& a : c.m_aAttacks)
    {
        // Testing bOk first means that after a failure the loop still runs but writes nothing
        // more.
        bOk = bOk && WriteAttack(a_pFile, a);
    }
    // The last value of this block is the pop count. With two points and the default -1 it writes
    // 2; with a_i64Count = 1000 it writes 1000, still followed by two points. The 64-bit parameter
    // leaves the whole uint32_t range usable, 0xFFFFFFFF included, while a negative value means
    // not given.
    bOk = bOk && PutValue(a_pFile, c.m_fStonedTime) && PutValue(a_pFile, c.m_fReserved2) &&
          PutValue(a_pFile, c.m_u8HitsWhileStoned) && PutValue(a_pFile, c.m_fHitRecovery) &&
          PutValue(a_pFile, c.m_fEjectGravity) && PutValue(a_pFile, c.m_fEjectSpeed) &&
          PutValue(a_pFile, c.m_fThrowOvershoot) && PutValue(a_pFile, c.m_fThrowArcHeight) &&
          PutValue(a_pFile, c.m_fThrowFlightSpeed) && PutValue(a_pFile, c.m_fThrownSpeed) &&
          PutValue(a_pFile, c.m_fFlatteningAngle) && PutValue(a_pFile, c.m_fSkidHeight) &&
          c.m_SkidTrail.Save(a_pFile, eSerializationLevel) == 1 && PutValue(a_pFile, c.m_fRiseSpeed) &&
          PutValue(a_pFile, c.m_fRiseDustRadius) && PutValue(a_pFile, c.m_fFallGravity) &&
          c.m_CrashExplosion.Save(a_pFile, eSerializationLevel) == 1 &&
          c.m_LostShieldExplosion.Save(a_pFile, eSerializationLevel) == 1 &&
          PutValue(a_pFile, c.m_fShieldRegrowTime) && PutValue(a_pFile, c.m_fShieldPopInTime) &&
          PutValue(a_pFile, a_i64Count < 0 ? uint32_t(a_Points.size()) : uint32_t(a_i64Count));
    for (SR5PopPoint const& p : a_Points)
    {
        bOk = bOk && PutValue(a_pFile, p.m_fTime) && PutValue(a_pFile, p.m_fScale);
    }
    return bOk;
}

// A component whose every field differs from the others and from 0.
inline void FillDistinct(CKR5EnemyCpnt& c)
{
    // Both counters step before they answer, so the first float given is 0.75 and the first byte
    // 2. Steps of 0.25 are exact in a float, so values read back from a record can be compared
    // with ==.
    float f = 0.5f;
    uint8_t u = 1;
    auto F = [&f] { return f += 0.25f; };
    // The byte counter would wrap to 0 after 255. Twelve bytes are drawn before the attacks, ten
    // in each attack and one after them, which leaves room for 24 attacks.
    auto U = [&u] { return ++u; };
    c.m_u32Value = 77;
    c.m_u8HitPoints = U();
    c.m_fHeight = F();
    c.m_fMoveTrailSpeed = F();
    c.m_u32TrailColor = 0xAABBCCDD;
    c.m_fPitchLow = F();
    c.m_fPitchHigh = F();
    c.m_u8Reserved0 = U();
    c.m_u8IdleVariation = U();
    c.m_fVariationProbability = F();
    c.m_u8SpecialIdle = U();
    c.m_u8IdleLoopCount = U();
    c.m_u8ShieldKind = U();
    c.m_u8Reserved1 = U();
    c.m_u8BonusKind = U();
    c.m_u8OffensiveWalk = U();
    c.m_u8OffensiveRun = U();
    c.m_fDelayAfterAttack = F();
    c.m_fAttack1Charge = F();
    c.m_u8JumpAttack = U();
    c.m_u8ChaseWithoutShield = U();
    c.m_fJumpStopDistance = F();
    c.m_fAttack0Charge = F();
    c.m_fGuardRadius = F();
    for (SR5EnemyAttack& a : c.m_aAttacks)
    {
        a.m_fRange = F();
        a.m_u8Anticipation = U();
        a.m_u8Recovery = U();
        // Negated so that the signed 32-bit field is tested with its sign: the first attack gets
        // -16, which a reader taking only one byte or dropping the sign would not give back.
        a.m_i32HitProperties = -int32_t(U());
        a.m_u8Enabled = U();
        for (uint8_t& o : a.m_au8Open)
        {
            o = U();
        }
        a.m_u8CancelOnDistance = U();
        a.m_fCancelDistance = F();
        a.m_u8HasMinimum = U();
        a.m_fMinimum = F();
        a.m_u8LandingRecovery = U();
    }
    c.m_fStonedTime = F();
    c.m_fReserved2 = F();
    c.m_u8HitsWhileStoned = U();
    c.m_fHitRecovery = F();
    c.m_fEjectGravity = F();
    c.m_fEjectSpeed = F();
    c.m_fThrowOvershoot = F();
    c.m_fThrowArcHeight = F();
    c.m_fThrowFlightSpeed = F();
    c.m_fThrownSpeed = F();
    c.m_fFlatteningAngle = F();
    c.m_fSkidHeight = F();
    // Of the skid trail, as of the two explosions below, a single field is set; their other fields
    // keep what the component already had.
    c.m_SkidTrail.m_fRiseSpeed = F();
    c.m_fRiseSpeed = F();
    c.m_fRiseDustRadius = F();
    c.m_fFallGravity = F();
    c.m_CrashExplosion.m_fLargestRadius = F();
    c.m_LostShieldExplosion.m_fLargestRadius = F();
    c.m_fShieldRegrowTime = F();
    c.m_fShieldPopInTime = F();
}
}  // namespace kr5enemy

#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"

namespace kr5enemy
{
// One zone configuration of the group's record.
struct SZoneTips
{
    // Written as a reference and not owned; null by default.
    IKSerializable* m_pZone = nullptr;
    SFZBonusTipsConfig m_Tips;
};

// The tips layout shared by the group's default and each zone's own configuration, so both change
// together. The weights go out as raw runs of 4 and 8 bytes with no count.
inline bool WriteTipsBody(IKFile* a_pFile, SFZBonusTipsConfig const& t)
{
    return PutValue(a_pFile, t.m_fMinDelay) && PutValue(a_pFile, t.m_fMaxDelay) &&
           Put(a_pFile, t.m_au8RewardWeights, 4) && Put(a_pFile, t.m_au8TipWeights, 8) &&
           PutValue(a_pFile, t.m_u8MinEnemies) && PutValue(a_pFile, t.m_u8UseDefaults);
}

// The group's record: the base enemy group's (no hit records, no roots),
// then the game's; a_i64Count replaces the zone count when given.
struct SR5GroupData
{
    float m_fTimeUnit = 0.125f;
    SR5EnemyHitProperties m_aBlows[CKGrpR5Enemy::c_uBlowCount] = {};
    SFZBonusTipsConfig m_Default;
    std::vector<SZoneTips> m_Zones;
    // Negative means the real size of m_Zones is written; 0 or more is written instead of it,
    // while the zones that follow stay those of m_Zones.
    int64_t m_i64Count = -1;
    IKSerializable* m_pTipsFx = nullptr;
    khero::SGroupLinks m_Links;                   // its first child: the first sector's fight-zone root
    std::vector<IKSerializable*> m_SectorRoots;   // the fight-zone roots, one per sector
};

inline bool WriteR5Group(IKFile* a_pFile, SR5GroupData const& d)
{
    // The base group's part comes first: its basics, a zero count, a null reference, then the
    // sector count and one reference per sector. Here the count is the vector's size and can't be
    // overridden, unlike the zone count.
    bool bOk = khero::WriteGroupBasics(a_pFile, nullptr, d.m_Links) && PutValue(a_pFile, uint32_t(0)) &&
               KWriteReference(a_pFile, nullptr) && PutValue(a_pFile, uint32_t(d.m_SectorRoots.size()));
    for (IKSerializable* p : d.m_SectorRoots)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    bOk = bOk && PutValue(a_pFile, d.m_fTimeUnit);
    // The number of blows is fixed by c_uBlowCount, so none is written. Five fields of each blow
    // go into the record; the structure's other members, such as the hook and the stun
    // probability, are left out.
    for (SR5EnemyHitProperties const& b : d.m_aBlows)
    {
        bOk = bOk && PutValue(a_pFile, b.m_fKnockBack1) && PutValue(a_pFile, b.m_fKnockBack2) &&
              PutValue(a_pFile, b.m_u8Damage) && PutValue(a_pFile, b.m_u8BreaksShields) &&
              PutValue(a_pFile, b.m_u8PiercesShields);
    }
    bOk = bOk && WriteTipsBody(a_pFile, d.m_Default) &&
          PutValue(a_pFile, d.m_i64Count < 0 ? uint32_t(d.m_Zones.size()) : uint32_t(d.m_i64Count));
    // Each zone is its reference followed by its tips, in the order of the vector.
    for (SZoneTips const& z : d.m_Zones)
    {
        bOk = bOk && KWriteReference(a_pFile, z.m_pZone) && WriteTipsBody(a_pFile, z.m_Tips);
    }
    // The effect reference closes the record. It is written only if all before it succeeded, and
    // its own result decides the answer.
    return bOk && KWriteReference(a_pFile, d.m_pTipsFx);
}
}  // namespace kr5enemy

#include <string>

#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKMirrorEntityHost.h"

namespace kr5enemy
{
// The mirror component of one enemy, logging what it is told.
class CLogMirror : public IKEnemyEntityCpnt
{
public:
    void OnKSpawn() override { m_Log.push_back("spawn"); }
    void OnKDespawn() override { m_Log.push_back("despawn"); }
    void OnKSetTipBonused() override { m_Log.push_back("tips on"); }
    void OnKUnsetTipBonused() override { m_Log.push_back("tips off"); }
    // Each call is logged, even when it repeats the former state, so a test can count the calls as
    // well as read their order.
    void SetKilled(bool a_bKilled) override { m_Log.push_back(a_bKilled ? "killed" : "alive"); }
    std::vector<std::string> m_Log;
};

// The enemy with the states a test supplies until the enemy's own: Respawn
// goes to Move, Move stays (or goes where the test says); every event logged.
class CTestR5HkEnemy : public CKHkR5Enemy
{
public:
    uint8_t UpdateRespawnState(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Other) override
    {
        Log("respawn", a_eEvent, a_u8Other);
        // Only the answer to an update matters to RunStateMachine; it ignores what enter and exit
        // return. One update from here therefore logs "respawn update", "respawn exit" and "move
        // enter", the last two carrying the other state's number.
        return a_eEvent == eStateUpdate ? uint8_t(eStateMove) : uint8_t(eStateRespawn);
    }
    uint8_t UpdateMoveState(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Other) override
    {
        Log("move", a_eEvent, a_u8Other);
        return a_eEvent == eStateUpdate ? m_u8MoveNext : uint8_t(eStateMove);
    }
    void Log(char const* a_pState, STATE_EVENT a_eEvent, uint8_t a_u8Other)
    {
        // Indexed by the event's value, so the names must keep the order of STATE_EVENT, and a
        // fourth event would need a fourth name.
        static char const* const s_apEvents[3] = {"update", "enter", "exit"};
        m_Log.push_back(std::string(a_pState) + " " + s_apEvents[a_eEvent] + " " + std::to_string(a_u8Other));
    }
    // A test sets this to choose where the next update of Move goes. Left at eStateMove, the
    // machine sees no change and runs neither exit nor enter.
    uint8_t m_u8MoveNext = eStateMove;
    std::vector<std::string> m_Log;
};

// A host logging the profile calls and answering its upgrades and skills.
class CProfileHost : public IKMirrorEntityHost
{
public:
    // The former host is read before this one takes its place, and the destructor puts it back.
    // Nested hosts must therefore end in the reverse order of their making.
    CProfileHost() : m_pSaved(Get()) { Install(this); }
    ~CProfileHost() override { Install(m_pSaved); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    // Keeps a copy of the name, which must not be null since a std::string is built from it.
    void Achievement_BeatOneSoldier(char const* a_szName) override { m_Beaten.push_back(a_szName); }
    IKMirrorEntityHost* m_pSaved;
    std::vector<std::string> m_Beaten;
};

// A level with the game's enemy group, one component and one enemy of type 0
// (by default with the test's states).
template <class TEnemy = CTestR5HkEnemy>
struct TR5EnemyLevel
{
    TR5EnemyLevel()
    {
        // g_pYellowPages must exist before this constructor runs. The manager, its group in slot 0
        // and the enemy's two components are all set before Initialize, so that it finds them if
        // it looks.
        m_pSaved = g_pYellowPages->GetKGameManager();
        m_Manager.m_apLevelObjects[0] = &m_Group;
        g_pYellowPages->SetKGameManager(&m_Manager);
        m_Enemy.m_pEnemyCpnt = &m_Cpnt;
        m_Enemy.m_pEnemyEntityCpnt = &m_Mirror;
        m_Enemy.Initialize();
    }
    ~TR5EnemyLevel()
    {
        // This body runs before the members are destroyed, so the enemy has let go of the mirror
        // by the time its own destructor runs, and the yellow pages no longer point at m_Manager
        // when it goes.
        m_Enemy.m_pEnemyEntityCpnt = nullptr;
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = nullptr;
    }
    IKGameManager* m_pSaved = nullptr;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // enemy goes before the mirror, component, group and manager it was given.
    CDefaultGameManager m_Manager;
    CKGrpR5Enemy m_Group;
    CKR5EnemyCpnt m_Cpnt;
    CLogMirror m_Mirror;
    TEnemy m_Enemy;
};
using SR5EnemyLevel = TR5EnemyLevel<>;
}  // namespace kr5enemy
