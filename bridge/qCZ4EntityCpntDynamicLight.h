// The dynamic light component: a moving entity lit by the level's light
// boxes. Each frame, after the entity's other components have moved it, it
// gathers the boxes around the entity's graphic object into three
// directional lights and gives them to that graphic object.
#pragma once

#include "Common/Render/qRenderLight.h"
#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qCZ4EntityCpntDynamicLightSettings.h"

class qCBox3;
class qCEntityCpnt3dGraphicObject;

class qCZ4EntityCpntDynamicLight : public qCZ4EntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntDynamicLight, qIEntityCpnt, 265473981)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // made only by its settings
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uLightCapacity = 128;

    explicit qCZ4EntityCpntDynamicLight(qCZ4EntityCpntDynamicLightSettings const& a_roSettings);
    ~qCZ4EntityCpntDynamicLight() override;

    // Serves every entity: no game-engine object is taken.
    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Link() override;        // the picked graphic object component, null when none
    void Unlink() override;
    void PostUpdate(qSTime const& a_roTime) override;
    // The sampling box in cyan.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    // Relights a built, visible graphic object; the last lights stay otherwise.
    void UpdateGeometryLight();
    // The graphic object's local box, its size kept, centred on the entity.
    bool GetSamplingBox(qCBox3& a_roBox) const;

    qCEntityCpnt3dGraphicObject* m_pGraphicObject = nullptr;
    qCRenderLightConfig m_oLightConfig{c_uLightCapacity};

protected:
    // Only with a graphic object to light.
    void InternActivate() override;
    void InternDeactivate() override;

private:
    qCZ4EntityCpntDynamicLightSettings const& m_roLightSettings;
};
