// Access interfaces: small abstract classes that generic code asks a value's
// meta-type for through adapters. Here the root of all of them and the
// string-format access, which turns a subject's value into display text.
#pragma once

#include "Common/Reflection/qMetaAdapter.h"
#include "Common/Reflection/qSubject.h"

class qIAccess
{
    qDECLARE_VIRTUAL_CLASS(qIAccess, qCNullClass, 1856083)
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qIAccess() = default;
};

class qIStringFormatAccess : public qIAccess
{
    qDECLARE_CLASS(qIStringFormatAccess, qIAccess, 56093)
    unsigned int GetClassId() const override { return c_uClassId; }
    // Appends the text form of the subject's value.
    virtual void Format(qCSubject const& a_roSubject, qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam) const = 0;
};

// The kernel formatter of T on the value the subject designates (a T).
template <class T>
class qCTStringFormatAccess : public qIStringFormatAccess
{
public:
    void Format(qCSubject const& a_roSubject, qCTString<char>& a_rsOut, qITypeFormatParam& a_rParam) const override
    {
        using tFormatted = std::conditional_t<std::is_same_v<T, void*>, void const*, T>;
        qSTStringFormat<tFormatted>::Format(*static_cast<tFormatted const*>(a_roSubject.m_oValue.GetValuePtr()),
                                           a_rsOut, a_rParam);
    }
};

// At 6000: one string-format adapter on each of qFloat, qUInt, qInt, qBool,
// qPtr and qSz, under the class's default aspect.
void _qCreateNativeStringFormatAccesses(bool a_bInit);
