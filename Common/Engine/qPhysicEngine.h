// qCPhysicEngine: moves registered dynamic spheres under gravity and drag in
// sub-steps shorter than 0.95 of their radius, reports their contacts with
// every other registered shape as two collision records, and casts rays
// against static boxes. It owns nothing it is given; an optional partitioning
// narrows the contact search. Main thread only, one Update at a time.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Engine/qPhysicalObject.h"
#include "Common/Kernel/qColor.h"

class qCPhysicEmitter;
class qCStaticCollisionMesh;
class qIPartitioning;
class qIPartitioningAgent;
class qIPartitioningTraverser;

// Records for both objects of a contact, then first.Collide, then second's.
// n points from the second object towards the first; depth is the overlap
// measured along n, positive while they overlap (sum of radii less the
// distance for spheres, radius less the distance to the nearest point for
// boxes, cylinders and bars; the whole sum or radius when centres meet). The
// first object's push is n x (-depth), the second's n x depth.
void qPhysicalObjectCollide(qIPhysicalObject& a_roFirst, qIPhysicalObject& a_roSecond, qCVec3 const& a_vContact,
                            qCVec3 const& a_vNormal, float a_fDepth, qSTime const& a_rt);

class qCRayCastAgent
{
public:
    qIPartitioningAgent* m_pAgent = nullptr;
    qIPartitioningTraverser* m_pTraverser = nullptr;
    qCPhysicEngine* m_pEngine = nullptr;

    qIPhysicalObject* RayCast(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float* a_pT);
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;
};

class qCPhysicEngine : public qISerializable
{
    qDECLARE_CLASS(qCPhysicEngine, qISerializable, 1941991)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Physic Engine", two properties, one attribute

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr qCColor mc_oDynamicImRDrawColor{0.0f, 1.0f, 0.0f, 1.0f};        // green
    static constexpr qCColor mc_oFrozenDynamicImRDrawColor{0.0f, 1.0f, 1.0f, 1.0f};  // cyan
    // Past this many sub-steps in one frame the sphere's remaining time is
    // dropped: a tiny radius or a huge delta must not hold the frame forever.
    static constexpr unsigned int c_uMaxSubStepsPerFrame = 65536;

    qCTVector<qCDynamicSphere*> m_vpDynamicSpheres;
    qCTVector<qCStaticSphere*> m_vpStaticSpheres;
    qCTVector<qCStaticOBox*> m_vpBoxes;
    qCTVector<qCStaticOCylinder*> m_vpCylinders;
    qCTVector<qCGrindBar*> m_vpGrindBars;
    qCTVector<qCPhysicEmitter*> m_vpEmitters;           // so its destructor can take their spheres
    qCVec3 m_vGravity{0.0f, -9.8f, 0.0f};
    float m_fDragCoefficient = 0.07f;
    bool m_bRunning = false;
    qCTVector<bool> m_vbEnableStack;                    // one entry, true
    qIPartitioning* m_pPartitioning = nullptr;
    qIPartitioningTraverser* m_pTraverser = nullptr;
    qCTVector<qCRayCastAgent*> m_vpRayCastAgents;       // not owned: the callers' until DestroyRayCastAgent
    bool m_bDebugDraw = true;
    bool m_bStateImRDraw = true;
    bool m_bPartitioningImRDraw = false;
    bool m_bObjectsImRDraw = false;

    qCPhysicEngine();
    // Settings only: a copy lists nothing and has no partitioning, so two
    // engines never unregister or free the same things.
    qCPhysicEngine(qCPhysicEngine const& a_ro);
    qCPhysicEngine& operator=(qCPhysicEngine const&) = delete;
    // Unregisters what it lists, drops its traverser; its ray-cast agents are
    // left empty, without an engine, for their owners to delete.
    ~qCPhysicEngine() override;

    virtual void Start(qSTime const&) { m_bRunning = true; }
    virtual void Update(qSTime const& a_rt);
    virtual void Stop(qSTime const&) { m_bRunning = false; }
    virtual void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;

    // Registered objects and ray-cast agents move into the new partitioning
    // (hold nothing without one).
    void SetPartitioning(qIPartitioning* a_pPartitioning);
    qIPartitioning* GetPartitioning() const { return m_pPartitioning; }

