#include "Common/Render/qSceneGraph.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qThread.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qParticlesMerger.h"

namespace qSceneGraphLocal
{
qCSceneGraphRenderCache::tInsertPf s_apfInsert[qCSceneGraphRenderCache::c_uRenderableListCount] = {};

// The lines of a node the step reads: its links, lists, world transform and
// flags; and of an object: its links, node and boxes.
inline void PrefetchBlock(void const* a_p, size_t a_sSize)
{
    char const* const p = static_cast<char const*>(a_p);
    for (size_t s = 0; s < a_sSize; s += 64)
        __builtin_prefetch(p + s);
    __builtin_prefetch(p + a_sSize - 1);
}
} // namespace qSceneGraphLocal

unsigned int qCSceneGraphRenderCache::GetRenderableListIndex(unsigned int a_uClassId)
{
    switch (a_uClassId)
    {
    case 5632: return 1;        // animated graphic objects
    case 5803: return 2;        // graphic objects
    case 94473903: return 3;    // particle emitters
    case 5812:                  // legacy particle emitters
    case 7864456: return 4;     // particle holders
    default: return 0;          // trails, and any kind no other row names
    }
}

void qCSceneGraphRenderCache::SetInsertFunction(unsigned int a_uList, tInsertPf a_pfInsert)
{
    if (a_uList == 0 || a_uList == 3 || a_uList == 4)
        qSceneGraphLocal::s_apfInsert[a_uList] = a_pfInsert;
}

qCSceneGraphRenderCache::tInsertPf qCSceneGraphRenderCache::GetInsertFunction(unsigned int a_uList)
{
    return a_uList < c_uRenderableListCount ? qSceneGraphLocal::s_apfInsert[a_uList] : nullptr;
}

qCSceneGraphRenderCache::~qCSceneGraphRenderCache() = default;

qCSceneGraphRenderCache::tObjectList& qCSceneGraphRenderCache::_GrabObjectList(qI3dObject& a_roObject)
{
    return a_roObject.m_bRenderable ? GrabRenderableList(a_roObject.GetClassId()) : m_aLists[c_uNotRenderableList];
}

void qCSceneGraphRenderCache::AddObject(qI3dObject& a_roObject)
{
    a_roObject.m_bListedAsRenderable = a_roObject.m_bRenderable;
    _GrabObjectList(a_roObject).AddFirst(a_roObject);
}

void qCSceneGraphRenderCache::RemoveObject(qI3dObject& a_roObject)
{
    // The worker that queued the object handed it back to the main thread
    // before it could be removed, so the mark is read without a lock.
    if (a_roObject.m_bPendingChange)
    {
        SPendingShard& roShard = m_aShards[a_roObject.m_uPendingShard];
        roShard.m_oLock.Lock();
        roShard.m_vpObjects.FindAndRemove(&a_roObject);
        a_roObject.m_bPendingChange = false;
        roShard.m_oLock.Unlock();
    }
    if (tObjectList* const pList = a_roObject.tCacheLink::GetOwner())
        pList->Remove(a_roObject);
    a_roObject.m_bListedAsRenderable = false;
}

void qCSceneGraphRenderCache::_Move(qI3dObject& a_roObject)
{
    if (tObjectList* const pList = a_roObject.tCacheLink::GetOwner())
        pList->Remove(a_roObject);
    else
        return;                 // not listed here: nothing to move
    a_roObject.m_bListedAsRenderable = a_roObject.m_bRenderable;
    _GrabObjectList(a_roObject).AddFirst(a_roObject);
}

void qCSceneGraphRenderCache::_QueueChange(qI3dObject& a_roObject)
{
    // A thread keeps its shard for life; threads take shards in turn.
    static std::atomic<unsigned int> s_uNextShard{0};
    thread_local unsigned int const tl_uShard = s_uNextShard.fetch_add(1, std::memory_order_relaxed) % c_uShardCount;
    SPendingShard& roShard = m_aShards[tl_uShard];
    roShard.m_oLock.Lock();
    if (!a_roObject.m_bPendingChange)   // held once, without searching the list
    {
        a_roObject.m_bPendingChange = true;
        a_roObject.m_uPendingShard = uint8_t(tl_uShard);
        roShard.m_vpObjects.AddParam(&a_roObject);
    }
    roShard.m_oLock.Unlock();
}

void qCSceneGraphRenderCache::ObjectTurnsRenderable(qI3dObject& a_roObject)
{
    if (!qThread::IsMain())
        return _QueueChange(a_roObject);
    if (a_roObject.m_bRenderable != a_roObject.m_bListedAsRenderable)
        _Move(a_roObject);
}

void qCSceneGraphRenderCache::ObjectTurnsNonRenderable(qI3dObject& a_roObject)
{
    ObjectTurnsRenderable(a_roObject);   // the flag, not the call, says which way
}

