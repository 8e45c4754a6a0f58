// The towed cable car: its record, the grab and the let-go of the tower, the
// cabin's speed under the tower's pull or alone on the slope, the rope's
// tension and warning, the free handle's spring and the rope's placement;
// and the warning component.
#include "Commun/K/KMeca/Telepher/CKHkTelepherTowed.h"

#include <cmath>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace ktelephertowed
{
namespace
{
// The value is stored before it is tested, so a NaN or an infinity stays in the field even though
// the result is false; the caller has to give up the load.
bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, 4) && std::isfinite(a_rValue);
}

// A detached leaf has no parent to place it, so its local position is taken as its world position.
CVector3 NodePosition(CSGLeaf const* a_pLeaf)
{
    return CVector3(a_pLeaf->m_pParent ? a_pLeaf->WorldMatrix().pos : a_pLeaf->LocalMatrix().pos);
}

void SetHidden(CSGLeaf* a_pLeaf, bool a_bHidden)
{
    if (a_pLeaf)
    {
        // Only the hidden bit changes; the leaf's other flags are kept.
        a_pLeaf->m_ui32Flags = a_bHidden ? a_pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden
                                         : a_pLeaf->m_ui32Flags & ~CSGLeaf::eFlagHidden;
    }
}

// The leaf under a new parent (none: left detached), its local matrix kept.
void MoveUnder(CSGLeaf* a_pLeaf, CSGLeaf* a_pParent)
{
    if (a_pLeaf->m_pParent == a_pParent)
    {
        return;
    }
    // The leaf is detached before the new parent is looked at, so a parent that is null or not a
    // branch leaves it with no parent at all.
    if (a_pLeaf->m_pParent)
    {
        a_pLeaf->m_pParent->DetachChild(a_pLeaf);
    }
    if (a_pParent && a_pParent->IsBranch())
    {
        static_cast<CSGBranch*>(a_pParent)->AttachChild(a_pLeaf);
    }
}
}  // namespace
}  // namespace ktelephertowed

// ---- Warning component ----------------------------------------------------------------

int CKTelepherTowedCpnt::Load(IKFile* a_pFile, ESerializationType)
{
    // The component base reads nothing of its own.
    return KReadReferenceOfKind(a_pFile, m_pWarningFx, CParticlesNodeFx::c_uIdent, false) ? 1 : 0;
}

void CKTelepherTowedCpnt::PlayWarningFX(CVector3 const* a_pPosition, bool a_bImpulse)
{
    if (!m_pWarningFx || !a_pPosition)
    {
        return;
    }
    // The emitter is handed a local copy, so the caller's position is never exposed to it.
    CVector3 vPosition = *a_pPosition;
    m_pWarningFx->AddPointToList(&vPosition, nullptr);
    if (a_bImpulse)
    {
        m_pWarningFx->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    }
    m_pWarningFx->ActivateEmitter(true);
}

// ---- Record ---------------------------------------------------------------------------

int CKHkTelepherTowed::RecursiveRegistration(ESerializationType a_eType)
{
    if (!CKHkTelepher::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    // The two dictionaries are registered after the base has succeeded, and the triggers last; a
    // start trigger that fails also keeps the end trigger from being registered.
    IKLife::RecursiveRegisterObject(a_eType, m_pTowedSounds);
    IKLife::RecursiveRegisterObject(a_eType, m_pTowerAnims);
    return m_oTriggerTowStart.RecursiveRegistration(a_eType) && m_oTriggerTowEnd.RecursiveRegistration(a_eType) ? 1 : 0;
}

int CKHkTelepherTowed::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The record follows the base's in a fixed order: one byte, fourteen floats, two 32-bit
    // values, seven references and the two triggers. Changing any read here shifts everything
    // after it.
    if (!CKHkTelepher::Load(a_pFile, a_eType) || !KFileReadExact(a_pFile, &m_uTowerIndex, 1))
    {
        return 0;
    }
    // The order of this table is the order in the file. It differs from the member order in the
    // header, where the two context action values come before the floats.
    float* const apfFloats[] = {&m_fBreakDist2,    &m_fPullForce,    &m_fHandleStiffness, &m_fHandleDamping,
                                &m_fHandleHeightOffset, &m_fTowDamping, &m_fTowGain,     &m_fWarnDist2,
                                &m_fRopeLength,    &m_fWarnTime,     &m_fGrabDistance,    &m_fAloneSlope,
                                &m_fAloneFriction, &m_fLetGoSpeedFactor};
    for (float* pf : apfFloats)
    {
        if (!ktelephertowed::ReadFinite(a_pFile, *pf))
        {
            return 0;
        }
    }
    // The chain stops at the first read that fails, and the members after it keep the values they
    // had.
    return KFileReadExact(a_pFile, &m_uContextActionFree, 4) && KFileReadExact(a_pFile, &m_uContextActionTowed, 4) &&
                   KReadReferenceOfKind(a_pFile, m_pRope, CSGLeaf::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pHandle, CSGLeaf::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pHandHotSpot, CSGHotSpot::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pTowerAnims, CAnimationDictionary::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pRideDetector, CKDetectorBase::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pTowedSounds, CKSoundDictionaryID::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pTowedCpnt, CKTelepherTowedCpnt::c_uIdent, false) &&
                   m_oTriggerTowStart.Load(a_pFile, a_eType) && m_oTriggerTowEnd.Load(a_pFile, a_eType)
               ? 1
               : 0;
}

