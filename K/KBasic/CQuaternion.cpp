// Quaternion operations: library calls where the library has the operation,
// the engine's own formulas for the matrix, Euler and interpolation forms.
#include "K/KBasic/CQuaternion.h"

#include <cmath>

namespace
{
constexpr float c_fDegToRad = 0.01745329f;
constexpr float c_fRadToDeg = 57.29578f;

// The rotation rows of a quaternion with the given factor (2 for unit ones).
void WriteRotation(LtQuat const& a_q, float s, CMatrix34& a_m)
{
    // The rows are the turned x, y and z axes. For 90 degrees about z, z = w = 0.7071 and s = 2,
    // so right becomes (0, 1, 0) and up becomes (-1, 0, 0).
    float x = a_q.imaginaryPart.x, y = a_q.imaginaryPart.y, z = a_q.imaginaryPart.z, w = a_q.realPart;
    a_m.right = {1.0f - s * (y * y + z * z), s * (x * y + z * w), s * (x * z - y * w)};
    a_m.up = {s * (x * y - z * w), 1.0f - s * (x * x + z * z), s * (y * z + x * w)};
    a_m.at = {s * (x * z + y * w), s * (y * z - x * w), 1.0f - s * (x * x + y * y)};
}

void SetType(CMatrix34& a_m, LwUInt32 a_uType)
{
    // Replaces the type bits only; the other flags of the matrix survive.
    a_m.flags = (a_m.flags & ~lwMATRIXTYPEMASK) | a_uType;
}

// Each product of two components carries the squared length, and this factor divides it out. At
// length 3 the products are 9 times too large and the factor is 2/9. The quaternion must not be
// zero.
float LengthFactor(LtQuat const& a_q)
{
    return 2.0f / LtQuatModulusSquared(&a_q);
}
}  // namespace

void CQuaternion::Add(CQuaternion const& a_qA, CQuaternion const& a_qB)
{
    LtQuatAdd(this, &a_qA, &a_qB);
}

void CQuaternion::Multiply(CQuaternion const& a_qA, CQuaternion const& a_qB)
{
    // The copies let this object be one of the operands, whatever order the library reads and
    // writes in.
    LtQuat qA = a_qA, qB = a_qB;
    LtQuatMultiply(this, &qA, &qB);
}

void CQuaternion::Conjugate(CQuaternion& a_qOut) const
{
    LtQuatConjugate(&a_qOut, this);
}

void CQuaternion::Invert(CQuaternion& a_qOut) const
{
    LtQuat q = *this;
    LtQuatReciprocal(&a_qOut, &q);
}

void CQuaternion::Exp(CQuaternion& a_qOut) const
{
    LtQuat q = *this;
    LtQuatExp(&a_qOut, &q);
}

void CQuaternion::Log(CQuaternion& a_qOut) const
{
    LtQuat q = *this;
    LtQuatLog(&a_qOut, &q);
}

float CQuaternion::Modulus() const
{
    return LtQuatModulus(this);
}

float CQuaternion::ModulusSquared() const
{
    return LtQuatModulusSquared(this);
}

void CQuaternion::QueryRotate(CVector3& a_vAxis, float& a_fDegrees) const
{
    LtQuatQueryRotate(this, &a_vAxis, &a_fDegrees);
}

void CQuaternion::ConvertFromMatrix(CMatrix34 const& a_m)
{
    LtQuatConvertFromMatrix(this, &a_m);
}

void CQuaternion::ConvertFromMatrixUnit(CMatrix34 const& a_m)
{
    LtQuatConvertFromMatrix(this, &a_m);
    // Takes out any drift in length; a result too short to scale becomes the identity.
    Normalize();
}

void CQuaternion::Rotate(CVector3 const& a_vAxis, float a_fDegrees)
{
    LtQuatRotate(this, &a_vAxis, a_fDegrees, 1);
}

// Starts from the current value, so two calls of 90 degrees about z make a half turn. For a fresh
// rotation the quaternion must be the identity first.
void CQuaternion::SetRotation(CVector3 const& a_vAxis, float a_fDegrees)
{
    LtQuatRotate(this, &a_vAxis, a_fDegrees, 1);
}

// Unlike the axis form this replaces the old value. It is the product of the two half-angle
// quaternions written out; the sa * sb term is their cross product, negative for XZ because x
// cross z is -y.
void CQuaternion::SetRotation(float a_fA, float a_fB, ETwoAxis a_eAxes)
{
    float sa = std::sin(a_fA * 0.5f), ca = std::cos(a_fA * 0.5f);
    float sb = std::sin(a_fB * 0.5f), cb = std::cos(a_fB * 0.5f);
    realPart = ca * cb;
    switch (a_eAxes)
    {
    case eTwoAxisXY:
        imaginaryPart = {sa * cb, ca * sb, sa * sb};
        break;
    case eTwoAxisYZ:
        imaginaryPart = {sa * sb, sa * cb, ca * sb};
        break;
    case eTwoAxisXZ:
        imaginaryPart = {sa * cb, -sa * sb, ca * sb};
        break;
    }
}

