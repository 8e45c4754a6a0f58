// Feeds any bytes to the object-file loaders as a condition and as each
// positioned kind, the platform profile selector and the spawning records; a
// load must answer, never crash, leak or recurse. A loaded condition must
// survive its registration, triggers, a few scene updates of its calls and
// its checks; a loaded positioned object its game cycle and point queries;
// a loaded render settings object its registration and profile changes;
// a loaded logic object its registration, script methods, a few scene
// updates and its state record; a loaded component a few frames on an owner
// in a scene, its queries and checks (the anim track's drawing, the
// geometry animated component's bone query, a blob shadow's caster move);
// a loaded solid object its game cycle; a loaded prefab or prefab state a scene
// holding a prefab level of two named children; a loaded input test object
// its game cycle and updates; a loaded geometry or frustum test its drawing;
// a loaded avoidance, finder or steering test a few frames and its drawing;
// a loaded visual-effect settings or instance object its game cycle in a scene;
// a loaded light its registration in a scene and its switches; a loaded
// engine light, shadow mask (its cone never NaN, no entry left on its light),
// mask bloc, light lens flare or flare spawner its registration and calls; a loaded
// camera a few frames in a scene with a game and a camera context, staged,
// in both of its modes, and its checks and drawing; a loaded 3D text object its registration in a
// scene (its text built in a test font on a recording render module), a step,
// a move and its unregistration; a loaded particle component, particle
// effect component, basic particle emitter or holder its registration,
// emission, a few frames and its stops.
#include "Common/Game/qGameData_fuzz.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Game/q3dTextGo.h"
#include "Common/Game/qAnimTesterGO.h"
#include "Common/Game/qBasicParticleGo.h"
#include "Common/Game/qBasicSoundGo.h"
#include "Common/Game/qGoCptParticleEffect.h"
#include "Common/Game/qSoundCall.h"
#include "Common/Game/qVfxGo.h"
#include "Common/Game/qAnimatedMeshGo.h"
#include "Common/Game/qBoneAttachGo.h"
#include "Common/Game/qEditionNoteGo.h"
#include "Common/Game/qGoCptAnimTrack.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Math/qPlane.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxId.h"
#include "Common/Game/qGoCptShadow.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qCameraShakeCall.h"
#include "Common/Game/qCameraStagingGO.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Game/qDirectionnalLightGo.h"
#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Game/qLensFlareSpawner.h"
#include "Common/Game/qLightGo.h"
#include "Common/Game/qLightLensFlareGo.h"
#include "Common/Game/qSpotLightShadowMaskGo.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/Game/qSpotLightGo.h"
#include "Common/Game/qPosRotSolidGo.h"
#include "Common/Game/qBasicAnimatedMesh.h"
#include "Common/Game/qQuadOccluderGo.h"
#include "Common/Game/qTextureDecalGo.h"
#include "Common/Game/q2dElementAnimGo.h"
#include "Common/Math/qPlane.h"
#include "Common/Game/qServiceTestGo.h"
#include "Common/Game/qGeometryTestGo.h"
#include "Common/Game/qGpnSteeringTestGo.h"
#include "Common/Game/qRVOTestGo.h"
#include "Common/Game/qRenderSettingsGo.h"
#include "Common/Game/qScheduledVfx.h"
#include "Common/Game/qFxGo.h"
#include "Common/Game/qGoCpt3dIcon.h"
#include "Common/Game/qGoCptProjectile.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Game/qUIVfxWindow.h"
#include "Common/Game/qVisualEffectSound.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Kernel/qRandom.h"
#include "Common/Reflection/qTypedPtr.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qTextSaver.h"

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
    // A render settings object: registered (no main view: nothing to push),
    // a profile change, its list read and reset as a stack would.
    qCRenderSettingsGo oRenderSettings;
    if (LoadObjectFileBytes(a_pData, a_sSize, oRenderSettings))
    {
        oRenderSettings.OnGameRegister();
        oRenderSettings.OnPlatformProfileChange(qCPlatformProfileSelector::GetCurrentPCProfile());
        for (qIRenderPipelineSettings* p : oRenderSettings.GetSettings())
            if (p)
                p->ResetToDefault();
        oRenderSettings.OnGameUnregister();
    }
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
// Registered, started, driven through its methods and updates, saved and
// restored, stopped: whatever was read must hold up.
template <class T, class F>
void GameDataFuzzLogic(uint8_t const* a_pData, size_t a_sSize, F a_fDrive)
{
    T oObject;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oObject))
        return;
    qCGameScene oScene;
    oObject.SetScene(&oScene);
    oObject.OnGameRegister();
    oObject.OnPostGameRegister();
    oObject.GameStart();
    for (int i = 0; i < 3; ++i)
    {
        a_fDrive(oObject);
        oScene.m_tTime.Increment(0.5f);
        oScene.m_oScheduler.Run(oScene.m_tTime);
    }
    qIMetaClass const* const pState = oObject.GetGoStateType();
    if (pState && pState != qTGetNativeMetaClass<void>())
    {
        qIGoState* const p = pState->CreateObjectPtrT<qIGoState>();
        oObject.SaveGoState(*p);
        oObject.LoadGoState(*p);
        pState->DestroyObject(p);
    }
    qCGameReport oReport;
    oObject.GameCheck(qSGameCheck::PreStart, oReport);
    oObject.GameStop();
    oObject.OnGameUnregister();
    if (oScene.GrabCallScheduleStep().GetPendingCount())
        std::abort();
}

// A prefab whose level holds two timers named A and B, added to a scene
// without a resource (its reference is never requested here): a state read
// from the bytes is applied, and only matching pairs may reach a child.
void GameDataFuzzPrefabState(qCMultiGameObject& a_roPrefab, qCMultiGameObjectState const* a_pState)
{
    qCGameScene oScene;
    a_roPrefab.SetScene(&oScene);
    for (char const* sz : {"A", "B"})
    {
        qCTimerGo* const p = qCTRegisterClass<qCTimerGo>::ms_pMetaClass->CreateObjectPtrT<qCTimerGo>();
        p->SetGoName(qCTStr<char>(sz));
        a_roPrefab.GrabLevel().AddGameObject(*p);
    }
    a_roPrefab.SetAddToLevelOnStart(true);
    a_roPrefab.AddLevelToScene();
    a_roPrefab.MoveGOToCurrentPos(true);
    qCMultiGameObjectState oSaved;
    a_roPrefab.SaveGoState(oSaved);
    if (a_pState)
        a_roPrefab.LoadGoState(*a_pState);
    a_roPrefab.LoadGoState(oSaved);
    a_roPrefab.SetVisible(false);
    qCOBox3 oBox;
    a_roPrefab.GetWorldOBox(oBox);
    a_roPrefab.Sc_RemoveFromScene();
    a_roPrefab.GrabLevel().Clear();
    a_roPrefab.SetScene(nullptr);
}

void GameDataFuzzPrefab(uint8_t const* a_pData, size_t a_sSize)
{
    qCMultiGameObject oPrefab;
    if (LoadObjectFileBytes(a_pData, a_sSize, oPrefab))
    {
        qCTString<char> s;
        oPrefab.BuildShortName(s);
        oPrefab.SetInitialRot(oPrefab.GetInitialRot());
        oPrefab.ForceInitialPos(oPrefab.GetInitialPos() + qCVec3::UnitX);
        oPrefab.GrabLevelRef().Clear();
        GameDataFuzzPrefabState(oPrefab, nullptr);
    }
    qCMultiGameObjectState oState;
    if (LoadObjectFileBytes(a_pData, a_sSize, oState))
    {
        qCMultiGameObject oHolder;
        GameDataFuzzPrefabState(oHolder, &oState);
        // A copy owns clones of the states read.
        qCMultiGameObjectState* const pCopy =
            qCTRegisterClass<qCMultiGameObjectState>::ms_pMetaClass->CreateObjectCopyPtrT<qCMultiGameObjectState>(oState);
        qISerializer::_DestroyObject(pCopy);
    }
}

