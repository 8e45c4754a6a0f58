// The rolling barrel launcher's record, schedule, pool and barrels.
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace
{
constexpr float c_fBarrelRadToDeg = 57.29578f;
constexpr unsigned c_uBarrelContacts = 16;
constexpr float c_afBarrelHitValues[3] = {10.0f, 2.0f, 1.0f};
constexpr uint8_t c_u8BarrelDamage = 1;
// The shadows look for walkable grounds (type 1) but not type 8; a ground of type 0x40 casts no shadow.
constexpr uint32_t c_u32ShadowGroundInclude = 1;
constexpr uint32_t c_u32ShadowGroundExclude = 8;
constexpr uint16_t c_u16NoShadowGround = 0x40;

// Reads the raw bytes of T, so the variable's type sets how much of the record is used up: a
// uint8_t count takes one byte, a float four.
template <class T>
bool BarrelGet(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}

// Changes the hidden bit alone and keeps the other flags. A null node is accepted, since a
// barrel's mesh reference may be empty.
void SetHidden(CSGLeaf* a_pNode, bool a_bHidden)
{
    if (a_pNode)
    {
        a_pNode->m_ui32Flags = a_bHidden ? (a_pNode->m_ui32Flags | CSGLeaf::eFlagHidden)
                                         : (a_pNode->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden));
    }
}
}  // namespace

// ---- Component ----

void CKRollingBarrelCpnt::Free()
{
    // m_pBarrelBlock owns the barrels and m_ppBarrels only orders pointers to them, so each is
    // freed once as an array. The nodes, volumes and sounds that barrels refer to are not freed.
    // Cleared pointers and counts make a second call harmless, which Destroy after a failed Load
    // relies on.
    delete[] m_ppBarrels;
    delete[] m_pBarrelBlock;
    delete[] m_pPopCurve;
    m_ppBarrels = nullptr;
    m_pBarrelBlock = nullptr;
    m_pPopCurve = nullptr;
    m_ucBarrelCount = 0;
    m_ucBarrelsInUse = 0;
    m_uiPopPointCount = 0;
}

void CKRollingBarrelCpnt::Destroy()
{
    IKMecaCpnt::Destroy();
    Free();
}

// Only the level record holds the barrel count, the barrels' references, the shadow component and
// the curve points. Other records hold the plain values again and must be read in the same order,
// or all that follows is shifted.
int CKRollingBarrelCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKMecaCpnt::Load(a_pFile, a_eType))
    {
        return 0;
    }
    bool const bLevel = a_eType == eSerializationLevel;
    uint8_t u8Count = m_ucBarrelCount;
    if ((bLevel && !BarrelGet(a_pFile, u8Count)) || !BarrelGet(a_pFile, m_fBarrelRadius) ||
        !BarrelGet(a_pFile, m_fBarrelHalfWidth))
    {
        return 0;
    }
    if (bLevel)
    {
        // Checked before Free, so a count too large for the file leaves the earlier pool as it
        // was.
        if (!KReferencesFit(a_pFile, uint64_t(u8Count) * 4))
        {
            return 0;
        }
        Free();
        m_pBarrelBlock = u8Count ? new (std::nothrow) SBarrel[u8Count] : nullptr;
        m_ppBarrels = u8Count ? new (std::nothrow) SBarrel*[u8Count] : nullptr;
        if (u8Count && (!m_pBarrelBlock || !m_ppBarrels))
        {
            Free();
            return 0;
        }
        m_ucBarrelCount = u8Count;
        for (uint8_t i = 0; i < u8Count; ++i)
        {
            SBarrel& b = m_pBarrelBlock[i];
            // The pointer table starts in block order. GetBarrel and ReleaseBarrel later reorder
            // this table only; the barrels themselves never move, so pointers to them stay valid
            // until Free.
            m_ppBarrels[i] = &b;
            if (!KReadTypedReference(a_pFile, b.m_pRootNode, CSGLeaf::c_uIdent) ||
                !KReadTypedReference(a_pFile, b.m_pMeshNode, CSGLeaf::c_uIdent) ||
                !KReadTypedReference(a_pFile, b.m_pVolume, IKBoundingVolume::c_uIdent) ||
                !KReadTypedReference(a_pFile, b.m_pSounds, CKSoundDictionaryID::c_uIdent))
            {
                Free();
                return 0;
            }
            // A barrel waiting in the pool is not drawn; FireABarrel shows it and Rest hides it
            // again.
            SetHidden(b.m_pMeshNode, true);
        }
        if (!KReadTypedReference(a_pFile, m_pShadowCpnt, CKShadowCpnt::c_uIdent))
        {
            return 0;
        }
    }
    uint32_t u32Points = 0;
    if (!BarrelGet(a_pFile, m_fPopDuration) || !BarrelGet(a_pFile, u32Points))
    {
        return 0;
    }
    if (bLevel)
    {
        // The 64-bit product keeps a huge count from wrapping round to a small size that would
        // pass the check.
        if (!KFileHasBytesLeft(a_pFile, uint64_t(u32Points) * sizeof(SPopPoint)))
        {
            return 0;
        }
        SPopPoint* pPoints = u32Points ? new (std::nothrow) SPopPoint[u32Points] : nullptr;
        if (u32Points && (!pPoints || !KFileReadExact(a_pFile, pPoints, unsigned(u32Points * sizeof(SPopPoint)))))
        {
            delete[] pPoints;
            return 0;
        }
        // The old curve is dropped only once the new points are fully read, so a failed read
        // leaves the old curve and its count matching.
        delete[] m_pPopCurve;
        m_pPopCurve = pPoints;
        m_uiPopPointCount = u32Points;
    }
    // A later record repeats the point count without the points: the curve stays as loaded.
    return m_oExplosionData.Load(a_pFile, a_eType) == 1 &&
                   KReadTypedReference(a_pFile, m_pBounceFx, CParticlesNodeFx::c_uIdent) &&
                   BarrelGet(a_pFile, m_fBouncePitchMin) && BarrelGet(a_pFile, m_fBouncePitchMax) &&
                   BarrelGet(a_pFile, m_fBounceMaxDistance) && BarrelGet(a_pFile, m_fBounceMinDistance) &&
                   BarrelGet(a_pFile, m_fBounceVolume)
               ? 1
               : 0;
}

