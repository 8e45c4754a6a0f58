// The ballistic projectile type: level data, firing, flight, ground and volume
// contacts, death and the node's transform.
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"

#include <algorithm>
#include <cmath>

#include "Commun/K/KProjectiles/KProjectileCommon.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

using namespace kprojectiles;

// Runs the ballistic projectiles of one type, all kept in a single array whose live records sit in
// front of m_ui8ActiveCount. Firing fills the record at that index and takes a collision volume
// for it. The position step must come before the ground step, which compares the new position with
// the previous one. Ground and volume contacts do not remove a projectile: they bounce it, stick
// it or clear its alive bit. IsProjectileNeedToBeKilled reads that bit with speed and age, and
// KillProjectile then ends the effects, tells the owner and gives the volume back. The effect
// nodes and the ground query are shared by all records of the type.
K_REGISTER_CLASS(CKProjectileTypeBallisticPFX, CKProjectileTypeBallisticPFX::c_uClassType,
                 CKProjectileTypeBallisticPFX::c_uClassID, 1);

namespace
{
constexpr float c_fTwoPi = 6.28318531f;
// Degrees in one radian. LocalRotate is given degrees, while the angles here are worked out in
// radians.
constexpr float c_fDegrees = 57.29578f;
constexpr uint16_t c_u16HeroHit = 0x0C32;

// Looked up at each use, and null while there are no yellow pages. Callers then go without a
// volume or without the edge test.
CKSrvCollision* BallisticCollision()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
}

// The record's trail entry; null past the trail's entries.
STrailNodeData* TrailEntry(CTrailNodeFx* a_pTrail, uint8_t a_u8Slot)
{
    // The trail is loaded apart from the records and may hold fewer entries than the type has
    // records, so the slot is checked against its count.
    if (!a_pTrail || !a_pTrail->m_ppTrails || a_u8Slot >= a_pTrail->m_ui32TrailCount)
    {
        return nullptr;
    }
    return a_pTrail->m_ppTrails[a_u8Slot];
}

void RestartTrail(CTrailNodeFx* a_pTrail, STrailNodeData* a_pEntry)
{
    // The counter has eight bits: 300 points are capped at 255, where a plain cast would wrap to
    // 44.
    a_pEntry->m_ui8FadeCounter = uint8_t(std::min<uint32_t>(a_pEntry->m_ui32PointsPerSide, 255));
    a_pTrail->ResetCtrlPtsToBonePosition(a_pEntry);
}
}  // namespace

CKProjectileTypeBallisticPFX::CKProjectileTypeBallisticPFX()
{
    // Starting masks only. UpdateProjectileCollision sets both again from the flags before each
    // ground step.
    m_GroundQuery.m_ui32IncludeMask = 1;
    m_GroundQuery.m_ui32ExcludeMask = 8;
}

// ---- Level data ------------------------------------------------------------------

void CKProjectileTypeBallisticPFX::ClearRecords()
{
    Destroy();
    // With no live record and the effect pointers null, a load that stops halfway leaves nothing
    // behind that firing or the effect methods could use. The effect objects themselves are not
    // deleted here.
    m_ui8ActiveCount = 0;
    m_pCollisionParticles = m_pFlightParticles = nullptr;
    m_pTrail = nullptr;
    m_pExplosion = nullptr;
    m_pShockWave = nullptr;
    m_pFireBall = nullptr;
}

// Only the level pass reads this type's own data; other passes go straight to the base. Old
// records are cleared first, so a second load starts from an empty type.
int CKProjectileTypeBallisticPFX::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return IKProjectileType::Load(a_pFile, a_eType);
    }
    ClearRecords();
    if (IKProjectileType::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    float afTuning[7] = {};
    // The || chain is also the file's field order: seven floats, six references, two bytes, one
    // byte. It stops at the first failure, so the records are allocated only after every read
    // before them has succeeded.
    if (!KFileReadExact(a_pFile, afTuning, sizeof afTuning) ||
        !KReadTypedReference(a_pFile, m_pCollisionParticles, CParticlesNodeFx::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pFlightParticles, CParticlesNodeFx::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pTrail, CTrailNodeFx::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pExplosion, CKExplosionFxData::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pShockWave, CKShockWaveFxData::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pFireBall, CKFireBallFxData::c_uIdent) ||
        !KFileReadExact(a_pFile, &m_u16CollisionProperties, 2) || !KFileReadExact(a_pFile, &m_u8CollisionKind, 1) ||
        !KReferencesFit(a_pFile, m_ui8Capacity) ||
        !AllocateRecords<SRecord>(m_ppRecords, m_pRecordBuffer, m_ui8Capacity))
    {
        ClearRecords();
        // A capacity of 0 makes both firing methods return at once, since 0 live records already
        // count as full.
        m_ui8Capacity = 0;
        return 0;
    }
    m_fGravity = afTuning[0];
    m_fRestitution = afTuning[1];
    m_fDrag = afTuning[2];
    m_fLifetime = afTuning[3];
    m_fEffectThreshold = afTuning[5];
    m_fTrailHalfHeight = afTuning[6];
    for (unsigned i = 0; i < m_ui8Capacity; ++i)
    {
        SRecord& r = Record(uint8_t(i));
        // The slot belongs to the record and not to its place in the array. Kills reorder the
        // array, and the slot keeps each record tied to its own trail entry.
        r.m_u8Slot = uint8_t(i);
        // A record without a node flies unseen: nothing hangs under it.
        if (!KReadTypedReference(a_pFile, r.m_pNode, CSGBranch::c_uIdent))
        {
            ClearRecords();
            m_ui8Capacity = 0;
            return 0;
        }
        ShowNode(r.m_pNode, false);
    }
    if (!KFileReadExact(a_pFile, &m_u32HitIndex, 4))
    {
        ClearRecords();
        m_ui8Capacity = 0;
        return 0;
    }
    // The radius goes through SetRadius because the depth tolerances of the ground query derive
    // from it.
    SetRadius(afTuning[4]);
    return 1;
}

