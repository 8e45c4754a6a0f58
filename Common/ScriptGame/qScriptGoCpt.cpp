// The script component: loading, publishing, parameters, calls and the stored form.
#include "Common/ScriptGame/qScriptGoCpt.h"

#include <cstdio>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qMath.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Resource/qTextStream.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Drives one script through the life of its game object. Registration enables the component, which
// loads the script resource, hands its path to the context and publishes game, scene, level and
// owner as member variables. Overridden parameters follow at once if the scene has started,
// otherwise in GameStart just before the script's own GameStart; from then on a scheduler step
// calls GameUpdate until GameStop. In the other direction, CreateScripParam reads the script's
// members back and brings the stored parameter list in line with them. m_bStarted says that a
// start was asked for, not that the context runs, so the calls check the context separately.
qIMPLEMENT_CLASS(qCScriptGoCpt);

namespace
{
using qCScriptGoCptStep = qCTGameAtomArrayScheduleStep<qCScriptGoCpt, &qCScriptGoCpt::_GameUpdate, 55, 22016539u, false>;

// A text member that begins with the mark stands for an object pointer; only the form with the
// colon can carry a name. "<GOPTR>:Box" names Box, "<GOPTR>Box" is a pointer without a target.
constexpr qCTStr<char> c_sScriptGoCptGoPtrMark = "<GOPTR>"_qs;
constexpr qCTStr<char> c_sScriptGoCptGoPtrPrefix = "<GOPTR>:"_qs;

bool ScriptGoCptIsType(qCVariant const& a_roValue, qIMetaType const* a_pType)
{
    // The type must match exactly, with no conversion: a bool member is neither int nor float
    // here.
    return !a_roValue.IsEmpty() && a_roValue.GetType() == a_pType;
}

bool ScriptGoCptStartsWith(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsPrefix)
{
    // The length test comes first, so the shortened view never reaches past the end of the text.
    return a_rsText.GetLength() >= a_rsPrefix.GetLength()
        && qCTStr<char>(a_rsText.m_sz, a_rsPrefix.GetLength()).Equals(a_rsPrefix);
}

bool ScriptGoCptContains(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsPart)
{
    // The sum on the left avoids an unsigned subtraction, which would wrap round to a huge bound
    // when the part is longer than the text.
    for (unsigned int u = 0; u + a_rsPart.GetLength() <= a_rsText.GetLength(); ++u)
        if (qCTStr<char>(a_rsText.m_sz + u, a_rsPart.GetLength()).Equals(a_rsPart))
            return true;
    return false;
}
} // namespace

void qCScriptGoCpt::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Script component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page.png"_qs);
    // Minor 3 here has to agree with the minor that Serialize assumes when it saves; a new stored
    // field needs both raised.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    // An instance is needed only to measure the offset of the attribute's field.
    qCScriptGoCpt const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 43170637, "m_bInitiallyEnabled"_qs, qLogicGoOffset(o, o.m_bInitiallyEnabled))
        .SetLabel("Initially enabled"_qs);
    qTRegisterMethod(a_roMetaClass, &qCScriptGoCpt::Sc_ExecuteMethod, 41446129, "Sc_ExecuteMethod"_qs, "name"_qs);
}

qCScriptGoCpt::qCScriptGoCpt() : m_rrScript(qCTRegisterClass<qCTextStream>::MetaClass()) {}

qCScriptGoCpt::~qCScriptGoCpt()
{
    // Leaves the step first, so the scheduler keeps no reference to a dead component, then frees
    // the owned parameters.
    _LeaveStep();
    ClearParams();
}

// ------------------------------------------------------------ stored form

