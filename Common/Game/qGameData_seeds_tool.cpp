// Writes the seed corpus of the game library's object-file fuzz target:
// conditions our own savers wrote (text and binary) whose signals hold
// delegate calls (on the condition itself, on another kind, on a missing
// sub-object, without a method) and a conditional call, and the older forms
// of the condition, the calls and the delegates; each positioned kind (the
// extent with each volume), the dummy's minor 0, the platform profile
// selector (and its old id), the spawning records, and the prefab and its
// state in their older forms; the path, detect and virtual-stick components
// (paths of 0, 1 and 3 points, a speed that is no number, a transform of
// NaNs, an unknown target); the input test object at minors 0 and 1; the
// geometry-intersection, frustum, avoidance, finder and steering tests; the
// geometry component at every minor, its counted materials, NaNs and missing
// files; the anim track, the geometry animated component, the blob shadow and
// the solid object; the static and animated meshes, their states and the
// lightmap object; basic-mesh settings (one with 0 dictionary entries); the
// visual-effect settings object and the instance object at minors 0 to 2;
// visual-effect groups (a particle and a sound effect, the settings' name at
// minors 0 and 1, a foreign setting) and scheduled effects at minors 0 to 2
// with their control and event blocs at minors 0 and 1; 3D texts at minors 0
// to 3 and text objects at minors 0 and 1; the engine light, shadow masks
// and their bloc, light lens flares and spawners; the particle components,
// the basic particle emitter and the particle holder; composite effect objects
// at minors 0 to 3 with counts 0, 1, 1,000,001 and 0xFFFFFFFF, NaN and
// negative delays, and their states; projectile components, 3D icons and VFX
// window descriptions. Run by
// scripts/object-file-seeds.sh; commit the folder.
//   qGameData_seeds <corpus folder>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Common/Engine/qGameCallKinds.h"
#include "Common/Game/q3dTextGo.h"
#include "Common/Game/qAnimTesterGO.h"
#include "Common/Game/qBasicAnimatedMesh.h"
#include "Common/Game/qBasicSoundGo.h"
#include "Common/Game/qSoundCall.h"
#include "Common/Game/qVfxGo.h"
#include "Common/Game/qFxGo.h"
#include "Common/Game/qGoCpt3dIcon.h"
#include "Common/Game/qGoCptProjectile.h"
#include "Common/Game/qUIVfxWindow.h"
#include "Common/Game/qAnimatedMeshGo.h"
#include "Common/Game/qBoneAttachGo.h"
#include "Common/Game/qEditionNoteGo.h"
#include "Common/Game/qGameData_fuzz.h"
#include "Common/Game/qGeometryTestGo.h"
#include "Common/Game/qGpnSteeringTestGo.h"
#include "Common/Game/qRVOTestGo.h"
#include "Common/Game/qRenderSettingsGo.h"
#include "Common/Game/qScheduledVfx.h"
#include "Common/Game/qVfxCineBlocs.h"
#include "Common/Game/qVisualEffectSound.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Render/qDofRenderBloc.h"
#include "Common/Render/qSsaoRenderBloc.h"
#include "Common/Game/qGoCptAnimTrack.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Game/qGoCptShadow.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qCameraShakeCall.h"
#include "Common/Game/qCameraStagingGO.h"
#include "Common/Game/qDirectionnalLightGo.h"
#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Game/qLensFlareSpawner.h"
#include "Common/Game/qLightGo.h"
#include "Common/Game/qLightLensFlareGo.h"
#include "Common/Game/qSpotLightShadowMaskGo.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/Game/qQuadOccluderGo.h"
#include "Common/Game/q2dElementAnimGo.h"
#include "Common/Game/qSpotLightGo.h"
#include "Common/Game/qPosRotSolidGo.h"
#include "Common/Game/qServiceTestGo.h"
#include "Common/Game/qTextureDecalGo.h"
#include "Common/Game/qBasicParticleGo.h"
#include "Common/Game/qGoCptParticleEffect.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qGeometry.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// Builds objects in memory, saves them as text and binary, and writes the results as seed files;
// older class minors are made by editing the saved text row by row. The edits search for exact
// rows such as "f|=1", so the field values set on an object and the patterns that look for them
// later must change together. Many results are loaded back, and a failure is only printed to
// stderr: the program still goes on and returns 0. The writers share nothing but the folder name,
// and main runs them one after another once the global functions have been invoked.
qIMPLEMENT_CLASS(qCGameDataGo);
qIMPLEMENT_CLASS(qCGameDataOtherGo);
qIMPLEMENT_CLASS(qCGameDataPosRotGo);
qIMPLEMENT_CLASS(qCGameDataMatrixGo);
qIMPLEMENT_CLASS(qCGameDataExtentGo);

namespace
{
// Adds one delegate call to the signal and fills in whom it names and which method id it carries.
// The reference is returned so that a caller can finish the call in the same statement:
// basic-signal sets a delay of 0.25 on it, and the main condition sets sub-object id 2. Calls
// accumulate, so using it twice on one signal stores two calls in that order. The name is stored
// as text and nothing here checks that it leads to an object.
qCGoDelegateCall& GameSeedsDelegateCall(qCGameCallSignal& a_roSignal, char const* a_szTarget, unsigned int a_uMethod)
{
    // The cast relies on CreateCall being handed the delegate call's own meta class. Asking for
    // another class without changing the cast would treat the new object as a kind it is not.
    qCGoDelegateCall& ro = *static_cast<qCGoDelegateCall*>(
        a_roSignal.CreateCall(*qCTRegisterClass<qCGoDelegateCall>::ms_pMetaClass));
    ro.m_oDelegate.m_oTarget.SetTargetName(qCTStr<char>(a_szTarget));
    ro.m_oDelegate.m_uMethodId = a_uMethod;
    return ro;
}

// Loads the bytes into a fresh T, so nothing left from the saved object can hide a field the
// loader did not read. It compares no values: it tells that the seed is accepted, not that it came
// back equal. A failure leaves the file in the folder and the exit code untouched, so the text on
// stderr is the one sign of it. Seeds that are cut short or hold impossible counts are mostly
// written without this call, since they are not expected to load.
template <class T>
void GameSeedsCheckAs(std::string const& a_sName, std::string const& a_sBytes)
{
    T oObject;
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), oObject))
        std::fprintf(stderr, "seed %s does not load\n", a_sName.c_str());
}

// Text and binary, each checked to load as the kind it was saved from.
template <class T>
void GameSeedsBoth(std::string const& a_sFolder, std::string const& a_sName, T& a_roObject)
{
    // Both forms are taken from the object before anything is written, so they describe the same
    // state. Objects holding NaN must not come through here, because the text saver refuses them;
    // their writers call SaveBinary alone and give the file the .ob ending.
    std::string const sText = SaveText(a_roObject);
    std::string const sBinary = SaveBinary(a_roObject);
    Write(a_sFolder, a_sName + ".ot", sText);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    GameSeedsCheckAs<T>(a_sName, sText);
    // The suffix goes into the message only, not the file name, so a failure tells which of the
    // two forms did not load.
    GameSeedsCheckAs<T>(a_sName + " (binary)", sBinary);
}

// The render settings object at minors 2, 1 and 0, cut short, with a list of
// two records (one disabled) and a count the data cannot hold.
void GameSeedsRenderSettings(std::string const& a_sFolder)
{
    qCRenderSettingsGo o;
    o.m_bGlobal = true;
    // Mask 5 is saved as the row "u|=5", and that is the row taken out below to make minor 1.
    // Another mask value needs the same value in that pattern.
    o.m_oPlatformProfiles.m_uProfileMask = 0x0005;
    auto* const pSsao = qCTRegisterClass<qCSsaoRenderBlocSettings>::ms_pMetaClass->CreateObjectPtrT<qCSsaoRenderBlocSettings>();
    pSsao->m_fPower = 3.0f;
    auto* const pDof = qCTRegisterClass<qCDofRenderBlocSettings>::ms_pMetaClass->CreateObjectPtrT<qCDofRenderBlocSettings>();
    pDof->m_bEnable = false;
    // The records go in as pointers and are not destroyed in this function. Their number, two, is
    // also what the count mutation below looks for as "Vector.Length=2", so adding a third record
    // means changing that pattern.
    o.m_vpSettings.AddParam(pSsao);
    o.m_vpSettings.AddParam(pDof);
    GameSeedsBoth(a_sFolder, "render-settings", o);
    std::string const sText = SaveText(o);
    // Minor 1 is the current text with the class version lowered and the mask row gone. Version
    // and data have to change together, or the reader would take the mask row for the field that
    // follows it.
    std::string const sMinor1 = Replace(Replace(sText, "[256747219](1.2)", "[256747219](1.1)"), "u|=5\n", "");
    Write(a_sFolder, "render-settings-minor1.ot", sMinor1);
    // Built on the minor 1 text, so the mask is already missing; one bool row is then put in front
    // of the settings vector. Starting from the current text instead would leave the mask row in.
    Write(a_sFolder, "render-settings-minor0.ot",
          Replace(Replace(sMinor1, "[256747219](1.1)", "[256747219](1.0)"), "// typeof(_qCVector)", "b|=1\n// typeof(_qCVector)"));
    Write(a_sFolder, "render-settings-short.ot", sText.substr(0, sText.size() * 3 / 4));
    // 4000000000 still fits an unsigned 32-bit number, whose largest value is 4294967295, so the
    // row itself can be parsed while just two records follow it.
    Write(a_sFolder, "render-settings-count.ot", Replace(sText, "Vector.Length=2", "Vector.Length=4000000000"));
    std::string const sBinary = SaveBinary(o);
    // Seven bytes off the end leave the header and nearly all of the data in place, so the binary
    // form ends late in the object and not at its start. The text form above is cut at three
    // quarters of its length instead.
    Write(a_sFolder, "render-settings-short.ob", sBinary.substr(0, sBinary.size() - 7));
}

void GameSeedsPositioned(std::string const& a_sFolder)
{
    // The owner's own name and the stored target both use "Driver", so the reference written here
    // names the object that holds it.
    qCLocalTransformGo oLocal;
    oLocal.SetGoName("Driver"_qs);
    oLocal.SetInitialPos(qCVec3(0.0f, 1.0f, 0.0f));
    oLocal.m_pLocalTransformedGo.SetTargetName("scene:Driver"_qs);
    oLocal.m_v3InitLocalTranslation = qCVec3(1.0f, 0.0f, 0.0f);
    oLocal.m_qInitLocalRotation.SetFromEuler(qCVec3(0.0f, 1.5707964f, 0.0f));
    oLocal.m_bActiveOnStart = true;
    GameSeedsBoth(a_sFolder, "local-transform", oLocal);

    qCQuaternion qRot;
    qRot.SetFromEuler(qCVec3(0.1f, 0.7f, -0.3f));
    qCGameDataPosRotGo oPosRot;
    oPosRot.SetGoName("Placed"_qs);
    oPosRot.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oPosRot.SetInitialRot(qRot);
    GameSeedsBoth(a_sFolder, "posrot", oPosRot);
    qCGameDataMatrixGo oMatrix;
    oMatrix.SetInitialRot(qRot);
    qCMatrix4 mScaled;
    // The three scales differ (2, 1 and 0.5), so a mix-up of axes would show. The translation goes
    // into row 3 after the orientation is set, and the same matrix is then given to both the
    // matrix kind and the extent kind.
    mScaled.SetOrientation(qRot, qCVec3(2.0f, 1.0f, 0.5f));
    mScaled.SetRow(3, qCVec3(-4.0f, 0.0f, 9.0f));
    oMatrix.SetInitialMatrix(mScaled);
    GameSeedsBoth(a_sFolder, "matrix", oMatrix);
    qCGameDataExtentGo oExtent;
    oExtent.SetInitialMatrix(mScaled);
    // One object serves all the volumes: the first save takes the volume a new object starts with,
    // and each later one replaces the volume and keeps the initial matrix. The four files
    // therefore differ in their extent data alone.
    GameSeedsBoth(a_sFolder, "extent-box", oExtent);
    oExtent.m_oExtent.SetSphere(2.0f);
    GameSeedsBoth(a_sFolder, "extent-sphere", oExtent);
    oExtent.m_oExtent.SetCylinder(1.0f, 3.0f);
    GameSeedsBoth(a_sFolder, "extent-cylinder", oExtent);
    oExtent.m_oExtent.SetCone(0.4f, 2.0f);
    GameSeedsBoth(a_sFolder, "extent-cone", oExtent);
    qCDummyGo oDummy;
    oDummy.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oDummy.m_oTexture.Set("Textures"_qs, "marker.png"_qs);
    oDummy.m_cColor = qColors::Cyan;
    GameSeedsBoth(a_sFolder, "dummy", oDummy);
    // Minor 0: the position-rotation part only.
    qCDummyGo oPlainDummy;
    // A second dummy without name, texture or colour is used for the old form. Its position of 1,
    // 2, 3 and its untouched rotation give the seven float rows that the cut below searches for,
    // so a change of this position must be made there too.
    oPlainDummy.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    std::string sMinor0 = Replace(SaveText(oPlainDummy), "qCDummyGo[104859708](1.1)", "qCDummyGo[104859708](1.0)");
    // The pattern is seven rows of five characters each, such as "f|=1" with its line end, so
    // adding 7 * 5 = 35 moves to just behind the last of them. The erase has no length and so
    // removes everything from there to the end of the text.
    sMinor0.erase(sMinor0.find("f|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\n") + 7 * 5);
    Write(a_sFolder, "dummy-minor-0.ot", sMinor0);
    GameSeedsCheckAs<qCDummyGo>("dummy-minor-0", sMinor0);

    qCPlatformProfileSelector oSelector;
    // 0x8421 is 32768 + 1024 + 32 + 1 = 33825, the decimal number that the wide-mask seed below
    // searches for in the saved text.
    oSelector.m_uProfileMask = 0x8421;
    GameSeedsBoth(a_sFolder, "selector", oSelector);
    std::string const sSelector = SaveText(oSelector);
    Write(a_sFolder, "selector-old-id.ot", Replace(sSelector, "[270037719]", "[250675239]"));
    // 327681 is 5 * 65536 + 1, so the stored mask needs more than 16 bits. It is patched into the
    // text rather than set on the object, and it is written without a load check.
    Write(a_sFolder, "selector-wide-mask.ot", Replace(sSelector, "u|=33825\n", "u|=327681\n"));
    qCSpawnableSettings oSettings;
    GameSeedsBoth(a_sFolder, "spawnable-settings", oSettings);
    qCSpawnData oData;
    GameSeedsBoth(a_sFolder, "spawn-data", oData);
}

