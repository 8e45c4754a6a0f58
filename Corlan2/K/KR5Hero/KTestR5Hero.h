// Test doubles around the game's hero: a writer of the hero's own record
// (every value differs from its neighbours), a hero that logs the steps of
// its frame, a hero group handing out the hero's tables, enemies that can be
// stunned in an enemy group kept by a game manager, a lockable mechanism, and a host recording
// the achievement, the death calls, the hammer prompt and the screen's tints. Tests, the malformed-input harness and the benchmark only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace kr5hero
{
// What the writer puts in fields 1 to 89, and the dictionary reference.
struct SR5RecordData
{
    uint8_t m_au8Head[10] = {1, 0, 1, 1, 0, 1, 1, 0, 7, 9};
    float m_afImpulses[15] = {};
    SR5HeroEnemyHitProperties m_aHits[8] = {};
    float m_afPunch[10] = {};
    SR5HeroVibrationProperties m_aVibrations[8] = {};
    float m_afTuning[50] = {};
    uint8_t m_au8Bytes[14] = {};
    IKSerializable* m_pDictionary = nullptr;

    SR5RecordData()
    {
        for (int i = 0; i < 15; ++i)
        {
            m_afImpulses[i] = 1.5f + float(i);
        }
        for (int i = 0; i < 8; ++i)
        {
            m_aHits[i] = {20.0f + float(i), 40.0f + float(i), uint8_t(2 + i)};
            m_aVibrations[i] = {uint8_t(i & 1), uint8_t(100 + i), uint8_t(150 + i), 0.25f * float(i + 1)};
        }
        for (int i = 0; i < 10; ++i)
        {
            m_afPunch[i] = 0.5f + 0.125f * float(i);
        }
        for (int i = 0; i < 50; ++i)
        {
            m_afTuning[i] = 300.0f + float(i);
        }
        for (int i = 0; i < 14; ++i)
        {
            m_au8Bytes[i] = uint8_t(30 + 3 * i);
        }
    }
};

inline bool PutR5(IKFile* a_pFile, void const* a_pData, unsigned a_uSize)
{
    return a_pFile->Write(a_pData, a_uSize) == a_uSize;
}

// Fields 1 to 89, field by field as the file holds them.
inline bool WriteR5RecordFields(IKFile* a_pFile, SR5RecordData const& a_D)
{
    bool bOk = PutR5(a_pFile, a_D.m_au8Head, 10) && PutR5(a_pFile, a_D.m_afImpulses, 60);
    for (SR5HeroEnemyHitProperties const& hit : a_D.m_aHits)
    {
        bOk = bOk && PutR5(a_pFile, &hit.m_fKnockBack1, 4) && PutR5(a_pFile, &hit.m_fKnockBack2, 4) &&
              PutR5(a_pFile, &hit.m_u8Damage, 1);
    }
    bOk = bOk && PutR5(a_pFile, a_D.m_afPunch, 40);
    for (SR5HeroVibrationProperties const& v : a_D.m_aVibrations)
    {
        bOk = bOk && PutR5(a_pFile, &v.m_u8On, 1) && PutR5(a_pFile, &v.m_u8Motor1, 1) &&
              PutR5(a_pFile, &v.m_u8Motor2, 1) && PutR5(a_pFile, &v.m_fDuration, 4);
    }
    return bOk && PutR5(a_pFile, a_D.m_afTuning, 200) && PutR5(a_pFile, a_D.m_au8Bytes, 14);
}
// The size of fields 1 to 89 in the file.
inline constexpr unsigned c_uR5FieldsSize = 10 + 60 + 8 * 9 + 40 + 8 * 7 + 200 + 14;

// The embedded effect records (as empty descriptions save them, the shock
// waves with one key per curve, told apart by their durations: 10, 11, ... in
// file order, the quakes with keys of their own), then the dictionary
// reference.
inline bool WriteR5RecordTail(IKFile* a_pFile, SR5RecordData const& a_D)
{
    CKFireBallFxData fire;
    CKShockWaveFxData aWaves[5];
    CKCameraQuakeDatas aQuakes[2];
    CKExplosionFxData aExplosions[2];
    bool bOk = fire.Save(a_pFile, eSerializationLevel) == 1;
    float fDuration = 10.0f;
    for (CKShockWaveFxData& wave : aWaves)
    {
        wave.m_fDuration = fDuration;
        float const afKey[2] = {0.0f, fDuration};  // a wave's curves hold a key at least
        wave.m_Radius.SetKeys(afKey, 1);
        wave.m_Height.SetKeys(afKey, 1);
        wave.m_Alpha.SetKeys(afKey, 1);
        fDuration += 1.0f;
        bOk = bOk && wave.Save(a_pFile, eSerializationLevel) == 1;
    }
    for (int q = 0; q < 2; ++q)
    {
        // Quake q: q + 1 amplitude keys, one frequency key, its own scale.
        CKCameraQuakeDatas& quake = aQuakes[q];
        quake.m_u32NbAmplitudeKeys = uint32_t(q + 1);
        quake.m_pAmplitudeKeys = new CKCameraQuakeDatas::SKey[q + 1];
        for (int k = 0; k <= q; ++k)
        {
            quake.m_pAmplitudeKeys[k] = {0.5f * float(k + 1), 2.0f + float(q)};
        }
        quake.m_u32NbFrequencyKeys = 1;
        quake.m_pFrequencyKeys = new CKCameraQuakeDatas::SKey[1]{{1.0f, 8.0f + float(q)}};
        quake.m_fAmplitudeScale = 0.5f + float(q);
        bOk = bOk && quake.Save(a_pFile, eSerializationLevel) == 1;
    }
    for (CKExplosionFxData& explosion : aExplosions)
    {
        bOk = bOk && explosion.Save(a_pFile, eSerializationLevel) == 1;
    }
    return bOk && KWriteReference(a_pFile, a_D.m_pDictionary);
}

inline bool WriteR5Record(IKFile* a_pFile, SR5RecordData const& a_D)
{
    return WriteR5RecordFields(a_pFile, a_D) && WriteR5RecordTail(a_pFile, a_D);
}

// A hero whose frame steps log themselves, with the flag words at step 2.
class CTestR5Hero : public CKHkR5Hero
{
public:
    std::vector<std::string> m_Log;
    bool m_bLogSteps = false;
    void Log(std::string a_s)
    {
        if (m_bLogSteps)
        {
            m_Log.push_back(std::move(a_s));
        }
    }
    void UpdateDynamic(IKTime*) override
    {
        char sz[64];
        std::snprintf(sz, sizeof sz, "UpdateDynamic action=%08x fight=%08x", ui32ActionFlags, ui32FightFlags);
        Log(sz);
    }
    void UpdateFight(IKTime*) override { Log("UpdateFight"); }
    void VibrationManager(IKTime*) override { Log("VibrationManager"); }
    void CameraModeManager(IKTime* a_pTime) override { Log(a_pTime ? "CameraModeManager" : "CameraModeManager none"); }
    void TimeScaleManager(IKTime*) override { Log("TimeScaleManager"); }
    void KGLObjectVisibilityManager(IKTime*) override { Log("KGLObjectVisibilityManager"); }
    void IAManager(IKTime* a_pTime) override
    {
        Log("IAManager");
        CKHkR5Hero::IAManager(a_pTime);
    }
    void AnimationManager(IKTime* a_pTime) override
    {
        char sz[64];
        std::snprintf(sz, sizeof sz, "AnimationManager action=%08x fight=%08x", ui32ActionFlags, ui32FightFlags);
        Log(sz);
        CKHkR5Hero::AnimationManager(a_pTime);
    }
    void InitializeBoundings() override { Log("InitializeBoundings"); }
    void NotifyPunchLevel(unsigned a_uLevel, float a_fRatio) override
    {
        char sz[48];
        std::snprintf(sz, sizeof sz, "NotifyPunchLevel %u %g", a_uLevel, double(a_fRatio));
        Log(sz);
    }
    void PlayerTakeDeathDamage() override { Log("PlayerTakeDeathDamage"); }
    void ReportStun10Soldiers() override
    {
        Log("ReportStun10Soldiers");
        CKHkR5Hero::ReportStun10Soldiers();
    }
    // The base's real effect steps would fill the logs with shadow calls.
    void FxAndSoundManager(IKTime*) override {}
    void ActiveShadow(bool) override {}
    void LockFxAndSound() override { Log("LockFxAndSound"); }
};

// The plain test group answering the game hero's tables and their counts.
class CTestR5HeroGroup : public khero::CTestHeroGroup
{
public:
    CTestR5HeroGroup()
    {
        m_Counts.m_au8States[khero::eIA] = CKHkR5Hero::c_u8IAStateCount;
        m_Counts.m_au8States[khero::eFight] = CKHkR5Hero::c_u8FightStateCount;
        m_Counts.m_au8States[khero::eDynamics] = CKHkR5Hero::c_u8DynamicStateCount;
        m_Counts.m_au8States[khero::eAnim] = CKHkR5Hero::c_u8AnimStateCount;
    }
    SHeroIAStateProperties const* GetChildIAStateProperties() const override { return CKHkR5Hero::IAStateTable(); }
    SHeroFightStateProperties const* GetChildFightStateProperties() const override
    {
        return CKHkR5Hero::FightStateTable();
    }
    SHeroDynamicStateProperties const* GetChildDynamicStateProperties() const override
    {
        return CKHkR5Hero::DynamicStateTable();
    }
    SHeroAnimStateProperties const* GetChildAnimStateProperties() const override
    {
        return CKHkR5Hero::AnimStateTable();
    }
    uint16_t GetChildNumberOfAnims() const override { return 66; }
};

// A node with identity axes at the point, its world matrix brought up to
// date: the scene leaf an enemy's frame is read from.
inline void PlaceTestNode(CNode& a_rNode, CVector3 const& a_vAt)
{
    CMatrix34 m;
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.pos = {a_vAt.x, a_vAt.y, a_vAt.z};
    a_rNode.SetLocalMatrix(&m);
    a_rNode.UpdateSceneGraph(true);
}

// An enemy whose answers the test sets (stunned, punchable, shields, ...).
class CTestR5Enemy : public CKHkR5Enemy
{
public:
    bool m_bStone = false;
    bool m_bPunchable = true;
    bool m_bOnGround = true;
    bool m_bShield = false;
    bool m_bTopShield = false;
    bool m_bVulnerable = false;
    bool m_bStunable = false;
    bool m_bSlim = false;
    uint8_t m_u8HitPoints = 255;  // a hit of at least this damage is fatal
    uint8_t m_u8Finisher = 0;
    uint8_t m_u8ShieldStrength = 0;
    bool ExtIsInStoneState() const override { return m_bStone; }
    bool ExtIsPunchable() const override { return m_bPunchable; }
    bool ExtIsOnGround() const override { return m_bOnGround; }
    bool ExtHaveAShield() const override { return m_bShield; }
    bool ExtHaveATopShield() const override { return m_bTopShield; }
    bool ExtIsVulnerable() const override { return m_bVulnerable; }
    bool ExtIsStunable() const override { return m_bStunable; }
    bool ExtIsSlimAndOnGround() const override { return m_bSlim; }
    bool ExtIsNextHitFatal(uint8_t a_u8Damage) const override { return a_u8Damage >= m_u8HitPoints; }
    uint8_t ExtGetFinisherOffset() const override { return m_u8Finisher; }
    uint8_t ExtGetShieldStrength() const override { return m_u8ShieldStrength; }
};

// The enemy group with no per-type tables; its list is the test's.
class CTestR5EnemyGroup : public CKGrpR5Enemy
{
public:
    unsigned GetNumberOfPool() const override { return 0; }
    unsigned GetEnemyClassIdent(uint8_t) const override { return 0; }
    unsigned GetEnemyCpntClassIdent(uint8_t) const override { return 0; }
    unsigned GetNumberOfAnimation(uint8_t) const override { return 0; }
    unsigned GetNumberOfSound(uint8_t) const override { return 0; }
    unsigned GetNumberOfHotSpots(uint8_t) const override { return 0; }
    unsigned GetNumberOfBoundings(uint8_t) const override { return 0; }
    unsigned GetNumberOfBoundingsProj(uint8_t) const override { return 0; }
    unsigned GetNumberOfObjects(uint8_t) const override { return 0; }
    unsigned GetNumberOfGrounds(uint8_t) const override { return 0; }
    unsigned GetNumberOfParticles(uint8_t) const override { return 0; }
    unsigned GetNumberOfTrails(uint8_t) const override { return 0; }
    unsigned GetNumberOfFogBox(uint8_t) const override { return 0; }
    unsigned GetNumberOfBVType() const override { return 0; }
    unsigned GetNumberOfBVByType(uint8_t, uint8_t) const override { return 0; }
    unsigned GetIndexOfBVByType(uint8_t, uint8_t) const override { return 0; }
    unsigned GetNumberOfBehavior() const override { return 0; }
    unsigned GetNumberOfRespawnFlag() const override { return 0; }
    unsigned GetNbBitForRespawnFlag() const override { return 0; }
    // The list the test hands it (ended by null); not owned.
    void SetList(IKHkEnemy** a_ppList) { m_ppSpawned = a_ppList; }
    ~CTestR5EnemyGroup() override { m_ppSpawned = nullptr; }
    void Destroy() override { m_ppSpawned = nullptr; }
};

// A host that records the achievement and answers a settings record per
// hero, installed for its lifetime over the one before it.
class CR5HeroHost : public IKMirrorEntityHost
{
public:
    CR5HeroHost() : m_pSaved(IKMirrorEntityHost::Get()) { Install(this); }
    ~CR5HeroHost() override { Install(m_pSaved); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    void SetAchievementStun10Soldiers() override { ++m_uAchievements; }
    void OnPlayerDeath() override { ++m_uDeaths; }
    void FadeOutPlayerDeath() override { ++m_uDeathFadeOuts; }
    unsigned GetProfileWhipLimit() override { return m_uWhipLimit; }
    void IncSoldierLaunched() override { ++m_uLaunched; }
    void PlaySpamInputForPotionCombo() override { ++m_uPrompts; }
    void StopSpamInputForPotionCombo() override { ++m_uPromptsHidden; }
    void UpdateScreenColorization(CColor a_Color) override { m_Tints.push_back(a_Color); }
    unsigned GetCurrentDifficultyLvl() override { return m_uDifficulty; }
    unsigned GetHighestFuryLevel() override { return m_uHighestFury; }
    unsigned GetFuryTimeMultiplier() override { return m_uFuryMultiplier; }
    bool HasHeroSkill(unsigned a_uSkill) override { return a_uSkill < 32 && (m_u32Skills >> a_uSkill) & 1u; }
    float GetProfileDiveShootBoost() override { return m_fDiveShootBoost; }
    SKMirrorEntitySettings const* GetHeroEntitySettings(unsigned a_uHero) override
    {
        return a_uHero < 3 ? reinterpret_cast<SKMirrorEntitySettings const*>(&m_au8Settings[a_uHero]) : nullptr;
    }

    IKMirrorEntityHost* m_pSaved;
    unsigned m_uAchievements = 0;
    unsigned m_uDeaths = 0;
    unsigned m_uDeathFadeOuts = 0;
    unsigned m_uWhipLimit = 3;
    unsigned m_uLaunched = 0;
    unsigned m_uPrompts = 0;
    unsigned m_uPromptsHidden = 0;
    std::vector<CColor> m_Tints;
    unsigned m_uDifficulty = 1;
    unsigned m_uHighestFury = 3;
    unsigned m_uFuryMultiplier = 1;
    uint32_t m_u32Skills = 0;  // bit per profile skill
    float m_fDiveShootBoost = 1.3f;
    uint8_t m_au8Settings[3] = {};
};

// A lockable mechanism answering its rank, its node at a place of its own.
class CLockMeca : public kmeca::CTestMeca
{
public:
    explicit CLockMeca(int32_t a_i32Rank, CVector3 const& a_vAt) : m_i32Rank(a_i32Rank)
    {
        CMatrix34 m;
        m.pos = {a_vAt.x, a_vAt.y, a_vAt.z};
        m_Node.SetLocalMatrix(&m);
        m_apRefs[1] = &m_Node;
    }
    ~CLockMeca() override { m_apRefs[1] = nullptr; }
    int32_t ExtIsLockable(CVector3 const*) const override { return m_i32Rank; }
    int32_t m_i32Rank;
    CNode m_Node;
};

// A game manager holding the enemy group as its first level object, made
// current for its lifetime.
struct SR5EnemyLevel
{
    SR5EnemyLevel()
    {
        m_pSaved = g_pYellowPages->GetKGameManager();
        m_Manager.m_apLevelObjects[0] = &m_Group;
        g_pYellowPages->SetKGameManager(&m_Manager);
        m_Group.SetList(m_apList);
    }
    ~SR5EnemyLevel()
    {
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = nullptr;
    }
    // The first a_uCount enemies listed, a_uStunned of them stunned.
    void List(unsigned a_uCount, unsigned a_uStunned)
    {
        for (unsigned i = 0; i < 12; ++i)
        {
            m_aEnemies[i].m_bStone = i < a_uStunned;
            m_apList[i] = i < a_uCount ? &m_aEnemies[i] : nullptr;
        }
        m_apList[12] = nullptr;
    }
    IKGameManager* m_pSaved = nullptr;
    CDefaultGameManager m_Manager;
    CTestR5EnemyGroup m_Group;
    CTestR5Enemy m_aEnemies[12];
    IKHkEnemy* m_apList[13] = {};
};
}  // namespace kr5hero
