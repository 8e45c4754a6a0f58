// The squad's anchor and the placement of its members on the current key's
// positions.
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKChoreography.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/KSquad/KSquadMaths.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

namespace
{
// Gives squad members a world position and direction from the current state and choreography key.
// Move sets the anchor first; UpdateMembersPos then has PlaceMember claim a key position for one
// member after another, transform it by the anchor and store the result in m_SquadPlace. The
// m_u8Occupied bytes in the key are shared by the members, so the order of placement decides who
// gets which position. Targets are computed from the anchor as it stands at the call, so a later
// move of the anchor only shows at the next placement.
constexpr uint32_t c_u32PlaceMatrixIdentity = 0x20000;
constexpr uint32_t c_u32PlaceStackMembers = 64;
CMatrix34 const c_PlaceIdentity(LwMatrix{{1, 0, 0}, 0, {0, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 0});

IKGrpHero* PlaceHeroGroup()
{
    return CKGrpSquad::GetHeroGroup();
}

// The anchor's transforms written out: a call per member into the matrix
// library costs more than the arithmetic.
CVector3 PlacePoint(CMatrix34 const& m, CVector3 const& v)
{
    // With at = (1, 0, 0) and pos = (10, 0, 0), the point (0, 0, 2) becomes (12, 0, 0): two units
    // along at, then the offset.
    return {v.x * m.right.x + v.y * m.up.x + v.z * m.at.x + m.pos.x,
            v.x * m.right.y + v.y * m.up.y + v.z * m.at.y + m.pos.y,
            v.x * m.right.z + v.y * m.up.z + v.z * m.at.z + m.pos.z};
}
CVector3 PlaceVector(CMatrix34 const& m, CVector3 const& v)
{
    // The position is left out: a direction turns with the anchor but must not shift with it.
    return {v.x * m.right.x + v.y * m.up.x + v.z * m.at.x, v.x * m.right.y + v.y * m.up.y + v.z * m.at.y,
            v.x * m.right.z + v.y * m.up.z + v.z * m.at.z};
}
}  // namespace

void CKGrpSquad::FaceAnchorTowards(CVector3 const& a_vPoint)
{
    // The height difference is dropped, so the anchor only turns about the vertical axis.
    CVector3 d(a_vPoint.x - m_pAnchor->pos.x, 0.0f, a_vPoint.z - m_pAnchor->pos.z);
    // A point straight above or below gives no direction to normalise; the anchor keeps its
    // orientation.
    if (d.x == 0.0f && d.z == 0.0f)
    {
        return;
    }
    m_pAnchor->SetLocalAtWithRespectToUp(ksquad::Normalized(d), g_unitYVector);
}

void CKGrpSquad::Move()
{
    SState const* pState = GetCurrentState();
    // Without a state, an anchor or a hero group nothing moves, not even for orientations that
    // need no hero.
    IKGrpHero* pHeroes = pState && m_pAnchor ? PlaceHeroGroup() : nullptr;
    if (!pHeroes)
    {
        return;
    }
    IKHkHero* const* ppLeaders = pHeroes->ExtGetLeadersList();
    IKHkHero* pLeader = ppLeaders ? ppLeaders[0] : nullptr;
    // The whole matrix is copied before the switch, so an orientation that does not apply leaves
    // the state anchor's own.
    if (!pState->m_u8FollowLeader && pState->m_pAnchor)
    {
        *m_pAnchor = *pState->m_pAnchor;
    }
    switch (pState->m_u32Orientation)
    {
    case eOrientLeader:
        // A following anchor is put on the leader's position below, so it has no direction towards
        // him and keeps its orientation.
        if (!pState->m_u8FollowLeader && pLeader)
        {
            FaceAnchorTowards(pLeader->ExtGetPosOnGround());
        }
        break;
    case eOrientPoint: FaceAnchorTowards(pState->m_vTargetPoint); break;
    case eOrientHook:
        if (pState->m_pTargetHook)
        {
            if (CSGLeaf* pLeaf = pState->m_pTargetHook->GetSceneLeaf())
            {
                FaceAnchorTowards(CVector3(pLeaf->LocalMatrix().pos));
            }
        }
        break;
    case eOrientCamera:
        if (CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
        {
            FaceAnchorTowards(pCamera->m_vCurrentPosition);
        }
        break;
    default: break;
    }
    // This comes after the switch: a following anchor is turned from the position it had before
    // this call. Its flag is cleared because pos is written directly and the matrix may no longer
    // pass for an identity.
    if (pState->m_u8FollowLeader && pLeader)
    {
        m_pAnchor->pos = pLeader->ExtGetPosOnGround();
        m_pAnchor->flags &= ~c_u32PlaceMatrixIdentity;
    }
}

void CKGrpSquad::UpdateMembersPos()
{
    // From the last member of the list to the first: the list is singly linked.
    IKHkEnemy* apMembers[c_u32PlaceStackMembers];
    uint32_t u32Count = 0;
    IKHkEnemy* p = FirstMember();
    for (; p && u32Count < c_u32PlaceStackMembers; p = static_cast<IKHkEnemy*>(p->m_pNext))
    {
        apMembers[u32Count++] = p;
    }
    // Built once and shared by all the placements of this call.
    SPlaceContext const context = PlaceContext();
    // A null p means the list ended within the array; exactly 64 members still take this path.
    if (!p)
    {
        while (u32Count-- > 0)
        {
            PlaceMember(apMembers[u32Count], context);
        }
        return;
    }
    // Past the stack's room: walk to each member from the last.
    for (; p; p = static_cast<IKHkEnemy*>(p->m_pNext))
    {
        ++u32Count;
    }
    for (uint32_t k = u32Count; k-- > 0;)
    {
        IKHkEnemy* q = FirstMember();
        for (uint32_t j = 0; j < k; ++j)
        {
            q = static_cast<IKHkEnemy*>(q->m_pNext);
        }
        PlaceMember(q, context);
    }
}

CKGrpSquad::SPlaceContext CKGrpSquad::PlaceContext() const
{
    SPlaceContext c;
    c.m_pKey = GetCurrentKey();
    SState const* pState = GetCurrentState();
    c.m_bFaceLeader = pState && pState->m_u8FaceLeader;
    // The leader is only looked up when the state makes members face him.
    c.m_pLeader = c.m_bFaceLeader ? GetLeader() : nullptr;
    return c;
}

void CKGrpSquad::UpdateChoreoPos(IKHkEnemy* a_pEnemy)
{
    PlaceMember(a_pEnemy, PlaceContext());
}

void CKGrpSquad::PlaceMember(IKHkEnemy* a_pEnemy, SPlaceContext const& a_Context)
{
    using namespace ksquad;
    CKChoreoKey* pKey = a_Context.m_pKey;
    uint32_t const n = pKey ? pKey->m_Positions.m_u32Count : 0;
    int32_t p = a_pEnemy->m_i32SquadPlaceIndex;
    uint32_t u32Best = 255;
    // The index may come from a key with more positions, so it is checked against the current
    // count. The member frees its own position first, and that position's order becomes the one to
    // beat: it moves only for a strictly lower order. Holding order 2, it leaves for a free order
    // 1 but stays if only another 2 is free.
    if (p >= 0 && uint32_t(p) < n)
    {
        u32Best = pKey->m_Positions[uint32_t(p)].m_u8Order;
        pKey->m_Positions[uint32_t(p)].m_u8Occupied = 0;
    }
    else
    {
        p = -1;
    }
    // Strictly lower replaces: equal orders go to the highest-numbered position.
    uint8_t const u8Entry = a_pEnemy->m_u8PoolIndex;
    SChoreoPosition const* pPositions = pKey ? pKey->m_Positions.m_pData : nullptr;
    // Order 0 cannot be beaten, so the search is skipped or ends there. As the search starts from
    // 255, a position of order 255 is not picked by a member that holds none.
    for (uint32_t i = n; u32Best != 0 && i-- > 0;)
    {
        SChoreoPosition const& pos = pPositions[i];
        if (!pos.m_u8Occupied && pos.m_u8Entry == u8Entry && pos.m_u8Order < u32Best)
        {
            p = int32_t(i);
            u32Best = pos.m_u8Order;
        }
    }
    CVector3 vTarget;
    CVector3 vDirection;
    // Without an anchor the key's points serve directly as world coordinates.
    CMatrix34 const& anchor = m_pAnchor ? *m_pAnchor : c_PlaceIdentity;
    bool const bFaceLeader = a_Context.m_bFaceLeader;
    if (p >= 0)
    {
        SChoreoPosition& pos = pKey->m_Positions[uint32_t(p)];
        pos.m_u8Occupied = 1;
        vTarget = PlacePoint(anchor, pos.m_vPoint);
        if (!bFaceLeader)
        {
            vDirection = PlaceVector(anchor, pos.m_vDirection);
        }
    }
    else
    {
        // A member without a position stands on the anchor itself and looks along it.
        vTarget = anchor.pos;
        vDirection = anchor.at;
    }
    if (bFaceLeader)
    {
        if (IKHkHero* pLeader = a_Context.m_pLeader)
        {
            CVector3 const vLeader = pLeader->ExtGetPos();
            CVector3 const d(vLeader.x - vTarget.x, 0.0f, vLeader.z - vTarget.z);
            // With the leader exactly above or below the target there is nothing to normalise, so
            // +z is used.
            vDirection = d.x == 0.0f && d.z == 0.0f ? CVector3(0.0f, 0.0f, 1.0f) : Normalized(d);
        }
    }
    a_pEnemy->m_i32SquadPlaceIndex = p;
    a_pEnemy->m_SquadPlace.m_vTarget = vTarget;
    a_pEnemy->m_SquadPlace.m_vDirection = vDirection;
    // The low two bits hold the move mode and the rest are kept. GetMoveMode has to fit in two
    // bits, or the OR would set other flags. Without a key the former mode stays.
    if (pKey)
    {
        a_pEnemy->m_u32SquadFlags = (a_pEnemy->m_u32SquadFlags & ~3u) | pKey->GetMoveMode();
    }
}
