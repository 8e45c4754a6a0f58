// Writes the seed corpus of the model-name fuzz target: one file per name of
// the shared seed lists ("name<n>", "audio<n>", "folder<n>"); commit the folder. Minimized crash inputs are added
// to it by hand.
//   qZ4ModelName_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "bridge/qZ4ModelName_seeds.h"

namespace
{
// One file per seed, "<prefix><index>" in the folder.
bool _Write(char const* a_szFolder, char const* a_szPrefix, std::vector<std::string> const& a_vSeeds)
{
    bool bOk = true;
    for (size_t u = 0; u < a_vSeeds.size(); ++u)
    {
        std::string const sPath = std::string(a_szFolder) + "/" + a_szPrefix + std::to_string(u);
        FILE* const pFile = std::fopen(sPath.c_str(), "wb");
        if (!pFile)
            return false;
        bOk &= std::fwrite(a_vSeeds[u].data(), 1, a_vSeeds[u].size(), pFile) == a_vSeeds[u].size();
        bOk &= std::fclose(pFile) == 0;
    }
    return bOk;
}
} // namespace

int main(int a_iArgc, char** a_pszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qZ4ModelName_seeds <corpus folder>\n");
        return 2;
    }
    bool const bNames = _Write(a_pszArgv[1], "name", qZ4ModelNameSeeds());
    bool const bAudio = _Write(a_pszArgv[1], "audio", qZ4AudioPathSeeds());
    bool const bFolders = _Write(a_pszArgv[1], "folder", qZ4SectorFolderSeeds());
    return bNames && bAudio && bFolders ? 0 : 1;
}
