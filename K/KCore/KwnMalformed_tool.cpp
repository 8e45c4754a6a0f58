// Writes the ".KWN" malformed-input seed corpus from the rows' own seed
// makers, one file per seed keyed by row name (scripts/kwn-seeds.sh runs
// it; hand-added "found-*" inputs stay), or with --check tells whether a
// corpus folder holds every seed as the rows make it now. Answers 1 when a
// seed is missing or stale.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "K/KCore/KTestKwnMalformed.h"

using namespace kwnmalformed;

int main(int argc, char** argv)
{
    bool bCheck = argc == 3 && std::string(argv[1]) == "--check";
    // A switch alone is no folder: "--check" or "--help" would be written as one.
    if ((argc != 2 && !bCheck) || (argc == 2 && argv[1][0] == '-'))
    {
        std::fprintf(stderr, "usage: %s [--check] <corpus folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[argc - 1];
    if (!bCheck)
    {
        std::filesystem::create_directories(folder);
        // Inputs a fuzzing run found ("found-*") stay: the corpus replay keeps
        // their faults mended.
        for (auto const& entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.path().filename().string().rfind("found-", 0) != 0)
            {
                std::filesystem::remove(entry.path());
            }
        }
    }
    int iStale = 0, iSeeds = 0;
    for (SKwnRow const& row : Rows())
    {
        CKwnWorld world;
        std::vector<Bytes> seeds = row.m_fpSeeds(world);
        for (size_t i = 0; i < seeds.size(); ++i, ++iSeeds)
        {
            Bytes entry = CorpusEntry(row, seeds[i]);
            std::filesystem::path path = folder / CorpusFileName(row, i);
            if (bCheck)
            {
                std::ifstream file(path, std::ios::binary);
                Bytes kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                if (!file.is_open() || kept != entry)
                {
                    std::fprintf(stderr, "%s is %s\n", path.c_str(), file.is_open() ? "stale" : "missing");
                    ++iStale;
                }
                continue;
            }
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<char const*>(entry.data()), std::streamsize(entry.size()));
        }
    }
    if (iStale)
    {
        std::fprintf(stderr, "the seed corpus is out of date: run scripts/kwn-seeds.sh\n");
    }
    else
    {
        std::printf("%s %d seeds of %zu rows\n", bCheck ? "checked" : "wrote", iSeeds, Rows().size());
    }
    return iStale ? 1 : 0;
}
