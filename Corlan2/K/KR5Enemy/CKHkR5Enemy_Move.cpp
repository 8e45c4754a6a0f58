// The enemy hook's moves that are not walking: the jump onto the hero, the
// flights of a thrown enemy (to a hero, to a target, straight on), the catch,
// the ejection of a dead enemy, the fall into a pit and the way home. Each
// runs once a frame from one state. Divisors that come from data or clips
// are guarded: a zero length never turns into a NaN position.
#include <cmath>
#include <cstddef>

#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "K/KBasic/CBBox.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace
{
float GroundLength(CVector3 const& a_v)
{
    return std::sqrt(a_v.x * a_v.x + a_v.z * a_v.z);
}

// A vertical or zero vector gives the zero vector, so callers that turn the result into a yaw must
// test it first.
CVector3 GroundNormalised(CVector3 const& a_v)
{
    float const f = GroundLength(a_v);
    return f > 0.0f ? CVector3(a_v.x / f, 0.0f, a_v.z / f) : CVector3();
}

// The faces count as inside.
bool InsideBox(CBBox const& a_Box, CVector3 const& a_v)
{
    return a_v.x >= a_Box.m_vMin.x && a_v.x <= a_Box.m_vMax.x && a_v.y >= a_Box.m_vMin.y &&
           a_v.y <= a_Box.m_vMax.y && a_v.z >= a_Box.m_vMin.z && a_v.z <= a_Box.m_vMax.z;
}

CKSrvPathFinding* PathFinding()
{
    return g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
}

// a_fValue moved toward a_fTarget by at most a_fStep.
float Approach(float a_fValue, float a_fTarget, float a_fStep)
{
    float const d = a_fTarget - a_fValue;
    // Lands exactly on the target once it is within a step, so the value cannot swing around it:
    // from 3 toward 10 by 2 gives 5, from 3 toward 4 by 2 gives 4.
    return std::fabs(d) <= a_fStep ? a_fTarget : a_fValue + (d > 0.0f ? a_fStep : -a_fStep);
}

CVector3 LeafWorldPosition(CSGLeaf const* a_pLeaf, CVector3 const& a_vElse)
{
    if (!a_pLeaf)
    {
        return a_vElse;
    }
    LwV3d const& p = a_pLeaf->WorldMatrix().pos;
    return CVector3(p.x, p.y, p.z);
}
}  // namespace

// The leaf's own axis comes first because the flights tilt the leaf without touching m_fYaw. The
// fallback has yaw 0 facing along +Z.
CVector3 CKHkR5Enemy::ForwardAxis() const
{
    if (CSGLeaf* pLeaf = SceneLeaf())
    {
        LwV3d const& at = pLeaf->LocalMatrix().at;
        return CVector3(at.x, at.y, at.z);
    }
    return CVector3(std::sin(m_fYaw), 0.0f, std::cos(m_fYaw));
}

bool CKHkR5Enemy::IsDrawn() const
{
    CSGLeaf* pLeaf = SceneLeaf();
    // A last-render frame of 0 counts as not drawn, even when the global frame number is 0 too.
    return pLeaf && pLeaf->m_ui16LastRenderFrame != 0 && pLeaf->m_ui16LastRenderFrame == g_ui16ThisRenderFrame;
}

// Sets the leaf's whole local matrix so that the body's up axis follows a_vUp, with a_vAt settling
// the turn about it. The flights pass their direction as up, so the enemy flies head first;
// FlyToTargetMove later reads the direction back from that axis.
void CKHkR5Enemy::OrientUpAlong(CVector3 const& a_vUp, CVector3 const& a_vAt)
{
    CSGLeaf* pLeaf = SceneLeaf();
    if (!pLeaf)
    {
        return;
    }
    CVector3 const vUp = KVec::Normalized(a_vUp);
    CMatrix34 m;
    m.SetRotationFromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), 0.0f);
    // Two axes closer than about 8 degrees (cosine 0.99) do not fix a stable third one. The length
    // test keeps out a zero direction, as when the enemy has not moved this frame.
    if (KVec::Length(vUp) > 0.0f && std::fabs(KVec::Dot(vUp, KVec::Normalized(a_vAt))) <= 0.99f)
    {
        m.SetLocalUpWithRespectToAt(vUp, a_vAt);  // left as the identity when too near parallel
    }
    // The matrix was built from scratch, so the position has to be put back or the body would jump
    // to the origin.
    m.pos = LwV3d{m_vPosition.x, m_vPosition.y, m_vPosition.z};
    pLeaf->SetLocalMatrix(&m);
}

