// The script context's fixed answers and the test hook's slot.
#include "Common/Script/qScriptContext.h"

#include "Common/Kernel/qFile.h"

// Takes the calls meant for a script interpreter and answers them without running any script. An
// operation first tells the hook, if one is installed, its own name, a name argument and a value,
// and then gives its answer. Member listings and member function calls may take that answer from
// the hook. The hook sits in one slot shared by all contexts, and the typed setters meet in
// _TellValue, which packs the value into a variant for _Tell.
qIMPLEMENT_CLASS(qCScriptContext);

namespace qScriptContextHookSlot
{
// Not owned. Whoever installs a hook has to set the slot back to null before the hook is
// destroyed, or the next call on any context goes through a dangling pointer.
qIScriptContextHook* s_pHook = nullptr;
}

void qSetScriptContextHook(qIScriptContextHook* a_pHook) { qScriptContextHookSlot::s_pHook = a_pHook; }
qIScriptContextHook* qGetScriptContextHook() { return qScriptContextHookSlot::s_pHook; }

void qCScriptContext::StaticConstructor(qCMetaClass&) {}

bool qCScriptContext::IsReservedMemberName(qCTStr<char> const& a_rsName)
{
    return a_rsName.Equals(c_sGameScriptContextMemberVar) || a_rsName.Equals(c_sSceneScriptContextMemberVar)
        || a_rsName.Equals(c_sLevelScriptContextMemberVar) || a_rsName.Equals(c_sGoScriptContextMemberVar);
}

void qCScriptContext::_Tell(char const* a_szOperation, qCTStr<char> const& a_rsName, qCVariant const& a_roValue)
{
    if (qIScriptContextHook* const pHook = qScriptContextHookSlot::s_pHook)
        pHook->OnCall(*this, a_szOperation, a_rsName, a_roValue);
}

template <class T>
void qCScriptContext::_TellValue(char const* a_szOperation, qCTStr<char> const& a_rsName, T const& a_tValue)
{
    // Without a hook nobody would look at the variant, so it is not built.
    if (!qScriptContextHookSlot::s_pHook)
        return;
    qCVariant oValue;
    // The meta type of T goes in with the address, so the hook sees the value under its own type:
    // SetMemberVar("lives", 3) arrives as an int.
    oValue.Construct(const_cast<T*>(&a_tValue), *qTGetMetaType<T>(), false);
    _Tell(a_szOperation, a_rsName, oValue);
}

void qCScriptContext::Initialize() { _Tell("Initialize", qCTStr<char>(), qCVariant()); }

void qCScriptContext::Terminate()
{
    // Cleared before the hook is told, so the hook finds the context already stopped, and a flag
    // it sets in OnCall remains.
    m_bRunning = false;
    _Tell("Terminate", qCTStr<char>(), qCVariant());
}

void qCScriptContext::Update(qSTime const&) { _Tell("Update", qCTStr<char>(), qCVariant()); }

bool qCScriptContext::LoadScriptFile(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsPrefix)
{
    _Tell("LoadScriptFile", a_rsPath, qCVariant());
    // Reset before the early returns, so a missing file gives false without an error. A flag that
    // the hook sets during the call above does not last.
    m_bError = false;
    if (!qFile::GetFileExists(a_rsPath))
        return false;
    qCTString<char> sText;
    if (!qGetTextFileContent(a_rsPath, sText))
        return false;
    // Tested before the prefix is looked at: an empty file loads even when a prefix is given.
    if (sText.GetLength() == 0)
        return true;
    // What a compiler would be given; there is none to take it.
    qCTString<char> sSource;
    if (a_rsPrefix.GetLength() != 0)
        sSource._AddStr(a_rsPrefix);
    sSource._AddStr(sText);
    return false;
}

// The hook gets the name but not the text. An empty text is refused too, unlike an empty file.
bool qCScriptContext::LoadScriptText(qCTStr<char> const& a_rsName, qCTStr<char> const&)
{
    _Tell("LoadScriptText", a_rsName, qCVariant());
    m_bError = false;
    return false;
}

