// qC2dEdgeMesh: a plain 2D outline of vertices and the edges between them,
// built from boxes and stored with its owner (line-of-sight occluders follow
// one). A loaded mesh never holds an edge naming a vertex it lacks.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qBox2.h"

class qISerializer;

class qC2dVertex
{
public:
    qCVec2 m_v2Position;

    qC2dVertex() = default;
    explicit qC2dVertex(qCVec2 const& a_v) : m_v2Position(a_v) {}
    bool operator==(qC2dVertex const& a_o) const { return m_v2Position == a_o.m_v2Position; }
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // layout 0, then the point
};

class qC2dEdge
{
public:
    uint32_t m_auIndex[2] = {0, 0};                     // start, end

    qC2dEdge() = default;
    qC2dEdge(uint32_t a_uStart, uint32_t a_uEnd) : m_auIndex{a_uStart, a_uEnd} {}
    explicit qC2dEdge(uint32_t const a_auPair[2]) : m_auIndex{a_auPair[0], a_auPair[1]} {}
    void Set(uint32_t a_uStart, uint32_t a_uEnd)
    {
        m_auIndex[0] = a_uStart;
        m_auIndex[1] = a_uEnd;
    }
    void Set(uint32_t const a_auPair[2]) { Set(a_auPair[0], a_auPair[1]); }
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // layout 0, start, end
};

class qC2dEdgeMesh
{
public:
    qCTVector<qC2dVertex> m_vVertices;
    qCTVector<qC2dEdge> m_vEdges;

    virtual ~qC2dEdgeMesh() = default;

    void ClearContent();
    // Corners (min x, min y), (max x, min y), (max x, max y), (min x, max y)
    // after the vertices already there, joined in that order and closed.
    void AddBox2(qCBox2 const& a_oBox);
    void AddRec(qCVec2 const& a_vSize);                 // the box of that size centred on the origin
    // Adds nothing: stored occluders made with it are meant to block nothing.
    void AddCircle(qCVec2 const& a_vCentre, float a_fRadius, unsigned int a_uSegments);
    // Layout 0, the edges, then the vertices. A load that fails, or whose
    // edges name missing vertices, leaves the mesh empty.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
};
