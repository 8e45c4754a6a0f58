// The boss's idle, turning, walking and fury states, and what every state
// shares: its animations, its sounds played once, its placing on the floor.
// A walk runs Static or EndMoveFoward, Orientation when a turn is needed,
// StartMoveFoward, MoveFoward and EndMoveFoward, from cell centre to cell
// centre along the grid's path; the behaviour's requests decide at each end.
#include <cmath>

#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossCell.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/IR5BossTrap.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "SceneLib/src/plcore/LwMatrix.h"

// Named apart: the sources of this library build as one unit.
namespace r5bosswalk
{
constexpr float c_fStateBlend = 0.1f;
constexpr float c_fCentreTolerance = 0.2f;

using r5boss::FrameDelta;

// The path's entry; (0, 0) before the first, as the direction step reads it,
// and no cell past the last.
bool PathCell(CKR5BossGrid const* a_pGrid, int a_iIndex, CPFCellIndex& a_rCell)
{
    if (a_iIndex < 0)
    {
        a_rCell = CPFCellIndex{0, 0};
        return true;
    }
    if (!a_pGrid || a_iIndex >= a_pGrid->m_i16PathLength || a_iIndex >= int(CKR5BossGrid::c_uPathCapacity))
    {
        return false;
    }
    a_rCell = a_pGrid->m_aPath[a_iIndex];
    return true;
}
}  // namespace r5bosswalk

// ---- Shared by the states ----

void CKHkR5Boss::PlayBossAnimation(uint32_t a_u32Anim, float a_fBlend, float a_fStart)
{
    CAnimatedNode* pNode = BossAnimatedNode();
    CAnimation* pAnimation = r5boss::AnimationOf(m_pAnims, a_u32Anim);
    if (!pNode || !pAnimation)
    {
        return;
    }
    if (a_fBlend > 0.0f)
    {
        pNode->BlendNextAnimation(pAnimation, CAnimatedNode::eBlendFromFrozenPose, a_fBlend, a_fStart);
    }
    else
    {
        pNode->SetNextAnimation(pAnimation, a_fStart);
    }
}

bool CKHkR5Boss::IsBossAnimationEnded(IKTime* a_pTime) const
{
    // A clip set this frame (a wound's, a trap's) has not been shown yet: the
    // clip the node still reports as current is the one it replaces.
    CAnimatedNode const* pNode = BossAnimatedNode();
    if (pNode && pNode->m_pNextAnimation != pNode->m_pCurrentAnimation)
    {
        return false;
    }
    return KIsNodeAnimationEnding(pNode, r5bosswalk::FrameDelta(a_pTime));
}

CKSound* CKHkR5Boss::GetBossSound(uint32_t a_u32Sound) const
{
    return m_pSounds ? m_pSounds->GetKSound(a_u32Sound) : nullptr;
}

void CKHkR5Boss::PlayBossSoundOnce(uint32_t a_u32Sound)
{
    CKSound* pSound = GetBossSound(a_u32Sound);
    if (pSound && !pSound->HasPlayingInstance() && !(pSound->GetFlags() & CKSound::eFlagLoop))
    {
        pSound->Play(0.0f);
    }
}

void CKHkR5Boss::PlaceBossAt(CVector3 const& a_vPosition)
{
    if (!m_pBossNode)
    {
        return;
    }
    CMatrix34 m(m_pBossNode->LocalMatrix());
    m.pos = a_vPosition;
    m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);  // an identity mark would drop the position
    m_pBossNode->SetLocalMatrix(&m);
}

// ---- Walking ----

