// Shadow-map sizes from the module default, the base key, the light factor and
// the texture limit; the epsilon of ordinary and non-finite values.
#include "Common/Render/qShadowMapSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(qComputeShadowMapSize, DefaultBaseFactorAndCap)
{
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