void GameDataFuzzLogicKinds(uint8_t const* a_pData, size_t a_sSize)
{
    GameDataFuzzLogic<qCTimerGo>(a_pData, a_sSize, [](qCTimerGo& o) { o.Sc_Begin(); o.Sc_AddRunLoopsLeft(2); });
    GameDataFuzzLogic<qCToggleGo>(a_pData, a_sSize, [](qCToggleGo& o) { o.Sc_ToggleValue(); });
    GameDataFuzzLogic<qCMultiToggleGo>(a_pData, a_sSize, [](qCMultiToggleGo& o)
    {
        o.Sc_IncreaseValueLoop();
        o.Sc_DecreaseValue();
        o.Sc_RandomValueForceChange();
        o.Sc_SetValue(o.Sc_GetValue() + 1);
    });
    GameDataFuzzLogic<qCBasicSignalGo>(a_pData, a_sSize, [](qCBasicSignalGo& o) { o.Sc_Trigger(); });
    GameDataFuzzLogic<qCBoolScriptValueGO>(a_pData, a_sSize, [](qCBoolScriptValueGO& o) { o.Sc_Toggle(); });
    GameDataFuzzLogic<qCIntScriptValueGO>(a_pData, a_sSize, [](qCIntScriptValueGO& o)
    {
        o.Sc_Increment(o.Sc_GetInitial());
        o.Sc_Negate();
        o.Sc_IncrementByOne();
    });
    GameDataFuzzLogic<qCFloatScriptValueGO>(a_pData, a_sSize, [](qCFloatScriptValueGO& o)
    {
        o.Sc_Decrement(o.Sc_GetInitial());
        (void)o.Sc_GetCurrentIsHigherThanInitial();
    });
    GameDataFuzzLogic<qCCounterGo>(a_pData, a_sSize, [](qCCounterGo& o)
    {
        o.Sc_IncrementByOne();
        o.Sc_Increment(o.m_iThreshold);
    });
    GameDataFuzzLogic<qCBasicSequenceGo>(a_pData, a_sSize, [](qCBasicSequenceGo& o)
    {
        o.Sc_AddElement1();
        o.Sc_AddElement2();
        o.RemoveLastElement();
        o.Sc_AddElement4();
        qCTString<char> s;
        for (unsigned int u = 0; u < o.m_vpElements.GetLength(); ++u)
            o.m_vpElements[u]->BuildShortName(s);
    });
    GameDataFuzzLogic<qCDetectorGo>(a_pData, a_sSize, [](qCDetectorGo& o)
    {
        o.Sc_EnableDetection();
        (void)o.Detect();
        (void)o.Sc_GetTarget();
        qCOBox3 oBox;
        o.GetWorldOBox(oBox);
        o.Scale(qCVec3(2.0f, 0.5f, 1.0f));
    });
    auto const fShortName = [](qCGameObject& o)
    {
        qCTString<char> s;
        o.BuildShortName(s);
    };
    GameDataFuzzLogic<qCConfigFileEntryGo>(a_pData, a_sSize, fShortName);
    GameDataFuzzLogic<qCCommandLineArgGo>(a_pData, a_sSize, fShortName);
}

// Each component kind read from the bytes, on an owner in a scene of a game:
// registered, started, a few frames, its queries, checks and drawing, stopped.
template <class T, class F>
void GameDataFuzzComponent(uint8_t const* a_pData, size_t a_sSize, F a_fDrive)
{
    T oComponent;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oComponent))
        return;
    qIGame oGame;
    qCGameScene oScene;
    qCGameDataGo oOwner;
    oOwner.SetGoName("Cond"_qs);
    oOwner.SetGame(&oGame);
    oOwner.SetScene(&oScene);
    oOwner.AddExistingComponent(oComponent, "Fuzzed"_qs);
    oOwner.OnGameRegister();
    oOwner.OnPostGameRegister();
    oOwner.GameStart();
    for (int i = 0; i < 4; ++i)
    {
        oScene.m_tTime.Increment(i == 2 ? 1e30f : 0.75f);
        oOwner.GameUpdate(oScene.m_tTime);
        a_fDrive(oComponent, oGame);
    }
    qCGameReport oReport;
    oOwner.GameCheck(qSGameCheck::PreStart, oReport);
    oOwner.GameStop();
    oOwner.OnGameUnregister();
    oOwner.RemoveComponent(oComponent);
    oOwner.SetScene(nullptr);
    oOwner.SetGame(nullptr);
}

void GameDataFuzzComponents(uint8_t const* a_pData, size_t a_sSize)
{
    GameDataFuzzComponent<qCGoCptFollowPath>(a_pData, a_sSize, [](qCGoCptFollowPath& o, qIGame&)
    {
        o.SetPingPong(!o.GetPingPong());
        (void)o.GetCurrentPoint();
    });
    GameDataFuzzComponent<qCGoCptDetect>(a_pData, a_sSize, [](qCGoCptDetect& o, qIGame&)
    {
        (void)o.Detect();
        qCOBox3 oBox;
        o.GetWorldOBox(oBox);
        o.Scale(qCVec3(2.0f, 0.5f, 1.0f));
    });
    GameDataFuzzComponent<qCGoCptVirtualStick>(a_pData, a_sSize, [](qCGoCptVirtualStick& o, qIGame& a_roGame)
    {
        o.m_oStick.m_bForced = true;
        o.m_oStick.m_vForcedPosition = qCVec2(0.6f, -0.8f);
        (void)o.GetAbsolutePosition();
        (void)o.ComputeViewRelatedPosition();
        (void)o.ComputeObjectRelatedFlatPosition(a_roGame.m_oCamera, 1.0f);
        a_roGame.m_bFreeCam = !a_roGame.m_bFreeCam;
    });
    GameDataFuzzComponent<qCGoCptGeometry>(a_pData, a_sSize, [](qCGoCptGeometry& o, qIGame&)
    {
        qCOBox3 oBox;
        o.GetWorldOBox(oBox);
        (void)o.GetWorldBox();
        float fFraction = 0.0f;
        (void)o.IntersectsRay(qCVec3(0.0f, 10.0f, 0.0f), qCVec3(0.0f, -10.0f, 0.0f), fFraction);
        (void)o.IntersectsFrustum(qCFrustum());
        o.OverrideShaderParam(3, qCGfxId("u_Tint"), 0.5f);
        o.OverrideShaderParam(3, qCGfxId("u_Tint"), 2);
        o.SetRestrictedToUniformScale(!o.m_bRestrictedUniformScale);
        o.SetTranslation(qCVec3(1.0f, 2.0f, 3.0f));
        o.ApplyOverrideToMaterial();
        qCTString<char> sName;
        o.BuildShortName(sName);
    });
    GameDataFuzzComponent<qCGoCptAnimTrack>(a_pData, a_sSize, [](qCGoCptAnimTrack& o, qIGame&)
    {
        qCRecordingImRenderer oRenderer;
        o.DebugDraw(oRenderer, qCDebugDrawInfo());
    });
    GameDataFuzzComponent<qCGoCptGeometryAnim>(a_pData, a_sSize, [](qCGoCptGeometryAnim& o, qIGame&)
    {
        qCMatrix4 m;
        (void)o.ComputeBoneMatrixInWorld("Mid"_qs, m);
    });
    GameDataFuzzComponent<qCGoCptShadow>(a_pData, a_sSize, [](qCGoCptShadow& o, qIGame&)
    {
        o.SetCasterPos(o.GetCasterPos() + qCVec3(0.5f, 1.0f, 0.0f));
    });
    qCPosRotSolidGO* const pSolid = qCTRegisterClass<qCPosRotSolidGO>::ms_pMetaClass->CreateObjectPtrT<qCPosRotSolidGO>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pSolid))
    {
        GameDataFuzzCycle(*pSolid);
        pSolid->GameUpdate(qSTime());
    }
    qISerializer::_DestroyObject(pSolid);
}
} // namespace

