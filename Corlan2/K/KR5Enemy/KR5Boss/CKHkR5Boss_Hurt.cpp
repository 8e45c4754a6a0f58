// The boss's turning points: hurt by a trap or a hurting wall, lying on the
// ground where a hero may climb on, stopped by a wall or fallen into a hole,
// getting up, rampaging with a rider while its weak point is open, struck
// there, throwing the rider off, and dying. The rider's own movement, the
// iris and the lever follow the requests these states set (the frame's steps
// beside the states); the collisions that start Hurt and HitByHero are there
// too.
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "SceneLib/src/plcore/LwMatrix.h"

// Named apart: the sources of this library build as one unit.
namespace r5bosshurt
{
constexpr float c_fHurtBlend = 0.2f;
constexpr unsigned c_uFallDust = 3;          // particle effect
constexpr uint16_t c_u16MeshWalkable = 0x2;  // the lying boss's mesh, as a ground

// A looping sound started unless it plays already.
void PlayLooping(CKSound* a_pSound)
{
    // Without the check, entering a state again would start a second copy of the loop over the
    // first. The loop flag is added to the sound's other flags before Play, so they are kept.
    if (a_pSound && !a_pSound->HasPlayingInstance())
    {
        a_pSound->SetFlags(a_pSound->GetFlags() | CKSound::eFlagLoop);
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
}  // namespace r5bosshurt

// ---- Shared by these states ----

void CKHkR5Boss::ReleaseLeverAndRider()
{
    r5boss::SetField(m_u32Request, r5boss::c_uLeverShift, 3);
    // The request is made only for a rider that exists. UpdateStateOnGroundHurt takes any request
    // other than 0 for a hero climbing on, so one set with nobody there could keep the boss lying.
    if (m_pRider)
    {
        SetRiderRequest(3);
    }
}

void CKHkR5Boss::ActivateCollisionMesh(uint32_t a_u32Mesh)
{
    // Mesh 0 serves the lying boss and mesh 1 the dead one. A higher index, or a mesh that was not
    // given, leaves everything as it is.
    ICollisionMesh* pMesh = a_u32Mesh < 2 ? m_apCollisionMeshes[a_u32Mesh] : nullptr;
    if (!pMesh)
    {
        return;
    }
    // The sleep flag is raised only when the mesh goes from inactive to active, so calling this
    // again does not put the body volumes back to sleep.
    if (!(pMesh->m_ui16Flags & ICollisionMesh::c_ui16FlagActive))
    {
        pMesh->SetActive(true);
        m_u32BossFlags |= eFlagSleepBodyVolumes;  // the body now lies in the mesh
    }
}

// ---- The states ----

uint8_t CKHkR5Boss::UpdateStateHurt(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    // Read again at every call: the mark must last the whole state, because it picks the clip on
    // entering and the delay of the fall effect later. The exit clears it.
    bool const bTrapped = (m_u32BossFlags & eFlagTrapped) != 0;
    if (a_eEvent == eEventEnter)
    {
        if (bTrapped)
        {
            PlayBossAnimation(eAnimHurtByTrap, r5bosshurt::c_fHurtBlend);
        }
        else
        {
            PlayBossAnimation(eAnimHurt, r5bosshurt::c_fHurtBlend);
            PlayBossSoundOnce(eSoundHurtA);
            PlayBossSoundOnce(eSoundHurtB);
        }
        StartDodgeHero();
        SetBVConfig(eBVAllNoTouch);
        SetAttackSubPhase(1);
        m_fStateTimer = 0.0f;
        m_fSecondTimer = 0.0f;
        m_u32BossFlags &= ~eFlagSoundStarted;
        return eHurt;
    }
    if (a_eEvent == eEventExit)
    {
        // The slide window may end before the way is done, so leaving the state puts the boss
        // exactly on the slide's target. With a target 10 units ahead and 2 units slid, it is
        // moved the last 8 here.
        PlaceBossAt(m_MovingPosition.m_vTarget);
        SetBVConfig(eBVAllTouch);
        m_u32BossFlags &= ~(eFlagTrapped | eFlagSoundStarted);
        return eHurt;
    }
    float const fDt = r5boss::FrameDelta(a_pTime);
    // Both ends count, and the timer is tested before the frame is added to it. With a window from
    // 0.1 to 0.2 and frames of 0.1 s, the first update (timer 0) stands still, the second and
    // third slide, and the fourth stands again.
    if (m_fStateTimer >= m_afTimings[eTimingHurtSlideStart] && m_fStateTimer <= m_afTimings[eTimingHurtSlideEnd])
    {
        UpdatePosition(a_pTime);
    }
    m_fStateTimer += fDt;
    if (GetAttackSubPhase() != 1)
    {
        return eHurt;
    }
    // The second timer starts over whenever it reaches the delay, so it is the flag below that
    // keeps the effect to once a fall. With a delay of 0.2 and frames of 0.1 s, the effect comes
    // at the third update.
    if (m_fSecondTimer >= m_afTimings[bTrapped ? eTimingFallEffectAfterTrap : eTimingFallEffect])
    {
        m_fSecondTimer = 0.0f;
        if (!(m_u32BossFlags & eFlagSoundStarted))
        {
            CVector3 vRight, vAt, vBoss;
            GetBossFrame(vRight, vAt, vBoss);
            LaunchFallDownFX(vBoss);
            PlayBossSoundOnce(eSoundFallImpact);
            m_u32BossFlags |= eFlagSoundStarted;
        }
    }
    else
    {
        m_fSecondTimer += fDt;
    }
    if (!IsBossAnimationEnded(a_pTime))
    {
        return eHurt;
    }
    SetAttackSubPhase(2);
    ActivateCollisionMesh(0);
    if (m_apCollisionMeshes[0])
    {
        // The mesh is switched on but cannot be walked on yet. UpdateStateOnGroundHurt gives the
        // bit back once its first sub-phase is over.
        m_apCollisionMeshes[0]->m_ui16Flags &= uint16_t(~r5bosshurt::c_u16MeshWalkable);
    }
    // The shadow comes back in the exit of UpdateStateOnGroundHurt, so that state has to follow
    // this one.
    DesactiveShadow();
    return eOnGroundHurt;
}

uint8_t CKHkR5Boss::UpdateStateOnGroundHurt(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        r5bosshurt::PlayLooping(GetBossSound(eSoundLyingLoop));
        PlayBossAnimation(eAnimLying);
        r5boss::SetField(m_u32Request, r5boss::c_uLeverEffectShift, 1);
        SetAttackSubPhase(1);
        m_aTriggers[eStarterBossDown].Activate();
        SetBVConfig(eBVAllNoTouch);
        SetBVConfig(eBVStrikeOn);
        m_fStateTimer = 0.0f;
        return eOnGroundHurt;
    }
    if (a_eEvent == eEventExit)
    {
        r5bosshurt::Stop(GetBossSound(eSoundLyingLoop));
        ActiveShadow();
        if (m_apCollisionMeshes[0])
        {
            // Switching the mesh off also readies the next fall: ActivateCollisionMesh raises the
            // sleep flag only for a mesh it finds inactive.
            m_apCollisionMeshes[0]->SetActive(false);
        }
        SetBVConfig(eBVAllTouch);
        r5boss::SetField(m_u32Request, r5boss::c_uLeverEffectShift, 3);
        return eOnGroundHurt;
    }
    float const fDt = r5boss::FrameDelta(a_pTime);
    // Sub-phase 1 is the boss lying within a hero's reach. Sub-phase 2 covers both ways out of it,
    // getting up alone and lying with a rider.
    if (GetAttackSubPhase() == 1)
    {
        CVector3 vLeader;
        // With no leader the whole sub-phase stands still, the lying time included.
        if (!GetLeaderPosition(vLeader))
        {
            return eOnGroundHurt;
        }
        // Tested before the lying time, which does not run meanwhile, so the boss cannot start
        // getting up alone under a hero who is still on the way.
        if (GetRiderRequest() != 0)
        {
            // A hero is climbing on: the boss waits until it holds on.
            if (GetRiderPhase() == 2)
            {
                PlayBossAnimation(eAnimLyingWithRider);
                SetAttackSubPhase(2);
            }
            return eOnGroundHurt;
        }
        CKR5BossSequence const* pSequence = GetCurrentSequence();
        // Without a sequence the lying time is 0 and the boss gets up at once. With 0.5 s and
        // frames of 0.1 s, five updates can offer the boss and the sixth starts the getting up.
        if (m_fStateTimer < (pSequence ? pSequence->m_fLyingTime : 0.0f))
        {
            m_fStateTimer += fDt;
            CVector3 vLever;
            if (m_pLeverNode)
            {
                LwMatrix const& m = m_pLeverNode->WorldMatrix();
                vLever = CVector3(m.pos.x, m.pos.y, m.pos.z);
            }
            IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
            auto* pCommon = KCastOfClass<IKCommonGameManager>(pManager);
            // The distance runs from the leader to the lever, not to the boss's own position, and
            // the offer is made again at every update within reach. With no lever node there is no
            // offer, but the lying time still passes.
            if (m_pLeverNode && pCommon && KVec::Length(KVec::Sub(vLeader, vLever)) < m_fUsableDistance)
            {
                pCommon->ExtAddUsableObject(this, EHeroTakeControlPriority(1), 0);
            }
            return eOnGroundHurt;
        }
        m_fStateTimer = 0.0f;
        PlayBossAnimation(eAnimGetUp);
        SetAttackSubPhase(2);
        return eOnGroundHurt;
    }
    // From here on the boss gets up or carries a rider: its mesh may be walked on and its body
    // volumes wake. This is repeated at every update until the clip ends.
    if (m_apCollisionMeshes[0])
    {
        m_apCollisionMeshes[0]->m_ui16Flags |= r5bosshurt::c_u16MeshWalkable;
    }
    SetBodyVolumesAwake(true);
    if (IsBossAnimationEnded(a_pTime))
    {
        return eWakeUp;
    }
    uint32_t const u32Link = GetRiderPhase();
    if (u32Link == 1 || u32Link == 2)
    {
        // No flag marks this sound as played. The timer starts over, so the sound comes again
        // whenever the delay has passed, for as long as the clip lasts. A boss getting up alone
        // has rider phase 0 and skips it.
        if (m_fStateTimer >= m_afTimings[eTimingLyingWithRiderSound])
        {
            m_fStateTimer = 0.0f;
            r5bosshurt::Stop(GetBossSound(eSoundLyingLoop));
            PlayBossSoundOnce(eSoundLyingWithRider);
        }
        else
        {
            m_fStateTimer += fDt;
        }
    }
    return eOnGroundHurt;
}

// This state must hand over to eWakeUp directly, since UpdateStateWakeUp picks its clip by the
// state just left.
uint8_t CKHkR5Boss::UpdateStateTouchWall(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimHitWall);
        PlayBossSoundOnce(eSoundHurtA);
        m_fStateTimer = 0.0f;
        return eTouchWall;
    }
    if (a_eEvent == eEventExit)
    {
        return eTouchWall;
    }
    return IsBossAnimationEnded(a_pTime) ? uint8_t(eWakeUp) : uint8_t(eTouchWall);
}