bool qCScriptGoCpt::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGoComponent::Serialize(a_roSerializer) || !m_rrScript.Serialize(a_roSerializer, ""))
        return false;
    // Saving writes the newest form, while loading follows the minor found in the file. A field
    // that the file's minor lacks is not read and keeps the value the object already has.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 3u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_bInitiallyEnabled, ""))
        return false;
    if (uMinor >= 2)
    {
        if (a_roSerializer.IsSaving())
        {
            if (!qSTSerialize<qCTVector<qIScriptParameter*>>::Serialize(a_roSerializer, m_vpParams, ""))
                return false;
        }
        else
        {
            // Loading replaces the list. The elements are read by hand rather than through the
            // vector serializer, so that each can be checked and adopted before the list owns it.
            ClearParams();
            a_roSerializer.AddDebug("typeof(_qCVector)");
            unsigned int uCount = 0;
            bool bLegacy = false;
            if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy))
                return false;
            // Large enough for any int: "Vector[-2147483648]" takes 19 characters and the
            // terminator.
            char acName[32];
            for (unsigned int u = 0; u < uCount; ++u)
            {
                std::snprintf(acName, sizeof(acName), "Vector[%d]", static_cast<int>(u));
                // The typed read refuses an element of another kind.
                qIScriptParameter* p = nullptr;
                // A null element is no failure; it is dropped, so the list may end up shorter than
                // uCount. An object enters the list only after its adoption, because ClearParams
                // destroys whatever the list holds.
                if (!a_roSerializer.Serialize(p, acName) || (p && !a_roSerializer.AdoptTableObject(p)))
                    return false;
                if (p)
                    m_vpParams.AddParam(p);
            }
            unsigned int uEnd = 0;
            // The legacy form has one more number after the elements. It is read and thrown away
            // to leave the serializer at the next field.
            if (bLegacy && !a_roSerializer.Serialize(uEnd, "End"))
                return false;
        }
    }
    return uMinor < 3 || a_roSerializer.Serialize(m_bContextFlag, "");
}

bool qCScriptGoCpt::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // Lets files that were saved under the old class name load as this class; other names are left
    // to the base.
    return a_roInfo.HandleClassNameChange("qCGoCptScript"_qs, "qCScriptGoCpt"_qs)
        || qCGoComponent::OnLoadingChangedClassHierarchy(a_roInfo);
}

// ------------------------------------------------------------ life cycle

void qCScriptGoCpt::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    // Cleared before SetEnabled, which acts only on a change: with the flag still set, the script
    // would not be loaded.
    m_bStarted = false;
    SetEnabled(m_bInitiallyEnabled);
}

void qCScriptGoCpt::OnPostGameRegister()
{
    qCGoComponent::OnPostGameRegister();
    // Listing needs the script that OnGameRegister loaded, hence this later stage.
    if (qCGameScene* const pScene = GetScene(); pScene && pScene->m_bListScriptParams)
        CreateScripParam();
}

void qCScriptGoCpt::OnGameUnregister()
{
    if (m_bStarted)
        TerminateScript();
    qCGoComponent::OnGameUnregister();
}

void qCScriptGoCpt::GameStart()
{
    qCGoComponent::GameStart();
    // The step is entered even when the script cannot be called; _GameUpdate then returns early.
    // Setting m_bUpdateAllowed here gives updates a new chance after an earlier false answer.
    _EnterStep();
    m_bUpdateAllowed = true;
    if (!_CanCall())
        return;
    // Parameters held back by InitScript go out once, before the call, so that the script's
    // GameStart already sees them.
    if (m_bParamsPending)
    {
        m_bParamsPending = false;
        ApplyScripParams();
    }
    m_oContext.ExecuteMemberFunction("GameStart"_qs, false);
}

void qCScriptGoCpt::GameStop()
{
    qCGoComponent::GameStop();
    // Out of the step before the script hears of the stop, so no update follows its GameStop.
    _LeaveStep();
    if (_CanCall())
        m_oContext.ExecuteMemberFunction("GameStop"_qs, false);
}