// Bone attachments (any format, by the file's version), edition notes and
// geometry components of any minor: loaded, then through a game cycle.
void GameDataFuzzBoneAndNote(uint8_t const* a_pData, size_t a_sSize)
{
    qCBoneAttachGo* const pAttach = qCTRegisterClass<qCBoneAttachGo>::ms_pMetaClass->CreateObjectPtrT<qCBoneAttachGo>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pAttach))
    {
        GameDataFuzzCycle(*pAttach);
        pAttach->m_oBoneAttach.ApplyTransform(true);
        pAttach->Sc_SetAttached(true);
        (void)pAttach->m_oBoneAttach.ApplyPos(qCVec3::Null, qCVec3::UnitAll);
    }
    qISerializer::_DestroyObject(pAttach);
    qCEditionNoteGo* const pNote = qCTRegisterClass<qCEditionNoteGo>::ms_pMetaClass->CreateObjectPtrT<qCEditionNoteGo>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pNote))
    {
        qCTString<char> sName;
        pNote->BuildShortName(sName);
        GameDataFuzzCycle(*pNote);
        (void)pNote->_ComputeTextMatrix();
    }
    qISerializer::_DestroyObject(pNote);
    qCGoCptGeometryAnim oGeometry;
    (void)LoadObjectFileBytes(a_pData, a_sSize, oGeometry);
    qCAnimTesterGO* const pTester = qCTRegisterClass<qCAnimTesterGO>::ms_pMetaClass->CreateObjectPtrT<qCAnimTesterGO>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pTester))
    {
        qCTString<char> sName;
        pTester->BuildShortName(sName);
        GameDataFuzzCycle(*pTester);
        pTester->StepRun(qSTime());
        pTester->Ui_ExportAnimCurves();
    }
    qISerializer::_DestroyObject(pTester);
}

// 3D texts of any minor: a component alone answers its text and box; a text
// object is registered in a scene, built in a test font when no render module
// is present (unbuilt otherwise), stepped, moved, rewritten and unregistered.
void GameDataFuzzText(uint8_t const* a_pData, size_t a_sSize)
{
    {
        qCGoCpt3dText oText;
        if (LoadObjectFileBytes(a_pData, a_sSize, oText))
        {
            qCBox3 oBox;
            oText.GetWorldBox(oBox);
            (void)oText.GetText();
        }
    }
    qC3dTextGo* const pGo = qCTRegisterClass<qC3dTextGo>::ms_pMetaClass->CreateObjectPtrT<qC3dTextGo>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pGo))
    {
        qSRenderCallLog oLog;
        qCTestFont oFont(8.0f, 32);
        std::unique_ptr<qCRecordingRenderModule> pModule;
        if (!qIRenderModule::Get())
        {
            pModule = std::make_unique<qCRecordingRenderModule>(oLog);
            pModule->m_pDefaultFont._Set(&oFont);
        }
        qIGame oGame;
        qCGameScene oScene;
        oScene._SetGame(&oGame);
        pGo->SetGame(&oGame);
        pGo->SetScene(&oScene);
        pGo->OnGameRegister();
        pGo->GameStart();
        pGo->StepRun(qSTime());
        pGo->SetPos(pGo->GetPos() + qCVec3::UnitX);
        qCOBox3 oBox;
        pGo->GetWorldOBox(oBox);
        qCTString<char> sName;
        pGo->BuildShortName(sName);
        qCTString<char> sNew;
        sNew = "Zorb";
        pGo->Sc_SetText(sNew);
        pGo->Sc_Hide();
        pGo->OnGameUnregister();
        pGo->SetScene(nullptr);
        pGo->SetGame(nullptr);
        if (pModule)
            pModule->m_pDefaultFont._Set(nullptr);
    }
    qISerializer::_DestroyObject(pGo);
    // The released text meshes leave their libraries now, not at exit.
    qCGeometry::FlushPendingLibraries();
}

// The input test object: registered, started and updated in a scene (no game,
// so no window), its flag flipped through the property both ways, stopped.
void GameDataFuzzServiceTests(uint8_t const* a_pData, size_t a_sSize)
{
    GameDataFuzzLogic<qCInputTestGo>(a_pData, a_sSize, [](qCInputTestGo& o)
    {
        o.GameUpdate(qSTime());
        o._Ui_SetDisplayOnPlayOnly(!o._Ui_GetDisplayOnPlayOnly());
    });
}

// Geometry-intersection and frustum tests of any minor: loaded, then drawn
// with every bound shown.
void GameDataFuzzGeometryTests(uint8_t const* a_pData, size_t a_sSize)
{
    qCNullImRenderer oRenderer;
    qCDebugDrawInfo const oInfo;
    qCGeomtryIntersectTestGo oGeometry;
    if (LoadObjectFileBytes(a_pData, a_sSize, oGeometry))
    {
        oGeometry.m_bDisplayBoundingSphere1 = oGeometry.m_bDisplayBoundingAABox1 = oGeometry.m_bDisplayBoundingSphere2 = true;
        oGeometry.DebugDraw(oRenderer, oInfo);
    }
    qCFrustumTestGo oFrustum;
    if (LoadObjectFileBytes(a_pData, a_sSize, oFrustum))
        oFrustum.DebugDraw(oRenderer, oInfo);
}

// Avoidance, node-finder and steering tests of any minor: loaded, then a few
// frames and their drawings; a loaded avoidance scene object walks a default
// agent, a loaded agent walks in a scene with a default scene object.
void GameDataFuzzAgentInScene(qCRVOTestSceneGo& a_roSceneGo, qCRVOTestAgentGo& a_roAgent)
{
    qCNullImRenderer oRenderer;
    qCGameScene oScene;
    oScene.AddGameObject(a_roSceneGo);
    oScene.AddGameObject(a_roAgent);
    a_roSceneGo.GameStart();
    a_roAgent.GameStart();
    for (int i = 0; i < 3; ++i)
    {
        oScene.m_tTime.Increment(1.0f / 60.0f);
        oScene.m_oScheduler.Run(oScene.m_tTime);
    }
    qCDebugDrawInfo oInfo;
    a_roAgent.DebugDraw(oRenderer, oInfo);
    oInfo.m_bSecondaryEmphasis = oInfo.m_bAlternateMode = true;
    a_roAgent.DebugDraw(oRenderer, oInfo);
    a_roAgent.GameStop();
    a_roSceneGo.GameStop();
    oScene.RemoveGameObject(a_roAgent);
    oScene.RemoveGameObject(a_roSceneGo);
}

template <class T>
void GameDataFuzzUpdatedTest(uint8_t const* a_pData, size_t a_sSize)
{
    qCNullImRenderer oRenderer;
    T oTest;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oTest))
        return;
    qSTime t;
    t.m_fDelta = 1.0f / 60.0f;
    oTest.GameStart();
    oTest.GameUpdate(t);
    oTest.DebugDraw(oRenderer, qCDebugDrawInfo());
    oTest.GameStop();
}

void GameDataFuzzAvoidanceTests(uint8_t const* a_pData, size_t a_sSize)
{
    {
        qCRVOTestSceneGo oSceneGo;
        qCRVOTestAgentGo oAgent;
        oAgent.m_v3Target = qCVec3(3.0f, 0.0f, 1.0f);
        if (LoadObjectFileBytes(a_pData, a_sSize, oSceneGo))
            GameDataFuzzAgentInScene(oSceneGo, oAgent);
    }
    {
        qCRVOTestSceneGo oSceneGo;
        qCRVOTestAgentGo oAgent;
        if (LoadObjectFileBytes(a_pData, a_sSize, oAgent))
            GameDataFuzzAgentInScene(oSceneGo, oAgent);
    }
    GameDataFuzzUpdatedTest<qCRVOTestGo>(a_pData, a_sSize);
    GameDataFuzzUpdatedTest<qCGpnTestGo>(a_pData, a_sSize);
    GameDataFuzzUpdatedTest<qCSteeringTestGo>(a_pData, a_sSize);
}

