// Field constraints: checks a value passes before a field is written; a
// constraint may adjust the value first. The field owns its constraints.
#pragma once

#include "Common/Reflection/qRegisterClass.h"
#include "Common/Reflection/qVariant.h"

class qIMetaConstraint : public qCMetaAllocated
{
public:
    virtual ~qIMetaConstraint() = default;
    virtual void Clear() {}
    virtual bool CanApply(qCVariant const& a_roValue) const = 0;
    virtual bool Apply(qCVariant const& a_roValue) const = 0;     // true: accepted (perhaps adjusted)
    virtual void AppendText(qCTString<char>& a_rsOut) const = 0;
};

// Clamps into [minimum, maximum]; the minimum test comes first. A range whose
// minimum is above its maximum turns every value into the minimum; a NaN
// passes unchanged (both comparisons are false).
template <class T>
class qCTClampMetaConstraint : public qIMetaConstraint
{
public:
    qCTClampMetaConstraint(T a_tMin, T a_tMax) : m_tMin(a_tMin), m_tMax(a_tMax) {}

    bool CanApply(qCVariant const&) const override { return true; }
    // The variant holds a T.
    bool Apply(qCVariant const& a_roValue) const override
    {
        T& rtValue = *static_cast<T*>(a_roValue.GetValuePtr());
        if (rtValue <= m_tMin || m_tMax < m_tMin)
            rtValue = m_tMin;
        else if (m_tMax <= rtValue)
            rtValue = m_tMax;
        return true;
    }
    void AppendText(qCTString<char>& a_rsOut) const override
    {
        a_rsOut += "clamp to range [";
        qSTStringFormat<T>::Format(m_tMin, a_rsOut, qCTTextTypeFormatParam<char>::GetEmpty());
        a_rsOut += "..";
        qSTStringFormat<T>::Format(m_tMax, a_rsOut, qCTTextTypeFormatParam<char>::GetEmpty());
        a_rsOut += "]";
    }

    T m_tMin;
    T m_tMax;
};

// Raises a smaller value to the minimum; a NaN passes unchanged.
template <class T>
class qCTMinMetaConstraint : public qIMetaConstraint
{
public:
    explicit qCTMinMetaConstraint(T a_tMin) : m_tMin(a_tMin) {}

    bool CanApply(qCVariant const&) const override { return true; }
    // The variant holds a T.
    bool Apply(qCVariant const& a_roValue) const override
    {
        T& rtValue = *static_cast<T*>(a_roValue.GetValuePtr());
        if (rtValue < m_tMin)
            rtValue = m_tMin;
        return true;
    }
    void AppendText(qCTString<char>& a_rsOut) const override
    {
        a_rsOut += "minimum ";
        qSTStringFormat<T>::Format(m_tMin, a_rsOut, qCTTextTypeFormatParam<char>::GetEmpty());
    }

    T m_tMin;
};

// Lowers a greater value to the maximum; a NaN passes unchanged.
template <class T>
class qCTMaxMetaConstraint : public qIMetaConstraint
{
public:
    explicit qCTMaxMetaConstraint(T a_tMax) : m_tMax(a_tMax) {}

    bool CanApply(qCVariant const&) const override { return true; }
    // The variant holds a T.
    bool Apply(qCVariant const& a_roValue) const override
    {
        T& rtValue = *static_cast<T*>(a_roValue.GetValuePtr());
        if (m_tMax < rtValue)
            rtValue = m_tMax;
        return true;
    }
    void AppendText(qCTString<char>& a_rsOut) const override
    {
        a_rsOut += "maximum ";
        qSTStringFormat<T>::Format(m_tMax, a_rsOut, qCTTextTypeFormatParam<char>::GetEmpty());
    }

    T m_tMax;
};
