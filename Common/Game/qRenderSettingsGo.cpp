// The render settings object: its stored form and its place on the main
// pipeline's settings stack.
#include "Common/Game/qRenderSettingsGo.h"

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps an owned list of render settings and decides when it sits on the main pipeline's stack.
// Registering informs the settings, subscribes to profile changes and then makes the first
// decision by calling the change handler directly; unregistering takes the same steps back in
// reverse order. Loading replaces the whole list.
qIMPLEMENT_CLASS(qCRenderSettingsGo);

void qCRenderSettingsGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Render Settings"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_screen_32.png"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_rendersettings.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
}

qCRenderSettingsGo::qCRenderSettingsGo()
{
    m_oSettingsUser.SetOwner(this);
    m_oSettingsUser.m_fIntensity = 1.0f;
}

qCRenderSettingsGo::~qCRenderSettingsGo()
{
    // The user pops itself; it must not blend a list that is going away meanwhile.
    m_oSettingsUser.SetOwner(nullptr);
    _DestroySettings();
}

// Null entries are skipped. Clearing the list afterwards leaves no pointers to destroyed objects,
// so it can be refilled or destroyed again.
void qCRenderSettingsGo::_DestroySettings()
{
    for (unsigned int u = 0; u < m_vpSettings.GetLength(); ++u)
        if (m_vpSettings[u])
            qISerializer::_DestroyObject(m_vpSettings[u]);
    m_vpSettings.Clear();
}

bool qCRenderSettingsGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_bGlobal, ""))
        return false;
    // Saving takes minor 2, so the selector is written at the end. Loading goes by the file: minor
    // 0 reads the extra bool and no selector, minor 1 reads neither, minor 2 reads the selector
    // only.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (a_roSerializer.IsSaving())
    {
        if (!qSTSerialize<qCTVector<qIRenderPipelineSettings*>>::Serialize(a_roSerializer, m_vpSettings, ""))
            return false;
    }
    else
    {
        bool bDropped = false;
        if (uMinor == 0 && !a_roSerializer.Serialize(bDropped, ""))
            return false;
        // The object owns its entries, so the old ones are destroyed before the list is refilled,
        // and the user is told that its list changes.
        m_oSettingsUser.SetDirty();
        _DestroySettings();
        if (!qTLoadOwnedVector(a_roSerializer, m_vpSettings))
            return false;
    }
    return uMinor < 2 || a_roSerializer.Serialize(m_oPlatformProfiles, "");
}

qCRenderPipeline* qCRenderSettingsGo::FindMainPipeline()
{
    // Each step passes a null on, so a missing engine, window or pipeline ends in a null result.
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    qIRenderWindow* const pWindow = pEngine ? pEngine->GetMainRenderWindow() : nullptr;
    qCGfxView* const pView = pWindow ? &pWindow->GetGfxView() : nullptr;
    return pView ? pView->GetPipeline() : nullptr;
}

void qCRenderSettingsGo::_ApplyToMainPipeline(bool a_bApply)
{
    // Without a main pipeline the request is dropped; the next profile change asks again.
    if (qCRenderPipeline* const pPipeline = FindMainPipeline())
        m_oSettingsUser.ApplyToPipeline(*pPipeline, a_bApply);
}

void qCRenderSettingsGo::OnPlatformProfileChange(qSPlatformProfile::EType)
{
    // False is passed on as well, which takes the settings off when the new profile is not
    // selected.
    _ApplyToMainPipeline(m_bGlobal && m_oPlatformProfiles.IsUsedByCurrentPlatformProfile());
}

void qCRenderSettingsGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    for (unsigned int u = 0; u < m_vpSettings.GetLength(); ++u)
        if (m_vpSettings[u])
            m_vpSettings[u]->OnGameRegister();
    qPlatform::GrabPlatformChangeCall().Add(this, &qCRenderSettingsGo::OnPlatformProfileChange);
    // Called by hand so that the current profile counts at once, not only from the next change.
    OnPlatformProfileChange(qCPlatformProfileSelector::GetCurrentPCProfile());
}

void qCRenderSettingsGo::OnGameUnregister()
{
    // Off the stack first, while the settings are still registered.
    _ApplyToMainPipeline(false);
    qPlatform::GrabPlatformChangeCall().Remove(
        qCTCall1<qSPlatformProfile::EType>(this, &qCRenderSettingsGo::OnPlatformProfileChange));
    for (unsigned int u = 0; u < m_vpSettings.GetLength(); ++u)
        if (m_vpSettings[u])
            m_vpSettings[u]->OnGameUnregister();
    qCGameObject::OnGameUnregister();
}