// ---- Jump attack ----

bool CKHkR5Enemy::JumpAttackMove(IKTime* a_pTime)
{
    float const dt = kr5enemy::FrameDelta(a_pTime);
    // A speed of zero means that no jump is planned yet: the first call plans and the later ones
    // only move. The speed must be back at zero before another jump, or the enemy would head for
    // the old landing point.
    if (m_fFlightSpeed == 0.0f)
    {
        CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
        IKHkHero* pLeader = CKGrpSquad::GetLeader();
        if (!pCpnt || !pLeader)
        {
            return false;
        }
        CVector3 const vHero = pLeader->ExtGetPosOnGround();
        CVector3 const vAway = KVec::Sub(m_vPosition, vHero);
        float const d = KVec::Length(vAway);
        float const s = pCpnt->m_fJumpStopDistance;
        // The jump must cover at least 1 unit after the stop distance is taken off. Written
        // negated so that a distance that is not a number is refused as well.
        if (!(d - s >= 1.0f))
        {
            return false;
        }
        CVector3 const u = KVec::Scale(vAway, 1.0f / d);
        // The landing point lies on the line from the hero to the enemy, short of the hero. With
        // the hero at 0, the enemy at 10 and a stop distance of 2, it is at 2 and the jump covers
        // 8.
        CVector3 vEnd = KVec::AddScaled(vHero, u, s);
        if (CKGrpFightZone* pZone = GetFightZone(); pZone && !InsideBox(pZone->m_AreaBox, vEnd))
        {
            return false;
        }
        CKPFGraphNode const* pNode = nullptr;
        CPFPoint end{vEnd, -1};
        if (CKSrvPathFinding* pService = PathFinding())
        {
            CPFPoint from{m_vPosition, m_PathFinding.m_CurrentPosition.m_i16NodeIndex};
            // The order matters: the end's node must be found before it can be fetched, and
            // fetched before its area is asked. Without the service the test is skipped, and pNode
            // stays null so that the node index below is left alone.
            if (!pService->UpdateGraphNodeIndex(end) || !(pNode = pService->GetNode(end.m_i16NodeIndex)) ||
                !pNode->m_Area.IsInside(vEnd) || !pService->IsPointInGridWalkable(end, m_PathFinding.m_BaseCharacter) ||
                !pService->UpdateGraphNodeIndex(from) ||
                !pService->IsPathWalkableInGraph(from, end, m_PathFinding.m_BaseCharacter))
            {
                return false;
            }
        }
        CGroundContactDatasInOut ground;
        CKSrvCollision::GetGroundContact(m_GroundQuery, &ground, &vEnd, 1);
        if (ground.m_i32State == CGroundContactDatasInOut::eStateNoGround)
        {
            return false;
        }
        if (ground.m_pMesh)
        {
            ground.ComputeWorldProjectionOnGround(vEnd);
        }
        m_v3FlightEnd = vEnd;
        if (pNode)
        {
            // The path position moves to the landing node as soon as the jump is accepted, while
            // the body is still on its way.
            m_PathFinding.m_CurrentPosition.m_i16NodeIndex = end.m_i16NodeIndex;
        }
        // The vector u points from the hero to the enemy, so its opposite faces the hero.
        m_fYaw = Yaw(CVector3(-u.x, 0.0f, -u.z));
        CAnimatedNode* pAnimated = GetAnimatedNode();
        // The jump is timed to last as long as the clip queued next: 8 units with a clip of 0.8 s
        // give a speed of 10.
        float const fDuration = pAnimated && pAnimated->m_pNextAnimation ? pAnimated->m_pNextAnimation->duration : 0.0f;
        // A clip of no length lands the jump at once.
        m_fFlightSpeed = fDuration > 0.0f ? (d - s) / fDuration : (d - s);
        if (!(fDuration > 0.0f))
        {
            // The stored speed is at least 1 here, so the next call does not plan again.
            m_vPosition = m_v3FlightEnd;
            return true;
        }
    }
    CVector3 const vTo = KVec::Sub(m_v3FlightEnd, m_vPosition);
    float const fLeft = KVec::Length(vTo);
    float const fStep = m_fFlightSpeed * dt;
    // Snaps to the end when less than 0.05 is left or the step would reach it, which prevents
    // overshooting and keeps the division away from a zero length.
    m_vPosition = fLeft >= 0.05f && fStep < fLeft ? KVec::AddScaled(m_vPosition, vTo, fStep / fLeft) : m_v3FlightEnd;
    // True both in flight and after landing; false comes only from a refused plan.
    return true;
}

