// The tester component and its settings.
#include "Common/GameEntity/qEntityCpntTester.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Reduces boolean values of sibling components to one result, then switches other siblings and
// publishes by it. The settings load the pickers and give the inputs their type at registration;
// NewCpnt makes a component that reads those settings by reference. Link resolves the pickers into
// listeners and component pointers, and Unlink drops them. In between, the listeners hold the
// current input values, so activation can test at once, and a continuous tester only adds a
// callback to them while it is active.
qIMPLEMENT_CLASS(qCEntityCpntTesterSettings);
qIMPLEMENT_CLASS(qCEntityCpntTester);

void qCEntityCpntTesterSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
    a_roMetaClass.SetLabel("Cpnt Value Tester"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Tester.png"_qs);
}

qCEntityCpntTesterSettings::qCEntityCpntTesterSettings()
{
    m_oActivateOnTrue.SetOwner(this);
    m_oDeactivateOnFalse.SetOwner(this);
    m_oActivateOnFalse.SetOwner(this);
    m_oDeactivateOnTrue.SetOwner(this);
}

bool qCEntityCpntTesterSettings::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving takes the current minor, so the branches below write the newest layout; loading takes
    // the minor stored with the data.
    unsigned int const uMinor = bSaving ? c_uMinor : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIEntityCpntSettings::Serialize(a_roSerializer))
        return false;
    if (uMinor >= 1)
    {
        if (!qSTSerialize<qCTVector<qCEntityCpntValuePicker>>::Serialize(a_roSerializer, m_vTestedValues, ""))
            return false;
    }
    else
    {
        // Older data named components only: each tests whether it is active.
        qCTVector<qCEntityCpntPicker> vPickers;
        if (!qSTSerialize<qCTVector<qCEntityCpntPicker>>::Serialize(a_roSerializer, vPickers, ""))
            return false;
        m_vTestedValues.Clear();
        m_vTestedValues.SetLength(vPickers.GetLength(), true);
        for (unsigned int u = 0; u < vPickers.GetLength(); ++u)
        {
            qCEntityCpntValuePicker& ro = m_vTestedValues[u];
            // An old picker for X becomes an input that reads whether X is active, and counts as
            // false when the entity has no such component.
            ro.m_oCpntId = vPickers[u].GetHashId();
            ro.m_iValueId = static_cast<int>(qIEntityCpnt::c_uIsActiveValueId);
            ro.m_oDefaultValue.SetValue(false);
        }
    }
    // The fields of minor 2 lie between older ones in the stream, so the order of these calls is
    // the format. Older data skips them and leaves the members as they were.
    if (uMinor >= 2 && !a_roSerializer.Serialize(m_bContinuous, ""))
        return false;
    if (!a_roSerializer.Serialize(m_bNot, "") || !a_roSerializer.Serialize(m_bAll, "")
        || !a_roSerializer.Serialize(m_oActivateOnTrue, ""))
        return false;
    if (uMinor >= 2 && !a_roSerializer.Serialize(m_oDeactivateOnFalse, ""))
        return false;
    if (!a_roSerializer.Serialize(m_oActivateOnFalse, ""))
        return false;
    return uMinor < 2 || a_roSerializer.Serialize(m_oDeactivateOnTrue, "");
}

qIEntityCpnt* qCEntityCpntTesterSettings::NewCpnt() const { return new qCEntityCpntTester(*this); }

void qCEntityCpntTesterSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    // The inputs get their owner here and not in the constructor, where the list is still empty.
    // The type must be Bool because Test reads m_bValue of the union.
    for (unsigned int u = 0; u < m_vTestedValues.GetLength(); ++u)
        m_vTestedValues[u].SetOwnerAndValueType(this, qCEntityValueUnion::Bool);
}

