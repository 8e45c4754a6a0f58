// The cable car: its record, the five states, the cabin's swing and
// orientation along the cable, and handing the rider over between the car
// and the hero.
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"

#include <cmath>
#include <utility>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHeroEntityCpnt.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CQuaternion.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace ktelepher
{
namespace
{
// One axis serves three uses: the doors and the wheel turn about it, and the swing's target up
// falls back to it when the car stands at the start of the cable.
CVector3 const c_vWorldUp(0.0f, 1.0f, 0.0f);

// Finite floats only: a NaN speed or stiffness would leave the cabin stuck
// on the cable or swinging to infinity.
bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    // The value is stored before it is tested, so a rejected float is still in a_rValue; Load then
    // gives up on the whole record.
    return KFileReadExact(a_pFile, &a_rValue, 4) && std::isfinite(a_rValue);
}

template <class T>
bool ReadOptional(IKFile* a_pFile, T*& a_rpOut, unsigned a_uIdent)
{
    return KReadReferenceOfKind(a_pFile, a_rpOut, a_uIdent, false);
}

// A leaf without a parent has nothing to be composed with, so its local matrix already holds its
// place in the world.
CVector3 WorldPosition(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf->m_pParent ? CVector3(a_pLeaf->WorldMatrix().pos) : CVector3(a_pLeaf->LocalMatrix().pos);
}

// A missing hot spot gives a default-constructed vector instead of an error, so callers pass the
// optional record parts without testing them.
CVector3 HotSpotPosition(CSGHotSpot const* a_pHotSpot)
{
    CVector3 v;
    if (a_pHotSpot)
    {
        a_pHotSpot->ComputeHotSpotWorldPosition(v);
    }
    return v;
}
}  // namespace
}  // namespace ktelepher

// ---- Record ---------------------------------------------------------------------------

void CKHkTelepher::Destroy()
{
    m_States.Free();
    IKHkMecaZonable::Destroy();
    m_pShadowCpnt = nullptr;
}

// The outcome rests on the base and on the two trigger starters; what registering the sounds and
// animations returns is not looked at.
int CKHkTelepher::RecursiveRegistration(ESerializationType a_eType)
{
    if (!IKHkMecaZonable::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    IKLife::RecursiveRegisterObject(a_eType, m_pSounds);
    IKLife::RecursiveRegisterObject(a_eType, m_pAnimations);
    return m_oTriggerEnter.RecursiveRegistration(a_eType) && m_oTriggerLeave.RecursiveRegistration(a_eType) ? 1 : 0;
}

// The order of the reads is the record's layout: hero index byte, floats, jump target, collision
// meshes, camera sectors, then the single parts with both trigger starters between the shadow and
// the sounds. The first failed read ends the load with 0 and leaves the members read so far
// changed.
int CKHkTelepher::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMecaZonable::Load(a_pFile, a_eType) || !KFileReadExact(a_pFile, &m_uHeroIndex, 1))
    {
        return 0;
    }
    // The table is in record order, 14 floats of 4 bytes each. Moving an entry sends the following
    // values into the wrong members without any read failing.
    float* const apfFloats[] = {&m_fMaxSpeed,         &m_fAcceleration, &m_fHeroStiffness, &m_fPendulumDamping,
                                &m_fPendulumStiffness, &m_fPendulumDrive, &m_fPendulumMaxOffset, &m_fUpTurnRate,
                                &m_fAtTurnRate,        &m_fJumpHeight,    &m_fSpare,           &m_fJumpDuration,
                                &m_fWheelSpeed,        &m_fSoundVolume};
    for (float* pf : apfFloats)
    {
        if (!ktelepher::ReadFinite(a_pFile, *pf))
        {
            return 0;
        }
    }
    if (!ktelepher::ReadFinite(a_pFile, m_vJumpTarget.x) || !ktelepher::ReadFinite(a_pFile, m_vJumpTarget.y) ||
        !ktelepher::ReadFinite(a_pFile, m_vJumpTarget.z))
    {
        return 0;
    }
    // Both reference arrays are read in full before their kinds are checked, so an entry of
    // another kind only empties its own slot and the reading position stays right for what
    // follows.
    IKSerializable* apMeshes[c_u8MeshCount] = {};
    IKSerializable* apSectors[eSectorCount] = {};
    if (!KReadReferences(a_pFile, apMeshes, c_u8MeshCount) || !KReadReferences(a_pFile, apSectors, eSectorCount))
    {
        return 0;
    }
    // Parts the car can do without: another kind counts as missing.
    for (uint8_t i = 0; i < c_u8MeshCount; ++i)
    {
        m_apCollisionMeshes[i] = KReferenceOfKind<ICollisionMesh>(apMeshes[i], ICollisionMesh::c_uIdent);
    }
    for (uint8_t i = 0; i < eSectorCount; ++i)
    {
        m_apCameraSectors[i] = KReferenceOfKind<IKSerializable>(apSectors[i], CKCameraSector::c_uIdent);
    }
    using ktelepher::ReadOptional;
    // The chain of || keeps the reads in record order and stops at the first failure. The trigger
    // starters' records lie between the shadow reference and the sounds, so they cannot be moved
    // to a separate step after it.
    if (!ReadOptional(a_pFile, m_pCabin, CSGLeaf::c_uIdent) || !ReadOptional(a_pFile, m_pDoor1, CSGLeaf::c_uIdent) ||
        !ReadOptional(a_pFile, m_pDoor2, CSGLeaf::c_uIdent) || !ReadOptional(a_pFile, m_pWheel, CSGLeaf::c_uIdent) ||
        !ReadOptional(a_pFile, m_pPath, CKFlaggedPath::c_uIdent) ||
        !ReadOptional(a_pFile, m_pSeatHotSpot, CSGHotSpot::c_uIdent) ||
        !ReadOptional(a_pFile, m_pAuxHotSpot1, CSGHotSpot::c_uIdent) ||
        !ReadOptional(a_pFile, m_pEntryHotSpot, CSGHotSpot::c_uIdent) ||
        !ReadOptional(a_pFile, m_pAuxHotSpot2, CSGHotSpot::c_uIdent) ||
        !ReadOptional(a_pFile, m_pDoor1Mount, CSGHotSpot::c_uIdent) ||
        !ReadOptional(a_pFile, m_pDoor2Mount, CSGHotSpot::c_uIdent) ||
        !ReadOptional(a_pFile, m_pWheelMount, CSGHotSpot::c_uIdent) ||
        !ReadOptional(a_pFile, m_pExitHotSpot, CSGHotSpot::c_uIdent) ||
        !ReadOptional(a_pFile, m_pAnimations, CAnimationDictionary::c_uIdent) ||
        !ReadOptional(a_pFile, m_pShadowCpnt, CKShadowCpnt::c_uIdent) || !m_oTriggerEnter.Load(a_pFile, a_eType) ||
        !m_oTriggerLeave.Load(a_pFile, a_eType) || !ReadOptional(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent))
    {
        return 0;
    }
    return 1;
}

