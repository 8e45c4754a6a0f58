// The omni light object: a light object with its omni component "Omni". An
// omni light has no rotation: the rotation setters are ignored. Main thread only.
#pragma once

#include "Common/Game/qBaseLightGo.h"
#include "Common/Game/qGoCptOmniLight.h"

class qCOmniLightGo : public qCBaseLightGo
{
    qDECLARE_CLASS(qCOmniLightGo, qCBaseLightGo, 27108298)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Omni light", 1.0
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr bool c_bRegisterAbstract = false;

    qCOmniLightGo();
    ~qCOmniLightGo() override;

    // The light object, then the component under the initial-transform flag.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                     // then the component at the initial position
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override { m_qInitialRot = a_q; }
    qCVec3 GetPos() const override { return m_oLightCpt.GetTranslation(); }
    void SetPos(qCVec3 const& a_v) override { m_oLightCpt.SetTranslation(a_v); }
    qCQuaternion GetRot() const override { return qCQuaternion::Identity; }
    void SetRot(qCQuaternion const&) override {}
    qCAxisFreedom GetRotFreedom() const override { return qCAxisFreedom::None; }

    void Sc_SetFalloff(float a_f) { m_oLightCpt.SetFalloff(a_f); }
    void Sc_SetRadius(float a_f) { m_oLightCpt.SetRadius(a_f); }

    qCGoCptOmniLight m_oLightCpt;
};
