// The electric arc and its data.
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"

#include <cmath>
#include <cstdlib>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceFx/Effects/KFxVectorOps.h"
#include "SceneLib/world/LpGeometry.h"

// Draws a jagged electric arc as a flat ribbon of vertex pairs in a node's first geometry, with an
// optional branch written behind the main arc in the same buffer. The data class reads and writes
// the tuning values and draws the random sideways offset of each arc point; the node class turns
// those into vertices, texture coordinates, a transform and a fade. PostLoad checks the geometry
// and clears the data pointer, so data has to be set again before StartFx. From then on UpdateFx
// ages the arc, reshapes it at intervals, turns it to the camera and ends it through StopFx. The
// mesh is one unit long in local space, so moving the end points needs only a new matrix and
// scale, not new vertices.
K_REGISTER_CLASS(CKElectricArcNodeFx, 12, CKElectricArcNodeFx::c_uClassID, 1);

namespace
{
constexpr float c_fArcSpread = 3.0518044e-05f;  // 1 - r x this spans [-1, 1] for a 16-bit r

float ArcRand16()
{
    // The mask gives whole numbers from 0 to 65535, all exact in a float; callers divide by 65535
    // or multiply by c_fArcSpread on that basis.
    return float(KRand() & 0xFFFF);
}

// An alpha step, truncated; never negative nor beyond a whole fade.
int ArcAlphaStep(float a_fStep)
{
    // The bounds are tested before the cast, so int() only sees values between 0 and 255; a NaN
    // fails both tests and gives 0.
    return a_fStep >= 255.0f ? 255 : a_fStep > 0.0f ? int(a_fStep) : 0;
}

// Whether a_pGeometry holds a_uVertices positions (morph target 0) and texture coordinates (set 1).
bool HoldsArcVertices(CGeometry* a_pGeometry, unsigned a_uVertices)
{
    // Tests every pointer and count that the writers later use unchecked, so a geometry that
    // passes can be indexed directly up to a_uVertices.
    LpGeometry* p = a_pGeometry ? a_pGeometry->FindLpGeometry() : nullptr;
    return p && p->vertexCount >= 0 && unsigned(p->vertexCount) >= a_uVertices && p->morphTargetCount > 0 &&
           p->morphTargets && p->morphTargets[0].vertexPositions && p->texCoordSetCount > 0 && p->texCoords[0];
}
}  // namespace

// ---- CKElectricArcFxData ------------------------------------------------------------------

int CKElectricArcFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Dropped before anything is read, so data loaded again without the curve flag does not keep
    // the earlier curve.
    m_Curve.Free();
    // The read order is the file layout and must match Save: the base data, eight floats, the band
    // byte, two fade floats and the flags byte, 42 bytes after the base part. The first short read
    // stops the chain and returns 0, leaving the fields read so far changed.
    if (IKFxData::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, &m_fLifetime, 4) ||
        !KFileReadExact(a_pFile, &m_fHalfWidth, 4) || !KFileReadExact(a_pFile, &m_fSplitAmplitude, 4) ||
        !KFileReadExact(a_pFile, &m_fRebuildPeriod, 4) || !KFileReadExact(a_pFile, &m_fBranchLength, 4) ||
        !KFileReadExact(a_pFile, &m_fBranchWidthFactor, 4) || !KFileReadExact(a_pFile, &m_fBranchJitterFactor, 4) ||
        !KFileReadExact(a_pFile, &m_fLifetimeJitter, 4) || !KFileReadExact(a_pFile, &m_u8TextureBand, 1) ||
        !KFileReadExact(a_pFile, &m_fFadeInSpeed, 4) || !KFileReadExact(a_pFile, &m_fFadeOutSpeed, 4) ||
        !KFileReadExact(a_pFile, &m_u8Flags, 1))
    {
        return 0;
    }
    // The curve is in the file only when its flag is set, so the flags byte has to be read first.
    if (!(m_u8Flags & eFlagOffsetCurve))
    {
        return 1;
    }
    return m_Curve.Load(a_pFile) ? 1 : 0;
}

int CKElectricArcFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Grouped as Load reads them; reordering an entry here changes the file layout.
    float const afFields[8] = {m_fLifetime,       m_fHalfWidth,         m_fSplitAmplitude,     m_fRebuildPeriod,
                               m_fBranchLength,   m_fBranchWidthFactor, m_fBranchJitterFactor, m_fLifetimeJitter};
    float const afFades[2] = {m_fFadeInSpeed, m_fFadeOutSpeed};
    bool const bOk = IKFxData::Save(a_pFile, a_eType) == 1 && a_pFile->Write(afFields, sizeof afFields) == sizeof afFields &&
                     a_pFile->Write(&m_u8TextureBand, 1) == 1 && a_pFile->Write(afFades, sizeof afFades) == sizeof afFades &&
                     a_pFile->Write(&m_u8Flags, 1) == 1;
    if (!bOk)
    {
        return 0;
    }
    // The conditional applies to the whole "or": 1 when there is no curve to write or when the
    // curve was written, otherwise 0.
    return !(m_u8Flags & eFlagOffsetCurve) || m_Curve.Save(a_pFile) ? 1 : 0;
}

float CKElectricArcFxData::GetCurSize(float a_fT) const
{
    return m_Curve.ValueAt(a_fT);
}

float CKElectricArcFxData::GetSplitValue(float a_fT) const
{
    // Without the curve flag the offsets scatter around the straight axis; with it they scatter
    // around the curve's value at a_fT.
    float const fBase = (m_u8Flags & eFlagOffsetCurve) ? GetCurSize(a_fT) : 0.0f;
    float const fA = m_fSplitAmplitude;
    float const fR = ArcRand16();
    // Both forms run from base + A at r = 0 down to base - A at r = 65535: with base 0 and A =
    // 0.2, from 0.2 to -0.2.
    return (m_u8Flags & eFlagSymmetricJitter) ? fBase + fA - 2.0f * fA * fR / 65535.0f
                                               : fBase + fA * (1.0f - fR * c_fArcSpread);
}

// ---- CKElectricArcNodeFx ------------------------------------------------------------------

int CKElectricArcNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The base part is loaded for every serialization type, while the three counts below belong to
    // the level type alone.
    if (IKNodeFx::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &m_u8SegmentCount, 1) && KFileReadExact(a_pFile, &m_u8BranchSegmentCount, 1) &&
                   KFileReadExact(a_pFile, &m_u8BandCount, 1)
               ? 1
               : 0;
}

int CKElectricArcNodeFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        m_pData = nullptr;
        m_vStart = CVector3();
        m_vEnd = CVector3(0.0f, 0.0f, 1.0f);
        m_fElapsed = m_fRebuildTimer = 0.0f;
        m_bGeometryFits = false;
        // Remembers whether the mesh can hold the vertices for the loaded counts. The writers test
        // this flag first, so a mesh that failed here stays untouched until the next PostLoad.
        m_bGeometryFits = GetArcGeometry() != nullptr;
        Hide();
    }
    return IKNodeFx::PostLoad(a_eType);
}

CNode* CKElectricArcNodeFx::GetArcNode() const
{
    return KReferenceOfKind<CNode>(m_pNode, CNode::c_uIdent);
}

CGeometry* CKElectricArcNodeFx::GetArcGeometry() const
{
    CNode* pNode = GetArcNode();
    CGeometry* pGeometry = pNode ? pNode->m_pFirstGeometry : nullptr;
    // Checked afresh on each call, so a node or geometry that has since gone or shrunk gives null
    // rather than a bad write.
    return HoldsArcVertices(pGeometry, GetVertexCount()) ? pGeometry : nullptr;
}

void CKElectricArcNodeFx::SetArcPositions(CVector3 const& a_vStart, CVector3 const& a_vEnd, IKSerializable* a_pOwner)
{
    // A caller that has not reserved the effect is ignored without notice. The new ends show at
    // the next transform update.
    if (IsReservedBy(a_pOwner))
    {
        m_vStart = a_vStart;
        m_vEnd = a_vEnd;
    }
}

void CKElectricArcNodeFx::SetArcStartPosition(CVector3 const& a_vStart, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_vStart = a_vStart;
    }
}

void CKElectricArcNodeFx::SetArcEndPosition(CVector3 const& a_vEnd, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_vEnd = a_vEnd;
    }
}