int CKHkTelepher::PostLoad(ESerializationType a_eType)
{
    if (!IKHkMecaZonable::PostLoad(a_eType) || !m_oTriggerEnter.PostLoad(a_eType) || !m_oTriggerLeave.PostLoad(a_eType))
    {
        return 0;
    }
    // Start fills the table again when its count is not eStateCount.
    m_States.Free();
    return 1;
}

// Door 1 at exactly 0 means more than an open door: Start reads it as the sign that the car is
// activated.
void CKHkTelepher::SetDefaultState(bool)
{
    m_fDoor1Angle = 0.0f;
    m_fDoor2Angle = 0.0f;
}

// Only the parked kind with value 1 changes anything; a null or other state leaves both doors at
// 0. The non-zero angle makes Start clear the activated flag, and Update then takes its inactive
// branch and swings door 1 the last bit to c_fParkedAngle.
int CKHkTelepher::SetGameState(SApplyGameState const* a_pState)
{
    SetDefaultState(false);
    if (a_pState && a_pState->m_u32Kind == c_u32GameStateParked && a_pState->m_u32Value == 1)
    {
        // Just short of parked: the deactivated update finishes the swing without the door sound.
        m_fDoor1Angle = -179.99f;
    }
    return 1;
}

// The accessor request is answered with a member function to call later, so the asker gets the
// state at the time of the call, not at the time of the request.
int CKHkTelepher::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorState)
        {
            pInfo->Offer<&CKHkTelepher::IsStateAccessor>();
            return 0;
        }
    }
    return IKHkMecaZonable::GetInfo(a_pInfo, a_eType);
}

bool CKHkTelepher::IsStateAccessor(unsigned a_uKind) const
{
    // The exact comparison works because SwingDoor assigns the end angle itself on arrival. For
    // kinds 0 to 2 one answer is true at a time: parked, free, or taken by a hero.
    bool const bParked = !IsActivated() && GetState() == eStateOff && m_fDoor1Angle == c_fParkedAngle;
    switch (a_uKind)
    {
    case 0:
        return bParked;
    case 1:
        return !bParked && !m_pHero;
    case 2:
        return !bParked && m_pHero;
    default:
        return false;
    }
}

// The sounds follow the scene leaf, whichever leaf the call names. Without a scene leaf the loop
// does not run at all.
void CKHkTelepher::KGLObjectAttached(CSGLeaf*)
{
    CSGLeaf* pNode = GetSceneLeaf();
    for (uint8_t i = 0; i < eSoundCount && pNode; ++i)
    {
        if (CKSound* pSound = Sound(i))
        {
            pSound->AttachToObject(pNode);
        }
    }
}

// ---- Messages -------------------------------------------------------------------------

unsigned CKHkTelepher::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The base sees each message first, and its answers 2 and 3 are final. For the messages not
    // handled here its other answers are reduced to 0 or 1; use and release on an activated car
    // answer 0 whether they were accepted or not.
    unsigned const uBase = IKHkMecaZonable::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    bool const bOwn = a_usMessage == c_usUse || a_usMessage == c_usRelease;
    if (!bOwn || !IsActivated())
    {
        return uBase == 0 ? 0 : 1;
    }
    // Only heroes of the hero group are taken at their word.
    IKHkHero* pHero = nullptr;
    if (IKGrpHero* pGroup = HeroGroup())
    {
        // The data is only compared as an address and not read, so a stray pointer matches nobody.
        // The comparison is made with an IKHkHero pointer turned into void*, so the sender has to
        // pass that same pointer type.
        for (uint8_t i = 0; i < pGroup->ExtGetNumberOfHeros(); ++i)
        {
            if (pGroup->ExtGetHero(i) && pGroup->ExtGetHero(i) == a_pData)
            {
                pHero = pGroup->ExtGetHero(i);
            }
        }
    }
    if (!pHero)
    {
        return 0;
    }
    if (a_usMessage == c_usUse)
    {
        // The flag's value is not needed here, only whether there is one. ExtTakeControl stands
        // last because it acts on the hero: it must run only once all the other conditions hold,
        // or a refused hero would stay held.
        float fFirstFlag = 0.0f;
        // A car without a cabin or a flagged cable has nowhere to go; a hero
        // that will not be held is not driven.
        if (m_pHero || GetState() != eStateOff || pHero->ExtGetIndex() != m_uHeroIndex || !m_pCabin ||
            !FirstFlagTime(fFirstFlag) || !pHero->ExtTakeControl(this, EHeroTakeControlPriority(0)))
        {
            return 0;
        }
        // The hero is stored before the state change because the entry step of
        // UpdateStateEnterIntoCabin sends m_pHero walking to the cabin.
        m_pHero = pHero;
        m_States.Change(this, nullptr, eStateEnterIntoCabin);
        if (IKGrpHero* pGroup = HeroGroup())
        {
            pGroup->ExtSetManualSwitchDisabled(true);
        }
        pHero->ExtSetImmortality(true);
        return 0;
    }
    if (pHero != m_pHero)
    {
        return 0;
    }
    // Release works in a fixed order. Moving the rider to the world and hiding the cross hair both
    // go through m_pHero, which GiveBackHero clears, so they come first. The jump state is then
    // entered without a hero: it skips the jump and only brings the empty car back.
    pHero->ExtSetIAControl(true);
    pHero->ExtSetDynamicControl(false);
    pHero->ExtSetAnimControl(false);
    pHero->ExtSetImmortality(false);
    if (HangsUnderCar(pHero))
    {
        MoveRiderToWorld(nullptr);
    }
    ShowCrossHair(false);
    GiveBackHero();
    m_States.Change(this, nullptr, eStateJumpFromNacelle);
    return 0;
}

// ---- Lifecycle --------------------------------------------------------------------------

void CKHkTelepher::Start()
{
    IKHkMecaZonable::Start();
    // The activated flag follows from door 1 alone: exactly 0 activates the car, and an angle such
    // as the -179.99 set by SetGameState leaves it inactive.
    if (m_fDoor1Angle == 0.0f)
    {
        m_u32Flags |= c_u32FlagActivated;
    }
    else
    {
        m_u32Flags &= ~c_u32FlagActivated;
    }
    using FState = TStateTable<CKHkTelepher>::FState;
    // The state number is the index into this table, so its order has to match the state
    // enumeration and a new state needs its handler at the same place.
    static constexpr FState c_apStates[eStateCount] = {
        &CKHkTelepher::UpdateStateOff, &CKHkTelepher::UpdateStateEnterIntoCabin, &CKHkTelepher::UpdateStateLeaveCabin,
        &CKHkTelepher::UpdateStateMove, &CKHkTelepher::UpdateStateJumpFromNacelle};
    if (m_States.GetCount() != eStateCount)
    {
        m_States.Initialize(c_apStates, eStateCount);
    }
}