// The active player, save slot and options passes stop after the base. In other passes the three
// effect data objects register themselves, and null ones are skipped.
int CKProjectileTypeBallisticPFX::RecursiveRegistration(ESerializationType a_eType)
{
    IKProjectileType::RecursiveRegistration(a_eType);
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return 1;
    }
    IKSerializable* const apData[3] = {m_pExplosion, m_pShockWave, m_pFireBall};
    for (IKSerializable* p : apData)
    {
        if (p)
        {
            p->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

// Use this instead of writing m_fRadius directly, or the ground query keeps tolerances for the old
// radius.
void CKProjectileTypeBallisticPFX::SetRadius(float a_fRadius)
{
    m_fRadius = a_fRadius;
    RestoreGroundLimits();
}

unsigned CKProjectileTypeBallisticPFX::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    if (a_u16Message != c_u16HeroHit)
    {
        return 1;
    }
    AnswerHeroHit(a_pData, m_u32HitIndex);
    return 0;
}

// ---- Firing ----------------------------------------------------------------------

void CKProjectileTypeBallisticPFX::FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction,
                                            float a_fSpeed, IKSerializable* a_pOwner, CMatrix34* a_pOrientation)
{
    // Live records fill the indices below m_ui8ActiveCount, so that index is the next free one. A
    // full type drops the shot without telling the owner.
    if (m_ui8ActiveCount >= m_ui8Capacity)
    {
        return;
    }
    InitProjectileBallisticFireFrom(m_ui8ActiveCount, a_v3Position, a_v3Direction, a_fSpeed, a_pOwner,
                                    a_pOrientation);
    ++m_ui8ActiveCount;
}

void CKProjectileTypeBallisticPFX::FireAt(CVector3 const& a_v3Position, CVector3 const& a_v3Target, float a_fSpeed,
                                          IKSerializable* a_pOwner, CVector3 const*, float)
{
    if (m_ui8ActiveCount >= m_ui8Capacity)
    {
        return;
    }
    InitProjectileBallisticFireAt(m_ui8ActiveCount, a_v3Position, a_v3Target, a_fSpeed, a_pOwner);
    ++m_ui8ActiveCount;
}

