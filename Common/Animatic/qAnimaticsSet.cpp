// The animatics set: group ownership and ids, loading, and the context every
// cinematic of its groups shares.
#include "Common/Animatic/qAnimaticsSet.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps the groups of cinematics one object can play and makes their contexts agree. Owned groups
// are made, stored and deleted here, while lent ones are listed with an id and let go without
// being deleted. A flat list of cinematics gathered from the groups is the view handed to each of
// them, so a change that touches the list is followed by a push through _SetAllCinematicContexts.
// Load builds the list before the owned groups load, and Unload empties it before they unload.
// Scene and level are kept in the set, so a later push can hand them on again.
qIMPLEMENT_CLASS(qCAnimaticsSet);

namespace
{
// The context setter as an iteration callable.
struct SetContextStep
{
    _qSCineContextSetter m_oSetter;

    qIteration::EType Apply(qCCinematic& a_roCinematic) const
    {
        // Continue is returned whatever the setter did, so one cinematic cannot end the pass
        // before the others are reached.
        m_oSetter.Call(a_roCinematic);
        return qIteration::Continue;
    }
};

// A group leaving the set keeps no view into the set's list nor the set as receiver.
void ForgetSetContext(qCAnimaticsGroup& a_roGroup)
{
    // The setter keeps its default members here: no receiver, siblings, scene or level is filled
    // in, so applying it empties what _SetAllCinematicContexts had pushed.
    SetContextStep const oStep;
    a_roGroup.IterateCinematics(qCAnimaticsGroup::tCinematicCall(&oStep, &SetContextStep::Apply));
    a_roGroup.m_pSet = nullptr;
}
} // namespace

void qCAnimaticsSet::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animatic set"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
    // A real object is needed to measure the member's offset, since the class has virtual
    // functions and two bases. The sample holds no groups, so its destructor has nothing to
    // delete.
    qCAnimaticsSet const oSample;
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_vpInternalGroups)
                                                             - reinterpret_cast<char const*>(&oSample));
    qTRegisterAttribute<qCTVector<qCAnimaticsGroup*>>(a_roMetaClass, 119901566, "m_vpInternalGroups"_qs, uOffset)
        .SetLabel("Internal groups"_qs);
}

qCAnimaticsSet::~qCAnimaticsSet() { _ClearGroups(); }

bool qCAnimaticsSet::Serialize(qISerializer& a_roSerializer)
{
    // The base part comes first in both directions, so the order of the stored data is the same
    // for saving and loading. Lent groups are not written.
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCAnimaticsGroup*>>::Serialize(a_roSerializer, m_vpInternalGroups, "");
    // Drops lent groups as well as owned ones, so whoever lent a group must lend it again after a
    // load.
    _ClearGroups();
    bool const bRead = qTLoadOwnedVector(a_roSerializer, m_vpInternalGroups);
    // Runs even when the read failed, on whatever was read up to then. Entries are used unchecked,
    // so the loader must leave no null pointer in the list.
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        m_vpInternalGroups[u]->m_pSet = this;
    // A failed read leaves an empty set, not the first few groups of a broken list.
    if (!bRead)
        _ClearGroups();
    return bRead;
}

void qCAnimaticsSet::OnPostLoad(qISerializerPostLoad&)
{
    // Sets the same back link as Serialize does. Repeating it changes nothing.
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        m_vpInternalGroups[u]->m_pSet = this;
}

void qCAnimaticsSet::OnGameNamedEvent(qCGameNamedEvent const& a_roEvent)
{
    // The set is the receiver in its cinematics' contexts, so their events arrive here. With no
    // call set the event is dropped.
    if (m_oNamedEventCall.IsSet())
        m_oNamedEventCall.Call(a_roEvent);
}

// ------------------------------------------------------------------- groups

