// The movable character: its record, its life in and out of its sector, the
// frame update with the choice of state, its messages, fading, animation,
// sounds and spinning.
#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace kmovable
{
namespace
{
// Runs a character that walks, flies or follows a path inside an optional zone. Its record fills
// the settings, and when its sector becomes valid it is placed, given its data and a first target,
// hooked to the collision and shadow services and put in a first state. In a frame, the fade runs
// first; if the node is visible, threats are tested, a state is chosen and run, then sound,
// animation and spin follow. Messages do not change the state themselves: they leave bits in
// m_uStateFlags and a fade timer, which the next update reads. Headings are radians from +z and
// grow towards -x, a convention shared by the angle, target and axis code.
constexpr float c_fPi = 3.1415927f;
constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fDegreesPerRadian = 57.29578f;
constexpr float c_fBlendTime = 0.05f;
CVector3 const c_vUp(0.0f, 1.0f, 0.0f);

// A leaf under a parent gives its world position; one without a parent has no frame above it, so
// its local position serves. A null leaf gives the origin.
CVector3 LeafPosition(CSGLeaf const* a_pLeaf)
{
    if (!a_pLeaf)
    {
        return CVector3(0.0f, 0.0f, 0.0f);
    }
    return CVector3(a_pLeaf->m_pParent ? a_pLeaf->WorldMatrix().pos : a_pLeaf->LocalMatrix().pos);
}
}  // namespace
}  // namespace kmovable

// Inverse of SetAxesFromHeading for a level unit vector: there at is (-sin a, 0, cos a), so
// acos(z) gives the angle and the sign of x picks the half turn. (-1, 0, 0) gives acos(0) = 1.571;
// (1, 0, 0) gives 6.283 - 1.571 = 4.712. A zero vector comes out as 1.571.
float GetAngleFromAtVector(CVector3 const& a_v)
{
    // The two early returns also keep acos inside its domain when rounding pushes z slightly past
    // 1 or -1.
    if (a_v.z >= 1.0f)
    {
        return 0.0f;
    }
    if (a_v.z <= -1.0f)
    {
        return kmovable::c_fPi;
    }
    float const a = std::acos(a_v.z);
    return NormalizeAngleZeroToTwoPi(a_v.x > 0.0f ? kmovable::c_fTwoPi - a : a);
}

CKHkMovableCharacter::CKHkMovableCharacter()
{
    m_oGroundIn.m_ui32IncludeMask = 1;
    m_oGroundIn.m_ui32ExcludeMask = 8;
}

CKHkMovableCharacter::~CKHkMovableCharacter()
{
    FreeEscapeList();
}

// The destructor frees the list too; FreeEscapeList leaves a null pointer behind, so the second
// call deletes nothing.
void CKHkMovableCharacter::Destroy()
{
    m_pShadowCpnt = nullptr;
    FreeEscapeList();
    IKHook::Destroy();
}

// Frees the array of pointers, not the hooks they point to. The count goes back to 0, which keeps
// TestEscape and Save from touching the null array; the capacity goes back to 1, its smallest
// value, not 0.
void CKHkMovableCharacter::FreeEscapeList()
{
    delete[] m_apEscapeFrom;
    m_apEscapeFrom = nullptr;
    m_u16EscapeCapacity = 1;
    m_u16EscapeCount = 0;
}

// ---- Record ---------------------------------------------------------------------------

