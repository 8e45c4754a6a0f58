// Preload, category and mix objects.
#include "Common/SoundLibGame/qSoundLibEventMixGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "Common/SoundLibGame/qSoundLibGameCommon.h"

#include <cmath>

// Counts requests for event data, and lets mixes compete for the pause and volume of a sound
// category. A mix owns setups that refer to category objects by name; the first apply resolves
// each reference and puts the setup on that object's list, and the last unapply takes it off
// again. In its frame step a category object picks the setup of the highest-priority mix, ramps
// its working volume towards it and passes the result to the library category. The lists hold bare
// pointers, so a setup must leave them before it or the category object is destroyed.
qIMPLEMENT_CLASS(qCSoundLibEventPreloadGoState);
qIMPLEMENT_CLASS(qCSoundLibEventGroupsPreloadGo);
qIMPLEMENT_CLASS(qCSoundLibEventMixSetup);
qIMPLEMENT_CLASS(qCSoundLibEventCategoryGo);
qIMPLEMENT_CLASS(qCSoundLibEventMixGo);

// The started category objects: GameStart adds one, GameStop or the destructor takes it out.
// InstantApplySetupsToAll walks this list.
qCTNodeList<qCSoundLibEventCategoryGo, 0> g_oSoundLibEventCategoryGos;
using tNode = qCTNodeListNode<qCSoundLibEventCategoryGo, 0>;

namespace
{
qCSoundLibEventCategorySetup _qSoundLibDefaultCategoryGoSetup()
{
    // The two apply flags are switched on here because the update code writes just the pause and
    // volume values into its working copy.
    qCSoundLibEventCategorySetup o;
    o.m_bApplyPause = true;
    o.m_bPause = false;
    o.m_bApplyVolume = true;
    o.m_fVolume = 1.0f;
    return o;
}

float _qSoundLibUnit(float a_f)
{
    // NaN fails both comparisons below and would be passed on as it is, so it is caught first and
    // becomes full volume.
    if (std::isnan(a_f))
        return 1.0f;
    return a_f <= 0.0f ? 0.0f : (a_f > 1.0f ? 1.0f : a_f);
}

// A stored speed: at least the minimum; NaN is the minimum too.
float _qSoundLibSpeed(float a_f)
{
    // The test is written so that NaN fails it and ends at the minimum; turned round to a
    // less-than test, it would let NaN through.
    return a_f >= qCSoundLibEventCategoryGo::c_fMinSpeed ? a_f : qCSoundLibEventCategoryGo::c_fMinSpeed;
}

using qSoundLibCategoryStep =
    qCTGameAtomArrayScheduleStep<qCSoundLibEventCategoryGo, &qCSoundLibEventCategoryGo::_GameUpdate,
                                 qCSoundLibEventCategoryGo::c_iStepPriority, qCSoundLibEventCategoryGo::c_uClassId,
                                 false>;
} // namespace

qCSoundLibEventCategorySetup const g_oDefaultSoundLibEventCategorySetup = _qSoundLibDefaultCategoryGoSetup();

// ---- Preload ----

void qCSoundLibEventPreloadGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("SoundLib event preload state"_qs);
    // A temporary instance that serves to work out the member's offset for the registration.
    qCSoundLibEventPreloadGoState const o;
    qTRegisterAttribute<unsigned int>(a_roMetaClass, 149104808, "m_uLoadRequestsCount"_qs,
                                      qLogicGoOffset(o, o.m_uLoadRequestsCount));
}

bool qCSoundLibEventPreloadGoState::Serialize(qISerializer& s)
{
    // A state saved as minor 0 has no count, so the member keeps the value it had before the load.
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return qIGoState::Serialize(s) && (uMinor < 1 || s.Serialize(m_uLoadRequestsCount, ""));
}

void qCSoundLibEventGroupsPreloadGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("SoundLib event preload"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLib);
    qCGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Audio());
    qCSoundLibEventGroupsPreloadGo const o;
    qTRegisterAttribute<qCSoundLibEventGroupsList>(a_roMetaClass, 8844, "m_oGroups"_qs, qLogicGoOffset(o, o.m_oGroups));
    qTRegisterAttribute<bool>(a_roMetaClass, 8841, "m_bLoadOnStart"_qs, qLogicGoOffset(o, o.m_bLoadOnStart))
        .SetLabel("Load data on start"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSoundLibEventGroupsPreloadGo::Sc_RequestSyncLoadData, 8842,
                     "Sc_RequestSyncLoadData"_qs)
        .SetLabel("Load"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSoundLibEventGroupsPreloadGo::Sc_RequestSyncUnloadData, 8843,
                     "Sc_RequestSyncUnloadData"_qs)
        .SetLabel("Release"_qs);
}

bool qCSoundLibEventGroupsPreloadGo::Serialize(qISerializer& s)
{
    // The order of these calls is the stored format, and the chain stops at the first failure.
    return qIImmaterialGo::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oGroups), "") &&
           s.Serialize(m_bLoadOnStart, "");
}

void qCSoundLibEventGroupsPreloadGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    m_oGroups.Initialize();
}

void qCSoundLibEventGroupsPreloadGo::OnGameUnregister()
{
    m_oGroups.Terminate();
    qIImmaterialGo::OnGameUnregister();
}

void qCSoundLibEventGroupsPreloadGo::GameStart()
{
    qIImmaterialGo::GameStart();
    if (m_bLoadOnStart)
        _RequestSyncLoadData();
}

void qCSoundLibEventGroupsPreloadGo::GameStop()
{
    qIImmaterialGo::GameStop();
    // However many requests are held, the data was loaded once and is freed once: a count of 3
    // means one unload and then 0.
    if (m_uLoadRequestsCount > 0)
    {
        _SyncUnloadData();
        m_uLoadRequestsCount = 0;
    }
}

void qCSoundLibEventGroupsPreloadGo::_RequestSyncLoadData()
{
    // Held at the largest count: wrapping to zero would leave the data loaded with nothing to release it.
    if (m_uLoadRequestsCount == 0xFFFFFFFFu)
        return;
    // Loads on the step from 0 to 1; later requests just raise the count.
    if (m_uLoadRequestsCount++ == 0)
        _SyncLoadData();
}

void qCSoundLibEventGroupsPreloadGo::_RequestSyncUnloadData()
{
    if (m_uLoadRequestsCount == 0)
        return;
    // The last holder frees the data. A surplus release was turned away above, so the count cannot
    // wrap below zero.
    if (m_uLoadRequestsCount == 1)
        _SyncUnloadData();
    --m_uLoadRequestsCount;
}

qIMetaClass const* qCSoundLibEventGroupsPreloadGo::GetGoStateType() const
{
    // SaveGoState and LoadGoState cast to this type without a check, so the three must be changed
    // together.
    return qCTRegisterClass<qCSoundLibEventPreloadGoState>::ms_pMetaClass;
}

void qCSoundLibEventGroupsPreloadGo::SaveGoState(qIGoState& a_roState) const
{
    static_cast<qCSoundLibEventPreloadGoState&>(a_roState).m_uLoadRequestsCount = m_uLoadRequestsCount;
}

void qCSoundLibEventGroupsPreloadGo::LoadGoState(qIGoState const& a_roState)
{
    unsigned int const uCount = static_cast<qCSoundLibEventPreloadGoState const&>(a_roState).m_uLoadRequestsCount;
    // Data moves only when the count crosses zero. From 2 to 5, for example, nothing is loaded and
    // the number is simply replaced.
    if (uCount > 0 && m_uLoadRequestsCount == 0)
        _SyncLoadData();
    else if (uCount == 0 && m_uLoadRequestsCount > 0)
        _SyncUnloadData();
    m_uLoadRequestsCount = uCount;
}

// ---- Mix setup ----

void qCSoundLibEventMixSetup::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("SoundLib mix category"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLibCategory);
}

