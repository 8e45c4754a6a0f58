// Feeds any bytes to the object-file loaders as each stored class of the
// entity library: settings game objects (settings, parents, component
// settings and their pickers), value unions, value pickers, persistent and
// spawn data, spawners, sectors and their states, graphic-object settings
// and locators, animatic player settings and the animatic-node base (through
// the test kind, with its timeline), the perception components' settings,
// the animation components, their bloc and the animatic of older data, the
// UI, light and spawner components' settings and window descriptions. A
// load must answer, never crash or leak; an accepted input
// saves again to the same bytes; a loaded settings object registers in a
// scene, spawns an entity that runs a few frames, checks and unregisters.
#include <cstdlib>

#include "Common/GameEntity/qGameEntityStored_fuzz.h"
#include "Common/Animatic/qAnimatic.h"
#include "Common/GameEntity/qActivateEntityCpntCineBloc.h"
#include "Common/GameEntity/qEntityAnimatic_testutil.h"
#include "Common/GameEntity/qEntityCpntAnimClip.h"
#include "Common/GameEntity/qEntityCpntAnimLayerNode.h"
#include "Common/GameEntity/qEntityCpntAnimatic.h"
#include "Common/GameEntity/qEntityCpntQuadDirAnimatic.h"
#include "Common/GameEntity/qEntityCpntRootMotion.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntLineOfSight.h"
#include "Common/GameEntity/qEntityCpntLosOccluder.h"
#include "Common/GameEntity/qEntityCpntGpnDetectorInLos.h"
#include "Common/GameEntity/qEntityCpntGpnAutoDetect.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/GameEntity/qEntityCpntAnimaticPlayer.h"
#include "Common/GameEntity/qEntitySectorGo.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/GameEntity/qEntityCpntEntitySpawner.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntFx.h"
#include "Common/GameEntity/qEntityCpntPointLight.h"
#include "Common/GameEntity/qEntityCpntUiElements.h"
#include "Common/GameEntity/qGameEntityLogic_fuzz.h"
#include "Common/Math/qOBox3.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCStoredFuzzCpntSettings);
qIMPLEMENT_CLASS(qCStoredFuzzCpnt);
qIMPLEMENT_CLASS(qCEntityTestAnimaticSettings);
qIMPLEMENT_CLASS(qCEntityTestAnimatic);
qIMPLEMENT_CLASS(qCEntityTestCineBloc);

