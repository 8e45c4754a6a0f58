// The members a meta-class lists: fields (attributes at a byte offset,
// properties behind accessors), calls (methods, functions) with their
// arguments, aspects and adapters. These are the bases the typed member
// templates derive from; a meta-class owns its members unless their item
// flag 0x01 is set.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qTinyNodeList.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaItem.h"

class qCMetaClass;
class qCRecSubject;
class qCSubject;
class qCVariant;
class qIMetaAdapter;
class qIMetaAspect;
class qIMetaClass;
class qIMetaConstraint;
class qIMetaType;
struct qSAdapterChild;

// User data that owns the object it points to.
template <class T>
class qCTOwnPointerMetaItemUserData : public qCTMetaItemUserData<T*>
{
public:
    qCTOwnPointerMetaItemUserData(unsigned int a_uKey, T* a_pValue) : qCTMetaItemUserData<T*>(a_uKey, a_pValue) {}
    ~qCTOwnPointerMetaItemUserData() override { delete this->m_tValue; }
};

class qIMetaMember : public qIMetaItem
{
public:
    qIMetaMember(bool a_bOption1, bool a_bOption2) : qIMetaItem(0, a_bOption1, a_bOption2) {}

    void Clear() override;                              // the item and the category
    virtual void SetClass(qCMetaClass* a_pClass) { m_pClass = a_pClass; }

    qCMetaClass* GetClass() const { return m_pClass; }
    qIMetaType const* GetType() const { return m_pType; }
    void SetType(qIMetaType const* a_pType) { m_pType = a_pType; }
    qCTString<char> const& GetCategory() const { return m_sCategory; }
    void SetCategory(qCTStr<char> const& a_rsCategory) { m_sCategory = a_rsCategory; }

    qCMetaClass* m_pClass = nullptr;
    qIMetaType const* m_pType = nullptr;                // a field's value type
    qCTString<char> m_sCategory;
};

// The chain link points at the field registered before this one in its class.
class qIMetaField : public qIMetaMember, public qCTTinyNode<qIMetaField, 0>
{
public:
    static constexpr unsigned int c_uFlagSerialized = 0x10;   // saved by the reflection field serializer
    static constexpr unsigned int c_uFlagReadOnly = 0x20;

    qIMetaField(bool a_bOption1, bool a_bOption2, bool a_bSerialized);
    ~qIMetaField() override;

    void Clear() override;                              // the member and the constraints
    virtual bool _IsIndexed() const { return false; }
    virtual unsigned int _GetIndexMax(void const*) const { return 0xFFFFFFFFu; }
    virtual void _GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int a_uIndex, unsigned int a_uExtra) const = 0;
    virtual void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int a_uIndex,
                           unsigned int a_uExtra) const = 0;
    virtual bool _CanSetValue() const { return true; }

    // Writes through the constraints, applied to a copy. Refused (false,
    // nothing written): an empty value, a field that cannot be set now, an
    // index at or past an indexed field's bound, a value whose type is not a
    // kind of the field's type (a field without a type takes any), a value a
    // constraint refuses.
    bool SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int a_uIndex, unsigned int a_uExtra) const;
    bool ApplyConstraints(qCVariant const& a_roValue) const;   // stops at the first refusal
    // The field's value in every subject that designates an object equals a_roValue.
    bool AreAllValuesEqualTo(qCTBuffer<qCRecSubject> const& a_aSubjects, qCVariant const& a_roValue) const;
    void AddConstraint(qIMetaConstraint& a_roConstraint);     // owned from now on

    // Field adapters live in owning user data keyed by the class id of their API.
    void AddAdapter(qIMetaAdapter& a_roAdapter, qIMetaAspect* a_pAspect);   // null: the type's default aspect
    qIMetaAdapter* FindAdapter(unsigned int a_uKey) const;   // only under a default aspect
    qIMetaAdapter* FindAdapter(unsigned int a_uKey, qIMetaAspect const& a_roAspect) const;
    void* FindAdaptedApi(unsigned int a_uKey) const;
    void* FindAdaptedApi(unsigned int a_uKey, qIMetaAspect const& a_roAspect) const;
    void SetUnit(qCUnit const& a_roUnit) { m_oUnit.Set(a_roUnit); }

    // The field that was registered before this one, or null for the first.
    qIMetaField const* GetPreviousField() const { return static_cast<qIMetaField const*>(qCTTinyNodeList<qIMetaField, 0>::_Object(m_pNext)); }

    qIMetaAspect* m_pAspect = nullptr;
    qCUnitConvert m_oUnit;
    qCTVector<qIMetaConstraint*, qCBasicAllocator, 0> m_vpConstraints;

