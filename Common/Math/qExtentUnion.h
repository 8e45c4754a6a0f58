// qCExtentUnion: a local volume centred on a frame's origin, one of a box
// (strict bounds), a sphere, a Y cylinder or a +Y cone (inclusive bounds),
// for containment, clamping, penetration, rays, random points, bounds,
// storage and debug drawing. Points are local unless a matrix is passed. A
// kind outside the four behaves as a box and is stored as it is.
#pragma once

#include "Common/Math/qBox3.h"

class qCImDrawOpt;
class qCImRenderer;
class qCRandom;

struct qSExtent
{
    enum EType : int32_t
    {
        Box = 0,
        Sphere = 1,
        Cylinder = 2,
        Cone = 3,
    };
    static qCTStr<char> GetLabel(unsigned int a_uKind);   // "Box", "Sphere", "Cylinder", "Cone"; empty past them
};

class qCExtentUnion
{
public:
    qDECLARE_CLASS(qCExtentUnion, qCNullClass, 8330)

    // Every value side by side; only the current kind's are used.
    qCVec3 m_v3BoxHalfSize;
    float m_fSphereRadius = 0.0f;
    float m_fCylinderRadius = 0.0f;
    float m_fCylinderHalfHeight = 0.0f;
    float m_fConeHalfAngle = 0.0f;                      // radians
    float m_fConeHalfHeight = 0.0f;                     // h: apex at (0, -h, 0), base at +h
    qSExtent::EType m_eKind = qSExtent::Box;

    qCExtentUnion() : m_v3BoxHalfSize(1.0f, 1.0f, 1.0f) {}
    explicit qCExtentUnion(qCVec3 const& a_vHalfSize) : m_v3BoxHalfSize(a_vHalfSize) {}
    explicit qCExtentUnion(float a_fRadius) : m_fSphereRadius(a_fRadius), m_eKind(qSExtent::Sphere) {}
    qCExtentUnion(float a_fRadius, float a_fHalfHeight)
        : m_fCylinderRadius(a_fRadius), m_fCylinderHalfHeight(a_fHalfHeight), m_eKind(qSExtent::Cylinder)
    {
    }

    // Each sets the kind and that kind's values, leaving the others.
    void SetBox(qCVec3 const& a_vHalfSize);
    void SetSphere(float a_fRadius);
    void SetCylinder(float a_fRadius, float a_fHalfHeight);
    void SetCone(float a_fHalfAngle, float a_fHalfHeight);

    float GetHalfHeight() const;
    float GetConeBaseRadius() const;                    // 2h tan(half angle)

    bool ContainsPoint(qCVec3 const& a_p) const;
    // Sizes grown by the margin: radii clamped at 0, half heights and box half sizes not.
    bool ContainsPoint(qCVec3 const& a_p, float a_fMargin) const;
    bool ContainsPoint(qCVec3 const& a_vWorld, qCMatrix4 const& a_m) const;   // an orthonormal frame
    // The nearest point of the volume; a cone leaves the output as it is.
    void ClampPoint(qCVec3& a_rOut, qCVec3 const& a_p) const;
    void ClampPoint(qCVec3& a_rOut, qCVec3 const& a_p, float a_fMargin) const;   // every size clamped at 0
    float ComputePenetration(qCVec3 const& a_p) const;  // positive inside
    float ComputePenetrationAndNormal(qCVec3 const& a_p, qCVec3& a_rNormal) const;   // the nearest face's outward normal
    // The box by its slabs; the other kinds as the sphere bounding them (the
    // sphere's own radius; the local box of a cylinder or a cone), the hit the
    // crossing nearer to the start. The hit is written only when asked for.
    bool IntersectsRay(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCVec3* a_pHit) const;
    // Spheres and cylinders draw their angles in [-pi/2, pi/2], so their points
    // lie in the half z >= 0; a cone leaves the output as it is and draws nothing.
    void ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom) const;
    void ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom, float a_fMargin) const;
    void Inflate(float a_fMargin);                      // sizes clamped at 0; a cone is left as it is
    void ComputeBounding(qCBox3& a_rBox) const;
    void ExtendBounding(qCBox3& a_rBox) const;
    void ExtendBounding(qCBox3& a_rBox, qCMatrix4 const& a_m) const;
    void Scale(qCVec3 const& a_vScale);

    // A layout number (1; read from object files of format 1.6 on, older ones
    // are layout 0), the kind, then its values under their keys. Layout 0's
    // values load as their absolute values. A failed load leaves it unchanged.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    void DebugDraw(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions, bool a_b3d) const;
    // A flat outline on the frame's XZ plane.
    void DebugDraw2d(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const;
    void DebugDraw3d(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const;

private:
    void _LocalBounds(qCVec3& a_rMin, qCVec3& a_rMax) const;
};
