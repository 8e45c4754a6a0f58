// The render module's particle vertex builder: when a tank's vertices must be
// built again, which particles are listed (in storage order or farthest
// first), and their quads facing the camera, along a direction or in their
// own plane, with pivot, rotation and sprite-sheet cell. Main thread.
#include <algorithm>
#include <cmath>

#include "Common/Render/qParticleTank.h"
#include "Common/Render/qRenderModule.h"

// Indexed by corner number, so the order must match avCorners in Build. For a camera-facing quad,
// corner 0 lies to the camera's upper right and takes (1, 0), and corner 2 to the lower left takes
// (0, 1).
qCVec2 const c_av2ParticleUvs[8] = {qCVec2(1.0f, 0.0f), qCVec2(0.0f, 0.0f), qCVec2(0.0f, 1.0f), qCVec2(1.0f, 1.0f),
                                    qCVec2(0.0f, 0.0f), qCVec2(1.0f, 0.0f), qCVec2(1.0f, 1.0f), qCVec2(0.0f, 1.0f)};

namespace qRenderModuleParticles
{
// Null when the primitive carries no particle data or no tank, so callers test the result. The
// cast is unchecked: m_pParticleData must point to a qCParticleRenderData.
qCParticleTank* Tank(qCDrawPrimitive const& a_roPrimitive)
{
    qCParticleRenderData const* const pData = static_cast<qCParticleRenderData const*>(a_roPrimitive.m_pParticleData);
    return pData ? pData->m_pTank : nullptr;
}

// With a tolerance: moved further than it; without: any component changed.
bool AxisMoved(qCVec3 const& a_v, qCVec3 const& a_vLast, float a_fTolerance)
{
    // Both sides are squared to avoid a root: with a tolerance of 0.5, a move of 0.6 gives 0.36 >
    // 0.25 and counts. A zero or negative tolerance takes the exact comparison.
    if (a_fTolerance > 0.0f)
        return (a_v - a_vLast).GetSquareNorm() > a_fTolerance * a_fTolerance;
    return a_v.m_fX != a_vLast.m_fX || a_v.m_fY != a_vLast.m_fY || a_v.m_fZ != a_vLast.m_fZ;
}

// Storage order: the first count slots of a compact tank, else every living
// slot; never more than the living count, which the caller's arrays hold.
unsigned int ListInOrder(qCParticleTank const& a_roTank, qCTVector<qSPartSort>& a_rvList)
{
    unsigned int const uLiving = a_roTank.m_uLivingCount;
    unsigned int const uSlots = a_roTank.GetCapacity();
    unsigned int uCount = 0;
    // Ends once the living count is reached, so trailing slots aren't scanned. If fewer slots
    // qualify, the result is smaller than the living count, so callers must go by the returned
    // count.
    for (unsigned int u = 0; u < uSlots && uCount < uLiving; ++u)
    {
        qCParticleTankSprite const& r = a_roTank.m_vSprites[u];
        // A compact tank's slots are taken without a look at their life. The list holds pointers
        // into the tank, usable only while its sprite storage stays put.
        if (a_roTank.m_iCompact || r.m_fLife > 0.0f)
            a_rvList[uCount++].m_pParticle = &r;
    }
    return uCount;
}

// Squeezes a 0 to 1 coordinate into one cell: 1.0 in cell 2 of 4 becomes (1 + 2) * 0.25 = 0.75.
// The cell count must not be 0, which Build ensures by its clamp.
float SpriteCoordinate(float a_fUv, unsigned int a_uCell, unsigned int a_uCells)
{
    return (a_fUv + float(a_uCell)) * (1.0f / float(a_uCells));
}

// Writes four vertices per listed particle, plus six indices for a triangle list or four
// otherwise, and returns the number of particles, not of vertices. The caller's arrays must have
// room for the tank's whole living count.
template <typename TIndex>
unsigned int Build(qCDrawPrimitive const& a_roPrimitive, qCParticlesInterlacedVertex* a_pVertices, TIndex* a_pIndices,
                   qCMatrix4 const& a_roCamera, bool a_bTriangleList, qCTVector<qSPartSort>& a_rvList)
{
    qCParticleRenderData const* const pData = static_cast<qCParticleRenderData const*>(a_roPrimitive.m_pParticleData);
    if (!pData || !pData->m_pTank || !a_pVertices)
        return 0;
    qCParticleTank& rTank = *pData->m_pTank;
    if (!rTank.m_uLivingCount)
        return 0;
    // The list only grows and is reused between builds, so entries past uCount may be left over
    // from a larger tank.
    if (a_rvList.GetLength() < rTank.m_uLivingCount)
        a_rvList.SetLength(rTank.m_uLivingCount, false);
    // Rows 0 to 2 serve as the camera's axes in world space and row 3 as its position, so the
    // matrix must be the camera's placement, not its inverse.
    qCVec3 const vX = a_roCamera.GetRow(0), vY = a_roCamera.GetRow(1), vZ = a_roCamera.GetRow(2);
    qCVec3 const vEye = a_roCamera.GetRow(3);
    unsigned int const uCount = pData->m_uSortMode == qCParticleRenderData::c_uSortByDistance
                                    ? qIRenderModule::_SortParticles(rTank, vEye, a_rvList)
                                    : ListInOrder(rTank, a_rvList);
    // ParticleBufferNeedRebuild compares the next camera with these axes. The early returns above
    // leave them as they were.
    rTank.m_v3LastCamFront = vZ;
    rTank.m_v3LastCamUp = vY;
    // A sheet of 0 columns or rows is one cell, not a division by zero.
    unsigned int const uColumns = std::max(pData->m_uSheetColumns, 1u);
    unsigned int const uRows = std::max(pData->m_uSheetRows, 1u);

    for (unsigned int k = 0; k < uCount; ++k)
    {
        qCParticleTankSprite const& r = *a_rvList[k].m_pParticle;
        float const fSize = r.m_v2HalfSize.m_fX, fSize2 = r.m_v2HalfSize.m_fY;
        qCVec3 vU, vV, vNormal;
        if (r.m_uOrientMode == 1)
        {
            qCVec3 const& vDirection = r.m_v3SideAxis;
            qCVec3 vToCamera = vEye - r.m_v3Pos;
            float const fDistance2 = vToCamera.GetSquareNorm();
            // The limit applies to the squared distance, about 0.0017 units. Nearer than that a
            // fixed axis stands in, since scaling by the inverse length could divide by zero.
            vToCamera = fDistance2 <= 3e-6f ? qCVec3(0.0f, 0.0f, 1.0f) : vToCamera * (1.0f / std::sqrt(fDistance2));
            qCVec3 vSide = vToCamera.Cross(vDirection);
            float const fSide2 = vSide.GetSquareNorm();
            // When the direction points almost straight at the camera, the cross product nearly
            // vanishes. It then stays unscaled, and the quad shrinks to a sliver instead of
            // dividing by zero.
            if (fSide2 > 3e-6f)
                vSide = vSide * (1.0f / std::sqrt(fSide2));
            vU = vDirection * fSize;
            vV = vSide * fSize2;
            vNormal = vZ;
        }
        else if (r.m_uOrientMode == 2)
        {
            // The half size isn't applied in this mode: the lengths of the two axes themselves set
            // the quad's half extents.
            vU = r.m_v3SideAxis;
            vV = r.m_v3UpAxis;
            vNormal = r.m_v3UpAxis.Cross(r.m_v3SideAxis);
        }
        else
        {
            // Both axes are negated so that corner 0, centre - U - V, falls to the upper right,
            // where the first texture coordinate belongs.
            vU = vX * -fSize;
            vV = vY * -fSize2;
            vNormal = vZ;
        }
        qCVec3 vCentre = r.m_v3Pos;
        // U and V are half extents, so the factor 2 makes the pivot a fraction of the full size:
        // 0.5 shifts the centre by half a width. This comes before the rotation, which therefore
        // turns the quad about the shifted centre.
        if (r.m_v2PivotOffset.m_fX != 0.0f || r.m_v2PivotOffset.m_fY != 0.0f)
            vCentre = vCentre + vU * (2.0f * r.m_v2PivotOffset.m_fX) + vV * (2.0f * r.m_v2PivotOffset.m_fY);
        if (r.m_fAngle != 0.0f)
        {
            float const fCos = std::cos(r.m_fAngle), fSin = std::sin(r.m_fAngle);
            // Kept apart because the next line still needs the old U. The angle is in radians.
            qCVec3 const vRotatedU = vU * fCos - vV * fSin;
            vV = vV * fCos + vU * fSin;
            vU = vRotatedU;
        }
        qCVec3 const avCorners[4] = {vCentre - vU - vV, vCentre + vU - vV, vCentre + vU + vV, vCentre - vU + vV};
        // Zero or less shows the whole texture, while 0.5 already selects cell 0 of the sheet.
        bool const bFrame = r.m_fSubImage > 0.0f;
        unsigned int uColumn = 0, uRow = 0;
        if (bFrame)
        {
            // Frames beyond any sheet stay finite: the whole part is capped before conversion.
            double const dFrame = std::min(std::floor(double(r.m_fSubImage)), 4294967295.0);
            // The cap is taken in double, which holds 4294967295 exactly; a float would round it
            // up to 4294967296, out of range for this conversion.
            unsigned int const uFrame = static_cast<unsigned int>(dFrame);
            // Cells count along the rows: with 4 columns, frame 6 is column 2, row 1. The row
            // isn't wrapped, so frame 9 on a 4 by 2 sheet gives row 2 and v from 1.0 to 1.5.
            uColumn = uFrame % uColumns;
            uRow = uFrame / uColumns;
        }
        qCParticlesInterlacedVertex* const pQuad = a_pVertices + 4 * k;
        for (unsigned int c = 0; c < 4; ++c)
        {
            qCParticlesInterlacedVertex& rVertex = pQuad[c];
            rVertex.m_cColor = r.m_cColor;
            rVertex.m_v3Normal = vNormal;
            rVertex.m_v2Uv = c_av2ParticleUvs[c];
            if (bFrame)
            {
                rVertex.m_v2Uv.m_fX = SpriteCoordinate(rVertex.m_v2Uv.m_fX, uColumn, uColumns);
                rVertex.m_v2Uv.m_fY = SpriteCoordinate(rVertex.m_v2Uv.m_fY, uRow, uRows);
            }
            rVertex.m_fUnused = 0.0f;
            rVertex.m_v3Position = avCorners[c];
        }
        if (!a_pIndices)
            continue;
        TIndex const uBase = static_cast<TIndex>(4 * k);
        if (a_bTriangleList)
        {
            // The corners run around the quad, so both triangles share the diagonal from 0 to 2:
            // particle 2 gets 8, 9, 10 and 8, 10, 11.
            TIndex* const p = a_pIndices + 6 * k;
            p[0] = uBase;
            p[1] = TIndex(uBase + 1);
            p[2] = TIndex(uBase + 2);
            p[3] = uBase;
            p[4] = TIndex(uBase + 2);
            p[5] = TIndex(uBase + 3);
        }
        else
        {
            TIndex* const p = a_pIndices + 4 * k;
            for (unsigned int c = 0; c < 4; ++c)
                p[c] = TIndex(uBase + c);
        }
    }
    return uCount;
}
} // namespace qRenderModuleParticles

