// The enemy hook's states after a blow or a seizure: Hit (damage, blocks,
// lost shields, stuns), Stoned, TakenByHero, Thrown, ThrownToHero and Dead
// with its bonuses. A state that switches on its own does so through
// ForceState, exactly as the frame's state machine would.
#include <cmath>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTargetPit.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace
{
// A percent-style draw: rand() % 1000 x 0.001.
float PercentDraw()
{
    // The result runs in steps of 0.001 from 0 to 0.999, so a caller's test "draw < p" passes for
    // p = 1 and fails for p = 0.
    return float(KRand() % 1000) * 0.001f;
}

// Uniform in [-1, 1] from the low 16 bits.
float SignedDraw()
{
    // Both ends can be reached because the divisor is 65535 and not 65536: a masked value of 0
    // gives -1 and 0xFFFF gives 1.
    return float(KRand() & 0xFFFF) / 65535.0f * 2.0f - 1.0f;
}

// The value PendingHit() has for a bite. EnterHit takes 0 as nothing pending, and 1 to 3 as blows
// that choose hit animation 0 to 2.
constexpr uint8_t c_u8BiteFlag = 4;
}  // namespace

// ---- Shared steps ----

bool CKHkR5Enemy::AnimDone(uint8_t a_u8Anim, float a_fDt) const
{
    // An animation the type cannot play counts as finished, so a state that waits for it moves on
    // instead of waiting for good.
    return !CanPlayAnim(a_u8Anim) || IsAnimFinished(a_u8Anim, a_fDt);
}

// Draws one of a_u8Count sounds numbered in a row from a_u8First: (3, 2) plays 3 or 4. With a
// count of 1 or 0 no random number is used, so the order of later draws stays the same.
void CKHkR5Enemy::PlayVoice(uint8_t a_u8First, uint8_t a_u8Count, bool a_bPitch, bool a_bPlaced)
{
    uint8_t const u8Sound = uint8_t(a_u8First + (a_u8Count > 1 ? KRand() % a_u8Count : 0));
    CKSound* pSound = GetSound(u8Sound);
    if (!pSound)
    {
        return;
    }
    if (a_bPitch)
    {
        pSound->SetPitch(m_fSoundPitch);
    }
    if (a_bPlaced)
    {
        // The 2D flag has to be off before the sound starts at a place. It is cleared on the sound
        // object itself and is not put back here.
        pSound->SetFlags(pSound->GetFlags() & ~uint32_t(CKSound::eFlag2D));
    }
    ExtPlaySoundNum(u8Sound, false, a_bPlaced);
}

// The flag is what BlocksHit reads, while hiding object 0 only changes the picture. An enemy
// without objects therefore loses its protection just the same.
void CKHkR5Enemy::LoseShield()
{
    m_u32Flags |= eFlagShieldLost;
    m_fProtectionTimer = 0.0f;
    if (CSGLeaf* pShield = m_u8ObjectCount > 0 ? m_ppObjects[0] : nullptr)
    {
        pShield->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
}

// Slows the push by m_fKnockBack2 a second, then moves along the blow with the lowered speed.
// Speed 2, slowing 4 and a frame of 0.1 s give a speed of 1.6 and a step of 0.16.
void CKHkR5Enemy::PushBack(float a_fDt)
{
    float const fDeceleration = m_oHitProps.m_fKnockBack2 * a_fDt;
    if (m_fPushSpeed > 0.0f)
    {
        // The clamp at 0 keeps a long frame from turning the push round. std::fmax also drops a
        // NaN argument, so a deceleration that is not a number ends the push.
        m_fPushSpeed = std::fmax(0.0f, m_fPushSpeed - fDeceleration);
    }
    else if (m_fPushSpeed < 0.0f)
    {
        m_fPushSpeed = std::fmin(0.0f, m_fPushSpeed + fDeceleration);
    }
    m_vPosition = KVec::AddScaled(m_vPosition, m_v3HitDir, m_fPushSpeed * a_fDt);
}

// ---- Hit ----

bool CKHkR5Enemy::BlocksHit(uint8_t a_u8Former) const
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    // The cases where the shield cannot help at all. eFlagBlocked still tells how the former blow
    // ended, which is why EnterHit must call this before it clears that flag: a blow during Hit is
    // blocked only if the one before it was.
    if (!pCpnt || a_u8Former == eStateStoned || (a_u8Former == eStateHit && !(m_u32Flags & eFlagBlocked)) ||
        (m_u32Flags & (eFlagShieldLost | eFlagKilled)) || pCpnt->m_u8ShieldKind == 0 ||
        m_oHitProps.m_u8PiercesShields || m_oHitProps.m_u8Damage == 255)
    {
        return false;
    }
    // Open: caught in a phase of its attack that leaves the shield aside.
    bool bOpen = false;
    if (a_u8Former == eStateAttack)
    {
        // The three phases of attack k play animations 39 + 3k to 41 + 3k. For attack 1, animation
        // 43 gives 43 - 42 = phase 1. An animation outside these three leaves bOpen false, so the
        // shield still works.
        uint8_t const k = CurrentAttack() % 3;
        int const iPhase = int(m_u8CurAnim) - (39 + 3 * k);
        bOpen = iPhase >= 0 && iPhase < 3 && pCpnt->m_aAttacks[k].m_au8Open[iPhase];
    }
    // Kinds 2 and 4 also stop a blow from above; the other kinds stop it only when it does not
    // come from above. An open attack phase defeats both sorts.
    bool const bTop = pCpnt->m_u8ShieldKind == 2 || pCpnt->m_u8ShieldKind == 4;
    return bTop ? !bOpen : !bOpen && !m_oHitProps.m_u8FromAbove;
}

