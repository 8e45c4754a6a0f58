/*
 * Checks which shader keys come out of the list beside a shader when loading, and out of a cooking
 * profile or the "_ShaderUse/" file names when cooking. The fixture points the global resource
 * root at a temporary folder and puts the old root back afterwards. A cooking test first writes
 * the cooking-platforms file, then cooks "Shaders/Water.px.ot" and compares the returned vector,
 * where order counts as well as content. The last test also swaps the process-wide assertion
 * handler to collect warnings, and has to restore it before it can leave.
 */
#include "Common/Render/qShaderVariantList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/qShaderCompileParam.h"
#include "Common/Render/qShaderVariant.h"
#include "Common/Resource/qArchiveManager.h"

namespace
{
// Builds a key from four field values at bits 7, 21, 24 and 28; (0, 2, 1, 1) gives 0x11400000.
// Nothing is masked, so an argument must fit its field: a light count of 8 would land on bit 24
// and read as light type 0 = 1.
constexpr unsigned long long VariantListKey(unsigned int a_uSkinning, unsigned int a_uLightCount, unsigned int a_uType0,
                                            unsigned int a_uType1)
{
    return (1ull * a_uSkinning << 7) | (1ull * a_uLightCount << 21) | (1ull * a_uType0 << 24) | (1ull * a_uType1 << 28);
}

// Copies into a standard vector so that the expectations can compare whole lists with == and use
// the standard algorithms.
std::vector<unsigned long long> VariantListKeys(qCTVector<unsigned long long> const& a_rv)
{
    return std::vector<unsigned long long>(a_rv.begin(), a_rv.end());
}

// A resource root of its own with a cooking-platforms file.
class qCShaderVariantListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_oRoot.Path().empty());
        // The root is global to the process, so it is saved before the overwrite; TearDown needs
        // the old value for the tests that follow.
        m_sOldRoot = g_sArchiveManagerResourceRootDirectory;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_oRoot.Path().c_str());
    }
    void TearDown() override { g_sArchiveManagerResourceRootDirectory = m_sOldRoot; }

    // Tests call this several times and cook in between; their expectations hold only if each cook
    // reads the file afresh.
    void Platforms(std::string const& a_sText) { qCTestFolder::Write(m_oRoot / "qCookingPlatforms.ini", a_sText); }
    // The keys for "Shaders/Water.px.ot" (after those given).
    std::vector<unsigned long long> Cook(std::string const& a_sPlatform = "Win",
                                         std::vector<unsigned long long> const& a_vBefore = {},
                                         unsigned long long a_uBound = c_uShaderVariantMaxCombinations)
    {
        qCTVector<unsigned long long> vKeys;
        // Held keys go in first, since the cook appends behind them and leaves out those already
        // there.
        for (unsigned long long u : a_vBefore)
            vKeys.AddParam(u);
        qCShaderVariant::GetShaderUseVariantsForCooking("Shaders/Water.px.ot"_qs, vKeys,
                                                        qCTStr<char>(a_sPlatform.c_str()), a_uBound);
        return VariantListKeys(vKeys);
    }
    std::vector<unsigned long long> CookProfile(std::string const& a_sSection, std::string const& a_sPlatform = "Win")
    {
        // The text ends inside the profile's section, so the caller's lines become its keys.
        // "Water" is the shader's path without folder and extensions.
        Platforms("[CookVariantProfiles]\nWater=WaterProfile\n[WaterProfile]\n" + a_sSection);
        return Cook(a_sPlatform);
    }

    qCTestFolder m_oRoot;
    qCTString<char> m_sOldRoot;
};

// The failure handler is a plain function pointer and can carry no state, so the texts are
// gathered here; a test clears the list before installing the handler.
std::vector<std::string> s_vsVariantListWarnings;
bool VariantListRecordFailure(qCAssertParam const& a_roParam)
{
    // A missing text is stored as an empty string, so the number of entries still equals the
    // number of failures.
    s_vsVariantListWarnings.push_back(a_roParam.m_szText2 ? a_roParam.m_szText2 : "");
    return true;
}
} // namespace