namespace
{
template <class T>
void StoredFuzzRoundTrip(uint8_t const* a_pData, size_t a_sSize)
{
    T oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
        return;
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    T oFresh;
    if (!SavesTheSameTwice(oLoaded, oFresh, !bText))
        std::abort();
}

void StoredFuzzSpawnData(uint8_t const* a_pData, size_t a_sSize)
{
    // The spawn data does not own its persistent data: its loader's caller frees it.
    qCEntitySpawnData oData;
    bool const bLoaded = LoadObjectFileBytes(a_pData, a_sSize, oData);
    if (bLoaded)
    {
        bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
        qCEntitySpawnData oFresh;
        bool const bSame = SavesTheSameTwice(oData, oFresh, !bText);
        oFresh.FreeLoadedPersistentDatas();
        if (!bSame)
            std::abort();
    }
    oData.FreeLoadedPersistentDatas();
}

void StoredFuzzSettingsGo(uint8_t const* a_pData, size_t a_sSize)
{
    qCEntitySettingsGo* const pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
    if (!LoadObjectFileBytes(a_pData, a_sSize, *pGo))
    {
        qISerializer::_DestroyObject(pGo);
        return;
    }
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    {
        qCEntitySettingsGo* const pFresh = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
        bool const bSame = SavesTheSameTwice(*pGo, *pFresh, !bText);
        qISerializer::_DestroyObject(pFresh);
        if (!bSame)
            std::abort();
    }
    // In a level of a scene with an entity context (and the perception
    // contexts, so nodes, detectors and occluders run): its parents may name itself.
    qCGameScene oScene;
    qCEntitySceneContext* const pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
    oScene.AddSceneContext(*pContext);
    qCGpnSceneContext* const pGpn = qCTRegisterClass<qCGpnSceneContext>::MetaClass()->CreateObjectPtrT<qCGpnSceneContext>();
    oScene.AddSceneContext(*pGpn);
    qCLosSceneContext* const pLos = qCTRegisterClass<qCLosSceneContext>::MetaClass()->CreateObjectPtrT<qCLosSceneContext>();
    oScene.AddSceneContext(*pLos);
    pContext->PreGameStart();
    {
        qCGameLevel oLevel;
        pGo->SetGoName("Self"_qs);
        oLevel.AddGameObject(*pGo);
        oScene.AddLevel(oLevel, true);
        qCEntitySettings& roSettings = pGo->GrabEntitySettings();
        qCEntitySpawnData oData;
        qCTVector<qIEntityCpntSettings const*> const& rvSavable = roSettings.GetSavableEntityCpntSettings();
        for (unsigned int u = 0; u < rvSavable.GetLength() && u < 16; ++u)
        {
            qCEntityCpntPersistentData* const p = rvSavable[u]->NewPersistentData();
            rvSavable[u]->InitPersistentData(*p);
            oData.m_vpPersistentDatas.AddParam(p);
        }
        qCEntity* const pEntity = pContext->CreateNewEntity(roSettings);
        pContext->GrabSpawner().AddSpawnableObject(*pEntity, oData);
        qSTime t;
        for (int i = 0; i < 3; ++i)
        {
            t.Increment(0.05f);
            pContext->PreGameUpdate(t);
        }
        for (unsigned int u = 0; u < oData.m_vpPersistentDatas.GetLength(); ++u)
            oData.m_vpPersistentDatas[u]->Sc_ToggleActivation();
        // The entity may have ended itself (a despawn component), and spawned others.
        qCSpawner& roSpawner = pContext->GrabSpawner();
        for (qCSpawnable* p = roSpawner.m_oSpawned.GetFirst(); !roSpawner.m_oSpawned.IsEnd(p); p = p->GetNext())
            static_cast<qCEntity*>(p)->DestroyEntity();
        pContext->PreGameUpdate(t);
        qCGameReport oReport;
        pGo->GameCheck(qSGameCheck::PreStart, oReport);
        pContext->PostGameStop();
        oScene.RemoveLevel(oLevel);
        for (unsigned int u = 0; u < oData.m_vpPersistentDatas.GetLength(); ++u)
            qISerializer::_DestroyObject(oData.m_vpPersistentDatas[u]);
    }
    oScene.DestroySceneContext(*pLos);
    oScene.DestroySceneContext(*pGpn);
    oScene.DestroySceneContext(*pContext);
    // A line of sight's fan leaves its dynamic meshes to their libraries,
    // which a frame would flush; they must not outlive the classes at exit.
    for (unsigned int u = 1; u != 0;)
        u = g_oGeometryLibrary.FlushPendingResources() + g_oMeshLibrary.FlushPendingResources()
            + g_oMeshBufferLibrary.FlushPendingResources();
}
// A game object kind made as a level loader makes it; round trip only.
template <class T>
T* StoredFuzzLoadGo(uint8_t const* a_pData, size_t a_sSize)
{
    T* const pGo = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    if (!LoadObjectFileBytes(a_pData, a_sSize, *pGo))
    {
        qISerializer::_DestroyObject(pGo);
        return nullptr;
    }
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    T* const pFresh = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    bool const bSame = SavesTheSameTwice(*pGo, *pFresh, !bText);
    qISerializer::_DestroyObject(pFresh);
    if (!bSame)
        std::abort();
    return pGo;
}

void StoredFuzzWindowDesc(uint8_t const* a_pData, size_t a_sSize)
{
    if (qC2dWindowDescGo* const p = StoredFuzzLoadGo<qC2dWindowDescGo>(a_pData, a_sSize))
        qISerializer::_DestroyObject(p);
}

void StoredFuzzSector(uint8_t const* a_pData, size_t a_sSize)
{
    if (qCEntitySectorGo* const p = StoredFuzzLoadGo<qCEntitySectorGo>(a_pData, a_sSize))
    {
        qCOBox3 oBox;
        p->GetWorldOBox(oBox);
        qISerializer::_DestroyObject(p);
    }
}

// A loaded spawner in a level beside a sector "S": started, switched by the
// sector, saved and restored, spawned by script, checked, stopped.
void StoredFuzzSpawner(uint8_t const* a_pData, size_t a_sSize)
{
    qCEntitySpawnerGo* const pGo = StoredFuzzLoadGo<qCEntitySpawnerGo>(a_pData, a_sSize);
    if (!pGo)
        return;
    qCGameScene oScene;
    qCEntitySceneContext* const pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
    oScene.AddSceneContext(*pContext);
    pContext->PreGameStart();
    {
        qCGameLevel oLevel;
        qCEntitySectorGo* const pSector = qCTRegisterClass<qCEntitySectorGo>::MetaClass()->CreateObjectPtrT<qCEntitySectorGo>();
        pSector->SetGoName("S"_qs);
        oLevel.AddGameObject(*pSector);
        pGo->SetGoName("Sp"_qs);
        oLevel.AddGameObject(*pGo);
        oScene.AddLevel(oLevel, true);
        pSector->_GameStart();
        pGo->_GameStart();
        pSector->SetEnable(true);
        qSTime t;
        t.Increment(0.05f);
        pContext->PreGameUpdate(t);
        qCEntitySpawnerGoState oState;
        pGo->SaveGoState(oState);
        pGo->Sc_Despawn();
        pGo->LoadGoState(oState);
        pSector->SetEnable(false);
        pGo->Sc_Spawn();
        if (qCEntity* const pEntity = pGo->GetEntity())
            pEntity->DestroyEntity();
        t.Increment(0.05f);
        pContext->PreGameUpdate(t);
        qCGameReport oReport;
        pGo->GameCheck(qSGameCheck::PreStart, oReport);
        pGo->_GameStop();
        pSector->_GameStop();
        pContext->PostGameStop();
        oScene.RemoveLevel(oLevel);
    }
    oScene.DestroySceneContext(*pContext);
}
} // namespace

