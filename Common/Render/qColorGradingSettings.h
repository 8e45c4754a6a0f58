// Colour grading: a settings class without a bloc that owns a colour look-up
// texture. Blending mixes the work textures pixel by pixel on the processor;
// the game's pipeline binds the work texture for its final colour pass.
#pragma once

#include "Common/Render/qRenderPipelineSettings.h"
#include "Common/Render/qTexture.h"

class qCColorGradingSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCColorGradingSettings, qIRenderPipelineSettings, 259146714)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, minor 0
    unsigned int GetClassId() const override { return c_uClassId; }

    qCColorGradingSettings() { ResetToDefault(); }

    // The base, then the look-up texture's reference (the only value stored).
    bool Serialize(qISerializer& a_roSerializer) override;
    // The referenced texture, when its file loads, becomes the work texture.
    void OnGameRegister() override;
    void OnGameUnregister() override;
    // A copy of the default look-up texture, when that is loaded; else nothing.
    void ResetToDefault() override;
    // Each pixel of the work texture moves towards the other's. Without a work
    // texture (or pixels) on either side nothing changes; a work texture of
    // another size takes the other's size and pixels.
    void LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio) override;

    static void LoadDefaultColorGradingTexture();
    static void UnloadDefaultColorGradingTexture();
    static qCTResourcePtr<qCTexture> const& GetDefaultColorGradingTexture();
    static qCRscRequest const c_ColorGradingRscRequest;   // 5

    qCTResourceRef<qCTexture> m_rrTexture;
    qCTResourcePtr<qCTexture> m_pWorkTexture;
};
