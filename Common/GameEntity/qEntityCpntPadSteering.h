// The pad-steering component: turns a stick direction into a steering vector
// of seek's form, (wanted ground velocity - current velocity) / wanted speed,
// the wanted speed blended from slow to fast by the stick's deflection.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntPadSteeringSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntPadSteeringSettings, qIEntityCpntSettings, 262108354)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntPadSteeringSettings();

    // Base, slow (>= 3), pad (>= 3), fast, [= 2: bool dropped], the three ratios (>= 3).
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 1000; }

    qCEntityCpntValuePicker m_oPadValuePicker;
    qCEntityCpntValuePicker m_oSlowSpeedValuePicker;
    qCEntityCpntValuePicker m_oFastSpeedValuePicker;
    float m_fPadRatio = 0.5f;                                   // stored only
    float m_fSlowPadRatio = 0.3f;
    float m_fFastPadRatio = 0.9f;
};

class qCEntityCpntPadSteering : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntPadSteering, qIEntityCpnt, 262108351)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iSteeringValueId = 265455012;
    static constexpr int c_iStepPriority = 1000;

    explicit qCEntityCpntPadSteering(qCEntityCpntPadSteeringSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roPadSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void StepUpdate(qSTime const& a_roTime) override;
    void InternActivate() override { ConnectToStepUpdate(c_iStepPriority); }
    void InternDeactivate() override { DisconnectToStepUpdate(c_iStepPriority); }
    // The steering for a stick p, speeds s and f, and a current velocity v.
    static qCVec3 ComputeSteering(qCEntityCpntPadSteeringSettings const& a_roSettings, qCVec3 const& a_vPad, float a_fSlow,
                                  float a_fFast, qCVec3 const& a_vVelocity);

    qCEntityCpntValueListener m_oPadListener;
    qCEntityCpntValueListener m_oSlowSpeedListener;
    qCEntityCpntValueListener m_oFastSpeedListener;
    tEntityValueSignal m_oSteeringSignal;

private:
    qCEntityCpntPadSteeringSettings const& m_roPadSettings;
};
