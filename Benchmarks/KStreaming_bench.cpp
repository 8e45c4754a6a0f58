// Sector streaming: the main thread's frame times while a 20 MB sector stream
// loads on the loading thread (against a 2 ms frame budget, and beside the
// same stream read on the main thread), and the break-off latency of a sector
// change during a load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "K/KCore/CKLevel.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int c_iBlobs = 5000;
constexpr unsigned c_uBlobBytes = 4096;  // 5000 x 4 KB: a 20 MB stream

// A stream object with 4 KB of data.
class CStreamBlob : public TKTestClass<12, 905, IKSerializable>
{
public:
    int Save(IKFile* a_pFile, ESerializationType) override
    {
        return a_pFile->Write(m_au8Data, c_uBlobBytes) == c_uBlobBytes ? 1 : 0;
    }
    int Load(IKFile* a_pFile, ESerializationType) override { return KFileReadExact(a_pFile, m_au8Data, c_uBlobBytes) ? 1 : 0; }
    uint8_t m_au8Data[c_uBlobBytes] = {};
};

// A level of three sectors, entry 0, sectors 1 and 2 each in a 20 MB stream.
struct SStreamingFixture
{
    kwn::CLoadingWorld m_W{nullptr};
    kwn::CGraphic m_Graphic;
    CKLevel m_Level;
    CKSector m_aSectors[3];
    std::vector<CStreamBlob> m_Blobs = std::vector<CStreamBlob>(2 * c_iBlobs);

    SStreamingFixture()
    {
        kwn::Logging() = false;
        m_W.m_World.Register<CStreamBlob>();
        m_W.m_World.m_pPages->SetGraphicModule(&m_Graphic);
        m_W.m_World.m_pPages->SetCurrentLevel(&m_Level);
        kwn::SLevelClass roots(11, 2, 0);
        kwn::SLevelClass sectors(12, 4);
        for (uint16_t i = 0; i < 3; ++i)
        {
            roots.m_Level.push_back({&m_Graphic.m_aRoots[i]});
            kwn::SSectorData data;
            data.m_pRoot = &m_Graphic.m_aRoots[i];
            data.m_u16Number = i;
            sectors.m_Level.push_back({&m_aSectors[i], kwn::SectorData(data)});
        }
        kwn::SLevelClass level(12, 5, 0);
        level.m_Level = {{&m_Level, kwn::LevelData({&m_aSectors[0], &m_aSectors[1], &m_aSectors[2]}, 0, 0)}};
        kwn::SLevelClass blobs(12, 905);
        for (int i = 0; i < c_iBlobs; ++i)
        {
            m_Blobs[size_t(i)].m_au8Data[0] = uint8_t(i);
            blobs.m_Streams[0].push_back({&m_Blobs[size_t(i)]});
            blobs.m_Streams[1].push_back({&m_Blobs[size_t(c_iBlobs + i)]});
        }
        kwn::CLevelWriter writer({roots, sectors, level, blobs});
        m_W.Put("LVL001\\LVL01.KWN", writer.Level());
        m_W.Put("LVL001\\STR01_00.KWN", writer.Stream(0));
        m_W.Put("LVL001\\STR01_01.KWN", writer.Stream(1));
        m_W.m_Loading.ImportKLevel(1);
        m_Level.Start();
        m_Level.Update(nullptr);
    }
    ~SStreamingFixture()
    {
        m_W.m_Loading.UnloadStream(-1);
        m_W.m_World.m_pPages->SetCurrentLevel(nullptr);
        m_W.m_World.m_pPages->SetGraphicModule(nullptr);
    }
    bool Attached(int a_iSector) const { return m_Graphic.m_aRoots[a_iSector].m_bAttached; }
};
SStreamingFixture& Fixture()
{
    static SStreamingFixture s_Fixture;
    return s_Fixture;
}

