// Editing and merging of the triangle mesh: welding, cleaning, normals and
// tangent frames, vertex lighting, edge splits and appending other meshes.
#include "Common/Math/qTriangleMesh.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// Floats that compare equal must give the same key; otherwise equal vertices would start at
// different table cells and miss each other.
uint32_t _FloatKey(float a_f)
{
    return a_f == 0.0f ? 0u : std::bit_cast<uint32_t>(a_f);   // -0 and +0 compare equal
}

uint64_t _Mix(uint64_t a_uHash, uint32_t a_uWord)
{
    a_uHash ^= a_uWord;
    return a_uHash * 0x100000001B3ull;
}

bool _HasNaN(float const* a_pf, unsigned int a_uCount)
{
    for (unsigned int i = 0; i < a_uCount; ++i)
        if (std::isnan(a_pf[i]))
            return true;
    return false;
}

// Normalises when the squared length exceeds 3e-6; otherwise leaves it as it is.
void _NormalizeAbove(qCVec3& a_rv)
{
    // The limit is a length of about 0.0017. A NaN fails the comparison too, so such a vector is
    // left alone.
    float const fSquare = a_rv.GetSquareNorm();
    if (fSquare > 3e-6f)
        a_rv = a_rv / std::sqrt(fSquare);
}

// By index over the count at the start: the source may be the target itself,
// whose block moves as it grows.
void _AppendOffsetTriangles(qCTVector<qSTriangle>& a_rvTarget, qCTVector<qSTriangle> const& a_rvSource,
                            uint32_t a_uOffset)
{
    unsigned int const uCount = a_rvSource.GetLength();
    for (unsigned int t = 0; t < uCount; ++t)
    {
        qSTriangle const oT = a_rvSource[t];
        a_rvTarget.Add().Set(oT.m_auIndices[0] + a_uOffset, oT.m_auIndices[1] + a_uOffset, oT.m_auIndices[2] + a_uOffset);
    }
}
} // namespace

// Compacts the vertices in place, the first of each equal group staying, and returns how many
// went. vuSlot maps old to new indices: vertices A B A C give slots 0, 1, 0, 2, C moves from 3 to
// 2, and a triangle (2, 1, 3) becomes (0, 1, 2).
unsigned int qSTriangleMesh::WeldCoincident()
{
    unsigned int const uCount = GetNbVertices();
    if (uCount == 0)
        return 0;
    // A "skinning" layer of another class holds no weights: it takes no part.
    qCSkinningVertexLayer const* const pSkin =
        qIVertexLayer::FindT<qCSkinningVertexLayer>(m_vpVertexLayers, qIVertexLayer::c_sNameSkinning);
    // Equal vertices are found through a hash of their floats (exact equality:
    // -0 equals +0, a NaN equals nothing), so the result is the one of
    // comparing every vertex with every kept one, in linear time.
    unsigned int uTableSize = 16;
    // At least half of the cells stay free, so a probe is sure to end at one. The size is a power
    // of two for the mask below: 100 vertices give 256 cells.
    while (uTableSize < 2 * uCount)
        uTableSize *= 2;
    qCTVector<uint32_t> vuTable;
    vuTable.SetLength(uTableSize, true);   // kept slot + 1; 0 for free
    qCTVector<unsigned int> vuSlot;
    vuSlot.SetLength(uCount, true);
    unsigned int uKept = 0;
    for (unsigned int v = 0; v < uCount; ++v)
    {
        // The twelve floats are read as one run from the position on. The assertion stops the
        // build if qSVertex changes size, as the hash must then be adapted.
        float const* const pf = &m_vVertices[v].m_v3Position.m_fX;
        static_assert(sizeof(qSVertex) == 12 * sizeof(float));
        bool bUnique = _HasNaN(pf, 12);
        uint64_t uHash = 0xCBF29CE484222325ull;
        for (unsigned int i = 0; i < 12; ++i)
            uHash = _Mix(uHash, _FloatKey(pf[i]));
        // No other layer is compared: of two vertices that differ only in a tangent, the first one
        // stays.
        if (pSkin)
        {
            qSSkinningWeights const& rW = pSkin->m_vtData[v];
            bUnique = bUnique || _HasNaN(rW.m_afWeights, 4);
            uint32_t uIndices;
            std::memcpy(&uIndices, rW.m_auIndices, 4);
            uHash = _Mix(uHash, uIndices);
            for (float f : rW.m_afWeights)
                uHash = _Mix(uHash, _FloatKey(f));
        }
        // Multiplying carries bits only upwards, while the mask takes the lowest ones. Floats such
        // as 1.0 and 2.0 have all low bits zero, so without this fold many vertices would share a
        // cell.
        uHash ^= uHash >> 29;
        unsigned int i = unsigned(uHash) & (uTableSize - 1);
        unsigned int uFound = ~0u;
        if (!bUnique)
            for (; vuTable[i] != 0; i = (i + 1) & (uTableSize - 1))
            {
                // s is a slot already compacted, not an old index. The comparison holds because
                // CopyVertexByIndex has moved vertex and layer elements there together.
                unsigned int const s = vuTable[i] - 1;
                if (m_vVertices[s] == m_vVertices[v] && (!pSkin || pSkin->CompareElementsByIndex(s, v)))
                {
                    uFound = s;
                    break;
                }
            }
        if (uFound != ~0u)
        {
            vuSlot[v] = uFound;
            continue;
        }
        // uKept never passes v, so the copy cannot overwrite a vertex still to be read.
        if (uKept != v)
            CopyVertexByIndex(uKept, v);
        // The probe stopped at a free cell. For a vertex with a NaN no probe ran, so the cell may
        // be taken and writing it would lose another vertex's entry.
        if (!bUnique)
            vuTable[i] = uKept + 1;
        vuSlot[v] = uKept++;
    }
    SetVertexCount(uKept);
    // Triangles whose corners were merged stay in the mesh; RemoveEmptyFaces can drop them
    // afterwards.
    for (qSTriangle& rT : m_vTriangles)
        for (uint32_t& ru : rT.m_auIndices)
            ru = vuSlot[ru];
    return uCount - uKept;
}