// ---- Flight toward a hero ----

bool CKHkR5Enemy::FlyToHeroMove(IKTime* a_pTime)
{
    float const dt = kr5enemy::FrameDelta(a_pTime);
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    auto* pHero = KReferenceOfKind<IKHkHero>(m_pThrowTarget, c_uHeroIdent);
    CVector3 const S = m_v3FlightStart;
    // Taken before the plan below can move the end, so a failure uses the end known from the
    // previous call.
    CVector3 const vThrow = GroundNormalised(KVec::Sub(m_v3FlightEnd, S));
    // Ends the flight by killing the enemy, with the hit direction pointing back against the
    // throw. True tells the caller that the flight is over, just as a landing does.
    auto fail = [&]() {
        SetKilled(true);
        m_v3HitDir = CVector3(-vThrow.x, 0.0f, -vThrow.z);
        return true;
    };
    if (!pCpnt || !pHero)
    {
        return fail();  // no hero to fly to any more
    }
    float const e = pCpnt->m_fThrowOvershoot;
    CVector3 const H = LeafWorldPosition(pHero->GetSceneLeaf(), pHero->ExtGetPos());
    bool const bNear = GroundLength(KVec::Sub(H, m_vPosition)) <= 4.0f;
    // The end follows the hero until he is within 4 units on the ground, then stays fixed even if
    // he runs off. The first frame plans in either case, since a throw from close by would
    // otherwise have no end.
    if (m_fFlightSpeed == 0.0f && (!bNear || m_fFlightTime == 0.0f))
    {
        // 1. The plan, again each frame until it is fixed.
        CVector3 const vToHero = KVec::Sub(H, S);
        float const L = KVec::Length(vToHero);
        // The end lies past the hero by the overshoot: at a distance of 8 with an overshoot of 2
        // the factor is 1.25, so it is 10 from the start.
        CVector3 vEnd = L > 0.0f ? KVec::AddScaled(S, vToHero, (e + L) / L) : S;
        CGroundContactDatasInOut ground;
        CKSrvCollision::GetGroundContact(m_GroundQuery, &ground, &vEnd, 1);
        if (ground.m_i32State == CGroundContactDatasInOut::eStateNoGround || !ground.m_pMesh)
        {
            // With no ground mesh beyond the hero, the hero's own position becomes the end.
            vEnd = H;
        }
        else
        {
            ground.ComputeWorldProjectionOnGround(vEnd);
        }
        if (CKSrvPathFinding* pService = PathFinding(); pService && pService->m_Graph.m_u32Count > 0)
        {
            CPFPoint point{vEnd, -1};
            if (!pService->UpdateGraphNodeIndex(point))
            {
                // The end is outside the graph, so the nearest point the service finds replaces
                // it, provided there is ground below that point.
                point = pService->FindNearestPointInBox(vEnd);
                CKSrvCollision::GetGroundContact(m_GroundQuery, &ground, &point.m_vPosition, 1);
                if (ground.m_i32State != CGroundContactDatasInOut::eStateAbove)
                {
                    return fail();
                }
                vEnd = point.m_vPosition;
            }
            CKPFGraphNode const* pNode = pService->GetNode(point.m_i16NodeIndex);
            if (pNode && (!pNode->m_Area.IsInside(vEnd) ||
                          !pService->IsPointInGridWalkable(point, m_PathFinding.m_BaseCharacter)))
            {
                CVector3 vFree;
                // The end has a node but lies outside its area or on a cell this enemy cannot
                // walk; the nearest free point of the same node is used instead.
                if (!pNode->m_Area.FindNearestPointFromObstacleBis(vEnd, vFree))
                {
                    return fail();
                }
                CKSrvCollision::GetGroundContact(m_GroundQuery, &ground, &vFree, 1);
                if (ground.m_i32State == CGroundContactDatasInOut::eStateNoGround)
                {
                    return fail();
                }
                vEnd = vFree;
            }
        }
        m_v3FlightEnd = vEnd;
    }
    // 2. Timing: at least 1 s, the apex at 0.4 of it.
    CVector3 const vEnd = m_v3FlightEnd;
    float const fSpeed = pCpnt->m_fThrowFlightSpeed;
    // The overshoot is added to the length again here: 10 units plus 2 at a speed of 8 give 1.5 s,
    // with the apex at 0.6 s.
    float T = fSpeed > 0.0f ? (e + KVec::Length(KVec::Sub(vEnd, S))) / fSpeed : 1.0f;
    // The negated test also replaces a time that is not a number.
    if (!(T >= 1.0f))
    {
        T = 1.0f;
    }
    float const Ta = 0.4f * T;
    if (m_fFlightSpeed == 0.0f && bNear && m_fFlightTime > 0.0f)
    {
        // The value 1 is a mark and not a speed: it stops the planning above, while the motion
        // comes from T.
        m_fFlightSpeed = 1.0f;
    }
    CVector3 const vThrowDir = GroundNormalised(KVec::Sub(vEnd, S));
    // 3. The landing test below the head.
    CVector3 vProbe = m_vPosition;
    HotSpotPosition(0, vProbe);
    float const fDrop = m_vPreviousPosition.y - m_vPosition.y;
    CGroundContactDatasIn query = m_GroundQuery;
    // The tolerance grows by the last drop in height, so a fast fall cannot slip past the ground
    // between two frames: a drop of 0.5 gives 0.7. It is set on a copy, so other queries keep
    // theirs.
    query.m_fFirstDepthTolerance = (fDrop > 0.0f ? fDrop : 0.0f) + 0.2f;
    CGroundContactDatasInOut ground;
    CKSrvCollision::GetGroundContact(query, &ground, &vProbe, 1);
    m_GroundQuery.m_fFirstDepthTolerance = 0.2f;
    if (ground.m_i32State == CGroundContactDatasInOut::eStateNoGround)
    {
        SetKilled(true);
        m_v3HitDir = CVector3(-vThrowDir.x, 0.0f, -vThrowDir.z);
        return true;
    }
    // Ground counts only after the apex; otherwise the ground at the start of the throw would end
    // the flight at once.
    bool bLand = kr5enemy::GroundReached(ground.m_i32State) && m_fFlightTime > Ta;
    if (!bLand)
    {
        // 4. The arc.
        m_fFlightTime += dt;
        float const t = m_fFlightTime;
        if (t <= T)
        {
            float const f = t / T;
            float const h = pCpnt->m_fThrowArcHeight;
            m_vPosition.x = S.x + (vEnd.x - S.x) * f;
            m_vPosition.z = S.z + (vEnd.z - S.z) * f;
            // Two half parabolas meet at the apex, h above the end. From y 0 to an end at y 1 with
            // h at 3, the apex is at 4. Halfway through the rise r is 0.5 and y is 3; halfway
            // through the fall y is 3.25.
            if (t < Ta)
            {
                float const r = (Ta - t) / Ta;
                m_vPosition.y = S.y + (vEnd.y + h - S.y) * (1.0f - r * r);
            }
            else
            {
                float const r = T > Ta ? (t - Ta) / (T - Ta) : 1.0f;
                m_vPosition.y = vEnd.y + h * (1.0f - r * r);
            }
            OrientUpAlong(KVec::Sub(m_vPosition, m_vPreviousPosition), CVector3(0.0f, -1.0f, 0.0f));
            return false;
        }
        // The time has run out without a landing. The ground is asked again under the body,
        // because the last answer was for the probe point.
        CKSrvCollision::GetGroundContact(query, &ground, &m_vPosition, 1);
    }
    // 5. Landing, facing the throw.
    if (ground.m_pMesh && ground.m_i32State != CGroundContactDatasInOut::eStateNoGround)
    {
        ground.ComputeWorldProjectionOnGround(m_vPosition);
    }
    else
    {
        m_vPosition = vEnd;
    }
    // A throw with no length on the ground has no heading, so the old yaw stays.
    if (vThrowDir.x != 0.0f || vThrowDir.z != 0.0f)
    {
        m_fYaw = Yaw(vThrowDir);
    }
    ApplyTransform();
    return true;
}

