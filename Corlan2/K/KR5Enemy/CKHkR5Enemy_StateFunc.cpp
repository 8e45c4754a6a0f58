// The enemy hook's states: Respawn (plain, rise, fall, walk in), Move
// (guard, chase, take-off and landing, the attack choice) and Attack (its
// anticipation, strike with the jump onto the hero, and recovery).
#include <cmath>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "K/KBasic/CBBox.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"


// Runs three states of the enemy hook, each as a function that gets an enter, leave or update
// event and returns the state to be in next, its own to stay. Respawn hands over to Move, and Move
// picks an attack through TestAttackCondition and ChooseAttack, which store the attack number and
// the target that Attack then reads. Attack k uses clips 39 + 3k, 40 + 3k and 41 + 3k for
// anticipation, strike and recovery. Updates change the position first and then call
// ApplyTransform. CanPlayAnim guards clips whose end a state waits for, since one the type lacks
// would never finish.
bool CKHkR5Enemy::CanPlayAnim(uint8_t a_u8Anim) const
{
    return m_pAnimationDictionary && a_u8Anim < m_pAnimationDictionary->m_u32Count && a_u8Anim < AnimationCount();
}

// Enter prepares one of four arrivals according to RespawnKind, update runs the matching helper
// until it returns another state, and leave sets the collision volumes for normal play, however
// the arrival ended.
uint8_t CKHkR5Enemy::UpdateRespawnState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    if (a_eEvent == eStateEnter)
    {
        m_fRespawnRise = 0.0f;
        m_vMotion = CVector3();  // the fall starts at rest
        switch (RespawnKind())
        {
        case 0:
            if (pCpnt && pCpnt->m_u8SpecialIdle)
            {
                SetNextAnimAndBlend(29, 0.0f);
                m_u8IdleLoopCount = pCpnt->m_u8IdleLoopCount;
            }
            break;
        case 1:
            // The enemy is lowered by its own height, and the same amount is kept as the climb
            // still to do. With a height of 1.8 and a rise speed of 0.9 it is back at its spawn
            // height after 2 s.
            m_fRespawnRise = pCpnt ? pCpnt->m_fHeight : 0.0f;
            m_vPosition.y -= m_fRespawnRise;
            SetNextAnimAndBlend(27, 0.0f);
            break;
        case 2:
            SetNextAnimAndBlend(37, 0.0f);
            break;
        default:
            SetNextAnimAndBlend(33, 0.0f);
            break;
        }
        return eStateRespawn;
    }
    if (a_eEvent == eStateLeave)
    {
        // Volumes of types 0 to 2 come alive once the arrival is over. Type 3 stays asleep because
        // StartStrike wakes it for a strike.
        for (uint8_t t = 0; t < 3; ++t)
        {
            AwakeBVByType(t);
        }
        AsleepBVByType(3);
        DisableProjectile(0);
        return eStateRespawn;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    switch (RespawnKind())
    {
    // A plain respawn has nothing to wait for, so the first update already goes to Move.
    case 0:
        return eStateMove;
    case 1:
        return UpdateRespawnRise(dt);
    case 2:
        return UpdateRespawnFall(dt);
    default:
        return UpdateRespawnWalkIn(dt);
    }
}

// Moves the enemy up and lowers the remaining climb by the same step, so that position plus
// remainder stays at the spawn height. It ends when the climb is spent, or earlier when the ground
// query finds ground below, in which case the enemy is put on that ground.
uint8_t CKHkR5Enemy::UpdateRespawnRise(float a_fDt)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    float const fSpeed = pCpnt ? pCpnt->m_fRiseSpeed : 0.0f;
    // A speed that is not a number ends the rise as a spent one does.
    float const fStep = std::isnan(fSpeed) ? m_fRespawnRise : fSpeed * a_fDt;
    m_vPosition.y += fStep;
    m_fRespawnRise -= fStep;
    // The dust rises from the ground the enemy comes out of.
    float const fRadius = pCpnt ? pCpnt->m_fRiseDustRadius : 0.0f;
    // The 16 random bits map 0 to -1 and 65535 to +1, so the offset on each axis runs from -radius
    // to +radius and the dust fills a square around the enemy.
    float const fX = (float(KRand() & 0xFFFF) / 65535.0f * 2.0f - 1.0f) * fRadius;
    float const fZ = (float(KRand() & 0xFFFF) / 65535.0f * 2.0f - 1.0f) * fRadius;
    PlayPointListFX(0, CVector3(m_vPosition.x + fX, m_vPosition.y + m_fRespawnRise, m_vPosition.z + fZ), false);
    CKSrvCollision::GetGroundContact(m_GroundQuery, &m_GroundContact, &m_vPosition, 1);
    if (m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateBelow)
    {
        m_vPosition = m_GroundContact.m_v3Projection;
        return eStateMove;
    }
    if (m_fRespawnRise <= 0.0f)
    {
        return eStateMove;
    }
    ApplyTransform();
    return eStateRespawn;
}