// A lexicographic less-than over all twelve floats, with Z ahead of Y in position and normal. (1,
// 5, 2) comes before (1, 0, 3): X ties and Z decides before Y is seen. Equal vertices give false
// both ways, as a sort needs.
bool qSTriangleMesh::_qCompareVerts(qSVertex const& a_a, qSVertex const& a_b)
{
    float const afA[12] = {a_a.m_v3Position.m_fX, a_a.m_v3Position.m_fZ, a_a.m_v3Position.m_fY, a_a.m_v3Normal.m_fX,
                           a_a.m_v3Normal.m_fZ, a_a.m_v3Normal.m_fY, a_a.m_v2TexCoord.m_fX, a_a.m_v2TexCoord.m_fY,
                           a_a.m_cColor.m_fR, a_a.m_cColor.m_fG, a_a.m_cColor.m_fB, a_a.m_cColor.m_fA};
    float const afB[12] = {a_b.m_v3Position.m_fX, a_b.m_v3Position.m_fZ, a_b.m_v3Position.m_fY, a_b.m_v3Normal.m_fX,
                           a_b.m_v3Normal.m_fZ, a_b.m_v3Normal.m_fY, a_b.m_v2TexCoord.m_fX, a_b.m_v2TexCoord.m_fY,
                           a_b.m_cColor.m_fR, a_b.m_cColor.m_fG, a_b.m_cColor.m_fB, a_b.m_cColor.m_fA};
    for (unsigned int i = 0; i < 12; ++i)
    {
        if (afA[i] < afB[i])
            return true;
        if (afB[i] < afA[i])
            return false;
    }
    return false;
}

unsigned int qSTriangleMesh::_qWeldCoincident_Sort(qCTVector<qSVertex>&, qCTVector<qSTriangle>&, qCBox3 const&)
{
    return 0;
}

