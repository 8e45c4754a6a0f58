// Packing a sub-mesh's charts into a lumel map and rasterising them into
// lumels, with one lumel of dilation. A lumel size that is not a positive
// finite number would divide by zero: such a sub-mesh gets no lumel map.
#include "Common/Render/qLmLumelMap.h"

#include "Common/Math/qBox2.h"
#include "Common/Render/qLmMesh.h"

#include <algorithm>
#include <cmath>

namespace qLmLumelMapLocal
{
// The packer tries square areas of 4, 54, 104 and so on up to 1004 lumels; the next step, 1054, is
// past the limit.
constexpr int c_iFirstSize = 4;
constexpr int c_iSizeStep = 50;
constexpr int c_iLargestSize = 1024;
constexpr float c_fUvScale = 0.0009765625f;   // 1 / 1024: a default-sized lightmap
// Starting value for the best error per lumel. A triangle whose error is not below it is never
// taken.
constexpr float c_fFarDistance = 10000.0f;

// Lumel columns and rows of a chart's bounds; far past the largest area for absurd bounds.
int Lumels(float a_fMin, float a_fMax, float a_fSize)
{
    float const f = std::ceil((a_fMax - a_fMin) / a_fSize);
    // Written as a negated comparison so that NaN and infinity end up here too; converting such a
    // value to int would be undefined. The million fits no area, so packing fails cleanly. Normal
    // case: bounds 0 to 7 with lumels of 2 give ceil(3.5) = 4.
    if (!(f < 1.0e6f))
        return 1000000;
    return static_cast<int>(f);
}
} // namespace qLmLumelMapLocal

// Lumels filled by dilation count as well, since they are copied together with their valid flag.
unsigned int qCLmLumelMap::ComputeValidLumelsCount() const
{
    unsigned int u = 0;
    for (qCLmLumel const& ro : m_vLumels)
        u += ro.m_bValid ? 1u : 0u;
    return u;
}

// ---------------------------------------------------------------- packer

void qCLmRegion2i::SetBounds(qCIntRect const& a_roBounds)
{
    m_oBounds = a_roBounds;
    // Old rectangles belong to the old bounds; dropping them lets the packer reuse one region for
    // each size it tries.
    m_vExcluded.Clear();
}

// Only searches: the caller must pass the chosen rectangle to ExcludeRect, or the next search can
// return the same spot. On failure a_rOut is not written.
bool qCLmRegion2i::FindPlace(int a_iWidth, int a_iHeight, qCInt2& a_rOut) const
{
    int const X = m_oBounds.m_i2TopLeft.m_iX, Y = m_oBounds.m_i2TopLeft.m_iY;
    int const W = m_oBounds.m_i2Size.m_iX, H = m_oBounds.m_i2Size.m_iY;
    if (!m_vExcluded.GetLength())
    {
        if (a_iWidth > W || a_iHeight > H)
            return false;
        a_rOut = qCInt2(0, 0);
        return true;
    }
    auto const fnAcceptable = [&](int x, int y)
    {
        if (x < X || x + a_iWidth > X + W || y < Y || y + a_iHeight > Y + H)
            return false;
        for (qCIntRect const& r : m_vExcluded)
        {
            int const xj = r.m_i2TopLeft.m_iX, yj = r.m_i2TopLeft.m_iY;
            // Rectangles that merely touch count as overlapping, which keeps one free lumel
            // between neighbours. Next to a rectangle at x = 0 that is 2 wide, x = 2 is refused
            // and x = 3 accepted.
            if (x + a_iWidth >= xj && x <= xj + r.m_i2Size.m_iX && y + a_iHeight >= yj && y <= yj + r.m_i2Size.m_iY)
                return false;
        }
        return true;
    };
    // Only two spots per placed rectangle are tried: first right of each one, level with its top,
    // then below each one, level with its left edge. A rectangle at (0, 0) of 8 by 3 offers (9, 0)
    // and then (0, 4).
    for (int iPass = 0; iPass < 2; ++iPass)
        for (qCIntRect const& r : m_vExcluded)
        {
            int const x = iPass == 0 ? r.m_i2TopLeft.m_iX + r.m_i2Size.m_iX + 1 : r.m_i2TopLeft.m_iX;
            int const y = iPass == 0 ? r.m_i2TopLeft.m_iY : r.m_i2TopLeft.m_iY + r.m_i2Size.m_iY + 1;
            if (fnAcceptable(x, y))
            {
                a_rOut = qCInt2(x, y);
                return true;
            }
        }
    return false;
}

