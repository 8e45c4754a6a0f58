// The objects the sphere physics engine moves and tests: the common base
// (surface, collision callback, enable flag, partitioning agent), the static
// shapes, the grind bar and the dynamic sphere. They belong to whoever builds
// them; a registered object unregisters itself when destroyed, so the engine
// never keeps a dangling entry. Main thread only.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qLine3d.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qVec3.h"
#include "Common/Serialization/qSerializable.h"

class qCDebugDrawInfo;
class qCImRenderer;
class qCOBox3;
class qCPhysicEngine;
class qIPartitioningAgent;
class qIPhysicalObject;

// Partitioning agent kinds; 4 is unused.
struct qSPhysicAgentKind
{
    enum Type : int { DynamicSphere = 0, StaticOBox = 1, StaticOCylinder = 2, StaticSphere = 3, GrindBar = 5,
                      PhysicEmitter = 6, RayCast = 7, Other = 8, Count = 9 };
};

class qCSurface
{
public:
    float m_fBounce = 0.4f;
    float m_fAdhesion = 1.0f;

    void SetBounce(float a_f) { m_fBounce = a_f; }
    void SetAdhesion(float a_f) { m_fAdhesion = a_f; }
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // bounce, then adhesion
};

// What one object of a contact hears. The normal points from the other
// object towards this one; the push is where this object would go to end the
// overlap (see qPhysicalObjectCollide for the depth convention).
class qCCollisionInfo
{
public:
    qCVec3 m_vNormal;
    qCVec3 m_vPush;
    qCVec3 m_vContact;
    qSTime m_tTime;
    qIPhysicalObject* m_pSelf = nullptr;
    qIPhysicalObject* m_pOther = nullptr;
};

typedef qCTCall1<qCCollisionInfo const&> tPhysicCollisionCall;

class qIPhysicalObject : public qISerializable
{
    qDECLARE_CLASS(qIPhysicalObject, qISerializable, 5901)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // 1.2

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    bool m_bCollided = false;                           // set by Collide, never cleared here
    qCSurface m_oSurface;
    tPhysicCollisionCall m_oCollisionCall;
    qCPhysicEngine* m_pEngine = nullptr;                // set by registration
    void const* m_pOwner = nullptr;                     // equal owners never meet (two null ones included)
    bool m_bEnabled = true;
    unsigned int m_uFlags = 0;                          // stored only
    int m_iAgentKind = qSPhysicAgentKind::Other;
    qCColor m_cDebugColor{1.0f, 1.0f, 1.0f, 1.0f};
    qIPartitioningAgent* m_pAgent = nullptr;            // the partitioning's

    explicit qIPhysicalObject(int a_iAgentKind = qSPhysicAgentKind::Other) : m_iAgentKind(a_iAgentKind) {}
    // A copy is not registered: it takes neither the engine nor the agent.
    qIPhysicalObject(qIPhysicalObject const& a_ro);
    qIPhysicalObject& operator=(qIPhysicalObject const&) = delete;
    ~qIPhysicalObject() override;                       // unregisters from its engine

    // Surface, enabled and colour, then the flags word (from minor 1) under the
    // first switch; enabled and agent kind under the third (from minor 2).
    bool Serialize(qISerializer& a_roSerializer) override;
    // "qIApiObject" 1.0 data below this class reads as "qISerializable".
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const {}
    // Surface, callback, owner, enabled, colour and flags; not engine, agent or kind.
    virtual void CopyFrom(qIPhysicalObject const& a_roOther);
    virtual void UpdatePartitioningAgent() {}
    virtual void Collide(qCCollisionInfo& a_roInfo);    // collided flag, then the callback
    virtual void SetEnabled(bool a_bEnabled);           // nothing when unchanged; (de)activates the agent

    bool IsEnabled() const { return m_bEnabled; }
    qCPhysicEngine* GetEngine() const { return m_pEngine; }
    void SetCollisionCall(tPhysicCollisionCall const& a_oCall) { m_oCollisionCall = a_oCall; }
    void SetOwner(void const* a_pOwner) { m_pOwner = a_pOwner; }
};

class qIStaticObject : public qIPhysicalObject
{
    qDECLARE_CLASS(qIStaticObject, qIPhysicalObject, 6065)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // 1.2, never built from data

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool m_bStaticFlag = false;                         // nothing reads it

protected:
    explicit qIStaticObject(int a_iAgentKind = qSPhysicAgentKind::Other) : qIPhysicalObject(a_iAgentKind) {}
};

class qCStaticSphere : public qIStaticObject
{
    qDECLARE_CLASS(qCStaticSphere, qIStaticObject, 5895)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVec3 m_vCentre;
    float m_fRadius = 0.5f;

