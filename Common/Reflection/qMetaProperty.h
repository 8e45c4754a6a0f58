// Properties: fields read and written through their class's own member
// functions (accessors), or through two free functions that also receive a
// record of the access. A property holds no pointer to any object; the object
// is passed to each call. Properties carry no serialized mark: each class
// saves its data in its own Serialize.
#pragma once

#include <type_traits>

#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qVariant.h"

// What a getter's result and a setter's parameter are, as the templates read them.
template <class G>
struct qSTGetterTraits;

template <class C, class R>
struct qSTGetterTraits<R (C::*)() const>
{
    typedef C tClass;
    typedef R tResult;
    typedef std::remove_cvref_t<R> tValue;
    static constexpr bool c_bByConstRef = std::is_reference_v<R>;
};

template <class S>
struct qSTSetterTraits;

template <class C, class P>
struct qSTSetterTraits<void (C::*)(P)>
{
    typedef C tClass;
    typedef P tParam;
    typedef std::remove_cvref_t<P> tValue;
    static constexpr bool c_bNull = std::is_same_v<C, qCNullClass> && std::is_same_v<P, qCNullSetterParam>;
};

typedef void (qCNullClass::*tNullSetter)(qCNullSetterParam);

// The accessor pair of one property; one class per pair of accessor types.
template <class G, class S>
class qITMetaProperty : public qIMetaProperty
{
public:
    typedef qSTGetterTraits<G> tGetter;
    typedef qSTSetterTraits<S> tSetter;
    typedef typename tGetter::tValue tValue;
    static constexpr bool c_bReadOnly = tSetter::c_bNull;
    static_assert(c_bReadOnly || std::is_same_v<tValue, typename tSetter::tValue>,
                  "the getter and the setter pass one value type");

    qITMetaProperty(G a_pGetter, S a_pSetter) : m_pGetter(a_pGetter), m_pSetter(a_pSetter)
    {
        SetType(qTGetMetaType<tValue>());
    }

    bool _CanSetValue() const override
    {
        if constexpr (c_bReadOnly)
            return false;
        else
            return m_pSetter != nullptr;
    }
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return !c_bReadOnly; }

    G m_pGetter;
    S m_pSetter;
};

// Reads and writes objects of Owner; the accessors may belong to a base of it.
template <class Owner, class G, class S>
class qCTMetaProperty : public qITMetaProperty<G, S>
{
    typedef qITMetaProperty<G, S> tBase;
    typedef typename tBase::tValue tValue;

public:
    qCTMetaProperty(G a_pGetter, S a_pSetter) : tBase(a_pGetter, a_pSetter) {}

    // Index and sub-index play no part: an accessor property is not indexed.
    void _GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int, unsigned int) const override
    {
        Owner const& roOwner = *static_cast<Owner const*>(a_pObject);
        if constexpr (tBase::tGetter::c_bByConstRef)
        {
            tValue const& rtValue = (roOwner.*this->m_pGetter)();
            a_roOut.Destruct();
            if constexpr (tBase::c_bReadOnly)
            {
                // The object's own value, seen in place.
                a_roOut.Construct(const_cast<tValue*>(&rtValue), *this->m_pType, false);
            }
            else
            {
                // A copy of the whole object, of its most derived class.
                qIMetaType const& roBest = *this->m_pType->GetObjectBestMetaType(&rtValue);
                a_roOut.Construct(roBest.CopyCreateObject(&rtValue), roBest, true);
            }
        }
        else
        {
            tValue const tTemporary = (roOwner.*this->m_pGetter)();
            a_roOut.Destruct();
            a_roOut.Construct(this->m_pType->CopyCreateObject(&tTemporary), *this->m_pType, true);
        }
    }

    // A value of another type, or a write without a setter, is refused.
    void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int, unsigned int) const override
    {
        if constexpr (!tBase::c_bReadOnly)
        {
            if (!this->m_pSetter || a_roValue.IsEmpty() || !a_roValue.GetType()->IsKindOf(*this->m_pType))
                return;
            Owner& roOwner = *static_cast<Owner*>(a_pObject);
            // A by-copy setter gets its own copy; a const-reference one the variant's value.
            (roOwner.*this->m_pSetter)(a_roValue.template GetValue<tValue>());
        }
        else
        {
            (void)a_pObject;
            (void)a_roValue;
        }
    }
};