int CKHkTelepherTowed::PostLoad(ESerializationType a_eType)
{
    return CKHkTelepher::PostLoad(a_eType) && m_oTriggerTowStart.PostLoad(a_eType) &&
                   m_oTriggerTowEnd.PostLoad(a_eType)
               ? 1
               : 0;
}

void CKHkTelepherTowed::KGLObjectAttached(CSGLeaf* a_pLeaf)
{
    CKHkTelepher::KGLObjectAttached(a_pLeaf);
    // The tension sound follows the cabin's node, so it is tied to it here, once the base has
    // dealt with the attachment.
    if (CKSound* pSound = TensionSound(); pSound && GetSceneLeaf())
    {
        pSound->AttachToObject(GetSceneLeaf());
    }
}

// ---- Messages -------------------------------------------------------------------------

unsigned CKHkTelepherTowed::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = CKHkTelepher::MessageProc(a_usMessage, a_pData);
    // The base's answers 2 and 3 are final and passed on as they are; the tower's part is reached
    // only after another answer.
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    bool const bOwn = a_usMessage == c_usUse || a_usMessage == c_usRelease || a_usMessage == c_usContextAction;
    // Messages that are not for the tow keep the base's answer, reduced to 0 or 1. From here on
    // the handled ones return 0 whatever the base said.
    if (!bOwn || !IsActivated() || (m_u32Flags & eLifeSectorNotLoaded))
    {
        return uBase == 0 ? 0 : 1;
    }
    if (a_usMessage == c_usContextAction)
    {
        // For this message the data is a 32-bit slot to fill in, while for the other two it is the
        // hero's address.
        if (a_pData)
        {
            static_cast<uint32_t*>(a_pData)[0] = m_pTower ? m_uContextActionTowed : m_uContextActionFree;
        }
        return 0;
    }
    IKHkHero* pHero = GroupHero(a_pData);
    if (!pHero)
    {
        return 0;
    }
    if (a_usMessage == c_usRelease)
    {
        // Only the hero holding the handle can give it up; a release from another hero of the
        // group is ignored.
        if (pHero == m_pTower)
        {
            ReleaseTowingHeroControl();
        }
        return 0;
    }
    if (pHero->ExtGetIndex() != m_uTowerIndex)
    {
        return 0;
    }
    // A second use message lets go. The cabin keeps its speed on this path, whereas the action
    // button in ScanPlayerPad also scales it down.
    if (m_pTower)
    {
        ReleaseTowingHeroControl();
        return 0;
    }
    // The handle hangs from the cabin only during the ride; a tower that will not be held tows nothing.
    if (GetState() != eStateMove || HandleHidden() || !pHero->ExtTakeControl(this, EHeroTakeControlPriority(1)))
    {
        return 0;
    }
    // Taking control is the last condition above, so a wrong state or a hidden handle never seizes
    // the hero. HandleHidden is also true for a missing handle, which is why m_pHandle is used
    // below without a check.
    m_pTower = pHero;
    pHero->ExtSetDynamicControl(false);
    // The handle leaves its old parent before it goes to the hand. Without a hand hot spot it
    // stays where it is and the tow starts all the same.
    if (m_pHandHotSpot)
    {
        if (m_pHandle->m_pParent)
        {
            m_pHandle->m_pParent->DetachChild(m_pHandle);
        }
        m_pHandHotSpot->AttachToHotSpot(m_pHandle);
    }
    TakeTowingHeroAnimControl();
    SetCameraSector(eSectorRiding, true);
    m_oTriggerTowStart.Activate();
    // While this flag is set, ScanPlayerPad does not read the action button; Update clears it.
    m_u32Flags |= c_u32FlagGrabbed;
    m_fWarnTimer = 0.0f;
    return 0;
}

// ---- Lifecycle --------------------------------------------------------------------------

void CKHkTelepherTowed::Restart()
{
    CKHkTelepher::Restart();
    ReleaseTowingHeroControl();
}

void CKHkTelepherTowed::Update(IKTime* a_pTime)
{
    CKHkTelepher::Update(a_pTime);
    // Cleared after the base update, so a pad scan run inside that update still sees a grab made
    // just before it.
    m_u32Flags &= ~c_u32FlagGrabbed;
}