// The rider is released before the car is moved, while it can still be taken off in place. With
// the sector not loaded the rest is left to SectorNowValid, which does the same reset. After a
// release the jump state is still current, but with the path position at 0 it goes straight on to
// closing the doors.
void CKHkTelepher::Restart()
{
    IKHkMecaZonable::Restart();
    if (m_pHero)
    {
        MessageProc(c_usRelease, m_pHero);
    }
    if (m_u32Flags & eLifeSectorNotLoaded)
    {
        return;
    }
    m_fPathPos = 0.0f;
    m_fPrevPathPos = 0.0f;
    PlaceAtStart();
    Remount();
}

// The whole car is reset to empty and standing at the start. PlaceAtStart has to come before
// InitDynamic, which takes the swing's rest point and facing from the scene leaf; the other way
// round the cabin would begin with a swing from its old place.
void CKHkTelepher::SectorNowValid()
{
    IKHkMecaZonable::SectorNowValid();
    m_States.Change(this, nullptr, eStateOff);
    // A hero that was walking in or out when the sector went was left held:
    // the car starts empty, so it lets that hero go rather than forget it.
    if (m_pHero)
    {
        MoveRiderToWorld(nullptr);
        GiveBackHero();
    }
    m_pHero = nullptr;
    m_bShadowActive = 0;
    m_oGround = CGroundContactDatasInOut();
    m_u32Flags &= ~c_u32FlagPendulumHeld;
    m_fPathPos = 0.0f;
    m_fPrevPathPos = 0.0f;
    PlaceAtStart();
    m_oSpeed = {c_fDoorSpeed, c_fDoorRate, 0.0f};
    Remount();
    InitDynamic();
    for (uint8_t i = 0; i < eSectorCount; ++i)
    {
        SetCameraSector(i, false);
    }
    for (uint8_t i = 0; i < c_u8MeshCount; ++i)
    {
        // The riding mesh is the exception: it is active only while UpdateStateMove runs, the
        // other meshes whenever the sector is valid.
        SetMesh(i, i != c_u8MeshRiding);
    }
    for (CSGLeaf* pLeaf : {GetSceneLeaf(), m_pCabin, m_pDoor1, m_pDoor2})
    {
        if (pLeaf)
        {
            pLeaf->m_ui32Flags &= ~CSGLeaf::eFlagHidden;
        }
    }
}

