// Writes the seed corpus of the sound-event layer's object-file fuzz target:
// every stored class our own savers wrote (text and binary) at its current
// version and rewritten as each older version or minor, with names of 300
// characters and bytes of 0x80 and above, counts past the bytes left,
// non-finite volumes and speeds, and cut files. Run by
// scripts/object-file-seeds.sh; commit the folder.
//   qSoundLibGameData_seeds <corpus folder>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "Common/AudioSoundLib/qSoundLibEventGroup.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/SoundLibGame/qSoundLibEventCall.h"
#include "Common/SoundLibGame/qSoundLibEventGo.h"
#include "Common/SoundLibGame/qSoundLibEventMixGo.h"

namespace
{
std::string g_sFolder;

// The object in text and binary, whole and cut; and its text at each older minor of its class.
void _qSoundLibSeed(std::string const& a_sName, qISerializable& a_ro, char const* a_szClassLine = nullptr,
                    unsigned int a_uMinor = 0)
{
    std::string const sText = SaveText(a_ro), sBinary = SaveBinary(a_ro);
    Write(g_sFolder, a_sName + ".ot", sText);
    Write(g_sFolder, a_sName + ".ob", sBinary);
    Write(g_sFolder, a_sName + "-cut.ob", sBinary.substr(0, sBinary.size() * 2 / 3));
    if (!a_szClassLine)
        return;
    std::string const sCurrent = std::string(a_szClassLine) + "(1." + std::to_string(a_uMinor) + ")";
    for (unsigned int u = 0; u < a_uMinor; ++u)
    {
        std::string const sOld = std::string(a_szClassLine) + "(1." + std::to_string(u) + ")";
        Write(g_sFolder, a_sName + "-minor" + std::to_string(u) + ".ot", Replace(sText, sCurrent, sOld));
    }
}

void _qSoundLibSetEvent(qCSoundLibEvent& a_ro, std::string const& a_sName)
{
    a_ro.SetProjectRefAndEventName(qCResourceRef("KAudio"_qs, "Game.fev"_qs,
                                                 qCTRegisterClass<qCSoundLibEventProject>::MetaClass()),
                                   qCTStr<char>(a_sName.c_str()));
    a_ro._SetOverridePitch(true, qCFloatInterval(-1.0f, 1.0f));
    a_ro._SetOverrideRadius(true, qCFloatInterval(2.0f, 20.0f));
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qSoundLibGameData_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, 3700, 7000);
    g_sFolder = a_aszArgv[1];
    std::string const sLong(300, 'n'), sHigh = "amb/\xC3\xA9\xE2\x82\xAC";
    float const fNan = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();

    // Events: the base at version 3 (older versions are the same fields cut short) and every minor.
    for (auto const& [sName, sEvent, fVolume] :
         {std::tuple{std::string("event"), std::string("amb/wind"), 0.5f}, std::tuple{std::string("event-long"), sLong, fNan},
          std::tuple{std::string("event-high"), sHigh, fInf}})
    {
        qCSoundLibEvent oEvent;
        _qSoundLibSetEvent(oEvent, sEvent);
        _qSoundLibSeed(sName + "-base", oEvent);
        std::string sText = SaveText(oEvent);
        for (unsigned int uVersion = 0; uVersion < 3; ++uVersion)
            Write(g_sFolder, sName + "-base-v" + std::to_string(uVersion) + ".ot",
                  Replace(sText, "u|=3", "u|=" + std::to_string(uVersion)));
        qCSoundLibDataDrivenEvent oData;
        _qSoundLibSetEvent(oData, sEvent);
        oData.m_fVolume = fVolume;
        for (char const* sz : {"gust", "speed"})
        {
            qCSoundLibDataDrivenEventParameter& r = oData.m_vParameters.AddParam();
            r.m_sName = sz;
            r.m_fValue = fVolume;
        }
        if (std::isfinite(fVolume))
            _qSoundLibSeed(sName + "-data", oData, "qCSoundLibDataDrivenEvent[8860]", 2);
        else
        {
            // The text saver writes no non-finite value: the word is put in place of a finite one.
            Write(g_sFolder, sName + "-data.ob", SaveBinary(oData));
            qCSoundLibDataDrivenEvent oFinite;
            _qSoundLibSetEvent(oFinite, sEvent);
            oFinite.m_fVolume = 0.375f;
            std::string sFinite = SaveText(oFinite);
            Write(g_sFolder, sName + "-data.ot", Replace(sFinite, "f|=0.375", std::isnan(fVolume) ? "f|=nan" : "f|=inf"));
        }
        // The parameter count past the bytes left.
        std::string const sBinary = SaveBinary(oData);
        Write(g_sFolder, sName + "-data-count.ob", ReplaceWord(sBinary, 2u, 0x7FFFFFFFu, false));
        qCSoundLibCodeDrivenEvent oCode;
        _qSoundLibSetEvent(oCode, sEvent);
        _qSoundLibSeed(sName + "-code", oCode);
    }

