// Recording nodes, objects and handler for the scene-graph tests: every
// notification lands in one shared log as "<name>:<event>".
#pragma once

#include <string>
#include <vector>

#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qSceneGraph.h"

struct qSTestSceneLog
{
    std::vector<std::string> m_vEntries;
    void Add(std::string const& a_s) { m_vEntries.push_back(a_s); }
    void Clear() { m_vEntries.clear(); }
};

class qCTestNode : public qCBasic3dGraphNode
{
public:
    qCTestNode(qSTestSceneLog& a_roLog, char const* a_szName, bool* a_pbDestroyed = nullptr)
        : m_roLog(a_roLog), m_sName(a_szName), m_pbDestroyed(a_pbDestroyed)
    {
    }
    ~qCTestNode() override
    {
        // Runs before the base destroys the subtree, so only the name is logged here.
        m_roLog.Add(m_sName + ":destroyed");
        if (m_pbDestroyed)
            *m_pbDestroyed = true;
    }
    void ComputeWorldTransform() override
    {
        m_roLog.Add(m_sName + ":compute");
        qCBasic3dGraphNode::ComputeWorldTransform();
    }
    void AddedToGraph() override { m_roLog.Add(m_sName + ":added"); }
    void RemovingFromGraph() override { m_roLog.Add(m_sName + ":removing"); }

    qSTestSceneLog& m_roLog;
    std::string m_sName;
    bool* m_pbDestroyed;
};

class qCTestObject : public qI3dObject
{
public:
    qCTestObject(qSTestSceneLog& a_roLog, char const* a_szName, unsigned int a_uClassId = 5884)
        : m_roLog(a_roLog), m_sName(a_szName), m_uTestClassId(a_uClassId)
    {
        SetLocalBounds(qCBox3(qCVec3(-0.5f), qCVec3(0.5f)));
    }
    ~qCTestObject() override { m_roLog.Add(m_sName + ":destroyed"); }
    unsigned int GetClassId() const override { return m_uTestClassId; }
    void AttachedToGraph(qCSceneGraph& a_roGraph) override
    {
        m_roLog.Add(m_sName + ":attachedToGraph");
        qI3dObject::AttachedToGraph(a_roGraph);
    }
    void DetachingFromGraph() override
    {
        m_roLog.Add(m_sName + ":detachingFromGraph");
        qI3dObject::DetachingFromGraph();
    }

    qSTestSceneLog& m_roLog;
    std::string m_sName;
    unsigned int m_uTestClassId;
};

// Logs the graph's attachment signal as "<name>:attached" / "<name>:detached"
// (objects must be qCTestObject) and remembers whether the cache had heard of
// the object yet when the signal fired.
class qCTestAttachmentListener
{
public:
    qCTestAttachmentListener(qCSceneGraph& a_roGraph, qSTestSceneLog& a_roLog) : m_roLog(a_roLog)
    {
        a_roGraph.m_oAttachmentSignal.Add(this, &qCTestAttachmentListener::OnAttachment);
    }
    void OnAttachment(qSGraphNodeAttachement const& a_roRecord)
    {
        qCTestObject const* const p = static_cast<qCTestObject const*>(a_roRecord.m_pObject);
        m_roLog.Add(p->m_sName + (a_roRecord.m_bAttached ? ":attached" : ":detached"));
        // The signal comes first: the cache has not listed (or unlisted) it yet.
        m_vbListedWhenSignalled.push_back(p->qI3dObject::tCacheLink::IsLinked());
    }
    qSTestSceneLog& m_roLog;
    std::vector<bool> m_vbListedWhenSignalled;
};

class qCTestPrimitiveHandler : public qIDrawPrimitiveHandler
{
public:
    bool _InsertPrimitive(qCDrawPrimitive const& a_roPrimitive) override
    {
        m_vPrimitives.push_back(a_roPrimitive);
        return true;
    }
    qCRenderLightConfig const* GetLightConfig() const override { return m_pLights; }
    qCMaterial* GetErrorMaterial() const override { return nullptr; }
    qCCamera const* GetCamera() const override { return nullptr; }
    qIRenderCuller const* GetCuller() const override { return nullptr; }

    qCRenderLightConfig const* m_pLights = nullptr;
    std::vector<qCDrawPrimitive> m_vPrimitives;
};