void CKHkTelepherTowed::SectorNowValid()
{
    CKHkTelepher::SectorNowValid();
    m_oHandleGround = CGroundContactDatasInOut();
    // The pointer is dropped without giving back control, because SectorNowInvalid has already
    // released the hero when the sector went away.
    m_pTower = nullptr;
    m_vHandleSpeed[0] = m_vHandleSpeed[1] = 0.0f;
    // This is the height UpdateFreeHandle falls back on until it finds usable ground.
    m_fHandleHeight = m_pHandle ? m_pHandle->LocalMatrix().pos.y : 0.0f;
    HideRopeAndHandle();
}

void CKHkTelepherTowed::SectorNowInvalid()
{
    CKHkTelepher::SectorNowInvalid();
    // Nothing runs the tower's walk while the sector is away, and the sector
    // comes back with no tower: let go now rather than leave the hero held.
    ReleaseTowingHeroControl();
    // A handle that was never grabbed goes back beside the cabin too. For one just released,
    // MoveUnder finds the parent already right and returns.
    if (m_pHandle && GetSceneLeaf())
    {
        ktelephertowed::MoveUnder(m_pHandle, GetSceneLeaf()->m_pParent);
    }
    HideRopeAndHandle();
}

// ---- States ---------------------------------------------------------------------------

uint8_t CKHkTelepherTowed::UpdateStateOff(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    uint8_t const u8Next = CKHkTelepher::UpdateStateOff(a_pTime, a_eEvent, a_u8State);
    if (a_eEvent == eStateEnter && !HandleHidden())
    {
        HideRopeAndHandle();
    }
    return u8Next;
}

uint8_t CKHkTelepherTowed::UpdateStateEnterIntoCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    uint8_t const u8Next = CKHkTelepher::UpdateStateEnterIntoCabin(a_pTime, a_eEvent, a_u8State);
    // Everything below belongs to the moment the state ends, so it runs once per boarding.
    if (a_eEvent != eStateLeave)
    {
        return u8Next;
    }
    // The ride starts: the handle drops from the cabin and the tower leads.
    if (m_pHandle)
    {
        CVector3 vStart;
        if (m_pAuxHotSpot1)
        {
            m_pAuxHotSpot1->ComputeHotSpotWorldPosition(vStart);
        }
        // A world position goes straight into the local matrix, which agrees only while the
        // handle's parent adds no transform of its own.
        m_pHandle->LocalMatrix().pos = vStart;
    }
    ktelephertowed::SetHidden(m_pRope, false);
    ktelephertowed::SetHidden(m_pHandle, false);
    // Run after the handle is placed, so the rope already spans the gap when it first shows.
    UpdateRope(a_pTime);
    // The first index receives the message and the second is the hero it replaces.
    // UpdateStateJumpFromNacelle sends the same message with the two swapped.
    SendBecomeLeader(m_uTowerIndex, m_uHeroIndex);
    // The ride starts from rest; only the acceleration is not zero.
    m_oSpeed = {0.0f, m_fAcceleration, 0.0f};
    return u8Next;
}

uint8_t CKHkTelepherTowed::UpdateStateLeaveCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    uint8_t const u8Next = CKHkTelepher::UpdateStateLeaveCabin(a_pTime, a_eEvent, a_u8State);
    if (a_eEvent == eStateEnter)
    {
        // Entering this state ends the tow, so UpdateBackHandle then works on a free handle and
        // not on one in a hand.
        ReleaseTowingHeroControl();
    }
    else if (a_eEvent == eStateUpdate)
    {
        float fFirstFlag = 0.0f;
        // Once the path position is below the first flag's, rope and handle are hidden even if the
        // handle has not reached its rest point. A path with no such flag leaves the hiding to
        // UpdateBackHandle.
        if (FirstFlagTime(fFirstFlag) && fFirstFlag > m_fPathPos)
        {
            HideRopeAndHandle();
        }
    }
    return u8Next;
}

uint8_t CKHkTelepherTowed::UpdateStateMove(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    uint8_t u8Next = CKHkTelepher::UpdateStateMove(a_pTime, a_eEvent, a_u8State);
    if (a_eEvent == eStateEnter)
    {
        // On only while a tower holds the handle.
        SetCameraSector(eSectorRiding, false);
    }
    else if (a_eEvent == eStateUpdate)
    {
        // Leaving the detector's volume ends the ride and overrides the next state chosen by the
        // base. Without a detector this check is skipped.
        if (m_pRideDetector)
        {
            m_pRideDetector->Detect();
            if (!m_pRideDetector->GetDetectionType(CKDetectorBase::eInside))
            {
                u8Next = eStateLeaveCabin;
            }
        }
        // Swimming or jumping costs the tower the handle but not the ride: the state stays, and
        // NacelleMove goes on with the cabin alone.
        if (m_pTower && (m_pTower->ExtIsSwimming() || m_pTower->ExtIsJumping()))
        {
            ReleaseTowingHeroControl();
        }
    }
    return u8Next;
}

