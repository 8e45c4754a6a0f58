// External values and sets: what a set applies, inheritance from parents,
// vacant fields, and the stored form with its refusals.
#include <gtest/gtest.h>

#include <string>

#include "Common/Reflection/qVariant_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qSyncAndSignal_testutil.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
qIMetaClass const& _qTargetClass()
{
    return *qCTRegisterClass<qCExtTestTarget>::ms_pMetaClass;
}

// The lookup starts at the derived class and includes its bases, so one helper serves the fields
// of both test classes. a_uId must exist there, because the result is dereferenced.
qIMetaField const& _qTargetField(unsigned int a_uId)
{
    return *qCTRegisterClass<qCExtTestDerived>::ms_pMetaClass->FindField(a_uId, true);
}


// A new value of the set for the field.
template <class T>
qCExternalValue& _qAdd(qCExternalValueSet& a_roSet, unsigned int a_uField, T const& a_rtValue)
{
    // Made through the meta-class, as the set frees its values that way. The set's destructor does
    // not free them, so each test that uses this ends with Clear.
    qCExternalValue* const p = qCTRegisterClass<qCExternalValue>::ms_pMetaClass->CreateObjectPtrT<qCExternalValue>();
    // The field has to come first: SetMetaField replaces the value with a default one and would
    // wipe out what SetValue had stored.
    p->SetMetaField(_qTargetField(a_uField), false);
    p->SetValue(qTOwnedVariant(a_rtValue));
    a_roSet._AddValue(*p);
    return *p;
}

} // namespace

TEST(qCExternalValue, FieldsValuesAndWhatCanBeApplied)
{
    EXPECT_TRUE(qCExternalValue::CanHandleField(_qTargetField(910351)));
    EXPECT_FALSE(qCExternalValue::CanHandleField(_qTargetField(910354))) << "indexed";
    qIMetaAttribute const* const pValue = qCTRegisterClass<qCExternalValue>::ms_pMetaClass->FindAttribute(1877, false);
    ASSERT_NE(pValue, nullptr);
    EXPECT_TRUE(pValue->HasFlag(qIMetaField::c_uFlagReadOnly)) << "generic editing does not write it";
    EXPECT_NE(qCTRegisterClass<qCExternalValueSet>::ms_pMetaClass->FindAttribute(1871, false), nullptr);

    qCExternalValue oValue;
    EXPECT_FALSE(oValue.CanBeApplied());
    // Setting the field alone makes the value applicable, because a default int, 0, is created
    // along with it.
    oValue.SetMetaField(_qTargetField(910352), false);
    ASSERT_TRUE(oValue.m_oValue.IsOwned()) << "a new default value of the field's type";
    EXPECT_EQ(oValue.m_oValue.GetValue<int>(), 0);
    EXPECT_EQ(oValue.GetMetaFieldId(), 910352u);
    EXPECT_TRUE(oValue.CanBeApplied());
    oValue.SetValue(qTOwnedVariant(2.5f));
    EXPECT_FALSE(oValue.CanBeApplied()) << "a float for an int field";
    qCExtTestTarget oTarget;
    // ApplyValue does not ask CanBeApplied; here the field's own SetValue turns the float down.
    EXPECT_FALSE(oValue.ApplyValue(&oTarget));
    oValue.SetValue(qTOwnedVariant(4));
    qCExternalValue oCopy;
    oCopy.CopyFrom(oValue);
    EXPECT_TRUE(oCopy.ApplyValue(&oTarget));
    EXPECT_EQ(oTarget.m_iCount, 4);
}

TEST(qCExternalValueSet, OwnValuesHideTheParentsOnesWhenLookingUpAndApplying)
{
    qCExternalValueSet oBase, oOther, oSet;
    oBase.SetTargetMetaClassId(qCExtTestTarget::c_uClassId);
    oOther.SetTargetMetaClassId(qCExtTestTarget::c_uClassId);
    oSet.SetTargetMetaClassId(qCExtTestDerived::c_uClassId);
    EXPECT_TRUE(oBase.CanApplyToMetaClass(*qCTRegisterClass<qCExtTestDerived>::ms_pMetaClass));
    EXPECT_FALSE(oSet.CanApplyToMetaClass(_qTargetClass())) << "the base of the target";

    // Field 910351 is in the set and its first parent, 910352 in both parents with 10 and 20, and
    // 910353 only in the second parent. Each field thus tests one rule: own value first, then
    // parent order, then a later parent filling a gap.
    _qAdd(oBase, 910351, 1.0f);
    _qAdd(oBase, 910352, 10);
    _qAdd(oOther, 910352, 20);
    _qAdd(oOther, 910353, 30u);
    qCExternalValue& roOwn = _qAdd(oSet, 910351, 5.0f);
    ASSERT_TRUE(oSet.AddParent(oBase));
    ASSERT_TRUE(oSet.AddParent(oOther));
    EXPECT_FALSE(oBase.AddParent(oSet)) << "a cycle";
    EXPECT_FALSE(oSet.AddParent(oSet));
    EXPECT_TRUE(oSet.HasParent(oBase));
    // The refused AddParent must have left no link behind.
    EXPECT_FALSE(oBase.HasAncestor(oSet));

    EXPECT_EQ(oSet.FindValueInThisOrParents(910351), &roOwn);
    EXPECT_EQ(oSet.FindValueInThisOrParents(910352), oBase.FindValueInThis(910352)) << "the first parent's";
    EXPECT_EQ(oSet.FindValueInParents(910353), oOther.FindValueInThis(910353));
    EXPECT_EQ(oSet.FindValueInThisOrParents(910361), nullptr);

    // The parents target the base class, yet their values apply, because oSet's target derives
    // from it and has those fields.
    qCExtTestDerived oTarget;
    oSet.ApplyValues(&oTarget);
    EXPECT_EQ(oTarget.m_fSpeed, 5.0f);
    EXPECT_EQ(oTarget.m_iCount, 10);
    EXPECT_EQ(oTarget.m_uFlags, 30u);

    // An override copies the parent's value into the set.
    qCExternalValue* const pOverride = oSet.CreateParentValueOverride(910352);
    ASSERT_NE(pOverride, nullptr);
    EXPECT_EQ(pOverride->m_oValue.GetValue<int>(), 10);
    // The copy now answers for the field in place of the value in oBase; the parent's own value
    // stays where it is.
    EXPECT_EQ(oSet.FindValueInThis(910352), pOverride);
    EXPECT_EQ(oSet.CreateParentValueOverride(910361), nullptr) << "no parent has one";

    // Vacant: the target class's own fields, newest first, without a value here.
    qCTVector<qIMetaField const*> vpVacant;
    // oBase holds values for 910351 and 910352, which leaves two of the class's four own fields.
    oBase._GetVacantFields(vpVacant);
    ASSERT_EQ(vpVacant.GetLength(), 2u);
    EXPECT_EQ(vpVacant[0]->GetId(), 910354u);
    EXPECT_EQ(vpVacant[1]->GetId(), 910353u);

    oSet.RemoveParent(oOther);
    EXPECT_FALSE(oSet.HasParent(oOther));
    // Clear frees the values but keeps the parent links, so the order of the three sets does not
    // matter.
    for (qCExternalValueSet* p : {&oBase, &oOther, &oSet})
        p->Clear();
    EXPECT_EQ(oSet.GetTargetMetaClassId(), 0u);
    EXPECT_EQ(oSet.GetValues().GetLength(), 0u);
}