// Fills each gap with the last triangle, so the order of triangles is not kept. t stays put after
// a removal because the moved triangle has yet to be tested. An area equal to a_fMinArea is kept,
// so 0 removes nothing. The vertices remain for RemoveUnusedVertices.
unsigned int qSTriangleMesh::RemoveEmptyFaces(float a_fMinArea)
{
    unsigned int uRemoved = 0;
    unsigned int t = 0;
    while (t < GetNbTriangles())
    {
        if (GetTriangleArea(t) < a_fMinArea)
        {
            m_vTriangles[t] = m_vTriangles[GetNbTriangles() - 1];
            SetTriangleCount(GetNbTriangles() - 1);
            ++uRemoved;
        }
        else
            ++t;
    }
    return uRemoved;
}

// vuSlot first counts the uses of each vertex, then the same entry takes its new index. With 5
// vertices and one triangle (4, 1, 2), the used vertices 1, 2 and 4 move to 0, 1 and 2, the
// triangle becomes (2, 0, 1) and 2 is returned.
unsigned int qSTriangleMesh::RemoveUnusedVertices()
{
    unsigned int const uCount = GetNbVertices();
    qCTVector<unsigned int> vuSlot;
    vuSlot.SetLength(uCount, true);
    for (qSTriangle const& rT : m_vTriangles)
        for (uint32_t u : rT.m_auIndices)
            ++vuSlot[u];
    unsigned int uKept = 0;
    for (unsigned int v = 0; v < uCount; ++v)
    {
        if (vuSlot[v] == 0)
            continue;
        // With the layer elements, so that the layers stay in step.
        if (uKept != v)
            CopyVertexByIndex(uKept, v);
        vuSlot[v] = uKept++;
    }
    SetVertexCount(uKept);
    for (qSTriangle& rT : m_vTriangles)
        for (uint32_t& ru : rT.m_auIndices)
            ru = vuSlot[ru];
    return uCount - uKept;
}

// Sums unit face normals, so a small face weighs as much as a large one. Smoothing follows shared
// indices, not positions: call WeldCoincident first for smoother edges, or SplitVertices first for
// flat faces. A vertex without a usable face keeps a zero normal.
void qSTriangleMesh::GenerateNormals()
{
    for (qSVertex& rV : m_vVertices)
        rV.m_v3Normal = qCVec3(0.0f);
    for (qSTriangle const& rT : m_vTriangles)
    {
        qCVec3 const& p0 = m_vVertices[rT.m_auIndices[0]].m_v3Position;
        qCVec3 vN = (m_vVertices[rT.m_auIndices[1]].m_v3Position - p0).Cross(m_vVertices[rT.m_auIndices[2]].m_v3Position - p0);
        float const fSquare = vN.GetSquareNorm();
        // A degenerate face has no direction to give: it adds nothing.
        if (!(fSquare > 0.0f) || !std::isfinite(fSquare))
            continue;
        vN = vN / std::sqrt(fSquare);
        for (uint32_t u : rT.m_auIndices)
            m_vVertices[u].m_v3Normal += vN;
    }
    for (qSVertex& rV : m_vVertices)
    {
        float const fSquare = rV.m_v3Normal.GetSquareNorm();
        if (fSquare > 0.0f && std::isfinite(fSquare))
            rV.m_v3Normal = rV.m_v3Normal / std::sqrt(fSquare);
    }
}