// Writes lists of many sizes and loads them behind one held key, then loads with the list gone.
TEST_F(qCShaderVariantListTest, TheLoadingListIsReadBesideTheShaderInFileOrder)
{
    std::filesystem::create_directories(m_oRoot / "Shaders");
    std::string const sShader = m_oRoot / "Shaders/Water.px.ot";
    // Both extensions are dropped before the new one is added, and the folder stays: "Water.px.ot"
    // and "Water.px" lead to the same list name.
    EXPECT_EQ(std::string(qGetVariantListPath(qCTStr<char>(sShader.c_str())).m_sz), m_oRoot / "Shaders/Water.VariantList");
    EXPECT_EQ(std::string(qGetVariantListPath("Water.px"_qs).m_sz), "Water.VariantList");
    // Sizes 0 to 15 and 1 MiB + 3: size / 8 keys from 8 bytes on, byte i holds i.
    std::vector<size_t> vSizes;
    for (size_t u = 0; u < 16; ++u)
        vSizes.push_back(u);
    vSizes.push_back(20);
    // 1048579 bytes make 131072 keys with 3 bytes left over, which are ignored like the 4 spare
    // bytes of the 20-byte file.
    vSizes.push_back((1u << 20) + 3);
    for (size_t const uSize : vSizes)
    {
        std::string sBytes(uSize, '\0');
        // With byte i holding i, the first eight bytes read little-endian give 0x0706050403020100,
        // so a wrong byte order or offset shows.
        for (size_t i = 0; i < uSize; ++i)
            sBytes[i] = char(i & 0xFF);
        qCTestFolder::Write(m_oRoot / "Shaders/Water.VariantList", sBytes);
        qCTVector<unsigned long long> vKeys;
        // This equals the first key in the file. Loading must list it a second time, unlike
        // cooking, which skips held keys.
        vKeys.AddParam(0x0706050403020100ull);   // kept, and not deduplicated against
        qCShaderVariant::GetShaderUseVariantsForLoading(qCTStr<char>(sShader.c_str()), vKeys);
        size_t const uExpected = uSize / 8;
        ASSERT_EQ(vKeys.GetLength(), 1 + uExpected) << uSize << " bytes";
        // Reached by the two largest sizes, 20 bytes and 1 MiB + 3; the smaller ones hold at most
        // one key.
        if (uExpected >= 2)
        {
            EXPECT_EQ(vKeys[1], 0x0706050403020100ull);
            EXPECT_EQ(vKeys[2], 0x0F0E0D0C0B0A0908ull);
        }
    }
    // A shader without a list is a normal case: loading adds nothing.
    std::filesystem::remove(m_oRoot / "Shaders/Water.VariantList");
    qCTVector<unsigned long long> vKeys;
    qCShaderVariant::GetShaderUseVariantsForLoading(qCTStr<char>(sShader.c_str()), vKeys);
    EXPECT_EQ(vKeys.GetLength(), 0u);
}

TEST_F(qCShaderVariantListTest, TheExampleProfileGivesEveryValidKeyOnceInRowOrder)
{
    std::vector<unsigned long long> const vKeys =
        CookProfile("LightCount=0/1/2\nLightType0=0/1\nLightType1=0/1\nSkinning=0/1\nExclude0=Skinning=1/LightCount=2\n");
    // Skinning (row 5) slowest, then LightCount (19), LightType0 (20), LightType1 (22).
    std::vector<unsigned long long> vExpected;
    // The nesting mirrors the expansion order, with the last field changing fastest. Of the 2 * 3
    // * 2 * 2 = 24 combinations the rule removes the 4 with skinning and two lights, and the
    // validity check thins out the other 20.
    for (unsigned int s = 0; s < 2; ++s)
        for (unsigned int lc = 0; lc < 3; ++lc)
            for (unsigned int t0 = 0; t0 < 2; ++t0)
                for (unsigned int t1 = 0; t1 < 2; ++t1)
                {
                    qCShaderCompileParam oKey;
                    oKey.SetFromProgramUid(VariantListKey(s, lc, t0, t1));
                    if (oKey.IsConfigurationValid(false) && !(s == 1 && lc == 2))
                        vExpected.push_back(oKey.m_uKey);
                }
    EXPECT_EQ(vKeys, vExpected);
    // Spot checks that do not lean on the validity rules above.
    EXPECT_NE(std::find(vKeys.begin(), vKeys.end(), VariantListKey(0, 2, 1, 1)), vKeys.end());
    EXPECT_NE(std::find(vKeys.begin(), vKeys.end(), VariantListKey(1, 1, 1, 0)), vKeys.end());
    EXPECT_EQ(std::find(vKeys.begin(), vKeys.end(), VariantListKey(1, 2, 1, 1)), vKeys.end());
    EXPECT_EQ(std::find(vKeys.begin(), vKeys.end(), VariantListKey(0, 1, 0, 1)), vKeys.end());   // type 1 without type 0
    // The first value of all four fields is 0, so the zero key leads the list.
    EXPECT_EQ(vKeys.front(), 0u);
    EXPECT_EQ(std::set<unsigned long long>(vKeys.begin(), vKeys.end()).size(), vKeys.size());
    // Keys already held are not listed again.
    std::vector<unsigned long long> const vAfter = Cook("Win", {VariantListKey(0, 1, 1, 0), 12345});
    // Two keys are held, and one of them is also in the profile: 2 + (n - 1) = n + 1. 12345 is not
    // a profile key, yet it stays because held keys are not filtered.
    ASSERT_EQ(vAfter.size(), vExpected.size() + 1);
    EXPECT_EQ(vAfter[0], VariantListKey(0, 1, 1, 0));
    EXPECT_EQ(std::count(vAfter.begin(), vAfter.end(), VariantListKey(0, 1, 1, 0)), 1);
}

