// The entity scene context: the frame's phases and fixed steps.
#include "Common/GameEntity/qEntitySceneContext.h"

#include "Common/GameEntity/qEntity.h"

qIMPLEMENT_CLASS(qCEntitySceneContext);

void qCEntitySceneContext::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.m_pfCopyConstruct = nullptr; }

qCEntitySceneContext::~qCEntitySceneContext()
{
    m_oSpawner.DespawnAll();
    // Spawners should have left already; none keeps a link into a dead list.
    while (!m_lSpawners.IsEmpty())
        m_lSpawners.Remove(*m_lSpawners.GetFirst());
}

void qCEntitySceneContext::AddToScene(qIGameScene& a_roScene)
{
    qIGameSceneContext::AddToScene(a_roScene);
    m_pMessenger = &a_roScene.m_oMessenger;
    m_oSpawner.m_pScene = dynamic_cast<qCGameScene*>(&a_roScene);
    m_oWaitingList.m_uCallsPerUpdate = c_uTicketsPerUpdate;
    m_oWaitingList.m_uMaxConsecutiveCalls = c_uMaxConsecutiveGrants;
}

void qCEntitySceneContext::RemoveFromScene(qIGameScene& a_roScene)
{
    m_oWaitingList.ClearTickets();
    m_oSpawner.DespawnAll();
    m_oSpawner.m_pScene = nullptr;
    m_pMessenger = nullptr;
    qIGameSceneContext::RemoveFromScene(a_roScene);
}

void qCEntitySceneContext::PostGameStop()
{
    m_oSpawner.DespawnAll();
    if (m_oSpawner.IsLinked())
        UnregisterSpawner(m_oSpawner);
}

void qCEntitySceneContext::RegisterSpawner(qCSpawner& a_roSpawner)
{
    if (!a_roSpawner.IsLinked())
        m_lSpawners.AddFirst(a_roSpawner);
}

void qCEntitySceneContext::UnregisterSpawner(qCSpawner& a_roSpawner)
{
    if (!a_roSpawner.IsLinked())
        return;
    if (m_pProcessNext == &a_roSpawner)
        m_pProcessNext = a_roSpawner.GetNext();
    m_lSpawners.Remove(a_roSpawner);
}

qCEntity* qCEntitySceneContext::CreateNewEntity(qCEntitySettings const& a_roSettings) const { return new qCEntity(a_roSettings); }

void qCEntitySceneContext::PreGameUpdate(qSTime const& a_roTime)
{
    qCGameScene const* const pScene = dynamic_cast<qCGameScene const*>(m_pScene);
    float const fFactor = pScene ? pScene->GetTimeScale() : 1.0f;
    qSTime t = a_roTime;
    float const fMax = c_fMaxFrame * fFactor;
    if (t.m_fDelta > fMax)
        t.m_fDelta = fMax;
    m_oLastFrameTime = t;
    PreUpdate(t);
    float fRemaining = t.m_fDelta;
    qSTime s = t;
    while (fRemaining > c_fFixedStep)
    {
        // A remainder too large for a step to change it (a time factor out of
        // all range, or infinite) would loop for ever: it goes in the last step.
        float const fNext = fRemaining - c_fFixedStep;
        if (!(fNext < fRemaining))
            break;
        fRemaining = fNext;
        s.m_fDelta = c_fFixedStep;
        FixStepUpdate(s);
        s.m_fTime += c_fFixedStep;
    }
    s.m_fDelta = fRemaining;
    FixStepUpdate(s);
    PostUpdate(t);
}

void qCEntitySceneContext::_AfterPhase()
{
    if (m_pMessenger)
        m_pMessenger->Dispatch();
    ProcessDespawnRequest();
}

void qCEntitySceneContext::PreUpdate(qSTime const& a_roTime)
{
    m_oPreUpdateScheduler.Run(a_roTime);
    _AfterPhase();
}

void qCEntitySceneContext::FixStepUpdate(qSTime const& a_roTime)
{
    m_oStepUpdateScheduler.Run(a_roTime);
    _AfterPhase();
}

void qCEntitySceneContext::PostUpdate(qSTime const& a_roTime)
{
    m_oPostUpdateScheduler.Run(a_roTime);
    _AfterPhase();
    m_oWaitingList.UpdateTickets();
}

void qCEntitySceneContext::ProcessDespawnRequest()
{
    // The next one is read before: a spawner that leaves the list while it
    // processes takes nobody else with it, and one that leaves before its
    // turn moves the next one on (UnregisterSpawner). A nested walk keeps
    // its own place.
    qCSpawner* const pOuterNext = m_pProcessNext;
    for (qCSpawner* p = m_lSpawners.GetFirst(); !m_lSpawners.IsEnd(p);)
    {
        m_pProcessNext = p->GetNext();
        p->ProcessDespawnRequest();
        p = m_pProcessNext;
    }
    m_pProcessNext = pOuterNext;
}

void qCEntitySceneContext::LevelStart()
{
    m_oLevelStartSignal.Call(*this);
    m_bLevelStarted = true;
}

void qCEntitySceneContext::LevelPreStop()
{
    m_oSpawner.DespawnAll();
    m_oLevelPreStopSignal.Call(*this);
}

void qCEntitySceneContext::LevelPostStop()
{
    m_oLevelPostStopSignal.Call(*this);
    m_bLevelStarted = false;
}

void qCEntitySceneContext::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    for (qCSpawnable* p = m_oSpawner.m_oSpawned.GetFirst(); !m_oSpawner.m_oSpawned.IsEnd(p); p = p->GetNext())
        if (qCEntity const* const pEntity = dynamic_cast<qCEntity const*>(p))
            pEntity->DebugDraw(a_roRenderer, a_roInfo);
}