long KStreamingFileBytes(char const* a_szName)
{
    FILE* pFile = std::fopen(Fixture().m_W.m_Disk.Path(a_szName).c_str(), "rb");
    long lSize = pFile && std::fseek(pFile, 0, SEEK_END) == 0 ? std::ftell(pFile) : -1;
    if (pFile)
    {
        std::fclose(pFile);
    }
    return lSize;
}

double Ms(Clock::duration a_Duration)
{
    return std::chrono::duration<double, std::milli>(a_Duration).count();
}

// 100 frames from a change to sector 1: each frame's Update timed, the rest
// of a frame spent sleeping 1 ms. Counters: the worst frame and the 99th
// percentile other than the attach frame, the attach frame, frames over 2 ms.
void BM_FramesWhileStreaming20MB(benchmark::State& a_State)
{
    SStreamingFixture& f = Fixture();
    std::vector<double> others;
    double fAttachWorst = 0;
    double fChangeWorst = 0;
    for (auto _ : a_State)
    {
        Clock::time_point tChange = Clock::now();
        f.m_Level.ChangeSector(1, false);
        fChangeWorst = std::max(fChangeWorst, Ms(Clock::now() - tChange));
        bool bAttached = false;
        for (int iFrame = 0; iFrame < 100 || !bAttached; ++iFrame)
        {
            Clock::time_point t0 = Clock::now();
            f.m_Level.Update(nullptr);
            double fFrame = Ms(Clock::now() - t0);
            if (!bAttached && f.Attached(1))
            {
                bAttached = true;
                fAttachWorst = std::max(fAttachWorst, fFrame);
            }
            else
            {
                others.push_back(fFrame);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        a_State.PauseTiming();
        f.m_Level.ChangeSector(0, false);  // unloads sector 1 for the next round
        a_State.ResumeTiming();
    }
    std::sort(others.begin(), others.end());
    a_State.counters["p99_ms"] = others.empty() ? 0 : others[others.size() * 99 / 100];
    a_State.counters["max_ms"] = others.empty() ? 0 : others.back();
    a_State.counters["over_2ms"] = double(std::count_if(others.begin(), others.end(), [](double a) { return a > 2; }));
    a_State.counters["attach_ms"] = fAttachWorst;
    a_State.counters["change_ms"] = fChangeWorst;
}
BENCHMARK(BM_FramesWhileStreaming20MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same stream read on the main thread: the hitch the loading thread saves.
void BM_Stream20MBOnTheMainThread(benchmark::State& a_State)
{
    SStreamingFixture& f = Fixture();
    for (auto _ : a_State)
    {
        f.m_Level.LoadInitialSector(1);
        f.m_Level.Update(nullptr);
        a_State.PauseTiming();
        if (!f.Attached(1) || f.m_Blobs.empty())
        {
            a_State.SkipWithError("the stream does not load");
            break;
        }
        f.m_Level.ChangeSector(0, false);
        a_State.ResumeTiming();
    }
}
BENCHMARK(BM_Stream20MBOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(5);

// A change to sector 2 while sector 1's stream is being read: the time until
// the change returns with sector 2's load started.
void BM_BreakOffLatency(benchmark::State& a_State)
{
    SStreamingFixture& f = Fixture();
    int iBroken = 0;  // rounds whose change came while the load still ran
    for (auto _ : a_State)
    {
        a_State.PauseTiming();
        f.m_Level.ChangeSector(1, false);
        // Into the read: its file open and some blobs read.
        while (!g_pCurrentlyLoading && f.m_Level.m_i32LoadingSector == 1)
        {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        iBroken += f.m_Level.m_i32LoadingSector == 1 ? 1 : 0;
        a_State.ResumeTiming();
        f.m_Level.ChangeSector(2, false);
        a_State.PauseTiming();
        while (!f.Attached(2))
        {
            f.m_Level.Update(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        f.m_Level.ChangeSector(0, false);
        a_State.ResumeTiming();
    }
    a_State.counters["broken_off"] = iBroken;
    a_State.counters["stream_bytes"] = double(KStreamingFileBytes("LVL001/STR01_00.KWN"));
}
BENCHMARK(BM_BreakOffLatency)->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace
