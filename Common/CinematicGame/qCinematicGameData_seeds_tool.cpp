// Writes the seed corpus of the game bloc library's object-file fuzz target:
// writer-made cinematics holding sound blocs (2D and 3D, looping or not) and
// particle blocs, text and binary, the sound bloc's older layouts (the bare
// sound reference of minors 0 and 1), every class row at older minors, and
// binary cuts; the camera blocs at every minor, under their former name,
// with non-finite times, trims, speeds and weights, tracks of 0 to 2 keys
// and cuts; the object, visibility, light, call and controller blocs likewise,
// the cinematic object at every component minor and its saved states with
// odd times. Run by scripts/object-file-seeds.sh.
//   qCinematicGameData_seeds <corpus folder>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <limits>

#include "Common/CinematicGame/qCCameraActiveLightCineBloc.h"
#include "Common/CinematicGame/qCCineBlocDelegate.h"
#include "Common/CinematicGame/qCCineBlocGameCall.h"
#include "Common/CinematicGame/qCCineBlocObjectAnim.h"
#include "Common/CinematicGame/qCCineControlerCineBloc.h"
#include "Common/CinematicGame/qCCinematicGo.h"
#include "Common/CinematicGame/qCLightOverrideCineBloc.h"
#include "Common/CinematicGame/qCShowHideCineBloc.h"
#include "Common/CinematicGame/qCineBlocCamera_testutil.h"
#include "Common/CinematicGame/qCineBlocParticle.h"
#include "Common/CinematicGame/qCineBlocSound.h"
#include "Common/CinematicGame/qCineBlocSound_testutil.h"
#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Makes a bloc through its registered class, the way a loader would, and hands it to the
// cinematic, which frees its blocs. The caller gets a reference to fill in and must not delete it;
// the reference lasts only as long as the cinematic holds the bloc.
template <class T>
T& CineGameSeedsAdd(qCCinematic& a_ro, char const* a_szName, float a_fStart)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    p->m_sBlocName = qCTStr<char>(a_szName);
    p->m_fStartTime = a_fStart;
    p->m_uLine = a_ro.m_vpBlocs.GetLength();
    a_ro.AddBloc(*p);
    return *p;
}

// Four blocs that overlap on a timeline of 3 s: the 2D sound runs from 0 to 1.5, the 3D one from
// 0.5 to 2.5, the particles from 1 to 2, and the last starts at 2 with its default duration.
void CineGameSeedsFill(qCCinematic& a_ro)
{
    a_ro.m_fDuration = 3.0f;
    qCCineBlocSound& r2d = CineGameSeedsAdd<qCCineBlocSound>(a_ro, "2d", 0.0f);
    r2d.m_fDuration = 1.5f;
    r2d.m_oDesc.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    r2d.m_oDesc.m_b2d = true;
    r2d.m_oDesc.m_bCanLoop = true;
    qCCineBlocSound& r3d = CineGameSeedsAdd<qCCineBlocSound>(a_ro, "3d", 0.5f);
    r3d.m_fDuration = 2.0f;
    r3d.m_oDesc.m_rrSound.Set("snd"_qs, "fx/b.wav"_qs);
    // A random pitch and a fade-in move fields of the description off the values the 2D bloc
    // leaves alone, so the two saved descriptions differ in more than the sound.
    r3d.m_oDesc.m_fPitchRandom = 0.1f;
    r3d.m_oDesc.m_oFade.m_fFadeIn = 0.25f;
    qCCineBlocParticle& rParticle = CineGameSeedsAdd<qCCineBlocParticle>(a_ro, "particle", 1.0f);
    rParticle.m_fDuration = 1.0f;
    qC3dParticleEmitterPointSettings* const pEmitter =
        qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>();
    pEmitter->m_oLife = qCFloatInterval{0.2f, 0.4f};
    pEmitter->m_uEmissionBurst = 4;
    rParticle.m_oParticleSetting.m_oEmitSettings.AddSetting(*pEmitter);
    rParticle.m_oParticleSetting.m_uSeed = 3;
    // No emitter setting is added, so the saved list is empty; the returned reference is not
    // needed.
    CineGameSeedsAdd<qCCineBlocParticle>(a_ro, "empty particle", 2.0f);
}

// Loads the bytes into a fresh cinematic and compares the outcome with the expected one. A
// mismatch is only printed: the seed stays in the corpus, the run goes on and the exit code does
// not change. The message tells what happened, so "loads" means the seed was expected to be
// refused.
void CineGameSeedsCheck(std::string const& a_sName, std::string const& a_sBytes, bool a_bMustLoad)
{
    qCCinematic o;
    bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), o);
    if (bLoaded != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), bLoaded ? "loads" : "does not load");
}

// Every class row of the text at minors 0 to its own, the newer fields left in.
void CineGameSeedsOlderRows(std::string const& a_sFolder, std::string const& a_sText, std::string const& a_sPrefix = "")
{
    // Each search restarts one character past the last hit, so a row that is skipped below cannot
    // hold the loop in place.
    for (size_t u = a_sText.find("*Class"); u != std::string::npos; u = a_sText.find("*Class", u + 1))
    {
        size_t const uOpen = a_sText.find("](1.", u);
        size_t const uEnd = a_sText.find('\n', u);
        // The version is searched from the row's start to the end of the whole text, so a hit past
        // the line end belongs to a later row. Such a row, or one with no major version 1 after
        // it, gives no seed.
        if (uOpen == std::string::npos || uOpen > uEnd)
            continue;
        // Skips the four characters "](1." to reach the minor's first digit: in
        // "qCCineBlocSound[20520690](1.2)" that is the 2.
        size_t const uMinor = uOpen + 4;
        // atoi stops at the closing bracket, so a minor of several digits is read whole.
        int const iMinor = std::atoi(a_sText.c_str() + uMinor);
        // The text between the star and the equals sign goes into the file name, which keeps the
        // seeds of different rows apart.
        std::string const sRow = a_sText.substr(u + 1, a_sText.find('=', u) - u - 1);
        // Stops below the row's own minor: a class at minor 2 gives seeds for 0 and 1, a class at
        // minor 0 gives none.
        for (int i = 0; i < iMinor; ++i)
        {
            // Starts again from the untouched text, so each seed has exactly one row changed.
            std::string s = a_sText;
            // The length replaced is the digit count of the current minor, so going from 10 to 9
            // removes both digits and leaves the bracket in place.
            s.replace(uMinor, std::to_string(iMinor).size(), std::to_string(i));
            // Written without a load check: the row claims an older layout than the fields have,
            // so neither outcome is expected.
            Write(a_sFolder, a_sPrefix + "minor-" + sRow + "-" + std::to_string(i) + ".ot", s);
        }
    }
}
} // namespace

// Declared ahead because main and CineGameSeedsWrite call functions defined further down.
void CineGameSeedsWrite(std::string const& a_sFolder);
void CamBlocSeedsWrite(std::string const& a_sFolder);
void GameBlocSeedsWrite(std::string const& a_sFolder);

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qCinematicGameData_seeds <corpus folder>\n");
        return 2;
    }
    // The registered functions are sorted before they are run, and they must have run before the
    // first fill, which creates its blocs through the registered classes. The tear-down call below
    // passes the same bounds, so it covers the range that was started.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, 3700, 7000);
    CineGameSeedsWrite(a_aszArgv[1]);
    qCGlobalFunction::InvokeAll(false, 3700, 7000);
    return 0;
}

