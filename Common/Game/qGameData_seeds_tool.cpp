// Writes the seed corpus of the game library's object-file fuzz target:
// conditions our own savers wrote (text and binary) whose signals hold
// delegate calls (on the condition itself, on another kind, on a missing
// sub-object, without a method) and a conditional call, and the older forms
// of the condition, the calls and the delegates. Run by
// scripts/object-file-seeds.sh; commit the folder.
//   qGameData_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "Common/Engine/qGameCallKinds.h"
#include "Common/Game/qGameData_fuzz.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCGameDataGo);
qIMPLEMENT_CLASS(qCGameDataOtherGo);

namespace
{
qCGoDelegateCall& GameSeedsDelegateCall(qCGameCallSignal& a_roSignal, char const* a_szTarget, unsigned int a_uMethod)
{
    qCGoDelegateCall& ro = *static_cast<qCGoDelegateCall*>(
        a_roSignal.CreateCall(*qCTRegisterClass<qCGoDelegateCall>::ms_pMetaClass));
    ro.m_oDelegate.m_oTarget.SetTargetName(qCTStr<char>(a_szTarget));
    ro.m_oDelegate.m_uMethodId = a_uMethod;
    return ro;
}

void GameSeedsCheck(std::string const& a_sName, std::string const& a_sBytes)
{
    qCGameDataGo oObject;
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), oObject))
        std::fprintf(stderr, "seed %s does not load\n", a_sName.c_str());
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qGameData_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    qCGameDataGo oCondition;
    oCondition.SetGoName("Cond"_qs);
    qCBoolGoDelegateGameTest* const pTest = qCTRegisterClass<qCBoolGoDelegateGameTest>::ms_pMetaClass->CreateObjectPtrT<qCBoolGoDelegateGameTest>();
    pTest->m_oDelegate.m_oTarget.SetTargetName("level:Cond"_qs);
    pTest->m_oDelegate.m_uMethodId = 920803;
    oCondition.m_oProbe.SetTest(pTest);
    GameSeedsDelegateCall(oCondition.m_oCallTrue, "level:Cond", 8243).m_fDelay = 0.5f;    // triggers itself again
    GameSeedsDelegateCall(oCondition.m_oCallTrue, "level:Other", 1273886);
    GameSeedsDelegateCall(oCondition.m_oCallTrue, "level:Cond", 8243).m_oDelegate.m_iSubObjectId = 2;
    qCConditionalGameCall& roCond = *static_cast<qCConditionalGameCall*>(
        oCondition.m_oCallTrue.CreateCall(*qCTRegisterClass<qCConditionalGameCall>::ms_pMetaClass));
    GameSeedsDelegateCall(roCond.m_oSignalSuccess, "level:Cond", 8243);
    GameSeedsDelegateCall(oCondition.m_oCallFalse, "level:Cond", 0);
    std::string const sText = SaveText(oCondition);
    Write(sFolder, "condition.ot", sText);
    Write(sFolder, "condition.ob", SaveBinary(oCondition));
    GameSeedsCheck("condition", sText);

    // The older forms, on one delegate call.
    qCGameDataGo oSmall;
    oSmall.SetGoName("Cond"_qs);
    GameSeedsDelegateCall(oSmall.m_oCallTrue, "level:Cond", 920803).m_fDelay = 0.5f;
    std::string const sSmall = SaveText(oSmall);
    size_t const uFalse = sSmall.find("u|Version=1\n", sSmall.find("u|Version=1\n") + 1);
    std::string sMinor0 = Replace(sSmall, "qCConditionGo[8240](1.1)", "qCConditionGo[8240](1.0)");
    sMinor0.erase(uFalse, sSmall.find("=C", uFalse) - uFalse);     // the false signal, up to the probe
    struct
    {
        char const* m_szName;
        std::string m_sText;
    } const aOld[] = {
        {"condition-minor-0", sMinor0},
        {"call-minor-0", Replace(Replace(sSmall, "qIGameCall[8235](1.1)", "qIGameCall[8235](1.0)"), "f|Delay=0.5\n", "")},
        {"file-1.8", Replace(Replace(OldTextObjectFile(sSmall, "1.8"), "u|=3\nu|=920803\ni|=-1\n", "u|=920803\n"),
                             "s|=level:Cond\nb|=0\n", "s|=level:Cond\n")},
    };
    for (auto const& r : aOld)
    {
        Write(sFolder, std::string(r.m_szName) + ".ot", r.m_sText);
        GameSeedsCheck(r.m_szName, r.m_sText);
    }
    return 0;
}
