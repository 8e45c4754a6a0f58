// Projectiles: small spheres of the game's sphere-physics engine fired by a
// game object, each showing a geometry and a flat shadow under it, asleep
// after a fixed life and reused by later shots. Flight, collisions and the
// pool belong to the engine and the emitter base; this adds the shadow, the
// facing along the flight and the component's wiring. Main thread only.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Engine/qPhysicEmitter.h"
#include "Common/Kernel/qCall.h"

class qCEmitedProjectile : public qCGraphicDynamicSphere
{
    qDECLARE_CLASS(qCEmitedProjectile, qCGraphicDynamicSphere, 6558423)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCEmitedProjectile() = default;
    qCEmitedProjectile(qCEmitedProjectile const&) = delete;

    // The sphere and its node; the shadow on the plane y = -0.9 under it; the
    // node turned along the speed unless the speed is zero.
    void SetPosition(qCVec3 const& a_p) override;
    void SetEnabled(bool a_bEnabled) override;          // the shadow shown or hidden with it

    static constexpr float c_fShadowY = -0.9f;
    static constexpr float c_fShadowScale = 0.2f;
    qI3dGraphNode* m_pShadowNode = nullptr;             // owned through the emitter
};

class qCProjectileEmitter : public qCObjectEmitter
{
    qDECLARE_CLASS(qCProjectileEmitter, qCObjectEmitter, 6558427)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCProjectileEmitter() = default;
    qCProjectileEmitter(qCProjectileEmitter const&) = delete;
    ~qCProjectileEmitter() override;                    // its own DestroySphere must still run

    void Update(qSTime const& a_rt) override { qCObjectEmitter::Update(a_rt); }
    qCPooledSphere* CreateSphere() override;            // a projectile without shadow
    // The graphic of the base, then a shadow node under the parent node
    // showing "dh_shadow.dae" of the archive "dungeon".
    void ConstructSphere(qCPooledSphere& a_roSphere) override;
    void DestroySphere(qCPooledSphere& a_roSphere) override;   // the shadow first
};

class qCGoCptProjectile : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptProjectile, qCGoComponent, 6716586)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Projectile component"

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoCptProjectile();
    qCGoCptProjectile(qCGoCptProjectile const&) = delete;
    ~qCGoCptProjectile() override;

    static constexpr float c_fLife = 5.0f;
    static constexpr float c_fRadius = 0.1f;

    bool Serialize(qISerializer& a_roSerializer) override;   // component part, geometry reference
    // Without a physics engine in the game the emitter is not registered:
    // nothing flies and Emit answers null.
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameUpdate(qSTime const& a_rt) override { m_oEmitter.Update(a_rt); }
    bool IsGameUpdatable() const override { return true; }

    qCPooledSphere* Emit(qCVec3 const& a_vPosition, qCVec3 const& a_vSpeed)
    {
        return m_oEmitter.Emit(a_vPosition, a_vSpeed);
    }
    void Asleep(qCPooledSphere& a_roSphere) { m_oEmitter.Asleep(a_roSphere); }

    qCResourceRef const& UIGetGeometryRef() const { return m_rrGeometry; }
    // Registered: the emitter is rebuilt with the new geometry. Not
    // registered: only kept for the next registration.
    void UISetGeometryRef(qCResourceRef const& a_roRef);

    void _OnProjectileCollisionCb(qCCollisionInfo const& a_roInfo);

    qCProjectileEmitter m_oEmitter;
    qCTCall1<qCCollisionInfo const&> m_oCollisionHandler;     // the owner's, empty by default
    qCResourceRef m_rrGeometry;
};
