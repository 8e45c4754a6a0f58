// The 2D outline: box building and storage.
#include "Common/Math/qEdgeMesh2d.h"

#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

namespace qEdgeMesh2d
{
// Passes the layout number through the serializer: a save writes 0, a load succeeds only if it
// reads 0 back. Each Serialize here calls it first, so another layout stops the load before a
// field is read.
bool Layout(qISerializer& a_roSerializer)
{
    unsigned int uLayout = 0;
    return a_roSerializer.Serialize(uLayout, nullptr) && uLayout == 0;
}
} // namespace qEdgeMesh2d

bool qC2dVertex::Serialize(qISerializer& a_roSerializer, char const*)
{
    return qEdgeMesh2d::Layout(a_roSerializer) && m_v2Position.Serialize(a_roSerializer, nullptr);
}

bool qC2dEdge::Serialize(qISerializer& a_roSerializer, char const*)
{
    return qEdgeMesh2d::Layout(a_roSerializer) && a_roSerializer.Serialize(m_auIndex[0], nullptr)
        && a_roSerializer.Serialize(m_auIndex[1], nullptr);
}

void qC2dEdgeMesh::ClearContent()
{
    m_vVertices.Clear();
    m_vEdges.Clear();
}

void qC2dEdgeMesh::AddBox2(qCBox2 const& a_oBox)
{
    // Taken before the corners go in, so the edges are offset past existing vertices: with 4
    // there, the box gets 4-5, 5-6, 6-7 and 7-4, the % 4 closing the loop.
    uint32_t const uFirst = m_vVertices.GetLength();
    m_vVertices.AddParam(a_oBox.m_v2Min);
    m_vVertices.AddParam(qCVec2(a_oBox.m_v2Max.m_fX, a_oBox.m_v2Min.m_fY));
    m_vVertices.AddParam(a_oBox.m_v2Max);
    m_vVertices.AddParam(qCVec2(a_oBox.m_v2Min.m_fX, a_oBox.m_v2Max.m_fY));
    for (uint32_t u = 0; u < 4; ++u)
        m_vEdges.AddParam(uFirst + u, uFirst + (u + 1) % 4);
}

void qC2dEdgeMesh::AddRec(qCVec2 const& a_vSize)
{
    AddBox2(qCBox2(a_vSize * -0.5f, a_vSize * 0.5f));
}

void qC2dEdgeMesh::AddCircle(qCVec2 const&, float, unsigned int)
{
}

bool qC2dEdgeMesh::Serialize(qISerializer& a_roSerializer, char const*)
{
    // The && chain stops at the first failure, so edges may be in while vertices are not.
    bool const bRead = qEdgeMesh2d::Layout(a_roSerializer)
                    && qSTSerialize<qCTVector<qC2dEdge>>::Serialize(a_roSerializer, m_vEdges, nullptr)
                    && qSTSerialize<qCTVector<qC2dVertex>>::Serialize(a_roSerializer, m_vVertices, nullptr);
    if (a_roSerializer.IsSaving())
        return bRead;
    bool bWhole = bRead;
    // Indices can be checked only now that the vertices are read: with 4 of them, 3 passes and 4
    // fails.
    for (qC2dEdge const& r : m_vEdges)
        bWhole = bWhole && r.m_auIndex[0] < m_vVertices.GetLength() && r.m_auIndex[1] < m_vVertices.GetLength();
    if (!bWhole)
        ClearContent();                                 // half a mesh could name vertices it lacks
    return bWhole;
}
