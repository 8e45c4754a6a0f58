// The turtle formation's frame steps: the obstacle it sets in the grid, its
// contacts and blows, its animation stepping, its spears, effects, voice and
// bonuses, and the lookups they share.
#include <cmath>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyRandom.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLife.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace
{
// A volume can carry both property bits, and UpdateBVCollision tests them separately. The deadly
// bit kills at once without registering a contact, while the offensive bit registers its owner and
// raises a blow.
constexpr uint16_t c_u16VolumeOffensive = 1u << 5;
constexpr uint16_t c_u16VolumeDeadly = 1u << 6;
constexpr uint8_t c_u8ReceivingType = 2;

}  // namespace

// ---- Lookups ----

CKR5TurtleEnemyCpnt* CKHkR5TurtleEnemy::GetTurtleCpnt() const
{
    return KReferenceOfKind<CKR5TurtleEnemyCpnt>(m_pEnemyCpnt, CKR5TurtleEnemyCpnt::c_uIdent);
}

CAnimatedNode* CKHkR5TurtleEnemy::GetAnimatedNode() const
{
    return KReferenceOfKind<CAnimatedNode>(GetSceneLeafObject(), CAnimatedNode::c_uIdent);
}

CSGLeaf* CKHkR5TurtleEnemy::SubObject(unsigned a_uIndex) const
{
    // Sub-objects 0 and 1 are the spear bundles and 2 and 3 the shields, as PlaceSpears uses them.
    // A type with fewer gives null for the rest, so callers test the result.
    return m_ppObjects && a_uIndex < m_u8ObjectCount ? m_ppObjects[a_uIndex] : nullptr;
}

unsigned CKHkR5TurtleEnemy::AnimationCount() const
{
    IKGrpEnemy* pGroup = GetGroupEnemy();
    return pGroup ? pGroup->GetNumberOfAnimation(m_u8EnemyType) : 0u;
}

CKSound* CKHkR5TurtleEnemy::GetSound(unsigned a_uSound) const
{
    IKGrpEnemy* pGroup = m_pSoundDictionary ? GetGroupEnemy() : nullptr;
    return pGroup && a_uSound < pGroup->GetNumberOfSound(m_u8EnemyType) ? m_pSoundDictionary->GetKSound(a_uSound)
                                                                         : nullptr;
}

// ---- The grid under it ----

void CKHkR5TurtleEnemy::UpdatePFUnderTurtle(bool a_bSet)
{
    // The box is worked out from the present position and the present sub-objects, so lifting
    // frees the same cells only if neither has changed since it was set. Lift it before the turtle
    // moves and set it again afterwards. With no service, no node or a position that is not
    // finite, the grid stays as it is.
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pService || !kr5enemy::Finite(m_vPosition))
    {
        return;
    }
    CPFPoint point{m_vPosition, m_PathFinding.m_CurrentPosition.m_i16NodeIndex};
    CKPFGraphNode* pNode = pService->UpdateGraphNodeIndex(point) ? pService->GetNode(point.m_i16NodeIndex) : nullptr;
    if (!pNode)
    {
        return;
    }
    // Without the raised shields (sub-object 2) the block is narrower.
    float const fHalf = SubObject(2) ? 2.0f : 1.25f;
    // The box is centred on the turtle and has no height. At x = 12.5 with the raised shields it
    // runs from 10.5 to 14.5, without them from 11.25 to 13.75.
    CVector3 const vMin(m_vPosition.x - fHalf, m_vPosition.y, m_vPosition.z - fHalf);
    CVector3 const vMax(m_vPosition.x + fHalf, m_vPosition.y, m_vPosition.z + fHalf);
    pNode->m_Area.SetDynamicObstacle(vMin, vMax, a_bSet);
}

// ---- Contacts ----