// Runs small profiles through the cook, one table row each, to pin how values, rules and platform
// conditions are read.
TEST_F(qCShaderVariantListTest, ProfilesRulesAndPlatformsSelectAsWritten)
{
    struct qSRow
    {
        char const* m_szName;
        char const* m_szSection;
        char const* m_szPlatform;
        // Compared in order, so a row also fixes the sequence of its keys: "-1/2/-0" must give 2
        // before 0.
        std::vector<unsigned long long> m_vExpected;
    };
    unsigned long long const uSkin = 1ull << 7, uLc2 = 2ull << 21, uLc6 = 6ull << 21;
    // An empty value leaves the field at 0, but a list with only unusable values leaves no
    // combination, not even key 0. Rules compare the whole field: excluding 6 (binary 110) must
    // keep 2 (010). With LightCount=8 the rule excludes nothing; if just that condition were
    // skipped, Skinning=1 would remain and remove the skinned key.
    qSRow const aRows[] = {
        {"no field keys", "Other=1\n", "Win", {0}},
        {"not for Mac", "Skinning=0/1\nExclude0=PLATFORM=!Mac/Skinning=1\n", "Win", {0}},
        {"on Mac", "Skinning=0/1\nExclude0=PLATFORM=!Mac/Skinning=1\n", "Mac", {0, uSkin}},
        {"only on Mac", "Skinning=0/1\nExclude0=PLATFORM=Mac/Skinning=1\n", "Mac", {0}},
        {"only on Mac, cooking Win", "Skinning=0/1\nExclude0=PLATFORM=Mac/Skinning=1\n", "Win", {0, uSkin}},
        {"full field mask", "LightCount=2/6\nExclude0=LightCount=6\n", "Win", {uLc2}},
        {"Exclude1 alone is never read", "Skinning=0/1\nExclude1=Skinning=1\n", "Win", {0, uSkin}},
        {"rules go on to the first missing", "Skinning=0/1\nLightCount=0/2\nExclude0=Skinning=1\nExclude1=LightCount=2\n",
         "Win", {0}},
        {"a rule without usable condition", "Skinning=0/1\nExclude0=Bogus=1/Skinning=x/=1/Skinning=1=1\n", "Win", {0, uSkin}},
        {"a rule value past the field", "Skinning=0/1\nExclude0=Skinning=1/LightCount=8\n", "Win", {0, uSkin}},
        {"empty value", "LightCount=\n", "Win", {0}},
        {"runs of slashes", "LightCount=//2///6//\n", "Win", {uLc2, uLc6}},
        {"repeated values", "LightCount=2/2/6/2\n", "Win", {uLc2, uLc6}},
        {"not a number is 0", "LightCount=x/2\n", "Win", {0, uLc2}},
        {"negative values skipped", "LightCount=-1/2/-0\n", "Win", {uLc2, 0}},
        {"too wide for the field", "LightCount=8/2/255\n", "Win", {uLc2}},
        {"10^30", "LightCount=1000000000000000000000000000000/2\n", "Win", {uLc2}},
        {"only unusable values", "LightCount=-3/9\n", "Win", {}},
        {"unknown fields", "LightKount=2\nShadowQualityX=1\n", "Win", {0}},
        {"value keys are INI keys: any case", "lightcount=2\n", "Win", {uLc2}},
    };
    for (qSRow const& r : aRows)
        EXPECT_EQ(CookProfile(r.m_szSection, r.m_szPlatform), r.m_vExpected) << r.m_szName;

    // 200 rules, read up to the first missing one; the last excludes the skinned keys.
    std::string sMany = "Skinning=0/1\n";
    // These 199 rules exclude light counts 1 to 7, while the profile leaves the count at 0, so
    // none applies. Only Exclude199 removes key 128; a reader that stopped early would let it
    // through.
    for (unsigned int n = 0; n < 199; ++n)
        sMany += "Exclude" + std::to_string(n) + "=LightCount=" + std::to_string(1 + n % 7) + "\n";
    sMany += "Exclude199=Skinning=1\n";
    EXPECT_EQ(CookProfile(sMany), std::vector<unsigned long long>{0});
}

