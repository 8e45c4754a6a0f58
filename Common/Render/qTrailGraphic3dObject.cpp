// Trail and rope objects: emit points and the trails behind them, ropes and
// their relaxation, the per-class schedule steps, the mesh rebuild and the
// render cache's insertion for list 0.
#include "Common/Render/qTrailGraphic3dObject.h"

#include <algorithm>
#include <cmath>

#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qPartHolder3dObject.h"
#include "Common/Render/qSceneGraph.h"

// Grows ribbons of points behind moving emit points, hangs ropes between two pinned ends, and
// draws what each object's tank holds as one unlit mesh. While an object is attached and a
// scheduler can be found, a scheduled callback changes the points, then rebuilds the mesh buffer
// and the local bounds. Drawing happens apart from that: the function for list 0 finds the trail
// kinds and inserts the mesh as the last rebuild left it. Emit points and ropes hold plain
// pointers to trails that live in the tank, so a trail and its holder have to be released
// together. Each object remembers the scheduler it registered with, and leaves that same one
// before its points are destroyed.
qIMPLEMENT_CLASS(qITrailGraphic3dObject);
qIMPLEMENT_CLASS(qCTrailGraphic3dObject);
qIMPLEMENT_CLASS(qCRopeTrail3dObject);

namespace qTrailGraphic3dObjectImpl
{
// The step type carries the class's callback as a template argument, so registering and
// unregistering have to go through the same typedef.
typedef qCTArrayScheduleStep<qCTrailGraphic3dObject, &qCTrailGraphic3dObject::_UpdateNodeCallback> tTrailStep;
typedef qCTArrayScheduleStep<qCRopeTrail3dObject, &qCRopeTrail3dObject::_UpdateNodeCallback> tRopeStep;

// Installed at start-up, removed at exit.
void InstallInsert(bool a_bInit)
{
    // False puts null back, so list 0 keeps no pointer to this function after exit.
    qCSceneGraphRenderCache::SetInsertFunction(0, a_bInit ? &qITrailGraphic3dObject::_InsertFromRenderCache : nullptr);
}

// Compared with a squared length: neighbours closer than about 0.0017 give no usable direction.
constexpr float c_fTinySquare = 3e-6f;
} // namespace qTrailGraphic3dObjectImpl

static qCGlobalFunction _qTrailGraphic3dObjectInstallInsert_GlobFunc(&qTrailGraphic3dObjectImpl::InstallInsert,
                                                                     qSGlobalFunctionPriority::Utilities);

// ---------------------------------------------------------------- drawable base

qITrailGraphic3dObject::qITrailGraphic3dObject()
    : m_pMeshBuffer(qCMeshBuffer::RequestDynamic(qCRscRequest(c_uMeshBufferRequest)))
{
}

void qITrailGraphic3dObject::_InsertFromRenderCache(qI3dObject& a_roObject, qIDrawPrimitiveHandler& a_roHandler,
                                                    qI3dGraphNode& a_roNode)
{
    // List 0 also holds objects of other classes, so the type has to be tested at run time; a
    // static cast would misread them.
    if (qITrailGraphic3dObject* const p = dynamic_cast<qITrailGraphic3dObject*>(&a_roObject))
        p->InsertToPipeline(a_roHandler, a_roNode);
}

