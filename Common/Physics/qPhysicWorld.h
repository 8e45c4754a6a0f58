// The physics world of a scene, the scene context that attaches it, the
// physics module that installs collision meshes, and the nearest-hit ray
// casts built on the world's per-hit casts. The engine ships no back end:
// a scene has a world only when a back end's context is added to it, and
// every caller tests for it. Main thread only: callbacks run on the caller.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qVector2.h"
#include "Common/Physics/qPhysicObject.h"
#include "Common/Serialization/qSerializable.h"

class qC3dShapeList;
class qCDebugDrawInfo;
class qCImRenderer;
struct qSTime;

// What the physics module answers for an installed collision mesh; null when none.
typedef void* qPhysicMeshHandle;

class qIPhysicWorld : public qISerializable
{
    qDECLARE_CLASS(qIPhysicWorld, qISerializable, 21165608)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Physic world", "Gravity"
    unsigned int GetClassId() const override { return c_uClassId; }

    // One call per hit, in any order; the fraction runs from 0 at 'from' to 1 at 'to'.
    typedef void (*tRayCastCallback)(qIPhysicObject& a_roObject, qCVec3 const& a_vNormal, float a_fFraction,
                                     void* a_pUserData);
    typedef void (*tContactCallback)(qIPhysicObject& a_roOther, qCVec3 const& a_vPoint, qCVec3 const& a_vNormal,
                                     void* a_pUserData);

    ~qIPhysicWorld() override = default;

    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const {}
    virtual void SetShowDebugDraw(bool) {}
    virtual void GameStart() {}
    virtual void GameStop() {}
    virtual void Update(qSTime const&) {}                   // one simulation step per scene update
    virtual void SetGravity(qCVec3 const& a_v) = 0;
    virtual qCVec3 GetGravity() const = 0;

    // Each creator answers an object already added to the world; each
    // destroyer takes an object of its partner and removes and frees it.
    virtual qIStaticBox* CreateStaticBox(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vHalfExtent, void* a_p) = 0;
    virtual void DestroyStaticBox(qIStaticBox* a_pObject) = 0;
    virtual qIStaticSphere* CreateStaticSphere(qCPhysicFilter const& a_roFilter, void* a_p, float a_fRadius) = 0;
    virtual void DestroyStaticSphere(qIStaticSphere* a_pObject) = 0;
    virtual qIStaticCylinder* CreateStaticCylinder(qCPhysicFilter const& a_roFilter, void* a_p, float a_fRadius,
                                                   float a_fHalfHeight) = 0;
    virtual void DestroyStaticCylinder(qIStaticCylinder* a_pObject) = 0;
    virtual qIStaticSharedShapeList* CreateStaticSharedShapeList(qCPhysicFilter const& a_roFilter,
                                                                 qPhysicMeshHandle a_hMesh, void* a_p) = 0;
    virtual void DestroyStaticSharedShapeList(qIStaticSharedShapeList* a_pObject) = 0;
    virtual qIDynamicBox* CreateDynamicBox(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vHalfExtent, float a_fMass) = 0;
    virtual void DestroyDynamicBox(qIDynamicBox* a_pObject) = 0;
    virtual qIDynamicCapsule* CreateDynamicCapsule(qCPhysicFilter const& a_roFilter, float a_fMass, float a_fWidth,
                                                   float a_fHeight) = 0;
    virtual void DestroyDynamicCapsule(qIDynamicCapsule* a_pObject) = 0;
    virtual qIPhysicCharacter* CreateCharacter(qCPhysicFilter const& a_roFilter, float a_fWidth, float a_fHeight,
                                               float a_fStepHeight) = 0;
    virtual void DestroyCharacter(qIPhysicCharacter* a_pObject) = 0;
    // Row-major heights, one row per z step.
    virtual qIPhysicTerrain* CreateTerrain(qCPhysicFilter const& a_roFilter, qCTVector2<float> const& a_rvHeights,
                                           unsigned int a_uRowLength, unsigned int a_uRowCount, float a_fMinHeight,
                                           float a_fMaxHeight) = 0;
    virtual void DestroyTerrain(qIPhysicTerrain* a_pObject) = 0;

    virtual void RayCastEach(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                             tRayCastCallback a_pfCallback, void* a_pUserData) = 0;
    virtual void RayCastRequestEach(qCPhysicRaycastFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                                    tRayCastCallback a_pfCallback, void* a_pUserData) = 0;
    virtual void QueryContacts(qCPhysicFilter const& a_roFilter, qIPhysicObject& a_roObject,
                               tContactCallback a_pfCallback, void* a_pUserData) = 0;