void CKHkTelepher::SectorNowInvalid()
{
    IKHkMecaZonable::SectorNowInvalid();
    DesactiveShadow();
    for (uint8_t i = 0; i < c_u8MeshCount; ++i)
    {
        SetMesh(i, false);
    }
    for (CSGLeaf* pLeaf : {m_pCabin, m_pDoor1, m_pDoor2})
    {
        if (pLeaf)
        {
            pLeaf->m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
    }
    // Only a seated rider is let go here, since it would otherwise stay attached below a car whose
    // sector is gone. GiveBackHero comes last because it clears the m_pHero that the lines before
    // it use.
    if (m_pHero && HangsUnderCar(m_pHero))
    {
        MoveRiderToWorld(nullptr);
        m_pHero->ExtSetAnimControl(false);
        m_pHero->ExtSetIAControl(false);
        m_pHero->ExtSetDynamicControl(true);
        GiveBackHero();
    }
}

// A running car is not stopped on the spot. The leave state first brings it back along the cable
// and puts the rider down, and only then reaches off. The upper bound keeps out a state number
// that is no entry of the table.
void CKHkTelepher::EnterDesactivateState()
{
    if (GetState() != eStateOff && GetState() < eStateCount)
    {
        m_States.Change(this, nullptr, eStateLeaveCabin);
    }
}

void CKHkTelepher::Update(IKTime* a_pTime)
{
    IKHkMecaZonable::Update(a_pTime);
    m_fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // The old position is kept before the states move the car. ApplyPosition goes back to it when
    // a new position is refused, and UpdateCableSound compares the two to tell whether the car
    // moved.
    m_fPrevPathPos = m_fPathPos;
    if (m_fWheelSpeed != 0.0f && m_pWheel)
    {
        m_pWheel->LocalRotate(ktelepher::c_vWorldUp, m_fWheelSpeed * m_fStep);
    }
    // An inactive car at rest only closes door 1 and returns, so it does not run its detector and
    // offers itself to nobody. An inactive car in another state goes on below until its state
    // reaches off.
    if (!IsActivated() && GetState() == eStateOff)
    {
        if (m_fDoor1Angle != c_fParkedAngle)
        {
            // Only a door swinging from fully open sounds: a door restored just short of parked does not.
            if (m_fDoor1Angle == 0.0f)
            {
                PlaySound(eSoundStation);
            }
            SwingDoor(m_fDoor1Angle, c_fParkedAngle, m_fStep);
            OrientDoor(m_pDoor1, m_fDoor1Angle);
        }
        return;
    }
    // The state moves the path position first and NacelleDynamic then places the leaf from it. The
    // other order would show the cabin one update behind.
    uint8_t const u8State = m_States.Update(this, a_pTime);
    if (u8State != eStateOff)
    {
        NacelleDynamic(a_pTime);
        UpdateCableSound();
    }
    if (m_pHero && m_pHero->ExtGetAnimControl())
    {
        if (CAnimatedNode* pNode = dynamic_cast<CAnimatedNode*>(m_pHero->ExtGetMovable()))
        {
            pNode->m_fTime += m_fStep;
        }
    }
    UpdateShadow();
    // The outside force on the swing is used up by this update; whatever pushes the cabin has to
    // set it again for the next one.
    m_vPendulumForce[0] = m_vPendulumForce[1] = 0.0f;
    if (m_pHero)
    {
        if (IKGrpHero* pGroup = HeroGroup())
        {
            pGroup->ExtSetManualSwitchDisabled(true);
        }
    }
}

// Outside the move state the ratio is fixed at 0.5, giving pitch 1 and half of m_fSoundVolume.
// While riding it is the speed over the cruising speed, at most 1: 6 out of 8 gives 0.75, so pitch
// 1.25 and three quarters of the volume. The final volume is capped at 1.
void CKHkTelepher::UpdateCableSound()
{
    CKSound* pSound = Sound(eSoundCable);
    if (!pSound)
    {
        return;
    }
    if (m_fPathPos == m_fPrevPathPos)
    {
        pSound->Stop();
        return;
    }
    float g = 0.5f;
    if (GetState() == eStateMove)
    {
        // No cruising speed to compare with: a silent, low cable rather than a division by zero.
        g = m_fMaxSpeed > 0.0f ? std::fabs(m_oSpeed.m_fCurrent / m_fMaxSpeed) : 0.0f;
        g = g > 1.0f ? 1.0f : g;
    }
    pSound->SetLoop(true);
    if (!pSound->HasPlayingInstance())
    {
        pSound->Play(0.0f);
    }
    pSound->SetPitch(0.5f + g);
    float const fVolume = g * m_fSoundVolume;
    pSound->SetVolume(fVolume < 1.0f ? fVolume : 1.0f);
}

// ---- States ---------------------------------------------------------------------------

uint8_t CKHkTelepher::UpdateStateOff(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    // Leaving off puts the path position, speed and swing back to their start values, so each
    // boarding begins from a car at rest.
    if (a_eEvent == eStateLeave)
    {
        m_fPathPos = 0.0f;
        m_fPrevPathPos = 0.0f;
        m_oSpeed = {c_fDoorSpeed, c_fDoorRate, 0.0f};
        InitDynamic();
        return eStateOff;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStateOff;
    }
    if (m_pDetector)
    {
        m_pDetector->Detect();
        if (m_pDetector->GetDetectionType(CKDetectorBase::eInside))
        {
            IKGrpHero* pGroup = HeroGroup();
            // Only the first leader slot counts, and only the hero whose index the record names.
            // The offer is repeated on each update with the detector inside; boarding itself waits
            // for the c_usUse message.
            IKHkHero* pLeader = pGroup && pGroup->ExtGetLeadersList() ? pGroup->ExtGetLeadersList()[0] : nullptr;
            if (pLeader && pLeader->ExtGetIndex() == m_uHeroIndex)
            {
                STelepherOffer oOffer{this, 0};
                pLeader->MessageProc(c_usOffer, &oOffer);
            }
        }
    }
    // An activated car whose door 1 is not open, for instance one activated again after parking,
    // opens it here.
    if (IsActivated() && m_fDoor1Angle != 0.0f)
    {
        SwingDoor(m_fDoor1Angle, 0.0f, m_fStep);
        OrientDoor(m_pDoor1, m_fDoor1Angle);
    }
    return eStateOff;
}

// Boarding is a chain with one step per update, each tested by its result: the hero walks to the
// entry, door 1 closes, the hero is seated, door 2 swings to 180, and the car speeds up to just
// past the first flag. A finished step fails its test from then on, so the order of the blocks is
// the order of events.
uint8_t CKHkTelepher::UpdateStateEnterIntoCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        SetCameraSector(eSectorBoarding, true);
        m_u32Flags &= ~c_u32FlagArrived;
        if (m_pHero)
        {
            m_pHero->ExtSetIAControl(true);
            CVector3 const vFacing = m_pCabin ? CVector3(m_pCabin->LocalMatrix().at) : CVector3(0.0f, 0.0f, 1.0f);
            m_pHero->ExtInitializeGoToStaticPosWithoutPF(ktelepher::HotSpotPosition(m_pEntryHotSpot), vFacing, 1.0f,
                                                         true);
        }
        m_oTriggerEnter.Activate();
        return eStateEnterIntoCabin;
    }
    if (a_eEvent == eStateLeave)
    {
        SetCameraSector(eSectorBoarding, false);
        SetCameraSector(eSectorDoorOpen, false);
        return eStateEnterIntoCabin;
    }
    if (!(m_u32Flags & c_u32FlagArrived))
    {
        if (m_pHero && m_pHero->ExtGoToStaticPosWithoutPF(a_pTime))
        {
            m_u32Flags |= c_u32FlagArrived;
            PlaySound(eSoundStation, true);
        }
        return eStateEnterIntoCabin;
    }
    if (m_fDoor1Angle != c_fParkedAngle)
    {
        if (SwingDoor(m_fDoor1Angle, c_fParkedAngle, m_fStep))
        {
            SetCameraSector(eSectorBoarding, false);
            SetCameraSector(eSectorDoorOpen, true);
        }
        OrientDoor(m_pDoor1, m_fDoor1Angle);
        return eStateEnterIntoCabin;
    }
    // Hanging under the car is the mark that the hero is already seated, so this block is passed
    // once the rider is attached. The rider's leaf is taken from its old parent before it goes to
    // the seat, as it can have only one parent.
    if (m_pHero && !HangsUnderCar(m_pHero))
    {
        m_pHero->ExtSetDynamicControl(true);
        m_pHero->ExtDisableShadow(true);
        CSGLeaf* pRider = m_pHero->ExtGetMovable();
        if (pRider && pRider->m_pParent)
        {
            pRider->m_pParent->DetachChild(pRider);
        }
        if (pRider && m_pSeatHotSpot)
        {
            m_pSeatHotSpot->AttachToHotSpot(pRider);
        }
        TakeHeroAnimControl();
        PlaySound(eSoundSeat);
        return eStateEnterIntoCabin;
    }
    if (m_fDoor2Angle != 180.0f)
    {
        SwingDoor(m_fDoor2Angle, 180.0f, m_fStep);
        OrientDoor(m_pDoor2, m_fDoor2Angle);
        return eStateEnterIntoCabin;
    }
    float fFirstFlag = 0.0f;
    if (!FirstFlagTime(fFirstFlag))
    {
        return eStateEnterIntoCabin;
    }
    // Doors and drive share m_oSpeed. SwingDoor left its current value at 0 when door 2 arrived,
    // so the car starts from rest here. The target and rate set in this step stay in force for
    // NacelleMove, which does not set them.
    if (m_fPathPos < fFirstFlag + 0.5f)
    {
        m_oSpeed.m_fTarget = m_fMaxSpeed;
        m_oSpeed.m_fSpeed = m_fAcceleration;
        m_oSpeed.UpdateCurrentValue(m_fStep);
        m_fPathPos += m_oSpeed.m_fCurrent * m_fStep;
    }
    // The 0.5 beyond the flag is a margin: UpdateStateMove sends a car behind the first flag to
    // the leave state. With the flag at 3 the ride begins at 3.5 or later.
    return m_fPathPos >= fFirstFlag + 0.5f ? eStateMove : eStateEnterIntoCabin;
}

uint8_t CKHkTelepher::UpdateStateMove(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        if (IsKindOfClass(c_uTowedIdent))
        {
            ShowCrossHair(true);
        }
        SetCameraSector(eSectorRiding, true);
        SetMesh(c_u8MeshRiding, true);
        return eStateMove;
    }
    if (a_eEvent == eStateLeave)
    {
        ShowCrossHair(false);
        SetCameraSector(eSectorRiding, false);
        SetMesh(c_u8MeshRiding, false);
        return eStateMove;
    }
    uint8_t u8Next = eStateMove;
    // The exact comparison holds because NacelleMove assigns the length itself at the end. The end
    // is therefore noticed one update after the car reached it.
    if (m_fPathPos == PathLength())
    {
        PlaySound(eSoundEnd);
        u8Next = eStateJumpFromNacelle;
    }
    else
    {
        NacelleMove(a_pTime);
    }
    float fFirstFlag = 0.0f;
    // This test comes last and overrides the jump: a car behind its first flag, or without one,
    // takes its rider back to the start.
    if (!FirstFlagTime(fFirstFlag) || fFirstFlag > m_fPathPos)
    {
        u8Next = eStateLeaveCabin;
    }
    return u8Next;
}

