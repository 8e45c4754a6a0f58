// Segment queries of the lightmap baker: the query record, the interface the
// bake asks through, triangles prepared for segment tests and an octree of
// them. Answers are any hit, not the nearest; only front faces are hit.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qVec3.h"

class qCLmTriangleObject;

class qLmIntersectData
{
public:
    qLmIntersectData(qCVec3 const& a_vOrigin, qCVec3 const& a_vTarget, unsigned int a_uIgnoredTriangle);

    void ComputeNormal(qCVec3& a_rvOut) const;   // the hit object's vertex normals blended at (u, v)

    qCVec3 m_v3Origin;
    qCVec3 m_v3Target;
    qCVec3 m_v3Delta;                      // target - origin
    qCVec3 m_v3Direction;                  // unit delta
    float m_fLength = 0.0f;
    unsigned int m_uIgnoredTriangle = 0;
    qCVec3 m_v3HitPoint;
    float m_fU = 0.0f, m_fV = 0.0f;
    float m_fUnused = 0.0f;
    qCLmTriangleObject const* m_pHitObject = nullptr;
};

class qILmRayCaster
{
public:
    virtual ~qILmRayCaster() = default;
    virtual bool RayCast(qLmIntersectData& a_roData) const = 0;   // true on a hit
};

class qCLmTriangleObject
{
public:
    // Grows the box (never reset: it starts empty) and prepares the plane and
    // the projected edge matrix.
    void Set(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_n0, qCVec3 const& a_n1,
             qCVec3 const& a_n2);
    // A segment that crosses the plane beyond 1e-5 on both sides, against the
    // normal, strictly inside the edges at the first vertex (u, v > 0, u + v <= 1).
    bool Intersect(qLmIntersectData& a_roData) const;

    qCVec3 m_v3PlaneNormal;
    float m_fPlaneOffset = 0.0f;
    float m_fP0U = 0.0f, m_fP0V = 0.0f;
    qCVec3 m_av3Normals[3];
    float m_afInverse[4] = {};             // row-major 2 x 2
    unsigned int m_uAxisU = 0, m_uAxisV = 0;
    qCBox3 m_oBox{qCVec3(3.40282347e+38f), qCVec3(-3.40282347e+38f)};
};

class qCLmOctree
{
public:
    qCLmOctree() = default;
    ~qCLmOctree();
    qCLmOctree(qCLmOctree const&) = delete;
    qCLmOctree& operator=(qCLmOctree const&) = delete;

    // Without bounds the node takes the box of the triangles and the origin and
    // splits once; with bounds it splits only when that box is far larger.
    void Create(qCTVector<qCLmTriangleObject> const& a_rvTriangles, qCBox3 const* a_pBounds);
    bool RayCast(qLmIntersectData& a_roData) const;
    void Destroy();

    // Given bounds smaller than the triangles' box would split at every level.
    static constexpr unsigned int c_uMaxDepth = 8;

    qCBox3 m_oBounds;
    qCLmOctree* m_pChildren = nullptr;     // eight, or null in a leaf
    qCTVector<qCLmTriangleObject> m_vTriangles;

private:
    void _Create(qCTVector<qCLmTriangleObject> const& a_rvTriangles, qCBox3 const* a_pBounds, unsigned int a_uDepth);
};
