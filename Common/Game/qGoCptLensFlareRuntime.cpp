// The lens-flare runtime component: stored form by minor, the settings
// reference and the binding's life cycle.
#include "Common/Game/qGoCptLensFlareRuntime.h"

#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Serialization/qSerializer.h"

// Joins a flare helper to the component's life cycle and to a settings object named by reference.
// Registration first registers the helper, then tries to resolve the reference; the settings group
// reaches the helper from that attempt or from GoPtrResolved, and GoPtrUnresolving takes it away.
// The stored occlusion members are copies for streaming: a save fills them from the helper and a
// load hands them back.
qIMPLEMENT_CLASS(qCGoCptLensFlareRuntime);

void qCGoCptLensFlareRuntime::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Lens flare runtime"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
}

qCGoCptLensFlareRuntime::qCGoCptLensFlareRuntime()
    : m_oSettingsPtr(this, static_cast<qCLensFlareSettingsGo*>(nullptr), qSGoPtrContext::Default)
{
}

qCGoCptLensFlareRuntime::~qCGoCptLensFlareRuntime()
{
    // Nobody is told: the binding and its pool go with this component.
    m_oSettingsPtr._Terminate();
}

bool qCGoCptLensFlareRuntime::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // A save writes the newest layout, so the 5 must match the version in StaticConstructor. A
    // load follows the stream: minor 3 reads the flag, a dropped bool and the occlusion test, but
    // no radius.
    unsigned int const uMinor = bSaving ? 5 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (bSaving)
    {
        m_bStoredOcclusionTest = m_oHelper.IsOccluded();
        m_fStoredOcclusionRadius = m_oHelper.GetOcclusionRadius();
    }
    if (!qCGoComponent::Serialize(s) || !m_oSettingsPtr.Serialize(s, ""))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_bStoredFlag, ""))
        return false;
    if (!bSaving && uMinor >= 2 && uMinor <= 4)
    {
        bool bDropped = false;
        if (!s.Serialize(bDropped, ""))
            return false;
    }
    if (uMinor >= 3 && !s.Serialize(m_bStoredOcclusionTest, ""))
        return false;
    if (uMinor >= 4 && !s.Serialize(m_fStoredOcclusionRadius, ""))
        return false;
    if (!bSaving)
    {
        // Done for old streams too: below minor 4 the radius passed on is the member's present
        // value, 0.1 in a new component.
        m_oHelper.SetOccluded(m_bStoredOcclusionTest);
        m_oHelper.SetOcclusionRadius(m_fStoredOcclusionRadius);
    }
    return true;
}

void qCGoCptLensFlareRuntime::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    m_oHelper.Register();
}

void qCGoCptLensFlareRuntime::OnPostGameRegister()
{
    qCGoComponent::OnPostGameRegister();
    if (qCLensFlareSettingsGo* const pSettings = static_cast<qCLensFlareSettingsGo*>(
            m_oSettingsPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration)))
        m_oHelper.SetSettings(&pSettings->m_oSettingsGroup);
}

void qCGoCptLensFlareRuntime::OnGameUnregister()
{
    qCGoComponent::OnGameUnregister();
    m_oHelper.Unregister();
    // Unresolving reaches GoPtrUnresolving, which unregisters the helper again and clears its
    // group, so a repeated Unregister must stay harmless.
    m_oSettingsPtr.Unresolve();
}

void qCGoCptLensFlareRuntime::GameStop()
{
    m_oHelper.RemoveQueriesFromRenderModule();
    qCGoComponent::GameStop();
}

void qCGoCptLensFlareRuntime::GoPtrResolved(qSGoPtrResolvingChangeReason::EType, qIGoPtr const& a_roPtr)
{
    if (&a_roPtr != &m_oSettingsPtr)
        return;
    if (qCLensFlareSettingsGo* const pSettings = m_oSettingsPtr.Get())
        m_oHelper.SetSettings(&pSettings->m_oSettingsGroup);
}

void qCGoCptLensFlareRuntime::GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType, qIGoPtr const& a_roPtr)
{
    if (&a_roPtr != &m_oSettingsPtr)
        return;
    // Unregister runs while the group is still set; clearing it afterwards leaves no pointer into
    // the settings object.
    m_oHelper.Unregister();
    m_oHelper.SetSettings(nullptr);
}
