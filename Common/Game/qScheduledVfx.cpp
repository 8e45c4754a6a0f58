// Scheduled visual effects: the settings' stored form and synchronisation,
// the instance's play on its timeline and schedule step, and the pool.
#include "Common/Game/qScheduledVfx.h"

#include "Common/Cinematic/qStickTimeCineBloc.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Game/qVfxCineBlocs.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qSerializer.h"

// Plays visual effects along a timeline. The settings hold the stored effects and cinematic, and
// SynchronizeRuntime copies them into an instance and ties the timeline's blocs to that instance's
// effects. A started instance registers a schedule step, which advances its player until the
// timeline ends, then unregisters and raises the finished signal. The pool hands out instances: it
// restarts one that is not playing or creates and synchronizes a new one, and it owns them until
// StopAndFreeAll.
qIMPLEMENT_CLASS(qCScheduledVfxSettings);
qIMPLEMENT_CLASS(qCScheduledVfx);
qIMPLEMENT_CLASS(qCScheduledVfxPool);

namespace qScheduledVfxLocal
{
// Registering and unregistering both go through this type with the same priority and step id, so
// the step that was added is the one removed.
typedef qCTArrayScheduleStep<qCScheduledVfx, &qCScheduledVfx::_UpdateCallback> tStep;

// Registers a member by its byte offset, taken as the distance between the member and the start of
// a live sample object. The member must therefore lie inside that very sample. A null label leaves
// the label unset, and the returned reference lets the caller add more, such as a help text.
template <class T, class C>
qIMetaAttribute& AddAttribute(qCMetaClass& a_roMetaClass, C const& a_roSample, T const& a_rtMember,
                              char const* a_szName, char const* a_szLabel)
{
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rtMember)
                                                             - reinterpret_cast<char const*>(&a_roSample));
    qIMetaAttribute& ro = qTRegisterAttribute<T>(a_roMetaClass, qIMetaItem::GetNewDynamicId(),
                                                 qCTStr<char>(a_szName, true, true), uOffset);
    if (a_szLabel)
        ro.SetLabel(qCTStr<char>(a_szLabel, true, true));
    return ro;
}
} // namespace qScheduledVfxLocal

// Kept as the registration point of the settings' bloc classes; they need nothing at start-up.
static void _qInitTermScheduledVfxSettingsCineBlocClasses(bool) {}
static qCGlobalFunction _qInitTermScheduledVfxSettingsCineBlocClasses_GlobFunc(
    &_qInitTermScheduledVfxSettingsCineBlocClasses, 4001);

// ---------------------------------------------------------------- settings

void qCScheduledVfxSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using qScheduledVfxLocal::AddAttribute;
    a_roMetaClass.SetLabel("Scheduled VFX Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Fx);
    // The minor number tells Serialize which trailing fields the data holds. A new stored field
    // needs a higher number here and in Serialize.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    qCScheduledVfxSettings const o;
    AddAttribute(a_roMetaClass, o, o.m_oSetting, "m_oSetting", "VFX");
    AddAttribute(a_roMetaClass, o, o.m_oCine, "m_oCine", "Scheduling");
    AddAttribute(a_roMetaClass, o, o.m_bLoop, "m_bLoop", "Loop");
    AddAttribute(a_roMetaClass, o, o.m_fRandBetweenLoop, "m_fRandBetweenLoop", nullptr)
        .SetHelp("if value is > 0, add a random time between two loop. Use it to start more than one instance. "_qs);
}

// Reads and writes the same fields in the same order, so the two directions cannot drift apart.
// Fields added later stand at the end and depend on the minor version. Data of minor 1, for
// example, supplies the loop flag but leaves m_fRandBetweenLoop as it was, and still succeeds.
bool qCScheduledVfxSettings::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? 2u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!(qISerializable::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oSetting), "")
          && s.Serialize(static_cast<qISerializable&>(m_oCine), "")))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_bLoop, ""))
        return false;
    return uMinor < 2 || s.Serialize(m_fRandBetweenLoop, "");
}

