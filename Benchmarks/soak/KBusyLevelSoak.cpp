// The busy level driven by seeded random input for a given time, its input
// recorded for replay, and the replay of a recording. Once the level has run
// its first 600 frames, a frame that allocates is a failure.
//   KBusyLevelSoak --seed N --seconds S [--record FILE]
//   KBusyLevelSoak --replay FILE
// Exit status: 0 clean, 1 a steady frame allocated or a replay ended on
// another checksum, 2 bad arguments or a recording that cannot be read.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KBusyLevel_bench.h"

namespace
{
using kbusybench::SBusyInput;
using kbusybench::SBusyLevel;

// Runs the busy level on input drawn from a seeded generator or read from a recording, and counts
// the frames that allocate after the warm-up. SoakRun and SoakReplay both pass each input to
// SoakFrame, which gathers the counts and a running trace in an SSoakResult, and SoakReport turns
// that into output and an exit status. A recording is a 24-byte header and one 12-byte record per
// frame, in the machine's own byte order. The header is written last, once the frame count and
// checksum are known.
constexpr char c_acSoakMagic[8] = {'K', 'B', 'U', 'S', 'Y', 'I', 'N', '1'};
constexpr unsigned c_uSoakWarmFrames = 600;
// SoakReplay reads these fields at offsets 8, 12 and 16, so their order and sizes must change in
// both places together.
constexpr size_t c_uSoakHeader = 8 + 4 + 4 + 8;  // magic, seed, frame count, final checksum
constexpr size_t c_uSoakRecord = 12;              // stick x, stick y, bits

// The first allocating frame means something only when m_u32AllocatingFrames is not zero, since 0
// is also its initial value.
struct SSoakResult
{
    uint32_t m_u32Frames = 0;
    uint32_t m_u32AllocatingFrames = 0;
    uint32_t m_u32FirstAllocatingFrame = 0;
    double m_dChecksum = 0.0;
    double m_dTrace = 0.0;  // the heroes' and walkers' places summed over every frame
};

// Adds two separate counters. Only the difference between two calls matters, not the total.
long SoakAllocations()
{
    return g_lCountedAllocations + long(LwTestMemory::s_Requests.size());
}

// One frame, its allocations counted once the level is warm.
void SoakFrame(SBusyLevel& a_rLevel, SBusyInput const& a_rInput, SSoakResult& a_rResult)
{
    long const lBefore = SoakAllocations();
    a_rLevel.Frame(a_rInput);
    // Taken before the trace is summed, so only the level's own frame is charged with allocations.
    long const lAfter = SoakAllocations();
    for (int i = 0; i < kbenchhero::c_iGenericHeroes; ++i)
    {
        CVector3 const& v = a_rLevel.m_Heroes.m_aHeroes[i].m_vPosition;
        // Summing every frame lets a divergence show in the final checksum even if the places
        // agree again at the end. Floating-point sums depend on order, so run and replay share
        // this code.
        a_rResult.m_dTrace += double(v.x) + double(v.y) + double(v.z);
    }
    a_rResult.m_dTrace += double(a_rLevel.m_Squads.WalkersChecksum());
    // m_u32Frames is still the zero-based index of this frame here: 0 to 599 are exempt and 600 is
    // the first one checked.
    if (a_rResult.m_u32Frames >= c_uSoakWarmFrames && lAfter != lBefore)
    {
        if (a_rResult.m_u32AllocatingFrames++ == 0)
        {
            a_rResult.m_u32FirstAllocatingFrame = a_rResult.m_u32Frames;
        }
    }
    ++a_rResult.m_u32Frames;
}

// The random input of a frame: the stick anywhere in the square, any quarter
// of the events, now and then a refire or a detector jump, and the cutscene's
// pause flipped now and then (it holds from frame to frame).
SBusyInput SoakInput(std::mt19937& a_rRandom, bool& a_rbPaused)
{
    std::uniform_real_distribution<float> stick(-1.0f, 1.0f);
    SBusyInput in;
    in.m_fStickX = stick(a_rRandom);
    in.m_fStickY = stick(a_rRandom);
    // One draw supplies all the events, so the generator advances equally whichever of them fire.
    // The last test sees only the top byte, where 0, 50, 100, 150, 200 and 250 pass: 6 values in
    // 256.
    uint32_t const u = a_rRandom();
    in.m_u32Bits = u & SBusyInput::eEventQuarter;
    if ((u >> 8) % 200 == 0)
    {
        in.m_u32Bits |= SBusyInput::eRefire;
    }
    if ((u >> 16) % 300 == 0)
    {
        a_rbPaused = !a_rbPaused;
    }
    if (a_rbPaused)
    {
        in.m_u32Bits |= SBusyInput::ePauseScene;
    }
    if ((u >> 24) % 50 == 0)
    {
        in.m_u32Bits |= SBusyInput::eDetectJump;
    }
    return in;
}

bool SoakWrite(std::FILE* a_pFile, void const* a_p, size_t a_uSize)
{
    return std::fwrite(a_p, 1, a_uSize, a_pFile) == a_uSize;
}

int SoakReport(SSoakResult const& a_rResult, char const* a_szWhat)
{
    std::printf("%s: %u frames, checksum %.9g, %u steady frames allocated", a_szWhat, a_rResult.m_u32Frames,
                a_rResult.m_dChecksum, a_rResult.m_u32AllocatingFrames);
    if (a_rResult.m_u32AllocatingFrames)
    {
        std::printf(" (the first: frame %u)", a_rResult.m_u32FirstAllocatingFrame);
    }
    std::printf("\n");
    return a_rResult.m_u32AllocatingFrames ? 1 : 0;
}

int SoakRun(uint32_t a_u32Seed, double a_dSeconds, char const* a_szRecord)
{
    std::FILE* pRecord = nullptr;
    if (a_szRecord)
    {
        pRecord = std::fopen(a_szRecord, "wb");
        // Holds the header's place until the end. A run cut short leaves zeros where the magic
        // belongs, and SoakReplay refuses such a file.
        char const acBlank[c_uSoakHeader] = {};
        if (!pRecord || !SoakWrite(pRecord, acBlank, sizeof acBlank))
        {
            std::fprintf(stderr, "soak: cannot write %s\n", a_szRecord);
            if (pRecord)
            {
                std::fclose(pRecord);
            }
            return 2;
        }
    }
    std::mt19937 random(a_u32Seed);
    bool bPaused = false;
    SSoakResult result;
    bool bWritten = true;
    {
        SBusyLevel level;
        if (!level.Ready())
        {
            std::fprintf(stderr, "soak: the busy level does not load\n");
            if (pRecord)
            {
                std::fclose(pRecord);
            }
            return 2;
        }
        auto const start = std::chrono::steady_clock::now();
        double dElapsed = 0.0;
        // The limit ends the run before the 32-bit frame count could wrap. With 0 seconds no frame
        // is run at all.
        while (dElapsed < a_dSeconds && result.m_u32Frames < 0xFFFFFFF0u)
        {
            SBusyInput const in = SoakInput(random, bPaused);
            if (pRecord)
            {
                // After one failed write nothing more is written, but the level runs on and the
                // failure is reported at the end.
                bWritten = bWritten && SoakWrite(pRecord, &in.m_fStickX, 4) && SoakWrite(pRecord, &in.m_fStickY, 4) &&
                           SoakWrite(pRecord, &in.m_u32Bits, 4);
            }
            SoakFrame(level, in, result);
            // The clock is read once in 64 frames, so a run lasts a multiple of 64 frames and may
            // go somewhat past the requested time.
            if ((result.m_u32Frames & 63) == 0)
            {
                dElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
        }
        result.m_dChecksum = level.Checksum() + result.m_dTrace;
    }
    if (pRecord)
    {
        bWritten = bWritten && std::fseek(pRecord, 0, SEEK_SET) == 0 &&
                   SoakWrite(pRecord, c_acSoakMagic, sizeof c_acSoakMagic) && SoakWrite(pRecord, &a_u32Seed, 4) &&
                   SoakWrite(pRecord, &result.m_u32Frames, 4) && SoakWrite(pRecord, &result.m_dChecksum, 8);
        // fclose stands first so that the file is closed even after an earlier failure. Its result
        // counts too, as buffered data may fail to be written only now.
        bWritten = std::fclose(pRecord) == 0 && bWritten;
        if (!bWritten)
        {
            std::fprintf(stderr, "soak: cannot write %s\n", a_szRecord);
            return 2;
        }
    }
    std::printf("seed %u, %.1f s\n", a_u32Seed, a_dSeconds);
    return SoakReport(result, "soak");
}

int SoakReplay(char const* a_szFile)
{
    std::vector<unsigned char> bytes;
    if (std::FILE* pFile = std::fopen(a_szFile, "rb"))
    {
        unsigned char ac[4096];
        for (size_t u; (u = std::fread(ac, 1, sizeof ac, pFile)) > 0;)
        {
            bytes.insert(bytes.end(), ac, ac + u);
        }
        std::fclose(pFile);
    }
    else
    {
        std::fprintf(stderr, "replay refused: cannot open %s\n", a_szFile);
        return 2;
    }
    uint32_t u32Seed = 0, u32Frames = 0;
    double dChecksum = 0.0;
    // The size is tested first, which keeps the comparison and the three copies below inside the
    // buffer.
    if (bytes.size() < c_uSoakHeader || std::memcmp(bytes.data(), c_acSoakMagic, sizeof c_acSoakMagic) != 0)
    {
        std::fprintf(stderr, "replay refused: %s is no recording\n", a_szFile);
        return 2;
    }
    std::memcpy(&u32Seed, bytes.data() + 8, 4);
    std::memcpy(&u32Frames, bytes.data() + 12, 4);
    std::memcpy(&dChecksum, bytes.data() + 16, 8);
    // Two frames need 24 + 2 * 12 = 48 bytes. With 47, 23 / 12 gives 1 and the file is refused;
    // with 49 the quotient is 2 but the remainder of 1 refuses it.
    if ((bytes.size() - c_uSoakHeader) / c_uSoakRecord != u32Frames ||
        (bytes.size() - c_uSoakHeader) % c_uSoakRecord != 0)
    {
        std::fprintf(stderr, "replay refused: %s holds %zu bytes of frames, not the %u frames it announces\n", a_szFile,
                     bytes.size() - c_uSoakHeader, u32Frames);
        return 2;
    }
    SSoakResult result;
    {
        SBusyLevel level;
        if (!level.Ready())
        {
            std::fprintf(stderr, "replay: the busy level does not load\n");
            return 2;
        }
        for (uint32_t f = 0; f < u32Frames; ++f)
        {
            unsigned char const* p = bytes.data() + c_uSoakHeader + size_t(f) * c_uSoakRecord;
            SBusyInput in;
            std::memcpy(&in.m_fStickX, p, 4);
            std::memcpy(&in.m_fStickY, p + 4, 4);
            std::memcpy(&in.m_u32Bits, p + 8, 4);
            SoakFrame(level, in, result);
        }
        result.m_dChecksum = level.Checksum() + result.m_dTrace;
    }
    int const iStatus = SoakReport(result, "replay");
    // Compared exactly, without a tolerance: the same inputs on a fresh level are expected to give
    // the same bits. A mismatch returns 1 even if no steady frame allocated.
    if (result.m_dChecksum != dChecksum)
    {
        std::printf("replay: checksum %.17g, the recording ended on %.17g (seed %u)\n", result.m_dChecksum, dChecksum,
                    u32Seed);
        return 1;
    }
    return iStatus;
}

int SoakUsage()
{
    std::fprintf(stderr, "usage: KBusyLevelSoak --seed N --seconds S [--record FILE]\n"
                         "       KBusyLevelSoak --replay FILE\n");
    return 2;
}

// A whole decimal number within [0, a_ulMax], or false.
bool SoakNumber(char const* a_sz, unsigned long a_ulMax, unsigned long& a_rul)
{
    char* pEnd = nullptr;
    // strtoul accepts a minus sign and negates the result into a large unsigned value, so it is
    // refused beforehand.
    if (!a_sz || !*a_sz || *a_sz == '-')
    {
        return false;
    }
    a_rul = std::strtoul(a_sz, &pEnd, 10);
    // The whole text must have been consumed: "12x" stops at the x and fails, as does "abc", where
    // nothing is converted.
    return *pEnd == 0 && a_rul <= a_ulMax;
}
}  // namespace

int main(int a_iArgs, char** a_ppArgs)
{
    std::vector<std::string> const args(a_ppArgs + 1, a_ppArgs + a_iArgs);
    if (args.size() == 2 && args[0] == "--replay")
    {
        return SoakReplay(args[1].c_str());
    }
    unsigned long ulSeed = 0, ulSeconds = 0;
    bool bSeed = false, bSeconds = false;
    char const* szRecord = nullptr;
    // Options are taken in pairs of name and value. An odd argument left at the end is not visited
    // here but is caught by the size test after the loop.
    for (size_t i = 0; i + 1 < args.size(); i += 2)
    {
        // A bad number matches no other branch either and so ends in the usage text. When an
        // option is repeated, the last value holds.
        if (args[i] == "--seed" && SoakNumber(args[i + 1].c_str(), 0xFFFFFFFFul, ulSeed))
        {
            bSeed = true;
        }
        else if (args[i] == "--seconds" && SoakNumber(args[i + 1].c_str(), 86400ul * 7, ulSeconds))
        {
            bSeconds = true;
        }
        else if (args[i] == "--record")
        {
            // args leaves out the program name, so args[i + 1] is a_ppArgs[i + 2]. The pointer
            // stays valid for the whole run.
            szRecord = a_ppArgs[i + 2];
        }
        else
        {
            return SoakUsage();
        }
    }
    if (!bSeed || !bSeconds || args.size() % 2 != 0)
    {
        return SoakUsage();
    }
    return SoakRun(uint32_t(ulSeed), double(ulSeconds), szRecord);
}
