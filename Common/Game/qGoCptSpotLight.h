// The spot light component: an embedded cone light; its distance never falls
// below its falloff and the falloff stays within [0, distance]. The render
// node is invisible outside creation and destruction. Main thread only.
#pragma once

#include "Common/Game/qGoCptLightBase.h"

class qCGoCptSpotLight : public qCGoCptLightBase
{
    qDECLARE_CLASS(qCGoCptSpotLight, qCGoCptLightBase, 22083622)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Spot light component", 1.3
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoCptSpotLight();
    qCGoCptSpotLight(qCGoCptSpotLight const&) = delete;
    qCGoCptSpotLight& operator=(qCGoCptSpotLight const&) = delete;

    // The base; the angles; the distances from minor 3 (older: the distance
    // pair); a vector dropped at minors 0 to 2; the two shadow flags (1, 2).
    bool Serialize(qISerializer& a_roSerializer) override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    qC3dLightBase& OnCreateLight() override;
    void OnDestroyLight(qC3dLightBase& a_roLight) override;   // the node invisible again

    qCVec3 GetTranslation() const { return m_v3Translation; }
    void SetTranslation(qCVec3 const& a_v);
    void SetOrientation(qCQuaternion const& a_q);
    float GetDistance() const { return m_fDistance; }
    void SetDistance(float a_f);                        // at least the falloff (a NaN taken as is)
    float GetDistanceFalloff() const { return m_fDistanceFalloff; }
    void SetDistanceFalloff(float a_f);                 // 0 unless above 0; at most the distance
    float GetAngleMax() const { return m_fAngleMax; }
    void SetAngleMax(float a_f);                        // radians, not clamped here
    void SetAngleMin(float) {}                          // the inner angle is stored only
    bool GetShadowOnly() const { return m_bShadowOnly; }
    void SetShadowOnly(bool a_b);
    bool GetShadowAfterAllLights() const { return m_bShadowAfterAllLights; }
    void SetShadowAfterAllLights(bool a_b);

    float m_fDistance = 10.0f;
    float m_fDistanceFalloff = 0.0f;
    float m_fAngleMin = 0.19634955f;
    float m_fAngleMax = 0.39269909f;
    bool m_bShadowOnly = false;
    bool m_bShadowAfterAllLights = false;
    qC3dSpotLight m_oLight;
    qCQuaternion m_qOrientation = qCQuaternion::Identity;
    qCVec3 m_v3Translation{0.0f, 0.0f, 0.0f};

private:
    void _UpdateDistances();
    void _UpdateShadowMode();
};
