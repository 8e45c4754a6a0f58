// Lane operations of the portable SIMD layer that are not constants.
#include "Common/Simd/qSimd.h"

#include <cmath>

qSoftSimd::qC4Float qSoftSimd::Normalize(qC4Float const& a_v)
{
    float const inv = 1.0f / std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
    return {a_v.x * inv, a_v.y * inv, a_v.z * inv, a_v.w};
}