// Tells whether the squad place can be reached on foot through the graph from where the enemy is
// now.
bool CKHkR5Enemy::CanReturnToPos()
{
    CKSrvPathFinding* pService = PathFinding();
    if (!pService || pService->m_Graph.m_u32Count == 0)
    {
        return true;  // a level without a graph keeps its enemies
    }
    CPFPoint from{m_vPosition, m_PathFinding.m_CurrentPosition.m_i16NodeIndex};
    if (!pService->UpdateGraphNodeIndex(from))
    {
        return false;
    }
    // Kept whatever the answer about the way home, since the enemy may have been carried or thrown
    // into another node.
    m_PathFinding.m_CurrentPosition.m_i16NodeIndex = from.m_i16NodeIndex;
    CPFPoint home{m_SquadPlace.m_vTarget, -1};
    return pService->UpdateGraphNodeIndex(home) &&
           pService->IsPathWalkableInGraph(from, home, m_PathFinding.m_BaseCharacter);
}

void CKHkR5Enemy::ThrownReceptionMove(IKTime* a_pTime)
{
    // Bit 1 of the ground's property word (beside deadly and repulse), not a ground type.
    CGround* pGround = m_GroundContact.m_pMesh;
    // The ground kills only if the top of its box is higher than the enemy; one above it goes on
    // with the catch.
    if (pGround && (pGround->m_ui16SecondFlags & (1u << 1)) && pGround->m_oBBox.m_vMax.y > m_vPosition.y)
    {
        SetKilled(true);
        return;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    float fDuration = 0.0f;
    if (CanPlayAnim(15))
    {
        fDuration = m_pAnimationDictionary->m_ppAnimations[15] ? m_pAnimationDictionary->m_ppAnimations[15]->duration
                                                                : 0.0f;
    }
    if (!(fDuration > 0.0f))
    {
        return;  // a catch of no length slides nowhere
    }
    CVector3 const vForward = ForwardAxis();
    // The slide covers 2 units over the length of clip 15, so a clip of 0.5 s gives a speed of 4.
    // Any height that the forward axis adds is left to StickToGround.
    m_vPosition = KVec::AddScaled(m_vPosition, vForward, 2.0f / fDuration * dt);
    if (vForward.x != 0.0f || vForward.z != 0.0f)
    {
        m_fYaw = Yaw(CVector3(vForward.x, 0.0f, vForward.z));
    }
    StickToGround();
    ApplyTransform();
}

// ---- Thrown at a target or straight on ----

bool CKHkR5Enemy::FlyToTargetMove(IKTime* a_pTime)
{
    float const dt = kr5enemy::FrameDelta(a_pTime);
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    IKHook* pTarget = m_pThrowTarget;
    CSGLeaf* pLeaf = SceneLeaf();
    // The killed flag is read only after the kind test, because the bit has that meaning for an
    // enemy.
    if (pTarget && pTarget->IsKindOfClass(IKHkEnemy::c_uIdent) && (pTarget->m_u32Flags & eFlagKilled))
    {
        // The target died on the way: straight on, flat unless steep.
        m_pThrowTarget = nullptr;
        CVector3 vDir(0.0f, 1.0f, 0.0f);
        if (pLeaf)
        {
            LwV3d const& up = pLeaf->LocalMatrix().up;
            // The flight keeps the body's up axis on its direction, so this axis is the last
            // heading.
            vDir = CVector3(up.x, up.y, up.z);
        }
        float const fFlat = pCpnt ? std::sin(pCpnt->m_fFlatteningAngle) : 0.0f;
        // The sine of the angle is compared with the height part of the heading: at 30 degrees,
        // one whose y is under 0.5 is flattened. A heading straight up is never flattened, since a
        // sine does not exceed 1.
        if (fFlat > std::fabs(vDir.y))
        {
            vDir = GroundNormalised(vDir);
        }
        m_v3HitDir = vDir;
        return false;
    }
    if (!pTarget)
    {
        return false;
    }
    // The centre query: the point to fill, then the asker (a pit remembers the enemy on its way).
    struct SAimQuery
    {
        CVector3 m_vAim;
        IKHook* m_pAsker = nullptr;
    } query{CVector3(), this};
    static_assert(offsetof(SAimQuery, m_pAsker) == 16, "the asker at the query's third word");
    // An answer of 0 means the target filled in the aim. Otherwise its leaf's position serves, or
    // the query's vector if it has no leaf.
    CVector3 vAim = pTarget->MessageProc(0x0400, &query) == 0
                        ? query.m_vAim
                        : LeafWorldPosition(pTarget->GetSceneLeaf(), query.m_vAim);
    CVector3 const vDir = KVec::Normalized(KVec::Sub(vAim, m_vPosition));
    float const fSpeed = pCpnt ? pCpnt->m_fThrownSpeed : 0.0f;
    if (std::isnan(fSpeed))
    {
        return true;  // a speed that is not a number ends the flight as meeting the ground does
    }
    m_vPosition = KVec::AddScaled(m_vPosition, vDir, fSpeed * dt);
    if (TestGroundWhenFlying())
    {
        // Steps back to the last position, so the enemy does not end the flight inside what it
        // met.
        m_vPosition = m_vPreviousPosition;
        return true;
    }
    OrientUpAlong(vDir, CVector3(0.0f, -1.0f, 0.0f));
    if (m_u32Flags & eFlagPit)
    {
        // Gives the hop that opens the fall in GoingInPitMove: with its pull of 80 the rise lasts
        // about 0.31 s and gains about 3.9 units.
        m_vMotion = CVector3(0.0f, 25.0f, 0.0f);
        return true;
    }
    // Passed on a ground axis when the aim is now behind on it; an axis the
    // throw does not move along counts as passed.
    CVector3 const vLeft = KVec::Sub(vAim, m_vPosition);
    // The direction is aimed anew each frame, so a sign change means this step went past the aim:
    // 0.5 ahead on x with a step of 0.8 leaves -0.3.
    bool const bPassedX = vDir.x == 0.0f || (vLeft.x > 0.0f) != (vDir.x > 0.0f) || vLeft.x == 0.0f;
    bool const bPassedZ = vDir.z == 0.0f || (vLeft.z > 0.0f) != (vDir.z > 0.0f) || vLeft.z == 0.0f;
    if (!bPassedX || !bPassedZ)
    {
        return false;
    }
    // Only an enemy target ends the flight when reached. For another kind the pointer is dropped
    // and the last direction kept, which is what FlyWithDirMove needs to carry on.
    if (!pTarget->IsKindOfClass(CKHkEnemyTarget::c_uIdent))
    {
        m_pThrowTarget = nullptr;  // passed through: on along the last direction
        m_v3HitDir = vDir;
        return false;
    }
    return true;
}

// Flies in a straight line with no gravity; the end comes from the ground test or from a speed
// that is not a number.
bool CKHkR5Enemy::FlyWithDirMove(IKTime* a_pTime)
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    float const fSpeed = pCpnt ? pCpnt->m_fThrownSpeed : 0.0f;
    if (std::isnan(fSpeed))
    {
        return true;  // a speed that is not a number ends the flight as meeting the ground does
    }
    m_vPosition = KVec::AddScaled(m_vPosition, m_v3HitDir, fSpeed * kr5enemy::FrameDelta(a_pTime));
    if (TestGroundWhenFlying())
    {
        m_vPosition = m_vPreviousPosition;
        return true;
    }
    OrientUpAlong(m_v3HitDir, CVector3(0.0f, -1.0f, 0.0f));
    return false;
}

