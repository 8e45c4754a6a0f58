// The messenger: a queue of deferred calls. Code that must not act at once
// appends a message (a target, a member function of it and one argument); the
// owner drains the queue at a safe point of the frame. Main thread only.
#pragma once

#include "Common/Containers/qFreeList.h"
#include "Common/Kernel/qCall.h"
#include "Common/Serialization/qSerializable.h"

#include <cstdint>

class qCMessageFunctor;
class qCMessageRelay;

// A message's argument: a 64-bit value and its type tag.
class qCNativeUnion
{
public:
    static constexpr uint32_t c_uVoidType = 13;

    uint64_t m_uValue = 0;
    uint32_t m_uType = c_uVoidType;

    qCNativeUnion() = default;
    qCNativeUnion(uint64_t a_uValue, uint32_t a_uType) : m_uValue(a_uValue), m_uType(a_uType) {}
    bool IsVoid() const { return m_uType == c_uVoidType; }

    static qCNativeUnion const Void;
};
inline qCNativeUnion const qCNativeUnion::Void;

// An object and one of its member functions.
template <class O, class R, class... A>
struct qCTDelegate
{
    O* m_pObject = nullptr;
    R (O::*m_pfMethod)(A...) = nullptr;
};

class qCMessage
{
public:
    typedef void (qIBase::*tMethod)(qCNativeUnion const&);

    tMethod m_pfMethod = nullptr;
    qIBase* m_pTarget = nullptr;
    qCNativeUnion m_oArgument;

    void Set(qCTDelegate<qIBase, void, qCNativeUnion const&> const& a_roDelegate, qCNativeUnion const& a_roArgument);
    void Set(qIBase& a_roTarget, tMethod a_pfMethod, qCNativeUnion const& a_roArgument);
    // A member function of a class C derived from qIBase, on an object of C or of a class derived from it.
    template <class T, class C>
        requires(std::is_base_of_v<C, T> && std::is_base_of_v<qIBase, C>)
    void Set(T& a_roTarget, void (C::*a_pfMethod)(qCNativeUnion const&), qCNativeUnion const& a_roArgument)
    {
        Set(static_cast<qIBase&>(static_cast<C&>(a_roTarget)), static_cast<tMethod>(a_pfMethod), a_roArgument);
    }
    void Set(qCMessageFunctor& a_roFunctor, qCNativeUnion const& a_roArgument);
    void Set(qCMessageRelay& a_roRelay, qCNativeUnion const& a_roArgument);

    // Calls at once; a message without target or function does nothing.
    void Send() const;
};

// Calls a plain function with an object and the argument.
class qCMessageFunctor : public qIBase
{
public:
    typedef void (*tCallback)(qIBase&, qCNativeUnion const&);

    tCallback m_pfCallback = nullptr;
    qIBase* m_pObject = nullptr;

    qCMessageFunctor() = default;
    explicit qCMessageFunctor(qIBase& a_roObject) : m_pObject(&a_roObject) {}
    explicit qCMessageFunctor(tCallback a_pfCallback) : m_pfCallback(a_pfCallback) {}
    qCMessageFunctor(qIBase& a_roObject, tCallback a_pfCallback) : m_pfCallback(a_pfCallback), m_pObject(&a_roObject) {}

    // Needs both the object and the callback; otherwise ignores the message.
    void _Message(qCNativeUnion const& a_roArgument);
};

// Calls one stored callable with the argument.
class qCMessageRelay : public qIBase
{
public:
    qCTCall1<qCNativeUnion const&> m_oCall;

    qCMessageRelay() = default;
    explicit qCMessageRelay(qCTCall1<qCNativeUnion const&> const& a_roCall) : m_oCall(a_roCall) {}

    // An empty callable ignores the message.
    void _Message(qCNativeUnion const& a_roArgument);
};

class qCMessenger
{
public:
    // A new message at the end of the queue, with no target and the void
    // argument, for the caller to fill before the next dispatch.
    qCMessage& AddMessage() { return m_lMessages.InsertLast(); }

    // Calls and removes messages from the front until the queue is empty,
    // those added by the calls included.
    void Dispatch();
    // Removes, without calling, every queued message to the target.
    void RemoveAllMessagesTo(qIBase& a_roTarget);
    void Clear() { m_lMessages.Clear(); }

    unsigned int GetCount() const { return m_lMessages.GetLength(); }

private:
    qCTFreeList<qCMessage> m_lMessages;
};
