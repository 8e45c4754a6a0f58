// Editor access interfaces: what an editor asks a reflected class's adapters
// for to pick, move and rotate its objects in 3D without knowing the class.
// Each call gets a subject designating one object. Only the interfaces the
// math layer's meta aspects implement are declared so far.
#pragma once

#include "Common/Math/qAxis3d.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qPlane.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Reflection/qAccess.h"

class qIPick3dAccess : public qIAccess
{
    qDECLARE_CLASS(qIPick3dAccess, qIAccess, 2060450)
    unsigned int GetClassId() const override { return c_uClassId; }

    // Pick results.
    static constexpr int c_iHit = 0;
    static constexpr int c_iMissed = 1;
    static constexpr int c_iNoPickVolume = 2;

    // Against the box GetBoundingBox fills in (identity frame, corners at the
    // origin to start with): no pick volume when it stays all zero or is
    // empty; the entry parameter in a_rfT on a hit.
    virtual int IntersectsRay(qCSubject const& a_roSubject, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float& a_rfT) const;
    // The same box: no pick volume only when it is empty (a box at a point
    // counts); missed when the frustum has it outside.
    virtual int IntersectsFrustum(qCSubject const& a_roSubject, qCFrustum const& a_roFrustum) const;
    virtual bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const = 0;
    virtual bool IsAccessibleForUser(qCSubject const&) const { return true; }
    virtual bool IsRectSelectable(qCSubject const&) const { return false; }
};

class qITransform3dAccess : public qIAccess
{
    qDECLARE_CLASS(qITransform3dAccess, qIAccess, 30584693)
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual qCAxisFreedom GetFreedom(qCSubject const&) const { return qCAxisFreedom{{1, 1, 1}}; }   // x, y and z free
};

class qIMove3dAccess : public qITransform3dAccess
{
    qDECLARE_CLASS(qIMove3dAccess, qITransform3dAccess, 1856086)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual void Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const = 0;   // a world offset
};

class qIRotate3dAccess : public qITransform3dAccess
{
    qDECLARE_CLASS(qIRotate3dAccess, qITransform3dAccess, 1856084)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    // A turn of a_fAngle radians about a unit axis through the pivot.
    virtual void Rotate(qCSubject const& a_roSubject, qCVec3 const& a_vPivot, qCVec3 const& a_vAxis, float a_fAngle) const = 0;
    virtual void SetOrientation(qCSubject const&, qCQuaternion const&) const {}
    virtual void GetOrientation(qCSubject const&, qCQuaternion& a_rq) const { a_rq = qCQuaternion(0.0f, 0.0f, 0.0f, 1.0f); }
    virtual void GetBestStandardAxis(qCSubject const&, qCVec3& a_rvFirst, qCVec3& a_rvSecond) const
    {
        a_rvFirst = qCVec3(1.0f, 0.0f, 0.0f);
        a_rvSecond = qCVec3(0.0f, 1.0f, 0.0f);
    }
};
