// Writes the seed corpus of the script objects' fuzz target: the script
// component at minors 0 to 3 and under its old class name, with each kind of
// parameter and with a parameter vector holding an object of another kind;
// a global script object; a holder whose signal holds global script calls
// (named, unnamed, without function) and whose reader reads a method or a
// field; external values at minors 0 and 1, with a value set for another
// class than their target's; each parameter kind; the service, line and
// ramp test objects (the localization test at minor 0 too). Run by
// scripts/object-file-seeds.sh; commit the folder.
//   qScriptGameData_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qTextStream.h"
#include "Common/ScriptGame/qScriptGameData_fuzz.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// The shared header only declares this class; a program that includes it has to implement it once,
// as the fuzz target does in its own source.
qIMPLEMENT_CLASS(qCScriptGameDataGo);

namespace
{
// Loads the bytes into a fresh T through the same LoadObjectFileBytes as the fuzz target and
// compares the outcome with a_bLoads. A mismatch is only printed to stderr: the seed stays written
// and the exit code stays 0, so the output has to be read.
template <class T>
void ScriptSeedsCheckAs(std::string const& a_sName, std::string const& a_sBytes, bool a_bLoads)
{
    T oObject;
    if (LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), oObject) != a_bLoads)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), a_bLoads ? "does not load" : "loads");
}

// Saves one object as text (.ot) and as binary (.ob) and loads both back. T comes from the
// argument's static type and is also the class loaded, so pass the concrete object, not a base
// reference.
template <class T>
void ScriptSeedsBoth(std::string const& a_sFolder, std::string const& a_sName, T& a_roObject)
{
    std::string const sText = SaveText(a_roObject);
    std::string const sBinary = SaveBinary(a_roObject);
    Write(a_sFolder, a_sName + ".ot", sText);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    ScriptSeedsCheckAs<T>(a_sName, sText, true);
    ScriptSeedsCheckAs<T>(a_sName + " (binary)", sBinary, true);
}

// Appends a named parameter to the component and returns it, so that the caller can set the value
// member, which differs by kind, in the same statement.
template <class T>
T& ScriptSeedsParam(qCScriptGoCpt& a_roCpt, char const* a_szName, bool a_bOverride)
{
    T* const p = qNewScriptParameter<T>();
    p->m_sName = qCTStr<char>(a_szName);
    p->m_bOverride = a_bOverride;
    a_roCpt.m_vpParams.AddParam(p);
    return *p;
}

void ScriptSeedsComponent(std::string const& a_sFolder)
{
    qCScriptGoCpt oCpt;
    oCpt.m_rrScript = qCResourceRef("Scripts"_qs, "empty.gm"_qs, qCTRegisterClass<qCTextStream>::MetaClass());
    oCpt.m_bContextFlag = true;
    ScriptSeedsParam<qCScriptParameterInt>(oCpt, "lives", true).m_iValue = 3;
    ScriptSeedsParam<qCScriptParameterFloat>(oCpt, "speed", true).m_fValue = 2.5f;
    // The only parameter of the four without the override flag, so the seed carries both states.
    ScriptSeedsParam<qCScriptParameterString>(oCpt, "title", false).m_sValue = "hi"_qs;
    ScriptSeedsParam<qCScriptParameterGoPtr>(oCpt, "door", true).m_pValue.SetTargetName("level:Owner"_qs);
    ScriptSeedsBoth(a_sFolder, "component", oCpt);
    std::string const sText = SaveText(oCpt);
    // Older minors: the text cut after the fields they have.
    std::string const sHead = sText.substr(0, sText.find("// typeof(_qCVector)"));
    // sHead ends where the first vector begins, so it has neither parameters nor the closing
    // brace, which is added back. Minor 0 also loses the last bool before the vector; minor 1
    // below keeps it. The "(1.3)" has to match the component's current version, or Replace finds
    // nothing to change and the seed is not an older one.
    std::string sMinor0 = Replace(sHead, "(1.3)", "(1.0)");
    sMinor0 = sMinor0.substr(0, sMinor0.rfind("b|=")) + "}\n";
    Write(a_sFolder, "component-minor0.ot", sMinor0);
    Write(a_sFolder, "component-minor1.ot", Replace(sHead, "(1.3)", "(1.1)") + "}\n");
    std::string const sMinor2 = Replace(sText, "(1.3)", "(1.2)");
    // Minor 2 keeps the parameter vector and is cut at the last bool of the whole text. That works
    // only while this bool is the component's own trailing field; a field added after it would be
    // cut away too.
    Write(a_sFolder, "component-minor2.ot", sMinor2.substr(0, sMinor2.rfind("b|=")) + "}\n");
    // The bracket in the pattern ties the change to the class name in front of an id; the id
    // itself stays as it was.
    Write(a_sFolder, "component-oldname.ot", Replace(sText, "qCScriptGoCpt[", "qCGoCptScript["));
    // A vector element of another kind than a parameter is refused.
    std::string const sForeign = Replace(sText, "qCScriptParameterInt[67898246]", "qCScriptContext[5905]");
    Write(a_sFolder, "component-foreign-element.ot", sForeign);
    // Here loading is the failure. qCScriptContext is serializable but does not derive from
    // qIScriptParameter, so the vector must reject it and the whole load must answer false.
    ScriptSeedsCheckAs<qCScriptGoCpt>("component-foreign-element", sForeign, false);
}