int CKHkMovableCharacter::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    FreeEscapeList();
    if (!IKHook::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // The reading order of the 21 floats, 84 bytes in the file. Save writes the same sequence as
    // one block, so both arrays must keep the same order.
    float* const apfFloats[] = {&m_fInitialHeading, &m_fMoveSpeed,         &m_fAcceleration,   &m_fTurnRate,
                                &m_fRangeMin,       &m_fRangeMax,          &m_fMaxDeviation,   &m_fWaitProbability,
                                &m_fWaitMin,        &m_fWaitMax,           &m_fEscapeSpeed,    &m_fEscapeAcceleration,
                                &m_fEscapeDistance, &m_afReserved[0],      &m_afReserved[1],   &m_fFadeDuration,
                                &m_fSpinSpeed,      &m_afAnimRates[0],     &m_afAnimRates[1],  &m_afAnimRates[2],
                                &m_afAnimRates[3]};
    bool bOk = KFileReadExact(a_pFile, &m_uCharacterFlags, 4) &&
               KFileReadExact(a_pFile, m_avReserved, sizeof m_avReserved) &&
               KFileReadExact(a_pFile, &m_vInitialPos, sizeof m_vInitialPos);
    for (float* pf : apfFloats)
    {
        // Once a read has failed, bOk stops the later ones, so nothing more is taken from the
        // file.
        bOk = bOk && KFileReadExact(a_pFile, pf, 4);
    }
    uint16_t u16Count = 0;
    // The 16-bit count is checked by KReferencesFit before it sizes the allocation below.
    bOk = bOk && KReadTypedReference(a_pFile, m_pAnims, CAnimationDictionary::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pBoundingVolume, IKBoundingVolume::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pShadowCpnt, CKShadowCpnt::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pZone, CSGLeaf::c_uIdent) && KFileReadExact(a_pFile, &u16Count, 2) &&
          KReferencesFit(a_pFile, u16Count);
    if (!bOk)
    {
        return 0;
    }
    // A count of 0 keeps one empty slot.
    m_apEscapeFrom = new (std::nothrow) IKHook*[u16Count ? u16Count : 1]();
    if (!m_apEscapeFrom)
    {
        return 0;
    }
    m_u16EscapeCapacity = u16Count ? u16Count : 1;
    for (uint16_t i = 0; i < u16Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, m_apEscapeFrom[i], IKHook::c_uKindIdent))
        {
            FreeEscapeList();
            return 0;
        }
    }
    // The count is set after the last slot has been read; until then it stays 0 and the list
    // counts as empty.
    m_u16EscapeCount = u16Count;
    if (!KReadTypedReference(a_pFile, m_pPath, CKFlaggedPath::c_uIdent))
    {
        FreeEscapeList();
        return 0;
    }
    return 1;
}

int CKHkMovableCharacter::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKHook::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    float const afFloats[] = {m_fInitialHeading, m_fMoveSpeed,       m_fAcceleration,   m_fTurnRate,
                              m_fRangeMin,       m_fRangeMax,        m_fMaxDeviation,   m_fWaitProbability,
                              m_fWaitMin,        m_fWaitMax,         m_fEscapeSpeed,    m_fEscapeAcceleration,
                              m_fEscapeDistance, m_afReserved[0],    m_afReserved[1],   m_fFadeDuration,
                              m_fSpinSpeed,      m_afAnimRates[0],   m_afAnimRates[1],  m_afAnimRates[2],
                              m_afAnimRates[3]};
    bool bOk = a_pFile->Write(&m_uCharacterFlags, 4) == 4 &&
               a_pFile->Write(m_avReserved, sizeof m_avReserved) == sizeof m_avReserved &&
               a_pFile->Write(&m_vInitialPos, sizeof m_vInitialPos) == sizeof m_vInitialPos &&
               a_pFile->Write(afFloats, sizeof afFloats) == sizeof afFloats && KWriteReference(a_pFile, m_pAnims) &&
               KWriteReference(a_pFile, m_pSounds) && KWriteReference(a_pFile, m_pBoundingVolume) &&
               KWriteReference(a_pFile, m_pShadowCpnt) && KWriteReference(a_pFile, m_pZone) &&
               a_pFile->Write(&m_u16EscapeCount, 2) == 2;
    // With a count of 0 the array is not touched, so a character without a list can be saved. The
    // path reference follows the list, as in Load.
    for (uint16_t i = 0; bOk && i < m_u16EscapeCount; ++i)
    {
        bOk = KWriteReference(a_pFile, m_apEscapeFrom[i]);
    }
    return bOk && KWriteReference(a_pFile, m_pPath) ? 1 : 0;
}

int CKHkMovableCharacter::PostLoad(ESerializationType a_eType)
{
    if (!IKHook::PostLoad(a_eType))
    {
        return 0;
    }
    InitializeData();
    return InitStateTable() ? 1 : 0;
}

// The table is positional: the order of these methods must match the eState values that
// TestChangeState returns and Change receives.
bool CKHkMovableCharacter::InitStateTable()
{
    using FState = TStateTable<CKHkMovableCharacter>::FState;
    static constexpr FState c_apStates[eStateCount] = {
        &CKHkMovableCharacter::OnGroundState, &CKHkMovableCharacter::OnPathState,
        &CKHkMovableCharacter::FlyingState,   &CKHkMovableCharacter::WaitingState,
        &CKHkMovableCharacter::EscapeState,   &CKHkMovableCharacter::CollisionState};
    return m_States.Initialize(c_apStates, eStateCount);
}

// ---- Messages ---------------------------------------------------------------------------

