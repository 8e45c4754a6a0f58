// Feeds any bytes to the saves manager as each of the game's saves on a
// temporary root and loads them through a slot: the load must answer, never
// crash, leak or read past the file; a failed load leaves the object as it
// was, a load never changes the file, what loaded is in range and saves and
// loads back equal.
#include <cmath>
#include <cstdlib>
#include <string>

#include "Common/Engine/qEngine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "bridge/qZ4ProfileSave_fuzz.h"
#include "bridge/qZ4SaveFile_fuzz.h"

namespace
{
std::string g_sZ4SaveFuzzRoot;

void Z4SaveFuzzCleanUp()
{
    std::error_code oError;
    std::filesystem::remove_all(g_sZ4SaveFuzzRoot, oError);
}

bool Z4SaveFuzzStart()
{
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    g_sZ4SaveFuzzRoot = qZ4SaveFileMakeRoot("qz4savefuzz");
    if (g_sZ4SaveFuzzRoot.empty())
        std::abort();
    std::atexit(&Z4SaveFuzzCleanUp);
    return true;
}

bool LocalSettingsInRange(qCZ4LocalSettings const& a_ro)
{
    for (float const f : {a_ro.m_fSfxVolume, a_ro.m_fMusicVolume, a_ro.m_fSpeechVolume})
        if (!(f >= 0.0f && f <= 1.0f))
            return false;
    for (qSInputKey::EType const e : a_ro.m_aeKeyboardControls)
        if (!qSInputKey::IsValid(e))
            return false;
    return a_ro.m_uQualityPreset <= 2 && a_ro.m_uDifficulty <= 2;
}

void LocalSettings(std::string const& a_sBytes)
{
    qCTStr<char> const& rsFile = qCZ4LocalSettings::c_sFileName;
    std::string const sPath = g_sZ4SaveFuzzRoot + rsFile.m_sz + c_sGameSaveBinaryFileExt.m_sz;
    qZ4SaveFileWrite(sPath, a_sBytes);
    qCZ4LocalSettings oSettings;
    qZ4SaveFileFillLocalSettings(oSettings, 3);
    std::vector<unsigned char> const vBefore = qZ4SaveFileBytesOf(oSettings);
    bool const bLoaded = qZ4SaveFileLoad(oSettings, rsFile);
    if (!bLoaded && qZ4SaveFileBytesOf(oSettings) != vBefore)
        std::abort();                                   // a failed load changed the settings
    if (qZ4SaveFileRead(sPath) != a_sBytes)
        std::abort();                                   // a load wrote the file
    if (!bLoaded)
        return;
    if (!LocalSettingsInRange(oSettings))
        std::abort();                                   // a stored value out of range was kept
    qCZ4LocalSettings oAgain;
    if (!qZ4SaveFileSave(oSettings, rsFile) || !qZ4SaveFileLoad(oAgain, rsFile)
        || qZ4SaveFileBytesOf(oAgain) != qZ4SaveFileBytesOf(oSettings))
        std::abort();                                   // what loaded must save and load back
}

// The current spawn point, when there is one, is a spawn point of a stage read.
bool ProfileCurrentSpawnPointHeld(qCZ4Profile const& a_ro)
{
    if (!a_ro.m_pCurrentSpawnPoint)
        return true;
    for (qCZ4GameStage const* pStage : a_ro.m_vpGameStages)
        for (qCZ4ModuleSpawnpoint const* p : pStage->m_vpSpawnPoints)
            if (p == a_ro.m_pCurrentSpawnPoint)
                return true;
    return false;
}

void Profile(std::string const& a_sBytes)
{
    qCTStr<char> const& rsFile = qCZ4Profile::c_sProfileFileName;
    std::string const sPath = g_sZ4SaveFuzzRoot + rsFile.m_sz + c_sGameSaveBinaryFileExt.m_sz;
    qZ4SaveFileWrite(sPath, a_sBytes);
    qCZ4Profile oProfile;
    qZ4SaveFileFillProfile(oProfile, 3);
    std::vector<unsigned char> const vBefore = qZ4SaveFileBytesOf(oProfile);
    qCZ4GameStage const* const pFirstStage = oProfile.m_vpGameStages[0];
    bool const bLoaded = qZ4SaveFileLoad(oProfile, rsFile);
    if (!bLoaded && (qZ4SaveFileBytesOf(oProfile) != vBefore || oProfile.m_vpGameStages[0] != pFirstStage))
        std::abort();                                   // a failed load changed the profile
    if (qZ4SaveFileRead(sPath) != a_sBytes)
        std::abort();                                   // a load wrote the file
    if (!bLoaded)
        return;
    if (!ProfileCurrentSpawnPointHeld(oProfile))
        std::abort();                                   // the current spawn point outside the stages
    qCZ4Profile oAgain;
    if (!qZ4SaveFileSave(oProfile, rsFile) || !qZ4SaveFileLoad(oAgain, rsFile)
        || qZ4SaveFileBytesOf(oAgain) != qZ4SaveFileBytesOf(oProfile))
        std::abort();                                   // what loaded must save and load back
}

// Every reader gets every input.
void (*const c_apfReaders[])(std::string const&) = {
    &LocalSettings,
    &Profile,
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = Z4SaveFuzzStart();
    (void)s_bStarted;
    g_oSavesMgr.Initialize(qCTStr<char>(g_sZ4SaveFuzzRoot.c_str()));
    std::string const sBytes(reinterpret_cast<char const*>(a_pData), a_sSize);
    for (auto const pfReader : c_apfReaders)
        pfReader(sBytes);
    return 0;
}
