// Callables and signals. A callable names one member function of one object;
// it owns nothing and does not keep the object alive. A signal is an ordered
// list of callables called with the same arguments. The plain signal must not
// lose callables while emitting; the safe signal lets a callable remove itself
// or others during an emission, and calls those added during it; the queued
// one also keeps what is sent to it while it emits. No lock: a signal belongs
// to the thread that owns it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qAssertion.h"

// Common part of qCTCall0 to qCTCall3. The member function is stored as a
// member pointer of a stand-in class and converted back to its own class by
// the typed trampoline recorded with it, so every call is well-defined.
template <class R, class... A>
class _qCTCall
{
    class _qCStandIn;
    typedef R (_qCStandIn::*tMethod)(A...);
    typedef R (*tInvoke)(void*, tMethod, A...);

public:
    void* m_pObject = nullptr;
    tMethod m_pfMethod = nullptr;
    tInvoke m_pfInvoke = nullptr;

    _qCTCall() = default;
    // O is the object's class, C the class that declares the member function (O
    // or one of its bases): the object pointer is adjusted to C here.
    template <class O, class C>
        requires std::is_base_of_v<C, O>
    _qCTCall(O* a_pObject, R (C::*a_pfMethod)(A...))
        : m_pObject(static_cast<void*>(static_cast<C*>(a_pObject))),
          m_pfMethod(reinterpret_cast<tMethod>(a_pfMethod)),
          m_pfInvoke(&_Invoke<C, R (C::*)(A...)>)
    {
    }
    template <class O, class C>
        requires std::is_base_of_v<C, O>
    _qCTCall(O const* a_pObject, R (C::*a_pfMethod)(A...) const)
        : m_pObject(const_cast<void*>(static_cast<void const*>(static_cast<C const*>(a_pObject)))),
          m_pfMethod(reinterpret_cast<tMethod>(a_pfMethod)),
          m_pfInvoke(&_Invoke<C const, R (C::*)(A...) const>)
    {
    }

    bool IsSet() const { return m_pObject != nullptr || m_pfMethod != nullptr; }
    explicit operator bool() const { return IsSet(); }

    // Calls the member function on the object (virtual ones dispatch on the
    // object's dynamic type). An empty callable does nothing and answers R().
    R Call(A... a_args) const
    {
        if (!m_pfInvoke)
            return R();
        return m_pfInvoke(m_pObject, m_pfMethod, static_cast<A>(a_args)...);
    }
    R operator()(A... a_args) const { return Call(static_cast<A>(a_args)...); }

    // Same object and same member function (two null ones are equal).
    bool operator==(_qCTCall const& a_roOther) const
    {
        return m_pObject == a_roOther.m_pObject && m_pfMethod == a_roOther.m_pfMethod;
    }
    bool operator!=(_qCTCall const& a_roOther) const { return !(*this == a_roOther); }

private:
    template <class C, class M>
    static R _Invoke(void* a_pObject, tMethod a_pfMethod, A... a_args)
    {
        return (static_cast<C*>(a_pObject)->*reinterpret_cast<M>(a_pfMethod))(static_cast<A>(a_args)...);
    }
};

template <class R = void>
class qCTCall0 : public _qCTCall<R>
{
public:
    using _qCTCall<R>::_qCTCall;
};

template <class A1, class R = void>
class qCTCall1 : public _qCTCall<R, A1>
{
public:
    using _qCTCall<R, A1>::_qCTCall;
};

template <class A1, class A2, class R = void>
class qCTCall2 : public _qCTCall<R, A1, A2>
{
public:
    using _qCTCall<R, A1, A2>::_qCTCall;
};

template <class A1, class A2, class A3, class R = void>
class qCTCall3 : public _qCTCall<R, A1, A2, A3>
{
public:
    using _qCTCall<R, A1, A2, A3>::_qCTCall;
};

// Common part of the plain signals: callables in order of addition.
template <class tCall, class... A>
class _qCTCallSignal
{
public:
    qCTVector<tCall, qCBasicAllocator, 0> m_vCalls;