// Every seed, its objects gone before the classes are torn down.
void CineGameSeedsWrite(std::string const& a_sFolder)
{
    qCCinematic oAll;
    CineGameSeedsFill(oAll);
    std::string const sText = SaveText(oAll);
    std::string const sBinary = SaveBinary(oAll);
    Write(a_sFolder, "blocs.ot", sText);
    Write(a_sFolder, "blocs.ob", sBinary);
    // The second argument asks for the cooked form. These two files get no load check.
    Write(a_sFolder, "blocs-cooked.ot", SaveText(oAll, true));
    Write(a_sFolder, "blocs-cooked.ob", SaveBinary(oAll, true));
    CineGameSeedsCheck("blocs.ot", sText, true);
    CineGameSeedsCheck("blocs.ob", sBinary, true);
    // Text only, since the rows are found by their text pattern. With no prefix given, the files
    // are named "minor-" and the row.
    CineGameSeedsOlderRows(a_sFolder, sText);
    // The sound bloc's older layouts, in a cinematic of their own.
    for (unsigned int uMinor : {0u, 1u})
        for (bool bBinary : {false, true})
        {
            std::string const sName = "sound-minor-" + std::to_string(uMinor) + (bBinary ? ".ob" : ".ot");
            // Here the fields really have the old layout, unlike the seeds that only change the
            // row, so both minors must load. Serialize reads 0 and 1 the same way, as a sound
            // reference and a duration; the two seeds differ in the class row alone.
            std::string const s = qCineBlocSoundOldCinematic("ui/a.wav", bBinary, uMinor);
            Write(a_sFolder, sName, s);
            CineGameSeedsCheck(sName, s, true);
        }
    // Prefixes of the binary form, from the empty file upwards: 30 bytes would give cuts of 0, 13
    // and 26. The step is odd, so successive cuts fall at different places within a four-byte
    // word. The full length is never reached.
    for (size_t u = 0; u < sBinary.size(); u += 13)
        Write(a_sFolder, "cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));
    CamBlocSeedsWrite(a_sFolder);
    GameBlocSeedsWrite(a_sFolder);
}

namespace
{
// The camera blocs, filled: an animation bloc on its own track (0, 1 or 2
// keys) with a camera and a reference naming nothing here, a root, a point
// bloc and a noise, with the given value in their times, trims, speeds,
// weights and fades.
void CamBlocSeedsFill(qCCinematic& a_ro, unsigned int a_uKeys, float a_fOdd)
{
    // A given value of exactly 1 marks the plain case, for which some fields below take a usual
    // value of their own. The comparisons are exact, so the tables that call this must keep 1.0
    // for their plain entry.
    a_ro.m_fDuration = 4.0f;
    qCCamRootCineBloc& rRoot = CineGameSeedsAdd<qCCamRootCineBloc>(a_ro, "root", 0.0f);
    rRoot.m_fDuration = 3.0f;
    rRoot.m_iTransition = qECameraTransitionMode::Linear;
    // Only NaN differs from itself, so NaN alone reaches the transition time; the infinities, 0
    // and -3 all leave it at 0.5.
    rRoot.m_fTransitionTime = a_fOdd == a_fOdd ? 0.5f : a_fOdd;
    qCCineBlocCamAnim& rAnim = CineGameSeedsAdd<qCCineBlocCamAnim>(a_ro, "anim", 0.0f);
    // Keys lie 2 s apart: two keys get times 0 and 2, one key gets time 0, and none leaves the
    // track empty. CamBlocSeedsWrite searches the saved bytes for the times 0 and 2, so a change
    // of step must be made there too.
    for (unsigned int u = 0; u < a_uKeys; ++u)
        rAnim.m_oTrack.AddEndKey(static_cast<float>(u) * 2.0f,
                                 qCAnimKeyTr{qCQuaternion::Identity, qCVec3(static_cast<float>(u), 1.0f, 2.0f)}, false);
    rAnim.m_fStartTrim = 0.25f;
    rAnim.m_fEndTrim = a_fOdd;
    // Any value but the plain one gives speed 0 here; the value itself goes into the speed of the
    // next bloc, so one cinematic holds both cases.
    rAnim.m_fSpeed = a_fOdd == 1.0f ? 1.0f : 0.0f;
    rAnim.m_fIntensity = a_fOdd;
    rAnim.m_fRoll = 0.5f;
    rAnim.m_pReference.SetTargetName("level:Nothing"_qs);
    qCCineBlocCamAnim& rOnCamera = CineGameSeedsAdd<qCCineBlocCamAnim>(a_ro, "on camera", 1.0f);
    rOnCamera.m_pCamera.SetTargetName("level:NoCamera"_qs);
    rOnCamera.m_fSpeed = a_fOdd;
    qCCamAnimPointsCineBloc& rPoints = CineGameSeedsAdd<qCCamAnimPointsCineBloc>(a_ro, "points", 0.5f);
    rPoints.m_fDuration = a_fOdd == 1.0f ? 2.0f : a_fOdd;
    rPoints.m_fFadeIn = a_fOdd;
    rPoints.m_fFadeOut = 0.5f;
    rPoints.m_bOverrideNearFar = true;
    rPoints.m_oFogMode = qCTriBool(false);
    rPoints.m_fEndRoll = a_fOdd;
    // The value is used as the start time itself, so the bloc may start at NaN, at an infinity or
    // before the timeline at -3.
    qCCineBlocCamNoise& rNoise = CineGameSeedsAdd<qCCineBlocCamNoise>(a_ro, "noise", a_fOdd == 1.0f ? 1.0f : a_fOdd);
    rNoise.m_fDuration = 2.0f;
    rNoise.m_fEaseInOut = a_fOdd == 1.0f ? 0.5f : a_fOdd;
    rNoise.m_fMaxIntensity = a_fOdd;
    rNoise.m_oCamModifier.m_vPosAmplitude = qCVec3(0.1f, 0.2f, 0.3f);
    rNoise.m_oCamModifier.m_vPosFrequency = qCVec3(1.0f, 2.0f, 3.0f);
}
} // namespace

// The camera blocs' seeds.
void CamBlocSeedsWrite(std::string const& a_sFolder)
{
    float const fInf = std::numeric_limits<float>::infinity();
    struct Odd
    {
        char const* szName;
        float f;
    };
    // The names become part of the file names, as in "camera-nan-keys0.ob", so they must stay
    // distinct or one seed overwrites another.
    Odd const aOdd[] = {{"plain", 1.0f}, {"nan", std::numeric_limits<float>::quiet_NaN()}, {"inf", fInf},
                        {"-inf", -fInf}, {"zero", 0.0f}, {"negative", -3.0f}};
    // Six values by three key counts give 18 binary seeds; the three finite values also give 9
    // text ones.
    for (Odd const& r : aOdd)
        for (unsigned int uKeys : {0u, 1u, 2u})
        {
            qCCinematic o;
            CamBlocSeedsFill(o, uKeys, r.f);
            std::string const sName = std::string("camera-") + r.szName + "-keys" + std::to_string(uKeys);
            std::string const sBinary = SaveBinary(o);
            Write(a_sFolder, sName + ".ob", sBinary);
            CineGameSeedsCheck(sName + ".ob", sBinary, true);
            // Infinity minus itself and NaN minus itself are both NaN, which compares unequal to
            // 0, while a finite value such as -3 gives 0 and passes.
            if (r.f - r.f == 0.0f)              // the text form carries finite values
            {
                std::string const sText = SaveText(o);
                Write(a_sFolder, sName + ".ot", sText);
                CineGameSeedsCheck(sName + ".ot", sText, true);
            }
        }
    // The plain filling with two keys is the base of the cooked seed, the overstated key count and
    // the cuts below.
    qCCinematic oAll;
    CamBlocSeedsFill(oAll, 2, 1.0f);
    std::string const sText = SaveText(oAll);
    std::string const sBinary = SaveBinary(oAll);
    Write(a_sFolder, "camera-cooked.ob", SaveBinary(oAll, true));
    // Every older minor of the two versioned blocs, from their layout writers.
    for (bool bBinary : {false, true})
    {
        char const* const szExt = bBinary ? ".ob" : ".ot";
        for (unsigned int uMinor = 0; uMinor < qCCineBlocCamAnim::c_uCurrentMinor; ++uMinor)
        {
            // Made with new and deleted below as its own type, not through the registered class,
            // so it must still belong to this loop once it has been saved.
            qCCineBlocCamAnimOldWriter* const p = new qCCineBlocCamAnimOldWriter();
            p->m_uMinor = uMinor;
            p->m_oTrack.AddEndKey(0.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3(1.0f, 0.0f, 0.0f)}, false);
            p->m_oTrack.AddEndKey(1.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3(2.0f, 0.0f, 0.0f)}, false);
            p->m_pCamera.SetTargetName("level:NoCamera"_qs);
            // The writer lays out the fields of the chosen minor, but the saved row still states
            // the current one. The row is then rewritten to that minor under the same name, so row
            // and fields agree and the seed must load.
            std::string const s = qCamBlocClassRow(qCamBlocSaveAlone(*p, bBinary), bBinary, "qCCineBlocCamAnim",
                                                   qCCineBlocCamAnim::c_uClassId, qCCineBlocCamAnim::c_uCurrentMinor,
                                                   "qCCineBlocCamAnim", uMinor);
            delete p;
            std::string const sName = "camera-anim-minor-" + std::to_string(uMinor) + szExt;
            Write(a_sFolder, sName, s);
            CineGameSeedsCheck(sName, s, true);
        }
        for (unsigned int uMinor = 0; uMinor < qCCamAnimPointsCineBloc::c_uCurrentMinor; ++uMinor)
        {
            qCCamAnimPointsOldWriter* const p = new qCCamAnimPointsOldWriter();
            p->m_uMinor = uMinor;
            p->m_fFadeIn = 0.25f;
            // Saved once into a string of its own, so the writer can go and the same bytes serve
            // both the present and the former name.
            std::string const sSaved = qCamBlocSaveAlone(*p, bBinary);
            delete p;
            std::string const s = qCamBlocClassRow(sSaved, bBinary, "qCCamAnimPointsCineBloc", qCCamAnimPointsCineBloc::c_uClassId,
                                                   qCCamAnimPointsCineBloc::c_uCurrentMinor, "qCCamAnimPointsCineBloc", uMinor);
            std::string const sName = "camera-points-minor-" + std::to_string(uMinor) + szExt;
            Write(a_sFolder, sName, s);
            CineGameSeedsCheck(sName, s, true);
            // Later minors get no seed under the former name. Minor 2 is kept beside 1 to have a
            // seed that must be refused.
            if (uMinor != 1 && uMinor != 2)
                continue;
            // The former name loads at 1.1 only.
            std::string const sOld = qCamBlocClassRow(sSaved, bBinary, "qCCamAnimPointsCineBloc", qCCamAnimPointsCineBloc::c_uClassId,
                                                      qCCamAnimPointsCineBloc::c_uCurrentMinor, "qCCineBlocCamAnimPoints", uMinor);
            std::string const sOldName = "camera-points-former-name-1." + std::to_string(uMinor) + szExt;
            Write(a_sFolder, sOldName, sOld);
            CineGameSeedsCheck(sOldName, sOld, uMinor == 1);
        }
    }
    // The own track's key count (before its times 0 and 2) claiming far more than the data hold.
    std::string const sTimes = Word(2u) + Word(0u) + Word(0x40000000u);
    // The match begins at the count itself: the word 2, then the times 0.0 and 2.0 as
    // single-precision bits. Without a match the tool prints a message and goes on without this
    // seed.
    if (size_t const uAt = sBinary.find(sTimes); uAt != std::string::npos)
    {
        // Works on a copy, because the cuts below still need the intact bytes.
        std::string sCount = sBinary;
        // Overwrites the count in place, so the file keeps its length while claiming 2147483647
        // keys instead of 2. The check below expects the loader to refuse it.
        SetWord(sCount, uAt, 0x7FFFFFFFu);
        Write(a_sFolder, "camera-huge-count.ob", sCount);
        CineGameSeedsCheck("camera-huge-count.ob", sCount, false);
    }
    else
        std::fprintf(stderr, "seeds: the camera track's times were not found\n");
    for (size_t u = 0; u < sBinary.size(); u += 11)
        Write(a_sFolder, "camera-cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));
    // The text form is cut in larger steps, wherever the step falls, so a cut may end in the
    // middle of a row or a number.
    for (size_t u = 0; u < sText.size(); u += 97)
        Write(a_sFolder, "camera-cut-" + std::to_string(u) + ".ot", sText.substr(0, u));
}