// Resets everything a former flight left in the record, then starts node, fireball, trail and
// volume. The count is raised by the caller, so this method can run on a record that is not yet
// live.
void CKProjectileTypeBallisticPFX::InitProjectileBallisticFireFrom(uint8_t a_u8Index, CVector3 const& a_vPosition,
                                                                   CVector3 const& a_vDirection, float a_fSpeed,
                                                                   IKSerializable* a_pOwner,
                                                                   CMatrix34* a_pOrientation)
{
    SRecord& r = Record(a_u8Index);
    r.m_u8State = eStateAlive;
    r.m_fSpeed = a_fSpeed;
    r.m_fAge = 0.0f;
    r.m_Contact = CGroundContactDatasInOut();
    // Both positions start equal, so the record shows no fall and no path until its first move.
    r.m_vPosition = r.m_vPreviousPosition = a_vPosition;
    r.m_vDirection = a_vDirection;
    r.m_pFireBall = nullptr;

    if (r.m_pNode)
    {
        r.m_pNode->SetLocalMatrixToIdentity();
        ShowNode(r.m_pNode, true);
        if (a_pOrientation)
        {
            r.m_pNode->SetLocalMatrix(a_pOrientation);
        }
        // The position is set after the orientation, because setting the whole local matrix would
        // replace it.
        PlaceNode(r.m_pNode, a_vPosition);
        if (m_ui32Flags & eFlagTumble)
        {
            CVector3 const aAxes[3] = {g_unitXVector, g_unitYVector, g_unitZVector};
            for (CVector3 const& vAxis : aAxes)
            {
                // Gives a random start attitude: the low 16 bits of the random number map to 0 up
                // to a full turn, so 32768 gives about half a turn. The angle is passed in radians
                // here, unlike the degrees given to LocalRotate.
                RotateNodeLocally(r.m_pNode, vAxis, float(KRand() & 0xFFFF) / 65535.0f * c_fTwoPi);
            }
        }
    }
    if (m_ui32Flags & eFlagFireBall)
    {
        r.m_pFireBall = StartFireBall(m_pFireBall, this, r.m_pNode, r.m_vDirection);
    }
    if (m_ui32Flags & eFlagTrail)
    {
        if (STrailNodeData* pEntry = TrailEntry(m_pTrail, r.m_u8Slot))
        {
            // An entry still emitting from an earlier flight is stopped and restarted before it is
            // used again.
            if (pEntry->m_ui8Flags & CTrailNodeFx::c_u8Emitting)
            {
                pEntry->m_ui8Flags &= uint8_t(~CTrailNodeFx::c_u8Emitting);
                RestartTrail(m_pTrail, pEntry);
            }
            // The ribbon's two end points must move to the new position before the restart below,
            // or it would begin with the ends of the last flight.
            PlayTrailNodeFX(a_u8Index);
            pEntry->m_ui8Flags |= CTrailNodeFx::c_u8Emitting;
            RestartTrail(m_pTrail, pEntry);
        }
    }
    ApplyTransform(a_u8Index);

    CKSrvCollision* pCollision = BallisticCollision();
    // KillBallistic gives the volume back and clears the pointer, so a fresh shot normally asks
    // the service for one here.
    if (!r.m_pVolume)
    {
        r.m_pVolume = pCollision ? pCollision->GetProjectile() : nullptr;
        if (!r.m_pVolume)
        {
            return;  // flies without a volume
        }
    }
    // The record has no owner field of its own: the owner is reached through the volume. A
    // projectile without a volume therefore sends no messages and launches no explosion or shock
    // wave at death.
    FitVolumeUnderNode(r.m_pVolume, r.m_pNode, r.m_vPosition, a_pOwner);
    r.m_pVolume->m_fRadius = m_fRadius;
    r.m_pVolume->m_ui8BVType = m_u8CollisionKind;
    r.m_pVolume->m_ui16BVProperties = m_u16CollisionProperties;
    r.m_pVolume->m_ui8BVFlags |= c_u8VolumeFlags;
}

void CKProjectileTypeBallisticPFX::InitProjectileBallisticFireAt(uint8_t a_u8Index, CVector3 const& a_vPosition,
                                                                 CVector3 const& a_vTarget, float a_fSpeed,
                                                                 IKSerializable* a_pOwner)
{
    // The shared setup comes first, with straight up as a stand-by direction, because it writes
    // the direction and speed that are replaced below.
    InitProjectileBallisticFireFrom(a_u8Index, a_vPosition, g_unitYVector, a_fSpeed, a_pOwner, nullptr);
    SRecord& r = Record(a_u8Index);
    CVector3 const d = Sub(a_vTarget, a_vPosition);
    float const fH = std::sqrt(d.x * d.x + d.z * d.z);
    // A speed of 0 or less has no flight time to divide by: the vertical rule.
    if (fH > 0.0f && a_fSpeed > 0.0f)
    {
        // a_fSpeed is the horizontal speed, so the flight lasts T = fH / a_fSpeed and the climb
        // must be d.y / T + gravity * T / 2. With speed 10, gravity 10 and a level target 20 away,
        // T is 2 and the climb is 10, giving a launch speed of about 14.1.
        CVector3 const v(a_fSpeed * d.x / fH, d.y * a_fSpeed / fH + 0.5f * m_fGravity * fH / a_fSpeed,
                         a_fSpeed * d.z / fH);
        float const fLength = Length(v);
        r.m_vDirection = Scale(v, 1.0f / fLength);
        r.m_fSpeed = std::min(fLength, c_fMaxSpeed);  // the direction stays: the shot falls short
    }
    else
    {
        r.m_vDirection = d.y < 0.0f ? g_NegUnitYVector : g_unitYVector;
        r.m_fSpeed = a_fSpeed;
    }
}

// ---- Flight ----------------------------------------------------------------------