// Falls under gravity until the ground is reached, then waits for landing clip 38 before going to
// Move. Clip 38 being current or next is what marks the enemy as landed, so no separate flag is
// kept. A hit can interrupt both the fall and the landing.
uint8_t CKHkR5Enemy::UpdateRespawnFall(float a_fDt)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    bool const bLanded = m_u8CurAnim == 38 || m_u8NextAnim == 38;
    float const fGravity = pCpnt ? pCpnt->m_fFallGravity : 0.0f;
    if (!bLanded && std::isnan(fGravity))
    {
        // A gravity that is not a number ends the fall where it is, as a landing the type cannot show.
        SetNextAnimAndBlend(27, 0.2f);
        return eStateMove;
    }
    if (!bLanded)
    {
        // Speed is updated before position. Starting at rest with gravity 10 and a 0.1 s frame,
        // the speed becomes -1 and the enemy drops 0.1 m in the first frame.
        m_vMotion.y -= fGravity * a_fDt;
        m_vPosition.y += m_vMotion.y * a_fDt;
        float const fDrop = m_vPreviousPosition.y - m_vPosition.y;
        if (fDrop > 0.0f)
        {
            // The search depths grow with this frame's drop, so that a fast fall still finds
            // ground it has just passed. A drop of 1.5 gives 1.7 and 3.5 in place of 0.2 and 2.0.
            m_GroundQuery.m_fFirstDepthTolerance = 0.2f + fDrop;
            m_GroundQuery.m_fSecondDepthTolerance = 2.0f + fDrop;
        }
        CKSrvCollision::GetGroundContact(m_GroundQuery, &m_GroundContact, &m_vPosition, 1);
        if (kr5enemy::GroundReached(m_GroundContact.m_i32State))
        {
            m_vPosition = m_GroundContact.m_v3Projection;
            // The fall speed is cleared on landing so that it isn't carried into the movement that
            // follows.
            m_vMotion = CVector3();
            PlayPointListFX(8, m_vPosition, false);
            ExtPlaySoundNum(14, false, false);
            if (!CanPlayAnim(38))
            {
                // A landing the type cannot show ends at once.
                SetNextAnimAndBlend(27, 0.2f);
                return eStateMove;
            }
            SetNextAnimAndBlend(38, 0.04f);
        }
    }
    if (IsAnimFinished(38, a_fDt))
    {
        SetNextAnimAndBlend(27, 0.2f);
        return eStateMove;
    }
    if (TestIsHit())
    {
        return eStateHit;
    }
    ApplyTransform();
    return eStateRespawn;
}

