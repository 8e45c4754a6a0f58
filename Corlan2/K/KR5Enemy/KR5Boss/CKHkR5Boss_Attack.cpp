// The boss's six attacks: the standard punch, the double punch that follows
// the leader with its upper body, the charge straight ahead over several
// cells, the jump onto the leader's cell, the fireballs thrown after a
// charged power ball, and the chain of shots swept across an arc. Each one
// records its kind in the phase word, clears the matching request and goes
// back to Static (the charge may also fall, hit a wall or be hurt).
#include <algorithm>
#include <cmath>
#include <limits>

#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceCollision/KIntersections/KIntersections.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

// Named apart: the sources of this library build as one unit.
namespace r5bossattack
{
// Each attack is one state method that handles an enter event, an exit event and, for anything
// else, one frame; its return value names the state to go on with. Enter takes the request and
// sets up clocks, aim and flags, the frames step through numbered sub-phases, and exit undoes
// settings such as a frozen clock, a looping sound or the touch volumes, so that an attack cut
// short leaves none behind. The attacks share m_fStateTimer, m_fBlendClock, m_Aim and the boss
// flags, so each has to start them from known values. Tuning comes from the current sequence;
// without one it reads as 0.
constexpr float c_fHalfPi = 1.5707964f;
constexpr float c_fPi = 3.1415927f;
constexpr float c_fDegreesToRadians = 0.01745329f;
constexpr float c_fRadiansToDegrees = 57.29578f;
constexpr float c_fStateBlend = 0.1f;
constexpr float c_fChainBlend = 0.5f;
// Both shifts select a field inside m_u32Request, which also holds other requests, so the fields
// are written through SetField and never by assigning the whole word.
constexpr unsigned c_uIrisShift = r5boss::c_uIrisShift;
constexpr unsigned c_uRayShift = r5boss::c_uRayShift;
constexpr unsigned c_uStrikeVolume = 13;
constexpr unsigned c_uChainSpot = 16;
constexpr unsigned c_uFireBallSpot = 21;
constexpr float c_fChargePitch = 0.5f;
// Added once per frame, not per second: from its start at 0.5 the charge's running sound reaches
// 1.0 after 50 steps.
constexpr float c_fChargePitchStep = 0.01f;
// Added once per shot: the sweep sound starts at 1.0 and stands at 1.3 after three shots.
constexpr float c_fChainPitchStep = 0.1f;

using r5boss::FrameDelta;
using r5boss::SetField;

// A missing animation counts as 0 seconds long, so a test such as "clock >= duration" passes at
// once and no sub-phase waits for a clip that is not there.
float Duration(CAnimationDictionary const* a_pAnims, uint32_t a_u32Anim)
{
    CAnimation const* pAnimation = r5boss::AnimationOf(a_pAnims, a_u32Anim);
    return pAnimation ? pAnimation->duration : 0.0f;
}

// A looping sound started at a pitch, unless it plays already.
void PlayLoop(CKSound* a_pSound, float a_fPitch)
{
    // The states call this every frame of a sub-phase. The test keeps the loop from restarting
    // each time and from losing a pitch that has been raised since it started.
    if (a_pSound && !a_pSound->HasPlayingInstance())
    {
        a_pSound->SetFlags(a_pSound->GetFlags() | CKSound::eFlagLoop);
        a_pSound->SetPitch(a_fPitch);
        a_pSound->Play(0.0f);
    }
}

void Stop(CKSound* a_pSound)
{
    if (a_pSound)
    {
        a_pSound->Stop();
    }
}

// A wait the sequence gives ends once the timer is not below it: a NaN one
// ends at once, as one of 0 does, instead of holding the attack for ever.
bool Reached(float a_fTimer, float a_fTime)
{
    // Any comparison with NaN is false, so the negated "less than" lets it through; written as
    // timer >= time, the same NaN would never be reached.
    return !(a_fTimer < a_fTime);
}

// The fireball's and the chain's returns wait on the aim: a speed that would
// never bring it there (0, negative, NaN) turns it at once.
float WaitedAimSpeed(float a_fSpeed)
{
    // NaN fails the comparison as 0 and negative values do, so the three share the fallback.
    return a_fSpeed > 0.0f ? a_fSpeed : std::numeric_limits<float>::max();
}

// False means that the spot is missing or gave no position; a_rv must not be used then, and the
// callers skip the projectile.
bool SpotPosition(CSGHotSpot const* a_pSpot, CVector3& a_rv)
{
    return a_pSpot && a_pSpot->ComputeHotSpotWorldPosition(a_rv);
}

// The attack request of that kind is taken by the state it asked for.
void TakeRequest(CKHkR5Boss& a_rBoss, uint32_t a_u32Kind)
{
    // The kind is recorded and the sub-phase set to 0 in every case, so the state's switch starts
    // at its first step. The request is cleared only if it asked for this very attack; a pending
    // one of another kind stays.
    a_rBoss.SetAttackKind(a_u32Kind);
    a_rBoss.SetAttackSubPhase(0);
    if (a_rBoss.GetAttackRequest() == a_u32Kind)
    {
        a_rBoss.SetAttackRequest(0);
    }
}

// Both punches enter alike: the strike played, the request taken, the strike
// volumes armed, the aim centred at the sequence's speed.
void EnterPunch(CKHkR5Boss& a_rBoss, uint32_t a_u32Anim, uint32_t a_u32Kind, float a_fAimSpeed)
{
    a_rBoss.PlayBossAnimation(a_u32Anim, c_fStateBlend);
    TakeRequest(a_rBoss, a_u32Kind);
    // ExitPunch reverses this pair with eBVStrikeOn and eBVAllTouch; a change to one pair needs
    // its counterpart in the other.
    a_rBoss.SetBVConfig(CKHkR5Boss::eBVStrikeOff);
    a_rBoss.SetBVConfig(CKHkR5Boss::eBVAllNoTouch);
    // With current and target equal the aim rests at the facing. The standard punch leaves it
    // there, while the double punch gives it a new target every frame it follows the leader.
    a_rBoss.m_Aim.m_fTarget = a_rBoss.m_Aim.m_fCurrent = 0.0f;
    a_rBoss.m_Aim.m_fSpeed = a_fAimSpeed;
    // Lowered so that the first frame of sub-phase 0 plays the punch's sound, and later frames do
    // not.
    a_rBoss.m_u32BossFlags &= ~CKHkR5Boss::eFlagSoundStarted;
    a_rBoss.m_fStateTimer = 0.0f;
    a_rBoss.m_fBlendClock = 0.0f;
}

void ExitPunch(CKHkR5Boss& a_rBoss)
{
    a_rBoss.SetBVConfig(CKHkR5Boss::eBVStrikeOn);
    a_rBoss.SetBVConfig(CKHkR5Boss::eBVAllTouch);
    a_rBoss.SetAttackKind(0);
    a_rBoss.m_fAttackWait = 0.0f;
    // EnterPunch does not touch this flag, so lowering it here is what lets the next punch launch
    // its impact.
    a_rBoss.m_u32BossFlags &= ~CKHkR5Boss::eFlagImpactLaunched;
}

// Facing +X the target is passed once x ≥ its x; −Z: z ≤; −X: x ≤; +Z: z ≥.
bool HasPassed(uint32_t a_u32Orientation, CVector3 const& a_vCurrent, CVector3 const& a_vTarget)
{
    // Only the coordinate along the facing is compared, and reaching the target exactly counts as
    // passing it. Facing −Z with the target at z = 4.0, a boss at 4.1 has not passed, one at 3.9
    // has.
    switch (a_u32Orientation & 3)
    {
    case 0: return a_vCurrent.x >= a_vTarget.x;
    case 1: return a_vCurrent.z <= a_vTarget.z;
    case 2: return a_vCurrent.x <= a_vTarget.x;
    default: return a_vCurrent.z >= a_vTarget.z;
    }
}
}  // namespace r5bossattack

