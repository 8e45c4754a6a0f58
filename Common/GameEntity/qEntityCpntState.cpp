// The state component and its settings.
#include "Common/GameEntity/qEntityCpntState.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Turns one activation into a fixed sequence of switches on other components of the same entity.
// The settings hold lists of pickers, which get their owner when the settings are registered. Link
// resolves them against the entity into lists of pointers, and from then on activation and
// deactivation walk those pointers alone, so an activation before Link switches nothing. Unlink
// empties the lists again.
qIMPLEMENT_CLASS(qCEntityCpntStateSettings);
qIMPLEMENT_CLASS(qCEntityCpntState);

void qCEntityCpntStateSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("State"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/checkbox-tree.png"_qs);
}

bool qCEntityCpntStateSettings::Serialize(qISerializer& a_roSerializer)
{
    using tList = qSTSerialize<qCTVector<qCEntityCpntPicker>>;
    // The order of the chain is the stored layout, so moving an entry would misread existing data.
    // The first failure ends the chain and leaves the later lists as they were.
    return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bOneShot, "")
           && tList::Serialize(a_roSerializer, m_vCpntsToActivate, "") && tList::Serialize(a_roSerializer, m_vCpntsToDeactivate, "")
           && tList::Serialize(a_roSerializer, m_vCpntsToActivateAtStart, "")
           && tList::Serialize(a_roSerializer, m_vCpntsToActivateAfterStart, "")
           && tList::Serialize(a_roSerializer, m_vCpntsToActivateOnExit, "")
           && tList::Serialize(a_roSerializer, m_vCpntsToDeactivateOnExit, "");
}

qIEntityCpnt* qCEntityCpntStateSettings::NewCpnt() const { return new qCEntityCpntState(*this); }

void qCEntityCpntStateSettings::RegisterCpntLinkers(qCTVector<qCEntityCpntPicker>& a_rvPickers)
{
    // The owner goes on elements of the lists, which are empty at construction, so this has to
    // wait until they are filled.
    for (unsigned int u = 0; u < a_rvPickers.GetLength(); ++u)
        a_rvPickers[u].SetOwner(this);
}

void qCEntityCpntStateSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    RegisterCpntLinkers(m_vCpntsToActivate);
    RegisterCpntLinkers(m_vCpntsToDeactivate);
    RegisterCpntLinkers(m_vCpntsToActivateAtStart);
    RegisterCpntLinkers(m_vCpntsToActivateAfterStart);
    RegisterCpntLinkers(m_vCpntsToActivateOnExit);
    RegisterCpntLinkers(m_vCpntsToDeactivateOnExit);
}

void qCEntityCpntState::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntState::FindCpnts(qCTVector<qIEntityCpnt*>& a_rvOut, qCTVector<qCEntityCpntPicker> const& a_rvPickers)
{
    // Appends in picker order without looking for duplicates: {"Nobody", "A"} gives one entry,
    // while a component picked twice would be listed twice.
    for (unsigned int u = 0; u < a_rvPickers.GetLength(); ++u)
        if (qIEntityCpnt* const p = a_rvPickers[u].GetCpnt(*m_pEntity))
            a_rvOut.AddParam(p);
}

void qCEntityCpntState::ActivateCpnts(qCTVector<qIEntityCpnt*>& a_rvCpnts)
{
    for (unsigned int u = 0; u < a_rvCpnts.GetLength(); ++u)
        SafeActivate(a_rvCpnts[u]);
}

void qCEntityCpntState::DeactivateCpnts(qCTVector<qIEntityCpnt*>& a_rvCpnts)
{
    for (unsigned int u = 0; u < a_rvCpnts.GetLength(); ++u)
        SafeDeactivate(a_rvCpnts[u]);
}

void qCEntityCpntState::Link()
{
    qIEntityCpnt::Link();
    FindCpnts(m_vpCpntsToActivate, m_roStateSettings.m_vCpntsToActivate);
    FindCpnts(m_vpCpntsToActivateAtStart, m_roStateSettings.m_vCpntsToActivateAtStart);
    FindCpnts(m_vpCpntsToActivateAfterStart, m_roStateSettings.m_vCpntsToActivateAfterStart);
    FindCpnts(m_vpCpntsToDeactivate, m_roStateSettings.m_vCpntsToDeactivate);
    FindCpnts(m_vpCpntsToActivateOnExit, m_roStateSettings.m_vCpntsToActivateOnExit);
    FindCpnts(m_vpCpntsToDeactivateOnExit, m_roStateSettings.m_vCpntsToDeactivateOnExit);
}

void qCEntityCpntState::Unlink()
{
    // Link appends to these lists, so without the clearing a second Link would list the components
    // twice.
    m_vpCpntsToActivate.Clear();
    m_vpCpntsToDeactivate.Clear();
    m_vpCpntsToActivateAtStart.Clear();
    m_vpCpntsToActivateAfterStart.Clear();
    m_vpCpntsToActivateOnExit.Clear();
    m_vpCpntsToDeactivateOnExit.Clear();
    qIEntityCpnt::Unlink();
}

void qCEntityCpntState::InternActivate()
{
    // Off goes before on, so a component in both lists ends active: an active A is switched off,
    // then on again.
    DeactivateCpnts(m_vpCpntsToDeactivate);
    ActivateCpnts(m_vpCpntsToActivate);
    // One of the two lists applies, not both; a null entity counts as being past its start.
    if (m_pEntity && m_pEntity->IsStartingCpnts())
        ActivateCpnts(m_vpCpntsToActivateAtStart);
    else
        ActivateCpnts(m_vpCpntsToActivateAfterStart);
    // This comes last because the deactivation runs the exit lists at once, and they must follow
    // the entry lists.
    if (m_roStateSettings.m_bOneShot)
        AutoDeactivate();
}

void qCEntityCpntState::InternDeactivate()
{
    DeactivateCpnts(m_vpCpntsToDeactivateOnExit);
    // While the entity stops its components, nothing new is switched on; the switching off above
    // still applies.
    if (!m_pEntity || !m_pEntity->IsStoppingCpnts())
        ActivateCpnts(m_vpCpntsToActivateOnExit);
}
