// The squad's data, level data, messages, accessors, states and frame.
#include "Commun/K/KSquad/CKGrpSquad.h"

#include <cmath>

#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKChoreography.h"
#include "Commun/K/KSquad/CKGrpPoolSquad.h"
#include "Commun/K/KSquad/KSquadUtil.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"

namespace
{
// The caller must have created the state's anchor matrix already, because it is dereferenced
// without a test.
bool SquadReadState(IKFile* a_pFile, CKGrpSquad::SState& a_rState)
{
    using ksquad::Read;
    float af[3];
    // The && chain runs left to right, so the order of the operands is the order of the fields in
    // the file, and moving one breaks the format. The first failed read ends the chain and leaves
    // the later fields at their defaults. The comma expression stores the target point and yields
    // true, so that the chain goes on.
    return a_rState.m_pAnchor->LoadMatrix(a_pFile) == 1 && Read(a_pFile, a_rState.m_u8FollowLeader) &&
           Read(a_pFile, a_rState.m_u8FaceLeader) && Read(a_pFile, a_rState.m_u8AutoSpawn) &&
           Read(a_pFile, a_rState.m_u32Orientation) && KFileReadExact(a_pFile, af, sizeof af) &&
           (a_rState.m_vTargetPoint = CVector3(af[0], af[1], af[2]), true) &&
           KReadTypedReference(a_pFile, a_rState.m_pTargetHook, eIdentIKHook) &&
           Read(a_pFile, a_rState.m_u8MemberMode) &&
           KReadReferenceOfKind(a_pFile, a_rState.m_pChoreography, CKChoreography::c_uIdent, true);
}

// All six floats are read before either output is written, so a short file leaves both vectors as
// they were.
bool SquadReadVectors(IKFile* a_pFile, CVector3& a_rvA, CVector3& a_rvB)
{
    float af[6];
    if (!KFileReadExact(a_pFile, af, sizeof af))
    {
        return false;
    }
    a_rvA = CVector3(af[0], af[1], af[2]);
    a_rvB = CVector3(af[3], af[4], af[5]);
    return true;
}

// A loaded array's count, checked against the bytes each element takes.
bool SquadReadCount(IKFile* a_pFile, uint32_t& a_ru32Count, uint32_t a_u32ElementBytes)
{
    // The product is taken in 64 bits because it could wrap in 32: a count of 0x40000000 at 92
    // bytes each would come out as 0 and pass for any file.
    return ksquad::Read(a_pFile, a_ru32Count) &&
           KFileHasBytesLeft(a_pFile, uint64_t(a_ru32Count) * a_u32ElementBytes);
}

// Height is left out: points 3 apart in x and 4 apart in z are 5 apart, whatever their y.
float SquadHorizontalDistance(CVector3 const& a_vA, CVector3 const& a_vB)
{
    float const dx = a_vA.x - a_vB.x;
    float const dz = a_vA.z - a_vB.z;
    return std::sqrt(dx * dx + dz * dz);
}

CKCoreManager* SquadCore()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
}
}  // namespace

CKGrpSquad::CKGrpSquad()
{
    // The constant has its top bit set, so as a signed value 0x80000013 becomes -2147483629.
    m_i32Priority = int32_t(c_u32UpdatePriority);
}

CKGrpSquad::~CKGrpSquad()
{
    FreeMemory();
}

// Shared by the destructor, Destroy, the start of Load and its failure paths, so it must bear
// being run twice: each matrix pointer is nulled once destroyed. The entries themselves stay in
// their fixed array, but with a count of 0 IsEntry refuses every index.
void CKGrpSquad::FreeMemory()
{
    // The states hold plain pointers to matrices they own, so these have to go before the array
    // that holds them.
    for (uint32_t s = 0; s < m_States.m_u32Count; ++s)
    {
        if (m_States[s].m_pAnchor)
        {
            CMatrix34::DestroyMatrix(m_States[s].m_pAnchor);
            m_States[s].m_pAnchor = nullptr;
        }
    }
    m_States.Free();
    if (m_pAnchor)
    {
        CMatrix34::DestroyMatrix(m_pAnchor);
        m_pAnchor = nullptr;
    }
    m_u8EntryCount = 0;
    m_RespawnPositions.Free();
    m_ConstrainedRespawns.Free();
    m_RespawnSelection.Free();
    m_ConstrainedQueue.Free();
    m_Anchors.Free();
}

