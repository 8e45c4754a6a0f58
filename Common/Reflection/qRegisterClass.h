// How a class registers itself. A reflected class declares its registration
// in its body with qDECLARE_CLASS (or qDECLARE_VIRTUAL_CLASS for the root of
// a hierarchy whose objects report their own meta-class) and its source file
// says qIMPLEMENT_CLASS: during static initialisation that hands the class's
// InitializeMetaClass to the lister; at start-up it builds the meta-class,
// super class first, and the class's StaticConstructor (its own or the one
// it inherits) fills it. No hand-written list of classes exists anywhere.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "Common/Reflection/qMetaClassLister.h"

// The argument type of the null setter.
struct qCNullSetterParam
{
};

// The class that stands for the absence of a class (native id 1). Every root
// class's registration makes sure it exists; it is never a super class.
class qCNullClass
{
public:
    static void _StaticConstructor(qCMetaClass&) {}
    // The setter a read-only accessor property stores; never called through it.
    void NullSetter(qCNullSetterParam) {}
};

// ------------------------------------------------------------ native types

class qINativeMetaClass : public qCMetaClass
{
public:
    explicit qINativeMetaClass(unsigned int a_uId) : qCMetaClass(a_uId, true, false, true, false) {}
};

// Construction, copy and comparison are those of the native type T.
template <class T, unsigned int N>
class qCTNativeMetaClass : public qINativeMetaClass
{
public:
    qCTNativeMetaClass() : qINativeMetaClass(N) {}

    void DefaultConstructObject(void* a_pObject) const override
    {
        if constexpr (!std::is_same_v<T, qCNullClass>)
            new (a_pObject) T();
    }
    void CopyConstructObject(void* a_pObject, void const* a_pSource) const override
    {
        if constexpr (!std::is_same_v<T, qCNullClass>)
            new (a_pObject) T(*static_cast<T const*>(a_pSource));
    }
    void DestructObject(void*) const override {}
    // Texts compare by address, floats by floating equality (NaN equals nothing).
    bool TestObjectsEquality(void const* a_p1, void const* a_p2) const override
    {
        if constexpr (std::is_same_v<T, qCNullClass>)
            return true;
        else
            return *static_cast<T const*>(a_p1) == *static_cast<T const*>(a_p2);
    }
};

template <class T> class qCTRegisterClass;

// The registration of a native type under its fixed id N.
template <class T, unsigned int N>
class qCTRegisterNativeClass
{
public:
    static inline qIMetaClass* ms_pMetaClass = nullptr;

    static qIMetaClass* Register();
    // Keeps a class already registered under N (registering twice keeps the first).
    static void InitializeMetaClass();
};

// The void meta-class: a plain qCMetaClass named "void" (id 2, size 0); the
// one registered under that name when there is one.
qCMetaClass* _qInitializeVoidMetaClass();

// ---------------------------------------------------------- class registration

template <class T>
class qCTRegisterClass
{
public:
    // All ones from static initialisation until the class is built.
    static inline qIMetaClass* ms_pMetaClass = nullptr;

    static qIMetaClass* Register()
    {
        if (!ms_pMetaClass)
        {
            qCMetaClassLister::GrabInstance().RegisterMetaClassInit(&InitializeMetaClass);
            ms_pMetaClass = reinterpret_cast<qIMetaClass*>(~std::uintptr_t(0));
        }
        return ms_pMetaClass;
    }
    static qIMetaClass* MetaClass() { return ms_pMetaClass; }
    static qCTStr<char> const& GetClassName() { return T::ClassName(); }
    // Idempotent: a class already registered under the same full id is kept.
    static void InitializeMetaClass();

    static void _InvokeStaticConstructor(qIMetaClass& a_roMetaClass)
    {
        T::StaticConstructor(static_cast<qCMetaClass&>(a_roMetaClass));
    }
};