void CKProjectileTypeBallisticPFX::FlyBallistic(SRecord& a_r, float a_fDeltaTime)
{
    // Drag takes a share of the speed: 10 with drag 0.1 over 0.1 s becomes 9.9. Gravity is then
    // applied to the velocity before the move, so the move already uses the new velocity.
    a_r.m_fSpeed -= m_fDrag * a_r.m_fSpeed * a_fDeltaTime;
    CVector3 v = Scale(a_r.m_vDirection, a_r.m_fSpeed);
    v.y -= m_fGravity * a_fDeltaTime;
    // The previous position is needed later: the ground step measures the fall from it, builds the
    // edge test from it and puts a dying projectile back on it.
    a_r.m_vPreviousPosition = a_r.m_vPosition;
    a_r.m_vPosition = Add(a_r.m_vPosition, Scale(v, a_fDeltaTime));
    float const fLength = Length(v);
    a_r.m_fSpeed = fLength;
    // A velocity of zero gives a null direction instead of a division by zero. Gravity is added to
    // the velocity itself, so the next step can still start a fall.
    a_r.m_vDirection = fLength > 0.0f ? Scale(v, 1.0f / fLength) : g_nullVector;
}

void CKProjectileTypeBallisticPFX::PlayFlightEffects(uint8_t a_u8Index)
{
    if ((m_ui32Flags & eFlagFlightFx) && Record(a_u8Index).m_fSpeed > m_fEffectThreshold)
    {
        PlayTrailFX(a_u8Index);
    }
    if (m_ui32Flags & eFlagTrail)
    {
        PlayTrailNodeFX(a_u8Index);
    }
}

void CKProjectileTypeBallisticPFX::UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime)
{
    SRecord& r = Record(a_u8Index);
    // A stuck projectile neither moves nor plays flight effects, but it keeps ageing, so
    // eFlagDieOld can still remove it.
    if (!(r.m_u8State & eStateStuck))
    {
        FlyBallistic(r, a_fDeltaTime);
        PlayFlightEffects(a_u8Index);
    }
    r.m_fAge += a_fDeltaTime;
}

// ---- Effects ---------------------------------------------------------------------

void CKProjectileTypeBallisticPFX::PlayCollisionFX(uint8_t a_u8Index)
{
    if (!m_pCollisionParticles)
    {
        return;
    }
    // One emitter serves all records of the type, so each contact adds its own point to the list
    // instead of moving the emitter.
    m_pCollisionParticles->AddPointToList(&Record(a_u8Index).m_vPosition, nullptr);
    m_pCollisionParticles->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    m_pCollisionParticles->ActivateEmitter(true);
}

void CKProjectileTypeBallisticPFX::PlayTrailFX(uint8_t a_u8Index)
{
    if (!m_pFlightParticles)
    {
        return;
    }
    m_pFlightParticles->AddPointToList(&Record(a_u8Index).m_vPosition, nullptr);
    m_pFlightParticles->ActivateEmitter(true);
}

void CKProjectileTypeBallisticPFX::PlayTrailNodeFX(uint8_t a_u8Index)
{
    SRecord const& r = Record(a_u8Index);
    if (STrailNodeData* pEntry = TrailEntry(m_pTrail, r.m_u8Slot))
    {
        // The ribbon is an upright strip around the centre: at height 2 with a half height of 0.5
        // it spans 1.5 to 2.5.
        pEntry->m_vFixedA = CVector3(r.m_vPosition.x, r.m_vPosition.y - m_fTrailHalfHeight, r.m_vPosition.z);
        pEntry->m_vFixedB = CVector3(r.m_vPosition.x, r.m_vPosition.y + m_fTrailHalfHeight, r.m_vPosition.z);
    }
}

void CKProjectileTypeBallisticPFX::PlayCollisionIfFast(uint8_t a_u8Index)
{
    // Tests the speed held at the time of the call. After a bounce that is the reduced speed, so a
    // hard hit with low restitution may stay silent.
    if ((m_ui32Flags & eFlagCollisionFx) && Record(a_u8Index).m_fSpeed > m_fEffectThreshold)
    {
        PlayCollisionFX(a_u8Index);
    }
}

void CKProjectileTypeBallisticPFX::Tell(SRecord const& a_r, uint16_t a_u16Message, void* a_pData)
{
    // Both the volume and its owner may be null, in which case the message is dropped. Call this
    // before ReturnVolume.
    if (a_r.m_pVolume && a_r.m_pVolume->m_pOwner)
    {
        a_r.m_pVolume->m_pOwner->MessageProc(a_u16Message, a_pData);
    }
}

// ---- Ground ----------------------------------------------------------------------

void CKProjectileTypeBallisticPFX::RestoreGroundLimits()
{
    m_GroundQuery.m_fFirstDepthTolerance = m_fRadius;
    m_GroundQuery.m_fSecondDepthTolerance = 2.0f * m_fRadius;
}