// The sound kinds: loaded and named; no audio module and no
// sound library, so nothing is requested or played.
template <class T>
void GameDataFuzzSoundKind(uint8_t const* a_pData, size_t a_sSize)
{
    T o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    qCTString<char> s;
    o.BuildShortName(s);

}

void GameDataFuzzSounds(uint8_t const* a_pData, size_t a_sSize)
{
    GameDataFuzzSoundKind<qCSoundDesc>(a_pData, a_sSize);
    GameDataFuzzSoundKind<qCGoCptSound>(a_pData, a_sSize);
    GameDataFuzzSoundKind<qCGoCptSoundDelay>(a_pData, a_sSize);
    GameDataFuzzSoundKind<qCGoCptMusic>(a_pData, a_sSize);
    GameDataFuzzSoundKind<qCBasicSoundGo>(a_pData, a_sSize);
    GameDataFuzzSoundKind<qCBasicMusicGo>(a_pData, a_sSize);
    GameDataFuzzSoundKind<qCSoundCall>(a_pData, a_sSize);
    GameDataFuzzSoundKind<qCSpatiatializedEventGameCall>(a_pData, a_sSize);
    qCSpatiatializedEventReceiverGo oReceiver;
    if (LoadObjectFileBytes(a_pData, a_sSize, oReceiver))
        oReceiver.OnMessage(qCVec3::Null, oReceiver.m_fRadius, "x"_qs);
}

// The visual-effect objects: a settings object registered in a scene starts
// two instances from its pool and runs a few frames; an instance object goes
// through its game cycle in a scene, started, moved, hidden and stopped.
void GameDataFuzzVfxObjects(uint8_t const* a_pData, size_t a_sSize)
{
    qCGameScene oScene;
    qCVFxSettingsGo oSettings;
    if (LoadObjectFileBytes(a_pData, a_sSize, oSettings))
    {
        oSettings.SetScene(&oScene);
        oSettings.OnGameRegister();
        oSettings.GameStart();
        for (int i = 0; i < 2; ++i)
            oSettings.StartNewFromPool(qCMatrix4(), oScene.m_tTime, nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
        {
            oScene.m_tTime.Increment(0.5f);
            oScene.m_oScheduler.Run(oScene.m_tTime);
        }
        oSettings.StopAllInPool(false);
        oSettings.GameStop();
        oSettings.OnGameUnregister();
        oSettings.SetScene(nullptr);
    }
    qCVFxGo oInstance;
    if (LoadObjectFileBytes(a_pData, a_sSize, oInstance))
    {
        qCTString<char> sName;
        oInstance.BuildShortName(sName);
        oInstance.SetScene(&oScene);
        oInstance.OnGameRegister();
        oInstance.OnPostGameRegister();
        oInstance.GameStart();
        oInstance.Sc_Start();
        oInstance.SetPos(qCVec3::UnitX);
        oInstance.SetVisible(false);
        oScene.m_tTime.Increment(0.5f);
        oScene.m_oScheduler.Run(oScene.m_tTime);
        qCOBox3 oBox;
        oInstance.GetWorldOBox(oBox);
        oInstance.Sc_StopImmediate();
        oInstance.GameStop();
        oInstance.OnGameUnregister();
        oInstance.SetScene(nullptr);
    }
}

// Visual-effect groups and scheduled effects of any minor: a group's runtimes
// placed, started and stopped on a node; scheduled settings registered, two
// instances started from a pool on a graph's own scheduler, a few frames,
// their events, boxes and stops, then everything freed.
void GameDataFuzzVisualEffects(uint8_t const* a_pData, size_t a_sSize)
{
    qCSceneGraph oGraph;
    oGraph.SetEditorMode();
    qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode();
    oGraph.GrabRootNode().AttachChild(*pNode);
    qCGameScene oScene;
    qSTime oTime;
    oTime.Increment(0.25f);
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    qCOBox3 oBox;
    {
        qCVisualEffectSettings oGroup;
        if (LoadObjectFileBytes(a_pData, a_sSize, oGroup))
        {
            qCVisualEffectRtPool oPool;
            oGroup.SynchronizeRuntimePool(oPool);
            oPool.SetContextScene(&oScene);
            oPool.Attach(*pNode);
            oPool.SetTransform(m);
            oPool.Start(oTime);
            oGraph.GrabScheduler()->Run(oTime);
            oPool.Stop(false);
            oPool.Stop(true);
            oPool.Detach();
            oGroup.ComputeWorldBoxAt(m, oBox);
        }
    }
    qCScheduledVfxSettings oSettings;
    if (LoadObjectFileBytes(a_pData, a_sSize, oSettings))
    {
        oSettings.GameRegister();
        oSettings.ComputeWorldBoxAt(m, oBox);
        {
            qCScheduledVfxPool oPool;
            oPool.Setup(oSettings, *pNode, nullptr, &oScene);
            qCScheduledVfx* const pFirst = oPool.StartNew(m, oTime, nullptr, nullptr);
            oPool.StartNew(m, oTime, nullptr, nullptr);
            for (int i = 0; i < 4; ++i)
                oGraph.GrabScheduler()->Run(oTime);
            if (pFirst)
            {
                pFirst->SendNamedEvent(qCGameNamedEvent("x"_qs));
                pFirst->ContainsBlocEvent("x"_qs);
                pFirst->ContainsStickTimeBlocEvent("x"_qs);
            }
            oPool.StopAll(false);
            oPool.StopAndDetachByTag(0, true);
            oPool.Teardown();
        }
        oSettings.GameUnregister();
    }
}

// Static and animated meshes, their states and the lightmap object of any
// minor: loaded, through a game cycle outside any scene (so no node), their
// scripts, boxes and states; a state of either kind loaded onto them.
void GameDataFuzzMeshes(uint8_t const* a_pData, size_t a_sSize)
{
    qCAnimatedMeshGo* const pMesh = qCTRegisterClass<qCAnimatedMeshGo>::ms_pMetaClass->CreateObjectPtrT<qCAnimatedMeshGo>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pMesh))
    {
        qCTString<char> sName;
        pMesh->BuildShortName(sName);
        pMesh->OnGameRegister();
        pMesh->GameStart();
        pMesh->Sc_PlayAnimationLoop();
        pMesh->Sc_PlayAnimOnce("Anims/Missing.qanm", 0.5f, -1.0f);
        pMesh->Sc_ToggleSelfIllum();
        pMesh->Sc_HideMesh();
        pMesh->SetScale(pMesh->GetScale() * 2.0f);
        qCOBox3 oBox;
        pMesh->GetWorldOBox(oBox);
        (void)pMesh->UiGetMeshes();
        qCAnimatedMeshGoState oState;
        pMesh->SaveGoState(oState);
        pMesh->LoadGoState(oState);
        pMesh->GameStop();
        pMesh->OnGameUnregister();
    }
    qISerializer::_DestroyObject(pMesh);
    qCStaticMeshGO* const pStatic = qCTRegisterClass<qCStaticMeshGO>::ms_pMetaClass->CreateObjectPtrT<qCStaticMeshGO>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pStatic))
        GameDataFuzzCycle(*pStatic);
    qISerializer::_DestroyObject(pStatic);
    qCLightmapGO* const pLightmap = qCTRegisterClass<qCLightmapGO>::ms_pMetaClass->CreateObjectPtrT<qCLightmapGO>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pLightmap))
        GameDataFuzzCycle(*pLightmap);
    qISerializer::_DestroyObject(pLightmap);
    // Basic-mesh settings: registered, a mesh built, attached, posed, drawn,
    // destroyed once without a detach and once after one.
    qCBasicAnimatedMeshSettings oBasicSettings;
    if (LoadObjectFileBytes(a_pData, a_sSize, oBasicSettings))
    {
        oBasicSettings.OnGameRegister();
        qCGameScene oScene;
        for (bool bDetach : {false, true})
        {
            qCBasicAnimatedMesh* const pBasic = oBasicSettings.NewObject();
            pBasic->Init(oScene);
            pBasic->AttachToWorld();
            qSTime t;
            t.SetCurrent(0.5f);
            pBasic->UpdateLocalAnimPose(t);
            pBasic->UpdateWorldAnimPose(t);
            pBasic->BlendStaticAnimation(0.25f);
            qCRecordingImRenderer oRenderer;
            pBasic->ImDrawAnimInfo(oRenderer);
            if (bDetach)
                pBasic->Detach();
            pBasic->Destroy();
            delete pBasic;
        }
        oBasicSettings.OnGameUnregister();
    }
    qCAnimatedMeshGoState oAnimatedState;
    qCGoStateStaticMesh oState;
    qCAnimatedMeshGo* const pTarget = qCTRegisterClass<qCAnimatedMeshGo>::ms_pMetaClass->CreateObjectPtrT<qCAnimatedMeshGo>();
    if (LoadObjectFileBytes(a_pData, a_sSize, oAnimatedState))
        pTarget->LoadGoState(oAnimatedState);
    if (LoadObjectFileBytes(a_pData, a_sSize, oState))
        pTarget->qCStaticMeshGO::LoadGoState(oState);
    qISerializer::_DestroyObject(pTarget);
}