void qCScriptGoCpt::_GameUpdate(qSTime const&)
{
    if (!m_bUpdateAllowed || !_CanCall())
        return;
    qSTime const oTime = GetScene() ? GetScene()->GetTime() : qSTime();
    // The times are set before the call because GameUpdate gets no arguments; the script reads
    // them as members.
    m_oContext.SetMemberVar("time_dt"_qs, oTime.m_fDelta);
    m_oContext.SetMemberVar("time_current"_qs, oTime.m_fTime);
    // A false answer ends the updates until the next GameStart. The component stays in the step
    // meanwhile.
    if (!m_oContext.ExecuteMemberFunction("GameUpdate"_qs, false))
        m_bUpdateAllowed = false;
}

// An object outside a scene has no scheduler: it stays out of every step.
void qCScriptGoCpt::_EnterStep()
{
    qCGameScene* const pScene = GetScene();
    // The flag keeps the component from being registered twice.
    if (m_bInStep || !pScene)
        return;
    m_bInStep = true;
    // Priority, id and parallel flag must be the same as in _LeaveStep, or the step would not be
    // found again.
    qCScriptGoCptStep::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), qCScriptGoCptStep::c_iPriority,
                                            qCScriptGoCptStep::c_uId, qCScriptGoCptStep::c_bParallel);
}

void qCScriptGoCpt::_LeaveStep()
{
    if (!m_bInStep)
        return;
    m_bInStep = false;
    // The scheduler is reached through the scene, so this must run while the owner is still in the
    // scene it entered with.
    if (qCGameScene* const pScene = GetScene())
        qCScriptGoCptStep::UnregisterFromScheduler(pScene->GrabScheduler(), *this, qCScriptGoCptStep::c_iPriority,
                                                   qCScriptGoCptStep::c_uId, qCScriptGoCptStep::c_bParallel);
}

// ------------------------------------------------------------ the script

void qCScriptGoCpt::SetEnabled(bool a_bEnable)
{
    // Compares the wish with m_bStarted and does nothing when they agree. As a failed load also
    // leaves m_bStarted set, enabling again does not retry it; disable first.
    if (!a_bEnable && m_bStarted)
        TerminateScript();
    else if (a_bEnable && !m_bStarted)
        InitScript();
}

bool qCScriptGoCpt::_ScriptLoadedForReal() const
{
    // A resource that cannot be loaded may be replaced by a default one. The pointer is then not
    // null, but there is no script behind it, so the flag is asked as well.
    return m_pScript.Get() && !m_pScript->m_bDefaultLoaded;
}

void qCScriptGoCpt::InitScript()
{
    // Set before anything can fail, so that SetEnabled(false) and OnGameUnregister still release
    // what was loaded.
    m_bStarted = true;
    m_bParamsPending = false;
    m_oContext.m_bOption = m_bContextFlag;
    if (!m_rrScript.IsEmpty())
        _qLoadResourceByType(m_rrScript, *qCTRegisterClass<qCTextStream>::MetaClass(), m_pScript, &qCRscRequest::Default,
                             nullptr);
    if (!_ScriptLoadedForReal())
        return;
    m_oContext.Initialize();
    // The cast relies on the request above, which asked for a qCTextStream. On failure the context
    // is shut down and nothing is published, but the resource stays held until TerminateScript.
    if (!m_oContext.LoadScriptFile(static_cast<qCTextStream*>(m_pScript.Get())->GetPath(), qCTStr<char>()))
    {
        m_oContext.Terminate();
        return;
    }
    m_oContext.SetMemberVar(qCScriptContext::c_sGameScriptContextMemberVar, static_cast<qISerializable*>(GetGame()));
    qCGameScene* const pScene = GetScene();
    // dynamic_cast<void*> gives the address of the complete object, which goes with the class that
    // GetMetaClass reports. Without a scene an empty pointer is published, so the member is still
    // set.
    m_oContext.SetMemberVar(qCScriptContext::c_sSceneScriptContextMemberVar,
                            pScene ? qCTypedPtr(dynamic_cast<void*>(pScene), pScene->GetMetaClass()) : qCTypedPtr());
    qCGameObject* const pOwner = GetOwnerGo();
    m_oContext.SetMemberVar(qCScriptContext::c_sLevelScriptContextMemberVar,
                            static_cast<qISerializable*>(pOwner ? pOwner->GetLevel() : nullptr));
    m_oContext.SetMemberVar(qCScriptContext::c_sGoScriptContextMemberVar, static_cast<qISerializable*>(pOwner));
    // In a scene that already runs the values are sent now; otherwise they wait for GameStart.
    if (pScene && pScene->IsStarted())
        ApplyScripParams();
    else
        m_bParamsPending = true;
}

