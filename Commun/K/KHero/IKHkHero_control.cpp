// The hero's external control: how mechanisms, enemies, cutscenes and the
// game manager take a hero, hand its parts out and back, move it and read it.
#include <new>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHeroEntityCpnt.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

namespace
{
// Both pointers are null until registered and are not owned here: the setters just overwrite them.
// The registered object has to outlive its use, and passing null removes it.
IKHeroUsableOffers* s_pUsableOffers = nullptr;
IKHeroInitialStates* s_pInitialStates = nullptr;
}  // namespace

void KSetHeroInitialStates(IKHeroInitialStates* a_pStates)
{
    s_pInitialStates = a_pStates;
}

IKHeroInitialStates* KGetHeroInitialStates()
{
    return s_pInitialStates;
}

void KSetHeroUsableOffers(IKHeroUsableOffers* a_pOffers)
{
    s_pUsableOffers = a_pOffers;
}

IKHeroUsableOffers* KGetHeroUsableOffers()
{
    return s_pUsableOffers;
}

// Control goes to one controller at a time. A hero already held refuses whatever the priority, and
// the child class is asked only when it is free. On refusal nothing has changed, so the caller may
// simply try again.
bool IKHkHero::ExtTakeControl(IKSerializable* a_pController, EHeroTakeControlPriority a_ePriority)
{
    if ((m_u32ControlFlags & eCtrlHeld) || !ChildIsExternCanTakeControl(a_ePriority))
    {
        return false;
    }
    m_pController = a_pController;
    // Kept so that the priority of the current holder can be read while the hero is held;
    // ExtReleaseControl sets it back to 0.
    m_u32ControlPriority = uint32_t(a_ePriority);
    m_u32ControlFlags |= eCtrlHeld;
    return true;
}

// Gives back everything the controller may have taken, so a controller need not undo each hand-out
// itself. A call on a hero that is not held does nothing.
void IKHkHero::ExtReleaseControl()
{
    if (!(m_u32ControlFlags & eCtrlHeld))
    {
        return;
    }
    m_u32ControlFlags &= ~eCtrlAnimHandedOut;
    // The dynamics are restored while the hand-out flag, the controller and eCtrlHeld are still
    // set; the flags are cleared only afterwards.
    if (m_u32ControlFlags & eCtrlDynamicsHandedOut)
    {
        RestoreDynamic();
    }
    // The entity component keeps what the last ExtDisableShadow told it: the
    // shadow spot comes back by the effects' next update.
    m_u32StateFlags &= ~(eStateDontMove | eStateDontJump | eStateImmortal | eStateShadowDisabled |
                         eStateDontTestBounding);
    m_u32ControlFlags &= ~(eCtrlDynamicsHandedOut | eCtrlIAHandedOut | eCtrlCantBecomeLeader | eCtrlOutsideMove);
    // The child class is told before the controller pointer and eCtrlHeld are cleared, so it can
    // still see who held the hero.
    ChildReleaseControl();
    m_pController = nullptr;
    m_u32ControlPriority = 0;
    m_u32ControlFlags &= ~eCtrlHeld;
    // Followers also drop a pending walk to a target or a wait; a leader keeps those two flags.
    if (!IsLeader())
    {
        m_u32StateFlags &= ~(eStateGoToTrackingTarget | eStateWait);
    }
}

void IKHkHero::ExtSetAnimControl(bool a_bTake)
{
    if (!(m_u32ControlFlags & eCtrlHeld))
    {
        return;
    }
    // Only the first take resets the animation. Repeating the call while it is already handed out
    // must not disturb what the controller has set since.
    if (a_bTake && !(m_u32ControlFlags & eCtrlAnimHandedOut))
    {
        // 0xFFFF marks that no animation is current, so the hero does not take the controller's
        // animation for its own. The old animation's end signal is dropped with it.
        m_u16CurrentAnim = 0xFFFF;
        m_u32DynamicFlags = (m_u32DynamicFlags | eDynAnimChanged) & ~eDynAnimEnds;
    }
    m_u32ControlFlags = a_bTake ? m_u32ControlFlags | eCtrlAnimHandedOut : m_u32ControlFlags & ~eCtrlAnimHandedOut;
}

