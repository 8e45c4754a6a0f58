// The proximity test of CVector3, in line for the callers that ask it per
// object per frame (the detection service's sphere zones): a box test on each
// axis first (x, z, y), then the sphere. NaN is never near.
#pragma once

#include <cmath>

#include "K/KBasic/CVector3.h"

inline bool KProximity(float a_fDx, float a_fDy, float a_fDz, float a_fDistance, float a_fSquared)
{
    if (std::fabs(a_fDx) > a_fDistance || std::fabs(a_fDz) > a_fDistance || std::fabs(a_fDy) > a_fDistance)
    {
        return false;
    }
    return a_fDx * a_fDx + a_fDy * a_fDy + a_fDz * a_fDz <= a_fSquared;
}

// a_vOther within a_fDistance of a_vCentre; a_fSquared is a_fDistance squared.
inline bool KProximity(CVector3 const& a_vCentre, CVector3 const& a_vOther, float a_fDistance, float a_fSquared)
{
    return KProximity(a_vOther.x - a_vCentre.x, a_vOther.y - a_vCentre.y, a_vOther.z - a_vCentre.z, a_fDistance,
                      a_fSquared);
}