void qCSceneGraphRenderCache::ApplyAsynchronousRenderablilityChanges()
{
    m_oPendingLock.Lock();
    for (SPendingShard& roShard : m_aShards)
    {
        roShard.m_oLock.Lock();
        unsigned int const uCount = roShard.m_vpObjects.GetLength();
        if (uCount > 0)
        {
            // The mark is cleared under the shard's lock: a worker reporting
            // the object again meanwhile must see it clear and queue it anew.
            for (unsigned int i = 0; i < uCount; ++i)
                roShard.m_vpObjects[i]->m_bPendingChange = false;
            m_vpPending.InsertCopyRange(m_vpPending.GetLength(), roShard.m_vpObjects.GetData(), uCount);
            roShard.m_vpObjects.Empty();   // keeps its block for the next frame
        }
        roShard.m_oLock.Unlock();
    }
    for (unsigned int i = 0; i < m_vpPending.GetLength(); ++i)
    {
        qI3dObject& roObject = *m_vpPending[i];
        if (roObject.m_bRenderable != roObject.m_bListedAsRenderable)
            _Move(roObject);
    }
    m_vpPending.Empty();   // keeps its block: a steady frame allocates nothing under the lock
    m_oPendingLock.Unlock();
}

unsigned int qCSceneGraphRenderCache::GetPendingCount()
{
    m_oPendingLock.Lock();
    unsigned int uCount = m_vpPending.GetLength();
    for (SPendingShard& roShard : m_aShards)
    {
        roShard.m_oLock.Lock();
        uCount += roShard.m_vpObjects.GetLength();
        roShard.m_oLock.Unlock();
    }
    m_oPendingLock.Unlock();
    return uCount;
}

void qCSceneGraphRenderCache::InsertRenderableObjectsToPipeline(qIDrawPrimitiveHandler& a_roHandler) const
{
    for (unsigned int uList = 0; uList < c_uRenderableListCount; ++uList)
    {
        tInsertPf const pfInsert = qSceneGraphLocal::s_apfInsert[uList];
        tObjectList const& roList = m_aLists[uList];
        for (qI3dObject* p = roList.GetFirst(); !tObjectList::IsEnd(p); p = p->tCacheLink::GetNext())
        {
            qI3dGraphNode* const pNode = p->GetNode();
            if (!pNode)
                continue;
            if (uList == 1 || uList == 2)
                static_cast<qCGraphic3dObject*>(p)->InsertToPipeline(a_roHandler, *pNode);
            else if (pfInsert)
                pfInsert(*p, a_roHandler, *pNode);
        }
    }
}

qCSceneGraph::qCSceneGraph() : qIScheduleStep(c_iStepPriority, "Schedule step"_qs), m_oRootNode(*this)
{
    m_pOwnParticlesMerger = new qCParticlesMerger();
    m_pParticlesMerger = m_pOwnParticlesMerger;
}

qCSceneGraph::~qCSceneGraph()
{
    if (m_pParticlesMerger)
        m_pParticlesMerger->ClearParticles();
    // Whatever still hangs on the root is detached and destroyed while the
    // cache can still hear of it.
    m_oRootNode.DestroyAllChildren();
    m_oRootNode.DestroyAllObjects();
    m_oRenderCache.ApplyAsynchronousRenderablilityChanges();
    delete static_cast<qCParticlesMerger*>(m_pOwnParticlesMerger);
}

void qCSceneGraph::StepRun(qSTime const& a_roTime)
{
    if (m_pSchedulerInUse == &m_oOwnScheduler)
        m_oOwnScheduler.Run(a_roTime);
    m_oRenderCache.ApplyAsynchronousRenderablilityChanges();
    _UpdateNodes();
}

void qCSceneGraph::UpdateFromEditor(qSTime const& a_roTime)
{
    m_oOwnScheduler.Run(a_roTime);
    m_oRenderCache.ApplyAsynchronousRenderablilityChanges();
    _UpdateNodes();
}

void qCSceneGraph::ObjectAttached(qI3dObject& a_roObject)
{
    qSGraphNodeAttachement oRecord;
    oRecord.m_pGraph = this;
    oRecord.m_pObject = &a_roObject;
    oRecord.m_bAttached = true;
    m_oAttachmentSignal.Call(oRecord);
    m_oRenderCache.AddObject(a_roObject);
}

void qCSceneGraph::ObjectDetaching(qI3dObject& a_roObject)
{
    qSGraphNodeAttachement oRecord;
    oRecord.m_pGraph = this;
    oRecord.m_pObject = &a_roObject;
    oRecord.m_bAttached = false;
    m_oAttachmentSignal.Call(oRecord);
    m_oRenderCache.RemoveObject(a_roObject);
}

void qCSceneGraph::ClearParticlesMerger()
{
    if (m_pParticlesMerger)
        m_pParticlesMerger->ClearParticles();
}

