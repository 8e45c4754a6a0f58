// The power ball's data and node.
#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"

#include <cmath>

#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFxNodeCommon.h"

// Reads and writes the ball's settings and drives the scene parts of the effect from them. StartFx
// puts the parts in their starting state and primes the pulse and the timers. Each UpdateFx then
// places the ball, takes the growth or the pulse branch by m_fElapsed, and passes the resulting
// scale s on to the ring. StopFx hides the parts and sets the stopped bit, which makes UpdateFx
// return at once until the next StartFx. SetPosition and SetHotSpot only store what the next
// UpdateFx uses; since StartFx clears the hot spot, an owner has to set it after the start.
K_REGISTER_CLASS(CKPowerBallNodeFx, 12, CKPowerBallNodeFx::c_uClassID, 1);

namespace
{
constexpr float c_fPowerBallDegreesPerRadian = 57.29577951f;

// Only the hidden bit changes, the other flags stay. A null leaf is skipped, so optional parts
// such as the ring can be passed unchecked.
void PowerBallShow(CSGLeaf* a_pLeaf, bool a_bShow)
{
    if (!a_pLeaf)
    {
        return;
    }
    if (a_bShow)
    {
        a_pLeaf->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
    }
    else
    {
        a_pLeaf->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
}

// A ball that is not a CNode has no geometry list; the null returned then makes the callers' loops
// run zero times.
CGeometry* PowerBallGeometries(CSGLeaf* a_pBall)
{
    CNode* pNode = KReferenceOfKind<CNode>(a_pBall, CNode::c_uIdent);
    return pNode ? pNode->m_pFirstGeometry : nullptr;
}

// Materials of blend kinds 5 and 6 scroll their two texture passes.
CMaterial* PowerBallScrolledMaterial(CGeometry const* a_pGeometry)
{
    CMaterial* pMaterial = a_pGeometry->m_pMaterial;
    if (!pMaterial)
    {
        return nullptr;
    }
    uint32_t const u32Kind = pMaterial->GetFxType();
    return u32Kind == 5 || u32Kind == 6 ? pMaterial : nullptr;
}

void PowerBallScroll(CMatrix34* a_pTexture, float const* a_pfSpeed, float a_fDt)
{
    if (!a_pTexture)
    {
        return;
    }
    a_pTexture->pos.x += a_pfSpeed[0] * a_fDt;
    a_pTexture->pos.y += a_pfSpeed[1] * a_fDt;
    // Past 1 the offset restarts at 0 and the overshoot is dropped: 0.99 plus a step of 0.02 gives
    // 0, not 0.01.
    if (a_pTexture->pos.x > 1.0f)
    {
        a_pTexture->pos.x = 0.0f;
    }
    if (a_pTexture->pos.y > 1.0f)
    {
        a_pTexture->pos.y = 0.0f;
    }
    LwMatrixUpdate(a_pTexture);
}

void PowerBallResetTexture(CMatrix34* a_pTexture)
{
    if (a_pTexture)
    {
        LwMatrixSetIdentity(a_pTexture);
    }
}

// Whether a_pAncestor is a_pLeaf or one of its parents: hanging the first
// under the second would close a loop in the tree. The walk is bounded as
// the tree's depth is at load.
bool PowerBallIsAncestor(CSGLeaf const* a_pAncestor, CSGLeaf const* a_pLeaf)
{
    uint32_t u32Depth = 0;
    for (CSGLeaf const* p = a_pLeaf; p && u32Depth <= CSGLeaf::c_u32MaxDepth; p = p->m_pParent, ++u32Depth)
    {
        if (p == a_pAncestor)
        {
            return true;
        }
    }
    // A walk that used up its bound counts as a hit, so a chain that is too deep or already looped
    // refuses the attachment in StartFx instead of being extended.
    return u32Depth > CSGLeaf::c_u32MaxDepth;
}

// Null parts and an absent saving interface are passed over without an error, which lets
// RecursiveRegistration hand in its optional parts unchecked.
bool PowerBallRegister(IKSerializable* a_pObject)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (pSaving && a_pObject)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
    return true;
}
}  // namespace

