// The bomb: level data, the throw, flight and roll, bounces on the ground, on
// edges and on volumes, the fuse and the explosion.
#include "Commun/K/KProjectiles/CKBomb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KProjectiles/KProjectileCommon.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

using namespace kprojectiles;

K_REGISTER_CLASS(CKBomb, CKBomb::c_uClassType, CKBomb::c_uClassID, 1);

namespace
{
constexpr uint16_t c_u16BombHeroHit = 0x0C32;
// FireAt caps the speed it works out with this. FireFrom takes its speed as given.
constexpr float c_fBombMaxSpeed = 999.0f;
// Degrees in a radian: the roll is kept in radians and turned into degrees for LocalRotate.
constexpr float c_fBombDegrees = 57.29578f;

CKSrvCollision* BombCollision()
{
    // Null while there are no yellow pages, so callers test the result.
    return g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
}

void AddEffectPoint(CParticlesNodeFx* a_pEffect, CVector3 const& a_vPosition)
{
    if (a_pEffect)
    {
        a_pEffect->AddPointToList(&a_vPosition, nullptr);
        a_pEffect->ActivateEmitter(true);
    }
}
}  // namespace

CKBomb::CKBomb()
{
    m_GroundQuery.m_ui32IncludeMask = 1;
    m_GroundQuery.m_ui32ExcludeMask = 8;
}

void CKBomb::Destroy()
{
    IKProjectileType::Destroy();
    m_ui8ActiveCount = 0;
    m_pShadowCpnt = nullptr;
}

void CKBomb::FailLoadReferences()
{
    for (CParticlesNodeFx*& p : m_apEffects)
    {
        p = nullptr;
    }
}

// Leaves a type that fires nothing: with a capacity of 0, FireFrom and FireAt return at their
// first test and no record is reached.
void CKBomb::FailLoad()
{
    Destroy();
    FailLoadReferences();
    m_ui8Capacity = 0;
}

int CKBomb::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return IKProjectileType::Load(a_pFile, a_eType);
    }
    // Clears what an earlier load left, so a record that fails early does not keep old effects or
    // live bombs.
    Destroy();
    FailLoadReferences();
    if (IKProjectileType::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Held in a local and copied to the members only after the last read has succeeded. The order
    // in the file is gravity, restitution, drag, radius, trail speed, fuse time and two reserved
    // values.
    float afTuning[8] = {};
    bool bRead = KFileReadExact(a_pFile, afTuning, sizeof afTuning);
    for (unsigned i = 0; bRead && i < eEffectCount; ++i)
    {
        bRead = KReadTypedReference(a_pFile, m_apEffects[i], CParticlesNodeFx::c_uIdent);
    }
    // The chain stops at the first failure. The fit test stands before the allocation, so records
    // are made only for a capacity it has accepted.
    bRead = bRead && m_Explosion.Load(a_pFile, a_eType) == 1 &&
            KReadTypedReference(a_pFile, m_pShadowCpnt, CKShadowCpnt::c_uIdent) &&
            KReferencesFit(a_pFile, m_ui8Capacity) &&
            AllocateRecords<SRecord>(m_ppRecords, m_pRecordBuffer, m_ui8Capacity);
    for (unsigned i = 0; bRead && i < m_ui8Capacity; ++i)
    {
        SRecord& r = Record(uint8_t(i));
        bRead = KReadTypedReference(a_pFile, r.m_pNode, CSGBranch::c_uIdent);
        // Nodes stay hidden until LaunchRecord shows them.
        ShowNode(r.m_pNode, false);
    }
    if (!bRead || !KFileReadExact(a_pFile, &m_u32HitIndex, 4))
    {
        FailLoad();
        return 0;
    }
    m_fGravity = afTuning[0];
    m_fRestitution = afTuning[1];
    m_fDrag = afTuning[2];
    m_fTrailSpeed = afTuning[4];
    m_fFuseTime = afTuning[5];
    m_afReserved[0] = afTuning[6];
    m_afReserved[1] = afTuning[7];
    // Goes through the setter because the ground query's tolerances follow from the radius.
    SetRadius(afTuning[3]);
    return 1;
}

