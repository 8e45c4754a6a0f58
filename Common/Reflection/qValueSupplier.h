// Value suppliers: objects that produce a value for a record subject, read
// from a configured field of the subject's owner, computed by a function or
// constant, and that reduce the values of several subjects to one.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qKernelTypesReflection.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qSubject.h"

class qIMetaValueSupplier
{
public:
    // Where the value comes from.
    enum ESource : unsigned int
    {
        c_uNone = 0,                        // nothing: callers test CanGetValue and do not read
        c_uField = 1,                       // the configured field of the subject's owner
        c_uReturningFunction = 2,
        c_uFillingFunction = 3,
        c_uConstant = 4,
    };

    virtual ~qIMetaValueSupplier() = default;

    void _SetField(qIMetaField const& a_roField, unsigned int a_uIndex, unsigned int a_uSubIndex);
    bool CanGetValue() const { return m_uSource != c_uNone; }

    unsigned int m_uSource = c_uNone;
    qIMetaField const* m_pField = nullptr;              // only with the field source
    unsigned int m_uIndex = 0;                          // 0xFFFFFFFF for a field without index
    unsigned int m_uSubIndex = 0;
};

template <class T>
class qCTMetaValueSupplier : public qIMetaValueSupplier
{
public:
    typedef T (qCTMetaValueSupplier::*tCollector)(qCTBuffer<qCRecSubject> const&) const;
    typedef T (*tReturningFunction)(qCRecSubject const&);
    typedef void (*tFillingFunction)(qCRecSubject const&, T&);

    qCTMetaValueSupplier() = default;
    explicit qCTMetaValueSupplier(T const& a_rtConstant) : m_tConstant(a_rtConstant) { m_uSource = c_uConstant; }

    virtual T GetValue(qCRecSubject const& a_roSubject) const
    {
        switch (m_uSource)
        {
        case c_uReturningFunction:
            return m_pfReturning ? m_pfReturning(a_roSubject) : T();
        case c_uFillingFunction:
        {
            // Starts as the type's default: white for colours, empty for texts.
            T tValue{};
            if (m_pfFilling)
                m_pfFilling(a_roSubject, tValue);
            return tValue;
        }
        case c_uConstant:
            return m_tConstant;
        default:
            return _GetValueFromField(a_roSubject);
        }
    }
    // The owner's field, read through a temporary; the default value when the
    // subject has no owner, the index is past the field's elements or the
    // field gives no T (it would be read as one).
    T _GetValueFromField(qCRecSubject const& a_roSubject) const
    {
        qCRecSubject const* const pParent = a_roSubject.GetParent();
        void* const pObject = pParent ? pParent->m_oValue.GetValuePtr() : nullptr;
        if (!m_pField || !pObject)
            return T();
        if (m_uIndex != 0xFFFFFFFFu && m_pField->_IsIndexed() && m_uIndex >= m_pField->_GetIndexMax(pObject))
            return T();
        qCVariant oTemporary;
        m_pField->_GetValue(pObject, oTemporary, m_uIndex, m_uSubIndex);
        qIMetaType const* const pType = qTGetMetaType<T>();
        if (oTemporary.IsEmpty() || !pType || !oTemporary.GetType()->IsKindOf(*pType))
            return T();
        return oTemporary.GetValue<T>();
    }
    // The value for the first subject; the default value for none.
    T FirstValueCollector(qCTBuffer<qCRecSubject> const& a_aSubjects) const
    {
        return a_aSubjects.GetLength() ? GetValue(a_aSubjects[0]) : T();
    }

    void SetReturningFunction(tReturningFunction a_pf)
    {
        m_pfReturning = a_pf;
        m_uSource = c_uReturningFunction;
    }
    void SetFillingFunction(tFillingFunction a_pf)
    {
        m_pfFilling = a_pf;
        m_uSource = c_uFillingFunction;
    }
    T Collect(qCTBuffer<qCRecSubject> const& a_aSubjects) const { return (this->*m_pfCollector)(a_aSubjects); }

    tCollector m_pfCollector = &qCTMetaValueSupplier::FirstValueCollector;
    tReturningFunction m_pfReturning = nullptr;
    tFillingFunction m_pfFilling = nullptr;
    T m_tConstant{};
};

class qCBoolMetaValueSupplier : public qCTMetaValueSupplier<bool>
{
public:
    // Whether the supplied flag equals the compare value (false inverts it).
    bool GetValue(qCRecSubject const& a_roSubject) const override
    {
        return qCTMetaValueSupplier<bool>::GetValue(a_roSubject) == m_bCompareValue;
    }
    // Collectors: stored as m_pfCollector through a static_cast to the base's member type.
    bool AreAllTrue(qCTBuffer<qCRecSubject> const& a_aSubjects) const;    // true for none; stops at a false
    bool AreAllFalse(qCTBuffer<qCRecSubject> const& a_aSubjects) const;   // true for none; stops at a true

    bool m_bCompareValue = true;
};

class qCStringMetaValueSupplier : public qCTMetaValueSupplier<qCTString<char>>
{
public:
    qCStringMetaValueSupplier() = default;
    explicit qCStringMetaValueSupplier(qCTString<char> const& a_rsValue) : qCTMetaValueSupplier(a_rsValue) {}
};

// The default constant is opaque white, the colour's own default.
class qCColorMetaValueSupplier : public qCTMetaValueSupplier<qCColor>
{
public:
    qCColorMetaValueSupplier() = default;
    explicit qCColorMetaValueSupplier(qCColor const& a_roValue) : qCTMetaValueSupplier(a_roValue) {}
};
