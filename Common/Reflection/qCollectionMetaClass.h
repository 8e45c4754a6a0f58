// Collection meta-classes: one meta-class per buffer, vector and fixed-array
// type, told apart by full ids that each instance writes itself (kind id,
// then the element's ids). Names and labels come from the element once every
// class exists (3700). Buffers carry the indexed "Objects" property (3900);
// vectors reach it through their super class, the buffer of the same element.
#pragma once

#include <cstddef>

#include "Common/Kernel/qArray.h"
#include "Common/Reflection/qCollectionAccess.h"
#include "Common/Reflection/qKernelTypesReflection.h"
#include "Common/Reflection/qMetaProperty.h"

// The common root of buffer, vector, map and node-list meta-classes,
// registered by hand: no size, no construction.
class qICollectionBase
{
public:
    static constexpr unsigned int c_uClassId = 17615494;
};
template <>
void qCTRegisterClass<qICollectionBase>::InitializeMetaClass();

// The ids an element type adds to a collection's full id.
template <class E>
struct qSTCollectionElementId
{
    static void Append(qCMetaTypeFullId& a_roId)
    {
        if constexpr (std::is_pointer_v<E> && qTNativeClassId<E> == 0)
        {
            a_roId.Append(qCPointerMetaType::c_uMetaTypeId, false);
            a_roId.Append(qTClassId<std::remove_cv_t<std::remove_pointer_t<E>>>, false);
        }
        else if constexpr (qTNativeClassId<E> != 0)
            a_roId.Append(qTNativeClassId<E>, false);
        else if constexpr (std::is_enum_v<E>)
            a_roId.Append(qTEnumClassId<E>, false);
        else
            a_roId.Append(qTClassId<E>, false);
    }
};

// The meta-class of E's own registration: a pointer element its pointer meta-type.
template <class E>
void qTInitializeElementMetaClass()
{
    if constexpr (std::is_pointer_v<E> && qTNativeClassId<E> == 0)
        qTInitializeElementMetaClass<std::remove_cv_t<std::remove_pointer_t<E>>>();
    else if constexpr (qTNativeClassId<E> != 0)
        qCTRegisterNativeClass<E, qTNativeClassId<E>>::InitializeMetaClass();
    else if constexpr (std::is_enum_v<E>)
        qCTRegisterEnumClass<E, qTEnumClassId<E>>::InitializeMetaClass();
    else
        qCTRegisterClass<E>::InitializeMetaClass();
}

// ------------------------------------------------------------ registrations

template <class B>
class qCTBufferMetaClass;
template <class V>
class qCTVectorMetaClass;
template <class A>
class qCTArrayMetaClass;

// Finds the collection meta-class by the full id M writes, else creates and
// registers one: every unit that reflects the same collection shares it.
template <class M>
qIMetaClass* _qTInitializeCollectionMetaClass()
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    qCMetaTypeFullId oId;
    M::AppendIdT(oId);
    if (qIMetaClass* const pFound = roLister.TryFindMetaClassByFullId(oId))
        return pFound;
    M* const pMetaClass = new M();
    roLister.RegisterMetaClass(*pMetaClass, &M::StaticConstructor);
    return pMetaClass;
}

// The class body declares tCollection and tMetaClass first.
#define _qDECLARE_COLLECTION_REGISTRATION()                                                  \
public:                                                                                                          \
    static inline qIMetaClass* ms_pMetaClass = nullptr;                                                          \
    static qIMetaClass* Register()                                                                               \
    {                                                                                                            \
        if (!ms_pMetaClass)                                                                                      \
        {                                                                                                        \
            qCMetaClassLister::GrabInstance().RegisterMetaClassInit(&InitializeMetaClass);                       \
            ms_pMetaClass = reinterpret_cast<qIMetaClass*>(~std::uintptr_t(0));                                  \
        }                                                                                                        \
        return ms_pMetaClass;                                                                                    \
    }                                                                                                            \
    static qIMetaClass* MetaClass() { return ms_pMetaClass; }                                                    \
    static qIMetaClass* GetMetaClass(tCollection const*) { return ms_pMetaClass; }                                \
    static void InitializeMetaClass() { ms_pMetaClass = _qTInitializeCollectionMetaClass<tMetaClass>(); }

