// Who drives the hero this frame (the IA engine and its generic states) and
// the fight engine with its generic state. The states read the hero's flags
// and hand the work to the input reading, the dynamics and the moves.
#include "Commun/K/KHero/IKHkHero.h"
#include "K/KCore/IKVirtualSticks.h"

// While the hand-out flag is set, Stop is called every frame and the state table isn't run; once
// it clears, Run gets the table again.
void IKHkHero::IAManager(IKTime* a_pTime)
{
    if (m_u32ControlFlags & eCtrlIAHandedOut)
    {
        m_IAEngine.Stop(this, a_pTime);
        return;
    }
    m_IAEngine.Run(this, a_pTime, m_pSortedIAStates);
}

void IKHkHero::FightManager(IKTime* a_pTime)
{
    if (m_u32ControlFlags & eCtrlHeld)
    {
        // The step is reset only when a state was actually running; a held hero with no current
        // state keeps its m_u8FightStep.
        if (m_FightEngine.GetCurrent() != c_u8NoState)
        {
            m_FightEngine.Stop(this, a_pTime);
            m_u8FightStep = 0;
        }
        return;
    }
    // Evaluated before m_u8AbleToFight is read, so a change to that flag during evaluation counts
    // in this same frame.
    uint8_t const u8Wanted = m_FightEngine.Evaluate(this, a_pTime, m_pSortedFightStates);
    if (!m_u8AbleToFight)
    {
        // Whatever the table asks: out of every fight state at once.
        m_FightEngine.Stop(this, a_pTime);
        m_u8FightStep = 0;
        return;
    }
    // Change precedes Update so that the update follows this frame's choice.
    m_FightEngine.Change(this, a_pTime, u8Wanted);
    m_FightEngine.Update(this, a_pTime);
}

uint8_t IKHkHero::IAStateNone(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    return a_eEvent == eStateUpdate ? a_u8Index : 0;
}

uint8_t IKHkHero::IAStateLeader(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent != eStateUpdate)
    {
        return 0;
    }
    // The pad must be read and transformed before the control flags are tested below.
    ScanPad();
    TransformPadActions();
    // A steep slope blocks the stick jump only on the ground; in the air the slope bit is ignored.
    bool const bSteepOnGround = (m_u32DynamicFlags & eDynSteepSlope) && !(m_u32DynamicFlags & eDynInAir);
    bool const bStickJump = (m_u32ControlFlags & eCtrlStickJump) && !bSteepOnGround;
    // The after-release jump skips the slope test: on steep ground, eCtrlStickJump alone returns
    // here, but with eCtrlJumpAfterRelease also set the jump goes on.
    if (!bStickJump && !(m_u32ControlFlags & eCtrlJumpAfterRelease))
    {
        return a_u8Index;
    }
    IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
    // If either flag bars jumping, this branch is skipped and the request still reaches MakeJump.
    if (pSticks && pSticks->Debug_GetEnableInfiniteJump() && !(m_u32DynamicFlags & eDynJumpForbidden) &&
        !(m_u32StateFlags & eStateDontJump))
    {
        int8_t const i8Row = FindNextValidJump(-1);
        // A negative row means no valid jump; nothing is forced then, and MakeJump isn't tried
        // either.
        if (i8Row >= 0 && m_pJumps && uint8_t(i8Row) < m_u8JumpCount)
        {
            ForceJump(m_pJumps[i8Row].m_fInitialVerticalSpeed);
        }
        return a_u8Index;
    }
    MakeJump(a_pTime, true);
    return a_u8Index;
}

uint8_t IKHkHero::IAStateTracker(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    switch (a_eEvent)
    {
    case eStateEnter:
        // Clearing comes before setting, so the tracking bit ends up set even if the mask includes
        // it.
        m_u32StateFlags = (m_u32StateFlags & ~eStateClearedOnTracking) | eStateTrackingLeader;
        return 0;
    case eStateLeave:
        m_u32StateFlags &= ~eStateTrackingLeader;
        return 0;
    default:
        // Refreshed on each update, ahead of the path following call.
        m_u8TrackLeadMode = ChildTestTrackLeadMode();
        TrackLeadWithPF(a_pTime);
        return a_u8Index;
    }
}

uint8_t IKHkHero::IAStateGoToStaticPos(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    switch (a_eEvent)
    {
    case eStateEnter:
        return 0;
    case eStateLeave:
        // Dropped on any exit, so an interrupted walk doesn't leave its request behind.
        m_u32StateFlags &= ~eStateGoToTrackingTarget;
        return 0;
    default:
        // The call comes first in the test, so it runs on every update; arrival needs both its
        // true result and the path flag.
        if (GoToStaticPosWithPF(a_pTime, m_vTrackingTarget, m_vTrackingTargetDirection, IsLeader()) &&
            (m_u32PathFollowingFlags & c_u32PathArrived))
        {
            // One write swaps the walk request for the wait request, while this update still
            // returns its own index.
            m_u32StateFlags = (m_u32StateFlags & ~eStateGoToTrackingTarget) | eStateWait;
        }
        return a_u8Index;
    }
}

uint8_t IKHkHero::IAStateWait(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateLeave)
    {
        // The request lasts through the updates and ends only on leaving.
        m_u32StateFlags &= ~eStateWait;
    }
    return a_eEvent == eStateUpdate ? a_u8Index : 0;
}

uint8_t IKHkHero::FightStateNone(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        // Entering the idle state restarts the step count at 0.
        m_u8FightStep = 0;
    }
    return a_eEvent == eStateUpdate ? a_u8Index : 0;
}
