// The geometry-intersection and frustum test objects.
#include "Common/Game/qGeometryTestGo.h"

#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Math/qGeometry.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qPlaneSet.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Two drawing-only objects whose fields are inputs to the geometry code. StaticConstructor
// publishes the fields as attributes, Serialize stores them, and DebugDraw feeds their current
// values to the geometry functions and colours the shapes by the answer. No result is kept between
// draws, so an edited field shows at the next DebugDraw. The order of calls in each Serialize is
// the stored format and has to stay as it is unless the class version changes with it.
qIMPLEMENT_CLASS(qCGeomtryIntersectTestGo);
qIMPLEMENT_CLASS(qCFrustumTestGo);

// ------------------------------------------------------------ sphere and cone

void qCGeomtryIntersectTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Geometry intersections test"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // A default-built object that exists only so that qLogicGoOffset can work out where each
    // member lies within it.
    qCGeomtryIntersectTestGo const o;
    qTRegisterAttribute<qCCone>(a_roMetaClass, 942, "m_oCone1"_qs, qLogicGoOffset(o, o.m_oCone1));
    qTRegisterAttribute<bool>(a_roMetaClass, 944, "m_bDisplayBoundingSphere1"_qs, qLogicGoOffset(o, o.m_bDisplayBoundingSphere1))
        .SetLabel("Display bounding sphere"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 945, "m_bDisplayBoundingAABox1"_qs, qLogicGoOffset(o, o.m_bDisplayBoundingAABox1))
        .SetLabel("Display bounding box"_qs);
    qTRegisterAttribute<qCSphere>(a_roMetaClass, 943, "m_oSphere2"_qs, qLogicGoOffset(o, o.m_oSphere2));
    qTRegisterAttribute<bool>(a_roMetaClass, 946, "m_bDisplayBoundingSphere2"_qs, qLogicGoOffset(o, o.m_bDisplayBoundingSphere2))
        .SetLabel("Display bounding sphere"_qs);
}

qCGeomtryIntersectTestGo::qCGeomtryIntersectTestGo() : m_oSphere2(qCVec3(-1.0f, 0.0f, 0.0f), 1.0f)
{
    // A half angle of 0.7853982 is 45 degrees, so at height 1 the base is a circle of radius 1
    // around (1, 0, 1). Its nearest rim point to the default sphere is (0, 0, 1), about 1.41 from
    // the centre against a radius of 1, so the two start apart.
    m_oCone1.m_v3Apex = qCVec3(1.0f, 0.0f, 0.0f);
    m_oCone1.m_v3At = qCVec3(0.0f, 0.0f, 1.0f);
    m_oCone1.m_fHeight = 1.0f;
    m_oCone1.m_fHalfAngle = 0.7853982f;
}

bool qCGeomtryIntersectTestGo::Serialize(qISerializer& s)
{
    // The chain stops at the first value that fails, and the failure goes back to the caller as
    // false.
    if (!qCGameObject::Serialize(s) || !m_oCone1.Serialize(s, "") || !m_oSphere2.Serialize(s, "")
        || !s.Serialize(m_bDisplayBoundingSphere1, ""))
        return false;
    // Saving always writes the box switch; loading reads it only from minor 1 on. For a minor 0
    // record the member keeps the value it had, and the next bool read is the second sphere
    // switch. IsSaving comes first so that the loaded class info is consulted only when loading.
    if ((s.IsSaving() || s.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1) && !s.Serialize(m_bDisplayBoundingAABox1, ""))
        return false;
    return s.Serialize(m_bDisplayBoundingSphere2, "");
}

void qCGeomtryIntersectTestGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCCone const& c = m_oCone1;
    // One answer decides both colours, so cone and sphere cannot disagree.
    bool const bHit = qGeometry::SphereIntersectsCone(m_oSphere2.m_v3Center, m_oSphere2.m_fRadius, c.m_v3Apex, c.m_v3At,
                                                      c.m_fHeight, c.m_fHalfAngle);
    // The cone inherits size and depth test from the info's default options and changes just the
    // colour; the sphere and the bounds below start from fresh options.
    a_roRenderer.DrawCone(c, qCImDrawOpt(a_roInfo.m_oDefaultOptions, bHit ? qColors::Blue : qColors::DarkBlue));
    qCImDrawOpt const oBounds(qColors::White);
    if (m_bDisplayBoundingSphere1)
    {
        qCVec3 vCentre;
        float fRadius = 0.0f;
        qGeometry::ComputeConeBoundingSphere(c.m_v3Apex, c.m_v3At, c.m_fHeight, c.m_fHalfAngle, vCentre, fRadius);
        a_roRenderer.DrawSphereCircle(vCentre, fRadius, oBounds);
    }
    if (m_bDisplayBoundingAABox1)
    {
        qCVec3 vMin, vMax;
        qGeometry::ComputeConeBoundingAABox(c.m_v3Apex, c.m_v3At, c.m_fHeight, c.m_fHalfAngle, vMin, vMax);
        a_roRenderer.DrawAABox(vMin, vMax, oBounds);
    }
    a_roRenderer.DrawSphere(m_oSphere2.m_v3Center, m_oSphere2.m_fRadius,
                            qCImDrawOpt(bHit ? qColors::Green : qColors::DarkGreen));
    if (m_bDisplayBoundingSphere2)
        a_roRenderer.DrawSphereCircle(m_oSphere2.m_v3Center, m_oSphere2.m_fRadius, oBounds);
}