// Takes the pending blow and returns the state that must follow, without switching itself.
// UpdateHitState calls it both on enter and when a new blow lands during Hit, so it must set up
// again whatever the former blow left.
uint8_t CKHkR5Enemy::EnterHit(IKTime*, uint8_t a_u8Former)
{
    uint8_t const u8Kind = PendingHit();
    if (u8Kind == 0)
    {
        // Nothing is pending when Hit was forced without a blow: flags, animation and timers stay
        // as they are.
        return eStateHit;
    }
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    // Left set, these would make the new blow start in the middle of the last one's recovery or
    // block ending.
    m_bHitRecovering = m_bBlockEnding = false;
    m_u32Flags &= ~uint32_t(eFlagBite);
    // A bite is settled before BlocksHit is asked, so no shield stops it. The flag stays set
    // because the enter of Stoned reads it to leave out the stone-hit effect and sound.
    if (u8Kind == c_u8BiteFlag)
    {
        m_u32Flags |= eFlagBite;
        IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
        // An upgrade of 0 costs 3 points and an upgrade of 2 costs 7. The strict comparison below
        // means that 7 points left against a cost of 7 is death, and that the subtraction cannot
        // wrap.
        unsigned const uBite = 3u + 2u * (pHost ? pHost->GetProfileUpgrade(6) : 0u);
        if (m_u8HitPoints > uBite)
        {
            m_u8HitPoints = uint8_t(m_u8HitPoints - uBite);
            // Stoned waits for this animation to end before it asks for the stone animation, 4.
            SetNextAnimAndBlend(3, 0.04f);
            return eStateStoned;
        }
        m_u8HitPoints = 0;
        TellBeaten();
        SetKilled(true);
        PlayHitFx(m_v3HitPos);
        return eStateDead;
    }

    // Must come before the next line, which clears the eFlagBlocked that BlocksHit looks at.
    bool const bBlocked = BlocksHit(a_u8Former);
    m_u32Flags &= ~uint32_t(eFlagBlocked | eFlagBite);
    uint8_t const u8ShieldKind = pCpnt ? pCpnt->m_u8ShieldKind : 0;
    // Points back to where the blow came from, flattened so that only the yaw turns.
    CVector3 const vAgainst(-m_v3HitDir.x, 0.0f, -m_v3HitDir.z);
    if (bBlocked)
    {
        m_u32Flags |= eFlagBlocked;
        // UpdateHitState works out the same 8 or 7 from m_oHitProps to know which animation to
        // wait for, so the two places must agree.
        SetNextAnimAndBlend(m_oHitProps.m_u8FromAbove ? 8 : 7, 0.04f);
        // BlocksHit has already ruled out kind 0, so this means kinds 1 and 2. Kinds 3 and 4
        // survive a shield-breaking blow.
        bool const bLost = m_oHitProps.m_u8BreaksShields && u8ShieldKind <= 2;
        if (bLost)
        {
            LoseShield();
        }
        // A purely vertical blow gives no direction to face, and the yaw is then left alone.
        if (vAgainst.x != 0.0f || vAgainst.z != 0.0f)
        {
            m_fYaw = Yaw(vAgainst);
        }
        m_u32Flags &= ~uint32_t(eFlagPushedFromBehind);
        if (bLost)
        {
            PlayLooseProtectionFx();
        }
        else
        {
            PlayVoice(3, 2, false, true);
            PlayBlockFx(m_v3HitPos);
        }
        return eStateHit;
    }

    // Strictly greater, so the unsigned subtraction stays above 0. Damage 255 fails this for any
    // 8-bit count of points and therefore kills.
    if (m_u8HitPoints > m_oHitProps.m_u8Damage)
    {
        m_u8HitPoints = uint8_t(m_u8HitPoints - m_oHitProps.m_u8Damage);
    }
    else
    {
        m_u8HitPoints = 0;
        TellBeaten();
        SetKilled(true);
    }
    // Kinds 1 and 2 drop at the first blow that gets through, whatever let it through; kinds 3 and
    // 4 stay on.
    if ((u8ShieldKind == 1 || u8ShieldKind == 2) && !(m_u32Flags & eFlagShieldLost))
    {
        LoseShield();
        PlayLooseProtectionFx();
    }
    m_fHitTimer = pCpnt ? pCpnt->m_fHitRecovery : 0.0f;
    m_fPushSpeed = m_oHitProps.m_fKnockBack1;
    SetNextAnimAndBlend(uint8_t(u8Kind <= 3 ? u8Kind - 1 : 0), 0.04f);
    CVector3 const vPush(m_v3HitDir.x, 0.0f, m_v3HitDir.z);
    // A positive dot product means the blow travels the way the enemy faces, so it came from
    // behind: the enemy turns along the push. Otherwise it turns to face the blow.
    if (KVec::Dot(m_v3HitDir, ForwardAxis()) > 0.0f)
    {
        if (vPush.x != 0.0f || vPush.z != 0.0f)
        {
            m_fYaw = Yaw(vPush);
        }
        m_u32Flags |= eFlagPushedFromBehind;
    }
    else
    {
        if (vAgainst.x != 0.0f || vAgainst.z != 0.0f)
        {
            m_fYaw = Yaw(vAgainst);
        }
        m_u32Flags &= ~uint32_t(eFlagPushedFromBehind);
    }
    // This draw comes before the stun draw below. Swapping them would change the outcome for a
    // given random sequence.
    PlayVoice(0, 3, true, true);
    // The flag counts as well as the points: an enemy already marked killed dies of a blow that
    // leaves it points.
    if (m_u8HitPoints > 0 && !(m_u32Flags & eFlagKilled))
    {
        // A stun needs a piercing or shield-breaking blow, or stone time left over. Leaving Stoned
        // does not reset m_fStonedTimer, so an enemy struck out of its stone early can be stoned
        // again by a plain blow.
        if (m_oHitProps.m_u8PiercesShields || m_fStonedTimer > 0.0f || m_oHitProps.m_u8BreaksShields)
        {
            return PercentDraw() < m_oHitProps.m_fStunProbability ? uint8_t(eStateStoned) : uint8_t(eStateHit);
        }
        PlayHitFx(m_v3HitPos);
        return eStateHit;
    }
    PlayHitFx(m_v3HitPos);
    return eStateDead;
}

