// The stored form of the dynamic light component: the entity's 3D graphic
// object component that the level's light boxes light.
#pragma once

#include "Common/GameEntity/qEntityCpntPicker.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntDynamicLightSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntDynamicLightSettings, qIEntityCpntSettings, 265473980)

public:
    static constexpr unsigned int c_uMinor = 1;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, icon, 1.1
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntDynamicLightSettings();
    qCZ4EntityCpntDynamicLightSettings(qCZ4EntityCpntDynamicLightSettings const& a_ro);
    qCZ4EntityCpntDynamicLightSettings& operator=(qCZ4EntityCpntDynamicLightSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the picker (minor 1).
    bool Serialize(qISerializer& a_roSerializer) override;

    qCEntityCpntPicker m_oGraphicObjectPicker;   // 3D graphic object components only
};