int CKRollingBarrelCpnt::PostLoad(ESerializationType a_eType)
{
    int const iResult = IKMecaCpnt::PostLoad(a_eType);
    m_ucBarrelsInUse = 0;
    // The ground query is derived from the loaded radius, so it has to follow Load.
    // UpdateRadiusAndExtent builds the same values when the radius changes later; keep the two
    // alike.
    m_oGroundIn = {m_fBarrelRadius, 2.0f * m_fBarrelRadius, c_u32ShadowGroundInclude, c_u32ShadowGroundExclude};
    return iResult;
}

// The first m_ucBarrelsInUse entries of the table are the barrels in use and the rest are free.
// Taking one just moves that border up by one; null means that the pool is empty.
SBarrel* CKRollingBarrelCpnt::GetBarrel()
{
    if (m_ucBarrelsInUse >= m_ucBarrelCount)
    {
        return nullptr;
    }
    return m_ppBarrels[m_ucBarrelsInUse++];
}

// Swaps the barrel with the last one in use, so that those in use stay together at the front. With
// A, B, C in use, releasing A leaves C, B in use and A as the next to be handed out. A barrel that
// is not in use is not found, and nothing changes.
void CKRollingBarrelCpnt::ReleaseBarrel(SBarrel* a_pBarrel)
{
    for (int i = int(m_ucBarrelsInUse) - 1; i >= 0; --i)
    {
        if (m_ppBarrels[i] != a_pBarrel)
        {
            continue;
        }
        --m_ucBarrelsInUse;
        if (unsigned(i) < m_ucBarrelsInUse)
        {
            std::swap(m_ppBarrels[i], m_ppBarrels[m_ucBarrelsInUse]);
        }
        return;
    }
}

void CKRollingBarrelCpnt::SetBarrelRadius(float a_fRadius)
{
    m_fBarrelRadius = a_fRadius;
    UpdateRadiusAndExtent();
}

void CKRollingBarrelCpnt::SetBarrelHalfWidth(float a_fHalfWidth)
{
    m_fBarrelHalfWidth = a_fHalfWidth;
    UpdateRadiusAndExtent();
}