    // Nearest hit: the smallest fraction, the first reported among equals.
    // False, outputs untouched, when nothing (or only ignored objects) is hit.
    // The normal is passed through as the back end reported it.
    bool RayCast(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCVec3* a_pHitPoint,
                 qCVec3* a_pHitNormal, qIPhysicObject** a_ppHitObject);
    bool RayCast(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                 qCTBuffer<qIPhysicObject*> const& a_rvIgnore, qCVec3* a_pHitPoint, qCVec3* a_pHitNormal,
                 qIPhysicObject** a_ppHitObject);
    bool RayCastRequest(qCPhysicRaycastFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                        qCVec3* a_pHitPoint, qCVec3* a_pHitNormal, qIPhysicObject** a_ppHitObject);
    bool RayCastRequest(qCPhysicRaycastFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                        qCTBuffer<qIPhysicObject*> const& a_rvIgnore, qCVec3* a_pHitPoint, qCVec3* a_pHitNormal,
                        qIPhysicObject** a_ppHitObject);

    // The nearest-hit state a cast's callback fills through its user data
    // (never a process-wide pointer: casts may nest).
    struct qSNearestHit
    {
        float m_fFraction = 3.4028235e38f;
        qCVec3 m_vNormal;
        qIPhysicObject* m_pObject = nullptr;
        qIPhysicObject* const* m_ppIgnore = nullptr;    // the ignore forms' buffer, read once per hit
        unsigned int m_uIgnoreCount = 0;
    };
    static void _NearestHitCallback(qIPhysicObject& a_roObject, qCVec3 const& a_vNormal, float a_fFraction, void* a_pData);
    static void _NearestHitIgnoreCallback(qIPhysicObject& a_roObject, qCVec3 const& a_vNormal, float a_fFraction,
                                          void* a_pData);
    // True when a hit was kept; then the asked outputs are written.
    static bool _ReportNearest(qSNearestHit const& a_roHit, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                               qCVec3* a_pHitPoint, qCVec3* a_pHitNormal, qIPhysicObject** a_ppHitObject);

protected:
    qIPhysicWorld() = default;
    // A back end's create and destroy operations call these.
    void _AddObject(qIPhysicObject& a_roObject, qCPhysicFilter const& a_roFilter);
    void _RemoveObject(qIPhysicObject& a_roObject) { a_roObject._RemovingFromWorld(); }
};

// Attaches a back end's world to a scene: the scene's world pointer, the
// "Physic" debug-draw flag, and the world's start, step and stop.
class qIPhysicSceneContext : public qIGameSceneContext
{
    qDECLARE_CLASS(qIPhysicSceneContext, qIGameSceneContext, 22044925)
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iDebugDrawFlag = 22044925;

    void AddToScene(qIGameScene& a_roScene) override;
    void RemoveFromScene(qIGameScene& a_roScene) override;
    void PreGameStart() override;
    void PreGameUpdate(qSTime const&) override {}
    void PostGameUpdate(qSTime const& a_rTime) override;   // after the scene's objects ran
    void PreGameStop() override;
    virtual qIPhysicWorld* GetPhysicWorld() = 0;
};

// Installs collision meshes for the worlds. Nothing in the engine registers
// one; without it a mesh keeps a null handle.
class qIPhysicModule : public qCTSingleton<qIPhysicModule>
{
public:
    static qIPhysicModule* Get() { return *_GrabPointer(); }

    virtual ~qIPhysicModule() = default;
    virtual void InstallCollisionMesh(qC3dShapeList const& a_roShapes, qPhysicMeshHandle& a_rhOut) = 0;
    virtual void UninstallCollisionMesh(qPhysicMeshHandle a_hMesh) = 0;

protected:
    qIPhysicModule() : qCTSingleton<qIPhysicModule>(this) {}
};

// Nearest hit on one world. Unlike the world's own casts, a rigid object's
// normal is turned by the object's current rotation.
class qCPhysicRayCast
{
public:
    explicit qCPhysicRayCast(qIPhysicWorld& a_roWorld) : m_roWorld(a_roWorld) {}

    bool RayCastNearest(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float* a_pfFraction,
                        qCVec3* a_pNormal, qIPhysicObject** a_ppObject);

    qIPhysicWorld& m_roWorld;
    float m_fBestFraction = 3.4028235e38f;
    qIPhysicObject* m_pBestObject = nullptr;
    qCVec3 m_vBestNormal;

private:
    static void _Callback(qIPhysicObject& a_roObject, qCVec3 const& a_vNormal, float a_fFraction, void* a_pData);
};

// The scene's world, or null when no physics context is attached.
qIPhysicWorld* qGetPhysicWorld(qIGameScene const* a_pScene);