uint8_t CKHkR5Enemy::UpdateHitState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    if (a_eEvent == eStateEnter)
    {
        uint8_t const u8Next = EnterHit(a_pTime, a_u8Other);
        if (u8Next != eStateHit)
        {
            ForceState(a_pTime, u8Next);
        }
        return eStateHit;
    }
    if (a_eEvent == eStateLeave)
    {
        return eStateHit;
    }
    // Looked at before the timers and animations, so a blow that lands on the last frame of a
    // recovery is still taken in Hit.
    if (TestIsHit())
    {
        return EnterHit(a_pTime, eStateHit);  // a new blow: entered again, as from Hit
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    bool const bShieldLost = (m_u32Flags & eFlagShieldLost) != 0;
    // A blocked blow has its own way out: no push and no recovery, just the block animation.
    if (m_u32Flags & eFlagBlocked)
    {
        StickToGround();
        ApplyTransform();
        if (m_u8HitPoints == 0 || (m_u32Flags & eFlagKilled))
        {
            return eStateDead;
        }
        uint8_t const u8Block = m_oHitProps.m_u8FromAbove ? 8 : 7;
        // With the shield gone, the block animation is cut at half a second and goes over to
        // animation 9. The time already played serves as the blend time. If the block cannot be
        // played, the change is made at once.
        if (bShieldLost && !m_bBlockEnding)
        {
            CAnimatedNode* pNode = GetAnimatedNode();
            float const fPlayed = pNode ? pNode->m_fTime : 0.0f;
            if (fPlayed >= 0.5f || !CanPlayAnim(u8Block))
            {
                SetNextAnimAndBlend(9, fPlayed);
                m_bBlockEnding = true;
            }
        }
        if (!bShieldLost && AnimDone(u8Block, dt))
        {
            return eStateMove;
        }
        // Reached on the same frame that sets m_bBlockEnding, so a type that cannot play animation
        // 9 leaves for Move right away.
        if (m_bBlockEnding && AnimDone(9, dt))
        {
            return eStateMove;
        }
        return eStateHit;
    }
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    float const fRecovery = pCpnt ? pCpnt->m_fHitRecovery : 0.0f;
    // m_u8NextAnim is still the hit animation EnterHit asked for, since nothing else is requested
    // until m_bHitRecovering is set.
    if (!m_bHitRecovering && AnimDone(m_u8NextAnim, dt))
    {
        if (fRecovery == 0.0f)
        {
            // A blow that killed still goes to Dead.
            return m_u8HitPoints == 0 || (m_u32Flags & eFlagKilled) ? uint8_t(eStateDead) : uint8_t(eStateMove);
        }
        m_fHitTimer = fRecovery;
        SetNextAnimAndBlend(5, 0.04f);
        m_bHitRecovering = true;
    }
    // Time spent before animation 5 becomes current does not count against the recovery. A type
    // without that animation starts counting at once.
    bool const bRecovery = m_bHitRecovering && (m_u8CurAnim == 5 || !CanPlayAnim(5));
    if (bRecovery)
    {
        m_fHitTimer -= dt;
    }
    PushBack(dt);
    StickToGround();
    ApplyTransform();
    if (m_u8HitPoints == 0 || (m_u32Flags & eFlagKilled))
    {
        return eStateDead;
    }
    // The recovery runs only once animation 5 plays: a recovery of 0 waits for
    // the hit animation. A time that is not a number counts as spent.
    return !(m_fHitTimer > 0.0f) && bRecovery ? uint8_t(eStateMove) : uint8_t(eStateHit);
}

