// Shape builders and primitive index patterns of the triangle mesh. New
// vertices come from AddVertices (zero-filled, layers extended); triangles go
// after the existing ones.
#include "Common/Math/qIcosahedron.h"
#include "Common/Math/qLine3d.h"
#include "Common/Math/qTriangleMesh.h"

#include <cmath>

namespace
{
// AddSphere works in degrees and converts with this factor; BuildDisk and AddTube take radians
// straight from M_PI.
float const c_fDegToRad = 0.017453292f;

void _SinCos(float a_fAngle, float& a_rfSin, float& a_rfCos)
{
    a_rfSin = std::sin(a_fAngle);
    a_rfCos = std::cos(a_fAngle);
}
} // namespace

void qSTriangleMesh::AddIcosahedron(qCVec3 const& a_vCenter, float a_fRadius, qCColor const& a_cColor)
{
    unsigned int const uFirst = GetNbVertices();
    qSVertex* const pVertices = AddVertices(12);
    qCTBuffer<qCVec3 const> const av3 = qIcosahedron::GetVertices();
    for (unsigned int i = 0; i < 12; ++i)
    {
        pVertices[i].m_v3Position = a_vCenter + av3[i] * a_fRadius;
        pVertices[i].m_cColor = a_cColor;
    }
    for (qSTriangle const& rT : qIcosahedron::GetTriangles())
        m_vTriangles.Add().Set(uFirst + rT.m_auIndices[0], uFirst + rT.m_auIndices[1], uFirst + rT.m_auIndices[2]);
}

void qSTriangleMesh::BuildIcosahedron(qCVec3 const& a_vCenter, float a_fRadius, qCColor const& a_cColor)
{
    ClearContent();
    AddIcosahedron(a_vCenter, a_fRadius, a_cColor);
}

// The vertices lie as the two poles, then a_uRings rings of a_uSegments vertices. Four segments
// and three rings give 14 vertices and 24 triangles: 16 in the two bands between rings and 4 at
// each pole. Only positions are written. Zero segments add just the poles.
void qSTriangleMesh::AddSphere(qCVec3 const& a_vCenter, float a_fRadius, unsigned int a_uSegments, unsigned int a_uRings)
{
    unsigned int const uFirst = GetNbVertices();
    qSVertex* const pV = AddVertices(a_uSegments * a_uRings + 2);
    pV[0].m_v3Position = a_vCenter + qCVec3(0.0f, a_fRadius, 0.0f);
    pV[1].m_v3Position = a_vCenter - qCVec3(0.0f, a_fRadius, 0.0f);
    for (unsigned int r = 1; r <= a_uRings; ++r)
    {
        float fSinPhi, fCosPhi;
        // Dividing by a_uRings + 1 keeps the rings clear of the poles: three rings lie at 45, 90
        // and 135 degrees.
        _SinCos(180.0f / float(a_uRings + 1) * float(r) * c_fDegToRad, fSinPhi, fCosPhi);
        for (unsigned int j = 0; j < a_uSegments; ++j)
        {
            float fSinTheta, fCosTheta;
            _SinCos(360.0f / float(a_uSegments) * float(j) * c_fDegToRad, fSinTheta, fCosTheta);
            float const fRing = std::fabs(fSinPhi * a_fRadius);
            pV[2 + (r - 1) * a_uSegments + j].m_v3Position =
                a_vCenter + qCVec3(fCosTheta * fRing, fCosPhi * a_fRadius, fSinTheta * fRing);
        }
    }
    // Rings count from 1 here, since r - 1 would wrap for 0. The modulo closes the seam: with 8
    // segments R(1, 8) is R(1, 0), so no column is duplicated.
    auto R = [&](unsigned int r, unsigned int j) { return uFirst + 2 + (r - 1) * a_uSegments + j % a_uSegments; };
    for (unsigned int r = 1; r < a_uRings; ++r)
        for (unsigned int j = 0; j < a_uSegments; ++j)
        {
            m_vTriangles.Add().Set(R(r, j), R(r, j + 1), R(r + 1, j + 1));
            m_vTriangles.Add().Set(R(r, j), R(r + 1, j + 1), R(r + 1, j));
        }
    // Without rings the fans below would index ring vertices that were never added. The poles
    // stay, with no triangle.
    if (a_uRings == 0)
        return;
    // The two fans run round their rings in opposite directions, so that with a positive radius
    // both face outwards like the bands.
    for (unsigned int j = 0; j < a_uSegments; ++j)
    {
        m_vTriangles.Add().Set(uFirst, R(1, j + 1), R(1, j));
        m_vTriangles.Add().Set(uFirst + 1, R(a_uRings, j), R(a_uRings, j + 1));
    }
}

