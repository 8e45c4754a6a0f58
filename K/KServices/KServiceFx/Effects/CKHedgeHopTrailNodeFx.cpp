// The hedge-hop trail and its data: recorded history, sliding, rising and
// spreading control points, the ribbons' vertices and their fading alpha.
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KServices/KServiceFx/Effects/CKFxNodeCommon.h"
#include "K/KServices/KServiceFx/Effects/KFxVectorOps.h"
#include "SceneLib/world/LpGeometry.h"

// Draws a trail of two ribbons, each with a bottom and a top edge of control points.
// SetTrailPositions works out where the ribbons' heads are, and its first call after a start lays
// all points there. Each update then records or slides the points, lets them rise and spread, and
// turns them into vertices with Decasteljau. Recording runs until ActivateTrail(false), after
// which the colours' alpha sinks until the effect stops itself. PostLoad decides once whether the
// model can be drawn on, and the points move even if it cannot.
K_REGISTER_CLASS(CKHedgeHopTrailNodeFx, 12, CKHedgeHopTrailNodeFx::c_uClassID, 1);

namespace
{
constexpr float c_fDegreesToRadians = 0.01745329f;
}  // namespace

// ---- Data -------------------------------------------------------------------------------

float* CKHedgeHopTrailFxData::Value(unsigned a_uIndex)
{
    // The table order is the order of the values in the file, because Load and Save both walk the
    // indexes 0 to 11. Moving an entry changes the format. a_uIndex must be below 12.
    float* const apValues[12] = {&m_fRiseSpeed,    &m_fPointSpacing, &m_fHalfWidth,  &m_fTailHeight,
                                 &m_fHeightDecay,  &m_fFadeSpeed,    &m_fLargestWidth, &m_fSpreadSpeed,
                                 &m_fUnused,       &m_fLeanAngle,    &m_fWidthGrowth,  &m_fHeadHeight};
    return apValues[a_uIndex];
}

int CKHedgeHopTrailFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (IKFxData::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, &m_Color, 4))
    {
        return 0;
    }
    for (unsigned i = 0; i < 12; ++i)
    {
        if (!KFileReadExact(a_pFile, Value(i), 4))
        {
            return 0;
        }
    }
    return 1;
}

int CKHedgeHopTrailFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (IKFxData::Save(a_pFile, a_eType) != 1 || a_pFile->Write(&m_Color, 4) != 4)
    {
        return 0;
    }
    for (unsigned i = 0; i < 12; ++i)
    {
        if (a_pFile->Write(Value(i), 4) != 4)
        {
            return 0;
        }
    }
    return 1;
}

// ---- Effect -----------------------------------------------------------------------------

void CKHedgeHopTrailNodeFx::FreePoints()
{
    delete[] m_pControlPoints;
    m_pControlPoints = nullptr;
}

void CKHedgeHopTrailNodeFx::Destroy()
{
    IKNodeFx::Destroy();
    FreePoints();
    m_pTextureMatrix = nullptr;
    m_bCanDraw = false;
}

int CKHedgeHopTrailNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The points go first, so a load that fails below leaves a null pointer, which the positioning
    // and update methods test before using the counts.
    FreePoints();
    m_bCanDraw = false;
    uint32_t au32Counts[2] = {0, 0};
    if (IKNodeFx::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, au32Counts, 8))
    {
        return 0;
    }
    // The alpha ramp divides by v/2 - 1 and the spacing by n - 1.
    uint32_t const v = au32Counts[0], n = au32Counts[1];
    // v must be even because each ribbon gives half its vertices to the bottom edge and half to
    // the top. The smallest v, 4, leaves a divisor of 1.
    if (v < 4 || (v & 1) != 0 || n < 2 || n > c_u32MaxPoints)
    {
        return 0;
    }
    // Two ribbons with two edges of n points each: n = 10 needs 40 points.
    m_pControlPoints = new (std::nothrow) CVector3[4 * n];
    if (!m_pControlPoints)
    {
        return 0;
    }
    m_u32VertexCount = v;
    m_u32PointCount = n;
    return 1;
}

CGeometry* CKHedgeHopTrailNodeFx::Geometry() const
{
    return FxFirstGeometry(m_pNode);
}

void CKHedgeHopTrailNodeFx::InitializeNode()
{
    CGeometry* pGeometry = Geometry();
    m_pTextureMatrix = pGeometry && pGeometry->m_pMaterial ? pGeometry->m_pMaterial->GetFirstPassTransformMatrix()
                                                           : nullptr;
}

int CKHedgeHopTrailNodeFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    InitializeNode();
    CGeometry* pGeometry = Geometry();
    LpGeometry* pModel = pGeometry ? pGeometry->FindLpGeometry() : nullptr;
    // Checked here so that InitAlpha and TrailUpdate can use vertices and colours without testing
    // them again. Each ribbon takes v vertices, so v = 20 needs a model with at least 40; the
    // 64-bit product cannot wrap.
    m_bCanDraw = m_pControlPoints && pModel && LpGeometryGetNumMorphTargets(pModel) > 0 &&
                 LpMorphTargetGetVertices(LpGeometryGetMorphTarget(pModel, 0)) &&
                 LpGeometryGetPreLightColors(pModel) &&
                 uint64_t(std::max(LpGeometryGetNumVertices(pModel), 0)) >= 2 * uint64_t(m_u32VertexCount);
    return 1;
}

void CKHedgeHopTrailNodeFx::StartFx()
{
    IKNodeFx::StartFx();
    Show();
    // An empty fill makes the next SetTrailPositions lay out both ribbons afresh at the head.
    m_au32Fill[0] = m_au32Fill[1] = 0;
    m_u8TrailFlags = c_u8Recording;
}

void CKHedgeHopTrailNodeFx::StopFx()
{
    m_u8TrailFlags = uint8_t((m_u8TrailFlags & ~c_u8Recording) | c_u8Fading);
    IKNodeFx::StopFx();
    Hide();
    if (CGeometry* pGeometry = Geometry())
    {
        pGeometry->SetAlpha(255);
    }
}

void CKHedgeHopTrailNodeFx::ActivateTrail(bool a_bOn)
{
    // Switching off does not stop the effect at once: TrailUpdate fades the ribbons and calls
    // StopFx when they are gone. Switching on again drops the old trail.
    if (a_bOn)
    {
        m_u8TrailFlags = c_u8Recording;
        m_au32Fill[0] = m_au32Fill[1] = 0;
    }
    else
    {
        m_u8TrailFlags = c_u8Fading;
    }
}

void CKHedgeHopTrailNodeFx::SetTrailPositions(CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                                              IKSerializable* a_pOwner)
{
    if (!IsReservedBy(a_pOwner) || !m_pData || !m_pControlPoints)
    {
        return;
    }
    CVector3 const vSide(-a_vDirection.z, 0.0f, a_vDirection.x);  // direction x (0, 1, 0)
    float const fAngle = m_pData->m_fLeanAngle * c_fDegreesToRadians;
    float const fSin = std::sin(fAngle), fCos = std::cos(fAngle);
    float const b = m_pData->m_fHalfWidth, h = m_pData->m_fHeadHeight;
    for (unsigned j = 0; j < 2; ++j)
    {
        float const fSign = j == 0 ? 1.0f : -1.0f;  // ribbon 1 lies and leans the other way
        // At angle 0 the top lies h straight above the bottom. For a level direction of length 1,
        // 30 degrees puts it 0.5 h outwards along the ribbon's side and about 0.866 h up.
        CVector3 const vLean(fSign * fSin * vSide.x, fCos, fSign * fSin * vSide.z);
        m_avHead[j][0] = KVec::Add(a_vPosition, KVec::Scale(vSide, fSign * b));
        m_avHead[j][1] = KVec::Add(m_avHead[j][0], KVec::Scale(vLean, h));
    }
    // Once the ribbons are laid out only the heads are refreshed here; TrailUpdate carries them
    // into the points.
    if (m_au32Fill[0] > 1)
    {
        return;
    }
    for (unsigned j = 0; j < 2; ++j)
    {
        // Every point starts at the head, so those not yet recorded still hold usable positions.
        // The fill starts at 2 because TrailUpdate measures from point 0 to point 1.
        std::fill_n(Edge(j, 0), m_u32PointCount, m_avHead[j][0]);
        std::fill_n(Edge(j, 1), m_u32PointCount, m_avHead[j][1]);
        m_au32Fill[j] = 2;
    }
    InitAlpha();
}

void CKHedgeHopTrailNodeFx::InitAlpha()
{
    CGeometry* pGeometry = m_bCanDraw ? Geometry() : nullptr;
    LpGeometry* pModel = pGeometry ? pGeometry->FindLpGeometry() : nullptr;
    if (!pModel || !LpGeometryLock(pModel, GeometryLockPrelight))
    {
        return;
    }
    LwRGBA* pColors = LpGeometryGetPreLightColors(pModel);
    uint32_t const uHalf = m_u32VertexCount / 2;
    // Load guarantees uHalf >= 2. For v = 12, uHalf is 6 and the step 51, giving 255, 204, 153,
    // 102, 51, 0. The division truncates, so the tail may stay just above 0: uHalf = 5 gives step
    // 63 and ends at 3.
    int const iStep = int(255 / (uHalf - 1));
    for (unsigned j = 0; j < 2; ++j)
    {
        LwRGBA* pRibbon = pColors + j * m_u32VertexCount;
        for (uint32_t k = 0; k < uHalf; ++k)
        {
            LwUInt8 const u8Alpha = LwUInt8(std::max(0, 255 - int(k) * iStep));
            pRibbon[k].alpha = pRibbon[uHalf + k].alpha = u8Alpha;
        }
    }
    pGeometry->UnlockGeometry();
}