void CKHkR5TurtleEnemy::UpdateBVCollision()
{
    // The volumes are stored grouped by type, with a first index and a count for each. A turtle
    // with no entry for the receiving type takes neither blows nor deadly contacts.
    if (!m_pu8VolumesPerType || !m_pu8FirstVolumePerType || m_u8VolumeTypeCount <= c_u8ReceivingType)
    {
        return;
    }
    unsigned const uFirst = m_pu8FirstVolumePerType[c_u8ReceivingType];
    unsigned const uEnd = uFirst + m_pu8VolumesPerType[c_u8ReceivingType];
    // The second bound keeps a type range that runs past the volume array from reading beyond it.
    for (unsigned i = uFirst; i < uEnd && i < m_u8VolumeCount; ++i)
    {
        IKBoundingVolume* pMine = m_ppVolumes[i];
        for (ICollision* p = pMine ? static_cast<ICollision*>(pMine->m_pCollisionResults) : nullptr; p; p = p->m_pNext)
        {
            IKBoundingVolume* pOther = p->HasContactSet() ? GetCollidingBV(pMine, p) : nullptr;
            if (!pOther)
            {
                continue;
            }
            CVector3 const* pPoint = p->GetWorldContactPoint();
            CVector3 const vContact = pPoint ? *pPoint : m_vPosition;
            uint16_t const u16Props = pOther->m_ui16BVProperties;
            // Death is set here directly and the loop goes on. Hit points and the pending blow are
            // untouched, so the states must test eLifeKilled apart from TestIsHit.
            if (u16Props & c_u16VolumeDeadly)
            {
                m_v3HitPos = vContact;
                SetKilled(true);
            }
            if (!(u16Props & c_u16VolumeOffensive))
            {
                continue;
            }
            auto* pOwner = KReferenceOfKind<IKLife>(pOther->m_pOwner, eIdentIKLife);
            bool bKnown = false;
            // Contacts are known by the owner and not by the volume, so two volumes of one hitter
            // count as a single contact. Volumes without an IKLife owner all share the null entry.
            for (uint32_t c = 0; c < m_u32ContactCount && !bKnown; ++c)
            {
                if (m_pContacts[c].m_pLife == pOwner)
                {
                    m_pContacts[c].m_u8Touched = 1;
                    bKnown = true;
                }
            }
            if (bKnown)
            {
                continue;  // one blow per uninterrupted contact
            }
            AddContact(pOwner);
            m_v3HitPos = vContact;
            // The record is reset before each new contact, so nothing of an earlier blow leaks
            // into one whose owner leaves fields unset. There is one record and one flag per
            // turtle: with two new contacts in a frame, the later one's blow is the one EnterHit
            // reads.
            m_oHitProps = SR5EnemyHitProperties{};
            m_oHitProps.m_pHook = this;
            m_oHitProps.m_pVolume = pOther;
            if (pOwner)
            {
                pOwner->MessageProc(0x1304, &m_oHitProps);  // the owner fills in its blow
            }
            m_u32Flags |= eFlagBlow;
        }
    }
}

void CKHkR5TurtleEnemy::UpdateCollidingBVState()
{
    // This closes the frame. Each contact that UpdateBVCollision marked loses its mark and must be
    // touched again next frame to stay; an unmarked one is dropped, so its owner can strike anew.
    // It must run after the states and UpdateAnim, since both read the blow flag it clears.
    for (uint32_t c = 0; c < m_u32ContactCount;)
    {
        if (m_pContacts[c].m_u8Touched)
        {
            m_pContacts[c].m_u8Touched = 0;
            ++c;
        }
        else
        {
            // The index stays put so that the entry moved in is checked too. With A, B, C and B
            // untouched, C moves to slot 1 and is looked at next. Order is not kept.
            m_pContacts[c] = m_pContacts[--m_u32ContactCount];  // the last takes its place, looked at next
        }
    }
    m_u32Flags &= ~uint32_t(eFlagBlow);
}

// ---- Animation ----

void CKHkR5TurtleEnemy::SetNextAnimAndBlend(uint8_t a_u8Anim, float a_fBlend)
{
    m_u8NextAnim = a_u8Anim;
    m_fNextAnimBlend = a_fBlend;
}

bool CKHkR5TurtleEnemy::IsAnimFinished(uint8_t a_u8Anim, float a_fDelta) const
{
    CAnimatedNode* pNode = GetAnimatedNode();
    CAnimation const* pAnimation = pNode ? pNode->m_pNextAnimation : nullptr;
    float const fDuration = pAnimation ? pAnimation->duration : 0.0f;
    // An animation that has been asked for but not yet blended in by UpdateAnim is not the current
    // one, so it does not count as finished.
    if (a_u8Anim != m_u8CurAnim || !(fDuration > 0.0f))
    {
        return false;
    }
    // The node's time runs on past the duration, hence the remainder. The step about to be made is
    // counted in: with a length of 1.0, a time of 2.95 leaves 0.95, and a step of 0.1 reaches the
    // end.
    return std::fmod(pNode->m_fTime, fDuration) + a_fDelta >= fDuration;
}

float CKHkR5TurtleEnemy::GetNextAnimScale() const
{
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    if (!pCpnt)
    {
        return 1.0f;
    }
    float const s = std::sqrt(m_vMotion.x * m_vMotion.x + m_vMotion.y * m_vMotion.y + m_vMotion.z * m_vMotion.z);
    float const fFull = pCpnt->m_Move.m_Tuning.m_fFastRunSpeed;
    // The playing speed grows with the ground covered and stops at full run: with an animation
    // speed of 2 and a full speed of 2, moving at 1 gives 1, and moving at 4 gives 2. A full speed
    // of 0 takes the second branch, so nothing is divided by it.
    return s < fFull ? pCpnt->m_fMoveAnimSpeed * s / fFull : pCpnt->m_fMoveAnimSpeed;
}