uint8_t CKHkR5Boss::FindNewOrientation()
{
    CKR5BossSequence const* pSequence = GetCurrentSequence();
    CVector3 vRight, vAt, vBoss;
    GetBossFrame(vRight, vAt, vBoss);
    bool const bWithoutPath = m_LeaderCell == m_BossCell || !m_pGrid ||
                              m_pGrid->m_u32PathStatus == CKR5BossGrid::ePathNone || !pSequence ||
                              !(pSequence->m_u32Flags & CKR5BossSequence::eFlagWalk) ||
                              m_pGrid->IsAtLastPFCell(vBoss);
    switch (bWithoutPath ? GetBossOrientationWithoutPF() : GetBossOrientationWithPF())
    {
    case eFacing:
        if (GetAttackRequest() != 0)
        {
            return ReturnNextAttackState();
        }
        return m_LeaderCell == m_BossCell ? uint8_t(eStatic) : ReturnNextMovementState();
    case eRightSide:
        SetOrientation(90.0f);
        PlayBossAnimation(eAnimTurnRight);
        SetMotion(3);
        return eOrientation;
    case eOtherSide:
        SetOrientation(-90.0f);
        PlayBossAnimation(eAnimTurnLeft);
        SetMotion(4);
        return eOrientation;
    case eBehind:
        SetOrientation(180.0f);
        PlayBossAnimation(eAnimHalfTurn);
        SetMotion(5);
        return eOrientation;
    case eNoClearAnswer:
        return GetAttackRequest() != 0 ? ReturnNextAttackState() : ReturnNextMovementState();
    default:
        return ReturnNextMovementState();
    }
}

void CKHkR5Boss::BossWalk(IKTime* a_pTime)
{
    CVector3 vRight, vAt, vBoss;
    GetBossFrame(vRight, vAt, vBoss);
    BossWalk(a_pTime, vBoss);
}

void CKHkR5Boss::BossWalk(IKTime* a_pTime, CVector3 const& a_vBoss)
{
    CVector3 vBoss = a_vBoss;
    CVector3 const vD = KVec::Normalized(GetCurrentPFDirection());
    float fStep = m_fWalkSpeed * r5bosswalk::FrameDelta(a_pTime);
    if (!std::isfinite(fStep))
    {
        return;  // a speed the record got wrong moves nothing: the boss keeps a place on the arena
    }
    // A long frame must not carry the boss over the window of the centre it
    // walks to: the walk only turns or stops where it sees a centre.
    CVector3 vCentre;
    if (m_pGrid && m_pGrid->FindVectorFromIndex(m_BossCell, vCentre))
    {
        float fAhead = (vCentre.x - vBoss.x) * vD.x + (vCentre.z - vBoss.z) * vD.z;
        if (fAhead <= r5bosswalk::c_fCentreTolerance)
        {
            fAhead += CKR5BossGrid::c_fCellSize;  // that centre is being left: the next one
        }
        if (fStep > fAhead + r5bosswalk::c_fCentreTolerance)
        {
            fStep = fAhead;
        }
    }
    vBoss.x += vD.x * fStep;
    vBoss.z += vD.z * fStep;
    if (m_pGrid)
    {
        vBoss.y = m_pGrid->m_vOrigin.y;
    }
    PlaceBossAt(vBoss);
}

bool CKHkR5Boss::IsBossAtCenterCell() const
{
    CVector3 vRight, vAt, vBoss;
    GetBossFrame(vRight, vAt, vBoss);
    return IsBossAtCenterCell(vBoss);
}

bool CKHkR5Boss::IsBossAtCenterCell(CVector3 const& a_vBoss) const
{
    CVector3 vCentre;
    if (!m_pGrid || !m_pGrid->FindVectorFromIndex(m_BossCell, vCentre))
    {
        return false;
    }
    CVector3 const& vBoss = a_vBoss;
    auto Near = [](float a_fValue, float a_fCentre) {
        return a_fCentre - r5bosswalk::c_fCentreTolerance <= a_fValue && a_fValue <= a_fCentre + r5bosswalk::c_fCentreTolerance;
    };
    return Near(vBoss.x, vCentre.x) && Near(vBoss.y, vCentre.y) && Near(vBoss.z, vCentre.z);
}