void ScriptSeedsGlobal(std::string const& a_sFolder)
{
    qCGlobalScriptGo oGlobal;
    oGlobal.SetGoName("Global"_qs);
    oGlobal.m_oScript.m_rrScript = qCResourceRef("Scripts"_qs, "one.gm"_qs, qCTRegisterClass<qCTextStream>::MetaClass());
    ScriptSeedsBoth(a_sFolder, "global", oGlobal);

    qCScriptGameDataGo oHolder;
    oHolder.SetGoName("Holder"_qs);
    // The first call is complete, the second has no target name and the third no function, so both
    // reasons for not calling are in the corpus beside a call that can go through.
    for (auto [szTarget, szFunction] : {std::pair{"level:Global", "Go"}, std::pair{"", "Go"}, std::pair{"level:Global", ""}})
    {
        auto& ro = *static_cast<qCGlobalScriptCall*>(
            oHolder.m_oSignal.CreateCall(*qCTRegisterClass<qCGlobalScriptCall>::ms_pMetaClass));
        ro.m_oDelegate.m_pGo.SetTargetName(qCTStr<char>(szTarget));
        ro.m_oDelegate.m_sFunction = qCTStr<char>(szFunction);
    }
    // The holder's own name: ResolveGo answers it with the holder itself, so the reader reads from
    // the object that owns it.
    oHolder.m_oReader.m_oTarget.SetTargetName("level:Holder"_qs);
    oHolder.m_oReader.m_uMemberId = 1273886;        // the object's name
    ScriptSeedsBoth(a_sFolder, "holder-method", oHolder);
    // Calls and target stay as they were; the two holder seeds differ only in the member id.
    oHolder.m_oReader.m_uMemberId = 0;
    ScriptSeedsBoth(a_sFolder, "holder-none", oHolder);
}

void ScriptSeedsExternalValues(std::string const& a_sFolder)
{
    qCExternalValuesGo oValues;
    oValues.m_pTarget.SetTargetName("level:Holder"_qs);
    oValues.m_oValueSet.SetTargetMetaClassId(8110);  // a timer's set, for a target of another class
    // Both parents get the same name, so the seed also holds a duplicate entry.
    qCExternalValuesGo::tParents vParents;
    for (int i = 0; i < 2; ++i)
        vParents.AddParam(nullptr, static_cast<qCExternalValuesGo*>(nullptr), qSGoPtrContext::Default)
            .SetTargetName("level:Parent"_qs);
    oValues._Ui_SetParents(vParents);
    ScriptSeedsBoth(a_sFolder, "external-values", oValues);
    std::string const sText = SaveText(oValues);
    std::string sMinor0 = Replace(sText, "(1.1)", "(1.0)");
    // Cuts at the last vector, which must therefore be the parents; vectors written earlier
    // survive. The closing brace goes with the cut and is put back.
    sMinor0 = sMinor0.substr(0, sMinor0.rfind("// typeof(_qCVector)")) + "}\n";
    Write(a_sFolder, "external-values-minor0.ot", sMinor0);
}

