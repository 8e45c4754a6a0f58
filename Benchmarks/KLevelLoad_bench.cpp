// Loading a level of 100k objects, and a level whose 100k references reach
// 10k game objects through a mode-0 class (the game file's run search),
// beside a raw read of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "K/KCore/KTestLoading.h"

namespace
{
// Measures level loading against plain file reads. The shared SFixture writes a game file and two
// level files through a kwn::CLoadingWorld and imports the game once; Load then imports and
// unloads a level per iteration, while RawRead reads the same file into a buffer. The game has to
// be imported before the second level is written, because that level lists loaded game objects.
constexpr int c_iClasses = 4;
constexpr int c_iPerClass = 25000;
constexpr int c_iGameObjects = 10000;

using CGameItem = kwn::TItem<12, 901>;

struct SFixture
{
    kwn::CLoadingWorld m_W{nullptr};
    std::vector<std::unique_ptr<kwn::CItem[]>> m_Sources;
    std::unique_ptr<CGameItem[]> m_pGame{new CGameItem[c_iGameObjects]};

    SFixture()
    {
        kwn::Logging() = false;
        m_W.m_World.Register<kwn::TItem<12, 902>>();
        m_W.m_World.Register<kwn::TItem<12, 903>>();
        m_W.m_World.Register<kwn::TItem<12, 904>>();
        m_W.m_World.Register<CGameItem>();
        // The game: 10k objects of one class, created by the file.
        std::vector<kwn::SObject> game;
        for (int i = 0; i < c_iGameObjects; ++i)
        {
            m_pGame[i].m_Guid = CGuid{{uint32_t(i), 1, 2, 3}};
            game.push_back({&m_pGame[i]});
        }
        m_W.Put("GAME.KWN", kwn::GameFile(49, {{12, 901, true, game}}));
        m_W.m_Loading.ImportKGame();
        IKSerializable** ppGame = m_W.m_Loading.m_ppGameObjects;
        // The first two loaded game objects are registered as existing, and the same two are
        // listed under class (12, 901) in the second level.
        kwn::CGameManager::s_Existing = {ppGame[0], ppGame[1]};

        Write("LVL001\\LVL01.KWN", false);
        Write("LVL002\\LVL02.KWN", true);
    }
    // 100k items in four classes, each naming another item of its class, or
    // a game object through the mode-0 class (12, 901).
    void Write(char const* a_szName, bool a_bToGame)
    {
        std::vector<kwn::SLevelClass> classes;
        for (int c = 0; c < c_iClasses; ++c)
        {
            auto& items = m_Sources.emplace_back(new kwn::CItem[c_iPerClass]);
            // Gives the ids 900, 902, 903 and 904, leaving out 901, which belongs to the game
            // objects.
            kwn::SLevelClass& level = classes.emplace_back(12, 900 + (c == 0 ? 0 : c + 1), 1, 0);
            for (int i = 0; i < c_iPerClass; ++i)
            {
                items[i].m_u32Value = uint32_t(i);
                // Game references run on across the classes: class 1 starts at 25000 % 10000 =
                // 5000, and each game object is named ten times. Within a level, 7 shares no
                // factor with 25000, so each item is named exactly once; item 4000 names item
                // 3001.
                items[i].m_pRef = a_bToGame ? static_cast<IKSerializable*>(&m_pGame[(i + c * c_iPerClass) % c_iGameObjects])
                                            : &items[(i * 7 + 1) % c_iPerClass];
                level.m_Level.push_back({&items[i]});
            }
        }
        if (a_bToGame)
        {
            kwn::SLevelClass& existing = classes.emplace_back(12, 901, 0);
            existing.m_Level = {{m_W.m_Loading.m_ppGameObjects[0]}, {m_W.m_Loading.m_ppGameObjects[1]}};
        }
        kwn::CLevelWriter writer(classes);
        for (int i = 0; a_bToGame && i < c_iGameObjects; ++i)
        {
            // The references point at the source objects in m_pGame, so the writer must learn
            // their handles before Level() is called.
            writer.m_Handles.m_Handles[&m_pGame[i]] = kwn::Handle(12, 901, uint32_t(i));  // by its place in its run
        }
        m_W.Put(a_szName, writer.Level());
    }
};
SFixture& Fixture()
{
    // Built on first use, which is before the timed loop in both Load and RawRead, and kept for
    // all four benchmarks.
    static SFixture s_Fixture;
    return s_Fixture;
}

void Load(benchmark::State& a_State, unsigned char a_ucLevel)
{
    CKLoadingManager& loading = Fixture().m_W.m_Loading;
    for (auto _ : a_State)
    {
        if (loading.ImportKLevel(a_ucLevel) != 1)
        {
            a_State.SkipWithError("the level does not load");
            break;
        }
        // Unloading lies inside the timed loop, so the reported time covers a load and an unload.
        loading.UnloadKLevel();
    }
}

void RawRead(benchmark::State& a_State, char const* a_szPath)
{
    // Calling Fixture() first also makes sure that the file has been written.
    std::string sPath = Fixture().m_W.m_Disk.Path(a_szPath);
    // Allocated once outside the timing. It holds 8 MiB, and a longer file would be read only up
    // to that size.
    std::vector<char> buffer(8u << 20);
    for (auto _ : a_State)
    {
        FILE* pFile = std::fopen(sPath.c_str(), "rb");
        size_t uRead = std::fread(buffer.data(), 1, buffer.size(), pFile);
        std::fclose(pFile);
        benchmark::DoNotOptimize(uRead);
    }
}

void BM_Level100k(benchmark::State& a_State)
{
    Load(a_State, 1);
}
BENCHMARK(BM_Level100k)->Unit(benchmark::kMillisecond);

void BM_RawRead_Level100k(benchmark::State& a_State)
{
    RawRead(a_State, "LVL001/LVL01.KWN");
}
BENCHMARK(BM_RawRead_Level100k)->Unit(benchmark::kMillisecond);

void BM_Level100kHandlesTo10kGameObjects(benchmark::State& a_State)
{
    Load(a_State, 2);
}
BENCHMARK(BM_Level100kHandlesTo10kGameObjects)->Unit(benchmark::kMillisecond);

void BM_RawRead_Level100kHandles(benchmark::State& a_State)
{
    RawRead(a_State, "LVL002/LVL02.KWN");
}
BENCHMARK(BM_RawRead_Level100kHandles)->Unit(benchmark::kMillisecond);
}  // namespace