    qCStaticSphere() : qIStaticObject(qSPhysicAgentKind::StaticSphere) {}
    bool Serialize(qISerializer& a_roSerializer) override;   // physical part, centre, radius
    void UpdatePartitioningAgent() override;            // nothing without an agent
    void RepulseFromCollision(qCCollisionInfo const& a_roInfo, float a_fFactor);
    void RepulseXZFromCollision(qCCollisionInfo const& a_roInfo, float a_fFactor);   // x and z less the push
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qCStaticOBox : public qIPhysicalObject
{
    qDECLARE_CLASS(qCStaticOBox, qIPhysicalObject, 5892)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // 1.1

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCMatrix4 m_mTransform;
    qCBox3 m_oLocalBounds;

    qCStaticOBox() : qIPhysicalObject(qSPhysicAgentKind::StaticOBox) {}
    bool Serialize(qISerializer& a_roSerializer) override;   // physical part, transform, bounds
    // Bounds from the box, transform = Mul(m, the box's transform).
    void SetTransformedOBox(qCMatrix4 const& a_m, qCOBox3 const& a_roBox);
    void ComputeNearestPoint(qCVec3 const& a_p, qCVec3& a_rOut) const;   // p itself when inside
    void UpdatePartitioningAgent() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

// Its transform's translation is the centre, its second row the axis.
class qCStaticOCylinder : public qIPhysicalObject
{
    qDECLARE_CLASS(qCStaticOCylinder, qIPhysicalObject, 5893)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCMatrix4 m_mTransform;
    float m_fRadius = 0.5f;
    float m_fTop = 0.5f;
    float m_fBottom = -0.5f;

    qCStaticOCylinder() : qIPhysicalObject(qSPhysicAgentKind::StaticOCylinder) {}
    bool Serialize(qISerializer& a_roSerializer) override;   // physical part, transform, radius, top, bottom
    virtual qCVec3 GetPosition() const { return m_mTransform.GetTranslation(); }
    virtual void SetPosition(qCVec3 const& a_p);        // the agent is not updated
    void ComputeAABBox(qCBox3& a_rOut) const;
    void ComputeNearestPoint(qCVec3 const& a_p, qCVec3& a_rOut) const;
    void UpdatePartitioningAgent() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

// A polyline spheres touch; it keeps no agent and is met only without a
// partitioning's help (the engine walks its own list).
class qCGrindBar : public qIPhysicalObject
{
    qDECLARE_CLASS(qCGrindBar, qIPhysicalObject, 5897)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCBox3 m_oBounds;
    qCPhysicEngine* m_pBarEngine = nullptr;
    int m_iValue = 0;                                   // stored only
    qCLine3d m_oLine;
    bool m_bValue = true;                               // stored only

    qCGrindBar() : qIPhysicalObject(qSPhysicAgentKind::GrindBar) {}
    ~qCGrindBar() override;                             // leaves the engine's bar list
    // Value, line, bool (no physical part); bounds recomputed after a read.
    bool Serialize(qISerializer& a_roSerializer) override;
    void RecalcBounding() { m_oLine.ComputeBoundingBox(m_oBounds); }
};

class qIDynamicObject : public qIPhysicalObject
{
    qDECLARE_CLASS(qIDynamicObject, qIPhysicalObject, 6064)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // 1.2

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVec3 m_vVelocity;
    float m_fMass = 1.0f;                               // divides the drag; not positive: no drag
    float m_fGravityFactor = 1.0f;
    float m_fExtra = 0.0f;                              // stored only
    float m_fSleepThreshold = 0.5f;                     // exactly -3: never sleeps
    float m_fSleepDelay = 3.0f;
    float m_fSleepTimer = -1.0f;                        // -1: frozen

    // The physical part; mass, gravity factor, extra (minor 1), threshold and
    // delay (minor 2) under the first switch; velocity (minor 1) and sleep
    // timer (minor 2) under the third.
    bool Serialize(qISerializer& a_roSerializer) override;
    void SetEnabled(bool a_bEnabled) override;          // enabling restarts the sleep timer
    virtual qCVec3 GetPosition() const = 0;
    virtual void SetPosition(qCVec3 const& a_p) = 0;
    virtual void UpdatePartitioningAgentBounding() {}
    virtual void SetSpeed(qCVec3 const& a_v) { m_vVelocity = a_v; }

    void Move(qSTime const& a_rt);                      // drag, then position
    void ApplyGravity(float a_fDelta);
    bool IsFrozen() const { return m_fSleepTimer == -1.0f; }

protected:
    explicit qIDynamicObject(int a_iAgentKind = qSPhysicAgentKind::Other) : qIPhysicalObject(a_iAgentKind) {}
};

class qCDynamicSphere : public qIDynamicObject
{
    // Reflected straight below the physical object: its stored form skips the dynamic part.
    qDECLARE_CLASS(qCDynamicSphere, qIPhysicalObject, 5891)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // 1.2

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVec3 m_vPosition;
    float m_fRadius = 0.5f;                             // must be positive to register
    bool m_bNoContact = false;                          // true at each step's start, false on a contact

    qCDynamicSphere() : qIDynamicObject(qSPhysicAgentKind::DynamicSphere) {}
    // The physical part (not the dynamic one), position, radius, and under the
    // third switch the no-contact flag.
    bool Serialize(qISerializer& a_roSerializer) override;
    qCVec3 GetPosition() const override { return m_vPosition; }
    void SetPosition(qCVec3 const& a_p) override;       // and the agent's bounds
    void UpdatePartitioningAgent() override;
    // The base, then no contact cleared; with a callback, pushed out after it.
    void Collide(qCCollisionInfo& a_roInfo) override;
    void RepulseFromCollision(qCCollisionInfo const& a_roInfo, float a_fFactor);
    void RepulseXZFromCollision(qCCollisionInfo const& a_roInfo, float a_fFactor);
    void BounceFromCollision(qCCollisionInfo const& a_roInfo);   // factors from both surfaces
    void BounceFromCollision(qCCollisionInfo const& a_roInfo, float a_fAdhesion, float a_fBounce);
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};