bool CKHkR5Enemy::TestGroundWhenFlying()
{
    // Outside the activation box the flight goes on as long as the enemy is drawn, so it does not
    // vanish in view.
    if (CKGrpFightZone* pZone = GetFightZone(); pZone && !InsideBox(pZone->m_ActivationBox, m_vPosition) && !IsDrawn())
    {
        return true;
    }
    // The answer goes into the member, so the contact found in flight remains there for later
    // readers.
    CKSrvCollision::GetGroundContact(m_GroundQuery, &m_GroundContact, &m_vPosition, 1);
    if (kr5enemy::GroundReached(m_GroundContact.m_i32State))
    {
        return true;
    }
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    if (!pCollision)
    {
        return false;
    }
    CLine line;
    line.m_vOrigin = m_vPreviousPosition;
    // The ground query looks at the new position alone. This line covers the way from the previous
    // one, so an edge crossed within the frame is met too.
    line.m_vDirection = KVec::Sub(m_vPosition, m_vPreviousPosition);
    float const fRadius = 0.3f * m_GroundQuery.m_fSecondDepthTolerance;
    int const iSlide = pCollision->SlideOnGroundEdges(line, fRadius, fRadius, m_Slide, nullptr, nullptr, true);
    // Answers 1 to 3 count as having met something; the others let the flight go on.
    return iSlide >= 1 && iSlide <= 3;
}