// ---- Stoned ----

void CKHkR5Enemy::SwitchStoneFog(bool a_bOn)
{
    CFogBoxNodeFx* pFog = m_u8FogBoxCount > 0 ? m_ppFogBoxes[0] : nullptr;
    if (!pFog)
    {
        return;
    }
    if (a_bOn)
    {
        // Run on each frame the stone is drawn, so the fog follows hot spot 0, raised by 0.3.
        // Without a usable hot spot the matrix is left as it was.
        CMatrix34* pMatrix = pFog->InternSwitchOn(this, 1.0f);
        CSGHotSpot* pSpot = m_u8HotSpotCount > 0 ? m_ppHotSpots[0] : nullptr;
        CMatrix34 m;
        if (pMatrix && pSpot && pSpot->ComputeHotSpotWorldMatrix(&m))
        {
            m.pos.y += 0.3f;
            *pMatrix = m;
        }
        return;
    }
    // Off for this enemy only: its sub keeps its place for the next time.
    for (uint32_t i = 0; i < pFog->m_ui32SubsInUse; ++i)
    {
        // The subs of one fog box can belong to different owners, so the search goes by owner and
        // stops at the first match.
        if (pFog->m_pSubs[i].m_pOwner == this)
        {
            pFog->m_pSubs[i].m_fValue = 0.0f;
            pFog->ExternSwitchOff(i);
            return;
        }
    }
}