private:
    void _DestroyConstraints();
};

typedef qCTTinyNodeList<qIMetaField, 0> qCMetaFieldChain;

class qIMetaAttribute : public qIMetaField
{
public:
    qIMetaAttribute() : qIMetaField(true, false, true) {}

    unsigned int GetItemType() const override { return c_uItemAttribute; }
    // A view on the value at the object's offset for the index.
    void _GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int a_uIndex, unsigned int) const override;
    // Destroys the value in place, then copy-constructs the given one there.
    void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int a_uIndex, unsigned int) const override;
    // One record subject for the attribute's whole value.
    void GetChildren(void* a_pObject, qCTVector<qCRecSubject, qCBasicAllocator, 0>& a_rvOut) const;

    // Array attributes: element i (1 to 0xFFFFFFFE) lies i type sizes further;
    // 0 and 0xFFFFFFFF mean the attribute itself.
    unsigned long GetAttributeOffset(unsigned int a_uIndex) const;
    void SetAttributeOffset(unsigned long a_uOffset) { m_uOffset = a_uOffset; }

    unsigned long m_uOffset = 0;
};

class qIMetaProperty : public qIMetaField
{
public:
    qIMetaProperty() : qIMetaField(true, true, false) {}

    void Clear() override;
    unsigned int GetItemType() const override { return c_uItemProperty; }
    virtual bool HasGetter() const = 0;
    virtual bool HasSetter() const = 0;
    // Names the property after its setter (its getter when there is none) and
    // labels it from the accessor names once their prefixes are dropped.
    void GuessPropertyNameAndLabel(qCTStr<char> const& a_rsGetterName, qCTStr<char> const& a_rsSetterName);

    qCTString<char> m_sGuessedLabel;
};

class qCMetaArgument : public qIMetaItem
{
public:
    qCMetaArgument() : qIMetaItem(GetNewDynamicId(), true, true) {}

    unsigned int GetItemType() const override { return c_uItemArgument; }

    void SetUnit(qCUnit const& a_roUnit) { m_oUnit.Set(a_roUnit); }   // how editors show the value

    qIMetaType const* m_pType = nullptr;
    char const* m_szMin = nullptr;
    char const* m_szMax = nullptr;
    qCUnitConvert m_oUnit;
};

class qIMetaCall : public qIMetaMember
{
public:
    qIMetaCall();
    ~qIMetaCall() override;

    void Clear() override;
    void SetName(qCTStr<char> const& a_rsName) override;   // also the clean name

    qCTString<char> const& GetCleanName() const { return m_sCleanName; }
    qCTString<char>& GrabCleanName() { return m_sCleanName; }
    unsigned int GetArgumentsCount() const { return m_vpArguments.GetLength(); }
    qCMetaArgument& GrabArgument(unsigned int a_uIndex) { return *m_vpArguments[a_uIndex]; }   // index below the count
    qCMetaArgument& AddArgument();

    // Held by address: an item is never moved.
    qCTVector<qCMetaArgument*, qCBasicAllocator, 0> m_vpArguments;
    qCMetaArgument m_oReturn;
    qCTString<char> m_sCleanName;
    qCTStr<char> m_sConstText;
};

class qIMetaMethod : public qIMetaCall
{
public:
    unsigned int GetItemType() const override { return c_uItemMethod; }
    virtual bool IsConst() const { return false; }
    // Calls the bound member function on the object with the argument
    // variants; the result, when asked for and there is one, becomes an owned
    // copy. False (nothing called, result untouched) when the call cannot be
    // made: a bare method binds no function.
    virtual bool Invoke(void*, qCTBuffer<qCVariant> const&, qCVariant*) const { return false; }
};

