// The push bomb's motion: lying free (falling, sliding down slide ground,
// slowing by friction, riding a moving ground), offered to the leader, and
// pushed (the stick steers, the pusher orbits the bomb to turn it, both keep
// to the ground, the pusher's animation follows the motion).
#include <algorithm>
#include <cmath>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace
{
constexpr float c_fPi = 3.1415927f;
constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fDynamicLift = 0.1f;
// Serves twice: it is the least depth tolerance of a ground search, and in BombContact the gap
// under the bomb above which it starts to fall instead of being snapped down.
constexpr float c_fSearchFloor = 0.2f;
constexpr float c_fBlendChoice = 0.5f;
// Angles and turn speeds are kept in radians here; RotateAround and SetLocalOrientation are given
// degrees.
constexpr float c_fDegreesPerRadian = 57.29578f;
CVector3 const c_vWorldUp(0.0f, 1.0f, 0.0f);

// A deep-below or missing ground does not count, so a caller may project onto the mesh once this
// returns true.
bool OnFace(CGroundContactDatasInOut const& a_G)
{
    return a_G.m_pMesh && (a_G.m_i32State == CGroundContactDatasInOut::eStateAbove ||
                           a_G.m_i32State == CGroundContactDatasInOut::eStateBelow);
}

bool IsSlideGround(CGroundContactDatasInOut const& a_G)
{
    return a_G.m_pMesh && (a_G.m_pMesh->m_ui16SecondFlags & CKHkPushBomb::c_u16SlideGround);
}

// Clamped on both sides, so a step of 0 or more cannot overshoot: 0.9 towards 1.0 by 0.25 gives
// 1.0.
float StepTowards(float a_fValue, float a_fTarget, float a_fStep)
{
    return a_fValue < a_fTarget ? std::min(a_fValue + a_fStep, a_fTarget) : std::max(a_fValue - a_fStep, a_fTarget);
}
}  // namespace

// ---- Lying free ----

