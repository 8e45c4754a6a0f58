// The point light component and its settings.
#include "Common/GameEntity/qEntityCpntPointLight.h"

#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Serialization/qSerializer.h"

// Drives one light node through the component's life, with the settings supplying the values. Init
// hangs the light hidden under the scene root, Link opens the locator and the two value listeners,
// and activation shows the light and starts the post-update that keeps it current. Deactivation
// only hides it; Destroy or the destructor detaches it. Link has to come before activation,
// because the position is computed from the locator it sets up.
qIMPLEMENT_CLASS(qCEntityCpntPointLightSettings);
qIMPLEMENT_CLASS(qCEntityCpntPointLight);

void qCEntityCpntPointLightSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Point Light"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_omnilight.png"_qs);
}

qCEntityCpntPointLightSettings::qCEntityCpntPointLightSettings()
{
    m_oRangeValue.SetOwnerAndDefaultValue(this, 1.0f);
    m_oColorValue.SetOwnerAndDefaultValue(this, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    m_oLocator.SetOwner(this);
}

bool qCEntityCpntPointLightSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    return qIEntityCpntSettings::Serialize(s) && s.Serialize(m_oRangeValue, "") && s.Serialize(m_oColorValue, "")
           && s.Serialize(m_oLocator, "");
}

// The new component keeps a reference to these settings, so they must outlive it.
qIEntityCpnt* qCEntityCpntPointLightSettings::NewCpnt() const { return new qCEntityCpntPointLight(*this); }

void qCEntityCpntPointLight::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntPointLight::qCEntityCpntPointLight(qCEntityCpntPointLightSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roLightSettings(a_roSettings)
{
}

// The light is a member, so it must leave its parent before its memory goes, even when Destroy was
// not called.
qCEntityCpntPointLight::~qCEntityCpntPointLight() { m_oLight.DetachFromParent(); }

void qCEntityCpntPointLight::Init(qCEntity& a_roEntity)
{
    qIEntityCpnt::Init(a_roEntity);
    m_oLight.m_bDeferred = true;
    m_oLight.SetVisible(false);
    // The parent test keeps a second Init from attaching the light again; without a scene the
    // light stays unattached.
    if (!m_oLight.GetParent() && m_pEntity->m_pScene)
        m_pEntity->m_pScene->GrabSceneGraph().GrabRootNode().AttachChild(m_oLight);
}

void qCEntityCpntPointLight::Destroy()
{
    m_oLight.DetachFromParent();
    qIEntityCpnt::Destroy();
}

void qCEntityCpntPointLight::Link()
{
    qIEntityCpnt::Link();
    m_roLightSettings.m_oLocator.SetupLocator(*m_pEntity, m_oWorldLocator);
    m_oRangeListener.Init(*m_pEntity, m_roLightSettings.m_oRangeValue);
    m_oColorListener.Init(*m_pEntity, m_roLightSettings.m_oColorValue);
    m_oLight.m_fDistMin = 0.0f;
    // Copied here as well as in PostUpdate, so the light has its range and colour before the first
    // update.
    m_oLight.m_fDistMax = m_oRangeListener.m_oValue.m_fValue;
    m_oLight.m_cColor = m_oColorListener.m_oValue.m_cValue;
}

void qCEntityCpntPointLight::Unlink()
{
    m_oRangeListener.Destroy();
    m_oColorListener.Destroy();
    m_oWorldLocator.Destroy();
    qIEntityCpnt::Unlink();
}

void qCEntityCpntPointLight::_UpdatePosition()
{
    qCMatrix4 m;
    m_oWorldLocator.ComputeWorldMatrix(m);
    m_oLight.SetTranslation(m.GetTranslation());
}

void qCEntityCpntPointLight::InternActivate()
{
    // Placed before it is shown, so the light does not appear at the position of its last
    // activation.
    _UpdatePosition();
    m_oLight.SetVisible(true);
    ConnectToPostUpdate(c_iPostPriority);
}

void qCEntityCpntPointLight::PostUpdate(qSTime const&)
{
    _UpdatePosition();
    m_oLight.m_fDistMax = m_oRangeListener.m_oValue.m_fValue;
    m_oLight.m_cColor = m_oColorListener.m_oValue.m_cValue;
}

void qCEntityCpntPointLight::InternDeactivate()
{
    if (m_bPostUpdateConnected)
        DisconnectToPostUpdate(c_iPostPriority);
    m_oLight.SetVisible(false);
}