qCSoundLibEventMixSetup::qCSoundLibEventMixSetup()
    : m_pCategoryGo(this, static_cast<qCSoundLibEventCategoryGo*>(nullptr), qSGoPtrContext::Default)
{
    m_oSetup.m_bApplyPause = true;
    m_oSetup.m_bPause = false;
}

bool qCSoundLibEventMixSetup::Serialize(qISerializer& s)
{
    // A word that sits between the reference and the setup in the stored form. It is written as 0
    // and its loaded value is dropped, but it has to be read or the fields after it would shift.
    unsigned int uWord = 0;
    return qISerializable::Serialize(s) && m_pCategoryGo.Serialize(s, "") && s.Serialize(uWord, "") &&
           m_oSetup.Serialize(s, "");
}

bool qCSoundLibEventMixSetup::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // Stored setups may carry the former class name; it is mapped to the present one, and other
    // changes go to the base class.
    if (a_roInfo.m_rsLoadedName == "qCSoundLibMixCategory"_qs)
        return a_roInfo.HandleClassNameChange("qCSoundLibMixCategory"_qs, "qCSoundLibEventMixSetup"_qs);
    return qISerializable::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCSoundLibEventMixSetup::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    if (m_pCategoryGo.IsEmpty())
        return;
    a_rsOut = m_pCategoryGo.GetTargetName();
    // A pause hides the volume. Otherwise the volume is given in whole percent with at least two
    // digits, so 0.05 becomes 05%.
    if (m_oSetup.m_bApplyPause && m_oSetup.m_bPause)
        a_rsOut._AddStr(" pause"_qs);
    else
        a_rsOut.AddPrint(" %02.f%%", double(m_oSetup.m_fVolume * 100.0f));
}

void qCSoundLibEventMixSetup::SetMixGo(qCSoundLibEventMixGo* a_pMix)
{
    // Category objects read the priority through this pointer, so it has to be set after creating
    // a setup and after loading one.
    m_pMix = a_pMix;
    m_pActualOwner = a_pMix;
}

void qCSoundLibEventMixSetup::AddToCategoryGo()
{
    // Resolving may find nothing, and the setup then joins no list although its mix counts as
    // applied.
    if (qCSoundLibEventCategoryGo* const p = static_cast<qCSoundLibEventCategoryGo*>(
            m_pCategoryGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration)))
        p->AddSetup(*this);
}

void qCSoundLibEventMixSetup::RemoveFromCategoryGo()
{
    // Uses the reference as already resolved and does not look the name up again. The setup leaves
    // the list first, because unresolving gives up the pointer to it.
    if (qCSoundLibEventCategoryGo* const p = m_pCategoryGo.Get())
    {
        p->RemoveSetup(*this);
        m_pCategoryGo.Unresolve();
    }
}

void qCSoundLibEventMixSetup::SceneChanged()
{
    // The old target is noted before the reference is updated, since afterwards it could not be
    // found to take the setup off its list.
    qCSoundLibEventCategoryGo* const pOld = m_pCategoryGo.Get();
    if (!m_pCategoryGo.SceneChanged())
        return;
    if (pOld)
        pOld->RemoveSetup(*this);
    if (qCSoundLibEventCategoryGo* const pNew = m_pCategoryGo.Get())
        pNew->AddSetup(*this);
}

// ---- Category object ----

void qCSoundLibEventCategoryGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("SoundLib event category"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLibCategory);
    qCGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Audio());
    qCSoundLibEventCategoryGo const o;
    qTRegisterAttribute<float>(a_roMetaClass, 144699459, "m_fVolumeUpSpeed"_qs, qLogicGoOffset(o, o.m_fVolumeUpSpeed))
        .SetLabel("Volume up speed"_qs);
    qTRegisterAttribute<float>(a_roMetaClass, 144699458, "m_fVolumeDownSpeed"_qs,
                               qLogicGoOffset(o, o.m_fVolumeDownSpeed))
        .SetLabel("Volume down speed"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 124019720, "m_bApplyInEditor"_qs, qLogicGoOffset(o, o.m_bApplyInEditor))
        .SetLabel("Apply in editor"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSoundLibEventCategoryGo::Sc_StopAllEventsNow, 133966836,
                     "Sc_StopAllEventsNow"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSoundLibEventCategoryGo::Sc_StopAllEventsFade, 133966837,
                     "Sc_StopAllEventsFade"_qs);
}

