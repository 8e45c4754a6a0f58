// The mesh side of the ground query: which face lies under a point in x-z,
// the surface height there and how deep below it the point is. Points and
// results are in the mesh's coordinates; the collision service walks the
// sectors, klusters and grounds.
#include <cstdint>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"

namespace
{
constexpr unsigned c_uDynamicGroundId = 19;  // the moving ground, whose results are local

struct SDepth
{
    int32_t m_i32State;
    float m_fDistance;
    float m_fHeight;
};

// The surface height on the face's plane through C and how the point lies
// against it; false when deeper than the second tolerance (or not a number).
inline bool Classify(CGroundContactDatasIn const& a_In, CVector3 const& a_vP, CVector3 const& a_vC,
                     CVector3 const& a_vN, bool a_bKeepDeep, SDepth& a_rOut)
{
    float const fHeight =
        a_vN.y == 0.0f ? a_vP.y : a_vC.y - ((a_vP.z - a_vC.z) * a_vN.z + (a_vP.x - a_vC.x) * a_vN.x) / a_vN.y;
    float const d = fHeight - a_vP.y;
    a_rOut.m_fHeight = fHeight;
    if (d <= 0.0f)
    {
        a_rOut.m_i32State = CGroundContactDatasInOut::eStateAbove;
        a_rOut.m_fDistance = -d;
        return true;
    }
    a_rOut.m_fDistance = d;
    if (d <= a_In.m_fFirstDepthTolerance && !a_bKeepDeep)
    {
        a_rOut.m_i32State = CGroundContactDatasInOut::eStateBelow;
        return true;
    }
    a_rOut.m_i32State = CGroundContactDatasInOut::eStateDeepBelow;
    return d <= a_In.m_fSecondDepthTolerance;
}

inline void Fill(CGroundContactDatasInOut& a_rInOut, CVector3 const& a_vP, SDepth const& a_Depth)
{
    a_rInOut.m_i32State = a_Depth.m_i32State;
    a_rInOut.m_fDistance = a_Depth.m_fDistance;
    a_rInOut.m_v3Projection = CVector3(a_vP.x, a_Depth.m_fHeight + CGround::c_fProjectionOffset, a_vP.z);
}
}  // namespace

// ---- The in-out record ------------------------------------------------------------

SCollisionFace const* CGroundContactDatasInOut::GetGroundFace() const
{
    if (!m_pMesh || m_i32FaceIndex < 0 || m_i32FaceIndex >= int32_t(m_pMesh->m_ui16NbFaces))
    {
        return nullptr;
    }
    return &m_pMesh->m_pFaces[m_i32FaceIndex];
}

void CGroundContactDatasInOut::ComputeWorldProjectionOnGround(CVector3& a_rOut) const
{
    CMatrix34 const* pWorld = m_pMesh->GetClassID() == c_uDynamicGroundId ? m_pMesh->GetWorldMatrix() : nullptr;
    if (pWorld)
    {
        pWorld->TransformPoints(&a_rOut, &m_v3Projection, 1);
    }
    else
    {
        a_rOut = m_v3Projection;
    }
}

void CGroundContactDatasInOut::ComputeWorldNormalOfGroundFace(CVector3& a_rOut) const
{
    CMatrix34 const* pWorld = m_pMesh->GetClassID() == c_uDynamicGroundId ? m_pMesh->GetWorldMatrix() : nullptr;
    if (pWorld)
    {
        pWorld->TransformVectors(&a_rOut, &m_v3Normal, 1);
    }
    else
    {
        a_rOut = m_v3Normal;
    }
}

// ---- CGround ------------------------------------------------------------------------

bool CGround::GetGroundContactOnFace(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                                     CVector3 const& a_vPoint) const
{
    return ContactOnFaceAt(a_In, a_rInOut, a_vPoint, false);
}

bool CGround::GetGroundContact(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                               CVector3 const& a_vPoint) const
{
    return ContactAt(a_In, a_rInOut, a_vPoint);
}

bool CGround::ContactAt(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                        CVector3 const& a_vPoint) const
{
    for (uint16_t i = 0; i < m_ui16NbFaces; ++i)
    {
        SCollisionFace const& face = m_pFaces[i];
        if (!CollisionFaceContainsXZ(m_pVertices, face, a_vPoint))
        {
            continue;
        }
        CVector3 const& a = m_pVertices[face.m_aui16Vertices[0]];
        CVector3 const& b = m_pVertices[face.m_aui16Vertices[1]];
        CVector3 const& c = m_pVertices[face.m_aui16Vertices[2]];
        CVector3 vNormal;
        vNormal.NormalizedCrossProduct(CVector3(b.x - a.x, b.y - a.y, b.z - a.z),
                                       CVector3(c.x - a.x, c.y - a.y, c.z - a.z));
        SDepth depth;
        // The first face over the point decides for the whole ground.
        if (!Classify(a_In, a_vPoint, c, vNormal, false, depth))
        {
            return false;
        }
        a_rInOut.m_pMesh = const_cast<CGround*>(this);
        a_rInOut.m_i32FaceIndex = i;
        a_rInOut.m_v3Normal = vNormal;
        Fill(a_rInOut, a_vPoint, depth);
        return true;
    }
    return false;
}

bool CGround::ContactOnFaceAt(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                              CVector3 const& a_vPoint, bool a_bKeepDeep) const
{
    // The record may name a face of another mesh that now sits at its address.
    SCollisionFace const* pFace = a_rInOut.GetGroundFace();
    if (!pFace || a_rInOut.m_pMesh != this || !CollisionFaceContainsXZ(m_pVertices, *pFace, a_vPoint))
    {
        return false;
    }
    SDepth depth;
    bool const bKeepDeep = a_bKeepDeep && a_rInOut.m_i32State == CGroundContactDatasInOut::eStateDeepBelow;
    if (!Classify(a_In, a_vPoint, m_pVertices[pFace->m_aui16Vertices[2]], a_rInOut.m_v3Normal, bKeepDeep, depth))
    {
        return false;
    }
    Fill(a_rInOut, a_vPoint, depth);
    return true;
}