// Entering only resets the sub-phase. The first update starts the clip and the slide, and the
// state ends when the boss has reached the centre of its cell and the clip is over, whichever
// comes last.
uint8_t CKHkR5Boss::UpdateStateFallDown(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        SetAttackSubPhase(0);
        return eFallDown;
    }
    if (a_eEvent == eEventExit)
    {
        return eFallDown;
    }
    if (GetAttackSubPhase() == 0)
    {
        PlayBossAnimation(eAnimFallInHole, r5bosshurt::c_fHurtBlend);
        SetAttackSubPhase(1);
        UpdatePosition(a_pTime);
        return eFallDown;
    }
    // Asked before the clip's end, so a clip that is over early does not let the boss climb out
    // away from the hole's centre.
    if (!IsBossAtCenterCell())
    {
        UpdatePosition(a_pTime);
        return eFallDown;
    }
    CVector3 const vCentre = m_pGrid->GetCenterCell(m_BossCell);
    PlaceBossAt(vCentre);
    if (!IsBossAnimationEnded(a_pTime))
    {
        return eFallDown;
    }
    if (CParticlesNodeFx* pDust = m_apParticles[r5bosshurt::c_uFallDust])
    {
        // Starting from a copy of the node's matrix keeps its rotation and scale; only the
        // position changes.
        CMatrix34 m(pDust->LocalMatrix());
        m.pos = vCentre;
        // Once moved, the matrix is no longer the identity. If the mark stayed, code that relies
        // on it could skip the transform and leave the dust where it was.
        m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
        pDust->SetLocalMatrix(&m);
        pDust->ActivateEmitter(true);
    }
    PlayBossSoundOnce(eSoundClimbOut);
    return eWakeUp;
}