qCSoundLibEventCategoryGo::qCSoundLibEventCategoryGo() : m_oWorkingSetup(g_oDefaultSoundLibEventCategorySetup)
{
    m_oCategory.m_sName = qSoundLib::MasterEventCategoryName;
}

qCSoundLibEventCategoryGo::~qCSoundLibEventCategoryGo()
{
    // Covers an object destroyed without game stop or unregistering: list, frame step and setups
    // are each let go here, and each step does nothing if it was done before.
    if (tNode::IsLinked())
        g_oSoundLibEventCategoryGos.Remove(*this);
    _LeaveStep();
    _ReleaseSetups();
}

bool qCSoundLibEventCategoryGo::Serialize(qISerializer& s)
{
    // Fields were added at the end, one group per minor, and an older file leaves the rest at
    // their present values. A further field needs a new minor here and in StaticConstructor.
    unsigned int const uMinor = s.IsSaving() ? 3u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIImmaterialGo::Serialize(s) || !m_oCategory.Serialize(s, ""))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_bApplyInEditor, ""))
        return false;
    if (uMinor >= 2 && (!s.Serialize(m_fVolumeUpSpeed, "") || !s.Serialize(m_fVolumeDownSpeed, "")))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_fStartVolume, ""))
        return false;
    // This runs after the fields have gone through, so it repairs loaded values; when saving, the
    // file already holds what was set. Minimum speeds above zero keep a ramp from standing still.
    m_fVolumeUpSpeed = _qSoundLibSpeed(m_fVolumeUpSpeed);
    m_fVolumeDownSpeed = _qSoundLibSpeed(m_fVolumeDownSpeed);
    m_fStartVolume = _qSoundLibUnit(m_fStartVolume);
    return true;
}

void qCSoundLibEventCategoryGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    m_oWorkingSetup.m_fVolume = _qSoundLibUnit(m_fStartVolume);
    m_oCategory.Initialize();
}

void qCSoundLibEventCategoryGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    // Ends the binding made in OnGameRegister before making a new one, so the two calls stay
    // paired.
    m_oCategory.Terminate();
    m_oCategory.Initialize();
}

// A mix applied more than once is unapplied until its setups leave. Every
// setup leaves with its reference unresolved: one still pointing here would
// reach this object after it is gone.
void qCSoundLibEventCategoryGo::_ReleaseSetups()
{
    // Index 0 is read anew in every round because Unapply can take several entries off the list.
    // Each round lowers an apply count or removes an entry, so the loop ends.
    while (m_vpSetups.GetLength())
    {
        qCSoundLibEventMixGo* const pMix = m_vpSetups[0]->GetMixGo();
        // With a count of 2, the first round goes to 1 and changes no list; the second goes to 0
        // and the mix takes its setups off every category object it joined, not just this one.
        if (pMix && pMix->m_uApplyCount > 0)
        {
            pMix->Unapply();
            continue;
        }
        // Reached for an entry whose mix is absent or no longer applied, so no Unapply would
        // remove it. The list holds const pointers, hence the cast for unresolving.
        qCSoundLibEventMixSetup* const pSetup = const_cast<qCSoundLibEventMixSetup*>(m_vpSetups[0]);
        if (pSetup->m_pCategoryGo.Get() == this)
            pSetup->m_pCategoryGo.Unresolve();
        m_vpSetups.Remove(0);
    }
}

void qCSoundLibEventCategoryGo::OnGameUnregister()
{
    _ReleaseSetups();
    m_oCategory.Terminate();
    qIImmaterialGo::OnGameUnregister();
}

