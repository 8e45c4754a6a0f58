// Editor access interfaces: what an editor asks a reflected class's adapters
// for to pick, move and rotate its objects in 3D without knowing the class.
// Each call gets a subject designating one object.
#pragma once

#include "Common/Math/qAxis3d.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qPlane.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Containers/qBuffer.h"
#include "Common/Reflection/qAccess.h"
#include "Common/Reflection/qEditorAccess.h"

// Registered as a kind: found by id, never sized, built or copied by the reflection.
class qIPick3dAccess : public qIAccess
{
    qDECLARE_KIND_CLASS(qIPick3dAccess, qIAccess, 2060450)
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

    // Several subjects at once. None: identity frame and an empty box. One:
    // its class's pick adapter fills the box (left unchanged without one).
    // More: the world boxes of those with an adapter and a non-empty box,
    // merged into the output's local box; the output frame is the caller's.
    static void GetBoundingBox(qCTBuffer<qCSubject const> a_aoSubjects, qCOBox3& a_roBox);
};

// Picks through a function the owner gives; without one the box stays as given.
class qCFuncPick3dAccess : public qIPick3dAccess
{
    qDECLARE_CLASS(qCFuncPick3dAccess, qIPick3dAccess, 2060451)
    static void StaticConstructor(qCMetaClass&) {}
    static constexpr bool c_bRegisterAbstract = true;
    unsigned int GetClassId() const override { return c_uClassId; }

    typedef bool (*tGetBoundingBox)(qCSubject const&, qCOBox3&);
    tGetBoundingBox m_pfGetBoundingBox = nullptr;

    qCFuncPick3dAccess() = default;
    explicit qCFuncPick3dAccess(tGetBoundingBox a_pf) : m_pfGetBoundingBox(a_pf) {}
    bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const override
    {
        return m_pfGetBoundingBox ? m_pfGetBoundingBox(a_roSubject, a_roBox) : false;
    }
};

// Makes a class unpickable: nothing to pick, an empty box.
class qCNoPick3dAdapter : public qITMetaAdapterImpl<qIPick3dAccess, qIPick3dAccess>
{
public:
    void* GetApiPtr() const override { return static_cast<qIPick3dAccess*>(const_cast<qCNoPick3dAdapter*>(this)); }
    int IntersectsRay(qCSubject const&, qCVec3 const&, qCVec3 const&, float&) const override { return c_iNoPickVolume; }
    int IntersectsFrustum(qCSubject const&, qCFrustum const&) const override { return c_iNoPickVolume; }
    bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const override;
};

class qIDeleteAccess : public qIAccess
{
    qDECLARE_CLASS(qIDeleteAccess, qIAccess, 3100591)
    static constexpr bool c_bRegisterAbstract = true;
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual bool CanDelete(qCSubject const&) const { return true; }
    virtual void Delete(qCSubject const& a_roSubject) const = 0;
};

class qIDuplicateAccess : public qIAccess
{
    qDECLARE_CLASS(qIDuplicateAccess, qIAccess, 3098804)
    static constexpr bool c_bRegisterAbstract = true;
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual bool CanDuplicate(qCSubject const&) const { return true; }
    virtual qCSubject Duplicate(qCSubject const& a_roSubject) const = 0;   // designates the copy
};

class qITransform3dAccess : public qIAccess
{
    qDECLARE_CLASS(qITransform3dAccess, qIAccess, 30584693)
    static constexpr bool c_bRegisterAbstract = true;    unsigned int GetClassId() const override { return c_uClassId; }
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

class qIScale3dAccess : public qITransform3dAccess
{
    qDECLARE_CLASS(qIScale3dAccess, qITransform3dAccess, 1856085)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual bool CanScaleWithPivot(qCSubject const&) const { return false; }
    // Scales by the factors per axis about the pivot.
    virtual void ScaleWithPivot(qCSubject const& a_roSubject, qCVec3 const& a_vPivot, qCVec3 const& a_vScale) const = 0;
};

// Moves through a function the owner gives.
class qCFuncMove3dAccess : public qIMove3dAccess
{
    qDECLARE_CLASS(qCFuncMove3dAccess, qIMove3dAccess, 3931745)
    static void StaticConstructor(qCMetaClass&) {}
    static constexpr bool c_bRegisterAbstract = true;
    unsigned int GetClassId() const override { return c_uClassId; }

    typedef void (*tMove)(qCSubject const&, qCVec3 const&);
    tMove m_pfMove = nullptr;

    qCFuncMove3dAccess() = default;
    explicit qCFuncMove3dAccess(tMove a_pfMove) : m_pfMove(a_pfMove) {}
    void Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const override
    {
        if (m_pfMove)
            m_pfMove(a_roSubject, a_vOffset);
    }
};

// Moves a reflected qCVec3 field of the subject's object: reads the whole
// value, adds the offset and writes it back through the field, so the
// field's setter and constraints see the change. A missing field, or one
// that does not hold a qCVec3, moves nothing.
class qCFieldMove3dAccess : public qIMove3dAccess
{
    qDECLARE_CLASS(qCFieldMove3dAccess, qIMove3dAccess, 43686560)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    virtual qIMetaField const* GetField() const = 0;
    void Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const override;
};
