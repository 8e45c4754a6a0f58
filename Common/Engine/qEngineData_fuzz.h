// The engine library's object-file fuzz target and its seed writer share this:
// a game-object kind with every component kind (members and one heap
// component), a call signal and a probe, whose owner side resolves its own
// name to itself and "Other" to an object of another kind, so stored sync
// names reach both refusals and delegates reach methods of both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/Engine/qGameCallKinds.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameProbe.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Engine/qLocalSentenceGoCpt.h"
#include "Common/Serialization/qSerializer.h"

class qCEngineDataOtherGo : public qCGameObject
{
    qDECLARE_CLASS(qCEngineDataOtherGo, qCGameObject, 920402)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCEngineDataGo : public qCGameObject
{
    qDECLARE_CLASS(qCEngineDataGo, qCGameObject, 920401)
    // Methods stored tests and delegates can name.
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        qTRegisterMethod(a_roMetaClass, &qCEngineDataGo::Sc_IsOpen, 920403, "Sc_IsOpen"_qs);
        qTRegisterMethod(a_roMetaClass, &qCEngineDataGo::Sc_GetFlags, 920404, "Sc_GetFlags"_qs);
    }
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEngineDataGo() : m_oSignal(*this), m_oProbe(*this)
    {
        AddExistingComponent(m_oPlain, "Plain"_qs);
        AddExistingComponent(m_oTransformed, "Transformed"_qs);
        AddExistingComponent(m_oSentence, "Sentence"_qs);
    }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qCGameObject::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oPlain, "")
            && a_roSerializer.Serialize(m_oTransformed, "") && a_roSerializer.Serialize(m_oSentence, "")
            && SerializeOwnedComponent(a_roSerializer, m_pHeap, "Heap"_qs) && m_oSignal.Serialize(a_roSerializer, "")
            && a_roSerializer.Serialize(m_oProbe, "");
    }
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        static qCEngineDataOtherGo s_oOther;
        if (a_rsName.Equals("Other"_qs))
            return &s_oOther;
        return a_rsName.Equals(GetGoName()) ? const_cast<qCEngineDataGo*>(this) : nullptr;
    }

    bool Sc_IsOpen() const { return IsVisible(); }
    unsigned int Sc_GetFlags() const { return GetGameFlags(); }

    qCGoComponent m_oPlain;
    qITransformedGoCpt m_oTransformed;
    qCLocalSentenceGoCpt m_oSentence;
    qCGoComponent* m_pHeap = nullptr;
    qCGameCallSignal m_oSignal;
    qCGameProbe m_oProbe;
};