unsigned CKHkMovableCharacter::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    if (a_usMessage == c_usShow)
    {
        CSGLeaf* pNode = GetSceneLeaf();
        if (!a_pData || !pNode)
        {
            return 0;
        }
        bool const bShow = *static_cast<uint8_t const*>(a_pData) != 0;
        // Nothing to do if the node is already as asked. A node fading out is not hidden yet, so a
        // second hide request passes this test and is stopped from restarting the fade by the
        // timer check below.
        if (bShow == !pNode->IsHidden())
        {
            return 0;
        }
        m_uStateFlags = bShow ? uint16_t(m_uStateFlags & ~eFadingOut) : uint16_t(m_uStateFlags | eFadingOut);
        // With a duration of 0 the timer would stay at 0 and UpdateAlpha would return at once, so
        // the final flag and alpha have to be set here.
        if (!(m_fFadeDuration > 0.0f))
        {
            // No fade time to divide by: the end of the fade at once.
            m_fFadeTimer = 0.0f;
            pNode->m_ui32Flags = bShow ? pNode->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden)
                                       : pNode->m_ui32Flags | CSGLeaf::eFlagHidden;
            if (pNode->IsKindOfClass(CNode::c_uIdent))
            {
                KSetNodeGeometriesAlpha(static_cast<CNode*>(pNode), bShow ? 255 : 0);
            }
            return 0;
        }
        if (!(m_fFadeTimer > 0.0f))
        {
            m_fFadeTimer = m_fFadeDuration;
        }
        return 0;
    }
    if (a_usMessage == c_usContacts)
    {
        // Contacts are dropped while the collision state is running, so they cannot set the
        // pending flag again from within it.
        if (!(m_uCharacterFlags & eReactsToCollisions) || GetState() == eStateCollision)
        {
            return 0;
        }
        // Walks the linked contacts; a null list sets nothing. The other volume is the first one
        // if this character does not own it, else the second. With several contacts, the last in
        // the list ends up as m_pCollider.
        for (ICollision const* p = static_cast<ICollision const*>(a_pData); p; p = p->m_pNext)
        {
            IKBoundingVolume const* pV1 = p->GetBoundingVolume1();
            IKBoundingVolume const* pV2 = p->GetBoundingVolume2();
            IKBoundingVolume const* pOther = pV1 && pV1->m_pOwner != this ? pV1 : pV2;
            m_uStateFlags |= eCollisionPending | eMustTurn;
            m_pCollider = pOther ? pOther->m_pOwner : nullptr;
        }
        return 0;
    }
    return 1;
}

// ---- Life --------------------------------------------------------------------------------

void CKHkMovableCharacter::Start()
{
    IKHook::Start();
    InitStateTable();
}

void CKHkMovableCharacter::Restart()
{
    // Without its sector there is nothing to prepare yet: SectorNowValid makes the same Prepare
    // call when the sector comes in.
    if (m_u32Flags & eLifeSectorNotLoaded)
    {
        return;
    }
    Prepare(true);
}

void CKHkMovableCharacter::Prepare(bool a_bShowFlag)
{
    CAnimatedNode* pAnimated = AnimatedNode();
    if ((m_uCharacterFlags & eAnimated) && pAnimated && m_pAnims && eAnimMove < m_pAnims->m_u32Count)
    {
        CAnimation* pMove = m_pAnims->m_ppAnimations[eAnimMove];
        float const fDuration = pMove ? pMove->duration : 0.0f;
        // Starts the moving animation at a random point of its length, so characters prepared
        // together do not step in unison. A null animation has a duration of 0 and starts at 0.
        pAnimated->SetNextAnimation(pMove, KRandUnit(KRandK()) * fDuration);
    }
    // The order matters: InitPosition sets the axes that NodeForward reads, and InitializeData
    // clears the target and computes the zone margins, so the target must be chosen after both.
    InitPosition();
    InitializeData();
    FindNewTargetPosition(NodeForward());
    m_oShadowGround.m_vPoint = NodePosition();
    m_oShadowGround.m_vNormal = kmovable::c_vUp;
    m_oShadowGround.m_fHeight = 0.0f;
    // The in-use byte is the shadow service's: cleared under a spot still
    // shown (after a restart), the spot would never be given back and the
    // next start would take a second one.
    if (CSGLeaf* pNode = GetSceneLeaf(); pNode && a_bShowFlag)
    {
        pNode->m_ui32Flags = (m_uCharacterFlags & eHiddenAtStart) ? pNode->m_ui32Flags | CSGLeaf::eFlagHidden
                                                                  : pNode->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden);
    }
}