// (0, 3, 0, 4) has squared length 25 and is scaled by 0.2 to (0, 0.6, 0, 0.8). A NaN length fails
// the comparison and also ends as the identity.
void CQuaternion::Normalize()
{
    float fSquared = LtQuatModulusSquared(this);
    if (fSquared > 0.001f)
    {
        LtQuatScale(this, this, _lwInvSqrt(fSquared));
    }
    else
    {
        *this = CQuaternion();
    }
}

// The fixed factor 2 saves a division but holds only at unit length; other lengths need
// ConvertToMatrix.
void CQuaternion::ConvertToMatrixUnit(CMatrix34& a_m) const
{
    WriteRotation(*this, 2.0f, a_m);
    a_m.pos = {0.0f, 0.0f, 0.0f};
    SetType(a_m, lwMATRIXTYPEORTHONORMAL);
}

void CQuaternion::SetUnitMatrixOrientation(CMatrix34& a_m) const
{
    WriteRotation(*this, 2.0f, a_m);
    SetType(a_m, lwMATRIXTYPEORTHONORMAL);
}

void CQuaternion::ConvertToMatrix(CMatrix34& a_m) const
{
    WriteRotation(*this, LengthFactor(*this), a_m);
    a_m.pos = {0.0f, 0.0f, 0.0f};
    SetType(a_m, lwMATRIXTYPEORTHONORMAL);
}

void CQuaternion::SetMatrixOrientation(CMatrix34& a_m) const
{
    WriteRotation(*this, LengthFactor(*this), a_m);
    SetType(a_m, lwMATRIXTYPEORTHOGONAL);
}

// The product yaw * pitch * roll written out with half angles: a vector is turned about x first,
// then y, then z, the axes staying fixed. QuatToEuler inverts this order, so the two must change
// together.
void CQuaternion::EulerToQuaternion(CVector3 const* a_pDegrees)
{
    float hx = a_pDegrees->x * c_fDegToRad * 0.5f;
    float hy = a_pDegrees->y * c_fDegToRad * 0.5f;
    float hz = a_pDegrees->z * c_fDegToRad * 0.5f;
    float sx = std::sin(hx), cx = std::cos(hx);
    float sy = std::sin(hy), cy = std::cos(hy);
    float sz = std::sin(hz), cz = std::cos(hz);
    imaginaryPart = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz};
    realPart = cx * cy * cz + sx * sy * sz;
}

void CQuaternion::QuatToEuler(CVector3* a_pDegrees) const
{
    float x = imaginaryPart.x, y = imaginaryPart.y, z = imaginaryPart.z, w = realPart;
    // This is minus the sine of the pitch. A pitch of 30 degrees gives g = -0.5.
    float g = 2.0f * (x * z - y * w);
    float fRoll, fPitch, fYaw;
    if (g > -0.9999f && g < 0.9999f)
    {
        // The cosine of the pitch, positive here, so pitch stays between -90 and 90 degrees.
        // Dividing both atan2 arguments by it leaves the angle as it was.
        float X = std::sqrt(1.0f - g * g);
        fPitch = std::atan2(-g, X);
        fRoll = std::atan2((2.0f * y * z + 2.0f * x * w) / X, (1.0f - 2.0f * x * x - 2.0f * y * y) / X);
        fYaw = std::atan2((2.0f * w * z + 2.0f * x * y) / X, (1.0f - 2.0f * y * y - 2.0f * z * z) / X);
    }
    else
    {
        // At a pole yaw and roll turn about the same axis: all of it goes to
        // roll. g near +1 is pitch -90 degrees, g near -1 pitch +90.
        fRoll = std::atan2(2.0f * x * w - 2.0f * y * z, 1.0f - 2.0f * x * x - 2.0f * z * z);
        fYaw = 0.0f;
        fPitch = g > 0.0f ? -90.0f * c_fDegToRad : 90.0f * c_fDegToRad;
    }
    *a_pDegrees = CVector3(fRoll * c_fRadToDeg, fPitch * c_fRadToDeg, fYaw * c_fRadToDeg);
}

void CQuaternion::Slerp(CQuaternion const& a_qA, CQuaternion const& a_qB, float a_fT)
{
    LtQuat qB = a_qB;
    float c = LwV3dDotProduct(&a_qA.imaginaryPart, &qB.imaginaryPart) + a_qA.realPart * qB.realPart;
    // q and -q are the same rotation, so flipping one operand makes the blend take the shorter
    // arc.
    if (c < 0.0f)
    {
        LtQuatNegate(&qB, &qB);
        c = -c;
    }
    float wa, wb;
    // Near c = 1 the sine goes to zero and the division breaks down, so linear weights take over.
    // The bound also keeps acos from seeing a c that rounding pushed above 1.
    if (c < 0.9999f)
    {
        float fTheta = std::acos(c);
        float fSin = std::sin(fTheta);
        wa = std::sin((1.0f - a_fT) * fTheta) / fSin;
        wb = std::sin(a_fT * fTheta) / fSin;
    }
    else
    {
        wa = 1.0f - a_fT;
        wb = a_fT;
    }
    // Works on copies and writes this object last, so it may be one of the inputs.
    LtQuat qA = a_qA;
    LtQuatScale(&qA, &qA, wa);
    LtQuatScale(&qB, &qB, wb);
    LtQuatAdd(this, &qA, &qB);
}