// Adds one effect and one bloc that plays it, without clearing what the settings already hold.
// Both carry the name "Particle1" and must keep matching, because the bloc refers to its effect by
// name.
void qCScheduledVfxSettings::CreateDefaultParticleSetup()
{
    m_oCine.m_fDuration = 1.0f;
    m_bLoop = true;
    m_fRandBetweenLoop = 0.0f;
    qCVfxControlCineBloc* const pBloc = qCTRegisterClass<qCVfxControlCineBloc>::MetaClass()->CreateObjectPtrT<qCVfxControlCineBloc>();
    pBloc->m_sEffectName = "Particle1"_qs;
    m_oCine.AddBloc(*pBloc);
    qCVisualEffectParticleSetting* const pSetting =
        qCTRegisterClass<qCVisualEffectParticleSetting>::MetaClass()->CreateObjectPtrT<qCVisualEffectParticleSetting>();
    pSetting->m_sName = "Particle1"_qs;
    pSetting->m_oEffectSetting.CreateDefaultSphereBillboardSetup();
    m_oSetting.AddSetting(*pSetting);
}

// The effects come first, because the second step ties the control blocs to the runtimes held in
// the instance's effects.
void qCScheduledVfxSettings::SynchronizeRuntime(qCScheduledVfx& a_roInstance) const
{
    m_oSetting.SynchronizeRuntimePool(a_roInstance.m_oEffects);
    _HandleCinematicSync(a_roInstance);
}

void qCScheduledVfxSettings::_HandleCinematicSync(qCScheduledVfx& a_roInstance) const
{
    qCCinematic& roCine = a_roInstance.m_oCine;
    // The old bloc data is released before the copy replaces the blocs, and loaded again for the
    // new ones afterwards.
    roCine.UnloadBlocsData();
    roCine.CopyFrom(m_oCine);
    roCine.LoadBlocsData();
    a_roInstance.m_bLoop = m_bLoop;
    a_roInstance.m_fRandBetweenLoop = m_fRandBetweenLoop;
    // Keeps the length from the settings, because a restart with a random spread changes
    // m_fDuration itself.
    a_roInstance.m_fBaseDuration = roCine.m_fDuration;
    for (unsigned int u = 0; u < roCine.m_vpBlocs.GetLength(); ++u)
    {
        qICineBloc& roBloc = *roCine.m_vpBlocs[u];
        // The class id is compared for equality, which makes the cast valid. A bloc of a derived
        // class with its own id would be passed over.
        if (roBloc.GetClassId() == qCVfxEventCineBloc::c_uClassId)
            static_cast<qCVfxEventCineBloc&>(roBloc).ResolveNotified(a_roInstance);
        else if (roBloc.GetClassId() == qCVfxControlCineBloc::c_uClassId)
            static_cast<qCVfxControlCineBloc&>(roBloc).ResolveVfx(m_oSetting, a_roInstance.m_oEffects);
    }
}

// ---------------------------------------------------------------- instance

qCScheduledVfx::~qCScheduledVfx()
{
    // The scheduler refers to this instance, so the step has to go before the memory does. The
    // listeners are then dropped without being called: destruction raises no finished signal.
    _UnregUpdate(true);
    m_oFinishedSignal.m_vCalls.Clear();
}

void qCScheduledVfx::SetContext(qCGameLevel* a_pLevel, qCGameScene* a_pScene)
{
    m_oCine.m_oContext.m_pScene = a_pScene;
    m_oCine.m_oContext.m_pLevel = a_pLevel;
    m_oEffects.SetContextScene(a_pScene);
}

void qCScheduledVfx::Attach(qI3dGraphNode& a_roNode)
{
    m_oEffects.Attach(a_roNode);
    // Detach unloaded the bloc data; a moved instance needs them back.
    m_oCine.LoadBlocsData();
}

// Stops while the effects are still attached, which also takes the step off the scheduler. The
// bloc data is released last, and Attach loads it again.
void qCScheduledVfx::Detach()
{
    Stop(true);
    m_oEffects.Detach();
    m_oCine.UnloadBlocsData();
}