// Walks straight ahead until the enemy stands on a cell of the path-finding graph that its
// character may use, because Move relies on path finding from there. Until then it stays in
// Respawn, whether or not there is ground beneath it.
uint8_t CKHkR5Enemy::UpdateRespawnWalkIn(float a_fDt)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    // Yaw 0 faces +Z. This heading is the fallback for an enemy without a scene leaf; otherwise
    // the leaf's own forward axis is used, which can also have a vertical part.
    CVector3 vForward(std::sin(m_fYaw), 0.0f, std::cos(m_fYaw));
    if (CSGLeaf* pLeaf = SceneLeaf())
    {
        LwV3d const& at = pLeaf->LocalMatrix().at;
        vForward = CVector3(at.x, at.y, at.z);
    }
    float const fSpeed = pCpnt ? pCpnt->m_Move.m_Tuning.m_fWalkSpeed : 0.0f;
    if (std::isnan(fSpeed))
    {
        return eStateMove;  // a speed that is not a number ends the walk-in where it is
    }
    float const fStep = fSpeed * a_fDt;
    m_vPosition = CVector3(m_vPosition.x + vForward.x * fStep, m_vPosition.y + vForward.y * fStep,
                           m_vPosition.z + vForward.z * fStep);
    CKSrvCollision::GetGroundContact(m_GroundQuery, &m_GroundContact, &m_vPosition, 1);
    // Without ground there is nothing to snap to, so the enemy keeps its height and walks on.
    if (m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateNoGround)
    {
        ApplyTransform();
        return eStateRespawn;
    }
    m_vPosition = m_GroundContact.m_v3Projection;
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pService || pService->m_Graph.m_u32Count == 0)
    {
        // A level without a graph has no cell to reach: the ground ends the
        // walk-in, else the enemy would walk on for good.
        return eStateMove;
    }
    // The search starts from the last known node, and the index is stored again only when the
    // lookup succeeds.
    CPFPoint point{m_vPosition, m_PathFinding.m_CurrentPosition.m_i16NodeIndex};
    if (pService->UpdateGraphNodeIndex(point))
    {
        m_PathFinding.m_CurrentPosition.m_i16NodeIndex = point.m_i16NodeIndex;
        CKPFGraphNode const* pNode = pService->GetNode(point.m_i16NodeIndex);
        // A box holding the single point turns the bounds test into a point-in-box test. It is
        // made as well as the walkable test, so both the node's area and its grid must accept the
        // position.
        CBBox here;
        here.AddPoint(m_vPosition);
        if (pNode && here.IsInside(pNode->m_Area.m_Bounds) &&
            pService->IsPointInGridWalkable(point, m_PathFinding.m_BaseCharacter))
        {
            return eStateMove;
        }
    }
    ApplyTransform();
    return eStateRespawn;
}

