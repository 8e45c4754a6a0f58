// The power hammer: the leader rises with an enemy, the one held after a
// catch or one seized in the air, and slams it into the ground, where it
// crashes and dies. Fight action 13.
#include <cstdint>

#include "Commun/K/KHero/KHeroTime.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"

namespace
{
// Short blend for the quick links of the move; the longer one below eases the drop into the fall.
constexpr float c_fHammerBlend = 0.04f;
constexpr float c_fHammerLandingBlend = 0.2f;
constexpr uint16_t c_u16AnimHammerRise = 52;
constexpr uint16_t c_u16AnimHammerDrop = 53;
constexpr uint16_t c_u16AnimHammerFall = 54;
constexpr uint16_t c_u16AnimHammerLanding = 55;
// Index of the hero's hot spot to which an enemy seized in the air is attached.
constexpr uint8_t c_u8HammerHand = 5;
// The carried enemy's animations.
constexpr uint8_t c_u8EnemyAnimRaised = 16;
constexpr uint8_t c_u8EnemyAnimSwung = 17;
constexpr uint8_t c_u8EnemyAnimSlammed = 18;
// The framing of the follow camera: wide while rising, close on the crash.
constexpr uint8_t c_u8CameraModeRise = 2;
constexpr uint8_t c_u8CameraModeCrash = 3;
constexpr float c_fCameraModeFactor = 2.0f;

// Does nothing unless the active camera is the classic follow camera, so another camera in charge
// keeps its own framing.
void SetFollowCameraMode(uint8_t a_u8Mode)
{
    CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    IKCamera* pCamera = pService ? pService->m_pActiveCamera : nullptr;
    if (pCamera && pCamera->IsKindOfClass(CKCameraClassicTrack2::c_uIdent))
    {
        static_cast<CKCameraClassicTrack2*>(pCamera)->SetMode(a_u8Mode, c_fCameraModeFactor);
    }
}
}  // namespace

// The game is told before the enemy is killed, while the pointer is still set. Clearing it
// afterwards makes a second call harmless, as both the landing and the leave event may ask for the
// crash.
void CKHkR5Hero::PowerHammerCrash()
{
    if (pFightTarget)
    {
        if (CKR5GameManager* pGame = R5Game())
        {
            pGame->ExtPlayerPowerHammerCrashEnemy(pFightTarget);
        }
        pFightTarget->SetKilled(true);
        pFightTarget = nullptr;
    }
}

bool CKHkR5Hero::EvaluateFightStatePowerHammer(IKTime*, uint8_t a_u8Index)
{
    // These end a running hammer as well as prevent a new one, since they are tested before the
    // current state.
    if ((ui32ActionFlags & c_u32ActionDead) || (m_u32DynamicFlags & eDynImpact) ||
        (m_u32StateFlags & c_u32SecondStatusNoFight) || !IsLeader())
    {
        return false;
    }
    if (m_FightEngine.GetCurrent() == a_u8Index)
    {
        // A carried enemy taken away ends it; after the crash the landing plays out.
        if (m_u16CurrentAnim == c_u16AnimHammerLanding && (m_u32DynamicFlags & eDynAnimEnds))
        {
            return false;
        }
        return !pFightTarget || IsEnemyAvailable(pFightTarget);
    }
    // Checked just for a start; a hammer already under way is not cut short by it.
    if (!m_Record.bPowerHammerAllowed)
    {
        return false;
    }
    if (m_u32DynamicFlags & eDynInAir)
    {
        // In the air the hero must be attacking and the best target must be burning. The target is
        // stored during evaluation because the enter event needs it.
        CKHkR5Enemy* pTarget = (ui32ActionFlags & c_u32ActionAirAttack) ? FindBestEnemyToSmash() : nullptr;
        if (pTarget && (pTarget->m_u32Flags & CKHkR5Enemy::eFlagBurning))
        {
            pFightTarget = pTarget;
            return true;
        }
        return false;
    }
    // On the ground the hammer follows from the catch, fight step 6, and takes over the enemy
    // already held in pFightTarget.
    if ((ui32ActionFlags & c_u32ActionHammer) && m_u8FightStep == 6 && pFightTarget)
    {
        // The catch gives its enemy over instead of throwing it away.
        ui32ActionFlags |= c_u32ActionHammerKeepsEnemy;
        return true;
    }
    return false;
}

