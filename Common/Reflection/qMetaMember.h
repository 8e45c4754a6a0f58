// The members a meta-class lists: fields (attributes at a byte offset,
// properties behind accessors), calls (methods, functions) with their
// arguments, aspects and adapters. These are the bases the typed member
// templates derive from; a meta-class owns its members unless their item
// flag 0x01 is set.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qTinyNodeList.h"
#include "Common/Reflection/qMetaItem.h"

class qCMetaClass;
class qIMetaClass;
class qIMetaType;
class qIMetaAspect;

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

    // The field that was registered before this one, or null for the first.
    qIMetaField const* GetPreviousField() const { return static_cast<qIMetaField const*>(qCTTinyNodeList<qIMetaField, 0>::_Object(m_pNext)); }

    qIMetaAspect* m_pAspect = nullptr;
};

typedef qCTTinyNodeList<qIMetaField, 0> qCMetaFieldChain;

class qIMetaAttribute : public qIMetaField
{
public:
    qIMetaAttribute() : qIMetaField(true, false, true) {}

    unsigned int GetItemType() const override { return c_uItemAttribute; }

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

    qCTString<char> m_sGuessedLabel;
};

class qCMetaArgument : public qIMetaItem
{
public:
    qCMetaArgument() : qIMetaItem(GetNewDynamicId(), true, true) {}

    unsigned int GetItemType() const override { return c_uItemArgument; }

    qIMetaType const* m_pType = nullptr;
    char const* m_szMin = nullptr;
    char const* m_szMax = nullptr;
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
    bool IsDefault() const { return m_u8Default != 0; }

    unsigned char m_u8Default = 0;                      // 1 for the default aspect of a root class
};

// One adapter per value, no adapter children.
class qCBasicMetaAspect : public qIMetaAspect
{
};

class qIMetaAdapter : public qIMetaMember, public qCTNodeListNode<qIMetaAdapter, 0>
{
public:
    qIMetaAdapter() : qIMetaMember(true, false) {}

    void Clear() override;                              // the member, then the aspect
    unsigned int GetItemType() const override { return c_uItemAdapter; }
    virtual void* GetApiPtr() const = 0;                // the interface object
    virtual qIMetaClass const* GetApiMetaClass() const = 0;

    qIMetaAspect* m_pAspect = nullptr;
};

typedef qCTNodeList<qIMetaAdapter, 0> qCMetaAdapterList;