// Order matters in an update: the target is chosen, the mover changes position and yaw, the jump
// phase switches volumes and shadow, the ground corrects the position, and then clip and transform
// follow the result. A hit is tested before an attack, so an enemy that was just hit does not
// start one.
uint8_t CKHkR5Enemy::UpdateMoveState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    if (a_eEvent == eStateEnter)
    {
        m_vMotion = CVector3();
        return eStateMove;
    }
    if (a_eEvent == eStateLeave)
    {
        // Move's trail, walking flag and looping sound end here, whichever state comes next, so
        // the exits below need no clean-up of their own.
        FreeTrail(0);
        m_u32Flags &= ~uint32_t(eFlagMoveAnim);
        AsleepBVByType(3);
        if (CKSound* pSound = GetSound(18); pSound && pSound->IsActive())
        {
            pSound->Stop();
        }
        return eStateMove;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    // 1. The squad's mode for this enemy: 0 guard, 1 active, 2 asleep.
    auto* pSquad = KReferenceOfKind<CKGrpSquad>(m_pSquad, CKGrpSquad::c_uIdent);
    CKGrpSquad::SState const* pSquadState = pSquad ? pSquad->GetCurrentState() : nullptr;
    // An enemy without a squad, or whose squad has no current state, counts as being on guard.
    uint8_t const u8Mode = pSquadState ? pSquadState->m_u8MemberMode : 0;

    // 2. The target: the hero when active near the guard place or when the
    // shield that kept the enemy home is lost; else home.
    IKHkHero* pLeader = CKGrpSquad::GetLeader();
    CVector3 const vGuard = m_SquadPlace.m_vTarget;
    CVector3 vTarget = vGuard;
    CVector3 vLook = m_SquadPlace.m_vDirection;
    bool bChase = false;
    if (pLeader && pCpnt)
    {
        CVector3 const vHero = pLeader->ExtGetPosOnGround();
        CVector3 const vToHero = kr5enemy::GroundDirection(m_vPosition, vHero, vLook);
        // The radius is measured from the guard place, not from the enemy: with a radius of 10, a
        // hero 8 m from the guard place is chased even if the enemy is 15 m away from him. The
        // lost-shield case tests neither the radius nor the squad's mode.
        bChase = (u8Mode == 1 && kr5enemy::GroundDistance(vGuard, vHero) < pCpnt->m_fGuardRadius) ||
                 (pCpnt->m_u8ChaseWithoutShield && pCpnt->m_u8ShieldKind != 0 && (m_u32Flags & eFlagShieldLost));
        if (bChase)
        {
            vTarget = vHero;
            vLook = vToHero;
        }
        else if (kr5enemy::GroundDistance(m_vPosition, vHero) < pCpnt->m_fGuardRadius)
        {
            vLook = vToHero;
        }
    }
    if (pCpnt)
    {
        pCpnt->m_Move.Move(m_vPosition, m_fYaw, m_vMotion, vTarget, vLook, dt, &m_Avoidance, &m_PathFinding,
                           uint8_t(m_u32SquadFlags & 3u), &m_oJumpMove);
    }
    // TestAttackCondition refuses while this timer is above 0, so it is cleared once the enemy is
    // chasing or is within 0.2 m of its guard place.
    if (bChase || kr5enemy::GroundDistance(m_vPosition, vGuard) < 0.2f)
    {
        m_fReturnToPosTimer = 0.0f;
    }

    // 3. Take-off and landing.
    bool const bOnGround =
        m_oJumpMove.m_u8Phase == SJumpMoveCpnt::ePhaseIdle || m_oJumpMove.m_u8Phase == SJumpMoveCpnt::ePhaseLanding;
    // The airborne flag lets each switch run once per jump, on the frame the phase changes, not on
    // each frame in the air. The landing branch below mirrors it.
    if (!bOnGround && !(m_u32Flags & eFlagAirborne))
    {
        for (uint8_t t = 0; t < 4; ++t)
        {
            AsleepBVByType(t);
        }
        DisableProjectile(0);
        m_u32Flags |= eFlagAirborne;
        DesactiveShadow();
    }
    else if (bOnGround && (m_u32Flags & eFlagAirborne))
    {
        for (uint8_t t = 0; t < 3; ++t)
        {
            AwakeBVByType(t);
        }
        AsleepBVByType(3);
        DisableProjectile(0);
        m_u32Flags &= ~uint32_t(eFlagAirborne);
        ExtPlaySoundNum(14, false, false);
        ActiveShadow();
    }
    // The enemy is stuck to the ground only outside a jump, or the jump would be pulled back down.
    // A false result alone is not death; the killed flag must be set too.
    if (bOnGround && !StickToGround() && (m_u32Flags & eFlagKilled))
    {
        return eStateDead;
    }

    // 4.
    SetNextMvtAnim();
    ApplyTransform();
    UpdateMoveTrailFx();
    UpdateReturnToPosTimer(a_pTime);
    UpdateRunWalkOffensivity();

    // 5.
    if (TestIsHit())
    {
        return eStateHit;
    }
    // The cheap tests come first for a reason: TestAttackCondition has side effects, as it clears
    // the target and may spend attack 1's charge, so it must not run for a sleeping or airborne
    // enemy.
    if (u8Mode != 2 && !(m_u32Flags & eFlagAirborne) && TestAttackCondition())
    {
        return eStateAttack;
    }
    return eStateMove;
}

// Forgets the old target first, so that a refusal leaves none behind. The distance includes
// height, so a hero 3 m across and 4 m up counts as 5 m away when compared with the attack ranges.
bool CKHkR5Enemy::TestAttackCondition()
{
    m_pTargetHero = nullptr;
    IKHkHero* pLeader = CKGrpSquad::GetLeader();
    if (m_fReturnToPosTimer > 0.0f || !pLeader)
    {
        return false;
    }
    CVector3 const vHero = pLeader->ExtGetPosOnGround();
    float const dx = vHero.x - m_vPosition.x;
    float const dy = vHero.y - m_vPosition.y;
    float const dz = vHero.z - m_vPosition.z;
    return ChooseAttack(pLeader, std::sqrt(dx * dx + dy * dy + dz * dz), true, true);
}