void CKHkMovableCharacter::SectorNowValid()
{
    Prepare(true);
    CSGLeaf* pNode = GetSceneLeaf();
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    // Moves the volume from wherever it hangs, such as the common root where SectorNowInvalid puts
    // it, to the character's node so that it follows the character. If the node is no branch, the
    // volume stays detached.
    if (m_pBoundingVolume)
    {
        if (m_pBoundingVolume->m_pParent)
        {
            m_pBoundingVolume->m_pParent->DetachChild(m_pBoundingVolume);
        }
        if (pNode && pNode->IsKindOfClass(CSGBranch::c_uIdent))
        {
            static_cast<CSGBranch*>(pNode)->AttachChild(m_pBoundingVolume);
        }
        if (pCollision && (m_uCharacterFlags & eReactsToCollisions))
        {
            pCollision->AwakeForAllCollisions(m_pBoundingVolume);
        }
    }
    if (m_uCharacterFlags & eWalker)
    {
        StartOnGround();
    }
    CKSrvShadow* pShadow = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr;
    // The in-use byte keeps a second spot from being taken when the character already has one.
    if ((m_uCharacterFlags & eShadow) && m_pShadowCpnt && pShadow && !m_oShadowGround.m_u8InUse)
    {
        pShadow->ActiveShadowSpot(m_pShadowCpnt, pNode, &m_oShadowGround, false, nullptr, false);
    }
    if (m_States.GetCount() != eStateCount)
    {
        InitStateTable();
    }
    // A starting state, whatever the kind of character: the next visible Update asks
    // TestChangeState and switches a flyer or a path follower to its own state.
    m_States.Change(this, nullptr, eStateOnGround);
}

void CKHkMovableCharacter::SectorNowInvalid()
{
    StopSound(eSoundMoving);  // nothing updates it until its sector comes back
    // The counterpart of SectorNowValid: the volume is moved to the common sector's root, off the
    // character's node, and put to sleep for collisions.
    if (m_pBoundingVolume)
    {
        if (m_pBoundingVolume->m_pParent)
        {
            m_pBoundingVolume->m_pParent->DetachChild(m_pBoundingVolume);
        }
        if (CSGBranch* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGBranch>() : nullptr)
        {
            pRoot->AttachChild(m_pBoundingVolume);
        }
        CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
        if (pCollision && (m_uCharacterFlags & eReactsToCollisions))
        {
            pCollision->AsleepForAllCollisions(m_pBoundingVolume);
        }
    }
    CKSrvShadow* pShadow = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr;
    if ((m_uCharacterFlags & eShadow) && m_pShadowCpnt && pShadow && m_oShadowGround.m_u8InUse)
    {
        pShadow->DesactiveShadowSpot(GetSceneLeaf(), m_pShadowCpnt);
    }
}

void CKHkMovableCharacter::InitializeData()
{
    m_uStateFlags = 0;
    m_uGraphNode = 0xFFFF;
    // Without a time Dt returns 0, so nothing advances through it until Update stores the frame's
    // time.
    m_pTime = nullptr;
    m_oSpeed.m_fTarget = m_fMoveSpeed;
    m_oSpeed.m_fSpeed = m_fAcceleration;
    m_oSpeed.m_fCurrent = 0.0f;
    m_vTargetPos = CVector3(0.0f, 0.0f, 0.0f);
    m_oHeading.m_fSpeed = 2.0f;
    // Target and current heading start equal, so no turn is pending, and the angle is brought into
    // the 0 to 2 pi range.
    m_oHeading.m_fTarget = m_oHeading.m_fCurrent = NormalizeAngleZeroToTwoPi(m_fInitialHeading);
    // Wanted and current animation are equal, so UpdateAnim does not blend over the animation
    // Prepare has just set.
    m_uAnim = m_uWantedAnim = eAnimMove;
    m_oGroundIn.m_fFirstDepthTolerance = 0.2f;
    m_oGroundIn.m_fSecondDepthTolerance = 1.0f;
    m_oGroundIn.m_ui32IncludeMask = 1;
    m_oGroundIn.m_ui32ExcludeMask = 8;
    m_oGround = CGroundContactDatasInOut();
    m_pCollider = nullptr;
    m_fEscapeAngle = 0.0f;
    m_vSavedDir = m_vFaceDir = CVector3(0.0f, 0.0f, 0.0f);
    ResetZone();
    m_fTurnBlend = KRandUnit(KRandK());
    m_fFadeTimer = 0.0f;
}

