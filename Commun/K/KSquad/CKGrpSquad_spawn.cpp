// The squad's members come and go: borrowed from and returned to the pools,
// counted per entry, respawned where the camera does not see them.
#include <cmath>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KSquad/CKChoreography.h"
#include "Commun/K/KSquad/CKGrpPoolSquad.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/KSquad/KSquadMaths.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

namespace
{
// Moves enemies between the squad and its entries' pools, and keeps for each entry the number
// alive, the number spawned so far and the requests still to serve. Spawn and SimulatedStartSpawn
// fill the choreography's positions at once, while SpawnToMax and ComputeAutoRespawn only raise
// requests, which Respawn serves at the respawn positions. SpawnOneEnemy and DeSpawnOneEnemy do
// the transfer but leave the counters to their callers. ComputeRespawnPosSelection has to run
// before FindRespawnPosition, which chooses from the selection it leaves. DespawnKilled handles a
// death in two calls: it is counted in the first, and the member returns to its pool in the
// second.
CKCoreManager* SpawnCore()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
}

// (r x n) >> 16 with r the low 16 bits of a random number.
uint32_t SpawnRandomIndex(uint32_t a_u32Count)
{
    // The result stays below the count: for 3, r = 0x8000 gives 1 and r = 0xFFFF gives 2. A count
    // of 0 gives 0, which is no valid index, so callers rule out empty lists first.
    return ((KRand() & 0xFFFFu) * a_u32Count) >> 16;
}

void SpawnShowNode(IKHkEnemy* a_pEnemy, bool a_bShow)
{
    if (CSGLeaf* pLeaf = a_pEnemy->GetSceneLeaf())
    {
        pLeaf->m_ui32Flags = a_bShow ? (pLeaf->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden))
                                     : (pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden);
    }
}
}  // namespace

// Counts the entry's positions whether occupied or not, which makes it the number of members the
// key wants. Without a key it is 0.
uint32_t CKGrpSquad::ComputeNbOfEnemyPos(uint32_t a_u32Entry) const
{
    CKChoreoKey const* pKey = GetCurrentKey();
    uint32_t u32Count = 0;
    for (uint32_t i = 0; pKey && i < pKey->m_Positions.m_u32Count; ++i)
    {
        u32Count += pKey->m_Positions[i].m_u8Entry == a_u32Entry ? 1 : 0;
    }
    return u32Count;
}

// A negative entry counts every member. This walks the list, so it includes dead members that
// m_u8Alive no longer counts but that have not yet left.
uint32_t CKGrpSquad::GetMemberNb(int a_iEntry) const
{
    uint32_t u32Count = 0;
    for (IKHkEnemy const* p = FirstMember(); p; p = static_cast<IKHkEnemy const*>(p->m_pNext))
    {
        u32Count += a_iEntry < 0 || p->m_u8PoolIndex == a_iEntry ? 1 : 0;
    }
    return u32Count;
}

IKHkEnemy* CKGrpSquad::MoveHookFromPool(uint32_t a_u32Entry)
{
    CKGrpPoolSquad* pPool = IsEntry(a_u32Entry) ? m_aEntries[a_u32Entry].m_pPool : nullptr;
    IKHkEnemy* pEnemy = pPool ? KReferenceOfKind<IKHkEnemy>(pPool->m_pFirstHook, IKHkEnemy::c_uIdent) : nullptr;
    CKCoreManager* pCore = SpawnCore();
    // A wrong entry, an empty pool or a missing core manager ends here, before the hook has been
    // touched.
    if (!pEnemy || !pCore)
    {
        return nullptr;
    }
    // Called while the hook is still in the pool's group; it is woken only once it belongs to the
    // squad.
    pEnemy->OnPreSpawn();
    if (!pCore->KChangeHookGroup(pEnemy, this, pPool, nullptr))
    {
        return nullptr;
    }
    pCore->KAwakeHook(pEnemy, true, this);
    return pEnemy;
}

