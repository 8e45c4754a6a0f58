// The scrap: level data, firing and reuse, the fall with its bounces, the
// tumble, the shrink and the fade.
#include "Commun/K/KProjectiles/CKProjectileTypeScrap.h"

#include <algorithm>
#include <cmath>

#include "Commun/K/KProjectiles/KProjectileCommon.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

using namespace kprojectiles;

// Runs a fixed pool of debris pieces whose records are built by the level load and reused from
// shot to shot. Live pieces fill the first m_ui8ActiveCount records: firing takes the next one or
// recycles a live one, and a kill swaps the dead piece out of that range. For each step,
// UpdateProjectilePosition must run first, because it stores the time step and tumble angle that
// ApplyTransform uses. The collision comes between them, since a bounce may read the node's
// previous position before ApplyTransform overwrites it.
K_REGISTER_CLASS(CKProjectileTypeScrap, CKProjectileTypeScrap::c_uClassType, CKProjectileTypeScrap::c_uClassID, 1);

namespace
{
constexpr float c_fScrapTwoPi = 6.28318531f;
}  // namespace

CKProjectileTypeScrap::CKProjectileTypeScrap()
{
    m_GroundQuery.m_ui32IncludeMask = 1;
    m_GroundQuery.m_ui32ExcludeMask = 8;
}

void CKProjectileTypeScrap::Destroy()
{
    IKProjectileType::Destroy();
    m_ui8ActiveCount = 0;
}

int CKProjectileTypeScrap::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return IKProjectileType::Load(a_pFile, a_eType);
    }
    // A reload starts from nothing: old records and effects go before the base reads, so a failure
    // there leaves none of them behind.
    Destroy();
    m_pDeathFx = m_pTrailFx = nullptr;
    if (IKProjectileType::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    float af[10] = {};
    // The floats go to a local array, so a read that fails later leaves the tuning fields
    // unchanged. The reference check precedes the allocation, so a capacity it rejects allocates
    // no records.
    bool bRead = KFileReadExact(a_pFile, af, sizeof af) && KReferencesFit(a_pFile, m_ui8Capacity) &&
                 AllocateRecords<SRecord>(m_ppRecords, m_pRecordBuffer, m_ui8Capacity);
    for (unsigned i = 0; bRead && i < m_ui8Capacity; ++i)
    {
        SRecord& r = Record(uint8_t(i));
        bRead = KReadTypedReference(a_pFile, r.m_pNode, CNode::c_uIdent);
        ShowNode(r.m_pNode, false);
    }
    bRead = bRead && KReadTypedReference(a_pFile, m_pDeathFx, CParticlesNodeFx::c_uIdent) &&
            KReadTypedReference(a_pFile, m_pTrailFx, CParticlesNodeFx::c_uIdent);
    if (!bRead)
    {
        Destroy();
        // With a capacity of 0, FireFrom returns before it touches a record.
        m_ui8Capacity = 0;
        m_pDeathFx = m_pTrailFx = nullptr;
        return 0;
    }
    m_fGravity = af[0];
    m_fRestitution = af[1];
    m_fLifetime = af[2];
    m_fTumbleRate = af[3];
    m_fRadius = af[4];
    m_fLifetimeVariation = af[5];
    m_fFadeTime = af[6];
    m_fDrag = af[7];
    m_fMinScale = af[8];
    m_fMaxScale = af[9];
    // Copied once here, while QueryGround reads m_fRadius on each call: code that changes the
    // radius after loading must set both tolerances again. A radius of 0.1 gives 0.1 and 0.2.
    m_GroundQuery.m_fFirstDepthTolerance = m_fRadius;
    m_GroundQuery.m_fSecondDepthTolerance = 2.0f * m_fRadius;
    return 1;
}

// ---- Firing ----------------------------------------------------------------------

