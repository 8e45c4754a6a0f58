// The particle emitter object: start and stop, its schedule-step
// registration (serial or parallel), sleep, the per-frame update, bounds and
// the render cache's emitter-list insertion.
#include "Common/Engine/qParticlesEmitter3dObject.h"

#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qSceneGraph.h"

// Keeps an emitter in its graph's scheduler only while it has work. Starting, emitting by hand or
// changing auto emission asks for registration, which stays pending until a node in a graph
// supplies a scheduler. Each scheduled update then emits, advances the tank, hands it to the
// renderers and refreshes the bounds, and the update that finds nothing left to do unregisters the
// object. Drawing and updating share m_uLastSeenFrame: drawing refreshes it, and the update reads
// it to decide whether to sleep.
qIMPLEMENT_CLASS(qCParticlesEmitter3dObject);

bool qCParticlesEmitter3dObject::ms_bLocalTransformFix = false;

namespace qParticlesEmitter3dObjectImpl
{
typedef qCTArrayScheduleStep<qCParticlesEmitter3dObject, &qCParticlesEmitter3dObject::_UpdateNodeCallback> tStep;

// Runs with true to fill the render cache's slot 3 and with false to empty it again.
void InstallInsert(bool a_bInit)
{
    qCSceneGraphRenderCache::SetInsertFunction(3, a_bInit ? &qCParticlesEmitter3dObject::_InsertFromRenderCache : nullptr);
}
} // namespace qParticlesEmitter3dObjectImpl

static qCGlobalFunction _qParticlesEmitterInstallInsert_GlobFunc(&qParticlesEmitter3dObjectImpl::InstallInsert,
                                                                 qSGlobalFunctionPriority::Utilities);

void qCParticlesEmitter3dObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Particle emitter"_qs);
}

qCParticlesEmitter3dObject::qCParticlesEmitter3dObject()
{
    m_pTank->SetMaxParticleSize(0.5f);
    SetLocalBounds(m_pTank->GetBBox());
    m_pTank->m_iCompact = 1;
}

qCParticlesEmitter3dObject::~qCParticlesEmitter3dObject()
{
    // The step lists this object until it is unregistered, so it must leave before its memory
    // goes.
    UnregisterUpdate(false);
}

unsigned int qCParticlesEmitter3dObject::_GetViewCounter()
{
    qIRenderModule const* const pModule = qIRenderModule::Get();
    return pModule ? pModule->GetViewCounter() : 0u;
}

void qCParticlesEmitter3dObject::_InsertFromRenderCache(qI3dObject& a_roObject, qIDrawPrimitiveHandler& a_roHandler,
                                                        qI3dGraphNode& a_roNode)
{
    if (qCParticlesEmitter3dObject* const p = dynamic_cast<qCParticlesEmitter3dObject*>(&a_roObject))
        p->InsertToPipeline2(a_roHandler, a_roNode);
}

qCScheduler* qCParticlesEmitter3dObject::_GrabScheduler() const
{
    // The node's graph comes first; m_pSceneGraph serves only an object without a node.
    qCSceneGraph* const pGraph = m_pNode ? m_pNode->GetSceneGraph() : m_pSceneGraph;
    return pGraph ? pGraph->GrabScheduler() : nullptr;
}

void qCParticlesEmitter3dObject::AttachedToGraph(qCSceneGraph& a_roGraph)
{
    qCPartHolder3dObject::AttachedToGraph(a_roGraph);
    qC3dParticleEffectSetting const* const pSettings = m_oEffect.GetEffectSettings();
    m_pTank->SetMaxParticleSize(pSettings ? pSettings->ComputeParticlesHalfSizeMargin() : 0.0f);
    SetLocalBounds(m_pTank->GetBBox());
    if (m_bUpdatePending)
    {
        // Cleared before the call because RegisterUpdate sets it again if there is still no
        // scheduler.
        m_bUpdatePending = false;
        RegisterUpdate();
    }
}

void qCParticlesEmitter3dObject::DetachingFromGraph()
{
    // Must precede the base call, while the graph that leads to the scheduler can still be
    // reached.
    UnregisterUpdate(false);
    qCPartHolder3dObject::DetachingFromGraph();
}

bool qCParticlesEmitter3dObject::IsSleeping() const
{
    // With a limit of 5, last seen at 0xFFFFFFFE and a counter of 3 give a difference of 5, still
    // awake; a counter of 4 gives 6, asleep.
    qC3dParticleEffectSetting const* const pSettings = m_oEffect.GetEffectSettings();
    // Unsigned: a counter that wrapped still measures the views in between.
    return pSettings && pSettings->GetPreWarm() && _GetViewCounter() - m_uLastSeenFrame > c_uSleepAfterViews;
}

void qCParticlesEmitter3dObject::WakeUp()
{
    m_uLastSeenFrame = _GetViewCounter();
}

void qCParticlesEmitter3dObject::StartEmit(qSTime const& a_roTime)
{
    if (!IsSleeping())
        m_oEffect.StartEmit(*this, a_roTime);
    RegisterUpdate();
}

void qCParticlesEmitter3dObject::SetAllowAutoEmit(bool a_b)
{
    if (a_b == m_bAllowAutoEmit)
        return;
    m_bAllowAutoEmit = a_b;
    // Registers on switching off too: the next update plays out what is left or, with an empty
    // tank, unregisters.
    RegisterUpdate();
}

void qCParticlesEmitter3dObject::AutoEmit(qSTime const& a_roTime)
{
    if (!m_bAllowAutoEmit)
        return;
    m_oEffect.AutoEmit(*this, a_roTime);
    RegisterUpdate();
}

void qCParticlesEmitter3dObject::Emit(qSTime const& a_roTime)
{
    m_oEffect.Emit(*this, a_roTime);
    UpdateBounds();
}