void CKGrpSquad::Destroy()
{
    IKGroup<IKHkEnemy>::Destroy();
    FreeMemory();
}

// The choreographies and the squad itself are registered only outside a save pass, while the three
// triggers are passed on for every type.
int CKGrpSquad::RecursiveRegistration(ESerializationType a_eType)
{
    int const iResult = IKGroup<IKHkEnemy>::RecursiveRegistration(a_eType);
    if (!ksquad::SavePass(a_eType))
    {
        for (uint32_t s = 0; s < m_States.m_u32Count; ++s)
        {
            RecursiveRegisterObject(a_eType, m_States[s].m_pChoreography);
        }
        ksquad::RegisterForSaving(this, a_eType);
    }
    m_SpawnTrigger.RecursiveRegistration(a_eType);
    m_KillTrigger.RecursiveRegistration(a_eType);
    m_EmptyTrigger.RecursiveRegistration(a_eType);
    return iResult;
}

// Reads the level data in file order. Each failure after the group's part goes through FreeMemory
// and returns 0, so the squad is not left with some of its arrays filled.
int CKGrpSquad::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGroup<IKHkEnemy>::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    FreeMemory();
    using ksquad::Read;
    // A state takes 64 + 3 + 4 + 12 + 4 + 1 + 4 bytes at least.
    uint32_t u32States = 0;
    // At least one state is required, since the working anchor is built from m_States[0] further
    // down.
    if (!SquadReadCount(a_pFile, u32States, 92) || u32States == 0 || !m_States.AllocateForRead(u32States))
    {
        FreeMemory();
        return 0;
    }
    for (uint32_t s = 0; s < u32States; ++s)
    {
        SState state;
        state.m_pAnchor = CMatrix34::CreateMatrix();
        // The state is added before it is read so that FreeMemory finds its matrix if the read
        // fails. From here on the stored copy is the one to fill, not the local one.
        m_States.Add(state);
        if (!state.m_pAnchor || !SquadReadState(a_pFile, m_States[s]))
        {
            FreeMemory();
            return 0;
        }
    }
    m_u8CurrentState = 0;
    uint8_t u8Entries = 0;
    // The limit is tested before the loop because m_aEntries is a fixed array of c_u8MaxEntries.
    if (!Read(a_pFile, u8Entries) || u8Entries > c_u8MaxEntries)
    {
        FreeMemory();
        return 0;
    }
    for (uint8_t e = 0; e < u8Entries; ++e)
    {
        // Only the pool, component, total and threshold come from the file. The alive, spawned and
        // request counters start at 0 from the defaults of SEntry.
        SEntry entry;
        if (!KReadTypedReference(a_pFile, entry.m_pPool, CKGrpPoolSquad::c_uIdent) ||
            !Read(a_pFile, entry.m_u8Component) || !Read(a_pFile, entry.m_i16Total) ||
            !Read(a_pFile, entry.m_u8Threshold))
        {
            FreeMemory();
            return 0;
        }
        m_aEntries[e] = entry;
    }
    // Set only after every entry was read, so a failed load never exposes a partial list.
    m_u8EntryCount = u8Entries;
    uint32_t u32Count = 0;
    // An element takes 25 bytes: two vectors of 12 and the mode byte. The cool-down is not in the
    // file and starts at 0.
    if (!SquadReadCount(a_pFile, u32Count, 25) || !m_RespawnPositions.AllocateForRead(u32Count))
    {
        FreeMemory();
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        SRespawnPosition p;
        if (!SquadReadVectors(a_pFile, p.m_vPosition, p.m_vDirection) || !Read(a_pFile, p.m_u8Mode))
        {
            FreeMemory();
            return 0;
        }
        m_RespawnPositions.Add(p);
    }
    // An element takes 28 bytes: two vectors of 12 and four single bytes.
    if (!SquadReadCount(a_pFile, u32Count, 28) || !m_ConstrainedRespawns.AllocateForRead(u32Count))
    {
        FreeMemory();
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        SConstrainedRespawn c;
        if (!SquadReadVectors(a_pFile, c.m_vPosition, c.m_vDirection) || !Read(a_pFile, c.m_u8Flag) ||
            !Read(a_pFile, c.m_u8Entry) || !Read(a_pFile, c.m_u8Count) || !Read(a_pFile, c.m_u8OwnPosition))
        {
            FreeMemory();
            return 0;
        }
        m_ConstrainedRespawns.Add(c);
    }
    if (!SquadReadCount(a_pFile, u32Count, 12) || !m_Anchors.AllocateForRead(u32Count))
    {
        FreeMemory();
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        float af[3];
        if (!KFileReadExact(a_pFile, af, sizeof af))
        {
            FreeMemory();
            return 0;
        }
        m_Anchors.Add(CVector3(af[0], af[1], af[2]));
    }
    // The working anchor is a matrix of its own, as FreeMemory destroys it besides those of the
    // states. It starts from state 0, which matches m_u8CurrentState.
    m_pAnchor = CMatrix34::CreateMatrix(m_States[0].m_pAnchor);
    // The operands are again in file order: the reserved words, then the spawn, kill and empty
    // triggers.
    if (!m_pAnchor || !Read(a_pFile, m_u32Reserved) || !KFileReadExact(a_pFile, m_au32Reserved, sizeof m_au32Reserved) ||
        m_SpawnTrigger.Load(a_pFile, a_eType) != 1 || m_KillTrigger.Load(a_pFile, a_eType) != 1 ||
        m_EmptyTrigger.Load(a_pFile, a_eType) != 1)
    {
        FreeMemory();
        return 0;
    }
    return 1;
}