void qCScriptGoCpt::TerminateScript()
{
    m_bStarted = false;
    // The script's own Terminate function must run before the context is shut down. Only the
    // running flag is asked, so an error in the script does not skip this.
    if (m_oContext.IsRunning())
    {
        m_oContext.ExecuteMemberFunction("Terminate"_qs, false);
        m_oContext.Terminate();
    }
    m_pScript = qCResourcePtr();
}

bool qCScriptGoCpt::ExecuteMemberFunction(qCTStr<char> const& a_rsName, bool a_bFlag)
{
    return m_oContext.ExecuteMemberFunction(a_rsName, a_bFlag);
}

void qCScriptGoCpt::NotifyEvent(qCTStr<char> const& a_rsEvent, bool a_bFlag)
{
    if (!_CanCall())
        return;
    // The function name is put together from both parts: event "Open" calls "EventOpen".
    qCTString<char> sName("Event"_qs);
    sName._AddStr(a_rsEvent);
    m_oContext.ExecuteMemberFunction(sName, a_bFlag);
}

void qCScriptGoCpt::Sc_ExecuteMethod(qCTString<char> a_sName) { ExecuteMemberFunction(a_sName, false); }

// ------------------------------------------------------------ parameters

qIScriptParameter* qCScriptGoCpt::FindParam(qCTStr<char> const& a_rsName) const
{
    // Returns the first parameter of that name, or null. The list keeps ownership, so the result
    // is valid only until the parameter is deleted or replaced.
    for (unsigned int u = 0; u < m_vpParams.GetLength(); ++u)
        if (m_vpParams[u]->GetName().Equals(a_rsName))
            return m_vpParams[u];
    return nullptr;
}

void qCScriptGoCpt::ClearParams()
{
    // Destroys the objects before the vector forgets them; pointers from FindParam are dead
    // afterwards.
    for (unsigned int u = 0; u < m_vpParams.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpParams[u]);
    m_vpParams.Clear();
}

void qCScriptGoCpt::_DeleteParamAt(unsigned int a_uIndex)
{
    qISerializer::_DestroyObject(m_vpParams[a_uIndex]);
    m_vpParams.Remove(a_uIndex);
}

// Appends without looking for the name, so callers check with FindParam first. The reference is to
// the object itself and survives growth of the vector.
template <class T>
T& qCScriptGoCpt::_NewParam(qCTStr<char> const& a_rsName)
{
    T* const p = qNewScriptParameter<T>();
    p->m_sName = a_rsName;
    m_vpParams.AddParam(p);
    return *p;
}

void qCScriptGoCpt::ApplyScripParams()
{
    for (unsigned int u = 0; u < m_vpParams.GetLength(); ++u)
    {
        qIScriptParameter* const p = m_vpParams[u];
        // Without an override the script keeps the value it gave the member itself.
        if (!p->m_bOverride)
            continue;
        if (auto* const pFloat = dynamic_cast<qCScriptParameterFloat*>(p))
            m_oContext.SetMemberVar(p->GetName(), pFloat->m_fValue);
        else if (auto* const pText = dynamic_cast<qCScriptParameterString*>(p))
            m_oContext.SetMemberVar(p->GetName(), qCTStr<char>(pText->m_sValue));
        else if (auto* const pGo = dynamic_cast<qCScriptParameterGoPtr*>(p))
        {
            // Set anew before each resolve, since a parameter loaded from a file has not been told
            // its owner.
            pGo->m_pOwnerObject = GetOwnerGo();
            qCGameObject* const pFound = pGo->m_pValue.TestResolve();
            // An unresolved target is published as a null pointer that still carries the game
            // object class.
            m_oContext.SetMemberVar(p->GetName(), pFound ? qCTypedPtr(dynamic_cast<void*>(pFound), pFound->GetMetaClass())
                                                         : qCTypedPtr(nullptr, qCTRegisterClass<qCGameObject>::ms_pMetaClass));
        }
        else if (auto* const pInt = dynamic_cast<qCScriptParameterInt*>(p))
            m_oContext.SetMemberVar(p->GetName(), pInt->m_iValue);
    }
}

