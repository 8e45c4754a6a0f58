// Reading a 64 MB stream of chunks with LwStreamFindChunk and typed reads,
// beside memcpy of the same bytes (the physical limit) and fread of them
// from a file.
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/fsyst/LtCWFSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 64 shifted left by 20 is 67,108,864 bytes, which the writing loop covers in 1,048,576 rounds of
// 64.
constexpr size_t c_uTotal = 64u << 20;

// The engine as the game starts it, and the bytes: structure chunks of four
// int32 and four reals, each followed by a small chunk the reader skips.
struct Fixture {
    std::vector<LwUInt8> m_bytes;
    std::string m_path;
    Fixture() {
        // The engine goes through init, open and start before the file systems are set up, and the
        // destructor takes these steps back in reverse.
        LwEngineInit(nullptr, lwENGINEFLAG_FREELISTSOFF, 0x800000);
        static LwEngineOpenParams params = {nullptr};
        LwEngineOpen(&params);
        LwEngineStart();
        LtFSManagerOpen(2, 0);
        LtFileSystem *pStd = LtCWFSystemInit(1, nullptr, 0, "", "std");
        LtFSManagerRegister(pStd);
        LtFSManagerSetDefaultFileSystem(pStd);

        LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
        const LwInt32 ints[4] = {1, 2, 3, 4};
        const LwReal reals[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        const LwUInt8 skipped[8] = {};
        // A round counts as 64 bytes: 32 and 8 of payload, with the remaining 24 for the two chunk
        // headers.
        for (size_t done = 0; done + 64 <= c_uTotal; done += 64) {
            _lwStreamWriteChunkHeader(out, lwID_STRUCT, 32);
            LwStreamWriteInt32(out, ints, sizeof ints);
            LwStreamWriteReal(out, reals, sizeof reals);
            // This id differs from lwID_STRUCT, so the search in ReadChunks has to pass over the
            // chunk to reach the next structure.
            _lwStreamWriteChunkHeader(out, 0x99, sizeof skipped);
            LwStreamWrite(out, skipped, sizeof skipped);
        }
        LwMemory mem;
        // Closing the memory stream hands its buffer out through mem. The bytes are copied into
        // the vector, and the buffer must then be released with LwFree.
        LwStreamClose(out, &mem);
        m_bytes.assign(mem.start, mem.start + mem.length);
        LwFree(mem.start);

        // mkstemp overwrites the six X's in place, so this must be a writable array, and the path
        // is taken from it only after the call.
        char pattern[] = "/tmp/lwstreambenchXXXXXX";
        int fd = mkstemp(pattern);
        m_path = pattern;
        // The FILE takes over the descriptor, so the fclose below closes both.
        FILE *f = fdopen(fd, "wb");
        std::fwrite(m_bytes.data(), 1, m_bytes.size(), f);
        std::fclose(f);
    }
    ~Fixture() {
        std::remove(m_path.c_str());
        LtFSManagerClose();
        LwEngineStop();
        LwEngineClose();
        LwEngineTerm();
    }
};

// Built on first use and kept until exit. Each benchmark calls this ahead of its loop, so writing
// the 64 MB is not timed.
Fixture &Data() {
    static Fixture fixture;
    return fixture;
}

// Reads each structure chunk in full and leaves the stream just behind it, where the next search
// starts. Each chunk adds 4 + 4 = 8, so 1,048,576 chunks sum to 8,388,608. Returning the sum gives
// the caller a value that depends on the reads.
int64_t ReadChunks(LwStream *in) {
    int64_t sum = 0;
    LwInt32 ints[4];
    LwReal reals[4];
    while (LwStreamFindChunk(in, lwID_STRUCT, nullptr, nullptr)) {
        LwStreamReadInt32(in, ints, sizeof ints);
        LwStreamReadReal(in, reals, sizeof reals);
        sum += ints[3] + static_cast<LwInt32>(reals[3]);
    }
    LwError error;
    LwErrorGet(&error);   // the walk ends on the end of the stream
    return sum;
}

void BM_LwStreamMemoryChunks(benchmark::State &state) {
    Fixture &data = Data();
    // This only points into the fixture's vector, so the vector must stay unchanged while a stream
    // reads from it.
    LwMemory mem = {data.m_bytes.data(), static_cast<LwUInt32>(data.m_bytes.size())};
    for (auto _ : state) {
        LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
        benchmark::DoNotOptimize(ReadChunks(in));
        LwStreamClose(in, nullptr);
    }
    // The rate counts the whole stream, headers and skipped chunks included, so that it compares
    // with the memcpy and fread figures.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.m_bytes.size()));
}
BENCHMARK(BM_LwStreamMemoryChunks)->Unit(benchmark::kMillisecond);

void BM_LwStreamFileChunks(benchmark::State &state) {
    Fixture &data = Data();
    for (auto _ : state) {
        LwStream *in = LwStreamOpen(lwSTREAMFILENAME, lwSTREAMREAD, data.m_path.c_str());
        benchmark::DoNotOptimize(ReadChunks(in));
        LwStreamClose(in, nullptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.m_bytes.size()));
}
BENCHMARK(BM_LwStreamFileChunks)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State &state) {
    Fixture &data = Data();
    // The vector zero-fills its storage here, so the destination pages are already touched when
    // timing starts.
    std::vector<LwUInt8> copy(data.m_bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), data.m_bytes.data(), data.m_bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.m_bytes.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Fread(benchmark::State &state) {
    Fixture &data = Data();
    std::vector<LwUInt8> copy(data.m_bytes.size());
    for (auto _ : state) {
        FILE *f = std::fopen(data.m_path.c_str(), "rb");
        size_t done = 0;
        // Reads pieces of at most 65,536 bytes. Once the buffer is full the request is 0 bytes,
        // fread returns 0 and the loop ends, as it also does when a read yields nothing.
        while (size_t n = std::fread(copy.data() + done, 1, std::min<size_t>(65536, copy.size() - done), f))
            done += n;
        std::fclose(f);
        benchmark::DoNotOptimize(done);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.m_bytes.size()));
}
BENCHMARK(BM_Fread)->Unit(benchmark::kMillisecond);

} // namespace