void CKRollingBarrelCpnt::UpdateRadiusAndExtent()
{
    // The box is the square that fits inside the barrel's round section: half its side is the
    // radius times the square root of one half. A radius of 1 gives 0.707 up and forward.
    float const fSide = m_fBarrelRadius * 0.70710677f;
    CVector3 const vExtents(m_fBarrelHalfWidth, fSide, fSide);
    for (uint32_t i = 0; m_pBarrelBlock && i < m_ucBarrelCount; ++i)
    {
        SBarrel& b = m_pBarrelBlock[i];
        if (b.m_pVolume)
        {
            if (b.m_pVolume->IsKindOfClass(IKBoundingBox::c_uIdent))
            {
                static_cast<IKBoundingBox*>(b.m_pVolume)->m_v3HalfExtents = vExtents;
            }
            // The sphere reaches the corners of the box. With half width 0.4 and radius 0.3 the
            // two sides add up to 0.09, so the result is the root of 0.16 + 0.09, which is 0.5.
            b.m_pVolume->m_fRadius = std::sqrt(vExtents.x * vExtents.x + vExtents.y * vExtents.y + vExtents.z * vExtents.z);
        }
        for (CSGLeaf* pNode : {static_cast<CSGLeaf*>(b.m_pVolume), b.m_pMeshNode})
        {
            if (pNode)
            {
                // The root node runs along the path itself, so mesh and volume sit one radius
                // above it and the barrel rests on the path instead of being sunk halfway into it.
                pNode->LocalMatrix().pos = {0.0f, m_fBarrelRadius, 0.0f};
                if (pNode->m_pFrame)
                {
                    FrameUpdateObjects(pNode->m_pFrame);
                }
            }
        }
    }
    m_oGroundIn = {m_fBarrelRadius, 2.0f * m_fBarrelRadius, c_u32ShadowGroundInclude, c_u32ShadowGroundExclude};
}

float CKRollingBarrelCpnt::GetPopScaleValueY(float a_fTime) const
{
    return KMecaPopScale(m_pPopCurve, m_uiPopPointCount, m_fPopDuration, a_fTime);
}

void CKRollingBarrelCpnt::PlayRollingBarrelBounceParticleFX(CVector3 a_vPosition, bool a_bImpulse)
{
    if (!m_pBounceFx)
    {
        return;
    }
    m_pBounceFx->AddPointToList(&a_vPosition, nullptr);
    if (a_bImpulse)
    {
        m_pBounceFx->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    }
    // The point is added before the emitter is switched on, so the emitter has a place to emit
    // from.
    m_pBounceFx->ActivateEmitter(true);
}

// ---- Launcher ----

CKHkRollingBarrel::CKHkRollingBarrel() : m_pOutlet(CKMecaOutlet::Services()) {}

// The two references come from the level record only, while the period, the fire times and the
// speeds are read from every record and replace the earlier ones.
int CKHkRollingBarrel::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel &&
        (!KReadTypedReference(a_pFile, m_pBarrelCpnt, CKRollingBarrelCpnt::c_uIdent) ||
         !KReadTypedReference(a_pFile, m_pPath, CKFlaggedPath::c_uIdent)))
    {
        return 0;
    }
    uint32_t u32Count = 0;
    if (!BarrelGet(a_pFile, m_fPeriod) || !BarrelGet(a_pFile, u32Count) ||
        !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * sizeof(float)))
    {
        return 0;
    }
    float* pfTimes = u32Count ? new (std::nothrow) float[u32Count] : nullptr;
    if (u32Count && (!pfTimes || !KFileReadExact(a_pFile, pfTimes, unsigned(u32Count * sizeof(float)))))
    {
        delete[] pfTimes;
        return 0;
    }
    // The old times are freed only after the new ones are read in full, so a short file keeps a
    // list that matches its count. A count of 0 leaves a null list, which the timer's loops never
    // touch.
    delete[] m_pfFireTimes;
    m_pfFireTimes = pfTimes;
    m_uiFireTimeCapacity = u32Count;
    m_uiFireTimeCount = u32Count;
    return BarrelGet(a_pFile, m_fStartSpeed) && BarrelGet(a_pFile, m_fMaxSpeed) &&
                   BarrelGet(a_pFile, m_fClimbDeceleration) && BarrelGet(a_pFile, m_fDescentAcceleration)
               ? 1
               : 0;
}

