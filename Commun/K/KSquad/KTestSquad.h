// Test help of the squad classes: a world with a running life service, a
// game manager with a leader and an enemy group, a pool of test enemies,
// choreography keys built in memory, writers of the squad's, pool's, fight
// zone's, sector root's, choreography's and key's level data (also used by
// the malformed-input harness and the sample content), and
// starters that record their activation in compared data. Tests and the
// sample content only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KSquad/CKChoreography.h"
#include "Commun/K/KSquad/CKFightZoneSectorGrpRoot.h"
#include "Commun/K/KSquad/CKGrpPoolSquad.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceLife/CKServiceLife.h"
#include "SceneLib/src/LwTestHost.h"

namespace ksquadtest
{
using khero::Put;
using khero::PutValue;

// Counts the kills it is told about, by enemy type.
class CSquadGameManager : public IKCommonGameManager
{
public:
    unsigned GetPlayerClassIndent() override { return KMakeIdent(12, 97); }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 213); }
    void ExtAnEnemyHasBeenKilled(unsigned char a_u8Type) override { m_Kills.push_back(a_u8Type); }
    std::vector<unsigned> m_Kills;
};

class CSquadCamera : public CKSrvCamera
{
public:
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
};

// A starter listing one compared data of its own: its activation is bit 0
// of the data's event flags, which Take reads and clears.
struct SRecordingStarter
{
    CKComparedData m_Data;
    CKComparedData* m_apList[1] = {&m_Data};
    void Install(CTriggerStarter& a_rStarter)
    {
        a_rStarter.m_ppEvents = m_apList;
        a_rStarter.m_ui32Count = 1;
    }
    bool Take() { return m_Data.TakeEvent(); }
};

// The world: core manager, running life service, game manager with its
// enemy group and a hero group whose leader is m_Leader, and a camera.
struct SSquadWorld
{
    SSquadWorld()
    {
        m_Life.m_i32State = CKServiceLife::eRunning;
        m_World.m_Core.m_apRoots[1] = &m_Life;
        m_World.m_pPages->SetKGameManager(&m_Game);
        m_World.m_pPages->SetServiceCamera(&m_Camera);
        m_Game.m_apLevelObjects[0] = &m_EnemyGroup;
        m_Game.m_apLevelObjects[1] = &m_Heroes;
        m_apLeaders[0] = &m_Leader;
        m_Heroes.m_ppLeaders = m_apLeaders;
        m_EnemyGroup.Initialize(true);
    }
    ~SSquadWorld()
    {
        m_Heroes.m_ppLeaders = nullptr;
        m_Game.m_apLevelObjects[0] = nullptr;
        m_Game.m_apLevelObjects[1] = nullptr;
        m_World.m_pPages->SetServiceCamera(nullptr);
        m_World.m_pPages->SetKGameManager(nullptr);
        m_World.m_Core.m_apRoots[1] = nullptr;
    }
    void PlaceLeader(CVector3 const& a_v)
    {
        m_Leader.m_vPosition = a_v;
        m_Leader.m_vPositionOnGround = a_v;
    }
    void NoLeader() { m_apLeaders[0] = nullptr; }

    LwTestEngine m_Engine;  // the matrix pool
    CKTestWorld m_World;
    CKServiceLife m_Life;
    CSquadGameManager m_Game;
    CSquadCamera m_Camera;
    kenemy::CTestGrpEnemy m_EnemyGroup;
    khero::CTestHeroGroup m_Heroes;
    khero::CTestHero m_Leader;
    IKHkHero* m_apLeaders[2] = {nullptr, nullptr};
};

// The test enemy kind, recording the respawn flags it is given.
class CSquadEnemy : public kenemy::CTestHkEnemy
{
public:
    void RespawnPosition(CVector3 a_vPosition, CVector3 a_vDirection, unsigned char a_u8Flag) override
    {
        m_Flags.push_back(a_u8Flag);
        m_vDirectionGiven = a_vDirection;
        kenemy::CTestHkEnemy::RespawnPosition(a_vPosition, a_vDirection, a_u8Flag);
    }
    std::vector<unsigned> m_Flags;
    CVector3 m_vDirectionGiven;
};

