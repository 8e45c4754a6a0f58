// The test host's live-block table: every leak check of the scene library's
// tests counts on it, so its probing and deletion are checked on their own.
#include "SceneLib/src/LwTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

TEST(LwTestLiveBlocks, AgreesWithASetThroughGrowthAndShuffledErases) {
    LwTestLiveBlocks table;
    std::set<void *> expected;
    std::vector<void *> addresses;
    // Close, aligned addresses collide in their home slots: the case where a
    // wrong backward shift loses or strands an entry.
    for (uintptr_t u = 1; u <= 6000; ++u)
        addresses.push_back(reinterpret_cast<void *>(0x10000 + u * 16 * (u % 7 == 0 ? 4096 : 1)));
    std::mt19937 random(7);
    for (int iRound = 0; iRound < 3; ++iRound) {
        std::shuffle(addresses.begin(), addresses.end(), random);
        for (size_t i = 0; i < addresses.size(); ++i) {
            void *p = addresses[i];
            if ((i + iRound) % 3 == 0) {
                table.erase(p);
                expected.erase(p);
            } else {
                table[p] = {i, LwUInt32(iRound)};
                expected.insert(p);
            }
        }
        ASSERT_EQ(table.size(), expected.size());
        for (void *p : addresses)
            ASSERT_EQ(table.count(p), expected.count(p)) << p;
        size_t uSeen = 0;
        for (const auto &[p, block] : table) {
            EXPECT_TRUE(expected.count(p));
            EXPECT_EQ(table.at(p).m_uHint, block.m_uHint);
            ++uSeen;
        }
        EXPECT_EQ(uSeen, expected.size());
    }
    table[nullptr] = {1, 1};
    EXPECT_EQ(table.count(nullptr), 0u);
    EXPECT_THROW(table.at(reinterpret_cast<void *>(8)), std::out_of_range);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.begin(), table.end());
}

}  // namespace
