// The movable's transform operations: each edits the frame's local matrix
// through the scene library (or writes it and marks the frame itself), so
// the frame is left with flags 0x0C, its root with 0x03, the root listed.
// Operations that find nothing to do leave matrix and flags alone; without a
// frame (made before the scene library opened) every one does nothing.
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"

#include <initializer_list>

#include "K/KCore/KGlobal.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
// Post-concatenates a rotation about a point of the parent's space: the
// point of the node that was there stays there.
void CSGMovableTurnAround(LwFrame* a_pFrame, LwMatrix const& a_mTurn, CVector3 const& a_vPivot)
{
    LwMatrix& m = a_pFrame->localMatrix;
    LwV3dSub(&m.pos, &m.pos, &a_vPivot);
    LwMatrixTransform(&m, &a_mTurn, lwCOMBINEPOSTCONCAT);
    LwV3dAdd(&m.pos, &m.pos, &a_vPivot);
    FrameUpdateObjects(a_pFrame);
}

// A CMatrix34 operation on a copy of the local matrix, written back; the
// frame is marked whatever the operation answered.
template <class TOperation>
bool CSGMovableOnMatrix(LwFrame* a_pFrame, TOperation a_Operation)
{
    if (!a_pFrame)
    {
        return false;
    }
    CMatrix34 m(a_pFrame->localMatrix);
    bool bDone = a_Operation(m);
    a_pFrame->localMatrix = m;
    FrameUpdateObjects(a_pFrame);
    return bDone;
}
}  // namespace

void CSGMovable::SetLocalMatrix(CMatrix34 const* a_pMatrix)
{
    if (!m_pFrame)
    {
        return;
    }
    LwFrameTransform(m_pFrame, a_pMatrix, lwCOMBINEREPLACE);
}

void CSGMovable::Transform(CMatrix34 const* a_pMatrix)
{
    if (!m_pFrame)
    {
        return;
    }
    LwFrameTransform(m_pFrame, a_pMatrix, lwCOMBINEPOSTCONCAT);
}

void CSGMovable::SetLocalMatrixToIdentity()
{
    if (!m_pFrame)
    {
        return;
    }
    LwFrameSetIdentity(m_pFrame);
}

void CSGMovable::SetLocalScale(CVector3 const* a_pScale)
{
    if (!m_pFrame)
    {
        return;
    }
    LwMatrix& m = m_pFrame->localMatrix;
    LwV3d vPos = m.pos;
    LwMatrixScale(&m, a_pScale, lwCOMBINEREPLACE);
    m.pos = vPos;
    FrameUpdateObjects(m_pFrame);
}

void CSGMovable::SetLocalScale(CVector3 const& a_vScale)
{
    SetLocalScale(&a_vScale);
}

void CSGMovable::SetLocalScale(float a_fX, float a_fY, float a_fZ)
{
    CVector3 const vScale(a_fX, a_fY, a_fZ);
    SetLocalScale(&vScale);
}

void CSGMovable::SetLocalScale(float a_fScale)
{
    if (!m_pFrame)
    {
        return;
    }
    LwMatrix& m = m_pFrame->localMatrix;
    m.right = {a_fScale, 0.0f, 0.0f};
    m.up = {0.0f, a_fScale, 0.0f};
    m.at = {0.0f, 0.0f, a_fScale};
    m.flags = (m.flags & ~lwMATRIXTYPEMASK) | lwMATRIXTYPEORTHOGONAL;
    FrameUpdateObjects(m_pFrame);
}

void CSGMovable::LocalScale(CVector3 const& a_vScale)
{
    if (!m_pFrame)
    {
        return;
    }
    LwMatrixScale(&m_pFrame->localMatrix, &a_vScale, lwCOMBINEPRECONCAT);
    FrameUpdateObjects(m_pFrame);
}

void CSGMovable::LocalScale(float a_fX, float a_fY, float a_fZ)
{
    LocalScale(CVector3(a_fX, a_fY, a_fZ));
}

void CSGMovable::SetLocalOrientation(CVector3 const* a_pAxis, float a_fDegrees)
{
    if (!m_pFrame)
    {
        return;
    }
    LwV3d vPos = m_pFrame->localMatrix.pos;
    LwFrameRotate(m_pFrame, a_pAxis, a_fDegrees, lwCOMBINEREPLACE);
    m_pFrame->localMatrix.pos = vPos;
}

void CSGMovable::SetLocalOrientation(CVector3 const& a_vAxis, float a_fDegrees)
{
    SetLocalOrientation(&a_vAxis, a_fDegrees);
}

void CSGMovable::LocalRotate(CVector3 const& a_vAxis, float a_fDegrees)
{
    if (!m_pFrame)
    {
        return;
    }
    LwV3d vPos = m_pFrame->localMatrix.pos;
    LwFrameRotate(m_pFrame, &a_vAxis, a_fDegrees, lwCOMBINEPOSTCONCAT);
    m_pFrame->localMatrix.pos = vPos;
}