// Not a pure query: a changed counter is marked as built here, so a caller that gets true must
// rebuild at once, as the next call may answer false.
bool qIRenderModule::ParticleBufferNeedRebuild(qCDrawPrimitive const& a_roPrimitive, qCMatrix4 const& a_roCamera)
{
    qCParticleTank* const pTank = qRenderModuleParticles::Tank(a_roPrimitive);
    if (!pTank)
        return false;
    qCParticleTank& r = *pTank;
    // Modes other than 1 and 2 rebuild on each call; mode 1 waits for the counter, and mode 2 also
    // follows the camera.
    if (r.m_iRebuildMode != 1 && r.m_iRebuildMode != 2)
        return true;
    if (r.m_uRebuildCounter != r.m_uLastBuiltCounter)
    {
        r.m_uLastBuiltCounter = r.m_uRebuildCounter;
        return true;
    }
    if (r.m_iRebuildMode == 1)
        return false;
    // Only the front and up rows are compared, so a camera that moves without turning doesn't
    // trigger a rebuild.
    return qRenderModuleParticles::AxisMoved(a_roCamera.GetRow(2), r.m_v3LastCamFront, r.m_fCamMoveTolerance) ||
           qRenderModuleParticles::AxisMoved(a_roCamera.GetRow(1), r.m_v3LastCamUp, r.m_fCamMoveTolerance);
}

