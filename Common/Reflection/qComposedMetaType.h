// Types composed from other types: pointers, references and plain (possibly
// const) uses of a class. They are not registered classes: each is created on
// demand, lives in a function-level static and names itself after the type it
// is composed from.
#pragma once

#include "Common/Reflection/qEnumMetaClass.h"

class qCPointerMetaType : public qIMetaType
{
public:
    static constexpr unsigned int c_uMetaTypeId = 8185867;

    qCPointerMetaType(qIMetaType const& a_roPointee, bool a_bConst);

    unsigned int GetItemType() const override { return c_uItemPointer; }
    void AppendId(qCMetaTypeFullId& a_roId) const override;            // 13 (flag = const), then the pointee
    void AppendName(qCTString<char>& a_rsOut) const override;
    void AppendName(qCTString<wchar_t>& a_rsOut) const override;
    void AppendLabel(qCTString<char>& a_rsOut) const override;
    void AppendLabel(qCTString<wchar_t>& a_rsOut) const override;
    // Only while the name is still the placeholder given at construction.
    void BuildFinalName() override;
    bool IsKindOf(qIMetaType const& a_roType) const override;
    bool Equals(qIMetaType const& a_roType) const override;
    qSObjectSizeAndAlign const& GetObjectSizeAndAlign() const override;   // 8, 8
    qIMetaAspect const* GetDefaultAspect() const override;                // those of qPtr
    qIMetaAdapter const* FindAdapter(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect,
                                     bool a_bRecursive) const override;
    void DefaultConstructObject(void* a_pObject) const override { *static_cast<void**>(a_pObject) = nullptr; }
    void CopyConstructObject(void* a_pObject, void const* a_pSource) const override
    {
        *static_cast<void**>(a_pObject) = *static_cast<void* const*>(a_pSource);
    }

    qIMetaType const& GetPointee() const { return *m_pPointee; }
    bool IsConst() const { return HasFlag(c_uFlagConst); }

    qIMetaType const* m_pPointee;

private:
    template <class S>
    void _AppendTo(S& a_rsOut, bool a_bLabel) const;
};

class qCReferenceMetaType : public qIMetaType
{
public:
    static constexpr unsigned int c_uMetaTypeId = 8185868;

    explicit qCReferenceMetaType(qIMetaType const& a_roReferee);

    unsigned int GetItemType() const override { return c_uItemReference; }
    void AppendId(qCMetaTypeFullId& a_roId) const override;            // 20 (flag set), then the referee
    void AppendName(qCTString<char>& a_rsOut) const override;
    void AppendName(qCTString<wchar_t>& a_rsOut) const override;
    void AppendLabel(qCTString<char>& a_rsOut) const override;
    void AppendLabel(qCTString<wchar_t>& a_rsOut) const override;
    bool IsKindOf(qIMetaType const& a_roType) const override;
    bool Equals(qIMetaType const& a_roType) const override;
    qSObjectSizeAndAlign const& GetObjectSizeAndAlign() const override;   // 8, 8
    qIMetaAspect const* GetDefaultAspect() const override { return nullptr; }
    void DefaultConstructObject(void* a_pObject) const override { *static_cast<void**>(a_pObject) = nullptr; }
    void CopyConstructObject(void* a_pObject, void const* a_pSource) const override
    {
        *static_cast<void**>(a_pObject) = *static_cast<void* const*>(a_pSource);
    }

    qIMetaType const* m_pReferee;
};

// A class used as a value. It has no size of its own: callers take size,
// alignment and equality from its class.
class qCPlainMetaType : public qIMetaType
{
public:
    static constexpr unsigned int c_uMetaTypeId = 8185866;

    qCPlainMetaType(qIMetaClass const& a_roClass, bool a_bConst);