// Accumulates a unit tangent and binormal per face, like GenerateNormals, into two layers that are
// created when absent. The vertex normals are not read, and the results are not made perpendicular
// to them.
void qSTriangleMesh::ComputeTangentBinormals()
{
    qCVec3VertexLayer* const pTangent = FindOrAddVertexLayerT<qCVec3VertexLayer>(qIVertexLayer::c_sNameTangent);
    qCVec3VertexLayer* const pBinormal = FindOrAddVertexLayerT<qCVec3VertexLayer>(qIVertexLayer::c_sNameBinormal);
    for (unsigned int v = 0; v < GetNbVertices(); ++v)
        pTangent->m_vtData[v] = pBinormal->m_vtData[v] = qCVec3(0.0f);
    for (qSTriangle const& rT : m_vTriangles)
    {
        qSVertex const& v0 = m_vVertices[rT.m_auIndices[0]];
        qSVertex const& v1 = m_vVertices[rT.m_auIndices[1]];
        qSVertex const& v2 = m_vVertices[rT.m_auIndices[2]];
        qCVec3 const e1 = v1.m_v3Position - v0.m_v3Position, e2 = v2.m_v3Position - v0.m_v3Position;
        float const du1 = v1.m_v2TexCoord.m_fX - v0.m_v2TexCoord.m_fX, dv1 = v1.m_v2TexCoord.m_fY - v0.m_v2TexCoord.m_fY;
        float const du2 = v2.m_v2TexCoord.m_fX - v0.m_v2TexCoord.m_fX, dv2 = v2.m_v2TexCoord.m_fY - v0.m_v2TexCoord.m_fY;
        // With U growing along +X and V along +Y, e1 = (1, 0, 0) and e2 = (0, 1, 0) give vT = (-1,
        // 0, 0) and vB = (0, 1, 0). A face whose corners share one texture coordinate gives zero
        // vectors and adds nothing.
        qCVec3 vT = e2 * dv1 - e1 * dv2;
        qCVec3 vB = e2 * du1 - e1 * du2;
        _NormalizeAbove(vT);
        _NormalizeAbove(vB);
        for (uint32_t u : rT.m_auIndices)
        {
            pTangent->m_vtData[u] += vT;
            pBinormal->m_vtData[u] += vB;
        }
    }
    for (unsigned int v = 0; v < GetNbVertices(); ++v)
    {
        _NormalizeAbove(pTangent->m_vtData[v]);
        _NormalizeAbove(pBinormal->m_vtData[v]);
    }
}

// a_vDirection is the way the light travels, so a negative d means the vertex faces it. With
// colour 0.5, ambient 0.4, light 1 and d = -0.5 the result is 0.2 + 0.25 = 0.45. The colour is
// scaled in place, so a second call compounds the first; alpha is untouched.
void qSTriangleMesh::ApplyVertexColorLighting(float a_fAmbient, float a_fLight, qCVec3 const& a_vDirection)
{
    for (qSVertex& rV : m_vVertices)
    {
        float const d = rV.m_v3Normal.Dot(a_vDirection);
        for (float* pf : {&rV.m_cColor.m_fR, &rV.m_cColor.m_fG, &rV.m_cColor.m_fB})
        {
            float const c = *pf;
            *pf = c * a_fAmbient;
            if (d < 0.0f)
                *pf = std::fmin(c * a_fAmbient - c * a_fLight * d, 1.0f);
        }
    }
}

// Returns how far along from a_a the point lies, as a fraction, or -1 when it is off the segment.
// From (0, 0, 0) to (10, 0, 0), the point (3, 0, 0) gives 0.3, while (5, 1, 0) fails with a cosine
// of 0.92. A point on an end fails the length tests, before any division by zero.
float qSTriangleMesh::PointOnSegment(qCVec3 const& a_p, qCVec3 const& a_a, qCVec3 const& a_b)
{
    qCVec3 const vA = a_p - a_a, vB = a_p - a_b;
    float const la = vA.GetNorm(), lb = vB.GetNorm(), l = (a_a - a_b).GetNorm();
    if (la < l && lb < l && std::fabs((vA / la).Dot(vB / lb)) > 0.99f)
        return la / l;
    return -1.0f;
}

void qSTriangleMesh::SplitEdgesAtPoint(qCVec3 const& a_p)
{
    unsigned int const uCount = GetNbTriangles();
    for (unsigned int t = 0; t < uCount; ++t)
    {
        qSTriangle const oT = m_vTriangles[t];
        for (unsigned int e = 0; e < 3; ++e)
        {
            uint32_t const a = oT.m_auIndices[e], b = oT.m_auIndices[(e + 1) % 3];
            float const r = PointOnSegment(a_p, m_vVertices[a].m_v3Position, m_vVertices[b].m_v3Position);
            if (r > 0.0f)
            {
                // Within one hundredth of an end no vertex is added, which avoids sliver
                // triangles.
                if (r > 0.01f && r < 0.99f)
                    SplitEdge(a, b, a_p);
                // SplitEdge may have rewritten this triangle, so the copy in oT no longer
                // describes it and no further edge may be tried.
                break;
            }
        }
    }
}