void qSTriangleMesh::BuildSphere(qCVec3 const& a_vCenter, float a_fRadius, unsigned int a_uSegments, unsigned int a_uRings)
{
    ClearContent();
    AddSphere(a_vCenter, a_fRadius, a_uSegments, a_uRings);
}

void qSTriangleMesh::BuildDisk(qCVec3 const& a_vCenter, float a_fRadius, qCVec3 const& a_vNormal, unsigned int a_uSegments)
{
    // The cross product with a fixed vector gives an axis in the plane of the disk. It vanishes
    // for a normal along (1, 1, 1), so the Y axis is used there instead.
    qCVec3 vU = a_vNormal.Cross(qCVec3(1.0f, 1.0f, 1.0f));
    if (vU.GetSquareNorm() <= 3e-6f)
        vU = a_vNormal.Cross(qCVec3(0.0f, 1.0f, 0.0f));
    qCVec3 vV = vU.Cross(a_vNormal);
    // The ring lies at the radius: the axes are scaled to it once normalised.
    vU.SelfNormalizeOr(qCVec3(0.0f));
    vV.SelfNormalizeOr(qCVec3(0.0f));
    BuildDisk(a_vCenter, vU * a_fRadius, vV * a_fRadius, a_uSegments);
}

// Appends a centre vertex and a ring at centre + A cos + B sin, so axes of different lengths give
// an ellipse. The faces turn from A towards B, which agrees with the vertex normal, A cross B.
void qSTriangleMesh::BuildDisk(qCVec3 const& a_vCenter, qCVec3 const& a_vAxisA, qCVec3 const& a_vAxisB,
                               unsigned int a_uSegments)
{
    unsigned int const uFirst = GetNbVertices();
    qSVertex* const pV = AddVertices(a_uSegments + 1);
    qCVec3 vNormal = a_vAxisA.Cross(a_vAxisB);
    vNormal.SelfNormalizeOr(qCVec3(0.0f));
    pV[0].m_v3Position = a_vCenter;
    pV[0].m_v3Normal = vNormal;
    for (unsigned int i = 0; i < a_uSegments; ++i)
    {
        float fSin, fCos;
        _SinCos(2.0f * float(M_PI) * float(i) / float(a_uSegments), fSin, fCos);
        pV[1 + i].m_v3Position = a_vCenter + a_vAxisA * fCos + a_vAxisB * fSin;
        pV[1 + i].m_v3Normal = vNormal;
        m_vTriangles.Add().Set(uFirst, uFirst + 1 + i, uFirst + 1 + (i + 1) % a_uSegments);
    }
}

// Corners 0 to 3 lie at the minimum Y, 4 to 7 above them in the same order. Unsized, all faces
// share eight vertices. Sized, the caps need other texture coordinates than the sides and get a
// second copy of the corners.
void qSTriangleMesh::AddBox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCColor const& a_cColor, bool a_bSized)
{
    unsigned int const uFirst = GetNbVertices();
    qSVertex* const pV = AddVertices(a_bSized ? 16 : 8);
    qCVec3 const& n = a_vMin;
    qCVec3 const& x = a_vMax;
    qCVec3 const av3Corners[8] = {{n.m_fX, n.m_fY, n.m_fZ}, {n.m_fX, n.m_fY, x.m_fZ}, {x.m_fX, n.m_fY, x.m_fZ},
                                  {x.m_fX, n.m_fY, n.m_fZ}, {n.m_fX, x.m_fY, n.m_fZ}, {n.m_fX, x.m_fY, x.m_fZ},
                                  {x.m_fX, x.m_fY, x.m_fZ}, {x.m_fX, x.m_fY, n.m_fZ}};
    float const a = a_bSized ? x.m_fZ - n.m_fZ : 1.0f;
    float const b = a_bSized ? x.m_fY - n.m_fY : 1.0f;
    float const c = a_bSized ? x.m_fX - n.m_fX : 1.0f;
    // Each side spans its own length in U. A box of 2 x 3 x 4 has a = 4, b = 3 and c = 2, so
    // corners 0 to 3 get U 0, 4, 6 and 2, in steps of 4, 2, 4 and back 2.
    qCVec2 const av2Sides[8] = {{0, 0}, {a, 0}, {a + c, 0}, {c, 0}, {0, b}, {a, b}, {a + c, b}, {c, b}};
    qCVec2 const av2Caps[8] = {{0, 0}, {a, 0}, {a, c}, {0, c}, {0, 0}, {a, 0}, {a, c}, {0, c}};
    for (unsigned int k = 0; k < (a_bSized ? 16u : 8u); ++k)
    {
        pV[k].m_v3Position = av3Corners[k & 7];
        pV[k].m_v2TexCoord = k < 8 ? av2Sides[k] : av2Caps[k - 8];
        pV[k].m_cColor = a_cColor;
    }
    uint32_t const o = a_bSized ? 8 : 0;
    // Four cap triangles, then eight for the sides. With a_vMin below a_vMax on each axis, they
    // wind so that the face direction GenerateNormals computes points out of the box.
    uint32_t const auT[12][3] = {{o, o + 3, o + 2}, {o, o + 2, o + 1}, {o + 4, o + 5, o + 6}, {o + 4, o + 6, o + 7},
                                 {0, 1, 5}, {0, 5, 4}, {3, 0, 4}, {3, 4, 7}, {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}};
    for (auto const& rT : auT)
        m_vTriangles.Add().Set(uFirst + rT[0], uFirst + rT[1], uFirst + rT[2]);
}