void CSGMovable::RotateAround(CVector3 const& a_vPivot, CVector3 const& a_vAxis, float a_fDegrees)
{
    if (!m_pFrame)
    {
        return;
    }
    LwMatrix mTurn;
    LwMatrixSetIdentity(&mTurn);
    LwMatrixRotate(&mTurn, &a_vAxis, a_fDegrees, lwCOMBINEREPLACE);
    CSGMovableTurnAround(m_pFrame, mTurn, a_vPivot);
}

void CSGMovable::MapFrame(CVector3 const& a_vFrom, CVector3 const& a_vTo)
{
    if (!m_pFrame)
    {
        return;
    }
    LwMatrix mTurn;
    if (CMatrix34::GetMapRotation(a_vFrom, a_vTo, mTurn))
    {
        LwV3d vPos = m_pFrame->localMatrix.pos;
        LwFrameTransform(m_pFrame, &mTurn, lwCOMBINEPOSTCONCAT);
        m_pFrame->localMatrix.pos = vPos;
    }
}

void CSGMovable::MapFrameAround(CVector3 const& a_vFrom, CVector3 const& a_vTo, CVector3 const& a_vPivot)
{
    if (!m_pFrame)
    {
        return;
    }
    LwMatrix mTurn;
    if (CMatrix34::GetMapRotation(a_vFrom, a_vTo, mTurn))
    {
        CSGMovableTurnAround(m_pFrame, mTurn, a_vPivot);
    }
}

void CSGMovable::LookAtLocalPoint(CVector3 const& a_vTarget, CVector3 const& a_vUp)
{
    if (!m_pFrame)
    {
        return;
    }
    LwMatrix& m = m_pFrame->localMatrix;
    LwV3d d;
    LwV3dSub(&d, &a_vTarget, &m.pos);
    if (!(LwV3dDotProduct(&d, &d) >= 1e-10f))
    {
        return;  // at the node's own position, or not a number
    }
    LwV3d vAt, vRight, vUp;
    _lwV3dNormalize(&vAt, &d);
    LwV3dCrossProduct(&vRight, &a_vUp, &vAt);
    if (!(LwV3dDotProduct(&vRight, &vRight) >= 0.0175f))
    {
        return;  // up along the line of sight, or not a number
    }
    _lwV3dNormalize(&vRight, &vRight);
    LwV3dCrossProduct(&vUp, &vAt, &vRight);
    LwFrame* pParent = LwFrameGetParent(m_pFrame);
    if (pParent && pParent->root != pParent)
    {
        // Into the parent's axes: the transpose of its rotation.
        LwMatrix const& p = pParent->localMatrix;
        for (LwV3d* pRow : {&vAt, &vRight, &vUp})
        {
            LwV3d v = *pRow;
            *pRow = {LwV3dDotProduct(&v, &p.right), LwV3dDotProduct(&v, &p.up), LwV3dDotProduct(&v, &p.at)};
        }
    }
    m.right = vRight;
    m.up = vUp;
    m.at = vAt;
    m.flags = (m.flags & ~lwMATRIXTYPEMASK) | lwMATRIXTYPEORTHONORMAL;
    FrameUpdateObjects(m_pFrame);
}

bool CSGMovable::SetLocalRightWithRespectToUp(CVector3 const& a_v, CVector3 const& a_vRef)
{
    return CSGMovableOnMatrix(m_pFrame, [&](CMatrix34& m) { return m.SetLocalRightWithRespectToUp(a_v, a_vRef); });
}

bool CSGMovable::SetLocalRightWithRespectToAt(CVector3 const& a_v, CVector3 const& a_vRef)
{
    return CSGMovableOnMatrix(m_pFrame, [&](CMatrix34& m) { return m.SetLocalRightWithRespectToAt(a_v, a_vRef); });
}

bool CSGMovable::SetLocalUpWithRespectToRight(CVector3 const& a_v, CVector3 const& a_vRef)
{
    return CSGMovableOnMatrix(m_pFrame, [&](CMatrix34& m) { return m.SetLocalUpWithRespectToRight(a_v, a_vRef); });
}

bool CSGMovable::SetLocalUpWithRespectToAt(CVector3 const& a_v, CVector3 const& a_vRef)
{
    return CSGMovableOnMatrix(m_pFrame, [&](CMatrix34& m) { return m.SetLocalUpWithRespectToAt(a_v, a_vRef); });
}

bool CSGMovable::SetLocalAtWithRespectToRight(CVector3 const& a_v, CVector3 const& a_vRef)
{
    return CSGMovableOnMatrix(m_pFrame, [&](CMatrix34& m) { return m.SetLocalAtWithRespectToRight(a_v, a_vRef); });
}

bool CSGMovable::SetLocalAtWithRespectToUp(CVector3 const& a_v, CVector3 const& a_vRef)
{
    return CSGMovableOnMatrix(m_pFrame, [&](CMatrix34& m) { return m.SetLocalAtWithRespectToUp(a_v, a_vRef); });
}
