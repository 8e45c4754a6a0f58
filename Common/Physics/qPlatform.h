// Moving platforms and what rides them: the attachable (a positioned object
// that can stand on a platform), the attach point a platform holds, and the
// scene context listing a scene's attachables. The engine has no concrete
// attachable; attach points keep plain pointers, so an attachable detaches
// and unregisters before it goes. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Physics/qPhysicObject.h"

class qCPlatformAttachPoint;
class qCPlatformingSceneContext;

class qIPlatformAttachable : public qCPosRotGo
{
    qDECLARE_CLASS(qIPlatformAttachable, qCPosRotGo, 248541027)
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr bool c_bRegisterAbstract = true;

    // Once per platform move while attached.
    virtual void MoveWithPlatform(qCVec3 const& a_vMovement) = 0;
    // Whether this object's physical object touches the point's surface from
    // above (a contact normal y strictly above 0.4). False without a physical
    // object or a world.
    virtual bool CanAttachTo(qCPlatformAttachPoint& a_roPoint);

    void CheckPlatformDetach();                 // detaches when no longer standing on its point
    void Detach();

    qIPhysicObject* m_pPhysicObject = nullptr;  // the deriving class's
    qCPlatformAttachPoint* m_pAttachPoint = nullptr;

protected:
    qIPlatformAttachable() = default;
};

class qCPlatformAttachPoint
{
public:
    qDECLARE_CLASS(qCPlatformAttachPoint, qCNullClass, 248541898)
    static void StaticConstructor(qCMetaClass&) {}

    qCPlatformAttachPoint() = default;
    qCPlatformAttachPoint(qCPlatformAttachPoint const&) = default;   // pointers and list
    qCPlatformAttachPoint& operator=(qCPlatformAttachPoint const&) = default;
    // Its riders let it go: a rider kept riding a destroyed point would
    // detach through freed memory. A rider of another point (a copy's list)
    // keeps its own.
    ~qCPlatformAttachPoint();

    // Attaches, in registration order, every free registered attachable that
    // stands on the surface. Nothing without a surface or a context.
    void CheckAttach();
    void Attach(qIPlatformAttachable& a_roAttachable);      // no test
    void Move(qCVec3 const& a_vMovement);                   // each attached one, in attachment order
    void Detach(qIPlatformAttachable& a_roAttachable);

    qIPhysicObject* m_pPhysicObject = nullptr;              // the surface
    qCPlatformingSceneContext* m_pContext = nullptr;
    qCTVector<qIPlatformAttachable*> m_vpAttached;
};

class qCPlatformingSceneContext : public qIGameSceneContext
{
    qDECLARE_CLASS(qCPlatformingSceneContext, qIGameSceneContext, 234277126)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    void RegisterAttachable(qIPlatformAttachable& a_roAttachable) { m_vpAttachables.AddCopyIfNotFound(&a_roAttachable); }
    void UnregisterAttachable(qIPlatformAttachable& a_roAttachable) { m_vpAttachables.FindAndRemove(&a_roAttachable); }

    qCTVector<qIPlatformAttachable*> m_vpAttachables;
};