void qITrailGraphic3dObject::InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode)
{
    qCMeshBuffer* const pBuffer = m_pMeshBuffer.Get();
    if (!pBuffer || pBuffer->GetVertexCount() == 0)
        return;
    // The primitive's flags come from the material: none set yet, nothing to draw.
    qCMaterial* const pMaterial = m_pMaterial.Get();
    if (!pMaterial)
        return;
    // Recomputed at each insertion, so the world box follows a node that moved since the last mesh
    // rebuild.
    m_oWorldBounds.Transform(a_roNode.GetWorldTransform(), m_oLocalBounds.m_v3Min, m_oLocalBounds.m_v3Max);
    // The helper fills all three flags from the material and the node. The lighting result is
    // dropped, because the primitive is set unlit below whatever the material says.
    bool bLighting = true, bReceives = true, bCasts = false;
    qParticlePrimitiveFlags(*pMaterial, a_roNode, bLighting, bReceives, bCasts);
    qCDrawPrimitive o;
    o.m_pMeshData = pBuffer;
    o.m_pMaterial = pMaterial;
    // Matrix and box are passed by address. The node and this object must outlive the primitive,
    // and inserting the same object again rewrites the box the earlier primitive points to.
    o.m_pWorldMatrix = &a_roNode.GetWorldTransform();
    o.m_pWorldBox = &m_oWorldBounds;
    o.m_bUnlit = true;                      // trails are never lit
    o.m_bReceiveShadows = bReceives;
    o.m_bCastShadows = bCasts;
    a_roHandler.InsertPrimitive(o);
}

void qITrailGraphic3dObject::_RebuildMesh()
{
    qCMeshBuffer* const pBuffer = m_pMeshBuffer.Get();
    if (!pBuffer)
        return;
    qCBox3 oBox;
    pBuffer->Lock();
    // Set again at each rebuild, inside the lock and before the tank writes its vertices.
    pBuffer->m_uChangeFlags = c_uVertexFormatFlags;
    m_oTank.BuildTriangleMesh(*pBuffer->GrabSingle(), oBox);
    pBuffer->Unlock();
    SetLocalBounds(oBox);
}

// Prefers the graph of the given node and falls back on the object's own. Null means there is no
// graph yet; _Register takes that as "not now" and can be called again later.
qCScheduler* qITrailGraphic3dObject::_SchedulerOf(qI3dGraphNode const* a_pNode) const
{
    qCSceneGraph* const pGraph = a_pNode && a_pNode->GetSceneGraph() ? a_pNode->GetSceneGraph() : m_pSceneGraph;
    return pGraph ? pGraph->GrabScheduler() : nullptr;
}

// ---------------------------------------------------------------- emit point

void qCTrailEmitPoint::SetPos(qCVec3 const& a_vPos)
{
    m_v3Pos = a_vPos;
    // The exact compare with the unset value makes this happen once, so m_v3PrevPos keeps the
    // first position ever set, not the one before the current. SetPos(-1) and then SetPos(0)
    // before the first update give a tail at -1 and a head at 0.
    if (m_v3PrevPos == qCVec3(c_fUnset))
        m_v3PrevPos = a_vPos;
}

// Squares are compared to save the roots, and both tests are strict. With the defaults a move of
// 12 passes (144 > 100) and one of 8 does not; a side change of 0.05 passes (0.0025 > 0.0016) and
// one of 0.03 does not.
bool qCTrailEmitPoint::TestNewSegmentCreation(qCTrailPoint const& a_ro) const
{
    return (m_v3Pos - a_ro.m_v3Pos).GetSquareNorm() > m_fSegmentLength * m_fSegmentLength
           || (m_v3Side - a_ro.m_v3Side).GetSquareNorm() > m_fSideTolerance * m_fSideTolerance;
}

bool qCTrailEmitPoint::TestLastPointRefresh(qCTrailPoint const& a_ro) const
{
    return (m_v3Pos - a_ro.m_v3Pos).GetSquareNorm() > m_fRefreshDistance * m_fRefreshDistance;
}