// Caches the zone as two boxes: the full one for the inside tests, and an inner one shrunk by a
// margin for choosing targets. A zone that is missing or is no bounding box leaves m_bHasZone
// false, and the stored bounds must then not be used.
void CKHkMovableCharacter::ResetZone()
{
    auto const* pBox = m_pZone && m_pZone->IsKindOfClass(IKBoundingBox::c_uIdent)
                           ? KCastOfClass<IKBoundingBox>(m_pZone)
                           : nullptr;
    m_bHasZone = pBox != nullptr;
    if (!pBox)
    {
        return;
    }
    // The zone's box is its volume's: the node's place plus and minus the half extents.
    CVector3 const c = kmovable::LeafPosition(pBox);
    m_vZoneMin = KVec::Sub(c, pBox->m_v3HalfExtents);
    m_vZoneMax = KVec::Add(c, pBox->m_v3HalfExtents);
    // A turn rate of 0 or less divides nothing: no margin.
    m_fBoxMargin = m_fTurnRate > 0.0f ? m_fMoveSpeed * c_fMarginFactor / m_fTurnRate : 0.0f;
    CVector3 const m(m_fBoxMargin, m_fBoxMargin, m_fBoxMargin);
    // In a zone narrower than twice the margin the inner minimum passes the inner maximum; users
    // must expect that, as FindNewTargetPosition does for the height.
    m_vInnerMin = KVec::Add(m_vZoneMin, m);
    m_vInnerMax = KVec::Sub(m_vZoneMax, m);
}

void CKHkMovableCharacter::InitPosition()
{
    CSGLeaf* pNode = GetSceneLeaf();
    if (!pNode)
    {
        return;
    }
    if (m_pPath)
    {
        // With a path, m_fTurnRate takes the value of m_fInitialHeading and is handed to
        // ComputeResetPos. Update therefore does not copy it to the heading's speed for a
        // character on a path.
        m_fTurnRate = m_fInitialHeading;
        CVector3 vPosition, vTangent;
        m_pPath->ComputeResetPos(&vPosition, m_fTurnRate, &vTangent);
        // Starts from a copy of the current matrix, of which the position and the axes are
        // replaced. The tangent is normalized before it becomes the forward axis.
        CMatrix34 m(pNode->LocalMatrix());
        m.pos = LwV3d{vPosition.x, vPosition.y, vPosition.z};
        m.SetLocalAtWithRespectToUp(KVec::Normalized(vTangent), kmovable::c_vUp);
        pNode->SetLocalMatrix(&m);
        return;
    }
    PutNodeAt(m_vInitialPos);
    SetAxesFromHeading(m_fInitialHeading);
}

void CKHkMovableCharacter::StartOnGround()
{
    // InitializeData has set narrow tolerances; they are widened here so that ground far from the
    // initial place is still found and the character can be put on it.
    m_oGroundIn.m_fFirstDepthTolerance = 1000.0f;
    m_oGroundIn.m_fSecondDepthTolerance = 1000.0f;
    CVector3 const v = NodePosition();
    CKSrvCollision::GetGroundContact(m_oGroundIn, &m_oGround, &v, 1);
    if (m_oGround.m_i32State < 2 && m_oGround.m_pMesh)
    {
        CVector3 vProjection;
        m_oGround.ComputeWorldProjectionOnGround(vProjection);
        PutNodeAt(vProjection);
    }
    // Back to the narrow values for the frame updates. A character on a path keeps the wide ones.
    if (!m_pPath)
    {
        m_oGroundIn.m_fFirstDepthTolerance = 0.2f;
        m_oGroundIn.m_fSecondDepthTolerance = 1.0f;
    }
}

// Picks a random point ahead: a distance between the two range values, in a direction turned from
// the forward one by up to m_fMaxDeviation either way. With a range of 2 to 6, a draw of 0.5 gives
// 4. The target stays at the node's height, except for flyers with a zone.
void CKHkMovableCharacter::FindNewTargetPosition(CVector3 const& a_vForward)
{
    float const fDistance = m_fRangeMin + (m_fRangeMax - m_fRangeMin) * KRandUnit(KRandK());
    float const a = (1.0f - 2.0f * KRandUnit(KRandK())) * m_fMaxDeviation;
    float const c = std::cos(a);
    float const s = std::sin(a);
    // The forward vector turned about the vertical, in the sense used for headings: (0, 0, 1)
    // turned by 1.571 gives (-1, 0, 0).
    CVector3 const vTurned(a_vForward.x * c - a_vForward.z * s, 0.0f, a_vForward.x * s + a_vForward.z * c);
    CVector3 const vNode = NodePosition();
    m_vTargetPos = KVec::AddScaled(vNode, vTurned, fDistance);
    m_vTargetPos.y = vNode.y;
    if (m_uCharacterFlags & eWalker)
    {
        ContainsPoint_OnGround(a_vForward);
        return;
    }
    // The height changes by at most half the room either way. A zone from 0 to 10 with a margin of
    // 2 has an inner height of 6, so the room is 2 and the offset lies within 1. With a height of
    // 3 the inner height is -1 and the target stays level.
    float const fRoom = std::fmin(m_fBoxMargin, m_vInnerMax.y - m_vInnerMin.y);
    if (m_bHasZone && fRoom > 0.0f)
    {
        m_vTargetPos.y += (1.0f - 2.0f * KRandUnit(KRandK())) * 0.5f * fRoom;
    }
    ContainsPoint_Flying(a_vForward);
}