void CKBomb::SetRadius(float a_fRadius)
{
    m_fRadius = a_fRadius;
    RestoreGroundLimits();
}

// A radius of 0.5 gives tolerances of 0.5 and 1. One query serves all bombs of the type, so
// UpdateProjectileCollision, which widens it for a falling bomb, must come back here before the
// next bomb is tested.
void CKBomb::RestoreGroundLimits()
{
    m_GroundQuery.m_fFirstDepthTolerance = m_fRadius;
    m_GroundQuery.m_fSecondDepthTolerance = 2.0f * m_fRadius;
}

unsigned CKBomb::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    if (a_u16Message != c_u16BombHeroHit)
    {
        return 1;
    }
    AnswerHeroHit(a_pData, m_u32HitIndex);
    return 0;
}

// ---- Shadow ----------------------------------------------------------------------

void CKBomb::ActiveShadow(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    // The in-use mark makes a second call do nothing, and lets DesactiveShadow act only on a
    // shadow that was activated.
    if (!m_pShadowCpnt || r.m_Shadow.m_u8InUse)
    {
        return;
    }
    if (CKSrvShadow* pShadow = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr)
    {
        pShadow->ActiveShadowSpot(m_pShadowCpnt, r.m_pNode, &r.m_Shadow, false, nullptr, false);
    }
    // A starting value under no known ground: the bomb's own position and a vertical normal, until
    // UpdateShadow has a contact to use.
    r.m_Shadow.m_vPoint = r.m_vPosition;
    r.m_Shadow.m_vNormal = g_unitYVector;
    r.m_Shadow.m_u8InUse = 1;
}

void CKBomb::DesactiveShadow(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    if (!m_pShadowCpnt || !r.m_Shadow.m_u8InUse)
    {
        return;
    }
    if (CKSrvShadow* pShadow = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr)
    {
        pShadow->DesactiveShadowSpot(r.m_pNode, m_pShadowCpnt);
    }
    r.m_Shadow.m_u8InUse = 0;
}

void CKBomb::UpdateShadow(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    // The contact is the one left by the last ground query, or the blank one LaunchRecord sets
    // before the first.
    int32_t const iKind = r.m_Contact.m_i32State;
    if ((iKind == CGroundContactDatasInOut::eStateAbove || iKind == CGroundContactDatasInOut::eStateBelow) &&
        r.m_Contact.m_pMesh)
    {
        // Moving grounds (class id 19) answer in their own frame: both are brought into the world.
        r.m_Contact.ComputeWorldProjectionOnGround(r.m_Shadow.m_vPoint);
        r.m_Contact.ComputeWorldNormalOfGroundFace(r.m_Shadow.m_vNormal);
    }
    else if (iKind == CGroundContactDatasInOut::eStateDeepBelow || iKind == CGroundContactDatasInOut::eStateNoGround)
    {
        r.m_Shadow.m_vPoint = r.m_vPosition;
        r.m_Shadow.m_vNormal = g_unitYVector;
    }
    else
    {
        // The other cases, including a contact without a mesh, follow the bomb sideways only. The
        // height and the normal keep their last values.
        r.m_Shadow.m_vPoint.x = r.m_vPosition.x;
        r.m_Shadow.m_vPoint.z = r.m_vPosition.z;
    }
}

// ---- Firing ----------------------------------------------------------------------