// Slides a full ribbon along its own path: each point moves as far as the head did, towards the
// point in front of it. The top gets the same move as the bottom, which keeps the ribbon's height
// and lean at that point.
void CKHedgeHopTrailNodeFx::TranslateTrail(unsigned a_uRibbon)
{
    CVector3* pBottom = Edge(a_uRibbon, 0);
    CVector3* pTop = Edge(a_uRibbon, 1);
    float const fDistance = FxDistance(pBottom[0], m_avHead[a_uRibbon][0]);
    float fIgnored = 0.0f;
    // Taken before point 0 is overwritten, so point 1 heads for where the head was, not for where
    // it is now.
    CVector3 vDir = FxUnit(KVec::Sub(pBottom[0], pBottom[1]), fIgnored);
    pBottom[0] = m_avHead[a_uRibbon][0];
    pTop[0] = m_avHead[a_uRibbon][1];
    for (uint32_t k = 1; k < m_u32PointCount; ++k)
    {
        CVector3 const vMove = KVec::Scale(vDir, fDistance);
        pBottom[k] = KVec::Add(pBottom[k], vMove);
        pTop[k] = KVec::Add(pTop[k], vMove);
        if (k + 1 < m_u32PointCount)
        {
            vDir = FxUnit(KVec::Sub(pBottom[k], pBottom[k + 1]), fIgnored);
        }
    }
}

void CKHedgeHopTrailNodeFx::UpdateControlPointsPosition(float a_fDt)
{
    uint32_t const n = m_u32PointCount;
    for (unsigned j = 0; j < 2; ++j)
    {
        CVector3* pBottom = Edge(j, 0);
        CVector3* pTop = Edge(j, 1);
        uint32_t const c = m_au32Fill[j];
        uint32_t const m = std::min(c, n);
        // The height limit is the tail's at the oldest point and shrinks towards the head, but not
        // below the head height. A tail height of 2 with decay 10 gives 2, 1.8, 1.62 and so on.
        float fCap = m_pData->m_fTailHeight;
        for (uint32_t k = m; k-- > 0;)
        {
            float fLength = 0.0f;
            CVector3 const vUnit = FxUnit(KVec::Sub(pTop[k], pBottom[k]), fLength);
            pTop[k] = KVec::Add(pBottom[k], KVec::Scale(vUnit, std::min(fCap, fLength + m_pData->m_fRiseSpeed * a_fDt)));
            fCap = std::max(m_pData->m_fHeadHeight, fCap * (1.0f - m_pData->m_fHeightDecay * 0.01f));
        }
        // Points not yet recorded collapse onto the oldest recorded one, so the unused end of the
        // ribbon has no length.
        for (uint32_t k = c; m > 0 && k < n; ++k)
        {
            pBottom[k] = pBottom[m - 1];
            pTop[k] = pTop[m - 1];
        }
    }
    // The width limit runs the other way, growing from the head to the tail up to the largest
    // width: 1 with growth 10 gives 1, 1.1, 1.21.
    float fWidth = m_pData->m_fHalfWidth;
    float const fStep = m_pData->m_fSpreadSpeed * 0.5f * a_fDt;
    for (uint32_t k = 0; k < n; ++k)
    {
        float fLength = 0.0f;
        CVector3 const vUnit = FxUnit(KVec::Sub(Edge(1, 0)[k], Edge(0, 0)[k]), fLength);
        if (fWidth > fLength)
        {
            // Each ribbon takes half of the spread: speed 4 and a delta of 0.1 move each by 0.2,
            // widening the gap by 0.4. The limit is tested before the step, so the gap can pass it
            // by up to one step.
            CVector3 const vMove = KVec::Scale(vUnit, fStep);
            Edge(0, 0)[k] = KVec::Sub(Edge(0, 0)[k], vMove);
            Edge(0, 1)[k] = KVec::Sub(Edge(0, 1)[k], vMove);
            Edge(1, 0)[k] = KVec::Add(Edge(1, 0)[k], vMove);
            Edge(1, 1)[k] = KVec::Add(Edge(1, 1)[k], vMove);
        }
        fWidth = std::min(m_pData->m_fLargestWidth, fWidth * (1.0f + m_pData->m_fWidthGrowth * 0.01f));
    }
}

