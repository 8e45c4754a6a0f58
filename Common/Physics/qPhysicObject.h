// The physical object interfaces a physics back end implements: the common
// base (owner pointer, world, filter, active flag) and one interface per
// kind of rigid body, terrain, character and rope. Only the operations the
// engine calls are declared. None is ever built from data: their reflected
// construction stops the program. Main thread only.
#pragma once

#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Physics/qPhysicFilter.h"
#include "Common/Reflection/qTypedPtr.h"

class qIPhysicWorld;

class qIPhysicObject
{
    qDECLARE_VIRTUAL_CLASS(qIPhysicObject, qCNullClass, 21165692)
    static void StaticConstructor(qCMetaClass&) {}
    static constexpr bool c_bRegisterAbstract = true;
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qIPhysicObject() = default;

    // Stores the flag; the back end hears of it only when it changes.
    void Activate(bool a_bActive)
    {
        if (a_bActive == m_bActive)
            return;
        m_bActive = a_bActive;
        _Activate(a_bActive);
    }
    // Reaches the back end only when a word differs: the preset id is not compared.
    void SetFilter(qCPhysicFilter const& a_roFilter)
    {
        if (a_roFilter.m_uFlags != m_oFilter.m_uFlags || a_roFilter.m_uMask != m_oFilter.m_uMask)
            _SetFilter(a_roFilter);
    }
    qIPhysicWorld* GetWorld() const { return m_pWorld; }
    qCPhysicFilter const& GetFilter() const { return m_oFilter; }

    virtual void _AddedToWorld(qIPhysicWorld& a_roWorld) { m_pWorld = &a_roWorld; }
    virtual void _RemovingFromWorld() { m_pWorld = nullptr; }
    virtual void _Activate(bool) {}
    virtual void _SetFilter(qCPhysicFilter const& a_roFilter) { m_oFilter = a_roFilter; }

    qCTypedPtr m_oUserPtr;                      // the owning game object, when its owner sets it
    qIPhysicWorld* m_pWorld = nullptr;
    qCPhysicFilter m_oFilter;
    bool m_bActive = true;

protected:
    qIPhysicObject() = default;                 // back ends only
    qIPhysicObject(qIPhysicObject const&) = default;
};

class qIRigidObject : public qIPhysicObject
{
    qDECLARE_CLASS(qIRigidObject, qIPhysicObject, 21165693)
    unsigned int GetClassId() const override { return c_uClassId; }

    virtual void SetPosition(qCVec3 const& a_v) = 0;        // the origin
    virtual void SetTransform(qCMatrix4 const& a_m) = 0;    // rotation and translation
    virtual void SetScale(qCVec3 const& a_v) = 0;           // the shape, about its origin
    virtual void GetTransform(qCMatrix4& a_rm) const = 0;
};

#define qPHYSIC_INTERFACE(Class, Base, Id)                                                                       \
    class Class : public Base                                                                                    \
    {                                                                                                            \
        qDECLARE_CLASS(Class, Base, Id)                                                                          \
        unsigned int GetClassId() const override { return c_uClassId; }                                          \
    }

qPHYSIC_INTERFACE(qIStaticBox, qIRigidObject, 21165699);
qPHYSIC_INTERFACE(qIStaticSphere, qIRigidObject, 21165698);
qPHYSIC_INTERFACE(qIStaticCylinder, qIRigidObject, 21165707);
qPHYSIC_INTERFACE(qIStaticConvex, qIRigidObject, 21165700);
qPHYSIC_INTERFACE(qIStaticTriangleMesh, qIRigidObject, 21165704);
qPHYSIC_INTERFACE(qIStaticShapeList, qIRigidObject, 21165702);
qPHYSIC_INTERFACE(qIStaticSharedShapeList, qIRigidObject, 21165703);
qPHYSIC_INTERFACE(qIGhostBox, qIRigidObject, 263660639);
qPHYSIC_INTERFACE(qIGhostSphere, qIRigidObject, 263660708);
qPHYSIC_INTERFACE(qIGhostCylinder, qIRigidObject, 263660729);

class qIPhysicTerrain : public qIRigidObject
{
    qDECLARE_CLASS(qIPhysicTerrain, qIRigidObject, 246990146)
    unsigned int GetClassId() const override { return c_uClassId; }

    virtual void SetCellSize(qCVec2 const& a_v) = 0;        // sample spacing along x and z
};

class qIDynamicBody : public qIRigidObject
{
    qDECLARE_CLASS(qIDynamicBody, qIRigidObject, 21165694)
    unsigned int GetClassId() const override { return c_uClassId; }

    virtual float GetMass() const = 0;
    virtual qCVec3 GetPosition() const = 0;                 // the body's centre
    virtual void ApplyImpulse(qCVec3 const& a_v) = 0;       // over the next step
    virtual qCVec3 GetLinearVelocity() const = 0;
    virtual void SetLinearVelocity(qCVec3 const& a_v) = 0;
    virtual void SetFriction(float a_f) = 0;
    virtual void SetAllowedRotationAxes(bool a_bX, bool a_bY, bool a_bZ) = 0;
};

qPHYSIC_INTERFACE(qIDynamicBox, qIDynamicBody, 21165695);
qPHYSIC_INTERFACE(qIDynamicSphere, qIDynamicBody, 21165696);
qPHYSIC_INTERFACE(qIDynamicConvex, qIDynamicBody, 23407329);

class qIDynamicCapsule : public qIDynamicBody
{
    qDECLARE_CLASS(qIDynamicCapsule, qIDynamicBody, 22161686)
    unsigned int GetClassId() const override { return c_uClassId; }

    virtual float GetHeight() const = 0;                    // the full height
};

// A kinematic controller: not a rigid object.
class qIPhysicCharacter : public qIPhysicObject
{
    qDECLARE_CLASS(qIPhysicCharacter, qIPhysicObject, 21165697)
    unsigned int GetClassId() const override { return c_uClassId; }

    virtual void SetFallSpeed(float a_f) = 0;
    virtual void SetJumpSpeed(float a_f) = 0;
    virtual void SetGravity(float a_f) = 0;
    virtual void SetMaxSlope(float a_f) = 0;
    virtual void SetPosition(qCVec3 const& a_v) = 0;
    virtual qCVec3 GetPosition() const = 0;
    virtual void SetOrientation(qCQuaternion const& a_q) = 0;
    virtual void SetTransform(qCMatrix4 const& a_m) = 0;
    virtual void Move(qCVec3 const& a_vVelocity, float a_fTimeStep) = 0;
    virtual void Jump() = 0;
    virtual bool IsOnGround() const = 0;
};

class qISoftRope : public qIPhysicObject
{
    qDECLARE_CLASS(qISoftRope, qIPhysicObject, 21165701)
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr bool c_bRegisterAbstract = true;

protected:
    qISoftRope() = default;
    qISoftRope(qISoftRope const&) = default;
};
