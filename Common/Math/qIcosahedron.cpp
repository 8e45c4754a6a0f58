// Icosahedron tables and icosphere subdivision.
#include "Common/Math/qIcosahedron.h"

#include <bit>
#include <unordered_map>

namespace
{
// The exact single-precision coordinates of a unit icosahedron:
// a = 1 / sqrt(1 + phi^2), b = phi a. Decimal forms with six digits are off by
// a few ulps, so the bit patterns are the reference.
float const a = std::bit_cast<float>(0x3F069650u);
float const b = std::bit_cast<float>(0x3F59C440u);

// Each vertex has one zero, one a and one b up to sign, and a^2 + b^2 = 1, so all lie on the unit
// sphere.
qCVec3 const s_av3Vertices[12] = {{-a, b, 0.0f}, {a, b, 0.0f},  {-a, -b, 0.0f}, {a, -b, 0.0f},
                                  {0.0f, -a, b}, {0.0f, a, b},  {0.0f, -a, -b}, {0.0f, a, -b},
                                  {b, 0.0f, -a}, {b, 0.0f, a},  {-b, 0.0f, -a}, {-b, 0.0f, a}};

qSTriangle _T(uint32_t i0, uint32_t i1, uint32_t i2)
{
    qSTriangle t;
    t.Set(i0, i1, i2);
    return t;
}

// Two triangles that share an edge run along it in opposite directions, as 5 to 0 in the first and
// 0 to 5 in the second. A reordered entry would flip that face against its neighbours.
qSTriangle const s_aTriangles[20] = {_T(0, 11, 5), _T(0, 5, 1),  _T(0, 1, 7),  _T(0, 7, 10), _T(0, 10, 11),
                                     _T(1, 5, 9),  _T(5, 11, 4), _T(11, 10, 2), _T(10, 7, 6), _T(7, 1, 8),
                                     _T(3, 9, 4),  _T(3, 4, 2),  _T(3, 2, 6),  _T(3, 6, 8),  _T(3, 8, 9),
                                     _T(4, 9, 5),  _T(2, 4, 11), _T(6, 2, 10), _T(8, 6, 7),  _T(9, 8, 1)};
} // namespace

// The result views the static table, so it stays valid and there is nothing to free.
qCTBuffer<qCVec3 const> qIcosahedron::GetVertices()
{
    return {s_av3Vertices, 12};
}

qCTBuffer<qSTriangle const> qIcosahedron::GetTriangles()
{
    return {s_aTriangles, 20};
}

namespace qIcosahedron
{
// Edge midpoints by unordered vertex pair, for the whole build. Hashed: the
// engine's map searches linearly, and a level-5 sphere has 30,720 edges.
class _qCVertexIndexCache
{
public:
    uint32_t FindOrAdd(uint32_t a_uI, uint32_t a_uJ, qCTVector<qCVec3>& a_rvVertices)
    {
        // The smaller index goes in the high half, so (5, 2) and (2, 5) give the same key and the
        // second triangle of an edge finds the first one's midpoint.
        uint64_t const uKey = a_uI < a_uJ ? (uint64_t(a_uI) << 32) | a_uJ : (uint64_t(a_uJ) << 32) | a_uI;
        auto const itFound = m_oMap.find(uKey);
        if (itFound != m_oMap.end())
            return itFound->second;
        qCVec3 vMiddle = a_rvVertices[a_uI] + a_rvVertices[a_uJ];
        vMiddle = vMiddle / vMiddle.GetNorm();
        // Read before Add, when the length is still the index the new vertex will get.
        uint32_t const uIndex = a_rvVertices.GetLength();
        a_rvVertices.Add() = vMiddle;
        m_oMap.emplace(uKey, uIndex);
        return uIndex;
    }

private:
    std::unordered_map<uint64_t, uint32_t> m_oMap;
};
} // namespace qIcosahedron

// Each level multiplies the triangles by four and adds one vertex per edge: 12 vertices and 20
// triangles become 42 and 80 after one level. Level 0 gives the plain icosahedron.
void qIcosahedron::BuildSubdividedIcosphere(unsigned int a_uLevels, qCTVector<qCVec3>& a_rvVertices,
                                            qCTVector<qSTriangle>& a_rvTriangles)
{
    for (qCVec3 const& rVertex : s_av3Vertices)
        a_rvVertices.Add() = rVertex;
    for (qSTriangle const& rTriangle : s_aTriangles)
        a_rvTriangles.Add() = rTriangle;
    _qCVertexIndexCache oCache;
    for (unsigned int uLevel = 0; uLevel < a_uLevels; ++uLevel)
    {
        // Fixed before the loop, so triangles appended during this level wait for the next one.
        unsigned int const uCount = a_rvTriangles.GetLength();
        for (unsigned int t = 0; t < uCount; ++t)
        {
            // A copy, because the Add calls below may move the vector's storage.
            qSTriangle const oT = a_rvTriangles[t];
            uint32_t const i0 = oT.m_auIndices[0], i1 = oT.m_auIndices[1], i2 = oT.m_auIndices[2];
            uint32_t const m01 = oCache.FindOrAdd(i0, i1, a_rvVertices);
            uint32_t const m12 = oCache.FindOrAdd(i1, i2, a_rvVertices);
            uint32_t const m02 = oCache.FindOrAdd(i0, i2, a_rvVertices);
            a_rvTriangles.Add().Set(i0, m01, m02);
            a_rvTriangles.Add().Set(i1, m12, m01);
            a_rvTriangles.Add().Set(i2, m02, m12);
            // The middle triangle takes the parent's slot while the three corner ones were
            // appended, so no parent remains. All four keep the parent's winding.
            a_rvTriangles[t].Set(m01, m12, m02);
        }
    }
}