uint8_t CKHkR5Enemy::UpdateStonedState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    if (a_eEvent == eStateEnter)
    {
        // An enemy caught from a throw, or one bitten, turns to stone without the effect and sound
        // of a stunning blow.
        if (a_u8Other != eStateThrownToHero && !(m_u32Flags & eFlagBite))
        {
            PlayStonedHitFx();
            ExtPlaySoundNum(13, false, false);
        }
        m_fStonedTimer = pCpnt ? pCpnt->GetStonedTime() : 0.0f;
        m_bStoneReached = m_u8NextAnim == 4;  // a caught enemy has asked for it already
        return eStateStoned;
    }
    if (a_eEvent == eStateLeave)
    {
        m_u32Flags &= ~uint32_t(eFlagHeldStoned);
        SwitchStoneFog(false);
        return eStateStoned;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    if (m_u32Flags & eFlagTaken)
    {
        return eStateTakenByHero;
    }
    // Until the stone animation really plays, the enemy still slides from the blow and the stone
    // time does not run.
    bool const bStone = m_bStoneReached && (m_u8CurAnim == 4 || !CanPlayAnim(4));
    if (!bStone)
    {
        PushBack(dt);
        // Waits for whatever was asked for last: the bite's animation 3, a hit, or the loop the
        // enemy was in.
        if (!m_bStoneReached && AnimDone(m_u8NextAnim, dt))
        {
            SetNextAnimAndBlend(4, 0.2f);
            m_bStoneReached = true;
        }
    }
    // StickToGround() must stay first in this condition; behind the flag test it would run for
    // killed enemies only.
    if (!StickToGround() && (m_u32Flags & eFlagKilled))
    {
        return eStateDead;
    }
    ApplyTransform();
    if (bStone)
    {
        m_fStonedTimer -= dt;
        SwitchStoneFog(IsDrawn());
    }
    // While held, neither blows nor the end of the time are looked at, though the timer goes on
    // falling. Once released, an enemy whose time is spent leaves on its next update.
    if (m_u32Flags & eFlagHeldStoned)
    {
        return eStateStoned;
    }
    if (TestIsHit())
    {
        return eStateHit;
    }
    if (!(m_fStonedTimer > 0.0f))  // a time that is not a number counts as spent
    {
        if (pCpnt && pCpnt->m_aAttacks[2].m_u8Enabled)
        {
            SetCurrentAttack(2);
            m_pTargetHero = CKGrpSquad::GetLeader();
            return eStateAttack;
        }
        return eStateMove;
    }
    return eStateStoned;
}

// ---- Taken by a hero ----

uint8_t CKHkR5Enemy::UpdateTakenByHeroState(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    if (a_eEvent == eStateEnter)
    {
        m_u32Flags &= ~uint32_t(eFlagHeldStoned);
        DesactiveShadow();
        // Puts bounding volumes of types 1 to 3 to sleep while the hero holds the enemy.
        for (uint8_t t = 1; t < 4; ++t)
        {
            AsleepBVByType(t);
        }
        return eStateTakenByHero;
    }
    if (a_eEvent == eStateLeave)
    {
        // Must be cleared here: Stoned and ThrownToHero both go to TakenByHero as long as it is
        // set.
        m_u32Flags &= ~uint32_t(eFlagTaken);
        AttachToRootNode();
        ActiveShadow();
        DisableProjectile(0);
        DisableProjectile(1);
        ExtStopSoundNum(10);
        // This number multiplies the bonuses in SpawnDeathBonuses: 2 for a death in the hands, 3
        // when burning. A thrown enemy keeps the number it already has.
        if (a_u8Other == eStateDead && !(m_u32Flags & eFlagThrown))
        {
            m_u8KilledBy = (m_u32Flags & eFlagBurning) ? 3 : 2;
        }
        return eStateTakenByHero;
    }
    // Tested before the throw, so an enemy thrown and killed at once goes straight to Dead with
    // eFlagThrown still set, and Dead then ejects it.
    if (m_u8HitPoints == 0 || (m_u32Flags & eFlagKilled))
    {
        return eStateDead;
    }
    if (m_u32Flags & eFlagThrown)
    {
        return (m_u32Flags & eFlagThrownAtHero) ? eStateThrownToHero : eStateThrown;
    }
    return eStateTakenByHero;
}

// ---- Thrown ----

