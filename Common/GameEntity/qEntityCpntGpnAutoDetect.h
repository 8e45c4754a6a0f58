// Positioning-node auto detect: turns a detector of its entity into a
// continuous sensor. Every fixed step while active it asks the detector for
// its nodes, publishes how many (Int) and whether any (Bool), and switches
// other components when detection starts or stops. Main thread only.
#pragma once

#include "Common/GameEntity/qEntityCpntGpnDetector.h"

class qCEntityCpntGpnAutoDetectSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntGpnAutoDetectSettings, qIEntityCpntSettings, 271608801)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntGpnAutoDetectSettings();

    bool Serialize(qISerializer& a_roSerializer) override;     // on change, while detected, detector (>= 1)
    qIEntityCpnt* NewCpnt() const override;

    qCEntityCpntPicker m_oDetectorPicker;
    qCEntityCpntPicker m_oOnChangePicker;
    qCEntityCpntPicker m_oWhileDetectedPicker;
};

class qCEntityCpntGpnAutoDetect : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntGpnAutoDetect, qIEntityCpnt, 271608807)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iStepPriority = 50;
    static constexpr unsigned int c_uDetectedValueId = 265455237;   // Bool
    static constexpr unsigned int c_uCountValueId = 265455238;      // Int

    explicit qCEntityCpntGpnAutoDetect(qCEntityCpntGpnAutoDetectSettings const& a_roSettings);

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void StepUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    qCTCallSignal1<bool, void> m_oDetectedChangeSignal;
    qCTCallSignal2<qCTVector<qCGlobalPositioningNode const*>&, qSTime const&, void> m_oDetectedsSignal;
    unsigned int m_uDetectedCount = 0;
    tEntityValueSignal m_oCountValueSignal;
    tEntityValueSignal m_oDetectedValueSignal;
    qCEntityCpntGpnDetector* m_pDetector = nullptr;
    qIEntityCpnt* m_pWhileDetectedCpnt = nullptr;
    qIEntityCpnt* m_pOnChangeCpnt = nullptr;

private:
    void _PublishNone();                                // Int 0, then Bool false
    qCEntityCpntGpnAutoDetectSettings const& m_roAutoSettings;
    bool m_bStepJoined = false;
    qCTVector<qCGlobalPositioningNode const*> m_vDetecteds;   // kept from step to step
};
