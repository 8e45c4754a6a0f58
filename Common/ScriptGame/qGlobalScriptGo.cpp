// Global script objects, their delegates and calls.
#include "Common/ScriptGame/qGlobalScriptGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Lets a signal of the game call a function in the script of another object. The object carries
// the script component, and its registered methods pass int values to and from the script's
// context. A delegate pairs a pointer to such an object, found by target name, with a function
// name. A call wraps one delegate, which it initializes when added to a signal and terminates when
// removed; invoking works only while the delegate's pointer has a target.
qIMPLEMENT_CLASS(qCGlobalScriptGo);
qIMPLEMENT_CLASS(qCGlobalScriptDelegate);
qIMPLEMENT_CLASS(qCGlobalScriptCall);

// ------------------------------------------------------------ object

void qCGlobalScriptGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Global script"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-script.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    qTRegisterMethod(a_roMetaClass, &qCGlobalScriptGo::Sc_EnableScript, 43170574, "Sc_EnableScript"_qs, "Enabled"_qs)
        .SetLabel("Enable or disable script"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGlobalScriptGo::Sc_IsScriptEnabled, 43170617, "Sc_IsScriptEnabled"_qs)
        .SetHelp("Get whether script is enabled"_qs);
    // Kept in a reference because the method and its first argument are given texts of their own.
    qIMetaMethod& roSet = qTRegisterMethod(a_roMetaClass, &qCGlobalScriptGo::Sc_SetIntScriptValue, 43626423,
                                           "Sc_SetIntScriptValue"_qs, "VariableName"_qs, "Value"_qs);
    roSet.GrabArgument(0).SetLabel("Name of the integer value"_qs);
    roSet.SetHelp("Set an integer value in the script"_qs);
    qIMetaMethod& roGet = qTRegisterMethod(a_roMetaClass, &qCGlobalScriptGo::Sc_GetIntScriptValue, 43626424,
                                           "Sc_GetIntScriptValue"_qs, "VariableName"_qs);
    roGet.GrabArgument(0).SetLabel("Name of the integer value"_qs);
    roGet.SetHelp("Get an integer value from the script"_qs);
}

// The script component is a member and not allocated, so it is added as an existing one, with an
// empty name.
qCGlobalScriptGo::qCGlobalScriptGo() { AddExistingComponent(m_oScript, qCTStr<char>()); }

// Members are destroyed before the base class. Without this the base would still know a component
// that is already gone.
qCGlobalScriptGo::~qCGlobalScriptGo() { RemoveComponent(m_oScript); }

bool qCGlobalScriptGo::Serialize(qISerializer& a_roSerializer)
{
    // The base part comes first, and a failure there skips the script. This order is the stored
    // layout: swapping the two would make existing data unreadable.
    return qCGameObject::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oScript, "");
}

bool qCGlobalScriptGo::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return a_roInfo.HandleClassNameChange("qCGlobalScriptGo"_qs, "qCGlobalScriptGo"_qs)
        || qIImmaterialGo::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCGlobalScriptGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_oScript.m_rrScript.IsEmpty())
    {
        qIImmaterialGo::BuildShortName(a_rsOut);
        return;
    }
    // The stream id alone, without the archive id.
    a_rsOut = m_oScript.m_rrScript.m_sStreamId;
}

void qCGlobalScriptGo::Sc_SetIntScriptValue(qCTString<char> a_sName, int a_iValue)
{
    m_oScript.GrabContext().SetMemberVar(a_sName, a_iValue);
}

// The context answers int reads with 0, also after a set of the same name.
int qCGlobalScriptGo::Sc_GetIntScriptValue(qCTString<char> a_sName)
{
    return m_oScript.GrabContext().GetIntMemberVar(a_sName);
}

// ------------------------------------------------------------ delegate

void qCGlobalScriptDelegate::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Global script delegate"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-script.png"_qs);
    // A default object on which the offsets of the members are measured.
    qCGlobalScriptDelegate const o;
    qTRegisterAttribute<qCTGoPtr<qCGlobalScriptGo>>(a_roMetaClass, 8360, "m_pGo"_qs, qLogicGoOffset(o, o.m_pGo))
        .SetLabel("Global script"_qs);
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 8361, "m_sFunction"_qs, qLogicGoOffset(o, o.m_sFunction))
        .SetLabel("Function"_qs);
}

// Starts without a target, in the same default context from which Initialize and Terminate take
// the default name.
qCGlobalScriptDelegate::qCGlobalScriptDelegate()
    : m_pGo(this, static_cast<qCGlobalScriptGo*>(nullptr), qSGoPtrContext::Default)
{
}

