// The game engine's quaternion: the scene library's LtQuat (x, y, z, w) with
// the engine's rotations and conversions. Axis-angle and Euler values are in
// degrees (Euler: x roll, y pitch, z yaw); the two-angle rotation takes radians.
#pragma once

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CVector3.h"
#include "SceneLib/tool/anim/LtQuat.h"

enum ETwoAxis : int
{
    eTwoAxisXY = 0,  // a about x, then b about y
    eTwoAxisYZ = 1,  // a about y, then b about z
    eTwoAxisXZ = 2,  // a about x, then b about z
};

struct CQuaternion : LtQuat
{
    constexpr CQuaternion() : LtQuat{{0.0f, 0.0f, 0.0f}, 1.0f} {}
    constexpr CQuaternion(float a_fX, float a_fY, float a_fZ, float a_fW) : LtQuat{{a_fX, a_fY, a_fZ}, a_fW} {}
    constexpr CQuaternion(LtQuat const& a_q) : LtQuat(a_q) {}

    void Add(CQuaternion const& a_qA, CQuaternion const& a_qB);
    void Multiply(CQuaternion const& a_qA, CQuaternion const& a_qB);  // this = a.b
    void Conjugate(CQuaternion& a_qOut) const;
    void Invert(CQuaternion& a_qOut) const;
    void Exp(CQuaternion& a_qOut) const;
    void Log(CQuaternion& a_qOut) const;
    float Modulus() const;
    float ModulusSquared() const;
    void QueryRotate(CVector3& a_vAxis, float& a_fDegrees) const;
    void ConvertFromMatrix(CMatrix34 const& a_m);
    void ConvertFromMatrixUnit(CMatrix34 const& a_m);  // then normalised

    void Rotate(CVector3 const& a_vAxis, float a_fDegrees);       // this = this.r
    void SetRotation(CVector3 const& a_vAxis, float a_fDegrees);  // the same: composes, no reset
    void SetRotation(float a_fA, float a_fB, ETwoAxis a_eAxes);   // radians
    void Normalize();                                             // identity when |q|^2 <= 0.001

    void ConvertToMatrixUnit(CMatrix34& a_m) const;        // unit quaternion; position 0, type 3
    void SetUnitMatrixOrientation(CMatrix34& a_m) const;   // unit quaternion; position kept, type 3
    void ConvertToMatrix(CMatrix34& a_m) const;            // any length; position 0, type 3
    void SetMatrixOrientation(CMatrix34& a_m) const;       // any length; position kept, type 2

    void EulerToQuaternion(CVector3 const* a_pDegrees);
    void QuatToEuler(CVector3* a_pDegrees) const;
    void Slerp(CQuaternion const& a_qA, CQuaternion const& a_qB, float a_fT);  // not renormalised
};
static_assert(sizeof(CQuaternion) == sizeof(LtQuat), "a quaternion is the library's quaternion");
