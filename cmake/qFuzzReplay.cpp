// Replays a fuzz target's seed corpus without libFuzzer: every file named on the
// command line (or found in a named folder) is handed to the target once.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_uSize);

static int _qReplayFile(const std::filesystem::path& a_Path)
{
    std::ifstream File(a_Path, std::ios::binary);
    if (!File)
    {
        std::fprintf(stderr, "cannot read %s\n", a_Path.c_str());
        return 1;
    }
    std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
    return 0;
}

int main(int argc, char** argv)
{
    int iFailures = 0;
    unsigned uCount = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::filesystem::path Path(argv[i]);
        if (std::filesystem::is_directory(Path))
        {
            for (const auto& Entry : std::filesystem::recursive_directory_iterator(Path))
                if (Entry.is_regular_file())
                {
                    iFailures += _qReplayFile(Entry.path());
                    ++uCount;
                }
        }
        else
        {
            iFailures += _qReplayFile(Path);
            ++uCount;
        }
    }
    std::printf("replayed %u inputs\n", uCount);
    return (iFailures != 0 || uCount == 0) ? 1 : 0;
}