void qSTriangleMesh::BuildBox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCColor const& a_cColor, bool a_bSized)
{
    ClearContent();
    AddBox(a_vMin, a_vMax, a_cColor, a_bSized);
}

void qSTriangleMesh::AddCenteredBox(qCVec3 const& a_vSize, qCColor const& a_cColor, bool a_bSized)
{
    AddBox(a_vSize * -0.5f, a_vSize * 0.5f, a_cColor, a_bSized);
}

void qSTriangleMesh::BuildCenteredBox(qCVec3 const& a_vSize, qCColor const& a_cColor, bool a_bSized)
{
    ClearContent();
    AddCenteredBox(a_vSize, a_cColor, a_bSized);
}

// Makes a side wall round the Y axis, without caps. AddStrip lays the triangles and the loop fills
// its vertices in pairs. a_uSegments must be at least 1, as the angle is divided by it.
qSVertex* qSTriangleMesh::AddTube(float a_fRadius, float a_fHalfHeight, unsigned int a_uSegments, qCColor const& a_cColor)
{
    qSVertex* const pV = AddStrip(a_uSegments, false);
    // One column more than segments: the strip does not wrap, so the last column repeats the place
    // of the first. Eight segments make 9 columns and 18 vertices.
    for (unsigned int i = 0; i <= a_uSegments; ++i)
    {
        float fSin, fCos;
        _SinCos(2.0f * float(M_PI) * float(i) / float(a_uSegments), fSin, fCos);
        for (unsigned int k = 0; k < 2; ++k)
        {
            qSVertex& rV = pV[2 * i + k];
            rV.m_v3Position = qCVec3(fSin * a_fRadius, k ? a_fHalfHeight : -a_fHalfHeight, fCos * a_fRadius);
            rV.m_v3Normal = qCVec3(fSin, 0.0f, fCos);
            rV.m_cColor = a_cColor;
        }
    }
    return pV;
}

// Each quad shares its second pair of vertices with the next. From a_uFirst = 10, quad 1 gives
// (12, 13, 14) and (14, 13, 15). a_pTriangles needs room for 2 triangles per quad, or 4 when each
// is followed by its reverse.
void qSTriangleMesh::_FillStripTriangles(qSTriangle* a_pTriangles, unsigned int a_uFirst, unsigned int a_uQuads,
                                         bool a_bDoubleSided)
{
    qSTriangle* p = a_pTriangles;
    for (unsigned int q = 0; q < a_uQuads; ++q)
    {
        uint32_t const a = a_uFirst + 2 * q;
        (p++)->Set(a, a + 1, a + 2);
        if (a_bDoubleSided)
            (p++)->Set(a + 2, a + 1, a);
        (p++)->Set(a + 2, a + 1, a + 3);
        if (a_bDoubleSided)
            (p++)->Set(a + 3, a + 1, a + 2);
    }
}

qSVertex* qSTriangleMesh::AddStrip(unsigned int a_uQuads, bool a_bDoubleSided)
{
    unsigned int const uFirst = GetNbVertices();
    unsigned int const uT = GetNbTriangles();
    SetTriangleCount(uT + a_uQuads * (a_bDoubleSided ? 4 : 2));
    // Only indices are written, so the vertices may follow later. GetData comes after the resize
    // because growing may move the block.
    _FillStripTriangles(m_vTriangles.GetData() + uT, uFirst, a_uQuads, a_bDoubleSided);
    return AddVertices(2 * a_uQuads + 2);
}