namespace
{
// The object, visibility, light, call and controller blocs, filled, their
// pointers naming objects that are not there, with the given value in their
// times, durations and speeds.
void GameBlocSeedsFill(qCCinematic& a_ro, float a_fOdd)
{
    // As in the camera filling, exactly 1 is the plain case, though here most fields take the
    // value as it is.
    a_ro.m_fDuration = 4.0f;
    qCCineBlocDummyAnim& rDummy = CineGameSeedsAdd<qCCineBlocDummyAnim>(a_ro, "dummy", 0.0f);
    rDummy.m_fDuration = a_fOdd;
    rDummy.m_bEaseInOut = true;
    rDummy.m_pTarget.SetTargetName("level:Nobody"_qs);
    rDummy.m_pPoint1.SetTargetName("scene:P1"_qs);
    rDummy.m_v3LocalOffset = qCVec3(0.0f, a_fOdd, 1.0f);
    // With 0 this quaternion has length zero and with -3 it is not of unit length, so the load is
    // also given rotations that are not normalised.
    rDummy.m_qWorldRotationOffset = qCQuaternion(0.0f, 0.0f, 0.0f, a_fOdd);
    qCObjectTrackAnimCineBloc& rTrack = CineGameSeedsAdd<qCObjectTrackAnimCineBloc>(a_ro, "track", 0.5f);
    // The plain case runs the track backwards at -1; the other values go in unchanged.
    rTrack.m_fSpeed = a_fOdd == 1.0f ? -1.0f : a_fOdd;
    rTrack.m_pTarget.SetTargetName("scene:Nobody"_qs);
    rTrack.m_oTrack.AddEndKey(0.0f, qCAnimKeyTr{}, false);
    rTrack.m_oTrack.AddEndKey(2.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3(1.0f, 0.0f, 0.0f)}, false);
    qCAnimatedMeshGoControllerCineBloc& rMesh = CineGameSeedsAdd<qCAnimatedMeshGoControllerCineBloc>(a_ro, "mesh", 1.0f);
    rMesh.m_fAnimSpeed = a_fOdd;
    // Replaces the start of 1.0 given to the helper. The bloc is already in the cinematic by then,
    // so AddBloc saw 1.0 while the saved bloc carries the given value.
    rMesh.m_fStartTime = a_fOdd;
    rMesh.m_pTarget.SetTargetName("level:Mesh"_qs);
    rMesh.m_rrAnim.Set("Anims"_qs, "walk/a.qanm"_qs);
    qCGoBoneAttachCineBloc& rBone = CineGameSeedsAdd<qCGoBoneAttachCineBloc>(a_ro, "bone", 1.0f);
    rBone.m_oAttach.m_sBoneName = "Mid"_qs;
    rBone.m_oAttach.m_pAttached.SetTargetName("scene:Cup"_qs);
    qCShowHideCineBloc& rShow = CineGameSeedsAdd<qCShowHideCineBloc>(a_ro, "show", 0.0f);
    rShow.m_fDuration = a_fOdd;
    rShow.m_bForceLightVisibility = true;
    rShow.m_pGo.SetTargetName("scene:Lamp"_qs);
    qCCameraActiveLightCineBloc& rForce = CineGameSeedsAdd<qCCameraActiveLightCineBloc>(a_ro, "force", 0.5f);
    rForce.m_bEnable = qCTriBool::False;
    rForce.m_pLight.SetTargetName("scene:Lamp"_qs);
    CineGameSeedsAdd<qCLightOverrideCineBloc>(a_ro, "dark", 1.5f).m_fDuration = a_fOdd;
    // This call has a method id and no target; the one after it names a target and sets no method
    // id. Its start time is the given value.
    CineGameSeedsAdd<qCCineBlocDelegate>(a_ro, "call", a_fOdd).m_oDelegate.m_uMethodId = 27103798;
    qCCineBlocDelegateDuration& rEvery = CineGameSeedsAdd<qCCineBlocDelegateDuration>(a_ro, "every", 0.0f);
    rEvery.m_bCallAtEveryFrame = true;
    rEvery.m_oDelegate.m_oTarget.SetTargetName("scene:Nobody"_qs);
    CineGameSeedsAdd<qCCineBlocGameCall>(a_ro, "signal", 0.25f);
    qCGoNamedEventCineBloc& rEvent = CineGameSeedsAdd<qCGoNamedEventCineBloc>(a_ro, "event", 0.25f);
    rEvent.m_sEventName = "Knock"_qs;
    rEvent.m_pTarget.SetTargetName("scene:Door"_qs);
    qCCineBlocObjectValueSet& rSet = CineGameSeedsAdd<qCCineBlocObjectValueSet>(a_ro, "set", 0.75f);
    rSet.m_uMetaMemberId = 27103798;
    rSet.m_pTargetGoPtr.SetTargetName("scene:Nobody"_qs);
    qCCineControlerCineBloc& rControl = CineGameSeedsAdd<qCCineControlerCineBloc>(a_ro, "control", 0.0f);
    rControl.m_fDuration = a_fOdd;
    rControl.m_bLoop = true;
    rControl.m_pCineGo.SetTargetName("scene:Sub"_qs);
}
} // namespace

