// The selector component, its settings and entries.
#include "Common/GameEntity/qEntityCpntSelector.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Each entry is tied to a component and a Bool condition at Link, and _SetCurrentEntry is the one
// place that switches those components on and off. Activation chooses at once; afterwards a
// condition change or the end of the running component only posts a message to m_oRelay, whose
// delivery runs _GetBestEntry again. m_pCurrentEntry points into m_vEntries, so that vector must
// keep its size from Link to Unlink.
qIMPLEMENT_CLASS(qCEntityCpntSelectorEntrySettings);
qIMPLEMENT_CLASS(qCEntityCpntSelectorSettings);
qIMPLEMENT_CLASS(qCEntityCpntSelector);

// ------------------------------------------------------------------ settings

void qCEntityCpntSelectorEntrySettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Entry"_qs);
}

bool qCEntityCpntSelectorEntrySettings::Serialize(qISerializer& a_roSerializer)
{
    // The order of these calls is the stored layout, and && stops at the first part that fails, so
    // later members are then not touched.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oCpnt, "")
           && a_roSerializer.Serialize(m_oCondition, "") && a_roSerializer.Serialize(m_bInterruptible, "");
}

void qCEntityCpntSelectorEntrySettings::OnGameRegister()
{
    if (!m_pOwner)
        return;
    m_oCpnt.SetOwner(m_pOwner);
    m_oCondition.SetOwnerAndValueType(m_pOwner, qCEntityValueUnion::Bool);
}

void qCEntityCpntSelectorEntrySettings::Init(qCEntityCpntSelectorSettings& a_roSettings)
{
    m_oCpnt.SetOwner(&a_roSettings);
    // _GetBestEntry reads m_bValue straight from the listener's value, so the condition has to be
    // typed as Bool.
    m_oCondition.SetOwnerAndValueType(&a_roSettings, qCEntityValueUnion::Bool);
}

void qCEntityCpntSelectorSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Selector"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Selector.png"_qs);
}

bool qCEntityCpntSelectorSettings::Serialize(qISerializer& a_roSerializer)
{
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && qSTSerialize<qCTVector<qCEntityCpntSelectorEntrySettings>>::Serialize(a_roSerializer, m_vEntries, "");
}

// The component keeps a reference to these settings and Link takes pointers to their entries, so
// they must outlive it and m_vEntries must not change size while it is linked.
qIEntityCpnt* qCEntityCpntSelectorSettings::NewCpnt() const { return new qCEntityCpntSelector(*this); }

void qCEntityCpntSelectorSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        m_vEntries[u].Init(*this);
}

// ----------------------------------------------------------------- component

void qCEntityCpntSelector::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntSelector::Link()
{
    qIEntityCpnt::Link();
    qCTVector<qCEntityCpntSelectorEntrySettings> const& rvSettings = m_roSelectorSettings.m_vEntries;
    m_vEntries.Clear();
    m_vEntries.SetLength(rvSettings.GetLength(), true);
    for (unsigned int u = 0; u < rvSettings.GetLength(); ++u)
    {
        qCEntityCpntSelectorEntry& ro = m_vEntries[u];
        ro.m_pSettings = &rvSettings[u];
        // An entry with a null component still takes part: it can become current, which runs
        // nothing and holds back the entries after it.
        ro.m_pCpnt = rvSettings[u].m_oCpnt.GetCpnt(*m_pEntity);
        ro.m_oListener.Init(*m_pEntity, rvSettings[u].m_oCondition);
    }
}

void qCEntityCpntSelector::Unlink()
{
    // Normally already null: the stopping pass deactivates the selector first.
    if (m_pCurrentEntry && m_pCurrentEntry->m_pCpnt)
        m_pCurrentEntry->m_pCpnt->m_oDeactivatedSignal.Remove(
            qCTCall1<qIEntityCpnt&>(this, &qCEntityCpntSelector::_OnEntryDeactivation));
    // Cleared before the entries it points into are destroyed.
    m_pCurrentEntry = nullptr;
    m_vEntries.Clear();
    // Deactivation leaves posted messages in the queue; they target the relay, a member of this
    // component, so they are dropped here.
    if (qCMessenger* const p = _GetMessenger())
        p->RemoveAllMessagesTo(m_oRelay);
    qIEntityCpnt::Unlink();
}

