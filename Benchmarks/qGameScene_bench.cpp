// The game scene's per-frame update of 10,000 objects (1,000 updatable)
// beside a plain loop over a std::vector of 1,000 such objects calling the
// same virtual (objects of their own, and the scene's very objects);
// post-registration of 10,000 objects each resolving a scene pointer to
// another by name, beside the same look-ups in a std::unordered_map; and a
// master replacement from A to B sharing a 5,000-object dependency D, beside
// loading B's objects alone (D stays, so only B's own level should cost).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qLibrary.h"

namespace
{
class qCBenchSceneGo : public qCGameObject
{
    qDECLARE_CLASS(qCBenchSceneGo, qCGameObject, 920711)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    void GameUpdate(qSTime const& a_rTime) override { m_fSum += a_rTime.m_fDelta; }
    bool IsGameUpdatable() const override { return m_bUpdatable; }
    void OnPostGameRegister() override
    {
        qCGameObject::OnPostGameRegister();
        m_oTarget.SceneChanged();
    }
    float m_fSum = 0.0f;
    bool m_bUpdatable = false;
    qCTGoPtr<qCGameObject> m_oTarget{this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Scene};
};
} // namespace

qIMPLEMENT_CLASS(qCBenchSceneGo);

namespace
{
void BenchSceneInit()
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
}

std::string BenchSceneName(char const* a_szPrefix, int a_i)
{
    char ac[64];
    std::snprintf(ac, sizeof(ac), "%s%d", a_szPrefix, a_i);
    return ac;
}

qCBenchSceneGo* BenchSceneAdd(qCGameLevel& a_roLevel, std::string const& a_sName)
{
    qCBenchSceneGo* const p = qCTRegisterClass<qCBenchSceneGo>::MetaClass()->CreateObjectPtrT<qCBenchSceneGo>();
    p->SetGoName(qCTStr<char>(a_sName.c_str()));
    a_roLevel.AddGameObject(*p);
    return p;
}

void BM_SceneGameUpdate(benchmark::State& a_roState)
{
    BenchSceneInit();
    qCGameScene oScene;
    qCGameLevel oLevel;
    for (int i = 0; i < 10000; ++i)
        BenchSceneAdd(oLevel, BenchSceneName("Go", i))->m_bUpdatable = i % 10 == 0;
    oScene.AddLevel(oLevel, false);
    oScene.GameStart();
    qSTime t;
    t.m_fDelta = 0.016f;
    for (auto _ : a_roState)
        oScene.GameUpdate(t);
    oScene.GameStop();
    oScene.RemoveLevel(oLevel);
}
BENCHMARK(BM_SceneGameUpdate);

void BM_PlainVectorUpdate(benchmark::State& a_roState)
{
    BenchSceneInit();
    qCGameLevel oLevel;
    std::vector<qCGameObject*> vpUpdatable;
    for (int i = 0; i < 10000; ++i)
    {
        qCBenchSceneGo* const p = BenchSceneAdd(oLevel, BenchSceneName("Go", i));
        if (i % 10 == 0)
            vpUpdatable.push_back(p);
    }
    qSTime t;
    t.m_fDelta = 0.016f;
    for (auto _ : a_roState)
        for (qCGameObject* p : vpUpdatable)
            p->GameUpdate(t);
}
BENCHMARK(BM_PlainVectorUpdate);

// The same loop over the very objects the scene's update walks, set up the
// same way: the plain loop's time moves with where its objects lie (by up to
// a sixth from one run to another), so this peer shares the scene's layout.
void BM_PlainVectorUpdateSceneObjects(benchmark::State& a_roState)
{
    BenchSceneInit();
    qCGameScene oScene;
    qCGameLevel oLevel;
    for (int i = 0; i < 10000; ++i)
        BenchSceneAdd(oLevel, BenchSceneName("Go", i))->m_bUpdatable = i % 10 == 0;
    oScene.AddLevel(oLevel, false);
    oScene.GameStart();
    qCTVector<qCGameObject*> const& rvpScene = oScene.GetUpdatableGameObjects();
    std::vector<qCGameObject*> const vpUpdatable(rvpScene.m_ptData, rvpScene.m_ptData + rvpScene.GetLength());
    qSTime t;
    t.m_fDelta = 0.016f;
    for (auto _ : a_roState)
        for (qCGameObject* p : vpUpdatable)
            p->GameUpdate(t);
    oScene.GameStop();
    oScene.RemoveLevel(oLevel);
}
BENCHMARK(BM_PlainVectorUpdateSceneObjects);