int CKGrpSquad::PostLoad(ESerializationType a_eType)
{
    if (IKGroup<IKHkEnemy>::PostLoad(a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Placement and ChangeToState read the current and the first key.
    for (uint32_t s = 0; s < m_States.m_u32Count; ++s)
    {
        CKChoreography const* pChoreo = m_States[s].m_pChoreography;
        // A missing choreography or a key count outside 1 to c_u8MaxKeys refuses the squad here,
        // so later code can rely on a first key.
        if (!pChoreo || pChoreo->m_u8KeyCount == 0 || pChoreo->m_u8KeyCount > CKChoreography::c_u8MaxKeys)
        {
            return 0;
        }
    }
    // The flag is set directly, so LifeAsleeped is not called from here and nothing is despawned.
    m_u32Flags |= eLifeAsleep;
    m_u8StartState = 0;
    // The capacity test keeps arrays that are already large enough when PostLoad runs again.
    if (m_RespawnSelection.m_u32Capacity < 5)
    {
        m_RespawnSelection.Allocate(5);
    }
    if (m_ConstrainedQueue.m_u32Capacity < 5)
    {
        m_ConstrainedQueue.Allocate(5);
    }
    return 1;
}

// Only stores the start state, which LifeAwaked and LifeAsleeped apply later. It returns 1 when
// the state is taken, whereas the same data sent as eMsgGameState returns 0 for success.
int CKGrpSquad::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateKind)
    {
        return 0;
    }
    m_u8StartState = uint8_t(a_pState->m_u32Value);
    return 1;
}