// Construction of one T in place, as registrations store it: an abstract
// class (or one without the constructor) has no construction.
template <class T>
struct qSTTypeConstruction
{
    static void DefaultConstruct(void* a_pObject)
    {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            new (a_pObject) T();
    }
    static void CopyConstruct(void* a_pObject, void const* a_pSource)
    {
        if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
            new (a_pObject) T(*static_cast<T const*>(a_pSource));
    }
    // An abstract class is destroyed through its virtual destructor.
    static void Destruct(void* a_pObject)
    {
        if constexpr (!std::is_abstract_v<T> || std::has_virtual_destructor_v<T>)
            static_cast<T*>(a_pObject)->~T();
        else
            (void)a_pObject;
    }
    static constexpr bool c_bConstructible = std::is_default_constructible_v<T> && !std::is_abstract_v<T>;
    static constexpr bool c_bCopyable = std::is_copy_constructible_v<T> && !std::is_abstract_v<T>;
};

#define _qDECLARE_CLASS_COMMON(Class, SuperClass, Id)                                                             \
public:                                                                                                          \
    typedef SuperClass tSuperClass;                                                                              \
    static constexpr unsigned int c_uClassId = Id;                                                               \
    static qCTStr<char> const& ClassName()                                                                       \
    {                                                                                                            \
        static qCTStr<char> const s_sName(#Class, true, true);                                                   \
        return s_sName;                                                                                          \
    }                                                                                                            \
    static void _DefaultConstructObject(void* a_pObject) { qSTTypeConstruction<Class>::DefaultConstruct(a_pObject); } \
    static void _CopyConstructObject(void* a_pObject, void const* a_pSource)                                     \
    {                                                                                                            \
        qSTTypeConstruction<Class>::CopyConstruct(a_pObject, a_pSource);                                        \
    }                                                                                                            \
    static void _DestructObject(void* a_pObject) { qSTTypeConstruction<Class>::Destruct(a_pObject); }           \
    static qIMetaClass const* _GetBestMetaClass(void const* a_pObject)                                           \
    {                                                                                                            \
        if constexpr (std::is_polymorphic_v<Class>)                                                              \
            return static_cast<Class const*>(a_pObject)->GetMetaClass();                                         \
        else                                                                                                     \
            return (void)a_pObject, qCTRegisterClass<Class>::ms_pMetaClass;                                      \
    }

// An interface registered as a kind: its meta-class is a qCKindMetaClass
// with no size, no construction functions and no static constructor.
#define qDECLARE_KIND_CLASS(Class, SuperClass, Id)                                                               \
    _qDECLARE_CLASS_COMMON(Class, SuperClass, Id)                                                                \
    static constexpr bool c_bKindClass = true;                                                                   \
    _qMAYBE_OVERRIDE_BEGIN                                                                                       \
    virtual qIMetaClass* GetMetaClass() const { return qCTRegisterClass<Class>::ms_pMetaClass; }                 \
    _qMAYBE_OVERRIDE_END

// Whether qDECLARE_CLASS's GetMetaClass overrides depends on the super class,
// which the macro cannot see, so it carries no override and clang is told
// not to ask for one there (g++ has no such warning).
#if defined(__clang__)
#define _qMAYBE_OVERRIDE_BEGIN                                                                                   \
    _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Winconsistent-missing-override\"")
#define _qMAYBE_OVERRIDE_END _Pragma("clang diagnostic pop")
#else
#define _qMAYBE_OVERRIDE_BEGIN
#define _qMAYBE_OVERRIDE_END
#endif

// SuperClass is qCNullClass for a root class.
#define qDECLARE_CLASS(Class, SuperClass, Id)                                                                    \
    _qDECLARE_CLASS_COMMON(Class, SuperClass, Id)                                                                \
    static constexpr bool c_bKindClass = false;                                                                  \
    _qMAYBE_OVERRIDE_BEGIN                                                                                       \
    qIMetaClass* GetMetaClass() const { return qCTRegisterClass<Class>::ms_pMetaClass; }                         \
    _qMAYBE_OVERRIDE_END