// A pool of test enemies, each with its own leaf, sharing one component.
struct SSquadPool
{
    explicit SSquadPool(unsigned a_uCount) : m_Enemies(a_uCount), m_Leaves(a_uCount)
    {
        m_Cpnt.m_Move.m_Tuning.m_fRadius = 0.3f;
        m_Pool.m_Components.Add(&m_Cpnt);
        for (unsigned i = a_uCount; i-- > 0;)
        {
            m_Enemies[i].m_apRefs[1] = &m_Leaves[i];
            m_Leaves[i].m_ui32Flags |= CSGLeaf::eFlagHidden;
            m_Enemies[i].m_u32Flags |= eLifeAsleep;
            m_Enemies[i].m_u8EnemyType = uint8_t(i % 2);
            m_Pool.AddHookToList(&m_Enemies[i]);
        }
    }
    ~SSquadPool()
    {
        for (CSquadEnemy& e : m_Enemies)
        {
            e.m_apRefs[1] = nullptr;
            e.m_pNext = nullptr;
        }
        m_Pool.m_pFirstHook = nullptr;
    }
    unsigned InPool() const
    {
        unsigned n = 0;
        for (IKHook* p = m_Pool.m_pFirstHook; p; p = p->m_pNext)
        {
            ++n;
        }
        return n;
    }
    CKEnemyCpnt m_Cpnt;
    CKGrpPoolSquad m_Pool;
    std::vector<CSquadEnemy> m_Enemies;
    std::vector<CSGLeaf> m_Leaves;
};

struct SPos
{
    CVector3 m_vPoint;
    CVector3 m_vDirection{0, 0, 1};
    uint8_t m_u8Entry = 0;
    uint8_t m_u8Order = 0;
};

inline void FillKey(CKChoreoKey& a_rKey, std::vector<SPos> const& a_Positions, float a_fDuration, uint16_t a_u16Flags)
{
    a_rKey.m_Positions.Clear();
    for (SPos const& p : a_Positions)
    {
        SChoreoPosition c;
        c.m_vPoint = p.m_vPoint;
        c.m_vDirection = p.m_vDirection;
        c.m_u8Entry = p.m_u8Entry;
        c.m_u8Order = p.m_u8Order;
        a_rKey.m_Positions.Add(c);
    }
    a_rKey.m_fDuration = a_fDuration;
    a_rKey.m_u16Flags = a_u16Flags;
}

// The squad's level data after the group's basics; references raw.
struct SStateData
{
    CMatrix34 m_Anchor;
    uint8_t m_u8Follow = 0, m_u8Face = 0, m_u8Auto = 1;
    uint32_t m_u32Orientation = 0;
    CVector3 m_vTarget;
    IKSerializable* m_pTargetHook = nullptr;
    uint8_t m_u8MemberMode = 0;
    IKSerializable* m_pChoreography = nullptr;
    SStateData() { m_Anchor.right = {1, 0, 0}; m_Anchor.up = {0, 1, 0}; m_Anchor.at = {0, 0, 1}; }
};
struct SEntryData
{
    IKSerializable* m_pPool = nullptr;
    uint8_t m_u8Component = 0;
    int16_t m_i16Total = -1;
    uint8_t m_u8Threshold = 0;
};
struct SSquadData
{
    std::vector<SStateData> m_States;
    std::vector<SEntryData> m_Entries;
    std::vector<CKGrpSquad::SRespawnPosition> m_Respawns;
    std::vector<CKGrpSquad::SConstrainedRespawn> m_Constrained;
    std::vector<CVector3> m_Anchors;
    uint32_t m_u32StateCount = 0xFFFFFFFF;  // else what the count says
    int m_iEntryCount = -1;
    khero::SGroupLinks m_Links;  // its sector, parent zone and bundle
    uint32_t m_u32LifeFlags = 0;
};

inline bool WriteGroupBasics(IKFile* a_pFile)
{
    return khero::WriteGroupBasics(a_pFile, nullptr);
}

