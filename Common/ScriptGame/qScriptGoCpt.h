// The script component: attaches a script file to a game object, loads it
// through its script context, hands the script its surroundings and its
// authored parameters, and calls the script's member functions at fixed
// points of the object's life. The context runs no script, so the calls get
// its fixed answers; every call is skipped while it is not running.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Game/qScriptParameter.h"
#include "Common/Resource/qResource.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Script/qScriptContext.h"

class qCScriptGoCpt : public qCGoComponent
{
    qDECLARE_CLASS(qCScriptGoCpt, qCGoComponent, 22016539)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCScriptGoCpt();
    qCScriptGoCpt(qCScriptGoCpt const&) = delete;
    qCScriptGoCpt& operator=(qCScriptGoCpt const&) = delete;
    ~qCScriptGoCpt() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Component part, reference, enabled (minor 1 on), parameters (minor 2
    // on), context flag (minor 3 on).
    bool Serialize(qISerializer& a_roSerializer) override;
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override;
    void _GameUpdate(qSTime const& a_roTime);

    void InitScript();
    void TerminateScript();
    void SetEnabled(bool a_bEnable);
    void ApplyScripParams();
    bool CreateScripParam();                        // true: the list changed
    bool CreateParamIfNeeded(qCScriptVar& a_roMember);
    qIScriptParameter* FindParam(qCTStr<char> const& a_rsName) const;
    void ClearParams();
    bool ExecuteMemberFunction(qCTStr<char> const& a_rsName, bool a_bFlag);
    void NotifyEvent(qCTStr<char> const& a_rsEvent, bool a_bFlag);
    void Sc_ExecuteMethod(qCTString<char> a_sName);

    bool IsStarted() const { return m_bStarted; }
    bool IsInStep() const { return m_bInStep; }
    qCScriptContext& GrabContext() { return m_oContext; }
    qIResource* GetScriptResource() const { return m_pScript.Get(); }

    qCResourceRef m_rrScript;
    qCResourcePtr m_pScript;                        // held while started
    qCScriptContext m_oContext;
    bool m_bStarted = false;
    bool m_bInitiallyEnabled = true;
    bool m_bUpdateAllowed = false;
    bool m_bParamsPending = false;
    bool m_bContextFlag = false;
    qCTVector<qIScriptParameter*> m_vpParams;       // owned

private:
    bool _CanCall() const { return m_oContext.IsRunning() && !m_oContext.HasError(); }
    bool _ScriptLoadedForReal() const;
    void _EnterStep();
    void _LeaveStep();
    template <class T>
    T& _NewParam(qCTStr<char> const& a_rsName);     // appended
    void _DeleteParamAt(unsigned int a_uIndex);

    bool m_bInStep = false;
};