// The root of a hierarchy whose objects tell their own meta-class.
#define qDECLARE_VIRTUAL_CLASS(Class, SuperClass, Id)                                                            \
    _qDECLARE_CLASS_COMMON(Class, SuperClass, Id)                                                                \
    static constexpr bool c_bKindClass = false;                                                                  \
    virtual qIMetaClass* GetMetaClass() const { return qCTRegisterClass<Class>::ms_pMetaClass; }

#define _qREGISTER_CONCAT2(a, b) a##b
#define _qREGISTER_CONCAT(a, b) _qREGISTER_CONCAT2(a, b)
// In the class's source file, at namespace scope.
#define qIMPLEMENT_CLASS(Class)                                                                                  \
    [[maybe_unused]] static qIMetaClass* const _qREGISTER_CONCAT(s_pRegisterClass_, __COUNTER__) =               \
        qCTRegisterClass<Class>::Register()

// A class that can be built in C++ but that the reflection only finds and
// never creates (an access adapter kind) says c_bRegisterAbstract = true.
template <class T>
inline constexpr bool qTRegisteredAbstract = requires { requires T::c_bRegisterAbstract; };

template <class T>
void qCTRegisterClass<T>::InitializeMetaClass()
{
    typedef typename T::tSuperClass tSuper;
    constexpr bool c_bRoot = std::is_same_v<tSuper, qCNullClass>;
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    qCMetaTypeFullId oId;
    oId.Append(T::c_uClassId, false);
    if (qIMetaClass* const pFound = roLister.TryFindMetaClassByFullId(oId))
    {
        roLister._NoteSharedId(*pFound, T::ClassName());
        ms_pMetaClass = pFound;
        return;
    }
    constexpr bool c_bKind = T::c_bKindClass;
    typedef std::conditional_t<c_bKind, qCKindMetaClass, qCMetaClass> tMetaClass;
    tMetaClass* const pMetaClass = new tMetaClass(0, true, false, false, false);
    ms_pMetaClass = pMetaClass;
    if constexpr (c_bRoot)
        qCTRegisterNativeClass<qCNullClass, 1>::InitializeMetaClass();
    else
        qCTRegisterClass<tSuper>::InitializeMetaClass();
    if constexpr (!c_bKind)
    {
        pMetaClass->SetObjectSizeAndAlign(sizeof(T), alignof(T));
        if constexpr (qSTTypeConstruction<T>::c_bConstructible)
            pMetaClass->m_pfDefaultConstruct = &T::_DefaultConstructObject;
        if constexpr (qSTTypeConstruction<T>::c_bCopyable)
            pMetaClass->m_pfCopyConstruct = &T::_CopyConstructObject;
        pMetaClass->m_pfDestruct = &T::_DestructObject;
    }
    pMetaClass->SetName(T::ClassName());
    pMetaClass->SetId(T::c_uClassId);
    pMetaClass->SetFlag(qIMetaItem::c_uFlagNoVTable | qIMetaItem::c_uFlagAbstract, false);
    pMetaClass->SetFlag(qIMetaItem::c_uFlagAbstract, std::is_abstract_v<T> || qTRegisteredAbstract<T>);
    qCMetaClassLister::tStaticConstructor pfStaticConstructor = nullptr;
    if constexpr (!c_bKind && requires(qCMetaClass& a_roMetaClass) { T::StaticConstructor(a_roMetaClass); })
        pfStaticConstructor = &_InvokeStaticConstructor;
    roLister.RegisterMetaClass(*pMetaClass, pfStaticConstructor);
    if constexpr (!c_bRoot)
        if (qCTRegisterClass<tSuper>::ms_pMetaClass)
            pMetaClass->SetSuperClass(*qCTRegisterClass<tSuper>::ms_pMetaClass);
    pMetaClass->m_pfBestClass = &T::_GetBestMetaClass;
}

// ------------------------------------------------------- native registrations

