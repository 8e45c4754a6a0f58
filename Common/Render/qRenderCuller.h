// Render cullers: per view and frame, whether a bounding shape can be
// skipped. True means "cannot be seen"; false promises nothing. Set up once a
// frame, then const and allocation-free. Main thread only.
#pragma once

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
    bool IsBoxCulled(qCBox3 const& a_roBox) const override { return m_oPlanes.IsBoxOutside(a_roBox); }
    bool IsConeCulled(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength, float a_fAngle) const override
    {
        return m_oPlanes.IsConeOutside(a_vApex, a_vAxis, a_fLength, a_fAngle);
    }
    bool IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const override
    {
        return m_oPlanes.IsSphereOutside(a_vCentre, a_fRadius);
    }

    qCPlaneSet m_oPlanes;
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