void CKProjectileTypeScrap::FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                                     IKSerializable*, CMatrix34* a_pMatrix)
{
    if (m_ui8Capacity == 0)
    {
        return;
    }
    if (m_ui8ActiveCount < m_ui8Capacity)
    {
        InitProjectileScrapFireFrom(m_ui8ActiveCount, a_v3Position, a_v3Direction, a_fSpeed, a_pMatrix);
        ++m_ui8ActiveCount;
        return;
    }
    uint8_t u8Reused = 0;
    bool bFound = false;
    // An age of 0 marks a piece fired but not yet moved, which this pass leaves alone. In render
    // frame 7, pieces last drawn in frames 7, 3, 3 with ages 0.5, 0.7, 0.2 give index 1.
    for (unsigned i = 0; i < m_ui8ActiveCount && !bFound; ++i)
    {
        SRecord const& r = Record(uint8_t(i));
        bool const bDrawn = r.m_pNode && r.m_pNode->m_ui16LastRenderFrame == g_ui16ThisRenderFrame;
        if (!bDrawn && r.m_fAge != 0.0f)
        {
            u8Reused = uint8_t(i);
            bFound = true;
        }
    }
    // Reached with u8Reused still 0, so the search compares from index 1. The strict test keeps
    // the lowest index on a tie: ages 0.7, 0.2, 0.7 reuse piece 0.
    for (unsigned i = 1; i < m_ui8ActiveCount && !bFound; ++i)
    {
        if (Record(uint8_t(i)).m_fAge > Record(u8Reused).m_fAge)
        {
            u8Reused = uint8_t(i);
        }
    }
    InitProjectileScrapFireFrom(u8Reused, a_v3Position, a_v3Direction, a_fSpeed, a_pMatrix);
}

void CKProjectileTypeScrap::InitProjectileScrapFireFrom(uint8_t a_u8Index, CVector3 const& a_vPosition,
                                                        CVector3 const& a_vDirection, float a_fSpeed,
                                                        CMatrix34* a_pMatrix)
{
    SRecord& r = Record(a_u8Index);
    r.m_u32Flags = c_u32Alive;
    r.m_vVelocity = Scale(a_vDirection, a_fSpeed);
    r.m_fAge = 0.0f;
    r.m_fTumble = 0.0f;
    // A reused record still holds the previous piece's contact, which must not go into the new
    // piece's first ground query.
    r.m_Contact = CGroundContactDatasInOut();
    r.m_vPosition = a_vPosition;
    // u runs from 1 (r = 0) down to -1 (r = 0xFFFF).
    float const u = 1.0f - float(KRand() & 0xFFFF) * 65537.0f / 2147483648.0f;
    // A lifetime of 2 with a variation of 0.5 gives 1.5 to 2.5 seconds. This stays the first KRand
    // draw of a shot, because the test recomputes it from the seed.
    r.m_fLifetime = m_fLifetime + m_fLifetimeVariation * u;
    CNode* pNode = r.m_pNode;
    if (pNode)
    {
        // The matrix is replaced, not adjusted: a reused node still carries the shrink and tumble
        // of its last flight.
        if (a_pMatrix)
        {
            pNode->SetLocalMatrix(a_pMatrix);
        }
        else
        {
            pNode->SetLocalMatrixToIdentity();
        }
    }
    ShowNode(pNode, true);
    r.m_fScale = 1.0f;
    if (m_fMinScale != 1.0f || m_fMaxScale != 1.0f)
    {
        r.m_fScale = m_fMinScale + float(KRand() & 0xFFFF) / 65535.0f * (m_fMaxScale - m_fMinScale);
    }
    if (pNode)
    {
        if (r.m_fScale != 1.0f)
        {
            pNode->LocalScale(r.m_fScale, r.m_fScale, r.m_fScale);
        }
        PlaceNode(pNode, a_vPosition);
        if (m_ui32Flags & eFlagRandomStart)
        {
            CVector3 const aAxes[3] = {g_unitXVector, g_unitYVector, g_unitZVector};
            for (CVector3 const& vAxis : aAxes)
            {
                RotateNodeLocally(pNode, vAxis, float(KRand() & 0xFFFF) / 65535.0f * c_fScrapTwoPi);
            }
        }
    }
    // The previous flight may have left the geometries partly faded, so they go back to full
    // alpha.
    if (m_ui32Flags & eFlagFade)
    {
        KSetNodeGeometriesAlpha(pNode, 255);
    }
}