uint8_t CKHkTelepherTowed::UpdateStateJumpFromNacelle(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    uint8_t const u8Next = CKHkTelepher::UpdateStateJumpFromNacelle(a_pTime, a_eEvent, a_u8State);
    if (a_eEvent == eStateEnter)
    {
        ReleaseTowingHeroControl();
        // The rider leads again, whether or not a tower still held the rope.
        SendBecomeLeader(m_uHeroIndex, m_uTowerIndex);
    }
    else if (a_eEvent == eStateUpdate && !HandleHidden())
    {
        // NacelleDynamic leaves the handle alone in this state, so it is not moved twice in one
        // update.
        UpdateBackHandle(a_pTime);
    }
    return u8Next;
}

// ---- The ride ---------------------------------------------------------------------------

void CKHkTelepherTowed::NacelleMove(IKTime* a_pTime)
{
    // The pad comes first because it may let the tower go; the tower is read after it, so the
    // cabin already moves alone in the same update.
    ScanPlayerPad();
    CSGLeaf const* pNode = GetSceneLeaf();
    if (m_pPath && m_pPath->m_pPath)
    {
        CVector3 vPosition;
        // Called for the path direction it writes to m_vPathDir; the position is thrown away.
        m_pPath->ComputeResetPos(&vPosition, m_fPathPos, &m_vPathDir);
    }
    float const dt = m_fStep;
    CSGLeaf const* pTower = m_pTower ? m_pTower->ExtGetMovable() : nullptr;
    if (pTower && pNode)
    {
        float const d[2] = {pTower->LocalMatrix().pos.x - pNode->LocalMatrix().pos.x,
                            pTower->LocalMatrix().pos.z - pNode->LocalMatrix().pos.z};
        float u[2] = {m_vPathDir.x, m_vPathDir.z};
        float const fLength = std::sqrt(u[0] * u[0] + u[1] * u[1]);
        // With no horizontal direction u stays zero, so the pull drops out below and only the
        // damping acts, without a division by zero.
        if (fLength > 0.0f)
        {
            u[0] /= fLength;
            u[1] /= fLength;
        }
        float const v = m_oSpeed.m_fCurrent;
        // The tower's lead along the cable pulls and the speed damps. With a lead of 4, gain 2,
        // damping 0.5, speed 3 and a step of 0.1, the target is (8 - 1.5) * 0.1 + 3 = 3.65. A
        // tower behind the cabin gives a negative lead and slows it.
        m_oSpeed.m_fTarget = ((d[0] * u[0] + d[1] * u[1]) * m_fTowGain - m_fTowDamping * v) * dt + v;
        m_oSpeed.UpdateCurrentValue(dt);
        m_fPathPos += m_oSpeed.m_fCurrent * dt;
    }
    else
    {
        NacelleAloneMove(m_fAloneSlope, m_fAloneFriction, a_pTime);
    }
    float const fLength = PathLength();
    // The cabin stops dead at the end of the cable; clearing the speed keeps it from pushing on
    // against the limit.
    if (m_fPathPos >= fLength)
    {
        m_fPathPos = fLength;
        m_oSpeed.m_fCurrent = 0.0f;
    }
}

void CKHkTelepherTowed::ScanPlayerPad()
{
    IKGrpHero* pGroup = HeroGroup();
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The game manager is cast only after its class identifier confirms the kind; otherwise
    // pCommon is null and nothing is offered as usable.
    IKCommonGameManager* pCommon = pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent)
                                       ? static_cast<IKCommonGameManager*>(pManager)
                                       : nullptr;
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    if (m_pTower)
    {
        if (m_u32Flags & c_u32FlagGrabbed)
        {
            return;  // the press that grabbed does not also let go
        }
        // A hero without a player has a negative index, and the cast below would turn -1 into 255.
        if (pCommon && m_pTower->ExtGetPlayer() >= 0)
        {
            pCommon->ExtAddUsableObject(this, EHeroTakeControlPriority(1), uint8_t(m_pTower->ExtGetPlayer()));
        }
        // The button is read from the first leader, not from m_pTower. The tower was made leader
        // when the ride began, through SendBecomeLeader.
        IKHkHero* pLeader = ppLeaders ? ppLeaders[0] : nullptr;
        bool bAction = false;
        if (pLeader && pLeader->ExtGetIAControl())
        {
            SHeroExtJoyProperties oJoy{};
            pLeader->ExtComputeJoyProperties(&oJoy);
            bAction = oJoy.m_u8Action != 0;
        }
        else if (pLeader)
        {
            bAction = pLeader->ExtGetJoyAction();
        }
        if (bAction)
        {
            // Letting go does not touch the speed, so it is scaled here. With a factor of 0.5, a
            // speed of 6 becomes 3; the target shrinks with it, so the current speed is not drawn
            // back to the old one.
            ReleaseTowingHeroControl();
            m_oSpeed.m_fCurrent *= m_fLetGoSpeedFactor;
            m_oSpeed.m_fTarget *= m_fLetGoSpeedFactor;
        }
        return;
    }
    if (!m_pHandle || !ppLeaders || !pCommon)
    {
        return;
    }
    CVector3 vGrab = ktelephertowed::NodePosition(m_pHandle);
    // UpdateFreeHandle holds the handle this far above its ground, so taking the offset off again
    // compares the hero's position with a point at ground level.
    vGrab.y -= m_fHandleHeightOffset;
    for (int i = int(pGroup->ExtGetNumberOfLeaders()) - 1; i >= 0; --i)
    {
        IKHkHero* pLeader = ppLeaders[i];
        CSGLeaf const* pLeaderNode = pLeader ? pLeader->ExtGetMovable() : nullptr;
        if (pLeaderNode && pLeader->ExtGetIndex() == m_uTowerIndex && pLeader->ExtGetPlayer() >= 0 &&
            ktelephertowed::NodePosition(pLeaderNode).GetProximityTo(vGrab, m_fGrabDistance))
        {
            // This only offers the car to the player; the grab itself is done in MessageProc when
            // the use message arrives.
            pCommon->ExtAddUsableObject(this, EHeroTakeControlPriority(1), uint8_t(pLeader->ExtGetPlayer()));
        }
    }
}

