// Writes the seed corpus of the profile list's fuzz target from lists our own
// saver wrote (0, 1 and 3 profiles), the 1.2 fixture and edited copies: run by
// scripts/object-file-seeds.sh; commit the folder.
//   qUserProfile_seeds <corpus folder> <1.2 fixture>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Common/Engine/qUserProfile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_seeds.h"

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 3)
    {
        std::fprintf(stderr, "usage: qUserProfile_seeds <corpus folder> <1.2 fixture>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    for (unsigned int uCount : {0u, 1u, 3u})
    {
        qCLocalGameInfo oInfo;
        for (unsigned int u = 0; u < uCount; ++u)
        {
            qCUserProfile& ro = oInfo.m_vProfiles.Add();
            ro.m_sText1 = "player";
            ro.m_sText4 = "fr";
            ro.m_uValue1 = 90 + u;
        }
        std::string const sFile = SaveBinary(oInfo);
        std::string const sName = "profiles-" + std::to_string(uCount);
        Write(sFolder, sName, sFile);
        if (uCount == 3)
        {
            // A newer profile minor, a count over the limit and a cut mid-profile.
            std::string sNewer = sFile;
            SetWord(sNewer, sNewer.find("qCUserProfile") + 13 + 8, 5);
            Write(sFolder, sName + "-minor-5", sNewer);
            // The vector count is the word in front of the first profile's begin marker (class row 2).
            std::string sCount = sFile;
            SetWord(sCount, sCount.find(std::string("\x11\x11\xBB\xAA\x02\0\0\0", 8)) - 4, 1000001);
            Write(sFolder, sName + "-count-1000001", sCount);
            Write(sFolder, sName + "-cut", sFile.substr(0, sFile.size() - 20));
        }
    }
    std::ifstream oFixture(a_aszArgv[2], std::ios::binary);
    Write(sFolder, "profiles-1.2", std::string(std::istreambuf_iterator<char>(oFixture), {}));
    return 0;
}
