// The archive scan of a 100,000-file tree in 20 archives beside a standard
// recursive listing of the same tree, and a library request of a loaded
// resource by archive and stream id beside a hash-map look-up of the same key.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include <vector>

namespace
{
// 20 archives of 5000 files give the 100,000 files of the tree. A file's folder is its number
// modulo 10, so each folder holds 500.
constexpr unsigned int c_uArchives = 20;
constexpr unsigned int c_uFilesPerArchive = 5000;
constexpr unsigned int c_uFoldersPerArchive = 10;

// Google Benchmark may enter a benchmark function several times while it settles the iteration
// count, so the static flag keeps the class set-up to one run per process.
void _StartUp()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
}

// The tree is made once per run in the temporary folder and removed at exit.
std::string const& _Tree()
{
    // An empty string means the tree is not built yet. Being static, it can also be named by the
    // captureless exit handler, which is registered after the string is constructed and so runs
    // before it is destroyed.
    static std::string s_sRoot;
    if (!s_sRoot.empty())
        return s_sRoot;
    char const* szTemp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the final name over the XXXXXX, so it needs
    // the string's own writable buffer.
    std::string sTemplate = std::string(szTemp && szTemp[0] ? szTemp : "/tmp") + "/qresbench.XXXXXX";
    if (!mkdtemp(sTemplate.data()))
        std::abort();
    // The closing slash matters: the paths below are joined to the root without a separator.
    s_sRoot = sTemplate + "/";
    for (unsigned int a = 0; a < c_uArchives; ++a)
    {
        std::string const sArchive = s_sRoot + "Archive" + std::to_string(a) + "/";
        // The folders must exist first, since ofstream creates a file but not its directories.
        for (unsigned int f = 0; f < c_uFoldersPerArchive; ++f)
            std::filesystem::create_directories(sArchive + "Folder" + std::to_string(f));
        std::ofstream(sArchive + "Archive.ini") << "[Updates]\nLoadOnDemand=0\n";
        // Opening and dropping the stream leaves an empty file; number 13 becomes
        // Folder3/File13.tga.
        for (unsigned int u = 0; u < c_uFilesPerArchive; ++u)
            std::ofstream(sArchive + "Folder" + std::to_string(u % c_uFoldersPerArchive) + "/File" + std::to_string(u) + ".tga");
    }
    std::ofstream(s_sRoot + "EngineSettings.ini") << "[Debug]\nUseRscCache=0\n[Resource]\nLoadCooking=0\n";
    std::atexit([] { std::filesystem::remove_all(s_sRoot); });
    return s_sRoot;
}

// Building the tree stays outside the timing, while Init, the scan, the count over the archives
// and ShutDown are all inside it.
void BM_qCArchiveManager_ScanArchives(benchmark::State& a_oState)
{
    _StartUp();
    std::string const& rsRoot = _Tree();
    std::string const sSettings = rsRoot + "EngineSettings.ini";
    unsigned int uEntries = 0;
    for (auto _ : a_oState)
    {
        g_oArchiveManager.Init(qCTStr<char>(rsRoot));
        g_oArchiveManager.ScanArchives(qCTStr<char>(sSettings));
        // Reset on each pass, so the counter reports one scan and not the sum of them all.
        uEntries = 0;
        for (auto it = g_oArchiveManager.GetArchivesList().GetFirst(); !it.IsEnd(); it.Next())
            uEntries += it->m_lEntries.GetLength();
        g_oArchiveManager.ShutDown();
    }
    a_oState.counters["entries"] = uEntries;
}

// Counts 100,021 files: the 100,000 .tga files, 20 Archive.ini and EngineSettings.ini. The vector
// is built and freed within each timed pass.
void BM_std_recursive_directory_iterator(benchmark::State& a_oState)
{
    std::string const& rsRoot = _Tree();
    size_t sFiles = 0;
    for (auto _ : a_oState)
    {
        std::vector<std::string> vPaths;
        for (auto const& rEntry : std::filesystem::recursive_directory_iterator(rsRoot))
            if (rEntry.is_regular_file())
                vPaths.push_back(rEntry.path().string());
        sFiles = vPaths.size();
        benchmark::DoNotOptimize(vPaths.data());
    }
    a_oState.counters["entries"] = static_cast<double>(sFiles);
}

// A resource that loads from nothing: the request itself is measured.
class qCBenchResource : public qIResource
{
    qDECLARE_CLASS(qCBenchResource, qIResource, 990201)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool LoadFromEntry() override { return true; }
    void LoadDefault() override {}
};
qCTLibrary<qCBenchResource> g_oBenchLibrary;

constexpr unsigned int c_uLookupArchives = 2;
constexpr unsigned int c_uEntriesPerArchive = 10000;