void CKProjectileTypeBallisticPFX::QueryGround(SRecord& a_r)
{
    // The query starts from the lowest point of the sphere, not its centre.
    CVector3 const vLowest(a_r.m_vPosition.x, a_r.m_vPosition.y - m_fRadius, a_r.m_vPosition.z);
    float const fDrop = a_r.m_vPreviousPosition.y - a_r.m_vPosition.y;
    if (fDrop > 0.0f)
    {
        // A fast fall can carry the sphere far below the ground in one step, so the fall is added
        // to both tolerances. With radius 0.5 and a fall of 0.3 they become 0.8 and 1.3. A rising
        // or level move leaves them as they are and relies on RestoreGroundLimits having run after
        // the previous record.
        m_GroundQuery.m_fFirstDepthTolerance = m_fRadius + fDrop;
        m_GroundQuery.m_fSecondDepthTolerance = 2.0f * m_fRadius + fDrop;
    }
    CKSrvCollision::GetGroundContact(m_GroundQuery, &a_r.m_Contact, &vLowest, 1);
}

bool CKProjectileTypeBallisticPFX::MeetGroundEdge(SRecord const& a_r, float& a_rfT, CVector3& a_rvEdge)
{
    CKSrvCollision* pCollision = BallisticCollision();
    if (!pCollision)
    {
        return false;
    }
    CLine segment;
    segment.m_vOrigin = a_r.m_vPreviousPosition;
    // The direction is the whole move, not a unit vector, so m_fT is a fraction of the move; the
    // edge bounce uses it that way to find the crossing point.
    segment.m_vDirection = Sub(a_r.m_vPosition, a_r.m_vPreviousPosition);
    CGroundEdgeDatasOut edge;
    if (!pCollision->FindBestIntersectionWithGroundEdges(segment, m_fRadius, edge, false, nullptr, true))
    {
        return false;
    }
    a_rfT = edge.m_fT;
    a_rvEdge = edge.m_vEdgeVector;
    return true;
}

void CKProjectileTypeBallisticPFX::ReflectOff(SRecord& a_r, CVector3 const& a_vNormal, float a_fDepth)
{
    float const e = m_fRestitution;
    // Moves the sphere out by the depth and then on by the restitution's share: a depth of 0.2
    // with e = 0.5 shifts it 0.3 along the normal.
    a_r.m_vPosition = Add(a_r.m_vPosition, Scale(a_vNormal, a_fDepth * (1.0f + e)));
    float const d = Dot(a_r.m_vDirection, a_vNormal);
    // Not renormalised: the normal part is reversed and scaled by e.
    a_r.m_vDirection = Sub(a_r.m_vDirection, Scale(a_vNormal, (1.0f + e) * d));
    // Only the part of the speed that runs into the surface is damped. With e = 0.5, speed 10 and
    // direction (0.6, -0.8, 0) on level ground, the direction becomes (0.6, 0.4, 0) and the speed
    // 6. FlyBallistic makes the direction a unit vector again at the next step.
    a_r.m_fSpeed -= (1.0f - e) * std::fabs(d) * a_r.m_fSpeed;
}

void CKProjectileTypeBallisticPFX::UpdateProjectileCollision(uint8_t a_u8Index, float)
{
    m_GroundQuery.m_ui32IncludeMask = 1;
    m_GroundQuery.m_ui32ExcludeMask = (m_ui32Flags & eFlagNoExcludedGround) ? 0 : 8;
    // Bounce is tested first, so it wins when eFlagStick is set as well. With neither flag a
    // ground contact is deadly.
    if (m_ui32Flags & eFlagBounce)
    {
        UpdateCollisionWithBounce(a_u8Index);
    }
    else if (m_ui32Flags & eFlagStick)
    {
        UpdateCollisionWithPutUp(a_u8Index);
    }
    else
    {
        UpdateCollision(a_u8Index);
    }
    // The query is shared by all records, so the widened tolerances must not reach the next one.
    RestoreGroundLimits();
}