// Returns 0 for a message it handles, even if sleep or a null payload makes it do nothing. It
// returns 1 for an unknown message, for sleep while locked and for game state data that is null or
// of another kind. The payload type depends on the message: one byte for a state change, 32 bits
// for an entry or a respawn index.
unsigned CKGrpSquad::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    switch (a_u16Message)
    {
    // Unlike the spawning messages, this one also works while the squad is asleep.
    case eMsgChangeState:
        if (a_pData)
        {
            ChangeToState(*static_cast<uint8_t const*>(a_pData));
        }
        return 0;
    case eMsgConstrainedRespawn:
        if (!IsAsleep() && a_pData)
        {
            // The index is only queued here, and Update deals with the queue through
            // UpdateConstrainedRespawn. Until then QueuedCount includes it in the enemy numbers.
            m_ConstrainedQueue.Add(*static_cast<uint32_t const*>(a_pData));
        }
        return 0;
    case eMsgSpawnToMax:
        if (!IsAsleep() && a_pData)
        {
            SpawnToMax(*static_cast<uint32_t const*>(a_pData));
        }
        return 0;
    case eMsgSimulatedStartSpawn:
        if (!IsAsleep())
        {
            SimulatedStartSpawn();
        }
        return 0;
    case eMsgSleep:
        // A locked squad refuses to sleep and reports 1.
        if (m_u32Flags & eLifeLocked)
        {
            return 1;
        }
        if (CKCoreManager* pCore = SquadCore())
        {
            pCore->KAwakeGroup(this, false);
        }
        return 0;
    case eMsgWakeOrRecount:
        if (IsAsleep())
        {
            if (CKCoreManager* pCore = SquadCore())
            {
                pCore->KAwakeGroup(this, true);
            }
            return 0;
        }
        // An awake squad is recounted instead of woken. Both counters are set from the members it
        // has now, so earlier losses no longer count against the total: with a total of 10, 8
        // spawned and 3 members left, spawned becomes 3 and 7 can still come.
        ResetMemberCount();
        for (uint8_t e = 0; e < m_u8EntryCount; ++e)
        {
            uint32_t const u32Members = GetMemberNb(e);
            m_aEntries[e].m_u8Alive = uint8_t(u32Members);
            m_aEntries[e].m_u16Spawned = uint16_t(u32Members);
        }
        return 0;
    case eMsgGameState:
    {
        auto const* pState = static_cast<SApplyGameState const*>(a_pData);
        if (!pState || pState->m_u32Kind != c_u32GameStateKind)
        {
            return 1;
        }
        m_u8StartState = uint8_t(pState->m_u32Value);
        return 0;
    }
    default: return 1;
    }
}

// Offers the accessor that belongs to the requested id and returns 0, or returns 1 if the request
// is not for an accessor or the id is not listed. The ids have gaps, with 13, 15 and 19 answered
// by the default.
int CKGrpSquad::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (!pInfo)
    {
        return 1;
    }
    switch (pInfo->m_u32AccessorId)
    {
    case 7: pInfo->Offer<&CKGrpSquad::GetEnemyNbAccessor>(); return 0;
    case 8: pInfo->Offer<&CKGrpSquad::GetEnemyTotalNbAccessor>(); return 0;
    case 9: pInfo->Offer<&CKGrpSquad::GetSpawnedEnemyNbAccessor>(); return 0;
    case 10: pInfo->Offer<&CKGrpSquad::GetSpawnedEnemyTotalNbAccessor>(); return 0;
    case 11: pInfo->Offer<&CKGrpSquad::GetMaxNbOfEnemyPosAccessor>(); return 0;
    case 12: pInfo->Offer<&CKGrpSquad::IsCurrentStateAccessor>(); return 0;
    case 14: pInfo->Offer<&CKGrpSquad::GetLeaderSquadDistAccessor>(); return 0;
    case 16: pInfo->Offer<&CKGrpSquad::GetAnchorLeaderDistAccessor>(); return 0;
    case 17: pInfo->Offer<&CKGrpSquad::GetNbEnemyToKillNbAccessor>(); return 0;
    case 18: pInfo->Offer<&CKGrpSquad::GetNbEnemyToKillTotalNbAccessor>(); return 0;
    case 20: pInfo->Offer<&CKGrpSquad::GetStartNbEnemyToSpawnAccessor>(); return 0;
    case 21: pInfo->Offer<&CKGrpSquad::GetStartTotalNbEnemyToSpawnAccessor>(); return 0;
    default: return 1;
    }
}