// Material lists, definitions and edition lists: a load answers false, or
// leaves every parameter owned by the list that holds it.
void GameDataFuzzMaterials(uint8_t const* a_pData, size_t a_sSize)
{
    auto fnOwned = [](qCMaterialDefParamList const& a_ro)
    {
        for (unsigned int u = 0; u < a_ro.m_vpParams.GetLength(); ++u)
            if (!a_ro.m_vpParams[u] || a_ro.m_vpParams[u]->m_pOwner != &a_ro)
                std::abort();
    };
    qCMaterialDefParamList oList;
    if (LoadObjectFileBytes(a_pData, a_sSize, oList))
    {
        fnOwned(oList);
        qCShaderParamSet oSet;
        oList.UpdateToParamSet(oSet);
        oList.UpdateFromParamSet(oSet, true);
        fnOwned(oList);
    }
    qCMaterialDef oDefinition;
    if (LoadObjectFileBytes(a_pData, a_sSize, oDefinition))
        fnOwned(oDefinition.m_oParams);
    qCMaterialEditionListGo* const pEdition =
        qCTRegisterClass<qCMaterialEditionListGo>::ms_pMetaClass->CreateObjectPtrT<qCMaterialEditionListGo>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pEdition))
        for (unsigned int u = 0; u < pEdition->m_vpMaterials.GetLength(); ++u)
        {
            qCTString<char> sName;
            pEdition->m_vpMaterials[u]->BuildShortName(sName);
            fnOwned(pEdition->m_vpMaterials[u]->m_oDefinition.m_oParams);
        }
    qISerializer::_DestroyObject(pEdition);
}

// A light of any kind and minor: loaded, registered in a scene (its render
// light in the scene's graph), shown, hidden, switched by the camera,
// overridden, its flare's emission and its box computed, its state saved and
// loaded, then unregistered. The flare's parts and the light state alone too.
template <class T>
void GameDataFuzzLightKind(uint8_t const* a_pData, size_t a_sSize)
{
    T* const pLight = qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pLight))
    {
        qCGameScene oScene;
        pLight->SetScene(&oScene);
        pLight->OnGameRegister();
        pLight->OnPostGameRegister();
        pLight->GameStart();
        pLight->SetVisible(!pLight->IsVisible());
        pLight->SetVisible(true);
        pLight->SetCameraEnabled(false);
        pLight->SetCameraEnabled(true);
        qC3dLightBaseShadow oShadow;
        pLight->SetShadowOverride(oShadow, pLight);
        pLight->GetLightCpt().SetCastsShadow(true);
        pLight->SetPos(pLight->GetInitialPos() + qCVec3::UnitX);
        pLight->SetRot(pLight->GetInitialRot());
        qSLensFlareEmissionParam oEmission;
        pLight->_ComputeLensFlareEmissionParam(oEmission);
        qCOBox3 oBox;
        pLight->GetWorldOBox(oBox);
        qCGoStateBaseLight oState;
        pLight->SaveGoState(oState);
        pLight->LoadGoState(oState);
        pLight->ClearShadowOverride(pLight);
        oScene.GrabSceneGraph().ForceUpdateAllNodes();
        pLight->GameStop();
        pLight->OnGameUnregister();
        pLight->SetScene(nullptr);
    }
    qISerializer::_DestroyObject(pLight);
}

void GameDataFuzzLights(uint8_t const* a_pData, size_t a_sSize)
{
    GameDataFuzzLightKind<qCOmniLightGo>(a_pData, a_sSize);
    GameDataFuzzLightKind<qCSpotLightGo>(a_pData, a_sSize);
    GameDataFuzzLightKind<qCDirectionnalLightGo>(a_pData, a_sSize);
    qCGoCptLensFlareRuntime oFlare;
    if (LoadObjectFileBytes(a_pData, a_sSize, oFlare))
    {
        oFlare.m_oHelper.SetOcclusionRadius(oFlare.m_oHelper.GetOcclusionRadius());
        oFlare.m_oHelper.Unregister();
    }
    qCLensFlareSettingsGo oSettings;
    (void)LoadObjectFileBytes(a_pData, a_sSize, oSettings);
    qCGoStateBaseLight oState;
    (void)LoadObjectFileBytes(a_pData, a_sSize, oState);
}

