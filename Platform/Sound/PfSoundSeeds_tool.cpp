// Writes the seed corpora of the sound readers' fuzz targets into the folder
// given: <folder>/PfSoundWav (every WAV format, odd chunks with padding,
// "fmt " after "data", extra chunks) and <folder>/PfSoundOgg (files of the
// Ogg Vorbis encoder). Run: PfSound_seeds Platform/Sound/fuzz
#include "Platform/Sound/PfSound_testutil.h"

#include <cstdio>
#include <filesystem>

namespace
{
    // Builds small sound files in memory with the shared test helpers and writes each under a
    // fixed name, so a second run overwrites the first. The main function prepares the bytes; the
    // helper here makes the folder, writes one file and reports a failure on stderr. One flag
    // gathers the results of the writes and decides the exit code.
    bool _pfSoundSeedsWrite(const std::filesystem::path& a_rFolder, const char* a_szName,
                            const std::vector<uint8_t>& a_vBytes)
    {
        std::filesystem::create_directories(a_rFolder);
        const std::filesystem::path oPath = a_rFolder / a_szName;
        FILE* pFile = std::fopen(oPath.c_str(), "wb");
        // A failed open gives false before fwrite could be handed a null file, and a short write
        // counts as a failure too.
        const bool bOk = pFile && std::fwrite(a_vBytes.data(), 1, a_vBytes.size(), pFile) == a_vBytes.size();
        if (pFile)
            std::fclose(pFile);
        if (!bOk)
            std::fprintf(stderr, "cannot write %s\n", oPath.c_str());
        return bOk;
    }
}

int main(int argc, char** argv)
{
    // A wrong call exits with 2, which keeps it apart from the 1 of a failed write.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    using namespace PfSoundTest;
    const std::filesystem::path oWav = std::filesystem::path(argv[1]) / "PfSoundWav";
    const std::filesystem::path oOgg = std::filesystem::path(argv[1]) / "PfSoundOgg";
    bool bOk = true;
    struct Format { const char* szName; int iBits; bool bFloat; };
    for (const Format& r : { Format { "u8", 8, false }, Format { "s16", 16, false }, Format { "s24", 24, false },
                             Format { "f32", 32, true } })
        for (int iChannels : { 1, 2 })
        {
            const std::string sName = std::string(r.szName) + (iChannels == 1 ? "-mono" : "-stereo");
            // The write stands left of "&& bOk" so that it runs even after an earlier failure; the
            // other way round, one bad file would skip the rest.
            bOk = _pfSoundSeedsWrite(oWav, sName.c_str(),
                                     WriteWav(Sine(440.0, 8000, 96, 0.7f, iChannels), iChannels, 8000, r.iBits, r.bFloat)) && bOk;
        }
    std::vector<uint8_t> vChunks;
    AppendChunk(vChunks, "LIST", { 'I', 'N', 'F', 'O', 'x' });              // odd: padded
    AppendChunk(vChunks, "data", WavData(Sine(440.0, 8000, 33, 0.5f), 8));  // odd: padded
    AppendChunk(vChunks, "cue ", std::vector<uint8_t>(12, 0));
    AppendChunk(vChunks, "fmt ", FormatBody(1, 1, 8000, 1, 8));
    bOk = _pfSoundSeedsWrite(oWav, "chunks-format-after-data", Riff(vChunks)) && bOk;
    std::vector<uint8_t> vExtensible;
    // Two channels of 16 bits make a frame of 4 bytes. The two bytes added next lengthen the
    // 16-byte format body to 18.
    std::vector<uint8_t> vFormat = FormatBody(1, 2, 44100, 4, 16);
    vFormat.insert(vFormat.end(), { 0, 0 });                                // a cbSize field
    AppendChunk(vExtensible, "fmt ", vFormat);
    AppendChunk(vExtensible, "fact", { 4, 0, 0, 0 });
    AppendChunk(vExtensible, "data", WavData(Sine(440.0, 44100, 40, 0.5f, 2), 16));
    bOk = _pfSoundSeedsWrite(oWav, "format-18-fact", Riff(vExtensible)) && bOk;
    bOk = _pfSoundSeedsWrite(oOgg, "mono-48k", EncodeOgg(Sine(1000.0, 48000, 4800, 0.5f), 1, 48000, 0.1f)) && bOk;
    bOk = _pfSoundSeedsWrite(oOgg, "stereo-22k", EncodeOgg(Sine(300.0, 22050, 2205, 0.5f, 2), 2, 22050, 0.0f)) && bOk;
    // The two tones above last 0.1 s each; 50 frames at 8000 Hz are only 6.25 ms.
    bOk = _pfSoundSeedsWrite(oOgg, "short-8k", EncodeOgg(Sine(300.0, 8000, 50, 0.5f), 1, 8000, 0.0f)) && bOk;
    return bOk ? 0 : 1;
}