void CKBomb::LaunchRecord(uint8_t a_u8Index, CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                          float a_fSpeed, IKSerializable* a_pOwner)
{
    SRecord& r = Record(a_u8Index);
    // Assigned rather than added, so a fuse lit during the record's earlier use is put out.
    r.m_u32Flags = c_u32Alive;
    r.m_fSpeed = a_fSpeed;
    r.m_vDirection = a_vDirection;
    r.m_fRoll = 0.0f;
    r.m_fFuse = 0.0f;
    r.m_Contact = CGroundContactDatasInOut();
    // With both positions equal the first ground test sees no fall, and its edge segment has no
    // length, until the bomb has moved.
    r.m_vPosition = r.m_vPreviousPosition = a_vPosition;
    ShowNode(r.m_pNode, true);
    if (r.m_pNode)
    {
        // ApplyTransform turns the node step by step from where it stands, so the rotation of an
        // earlier throw has to be cleared.
        r.m_pNode->SetLocalMatrixToIdentity();
        PlaceNode(r.m_pNode, a_vPosition);
    }
    ActiveShadow(a_u8Index);
    // KillProjectile and Explode give the volume back and null it, so a reused record usually asks
    // for a new one here.
    if (!r.m_pVolume)
    {
        CKSrvCollision* pCollision = BombCollision();
        r.m_pVolume = pCollision ? pCollision->GetProjectile() : nullptr;
        if (!r.m_pVolume)
        {
            return;  // flies without volume contacts
        }
    }
    FitVolumeUnderNode(r.m_pVolume, r.m_pNode, a_vPosition, a_pOwner);
    // The value field carries the radius's bits: the volume's readers take it as a float.
    std::memcpy(&r.m_pVolume->m_ui32CollisionValue, &m_fRadius, 4);
    r.m_pVolume->m_ui16BVProperties = 0;
    r.m_pVolume->m_ui8BVType = c_u8VolumeKind;
    r.m_pVolume->m_ui8BVFlags |= c_u8VolumeFlags;
}

void CKBomb::FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                      IKSerializable* a_pOwner, CMatrix34*)
{
    // A throw beyond the capacity is dropped. Live bombs fill the indices from 0 to the count less
    // one, so the count itself is the next free record.
    if (m_ui8ActiveCount >= m_ui8Capacity)
    {
        return;
    }
    LaunchRecord(m_ui8ActiveCount, a_v3Position, a_v3Direction, a_fSpeed, a_pOwner);
    ++m_ui8ActiveCount;
}

void CKBomb::FireAt(CVector3 const& a_v3Position, CVector3 const& a_v3Target, float a_fSpeed,
                    IKSerializable* a_pOwner, CVector3 const* a_pv3TargetVelocity, float a_fLead)
{
    if (m_ui8ActiveCount >= m_ui8Capacity)
    {
        return;
    }
    uint8_t const u8Index = m_ui8ActiveCount;
    // The forward direction only fills the record: both ways out of this method set the real
    // direction and speed.
    LaunchRecord(u8Index, a_v3Position, g_unitZVector, a_fSpeed, a_pOwner);
    ++m_ui8ActiveCount;
    SRecord& r = Record(u8Index);
    CVector3 vAim = a_v3Target;
    float const fToTarget = std::sqrt((a_v3Target.x - a_v3Position.x) * (a_v3Target.x - a_v3Position.x) +
                                      (a_v3Target.z - a_v3Position.z) * (a_v3Target.z - a_v3Position.z));
    if (a_pv3TargetVelocity && a_fSpeed > 0.0f)
    {
        // Leads the target by its velocity over the flight time. At a distance of 10 and a speed
        // of 5 the flight lasts 2, so a lead factor of 0.5 and a velocity of 3 move the aim by 3.
        // The time comes from the target's present place, not from the shifted one.
        vAim = Add(a_v3Target, Scale(*a_pv3TargetVelocity, fToTarget / a_fSpeed * a_fLead));
    }
    CVector3 const vH(vAim.x - a_v3Position.x, 0.0f, vAim.z - a_v3Position.z);
    float const fL = Length(vH);
    // A distance or a speed of 0 has no flight time: thrown straight up or down.
    if (fL <= 0.0f || a_fSpeed <= 0.0f)
    {
        r.m_vDirection = vAim.y - a_v3Position.y < 0.0f ? g_NegUnitYVector : g_unitYVector;
        r.m_fSpeed = a_fSpeed;
        return;
    }
    // The given speed is the horizontal one, so the flight lasts fL / a_fSpeed, and the vertical
    // speed is half the gravity times that time plus the height difference over it. With fL 10,
    // speed 5, gravity 10 and equal heights the time is 2 and the vertical speed 10: up 20, less
    // the 20 of gravity's pull, lands at the same height. Drag is not counted.
    CVector3 const v(vH.x / fL * a_fSpeed,
                     0.5f * m_fGravity * fL / a_fSpeed + (vAim.y - a_v3Position.y) * a_fSpeed / fL,
                     vH.z / fL * a_fSpeed);
    float const fLength = Length(v);
    // The horizontal part alone has the length a_fSpeed, which is above 0 here, so the division is
    // defined.
    r.m_vDirection = Scale(v, 1.0f / fLength);
    r.m_fSpeed = std::min(fLength, c_fBombMaxSpeed);
}

