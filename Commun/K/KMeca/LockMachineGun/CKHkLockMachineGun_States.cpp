// The lock machine gun's four states: at rest and offered, taken over,
// in use, and left; and the frame that runs them.
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"

#include <cmath>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kgunstates
{
namespace
{
// Null when there are no yellow pages, no manager, or a manager of another kind, so callers must
// test the result before use.
IKCommonGameManager* GameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent)
               ? static_cast<IKCommonGameManager*>(pManager)
               : nullptr;
}

// Null for a missing leaf and for one that is not animated alike; the states take that as having
// no animation to wait for.
CAnimatedNode* Animated(CSGLeaf* a_pLeaf)
{
    return a_pLeaf && a_pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(a_pLeaf) : nullptr;
}

// Game-clock step of this frame; with no time given it is 0, so animations stand still rather than
// jump.
float Delta(IKTime const* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

}  // namespace
}  // namespace kgunstates

// Two cases come before the state machine and skip it for the frame: a deactivated gun and a
// user's ground death. Otherwise m_States calls one of the UpdateState functions below, each of
// which returns the state to be in next, its own a_u8State meaning "stay".
void CKHkLockMachineGun::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    if (!IsActivated())
    {
        UnlockAll();
        return;
    }
    if (m_pUser && m_pUser->ExtIsGroundDeath())
    {
        // The user met a deadly ground: everything back to the start, the
        // interface down with it (the reset alone would leave it up).
        ReleaseAllHeroes();
        EnableInterface(false);
        CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
        pOutlet->SetCameraSector(m_pCameraSectorUse, false);
        // The same sector release and trigger as the ordinary way out, in the leave event of
        // UpdateStateLeave, since that state is not passed through here.
        pOutlet->FireTrigger(m_oTriggerLeave);
        SectorNowInvalid();
        SectorNowValid();
        SetBaseAnimation(0);
        return;
    }
    m_States.Update(this, a_pTime);
    // Tested after the states have run, because they may have released the user this frame; the
    // switch must then stay as they left it.
    if (m_pUser)
    {
        CKMecaOutlet::Services()->SetManualSwitchDisabled(true);
    }
}

uint8_t CKHkLockMachineGun::UpdateStateOff(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        AlignCanonWithBase(false);
        SetBaseAnimation(0);
        return a_u8State;
    }
    if (a_eEvent != eStateUpdate)
    {
        return a_u8State;
    }
    qCZ4HudBridge::GetHudCallback()->OnKHideCanonAim();
    RegisterPauseCall(false);
    // Having a user is not enough: the take-over waits until every filled slot's hero has this gun
    // as its controller. Empty slots do not count, so a gun without slot heroes starts with its
    // user alone. Until then the gun goes on being offered below.
    if (m_pUser)
    {
        bool bAll = true;
        for (unsigned i = 0; i < m_uHeroSlots; ++i)
        {
            IKHkHero const* pSlot = SlotHero(i);
            bAll = bAll && (!pSlot || pSlot->ExtGetExternController() == this);
        }
        if (bAll)
        {
            return eGunEnter;
        }
    }
    IKCommonGameManager* pManager = kgunstates::GameManager();
    IKGrpHero const* pGroup = pManager ? pManager->GetHeroGroup() : nullptr;
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    CVector3 const vCanon = KMecaWorldPosition(m_pCanon ? static_cast<CSGLeaf*>(m_pCanon) : GetSceneLeaf());
    // A missing manager, group or list leaves ppLeaders null and the count 0, which is why the
    // body uses pManager without testing it.
    for (unsigned i = ppLeaders ? pGroup->ExtGetNumberOfLeaders() : 0; i-- > 0;)
    {
        IKHkHero const* pLeader = ppLeaders[i];
        // Measured from the canon, or from the base when there is no canon. In the tests a leader
        // 1.5 away is offered the gun, one 2.5 away is not.
        if (pLeader && CanManTheGun(pLeader) &&
            pLeader->ExtGetPos().GetProximityTo(vCanon, c_fUseDistance, c_fUseDistance * c_fUseDistance))
        {
            pManager->ExtAddUsableObject(this, EHeroTakeControlPriority(1), uint8_t(i));
        }
    }
    UpdateAnimCanon(a_pTime);
    UpdateAnimBase(a_pTime);
    LockMachineGunPos();
    return a_u8State;
}