// ---- Data -------------------------------------------------------------------------------

void CKPowerBallFxData::Destroy()
{
    m_Scale.Free();
    m_ZScale.Free();
    m_YScale.Free();
}

int CKPowerBallFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_fTimeScale = 1.0f;
    if (!IKFxData::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float afHead[10];
    float afRing[3];
    // The order of this chain is the file order and must stay the same as in Save; note that the Z
    // curve comes before the Y curve. The floats of both blocks wait in local arrays until the
    // whole record is read, while the curves load straight into the members, so a failure further
    // on has to free them through Destroy.
    if (KFileReadExact(a_pFile, afHead, sizeof afHead) && m_Scale.Load(a_pFile, true) &&
        KFileReadExact(a_pFile, afRing, sizeof afRing) && m_ZScale.Load(a_pFile, true) &&
        m_YScale.Load(a_pFile, true) && KFileReadExact(a_pFile, &m_u8Options, 1) &&
        KFileReadExact(a_pFile, &m_fAlphaGrowthShare, 4))
    {
        m_fRadius = afHead[0];
        m_fGatheringRadiusFactor = afHead[1];
        m_fGatheringPeriod = afHead[2];
        m_afFirstPassScroll[0] = afHead[3];
        m_afFirstPassScroll[1] = afHead[4];
        m_afSecondPassScroll[0] = afHead[5];
        m_afSecondPassScroll[1] = afHead[6];
        m_fPulseAmplitude = afHead[7];
        m_fPulseSpeed = afHead[8];
        m_fGrowthTime = afHead[9];
        m_fRingCentreSpeed = afRing[0];
        m_fRingRimSpeed = afRing[1];
        m_fSpinSpeed = afRing[2];
        return 1;
    }
    Destroy();
    return 0;
}

int CKPowerBallFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKFxData::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float const afHead[10] = {m_fRadius,
                              m_fGatheringRadiusFactor,
                              m_fGatheringPeriod,
                              m_afFirstPassScroll[0],
                              m_afFirstPassScroll[1],
                              m_afSecondPassScroll[0],
                              m_afSecondPassScroll[1],
                              m_fPulseAmplitude,
                              m_fPulseSpeed,
                              m_fGrowthTime};
    float const afRing[3] = {m_fRingCentreSpeed, m_fRingRimSpeed, m_fSpinSpeed};
    return a_pFile->Write(afHead, sizeof afHead) == sizeof afHead && m_Scale.Save(a_pFile) &&
                   a_pFile->Write(afRing, sizeof afRing) == sizeof afRing && m_ZScale.Save(a_pFile) &&
                   m_YScale.Save(a_pFile) && a_pFile->Write(&m_u8Options, 1) == 1 &&
                   a_pFile->Write(&m_fAlphaGrowthShare, 4) == 4
               ? 1
               : 0;
}

// ---- Node: loading ----------------------------------------------------------------------

int CKPowerBallNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKNodeFx::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (KReadTypedReference(a_pFile, m_pGatheringEmitter, CParticlesNodeFx::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pRing, CSGLeaf::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pBurstEmitter, CParticlesNodeFx::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pSpinningPart, CSGLeaf::c_uIdent))
    {
        return 1;
    }
    // The chain may have filled some references before one failed. Dropping all four means that a
    // failed load leaves no partly connected effect.
    m_pGatheringEmitter = nullptr;
    m_pRing = nullptr;
    m_pBurstEmitter = nullptr;
    m_pSpinningPart = nullptr;
    return 0;
}

int CKPowerBallNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        PowerBallRegister(this);
        PowerBallRegister(m_pSpinningPart);
        PowerBallRegister(m_pGatheringEmitter);
        PowerBallRegister(m_pBurstEmitter);
    }
    return IKNodeFx::RecursiveRegistration(a_eType);
}

