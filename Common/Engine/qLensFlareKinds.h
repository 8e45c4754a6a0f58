// The two kinds of lens flare: a halo (one camera-facing quad around the
// light, sized in world units) and an advanced flare (one screen quad placed
// along the line through the screen centre and the light). Each settings
// class makes its runtime, a lens quad rebuilt every frame.
#pragma once

#include "Common/Engine/qLensFlare.h"
#include "Common/Math/qRamp.h"

class qCHaloLensFlareSettings : public qILensFlareRsSettings
{
    qDECLARE_CLASS(qCHaloLensFlareSettings, qILensFlareRsSettings, 132508267)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCHaloLensFlareSettings();

    // Minor 3: from 1 the intensity ramp, from 2 the texture clamp, from 3
    // the angle ramp. The material and texture are loaded after a read.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the texture's file name
    qIMetaClass* GetRuntimeClass() const override;

    void SetSize(float a_f) { m_fSize = a_f; }
    void SetColor(qCColor const& a_c) { m_oColor = a_c; }
    float GetDynamicSize(float a_fIntensity, float a_fFacing) const;
    void _LoadResources();

    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTResourceRef<qCTexture> m_rrTexture;
    qCTResourcePtr<qCTexture> m_pTexture;
    qCColor m_oColor = qColors::White;
    float m_fSize = 1.0f;
    float m_fRotation = 0.0f;
    float m_fAspectRatio = 1.0f;
    qCVec2 m_v2TextureClamp{1.0f, 1.0f};
    qCVec3 m_v3WorldOffset{0.0f, 0.0f, 0.0f};
    qCFloatRamp m_oIntensityToRadius;
    qCFloatRamp m_oAngleToRadius;
};

class qCHaloLensFlareRuntime : public qILensFlareRsRuntime
{
    qDECLARE_CLASS(qCHaloLensFlareRuntime, qILensFlareRsRuntime, 132508356)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    void OnSettingsChanged() override;
    void BuildMesh(qSTriangleMesh& a_roMesh, qCMatrix4 const& a_mViewProj, qCCamera const& a_roCamera, float a_fAspect,
                   qCTResourcePtr<qCRenderTarget> const& a_rpDepth, bool a_bOcclusion) const override;
    qCHaloLensFlareSettings const* GetHalo() const { return static_cast<qCHaloLensFlareSettings const*>(m_pSettings); }
};

class qCAdvancedLensRenderQuadParam
{
    qDECLARE_CLASS(qCAdvancedLensRenderQuadParam, qCNullClass, 54231)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    qCAdvancedLensRenderQuadParam();
    qCAdvancedLensRenderQuadParam(qCAdvancedLensRenderQuadParam const&) = default;   // resources shared
    qCAdvancedLensRenderQuadParam& operator=(qCAdvancedLensRenderQuadParam const&) = default;

    static constexpr unsigned int c_uVersion = 5;
    // Versions 0 to 5; a later one fails. Angle maxima are clamped to
    // [0.01, pi] and sizes to [0, 100] as they are read.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
    // At most one quad; the last argument is not read.
    void BuildMesh(qSTriangleMesh& a_roMesh, qCMatrix4 const& a_mViewProj, qCCamera const& a_roCamera, float a_fAspect,
                   qSLensFlareEmissionParam const& a_roEmission, bool) const;
    void _LoadResources();

    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTResourceRef<qCTexture> m_rrTexture;
    qCTResourcePtr<qCTexture> m_pTexture;
    float m_fEmissionAngleMax = 3.1415927f;
    qCFloatRamp m_oEmissionAngleIntensity;
    float m_fIncidenceAngleMax = 3.1415927f;
    qCFloatRamp m_oIncidenceAngleIntensity;
    qCColor m_cColor = qColors::White;
    qCVec2 m_v2TextureClamp{1.0f, 1.0f};
    float m_fScreenHalfHeight = 0.2f;
    float m_fWidthHeightRatio = 1.0f;
    float m_fImageRotation = 0.0f;
    float m_fRotationOffset = 0.0f;
    float m_fDispersal = 1.0f;
};

class qCAdvancedLensFlareSettings : public qILensFlareRsSettings
{
    qDECLARE_CLASS(qCAdvancedLensFlareSettings, qILensFlareRsSettings, 79609646)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    qIMetaClass* GetRuntimeClass() const override;

    qCAdvancedLensRenderQuadParam m_oParam;
};

class qCAdvancedLensFlareRuntime : public qILensFlareRsRuntime
{
    qDECLARE_CLASS(qCAdvancedLensFlareRuntime, qILensFlareRsRuntime, 79609645)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    void OnSettingsChanged() override;
    void BuildMesh(qSTriangleMesh& a_roMesh, qCMatrix4 const& a_mViewProj, qCCamera const& a_roCamera, float a_fAspect,
                   qCTResourcePtr<qCRenderTarget> const& a_rpDepth, bool a_bOcclusion) const override;
    qCAdvancedLensFlareSettings const* GetAdvanced() const
    {
        return static_cast<qCAdvancedLensFlareSettings const*>(m_pSettings);
    }
};