// ---- Shared by the attacks ----

void CKHkR5Boss::UpdateBossOrientationForAttack(float& a_rfAngle, float& a_rfSide)
{
    // Points the aim at the leader and reports the angle and the side. The angle call also fills
    // vD, which the side needs, so it has to come first. The side is the projection of vD on the
    // boss's right: negative means left.
    CVector3 vD;
    // The clamp keeps the upper body within a quarter turn: 2.3 rad becomes 1.5707964. It returns
    // the bound itself, so the fireball can test fAngle >= c_fHalfPi and catch every wider angle.
    float const fAngle = std::clamp(GetAngleBetweenBossAndLeader(&vD), -r5bossattack::c_fHalfPi,
                                    r5bossattack::c_fHalfPi);
    CVector3 vRight, vAt, vBoss;
    GetBossFrame(vRight, vAt, vBoss);
    m_Aim.m_fTarget = fAngle;
    a_rfAngle = fAngle;
    a_rfSide = KVec::Dot(vRight, vD);
}

void CKHkR5Boss::UpdatePosition(IKTime* a_pTime)
{
    // One step of the charge: advance the moving point, stop it at the target, then put the boss
    // there.
    m_MovingPosition.UpdateCurrentVector(r5bossattack::FrameDelta(a_pTime));
    if (r5bossattack::HasPassed(m_u32OrientationIndex, m_MovingPosition.m_vCurrent, m_MovingPosition.m_vTarget))
    {
        // A frame's step rarely ends exactly on the target: with the target at x = 6.0 a step may
        // land on 6.2. Copying the target makes the two vectors identical, which the charge's test
        // for equality depends on.
        m_MovingPosition.m_vCurrent = m_MovingPosition.m_vTarget;
    }
    PlaceBossAt(m_MovingPosition.m_vCurrent);
}

void CKHkR5Boss::ShootProjectile(uint32_t a_u32Kind, CVector3 const& a_vSource, CVector3 const& a_vTarget,
                                 float a_fValue)
{
    // The meaning of a_vTarget depends on the kind: for 5 it is the point to hit, for 6 a
    // direction of length 1. Any other kind returns before it fires, sounds or raises the flag.
    CVector3 vTarget = a_vTarget;
    uint32_t u32Sound = eSoundFireBallShot;
    if (a_u32Kind == 6)
    {
        // Along the direction, as far as the leader stands, at the boss's height.
        CVector3 vRight, vAt, vBoss, vLeader;
        GetBossFrame(vRight, vAt, vBoss);
        GetLeaderPosition(vLeader);
        // Only the ground distance counts. With the boss at (2, 0, 2) and the leader at x = 5, z =
        // 6 it is 5, so the direction (1, 0, 0) gives the target (7, 0, 2).
        float const fD = std::hypot(vLeader.x - vBoss.x, vLeader.z - vBoss.z);
        vTarget = CVector3(vBoss.x + a_vTarget.x * fD, vBoss.y, vBoss.z + a_vTarget.z * fD);
        u32Sound = eSoundChainShot;
    }
    else if (a_u32Kind != 5)
    {
        return;
    }
    // Slot 0 serves kind 5 and slot 1 kind 6. With an empty slot nothing flies, yet the sound
    // plays and the flag is raised, so the attack runs its normal course.
    if (IKProjectileType* pType = m_apProjectileTypes[a_u32Kind == 5 ? 0 : 1])
    {
        pType->FireAt(a_vSource, vTarget, a_fValue, this, nullptr, 1.0f);
    }
    if (CKSound* pSound = GetBossSound(u32Sound))
    {
        pSound->Play(0.0f);
    }
    // Chain shots raise this flag too and the chain never lowers it, which is why the fireball
    // clears it on entry.
    m_u32BossFlags |= eFlagProjectileFired;
}