void IKHkHero::ExtSetDynamicControl(bool a_bTake)
{
    if (!(m_u32ControlFlags & eCtrlHeld))
    {
        return;
    }
    // RestoreDynamic runs only if the dynamics were really out, so a needless give-back has no
    // effect on them.
    if (!a_bTake && (m_u32ControlFlags & eCtrlDynamicsHandedOut))
    {
        RestoreDynamic();
    }
    else if (a_bTake)
    {
        // Whoever takes the dynamics also takes over the jump, so the camera is told that the
        // leader's jump is over. ExtSetJumping can announce a new one later.
        InformCameraOfLeaderJump(false);
    }
    m_u32ControlFlags =
        a_bTake ? m_u32ControlFlags | eCtrlDynamicsHandedOut : m_u32ControlFlags & ~eCtrlDynamicsHandedOut;
}

void IKHkHero::ExtSetIAControl(bool a_bTake)
{
    // Only switches the flag. ExtComputeJoyProperties requires it to be set, while
    // ExtJumpAfterRelease does nothing as long as it is.
    if (m_u32ControlFlags & eCtrlHeld)
    {
        m_u32ControlFlags = a_bTake ? m_u32ControlFlags | eCtrlIAHandedOut : m_u32ControlFlags & ~eCtrlIAHandedOut;
    }
}

// Does not require the hero to be held. The flag is kept even when there is no entity component to
// tell.
void IKHkHero::ExtDisableShadow(bool a_bDisable)
{
    if (m_pHeroEntityCpnt)
    {
        m_pHeroEntityCpnt->HideShadow(a_bDisable);
    }
    m_u32StateFlags = a_bDisable ? m_u32StateFlags | eStateShadowDisabled : m_u32StateFlags & ~eStateShadowDisabled;
}

void IKHkHero::ExtSetCantBecomeLeader(bool a_bOn)
{
    // The leader is left alone in both directions: the flag can neither be set nor cleared while
    // the hero leads.
    if ((m_u32ControlFlags & eCtrlHeld) && !IsLeader())
    {
        m_u32ControlFlags =
            a_bOn ? m_u32ControlFlags | eCtrlCantBecomeLeader : m_u32ControlFlags & ~eCtrlCantBecomeLeader;
    }
}

// The block can be lifted at any time but is set only in the air. On the ground there is no
// landing to wait for, so the request is dropped.
void IKHkHero::ExtSetDontJumpUntilLand(bool a_bOn)
{
    if (!a_bOn)
    {
        m_u32DynamicFlags &= ~eDynDontJumpUntilLand;
    }
    else if (m_u32DynamicFlags & eDynInAir)
    {
        m_u32DynamicFlags |= eDynDontJumpUntilLand;
    }
}

void IKHkHero::ExtSetJumping(bool a_bJumping)
{
    // Both bits are needed, hence the comparison with the whole mask; a test for non-zero would
    // accept either one alone.
    if ((m_u32ControlFlags & (eCtrlHeld | eCtrlDynamicsHandedOut)) != (eCtrlHeld | eCtrlDynamicsHandedOut))
    {
        return;
    }
    InformCameraOfLeaderJump(a_bJumping);
    if (a_bJumping)
    {
        // The jump index is left as it is, whereas ending the jump below also resets it to -1.
        m_u32DynamicFlags = (m_u32DynamicFlags | eDynInAir) & ~eDynLanded;
    }
    else
    {
        m_u32DynamicFlags &= ~(eDynInAir | eDynJumpStarted);
        m_i8JumpIndex = -1;
    }
}

void IKHkHero::ExtForceHit(IKSerializable* a_pHitter)
{
    if (a_pHitter && (m_u32ControlFlags & eCtrlHeld))
    {
        // The pointer and the flag are set together, so whoever sees eStateForcedHit finds a
        // hitter that is not null. The hitter is not owned.
        m_pForcedHitter = a_pHitter;
        m_u32StateFlags |= eStateForcedHit;
    }
}

void IKHkHero::ExtJumpAfterRelease(IKTime*)
{
    if (m_u32ControlFlags & eCtrlIAHandedOut)
    {
        return;
    }
    // The hero is first put into the state of having just landed, with no jump index and no block
    // on jumping, so that the requested jump starts as a first jump. The request flag is not among
    // those ExtReleaseControl clears itself.
    m_u32DynamicFlags |= eDynLanded;
    InformCameraOfLeaderJump(false);
    m_i8JumpIndex = -1;
    m_u32DynamicFlags &= ~(eDynInAir | eDynJumpStarted | eDynDontJumpUntilLand);
    m_u32ControlFlags |= eCtrlJumpAfterRelease;
}

void IKHkHero::ExtDoActionAfterRelease()
{
    if (m_u32ControlFlags & eCtrlHeld)
    {
        m_u32ControlFlags |= eCtrlActionAfterRelease;
    }
}