    // Groups and lists, with more groups than fit in place.
    qCSoundLibEventGroup oGroup;
    oGroup.m_sName = sHigh.c_str();
    _qSoundLibSeed("group", oGroup);
    qCSoundLibEventGroupsList oList;
    for (int i = 0; i < 40; ++i)
        oList.m_vGroups.AddParam().m_sName = i == 3 ? sLong.c_str() : ("g" + std::to_string(i)).c_str();
    _qSoundLibSeed("groups-list", oList);
    Write(g_sFolder, "groups-list-count.ob", ReplaceWord(SaveBinary(oList), 40u, 0x40000000u, false));

    // The level objects and their states at every minor.
    qCBasicSoundLibEventGo oGo;
    _qSoundLibSetEvent(oGo.m_oEvent, "amb/wind");
    oGo.m_bPlayOnStart = oGo.m_bSaveWhetherPlaying = true;
    _qSoundLibSeed("object", oGo, "qCBasicSoundLibEventGo[8800]", 2);
    qCBasicSoundLibEventGoState oGoState;
    oGoState.m_bIsPlaying = true;
    _qSoundLibSeed("object-state", oGoState);
    qCSoundLibEventGoCpt oCpt;
    _qSoundLibSetEvent(oCpt.m_oEvent, sLong);
    _qSoundLibSeed("component", oCpt);
    qCSoundLibEventGroupsPreloadGo oPreload;
    oPreload.m_oGroups.m_vGroups.AddParam().m_sName = "amb";
    _qSoundLibSeed("preload", oPreload);
    qCSoundLibEventPreloadGoState oPreloadState;
    oPreloadState.m_uLoadRequestsCount = 3;
    _qSoundLibSeed("preload-state", oPreloadState, "qCSoundLibEventPreloadGoState[149104824]", 1);
    for (auto const& [sName, fSpeed] : {std::pair{std::string("category"), 0.25f}, std::pair{std::string("category-nan"), fNan},
                                        std::pair{std::string("category-inf"), -fInf}})
    {
        qCSoundLibEventCategoryGo oCategory;
        oCategory.m_oCategory.m_sName = "music";
        oCategory.m_fVolumeUpSpeed = fSpeed;
        oCategory.m_fVolumeDownSpeed = fSpeed;
        oCategory.m_fStartVolume = fSpeed;
        _qSoundLibSeed(sName, oCategory, "qCSoundLibEventCategoryGo[196782684]", 3);
    }
    qCSoundLibEventMixGo oMix;
    oMix.m_uPriority = 5;
    for (float f : {0.2f, fNan})
    {
        qCSoundLibEventMixSetup& r = oMix.AddCategory();
        r.m_pCategoryGo.SetTargetName("Music"_qs);
        r.m_oSetup.m_fVolume = f;
    }
    _qSoundLibSeed("mix", oMix);
    Write(g_sFolder, "mix-count.ob", ReplaceWord(SaveBinary(oMix), 2u, 0x7FFFFFF0u, false));
    _qSoundLibSeed("mix-setup", *oMix.m_vpMixSetups[0]);
    Write(g_sFolder, "mix-setup-old-name.ot",
          Replace(SaveText(*oMix.m_vpMixSetups[0]), "qCSoundLibEventMixSetup[", "qCSoundLibMixCategory["));
    qCSoundLibEventReverbPreset oReverb;
    oReverb.m_sName = "<preset> 8";
    _qSoundLibSeed("reverb", oReverb);

    // Calls and blocs at every minor, and under their former names.
    qCSoundLibEventCall oCall;
    _qSoundLibSetEvent(oCall.m_oEvent, "amb/wind");
    _qSoundLibSeed("call", oCall, "qCSoundLibEventCall[8229]", 2);
    qCSoundLibEventGlobalReverbCall oReverbCall;
    oReverbCall.m_oPreset.m_sName = sLong.c_str();
    _qSoundLibSeed("reverb-call", oReverbCall);
    qCPlaySoundLibEventCineBloc oPlay;
    _qSoundLibSetEvent(oPlay.m_oEvent, "amb/wind");
    oPlay.m_sInstanceIdentifier = sHigh.c_str();
    oPlay.m_b3d = oPlay.m_bUpdate3d = oPlay.m_bStopOnBlocExit = true;
    _qSoundLibSeed("play-bloc", oPlay, "qCPlaySoundLibEventCineBloc[111325106]", 5);
    Write(g_sFolder, "play-bloc-old-name.ot",
          Replace(SaveText(oPlay), "qCPlaySoundLibEventCineBloc[", "qCCineBlocSoundLibEvent["));
    qCStopSoundLibEventCineBloc oStop;
    oStop.m_sInstanceIdentifier = sHigh.c_str();
    _qSoundLibSeed("stop-bloc", oStop);
    Write(g_sFolder, "stop-bloc-old-name.ot",
          Replace(SaveText(oStop), "qCStopSoundLibEventCineBloc[", "qCCineBlocStopSoundLibEvent["));
    return 0;
}