void CKHkR5Boss::BlendAim(uint32_t a_u32Centre, uint32_t a_u32Partner, IKTime* a_pTime)
{
    CAnimatedNode* pNode = BossAnimatedNode();
    CAnimation* pCentre = r5boss::AnimationOf(m_pAnims, a_u32Centre);
    CAnimation* pPartner = r5boss::AnimationOf(m_pAnims, a_u32Partner);
    if (pNode && pCentre && pPartner)
    {
        // Turns the aim into the partner's share of the pose: 0 rad gives 0, 0.7854 rad (45°)
        // gives 0.5 and a quarter turn gives 1.
        float const fWeight = m_Aim.m_fCurrent * r5bossattack::c_fRadiansToDegrees / 90.0f;
        pNode->BlendAnimationsManual(pPartner, pCentre, m_fBlendClock, m_fBlendClock, fWeight);
    }
    // Called even when the node or a clip is missing, because the clock and the aim must go on for
    // the sub-phases to end. It comes after the blend, so the pose uses the values this frame
    // began with.
    AdvanceAim(a_pTime);
}

void CKHkR5Boss::AdvanceAim(IKTime* a_pTime)
{
    float const fDt = r5bossattack::FrameDelta(a_pTime);
    // Freezing stops only the clock of the blended clips, which holds their pose while the upper
    // body can still turn.
    if (!(m_u32BossFlags & eFlagAnimationFrozen))
    {
        m_fBlendClock += fDt;
    }
    m_Aim.UpdateCurrentValue(fDt);  // the returns wait on it, even with the clock frozen
}

// ---- The punches ----

uint8_t CKHkR5Boss::UpdateStateAttackPunchStandard(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        CKR5BossSequence const* pSequence = GetCurrentSequence();
        r5bossattack::EnterPunch(*this, eAnimPunchStrike, CKR5BossSequence::eAttackPunch, pSequence ? pSequence->m_fPunchAimSpeed : 0.0f);
        return eAttackPunchStandard;
    }
    if (a_eEvent == eEventExit)
    {
        r5bossattack::ExitPunch(*this);
        return eAttackPunchStandard;
    }
    // Sub-phase 0 lasts as long as the strike clip and leaves m_fStateTimer at 0. The timer first
    // runs in sub-phase 1, so eTimingPunchImpact counts from the start of the recovery clip, not
    // from the start of the attack.
    if (GetAttackSubPhase() == 0)
    {
        if (!(m_u32BossFlags & eFlagSoundStarted))
        {
            PlayBossSoundOnce(eSoundPunch);
            m_u32BossFlags |= eFlagSoundStarted;
        }
        if (IsBossAnimationEnded(a_pTime))
        {
            SetAttackSubPhase(1);
            PlayBossAnimation(eAnimPunchRecover, r5bossattack::c_fStateBlend);
        }
        return eAttackPunchStandard;
    }
    // The end is tested before the impact, so the impact happens only if its timing falls inside
    // the recovery clip.
    if (IsBossAnimationEnded(a_pTime))
    {
        return eStatic;
    }
    if (m_fStateTimer >= m_afTimings[eTimingPunchImpact])
    {
        if (!(m_u32BossFlags & eFlagImpactLaunched))
        {
            IKBoundingVolume const* pStrike = m_apBodyVolumes[r5bossattack::c_uStrikeVolume];
            if (pStrike)
            {
                // The effects start from where the strike volume is in this frame, so its centre
                // is read here and not when the punch began.
                LaunchPunchFx(m_aExplosions[0], m_aQuakes[1], m_aShockWaves[0], GetBoundingVolumeCentre(pStrike), 1);
            }
            m_u32BossFlags |= eFlagImpactLaunched;  // once, with or without its volume
            PlayBossSoundOnce(eSoundPunchImpact);
        }
    }
    else
    {
        m_fStateTimer += r5bossattack::FrameDelta(a_pTime);
    }
    return eAttackPunchStandard;
}