void qCParticlesEmitter3dObject::ManualEmit(qSTime const& a_roTime)
{
    Emit(a_roTime);
    RegisterUpdate();
}

void qCParticlesEmitter3dObject::StopAutoEmit(bool a_bImmediate)
{
    if (m_bAllowAutoEmit)
    {
        // Cleared before registering so that the coming updates emit nothing new. Even an
        // immediate stop stays registered until the next update finds the tank empty.
        m_bAllowAutoEmit = false;
        RegisterUpdate();
    }
    m_oEffect.Stop(a_bImmediate);
    if (a_bImmediate)
        ClearParticles();
}

void qCParticlesEmitter3dObject::UpdateTank(qSTime const& a_roTime)
{
    qIPartEffectorCtx oCtx;
    oCtx.m_oTime = a_roTime;
    oCtx.m_pParentParticle = m_pParentParticle;
    oCtx.m_pWorldMatrix = m_pNode ? &m_pNode->GetWorldTransform() : &qCMatrix4::Identity;
    oCtx.m_pGameScene = m_pGameScene;
    qCParticleTank& rTank = *m_pTank;
    m_oEffect.UpdateTank(rTank, oCtx);
    if (rTank.m_uLivingCount != 0)
        rTank.UpdateParticlePositionAndLife(a_roTime);
    // Allowed auto emission keeps an empty tank registered, since a later update may fill it.
    // Without it, a burst of life 0.35 updated in steps of 0.1 survives three updates and ends
    // here in the fourth.
    if (rTank.m_uLivingCount != 0 || m_bAllowAutoEmit)
    {
        if (m_pNode)
            m_oEffect.RenderToSceneGraph(*m_pNode, *this);
    }
    else
    {
        m_oEffect.Stop(true);
        UnregisterUpdate(false);
    }
    // Runs after the last update as well, so an emptied tank does not leave its old box behind.
    UpdateBounds();
}

void qCParticlesEmitter3dObject::UpdateBounds()
{
    qCBox3 oBox = m_pTank->GetBBox();
    // The tank's box is in world space unless m_bLocalSpace is set. With the node at x = 10, a box
    // from 9.5 to 10.5 becomes -0.5 to 0.5. An empty tank's invalid box is left out, as
    // transforming it would yield a huge one.
    if (ms_bLocalTransformFix && !m_bLocalSpace && m_pNode && qIsBox3Valid(oBox))
    {
        qCMatrix4 const& mWorld = m_pNode->GetWorldTransform();
        qCMatrix4 mInverse;
        // A flat node matrix has no inverse: the world box stays as it is.
        if (!(mWorld == qCMatrix4::Identity) && mInverse.TryInvert(mWorld))
        {
            // A copy, because Transform overwrites oBox while reading these corners.
            qCBox3 const oWorld = oBox;
            oBox.Transform(mInverse, oWorld.m_v3Min, oWorld.m_v3Max);
        }
    }
    qCBox3 const& rCurrent = GetLocalBounds();
    if (!(oBox == rCurrent))
        SetLocalBounds(oBox);
}

void qCParticlesEmitter3dObject::RegisterUpdate()
{
    if (m_bUpdateRegistered)
        return;
    // A new registration counts as being seen, giving the object the full number of views before
    // it can sleep.
    m_uLastSeenFrame = _GetViewCounter();
    qCScheduler* const pScheduler = m_pNode && m_pNode->GetSceneGraph() ? _GrabScheduler() : nullptr;
    if (!pScheduler)
    {
        m_bUpdatePending = true;
        return;
    }
    // Stored because unregistering must rebuild the same step id, even if the effect's answer has
    // changed since: 250691913 for serial, 250691914 for parallel.
    m_bRegisteredParallel = m_oEffect.UpdateCanBeMultithreaded();
    qParticlesEmitter3dObjectImpl::tStep::RegisterToSchedulerT(*pScheduler, *this, qCTStr<char>(), c_iStepPriority,
                                                              c_uStepId + (m_bRegisteredParallel ? 1u : 0u),
                                                              m_bRegisteredParallel);
    m_bUpdatePending = false;
    m_bUpdateRegistered = true;
}

void qCParticlesEmitter3dObject::UnregisterUpdate(bool)
{
    if (m_bUpdateRegistered)
        if (qCScheduler* const pScheduler = _GrabScheduler())
            qParticlesEmitter3dObjectImpl::tStep::UnregisterFromScheduler(
                *pScheduler, *this, c_iStepPriority, c_uStepId + (m_bRegisteredParallel ? 1u : 0u), false);
    m_bUpdateRegistered = false;
    // Also drops a waiting request, so a later attach does not register by itself.
    m_bUpdatePending = false;
}

void qCParticlesEmitter3dObject::_UpdateNodeCallback(qSTime const& a_roTime)
{
    // A sleeping object stays registered, so once drawn it resumes at the next update without
    // registering again.
    if (IsSleeping())
        return;
    AutoEmit(a_roTime);
    UpdateTank(a_roTime);   // ends with the bounds
}

void qCParticlesEmitter3dObject::InsertToPipeline2(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode)
{
    qCTRsRuntimePool<qI3dParticleRenderer>& rRenderers = m_oEffect.m_oRenderers;
    if (rRenderers.GetCount() == 0 || m_pTank->m_uLivingCount == 0)
        return;
    for (unsigned int u = 0; u < rRenderers.GetCount(); ++u)
    {
        qI3dParticleRenderer& r = rRenderers.Get(u);
        // Render's result matters: a renderer that draws nothing does not keep the object awake.
        if (r.m_bActive && r.Render(a_roHandler, a_roNode, *this))
            m_uLastSeenFrame = _GetViewCounter();
    }
}