// Every logic kind, its older forms, and a sequence whose element vector
// holds an object of another kind or claims more than a million elements.
void GameSeedsLogic(std::string const& a_sFolder)
{
    // The names stored by these logic objects are "level:Cond", and "Cond" is the name main gives
    // to its condition. The owner kind in the fixture header answers to its own name in ResolveGo,
    // which is what gives these calls something to reach.
    qCTimerGo oTimer;
    oTimer.m_fLoopDuration = 0.5f;
    oTimer.m_uLoopsCount = 3;
    oTimer.m_bBeginOnGameStart = true;
    GameSeedsDelegateCall(oTimer.m_oOneLoopEndSignal, "level:Cond", 8243);
    GameSeedsBoth(a_sFolder, "timer", oTimer);

    qCToggleGo oToggle;
    oToggle.m_bInitValue = true;
    GameSeedsDelegateCall(oToggle.m_oCallToggle, "level:Cond", 8243);
    GameSeedsDelegateCall(oToggle.m_oCallFalse, "level:Cond", 8243);
    GameSeedsBoth(a_sFolder, "toggle", oToggle);
    qCToggleGo oPlainToggle;
    std::string sToggle0 = Replace(SaveText(oPlainToggle), "qCToggleGo[6110](1.1)", "qCToggleGo[6110](1.0)");
    // The signal begins at the first version row that is directly followed by a vector, and the
    // erase runs through the next "b|=0" row, adding 5 to take that row as well. A toggle without
    // calls is used because the rows of a stored call would lie in the same stretch and could end
    // the search too early.
    size_t const uToggleSignal = sToggle0.find("u|Version=1\n// typeof(_qCVector)");
    sToggle0.erase(uToggleSignal, sToggle0.find("b|=0\n", uToggleSignal) + 5 - uToggleSignal);
    Write(a_sFolder, "toggle-minor-0.ot", sToggle0);
    GameSeedsCheckAs<qCToggleGo>("toggle-minor-0", sToggle0);

    qCMultiToggleGo oMulti;
    // The initial value 5 lies within the maximum of 7, and both numbers appear in the file name,
    // so changing them here means renaming the seed.
    oMulti.m_uMaxValue = 7;
    oMulti.m_uInitValue = 5;
    GameSeedsDelegateCall(oMulti.m_oCall3, "level:Cond", 8243);
    GameSeedsBoth(a_sFolder, "multi-toggle-7-5", oMulti);

    qCBasicSignalGo oSignal;
    // All three switches are true on purpose: the older forms are cut by searching backwards for
    // "b|=1". A switch left false would be saved as "b|=0", and the search would then remove some
    // earlier row.
    oSignal.m_bTriggerEveryFrame = true;
    oSignal.m_bTriggerOnFirstUpdate = true;
    oSignal.m_bTriggerSignalOnStart = true;
    GameSeedsDelegateCall(oSignal.m_oSignal, "level:Cond", 8243).m_fDelay = 0.25f;
    GameSeedsBoth(a_sFolder, "basic-signal", oSignal);
    std::string const sSignal = SaveText(oSignal);
    std::string sSignal1 = Replace(sSignal, "qCBasicSignalGo[8100](1.2)", "qCBasicSignalGo[8100](1.1)");
    // rfind takes the last true switch, and 5 is the length of that row with its line end. Minor 0
    // repeats the same step on the shortened text, so the two older forms lack one and two
    // switches.
    sSignal1.erase(sSignal1.rfind("b|=1\n"), 5);
    Write(a_sFolder, "basic-signal-minor-1.ot", sSignal1);
    GameSeedsCheckAs<qCBasicSignalGo>("basic-signal-minor-1", sSignal1);
    std::string sSignal0 = Replace(sSignal1, "qCBasicSignalGo[8100](1.1)", "qCBasicSignalGo[8100](1.0)");
    sSignal0.erase(sSignal0.rfind("b|=1\n"), 5);
    Write(a_sFolder, "basic-signal-minor-0.ot", sSignal0);
    GameSeedsCheckAs<qCBasicSignalGo>("basic-signal-minor-0", sSignal0);

    qCBoolScriptValueGO oBool;
    oBool.m_tInitial = true;
    GameSeedsBoth(a_sFolder, "bool-value", oBool);
    qCIntScriptValueGO oInt;
    // Written as a subtraction because 2147483648 does not fit an int, so the plain negative
    // literal would not have type int. The result is the smallest 32-bit value, -2147483648.
    oInt.m_tInitial = -2147483647 - 1;
    oInt.m_bSavable = false;
    GameSeedsBoth(a_sFolder, "int-value", oInt);
    // The version lowered here belongs to the base class qIScriptValueGO, not to the int kind
    // itself, as each class in a file carries its own minor. The row removed next is the false
    // m_bSavable set above, found as the last "b|=0".
    std::string sInt0 = Replace(SaveText(oInt), "qIScriptValueGO[44127313](1.1)", "qIScriptValueGO[44127313](1.0)");
    sInt0.erase(sInt0.rfind("b|=0\n"), 5);
    Write(a_sFolder, "int-value-minor-0.ot", sInt0);
    GameSeedsCheckAs<qCIntScriptValueGO>("int-value-minor-0", sInt0);
    qCFloatScriptValueGO oFloat;
    // Negative zero compares equal to zero but has its sign bit set, so this seed carries a value
    // that an equality test cannot tell from 0.
    oFloat.m_tInitial = -0.0f;
    GameSeedsBoth(a_sFolder, "float-value", oFloat);
    qCCounterGo oCounter;
    oCounter.m_iThreshold = 2;
    GameSeedsDelegateCall(oCounter.m_oThresholdSignal, "level:Cond", 8243);
    GameSeedsBoth(a_sFolder, "counter", oCounter);

    qCBasicSequenceGo oSequence;
    oSequence.m_bCheckOnEveryElement = true;
    oSequence.m_uMaxLength = 0;
    GameSeedsDelegateCall(oSequence.m_oMatch, "level:Cond", 8243);
    // The reference to the first element is used up before Ui_AddEntry is called again. Keep that
    // order, so that nothing here depends on the reference staying valid while the list grows.
    qCBasicSequenceElement& roFirst = oSequence.Ui_AddEntry();
    roFirst.m_sSequence = "12"_qs;
    GameSeedsDelegateCall(roFirst.m_oSequenceValid, "level:Cond", 8243);
    oSequence.Ui_AddEntry().m_sSequence = "4"_qs;
    GameSeedsBoth(a_sFolder, "sequence", oSequence);
    std::string const sSequence = SaveText(oSequence);
    // The second element points at the match signal's delegate call.
    std::string const sWrongKind = Replace(sSequence, "Vector[0]=&1\nVector[1]=&2\n", "Vector[0]=&1\nVector[1]=&0\n");
    Write(a_sFolder, "sequence-wrong-kind.ot", sWrongKind);
    std::string const sHuge = Replace(sSequence, "u|Vector.Length=2\n", "u|Vector.Length=1000001\n");
    // Just the count row is changed: the two element references still follow it, so the claim of
    // 1000001 has two entries behind it. Like the wrong-kind seed it is written without a load
    // check.
    Write(a_sFolder, "sequence-huge-count.ot", sHuge);

    qCDetectorGo oDetector;
    oDetector.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oDetector.m_bAutoDeactivate = true;
    oDetector.m_oExtent.SetCone(0.5f, 2.0f);
    oDetector.SetTargetPtrName("level:Cond"_qs);
    GameSeedsDelegateCall(oDetector.m_oTargetEnters, "level:Cond", 8243);
    GameSeedsBoth(a_sFolder, "detector", oDetector);
    // The old forms start from a detector with default values, because the cuts below expect its
    // last switches to be false. The detector saved above has auto-deactivate on and a stored
    // call, so its rows would not match.
    qCDetectorGo oPlainDetector;
    std::string const sDetector = SaveText(oPlainDetector);
    std::string sDetector1 = Replace(sDetector, "qCDetectorGo[8220](1.2)", "qCDetectorGo[8220](1.1)");
    // Minor 1 lacks the last switch. The backward search finds it as the final "b|=0" row of the
    // text, and the five characters are the row with its line end.
    sDetector1.erase(sDetector1.rfind("b|=0\n"), 5);
    Write(a_sFolder, "detector-minor-1.ot", sDetector1);
    GameSeedsCheckAs<qCDetectorGo>("detector-minor-1", sDetector1);
    // Minor 0: a legacy box after the active flag and no extent.
    std::string sDetector0 = Replace(sDetector1, "qCDetectorGo[8220](1.1)", "qCDetectorGo[8220](1.0)");
    // After the last switch is gone, the next "b|=0" from the end is the last row before the
    // extent. Adding 5 keeps that row, and the erase then runs up to, but not including, the
    // closing brace of the object.
    size_t const uExtent = sDetector0.rfind("b|=0\n") + 5;
    sDetector0.erase(uExtent, sDetector0.rfind("}") - uExtent);
    // The six new rows are two corners, (-1, -1, -1) and (1, 1, 1). They are anchored on a float
    // row of 1 followed by a true switch, so the detector must keep its default flag and the
    // position it was built with.
    sDetector0 = Replace(sDetector0, "f|=1\nb|=1\n", "f|=1\nb|=1\nf|=-1\nf|=-1\nf|=-1\nf|=1\nf|=1\nf|=1\n");
    Write(a_sFolder, "detector-minor-0.ot", sDetector0);
    GameSeedsCheckAs<qCDetectorGo>("detector-minor-0", sDetector0);

    qCConfigFileEntryGo oEntry;
    // The file name climbs out of its folder with "..", so the stored text holds a relative path
    // and not just a plain name. The strings are only saved here; nothing in this function opens
    // the file.
    oEntry.m_sFileName = "../Settings.ini"_qs;
    oEntry.m_sSection = "Video"_qs;
    oEntry.m_sEntry = "Width"_qs;
    oEntry.m_sExpectedValue = "1280"_qs;
    GameSeedsBoth(a_sFolder, "config-entry", oEntry);
    qCCommandLineArgGo oArg;
    oArg.m_sArgName = "-level="_qs;
    oArg.m_sArgExpectedValue = "Forest"_qs;
    GameSeedsBoth(a_sFolder, "command-line-arg", oArg);
}

// The components, and bytes our savers cannot make: a speed and a transform
// patched to NaN in the binary forms (the first 4-byte match of the marker).
std::string GameSeedsPatchFloat(std::string a_s, float a_fMarker, float a_fValue)
{
    // Compares raw bytes, so it depends on the binary form storing a float the way memory does.
    // With a marker of 3.25, whose bits are 0x40500000, a little-endian machine searches for the
    // bytes 00 00 50 40. Markers should be values that do not turn up earlier in the file, since
    // the first match is the one replaced. When no match exists a message is printed and the bytes
    // come back unchanged, and the callers still write them.
    std::string const sMarker(reinterpret_cast<char const*>(&a_fMarker), 4);
    size_t const u = a_s.find(sMarker);
    if (u == std::string::npos)
        std::fprintf(stderr, "marker %g not found\n", static_cast<double>(a_fMarker));
    else
        a_s.replace(u, 4, reinterpret_cast<char const*>(&a_fValue), 4);
    return a_s;
}

void GameSeedsComponents(std::string const& a_sFolder)
{
    qCGoCptFollowPath oPath;
    // 3.25 can be held exactly in a float, and the same literal is passed as the marker below, so
    // the search sees the very bytes that were saved.
    oPath.SetSpeed(3.25f);
    oPath.SetPingPong(false);
    GameSeedsBoth(a_sFolder, "follow-path", oPath);
    Write(a_sFolder, "follow-path-nan-speed.ob", GameSeedsPatchFloat(SaveBinary(oPath), 3.25f, std::nanf("")));
    // The NaN seed above was made before the path was cleared, so it still has the points a new
    // component starts with. From here on the same object is saved with no point and then with
    // one, keeping its speed.
    oPath.m_oPath.Clear();
    GameSeedsBoth(a_sFolder, "follow-path-0-points", oPath);
    oPath.m_oPath.AddPoint(qCVec3(1.0f, 2.0f, 3.0f));
    oPath.SetPingPong(true);
    GameSeedsBoth(a_sFolder, "follow-path-1-point", oPath);

    qCGoCptDetect oDetect;
    oDetect.SetTargetPtrName("level:Other"_qs);
    // The two translations differ, 0.25 and 0.375, so that each patch below finds its own
    // component. Both are exact in binary, as the byte search needs.
    oDetect.m_m4Transform.SetRow(3, qCVec3(0.25f, 0.375f, 0.0f));
    GameSeedsBoth(a_sFolder, "detect", oDetect);
    std::string sNaN = SaveBinary(oDetect);
    sNaN = GameSeedsPatchFloat(sNaN, 0.25f, std::nanf(""));
    Write(a_sFolder, "detect-nan-transform.ob", GameSeedsPatchFloat(sNaN, 0.375f, std::nanf("")));
    // "Nobody" is neither "Other" nor a name given to an object in this program, so the fixture's
    // ResolveGo returns null for it.
    oDetect.SetTargetPtrName("level:Nobody"_qs);
    oDetect.m_oExtent.SetCylinder(0.5f, 2.0f);
    GameSeedsBoth(a_sFolder, "detect-unknown-target", oDetect);

    qCGoCptVirtualStick oStick;
    oStick.m_fDeadZone = 0.125f;
    GameSeedsBoth(a_sFolder, "virtual-stick", oStick);
    Write(a_sFolder, "virtual-stick-nan-dead-zone.ob", GameSeedsPatchFloat(SaveBinary(oStick), 0.125f, std::nanf("")));
}

// Does for the fixture condition what GameSeedsCheckAs does for other kinds, down to the same
// message. main uses it for the condition seeds and the older forms cut from them.
void GameSeedsCheck(std::string const& a_sName, std::string const& a_sBytes)
{
    qCGameDataGo oObject;
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), oObject))
        std::fprintf(stderr, "seed %s does not load\n", a_sName.c_str());
}
} // namespace

