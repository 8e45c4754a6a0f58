// A squad (4, 24) and a fight zone (4, 95). A squad borrows enemy hooks from
// squad pools while awake, places them on its choreography's positions
// around a moving anchor, respawns them as they die and fires triggers; a
// zone wakes its squads while the leading hero is in its activation box and
// gives its enemies the area box they stay in. The squad's frame is split:
// CKGrpSquad.cpp (data, messages, accessors, states), _spawn.cpp (pools and
// counters), _place.cpp (anchor and placement).
#pragma once

#include <cstdint>

#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KSquad/KSquadArray.h"
#include "K/KBasic/CBBox.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKBaseGroup.h"

class CKChoreography;
class CKChoreoKey;
class CKGrpPoolSquad;
class IKGrpEnemy;
class IKGrpHero;
class IKHkHero;

class CKGrpSquad : public IKGroup<IKHkEnemy>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 24;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1540
    static constexpr uint32_t c_u32UpdatePriority = 0x80000013;
    static constexpr uint8_t c_u8MaxEntries = 5;
    static constexpr uint32_t c_u32GameStateKind = 19;
    static constexpr float c_fRespawnCoolDown = 3.0f;
    enum : unsigned short
    {
        eMsgChangeState = 0x0D00,
        eMsgConstrainedRespawn = 0x0D01,
        eMsgSpawnToMax = 0x0D02,
        eMsgSimulatedStartSpawn = 0x0D03,
        eMsgSleep = 0x0D04,
        eMsgWakeOrRecount = 0x0D05,
        eMsgGameState = 0x0200,
    };
    enum EOrientation : uint32_t
    {
        eOrientNone = 0,
        eOrientLeader = 1,
        eOrientPoint = 2,
        eOrientHook = 3,
        eOrientCamera = 4,
    };

    struct SState
    {
        CMatrix34* m_pAnchor = nullptr;  // owned
        uint8_t m_u8FollowLeader = 0;
        uint8_t m_u8FaceLeader = 0;
        uint8_t m_u8AutoSpawn = 0;
        uint32_t m_u32Orientation = eOrientNone;
        CVector3 m_vTargetPoint;
        IKHook* m_pTargetHook = nullptr;
        uint8_t m_u8MemberMode = 0;  // the enemy kinds read 2 as sleeping
        CKChoreography* m_pChoreography = nullptr;
    };
    struct SEntry
    {
        CKGrpPoolSquad* m_pPool = nullptr;  // null: spawns nothing
        uint8_t m_u8Component = 0;
        uint8_t m_u8Alive = 0;
        int16_t m_i16Total = 0;  // negative: no limit
        uint16_t m_u16Spawned = 0;
        uint8_t m_u8Requests = 0;
        uint8_t m_u8Threshold = 0;
        bool AtLimit() const { return m_i16Total >= 0 && m_u16Spawned >= uint16_t(m_i16Total); }
    };
    struct SRespawnPosition
    {
        CVector3 m_vPosition;
        CVector3 m_vDirection;
        uint8_t m_u8Mode = 0;  // bits 0-2 visibility, bits 3-7 respawn flag
        float m_fCoolDown = 0.0f;
    };
    struct SConstrainedRespawn
    {
        CVector3 m_vPosition;
        CVector3 m_vDirection;
        uint8_t m_u8Flag = 0;
        uint8_t m_u8Entry = 0;
        uint8_t m_u8Count = 0;
        uint8_t m_u8OwnPosition = 0;
    };

    CKGrpSquad();
    ~CKGrpSquad() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHkEnemy>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the lists forgotten, every matrix and array freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // Type 0 after the group's: states, entries, respawn positions,
    // constrained respawns, anchors, reserved words, the three starters. 0
    // when the file ends first, no state, more than 5 entries, or a
    // reference is of another kind (a state's choreography is required).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Asleep, start state 0, selection and queue capacity 5. 0 when a
    // state's choreography has no key or more than 16.
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool) override { m_u8StartState = 0; }
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 19: the start state (1), else 0
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override {}
    void Restart() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    void LifeAwaked() override;
    void LifeAsleeped() override;
    void Lock() override;    // the life's, then every member through the core manager
    void Unlock() override;
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }

    // States, anchor and placement (CKGrpSquad.cpp, _place.cpp).
    void ChangeToState(uint8_t a_u8State);  // out of range: ignored
    bool IsSquadEmpty() const;
    void ClearAllMemberPos();
    void Move();
    void UpdateMembersPos();
    void UpdateChoreoPos(IKHkEnemy* a_pEnemy);
    SState* GetCurrentState() const
    {
        return m_u8CurrentState < m_States.m_u32Count ? &m_States[m_u8CurrentState] : nullptr;
    }
    CKChoreoKey* GetCurrentKey() const;  // null without a key
    static IKGrpEnemy* GetGroupEnemy();
    static IKGrpHero* GetHeroGroup();  // the game manager's; null without one
    static IKHkHero* GetLeader();      // the first of the hero group's leaders; null without one
    bool IsAsleep() const { return (m_u32Flags & eLifeAsleep) != 0; }

    // Spawning (CKGrpSquad_spawn.cpp).
    void Spawn();
    void SimulatedStartSpawn();
    void SpawnToMax(uint32_t a_u32Entry);  // out of range: ignored
    void Respawn();
    void ComputeAutoRespawn();
    bool IsRespawnNeeded() const;
    void ResetRespawnRequest();
    void ResetMemberCount();
    // One enemy of the entry at the place; false asleep, at the limit, with
    // every position of the entry taken (unless a_bIgnorePositions), without
    // a hook, or without entries. A negative entry is drawn at random.
    bool ForcedSpawn(int a_iEntry, CVector3 const& a_vPosition, CVector3 const& a_vDirection, bool a_bIgnorePositions);
    // a_uCount more of the entry counted as spawned (held at the limit); an
    // entry out of range is drawn at random; nothing without entries.
    void ExtRemoveEnemyToSpawn(int a_iEntry, unsigned a_uCount);
    void Despawn();
    void DeSpawnOneEnemy(IKHkEnemy* a_pEnemy);
    void DespawnKilled();
    void ConstrainedRespawn(uint32_t a_u32Index);
    void UpdateConstrainedRespawn();
    void ComputeRespawnPosSelection();
    void FindRespawnPosition(IKHkEnemy* a_pEnemy);
    void FindSpawnPosition(IKHkEnemy* a_pEnemy);
    void ResetUsedCounterOnRespawnPos(float a_fDeltaTime);
    void ResetTo0UsedCounterOnRespawnPos();
    uint32_t ComputeNbOfEnemyPos(uint32_t a_u32Entry) const;
    uint32_t GetMemberNb(int a_iEntry) const;  // -1: every member
    IKHkEnemy* SpawnOneEnemy(uint32_t a_u32Entry);
    IKHkEnemy* MoveHookFromPool(uint32_t a_u32Entry);
    void MoveHookToPool(uint32_t a_u32Entry, IKHkEnemy* a_pEnemy);

    // Accessors.
    int GetEnemyNbAccessor(unsigned a_uEntry);
    int GetEnemyTotalNbAccessor(unsigned);
    int GetSpawnedEnemyNbAccessor(unsigned a_uEntry);
    int GetSpawnedEnemyTotalNbAccessor(unsigned);
    int GetMaxNbOfEnemyPosAccessor(unsigned a_uEntry);
    bool IsCurrentStateAccessor(unsigned a_uState);
    float GetLeaderSquadDistAccessor(unsigned);
    float GetAnchorLeaderDistAccessor(unsigned a_uAnchor);  // 0 out of range
    int GetNbEnemyToKillNbAccessor(unsigned a_uEntry);
    int GetNbEnemyToKillTotalNbAccessor(unsigned);
    int GetStartNbEnemyToSpawnAccessor(unsigned a_uEntry);
    int GetStartTotalNbEnemyToSpawnAccessor(unsigned);

    IKHkEnemy* FirstMember() const { return static_cast<IKHkEnemy*>(m_pFirstHook); }

    uint8_t m_u8StartState = 0;
    uint8_t m_u8CurrentState = 0;
    TKSquadArray<SState> m_States;
    uint8_t m_u8EntryCount = 0;
    SEntry m_aEntries[c_u8MaxEntries];
    TKSquadArray<SRespawnPosition> m_RespawnPositions;
    TKSquadArray<SConstrainedRespawn> m_ConstrainedRespawns;
    TKSquadArray<uint8_t> m_RespawnSelection;
    TKSquadArray<uint32_t> m_ConstrainedQueue;
    TKSquadArray<CVector3> m_Anchors;
    uint32_t m_u32Reserved = 0;
    CMatrix34* m_pAnchor = nullptr;  // owned
    uint32_t m_au32Reserved[3] = {0, 0, 0};
    CTriggerStarter m_SpawnTrigger;
    CTriggerStarter m_KillTrigger;
    CTriggerStarter m_EmptyTrigger;