// Copies the emit point into the trail's last point, which is the live head; the points before it
// are settled. An empty trail gets two points at once, so there is a segment to draw from the
// first update on.
void qCTrailGraphic3dObject::_qCEmitPoint::UpdateLastPoint() const
{
    qCTrail& rTrail = *m_pTrail;
    unsigned int const n = rTrail.m_vPoints.GetLength();
    if (n == 0)
    {
        qCTrailPoint oTail = *this;
        // Never placed: the tail starts where the head is.
        if (!(m_v3PrevPos == qCVec3(c_fUnset)))
            oTail.m_v3Pos = m_v3PrevPos;
        rTrail.InsertLastPoint(oTail);
        rTrail.InsertLastPoint(*this);
        return;
    }
    // Measured from the last settled point, n - 2, because the head itself moves along with the
    // emit point. With a settled point at -1 and the head at 8, a new position of 12 is 13 away:
    // the point at 8 stays behind as settled and 12 is appended. At the cap the oldest point is
    // reused instead, so the count stops growing.
    if (!TestNewSegmentCreation(rTrail.m_vPoints[n >= 2 ? n - 2 : 0]))
        rTrail.SetLastPoint(*this);
    else if (n >= m_uMaxPointCount)
        rTrail.RecycleFirstPointToLast(*this);
    else
        rTrail.InsertLastPoint(*this);
}

// ---------------------------------------------------------------- trail object

qCTrailGraphic3dObject::~qCTrailGraphic3dObject()
{
    // Leaves the scheduler first, so that no step can reach points that are being deleted.
    _Unregister();
    ClearAllTrailsAndEmitPoints();
}

void qCTrailGraphic3dObject::_Register()
{
    qCScheduler* const pScheduler = _SchedulerOf(m_pNode);
    // Called on attachment to a node and to a graph, in whichever order they come. The first call
    // that finds a scheduler registers, and later ones do nothing, so there is never a second step
    // for the same object.
    if (m_pRegisteredScheduler || !pScheduler)
        return;
    qTrailGraphic3dObjectImpl::tTrailStep::RegisterToSchedulerT(*pScheduler, *this, qCTStr<char>(), c_iStepPriority,
                                                                c_uClassId, false);
    m_pRegisteredScheduler = pScheduler;
}

void qCTrailGraphic3dObject::_Unregister()
{
    if (!m_pRegisteredScheduler)
        return;
    // Uses the remembered scheduler instead of looking it up again, as the node or graph may have
    // changed since. Clearing the pointer makes a repeated call, such as detaching and then
    // destroying, do nothing.
    qTrailGraphic3dObjectImpl::tTrailStep::UnregisterFromScheduler(*m_pRegisteredScheduler, *this, c_iStepPriority,
                                                                   c_uClassId, false);
    m_pRegisteredScheduler = nullptr;
}

bool qCTrailGraphic3dObject::AttachedToNode(qI3dGraphNode& a_roNode)
{
    // The base goes first, since _Register reads the node and graph pointers, which are not set
    // here.
    bool const bRenderable = qITrailGraphic3dObject::AttachedToNode(a_roNode);
    _Register();
    return bRenderable;
}

void qCTrailGraphic3dObject::DetachingFromNode()
{
    _Unregister();
    qITrailGraphic3dObject::DetachingFromNode();
}

void qCTrailGraphic3dObject::AttachedToGraph(qCSceneGraph& a_roGraph)
{
    qITrailGraphic3dObject::AttachedToGraph(a_roGraph);
    // Covers an object whose node enters a graph later: AttachedToNode found no scheduler then,
    // and this call makes up for it.
    if (m_pNode)
        _Register();
}

void qCTrailGraphic3dObject::DetachingFromGraph()
{
    _Unregister();
    qITrailGraphic3dObject::DetachingFromGraph();
}

qCTrailEmitPoint* qCTrailGraphic3dObject::AddEmitPoint(float a_fLifeTime, float a_fDrag)
{
    _qCEmitPoint* const p = new _qCEmitPoint();
    p->m_fLife = a_fLifeTime;
    // This may be a trail that an earlier emit point left behind, so life time and drag are
    // written each time. It gets its points at the next update, not here. The returned emit point
    // belongs to this object and is valid until it is removed or cleared.
    p->m_pTrail = m_oTank.AddOrRecycleTrail();
    p->m_pTrail->m_fLifeTime = a_fLifeTime;
    p->m_pTrail->m_fDrag = a_fDrag;
    m_vpEmitPoints.AddParam(p);
    return p;
}