void CKProjectileTypeBallisticPFX::UpdateCollision(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    QueryGround(r);
    int32_t const iKind = r.m_Contact.m_i32State;
    if (iKind == CGroundContactDatasInOut::eStateBelow || iKind == CGroundContactDatasInOut::eStateDeepBelow)
    {
        // Only marks the projectile as dead. It stays in the array until KillProjectile, and
        // stepping back keeps its last effects and messages at the point before the impact.
        r.m_u8State &= uint8_t(~eStateAlive);
        r.m_vPosition = r.m_vPreviousPosition;
        PlayCollisionIfFast(a_u8Index);
        // The wave's point is projected onto the ground face, which needs the contact's mesh.
        if ((m_ui32Flags & eFlagWaveAtImpact) && r.m_Contact.m_pMesh)
        {
            CVector3 vPoint;
            r.m_Contact.ComputeWorldProjectionOnGround(vPoint);
            LaunchShockWave(m_pShockWave, this, r.m_pVolume ? r.m_pVolume->m_pOwner : nullptr, m_u8CollisionKind,
                            m_u16CollisionProperties, vPoint);
        }
    }
    else if (iKind == CGroundContactDatasInOut::eStateNoGround)
    {
        // With no ground under the sphere it may have crossed the border of the ground during the
        // move, so the path is tested against the ground edges. Meeting one kills like an impact
        // but launches no wave.
        float t = 0.0f;
        CVector3 vEdge;
        if (MeetGroundEdge(r, t, vEdge))
        {
            r.m_u8State &= uint8_t(~eStateAlive);
            r.m_vPosition = r.m_vPreviousPosition;
            PlayCollisionIfFast(a_u8Index);
        }
    }
}

void CKProjectileTypeBallisticPFX::UpdateCollisionWithBounce(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    QueryGround(r);
    IKSerializable* const pOwner = r.m_pVolume ? r.m_pVolume->m_pOwner : nullptr;
    int32_t const iKind = r.m_Contact.m_i32State;
    if (iKind == CGroundContactDatasInOut::eStateBelow)
    {
        CVector3 n = r.m_Contact.m_v3Normal;
        if (r.m_Contact.m_pMesh)
        {
            r.m_Contact.ComputeWorldNormalOfGroundFace(n);
        }
        // The distance is treated as vertical, and n.y turns it into depth along the normal: 0.5
        // on a slope with n.y = 0.8 gives 0.4.
        ReflectOff(r, n, r.m_Contact.m_fDistance * n.y);
        Tell(r, eMsgBounced, &r.m_vPosition);
        PlayCollisionIfFast(a_u8Index);
        if ((m_ui32Flags & eFlagWaveAtImpact) && r.m_Contact.m_pMesh)
        {
            CVector3 vPoint;
            r.m_Contact.ComputeWorldProjectionOnGround(vPoint);
            LaunchShockWave(m_pShockWave, this, pOwner, m_u8CollisionKind, m_u16CollisionProperties, vPoint);
        }
    }
    else if (iKind == CGroundContactDatasInOut::eStateDeepBelow || iKind == CGroundContactDatasInOut::eStateNoGround)
    {
        float t = 0.0f;
        CVector3 vEdge;
        if (!MeetGroundEdge(r, t, vEdge))
        {
            return;
        }
        float const fEdge = std::sqrt(vEdge.x * vEdge.x + vEdge.z * vEdge.z);
        float const ex = fEdge > 0.0f ? vEdge.x / fEdge : vEdge.x;
        float const ez = fEdge > 0.0f ? vEdge.z / fEdge : vEdge.z;
        // The horizontal normal of the edge: an edge along z gives (1, 0, 0). It may point to
        // either side, since the depth and the dot product in ReflectOff change sign with it and
        // the result stays the same. An edge without horizontal extent gives a zero normal, which
        // leaves the flight unchanged.
        CVector3 const n(ez, 0.0f, -ex);
        CVector3 const vCross =
            Add(r.m_vPreviousPosition, Scale(Sub(r.m_vPosition, r.m_vPreviousPosition), t));
        // The depth reaches from the end of the move back to the crossing. Moving from x = 0 to 1
        // with t = 0.25 gives -0.75; with e = 0.5 the sphere ends at -0.125, mirrored and damped
        // about the crossing at 0.25.
        ReflectOff(r, n, Dot(Sub(vCross, r.m_vPosition), n));
        PlayCollisionIfFast(a_u8Index);
        if (m_ui32Flags & eFlagWaveAtImpact)
        {
            LaunchShockWave(m_pShockWave, this, pOwner, m_u8CollisionKind, m_u16CollisionProperties, r.m_vPosition);
        }
        Tell(r, eMsgBounced, &r.m_vPosition);
    }
}