unsigned CKHkRollingBarrel::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    // When the base answers 2 or 3, that answer stands and the message goes no further here.
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    switch (a_usMessage)
    {
        case c_usStartSchedule:
            m_u32Flags |= c_u32FlagScheduled;
            // Fire times count from this message. Sending it again while the schedule runs starts
            // the period over.
            m_fTimer = 0.0f;
            return 0;
        case c_usStopSchedule:
            m_u32Flags &= ~c_u32FlagScheduled;
            return 0;
        case c_usFire:
            FireABarrel();
            return 0;
        case c_usHeroHit:
            if (a_pData)
            {
                SHeroHitProperties& rHit = *static_cast<SHeroHitProperties*>(a_pData);
                // The caller's hit record is filled in place. The position is written only when
                // the record names a volume; otherwise the caller's own value stays.
                std::copy(std::begin(c_afBarrelHitValues), std::end(c_afBarrelHitValues), rHit.m_afValues);
                rHit.m_u8Byte0 = c_u8BarrelDamage;
                if (rHit.m_pVolume)
                {
                    LwMatrix const& m = rHit.m_pVolume->WorldMatrix();
                    rHit.m_vHitPosition = CVector3(m.pos.x, m.pos.y, m.pos.z);
                }
            }
            return 0;
        default:
            return uBase;
    }
}

void CKHkRollingBarrel::Start()
{
    IKHkMeca::Start();
    m_fTimer = 0.0f;
    m_ucActiveCount = 0;
    // The running flag is set anew from the at-start flag, so a schedule started or stopped by
    // message does not outlive a restart.
    m_u32Flags = (m_u32Flags & c_u32FlagScheduledAtStart) ? (m_u32Flags | c_u32FlagScheduled)
                                                          : (m_u32Flags & ~c_u32FlagScheduled);
}

void CKHkRollingBarrel::Stop()
{
    IKHkMeca::Stop();
    // Gives every rolling barrel back to the pool with no explosion, unlike KillABarrel.
    KillAllBarrel();
}

void CKHkRollingBarrel::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    m_fTimer = 0.0f;
}

void CKHkRollingBarrel::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    if (!m_pPath)
    {
        return;
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // Contacts are tested first, on the barrels as the last frame left them. A barrel fired by the
    // timer after that rolls in this same frame but is first tested in the next one. The bounce
    // comes last, so a pop begun by UpdateBarrels already shows in this frame.
    UpdateBarrelsCollision();
    if (m_u32Flags & c_u32FlagScheduled)
    {
        UpdateBarrelTimer(fDt);
    }
    UpdateBarrels(fDt);
    UpdateBarrelsBounce(fDt);
}

void CKHkRollingBarrel::UpdateBarrelTimer(float a_fDt)
{
    // A fire time the frame ends on exactly fires in that frame: the next
    // frame starts on it, and a time equal to the old timer never fires, so
    // with strict ends on both sides a frame rate dividing the fire time (30
    // frames a second and 0.5 s) would lose that barrel for good.
    float const t0 = m_fTimer;
    float t1 = t0 + a_fDt;
    if (t1 > m_fPeriod)
    {
        t1 -= m_fPeriod;
        for (uint32_t i = 0; i < m_uiFireTimeCount; ++i)
        {
            // The frame covers the end of the old period and the start of the new one, so either
            // side will do. With period 2, timer 1.9 and a step of 0.2, the new timer is 0.1:
            // times 1.95 and 0.05 fire, 1.0 does not.
            if (t1 >= m_pfFireTimes[i] || t0 < m_pfFireTimes[i])
            {
                FireABarrel();
            }
        }
    }
    else
    {
        for (uint32_t i = 0; i < m_uiFireTimeCount; ++i)
        {
            if (t0 < m_pfFireTimes[i] && m_pfFireTimes[i] <= t1)
            {
                FireABarrel();
            }
        }
    }
    m_fTimer = t1;
}