class qIMetaFunction : public qIMetaCall
{
public:
    unsigned int GetItemType() const override { return c_uItemFunction; }
};

class qIMetaAspect : public qIMetaMember
{
public:
    qIMetaAspect() : qIMetaMember(false, false) {}

    unsigned int GetItemType() const override { return c_uItemAspect; }
    virtual unsigned int GetAdaptersCount(qCVariant const&) const { return 1; }
    virtual void GetAdapterChildren(qCSubject const&, qCTVector<qSAdapterChild, qCBasicAllocator, 0>&) const {}
    virtual bool IsExpressionOfField(qIMetaField const&) const { return false; }

    // One subject per adapter: a copy of the value, this aspect, the index.
    void GetAdapters(qCVariant const& a_roValue, qCTVector<qCSubject, qCBasicAllocator, 0>& a_rvOut) const;
    void GetAdapterChildren(qCSubject const& a_roSubject, qCTVector<qCSubject, qCBasicAllocator, 0>& a_rvOut) const;
    bool IsDefault() const { return m_u8Default != 0; }

    unsigned char m_u8Default = 0;                      // 1 for the default aspect of a root class
};

// One adapter per value, no adapter children.
class qCBasicMetaAspect : public qIMetaAspect
{
};

// An aspect whose adapter count and children come from functions.
class qCCustomMetaAspect : public qIMetaAspect
{
public:
    typedef unsigned int (*tAdaptersCountGetter)(qCVariant const&);
    typedef void (*tAdapterChildrenGetter)(qCSubject const&, qCTVector<qSAdapterChild, qCBasicAllocator, 0>&);

    static unsigned int GetOneAdapter(qCVariant const&) { return 1; }
    static unsigned int GetFourAdapters(qCVariant const&) { return 4; }
    static void GetNoAdapterChild(qCSubject const&, qCTVector<qSAdapterChild, qCBasicAllocator, 0>&) {}

    unsigned int GetAdaptersCount(qCVariant const& a_roValue) const override { return m_pfAdaptersCount(a_roValue); }
    void GetAdapterChildren(qCSubject const& a_roSubject,
                            qCTVector<qSAdapterChild, qCBasicAllocator, 0>& a_rvOut) const override
    {
        m_pfAdapterChildren(a_roSubject, a_rvOut);
    }
    using qIMetaAspect::GetAdapterChildren;
    tAdaptersCountGetter GetAdaptersCountGetter() const { return m_pfAdaptersCount; }
    void SetAdaptersCountGetter(tAdaptersCountGetter a_pf) { m_pfAdaptersCount = a_pf; }
    tAdapterChildrenGetter GetAdapterChildrenGetter() const { return m_pfAdapterChildren; }
    void SetAdapterChildrenGetter(tAdapterChildrenGetter a_pf) { m_pfAdapterChildren = a_pf; }

    tAdaptersCountGetter m_pfAdaptersCount = &GetOneAdapter;
    tAdapterChildrenGetter m_pfAdapterChildren = &GetNoAdapterChild;
};

class qIMetaAdapter : public qIMetaMember, public qCTNodeListNode<qIMetaAdapter, 0>
{
public:
    qIMetaAdapter() : qIMetaMember(true, false) {}
    // A copy is a fresh adapter attached to nothing.
    qIMetaAdapter(qIMetaAdapter const&) : qIMetaMember(true, false), qCTNodeListNode<qIMetaAdapter, 0>() {}

    void Clear() override;                              // the member, then the aspect
    unsigned int GetItemType() const override { return c_uItemAdapter; }
    virtual void* GetApiPtr() const = 0;                // the interface object
    virtual qIMetaClass const* GetApiMetaClass() const = 0;
    virtual void* GetAdapterUserData(qCVariant const&, unsigned int) const { return nullptr; }

    qIMetaAspect* m_pAspect = nullptr;
};

typedef qCTNodeList<qIMetaAdapter, 0> qCMetaAdapterList;
