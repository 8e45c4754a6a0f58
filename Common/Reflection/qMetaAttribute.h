// The one attribute template: a data member of type T at a byte offset inside
// its owner. Reads view the member in place (qIMetaAttribute's); writes use
// T's own copy assignment, so a string, a vector, a variant or a game-object
// pointer applies its own rules instead of being destroyed and rebuilt. A T
// that forbids copy assignment is read, listed and descended into, but never
// written as a whole.
#pragma once

#include <type_traits>

#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qVariant.h"

template <class T>
class qCTMetaAttribute : public qIMetaAttribute
{
public:
    static constexpr bool c_bAssignable = std::is_copy_assignable_v<T>;

    bool _CanSetValue() const override { return c_bAssignable; }   // so SetValue refuses what cannot be assigned
    // The whole member, whatever the index. The caller passes an object of the
    // owner class and a value of type T (SetValue checks the type); an empty
    // value, or a T without copy assignment, leaves the member as it was.
    void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int, unsigned int) const override
    {
        if constexpr (c_bAssignable)
        {
            if (!a_roValue.IsEmpty())
                *reinterpret_cast<T*>(static_cast<char*>(a_pObject) + m_uOffset) = a_roValue.GetValue<T>();
        }
    }
};

// Declares the attribute of type T at the byte offset: registered under the
// current category (the class owns it from then on), then given T's meta-type.
template <class T>
qCTMetaAttribute<T>& qTRegisterAttribute(qCMetaClass& a_roClass, unsigned int a_uId, qCTStr<char> const& a_rsName,
                                         unsigned long a_uOffset)
{
    qCTMetaAttribute<T>* const pAttribute = new qCTMetaAttribute<T>();
    __qRegisterAttribute(0, a_roClass, *pAttribute, a_uId, a_rsName, g_sCurrentCategory, a_uOffset);
    pAttribute->SetType(qTGetMetaType<T>());
    return *pAttribute;
}