void qSTriangleMesh::SplitEdge(unsigned int a_uA, unsigned int a_uB, qCVec3 const& a_p)
{
    unsigned int const uNew = GetNbVertices();
    AddVertices(1)->m_v3Position = a_p;
    SplitEdge(a_uA, a_uB, uNew);
}

// Splits the edge in each triangle that has it, in either direction, since neighbours usually run
// a shared edge opposite ways. Splitting 6-7 at 9 turns (5, 6, 7) into (5, 6, 9) and (5, 9, 7),
// with the winding kept. After Add, pu may point to a moved block, hence the break.
void qSTriangleMesh::SplitEdge(unsigned int a_uA, unsigned int a_uB, unsigned int a_uMiddle)
{
    unsigned int const uCount = GetNbTriangles();
    for (unsigned int t = 0; t < uCount; ++t)
    {
        uint32_t* const pu = m_vTriangles[t].m_auIndices;
        for (unsigned int e = 0; e < 3; ++e)
        {
            uint32_t const u = pu[e], w = pu[(e + 1) % 3];
            if ((u == a_uA && w == a_uB) || (u == a_uB && w == a_uA))
            {
                uint32_t const x = pu[(e + 2) % 3];
                m_vTriangles[t].Set(x, u, a_uMiddle);
                m_vTriangles.Add().Set(x, a_uMiddle, w);
                break;
            }
        }
    }
}

// Tells whether no vertex is shared between triangles, the state SplitVertices produces. A vertex
// repeated inside one triangle is accepted, and unused vertices do not matter.
bool qSTriangleMesh::ComputeIsMeshFullySplitted() const
{
    qCTVector<uint32_t> vuOwner;   // triangle + 1 that uses the vertex
    vuOwner.SetLength(GetNbVertices(), true);
    for (unsigned int t = 0; t < GetNbTriangles(); ++t)
        for (uint32_t u : m_vTriangles[t].m_auIndices)
        {
            if (vuOwner[u] != 0 && vuOwner[u] != t + 1)
                return false;
            vuOwner[u] = t + 1;
        }
    return true;
}

void qSTriangleMesh::SplitVertices()
{
    // The copy is needed because writing vertex 3 * t + k may overwrite one that a later triangle
    // still reads. Two triangles sharing an edge go from 4 vertices to 6.
    qSTriangleMesh oSource;
    oSource.CopyFrom(*this, false);
    unsigned int const uCount = GetNbTriangles();
    SetVertexCount(3 * uCount);
    for (unsigned int t = 0; t < uCount; ++t)
    {
        for (unsigned int k = 0; k < 3; ++k)
            CopyVertexByIndex(3 * t + k, oSource, oSource.m_vTriangles[t].m_auIndices[k]);
        // Each triangle points at its own three vertices.
        m_vTriangles[t].Set(3 * t, 3 * t + 1, 3 * t + 2);
    }
}

void qSTriangleMesh::AddMesh(qSTriangleMesh const& a_roOther, bool a_bWithoutLayers)
{
    if (!a_bWithoutLayers && a_roOther.m_vpVertexLayers.GetLength() != m_vpVertexLayers.GetLength() &&
        a_roOther.m_vpVertexLayers.GetLength() != 0)
        for (qIVertexLayer const* pLayer : a_roOther.m_vpVertexLayers)
            if (!FindVeryexLayer(pLayer->m_sName.m_sz))
            {
                // Sized to the vertices already here and added before AddVertices, which then
                // extends this layer along with the others.
                qIVertexLayer* const pClone = pLayer->CloneVertexLayer(false);
                pClone->SetVerticesCount(GetNbVertices());
                _AddVertexLayer(pClone);
            }
    unsigned int const uFirst = GetNbVertices();
    // Both counts are read before the mesh grows, as a_roOther may be this mesh. The layer copy
    // below is limited to uOther for the same reason.
    unsigned int const uOther = a_roOther.GetNbVertices();
    AddVertices(uOther);
    for (unsigned int v = 0; v < uOther; ++v)
        m_vVertices[uFirst + v] = a_roOther.m_vVertices[v];
    _AppendOffsetTriangles(m_vTriangles, a_roOther.m_vTriangles, uFirst);
    if (!a_bWithoutLayers)
        for (qIVertexLayer const* pLayer : a_roOther.m_vpVertexLayers)
        {
            qIVertexLayer* const pMine = FindVeryexLayer(pLayer->m_sName.m_sz);
            // Only into a layer of the same class: elements are copied as that class.
            if (pMine && pMine->GetMetaClass() == pLayer->GetMetaClass())
                pMine->CopyElementFrom(uFirst, *pLayer, 0, pLayer->GetDataCount() < uOther ? pLayer->GetDataCount() : uOther);
        }
    m_vsBoneNames = a_roOther.m_vsBoneNames;
}