// Registers the spot once; the in-use mark makes later calls return at once, so UpdateShadow can
// call this every frame. The spot starts under the root node with an upward normal and no height,
// which holds until a ground answer replaces it.
void CKHkRollingBarrel::ActiveShadow(SBarrel* a_pBarrel)
{
    if (!m_pBarrelCpnt || !m_pBarrelCpnt->m_pShadowCpnt || a_pBarrel->m_oShadowGround.m_u8InUse)
    {
        return;
    }
    m_pOutlet->ShadowSpot(m_pBarrelCpnt->m_pShadowCpnt, a_pBarrel->m_pRootNode, &a_pBarrel->m_oShadowGround, true);
    LwMatrix const* pLocal = a_pBarrel->m_pRootNode ? &a_pBarrel->m_pRootNode->LocalMatrix() : nullptr;
    a_pBarrel->m_oShadowGround.m_vPoint = pLocal ? CVector3(pLocal->pos.x, pLocal->pos.y, pLocal->pos.z) : CVector3();
    a_pBarrel->m_oShadowGround.m_vNormal = CVector3(0.0f, 1.0f, 0.0f);
    a_pBarrel->m_oShadowGround.m_fHeight = 0.0f;
    a_pBarrel->m_oShadowGround.m_u8InUse = 1;
}

void CKHkRollingBarrel::UpdateShadow(SBarrel* a_pBarrel)
{
    if (!m_pBarrelCpnt || !m_pBarrelCpnt->m_pShadowCpnt || !a_pBarrel->m_pRootNode)
    {
        return;
    }
    LwV3d const& pos = a_pBarrel->m_pRootNode->LocalMatrix().pos;
    CVector3 const vAt(pos.x, pos.y, pos.z);
    CGroundContactDatasInOut& rOut = a_pBarrel->m_oGroundOut;
    m_pOutlet->GroundContact(m_pBarrelCpnt->m_oGroundIn, &rOut, &vAt, 1);
    if (!rOut.m_pMesh || (rOut.m_pMesh->m_ui16Flags & c_u16NoShadowGround))
    {
        DesactiveShadow(a_pBarrel);
        return;
    }
    // Has to come before the spot is filled in, because a newly activated shadow resets point,
    // normal and height. When there is no ground state, the spot keeps what it had.
    ActiveShadow(a_pBarrel);
    if (rOut.m_i32State != CGroundContactDatasInOut::eStateNoGround)
    {
        CKShadowGround& rSpot = a_pBarrel->m_oShadowGround;
        rOut.ComputeWorldProjectionOnGround(rSpot.m_vPoint);
        rOut.ComputeWorldNormalOfGroundFace(rSpot.m_vNormal);
        rSpot.m_fHeight = rOut.m_fDistance;
    }
}

// Does nothing for a spot that is not in use, so Rest may call it even when UpdateShadow has
// already removed the shadow.
void CKHkRollingBarrel::DesactiveShadow(SBarrel* a_pBarrel)
{
    if (!m_pBarrelCpnt || !m_pBarrelCpnt->m_pShadowCpnt || !a_pBarrel->m_oShadowGround.m_u8InUse)
    {
        return;
    }
    m_pOutlet->ShadowSpot(m_pBarrelCpnt->m_pShadowCpnt, a_pBarrel->m_pRootNode, &a_pBarrel->m_oShadowGround, false);
    a_pBarrel->m_oShadowGround.m_u8InUse = 0;
}

void CKHkRollingBarrel::FireABarrel()
{
    // The rolling list holds 16: a 17th stays in the pool rather than write past it.
    if (!m_pBarrelCpnt || m_ucActiveCount >= c_uMaxActive)
    {
        return;
    }
    SBarrel* pBarrel = m_pBarrelCpnt->GetBarrel();
    if (!pBarrel)
    {
        return;
    }
    SetHidden(pBarrel->m_pMeshNode, false);
    m_pOutlet->WakeVolume(pBarrel->m_pVolume, true);
    pBarrel->m_fDistance = 0.0f;
    // An upward direction makes the first step count as a climb, so a path that rises from its
    // start does not set off a bounce at once.
    pBarrel->m_vDirection = CVector3(0.0f, 1.0f, 0.0f);
    pBarrel->m_fSpeed = m_fStartSpeed;
    pBarrel->m_fPopTime = 0.0f;
    // The barrel may have rolled before: the old ground answer is dropped, and the in-use mark is
    // cleared so that ActiveShadow does not skip the new spot.
    pBarrel->m_oGroundOut = CGroundContactDatasInOut{};
    pBarrel->m_oShadowGround.m_u8InUse = 0;
    ActiveShadow(pBarrel);
    m_apActive[m_ucActiveCount++] = pBarrel;
}

void CKHkRollingBarrel::Rest(SBarrel* a_pBarrel)
{
    SetHidden(a_pBarrel->m_pMeshNode, true);
    m_pOutlet->WakeVolume(a_pBarrel->m_pVolume, false);
    DesactiveShadow(a_pBarrel);
}