void CKHkTelepherTowed::PullForce(float const a_afDistance[2], float a_afForce[2]) const
{
    // No break distance to scale by: the rope does not pull.
    float const fScale = m_fBreakDist2 > 0.0f ? m_fPullForce / std::sqrt(m_fBreakDist2) : 0.0f;
    // The force grows with the distance and equals m_fPullForce at the break distance. With a
    // squared break distance of 25 and a pull of 10 the scale is 2, so an offset of (3, 4) gives
    // (6, 8), whose length is 10.
    a_afForce[0] = a_afDistance[0] * fScale;
    a_afForce[1] = a_afDistance[1] * fScale;
}

float CKHkTelepherTowed::TensionPitch(float a_fDistance2) const
{
    float const fBand = m_fBreakDist2 - m_fWarnDist2;
    // The pitch runs from 0.5 at the warning distance to 1.5 at the break distance, evenly in the
    // squared distance. With limits 16 and 36, a squared distance of 26 gives 10 / 20 + 0.5 = 1.0.
    return fBand > 0.0f ? (a_fDistance2 - m_fWarnDist2) / fBand + 0.5f : 1.0f;
}

void CKHkTelepherTowed::NacelleDynamic(IKTime* a_pTime)
{
    CSGLeaf* pNode = GetSceneLeaf();
    CSGLeaf* pTower = m_pTower ? m_pTower->ExtGetMovable() : nullptr;
    if (pTower && pNode)
    {
        float const afD[2] = {pTower->LocalMatrix().pos.x - pNode->LocalMatrix().pos.x,
                              pTower->LocalMatrix().pos.z - pNode->LocalMatrix().pos.z};
        float afF[2];
        PullForce(afD, afF);
        // Added before the base call, so that the pull is there when the base runs its own
        // dynamics.
        m_vPendulumForce[0] += afF[0];
        m_vPendulumForce[1] += afF[1];
    }
    CKHkTelepher::NacelleDynamic(a_pTime);
    if (!HandleHidden())
    {
        // Back to the cabin after the ride (state 4 runs its own), else held or free.
        if (GetState() == eStateLeaveCabin)
        {
            UpdateBackHandle(a_pTime);
        }
        else if (GetState() != eStateJumpFromNacelle)
        {
            if (m_pTower)
            {
                CheckHandlerDistanceFromTelepher(a_pTime);
            }
            else
            {
                UpdateFreeHandle(a_pTime);
            }
        }
        // Last, once the handle has its place for this frame. The distance check may have released
        // the tower, so UpdateRope and the code below test m_pTower afresh.
        UpdateRope(a_pTime);
    }
    // The tower's walk plays from the car while the car holds its animation.
    if (!m_pTower || !m_pTower->ExtGetAnimControl())
    {
        return;
    }
    CAnimatedNode* pAnimated = dynamic_cast<CAnimatedNode*>(m_pTower->ExtGetMovable());
    if (!pAnimated)
    {
        return;
    }
    uint8_t const u8Mode = m_pTower->ExtGetSpeedMode();
    float fStep = m_fStep;
    if (u8Mode != 0)
    {
        float const fNormal = m_pTower->ExtGetSpeedModeAnimNormalHSpeed(u8Mode);
        // The walk is played at the pace of the feet: at speed 3, with an animation made for 2, a
        // step of 0.02 becomes 0.03. Mode 0 keeps the plain step, and so does a zero normal speed,
        // which cannot be divided by.
        fStep = fNormal != 0.0f ? fStep * m_pTower->ExtGetHSpeed() / fNormal : fStep;
    }
    // The speed mode is also the index into the tower's animations, so it is checked against both
    // counts. When the animation changes, the blend starts and the function returns without
    // advancing the time in this frame.
    if (u8Mode < m_pTower->ExtGetNumberOfClassicSpeedModes() && m_pTowerAnims && u8Mode < m_pTowerAnims->m_u32Count &&
        m_pTowerAnims->m_ppAnimations[u8Mode] != pAnimated->m_pCurrentAnimation)
    {
        pAnimated->BlendNextAnimation(m_pTowerAnims->m_ppAnimations[u8Mode], CAnimatedNode::eBlendFromFrozenPose, 0.2f,
                                      pAnimated->m_fAnimTime);
        return;
    }
    pAnimated->m_fTime += fStep;
}