// The engine light registered in a scene; a shadow mask on a resolved omni
// light activated, moved, switched by the camera and drawn (its cone's angle
// must never be NaN); its bloc, a light lens flare with its layer and a
// spawner loaded and cycled.
void GameDataFuzzLightObjects(uint8_t const* a_pData, size_t a_sSize)
{
    qCLightGo* const pEngine = qCTRegisterClass<qCLightGo>::ms_pMetaClass->CreateObjectPtrT<qCLightGo>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pEngine))
    {
        qCGameScene oScene;
        pEngine->SetScene(&oScene);
        pEngine->OnGameRegister();
        pEngine->SetInitialRot(pEngine->GetInitialRot());
        qCOBox3 oBox;
        pEngine->GetWorldOBox(oBox);
        pEngine->OnGameUnregister();
        pEngine->SetScene(nullptr);
    }
    qISerializer::_DestroyObject(pEngine);

    qCSpotLightShadowMaskGo* const pMask =
        qCTRegisterClass<qCSpotLightShadowMaskGo>::ms_pMetaClass->CreateObjectPtrT<qCSpotLightShadowMaskGo>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pMask))
    {
        qCGameScene oScene;
        qCCameraSceneContext* const pContext =
            qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
        oScene.AddSceneContext(*pContext);
        qCOmniLightGo oLight;
        qCCameraGameObject oCamera;
        pMask->SetScene(&oScene);
        pMask->OnGameRegister();
        pMask->m_oLightPtr._SetResolved(qSGoPtrResolvingChangeReason::Registration, oLight);
        pMask->m_oCamPtr._SetResolved(qSGoPtrResolvingChangeReason::Registration, oCamera);
        pMask->GameStart();
        if (std::isnan(pMask->ComputeHalfAngle()))
            std::abort();                           // a NaN must never reach the light's cone
        pMask->Sc_Activate();
        pMask->SetInitialPos(pMask->GetInitialPos() + qCVec3::UnitX);
        pMask->Ui_SetHalfExtent(pMask->m_v3HalfExtent);
        pContext->m_oCameraChanged.Call(&oCamera);
        pContext->m_oCameraChanged.Call(nullptr);
        (void)pMask->ComputeHalfSize();
        qCNullImRenderer oRenderer;
        qCDebugDrawInfo oInfo;
        oInfo.m_bEmphasis = true;
        pMask->DebugDraw(oRenderer, oInfo);
        pMask->Sc_Deactivate();
        pMask->GameStop();
        pMask->OnGameUnregister();
        if (oLight.GetLightCpt().m_vShadowOverrides.GetLength() != 0)
            std::abort();                           // nothing of a gone mask stays on its light
        pMask->SetScene(nullptr);
        oScene.DestroySceneContext(*pContext);
    }
    qISerializer::_DestroyObject(pMask);

    qCSpotLightShadowMaskCineBloc oBloc;
    if (LoadObjectFileBytes(a_pData, a_sSize, oBloc))
    {
        qCTString<char> sName;
        oBloc.BuildShortName(sName);
        oBloc.Entering(qSTime{});
        oBloc.Exiting(qSTime{});
    }

    qCLightLensFlareGo* const pFlare = qCTRegisterClass<qCLightLensFlareGo>::ms_pMetaClass->CreateObjectPtrT<qCLightLensFlareGo>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pFlare))
    {
        qCGameScene oScene;
        pFlare->SetScene(&oScene);
        pFlare->OnGameRegister();
        pFlare->OnPostGameRegister();
        qSLensFlareEmissionParam oEmission;
        pFlare->m_oLensFlare.m_oPool.ComputeEmissionPositionAndDirection(oEmission);
        pFlare->m_oLensFlare.SetVisible(false);
        pFlare->m_oLensFlare.SetVisible(true);
        qCGameReport oReport;
        pFlare->m_oLensFlare.GameCheck(qSGameCheck::PreStart, oReport);
        pFlare->OnGameUnregister();
        pFlare->SetScene(nullptr);
        if (qCLightLensFlareGo::GetSharedLayer() != nullptr)
            std::abort();                           // the last one out frees the shared layer
    }
    qISerializer::_DestroyObject(pFlare);

    qCLensFlareSpawner* const pSpawner = qCTRegisterClass<qCLensFlareSpawner>::ms_pMetaClass->CreateObjectPtrT<qCLensFlareSpawner>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pSpawner))
    {
        qCGameScene oScene;
        pSpawner->SetScene(&oScene);
        pSpawner->OnGameRegister();
        pSpawner->OnPostGameRegister();
        pSpawner->Sc_Hide();
        pSpawner->Sc_Show();
        qCNullImRenderer oRenderer;
        pSpawner->DebugDraw(oRenderer, qCDebugDrawInfo());
        pSpawner->OnGameUnregister();
        pSpawner->SetScene(nullptr);
    }
    qISerializer::_DestroyObject(pSpawner);
}

void GameDataFuzzCameras(uint8_t const* a_pData, size_t a_sSize)
{
    qCCameraGameObject* const p = qCTRegisterClass<qCCameraGameObject>::ms_pMetaClass->CreateObjectPtrT<qCCameraGameObject>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *p))
    {
        qIGame oGame;
        qCGameScene oScene;
        oScene._SetGame(&oGame);
        qCCameraSceneContext* const pContext =
            qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
        oScene.AddSceneContext(*pContext);
        oScene.GameStart();
        p->SetScene(&oScene);
        p->OnGameRegister();
        p->OnPostGameRegister();
        p->GameStart();
        p->_Activate();
        for (float fDelta : {0.1f, 0.0f, 0.5f})
        {
            qSTime t;
            t.m_fDelta = fDelta;
            oScene.GameUpdate(t);
            p->SetCameraStageActive(fDelta > 0.0f);
        }
        pContext->SetActiveCamera(*p);
        qSTime t;
        t.m_fDelta = 0.25f;
        oScene.GameUpdate(t);
        p->m_bApplyToGameCamera = !p->m_bApplyToGameCamera;
        oScene.GameUpdate(t);
        (void)p->ComputePostOffset(qCVec3::UnitX);
        (void)p->Sc_GetCameraIsActive();
        qCGameReport oReport;
        p->GameCheck(qSGameCheck::PreStart, oReport);
        qCNullImRenderer oRenderer;
        qCDebugDrawInfo oInfo;
        p->DebugDraw(oRenderer, oInfo);
        p->GameStop();
        p->OnGameUnregister();
        p->SetScene(nullptr);
        oScene.GameStop();
        oScene.DestroySceneContext(*pContext);
        oScene._ClearGame();
    }
    qISerializer::_DestroyObject(p);
}

// Two stagings read from the data (the second's parent named after the first,
// closing any loop the data starts) detecting a walker that crosses them,
// forced each way, compared and drawn; a shake called twice and dropped.
void GameDataFuzzStagingsAndShakes(uint8_t const* a_pData, size_t a_sSize)
{
    qCCameraStagingGO* const pA = qCTRegisterClass<qCCameraStagingGO>::ms_pMetaClass->CreateObjectPtrT<qCCameraStagingGO>();
    qCCameraStagingGO* const pB = qCTRegisterClass<qCCameraStagingGO>::ms_pMetaClass->CreateObjectPtrT<qCCameraStagingGO>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pA) && LoadObjectFileBytes(a_pData, a_sSize, *pB))
    {
        qIGame oGame;
        qCGameScene oScene;
        oScene._SetGame(&oGame);
        qCCameraSceneContext* const pContext =
            qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
        oScene.AddSceneContext(*pContext);
        qCGameLevel* const pLevel = new qCGameLevel();
        qCGameDataPosRotGo* const pWalker = qCTRegisterClass<qCGameDataPosRotGo>::ms_pMetaClass->CreateObjectPtrT<qCGameDataPosRotGo>();
        pWalker->SetGoName("Walker"_qs);
        qCCameraGameObject* const pCamera = qCTRegisterClass<qCCameraGameObject>::ms_pMetaClass->CreateObjectPtrT<qCCameraGameObject>();
        pCamera->SetGoName("Cam"_qs);
        qCTString<char> sParent("level:"_qs);
        sParent._AddStr(pA->GetGoName());
        pB->SetGoName("B"_qs);
        pB->m_oParentStaging.SetTargetName(sParent);
        for (qCGameObject* p : {static_cast<qCGameObject*>(pWalker), static_cast<qCGameObject*>(pCamera),
                                static_cast<qCGameObject*>(pA), static_cast<qCGameObject*>(pB)})
            pLevel->AddGameObject(*p);
        pLevel->SetMaster(true);
        oScene.AddLevel(*pLevel, true);
        oScene.GameStart();
        qCVec3 const c = pA->m_oBox.ComputeWorldCenter();
        qSTime t;
        t.m_fDelta = 0.25f;
        for (float f : {-100.0f, 0.0f, 0.5f, 3.0f, 1e6f, 0.0f})
        {
            pWalker->SetCurPos(c + qCVec3(f, 0.0f, 0.0f));
            oScene.GameUpdate(t);
        }
        pLevel->SetMaster(false);
        pA->Sc_ForceActivated();
        pB->Sc_ForceDeactivated();
        oScene.GameUpdate(t);
        pB->Sc_NoForcedActivation();
        pA->Sc_DisableDetection();
        pA->Sc_EnableDetection();
        oScene.GameUpdate(t);
        (void)pA->Overrides(*pB);
        (void)pB->Overrides(*pA);
        (void)pB->IsStagingParentRec(*pB);
        pA->SetInitialScale(pA->GetInitialScale());
        pA->SetInitialRot(pA->GetInitialRot());
        qCTString<char> sName;
        pA->BuildShortName(sName);
        qCGameReport oReport;
        pA->GameCheck(qSGameCheck::PreStart, oReport);
        qCNullImRenderer oRenderer;
        qCDebugDrawInfo oInfo;
        pA->DebugDraw(oRenderer, oInfo);
        oInfo.m_bEmphasis = true;
        pB->DebugDraw(oRenderer, oInfo);
        oInfo.m_bAlternateMode = true;
        pA->DebugDraw(oRenderer, oInfo);
        qCCameraStagingGoState oState;
        pA->SaveGoState(oState);
        pA->LoadGoState(oState);
        oScene.GameStop();
        oScene.RemoveLevel(*pLevel);
        delete pLevel;
        oScene.DestroySceneContext(*pContext);
        oScene._ClearGame();
    }
    else
    {
        qISerializer::_DestroyObject(pA);
        qISerializer::_DestroyObject(pB);
    }
    qCCameraStagingGoState oState;
    (void)LoadObjectFileBytes(a_pData, a_sSize, oState);

    qCGameScene oScene;
    qCCameraSceneContext oContext;
    oScene.AddSceneContext(oContext);
    qCGameDataGo oOwner;
    qCGameCallSignal oSignal(oOwner);
    qCCameraShakeCall* const pShake =
        static_cast<qCCameraShakeCall*>(oSignal.CreateCall(*qCTRegisterClass<qCCameraShakeCall>::ms_pMetaClass));
    if (LoadObjectFileBytes(a_pData, a_sSize, *pShake))
    {
        oScene.GameStart();
        oSignal.OnGameRegister(oScene);
        pShake->Call();
        pShake->Call();
        qSTime t;
        t.m_fDelta = 0.25f;
        oScene.GameUpdate(t);
        oSignal.OnGameUnregister();
        if (oContext.GrabRootModifier().HasModifier(pShake->GetNoiseModifier()))
            std::abort();                           // an unregistered shake left the tree
        oScene.GameStop();
    }
    oSignal.DestroyCall(0);
    oScene.RemoveSceneContext(oContext);
}