// ---- Flight and fuse ---------------------------------------------------------------

void CKBomb::UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime)
{
    SRecord& r = Record(a_u8Index);
    // Kept for ApplyTransform, which gets no time of its own.
    m_fLastDeltaTime = a_fDeltaTime;
    // A bomb at or below the rest speed gets neither gravity nor movement, so it stays where the
    // ground test laid it.
    if (r.m_fSpeed > c_fRestSpeed)
    {
        // Drag takes a share of the speed: 10 with a drag of 0.5 over 0.1 s becomes 9.5. Gravity
        // then pulls on the vertical part, and speed and direction are split again from the sum.
        r.m_fSpeed -= m_fDrag * r.m_fSpeed * a_fDeltaTime;
        CVector3 v = Scale(r.m_vDirection, r.m_fSpeed);
        v.y -= m_fGravity * a_fDeltaTime;
        r.m_vPreviousPosition = r.m_vPosition;
        r.m_vPosition = Add(r.m_vPosition, Scale(v, a_fDeltaTime));
        float const fLength = Length(v);
        r.m_fSpeed = fLength;
        r.m_vDirection = fLength > 0.0f ? Scale(v, 1.0f / fLength) : g_nullVector;
    }
    // A radius of 0 has no roll to divide out.
    r.m_fRoll = r.m_fSpeed > c_fRestSpeed ? (m_fRadius != 0.0f ? r.m_fSpeed * a_fDeltaTime / m_fRadius : 0.0f)
                                          : a_fDeltaTime;
    if (r.m_fSpeed > m_fTrailSpeed)
    {
        PlayTrailFX(a_u8Index);
    }
    UpdateShadow(a_u8Index);
    // The fuse does not run from the throw: a bounce or a volume contact lights it first.
    if (r.m_u32Flags & c_u32FuseLit)
    {
        UpdateBombTimer(a_u8Index, a_fDeltaTime);
    }
}

void CKBomb::PlayTrailFX(uint8_t a_u8Index)
{
    AddEffectPoint(m_apEffects[eTrail], Record(a_u8Index).m_vPosition);
}

void CKBomb::Explode(SRecord& a_r)
{
    IKSerializable* pOwner = nullptr;
    if (a_r.m_pVolume)
    {
        // The owner is read before the volume goes back, as the record keeps no copy. A bomb
        // without a volume explodes with a null owner.
        pOwner = a_r.m_pVolume->m_pOwner;
        ReturnVolume(a_r.m_pVolume);
        a_r.m_pVolume = nullptr;
    }
    // The record stays in the live range for now. IsProjectileNeedToBeKilled reports it, and
    // KillProjectile does the rest of the cleaning.
    a_r.m_u32Flags &= ~c_u32Alive;
    // The explosion starts at the bomb's lowest point, one radius below its centre.
    CVector3 const vAt(a_r.m_vPosition.x, a_r.m_vPosition.y - m_fRadius, a_r.m_vPosition.z);
    LaunchExplosion(&m_Explosion, this, pOwner, c_u8ExplosionOwnerType, c_u16ExplosionProperties, vAt);
}