#include "Common/GameEntity/qEntityCpntGameplay_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    StoredFuzzSettingsGo(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityValueUnion>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntValuePicker>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntPicker>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntPersistentData>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntitySettingsGoPtr>(a_pData, a_sSize);
    StoredFuzzSpawnData(a_pData, a_sSize);
    StoredFuzzSector(a_pData, a_sSize);
    StoredFuzzSpawner(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntitySpawnerGoState>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qC3dGraphicObjectCpntLocator>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpnt3dGraphicObjectSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntGpnSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntGpnDetectorSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntGpnDetectorInLosSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntGpnAutoDetectSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntLineOfSightSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntLosOccluderSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCGpnIdPicker>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntAnimaticPlayerSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityTestAnimaticSettings>(a_pData, a_sSize);
    // The animation components, their bloc and the older animatic.
    StoredFuzzRoundTrip<qCEntityCpntAnimaticSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntQuadDirAnimaticSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntAnimLayerNodeSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntAnimClipSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntRootMotionSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCActivateEntityCpntCineBloc>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCAnimatic>(a_pData, a_sSize);
    qEntityCpntGameplayFuzzOne(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntGameUiSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntFrameUiSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntLabelUiSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntPictureUiSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntGaugeUiSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntPointLightSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntEntitySpawnerSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntDespawnSettings>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntFxSetup>(a_pData, a_sSize);
    StoredFuzzRoundTrip<qCEntityCpntFxSettings>(a_pData, a_sSize);
    StoredFuzzWindowDesc(a_pData, a_sSize);
    g_vsAnimaticTestLog.clear();
    qEntityLogicFuzzOne(a_pData, a_sSize);
    return 0;
}