inline bool WriteSquadData(IKFile* a_pFile, SSquadData const& d)
{
    IKFile* const f = a_pFile;
    bool bOk = khero::WriteGroupBasics(f, nullptr, d.m_Links, d.m_u32LifeFlags) &&
               PutValue(f, d.m_u32StateCount != 0xFFFFFFFF ? d.m_u32StateCount : uint32_t(d.m_States.size()));
    for (SStateData const& s : d.m_States)
    {
        bOk = bOk && Put(f, &s.m_Anchor, 64) && PutValue(f, s.m_u8Follow) && PutValue(f, s.m_u8Face) &&
              PutValue(f, s.m_u8Auto) && PutValue(f, s.m_u32Orientation) && Put(f, &s.m_vTarget, 12) &&
              KWriteReference(f, s.m_pTargetHook) && PutValue(f, s.m_u8MemberMode) &&
              KWriteReference(f, s.m_pChoreography);
    }
    bOk = bOk && PutValue(f, uint8_t(d.m_iEntryCount >= 0 ? d.m_iEntryCount : int(d.m_Entries.size())));
    for (SEntryData const& e : d.m_Entries)
    {
        bOk = bOk && KWriteReference(f, e.m_pPool) && PutValue(f, e.m_u8Component) && PutValue(f, e.m_i16Total) &&
              PutValue(f, e.m_u8Threshold);
    }
    bOk = bOk && PutValue(f, uint32_t(d.m_Respawns.size()));
    for (auto const& r : d.m_Respawns)
    {
        bOk = bOk && Put(f, &r.m_vPosition, 12) && Put(f, &r.m_vDirection, 12) && PutValue(f, r.m_u8Mode);
    }
    bOk = bOk && PutValue(f, uint32_t(d.m_Constrained.size()));
    for (auto const& c : d.m_Constrained)
    {
        bOk = bOk && Put(f, &c.m_vPosition, 12) && Put(f, &c.m_vDirection, 12) && PutValue(f, c.m_u8Flag) &&
              PutValue(f, c.m_u8Entry) && PutValue(f, c.m_u8Count) && PutValue(f, c.m_u8OwnPosition);
    }
    bOk = bOk && PutValue(f, uint32_t(d.m_Anchors.size()));
    for (CVector3 const& a : d.m_Anchors)
    {
        bOk = bOk && Put(f, &a, 12);
    }
    for (int i = 0; i < 4; ++i)
    {
        bOk = bOk && PutValue(f, uint32_t(0xA0 + i));
    }
    for (int i = 0; i < 3; ++i)
    {
        bOk = bOk && PutValue(f, uint32_t(0));  // empty starters
    }
    return bOk;
}

// A fight zone's level data: its basics, its area box and activation box
// (each a centre, then half-extents) and its zone word.
struct SZoneData
{
    khero::SGroupLinks m_Links;  // its sector, root, bundle and first squad
    float m_afBoxes[12] = {0, 0, 0, 10, 3, 10, 0, 0, 0, 5, 2, 5};
    uint32_t m_u32Word = 0;
};

inline bool WriteFightZoneRecord(IKFile* a_pFile, SZoneData const& d)
{
    return khero::WriteGroupBasics(a_pFile, nullptr, d.m_Links) && Put(a_pFile, d.m_afBoxes, sizeof d.m_afBoxes) &&
           PutValue(a_pFile, d.m_u32Word);
}

// A sector's fight-zone root has the group's basics alone: its sector,
// parent, bundle and first zone.
inline bool WriteFightZoneRootRecord(IKFile* a_pFile, khero::SGroupLinks const& a_Links)
{
    return khero::WriteGroupBasics(a_pFile, nullptr, a_Links);
}

// A choreography key's level data: its positions, duration and flags.
inline bool WriteChoreoKeyRecord(IKFile* a_pFile, std::vector<SPos> const& a_Positions, float a_fDuration,
                                 uint16_t a_u16Flags)
{
    bool bOk = PutValue(a_pFile, uint32_t(a_Positions.size()));
    for (SPos const& p : a_Positions)
    {
        bOk = bOk && Put(a_pFile, &p.m_vPoint, 12) && Put(a_pFile, &p.m_vDirection, 12) &&
              PutValue(a_pFile, p.m_u8Entry) && PutValue(a_pFile, p.m_u8Order);
    }
    return bOk && PutValue(a_pFile, a_fDuration) && PutValue(a_pFile, a_u16Flags);
}

