// Trail tanks in the scene graph: the drawable trail object base (a tank, the
// dynamic mesh buffer built from it each update and a material), the object
// that grows one trail behind each moving emit point, and the rope object
// whose trails hang pinned between two ends. Both update in a per-class
// schedule step of their graph's scheduler while attached. Main thread only.
#pragma once

#include "Common/Render/q3dObject.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qParticleTank.h"

class qCScheduler;
struct qSTime;

class qITrailGraphic3dObject : public qI3dObject
{
    qDECLARE_CLASS(qITrailGraphic3dObject, qI3dObject, 82205956)

public:
    static constexpr unsigned int c_uVertexFormatFlags = 45;   // position, texture coordinates, colour, indices
    static constexpr unsigned int c_uMeshBufferRequest = 5;
    static constexpr int c_iStepPriority = -20000;

    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qITrailGraphic3dObject();               // with a dynamic mesh buffer of its own
    ~qITrailGraphic3dObject() override = default;

    // One unlit primitive of the mesh buffer; nothing without a vertex, and
    // nothing before the owner has set a material.
    void InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode);
    void SetMaterial(qCTResourcePtr<qCMaterial> const& a_rpMaterial) { m_pMaterial = a_rpMaterial; }
    // The render cache's function for list 0: trail kinds draw, any other object is left alone.
    static void _InsertFromRenderCache(qI3dObject& a_roObject, qIDrawPrimitiveHandler& a_roHandler,
                                       qI3dGraphNode& a_roNode);
    // The tank's ribbon mesh into the buffer, under its lock, with the
    // trail vertex format; the local bounds follow (empty when nothing is left).
    void _RebuildMesh();

    qCTrailTank m_oTank;
    qCTResourcePtr<qCMeshBuffer> m_pMeshBuffer;
    qCTResourcePtr<qCMaterial> m_pMaterial;   // null until the owner sets it

protected:
    qCScheduler* _SchedulerOf(qI3dGraphNode const* a_pNode) const;
};

// The head of one trail: a trail point that follows its owner.
class qCTrailEmitPoint : public qCTrailPoint
{
public:
    static constexpr float c_fUnset = 3.402823466e+38f;

    void SetPos(qCVec3 const& a_vPos);      // the first one is also recorded as the previous position
    bool TestNewSegmentCreation(qCTrailPoint const& a_roPoint) const;
    bool TestLastPointRefresh(qCTrailPoint const& a_roPoint) const;

    qCVec3 m_v3PrevPos = qCVec3(c_fUnset);
    float m_fRefreshDistance = 0.1f;
    float m_fSegmentLength = 10.0f;
    float m_fSideTolerance = 0.04f;
    unsigned int m_uMaxPointCount = 100;
};

class qCTrailGraphic3dObject : public qITrailGraphic3dObject
{
    qDECLARE_CLASS(qCTrailGraphic3dObject, qITrailGraphic3dObject, 4803)

public:
    struct _qCEmitPoint : public qCTrailEmitPoint
    {
        void UpdateLastPoint() const;       // the trail follows its emit point
        qCTrail* m_pTrail = nullptr;
    };

    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCTrailGraphic3dObject() = default;
    ~qCTrailGraphic3dObject() override;

    bool AttachedToNode(qI3dGraphNode& a_roNode) override;
    void DetachingFromNode() override;
    void AttachedToGraph(qCSceneGraph& a_roGraph) override;
    void DetachingFromGraph() override;

    qCTrailEmitPoint* AddEmitPoint(float a_fLifeTime, float a_fDrag);
    // Hard: the trail goes at once; soft: it fades out in the recycle list.
    void RemoveEmitPoint(qCTrailEmitPoint& a_roPoint, bool a_bHard);
    void ClearAllTrailsAndEmitPoints();
    unsigned int GetEmitPointCount() const { return m_vpEmitPoints.GetLength(); }
    _qCEmitPoint& GrabEmitPoint(unsigned int a_u) const { return *m_vpEmitPoints[a_u]; }
    // Ages every trail, moves the heads, rebuilds the mesh.
    void _UpdateNodeCallback(qSTime const& a_roTime);

    qCTVector<_qCEmitPoint*> m_vpEmitPoints;   // owned

private:
    void _Register();
    void _Unregister();
    qCScheduler* m_pRegisteredScheduler = nullptr;
};

class qCRopeTrail3dObject : public qITrailGraphic3dObject
{
    qDECLARE_CLASS(qCRopeTrail3dObject, qITrailGraphic3dObject, 82212200)

public:
    struct qCRope
    {
        float m_fRestLength = 10.0f;
        qCTrail* m_pTrail = nullptr;
        unsigned int m_uPointCount = 0;
        qCVec3 m_v3Start;                   // the owner moves the rope by writing both ends
        qCVec3 m_v3End;
    };

    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCRopeTrail3dObject() = default;
    ~qCRopeTrail3dObject() override;

    bool AttachedToNode(qI3dGraphNode& a_roNode) override;
    void DetachingFromNode() override;
    void AttachedToGraph(qCSceneGraph& a_roGraph) override;
    void DetachingFromGraph() override;

    // Null below two points: a rope needs its two ends.
    qCRope* CreateRope(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, unsigned int a_uPointCount);
    void DestroyRope(qCRope& a_roRope);
    void DestroyAllRopes();
    // Pins the ends, relaxes the inner points, turns the sides, rebuilds the mesh.
    void _UpdateNodeCallback(qSTime const& a_roTime);

    qCTVector<qCRope*> m_vpRopes;           // owned

private:
    void _Register();
    void _Unregister();
    qCScheduler* m_pRegisteredScheduler = nullptr;
};
