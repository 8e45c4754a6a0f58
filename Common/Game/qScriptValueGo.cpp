// The script value family: the interface's stored part and the registrations
// of the three kinds and their state records.
#include "Common/Game/qScriptValueGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"

// Registers the script value classes with the reflection system and supplies the members that are
// not templates: the interface's stored form and each kind's choice of state record. The three
// concrete kinds share one helper for version, label and flag. The int and float kinds share a
// second one, which binds their methods to a table of ids by position, so table and helper must
// stay in the same order. The class answered by GetGoStateType has to fit the cast that the
// header's SaveGoState and LoadGoState make without a check.
qIMPLEMENT_CLASS(qIScriptValueGO);
qIMPLEMENT_CLASS(qCTScriptValueGOState);
qIMPLEMENT_CLASS(qCBoolScriptValueGO);
qIMPLEMENT_CLASS(qCIntScriptValueGO);
qIMPLEMENT_CLASS(qCFloatScriptValueGO);
qIMPLEMENT_CLASS(qCBoolScriptValueGOState);
qIMPLEMENT_CLASS(qCIntScriptValueGOState);
qIMPLEMENT_CLASS(qCFloatScriptValueGOState);

namespace qScriptValueGoLocal
{
void SetValueClass(qCMetaClass& a_roMetaClass, qCTStr<char> const& a_rsLabel)
{
    // This is the concrete kind's own version. The savable flag depends on the interface's version
    // instead, so raising one does not affect the other.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel(a_rsLabel);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
}

// The numeric kinds' methods in registration order; the ids differ per kind.
template <class C>
void RegisterScalarMethods(qCMetaClass& a_roMetaClass, unsigned int const (&a_auIds)[14])
{
    // The position in this list is the index into a_auIds, so swapping two lines swaps the ids
    // under which their methods are found. The parameter type demands an array of 14, but a table
    // written with fewer values still compiles and ends in zero ids.
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetInitial, a_auIds[0], "Sc_GetInitial"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetCurrent, a_auIds[1], "Sc_GetCurrent"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_SetCurrent, a_auIds[2], "Sc_SetCurrent"_qs, "NewValue"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_Reset, a_auIds[3], "Sc_Reset"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_Increment, a_auIds[4], "Sc_Increment"_qs, "Amount"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_Decrement, a_auIds[5], "Sc_Decrement"_qs, "Amount"_qs);
    // Slot 6 is 44108819 for int and 44108926 for float. It binds the method that lowers the
    // value, and slot 7 the one that raises it.
    qTRegisterMethod(a_roMetaClass, &C::Sc_IncrementByOne, a_auIds[6], "Sc_IncrementByOne"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_DecrementByOne, a_auIds[7], "Sc_DecrementByOne"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_Negate, a_auIds[8], "Sc_Negate"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetCurrentIsInitial, a_auIds[9], "Sc_GetCurrentIsInitial"_qs);
    // Slots 10 to 13 hold the ordering compares, which the bool kind lacks. Slot 10 is 44108823
    // for int but 44108830 for float.
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetCurrentIsLowerThanInitial, a_auIds[10],
                     "Sc_GetCurrentIsLowerThanInitial"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetCurrentIsLowerOrEqualThanInitial, a_auIds[11],
                     "Sc_GetCurrentIsLowerOrEqualThanInitial"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetCurrentIsHigherThanInitial, a_auIds[12],
                     "Sc_GetCurrentIsHigherThanInitial"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetCurrentIsHigherOrEqualThanInitial, a_auIds[13],
                     "Sc_GetCurrentIsHigherOrEqualThanInitial"_qs);
}
} // namespace qScriptValueGoLocal

void qIScriptValueGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 1 marks data that holds the savable flag; Serialize tests the loaded minor against it.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Script value"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page-box.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    // Only the concrete kinds are made.
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagAbstract, true);
    // Cleared together with the abstract flag, so the meta class offers no constructor to call.
    // The C++ class can still be instantiated, as the sample below shows.
    a_roMetaClass.m_pfDefaultConstruct = nullptr;
    a_roMetaClass.m_pfCopyConstruct = nullptr;
    // Needed only to measure where the member lies inside an object.
    qIScriptValueGO const oSample;
    // Registered once here and inherited: a lookup of 44108707 through the int kind finds it.
    qTRegisterAttribute<bool>(a_roMetaClass, 44108707, "m_bSavable"_qs, qLogicGoOffset(oSample, oSample.m_bSavable));
}

// For data of minor 0 nothing is read after the game object, and the flag keeps the value it had,
// which is true for a new object.
bool qIScriptValueGO::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer))
        return false;
    // The test for saving comes first, so the loaded version is asked for only when loading. The
    // id is the interface's, whichever kind is being read.
    bool const bHasSavable = a_roSerializer.IsSaving() || a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1;
    return !bHasSavable || a_roSerializer.Serialize(m_bSavable, "");
}

void qCBoolScriptValueGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qScriptValueGoLocal::SetValueClass(a_roMetaClass, "Boolean script value"_qs);
    using C = qCBoolScriptValueGO;
    // Listed by hand because a bool has no arithmetic or ordering. The ids run from 44108708 to
    // 44108715, directly after the savable flag's.
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetInitial, 44108708, "Sc_GetInitial"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetCurrent, 44108709, "Sc_GetCurrent"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_SetCurrent, 44108710, "Sc_SetCurrent"_qs, "NewValue"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_Reset, 44108711, "Sc_Reset"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_SetTrue, 44108712, "Sc_SetTrue"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_SetFalse, 44108713, "Sc_SetFalse"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_Toggle, 44108714, "Sc_Toggle"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_GetCurrentIsInitial, 44108715, "Sc_GetCurrentIsInitial"_qs);
}

void qCIntScriptValueGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qScriptValueGoLocal::SetValueClass(a_roMetaClass, "Integer script value"_qs);
    // One unbroken run: slot n has the id 44108813 + n.
    static unsigned int const s_auIds[14] = {44108813, 44108814, 44108815, 44108816, 44108817, 44108818, 44108819,
                                             44108820, 44108821, 44108822, 44108823, 44108824, 44108825, 44108826};
    qScriptValueGoLocal::RegisterScalarMethods<qCIntScriptValueGO>(a_roMetaClass, s_auIds);
}

void qCFloatScriptValueGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qScriptValueGoLocal::SetValueClass(a_roMetaClass, "Float script value"_qs);
    // The ordering ids do not continue the others' run.
    static unsigned int const s_auIds[14] = {44108920, 44108921, 44108922, 44108923, 44108924, 44108925, 44108926,
                                             44108927, 44108928, 44108929, 44108830, 44108831, 44108832, 44108833};
    qScriptValueGoLocal::RegisterScalarMethods<qCFloatScriptValueGO>(a_roMetaClass, s_auIds);
}

// The record must derive from the state value template with the same T as the object, here bool;
// another kind's record would make the casts in SaveGoState and LoadGoState undefined.
qIMetaClass const* qCBoolScriptValueGO::GetGoStateType() const
{
    return qCTRegisterClass<qCBoolScriptValueGOState>::ms_pMetaClass;
}
qIMetaClass const* qCIntScriptValueGO::GetGoStateType() const
{
    return qCTRegisterClass<qCIntScriptValueGOState>::ms_pMetaClass;
}
qIMetaClass const* qCFloatScriptValueGO::GetGoStateType() const
{
    return qCTRegisterClass<qCFloatScriptValueGOState>::ms_pMetaClass;
}

void qCBoolScriptValueGOState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Boolean script value state"_qs);
}
void qCIntScriptValueGOState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Integer script value state"_qs);
}
void qCFloatScriptValueGOState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Float script value state"_qs);
}
