// The basic animatic mesh's settings: the stored description of a light,
// self-contained animated model (geometry, two materials, a base scale and a
// low-performance shadow switch), embedded in the objects that show one. The
// settings only hold references and the resources they load while registered.
#pragma once

#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"

class qCBasicAnimaticMeshSettings : public qISerializable
{
    qDECLARE_CLASS(qCBasicAnimaticMeshSettings, qISerializable, 207501310)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 3;
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBasicAnimaticMeshSettings() = default;
    // The references, the scale and the flag; never the resources they hold.
    qCBasicAnimaticMeshSettings(qCBasicAnimaticMeshSettings const& a_ro);
    qCBasicAnimaticMeshSettings& operator=(qCBasicAnimaticMeshSettings const& a_ro);
    ~qCBasicAnimaticMeshSettings() override = default;

    // Geometry, material, extra material (minor >= 2), scale, no-shadow flag
    // (>= 3); always written whole at the current minor.
    bool Serialize(qISerializer& a_roSerializer) override;
    virtual void OnGameRegister();              // requests what the non-empty references name
    virtual void OnGameUnregister();            // extra material, material, geometry

    qCTResourceRef<qCGeometry> m_rrGeometry;
    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCTResourceRef<qCMaterial> m_rrExtraMaterial;   // an extra render setting over the first
    float m_fBaseScale = 1.0f;
    bool m_bNoShadowInLowPerf = false;
};