// ---- Flight ----------------------------------------------------------------------

void CKProjectileTypeScrap::UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime)
{
    SRecord& r = Record(a_u8Index);
    m_fLastDeltaTime = a_fDeltaTime;
    // Velocity changes before position, so a new speed already counts in this step: gravity 10
    // over 0.1 s takes 1 off the vertical speed, and a piece starting at rest drops 0.1.
    r.m_vVelocity.y -= m_fGravity * a_fDeltaTime;
    if (m_fDrag != 0.0f)
    {
        r.m_vVelocity = Sub(r.m_vVelocity, Scale(r.m_vVelocity, m_fDrag * 0.01f * a_fDeltaTime));
    }
    r.m_vPosition = Add(r.m_vPosition, Scale(r.m_vVelocity, a_fDeltaTime));
    r.m_fAge += a_fDeltaTime;
    if (m_ui32Flags & eFlagTumble)
    {
        // Assigned, not summed: this is the turn for one step, and the node's matrix accumulates
        // the turns.
        r.m_fTumble = a_fDeltaTime * m_fTumbleRate;
    }
    if (m_ui32Flags & eFlagTrail)
    {
        PlayTrailFX(a_u8Index);
    }
}

void CKProjectileTypeScrap::PlayTrailFX(uint8_t a_u8Index)
{
    if (m_pTrailFx)
    {
        m_pTrailFx->AddPointToList(&Record(a_u8Index).m_vPosition, nullptr);
        m_pTrailFx->ActivateEmitter(true);
    }
}

void CKProjectileTypeScrap::PlayDeathFX(uint8_t a_u8Index)
{
    if (m_pDeathFx)
    {
        m_pDeathFx->AddPointToList(&Record(a_u8Index).m_vPosition, nullptr);
        m_pDeathFx->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
        m_pDeathFx->ActivateEmitter(true);
    }
}

// ---- Ground ----------------------------------------------------------------------

void CKProjectileTypeScrap::QueryGround(SRecord& a_r)
{
    // The query point is the bottom of the piece: a centre at height 0.05 with radius 0.1 tests
    // -0.05.
    CVector3 const vLowest(a_r.m_vPosition.x, a_r.m_vPosition.y - m_fRadius, a_r.m_vPosition.z);
    CKSrvCollision::GetGroundContact(m_GroundQuery, &a_r.m_Contact, &vLowest, 1);
}

void CKProjectileTypeScrap::UpdateProjectileCollision(uint8_t a_u8Index, float)
{
    if (m_ui32Flags & eFlagBounce)
    {
        UpdateCollisionWithBounce(a_u8Index);
    }
    else
    {
        UpdateCollision(a_u8Index);
    }
}

void CKProjectileTypeScrap::UpdateCollision(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    QueryGround(r);
    // Clearing the flag only marks the piece; IsProjectileNeedToBeKilled then reports it. With no
    // ground found it keeps falling until its lifetime ends.
    if (r.m_Contact.m_i32State == CGroundContactDatasInOut::eStateBelow ||
        r.m_Contact.m_i32State == CGroundContactDatasInOut::eStateDeepBelow)
    {
        r.m_u32Flags &= ~c_u32Alive;
    }
}

void CKProjectileTypeScrap::UpdateCollisionWithBounce(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    QueryGround(r);
    float const e = m_fRestitution;
    int32_t const iKind = r.m_Contact.m_i32State;
    if (iKind == CGroundContactDatasInOut::eStateBelow)
    {
        CVector3 n = r.m_Contact.m_v3Normal;
        if (r.m_Contact.m_pMesh)
        {
            r.m_Contact.ComputeWorldNormalOfGroundFace(n);
        }
        r.m_vPosition = Add(r.m_vPosition, Scale(n, (1.0f + e) * r.m_Contact.m_fDistance * n.y));
        // Removes the speed along the normal and returns e of it. On flat ground with e = 0.5,
        // velocity (3, -4, 0) has a dot product of -4 and becomes (3, 2, 0).
        r.m_vVelocity = Sub(r.m_vVelocity, Scale(n, (1.0f + e) * Dot(r.m_vVelocity, n)));
    }
    else if (iKind == CGroundContactDatasInOut::eStateDeepBelow || iKind == CGroundContactDatasInOut::eStateNoGround)
    {
        // Treated as hitting a wall: horizontal speed reverses and is scaled by e, vertical speed
        // is kept. With e = 0.5, (3, 2, 0) becomes (-1.5, 2, 0).
        r.m_vVelocity.x = -r.m_vVelocity.x * e;
        r.m_vVelocity.z = -r.m_vVelocity.z * e;
        if (r.m_pNode)
        {
            r.m_vPosition = CVector3(r.m_pNode->LocalMatrix().pos);  // where it was drawn last frame
        }
    }
}

