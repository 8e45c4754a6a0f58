// Emitters launch pooled dynamic spheres into a physics engine and recycle
// them: an emitted sphere lives its lifetime, then sleeps (disabled, still
// registered) in the pool until the next emission reuses it, last in first
// out. An emitter owns its spheres; unregistering it, or destroying it,
// destroys them. The object emitter also shows a geometry on each sphere.
#pragma once

#include "Common/Engine/qPhysicalObject.h"
#include "Common/Resource/qResource.h"
#include "Common/Resource/qResourceRef.h"

class qCBasic3dGraphNode;
class qCGeometry;
class qCPhysicEmitter;
class qI3dGraphNode;

class qCPooledSphere : public qCDynamicSphere
{
    qDECLARE_CLASS(qCPooledSphere, qCDynamicSphere, 5898)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    float m_fLifeLeft = 0.0f;

    virtual void OnAwake(qCPhysicEmitter& a_roEmitter);   // life left = the emitter's lifetime
    virtual void OnAsleep(qCPhysicEmitter&) {}
};

class qCGraphicDynamicSphere : public qCPooledSphere
{
    qDECLARE_CLASS(qCGraphicDynamicSphere, qCPooledSphere, 5786)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCResourceRef m_oResourceRef;                       // kept only
    qCBasic3dGraphNode* m_pNode = nullptr;              // built and destroyed by its emitter

    qCGraphicDynamicSphere() = default;
    // A copy shows nothing: the node belongs to the original's emitter.
    qCGraphicDynamicSphere(qCGraphicDynamicSphere const& a_ro) : qCPooledSphere(a_ro), m_oResourceRef(a_ro.m_oResourceRef) {}
    void SetPosition(qCVec3 const& a_p) override;       // and the node's translation
    void SetEnabled(bool a_bEnabled) override;          // and the node's visibility
    void OnAwake(qCPhysicEmitter& a_roEmitter) override;   // the node shows the emitter's current geometry
};

class qCPhysicEmitter : public qIPhysicalObject
{
    // Reflected straight below the serializable: its stored form has no physical part.
    qDECLARE_CLASS(qCPhysicEmitter, qISerializable, 5900)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // 1.2

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    float m_fLifetime = 2.0f;
    float m_fSphereRadius = 0.1f;
    unsigned int m_uCount = 10;                         // stored only
    qCTVector<qCPooledSphere*> m_vpAwake;               // owned, in emission order
    qCTVector<qCPooledSphere*> m_vpPool;                // owned, last put first reused

    qCPhysicEmitter() : qIPhysicalObject(qSPhysicAgentKind::PhysicEmitter) {}
    // Settings only: a copy owns no spheres and is not registered.
    qCPhysicEmitter(qCPhysicEmitter const& a_ro);
    ~qCPhysicEmitter() override;                        // unregistered first: its spheres go

    bool Serialize(qISerializer& a_roSerializer) override;   // base, lifetime, radius, count
    void UpdatePartitioningAgent() override {}

    virtual void Update(qSTime const& a_rt);            // ages the awake spheres; expired ones sleep
    virtual qCPooledSphere* CreateSphere();
    virtual void ConstructSphere(qCPooledSphere&) {}
    virtual void DestroySphere(qCPooledSphere& a_roSphere);

    // Null before registration with an engine.
    qCPooledSphere* Emit(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity);
    void Asleep(qCPooledSphere& a_roSphere);            // nothing unless awake
    void SetLifetime(float a_f) { m_fLifetime = a_f; }
    void SetSphereRadius(float a_f) { m_fSphereRadius = a_f; }

    void _SetEngine(qCPhysicEngine* a_pEngine) { m_pEngine = a_pEngine; }
    void _Unregister();                                 // every sphere unregistered and destroyed

private:
    void _PutToSleep(unsigned int a_uAwakeIndex);
};

class qCObjectEmitter : public qCPhysicEmitter
{
    qDECLARE_CLASS(qCObjectEmitter, qCPhysicEmitter, 5787)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qI3dGraphNode* m_pParentNode = nullptr;             // not owned; the spheres' nodes go under it
    qCTResourcePtr<qCGeometry> m_pGeometry;
    qCResourceRef m_oGeometryRef;

    qCObjectEmitter() = default;
    qCObjectEmitter(qCObjectEmitter const& a_ro);
    ~qCObjectEmitter() override;                        // its own DestroySphere must still run

    void SetGeometryRef(qCResourceRef const& a_roRef);
    qCPooledSphere* CreateSphere() override;
    // A node with a graphic object, only with a held geometry that has meshes.
    void ConstructSphere(qCPooledSphere& a_roSphere) override;
    void DestroySphere(qCPooledSphere& a_roSphere) override;
};