void CKProjectileTypeBallisticPFX::UpdateCollisionWithPutUp(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    // A stuck projectile has already sent its message and played its effects, so it is not tested
    // again.
    if (r.m_u8State & eStateStuck)
    {
        return;
    }
    QueryGround(r);
    int32_t const iKind = r.m_Contact.m_i32State;
    if (iKind == CGroundContactDatasInOut::eStateAbove)
    {
        return;
    }
    // Kept because the speed is zeroed next. PlayCollisionIfFast would read 0, so the threshold is
    // tested against this value below.
    float const fImpactSpeed = r.m_fSpeed;
    r.m_fSpeed = 0.0f;
    r.m_u8State |= eStateStuck;
    if (r.m_pVolume)
    {
        // Takes the resting projectile's volume out of collision. The bit is part of
        // c_u8VolumeFlags, so the next firing sets it again on the volume it uses.
        r.m_pVolume->m_ui8BVFlags &= uint8_t(~c_u8VolumeCollides);
    }
    Tell(r, eMsgStuck, &r.m_vPosition);
    if ((m_ui32Flags & eFlagCollisionFx) && fImpactSpeed > m_fEffectThreshold)
    {
        PlayCollisionFX(a_u8Index);
    }
    if (m_ui32Flags & eFlagWaveAtImpact)
    {
        CVector3 vPoint = r.m_vPosition;
        if (iKind == CGroundContactDatasInOut::eStateBelow && r.m_Contact.m_pMesh)
        {
            r.m_Contact.ComputeWorldProjectionOnGround(vPoint);
        }
        LaunchShockWave(m_pShockWave, this, r.m_pVolume ? r.m_pVolume->m_pOwner : nullptr, m_u8CollisionKind,
                        m_u16CollisionProperties, vPoint);
    }
}

// ---- Volumes ---------------------------------------------------------------------

void CKProjectileTypeBallisticPFX::ComputeBoundingCollision(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    if (!r.m_pVolume || (m_ui32Flags & eFlagIgnoreVolumes))
    {
        return;
    }
    // Every contact in the list is handled in turn, and each bounce starts from the velocity the
    // one before it left.
    for (auto* p = static_cast<ICollision*>(r.m_pVolume->m_pCollisionResults); p; p = p->m_pNext)
    {
        if (!p->HasContactSet())
        {
            continue;
        }
        if (m_ui32Flags & eFlagBounce)
        {
            CVector3 const v = Scale(r.m_vDirection, r.m_fSpeed);
            CVector3 const n = *p->GetNormale12();
            float const fAlong = Dot(v, n);
            // The normal points from the projectile into the other volume, so a value of 0 or less
            // means it is already moving away. Skipping such contacts keeps one hit from being
            // reflected back again.
            if (fAlong <= 0.0f)
            {
                continue;
            }
            // Sets the centre one radius back from the contact point, then restarts the volume's
            // motion there so that it does not sweep across the correction.
            r.m_vPosition = Sub(*p->GetWorldContactPoint(), Scale(n, m_fRadius));
            ResetVolumeMotion(r.m_pVolume, r.m_vPosition);
            // Mirrors the velocity: (3, -4, 0) against n = (0, -1, 0) has fAlong 4 and leaves as
            // (3, 4, 0). Restitution then scales the whole speed, 5 to 2.5 at 0.5, not just the
            // normal part as in ReflectOff.
            CVector3 const vOut = Sub(v, Scale(n, 2.0f * fAlong));
            float const fLength = Length(vOut);
            r.m_vDirection = fLength > 0.0f ? Scale(vOut, 1.0f / fLength) : g_nullVector;
            r.m_fSpeed = fLength * m_fRestitution;
            PlayCollisionIfFast(a_u8Index);
            continue;
        }
        IKBoundingVolume const* pOther = p->GetBoundingVolume2();
        uint8_t const u8Kind = pOther ? pOther->m_ui8BVType : 0;
        // Each kind of volume has its own flag, and the flags are not in the order of the kinds. A
        // missing volume counts as kind 0, which kills nothing.
        bool const bDies = (u8Kind == 1 && (m_ui32Flags & eFlagDieOnKind1)) ||
                           (u8Kind == 3 && (m_ui32Flags & eFlagDieOnKind3)) ||
                           (u8Kind == 2 && (m_ui32Flags & eFlagDieOnKind2));
        if (bDies)
        {
            r.m_u8State &= uint8_t(~eStateAlive);
            PlayCollisionIfFast(a_u8Index);
        }
    }
}

// ---- Death -----------------------------------------------------------------------

bool CKProjectileTypeBallisticPFX::IsProjectileNeedToBeKilled(uint8_t a_u8Index)
{
    SRecord const& r = Record(a_u8Index);
    // A stuck projectile stays alive but has speed 0, so eFlagDieSlow removes it at the next test;
    // without that flag only its age can end it, if eFlagDieOld is set.
    return !(r.m_u8State & eStateAlive) || ((m_ui32Flags & eFlagDieSlow) && r.m_fSpeed < c_fSlowSpeed) ||
           ((m_ui32Flags & eFlagDieOld) && r.m_fAge > m_fLifetime);
}

void CKProjectileTypeBallisticPFX::KillProjectile(uint8_t a_u8Index)
{
    KillBallistic(a_u8Index);
}

