// The game call component: each activation queues the game calls of its
// settings in the scene's call schedule, with the game object that owns the
// entity settings as caller, then deactivates itself. The calls run later,
// from the scene's call step, even when the entity is gone by then; they are
// dropped when the settings unregister. No update phase.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntGameCallSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntGameCallSettings, qIEntityCpntSettings, 260119399)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntGameCallSettings() : m_oGameCalls(*this) {}

    // Base, [minor 0: a picker, dropped], the calls, [minor 0: a second call list, dropped].
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 980; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;     // the calls join the owner's scene
    void OnPostGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;   // pending calls dropped
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qCEntitySettings const& a_roSettings) const override;

    qCGameCallSignal m_oGameCalls;
};

class qCEntityCpntGameCall : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntGameCall, qIEntityCpnt, 260119401)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntGameCall(qCEntityCpntGameCallSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roCallSettings(a_roSettings)
    {
    }

    void Link() override { qIEntityCpnt::Link(); }
    void Unlink() override { qIEntityCpnt::Unlink(); }
    void InternActivate() override;
    void InternDeactivate() override {}

private:
    qCEntityCpntGameCallSettings const& m_roCallSettings;
};
