// The stored form of the shadow tablet: the flat geometry drawn on the ground
// under an entity (or one of its bones), its material and colour, and how it
// grows and fades between a lowest and a highest height above the ground.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qVec3.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Resource/qResource.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntShadowTabletSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntShadowTabletSettings, qIEntityCpntSettings, 264936312)

public:
    static constexpr unsigned int c_uMinor = 8;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.8
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntShadowTabletSettings() = default;
    qCZ4EntityCpntShadowTabletSettings(qCZ4EntityCpntShadowTabletSettings const&) = default;
    qCZ4EntityCpntShadowTabletSettings& operator=(qCZ4EntityCpntShadowTabletSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the fields below, each read from its minor on.
    bool Serialize(qISerializer& a_roSerializer) override;

    // Where a height h above the ground lies between the lowest and the
    // highest height, in [0, 1]. With both heights equal: 0 at or below
    // them, 1 above (never 0/0).
    float ComputeHeightFactor(float a_fHeight) const;
    float GetOpacityFactor(float a_fFactor) const { return m_fOpacityAtLowest * (1.0f - a_fFactor) + m_fOpacityAtHighest * a_fFactor; }
    float GetScaleFactor(float a_fFactor) const { return m_fScaleAtLowest * (1.0f - a_fFactor) + m_fScaleAtHighest * a_fFactor; }

    // The editor's: a setter drops both resources held, takes the reference,
    // then requests and holds both again (an empty reference holds nothing).
    qCTResourceRef<qCGeometry> const& Ui_GetGeometryRef() const { return m_rrGeometry; }
    void Ui_SetGeometryRef(qCTResourceRef<qCGeometry> const& a_rrGeometry);
    qCTResourceRef<qCMaterial> const& Ui_GetMaterialRef() const { return m_rrMaterial; }
    void Ui_SetMaterialRef(qCTResourceRef<qCMaterial> const& a_rrMaterial);
    qCGeometry const* GetEditorGeometry() const { return m_pEditorGeometry.Get(); }
    qCMaterial const* GetEditorMaterial() const { return m_pEditorMaterial.Get(); }

    qCTResourceRef<qCGeometry> m_rrGeometry;          // minor 2
    qCTResourceRef<qCMaterial> m_rrMaterial;          // minor 1
    qCVec3 m_vSize = qCVec3(1.0f, 1.0f, 1.0f);        // minor 7; the scale before the height factor
    qCVec3 m_vOffset = qCVec3(0.0f, 0.0f, 0.0f);      // minor 8; from the bone; its y over the ground always
    qCColor m_cColor = qCColor(0.0f, 0.0f, 0.0f, 1.0f);   // minor 4
    qCTString<char> m_sColorParamName = "u_objectColor"_qs;   // minor 4; empty: no colour sent
    float m_fLowestHeight = 0.0f;                     // minor 3
    float m_fHighestHeight = 3.0f;                    // minor 3
    float m_fOpacityAtLowest = 1.0f;                  // minor 3
    float m_fOpacityAtHighest = 1.0f;                 // minor 3
    float m_fScaleAtLowest = 1.0f;                    // minor 1
    float m_fScaleAtHighest = 1.0f;                   // minor 3
    qCTString<char> m_sBoneName;                      // minor 6; empty: the entity's position

private:
    void _RequestEditorResources();

    qCTResourcePtr<qCGeometry> m_pEditorGeometry;     // held for the editor
    qCTResourcePtr<qCMaterial> m_pEditorMaterial;
};