void CKProjectileTypeBallisticPFX::KillBallistic(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    r.m_u8State = 0;
    ShowNode(r.m_pNode, false);
    if (m_ui32Flags & eFlagTrail)
    {
        STrailNodeData* pEntry = TrailEntry(m_pTrail, r.m_u8Slot);
        // The entry is found by the record's slot, not by a_u8Index, which earlier kills may have
        // changed.
        if (pEntry && (pEntry->m_ui8Flags & CTrailNodeFx::c_u8Emitting))
        {
            pEntry->m_ui8Flags &= uint8_t(~CTrailNodeFx::c_u8Emitting);
            RestartTrail(m_pTrail, pEntry);
        }
    }
    if ((m_ui32Flags & eFlagFireBall) && r.m_pFireBall)
    {
        r.m_pFireBall->StartFadeOff(this);
        r.m_pFireBall->UnLockFx(this);
        r.m_pFireBall = nullptr;
    }
    if (r.m_pVolume)
    {
        // The owner is known only through the volume, so the explosion, the wave and the death
        // message must all come before the volume is returned.
        IKSerializable* const pOwner = r.m_pVolume->m_pOwner;
        if (m_ui32Flags & eFlagExplodeAtDeath)
        {
            LaunchExplosion(m_pExplosion, this, pOwner, m_u8CollisionKind, m_u16CollisionProperties, r.m_vPosition);
        }
        if (m_ui32Flags & eFlagWaveAtDeath)
        {
            LaunchShockWave(m_pShockWave, this, pOwner, m_u8CollisionKind, m_u16CollisionProperties, r.m_vPosition);
        }
        Tell(r, eMsgDied, &r.m_vPosition);
        ReturnVolume(r.m_pVolume);
        r.m_pVolume = nullptr;
    }
    // Must come last, since it changes which record a_u8Index refers to. It keeps the live records
    // packed at the front, as the firing methods expect; a caller looping over indices must allow
    // for another record now standing at this one.
    SwapWithLastLive(m_ppRecords, m_ui8ActiveCount, a_u8Index);
}

// ---- Transform -------------------------------------------------------------------

void CKProjectileTypeBallisticPFX::ApplyTransform(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    CSGBranch* pNode = r.m_pNode;
    // Without eFlagOrient the node only moves and keeps the attitude it was given at firing, even
    // when eFlagTumble is set.
    if (pNode && !(m_ui32Flags & eFlagOrient))
    {
        PlaceNode(pNode, r.m_vPosition);
    }
    else if (pNode && (m_ui32Flags & eFlagTumble))
    {
        PlaceNode(pNode, r.m_vPosition);
        CVector3 const u = NormalizedOrSelf(r.m_vDirection);
        // The horizontal axis at right angles to the flight, as for a rolling ball. Near the
        // vertical it would shrink towards zero length, so the X axis is used instead.
        CVector3 const vAxis = std::fabs(u.y) > 0.99f ? g_unitXVector : CVector3(u.z, 0.0f, -u.x);
        // A radius of 0 has no roll to divide out: no rotation.
        if (m_fRadius != 0.0f)
        {
            // Speed over radius is the rolling rate: 5 / 0.5 is 10 radians per second, and the
            // fixed step of 0.02 makes that 0.2 radians or about 11.5 degrees per call. The matrix
            // is not reset in this branch, so the turns add up.
            pNode->LocalRotate(vAxis, r.m_fSpeed / m_fRadius * 0.02f * c_fDegrees);
        }
    }
    else if (pNode)
    {
        // The attitude is rebuilt from the direction at each call, so the old rotation has to be
        // removed first.
        pNode->SetLocalMatrixToIdentity();
        PlaceNode(pNode, r.m_vPosition);
        float const fH = std::sqrt(r.m_vDirection.x * r.m_vDirection.x + r.m_vDirection.z * r.m_vDirection.z);
        float const fX = fH > 0.0f ? r.m_vDirection.x / fH : r.m_vDirection.x;
        float const fZ = fH > 0.0f ? r.m_vDirection.z / fH : r.m_vDirection.z;
        // acos covers only half a turn, so a negative x is mirrored below: direction (-1, 0, 0)
        // gives 90 degrees and then 270. The clamp keeps rounding just past 1 from producing a
        // NaN.
        float fYaw = std::acos(std::clamp(fZ, -1.0f, 1.0f));
        if (fX < 0.0f)
        {
            fYaw = c_fTwoPi - fYaw;
        }
        float const fPitch = std::asin(std::clamp(r.m_vDirection.y, -1.0f, 1.0f));
        pNode->LocalRotate(g_unitXVector, (c_fTwoPi - fPitch) * c_fDegrees);
        pNode->LocalRotate(g_unitYVector, fYaw * c_fDegrees);
    }
    // The fireball is given the flight direction whichever branch ran, and even when the record
    // has no node.
    if ((m_ui32Flags & eFlagFireBall) && r.m_pFireBall)
    {
        r.m_pFireBall->SetNormalizedMovingDirection(r.m_vDirection, this);
    }
}