void CKHkTelepherTowed::CheckHandlerDistanceFromTelepher(IKTime*)
{
    CSGLeaf const* pNode = GetSceneLeaf();
    CSGLeaf const* pTower = m_pTower ? m_pTower->ExtGetMovable() : nullptr;
    if (!pNode || !pTower)
    {
        return;
    }
    float const dx = pTower->LocalMatrix().pos.x - pNode->LocalMatrix().pos.x;
    float const dz = pTower->LocalMatrix().pos.z - pNode->LocalMatrix().pos.z;
    float const fDistance2 = dx * dx + dz * dz;
    CKSound* pSound = TensionSound();
    // Back within the warning distance the timer starts over, so only one unbroken stretch beyond
    // it counts towards m_fWarnTime.
    if (fDistance2 <= m_fWarnDist2)
    {
        if (pSound)
        {
            pSound->Stop();
        }
        m_fWarnTimer = 0.0f;
        return;
    }
    if (m_pTowedCpnt && m_pHandle)
    {
        CVector3 const vHandle = ktelephertowed::NodePosition(m_pHandle);
        m_pTowedCpnt->PlayWarningFX(&vHandle, false);
    }
    if (pSound)
    {
        pSound->SetLoop(true);
        // This runs on each frame of the warning, so the sound is started only when no instance is
        // playing; the pitch is refreshed every time.
        if (!pSound->HasPlayingInstance())
        {
            pSound->Play(0.0f);
        }
        pSound->SetPitch(TensionPitch(fDistance2));
    }
    // The timer is tested before the step is added. With a limit of 1.0 and steps of 0.25, the
    // fifth frame in a row lets go. Passing the break distance lets go at once.
    if (fDistance2 > m_fBreakDist2 || m_fWarnTimer >= m_fWarnTime)
    {
        ReleaseTowingHeroControl();
    }
    m_fWarnTimer += m_fStep;
}

CVector3 CKHkTelepherTowed::RopeAttach() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    // The point lies along the cabin's own up axis, so a swinging cabin carries it sideways.
    return pNode ? KVec::AddScaled(CVector3(pNode->LocalMatrix().pos), CVector3(pNode->LocalMatrix().up), m_fRopeLength)
                 : CVector3();
}

