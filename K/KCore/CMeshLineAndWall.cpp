// The mesh side of the line query and of the wall query. Every mesh answers
// the line in its own coordinates; the fraction along the segment is the same
// in every frame, so results from different meshes compare directly. A
// wall's frame has the wall's normal as its y axis, so its contact is the
// ground's x-z test turned on its side.
#include <cmath>
#include <cstdint>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"

namespace
{
// Intersects a segment with the triangles of collision meshes and finds the contact of a point
// with a wall. The line query of each mesh class tests its bounding box first, brings the segment
// into the mesh's frame where it has one, and leaves the triangles to one shared function. The
// result record goes in and out: its fraction is the distance to beat, so one record passed from
// mesh to mesh ends with the nearest hit. The wall contact first searches all faces, and the face
// and normal it stores let a later call test that face alone.
constexpr float c_fDetEpsilon = 1e-5f;

struct SLineBounds
{
    float m_fLow;   // u, v and t above (t strictly)
    float m_fHigh;  // u, u + v at most, t strictly below
};
// The plain bounds leave out a thin band inside each edge, the loose ones accept a thin band
// outside. A hit exactly on an edge with u = 0 fails 0 >= 0.00001 but passes 0 >= -0.00001, so
// with loose bounds a line through the seam of two faces is not lost.
constexpr SLineBounds c_PlainBounds{1e-5f, 0.99999f};
constexpr SLineBounds c_LooseBounds{-1e-5f, 1.00001f};

inline CVector3 Sub(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return CVector3(a_vA.x - a_vB.x, a_vA.y - a_vB.y, a_vA.z - a_vB.z);
}

inline CVector3 Cross(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return CVector3(a_vA.y * a_vB.z - a_vA.z * a_vB.y, a_vA.z * a_vB.x - a_vA.x * a_vB.z,
                    a_vA.x * a_vB.y - a_vA.y * a_vB.x);
}

inline float Dot(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return a_vA.x * a_vB.x + a_vA.y * a_vB.y + a_vA.z * a_vB.z;
}

// The segment in the frame of a_pInverted (null: already there).
inline void ToLocal(CMatrix34 const* a_pInverted, CLine const& a_Line, CVector3& a_rOrigin, CVector3& a_rDirection)
{
    if (a_pInverted)
    {
        a_pInverted->TransformPoints(&a_rOrigin, &a_Line.m_vOrigin, 1);
        // The direction keeps its length and is not normalised, since t counts in whole lengths of
        // it. Normalising would turn the fraction into a distance and break the comparison between
        // meshes.
        a_pInverted->TransformVectors(&a_rDirection, &a_Line.m_vDirection, 1);
    }
    else
    {
        a_rOrigin = a_Line.m_vOrigin;
        a_rDirection = a_Line.m_vDirection;
    }
}
}  // namespace

// Solves origin + t * direction = a + u * e1 + v * e2 for each face. The caller must set the
// fraction of the result beforehand. True means that a face nearer than that was found, and the
// mesh pointer is left to the caller.
bool FindFacesLineIntersection(CVector3 const* a_pVertices, SCollisionFace const* a_pFaces, uint16_t a_ui16NbFaces,
                               CVector3 const& a_vOrigin, CVector3 const& a_vDirection, bool a_bOneSided, bool a_bLoose,
                               CLineCollisionDatas& a_rResult)
{
    SLineBounds const bounds = a_bLoose ? c_LooseBounds : c_PlainBounds;
    bool bHit = false;
    for (uint16_t i = 0; i < a_ui16NbFaces; ++i)
    {
        SCollisionFace const& face = a_pFaces[i];
        CVector3 const& a = a_pVertices[face.m_aui16Vertices[0]];
        CVector3 const e1 = Sub(a_pVertices[face.m_aui16Vertices[1]], a);
        CVector3 const e2 = Sub(a_pVertices[face.m_aui16Vertices[2]], a);
        CVector3 const p = Cross(a_vDirection, e2);
        // Equals minus the direction times (e1 x e2): positive when the segment runs against the
        // face normal, near zero when it runs parallel to the face. With e1 = (1,0,0), e2 =
        // (0,1,0) and direction (0,0,-2) it is 2.
        float const fDet = Dot(e1, p);
        // One-sided keeps the faces whose front (e1 x e2) faces the segment's start.
        if (!(fDet >= c_fDetEpsilon || (!a_bOneSided && fDet <= -c_fDetEpsilon)))
        {
            continue;
        }
        CVector3 const s = Sub(a_vOrigin, a);
        float const u = Dot(s, p) / fDet;
        // Written as a negated test so that a NaN is skipped too.
        if (!(u >= bounds.m_fLow && u <= bounds.m_fHigh))
        {
            continue;
        }
        CVector3 const q = Cross(s, e1);
        float const v = Dot(a_vDirection, q) / fDet;
        if (!(v >= bounds.m_fLow && u + v <= bounds.m_fHigh))
        {
            continue;
        }
        // Continuing that example with a at zero and the origin at (0.25, 0.25, 1): u and v are
        // 0.25 and t is 1 / 2 = 0.5, a hit halfway along.
        float const t = Dot(e2, q) / fDet;
        if (t > bounds.m_fLow && t < bounds.m_fHigh && t < a_rResult.m_fFraction)
        {
            a_rResult.m_fFraction = t;
            a_rResult.m_i32FaceIndex = i;
            bHit = true;
        }
    }
    return bHit;
}

// ---- Line intersection per mesh class ---------------------------------------------------