void CKElectricArcNodeFx::DistributeArcsAroundSegment()
{
    if (!m_pData)
    {
        return;
    }
    CGeometry* pGeometry = m_bGeometryFits ? GetArcGeometry() : nullptr;
    LpGeometry* pMesh = pGeometry ? LpGeometryLock(pGeometry->FindLpGeometry(), GeometryLockVertices) : nullptr;
    if (pMesh)
    {
        LwV3d* pV = pMesh->morphTargets[0].vertexPositions;
        float const fHalf = m_pData->m_fHalfWidth;
        unsigned const n = m_u8SegmentCount;
        // Local space: the arc runs along z from -0.5 to 0.5 and jitters along x only. With 4
        // segments the points lie at z = -0.5, -0.25, 0, 0.25 and 0.5.
        CVector3 vPoint(0.0f, 0.0f, -0.5f);
        CVector3 vBranchPoint, vBranchDirection;  // at the origin, without direction, when no point matches
        float fT = 0.0f;
        for (unsigned i = 0; i < n; ++i)
        {
            // Each pass writes the pair for the current point and then draws the next, so the
            // first pair sits at x = 0. The last point drawn is never written as a pair; the fixed
            // end after the loop takes its place.
            pV[2 * i] = {vPoint.x + fHalf, vPoint.y, vPoint.z};
            pV[2 * i + 1] = {vPoint.x - fHalf, vPoint.y, vPoint.z};
            fT += 1.0f / float(n);
            CVector3 const vNext(m_pData->GetSplitValue(fT), 0.0f, -0.5f + fT);
            // The branch leaves from point number m_u16BranchIndex and continues the direction of
            // the segment that leads to it.
            if (i + 1 == m_u16BranchIndex)
            {
                float fLength;
                vBranchPoint = vNext;
                vBranchDirection = FxUnit(KVec::Sub(vNext, vPoint), fLength);
            }
            vPoint = vNext;
        }
        // The ends never move sideways.
        pV[2 * n] = {fHalf, 0.0f, 0.5f};
        pV[2 * n + 1] = {-fHalf, 0.0f, 0.5f};
        if (m_u8BranchSegmentCount)
        {
            // Must come before the unlock, as the branch goes into the same locked vertices.
            DistributeArcsBranchs(vBranchPoint, vBranchDirection);
        }
        pGeometry->UnlockGeometry();
    }
    if (m_pNode)
    {
        float fLength;
        FxUnit(KVec::Sub(m_vEnd, m_vStart), fLength);
        // Keeps the node's present rotation and moves only the position. Centred on the midpoint
        // and scaled by the length in z, the unit mesh spans the distance between the ends.
        CMatrix34 m(m_pNode->LocalMatrix());
        m.pos = KVec::Scale(KVec::Add(m_vStart, m_vEnd), 0.5f);
        m_pNode->SetLocalMatrix(&m);
        m_pNode->SetLocalScale(1.0f, 1.0f, fLength);
    }
}

// Writes the branch's m + 1 pairs after the main arc's; the geometry is locked by the caller.
void CKElectricArcNodeFx::DistributeArcsBranchs(CVector3 const& a_vPoint, CVector3 const& a_vDirection)
{
    CGeometry* pGeometry = m_pData && m_bGeometryFits ? GetArcGeometry() : nullptr;
    if (!pGeometry)
    {
        return;
    }
    // Skips the main arc's n + 1 pairs: with 8 segments the branch starts at vertex 18.
    LwV3d* pV = pGeometry->FindLpGeometry()->morphTargets[0].vertexPositions + 2u * (m_u8SegmentCount + 1u);
    unsigned const m = m_u8BranchSegmentCount;
    bool const bSymmetric = (m_pData->m_u8Flags & CKElectricArcFxData::eFlagSymmetricJitter) != 0;
    // A new length is drawn at each rebuild, from 0 to m_fBranchLength, and split evenly over the
    // steps. The jitter scales with it, so a short branch is also a calmer one.
    float const fL = ArcRand16() / 65535.0f * m_pData->m_fBranchLength;
    float const fStep = m ? fL / float(m) : 0.0f;
    float const fJitter = fL * m_pData->m_fBranchJitterFactor;
    float const fWidth = m_pData->m_fHalfWidth * m_pData->m_fBranchWidthFactor;
    CVector3 const& d = a_vDirection;
    CVector3 const vSide(-d.z, d.y, -d.x);
    CVector3 vQ = a_vPoint;
    for (unsigned j = 0; j <= m; ++j)
    {
        // When no branch point was matched the direction is zero, so all pairs fall on a_vPoint
        // and the branch has no area.
        pV[2 * j] = KVec::Add(vQ, KVec::Scale(vSide, fWidth));
        pV[2 * j + 1] = KVec::Sub(vQ, KVec::Scale(vSide, fWidth));
        float const fR = ArcRand16();
        // The symmetric form swings between -1 and 1; the other stays between 0 and 1, which makes
        // the branch lean to one side. Offsets add up from step to step, unlike the main arc,
        // where each point is drawn on its own.
        float const fU = bSymmetric ? 1.0f - fR * c_fArcSpread : fR / 65535.0f;
        vQ = KVec::Add(KVec::Add(vQ, KVec::Scale(d, fStep)), KVec::Scale(vSide, fU * fJitter));
    }
}

