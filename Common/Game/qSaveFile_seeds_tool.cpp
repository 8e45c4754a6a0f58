// Writes the seed corpus of the save-file fuzz target: profiles the saves
// manager itself wrote, and the shapes a damaged save takes (empty, cut at
// several places, another object-file version, random bytes, a huge length
// field). Run by scripts/object-file-seeds.sh; commit the folder.
//   qSaveFile_seeds <corpus folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "Common/Game/qSaveProfile_fuzz.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Kernel/qGlobalFunction.h"

qIMPLEMENT_CLASS(qCSaveTestOptions);
qIMPLEMENT_CLASS(qCSaveTestProfile);

namespace
{
void SaveSeedsWrite(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sBytes)
{
    std::ofstream oFile(a_sFolder + "/" + a_sName, std::ios::binary | std::ios::trunc);
    oFile.write(a_sBytes.data(), static_cast<std::streamsize>(a_sBytes.size()));
}

// The manager's own save of the profile, read back from its file.
std::string SaveSeedsSave(std::string const& a_sRoot, qCSaveTestProfile& a_roProfile)
{
    qCSaveHelper oSlot;
    oSlot.Initialize(&a_roProfile, "Profile"_qs, ""_qs);
    g_oSavesMgr.StartSaving(oSlot, 0.0f);
    std::ifstream oFile(a_sRoot + "Profile.ob", std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(oFile)), std::istreambuf_iterator<char>());
    if (s.empty())
        std::fprintf(stderr, "seeds: the profile was not saved\n");
    return s;
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qSaveFile_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    std::string sRoot = (std::filesystem::temp_directory_path() / "qsaveseeds.XXXXXX").string();
    if (!mkdtemp(sRoot.data()))
        return 1;
    sRoot += "/";
    g_oSavesMgr.Initialize(qCTStr<char>(sRoot.c_str()));

    qCSaveTestProfile oDefault;
    SaveSeedsWrite(sFolder, "default.ob", SaveSeedsSave(sRoot, oDefault));
    qCSaveTestProfile oProfile;
    oProfile.Fill("Ann", 7);
    std::string const sProfile = SaveSeedsSave(sRoot, oProfile);
    SaveSeedsWrite(sFolder, "profile.ob", sProfile);
    SaveSeedsWrite(sFolder, "empty.ob", "");
    for (size_t const uCut : {size_t(1), size_t(4), sProfile.size() / 3, sProfile.size() / 2, sProfile.size() - 1})
        SaveSeedsWrite(sFolder, "cut-" + std::to_string(uCut) + ".ob", sProfile.substr(0, uCut));
    // The file starts with the format's minor version word.
    std::string sVersion = sProfile;
    sVersion[0] = static_cast<char>(0x63);
    SaveSeedsWrite(sFolder, "other-version.ob", sVersion);
    std::mt19937 oRandom(69);
    std::string sNoise(sProfile.size(), '\0');
    for (char& c : sNoise)
        c = static_cast<char>(oRandom());
    SaveSeedsWrite(sFolder, "noise.ob", sNoise);
    // The player's name is stored as a length word, then its bytes.
    std::string sHuge = sProfile;
    size_t const uName = sHuge.find("Ann");
    if (uName != std::string::npos && uName >= 4)
    {
        std::memcpy(&sHuge[uName - 4], "\xF0\xFF\xFF\xFF", 4);
        SaveSeedsWrite(sFolder, "huge-length.ob", sHuge);
    }
    else
        std::fprintf(stderr, "seeds: no name in the profile\n");
    std::error_code oError;
    std::filesystem::remove_all(sRoot, oError);
    return 0;
}
