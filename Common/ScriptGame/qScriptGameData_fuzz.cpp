// Feeds any bytes to the object-file loaders as a script component, a global
// script object, a holder of global script calls and a reader, an external
// values object and each script parameter; a load must answer, never crash,
// leak or recurse. A loaded component must survive a game cycle on an owner
// in a scene (parameters applied, listed and offered); a loaded holder its
// registration, its calls and its reader; external values their apply and
// parents; each service, line and ramp test object its game cycle; the
// script context runs nothing, so no file is needed.
#include "Common/ScriptGame/qScriptGameData_fuzz.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCScriptGameDataGo);

namespace
{
void ScriptGameFuzzComponent(qCScriptGoCpt& a_roCpt)
{
    qCGameScene oScene;
    oScene.m_bListScriptParams = true;
    qCScriptGameDataGo oOwner;
    oOwner.SetGoName("Owner"_qs);
    oOwner.AddExistingComponent(a_roCpt, qCTStr<char>());
    oOwner.SetScene(&oScene);
    oOwner.OnGameRegister();
    oOwner.OnPostGameRegister();
    oOwner.GameStart();
    a_roCpt.ApplyScripParams();
    a_roCpt.CreateScripParam();
    qCScriptVar oMember;
    oMember.m_sName = "<GOPTR>"_qs;
    a_roCpt.CreateParamIfNeeded(oMember);
    a_roCpt.NotifyEvent("Open"_qs, false);
    qSTime oTime;
    oTime.m_fDelta = 1.0f / 60.0f;
    a_roCpt._GameUpdate(oTime);
    oOwner.GameStop();
    oOwner.OnGameUnregister();
    oOwner.RemoveComponent(a_roCpt);
    oOwner.SetScene(nullptr);
}

void ScriptGameFuzzHolder(qCScriptGameDataGo& a_roHolder)
{
    qCGameScene oScene;
    qCGlobalScriptGo oGlobal;
    oGlobal.SetGoName("Global"_qs);
    a_roHolder.m_pGlobal = &oGlobal;
    a_roHolder.m_oSignal.PostLoad();
    a_roHolder.SetScene(&oScene);
    a_roHolder.OnGameRegister();
    a_roHolder.m_oSignal.OnGameRegister(oScene);
    a_roHolder.m_oReader.Resolve();
    for (unsigned int u = 0; u < a_roHolder.m_oSignal.GetCallsCount(); ++u)
    {
        a_roHolder.m_oSignal.GetCall(u)->Call();
        qCTString<char> s;
        a_roHolder.m_oSignal.GetCall(u)->BuildShortName(s);
        if (auto* const pCall = dynamic_cast<qCGlobalScriptCall*>(a_roHolder.m_oSignal.GetCall(u)))
            (void)pCall->m_oDelegate.Invoke();
    }
    qCVariant oValue;
    a_roHolder.m_oReader.TryRead(oValue);
    qCTString<char> sLabel;
    a_roHolder.m_oReader.BuildLabel(sLabel);
    a_roHolder.m_oReader.FormatTo(sLabel);
    qCGameReport oReport;
    a_roHolder.m_oReader.GameCheck(qSGameCheck::PreStart, oReport, &a_roHolder, qCTStr<char>());
    a_roHolder.m_oReader.Unresolve();
    a_roHolder.m_oSignal.OnGameUnregister();
    a_roHolder.OnGameUnregister();
    a_roHolder.SetScene(nullptr);
    a_roHolder.m_oSignal.Clear();
    a_roHolder.m_pGlobal = nullptr;
}

void ScriptGameFuzzExternalValues(qCExternalValuesGo& a_ro)
{
    a_ro.OnGameRegister();
    a_ro.OnPostGameRegister();
    a_ro.Apply();
    a_ro._RefreshValueSetParents();
    (void)a_ro.GetTargetClassName();
    a_ro.OnGameUnregister();
}

// A loaded test object through its game cycle.
template <class T>
void ScriptGameFuzzTestObject(uint8_t const* a_pData, size_t a_sSize)
{
    T oObject;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oObject))
        return;
    oObject.OnGameRegister();
    oObject.GameStart();
    oObject.GameStop();
    oObject.OnGameUnregister();
}

template <class T>
void ScriptGameFuzzParameter(uint8_t const* a_pData, size_t a_sSize)
{
    T oParameter;
    LoadObjectFileBytes(a_pData, a_sSize, oParameter);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    {
        qCScriptGoCpt oCpt;
        if (LoadObjectFileBytes(a_pData, a_sSize, oCpt))
            ScriptGameFuzzComponent(oCpt);
    }
    {
        qCGlobalScriptGo oGlobal;
        if (LoadObjectFileBytes(a_pData, a_sSize, oGlobal))
        {
            oGlobal.OnGameRegister();
            oGlobal.Sc_EnableScript(false);
            oGlobal.Sc_EnableScript(true);
            (void)oGlobal.Sc_GetIntScriptValue("x"_qs);
            qCTString<char> s;
            oGlobal.BuildShortName(s);
            oGlobal.OnGameUnregister();
        }
    }
    {
        qCScriptGameDataGo oHolder;
        oHolder.SetGoName("Holder"_qs);
        if (LoadObjectFileBytes(a_pData, a_sSize, oHolder))
            ScriptGameFuzzHolder(oHolder);
    }
    {
        qCExternalValuesGo oValues;
        if (LoadObjectFileBytes(a_pData, a_sSize, oValues))
            ScriptGameFuzzExternalValues(oValues);
    }
    ScriptGameFuzzTestObject<qCAudioListenerTestGo>(a_pData, a_sSize);
    ScriptGameFuzzTestObject<qCLocalTestGo>(a_pData, a_sSize);
    ScriptGameFuzzTestObject<qCGoReaderTestGo>(a_pData, a_sSize);
    ScriptGameFuzzTestObject<qCLine3dTestGo>(a_pData, a_sSize);
    ScriptGameFuzzTestObject<qCColorRampTestGo>(a_pData, a_sSize);
    ScriptGameFuzzTestObject<qCFloatRampTestGo>(a_pData, a_sSize);
    ScriptGameFuzzParameter<qCScriptParameterInt>(a_pData, a_sSize);
    ScriptGameFuzzParameter<qCScriptParameterFloat>(a_pData, a_sSize);
    ScriptGameFuzzParameter<qCScriptParameterString>(a_pData, a_sSize);
    ScriptGameFuzzParameter<qCScriptParameterGoPtr>(a_pData, a_sSize);
    return 0;
}
