// Global script objects: an immaterial level object owning one script
// component, with script methods to start and stop it and to set and read its
// int variables; the delegate that names such an object and one script
// function; and the game call that calls that function when its signal fires.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameObject.h"
#include "Common/ScriptGame/qScriptGoCpt.h"

class qCGlobalScriptGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCGlobalScriptGo, qIImmaterialGo, 38854940)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCGlobalScriptGo();
    qCGlobalScriptGo(qCGlobalScriptGo const&) = delete;
    qCGlobalScriptGo& operator=(qCGlobalScriptGo const&) = delete;
    ~qCGlobalScriptGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;          // the object, then the component
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the script's path once it has one

    void Sc_EnableScript(bool a_bEnabled) { m_oScript.SetEnabled(a_bEnabled); }
    bool Sc_IsScriptEnabled() const { return m_oScript.IsStarted(); }
    void Sc_SetIntScriptValue(qCTString<char> a_sName, int a_iValue);
    int Sc_GetIntScriptValue(qCTString<char> a_sName);

    qCScriptGoCpt m_oScript;
};

// The pointer belongs to the delegate, which answers for the holder it was
// initialized with.
class qCGlobalScriptDelegate : public qCGoPtrOwnerRelay
{
    qDECLARE_VIRTUAL_CLASS(qCGlobalScriptDelegate, qCNullClass, 8338)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCGlobalScriptDelegate();
    qCGlobalScriptDelegate(qCGlobalScriptDelegate const&) = delete;
    qCGlobalScriptDelegate& operator=(qCGlobalScriptDelegate const&) = delete;
    ~qCGlobalScriptDelegate() override;

    void Initialize(qIGoPtrOwner& a_roOwner);       // keeps a named target
    void Terminate();                               // unowned, the default target name
    qCGlobalScriptGo* Resolve();
    void Unresolve() { m_pGo.Unresolve(); }
    bool CanInvoke() const;
    // True whenever it called, whatever the script answered.
    bool TryInvoke() const;
    // The script's answer; false without a resolved target.
    bool Invoke() const;
    void BuildLabel(qCTString<char>& a_rsOut) const;    // target name "->" function
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // function, then the pointer

    qCTGoPtr<qCGlobalScriptGo> m_pGo;
    qCTString<char> m_sFunction;
};

class qCGlobalScriptCall : public qIGameCall
{
    qDECLARE_CLASS(qCGlobalScriptCall, qIGameCall, 8237)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCGlobalScriptCall() = default;
    qCGlobalScriptCall(qCGlobalScriptCall const&) = delete;
    ~qCGlobalScriptCall() override { m_oDelegate.Terminate(); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;         // the call part, then the delegate
    void BuildShortName(qCTString<char>& a_rsOut) const override;  // the delegate's label
    void Call() override { m_oDelegate.TryInvoke(); }
    void AddedToSignal(qCSerializableCallSignal0 const& a_roSignal) override;
    void RemovingFromSignal(qCSerializableCallSignal0 const& a_roSignal) override;
    void OnGameRegister() override { m_oDelegate.Resolve(); }
    void OnGameUnregister() override { m_oDelegate.Unresolve(); }

    qCGlobalScriptDelegate m_oDelegate;
};