IKHkEnemy* CKGrpSquad::SpawnOneEnemy(uint32_t a_u32Entry)
{
    IKHkEnemy* pEnemy = MoveHookFromPool(a_u32Entry);
    if (!pEnemy)
    {
        return nullptr;
    }
    // A hook was obtained, so the entry is valid and its pool is not null.
    SEntry const& e = m_aEntries[a_u32Entry];
    pEnemy->m_pEnemyCpnt = e.m_pPool->EntryComponent(e.m_u8Component);
    pEnemy->m_u8PoolIndex = uint8_t(a_u32Entry);
    // An index left from an earlier life would make PlaceMember free a position this member does
    // not hold.
    pEnemy->m_i32SquadPlaceIndex = -1;
    // Move mode 1 holds until PlaceMember writes the key's own.
    pEnemy->m_u32SquadFlags = (pEnemy->m_u32SquadFlags & ~3u) | 1u;
    pEnemy->m_pSquad = this;
    SpawnShowNode(pEnemy, true);
    pEnemy->OnPostSpawn();
    return pEnemy;
}

void CKGrpSquad::MoveHookToPool(uint32_t a_u32Entry, IKHkEnemy* a_pEnemy)
{
    a_pEnemy->OnPreDespawn();
    CKGrpPoolSquad* pPool = IsEntry(a_u32Entry) ? m_aEntries[a_u32Entry].m_pPool : nullptr;
    CKCoreManager* pCore = SpawnCore();
    // In the pool's group the hook is put to sleep, the reverse of MoveHookFromPool.
    if (pCore && pPool && pCore->KChangeHookGroup(a_pEnemy, pPool, this, nullptr))
    {
        pCore->KAwakeHook(a_pEnemy, false, pPool);
    }
    else if (pCore)
    {
        // No pool to go back to: it leaves the squad all the same.
        pCore->KRemoveHookFromGroupForced(a_pEnemy, this);
    }
}

void CKGrpSquad::DeSpawnOneEnemy(IKHkEnemy* a_pEnemy)
{
    // The lock count and flag came down from the squad; kept, they would follow the hook into the
    // pool.
    a_pEnemy->m_i32LockCount = 0;
    a_pEnemy->m_u32Flags &= ~uint32_t(eLifeLocked);
    CKChoreoKey* pKey = GetCurrentKey();
    int32_t const i = a_pEnemy->m_i32SquadPlaceIndex;
    // The position is freed while the index still refers to it, so that another member can claim
    // it.
    if (pKey && i >= 0 && uint32_t(i) < pKey->m_Positions.m_u32Count)
    {
        pKey->m_Positions[uint32_t(i)].m_u8Occupied = 0;
    }
    // The entry is read from the member here, before its links to the squad are cut below.
    MoveHookToPool(a_pEnemy->m_u8PoolIndex, a_pEnemy);
    a_pEnemy->m_pEnemyCpnt = nullptr;
    a_pEnemy->m_pSquad = nullptr;
    a_pEnemy->SetKilled(true);
    SpawnShowNode(a_pEnemy, false);
    a_pEnemy->OnPostDespawn();
}

void CKGrpSquad::Despawn()
{
    for (IKHkEnemy* p = FirstMember(); p;)
    {
        // Read before the despawn, which takes p out of this list.
        IKHkEnemy* const pNext = static_cast<IKHkEnemy*>(p->m_pNext);
        uint8_t const u8Entry = p->m_u8PoolIndex;
        DeSpawnOneEnemy(p);
        // The counter is a byte: taking one from 0 would give 255.
        if (IsEntry(u8Entry) && m_aEntries[u8Entry].m_u8Alive)
        {
            --m_aEntries[u8Entry].m_u8Alive;
        }
        p = pNext;
    }
}

void CKGrpSquad::FindSpawnPosition(IKHkEnemy* a_pEnemy)
{
    // Placement has to come first: it fills the m_SquadPlace that the next line reads.
    UpdateChoreoPos(a_pEnemy);
    a_pEnemy->RespawnPosition(a_pEnemy->m_SquadPlace.m_vTarget, a_pEnemy->m_SquadPlace.m_vDirection, 0);
}

void CKGrpSquad::SpawnEntry(uint32_t a_u32Entry, uint32_t a_u32Count)
{
    SEntry& e = m_aEntries[a_u32Entry];
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        // At the limit pending requests could not be served, so they are dropped.
        if (e.AtLimit())
        {
            e.m_u8Requests = 0;
            return;
        }
        IKHkEnemy* pEnemy = SpawnOneEnemy(a_u32Entry);
        if (!pEnemy)
        {
            // What could not be spawned becomes requests: 4 wanted from a pool of 2 fails at i = 2
            // and leaves 2 for Respawn.
            e.m_u8Requests = uint8_t(e.m_u8Requests + (a_u32Count - i));
            return;
        }
        FindSpawnPosition(pEnemy);
        ++e.m_u16Spawned;
        ++e.m_u8Alive;
    }
}