// ---- Transform and death -----------------------------------------------------------

void CKProjectileTypeScrap::ApplyTransform(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    CNode* pNode = r.m_pNode;
    if (!pNode)
    {
        return;
    }
    // A lifetime of 0 or less has no size to shrink by: the piece keeps it.
    if ((m_ui32Flags & eFlagShrink) && r.m_fLifetime > 0.0f)
    {
        // LocalScale multiplies the size already in the matrix, so only the ratio between two
        // steps is applied. With lifetime 2 and steps of 0.25, age 0.5 gives 0.7525 / 0.87625,
        // about 0.859. The ratios multiply up to the right size only if ApplyTransform runs once
        // per position update.
        float const fNow = 1.0f - 0.99f * r.m_fAge / r.m_fLifetime;
        float const fBefore = 1.0f - 0.99f * (r.m_fAge - m_fLastDeltaTime) / r.m_fLifetime;
        if (fBefore != 0.0f)
        {
            float const f = fNow / fBefore;
            pNode->LocalScale(f, f, f);
        }
    }
    if (m_ui32Flags & eFlagTumble)
    {
        float const fSpeed = Length(r.m_vVelocity);
        if (fSpeed > 0.0f)
        {
            CVector3 const u = Scale(r.m_vVelocity, 1.0f / fSpeed);
            // The axis is horizontal and square to the flight: moving along +X gives (0, 0, -1).
            // Near vertical that vector shrinks towards zero, so the X axis replaces it.
            CVector3 const vAxis = std::fabs(u.y) > 0.99f ? g_unitXVector : NormalizedOrSelf(CVector3(u.z, 0.0f, -u.x));
            RotateNodeLocally(pNode, vAxis, r.m_fTumble);
        }
    }
    PlaceNode(pNode, r.m_vPosition);
    // A fade time or a lifetime of 0 or less: no fade (the piece dies at its kill test).
    float const fLeft = r.m_fLifetime - r.m_fAge;
    if ((m_ui32Flags & eFlagFade) && m_fFadeTime > 0.0f && r.m_fLifetime > 0.0f && fLeft < m_fFadeTime)
    {
        // With lifetime 2, fade time 0.5 and age 1.75, 0.25 / 0.5 * 255 is 127.5, stored as 127.
        // The clamp matters once age passes lifetime, when the value turns negative and would not
        // fit a uint8_t.
        float const fAlpha = std::clamp(fLeft / m_fFadeTime * 255.0f, 0.0f, 255.0f);
        KSetNodeGeometriesAlpha(pNode, uint8_t(fAlpha));
    }
}

bool CKProjectileTypeScrap::IsProjectileNeedToBeKilled(uint8_t a_u8Index)
{
    SRecord const& r = Record(a_u8Index);
    return !(r.m_u32Flags & c_u32Alive) || r.m_fAge > r.m_fLifetime;
}

void CKProjectileTypeScrap::KillProjectile(uint8_t a_u8Index)
{
    SRecord& r = Record(a_u8Index);
    r.m_u32Flags &= ~c_u32Alive;
    ShowNode(r.m_pNode, false);
    if (m_ui32Flags & eFlagDeathFx)
    {
        // Must come before the swap, after which this index may name another piece.
        PlayDeathFX(a_u8Index);
    }
    SwapWithLastLive(m_ppRecords, m_ui8ActiveCount, a_u8Index);
}