void qCTrailGraphic3dObject::RemoveEmitPoint(qCTrailEmitPoint& a_roPoint, bool a_bHard)
{
    // The pointer is looked up before it is followed, so a point that this object does not hold is
    // ignored.
    _qCEmitPoint* const p = static_cast<_qCEmitPoint*>(&a_roPoint);
    unsigned int uIndex = 0;
    if (!m_vpEmitPoints.FindAndRemove(p, uIndex))
        return;
    if (a_bHard)
        m_oTank.RemoveTrail(*p->m_pTrail);
    else
    {
        // The trail stays in the tank and takes the head's position one last time. After that
        // nothing refreshes its last point, so it ages away like the others.
        m_oTank.RecycleTrail(*p->m_pTrail);
        p->UpdateLastPoint();
    }
    delete p;
}

void qCTrailGraphic3dObject::ClearAllTrailsAndEmitPoints()
{
    // The mesh buffer keeps its vertices here; the next update sees them and rebuilds the mesh
    // empty.
    for (unsigned int u = 0; u < m_vpEmitPoints.GetLength(); ++u)
        delete m_vpEmitPoints[u];
    m_vpEmitPoints.Clear();
    m_oTank.ClearAllTrails();
    InvertLocalBounds();
    m_oWorldBounds = c_oInvertedBox3;
}

void qCTrailGraphic3dObject::_UpdateNodeCallback(qSTime const& a_roTime)
{
    float const fDt = a_roTime.m_fDelta;
    for (unsigned int t = 0; t < m_oTank.GetTrailCount(); ++t)
    {
        qCTrail& rTrail = m_oTank.GrabTrail(t);
        unsigned int const n = rTrail.m_vPoints.GetLength();
        if (n == 0)
            continue;
        // The speed is damped before it moves the point. Drag 0.5 over 0.5 s gives 0.75, so a
        // speed of 2 falls to 1.5 and the point moves by 0.75.
        float const c = 1.0f - rTrail.m_fDrag * fDt;
        qCTrailPoint* const p = rTrail.m_vPoints.GetData();
        for (unsigned int u = n; u-- > 0;)
        {
            p[u].m_fLife -= fDt;
            p[u].m_v3Speed *= c;
            p[u].m_v3Pos += p[u].m_v3Speed * fDt;
        }
        // The tail goes once its first two points are dead, one point per update.
        if (n == 1 ? p[0].m_fLife <= 0.0f : p[0].m_fLife <= 0.0f && p[1].m_fLife <= 0.0f)
        {
            // With one or two points left the test above means that none is alive, and a single
            // point could not form a segment, so the trail is emptied whole. It stays in the tank
            // for reuse.
            if (n <= 2)
                rTrail.RemoveAllPoints();
            else
                rTrail.RemoveFirstPoint();
        }
    }
    // After the ageing, because the copy restores the head: the emit point's own life is not
    // counted down, so a held trail ends in a fresh point at its owner's position.
    for (unsigned int u = 0; u < m_vpEmitPoints.GetLength(); ++u)
        m_vpEmitPoints[u]->UpdateLastPoint();
    // An empty tank still needs one rebuild while the buffer holds old vertices, or the last
    // ribbon would stay on screen.
    if (m_oTank.GetTrailCount() > 0 || (m_pMeshBuffer.Get() && m_pMeshBuffer->GetVertexCount() > 0))
        _RebuildMesh();
    else
        InvertLocalBounds();
}

// ---------------------------------------------------------------- rope object

qCRopeTrail3dObject::~qCRopeTrail3dObject()
{
    _Unregister();
    DestroyAllRopes();
}

