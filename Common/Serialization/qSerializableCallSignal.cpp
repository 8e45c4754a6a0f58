// Call objects and the signals that own, order, fire and store them.
#include "Common/Serialization/qSerializableCallSignal.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qISerializableCall0);
qIMPLEMENT_CLASS(qCSerializableCallSignal0);

void qISerializableCall0::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 1 is what tells Serialize that the enable flag is stored; the two must change
    // together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // Measured on a concrete call: the class itself is abstract.
    struct qSLayout : qISerializableCall0
    {
        void Call() override {}
    };
    qSLayout const oSample;
    // The cast makes the distance count from the start of the call class itself, as the attribute
    // is registered on that class.
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_bEnable)
                                                             - reinterpret_cast<char const*>(static_cast<qISerializableCall0 const*>(&oSample)));
    qTRegisterAttribute<bool>(a_roMetaClass, 5234, "m_bEnable"_qs, uOffset);
}

bool qISerializableCall0::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // A call stored with minor 0 has no flag in the file, so nothing is read and m_bEnable keeps
    // the value it had. Saving always writes the flag.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
        return true;
    return a_roSerializer.Serialize(m_bEnable, "Enable");
}

// ------------------------------------------------------------------ signal

void qCSerializableCallSignal0::Call()
{
    // The length is read again on each pass, so a call appended while firing is still fired in the
    // same round.
    for (unsigned int u = 0; u < m_vpCalls.GetLength(); ++u)
        m_vpCalls[u]->Call();
}

qISerializableCall0* qCSerializableCallSignal0::CreateCall(qIMetaClass const& a_roCallClass)
{
    qIMetaClass const* const pCallClass = qCTRegisterClass<qISerializableCall0>::ms_pMetaClass;
    // The cast below is unchecked, so classes of another kind must be turned away first.
    if (!a_roCallClass.IsKindOf(*pCallClass))
        return nullptr;
    qISerializableCall0* const pCall = static_cast<qISerializableCall0*>(qISerializer::_CreateTableObject(&a_roCallClass));
    if (pCall)
        AddCall(*pCall, true);
    return pCall;
}

void qCSerializableCallSignal0::AddCall(qISerializableCall0& a_roCall, bool a_bCreated)
{
    // The call is listed before anyone is told, so both hooks already find it in the signal. The
    // call hears of it first, then the signal.
    m_vpCalls.AddParam(&a_roCall);
    a_roCall._AddedToSignal(*this);
    AddedCall(a_roCall, a_bCreated);
}

bool qCSerializableCallSignal0::CloneCall(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpCalls.GetLength())
        return false;
    qISerializable* pClone = nullptr;
    // A clone that reports success but gives no object is a failure too, since a null must not
    // enter the list.
    if (!qISerializable::CloneObject(*m_vpCalls[a_uIndex], pClone) || !pClone)
        return false;
    qISerializableCall0* const pCall = static_cast<qISerializableCall0*>(pClone);
    *m_vpCalls.Insert(a_uIndex + 1) = pCall;
    // Told in the same order as in AddCall, with false because the call is a copy rather than
    // newly created.
    pCall->_AddedToSignal(*this);
    AddedCall(*pCall, false);
    return true;
}

qISerializableCall0* qCSerializableCallSignal0::_RemoveCall(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpCalls.GetLength())
        return nullptr;
    qISerializableCall0* const pCall = m_vpCalls[a_uIndex];
    // The reverse of adding: the signal's hook first, then the call, and both run while the call
    // still sits at its index.
    RemovingCall(*pCall);
    pCall->_RemovingFromSignal(*this);
    m_vpCalls.Remove(a_uIndex);
    return pCall;
}

void qCSerializableCallSignal0::DestroyCall(unsigned int a_uIndex)
{
    // Taken out of the list before it is destroyed, so the hooks see a live call and the list
    // keeps no dangling pointer.
    if (qISerializableCall0* const pCall = _RemoveCall(a_uIndex))
        pCall->GetMetaClass()->DestroyObject(pCall);
}

void qCSerializableCallSignal0::Clear()
{
    // Going from the end, no remaining call changes its index.
    while (m_vpCalls.GetLength())
        DestroyCall(m_vpCalls.GetLength() - 1);
}

void qCSerializableCallSignal0::PostLoad()
{
    // Loading fills the list without telling anyone; this gives the notifications later, when the
    // calls hold their loaded values.
    for (unsigned int u = 0; u < m_vpCalls.GetLength(); ++u)
    {
        m_vpCalls[u]->_AddedToSignal(*this);
        AddedCall(*m_vpCalls[u], false);
    }
}

bool qCSerializableCallSignal0::Serialize(qISerializer& a_roSerializer, char const*)
{
    return _SerializeCalls(a_roSerializer, false);
}

bool qCSerializableCallSignal0::_SerializeCalls(qISerializer& a_roSerializer, bool a_bAdopt)
{
    unsigned int uVersion = 1;
    bool const bSaving = a_roSerializer.IsSaving();
    // Format 1.7 and older stored no version word.
    if (bSaving || a_roSerializer.IsFileVersionAtLeast(8))
    {
        if (!a_roSerializer.Serialize(uVersion, "Version"))
            return false;
    }
    else
        uVersion = 0;
    if (bSaving)
        return qSTSerialize<qCTVector<qISerializableCall0*>>::Serialize(a_roSerializer, m_vpCalls, "Calls");
    // Reached only when loading, and after the version word was read: if that read fails, the
    // calls held before stay.
    Clear();
    if (a_bAdopt)
    {
        if (qTLoadOwnedVector(a_roSerializer, m_vpCalls))
            return true;
        Clear();                            // the adopted calls are the signal's to destroy
        return false;
    }
    // Without adoption the calls are objects of the file, so on failure they are not destroyed
    // here.
    if (!qSTSerialize<qCTVector<qISerializableCall0*>>::Serialize(a_roSerializer, m_vpCalls, "Calls"))
        return false;
    // The signal destroys its calls: each must be there once.
    for (unsigned int u = 0; u < m_vpCalls.GetLength(); ++u)
        for (unsigned int v = 0; v <= u; ++v)
            if (!m_vpCalls[u] || (v < u && m_vpCalls[v] == m_vpCalls[u]))
                return false;
    // Each call was tested for null and against those before it. The inner loop runs up to u
    // itself so that the null test also covers the first call, which has none before it.
    return true;
}