void CKBomb::UpdateBombTimer(uint8_t a_u8Index, float a_fDeltaTime)
{
    SRecord& r = Record(a_u8Index);
    if (r.m_fFuse > m_fFuseTime)
    {
        Explode(r);
    }
    else
    {
        // Each quarter of the fuse has its own spark: with a fuse of 4 s they change past 1, 2 and
        // 3 s, and the bomb explodes once the count is above 4.
        ESpark const eSpark = r.m_fFuse > 0.75f * m_fFuseTime   ? eSparkLast
                              : r.m_fFuse > 0.5f * m_fFuseTime  ? eSparkThird
                              : r.m_fFuse > 0.25f * m_fFuseTime ? eSparkSecond
                                                                : eSparkFirst;
        AddEffectPoint(m_apEffects[eSpark], r.m_vPosition);
    }
    r.m_fFuse += a_fDeltaTime;
}

// ---- Contacts --------------------------------------------------------------------

void CKBomb::ComputeBoundingCollision(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    if (!r.m_pVolume)
    {
        return;
    }
    for (auto* p = static_cast<ICollision*>(r.m_pVolume->m_pCollisionResults); p; p = p->m_pNext)
    {
        if (!p->HasContactSet())
        {
            continue;
        }
        IKBoundingVolume const* pOther = p->GetBoundingVolume2();
        uint8_t const u8Kind = pOther ? pOther->m_ui8BVType : 0;
        if (u8Kind == 1 && (m_ui32Flags & c_u32FlagExplodeOnKind1))
        {
            Explode(r);
            // Must leave the loop at once: Explode has returned the volume whose results are being
            // walked.
            return;
        }
        // Only kinds 1 and 3 bounce the bomb. A contact without a second volume counts as kind 0
        // and is passed over, so pOther is not null below.
        if (u8Kind != 1 && u8Kind != 3)
        {
            continue;
        }
        r.m_u32Flags |= c_u32FuseLit;
        CVector3 const n = *p->GetNormale12();
        // The normal points from the bomb into the other volume, so the centre goes back one
        // radius from the contact. A contact at x = 5 with normal (1, 0, 0) and radius 0.5 puts it
        // at x = 4.5.
        r.m_vPosition = Sub(*p->GetWorldContactPoint(), Scale(n, m_fRadius));
        ResetVolumeMotion(r.m_pVolume, r.m_vPosition);
        // Worked out anew for each contact, since an earlier one in the list may have turned the
        // bomb.
        CVector3 const v = Scale(r.m_vDirection, r.m_fSpeed);
        float const fAlong = Dot(v, n);
        // The speed test lets a resting bomb through, so a hero who walks into it can still kick
        // it.
        if (fAlong < 0.0f && r.m_fSpeed >= c_fRestSpeed)
        {
            continue;  // already moving away from the contact
        }
        auto const* pHero = KReferenceOfKind<IKHkHero>(pOther->m_pOwner, IKHkHero::c_uIdent);
        if (pHero && pHero->ExtIsLeader())
        {
            // A slow bomb gets the full kick speed, a faster one bounces off the leader with its
            // speed times the restitution.
            r.m_fSpeed = r.m_fSpeed < c_fKickBelow ? c_fKickSpeed : r.m_fSpeed * m_fRestitution;
            // Away from the hero and upward: a normal of (1, 0, 0) gives (-1, 1, 0), a climb of 45
            // degrees.
            r.m_vDirection = NormalizedOrSelf(CVector3(-n.x, 1.0f - n.y, -n.z));
        }
        else
        {
            // A mirror reflection: velocity (3, -4, 0) against normal (1, 0, 0) has 3 along it and
            // becomes (-3, -4, 0). The length stays 5 and the restitution then scales it.
            CVector3 const vOut = Sub(v, Scale(n, 2.0f * fAlong));
            float const fLength = Length(vOut);
            r.m_vDirection = fLength > 0.0f ? Scale(vOut, 1.0f / fLength) : g_nullVector;
            r.m_fSpeed = fLength * m_fRestitution;
        }
    }
}