void CKPowerBallNodeFx::Destroy()
{
    IKNodeFx::Destroy();
    // The pointers are only dropped here; nothing they point at is freed by these lines.
    m_pSpinningPart = nullptr;
    m_pRing = nullptr;
    m_pHotSpot = nullptr;
    m_pGatheringEmitter = nullptr;
    m_pBurstEmitter = nullptr;
    m_pData = nullptr;
}

// ---- Node: the owner's calls ------------------------------------------------------------

void CKPowerBallNodeFx::SetPosition(CVector3 const& a_vPosition, IKSerializable* a_pOwner)
{
    // A caller that does not hold the node is ignored without an error, so an earlier holder
    // cannot move a ball that now serves another.
    if (IsReservedBy(a_pOwner))
    {
        m_vPosition = a_vPosition;
    }
}

void CKPowerBallNodeFx::SetHotSpot(CSGHotSpot* a_pHotSpot, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_pHotSpot = a_pHotSpot;
    }
}

// ---- Node: the run ----------------------------------------------------------------------

void CKPowerBallNodeFx::StartFx()
{
    // Cleared even when there is no ball: the next UpdateFx then finds m_pNode null and stops the
    // effect again.
    m_u8State &= uint8_t(~eStateStopped);
    if (!m_pNode)
    {
        return;
    }
    m_fElapsed = 0.0f;
    PowerBallShow(m_pGatheringEmitter, true);
    // The emitter's frame goes to the origin because PowerBallGather writes the points round the
    // ball's position, not relative to the emitter.
    FxMoveFrame(m_pGatheringEmitter, CVector3());
    PowerBallShow(m_pBurstEmitter, true);
    Show();
    CGeometry* const pFirst = PowerBallGeometries(m_pNode);
    for (CGeometry* pGeometry = pFirst; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        if (CMaterial* pMaterial = PowerBallScrolledMaterial(pGeometry))
        {
            PowerBallResetTexture(pMaterial->GetFirstPassTransformMatrix());
            PowerBallResetTexture(pMaterial->GetSecondPassTransformMatrix());
        }
    }
    // Has to be read before the first update fades the geometries. StopFx writes it back to the
    // first geometry, so a run stopped in the middle of its fade does not pass a lowered alpha on
    // to the next start as the full one.
    m_u8FullAlpha = pFirst ? pFirst->m_Color.alpha : uint8_t(255);

    float const fRadius = m_pData ? m_pData->m_fRadius : 0.0f;
    float const fAmplitude = m_pData ? m_pData->m_fPulseAmplitude : 0.0f;
    // Starting at a whole period makes the first gathering come early. With a period of 0.3 the
    // first update finds 0.3 > 0.3 false and adds its delta, and the second one gathers.
    m_fGatheringTimer = m_pData ? m_pData->m_fGatheringPeriod : 0.0f;
    // The growth branch leaves the pulse alone, so pulsing begins at the low radius whatever size
    // the curves ended on. A radius of 0.8 with an amplitude of 0.2 starts at 0.6 and heads for
    // 1.0; an amplitude above the radius is cut to a low of 0.
    m_Pulse.m_fCurrent = std::fmax(0.0f, fRadius - fAmplitude);
    m_Pulse.m_fTarget = fRadius + fAmplitude;
    m_Pulse.m_fSpeed = m_pData ? m_pData->m_fPulseSpeed : 0.0f;

    m_pHotSpot = nullptr;
    PowerBallShow(m_pRing, true);
    m_fRingSweep = 0.0f;
    PowerBallShow(m_pSpinningPart, true);
    CSGBranch* pBall = m_pNode->IsBranch() ? static_cast<CSGBranch*>(m_pNode) : nullptr;
    // A part that is the ball or holds it cannot hang under it.
    if (m_pSpinningPart && pBall && m_pSpinningPart->m_pParent != pBall &&
        !PowerBallIsAncestor(m_pSpinningPart, pBall))
    {
        if (m_pSpinningPart->m_pParent)
        {
            m_pSpinningPart->m_pParent->DetachChild(m_pSpinningPart);
        }
        pBall->AttachChild(m_pSpinningPart);
        FxMoveFrame(m_pSpinningPart, CVector3());
    }
}

