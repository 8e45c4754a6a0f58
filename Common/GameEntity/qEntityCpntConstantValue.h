// The constant value component: publishes the value fixed in its settings on
// each activation, under the id of that value's type. No update phase.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntConstantValueSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntConstantValueSettings, qIEntityCpntSettings, 265467094)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntConstantValueSettings() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // base, value
    qIEntityCpnt* NewCpnt() const override;
    // An editor's default for new settings only: the stored flag decides at run time.
    bool GetDefaultAutoActivate() const override { return true; }

    qCEntityValueUnion m_oValue;
};

class qCEntityCpntConstantValue : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntConstantValue, qIEntityCpnt, 265467099)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iFirstValueId = 265472356;          // plus the value's type index

    explicit qCEntityCpntConstantValue(qCEntityCpntConstantValueSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roConstantSettings(a_roSettings)
    {
    }

    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void InternActivate() override { m_oValueSignal.Call(m_roConstantSettings.m_oValue); }

    tEntityValueSignal m_oValueSignal;

private:
    qCEntityCpntConstantValueSettings const& m_roConstantSettings;
};
