// The carrier of every reflected value: a meta-type, the address of a value
// of that type and whether the variant owns it. An owning variant created the
// value (through its type) and destroys it; a non-owning one is a view on a
// value that lives elsewhere and is valid only as long as that value.
// Assignment keeps views as views and deep-copies owned values; ConstructCopy
// always deep-copies; Construct adopts; Destruct frees only owned values.
#pragma once

#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qRegisterClass.h"

class qCTypedPtr;
class qIMetaField;

class qCVariant
{
public:
    static constexpr unsigned int c_uClassId = 17615403;

    qCVariant() = default;
    qCVariant(qCVariant const& a_roSource) { *this = a_roSource; }
    explicit qCVariant(qCTypedPtr const& a_roTypedPtr);       // a view on the typed pointer's object
    ~qCVariant() { Destruct(); }

    qCVariant& operator=(qCVariant const& a_roSource);
    void Destruct();
    void Construct(void* a_pValue, qIMetaType const& a_roType, bool a_bOwned);
    void ConstructCopy(qCVariant const& a_roSource);          // the source is not empty

    bool IsEmpty() const { return m_pValue == nullptr; }
    bool IsOwned() const { return m_bOwned; }
    qIMetaType const* GetType() const { return m_pType; }
    void* GetValuePtr() const { return m_pValue; }

    // The value read as a T; the caller passes a variant holding a T.
    template <class T>
    T const& GetValue() const
    {
        return *static_cast<T const*>(m_pValue);
    }

    // "{" label-or-name "}" for a value, "{empty}" otherwise.
    void FormatTo(qCTString<char>& a_rsOut) const;
    void FormatTo(qCTString<wchar_t>& a_rsOut) const;

    qIMetaType const* m_pType = nullptr;
    void* m_pValue = nullptr;
    bool m_bOwned = false;

private:
    template <class C>
    void _FormatTo(qCTString<C>& a_rsOut) const;
};

// A variant with the field it came from; its writes do nothing.
class qCRecVariant
{
public:
    void GetValue(qCVariant& a_roOut) const { a_roOut = m_oVariant; }
    void SetValue(qCVariant const&) {}
    bool CanSetValue() const;
    bool TrySetValue(qCVariant const&) const { return CanSetValue(); }

    qCVariant m_oVariant;
    qIMetaField const* m_pField = nullptr;
};

// Equality through the type, for a plain meta-type through its class.
bool qTestVariantValuesEquality(qIMetaType const& a_roType, void const* a_p1, void const* a_p2);

// Registered by hand: looked up by id, named "qCVariant", labelled "Variant".
template <>
void qCTRegisterClass<qCVariant>::InitializeMetaClass();

template <> struct qSTStringFormat<qCVariant> : _qSTStringFormatDecl<qCVariant> {};
template <> struct qSTStringFormat<qIMetaItem> : _qSTStringFormatDecl<qIMetaItem> {};
template <> struct qSTStringFormat<qIMetaType> : _qSTStringFormatDecl<qIMetaType> {};
class qIMetaClass;
class qCMetaClass;
// A meta-class and a field are written as meta items; a concrete meta-class writes nothing.
template <> struct qSTStringFormat<qIMetaClass> : _qSTStringFormatDecl<qIMetaClass> {};
template <> struct qSTStringFormat<qIMetaField> : _qSTStringFormatDecl<qIMetaField> {};
template <> struct qSTStringFormat<qCMetaClass> : _qSTStringFormatDecl<qCMetaClass> {};
template <> struct qSTStringFormat<qCMetaTypeFullId> : _qSTStringFormatDecl<qCMetaTypeFullId> {};
