// The directional light component: an embedded directional light whose
// single shadow box starts at the owner's position. Main thread only.
#pragma once

#include "Common/Game/qGoCptLightBase.h"

class qCGoCptDirectionnalLight : public qCGoCptLightBase
{
    qDECLARE_CLASS(qCGoCptDirectionnalLight, qCGoCptLightBase, 23906462)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Directionnal light component", 1.2
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoCptDirectionnalLight() = default;
    qCGoCptDirectionnalLight(qCGoCptDirectionnalLight const&) = delete;
    qCGoCptDirectionnalLight& operator=(qCGoCptDirectionnalLight const&) = delete;

    // The base; the extent from minor 1; near then far from minor 2.
    bool Serialize(qISerializer& a_roSerializer) override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    qC3dLightBase& OnCreateLight() override;
    void OnDestroyLight(qC3dLightBase&) override {}

    void SetTranslation(qCVec3 const& a_v);
    void SetOrientation(qCQuaternion const& a_q);
    void SetShadowExtent(float a_f);
    void SetShadowNear(float a_f);
    void SetShadowFar(float a_f);

    qC3dDirectionalLight m_oLight;
    qCVec3 m_v3Translation{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qOrientation = qCQuaternion::Identity;
    float m_fShadowExtent = 100.0f;
    float m_fShadowNear = 1.0f;
    float m_fShadowFar = 250.0f;
};