    // Appends; a callable added twice is called twice.
    void Add(tCall const& a_roCall) { m_vCalls.AddParam(a_roCall); }
    template <class C, class M>
    void Add(C* a_pObject, M a_pfMethod) { m_vCalls.AddParam(tCall(a_pObject, a_pfMethod)); }
    // Removes the first equal callable; nothing when none is equal.
    void Remove(tCall const& a_roCall) { m_vCalls.FindAndRemove(a_roCall); }
    // Removes the last equal callable, searching from the end: for owners
    // whose listeners mostly leave newest first. During an emission it is the
    // same caller error as Remove, and the emission still stops at the end.
    void RemoveLast(tCall const& a_roCall)
    {
        for (unsigned int u = m_vCalls.GetLength(); u-- > 0;)
            if (m_vCalls[u] == a_roCall)
            {
                m_vCalls.Remove(u);
                return;
            }
    }
    unsigned int GetCount() const { return m_vCalls.GetLength(); }

    // The count is read once, so callables added during the emission wait for
    // the next one. The bound is checked again each turn: a callable removed
    // during the emission (a caller error) must not make it read past the end.
    void Call(A... a_args) const
    {
        unsigned int const uCount = m_vCalls.GetLength();
        for (unsigned int i = 0; i < uCount && i < m_vCalls.GetLength(); ++i)
        {
            tCall const oCall = m_vCalls[i];
            oCall.Call(static_cast<A>(a_args)...);
        }
    }
};

template <class A1, class R = void>
class qCTCallSignal1 : public _qCTCallSignal<qCTCall1<A1, R>, A1>
{
};

template <class A1, class A2, class R = void>
class qCTCallSignal2 : public _qCTCallSignal<qCTCall2<A1, A2, R>, A1, A2>
{
};

// Allows removal during an emission: m_uNextCall is the 1-based position of
// the next callable to call while emitting, all-ones while idle.
template <class A1, class R = void>
class qCTCallSafeSignal1
{
public:
    typedef qCTCall1<A1, R> tCall;
    static constexpr unsigned int c_uIdle = 0xFFFFFFFFu;

    qCTVector<tCall, qCBasicAllocator, 0> m_vCalls;
    unsigned int m_uNextCall = c_uIdle;

    qCTCallSafeSignal1() = default;
    // A copy starts idle whatever the source is doing.
    qCTCallSafeSignal1(qCTCallSafeSignal1 const& a_roOther) : m_vCalls(a_roOther.m_vCalls) {}
    qCTCallSafeSignal1& operator=(qCTCallSafeSignal1 const& a_roOther)
    {
        m_vCalls = a_roOther.m_vCalls;
        return *this;
    }

    void Add(tCall const& a_roCall) { m_vCalls.AddParam(a_roCall); }
    template <class C, class M>
    void Add(C* a_pObject, M a_pfMethod) { m_vCalls.AddParam(tCall(a_pObject, a_pfMethod)); }
    unsigned int GetCount() const { return m_vCalls.GetLength(); }
    bool IsEmitting() const { return m_uNextCall != c_uIdle; }

    // Removes the first equal callable; during an emission a removal below the
    // next position moves that position back, so no callable is skipped.
    void Remove(tCall const& a_roCall)
    {
        unsigned int uIndex = 0;
        if (!m_vCalls.Find(a_roCall, &uIndex))
            return;
        if (m_uNextCall != c_uIdle && uIndex < m_uNextCall)
            --m_uNextCall;
        m_vCalls.Remove(uIndex);
    }

    // Calls every callable, those added during the emission included. Emitting
    // again from one of its own callables is a caller error; that inner
    // emission does nothing rather than disturb the running one.
    void Call(A1 a_arg)
    {
        if (m_uNextCall != c_uIdle)
            return;
        m_uNextCall = 1;
        while (m_uNextCall <= m_vCalls.GetLength())
        {
            tCall const oCall = m_vCalls[m_uNextCall - 1];
            oCall.Call(static_cast<A1>(a_arg));
            ++m_uNextCall;
        }
        m_uNextCall = c_uIdle;
    }
};

// How a queued signal keeps an argument sent to it while it is emitting: a
// heap copy of the argument's value. A policy's Keep may refuse an argument
// (false) that cannot outlive its sender; Free releases what Keep made.
template <class A1>
struct qSTCallKeepCopy
{
    typedef std::remove_cvref_t<A1> tValue;
    typedef tValue* tKept;

    static bool Keep(A1 a_arg, tKept& a_rKept)
    {
        a_rKept = new tValue(static_cast<A1>(a_arg));
        return true;
    }
    static A1 Get(tKept const& a_rKept) { return *a_rKept; }
    static void Free(tKept& a_rKept)
    {
        delete a_rKept;
        a_rKept = nullptr;
    }
};