void CKHkTelepher::NacelleMove(IKTime*)
{
    m_oSpeed.UpdateCurrentValue(m_fStep);
    m_fPathPos += m_oSpeed.m_fCurrent * m_fStep;
    float const fLength = PathLength();
    // Stopping exactly on the length is what UpdateStateMove waits for. With a length of 50,
    // position 49.8, speed 10 and a step of 0.04 the sum is 50.2, which becomes 50 with the speed
    // at 0.
    if (m_fPathPos >= fLength)
    {
        m_fPathPos = fLength;
        m_oSpeed.m_fCurrent = 0.0f;
    }
}

// With a hero the state plays the jump and gives the hero back on landing. The empty car then runs
// back, closes door 2, opens door 1 if it is activated, and goes to off. An inactive car keeps
// door 1 as it is, and Update's inactive branch handles it.
uint8_t CKHkTelepher::UpdateStateJumpFromNacelle(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        if (m_pHero)
        {
            m_pHero->ExtSetIAControl(true);
            m_pHero->ExtSetDynamicControl(false);
            m_pHero->ExtSetAnimControl(false);
            MoveRiderToWorld(nullptr);
            CVector3 const p0 = m_pHero->ExtGetMovable() ? ktelepher::WorldPosition(m_pHero->ExtGetMovable())
                                                         : m_pHero->ExtGetPos();
            CVector3 const& t = m_vJumpTarget;
            // The middle point serves as both inner points of the jump. It lies halfway in x and
            // z, with the height added to the start's y, not the target's: from (0, 10, 0) to (8,
            // 4, 6) with height 3 it is (4, 13, 3).
            CVector3 const p1((p0.x + t.x) * 0.5f, p0.y + m_fJumpHeight, (p0.z + t.z) * 0.5f);
            m_pHero->ExtInitializeJumpToStaticPos(p0, p1, p1, t, m_fJumpDuration);
        }
        return eStateJumpFromNacelle;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStateJumpFromNacelle;
    }
    if (m_pHero)
    {
        if (m_pHero->ExtJumpToStaticPos())
        {
            GiveBackHero();
        }
        return eStateJumpFromNacelle;
    }
    if (m_fPathPos != 0.0f)
    {
        RunBack(m_fStep);
        return eStateJumpFromNacelle;
    }
    if (m_fDoor2Angle != 0.0f)
    {
        if (SwingDoor(m_fDoor2Angle, 0.0f, m_fStep))
        {
            PlaySound(eSoundSeat);
        }
        OrientDoor(m_pDoor2, m_fDoor2Angle);
        return eStateJumpFromNacelle;
    }
    if (IsActivated() && m_fDoor1Angle != 0.0f)
    {
        SwingDoor(m_fDoor1Angle, 0.0f, m_fStep);
        OrientDoor(m_pDoor1, m_fDoor1Angle);
        return eStateJumpFromNacelle;
    }
    return eStateOff;
}

// The way back, one step per update: the car returns to the start, door 2 closes, the rider is put
// down at the entry, door 1 opens, the hero walks out and is given back. It also works without a
// hero; the steps that need one are passed over.
uint8_t CKHkTelepher::UpdateStateLeaveCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateLeave)
    {
        m_oTriggerLeave.Activate();
        return eStateLeaveCabin;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStateLeaveCabin;
    }
    if (m_fPathPos != 0.0f)
    {
        RunBack(m_fStep);
        return eStateLeaveCabin;
    }
    if (m_fDoor2Angle != 0.0f)
    {
        SwingDoor(m_fDoor2Angle, 0.0f, m_fStep);
        OrientDoor(m_pDoor2, m_fDoor2Angle);
        return eStateLeaveCabin;
    }
    if (m_pHero && HangsUnderCar(m_pHero))
    {
        CVector3 const vEntry = ktelepher::HotSpotPosition(m_pEntryHotSpot);
        // The entry point was read first and is given as a world position, because the rider no
        // longer hangs under the car after this call. That also makes the block run only once.
        MoveRiderToWorld(&vEntry);
        if (CSGLeaf* pRider = m_pHero->ExtGetMovable(); pRider && m_pCabin)
        {
            pRider->SetLocalAtWithRespectToUp(KVec::Scale(CVector3(m_pCabin->LocalMatrix().at), -1.0f),
                                              ktelepher::c_vWorldUp);
        }
        m_pHero->ExtSetAnimControl(false);
        m_pHero->ExtSetIAControl(false);
        m_pHero->ExtSetDynamicControl(true);
        PlaySound(eSoundSeat);
        return eStateLeaveCabin;
    }
    if (IsActivated() && m_fDoor1Angle != 0.0f)
    {
        bool const bArrived = SwingDoor(m_fDoor1Angle, 0.0f, m_fStep);
        OrientDoor(m_pDoor1, m_fDoor1Angle);
        // Arrival is reported once, so the walk out is set up once. The arrived flag is cleared
        // because it is still set from walking in; otherwise the next update would give the hero
        // back before a single step.
        if (bArrived && m_pHero)
        {
            m_pHero->ExtSetIAControl(true);
            m_pHero->ExtSetDynamicControl(false);
            m_pHero->ExtSetAnimControl(false);
            m_u32Flags &= ~c_u32FlagArrived;
            CGroundContactDatasIn oIn;
            oIn.m_fFirstDepthTolerance = 2.0f;
            oIn.m_fSecondDepthTolerance = 2.0f;
            oIn.m_ui32IncludeMask = 1;
            oIn.m_ui32ExcludeMask = 8;
            CGroundContactDatasInOut oContact;
            CVector3 const vExit = ktelepher::HotSpotPosition(m_pExitHotSpot);
            CKSrvCollision::GetGroundContact(oIn, &oContact, &vExit, 1);
            // Without ground near the exit there is nowhere to walk to, so the hero is given back
            // where it stands and the car goes to off.
            if (oContact.m_i32State == CGroundContactDatasInOut::eStateNoGround || !oContact.m_pMesh)
            {
                GiveBackHero();
                return eStateOff;
            }
            CVector3 vGround;
            oContact.ComputeWorldProjectionOnGround(vGround);
            CVector3 const vFacing =
                m_pCabin ? KVec::Scale(CVector3(m_pCabin->WorldMatrix().at), -1.0f) : CVector3(0.0f, 0.0f, -1.0f);
            m_pHero->ExtInitializeGoToStaticPosWithoutPF(vGround, vFacing, 1.0f, true);
        }
        return eStateLeaveCabin;
    }
    // For an inactive car the door step above is skipped. A hero that had arrived at boarding
    // still has the flag set and is given back at once; one that was still on its way in finishes
    // that walk first.
    if (m_pHero && !(m_u32Flags & c_u32FlagArrived))
    {
        if (m_pHero->ExtGoToStaticPosWithoutPF(a_pTime))
        {
            m_u32Flags |= c_u32FlagArrived;
        }
        return eStateLeaveCabin;
    }
    if (m_pHero)
    {
        GiveBackHero();
    }
    return eStateOff;
}

