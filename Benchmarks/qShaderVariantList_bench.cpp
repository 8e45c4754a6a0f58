// The cooking expansion of shader variant keys: our whole operation (the
// profile read from the cooking-platforms file, then the expansion) beside the
// same read and the same expansion deduplicated through std::unordered_set,
// on a profile that gives 10,000 valid keys; the expansions alone; and a
// real-sized profile of 1,658,880 combinations (ours alone).
#include "Common/Render/qShaderVariantList.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qShaderCompileParam.h"
#include "Common/Render/qShaderVariant.h"
#include "Common/Resource/qArchiveManager.h"

namespace
{
// About ten thousand valid keys (10,272): lights 0 to 4 with kinds 0 to 3
// for three of them, five free flags and a normal map only when lit.
constexpr char c_szTenThousand[] =
    "LightCount=0/1/2/3/4\nLightType0=0/1/2/3\nLightType1=0/1/2/3\nLightType2=0/1/2/3\n"
    "UserFlags0=0/1\nUserFlags1=0/1\nUserFlags2=0/1\nUserFlags3=0/1\nLinearFog=0/1\nNormalMap=0/1\n"
    "Exclude0=LightCount=0/NormalMap=1\n";
// Five light counts, six kinds for each of four lights, four specular and four shadow flags.
constexpr char c_szReal[] =
    "LightCount=0/1/2/3/4\nLightType0=0/1/2/3/4/5\nLightType1=0/1/2/3/4/5\nLightType2=0/1/2/3/4/5\n"
    "LightType3=0/1/2/3/4/5\nSpecular0=0/1\nSpecular1=0/1\nSpecular2=0/1\nSpecular3=0/1\n"
    "Shadow0=0/1\nShadow1=0/1\nShadow2=0/1\nShadow3=0/1\n";

struct SVariantListRoot
{
    std::filesystem::path m_oPath = std::filesystem::temp_directory_path() / "qShaderVariantList_bench";
    explicit SVariantListRoot(char const* a_szProfile)
    {
        static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
        (void)s_bStarted;
        std::filesystem::create_directories(m_oPath);
        std::ofstream(m_oPath / "qCookingPlatforms.ini") << "[CookVariantProfiles]\nWater=P\n[P]\n" << a_szProfile;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>((m_oPath.string() + "/").c_str());
    }
    ~SVariantListRoot() { std::filesystem::remove_all(m_oPath); }
    qSShaderCookingProfile Profile() const
    {
        qCConfigFile oFile;
        oFile.Open(qCTStr<char>((m_oPath / "qCookingPlatforms.ini").c_str()));
        qSShaderCookingProfile oProfile;
        qReadShaderCookingProfile(oFile, "P"_qs, "Win"_qs, oProfile);
        return oProfile;
    }
};

// The peer: the same recursion, each complete key checked against a hash set.
void PeerExpand(qSShaderCookingProfile const& a_roProfile, unsigned int a_uRow, unsigned long long a_uKey,
                std::unordered_set<unsigned long long>& a_roSeen, std::vector<unsigned long long>& a_rvKeys)
{
    unsigned int const uFirstBit = qCShaderCompileParam::GetParamDescriptions()[a_uRow].m_uFirstBit;
    for (unsigned int const uValue : a_roProfile.m_vValueLists[a_uRow])
    {
        unsigned long long const uKey = a_uKey | (static_cast<unsigned long long>(uValue) << uFirstBit);
        if (a_uRow + 1 < qCShaderCompileParam::GetParamDescriptionsCount())
        {
            PeerExpand(a_roProfile, a_uRow + 1, uKey, a_roSeen, a_rvKeys);
            continue;
        }
        qCShaderCompileParam oParam;
        oParam.SetFromProgramUid(uKey);
        if (!oParam.IsConfigurationValid(false))
            continue;
        bool bExcluded = false;
        for (qSVariantExludeRule const& rRule : a_roProfile.m_vRules)
            bExcluded = bExcluded || rRule.Matches(uKey);
        if (!bExcluded && a_roSeen.insert(uKey).second)
            a_rvKeys.push_back(uKey);
    }
}

void BM_qCShaderVariant_GetShaderUseVariantsForCooking(benchmark::State& a_oState)
{
    SVariantListRoot const oRoot(c_szTenThousand);
    size_t uKeys = 0;
    for (auto _ : a_oState)
    {
        qCTVector<unsigned long long> vKeys;
        qCShaderVariant::GetShaderUseVariantsForCooking("Shaders/Water.px.ot"_qs, vKeys, "Win"_qs);
        uKeys = vKeys.GetLength();
        benchmark::DoNotOptimize(vKeys.GetData());
    }
    a_oState.counters["keys"] = double(uKeys);
}

// With a_bRead the profile is read from the file at each run, as ours is.
void BM_std_unordered_set(benchmark::State& a_oState, bool a_bRead)
{
    SVariantListRoot const oRoot(c_szTenThousand);
    qSShaderCookingProfile const oRead = oRoot.Profile();
    size_t uKeys = 0;
    for (auto _ : a_oState)
    {
        qSShaderCookingProfile const oProfile = a_bRead ? oRoot.Profile() : qSShaderCookingProfile();
        std::unordered_set<unsigned long long> oSeen;
        std::vector<unsigned long long> vKeys;
        PeerExpand(a_bRead ? oProfile : oRead, 0, 0, oSeen, vKeys);
        uKeys = vKeys.size();
        benchmark::DoNotOptimize(vKeys.data());
    }
    a_oState.counters["keys"] = double(uKeys);
}

void BM_qGenShaderVariantIds(benchmark::State& a_oState, char const* a_szProfile)
{
    SVariantListRoot const oRoot(a_szProfile);
    qSShaderCookingProfile const oProfile = oRoot.Profile();
    size_t uKeys = 0;
    for (auto _ : a_oState)
    {
        qCTVector<unsigned long long> vKeys;
        qGenShaderVariantIds(oProfile, vKeys, "Water"_qs);
        uKeys = vKeys.GetLength();
        benchmark::DoNotOptimize(vKeys.GetData());
    }
    a_oState.counters["keys"] = double(uKeys);
    a_oState.counters["combinations"] = double(oProfile.CountCombinations());
}

} // namespace

BENCHMARK(BM_qCShaderVariant_GetShaderUseVariantsForCooking)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_std_unordered_set, Cooking, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_qGenShaderVariantIds, TenThousand, c_szTenThousand)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_std_unordered_set, Expand, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_qGenShaderVariantIds, RealProfile, c_szReal)->Unit(benchmark::kMillisecond);