// The effects and the timeline each keep a transform, so both must be given the new one or they
// would play in different places.
void qCScheduledVfx::SetTransform(qCMatrix4 const& a_m)
{
    m_oEffects.SetTransform(a_m);
    m_oCine.m_oContext.m_m4Origin = a_m;
}

void qCScheduledVfx::_RandomizedRestart()
{
    float const R = m_fRandBetweenLoop;
    if (R > 0.0f)
    {
        // For a non-negative random number, u runs from 0 to 0.999 in steps of 0.001. The amount
        // added below then lies between base - R and just under base + R: with a base of 2 and R
        // of 0.5, from 1.5 to 2.499.
        float const u = float(g_pfGameCallRand() % 1000) * 0.001f;
        m_oCine.m_fDuration += (m_fBaseDuration - R) + 2.0f * R * u;
    }
    m_oCine.m_oPlayer.Restart(m_bLoop, 0.0f, false);
}

void qCScheduledVfx::Start(qSTime const&)
{
    // Every start counts its random spread from the base duration: added to
    // the current one, restarts of a reused instance would grow without bound.
    if (m_fRandBetweenLoop > 0.0f)
        m_oCine.m_fDuration = m_fBaseDuration;
    _RandomizedRestart();
    _RegUpdate();
}

// The player is stopped and the step removed before the listeners are called, so they find the
// instance off the schedule. The effects are stopped even if the timeline has already ended, which
// lets a caller cut off what is still showing.
void qCScheduledVfx::Stop(bool a_bImmediate)
{
    if (IsStarted())
    {
        m_oCine.m_oPlayer.Stop();
        _UnregUpdate(true);
        _RaiseFinished();
    }
    m_oEffects.Stop(a_bImmediate);
}

// Acts on a change of state alone, so it can be called each frame with the wanted state without
// restarting a running effect.
void qCScheduledVfx::StartStop(bool a_bStart, qSTime const& a_roTime, bool a_bImmediate)
{
    if (a_bStart && !IsStarted())
        Start(a_roTime);
    else if (!a_bStart && IsStarted())
        Stop(a_bImmediate);
}

void qCScheduledVfx::SendNamedEvent(qCGameNamedEvent const& a_roEvent) { m_oCine.m_oPlayer.SendNamedEvent(a_roEvent); }

void qCScheduledVfx::OnGameNamedEvent(qCGameNamedEvent const& a_roEvent)
{
    // The handler is optional, and without one the event is dropped.
    if (m_oNamedEventHandler)
        m_oNamedEventHandler(a_roEvent);
}

// Compares the bloc's own name, and for VFX event blocs alone. A bloc of another class with the
// same name does not count.
bool qCScheduledVfx::ContainsBlocEvent(qCTStr<char> const& a_rsName) const
{
    for (unsigned int u = 0; u < m_oCine.m_vpBlocs.GetLength(); ++u)
    {
        qICineBloc const& ro = *m_oCine.m_vpBlocs[u];
        if (ro.GetClassId() == qCVfxEventCineBloc::c_uClassId && ro.m_sBlocName.Equals(a_rsName))
            return true;
    }
    return false;
}

// Unlike ContainsBlocEvent, this compares the event name stored in the stick-time bloc, not the
// name of the bloc.
bool qCScheduledVfx::ContainsStickTimeBlocEvent(qCTStr<char> const& a_rsName) const
{
    for (unsigned int u = 0; u < m_oCine.m_vpBlocs.GetLength(); ++u)
    {
        qICineBloc const& ro = *m_oCine.m_vpBlocs[u];
        if (ro.GetClassId() == qCStickTimeBloc::c_uClassId
            && static_cast<qCStickTimeBloc const&>(ro).m_sUnstickEventName.Equals(a_rsName))
            return true;
    }
    return false;
}