// m_vRefs and m_vHeld run in parallel, index for index; m_vProbes holds indices valid for both.
struct qSLoaded
{
    std::vector<qCResourceRef> m_vRefs;
    std::vector<qCResourcePtr> m_vHeld;
    std::vector<unsigned int> m_vProbes;
};

// Filled on the first call and shared by both look-up benchmarks; a non-empty m_vRefs marks it as
// done.
qSLoaded const& _Loaded()
{
    static qSLoaded s_oLoaded;
    if (!s_oLoaded.m_vRefs.empty())
        return s_oLoaded;
    _StartUp();
    g_oArchiveManager.Init("/bench/root/"_qs);
    g_oLibraryManager.Init(&g_oArchiveManager);
    for (unsigned int a = 0; a < c_uLookupArchives; ++a)
    {
        std::string const sId = "Archive" + std::to_string(a);
        qCArchive& rArchive = g_oArchiveManager._CreateArchive(qCTStr<char>(sId), false);
        for (unsigned int u = 0; u < c_uEntriesPerArchive; ++u)
        {
            // The same name serves as the archive's entry and the reference's stream id, so the
            // two must stay identical.
            std::string const sName = "Folder" + std::to_string(u % 10) + "/File" + std::to_string(u) + ".tga";
            rArchive.AddEntry(qCTStr<char>("/bench/root/" + sId + "/" + sName), qCTStr<char>(sName));
            s_oLoaded.m_vRefs.emplace_back(qCTStr<char>(sId), qCTStr<char>(sName), nullptr);
        }
    }
    qIMetaClass const& rClass = *qCTRegisterClass<qCBenchResource>::MetaClass();
    s_oLoaded.m_vHeld.resize(s_oLoaded.m_vRefs.size());
    for (size_t u = 0; u < s_oLoaded.m_vRefs.size(); ++u)
        _qLoadResourceByType(s_oLoaded.m_vRefs[u], rClass, s_oLoaded.m_vHeld[u], nullptr, nullptr);
    // The fixed seed gives the same probes on every run, so both look-ups follow one access order.
    std::mt19937 oRandom(7);
    for (unsigned int u = 0; u < 4096; ++u)
        s_oLoaded.m_vProbes.push_back(oRandom() % s_oLoaded.m_vRefs.size());
    return s_oLoaded;
}

void BM_qILibrary_RequestLoadedResource(benchmark::State& a_oState)
{
    qSLoaded const& rLoaded = _Loaded();
    qIMetaClass const& rClass = *qCTRegisterClass<qCBenchResource>::MetaClass();
    qCResourcePtr ptr;
    size_t i = 0;
    for (auto _ : a_oState)
    {
        _qLoadResourceByType(rLoaded.m_vRefs[rLoaded.m_vProbes[i]], rClass, ptr, nullptr, nullptr);
        benchmark::DoNotOptimize(ptr.m_pObject);
        // The mask works because 4096 probes is a power of two: 4095 + 1 wraps to 0.
        i = (i + 1) & 4095;
    }
    // Checked after the timing: a count other than 20,000 means the requests were not all served
    // by the loaded resources.
    if (g_oLibraryManager.CountFileResources() != rLoaded.m_vRefs.size())
        a_oState.SkipWithError("a request created a resource");
}

void BM_std_unordered_map_find(benchmark::State& a_oState)
{
    qSLoaded const& rLoaded = _Loaded();
    std::unordered_map<std::string, qIResource*> oMap;
    std::vector<std::string> vKeys;
    for (size_t u = 0; u < rLoaded.m_vRefs.size(); ++u)
    {
        // Keys such as Archive0/Folder3/File13.tga are built ahead, so the loop times no string
        // joining.
        std::string sKey = std::string(rLoaded.m_vRefs[u].m_sArchiveId.m_sz) + "/" + rLoaded.m_vRefs[u].m_sStreamId.m_sz;
        // The map copies the key here, before the next line moves it away.
        oMap.emplace(sKey, rLoaded.m_vHeld[u].m_pObject);
        vKeys.push_back(std::move(sKey));
    }
    size_t i = 0;
    for (auto _ : a_oState)
    {
        // The result is dereferenced without an end check because every probe picks a key that was
        // inserted above.
        benchmark::DoNotOptimize(oMap.find(vKeys[rLoaded.m_vProbes[i]])->second);
        i = (i + 1) & 4095;
    }
}
} // namespace
qIMPLEMENT_CLASS(qCBenchResource);

// Benchmarks run in registration order by default. The scan comes first because it shuts down the
// same archive manager that the look-up data later fills and keeps.
BENCHMARK(BM_qCArchiveManager_ScanArchives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_recursive_directory_iterator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_qILibrary_RequestLoadedResource);
BENCHMARK(BM_std_unordered_map_find);