// ---------------------------------------------------------------- barycentric

void qCBarycentricTriangle::Set(qCVec3 const* a_pPoints, unsigned int a_uAxis)
{
    qCVec2 av[3];
    // Projects by dropping one component and keeping the next two in cyclic order; axis 1 keeps
    // components 2 and 0. The order must agree with qLmProject, which gives the chart bounds that
    // these points are compared with.
    for (unsigned int i = 0; i < 3; ++i)
        av[i] = qCVec2(qLmComponent(a_pPoints[i], (a_uAxis + 1) % 3), qLmComponent(a_pPoints[i], (a_uAxis + 2) % 3));
    Set(av);
}

void qCBarycentricTriangle::Set(qCVec2 const* a_pPoints)
{
    for (unsigned int i = 0; i < 3; ++i)
        m_av2Points[i] = a_pPoints[i];
    qCVec2 const e1 = a_pPoints[1] - a_pPoints[0], e2 = a_pPoints[2] - a_pPoints[0];
    // Twice the signed area. Its sign cancels in Compute, so either winding works. A triangle seen
    // edge-on gives 0 and the quotients below are then not finite; ComputeLightmap drops such
    // triangles by their error.
    float const fDet = e1.m_fX * e2.m_fY - e1.m_fY * e2.m_fX;
    m_fE1X = e1.m_fX / fDet;
    m_fE1Y = e1.m_fY / fDet;
    m_fE2X = e2.m_fX / fDet;
    m_fE2Y = e2.m_fY / fDet;
}

// Weights always sum to 1, and one turns negative outside the triangle. For (0,0), (4,0), (0,2)
// the determinant is 8; the point (1,1) gets l1 = 0.25, l2 = 0.5 and l0 = 0.25, and weighting the
// corners with them returns (1,1).
void qCBarycentricTriangle::Compute(qCVec2 const& a_p, float& a_rfL0, float& a_rfL1, float& a_rfL2) const
{
    qCVec2 const q = a_p - m_av2Points[0];
    a_rfL1 = q.m_fX * m_fE2Y - q.m_fY * m_fE2X;
    a_rfL2 = m_fE1X * q.m_fY - m_fE1Y * q.m_fX;
    a_rfL0 = 1.0f - a_rfL1 - a_rfL2;
}

// ---------------------------------------------------------------- packing

bool qCLmMesh::CompareChart(int a_iA, int a_iB) const
{
    float const fA = m_vCharts[a_iA].m_fArea, fB = m_vCharts[a_iB].m_fArea;
    if (fA != fB)
        return fA > fB;
    // Equal areas fall back to the index. std::sort does not keep the order of equal elements, so
    // without this the layout could differ between library implementations.
    return a_iA < a_iB;
}