// Tries attack 1 first and attack 0 next; attack 2 is not chosen here. The two flags switch on
// extra rules: a jump attack must start beyond attack 0's range, and attack 0 must be charged.
// With ranges 2 and 6, no minimums and both attacks charged, a jumper 4 m away uses attack 1 and
// one 1.5 m away uses attack 0. When neither fits, the current attack and target stay as they
// were.
bool CKHkR5Enemy::ChooseAttack(IKHkHero* a_pLeader, float a_fDistance, bool a_bJumpBeyondAttack0, bool a_bCharge0)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    if (!pCpnt)
    {
        return false;
    }
    float const d = a_fDistance;
    SR5EnemyAttack const& a0 = pCpnt->m_aAttacks[0];
    SR5EnemyAttack const& a1 = pCpnt->m_aAttacks[1];
    uint8_t u8Attack = c_u8NoState;
    if (a1.m_u8Enabled && m_fAttack1Charge >= pCpnt->m_fAttack1Charge && d < a1.m_fRange &&
        (!a_bJumpBeyondAttack0 || !pCpnt->m_u8JumpAttack || d > a0.m_fRange) && (!a1.m_u8HasMinimum || d > a1.m_fMinimum))
    {
        u8Attack = 1;
        // The charge is spent at the moment of choice, so an attack cancelled later still has to
        // charge again.
        m_fAttack1Charge = 0.0f;
    }
    else if (a0.m_u8Enabled && (!a_bCharge0 || m_fAttack0Charge >= pCpnt->m_fAttack0Charge) && d < a0.m_fRange &&
             (!a0.m_u8HasMinimum || d > a0.m_fMinimum))
    {
        u8Attack = 0;  // its charge is kept: the after-attack delay spaces its repeats
    }
    if (u8Attack == c_u8NoState)
    {
        return false;
    }
    SetCurrentAttack(u8Attack);
    m_pTargetHero = a_pLeader;
    return true;
}

// Gives the time step to pass to IsAnimFinished so that an anticipation or recovery clip lasts the
// length set in the attack's data. A 2 s clip meant to last 0.5 s turns a step of 0.02 into 0.08,
// and 25 such steps cover it. Other clips, and lengths of 0, keep the plain step.
float CKHkR5Enemy::PhaseStep(uint8_t a_u8Anim, float a_fDt) const
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    CAnimatedNode* pNode = GetAnimatedNode();
    // The remainder keeps the index between 0 and 2, whatever number CurrentAttack gives.
    uint8_t const k = CurrentAttack() % 3;
    if (!pCpnt || !pNode || !pNode->m_pNextAnimation || (a_u8Anim != 39 + 3 * k && a_u8Anim != 41 + 3 * k))
    {
        return a_fDt;
    }
    uint8_t const u8Length =
        a_u8Anim == 39 + 3 * k ? pCpnt->m_aAttacks[k].m_u8Anticipation : pCpnt->m_aAttacks[k].m_u8Recovery;
    float const fLength = GetUnitOfTime() * float(u8Length);
    float const fDuration = pNode->m_pNextAnimation->duration;
    // The rate that makes the whole animation last the phase's length.
    return fLength > 0.0f && fDuration > 0.0f ? a_fDt * fDuration / fLength : a_fDt;
}

// Wakes the type 3 volumes, plays the voice and starts the strike clip. Returns the state to be in
// next, which is EndStrike's answer when the clip cannot be played. The flag tells a strike begun
// on entering the state from one that follows an anticipation.
uint8_t CKHkR5Enemy::StartStrike(bool a_bEnter)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    uint8_t const k = CurrentAttack() % 3;
    uint8_t const u8Strike = uint8_t(40 + 3 * k);
    AwakeBVByType(3);
    if (k != 2)
    {
        uint8_t u8Voice = k == 1 ? 9 : 8;
        bool bPitch = true;
        // After an anticipation, attack 0 picks its voice by what the type can do: with attack 1
        // enabled it is sound 8 with its pitch left alone, otherwise 8 or 9 at random with the
        // enemy's own pitch.
        if (!a_bEnter && k == 0)
        {
            bool const bAttack1 = pCpnt && pCpnt->m_aAttacks[1].m_u8Enabled;
            bPitch = !bAttack1;
            u8Voice = bAttack1 ? 8 : uint8_t(8 + (KRand() & 1));
        }
        if (CKSound* pSound = GetSound(u8Voice); pSound && bPitch)
        {
            pSound->SetPitch(m_fSoundPitch);
        }
        ExtPlaySoundNum(u8Voice, false, false);
    }
    if (!CanPlayAnim(u8Strike))
    {
        return EndStrike();
    }
    SetNextAnimAndBlend(u8Strike, 0.1f);
    return eStateAttack;
}

