// Subjects: a value seen through an aspect, with an index, and the record
// subject that places one in a tree, reaching a field (or one element of an
// indexed field) of its parent's object, or a method of it. Reads and writes
// go through the field's reflection; a write into a value that an ancestor
// holds by copy is written back up the tree.
#pragma once

#include "Common/Kernel/qHierarchyNode.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qVariant.h"

class qIMetaAspect;
class qIMetaClass;
class qIMetaField;
class qIMetaMember;
class qIMetaMethod;
class qIMetaItemUserData;
class qCRecSubjectChangeData;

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
    // A null aspect takes the default aspect of the type.
    void Set(void* a_pObject, qIMetaType const& a_roType, qIMetaAspect const* a_pAspect, unsigned int a_uIndex,
             qIMetaField const* a_pField, unsigned int a_uElementIndex);
    void Set(qCVariant const& a_roValue, qIMetaAspect const* a_pAspect, unsigned int a_uIndex,
             qIMetaField const* a_pField, unsigned int a_uElementIndex);
    void SetAsMethod(qIMetaMethod const& a_roMethod);   // no value: the method of the parent's object

    // Links the child first among the children and reads its field of this object into it.
    void BuildFieldChild(qCRecSubject& a_roChild);
    // Without a field (or a parent), a copy of the own value.
    void GetValue(qCVariant& a_roOut) const;
    // Writes into the parent's object, then back up through every ancestor
    // that holds its value by copy; false when the field refused the value.
    bool SetValue(qCVariant const& a_roValue) const;
    // False, writing nothing, for a root or method subject and a read-only field.
    bool TrySetValue(qCVariant const& a_roValue) const;
    // Calls the method on the parent's object; false when it cannot be called.
    bool InvokeMethod(qCTBuffer<qCVariant> const& a_aArguments, qCVariant* a_pResult) const;
    qIMetaMethod const* GetMethod() const;

    // The member's label, else the value type's, else empty.
    qCTStr<char> GetLabel() const;
    // The labels from the root down to this subject, separated.
    void ComputeLabelRec(qCTString<char>& a_rsOut, qCTStr<char> const& a_rsSeparator) const;
    void FormatTo(qCTString<char>& a_rsOut) const;      // "{Root.Child.This}"
    void FormatTo(qCTString<wchar_t>& a_rsOut) const;
    qIMetaItemUserData* GetIconData() const;
    // The first unit conversion with a unit on the fields from here up.
    qCUnitConvert const& FindFieldUnits() const;
    void PreNotifyChange(qCRecSubjectChangeData&) const {}
    // The field's adapter for this aspect first, then the value type's.
    void* FindApi(qIMetaClass const& a_roApi, bool a_bRecursive) const override;

    qIMetaMember const* m_pMember = nullptr;            // null for a root subject
    qIMetaField const* m_pField = nullptr;              // the member when it is a field
    unsigned int m_uElementIndex = 0xFFFFFFFFu;         // the whole field

private:
    void* _GetParentObject() const { return m_pParent ? m_pParent->m_oValue.GetValuePtr() : nullptr; }
    bool _Write(qCVariant const& a_roValue) const;      // into the parent's object, no write-back
    template <class C>
    void _FormatTo(qCTString<C>& a_rsOut) const;        // the labels joined by '.', root first
};

// One child an aspect lists for a subject.
struct qSAdapterChild
{
    qCVariant m_oValue;
    qIMetaAspect const* m_pAspect = nullptr;
    unsigned int m_uIndex = 0;
};
