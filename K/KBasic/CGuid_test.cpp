// GUID ordering and its 16 bytes in files.
#include "K/KBasic/CGuid.h"

#include <gtest/gtest.h>

#include "K/KCore/KTestFile.h"

namespace
{
// Checks that the six comparison operators of a four-word id agree with one another and that its
// 16-byte file form survives a round trip. One table of pairs drives the operators from two
// expected flags. The second test saves, loads and saves again through in-memory files, then feeds
// truncated copies to both loaders.
TEST(CGuid, ComparesWordsZeroToThreeUnsigned)
{
    struct Case
    {
        CGuid m_a, m_b;
        bool m_bLess, m_bEqual;
    };
    // In the first row word 1 is huge on the smaller side, so the answer must come from word 0
    // alone.
    const Case cases[] = {
        {{{0, 0xFFFFFFFF, 0, 0}}, {{1, 0, 0, 0}}, true, false},
        {{{1, 2, 3, 4}}, {{1, 2, 3, 4}}, false, true},
        {{{1, 2, 3, 0x80000000}}, {{1, 2, 3, 4}}, false, false},  // unsigned: the high bit is large
        {{{1, 2, 3, 4}}, {{1, 2, 4, 0}}, true, false},
    };
    for (Case const& c : cases)
    {
        EXPECT_EQ(c.m_a < c.m_b, c.m_bLess);
        EXPECT_EQ(c.m_a == c.m_b, c.m_bEqual);
        EXPECT_EQ(c.m_a != c.m_b, !c.m_bEqual);
        EXPECT_EQ(c.m_a <= c.m_b, c.m_bLess || c.m_bEqual);
        EXPECT_EQ(c.m_a > c.m_b, !c.m_bLess && !c.m_bEqual);
        EXPECT_EQ(c.m_a >= c.m_b, !c.m_bLess);
    }
    CGuid g = {{5, 6, 7, 8}};
    EXPECT_FALSE(g.IsNull());
    g.SetNull();
    EXPECT_TRUE(g.IsNull());
}

TEST(CGuid, SaveLoadSaveIsByteIdenticalAndPrefixesFail)
{
    CGuid const g = {{0x01020304, 0xA0B0C0D0, 7, 0xFFFFFFFF}};
    CKTestMemFile first;
    ASSERT_EQ(g.Save(&first), 1);
    ASSERT_EQ(first.m_Bytes.size(), 16u);
    CKTestMemFile reader(first.m_Bytes);
    CGuid loaded;
    ASSERT_EQ(loaded.Load(&reader), 1);
    EXPECT_EQ(loaded, g);
    CKTestMemFile second;
    loaded.Save(&second);
    EXPECT_EQ(first.m_Bytes, second.m_Bytes);

    KForEachStrictPrefix(first.m_Bytes, [](std::vector<unsigned char> a_Bytes, size_t a_uLength) {
        CKTestMemFile file(std::move(a_Bytes));
        // Starts non-null, so the IsNull check below proves that the failed Load itself cleared
        // the target.
        CGuid target = {{1, 1, 1, 1}};
        EXPECT_EQ(target.Load(&file), 0) << a_uLength;
        EXPECT_TRUE(target.IsNull()) << a_uLength;
        CKTestMemFile jump(file.m_Bytes);
        EXPECT_EQ(target.JumpLoad(&jump), 0) << a_uLength;
    });

    CKTestMemFile jump(first.m_Bytes);
    // JumpLoad answers the byte count, 16, where Load answers 1.
    EXPECT_EQ(loaded.JumpLoad(&jump), 16);
    EXPECT_EQ(jump.Tell(), 16);
}
}  // namespace