// Closes the strike, puts the type 3 volumes back to sleep and picks the recovery. Without a
// recovery length or a playable clip the enemy goes straight back to Move; otherwise it stays in
// Attack until the clip ends.
uint8_t CKHkR5Enemy::EndStrike()
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    uint8_t const k = CurrentAttack() % 3;
    AttackFinished();
    AsleepBVByType(3);
    SR5EnemyAttack const* pAttack = pCpnt ? &pCpnt->m_aAttacks[k] : nullptr;
    uint8_t u8Recovery = uint8_t(41 + 3 * k);
    if (pAttack && pAttack->m_u8LandingRecovery && (m_u32Flags & eFlagTouchedHero))
    {
        // Landing clip 38 stands in for the usual recovery when the strike touched the hero and
        // the attack asks for it. The touched flag must therefore last until here, and is cleared
        // when the state is left.
        u8Recovery = 38;
    }
    // Clip 43 is attack 1's strike, 40 + 3 * 1. Requiring it as the current clip keeps the landing
    // sound for a jump strike that has really played.
    bool const bJumpStrike = k == 1 && m_u8CurAnim == 43 && pCpnt && pCpnt->m_u8JumpAttack;
    if (bJumpStrike)
    {
        ExtPlaySoundNum(14, false, false);
    }
    if (!pAttack || pAttack->m_u8Recovery == 0 || !CanPlayAnim(u8Recovery))
    {
        SetNextAnimAndBlend(27, 0.2f);
        return eStateMove;
    }
    SetNextAnimAndBlend(u8Recovery, 0.1f);
    return eStateAttack;
}

