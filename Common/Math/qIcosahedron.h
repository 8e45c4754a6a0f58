// qIcosahedron: the regular icosahedron inscribed in the unit sphere, as
// constant tables, and the subdivided icosphere built from it.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Containers/qVector.h"
#include "Common/Math/qTriangleMesh.h"

namespace qIcosahedron
{
qCTBuffer<qCVec3 const> GetVertices();        // 12 unit vertices
qCTBuffer<qSTriangle const> GetTriangles();   // 20 triangles
// Appends the tables, then splits every triangle in four per level, each new
// vertex the normalised midpoint of its edge, shared by both triangles of the
// edge. The vectors start empty in every use: the indices are the table's.
void BuildSubdividedIcosphere(unsigned int a_uLevels, qCTVector<qCVec3>& a_rvVertices,
                              qCTVector<qSTriangle>& a_rvTriangles);
} // namespace qIcosahedron