void qCSoundLibEventCategoryGo::GameStart()
{
    qIImmaterialGo::GameStart();
    // A restart begins at the start volume again, not where the last ramp ended.
    m_oWorkingSetup.m_fVolume = _qSoundLibUnit(m_fStartVolume);
    if (m_oCategory.m_pCategory)
        m_oCategory.ApplySetup(m_oWorkingSetup);
    // The flag keeps a second GameStart from entering the object into the step twice. Without a
    // scene it stays false, and _LeaveStep then has nothing to undo.
    if (qCGameScene* const pScene = GetScene(); pScene && !m_bInStep)
    {
        qSoundLibCategoryStep::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), c_iStepPriority,
                                                    c_uClassId, false);
        m_bInStep = true;
    }
    if (!tNode::IsLinked())
        g_oSoundLibEventCategoryGos.AddFirst(*this);
}

void qCSoundLibEventCategoryGo::GameStop()
{
    // The setups stay on the list over a game stop; they leave on unregistering, on destruction or
    // when their mix is unapplied.
    if (tNode::IsLinked())
        g_oSoundLibEventCategoryGos.Remove(*this);
    _LeaveStep();
    qIImmaterialGo::GameStop();
}

void qCSoundLibEventCategoryGo::_LeaveStep()
{
    if (!m_bInStep)
        return;
    // Priority, class id and the last argument repeat those of the registration in GameStart;
    // change them in both places.
    if (qCGameScene* const pScene = GetScene())
        qSoundLibCategoryStep::UnregisterFromScheduler(pScene->GrabScheduler(), *this, c_iStepPriority, c_uClassId,
                                                       false);
    m_bInStep = false;
}

void qCSoundLibEventCategoryGo::AddSetup(qCSoundLibEventMixSetup const& a_roSetup)
{
    // Duplicates are not looked for; the apply count of the mix keeps a repeated Apply from adding
    // again. The order of adding decides between equal priorities.
    m_vpSetups.AddParam(&a_roSetup);
}

void qCSoundLibEventCategoryGo::RemoveSetup(qCSoundLibEventMixSetup const& a_roSetup)
{
    m_vpSetups.FindAndRemove(&a_roSetup);
}

unsigned int qCSoundLibEventCategoryGo::_FindHighestPrioSetupIndex() const
{
    unsigned int const uCount = m_vpSetups.GetLength();
    if (uCount == 0)
        return 0xFFFFFFFFu;
    unsigned int uBest = 0;
    // A setup without a mix counts as priority 0, below the minimum of 1 that a loaded mix has.
    // The strict comparison keeps the earliest of equals: priorities 1, 5, 5 give index 1.
    auto fPriority = [this](unsigned int i) {
        qCSoundLibEventMixGo const* const pMix = m_vpSetups[i]->GetMixGo();
        return pMix ? pMix->m_uPriority : 0u;
    };
    for (unsigned int i = 1; i < uCount; ++i)
        if (fPriority(i) > fPriority(uBest))
            uBest = i;
    return uBest;
}

qCSoundLibEventMixSetup const* qCSoundLibEventCategoryGo::_FindHighestPrioCategory() const
{
    unsigned int const uIndex = _FindHighestPrioSetupIndex();
    return uIndex == 0xFFFFFFFFu ? nullptr : m_vpSetups[uIndex];
}

qCSoundLibEventCategorySetup const* qCSoundLibEventCategoryGo::_FindHighestPrioSetup() const
{
    qCSoundLibEventMixSetup const* const p = _FindHighestPrioCategory();
    return p ? &p->m_oSetup : nullptr;
}

void qCSoundLibEventCategoryGo::_Target(bool& a_rbPause, float& a_rfVolume) const
{
    // With no setup on the list the target is the neutral state, which is how a category recovers
    // after the last mix has left.
    qCSoundLibEventCategorySetup const* const p = _FindHighestPrioSetup();
    a_rbPause = p ? p->m_bPause : false;
    a_rfVolume = p ? p->m_fVolume : 1.0f;
}