qCAnimaticsGroup* qCAnimaticsSet::_NewInternalGroup()
{
    // Made through the meta class, to match DestroyObject in _DeleteInternalGroup. The caller must
    // put the group in the list, or nobody owns it.
    qCAnimaticsGroup* const p = qCTRegisterClass<qCAnimaticsGroup>::MetaClass()->CreateObjectPtrT<qCAnimaticsGroup>();
    p->AddAlternate();
    p->m_pSet = this;
    return p;
}

void qCAnimaticsSet::_DeleteInternalGroup(qCAnimaticsGroup* a_pGroup)
{
    if (!a_pGroup)
        return;
    // Unloading has to come before destruction, while the group is still whole.
    if (a_pGroup->IsLoaded())
        a_pGroup->Unload();
    // The link is cut first, so nothing run by the destruction can reach this set through the
    // group.
    if (a_pGroup->m_pSet == this)
        a_pGroup->m_pSet = nullptr;
    a_pGroup->GetMetaClass()->DestroyObject(a_pGroup);
}

void qCAnimaticsSet::_OnInternalGroupsChanged()
{
    // While loaded the sibling list holds the internal cinematics: rebuilt so
    // that it never keeps those of a deleted group.
    if (m_bLoaded)
        _BuildContextCinematics();
    else if (IsCinematicContextSet())
        _SetAllCinematicContexts();
}

void qCAnimaticsSet::SetInternalGroupsCount(unsigned int a_uCount)
{
    // Growing and shrinking both work at the end, so the groups that stay keep their index and
    // with it their id. Going from 3 to 1 deletes index 2, then index 1.
    unsigned int const uOld = m_vpInternalGroups.GetLength();
    if (a_uCount == uOld)
        return;
    if (a_uCount > uOld)
        for (unsigned int u = uOld; u < a_uCount; ++u)
            m_vpInternalGroups.AddParam(_NewInternalGroup());
    else
        while (m_vpInternalGroups.GetLength() > a_uCount)
        {
            qCAnimaticsGroup* const p = m_vpInternalGroups[m_vpInternalGroups.GetLength() - 1];
            // Off the list before it is deleted, so the list holds no dead pointer while the group
            // unloads.
            m_vpInternalGroups.Remove(m_vpInternalGroups.GetLength() - 1);
            _DeleteInternalGroup(p);
        }
    // One refresh after all additions or removals is enough, as it starts again from the final
    // list.
    _OnInternalGroupsChanged();
}

qCAnimaticsGroup* qCAnimaticsSet::InsertInternalGroup(unsigned int a_uIndex)
{
    // With 2 groups, index 50 becomes 2 and the new group is appended. Inserting lower down raises
    // the id of each group behind it by one.
    if (a_uIndex > m_vpInternalGroups.GetLength())
        a_uIndex = m_vpInternalGroups.GetLength();
    qCAnimaticsGroup* const p = _NewInternalGroup();
    *m_vpInternalGroups.Insert(a_uIndex) = p;
    _OnInternalGroupsChanged();
    return p;
}

void qCAnimaticsSet::RemoveInternalGroup(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpInternalGroups.GetLength())
        return;
    qCAnimaticsGroup* const p = m_vpInternalGroups[a_uIndex];
    m_vpInternalGroups.Remove(a_uIndex);
    _DeleteInternalGroup(p);
    // Until this call a loaded set's sibling list still names the deleted group's cinematics, so
    // nothing may walk that list in between.
    _OnInternalGroupsChanged();
}

void qCAnimaticsSet::RemoveInternalGroup(qCAnimaticsGroup& a_roGroup)
{
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        if (m_vpInternalGroups[u] == &a_roGroup)
        {
            // The reference is dead after this call and the list is shorter, hence the immediate
            // return.
            RemoveInternalGroup(u);
            return;
        }
}