uint8_t CKHkR5Enemy::UpdateThrownState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    if (a_eEvent == eStateEnter)
    {
        EnableProjectile(0);
        SetNextAnimAndBlend(14, 0.04f);
        PlayVoice(6, 2, false, false);
        // The flight is measured from here, so start and time are set together on each entry.
        m_v3FlightStart = m_vPosition;
        m_fFlightTime = 0.0f;
        m_u32Flags &= ~uint32_t(eFlagPushedFromBehind);
        return eStateThrown;
    }
    if (a_eEvent == eStateLeave)
    {
        m_u32Flags &= ~uint32_t(eFlagThrown);
        SetBurned(false);
        DisableProjectile(0);
        AwakeBVByType(2);
        AwakeBVByType(1);
        ReleaseGroundTrail(false);
        // A target reached in flight has already been told in the update below, so it hears the
        // message a second time as the enemy goes to Dead.
        if (a_u8Other == eStateDead && m_pThrowTarget && !(m_u32Flags & eFlagPit))
        {
            m_pThrowTarget->MessageProc(0x1300, static_cast<IKHook*>(this));
        }
        return eStateThrown;
    }
    if (m_pThrowTarget)
    {
        if (FlyToTargetMove(a_pTime))
        {
            // Into a pit the enemy falls without telling it: the pit counts it at the bottom.
            if (!(m_u32Flags & eFlagPit) && m_pThrowTarget)
            {
                m_pThrowTarget->MessageProc(0x1300, static_cast<IKHook*>(this));
            }
            TellBeaten();
            SetKilled(true);
        }
    }
    else if (FlyWithDirMove(a_pTime))
    {
        TellBeaten();
        SetKilled(true);
    }
    UpdateTrailOnGroundFx();
    // Goes by the flag rather than by the result of the move, so an enemy killed in flight by
    // something else also leaves.
    return (m_u32Flags & eFlagKilled) ? eStateDead : eStateThrown;
}

// ---- Thrown to a hero ----

uint8_t CKHkR5Enemy::UpdateThrownToHeroState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent == eStateEnter)
    {
        AwakeBVByType(2);
        m_v3FlightStart = m_vPosition;
        m_fFlightTime = 0.0f;
        m_fFlightSpeed = 0.0f;
        m_bCaught = false;
        return eStateThrownToHero;
    }
    if (a_eEvent == eStateLeave)
    {
        FreeTrail(2);
        m_u32Flags &= ~uint32_t(eFlagThrown | eFlagThrownAtHero);
        return eStateThrownToHero;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    if (m_u32Flags & eFlagTaken)
    {
        return eStateTakenByHero;
    }
    // Flight first, then the catch, where m_bCaught keeps the flight move from running again while
    // animation 15 plays.
    if (m_bCaught)
    {
        ThrownReceptionMove(a_pTime);
        AwakeBVByType(1);
        SetBurned(false);
    }
    else if (FlyToHeroMove(a_pTime))
    {
        // An enemy that has arrived but cannot return to its position dies there instead of being
        // caught.
        if ((m_u32Flags & eFlagKilled) || !CanReturnToPos())
        {
            return eStateDead;
        }
        SetNextAnimAndBlend(15, 0.0f);
        FreeTrail(2);
        m_bCaught = true;
    }
    else
    {
        SetNextAnimAndBlend(6, 0.04f);
        PlayThrownToHeroTrailFx();
    }
    if (!(m_u32Flags & eFlagKilled) && m_bCaught && AnimDone(15, dt))
    {
        // Asking for animation 4 before leaving makes the enter of Stoned find it requested
        // already and skip its wait.
        SetNextAnimAndBlend(4, 0.2f);
        return eStateStoned;
    }
    return (m_u32Flags & eFlagKilled) ? eStateDead : eStateThrownToHero;
}

// ---- Dead ----

void CKHkR5Enemy::SpawnBonus(unsigned a_uType, CVector3 const& a_vPosition, CVector3 const& a_vVelocity)
{
    CGroundContactDatasInOut ground;
    CKSrvCollision::GetGroundContact(m_GroundQuery, &ground, &a_vPosition, 1);
    // With no ground below there is nothing to land on, so no bonus is made.
    if (ground.m_i32State == CGroundContactDatasInOut::eStateNoGround)
    {
        return;
    }
    CKGrpBonus* pGroup = CKGrpBonus::GetGameBonusGroup();
    IKHkBonus* pBonus = pGroup ? pGroup->SpawnBonus(a_uType, a_vPosition) : nullptr;
    if (auto* pBasic = KReferenceOfKind<CKHkBasicBonus>(pBonus, CKHkBasicBonus::c_uIdent))
    {
        pBasic->InitSpeedAndLanding(a_vVelocity, nullptr);
    }
}