void CKHedgeHopTrailNodeFx::TrailUpdate(float a_fDt)
{
    uint32_t const n = m_u32PointCount;
    if (m_u8TrailFlags & c_u8Recording)
    {
        // The data's spacing is spread over the n - 1 gaps of a full ribbon: 9 with n = 10 puts a
        // point every 1 unit.
        float const fSpacing = m_pData->m_fPointSpacing / float(n - 1);
        for (unsigned j = 0; j < 2; ++j)
        {
            CVector3* pBottom = Edge(j, 0);
            CVector3* pTop = Edge(j, 1);
            uint32_t& c = m_au32Fill[j];
            // While the ribbon grows, point 0 follows the head until it is one spacing away from
            // point 1, and then a new point is inserted. When c passes n nothing more is inserted;
            // c stays at n + 1 and the ribbon slides from this same frame on.
            if (c <= n)
            {
                if (FxDistance(pBottom[1], pBottom[0]) < fSpacing)
                {
                    pBottom[0] = m_avHead[j][0];
                    pTop[0] = m_avHead[j][1];
                }
                else if (++c <= n)
                {
                    // Copied from the back because the ranges overlap. The point that drops off
                    // the end is still filler, as c was below n before the increment.
                    std::copy_backward(pBottom, pBottom + n - 1, pBottom + n);
                    std::copy_backward(pTop, pTop + n - 1, pTop + n);
                    pBottom[0] = m_avHead[j][0];
                    pTop[0] = m_avHead[j][1];
                }
            }
            if (c > n)
            {
                TranslateTrail(j);
            }
        }
    }
    if (m_u8TrailFlags & (c_u8Recording | c_u8Fading))
    {
        UpdateControlPointsPosition(a_fDt);
        CGeometry* pGeometry = m_bCanDraw ? Geometry() : nullptr;
        LpGeometry* pModel = pGeometry ? pGeometry->FindLpGeometry() : nullptr;
        bool bFaded = true;  // nothing to fade on a model the trail cannot draw
        if (pModel && LpGeometryLock(pModel, GeometryLockVertices | GeometryLockPrelight))
        {
            // Vertices are the library's vectors, which the engine's are.
            CVector3* pVertices = static_cast<CVector3*>(LpMorphTargetGetVertices(LpGeometryGetMorphTarget(pModel, 0)));
            int const iHalf = int(m_u32VertexCount / 2);
            for (unsigned j = 0; j < 2; ++j)
            {
                // Each ribbon's block of v vertices holds the bottom edge, then the top, the
                // layout InitAlpha also uses. For v = 20, ribbon 0 has its bottom in 0 to 9 and
                // its top in 10 to 19, and ribbon 1 starts at 20.
                Decasteljau(int(n), Edge(j, 0), iHalf, pVertices + j * m_u32VertexCount);
                Decasteljau(int(n), Edge(j, 1), iHalf, pVertices + j * m_u32VertexCount + iHalf);
            }
            if (m_u8TrailFlags & c_u8Fading)
            {
                // Truncated: below one unit a frame nothing fades.
                float const fStep = m_pData->m_fFadeSpeed * a_fDt;
                int const iStep = fStep >= 255.0f ? 255 : fStep > 0.0f ? int(fStep) : 0;
                LwRGBA* pColors = LpGeometryGetPreLightColors(pModel);
                for (uint32_t k = 0; k < 2 * m_u32VertexCount; ++k)
                {
                    // Both ribbons start with the same alpha ramp and lose the same step, so
                    // testing the second is enough. The test comes before the subtraction: alpha
                    // 12 with step 12 counts as faded, since it becomes 0 on the next line.
                    bFaded = bFaded && (k < m_u32VertexCount || pColors[k].alpha <= iStep);
                    pColors[k].alpha = LwUInt8(std::max(0, int(pColors[k].alpha) - iStep));
                }
            }
            pGeometry->UnlockGeometry();
        }
        if ((m_u8TrailFlags & c_u8Fading) && bFaded)
        {
            StopFx();
        }
    }
    CGeometry* pGeometry = Geometry();
    if (pGeometry && pGeometry->m_pAtomic && m_pNode)
    {
        // The vertices are rewritten while the trail runs, so the sphere is set here to a fixed
        // radius at the node's position.
        FxSetAtomicSphere(pGeometry->m_pAtomic, m_pNode->WorldMatrix().pos, c_fSphereRadius);
    }
}

void CKHedgeHopTrailNodeFx::UpdateFx(IKTime* a_pTime)
{
    if (m_pData && m_pControlPoints)
    {
        TrailUpdate(a_pTime->GetDelta(IKTime::eGame));
    }
}
