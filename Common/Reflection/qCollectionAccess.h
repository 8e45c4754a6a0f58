// The collection access: the interface through which generic code counts the
// elements of a collection value, views one element and asks for labels.
// Structural edits (resize, add, remove, clone, copy, paste, swap) go through
// hooks that the collection's owner installs; every hook starts null and each
// edit requires its hook (ask the matching Can query first).
#pragma once

#include "Common/Reflection/qAccess.h"
#include "Common/Reflection/qComposedMetaType.h"

class qIMetaProperty;

// Per-element icons that the extra-icons hook fills.
struct qSCollectionAccessExtraIconInfo
{
    qCTString<char> m_sIcon;
};
typedef qCTVector<qSCollectionAccessExtraIconInfo, qCBasicAllocator, 0> qCCollectionAccessExtraIconInfoVector;

class qICollectionAccess : public qIAccess
{
    qDECLARE_CLASS(qICollectionAccess, qIAccess, 60450)

    typedef bool (*tSetLength)(qCRecSubject const&, unsigned int);
    typedef bool (*tAddObject)(qCRecSubject const&);
    typedef bool (*tRemoveIndexedObject)(qCRecSubject const&, unsigned int);
    typedef bool (*tCopyIndexedObject)(qCRecSubject const&, unsigned int, qCTString<char>&, bool);
    typedef bool (*tCloneIndexedObject)(qCRecSubject const&, unsigned int);
    typedef bool (*tSwapIndexedObjects)(qCRecSubject const&, unsigned int, unsigned int);
    typedef bool (*tPasteValuesIndexedObject)(qCRecSubject const&, unsigned int, qCTString<char>&);
    typedef bool (*tPasteObjectAsNew)(qCRecSubject const&, qCTStr<char> const&);
    typedef void (*tExtraIcons)(qCRecSubject const&, unsigned int, qCCollectionAccessExtraIconInfoVector&);
    typedef void (*tAddObjectLabel)(qCRecSubject const&, qCTString<char>&);
    typedef void (*tObjectText)(qCRecSubject const&, unsigned int, qCTString<char>&);

    unsigned int GetClassId() const override { return c_uClassId; }
    virtual unsigned int GetLength(qCVariant const& a_roCollection) const = 0;
    virtual qIMetaType const* GetObjectType() const = 0;
    virtual qIMetaProperty* GetObjectField(qCVariant const&) const { return nullptr; }
    // Out views element index; an index at or past the length leaves out as it was (false).
    virtual bool GetObject(qCVariant const& a_roCollection, unsigned int a_uIndex, qCVariant& a_roOut) const = 0;
    // The hook, else "Item % 2d" with the index.
    virtual void GetObjectLabel(qCRecSubject const& a_roCollection, unsigned int a_uIndex, qCTString<char>& a_rsOut) const;
    // The hook, else out is left as it was.
    virtual void GetObjectFolder(qCRecSubject const& a_roCollection, unsigned int a_uIndex, qCTString<char>& a_rsOut) const;
    virtual void GetObjectExtraIcons(qCRecSubject const& a_roCollection, unsigned int a_uIndex,
                                     qCCollectionAccessExtraIconInfoVector& a_rvOut) const;

    // True exactly when the matching hook is installed; the value is not looked at.
    bool CanSetLength(qCVariant const&) const { return m_pfSetLength != nullptr; }
    bool CanAddObject(qCVariant const&) const { return m_pfAddObject != nullptr; }
    bool CanRemoveIndexedObject(qCVariant const&) const { return m_pfRemoveIndexedObject != nullptr; }
    bool CanCloneIndexedObject(qCVariant const&) const { return m_pfCloneIndexedObject != nullptr; }
    bool CanCopyIndexedObject(qCVariant const&) const { return m_pfCopyIndexedObject != nullptr; }
    bool CanPasteObjectAsNew(qCVariant const&) const { return m_pfPasteObjectAsNew != nullptr; }
    bool CanSwapIndexedObjects(qCVariant const&) const { return m_pfSwapIndexedObjects != nullptr; }

