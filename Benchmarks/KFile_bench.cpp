// The game engine's disk file reading 64 MB as 4-byte reads and as 128 KB
// blocks, beside fread with a 128 KB buffer and read(2) of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "K/KCore/CKFile.h"
#include "K/KModules/KGL/KTestDisk.h"

namespace
{
// Four benchmarks time whole passes over one file, which SFixture writes to the test disk when
// Fixture() is first called. A pass opens the file, reads it to the end and closes it, so opening
// and closing count in the time. Done turns the iteration count into a byte rate, which holds only
// while a pass covers c_uTotal bytes.
constexpr size_t c_uTotal = 64u << 20;
constexpr size_t c_uBlock = 128u << 10;

// The scene library and its file systems as the game opens them, and the file.
struct SFixture
{
    CKTestDisk m_Disk{nullptr};
    // Initialised from m_Disk, so it must stay declared after it; both are ready before the
    // constructor body writes the file.
    std::string m_sPath = m_Disk.Path("big.bin");
    SFixture()
    {
        std::vector<char> bytes(c_uTotal);
        for (size_t i = 0; i < c_uTotal; ++i)
        {
            // The cast keeps bits 24 to 31 of the product: for i = 2 that is 0x13C6EF362, the
            // shift leaves 0x13C and the byte is 0x3C.
            bytes[i] = static_cast<char>(i * 2654435761u >> 24);
        }
        FILE* pFile = std::fopen(m_sPath.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
};
SFixture& Fixture()
{
    static SFixture s_Fixture;
    return s_Fixture;
}

void Done(benchmark::State& a_State)
{
    a_State.SetBytesProcessed(int64_t(a_State.iterations()) * int64_t(c_uTotal));
}

void BM_CKFile_Reads4(benchmark::State& a_State)
{
    for (auto _ : a_State)
    {
        CKFile file;
        file.Open(Fixture().m_sPath.c_str(), IKFile::eOpenRead, nullptr);
        uint32_t u32Sum = 0, u32Word = 0;
        for (size_t i = 0; i < c_uTotal / 4; ++i)
        {
            file.Read(&u32Word, 4);
            u32Sum += u32Word;
        }
        file.Close();
        benchmark::DoNotOptimize(u32Sum);
    }
    Done(a_State);
}
BENCHMARK(BM_CKFile_Reads4)->Unit(benchmark::kMillisecond);

void BM_fread_Reads4(benchmark::State& a_State)
{
    std::vector<char> buffer(c_uBlock);
    for (auto _ : a_State)
    {
        FILE* pFile = std::fopen(Fixture().m_sPath.c_str(), "rb");
        // Must come after the open and before the first read; the buffer is declared outside the
        // loop, so it outlives the stream using it.
        std::setvbuf(pFile, buffer.data(), _IOFBF, buffer.size());
        uint32_t u32Sum = 0, u32Word = 0;
        for (size_t i = 0; i < c_uTotal / 4; ++i)
        {
            std::fread(&u32Word, 4, 1, pFile);
            u32Sum += u32Word;
        }
        std::fclose(pFile);
        benchmark::DoNotOptimize(u32Sum);
    }
    Done(a_State);
}
BENCHMARK(BM_fread_Reads4)->Unit(benchmark::kMillisecond);

void BM_CKFile_Blocks128K(benchmark::State& a_State)
{
    // aligned_alloc wants a size that is a multiple of the alignment: 131,072 / 16 = 8,192.
    void* pBuffer = std::aligned_alloc(16, c_uBlock);
    for (auto _ : a_State)
    {
        CKFile file;
        file.Open(Fixture().m_sPath.c_str(), IKFile::eOpenRead, nullptr);
        for (size_t i = 0; i < c_uTotal / c_uBlock; ++i)
        {
            file.Read(pBuffer, c_uBlock);
        }
        file.Close();
        benchmark::DoNotOptimize(pBuffer);
    }
    std::free(pBuffer);
    Done(a_State);
}
BENCHMARK(BM_CKFile_Blocks128K)->Unit(benchmark::kMillisecond);

void BM_read_Blocks128K(benchmark::State& a_State)
{
    void* pBuffer = std::aligned_alloc(16, c_uBlock);
    for (auto _ : a_State)
    {
        int iFile = open(Fixture().m_sPath.c_str(), O_RDONLY);
        // read moves the descriptor's offset on, so 512 calls of 128 KB walk the 64 MB.
        for (size_t i = 0; i < c_uTotal / c_uBlock; ++i)
        {
            benchmark::DoNotOptimize(read(iFile, pBuffer, c_uBlock));
        }
        close(iFile);
        benchmark::DoNotOptimize(pBuffer);
    }
    std::free(pBuffer);
    Done(a_State);
}
BENCHMARK(BM_read_Blocks128K)->Unit(benchmark::kMillisecond);
}  // namespace
