// Test objects that show in the debug drawing what the geometry functions
// answer for shapes placed in a level: whether a sphere meets a cone (with the
// cone's bounds), and a frustum built from an eye through a rectangle with a
// point and a box tested against it. Immaterial; they only draw.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qShapes.h"
#include "Common/Math/qVec2.h"

class qCGeomtryIntersectTestGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCGeomtryIntersectTestGo, qIImmaterialGo, 941)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCGeomtryIntersectTestGo();                     // cone from (1, 0, 0) along +Z, unit sphere at (-1, 0, 0)
    unsigned int GetClassId() const override { return c_uClassId; }
    // The object part, cone, sphere, then the switches; minor 0 lacks the box switch.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Cone and sphere lit when they meet, dark otherwise; bounds in white on request.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    qCCone m_oCone1;
    bool m_bDisplayBoundingSphere1 = false;
    bool m_bDisplayBoundingAABox1 = false;
    qCSphere m_oSphere2;
    bool m_bDisplayBoundingSphere2 = false;
};

class qCFrustumTestGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCFrustumTestGo, qIImmaterialGo, 947)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;     // the object part, then the six values in order
    // Nothing when the rectangle gives no frustum; else the outline with a copy
    // of each side's edge in its plane, the eye, the point (green: outside)
    // and the box (green: wholly inside).
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    qCVec3 m_v3EyePos{1.0f, 1.0f, 1.0f};
    qCVec3 m_v3QuadPos;
    qCQuaternion m_qQuadRot = qCQuaternion::Identity;
    qCVec2 m_v2QuadSize{1.0f, 1.0f};               // half sizes along the rectangle's X and Y axes
    qCVec3 m_v3InsideTestedPoint{-1.0f, -1.0f, -1.0f};
    qCBox3 m_b3InsideTestedBox{qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f)};
};
