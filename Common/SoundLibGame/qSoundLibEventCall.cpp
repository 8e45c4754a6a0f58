// The sound-event game calls and cinematic blocs.
#include "Common/SoundLibGame/qSoundLibEventCall.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/SoundLibGame/qSoundLibGameCommon.h"

// Starts and stops sound events for game logic and cinematics. A play call or play bloc binds its
// event on registration or in LoadData, takes an instance from it when it fires, and stops its
// instances before terminating the event. The call either restarts one member instance or adds a
// heap node per firing, which the finished callback deletes. The stop bloc reaches play blocs
// through the bloc lists of the sibling cinematics and compares identifiers. The play call and
// play bloc read their fields by the loaded minor version, so Serialize and the version in
// StaticConstructor have to change together.
qIMPLEMENT_CLASS(qCSoundLibEventCall);
qIMPLEMENT_CLASS(qCSoundLibEventGlobalReverbCall);
qIMPLEMENT_CLASS(qCPlaySoundLibEventCineBloc);
qIMPLEMENT_CLASS(qCStopSoundLibEventCineBloc);

// ---- Play call ----

void qCSoundLibEventCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Play SoundLib event"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLib);
    // A default-built object supplies the member addresses for the offsets. It dies at the end of
    // the function, so the destructor has to cope with an object that was never registered.
    qCSoundLibEventCall const o;
    qTRegisterAttribute<qCSoundLibDataDrivenEvent>(a_roMetaClass, 8228, "m_oEvent"_qs, qLogicGoOffset(o, o.m_oEvent));
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 7213, "m_pPlayPosGoPtr"_qs, qLogicGoOffset(o, o.m_pPlayPosGoPtr))
        .SetLabel("Play position"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 7211, "m_bStopPreviousInstance"_qs,
                              qLogicGoOffset(o, o.m_bStopPreviousInstance))
        .SetLabel("Stop previous instance"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 7212, "m_b3d"_qs, qLogicGoOffset(o, o.m_b3d)).SetLabel("3D"_qs);
}

qCSoundLibEventCall::qCSoundLibEventCall()
    : m_pPlayPosGoPtr(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

qCSoundLibEventCall::~qCSoundLibEventCall()
{
    _StopPending();
    m_o2dInstance.Abandon();
    m_o3dInstance.Abandon();
}

bool qCSoundLibEventCall::Serialize(qISerializer& s)
{
    // Saving writes the newest layout, minor 2, which has to agree with SetVersion. Loading leaves
    // fields newer than the stored minor at their constructed values: data of minor 1 supplies the
    // position and 3D, and m_bStopPreviousInstance stays true.
    unsigned int const uMinor = s.IsSaving() ? 2u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIGameCall::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oEvent), ""))
        return false;
    if (uMinor >= 1 && (!m_pPlayPosGoPtr.Serialize(s, "") || !s.Serialize(m_b3d, "")))
        return false;
    return uMinor < 2 || s.Serialize(m_bStopPreviousInstance, "");
}

qCVec3 qCSoundLibEventCall::_Get3dPos() const
{
    if (qCGameObject const* const p = m_pPlayPosGoPtr.GetResolved())
        return p->GetPos();
    // Reached for an empty target and also for a named one that has not resolved. Without a
    // current signal the sound goes to the null vector.
    qCGameCallSignalInfo const* const pInfo = GetCurrentInfo();
    return pInfo ? pInfo->GetPosition() : qCVec3::Null;
}

void qCSoundLibEventCall::Call()
{
    if (!m_oEvent.IsBound())
        return;
    if (m_bStopPreviousInstance)
    {
        // The 3D instance needs both a 3D event and m_b3d. A 3D event with m_b3d off, for example,
        // plays through m_o2dInstance.
        if (m_oEvent.IsSoundLib3d() && m_b3d)
        {
            // Passing false asks for a fade, so the old sound may still be heard while this member
            // takes the new instance and starts it.
            m_o3dInstance.TryStop(false);
            if (m_oEvent.Get3dInstance(m_o3dInstance))
                m_o3dInstance.Start(_Get3dPos());
        }
        else
        {
            m_o2dInstance.TryStop(false);
            if (m_oEvent.Get2dInstance(m_o2dInstance))
                m_o2dInstance.Start();
        }
        return;
    }
    // Stacking: each firing gets a node of its own, so the sounds started earlier play on.
    qCSoundLibEventCallNode* const pNode = new qCSoundLibEventCallNode;
    m_lPending.AddLast(*pNode);
    if (!m_oEvent.GetXdInstance(pNode->m_oInstance, m_b3d ? qSSoundLibXdMode::Force3d : qSSoundLibXdMode::Force2d))
    {
        // No instance was obtained, so no finished callback will come to remove the node; it has
        // to go here.
        m_lPending.Remove(*pNode);
        delete pNode;
        return;
    }
    // Set before Start, so that an end reported at any time after starting finds the handler that
    // frees the node.
    pNode->m_oInstance.m_oFinished =
        qCSoundLibEventInstance::tFinishedCall(this, &qCSoundLibEventCall::_InstanceFinished);
    pNode->m_oInstance.Start(_Get3dPos());
}

