// The boss's state table and its driver.
#include <cmath>

#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"

// Runs the boss as a table-driven state machine. Each frame Update calls the current state's
// function with the update event, and the state it returns, if different, goes through
// SwitchState, which sends exit to the old state and enter to the new one. The two Return
// functions turn the behaviour's attack and movement requests into states of this table. Its order
// must follow the state numbers, since m_u8State indexes it directly.
CKHkR5Boss::TStateFunc const CKHkR5Boss::m_aStateFuncs[c_u8StateCount] = {
    &CKHkR5Boss::UpdateStateStatic,
    &CKHkR5Boss::UpdateStateOrientation,
    &CKHkR5Boss::UpdateStateStartMoveFoward,
    &CKHkR5Boss::UpdateStateMoveFoward,
    &CKHkR5Boss::UpdateStateEndMoveFoward,
    &CKHkR5Boss::UpdateStateAttackPunchStandard,
    &CKHkR5Boss::UpdateStateAttackPunchDouble,
    &CKHkR5Boss::UpdateStateAttackPicked,
    &CKHkR5Boss::UpdateStateAttackJump,
    &CKHkR5Boss::UpdateStateAttackProjectilFireball,
    &CKHkR5Boss::UpdateStateAttackProjectilChain,
    &CKHkR5Boss::UpdateStateHurt,
    &CKHkR5Boss::UpdateStateOnGroundHurt,
    &CKHkR5Boss::UpdateStateTouchWall,
    &CKHkR5Boss::UpdateStateFallDown,
    &CKHkR5Boss::UpdateStateHeroLinked,
    &CKHkR5Boss::UpdateStateWakeUp,
    &CKHkR5Boss::UpdateStateHitByHero,
    &CKHkR5Boss::UpdateStateHeroUnlink,
    &CKHkR5Boss::UpdateStateDeath,
    &CKHkR5Boss::UpdateStateFury,
};

// The exit step runs while m_u8State still holds the old state and is told the next one; the enter
// step is told the previous one. What either returns is ignored.
void CKHkR5Boss::SwitchState(uint8_t a_u8Next, IKTime* a_pTime)
{
    // A table not set up yet (no PostLoad) runs no state function.
    uint8_t const u8Previous = m_u8State;
    if (m_pStateFuncs && u8Previous < c_u8StateCount)
    {
        (this->*m_pStateFuncs[u8Previous])(a_pTime, eEventExit, a_u8Next);
    }
    // Set before the enter step, so that an enter step may itself call SwitchState, as
    // UpdateStateOrientation does, and the nested state stands.
    m_u8State = a_u8Next;
    if (m_pStateFuncs && a_u8Next < c_u8StateCount)
    {
        (this->*m_pStateFuncs[a_u8Next])(a_pTime, eEventEnter, u8Previous);
    }
}

uint8_t CKHkR5Boss::ReturnNextAttackState() const
{
    uint32_t const u32Attack = GetAttackRequest();
    if ((m_u32BossFlags & eFlagFreeze) || u32Attack == 0 || u32Attack == 7)
    {
        return eStatic;
    }
    // Requests 1 to 6 land on the six attack states: 1 gives 5, the standard punch, and 5 gives 9,
    // the fireball. Request 7 would give 11, the hurt state, hence its exclusion above.
    return uint8_t(4 + u32Attack);
}

uint8_t CKHkR5Boss::ReturnNextMovementState() const
{
    if (m_u32BossFlags & eFlagFreeze)
    {
        return eStatic;
    }
    switch (GetMovementRequest())
    {
    case 1: return eStartMoveFoward;
    case 2:
    case 3:
    case 4: return eOrientation;
    default: return eStatic;
    }
}

// Takes quarter and half turns only; any other angle, -180 included, changes neither node nor
// index.
void CKHkR5Boss::SetOrientation(float a_fDegrees)
{
    // Truncated as a float: a NaN or a huge angle has no integer to become.
    float const fAngle = std::trunc(a_fDegrees);
    uint32_t u32Step;
    if (fAngle == 90.0f)
    {
        u32Step = 1;
    }
    else if (fAngle == -90.0f)
    {
        u32Step = 3;
    }
    else if (fAngle == 180.0f)
    {
        u32Step = 2;
    }
    else
    {
        return;
    }
    if (m_pBossNode)
    {
        m_pBossNode->LocalRotate(CVector3(0.0f, 1.0f, 0.0f), fAngle);
    }
    // The index counts quarter turns modulo 4, so -90 adds 3 instead of subtracting 1: from 0 it
    // gives 3, and +90 from 3 wraps to 0.
    m_u32OrientationIndex = (m_u32OrientationIndex + u32Step) & 3;
}

CAnimatedNode* CKHkR5Boss::BossAnimatedNode() const
{
    return r5boss::AnimatedOf(m_pBossNode);
}

void CKHkR5Boss::Update(IKTime* a_pTime)
{
    if (m_u32BossFlags & eFlagSleepBodyVolumes)
    {
        SetBodyVolumesAwake(false);
        m_u32BossFlags &= ~eFlagSleepBodyVolumes;
    }
    if (GetMotion() == c_u32MotionDead)
    {
        if (m_apGlowNodes[1])
        {
            m_apGlowNodes[1]->m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
        // A rider still jumping off is let go when it lands: dead, the boss would hold it for ever.
        if (GetRiderPhase() != 0 || GetRiderRequest() != 0)
        {
            UpdateRiderLink(a_pTime);
        }
        return;
    }
    UpdateCamera(a_pTime);
    UpdateBVCollision(a_pTime);
    UpdateBehavior(a_pTime);
    if (m_pStateFuncs && m_u8State < c_u8StateCount)
    {
        uint8_t const u8Next = (this->*m_pStateFuncs[m_u8State])(a_pTime, eEventUpdate, m_u8State);
        // m_u8State is read again after the call, so a state that the function has already
        // switched to and returns is not entered twice.
        if (u8Next != m_u8State)
        {
            SwitchState(u8Next, a_pTime);
        }
    }
    UpdateHitPoint(a_pTime);
    UpdateHerosState(a_pTime);
    UpdateLever(a_pTime);
    // The boss's animations advance here and nowhere else.
    if (CAnimatedNode* pNode = BossAnimatedNode(); !(m_u32BossFlags & eFlagAnimationFrozen) && a_pTime && pNode)
    {
        pNode->m_fTime += a_pTime->GetDelta(IKTime::eGame);
    }
    UpdateFX(a_pTime);
    UpdateGeneralSounds(a_pTime);
    UpdateDodgeHero(a_pTime);
}