void CKGrpSquad::Spawn()
{
    // The trigger fires even when the state does not spawn by itself.
    m_SpawnTrigger.Activate();
    SState const* pState = GetCurrentState();
    if (!pState || !pState->m_u8AutoSpawn)
    {
        return;
    }
    for (uint8_t e = 0; e < m_u8EntryCount; ++e)
    {
        // Asks for one member per position without deducting those already alive, unlike
        // SimulatedStartSpawn.
        SpawnEntry(e, ComputeNbOfEnemyPos(e));
    }
}

void CKGrpSquad::SimulatedStartSpawn()
{
    for (uint8_t e = 0; e < m_u8EntryCount; ++e)
    {
        uint32_t const n = ComputeNbOfEnemyPos(e);
        // Checked first because the difference is unsigned and would wrap when more are alive than
        // the key wants.
        if (n > m_aEntries[e].m_u8Alive)
        {
            SpawnEntry(e, n - m_aEntries[e].m_u8Alive);
        }
    }
}

void CKGrpSquad::SpawnToMax(uint32_t a_u32Entry)
{
    if (!IsEntry(a_u32Entry))
    {
        return;
    }
    SEntry& e = m_aEntries[a_u32Entry];
    uint32_t const n = ComputeNbOfEnemyPos(a_u32Entry);
    // Requests are replaced, not added to: with 4 positions, 1 alive and 1 requested, they become
    // 3, for a total of 4. With 3 already requested nothing changes.
    if (n > uint32_t(e.m_u8Alive) + e.m_u8Requests)
    {
        e.m_u8Requests = uint8_t(n - e.m_u8Alive);
    }
}

void CKGrpSquad::ComputeAutoRespawn()
{
    for (uint8_t i = 0; i < m_u8EntryCount; ++i)
    {
        SEntry& e = m_aEntries[i];
        // A negative total means no limit. Pending requests count as spawned here, so an entry
        // whose limit they will use up asks for no more.
        if (e.m_i16Total >= 0 && int(e.m_u16Spawned) + e.m_u8Requests >= e.m_i16Total)
        {
            continue;
        }
        // Refilling waits until few enough are left, then goes up to the full count. With 5
        // positions and a threshold of 2, 3 alive request nothing and 2 alive request 3.
        if (int(e.m_u8Alive) + e.m_u8Requests > e.m_u8Threshold)
        {
            continue;
        }
        uint32_t const n = ComputeNbOfEnemyPos(i);
        if (n > uint32_t(e.m_u8Alive) + e.m_u8Requests)
        {
            // This can exceed what the limit still allows; Respawn stops at the limit and drops
            // the rest.
            e.m_u8Requests = uint8_t(n - e.m_u8Alive);
        }
    }
}

bool CKGrpSquad::IsRespawnNeeded() const
{
    for (uint8_t i = 0; i < m_u8EntryCount; ++i)
    {
        if (m_aEntries[i].m_u8Requests)
        {
            return true;
        }
    }
    return false;
}

void CKGrpSquad::ResetRespawnRequest()
{
    // Covers the whole array, including records past m_u8EntryCount.
    for (SEntry& e : m_aEntries)
    {
        e.m_u8Requests = 0;
    }
}

void CKGrpSquad::ResetMemberCount()
{
    // Only the counters are cleared; the members stay in the list. With m_u16Spawned back at 0, an
    // entry's limit starts afresh.
    for (SEntry& e : m_aEntries)
    {
        e.m_u8Alive = 0;
        e.m_u16Spawned = 0;
        e.m_u8Requests = 0;
    }
}