TEST(qCExternalValueSet, OnlyValuesOfTheFieldsTypeAndClassAreApplied)
{
    // A value whose type is not its field's, and a field of an unrelated class.
    qCExternalValueSet oSet;
    oSet.SetTargetMetaClassId(qCExtTestTarget::c_uClassId);
    // _qAdd accepts each value as it comes, so all three are in the set and only collecting sorts
    // them out.
    _qAdd(oSet, 910352, 2.5f);
    _qAdd(oSet, 910361, 7.0f);              // a field of the derived class
    _qAdd(oSet, 910351, 3.0f);
    qCTVector<qCExternalValue const*> vpValues;
    oSet.CollectValuesToApply(vpValues);
    ASSERT_EQ(vpValues.GetLength(), 1u);
    EXPECT_EQ(vpValues[0]->GetMetaFieldId(), 910351u);

    qCExtTestTarget oTarget;
    // Starts at 1, so a write of 0 or of a converted 2 would both be noticed.
    oTarget.m_iCount = 1;
    oSet.ApplyValues(&oTarget);
    EXPECT_EQ(oTarget.m_fSpeed, 3.0f);
    EXPECT_EQ(oTarget.m_iCount, 1) << "the float never reaches the int";
    oSet.Clear();
}

TEST(qCExternalValueSet, RoundTripAndRefusedReads)
{
    qCExtTestHolder oSaved;
    oSaved.m_oSet.SetTargetMetaClassId(qCExtTestDerived::c_uClassId);
    _qAdd(oSaved.m_oSet, 910351, 1.5f);
    _qAdd(oSaved.m_oSet, 910361, 2.5f);
    std::string const sText = qTestSaveText(oSaved);

    qCExtTestHolder oLoaded;
    _qAdd(oLoaded.m_oSet, 910352, 9);       // replaced (and freed) by the load
    ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << sText;
    EXPECT_EQ(oLoaded.m_oSet.GetTargetMetaClassId(), qCExtTestDerived::c_uClassId);
    ASSERT_EQ(oLoaded.m_oSet.GetValues().GetLength(), 2u);
    // The fields are compared by pointer: a load must resolve the ids to the registered field
    // object itself.
    EXPECT_EQ(oLoaded.m_oSet.GetValues()[1]->GetMetaField(), &_qTargetField(910361));
    qCExtTestDerived oTarget;
    oLoaded.m_oSet.ApplyValues(&oTarget);
    EXPECT_EQ(oTarget.m_fSpeed, 1.5f);
    EXPECT_EQ(oTarget.m_fExtra, 2.5f);

    // Binary, through memory.
    qCExtTestHolder oBinary;
    qCMemoryBinaryStream oBytes;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oSaved, oBytes));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oBinary, oBytes));
    ASSERT_EQ(oBinary.m_oSet.GetValues().GetLength(), 2u);
    EXPECT_EQ(oBinary.m_oSet.GetValues()[0]->m_oValue.GetValue<float>(), 1.5f);

    // A class or a field that no longer exists fails the read.
    std::string const sClass = std::to_string(qCExtTestTarget::c_uClassId);
    // A value listed twice would be freed twice.
    for (std::string const& sBad : {qTestReplace(sText, "u|FieldId=910351", "u|FieldId=910399"),
                                    qTestReplace(sText, "u|ClassId=" + sClass, "u|ClassId=910398"),
                                    qTestReplace(sText, "Vector[1]=&1", "Vector[1]=&0")})
    {
        // The third text makes entry 1 refer to object 0, so both entries are the same pointer.
        // The check in Serialize finds it at u = 1, v = 0 and fails the load.
        qCExtTestHolder oRefused;
        EXPECT_FALSE(qTestLoadText(sBad, oRefused));
        // The failed load has to leave the set empty, as no Clear follows for this holder.
        EXPECT_EQ(oRefused.m_oSet.GetValues().GetLength(), 0u);
    }
    for (qCExtTestHolder* p : {&oSaved, &oLoaded, &oBinary})
        p->m_oSet.Clear();
}