uint8_t CKHkR5TurtleEnemy::GetNextMvtAnim()
{
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    // The walk animations are shared between opposite directions: 2 serves forward and back, 1
    // serves left and right. The call has a side effect, the backwards bit, which the next
    // UpdateAnim consumes, so it belongs before that call in the frame.
    switch (pCpnt ? pCpnt->m_Move.m_u32MvtAnim : 0u)
    {
    case CKHkMoveCpnt::eAnimStepForward: return 2;
    case CKHkMoveCpnt::eAnimStepBack:
        m_u32Flags |= eFlagBackwards;
        return 2;
    case CKHkMoveCpnt::eAnimSideRight:
        m_u32Flags |= eFlagBackwards;
        return 1;
    case CKHkMoveCpnt::eAnimSideLeft: return 1;
    default: return 0;
    }
}

void CKHkR5TurtleEnemy::UpdateAnim(IKTime* a_pTime)
{
    float const dt = kr5enemy::FrameDelta(a_pTime);
    CAnimatedNode* pNode = GetAnimatedNode();
    // A pending blow forces the other branch even when the animation asked for is already playing.
    // That is how a second blow restarts animation 4 from its beginning.
    if (pNode && m_u8NextAnim == m_u8CurAnim && !TestIsHit())
    {
        float fStep = m_u8CurAnim != 0 && m_u8State == eStateMove ? dt * GetNextAnimScale() : dt;
        if (m_u32Flags & eFlagBackwards)
        {
            fStep = -fStep;
        }
        // A step that is not finite would spoil the node's time for good, as every later step adds
        // to it.
        if (std::isfinite(fStep))
        {
            pNode->m_fTime += fStep;
        }
    }
    else if (pNode)
    {
        // A number past the type's animations keeps the one playing.
        bool const bKnown = m_pAnimationDictionary && m_u8NextAnim < m_pAnimationDictionary->m_u32Count &&
                            m_u8NextAnim < AnimationCount();
        CAnimation* pNext = bKnown ? m_pAnimationDictionary->m_ppAnimations[m_u8NextAnim] : nullptr;
        if (pNext)
        {
            pNode->BlendNextAnimation(pNext, CAnimatedNode::eBlendFromFrozenPose, m_fNextAnimBlend, 0.0f);
            m_u8CurAnim = m_u8NextAnim;
        }
        else
        {
            // Dropping the request brings next and current back in line, so the following frame
            // steps the animation that is playing instead of trying the unknown one again.
            m_u8NextAnim = m_u8CurAnim;
        }
    }
    m_u32Flags &= ~uint32_t(eFlagBackwards);
}

void CKHkR5TurtleEnemy::ApplyTransform()
{
    KMecaSetLocalPosition(GetSceneLeaf(), m_vPosition);
}

// ---- Spears ----

void CKHkR5TurtleEnemy::PlaceSpears(float a_fShare)
{
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    if (!pCpnt)
    {
        return;
    }
    // Scale and raise both grow linearly with the share. With a full scale of 2 and a raise of
    // 0.5, a share of 0.25 gives 1.25 and 0.125; a share of 0 gives 1 and 0.
    float const fScale = 1.0f + (pCpnt->m_fPilumScale - 1.0f) * a_fShare;
    float const fRaise = pCpnt->m_fPilumRaise * a_fShare;
    for (unsigned k = 0; k < 2; ++k)
    {
        CSGHotSpot* pSpot = k < m_u8HotSpotCount ? m_ppHotSpots[k] : nullptr;
        CMatrix34 m;
        if (!pSpot || !pSpot->ComputeHotSpotWorldMatrix(&m))
        {
            continue;  // a type without the spot places nothing on it
        }
        if (CSGLeaf* pBundle = SubObject(k))
        {
            // The matrix is set afresh before scaling, so the scale does not build up from call to
            // call. The shields below reuse the same matrix and get the raise without the scale.
            pBundle->SetLocalMatrix(&m);
            if (fScale != 1.0f && std::isfinite(fScale))
            {
                pBundle->LocalScale(fScale, fScale, fScale);
            }
        }
        if (CSGLeaf* pShields = SubObject(k + 2))
        {
            if (std::isfinite(fRaise))
            {
                m.pos.y += fRaise;
            }
            pShields->SetLocalMatrix(&m);
        }
    }
}

void CKHkR5TurtleEnemy::UpdatePilumScaleOut(IKTime* a_pTime)
{
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    // Out and in share one timer, which the Attack state puts back to 0 at each change of
    // direction. Once it has reached its end, the call does nothing more.
    if (!pCpnt || !(m_fPilumTimer < pCpnt->m_fPilumOutTime))
    {
        return;
    }
    m_fPilumTimer += kr5enemy::FrameDelta(a_pTime);
    float f = m_fPilumTimer / pCpnt->m_fPilumOutTime;
    if (!(m_fPilumTimer < pCpnt->m_fPilumOutTime))
    {
        m_fPilumTimer = pCpnt->m_fPilumOutTime;
        f = 1.0f;
    }
    PlaceSpears(f);
}

