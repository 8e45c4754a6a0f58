// Serializable call signals: an ordered list of reflected call objects, saved
// with its owner and fired first to last. Calls are created, cloned and
// destroyed only through their signal, which tells them and its own hooks.
#pragma once

#include "Common/Serialization/qSerializable.h"

class qCSerializableCallSignal0;

class qISerializableCall0 : public qISerializable
{
    qDECLARE_CLASS(qISerializableCall0, qISerializable, 8230)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // "Enable" arrived in minor 1.
    bool Serialize(qISerializer& a_roSerializer) override;
    virtual void Call() = 0;                            // honours the enable flag itself
    virtual void AddedToSignal(qCSerializableCallSignal0 const&) {}
    virtual void RemovingFromSignal(qCSerializableCallSignal0 const&) {}

    void _AddedToSignal(qCSerializableCallSignal0 const& a_roSignal) { AddedToSignal(a_roSignal); }
    void _RemovingFromSignal(qCSerializableCallSignal0 const& a_roSignal) { RemovingFromSignal(a_roSignal); }

    bool m_bEnable = true;

protected:
    qISerializableCall0() = default;                    // never built or copied through its meta-class
    qISerializableCall0(qISerializableCall0 const&) = default;
};

class qCSerializableCallSignal0
{
    qDECLARE_VIRTUAL_CLASS(qCSerializableCallSignal0, qCNullClass, 8231)
    virtual unsigned int GetClassId() const { return c_uClassId; }

    qCSerializableCallSignal0() = default;
    qCSerializableCallSignal0(qCSerializableCallSignal0 const&) = delete;
    qCSerializableCallSignal0& operator=(qCSerializableCallSignal0 const&) = delete;
    // Releases the list only: calls are destroyed by DestroyCall and Clear (a
    // failed load destroys the calls it made itself).
    virtual ~qCSerializableCallSignal0() = default;

    // A version word (absent in files of format 1.7 and older), then the calls
    // as objects of the file. A load destroys the calls the signal held; a
    // null call fails it. The owner runs PostLoad once the objects are complete.
    virtual bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
    virtual void AddedCall(qISerializableCall0&, bool) {}
    virtual void RemovingCall(qISerializableCall0&) {}

    void Call();                                        // first to last
    qISerializableCall0* CreateCall(qIMetaClass const& a_roCallClass);   // null for a class that makes no call
    void AddCall(qISerializableCall0& a_roCall, bool a_bCreated);
    bool CloneCall(unsigned int a_uIndex);              // the clone goes right after the call
    qISerializableCall0* _RemoveCall(unsigned int a_uIndex);   // not destroyed
    void DestroyCall(unsigned int a_uIndex);
    void Clear();                                       // last to first
    void PostLoad();

    unsigned int GetCallsCount() const { return m_vpCalls.GetLength(); }
    qISerializableCall0* GetCall(unsigned int a_uIndex) const { return m_vpCalls[a_uIndex]; }   // below the count

    qCTVector<qISerializableCall0*> m_vpCalls;          // in firing order

protected:
    // The version word and the calls. Adopting, the signal takes each loaded
    // call as its own (it must then destroy them itself) and a failed load
    // destroys those it took.
    bool _SerializeCalls(qISerializer& a_roSerializer, bool a_bAdopt);
};