// ---- Frame -------------------------------------------------------------------------------

void CKHkMovableCharacter::Update(IKTime* a_pTime)
{
    // Must come before the hidden test: UpdateAlpha is what clears the hidden flag when a fade-in
    // starts, and a hidden node would otherwise never get there.
    UpdateAlpha(a_pTime);
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!pNode || pNode->IsHidden())
    {
        // Out of sight it is not updated: its moving loop would play on.
        StopSound(eSoundMoving);
        return;
    }
    m_pTime = a_pTime;
    // Threats are tested before the choice of state, so a flight begins in the same frame.
    TestEscape();
    uint8_t const u8Chosen = TestChangeState();
    // Change is called on a real switch only, so a running state is not entered again each frame.
    if (u8Chosen != GetState())
    {
        m_States.Change(this, a_pTime, u8Chosen);
    }
    // Sound and animation come after the state, so they use the speed as it stands at the end of
    // the state's step.
    m_States.Update(this, a_pTime);
    if (m_fMoveSpeed != 0.0f)
    {
        UpdateMoveSound();
    }
    if (m_uCharacterFlags & eAnimated)
    {
        UpdateAnim();
    }
    if (!m_pPath)
    {
        m_oHeading.m_fSpeed = m_fTurnRate;
    }
    UpdateRotation(a_pTime);
}

// Chooses by priority: collision, escape, waiting, then the normal state of a path follower,
// walker or flyer. The first three need both the character's permission flag and the matching
// request in m_uStateFlags. Nothing is changed here; the requests stay set.
uint8_t CKHkMovableCharacter::TestChangeState() const
{
    if ((m_uCharacterFlags & eReactsToCollisions) && (m_uStateFlags & eCollisionPending))
    {
        return eStateCollision;
    }
    if ((m_uCharacterFlags & eFlees) && (m_uStateFlags & eFleeing))
    {
        CVector3 const v = NodePosition();
        // Escape is chosen strictly inside the zone, height ignored. In a zone with x from -5 to
        // 5, a character at x = 5 falls through to the next choices, although InsideZoneXZ still
        // counts it as inside.
        if (!m_bHasZone || (v.x > m_vZoneMin.x && v.x < m_vZoneMax.x && v.z > m_vZoneMin.z && v.z < m_vZoneMax.z))
        {
            return eStateEscape;
        }
    }
    if ((m_uCharacterFlags & eMayWait) && (m_uStateFlags & eWantsToWait))
    {
        return eStateWaiting;
    }
    if (m_pPath)
    {
        return eStateOnPath;
    }
    return (m_uCharacterFlags & eWalker) ? eStateOnGround : eStateFlying;
}

void CKHkMovableCharacter::TestEscape()
{
    // Once fleeing, the threats are not looked at again, so the escape angle stays as it was when
    // the flight began, until the flag is cleared.
    if (!(m_uCharacterFlags & eFlees) || (m_uStateFlags & eFleeing))
    {
        return;
    }
    CVector3 const vNode = NodePosition();
    for (uint16_t i = 0; i < m_u16EscapeCount; ++i)
    {
        IKHook* pThreat = m_apEscapeFrom[i];
        if (!pThreat)
        {
            continue;
        }
        IKHkHero const* pHero = KCastOfClass<IKHkHero>(pThreat);
        CVector3 const vThreat = pHero ? pHero->ExtGetPos() : kmovable::LeafPosition(pThreat->GetSceneLeaf());
        CVector3 const d = KVec::Sub(vNode, vThreat);
        float const fLength = KVec::Length(d);
        // The loop goes on after a hit, so with several threats in range the last one in the list
        // sets the angle, not the nearest.
        if (fLength <= m_fEscapeDistance)
        {
            m_uStateFlags |= eFleeing;
            // The vector points from the threat to the character, hence away from it: a threat at
            // x = 2 seen from the origin gives (-1, 0, 0) and the heading 1.571. At distance 0 the
            // vector is left as it is, to avoid dividing by zero.
            m_fEscapeAngle = GetAngleFromAtVector(fLength > 0.0f ? KVec::Scale(d, 1.0f / fLength) : d);
        }
    }
}