template <class T>
class qCTRegisterClass<qCTBuffer<T>>
{
    typedef qCTBuffer<T> tCollection;
    typedef qCTBufferMetaClass<tCollection> tMetaClass;
    _qDECLARE_COLLECTION_REGISTRATION()
};

template <class T>
class qCTRegisterClass<qCTVector<T, qCBasicAllocator, 0>>
{
    typedef qCTVector<T, qCBasicAllocator, 0> tCollection;
    typedef qCTVectorMetaClass<tCollection> tMetaClass;
    _qDECLARE_COLLECTION_REGISTRATION()
};

template <class T, unsigned int N>
class qCTRegisterClass<qCTArrayBase<T, N>>
{
    typedef qCTArrayBase<T, N> tCollection;
    typedef qCTArrayMetaClass<tCollection> tMetaClass;
    _qDECLARE_COLLECTION_REGISTRATION()
};

#undef _qDECLARE_COLLECTION_REGISTRATION

// A meta-class whose name and label are composed from its arguments.
class qICollectionMetaClass : public qCMetaClass
{
public:
    void Clear() override;                              // also empties the composed texts

    qCTString<char> m_sComposedName;
    qCTString<char> m_sComposedLabel;
};

class qIBufferObjectMetaProperty;

class qIBufferMetaClass : public qCMetaClass
{
public:
    static constexpr unsigned int c_uClassId = 17615495;

    explicit qIBufferMetaClass(qIMetaType const* a_pElement);

    void Initialize() override;                         // under qICollectionBase
    // "qCTBuffer<element>"/"Buffer of <label>", only while the placeholder name stands.
    void BuildFinalName() override;
    void CleanFinalName() override;                     // also the element's

    qIMetaType const* GetObjectType() const { return m_pObjectType; }
    qIBufferObjectMetaProperty* GetObjectField() const { return m_pObjectField; }
    // Gives every buffer meta-class its "Objects" property (once, at 3900).
    static void RegisterBufferObjectProperties();

    qIMetaType const* m_pObjectType;
    qIBufferObjectMetaProperty* m_pObjectField = nullptr;
};

class qIVectorMetaClass : public qCMetaClass
{
public:
    static constexpr unsigned int c_uClassId = 17615500;
    static constexpr unsigned int c_uAllocatorId = 8456;    // qCBasicAllocator, alignment 0

    qIVectorMetaClass();

    // Those of the super class, the buffer of the same element.
    qIMetaType const* GetObjectType() const;
    qIBufferObjectMetaProperty* GetObjectField() const;
    void BuildFinalName() override;
    void CleanFinalName() override;
};

// The "Objects" property of a buffer meta-class: element i of a buffer (or of
// a vector, whose first fields are a buffer's).
class qIBufferObjectMetaProperty : public qIMetaProperty
{
public:
    static constexpr unsigned int c_uMemberId = 14683;

    void SetClass(qCMetaClass* a_pClass) override;      // the value type becomes the element type
    bool _IsIndexed() const override { return true; }
    unsigned int _GetIndexMax(void const* a_pBuffer) const override;   // the element count
    // A view on the element in place; an index at or past the count leaves the output as it was.
    void _GetValue(void* a_pBuffer, qCVariant& a_roOut, unsigned int a_uIndex, unsigned int) const override;
    // Destroys the element and copy-constructs it from the value (through a
    // temporary when the value is that element); past the count nothing changes.
    void _SetValue(void* a_pBuffer, qCVariant const& a_roValue, unsigned int a_uIndex, unsigned int) const override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
};

// Buffers and vectors: {u32 count; T* data} first.
struct _qSBufferHead
{
    unsigned int m_uLength;
    void* m_pData;
};

template <class T>
class qCTBufferMetaClass<qCTBuffer<T>> : public qIBufferMetaClass
{
public:
    // The element's class is built first (a pointer meta-type is made over
    // it); Initialize stores the element type again all the same.
    qCTBufferMetaClass() : qIBufferMetaClass(_Element()) {}

