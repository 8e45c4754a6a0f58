#include "Common/Render/qGfxId.h"

#include "Common/Kernel/qStringFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace
{
std::string _Text(qCGfxId const& a_roId)
{
    qCTString<char> s;
    qStringBlindFormat(s, "{0}", a_roId);
    return std::string(s.m_sz, s.GetLength());
}
} // namespace

TEST(qCGfxId, IdsAndTextFollowTheChecksumRuleCaseKept)
{
    struct SCase
    {
        char const* m_szName;
        unsigned int m_uId;
        char const* m_szText;
    };
    const SCase aCases[] = {
        {"abc", 851708461u, "abc(851708461)"},
        {"time", 3044050307u, "time(3044050307)"},
        {"ABC", 4190816556u, "ABC(4190816556)"},
        {"", 0u, "<empty GfxId>"},
    };
    for (SCase const& c : aCases)
    {
        const qCGfxId oId{qCTStr<char>(c.m_szName)};
        EXPECT_EQ(oId.GetId(), c.m_uId) << c.m_szName;
        EXPECT_EQ(qCGfxId::BuildId(qCTStr<char>(c.m_szName)), c.m_uId) << c.m_szName;
        EXPECT_EQ(_Text(oId), c.m_szText);
    }
    EXPECT_EQ(qTimeGfxId.GetId(), 3044050307u);
    EXPECT_EQ(_Text(qCGfxId()), "<empty GfxId>");
}

TEST(qCGfxId, EqualityAndOrderCompareTheIdsOnlyAsUnsigned)
{
    qCGfxId oAbc("abc");
    qCGfxId oRenamed("abc");
    oRenamed.m_sName = "other";             // as a file may store it: the id is kept, the name is not checked
    EXPECT_TRUE(oAbc == oRenamed);
    EXPECT_FALSE(qCGfxId("abc") == qCGfxId("ABC"));
    // 851708461 < 4190816556: unsigned, where a signed compare would put "ABC" first.
    EXPECT_TRUE(qCGfxId("abc") < qCGfxId("ABC"));
    EXPECT_TRUE(qCGfxId() < qCGfxId("abc"));

    oAbc.Clear();
    EXPECT_EQ(oAbc.GetId(), 0u);
    EXPECT_TRUE(oAbc.IsEmpty());
    oAbc.SetName("time");
    EXPECT_TRUE(oAbc == qTimeGfxId);
}

// Only a text's characters count, never the rest of its array; a buffer is
// copied through the string constructor, since it may change later.
TEST(qCGfxId, AnArrayGivesTheIdOfItsTextOnly)
{
    static char const s_acPadded[16] = "time";
    EXPECT_EQ(qCGfxId(s_acPadded).GetId(), qTimeGfxId.GetId());
    EXPECT_EQ(qCGfxId(s_acPadded).GetNameString().GetLength(), 4u);
    static char const s_acUnterminated[4] = {'t', 'i', 'm', 'e'};
    qCGfxId const oWhole(s_acUnterminated);
    EXPECT_EQ(oWhole.GetId(), qTimeGfxId.GetId());
    EXPECT_EQ(oWhole.GetNameString().m_sz[4], '\0') << "a copy, terminated";

    static_assert(!std::is_constructible_v<qCGfxId, char (&)[16]>, "a buffer goes through the string constructor");
    char acBuffer[16] = "time";
    qCGfxId const oCopied{qCTStr<char>(acBuffer)};
    acBuffer[0] = 'l';
    EXPECT_EQ(oCopied.GetId(), qTimeGfxId.GetId());
    EXPECT_EQ(std::string(oCopied.GetNameString().m_sz), "time");
}