void CKBomb::UpdateProjectileCollision(uint8_t a_u8Index, float)
{
    SRecord& r = Record(a_u8Index);
    CVector3 const vLowest(r.m_vPosition.x, r.m_vPosition.y - m_fRadius, r.m_vPosition.z);
    float const fFall = r.m_vPreviousPosition.y - r.m_vPosition.y;
    // A fast fall can carry the bomb deep under the ground in one step. Widening both limits by
    // the fall keeps that a bounce rather than a lost bomb: radius 0.5 and a fall of 2 give 2.5
    // and 3.
    if (fFall > 0.0f)
    {
        m_GroundQuery.m_fFirstDepthTolerance += fFall;
        m_GroundQuery.m_fSecondDepthTolerance += fFall;
    }
    CKSrvCollision::GetGroundContact(m_GroundQuery, &r.m_Contact, &vLowest, 1);
    float const e = m_fRestitution;
    bool bBounced = false;
    int32_t const iKind = r.m_Contact.m_i32State;
    if (iKind == CGroundContactDatasInOut::eStateBelow)
    {
        CVector3 n = r.m_Contact.m_v3Normal;
        if (r.m_Contact.m_pMesh)
        {
            r.m_Contact.ComputeWorldNormalOfGroundFace(n);
        }
        if (r.m_fSpeed > c_fRestSpeed)
        {
            // n.y turns the vertical depth into one along the normal. On flat ground, with a
            // distance of 0.2 and a restitution of 0.5, the bomb rises by 0.3: 0.2 to reach the
            // surface and 0.1 of rebound.
            r.m_vPosition = Add(r.m_vPosition, Scale(n, (1.0f + e) * r.m_Contact.m_fDistance * n.y));
            // The part into the ground is turned round and scaled: (0.6, -0.8, 0) on flat ground
            // with restitution 0.5 becomes (0.6, 0.4, 0), then is normalized.
            r.m_vDirection = NormalizedOrSelf(Sub(r.m_vDirection, Scale(n, (1.0f + e) * Dot(r.m_vDirection, n))));
            bBounced = true;
        }
        else
        {
            // Too slow to bounce: the centre is set one radius above the ground point and the
            // speed to 0, which ends the movement in UpdateProjectilePosition. This does not count
            // as a bounce, so it lights no fuse.
            CVector3 vOn = r.m_vPosition;
            if (r.m_Contact.m_pMesh)
            {
                r.m_Contact.ComputeWorldProjectionOnGround(vOn);
            }
            r.m_vPosition = CVector3(vOn.x, vOn.y + m_fRadius, vOn.z);
            r.m_fSpeed = 0.0f;
        }
    }
    else if (iKind == CGroundContactDatasInOut::eStateDeepBelow || iKind == CGroundContactDatasInOut::eStateNoGround)
    {
        CKSrvCollision* pCollision = BombCollision();
        CLine segment;
        // No ground to stand on, so the path of the last step is tested against the ground's
        // edges, which act as walls.
        segment.m_vOrigin = r.m_vPreviousPosition;
        segment.m_vDirection = Sub(r.m_vPosition, r.m_vPreviousPosition);
        CGroundEdgeDatasOut edge;
        if (pCollision && pCollision->FindBestIntersectionWithGroundEdges(segment, m_fRadius, edge, false, nullptr, true))
        {
            float const fEdge = std::sqrt(edge.m_vEdgeVector.x * edge.m_vEdgeVector.x +
                                          edge.m_vEdgeVector.z * edge.m_vEdgeVector.z);
            float const ex = fEdge > 0.0f ? edge.m_vEdgeVector.x / fEdge : edge.m_vEdgeVector.x;
            float const ez = fEdge > 0.0f ? edge.m_vEdgeVector.z / fEdge : edge.m_vEdgeVector.z;
            // Horizontal and at right angles to the edge: an edge along x gives (0, 0, -1). A
            // vertical edge has no horizontal part, so the normal is null and the two lines below
            // change nothing.
            CVector3 const n(ez, 0.0f, -ex);
            CVector3 const vCross = Add(r.m_vPreviousPosition, Scale(segment.m_vDirection, edge.m_fT));
            // Mirrors the overshoot at the crossing, scaled by the restitution. With the edge
            // along x at z = 0, the bomb at z = 0.4 and a restitution of 0.5, it moves by 0.6 to z
            // = -0.2.
            r.m_vPosition = Add(r.m_vPosition, Scale(n, (1.0f + e) * Dot(Sub(vCross, r.m_vPosition), n)));
            r.m_vDirection = Sub(r.m_vDirection, Scale(n, (1.0f + e) * Dot(r.m_vDirection, n)));
            bBounced = true;
        }
        else
        {
            // Neither ground nor edge: the bomb is lost and goes without an explosion.
            r.m_u32Flags &= ~c_u32Alive;
        }
    }
    if (bBounced)
    {
        r.m_fSpeed *= e;
        r.m_u32Flags |= c_u32FuseLit;
    }
    RestoreGroundLimits();
}