// An occluder in a scene with an occlusion context, set up for a view and
// asked about a box; a 2D animation published and previewed.
void GameDataFuzzOccluderAndAnim(uint8_t const* a_pData, size_t a_sSize)
{
    qCQuadOccluderGo oOccluder;
    if (LoadObjectFileBytes(a_pData, a_sSize, oOccluder))
    {
        qCGameScene oScene;
        qCOcclusionSceneContext oContext;
        oScene.AddSceneContext(oContext);
        oOccluder.SetScene(&oScene);
        oOccluder.OnGameRegister();
        oOccluder.GameStart();
        qCFrustum oFrustum;
        for (unsigned int i = 0; i < 6; ++i)
            oFrustum.m_aPlanes[i] = qCPlane(qCVec3(i == 0 ? 1.0f : i == 1 ? -1.0f : 0.0f, i == 2 ? 1.0f : i == 3 ? -1.0f : 0.0f,
                                                  i == 4 ? 1.0f : i == 5 ? -1.0f : 0.0f), 1000.0f);
        oContext.GrabCuller().Setup(qCMatrix4(), oFrustum, qCVec3(0.0f, 0.0f, -50.0f), 0.1f, 1000.0f);
        (void)oContext.GrabCuller().IsBoxCulled(qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
        qCNullImRenderer oRenderer;
        oOccluder.DebugDraw(oRenderer, qCDebugDrawInfo());
        oOccluder.GameStop();
        oOccluder.OnGameUnregister();
        oOccluder.SetScene(nullptr);
        oScene.RemoveSceneContext(oContext);
    }
    qC2dElementAnimGo oAnim;
    if (LoadObjectFileBytes(a_pData, a_sSize, oAnim))
    {
        oAnim.SetGoName("Fuzz"_qs);
        oAnim.OnGameRegister();
        qCDebugDrawInfo oInfo;
        oInfo.m_bSecondaryEmphasis = true;
        qCNullImRenderer oRenderer;
        oAnim.DebugDraw(oRenderer, oInfo);
        oAnim.OnGameUnregister();
    }
}

// A decal registered in a scene: built (from its baked mesh when it has one),
// moved, hidden and shown, drawn, and saved as cooked data while registered
// (its live mesh welded) and after.
void GameDataFuzzDecalSave(qCDecalGo& a_roDecal)
{
    qCMemoryBinaryStream oBinary;
    qCBinarySaver oBinarySaver;
    oBinarySaver.m_bCooked = true;
    (void)(oBinarySaver.Open(oBinary) && oBinarySaver.ProcessObjectAndPointers(a_roDecal, "Object"));
    qCMemoryTextStream oText;
    qCTextSaver oTextSaver;
    oTextSaver.m_bCooked = true;
    (void)(oTextSaver.Open(oText) && oTextSaver.ProcessObjectAndPointers(a_roDecal, "Object"));
}

void GameDataFuzzDecalRun(uint8_t const* a_pData, size_t a_sSize)
{
    qCDecalGo oDecal;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oDecal))
        return;
    qCGameScene oScene;
    oDecal.SetScene(&oScene);
    oDecal.OnGameRegister();
    oDecal.OnPostGameRegister();
    oDecal.SetInitialPos(oDecal.GetInitialPos() + qCVec3(0.5f, 0.0f, 0.0f));
    oDecal.Sc_HideDecal();
    oDecal.Sc_ShowDecal();
    qCNullImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_bEmphasis = true;
    oDecal.DebugDraw(oRenderer, oInfo);
    oInfo.m_bAlternateMode = true;
    oDecal.DebugDraw(oRenderer, oInfo);
    GameDataFuzzDecalSave(oDecal);
    oDecal.OnGameUnregister();
    oDecal.SetScene(nullptr);
    GameDataFuzzDecalSave(oDecal);
}

void GameDataFuzzDecal(uint8_t const* a_pData, size_t a_sSize)
{
    GameDataFuzzDecalRun(a_pData, a_sSize);
    qCGeometry::FlushPendingLibraries();   // the decal's buffers, held by no one now
}

// The particle kinds: a particle or particle effect component registered
// straight on a scene (no owner), played, emitted at a place, stepped a few
// frames, moved, stopped and unregistered; a basic emitter object and a
// holder object through their game cycle. Stepping must stay bounded
// whatever the rates, lives, sizes and durations say.
template <class T>
void GameDataFuzzParticleCpt(uint8_t const* a_pData, size_t a_sSize, qCGameScene& a_roScene)
{
    T o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    o.m_pScene = &a_roScene;
    o.OnGameRegister();
    o.GameStart();
    qSTime t;
    t.m_fDelta = 0.25f;
    o.EmitInstantAt(qCVec3(1.0f, 0.0f, 0.0f), t);
    if constexpr (std::is_same_v<T, qCGoCptParticle>)
        o.Play();
    else
        o.Play(t);
    for (int i = 0; i < 3; ++i)
    {
        a_roScene.m_tTime.Increment(0.25f);
        a_roScene.m_oScheduler.Run(a_roScene.m_tTime);
    }
    qCBox3 oBox;
    o.GetWorldBox(oBox);
    o.SetVisible(false);
    o.Stop();
    o.StopImmediate();
    o.GameStop();
    o.OnGameUnregister();
    o.m_pScene = nullptr;
}