private:
    // What the placement of every member of one frame shares.
    struct SPlaceContext
    {
        CKChoreoKey* m_pKey = nullptr;
        bool m_bFaceLeader = false;
        IKHkHero* m_pLeader = nullptr;
    };
    SPlaceContext PlaceContext() const;
    void PlaceMember(IKHkEnemy* a_pEnemy, SPlaceContext const& a_Context);
    void FreeMemory();
    bool IsEntry(uint32_t a_u32Entry) const { return a_u32Entry < m_u8EntryCount; }
    uint32_t QueuedCount(uint32_t a_u32Entry) const;
    // Spawns up to a_u32Count of the entry, placed fresh; the missing count
    // becomes requests when the pool runs dry.
    void SpawnEntry(uint32_t a_u32Entry, uint32_t a_u32Count);
    void FaceAnchorTowards(CVector3 const& a_vPoint);
};

class CKGrpFightZone : public IKGroup<IKHkEnemy>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 95;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 6084

    CKGrpFightZone();
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHkEnemy>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // forgets the member and child lists
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Type 0 after the group's: area centre and half-extent, activation
    // centre and half-extent, zone word (52 bytes).
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // 0, boxes unchanged, when the file ends first, a centre is not finite
    // or a half-extent is negative or not a finite number.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;                // the life's, then asleep
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override {}
    void Stop() override {}
    void Update(IKTime*) override {}
    void Restart() override {}
    void Pause() override {}
    void Resume() override {}
    void LifeAwaked() override;    // each squad woken, then spawned
    void LifeAsleeped() override;  // each squad put to sleep
    void Lock() override;
    void Unlock() override;

    bool IsActiveAccessor(unsigned);
    bool IsLeaderInAreaAccessor(unsigned);
    int GetTotalNbOfEnemyAccessor(unsigned);
    CKGrpSquad* FirstSquad() const;  // the first child that is a squad

    CBBox m_AreaBox;        // maximum corner first
    CBBox m_ActivationBox;
    uint32_t m_u32ZoneWord = 0;
};