// Two clocks run here: m_fStateTimer measures the whole ride, m_fBlendClock the time within one
// shake. The riding time takes effect only at the end of a clip, so a shake is never cut short.
// With shakes of 0.5 s and a riding time of 1.2 s, the ends near 0.5 and 1.0 change sides and the
// one near 1.5 throws the rider off.
uint8_t CKHkR5Boss::UpdateStateHeroLinked(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossSoundOnce(eSoundRiderShakeA);
        PlayBossAnimation(eAnimRiderShakeLeft);
        r5boss::SetField(m_u32Request, r5boss::c_uIrisShift, 1);  // the weak point opens
        r5boss::SetField(m_u32Request, r5boss::c_uLeverShift, 0);
        r5boss::SetField(m_u32Request, r5boss::c_uHitPointShift, 1);
        SetBVConfig(eBVAllNoTouch);
        // A cleared eFlagShakeSide stands for the left shake, the clip started above. If the two
        // disagreed, the next change would play the same side again.
        m_u32BossFlags &= ~(eFlagSoundStarted | eFlagSecondSoundStarted | eFlagShakeSide);
        m_fStateTimer = 0.0f;
        m_fBlendClock = 0.0f;
        return eHeroLinked;
    }
    if (a_eEvent == eEventExit)
    {
        r5bosshurt::Stop(GetBossSound(eSoundRiderShakeA));
        r5bosshurt::Stop(GetBossSound(eSoundRiderShakeB));
        SetBVConfig(eBVAllTouch);
        r5boss::SetField(m_u32Request, r5boss::c_uHitPointShift, 3);
        m_u32BossFlags &= ~(eFlagSoundStarted | eFlagSecondSoundStarted);
        return eHeroLinked;
    }
    CKR5BossSequence const* pSequence = GetCurrentSequence();
    float const fRiding = pSequence ? pSequence->m_fRidingTime : 0.0f;
    // Asked once, before a new clip may start below, so both branches judge the shake that was
    // running.
    bool const bEnded = IsBossAnimationEnded(a_pTime);
    // A riding time that is no number is over at once: it would hold the rider for ever.
    if (!(m_fStateTimer < fRiding))
    {
        if (bEnded)
        {
            m_fStateTimer = 0.0f;
            r5boss::SetField(m_u32Request, r5boss::c_uIrisShift, 3);
            return eHeroUnlink;
        }
    }
    else
    {
        if (bEnded)
        {
            // The boss shakes to the other side.
            m_fBlendClock = 0.0f;
            if (m_u32BossFlags & eFlagShakeSide)
            {
                PlayBossAnimation(eAnimRiderShakeLeft);
                PlayBossSoundOnce(eSoundRiderShakeA);
                m_u32BossFlags &= ~(eFlagShakeSide | eFlagSoundStarted);
            }
            else
            {
                PlayBossAnimation(eAnimRiderShakeRight);
                PlayBossSoundOnce(eSoundRiderShakeB);
                // Only the sound flag of the side now starting is cleared, which lets its second
                // sound come once in this shake. The left side does the same with its own flag.
                m_u32BossFlags = (m_u32BossFlags & ~eFlagSecondSoundStarted) | eFlagShakeSide;
            }
        }
        m_fStateTimer += r5boss::FrameDelta(a_pTime);
    }
    // Once a shake, its sound again.
    bool const bSide = (m_u32BossFlags & eFlagShakeSide) != 0;
    // The shake's first sound started with its clip; this is the second, after a delay that each
    // side has for itself. Once it has played, the flag blocks it until that side's next shake.
    if (bSide && !(m_u32BossFlags & eFlagSecondSoundStarted) &&
        m_fBlendClock >= m_afTimings[eTimingRiderShakeSoundB])
    {
        m_fBlendClock = 0.0f;
        PlayBossSoundOnce(eSoundRiderShakeB);
        m_u32BossFlags |= eFlagSecondSoundStarted;
    }
    else if (!bSide && !(m_u32BossFlags & eFlagSoundStarted) && m_fBlendClock >= m_afTimings[eTimingRiderShakeSoundA])
    {
        m_fBlendClock = 0.0f;
        PlayBossSoundOnce(eSoundRiderShakeA);
        m_u32BossFlags |= eFlagSoundStarted;
    }
    else
    {
        m_fBlendClock += r5boss::FrameDelta(a_pTime);
    }
    return eHeroLinked;
}