// The prefab at minors 7, 4, 3, 2 and 1, cut from one text (the game-object
// part from 4, an old level name to 2, a dropped vector at 1 exactly, the
// reference from 3); its state with a null record, with more names than
// states, and with the older container header on its states.
void GameSeedsPrefab(std::string const& a_sFolder)
{
    qCMultiGameObject oPrefab;
    oPrefab.SetGoName("Crate"_qs);
    // The folder name "Levels" serves as a landmark: the row it is saved as marks where the
    // reference part begins when the old forms are sliced below.
    oPrefab.GrabLevelRef() = qCResourceRef("Levels"_qs, "Crate.level.ot"_qs, nullptr);
    oPrefab.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oPrefab.SetInitialRot(qCQuaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    // These three switches are saved as false, false, true, and that run of rows in front of the
    // closing brace is how the end of the reference part is found. Changing one of them means
    // changing that search as well.
    oPrefab.SetLoadOnRegister(false);
    oPrefab.SetAddToLevelOnStart(false);
    oPrefab.m_bIgnoreMerge = true;
    GameSeedsBoth(a_sFolder, "prefab", oPrefab);
    std::string const sText = SaveText(oPrefab);
    // Cuts the saved text into the pieces the older forms are put together from. The 12 is the
    // length of the matched opening, nine characters of "Object=C0", the brace and two line ends,
    // so the body starts at its first row. The landmarks have to appear in the order body, floats,
    // reference, switches, because each length is the difference between two neighbours.
    size_t const uBody = sText.find("Object=C0\n{\n") + 12;
    size_t const uFloats = sText.find("f|=1\nf|=2\nf|=3\n");
    size_t const uRef = sText.find("s|=Levels\n");
    size_t const uBools = sText.find("b|=0\nb|=0\nb|=1\n}");
    std::string const sGo = sText.substr(uBody, uFloats - uBody);
    std::string const sFloats = sText.substr(uFloats, uRef - uFloats);
    std::string const sRef = sText.substr(uRef, uBools - uRef);
    // Each entry lists a body without its closing brace. For example, minor 3 is the floats
    // followed by the reference, while minor 2 puts a level name in front of the floats and has no
    // reference at all.
    struct
    {
        char const* m_szName;
        char const* m_szMinor;
        std::string m_sBody;
    } const aOld[] = {
        {"prefab-minor-4", "(1.4)", sGo + sFloats + sRef},
        {"prefab-minor-3", "(1.3)", sFloats + sRef},
        {"prefab-minor-2", "(1.2)", "s|=crate\n" + sFloats},
        {"prefab-minor-1", "(1.1)", "s|=crate\n" + sFloats + "f|=9\nf|=9\nf|=9\n"},
    };
    for (auto const& r : aOld)
    {
        // The header is everything up to and including the opening brace, with the prefab's
        // version lowered. The body and a new closing brace are added behind it, so the trailing
        // switches of the current form appear in none of these files.
        std::string const sOld = Replace(sText.substr(0, uBody), "[5720](1.7)", std::string("[5720]") + r.m_szMinor)
                               + r.m_sBody + "}\n";
        Write(a_sFolder, std::string(r.m_szName) + ".ot", sOld);
        GameSeedsCheckAs<qCMultiGameObject>(r.m_szName, sOld);
    }

    qCMultiGameObjectState oState;
    oState.m_bAddedToScene = true;
    qCTimerGoState* const pTimer = qCTRegisterClass<qCTimerGoState>::ms_pMetaClass->CreateObjectPtrT<qCTimerGoState>();
    pTimer->m_uRunLoopsLeft = 2;
    // A real record and a null one are added beside two names, so this first state has as many
    // names as records, and its second record is empty.
    oState.m_vpStates.AddParam(pTimer);
    oState.m_vpStates.AddParam(nullptr);
    oState.m_vNames.AddParam("A"_qs);
    oState.m_vNames.AddParam("B"_qs);
    GameSeedsBoth(a_sFolder, "prefab-state", oState);
    qISerializer::_DestroyObject(oState.m_vpStates[1]);
    // Shrinking to one entry drops the null record and keeps the timer state. With the third name
    // added next, one record stands against three names.
    oState.m_vpStates.SetLength(1, false);
    oState.m_vNames.AddParam("C"_qs);
    GameSeedsBoth(a_sFolder, "prefab-state-unequal", oState);
    std::string const sState = SaveText(oState);
    size_t const uEnd = sState.find("\n", sState.find("Vector[0]=")) + 1;
    // Rebuilds the states vector with the older container header: the plain length row becomes a
    // marker value, a class name, two numbers and the length, and an end row follows the first
    // entry. The replacement searches for a length of 1, which fits the states because the names
    // vector holds three by now. This must therefore stay behind the shrinking and the added name
    // above.
    std::string const sLegacy = Replace(sState.substr(0, uEnd) + "u|End=0\n" + sState.substr(uEnd), "u|Vector.Length=1\n",
                                        "u|Vector.Length=2864386321\ns|ClassName=qISerializable\nu|=1\nu|=2\nu|Vector.Length=1\n");
    Write(a_sFolder, "prefab-state-legacy.ot", sLegacy);
    GameSeedsCheckAs<qCMultiGameObjectState>("prefab-state-legacy", sLegacy);
}

// 3D texts: the component alone at minors 3 (font, material, sentence,
// offset) down to 0 (no material, sentence or offset), and text objects
// facing the camera at minor 1 and at minor 0 (one more bool), each also
// holding the component at minor 0.
void WriteTextSeeds(std::string const& a_sFolder)
{
    // Each field that a later step removes gets a recognisable value here, such as the material
    // folder and the 0, 0.5, 0 offset. The text has a line break inside it, so the saver has to
    // write a string that spans two lines.
    qCGoCpt3dText oText;
    oText.m_sText = "Zorb\n3D";
    oText.m_fSize = 2.0f;
    oText.m_cColor = qCColor(1.0f, 0.5f, 0.25f, 1.0f);
    oText.m_rrFont.Set("Fonts"_qs, "Big.fnt"_qs);
    oText.m_rrMaterial.Set("Materials"_qs, "Text.mat.ot"_qs);
    oText.m_oSentence.Set("Texts"_qs, "Notes~LTK.xls"_qs, "Greeting"_qs);
    oText.m_v3Offset = qCVec3(0.0f, 0.5f, 0.0f);
    std::string const sText = SaveText(oText);
    Write(a_sFolder, "text3d-minor-3.ot", sText);
    Write(a_sFolder, "text3d-minor-3.ob", SaveBinary(oText));
    std::string const sOffset = "f|=0\nf|=0.5\nf|=0\n}";
    // The older texts form a chain: minor 2 is cut from the current one, minor 1 from minor 2,
    // minor 0 from minor 1. The closing brace is part of the offset pattern, so the match is tied
    // to the end of the object and not to some other three floats.
    std::string const sMinor2 = Replace(Replace(sText, sOffset, "}"), "(1.3)", "(1.2)");
    // The sentence reaches from its version row to the last closing brace, and dropping that
    // stretch gives minor 1. If the row is not found, the minor 2 text is used as it stands.
    size_t const uSentence = sMinor2.find("u|Version=");
    size_t const uEnd = sMinor2.rfind('}');
    std::string const sMinor1 = uSentence == std::string::npos || uEnd < uSentence
                                    ? sMinor2
                                    : Replace(sMinor2.substr(0, uSentence) + sMinor2.substr(uEnd), "(1.2)", "(1.1)");
    std::string const sMinor0 = Replace(Replace(sMinor1, "s|=Materials\ns|=Text.mat.ot\n", ""), "(1.1)", "(1.0)");
    Write(a_sFolder, "text3d-minor-2.ot", sMinor2);
    Write(a_sFolder, "text3d-minor-1.ot", sMinor1);
    Write(a_sFolder, "text3d-minor-0.ot", sMinor0);
    // All four texts are checked under one label, so a message says that a 3D text failed but not
    // at which minor.
    for (std::string const* p : {&sText, &sMinor2, &sMinor1, &sMinor0})
        GameSeedsCheckAs<qCGoCpt3dText>("text3d", *p);
    Write(a_sFolder, "text3d-short.ot", sText.substr(0, sText.size() * 2 / 3));

    qC3dTextGo* const pGo = qCTRegisterClass<qC3dTextGo>::ms_pMetaClass->CreateObjectPtrT<qC3dTextGo>();
    pGo->SetGoName("Sign"_qs);
    pGo->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    pGo->m_bFaceCamera = true;
    pGo->m_oText.m_sText = "Zorb 3D";
    pGo->m_oText.m_fSize = 0.5f;
    std::string const sGo = SaveText(*pGo);
    Write(a_sFolder, "text3d-object.ot", sGo);
    Write(a_sFolder, "text3d-object.ob", SaveBinary(*pGo));
    // From here on the work is done on the saved text, which is a separate string, so the object
    // can go before the older forms are cut.
    qISerializer::_DestroyObject(pGo);
    // Minor 0: a dropped bool before the facing switch (the object's last row).
    size_t const uLast = sGo.rfind("b|=");
    // The extra row is inserted in front of the last bool row, and the version of the text object,
    // not of the component inside it, is lowered. Without any bool row the text is written
    // unchanged.
    std::string const sGo0 = uLast == std::string::npos
                                 ? sGo
                                 : Replace(sGo.substr(0, uLast) + "b|=0\n" + sGo.substr(uLast), "[105202593](1.1)", "[105202593](1.0)");
    Write(a_sFolder, "text3d-object-minor-0.ot", sGo0);
    GameSeedsCheckAs<qC3dTextGo>("text3d-object-minor-0", sGo0);
    // Here the object stays at its own minor and the component inside it drops to 0. The offset
    // goes first, then the empty material pair; that pair is matched together with the version row
    // behind it, so the empty pair of the font, which has no such row after it, is left alone. The
    // version row is put back because the next search needs it to find the sentence.
    std::string const sGoOldText = Replace(Replace(Replace(sGo, "[105202886](1.3)", "[105202886](1.0)"), "f|=0\nf|=0\nf|=0\n}", "}"), "s|=\ns|=\nu|Version=", "u|Version=");
    size_t const uGoSentence = sGoOldText.find("u|Version=");
    // The first brace after the sentence is wanted, not the last one as for the component alone:
    // the component is nested, and the rows of the object follow its end.
    size_t const uGoEnd = sGoOldText.find('}', uGoSentence == std::string::npos ? 0 : uGoSentence);
    std::string const sGoText0 = uGoSentence == std::string::npos || uGoEnd == std::string::npos
                                     ? sGoOldText
                                     : sGoOldText.substr(0, uGoSentence) + sGoOldText.substr(uGoEnd);
    Write(a_sFolder, "text3d-object-text-minor-0.ot", sGoText0);
    GameSeedsCheckAs<qC3dTextGo>("text3d-object-text-minor-0", sGoText0);
}

// Bone attachments at formats 3 (current file), 0 (a 1.6 file: no format
// number, the old bool) and 1 and 2 (1.7 files); edition notes; geometry
// components at the current minor and with the scale of minor 1.
void WriteBoneAndNoteSeeds(std::string const& a_sFolder)
{
    qCBoneAttachGo* const pAttach = qCTRegisterClass<qCBoneAttachGo>::ms_pMetaClass->CreateObjectPtrT<qCBoneAttachGo>();
    pAttach->SetGoName("Attach"_qs);
    pAttach->m_oBoneAttach.m_pBoneOwner.SetTargetName("scene:Owner"_qs);
    pAttach->m_oBoneAttach.m_sBoneName = "Mid";
    pAttach->m_oBoneAttach.m_pAttached.SetTargetName("scene:Target"_qs);
    pAttach->m_oBoneAttach.m_vWorldOffsetPos = qCVec3(1.0f, 2.0f, 3.0f);
    pAttach->m_bSyncVisibility = true;
    std::string const sAttach = SaveText(*pAttach);
    Write(a_sFolder, "bone-attach.ot", sAttach);
    Write(a_sFolder, "bone-attach.ob", SaveBinary(*pAttach));
    // This is the whole stretch the current format writes last: seven floats, four switches, the
    // world offset 1, 2, 3 and four more floats. The older formats replace it in one piece, with
    // one bool and three floats for format 1, one bool and seven floats for format 2, and a single
    // bool for format 0. The world offset and the switches of the object above must keep matching
    // it.
    std::string const sTail = "f|=0\nf|=0\nf|=0\nf|=0\nf|=0\nf|=0\nf|=1\nb|=1\nb|=1\nb|=1\nb|=1\nf|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\n";
    std::string const sOld = OldTextObjectFile(sAttach, "1.7");
    // The format number is the 3 directly before "i|=2" and the owner's name. The name is part of
    // the pattern so that another row holding 3 is not taken for it.
    Write(a_sFolder, "bone-attach-format-1.ot", Replace(Replace(sOld, "u|=3\ni|=2\ns|=scene:Owner", "u|=1\ni|=2\ns|=scene:Owner"), sTail, "b|=0\nf|=0\nf|=0\nf|=0\n"));
    Write(a_sFolder, "bone-attach-format-2.ot",
          Replace(Replace(sOld, "u|=3\ni|=2\ns|=scene:Owner", "u|=2\ni|=2\ns|=scene:Owner"), sTail, "b|=1\nf|=0\nf|=0\nf|=0\nf|=0\nf|=0\nf|=0\nf|=1\n"));
    Write(a_sFolder, "bone-attach-format-0.ot",
          Replace(Replace(OldTextObjectFile(sAttach, "1.6"), "u|=3\ni|=2\ns|=scene:Owner", "i|=2\ns|=scene:Owner"), sTail, "b|=1\n"));
    qISerializer::_DestroyObject(pAttach);

    qCEditionNoteGo* const pNote = qCTRegisterClass<qCEditionNoteGo>::ms_pMetaClass->CreateObjectPtrT<qCEditionNoteGo>();
    pNote->SetGoName("Note"_qs);
    pNote->m_o3dText.m_sText = "Two\nlines";
    pNote->m_bFaceCamera = true;
    pNote->m_sUrl = "http://example.invalid/";
    Write(a_sFolder, "edition-note.ot", SaveText(*pNote));
    Write(a_sFolder, "edition-note.ob", SaveBinary(*pNote));
    qISerializer::_DestroyObject(pNote);

    qCGoCptGeometryAnim oGeometry;
    oGeometry.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
    // Two material slots, of which the first stays empty and the second is set, so the saved list
    // holds both an empty and a filled reference.
    oGeometry.m_vrrMaterials.SetLength(2, true);
    oGeometry.m_vrrMaterials[1].Set("Materials"_qs, "Red.qmat"_qs);
    std::string const sGeometry = SaveText(oGeometry);
    Write(a_sFolder, "geometry-anim.ot", sGeometry);
    Write(a_sFolder, "geometry-anim.ob", SaveBinary(oGeometry));
    // Only the version number changes while the rows stay as minor 13 wrote them. A reader at an
    // older minor therefore meets rows laid out for another form, and so no load check is made.
    // The forms with matching rows are written by WriteGeometryComponentSeeds.
    for (unsigned int uMinor : {0u, 1u, 4u, 7u, 11u, 12u})
        Write(a_sFolder, "geometry-anim-minor-" + std::to_string(uMinor) + ".ot",
              Replace(sGeometry, "qCGoCptGeometry[3862826](1.13)", "qCGoCptGeometry[3862826](1." + std::to_string(uMinor) + ")"));

    // Animation testers at every minor, the embedded geometry at some minors.
    qCAnimTesterGO* const pTester = qCTRegisterClass<qCAnimTesterGO>::ms_pMetaClass->CreateObjectPtrT<qCAnimTesterGO>();
    pTester->SetGoName("Tester"_qs);
    pTester->m_oGeometry.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
    pTester->m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
    pTester->m_bFrozen = true;
    pTester->m_fFixedTime = 0.5f;
    // Only the first slot of the twist arrays is filled, with a bone name and its angle at the
    // same index; the other slots keep their defaults.
    pTester->m_asTwistBoneNames[0] = "Mid";
    pTester->m_afTwistAngles[0] = 0.5f;
    std::string const sTester = SaveText(*pTester);
    Write(a_sFolder, "anim-tester.ot", sTester);
    Write(a_sFolder, "anim-tester.ob", SaveBinary(*pTester));
    qISerializer::_DestroyObject(pTester);
    for (unsigned int uMinor = 0; uMinor < 7; ++uMinor)
        Write(a_sFolder, "anim-tester-minor-" + std::to_string(uMinor) + ".ot",
              Replace(sTester, "qCAnimTesterGO[85395920](1.7)", "qCAnimTesterGO[85395920](1." + std::to_string(uMinor) + ")"));
    // Lowers the version of the geometry part inside the tester and leaves the tester's own at 7,
    // so the two minors are varied separately and not in every combination.
    for (unsigned int uMinor : {0u, 5u, 12u})
        Write(a_sFolder, "anim-tester-geometry-minor-" + std::to_string(uMinor) + ".ot",
              Replace(sTester, "qCGoCptGeometry[3862826](1.13)", "qCGoCptGeometry[3862826](1." + std::to_string(uMinor) + ")"));
}

// The geometry component at every minor in that minor's own form (scale
// absent, one float, then three; the dropped items of minors 4-5 and 7-10;
// materials from none to four, the counted array of minor 12, the vector),
// minor 12 with counts 0, 16, 17 and 0xFFFFFFFF, a vector count above
// 1,000,000, NaN scale and speed, and references to missing files.
std::string GeometrySeedOld(std::string const& a_sHead, unsigned int a_uMinor, std::string const& a_sMaterials)
{
    // Puts together the rows one minor reads, in reading order. Rows carry no field names, so a
    // row added at the wrong place would shift all those after it. Minor 5, for instance, gets the
    // reference, one scale float, the flags with the pass name, the two speeds, the dropped items
    // and the materials. Minor 9 gets three scale floats, no dropped items, and after the
    // materials the rows 1, 0 and 1.
    std::string s = Replace(a_sHead, "qCGoCptGeometry[3862826](1.13)", "qCGoCptGeometry[3862826](1." + std::to_string(a_uMinor) + ")");
    s += "s|=Models\ns|=Missing.qgeo\n";
    if (a_uMinor >= 8)
        s += "f|=2\nf|=3\nf|=4\n";
    else if (a_uMinor >= 1)
        s += "f|=2\n";
    if (a_uMinor >= 2)
        s += "b|=0\nb|=1\nb|=1\ns|=Glow\n";
    if (a_uMinor >= 3)
        s += "f|=0.5\nf|=-1\n";
    if (a_uMinor == 4 || a_uMinor == 5)
        s += "i|=2\ns|=scene:Crate\ns|=dropped\n";
    // The caller supplies the materials because their form depends on the minor more than any
    // other part: absent, a fixed number of pairs, a counted array or a vector.
    s += a_sMaterials;
    if (a_uMinor >= 7 && a_uMinor <= 10)
        s += "b|=1\n";
    if (a_uMinor >= 8)
        s += "b|=0\n";
    if (a_uMinor >= 9)
        s += "b|=1\n";
    if (a_uMinor >= 10)
        s += "b|=0\n";
    return s + "}\n";
}

std::string GeometrySeedRefs(unsigned int a_uCount)
{
    // Even positions get a folder and a numbered file name, odd ones an empty pair. A count of 3
    // gives Missing0, an empty reference and Missing2, so the lists mix both kinds as soon as they
    // hold two entries.
    std::string s;
    for (unsigned int u = 0; u < a_uCount; ++u)
        s += u % 2 ? "s|=\ns|=\n" : "s|=Mats\ns|=Missing" + std::to_string(u) + ".mat.ot\n";
    return s;
}

void WriteGeometryComponentSeeds(std::string const& a_sFolder)
{
    qCGoCptGeometry oEmpty;
    oEmpty.m_rrGeometry.Set("Models"_qs, "Missing.qgeo"_qs);
    std::string const sSaved = SaveText(oEmpty);
    // The real saver provides the head, up to the row of the model folder; the rest is written by
    // hand. The folder name set above must stay "Models", because that row is where the text is
    // split.
    std::string const sHead = sSaved.substr(0, sSaved.find("s|=Models\n"));
    for (unsigned int uMinor = 0; uMinor <= 13; ++uMinor)
    {
        // Stays empty for minors 0 to 4, which have no materials. Minor 5 has one reference,
        // minors 6 to 11 have four without a count, and from 12 on a count stands in front of
        // three.
        std::string sMaterials;
        if (uMinor == 5)
            sMaterials = GeometrySeedRefs(1);
        else if (uMinor >= 6 && uMinor <= 11)
            sMaterials = GeometrySeedRefs(4);
        else if (uMinor == 12)
            sMaterials = "u|=3\n" + GeometrySeedRefs(3);
        else if (uMinor == 13)
            sMaterials = "// typeof(_qCVector)\nu|Vector.Length=3\n" + GeometrySeedRefs(3);
        std::string const sName = "geometry-minor-" + std::to_string(uMinor);
        std::string const s = GeometrySeedOld(sHead, uMinor, sMaterials);
        Write(a_sFolder, sName + ".ot", s);
        GameSeedsCheckAs<qCGoCptGeometry>(sName, s);
    }
    // 16 and 17 sit on either side of a list of sixteen, and 0 gives a count with nothing behind
    // it. For 0xFFFFFFFF the number of references written is held at 17, so the count promises far
    // more than the text has, and that one is not load-checked.
    for (unsigned int uCount : {0u, 16u, 17u, 0xFFFFFFFFu})
    {
        std::string const sName = "geometry-minor-12-count-" + std::to_string(uCount);
        std::string const s = GeometrySeedOld(sHead, 12, "u|=" + std::to_string(uCount) + "\n" + GeometrySeedRefs(uCount > 17 ? 17 : uCount));
        Write(a_sFolder, sName + ".ot", s);
        if (uCount <= 17)
            GameSeedsCheckAs<qCGoCptGeometry>(sName, s);
    }
    Write(a_sFolder, "geometry-vector-count.ot",
          GeometrySeedOld(sHead, 13, "// typeof(_qCVector)\nu|Vector.Length=1000001\n" + GeometrySeedRefs(3)));

    // Numbers that are none: binary as saved, text written in by hand (the
    // text saver refuses them).
    qCGoCptGeometry oNaN;
    oNaN.m_rrGeometry.Set("Models"_qs, "Missing.qgeo"_qs);
    oNaN.m_vScale = qCVec3(std::nanf(""), 1.0f, -0.0f);
    oNaN.m_vSlidingUvSpeed = qCVec2(std::nanf(""), INFINITY);
    oNaN.m_sRenderPassName = "Missing pass";
    // With 17 slots the last index is 16, so the two names set here mark the first and the very
    // last entry, with empty references between them.
    oNaN.m_vrrMaterials.SetLength(17, true);
    oNaN.m_vrrMaterials[0].Set("Mats"_qs, "Missing.mat.ot"_qs);
    oNaN.m_vrrMaterials[16].Set("Mats"_qs, "Beyond.mat.ot"_qs);
    Write(a_sFolder, "geometry-nan.ob", SaveBinary(oNaN));
    // Starts from the hand-made form of minor 13 and swaps known rows: the scale 2, 3, 4 becomes
    // nan, 1, -0, and the speeds 0.5, -1 become nan, inf. The patterns must repeat exactly what
    // GeometrySeedOld writes.
    Write(a_sFolder, "geometry-nan.ot",
          Replace(Replace(GeometrySeedOld(sHead, 13, "// typeof(_qCVector)\nu|Vector.Length=1\n" + GeometrySeedRefs(1)),
                          "f|=2\nf|=3\nf|=4\n", "f|=nan\nf|=1\nf|=-0\n"),
                  "f|=0.5\nf|=-1\n", "f|=nan\nf|=inf\n"));
}

// The input test object at minors 1 and 0 (no display-on-play-only flag),
// with a delegate call on its second button's signal.
void WriteServiceTestSeeds(std::string const& a_sFolder)
{
    qCInputTestGo oInput;
    oInput.SetGoName("Input"_qs);
    oInput.m_bDrawLabels = true;
    oInput.m_bDisplayOnPlayOnly = true;
    GameSeedsDelegateCall(oInput.m_oButton1Signal, "level:Input", 8243);
    GameSeedsBoth(a_sFolder, "input-test", oInput);
    std::string sMinor0 = Replace(SaveText(oInput), "qCInputTestGo[9954](1.1)", "qCInputTestGo[9954](1.0)");
    // The play-only switch set above is the last row, so it is found together with the closing
    // brace. Erasing five characters takes the row and leaves the brace.
    sMinor0.erase(sMinor0.rfind("b|=1\n}"), 5);
    Write(a_sFolder, "input-test-minor-0.ot", sMinor0);
    GameSeedsCheckAs<qCInputTestGo>("input-test-minor-0", sMinor0);
}

// The geometry-intersection test at both minors (and with a radius that is no
// number), the frustum test, one with a flat rectangle and one with the eye on it.
void GameSeedsGeometryTests(std::string const& a_sFolder)
{
    qCGeomtryIntersectTestGo oGeometry;
    oGeometry.SetGoName("Shapes"_qs);
    oGeometry.m_oSphere2.m_v3Center = qCVec3(1.0f, 0.0f, 0.5f);
    // The two sphere switches are true and the one between them keeps its default, which gives the
    // rows 1, 0, 1. The minor 0 form is made by taking out the middle 0, so all three values
    // matter to that pattern.
    oGeometry.m_bDisplayBoundingSphere1 = true;
    oGeometry.m_bDisplayBoundingSphere2 = true;
    GameSeedsBoth(a_sFolder, "test-geometry", oGeometry);
    std::string const sGeometry = SaveText(oGeometry);
    std::string const sMinor0 = Replace(Replace(sGeometry, "qCGeomtryIntersectTestGo[941](1.1)", "qCGeomtryIntersectTestGo[941](1.0)"),
                                        "b|=1\nb|=0\nb|=1\n", "b|=1\nb|=1\n");
    Write(a_sFolder, "test-geometry-minor-0.ot", sMinor0);
    GameSeedsCheckAs<qCGeomtryIntersectTestGo>("test-geometry-minor-0", sMinor0);
    oGeometry.m_oSphere2.SetRadius(std::nanf(""));
    // This is the float nearest to pi/2 and lies slightly above it, so the cone opens to a flat
    // half-space and its tangent is no longer a usable number.
    oGeometry.m_oCone1.m_fHalfAngle = 1.5707964f;
    // Binary only: the text form has no spelling of NaN that reads back.
    std::string const sNan = SaveBinary(oGeometry);
    Write(a_sFolder, "test-geometry-nan-radius.ob", sNan);
    // Unlike most NaN seeds this one is loaded back, which shows that the binary form accepts a
    // radius that is no number.
    GameSeedsCheckAs<qCGeomtryIntersectTestGo>("test-geometry-nan-radius", sNan);

    qCFrustumTestGo oFrustum;
    oFrustum.SetGoName("Frustum"_qs);
    oFrustum.m_v3EyePos = qCVec3(0.0f, 0.0f, 4.0f);
    oFrustum.m_qQuadRot.SetFromEuler(qCVec3(0.1f, 0.7f, -0.3f));
    GameSeedsBoth(a_sFolder, "test-frustum", oFrustum);
    oFrustum.m_v2QuadSize = qCVec2(0.0f, 0.0f);
    GameSeedsBoth(a_sFolder, "test-frustum-flat", oFrustum);
    // The size is put back first, because the flat case above set it to zero on the same object;
    // otherwise the eye would lie beside a rectangle without area.
    oFrustum.m_v2QuadSize = qCVec2(1.0f, 1.0f);
    oFrustum.m_qQuadRot = qCQuaternion::Identity;
    oFrustum.m_v3EyePos = qCVec3(-1.0f, 0.0f, 0.0f);    // on the rectangle's edge
    GameSeedsBoth(a_sFolder, "test-frustum-eye-on-edge", oFrustum);
}

// The avoidance scene object at minors 0-3, the agent at 3-5, the stand-alone
// test at 0-2 (and with a count of 2^32 - 1), the finder (count 2^32 - 1, each
// query kind) and the steering test.
void GameSeedsAvoidanceTests(std::string const& a_sFolder)
{
    qCRVOTestSceneGo oScene;
    // The values all differ, so a single row can be picked out of the text by its number: 2 and 7
    // start the agent part, and 6 is the field that the older minors lack.
    oScene.m_fRadius = 2.0f;
    oScene.m_fVelocityMax = 7.0f;
    oScene.m_fMinSteeringToMove = 4.0f;
    oScene.m_fMinSpeedToMove = 6.0f;
    oScene.m_fMaxSteeringToStop = 0.25f;
    oScene.m_fMaxSpeedToStop = 0.5f;
    GameSeedsBoth(a_sFolder, "test-rvo-scene", oScene);
    std::string const sScene = SaveText(oScene);
    // Changes the version number only, and both numbers have one digit, so positions found in the
    // current text are still right in the text it returns. The minor 0 form depends on that.
    auto const SceneMinor = [&](unsigned int a_uMinor) {
        return Replace(sScene, "qCRVOTestSceneGo[213634110](1.3)", "qCRVOTestSceneGo[213634110](1." + std::to_string(a_uMinor) + ")");
    };
    std::string const sScene2 = Replace(SceneMinor(2), "f|=6\n", "");
    std::string sScene1 = sScene2;
    // Finds the radius and speed rows that are followed directly by a record. The erase below ends
    // at the first closing brace after them, which takes in the record as a whole because no other
    // record lies inside it.
    size_t const uAgent = sScene1.find("f|=2\nf|=7\n=C");
    sScene1.erase(uAgent, sScene1.find("}\n", uAgent) + 2 - uAgent);   // radius, speed and the steering record
    sScene1 = Replace(sScene1, "(1.2)", "(1.1)");
    // The cut position is looked up in the current text but applied to the minor 0 text. This
    // works because the version swap keeps the length; everything from the radius on is dropped
    // and a closing brace is added.
    std::string const sScene0 = SceneMinor(0).substr(0, sScene.find("f|=2\nf|=7\n")) + "}\n";
    struct
    {
        char const* m_szName;
        // Holds references, not copies: the three strings are declared before the table and
        // outlive it.
        std::string const& m_rsText;
    } const aScenes[] = {{"test-rvo-scene-minor-2", sScene2}, {"test-rvo-scene-minor-1", sScene1}, {"test-rvo-scene-minor-0", sScene0}};
    for (auto const& r : aScenes)
    {
        Write(a_sFolder, std::string(r.m_szName) + ".ot", r.m_rsText);
        GameSeedsCheckAs<qCRVOTestSceneGo>(r.m_szName, r.m_rsText);
    }

    qCRVOTestAgentGo oAgent;
    oAgent.m_v3Target = qCVec3(5.0f, 6.0f, 7.0f);
    GameSeedsBoth(a_sFolder, "test-rvo-agent", oAgent);
    // Minors 3 and 4 hold a steering record and two floats before the target, minor 3 three floats after it.
    std::string const sAgent = Replace(Replace(SaveText(oAgent), "*Classes=8\n", "*Classes=9\n"),
                                       "*Class7=qISerializable[1941868](1.0)\n",
                                       "*Class7=qISerializable[1941868](1.0)\n*Class8=qCSteeringDef[205164457](1.0)<[1941868]\n");
    // The record is written as class C8, the index of the steering class row added to the class
    // table above, whose count was raised from 8 to 9 for it. If the agent's file ever lists
    // another number of classes, the count, the new row and this index have to move together.
    std::string const sDropped = "=C8\n{\nb|=1\nf|=1\nf|=2\nf|=3\nf|=4\n}\nf|=8\nf|=9\n";
    for (unsigned int uMinor : {3u, 4u})
    {
        std::string sOld = Replace(sAgent, "qCRVOTestAgentGo[213634106](1.5)", "qCRVOTestAgentGo[213634106](1." + std::to_string(uMinor) + ")");
        // The target 5, 6, 7 serves as the anchor: the dropped record and two floats go in front
        // of it and, for minor 3 alone, three more floats behind it.
        sOld = Replace(sOld, "f|=5\nf|=6\nf|=7\n", sDropped + "f|=5\nf|=6\nf|=7\n" + (uMinor == 3 ? "f|=1\nf|=1\nf|=1\n" : ""));
        std::string const sName = "test-rvo-agent-minor-" + std::to_string(uMinor);
        Write(a_sFolder, sName + ".ot", sOld);
        GameSeedsCheckAs<qCRVOTestAgentGo>(sName, sOld);
    }

    qCRVOTestGo oTest;
    // The speeds 6, 3 and 2 are saved in that order as the last rows. Minor 1 keeps the first two
    // and minor 0 none of them, so the table below depends on these very numbers.
    oTest.m_uGpnCount = 4;
    oTest.m_fTestMaxSpeed = 6.0f;
    oTest.m_fTestTargetSpeed = 3.0f;
    oTest.m_fTestCurSpeed = 2.0f;
    GameSeedsBoth(a_sFolder, "test-rvo-test", oTest);
    std::string const sTest = SaveText(oTest);
    struct
    {
        unsigned int m_uMinor;
        char const* m_szTail;
    } const aTests[] = {{1, "f|=6\nf|=3\n}"}, {0, "}"}};
    for (auto const& r : aTests)
    {
        std::string const sMinor = std::to_string(r.m_uMinor);
        std::string const sOld = Replace(Replace(sTest, "qCRVOTestGo[213439129](1.2)", "qCRVOTestGo[213439129](1." + sMinor + ")"),
                                         "f|=6\nf|=3\nf|=2\n}", r.m_szTail);
        Write(a_sFolder, "test-rvo-test-minor-" + sMinor + ".ot", sOld);
        GameSeedsCheckAs<qCRVOTestGo>("test-rvo-test-minor-" + sMinor, sOld);
    }
    // Set after the older forms are cut, so those keep the small count of 4. The large count is
    // saved from a live object, in both forms, and is not patched into the text.
    oTest.m_uGpnCount = 0xFFFFFFFFu;
    GameSeedsBoth(a_sFolder, "test-rvo-test-count-max", oTest);

    qCGpnTestGo oFinder;
    oFinder.m_uGpnCount = 0xFFFFFFFFu;
    oFinder.m_iGpnTestId = qSGpnTestId::GpnInCone;
    GameSeedsBoth(a_sFolder, "test-gpn-finder-count-max", oFinder);
    oFinder.m_uGpnCount = 20;
    for (int iKind : {qSGpnTestId::GpnAround, qSGpnTestId::GpnInLine, qSGpnTestId::GpnInOBox})
    {
        // The label of the query kind becomes part of the file name, so renaming a label also
        // renames its seed. The cone kind was already saved above with the largest count.
        oFinder.m_iGpnTestId = iKind;
        GameSeedsBoth(a_sFolder, std::string("test-gpn-finder-") + qSGpnTestId::GetLabel(iKind), oFinder);
    }
    qCSteeringTestGo oSteering;
    oSteering.SetInitialRot(qCQuaternion(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    GameSeedsBoth(a_sFolder, "test-steering", oSteering);
}

// The sound kinds: the description; the sound component at every minor (the
// inline fields of minors 0 to 8, cut short once); the delayed sound at
// minors 0 and 1; the music component; the basic sound object at minors 0 to
// 2 and the music object at 0 and 1; the sound call, the spatialized event
// call and its receiver.
void GameSeedsSounds(std::string const& a_sFolder)
{
    qCSoundDesc oDesc;
    oDesc.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    oDesc.m_oFade = qCSoundFade{0.5f, 2.0f};
    oDesc.m_bCanLoop = true;
    GameSeedsBoth(a_sFolder, "sound-desc", oDesc);

    qCGoCptSound oCpt;
    oCpt.m_oSound.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    GameSeedsBoth(a_sFolder, "sound-cpt-minor-9", oCpt);
    std::string const sCpt = SaveText(oCpt);
    // The nested sound description runs from this record opening to the first closing brace after
    // it. Older minors had no such record, so the loop cuts out this stretch and writes the fields
    // in its place.
    size_t const uBegin = sCpt.find("=C5\n{\n");
    size_t const uEnd = sCpt.find("}\n", uBegin) + 2;
    // The inline fields each minor reads, in order.
    char const* const aszFields[9] = {
        "", "f|=0.5\nf|=0.75\n", "f|=0.5\nf|=0.75\nb|=1\n", "f|=0.5\nf|=0.75\nf|=2\nf|=9\nb|=1\n",
        "f|=0.5\nf|=0.75\nf|=2\nf|=9\nf|=1.5\nf|=0.2\nb|=0\n",
        "f|=0.5\nf|=0.75\nf|=2\nf|=9\nf|=1.5\nf|=0.2\nb|=0\nf|=0.5\nf|=3\n",
        "f|=0.5\nf|=0.75\nf|=2\nf|=9\nf|=1.5\nf|=0.2\nf|=0.5\nf|=3\n",
        "f|=0.5\nf|=0.75\nf|=2\nf|=9\nf|=1.5\nf|=0.2\nf|=0.5\nf|=3\nb|=1\n",
        "f|=0.5\nf|=0.75\nf|=2\nf|=9\nf|=1.5\nf|=0.2\nf|=0.5\nf|=3\nb|=1\nb|=1\n"};
    // The index into the table is the minor. Each text is the part before the record, the sound's
    // two reference rows, the fields of that minor and whatever followed the record. Minor 3, for
    // example, gets 0.5, 0.75, 2, 9 and a true switch, and minor 4 puts two more floats before a
    // false one.
    for (unsigned int u = 0; u < 9; ++u)
    {
        std::string const sOld = Replace(sCpt.substr(0, uBegin), "qCGoCptSound[3842226](1.9)",
                                         "qCGoCptSound[3842226](1." + std::to_string(u) + ")") +
                                 "s|=snd\ns|=ui/a.wav\n" + aszFields[u] + sCpt.substr(uEnd);
        Write(a_sFolder, "sound-cpt-minor-" + std::to_string(u) + ".ot", sOld);
        GameSeedsCheckAs<qCGoCptSound>("sound-cpt-minor-" + std::to_string(u), sOld);
        // Minor 3 is also written without its true switch. Its reader then comes to the end of the
        // inline fields one row early, in the middle of an object whose header is complete.
        if (u == 3)
            Write(a_sFolder, "sound-cpt-minor-3-short.ot", Replace(sOld, "b|=1\n", ""));
    }

    qCGoCptSoundDelay oDelay;
    oDelay.m_fDelay = 0.5f;
    // The name is saved as the row "s|=Boom", and taking that row out is what makes minor 0, so
    // the two strings must stay the same.
    oDelay.m_sUiName = "Boom";
    GameSeedsBoth(a_sFolder, "sound-delay-minor-1", oDelay);
    Write(a_sFolder, "sound-delay-minor-0.ot",
          Replace(Replace(SaveText(oDelay), "[96756479](1.1)", "[96756479](1.0)"), "s|=Boom\n", ""));

    qCGoCptMusic oMusic;
    oMusic.m_rrMusic.Set("mus"_qs, "a.ogg"_qs);
    GameSeedsBoth(a_sFolder, "music-cpt", oMusic);

    qCBasicSoundGo oSound;
    oSound.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    // Play-on-start is true so that the last two switches read 1 and 0. That pair is ten
    // characters long and is removed for minor 1; minor 0 then differs from minor 1 in its version
    // number alone.
    oSound.m_bPlayOnStart = true;
    GameSeedsBoth(a_sFolder, "basic-sound-minor-2", oSound);
    std::string const sSound = SaveText(oSound);
    std::string sSound1 = Replace(sSound, "[43622535](1.2)", "[43622535](1.1)");
    sSound1.erase(sSound1.rfind("b|=1\nb|=0\n"), 10);
    Write(a_sFolder, "basic-sound-minor-1.ot", sSound1);
    Write(a_sFolder, "basic-sound-minor-0.ot", Replace(sSound1, "[43622535](1.1)", "[43622535](1.0)"));

    qCBasicMusicGo oMusicGo;
    oMusicGo.SetInitialPos(qCVec3(0.0f, 1.0f, 0.0f));
    GameSeedsBoth(a_sFolder, "basic-music-minor-1", oMusicGo);
    Write(a_sFolder, "basic-music-minor-0.ot", Replace(SaveText(oMusicGo), "[43623200](1.1)", "[43623200](1.0)"));

    qCSoundCall oCall;
    oCall.m_oSound.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    GameSeedsBoth(a_sFolder, "sound-call", oCall);
    qCSpatiatializedEventGameCall oEvent;
    // The same message is used as the filter of the receiver below, so the call and the receiver
    // in these two files name one event.
    oEvent.m_sMessage = "Open";
    oEvent.m_fRadius = 3.0f;
    oEvent.m_pForcePosition.SetTargetName("level:Door"_qs);
    GameSeedsBoth(a_sFolder, "spatialized-event-call", oEvent);
    qCSpatiatializedEventReceiverGo oReceiver;
    oReceiver.m_sMessageFilter = "Open";
    oReceiver.SetInitialPos(qCVec3(1.0f, 0.0f, 0.0f));
    GameSeedsBoth(a_sFolder, "spatialized-receiver", oReceiver);
}

// The anim track (minors 0 and 1 share one form), the geometry animated
// component at its minors 0 and 1 and under its old name with its own and
// the animatic component's class ids, the blob shadow and the solid object
// with their geometry part at every minor, not-a-number scales, speeds and
// places, missing files, and each cut short.
void WriteAnimShadowSolidSeeds(std::string const& a_sFolder)
{
    std::string const sGeometryClass = "qCGoCptGeometry[3862826](1.13)";
    // Writes the text once for each minor of the embedded geometry and changes that class's
    // version alone. Minor 13 is the current one, so its file repeats the text as it was given.
    // The rows are never rearranged, and none of these files is load-checked.
    auto const fEveryGeometryMinor = [&](std::string const& a_sName, std::string const& a_sText)
    {
        for (unsigned int uMinor = 0; uMinor <= 13; ++uMinor)
            Write(a_sFolder, a_sName + "-geometry-minor-" + std::to_string(uMinor) + ".ot",
                  Replace(a_sText, sGeometryClass, "qCGoCptGeometry[3862826](1." + std::to_string(uMinor) + ")"));
    };
    // The text loses its last third and the binary just five bytes, so one form ends in the middle
    // of its fields and the other right at the end.
    auto const fCut = [&](std::string const& a_sName, std::string const& a_sText, std::string const& a_sBinary)
    {
        Write(a_sFolder, a_sName + "-short.ot", a_sText.substr(0, a_sText.size() * 2 / 3));
        Write(a_sFolder, a_sName + "-short.ob", a_sBinary.substr(0, a_sBinary.size() - 5));
    };

    qCGoCptAnimTrack oTrack;
    oTrack.m_rrAnimation.Set("Anims"_qs, "Path.qanm"_qs);
    GameSeedsBoth(a_sFolder, "anim-track", oTrack);
    std::string const sTrack = SaveText(oTrack);
    Write(a_sFolder, "anim-track-minor-0.ot", Replace(sTrack, "qCGoCptAnimTrack[5159821](1.1)", "qCGoCptAnimTrack[5159821](1.0)"));
    Write(a_sFolder, "anim-track-missing.ot", Replace(sTrack, "Path.qanm", "Missing.qanm"));
    fCut("anim-track", sTrack, SaveBinary(oTrack));

    qCGoCptGeometryAnim oAnim;
    oAnim.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
    oAnim.m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
    // The flag is saved as the last row of the component, and taking out that row together with
    // the closing brace match gives its own minor 0. The flag has to stay true for the pattern to
    // fit.
    oAnim.m_bFlag = true;
    GameSeedsBoth(a_sFolder, "geometry-anim-flag", oAnim);
    std::string const sAnim = SaveText(oAnim);
    // The component's own version and the version of its geometry base are separate entries in the
    // class table. This string is for the first; the helper above lowers the second.
    std::string const sAnimClass = "qCGoCptGeometryAnim[5159192](1.1)";
    Write(a_sFolder, "geometry-anim-own-minor-0.ot",
          Replace(Replace(sAnim, sAnimClass, "qCGoCptGeometryAnim[5159192](1.0)"), "b|=1\n}", "}"));
    Write(a_sFolder, "geometry-anim-old-name.ot", Replace(sAnim, sAnimClass, "qCGoCptGeometryAnm[5159192](1.1)"));
    Write(a_sFolder, "geometry-anim-old-name-animatic-id.ot", Replace(sAnim, sAnimClass, "qCGoCptGeometryAnm[9192](1.1)"));
    Write(a_sFolder, "geometry-anim-missing.ot", Replace(Replace(sAnim, "Strip.qgeo", "Missing.qgeo"), "Bend.qanm", "Missing.qanm"));
    fEveryGeometryMinor("geometry-anim", sAnim);
    fCut("geometry-anim-flag", sAnim, SaveBinary(oAnim));

    qCGoCptShadow oShadow;
    oShadow.m_rrGeometry.Set("Models"_qs, "Blob.qgeo"_qs);
    oShadow.m_vrrMaterials.SetLength(1, true);
    oShadow.m_vrrMaterials[0].Set("Materials"_qs, "Blob.qmat"_qs);
    GameSeedsBoth(a_sFolder, "shadow", oShadow);
    std::string const sShadow = SaveText(oShadow);
    fEveryGeometryMinor("shadow", sShadow);
    fCut("shadow", sShadow, SaveBinary(oShadow));
    Write(a_sFolder, "shadow-missing.ot", Replace(sShadow, "Blob.qgeo", "Missing.qgeo"));
    // The object is changed only after its text forms have been taken, so the minor and cut-short
    // seeds above keep finite values. NaN goes into the binary form alone.
    oShadow.m_vScale = qCVec3(std::nanf(""), 1.0f, std::nanf(""));
    oShadow.m_vSlidingUvSpeed = qCVec2(std::nanf(""), 0.5f);
    Write(a_sFolder, "shadow-nan.ob", SaveBinary(oShadow));

    qCPosRotSolidGO* const pSolid = qCTRegisterClass<qCPosRotSolidGO>::ms_pMetaClass->CreateObjectPtrT<qCPosRotSolidGO>();
    pSolid->SetGoName("Solid"_qs);
    pSolid->SetInitialPos(qCVec3(1.0f, 0.0f, -2.0f));
    pSolid->GrabMesh().m_rrGeometry.Set("Models"_qs, "Rock.qgeo"_qs);
    pSolid->GrabMesh().m_vSlidingUvSpeed = qCVec2(0.25f, 0.0f);
    GameSeedsBoth(a_sFolder, "solid", *pSolid);
    std::string const sSolid = SaveText(*pSolid);
    fEveryGeometryMinor("solid", sSolid);
    fCut("solid", sSolid, SaveBinary(*pSolid));
    Write(a_sFolder, "solid-missing.ot", Replace(sSolid, "Rock.qgeo", "Missing.qgeo"));
    pSolid->SetInitialPos(qCVec3(std::nanf(""), 0.0f, std::nanf("")));
    pSolid->GrabMesh().m_vScale = qCVec3(std::nanf(""), std::nanf(""), std::nanf(""));
    pSolid->GrabMesh().m_vSlidingUvSpeed = qCVec2(std::nanf(""), std::nanf(""));
    Write(a_sFolder, "solid-nan.ob", SaveBinary(*pSolid));
    // The saved strings are copies, but the object is read right up to the last binary save, so it
    // is destroyed only here.
    qISerializer::_DestroyObject(pSolid);
}

// The static and animated meshes and their states, at every minor: the mesh's
// older fields inserted after its initial rotation, the embedded geometry at
// minors 0 to 13 inside meshes of minors 9 to 12, scales and speeds that are
// no number, references to files that do not exist; the lightmap object.
namespace
{
// Turns the saved text of a static mesh into the form of an older minor, working from the rows up
// to the initial rotation and from the embedded geometry record. Minor 3 gets the first three old
// fields and nothing more; minor 9 gets all seven, one switch and the geometry record; minor 11
// gets no old fields but the switch, the record and two more switches. When the expected rows are
// missing it prints a message and returns the text unchanged.
std::string GameSeedsMeshMinor(std::string const& a_sText, unsigned int a_uMinor)
{
    // Two empty reference rows, the position 1, 2, 3 and a rotation of 0, 0, 0, 1. The mesh passed
    // in has to be placed at exactly that position and left unrotated, as GameSeedsMeshes does.
    std::string const sRotation = "s|=\ns|=\nf|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\n";
    size_t const uAfter = a_sText.find(sRotation) + sRotation.size();
    size_t const uCptStart = a_sText.find("=C", uAfter);
    size_t const uCptEnd = a_sText.find("}\n", uCptStart) + 2;
    if (a_sText.find(sRotation) == std::string::npos || uCptStart == std::string::npos)
    {
        std::fprintf(stderr, "static mesh text not as expected\n");
        return a_sText;
    }
    std::string s = Replace(a_sText.substr(0, uAfter), "qCStaticMeshGO[5722](1.12)", "qCStaticMeshGO[5722](1." + std::to_string(a_uMinor) + ")");
    // Fills the empty reference with a model file, so that the older form names its geometry in
    // the mesh's own rows and not in the component.
    s = Replace(s, sRotation, "s|=Models\ns|=Missing.qgeo\nf|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\n");
    if (a_uMinor <= 10)
    {
        // Entry 0 holds what minor 1 added, entry 1 what minor 2 added, and so on to minor 7. The
        // loop below adds them up, so a mesh of minor 5 carries the first five. From minor 11 on
        // none of them is written.
        char const* const aszOld[] = {"f|=2\nf|=nan\nf|=2\n", "b|=1\n", "s|=Anims\ns|=Missing.qanm\n", "s|=\ns|=\n",
                                      "f|=nan\nf|=0.5\n", "s|=NoSuchPass\n", "b|=0\n"};
        for (unsigned int u = 1; u <= 7 && u <= a_uMinor; ++u)
            s += aszOld[u - 1];
    }
    if (a_uMinor >= 8)
        s += "b|=1\n";
    if (a_uMinor >= 9)
        s += a_sText.substr(uCptStart, uCptEnd - uCptStart);
    if (a_uMinor >= 10)
        s += "b|=1\nb|=0\n";
    if (a_uMinor >= 12)
        s += "u|=2\n";
    return s + "}\n";
}
}   // namespace

void GameSeedsMeshes(std::string const& a_sFolder)
{
    qCAnimatedMeshGo* const pAnimated = qCTRegisterClass<qCAnimatedMeshGo>::ms_pMetaClass->CreateObjectPtrT<qCAnimatedMeshGo>();
    pAnimated->SetGoName("Figure"_qs);
    pAnimated->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    pAnimated->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
    pAnimated->Ui_GetGeoCpt().m_vSlidingUvSpeed = qCVec2(0.5f, 0.0f);
    pAnimated->m_rrAnim.Set("Anims"_qs, "Bend.qanm"_qs);
    pAnimated->m_bPlayOnStart = true;
    GameSeedsBoth(a_sFolder, "animated-mesh", *pAnimated);
    // The finite object has been saved in both forms by now. From here it carries a speed that is
    // no number and names a missing animation, and is saved once more.
    pAnimated->m_fSpeed = std::nanf("");
    pAnimated->m_rrAnim.Set("Anims"_qs, "Missing.qanm"_qs);
    Write(a_sFolder, "animated-mesh-nan-speed.ob", SaveBinary(*pAnimated));   // the text saver refuses NaN
    qISerializer::_DestroyObject(pAnimated);

    qCStaticMeshGO* const pMesh = qCTRegisterClass<qCStaticMeshGO>::ms_pMetaClass->CreateObjectPtrT<qCStaticMeshGO>();
    pMesh->SetGoName("Rock"_qs);
    pMesh->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    // This reference points into the mesh, so it can be used just until the mesh is destroyed. The
    // scale and speed changes further down go through it.
    qCGoCptGeometry& roCpt = pMesh->Ui_GetGeoCpt();
    roCpt.m_rrGeometry.Set("Models"_qs, "Rock.qgeo"_qs);
    roCpt.m_vSlidingUvSpeed = qCVec2(0.25f, 0.0f);
    roCpt.m_vrrMaterials.SetLength(2, true);
    roCpt.m_vrrMaterials[1].Set("Materials"_qs, "Missing.qmat"_qs);
    pMesh->m_bSaveRuntimePosition = true;
    GameSeedsBoth(a_sFolder, "static-mesh", *pMesh);
    std::string const sMesh = SaveText(*pMesh);
    for (unsigned int uMinor = 0; uMinor < 12; ++uMinor)
        Write(a_sFolder, "static-mesh-minor-" + std::to_string(uMinor) + ".ot", GameSeedsMeshMinor(sMesh, uMinor));
    // Crosses four mesh minors with fourteen geometry minors, 56 files in all. It starts at mesh
    // minor 9 because the older meshes hold no embedded geometry whose version could be changed.
    for (unsigned int uMesh = 9; uMesh <= 12; ++uMesh)
        for (unsigned int uCpt = 0; uCpt <= 13; ++uCpt)
            Write(a_sFolder, "static-mesh-minor-" + std::to_string(uMesh) + "-geometry-" + std::to_string(uCpt) + ".ot",
                  Replace(GameSeedsMeshMinor(sMesh, uMesh), "qCGoCptGeometry[3862826](1.13)",
                          "qCGoCptGeometry[3862826](1." + std::to_string(uCpt) + ")"));
    roCpt.m_vScale = qCVec3(std::nanf(""), 1.0f, 1.0f);
    roCpt.m_vSlidingUvSpeed = qCVec2(std::nanf(""), 1.0f);
    roCpt.m_rrGeometry.Set("Models"_qs, "Missing.qgeo"_qs);
    Write(a_sFolder, "static-mesh-nan.ob", SaveBinary(*pMesh));
    qISerializer::_DestroyObject(pMesh);

    qCAnimatedMeshGoState oState;
    oState.m_bSelfIllumActivated = qCTriBool(true);
    oState.m_bSaveRuntimePosition = true;
    oState.m_v3RuntimePosition = qCVec3(std::nanf(""), 0.0f, 0.0f);
    oState.m_rrAnim.Set("Anims"_qs, "Missing.qanm"_qs);
    oState.m_fAnimTime = std::nanf("");
    Write(a_sFolder, "animated-mesh-state-nan.ob", SaveBinary(oState));
    // The order is the reverse of the other writers: the state is saved with NaN first, and its
    // position and time are then made finite so that the text saver accepts them.
    oState.m_v3RuntimePosition = qCVec3(1.0f, 0.0f, 0.0f);
    oState.m_fAnimTime = 0.5f;
    GameSeedsBoth(a_sFolder, "animated-mesh-state", oState);
    qCGoStateStaticMesh oMeshState;
    oMeshState.m_bSaveRuntimeOrientation = true;
    // 0.6 squared plus 0.8 squared is 1, so this is a unit rotation about the third axis without
    // rounding to many digits.
    oMeshState.m_qRuntimeOrientation = qCQuaternion(0.0f, 0.0f, 0.6f, 0.8f);
    GameSeedsBoth(a_sFolder, "static-mesh-state", oMeshState);
    std::string const sState = SaveText(oMeshState);
    // Points just behind the first opening brace, where the body begins. Lowering the version does
    // not change the length, so the position also fits the older texts. Their bodies are written
    // by hand: a switch and a number for minor 1, a single switch for minor 0.
    size_t const uBody = sState.find("{\n") + 2;
    Write(a_sFolder, "static-mesh-state-minor-1.ot",
          Replace(sState, "(1.2)", "(1.1)").substr(0, uBody) + "b|=1\nu|=1\n}\n");
    Write(a_sFolder, "static-mesh-state-minor-0.ot", Replace(sState, "(1.2)", "(1.0)").substr(0, uBody) + "b|=0\n}\n");

    qCLightmapGO* const pLightmap = qCTRegisterClass<qCLightmapGO>::ms_pMetaClass->CreateObjectPtrT<qCLightmapGO>();
    pLightmap->SetGoName("Bake"_qs);
    GameSeedsBoth(a_sFolder, "lightmaps", *pLightmap);
    qISerializer::_DestroyObject(pLightmap);

    // Basic-mesh settings: the skinned strip with "Static" naming a file, a
    // dictionary of 0 entries, a boneless geometry at scale 0, and a scale
    // that is no number with missing files.
    qCBasicAnimatedMeshSettings oBasic;
    oBasic.m_rGeometryRef.Set("Models"_qs, "Strip.qgeo"_qs);
    // Uses entry 0 of a freshly built dictionary, so the settings must start out with an entry.
    // Removing "Static" further down then leaves the dictionary empty, and the remaining seeds
    // keep it that way.
    oBasic.m_oAnimDictionary.m_vEntries[0].m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
    oBasic.m_fUniformScale = 2.0f;
    GameSeedsBoth(a_sFolder, "basic-mesh-settings", oBasic);
    oBasic.RemoveAnimEntry("Static"_qs);
    GameSeedsBoth(a_sFolder, "basic-mesh-settings-no-entry", oBasic);
    oBasic.m_rGeometryRef.Set("Models"_qs, "Square.qgeo"_qs);
    oBasic.m_fUniformScale = 0.0f;
    GameSeedsBoth(a_sFolder, "basic-mesh-settings-boneless", oBasic);
    oBasic.m_rGeometryRef.Set("Models"_qs, "Missing.qgeo"_qs);
    oBasic.m_rMaterialRef.Set("Materials"_qs, "Missing.qmat"_qs);
    oBasic.m_fUniformScale = std::nanf("");
    Write(a_sFolder, "basic-mesh-settings-nan.ob", SaveBinary(oBasic));   // the text saver refuses NaN
}

// The visual-effect objects: the settings object with the default particle
// setup; the instance object at minors 0 to 2 and cut short.
void GameSeedsVfxObjects(std::string const& a_sFolder)
{
    qCVFxSettingsGo oSettings;
    oSettings.SetGoName("Fx"_qs);
    oSettings.UiDefaultObjectSetup();
    GameSeedsBoth(a_sFolder, "vfx-settings-go", oSettings);

    qCVFxGo oInstance;
    oInstance.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oInstance.m_pSettings.SetTargetName("level:Fx"_qs);
    // Play-on-start true and follow-node false give the final rows 1 and 0, the landmark for both
    // older forms.
    oInstance.m_bPlayOnStart = true;
    oInstance.m_bFollowNode = false;
    GameSeedsBoth(a_sFolder, "vfx-go-minor-2", oInstance);
    std::string const sText = SaveText(oInstance);
    size_t const uFlags = sText.rfind("b|=1\nb|=0\n");
    std::string sMinor1 = Replace(sText, "[5413162](1.2)", "[5413162](1.1)");
    // Takes out the second switch and keeps the first; minor 0 then takes out the first at the
    // same position. The position from the current text stays right because the version swaps keep
    // the length and the erases do not touch anything in front of it.
    sMinor1.erase(uFlags + 5, 5);
    std::string sMinor0 = Replace(sMinor1, "[5413162](1.1)", "[5413162](1.0)");
    sMinor0.erase(uFlags, 5);
    Write(a_sFolder, "vfx-go-minor-1.ot", sMinor1);
    GameSeedsCheckAs<qCVFxGo>("vfx-go-minor-1", sMinor1);
    Write(a_sFolder, "vfx-go-minor-0.ot", sMinor0);
    GameSeedsCheckAs<qCVFxGo>("vfx-go-minor-0", sMinor0);
    // Ends directly behind the first of the two switches, so the current form lacks its last field
    // and its closing brace.
    Write(a_sFolder, "vfx-go-short.ot", sText.substr(0, uFlags + 5));
}

// A group of a particle effect (the default sphere billboards) and a 3D
// sound; the same without names (minor 0); cut; holding a particle effect
// setting, which is no visual effect. Scheduled settings over that group: a
// looping spread timeline with a control bloc per effect, one named nothing,
// and an event bloc, at each minor of the settings and of the blocs.
void GameSeedsVisualEffects(std::string const& a_sFolder)
{
    qCScheduledVfxSettings oSettings;
    qCVisualEffectParticleSetting* const pParticle =
        qCTRegisterClass<qCVisualEffectParticleSetting>::MetaClass()->CreateObjectPtrT<qCVisualEffectParticleSetting>();
    pParticle->m_sName = "Spark";
    pParticle->m_oEffectSetting.CreateDefaultSphereBillboardSetup();
    // The setting is created on the heap and handed over by reference, and this function does not
    // destroy it. The pointer's address is what the group is given, so a local object must not be
    // passed in its place.
    oSettings.m_oSetting.AddSetting(*pParticle);
    qCVisualEffectSoundSetting* const pSound =
        qCTRegisterClass<qCVisualEffectSoundSetting>::MetaClass()->CreateObjectPtrT<qCVisualEffectSoundSetting>();
    pSound->m_sName = "Boom";
    pSound->m_oSoundDesc.m_rrSound.Set("snd"_qs, "fx/boom.wav"_qs);
    oSettings.m_oSetting.AddSetting(*pSound);
    GameSeedsBoth(a_sFolder, "vfx-group", oSettings.m_oSetting);
    std::string const sGroup = SaveText(oSettings.m_oSetting);
    // Minor 0 has no names, so the version is lowered and the two name rows are taken out. The
    // names set above and these rows have to stay the same.
    std::string const sGroup0 = Replace(Replace(Replace(sGroup, "[136134186](1.1)", "[136134186](1.0)"), "s|=Spark\n", ""),
                                        "s|=Boom\n", "");
    Write(a_sFolder, "vfx-group-minor-0.ot", sGroup0);
    GameSeedsCheckAs<qCVisualEffectSettings>("vfx-group-minor-0", sGroup0);
    Write(a_sFolder, "vfx-group-short.ot", sGroup.substr(0, sGroup.size() * 2 / 3));
    std::string const sGroupBinary = SaveBinary(oSettings.m_oSetting);
    Write(a_sFolder, "vfx-group-short.ob", sGroupBinary.substr(0, sGroupBinary.size() - 5));
    {
        // The stranger is put straight into the vector and does not go through AddSetting, which
        // the valid group uses.
        qCVisualEffectSettings oForeign;
        oForeign.m_vpSettings.AddParam(
            qCTRegisterClass<qC3dParticleEffectSetting>::MetaClass()->CreateObjectPtrT<qC3dParticleEffectSetting>());
        // Refused on loading: written without the check.
        Write(a_sFolder, "vfx-group-foreign.ot", SaveText(oForeign));
        Write(a_sFolder, "vfx-group-foreign.ob", SaveBinary(oForeign));
    }

    oSettings.m_oCine.m_fDuration = 2.0f;
    oSettings.m_bLoop = true;
    oSettings.m_fRandBetweenLoop = 0.5f;
    // The first two names match settings of the group built above; the third is empty and matches
    // neither of them.
    for (char const* szEffect : {"Spark", "Boom", ""})
    {
        qCVfxControlCineBloc* const p =
            qCTRegisterClass<qCVfxControlCineBloc>::MetaClass()->CreateObjectPtrT<qCVfxControlCineBloc>();
        p->m_sEffectName = qCTStr<char>(szEffect);
        p->m_fStartTime = 0.25f;
        p->m_fDuration = 0.5f;
        // True for "Boom" alone. The empty name is fine here, since its first character is the
        // terminating zero. The mix of switch values is what the bloc patterns below expect: 0
        // after "Spark", 1 after "Boom" and 0 after the empty name.
        p->m_bLowPerf = szEffect[0] == 'B';
        oSettings.m_oCine.AddBloc(*p);
    }
    qCVfxEventCineBloc* const pEvent =
        qCTRegisterClass<qCVfxEventCineBloc>::MetaClass()->CreateObjectPtrT<qCVfxEventCineBloc>();
    pEvent->m_sBlocName = "Ping";
    pEvent->m_fStartTime = 0.5f;
    oSettings.m_oCine.AddBloc(*pEvent);
    GameSeedsBoth(a_sFolder, "scheduled-vfx-minor-2", oSettings);
    std::string const s = SaveText(oSettings);
    // The settings end with the loop switch and the pause of 0.5. Minor 1 loses the pause, and
    // minor 0, which is made from minor 1, also loses the switch. The braces in the patterns tie
    // them to the end of the object, away from the same values inside the blocs.
    std::string const s1 = Replace(Replace(s, "[5413163](1.2)", "[5413163](1.1)"), "b|=1\nf|=0.5\n}", "b|=1\n}");
    std::string const s0 = Replace(Replace(s1, "[5413163](1.1)", "[5413163](1.0)"), "b|=0\n}\nb|=1\n}", "b|=0\n}\n}");
    // Lowers the versions of both bloc classes and leaves the settings at their own minor 2. The
    // table below finishes the job: the switch rows go, and the event bloc gets a further string
    // row, "Pong", behind its name and number.
    std::string const sBlocs0 =
        Replace(Replace(Replace(s, "[127740852](1.1)", "[127740852](1.0)"), "s|=Spark\nb|=0\n", "s|=Spark\n"),
                "[127731852](1.1)", "[127731852](1.0)");
    struct
    {
        char const* m_szName;
        std::string m_sText;
    } const aOld[] = {
        {"scheduled-vfx-minor-1", s1},
        {"scheduled-vfx-minor-0", s0},
        // Control blocs of minor 0 have no switch: only one bloc is written so.
        {"scheduled-vfx-blocs-minor-0",
         Replace(Replace(Replace(sBlocs0, "s|=Boom\nb|=1\n", "s|=Boom\n"), "s|=\nb|=0\n", "s|=\n"), "s|=Ping\nu|=0\n",
                 "s|=Ping\nu|=0\ns|=Pong\n")},
    };
    for (auto const& r : aOld)
    {
        Write(a_sFolder, std::string(r.m_szName) + ".ot", r.m_sText);
        GameSeedsCheckAs<qCScheduledVfxSettings>(r.m_szName, r.m_sText);
    }
    Write(a_sFolder, "scheduled-vfx-short.ot", s.substr(0, s.size() - 12));
    std::string const sBinary = SaveBinary(oSettings);
    Write(a_sFolder, "scheduled-vfx-short.ob", sBinary.substr(0, sBinary.size() - 3));
}

// Parameter lists holding each kind, a stranger, a null and counts at and past
// the limit; definitions at every minor; edition lists with empty and
// climbing references.
void WriteMaterialSeeds(std::string const& a_sFolder)
{
    qCMaterialDefParamList oList;
    // Creates a parameter from its meta class but handles it through the common base, so one
    // helper serves all the kinds. The parameter is named and given to the list, and nothing is
    // returned.
    auto fnAdd = [&oList](qIMetaClass const* a_pClass, char const* a_szName)
    {
        auto* const p = a_pClass->CreateObjectPtrT<qCMaterialDefParam>();
        p->m_sName = a_szName;
        oList._AddParam(p);
    };
    fnAdd(qCTRegisterClass<qCMaterialDefParamFloat>::MetaClass(), "u_f");
    fnAdd(qCTRegisterClass<qCMaterialDefParamFloat2>::MetaClass(), "u_f2");
    fnAdd(qCTRegisterClass<qCMaterialDefParamFloat3>::MetaClass(), "u_f3");
    fnAdd(qCTRegisterClass<qCMaterialDefParamMatrix4>::MetaClass(), "u_m");
    fnAdd(qCTRegisterClass<qCMaterialDefParamTexture>::MetaClass(), "u_t");
    fnAdd(qCTRegisterClass<qCMaterialDefParamCubeMapTexture>::MetaClass(), "u_cube");
    fnAdd(qCTRegisterClass<qCMaterialDefParamColor>::MetaClass(), "u_c");
    fnAdd(qCTRegisterClass<qCMaterialDefParamColor>::MetaClass(), "u_f");   // a second kind under one name
    GameSeedsBoth(a_sFolder, "material-param-list", oList);
    std::string const sList = SaveText(oList);
    // Entry 0 normally refers to the first saved object; -1 turns it into a reference to nothing
    // while the count stays 8.
    Write(a_sFolder, "material-param-list-null.ot", Replace(sList, "Vector[0]=&0", "Vector[0]=&-1"));
    Write(a_sFolder, "material-param-list-stranger.ot",
          Replace(sList, "[68723264]", "[40046466]"));
    // The eight parameters added above are the 8 in this pattern. The data always holds those
    // eight, so a count of 0 or 1 leaves entries over and the two large ones run past them.
    for (char const* sz : {"0", "1", "1000000", "1000001"})
        Write(a_sFolder, std::string("material-param-list-count-") + sz + ".ot",
              Replace(sList, "Vector.Length=8", std::string("Vector.Length=") + sz));

    qCMaterialDef oDefinition;
    oDefinition.m_rrShader = qCTResourceRef<qCShader>("shaders"_qs, "T.px.ot"_qs);
    oDefinition.m_oParams._AddParam(oList.m_vpParams[0]);
    // The first parameter has just been handed to the definition, so it is taken off this list
    // again. Otherwise both would hold the same object.
    oList.m_vpParams.Remove(0);
    oDefinition.m_bShowAllParams = true;
    oDefinition.m_sForceRenderPassName = "Glass";
    GameSeedsBoth(a_sFolder, "material-def", oDefinition);
    std::string const sDefinition = SaveText(oDefinition);
    // Changes the version only and keeps the rows of minor 12, as the edition seeds elsewhere do
    // for geometry; the result is not load-checked.
    for (unsigned int uMinor = 0; uMinor < 12; ++uMinor)
        Write(a_sFolder, "material-def-minor-" + std::to_string(uMinor) + ".ot",
              Replace(sDefinition, "[68047478](1.12)", "[68047478](1." + std::to_string(uMinor) + ")"));

    qCMaterialEditionListGo* const pEdition =
        qCTRegisterClass<qCMaterialEditionListGo>::ms_pMetaClass->CreateObjectPtrT<qCMaterialEditionListGo>();
    pEdition->Ui_AddMaterial();
    pEdition->Ui_AddMaterial();
    // The first material stays as it was added, with an empty reference, and the second gets a
    // path that climbs out of its folder.
    pEdition->m_vpMaterials[1]->m_rrMaterial = qCTResourceRef<qCMaterial>("Mats"_qs, "../Up.mat.ot"_qs);
    GameSeedsBoth(a_sFolder, "material-edition-list", *pEdition);
    qISerializer::_DestroyObject(pEdition);
}

namespace
{
// The class of a saved text given another minor, the data left as it is:
// the reader then takes the fields of that minor from it.
std::string GameSeedsWithMinor(std::string const& a_sText, std::string const& a_sClass, unsigned int a_uFrom,
                               unsigned int a_uTo)
{
    // The class is passed with its id, as in "qCCameraGameObject[5710]". Going from 19 to 3 turns
    // "(1.19)" behind it into "(1.3)". The major number is taken to be 1, and the old minor must
    // be the one the saver writes, or the pattern does not match.
    return Replace(a_sText, a_sClass + "(1." + std::to_string(a_uFrom) + ")", a_sClass + "(1." + std::to_string(a_uTo) + ")");
}
}   // namespace

// Light objects of the three kinds with their flare, their references naming
// objects of other kinds, each stored class at each of its minors, and
// non-finite ranges, angles and flare radius (binary: the text saver refuses NaN).
void GameSeedsLights(std::string const& a_sFolder)
{
    qCLensFlareSettingsGo* const pSettings = qCTRegisterClass<qCLensFlareSettingsGo>::ms_pMetaClass->CreateObjectPtrT<qCLensFlareSettingsGo>();
    pSettings->SetGoName("Flare"_qs);
    pSettings->m_oSettingsGroup.AddSetting(
        *qCTRegisterClass<qCHaloLensFlareSettings>::ms_pMetaClass->CreateObjectPtrT<qCHaloLensFlareSettings>());
    GameSeedsBoth(a_sFolder, "lens-flare-settings", *pSettings);
    qISerializer::_DestroyObject(pSettings);

    qCOmniLightGo* const pOmni = qCTRegisterClass<qCOmniLightGo>::ms_pMetaClass->CreateObjectPtrT<qCOmniLightGo>();
    pOmni->SetGoName("Omni"_qs);
    pOmni->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    pOmni->m_oLightCpt.SetRadius(4.0f);
    pOmni->m_oLightCpt.SetFalloff(2.0f);
    pOmni->m_oLightCpt.m_bCastsShadow = true;
    pOmni->m_oLightCpt.m_uQualityLevelToEnableShadow = 0;
    pOmni->m_oLightCpt.m_sForceRenderLayerName = "Glow";
    pOmni->m_oLensFlare.m_oSettingsPtr.SetTargetName("level:Flare"_qs);
    pOmni->m_oLensFlarePosGo.SetTargetName("level:Camera"_qs);   // names a camera
    pOmni->m_oController.SetTargetName("level:Spot"_qs);         // names a light, not a controller
    pOmni->m_bUseLensFlareOffset = true;
    GameSeedsBoth(a_sFolder, "omni-light", *pOmni);
    std::string const sOmni = SaveText(*pOmni);
    // One omni light file holds several classes with their own versions: the light object, the
    // light base, the omni component and the flare. Each loop lowers one of them and leaves the
    // others current, so a difference in loading can be traced to a single class. Raising the
    // minor of a class means raising both the number passed here and the end of its loop.
    for (unsigned int u = 0; u < 6; ++u)
        Write(a_sFolder, "omni-light-object-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sOmni, "qCBaseLightGo[27108610]", 6, u));
    for (unsigned int u = 0; u < 15; ++u)
        Write(a_sFolder, "omni-light-base-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sOmni, "qCGoCptLightBase[22074866]", 15, u));
    for (unsigned int u = 0; u < 2; ++u)
        Write(a_sFolder, "omni-light-component-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sOmni, "qCGoCptOmniLight[4277193]", 2, u));
    for (unsigned int u = 0; u < 5; ++u)
        Write(a_sFolder, "omni-light-flare-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sOmni, "qCGoCptLensFlareRuntime[876549]", 5, u));
    Write(a_sFolder, "omni-light-old-name.ot", Replace(sOmni, "qCGoCptOmniLight[4277193]", "qCGoCptLight[4277193]"));
    // The numbers that are not finite are set after the text has been saved, since that text is
    // the source of all the older forms above.
    pOmni->m_oLightCpt.SetRadius(std::nanf(""));
    pOmni->m_oLightCpt.SetFalloff(INFINITY);
    pOmni->m_oLensFlare.m_oHelper.SetOcclusionRadius(std::nanf(""));
    pOmni->m_oLightCpt.SetDiffuseIntensity(-INFINITY);
    Write(a_sFolder, "omni-light-nan.ob", SaveBinary(*pOmni));
    qISerializer::_DestroyObject(pOmni);

    qCSpotLightGo* const pSpot = qCTRegisterClass<qCSpotLightGo>::ms_pMetaClass->CreateObjectPtrT<qCSpotLightGo>();
    pSpot->SetGoName("Spot"_qs);
    pSpot->SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    pSpot->m_oLightCpt.SetDistance(12.0f);
    pSpot->m_oLightCpt.SetDistanceFalloff(3.0f);
    pSpot->m_oLightCpt.SetShadowAfterAllLights(true);
    pSpot->m_oController.SetTargetName("level:Camera"_qs);
    GameSeedsBoth(a_sFolder, "spot-light", *pSpot);
    std::string const sSpot = SaveText(*pSpot);
    for (unsigned int u = 0; u < 3; ++u)
        Write(a_sFolder, "spot-light-component-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sSpot, "qCGoCptSpotLight[22083622]", 3, u));
    // Assigned to the fields directly, unlike the distances above, which go through setters. The
    // saved bytes then hold these values whatever a setter would do with them.
    pSpot->m_oLightCpt.m_fDistance = INFINITY;
    pSpot->m_oLightCpt.m_fDistanceFalloff = std::nanf("");
    pSpot->m_oLightCpt.m_fAngleMax = std::nanf("");
    pSpot->m_oLightCpt.m_fAngleMin = -INFINITY;
    pSpot->m_oLightCpt.m_fSpecExponent = std::nanf("");
    Write(a_sFolder, "spot-light-nan.ob", SaveBinary(*pSpot));
    qISerializer::_DestroyObject(pSpot);

    qCDirectionnalLightGo* const pDir = qCTRegisterClass<qCDirectionnalLightGo>::ms_pMetaClass->CreateObjectPtrT<qCDirectionnalLightGo>();
    pDir->SetGoName("Sun"_qs);
    pDir->m_oLightCpt.SetShadowExtent(40.0f);
    pDir->m_oLightCpt.m_bCastsShadow = true;
    GameSeedsBoth(a_sFolder, "directional-light", *pDir);
    std::string const sDir = SaveText(*pDir);
    for (unsigned int u = 0; u < 2; ++u)
        Write(a_sFolder, "directional-light-component-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sDir, "qCGoCptDirectionnalLight[23906462]", 2, u));
    // All three shadow numbers lose their finite values at once, near, far and extent, and the
    // binary form is the only one written from then on.
    pDir->m_oLightCpt.SetShadowNear(std::nanf(""));
    pDir->m_oLightCpt.SetShadowFar(-INFINITY);
    pDir->m_oLightCpt.SetShadowExtent(INFINITY);
    Write(a_sFolder, "directional-light-nan.ob", SaveBinary(*pDir));
    qISerializer::_DestroyObject(pDir);

    qCGoStateBaseLight oState;
    oState.m_bCameraEnabled = false;
    GameSeedsBoth(a_sFolder, "light-state", oState);
    // The state has two minors, and the older one is made by relabelling the current text. It is
    // not load-checked, since its rows are still those of minor 1.
    Write(a_sFolder, "light-state-minor-0.ot", GameSeedsWithMinor(SaveText(oState), "qCGoStateBaseLight[112034394]", 1, 0));
}

// The engine light at each minor; shadow masks with a rotation, with zero and
// NaN half extents (binary: the text saver refuses NaN), and their bloc; the
// light lens flare with a halo and with an empty group, its component at
// each minor; the spawner.
void GameSeedsLightObjects(std::string const& a_sFolder)
{
    qCLightGo* const pEngine = qCTRegisterClass<qCLightGo>::ms_pMetaClass->CreateObjectPtrT<qCLightGo>();
    pEngine->SetGoName("Engine"_qs);
    pEngine->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    pEngine->SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    pEngine->m_oSpotLight.m_bVisibleOnStart = true;
    GameSeedsBoth(a_sFolder, "engine-light", *pEngine);
    std::string const sEngine = SaveText(*pEngine);
    // Covers the three minors below the current one, 3. The text is taken from a light with a
    // position, a rotation and the spot switch set, so the rows are not all defaults.
    for (unsigned int u = 0; u < 3; ++u)
        Write(a_sFolder, "engine-light-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sEngine, "qCLightGo[5485820]", 3, u));
    qISerializer::_DestroyObject(pEngine);

    qCSpotLightShadowMaskGo* const pMask =
        qCTRegisterClass<qCSpotLightShadowMaskGo>::ms_pMetaClass->CreateObjectPtrT<qCSpotLightShadowMaskGo>();
    pMask->SetGoName("Mask"_qs);
    pMask->SetInitialRot(qCQuaternion(0.6f, 0.0f, 0.0f, 0.8f));
    pMask->SetInitialPos(qCVec3(0.0f, 0.0f, 10.0f));
    pMask->m_v3HalfExtent = qCVec3(1.0f, 2.0f, 3.0f);
    pMask->m_oLightPtr.SetTargetName("level:Engine"_qs);   // names a light of no light-object kind
    pMask->m_oCamPtr.SetTargetName("level:Mask"_qs);       // names itself, not a camera
    pMask->m_bActiveOnStart = true;
    GameSeedsBoth(a_sFolder, "shadow-mask", *pMask);
    // The same mask is saved three times, and each time its extents and its place are both
    // replaced. The first two states are finite and go through both savers; the last holds NaN and
    // infinity and is binary only.
    pMask->m_v3HalfExtent = qCVec3(0.0f, 0.0f, 0.0f);
    pMask->SetInitialPos(qCVec3(0.0f, 0.0f, 0.0f));          // on the light
    GameSeedsBoth(a_sFolder, "shadow-mask-zero", *pMask);
    pMask->m_v3HalfExtent = qCVec3(std::nanf(""), 1.0f, INFINITY);
    pMask->SetInitialPos(qCVec3(std::nanf(""), 0.0f, 1.0f));
    Write(a_sFolder, "shadow-mask-nan.ob", SaveBinary(*pMask));
    qISerializer::_DestroyObject(pMask);

    qCSpotLightShadowMaskCineBloc oBloc;
    oBloc.m_fStartTime = 0.5f;
    oBloc.m_pShadowMask.SetTargetName("level:Mask"_qs);
    GameSeedsBoth(a_sFolder, "shadow-mask-bloc", oBloc);

    qCLightLensFlareGo* const pFlare = qCTRegisterClass<qCLightLensFlareGo>::ms_pMetaClass->CreateObjectPtrT<qCLightLensFlareGo>();
    pFlare->SetGoName("Flare"_qs);
    pFlare->m_oLightPtr.SetTargetName("level:Omni"_qs);
    // Saved before a setting is added, which gives the empty group. The halo is then added to the
    // same object, so the two files differ in the group and in the depth-test switch.
    GameSeedsBoth(a_sFolder, "light-lens-flare-empty", *pFlare);
    pFlare->m_oLensFlare.m_oSettingsGroup.AddSetting(
        *qCTRegisterClass<qCHaloLensFlareSettings>::ms_pMetaClass->CreateObjectPtrT<qCHaloLensFlareSettings>());
    pFlare->m_oLensFlare.m_bDepthTest = true;
    GameSeedsBoth(a_sFolder, "light-lens-flare", *pFlare);
    std::string const sFlare = SaveText(*pFlare);
    for (unsigned int u = 0; u < 4; ++u)
        Write(a_sFolder, "light-lens-flare-component-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sFlare, "qCGoCptLensFlare[87546]", 4, u));
    pFlare->m_oLensFlare.m_fStoredRadius = std::nanf("");
    Write(a_sFolder, "light-lens-flare-nan.ob", SaveBinary(*pFlare));
    qISerializer::_DestroyObject(pFlare);

    qCLensFlareSpawner* const pSpawner = qCTRegisterClass<qCLensFlareSpawner>::ms_pMetaClass->CreateObjectPtrT<qCLensFlareSpawner>();
    pSpawner->SetGoName("Spawner"_qs);
    pSpawner->SetInitialPos(qCVec3(0.0f, 1.0f, 5.0f));
    pSpawner->m_oLensFlare.m_oSettingsPtr.SetTargetName("level:Flare"_qs);   // a light lens flare, not settings
    GameSeedsBoth(a_sFolder, "lens-flare-spawner", *pSpawner);
    qISerializer::_DestroyObject(pSpawner);
}

// A camera with every field set, its targets and light lists naming objects
// of other kinds, each of its minors, offset modes outside the enumeration
// and non-finite lens, clip distances and dead zones (binary: the text saver
// refuses NaN).
void GameSeedsCameras(std::string const& a_sFolder)
{
    qCCameraGameObject* const p = qCTRegisterClass<qCCameraGameObject>::ms_pMetaClass->CreateObjectPtrT<qCCameraGameObject>();
    p->SetGoName("Camera"_qs);
    p->m_v3Pos = qCVec3(0.0f, 5.0f, 10.0f);
    p->m_oTargetGo.SetTargetName("level:Omni"_qs);              // names a light
    p->m_v3TargetOffset = qCVec3(0.0f, 1.0f, 0.0f);
    p->m_oFog.m_bEnabled = true;
    p->m_bActiveOnStart = true;
    p->m_bFollowTarget = true;
    p->m_fLookAtSpeed = 2.0f;
    p->m_fRoll = 0.3f;
    // Fills the first slot of each light list, and slot 7 of the first list as well, so the
    // entries between them stay empty.
    p->m_aoLightOnPtr[0].SetTargetName("level:Omni"_qs);
    p->m_aoLightOnPtr[7].SetTargetName("level:Camera"_qs);     // names a camera
    p->m_aoLightOffPtr[0].SetTargetName("level:Spot"_qs);
    p->m_bSwitchOffOtherLights = true;
    p->m_v3FollowOffset = qCVec3(0.0f, 3.0f, 0.0f);
    p->m_bApplyToGameCamera = false;
    // This mode is saved as the last row, "i|=1". The offset-mode seeds below cut the text at
    // exactly that row, so another mode here would need another search.
    p->m_eOffsetMode = qECameraGoOffsetMode::TargetLocal;
    GameSeedsBoth(a_sFolder, "camera", *p);
    std::string const sText = SaveText(*p);
    for (unsigned int u = 0; u < 19; ++u)
        Write(a_sFolder, "camera-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sText, "qCCameraGameObject[5710]", 19, u));
    // Each value takes the place of the last row: the text in front of it is kept, and the new
    // number is written with the closing brace. The values are below the range, just past it and
    // the largest int.
    for (int i : {-1, 3, 0x7FFFFFFF})
    {
        std::string const sMode = "i|=" + std::to_string(i) + "\n}\n";
        Write(a_sFolder, "camera-offset-mode-" + std::to_string(i) + ".ot",
              sText.substr(0, sText.rfind("i|=1\n}\n")) + sMode);
    }
    p->m_fFovHeight = std::nanf("");
    p->m_oNearFar = qCFloatInterval(-INFINITY, std::nanf(""));
    p->m_v2LookAtDeadZone = qCVec2(std::nanf(""), INFINITY);
    p->m_fLookAtSpeed = INFINITY;
    p->m_fRoll = std::nanf("");
    Write(a_sFolder, "camera-nan.ob", SaveBinary(*p));
    // The object is reused, so what is not assigned again keeps its value from the NaN seed: the
    // roll and the look-at dead zone are still not finite in this second file. Near and far become
    // equal at 0, and the speed is put back to 1.
    p->m_fFovHeight = INFINITY;
    p->m_oNearFar = qCFloatInterval(0.0f, 0.0f);
    p->m_fLookAtSpeed = 1.0f;
    p->m_v3FollowOffset = qCVec3(std::nanf(""), 0.0f, 0.0f);
    Write(a_sFolder, "camera-infinite.ob", SaveBinary(*p));
    qISerializer::_DestroyObject(p);
}

// Stagings with every field set at each minor, with inverted and zero boxes,
// a radius of NaN or -1, a parent naming itself and one naming the staging
// that names it back; its state; shakes at each minor and with NaN
// frequencies (binary: the text saver refuses NaN).
void GameSeedsStagingsAndShakes(std::string const& a_sFolder)
{
    qCCameraStagingGO* const p = qCTRegisterClass<qCCameraStagingGO>::ms_pMetaClass->CreateObjectPtrT<qCCameraStagingGO>();
    p->SetGoName("A"_qs);
    p->SetActivatorPtrName("level:Walker"_qs);
    p->m_oCameraPtr.SetTargetName("level:Cam"_qs);
    p->m_oParentStaging.SetTargetName("level:B"_qs);           // the fuzz target's B names A back
    p->m_fRadius = 1.0f;
    p->m_fBlendTime = 2.0f;
    p->m_iPriority = 3;
    // The box is moved 5 along the first axis by its matrix, while its own corners stay centred on
    // that axis, so the place and the size come from different fields.
    p->m_oBox.m_m4Transform.SetRow(3, qCVec3(5.0f, 0.0f, 0.0f));
    p->m_oBox.m_b3Box = qCBox3(qCVec3(-4.0f, 0.0f, -4.0f), qCVec3(4.0f, 3.0f, 4.0f));
    GameSeedsBoth(a_sFolder, "staging", *p);
    std::string const sText = SaveText(*p);
    for (unsigned int u = 0; u < 7; ++u)
        Write(a_sFolder, "staging-minor-" + std::to_string(u) + ".ot",
              GameSeedsWithMinor(sText, "qCCameraStagingGO[42242567]", 7, u));
    // The parent stays on this name for all the stagings that follow, so the box, radius and
    // matrix seeds below also name themselves as parent.
    p->m_oParentStaging.SetTargetName("level:A"_qs);           // itself
    Write(a_sFolder, "staging-parent-self.ot", SaveText(*p));
    // Each minimum is above its maximum here: 4 against -4, 3 against 0 and 4 against -4. The next
    // box has its two corners in one point, and the radius seeds keep that box.
    p->m_oBox.m_b3Box = qCBox3(qCVec3(4.0f, 3.0f, 4.0f), qCVec3(-4.0f, 0.0f, -4.0f));
    Write(a_sFolder, "staging-box-inverted.ot", SaveText(*p));
    p->m_oBox.m_b3Box = qCBox3(qCVec3(1.0f, 1.0f, 1.0f), qCVec3(1.0f, 1.0f, 1.0f));
    Write(a_sFolder, "staging-box-zero.ot", SaveText(*p));
    p->m_fRadius = -1.0f;
    Write(a_sFolder, "staging-radius-negative.ot", SaveText(*p));
    p->m_fRadius = std::nanf("");
    Write(a_sFolder, "staging-radius-nan.ob", SaveBinary(*p));
    // The radius is made finite again so that the text saver accepts the object. Setting rows 0
    // and 2 of the identity to zero flattens two axes, which gives a matrix with determinant 0 and
    // therefore no inverse.
    p->m_fRadius = 0.5f;
    p->m_oBox.m_m4Transform = qCMatrix4::Identity;
    p->m_oBox.m_m4Transform.SetRow(0, qCVec3(0.0f, 0.0f, 0.0f));
    p->m_oBox.m_m4Transform.SetRow(2, qCVec3(0.0f, 0.0f, 0.0f));
    Write(a_sFolder, "staging-matrix-flat.ot", SaveText(*p));
    qISerializer::_DestroyObject(p);
    qCCameraStagingGoState oState;
    oState.m_bDetectionEnabled = false;
    GameSeedsBoth(a_sFolder, "staging-state", oState);

    qCCameraShakeCall oShake;
    oShake.GrabNoiseModifier().m_vPosAmplitude = qCVec3(0.2f, 0.1f, 0.0f);
    oShake.GrabNoiseModifier().m_vPosFrequency = qCVec3(3.0f, 4.0f, 5.0f);
    oShake.GrabNoiseModifier().m_vRotAmplitude = qCVec3(0.01f, 0.02f, 0.0f);
    oShake.GrabNoiseModifier().m_vRotFrequency = qCVec3(1.0f, 2.0f, 3.0f);
    Write(a_sFolder, "shake.ot", SaveText(oShake));
    Write(a_sFolder, "shake.ob", SaveBinary(oShake));
    std::string const sShake = SaveText(oShake);
    for (unsigned int u = 0; u < 2; ++u)
    {
        std::string s = GameSeedsWithMinor(sShake, "Camera shake[131451729]", 2, u);
        // Searches for the first row that holds exactly 1 and adds the extra float after its five
        // characters. The other amplitudes and frequencies were given different values where they
        // come earlier; if no such row exists, only the version differs.
        size_t const uReserved = s.find("f|=1\n");
        if (uReserved != std::string::npos)
            s.insert(uReserved + 5, "f|=7\n");                  // the float those minors drop
        Write(a_sFolder, "shake-minor-" + std::to_string(u) + ".ot", s);
    }
    oShake.GrabNoiseModifier().m_vPosFrequency = qCVec3(std::nanf(""), 1.0f, INFINITY);
    oShake.GrabNoiseModifier().m_vRotFrequency = qCVec3(std::nanf(""), std::nanf(""), 0.0f);
    Write(a_sFolder, "shake-frequency-nan.ob", SaveBinary(oShake));
}

// Composite effect objects: one of each sub-effect at minor 3 (text and
// binary), the older minors (the object's tail cut back), each list count
// set to 0, 1,000,001 and 0xFFFFFFFF, delays that are no number or negative
// (binary: the text saver refuses NaN), an empty object; both states; the
// projectile component, the 3D icon and the VFX window description.
void GameSeedsFxAndProjectiles(std::string const& a_sFolder)
{
    qCFxGo oFx;
    oFx.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    // The reference stays in use until the odd-delay seed near the end, so the sound must not be
    // removed from the object before then.
    qCGoCptSoundDelay& roSound = *oFx.AddSound();
    roSound.m_oSound.m_rrSound.Set("snd"_qs, "a.wav"_qs);
    roSound.m_fDelay = 0.5f;
    roSound.m_sUiName = "Boom"_qs;
    // One sound, one particle and one particle effect are added, so each list is saved with a
    // count of 1. The count seeds below search for that value in the text and in the binary form.
    oFx.AddParticle()->m_fDelay = 0.25f;
    oFx.AddParticleEffect()->m_sUiName = "Smoke"_qs;
    oFx.m_bRandomizeSounds = true;
    oFx.m_bPlayOnStart = true;
    GameSeedsBoth(a_sFolder, "fx-go-minor-3", oFx);
    std::string const sText = SaveText(oFx);
    // Both switches set above are true, so the last two "b|=1" rows mark the tail, and the signal
    // lies between them. Minor 0 gets none of the three parts, minor 1 the first switch and minor
    // 2 the switch and the signal.
    size_t const uLast = sText.rfind("b|=1\n");
    size_t const uTail = sText.rfind("b|=1\n", uLast - 1);
    std::string const sHead = sText.substr(0, uTail), sEnd = sText.substr(uLast + 5);
    std::string const sSignal = sText.substr(uTail + 5, uLast - uTail - 5);
    std::string const asTails[3] = {"", "b|=1\n", "b|=1\n" + sSignal};
    for (unsigned int u = 0; u < 3; ++u)
    {
        std::string const sName = "fx-go-minor-" + std::to_string(u);
        std::string const s = Replace(sHead + asTails[u] + sEnd, "[5413160](1.3)", "[5413160](1." + std::to_string(u) + ")");
        Write(a_sFolder, sName + ".ot", s);
        GameSeedsCheckAs<qCFxGo>(sName, s);
    }
    // The first count of each list: the sound count follows the position part.
    for (char const* sz : {"0", "1000001", "4294967295"})
        Write(a_sFolder, std::string("fx-go-sounds-") + sz + ".ot", Replace(sText, "u|=1\n", std::string("u|=") + sz + "\n"));
    qCFxGo oEmpty;
    GameSeedsBoth(a_sFolder, "fx-go-empty", oEmpty);
    std::string const sBinary = SaveBinary(oFx);
    for (unsigned int uTo : {1000001u, 0xFFFFFFFFu})
        Write(a_sFolder, "fx-go-counts-" + std::to_string(uTo) + ".ob", ReplaceWord(sBinary, 1u, uTo, true));
    // Each list gets a different odd delay: NaN for the sound, -1 for the particle and infinity
    // for the effect. The object's texts were all taken before this.
    roSound.m_fDelay = std::nanf("");
    oFx.m_vpParticles[0]->m_fDelay = -1.0f;
    oFx.m_vpParticleEffects[0]->m_fDelay = std::numeric_limits<float>::infinity();
    Write(a_sFolder, "fx-go-odd-delays.ob", SaveBinary(oFx));
    for (bool b : {false, true})
    {
        qCFxGoState oState;
        oState.m_bIsPlaying = b;
        GameSeedsBoth(a_sFolder, std::string("fx-go-state-") + (b ? "playing" : "idle"), oState);
    }

    qCGoCptProjectile oProjectile;
    oProjectile.m_rrGeometry.Set("Models"_qs, "Ball.qgeo"_qs);
    GameSeedsBoth(a_sFolder, "projectile-component", oProjectile);
    qCGoCpt3dIcon oIcon;
    GameSeedsBoth(a_sFolder, "icon-3d-component", oIcon);
    qCUIVfxWindowDesc oDesc;
    oDesc.m_sName = "Menu effect"_qs;
    oDesc.m_pSettings.SetTargetName("level:MenuFx"_qs);
    GameSeedsBoth(a_sFolder, "vfx-window-desc", oDesc);
    // The finite description has been saved in both forms above, so these sizes touch the binary
    // seed alone.
    oDesc.m_fSizeX = std::nanf("");
    oDesc.m_fSizeY = -std::numeric_limits<float>::infinity();
    Write(a_sFolder, "vfx-window-desc-nan.ob", SaveBinary(oDesc));
}

namespace
{
// The decal written at one of its minors: its registered minor lowered for
// the save, with the cooked and object-data flags given.
std::string DecalSeed(qCDecalGo& a_ro, unsigned int a_uMinor, bool a_bBinary, bool a_bCooked, bool a_bObjectData)
{
    // The registered class object is shared by the whole program, so the lowered minor holds for
    // every decal save until it is put back further down. There must be no early return in
    // between, or later decals would be written under the wrong minor. Output is taken only when
    // both opening and saving succeed. An empty result is reported on stderr and still returned,
    // so the caller goes on and writes it.
    qCMetaClass& roClass = *static_cast<qCMetaClass*>(qCTRegisterClass<qCDecalGo>::MetaClass());
    roClass.SetVersion(qMakeClassVersion(1, a_uMinor));
    std::string sOut;
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        qCBinarySaver oSaver;
        oSaver.m_bCooked = a_bCooked;
        oSaver.m_bSaveGroup1 = a_bObjectData;
        if (oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(a_ro, "Object"))
            sOut.assign(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
    }
    else
    {
        qCMemoryTextStream oStream;
        qCTextSaver oSaver;
        oSaver.m_bCooked = a_bCooked;
        oSaver.m_bSaveGroup1 = a_bObjectData;
        if (oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(a_ro, "Object"))
            sOut = oStream.m_sContent.m_sz;
    }
    roClass.SetVersion(qMakeClassVersion(1, qCDecalGo::c_uMinor));
    if (sOut.empty())
        std::fprintf(stderr, "seeds: a decal save at minor %u failed\n", a_uMinor);
    return sOut;
}

// The bytes of a value as a binary file stores them.
template <class T>
std::string DecalSeedBytes(T const& a_t)
{
    // Copies the memory of the value, so it suits types that hold plain numbers, such as a
    // triangle or a position. A type with pointers or padding would give bytes that no file
    // contains.
    return std::string(reinterpret_cast<char const*>(&a_t), sizeof(T));
}

// The word at the start of the first match of a_sPattern set to a_uValue.
std::string DecalSeedSetWordAt(std::string a_s, std::string const& a_sPattern, size_t a_uOffset, unsigned int a_uValue)
{
    // The offset counts bytes from the start of the match, so a pattern can be long enough to be
    // found just once while the word to change lies inside it. Without a match it prints a message
    // and returns the bytes unchanged.
    size_t const u = a_s.find(a_sPattern);
    if (u == std::string::npos)
        std::fprintf(stderr, "seed mutation not applied: decal mesh pattern not found\n");
    else
        SetWord(a_s, u + a_uOffset, a_uValue);
    return a_s;
}
}   // namespace

// Decals at every minor, plain and cooked (a live mesh stored), some without
// the object data; cooked meshes with an index at and past the vertex count,
// counts of all ones, no vertices, a NaN position, and cut inside the mesh.
void GameSeedsDecals(std::string const& a_sFolder)
{
    // The scene is declared before the decal, so it is destroyed after it. The decal must have its
    // scene and be registered before its mesh buffer is asked for below.
    qCGameScene oScene;
    qCDecalGo oDecal;
    oDecal.SetGoName("Mark"_qs);
    oDecal.SetInitialPos(qCVec3(0.0f, 0.5f, 0.0f));
    oDecal.m_sRenderPassName = "Decals"_qs;
    oDecal.m_v2TexRectSize = qCVec2(0.5f, 0.5f);
    oDecal.SetScene(&oScene);
    oDecal.OnGameRegister();
    qCMeshBuffer* const pBuffer = oDecal.GetMeshBuffer();
    if (!pBuffer)
    {
        std::fprintf(stderr, "seeds: the decal has no mesh buffer\n");
        return;
    }
    // Without a render module the buffer holds the default box: replaced,
    // in the plain forms whose words the mutations below look for.
    qSTriangleMesh& roLive = *pBuffer->GrabSingle();
    roLive.ClearContent();
    roLive.SetTrianglesSerializationFormat(qSTriangleMeshTriangleSerializationFormat::Plain);
    roLive.SetVertexSerializationFormat(qSTriangleMeshVertexSerializationFormat::Plain);
    qSVertex* const pQuad = roLive.AddQuads(1);
    // The quad lies flat at a height of 0.05 with its corners 0.25 from the centre. The texture
    // coordinates are the horizontal position plus 0.5: the corner (-0.25, 0.25) gets (0.25,
    // 0.75). They span 0.5 each way, the same number as the rectangle size set above.
    qCVec3 const av[4] = {qCVec3(-0.25f, 0.05f, -0.25f), qCVec3(-0.25f, 0.05f, 0.25f), qCVec3(0.25f, 0.05f, 0.25f),
                          qCVec3(0.25f, 0.05f, -0.25f)};
    qCVec2 const avUv[4] = {qCVec2(0.25f, 0.25f), qCVec2(0.25f, 0.75f), qCVec2(0.75f, 0.75f), qCVec2(0.75f, 0.25f)};
    for (unsigned int i = 0; i < 4; ++i)
    {
        pQuad[i].m_v3Position = av[i];
        pQuad[i].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
        pQuad[i].m_v2TexCoord = avUv[i];
        pQuad[i].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    }

    for (unsigned int uMinor = 0; uMinor <= qCDecalGo::c_uMinor; ++uMinor)
    {
        std::string const sName = "decal-minor-" + std::to_string(uMinor);
        // The three flags are binary, cooked and object data. Each minor is thus written as plain
        // text without the mesh and as cooked binary with it, and both are loaded back.
        std::string const sPlain = DecalSeed(oDecal, uMinor, false, false, true);
        std::string const sCooked = DecalSeed(oDecal, uMinor, true, true, true);
        Write(a_sFolder, sName + ".ot", sPlain);
        Write(a_sFolder, sName + "-cooked.ob", sCooked);
        GameSeedsCheckAs<qCDecalGo>(sName, sPlain);
        GameSeedsCheckAs<qCDecalGo>(sName + " (cooked)", sCooked);
    }
    // Cooked text without the object data, at one middle minor and at a late one. These are
    // written without a load check.
    for (unsigned int uMinor : {6u, 13u})
        Write(a_sFolder, "decal-minor-" + std::to_string(uMinor) + "-no-object-data.ot",
              DecalSeed(oDecal, uMinor, false, true, false));
    Write(a_sFolder, "decal-cooked.ot", DecalSeed(oDecal, qCDecalGo::c_uMinor, false, true, true));

    // The live mesh as the save welded it: its words locate the mutations.
    std::string const sBase = DecalSeed(oDecal, qCDecalGo::c_uMinor, true, true, true);
    qSTriangle const& rT = roLive.m_vTriangles[1];
    // Two triangles make up the quad, so the pattern is the count 2 followed by the bytes of both.
    // The vertex pattern is built the same way from the vertex count and the first position. Both
    // rely on the plain forms chosen above, in which these words stand in the file as they do in
    // memory.
    std::string const sTriangles = Word(2) + DecalSeedBytes(roLive.m_vTriangles[0]) + DecalSeedBytes(rT);
    std::string const sVertices = Word(roLive.GetNbVertices()) + DecalSeedBytes(roLive.m_vVertices[0].m_v3Position);
    unsigned int const uVertices = roLive.GetNbVertices();
    // The offset skips the count (4 bytes), the first triangle (three indices, 12 bytes) and the
    // first index of the second triangle, so it lands on that triangle's second index at byte 20.
    // With four vertices the valid indices are 0 to 3, and the value written is 4, the first one
    // outside.
    Write(a_sFolder, "decal-baked-index-at-count.ob", DecalSeedSetWordAt(sBase, sTriangles, 4 + 12 + 4, uVertices));
    Write(a_sFolder, "decal-baked-index-past.ob", DecalSeedSetWordAt(sBase, sTriangles, 4 + 12 + 4, uVertices + 5));
    Write(a_sFolder, "decal-baked-triangles-all-ones.ob", DecalSeedSetWordAt(sBase, sTriangles, 0, 0xFFFFFFFFu));
    Write(a_sFolder, "decal-baked-vertices-all-ones.ob", DecalSeedSetWordAt(sBase, sVertices, 0, 0xFFFFFFFFu));
    size_t const uCut = sBase.find(sTriangles);
    // Ten bytes keep the triangle count and six bytes of the first triangle, so the file ends in
    // the middle of an index.
    if (uCut != std::string::npos)
        Write(a_sFolder, "decal-baked-truncated.ob", sBase.substr(0, uCut + 10));
    // The base bytes were saved before this, so the live mesh can be changed now. It is saved
    // again with the odd position, then emptied and saved a last time.
    roLive.m_vVertices[0].m_v3Position.m_fX = std::nanf("");
    Write(a_sFolder, "decal-baked-nan.ob", DecalSeed(oDecal, qCDecalGo::c_uMinor, true, true, true));
    roLive.ClearContent();
    Write(a_sFolder, "decal-baked-empty.ob", DecalSeed(oDecal, qCDecalGo::c_uMinor, true, true, true));
    // Undoes the setup in reverse order: the decal is unregistered while it still has its scene,
    // and is detached afterwards.
    oDecal.OnGameUnregister();
    oDecal.SetScene(nullptr);
}

// A function of its own so that the decal is out of scope before the flush: it is destroyed when
// GameSeedsDecals returns. Calling the flush at the end of that function would run it while the
// decal still exists.
void GameSeedsDecalsAndFlush(std::string const& a_sFolder)
{
    GameSeedsDecals(a_sFolder);
    qCGeometry::FlushPendingLibraries();   // the decal's buffers go before the libraries do
}

// Occluders at both minors with a zero and a NaN half size; 2D animations
// with a zero, negative and NaN duration (binary: the text saver refuses NaN).
void GameSeedsOccluderAndAnim(std::string const& a_sFolder)
{
    qCQuadOccluderGo oOccluder;
    oOccluder.SetGoName("Wall"_qs);
    oOccluder.SetInitialPos(qCVec3(0.0f, 0.0f, 10.0f));
    // Saved as false, the last "b|=0" row of the text. Minor 0 is made by removing that row, here
    // and again for the zero half size, so this switch must stay off.
    oOccluder._UiSetActiveInEdition(false);
    GameSeedsBoth(a_sFolder, "occluder", oOccluder);
    std::string sMinor0 = GameSeedsWithMinor(SaveText(oOccluder), "qCQuadOccluderGo[199702632]", 1, 0);
    sMinor0.erase(sMinor0.rfind("b|=0\n"), 5);
    Write(a_sFolder, "occluder-minor-0.ot", sMinor0);
    GameSeedsCheckAs<qCQuadOccluderGo>("occluder-minor-0", sMinor0);
    oOccluder.m_v2HalfSize = qCVec2(0.0f, 0.0f);
    std::string const sZero = SaveText(oOccluder);
    Write(a_sFolder, "occluder-half-zero.ot", sZero);
    std::string sZero0 = GameSeedsWithMinor(sZero, "qCQuadOccluderGo[199702632]", 1, 0);
    sZero0.erase(sZero0.rfind("b|=0\n"), 5);
    Write(a_sFolder, "occluder-half-zero-minor-0.ot", sZero0);
    oOccluder.m_v2HalfSize = qCVec2(std::nanf(""), 2.0f);
    Write(a_sFolder, "occluder-half-nan.ob", SaveBinary(oOccluder));

    qC2dElementAnimGo oAnim;
    oAnim.SetGoName("Slide"_qs);
    // Adds a key at time 1 to the move animation, so the seeds have a curve to save. The duration
    // is then changed three times on this same object; zero and -2 can be written as text, NaN
    // only as binary.
    oAnim.m_oAnim.m_oMoveAnim.SetOrInsertAt(1.0f, qCVec2(1.0f, 0.0f));
    GameSeedsBoth(a_sFolder, "2d-anim", oAnim);
    oAnim.m_oAnim.m_fDuration = 0.0f;
    Write(a_sFolder, "2d-anim-duration-zero.ot", SaveText(oAnim));
    oAnim.m_oAnim.m_fDuration = -2.0f;
    Write(a_sFolder, "2d-anim-duration-negative.ot", SaveText(oAnim));
    oAnim.m_oAnim.m_fDuration = std::nanf("");
    Write(a_sFolder, "2d-anim-duration-nan.ob", SaveBinary(oAnim));
}

// The particle kinds: the particle component at every minor (the old
// additive and alpha-test switches of minors 0 to 5, the setting's three
// groups at minor 10, one point emitter and one billboard-free setting),
// with NaN, infinite and negative sizes, lives, rates, durations and aspect
// ratios; the particle effect component at minors 0 and 1; the basic
// emitter at minors 0 and 1; the holder object with a tank of three
// particles; each cut short once.
void GameSeedsParticles(std::string const& a_sFolder)
{
    qCGoCptParticle oCpt;
    oCpt.m_oParticleSetting.m_oEmitSettings.AddSetting(
        *qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>());
    GameSeedsBoth(a_sFolder, "particle-cpt-minor-12", oCpt);
    std::string const sCpt = SaveText(oCpt);
    // Splits the saved component into parts for the older forms. The header ends behind the
    // opening brace, whose match is 12 characters long. The setting is the record C5 up to the
    // final number of the component, and the groups are what lies inside that record: the first 6
    // characters, its opening, and its three closing rows are left off.
    std::string const sHeader = sCpt.substr(0, sCpt.find("Object=C0\n{\n") + 12);
    size_t const uSetting = sCpt.find("=C5\n{\n");
    std::string const sSetting = sCpt.substr(uSetting, sCpt.rfind("u|=0\n}") - uSetting);
    std::string const sGroups = sSetting.substr(6, sSetting.rfind("b|=0\nu|=0\nb|=1\n}\n") - 6);
    // A ramp with a single key: a mode of 0, limits that are the lowest and the highest finite
    // float, a length of 1, the key's place at 0.5 and then its value. The colour ramp has four
    // numbers for that value, the size ramp below has one.
    char const szRamp[] = "u|=0\nf|=-3.40282347e+38\nf|=3.40282347e+38\nu|Vector.Length=1\nf|=0.5\nf|=0.25\nf|=0.5\n"
                          "f|=0.75\nf|=1\n";
    char const szSizeRamp[] = "u|=0\nf|=-3.40282347e+38\nf|=3.40282347e+38\nu|Vector.Length=1\nf|=0.5\nf|=3\n";
    // Writes the rows by hand in the order a reader takes them, and each condition states which
    // minors have the part. Minor 4, for example, gets the shared rows, the first old switch, the
    // twelve floats added at minor 1, the second old switch and the colour ramp. Minor 10 has the
    // setting's groups directly among its rows, while minors 11 and 12 have the whole record.
    for (unsigned int u = 0; u <= 12; ++u)
    {
        std::string t = Replace(sHeader, "[4062192](1.12)", "[4062192](1." + std::to_string(u) + ")");
        t += "b|SyncAllowed=0\ns|=\ns|=\nf|r=0.5\nf|g=0.25\nf|b=0.125\nf|a=1\nf|=0.3\nf|=0.1\nf|=2\nf|=0.5\n"
             "f|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\n";
        if (u <= 5)
            t += "b|=1\n";
        t += "b|=1\nb|=0\nf|=3\n";
        if (u >= 1)
            t += "f|=7\nf|=8\nf|=9\nf|=0\nf|=1\nf|=0\nf|=1\nf|=1\nf|=1\nf|=0\nf|=-9.8\nf|=0\n";
        if (u >= 3 && u <= 5)
            t += "b|=1\n";
        if (u >= 4)
            t += szRamp;
        if (u >= 5)
            t += "f|=20\n";
        if (u >= 6)
            t += "u|=2\nu|=2\n";
        if (u >= 7)
            t += szSizeRamp;
        if (u >= 8)
            t += "f|=0.25\nf|=0.125\n";
        if (u >= 9)
            t += "b|=1\nf|=2\n";
        if (u == 10)
            t += sGroups;
        if (u >= 11)
            t += sSetting;
        if (u >= 12)
            t += "u|=7\n";
        t += "}\n";
        std::string const sName = "particle-cpt-text-minor-" + std::to_string(u);
        Write(a_sFolder, sName + ".ot", t);
        GameSeedsCheckAs<qCGoCptParticle>(sName, t);
    }
    std::string const sBinary = SaveBinary(oCpt);
    Write(a_sFolder, "particle-cpt-short.ob", sBinary.substr(0, sBinary.size() * 2 / 3));
    // Numbers loading bypasses the setters with.
    float const fNaN = std::nanf(""), fInf = std::numeric_limits<float>::infinity();
    // Each row pairs a file name with a function that spoils one aspect of a component. The
    // lambdas become plain function pointers and so cannot capture anything, which is why NaN and
    // infinity are passed in as arguments.
    struct
    {
        char const* szName;
        void (*pfSet)(qCGoCptParticle&, float, float);
    } const aBad[] = {
        {"particle-cpt-size-nan", [](qCGoCptParticle& o, float n, float) { o.m_fSizeMean = n, o.m_fSizeBias = n; }},
        {"particle-cpt-size-negative", [](qCGoCptParticle& o, float, float) { o.m_fSizeMean = -2.0f, o.m_fSizeBias = 5.0f; }},
        {"particle-cpt-life-zero", [](qCGoCptParticle& o, float, float) { o.m_fLifeMean = 0.0f, o.m_fLifeBias = 0.0f; }},
        {"particle-cpt-life-negative", [](qCGoCptParticle& o, float, float) { o.m_fLifeMean = -1.0f, o.m_fLifeBias = 1.0f; }},
        {"particle-cpt-life-nan", [](qCGoCptParticle& o, float n, float) { o.m_fLifeMean = n; }},
        {"particle-cpt-rate-inf", [](qCGoCptParticle& o, float, float i) { o.m_fParticlePerSecond = i; }},
        {"particle-cpt-rate-huge", [](qCGoCptParticle& o, float, float) { o.m_fParticlePerSecond = 3e38f; }},
        {"particle-cpt-rate-negative", [](qCGoCptParticle& o, float, float) { o.m_fParticlePerSecond = -10.0f; }},
        {"particle-cpt-rate-nan", [](qCGoCptParticle& o, float n, float) { o.m_fParticlePerSecond = n; }},
        {"particle-cpt-duration-nan", [](qCGoCptParticle& o, float n, float) { o.m_fTotalDuration = n; }},
        {"particle-cpt-duration-negative", [](qCGoCptParticle& o, float, float) { o.m_fTotalDuration = -1.0f; }},
        {"particle-cpt-aspect-inf", [](qCGoCptParticle& o, float, float i) { o.m_fAspectRatio = -i; }},
        {"particle-cpt-vectors-nan", [](qCGoCptParticle& o, float n, float) { o.m_vSpeedMean = qCVec3(n, 0.0f, n), o.m_vPosBias = qCVec3(n, n, n); }},
        {"particle-cpt-modes-unknown", [](qCGoCptParticle& o, float, float) {
             o.m_eMaterialAlphaMode = static_cast<qCMaterial::AlphaMode::Type>(77u);
             o.m_eColorAlphaMode = static_cast<qSParticleColorAlphaMode::EType>(0xFFFFFFFFu);
         }},
    };
    for (auto const& r : aBad)
    {
        // A new component is made for each row, so the odd values do not add up from one seed to
        // the next. It is set to emit on start, so the spoiled numbers belong to a component that
        // is switched on.
        qCGoCptParticle o;
        o.m_bEmitsOnStart = true;
        r.pfSet(o, fNaN, fInf);
        Write(a_sFolder, std::string(r.szName) + ".ob", SaveBinary(o));
    }

    qCGoCptParticleEffect oEffect;
    oEffect.m_oParticleSetting.m_oEmitSettings.AddSetting(
        *qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>());
    oEffect.m_oParticleSetting.m_uSeed = 7;
    GameSeedsBoth(a_sFolder, "particle-effect-cpt-minor-1", oEffect);
    std::string sEffect0 = Replace(SaveText(oEffect), "[97598990](1.1)", "[97598990](1.0)");
    // The 16 is the length of the "b|SyncAllowed=0" row with its line end. The two extra rows of
    // minor 0, a switch and a float, go directly behind it.
    sEffect0.insert(sEffect0.find("b|SyncAllowed=0\n") + 16, "b|=1\nf|=2.5\n");
    Write(a_sFolder, "particle-effect-cpt-minor-0.ot", sEffect0);
    GameSeedsCheckAs<qCGoCptParticleEffect>("particle-effect-cpt-minor-0", sEffect0);

    qCBasicParticleGo oEmitter;
    oEmitter.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oEmitter.m_oParticle.m_fParticlePerSecond = 40.0f;
    GameSeedsBoth(a_sFolder, "basic-particle-minor-1", oEmitter);
    std::string sEmitter0 = Replace(SaveText(oEmitter), "[33607180](1.1)", "[33607180](1.0)");
    // Walks backwards from the closing brace over seven float rows, one for each turn of the loop,
    // and then erases from the first of them up to the brace. It counts rows and does not match
    // values, so it depends on the object ending in at least seven floats.
    size_t uCut = sEmitter0.rfind("}\n");
    for (int i = 0; i < 7; ++i)
        uCut = sEmitter0.rfind("f|", uCut - 1);
    sEmitter0.erase(uCut, sEmitter0.rfind("}\n") - uCut);
    Write(a_sFolder, "basic-particle-minor-0.ot", sEmitter0);
    GameSeedsCheckAs<qCBasicParticleGo>("basic-particle-minor-0", sEmitter0);

    qCBasicParticleHolderGo oHolder;
    for (int i = 0; i < 3; ++i)
        oHolder.m_oHolder.GrabParticle(oHolder.m_oHolder.RequestParticle(qCVec3(float(i), 0.0f, 0.0f), 0.25f)).m_fLife = 2.0f;
    oHolder.m_oNode.SetScale(qCVec3(2.0f, 2.0f, 2.0f));
    oHolder.SetInitialPos(qCVec3(0.0f, 1.0f, 0.0f));
    GameSeedsBoth(a_sFolder, "particle-holder", oHolder);
    std::string const sHolder = SaveBinary(oHolder);
    Write(a_sFolder, "particle-holder-short.ob", sHolder.substr(0, sHolder.size() - 9));
    // The scale and the half size of the first particle are spoiled after the finite holder has
    // been saved and cut short, so they appear in the last binary seed only.
    oHolder.m_oNode.SetScale(qCVec3(fNaN, fInf, 0.0f));
    oHolder.m_oHolder.GrabParticle(0).m_v2HalfSize = qCVec2(fNaN, -fInf);
    Write(a_sFolder, "particle-holder-nan.ob", SaveBinary(oHolder));
}

int main(int a_iArgc, char** a_aszArgv)
{
    // Exactly one argument is expected, the folder. The usage error returns 2, which sets it apart
    // from a finished run, which returns 0 even when some seeds were reported.
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qGameData_seeds <corpus folder>\n");
        return 2;
    }
    // Has to stay in front of the writers: they create objects through registered classes from
    // their first lines on.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    WriteBoneAndNoteSeeds(sFolder);
    WriteTextSeeds(sFolder);
    WriteGeometryComponentSeeds(sFolder);
    WriteServiceTestSeeds(sFolder);
    GameSeedsRenderSettings(sFolder);
    GameSeedsSounds(sFolder);
    GameSeedsVfxObjects(sFolder);
    GameSeedsVisualEffects(sFolder);

    qCGameDataGo oCondition;
    oCondition.SetGoName("Cond"_qs);
    qCBoolGoDelegateGameTest* const pTest = qCTRegisterClass<qCBoolGoDelegateGameTest>::ms_pMetaClass->CreateObjectPtrT<qCBoolGoDelegateGameTest>();
    // The test asks the condition itself. 920803 is the id under which the fixture registers
    // Sc_IsOpen, so the probe's answer is whether that same object is visible.
    pTest->m_oDelegate.m_oTarget.SetTargetName("level:Cond"_qs);
    pTest->m_oDelegate.m_uMethodId = 920803;
    oCondition.m_oProbe.SetTest(pTest);
    GameSeedsDelegateCall(oCondition.m_oCallTrue, "level:Cond", 8243).m_fDelay = 0.5f;    // triggers itself again
    // Goes to the object of the other kind that ResolveGo returns for "Other", so this file mixes
    // targets of two classes in one signal.
    GameSeedsDelegateCall(oCondition.m_oCallTrue, "level:Other", 1273886);
    GameSeedsDelegateCall(oCondition.m_oCallTrue, "level:Cond", 8243).m_oDelegate.m_iSubObjectId = 2;
    // The cast matches the meta class passed to CreateCall, as in GameSeedsDelegateCall. The
    // conditional call has a signal of its own, so the delegate call added to it next is nested
    // one level deeper than the others.
    qCConditionalGameCall& roCond = *static_cast<qCConditionalGameCall*>(
        oCondition.m_oCallTrue.CreateCall(*qCTRegisterClass<qCConditionalGameCall>::ms_pMetaClass));
    GameSeedsDelegateCall(roCond.m_oSignalSuccess, "level:Cond", 8243);
    // The method id 0 makes this the call without a method; its target name is still a valid one.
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
    // The first version row belongs to the true signal, so the search starts again one character
    // later to find the second, where the false signal begins. This needs a condition whose false
    // signal is empty and whose true signal holds one call.
    size_t const uFalse = sSmall.find("u|Version=1\n", sSmall.find("u|Version=1\n") + 1);
    std::string sMinor0 = Replace(sSmall, "qCConditionGo[8240](1.1)", "qCConditionGo[8240](1.0)");
    // The position and the length are measured in the current text and applied to the lowered one.
    // They fit because "(1.1)" and "(1.0)" have the same length.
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
    // These three texts are older forms of the small condition: the condition without its false
    // signal, the call without its delay row, and a file of format 1.8 in which the delegate's
    // method stands without the two numbers around it and the target without its switch.
    for (auto const& r : aOld)
    {
        Write(sFolder, std::string(r.m_szName) + ".ot", r.m_sText);
        GameSeedsCheck(r.m_szName, r.m_sText);
    }
    GameSeedsPositioned(sFolder);
    GameSeedsLogic(sFolder);
    GameSeedsPrefab(sFolder);
    GameSeedsComponents(sFolder);
    GameSeedsGeometryTests(sFolder);
    GameSeedsAvoidanceTests(sFolder);
    WriteAnimShadowSolidSeeds(sFolder);
    WriteMaterialSeeds(sFolder);
    GameSeedsMeshes(sFolder);
    GameSeedsLights(sFolder);
    GameSeedsLightObjects(sFolder);
    GameSeedsCameras(sFolder);
    GameSeedsStagingsAndShakes(sFolder);
    GameSeedsOccluderAndAnim(sFolder);
    GameSeedsDecalsAndFlush(sFolder);
    GameSeedsParticles(sFolder);
    GameSeedsFxAndProjectiles(sFolder);
    return 0;
}
