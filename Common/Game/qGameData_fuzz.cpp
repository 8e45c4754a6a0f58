// Feeds any bytes to the object-file loaders as a condition and as each
// positioned kind, the platform profile selector and the spawning records; a
// load must answer, never crash, leak or recurse. A loaded condition must
// survive its registration, triggers, a few scene updates of its calls and
// its checks; a loaded positioned object its game cycle and point queries.
#include "Common/Game/qGameData_fuzz.h"

#include <cstdlib>

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qRandom.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCGameDataGo);
qIMPLEMENT_CLASS(qCGameDataOtherGo);
qIMPLEMENT_CLASS(qCGameDataPosRotGo);
qIMPLEMENT_CLASS(qCGameDataMatrixGo);
qIMPLEMENT_CLASS(qCGameDataExtentGo);

namespace
{
void GameDataFuzzCycle(qCGameObject& a_roObject)
{
    qCOBox3 oBox;
    a_roObject.GetWorldOBox(oBox);
    a_roObject.OnGameRegister();
    a_roObject.GameStart();
    a_roObject.SetCurPos(a_roObject.GetInitialPos() + qCVec3::UnitX);
    a_roObject.GameStop();
    a_roObject.OnGameUnregister();
}

void GameDataFuzzPositioned(uint8_t const* a_pData, size_t a_sSize)
{
    qCGameDataPosRotGo oPosRot;
    if (LoadObjectFileBytes(a_pData, a_sSize, oPosRot))
        GameDataFuzzCycle(oPosRot);
    qCGameDataMatrixGo oMatrix;
    if (LoadObjectFileBytes(a_pData, a_sSize, oMatrix))
        GameDataFuzzCycle(oMatrix);
    qCDummyGo oDummy;
    if (LoadObjectFileBytes(a_pData, a_sSize, oDummy))
        GameDataFuzzCycle(oDummy);
    qCGameDataExtentGo oExtent;
    if (LoadObjectFileBytes(a_pData, a_sSize, oExtent))
    {
        GameDataFuzzCycle(oExtent);
        qCVec3 v;
        qCRandom oRandom;
        oExtent.ClampPoint(v, qCVec3(1.0f, 2.0f, 3.0f), 0.5f);
        oExtent.ComputeRandomPoint(v, oRandom);
        (void)oExtent.ComputePenetration(v);
        oExtent.Scale(qCVec3(2.0f, 2.0f, 2.0f));
    }
    qCLocalTransformGo oLocal;
    if (LoadObjectFileBytes(a_pData, a_sSize, oLocal))
    {
        // In a scene with the object as its own target: a frame applies, script
        // values move it, and the stop leaves the step.
        qCGameScene oScene;
        oLocal.SetScene(&oScene);
        oLocal.OnGameRegister();
        oLocal.m_bActiveOnStart = true;
        oLocal.GameStart();
        oLocal._Activate();
        oLocal.Sc_SetLocalRotationY(90.0f);
        oLocal.Sc_SetLocalTranslationZ(-1.0f);
        oScene.GrabScheduler().Run(oScene.GetTime());
        oLocal._ApplyTransform(oScene.GetTime());
        oLocal.GameStop();
        oLocal.OnGameUnregister();
        oLocal.SetScene(nullptr);
    }
    qCPlatformProfileSelector oSelector;
    if (LoadObjectFileBytes(a_pData, a_sSize, oSelector))
        (void)oSelector.IsUsedByCurrentPlatformProfile();
    qCSpawnableSettings oSettings;
    if (LoadObjectFileBytes(a_pData, a_sSize, oSettings))
    {
        qCSpawner oSpawner;
        qCSpawnData oData;
        oSpawner.SpawnObject(oSettings, oData)->Despawn(false);
        oSpawner.ProcessDespawnRequest();
    }
    qCSpawnData oData;
    (void)LoadObjectFileBytes(a_pData, a_sSize, oData);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    GameDataFuzzPositioned(a_pData, a_sSize);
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