qCTVector<qSVertex>& qSTriangleMesh::SetAsStrip(unsigned int a_uQuads, bool a_bDoubleSided)
{
    SetVertexCount(2 * a_uQuads + 2);
    SetTriangleCount(a_uQuads * (a_bDoubleSided ? 4 : 2));
    _FillStripTriangles(m_vTriangles.GetData(), 0, a_uQuads, a_bDoubleSided);
    return m_vVertices;
}

qSVertex* qSTriangleMesh::AddFan(unsigned int a_uCount)
{
    unsigned int const uFirst = GetNbVertices();
    // The test adds to i because a_uCount - 2 would wrap for a count of 0 or 1. Five vertices give
    // (0, 1, 2), (0, 2, 3) and (0, 3, 4), counted from uFirst; fewer than 3 give no triangle.
    for (unsigned int i = 0; i + 2 < a_uCount; ++i)
        m_vTriangles.Add().Set(uFirst, uFirst + 1 + i, uFirst + 2 + i);
    return AddVertices(a_uCount);
}

qSVertex* qSTriangleMesh::AddQuads(unsigned int a_uCount)
{
    unsigned int const uFirst = GetNbVertices();
    for (unsigned int k = 0; k < a_uCount; ++k)
    {
        uint32_t const a = uFirst + 4 * k;
        m_vTriangles.Add().Set(a, a + 1, a + 2);
        m_vTriangles.Add().Set(a + 2, a + 3, a);
    }
    return AddVertices(4 * a_uCount);
}

// Takes its corners in the same order as AddQuads but winds both triangles the other way.
qSVertex* qSTriangleMesh::AddBackfaceQuads(unsigned int a_uCount)
{
    unsigned int const uFirst = GetNbVertices();
    for (unsigned int k = 0; k < a_uCount; ++k)
    {
        uint32_t const a = uFirst + 4 * k;
        m_vTriangles.Add().Set(a, a + 2, a + 1);
        m_vTriangles.Add().Set(a + 2, a, a + 3);
    }
    return AddVertices(4 * a_uCount);
}