template <class T, unsigned int N>
qIMetaClass* qCTRegisterNativeClass<T, N>::Register()
{
    if (!ms_pMetaClass)
    {
        qCMetaClassLister::GrabInstance().RegisterMetaClassInit(&InitializeMetaClass);
        ms_pMetaClass = reinterpret_cast<qIMetaClass*>(~std::uintptr_t(0));
    }
    return ms_pMetaClass;
}

template <class T, unsigned int N>
void qCTRegisterNativeClass<T, N>::InitializeMetaClass()
{
    if constexpr (std::is_void_v<T>)
    {
        ms_pMetaClass = _qInitializeVoidMetaClass();
    }
    else
    {
        qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
        if (qIMetaClass* const pFound = roLister.TryFindMetaClass(N))
        {
            roLister._NoteSharedId(*pFound, qCTRegisterClass<T>::GetClassName());
            ms_pMetaClass = pFound;
            return;
        }
        qCMetaClass* const pMetaClass = new qCTNativeMetaClass<T, N>();
        ms_pMetaClass = pMetaClass;
        pMetaClass->SetFlag(qIMetaItem::c_uFlagOption1 | qIMetaItem::c_uFlagNoVTable, true);
        pMetaClass->SetFlag(qIMetaItem::c_uFlagOption2 | qIMetaItem::c_uFlagAbstract, false);
        pMetaClass->SetName(qCTRegisterClass<T>::GetClassName());
        pMetaClass->SetObjectSizeAndAlign(sizeof(T), alignof(T));
        roLister.RegisterMetaClass(*pMetaClass, nullptr);
    }
}

// The native types and their fixed ids.
#define qFOR_EACH_NATIVE_TYPE(X)                                                                                  \
    X(qCNullClass, 1, "qCNullClass")                                                                             \
    X(unsigned char, 3, "qUInt8")                                                                                \
    X(signed char, 4, "qInt8")                                                                                   \
    X(unsigned short, 5, "qUInt16")                                                                              \
    X(short, 6, "qInt16")                                                                                        \
    X(unsigned int, 7, "qUInt")                                                                                  \
    X(int, 8, "qInt")                                                                                            \
    X(bool, 9, "qBool")                                                                                          \
    X(char, 10, "qChar")                                                                                         \
    X(char const*, 11, "qSz")                                                                                    \
    X(wchar_t const*, 12, "qSzW")                                                                                \
    X(void*, 13, "qPtr")                                                                                         \
    X(float, 15, "qFloat")                                                                                       \
    X(double, 16, "qDouble")                                                                                     \
    X(wchar_t, 21, "qCharW")                                                                                     \
    X(unsigned long long, 22, "qUInt64")                                                                         \
    X(long long, 23, "qInt64")

#define _qDECLARE_NATIVE_NAME(Type, Id, Name)                                                                    \
    template <>                                                                                                  \
    qCTStr<char> const& qCTRegisterClass<Type>::GetClassName();
qFOR_EACH_NATIVE_TYPE(_qDECLARE_NATIVE_NAME)
template <>
qCTStr<char> const& qCTRegisterClass<void>::GetClassName();
#undef _qDECLARE_NATIVE_NAME

// The native id of T (0 when T is not a native type).
template <class T> inline constexpr unsigned int qTNativeClassId = 0;
#define _qDECLARE_NATIVE_ID(Type, Id, Name) template <> inline constexpr unsigned int qTNativeClassId<Type> = Id;
qFOR_EACH_NATIVE_TYPE(_qDECLARE_NATIVE_ID)
template <> inline constexpr unsigned int qTNativeClassId<void> = 2;
#undef _qDECLARE_NATIVE_ID

// The class id of a registered class; types registered by hand specialise it.
template <class T>
inline constexpr unsigned int qTClassId = T::c_uClassId;

// The meta-class of native type T (null before the classes are built).
template <class T>
qIMetaClass* qTGetNativeMetaClass()
{
    return qCTRegisterNativeClass<T, qTNativeClassId<T>>::ms_pMetaClass;
}