// ---- Swing and orientation ------------------------------------------------------------

void CKHkTelepher::InitDynamic()
{
    // The swing's mass starts right under the suspension point, in the leaf's local x and z, so
    // there is no offset and no first swing. NacelleDynamic compares in the same space.
    CSGLeaf const* pNode = GetSceneLeaf();
    m_vPendulumPos[0] = pNode ? pNode->LocalMatrix().pos.x : 0.0f;
    m_vPendulumPos[1] = pNode ? pNode->LocalMatrix().pos.z : 0.0f;
    m_vPendulumSpeed[0] = m_vPendulumSpeed[1] = 0.0f;
    m_vPendulumForce[0] = m_vPendulumForce[1] = 0.0f;
    m_fUpRotationSpeed = m_fUpTurnRate;
    m_vTargetUp = m_vCurrentUp = ktelepher::c_vWorldUp;
    m_fAtRotationSpeed = m_fAtTurnRate;
    m_vTargetAt = m_vCurrentAt =
        pNode ? CVector3(pNode->m_pParent ? pNode->WorldMatrix().at : pNode->LocalMatrix().at) : CVector3(0, 0, 1);
}

void CKHkTelepher::ApplyPosition(IKTime* a_pTime)
{
    CSGLeaf* pNode = GetSceneLeaf();
    if (!m_pPath || !m_pPath->m_pPath || !pNode)
    {
        return;
    }
    CVector3 vPosition;
    // Only while riding can a position be refused by CheckNewPos. The path position then returns
    // to that of the last update and the leaf stays where it is, which UpdateCableSound takes as
    // standing still. In the other states the position is set without a check.
    if (GetState() == eStateMove)
    {
        m_pPath->ComputeNewPos(&vPosition, m_fPathPos, &m_vPathDir);
        if (!CheckNewPos(vPosition, a_pTime))
        {
            m_fPathPos = m_fPrevPathPos;
            m_vPathDir = CVector3(pNode->LocalMatrix().at);
            return;
        }
    }
    else
    {
        m_pPath->ComputeResetPos(&vPosition, m_fPathPos, &m_vPathDir);
    }
    pNode->LocalMatrix().pos = vPosition;
    pNode->ForceWorldMatrixUpdate();
}

void CKHkTelepher::NacelleDynamic(IKTime* a_pTime)
{
    ApplyPosition(a_pTime);
    CSGLeaf* pNode = GetSceneLeaf();
    if (!pNode)
    {
        return;
    }
    float const dt = m_fStep;
    if (m_fPathPos > 0.0f)
    {
        float const afP[2] = {pNode->LocalMatrix().pos.x, pNode->LocalMatrix().pos.z};
        // The rider adds its own stiffness to the swing. The spring term is k times mass minus
        // suspension, so it pulls the mass back when k is negative: with k at -4 and an offset of
        // 0.5 the acceleration is -2.
        float const k = m_fPendulumStiffness + (m_pHero ? m_fHeroStiffness : 0.0f);
        float const afDir[2] = {m_vPathDir.x, m_vPathDir.z};
        float afM[2];
        // Applied against the suspension point as it was: the repair below looks at the swing before it.
        for (int i = 0; i < 2; ++i)
        {
            m_vPendulumSpeed[i] += (k * (m_vPendulumPos[i] - afP[i]) - m_fPendulumDamping * m_vPendulumSpeed[i] +
                                    m_vPendulumForce[i]) *
                                   dt;
            m_vPendulumPos[i] += m_vPendulumSpeed[i] * dt;
            afM[i] = afDir[i] * m_oSpeed.m_fCurrent;
            // The car's motion shifts the mass directly instead of changing its speed. The step
            // used is capped at 0.04, so one long frame cannot throw the cabin aside.
            m_vPendulumPos[i] += afM[i] * (dt < 0.04f ? dt : 0.04f) * m_fPendulumDrive;
        }
        CheckAndRepairPendulumAngle(afP, afM);
        // The up direction runs from the mass to the suspension point, with the mass taken as one
        // unit below. With the suspension at (2, 5) and the mass at (1.5, 5) it is (0.5, 1, 0),
        // scaled to about (0.45, 0.89, 0).
        CVector3 const vUp(afP[0] - m_vPendulumPos[0], 1.0f, afP[1] - m_vPendulumPos[1]);
        float const fLength = KVec::Length(vUp);
        m_vTargetUp = fLength > 0.0f ? KVec::Scale(vUp, 1.0f / fLength) : vUp;
    }
    else
    {
        m_vTargetUp = ktelepher::c_vWorldUp;
    }
    // The up and facing directions follow their targets at a limited rate instead of jumping to
    // them. The facing starts each time from the leaf's own matrix, while the up direction is
    // carried along in m_vCurrentUp.
    KTurnVectorTowards(m_vCurrentUp, m_vTargetUp, m_fUpRotationSpeed * dt);
    m_vCurrentUp = KVec::Normalized(m_vCurrentUp);
    m_vTargetAt = m_vPathDir;
    m_vCurrentAt = CVector3(pNode->LocalMatrix().at);
    KTurnVectorTowards(m_vCurrentAt, m_vTargetAt, m_fAtRotationSpeed * dt);
    m_vCurrentAt = KVec::Normalized(m_vCurrentAt);
    pNode->SetLocalUpWithRespectToAt(m_vCurrentUp, m_vCurrentAt);
    pNode->ForceWorldMatrixUpdate();
}

// Keeps the mass within m_fPendulumMaxOffset of the suspension point, on x and z separately, so
// the allowed area is a square. With the suspension at 10, the mass at 8.5 and a limit of 1, the
// mass moves to 9. The offsets taken before this correction also give the bounce its direction.
void CKHkTelepher::CheckAndRepairPendulumAngle(float const a_afSuspension[2], float const a_afMotion[2])
{
    m_u32Flags &= ~c_u32FlagPendulumHeld;
    float const afD[2] = {a_afSuspension[0] - m_vPendulumPos[0], a_afSuspension[1] - m_vPendulumPos[1]};
    float const L = m_fPendulumMaxOffset;
    bool bHeld = false;
    for (int i = 0; i < 2; ++i)
    {
        if (std::fabs(afD[i]) > L)
        {
            bHeld = true;
            m_vPendulumPos[i] = afD[i] < 0.0f ? a_afSuspension[i] + L : a_afSuspension[i] - L;
        }
    }
    if (!bHeld)
    {
        return;
    }
    m_u32Flags |= c_u32FlagPendulumHeld;
    float* V = m_vPendulumSpeed;
    float const fDV = afD[0] * V[0] + afD[1] * V[1];
    float const fVM = V[0] * a_afMotion[0] + V[1] * a_afMotion[1];
    // The speed is turned back only when the mass is moving away from the suspension point and not
    // along with the car's motion.
    if (fDV < 0.0f && fVM <= 0.0f)
    {
        float const fLength = std::sqrt(afD[0] * afD[0] + afD[1] * afD[1]);
        float const n[2] = {fLength > 0.0f ? afD[0] / fLength : afD[0], fLength > 0.0f ? afD[1] / fLength : afD[1]};
        float const fVN = V[0] * n[0] + V[1] * n[1];
        // Mirrors the part of the speed that lies along the offset and keeps the rest. For an
        // offset of (1.5, 0) and a speed of (-2, 1) the new speed is (2, 1).
        V[0] -= 2.0f * fVN * n[0];
        V[1] -= 2.0f * fVN * n[1];
    }
}