void CKGrpSquad::Respawn()
{
    SState const* pState = GetCurrentState();
    // Only new automatic requests depend on the state; those already pending are served either
    // way.
    if (pState && pState->m_u8AutoSpawn)
    {
        ComputeAutoRespawn();
    }
    if (!IsRespawnNeeded())
    {
        return;
    }
    // One selection serves all entries of this call; the cool-downs added by FindRespawnPosition
    // spread the members over it.
    ComputeRespawnPosSelection();
    for (uint8_t i = 0; i < m_u8EntryCount; ++i)
    {
        SEntry& e = m_aEntries[i];
        // Runs on a copy, since m_u8Requests goes down as members arrive.
        for (uint32_t r = e.m_u8Requests; r > 0; --r)
        {
            if (e.AtLimit())
            {
                e.m_u8Requests = 0;
                break;
            }
            IKHkEnemy* pEnemy = SpawnOneEnemy(i);
            // The requests left stay for a later call, and the next entry still gets its turn, as
            // it may use another pool.
            if (!pEnemy)
            {
                break;
            }
            FindRespawnPosition(pEnemy);
            --e.m_u8Requests;
            ++e.m_u16Spawned;
            ++e.m_u8Alive;
        }
    }
}

void CKGrpSquad::ComputeRespawnPosSelection()
{
    m_RespawnSelection.Clear();
    uint32_t const n = m_RespawnPositions.m_u32Count;
    if (n == 0)
    {
        return;
    }
    using namespace ksquad;
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CVector3 const vCamera = pCamera ? pCamera->m_vCurrentPosition : g_nullVector;
    CVector3 const vView = pCamera ? Normalized(Sub(pCamera->m_vFinalTarget, vCamera)) : CVector3(0, 0, 1);
    float const fFov = pCamera ? pCamera->m_fFinalFieldOfView : 70.0f;
    // The cosine of half a cone 1.5 times as wide as the field of view, with degrees turned into
    // radians: 70 gives a 105 degree cone, a half-angle of 52.5 and c of about 0.61.
    float const c = std::cos(fFov * 1.5f * 0.01745329f * 0.5f);
    // Room for every position first: the loop then writes through locals
    // (a byte store may alias any field, which would reload them all).
    while (m_RespawnSelection.m_u32Capacity < n)
    {
        // Returning with an empty selection makes FindRespawnPosition fall back on the
        // choreography's positions.
        if (!m_RespawnSelection.Grow())
        {
            return;
        }
    }
    uint8_t* const pSelection = m_RespawnSelection.m_pData;
    SRespawnPosition const* const pPositions = m_RespawnPositions.m_pData;
    uint32_t u32Selected = 0;
    // The start is random because FindRespawnPosition settles ties by order in the selection; a
    // fixed start would favour the same positions.
    uint32_t i = SpawnRandomIndex(n);
    for (uint32_t k = 0; k < n; ++k, i = i + 1 == n ? 0 : i + 1)
    {
        SRespawnPosition const& p = pPositions[i];
        CVector3 const vTo = Sub(p.m_vPosition, vCamera);
        float const d = std::sqrt(Dot(vTo, vTo));
        // D = vTo / d (null when the position is the camera's): its two dot products.
        float const fInverse = d > 0.0f ? 1.0f / d : 0.0f;
        float const a = Dot(vTo, vView) * fInverse;
        float const f = Dot(vTo, p.m_vDirection) * fInverse;
        // a is the cosine of the angle off the view axis, so a smaller value lies outside the
        // cone. A position right at the camera has a = 0 and counts as outside as long as the
        // field of view is below 120.
        bool const bOutside = a < c;
        // Inside the cone, more than 2.5 away and looking back at the camera: f is near -1 when
        // the position's direction points straight at it.
        bool const bFacing = d > 2.5f && f < -0.7f && a >= c;
        bool bSelected = false;
        // The low three bits are the mode. Modes 5 to 7 are not selected here and are reached only
        // through the fallback below.
        switch (p.m_u8Mode & 7u)
        {
        case 0: bSelected = true; break;
        case 1: bSelected = bOutside; break;
        case 2: bSelected = bFacing; break;
        case 3: bSelected = bOutside || bFacing; break;
        case 4: bSelected = a > c; break;
        default: break;
        }
        if (bSelected)
        {
            // Indices are stored as bytes, which limits the list to 256 positions.
            pSelection[u32Selected++] = uint8_t(i);
        }
    }
    // The loop wrote straight into the data, so the count has to be set before anything reads the
    // selection.
    m_RespawnSelection.m_u32Count = u32Selected;
    // With nothing selected every position is allowed, again from a random start: for 3 positions
    // and a start of 2 the order is 2, 0, 1.
    if (m_RespawnSelection.m_u32Count == 0)
    {
        uint32_t const u32From = SpawnRandomIndex(n);
        for (uint32_t k = 0; k < n; ++k)
        {
            m_RespawnSelection.Add(uint8_t((u32From + k) % n));
        }
    }
}

