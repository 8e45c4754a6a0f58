// The squad code's vector maths.
#include "Commun/K/KSquad/KSquadMaths.h"

#include <cmath>

namespace ksquad
{
CVector3 Normalized(CVector3 const& a)
{
    float const fLength = std::sqrt(Dot(a, a));
    // A vector whose squared length comes out as 0 is returned as it is, which avoids dividing by
    // zero.
    return fLength > 0.0f ? Scale(a, 1.0f / fLength) : a;
}
}  // namespace ksquad

float GetYRotationAngle(CVector3 const& a_v)
{
    // acos of a value a hair past 1 would be NaN.
    float const x = a_v.x > 1.0f ? 1.0f : (a_v.x < -1.0f ? -1.0f : a_v.x);
    float const fAngle = std::acos(x);
    // The result lies between 0 and 2*pi: (0, 0, -1) gives 1.571 and (0, 0, 1) gives 6.283 - 1.571
    // = 4.712.
    return a_v.z > 0.0f ? 6.2831855f - fAngle : fAngle;
}

bool RotateVectorTowards(CVector3& a_v, CVector3 const& a_vTarget, float a_fMaxAngle)
{
    using namespace ksquad;
    CVector3 const vAxis = Cross(a_v, a_vTarget);
    if (vAxis.x == 0.0f && vAxis.y == 0.0f && vAxis.z == 0.0f)
    {
        return false;
    }
    // For unit vectors the dot product is the cosine of the angle left, and cosine falls as the
    // angle grows. With a step of 0.5 the limit is 0.878, so a dot of 0.9 lands on the target
    // instead of overshooting it.
    if (Dot(a_v, a_vTarget) >= std::cos(a_fMaxAngle))
    {
        a_v = a_vTarget;
        return true;
    }
    CVector3 const n = Normalized(vAxis);
    // Rotation about n without the term along the axis, which is zero because n is perpendicular
    // to a_v.
    a_v = Add(Scale(a_v, std::cos(a_fMaxAngle)), Scale(Cross(n, a_v), std::sin(a_fMaxAngle)));
    return false;
}

bool RotateVectorAroundYTowards(CVector3& a_v, CVector3 const& a_vTarget, float a_fMaxAngle)
{
    a_v.y = 0.0f;
    a_v = ksquad::Normalized(a_v);
    CVector3 const vTarget(a_vTarget.x, 0.0f, a_vTarget.z);
    return RotateVectorTowards(a_v, vTarget, a_fMaxAngle);
}

void BuildMatrixFromAt(CMatrix34& a_rMatrix, CVector3 const& a_vAt)
{
    using namespace ksquad;
    CVector3 const vCross(a_vAt.z, 0.0f, -a_vAt.x);  // (0, 1, 0) x at
    CVector3 vRight(1.0f, 0.0f, 0.0f);
    CVector3 vUp(0.0f, 0.0f, 1.0f);
    if (vCross.x != 0.0f || vCross.z != 0.0f)
    {
        vRight = Normalized(vCross);
        vUp = Cross(a_vAt, vRight);
    }
    a_rMatrix.at = a_vAt;
    a_rMatrix.right = vRight;
    a_rMatrix.up = vUp;
    a_rMatrix.flags = 0;
}
