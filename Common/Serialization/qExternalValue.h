// External values: a value for one reflected field of some class, kept
// outside any object of that class, and sets of them for one target class
// that inherit values from parent sets. Only values of the field's own type,
// for fields of the target class, are ever written into an object.
#pragma once

#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qSerializable.h"

class qCExternalValue : public qISerializable
{
    qDECLARE_CLASS(qCExternalValue, qISerializable, 1868)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // The field by member id and owner class id, then the variant; an unknown
    // class or field fails the read.
    bool Serialize(qISerializer& a_roSerializer) override;

    qIMetaField const* GetMetaField() const { return m_pField; }
    unsigned int GetMetaFieldId() const { return m_pField ? m_pField->GetId() : 0; }
    // The value becomes a new default object of the field's type.
    void SetMetaField(qIMetaField const& a_roField, bool);
    void SetValue(qCVariant const& a_roValue);          // an owned copy
    void CopyFrom(qCExternalValue const& a_roOther);
    // Writes the value into the object's field; false when the field refuses it.
    bool ApplyValue(void* a_pObject) const;
    bool CanBeApplied() const;                          // a field, a value, and the value of the field's type
    // Whole, unindexed fields of a value class without a virtual table.
    static bool CanHandleField(qIMetaField const& a_roField);

    qIMetaField const* m_pField = nullptr;              // not owned
    qCVariant m_oValue;
};

class qCExternalValueSet : public qISerializable
{
    qDECLARE_CLASS(qCExternalValueSet, qISerializable, 1869)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCExternalValueSet() = default;
    qCExternalValueSet(qCExternalValueSet const&) = delete;
    qCExternalValueSet& operator=(qCExternalValueSet const&) = delete;
    // Releases the lists only: the values are freed by Clear (a failed load
    // frees the values it made itself).
    ~qCExternalValueSet() override = default;

    // The target class id, then the values as objects of the file. A load
    // frees the values the set held; a null or repeated value fails it.
    bool Serialize(qISerializer& a_roSerializer) override;

    void SetTargetMetaClassId(unsigned int a_uId) { m_uTargetMetaClassId = a_uId; }
    unsigned int GetTargetMetaClassId() const { return m_uTargetMetaClassId; }
    bool CanApplyToMetaClass(qIMetaClass const& a_roClass) const;   // the target or a class derived from it

    // Refused (false): the set itself, or a set that already inherits from this one.
    bool AddParent(qCExternalValueSet& a_roParent);
    void RemoveParent(qCExternalValueSet& a_roParent);  // the first occurrence
    void RemoveAllParents() { m_vpParents.Clear(); }
    bool HasParent(qCExternalValueSet const& a_roParent) const;
    bool HasAncestor(qCExternalValueSet const& a_roAncestor) const;
    qCTVector<qCExternalValueSet*> const& GetParents() const { return m_vpParents; }
    qCTVector<qCExternalValue*> const& GetValues() const { return m_vpValues; }

    qCExternalValue const* FindValueInThis(unsigned int a_uFieldId) const;
    qCExternalValue const* FindValueInThisOrParents(unsigned int a_uFieldId) const;
    qCExternalValue const* FindValueInParents(unsigned int a_uFieldId) const;   // parents in order
    // A copy of the parents' value, appended; null when no parent has one.
    qCExternalValue* CreateParentValueOverride(unsigned int a_uFieldId);

    void _AddValue(qCExternalValue& a_roValue) { m_vpValues.AddParam(&a_roValue); }
    void _RemoveValue(qCExternalValue& a_roValue);      // not freed
    void _DeleteAllValues();
    void Clear();                                       // no target, every value freed

    // Fields of the target class's own chain (newest first) without a value here.
    void _GetVacantFields(qCTVector<qIMetaField const*>& a_rvpOut) const;
    // The values that can be applied to an object of the target class.
    void CollectValuesToApply(qCTVector<qCExternalValue const*>& a_rvpOut) const;
    // Also the parents' ones (first parent first) for fields still without a value.
    void CollectValuesToApplyRec(qCTVector<qCExternalValue const*>& a_rvpOut) const;
    // Writes the collected values, own ones first, into an object of the target class.
    void ApplyValues(void* a_pObject) const;

    unsigned int m_uTargetMetaClassId = 0;
    qCTVector<qCExternalValueSet*> m_vpParents;         // not owned
    qCTVector<qCExternalValue*> m_vpValues;

private:
    bool _CanApply(qCExternalValue const& a_roValue) const;
};