// Needs at least one triangle; with none, the extreme starting values would remain.
// ComputeLumelMap filters empty charts out before calling it.
void qCLmMesh::ComputeMinMax(qCLmChart& a_roChart) const
{
    float const s = m_fLumelSize;
    qCVec2 vMin(3.40282347e+38f, 3.40282347e+38f), vMax(-3.40282347e+38f, -3.40282347e+38f);
    for (int t : a_roChart.m_viTriangles)
        for (unsigned int v : m_vTriangles[t].m_auVertices)
        {
            qCVec2 const p = qLmProject(VertexPosition(v), a_roChart.m_iAxis);
            vMin = qCVec2(std::min(vMin.m_fX, p.m_fX), std::min(vMin.m_fY, p.m_fY));
            vMax = qCVec2(std::max(vMax.m_fX, p.m_fX), std::max(vMax.m_fY, p.m_fY));
        }
    auto const fnBounds = [s](float a_fLow, float a_fHigh, float& a_rfMin, float& a_rfMax)
    {
        // Rounds outward to whole lumels, then adds a margin of two on each side. With s = 1, a
        // range of 0.3 to 2.6 becomes 0 to 3 and then -2 to 5, seven lumels.
        float const fLow = std::floor(a_fLow / s) * s, fHigh = std::ceil(a_fHigh / s) * s;
        a_rfMin = fLow - 2.0f * s;
        // A chart that is flat along a grid line would have no width before the margin, so it gets
        // one lumel: 2 to 2 becomes 0 to 5.
        a_rfMax = fLow == fHigh ? fLow + s + 2.0f * s : fHigh + 2.0f * s;
    };
    fnBounds(vMin.m_fX, vMax.m_fX, a_roChart.m_fMinU, a_roChart.m_fMaxU);
    fnBounds(vMin.m_fY, vMax.m_fY, a_roChart.m_fMinV, a_roChart.m_fMaxV);
}

void qCLmMesh::ComputeLumelMap(qCLmSubMesh* a_pSubMesh)
{
    float const s = m_fLumelSize;
    if (!(s > 0.0f) || !std::isfinite(s))
        return;
    // A separate list, so the sort below does not reorder the sub-mesh's own charts.
    qCTVector<int> viCharts;
    for (int c : a_pSubMesh->m_viCharts)
        if (m_vCharts[c].m_viTriangles.GetLength())
            viCharts.AddParam(c);
    // Largest first: big charts are placed while the area is still open, and small ones go beside
    // or below them.
    std::sort(viCharts.begin(), viCharts.end(), [this](int a_iA, int a_iB) { return CompareChart(a_iA, a_iB); });
    for (int c : viCharts)
        ComputeMinMax(m_vCharts[c]);

    qCLmRegion2i oRegion;
    int iFarX = 0, iFarY = 0;
    bool bPlaced = false;
    // Each size starts again from an empty area, and the first one that holds all charts wins.
    for (int S = qLmLumelMapLocal::c_iFirstSize; S <= qLmLumelMapLocal::c_iLargestSize && !bPlaced;
         S += qLmLumelMapLocal::c_iSizeStep)
    {
        oRegion.SetBounds(qCIntRect(0, 0, S, S));
        qCIntRect oUnion;
        bPlaced = true;
        for (int c : viCharts)
        {
            qCLmChart& ro = m_vCharts[c];
            int const w = qLmLumelMapLocal::Lumels(ro.m_fMinU, ro.m_fMaxU, s);
            int const h = qLmLumelMapLocal::Lumels(ro.m_fMinV, ro.m_fMaxV, s);
            qCInt2 oSpot;
            if (!oRegion.FindPlace(w, h, oSpot))
            {
                bPlaced = false;
                break;
            }
            // Also written during attempts that fail later. The values can be relied on only once
            // bPlaced is true at the end, when each chart has been placed anew.
            ro.m_iOriginX = oSpot.m_iX;
            ro.m_iOriginY = oSpot.m_iY;
            qCIntRect const oRect(oSpot.m_iX, oSpot.m_iY, w, h);
            oRegion.ExcludeRect(oRect);
            if (oUnion.IsEmpty())
                oUnion = oRect;
            else
                oUnion.ComputeUnion(oUnion, oRect);
        }
        // Trims the map to the part in use. Charts of 7 by 5 and 5 by 5 fail at size 4; at 54 they
        // go to (0, 0) and (8, 0), and the map becomes 13 by 5.
        iFarX = oUnion.m_i2TopLeft.m_iX + oUnion.m_i2Size.m_iX;
        iFarY = oUnion.m_i2TopLeft.m_iY + oUnion.m_i2Size.m_iY;
    }
    if (!bPlaced)
        return;
    qCLmLumelMap* pMap = new qCLmLumelMap;
    pMap->m_iWidth = iFarX;
    pMap->m_iHeight = iFarY;
    pMap->m_vLumels.SetLength(static_cast<unsigned int>(iFarX) * static_cast<unsigned int>(iFarY), true);
    // Lumels in the gaps between charts are never visited again, so they must start out invalid
    // here.
    for (qCLmLumel& ro : pMap->m_vLumels)
        ro = qCLmLumel();
    for (int c : viCharts)
    {
        ComputeLightmapUv(m_vCharts[c]);
        ComputeLightmap(m_vCharts[c], *pMap);
    }
    // Assigned last, so the sub-mesh never refers to a map that is still being filled. On the
    // early returns its pointer is left as it was.
    a_pSubMesh->m_pLumelMap = pMap;
}