uint8_t CKHkR5Boss::UpdateStateWakeUp(IKTime* a_pTime, EEvent a_eEvent, uint8_t a_u8Other)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossSoundOnce(eSoundGetUp);
        // On entering, a_u8Other is the state just left. Coming from any state not listed starts
        // no clip, and the wait below then goes by the one already playing.
        switch (a_u8Other)
        {
        case eFallDown: PlayBossAnimation(eAnimClimbOut); break;
        case eTouchWall: PlayBossAnimation(eAnimGetUpAfterWall); break;
        case eOnGroundHurt:
            SetOrientation(180.0f);  // it gets up facing the other way
            if (!m_pRider)
            {
                m_aTriggers[eStarterGetUpAlone].Activate();
            }
            PlayBossAnimation(eAnimGetUpHalfTurn);
            break;
        default: break;
        }
        return eWakeUp;
    }
    if (a_eEvent == eEventExit || !IsBossAnimationEnded(a_pTime))
    {
        return eWakeUp;
    }
    // The rider's phase decides, not its request: a hero who has asked to climb on but has not
    // landed is still in phase 0, and the boss goes back to eStatic.
    return GetRiderPhase() != 0 ? uint8_t(eHeroLinked) : uint8_t(eStatic);
}

uint8_t CKHkR5Boss::UpdateStateHitByHero(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimWeakPointStruck);
        PlayBossSoundOnce(eSoundWeakPointStruck);
        m_aTriggers[eStarterWeakPointStruck].Activate();
        SetBVConfig(eBVAllNoTouch);
        LaunchElectricArcFx();
        // The blow is already taken off when this state begins. Struck with 2 points, the boss
        // enters with 1 and goes on to eFury; struck with 1, it enters with 0, stores its pose and
        // goes on to eDeath.
        if (m_u8LifePoints == 0)
        {
            // The pose it dies in, and keeps at every later placing.
            CVector3 vRight;
            GetBossFrame(vRight, m_vDeathFacing, m_vDeathPosition);
        }
        return eHitByHero;
    }
    if (a_eEvent == eEventExit)
    {
        SetBVConfig(eBVAllTouch);
        return eHitByHero;
    }
    if (!IsBossAnimationEnded(a_pTime))
    {
        return eHitByHero;
    }
    return m_u8LifePoints > 0 ? uint8_t(eFury) : uint8_t(eDeath);
}