// Releases the target for a delegate that is destroyed without a Terminate.
qCGlobalScriptDelegate::~qCGlobalScriptDelegate() { m_pGo.Unresolve(); }

void qCGlobalScriptDelegate::Initialize(qIGoPtrOwner& a_roOwner)
{
    m_pActualOwner = &a_roOwner;
    // A name that is already there, for instance one read by Serialize, is kept; only an empty one
    // gives way to the default.
    if (m_pGo.GetGoNameOnly().GetLength() == 0)
        m_pGo.SetTargetName(qIGoPtr::GetDefaultTargetName(qSGoPtrContext::Default));
}

void qCGlobalScriptDelegate::Terminate()
{
    // The target is released while the owner is still set, and only then is the owner dropped. The
    // name goes back to the default, so a later Initialize does not return to the old target.
    m_pGo.Unresolve();
    m_pActualOwner = nullptr;
    m_pGo.SetTargetName(qIGoPtr::GetDefaultTargetName(qSGoPtrContext::Default));
}

qCGlobalScriptGo* qCGlobalScriptDelegate::Resolve()
{
    // The cast rests on m_pGo being declared for qCGlobalScriptGo; a null result stays null.
    return static_cast<qCGlobalScriptGo*>(m_pGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration));
}

// Looks at the pointer as it stands and does not call Resolve, so a delegate without a target
// answers false even if its name is set.
bool qCGlobalScriptDelegate::CanInvoke() const { return m_pGo.Get() && m_sFunction.GetLength() != 0; }

bool qCGlobalScriptDelegate::TryInvoke() const
{
    if (!CanInvoke())
        return false;
    // The script's answer is dropped: true means that the function was handed to the script, not
    // that it succeeded.
    m_pGo.Get()->m_oScript.ExecuteMemberFunction(m_sFunction, false);
    return true;
}

bool qCGlobalScriptDelegate::Invoke() const
{
    qCGlobalScriptGo* const pTarget = m_pGo.Get();
    // Gives back the script's own answer and passes true where TryInvoke passes false. The
    // function name is not tested here, so an empty one reaches the script too.
    return pTarget && pTarget->m_oScript.ExecuteMemberFunction(m_sFunction, true);
}

// Appends to what the text already holds, so the caller clears it first. Target "Gate" and
// function "Open" add "Gate->Open".
void qCGlobalScriptDelegate::BuildLabel(qCTString<char>& a_rsOut) const
{
    a_rsOut._AddStr(m_pGo.GetTargetName());
    a_rsOut += "->";
    a_rsOut._AddStr(m_sFunction);
}

bool qCGlobalScriptDelegate::Serialize(qISerializer& a_roSerializer, char const*)
{
    // The function name is stored before the pointer, the reverse of the order in which the
    // attributes are registered.
    return a_roSerializer.Serialize(m_sFunction, "") && m_pGo.Serialize(a_roSerializer, "");
}

// ------------------------------------------------------------ call

void qCGlobalScriptCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Invoke script function"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-script.png"_qs);
    qCGlobalScriptCall const o;
    qTRegisterAttribute<qCGlobalScriptDelegate>(a_roMetaClass, 8263, "m_oDelegate"_qs, qLogicGoOffset(o, o.m_oDelegate));
}

bool qCGlobalScriptCall::Serialize(qISerializer& a_roSerializer)
{
    return qIGameCall::Serialize(a_roSerializer) && m_oDelegate.Serialize(a_roSerializer, "");
}

void qCGlobalScriptCall::BuildShortName(qCTString<char>& a_rsOut) const
{
    // Needed because BuildLabel appends: an old text would otherwise stay in front of the label.
    a_rsOut.Clear();
    m_oDelegate.BuildLabel(a_rsOut);
}

void qCGlobalScriptCall::AddedToSignal(qCSerializableCallSignal0 const& a_roSignal)
{
    qIGameCall::AddedToSignal(a_roSignal);
    // Read after the base class has handled the adding. Without an owner there is nothing to hand
    // to the delegate, which then stays uninitialized.
    if (m_pSignal && m_pSignal->GetOwner())
        m_oDelegate.Initialize(*m_pSignal->GetOwner());
}

void qCGlobalScriptCall::RemovingFromSignal(qCSerializableCallSignal0 const& a_roSignal)
{
    // The delegate ends before the base class handles the removal, the reverse of AddedToSignal.
    // Terminate also runs when the signal had no owner and Initialize was never called; it then
    // releases the pointer and resets the name all the same.
    if (m_pSignal)
        m_oDelegate.Terminate();
    qIGameCall::RemovingFromSignal(a_roSignal);
}