// "Default" serves a shader with no entry or an empty one. An entry naming a missing section does
// not fall back: the default profile would give two keys, but the result is key 0 alone.
TEST_F(qCShaderVariantListTest, TheProfileIsFoundByNameOrDefaultElseNothing)
{
    std::string const sProfile = "[P]\nSkinning=0/1\n";
    Platforms("[CookVariantProfiles]\nDefault=P\n" + sProfile);
    EXPECT_EQ(Cook(), (std::vector<unsigned long long>{0, 1ull << 7}));
    Platforms("[CookVariantProfiles]\nWater=\nDefault=P\n" + sProfile);
    EXPECT_EQ(Cook(), (std::vector<unsigned long long>{0, 1ull << 7}));
    Platforms("[CookVariantProfiles]\nWater=Missing\nDefault=P\n" + sProfile);
    EXPECT_EQ(Cook(), std::vector<unsigned long long>{0});   // a missing section: every list is {0}
    std::filesystem::remove(m_oRoot / "qCookingPlatforms.ini");
    // Without the file there is no profile, and this root has no "_ShaderUse/" folder either, so
    // nothing is listed.
    EXPECT_EQ(Cook(), std::vector<unsigned long long>{});
}

// With neither a "Water" nor a "Default" entry, the keys come from the file names in
// "_ShaderUse/".
TEST_F(qCShaderVariantListTest, AnEmptyProfileTakesTheShaderUseFilesOnce)
{
    Platforms("[CookVariantProfiles]\nOther=P\n");
    EXPECT_EQ(Cook(), std::vector<unsigned long long>{});   // no "_ShaderUse/" folder
    std::filesystem::create_directories(m_oRoot / "_ShaderUse");
    // The number follows the last tilde, so "Water~1~2" gives 2, and the shader name matches in
    // any case. 2^64 - 1 is taken although it is wider than a real key; 2^64 overflows and is
    // dropped.
    for (char const* sz : {"Water~5.ShaderUse", "water~9.ShaderUse", "Water~5.ShaderUse.ShaderUse", "Water~1~2.ShaderUse",
                           "Water~abc.ShaderUse", "Water~18446744073709551616.ShaderUse", "Water~18446744073709551615.ShaderUse",
                           "Waterfall~3.ShaderUse", "Water~4.txt", "Water~.ShaderUse", "Other~6.ShaderUse"})
        qCTestFolder::Write(m_oRoot / (std::string("_ShaderUse/") + sz), "");
    // Key 9 is held already, so "water~9" must not add it again.
    std::vector<unsigned long long> vKeys = Cook("Win", {9});
    ASSERT_FALSE(vKeys.empty());
    EXPECT_EQ(vKeys[0], 9u);
    // Directory order is unspecified, so the keys are sorted, but only after the held key was seen
    // in front.
    std::sort(vKeys.begin(), vKeys.end());
    EXPECT_EQ(vKeys, (std::vector<unsigned long long>{2, 5, 9, 18446744073709551615ull}));
}

TEST_F(qCShaderVariantListTest, AProfileOfTooManyCombinationsGivesNoKeysAndAWarning)
{
    qAssertion::tFailurePf const pfOld = qAssertion::GetFailureFunction();
    qAssertion::SetFailureFunction(&VariantListRecordFailure);
    s_vsVariantListWarnings.clear();
    // Every field over its whole range: 2^44 combinations.
    std::string sAll;
    qSShaderParamDesc const* const pFields = qCShaderCompileParam::GetParamDescriptions();
    for (unsigned int u = 0; u < qCShaderCompileParam::GetParamDescriptionsCount(); ++u)
    {
        sAll += std::string(pFields[u].m_sName.m_sz) + "=0";
        // Covers 0 to 2^width - 1 for the field; a width of 3 gives 0 to 7.
        for (unsigned int v = 1; v < (1u << pFields[u].m_uWidth); ++v)
            sAll += "/" + std::to_string(v);
        sAll += "\n";
    }
    EXPECT_EQ(CookProfile(sAll), std::vector<unsigned long long>{});
    // A small bound for a small profile.
    Platforms("[CookVariantProfiles]\nWater=P\n[P]\nSkinning=0/1\nLightCount=0/1/2\n");
    // Two skinning values times three light counts make 6 combinations. A bound of 5 refuses the
    // whole profile instead of cutting it short, and a bound of 6 accepts it.
    EXPECT_EQ(Cook("Win", {}, 5), std::vector<unsigned long long>{});
    EXPECT_EQ(Cook("Win", {}, 6).size(), 6u);
    // Restored before the next assertion, which may leave the test and would otherwise leave the
    // recorder installed.
    qAssertion::SetFailureFunction(pfOld);
    ASSERT_EQ(s_vsVariantListWarnings.size(), 2u);
    EXPECT_NE(s_vsVariantListWarnings[0].find("\"Water\""), std::string::npos) << s_vsVariantListWarnings[0];
    EXPECT_NE(s_vsVariantListWarnings[0].find("17592186044416"), std::string::npos) << s_vsVariantListWarnings[0];
    // The spaces keep the 6 from matching inside a longer number.
    EXPECT_NE(s_vsVariantListWarnings[1].find(" 6 "), std::string::npos) << s_vsVariantListWarnings[1];
}
