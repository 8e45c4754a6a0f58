// Positioning-node auto detect and its settings.
#include "Common/GameEntity/qEntityCpntGpnAutoDetect.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qSerializer.h"

// Polls a detector of the same entity at every step while active and turns the resulting node list
// into signals, published values and switching of two other components. Link resolves the three
// picked components, activation joins the step update, and StepUpdate compares the new node count
// with the one kept from the step before to decide which events to send. Activation and
// deactivation both reset that count and publish 0 and false, so each activation starts as if
// nothing were detected.
qIMPLEMENT_CLASS(qCEntityCpntGpnAutoDetectSettings);
qIMPLEMENT_CLASS(qCEntityCpntGpnAutoDetect);

void qCEntityCpntGpnAutoDetectSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Gpn Auto Detect"_qs);
    a_roMetaClass.SetIcon(qIcons::EntityCpntGpnAutoDetect);
}

qCEntityCpntGpnAutoDetectSettings::qCEntityCpntGpnAutoDetectSettings()
{
    m_oDetectorPicker.SetOwner(this);
    m_oDetectorPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntGpnDetectorSettings>::ms_pMetaClass, false);
    m_oOnChangePicker.SetOwner(this);
    m_oWhileDetectedPicker.SetOwner(this);
}

bool qCEntityCpntGpnAutoDetectSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    unsigned int const u =
        qEntityCpntStoredMinor(s, c_uClassId, qCTRegisterClass<qCEntityCpntGpnAutoDetectSettings>::ms_pMetaClass);
    // The order here is the stored order, and the chain stops at the first failure. Data of minor
    // 0 ends before the detector, so that picker keeps its constructed state.
    return qIEntityCpntSettings::Serialize(s) && s.Serialize(m_oOnChangePicker, "") && s.Serialize(m_oWhileDetectedPicker, "")
           && (u < 1 || s.Serialize(m_oDetectorPicker, ""));
}

qIEntityCpnt* qCEntityCpntGpnAutoDetectSettings::NewCpnt() const { return new qCEntityCpntGpnAutoDetect(*this); }

void qCEntityCpntGpnAutoDetect::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntGpnAutoDetect::qCEntityCpntGpnAutoDetect(qCEntityCpntGpnAutoDetectSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roAutoSettings(a_roSettings)
{
}

void qCEntityCpntGpnAutoDetect::Link()
{
    qIEntityCpnt::Link();
    // A detector that is not found leaves a null pointer, and StepUpdate then does nothing.
    m_pDetector = m_roAutoSettings.m_oDetectorPicker.GetCpntT<qCEntityCpntGpnDetector>(*m_pEntity);
    m_pOnChangeCpnt = m_roAutoSettings.m_oOnChangePicker.GetCpnt(*m_pEntity);
    m_pWhileDetectedCpnt = m_roAutoSettings.m_oWhileDetectedPicker.GetCpnt(*m_pEntity);
}

void qCEntityCpntGpnAutoDetect::Unlink()
{
    m_pDetector = nullptr;
    m_pOnChangeCpnt = nullptr;
    m_pWhileDetectedCpnt = nullptr;
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntGpnAutoDetect::GrabValueSignal(int a_iId)
{
    if (static_cast<unsigned int>(a_iId) == c_uDetectedValueId)
        return &m_oDetectedValueSignal;
    if (static_cast<unsigned int>(a_iId) == c_uCountValueId)
        return &m_oCountValueSignal;
    return qIEntityCpnt::GrabValueSignal(a_iId);
}

void qCEntityCpntGpnAutoDetect::_PublishNone()
{
    qEntityPublish(m_oCountValueSignal, 0);
    qEntityPublish(m_oDetectedValueSignal, false);
}

void qCEntityCpntGpnAutoDetect::InternActivate()
{
    m_uDetectedCount = 0;
    _PublishNone();
    ConnectToStepUpdate(c_iStepPriority);
    m_bStepJoined = true;
}

void qCEntityCpntGpnAutoDetect::InternDeactivate()
{
    // The flag pairs the disconnect with an earlier connect, so a deactivation without a join
    // disconnects nothing.
    if (m_bStepJoined)
    {
        DisconnectToStepUpdate(c_iStepPriority);
        m_bStepJoined = false;
    }
    // Goes off before 0 and false are published. The change signal and the on-change component
    // take no part in a deactivation.
    SafeDeactivateCpnt(m_pWhileDetectedCpnt);
    m_uDetectedCount = 0;
    _PublishNone();
}

void qCEntityCpntGpnAutoDetect::StepUpdate(qSTime const& a_roTime)
{
    if (!m_pDetector)
        return;
    m_vDetecteds.Empty();
    m_pDetector->ComputeDetecteds(m_vDetecteds, nullptr);
    unsigned int const uOld = m_uDetectedCount, uNew = m_vDetecteds.GetLength();
    // Stored before any call goes out: if a listener deactivates this component, the 0 written by
    // InternDeactivate must be the last value, not uNew.
    m_uDetectedCount = uNew;
    // Each call below reaches other components, which may turn this one off:
    // its deactivation has then published the inactive state, and nothing of
    // this step may come after it (the while-detected component would stay on).
    if (uNew > 0)
    {
        m_oDetectedsSignal.Call(m_vDetecteds, a_roTime);
        if (!IsActivated())
            return;
    }
    if (uNew != uOld)
    {
        qEntityPublish(m_oCountValueSignal, static_cast<int>(uNew));
        if (!IsActivated())
            return;
    }
    bool const bNow = uNew > 0;
    // True only when the count crosses zero: 0 to 2 and 3 to 0 pass, while 2 to 3 has published
    // its count and stops here.
    if ((uOld > 0) != bNow)
    {
        m_oDetectedChangeSignal.Call(bNow);
        if (!IsActivated())
            return;
        qEntityPublish(m_oDetectedValueSignal, bNow);
        if (!IsActivated())
            return;
        // Requested on both edges, start and stop, whereas the while-detected component follows
        // bNow.
        SafeActivateCpnt(m_pOnChangeCpnt);
        if (!IsActivated())
            return;
        SafeSetActivateCpnt(m_pWhileDetectedCpnt, bNow);
    }
}
