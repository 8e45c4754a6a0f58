// Method descriptors: a member function of a reflected class, called from
// data with its arguments as variants. Delegates store method member ids in
// level data, so Invoke checks what it is given (count, types, object) and
// refuses rather than read a value that is not there.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qVariant.h"

// The meta-type of a parameter: a T const& parameter has the reference meta-type over T.
template <class P>
qIMetaType const* qTGetArgumentMetaType()
{
    if constexpr (std::is_lvalue_reference_v<P>)
    {
        static_assert(std::is_const_v<std::remove_reference_t<P>>, "reference parameters are const");
        return &qCTRegisterType<P>::MetaType();
    }
    else
    {
        return qTGetMetaType<P>();
    }
}

// The meta-type of a result: void the null class, a T const& result its own
// reference meta-type (an address cell), anything else its value's meta-type.
template <class R>
qIMetaType const* qTGetResultMetaType()
{
    if constexpr (std::is_lvalue_reference_v<R>)
        return &qCTRegisterType<qCTReferableRef<std::remove_reference_t<R>>>::MetaType();
    else
        return qTGetMetaType<R>();
}

// Whether a variant can stand for a parameter of type P: it holds a value,
// and when it knows its type that type is a kind of the parameter's (for a
// T const& parameter, a kind of T or the reference meta-type over T).
template <class P>
bool qTIsArgumentAccepted(qCVariant const& a_roArgument)
{
    if (a_roArgument.IsEmpty())
        return false;
    qIMetaType const* const pType = a_roArgument.GetType();
    if (!pType)
        return true;
    if constexpr (std::is_lvalue_reference_v<P>)
        return pType->IsKindOf(*qTGetMetaType<std::remove_cvref_t<P>>()) ||
               pType->IsKindOf(qCTRegisterType<P>::MetaType());
    else
        return pType->IsKindOf(*qTGetMetaType<P>());
}

// C is written const-qualified for a const member function. At most four arguments.
template <class C, class R, class... P>
class qCTMetaMethod : public qIMetaMethod
{
    static_assert(sizeof...(P) <= 4, "a method has at most four arguments");
    typedef std::remove_const_t<C> tClass;

public:
    static constexpr unsigned int c_uArity = sizeof...(P);
    typedef std::conditional_t<std::is_const_v<C>, R (tClass::*)(P...) const, R (tClass::*)(P...)> tFunction;

    explicit qCTMetaMethod(tFunction a_pFunction) : m_pFunction(a_pFunction) { _Init(); }

    // The argument list holds exactly the arity (length and capacity).
    void _Init()
    {
        m_vpArguments.SetLength(c_uArity, true);
        qIMetaType const* const apTypes[c_uArity + 1] = {qTGetArgumentMetaType<P>()..., nullptr};
        for (unsigned int i = 0; i < c_uArity; ++i)
        {
            m_vpArguments[i] = new qCMetaArgument();
            m_vpArguments[i]->m_pType = apTypes[i];
        }
        m_oReturn.m_pType = qTGetResultMetaType<R>();
    }

    bool IsConst() const override { return std::is_const_v<C>; }

    // Arguments beyond the arity are ignored. A refused call (null object,
    // fewer arguments than the arity, an argument of another type) runs
    // nothing and leaves the result as it was. A void method leaves the
    // result untouched; a null result drops the returned value.
    bool Invoke(void* a_pObject, qCTBuffer<qCVariant> const& a_aArguments, qCVariant* a_pResult) const override
    {
        if (!a_pObject || a_aArguments.GetLength() < c_uArity)
            return false;
        if (!_AcceptsArguments(a_aArguments, std::index_sequence_for<P...>()))
            return false;
        tClass* const pObject = static_cast<tClass*>(a_pObject);
        if constexpr (std::is_void_v<R>)
        {
            _Call(*pObject, a_aArguments, std::index_sequence_for<P...>());
        }
        else if constexpr (std::is_lvalue_reference_v<R>)
        {
            R rResult = _Call(*pObject, a_aArguments, std::index_sequence_for<P...>());
            if (a_pResult)
            {
                // An address cell: the caller reaches the object itself through it.
                void const* const pAddress = &rResult;
                qIMetaType const& roType = *m_oReturn.m_pType;
                a_pResult->Destruct();
                a_pResult->Construct(roType.CopyCreateObject(&pAddress), roType, true);
            }
        }
        else
        {
            R const tResult = _Call(*pObject, a_aArguments, std::index_sequence_for<P...>());
            if (a_pResult)
            {
                // The previous result stays valid through the call; released only now.
                qIMetaType const& roType = *m_oReturn.m_pType;
                a_pResult->Destruct();
                a_pResult->Construct(roType.CopyCreateObject(&tResult), roType, true);
            }
        }
        return true;
    }