void BM_ScenePostRegisterAll(benchmark::State& a_roState)
{
    BenchSceneInit();
    qCGameScene oScene;
    qCGameLevel oLevel;
    int const n = 10000;
    for (int i = 0; i < n; ++i)
        BenchSceneAdd(oLevel, BenchSceneName("Go", i))
            ->m_oTarget.SetTargetName(qCTStr<char>(BenchSceneName("scene:Go", (i * 7919) % n).c_str()));
    oScene.AddLevel(oLevel, false);
    for (qCGameObject* p : oLevel.GetGameObjects())
        static_cast<qCBenchSceneGo*>(p)->m_oTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    for (auto _ : a_roState)
    {
        // Unresolved first, so every pass looks every name up again.
        a_roState.PauseTiming();
        for (qCGameObject* p : oLevel.GetGameObjects())
            static_cast<qCBenchSceneGo*>(p)->m_oTarget._SetUnresolved(qSGoPtrResolvingChangeReason::SceneChanged);
        a_roState.ResumeTiming();
        oScene._PostRegisterAllGo();
    }
    oScene.RemoveLevel(oLevel);
}
BENCHMARK(BM_ScenePostRegisterAll)->Unit(benchmark::kMillisecond);

// The same look-ups as a linear search in registration order (the scene's
// search before its name index).
void BM_SceneLinearNameLookups(benchmark::State& a_roState)
{
    BenchSceneInit();
    qCGameScene oScene;
    qCGameLevel oLevel;
    int const n = 10000;
    std::vector<std::string> vsTargets;
    for (int i = 0; i < n; ++i)
    {
        BenchSceneAdd(oLevel, BenchSceneName("Go", i));
        vsTargets.push_back(BenchSceneName("Go", (i * 7919) % n));
    }
    oScene.AddLevel(oLevel, false);
    for (auto _ : a_roState)
        for (std::string const& s : vsTargets)
        {
            qCTStr<char> const sName(s.c_str());
            benchmark::DoNotOptimize(
                oScene.FindGameObject([&](qCGameObject const& o) { return o.GetGoName().Equals(sName); }));
        }
    oScene.RemoveLevel(oLevel);
}
BENCHMARK(BM_SceneLinearNameLookups)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapLookups(benchmark::State& a_roState)
{
    int const n = 10000;
    std::unordered_map<std::string, int> mByName;
    std::vector<std::string> vsTargets;
    for (int i = 0; i < n; ++i)
    {
        mByName.emplace(BenchSceneName("Go", i), i);
        vsTargets.push_back(BenchSceneName("Go", (i * 7919) % n));
    }
    for (auto _ : a_roState)
    {
        long lSum = 0;
        for (std::string const& s : vsTargets)
            lSum += mByName.find(s)->second;
        benchmark::DoNotOptimize(lSum);
    }
}
BENCHMARK(BM_UnorderedMapLookups)->Unit(benchmark::kMillisecond);

// Levels A and B both needing D (5,000 objects), in a temporary archive.
class qCBenchArchive
{
public:
    qCBenchArchive()
    {
        m_sRoot = (std::filesystem::temp_directory_path() / BenchSceneName("qGameSceneBench", int(::getpid()))).string();
        std::filesystem::create_directories(m_sRoot + "/Levels");
        Write("A", 100, true);
        Write("B", 100, true);
        Write("D", 5000, false);
        Write("BAlone", 100, false);     // B's objects without the dependency
        FILE* pFile = std::fopen((m_sRoot + "/EngineSettings.ini").c_str(), "w");
        std::fputs("[Debug]\nUseRscCache=0\n", pFile);
        std::fclose(pFile);
        g_oArchiveManager.Init(qCTStr<char>(m_sRoot.c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_sRoot + "/EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
    }
    ~qCBenchArchive()
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        std::filesystem::remove_all(m_sRoot);
    }
    static qCResourceRef Ref(char const* a_sz)
    {
        return qCResourceRef("Levels"_qs, qCTStr<char>((std::string(a_sz) + ".level.ot").c_str()), nullptr);
    }
    void Write(char const* a_szName, int a_iObjects, bool a_bNeedsD)
    {
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        for (int i = 0; i < a_iObjects; ++i)
            BenchSceneAdd(oLevel, BenchSceneName(a_szName, i));
        oId.m_oIdentifier.m_oRef = Ref(a_szName);
        oId.m_sLevelShortId = qCTStr<char>(a_szName);
        if (a_bNeedsD)
            oLinks.m_vDependencies.Add().m_oRef = Ref("D");
        oLevel.SaveToTextFile(qCTStr<char>((m_sRoot + "/Levels/" + a_szName + ".level.ot").c_str()), false, &oId, &oLinks);
    }
    std::string m_sRoot;
};

// A scene whose streamer loads from the benchmark archive; the scene goes
// before the archive.
struct qSBenchScene
{
    qSBenchScene() { m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9); }
    bool const m_bStarted = (BenchSceneInit(), true);
    qCBenchArchive m_oArchive;
    qCGameScene m_oScene;
};

