// Vector queries; square roots come from the scene library's tables, so the
// library must be started.
#include "K/KBasic/CVector3.h"

#include <cmath>

#include "K/KBasic/KProximity.h"

namespace
{
constexpr float c_fPiVector3 = 3.1415927f;
constexpr float c_fTwoPiVector3 = 6.2831855f;

// Angle of (u, v) from +u towards +v.
float PlaneAngle(float a_fU, float a_fV, bool a_bAllZero)
{
    // Only a vector that is zero on all three axes stops here. One lying along the queried axis
    // goes on with u = 0 and gets acos(0), pi/2: (0, 5, 0) around y.
    if (a_bAllZero)
    {
        return 0.0f;
    }
    float fSquared = a_fU * a_fU + a_fV * a_fV;
    if (fSquared != 0.0f)
    {
        float fInv = _lwInvSqrt(fSquared);
        a_fU *= fInv;
        a_fV *= fInv;
    }
    // Rounding in the inverse square root can leave u slightly past 1 or -1, where acos would give
    // NaN; both ends are answered directly.
    if (a_fU >= 1.0f)
    {
        return 0.0f;
    }
    if (a_fU <= -1.0f)
    {
        return c_fPiVector3;
    }
    float fAngle = std::acos(a_fU);
    // acos covers only 0 to pi, so the sign of v picks the half: u = 1, v = -1 gives pi/4, turned
    // into 7 pi/4.
    return a_fV < 0.0f ? c_fTwoPiVector3 - fAngle : fAngle;
}
}  // namespace

bool CVector3::GetProximityTo(CVector3 const& a_vOther, float a_fDistance) const
{
    return GetProximityTo(a_vOther, a_fDistance, a_fDistance * a_fDistance);
}

bool CVector3::GetProximityTo(CVector3 const& a_vOther, float a_fDistance, float a_fSquaredDistance) const
{
    return KProximity(*this, a_vOther, a_fDistance, a_fSquaredDistance);
}

bool CVector3::Get2DProximityTo(CVector3 const& a_vOther, float a_fDistance) const
{
    return Get2DProximityTo(a_vOther, a_fDistance, a_fDistance * a_fDistance);
}

bool CVector3::Get2DProximityTo(CVector3 const& a_vOther, float a_fDistance, float a_fSquaredDistance) const
{
    // A y difference of 0 reduces the sphere to a circle in the x-z plane.
    return KProximity(a_vOther.x - x, 0.0f, a_vOther.z - z, a_fDistance, a_fSquaredDistance);
}

void CVector3::NormalizedCrossProduct(CVector3 const& a_vA, CVector3 const& a_vB)
{
    // The library's inverse square root of 0 is 0: a zero product stays zero.
    LwV3d vCross;
    // The product goes to a local first, so this vector may itself be one of the operands.
    LwV3dCrossProduct(&vCross, &a_vA, &a_vB);
    _lwV3dNormalize(this, &vCross);
}

float CVector3::GetAngleAroundXAxis() const
{
    return PlaneAngle(y, z, x == 0.0f && y == 0.0f && z == 0.0f);
}

float CVector3::GetAngleAroundYAxis() const
{
    return PlaneAngle(x, z, x == 0.0f && y == 0.0f && z == 0.0f);
}

float CVector3::GetAngleAroundYAxisFromZ() const
{
    // z takes the role of u, so +z is angle 0 and +x is pi/2.
    return PlaneAngle(z, x, x == 0.0f && y == 0.0f && z == 0.0f);
}

float CVector3::GetAngleAroundZAxis() const
{
    return PlaneAngle(x, y, x == 0.0f && y == 0.0f && z == 0.0f);
}