// Builds an accessor property of Owner and registers it on its meta-class.
template <class Owner, class G, class S>
qIMetaProperty& _qRegisterAccessorProperty(qCMetaClass& a_roMetaClass, unsigned int a_uId,
                                           qCTStr<char> const& a_rsName, G a_pGetter, S a_pSetter)
{
    qIMetaProperty* const pProperty = new qCTMetaProperty<Owner, G, S>(a_pGetter, a_pSetter);
    __qRegisterProperty(0, a_roMetaClass, *pProperty, a_uId, a_rsName, g_sCurrentCategory);
    return *pProperty;
}

// ----------------------------------------------------------- function properties

// Built afresh for every read or write of a function property.
struct qSFunctionsMetaPropertyInfo
{
    unsigned int m_uMemberId = 0;
    unsigned int m_uIndex = 0xFFFFFFFFu;
    unsigned int m_uSubIndex = 0;
};

// A value computed by two free functions; either may be null.
template <class Owner, class T>
class qCTFunctionsMetaProperty : public qIMetaProperty
{
public:
    typedef T (*tGetter)(qSFunctionsMetaPropertyInfo const&, Owner const&);
    typedef void (*tSetter)(qSFunctionsMetaPropertyInfo const&, Owner&, T);

    qCTFunctionsMetaProperty(tGetter a_pfGetter, tSetter a_pfSetter) : m_pGetter(a_pfGetter), m_pSetter(a_pfSetter)
    {
        SetType(qTGetMetaType<T>());
    }

    // Without a getter the output is left empty.
    void _GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int a_uIndex, unsigned int a_uSubIndex) const override
    {
        a_roOut.Destruct();
        if (!m_pGetter)
            return;
        qSFunctionsMetaPropertyInfo const oInfo{GetId(), a_uIndex, a_uSubIndex};
        T const tValue = m_pGetter(oInfo, *static_cast<Owner const*>(a_pObject));
        a_roOut.Construct(m_pType->CopyCreateObject(&tValue), *m_pType, true);
    }
    void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int a_uIndex,
                   unsigned int a_uSubIndex) const override
    {
        if (!m_pSetter || a_roValue.IsEmpty() || !a_roValue.GetType()->IsKindOf(*m_pType))
            return;
        qSFunctionsMetaPropertyInfo const oInfo{GetId(), a_uIndex, a_uSubIndex};
        m_pSetter(oInfo, *static_cast<Owner*>(a_pObject), a_roValue.GetValue<T>());
    }
    bool _CanSetValue() const override { return m_pSetter != nullptr; }
    bool HasGetter() const override { return m_pGetter != nullptr; }
    bool HasSetter() const override { return m_pSetter != nullptr; }

    tGetter m_pGetter;
    tSetter m_pSetter;
};

// Builds a function property of Owner, registers it on Owner's meta-class and
// answers it for the label, unit and marks.
template <class Owner, class T>
qIMetaProperty& _qRegisterFunctionsProperty(unsigned long, unsigned int a_uMemberId, qCTStr<char> const& a_rsName,
                                            T (*a_pfGetter)(qSFunctionsMetaPropertyInfo const&, Owner const&),
                                            void (*a_pfSetter)(qSFunctionsMetaPropertyInfo const&, Owner&, T),
                                            qCTStr<char> const& a_rsCategory)
{
    qIMetaProperty* const pProperty = new qCTFunctionsMetaProperty<Owner, T>(a_pfGetter, a_pfSetter);
    qCMetaClass& roMetaClass = *static_cast<qCMetaClass*>(qCTRegisterClass<Owner>::ms_pMetaClass);
    __qRegisterProperty(0, roMetaClass, *pProperty, a_uMemberId, a_rsName, a_rsCategory);
    return *pProperty;
}

// ------------------------------------------------------- variant-value property

// "Value" of the qCVariant meta-class: the value a variant holds, of whatever
// type it holds (the property has no value type).
class qCVariantValueMetaProperty : public qIMetaProperty
{
public:
    static constexpr unsigned int c_uMemberId = 1810;

    // An owned copy of the held value; an empty variant leaves the output as it was.
    void _GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int, unsigned int) const override;
    // The variant owns a copy of the value; an empty value is refused.
    void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int, unsigned int) const override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
};

// The static constructor of the qCVariant meta-class: its "Value" property.
void _qVariantStaticConstructor(qIMetaClass& a_roMetaClass);
