// The attack-position computer: takes a target from its detector, keeps it
// until the target's positioning-node component deactivates, and publishes
// every fixed step where to stand to attack it, where it is, the direction to
// it, whether there is one, and whether the attacker is in range.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntGpn;
class qCEntityCpntGpnDetector;

class qCEntityCpntAttackPosComputerSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntAttackPosComputerSettings, qIEntityCpntSettings, 272380811)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntAttackPosComputerSettings();

    bool Serialize(qISerializer& a_roSerializer) override;     // base, detector, min, attack, max
    qIEntityCpnt* NewCpnt() const override;

    qCEntityCpntPicker m_oDetectorPicker;
    float m_fMinDistance = 0.0f;                                // all three from the target's edge
    float m_fAttackDistance = 1.0f;
    float m_fMaxDistance = 2.0f;
};

class qCEntityCpntAttackPosComputer : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntAttackPosComputer, qIEntityCpnt, 272380812)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iAttackPosValueId = 272381004;
    static constexpr int c_iTargetPosValueId = 272381005;
    static constexpr int c_iDirectionValueId = 272381006;
    static constexpr int c_iHasTargetValueId = 272381007;
    static constexpr int c_iInRangeValueId = 272381008;
    static constexpr int c_iStepPriority = 100;

    explicit qCEntityCpntAttackPosComputer(qCEntityCpntAttackPosComputerSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roAttackSettings(a_roSettings)
    {
    }
    ~qCEntityCpntAttackPosComputer() override;

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void StepUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    qCEntityCpntGpn* GetTarget() const { return m_pTarget; }

    tEntityValueSignal m_oAttackPosSignal;
    tEntityValueSignal m_oTargetPosSignal;
    tEntityValueSignal m_oDirectionSignal;
    tEntityValueSignal m_oHasTargetSignal;
    tEntityValueSignal m_oInRangeSignal;
    qCEntityCpntGpnDetector* m_pDetector = nullptr;
    qCEntityCpntGpn* m_pTarget = nullptr;

private:
    void _UpdateTargetPos();
    qCEntityCpntGpn* _DetectTarget();
    void _SetCurrentTarget(qCEntityCpntGpn* a_pTarget);
    void _OnTargetGpnCpntDeactivated(qIEntityCpnt& a_roCpnt);
    // Target, radius and edge distance u from the entity; false without a target.
    bool _ComputeTargetGeometry(qCVec3& a_rvTarget, float& a_rfRadius, qCVec3& a_rvDirection, float& a_rfEdge) const;

    qCEntityCpntAttackPosComputerSettings const& m_roAttackSettings;
};
