// Player input brought into an entity. The key controller keeps one sibling
// active exactly while its key is held; the basic pad controller does the
// same for the pad's four face buttons and publishes both sticks as ground
// directions relative to the game's camera. Both read input in the pre-update.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputPad.h"

// Pairs settings, which hold the stored pickers and key, with components that hold the run-time
// state: key actions, sticks, sibling pointers and signals. NewCpnt makes the component, which
// keeps a reference to its settings, so the settings must outlive it. Link has to run before
// activation, as it fills the pointers and keys that the pre-update reads.
class qCEntityCpntKeyControllerSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntKeyControllerSettings, qIEntityCpntSettings, 267467142)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // The owner is set at construction, before Serialize can fill the picker.
    qCEntityCpntKeyControllerSettings() { m_oTargetCpnt.SetOwner(this); }

    bool Serialize(qISerializer& a_roSerializer) override;     // base, key, target
    qIEntityCpnt* NewCpnt() const override;
    // The same number as the component's c_iPreUpdatePriority but written separately, so changing
    // one leaves the other as it is.
    int GetPriority() const override { return 1000; }

    // The default is also the key that the basic pad controller gives its down button.
    uint32_t m_eKey = 94;                                       // a key of qSInputKey; others never press
    qCEntityCpntPicker m_oTargetCpnt;
};

class qCEntityCpntKeyController : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntKeyController, qIEntityCpnt, 267467139)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // Connecting and disconnecting both use this constant, so that the two calls name the same
    // priority.
    static constexpr int c_iPreUpdatePriority = 1000;

    explicit qCEntityCpntKeyController(qCEntityCpntKeyControllerSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roKeySettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    void PreUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    qCInputKeyAction m_oKeyAction;
    // Not owned: a sibling found by Link, null before it and after Unlink.
    qIEntityCpnt* m_pTargetCpnt = nullptr;

private:
    qCEntityCpntKeyControllerSettings const& m_roKeySettings;
};

// Stores targets only; the four keys are fixed in the component's Link and can't be set here.
class qCEntityCpntBasicPadControllerSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntBasicPadControllerSettings, qIEntityCpntSettings, 268064246)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntBasicPadControllerSettings();

    bool Serialize(qISerializer& a_roSerializer) override;     // base, down, right, left, up
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 1000; }

    // A picker may be left without a choice, as the test does for left; its button then drives
    // nothing.
    qCEntityCpntPicker m_oQuadDownCpnt;
    qCEntityCpntPicker m_oQuadRightCpnt;
    qCEntityCpntPicker m_oQuadLeftCpnt;
    qCEntityCpntPicker m_oQuadUpCpnt;
};

class qCEntityCpntBasicPadController : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntBasicPadController, qIEntityCpnt, 268066322)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // Pickers in other components name the stick by this number, as the pad steering in the test
    // does, so changing it would cut such links.
    static constexpr int c_iLeftStickValueId = 268064144;
    static constexpr int c_iRightStickValueId = 268064132;
    static constexpr int c_iPreUpdatePriority = 1000;
    static constexpr float c_fDeadZone = 0.1f;

    explicit qCEntityCpntBasicPadController(qCEntityCpntBasicPadControllerSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_oLeftStick(true, true), m_oRightStick(false, true), m_roPadSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void PreUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    qCInputVirtualStickState m_oLeftStick;
    qCInputVirtualStickState m_oRightStick;
    qCInputKeyAction m_aoButtons[4];                            // 94 to 97
    // Entry i is the sibling driven by m_aoButtons[i]; not owned.
    qIEntityCpnt* m_apCpnts[4] = {};
    // GrabValueSignal hands out this member's address, which is valid only as long as the
    // component lives.
    tEntityValueSignal m_oLeftStickSignal;
    tEntityValueSignal m_oRightStickSignal;

private:
    qCEntityCpntBasicPadControllerSettings const& m_roPadSettings;
};
