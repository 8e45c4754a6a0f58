// Component pickers, value pickers and value listeners.
#include "Common/GameEntity/qEntityCpntPicker.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Resolves references from a component's settings to sibling components and to the values they
// publish. A component picker turns its chosen or manual name into an id and searches the entity
// with it. A value picker names a component and a value id and carries a default; a listener's
// Init copies that default, then subscribes to the source's signal, and later values arrive
// through OnValueChange. The signal must still exist when a connected listener is destroyed,
// because Destroy removes the callback from it.
qIMPLEMENT_CLASS(qCEntityCpntPicker);
qIMPLEMENT_CLASS(qCEntityCpntValuePicker);

void qCEntityCpntPicker::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Entity Cpnt Picker"_qs);
}

bool qCEntityCpntPicker::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && qSTSerialize<qCHashId>::Serialize(a_roSerializer, m_oCpntName, "")
           && qSTSerialize<qCHashId>::Serialize(a_roSerializer, m_oManualName, "");
}

void qCEntityCpntPicker::BuildShortName(qCTString<char>& a_rsOut) const
{
    qISerializable::BuildShortName(a_rsOut);
    if (m_pKindFilter)
    {
        a_rsOut._AddStr(" ("_qs);
        a_rsOut._AddStr(m_pKindFilter->GetLabel());
        a_rsOut._AddStr(")"_qs);
    }
}

qCHashId const& qCEntityCpntPicker::GetHashId() const
{
    // The manual name first: most pickers have none, and the other test goes through a guarded static.
    if (m_oManualName.m_uId != 0 && m_oCpntName.m_uId == qGameEntity::ManualNameId().m_uId)
        return m_oManualName;
    // If the manual choice is made but the manual name is empty, this returns the marker name
    // itself, so _FindCpnt searches for the marker's id.
    return m_oCpntName;
}

qIEntityCpnt* qCEntityCpntPicker::_FindCpnt(qCEntity& a_roEntity) const
{
    qCHashId const& roId = GetHashId();
    // Id 0 would match the first component found, which only pickers with m_bEmptyIsFirstFound ask
    // for.
    if (!m_bEmptyIsFirstFound && roId.m_uId == 0)
        return nullptr;
    return a_roEntity.FindFirstEntityCpntT<qIEntityCpnt>(roId, false);
}

namespace qEntityCpntPickerLocal
{
void Report(qCGameReport& a_roReport, qSGameReportLevel::EType a_eLevel, qCTString<char> const& a_rs,
            qCEntitySettings const& a_roSettings)
{
    a_roReport.AddEntry(a_eLevel, a_rs, 0, a_roSettings.m_pGoOwner);
}

bool HasCpntNamed(qCEntitySettings const& a_roSettings, qCHashId const& a_roId)
{
    // A lookup by id 0 would answer the first component whatever its name.
    return a_roId.m_uId != 0 && a_roSettings.FindFirstEntityCpntSettings(a_roId, true) != nullptr;
}
} // namespace qEntityCpntPickerLocal

void qCEntityCpntPicker::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport,
                                   qCEntitySettings const& a_roSettings) const
{
    using namespace qEntityCpntPickerLocal;
    if (a_eType != 0)
        return;
    qCTString<char> sOwner;
    if (m_pOwner)
        sOwner = m_pOwner->GetCpntId().m_sName;
    qCTString<char> s;
    if (m_oCpntName.m_uId == 0 && m_bEmptyIsFirstFound)
    {
        // Without a filter the base settings class is used, so components of every kind count as
        // candidates.
        qIMetaClass const& roKind = m_pKindFilter ? *m_pKindFilter : *qCTRegisterClass<qIEntityCpntSettings>::ms_pMetaClass;
        qCTVector<qIEntityCpntSettings const*> vFound;
        a_roSettings.FindEntityCpntSettings(vFound, qCHashId(), roKind, true);
        qCTString<char> const sKind(roKind.GetName());
        // A single match is usable but only implied, hence a warning; none or several are errors.
        if (vFound.GetLength() == 1)
        {
            qStringBlindFormat(s, "{} have automatically found a cpnt of type {} ({}).", sOwner, sKind,
                               vFound[0]->GetCpntId().m_sName);
            Report(a_roReport, qSGameReportLevel::Warn, s, a_roSettings);
        }
        else if (vFound.GetLength() == 0)
        {
            qStringBlindFormat(s, "{} need a component of type {}", sOwner, sKind);
            Report(a_roReport, qSGameReportLevel::Error, s, a_roSettings);
        }
        else
        {
            qStringBlindFormat(s, "{} has found to many component of type {} ({} found)", sOwner, sKind, vFound.GetLength());
            Report(a_roReport, qSGameReportLevel::Error, s, a_roSettings);
        }
        return;
    }
    // The marker is not a component's name, so this branch checks the manual name instead and
    // returns before the plain name test below could report the marker as missing.
    if (m_oCpntName.m_uId == qGameEntity::ManualNameId().m_uId)
    {
        if (m_oManualName.m_uId == 0)
        {
            qStringBlindFormat(s, "{} Manual Name is set but is empty.", sOwner);
            Report(a_roReport, qSGameReportLevel::Warn, s, a_roSettings);
        }
        else if (!dynamic_cast<qCEntitySettingsGo const*>(a_roSettings.m_pGoOwner) && !HasCpntNamed(a_roSettings, m_oManualName))
        {
            qStringBlindFormat(s, "{} is unable to find a cpnt with name '{}'", sOwner, m_oManualName.m_sName);
            Report(a_roReport, qSGameReportLevel::Warn, s, a_roSettings);
        }
        return;
    }
    // An empty name is a picker left unset, which goes unreported.
    if (m_oCpntName.m_sName.GetLength() && !HasCpntNamed(a_roSettings, m_oCpntName))
    {
        qStringBlindFormat(s, "{} is unable to find a cpnt with name '{}'", sOwner, m_oCpntName.m_sName);
        Report(a_roReport, qSGameReportLevel::Warn, s, a_roSettings);
    }
}