void qCRopeTrail3dObject::_Register()
{
    qCScheduler* const pScheduler = _SchedulerOf(m_pNode);
    if (m_pRegisteredScheduler || !pScheduler)
        return;
    // Both kinds of object use the same priority; the class id tells their steps apart.
    qTrailGraphic3dObjectImpl::tRopeStep::RegisterToSchedulerT(*pScheduler, *this, qCTStr<char>(), c_iStepPriority,
                                                               c_uClassId, false);
    m_pRegisteredScheduler = pScheduler;
}

void qCRopeTrail3dObject::_Unregister()
{
    if (!m_pRegisteredScheduler)
        return;
    qTrailGraphic3dObjectImpl::tRopeStep::UnregisterFromScheduler(*m_pRegisteredScheduler, *this, c_iStepPriority,
                                                                  c_uClassId, false);
    m_pRegisteredScheduler = nullptr;
}

bool qCRopeTrail3dObject::AttachedToNode(qI3dGraphNode& a_roNode)
{
    // Base first, then the step, for the same reason as in the trail object; detaching goes the
    // other way round.
    bool const bRenderable = qITrailGraphic3dObject::AttachedToNode(a_roNode);
    _Register();
    return bRenderable;
}

void qCRopeTrail3dObject::DetachingFromNode()
{
    _Unregister();
    qITrailGraphic3dObject::DetachingFromNode();
}

void qCRopeTrail3dObject::AttachedToGraph(qCSceneGraph& a_roGraph)
{
    qITrailGraphic3dObject::AttachedToGraph(a_roGraph);
    if (m_pNode)
        _Register();
}

void qCRopeTrail3dObject::DetachingFromGraph()
{
    _Unregister();
    qITrailGraphic3dObject::DetachingFromGraph();
}

qCRopeTrail3dObject::qCRope* qCRopeTrail3dObject::CreateRope(qCVec3 const& a_vStart, qCVec3 const& a_vEnd,
                                                             unsigned int a_uPointCount)
{
    // The update pins points 0 and n - 1 and reads 1 and n - 2.
    if (a_uPointCount < 2)
        return nullptr;
    qCRope* const pRope = new qCRope();
    pRope->m_uPointCount = a_uPointCount;
    pRope->m_v3Start = a_vStart;
    pRope->m_v3End = a_vEnd;
    m_vpRopes.AddParam(pRope);
    pRope->m_pTrail = m_oTank.AddTrail();
    pRope->m_pTrail->m_fLifeTime = 2.0f;
    pRope->m_pTrail->m_vPoints.SetLength(a_uPointCount, true);
    for (unsigned int i = 0; i < a_uPointCount; ++i)
    {
        qCTrailPoint oPoint;
        if (i == 0)
        {
            oPoint.m_v3Pos = a_vStart;
            oPoint.m_fLife = 0.0f;
        }
        else if (i + 1 == a_uPointCount)
        {
            oPoint.m_v3Pos = a_vEnd;
            oPoint.m_fLife = 1.0f;
        }
        else
        {
            // On a rope m_fLife is the place along it, 0 at the start and 1 at the end, and is not
            // counted down. It also sets the first shape: between 0 and 5 with four points, point
            // 1 has life 0.25 and w = 0.875 and lands at 4.375, point 2 has 0.5 and 0.75 and lands
            // at 3.75. The updates then relax them.
            oPoint.m_fLife = float(i) / float(a_uPointCount);
            float const w = 1.0f - oPoint.m_fLife / 2.0f;
            oPoint.m_v3Pos = a_vEnd * w + a_vStart * (1.0f - w);
        }
        pRope->m_pTrail->m_vPoints[i] = oPoint;
    }
    pRope->m_pTrail->ComputeBounds();
    return pRope;
}

void qCRopeTrail3dObject::DestroyRope(qCRope& a_roRope)
{
    // A rope that is not in this object's list is left alone. The trail goes first because it is
    // reached through the rope.
    if (!m_vpRopes.FindAndRemove(&a_roRope))
        return;
    m_oTank.RemoveTrail(*a_roRope.m_pTrail);
    delete &a_roRope;
}