bool CCollisionMesh::FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const
{
    if (!m_oBBox.GetLineIntersection(a_Line) ||
        !FindFacesLineIntersection(m_pVertices, m_pFaces, m_ui16NbFaces, a_Line.m_vOrigin, a_Line.m_vDirection,
                                   a_bOneSided, false, a_rResult))
    {
        return false;
    }
    // Set after a hit and not before, so the mesh always belongs to the face index stored with it.
    a_rResult.m_pMesh = const_cast<CCollisionMesh*>(this);
    return true;
}

bool CGround::FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const
{
    if (!m_oBBox.GetLineIntersection(a_Line) ||
        !FindFacesLineIntersection(m_pVertices, m_pFaces, m_ui16NbFaces, a_Line.m_vOrigin, a_Line.m_vDirection,
                                   a_bOneSided, true, a_rResult))
    {
        return false;
    }
    a_rResult.m_pMesh = const_cast<CGround*>(this);
    return true;
}

bool CWall::FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const
{
    // The box is tested with the line as given, before the change of frame; the vertices need the
    // local one.
    if (!m_oBBox.GetLineIntersection(a_Line))
    {
        return false;
    }
    CVector3 vOrigin, vDirection;
    ToLocal(m_pInvertedWorldMatrix, a_Line, vOrigin, vDirection);
    if (!FindFacesLineIntersection(m_pVertices, m_pFaces, m_ui16NbFaces, vOrigin, vDirection, a_bOneSided, true,
                                   a_rResult))
    {
        return false;
    }
    a_rResult.m_pMesh = const_cast<CWall*>(this);
    return true;
}

// ---- Wall contact -----------------------------------------------------------------------

bool CWall::ContactOnFace(CWallContactDatasInOut& a_rInOut, SCollisionFace const& a_Face, CVector3 const& a_vNormal,
                          CVector3 const& a_vLocal, float a_fTolerance) const
{
    CVector3 const& c = m_pVertices[a_Face.m_aui16Vertices[2]];
    // The plane through c solved for y at the point's x and z. With c = (0,2,0), normal
    // (0,0.8,0.6) and a point at x = 0, z = 4 the height is 2 - 2.4 / 0.8 = -1. A normal without y
    // has no such height; the point's own is taken, which avoids the division and gives a
    // difference of 0.
    float const fHeight = a_vNormal.y == 0.0f
                              ? a_vLocal.y
                              : c.y - ((a_vLocal.z - c.z) * a_vNormal.z + (a_vLocal.x - c.x) * a_vNormal.x) / a_vNormal.y;
    float const fDiff = fHeight - a_vLocal.y;
    if (!(std::fabs(fDiff) <= a_fTolerance))
    {
        return false;
    }
    a_rInOut.m_v3Projection = CVector3(a_vLocal.x, fHeight, a_vLocal.z);
    a_rInOut.m_fDistance = std::fabs(fDiff);
    // State 0 is a point on the plane or above it along the local y axis, 1 a point below. The
    // projection stays in the wall's frame as well.
    a_rInOut.m_i32State = fDiff <= 0.0f ? 0 : 1;
    return true;
}

bool CWall::GetWallContactOnFace(CWallContactDatasInOut& a_rInOut, CVector3 const& a_vPoint, float a_fTolerance) const
{
    // The record may hold a face of another mesh: only this wall's faces are read.
    SCollisionFace const* pFace = a_rInOut.m_pFace;
    if (a_rInOut.m_pMesh != this || !pFace || pFace < m_pFaces || pFace >= m_pFaces + m_ui16NbFaces)
    {
        return false;
    }
    CVector3 vLocal = a_vPoint;
    if (m_pInvertedWorldMatrix)
    {
        m_pInvertedWorldMatrix->TransformPoints(&vLocal, &a_vPoint, 1);
    }
    // Uses the normal stored with the face instead of computing it again, so the record must come
    // from an earlier contact whose face and normal still belong together.
    return CollisionFaceContainsXZ(m_pVertices, *pFace, vLocal) &&
           ContactOnFace(a_rInOut, *pFace, a_rInOut.m_v3Normal, vLocal, a_fTolerance);
}

bool CWall::GetWallContact(CWallContactDatasInOut& a_rInOut, CVector3 const& a_vPoint, float a_fTolerance) const
{
    CVector3 vLocal = a_vPoint;
    if (m_pInvertedWorldMatrix)
    {
        m_pInvertedWorldMatrix->TransformPoints(&vLocal, &a_vPoint, 1);
    }
    for (uint16_t i = 0; i < m_ui16NbFaces; ++i)
    {
        SCollisionFace const& face = m_pFaces[i];
        if (!CollisionFaceContainsXZ(m_pVertices, face, vLocal))
        {
            continue;
        }
        CVector3 const& a = m_pVertices[face.m_aui16Vertices[0]];
        CVector3 vNormal;
        vNormal.NormalizedCrossProduct(Sub(m_pVertices[face.m_aui16Vertices[1]], a),
                                       Sub(m_pVertices[face.m_aui16Vertices[2]], a));
        // The first face over the point decides for the whole wall.
        CWallContactDatasInOut candidate = a_rInOut;
        // Works on a copy, so the caller's record changes as a whole or not at all.
        if (!ContactOnFace(candidate, face, vNormal, vLocal, a_fTolerance))
        {
            return false;
        }
        candidate.m_pMesh = const_cast<CWall*>(this);
        candidate.m_pFace = &face;
        candidate.m_v3Normal = vNormal;
        a_rInOut = candidate;
        return true;
    }
    // No face lies over the point; the record keeps what it held.
    return false;
}
