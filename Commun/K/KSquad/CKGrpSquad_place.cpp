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
constexpr uint32_t c_u32PlaceMatrixIdentity = 0x20000;
constexpr uint32_t c_u32PlaceStackMembers = 64;

bool PlaceHasHeroGroup()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && KReferenceOfKind<IKGrpHero>(pManager->m_apLevelObjects[1], IKGrpHero::c_uIdent);
}
}  // namespace

void CKGrpSquad::FaceAnchorTowards(CVector3 const& a_vPoint)
{
    CVector3 d(a_vPoint.x - m_pAnchor->pos.x, 0.0f, a_vPoint.z - m_pAnchor->pos.z);
    if (d.x == 0.0f && d.z == 0.0f)
    {
        return;
    }
    m_pAnchor->SetLocalAtWithRespectToUp(ksquad::Normalized(d), g_unitYVector);
}

void CKGrpSquad::Move()
{
    SState const* pState = GetCurrentState();
    if (!pState || !m_pAnchor || !PlaceHasHeroGroup())
    {
        return;
    }
    IKHkHero* pLeader = GetLeader();
    if (!pState->m_u8FollowLeader && pState->m_pAnchor)
    {
        *m_pAnchor = *pState->m_pAnchor;
    }
    switch (pState->m_u32Orientation)
    {
    case eOrientLeader:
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
    for (IKHkEnemy* p = FirstMember(); p; p = static_cast<IKHkEnemy*>(p->m_pNext))
    {
        ++u32Count;
    }
    if (u32Count <= c_u32PlaceStackMembers)
    {
        uint32_t i = 0;
        for (IKHkEnemy* p = FirstMember(); p; p = static_cast<IKHkEnemy*>(p->m_pNext))
        {
            apMembers[i++] = p;
        }
        while (i-- > 0)
        {
            UpdateChoreoPos(apMembers[i]);
        }
        return;
    }
    for (uint32_t k = u32Count; k-- > 0;)
    {
        IKHkEnemy* p = FirstMember();
        for (uint32_t j = 0; j < k; ++j)
        {
            p = static_cast<IKHkEnemy*>(p->m_pNext);
        }
        UpdateChoreoPos(p);
    }
}

void CKGrpSquad::UpdateChoreoPos(IKHkEnemy* a_pEnemy)
{
    using namespace ksquad;
    CKChoreoKey* pKey = GetCurrentKey();
    SState const* pState = GetCurrentState();
    uint32_t const n = pKey ? pKey->m_Positions.m_u32Count : 0;
    int32_t p = a_pEnemy->m_i32SquadPlaceIndex;
    uint32_t u32Best = 255;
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
    for (uint32_t i = n; u32Best != 0 && i-- > 0;)
    {
        SChoreoPosition const& pos = pKey->m_Positions[i];
        if (!pos.m_u8Occupied && pos.m_u8Entry == a_pEnemy->m_u8PoolIndex && pos.m_u8Order < u32Best)
        {
            p = int32_t(i);
            u32Best = pos.m_u8Order;
        }
    }
    CVector3 vTarget;
    CVector3 vDirection;
    CMatrix34 const anchor = m_pAnchor ? *m_pAnchor : CMatrix34();
    bool const bFaceLeader = pState && pState->m_u8FaceLeader;
    if (p >= 0)
    {
        SChoreoPosition& pos = pKey->m_Positions[uint32_t(p)];
        pos.m_u8Occupied = 1;
        anchor.TransformPoints(&vTarget, &pos.m_vPoint, 1);
        if (!bFaceLeader)
        {
            anchor.TransformVectors(&vDirection, &pos.m_vDirection, 1);
        }
    }
    else
    {
        vTarget = anchor.pos;
        vDirection = anchor.at;
    }
    if (bFaceLeader)
    {
        if (IKHkHero* pLeader = GetLeader())
        {
            CVector3 const vLeader = pLeader->ExtGetPos();
            CVector3 const d(vLeader.x - vTarget.x, 0.0f, vLeader.z - vTarget.z);
            vDirection = d.x == 0.0f && d.z == 0.0f ? CVector3(0.0f, 0.0f, 1.0f) : Normalized(d);
        }
    }
    a_pEnemy->m_i32SquadPlaceIndex = p;
    a_pEnemy->m_SquadPlace.m_vTarget = vTarget;
    a_pEnemy->m_SquadPlace.m_vDirection = vDirection;
    if (pKey)
    {
        a_pEnemy->m_u32SquadFlags = (a_pEnemy->m_u32SquadFlags & ~3u) | pKey->GetMoveMode();
    }
}