void qCScriptContext::SetMemberVar(qCTStr<char> const& a_rsName, qISerializable* a_pObject)
{
    // dynamic_cast to void* gives the start of the complete object, which can differ from the
    // qISerializable address under multiple inheritance. That address belongs with the object's
    // actual class, which GetMetaClass supplies. A null object gives a null address and a null
    // class.
    SetMemberVar(a_rsName, qCTypedPtr(a_pObject ? dynamic_cast<void*>(a_pObject) : nullptr,
                                      a_pObject ? a_pObject->GetMetaClass() : nullptr));
}
void qCScriptContext::SetMemberVar(qCTStr<char> const& a_rsName, qCTypedPtr const& a_roPtr)
{
    _TellValue("SetMemberVar", a_rsName, a_roPtr);
}
void qCScriptContext::SetMemberVar(qCTStr<char> const& a_rsName, float a_fValue) { _TellValue("SetMemberVar", a_rsName, a_fValue); }
void qCScriptContext::SetMemberVar(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue)
{
    // Turned into a qCTString so that the hook is told a text of that type; the temporary lives
    // until the call returns.
    _TellValue("SetMemberVar", a_rsName, qCTString<char>(a_rsValue));
}
void qCScriptContext::SetMemberVar(qCTStr<char> const& a_rsName, int a_iValue) { _TellValue("SetMemberVar", a_rsName, a_iValue); }

void qCScriptContext::SetGlobalVar(qCTStr<char> const& a_rsName, qISerializable* a_pObject)
{
    // The same pairing of object start and actual class as in SetMemberVar.
    SetGlobalVar(a_rsName, qCTypedPtr(a_pObject ? dynamic_cast<void*>(a_pObject) : nullptr,
                                      a_pObject ? a_pObject->GetMetaClass() : nullptr));
}
void qCScriptContext::SetGlobalVar(qCTStr<char> const& a_rsName, qCTypedPtr const& a_roPtr)
{
    _TellValue("SetGlobalVar", a_rsName, a_roPtr);
}
void qCScriptContext::SetGlobalVar(qCTStr<char> const& a_rsName, float a_fValue) { _TellValue("SetGlobalVar", a_rsName, a_fValue); }
void qCScriptContext::SetGlobalVar(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue)
{
    _TellValue("SetGlobalVar", a_rsName, qCTString<char>(a_rsValue));
}
void qCScriptContext::SetGlobalVar(qCTStr<char> const& a_rsName, int a_iValue) { _TellValue("SetGlobalVar", a_rsName, a_iValue); }

void qCScriptContext::ListMembers(qCTVector<qCScriptVar>& a_rvOut)
{
    _Tell("ListMembers", qCTStr<char>(), qCVariant());
    // The list is not cleared first: entries already in it stay, and without a hook it is left as
    // it was.
    if (qIScriptContextHook* const pHook = qScriptContextHookSlot::s_pHook)
        pHook->ListMembers(a_rvOut);
}

// The hook hears of this call but is not asked for entries, unlike in ListMembers.
void qCScriptContext::ListGlobals(qCTVector<qCScriptVar>&) { _Tell("ListGlobals", qCTStr<char>(), qCVariant()); }

// No setter stores its value, so the answer is 0 even for a name that was just set.
int qCScriptContext::GetIntMemberVar(qCTStr<char> const& a_rsName)
{
    _Tell("GetIntMemberVar", a_rsName, qCVariant());
    return 0;
}

bool qCScriptContext::ExecuteMemberFunction(qCTStr<char> const& a_rsName, bool a_bFlag)
{
    _TellValue("ExecuteMemberFunction", a_rsName, a_bFlag);
    // The slot is read again after the call was told, so a hook that removed itself in OnCall is
    // not asked for an answer.
    if (qIScriptContextHook* const pHook = qScriptContextHookSlot::s_pHook)
        return pHook->ExecuteMemberFunction(a_rsName, a_bFlag);
    return false;
}