unsigned int qIRenderModule::_SortParticles(qCParticleTank const& a_roTank, qCVec3 const& a_roCamera,
                                            qCTVector<qSPartSort>& a_rvList)
{
    if (a_rvList.GetLength() < a_roTank.m_uLivingCount)
        a_rvList.SetLength(a_roTank.m_uLivingCount, false);
    unsigned int const uCount = qRenderModuleParticles::ListInOrder(a_roTank, a_rvList);
    // Squared distances sort in the same order as real ones and save a root per particle.
    for (unsigned int u = 0; u < uCount; ++u)
        a_rvList[u].m_fSquareDistance = (a_rvList[u].m_pParticle->m_v3Pos - a_roCamera).GetSquareNorm();
    // Sorts only the filled part, as the list may be longer. Particles at equal distance may come
    // out in either order.
    std::sort(a_rvList.GetData(), a_rvList.GetData() + uCount,
              [](qSPartSort const& a, qSPartSort const& b) { return a.m_fSquareDistance > b.m_fSquareDistance; });
    return uCount;
}

unsigned int qIRenderModule::RebuildParticleBuffer16(qCDrawPrimitive const& a_roPrimitive,
                                                     qCParticlesInterlacedVertex* a_pVertices,
                                                     unsigned short* a_pIndices, qCMatrix4 const& a_roCamera,
                                                     bool a_bTriangleList)
{
    qCParticleTank const* const pTank = qRenderModuleParticles::Tank(a_roPrimitive);
    // Four vertices per particle let 16-bit indices reach 16384 particles at most. A tank over the
    // limit yields 0 and writes nothing, rather than indices that wrap around.
    if (pTank && pTank->m_uLivingCount > c_uMaxParticles16)
        return 0;
    return qRenderModuleParticles::Build(a_roPrimitive, a_pVertices, a_pIndices, a_roCamera, a_bTriangleList,
                                         m_vPartSort);
}