void qCSoundLibEventCall::_InstanceFinished(qCSoundLibEventInstance& a_roInstance, bool)
{
    // The instance is a member of its node, so its address identifies the node. Deleting the node
    // destroys a_roInstance as well, and returning at once keeps the loop from reading the next
    // link of a freed node.
    for (qCSoundLibEventCallNode* p = m_lPending.GetFirst(); !m_lPending.IsEnd(p); p = p->GetNext())
        if (&p->m_oInstance == &a_roInstance)
        {
            m_lPending.Remove(*p);
            delete p;
            return;
        }
}

void qCSoundLibEventCall::_StopPending()
{
    while (!m_lPending.IsEmpty())
    {
        qCSoundLibEventCallNode* const p = m_lPending.GetLast();
        // Unlinked before Abandon: should that report the end of the sound, _InstanceFinished
        // finds no match and the node is not deleted twice.
        m_lPending.Remove(*p);
        p->m_oInstance.Abandon();
        delete p;
    }
}

void qCSoundLibEventCall::OnGameRegister()
{
    m_oEvent.Initialize();
    m_pPlayPosGoPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCSoundLibEventCall::OnPostGameRegister()
{
    m_pPlayPosGoPtr.SceneChanged();
}

void qCSoundLibEventCall::OnGameUnregister()
{
    // Pending, 2D and 3D instances are stopped without a fade while the event is still bound.
    // After Terminate, Call returns at its first check until OnGameRegister initialises the event
    // again.
    _StopPending();
    m_o2dInstance.TryStop(true);
    m_o3dInstance.TryStop(true);
    m_oEvent.Terminate();
    m_pPlayPosGoPtr.Unresolve();
}

// ---- Reverb call ----

void qCSoundLibEventGlobalReverbCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Apply SoundLib event reverb"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLib);
    qCSoundLibEventGlobalReverbCall const o;
    qTRegisterAttribute<qCSoundLibEventReverbPreset>(a_roMetaClass, 8011, "m_oPreset"_qs, qLogicGoOffset(o, o.m_oPreset));
}

bool qCSoundLibEventGlobalReverbCall::Serialize(qISerializer& s)
{
    return qIGameCall::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oPreset), "");
}

// ---- Play bloc ----

void qCPlaySoundLibEventCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    a_roMetaClass.SetLabel("Play SoundLib event"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLib);
    qCPlaySoundLibEventCineBloc const o;
    qTRegisterAttribute<qCSoundLibDataDrivenEvent>(a_roMetaClass, 111325724, "m_oEvent"_qs, qLogicGoOffset(o, o.m_oEvent));
    qIMetaProperty& rDuration = _qRegisterAccessorProperty<qCPlaySoundLibEventCineBloc>(
        a_roMetaClass, 115140827, "Ui_GetInformativeDuration/Ui_SetInformativeDuration"_qs,
        &qCPlaySoundLibEventCineBloc::Ui_GetInformativeDuration, &qCPlaySoundLibEventCineBloc::Ui_SetInformativeDuration);
    rDuration.SetLabel("Informative duration"_qs);
    rDuration.SetUnit(qCUnit::_S);
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 115140846, "m_sInstanceIdentifier"_qs,
                                         qLogicGoOffset(o, o.m_sInstanceIdentifier));
    // Registered through accessors and not as a plain attribute like the call's position, so that
    // setting the property runs Ui_SetGo and resolves the new name.
    _qRegisterAccessorProperty<qCPlaySoundLibEventCineBloc>(a_roMetaClass, 115140848, "Ui_GetGo/Ui_SetGo"_qs,
                                                            &qCPlaySoundLibEventCineBloc::Ui_GetGo,
                                                            &qCPlaySoundLibEventCineBloc::Ui_SetGo)
        .SetLabel("Play position"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 115140847, "m_b3d"_qs, qLogicGoOffset(o, o.m_b3d)).SetLabel("3D"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 115140850, "m_bUpdate3d"_qs, qLogicGoOffset(o, o.m_bUpdate3d))
        .SetLabel("Update 3D"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 115140849, "m_bStopOnBlocExit"_qs, qLogicGoOffset(o, o.m_bStopOnBlocExit));
}