// A choreography's level data: the time spent in its current key, that key and its keys.
inline bool WriteChoreographyRecord(IKFile* a_pFile, float a_fElapsed, uint8_t a_u8Current,
                                    std::vector<IKSerializable*> const& a_Keys)
{
    bool bOk = PutValue(a_pFile, a_fElapsed) && PutValue(a_pFile, a_u8Current) &&
               PutValue(a_pFile, uint8_t(a_Keys.size()));
    for (IKSerializable* p : a_Keys)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

// The squad pool's level data after the group's basics: its components and its byte.
inline bool WritePoolRecord(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Cpnts, uint8_t a_u8Byte)
{
    bool bOk = PutValue(a_pFile, uint32_t(a_Cpnts.size()));
    for (IKSerializable* p : a_Cpnts)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk && PutValue(a_pFile, a_u8Byte);
}

inline std::vector<unsigned char> SquadFile(SSquadData const& d)
{
    CKTestMemFile f;
    WriteSquadData(&f, d);
    return f.m_Bytes;
}

inline int LoadFrom(IKSerializable& a_rObject, std::vector<unsigned char> const& a_Bytes)
{
    CKTestMemFile f(a_Bytes);
    return a_rObject.Load(&f, eSerializationLevel);
}

// A squad of one state with a one-key choreography over a pool: loaded,
// post-loaded, its starters recording.
struct SSquadRig
{
    explicit SSquadRig(unsigned a_uPool = 8) : m_Pool(a_uPool) { m_Choreo.m_apKeys[0] = &m_Key; m_Choreo.m_u8KeyCount = 1; }
    // The squad loaded from d (the state's choreography and the entries' pool
    // filled in when left null); 1 when loaded and post-loaded.
    int Load(SSquadData d)
    {
        for (SStateData& s : d.m_States)
        {
            s.m_pChoreography = s.m_pChoreography ? s.m_pChoreography : &m_Choreo;
        }
        for (SEntryData& e : d.m_Entries)
        {
            e.m_pPool = e.m_pPool ? e.m_pPool : &m_Pool.m_Pool;
        }
        int const iResult = LoadFrom(m_Squad, SquadFile(d)) == 1 && m_Squad.PostLoad(eSerializationLevel) == 1;
        m_Spawn.Install(m_Squad.m_SpawnTrigger);
        m_Kill.Install(m_Squad.m_KillTrigger);
        m_Empty.Install(m_Squad.m_EmptyTrigger);
        return iResult;
    }
    ~SSquadRig()
    {
        for (CTriggerStarter* p : {&m_Squad.m_SpawnTrigger, &m_Squad.m_KillTrigger, &m_Squad.m_EmptyTrigger})
        {
            p->m_ppEvents = nullptr;
            p->m_ui32Count = 0;
        }
        m_Squad.m_pFirstHook = nullptr;
    }
    void Wake() { m_W.m_World.m_Core.KAwakeGroup(&m_Squad, true); }
    void Sleep() { m_W.m_World.m_Core.KAwakeGroup(&m_Squad, false); }
    unsigned Members() const { return m_Squad.GetMemberNb(-1); }
    void Frame(float a_fDt = 0.1f)
    {
        m_Time.m_afDeltas[IKTime::eGame] = a_fDt;
        m_Squad.Update(&m_Time);
    }
    void Kill(IKHkEnemy* a_pEnemy, bool a_bKilled)  // what an enemy kind does as it dies
    {
        a_pEnemy->m_u32Flags |= IKHkEnemy::eLifeCleared08;
        if (a_bKilled)
        {
            a_pEnemy->m_u32Flags |= IKHkEnemy::eLifeKilled;
        }
        else
        {
            a_pEnemy->m_u32Flags &= ~uint32_t(IKHkEnemy::eLifeKilled);
        }
    }

    SSquadWorld m_W;
    SSquadPool m_Pool;
    CKChoreoKey m_Key;
    CKChoreography m_Choreo;
    CKGrpSquad m_Squad;
    SRecordingStarter m_Spawn, m_Kill, m_Empty;
    kil::CTestTime m_Time;
};
}  // namespace ksquadtest