bool CKHkR5Boss::TestBossHurtByMeca()
{
    CKR5BossCell* pCell = m_pGrid ? m_pGrid->GetCell(m_BossCell) : nullptr;
    if (!pCell || !pCell->m_pTrap || !(m_pGrid->GetCellWord(m_BossCell) & CKR5BossGrid::eCellTrap))
    {
        return false;
    }
    auto const* pTrap = KCastOfClass<IR5BossTrap>(pCell->m_pTrap);
    uint8_t const u8State = pTrap ? pTrap->GetBossTrapState() : 0;
    if (u8State == 1)
    {
        pCell->m_pTrap->MessageProc(IR5BossTrap::c_u16MsgDrop, nullptr);  // it drops onto the boss
    }
    return u8State != 0;
}

// ---- The states ----

uint8_t CKHkR5Boss::UpdateStateStatic(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    switch (a_eEvent)
    {
    case eEventEnter:
        PlayBossAnimation(eAnimIdle, r5bosswalk::c_fStateBlend);
        SetMotion(0);
        UpdatePF();
        SetBVConfig(eBVAllNoTouch);
        return eStatic;
    case eEventExit:
        SetBVConfig(eBVAllTouch);
        return eStatic;
    default:
        break;
    }
    if (m_u32BossFlags & eFlagFreeze)
    {
        return eStatic;
    }
    bool const bLeaderOutOfReach = m_pGrid && !(m_pGrid->GetCellWord(m_LeaderCell) & CKR5BossGrid::eCellWalk);
    if (bLeaderOutOfReach && IsBossAnimationEnded(a_pTime))
    {
        // An even chance, at each end of the idle loop, to roar.
        return (KRandK() & 0x8000u) ? uint8_t(eFury) : uint8_t(eStatic);
    }
    if (UpdatePF())
    {
        SetAttackRequest(0);
    }
    if (GetAttackRequest() != 0)
    {
        return ReturnNextAttackState();
    }
    return GetMovementRequest() != 0 ? ReturnNextMovementState() : uint8_t(eStatic);
}

uint8_t CKHkR5Boss::UpdateStateOrientation(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventExit)
    {
        return eOrientation;
    }
    if (a_eEvent == eEventEnter)
    {
        UpdatePF();
        int const iLength = m_pGrid ? m_pGrid->m_i16PathLength : 0;
        // A walk turning at a corner of its path walks on after the turn.
        SetMovementRequest(GetMotion() == 1 && m_i16PathIndex < iLength - 1 ? 1 : 0);
        SetMotion(2);
        m_fStateTimer = 0.0f;
        uint8_t const u8Next = FindNewOrientation();
        if (u8Next != eOrientation)
        {
            SwitchState(u8Next);
        }
        return eOrientation;
    }
    uint32_t const u32Motion = GetMotion();
    if (u32Motion >= 3 && u32Motion <= 5)
    {
        if (!IsBossAnimationEnded(a_pTime))
        {
            return eOrientation;
        }
        SetMotion(0);
        if (m_LeaderCell == m_BossCell)
        {
            return eStatic;
        }
        UpdatePF();
        return FindNewOrientation();
    }
    if (UpdatePF())
    {
        return eOrientation;
    }
    return IsBossAnimationEnded(a_pTime) ? FindNewOrientation() : uint8_t(eOrientation);
}

uint8_t CKHkR5Boss::UpdateStateStartMoveFoward(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        CKR5BossSequence const* pSequence = GetCurrentSequence();
        if (!UpdatePF() && pSequence && (pSequence->m_u32Flags & CKR5BossSequence::eFlagWalk))
        {
            PlayBossAnimation(eAnimStartWalk, r5bosswalk::c_fStateBlend);
            SetMotion(1);
        }
        return eStartMoveFoward;
    }
    if (a_eEvent == eEventExit)
    {
        return eStartMoveFoward;
    }
    return IsBossAnimationEnded(a_pTime) ? uint8_t(eMoveFoward) : uint8_t(eStartMoveFoward);
}