// ---- Transform and death -----------------------------------------------------------

void CKBomb::ApplyTransform(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    CSGBranch* pNode = r.m_pNode;
    if (!pNode)
    {
        return;
    }
    if (r.m_fSpeed > c_fRestSpeed)
    {
        CVector3 const& d = r.m_vDirection;
        // The roll axis is horizontal and square to the movement: going along z turns about x. In
        // a nearly vertical flight the horizontal part is too small to give a steady axis, so x is
        // used.
        CVector3 const vAxis = std::fabs(d.y) > 0.99f ? g_unitXVector : NormalizedOrSelf(CVector3(d.z, 0.0f, -d.x));
        pNode->LocalRotate(vAxis, r.m_fRoll * c_fBombDegrees);
    }
    else
    {
        LwMatrix const& m = pNode->LocalMatrix();
        float const fStep = c_fRightingRate * m_fLastDeltaTime;
        float const afTarget[3] = {0.0f, 1.0f, 0.0f};
        // At rest the node is righted little by little: with a step of 0.1 an up of (0.5, 0.8, 0)
        // becomes (0.4, 0.9, 0). Moving each part by itself changes the length, hence the
        // normalizing below.
        float afUp[3] = {m.up.x, m.up.y, m.up.z};
        for (unsigned i = 0; i < 3; ++i)
        {
            // Toward the vertical without passing it.
            afUp[i] = afUp[i] < afTarget[i] ? std::min(afUp[i] + fStep, afTarget[i])
                                            : std::max(afUp[i] - fStep, afTarget[i]);
        }
        CVector3 const vUp = NormalizedOrSelf(CVector3(afUp[0], afUp[1], afUp[2]));
        CVector3 const vRight(m.right);
        pNode->SetLocalUpWithRespectToRight(vUp, vRight);
    }
    PlaceNode(pNode, r.m_vPosition);
}

bool CKBomb::IsProjectileNeedToBeKilled(uint8_t a_u8Index)
{
    return !(Record(a_u8Index).m_u32Flags & c_u32Alive);
}

void CKBomb::KillProjectile(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    r.m_u32Flags = 0;
    ShowNode(r.m_pNode, false);
    DesactiveShadow(a_u8Index);
    // Already null when the bomb has exploded, so the volume is not returned twice.
    if (r.m_pVolume)
    {
        ReturnVolume(r.m_pVolume);
        r.m_pVolume = nullptr;
    }
    // Last, because it puts another bomb at this index to keep the live ones together at the
    // front. The cleaning above has to reach this record first.
    SwapWithLastLive(m_ppRecords, m_ui8ActiveCount, a_u8Index);
}
