// The render settings object: a level's list of render-pipeline settings.
// A global object pushes them onto the main view's pipeline at full
// intensity while it is registered and the current platform profile is one
// of its own; other objects (the game's settings areas) read the list through
// the owner interface and push it with users of their own. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qPlatformProfileSelector.h"
#include "Common/Render/qRenderPipelineSettings.h"

class qCRenderPipeline;

class qCRenderSettingsGo : public qIImmaterialGo, public qIRenderPipelineSettingsOwner
{
    qDECLARE_CLASS(qCRenderSettingsGo, qIImmaterialGo, 256747219)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCRenderSettingsGo();
    qCRenderSettingsGo(qCRenderSettingsGo const&) = delete;
    qCRenderSettingsGo& operator=(qCRenderSettingsGo const&) = delete;
    ~qCRenderSettingsGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // The game object; global; at minor 0 one bool read and dropped; the
    // owned list; from minor 2 the selector. Saving writes minor 2.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    // The profile is not consulted: the selector reads the current one itself.
    void OnPlatformProfileChange(qSPlatformProfile::EType a_eProfile);

    qCTVector<qIRenderPipelineSettings*> const& GetSettings() const override { return m_vpSettings; }

    // The pipeline of the main render window's view; null when there is none.
    static qCRenderPipeline* FindMainPipeline();

    bool m_bGlobal = false;
    qCTVector<qIRenderPipelineSettings*> m_vpSettings;   // owned
    qCPlatformProfileSelector m_oPlatformProfiles;
    qCRenderPipelineSettingsUser m_oSettingsUser;

private:
    void _ApplyToMainPipeline(bool a_bApply);
    void _DestroySettings();
};