void qCEntityCpntTester::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntTester::Link()
{
    qIEntityCpnt::Link();
    qCTVector<qCEntityCpntValuePicker> const& rvValues = m_roTesterSettings.m_vTestedValues;
    m_vListeners.Clear();
    m_vListeners.SetLength(rvValues.GetLength(), true);
    for (unsigned int u = 0; u < rvValues.GetLength(); ++u)
        m_vListeners[u].Init(*m_pEntity, rvValues[u]);
    // Resolved once per Link, so a test switches through plain pointers without looking up names.
    m_pActivateOnTrue = m_roTesterSettings.m_oActivateOnTrue.GetCpnt(*m_pEntity);
    m_pDeactivateOnFalse = m_roTesterSettings.m_oDeactivateOnFalse.GetCpnt(*m_pEntity);
    m_pActivateOnFalse = m_roTesterSettings.m_oActivateOnFalse.GetCpnt(*m_pEntity);
    m_pDeactivateOnTrue = m_roTesterSettings.m_oDeactivateOnTrue.GetCpnt(*m_pEntity);
}

void qCEntityCpntTester::Unlink()
{
    m_pActivateOnTrue = nullptr;
    m_pDeactivateOnFalse = nullptr;
    m_pActivateOnFalse = nullptr;
    m_pDeactivateOnTrue = nullptr;
    // The listeners are destroyed one by one before the vector drops them, and the base is
    // unlinked last, the reverse of Link.
    for (unsigned int u = 0; u < m_vListeners.GetLength(); ++u)
        m_vListeners[u].Destroy();
    m_vListeners.Clear();
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntTester::GrabValueSignal(int a_iId)
{
    if (a_iId == c_iResultValueId)
        return &m_oResultSignal;
    if (a_iId == c_iNotResultValueId)
        return &m_oNotResultSignal;
    return qIEntityCpnt::GrabValueSignal(a_iId);
}

bool qCEntityCpntTester::Test() const
{
    bool const bAll = m_roTesterSettings.m_bAll;
    bool bResult = bAll;
    // The first input that differs from bAll decides. With X off and Y on, AND starts at true and
    // X turns it to false; OR starts at false, passes X, and Y turns it to true. Without inputs
    // the start value stands: true for AND, false for OR. The inversion comes after all this, so
    // an empty AND with m_bNot gives false.
    for (unsigned int u = 0; u < m_vListeners.GetLength(); ++u)
        if (m_vListeners[u].m_oValue.m_bValue != bAll)
        {
            bResult = !bAll;
            break;
        }
    return m_roTesterSettings.m_bNot ? !bResult : bResult;
}

void qCEntityCpntTester::SetTestResult(bool a_bResult)
{
    // Switching comes before publishing, so whoever hears the result finds the siblings already
    // switched. The result is not compared with the last one: an unchanged result switches and
    // publishes again.
    if (a_bResult)
    {
        SafeActivateCpnt(m_pActivateOnTrue);
        SafeDeactivateCpnt(m_pDeactivateOnTrue);
    }
    else
    {
        SafeActivateCpnt(m_pActivateOnFalse);
        SafeDeactivateCpnt(m_pDeactivateOnFalse);
    }
    qEntityPublish(m_oResultSignal, a_bResult);
    qEntityPublish(m_oNotResultSignal, !a_bResult);
}

void qCEntityCpntTester::_OnValueChange(qCEntityValueUnion const&)
{
    // Inputs go off while the entity stops: a component switched on then,
    // after the stopping pass went by it, would stay in its update phase
    // once freed.
    if (m_pEntity && m_pEntity->IsStoppingCpnts())
        return;
    SetTestResult(Test());
}

void qCEntityCpntTester::InternActivate()
{
    SetTestResult(Test());
    if (!m_roTesterSettings.m_bContinuous)
    {
        // A single test ends its own activation, after the result is out, and returns before any
        // callback is set.
        AutoDeactivate();
        return;
    }
    // Set after the first test, so an input that the first result itself switches does not call
    // back into it.
    for (unsigned int u = 0; u < m_vListeners.GetLength(); ++u)
        m_vListeners[u].m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntTester::_OnValueChange);
}

void qCEntityCpntTester::InternDeactivate()
{
    // Only the callback is cleared. The listeners stay connected and keep their values fresh, so
    // an input that changes while the tester is off counts at the next activation.
    for (unsigned int u = 0; u < m_vListeners.GetLength(); ++u)
        m_vListeners[u].m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
}