// Stores the target and options for the ExtGoToStaticPos calls, which the controller then repeats
// until they return true. Nothing moves here, and without permission for an outside move the old
// target stays.
void IKHkHero::InitializeGoTo(CVector3 const& a_vPosition, CVector3 const& a_vDirection, float a_fTimeout,
                              bool a_bArgument, bool a_bPathFinding)
{
    if (!OutsideMoveAllowed())
    {
        return;
    }
    m_vTrackingTarget = a_vPosition;
    m_vTrackingTargetDirection = a_vDirection;
    m_fGoToTimeout = a_fTimeout;
    // Marks the clock as not started. GoToTimedOut fills it in on its first call, so time between
    // this call and the first step does not count.
    m_fGoToStartTime = -1000.0f;
    m_u32ControlFlags = (a_bArgument ? m_u32ControlFlags | eCtrlGoToArgument : m_u32ControlFlags & ~eCtrlGoToArgument) |
                        eCtrlOutsideMove;
    m_u32DynamicFlags =
        a_bPathFinding ? m_u32DynamicFlags | eDynUsePathFinding : m_u32DynamicFlags & ~eDynUsePathFinding;
}

void IKHkHero::ExtInitializeGoToStaticPosWithPF(CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                                                float a_fTimeout, bool a_bArgument)
{
    InitializeGoTo(a_vPosition, a_vDirection, a_fTimeout, a_bArgument, true);
}

void IKHkHero::ExtInitializeGoToStaticPosWithoutPF(CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                                                   float a_fTimeout, bool a_bArgument)
{
    InitializeGoTo(a_vPosition, a_vDirection, a_fTimeout, a_bArgument, false);
}

// Starts the clock on the first call and, once the time is up, teleports the hero to the target,
// so callers can report a timeout as an arrival. With a timeout of 3 and a first call at 10, the
// first call later than 13 teleports.
bool IKHkHero::GoToTimedOut(IKTime* a_pTime)
{
    // Not a positive finite timeout (0: none): never times out.
    if (!(m_fGoToTimeout > 0.0f) || !a_pTime)
    {
        return false;
    }
    float const fNow = a_pTime->GetTotal(IKTime::eGame);
    // The exact comparison works because the sentinel is stored as this same constant and not
    // calculated.
    if (m_fGoToStartTime == -1000.0f)
    {
        m_fGoToStartTime = fNow;
    }
    if (fNow > m_fGoToStartTime + m_fGoToTimeout)
    {
        Teleport(m_vTrackingTarget, m_vTrackingTargetDirection, false, false, -1, false);
        return true;
    }
    return false;
}

bool IKHkHero::ExtGoToStaticPosWithPF(IKTime* a_pTime)
{
    if (!OutsideMoveAllowed())
    {
        return false;
    }
    if (GoToTimedOut(a_pTime))
    {
        return true;
    }
    bool const bArrived = GoToStaticPosWithPF(a_pTime, m_vTrackingTarget, m_vTrackingTargetDirection,
                                              m_u32ControlFlags & eCtrlGoToArgument);
    // Arrival counts only if the path-following flags also carry bit 0x2. The variant without path
    // finding clears these flags and relies on the position alone.
    return bArrived && (m_u32PathFollowingFlags & 0x2u);
}

bool IKHkHero::ExtGoToStaticPosWithoutPF(IKTime* a_pTime)
{
    if (!OutsideMoveAllowed())
    {
        return false;
    }
    if (GoToTimedOut(a_pTime))
    {
        return true;
    }
    m_u32PathFollowingFlags = 0;
    return GoToStaticPos(m_vTrackingTarget, m_vTrackingTarget, m_vTrackingTargetDirection,
                         m_u32ControlFlags & eCtrlGoToArgument);
}

// Only stores the four curve points and the duration and raises eCtrlCurveJump; the caller then
// polls ExtJumpToStaticPos for the end.
void IKHkHero::ExtInitializeJumpToStaticPos(CVector3 const& a_vP0, CVector3 const& a_vP1, CVector3 const& a_vP2,
                                            CVector3 const& a_vP3, float a_fDuration)
{
    if (!OutsideMoveAllowed())
    {
        return;
    }
    m_avCurve[0] = a_vP0;
    m_avCurve[1] = a_vP1;
    m_avCurve[2] = a_vP2;
    m_avCurve[3] = a_vP3;
    m_fCurveDuration = a_fDuration;
    m_fCurveT = 0.0f;
    m_u32ControlFlags |= eCtrlCurveJump | eCtrlOutsideMove;
    m_u32DynamicFlags &= ~eDynUsePathFinding;
}

