// Writes the seed corpus of the game bloc library's object-file fuzz target:
// writer-made cinematics holding sound blocs (2D and 3D, looping or not) and
// particle blocs, text and binary, the sound bloc's older layouts (the bare
// sound reference of minors 0 and 1), every class row at older minors, and
// binary cuts. Run by scripts/object-file-seeds.sh.
//   qCinematicGameData_seeds <corpus folder>
#include <cstdio>
#include <cstdlib>
#include <string>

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
}