void GameDataFuzzParticles(uint8_t const* a_pData, size_t a_sSize)
{
    qCGameScene oScene;
    GameDataFuzzParticleCpt<qCGoCptParticle>(a_pData, a_sSize, oScene);
    GameDataFuzzParticleCpt<qCGoCptParticleEffect>(a_pData, a_sSize, oScene);
    qCBasicParticleGo oEmitter;
    if (LoadObjectFileBytes(a_pData, a_sSize, oEmitter))
    {
        oEmitter.SetScene(&oScene);
        oEmitter.OnGameRegister();
        oEmitter.GameStart();
        oEmitter.Sc_Emit();
        for (int i = 0; i < 3; ++i)
        {
            oScene.m_tTime.Increment(0.25f);
            oScene.m_oScheduler.Run(oScene.m_tTime);
        }
        oEmitter.SetPos(qCVec3::UnitX);
        oEmitter.SetActiveEmission(false);
        qCOBox3 oBox;
        oEmitter.GetWorldOBox(oBox);
        oEmitter.GameStop();
        oEmitter.OnGameUnregister();
        oEmitter.SetScene(nullptr);
    }
    qCBasicParticleHolderGo oHolder;
    if (LoadObjectFileBytes(a_pData, a_sSize, oHolder))
    {
        oHolder.SetScene(&oScene);
        oHolder.OnGameRegister();
        oHolder.SetPos(qCVec3::UnitY);
        oScene.m_tTime.Increment(0.25f);
        oScene.m_oScheduler.Run(oScene.m_tTime);
        qCOBox3 oBox;
        oHolder.GetWorldOBox(oBox);
        oHolder.SetVisible(false);
        oHolder.OnGameUnregister();
        oHolder.SetScene(nullptr);
    }
}

// Shots of a loaded projectile component, in a game without a physics engine
// and in one with an engine.
void GameDataFuzzProjectiles(uint8_t const* a_pData, size_t a_sSize, qCGameScene& a_roScene)
{
    // The shots' geometries and the shadow are requested from a tree of
    // their archives, set up for this input and shut down after it: a request
    // without an archive would leave the libraries a default geometry that
    // outlives the program's classes.
    qCMeshTestTree oTree({"dungeon"});
    struct qCFuzzEngineGame : qIGame
    {
        qCPhysicEngine* _GetPhysicEngine() const override { return m_pEngine; }
        qCPhysicEngine* m_pEngine = nullptr;
    };
    qCPhysicEngine oEngine;
    qCFuzzEngineGame oNoEngine, oWithEngine;
    oWithEngine.m_pEngine = &oEngine;
    for (qIGame* pGame : {static_cast<qIGame*>(&oNoEngine), static_cast<qIGame*>(&oWithEngine)})
    {
        qCGoCptProjectile* const pProjectile = new qCGoCptProjectile();
        if (!LoadObjectFileBytes(a_pData, a_sSize, *pProjectile))
        {
            delete pProjectile;
            break;
        }
        qCPosRotGo oOwner;
        oOwner.AddExistingComponent(*pProjectile, "Gun"_qs);
        oOwner.SetScene(&a_roScene);
        oOwner.SetGame(pGame);
        oOwner.OnGameRegister();
        qCPooledSphere* const p = pProjectile->Emit(qCVec3(3.0f, 2.0f, 1.0f), qCVec3(0.0f, 0.0f, 5.0f));
        for (int i = 0; i < 7; ++i)
        {
            a_roScene.m_tTime.Increment(1.0f);
            oEngine.Update(a_roScene.m_tTime);
            oOwner.GameUpdate(a_roScene.m_tTime);
        }
        if (p)
            pProjectile->Asleep(*p);
        pProjectile->UISetGeometryRef(pProjectile->UIGetGeometryRef());
        oOwner.OnGameUnregister();
        oOwner.RemoveComponent(*pProjectile);
        oOwner.SetScene(nullptr);
        delete pProjectile;
    }
}

// The composite effect object through its game cycle in a scene: plays (at
// targets too), frames that fire its delayed tasks, its state both ways, a
// hide and its box, the two stops. Projectiles fired by a component on an
// owner, in a game without a physics engine and in one with an engine; a 3D
// icon registered, placed, coloured and shown; a VFX window built from its
// description under a parent window.
void GameDataFuzzFxAndProjectiles(uint8_t const* a_pData, size_t a_sSize)
{
    qCGameScene oScene;
    {
        qCFxGo oFx;
        if (LoadObjectFileBytes(a_pData, a_sSize, oFx))
        {
            oFx.SetScene(&oScene);
            oFx.OnGameRegister();
            oFx.OnPostGameRegister();
            oFx.GameStart();
            oFx.Sc_Play();
            qCVec3 vTarget(1.0f, 5.0f, 0.0f);
            qCTypedPtr const oTarget(&vTarget, qCTRegisterClass<qCVec3>::ms_pMetaClass);
            oFx.Sc_PlayAt(oTarget);
            oFx.Sc_PlayAtToward(oTarget, oTarget);
            for (int i = 0; i < 3; ++i)
            {
                oScene.m_tTime.Increment(0.5f);
                oScene.m_oScheduler.Run(oScene.m_tTime);
            }
            qCFxGoState oState;
            oFx.SaveGoState(oState);
            oFx.LoadGoState(oState);
            oFx.Sc_HideFx();
            qCOBox3 oBox;
            oFx.GetWorldOBox(oBox);
            oFx.Sc_Stop();
            oFx.Sc_Play();
            oFx.Sc_StopImmediate();
            oFx.GameStop();
            oFx.OnGameUnregister();
            oFx.SetScene(nullptr);
        }
        qCFxGoState oState;
        LoadObjectFileBytes(a_pData, a_sSize, oState);
    }
    {
        qCGoCptProjectile oProbe;
        if (LoadObjectFileBytes(a_pData, a_sSize, oProbe))
            GameDataFuzzProjectiles(a_pData, a_sSize, oScene);
    }
    {
        qCGoCpt3dIcon* const pIcon = new qCGoCpt3dIcon();
        if (LoadObjectFileBytes(a_pData, a_sSize, *pIcon))
        {
            qCPosRotGo oOwner;
            oOwner.AddExistingComponent(*pIcon, "Icon"_qs);
            oOwner.SetScene(&oScene);
            oOwner.OnGameRegister();
            pIcon->SetTranslation(qCVec3(1.0f, 0.0f, 1.0f));
            pIcon->SetColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
            pIcon->SetVisible(true);
            oOwner.OnGameUnregister();
            oOwner.RemoveComponent(*pIcon);
            oOwner.SetScene(nullptr);
        }
        delete pIcon;
    }
    qCUIVfxWindowDesc oDesc;
    if (LoadObjectFileBytes(a_pData, a_sSize, oDesc))
    {
        qCTString<char> sName;
        oDesc.BuildShortName(sName);
        qCUIWindow* const pParent = new qCUIWindow();
        oDesc.OnGameRegister();
        oDesc.Create2dElement(*pParent)->DestroyAndDelete();
        oDesc.OnGameUnregister();
        pParent->DestroyAndDelete();
    }
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    GameDataFuzzPositioned(a_pData, a_sSize);
    GameDataFuzzLogicKinds(a_pData, a_sSize);
    GameDataFuzzPrefab(a_pData, a_sSize);
    GameDataFuzzComponents(a_pData, a_sSize);
    GameDataFuzzBoneAndNote(a_pData, a_sSize);
    GameDataFuzzText(a_pData, a_sSize);
    GameDataFuzzServiceTests(a_pData, a_sSize);
    GameDataFuzzGeometryTests(a_pData, a_sSize);
    GameDataFuzzAvoidanceTests(a_pData, a_sSize);
    GameDataFuzzSounds(a_pData, a_sSize);
    GameDataFuzzVfxObjects(a_pData, a_sSize);
    GameDataFuzzMeshes(a_pData, a_sSize);
    GameDataFuzzVisualEffects(a_pData, a_sSize);
    GameDataFuzzMaterials(a_pData, a_sSize);
    GameDataFuzzLights(a_pData, a_sSize);
    GameDataFuzzLightObjects(a_pData, a_sSize);
    GameDataFuzzCameras(a_pData, a_sSize);
    GameDataFuzzStagingsAndShakes(a_pData, a_sSize);
    GameDataFuzzOccluderAndAnim(a_pData, a_sSize);
    GameDataFuzzDecal(a_pData, a_sSize);
    GameDataFuzzParticles(a_pData, a_sSize);
    GameDataFuzzFxAndProjectiles(a_pData, a_sSize);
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