uint8_t CKHkR5Boss::UpdateStateHeroUnlink(IKTime* a_pTime, EEvent a_eEvent, uint8_t a_u8Other)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimThrowRider);
        // Asked for on entering, so the rider leaves while the throw is still playing. With no
        // rider only the lever is released.
        ReleaseLeverAndRider();
        m_fStateTimer = 0.0f;
        SetBVConfig(eBVAllNoTouch);
        // The trigger tells of a ride that ran its full time, so entering from any other state
        // leaves it silent.
        if (a_u8Other == eHeroLinked)
        {
            m_aTriggers[eStarterRiderThrownOff].Activate();
        }
        return eHeroUnlink;
    }
    if (a_eEvent == eEventExit)
    {
        SetBVConfig(eBVAllTouch);
        return eHeroUnlink;
    }
    return IsBossAnimationEnded(a_pTime) ? uint8_t(eStatic) : uint8_t(eHeroUnlink);
}

uint8_t CKHkR5Boss::UpdateStateDeath(IKTime* a_pTime, EEvent a_eEvent, uint8_t)
{
    if (a_eEvent == eEventEnter)
    {
        PlayBossAnimation(eAnimDying);
        PlayBossSoundOnce(eSoundDying);
        // A rider may still be on the boss when the last blow falls. It is asked off here, and its
        // jump may end after the death clip does.
        ReleaseLeverAndRider();
        StartDodgeHero();
        m_aTriggers[eStarterDeath].Activate();
        m_fStateTimer = 0.0f;
        m_u32BossFlags &= ~(eFlagSoundStarted | eFlagSecondSoundStarted);
        SetCurrentBossPositionPFDynamicObstacle(true);
        return eDeath;
    }
    if (a_eEvent == eEventExit)
    {
        m_u32BossFlags &= ~(eFlagSoundStarted | eFlagSecondSoundStarted);
        return eDeath;
    }
    // The timer is tested before it grows, and the two flags keep each blow to once. With timings
    // of 0.1 and 0.3 and frames of 0.1 s, the blows come at the second and fourth updates.
    if (m_fStateTimer >= m_afTimings[eTimingDeathFirstVibration] && !(m_u32BossFlags & eFlagSoundStarted))
    {
        PlayBossSoundOnce(eSoundFootstep);
        LaunchPadVibration(4);
        m_u32BossFlags |= eFlagSoundStarted;
    }
    if (m_fStateTimer >= m_afTimings[eTimingDeathSecondVibration] && !(m_u32BossFlags & eFlagSecondSoundStarted))
    {
        PlayBossSoundOnce(eSoundFallImpact);
        LaunchPadVibration(5);
        m_u32BossFlags |= eFlagSecondSoundStarted;
    }
    m_fStateTimer += r5boss::FrameDelta(a_pTime);
    if (!IsBossAnimationEnded(a_pTime))
    {
        return eDeath;
    }
    // The dying clip gives way to the dead pose, and mesh 1 takes over as the body's collision.
    // The state itself never leaves eDeath; the end of the fight shows in the motion set below.
    PlayBossAnimation(eAnimDead);
    SetActiveBossCameraSystem(false);
    ActivateCollisionMesh(1);
    DesactiveShadow();
    EnableManualLeaderSwitch();
    SetMotion(c_u32MotionDead);
    // The request is set along with the motion, so no earlier request is left to move the dead
    // boss on.
    SetMovementRequest(c_u32MotionDead);
    return eDeath;
}