namespace qScheduledVfxLocal
{
// Returning true goes on to the next runtime and false ends the walk, so m_pFound is the first
// match. The meta class must be the very same object, so a runtime of a derived class does not
// match.
class qCFindByTypeTraverser : public qIRsRuntimeTraverser
{
public:
    explicit qCFindByTypeTraverser(qIMetaClass const& a_roClass) : m_roClass(a_roClass) {}
    bool Traverse(qIRsRuntime& a_roRuntime) override
    {
        if (a_roRuntime.GetMetaClass() != &m_roClass)
            return true;
        m_pFound = &a_roRuntime;
        return false;
    }
    qIMetaClass const& m_roClass;
    qIRsRuntime* m_pFound = nullptr;
};
} // namespace qScheduledVfxLocal

// Gives null when no runtime has exactly this class. The effects keep the object, and the caller
// gets a plain pointer to it.
qIRsRuntime* qCScheduledVfx::FindRuntimeByType(qIMetaClass const& a_roClass)
{
    qScheduledVfxLocal::qCFindByTypeTraverser oTraverser(a_roClass);
    m_oEffects.TraverseRuntimes(oTraverser);
    return oTraverser.m_pFound;
}

void qCScheduledVfx::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const
{
    if (a_o.m_bEmphasis || a_o.m_bSecondaryEmphasis || (a_o.m_bAlternateMode && IsStarted()))
        m_oEffects.DebugDraw(a_r, a_o);
}

void qCScheduledVfx::_RegUpdate()
{
    _RandomizedRestart();
    if (m_bRegistered)
        return;
    // Set before the scheduler is looked up, so it is also true for an instance with no node,
    // scene graph or scheduler. m_pScheduler then stays null, which tells _UnregUpdate that there
    // is no step to remove.
    m_bRegistered = true;
    qI3dGraphNode* const pNode = m_oEffects.m_pAttachedNode;
    qCSceneGraph* const pGraph = pNode ? pNode->GetSceneGraph() : nullptr;
    qCScheduler* const pScheduler = pGraph ? pGraph->GrabScheduler() : nullptr;
    if (!pScheduler)
        return;
    qScheduledVfxLocal::tStep::RegisterToSchedulerT(*pScheduler, *this, qCTStr<char>(), c_iStepPriority, c_uStepId,
                                                    false);
    m_pScheduler = pScheduler;
}

void qCScheduledVfx::_UnregUpdate(bool)
{
    // Makes a repeated call harmless. The destructor, Stop and the update callback can each get
    // here after the step has already gone.
    if (!m_bRegistered)
        return;
    m_bRegistered = false;
    if (!m_pScheduler)
        return;
    // Uses the scheduler remembered at registration and does not look it up through the node,
    // which may have changed since.
    qScheduledVfxLocal::tStep::UnregisterFromScheduler(*m_pScheduler, *this, c_iStepPriority, c_uStepId, false);
    m_pScheduler = nullptr;
}

void qCScheduledVfx::_UpdateCallback(qSTime const& a_roTime)
{
    if (IsStarted())
    {
        // The update can end the timeline, or a listener can call Stop from inside it. In that
        // second case Stop has already raised the finished signal and emptied its list, so the
        // calls below find nothing left to do.
        m_oCine.m_oPlayer.Update(a_roTime);
        if (IsStarted())
            return;
    }
    _UnregUpdate(true);
    _RaiseFinished();
}

void qCScheduledVfx::_RaiseFinished()
{
    m_oFinishedSignal.Call(*this);
    // Listeners last for one play and must be added again for the next. One that is added during
    // the call above is dropped here too.
    m_oFinishedSignal.m_vCalls.Clear();
}

// ---------------------------------------------------------------- pool

void qCScheduledVfxPool::Setup(qCScheduledVfxSettings const& a_roSettings, qI3dGraphNode& a_roNode,
                               qCGameLevel* a_pLevel, qCGameScene* a_pScene)
{
    // The pool keeps the addresses it is given, so the settings and the node must stay alive until
    // Teardown or another Setup.
    m_pSettings = &a_roSettings;
    m_pDefaultNode = &a_roNode;
    m_pLevel = a_pLevel;
    m_pScene = a_pScene;
}