void CKPowerBallNodeFx::PowerBallPlace(CSGLeaf* a_pLeaf, bool a_bOnHotSpot, CMatrix34 const& a_mHotSpot)
{
    if (!a_pLeaf)
    {
        return;
    }
    if (a_bOnHotSpot)
    {
        // This replaces the whole matrix, including the scale of the last frame, whereas the other
        // branch only moves the leaf.
        a_pLeaf->SetLocalMatrix(&a_mHotSpot);
    }
    else
    {
        FxMoveFrame(a_pLeaf, m_vPosition);
    }
}

void CKPowerBallNodeFx::PowerBallScale(CSGLeaf* a_pLeaf, bool a_bOnHotSpot, float a_fX, float a_fY, float a_fZ)
{
    if (!a_pLeaf)
    {
        return;
    }
    // PowerBallPlace must have run first in the same frame with the same flag. On a hot spot the
    // matrix is fresh, so multiplying its axes is right. Otherwise the last scale is still in it
    // and must be replaced: multiplying 0.9 onto an old 0.8 would give 0.72.
    if (a_bOnHotSpot)
    {
        a_pLeaf->LocalScale(a_fX, a_fY, a_fZ);  // the hot spot's axes, scaled
    }
    else
    {
        a_pLeaf->SetLocalScale(a_fX, a_fY, a_fZ);
    }
}