void CKGrpSquad::FindRespawnPosition(IKHkEnemy* a_pEnemy)
{
    if (m_RespawnSelection.m_u32Count == 0)
    {
        FindSpawnPosition(a_pEnemy);
        return;
    }
    uint32_t u32Best = m_RespawnSelection[0];
    for (uint32_t k = 1; k < m_RespawnSelection.m_u32Count; ++k)
    {
        uint32_t const i = m_RespawnSelection[k];
        // Strictly lower, so on equal cool-downs the earliest in the selection stays.
        if (m_RespawnPositions[i].m_fCoolDown < m_RespawnPositions[u32Best].m_fCoolDown)
        {
            u32Best = i;
        }
    }
    SRespawnPosition& p = m_RespawnPositions[u32Best];
    IKGrpEnemy* pGroup = GetGroupEnemy();
    unsigned const uBits = pGroup ? pGroup->GetNbBitForRespawnFlag() : 0;
    // The flag sits above the three mode bits and is cut to the group's bit count: with 2 bits, a
    // mode byte of 45 gives 5 & 3 = 1. Without a group the mask and the flag are 0. From 8 bits on
    // the mask is fixed, which also keeps the shift within range.
    unsigned const uMask = uBits >= 8 ? 0xFFu : (1u << uBits) - 1u;
    a_pEnemy->RespawnPosition(p.m_vPosition, p.m_vDirection, uint8_t((p.m_u8Mode >> 3) & uMask));
    // Added rather than set, so a position used several times in a row falls further behind the
    // others.
    p.m_fCoolDown += c_fRespawnCoolDown;
}

void CKGrpSquad::ResetUsedCounterOnRespawnPos(float a_fDeltaTime)
{
    for (uint32_t i = 0; i < m_RespawnPositions.m_u32Count; ++i)
    {
        float& f = m_RespawnPositions[i].m_fCoolDown;
        // Takes the elapsed time off and stops at 0, so a long-unused position gains no lead over
        // another that is also ready.
        f = f - a_fDeltaTime > 0.0f ? f - a_fDeltaTime : 0.0f;
    }
}

void CKGrpSquad::ResetTo0UsedCounterOnRespawnPos()
{
    for (uint32_t i = 0; i < m_RespawnPositions.m_u32Count; ++i)
    {
        m_RespawnPositions[i].m_fCoolDown = 0.0f;
    }
}

void CKGrpSquad::DespawnKilled()
{
    for (IKHkEnemy* p = FirstMember(); p;)
    {
        // DeSpawnOneEnemy may unlink p, so the next member is read first.
        IKHkEnemy* const pNext = static_cast<IKHkEnemy*>(p->m_pNext);
        uint32_t const u32Flags = p->m_u32Flags;
        if (!(u32Flags & IKHkEnemy::eLifeCleared08))
        {
            p = pNext;
            continue;
        }
        uint8_t const u8Entry = p->m_u8PoolIndex;
        SEntry* pEntry = IsEntry(u8Entry) ? &m_aEntries[u8Entry] : nullptr;
        // Already counted by an earlier call, so it leaves now without touching the counters
        // again.
        if (u32Flags & IKHkEnemy::eLifeDespawnedKilled)
        {
            DeSpawnOneEnemy(p);
        }
        else
        {
            if (u32Flags & IKHkEnemy::eLifeKilled)
            {
                m_KillTrigger.Activate();
                IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
                if (auto* pCommon = dynamic_cast<IKCommonGameManager*>(pManager))
                {
                    pCommon->ExtAnEnemyHasBeenKilled(p->m_u8EnemyType);
                }
            }
            else
            {
                // Without a kill the spawn does not count towards the limit: at 5 spawned out of 5
                // it falls to 4, and one more may come.
                if (pEntry && pEntry->m_u16Spawned)
                {
                    --pEntry->m_u16Spawned;
                }
                p->SetKilled(true);
            }
            // Marks the death as counted. The member stays in the list until the next call, which
            // takes the branch above.
            p->m_u32Flags |= IKHkEnemy::eLifeDespawnedKilled;
            if (pEntry && pEntry->m_u8Alive)
            {
                --pEntry->m_u8Alive;
            }
        }
        p = pNext;
    }
}