uint8_t CKHkR5Hero::FightStatePowerHammer(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    SR5HeroTuning const& t = m_Record.t;
    if (a_eEvent == eStateEnter)
    {
        // Being in the air at entry tells the two starts apart. The air start sets its own rise
        // speed and has yet to seize its enemy; the ground start jumps with the one it holds.
        if (m_u32DynamicFlags & eDynInAir)
        {
            ui32ActionFlags |= c_u32ActionSmashPowerHammer;
            m_u32DynamicFlags |= eDynDontSteer;
            m_fVerticalSpeed = t.fPowerHammerRiseSpeed;
            if (pFightTarget && pFightTarget->ExtIsSmatchable())
            {
                CVector3 const vTo = KVec::Sub(pFightTarget->m_vPosition, m_vPosition);
                CVector3 const vFlat = KVec::Normalized(CVector3(vTo.x, 0.0f, vTo.z));
                // An enemy straight above or below leaves no flat direction, so the hero keeps the
                // one he wanted.
                if (vFlat.x != 0.0f || vFlat.z != 0.0f)
                {
                    m_vWantedDirection = vFlat;
                }
                pFightTarget->ExtTakenEnemy(ExtGetHotSpot(c_u8HammerHand));
            }
        }
        else
        {
            ui32ActionFlags &= ~c_u32ActionSmashPowerHammer;
            ForceJump(t.fPowerHammerJumpHeight);
        }
        m_u32DynamicFlags |= eDynJumpForbidden;
        m_u8FightStep = 13;
        if (pFightTarget)
        {
            pFightTarget->ExtPlayAnimNum(c_u8EnemyAnimRaised);
        }
        SetFollowCameraMode(c_u8CameraModeRise);
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        // The end of the drop swaps the gravity for the tuned landing value, so it is put back
        // here however the move ends.
        m_fCurrentGravity = m_Tuning.m_fGravity;
        ui32ActionFlags &= ~c_u32ActionSmashPowerHammer;
        m_u32DynamicFlags &= ~(eDynDontSteer | eDynJumpForbidden);
        m_u32StateFlags |= eStateLandingRequested;
        // If the move is broken off before the landing, the enemy still carried crashes now rather
        // than staying in the hero's hand.
        if (pFightTarget && IsEnemyAvailable(pFightTarget))
        {
            PowerHammerCrash();
        }
        SetFollowCameraMode(c_u8CameraModeCrash);
        return a_u8Index;
    }
    if (m_u32DynamicFlags & eDynLanded)
    {
        PowerHammerCrash();
        // Steering returns at touchdown, while the landing animation still plays; the jump stays
        // forbidden until the state is left.
        m_u32DynamicFlags &= ~eDynDontSteer;
        return a_u8Index;
    }
    // Moving the gain time along with the clock freezes the age of the level 3 fury: if both
    // advance by 0.02, their difference stays the same, so the move costs no fury time.
    if (ui8FuryLevel == 3)
    {
        fFuryTime += KHeroFrameTime(a_pTime);
    }
    bool const bEnds = (m_u32DynamicFlags & eDynAnimEnds) != 0;
    // The move is paced by the ends of the animations AnimStatePowerHammer plays. Both read the
    // same end flag and current animation, so this must see the ending one before it is replaced.
    if (bEnds && m_u16CurrentAnim == c_u16AnimHammerRise)
    {
        m_fVerticalSpeed = t.fPowerHammerDropSpeed;
        if (pFightTarget)
        {
            // Corlan's enemy is swung first and slammed when the drop ends; for the other hero it
            // is slammed at once.
            pFightTarget->ExtPlayAnimNum(m_u8HeroIndex == ER5Heros_Corlan ? c_u8EnemyAnimSwung : c_u8EnemyAnimSlammed);
        }
    }
    else if (bEnds && m_u16CurrentAnim == c_u16AnimHammerDrop)
    {
        m_fCurrentGravity = t.fPowerHammerLandValue;
        if (pFightTarget && m_u8HeroIndex == ER5Heros_Corlan)
        {
            pFightTarget->ExtPlayAnimNum(c_u8EnemyAnimSlammed);
        }
    }
    return a_u8Index;
}

uint8_t CKHkR5Hero::AnimStatePowerHammer(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        SetCurrentAnimChecked(c_u16AnimHammerRise, 0.0f, c_fHammerBlend);
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        return a_u8Index;
    }
    bool const bEnds = (m_u32DynamicFlags & eDynAnimEnds) != 0;
    // Touching the ground overrides the chain of rise, drop and fall from any point, and once the
    // landing plays it is just advanced.
    if (!(m_u32DynamicFlags & eDynInAir))
    {
        if (m_u16CurrentAnim != c_u16AnimHammerLanding)
        {
            SetCurrentAnimChecked(c_u16AnimHammerLanding, 0.0f, c_fHammerBlend);
            return a_u8Index;
        }
    }
    else if (bEnds && m_u16CurrentAnim == c_u16AnimHammerRise)
    {
        SetCurrentAnimChecked(c_u16AnimHammerDrop, 0.0f, c_fHammerBlend);
        return a_u8Index;
    }
    else if (bEnds && m_u16CurrentAnim == c_u16AnimHammerDrop)
    {
        SetCurrentAnimChecked(c_u16AnimHammerFall, 0.0f, c_fHammerLandingBlend);
        return a_u8Index;
    }
    // Reached when no animation was started in this call, so a new one is first advanced on the
    // next.
    AdvanceAnim(KHeroFrameTime(a_pTime));
    return a_u8Index;
}