// Shares m_vPartSort with the 16-bit build, so each build overwrites the list of the one before.
unsigned int qIRenderModule::RebuildParticleBuffer32(qCDrawPrimitive const& a_roPrimitive,
                                                     qCParticlesInterlacedVertex* a_pVertices, unsigned int* a_pIndices,
                                                     qCMatrix4 const& a_roCamera, bool a_bTriangleList)
{
    return qRenderModuleParticles::Build(a_roPrimitive, a_pVertices, a_pIndices, a_roCamera, a_bTriangleList,
                                         m_vPartSort);
}

unsigned int qIRenderModule::_RebuildParticleBuffer(qCDrawPrimitive const& a_roPrimitive,
                                                    qCParticlesInterlacedVertex* a_pVertices, void* a_pIndices,
                                                    unsigned int a_uIndexSize, qCMatrix4 const& a_roCamera,
                                                    bool a_bTriangleList)
{
    // The size is in bytes, and any value but 2 is treated as 32-bit, so it must match the real
    // element type of a_pIndices.
    if (a_uIndexSize == 2)
        return RebuildParticleBuffer16(a_roPrimitive, a_pVertices, static_cast<unsigned short*>(a_pIndices), a_roCamera,
                                       a_bTriangleList);
    return RebuildParticleBuffer32(a_roPrimitive, a_pVertices, static_cast<unsigned int*>(a_pIndices), a_roCamera,
                                   a_bTriangleList);
}
