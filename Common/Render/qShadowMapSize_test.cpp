// Shadow-map sizes from the module default, the base key, the light factor and
// the texture limit; the epsilon of ordinary and non-finite values.
#include "Common/Render/qShadowMapSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "Common/Kernel/qConfigFile.h"
#include <limits>

TEST(qComputeShadowMapSize, DefaultBaseFactorAndCap)
{
    // Row columns are case, factor, module default, base, cap and expected size. 2 x 2048 = 4096
    // stays under 8192, while 4 x 4096 = 16384 is cut to it. The last two rows have products of
    // exactly 2^32, which 32-bit arithmetic would turn into 0.
    struct
    {
        char const* m_szCase;
        uint32_t m_uFactor, m_uModuleDefault, m_uBase, m_uMax, m_uExpected;
    } const aCases[] = {
        {"base times factor", 2, 0, 2048, 8192, 4096},
        {"4096 x 4 under a cap of 8192", 4, 0, 4096, 8192, 8192},
        {"module default wins", 4, 1024, 4096, 8192, 1024},
        {"module default is not capped", 1, 16384, 2048, 8192, 16384},
        {"key 0 reads 2048", 1, 0, 0, 8192, 2048},
        {"factor 0 reads 1", 0, 0, 512, 8192, 512},
        {"key 4294967295 saturates to the cap", 1, 0, 4294967295u, 8192, 8192},
        {"a wrapping product saturates", 4, 0, 1073741824u, 8192, 8192},
        {"65536 x 65536 wraps to 0 in 32 bits", 65536, 0, 65536, 8192, 8192},
    };
    for (auto const& r : aCases)
        EXPECT_EQ(qComputeShadowMapSize(r.m_uFactor, r.m_uModuleDefault, r.m_uBase, r.m_uMax), r.m_uExpected)
            << r.m_szCase;
}

TEST(qGetEpsilon, HalvesUntilHalfAStepNoLongerCountsAndStopsOnNonFiniteValues)
{
    // For -3 the step starts at -1.5 and shrinks towards zero from below, so the checks compare
    // for equality instead of order.
    for (float const f : {1.0f, 100.0f, 0.001f, -3.0f})
    {
        float const fEpsilon = qGetEpsilon(f);
        EXPECT_NE(f + fEpsilon, f) << f;
        EXPECT_EQ(f + fEpsilon * 0.5f, f) << f;
    }
    EXPECT_EQ(qGetEpsilon(0.0f), 0.0f);
    EXPECT_EQ(qGetEpsilon(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(qGetEpsilon(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(qGetEpsilon(-std::numeric_limits<float>::infinity()), 0.0f);
}

// The key through the engine's settings reader, then sized for factor 1
// under a cap of 8192.
TEST(qReadShadowMapSizeKey, MissingOrUnreadableReadsTheDefaultAndHugeValuesMeetTheCap)
{
    // The expected sizes are those after sizing, not the raw key: the 0 of the second row leaves
    // the reader as 0 and becomes 2048 only in qComputeShadowMapSize.
    struct
    {
        char const* m_szText;
        uint32_t m_uSize;
    } const aCases[] = {
        {"[Render]\n", 2048},
        {"[Render]\nShadowMapSize=0\n", 2048},
        {"[Render]\nShadowMapSize=abc\n", 2048},
        {"[Render]\nShadowMapSize=1024\n", 1024},
        {"[Render]\nShadowMapSize=4294967295\n", 8192},
        {"[Render]\nShadowMapSize=-1\n", 8192},
        {"[Other]\nShadowMapSize=512\n", 2048},
    };
    std::string const sPath = ::testing::TempDir() + "qShadowMapSize_test.ini";
    for (auto const& r : aCases)
    {
        {
            // The stream closes with this scope, so the text is written out before Open reads the
            // file; truncation keeps a longer earlier row from leaving its tail behind.
            std::ofstream oOut(sPath, std::ios::binary | std::ios::trunc);
            oOut << r.m_szText;
        }
        qCConfigFile oFile;
        ASSERT_TRUE(oFile.Open(qCTStr<char>(sPath.c_str()))) << r.m_szText;
        EXPECT_EQ(qComputeShadowMapSize(1, 0, qReadShadowMapSizeKey(oFile), 8192), r.m_uSize) << r.m_szText;
    }
    std::remove(sPath.c_str());
}