// The timer counts down from the duration and the alpha follows the share left. With a duration of
// 2 and 0.5 left the ratio is 0.25: alpha 191 when fading in, 64 when fading out. It takes the
// time as a parameter because Update calls it before storing m_pTime.
void CKHkMovableCharacter::UpdateAlpha(IKTime* a_pTime)
{
    CSGLeaf* pNode = GetSceneLeaf();
    if (!(m_fFadeTimer > 0.0f) || !pNode)
    {
        return;
    }
    m_fFadeTimer -= a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // The node has to be visible throughout a fade in either direction; the end of a fade-out
    // hides it again below.
    pNode->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
    float fAlpha = 0.0f;
    float const fRatio = m_fFadeDuration > 0.0f ? m_fFadeTimer / m_fFadeDuration : 0.0f;
    if (!(m_uStateFlags & eFadingOut))
    {
        fAlpha = m_fFadeTimer <= 0.0f ? 255.0f : (1.0f - fRatio) * 255.0f;
    }
    else if (m_fFadeTimer <= 0.0f)
    {
        pNode->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
    else
    {
        fAlpha = fRatio * 255.0f;
    }
    if (pNode->IsKindOfClass(CNode::c_uIdent))
    {
        // Adding 0.5 rounds to the nearest step, and the clamp keeps the value in the range of the
        // cast, which is undefined for a float outside it.
        float const fClamped = std::fmin(255.0f, std::fmax(0.0f, fAlpha + 0.5f));
        KSetNodeGeometriesAlpha(static_cast<CNode*>(pNode), static_cast<unsigned char>(fClamped));
    }
}

void CKHkMovableCharacter::UpdateAnim()
{
    CAnimatedNode* pAnimated = AnimatedNode();
    if (!pAnimated || !m_pAnims)
    {
        return;
    }
    if (m_uWantedAnim != m_uAnim)
    {
        if (m_uWantedAnim < m_pAnims->m_u32Count)
        {
            pAnimated->BlendNextAnimation(m_pAnims->m_ppAnimations[m_uWantedAnim], CAnimatedNode::EAnimationBlendingType(1),
                                          kmovable::c_fBlendTime, 0.0f);
        }
        // Set even when the dictionary has no such entry, so a missing animation is not asked for
        // again each frame; the current one then plays on.
        m_uAnim = m_uWantedAnim;
        return;
    }
    float fFactor = m_uAnim < 4 ? m_afAnimRates[m_uAnim] : 1.0f;
    // The floor of 0.8 keeps the steps going at low speed: with a move speed of 2 and a rate of 1,
    // a character at speed 1 plays at 0.5, and one at rest at 0.4 instead of freezing.
    float const fSpeed = std::fmax(m_oSpeed.m_fCurrent, 0.8f);
    if (m_uAnim == eAnimMove && m_fMoveSpeed != 0.0f)
    {
        fFactor *= fSpeed / m_fMoveSpeed;
    }
    else if (m_uAnim == eAnimEscape && m_fMoveSpeed != 0.0f && m_fEscapeSpeed != 0.0f)
    {
        fFactor *= fSpeed / m_fEscapeSpeed;
    }
    pAnimated->m_fTime += Dt() * fFactor;
}

void CKHkMovableCharacter::UpdateMoveSound()
{
    if (!m_pSounds)
    {
        return;
    }
    if (m_oSpeed.m_fCurrent == 0.0f)
    {
        StopSound(eSoundMoving);
    }
    else
    {
        // Called in each frame of movement; LoopSound leaves a sound that is already active alone,
        // so the loop is not restarted.
        LoopSound(eSoundMoving);
    }
}

// Spins the node about one of its own axes, chosen by a field packed in the character flags: 0 is
// no spin, 1 right, 2 up, another value at.
void CKHkMovableCharacter::UpdateRotation(IKTime* a_pTime)
{
    uint32_t const uAxis = (m_uCharacterFlags & eSpinAxisMask) >> eSpinAxisShift;
    CSGLeaf* pNode = GetSceneLeaf();
    if (!uAxis || !pNode)
    {
        return;
    }
    LwMatrix const& m = pNode->m_pParent ? pNode->WorldMatrix() : pNode->LocalMatrix();
    CVector3 const vAxis(uAxis == 1 ? m.right : uAxis == 2 ? m.up : m.at);
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // The spin speed is in radians per second and is converted to degrees for LocalRotate: 1.5708
    // over 0.02 seconds makes 1.8 degrees.
    pNode->LocalRotate(KVec::Normalized(vAxis), m_fSpinSpeed * fDt * kmovable::c_fDegreesPerRadian);
}

// ---- Node and helpers ----------------------------------------------------------------

CVector3 CKHkMovableCharacter::NodePosition() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    return pNode ? CVector3(pNode->LocalMatrix().pos) : CVector3(0.0f, 0.0f, 0.0f);
}

