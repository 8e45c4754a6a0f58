// Script values: level variables (bool, int, float) with an authored initial
// value and a current value that level logic reads, sets and compares through
// script methods. They signal nothing, have no step and keep their current
// value as saved state. Int arithmetic wraps through unsigned 32-bit (signed
// overflow would be undefined). Main thread only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Serialization/qSerializer.h"

class qIScriptValueGO : public qIImmaterialGo
{
    qDECLARE_CLASS(qIScriptValueGO, qIImmaterialGo, 44127313)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // The game object, then the savable flag (not in data whose minor of this class is 0).
    bool Serialize(qISerializer& a_roSerializer) override;

    bool m_bSavable = true;                             // whether a restored state may set the current value
};

// The saved value of every script value kind; the typed part is below.
class qCTScriptValueGOState : public qIGoState
{
    qDECLARE_CLASS(qCTScriptValueGOState, qIGoState, 236447326)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

template <class T>
class qTScriptValueGOStateValue : public qCTScriptValueGOState
{
public:
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_tValue, "");
    }
    T m_tValue = T();
};

template <class T>
class qCTScriptValueGO : public qIScriptValueGO
{
public:
    // The script value's part, then the initial value.
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qIScriptValueGO::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_tInitial, "");
    }
    void GameStart() override
    {
        qCGameObject::GameStart();
        m_tCurrent = m_tInitial;
    }
    void SaveGoState(qIGoState& a_roState) const override
    {
        static_cast<qTScriptValueGOStateValue<T>&>(a_roState).m_tValue = m_tCurrent;
    }
    void LoadGoState(qIGoState const& a_roState) override
    {
        if (m_bSavable)
            m_tCurrent = static_cast<qTScriptValueGOStateValue<T> const&>(a_roState).m_tValue;
    }

    T Sc_GetInitial() const { return m_tInitial; }
    T Sc_GetCurrent() const { return m_tCurrent; }
    void Sc_SetCurrent(T a_tValue) { m_tCurrent = a_tValue; }
    void Sc_Reset() { m_tCurrent = m_tInitial; }
    bool Sc_GetCurrentIsInitial() const { return m_tCurrent == m_tInitial; }

    T m_tInitial = T();
    T m_tCurrent = T();                                 // the initial value until the first start
};

template <class T>
class qCTScalarScriptValueGO : public qCTScriptValueGO<T>
{
public:
    using qCTScriptValueGO<T>::m_tCurrent;
    using qCTScriptValueGO<T>::m_tInitial;

    void Sc_Increment(T a_tAmount) { m_tCurrent = _Add(m_tCurrent, a_tAmount); }
    void Sc_Decrement(T a_tAmount) { m_tCurrent = _Sub(m_tCurrent, a_tAmount); }
    // Lowers the value (the name says otherwise; stored logic relies on it); an int stops at its lowest.
    void Sc_IncrementByOne()
    {
        if constexpr (std::is_integral_v<T>)
        {
            if (m_tCurrent != INT32_MIN)
                --m_tCurrent;
        }
        else
            m_tCurrent += T(-1);
    }
    // Raises the value; an int stops at its highest.
    void Sc_DecrementByOne()
    {
        if constexpr (std::is_integral_v<T>)
        {
            if (m_tCurrent != INT32_MAX)
                ++m_tCurrent;
        }
        else
            m_tCurrent += T(1);
    }
    // Int: two's complement (the lowest stays); float: the sign bit flips, NaN included.
    void Sc_Negate() { m_tCurrent = _Sub(T(0), m_tCurrent, true); }
    bool Sc_GetCurrentIsLowerThanInitial() const { return m_tCurrent < m_tInitial; }
    bool Sc_GetCurrentIsLowerOrEqualThanInitial() const { return m_tCurrent <= m_tInitial; }
    bool Sc_GetCurrentIsHigherThanInitial() const { return m_tCurrent > m_tInitial; }
    bool Sc_GetCurrentIsHigherOrEqualThanInitial() const { return m_tCurrent >= m_tInitial; }

    static T _Add(T a_t0, T a_t1)
    {
        if constexpr (std::is_integral_v<T>)
            return static_cast<T>(static_cast<std::uint32_t>(a_t0) + static_cast<std::uint32_t>(a_t1));
        else
            return a_t0 + a_t1;
    }
    static T _Sub(T a_t0, T a_t1, bool a_bNegate = false)
    {
        if constexpr (std::is_integral_v<T>)
            return static_cast<T>(static_cast<std::uint32_t>(a_t0) - static_cast<std::uint32_t>(a_t1));
        else
            return a_bNegate ? -a_t1 : a_t0 - a_t1;
    }
};

class qCBoolScriptValueGO : public qCTScriptValueGO<bool>
{
    qDECLARE_CLASS(qCBoolScriptValueGO, qIScriptValueGO, 5488624)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass const* GetGoStateType() const override;

    void Sc_SetTrue() { m_tCurrent = true; }
    void Sc_SetFalse() { m_tCurrent = false; }
    void Sc_Toggle() { m_tCurrent = !m_tCurrent; }
};

class qCIntScriptValueGO : public qCTScalarScriptValueGO<int>
{
    qDECLARE_CLASS(qCIntScriptValueGO, qIScriptValueGO, 5488625)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass const* GetGoStateType() const override;
};

class qCFloatScriptValueGO : public qCTScalarScriptValueGO<float>
{
    qDECLARE_CLASS(qCFloatScriptValueGO, qIScriptValueGO, 5488626)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass const* GetGoStateType() const override;
};

class qCBoolScriptValueGOState : public qTScriptValueGOStateValue<bool>
{
    qDECLARE_CLASS(qCBoolScriptValueGOState, qCTScriptValueGOState, 236448340)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCIntScriptValueGOState : public qTScriptValueGOStateValue<int>
{
    qDECLARE_CLASS(qCIntScriptValueGOState, qCTScriptValueGOState, 236450181)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCFloatScriptValueGOState : public qTScriptValueGOStateValue<float>
{
    qDECLARE_CLASS(qCFloatScriptValueGOState, qCTScriptValueGOState, 236450232)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
};