    tFunction m_pFunction;

private:
    template <std::size_t... I>
    static bool _AcceptsArguments(qCTBuffer<qCVariant> const& a_aArguments, std::index_sequence<I...>)
    {
        return (qTIsArgumentAccepted<P>(a_aArguments[I]) && ...);
    }

    // A by-value parameter gets a copy of the variant's value; a T const& one
    // the variant's value itself.
    template <std::size_t... I>
    R _Call(tClass& a_roObject, qCTBuffer<qCVariant> const& a_aArguments, std::index_sequence<I...>) const
    {
        (void)a_aArguments;
        return (a_roObject.*m_pFunction)(
            *static_cast<std::remove_cvref_t<P> const*>(a_aArguments[static_cast<unsigned int>(I)].GetValuePtr())...);
    }
};

// Names the descriptor and its arguments and registers it on the meta-class;
// answers it for labels and units.
inline qIMetaMethod& _qRegisterMethod(qCMetaClass& a_roMetaClass, qIMetaMethod& a_roMethod, unsigned int a_uId,
                                      qCTStr<char> const& a_rsName, qCTStr<char> const* const a_apsArgs[4])
{
    a_roMethod.SetCategory(g_sCurrentCategory);
    __qRegisterMethod(0, a_roMethod, a_uId, a_rsName, *a_apsArgs[0], *a_apsArgs[1], *a_apsArgs[2], *a_apsArgs[3],
                      a_roMethod.GetArgumentsCount());
    a_roMetaClass.RegisterMethod(a_roMethod);
    return a_roMethod;
}

// The descriptor of a member function, its class and signature read from the
// pointer (a function of a base binds the base).
template <class C, class R, class... P>
qIMetaMethod& qTRegisterMethod(qCMetaClass& a_roMetaClass, R (C::*a_pFunction)(P...), unsigned int a_uId,
                               qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsArg0 = qCTStr<char>(),
                               qCTStr<char> const& a_rsArg1 = qCTStr<char>(),
                               qCTStr<char> const& a_rsArg2 = qCTStr<char>(),
                               qCTStr<char> const& a_rsArg3 = qCTStr<char>())
{
    qCTStr<char> const* const apsArgs[4] = {&a_rsArg0, &a_rsArg1, &a_rsArg2, &a_rsArg3};
    return _qRegisterMethod(a_roMetaClass, *new qCTMetaMethod<C, R, P...>(a_pFunction), a_uId, a_rsName, apsArgs);
}

template <class C, class R, class... P>
qIMetaMethod& qTRegisterMethod(qCMetaClass& a_roMetaClass, R (C::*a_pFunction)(P...) const, unsigned int a_uId,
                               qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsArg0 = qCTStr<char>(),
                               qCTStr<char> const& a_rsArg1 = qCTStr<char>(),
                               qCTStr<char> const& a_rsArg2 = qCTStr<char>(),
                               qCTStr<char> const& a_rsArg3 = qCTStr<char>())
{
    qCTStr<char> const* const apsArgs[4] = {&a_rsArg0, &a_rsArg1, &a_rsArg2, &a_rsArg3};
    return _qRegisterMethod(a_roMetaClass, *new qCTMetaMethod<C const, R, P...>(a_pFunction), a_uId, a_rsName,
                            apsArgs);
}