uint8_t CKHkR5Boss::UpdateStateMoveFoward(IKTime* a_pTime, EEvent a_eEvent, uint8_t a_u8Other)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimWalk, r5bosswalk::c_fStateBlend, m_fWalkResumeTime);
        m_fWalkResumeTime = 0.0f;
        SetMotion(1);
        m_fStateTimer = 0.0f;
        return eMoveFoward;
    }
    if (a_eEvent == eEventExit)
    {
        // Hurt slides the boss itself; every other way out stands on a centre.
        if (a_u8Other != eHurt && m_pGrid && m_pGrid->IsInside(m_BossCell))
        {
            PlaceBossAt(m_pGrid->GetCenterCell(m_BossCell));
        }
        return eMoveFoward;
    }
    TestBossHurtByMeca();
    m_PreviousBossCell = m_BossCell;
    // One read of the node serves the centre test and the step: nothing
    // between them moves the boss.
    CVector3 vRight, vAt, vBoss;
    GetBossFrame(vRight, vAt, vBoss);
    if (!IsBossAtCenterCell(vBoss))
    {
        BossWalk(a_pTime, vBoss);
        return eMoveFoward;
    }
    CPFCellIndex cell;
    if (r5bosswalk::PathCell(m_pGrid, m_i16PathIndex, cell) && cell == m_BossCell)
    {
        BossWalk(a_pTime, vBoss);  // just leaving the centre of the path's current cell
        return eMoveFoward;
    }
    if (r5bosswalk::PathCell(m_pGrid, m_i16PathIndex + 1, cell) && cell == m_BossCell)
    {
        ++m_i16PathIndex;
    }
    if (!(m_u32BossFlags & eFlagLeaderChanged) && m_LeaderCell == m_BossCell)
    {
        SetMovementRequest(0);
        return eEndMoveFoward;
    }
    if (GetAttackRequest() != 0)
    {
        return eEndMoveFoward;
    }
    if (r5bosswalk::PathCell(m_pGrid, m_i16PathIndex, cell) && cell == m_BossCell)
    {
        SetMovementRequest(2);  // a corner of the path
        return eEndMoveFoward;
    }
    if (UpdatePF())
    {
        if (GetBossOrientationWithPF() != eFacing)
        {
            SetMovementRequest(2);
            return eEndMoveFoward;
        }
        return eMoveFoward;  // the new path goes straight on
    }
    BossWalk(a_pTime);
    return GetMovementRequest() == 1 ? uint8_t(eMoveFoward) : uint8_t(eEndMoveFoward);
}

uint8_t CKHkR5Boss::UpdateStateEndMoveFoward(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimStopWalk);
        SetMotion(1);
        m_fStateTimer = 0.0f;
        return eEndMoveFoward;
    }
    if (a_eEvent == eEventExit || !IsBossAnimationEnded(a_pTime))
    {
        return eEndMoveFoward;
    }
    if (GetAttackRequest() != 0)
    {
        return ReturnNextAttackState();
    }
    bool const bLeaderAway = (m_u32BossFlags & eFlagLeaderChanged) || m_LeaderCell != m_BossCell;
    if (GetMovementRequest() == 1 && bLeaderAway)
    {
        return UpdatePF() ? uint8_t(eOrientation) : uint8_t(eStatic);
    }
    return eStatic;
}

uint8_t CKHkR5Boss::UpdateStateFury(IKTime* a_pTime, EEvent a_eEvent, uint8_t a_u8Other)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimFury);
        CKSound* pSound = GetBossSound(eSoundFury);
        if (pSound && !pSound->HasPlayingInstance())
        {
            pSound->SetPitch(1.2f - 0.4f * float(KRandK()) / 65535.0f);  // 0.8 to 1.2
            pSound->Play(0.0f);
        }
        SetMotion(6);
        m_fStateTimer = 0.0f;
        if (a_u8Other == eHitByHero)
        {
            ReleaseLeverAndRider();
        }
        return eFury;
    }
    if (a_eEvent == eEventExit)
    {
        return eFury;
    }
    return IsBossAnimationEnded(a_pTime) ? uint8_t(eStatic) : uint8_t(eFury);
}
