// The simple bounding shapes of culling, triggers, picking and editor handles:
// sphere, cone, vertical cylinder, pyramid, and the arcs of the angle handle.
// Plain values; the sphere, cone and cylinder are reflected so that game
// objects can carry them.
#pragma once

#include "Common/Math/qOBox3.h"
#include "Common/Math/qPlane.h"

class qCImDrawOpt;
class qCImRenderer;

class qCSphere
{
public:
    qDECLARE_CLASS(qCSphere, qCNullClass, 1882830)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    // Centre, radius and squared radius: a load takes the stored squared radius.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCVec3 m_v3Center;
    float m_fRadius = 0.0f;
    float m_fSquareRadius = 0.0f;   // kept equal to the radius squared by every setter

    constexpr qCSphere() = default;
    qCSphere(qCVec3 const& a_vCenter, float a_fRadius) : m_v3Center(a_vCenter) { SetRadius(a_fRadius); }

    float GetRadius() const { return m_fRadius; }
    void SetRadius(float a_fRadius)
    {
        m_fRadius = a_fRadius;
        m_fSquareRadius = a_fRadius * a_fRadius;
    }
    void SetContains(qCVec3 const& a_a, qCVec3 const& a_b);     // a and b ends of a diameter
    // Through the apex and the base rim. Note: the angle before the height.
    void SetContainsCone(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHalfAngle, float a_fHeight);
    // Uniform in volume, from the C library's rand() (as qCFloatInterval).
    qCVec3 ComputeRandomPoint() const;
    // At the centre moved along the frame's own axes.
    void ImDraw(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer, qCImDrawOpt const& a_roOptions) const;
};

class qCCone
{
public:
    qDECLARE_CLASS(qCCone, qCNullClass, 931)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCVec3 m_v3Apex;
    qCVec3 m_v3At;                  // from the apex into the cone; unit through Ui_SetAt
    float m_fHeight = 0.0f;         // apex to base along the axis
    float m_fHalfAngle = 0.0f;      // radians

    qCVec3 Ui_GetAt() const { return m_v3At; }
    void Ui_SetAt(qCVec3 const& a_v);   // too short a vector (|v|^2 <= 3e-6) keeps the axis
};

class qCCylinder
{
public:
    qDECLARE_CLASS(qCCylinder, qCNullClass, 887)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCVec3 m_v3Center;              // on the vertical axis
    float m_fRadius = 0.0f;
    float m_fTop = 0.0f;            // Y offsets of the caps from the centre
    float m_fBottom = 0.0f;

    bool Contains(qCVec3 const& a_p) const;                          // bounds included
    bool ContainsSphere(qCVec3 const& a_vCentre, float a_fRadius) const;
    void ImDraw(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer, qCImDrawOpt const& a_roOptions) const;
};

class qCPyramid
{
public:
    qCVec3 m_av3Points[5];          // apex, then the four base corners
    qCPlane m_aPlanes[4];           // the sides, no base

    // The base corners are ordered so that the side normals point inward.
    qCPyramid(qCVec3 const& a_vApex, qCVec3 const& a_b1, qCVec3 const& a_b2, qCVec3 const& a_b3, qCVec3 const& a_b4);

    bool Intersects(qCBox3 const& a_b) const;
    bool Intersects(qCOBox3 const& a_b) const;   // through its world bounds
};

class qCArc
{
public:
    float m_fRadius = 0.0f;
    float m_fStartAngle = 0.0f;     // radians
    float m_fEndAngle = 0.0f;

    constexpr qCArc() = default;
    constexpr qCArc(float a_fRadius, float a_fStartAngle, float a_fEndAngle)
        : m_fRadius(a_fRadius), m_fStartAngle(a_fStartAngle), m_fEndAngle(a_fEndAngle)
    {
    }
};

class qCOArc3 : public qCArc
{
public:
    qCVec3 m_v3Center;
    qCVec3 m_v3SineAxis;            // the direction of angle pi/2
    qCVec3 m_v3CosineAxis;          // the direction of angle 0

    qCOArc3(qCVec3 const& a_vCenter, qCVec3 const& a_vCosineAxis, qCVec3 const& a_vSineAxis, float a_fRadius,
            float a_fStartAngle, float a_fEndAngle)
        : qCArc(a_fRadius, a_fStartAngle, a_fEndAngle), m_v3Center(a_vCenter), m_v3SineAxis(a_vSineAxis),
          m_v3CosineAxis(a_vCosineAxis)
    {
    }

    qCVec3 ComputePoint(float a_fT) const { return ComputePoint(a_fT, 1.0f); }       // t from start (0) to end (1)
    qCVec3 ComputePoint(float a_fT, float a_fRadiusScale) const;
};