// Removes the barrel from the rolling list, puts it to rest, explodes it and only then releases
// it. The last entry fills the gap, so loops that call this must run from the end down: the entry
// moved into the gap has then already been handled.
void CKHkRollingBarrel::KillABarrel(SBarrel* a_pBarrel)
{
    for (uint8_t i = 0; i < m_ucActiveCount; ++i)
    {
        if (m_apActive[i] == a_pBarrel)
        {
            m_apActive[i] = m_apActive[--m_ucActiveCount];
            m_apActive[m_ucActiveCount] = nullptr;
            break;
        }
    }
    Rest(a_pBarrel);
    if (m_pPath && m_pPath->m_pPath && m_pBarrelCpnt)
    {
        CVector3 vPosition;
        CVector3 vTangent;
        // The place is worked out from the distance travelled, not from the node, which
        // UpdateBarrels has not moved yet when a barrel runs past the end. One radius is added to
        // reach the barrel's centre.
        m_pPath->m_pPath->ComputePositionOnPath(&vPosition, a_pBarrel->m_fDistance, &vTangent);
        vPosition.y += m_pBarrelCpnt->m_fBarrelRadius;
        m_pOutlet->Explode(&m_pBarrelCpnt->m_oExplosionData, this, c_u8ExplosionOwnerType, c_u16ExplosionProperties,
                           vPosition);
    }
    if (m_pBarrelCpnt)
    {
        m_pBarrelCpnt->ReleaseBarrel(a_pBarrel);
    }
}

// Clears the list from the end with no explosions. Each barrel still goes back to the component,
// or the pool would run short on the next start.
void CKHkRollingBarrel::KillAllBarrel()
{
    for (int i = int(m_ucActiveCount) - 1; i >= 0; --i)
    {
        Rest(m_apActive[i]);
        if (m_pBarrelCpnt)
        {
            m_pBarrelCpnt->ReleaseBarrel(m_apActive[i]);
        }
        m_apActive[i] = nullptr;
    }
    m_ucActiveCount = 0;
}

void CKHkRollingBarrel::UpdateBarrelsCollision()
{
    // One list for every barrel: it is filled up to the count the outlet gives.
    SMecaContact aContacts[c_uBarrelContacts];
    for (int i = int(m_ucActiveCount) - 1; i >= 0; --i)
    {
        SBarrel* pBarrel = m_apActive[i];
        unsigned const uCount = m_pOutlet->Contacts(pBarrel->m_pVolume, aContacts, c_uBarrelContacts);
        for (unsigned u = 0; u < uCount; ++u)
        {
            if (aContacts[u].m_pVolume && (aContacts[u].m_pVolume->m_ui16BVProperties & 0x1))
            {
                // One contact is enough. The barrel is back in the pool after this, so its other
                // contacts must not be looked at.
                KillABarrel(pBarrel);
                break;
            }
        }
    }
}

// Needs the barrel component, which UpdateBarrels has checked. The low 16 random bits give a
// fraction from 0 to 1 with both ends included, so the pitch runs from the minimum up to the
// maximum itself.
void CKHkRollingBarrel::PlayBounceSound(SBarrel* a_pBarrel)
{
    CKRollingBarrelCpnt const& c = *m_pBarrelCpnt;
    float const fPitch =
        c.m_fBouncePitchMin + float(KRand() & 0xFFFF) / 65535.0f * (c.m_fBouncePitchMax - c.m_fBouncePitchMin);
    m_pOutlet->PlayOnNode(a_pBarrel->m_pSounds, 0, a_pBarrel->m_pMeshNode, fPitch, c.m_fBounceMinDistance,
                          c.m_fBounceMaxDistance, c.m_fBounceVolume);
}