qCMessenger* qCEntityCpntSelector::_GetMessenger() const
{
    qCEntitySceneContext* const pContext = m_pEntity ? m_pEntity->GetEntityContext() : nullptr;
    return pContext ? pContext->m_pMessenger : nullptr;
}

qCEntityCpntSelectorEntry* qCEntityCpntSelector::_GetBestEntry()
{
    if (m_pCurrentEntry && !m_pCurrentEntry->m_pSettings->m_bInterruptible)
        return m_pCurrentEntry;
    // The current entry counts as holding even when its condition is now false, so only an earlier
    // true entry can replace it. With entry 1 current and only entry 2 true, the loop returns
    // entry 1; once entry 0 turns true, it returns entry 0.
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        if (&m_vEntries[u] == m_pCurrentEntry || m_vEntries[u].m_oListener.m_oValue.m_bValue)
            return &m_vEntries[u];
    return nullptr;
}

void qCEntityCpntSelector::_SetCurrentEntry(qCEntityCpntSelectorEntry* a_pEntry)
{
    if (a_pEntry == m_pCurrentEntry)
        return;
    qCTCall1<qIEntityCpnt&> const oCall(this, &qCEntityCpntSelector::_OnEntryDeactivation);
    if (m_pCurrentEntry && m_pCurrentEntry->m_pCpnt)
    {
        // Taken off before the component is stopped, or its end would call _OnEntryDeactivation
        // and post a choice in the middle of this switch.
        m_pCurrentEntry->m_pCpnt->m_oDeactivatedSignal.Remove(oCall);
        SafeDeactivate(m_pCurrentEntry->m_pCpnt);
    }
    // Set before the activation, so that a component ending inside it is recognised as the current
    // entry by _OnEntryDeactivation.
    m_pCurrentEntry = a_pEntry;
    if (a_pEntry && a_pEntry->m_pCpnt)
    {
        a_pEntry->m_pCpnt->m_oDeactivatedSignal.Add(oCall);
        // The previous value is put back afterwards, so a nested switch does not erase the mark of
        // the outer one.
        qCEntityCpntSelectorEntry* const pOuter = m_pActivatingEntry;
        m_pActivatingEntry = a_pEntry;
        SafeActivate(a_pEntry->m_pCpnt);
        m_pActivatingEntry = pOuter;
    }
}

void qCEntityCpntSelector::_PostEvaluation()
{
    qCMessenger* const p = _GetMessenger();
    if (!p)
    {
        qCAssertTrigger oWarning("qCEntityCpntSelector", "no messenger in the entity's scene; the choice is not made", __LINE__,
                                 qAssertion::eWarning);
        return;
    }
    // Messages are not merged: two condition changes post two, and a later one that finds the same
    // best entry returns early in _SetCurrentEntry.
    p->AddMessage().Set(m_oRelay, qCNativeUnion::Void);
}

void qCEntityCpntSelector::_OnEntryDeactivation(qIEntityCpnt&)
{
    // Chosen again at once, an entry that ends inside its own activation
    // would run at every delivery of the same dispatch, for ever: it waits
    // for the next change of a condition or activation of the selector.
    bool const bEndedInItsActivation = m_pCurrentEntry && m_pCurrentEntry == m_pActivatingEntry;
    // Clears m_pCurrentEntry, which is why the comparison above has to come first.
    _SetCurrentEntry(nullptr);
    if (!bEndedInItsActivation)
        _PostEvaluation();
}

void qCEntityCpntSelector::InternActivate()
{
    // Chosen directly, before the listeners and the relay are connected, so a condition that
    // changes while the chosen component starts posts nothing.
    _SetCurrentEntry(_GetBestEntry());
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        m_vEntries[u].m_oListener.m_oOnChange =
            qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntSelector::_OnTestSuccessValueChange);
    m_oRelay.m_oCall = qCTCall1<qCNativeUnion const&>(this, &qCEntityCpntSelector::_OnEvaluateMsg);
}

void qCEntityCpntSelector::InternDeactivate()
{
    // The relay goes first: a message still queued then finds an empty call and cannot start an
    // entry on an inactive selector.
    m_oRelay.m_oCall = qCTCall1<qCNativeUnion const&>();
    // Disconnected before the current component stops, as its stopping may itself change a
    // condition.
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        m_vEntries[u].m_oListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
    _SetCurrentEntry(nullptr);
}