void CKPowerBallNodeFx::UpdateFx(IKTime* a_pTime)
{
    if (m_u8State & eStateStopped)
    {
        return;
    }
    if (!m_pNode || !m_pData)
    {
        StopFx();
        return;
    }
    CKPowerBallFxData const& d = *m_pData;
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;

    // Placement. A hot spot that cannot answer (no node) counts as none for
    // the whole frame, so that the scaling never compounds on last frame's.
    CMatrix34 mHotSpot;
    bool const bOnHotSpot = m_pHotSpot && m_pHotSpot->ComputeHotSpotWorldMatrix(&mHotSpot);
    PowerBallPlace(m_pNode, bOnHotSpot, mHotSpot);
    CVector3 const vBall(m_pNode->LocalMatrix().pos);

    CGeometry* const pFirst = PowerBallGeometries(m_pNode);
    CNode* const pBallNode = KReferenceOfKind<CNode>(m_pNode, CNode::c_uIdent);
    float s = 0.0f;
    // m_fElapsed is the time before this frame, so the first update reads the curves at 0. The
    // time scale stretches both the phase and the curve lookup: with a growth time of 1 and a
    // scale of 2, growth lasts 2 seconds, and at 1 second the curves are read at 0.5.
    if (m_fElapsed < d.m_fGrowthTime * d.m_fTimeScale)
    {
        // The exact comparison works because StartFx stores 0 and the delta is added only further
        // down. With a growth time of 0 this branch is never entered and there is no burst.
        if (m_fElapsed == 0.0f && m_pBurstEmitter)
        {
            FxMoveFrame(m_pBurstEmitter, vBall);
            m_pBurstEmitter->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
            m_pBurstEmitter->ActivateEmitter(true);
        }
        s = d.GetScaleScaleCoef(m_fElapsed) * d.m_fRadius;
        float sy = s;
        float sz = s;
        if (!(d.m_u8Options & CKPowerBallFxData::c_u8OneCurveForAllAxes))
        {
            sy = d.GetScaleYScaleCoef(m_fElapsed) * d.m_fRadius;
            sz = d.GetScaleZScaleCoef(m_fElapsed) * d.m_fRadius;
        }
        PowerBallScale(m_pNode, bOnHotSpot, s, sy, sz);
        // A share of 0 would divide 0 by 0 at the first update: such a ball
        // has no fade-in and shows its full alpha at once.
        float const fFadeTime = d.m_fTimeScale * d.m_fGrowthTime * d.m_fAlphaGrowthShare;
        float fShare = fFadeTime == 0.0f ? 1.0f : m_fElapsed / fFadeTime;
        fShare = fShare > 1.0f ? 1.0f : fShare > 0.0f ? fShare : 0.0f;  // NaN to 0
        // With a growth time of 1, a share of 0.5 and a full alpha of 180, the alpha is 90 at 0.25
        // seconds and stays at 180 from 0.5 on, while the ball is still growing.
        KSetNodeGeometriesAlpha(pBallNode, FxAlphaByte(float(m_u8FullAlpha) * fShare));
    }
    else
    {
        if (d.m_u8Options & CKPowerBallFxData::c_u8StopWhenGrown)
        {
            StopFx();
            // StopFx has just hidden the ring and the spinning part, so the rest of the frame is
            // skipped.
            return;
        }
        KSetNodeGeometriesAlpha(pBallNode, m_u8FullAlpha);
        if (m_pGatheringEmitter)
        {
            m_pGatheringEmitter->ActivateEmitter(true);
        }
        // The bounds are worked out anew each frame, so changed settings take effect during a run.
        // Reaching a bound clamps the radius and turns the pulse round. A target equal to neither
        // bound is left from older settings and is replaced by the low one. With an amplitude of 0
        // both bounds meet and the ball keeps its radius.
        float const fHigh = d.m_fRadius + d.m_fPulseAmplitude;
        float const fLow = std::fmax(0.0f, d.m_fRadius - d.m_fPulseAmplitude);
        if (m_Pulse.m_fCurrent >= fHigh)
        {
            m_Pulse.m_fCurrent = fHigh;
            m_Pulse.m_fTarget = fLow;
        }
        else if (m_Pulse.m_fCurrent <= fLow)
        {
            m_Pulse.m_fCurrent = fLow;
            m_Pulse.m_fTarget = fHigh;
        }
        else if (m_Pulse.m_fTarget != fHigh && m_Pulse.m_fTarget != fLow)
        {
            m_Pulse.m_fTarget = fLow;
        }
        m_Pulse.m_fSpeed = d.m_fPulseSpeed;
        s = m_Pulse.UpdateCurrentValue(fDt);
        PowerBallScale(m_pNode, bOnHotSpot, s, s, s);
    }
    m_fElapsed += fDt;

    for (CGeometry* pGeometry = pFirst; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        if (CMaterial* pMaterial = PowerBallScrolledMaterial(pGeometry))
        {
            PowerBallScroll(pMaterial->GetFirstPassTransformMatrix(), d.m_afFirstPassScroll, fDt);
            PowerBallScroll(pMaterial->GetSecondPassTransformMatrix(), d.m_afSecondPassScroll, fDt);
        }
    }

    // The ring sweeps fastest through the centre; at the rim it wraps round.
    float const fSweep = std::fabs(m_fRingSweep);
    // The speed falls linearly from the centre to the rim: with s at 1, a centre speed of 3 and a
    // rim speed of 1, a sweep of 0.5 moves at 2 per second. The equality test also covers the
    // first frame, where sweep and s can both be 0 and the division would give NaN.
    m_fRingSweep += fSweep == s ? fDt * d.m_fRingRimSpeed
                                : fDt * (d.m_fRingCentreSpeed - (d.m_fRingCentreSpeed - d.m_fRingRimSpeed) * fSweep / s);
    float fRing = 0.0f;
    // The ring is the circle cut from a sphere of radius s at height m_fRingSweep: with s at 1 and
    // a sweep of 0.6 its radius is 0.8. Once the sweep reaches s, or the ball shrinks below it,
    // the ring restarts at -s with radius 0.
    if (s > std::fabs(m_fRingSweep))
    {
        fRing = std::sqrt(s * s - m_fRingSweep * m_fRingSweep);
    }
    else
    {
        m_fRingSweep = -s;
    }
    PowerBallPlace(m_pRing, bOnHotSpot, mHotSpot);
    PowerBallScale(m_pRing, bOnHotSpot, fRing, fRing, fRing);

    if (m_pSpinningPart)
    {
        // LocalRotate is given degrees while the setting is in radians: 2 radians per second over
        // 1/30 second turns the part by about 3.8 degrees.
        m_pSpinningPart->LocalRotate(CVector3(0.0f, 1.0f, 0.0f), d.m_fSpinSpeed * fDt * c_fPowerBallDegreesPerRadian);
    }

    if (m_fGatheringTimer > d.m_fGatheringPeriod)
    {
        PowerBallGather();
        m_fGatheringTimer = 0.0f;
    }
    m_fGatheringTimer += fDt;
}