bool qCScriptGoCpt::CreateScripParam()
{
    if (!m_oContext.IsRunning() || m_rrScript.IsEmpty() || !_ScriptLoadedForReal())
        return false;
    qCTVector<qCScriptVar> vMembers;
    m_oContext.ListMembers(vMembers);
    // The result points into vMembers, which must therefore not change while it is in use.
    auto const FindMember = [&vMembers](qCTStr<char> const& a_rsName) -> qCScriptVar* {
        for (unsigned int u = 0; u < vMembers.GetLength(); ++u)
            if (vMembers[u].m_sName.Equals(a_rsName))
                return &vMembers[u];
        return nullptr;
    };
    qIMetaType const* const pInt = qTGetMetaType<int>();
    qIMetaType const* const pFloat = qTGetMetaType<float>();
    qIMetaType const* const pText = qTGetMetaType<qCTString<char>>();
    bool bChanged = false;
    // First pass: fit the existing parameters to the members. The index moves on only when an
    // entry is kept, since a deletion brings the next one to the same place.
    for (unsigned int u = 0; u < m_vpParams.GetLength();)
    {
        qIScriptParameter* const p = m_vpParams[u];
        qCScriptVar const* const pMember = FindMember(p->GetName());
        // Stays true for a member type that no branch below handles, so such a parameter is left
        // alone.
        bool bKeep = true;
        if (!pMember)
            bKeep = false;
        else if (ScriptGoCptIsType(pMember->m_oValue, pInt))
        {
            // A changed numeric type converts the parameter in its place in the list: -2.75
            // becomes -2. The override flag is not carried over, so the second pass then writes
            // the member's value over it.
            if (auto* const pOld = dynamic_cast<qCScriptParameterFloat*>(p))
            {
                qCScriptParameterInt* const pNew = qNewScriptParameter<qCScriptParameterInt>();
                pNew->m_sName = pOld->m_sName;
                pNew->m_iValue = qTruncFloatToIntSaturated(pOld->m_fValue);
                qISerializer::_DestroyObject(p);
                m_vpParams[u] = pNew;
                bChanged = true;
            }
            else
                bKeep = dynamic_cast<qCScriptParameterInt*>(p) != nullptr;
        }
        else if (ScriptGoCptIsType(pMember->m_oValue, pFloat))
        {
            // The same in the other direction; 5 becomes 5.0, again without the override.
            if (auto* const pOld = dynamic_cast<qCScriptParameterInt*>(p))
            {
                qCScriptParameterFloat* const pNew = qNewScriptParameter<qCScriptParameterFloat>();
                pNew->m_sName = pOld->m_sName;
                pNew->m_fValue = static_cast<float>(pOld->m_iValue);
                qISerializer::_DestroyObject(p);
                m_vpParams[u] = pNew;
                bChanged = true;
            }
            else
                bKeep = dynamic_cast<qCScriptParameterFloat*>(p) != nullptr;
        }
        else if (ScriptGoCptIsType(pMember->m_oValue, pText))
        {
            // Both kinds arrive as text, and the mark decides which parameter class fits.
            if (ScriptGoCptStartsWith(pMember->m_oValue.GetValue<qCTString<char>>(), c_sScriptGoCptGoPtrMark))
                bKeep = dynamic_cast<qCScriptParameterGoPtr*>(p) != nullptr;
            else
                bKeep = dynamic_cast<qCScriptParameterString*>(p) != nullptr;
        }
        if (bKeep)
        {
            ++u;
            continue;
        }
        _DeleteParamAt(u);
        bChanged = true;
    }
    // Second pass: copy values into the remaining parameters and append new ones in member order.
    // The answer is true for a copied value too, even if it equals the old one.
    for (unsigned int u = 0; u < vMembers.GetLength(); ++u)
        if (!qCScriptContext::IsReservedMemberName(vMembers[u].m_sName) && CreateParamIfNeeded(vMembers[u]))
            bChanged = true;
    return bChanged;
}