    unsigned int GetItemType() const override { return c_uItemPlain; }
    void AppendId(qCMetaTypeFullId& a_roId) const override;            // the class id, flag = const
    void AppendName(qCTString<char>& a_rsOut) const override;
    void AppendName(qCTString<wchar_t>& a_rsOut) const override;
    void AppendLabel(qCTString<char>& a_rsOut) const override;
    void AppendLabel(qCTString<wchar_t>& a_rsOut) const override;
    bool IsKindOf(qIMetaType const& a_roType) const override;
    bool Equals(qIMetaType const& a_roType) const override;            // same class; const not compared
    qIMetaType const* GetObjectBestMetaType(void const* a_pObject) const override;
    qIMetaAspect const* GetDefaultAspect() const override;
    qIMetaAdapter const* FindAdapter(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect,
                                     bool a_bRecursive) const override;
    void* AllocateObject() const override;
    void DeallocateObject(void* a_pObject) const override;
    void DefaultConstructObject(void* a_pObject) const override;
    void CopyConstructObject(void* a_pObject, void const* a_pSource) const override;
    void DestructObject(void* a_pObject) const override;
    void SerializeObject(void* a_pObject, qISerializer& a_roSerializer, char const* a_szName) const override;
    qCVersion GetSerializationVersion() const override;

    qIMetaClass const& GetClass() const { return *m_pClass; }
    bool IsConst() const { return HasFlag(c_uFlagConst); }

    qIMetaClass const* m_pClass;
};

// Composed meta-types made on first use. Instances exist for object pointers.
template <class T>
class qCTRegisterType;

template <class T>
class qCTRegisterType<T*>
{
public:
    static qCPointerMetaType& MetaType()
    {
        static qCPointerMetaType s_oMetaType(*_Pointee(), false);
        return s_oMetaType;
    }

private:
    static qIMetaType const* _Pointee()
    {
        if constexpr (std::is_void_v<T>)
            return qTGetNativeMetaClass<void>();
        else
            return qCTRegisterClass<T>::ms_pMetaClass;
    }
};

// Registered with the pointer meta-type at 3900; nothing to attach in this program.
void qRegisterPtrTvAdapter(bool a_bInit);

// The reference meta-type over T that a T const& argument has.
template <class T>
class qCTRegisterType<T const&>
{
public:
    static qCReferenceMetaType& MetaType();
};

// Stands for a T const& result: its reference meta-type is a second object
// over the same T, made on its own first request.
template <class T>
class qCTReferableRef;

template <class T>
class qCTRegisterType<qCTReferableRef<T const>>
{
public:
    static qCReferenceMetaType& MetaType();
};

// The class id of a registered enumeration; each enumeration that a
// template member reads or writes specialises it.
template <class E>
inline constexpr unsigned int qTEnumClassId = 0;

// The meta-type of a value of type T as members describe it: void the null
// class (id 1), natives their native class, enumerations their enumeration
// class, object pointers their pointer meta-type, classes their meta-class.
// Null or all-ones before the classes are built.
template <class T>
qIMetaType const* qTGetMetaType()
{
    if constexpr (std::is_void_v<T>)
        return qTGetNativeMetaClass<qCNullClass>();
    else if constexpr (qTNativeClassId<T> != 0)
        return qTGetNativeMetaClass<T>();
    else if constexpr (std::is_enum_v<T>)
        return qCTRegisterEnumClass<T, qTEnumClassId<T>>::ms_pMetaClass;
    else if constexpr (std::is_pointer_v<T>)
        return &qCTRegisterType<std::remove_cv_t<T>>::MetaType();
    else
        return qCTRegisterClass<T>::ms_pMetaClass;
}

template <class T>
qCReferenceMetaType& qCTRegisterType<T const&>::MetaType()
{
    static qCReferenceMetaType s_oMetaType(*qTGetMetaType<T>());
    return s_oMetaType;
}

template <class T>
qCReferenceMetaType& qCTRegisterType<qCTReferableRef<T const>>::MetaType()
{
    static qCReferenceMetaType s_oMetaType(*qTGetMetaType<T>());
    return s_oMetaType;
}
