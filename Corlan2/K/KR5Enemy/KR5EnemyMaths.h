// Small helpers the enemy's states and moves share: the frame time, ground-
// plane distances and directions, the finite test and the ground-reached
// test. Inline only.
#pragma once

#include <cmath>
#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKTime.h"

namespace kr5enemy
{
inline float FrameDelta(IKTime* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

inline float GroundDistance(CVector3 const& a_vA, CVector3 const& a_vB)
{
    float const dx = a_vB.x - a_vA.x;
    float const dz = a_vB.z - a_vA.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The unit vector from a_vFrom toward a_vTo on the ground plane; a_vElse when they meet.
inline CVector3 GroundDirection(CVector3 const& a_vFrom, CVector3 const& a_vTo, CVector3 const& a_vElse = CVector3())
{
    float const fLength = GroundDistance(a_vFrom, a_vTo);
    if (!(fLength > 0.0f))
    {
        return a_vElse;
    }
    return CVector3((a_vTo.x - a_vFrom.x) / fLength, 0.0f, (a_vTo.z - a_vFrom.z) / fLength);
}

inline bool Finite(CVector3 const& a_v)
{
    return std::isfinite(a_v.x) && std::isfinite(a_v.y) && std::isfinite(a_v.z);
}

// Contact kinds 1 and 2: the ground is reached.
inline bool GroundReached(int32_t a_i32Contact)
{
    return a_i32Contact == CGroundContactDatasInOut::eStateBelow ||
           a_i32Contact == CGroundContactDatasInOut::eStateDeepBelow;
}
}  // namespace kr5enemy