CVector3 CKHkMovableCharacter::NodeForward() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    return pNode ? CVector3(pNode->LocalMatrix().at) : CVector3(0.0f, 0.0f, 1.0f);
}

CVector3 CKHkMovableCharacter::NodeRight() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    return pNode ? CVector3(pNode->LocalMatrix().right) : CVector3(1.0f, 0.0f, 0.0f);
}

// Works on a copy of the local matrix, so the axes are kept and only the position changes.
void CKHkMovableCharacter::PutNodeAt(CVector3 const& a_vPosition)
{
    if (CSGLeaf* pNode = GetSceneLeaf())
    {
        CMatrix34 m(pNode->LocalMatrix());
        m.pos = LwV3d{a_vPosition.x, a_vPosition.y, a_vPosition.z};
        pNode->SetLocalMatrix(&m);
    }
}

// Keeps the position but replaces the three axes with level unit ones, so any tilt or scale they
// held is lost. Heading 0 faces (0, 0, 1) and 1.571 faces (-1, 0, 0).
void CKHkMovableCharacter::SetAxesFromHeading(float a_fHeading)
{
    CSGLeaf* pNode = GetSceneLeaf();
    if (!pNode)
    {
        return;
    }
    float const s = std::sin(a_fHeading);
    float const c = std::cos(a_fHeading);
    CMatrix34 m(pNode->LocalMatrix());
    m.at = LwV3d{-s, 0.0f, c};
    m.up = LwV3d{0.0f, 1.0f, 0.0f};
    m.right = LwV3d{c, 0.0f, s};  // up x at
    pNode->SetLocalMatrix(&m);
}

// Without a zone each point counts as inside. The borders belong to the zone, and the height is
// not tested.
bool CKHkMovableCharacter::InsideZoneXZ(CVector3 const& a_v) const
{
    return !m_bHasZone ||
           (a_v.x >= m_vZoneMin.x && a_v.x <= m_vZoneMax.x && a_v.z >= m_vZoneMin.z && a_v.z <= m_vZoneMax.z);
}

CAnimatedNode* CKHkMovableCharacter::AnimatedNode() const
{
    CSGLeaf* pNode = GetSceneLeaf();
    return pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pNode) : nullptr;
}

float CKHkMovableCharacter::Dt() const
{
    return m_pTime ? m_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

// Returns null without a sound dictionary, so the play, stop and loop helpers can be called on a
// character that has no sounds.
CKSound* CKHkMovableCharacter::Sound(uint8_t a_u8Index) const
{
    return m_pSounds ? m_pSounds->GetKSound(a_u8Index) : nullptr;
}

void CKHkMovableCharacter::PlaySound(uint8_t a_u8Index)
{
    if (CKSound* pSound = Sound(a_u8Index))
    {
        pSound->Play(0.0f);
    }
}

void CKHkMovableCharacter::StopSound(uint8_t a_u8Index)
{
    CKSound* pSound = Sound(a_u8Index);
    if (pSound && pSound->IsActive())
    {
        pSound->Stop();
    }
}

void CKHkMovableCharacter::LoopSound(uint8_t a_u8Index)
{
    CKSound* pSound = Sound(a_u8Index);
    if (pSound && !pSound->IsActive())
    {
        pSound->SetLoop(true);
        pSound->Play(0.0f);
    }
}

bool CKHkMovableCharacter::AnimationPlays() const
{
    CAnimatedNode const* pAnimated = AnimatedNode();
    return (m_uCharacterFlags & eAnimated) && pAnimated && pAnimated->m_pNextAnimation;
}

// Hands this frame's step to the test along with the time and duration, so the answer belongs to
// the current frame. A node that is not animated never reports an end.
bool CKHkMovableCharacter::CycleEnds() const
{
    CAnimatedNode const* pAnimated = AnimatedNode();
    return pAnimated && KIsAnimationEnding(pAnimated->m_fTime, pAnimated->GetCurrentAnimDuration(), Dt());
}
