// The spot light object: a light object with its spot component "Spot",
// turned by the object's rotation. Main thread only.
#pragma once

#include "Common/Game/qBaseLightGo.h"
#include "Common/Game/qGoCptSpotLight.h"

class qCSpotLightGo : public qCBaseLightGo
{
    qDECLARE_CLASS(qCSpotLightGo, qCBaseLightGo, 27108416)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Spot light", 1.0
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr bool c_bRegisterAbstract = false;

    qCSpotLightGo();
    ~qCSpotLightGo() override;

    bool Serialize(qISerializer& a_roSerializer) override;   // as the omni object
    void OnGameRegister() override;                     // then the component at the initial transform
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_oLightCpt.GetTranslation(); }
    void SetPos(qCVec3 const& a_v) override { m_oLightCpt.SetTranslation(a_v); }
    qCQuaternion GetRot() const override { return m_oLightCpt.m_qOrientation; }
    void SetRot(qCQuaternion const& a_q) override { m_oLightCpt.SetOrientation(a_q); }

    void SetAngleMax(float a_f) { m_oLightCpt.SetAngleMax(a_f); }   // radians
    float GetAngleMax() const { return m_oLightCpt.GetAngleMax(); }
    void Sc_SetDistanceFalloff(float a_f) { m_oLightCpt.SetDistanceFalloff(a_f); }
    void Sc_SetDistance(float a_f) { m_oLightCpt.SetDistance(a_f); }
    void Sc_SetAngleMin(float a_fDegrees) { m_oLightCpt.SetAngleMin(a_fDegrees * 0.0174532924f); }
    void Sc_SetAngleMax(float a_fDegrees) { m_oLightCpt.SetAngleMax(a_fDegrees * 0.0174532924f); }

    qCGoCptSpotLight m_oLightCpt;
};
