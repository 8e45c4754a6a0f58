// Render cullers: per view and frame, whether a bounding shape can be
// skipped. True means "cannot be seen"; false promises nothing. Set up once a
// frame, then const and allocation-free. Main thread only.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qPlaneSet.h"

class qCFrustum;

class qIRenderCuller
{
public:
    virtual ~qIRenderCuller() = default;
    virtual void Setup(qCMatrix4 const& a_mView, qCFrustum const& a_roFrustum, qCVec3 const& a_vPosition,
                       float a_fNear, float a_fFar) = 0;
    virtual bool IsBoxCulled(qCBox3 const& a_roBox) const = 0;
    virtual bool IsConeCulled(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength, float a_fAngle) const = 0;
    virtual bool IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const = 0;
};

// Outside one plane of the frustum.
class qCFrustumRenderCuller : public qIRenderCuller
{
public:
    void Setup(qCMatrix4 const& a_mView, qCFrustum const& a_roFrustum, qCVec3 const& a_vPosition, float a_fNear,
               float a_fFar) override;   // the six planes
    // The plane set's box test; while m_oPlanes holds what Setup wrote, the
    // six planes side by side from the form Setup made of them: the answer
    // is the same bit for bit (each lane does what one plane alone would).
    bool IsBoxCulled(qCBox3 const& a_roBox) const override;
    bool IsConeCulled(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength, float a_fAngle) const override
    {
        return m_oPlanes.IsConeOutside(a_vApex, a_vAxis, a_fLength, a_fAngle);
    }
    bool IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const override
    {
        return m_oPlanes.IsSphereOutside(a_vCentre, a_fRadius);
    }

    qCPlaneSet m_oPlanes;

private:
    // Planes 0-3 and 4-5 (with two lanes that never cull) one row per normal
    // component and one for the distances, and per component whether the
    // box's minimum is the corner tested; with the planes they were made of,
    // which m_oPlanes must still equal bit for bit.
    struct qSLanes
    {
        alignas(16) float m_aafNormal[2][3][4];
        alignas(16) float m_aafDistance[2][4];
        alignas(16) uint32_t m_aauUseMin[2][3][4];
        qCPlane m_aPlanes[6];
        bool m_bSet = false;
    };
    qSLanes m_oLanes;
};

struct qCRenderCullerSetupParam
{
    qCMatrix4 const* m_pView = nullptr;
    qCFrustum const* m_pFrustum = nullptr;
    qCVec3 m_vPosition;
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
};

// The frustum first, then each occlusion set in order: a shape wholly inside
// one of them is hidden behind its occluder. A set without planes hides
// nothing (an empty plane set would contain everything).
class qCPlanesetsRenderCuller : public qIRenderCuller
{
public:
    void Setup(qCMatrix4 const& a_mView, qCFrustum const& a_roFrustum, qCVec3 const& a_vPosition, float a_fNear,
               float a_fFar) override;   // the frustum, then the callback rebuilds the occlusion sets
    bool IsBoxCulled(qCBox3 const& a_roBox) const override;
    bool IsConeCulled(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength, float a_fAngle) const override;
    bool IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const override;

    qCPlaneSet m_oFrustumPlanes;
    qCTVector<qCPlaneSet> m_vOcclusionSets;
    qCTCall1<qCRenderCullerSetupParam const&> m_oSetupCallback;
};

// Limited to a sphere set by the owner; touching shapes are kept.
class qCSphereRenderCuller : public qIRenderCuller
{
public:
    void Setup(qCMatrix4 const&, qCFrustum const&, qCVec3 const&, float, float) override {}
    bool IsBoxCulled(qCBox3 const& a_roBox) const override;
    bool IsConeCulled(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength, float a_fAngle) const override;
    bool IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const override;

    qCVec3 m_vCentre = qCVec3(0.0f, 0.0f, 0.0f);
    float m_fRadius = 0.0f;
};

// Limited to a cone set by the owner; a cone is never culled.
class qCConeRenderCuller : public qIRenderCuller
{
public:
    void Setup(qCMatrix4 const&, qCFrustum const&, qCVec3 const&, float, float) override {}
    bool IsBoxCulled(qCBox3 const& a_roBox) const override;
    bool IsConeCulled(qCVec3 const&, qCVec3 const&, float, float) const override { return false; }
    bool IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const override;

    qCVec3 m_vApex = qCVec3(0.0f, 0.0f, 0.0f);
    qCVec3 m_vAxis = qCVec3(0.0f, 0.0f, 0.0f);
    float m_fLength = 0.0f;
    float m_fAngle = 0.0f;
};
