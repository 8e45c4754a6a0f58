// The sound-event object, its saved state and the sound-event component.
#include "Common/SoundLibGame/qSoundLibEventGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/SoundLibGame/qSoundLibGameCommon.h"

// Registers three classes for reflection and lets a world object or a component play 3D instances
// of a data-driven event. Both classes follow the same path: StartNewInstance creates an instance,
// stores it in m_vpInstances and hooks its finished call, which later removes and deletes it. That
// list is the shared state, so stopping, moving and saving work from it. OnGameRegister
// initializes the event and OnGameUnregister terminates it, around GameStart and GameStop. The
// object also keeps a sound position, and a state object carries it through a save together with
// whether anything was playing.
qIMPLEMENT_CLASS(qCBasicSoundLibEventGoState);
qIMPLEMENT_CLASS(qCBasicSoundLibEventGo);
qIMPLEMENT_CLASS(qCSoundLibEventGoCpt);

namespace
{
// Stops every instance at once and forgets it without calling anyone back:
// the owner is going away.
void _qSoundLibAbandonInstances(qCTVector<qCSoundLibEvent3dInstance*>& a_rvpInstances)
{
    // The pointers stay dangling in the list until Clear, and the walk relies on Abandon not
    // reporting the end: a finished call would remove entries from the list being walked.
    for (qCSoundLibEvent3dInstance* p : a_rvpInstances)
    {
        p->Abandon();
        delete p;
    }
    a_rvpInstances.Clear();
}

// Finds the instance by address and deletes it, so the caller's reference is dead after a match.
// An instance that is not in the list is left alone.
void _qSoundLibForget(qCTVector<qCSoundLibEvent3dInstance*>& a_rvpInstances, qCSoundLibEventInstance& a_roInstance)
{
    for (unsigned int i = 0; i < a_rvpInstances.GetLength(); ++i)
        if (a_rvpInstances[i] == &a_roInstance)
        {
            delete a_rvpInstances[i];
            a_rvpInstances.Remove(i);
            return;
        }
}
} // namespace

// ---- State ----

void qCBasicSoundLibEventGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic SoundLib event state"_qs);
    // This default instance exists only so that the member offsets can be measured on it.
    qCBasicSoundLibEventGoState const o;
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 148474674, "m_v3CurrentPos"_qs, qLogicGoOffset(o, o.m_v3CurrentPos));
    qTRegisterAttribute<bool>(a_roMetaClass, 148474675, "m_bIsPlaying"_qs, qLogicGoOffset(o, o.m_bIsPlaying));
}

bool qCBasicSoundLibEventGoState::Serialize(qISerializer& s)
{
    // The same chain saves and loads, so its order is the stream layout; the first failure skips
    // the rest.
    return qIGoState::Serialize(s) && m_v3CurrentPos.Serialize(s, "") && s.Serialize(m_bIsPlaying, "");
}

// ---- Object ----

void qCBasicSoundLibEventGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The minor number must match the one Serialize assumes when saving, currently 2.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Basic SoundLib event"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLib);
    qCGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Audio());
    qCBasicSoundLibEventGo const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 8807, "m_bPlayOnStart"_qs, qLogicGoOffset(o, o.m_bPlayOnStart));
    qTRegisterAttribute<bool>(a_roMetaClass, 148475203, "m_bSaveWhetherPlaying"_qs,
                              qLogicGoOffset(o, o.m_bSaveWhetherPlaying))
        .SetHelp("Save whether this event has at least one playing instance when saving.\n"
                 "When realoaded, plays one instance if it had at least one instance when saved"_qs);
    qTRegisterAttribute<qCSoundLibDataDrivenEvent>(a_roMetaClass, 8805, "m_oEvent"_qs, qLogicGoOffset(o, o.m_oEvent));
    qTRegisterMethod(a_roMetaClass, &qCBasicSoundLibEventGo::Sc_Start, 8803, "Sc_Start"_qs).SetIcon(qIcons::SoundLibPlay);
    qTRegisterMethod(a_roMetaClass, &qCBasicSoundLibEventGo::Sc_Stop, 8804, "Sc_Stop"_qs).SetIcon(qIcons::SoundLibStop);
    qTRegisterMethod(a_roMetaClass, &qCBasicSoundLibEventGo::Sc_StopImmediate, 136229604, "Sc_StopImmediate"_qs)
        .SetIcon(qIcons::SoundLibStop);
}

qCBasicSoundLibEventGo::~qCBasicSoundLibEventGo()
{
    _qSoundLibAbandonInstances(m_vpInstances);
}

bool qCBasicSoundLibEventGo::Serialize(qISerializer& s)
{
    // Saving uses the newest layout, loading the one the data was written with. Data of minor 1
    // yields the event and m_bPlayOnStart, then succeeds with m_bSaveWhetherPlaying untouched. A
    // further field needs a new minor here and in StaticConstructor.
    unsigned int const uMinor = s.IsSaving() ? 2u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCPosRotGo::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oEvent), ""))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_bPlayOnStart, ""))
        return false;
    return uMinor < 2 || s.Serialize(m_bSaveWhetherPlaying, "");
}

void qCBasicSoundLibEventGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    m_oEvent.BuildShortName(a_rsOut);
    if (a_rsOut.GetLength() == 0)
        qCPosRotGo::BuildShortName(a_rsOut);
}

void qCBasicSoundLibEventGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_v3SoundPos = m_v3InitialPos;
    m_oEvent.Initialize();
}

void qCBasicSoundLibEventGo::OnGameUnregister()
{
    m_oEvent.Terminate();
    qCPosRotGo::OnGameUnregister();
}

void qCBasicSoundLibEventGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCPosRotGo::GameCheck(a_eType, a_roReport);
    // Only check type 0 looks at the event; for other types the base check is all that runs.
    if (a_eType != 0 || m_oEvent.IsBound())
        return;
    qCTString<char> sText;
    sText.Print("SoundLib Event %s has an invalid sound", GetGoName().m_sz);
    a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0u, this);
}

void qCBasicSoundLibEventGo::GameStart()
{
    qCPosRotGo::GameStart();
    // Must come before StartNewInstance, which starts the sound at m_v3SoundPos; a position set
    // earlier through SetPos is dropped.
    m_v3SoundPos = m_v3InitialPos;
    if (m_bPlayOnStart)
        StartNewInstance();
}

void qCBasicSoundLibEventGo::GameStop()
{
    StopAllInstances(true);
    m_v3SoundPos = m_v3InitialPos;
    qCPosRotGo::GameStop();
}

void qCBasicSoundLibEventGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCPosRotGo::DebugDraw(a_roRenderer, a_roInfo);
    if (a_roInfo.m_bAlternateMode)
        return;
    // The unbound case is tested first, so the 2D question is put only to a bound event.
    qCTStr<char> const sIcon = !m_oEvent.IsBound()       ? "Editor/Icon/icon_fmod_error_32.png"_qs
                               : m_oEvent.IsSoundLib2d() ? "Editor/Icon/icon_fmod_2d_32.png"_qs
                                                         : qIcons::SoundLib;
    a_roRenderer.DrawIcon(sIcon, m_v3SoundPos, 0.0f, qColors::White);
    if ((a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis) && m_oEvent.IsBound() && m_oEvent.IsSoundLib3d())
    {
        qCImDrawOpt const oOptions(a_roInfo.m_oDefaultOptions, a_roInfo.m_cColor);
        a_roRenderer.DrawSphereCircle(m_v3SoundPos, m_oEvent.GetSoundLib3dRadiusMin(), oOptions);
        a_roRenderer.DrawSphereCircle(m_v3SoundPos, m_oEvent.GetSoundLib3dRadiusMax(), oOptions);
    }
}

void qCBasicSoundLibEventGo::StartNewInstance()
{
    if (!m_oEvent.IsBound())
        return;
    qCSoundLibEvent3dInstance* const p = new qCSoundLibEvent3dInstance;
    // On failure the instance is not in the list yet, so it has to be deleted here.
    if (!m_oEvent.Get3dInstance(*p))
    {
        delete p;
        return;
    }
    // Listing and hooking come before Start, so that an end reported during Start would still find
    // the entry. For the same reason p is not used afterwards. The hook holds this object's
    // address, which is why the destructor must abandon live instances.
    m_vpInstances.AddParam(p);
    p->m_oFinished = qCSoundLibEventInstance::tFinishedCall(this, &qCBasicSoundLibEventGo::Notify3dInstanceFinished);
    p->Start(m_v3SoundPos);
}

void qCBasicSoundLibEventGo::StopAllInstances(bool a_bImmediate)
{
    // An instance may leave the list while it is stopped.
    qCTVector<qCSoundLibEvent3dInstance*> const vpCopy(m_vpInstances);
    for (qCSoundLibEvent3dInstance* p : vpCopy)
        p->Stop(a_bImmediate);
}

// The flag is ignored: a stolen instance is forgotten like one that ended normally.
void qCBasicSoundLibEventGo::Notify3dInstanceFinished(qCSoundLibEventInstance& a_roInstance, bool)
{
    _qSoundLibForget(m_vpInstances, a_roInstance);
}

void qCBasicSoundLibEventGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    // Instances already playing are not moved here; SetPos does that.
    m_v3SoundPos = a_v;
}

void qCBasicSoundLibEventGo::SetPos(qCVec3 const& a_v)
{
    // Stored as well as passed on, so that instances started later begin at the new place.
    m_v3SoundPos = a_v;
    for (qCSoundLibEvent3dInstance* p : m_vpInstances)
        p->TryUpdate3d(a_v);
}

qIMetaClass const* qCBasicSoundLibEventGo::GetGoStateType() const
{
    return qCTRegisterClass<qCBasicSoundLibEventGoState>::ms_pMetaClass;
}