    static void AppendIdT(qCMetaTypeFullId& a_roId)
    {
        a_roId.Append(c_uClassId, false);
        qSTCollectionElementId<T>::Append(a_roId);
    }
    void AppendId(qCMetaTypeFullId& a_roId) const override { AppendIdT(a_roId); }
    void Initialize() override
    {
        qIBufferMetaClass::Initialize();
        m_pObjectType = qTGetMetaType<T>();
    }
    static void StaticConstructor(qIMetaClass& a_roMetaClass);

private:
    static qIMetaType const* _Element()
    {
        qTInitializeElementMetaClass<T>();
        return qTGetMetaType<T>();
    }
};

template <class T>
class qCTVectorMetaClass<qCTVector<T, qCBasicAllocator, 0>> : public qIVectorMetaClass
{
    typedef qCTVector<T, qCBasicAllocator, 0> tVector;

public:
    qCTVectorMetaClass()
    {
        qCTRegisterClass<qCTBuffer<T>>::InitializeMetaClass();
        SetObjectSizeAndAlign(sizeof(tVector), alignof(tVector));
        m_pfCopyConstruct = &qSTTypeConstruction<tVector>::CopyConstruct;
        m_pfDestruct = &qSTTypeConstruction<tVector>::Destruct;
    }

    static void AppendIdT(qCMetaTypeFullId& a_roId)
    {
        a_roId.Append(c_uClassId, false);
        a_roId.Append(c_uAllocatorId, false);
        qSTCollectionElementId<T>::Append(a_roId);
    }
    void AppendId(qCMetaTypeFullId& a_roId) const override { AppendIdT(a_roId); }
    void Initialize() override
    {
        if (qIMetaClass* const pBuffer = qCTRegisterClass<qCTBuffer<T>>::ms_pMetaClass)
            SetSuperClass(*pBuffer);
        qCMetaClass::Initialize();
    }
    static void StaticConstructor(qIMetaClass& a_roMetaClass);
};

// The "Objects" properties, at 3900 (true); nothing with false.
void _qRegisterBufferObjectProperties(bool a_bInit);

// Names an array meta-class "qCTArray<element, N>"/"Array of N <label>" and
// gives it the array's size and its kind's id.
void _qInitArrayMetaClass(qIMetaClass& a_roMetaClass, qIMetaType const& a_roElement, unsigned int a_uCount,
                          unsigned long a_uSize, unsigned long a_uAlign);

// The initializers of the other collection kinds; each also sets its
// kind's class id. A map takes its key and value types from a pair meta-class.
void _qInitMapMetaClass(qICollectionMetaClass& a_roMetaClass, qIMetaType const& a_roPair);
void _qInitNodeListMetaClass(qICollectionMetaClass& a_roMetaClass, qIMetaType const& a_roElement);
void _qInitTinyNodeListMetaClass(qICollectionMetaClass& a_roMetaClass, qIMetaType const& a_roElement,
                                 unsigned int a_uCount);

// "qCTPair<first, second>"/"Pair of <first> and <second>"; its full id is
// the kind's id followed by both types' full ids.
class qIPairMetaClass : public qCMetaClass
{
public:
    static constexpr unsigned int c_uClassId = 17615399;

    qIPairMetaClass(qIMetaType const& a_roFirst, qIMetaType const& a_roSecond);

    void Clear() override;                              // also empties the composed texts
    void AppendId(qCMetaTypeFullId& a_roId) const override;

    qCTString<char> m_sComposedName;
    qCTString<char> m_sComposedLabel;
    qIMetaType const* m_pFirstType;
    qIMetaType const* m_pSecondType;
};

// An attribute over a C array member: indexed, one child per element.
class qINativeArrayMetaAttribute : public qIMetaAttribute
{
public:
    explicit qINativeArrayMetaAttribute(unsigned int a_uCount) : m_uCount(a_uCount) {}

    bool _IsIndexed() const override { return true; }
    unsigned int _GetIndexMax(void const*) const override { return m_uCount; }
    // A view on element index (the first for no index); past the count the output is left as it was.
    void _GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int a_uIndex, unsigned int a_uExtra) const override;
    // One record subject per element, with its element index.
    void GetChildren(void* a_pObject, qCTVector<qCRecSubject, qCBasicAllocator, 0>& a_rvOut) const;

    unsigned int m_uCount;
};

