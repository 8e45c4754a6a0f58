// Matrix operations. The library's products may not write into an operand,
// so aliasing callers go through a copy; rotations written here leave the
// matrix orthonormal (type 3) and no longer marked as the identity.
#include "K/KBasic/CMatrix34.h"

#include <cmath>
#include <cstring>
#include <new>

#include "K/KCore/IKFile.h"

namespace
{
// Wraps the scene library's matrix calls with fixed combine modes and adds rotations worked out
// here. Operands that might be the destination itself are copied before a product or inverse.
// SetRows, LookAt and SetOrientationUniAxis write the rows directly and then set the type bits,
// while Map builds a separate turn and lets the library concatenate it. Operations that must leave
// the position alone save pos and put it back. Pool matrices are library storage in which a
// CMatrix34 is constructed, and they go back through DestroyMatrix.
void MarkOrthonormal(LwMatrix& a_m)
{
    a_m.flags = (a_m.flags & ~lwMATRIXTYPEMASK) | lwMATRIXTYPEORTHONORMAL;
}

LwV3d Cross(LwV3d const& a_vA, LwV3d const& a_vB)
{
    LwV3d vOut;
    LwV3dCrossProduct(&vOut, &a_vA, &a_vB);
    return vOut;
}

// Unit length; the library's inverse square root of 0 is 0, so zero stays zero.
LwV3d Normalized(LwV3d const& a_v)
{
    LwV3d vOut;
    _lwV3dNormalize(&vOut, &a_v);
    return vOut;
}

// Row A takes a, row C the normalised cross product of a and b, row B the
// cross product of the other two; the operand orders keep right x up = at.
bool SetRows(LwMatrix& a_m, LwV3d LwMatrix::*a_pA, LwV3d const& a_vA, LwV3d LwMatrix::*a_pB, LwV3d const& a_vB,
             LwV3d LwMatrix::*a_pC, bool a_bAThenB)
{
    // a_bAThenB is true when A then B follows the cycle right, up, at, where the cross product of
    // two neighbours is the third row. Right with up passes true; right with at passes false.
    LwV3d vC = a_bAThenB ? Cross(a_vA, a_vB) : Cross(a_vB, a_vA);
    float fSquared = LwV3dDotProduct(&vC, &vC);
    // For unit inputs this is the squared sine of the angle between them, so directions within
    // about 7.6 degrees of parallel or opposite are refused. The test comes before the first
    // write, which keeps the matrix unchanged on false.
    if (fSquared < 0.0175f)
    {
        return false;
    }
    LwV3dScale(&vC, &vC, _lwInvSqrt(fSquared));
    a_m.*a_pA = a_vA;
    a_m.*a_pC = vC;
    // B is not stored as given but rebuilt perpendicular to A and C. It needs no normalising
    // because C is unit and a_vA is required to be.
    a_m.*a_pB = a_bAThenB ? Cross(vC, a_vA) : Cross(a_vA, vC);
    MarkOrthonormal(a_m);
    return true;
}

CMatrix34* FromPool(LwMatrix* a_pRaw, LwMatrix const& a_mValue)
{
    // Constructs in place over the pool's storage, so no second allocation is made; an exhausted
    // pool gives null.
    return a_pRaw ? new (a_pRaw) CMatrix34(a_mValue) : nullptr;
}
}  // namespace

CMatrix34* CMatrix34::CreateMatrix()
{
    LwMatrix* pRaw = LwMatrixCreate();
    // The value is copied out first, so that the constructor does not read from the storage it is
    // writing.
    return pRaw ? FromPool(pRaw, LwMatrix(*pRaw)) : nullptr;
}

CMatrix34* CMatrix34::CreateMatrix(CMatrix34 const* a_pCopy)
{
    // a_pCopy is dereferenced before the pool's answer is checked, so it must not be null.
    return FromPool(LwMatrixCreate(), *a_pCopy);
}

CMatrix34* CMatrix34::CreateMatrix(float const* a_pf16)
{
    LwMatrix* pRaw = LwMatrixCreate();
    if (!pRaw)
    {
        return nullptr;
    }
    // Starting from the library's fresh matrix keeps its flag bits outside the type mask and its
    // pad words. Elements 3, 7, 11 and 15 of the input are ignored.
    LwMatrix m = *pRaw;
    m.right = {a_pf16[0], a_pf16[1], a_pf16[2]};
    m.up = {a_pf16[4], a_pf16[5], a_pf16[6]};
    m.at = {a_pf16[8], a_pf16[9], a_pf16[10]};
    m.pos = {a_pf16[12], a_pf16[13], a_pf16[14]};
    // The caller's rows may be scaled or skewed, so no orthogonal type may be claimed for them.
    m.flags &= ~lwMATRIXTYPEMASK;
    return FromPool(pRaw, m);
}

