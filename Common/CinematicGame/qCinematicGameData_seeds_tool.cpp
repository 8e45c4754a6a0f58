// Writes the seed corpus of the game bloc library's object-file fuzz target:
// writer-made cinematics holding sound blocs (2D and 3D, looping or not) and
// particle blocs, text and binary, the sound bloc's older layouts (the bare
// sound reference of minors 0 and 1), every class row at older minors, and
// binary cuts; the camera blocs at every minor, under their former name,
// with non-finite times, trims, speeds and weights, tracks of 0 to 2 keys
// and cuts. Run by scripts/object-file-seeds.sh.
//   qCinematicGameData_seeds <corpus folder>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <limits>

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
    CineGameSeedsAdd<qCCineBlocParticle>(a_ro, "empty particle", 2.0f);
}

void CineGameSeedsCheck(std::string const& a_sName, std::string const& a_sBytes, bool a_bMustLoad)
{
    qCCinematic o;
    bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), o);
    if (bLoaded != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), bLoaded ? "loads" : "does not load");
}

// Every class row of the text at minors 0 to its own, the newer fields left in.
void CineGameSeedsOlderRows(std::string const& a_sFolder, std::string const& a_sText)
{
    for (size_t u = a_sText.find("*Class"); u != std::string::npos; u = a_sText.find("*Class", u + 1))
    {
        size_t const uOpen = a_sText.find("](1.", u);
        size_t const uEnd = a_sText.find('\n', u);
        if (uOpen == std::string::npos || uOpen > uEnd)
            continue;
        size_t const uMinor = uOpen + 4;
        int const iMinor = std::atoi(a_sText.c_str() + uMinor);
        std::string const sRow = a_sText.substr(u + 1, a_sText.find('=', u) - u - 1);
        for (int i = 0; i < iMinor; ++i)
        {
            std::string s = a_sText;
            s.replace(uMinor, std::to_string(iMinor).size(), std::to_string(i));
            Write(a_sFolder, "minor-" + sRow + "-" + std::to_string(i) + ".ot", s);
        }
    }
}
} // namespace

void CineGameSeedsWrite(std::string const& a_sFolder);
void CamBlocSeedsWrite(std::string const& a_sFolder);

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qCinematicGameData_seeds <corpus folder>\n");
        return 2;
    }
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
    Write(a_sFolder, "blocs-cooked.ot", SaveText(oAll, true));
    Write(a_sFolder, "blocs-cooked.ob", SaveBinary(oAll, true));
    CineGameSeedsCheck("blocs.ot", sText, true);
    CineGameSeedsCheck("blocs.ob", sBinary, true);
    CineGameSeedsOlderRows(a_sFolder, sText);
    // The sound bloc's older layouts, in a cinematic of their own.
    for (unsigned int uMinor : {0u, 1u})
        for (bool bBinary : {false, true})
        {
            std::string const sName = "sound-minor-" + std::to_string(uMinor) + (bBinary ? ".ob" : ".ot");
            std::string const s = qCineBlocSoundOldCinematic("ui/a.wav", bBinary, uMinor);
            Write(a_sFolder, sName, s);
            CineGameSeedsCheck(sName, s, true);
        }
    for (size_t u = 0; u < sBinary.size(); u += 13)
        Write(a_sFolder, "cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));
    CamBlocSeedsWrite(a_sFolder);
}

namespace
{
// The camera blocs, filled: an animation bloc on its own track (0, 1 or 2
// keys) with a camera and a reference naming nothing here, a root, a point
// bloc and a noise, with the given value in their times, trims, speeds,
// weights and fades.
void CamBlocSeedsFill(qCCinematic& a_ro, unsigned int a_uKeys, float a_fOdd)
{
    a_ro.m_fDuration = 4.0f;
    qCCamRootCineBloc& rRoot = CineGameSeedsAdd<qCCamRootCineBloc>(a_ro, "root", 0.0f);
    rRoot.m_fDuration = 3.0f;
    rRoot.m_iTransition = qECameraTransitionMode::Linear;
    rRoot.m_fTransitionTime = a_fOdd == a_fOdd ? 0.5f : a_fOdd;
    qCCineBlocCamAnim& rAnim = CineGameSeedsAdd<qCCineBlocCamAnim>(a_ro, "anim", 0.0f);
    for (unsigned int u = 0; u < a_uKeys; ++u)
        rAnim.m_oTrack.AddEndKey(static_cast<float>(u) * 2.0f,
                                 qCAnimKeyTr{qCQuaternion::Identity, qCVec3(static_cast<float>(u), 1.0f, 2.0f)}, false);
    rAnim.m_fStartTrim = 0.25f;
    rAnim.m_fEndTrim = a_fOdd;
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
    Odd const aOdd[] = {{"plain", 1.0f}, {"nan", std::numeric_limits<float>::quiet_NaN()}, {"inf", fInf},
                        {"-inf", -fInf}, {"zero", 0.0f}, {"negative", -3.0f}};
    for (Odd const& r : aOdd)
        for (unsigned int uKeys : {0u, 1u, 2u})
        {
            qCCinematic o;
            CamBlocSeedsFill(o, uKeys, r.f);
            std::string const sName = std::string("camera-") + r.szName + "-keys" + std::to_string(uKeys);
            std::string const sBinary = SaveBinary(o);
            Write(a_sFolder, sName + ".ob", sBinary);
            CineGameSeedsCheck(sName + ".ob", sBinary, true);
            if (r.f - r.f == 0.0f)              // the text form carries finite values
            {
                std::string const sText = SaveText(o);
                Write(a_sFolder, sName + ".ot", sText);
                CineGameSeedsCheck(sName + ".ot", sText, true);
            }
        }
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
            qCCineBlocCamAnimOldWriter* const p = new qCCineBlocCamAnimOldWriter();
            p->m_uMinor = uMinor;
            p->m_oTrack.AddEndKey(0.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3(1.0f, 0.0f, 0.0f)}, false);
            p->m_oTrack.AddEndKey(1.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3(2.0f, 0.0f, 0.0f)}, false);
            p->m_pCamera.SetTargetName("level:NoCamera"_qs);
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
            std::string const sSaved = qCamBlocSaveAlone(*p, bBinary);
            delete p;
            std::string const s = qCamBlocClassRow(sSaved, bBinary, "qCCamAnimPointsCineBloc", qCCamAnimPointsCineBloc::c_uClassId,
                                                   qCCamAnimPointsCineBloc::c_uCurrentMinor, "qCCamAnimPointsCineBloc", uMinor);
            std::string const sName = "camera-points-minor-" + std::to_string(uMinor) + szExt;
            Write(a_sFolder, sName, s);
            CineGameSeedsCheck(sName, s, true);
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
    if (size_t const uAt = sBinary.find(sTimes); uAt != std::string::npos)
    {
        std::string sCount = sBinary;
        SetWord(sCount, uAt, 0x7FFFFFFFu);
        Write(a_sFolder, "camera-huge-count.ob", sCount);
        CineGameSeedsCheck("camera-huge-count.ob", sCount, false);
    }
    else
        std::fprintf(stderr, "seeds: the camera track's times were not found\n");
    for (size_t u = 0; u < sBinary.size(); u += 11)
        Write(a_sFolder, "camera-cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));
    for (size_t u = 0; u < sText.size(); u += 97)
        Write(a_sFolder, "camera-cut-" + std::to_string(u) + ".ot", sText.substr(0, u));
}