template <class T>
class qCTNativeArrayMetaAttribute : public qINativeArrayMetaAttribute
{
public:
    explicit qCTNativeArrayMetaAttribute(unsigned int a_uCount) : qINativeArrayMetaAttribute(a_uCount) {}

    // Element index is assigned with T's own assignment; past the count nothing changes.
    void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int a_uIndex, unsigned int) const override
    {
        if (a_uIndex >= m_uCount || a_roValue.IsEmpty())
            return;
        T* const ptElements = reinterpret_cast<T*>(static_cast<char*>(a_pObject) + m_uOffset);
        ptElements[a_uIndex] = a_roValue.GetValue<T>();
    }
};

template <class T, unsigned int N>
class qCTArrayMetaClass<qCTArrayBase<T, N>> : public qICollectionMetaClass
{
    typedef qCTArrayBase<T, N> tArray;

public:
    static constexpr unsigned int c_uClassId = 17615501;
    static constexpr unsigned int c_uBlockMemberId = 43521;

    qCTArrayMetaClass()
    {
        qCTRegisterClass<qICollectionBase>::InitializeMetaClass();
        qTInitializeElementMetaClass<T>();
        _qInitArrayMetaClass(*this, *qTGetMetaType<T>(), N, sizeof(tArray), alignof(tArray));
    }

    static void AppendIdT(qCMetaTypeFullId& a_roId)
    {
        a_roId.Append(c_uClassId, false);
        a_roId.Append(N, false);
        qSTCollectionElementId<T>::Append(a_roId);
    }
    void AppendId(qCMetaTypeFullId& a_roId) const override { AppendIdT(a_roId); }

    static void StaticConstructor(qIMetaClass& a_roMetaClass)
    {
        qCTNativeArrayMetaAttribute<T>* const pAttribute = new qCTNativeArrayMetaAttribute<T>(N);
        __qRegisterAttribute(0, static_cast<qCMetaClass&>(a_roMetaClass), *pAttribute, c_uBlockMemberId,
                             "m_atBlock"_qs, g_sCurrentCategory, offsetof(tArray, m_at));
        pAttribute->SetType(qTGetMetaType<T>());
        pAttribute->SetLabel("Element"_qs);
    }
};

// Registers the collection type C during static initialisation; at file scope.
#define qIMPLEMENT_COLLECTION(...)                                                                               \
    [[maybe_unused]] static qIMetaClass* const _qREGISTER_CONCAT(s_pRegisterCollection_, __COUNTER__) =          \
        qCTRegisterClass<__VA_ARGS__>::Register()

// --------------------------------------------------- static constructors

template <class T>
void qCTBufferMetaClass<qCTBuffer<T>>::StaticConstructor(qIMetaClass& a_roMetaClass)
{
    qIMetaAdapter* const pAdapter = new qCTMetaAdapterImpl<qICollectionAccess, qCTBufferCollectionAccess<qCTBuffer<T>>>();
    static_cast<qCMetaClass&>(a_roMetaClass).AddMetaAdapter(*pAdapter, nullptr, 0, qCTStr<char>());
}

template <class T>
void qCTVectorMetaClass<qCTVector<T, qCBasicAllocator, 0>>::StaticConstructor(qIMetaClass& a_roMetaClass)
{
    qIMetaAdapter* const pAdapter =
        new qCTMetaAdapterImpl<qICollectionAccess, qCTVectorCollectionAccess<qCTVector<T, qCBasicAllocator, 0>>>();
    static_cast<qCMetaClass&>(a_roMetaClass).AddMetaAdapter(*pAdapter, nullptr, 0, qCTStr<char>());
}

// ------------------------------------------------------------ search utilities

// A three-way comparison for qsort built from a less-than on two T.
template <class T, bool (*t_pfLess)(T const&, T const&)>
struct _qSTStdComparator
{
    static int Compare(void const* a_p1, void const* a_p2)
    {
        T const& rt1 = *static_cast<T const*>(a_p1);
        T const& rt2 = *static_cast<T const*>(a_p2);
        if (t_pfLess(rt1, rt2))
            return -1;
        if (t_pfLess(rt2, rt1))
            return 1;
        return 0;
    }
};