// Sums the enemies that waiting constrained respawns will bring for one entry. An index queued
// twice counts twice, so a respawn of 3 queued two times gives 6. Indices past the loaded respawns
// are skipped.
uint32_t CKGrpSquad::QueuedCount(uint32_t a_u32Entry) const
{
    uint32_t u32Sum = 0;
    for (uint32_t q = 0; q < m_ConstrainedQueue.m_u32Count; ++q)
    {
        uint32_t const i = m_ConstrainedQueue[q];
        if (i < m_ConstrainedRespawns.m_u32Count && m_ConstrainedRespawns[i].m_u8Entry == a_u32Entry)
        {
            u32Sum += m_ConstrainedRespawns[i].m_u8Count;
        }
    }
    return u32Sum;
}

// Counts enemies that are due as well as those present: 4 alive, 1 requested and 3 queued give 8.
int CKGrpSquad::GetEnemyNbAccessor(unsigned a_uEntry)
{
    if (!IsEntry(a_uEntry))
    {
        return 0;
    }
    SEntry const& e = m_aEntries[a_uEntry];
    return int(e.m_u8Alive) + int(e.m_u8Requests) + int(QueuedCount(a_uEntry));
}

int CKGrpSquad::GetEnemyTotalNbAccessor(unsigned)
{
    int iSum = 0;
    for (uint8_t e = 0; e < m_u8EntryCount; ++e)
    {
        iSum += GetEnemyNbAccessor(e);
    }
    return iSum;
}

int CKGrpSquad::GetSpawnedEnemyNbAccessor(unsigned a_uEntry)
{
    return IsEntry(a_uEntry) ? int(m_aEntries[a_uEntry].m_u16Spawned) : 0;
}

int CKGrpSquad::GetSpawnedEnemyTotalNbAccessor(unsigned)
{
    int iSum = 0;
    for (uint8_t e = 0; e < m_u8EntryCount; ++e)
    {
        iSum += m_aEntries[e].m_u16Spawned;
    }
    return iSum;
}

int CKGrpSquad::GetMaxNbOfEnemyPosAccessor(unsigned a_uEntry)
{
    return IsEntry(a_uEntry) ? int(ComputeNbOfEnemyPos(a_uEntry)) : 0;
}

bool CKGrpSquad::IsCurrentStateAccessor(unsigned a_uState)
{
    // The first test matters when no states are loaded: the current state is then 0, and asking
    // for state 0 must still give false.
    return a_uState < m_States.m_u32Count && a_uState == m_u8CurrentState;
}

// Returns 0 as well when there is no leader or no anchor, so a caller can't read 0 as proof that
// the leader is near.
float CKGrpSquad::GetLeaderSquadDistAccessor(unsigned)
{
    IKHkHero* pLeader = GetLeader();
    return pLeader && m_pAnchor ? SquadHorizontalDistance(CVector3(m_pAnchor->pos), pLeader->ExtGetPosOnGround()) : 0.0f;
}

float CKGrpSquad::GetAnchorLeaderDistAccessor(unsigned a_uAnchor)
{
    IKHkHero* pLeader = GetLeader();
    if (!pLeader || a_uAnchor >= m_Anchors.m_u32Count)
    {
        return 0.0f;
    }
    return SquadHorizontalDistance(m_Anchors[a_uAnchor], pLeader->ExtGetPosOnGround());
}

