// The intersection tests of two bounding volumes and the contact set they
// fill. A test answers true on contact and then writes only the low four bits
// of the mask and the fields those bits name; on no contact the set is left
// as it was. The normal always points from volume 1 towards volume 2.
#pragma once

#include <cmath>
#include <cstdint>

#include "K/KBasic/CVector3.h"

class IKBoundingVolume;

class CContactSet
{
public:
    enum EMask : uint32_t
    {
        eMaskContactTime = 1,
        eMaskInterpenetration = 2,
        eMaskNormal = 4,
        eMaskContactPoint = 8,
        eMaskAll = 15,
    };

    uint32_t m_ui32Mask = 0;
    float m_fUDeltaTime = 0.0f;        // fraction of the frame's relative move, -1e-6 to 1.000001
    float m_fdInterpenetration = 0.0f; // overlap depth as each test defines it
    CVector3 m_v3Normale12;            // unit, from volume 1 towards volume 2
    CVector3 m_v3WorldContactPoint;
};

// The service owns 200 sets: 0 to 99 for the pairs, 100 to 199 for the
// projectiles; 201 names no set.
inline constexpr unsigned c_uContactSetCount = 200;
inline constexpr unsigned c_uPairContactSetCount = 100;
inline constexpr uint8_t c_ui8NoContactSet = 201;

// The first of the service's contact sets (null while no service runs).
extern CContactSet* g_aContactSet;

using TIntersectionTest = bool (*)(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pContactSet);

inline constexpr int c_iBoundingKindCount = 6;

// The test of each pair of kinds, indexed [kind of volume 1][kind of volume 2].
extern TIntersectionTest const g_aIntersectionTests[c_iBoundingKindCount][c_iBoundingKindCount];
void FillIntersectionTests(TIntersectionTest (&a_aTable)[c_iBoundingKindCount][c_iBoundingKindCount]);

// Where a test takes a volume's centre: its frame's world position.
CVector3 GetBoundingVolumeCentre(IKBoundingVolume const* a_pBV);

// The overlap of two spheres whose centres lie a_fD apart along a_vS (from
// A), a_fR their summed radii: depth, normal from A (none for one centre)
// and the point halfway through the overlap.
inline void SetSphereOverlap(CVector3 const& a_vA, CVector3 const& a_vS, float a_fRA, float a_fR, float a_fD,
                             CContactSet* a_pCS)
{
    uint32_t const u32Kept = a_pCS->m_ui32Mask & ~uint32_t(CContactSet::eMaskAll);
    if (a_fD > 0.0f)
    {
        a_pCS->m_ui32Mask =
            u32Kept | CContactSet::eMaskInterpenetration | CContactSet::eMaskNormal | CContactSet::eMaskContactPoint;
        float const fInverse = 1.0f / a_fD;
        a_pCS->m_v3Normale12 = CVector3(a_vS.x * fInverse, a_vS.y * fInverse, a_vS.z * fInverse);
        a_pCS->m_fdInterpenetration = a_fR - a_fD;
        float const fAlong = a_fRA - (a_fR - a_fD) * 0.5f;
        a_pCS->m_v3WorldContactPoint = CVector3(a_vA.x + a_pCS->m_v3Normale12.x * fAlong,
                                                a_vA.y + a_pCS->m_v3Normale12.y * fAlong,
                                                a_vA.z + a_pCS->m_v3Normale12.z * fAlong);
    }
    else
    {
        // Same centres: no direction to give.
        a_pCS->m_ui32Mask = u32Kept | CContactSet::eMaskInterpenetration | CContactSet::eMaskContactPoint;
        a_pCS->m_fdInterpenetration = a_fR;
        a_pCS->m_v3WorldContactPoint = a_vA;
    }
}

// The static sphere test on centres already read. The projectile pass reads
// each target's centre once a pass, not once a projectile; the volume test
// below is this on the volumes' centres.
inline bool FindSphere_Sphere_StaticIntersectionAt(CVector3 const& a_vA, float a_fRA, CVector3 const& a_vB, float a_fRB,
                                                   CContactSet* a_pCS)
{
    CVector3 const vS(a_vB.x - a_vA.x, a_vB.y - a_vA.y, a_vB.z - a_vA.z);
    float const fR = a_fRA + a_fRB;
    if (!(std::fabs(vS.x) <= fR && std::fabs(vS.z) <= fR && std::fabs(vS.y) <= fR))
    {
        return false;
    }
    float const fD2 = vS.x * vS.x + vS.y * vS.y + vS.z * vS.z;
    if (fD2 > fR * fR)
    {
        return false;
    }
    float const fD = std::sqrt(fD2);
    if (fD == fR)
    {
        return false;  // touching is no contact
    }
    SetSphereOverlap(a_vA, vS, a_fRA, fR, fD, a_pCS);
    return true;
}

// Static tests: the volumes where their frames stand now.
bool FindSphere_Sphere_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindOBB_Sphere_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindAABB_Sphere_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindAACylinder_Sphere_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindAACylinder_AACylinder_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                  CContactSet* a_pCS);
bool FindAABB_AABB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindOBB_OBB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindOBB_AABB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);

// Forecast tests: moving volumes swept over the frame.
bool FindStaticSphere_DynamicSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                         CContactSet* a_pCS);
bool FindDynamicSphere_DynamicSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                          CContactSet* a_pCS);
bool FindStaticAABB_DynamicSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                       CContactSet* a_pCS);
bool FindStaticOBB_DynamicSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                      CContactSet* a_pCS);
bool FindStaticAABB_DynamicAABB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                     CContactSet* a_pCS);
bool FindDynamicAABB_DynamicAABB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                      CContactSet* a_pCS);

// Swapped forms: the reversed test with the volumes exchanged, the normal
// negated on contact and every other field kept.
bool FindSphere_OBB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindSphere_AABB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindSphere_AACylinder_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindAABB_OBB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS);
bool FindDynamicSphere_StaticSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                         CContactSet* a_pCS);
bool FindDynamicSphere_StaticOBB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                      CContactSet* a_pCS);
bool FindDynamicSphere_StaticAABB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                       CContactSet* a_pCS);
bool FindDynamicAABB_StaticAABB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                     CContactSet* a_pCS);