// Runs in steps, each waiting for the one before: the heroes' take-over animations, base animation
// 3, then base animation 1 with the interface on, then the meter. Only a full meter gives eGunOn.
uint8_t CKHkLockMachineGun::UpdateStateEnter(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    if (a_eEvent == eStateEnter)
    {
        pOutlet->FireTrigger(m_oTriggerUse);
        pOutlet->SetManualSwitchDisabled(true);
        StartUse();
        TakeControl(m_pUser);
        SetAnimation(m_pUser, 4);
        for (unsigned i = 0; i < m_uHeroSlots; ++i)
        {
            IKHkHero* pSlot = SlotHero(i);
            // The user may also sit in a slot; it was dealt with above and must not be taken
            // twice.
            if (pSlot && pSlot != m_pUser)
            {
                TakeControl(pSlot);
                SetAnimation(pSlot, 4);
            }
        }
        pOutlet->SetCameraSector(m_pCameraSectorUse, true);
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        qCZ4HudBridge::GetHudCallback()->OnKShowCanonAim();
        RegisterPauseCall(true);
        return a_u8State;
    }
    LockMachineGunPos();
    bool bDone = UpdateAnimHeroEnter(m_pUser, a_pTime);
    for (unsigned i = 0; i < m_uHeroSlots; ++i)
    {
        IKHkHero* pSlot = SlotHero(i);
        if (pSlot && pSlot != m_pUser)
        {
            // The call stands left of && so that every hero's animation advances each frame; the
            // other way round, one unfinished hero would freeze those after it.
            bDone = UpdateAnimHeroEnter(pSlot, a_pTime) && bDone;
        }
    }
    if (!bDone)
    {
        UpdateAnimCanon(a_pTime);
        return a_u8State;
    }
    CAnimatedNode* pBase = kgunstates::Animated(GetSceneLeaf());
    float const fDt = kgunstates::Delta(a_pTime);
    if (m_uBaseAnim == 0)
    {
        SetBaseAnimation(3);
        PlaySound(eSoundTakeOver, false);
    }
    else if (m_uBaseAnim == 3)
    {
        // A base that cannot be animated counts as finished, so the take-over does not hang on it.
        if (!pBase || AnimationEnds(pBase, fDt))
        {
            SetBaseAnimation(1);
            pOutlet->SetCameraSector(m_pCameraSectorUse, false);
            EnableInterface(true);
            AlignCanonWithBase(true);
        }
        else
        {
            pBase->m_fTime += fDt;
            CMatrix34 m;
            // Keeps the canon on its hot spot while the base moves. A world matrix is stored as a
            // local one, which agree only while no parent transforms the canon.
            if (m_pCanon && m_pCanonHotSpot && m_pCanonHotSpot->ComputeHotSpotWorldMatrix(&m))
            {
                m_pCanon->SetLocalMatrix(&m);
            }
        }
    }
    // Tested after the switch above, so the meter starts in the very frame the base reaches
    // animation 1.
    bool const bFull = m_uBaseAnim == 1 && UpdateMeterEnterPos(a_pTime);
    UpdateAnimCanon(a_pTime);
    return bFull ? uint8_t(eGunOn) : a_u8State;
}

uint8_t CKHkLockMachineGun::UpdateStateOn(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    if (a_eEvent == eStateEnter)
    {
        SetBaseAnimation(1);
        pOutlet->WakeVolumeForAll(m_pVolume, true);
        m_bVolumeAwake = true;
        PlaySound(eSoundUse, false);
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        qCZ4HudBridge::GetHudCallback()->OnKHideCanonAim();
        RegisterPauseCall(false);
        pOutlet->WakeVolumeForAll(m_pVolume, false);
        m_bVolumeAwake = false;
        return a_u8State;
    }
    qCZ4HudBridge::GetHudCallback()->OnKShowCanonAim();
    RegisterPauseCall(true);
    if (Travels())
    {
        UpdateMoveSpeed(a_pTime);
        UpdateMove(a_pTime);
    }
    else
    {
        LockMachineGunPos();
    }
    // Leaving by the pad ends the frame here, before any lock or shot.
    if (!ScanPlayerPad(a_pTime))
    {
        return eGunLeave;
    }
    UpdateRefill();
    UpdateSightPos(a_pTime);
    // Goes straight to eGunOff, without the fade and turn back of eGunLeave; the tests reach this
    // with no health left.
    if (!UpdateCollision(a_pTime))
    {
        return eGunOff;
    }
    UpdateRacing(a_pTime);
    UpdateCameraDir(a_pTime);
    UpdateSightDir();
    UpdateCanonDir();
    // Before FindTarget, so that a slot freed now can be filled in the same frame, and outside the
    // heat test, so that it also runs while overheated.
    DropUnseenTargets();
    // The limit itself still counts as usable: with an overheat time of 3 s, a heat of 3.0 locks
    // and fires, 3.05 does neither.
    if (m_fHeat <= m_fOverheatTime)
    {
        FindTarget(a_pTime);
        UpdateLock(a_pTime);
        UpdateLockLook();
        Fire(a_pTime);
    }
    UpdateSightLook(a_pTime);
    UpdateAnimCanon(a_pTime);
    UpdateAnimBase(a_pTime);
    UpdateAnimHeroesOn(a_pTime);
    OfferToUser();
    return a_u8State;
}