void CMatrix34::DestroyMatrix(CMatrix34* a_pMatrix)
{
    LwMatrixDestroy(a_pMatrix);
}

void CMatrix34::MultiplyMatrix(CMatrix34 const& a_mA, CMatrix34 const& a_mB)
{
    // Either operand may be this matrix, as in m.MultiplyMatrix(m, other), so both are copied.
    LwMatrix mA = a_mA, mB = a_mB;
    LwMatrixMultiply(this, &mA, &mB);
}

void CMatrix34::Transform(CMatrix34 const& a_m)
{
    LwMatrix m = a_m;
    LwMatrixTransform(this, &m, lwCOMBINEPOSTCONCAT);
}

void CMatrix34::PreTransform(CMatrix34 const& a_m)
{
    LwMatrix m = a_m;
    LwMatrixTransform(this, &m, lwCOMBINEPRECONCAT);
}

void CMatrix34::GetInverseOfMatrix(CMatrix34 const& a_m)
{
    LwMatrix m = a_m;
    LwMatrixInvert(this, &m);
}

void CMatrix34::OrthoNormalize()
{
    LwMatrixOrthoNormalize(this, this);
}

void CMatrix34::Scale(CVector3 const& a_vScale)
{
    LwMatrixScale(this, &a_vScale, lwCOMBINEPRECONCAT);
}

void CMatrix34::ExtractTransformations(CVector3& a_vAxis, float& a_fDegrees, CVector3& a_vCenter) const
{
    LwMatrixQueryRotate(this, &a_vAxis, &a_fDegrees, &a_vCenter);
}

void CMatrix34::SetRotationFromAxisAngle(CVector3 const& a_vAxis, float a_fDegrees)
{
    LwMatrixRotate(this, &a_vAxis, a_fDegrees, lwCOMBINEREPLACE);
}

void CMatrix34::SetRotationFromOneMinusCosSin(CVector3 const& a_vUnitAxis, float a_fOneMinusCos, float a_fSin)
{
    LwMatrixRotateOneMinusCosineSine(this, &a_vUnitAxis, lwCOMBINEREPLACE, a_fOneMinusCos, a_fSin);
}

void CMatrix34::SetOrientation(CVector3 const* a_pAxis, float a_fDegrees)
{
    SetOrientation(*a_pAxis, a_fDegrees);
}

void CMatrix34::SetOrientation(CVector3 const& a_vAxis, float a_fDegrees)
{
    // Replacing rewrites the whole matrix, position included.
    LwV3d vPos = pos;
    LwMatrixRotate(this, &a_vAxis, a_fDegrees, lwCOMBINEREPLACE);
    pos = vPos;
}

void CMatrix34::Rotate(CVector3 const& a_vAxis, float a_fDegrees)
{
    // Post-concatenation also turns the position about the world origin; restoring it makes this a
    // turn in place.
    LwV3d vPos = pos;
    LwMatrixRotate(this, &a_vAxis, a_fDegrees, lwCOMBINEPOSTCONCAT);
    pos = vPos;
}

void CMatrix34::RotateAroundAt(float a_fDegrees)
{
    // The axis is copied because Rotate takes it by reference while the at row is being rewritten.
    CVector3 vAxis = at;
    Rotate(vAxis, a_fDegrees);
}

void CMatrix34::RotateAround(CVector3 const& a_vCenter, CVector3 const& a_vAxis, float a_fDegrees)
{
    // Moving the centre to the origin first makes the post-concatenated turn act about that
    // centre; the last step moves it back.
    LwV3dSub(&pos, &pos, &a_vCenter);
    LwMatrixRotate(this, &a_vAxis, a_fDegrees, lwCOMBINEPOSTCONCAT);
    LwV3dAdd(&pos, &pos, &a_vCenter);
}

void CMatrix34::SetOrientationUniAxis(EMatrix34Axis a_eAxis, float a_fRadians)
{
    SetOrientationUniAxis(a_eAxis, std::cos(a_fRadians), std::sin(a_fRadians));
}

// The two values must be the cosine and sine of one angle, because the result is marked
// orthonormal without a check. The position is not touched.
void CMatrix34::SetOrientationUniAxis(EMatrix34Axis a_eAxis, float a_fCos, float a_fSin)
{
    float c = a_fCos, s = a_fSin;
    switch (a_eAxis)
    {
    case eMatrix34AxisZ:
        right = {c, s, 0.0f};
        up = {-s, c, 0.0f};
        at = {0.0f, 0.0f, 1.0f};
        break;
    case eMatrix34AxisY:
        right = {c, 0.0f, -s};
        up = {0.0f, 1.0f, 0.0f};
        at = {s, 0.0f, c};
        break;
    case eMatrix34AxisX:
        right = {1.0f, 0.0f, 0.0f};
        up = {0.0f, c, s};
        at = {0.0f, -s, c};
        break;
    }
    MarkOrthonormal(*this);
}

