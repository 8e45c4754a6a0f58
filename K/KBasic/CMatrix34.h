// The game engine's matrix: the scene library's 64-byte matrix record (rows
// right, up, at, pos; row vectors, A x B applies A first) with the engine's
// operations, most of them one library call with a fixed combine mode.
// Axis-angle operations take degrees; SetOrientationUniAxis takes radians.
#pragma once

#include <cstddef>

#include "K/KBasic/CVector3.h"
#include "SceneLib/src/plcore/LwMatrix.h"

class IKFile;

enum EMatrix34Axis : int
{
    eMatrix34AxisZ = 0,  // at
    eMatrix34AxisY = 1,  // up
    eMatrix34AxisX = 2,  // right
};

struct CMatrix34 : LwMatrix
{
    CMatrix34() : LwMatrix{} {}
    explicit CMatrix34(LwMatrix const& a_m) : LwMatrix(a_m) {}

    static CMatrix34* CreateMatrix();                          // from the library's matrix pool, identity
    static CMatrix34* CreateMatrix(CMatrix34 const* a_pCopy);  // all 64 bytes
    static CMatrix34* CreateMatrix(float const* a_pf16);       // rows at 0, 4, 8, 12 of a 4x4; type bits cleared
    static void DestroyMatrix(CMatrix34* a_pMatrix);


    void MultiplyMatrix(CMatrix34 const& a_mA, CMatrix34 const& a_mB);  // this = a x b
    void Transform(CMatrix34 const& a_m);                               // this = this x m
    void PreTransform(CMatrix34 const& a_m);                            // this = m x this
    void GetInverseOfMatrix(CMatrix34 const& a_m);
    void OrthoNormalize();
    void Scale(CVector3 const& a_vScale);                               // pre-concatenated
    void ExtractTransformations(CVector3& a_vAxis, float& a_fDegrees, CVector3& a_vCenter) const;

    void SetRotationFromAxisAngle(CVector3 const& a_vAxis, float a_fDegrees);  // whole matrix, position 0
    void SetRotationFromOneMinusCosSin(CVector3 const& a_vUnitAxis, float a_fOneMinusCos, float a_fSin);
    void SetOrientation(CVector3 const* a_pAxis, float a_fDegrees);    // position kept
    void SetOrientation(CVector3 const& a_vAxis, float a_fDegrees);
    void Rotate(CVector3 const& a_vAxis, float a_fDegrees);            // post-concatenated, position kept
    void RotateAroundAt(float a_fDegrees);
    void RotateAround(CVector3 const& a_vCenter, CVector3 const& a_vAxis, float a_fDegrees);  // position turns too
    void SetOrientationUniAxis(EMatrix34Axis a_eAxis, float a_fRadians);
    void SetOrientationUniAxis(EMatrix34Axis a_eAxis, float a_fCos, float a_fSin);

    // Set one row from a unit vector with respect to another; false, matrix
    // unchanged, when the two are too close to parallel.
    bool SetLocalRightWithRespectToUp(CVector3 const& a_vRight, CVector3 const& a_vUp);
    bool SetLocalRightWithRespectToAt(CVector3 const& a_vRight, CVector3 const& a_vAt);
    bool SetLocalUpWithRespectToRight(CVector3 const& a_vUp, CVector3 const& a_vRight);
    bool SetLocalUpWithRespectToAt(CVector3 const& a_vUp, CVector3 const& a_vAt);
    bool SetLocalAtWithRespectToRight(CVector3 const& a_vAt, CVector3 const& a_vRight);
    bool SetLocalAtWithRespectToUp(CVector3 const& a_vAt, CVector3 const& a_vUp);

    void LookAt(CVector3 const& a_vTarget, CVector3 const& a_vUpHint);
    void Map(CVector3 const& a_vFrom, CVector3 const& a_vTo);  // turns `from` onto `to`, position kept
    // The rotation Map applies (zero position, type flags 0); false when there
    // is none: a zero vector, the same direction, or too ill-conditioned a turn.
    static bool GetMapRotation(CVector3 const& a_vFrom, CVector3 const& a_vTo, LwMatrix& a_rTurn);

    void TransformPoints(CVector3* a_pOut, CVector3 const* a_pIn, int a_iCount) const;
    void TransformVectors(CVector3* a_pOut, CVector3 const* a_pIn, int a_iCount) const;
    void TransformPointsStride(void* a_pOut, int a_iOutStride, void const* a_pIn, int a_iInStride, int a_iCount) const;
    void TransformVectorsStride(void* a_pOut, int a_iOutStride, void const* a_pIn, int a_iInStride, int a_iCount) const;

    int SaveMatrix(IKFile* a_pFile);  // 64 bytes as in memory, after recomputing the type
    int LoadMatrix(IKFile* a_pFile);  // 1, or 0 with the matrix unchanged when 64 bytes are not there
};
static_assert(sizeof(CMatrix34) == 64, "the matrix is the library's 64-byte record");
static_assert(offsetof(CMatrix34, right) == 0 && offsetof(CMatrix34, flags) == 12 && offsetof(CMatrix34, up) == 16 &&
                  offsetof(CMatrix34, at) == 32 && offsetof(CMatrix34, pos) == 48,
              "rows where the library has them");