// ------------------------------------------------------------ frustum

void qCFrustumTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Frustum test"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qCFrustumTestGo const o;
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 948, "m_v3EyePos"_qs, qLogicGoOffset(o, o.m_v3EyePos));
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 949, "m_v3QuadPos"_qs, qLogicGoOffset(o, o.m_v3QuadPos));
    qTRegisterAttribute<qCQuaternion>(a_roMetaClass, 950, "m_qQuadRot"_qs, qLogicGoOffset(o, o.m_qQuadRot));
    qTRegisterAttribute<qCVec2>(a_roMetaClass, 951, "m_v2QuadSize"_qs, qLogicGoOffset(o, o.m_v2QuadSize));
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 952, "m_v3InsideTestedPoint"_qs, qLogicGoOffset(o, o.m_v3InsideTestedPoint));
    qTRegisterAttribute<qCBox3>(a_roMetaClass, 953, "m_b3InsideTestedBox"_qs, qLogicGoOffset(o, o.m_b3InsideTestedBox));
}

bool qCFrustumTestGo::Serialize(qISerializer& s)
{
    return qCGameObject::Serialize(s) && m_v3EyePos.Serialize(s, "") && m_v3QuadPos.Serialize(s, "")
        && m_qQuadRot.Serialize(s, "") && m_v2QuadSize.Serialize(s, "") && m_v3InsideTestedPoint.Serialize(s, "")
        && m_b3InsideTestedBox.Serialize(s, "");
}

void qCFrustumTestGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCMatrix4 m;
    m.SetOrientation(m_qQuadRot);
    // Row 3 holds the position and rows 0 and 1 the rectangle's axes, which are read back below.
    m.SetRow(3, m_v3QuadPos);
    qCPlaneSet oFrustum;
    // Leaving here also skips the tested point and box, since they have no planes to be tested
    // against.
    if (!oFrustum.ComputeFromXYQuad(m_v3EyePos, m, m_v2QuadSize))
        return;
    qCVec3 const T = m_v3QuadPos, X = m.GetRow(0) * m_v2QuadSize.m_fX, Y = m.GetRow(1) * m_v2QuadSize.m_fY;
    // The corners run top left, bottom left, bottom right, top right along the rectangle's own
    // axes.
    qCVec3 const c0 = T - X + Y, c1 = T - X - Y, c2 = T + X - Y, c3 = T + X + Y;
    qCVec3 const M = T * 2.0f - m_v3EyePos;         // the eye mirrored through the centre
    // Each side by its edge, with the set's slot for that edge: the set keeps
    // left, right, top, bottom.
    struct Side
    {
        qCVec3 m_vFrom, m_vTo;
        // The sides go round from c0, where the outline ends, and each ends at the corner where
        // the next begins, so the whole figure is one unbroken polyline.
        unsigned int m_uPlane;
    } const aSides[4] = {{c0, c3, 2}, {c3, c2, 1}, {c2, c1, 3}, {c1, c0, 0}};
    // Five points close the outline and four sides add four points each: 5 + 16 = 21.
    qCVec3 av[21] = {c0, c1, c2, c3, c0};
    unsigned int u = 5;
    for (Side const& r : aSides)
    {
        qCPlane const& p = oFrustum.m_aPlanes[r.m_uPlane];
        // Drops the mirrored eye perpendicularly onto the side's plane. With the eye at (0, 0, 4)
        // and the top edge at y = 1, M is (0, 0, -4), the plane is 4y + z = 4, and q is (0, 32/17,
        // -60/17).
        qCVec3 const q = M - p.m_v3Normal * (p.m_v3Normal.Dot(M) - p.m_fDistance);
        qCVec3 const e = (r.m_vTo - r.m_vFrom) * 0.5f;
        // Centres a copy of the edge on q, then returns to the far corner. The edge lies in the
        // plane, so shifting q along it stays in the plane.
        av[u++] = q - e;
        av[u++] = q;
        av[u++] = q + e;
        av[u++] = r.m_vTo;
    }
    qCImDrawOpt const& roDefault = a_roInfo.m_oDefaultOptions;
    a_roRenderer.DrawLine3d(qCTBuffer<qCVec3 const>(av, 21), roDefault);
    a_roRenderer.DrawSphere(m_v3EyePos, 0.2f, roDefault);
    bool const bOutside = oFrustum.IsPointOutside(m_v3InsideTestedPoint);
    a_roRenderer.DrawSphere(m_v3InsideTestedPoint, 0.1f, qCImDrawOpt(roDefault, bOutside ? qColors::Green : qColors::Red));
    bool const bInside = oFrustum.IsBoxInside(m_b3InsideTestedBox);
    a_roRenderer.DrawAABox(m_b3InsideTestedBox, qCImDrawOpt(roDefault, bInside ? qColors::Green : qColors::Red));
}
