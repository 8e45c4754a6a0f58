// The directional light object: a light object with its directional component
// "Directional", turned by the object's rotation. Main thread only.
#pragma once

#include "Common/Game/qBaseLightGo.h"
#include "Common/Game/qGoCptDirectionnalLight.h"

class qCDirectionnalLightGo : public qCBaseLightGo
{
    qDECLARE_CLASS(qCDirectionnalLightGo, qCBaseLightGo, 27108432)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Directional light", 1.0
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr bool c_bRegisterAbstract = false;

    qCDirectionnalLightGo();
    ~qCDirectionnalLightGo() override;

    bool Serialize(qISerializer& a_roSerializer) override;   // as the omni object
    void OnGameRegister() override;                     // then the component at the initial transform
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_oLightCpt.m_v3Translation; }
    void SetPos(qCVec3 const& a_v) override { m_oLightCpt.SetTranslation(a_v); }
    qCQuaternion GetRot() const override { return m_oLightCpt.m_qOrientation; }
    void SetRot(qCQuaternion const& a_q) override { m_oLightCpt.SetOrientation(a_q); }

    void Sc_SetShadowNear(float a_f) { m_oLightCpt.SetShadowNear(a_f); }
    void Sc_SetShadowFar(float a_f) { m_oLightCpt.SetShadowFar(a_f); }

    qCGoCptDirectionnalLight m_oLightCpt;
};