uint8_t CKHkR5Boss::UpdateStateAttackPunchDouble(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        CKR5BossSequence const* pSequence = GetCurrentSequence();
        r5bossattack::EnterPunch(*this, eAnimDoublePunch, CKR5BossSequence::eAttackDoublePunch, pSequence ? pSequence->m_fDoublePunchAimSpeed : 0.0f);
        return eAttackPunchDouble;
    }
    if (a_eEvent == eEventExit)
    {
        r5bossattack::ExitPunch(*this);
        return eAttackPunchDouble;
    }
    float const fDt = r5bossattack::FrameDelta(a_pTime);
    float fAngle = 0.0f;
    switch (GetAttackSubPhase())
    {
    case 0:
        if (!(m_u32BossFlags & eFlagSoundStarted))
        {
            PlayBossSoundOnce(eSoundDoublePunchA);
            m_u32BossFlags |= eFlagSoundStarted;
        }
        UpdateBossOrientationForAttack(fAngle, m_fAttackSide);
        if (m_fStateTimer >= m_afTimings[eTimingDoublePunchWindUp])
        {
            // The timer is not reset between the sub-phases: the later timings go on counting from
            // the entry of the attack.
            SetAttackSubPhase(1);
            // The same flag now guards the second sound, so it has to be lowered after the first
            // one.
            m_u32BossFlags &= ~eFlagSoundStarted;
        }
        else
        {
            m_fStateTimer += fDt;
        }
        break;
    case 1:
        if (m_fStateTimer >= m_afTimings[eTimingDoublePunchEnd])
        {
            // The body turns back to the facing while the rest of the clip plays. Sub-phase 2
            // waits for the clip, not for the aim.
            m_Aim.m_fTarget = 0.0f;
            SetAttackSubPhase(2);
            break;
        }
        if (m_fStateTimer < m_afTimings[eTimingDoublePunchImpact])
        {
            // The second sound belongs to the stretch before the impact; a frame long enough to
            // jump over that whole stretch leaves it out.
            if (m_fStateTimer >= m_afTimings[eTimingDoublePunchSecondSound] &&
                !(m_u32BossFlags & eFlagSoundStarted))
            {
                PlayBossSoundOnce(eSoundDoublePunchB);
                m_u32BossFlags |= eFlagSoundStarted;
            }
            // The body follows the leader only while it stands within 90° of the facing.
            if (IsLeaderInTargetCone(r5bossattack::c_fPi))
            {
                UpdateBossOrientationForAttack(fAngle, m_fAttackSide);
            }
        }
        else if (!(m_u32BossFlags & eFlagImpactLaunched))
        {
            IKBoundingVolume const* pStrike = m_apBodyVolumes[r5bossattack::c_uStrikeVolume];
            if (pStrike)
            {
                LaunchPunchFx(m_aExplosions[1], m_aQuakes[2], m_aShockWaves[1], GetBoundingVolumeCentre(pStrike), 2);
            }
            m_u32BossFlags |= eFlagImpactLaunched;
            m_Aim.m_fTarget = m_Aim.m_fCurrent;  // the aim stops at the impact
            PlayBossSoundOnce(eSoundDoublePunchImpact);
        }
        m_fStateTimer += fDt;
        break;
    default:
        if (IsBossAnimationEnded(a_pTime))
        {
            return eStatic;
        }
        break;
    }
    // m_fAttackSide is no longer measured after the impact, so the way back to the centre goes
    // through the same side clip as the way out.
    BlendAim(eAnimDoublePunch, m_fAttackSide < 0.0f ? eAnimDoublePunchLeft : eAnimDoublePunchRight, a_pTime);
    return eAttackPunchDouble;
}

// ---- The charge ----

uint8_t CKHkR5Boss::UpdateStateAttackPicked(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    CKR5BossSequence const* pSequence = GetCurrentSequence();
    uint32_t const u32Length = pSequence ? pSequence->m_u32ChargeLength : 0;
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimChargeWindUp);
        r5bossattack::TakeRequest(*this, CKR5BossSequence::eAttackPicked);
        m_u32CellsCrossed = 0;
        m_PreviousBossCell = m_BossCell;  // the cell the charge starts from crosses nothing
        CVector3 vRight, vAt, vBoss;
        GetBossFrame(vRight, vAt, vBoss);
        m_MovingPosition.m_fAcceleration = pSequence ? pSequence->m_fChargeAcceleration : 0.0f;
        m_MovingPosition.m_fSpeed = pSequence ? pSequence->m_fChargeStartSpeed : 0.0f;
        m_MovingPosition.m_fMaxSpeed = pSequence ? pSequence->m_fChargeMaxSpeed : 0.0f;
        // The length is counted in cells: a length of 4 puts the target four cell sizes ahead of
        // where the boss stands now.
        float const fReach = float(u32Length) * CKR5BossGrid::c_fCellSize;
        m_MovingPosition.m_vTarget = CVector3(vBoss.x + vAt.x * fReach, vBoss.y, vBoss.z + vAt.z * fReach);
        // Moving point and boss must start together, since UpdatePosition places the boss wherever
        // that point is.
        m_MovingPosition.m_vCurrent = vBoss;
        m_u32BossFlags &= ~eFlagSoundStarted;
        m_fStateTimer = 0.0f;
        PlayBossSoundOnce(eSoundChargeStart);
        return eAttackPicked;
    }
    if (a_eEvent == eEventExit)
    {
        // The returns that lead from sub-phase 2 to another state have already stopped the
        // effects; this covers a charge cut short before that.
        if (GetAttackSubPhase() != 2)
        {
            StopAttackPickedFX();
        }
        r5bossattack::Stop(GetBossSound(eSoundChargeRun));
        SetAttackKind(0);
        m_fAttackWait = 0.0f;
        m_u32BossFlags = (m_u32BossFlags & ~eFlagChargeLaunched) | eFlagLeaderChanged;  // a new path is needed
        return eAttackPicked;
    }
    float const fDt = r5bossattack::FrameDelta(a_pTime);
    // Brings a boss hurt in mid charge back to the centre of its cell. Moving the target there as
    // well keeps UpdatePosition from carrying it any farther. The grid is asked for a centre only
    // once the cell is known to be inside.
    if (TestBossHurtByMeca() && m_pGrid && m_pGrid->IsInside(m_BossCell))
    {
        CVector3 const vCentre = m_pGrid->GetCenterCell(m_BossCell);
        PlaceBossAt(vCentre);
        m_MovingPosition.m_vTarget = vCentre;
    }
    if (m_fStateTimer >= m_afTimings[eTimingChargeEffect] && !(m_u32BossFlags & eFlagChargeLaunched))
    {
        LaunchAttackPickedFX();
    }
    // Never reset during the charge, so the effect's timing and the sound's both count from the
    // entry.
    m_fStateTimer += fDt;
    CKSound* pRun = GetBossSound(eSoundChargeRun);
    if (pRun && pRun->HasPlayingInstance())
    {
        pRun->SetPitch(pRun->GetPitch() + r5bossattack::c_fChargePitchStep);
    }
    uint8_t const u8Facing = uint8_t(m_u32OrientationIndex);
    switch (GetAttackSubPhase())
    {
    case 0:
        if (m_fStateTimer >= m_afTimings[eTimingChargeSound])
        {
            r5bossattack::PlayLoop(pRun, r5bossattack::c_fChargePitch);
        }
        if (IsBossAnimationEnded(a_pTime))
        {
            CVector3 vRight, vAt, vBoss;
            GetBossFrame(vRight, vAt, vBoss);
            // The wind-up ends with the boss one cell farther on. The moving point gets the same
            // position; otherwise the first UpdatePosition would pull the boss back to its
            // starting cell.
            CVector3 const vStep(vBoss.x + vAt.x * CKR5BossGrid::c_fCellSize,
                                 vBoss.y + vAt.y * CKR5BossGrid::c_fCellSize,
                                 vBoss.z + vAt.z * CKR5BossGrid::c_fCellSize);
            PlaceBossAt(vStep);
            m_MovingPosition.m_vCurrent = vStep;
            SetAttackSubPhase(1);
            PlayBossAnimation(eAnimChargeRun);
        }
        return eAttackPicked;
    case 1:
    {
        // The cell checks below run only in the frame that finds the boss in a new cell; in
        // between it just moves.
        if (m_BossCell == m_PreviousBossCell)
        {
            UpdatePosition(a_pTime);
            return eAttackPicked;
        }
        m_PreviousBossCell = m_BossCell;
        ++m_u32CellsCrossed;
        bool const bBlocked = m_pGrid && (m_pGrid->IsFowardCellIsObstacle(m_BossCell, u8Facing) ||
                                          m_pGrid->IsFowardCellIsVoid(m_BossCell, u8Facing));
        // With a length of 3, the cell reached by the wind-up's step counts 1, the next 2 and the
        // third 3, which ends the run. An obstacle or a void straight ahead ends it earlier.
        if (m_u32CellsCrossed >= u32Length || bBlocked)
        {
            if (bBlocked && m_pGrid->IsInside(m_BossCell))
            {
                // Shortens the way to the centre of the present cell, so that the boss stops in
                // front of what blocks it.
                m_MovingPosition.m_vTarget = m_pGrid->GetCenterCell(m_BossCell);
            }
            SetAttackSubPhase(2);
            return eAttackPicked;
        }
        UpdatePosition(a_pTime);
        return eAttackPicked;
    }
    default:
        break;
    }
    // Tested before the blocked case: a charge that is both complete and blocked ends in the fall,
    // not at the wall.
    if (m_u32CellsCrossed >= u32Length)
    {
        StopAttackPickedFX();
        return eFallDown;  // it stumbles at the end of a full charge
    }
    // Exact equality works here because UpdatePosition copies the target once it is passed.
    if (m_MovingPosition.m_vCurrent == m_MovingPosition.m_vTarget)
    {
        StopAttackPickedFX();
        if (!m_pGrid || m_pGrid->IsFowardCellIsVoid(m_BossCell, u8Facing))
        {
            return eFallDown;
        }
        if (!m_pGrid->IsFowardCellIsObstacle(m_BossCell, u8Facing))
        {
            return eAttackPicked;
        }
        // The word read is that of the cell the boss stands in: that cell, not the one holding the
        // obstacle, says whether the wall ahead hurts.
        return (m_pGrid->GetCellWord(m_BossCell) & CKR5BossGrid::eCellHurtingWall) ? uint8_t(eHurt)
                                                                                 : uint8_t(eTouchWall);
    }
    UpdatePosition(a_pTime);
    return eAttackPicked;
}