qSVertex* qSTriangleMesh::Add2dQuadXY(qCVec2 const& a_vCenter, qCVec2 const& a_vHalfSize, float a_fAngle)
{
    unsigned int const uFirst = GetNbVertices();
    m_vTriangles.Add().Set(uFirst, uFirst + 1, uFirst + 2);
    m_vTriangles.Add().Set(uFirst + 2, uFirst + 3, uFirst);
    qSVertex* const pV = AddVertices(4);
    float const hx = a_vHalfSize.m_fX, hy = a_vHalfSize.m_fY;
    qCVec2 const av2[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    float fSin = 0.0f, fCos = 1.0f;
    if (a_fAngle != 0.0f)
        _SinCos(a_fAngle, fSin, fCos);
    for (unsigned int k = 0; k < 4; ++k)
    {
        float dx = av2[k].m_fX, dy = av2[k].m_fY;
        if (a_fAngle != 0.0f)
        {
            // Kept apart because the line for dy still needs the old dx. A quarter turn takes the
            // corner (2, 1) to (-1, 2).
            float const fX = dx * fCos - dy * fSin;
            dy = dx * fSin + dy * fCos;
            dx = fX;
        }
        pV[k].m_v3Position = qCVec3(a_vCenter.m_fX + dx, a_vCenter.m_fY + dy, 0.0f);
    }
    return pV;
}

qSVertex* qSTriangleMesh::Add2dQuadXY(qCVec2 const& a_vCenter, qCVec2 const& a_vHalfSize, float a_fAngle,
                                      qCBox2 const& a_bTexture)
{
    qSVertex* const pV = Add2dQuadXY(a_vCenter, a_vHalfSize, a_fAngle);
    qCVec2 const& n = a_bTexture.m_v2Min;
    qCVec2 const& x = a_bTexture.m_v2Max;
    pV[0].m_v2TexCoord = n;
    pV[1].m_v2TexCoord = qCVec2(x.m_fX, n.m_fY);
    pV[2].m_v2TexCoord = x;
    pV[3].m_v2TexCoord = qCVec2(n.m_fX, x.m_fY);
    return pV;
}

void qSTriangleMesh::SetAllVerticesColor(qCColor const& a_cColor)
{
    for (qSVertex& rV : m_vVertices)
        rV.m_cColor = a_cColor;
}

void qSTriangleMesh::SetAllVerticesTexCoord(qCVec2 const& a_vUV)
{
    for (qSVertex& rV : m_vVertices)
        rV.m_v2TexCoord = a_vUV;
}

// Places the profile at each path point, as N rows of E vertices, and joins neighbouring rows with
// quads. U is the length run along the path, V the length along the profile. A closed profile of 5
// points on a path of 3 gives 12 vertices and 16 triangles.
void qSTriangleMesh::CreateExtrusion(qCLine3d const& a_oProfile, qCLine3d const& a_oPath, EExtrudeType a_eType,
                                     qCVec3 const& a_vPivot)
{
    qCTVector<qCVec3> const& rvProfile = a_oProfile.m_vPoints;
    qCTVector<qCVec3> const& rvPath = a_oPath.m_vPoints;
    unsigned int const P = rvProfile.GetLength(), N = rvPath.GetLength();
    if (P == 0 || N == 0)
    {
        SetVertexCount(0);
        SetTriangleCount(0);
        return;
    }
    // A profile that ends exactly where it starts reuses its first vertices for the last point. A
    // single point also tests as closed: E is then 0 and nothing is built.
    bool const bClosed = rvProfile[0] == rvProfile[P - 1];
    unsigned int const E = bClosed ? P - 1 : P;
    bool const bClosedPath = N > 2 && rvPath[0] == rvPath[N - 1];
    // Assigned whole: the previous content does not survive in any vertex.
    SetVertexCount(0);
    SetVertexCount(N * E);
    SetTriangleCount(2 * (P - 1) * (N - 1));
    float fPathLength = 0.0f;
    for (unsigned int i = 0; i < N; ++i)
    {
        if (i > 0)
            fPathLength += (rvPath[i] - rvPath[i - 1]).GetNorm();
        qCVec3 vT;
        if (a_eType == eExtrudeFollowPath)
        {
            // A single point has no direction, and N - 2 would wrap. Both ends of a closed path
            // use the second point minus the last but one, so that the first and last rows meet.
            // Inner points use their two neighbours, which evens out a corner.
            if (N < 2)
                vT = qCVec3(0.0f);
            else if ((i == 0 || i == N - 1) && bClosedPath)
                vT = rvPath[1] - rvPath[N - 2];
            else if (i == 0)
                vT = rvPath[1] - rvPath[0];
            else if (i == N - 1)
                vT = rvPath[i] - rvPath[i - 1];
            else
                vT = rvPath[i + 1] - rvPath[i - 1];
            vT.SelfNormalizeOr(qCVec3(0.0f));
        }
        qCVec3 vD;
        if (a_eType == eExtrudeRadial)
        {
            vD = rvPath[i] - a_vPivot;
            vD.SelfNormalizeOr(qCVec3(0.0f));
        }
        float fProfileLength = 0.0f;
        for (unsigned int k = 0; k < E; ++k)
        {
            if (k > 0)
                fProfileLength += (rvProfile[k] - rvProfile[k - 1]).GetNorm();
            qCVec3 const& p = rvProfile[k];
            qCVec3 const& c = rvPath[i];
            qSVertex& rV = m_vVertices[i * E + k];
            // Radial: profile X runs away from the pivot in the XZ plane. Following the path:
            // profile X runs along the direction turned a quarter in XZ, so a path along +Z maps
            // it to +X. Otherwise the profile is only moved, and this mode alone uses its Z.
            if (a_eType == eExtrudeRadial)
                rV.m_v3Position = qCVec3(c.m_fX + vD.m_fX * p.m_fX, c.m_fY + p.m_fY, c.m_fZ + vD.m_fZ * p.m_fX);
            else if (a_eType == eExtrudeFollowPath)
                rV.m_v3Position = c + qCVec3(vT.m_fZ, 0.0f, -vT.m_fX) * p.m_fX + qCVec3(0.0f, p.m_fY, 0.0f);
            else
                rV.m_v3Position = c + p;
            rV.m_v2TexCoord = qCVec2(fPathLength, fProfileLength);
        }
    }
    qSTriangle* pT = m_vTriangles.GetData();
    for (unsigned int j = 1; j < N; ++j)
        for (unsigned int l = 1; l < P; ++l)
        {
            // f is point l - 1 of the previous row and g the next point, which wraps to 0 on the
            // last edge of a closed profile. With P = 5, j = 1 and l = 4, f is 3 and g is 0: the
            // triangles are (3, 7, 0) and (0, 7, 4).
            uint32_t const f = E * (j - 1) + l - 1;
            uint32_t const g = (bClosed && l == P - 1) ? 0 : l;
            (pT++)->Set(f, E + f, E * (j - 1) + g);
            (pT++)->Set(E * (j - 1) + g, E + f, E * j + g);
        }
}