// The game blocs' seeds: the blocs in a cinematic with odd values, every
// class row at older minors, cuts; the cinematic object (its component with
// and without the transformed base) and saved states with odd times.
void GameBlocSeedsWrite(std::string const& a_sFolder)
{
    float const fInf = std::numeric_limits<float>::infinity();
    struct Odd
    {
        char const* szName;
        float f;
    };
    Odd const aOdd[] = {{"plain", 1.0f}, {"nan", std::numeric_limits<float>::quiet_NaN()}, {"inf", fInf},
                        {"-inf", -fInf}, {"zero", 0.0f}, {"negative", -3.0f}};
    // One cinematic for each value, all six as binary and the three finite ones also as text.
    for (Odd const& r : aOdd)
    {
        qCCinematic o;
        GameBlocSeedsFill(o, r.f);
        std::string const sName = std::string("game-blocs-") + r.szName;
        std::string const sBinary = SaveBinary(o);
        Write(a_sFolder, sName + ".ob", sBinary);
        CineGameSeedsCheck(sName + ".ob", sBinary, true);
        if (r.f - r.f == 0.0f)
        {
            std::string const sText = SaveText(o);
            Write(a_sFolder, sName + ".ot", sText);
            CineGameSeedsCheck(sName + ".ot", sText, true);
        }
    }
    qCCinematic oAll;
    GameBlocSeedsFill(oAll, 1.0f);
    std::string const sText = SaveText(oAll);
    std::string const sBinary = SaveBinary(oAll);
    Write(a_sFolder, "game-blocs-cooked.ob", SaveBinary(oAll, true));
    // The rows are named as in the first set of older rows, so without the prefix these seeds
    // could overwrite those.
    CineGameSeedsOlderRows(a_sFolder, sText, "game-blocs-");
    for (size_t u = 0; u < sBinary.size(); u += 17)
        Write(a_sFolder, "game-blocs-cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));

    // The cinematic object with a few blocs, and its component's older rows
    // (up to minor 5 without the transformed base).
    qCCinematicGo oGo;
    oGo.SetGoName("Intro"_qs);
    oGo.m_oCineCpt.m_bPlayAtStart = true;
    oGo.m_oCineCpt.m_bLoop = true;
    oGo.m_oCineCpt.m_bSavePlayState = true;
    // Fills the cinematic held inside the object's component, so the same blocs are also saved
    // nested in a game object.
    GameBlocSeedsFill(oGo.m_oCineCpt.m_oCinematic, 1.0f);
    std::string const sGoText = SaveText(oGo);
    std::string const sGoBinary = SaveBinary(oGo);
    Write(a_sFolder, "cinematic-object.ot", sGoText);
    Write(a_sFolder, "cinematic-object.ob", sGoBinary);
    // CineGameSeedsCheck reads into a cinematic and cannot check these bytes, so each form is
    // loaded into an object of the right class here. That object is destroyed whether or not the
    // load succeeds.
    for (std::string const* p : {&sGoText, &sGoBinary})
    {
        qCCinematicGo* const pBack = qCTRegisterClass<qCCinematicGo>::MetaClass()->CreateObjectPtrT<qCCinematicGo>();
        if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(p->data()), p->size(), *pBack))
            std::fprintf(stderr, "seed cinematic-object does not load\n");
        qISerializer::_DestroyObject(pBack);
    }
    for (unsigned int uMinor = 0; uMinor < 7; ++uMinor)
    {
        // The literal must match the row the component saves, and the loop bound is the same 7.
        // When the component's minor moves on, both have to follow.
        std::string s = Replace(sGoText, "qCGoCptCinematic[23534660](1.7)", "qCGoCptCinematic[23534660](1." + std::to_string(uMinor) + ")");
        Write(a_sFolder, "cinematic-object-minor-" + std::to_string(uMinor) + ".ot", s);
        // Starts from the text already set to the older minor, so the pattern contains that minor:
        // at 3, "(1.3)<[194963452]" becomes "(1.3)<[3845428]". Minors 0 to 5 thus get a seed with
        // each base, minor 6 only one.
        if (uMinor <= 5)
            Write(a_sFolder, "cinematic-object-plain-base-minor-" + std::to_string(uMinor) + ".ot",
                  Replace(s, "(1." + std::to_string(uMinor) + ")<[194963452]", "(1." + std::to_string(uMinor) + ")<[3845428]"));
    }
    for (size_t u = 0; u < sGoBinary.size(); u += 29)
        Write(a_sFolder, "cinematic-object-cut-" + std::to_string(u) + ".ob", sGoBinary.substr(0, u));
    // Each value is saved both stopped and playing: 12 binary states, and 6 text ones for the
    // finite values.
    for (Odd const& r : aOdd)
        for (bool bPlaying : {false, true})
        {
            qCCinematicGoState oState;
            oState.m_oState.m_bIsPlaying = bPlaying;
            oState.m_oState.m_bIsLooping = true;
            oState.m_oState.m_bHasEverPlayed = true;
            // The plain case stores 12.5. The others store the value itself; the fuzz target
            // aborts if a time that is not finite leaves the object playing, so the playing seeds
            // with NaN and the infinities reach that check.
            oState.m_oState.m_fCurTime = r.f == 1.0f ? 12.5f : r.f;
            std::string const sName = std::string("cinematic-state-") + r.szName + (bPlaying ? "-playing" : "");
            Write(a_sFolder, sName + ".ob", SaveBinary(oState));
            if (r.f - r.f == 0.0f)
                Write(a_sFolder, sName + ".ot", SaveText(oState));
        }
    // A default state with only its class row set back to minor 0; the fields keep the layout of
    // minor 1, and the result is not checked.
    qCCinematicGoState oState;
    std::string const sState = SaveText(oState);
    Write(a_sFolder, "cinematic-state-minor-0.ot",
          Replace(sState, "qCCinematicGoState[124884949](1.1)", "qCCinematicGoState[124884949](1.0)"));
}