void CKHkTelepher::NacelleAloneMove(float a_fSlope, float a_fFriction, IKTime*)
{
    // A rising cable lowers the target speed and a falling one raises it. With target 10, slope
    // 20, direction y 0.5, step 0.1 and friction 0.1 it becomes 0.9 * (10 - 1) = 8.1. Friction is
    // applied per call and is not scaled by the step.
    m_oSpeed.m_fTarget = (1.0f - a_fFriction) * (m_oSpeed.m_fTarget - a_fSlope * m_vPathDir.y * m_fStep);
    m_oSpeed.m_fSpeed = m_fAcceleration;
    m_oSpeed.UpdateCurrentValue(m_fStep);
    m_fPathPos += m_oSpeed.m_fCurrent * m_fStep;
    float fFirstFlag = 0.0f;
    if (FirstFlagTime(fFirstFlag) && m_fPathPos <= fFirstFlag + 0.5f)
    {
        // The car stops at the margin beyond the first flag, so rolling backwards does not make
        // UpdateStateMove take it for a car behind the flag.
        m_fPathPos = fFirstFlag + 0.5f;
        m_oSpeed.m_fCurrent = 0.0f;
    }
}

void CKHkTelepher::TakeHeroAnimControl()
{
    if (!m_pHero)
    {
        return;
    }
    m_pHero->ExtSetAnimControl(true);
    CAnimatedNode* pNode = dynamic_cast<CAnimatedNode*>(m_pHero->ExtGetMovable());
    if (pNode && m_pAnimations && m_pAnimations->m_u32Count > 0)
    {
        pNode->BlendNextAnimation(m_pAnimations->m_ppAnimations[0], CAnimatedNode::eBlendFromFrozenPose, 0.2f, 0.0f);
    }
}

// ---- Shadow -----------------------------------------------------------------------------

void CKHkTelepher::UpdateShadow()
{
    CSGLeaf const* pNode = GetSceneLeaf();
    if (GetState() == eStateOff || !pNode)
    {
        DesactiveShadow();
        return;
    }
    CGroundContactDatasIn oIn;
    oIn.m_fFirstDepthTolerance = 1.0f;
    oIn.m_fSecondDepthTolerance = -2.0f;
    oIn.m_ui32IncludeMask = 1;
    oIn.m_ui32ExcludeMask = 8;
    CVector3 const vNode(pNode->LocalMatrix().pos);
    CKSrvCollision::GetGroundContact(oIn, &m_oGround, &vNode, 1);
    // A ground mesh with flag 0x40 is treated like no ground, and the shadow goes off.
    if (!m_oGround.m_pMesh || m_oGround.m_i32State == CGroundContactDatasInOut::eStateNoGround ||
        (m_oGround.m_pMesh->m_ui16Flags & 0x40))
    {
        DesactiveShadow();
        return;
    }
    // ActiveShadow has to come before the switch: when it turns the shadow on it writes a default
    // point and normal, which would wipe out the spot worked out below.
    ActiveShadow();
    switch (m_oGround.m_i32State)
    {
        case CGroundContactDatasInOut::eStateAbove:
        case CGroundContactDatasInOut::eStateBelow:
            m_oGround.ComputeWorldProjectionOnGround(m_oShadowGround.m_vPoint);
            m_oGround.ComputeWorldNormalOfGroundFace(m_oShadowGround.m_vNormal);
            m_oShadowGround.m_fHeight = m_oGround.m_fDistance;
            break;
        case 3:  // held: the spot keeps its height, under the cabin
            m_oShadowGround.m_vPoint.x = vNode.x;
            m_oShadowGround.m_vPoint.z = vNode.z;
            // The height follows the cabin while the spot's own y and normal stay: a cabin at 12
            // over a spot at 9 gives 3.
            m_oShadowGround.m_fHeight = vNode.y - m_oShadowGround.m_vPoint.y;
            break;
        default:
            m_oShadowGround.m_vPoint = vNode;
            m_oShadowGround.m_vNormal = ktelepher::c_vWorldUp;
            m_oShadowGround.m_fHeight = m_oGround.m_fDistance;
            break;
    }
}

void CKHkTelepher::ActiveShadow()
{
    CSGLeaf* pNode = GetSceneLeaf();
    if (!m_pShadowCpnt || m_bShadowActive || !pNode)
    {
        return;
    }
    CKMecaOutlet::Services()->ShadowSpot(m_pShadowCpnt, pNode, &m_oShadowGround, true);
    m_oShadowGround.m_vPoint = CVector3(pNode->LocalMatrix().pos);
    m_oShadowGround.m_vNormal = ktelepher::c_vWorldUp;
    m_bShadowActive = 1;
}

void CKHkTelepher::DesactiveShadow()
{
    // The flag pairs each switching off with an earlier switching on, so this can be called on
    // each update without effect when the shadow is already off.
    if (!m_pShadowCpnt || !m_bShadowActive)
    {
        return;
    }
    CKMecaOutlet::Services()->ShadowSpot(m_pShadowCpnt, GetSceneLeaf(), &m_oShadowGround, false);
    m_bShadowActive = 0;
}

// ---- Helpers ----------------------------------------------------------------------------

bool CKHkTelepher::FirstFlagTime(float& a_rfTime) const
{
    if (!m_pPath || !m_pPath->m_pPath || m_pPath->m_i32FlagCount <= 0 || !m_pPath->m_pfFlagPositions)
    {
        return false;
    }
    a_rfTime = m_pPath->m_pfFlagPositions[0];
    return std::isfinite(a_rfTime);
}

float CKHkTelepher::PathLength() const
{
    return m_pPath && m_pPath->m_pPath ? m_pPath->m_pPath->GetTotalLenght() : 0.0f;
}

IKGrpHero* CKHkTelepher::HeroGroup()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The kind is tested first because static_cast does not check it at run time; another kind of
    // manager counts as having no hero group.
    return pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent)
               ? static_cast<IKCommonGameManager*>(pManager)->GetHeroGroup()
               : nullptr;
}

CKSound* CKHkTelepher::Sound(uint8_t a_u8Index) const
{
    return m_pSounds ? m_pSounds->GetKSound(a_u8Index) : nullptr;
}