// Clip numbers drive the phases: the current clip tells whether the enemy is winding up, striking
// or recovering, and the end of one clip starts the next. Giving up early returns to Move without
// EndStrike, so leave must put the type 3 volumes to sleep itself.
uint8_t CKHkR5Enemy::UpdateAttackState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    uint8_t const k = CurrentAttack() % 3;
    uint8_t const u8Anticipation = uint8_t(39 + 3 * k);
    uint8_t const u8Strike = uint8_t(40 + 3 * k);
    uint8_t const u8Recovery = uint8_t(41 + 3 * k);
    if (a_eEvent == eStateEnter)
    {
        m_u8AttackEnd = eStateAttack;
        m_u32Flags &= ~uint32_t(eFlagMoveAnim);
        EnablePropertiesBVByType(1, 0x2000);
        if (k == 1)
        {
            m_fFlightSpeed = 0.0f;  // the jump is planned when the strike plays
        }
        if (pCpnt && pCpnt->m_aAttacks[k].m_u8Anticipation != 0 && CanPlayAnim(u8Anticipation))
        {
            SetNextAnimAndBlend(u8Anticipation, 0.1f);
        }
        else
        {
            // An attack without its strike ends at once: the next update leaves.
            m_u8AttackEnd = StartStrike(true);
        }
        return eStateAttack;
    }
    if (a_eEvent == eStateLeave)
    {
        // The delay is set on each way out, including a cancelled attack or a hit, and
        // TestAttackCondition waits on this timer.
        m_fReturnToPosTimer = pCpnt ? pCpnt->m_fDelayAfterAttack : 0.0f;
        m_u32Flags &= ~uint32_t(eFlagTouchedHero);
        AsleepBVByType(3);
        DisablePropertiesBVByType(1, 0x2000);
        return eStateAttack;
    }
    // Handles an attack that was already over on entry. The stored state is reset before it is
    // returned, so it is used only once.
    if (m_u8AttackEnd != eStateAttack)
    {
        uint8_t const u8Next = m_u8AttackEnd;
        m_u8AttackEnd = eStateAttack;
        return u8Next;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    SR5EnemyAttack const* pAttack = pCpnt ? &pCpnt->m_aAttacks[k] : nullptr;
    // 1. Too far while winding up: the attack is given up.
    if (pAttack && pAttack->m_u8CancelOnDistance && m_u8CurAnim == u8Anticipation && m_pTargetHero &&
        kr5enemy::GroundDistance(m_vPosition, m_pTargetHero->ExtGetPosOnGround()) > pAttack->m_fCancelDistance)
    {
        return eStateMove;
    }
    // 2. The jump onto the hero; one that cannot be made is given up.
    bool const bJumpStrike = k == 1 && pCpnt && pCpnt->m_u8JumpAttack && m_u8CurAnim == u8Strike;
    // JumpAttackMove moves the enemy as well as answering, so it must run once a frame and only
    // during the jump strike. The ground and turning steps below are skipped for that time, as
    // they would work against the flight.
    if (bJumpStrike && !JumpAttackMove(a_pTime))
    {
        return eStateMove;
    }
    // 3. Facing the target until the recovery; on the ground throughout, the
    // recovery and attack 2 too (a deadly ground kills there as well).
    bool const bRecovering = m_u8CurAnim == u8Recovery || m_u8NextAnim == u8Recovery || m_u8CurAnim == 38;
    if (!bJumpStrike)
    {
        if (!bRecovering && k != 2 && m_pTargetHero && pCpnt)
        {
            CVector3 const vTo = kr5enemy::GroundDirection(m_vPosition, m_pTargetHero->ExtGetPosOnGround(), CVector3());
            // A zero vector has no heading, so the yaw is left as it is when the enemy stands on
            // the target.
            if (vTo.x != 0.0f || vTo.z != 0.0f)
            {
                // The remainder gives the short way round: from yaw 6.2 to 0.1 the plain
                // difference is -6.1, which becomes about +0.18.
                float fTurn = std::remainder(std::atan2(vTo.x, vTo.z) - m_fYaw, 2.0f * float(M_PI));
                float const fMax = pCpnt->m_Move.m_Tuning.m_fWalkTurnRate * dt;
                // The turn is limited to one frame's share: at 3 rad/s and 0.02 s that is 0.06 rad
                // either way.
                fTurn = std::fmax(-fMax, std::fmin(fMax, fTurn));
                // Adding a full turn before the modulo keeps the yaw from going negative: -0.05
                // becomes about 6.23.
                m_fYaw = std::fmod(m_fYaw + fTurn + 2.0f * float(M_PI), 2.0f * float(M_PI));
            }
        }
        if (!StickToGround() && (m_u32Flags & eFlagKilled))
        {
            return eStateDead;
        }
    }
    // 4.
    ApplyTransform();
    uint8_t u8Next = eStateAttack;
    // The strike is tested in the else branch, so a strike started in this frame is not also
    // tested for its end.
    if (m_u8CurAnim == u8Anticipation && IsAnimFinished(u8Anticipation, PhaseStep(u8Anticipation, dt)))
    {
        u8Next = StartStrike(false);
    }
    else if (m_u8CurAnim == u8Strike && IsAnimFinished(u8Strike, dt))
    {
        u8Next = EndStrike();
    }
    if (u8Next != eStateAttack)
    {
        return u8Next;
    }
    // 5.
    if (m_u8CurAnim == u8Anticipation)
    {
        PlayAnticipationFx();
    }
    // 6.
    if ((m_u8CurAnim == u8Recovery && IsAnimFinished(u8Recovery, PhaseStep(u8Recovery, dt))) ||
        (m_u8CurAnim == 38 && IsAnimFinished(38, dt)))
    {
        SetNextAnimAndBlend(27, 0.2f);
        return eStateMove;
    }
    return TestIsHit() ? uint8_t(eStateHit) : uint8_t(eStateAttack);
}