void qSTriangleMesh::AddMesh(qSTriangleMesh const& a_roOther, qCMatrix4 const& a_mTransform, bool a_bWithoutLayers)
{
    unsigned int const uFirst = GetNbVertices();
    AddMesh(a_roOther, a_bWithoutLayers);
    qCMatrix4 mNormal;
    // The inverse transpose keeps normals perpendicular under uneven scale: with X doubled, a
    // normal along (1, 1, 0) becomes one along (0.5, 1, 0). Only vertices from uFirst on are
    // transformed.
    mNormal.InvertTranspose3x3(a_mTransform);
    for (unsigned int v = uFirst; v < GetNbVertices(); ++v)
    {
        qSVertex& rV = m_vVertices[v];
        rV.m_v3Position = a_mTransform.TransformPoint(rV.m_v3Position);
        rV.m_v3Normal = mNormal.TransformVector(rV.m_v3Normal);
        _NormalizeAbove(rV.m_v3Normal);
    }
    if (a_bWithoutLayers)
        return;
    for (char const* szName : {qIVertexLayer::c_sNameTangent, qIVertexLayer::c_sNameBinormal})
    {
        qCVec3VertexLayer* const pLayer = qIVertexLayer::FindT<qCVec3VertexLayer>(m_vpVertexLayers, szName);
        if (!pLayer)
            continue;
        qCVec3* const pv = pLayer->m_vtData.GetData();
        for (unsigned int v = uFirst; v < GetNbVertices(); ++v)
        {
            pv[v] = mNormal.TransformVector(pv[v]);
            _NormalizeAbove(pv[v]);
        }
    }
}

// Unlike AddMesh, copies no layer elements and leaves the bone names alone. The source pointer is
// read after AddVertices, which may have moved the block if both meshes are the same.
void qSTriangleMesh::FastAddMesh(qSTriangleMesh const& a_roOther, qCMatrix4 const& a_mTransform)
{
    unsigned int const uFirst = GetNbVertices();
    unsigned int const uOther = a_roOther.GetNbVertices();
    qSVertex* const pV = AddVertices(uOther);
    std::memcpy(static_cast<void*>(pV), a_roOther.m_vVertices.GetData(), sizeof(qSVertex) * uOther);
    qCVec3 const vTranslation = a_mTransform.GetTranslation();
    if (a_mTransform.IsRotationIdentity())
    {
        qCVec3 const vScale(a_mTransform.GetRow(0).GetNorm(), a_mTransform.GetRow(1).GetNorm(), a_mTransform.GetRow(2).GetNorm());
        bool const bScaled = vScale.m_fX != 1.0f || vScale.m_fY != 1.0f || vScale.m_fZ != 1.0f;
        for (unsigned int v = 0; v < uOther; ++v)
            pV[v].m_v3Position = (bScaled ? pV[v].m_v3Position * vScale : pV[v].m_v3Position) + vTranslation;
    }
    else
        for (unsigned int v = 0; v < uOther; ++v)
        {
            pV[v].m_v3Position = a_mTransform.TransformPoint(pV[v].m_v3Position);
            // Normals go through the matrix itself, which suits rotation with even scale; AddMesh
            // uses the inverse transpose for the general case.
            pV[v].m_v3Normal = a_mTransform.TransformVector(pV[v].m_v3Normal);
            _NormalizeAbove(pV[v].m_v3Normal);
        }
    _AppendOffsetTriangles(m_vTriangles, a_roOther.m_vTriangles, uFirst);
}