// A safe signal for owners whose listeners send to it again: an argument
// sent while it is emitting is kept and emitted, in order, once the outer
// emission returns, where the plain safe signal would drop it. At most
// c_uMaxQueued are kept per outer send, since a listener that sends on every
// call would otherwise never end; one past that, or one the policy refuses,
// is dropped with a warning naming the sender.
template <class A1, class tKeep = qSTCallKeepCopy<A1>>
class qCTCallQueuedSignal1 : public qCTCallSafeSignal1<A1>
{
public:
    typedef qCTCall1<A1> tCall;
    typedef typename tKeep::tKept tKept;
    static constexpr unsigned int c_uMaxQueued = 64;

    qCTCallQueuedSignal1() = default;
    qCTCallQueuedSignal1(qCTCallQueuedSignal1 const&) = delete;
    qCTCallQueuedSignal1& operator=(qCTCallQueuedSignal1 const&) = delete;
    ~qCTCallQueuedSignal1() { ClearQueue(); }

    // Emits, then what was kept meanwhile; from inside an emission, keeps.
    // a_oDeliver, when set, replaces the emission for owners that do more
    // after each one; its own sends land here too.
    void Send(A1 a_arg, char const* a_szWho, tCall const& a_oDeliver = tCall())
    {
        if (this->IsEmitting())
        {
            _Keep(static_cast<A1>(a_arg), a_szWho);
            return;
        }
        m_uKeptThisSend = 0;
        _Deliver(static_cast<A1>(a_arg), a_oDeliver);
        while (m_vKept.GetLength())
        {
            tKept oKept = m_vKept[0];
            m_vKept.Remove(0u);
            _Deliver(tKeep::Get(oKept), a_oDeliver);
            tKeep::Free(oKept);
        }
        m_uKeptThisSend = 0;
    }
    unsigned int GetQueuedCount() const { return m_vKept.GetLength(); }
    void ClearQueue()                                       // kept arguments are dropped
    {
        for (unsigned int u = 0; u < m_vKept.GetLength(); ++u)
            tKeep::Free(m_vKept[u]);
        m_vKept.Clear();
        m_uKeptThisSend = 0;
    }

private:
    void _Deliver(A1 a_arg, tCall const& a_oDeliver)
    {
        if (a_oDeliver.IsSet())
            a_oDeliver.Call(static_cast<A1>(a_arg));
        else
            this->Call(static_cast<A1>(a_arg));
    }
    void _Keep(A1 a_arg, char const* a_szWho)
    {
        if (m_uKeptThisSend >= c_uMaxQueued)
        {
            qCAssertTrigger oWarning(a_szWho, "too many sends from inside the signal's own call; dropped", __LINE__,
                                     qAssertion::eWarning);
            return;
        }
        tKept oKept{};
        if (!tKeep::Keep(static_cast<A1>(a_arg), oKept))
        {
            qCAssertTrigger oWarning(a_szWho, "an argument that cannot be kept for later; dropped", __LINE__,
                                     qAssertion::eWarning);
            return;
        }
        ++m_uKeptThisSend;
        m_vKept.AddParam(oKept);
    }

    qCTVector<tKept, qCBasicAllocator, 0> m_vKept;          // in order of sending
    unsigned int m_uKeptThisSend = 0;
};

// A connection handle: removes its callable from the safe signal when it is
// disconnected or destroyed. It must be disconnected before its signal dies.
template <class A1, class R = void>
class qCTCallSafeSignal1Proxy
{
public:
    typedef qCTCallSafeSignal1<A1, R> tSignal;
    typedef qCTCall1<A1, R> tCall;

    tSignal* m_pSignal = nullptr;
    tCall m_oCall;

    qCTCallSafeSignal1Proxy() = default;
    qCTCallSafeSignal1Proxy(qCTCallSafeSignal1Proxy const&) = delete;
    qCTCallSafeSignal1Proxy& operator=(qCTCallSafeSignal1Proxy const&) = delete;
    ~qCTCallSafeSignal1Proxy() { Disconnect(); }

    // A connected handle is disconnected first.
    void Connect(tSignal& a_roSignal, tCall const& a_roCall)
    {
        Disconnect();
        m_oCall = a_roCall;
        a_roSignal.Add(a_roCall);
        m_pSignal = &a_roSignal;
    }
    void Disconnect()
    {
        if (m_pSignal)
        {
            m_pSignal->Remove(m_oCall);
            m_pSignal = nullptr;
        }
        m_oCall = tCall();
    }
    bool IsConnected() const { return m_pSignal != nullptr; }
};
