// Script parameters: registration and stored form (all four kinds at 1.0).
#include "Common/Game/qScriptParameter.h"

#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Serialization/qSerializer.h"

// Describes the script parameter classes to the reflection system and gives each its stored form.
// The StaticConstructor functions register fields under numeric ids, using offsets taken on a
// sample object. Each Serialize runs its base part first, so name and switch precede the value in
// the data. The go-pointer kind is also the owner of its own pointer: lookups come back to it and
// go on to m_pOwnerObject, which has to be set before a name can resolve.
qIMPLEMENT_CLASS(qIScriptParameter);
qIMPLEMENT_CLASS(qCScriptParameterInt);
qIMPLEMENT_CLASS(qCScriptParameterFloat);
qIMPLEMENT_CLASS(qCScriptParameterString);
qIMPLEMENT_CLASS(qCScriptParameterGoPtr);

void qIScriptParameter::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Script parameter"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-script.png"_qs);
    // Marks the metadata only: the C++ class stays constructible, which the sample object below
    // needs.
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagAbstract, true);
    // Registered with a null setter, so this property can read the name but not write it; loading
    // fills m_sName directly.
    _qRegisterAccessorProperty<qIScriptParameter>(a_roMetaClass, 67898093, "GetName"_qs, &qIScriptParameter::GetName,
                                                  tNullSetter(nullptr))
        .SetLabel("Name"_qs);
    qIScriptParameter const o;
    qIMetaAttribute& roOverride =
        qTRegisterAttribute<bool>(a_roMetaClass, 67955044, "m_bOverride"_qs, qLogicGoOffset(o, o.m_bOverride));
    roOverride.SetLabel("Set"_qs);
    roOverride.SetHelp("Override value"_qs);
}

bool qIScriptParameter::UiEditionEnabled(qCRecSubject const& a_roSubject)
{
    qIMetaClass const* const pClass = qCTRegisterClass<qIScriptParameter>::ms_pMetaClass;
    auto const ParameterOf = [pClass](qCRecSubject const* a_p) -> qIScriptParameter const*
    {
        // The order matters: emptiness is checked before the type is asked, and the type before
        // the cast, so an int field's subject yields null instead of a misread pointer.
        if (!a_p || !pClass || a_p->m_oValue.IsEmpty() || !a_p->m_oValue.GetType()->IsKindOf(*pClass))
            return nullptr;
        return static_cast<qIScriptParameter const*>(a_p->m_oValue.GetValuePtr());
    };
    // The value field's owner; a subject on the parameter itself answers for it too.
    qIScriptParameter const* p = ParameterOf(a_roSubject.GetParent());
    if (!p)
        p = ParameterOf(&a_roSubject);
    return p && p->m_bOverride;
}

bool qIScriptParameter::Serialize(qISerializer& a_roSerializer)
{
    // Stops at the first failure and returns false, leaving later fields untouched. Another order
    // here would no longer match data already stored.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sName, "")
        && a_roSerializer.Serialize(m_bOverride, "");
}

void qCScriptParameterInt::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qCScriptParameterInt const o;
    qTRegisterAttribute<int>(a_roMetaClass, 67898240, "m_iValue"_qs, qLogicGoOffset(o, o.m_iValue)).SetLabel(" "_qs);
}

bool qCScriptParameterInt::Serialize(qISerializer& a_roSerializer)
{
    return qIScriptParameter::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_iValue, "");
}

void qCScriptParameterFloat::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qCScriptParameterFloat const o;
    qTRegisterAttribute<float>(a_roMetaClass, 67898274, "m_fValue"_qs, qLogicGoOffset(o, o.m_fValue)).SetLabel(" "_qs);
}

bool qCScriptParameterFloat::Serialize(qISerializer& a_roSerializer)
{
    return qIScriptParameter::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fValue, "");
}

void qCScriptParameterString::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qCScriptParameterString const o;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 67898287, "m_sValue"_qs, qLogicGoOffset(o, o.m_sValue))
        .SetLabel(" "_qs);
}

bool qCScriptParameterString::Serialize(qISerializer& a_roSerializer)
{
    return qIScriptParameter::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sValue, "");
}

void qCScriptParameterGoPtr::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qCScriptParameterGoPtr const o;
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 67902467, "m_pValue"_qs, qLogicGoOffset(o, o.m_pValue));
}

// Passing this as owner ties the pointer to this object's address; a member-wise copy would keep
// the wrong owner.
qCScriptParameterGoPtr::qCScriptParameterGoPtr()
    : m_pValue(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

// Unresolves in the body, while the owner part of this object is still whole; members and bases
// are destroyed afterwards.
qCScriptParameterGoPtr::~qCScriptParameterGoPtr() { m_pValue.Unresolve(); }

bool qCScriptParameterGoPtr::Serialize(qISerializer& a_roSerializer)
{
    return qIScriptParameter::Serialize(a_roSerializer) && m_pValue.Serialize(a_roSerializer, "");
}

qCTBuffer<qCGameObject*> const& qCScriptParameterGoPtr::GetSelectableGoList(qCTStr<char> const& a_rsContext) const
{
    // A reference is returned, so the empty list must outlive the call.
    static qCTBuffer<qCGameObject*> const s_aNone;
    return m_pOwnerObject ? m_pOwnerObject->GetSelectableGoList(a_rsContext) : s_aNone;
}

qCGameObject* qCScriptParameterGoPtr::ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const
{
    // The owner is a raw pointer dereferenced on lookup, so it must be cleared or replaced before
    // that object dies.
    return m_pOwnerObject ? m_pOwnerObject->ResolveGo(a_rsName, a_rsContext) : nullptr;
}

void qCScriptParameterGoPtr::GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const
{
    if (m_pOwnerObject)
        m_pOwnerObject->GetAvaliableContexts(a_roLister);
}