void CKHkTelepherTowed::UpdateFreeHandle(IKTime*)
{
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!m_pHandle || !pNode)
    {
        return;
    }
    float const dt = m_fStep;
    CVector3 const A = RopeAttach();
    CVector3 const H(m_pHandle->LocalMatrix().pos);
    // The damping is added as the data gives it: a settling handle needs a negative one.
    for (int i = 0; i < 2; ++i)
    {
        float const fToAttach = i == 0 ? A.x - H.x : A.z - H.z;
        // A spring towards the attach point, on x and z apart. With an offset of 2, stiffness 3,
        // damping -1, speed 1 and a step of 0.1, the speed gains (-1 + 6) * 0.1 and becomes 1.5.
        // The new speed then moves the handle by 0.15.
        m_vHandleSpeed[i] += (m_fHandleDamping * m_vHandleSpeed[i] + fToAttach * m_fHandleStiffness) * dt;
    }
    CVector3 vNext(H.x + m_vHandleSpeed[0] * dt, H.y, H.z + m_vHandleSpeed[1] * dt);
    float const fCabinY = ktelephertowed::NodePosition(pNode).y;
    float const fHandleY = ktelephertowed::NodePosition(m_pHandle).y;
    // The riding mesh is switched off around the ground query so that it cannot be found as the
    // handle's ground. It is switched on again below, so no return may be added in between.
    SetMesh(c_u8MeshRiding, false);
    // Kept aside because the query writes its result into the same m_oHandleGround.
    int32_t const i32Previous = m_oHandleGround.m_i32State;
    CGroundContactDatasIn oIn;
    oIn.m_fFirstDepthTolerance = 2.0f;
    oIn.m_fSecondDepthTolerance = fCabinY - fHandleY;
    oIn.m_ui32IncludeMask = 1;
    oIn.m_ui32ExcludeMask = 8;
    CKSrvCollision::GetGroundContact(oIn, &m_oHandleGround, &vNext, 1);
    // A contact without a mesh counts as no ground, whatever state it reports.
    int32_t const i32State = m_oHandleGround.m_pMesh ? m_oHandleGround.m_i32State
                                                      : int32_t(CGroundContactDatasInOut::eStateNoGround);
    float const fTop = fCabinY + m_fRopeLength;
    if (i32State == CGroundContactDatasInOut::eStateNoGround)
    {
        // The speed is cleared only on the frame the ground is lost; after that the spring swings
        // the handle freely at its present height.
        if (i32Previous != CGroundContactDatasInOut::eStateNoGround)
        {
            m_vHandleSpeed[0] = m_vHandleSpeed[1] = 0.0f;
        }
    }
    else
    {
        float c = m_fHandleHeight;
        if (i32State != 3)  // 3: held at its last height
        {
            m_oHandleGround.ComputeWorldProjectionOnGround(vNext);
            c = vNext.y + m_fHandleHeightOffset;
            // Ground that would lift the handle to the rope's attach height or above is refused,
            // and the last good height is used instead.
            if (c >= fTop)
            {
                c = m_fHandleHeight;
            }
            else
            {
                m_fHandleHeight = c;
            }
        }
        // The remembered height can itself be too high once the cabin has come down. With a top of
        // 5, a remembered 5.4 becomes 4.9.
        if (c >= fTop)
        {
            c = fTop - 0.1f;
            m_fHandleHeight = c;
        }
        else if (i32State == 0)
        {
            // On its ground the handle climbs or drops at most 2 units a second.
            float const fStep = c_fHandleClimb * dt;
            // With the handle at 3, a goal of 4 and a step of 0.1 seconds, it rises to 3.2.
            // m_fHandleHeight keeps the full goal, so the climb goes on in later frames.
            c = std::fmin(std::fmax(c, H.y - fStep), H.y + fStep);
        }
        vNext.y = c;
    }
    m_pHandle->LocalMatrix().pos = vNext;
    SetMesh(c_u8MeshRiding, true);
    CVector3 const vToAttach = KVec::Sub(A, vNext);
    // A handle exactly on the attach point has no direction to face and keeps its orientation.
    if (KVec::Length(vToAttach) > 0.0f)
    {
        m_pHandle->SetLocalAtWithRespectToRight(KVec::Normalized(vToAttach), CVector3(m_pHandle->LocalMatrix().right));
    }
}

void CKHkTelepherTowed::UpdateBackHandle(IKTime*)
{
    if (!m_pHandle)
    {
        return;
    }
    CVector3 vRest;
    if (m_pAuxHotSpot2)
    {
        m_pAuxHotSpot2->ComputeHotSpotWorldPosition(vRest);
    }
    CVector3 const H(m_pHandle->LocalMatrix().pos);
    // The exact comparison works because the last step below copies the rest point itself; the
    // hiding then comes on the next call, if the point has not moved.
    if (H == vRest)
    {
        HideRopeAndHandle();
        return;
    }
    // Straight towards its rest point, put there when the step would pass it.
    CVector3 const d = KVec::Sub(vRest, H);
    float const fDistance = KVec::Length(d);
    float const fStep = c_fHandleBackSpeed * m_fStep;
    // The offset is not normalised, hence the division by the distance. At 10 units a second and a
    // step of 0.02 seconds the handle covers 0.2, so from 0.15 away it is put on the rest point.
    m_pHandle->LocalMatrix().pos = fStep >= fDistance ? vRest : KVec::AddScaled(H, d, fStep / fDistance);
}

void CKHkTelepherTowed::UpdateRope(IKTime*)
{
    if (!m_pRope || !m_pHandle)
    {
        return;
    }
    CVector3 h(m_pHandle->LocalMatrix().pos);
    // A held handle hangs under the hand, where its local position says nothing about the world,
    // so the world position is used instead.
    if (CSGLeaf const* pTower = m_pTower ? m_pTower->ExtGetMovable() : nullptr)
    {
        // Where the hand will be once the tower has walked this frame.
        h = KVec::AddScaled(ktelephertowed::NodePosition(m_pHandle), CVector3(pTower->LocalMatrix().at),
                            m_pTower->ExtGetHSpeed() * m_fStep);
    }
    CVector3 const v = KVec::Sub(RopeAttach(), h);
    float const m = KVec::Length(v);
    m_pRope->LocalMatrix().pos = h;
    // With no length there is no direction to turn to and the division below would fail; the rope
    // keeps its last shape.
    if (m <= 0.0f)
    {
        return;
    }
    m_pRope->SetLocalUpWithRespectToAt(KVec::Scale(v, 1.0f / m), CVector3(m_pRope->LocalMatrix().at));
    // Stretched by the full distance, so the rope's model has to be one unit long on its up axis
    // to reach from handle to cabin.
    m_pRope->LocalScale(1.0f, m, 1.0f);
    if (!m_pRope->IsKindOfClass(CNode::c_uIdent))
    {
        return;
    }
    // The texture repeats along the rope.
    for (CGeometry* pGeometry = static_cast<CNode*>(m_pRope)->m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        CMatrix34* pMatrix = pGeometry->m_pMaterial ? pGeometry->m_pMaterial->GetFirstPassTransformMatrix() : nullptr;
        if (pMatrix)
        {
            // The repeat count equals the rope's length, so a rope of 6 shows the texture six
            // times and it does not stretch as the rope does. The matrix is written directly,
            // hence the update call after it.
            pMatrix->right = LwV3d{m, 0.0f, 0.0f};
            LwMatrixUpdate(pMatrix);
        }
    }
}

