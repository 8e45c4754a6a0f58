// The base of everything the reflection describes: a name, a display label, a
// 32-bit id, a flag word and keyed user data. Items are built at start-up on
// the main thread and only read afterwards; every item block comes from
// qCBasicAllocator (items are created with new and destroyed with delete).
#pragma once

#include <cstddef>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"

// Blocks of reflection objects come from the engine allocator; the deleting
// destructor passes the dynamic size back.
class qCMetaAllocated
{
public:
    static void* operator new(size_t a_sSize) { return qCBasicAllocator::Allocate(a_sSize, alignof(std::max_align_t)); }
    static void operator delete(void* a_pBlock, size_t a_sSize)
    {
        qCBasicAllocator::Deallocate(a_pBlock, a_sSize, alignof(std::max_align_t));
    }
};

// A keyed record attached to a meta item; the item owns it.
class qIMetaItemUserData : public qCMetaAllocated
{
public:
    explicit qIMetaItemUserData(unsigned int a_uKey) : m_uKey(a_uKey) {}
    virtual ~qIMetaItemUserData() = default;
    virtual void Clear() {}

    unsigned int m_uKey;
};

template <class T>
class qCTMetaItemUserData : public qIMetaItemUserData
{
public:
    qCTMetaItemUserData(unsigned int a_uKey, T const& a_rtValue) : qIMetaItemUserData(a_uKey), m_tValue(a_rtValue) {}

    T m_tValue;
};

class qIMetaItem;

// Keeps an item's editor icon as user data; installed from the render core,
// so that reflection needs nothing of textures.
class qIIconMetaItemUserDataApi
{
public:
    virtual ~qIIconMetaItemUserDataApi() = default;
    virtual qIMetaItemUserData* AddData(qIMetaItem& a_roItem) = 0;
    virtual void SetFileName(qIMetaItemUserData& a_roData, qCTStr<char> const& a_rsName) = 0;
    virtual qCTStr<char> GetFileName(qIMetaItemUserData const& a_roData) const = 0;
};

class qIMetaItem : public qCMetaAllocated
{
public:
    // Item flags shared by all kinds; members add their own bits from 0x10 up.
    static constexpr unsigned int c_uFlagNotOwned = 0x01;     // a member its class must not delete
    static constexpr unsigned int c_uFlagOption1 = 0x02;
    static constexpr unsigned int c_uFlagOption2 = 0x04;
    static constexpr unsigned int c_uFlagConst = 0x08;        // meta-type: const-qualified
    static constexpr unsigned int c_uFlagInitialized = 0x10;  // meta-class: Initialize has run
    static constexpr unsigned int c_uFlagNoVTable = 0x20;     // meta-class: native types and void
    static constexpr unsigned int c_uFlagAbstract = 0x40;     // meta-class
    static constexpr unsigned int c_uFlagObsolete = 0x80;     // meta-class: kept to read old data, never created
    // Item type numbers answered by GetItemType.
    static constexpr unsigned int c_uItemMetaClass = 0;
    static constexpr unsigned int c_uItemPointer = 2;
    static constexpr unsigned int c_uItemReference = 3;
    static constexpr unsigned int c_uItemProperty = 4;
    static constexpr unsigned int c_uItemAttribute = 5;
    static constexpr unsigned int c_uItemFunction = 6;
    static constexpr unsigned int c_uItemMethod = 7;
    static constexpr unsigned int c_uItemArgument = 8;
    static constexpr unsigned int c_uItemAdapter = 9;
    static constexpr unsigned int c_uItemAspect = 10;
    static constexpr unsigned int c_uItemEnumValue = 11;
    static constexpr unsigned int c_uItemPlain = 13;
    static constexpr unsigned int c_uIconTextureMetaItemUserDataId = 14860;

    qIMetaItem(unsigned int a_uId, bool a_bOption1, bool a_bOption2);
    virtual ~qIMetaItem();
    qIMetaItem(qIMetaItem const&) = delete;
    qIMetaItem& operator=(qIMetaItem const&) = delete;

    virtual void Clear();                               // empties name and label, destroys the user data
    virtual unsigned int GetItemType() const = 0;
    virtual void SetName(qCTStr<char> const& a_rsName) { m_sName = a_rsName; }
    virtual void SetLabel(qCTStr<char> const& a_rsLabel) { m_sLabel = a_rsLabel; }

    qCTString<char> const& GetName() const { return m_sName; }
    qCTStr<char> const& GetLabel() const { return HasLabel() ? m_sLabel : m_sName; }   // the name when unlabelled
    bool HasLabel() const { return m_sLabel.GetLength() != 0; }
    qCTString<char>& GrabLabel() { return m_sLabel; }
    unsigned int GetId() const { return m_uId; }
    void SetId(unsigned int a_uId) { m_uId = a_uId; }
    unsigned int GetFlags() const { return m_uFlags; }
    bool HasFlag(unsigned int a_uFlag) const { return (m_uFlags & a_uFlag) != 0; }
    void SetFlag(unsigned int a_uFlag, bool a_bSet) { m_uFlags = a_bSet ? (m_uFlags | a_uFlag) : (m_uFlags & ~a_uFlag); }

    // The identifier without leading underscores and one each of the prefixes
    // "Ui", "UI", "Sc", "SC" (tested in this order); a pure view of the name.
    static qCTStr<char> GetCleanName(qCTStr<char> const& a_rsName);
    // Appends a readable label: first letter upper-cased, a space before each
    // digit and before each upper-case letter (lower-cased), '_' as a space.
    static void BuildDummyLabel(qCTStr<char> const& a_rsName, qCTString<char>& a_rsLabel);

    qIMetaItemUserData* FindUserData(unsigned int a_uKey) const;   // the first with the key, or null
    void AddUserData(qIMetaItemUserData& a_roUserData);            // owned from now on
    void RemoveUserDataValue(unsigned int a_uKey);                 // destroys the first with the key

    // Icons and help texts are not kept in this program.
    void SetIcon(qCTStr<char> const&) {}
    void SetHelp(qCTStr<char> const&) {}
    qCTStr<char> GetIcon() const { return qCTStr<char>(); }
    qCTStr<char> GetHelp() const { return qCTStr<char>(); }
    bool HasIcon() const { return false; }
    bool HasHelp() const { return false; }
    qIMetaItemUserData* GetIconData() const { return FindUserData(c_uIconTextureMetaItemUserDataId); }
    static void SetIconApi(qIIconMetaItemUserDataApi* a_pIconApi) { ms_pIconApi = a_pIconApi; }

    // 0xFFFFFFFF, then one less per call; for items registered without an id.
    static unsigned int GetNewDynamicId();

    qCTString<char> m_sName;
    qCTString<char> m_sLabel;
    unsigned int m_uId;
    unsigned int m_uFlags;
    qCTVector<qIMetaItemUserData*, qCBasicAllocator, 0> m_vUserData;

    static qIIconMetaItemUserDataApi* ms_pIconApi;

protected:
    void _DestroyUserData();
};