// Returns the started instance, which stays the pool's property. The result is null when no idle
// instance is left and there are no settings to make one from.
qCScheduledVfx* qCScheduledVfxPool::StartNew(qCMatrix4 const& a_m, qSTime const& a_roTime,
                                             qIRsRuntimeTraverser* a_pTraverser, qI3dGraphNode* a_pNode)
{
    qI3dGraphNode* const pNode = a_pNode ? a_pNode : m_pDefaultNode;
    qCScheduledVfx* pInstance = nullptr;
    for (unsigned int u = 0; u < m_vpInstances.GetLength() && !pInstance; ++u)
        if (!m_vpInstances[u]->IsStarted())
            pInstance = m_vpInstances[u];
    if (pInstance)
    {
        // An idle instance already on the right node is reused as it is. Otherwise it is moved,
        // and Detach cuts off effects that are still fading at the old node.
        if (pInstance->GetAttachedNode() != pNode)
        {
            if (pInstance->IsAttached())
                pInstance->Detach();
            if (pNode)
                pInstance->Attach(*pNode);
        }
    }
    else
    {
        if (!m_pSettings)
            return nullptr;
        pInstance = qCTRegisterClass<qCScheduledVfx>::MetaClass()->CreateObjectPtrT<qCScheduledVfx>();
        pInstance->SetContext(m_pLevel, m_pScene);
        if (pNode)
            pInstance->Attach(*pNode);
        m_vpInstances.AddParam(pInstance);
        // Done for new instances alone. A reused one keeps the copy it got when it was made, so
        // later changes to the settings do not reach it from here.
        m_pSettings->SynchronizeRuntime(*pInstance);
    }
    pInstance->SetTransform(a_m);
    // Lets the caller adjust the effect runtimes after the transform is set and before the play
    // starts.
    if (a_pTraverser)
        pInstance->TraverseRuntimes(*a_pTraverser);
    pInstance->Start(a_roTime);
    // A reused instance must not keep the tag of its previous user, or StopAndDetachByTag would
    // hit the new play. The caller sets its own tag after this returns.
    pInstance->m_uTag = 0;
    return pInstance;
}

void qCScheduledVfxPool::StopAll(bool a_bImmediate)
{
    for (unsigned int u = 0; u < m_vpInstances.GetLength(); ++u)
        m_vpInstances[u]->Stop(a_bImmediate);
}

// Instances stay in the pool for reuse. The tag 0 is what StartNew leaves behind, so passing 0
// reaches the instances that were given no tag.
void qCScheduledVfxPool::StopAndDetachByTag(unsigned long long a_uTag, bool a_bImmediate)
{
    for (unsigned int u = 0; u < m_vpInstances.GetLength(); ++u)
    {
        qCScheduledVfx& ro = *m_vpInstances[u];
        if (ro.m_uTag != a_uTag)
            continue;
        ro.Stop(a_bImmediate);
        if (ro.IsAttached())
            ro.Detach();
    }
}

// Destroys through the meta class, which also created the instances. Pointers handed out by
// StartNew are invalid from here on, and the array is cleared so that the pool keeps none of them.
void qCScheduledVfxPool::StopAndFreeAll()
{
    for (unsigned int u = 0; u < m_vpInstances.GetLength(); ++u)
    {
        qCScheduledVfx* const p = m_vpInstances[u];
        p->Stop(true);
        if (p->IsAttached())
            p->Detach();
        p->GetMetaClass()->DestroyObject(p);
    }
    m_vpInstances.Clear();
}

// The instances go first, while the node and the scene they use are still expected to be there.
// With no settings left, StartNew returns null until the next Setup.
void qCScheduledVfxPool::Teardown()
{
    StopAndFreeAll();
    m_pSettings = nullptr;
    m_pDefaultNode = nullptr;
    m_pLevel = nullptr;
    m_pScene = nullptr;
}

void qCScheduledVfxPool::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const
{
    for (unsigned int u = 0; u < m_vpInstances.GetLength(); ++u)
        m_vpInstances[u]->DebugDraw(a_r, a_o);
}