bool CMatrix34::SetLocalRightWithRespectToUp(CVector3 const& a_vRight, CVector3 const& a_vUp)
{
    return SetRows(*this, &LwMatrix::right, a_vRight, &LwMatrix::up, a_vUp, &LwMatrix::at, true);
}

bool CMatrix34::SetLocalRightWithRespectToAt(CVector3 const& a_vRight, CVector3 const& a_vAt)
{
    return SetRows(*this, &LwMatrix::right, a_vRight, &LwMatrix::at, a_vAt, &LwMatrix::up, false);
}

bool CMatrix34::SetLocalUpWithRespectToRight(CVector3 const& a_vUp, CVector3 const& a_vRight)
{
    return SetRows(*this, &LwMatrix::up, a_vUp, &LwMatrix::right, a_vRight, &LwMatrix::at, false);
}

bool CMatrix34::SetLocalUpWithRespectToAt(CVector3 const& a_vUp, CVector3 const& a_vAt)
{
    return SetRows(*this, &LwMatrix::up, a_vUp, &LwMatrix::at, a_vAt, &LwMatrix::right, true);
}

bool CMatrix34::SetLocalAtWithRespectToRight(CVector3 const& a_vAt, CVector3 const& a_vRight)
{
    return SetRows(*this, &LwMatrix::at, a_vAt, &LwMatrix::right, a_vRight, &LwMatrix::up, true);
}

bool CMatrix34::SetLocalAtWithRespectToUp(CVector3 const& a_vAt, CVector3 const& a_vUp)
{
    return SetRows(*this, &LwMatrix::at, a_vAt, &LwMatrix::up, a_vUp, &LwMatrix::right, false);
}

void CMatrix34::LookAt(CVector3 const& a_vTarget, CVector3 const& a_vUpHint)
{
    LwV3d vAt;
    LwV3dSub(&vAt, &a_vTarget, &pos);
    // The order matters: right needs the new at, and up needs both. The hint must not be parallel
    // to the view direction, or the cross product is zero and right and up become zero rows.
    at = Normalized(vAt);
    right = Normalized(Cross(a_vUpHint, at));
    up = Normalized(Cross(at, right));
    MarkOrthonormal(*this);
}

bool CMatrix34::GetMapRotation(CVector3 const& a_vFrom, CVector3 const& a_vTo, LwMatrix& a_rTurn)
{
    if (a_vFrom == g_nullVector || a_vTo == g_nullVector)
    {
        return false;
    }
    LwV3d vFrom = Normalized(a_vFrom), vTo = Normalized(a_vTo);
    float c = LwV3dDotProduct(&vFrom, &vTo);
    // Turns below about 2.6 degrees count as the same direction. a_rTurn has not been written at
    // this point.
    if (c >= 0.999f)
    {
        return false;
    }
    a_rTurn = LwMatrix{};
    // Near opposite directions the cross product is too short to give an axis, so one is chosen
    // instead.
    if (c < -0.999f)
    {
        // Opposite directions: a half turn about an axis perpendicular to `from`.
        LwV3d vPerp = vFrom.y * vFrom.y + vFrom.z * vFrom.z < 0.001f ? LwV3d{-vFrom.z, 0.0f, vFrom.x}
                                                                      : LwV3d{0.0f, vFrom.z, -vFrom.y};
        // The rows below are 2ww - 1, the half turn about the unit vector w. For from = (1,0,0), w
        // is (0,1,0) and the right row becomes (-1,0,0), which is the opposite direction.
        LwV3d w = Cross(Normalized(vPerp), vFrom);
        a_rTurn.right = {2 * w.x * w.x - 1, 2 * w.x * w.y, 2 * w.x * w.z};
        a_rTurn.up = {2 * w.y * w.x, 2 * w.y * w.y - 1, 2 * w.y * w.z};
        a_rTurn.at = {2 * w.z * w.x, 2 * w.z * w.y, 2 * w.z * w.z - 1};
        return true;
    }
    LwV3d u = Cross(vFrom, vTo);
    // |u|^2 is the squared sine, so k equals 1 / (1 + c). For x onto y, c = 0, u = (0,0,1) and k =
    // 1, which makes the right row (0,1,0).
    float k = (1.0f - c) / LwV3dDotProduct(&u, &u);
    // Nearly parallel, or a direction not a number: no turn (a NaN kept in a
    // node's matrix would never leave it).
    if (!(std::fabs(k) <= 1000000.0f))
    {
        return false;
    }
    a_rTurn.right = {c + k * u.x * u.x, k * u.x * u.y + u.z, k * u.x * u.z - u.y};
    a_rTurn.up = {k * u.x * u.y - u.z, c + k * u.y * u.y, k * u.y * u.z + u.x};
    a_rTurn.at = {k * u.x * u.z + u.y, k * u.y * u.z - u.x, c + k * u.z * u.z};
    return true;
}

