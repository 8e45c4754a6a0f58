// Writes the seed corpus of the local store's fuzz target into the folder
// given: well-formed store and state files and one variant of each fault the
// readers refuse. Run: PfStore_seeds Platform/Store/fuzz
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Store/PfStore_testutil.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path oFolder = std::filesystem::path(argv[1]) / "PfStoreIni";
    std::filesystem::create_directories(oFolder);
    bool bOk = true;
    for (const auto& [rsName, rsText] : PfStoreTest::SeedTexts())
    {
        const std::filesystem::path oPath = oFolder / rsName;
        FILE* pFile = std::fopen(oPath.c_str(), "wb");
        bOk = pFile && std::fwrite(rsText.data(), 1, rsText.size(), pFile) == rsText.size() && bOk;
        if (pFile)
            std::fclose(pFile);
    }
    if (!bOk)
        std::fprintf(stderr, "cannot write the seeds in %s\n", oFolder.c_str());
    return bOk ? 0 : 1;
}