// ---- The jump ----

uint8_t CKHkR5Boss::UpdateStateAttackJump(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimJumpTakeOff);
        r5bossattack::TakeRequest(*this, CKR5BossSequence::eAttackJump);
        CVector3 vRight, vAt, vBoss;
        GetBossFrame(vRight, vAt, vBoss);
        // Where the leader stands now, not where it will be at the landing.
        m_vLandingPoint = m_pGrid && m_pGrid->IsInside(m_LeaderCell) ? m_pGrid->GetCenterCell(m_LeaderCell) : vBoss;
        m_MovingPosition.m_vTarget = m_vLandingPoint;
        PlayBossSoundOnce(eSoundJumpTakeOff);
        m_u32BossFlags &= ~eFlagSoundStarted;
        m_fStateTimer = 0.0f;
        m_aTriggers[eStarterJumpTakeOff].Activate();
        return eAttackJump;
    }
    if (a_eEvent == eEventExit)
    {
        SetAttackKind(0);
        m_fAttackWait = 0.0f;
        // A jump cut short in the air must not leave the clock frozen.
        m_u32BossFlags = (m_u32BossFlags & ~(eFlagSoundStarted | eFlagImpactLaunched | eFlagAnimationFrozen)) |
                         eFlagLeaderChanged;
        // The camera system is switched off when the boss leaves the ground. Turning it on again
        // here, and not at the landing, also covers a jump that is cut short.
        SetActiveBossCameraSystem(true);
        return eAttackJump;
    }
    float const fDt = r5bossattack::FrameDelta(a_pTime);
    switch (GetAttackSubPhase())
    {
    case 0:
        if (IsBossAnimationEnded(a_pTime))
        {
            SetAttackSubPhase(1);
            SetActiveBossCameraSystem(false);
            // The ray field is set to 1 as the boss leaves the ground and to 3 as it lands.
            r5bossattack::SetField(m_u32Request, r5bossattack::c_uRayShift, 1);
            m_u32BossFlags = (m_u32BossFlags | eFlagAnimationFrozen) & ~eFlagSoundStarted;
        }
        else if (!(m_u32BossFlags & eFlagSoundStarted))
        {
            if (m_fStateTimer >= m_afTimings[eTimingJumpSound])
            {
                // From here the raised flag keeps the timer from advancing in this sub-phase, so
                // the time in the air is counted from 0.
                m_fStateTimer = 0.0f;
                PlayBossSoundOnce(eSoundJumpOffGround);
                m_u32BossFlags |= eFlagSoundStarted;
            }
            else
            {
                m_fStateTimer += fDt;
            }
        }
        return eAttackJump;
    case 1:
    {
        CKR5BossSequence const* pSequence = GetCurrentSequence();
        // Without a sequence the time in the air is 0, and the boss lands on the first frame of
        // this sub-phase.
        if (r5bossattack::Reached(m_fStateTimer, pSequence ? pSequence->m_fJumpAirTime : 0.0f))
        {
            m_fStateTimer = 0.0f;
            m_u32BossFlags &= ~eFlagAnimationFrozen;
            PlayBossAnimation(eAnimJumpLanding);
            // Nothing in this state moves the boss during the flight; it goes to the landing point
            // in one step, together with the start of the landing clip.
            PlaceBossAt(m_vLandingPoint);
            m_aTriggers[eStarterJumpLanding].Activate();
            r5bossattack::SetField(m_u32Request, r5bossattack::c_uRayShift, 3);
            PlayBossSoundOnce(eSoundJumpLanding);
            SetAttackSubPhase(2);
        }
        else
        {
            m_fStateTimer += fDt;
        }
        return eAttackJump;
    }
    default:
        break;
    }
    if (m_fStateTimer >= m_afTimings[eTimingJumpLandingEffect])
    {
        // The timer starts over here and would reach the timing again in a long clip, so the
        // launch also depends on eFlagImpactLaunched, which the exit lowers.
        m_fStateTimer = 0.0f;
        if (!(m_u32BossFlags & eFlagImpactLaunched))
        {
            LaunchJumpReceptionFX();
        }
    }
    else
    {
        m_fStateTimer += fDt;
    }
    return IsBossAnimationEnded(a_pTime) ? uint8_t(eStatic) : uint8_t(eAttackJump);
}

