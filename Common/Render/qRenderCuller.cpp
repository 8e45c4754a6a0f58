/*
 * Answers, for boxes, cones and spheres, whether a shape can be skipped. The frustum culler copies
 * the planes in Setup and also lays them out in lanes, so that its box test compares them four at
 * a time; when the planes no longer match that layout it falls back on the plane set's own test.
 * The plane-sets culler tests the frustum and then the occlusion sets that its callback fills
 * during Setup. The sphere and cone cullers read their own fields at each query and need no Setup.
 */
#include "Common/Render/qRenderCuller.h"

#include <limits>

#include "Common/Math/qGeometry.h"
#include "Common/Math/qPlane.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void qCFrustumRenderCuller::Setup(qCMatrix4 const&, qCFrustum const& a_roFrustum, qCVec3 const&, float, float)
{
    for (unsigned int i = 0; i < 6; ++i)
        m_oPlanes.m_aPlanes[i] = a_roFrustum.m_aPlanes[i];
    m_oPlanes.m_uCount = 6;
    for (unsigned int i = 0; i < 8; ++i)
    {
        // Plane 5 lands in group 1, lane 1; indices 6 and 7 fill the two remaining lanes of that
        // group.
        unsigned int const uGroup = i / 4, uLane = i % 4;
        qCPlane const oPlane = i < 6 ? m_oPlanes.m_aPlanes[i] : qCPlane();
        float const afNormal[3] = {oPlane.m_v3Normal.m_fX, oPlane.m_v3Normal.m_fY, oPlane.m_v3Normal.m_fZ};
        for (unsigned int uAxis = 0; uAxis < 3; ++uAxis)
        {
            // Stored by component and not by plane, so one load fetches the same component of four
            // planes.
            m_oLanes.m_aafNormal[uGroup][uAxis][uLane] = afNormal[uAxis];
            // Normals point outwards, so the corner with the smallest dot product takes the
            // minimum where the component is positive. For the normal (0.6, -0.8, 0) it is min x,
            // max y, min z.
            m_oLanes.m_aauUseMin[uGroup][uAxis][uLane] = afNormal[uAxis] >= 0.0f ? ~0u : 0u;   // NaN: the maximum
        }
        // A NaN distance: no dot product is above it, so the lane never culls.
        m_oLanes.m_aafDistance[uGroup][uLane] = i < 6 ? oPlane.m_fDistance : std::numeric_limits<float>::quiet_NaN();
        // The planes are kept as they were when the lanes were made; the box test compares against
        // them.
        if (i < 6)
            m_oLanes.m_aPlanes[i] = oPlane;
    }
    // Until this is set the lane arrays hold no values, and the box test must not read them.
    m_oLanes.m_bSet = true;
}

bool qCFrustumRenderCuller::IsBoxCulled(qCBox3 const& a_roBox) const
{
#if defined(__SSE2__)
    static_assert(sizeof(qCPlane) == 4 * sizeof(float), "a plane compares as one register");
    // Planes written since Setup (or none set up): the plane set's own test.
    __m128i vSame = _mm_set1_epi32(-1);
    // Compared as integers, bit by bit: a NaN component then equals itself, and a change from 0 to
    // -0 counts as a change.
    for (unsigned int i = 0; i < 6; ++i)
    {
        __m128i const vNow = _mm_loadu_si128(reinterpret_cast<__m128i const*>(&m_oPlanes.m_aPlanes[i]));
        __m128i const vMade = _mm_loadu_si128(reinterpret_cast<__m128i const*>(&m_oLanes.m_aPlanes[i]));
        vSame = _mm_and_si128(vSame, _mm_cmpeq_epi32(vNow, vMade));
    }
    // All sixteen byte bits set means that the six planes are unchanged. The count is checked too,
    // as it can be altered without touching a plane.
    if (!m_oLanes.m_bSet || m_oPlanes.m_uCount != 6 || _mm_movemask_epi8(vSame) != 0xFFFF)
        return m_oPlanes.IsBoxOutside(a_roBox);
    // Per lane: the corner nearest the plane's negative side, its dot
    // product summed x, y, then z as Dot does, above the distance.
    float const* const pfMin = &a_roBox.m_v3Min.m_fX;
    float const* const pfMax = &a_roBox.m_v3Max.m_fX;
    __m128 avMin[3], avMax[3];
    for (unsigned int uAxis = 0; uAxis < 3; ++uAxis)
    {
        avMin[uAxis] = _mm_set1_ps(pfMin[uAxis]);
        avMax[uAxis] = _mm_set1_ps(pfMax[uAxis]);
    }
    int aiOutside[2];
    for (unsigned int uGroup = 0; uGroup < 2; ++uGroup)
    {
        __m128 vDot = _mm_setzero_ps();
        for (unsigned int uAxis = 0; uAxis < 3; ++uAxis)
        {
            // The masks are all ones or all zeros per lane, so the and/andnot pair picks the
            // minimum or the maximum without a branch.
            __m128 const vUseMin = _mm_load_ps(reinterpret_cast<float const*>(m_oLanes.m_aauUseMin[uGroup][uAxis]));
            __m128 const vCorner = _mm_or_ps(_mm_and_ps(vUseMin, avMin[uAxis]), _mm_andnot_ps(vUseMin, avMax[uAxis]));
            __m128 const vTerm = _mm_mul_ps(_mm_load_ps(m_oLanes.m_aafNormal[uGroup][uAxis]), vCorner);
            vDot = uAxis == 0 ? vTerm : _mm_add_ps(vDot, vTerm);
        }
        // Strictly greater: a box that touches a plane is kept, and a NaN compares false and culls
        // nothing. With the plane x = 1, a box whose minimum x is 1.5 sets its lane's bit, and one
        // bit is enough.
        aiOutside[uGroup] = _mm_movemask_ps(_mm_cmpgt_ps(vDot, _mm_load_ps(m_oLanes.m_aafDistance[uGroup])));
    }
    return (aiOutside[0] | aiOutside[1]) != 0;
#else
    return m_oPlanes.IsBoxOutside(a_roBox);
#endif
}

void qCPlanesetsRenderCuller::Setup(qCMatrix4 const& a_mView, qCFrustum const& a_roFrustum, qCVec3 const& a_vPosition,
                                    float a_fNear, float a_fFar)
{
    for (unsigned int i = 0; i < 6; ++i)
        m_oFrustumPlanes.m_aPlanes[i] = a_roFrustum.m_aPlanes[i];
    m_oFrustumPlanes.m_uCount = 6;
    // Without a callback the occlusion sets stay as they are; only the frustum planes are renewed.
    if (!m_oSetupCallback.IsSet())
        return;
    qCRenderCullerSetupParam oParam;
    // Pointers to the arguments, so the callback may use them only during the call, unless the
    // caller keeps the matrix and frustum alive.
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
    // A shape has to be wholly inside a single set. One that is covered only by two sets together
    // is kept.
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
    // Here the culler's own sphere is tested against the given cone; the cone culler below does
    // the reverse.
    return !qGeometry::SphereIntersectsCone(m_vCentre, m_fRadius, a_vApex, a_vAxis, a_fLength, a_fAngle);
}

bool qCSphereRenderCuller::IsSphereCulled(qCVec3 const& a_vCentre, float a_fRadius) const
{
    // Squares are compared to save the root. Two radii of 1 at distance 2 give 4 < 4, so touching
    // is kept; with 0.99 it is 3.9601 < 4 and the sphere is culled.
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
