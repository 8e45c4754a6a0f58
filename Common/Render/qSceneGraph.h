// The 3D scene of one game scene, play state or preview: a root node, the
// render cache that lists attached objects by kind and renderability, the
// light lists, the particle merger seam and the attachment signal. Its
// schedule step applies renderability changes queued by worker threads, then
// brings world transforms and object bounds up to date. Main thread, except
// the cache's two report functions.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qMutex.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"

class qCColor;
class qCImRenderer;
class qCViewRenderLayer;
class qIDrawPrimitiveHandler;
class qC3dOmniLight;
class qC3dSpotLight;
class qC3dDirectionalLight;

struct qSGraphNodeAttachement
{
    qCSceneGraph* m_pGraph = nullptr;
    qI3dObject* m_pObject = nullptr;
    bool m_bAttached = false;
};

// What the graph needs of the particle system's merger of billboards.
class qIParticlesMerger
{
public:
    virtual ~qIParticlesMerger() = default;
    virtual void ClearParticles() = 0;
    virtual void InsertPrimitives(qIDrawPrimitiveHandler& a_roHandler) = 0;
};

class qCSceneGraphRenderCache
{
public:
    static constexpr unsigned int c_uRenderableListCount = 5;
    static constexpr unsigned int c_uNotRenderableList = 5;
    typedef qCTNodeList<qI3dObject, 1> tObjectList;
    // How lists 0, 3 and 4 hand their kinds' primitives over; installed by the
    // subsystem that owns those kinds (lists 1 and 2 use InsertToPipeline).
    typedef void (*tInsertPf)(qI3dObject& a_roObject, qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode);

    qCSceneGraphRenderCache() = default;
    ~qCSceneGraphRenderCache();
    qCSceneGraphRenderCache(qCSceneGraphRenderCache const&) = delete;
    qCSceneGraphRenderCache& operator=(qCSceneGraphRenderCache const&) = delete;

    void AddObject(qI3dObject& a_roObject);
    // Also drops the object's pending change, so none outlives it.
    void RemoveObject(qI3dObject& a_roObject);
    // Off the main thread: queued under the lock. On it: applied at once when
    // the flag and the mark differ, ignored otherwise.
    void ObjectTurnsRenderable(qI3dObject& a_roObject);
    void ObjectTurnsNonRenderable(qI3dObject& a_roObject);
    void ApplyAsynchronousRenderablilityChanges();
    // Lists 0 to 4, each newest first.
    void InsertRenderableObjectsToPipeline(qIDrawPrimitiveHandler& a_roHandler) const;

    static unsigned int GetRenderableListIndex(unsigned int a_uClassId);
    tObjectList const& GetRenderableList(unsigned int a_uClassId) const { return m_aLists[GetRenderableListIndex(a_uClassId)]; }
    tObjectList& GrabRenderableList(unsigned int a_uClassId) { return m_aLists[GetRenderableListIndex(a_uClassId)]; }
    tObjectList& _GrabObjectList(qI3dObject& a_roObject);
    tObjectList const& GetList(unsigned int a_uIndex) const { return m_aLists[a_uIndex]; }
    unsigned int GetPendingCount();

    static void SetInsertFunction(unsigned int a_uList, tInsertPf a_pfInsert);   // lists 0, 3, 4
    static tInsertPf GetInsertFunction(unsigned int a_uList);

    tObjectList m_aLists[c_uRenderableListCount + 1];
    // Filled from the shards when the changes are applied; under the lock.
    qCTVector<qI3dObject*> m_vpPending;
    qCMutex m_oPendingLock;
    qCTNodeList<qC3dOmniLight, 0> m_oOmniLights;
    qCTNodeList<qC3dSpotLight, 0> m_oSpotLights;
    qCTNodeList<qC3dDirectionalLight, 0> m_oDirectionalLights;

    // Workers queue into one of these by thread, each under its own lock, so
    // that threads reporting at once do not queue behind one another; the
    // graph's step drains them all under the cache's lock.
    static constexpr unsigned int c_uShardCount = 8;
    struct SPendingShard
    {
        qCMutex m_oLock;
        qCTVector<qI3dObject*> m_vpObjects;
        char m_acApart[64];   // keeps two shards' hot words off one cache line
    };

private:
    void _Move(qI3dObject& a_roObject);   // to the list its flag names, at the front
    void _QueueChange(qI3dObject& a_roObject);

    SPendingShard m_aShards[c_uShardCount];
};

class qCSceneGraph : public qIScheduleStep
{
public:
    static constexpr int c_iStepPriority = -21000;

    qCSceneGraph();
    // The root's subtree goes first, while the cache still lives.
    ~qCSceneGraph() override;
    qCSceneGraph(qCSceneGraph const&) = delete;
    qCSceneGraph& operator=(qCSceneGraph const&) = delete;

    // The own scheduler only in editor mode, then queued changes, then nodes.
    void StepRun(qSTime const& a_roTime) override;
    void UpdateFromEditor(qSTime const& a_roTime);   // runs the own scheduler always
    void SetEditorMode() { m_pSchedulerInUse = &m_oOwnScheduler; }
    void SetSchedulerInUse(qCScheduler* a_pScheduler) { m_pSchedulerInUse = a_pScheduler; }
    qCScheduler* GrabScheduler() const { return m_pSchedulerInUse; }
    void ForceUpdateAllNodes() { _UpdateNodes(); }
    void ForceUpdateNode(qI3dGraphNode& a_roNode) { a_roNode.ForceUpdateWorldTransformRec(); }

    // The signal fires before the cache hears of the change.
    void ObjectAttached(qI3dObject& a_roObject);
    void ObjectDetaching(qI3dObject& a_roObject);
    void ObjectTurnsRenderable(qI3dObject& a_roObject) { m_oRenderCache.ObjectTurnsRenderable(a_roObject); }
    void ObjectTurnsNotRenderable(qI3dObject& a_roObject) { m_oRenderCache.ObjectTurnsNonRenderable(a_roObject); }
    void ClearParticlesMerger();
    void AttachViewRenderLayer(qCViewRenderLayer&) {}
    void DetachViewRenderLayer(qCViewRenderLayer&) {}
    // Each object's local box in the node's frame (grey when the node is not
    // visible in the graph), its world box in light red when it is; every
    // level below takes the next hue.
    void ImrDrawBoxes(qCImRenderer const& a_roRenderer, qI3dGraphNode const& a_roNode, qCColor const& a_rcColor) const;

    qC3dRootNode& GrabRootNode() { return m_oRootNode; }
    qCSceneGraphRenderCache& GrabRenderCache() { return m_oRenderCache; }
    qCSceneGraphRenderCache const& GetRenderCache() const { return m_oRenderCache; }
    void SetParticlesMerger(qIParticlesMerger* a_pMerger) { m_pParticlesMerger = a_pMerger; }
    qIParticlesMerger* GetParticlesMerger() const { return m_pParticlesMerger; }

    void _UpdateNodes();
    static void _UpdateNode(qI3dGraphNode& a_roNode, bool a_bParentChanged);

    qCScheduler* m_pSchedulerInUse = nullptr;
    qCScheduler m_oOwnScheduler;
    qC3dRootNode m_oRootNode;
    qCTNodeList<qCViewRenderLayer, 0> m_oViewLayers;   // stays empty
    qCSceneGraphRenderCache m_oRenderCache;
    qCTCallSignal1<qSGraphNodeAttachement const&> m_oAttachmentSignal;
    qIParticlesMerger* m_pParticlesMerger = nullptr;   // the graph's own unless replaced
    qIParticlesMerger* m_pOwnParticlesMerger = nullptr;
};
