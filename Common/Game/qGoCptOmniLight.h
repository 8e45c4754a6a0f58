// The omni light component: an embedded point light whose attenuation range
// is the radius minus and plus the falloff (no clamping), placed at the
// owner's position plus a world offset. Main thread only.
#pragma once

#include "Common/Game/qGoCptLightBase.h"

class qCGoCptOmniLight : public qCGoCptLightBase
{
    qDECLARE_CLASS(qCGoCptOmniLight, qCGoCptLightBase, 4277193)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Omni light component", 1.2
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoCptOmniLight() = default;
    qCGoCptOmniLight(qCGoCptOmniLight const&) = delete;
    qCGoCptOmniLight& operator=(qCGoCptOmniLight const&) = delete;

    // The base; the radius and falloff from minor 2 (older data: the distance
    // pair turned into centre and half width); the offset from minor 1.
    bool Serialize(qISerializer& a_roSerializer) override;
    // A stored "qCGoCptLight" is this class.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    bool GetShadowCastAvailable() const override { return true; }
    qC3dLightBase& OnCreateLight() override;
    void OnDestroyLight(qC3dLightBase&) override {}

    qCVec3 GetTranslation() const { return m_v3Translation; }
    void SetTranslation(qCVec3 const& a_v);             // the light at v plus the offset
    qCVec3 GetPosOffset() const { return m_v3PosOffset; }
    void SetPosOffset(qCVec3 const& a_v);               // then placed again at the owner's initial position
    float GetRadius() const { return m_fRadius; }
    void SetRadius(float a_f);
    float GetFalloff() const { return m_fFalloff; }
    void SetFalloff(float a_f);

    qC3dOmniLight m_oLight;
    qCVec3 m_v3Translation{0.0f, 0.0f, 0.0f};
    qCVec3 m_v3PosOffset{0.0f, 0.0f, 0.0f};
    float m_fRadius = 5.0f;
    float m_fFalloff = 0.0f;

private:
    void _UpdateDistances();
};