void BM_ReplaceMasterSharingD(benchmark::State& a_roState)
{
    qSBenchScene oBench;
    qCGameStreamer& ro = oBench.m_oScene.GrabStreamer();
    ro.AddMasterLevel(qCBenchArchive::Ref("A"), nullptr, true);
    bool bOnA = true;
    for (auto _ : a_roState)
    {
        ro.ReplaceMasterLevel(qCBenchArchive::Ref(bOnA ? "B" : "A"));
        bOnA = !bOnA;
    }
    ro.RemoveAllMasterLevels();
}
BENCHMARK(BM_ReplaceMasterSharingD)->Unit(benchmark::kMillisecond);

// One master level loaded into an empty scene, unloaded out of the timing.
void BenchLoadMaster(benchmark::State& a_roState, char const* a_szLevel)
{
    qSBenchScene oBench;
    qCGameStreamer& ro = oBench.m_oScene.GrabStreamer();
    for (auto _ : a_roState)
    {
        ro.AddMasterLevel(qCBenchArchive::Ref(a_szLevel), nullptr, true);
        a_roState.PauseTiming();
        ro.RemoveAllMasterLevels();
        a_roState.ResumeTiming();
    }
}

void BM_LoadBAlone(benchmark::State& a_roState)
{
    BenchLoadMaster(a_roState, "BAlone");
}
BENCHMARK(BM_LoadBAlone)->Unit(benchmark::kMillisecond);

// B loaded into an empty scene: D (5,000 objects) loads with it.
void BM_LoadBWithD(benchmark::State& a_roState)
{
    BenchLoadMaster(a_roState, "B");
}
BENCHMARK(BM_LoadBWithD)->Unit(benchmark::kMillisecond);

// The floor of a replacement under the rule that every registered object of
// the scene is post-registered after it: unloading the old 100-object master,
// loading the new one (BM_LoadBAlone) and visiting D's 5,000 objects once.
// Unloading a 100-object master from an otherwise empty scene, its loading
// out of the timing.
void BM_FloorUnload100(benchmark::State& a_roState)
{
    qSBenchScene oBench;
    qCGameStreamer& ro = oBench.m_oScene.GrabStreamer();
    for (auto _ : a_roState)
    {
        a_roState.PauseTiming();
        ro.AddMasterLevel(qCBenchArchive::Ref("BAlone"), nullptr, true);
        a_roState.ResumeTiming();
        ro.RemoveAllMasterLevels();
    }
}
BENCHMARK(BM_FloorUnload100)->Unit(benchmark::kMillisecond);

// A plain loop calling the post-registration hook of D's 5,000 objects where
// they lie, with B (and so D) loaded as master.
void BM_FloorVisitD(benchmark::State& a_roState)
{
    qSBenchScene oBench;
    qCGameStreamer& ro = oBench.m_oScene.GrabStreamer();
    ro.AddMasterLevel(qCBenchArchive::Ref("B"), nullptr, true);
    qCStreamedGameLevel* const pD = ro.FindLevel(qCBenchArchive::Ref("D"));
    qCTVector<qCGameObject*> const& rvpD = pD->m_oLevel.GetGameObjects();
    std::vector<qCGameObject*> const vpD(rvpD.m_ptData, rvpD.m_ptData + rvpD.GetLength());
    for (auto _ : a_roState)
        for (qCGameObject* p : vpD)
            p->_PostGameRegister();
    ro.RemoveAllMasterLevels();
}
BENCHMARK(BM_FloorVisitD)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