void CKHkR5TurtleEnemy::UpdatePilumScaleIn(IKTime* a_pTime)
{
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    if (!pCpnt || !(m_fPilumTimer < pCpnt->m_fPilumInTime))
    {
        return;
    }
    m_fPilumTimer += kr5enemy::FrameDelta(a_pTime);
    if (!(m_fPilumTimer < pCpnt->m_fPilumInTime))
    {
        m_fPilumTimer = pCpnt->m_fPilumInTime;
        PlaceSpears(0.0f);  // snapped back onto the spots
        return;
    }
    PlaceSpears(1.0f - m_fPilumTimer / pCpnt->m_fPilumInTime);
}

// ---- Effects, voice, bonuses ----

void CKHkR5TurtleEnemy::PlayAnticipFx()
{
    CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt();
    float const r = pCpnt && pCpnt->m_fAnticipTime > 0.0f ? m_fAnticipTimer / pCpnt->m_fAnticipTime : 0.0f;
    // The effect steps up with each quarter of the anticipation: 0.2 s into 0.5 s is 0.4, which
    // picks effect 3. Without an anticipation time the share is 0 and effect 2 plays.
    unsigned const uEffect = r >= 0.75f ? 5 : r >= 0.5f ? 4 : r >= 0.25f ? 3 : 2;
    PlayPointListFX(uEffect, CVector3(m_vPosition.x, m_vPosition.y + 2.0f, m_vPosition.z), false);
}

void CKHkR5TurtleEnemy::PlayChargeFx()
{
    PlayPointListFX(7, m_vPosition, false);
}

void CKHkR5TurtleEnemy::PlayHitFx(CVector3 const& a_vPosition)
{
    PlayPointListFX(0, a_vPosition, false);
    PlayPointListFX(1, a_vPosition, false);
}

void CKHkR5TurtleEnemy::PlayDeadFx()
{
    if (CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt())
    {
        kr5enemy::LaunchExplosionAt(pCpnt->m_oDeathExplosion, m_vPosition, this);
    }
}

void CKHkR5TurtleEnemy::PlayVoice()
{
    CKSound* pSound = GetSound(kr5enemy::PickDraw(3));
    if (!pSound)
    {
        return;
    }
    pSound->SetLoop(false);
    // The 2D bit is cleared and the overlap bit set, while the sound's other flags are kept.
    pSound->SetFlags((pSound->GetFlags() & ~uint32_t(CKSound::eFlag2D)) | CKSound::eFlagOverlap);
    pSound->Play(0.0f);
}

void CKHkR5TurtleEnemy::SpawnBonus()
{
    CVector3 const vFrom(m_vPosition.x, m_vPosition.y + ExtGetHeight(), m_vPosition.z);
    CGroundContactDatasInOut ground;
    CKSrvCollision::GetGroundContact(m_GroundQuery, &ground, &vFrom, 1);
    CKGrpBonus* pGroup = CKGrpBonus::GetGameBonusGroup();
    if (ground.m_i32State == CGroundContactDatasInOut::eStateNoGround || !pGroup)
    {
        return;  // over a hole the bonuses would fall for ever
    }
    for (int i = 0; i < 10; ++i)
    {
        IKHkBonus* pBonus = pGroup->SpawnBonus(2, vFrom);
        // The two draws stand in separate statements to fix their order, since C++ leaves the
        // order of evaluating arguments open. They are made even when no bonus of the basic kind
        // came back, so each round uses up two draws.
        float const u1 = kr5enemy::SpreadDraw();
        float const u2 = kr5enemy::SpreadDraw();
        if (auto* pBasic = KReferenceOfKind<CKHkBasicBonus>(pBonus, CKHkBasicBonus::c_uIdent))
        {
            pBasic->InitSpeedAndLanding(CVector3(2.5f * u1, 5.0f, 2.5f * u2), nullptr);
        }
    }
}

// ---- Moves ----

void CKHkR5TurtleEnemy::MoveToward(CVector3 const& a_vTarget, IKTime* a_pTime)
{
    if (CKR5TurtleEnemyCpnt* pCpnt = GetTurtleCpnt())
    {
        // The new place shows on the scene node only once ApplyTransform has run, so callers
        // ground the turtle and then apply it.
        pCpnt->m_Move.Move(m_vPosition, m_fYaw, m_vMotion, a_vTarget, CVector3(0.0f, 0.0f, 1.0f),
                           kr5enemy::FrameDelta(a_pTime), &m_Avoidance, &m_PathFinding, 0, nullptr);
    }
}