void qCEntityCpntValuePicker::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Entity Value Picker"_qs);
}

bool qCEntityCpntValuePicker::Serialize(qISerializer& a_roSerializer)
{
    // Saving writes the layout of minor 1, so this number has to move together with the version
    // set in StaticConstructor.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qISerializable::Serialize(a_roSerializer) || !qSTSerialize<qCHashId>::Serialize(a_roSerializer, m_oCpntId, "")
        || !a_roSerializer.Serialize(m_iValueId, ""))
        return false;
    // Minor 0 had no stored default, so the one given by the owner stays in place.
    return uMinor < 1 || a_roSerializer.Serialize(m_oDefaultValue, "");
}

void qCEntityCpntValueListener::Init(qCEntity& a_roEntity, qCEntityCpntValuePicker const& a_roPicker)
{
    // Must come before m_pSignal is cleared, since Destroy needs the old pointer to remove the
    // callback.
    if (m_bConnected)
        Destroy();
    m_pSignal = nullptr;
    m_bSourceFound = false;
    a_roPicker.GetDefaultValue(m_oValue);
    m_bPlainValue = m_oValue.HasOnlyPlainFields();
    // Both a component and a value id are needed; otherwise the listener just holds the default.
    if (a_roPicker.m_oCpntId.m_uId != 0 && a_roPicker.m_iValueId != -1)
        if (qIEntityCpnt* const p = a_roEntity.FindFirstEntityCpntT<qIEntityCpnt>(a_roPicker.m_oCpntId, false))
        {
            m_pSignal = p->GrabValueSignal(a_roPicker.m_iValueId);
            // Set even if the component has no signal for that value id, so it tells that the
            // component was found, not that the listener is connected.
            m_bSourceFound = true;
        }
    if (m_pSignal)
    {
        m_pSignal->Add(this, &qCEntityCpntValueListener::OnValueChange);
        m_bConnected = true;
    }
}

void qCEntityCpntValueListener::OnValueChange(qCEntityValueUnion const& a_roValue)
{
    // Copying the plain fields alone is enough only when neither side holds others. In any other
    // case the whole union is assigned, so that no old field is left behind and no new one is
    // lost, and the flag is worked out again.
    if (m_bPlainValue && a_roValue.HasOnlyPlainFields())
        m_oValue.AssignPlainFields(a_roValue);
    else
    {
        m_oValue = a_roValue;
        m_bPlainValue = m_oValue.HasOnlyPlainFields();
    }
    // Stays true while the callback runs, so code called from it can tell that a notification is
    // under way.
    m_bNotifying = true;
    if (m_oOnChange.IsSet())
        m_oOnChange.Call(m_oValue);
    m_bNotifying = false;
}

void qCEntityCpntValueListener::Destroy()
{
    m_bSourceFound = false;
    // The callable is rebuilt from the same object and method that Init added, so the two places
    // must change together. Clearing m_bConnected afterwards makes a second Destroy leave the
    // signal alone.
    if (m_pSignal && m_bConnected)
        m_pSignal->Remove(qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntValueListener::OnValueChange));
    m_bConnected = false;
}
