// The three filters, one table of raw bytes and what each makes of them.
#include "K/KModules/KIL/KFilter/IKFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Feeds rows of raw bytes through each filter and compares the results one by one, then checks
// that an oversized setup is refused. A row is a sequence in time, since a filter in release mode
// depends on the bytes before.
struct SFilterCase
{
    char const* m_pWhat;
    IKFilter* m_pFilter;
    std::vector<uint8_t> m_Raw;       // one per frame
    std::vector<uint8_t> m_Expected;  // Filter of each
};

TEST(CKFilter, FiltersRawBytes)
{
    CKFilterBinary binary;
    CKFilterBinary release;
    uint8_t const au8Threshold[3] = {127, 0, 0};
    uint8_t const au8Values[4] = {0, 255, 0, 0};
    release.InitializeData(0, au8Threshold, au8Values, true);
    // Left without InitializeData on purpose: its row checks the built-in thresholds 80, 130 and
    // 200.
    CKFilterThreshold defaults;
    CKFilterThreshold one;
    uint8_t const au8One[4] = {33, 44, 55, 66};
    ASSERT_EQ(one.InitializeData(1, au8Threshold, au8One, false), 1);
    CKFilterThreshold none;
    ASSERT_EQ(none.InitializeData(0, au8Threshold, au8One, false), 1);
    CKFilterAnalog analog;
    // The raw bytes lie on both sides of each threshold, because an equal byte belongs to the
    // lower side. In the release row 130 is still above 127, so the on value waits for the final
    // 127.
    SFilterCase const aCases[] = {
        {"binary", &binary, {127, 128, 0, 255}, {0, 255, 0, 255}},
        {"binary, release mode", &release, {200, 0, 0, 200, 130, 127}, {0, 255, 0, 0, 0, 255}},
        {"threshold, defaults", &defaults, {80, 81, 130, 131, 200, 201, 0, 255}, {0, 100, 100, 200, 200, 255, 0, 255}},
        {"threshold, one state", &one, {0, 100, 255}, {33, 33, 33}},
        {"threshold, no state", &none, {0, 255}, {33, 33}},
        {"analog", &analog, {0, 80, 81, 255}, {0, 0, 81, 255}},
    };
    for (SFilterCase const& c : aCases)
    {
        for (size_t i = 0; i < c.m_Raw.size(); ++i)
        {
            EXPECT_EQ(c.m_pFilter->Filter(c.m_Raw[i]), c.m_Expected[i]) << c.m_pWhat << ", raw " << int(c.m_Raw[i]);
        }
    }
    // Filter would give the off value for 200 here, since the byte is still above the threshold.
    EXPECT_EQ(release.FilterForActivity(200), 255) << "activity ignores the release mode";
    EXPECT_EQ(binary.GetFilterThreshold(), 127);
    EXPECT_EQ(analog.GetFilterThreshold(), 80);
    EXPECT_EQ(defaults.GetFilterThreshold(), 80);
}

TEST(CKFilter, ThresholdRefusesMoreThanFourStates)
{
    CKFilterThreshold filter;
    uint8_t const au8Thresholds[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t const au8Values[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(filter.InitializeData(5, au8Thresholds, au8Values, false), 0x30005);
    // The refused call has changed nothing: the built-in count, threshold and value are still
    // there.
    EXPECT_EQ(filter.m_u8StateCount, 4);
    EXPECT_EQ(filter.m_au8Thresholds[0], 80);
    EXPECT_EQ(filter.m_au8Values[3], 255);
    ASSERT_EQ(filter.InitializeData(4, au8Thresholds, au8Values, false), 1);
    EXPECT_EQ(filter.Filter(2), 9);
}
}  // namespace