void qCSoundLibEventCategoryGo::_GameUpdate(qSTime const& a_roTime)
{
    if (!m_oCategory.m_pCategory)
        return;
    bool bPause = false;
    float fTarget = 1.0f;
    _Target(bPause, fTarget);
    float v = m_oWorkingSetup.m_fVolume;
    // The limits stop the ramp at the target instead of past it: from 0.25 towards 0.2 at speed 1
    // and a 0.1 s frame, 0.15 is held at 0.2. At the target the lower branch returns the target
    // itself.
    if (fTarget > v)
        v = std::fmin(fTarget, v + m_fVolumeUpSpeed * a_roTime.m_fDelta);
    else
        v = std::fmax(fTarget, v - m_fVolumeDownSpeed * a_roTime.m_fDelta);
    // Pause switches within one frame while the volume ramps. The clamp also holds a target
    // outside 0 to 1.
    m_oWorkingSetup.m_bPause = bPause;
    m_oWorkingSetup.m_fVolume = _qSoundLibUnit(v);
    m_oCategory.ApplySetup(m_oWorkingSetup);
}

void qCSoundLibEventCategoryGo::InstantApplySetups()
{
    if (!m_oCategory.m_pCategory)
        return;
    float fVolume = 1.0f;
    // Same choice of target as in the frame step, but the volume jumps to it, and later frames go
    // on from there.
    _Target(m_oWorkingSetup.m_bPause, fVolume);
    m_oWorkingSetup.m_fVolume = _qSoundLibUnit(fVolume);
    m_oCategory.ApplySetup(m_oWorkingSetup);
}

void qCSoundLibEventCategoryGo::InstantApplySetupsToAll()
{
    for (qCSoundLibEventCategoryGo* p = g_oSoundLibEventCategoryGos.GetFirst();
         !qCTNodeList<qCSoundLibEventCategoryGo, 0>::IsEnd(p); p = p->tNode::GetNext())
        p->InstantApplySetups();
}

void qCSoundLibEventCategoryGo::Sc_StopAllEventsNow()
{
    m_oCategory.StopAllEvents(true);
}

void qCSoundLibEventCategoryGo::Sc_StopAllEventsFade()
{
    m_oCategory.StopAllEvents(false);
}

// ---- Mix object ----

void qCSoundLibEventMixGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("SoundLib event mix"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLibMix);
    qCGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Audio());
    qCSoundLibEventMixGo const o;
    qTRegisterAttribute<unsigned int>(a_roMetaClass, 125829721, "m_uPriority"_qs, qLogicGoOffset(o, o.m_uPriority));
    qTRegisterAttribute<qCTVector<qCSoundLibEventMixSetup*>>(a_roMetaClass, 125829718, "m_vpMixSetups"_qs,
                                                             qLogicGoOffset(o, o.m_vpMixSetups))
        .SetLabel("Categories"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSoundLibEventMixGo::Sc_Apply, 125829719, "Sc_Apply"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSoundLibEventMixGo::Sc_Unapply, 125829720, "Sc_Unapply"_qs);
}

qCSoundLibEventMixGo::~qCSoundLibEventMixGo()
{
    // Setting the count to 1 makes one call do the work of the outstanding unapplies. It must come
    // before _DeleteSetups, since category objects still point to the setups.
    if (m_uApplyCount > 0)
    {
        m_uApplyCount = 1;
        _RemoveFromCategories();
    }
    _DeleteSetups();
}

// Setups are made and destroyed through their class, as the loader makes them.
void qCSoundLibEventMixGo::_DeleteSetups()
{
    for (qCSoundLibEventMixSetup* p : m_vpMixSetups)
        p->GetMetaClass()->DestroyObject(p);
    m_vpMixSetups.Clear();
}