    // Each calls its hook and answers its result (false without a hook).
    bool SetLength(qCRecSubject const& a_roSubject, unsigned int a_uLength) const;
    bool AddObject(qCRecSubject const& a_roSubject) const;
    bool RemoveIndexedObject(qCRecSubject const& a_roSubject, unsigned int a_uIndex) const;
    bool CloneIndexedObject(qCRecSubject const& a_roSubject, unsigned int a_uIndex) const;
    bool SwapIndexedObjects(qCRecSubject const& a_roSubject, unsigned int a_uFirst, unsigned int a_uSecond) const;
    bool CopyIndexedObject(qCRecSubject const& a_roSubject, unsigned int a_uIndex, qCTString<char>& a_rsText,
                           bool a_bFlag) const;
    bool PasteValuesIndexedObject(qCRecSubject const& a_roSubject, unsigned int a_uIndex, qCTString<char>& a_rsText) const;
    bool PasteObjectAsNew(qCRecSubject const& a_roSubject, qCTStr<char> const& a_rsText) const;

    // The hook, else "Add new item to " and the subject's label.
    void GetAddObjectLabel(qCRecSubject const& a_roSubject, qCTString<char>& a_rsOut) const;
    static void GetDefaultObjectLabel(qCRecSubject const&, unsigned int a_uIndex, qCTString<char>& a_rsOut);

    tSetLength m_pfSetLength = nullptr;
    tAddObject m_pfAddObject = nullptr;
    tRemoveIndexedObject m_pfRemoveIndexedObject = nullptr;
    tCopyIndexedObject m_pfCopyIndexedObject = nullptr;
    tCloneIndexedObject m_pfCloneIndexedObject = nullptr;
    tSwapIndexedObjects m_pfSwapIndexedObjects = nullptr;
    tPasteValuesIndexedObject m_pfPasteValuesIndexedObject = nullptr;
    tPasteObjectAsNew m_pfPasteObjectAsNew = nullptr;
    tExtraIcons m_pfExtraIcons = nullptr;
    tAddObjectLabel m_pfAddObjectLabel = nullptr;
    tObjectText m_pfObjectLabel = nullptr;
    tObjectText m_pfObjectFolder = nullptr;
};

// Buffers and vectors: the count is the collection's first word; elements
// are reached through the "Objects" property of the buffer meta-class.
class qIBufferCollectionAccess : public qICollectionAccess
{
public:
    unsigned int GetLength(qCVariant const& a_roCollection) const override;
    qIMetaProperty* GetObjectField(qCVariant const& a_roCollection) const override;
};

typedef qIBufferCollectionAccess qIVectorCollectionAccess;

// Element access on a buffer-headed collection of T.
bool _qGetBufferObject(qCVariant const& a_roCollection, unsigned int a_uIndex, qIMetaType const* a_pElementType,
                       unsigned long a_uElementSize, qCVariant& a_roOut);

template <class B>
class qCTBufferCollectionAccess;

template <class T>
class qCTBufferCollectionAccess<qCTBuffer<T>> : public qIBufferCollectionAccess
{
public:
    qIMetaType const* GetObjectType() const override { return qTGetMetaType<T>(); }
    bool GetObject(qCVariant const& a_roCollection, unsigned int a_uIndex, qCVariant& a_roOut) const override
    {
        return _qGetBufferObject(a_roCollection, a_uIndex, qTGetMetaType<T>(), sizeof(T), a_roOut);
    }
};

template <class V>
class qCTVectorCollectionAccess;

template <class T>
class qCTVectorCollectionAccess<qCTVector<T, qCBasicAllocator, 0>> : public qCTBufferCollectionAccess<qCTBuffer<T>>
{
};
