// Test and seed help for the sound bloc's older stored form: a writer of the
// bare sound reference that minors 0 and 1 held, and the rewrite of the
// bloc's class row (text or binary) to an older minor.
#pragma once

#include <string>

#include "Common/CinematicGame/qCineBlocSound.h"
#include "Common/Cinematic/qCinematic.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qSerializer.h"

// Saves as a sound bloc of minor 0 or 1: bloc base, sound reference, duration.
class qCCineBlocSoundOldWriter : public qCCineBlocSound
{
public:
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qICineBloc::Serialize(a_roSerializer) && m_oDesc.m_rrSound.Serialize(a_roSerializer, "") &&
               a_roSerializer.Serialize(m_fDuration, "");
    }
};

// The sound bloc's class row set to minor a_uMinor in saved bytes.
inline std::string qCineBlocSoundAtMinor(std::string const& a_sBytes, bool a_bBinary, unsigned int a_uMinor)
{
    if (a_bBinary)
        return Replace(a_sBytes, Word(qCCineBlocSound::c_uClassId) + Word(1) + Word(2),
                       Word(qCCineBlocSound::c_uClassId) + Word(1) + Word(a_uMinor));
    return Replace(a_sBytes, "qCCineBlocSound[20520690](1.2)", "qCCineBlocSound[20520690](1." + std::to_string(a_uMinor) + ")");
}

// A cinematic holding one sound bloc of minor 0 or 1 (sound "snd" / a_szPath,
// start 0.5, duration 1.5), saved as text or binary.
inline std::string qCineBlocSoundOldCinematic(char const* a_szPath, bool a_bBinary, unsigned int a_uMinor)
{
    qCCinematic oCinematic;
    qCCineBlocSoundOldWriter* const pOld = new qCCineBlocSoundOldWriter();
    pOld->m_oDesc.m_rrSound.Set("snd"_qs, qCTStr<char>(a_szPath));
    pOld->m_fStartTime = 0.5f;
    pOld->m_fDuration = 1.5f;
    oCinematic.AddBloc(*pOld);
    std::string const s = a_bBinary ? SaveBinary(oCinematic) : SaveText(oCinematic);
    // The cinematic would free it as a sound bloc: it goes back to its writer.
    oCinematic.RemoveBloc(*pOld);
    delete pOld;
    return qCineBlocSoundAtMinor(s, a_bBinary, a_uMinor);
}