void CKElectricArcNodeFx::ChangeTextureCoord()
{
    CNode* pNode = GetArcNode();
    CGeometry* pGeometry = m_bGeometryFits ? GetArcGeometry() : nullptr;
    // Without bands there are no coordinates to give.
    if (!m_u8BandCount || !pGeometry)
    {
        return;
    }
    // Bands count from 1 and split V evenly: band 3 of 4 covers 0.5 to 0.75.
    float const fP = float(int(m_u8CurrentBand) - 1) / float(m_u8BandCount);
    float const fQ = fP + 1.0f / float(m_u8BandCount);
    if (LpGeometry* pMesh = LpGeometryLock(pGeometry->FindLpGeometry(), GeometryLockTexCoords))
    {
        LwTexCoords* pUV = pMesh->texCoords[0];
        unsigned uVertex = 0;
        // Same vertex order as the position writers: the main pairs, then the branch pairs if
        // there are any. With 8 and 3 segments that is 9 + 4 pairs, or 26 vertices.
        for (unsigned uPairs : {m_u8SegmentCount + 1u, m_u8BranchSegmentCount ? m_u8BranchSegmentCount + 1u : 0u})
        {
            for (unsigned k = 0; k < uPairs; ++k)
            {
                // V swaps between the band's two edges from pair to pair, so neighbouring segments
                // mirror the texture and meet without a seam.
                float const fV = (k & 1) ? fQ : fP;
                pUV[uVertex++] = {0.0f, fV};
                pUV[uVertex++] = {1.0f, fV};
            }
        }
        pGeometry->UnlockGeometry();
    }
    // The node and its first geometry cannot be null here, as GetArcGeometry found pGeometry
    // through them. A second geometry is optional and gets the same band on its two quads.
    CGeometry* pQuads = pNode->m_pFirstGeometry->m_pNext;
    if (HoldsArcVertices(pQuads, c_uQuadVertices))
    {
        if (LpGeometry* pMesh = LpGeometryLock(pQuads->FindLpGeometry(), GeometryLockTexCoords))
        {
            LwTexCoords* pUV = pMesh->texCoords[0];
            for (unsigned uQuad = 0; uQuad < 2; ++uQuad, pUV += 4)
            {
                pUV[0] = {0.0f, fP};
                pUV[1] = {0.0f, fQ};
                pUV[2] = {1.0f, fP};
                pUV[3] = {1.0f, fQ};
            }
            pQuads->UnlockGeometry();
        }
    }
}

void CKElectricArcNodeFx::ApplyAlpha()
{
    CNode* pNode = GetArcNode();
    // Covers the whole geometry chain, so the quads fade together with the ribbon.
    for (CGeometry* p = pNode ? pNode->m_pFirstGeometry : nullptr; p; p = p->m_pNext)
    {
        p->SetAlpha(m_u8Alpha);
    }
}

void CKElectricArcNodeFx::StartFx()
{
    IKNodeFx::StartFx();
    if (!m_pData)
    {
        return;  // stops at its first update
    }
    Show();
    DistributeArcsAroundSegment();
    m_fElapsed = m_fRebuildTimer = 0.0f;
    // Cleared so that the first update of this run picks a branch point, which then stays the same
    // through all rebuilds of the run.
    m_u16BranchIndex = c_u16NoBranchIndex;
    // A band number beyond the node's band count leaves the current band and coordinates as they
    // were.
    if (m_pData->m_u8TextureBand <= m_u8BandCount)
    {
        m_u8CurrentBand = m_pData->m_u8TextureBand;
        ChangeTextureCoord();
    }
    m_fLifetime = m_pData->m_fLifetime;
    if (m_pData->m_u8Flags & CKElectricArcFxData::eFlagRandomLifetime)
    {
        // Adds between -jitter and +jitter: a lifetime of 2 with a jitter of 0.5 gives 1.5 to 2.5.
        m_fLifetime += m_pData->m_fLifetimeJitter * (1.0f - 2.0f * ArcRand16() / 65535.0f);
    }
    m_u8Alpha = 0;
    // A fade-out speed of 0 fades out from the start (255 / 0 is infinite).
    m_fFadeOutStart =
        m_pData->m_fFadeOutSpeed != 0.0f ? m_fLifetime - 255.0f / m_pData->m_fFadeOutSpeed : -INFINITY;
}