// Undoes the take-over in steps: the meter goes first, then the canon turns back to the base's
// forward axis, base animation 2 plays, and at animation 0 the heroes are released.
uint8_t CKHkLockMachineGun::UpdateStateLeave(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    if (a_eEvent == eStateEnter)
    {
        UnlockAll();
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        pOutlet->SetManualSwitchDisabled(false);
        pOutlet->SetCameraSector(m_pCameraSectorUse, false);
        pOutlet->FireTrigger(m_oTriggerLeave);
        PlaySound(eSoundUse, false);
        return a_u8State;
    }
    float const fDt = kgunstates::Delta(a_pTime);
    // Until the meter is gone nothing below runs, but base and heroes go on animating so that they
    // do not freeze during the fade.
    if (!UpdateMeterLeavePos(a_pTime))
    {
        StopSound(eSoundTurn);
        StopSound(eSoundOverheat);
        UpdateAnimBase(a_pTime);
        UpdateAnimHeroesOn(a_pTime);
        return a_u8State;
    }
    EnableInterface(false);
    pOutlet->SetCameraSector(m_pCameraSectorUse, true);
    LockMachineGunPos();
    CSGLeaf const* pBaseLeaf = GetSceneLeaf();
    CAnimatedNode* pBase = kgunstates::Animated(GetSceneLeaf());
    if (m_uBaseAnim == 1 && m_pCanon && pBaseLeaf)
    {
        LwMatrix const& base = KMecaWorldMatrix(*pBaseLeaf);
        LwMatrix& canon = m_pCanon->LocalMatrix();
        CVector3 vForward(canon.at);
        CVector3 const vTarget(base.at);
        // True while still turning. The step follows the frame time: 0.1 for a frame of 0.05 s.
        bool const bTurned = KTurnVectorTowards(vForward, vTarget, 2.0f * fDt);
        if (bTurned)
        {
            // Stick intensity scaled to at most 1: 128 gives about 0.5, 255 gives 1.
            PlaySound(eSoundTurn, true, std::fmin(float(m_uStickIntensity) / 255.0f, 1.0f));
        }
        else
        {
            SetBaseAnimation(2, 0.5f);
            StopSound(eSoundTurn);
            PlaySound(eSoundRest, false);
        }
        // The canon's forward axis, the base's up kept.
        CVector3 const vUp(base.up);
        CVector3 vRight = KVec::Cross(vUp, vForward);
        float const fRight = KVec::Length(vRight);
        // Up (0,1,0) and forward (0,0,1) give right (1,0,0). With forward parallel to up the
        // product has no length, and the base's right axis is taken instead of dividing by zero.
        vRight = fRight > 0.0f ? KVec::Scale(vRight, 1.0f / fRight) : CVector3(base.right);
        canon.at = LwV3d{vForward.x, vForward.y, vForward.z};
        canon.right = LwV3d{vRight.x, vRight.y, vRight.z};
        canon.up = base.up;
        KMecaMarkMoved(m_pCanon);
    }
    else if (m_uBaseAnim == 2)
    {
        if (!pBase || AnimationEnds(pBase, fDt))
        {
            SetBaseAnimation(0);
        }
        else
        {
            pBase->m_fTime += fDt;
        }
    }
    // Not an else: the frame that ends animation 2 also releases the heroes. That clears the user
    // before Update looks at it again, so the manual switch given back on leaving is not disabled
    // anew.
    if (m_uBaseAnim == 0)
    {
        ReleaseAllHeroes();
        return eGunOff;
    }
    return a_u8State;
}