bool qCScriptGoCpt::CreateParamIfNeeded(qCScriptVar& a_roMember)
{
    qCVariant const& roValue = a_roMember.m_oValue;
    qCTStr<char> const sName(a_roMember.m_sName);
    qIScriptParameter* p = FindParam(sName);
    if (ScriptGoCptIsType(roValue, qTGetMetaType<int>()) || ScriptGoCptIsType(roValue, qTGetMetaType<float>()))
    {
        bool const bInt = roValue.GetType() == qTGetMetaType<int>();
        // An overridden number belongs to the author of the object; the script's value does not
        // replace it.
        if (p && p->m_bOverride)
            return false;
        if (!p)
            p = bInt ? static_cast<qIScriptParameter*>(&_NewParam<qCScriptParameterInt>(sName))
                     : static_cast<qIScriptParameter*>(&_NewParam<qCScriptParameterFloat>(sName));
        // A parameter of the other numeric kind takes the value in its own type.
        float const fValue = bInt ? static_cast<float>(roValue.GetValue<int>()) : roValue.GetValue<float>();
        // Int to int is copied directly, because the way through float loses digits above 2^24:
        // 16777217 would come out as 16777216.
        if (auto* const pInt = dynamic_cast<qCScriptParameterInt*>(p))
            pInt->m_iValue = bInt ? roValue.GetValue<int>() : qTruncFloatToIntSaturated(fValue);
        else if (auto* const pFloat = dynamic_cast<qCScriptParameterFloat*>(p))
            pFloat->m_fValue = fValue;
        return true;
    }
    if (!ScriptGoCptIsType(roValue, qTGetMetaType<qCTString<char>>()))
        return false;
    qCTString<char> const& rsText = roValue.GetValue<qCTString<char>>();
    if (ScriptGoCptStartsWith(rsText, c_sScriptGoCptGoPtrMark))
    {
        bool bAnswer = false;
        qCScriptParameterGoPtr* pGo = dynamic_cast<qCScriptParameterGoPtr*>(p);
        // A parameter of another kind makes way even if overridden, as its value cannot serve as
        // an object target. p must not be used after the deletion.
        if (p && !pGo)
        {
            for (unsigned int u = 0; u < m_vpParams.GetLength(); ++u)
                if (m_vpParams[u] == p)
                {
                    _DeleteParamAt(u);
                    break;
                }
        }
        if (!pGo)
        {
            pGo = &_NewParam<qCScriptParameterGoPtr>(sName);
            bAnswer = true;
        }
        pGo->m_pOwnerObject = GetOwnerGo();
        if (pGo->m_bOverride)
            return bAnswer;
        // Eight is the length of "<GOPTR>:". For "<GOPTR>:Box", 11 characters long, the name is
        // the last 3, "Box"; the bare prefix and "<GOPTR>Box" give an empty target.
        bool const bNamed = !rsText.Equals(c_sScriptGoCptGoPtrPrefix) && ScriptGoCptContains(rsText, c_sScriptGoCptGoPtrPrefix);
        pGo->m_pValue.SetTargetName(bNamed ? qCTStr<char>(rsText.m_sz + 8, rsText.GetLength() - 8) : qCTStr<char>());
        return true;
    }
    if (p && p->m_bOverride)
        return false;
    qCScriptParameterString* pText = dynamic_cast<qCScriptParameterString*>(p);
    if (!pText && !p)
        pText = &_NewParam<qCScriptParameterString>(sName);
    if (pText)
        pText->m_sValue = rsText;
    return true;
}