void CKHkRollingBarrel::UpdateBarrels(float a_fDt)
{
    if (!m_pPath || !m_pPath->m_pPath || !m_pBarrelCpnt)
    {
        return;
    }
    float const fLength = m_pPath->m_pPath->GetTotalLenght();
    for (int i = int(m_ucActiveCount) - 1; i >= 0; --i)
    {
        SBarrel* b = m_apActive[i];
        // The slope is the one found in the last step. Climbing slows a barrel down, but never
        // below the start speed, so it cannot stall or roll back; level or falling path speeds it
        // up to the maximum. At 3.1 with start speed 3, deceleration 2 and a step of 0.1, 2.9 is
        // raised to 3.
        if (b->m_vDirection.y > 0.0f)
        {
            b->m_fSpeed = std::max(b->m_fSpeed - m_fClimbDeceleration * a_fDt, m_fStartSpeed);
        }
        else
        {
            b->m_fSpeed = std::min(b->m_fSpeed + m_fDescentAcceleration * a_fDt, m_fMaxSpeed);
        }
        // All barrels share one path object, so its current position is set to this barrel's old
        // distance before the new one is asked for.
        m_pPath->m_fCurrentPosition = b->m_fDistance;
        b->m_fDistance += b->m_fSpeed * a_fDt;
        if (b->m_fDistance > fLength)
        {
            KillABarrel(b);
            continue;
        }
        CVector3 p;
        CVector3 v;
        m_pPath->ComputeNewPos(&p, b->m_fDistance, &v);
        if (b->m_pRootNode)
        {
            b->m_pRootNode->LocalMatrix().pos = {p.x, p.y, p.z};
        }
        // A bounce is the change from level or falling to rising, at the bottom of a drop. Setting
        // the pop time to the step makes it more than 0, which is what marks a pop as running.
        if (v.y > 0.0f && b->m_vDirection.y <= 0.0f)
        {
            b->m_fPopTime = a_fDt;
            m_pBarrelCpnt->PlayRollingBarrelBounceParticleFX(p, true);
            PlayBounceSound(b);
        }
        b->m_vDirection = v;
        if (b->m_pRootNode)
        {
            CVector3 vFace = v;
            // On a nearly vertical stretch the flat part of the direction is too short to give a
            // heading, so the barrel keeps the one it has. Elsewhere the direction is flattened
            // and brought to unit length, so the root turns with the path but does not tilt.
            if (std::fabs(v.y) >= 0.99f)
            {
                LwMatrix const& m = b->m_pRootNode->LocalMatrix();
                vFace = CVector3(m.at.x, m.at.y, m.at.z);
            }
            vFace.y = 0.0f;
            float const fFlat = std::sqrt(vFace.x * vFace.x + vFace.z * vFace.z);
            if (fFlat > 0.0f)
            {
                vFace = CVector3(vFace.x / fFlat, 0.0f, vFace.z / fFlat);
            }
            b->m_pRootNode->SetLocalAtWithRespectToUp(vFace, CVector3(0.0f, 1.0f, 0.0f));
        }
        // A barrel of no radius would turn infinitely fast: it slides instead.
        if (b->m_pMeshNode && m_pBarrelCpnt->m_fBarrelRadius > 0.0f)
        {
            // Rolling without slipping: distance over radius is the angle in radians, then turned
            // into degrees. Speed 5, radius 0.5 and a step of 0.1 give 1 radian, about 57.3
            // degrees.
            b->m_pMeshNode->LocalRotate(CVector3(1.0f, 0.0f, 0.0f),
                                        b->m_fSpeed / m_pBarrelCpnt->m_fBarrelRadius * a_fDt * c_fBarrelRadToDeg);
        }
        if (b->m_pMeshNode && !(b->m_pMeshNode->m_ui32Flags & CSGLeaf::eFlagHidden))
        {
            UpdateShadow(b);
        }
    }
}

void CKHkRollingBarrel::UpdateBarrelsBounce(float a_fDt)
{
    if (!m_pBarrelCpnt)
    {
        return;
    }
    for (int i = int(m_ucActiveCount) - 1; i >= 0; --i)
    {
        SBarrel* b = m_apActive[i];
        // A pop time of 0 means that no pop is running.
        if (b->m_fPopTime <= 0.0f)
        {
            continue;
        }
        if (b->m_fPopTime < m_pBarrelCpnt->m_fPopDuration)
        {
            float const s = m_pBarrelCpnt->GetPopScaleValueY(b->m_fPopTime);
            if (b->m_pRootNode)
            {
                // Height and depth always add up to 2: a curve value of 0.8 makes the barrel 0.8
                // high and 1.2 deep, so it looks squashed rather than shrunk. The width stays as
                // it is.
                b->m_pRootNode->LocalScale(1.0f, s, 2.0f - s);
            }
            b->m_fPopTime += a_fDt;
        }
        else
        {
            b->m_fPopTime = 0.0f;
        }
    }
}