bool qCSoundLibEventMixGo::Serialize(qISerializer& s)
{
    if (!qIImmaterialGo::Serialize(s) || !s.Serialize(m_uPriority, ""))
        return false;
    // The lower bound of 1 keeps a mix above setups that have none, which count as 0.
    m_uPriority = m_uPriority < 1u ? 1u : (m_uPriority > 4294967294u ? 4294967294u : m_uPriority);
    // The setups in the reflection library's vector of owned objects.
    if (s.IsSaving())
        return qSTSerialize<qCTVector<qCSoundLibEventMixSetup*>>::Serialize(s, m_vpMixSetups, "");
    // The setups held so far are owned by this mix, so they are destroyed before the loaded ones
    // take their place.
    _DeleteSetups();
    bool const bRead = qTLoadOwnedVector(s, m_vpMixSetups);
    // Done even after a failed read, so that whatever setups did arrive know their mix.
    for (qCSoundLibEventMixSetup* p : m_vpMixSetups)
        p->SetMixGo(this);
    return bRead;
}

void qCSoundLibEventMixGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    if (m_uApplyCount > 0)
        for (qCSoundLibEventMixSetup* p : m_vpMixSetups)
            p->AddToCategoryGo();
}

void qCSoundLibEventMixGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    // A reference may lead elsewhere once registration is over; an applied setup then moves from
    // the old category object's list to the new one's.
    if (m_uApplyCount > 0)
        for (qCSoundLibEventMixSetup* p : m_vpMixSetups)
            p->SceneChanged();
}

void qCSoundLibEventMixGo::OnGameUnregister()
{
    qIImmaterialGo::OnGameUnregister();
}

void qCSoundLibEventMixGo::GameStop()
{
    qIImmaterialGo::GameStop();
    if (m_uApplyCount > 0)
    {
        // Nested applies end together here: a count of 3 is set to 1, and the call below takes it
        // to 0 and the setups off.
        m_uApplyCount = 1;
        _RemoveFromCategories();
    }
}

void qCSoundLibEventMixGo::Apply()
{
    _AddToCategories();
}

void qCSoundLibEventMixGo::_AddToCategories()
{
    // Lists are touched on the first apply alone. Further ones raise the count and need as many
    // unapplies.
    if (m_uApplyCount == 0)
        for (qCSoundLibEventMixSetup* p : m_vpMixSetups)
            p->AddToCategoryGo();
    ++m_uApplyCount;
}

void qCSoundLibEventMixGo::Unapply()
{
    if (m_uApplyCount > 0)
        _RemoveFromCategories();
}

void qCSoundLibEventMixGo::_RemoveFromCategories()
{
    if (m_uApplyCount == 0)
        return;
    // The old value is compared, so going from 2 to 1 leaves the setups in place and going from 1
    // to 0 removes them.
    if (m_uApplyCount-- == 1)
        for (qCSoundLibEventMixSetup* p : m_vpMixSetups)
            p->RemoveFromCategoryGo();
}

qCSoundLibEventMixSetup& qCSoundLibEventMixGo::AddCategory()
{
    // Created through its meta class because it is destroyed that way. The vector holds pointers,
    // so the returned reference stays good when more setups are added.
    qCSoundLibEventMixSetup* const p = m_vpMixSetups.AddParam(
        qCTRegisterClass<qCSoundLibEventMixSetup>::MetaClass()->CreateObjectPtrT<qCSoundLibEventMixSetup>());
    // Set before joining, so that the category object finds the priority as soon as the setup is
    // listed.
    p->SetMixGo(this);
    if (m_uApplyCount > 0)
        p->AddToCategoryGo();
    return *p;
}

void qCSoundLibEventMixGo::RemoveCategory(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpMixSetups.GetLength())
        return;
    qCSoundLibEventMixSetup* const p = m_vpMixSetups[a_uIndex];
    // The setup has to leave the category object's list before it is destroyed below, as that list
    // would keep its address. Setups after this index move down by one.
    if (m_uApplyCount > 0)
        p->RemoveFromCategoryGo();
    m_vpMixSetups.Remove(a_uIndex);
    p->GetMetaClass()->DestroyObject(p);
}