// Each emission point of the gathering emitter goes to a random point of the
// sphere of R x factor round the ball, aimed at its centre.
void CKPowerBallNodeFx::PowerBallGather()
{
    if (!m_pGatheringEmitter)
    {
        return;
    }
    m_pGatheringEmitter->ActivateEmitter(true);
    CParticlesNodeFx& rEmitter = *m_pGatheringEmitter;
    // An emitter without point arrays has still been activated above; only the placing of points
    // is skipped.
    if (!rEmitter.m_pPointPositions || !rEmitter.m_pPointDirections)
    {
        return;
    }
    CVector3 const vBall(m_pNode->LocalMatrix().pos);
    float const fDistance = m_pData->m_fGatheringRadiusFactor * m_pData->m_fRadius;
    // The clamp keeps the loop within c_uMaxPoints even if the emitter's count is larger.
    unsigned const uCount = rEmitter.m_ui8PointCount < CParticlesNodeFx::c_uMaxPoints
                                ? rEmitter.m_ui8PointCount
                                : CParticlesNodeFx::c_uMaxPoints;
    for (unsigned i = 0; i < uCount; ++i)
    {
        CVector3 d;
        // Maps 0 to 1 and 65535 to -1, so each axis covers both signs before the vector is brought
        // to unit length.
        d.x = 1.0f - float(KRand() & 0xFFFF) * (2.0f / 65535.0f);
        d.y = 1.0f - float(KRand() & 0xFFFF) * (2.0f / 65535.0f);
        d.z = 1.0f - float(KRand() & 0xFFFF) * (2.0f / 65535.0f);
        float const fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (fLength != 0.0f)
        {
            d.x /= fLength;
            d.y /= fLength;
            d.z /= fLength;
        }
        // A radius of 0.8 and a factor of 2.5 put each point 2 units from the centre. A zero
        // vector is not normalised and leaves its point at the centre with no direction.
        rEmitter.m_pPointPositions[i] =
            CVector3(vBall.x + d.x * fDistance, vBall.y + d.y * fDistance, vBall.z + d.z * fDistance);
        rEmitter.m_pPointDirections[i] = CVector3(-d.x, -d.y, -d.z);
    }
    rEmitter.m_ui32Flags |= CParticlesNodeFx::eFlagChanged;
}

void CKPowerBallNodeFx::StopFx()
{
    m_u8State |= eStateStopped;
    if (m_pGatheringEmitter)
    {
        // An emitter still emitting has its particles killed before it hides.
        if (m_pGatheringEmitter->m_ui32Flags & CParticlesNodeFx::eFlagEmitting)
        {
            m_pGatheringEmitter->KillParticlesStillAlive();
        }
        PowerBallShow(m_pGatheringEmitter, false);
    }
    m_pHotSpot = nullptr;
    PowerBallShow(m_pRing, false);
    PowerBallShow(m_pSpinningPart, false);
    if (CGeometry* pFirst = PowerBallGeometries(m_pNode))
    {
        KSetGeometryAlpha(pFirst, m_u8FullAlpha);
    }
    Hide();
}
