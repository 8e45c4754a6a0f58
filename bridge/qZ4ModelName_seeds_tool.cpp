// Writes the seed corpus of the model-name fuzz target: one file per name of
// the shared seed lists; commit the folder. Minimized crash inputs are added
// to it by hand.
//   qZ4ModelName_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "bridge/qZ4ModelName_seeds.h"

int main(int a_iArgc, char** a_pszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qZ4ModelName_seeds <corpus folder>\n");
        return 2;
    }
    std::vector<std::string> vSeeds = qZ4ModelNameSeeds();
    size_t const uNames = vSeeds.size();
    for (std::string const& s : qZ4AudioPathSeeds())
        vSeeds.push_back(s);
    bool bOk = true;
    for (size_t u = 0; u < vSeeds.size(); ++u)
    {
        // Each list under a prefix of its own: "name<n>", "audio<n>".
        std::string const sPath = std::string(a_pszArgv[1]) + (u < uNames ? "/name" + std::to_string(u)
                                                                           : "/audio" + std::to_string(u - uNames));
        FILE* const pFile = std::fopen(sPath.c_str(), "wb");
        if (!pFile)
            return 1;
        bOk &= std::fwrite(vSeeds[u].data(), 1, vSeeds[u].size(), pFile) == vSeeds[u].size();
        bOk &= std::fclose(pFile) == 0;
    }
    return bOk ? 0 : 1;
}
