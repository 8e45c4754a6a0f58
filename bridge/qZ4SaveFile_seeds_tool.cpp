// Writes the seed corpus of the game's save-file fuzz target: saves the
// saves manager itself wrote, rewritten as every older minor version, and
// the shapes a damaged save takes (empty, cut, random bytes, counts past the
// end, values out of range). Run by scripts/object-file-seeds.sh; commit
// the folder.
//   qZ4SaveFile_seeds <corpus folder>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "Common/Engine/qEngine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "bridge/qZ4ProfileSave_fuzz.h"
#include "bridge/qZ4SaveFile_fuzz.h"

namespace
{
void Z4SeedsWrite(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sBytes)
{
    if (a_sBytes.empty() && a_sName != "empty.ob")
        std::fprintf(stderr, "seeds: %s is empty\n", a_sName.c_str());
    qZ4SaveFileWrite(a_sFolder + "/" + a_sName, a_sBytes);
}

// The manager's own save of the object, read back from its file.
std::string Z4SeedsSave(std::string const& a_sRoot, qISerializable& a_roObject, qCTStr<char> const& a_rsFile)
{
    if (!qZ4SaveFileSave(a_roObject, a_rsFile))
        return std::string();
    return qZ4SaveFileRead(a_sRoot + a_rsFile.m_sz + c_sGameSaveBinaryFileExt.m_sz);
}

void Z4SeedsCuts(std::string const& a_sFolder, std::string const& a_sStem, std::string const& a_sSave)
{
    for (size_t const uCut : {size_t(1), size_t(4), a_sSave.size() / 3, a_sSave.size() / 2, a_sSave.size() - 5,
                              a_sSave.size() - 1})
        Z4SeedsWrite(a_sFolder, a_sStem + "-cut-" + std::to_string(uCut) + ".ob", a_sSave.substr(0, uCut));
}

void Z4SeedsLocalSettings(std::string const& a_sFolder, std::string const& a_sRoot)
{
    qCTStr<char> const& rsFile = qCZ4LocalSettings::c_sFileName;
    qCZ4LocalSettings oDefault;
    Z4SeedsWrite(a_sFolder, "settings-default.ob", Z4SeedsSave(a_sRoot, oDefault, rsFile));
    qCZ4LocalSettings oSettings;
    qZ4SaveFileFillLocalSettings(oSettings, 5);
    std::string const sSave = Z4SeedsSave(a_sRoot, oSettings, rsFile);
    qSZ4LocalSettingsContent const oContent = qSZ4LocalSettingsContent::Of(oSettings);
    size_t const uContent = oContent.Bytes(6).size();
    auto const At = [&](unsigned int a_uMinor, qSZ4LocalSettingsContent const& a_ro) {
        return qZ4SaveFileAtMinor(sSave, uContent, qCZ4LocalSettings::c_uClassId, a_uMinor, a_ro.Bytes(a_uMinor));
    };
    for (unsigned int u = 0; u <= 6; ++u)
        Z4SeedsWrite(a_sFolder, "settings-minor" + std::to_string(u) + ".ob", At(u, oContent));
    qSZ4LocalSettingsContent oTen = oContent;
    oTen.m_vuKeys.resize(10);
    Z4SeedsWrite(a_sFolder, "settings-minor3-ten-keys.ob", At(3, oTen));
    qSZ4LocalSettingsContent oTwenty = oContent;
    oTwenty.m_vuKeys.resize(20, 78);
    Z4SeedsWrite(a_sFolder, "settings-twenty-keys.ob", At(6, oTwenty));
    qSZ4LocalSettingsContent oRange = oContent;
    oRange.m_afVolumes[0] = std::numeric_limits<float>::quiet_NaN();
    oRange.m_afVolumes[1] = 3.0f;
    oRange.m_afVolumes[2] = -1.0f;
    oRange.m_vuKeys[0] = 143;
    oRange.m_vuKeys[1] = 0xFFFFFFFF;
    oRange.m_uDifficulty = 9;
    oRange.m_uQualityPreset = 3;
    Z4SeedsWrite(a_sFolder, "settings-out-of-range.ob", At(6, oRange));
    // A key count past the bytes left, then one past any file: the word
    // after the display and the volumes.
    qSZ4LocalSettingsContent oCount = oContent;
    oCount.m_vuKeys.clear();
    size_t const uCountAt = 1 + 8 + 4 + oCount.m_sScreenName.size() + 1 + 12;
    for (uint32_t const uCount : {20u, 0xFFFFFFFFu})
    {
        std::string sBytes = oCount.Bytes(6);
        sBytes.replace(uCountAt, 4, reinterpret_cast<char const*>(&uCount), 4);
        Z4SeedsWrite(a_sFolder, "settings-key-count-" + std::to_string(uCount) + ".ob",
                     qZ4SaveFileAtMinor(sSave, uContent, qCZ4LocalSettings::c_uClassId, 6, sBytes));
    }
    // The screen name's length word past the end.
    qSZ4LocalSettingsContent oName = oContent;
    oName.m_sScreenName = "\xF0\xFF\xFF\xFF";
    std::string sName = At(6, oName);
    size_t const uName = sName.find("\xF0\xFF\xFF\xFF");
    if (uName != std::string::npos && uName >= 4)
        Z4SeedsWrite(a_sFolder, "settings-huge-name.ob", sName.replace(uName - 4, 4, "\xF0\xFF\xFF\xFF"));
    Z4SeedsCuts(a_sFolder, "settings", sSave);
    std::mt19937 oRandom(141);
    std::string sNoise(sSave.size(), '\0');
    for (char& c : sNoise)
        c = static_cast<char>(oRandom());
    Z4SeedsWrite(a_sFolder, "noise.ob", sNoise);
    Z4SeedsWrite(a_sFolder, "empty.ob", "");
}
// The profile: writer-made saves of every minor, a save of three stages cut
// short, and one whose stage count runs past the file.
void Z4SeedsProfile(std::string const& a_sFolder, std::string const& a_sRoot)
{
    qCZ4Profile oDefault;
    Z4SeedsWrite(a_sFolder, "profile-default.ob", Z4SeedsSave(a_sRoot, oDefault, qCZ4Profile::c_sProfileFileName));
    qCZ4Profile oProfile;
    qZ4SaveFileFillProfile(oProfile, 5, 3, 4);
    for (unsigned int u = 0; u <= qCZ4Profile::c_uCurrentMinor; ++u)
        Z4SeedsWrite(a_sFolder, "profile-minor" + std::to_string(u) + ".ob", qZ4SaveFileProfileAtMinor(a_sRoot, oProfile, u));
    std::string const sSave = qZ4SaveFileProfileAtMinor(a_sRoot, oProfile, qCZ4Profile::c_uCurrentMinor);
    Z4SeedsCuts(a_sFolder, "profile", sSave);
    // The main object's content comes last: health, shield, helmets, then the stage count.
    qCZ4Profile oEmpty;
    std::string sCount = Z4SeedsSave(a_sRoot, oEmpty, qCZ4Profile::c_sProfileFileName);
    uint32_t const uZero = 0;
    uint32_t const uHuge = 0x7FFFFFFFu;
    size_t const uAt = sCount.rfind(std::string(reinterpret_cast<char const*>(&uZero), 4) + std::string(reinterpret_cast<char const*>(&uZero), 4));
    if (uAt != std::string::npos)
        Z4SeedsWrite(a_sFolder, "profile-stage-count.ob", sCount.replace(uAt, 4, reinterpret_cast<char const*>(&uHuge), 4));
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qZ4SaveFile_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    std::string const sRoot = qZ4SaveFileMakeRoot("qz4saveseeds");
    if (sRoot.empty())
        return 1;
    g_oSavesMgr.Initialize(qCTStr<char>(sRoot.c_str()));
    Z4SeedsLocalSettings(sFolder, sRoot);
    Z4SeedsProfile(sFolder, sRoot);
    std::error_code oError;
    std::filesystem::remove_all(sRoot, oError);
    return 0;
}