// Adds those not yet spawned to those still alive: a total of 10 with 6 spawned and 2 alive leaves
// 4 + 2 = 6. An entry without a positive total has no such number and gives 0.
int CKGrpSquad::GetNbEnemyToKillNbAccessor(unsigned a_uEntry)
{
    if (!IsEntry(a_uEntry) || m_aEntries[a_uEntry].m_i16Total <= 0)
    {
        return 0;
    }
    SEntry const& e = m_aEntries[a_uEntry];
    return int(e.m_i16Total) + int(e.m_u8Alive) - int(e.m_u16Spawned);
}

int CKGrpSquad::GetNbEnemyToKillTotalNbAccessor(unsigned)
{
    int iSum = 0;
    for (uint8_t i = 0; i < m_u8EntryCount; ++i)
    {
        SEntry const& e = m_aEntries[i];
        // One entry without a positive total makes the whole answer 0, even after others were
        // summed: totals of 10 and -1 give 0, not 10.
        if (e.m_i16Total <= 0)
        {
            return 0;
        }
        iSum += int(e.m_i16Total) + int(e.m_u8Alive) - int(e.m_u16Spawned);
    }
    return iSum;
}

int CKGrpSquad::GetStartNbEnemyToSpawnAccessor(unsigned a_uEntry)
{
    return IsEntry(a_uEntry) && m_aEntries[a_uEntry].m_i16Total > 0 ? int(m_aEntries[a_uEntry].m_i16Total) : 0;
}

// Follows the same rule as the number left to kill: totals of 6 and 4 give 10, but 6 and -1 give
// 0.
int CKGrpSquad::GetStartTotalNbEnemyToSpawnAccessor(unsigned)
{
    int iSum = 0;
    for (uint8_t i = 0; i < m_u8EntryCount; ++i)
    {
        if (m_aEntries[i].m_i16Total <= 0)
        {
            return 0;
        }
        iSum += m_aEntries[i].m_i16Total;
    }
    return iSum;
}

// Asking for the current state is not ignored: it puts the anchor back, restarts the choreography
// and frees the places. LifeAwaked and LifeAsleeped use this to rewind the squad.
void CKGrpSquad::ChangeToState(uint8_t a_u8State)
{
    if (a_u8State >= m_States.m_u32Count)
    {
        return;
    }
    m_u8CurrentState = a_u8State;
    SState const& s = m_States[a_u8State];
    // The matrix contents are copied, not the pointer, so later changes to the working anchor
    // leave the state's own matrix intact for the next change.
    if (m_pAnchor && s.m_pAnchor)
    {
        *m_pAnchor = *s.m_pAnchor;
    }
    if (s.m_pChoreography)
    {
        s.m_pChoreography->Start();
    }
    // Place indices were handed out under the former state, so every member has to give its place
    // up.
    ClearAllMemberPos();
}

// Empty means finished, not just without members: each entry must also have spawned its whole
// total and have none alive. An entry with a negative total has no limit, so a squad that has one
// is never empty.
bool CKGrpSquad::IsSquadEmpty() const
{
    if (m_pFirstHook)
    {
        return false;
    }
    for (uint8_t i = 0; i < m_u8EntryCount; ++i)
    {
        SEntry const& e = m_aEntries[i];
        // The sign is tested before the cast, since -1 would turn into 65535 and look like a very
        // high total.
        if (e.m_i16Total < 0 || e.m_u16Spawned < uint16_t(e.m_i16Total) || e.m_u8Alive != 0)
        {
            return false;
        }
    }
    return true;
}

void CKGrpSquad::ClearAllMemberPos()
{
    for (IKHkEnemy* p = FirstMember(); p; p = static_cast<IKHkEnemy*>(p->m_pNext))
    {
        // -1 stands for no place, as 0 is a valid index.
        p->m_i32SquadPlaceIndex = -1;
    }
}

CKChoreoKey* CKGrpSquad::GetCurrentKey() const
{
    SState const* pState = GetCurrentState();
    return pState && pState->m_pChoreography ? pState->m_pChoreography->GetCurrentChoreoKey() : nullptr;
}