void ScriptSeedsTestObjects(std::string const& a_sFolder)
{
    qCAudioListenerTestGo oListener;
    oListener.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    ScriptSeedsBoth(a_sFolder, "test-listener", oListener);
    qCLocalTestGo oLocal;
    oLocal.m_oSentence.Set("Texts"_qs, "Menu.txt"_qs, "TITLE"_qs);
    ScriptSeedsBoth(a_sFolder, "test-local", oLocal);
    std::string sLocal0 = Replace(SaveText(oLocal), "(1.1)", "(1.0)");
    // Here the older minor has a field more, not fewer: the text is opened at its last brace, one
    // bool is appended and the object is closed again. The check below confirms that this loads.
    sLocal0 = sLocal0.substr(0, sLocal0.rfind('}')) + "b|=1\n}\n";
    Write(a_sFolder, "test-local-minor0.ot", sLocal0);
    ScriptSeedsCheckAs<qCLocalTestGo>("test-local-minor0", sLocal0, true);
    qCGoReaderTestGo oReader;
    oReader.m_oReader.m_oTarget.SetTargetName("level:Other"_qs);
    oReader.m_oReader.m_uMemberId = 1273886;
    ScriptSeedsBoth(a_sFolder, "test-reader", oReader);
    qCLine3dTestGo oLine;
    ScriptSeedsBoth(a_sFolder, "test-line", oLine);
    qCColorRampTestGo oColors;
    ScriptSeedsBoth(a_sFolder, "test-color-ramp", oColors);
    qCFloatRampTestGo oFloats;
    ScriptSeedsBoth(a_sFolder, "test-float-ramp", oFloats);
    qCRVOTestSceneGo oRVOScene;
    ScriptSeedsBoth(a_sFolder, "test-rvo-scene", oRVOScene);
    qCRVOTestAgentGo oRVOAgent;
    oRVOAgent.m_v3Target = qCVec3(4.0f, 0.0f, 4.0f);
    ScriptSeedsBoth(a_sFolder, "test-rvo-agent", oRVOAgent);
    qCRVOTestGo oRVOTest;
    // The largest unsigned int. The object is only saved and loaded here, neither registered nor
    // started, so nothing in this tool acts on the count; the same goes for the finder below.
    oRVOTest.m_uGpnCount = 0xFFFFFFFFu;
    ScriptSeedsBoth(a_sFolder, "test-rvo-test-count-max", oRVOTest);
    qCGpnTestGo oFinder;
    oFinder.m_uGpnCount = 0xFFFFFFFFu;
    oFinder.m_iGpnTestId = 3;
    ScriptSeedsBoth(a_sFolder, "test-gpn-finder-count-max", oFinder);
    qCSteeringTestGo oSteering;
    ScriptSeedsBoth(a_sFolder, "test-steering", oSteering);
}

void ScriptSeedsParameters(std::string const& a_sFolder)
{
    qCScriptParameterInt oInt;
    oInt.m_sName = "i"_qs;
    ScriptSeedsBoth(a_sFolder, "param-int", oInt);
    qCScriptParameterFloat oFloat;
    ScriptSeedsBoth(a_sFolder, "param-float", oFloat);
    qCScriptParameterString oText;
    oText.m_sValue = "<GOPTR>:Box"_qs;
    ScriptSeedsBoth(a_sFolder, "param-text", oText);
    qCScriptParameterGoPtr oGo;
    oGo.m_pValue.SetTargetName("level:Holder"_qs);
    ScriptSeedsBoth(a_sFolder, "param-goptr", oGo);
}
} // namespace

int main(int a_iArgc, char** a_ppArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qScriptGameData_seeds <corpus folder>\n");
        return 2;
    }
    // Has to come before the first seed object is built, with Sort ahead of InvokeAll, the same
    // start as in the fuzz target.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_ppArgv[1];
    ScriptSeedsComponent(sFolder);
    ScriptSeedsGlobal(sFolder);
    ScriptSeedsExternalValues(sFolder);
    ScriptSeedsParameters(sFolder);
    ScriptSeedsTestObjects(sFolder);
    // The counterpart of InvokeAll(true). The seed objects are locals of the functions above, so
    // they are all destroyed by now.
    qCGlobalFunction::InvokeAll(false);
    return 0;
}
