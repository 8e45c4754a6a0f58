// The state component: one activation turns into switching lists of sibling
// components on and off, and its deactivation into two exit lists. It does
// no work in any update phase and publishes only its activity.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntStateSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntStateSettings, qIEntityCpntSettings, 260095302)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntStateSettings() = default;

    // Base, one-shot, then the lists: activate, deactivate, at start, after
    // start, on exit, deactivate on exit.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 990; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override { qIEntityCpntSettings::OnGameUnregister(a_roSettings); }

    void RegisterCpntLinkers(qCTVector<qCEntityCpntPicker>& a_rvPickers);     // owner of each picker

    bool m_bOneShot = false;
    qCTVector<qCEntityCpntPicker> m_vCpntsToActivate;
    qCTVector<qCEntityCpntPicker> m_vCpntsToDeactivate;
    qCTVector<qCEntityCpntPicker> m_vCpntsToActivateAtStart;
    qCTVector<qCEntityCpntPicker> m_vCpntsToActivateAfterStart;
    qCTVector<qCEntityCpntPicker> m_vCpntsToActivateOnExit;
    qCTVector<qCEntityCpntPicker> m_vCpntsToDeactivateOnExit;
};

class qCEntityCpntState : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntState, qIEntityCpnt, 260095307)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntState(qCEntityCpntStateSettings const& a_roSettings) : qIEntityCpnt(a_roSettings), m_roStateSettings(a_roSettings) {}

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override;

    // The pickers' components on this entity, null results left out.
    void FindCpnts(qCTVector<qIEntityCpnt*>& a_rvOut, qCTVector<qCEntityCpntPicker> const& a_rvPickers);
    static void ActivateCpnts(qCTVector<qIEntityCpnt*>& a_rvCpnts);
    static void DeactivateCpnts(qCTVector<qIEntityCpnt*>& a_rvCpnts);

    qCTVector<qIEntityCpnt*> m_vpCpntsToActivate;
    qCTVector<qIEntityCpnt*> m_vpCpntsToDeactivate;
    qCTVector<qIEntityCpnt*> m_vpCpntsToActivateAtStart;
    qCTVector<qIEntityCpnt*> m_vpCpntsToActivateAfterStart;
    qCTVector<qIEntityCpnt*> m_vpCpntsToActivateOnExit;
    qCTVector<qIEntityCpnt*> m_vpCpntsToDeactivateOnExit;

private:
    qCEntityCpntStateSettings const& m_roStateSettings;
};
