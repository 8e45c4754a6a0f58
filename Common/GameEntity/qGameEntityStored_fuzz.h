// The entity library's stored-object fuzz target and its seed writer share
// this: a plain component kind whose settings store one number after the
// base part, as each kind appends its own fields.
#pragma once

#include <string>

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

// A text object file rewritten as the component settings base of an older
// minor wrote it: every object block opened by a_sOpen ("=C<n>\n{\n" of the
// kind's class) gets the dropped bools after its auto flag (one below minor
// 3, two below minor 2) and loses its editor text at minor 0; the class line
// of the base tells the minor.
inline std::string qEntityStoredOlderBase(std::string a_s, std::string const& a_sOpen, unsigned int a_uMinor)
{
    std::string const sBase = "qIEntityCpntSettings[207651625](1.3)";
    std::size_t const uClass = a_s.find(sBase);
    if (uClass != std::string::npos)
        a_s.replace(uClass, sBase.size(), "qIEntityCpntSettings[207651625](1." + std::to_string(a_uMinor) + ")");
    auto const fLineEnd = [&a_s](std::size_t a_u, int a_iLines) {
        for (int i = 0; i < a_iLines && a_u != std::string::npos; ++i)
            a_u = a_s.find('\n', a_u) + 1;
        return a_u;
    };
    for (std::size_t u = a_s.find(a_sOpen); u != std::string::npos; u = a_s.find(a_sOpen, u + 1))
    {
        std::size_t const uAfterAuto = fLineEnd(u + a_sOpen.size(), 3);        // id, enabled, auto
        std::string const sDropped = a_uMinor <= 1 ? "b|=0\nb|=0\n" : (a_uMinor == 2 ? "b|=0\n" : "");
        a_s.insert(uAfterAuto, sDropped);
        if (a_uMinor == 0)
        {
            std::size_t const uText = fLineEnd(uAfterAuto + sDropped.size(), 2);   // savable, editor flag
            a_s.erase(uText, fLineEnd(uText, 1) - uText);
        }
    }
    return a_s;
}
