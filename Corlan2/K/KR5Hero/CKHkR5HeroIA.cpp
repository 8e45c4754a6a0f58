// This game's IA states of the hero: the two deaths, the leader's
// first-person camera and the bite's pause of the IA.
#include <cstring>

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKVirtualSticks.h"

namespace
{
void HostPlayerDeath(bool a_bBegins)
{
    // Without a host the death goes on and nothing is reported.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        if (a_bBegins)
        {
            pHost->OnPlayerDeath();
        }
        else
        {
            pHost->FadeOutPlayerDeath();
        }
    }
}
}  // namespace

// Clears what a dead hero must not carry on: held inputs, fury and the punch level derived from
// it.
void CKHkR5Hero::ClearFuryAndInputsForDeath()
{
    if (m_pu8InputStates)
    {
        std::memset(m_pu8InputStates, 0, m_u8InputCount);
    }
    ui8FuryLevel = 0;
    ui8FuryHits = 0;
    // Puts the last gain far in the past, so code measuring the time since it finds every fury
    // window long over.
    fFuryTime = -1000.0f;
    NotifyPunchLevel(0, 0.0f);
}

// The game manager is taken just when it is of this game's kind; otherwise no damage is dealt.
void CKHkR5Hero::PlayerTakeDeathDamage()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (CKR5GameManager* pGame = KReferenceOfKind<CKR5GameManager>(pManager, CKR5GameManager::c_uIdent))
    {
        pGame->ExtPlayerTakeDamage(c_u8DeathDamage, true);
    }
}

// ---- Ground death ------------------------------------------------------------------------
// The dead flag stays: the state lasts until the hero's data are initialised again.

uint8_t CKHkR5Hero::IAStateGroundDeath(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        HostPlayerDeath(true);
        m_u32DynamicFlags |= c_u32DynamicDeadStill;
        ClearFuryAndInputsForDeath();
    }
    else if (a_eEvent == eStateLeave)
    {
        m_u32DynamicFlags &= ~c_u32DynamicDeadStill;
        HostPlayerDeath(false);
    }
    // The state's own index is returned on updates alone; enter and leave give 0.
    return a_eEvent == eStateUpdate ? a_u8Index : 0;
}

// ---- Fall death --------------------------------------------------------------------------

bool CKHkR5Hero::EvaluateIAStateFallDeath(IKTime*, uint8_t)
{
    int32_t const i32Kind = m_GroundContact.m_i32State;
    CGround const* pGround = m_GroundContact.m_pMesh;
    // Both contact states count, near and deep below, but the mesh found must exist and carry the
    // deadly flag.
    return (i32Kind == CGroundContactDatasInOut::eStateBelow || i32Kind == CGroundContactDatasInOut::eStateDeepBelow) &&
           pGround && (pGround->m_ui16Flags & c_u16GroundDeadly);
}

uint8_t CKHkR5Hero::IAStateFallDeath(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        HostPlayerDeath(true);
        if (!IsLeader())
        {
            // A follower costs nothing: it is put back where it was walking
            // to, next to the leader, and leaves the deadly ground.
            Teleport(m_vTrackingTarget, m_vTrackingTargetDirection, false, false, -1, true);
            return 0;
        }
        // From here on it is the leader's death: damage, the dead flags, and cleared fury and
        // inputs.
        PlayerTakeDeathDamage();
        // Ground contact is turned off for the length of the fall; the leave event turns it back
        // on and, unlike the ground death, clears the dead flags too.
        m_u32StateFlags |= eStateNoGroundContact;
        ui32ActionFlags |= c_u32ActionDead | c_u32ActionFallDeath;
        m_u32DynamicFlags |= c_u32DynamicDeadStill;
        ClearFuryAndInputsForDeath();
    }
    else if (a_eEvent == eStateLeave)
    {
        m_u32StateFlags &= ~eStateNoGroundContact;
        ui32ActionFlags &= ~(c_u32ActionDead | c_u32ActionFallDeath);
        m_u32DynamicFlags &= ~c_u32DynamicDeadStill;
        HostPlayerDeath(false);
    }
    return a_eEvent == eStateUpdate ? a_u8Index : 0;
}

// ---- First-person camera -----------------------------------------------------------------

bool CKHkR5Hero::EvaluateIAStateLeaderFirstPersonCamera(IKTime*, uint8_t a_u8Index)
{
    IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
    bool const bDown = pSticks && pSticks->GetJustStroke(IKVirtualSticks::eKeyFirstPersonCamera);
    bool bToggle = false;
    // The latch turns a press into a single toggle. Evaluating it has a side effect: a second call
    // with the key still reported finds the latch set and no longer toggles.
    if (bDown && !(ui32ActionFlags & c_u32ActionFirstPersonLatch))
    {
        ui32ActionFlags |= c_u32ActionFirstPersonLatch;
        bToggle = true;
    }
    else if (!bDown)
    {
        ui32ActionFlags &= ~c_u32ActionFirstPersonLatch;
    }
    bool const bCurrent = m_IAEngine.GetCurrent() == a_u8Index;
    // The two are equal when the state is off with no press, or on with a press: stay out, or
    // leave. When they differ, the state is wanted and the conditions below decide, so they hold
    // for staying as well as for entering.
    if (bCurrent == bToggle)
    {
        return false;
    }
    // The hero must lead, stand still on firm ground, be alive, be in no fight action and not be
    // held; losing any of these ends the view.
    return IsLeader() && !(m_u32DynamicFlags & (eDynImpact | eDynInAir | eDynSteepSlope)) &&
           !(ui32ActionFlags & c_u32ActionDead) && m_u8FightStep == 0 && !(m_u32ControlFlags & eCtrlHeld) &&
           m_fHorizontalSpeed == 0.0f;
}

uint8_t CKHkR5Hero::IAStateLeaderFirstPersonCamera(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    switch (a_eEvent)
    {
    case eStateEnter:
        ui32ActionFlags |= c_u32ActionFirstPerson;
        return 0;
    case eStateLeave:
        ui32ActionFlags &= ~c_u32ActionFirstPerson;
        return 0;
    default:
        // The pad is still read and turned into actions while the view lasts.
        ScanPad();
        TransformPadActions();
        return a_u8Index;
    }
}