// ---- The projectiles ----

uint8_t CKHkR5Boss::UpdateStateAttackProjectilFireball(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    CKR5BossSequence const* pSequence = GetCurrentSequence();
    if (a_eEvent == eEventEnter)
    {
        r5bossattack::TakeRequest(*this, CKR5BossSequence::eAttackFireBall);
        m_u32ShotsFired = 0;
        m_Aim.m_fTarget = m_Aim.m_fCurrent = 0.0f;
        m_Aim.m_fSpeed = r5bossattack::WaitedAimSpeed(pSequence ? pSequence->m_fFireBallAimSpeed : 0.0f);
        m_u32BossFlags &= ~eFlagProjectileFired;
        m_fStateTimer = 0.0f;
        // This clock, not the node's own, drives the hand-blended clips; it starts from 0 here and
        // again at every shot.
        m_fBlendClock = 0.0f;
        r5bossattack::SetField(m_u32Request, r5bossattack::c_uIrisShift, 1);  // the weak point opens
        PlayBossAnimation(eAnimFireBallCharge, r5bossattack::c_fStateBlend);
        LaunchPowerBall();
        if (CKSound* pStart = GetBossSound(eSoundFireBallStart))
        {
            pStart->Play(0.0f);
        }
        SetBVConfig(eBVAllNoTouch);
        return eAttackProjectilFireball;
    }
    if (a_eEvent == eEventExit)
    {
        PlayBossAnimation(eAnimFireBallCharge, 0.0f, m_fBlendClock);
        r5bossattack::Stop(GetBossSound(eSoundFireBallCharge));
        r5bossattack::Stop(GetBossSound(eSoundFireBallShot));
        SetAttackKind(0);
        m_fProjectileWait = 0.0f;
        m_u32BossFlags &= ~eFlagAnimationFrozen;  // a charge cut short must not leave the clock frozen
        SetBVConfig(eBVAllTouch);
        r5bossattack::SetField(m_u32Request, r5bossattack::c_uIrisShift, 3);  // the weak point closes
        return eAttackProjectilFireball;
    }
    float const fDt = r5bossattack::FrameDelta(a_pTime);
    float const fChargeLoop = r5bossattack::Duration(m_pAnims, eAnimFireBallCharge);
    // The firing animations run from a shot until they have played through.
    if ((m_u32BossFlags & eFlagProjectileFired) &&
        m_fBlendClock >= r5bossattack::Duration(m_pAnims, eAnimFireBallFire))
    {
        m_u32BossFlags &= ~eFlagProjectileFired;
    }
    bool const bFiring = (m_u32BossFlags & eFlagProjectileFired) != 0;
    float fAngle = 0.0f;
    switch (GetAttackSubPhase())
    {
    case 0:
        UpdateBossOrientationForAttack(fAngle, m_fAttackSide);
        if (fAngle >= r5bossattack::c_fHalfPi)
        {
            SetAttackSubPhase(2);  // the leader is beside or behind
            break;
        }
        r5bossattack::PlayLoop(GetBossSound(eSoundFireBallCharge), 1.0f);
        if (m_fBlendClock >= fChargeLoop)
        {
            // A charge time longer than the clip holds its last pose; the wait itself runs on
            // m_fStateTimer, which freezing does not touch.
            m_u32BossFlags |= eFlagAnimationFrozen;
        }
        if (r5bossattack::Reached(m_fStateTimer, pSequence ? pSequence->m_fFireBallChargeTime : 0.0f))
        {
            SetAttackSubPhase(1);
            m_u32BossFlags &= ~eFlagAnimationFrozen;
        }
        else
        {
            m_fStateTimer += fDt;
        }
        break;
    case 1:
    {
        UpdateBossOrientationForAttack(fAngle, m_fAttackSide);
        if (fAngle >= r5bossattack::c_fHalfPi)
        {
            m_Aim.m_fTarget = 0.0f;
            SetAttackSubPhase(2);
            m_fStateTimer = 0.0f;
            break;
        }
        // The wait between shots runs here: the behaviour's own clock stands still during an attack.
        m_fProjectileWait += fDt;
        // The first shot needs no wait. With an interval of 0.8 and three shots, they leave about
        // 0, 0.8 and 1.6 seconds into this sub-phase.
        if (m_u32ShotsFired == 0 ||
            r5bossattack::Reached(m_fProjectileWait, pSequence ? pSequence->m_fFireBallShotInterval : 0.0f))
        {
            CVector3 vLeader, vSpot;
            GetLeaderPosition(vLeader);
            // Without the spot there is no projectile and no shot sound, but the shot is still
            // counted below, so the attack comes to its end.
            if (r5bossattack::SpotPosition(m_apHotSpots[r5bossattack::c_uFireBallSpot], vSpot))
            {
                ShootProjectile(5, vSpot, vLeader, pSequence ? pSequence->m_fFireBallProjectileValue : 0.0f);
            }
            m_u32BossFlags |= eFlagProjectileFired;  // the firing animations, with or without the spot
            m_fProjectileWait = 0.0f;
            m_fBlendClock = 0.0f;
            ++m_u32ShotsFired;
            // The count is compared after the shot, so a count of 0, or a missing sequence, still
            // gives one fireball.
            if (m_u32ShotsFired >= (pSequence ? pSequence->m_u32FireBallShotCount : 0))
            {
                SetAttackSubPhase(2);
                m_fStateTimer = 0.0f;
            }
        }
        break;
    }
    default:
        r5bossattack::Stop(GetBossSound(eSoundFireBallCharge));
        if (!bFiring)
        {
            if (m_fBlendClock >= fChargeLoop)
            {
                m_u32BossFlags |= eFlagAnimationFrozen;
            }
            else
            {
                m_fStateTimer += fDt;
            }
        }
        // Only the aim decides the end; neither the charging nor the firing clip is waited for.
        if (m_Aim.m_fCurrent == m_Aim.m_fTarget)
        {
            m_u32BossFlags &= ~eFlagAnimationFrozen;  // the body has turned back
            return eStatic;
        }
        break;
    }
    // The flag is read again instead of using bFiring, since a shot in this very frame raised it
    // after bFiring was taken.
    uint32_t const u32Centre = (m_u32BossFlags & eFlagProjectileFired) ? eAnimFireBallFire : eAnimFireBallCharge;
    BlendAim(u32Centre, m_fAttackSide < 0.0f ? u32Centre + 1 : u32Centre + 2, a_pTime);
    return eAttackProjectilFireball;
}