qCPlaySoundLibEventCineBloc::qCPlaySoundLibEventCineBloc()
    : qIDurationCineBloc(2.0f), m_pPlayPosGoPtr(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

qCPlaySoundLibEventCineBloc::~qCPlaySoundLibEventCineBloc()
{
    m_o2dInstance.Abandon();
    m_o3dInstance.Abandon();
}

bool qCPlaySoundLibEventCineBloc::Serialize(qISerializer& s)
{
    // A field below is passed over when the loaded minor is too old for it, and a failed read ends
    // the chain with false. Minor 3, for example, reads identifier, position and 3D, and leaves
    // stop on exit and update 3D false. The sequence is the stored order, which differs from the
    // order of the members.
    unsigned int const uMinor = s.IsSaving() ? 5u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIDurationCineBloc::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oEvent), ""))
        return false;
    return (uMinor < 1 || s.Serialize(m_sInstanceIdentifier, "")) &&
           (uMinor < 2 || m_pPlayPosGoPtr.Serialize(s, "")) && (uMinor < 3 || s.Serialize(m_b3d, "")) &&
           (uMinor < 4 || s.Serialize(m_bStopOnBlocExit, "")) && (uMinor < 5 || s.Serialize(m_bUpdate3d, ""));
}

bool qCPlaySoundLibEventCineBloc::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // Data saved under the former name is redirected to this class; other names are left to the
    // base.
    if (a_roInfo.m_rsLoadedName == "qCCineBlocSoundLibEvent"_qs)
        return a_roInfo.HandleClassNameChange("qCCineBlocSoundLibEvent"_qs, "qCPlaySoundLibEventCineBloc"_qs);
    return qIDurationCineBloc::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCPlaySoundLibEventCineBloc::BuildShortName(qCTString<char>& a_rsOut) const
{
    // The event's name replaces what a_rsOut held, and the suffix is appended to it. An empty
    // target reads as the context position, while a named one that has not resolved shows "?".
    m_oEvent.BuildShortName(a_rsOut);
    if (!m_b3d)
        a_rsOut._AddStr(" (2D)"_qs);
    else if (m_pPlayPosGoPtr.IsEmpty())
        a_rsOut._AddStr(" (3D at 'context position')"_qs);
    else if (qCGameObject const* const p = m_pPlayPosGoPtr.GetResolved())
        a_rsOut.AddPrint(" (3D at %s)", p->GetGoName().m_sz);
    else
        a_rsOut._AddStr(" (3D at ?)"_qs);
}

void qCPlaySoundLibEventCineBloc::Ui_SetGo(qCTGoPtr<qCGameObject> const& a_roPtr)
{
    // A copy of the name first: the source may be this very pointer.
    qCTString<char> const sName(a_roPtr.GetTargetName());
    m_pPlayPosGoPtr.SetTargetName(sName);
    m_pPlayPosGoPtr._TryToResolve(qSGoPtrResolvingChangeReason::TargetNameChanged);
}

void qCPlaySoundLibEventCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    // The flag keeps a repeated LoadData from initialising the event twice. UnloadData tests it
    // too, before it stops the instances and terminates the event.
    if (!m_oEvent.m_bInitialized)
        m_oEvent.Initialize();
    m_pPlayPosGoPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCPlaySoundLibEventCineBloc::UnloadData()
{
    if (m_oEvent.m_bInitialized)
    {
        m_o2dInstance.TryStop(true);
        m_o3dInstance.TryStop(true);
        m_oEvent.Terminate();
    }
    m_pPlayPosGoPtr.Unresolve();
    qIDurationCineBloc::UnloadData();
}

qCVec3 qCPlaySoundLibEventCineBloc::_Find3dPosition() const
{
    if (qCGameObject const* const p = m_pPlayPosGoPtr.GetResolved())
        return p->GetPos();
    // A bloc without a cinematic falls back to the null vector.
    return m_pCinematic ? m_pCinematic->m_oContext.m_m4Origin.GetTranslation() : qCVec3::Null;
}

void qCPlaySoundLibEventCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    // A named target that LoadData did not find gets another chance here, before the position is
    // read.
    if (m_pPlayPosGoPtr.IsNotEmpty() && !m_pPlayPosGoPtr.IsResolved())
        m_pPlayPosGoPtr.SceneChanged();
    if (!m_oEvent.IsBound())
        return;
    if (m_b3d)
    {
        if (m_oEvent.Get3dInstance(m_o3dInstance))
        {
            // The bloc's setting wins over the event's own mode: a 2D event is switched to 3D
            // before it starts, and the 2D branch below does the reverse.
            if (m_oEvent.IsSoundLib2d())
                qSoundLib::SetEvent3d(m_o3dInstance.m_pEvent, true);
            m_o3dInstance.Start(_Find3dPosition());
        }
    }
    else if (m_oEvent.Get2dInstance(m_o2dInstance))
    {
        if (m_oEvent.IsSoundLib3d())
            qSoundLib::SetEvent2d(m_o2dInstance.m_pEvent, true);
        m_o2dInstance.Start();
    }
}

void qCPlaySoundLibEventCineBloc::Update(qSTime const& a_roTime)
{
    qIDurationCineBloc::Update(a_roTime);
    // With m_bUpdate3d off, the sound keeps the position it was given on entering, even if the
    // target or the origin moves.
    if (m_o3dInstance.HasEvent() && m_b3d && m_bUpdate3d)
        m_o3dInstance.Update3d(_Find3dPosition());
}

void qCPlaySoundLibEventCineBloc::Exiting(qSTime const& a_roTime)
{
    // With the flag off the sound outlives the bloc: it runs until it ends, a stop bloc matches it
    // or UnloadData cuts it.
    if (m_bStopOnBlocExit)
    {
        m_o2dInstance.TryStop(false);
        m_o3dInstance.TryStop(false);
    }
    qIDurationCineBloc::Exiting(a_roTime);
}

void qCPlaySoundLibEventCineBloc::StopInstance(bool a_bImmediate)
{
    // Both are tried, so the caller need not know which mode Entering used.
    m_o3dInstance.TryStop(a_bImmediate);
    m_o2dInstance.TryStop(a_bImmediate);
}

// ---- Stop bloc ----

void qCStopSoundLibEventCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Stop SoundLib event"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLib);
    qCStopSoundLibEventCineBloc const o;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 115140996, "m_sInstanceIdentifier"_qs,
                                         qLogicGoOffset(o, o.m_sInstanceIdentifier));
    qTRegisterAttribute<bool>(a_roMetaClass, 115140995, "m_bForceStop"_qs, qLogicGoOffset(o, o.m_bForceStop));
}

bool qCStopSoundLibEventCineBloc::Serialize(qISerializer& s)
{
    return qICineBloc::Serialize(s) && s.Serialize(m_sInstanceIdentifier, "") && s.Serialize(m_bForceStop, "");
}

bool qCStopSoundLibEventCineBloc::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (a_roInfo.m_rsLoadedName == "qCCineBlocStopSoundLibEvent"_qs)
        return a_roInfo.HandleClassNameChange("qCCineBlocStopSoundLibEvent"_qs, "qCStopSoundLibEventCineBloc"_qs);
    return qICineBloc::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCStopSoundLibEventCineBloc::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    if (!m_pCinematic)
        return;
    auto fStopIn = [this](qCCinematic& a_roCinematic) {
        // Null entries are skipped. The class id has to be exactly the play bloc's, which is what
        // makes the cast below valid; blocs with another id are passed over.
        for (qICineBloc* pBloc : a_roCinematic.m_vpBlocs)
            if (pBloc && pBloc->GetClassId() == qCPlaySoundLibEventCineBloc::c_uClassId)
            {
                qCPlaySoundLibEventCineBloc* const pPlay = static_cast<qCPlaySoundLibEventCineBloc*>(pBloc);
                // An empty identifier is a value like any other: it matches the play blocs whose
                // identifier is empty too.
                if (pPlay->m_sInstanceIdentifier.Equals(m_sInstanceIdentifier))
                    pPlay->StopInstance(m_bForceStop);
            }
    };
    qCCinematicContext::qSSiblings const& rSiblings = m_pCinematic->m_oContext.m_oSiblingCinematics;
    bool bSelfListed = false;
    for (unsigned int i = 0; i < rSiblings.m_uCount; ++i)
        if (qCCinematic* const p = rSiblings.m_ppCinematics[i])
        {
            bSelfListed = bSelfListed || p == m_pCinematic;
            fStopIn(*p);
        }
    // The sibling list need not hold this bloc's own cinematic. With a count of 0 the loop visits
    // nothing and the own one is handled here; when it is listed, bSelfListed prevents a second
    // visit.
    if (!bSelfListed)
        fStopIn(*m_pCinematic);
}