void qCRopeTrail3dObject::DestroyAllRopes()
{
    // DestroyRope shortens the list, so the last entry is taken until none is left.
    while (m_vpRopes.GetLength() > 0)
        DestroyRope(*m_vpRopes[m_vpRopes.GetLength() - 1]);
}

void qCRopeTrail3dObject::_UpdateNodeCallback(qSTime const& a_roTime)
{
    using qTrailGraphic3dObjectImpl::c_fTinySquare;
    float const fDt = a_roTime.m_fDelta;
    bool bAny = false;
    for (unsigned int r = 0; r < m_vpRopes.GetLength(); ++r)
    {
        qCRope& rRope = *m_vpRopes[r];
        qCTrail& rTrail = *rRope.m_pTrail;
        // The owner may have edited the points: never index past them.
        unsigned int const n = std::min(rRope.m_uPointCount, rTrail.m_vPoints.GetLength());
        if (n < 2)
            continue;
        bAny = true;
        m_oTank.Lock();
        qCTrailPoint* const p = rTrail.m_vPoints.GetData();
        // Pinned again at each update, before the relaxation reads them: this is how a written
        // m_v3Start or m_v3End reaches the mesh.
        p[0].m_v3Pos = rRope.m_v3Start;
        p[0].m_fLife = 0.0f;
        p[n - 1].m_v3Pos = rRope.m_v3End;
        p[n - 1].m_fLife = 1.0f;
        if (n >= 3)
        {
            // The distance between the ends against the rest length blends two rates, slow for a
            // slack rope and fast for a taut one. Ends 5 apart with rest length 10 and a step of
            // 0.1 s give s = 0.5 and k = 0.5 * 0.3 + 1 * 0.5 = 0.65.
            float const s = (rRope.m_v3Start - rRope.m_v3End).GetNorm() / rRope.m_fRestLength;
            float const k = (1.0f - s) * 3.0f * fDt + std::min(1.0f, 50.0f * fDt) * s;
            for (unsigned int i = 1; i + 1 < n; ++i)
                p[i].m_v3Pos = (p[i - 1].m_v3Pos * 0.5f + p[i + 1].m_v3Pos * 0.5f) * k + p[i].m_v3Pos * (1.0f - k);
            // A loop of its own, so that the sides come from final positions on both neighbours.
            for (unsigned int i = 1; i + 1 < n; ++i)
            {
                qCVec3 const d = p[i + 1].m_v3Pos - p[i - 1].m_v3Pos;
                float const fSquare = d.GetSquareNorm();
                if (fSquare > c_fTinySquare)
                {
                    float const fLength = std::sqrt(fSquare);
                    // The direction between the neighbours, turned a quarter in the x, y plane: a
                    // rope along +y gets (1, 0). The length includes z, so a steep rope gets a
                    // shorter side; the side's own z is not touched.
                    p[i].m_v3Side.m_fX = d.m_fY / fLength;
                    p[i].m_v3Side.m_fY = -d.m_fX / fLength;
                }
                else
                {
                    p[i].m_v3Side.m_fX = 0.0f;
                    p[i].m_v3Side.m_fY = 0.0f;
                }
            }
        }
        // The ends have one neighbour and borrow its side. With two points, point 1's side goes to
        // both.
        p[0].m_v3Side = p[1].m_v3Side;
        p[n - 1].m_v3Side = p[n - 2].m_v3Side;
        m_oTank.Unlock();
        rTrail.ComputeBounds();
    }
    // The vertex test catches the update after the last rope was destroyed, which has to empty the
    // mesh.
    if (bAny || (m_pMeshBuffer.Get() && m_pMeshBuffer->GetVertexCount() > 0))
        _RebuildMesh();
}