void CKElectricArcNodeFx::StopFx()
{
    IKNodeFx::StopFx();
    Hide();
}

void CKElectricArcNodeFx::PauseFx()
{
    Hide();
    Show();
}

void CKElectricArcNodeFx::UpdateFx(IKTime* a_pTime)
{
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    m_fElapsed += fDt;
    // Also ends an effect that was started without data, before m_pData is used below.
    if (!m_pData || m_fElapsed >= m_fLifetime)
    {
        StopFx();
        return;
    }
    m_fRebuildTimer += fDt;
    if (m_u16BranchIndex == c_u16NoBranchIndex)
    {
        // With n segments the index runs from 1 to n - 1, so the branch leaves from an inner
        // point: for n = 8, from 1 to 7.
        float const fIndex = float(int(m_u8SegmentCount) - 2) * ArcRand16() / 65535.0f + 1.0f;
        m_u16BranchIndex = fIndex > 0.0f ? uint16_t(fIndex) : 0;  // n = 0 may draw below 0
    }
    if (m_fRebuildTimer > m_pData->m_fRebuildPeriod)
    {
        // Runs after the branch point is chosen, so the rebuilt shape can use it. The timer
        // restarts from 0 instead of keeping the excess, giving at most one rebuild per update.
        DistributeArcsAroundSegment();
        m_fRebuildTimer = 0.0f;
    }

    // Facing the camera: the ribbon's side axis is across the view.
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CVector3 const vCameraAt = pCamera ? pCamera->m_vCurrentAt : g_unitZVector;
    CVector3 const vCameraRight = pCamera ? pCamera->m_vCurrentRight : g_unitXVector;
    float fLength;
    CVector3 vD = FxUnit(KVec::Sub(m_vEnd, m_vStart), fLength);
    CVector3 vR = KVec::Cross(vD, vCameraAt);
    CVector3 const vU = KVec::Cross(vR, vD);
    // Negating both axes leaves vU = vR x vD unchanged and the basis keeps its handedness. For vD
    // = (1, 0, 0), a view along z and camera right (1, 0, 0), vR turns from (0, -1, 0) to (0, 1,
    // 0) while vU stays (0, 0, 1).
    if (KVec::Dot(vCameraRight, vD) > 0.0f)
    {
        vR = KVec::Scale(vR, -1.0f);
        vD = KVec::Scale(vD, -1.0f);
    }
    if (m_pNode)
    {
        CMatrix34 m;
        m.right = vR;
        m.up = vU;
        m.at = vD;
        m.pos = KVec::Scale(KVec::Add(m_vStart, m_vEnd), 0.5f);
        m_pNode->SetLocalMatrix(&m);
        bool const bWiden = (m_pData->m_u8Flags & CKElectricArcFxData::eFlagWidenWithLength) != 0;
        // The z scale stretches the unit mesh to the real distance; with the widen flag x grows by
        // the same factor, so the ribbon keeps its proportions.
        m_pNode->LocalScale(bWiden ? fLength : 1.0f, 1.0f, fLength);
    }

    if (m_u8Alpha < 255 && m_fElapsed < m_fFadeOutStart)
    {
        // Summed as an int and clamped before narrowing, as a uint8_t would wrap: 250 + 10 becomes
        // 255, not 4.
        int const iAlpha = int(m_u8Alpha) + ArcAlphaStep(m_pData->m_fFadeInSpeed * fDt);
        m_u8Alpha = uint8_t(iAlpha > 255 ? 255 : iAlpha);
        ApplyAlpha();
    }
    // The two fades test opposite sides of m_fFadeOutStart, so one update never runs both. Once
    // alpha reaches 0 the geometries are no longer touched.
    if (m_u8Alpha != 0 && m_fElapsed > m_fFadeOutStart)
    {
        int const iAlpha = int(m_u8Alpha) - ArcAlphaStep(m_pData->m_fFadeOutSpeed * fDt);
        m_u8Alpha = uint8_t(iAlpha < 0 ? 0 : iAlpha);
        ApplyAlpha();
    }
}