void CMatrix34::Map(CVector3 const& a_vFrom, CVector3 const& a_vTo)
{
    LwMatrix mTurn;
    if (!GetMapRotation(a_vFrom, a_vTo, mTurn))
    {
        return;
    }
    // GetMapRotation leaves the flags at 0, so the type of the pure rotation is set before the
    // library multiplies with it.
    mTurn.flags = lwMATRIXTYPEORTHONORMAL;
    LwV3d vPos = pos;
    LwMatrixTransform(this, &mTurn, lwCOMBINEPOSTCONCAT);
    pos = vPos;
    // A matrix that was the identity no longer is after the turn, so the mark must go.
    flags &= ~lwMATRIXINTERNALIDENTITY;
}

void CMatrix34::TransformPoints(CVector3* a_pOut, CVector3 const* a_pIn, int a_iCount) const
{
    LwV3dTransformPoints(a_pOut, a_pIn, a_iCount, this);
}

void CMatrix34::TransformVectors(CVector3* a_pOut, CVector3 const* a_pIn, int a_iCount) const
{
    LwV3dTransformVectors(a_pOut, a_pIn, a_iCount, this);
}

namespace
{
using TransformFn = LwV3d* (*)(LwV3d*, LwV3d const*, LwInt32, LwMatrixTag const*);

// Strided vertex data: one call for packed vectors, else one per element.
void TransformStride(TransformFn a_pFn, LwMatrix const* a_pMatrix, void* a_pOut, int a_iOutStride, void const* a_pIn,
                     int a_iInStride, int a_iCount)
{
    if (a_iOutStride == 12 && a_iInStride == 12)
    {
        a_pFn(static_cast<LwV3d*>(a_pOut), static_cast<LwV3d const*>(a_pIn), a_iCount, a_pMatrix);
        return;
    }
    auto* pOut = static_cast<unsigned char*>(a_pOut);
    auto const* pIn = static_cast<unsigned char const*>(a_pIn);
    for (int i = 0; i < a_iCount; ++i)
    {
        // Each element is read whole before its result is written, so input and output may be the
        // same buffer with equal strides. memcpy copes with strides that leave the floats
        // unaligned.
        LwV3d vIn, vOut;
        // The index is widened before multiplying, so the byte offset does not overflow an int in
        // large buffers.
        std::memcpy(&vIn, pIn + static_cast<ptrdiff_t>(i) * a_iInStride, sizeof vIn);
        a_pFn(&vOut, &vIn, 1, a_pMatrix);
        std::memcpy(pOut + static_cast<ptrdiff_t>(i) * a_iOutStride, &vOut, sizeof vOut);
    }
}
}  // namespace

void CMatrix34::TransformPointsStride(void* a_pOut, int a_iOutStride, void const* a_pIn, int a_iInStride,
                                      int a_iCount) const
{
    TransformStride(LwV3dTransformPoints, this, a_pOut, a_iOutStride, a_pIn, a_iInStride, a_iCount);
}

void CMatrix34::TransformVectorsStride(void* a_pOut, int a_iOutStride, void const* a_pIn, int a_iInStride,
                                       int a_iCount) const
{
    TransformStride(LwV3dTransformVectors, this, a_pOut, a_iOutStride, a_pIn, a_iInStride, a_iCount);
}

int CMatrix34::SaveMatrix(IKFile* a_pFile)
{
    // This may change the flags of the matrix itself, which is why saving is not const.
    LwMatrixOptimize(this, nullptr);
    return a_pFile->Write(static_cast<LwMatrix const*>(this), sizeof(LwMatrix)) == sizeof(LwMatrix) ? 1 : 0;
}

int CMatrix34::LoadMatrix(IKFile* a_pFile)
{
    // Reading into a local keeps this matrix whole when the file ends early.
    LwMatrix m;
    if (!KFileReadExact(a_pFile, &m, sizeof m))
    {
        return 0;
    }
    static_cast<LwMatrix&>(*this) = m;
    return 1;
}