void CKHkR5Enemy::SpawnDeathBonuses()
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    // Zero means no bonus at all, not even the skill's extra. Otherwise it scales the count: kind
    // 1 with 3 gives 18.
    unsigned const g = m_u8KilledBy;
    if (!pCpnt || g == 0)
    {
        return;
    }
    unsigned uCount = 0;
    unsigned uType = 2;
    switch (pCpnt->m_u8BonusKind)
    {
    case 0: uCount = 2 * g; break;
    case 1: uCount = 6 * g; break;
    case 2: uCount = 2 * g; uType = 3; break;
    case 3: uCount = 4 * g; break;
    // An unknown kind gives no regular bonuses but still gets the draw for the extra one.
    default: break;
    }
    CVector3 const vFrom(m_vPosition.x, m_vPosition.y + ExtGetHeight(), m_vPosition.z);
    auto spawnOne = [&](unsigned a_uType) {
        // Drawn into locals because C++ does not fix the order in which constructor arguments are
        // evaluated; x takes the first draw and z the second.
        float const r1 = SignedDraw();
        float const r2 = SignedDraw();
        SpawnBonus(a_uType, vFrom, CVector3(1.5f * r1, 3.0f, 1.5f * r2));
    };
    for (unsigned i = 0; i < uCount; ++i)
    {
        spawnOne(uType);
    }
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    // The draw is made only when the skill is there. Draws 0 to 99 out of 1000 pass, which is a
    // tenth.
    if (pHost && pHost->GetProfileSkill(6) && PercentDraw() < 0.1f)
    {
        spawnOne(7);
    }
}

uint8_t CKHkR5Enemy::UpdateDeadState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    if (a_eEvent == eStateEnter)
    {
        SetKilled(true);
        if (IKGrpEnemy* pGroup = GetGroupEnemy())
        {
            pGroup->RemoveEnemyToList(this);
        }
        AsleepBVByType(2);
        AsleepBVByType(1);
        AsleepBVByType(3);
        DisableProjectile(0);
        DesactiveShadow();
        // The fall into a pit goes on in the updates, so bonuses, projectile and crash are all
        // passed over.
        if (a_u8Other == eStateThrown && (m_u32Flags & eFlagPit))
        {
            return eStateDead;
        }
        bool const bFatal = (m_u32Flags & eFlagFatal) != 0;
        if (a_u8Other == eStateHit && m_pDeathProjectile && !bFatal)
        {
            m_pDeathProjectile->FireFrom(m_vPosition, m_v3HitDir, 0.0f, this, nullptr);
        }
        SpawnDeathBonuses();
        bool const bThrown = (m_u32Flags & eFlagThrown) != 0;
        // TakenByHero leaves eFlagThrown set, which is how an enemy thrown and killed at once
        // comes to be ejected. A fatal blow never ejects from Hit.
        bool const bEject = (a_u8Other == eStateHit && !bFatal) ||
                            ((a_u8Other == eStateThrownToHero || a_u8Other == eStateTakenByHero) && bThrown) ||
                            (a_u8Other == eStateThrown && (m_u32Flags & eFlagPushedFromBehind));
        if (bEject)
        {
            CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
            float const s = pCpnt ? pCpnt->m_fEjectSpeed : 0.0f;
            PlayPointListFX(8, m_vPosition, false);
            PlayVoice(6, 2, false, false);
            SetNextAnimAndBlend(6, 0.04f);
            // As fast upward as along the blow: direction (1, 0, 0) with a speed of 4 gives (4, 4,
            // 0).
            m_vMotion = CVector3(m_v3HitDir.x * s, s, m_v3HitDir.z * s);
            return eStateDead;
        }
        PlayCrashFx();
        // Without an ejection there is no motion to wait for, so the enemy is finished during the
        // enter itself and left in no state.
        m_u32Flags |= eFlagFinished;
        ForceState(a_pTime, c_u8NoState);
        return eStateDead;
    }
    if (a_eEvent == eStateLeave)
    {
        FreeTrail(2);
        return eStateDead;
    }
    if (m_u32Flags & eFlagPit)
    {
        if (!GoingInPitMove(a_pTime))
        {
            return eStateDead;
        }
        // The pit learns of the enemy here, at the end of the fall, and only if the throw target
        // really is of the pit kind.
        if (auto* pPit = KReferenceOfKind<CKHkEnemyTargetPit>(m_pThrowTarget, CKHkEnemyTargetPit::c_uIdent))
        {
            pPit->ExtEnemyInPit();
        }
    }
    else if (!EjectMove(a_pTime))
    {
        PlayDeathTrailFx();
        return eStateDead;
    }
    m_u32Flags |= eFlagFinished;
    return c_u8NoState;
}
