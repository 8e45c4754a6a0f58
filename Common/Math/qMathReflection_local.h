// Helpers of the math types' registration files: attributes at byte offsets,
// accessor properties and script method descriptions. Only the registration
// sources include this.
#pragma once

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"

#include <cstddef>

template <class V> qIMetaType const* _qMetaTypeOf()
{
    if constexpr (qTNativeClassId<V> != 0)
        return qTGetNativeMetaClass<V>();
    else
        return qCTRegisterClass<V>::MetaClass();
}

// An attribute of type V of a class, at its byte offset.
template <class V>
qIMetaAttribute& _qAddAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName,
                                std::size_t a_uOffset, char const* a_szLabel)
{
    qIMetaAttribute* const pAttribute = new qIMetaAttribute();
    pAttribute->SetType(_qMetaTypeOf<V>());
    __qRegisterAttribute(0, a_roMetaClass, *pAttribute, a_uId, qCTStr<char>(a_szName, true, true), g_sCurrentCategory,
                         static_cast<unsigned long>(a_uOffset));
    if (a_szLabel)  // otherwise the one made from the name
        pAttribute->SetLabel(qCTStr<char>(a_szLabel, true, true));
    return *pAttribute;
}

inline qIMetaAttribute& _qAddFloatAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName,
                                            std::size_t a_uOffset, char const* a_szLabel)
{
    return _qAddAttribute<float>(a_roMetaClass, a_uId, a_szName, a_uOffset, a_szLabel);
}

// A property behind a getter returning V and a setter taking V: reads give
// an owned copy of the getter's value, writes call the setter.
template <class C, class V, auto Get, auto Set>
class qCTMathProperty : public qIMetaProperty
{
public:
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    void _GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int, unsigned int) const override
    {
        V const tValue = (static_cast<C const*>(a_pObject)->*Get)();
        qIMetaType const& roType = *_qMetaTypeOf<V>();
        a_roOut.Construct(roType.CopyCreateObject(&tValue), roType, true);
    }
    void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int, unsigned int) const override
    {
        (static_cast<C*>(a_pObject)->*Set)(a_roValue.GetValue<V>());
    }
};

template <class C, class V, auto Get, auto Set>
qIMetaProperty& _qAddProperty(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName, char const* a_szLabel)
{
    qIMetaProperty* const pProperty = new qCTMathProperty<C, V, Get, Set>();
    pProperty->SetType(_qMetaTypeOf<V>());
    __qRegisterProperty(0, a_roMetaClass, *pProperty, a_uId, qCTStr<char>(a_szName, true, true), g_sCurrentCategory);
    pProperty->SetLabel(qCTStr<char>(a_szLabel, true, true));
    return *pProperty;
}

// A script method described by its name and its single argument's name, if any.
inline void _qAddMethod(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName, char const* a_szArgument)
{
    qIMetaMethod* const pMethod = new qIMetaMethod();
    if (a_szArgument)
        pMethod->AddArgument();
    qCTStr<char> const sNone;
    __qRegisterMethod(0, *pMethod, a_uId, qCTStr<char>(a_szName, true, true),
                      a_szArgument ? qCTStr<char>(a_szArgument, true, true) : sNone, sNone, sNone, sNone,
                      a_szArgument ? 1u : 0u);
    a_roMetaClass.RegisterMethod(*pMethod);
}