void CKHkPushBomb::UpdateFreeDynamic(IKTime* a_pTime)
{
    // m_fSpeed changes meaning with the flags: downward speed while falling, length of m_vVelocity
    // while sliding, push speed while pushed. Whoever changes the mode must leave a value that
    // fits the next one, which is why BombContact zeroes it at the start and the end of a fall.
    if (!m_pBombCpnt)
    {
        return;
    }
    CKPushBombCpnt const& c = *m_pBombCpnt;
    float const fDt = KMecaGameStep(a_pTime);
    if (m_u32Flags & eFlagFalling)
    {
        // The speed is raised before it is used, so the first frame of a fall already moves the
        // bomb. StickToGround then widens its search by that drop.
        m_fSpeed += c.m_fGravity * fDt;
        m_vPos.y -= m_fSpeed * fDt;
        return;
    }
    if (!(m_u32Flags & eFlagSliding))
    {
        m_fSpeed = 0.0f;
        m_vVelocity = CVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    if (IsSlideGround(m_oGround))
    {
        CVector3 n;
        m_oGround.ComputeWorldNormalOfGroundFace(n);
        // n * n.y - up lies in the face and points downhill. For n = (0.6, 0.8, 0) it is (0.48,
        // -0.36, 0), normalized to (0.8, -0.6, 0).
        CVector3 const d = KVec::Normalized(KVec::Sub(KVec::Scale(n, n.y), c_vWorldUp));
        if (m_vVelocity == CVector3(0.0f, 0.0f, 0.0f))
        {
            // A bomb that comes in with a speed but no direction, as after being pushed, carries
            // that speed over into the downhill direction.
            m_vVelocity = KVec::Scale(d, m_fSpeed);
        }
        // The pull grows with the slope: with n.y = 0.8 it is a fifth of gravity, and on level
        // ground it vanishes.
        m_vVelocity = KVec::AddScaled(m_vVelocity, d, (1.0f - n.y) * c.m_fGravity * fDt);
    }
    else
    {
        // A bomb already still has no speed to scale by: it stays stopped.
        if (!(m_fSpeed > 0.0f) || c.m_fFriction * fDt > m_fSpeed)
        {
            // The friction step would turn the speed negative, so the bomb stops dead. The zero
            // speed left here is what lets StickToGround clear eFlagSliding.
            m_fSpeed = 0.0f;
            m_vVelocity = CVector3(0.0f, 0.0f, 0.0f);
            return;
        }
        // Scaling shortens the velocity by friction * dt and keeps its direction: speed 4,
        // friction 2 and a step of 0.5 give a factor of 3/4.
        m_vVelocity = KVec::Scale(m_vVelocity, (m_fSpeed - c.m_fFriction * fDt) / m_fSpeed);
    }
    m_vPos = KVec::AddScaled(m_vPos, m_vVelocity, fDt);
    // Taken again from the velocity, since the friction branch divides by it next frame and
    // StickToGround tests it for a standstill.
    m_fSpeed = KVec::Length(m_vVelocity);
}

// Settles the bomb's height from the contact just queried in m_oGround, for both the free and the
// pushed motion. With a_bLanding false a falling bomb is still lifted onto the ground but keeps
// eFlagFalling, so StickToGroundWhilePushed sees the fall and lets go.
void CKHkPushBomb::BombContact(bool a_bLanding)
{
    switch (m_oGround.m_i32State)
    {
        case CGroundContactDatasInOut::eStateAbove:
            // A bomb already falling is left alone here: it goes on down until the contact reports
            // it below the face.
            if (!(m_u32Flags & eFlagFalling) && m_oGround.m_pMesh)
            {
                CVector3 vOn;
                m_oGround.ComputeWorldProjectionOnGround(vOn);
                if (m_vPos.y - vOn.y > c_fSearchFloor)
                {
                    m_u32Flags |= eFlagFalling;
                    m_fSpeed = 0.0f;
                }
                else
                {
                    m_vPos.y = vOn.y;
                }
            }
            break;
        case CGroundContactDatasInOut::eStateBelow:
            if (m_oGround.m_pMesh)
            {
                CVector3 vOn;
                m_oGround.ComputeWorldProjectionOnGround(vOn);
                m_vPos.y = vOn.y;
            }
            if (a_bLanding && (m_u32Flags & eFlagFalling))
            {
                m_fSpeed = 0.0f;
                m_u32Flags &= ~uint32_t(eFlagFalling);
                m_u32Flags |= eFlagHurt;
                PlaySound(eSoundLanding, false);
            }
            break;
        case CGroundContactDatasInOut::eStateDeepBelow:
        case CGroundContactDatasInOut::eStateNoGround:
            // A wall or a void: the step is undone in x and z, while y is kept so that a fall goes
            // on. The bump counts as a hurt.
            m_vPos.x = m_vPrevPos.x;
            m_vPos.z = m_vPrevPos.z;
            m_u32Flags |= eFlagHurt;
            break;
        default:
            break;
    }
}

// Fits the bomb's new position to the ground and the edges. It needs m_vPrevPos to hold the
// position before this frame's move, since the drop and the edge sweep are both measured from it.
// Returns false when the edges block the move altogether; the sliding flag is then left as it was.
bool CKHkPushBomb::StickToGround()
{
    if (!m_pBombCpnt)
    {
        return true;
    }
    float const r = m_pBombCpnt->m_fRadius;
    // 1. On a moving ground the bomb rides it.
    if (m_oGround.m_pMesh && !(m_u32Flags & eFlagFalling) && m_oGround.m_pMesh->IsKindOfClass(CDynamicGround::c_uIdent))
    {
        // The last contact is projected again, so the bomb follows the face it lay on. The small
        // lift starts the search that follows from just above the surface rather than on it.
        m_oGround.ComputeWorldProjectionOnGround(m_vPos);
        m_vPos.y += c_fDynamicLift;
    }
    // 2. The search follows what the bomb fell this frame.
    float const fFallen = m_vPrevPos.y - m_vPos.y;
    // With a radius of 0.5 and a drop of 0.3 the tolerances are 0.5 and 1.3. Without the drop
    // added, a fast fall could end too deep under the ground to be taken as a landing.
    // TestLeaderProximity reuses the second value for its own edge test.
    m_oGroundIn.m_fFirstDepthTolerance = fFallen > 0.0f ? c_fSearchFloor + fFallen : c_fSearchFloor;
    m_oGroundIn.m_fSecondDepthTolerance = fFallen > 0.0f ? 2.0f * r + fFallen : 2.0f * r;
    m_pOutlet->GroundContact(m_oGroundIn, &m_oGround, &m_vPos, 1);
    BombContact(true);
    // 4. Edges.
    CLine line;
    line.m_vOrigin = m_vPrevPos;
    line.m_vDirection = KVec::Sub(m_vPos, m_vPrevPos);
    CSlideGroundEdgeDatasOut slide;
    int const iSlide = m_pOutlet->SlideOnEdges(line, r, 2.0f * r, slide);
    if (iSlide == 2 || iSlide == 3)
    {
        CVector3 p = slide.m_vCorrection;
        float const fPush = std::hypot(p.x, p.z);
        float const fDamping = m_pBombCpnt->m_fEdgeDamping;
        // While falling the push-out is damped near the edge; a damping distance of 0 or less damps nothing.
        if ((m_u32Flags & eFlagFalling) && fDamping > 0.0f && slide.m_fBaseGap < fDamping)
        {
            // The push-out is shortened by m, which shrinks from r at no gap to 0 at the damping
            // distance. With r = 1, damping 2 and gap 1, k is 0.5 and m is 0.75, so a push of 1 is
            // applied at a quarter. A push no longer than m is dropped.
            float const k = slide.m_fBaseGap / fDamping;
            float const m = (1.0f - k * k) * r;
            if (fPush > m)
            {
                m_vPos = KVec::AddScaled(m_vPos, p, 1.0f - m / fPush);
            }
        }
        else
        {
            // Pushed out in full. On the ground this is a bump and hurts the bomb; a falling bomb
            // beyond the damping distance is moved without being hurt.
            m_vPos = KVec::Add(m_vPos, p);
            if (!(m_u32Flags & eFlagFalling))
            {
                m_u32Flags |= eFlagHurt;
            }
        }
    }
    else if (iSlide == 1)
    {
        m_vPos.x = m_vPrevPos.x;
        m_vPos.z = m_vPrevPos.z;
        return false;
    }
    // 5. Slide ground sets it sliding; it stops sliding once it has stopped.
    if (IsSlideGround(m_oGround))
    {
        m_u32Flags |= eFlagSliding;
    }
    else if (m_fSpeed <= 0.0f)
    {
        // Off slide ground the flag stays while there is speed left, so the bomb rolls on and
        // UpdateFreeDynamic can slow it by friction.
        m_u32Flags &= ~uint32_t(eFlagSliding);
    }
    return true;
}

// Tilts the node by at most this frame's share of m_fUpRotationSpeed, so the bomb rights itself
// gradually. The free bomb aims at the world's up, the pushed one at its pusher's.
void CKHkPushBomb::TurnUpTowards(CVector3 const& a_vUp, float a_fDt)
{
    CSGLeaf* pNode = Node();
    if (!pNode || !m_pBombCpnt)
    {
        return;
    }
    CVector3 vUp(pNode->LocalMatrix().up);
    KTurnVectorTowards(vUp, a_vUp, m_pBombCpnt->m_fUpRotationSpeed * a_fDt);
    vUp = KVec::Normalized(vUp);
    CVector3 const vAt(pNode->LocalMatrix().at);
    // A zero vector gives no orientation to build from, so the node then keeps the one it has.
    if (KVec::Length(vUp) > 0.0f && KVec::Length(vAt) > 0.0f)
    {
        pNode->SetLocalUpWithRespectToAt(vUp, vAt);
    }
}

void CKHkPushBomb::ApplyTransform(IKTime* a_pTime)
{
    TurnUpTowards(c_vWorldUp, KMecaGameStep(a_pTime));
    MoveNodeTo(m_vPos);
}

// Offers the bomb to the leading hero when he stands within reach, faces it, pushes the stick and
// has room to take his place. It changes nothing in the bomb itself; taking it is left to the
// answer to the message.
void CKHkPushBomb::TestLeaderProximity()
{
    if ((m_u32Flags & (eFlagFalling | eFlagSliding | eFlagReappearing)) || !m_pBombCpnt)
    {
        return;
    }
    IKHkHero* pLeader = m_pOutlet->PlayerHero();
    // A hero the push data has no entry for is not offered the bomb.
    if (!pLeader || !m_pPushCpnt || !m_pPushCpnt->HasHero(pLeader->ExtGetIndex()))
    {
        return;
    }
    float const r = m_pBombCpnt->m_fRadius;
    // The same distance at which StickToGroundWhilePushed holds the pusher, so a hero who takes
    // the bomb hardly has to move.
    float const fReach = r + HoldOff(pLeader);
    CVector3 const vNode = KMecaWorldPosition(Node());
    CVector3 const vHero = pLeader->ExtGetPos();
    if (!vHero.Get2DProximityTo(vNode, fReach) || pLeader->ExtGetExternController() || pLeader->ExtIsJumping() ||
        pLeader->ExtGetJoyDir() == CVector3(0.0f, 0.0f, 0.0f))
    {
        return;
    }
    // Height is left out, so the facing test compares directions on the ground plane. A larger
    // m_fFacingCos asks him to face the bomb more squarely.
    CVector3 const vTo = KVec::Normalized(CVector3(vNode.x - vHero.x, 0.0f, vNode.z - vHero.z));
    if (!(KVec::Dot(pLeader->ExtGetDir(), vTo) > m_pBombCpnt->m_fFacingCos))
    {
        return;
    }
    // Where he would stand: nothing in his way.
    CLine line;
    line.m_vOrigin = vHero;
    // The sweep runs from the hero to the point fReach short of the bomb. With the bomb at x = 5,
    // the hero at 3.2 and a reach of 2, he would stand at 3, so the sweep is -0.2 long. Any edge
    // met on it withholds the offer.
    line.m_vDirection = KVec::Sub(KVec::AddScaled(vNode, vTo, -fReach), vHero);
    line.m_vDirection.y = 0.0f;
    CSlideGroundEdgeDatasOut slide;
    if (m_pOutlet->SlideOnEdges(line, pLeader->ExtGetSlideOnEdgeRadius(), m_oGroundIn.m_fSecondDepthTolerance, slide))
    {
        return;
    }
    // The offer lives on the stack, so its address is good only until this function returns.
    SOffer offer{this, 0};
    m_pOutlet->SendToHero(pLeader, c_usOffer, &offer);
}

// ---- Pushed ----

float CKHkPushBomb::TurnArrow(float a_fAngle, float a_fWanted, float a_fStep)
{
    // Bringing the difference into -pi to pi picks the shorter way: from 6.0 to 0.2 it is about
    // 0.48 instead of -5.8, so a step of 0.1 leads to 6.1. Within one step the wanted angle is
    // taken as it is, which avoids swinging around it.
    float d = NormalizeAngleMinusPiToPi(a_fWanted - a_fAngle);
    float const fAngle = std::fabs(d) <= a_fStep ? a_fWanted : a_fAngle + (d > 0.0f ? a_fStep : -a_fStep);
    return NormalizeAngleZeroToTwoPi(fAngle);
}

void CKHkPushBomb::ShowArrow(bool a_bShown)
{
    CSGMovable* pArrow = m_pBombCpnt ? m_pBombCpnt->m_pArrow : nullptr;
    if (pArrow && pArrow->IsKindOfClass(CSGLeaf::c_uIdent))
    {
        KMecaSetHidden(static_cast<CSGLeaf*>(pArrow), !a_bShown);
    }
    // Recorded even without an arrow node, because UpdateStickState reads it to tell a fresh
    // appearance from a turn in progress.
    m_bArrowShown = a_bShown;
}

// Splits the stick into a share along the push direction and one across it, for
// UpdatePushedDynamic and IsLeaderReadyToLeaveBomb. Run it before them, or they work with last
// frame's stick.
void CKHkPushBomb::UpdateStickState(IKTime* a_pTime)
{
    CVector3 const j = m_pPusher && m_pPusher->ExtIsLeader() ? m_pPusher->ExtGetJoyDir() : CVector3();
    if (!m_pPusher || j == CVector3(0.0f, 0.0f, 0.0f) || !m_pPusher->ExtGetJoySpeedMode())
    {
        // A released stick, or a pusher who no longer leads, clears the shares, so the bomb slows
        // down and an old pull back cannot release it.
        ShowArrow(false);
        m_uStickIntensity = 0;
        m_fStickForward = 0.0f;
        m_fStickSide = 0.0f;
        return;
    }
    m_uStickIntensity = m_pPusher->ExtGetJoyIntensity();
    CVector3 const vNode = KMecaWorldPosition(Node());
    CVector3 const vPusher = m_pPusher->ExtGetPos();
    CVector3 const u = KVec::Normalized(CVector3(vNode.x - vPusher.x, 0.0f, vNode.z - vPusher.z));
    m_fStickForward = KVec::Dot(u, j);
    // The cross product's height part gives the side its sign: pushing along +z, a stick towards
    // +x gives +1 and one towards -x gives -1.
    m_fStickSide = u.z * j.x - u.x * j.z;
    float const fWanted = j.GetAngleAroundYAxisFromZ();
    float const fStep = m_pBombCpnt ? m_pBombCpnt->m_fArrowTurnSpeed * KMecaGameStep(a_pTime) : 0.0f;
    // An arrow just appearing takes the wanted angle at once; one already shown turns at its
    // limited speed. This must come before ShowArrow(true), which overwrites the flag it tests.
    m_fArrowAngle = m_bArrowShown ? TurnArrow(m_fArrowAngle, fWanted, fStep) : NormalizeAngleZeroToTwoPi(fWanted);
    ShowArrow(true);
}

// Not a pure test: on a jump or an action it also hands that move to the pusher, so a true result
// has to be followed by the release. With a pull back limit of 0.5 a forward share of -0.6 lets go
// and -0.4 does not.
bool CKHkPushBomb::IsLeaderReadyToLeaveBomb(IKTime* a_pTime)
{
    if ((m_u32Flags & eFlagReleaseRequest) || !m_pPusher || !m_pPusher->ExtIsLeader() ||
        (m_pBombCpnt && m_fStickForward < -m_pBombCpnt->m_fPullBackLimit))
    {
        return true;
    }
    if (m_pPusher->ExtGetJoyJump())
    {
        m_pPusher->ExtJumpAfterRelease(a_pTime);
        return true;
    }
    if (m_pPusher->ExtGetJoyAction())
    {
        m_pPusher->ExtDoActionAfterRelease();
        return true;
    }
    return false;
}

void CKHkPushBomb::UpdatePushedDynamic(IKTime* a_pTime)
{
    if (!m_pBombCpnt)
    {
        return;
    }
    CKPushBombCpnt const& c = *m_pBombCpnt;
    float const fDt = KMecaGameStep(a_pTime);
    float const fIntensity = float(m_uStickIntensity) / 255.0f;
    // The stick's strength, 0 to 255, scales both wanted speeds. Half a side share at full
    // strength with a top of 2 asks for a turn of 1 radian per second.
    float const fWantedTurn = m_fStickSide != 0.0f ? m_fStickSide * fIntensity * c.m_fMaxTurnSpeed : 0.0f;
    m_fTurnSpeed = StepTowards(m_fTurnSpeed, fWantedTurn, c.m_fTurnAcceleration * fDt);
    if (m_fTurnSpeed != 0.0f)
    {
        CSGLeaf const* pNode = Node();
        CVector3 const vAxis = pNode ? CVector3(KMecaWorldMatrix(*pNode).up) : c_vWorldUp;
        CMatrix34 m;
        m.SetRotationFromAxisAngle(vAxis, 0.0f);
        // The pusher is swung around the bomb, which itself stays put. As the push direction is
        // taken from the two positions further down, this orbit is what steers, and it has to come
        // before the move.
        m.RotateAround(m_vPos, vAxis, m_fTurnSpeed * fDt * c_fDegreesPerRadian);
        m.TransformPoints(&m_vPusherPos, &m_vPusherPos, 1);
    }
    // A stick pulled back asks for speed 0, not a negative one: the bomb can be slowed but not
    // dragged.
    float const fWantedSpeed = m_fStickForward > 0.0f ? m_fStickForward * fIntensity * c.m_fMaxSpeed : 0.0f;
    m_fSpeed = m_fSpeed < fWantedSpeed ? std::min(m_fSpeed + c.m_fAcceleration * fDt, fWantedSpeed)
                                       : std::max(m_fSpeed - c.m_fDeceleration * fDt, fWantedSpeed);
    CVector3 const d = KVec::Normalized(CVector3(m_vPos.x - m_vPusherPos.x, 0.0f, m_vPos.z - m_vPusherPos.z));
    m_vPos = KVec::AddScaled(m_vPos, d, m_fSpeed * fDt);
    // Both get the same step, so the distance between them is kept.
    m_vPusherPos = KVec::AddScaled(m_vPusherPos, d, m_fSpeed * fDt);
}

// Fits bomb and pusher to ground and edges after UpdatePushedDynamic. Returns false when they can
// no longer stay together. The bomb is settled first, because the pusher's place is measured from
// it at the end.
bool CKHkPushBomb::StickToGroundWhilePushed()
{
    if (!m_pBombCpnt || !m_pPusher)
    {
        return false;
    }
    float const r = m_pBombCpnt->m_fRadius;
    // 1. One query for both, its reach following the bomb's drop.
    float const fDrop = std::max(0.0f, m_vPrevPos.y - m_vPos.y);
    // Works on a copy of the pusher's own settings, so widening the reach for the bomb does not
    // change how he meets the ground by himself.
    CGroundContactDatasIn in = m_pPusher->ExtGetGroundContactDatasIn();
    in.m_fFirstDepthTolerance += fDrop;
    in.m_fSecondDepthTolerance = 2.0f * r + fDrop;
    CVector3 const avPoints[2] = {m_vPos, m_vPusherPos};
    // The contacts go in as well as out: last frame's are handed over and the results stored back,
    // bomb first and pusher second.
    CGroundContactDatasInOut aOut[2] = {m_oGround, m_oPusherGround};
    m_pOutlet->GroundContact(in, aOut, avPoints, 2);
    m_oGround = aOut[0];
    m_oPusherGround = aOut[1];
    // 2. The bomb, without the landing's handling.
    BombContact(false);
    // 3. The pusher.
    if (OnFace(m_oPusherGround))
    {
        CVector3 vOn;
        m_oPusherGround.ComputeWorldProjectionOnGround(vOn);
        m_vPusherPos.y = vOn.y;
    }
    else
    {
        // Without a usable face under him he goes back to his whole previous position, height
        // included.
        m_vPusherPos = m_vPrevPusherPos;
    }
    // 4. The bomb's edges: pushed out and lit, unless it falls.
    CLine line;
    line.m_vOrigin = m_vPrevPos;
    line.m_vDirection = KVec::Sub(m_vPos, m_vPrevPos);
    CSlideGroundEdgeDatasOut slide;
    int const iSlide = m_pOutlet->SlideOnEdges(line, r, 2.0f * r, slide);
    if ((iSlide == 2 || iSlide == 3) && !(m_u32Flags & eFlagFalling))
    {
        m_vPos = KVec::Add(m_vPos, slide.m_vCorrection);
        m_u32Flags |= eFlagHurt;
    }
    else if (iSlide == 1)
    {
        m_vPos.x = m_vPrevPos.x;
        m_vPos.z = m_vPrevPos.z;
    }
    // 5. The pusher's edges put him back.
    line.m_vOrigin = m_vPrevPusherPos;
    line.m_vDirection = KVec::Sub(m_vPusherPos, m_vPrevPusherPos);
    CSlideGroundEdgeDatasOut pusherSlide;
    int const iPusher =
        m_pOutlet->SlideOnEdges(line, m_pPusher->ExtGetSlideOnEdgeRadius(), in.m_fSecondDepthTolerance, pusherSlide);
    if (iPusher >= 1 && iPusher <= 3)
    {
        m_vPusherPos = m_vPrevPusherPos;
    }
    // 6. Held off at exactly his distance plus the bomb's radius.
    CVector3 const d = KVec::Normalized(CVector3(m_vPusherPos.x - m_vPos.x, 0.0f, m_vPusherPos.z - m_vPos.z));
    // Ground and edges may have moved either of them, so the distance is set anew along their
    // present line. With the bomb at x = 5, the pusher at 2, a radius of 1 and a hold-off of 1.5,
    // he is moved to 2.5. His height is kept.
    float const fHold = HoldOff(m_pPusher) + r;
    m_vPusherPos.x = m_vPos.x + d.x * fHold;
    m_vPusherPos.z = m_vPos.z + d.z * fHold;
    // 7. Slide ground too long: it escapes.
    if (!IsSlideGround(m_oGround))
    {
        m_fSlideTime = 0.0f;
    }
    else if (m_fSlideTime > m_pBombCpnt->m_fMaxSlideTime)
    {
        // Marked as sliding with its speed kept, so that the free motion can carry it on downhill.
        m_u32Flags |= eFlagSliding;
        return false;
    }
    // 8. Apart in height, or falling: let go.
    return std::fabs(m_vPusherPos.y - m_vPos.y) <= r && !(m_u32Flags & eFlagFalling);
}

void CKHkPushBomb::ApplyTransformWhilePushed(IKTime* a_pTime)
{
    CVector3 vPusherUp = c_vWorldUp;
    if (CSGLeaf* pPusherNode = m_pPusher ? m_pPusher->ExtGetMovable() : nullptr)
    {
        CVector3 const vAt = KVec::Normalized(CVector3(m_vPos.x - m_vPusherPos.x, 0.0f, m_vPos.z - m_vPusherPos.z));
        if (KVec::Length(vAt) > 0.0f)
        {
            // He is turned to face the bomb before his up vector is read below, since the bomb is
            // tilted towards that up.
            pPusherNode->SetLocalAtWithRespectToUp(vAt, c_vWorldUp);
        }
        KMecaSetLocalPosition(pPusherNode, m_vPusherPos);
        vPusherUp = CVector3(pPusherNode->LocalMatrix().up);
    }
    TurnUpTowards(vPusherUp, KMecaGameStep(a_pTime));
    MoveNodeTo(m_vPos);
    CSGMovable* pArrow = m_pBombCpnt ? m_pBombCpnt->m_pArrow : nullptr;
    if (m_bArrowShown && pArrow && pArrow->IsKindOfClass(CSGLeaf::c_uIdent))
    {
        // Rebuilt from identity, so no rotation or offset from the frame before is left in the
        // arrow's matrix.
        pArrow->SetLocalMatrixToIdentity();
        pArrow->SetLocalOrientation(c_vWorldUp, m_fArrowAngle * c_fDegreesPerRadian);
        KMecaSetLocalPosition(static_cast<CSGLeaf*>(pArrow), m_vPos);
    }
}

// Counts up only; StickToGroundWhilePushed clears the time once the bomb is off slide ground and
// compares it with the limit.
void CKHkPushBomb::UpdateSlideTimer(IKTime* a_pTime)
{
    if (IsSlideGround(m_oGround))
    {
        m_fSlideTime += KMecaGameStep(a_pTime);
    }
}

void CKHkPushBomb::PlayMoveFX()
{
    if (!m_pBombCpnt || !(m_fSpeed > m_pBombCpnt->m_fMoveFxMinSpeed))
    {
        return;
    }
    // No dust under water.
    CGround const* pGround = m_oGround.m_pMesh;
    bool const bUnderWater = pGround && (pGround->m_ui16Flags & IKHkHero::c_u16GroundWater) &&
                             IKHkHero::GroundValue(pGround) > m_vPos.y;
    if (!bUnderWater)
    {
        m_pBombCpnt->PlayPushBombMoveFX(m_vPos, false);
    }
}

void CKHkPushBomb::AnimBlend(float a_fSpeed, float a_fMaxSpeed, float a_fTurn, float a_fMaxTurn, float& a_rfWeight,
                             float& a_rfRate)
{
    // Speed 3 of 4 gives a = 0.75 and a turn of -0.5 of 2 gives b = 0.25: weight 0.75, rate 0.75.
    // The larger share sets the rate, so the livelier motion drives the clock.
    float const a = a_fMaxSpeed > 0.0f ? a_fSpeed / a_fMaxSpeed : 0.0f;
    float const b = a_fMaxTurn > 0.0f ? std::fabs(a_fTurn) / a_fMaxTurn : 0.0f;
    if (a + b == 0.0f)
    {
        a_rfWeight = 1.0f;
        a_rfRate = 0.0f;
        return;
    }
    a_rfWeight = a / (a + b);
    a_rfRate = a_rfWeight > c_fBlendChoice ? a : b;
}

void CKHkPushBomb::UpdatePusherAnim(IKTime* a_pTime)
{
    CSGLeaf* pLeaf = m_pPusher ? m_pPusher->ExtGetMovable() : nullptr;
    CAnimatedNode* pNode =
        pLeaf && pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pLeaf) : nullptr;
    if (!pNode || !m_pPushCpnt || !m_pBombCpnt)
    {
        return;
    }
    uint8_t const u8Hero = m_pPusher->ExtGetIndex();
    float const fDt = KMecaGameStep(a_pTime);
    if (m_fSpeed == 0.0f && m_fTurnSpeed == 0.0f)
    {
        m_fAnimTime = 0.0f;
        if (m_u32Flags & eFlagIdleAnim)
        {
            // The idle animation is blended in once, on the first still frame; the flag then keeps
            // later frames from restarting the blend and just runs the node's time on.
            pNode->m_fTime += fDt;  // the node wraps its cycle time from this one
        }
        else if (CAnimation* pIdle = m_pPushCpnt->GetAnimation(u8Hero, eAnimIdle))
        {
            pNode->BlendNextAnimation(pIdle, CAnimatedNode::EAnimationBlendingType(1), m_pBombCpnt->m_fTakeDelay, 0.0f);
            m_u32Flags |= eFlagIdleAnim;
        }
        return;
    }
    m_u32Flags &= ~uint32_t(eFlagIdleAnim);
    float fWeight = 1.0f;
    float fRate = 0.0f;
    AnimBlend(m_fSpeed, m_pBombCpnt->m_fMaxSpeed, m_fTurnSpeed, m_pBombCpnt->m_fMaxTurnSpeed, fWeight, fRate);
    CAnimation* pPush = m_pPushCpnt->GetAnimation(u8Hero, eAnimPush);
    CAnimation* pTurn = m_pPushCpnt->GetAnimation(u8Hero, eAnimTurn);
    // A length of 0 would make the fmod below yield NaN, which would then stay in the clock.
    if (!pPush || !(pPush->duration > 0.0f))
    {
        m_fAnimTime = 0.0f;
        return;
    }
    m_fAnimTime = std::fmod(m_fAnimTime + fDt * fRate * m_pBombCpnt->m_fAnimSpeed, pPush->duration);
    // fmod keeps the sign of its first argument, so a negative animation speed would leave the
    // clock below 0.
    if (m_fAnimTime < 0.0f)
    {
        m_fAnimTime += pPush->duration;
    }
    // Both animations share one clock, wrapped at the push animation's length. A negative turn
    // runs the turning one backwards: with a length of 2, time 0.5 becomes 1.5.
    float const fTurnTime = m_fTurnSpeed < 0.0f ? pPush->duration - m_fAnimTime : m_fAnimTime;
    pNode->BlendAnimationsManual(pPush, pTurn ? pTurn : pPush, m_fAnimTime, fTurnTime, fWeight);
}