void qCSceneGraph::_UpdateNodes()
{
    using tChildList = qI3dGraphNode::tChildList;
    using tObjectList = qI3dGraphNode::tObjectList;
    for (qI3dGraphNode* p = m_oRootNode.m_oChildren.GetFirst(); !tChildList::IsEnd(p); p = p->GetNext())
        _UpdateNode(*p, false);
    for (qI3dObject* p = m_oRootNode.m_oObjects.GetFirst(); !tObjectList::IsEnd(p); p = p->qI3dObject::tNodeLink::GetNext())
        p->UpdateWorldBounds(false);
}

void qCSceneGraph::_UpdateNode(qI3dGraphNode& a_roNode, bool a_bParentChanged)
{
    using tChildList = qI3dGraphNode::tChildList;
    using tObjectList = qI3dGraphNode::tObjectList;
    bool const bChanged = a_bParentChanged || a_roNode.IsWorldDirty();
    if (bChanged)
        a_roNode._UpdateWorldTransform();
    for (qI3dGraphNode* p = a_roNode.m_oChildren.GetFirst(); !tChildList::IsEnd(p); p = p->GetNext())
    {
        // The walk is a chain of dependent loads: while this child is walked,
        // the next sibling (asked for one child ago) names its first object
        // and its own next sibling, and both are asked for.
        qI3dGraphNode* const pNext = p->GetNext();
        if (!tChildList::IsEnd(pNext))
        {
            qI3dGraphNode* const pAfter = pNext->GetNext();
            if (!tChildList::IsEnd(pAfter))
                qSceneGraphLocal::PrefetchBlock(pAfter, sizeof(qI3dGraphNode));
            qI3dObject* const pObject = pNext->m_oObjects.GetFirst();
            if (!tObjectList::IsEnd(pObject))
                qSceneGraphLocal::PrefetchBlock(pObject, sizeof(qI3dObject));
        }
        _UpdateNode(*p, bChanged);
    }
    for (qI3dObject* p = a_roNode.m_oObjects.GetFirst(); !tObjectList::IsEnd(p); p = p->qI3dObject::tNodeLink::GetNext())
        p->UpdateWorldBounds(true);
}

namespace qSceneGraphLocal
{
// The usual RGB to HSL, each in [0, 1].
void ToHsl(qCColor const& a_rc, float& a_rfHue, float& a_rfSaturation, float& a_rfLightness)
{
    float const fMax = std::max(a_rc.m_fR, std::max(a_rc.m_fG, a_rc.m_fB));
    float const fMin = std::min(a_rc.m_fR, std::min(a_rc.m_fG, a_rc.m_fB));
    a_rfLightness = (fMax + fMin) * 0.5f;
    float const fDelta = fMax - fMin;
    if (fDelta <= 0.0f)
    {
        a_rfHue = 0.0f;
        a_rfSaturation = 0.0f;
        return;
    }
    a_rfSaturation = a_rfLightness > 0.5f ? fDelta / (2.0f - fMax - fMin) : fDelta / (fMax + fMin);
    float fHue;
    if (fMax == a_rc.m_fR)
        fHue = (a_rc.m_fG - a_rc.m_fB) / fDelta + (a_rc.m_fG < a_rc.m_fB ? 6.0f : 0.0f);
    else if (fMax == a_rc.m_fG)
        fHue = (a_rc.m_fB - a_rc.m_fR) / fDelta + 2.0f;
    else
        fHue = (a_rc.m_fR - a_rc.m_fG) / fDelta + 4.0f;
    a_rfHue = fHue / 6.0f;
}
} // namespace qSceneGraphLocal

void qCSceneGraph::ImrDrawBoxes(qCImRenderer const& a_roRenderer, qI3dGraphNode const& a_roNode,
                                qCColor const& a_rcColor) const
{
    bool const bVisible = a_roNode.IsVisibleInGraph();
    qCColor const cColor = bVisible ? a_rcColor : qColors::Gray;
    for (qI3dObject* p = a_roNode.m_oObjects.GetFirst(); !qI3dGraphNode::tObjectList::IsEnd(p);
         p = p->qI3dObject::tNodeLink::GetNext())
    {
        if (!p->HasLocalBounds())
            continue;
        a_roRenderer.DrawOBox(p->GetLocalBounds(), a_roNode.GetWorldTransform(), qCImDrawOpt(cColor));
        if (bVisible)
            a_roRenderer.DrawAABox(p->GetWorldBounds(), qCImDrawOpt(qColors::LightRed));
    }
    float fHue, fSaturation, fLightness;
    qSceneGraphLocal::ToHsl(cColor, fHue, fSaturation, fLightness);
    qCColor cNext = cColor;
    cNext.SetFromHSL(std::fmod(fHue + 0.1f, 1.0f), fSaturation, fLightness);
    for (qI3dGraphNode* p = a_roNode.m_oChildren.GetFirst(); !qI3dGraphNode::tChildList::IsEnd(p); p = p->GetNext())
        ImrDrawBoxes(a_roRenderer, *p, cNext);
}
