#include "Common/Render/qRenderCuller.h"

#include "Common/Math/qGeometry.h"
#include "Common/Math/qPlane.h"

void qCFrustumRenderCuller::Setup(qCMatrix4 const&, qCFrustum const& a_roFrustum, qCVec3 const&, float, float)
{
    for (unsigned int i = 0; i < 6; ++i)
        m_oPlanes.m_aPlanes[i] = a_roFrustum.m_aPlanes[i];
    m_oPlanes.m_uCount = 6;
}

void qCPlanesetsRenderCuller::Setup(qCMatrix4 const& a_mView, qCFrustum const& a_roFrustum, qCVec3 const& a_vPosition,
                                    float a_fNear, float a_fFar)
{
    for (unsigned int i = 0; i < 6; ++i)
        m_oFrustumPlanes.m_aPlanes[i] = a_roFrustum.m_aPlanes[i];
    m_oFrustumPlanes.m_uCount = 6;
    if (!m_oSetupCallback.IsSet())
        return;
    qCRenderCullerSetupParam oParam;
    oParam.m_pView = &a_mView;
    oParam.m_pFrustum = &a_roFrustum;
    oParam.m_vPosition = a_vPosition;
    oParam.m_fNear = a_fNear;
    oParam.m_fFar = a_fFar;
    m_oSetupCallback.Call(oParam);
}

bool qCPlanesetsRenderCuller::IsBoxCulled(qCBox3 const& a_roBox) const
{
    if (m_oFrustumPlanes.IsBoxOutside(a_roBox))
        return true;
    for (unsigned int i = 0; i < m_vOcclusionSets.GetLength(); ++i)
        if (m_vOcclusionSets[i].m_uCount != 0 && m_vOcclusionSets[i].IsBoxInside(a_roBox))
            return true;
    return false;
}

bool qCPlanesetsRenderCuller::IsConeCulled(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength,
                                           float a_fAngle) const
{
    if (m_oFrustumPlanes.IsConeOutside(a_vApex, a_vAxis, a_fLength, a_fAngle))
        return true;
    for (unsigned int i = 0; i < m_vOcclusionSets.GetLength(); ++i)
        if (m_vOcclusionSets[i].m_uCount != 0 && m_vOcclusionSets[i].IsConeInside(a_vApex, a_vAxis, a_fLength, a_fAngle))
            return true;
    return false;
}

bool qCPlanesetsRenderCuller::IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const
{
    if (m_oFrustumPlanes.IsSphereOutside(a_vCentre, a_fRadius))
        return true;
    for (unsigned int i = 0; i < m_vOcclusionSets.GetLength(); ++i)
        if (m_vOcclusionSets[i].m_uCount != 0 && m_vOcclusionSets[i].IsSphereInside(a_vCentre, a_fRadius))
            return true;
    return false;
}

bool qCSphereRenderCuller::IsBoxCulled(qCBox3 const& a_roBox) const
{
    return !qGeometry::AABoxIntersectsSphere(a_roBox.m_v3Min, a_roBox.m_v3Max, m_vCentre, m_fRadius);
}

bool qCSphereRenderCuller::IsConeCulled(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength,
                                        float a_fAngle) const
{
    return !qGeometry::SphereIntersectsCone(m_vCentre, m_fRadius, a_vApex, a_vAxis, a_fLength, a_fAngle);
}

bool qCSphereRenderCuller::IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const
{
    float const fReach = a_fRadius + m_fRadius;
    return fReach * fReach < (a_vCentre - m_vCentre).GetSquareNorm();
}

bool qCConeRenderCuller::IsBoxCulled(qCBox3 const& a_roBox) const
{
    return !qGeometry::AABoxIntersectsCone(a_roBox.m_v3Min, a_roBox.m_v3Max, m_vApex, m_vAxis, m_fLength, m_fAngle);
}

bool qCConeRenderCuller::IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const
{
    return !qGeometry::SphereIntersectsCone(a_vCentre, a_fRadius, m_vApex, m_vAxis, m_fLength, m_fAngle);
}
