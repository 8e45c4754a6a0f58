// The script objects' fuzz target and its seed writer share this: a holder
// game object whose signal holds global script calls and which owns a reader
// of a float, resolving "Global" to a global script object and its own name
// to itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/Engine/qGoReader.h"
#include "Common/Game/qExternalValuesGo.h"
#include "Common/Game/qRampLineTestGo.h"
#include "Common/Game/qRVOTestGo.h"
#include "Common/Game/qGpnSteeringTestGo.h"
#include "Common/Game/qScriptParameter.h"
#include "Common/Game/qServiceTestGo.h"
#include "Common/ScriptGame/qGlobalScriptGo.h"

class qCScriptGameDataGo : public qCGameObject
{
    qDECLARE_CLASS(qCScriptGameDataGo, qCGameObject, 921500)
    static void StaticConstructor(qCMetaClass&) {}

public:
    qCScriptGameDataGo() : m_oSignal(*this) { m_oReader.Initialize(*this, *qTGetMetaType<float>()); }
    ~qCScriptGameDataGo() override { m_oReader.Terminate(); }
    unsigned int GetClassId() const override { return c_uClassId; }

    // The object, the signal, then the reader.
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qCGameObject::Serialize(a_roSerializer) && m_oSignal.Serialize(a_roSerializer, "")
            && m_oReader.Serialize(a_roSerializer, "");
    }
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        if (a_rsName.Equals("Global"_qs))
            return m_pGlobal;
        return a_rsName.Equals(GetGoName()) ? const_cast<qCScriptGameDataGo*>(this) : nullptr;
    }

    qCGameCallSignal m_oSignal;
    qCGoReader m_oReader;
    qCGlobalScriptGo* m_pGlobal = nullptr;          // not owned
};