bool IKHkHero::ExtJumpToStaticPos() const
{
    // The jump is over when eCtrlCurveJump is no longer set. The result is therefore also true
    // when no curve jump was started, so initialize first.
    return OutsideMoveAllowed() && !(m_u32ControlFlags & eCtrlCurveJump);
}

void IKHkHero::ExtTeleport(CVector3 const& a_vPosition, CVector3 const& a_vDirection)
{
    Teleport(a_vPosition, a_vDirection, false, false, -1, false);
}

CVector3 IKHkHero::ExtGetPos() const
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    // While the hero is life-locked the scene leaf's world position is used, as m_vPosition need
    // not match it then. Without a leaf the stored position serves in both cases.
    return (m_u32Flags & eLifeLocked) && pLeaf ? CVector3(pLeaf->WorldMatrix().pos) : m_vPosition;
}

CVector3 IKHkHero::ExtGetPosOnGround() const
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    return (m_u32Flags & eLifeLocked) && pLeaf ? CVector3(pLeaf->WorldMatrix().pos) : m_vPositionOnGround;
}

CSGHotSpot* IKHkHero::ExtGetHotSpot(uint8_t a_u8Index) const
{
    // The array is checked before the group is asked for its count, and an index equal to the
    // count already gives null.
    return m_ppHotSpots && a_u8Index < GroupCount(&IKGrpHero::GetChildNumberOfHotSpots) ? m_ppHotSpots[a_u8Index]
                                                                                         : nullptr;
}

uint8_t IKHkHero::ExtGetNumberOfClassicSpeedModes() const
{
    return GroupCount(&IKGrpHero::GetChildNumberOfClassicSpeedModes);
}

float IKHkHero::ExtGetSpeedModeAnimNormalHSpeed(uint8_t a_u8Mode) const
{
    // Returns 0 for an unknown mode or a missing table, so callers should not divide by the result
    // unchecked.
    return m_pSpeedModes && a_u8Mode < GroupCount(&IKGrpHero::GetChildNumberOfSpeedModes)
               ? m_pSpeedModes[a_u8Mode].m_fAnimNormalHorizontalSpeed
               : 0.0f;
}

// Asks whether a free follower could walk to the leader within the path graph. Held heroes, the
// leader itself, and a missing leader or path service give false.
bool IKHkHero::ExtComputeCanJoinUpLeader()
{
    if ((m_u32ControlFlags & eCtrlHeld) || IsLeader())
    {
        return false;
    }
    IKHkHero* pLeader = GetLeaderHook();
    CKSrvPathFinding* pPF = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pLeader || !pPF)
    {
        return false;
    }
    CPFPoint target;
    target.m_vPosition = pLeader->m_vPosition;
    // The leader may stand where no graph node matches, so the nearest point found in a box takes
    // its place as the target.
    if (!pPF->UpdateGraphNodeIndex(target))
    {
        target = pPF->FindNearestPointInBox(pLeader->m_vPosition);
    }
    return pPF->IsPathWalkableInGraph(m_PFPoint, target, m_PFCharacter);
}

uint8_t IKHkHero::ExtGetJoyThreshold() const
{
    // Only the leader is driven by the pad, so others get 0, as does a group without an input
    // dictionary.
    if (!IsLeader() || !m_pHeroGroup || !m_pHeroGroup->m_pInputDico)
    {
        return 0;
    }
    return m_pHeroGroup->m_pInputDico->GetActionThreshold(m_pHeroGroup->GetChildInputCommonIndex(0));
}

void IKHkHero::ExtComputeJoyProperties(SHeroExtJoyProperties* a_pProperties)
{
    // When a condition fails the structure is left untouched, not zeroed, so the caller should
    // initialize it.
    if (!a_pProperties || !(m_u32ControlFlags & eCtrlIAHandedOut) || !IsLeader())
    {
        return;
    }
    // The pad is read and translated here before the copy. The order matters, since the fields
    // below would otherwise hold the values of an earlier reading.
    ScanPad();
    TransformPadActions();
    m_u32ControlFlags |= eCtrlStickForOutside;
    a_pProperties->m_vDirection = m_vStickDirection;
    a_pProperties->m_fActionHoldTime = m_fActionHoldTime;
    a_pProperties->m_i16X = m_i16StickX;
    a_pProperties->m_i16Y = m_i16StickY;
    a_pProperties->m_u8Intensity = m_u8StickIntensity;
    a_pProperties->m_u8SpeedMode = m_u8StickSpeedMode;
    a_pProperties->m_u8Jump = (m_u32ControlFlags & eCtrlStickJump) ? 1 : 0;
    a_pProperties->m_u8Action = (m_u32ControlFlags & eCtrlStickAction) ? 1 : 0;
}
