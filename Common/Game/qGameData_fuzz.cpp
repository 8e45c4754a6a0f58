// Feeds any bytes to the object-file loaders as a condition; a load must
// answer, never crash, leak or recurse, and a loaded condition must survive
// its registration, triggers, a few scene updates of its calls and its checks.
#include "Common/Game/qGameData_fuzz.h"

#include <cstdlib>

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCGameDataGo);
qIMPLEMENT_CLASS(qCGameDataOtherGo);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    qCGameDataGo oObject;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oObject))
        return 0;
    qCGameScene oScene;
    oObject.SetScene(&oScene);
    oObject.OnGameRegister();
    oObject.OnPostGameRegister();
    oObject.GameStart();
    for (int i = 0; i < 3; ++i)
    {
        oObject.Sc_TriggerIn();
        oScene.m_tTime.Increment(0.5f);
        oScene.m_oScheduler.Run(oScene.m_tTime);
    }
    qCGameReport oReport;
    for (qSGameCheck::EType eCheck : {qSGameCheck::PreStart, qSGameCheck::PostStart, qSGameCheck::SaveGame})
        oObject.GameCheck(eCheck, oReport);
    qCTString<char> sName;
    oObject.m_oProbe.BuildShortName(sName);
    oObject.m_oCallTrue.BuildShortName(sName);
    for (unsigned int u = 0; u < oObject.m_oCallTrue.GetCallsCount(); ++u)
        oObject.m_oCallTrue.GetCall(u)->BuildShortName(sName);
    oObject.GameStop();
    oObject.OnGameUnregister();
    if (oScene.GrabCallScheduleStep().GetPendingCount())
        std::abort();                               // unregistered signals leave nothing queued
    return 0;
}
