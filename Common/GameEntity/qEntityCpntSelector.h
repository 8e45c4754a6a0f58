// The selector component: runs at most one entry's component at a time, the
// first entry whose condition holds (earlier entries take precedence, a
// non-interruptible current entry stays). Choices after a condition change
// or the end of the running component are made one message dispatch later,
// never inside a notification. No update phase.
#pragma once

#include "Common/Engine/qMessenger.h"
#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntSelectorSettings;

class qCEntityCpntSelectorEntrySettings : public qISerializable
{
    qDECLARE_CLASS(qCEntityCpntSelectorEntrySettings, qISerializable, 272384459)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntSelectorEntrySettings() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // component, condition, interruptible
    void OnGameRegister();                                      // pickers owned by the owner, when set
    void Init(qCEntityCpntSelectorSettings& a_roSettings);      // pickers owned by these settings

    qIEntityCpntSettings* m_pOwner = nullptr;                   // not stored
    qCEntityCpntPicker m_oCpnt;
    qCEntityCpntValuePicker m_oCondition;
    bool m_bInterruptible = false;
};

class qCEntityCpntSelectorSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntSelectorSettings, qIEntityCpntSettings, 272384464)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntSelectorSettings() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // base, entries
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 990; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override { qIEntityCpntSettings::OnGameUnregister(a_roSettings); }

    qCTVector<qCEntityCpntSelectorEntrySettings> m_vEntries;   // in precedence order
};

class qCEntityCpntSelectorEntry
{
public:
    qCEntityCpntSelectorEntry() = default;
    qCEntityCpntSelectorEntry(qCEntityCpntSelectorEntry const&) = delete;
    virtual ~qCEntityCpntSelectorEntry() = default;

    qCEntityCpntSelectorEntrySettings const* m_pSettings = nullptr;
    qIEntityCpnt* m_pCpnt = nullptr;                            // not owned
    qCEntityCpntValueListener m_oListener;
};

class qCEntityCpntSelector : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntSelector, qIEntityCpnt, 272384467)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntSelector(qCEntityCpntSelectorSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roSelectorSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override;

    qCEntityCpntSelectorEntry* GetCurrentEntry() const { return m_pCurrentEntry; }

    qCMessageRelay m_oRelay;
    // Sized once before any listener connects: sources call them by address.
    qCTVector<qCEntityCpntSelectorEntry> m_vEntries;
    qCEntityCpntSelectorEntry* m_pCurrentEntry = nullptr;

private:
    qCEntityCpntSelectorEntry* _GetBestEntry();
    void _SetCurrentEntry(qCEntityCpntSelectorEntry* a_pEntry);
    void _OnTestSuccessValueChange(qCEntityValueUnion const&) { _PostEvaluation(); }
    void _OnEvaluateMsg(qCNativeUnion const&) { _SetCurrentEntry(_GetBestEntry()); }
    void _OnEntryDeactivation(qIEntityCpnt& a_roCpnt);
    void _PostEvaluation();
    qCMessenger* _GetMessenger() const;

    qCEntityCpntSelectorSettings const& m_roSelectorSettings;
    // The entry whose component the selector is switching on: one that ends
    // inside that call (a one-shot kind) is not chosen again at once, as the
    // messenger delivers what is posted during its dispatch in that dispatch.
    qCEntityCpntSelectorEntry* m_pActivatingEntry = nullptr;
};