IKGrpEnemy* CKGrpSquad::GetGroupEnemy()
{
    // The class name is needed here: an unqualified call would find this same function and recurse
    // without end.
    return IKHkEnemy::GetGroupEnemy();
}

IKGrpHero* CKGrpSquad::GetHeroGroup()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    IKSerializable* pObject = pManager ? pManager->m_apLevelObjects[1] : nullptr;
    // The kind test makes the cast safe; it spares a search of the class
    // graph that every squad would pay each frame.
    return pObject && pObject->IsKindOfClass(IKGrpHero::c_uIdent) ? static_cast<IKGrpHero*>(pObject) : nullptr;
}

// Null can come from a missing group, a missing list or an empty first slot, so callers have to
// test the result.
IKHkHero* CKGrpSquad::GetLeader()
{
    IKGrpHero* pGroup = GetHeroGroup();
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    return ppLeaders ? ppLeaders[0] : nullptr;
}

// Runs one frame in a fixed order. Cool-downs and queued respawns come first, then the killed are
// removed before Respawn looks for replacements. Placement follows, so that enemies spawned in
// this frame are placed in it too. The test for an empty squad comes last, when the counters are
// final for the frame.
void CKGrpSquad::Update(IKTime* a_pTime)
{
    if (IsAsleep())
    {
        return;
    }
    // Without a time object the cool-downs get a step of 0, and the rest of the frame still runs.
    ResetUsedCounterOnRespawnPos(a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f);
    UpdateConstrainedRespawn();
    DespawnKilled();
    Respawn();
    // Tested after the spawning steps because they may have just added the first member. With no
    // members, neither the choreography nor the anchor advances.
    if (m_pFirstHook)
    {
        if (SState* pState = GetCurrentState(); pState && pState->m_pChoreography)
        {
            pState->m_pChoreography->Update(a_pTime);
        }
        Move();
        UpdateMembersPos();
    }
    if (IsSquadEmpty())
    {
        if (CKCoreManager* pCore = SquadCore())
        {
            // Sleep is requested before the trigger is fired. A sleeping squad leaves Update at
            // the top, so the trigger is not fired again on each later frame.
            pCore->KAwakeGroup(this, false);
        }
        m_EmptyTrigger.Activate();
    }
}

// The start state is applied again on waking, although falling asleep did so too, because
// SetGameState or a message may have changed it in between.
void CKGrpSquad::LifeAwaked()
{
    ResetTo0UsedCounterOnRespawnPos();
    ChangeToState(m_u8StartState);
    ResetMemberCount();
}

// The state is rewound while the members are still in the list, so ClearAllMemberPos reaches them
// before Despawn. Open requests are dropped last, so none carry over to the next waking.
void CKGrpSquad::LifeAsleeped()
{
    ChangeToState(m_u8StartState);
    Despawn();
    ResetRespawnRequest();
}

// The squad's own life is locked first, then each hook that is a member at this moment. Without a
// core manager only the first part happens.
void CKGrpSquad::Lock()
{
    IKGroup<IKHkEnemy>::Lock();
    if (CKCoreManager* pCore = SquadCore())
    {
        for (IKHook* p = m_pFirstHook; p; p = p->m_pNext)
        {
            pCore->KLockLife(p, true);
        }
    }
}

// Mirrors Lock in the same order, going through the members as they are now and not as they were
// when the lock was set.
void CKGrpSquad::Unlock()
{
    IKGroup<IKHkEnemy>::Unlock();
    if (CKCoreManager* pCore = SquadCore())
    {
        for (IKHook* p = m_pFirstHook; p; p = p->m_pNext)
        {
            pCore->KLockLife(p, false);
        }
    }
}

K_REGISTER_CLASS(CKGrpSquad, CKGrpSquad::c_uClassType, CKGrpSquad::c_uClassID, 1);