// ---- Dead: ejection and pit ----

bool CKHkR5Enemy::EjectMove(IKTime* a_pTime)
{
    if (!IsDrawn())
    {
        return true;  // unseen: gone at once
    }
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    float const dt = kr5enemy::FrameDelta(a_pTime);
    m_vMotion.y -= (pCpnt ? pCpnt->m_fEjectGravity : 0.0f) * dt;
    m_vPosition = KVec::AddScaled(m_vPosition, m_vMotion, dt);
    // The flight ends as soon as the motion turns downward, so the body bursts near the top of its
    // arc: 10 upward under a gravity of 20 lasts about half a second. Without a component the
    // gravity is zero, and ground or leaving the view ends it.
    if (m_vMotion.y < 0.0f)
    {
        PlayCrashFx();
        return true;
    }
    CKSrvCollision::GetGroundContact(m_GroundQuery, &m_GroundContact, &m_vPosition, 1);
    int32_t const iContact = m_GroundContact.m_i32State;
    // Having no ground below ends the ejection just as touching it does.
    if (kr5enemy::GroundReached(iContact) || iContact == CGroundContactDatasInOut::eStateNoGround)
    {
        PlayCrashFx();
        return true;
    }
    // The sign turns the body about its direction of flight, so a push from behind shows its other
    // side.
    float const fAt = (m_u32Flags & eFlagPushedFromBehind) ? -1.0f : 1.0f;
    OrientUpAlong(m_vMotion, CVector3(0.0f, fAt, 0.0f));
    return false;
}