void qCLmMesh::ComputeLightmapUv(qCLmChart const& a_roChart)
{
    float const s = m_fLumelSize;
    float const fSpanU = a_roChart.m_fMaxU - a_roChart.m_fMinU, fSpanV = a_roChart.m_fMaxV - a_roChart.m_fMinV;
    float const n = std::ceil(fSpanU / s), m = std::ceil(fSpanV / s);
    for (int t : a_roChart.m_viTriangles)
    {
        qCLmTriangle const& roT = m_vTriangles[t];
        for (unsigned int k = 0; k < 3; ++k)
        {
            qCVec2 const p = qLmProject(VertexPosition(roT.m_auVertices[k]), a_roChart.m_iAxis);
            qCVec2& rv = m_vCorners[roT.m_auCorners[k]].m_v2LightmapUv;
            // Position in lumels from the chart's edge, plus the chart's origin in the map. The
            // 0.5 points at the middle of a texel, as ComputeLightmap samples column c at exactly
            // min + c x du. With bounds -2 to 5, seven lumels and origin 8, a vertex at 0 gets (2
            // + 0.5 + 8) / 1024.
            rv.m_fX = ((p.m_fX - a_roChart.m_fMinU) / fSpanU * n + 0.5f + static_cast<float>(a_roChart.m_iOriginX)) *
                      qLmLumelMapLocal::c_fUvScale;
            rv.m_fY = ((p.m_fY - a_roChart.m_fMinV) / fSpanV * m + 0.5f + static_cast<float>(a_roChart.m_iOriginY)) *
                      qLmLumelMapLocal::c_fUvScale;
        }
    }
}

