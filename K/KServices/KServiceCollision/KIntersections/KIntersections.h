// The intersection tests of two bounding volumes and the contact set they
// fill. A test answers true on contact and then writes only the low four bits
// of the mask and the fields those bits name; on no contact the set is left
// as it was. The normal always points from volume 1 towards volume 2.
#pragma once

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
