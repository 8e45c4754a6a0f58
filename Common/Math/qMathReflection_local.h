// Helpers of the math types' registration files: attributes at byte offsets,
// and accessor properties. Only the registration
// sources include this.
#pragma once

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"

#include <cstddef>

// An attribute of type V of a class, at its byte offset.
template <class V>
qIMetaAttribute& _qAddAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName,
                                std::size_t a_uOffset, char const* a_szLabel)
{
    qIMetaAttribute* const pAttribute =
        &qTRegisterAttribute<V>(a_roMetaClass, a_uId, qCTStr<char>(a_szName, true, true), static_cast<unsigned long>(a_uOffset));
    if (a_szLabel)  // otherwise the one made from the name
        pAttribute->SetLabel(qCTStr<char>(a_szLabel, true, true));
    return *pAttribute;
}

inline qIMetaAttribute& _qAddFloatAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName,
                                            std::size_t a_uOffset, char const* a_szLabel)
{
    return _qAddAttribute<float>(a_roMetaClass, a_uId, a_szName, a_uOffset, a_szLabel);
}

// An accessor property with its display label.
template <class C, auto Get, auto Set>
qIMetaProperty& _qAddProperty(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName, char const* a_szLabel)
{
    qIMetaProperty& roProperty =
        _qRegisterAccessorProperty<C>(a_roMetaClass, a_uId, qCTStr<char>(a_szName, true, true), Get, Set);
    roProperty.SetLabel(qCTStr<char>(a_szLabel, true, true));
    return roProperty;
}

// The byte offset of a member in objects of class C, measured on an object of
// Concrete (C itself, or a kind of C when C is abstract): offsetof is not
// defined for classes with a base or virtual functions.
template <class Concrete, class C, class M>
std::size_t _qMemberOffset(M C::*a_pMember)
{
    Concrete const o{};
    C const& r = o;
    return static_cast<std::size_t>(reinterpret_cast<char const*>(&(r.*a_pMember)) - reinterpret_cast<char const*>(&r));
}
