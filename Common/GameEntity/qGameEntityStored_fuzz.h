// The entity library's stored-object fuzz target and its seed writer share
// this: a plain component kind whose settings store one number after the
// base part, as each kind appends its own fields.
#pragma once

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Serialization/qSerializer.h"

class qCStoredFuzzCpntSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCStoredFuzzCpntSettings, qIEntityCpntSettings, 920970)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    qIEntityCpnt* NewCpnt() const override;
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_iNumber, "")
               && a_roSerializer.Serialize(m_oValue, "");
    }

    int m_iNumber = 0;
    qCEntityCpntValuePicker m_oValue;
};

class qCStoredFuzzCpnt : public qIEntityCpnt
{
    qDECLARE_CLASS(qCStoredFuzzCpnt, qIEntityCpnt, 920971)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCStoredFuzzCpnt(qCStoredFuzzCpntSettings const& a_ro) : qIEntityCpnt(a_ro), m_roStored(a_ro) {}
    void Link() override
    {
        qIEntityCpnt::Link();
        m_oListener.Init(*m_pEntity, m_roStored.m_oValue);
    }
    void Unlink() override
    {
        m_oListener.Destroy();
        qIEntityCpnt::Unlink();
    }
    void InternActivate() override
    {
        ConnectToStepUpdate(m_roStored.m_iNumber & 0xFF);
        if (m_roStored.m_iNumber & 0x100)
            AutoDeactivate();
    }
    void InternDeactivate() override { DisconnectToStepUpdate(m_roStored.m_iNumber & 0xFF); }

    qCStoredFuzzCpntSettings const& m_roStored;
    qCEntityCpntValueListener m_oListener;
};

inline qIEntityCpnt* qCStoredFuzzCpntSettings::NewCpnt() const { return new qCStoredFuzzCpnt(*this); }