void qCLmMesh::ComputeLightmap(qCLmChart const& a_roChart, qCLmLumelMap& a_roMap) const
{
    float const s = m_fLumelSize;
    // Must be the same computation the packer used, or the loops below would leave the rectangle
    // reserved for this chart.
    int const n = qLmLumelMapLocal::Lumels(a_roChart.m_fMinU, a_roChart.m_fMaxU, s);
    int const m = qLmLumelMapLocal::Lumels(a_roChart.m_fMinV, a_roChart.m_fMaxV, s);
    if (m <= 0 || n <= 0)
        return;
    float const du = (a_roChart.m_fMaxU - a_roChart.m_fMinU) / static_cast<float>(n);
    float const dv = (a_roChart.m_fMaxV - a_roChart.m_fMinV) / static_cast<float>(m);
    unsigned int const k = static_cast<unsigned int>(a_roChart.m_iAxis < 0 ? -a_roChart.m_iAxis : a_roChart.m_iAxis);
    auto const fnLumel = [&](int c, int r) -> qCLmLumel&
    {
        // The map is stored row by row over its full width, not the chart's. In a map 13 wide,
        // column 2 and row 1 of a chart at (8, 0) is lumel 1 x 13 + 8 + 2 = 23.
        return a_roMap.m_vLumels[static_cast<unsigned int>((a_roChart.m_iOriginY + r) * a_roMap.m_iWidth +
                                                           a_roChart.m_iOriginX + c)];
    };
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < n; ++c)
        {
            qCLmLumel& ro = fnLumel(c, r);
            qCVec2 const vCentre(a_roChart.m_fMinU + static_cast<float>(c) * du,
                                 a_roChart.m_fMinV + static_cast<float>(r) * dv);
            qCBox2 const oBox(vCentre - qCVec2(du * 0.5f, dv * 0.5f), vCentre + qCVec2(du * 0.5f, dv * 0.5f));
            float fBest = qLmLumelMapLocal::c_fFarDistance;
            for (int t : a_roChart.m_viTriangles)
            {
                qCLmTriangle const& roT = m_vTriangles[t];
                qCVec3 const ap[3] = {VertexPosition(roT.m_auVertices[0]), VertexPosition(roT.m_auVertices[1]),
                                      VertexPosition(roT.m_auVertices[2])};
                qCBarycentricTriangle oTri;
                oTri.Set(ap, k);
                // Tests the whole cell, not just its centre, so lumels that a triangle's edge only
                // grazes are covered too.
                if (!oBox.TriangleIntersects(oTri.m_av2Points[0], oTri.m_av2Points[1], oTri.m_av2Points[2]))
                    continue;
                float l0, l1, l2;
                oTri.Compute(vCentre, l0, l1, l2);
                qCVec2 const vBack = oTri.m_av2Points[0] * l0 + oTri.m_av2Points[1] * l1 + oTri.m_av2Points[2] * l2;
                float const e = (vCentre - vBack).GetNorm();
                // Negated so that a NaN error, from a triangle without area in this projection, is
                // skipped as well. On equal errors the earlier triangle stays.
                if (!(e < fBest))
                    continue;
                // The weights are not clamped: when the centre lies outside the triangle but its
                // cell touches it, the position continues along the triangle's plane.
                ro.m_v3Position = ap[0] * l0 + ap[1] * l1 + ap[2] * l2;
                qCVec3 const vNormal = m_vCorners[roT.m_auCorners[0]].m_v3Normal * l0 +
                                       m_vCorners[roT.m_auCorners[1]].m_v3Normal * l1 +
                                       m_vCorners[roT.m_auCorners[2]].m_v3Normal * l2;
                ro.m_v3Normal = vNormal / vNormal.GetNorm();
                ro.m_bValid = true;
                ro.m_oColor = a_roChart.m_oDebugColor;
                ro.m_uTriangle = static_cast<unsigned int>(t);
                fBest = e;
            }
        }
    // One lumel of dilation, rows then columns. A lumel filled from its left
    // skips the next one, so nothing spreads further than a direct neighbour.
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < n;)
        {
            qCLmLumel& ro = fnLumel(c, r);
            // The right neighbour has priority. It is still as the rasteriser left it, because the
            // walk goes from left to right. In a row of five with 1 and 2 valid, 0 is filled from
            // the right and 3 from the left, and the jump by two leaves 4 empty.
            if (!ro.m_bValid && c + 1 < n && fnLumel(c + 1, r).m_bValid)
            {
                ro = fnLumel(c + 1, r);
                c += 1;
            }
            else if (!ro.m_bValid && c > 0 && fnLumel(c - 1, r).m_bValid)
            {
                ro = fnLumel(c - 1, r);
                c += 2;
            }
            else
                c += 1;
        }
    // Works on the result of the row pass, so corners fill in as well: a single valid lumel grows
    // into a 3 by 3 block. Both passes stay inside the chart's own rectangle and never copy from a
    // neighbouring chart.
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < m;)
        {
            qCLmLumel& ro = fnLumel(c, r);
            if (!ro.m_bValid && r + 1 < m && fnLumel(c, r + 1).m_bValid)
            {
                ro = fnLumel(c, r + 1);
                r += 1;
            }
            else if (!ro.m_bValid && r > 0 && fnLumel(c, r - 1).m_bValid)
            {
                ro = fnLumel(c, r - 1);
                r += 2;
            }
            else
                r += 1;
        }
}
