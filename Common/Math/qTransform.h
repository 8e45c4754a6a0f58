// qCTransform bundles a matrix with a rotation and a third vector as one
// reflected value; the projections turn screen and view points back into world
// points for picking.
#pragma once

#include "Common/Math/qInt2.h"
#include "Common/Math/qMatrix4.h"

class qCTransform
{
public:
    qDECLARE_CLASS(qCTransform, qCNullClass, 6742715)
    // A version word (0, ignored on load), the matrix, the rotation, the vector.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCMatrix4 m_mMatrix;                // the full transform; its translation row is the position
    qCQuaternion m_qRotation;
    qCVec3 m_vVector;                   // stored, copied and shown; nothing here reads it

    bool operator==(qCTransform const&) const = default;

    void Format(qCTString<char>& a_rsOut) const;  // "[" position "|" rotation "|" vector "]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

// The inverse of a camera's view-projection matrix.
class qCViewProjection
{
public:
    qCMatrix4 m_mInverse;

    // p in normalised device coordinates.
    qCVec3 ProjectViewPoint(qCVec2 const& a_p, float a_fDepth) const
    {
        return m_mInverse.TransformPointH({a_p.m_fX, a_p.m_fY, a_fDepth});
    }
};

class qCScreenProjection : public qCViewProjection
{
public:
    float m_fInvWidth = 0.0f;           // 1 / screen width in pixels
    float m_fInvHeight = 0.0f;

    // The world point under a pixel (origin top left, y down) at a depth.
    qCVec3 ProjectScreenPoint(float a_fX, float a_fY, float a_fDepth) const
    {
        return ProjectViewPoint({2.0f * a_fX * m_fInvWidth - 1.0f, 1.0f - 2.0f * a_fY * m_fInvHeight}, a_fDepth);
    }
    qCVec3 ProjectScreenPoint(qCVec2 const& a_p, float a_fDepth) const { return ProjectScreenPoint(a_p.m_fX, a_p.m_fY, a_fDepth); }
    qCVec3 ProjectScreenPoint(qCInt2 const& a_p, float a_fDepth) const { return ProjectScreenPoint(qCVec2(a_p), a_fDepth); }
};

template <> struct qSTStringFormat<qCTransform> : qSTMemberStringFormat<qCTransform> {};
