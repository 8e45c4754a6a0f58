// The point light component: a dynamic omni light under the scene root that
// follows an attachment point of its entity in world space while active and
// takes its range and colour from entity values every post-update.
#pragma once

#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/Render/q3dLight.h"

class qCEntityCpntPointLightSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntPointLightSettings, qIEntityCpntSettings, 261823390)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntPointLightSettings();
    bool Serialize(qISerializer& a_roSerializer) override;     // range, colour, locator
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 500; }

    qCEntityCpntValuePicker m_oRangeValue;                      // Float, 1.0
    qCEntityCpntValuePicker m_oColorValue;                      // Color, white
    qC3dGraphicObjectCpntLocator m_oLocator;
};

class qCEntityCpntPointLight : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntPointLight, qIEntityCpnt, 261823391)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPostPriority = 90;

    explicit qCEntityCpntPointLight(qCEntityCpntPointLightSettings const& a_roSettings);
    ~qCEntityCpntPointLight() override;

    void Init(qCEntity& a_roEntity) override;                   // dynamic, hidden, under the scene root
    void Destroy() override;
    void Link() override;
    void Unlink() override;
    void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const override {}
    void PostUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    void _UpdatePosition();                                     // the translation only; rotation untouched

    qCEntityCpntValueListener m_oRangeListener;
    qCEntityCpntValueListener m_oColorListener;
    qCWorldLocator m_oWorldLocator;
    qC3dOmniLight m_oLight;

private:
    qCEntityCpntPointLightSettings const& m_roLightSettings;
};