unsigned int qCAnimaticsSet::AddExternalGroup(qCAnimaticsGroup& a_roGroup)
{
    // A group already held keeps its place and id.
    unsigned int const uHeld = GetGroupId(&a_roGroup);
    if (uHeld != 0xFFFFFFFFu)
        return uHeld;
    // Lent to one set at a time: the group tells only that one when it ends.
    if (a_roGroup.m_pSet && a_roGroup.m_pSet != this)
        a_roGroup.m_pSet->RemoveExternalGroup(a_roGroup);
    // Counts down from -2, so the ids read 0xFFFFFFFE, 0xFFFFFFFD and so on. The sign bit keeps
    // them apart from internal indices.
    unsigned int const uId = static_cast<unsigned int>(m_iNextExternalId--);
    m_vpExternalGroups.AddParam(&a_roGroup);
    // The two vectors run in parallel: entry u of the ids belongs to entry u of the lent groups.
    // Each addition or removal must touch both.
    m_viExternalIds.AddParam(uId);
    for (unsigned int u = 0; u < a_roGroup.m_vpAlternates.GetLength(); ++u)
        m_vpContextCinematics.AddParam(&a_roGroup.m_vpAlternates[u]->m_oCinematic);
    // Existing cinematics need the push too, because the added entries change the list's length
    // and may move its data.
    _SetAllCinematicContexts();
    a_roGroup.m_pSet = this;
    return uId;
}

void qCAnimaticsSet::RemoveExternalGroup(qCAnimaticsGroup& a_roGroup)
{
    unsigned int uIndex = 0;
    if (!m_vpExternalGroups.FindAndRemove(&a_roGroup, uIndex))
        return;
    // uIndex is where the group stood, which is also the place of its id.
    m_viExternalIds.Remove(uIndex);
    for (unsigned int u = 0; u < a_roGroup.m_vpAlternates.GetLength(); ++u)
        m_vpContextCinematics.FindAndRemove(&a_roGroup.m_vpAlternates[u]->m_oCinematic);
    _SetAllCinematicContexts();
    // The group is already off the list, so the push above did not reach it and its contexts must
    // be emptied separately.
    ForgetSetContext(a_roGroup);
}

qCAnimaticsGroup* qCAnimaticsSet::GetInternalGroup(unsigned int a_uIndex) const
{
    return a_uIndex < m_vpInternalGroups.GetLength() ? m_vpInternalGroups[a_uIndex] : nullptr;
}

qCAnimaticsGroup* qCAnimaticsSet::GetExternalGroup(unsigned int a_uId) const
{
    // Refuses internal indices and the "none" value: 0 and 0xFFFFFFFF (-1) stop here, while
    // 0xFFFFFFFE (-2) goes on to the search.
    if (static_cast<int>(a_uId) >= -1)
        return nullptr;
    for (unsigned int u = 0; u < m_viExternalIds.GetLength(); ++u)
        if (m_viExternalIds[u] == a_uId)
            return m_vpExternalGroups[u];
    return nullptr;
}

qCAnimaticsGroup* qCAnimaticsSet::GetGroup(unsigned int a_uId) const
{
    // The sign chooses the list. 0x7FFFFFFF is looked up as an internal index and is normally past
    // the end, and -1 ends as null in GetExternalGroup.
    return static_cast<int>(a_uId) >= 0 ? GetInternalGroup(a_uId) : GetExternalGroup(a_uId);
}

unsigned int qCAnimaticsSet::GetGroupId(qCAnimaticsGroup const* a_pGroup) const
{
    if (!a_pGroup)
        return 0xFFFFFFFFu;
    // An internal id is just the current position, so it may change when groups are inserted or
    // removed. A lent group's id is stored and stays.
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        if (m_vpInternalGroups[u] == a_pGroup)
            return u;
    for (unsigned int u = 0; u < m_vpExternalGroups.GetLength(); ++u)
        if (m_vpExternalGroups[u] == a_pGroup)
            return m_viExternalIds[u];
    return 0xFFFFFFFFu;
}