void CKGrpSquad::UpdateConstrainedRespawn()
{
    // Served in queue order; an index queued twice is served twice.
    for (uint32_t q = 0; q < m_ConstrainedQueue.m_u32Count; ++q)
    {
        ConstrainedRespawn(m_ConstrainedQueue[q]);
    }
    m_ConstrainedQueue.Clear();
}

void CKGrpSquad::ConstrainedRespawn(uint32_t a_u32Index)
{
    if (a_u32Index >= m_ConstrainedRespawns.m_u32Count)
    {
        return;
    }
    SConstrainedRespawn const r = m_ConstrainedRespawns[a_u32Index];
    // Refreshed for this respawn, since FindRespawnPosition below reads the selection.
    if (!r.m_u8OwnPosition)
    {
        ComputeRespawnPosSelection();
    }
    if (!IsEntry(r.m_u8Entry))
    {
        return;
    }
    SEntry& e = m_aEntries[r.m_u8Entry];
    for (uint32_t i = 0; i < r.m_u8Count; ++i)
    {
        if (e.AtLimit())
        {
            e.m_u8Requests = 0;
            return;
        }
        IKHkEnemy* pEnemy = SpawnOneEnemy(r.m_u8Entry);
        if (!pEnemy)
        {
            // The rest become ordinary requests, which Respawn places at the respawn positions
            // even if this record has its own.
            e.m_u8Requests = uint8_t(e.m_u8Requests + (r.m_u8Count - i));
            return;
        }
        if (r.m_u8OwnPosition)
        {
            pEnemy->RespawnPosition(r.m_vPosition, r.m_vDirection, r.m_u8Flag);
        }
        else
        {
            FindRespawnPosition(pEnemy);
        }
        ++e.m_u8Alive;
        ++e.m_u16Spawned;
    }
}

bool CKGrpSquad::ForcedSpawn(int a_iEntry, CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                             bool a_bIgnorePositions)
{
    if (IsAsleep() || m_u8EntryCount == 0)
    {
        return false;
    }
    uint32_t const u32Entry = a_iEntry < 0 ? SpawnRandomIndex(m_u8EntryCount) : uint32_t(a_iEntry);
    if (!IsEntry(u32Entry))
    {
        return false;
    }
    SEntry& e = m_aEntries[u32Entry];
    // Ignoring the positions only lifts the check against the key's count; the entry's limit still
    // holds.
    if (e.AtLimit() || (!a_bIgnorePositions && e.m_u8Alive >= ComputeNbOfEnemyPos(u32Entry)))
    {
        return false;
    }
    IKHkEnemy* pEnemy = SpawnOneEnemy(u32Entry);
    if (!pEnemy)
    {
        return false;
    }
    // The member holds no choreography position yet; its index stays -1 until it is next placed.
    pEnemy->RespawnPosition(a_vPosition, a_vDirection, 0);
    ++e.m_u16Spawned;
    ++e.m_u8Alive;
    return true;
}

void CKGrpSquad::ExtRemoveEnemyToSpawn(int a_iEntry, unsigned a_uCount)
{
    if (m_u8EntryCount == 0)
    {
        return;
    }
    // An entry out of range also means a random one here, whereas ForcedSpawn refuses it.
    uint32_t const u32Entry = a_iEntry < 0 || a_iEntry >= m_u8EntryCount ? SpawnRandomIndex(m_u8EntryCount)
                                                                          : uint32_t(a_iEntry);
    SEntry& e = m_aEntries[u32Entry];
    uint16_t const s = uint16_t(e.m_u16Spawned + a_uCount);
    // Raising the spawned count leaves fewer to come. It is held at the limit: 4 spawned plus 3
    // with a total of 5 gives 5.
    e.m_u16Spawned = e.m_i16Total >= 0 && s > uint16_t(e.m_i16Total) ? uint16_t(e.m_i16Total) : s;
}