bool CKHkR5Enemy::GoingInPitMove(IKTime* a_pTime)
{
    float const dt = kr5enemy::FrameDelta(a_pTime);
    // Without a target the fall heads for the world origin.
    CVector3 const P = LeafWorldPosition(m_pThrowTarget ? m_pThrowTarget->GetSceneLeaf() : nullptr, CVector3());
    // The two axes close in separately at up to 25 units a second, so the enemy is drawn over the
    // pit's centre while it falls.
    m_vPosition.x = Approach(m_vPosition.x, P.x, 25.0f * dt);
    m_vPosition.z = Approach(m_vPosition.z, P.z, 25.0f * dt);
    m_vMotion.y -= 80.0f * dt;
    m_vPosition.y += m_vMotion.y * dt;
    // The fall is over once the enemy is below the pit's own height.
    if (m_vPosition.y < P.y)
    {
        return true;
    }
    CSGLeaf* pLeaf = SceneLeaf();
    if (!pLeaf)
    {
        return false;
    }
    // The body rights itself, turning about its own right axis.
    LwMatrix const& local = pLeaf->LocalMatrix();
    CVector3 const vRight(local.right.x, local.right.y, local.right.z);
    CVector3 vUp(local.up.x, local.up.y, local.up.z);
    CVector3 const vToUp = KVec::Sub(CVector3(0.0f, 1.0f, 0.0f), vUp);
    float const fLeft = KVec::Length(vToUp);
    float const fStep = 25.0f * dt;
    // The tip of the up axis moves straight toward the vertical by up to 25 units a second, 0.4 in
    // a frame of 0.016 s. The result is normalised next, as this cuts inside the unit sphere.
    vUp = fLeft <= fStep ? CVector3(0.0f, 1.0f, 0.0f) : KVec::AddScaled(vUp, vToUp, fStep / fLeft);
    vUp = KVec::Normalized(vUp);
    CMatrix34 m(local);
    // If no frame can be built about the right axis, just the up axis is replaced and the others
    // stay as they were.
    if (!m.SetLocalUpWithRespectToRight(vUp, vRight))
    {
        m.up = LwV3d{vUp.x, vUp.y, vUp.z};
    }
    m.pos = LwV3d{m_vPosition.x, m_vPosition.y, m_vPosition.z};
    pLeaf->SetLocalMatrix(&m);
    return false;
}
