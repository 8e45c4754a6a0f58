// Feeds any bytes to the object-file loaders as a game object with every
// component kind, a call signal and a probe; a load must answer, never crash,
// leak or recurse, and a loaded object must be consistent and survive its
// game cycle, its checks and a few scene updates of its signal's calls. The
// same bytes are then read as a level file, a state buffer and a level
// resource (qGameLevel_fuzz.h), as a game save (qGameSave_fuzz.h) and as
// each physics class (qPhysics_fuzz.h), and as an input display description
// and a window-description level (q2dWindowDesc_fuzz.h).
#include "Common/Engine/qEngineData_fuzz.h"

#include <cstdlib>

#include "Common/Engine/q2dWindowDesc_fuzz.h"
#include "Common/Engine/qEngineRuntime_fuzz.h"
#include "Common/Engine/qGameLevel_fuzz.h"
#include "Common/Engine/qGameSave_fuzz.h"
#include "Common/Engine/qPhysics_fuzz.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCEngineDataGo);
qIMPLEMENT_CLASS(qCEngineDataOtherGo);
qIMPLEMENT_CLASS(qCEngineRuntimeFuzzRuntime);
qIMPLEMENT_CLASS(qCEngineRuntimeFuzzSettings);
qIMPLEMENT_CLASS(qCEngineRuntimeFuzzGroup);
qIMPLEMENT_CLASS(qCEngineRuntimeFuzzAchievements);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    FuzzLevelBytes(a_pData, a_sSize);
    FuzzGameSaveBytes(a_pData, a_sSize);
    FuzzRuntimeBytes(a_pData, a_sSize);
    FuzzPhysicsBytes(a_pData, a_sSize);
    FuzzWindowDescBytes(a_pData, a_sSize);
    qCEngineDataGo oObject;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oObject))
        return 0;
    // A read heap component is the object's own, listed once.
    if (oObject.m_pHeap && oObject.TryFindFirstComponentOfClass(oObject.m_pHeap->GetClassId(), "Heap"_qs) != oObject.m_pHeap)
        std::abort();
    if (oObject.GetGoName().GetLength() > a_sSize)
        std::abort();
    qCGameScene oScene;
    oObject.SetScene(&oScene);
    oObject.OnGameRegister();
    oObject.m_oProbe.OnGameRegister();
    oObject.m_oSignal.OnGameRegister(oScene);
    oObject.OnPostGameRegister();
    oObject.m_oProbe.OnPostGameRegister();
    oObject.m_oSignal.OnPostGameRegister();
    if (oObject.GetSyncParent() == &oObject)
        std::abort();
    oObject.GameStart();
    bool bAnswer = false;
    oObject.m_oProbe.Call(bAnswer);
    oObject.m_oProbe.Ask(true);
    oObject.m_oSignal.Call(qCGameCallSignalInfo(oObject));
    for (int i = 0; i < 3; ++i)
    {
        oScene.m_tTime.Increment(0.5f);
        oScene.m_oScheduler.Run(oScene.m_tTime);
    }
    qCGameReport oReport;
    for (qSGameCheck::EType eCheck : {qSGameCheck::PreStart, qSGameCheck::PostStart, qSGameCheck::SaveGame})
    {
        oObject.m_oSignal.GameCheck(eCheck, oReport, &oObject);
        oObject.m_oProbe.GameCheck(eCheck, oReport, &oObject);
    }
    qCTString<char> sName;
    oObject.m_oProbe.BuildShortName(sName);
    for (unsigned int u = 0; u < oObject.m_oSignal.GetCallsCount(); ++u)
        oObject.m_oSignal.GetCall(u)->BuildShortName(sName);
    oObject.GameStop();
    oObject.GameReinit();
    oObject.m_oSignal.OnGameUnregister();
    oObject.m_oProbe.OnGameUnregister();
    oObject.OnGameUnregister();
    if (oScene.GrabCallScheduleStep().GetPendingCount())
        std::abort();                               // an unregistered signal leaves nothing queued
    return 0;
}