    // False (nothing registered) for a radius that is not a positive finite number.
    bool RegisterObject(qCDynamicSphere& a_ro);
    void RegisterObject(qCStaticSphere& a_ro);
    void RegisterObject(qCStaticOBox& a_ro);
    void RegisterObject(qCStaticOCylinder& a_ro);
    void RegisterObject(qCGrindBar& a_ro);
    void RegisterObject(qCPhysicEmitter& a_ro);
    void RegisterObject(qCStaticCollisionMesh&) {}      // not supported
    // Each does nothing for an object this engine does not list.
    void UnregisterObject(qCDynamicSphere& a_ro);
    void UnregisterObject(qCStaticSphere& a_ro);
    void UnregisterObject(qCStaticOBox& a_ro);
    void UnregisterObject(qCStaticOCylinder& a_ro);
    void UnregisterObject(qCGrindBar& a_ro);
    void UnregisterObject(qCPhysicEmitter& a_ro);       // the emitter destroys its spheres
    void UnregisterObject(qCStaticCollisionMesh&) {}    // not supported
    // Whatever kind the object is, found by address: what a base destructor calls.
    void UnregisterAny(qIPhysicalObject& a_ro);

    // Null without a partitioning.
    qCRayCastAgent* CreateRayCastAgent();
    // Through the partitioning that holds its parts: another engine's agent
    // goes through that engine.
    void DestroyRayCastAgent(qCRayCastAgent* a_pAgent);
    // The nearest static box the segment enters; its entry fraction in t. Null
    // (t untouched) without a partitioning or a hit.
    qIPhysicalObject* RayCast(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float* a_pT);
    qIPhysicalObject* RayCast(qCRayCastAgent& a_roAgent, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float* a_pT);
    qIPhysicalObject* _RayCast(qIPartitioningAgent& a_roAgent, qIPartitioningTraverser& a_roTraverser,
                               qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float* a_pT);

    bool HasStateImRDraw() const { return m_bStateImRDraw; }
    void SetStateImRDraw(bool a_b) { m_bStateImRDraw = a_b; }
    bool GetPartitioningImRDraw() const { return m_bPartitioningImRDraw; }
    void SetPartitioningImRDraw(bool a_b) { m_bPartitioningImRDraw = a_b; }
    qCVec3 const& GetGravity() const { return m_vGravity; }
    float GetDragCoefficient() const { return m_fDragCoefficient; }

    // n . p > n . a with n = (a - b) x (a - c).
    static bool HalfSpaceTest(qCVec3 const& a_p, qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c);
    // The line p0 -> p1 against the plane through the centre; true when the
    // crossing (t written) lies within tolerance of the circle of the radius.
    static bool IntersectionLineCircle(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_vCentre,
                                       qCVec3 const& a_vNormal, float a_fRadius, float a_fTolerance, float& a_rfT);

    void _UpdateDynSphere(qSTime const& a_rt, qCDynamicSphere& a_roSphere);

private:
    void _Register(qIPhysicalObject& a_ro);
    void _CreateAgent(qIPhysicalObject& a_ro);          // bound, bounds set, active when enabled
    void _DestroyAgent(qIPhysicalObject& a_ro);         // out of the partitioning, none held
    void _CreateRayCastParts(qCRayCastAgent& a_ro);     // its agent and traverser, none without a partitioning
    void _DestroyRayCastParts(qCRayCastAgent& a_ro);    // out of the partitioning, none held
    template <class F>
    void _ForEachAgentHolder(F const& a_fVisit);        // every registered object that may hold an agent
    void _Unregister(qIPhysicalObject& a_ro);
    void _Contacts(qCDynamicSphere& a_roSphere, qSTime const& a_rt);
    static void _VisitNearby(qIPartitioningTraverser& a_roTraverser, qIPartitioningAgent& a_roAgent);
    static void _VisitRay(qIPartitioningTraverser& a_roTraverser, qIPartitioningAgent& a_roAgent);
    void _TestObject(qCDynamicSphere& a_roSphere, qIPhysicalObject& a_roOther, int a_iKind, qSTime const& a_rt);
};