void CKHkTelepher::PlaySound(uint8_t a_u8Index, bool a_bUnlessPlaying)
{
    CKSound* pSound = Sound(a_u8Index);
    if (pSound && !(a_bUnlessPlaying && pSound->HasPlayingInstance()))
    {
        pSound->Play(0.0f);
    }
}

void CKHkTelepher::SetCameraSector(uint8_t a_u8Sector, bool a_bOn)
{
    if (IKSerializable* pSector = m_apCameraSectors[a_u8Sector])
    {
        pSector->MessageProc(a_bOn ? CKCameraSector::c_u16MsgActivate : CKCameraSector::c_u16MsgDeactivate, nullptr);
    }
}

void CKHkTelepher::SetMesh(uint8_t a_u8Mesh, bool a_bOn)
{
    if (ICollisionMesh* pMesh = m_apCollisionMeshes[a_u8Mesh])
    {
        pMesh->SetActive(a_bOn);
    }
}

// Moves the angle towards the end at the shared, gradually rising speed and stops on it exactly,
// which is why callers may compare angles with ==. From 170 to 180 with speed 60 and a step of
// 0.25 the move is 15, so 185 becomes 180 and the result is true. The current speed is cleared so
// that the next user of m_oSpeed starts from rest.
bool CKHkTelepher::SwingDoor(float& a_rfAngle, float a_fEnd, float a_fStep)
{
    m_oSpeed.m_fTarget = c_fDoorSpeed;
    m_oSpeed.m_fSpeed = c_fDoorRate;
    m_oSpeed.UpdateCurrentValue(a_fStep);
    float const fMove = m_oSpeed.m_fCurrent * a_fStep;
    bool const bUp = a_fEnd > a_rfAngle;
    a_rfAngle += bUp ? fMove : -fMove;
    if (bUp ? a_rfAngle >= a_fEnd : a_rfAngle <= a_fEnd)
    {
        a_rfAngle = a_fEnd;
        m_oSpeed.m_fCurrent = 0.0f;
        return true;
    }
    return false;
}

void CKHkTelepher::OrientDoor(CSGLeaf* a_pDoor, float a_fAngle)
{
    if (a_pDoor)
    {
        a_pDoor->SetLocalOrientation(ktelepher::c_vWorldUp, a_fAngle);
    }
}

bool CKHkTelepher::RunBack(float a_fStep)
{
    m_oSpeed.m_fTarget = c_fReturnSpeed;
    m_oSpeed.m_fSpeed = c_fReturnRate;
    m_oSpeed.UpdateCurrentValue(a_fStep);
    // The position is lowered by a positive speed. It ends at exactly 0, the value on which the
    // jump and leave states go on to their door steps.
    m_fPathPos -= m_oSpeed.m_fCurrent * a_fStep;
    if (m_fPathPos <= 0.0f)
    {
        m_fPathPos = 0.0f;
        m_oSpeed.m_fCurrent = 0.0f;
        PlaySound(eSoundStation);
        return true;
    }
    return false;
}

bool CKHkTelepher::HangsUnderCar(IKHkHero const* a_pHero) const
{
    CSGLeaf const* pCar = GetSceneLeaf();
    CSGLeaf const* pRider = a_pHero ? a_pHero->ExtGetMovable() : nullptr;
    // The search begins at the rider's parent and climbs up, so it also finds a rider attached
    // deeper down, as on the seat. A missing hero, rider leaf or car gives false.
    for (CSGLeaf const* p = pRider ? pRider->m_pParent : nullptr; p && pCar; p = p->m_pParent)
    {
        if (p == pCar)
        {
            return true;
        }
    }
    return false;
}

void CKHkTelepher::MoveRiderToWorld(CVector3 const* a_pPosition)
{
    CSGLeaf* pRider = m_pHero ? m_pHero->ExtGetMovable() : nullptr;
    // The test makes repeated calls harmless, but it needs m_pHero, so this has to be called
    // before GiveBackHero.
    if (!pRider || !HangsUnderCar(m_pHero))
    {
        return;
    }
    KAttachToRootNode(pRider);
    if (a_pPosition)
    {
        pRider->LocalMatrix().pos = *a_pPosition;
        // Under the root the local matrix is also the world one. Copying it at once lets code that
        // reads the world position in the same update find the new place.
        pRider->WorldMatrix() = pRider->LocalMatrix();
    }
}

void CKHkTelepher::ShowCrossHair(bool a_bShow)
{
    if (IKHeroEntityCpnt* pMirror = m_pHero ? m_pHero->ExtGetHeroEntityCpnt() : nullptr)
    {
        pMirror->ShowTelephericCrossHair(a_bShow);
    }
}

// Does not detach the rider, so callers with a seated hero call MoveRiderToWorld first. Clearing
// m_pHero must come before the next Update, which would otherwise disable manual switching again.
// The switch is enabled even when there was no hero.
void CKHkTelepher::GiveBackHero()
{
    if (m_pHero)
    {
        m_pHero->ExtDisableShadow(false);
        m_pHero->ExtSetImmortality(false);
        m_pHero->ExtReleaseControl();
    }
    m_pHero = nullptr;
    if (IKGrpHero* pGroup = HeroGroup())
    {
        pGroup->ExtSetManualSwitchDisabled(false);
    }
}

void CKHkTelepher::Remount()
{
    std::pair<CSGLeaf*, CSGHotSpot*> const aMounts[] = {
        {m_pDoor1, m_pDoor1Mount}, {m_pDoor2, m_pDoor2Mount}, {m_pWheel, m_pWheelMount}};
    for (auto const& [pLeaf, pMount] : aMounts)
    {
        if (pLeaf && pMount)
        {
            // The rest pose is built from the mount's orientation and offset. SetLocalMatrix
            // replaces the whole matrix, so the doors' angles are applied only after this loop;
            // they are kept, and a parked door stays parked.
            CMatrix34 oRest;
            pMount->m_qOrientation.ConvertToMatrixUnit(oRest);
            oRest.pos = pMount->m_v3Offset;
            pLeaf->SetLocalMatrix(&oRest);
        }
    }
    OrientDoor(m_pDoor1, m_fDoor1Angle);
    OrientDoor(m_pDoor2, m_fDoor2Angle);
}

void CKHkTelepher::PlaceAtStart()
{
    CSGLeaf* pNode = GetSceneLeaf();
    if (!pNode || !m_pPath || !m_pPath->m_pPath)
    {
        return;
    }
    CVector3 vPosition;
    CVector3 vTangent;
    m_pPath->ComputeResetPos(&vPosition, 0.0f, &vTangent);
    pNode->LocalMatrix().pos = vPosition;
    // The tangent is kept as the path direction too, so the cabin's facing has a valid target
    // before the first ApplyPosition. Without a path the leaf stays where it is.
    m_vPathDir = vTangent;
    pNode->SetLocalUpWithRespectToAt(ktelepher::c_vWorldUp, vTangent);
}
