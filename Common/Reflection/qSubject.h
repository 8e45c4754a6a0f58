// Subjects: a value seen through an aspect, with an index, and the record
// subject that places one in a tree, reaching a field (or one element of an
// indexed field) of its parent's object. Only the records live here; the
// editor behaviour built on them belongs with the editor accesses.
#pragma once

#include "Common/Kernel/qHierarchyNode.h"
#include "Common/Reflection/qVariant.h"

class qIMetaAspect;
class qIMetaClass;
class qIMetaField;
class qIMetaMember;

// Marker of what an editor can select.
class qISelected
{
};

class qCSubject : public qISelected, public qCTNodeListNode<qCSubject, 0>
{
public:
    qCSubject() = default;
    qCSubject(qCSubject const& a_roOther) : qISelected(), qCTNodeListNode<qCSubject, 0>() { Copy(a_roOther); }
    // A null aspect takes the default aspect of the value's type.
    qCSubject(qCVariant const& a_roValue, qIMetaAspect const* a_pAspect, unsigned int a_uIndex);
    virtual ~qCSubject() = default;
    qCSubject& operator=(qCSubject const& a_roOther)
    {
        Copy(a_roOther);
        return *this;
    }

    void Copy(qCSubject const& a_roOther);              // value, aspect and index; not the list links
    // Same designated address, aspect and index (types are not compared).
    bool operator==(qCSubject const& a_roOther) const;
    bool operator!=(qCSubject const& a_roOther) const { return !(*this == a_roOther); }
    // The access interface adapted on the value's type under this aspect, or null.
    virtual void* FindApi(qIMetaClass const& a_roApi, bool a_bRecursive) const;

    qCVariant m_oValue;
    qIMetaAspect const* m_pAspect = nullptr;
    unsigned int m_uIndex = 0;
};

class qCRecSubject : public qCSubject, public qCTHierarchyNode<qCRecSubject, 0>
{
public:
    qCRecSubject() = default;
    // Copies the subject, member, field and element index, not the tree links.
    qCRecSubject(qCRecSubject const& a_roOther)
        : qCSubject(a_roOther), qCTHierarchyNode<qCRecSubject, 0>(), m_pMember(a_roOther.m_pMember),
          m_pField(a_roOther.m_pField), m_uElementIndex(a_roOther.m_uElementIndex)
    {
    }
    qCRecSubject(qCSubject const& a_roSubject, qIMetaField const* a_pField, unsigned int a_uElementIndex);
    qCRecSubject(qCVariant const& a_roValue, qIMetaAspect const* a_pAspect, unsigned int a_uIndex,
                 qIMetaField const* a_pField, unsigned int a_uElementIndex)
        : qCRecSubject(qCSubject(a_roValue, a_pAspect, a_uIndex), a_pField, a_uElementIndex)
    {
    }
    qCRecSubject& operator=(qCRecSubject const& a_roOther)
    {
        Copy(a_roOther);
        return *this;
    }

    void Copy(qCRecSubject const& a_roOther);

    qIMetaMember const* m_pMember = nullptr;            // null for a root subject
    qIMetaField const* m_pField = nullptr;              // the member when it is a field
    unsigned int m_uElementIndex = 0xFFFFFFFFu;         // the whole field
};

// One child an aspect lists for a subject.
struct qSAdapterChild
{
    qCVariant m_oValue;
    qIMetaAspect const* m_pAspect = nullptr;
    unsigned int m_uIndex = 0;
};