uint8_t CKHkR5Boss::UpdateStateAttackProjectilChain(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    CKR5BossSequence const* pSequence = GetCurrentSequence();
    float const fTurnSpeed = r5bossattack::WaitedAimSpeed(pSequence ? pSequence->m_fChainTurnSpeed : 0.0f);
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimFireBallCharge, r5bossattack::c_fChainBlend);
        r5bossattack::TakeRequest(*this, CKR5BossSequence::eAttackChain);
        m_u32ShotsFired = 0;
        float fAngle = 0.0f;
        float fSide = 0.0f;
        // Called for the angle and the side only: the aim target it also sets is overwritten a few
        // lines below.
        UpdateBossOrientationForAttack(fAngle, fSide);
        // Measured across the sweep: 0 to pi, the facing at pi/2.
        float const fLeader = (fSide < 0.0f ? -fAngle : fAngle) + r5bossattack::c_fHalfPi;
        float const fSpan = (pSequence ? pSequence->m_fChainHalfSpan : 0.0f) * r5bossattack::c_fDegreesToRadians;
        // The limits keep the sweep in front of the boss. With a half span of 45°, a leader at 60°
        // gives 15° to 105°, while one at 0° gives 0° to 45°.
        float const fLow = std::max(0.0f, fLeader - fSpan);
        float const fHigh = std::min(r5bossattack::c_fPi, fLeader + fSpan);
        bool const bBack = (KRandK() & 0x8000u) != 0;
        // The aim first swings from the middle to one end without firing, then sweeps to the other
        // end. One random bit chooses which end comes first.
        m_Aim.m_fTarget = bBack ? fHigh : fLow;
        m_fSweepEnd = bBack ? fLow : fHigh;
        // In this state the field holds the direction of travel, not the leader's side: 1 means
        // that the angle decreases, 0 that it increases.
        m_fAttackSide = bBack ? 1.0f : 0.0f;
        m_Aim.m_fCurrent = r5bossattack::c_fHalfPi;
        m_Aim.m_fSpeed = fTurnSpeed;
        m_fBlendClock = 0.0f;
        m_fStateTimer = 0.0f;
        SetBVConfig(eBVAllNoTouch);
        r5bossattack::SetField(m_u32Request, r5bossattack::c_uIrisShift, 1);
        return eAttackProjectilChain;
    }
    if (a_eEvent == eEventExit)
    {
        PlayBossAnimation(eAnimChain, 0.0f, m_fBlendClock);
        r5bossattack::Stop(GetBossSound(eSoundChainSweep));
        r5bossattack::Stop(GetBossSound(eSoundChainShot));
        SetAttackKind(0);
        m_u32BossFlags &= ~(eFlagChainFiring | eFlagAnimationFrozen);
        m_fProjectileWait = 0.0f;
        SetBVConfig(eBVAllTouch);
        r5bossattack::SetField(m_u32Request, r5bossattack::c_uIrisShift, 3);
        return eAttackProjectilChain;
    }
    float const fDt = r5bossattack::FrameDelta(a_pTime);
    // Read before the switch, so the direction stored at the end of the sweep takes effect on the
    // next frame.
    bool const bBack = m_fAttackSide != 0.0f;
    float const fTheta = m_Aim.m_fCurrent;
    switch (GetAttackSubPhase())
    {
    case 0:
        r5bossattack::PlayLoop(GetBossSound(eSoundChainSweep), 1.0f);
        if (m_Aim.m_fCurrent == m_Aim.m_fTarget)
        {
            m_Aim.m_fTarget = m_fSweepEnd;
            m_Aim.m_fSpeed = r5bossattack::WaitedAimSpeed(pSequence ? pSequence->m_fChainSweepSpeed : 0.0f);
            SetAttackSubPhase(1);
        }
        break;
    case 1:
        // The comparison follows the direction of travel. If both ends are the same, as with a
        // half span of 0, it holds at once and no shot is fired.
        if (bBack ? m_Aim.m_fTarget >= fTheta : fTheta >= m_Aim.m_fTarget)
        {
            m_fStateTimer = 0.0f;
            SetAttackSubPhase(2);
            // The way back starts on whichever side the sweep ended: at 105° the angle has to
            // decrease to 90°, so 1 is stored.
            m_fAttackSide = fTheta > r5bossattack::c_fHalfPi ? 1.0f : 0.0f;
            m_Aim.m_fTarget = r5bossattack::c_fHalfPi;
            m_Aim.m_fSpeed = fTurnSpeed;
        }
        else if ((m_fStateTimer += fDt) >= (pSequence ? pSequence->m_fChainShotInterval : 0.0f))
        {
            // The frame of a shot counts towards the next: one shot per interval.
            m_fStateTimer = 0.0f;
            // The angle from the facing: 0 straight ahead, negative to the left.
            float const fS = fTheta - r5bossattack::c_fHalfPi;
            CVector3 vDir;
            // Each case gives the facing itself at pi/2: +X, −Z, −X and +Z, the same numbering as
            // in HasPassed. Facing +X, an angle of 0 gives +Z, the boss's left.
            switch (m_u32OrientationIndex & 3)
            {
            case 0: vDir = CVector3(std::sin(fTheta), 0.0f, std::cos(fTheta)); break;
            case 1: vDir = CVector3(-std::sin(fS), 0.0f, -std::cos(fS)); break;
            case 2: vDir = CVector3(-std::sin(fTheta), 0.0f, -std::cos(fTheta)); break;
            default: vDir = CVector3(std::sin(fS), 0.0f, std::cos(fS)); break;
            }
            CVector3 vSpot;
            if (r5bossattack::SpotPosition(m_apHotSpots[r5bossattack::c_uChainSpot], vSpot))
            {
                ShootProjectile(6, vSpot, KVec::Normalized(vDir),
                                pSequence ? pSequence->m_fChainProjectileValue : 0.0f);
            }
            ++m_u32ShotsFired;
            if (CKSound* pSweep = GetBossSound(eSoundChainSweep))
            {
                pSweep->SetPitch(pSweep->GetPitch() + r5bossattack::c_fChainPitchStep);
            }
            m_fBlendClock = 0.0f;
            // The firing sets take turns: this shot plays the set the bit names.
            m_u32BossFlags = ((m_u32BossFlags | eFlagChainFiring) & ~eFlagChainSetB) |
                             (~m_u32BossFlags & eFlagChainSetB);
        }
        break;
    default:
        r5bossattack::Stop(GetBossSound(eSoundChainSweep));
        if (m_fBlendClock >= r5bossattack::Duration(m_pAnims, eAnimChain))
        {
            m_u32BossFlags |= eFlagAnimationFrozen;
        }
        else
        {
            m_fStateTimer += fDt;
        }
        // Reaching or passing the middle ends the attack; the aim is then set exactly to it, which
        // removes any overshoot from the last step.
        if (bBack ? fTheta <= r5bossattack::c_fHalfPi : fTheta >= r5bossattack::c_fHalfPi)
        {
            m_u32BossFlags &= ~eFlagAnimationFrozen;
            m_Aim.m_fCurrent = r5bossattack::c_fHalfPi;
            return eStatic;
        }
        break;
    }
    if ((m_u32BossFlags & eFlagChainFiring) &&
        m_fBlendClock >= r5bossattack::Duration(m_pAnims, eAnimChainFireA))
    {
        m_u32BossFlags &= ~eFlagChainFiring;
    }
    uint32_t u32Centre = eAnimChain;
    if (m_u32BossFlags & eFlagChainFiring)
    {
        // The bit was toggled at the shot: set A played while it is now set.
        u32Centre = (m_u32BossFlags & eFlagChainSetB) ? eAnimChainFireA : eAnimChainFireB;
    }
    CAnimatedNode* pNode = BossAnimatedNode();
    CAnimation* pCentre = r5boss::AnimationOf(m_pAnims, u32Centre);
    CAnimation* pLeft = r5boss::AnimationOf(m_pAnims, u32Centre + 1);
    CAnimation* pRight = r5boss::AnimationOf(m_pAnims, u32Centre + 2);
    // Runs from 0 at the far left over 1 at the facing to 2 at the far right.
    float const fG = m_Aim.m_fCurrent / r5bossattack::c_fHalfPi;
    if (pNode && pCentre && pLeft && pRight)
    {
        // Each half blends the centre with one side clip. At 45° the weight is 0.5 between left
        // and centre; at 135° fG is 1.5 and the weight 0.5 between centre and right. At 90° the
        // second branch gives 0, the plain centre, so the halves meet without a jump.
        if (m_Aim.m_fCurrent < r5bossattack::c_fHalfPi)
        {
            pNode->BlendAnimationsManual(pCentre, pLeft, m_fBlendClock, m_fBlendClock, fG);
        }
        else
        {
            pNode->BlendAnimationsManual(pRight, pCentre, m_fBlendClock, m_fBlendClock, fG - 1.0f);
        }
    }
    AdvanceAim(a_pTime);
    return eAttackProjectilChain;
}