void CKHkTelepherTowed::ReleaseTowingHeroControl()
{
    // Callers let go without checking first; with no tower neither the sound nor the end trigger
    // is touched.
    if (!m_pTower)
    {
        return;
    }
    m_pTower->ExtSetDontJump(false);
    m_pTower->ExtReleaseControl();
    // Cleared well before the end trigger fires, so whatever that sets off already finds the car
    // without a tower.
    m_pTower = nullptr;
    if (m_pHandle)
    {
        // Read while the handle is still under the hand; once detached, NodePosition would return
        // the local position instead.
        CVector3 const vWorld = ktelephertowed::NodePosition(m_pHandle);
        m_pHandle->LocalMatrix().pos.x = vWorld.x;
        m_pHandle->LocalMatrix().pos.z = vWorld.z;
        if (CSGLeaf* pNode = GetSceneLeaf())
        {
            if (m_pHandle->m_pParent)
            {
                m_pHandle->m_pParent->DetachChild(m_pHandle);
            }
            ktelephertowed::MoveUnder(m_pHandle, pNode->m_pParent);
        }
    }
    SetCameraSector(eSectorRiding, false);
    if (CKSound* pSound = TensionSound())
    {
        pSound->Stop();
    }
    m_oTriggerTowEnd.Activate();
}

void CKHkTelepherTowed::TakeTowingHeroAnimControl()
{
    if (!m_pTower)
    {
        return;
    }
    m_pTower->ExtSetAnimControl(true);
    // Undone by ReleaseTowingHeroControl; the two calls have to stay paired or the hero could no
    // longer jump.
    m_pTower->ExtSetDontJump(true);
    CAnimatedNode* pNode = dynamic_cast<CAnimatedNode*>(m_pTower->ExtGetMovable());
    if (pNode && m_pTowerAnims && m_pTowerAnims->m_u32Count > 0)
    {
        // Animation 0 is the one for speed mode 0; NacelleDynamic switches to another when the
        // tower's mode changes.
        pNode->BlendNextAnimation(m_pTowerAnims->m_ppAnimations[0], CAnimatedNode::eBlendFromFrozenPose, 0.2f, 0.0f);
    }
}

// ---- Helpers ----------------------------------------------------------------------------

IKHkHero* CKHkTelepherTowed::GroupHero(void const* a_pData) const
{
    IKGrpHero* pGroup = HeroGroup();
    for (uint8_t i = 0; pGroup && a_pData && i < pGroup->ExtGetNumberOfHeros(); ++i)
    {
        // The untyped data is only compared as an address, and the group's own pointer is
        // returned, so data that is not a hero is never read through.
        if (pGroup->ExtGetHero(i) == a_pData)
        {
            return pGroup->ExtGetHero(i);
        }
    }
    return nullptr;
}

IKHkHero* CKHkTelepherTowed::HeroOfIndex(uint8_t a_u8Index) const
{
    IKGrpHero* pGroup = HeroGroup();
    for (uint8_t i = 0; pGroup && i < pGroup->ExtGetNumberOfHeros(); ++i)
    {
        // Empty places in the group are skipped, and the first hero with the index is taken.
        if (IKHkHero* pHero = pGroup->ExtGetHero(i); pHero && pHero->ExtGetIndex() == a_u8Index)
        {
            return pHero;
        }
    }
    return nullptr;
}

void CKHkTelepherTowed::SendBecomeLeader(uint8_t a_u8To, uint8_t a_u8InPlaceOf)
{
    // When no hero of the group has the index, the message is simply not sent.
    if (IKHkHero* pHero = HeroOfIndex(a_u8To))
    {
        pHero->MessageProc(c_usBecomeLeader, LeaderMessageData(a_u8InPlaceOf));
    }
}

CKSound* CKHkTelepherTowed::TensionSound() const
{
    return m_pTowedSounds ? m_pTowedSounds->GetKSound(0) : nullptr;
}

void CKHkTelepherTowed::HideRopeAndHandle()
{
    ktelephertowed::SetHidden(m_pRope, true);
    ktelephertowed::SetHidden(m_pHandle, true);
}

// A missing handle counts as hidden, which refuses the grab and makes NacelleDynamic skip both
// handle and rope.
bool CKHkTelepherTowed::HandleHidden() const { return !m_pHandle || m_pHandle->IsHidden(); }