void qCBasicSoundLibEventGo::SaveGoState(qIGoState& a_roState) const
{
    // The cast is unchecked and holds only for a state of the type GetGoStateType returns.
    qCBasicSoundLibEventGoState& r = static_cast<qCBasicSoundLibEventGoState&>(a_roState);
    r.m_v3CurrentPos = m_v3SoundPos;
    // An instance asked to stop but not yet reported finished still counts as playing.
    r.m_bIsPlaying = m_vpInstances.GetLength() != 0;
}

void qCBasicSoundLibEventGo::LoadGoState(qIGoState const& a_roState)
{
    qCBasicSoundLibEventGoState const& r = static_cast<qCBasicSoundLibEventGoState const&>(a_roState);
    // Set before any restart, which reads it. Three instances playing at save time come back as
    // one, and only if m_bSaveWhetherPlaying is set and the immediate stop has emptied the list.
    m_v3SoundPos = r.m_v3CurrentPos;
    StopAllInstances(true);
    if (r.m_bIsPlaying && m_bSaveWhetherPlaying && m_vpInstances.GetLength() == 0)
        StartNewInstance();
}

// ---- Component ----

void qCSoundLibEventGoCpt::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("SoundLib event component"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLib);
    qCSoundLibEventGoCpt const o;
    qTRegisterAttribute<qCSoundLibDataDrivenEvent>(a_roMetaClass, 119718563, "m_oEvent"_qs, qLogicGoOffset(o, o.m_oEvent));
    qTRegisterAttribute<bool>(a_roMetaClass, 119718788, "m_bPlayOnStart"_qs, qLogicGoOffset(o, o.m_bPlayOnStart));
}

qCSoundLibEventGoCpt::~qCSoundLibEventGoCpt()
{
    _qSoundLibAbandonInstances(m_vpInstances);
}

bool qCSoundLibEventGoCpt::Serialize(qISerializer& s)
{
    // No minor is consulted here, so the layout is fixed; an added field would need a version test
    // as in the object's Serialize.
    return qCGoComponent::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oEvent), "") &&
           s.Serialize(m_bPlayOnStart, "");
}

void qCSoundLibEventGoCpt::BuildShortName(qCTString<char>& a_rsOut) const
{
    m_oEvent.BuildShortName(a_rsOut);
    if (a_rsOut.GetLength() == 0)
        qCGoComponent::BuildShortName(a_rsOut);
}

void qCSoundLibEventGoCpt::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    m_oEvent.Initialize();
}

void qCSoundLibEventGoCpt::OnGameUnregister()
{
    m_oEvent.Terminate();
    qCGoComponent::OnGameUnregister();
}

void qCSoundLibEventGoCpt::GameStart()
{
    qCGoComponent::GameStart();
    // Without an owner there is no position to play at, so nothing starts. The position is read
    // once; later movement has to come through UpdateAllInstances3d.
    if (m_bPlayOnStart && GetOwnerGo())
        StartNewInstance(GetOwnerGo()->GetPos());
}

void qCSoundLibEventGoCpt::GameStop()
{
    StopAllInstances(true);
    qCGoComponent::GameStop();
}

void qCSoundLibEventGoCpt::StartNewInstance(qCVec3 const& a_vPosition)
{
    if (!m_oEvent.IsBound())
        return;
    qCSoundLibEvent3dInstance* const p = new qCSoundLibEvent3dInstance;
    if (!m_oEvent.Get3dInstance(*p))
    {
        delete p;
        return;
    }
    m_vpInstances.AddParam(p);
    // Hooked before Start, as in the object, and bound to this component's address.
    p->m_oFinished = qCSoundLibEventInstance::tFinishedCall(this, &qCSoundLibEventGoCpt::Notify3dInstanceFinished);
    p->Start(a_vPosition);
}

void qCSoundLibEventGoCpt::StopAllInstances(bool a_bImmediate)
{
    qCTVector<qCSoundLibEvent3dInstance*> const vpCopy(m_vpInstances);
    // The test compares before decrementing, so the unsigned index never wraps inside the loop:
    // three instances give 2, 1, 0, and an empty list gives no pass. The copy keeps these indices
    // valid while finished calls shrink m_vpInstances.
    for (unsigned int i = vpCopy.GetLength(); i-- > 0;)
        vpCopy[i]->Stop(a_bImmediate);
}

void qCSoundLibEventGoCpt::UpdateAllInstances3d(qCVec3 const& a_vPosition)
{
    // Walks the list itself, not a copy, so no instance may be removed during the update.
    for (qCSoundLibEvent3dInstance* p : m_vpInstances)
        p->TryUpdate3d(a_vPosition);
}

void qCSoundLibEventGoCpt::UpdateAllInstances3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity)
{
    for (qCSoundLibEvent3dInstance* p : m_vpInstances)
        p->TryUpdate3d(a_vPosition, a_vVelocity);
}

void qCSoundLibEventGoCpt::Notify3dInstanceFinished(qCSoundLibEventInstance& a_roInstance, bool)
{
    _qSoundLibForget(m_vpInstances, a_roInstance);
}