qCAnimaticsGroup* qCAnimaticsSet::FindGroup(qCAlternateAnimatic const* a_pAlternate) const
{
    // Internal groups are asked before lent ones and the first hit ends the search.
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        if (m_vpInternalGroups[u]->Contains(a_pAlternate))
            return m_vpInternalGroups[u];
    for (unsigned int u = 0; u < m_vpExternalGroups.GetLength(); ++u)
        if (m_vpExternalGroups[u]->Contains(a_pAlternate))
            return m_vpExternalGroups[u];
    return nullptr;
}

qCAlternateAnimatic* qCAnimaticsSet::FindAnimatic(qCAnimation const& a_roAnimation) const
{
    // If several groups hold the animation, the lowest internal index wins, then the group lent
    // earliest. The two searches below use the same order.
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        if (qCAlternateAnimatic* const p = m_vpInternalGroups[u]->FindAnimaticFromAnimation(a_roAnimation))
            return p;
    for (unsigned int u = 0; u < m_vpExternalGroups.GetLength(); ++u)
        if (qCAlternateAnimatic* const p = m_vpExternalGroups[u]->FindAnimaticFromAnimation(a_roAnimation))
            return p;
    return nullptr;
}

qCAlternateAnimatic* qCAnimaticsSet::FindAnimaticFromAnimation(qCResourceRef const& a_roAnimation) const
{
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        if (qCAlternateAnimatic* const p = m_vpInternalGroups[u]->FindAnimaticFromAnimation(a_roAnimation))
            return p;
    for (unsigned int u = 0; u < m_vpExternalGroups.GetLength(); ++u)
        if (qCAlternateAnimatic* const p = m_vpExternalGroups[u]->FindAnimaticFromAnimation(a_roAnimation))
            return p;
    return nullptr;
}

qCAlternateAnimatic* qCAnimaticsSet::FindAnimaticFromCinematic(qCCinematic const& a_roCinematic) const
{
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        if (qCAlternateAnimatic* const p = m_vpInternalGroups[u]->FindAnimaticFromCinematic(&a_roCinematic))
            return p;
    for (unsigned int u = 0; u < m_vpExternalGroups.GetLength(); ++u)
        if (qCAlternateAnimatic* const p = m_vpExternalGroups[u]->FindAnimaticFromCinematic(&a_roCinematic))
            return p;
    return nullptr;
}

bool qCAnimaticsSet::Contains(qCAlternateAnimatic const* a_pAlternate, unsigned int* a_puId) const
{
    qCAnimaticsGroup const* const pGroup = FindGroup(a_pAlternate);
    if (!pGroup)
        return false;
    // Written only on success, so after false the caller's variable still has its old value.
    if (a_puId)
        *a_puId = GetGroupId(pGroup);
    return true;
}

void qCAnimaticsSet::_ClearGroups()
{
    // The deleted pointers stay in the list until the Clear below, so nothing may use the list
    // during this loop.
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        _DeleteInternalGroup(m_vpInternalGroups[u]);
    m_vpInternalGroups.Clear();
    // A lent group still listed is alive (one that ends leaves the list):
    // it forgets this set, which it would otherwise tell when it ends.
    for (unsigned int u = 0; u < m_vpExternalGroups.GetLength(); ++u)
        ForgetSetContext(*m_vpExternalGroups[u]);
    m_vpExternalGroups.Clear();
    m_viExternalIds.Clear();
    // No push is needed, as the owned cinematics are gone and the lent ones were emptied above.
    // m_iNextExternalId is left alone, so old ids do not come back.
    m_vpContextCinematics.Clear();
}

// ------------------------------------------------------------------ loading

void qCAnimaticsSet::Load(qCRscRequest const& a_roRequest)
{
    m_bLoaded = true;
    // Contexts come first, so the cinematics have their receiver, siblings and scene by the time
    // their group loads. Lent groups get contexts but are not loaded here.
    _BuildContextCinematics();
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        m_vpInternalGroups[u]->Load(a_roRequest);
}

