// The script context: the boundary to a script interpreter. No interpreter
// sits behind it, so every operation gives a fixed answer: nothing is ever
// running, no member function runs and int reads answer 0. A test hook may
// watch the calls and stand in for the interpreter's answers; none is
// installed in play.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qTypedPtr.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qSerializable.h"

class qCScriptContext;

// One entry of a member or global listing.
class qCScriptVar
{
public:
    qCTString<char> m_sName;
    qCVariant m_oValue;                             // int, float or text; "<GOPTR>..." texts name objects
};

// Watches a context from a test: every operation is told by its name, with
// its name argument and its value (floats, ints, texts and typed pointers as
// such); the hook may set the running flag and answer the listing and the
// member function calls in place of the fixed answers.
class qIScriptContextHook
{
public:
    virtual ~qIScriptContextHook() = default;
    virtual void OnCall(qCScriptContext& a_roContext, char const* a_szOperation, qCTStr<char> const& a_rsName,
                        qCVariant const& a_roValue) = 0;
    virtual void ListMembers(qCTVector<qCScriptVar>&) {}
    virtual bool ExecuteMemberFunction(qCTStr<char> const&, bool) { return false; }
};
void qSetScriptContextHook(qIScriptContextHook* a_pHook);     // null: none
qIScriptContextHook* qGetScriptContextHook();

class qCScriptContext : public qISerializable
{
    qDECLARE_CLASS(qCScriptContext, qISerializable, 5905)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr qCTStr<char> c_sGameScriptContextMemberVar = "game"_qs;
    static constexpr qCTStr<char> c_sSceneScriptContextMemberVar = "scene"_qs;
    static constexpr qCTStr<char> c_sLevelScriptContextMemberVar = "level"_qs;
    static constexpr qCTStr<char> c_sGoScriptContextMemberVar = "go"_qs;
    static bool IsReservedMemberName(qCTStr<char> const& a_rsName);

    qCScriptContext() = default;
    qCScriptContext(qCScriptContext const&) = delete;
    qCScriptContext& operator=(qCScriptContext const&) = delete;
    unsigned int GetClassId() const override { return c_uClassId; }

    void Initialize();
    void Terminate();                               // running = false
    void Update(qSTime const& a_roTime);
    // False for a missing or unreadable file; true for an empty one (still
    // not running); false for any other, as there is nothing to compile it.
    bool LoadScriptFile(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsPrefix);
    bool LoadScriptText(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsText);

    void SetMemberVar(qCTStr<char> const& a_rsName, qISerializable* a_pObject);
    void SetMemberVar(qCTStr<char> const& a_rsName, qCTypedPtr const& a_roPtr);
    void SetMemberVar(qCTStr<char> const& a_rsName, float a_fValue);
    void SetMemberVar(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue);
    void SetMemberVar(qCTStr<char> const& a_rsName, int a_iValue);
    void SetGlobalVar(qCTStr<char> const& a_rsName, qISerializable* a_pObject);
    void SetGlobalVar(qCTStr<char> const& a_rsName, qCTypedPtr const& a_roPtr);
    void SetGlobalVar(qCTStr<char> const& a_rsName, float a_fValue);
    void SetGlobalVar(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue);
    void SetGlobalVar(qCTStr<char> const& a_rsName, int a_iValue);

    void ListMembers(qCTVector<qCScriptVar>& a_rvOut);              // adds nothing
    void ListGlobals(qCTVector<qCScriptVar>& a_rvOut);              // adds nothing
    int GetIntMemberVar(qCTStr<char> const& a_rsName);              // 0
    bool ExecuteMemberFunction(qCTStr<char> const& a_rsName, bool a_bFlag);   // false

    bool IsRunning() const { return m_bRunning; }
    bool HasError() const { return m_bError; }

    qCTString<char> m_sName;                        // kept for an interpreter; nothing reads it
    unsigned int m_uValue = 0;                      // likewise
    bool m_bRunning = false;
    bool m_bError = false;
    bool m_bOption = false;                         // copied from the component

private:
    void _Tell(char const* a_szOperation, qCTStr<char> const& a_rsName, qCVariant const& a_roValue);
    template <class T>
    void _TellValue(char const* a_szOperation, qCTStr<char> const& a_rsName, T const& a_tValue);
};