void qCAnimaticsSet::Unload()
{
    // Views are emptied before the groups unload. The push still carries receiver, scene and
    // level, so those remain set; the next Load gathers the lent cinematics again.
    _ClearContextCinematics();
    m_bLoaded = false;
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        m_vpInternalGroups[u]->Unload();
}

void qCAnimaticsSet::_BuildContextCinematics()
{
    // Starting from empty lets this run again on each change without listing a cinematic twice.
    m_vpContextCinematics.Clear();
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        for (unsigned int v = 0; v < m_vpInternalGroups[u]->m_vpAlternates.GetLength(); ++v)
            m_vpContextCinematics.AddParam(&m_vpInternalGroups[u]->m_vpAlternates[v]->m_oCinematic);
    for (unsigned int u = 0; u < m_vpExternalGroups.GetLength(); ++u)
        for (unsigned int v = 0; v < m_vpExternalGroups[u]->m_vpAlternates.GetLength(); ++v)
            m_vpContextCinematics.AddParam(&m_vpExternalGroups[u]->m_vpAlternates[v]->m_oCinematic);
    _SetAllCinematicContexts();
}

void qCAnimaticsSet::_ClearContextCinematics()
{
    m_vpContextCinematics.Clear();
    _SetAllCinematicContexts();
}

// ----------------------------------------------------------------- contexts

void qCAnimaticsSet::SetCinematicContext(qCGameScene* a_pScene, qCGameLevel* a_pLevel)
{
    // Unloaded, the pair is only stored; a later Load or a group change pushes it.
    m_pScene = a_pScene;
    m_pLevel = a_pLevel;
    if (m_bLoaded)
        _SetAllCinematicContexts();
}

void qCAnimaticsSet::ClearCinematicContext() { SetCinematicContext(nullptr, nullptr); }

void qCAnimaticsSet::_SetAllCinematicContexts()
{
    // The view is the list's length and data pointer, so whoever changes the list must call this
    // again before the views are used.
    qCCinematicContext::qSSiblings const oSiblings{m_vpContextCinematics.GetLength(), m_vpContextCinematics.m_ptData};
    SetContextStep oStep;
    oStep.m_oSetter.m_pEventReceiver = this;
    oStep.m_oSetter.m_pSiblings = &oSiblings;
    oStep.m_oSetter.m_pScene = m_pScene;
    oStep.m_oSetter.m_pLevel = m_pLevel;
    qCAnimaticsGroup::tCinematicCall const oCall(&oStep, &SetContextStep::Apply);
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        m_vpInternalGroups[u]->IterateCinematics(oCall);
    for (unsigned int u = 0; u < m_vpExternalGroups.GetLength(); ++u)
        m_vpExternalGroups[u]->IterateCinematics(oCall);
}

void qCAnimaticsSet::UpdateCinematicContext(qCMatrix4 const& a_m4Origin)
{
    // Goes through the sibling list, not the groups, so after Unload there is nothing to write.
    // The push hands over no origin, so a newly listed cinematic gets it at the next call here.
    for (unsigned int u = 0; u < m_vpContextCinematics.GetLength(); ++u)
        m_vpContextCinematics[u]->m_oContext.m_m4Origin = a_m4Origin;
}

qIteration::EType qCAnimaticsSet::IterateInternalCinematics(qCAnimaticsGroup::tCinematicCall const& a_roCall) const
{
    // Lent groups are left out. Stop from one group ends the whole pass, and a set without
    // internal groups gives Continue.
    for (unsigned int u = 0; u < m_vpInternalGroups.GetLength(); ++u)
        if (m_vpInternalGroups[u]->IterateCinematics(a_roCall) == qIteration::Stop)
            return qIteration::Stop;
    return qIteration::Continue;
}
