/*
 * Checks the feed registry and both output forms with a small feed that reports one number and one
 * file. The registry is shared by the whole process, so the tests count on each feed leaving it
 * when its local object is destroyed; a feed left behind would upset the exact counts and report
 * texts. Reports are compared as whole strings, which pins headings, separators and line ends
 * together.
 */
#include "Common/Kernel/qInfoFeed.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class qCTestFeed : public qIInfoFeed
{
public:
    qCTestFeed(int a_iPriority, char const* a_szName) : qIInfoFeed(a_iPriority), m_sName(a_szName) {}
    qCTStr<char> const& GetFeedName() const override { return m_sName; }
    void AppendFeed(qIInfoFeedParam& a_roParam) const override
    {
        // The u suffix picks the unsigned overload; the int one is covered by the "Signed"
        // property below.
        a_roParam.AddIntegerProperty("Width"_qs, 1920u);
        a_roParam.AddFile("Log"_qs, "/tmp/log.txt"_qs, true);
    }
    qCTString<char> m_sName;
};

// Copies by length into a std::string, which gtest can compare and print.
std::string TextInfoFeed(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}
} // namespace

TEST(qIInfoFeed, RegistryOrderIsByDescendingPriorityLastRegisteredFirst)
{
    qCTestFeed oFirst5(5, "first"), oTen(10, "ten"), oSecond5(5, "second");
    EXPECT_FALSE(oFirst5.IsRegistered());
    oFirst5.Register();
    oTen.Register();
    oSecond5.Register();
    // A reference to the registry itself, so the later length checks see each change without
    // fetching it again.
    auto const& rvpFeeds = qIInfoFeed::GetAllFeeds();
    ASSERT_EQ(rvpFeeds.GetLength(), 3u);
    EXPECT_EQ(rvpFeeds[0], &oTen);
    EXPECT_EQ(rvpFeeds[1], &oSecond5);
    EXPECT_EQ(rvpFeeds[2], &oFirst5);

    oTen.Unregister();
    oTen.Unregister();  // absent: nothing
    EXPECT_FALSE(oTen.IsRegistered());
    EXPECT_EQ(rvpFeeds.GetLength(), 2u);
    {
        qCTestFeed oGone(1, "gone");
        oGone.Register();
        EXPECT_EQ(rvpFeeds.GetLength(), 3u);
    }
    EXPECT_EQ(rvpFeeds.GetLength(), 2u);  // destruction unregisters
}

TEST(qIInfoFeed, ReportOfAllFeeds)
{
    qCTestFeed oScreen(10, "Screen");
    // Priority 0 from the constructor, so it is reported after oScreen with 10.
    qCBasicInfoFeed oBasic("Name"_qs, "v"_qs);
    oScreen.Register();
    oBasic.Register();

    qCTString<char> s;
    qCStringInfoFeedParam::AppendAllFeeds(s, ""_qs, ""_qs);
    EXPECT_EQ(TextInfoFeed(s), "\n====  (10) Screen ====\n * Width : 1920\n * Log : '/tmp/log.txt'\n"
                       "\n====  (0) Name ====\n * Value : v\n");

    qCTString<char> t;
    // oScreen stays alive but is no longer reported. The given "]" has no line end, so the first
    // fact follows it on the same line.
    oScreen.Unregister();
    qCStringInfoFeedParam::AppendAllFeeds(t, "["_qs, "]"_qs);
    EXPECT_EQ(TextInfoFeed(t), "[ (0) Name] * Value : v\n");
}

TEST(qIInfoFeedParam, PropertyTexts)
{
    qCTString<char> s;
    qCStringInfoFeedParam oParam(s);
    oParam.AddProperty("Empty"_qs, ""_qs);
    oParam.AddIntegerProperty("Signed"_qs, -3);
    oParam.AddFloatProperty("Half"_qs, 0.5f);
    oParam.AddBooleanProperty("Yes"_qs, true);
    oParam.AddBooleanProperty("No"_qs, false);
    EXPECT_EQ(TextInfoFeed(s), " * Empty : \n * Signed : -3\n * Half : 0.5\n * Yes : true\n * No : false\n");
}

TEST(qCBasicInfoFeedParam, CollectsPairs)
{
    qCTestFeed oFeed(0, "Feed");
    qCBasicInfoFeed oBasic("Basic"_qs, "42"_qs);
    qCBasicInfoFeedParam oParam;
    // Called directly: a feed need not be registered to fill a parameter object.
    oFeed.AppendFeed(oParam);
    oBasic.AppendFeed(oParam);
    ASSERT_EQ(oParam.m_vProperties.GetLength(), 2u);
    EXPECT_EQ(TextInfoFeed(oParam.m_vProperties[0].m_Key), "Width");
    EXPECT_EQ(TextInfoFeed(oParam.m_vProperties[0].m_Value), "1920");
    EXPECT_EQ(TextInfoFeed(oParam.m_vProperties[1].m_Key), "Value");
    EXPECT_EQ(TextInfoFeed(oParam.m_vProperties[1].m_Value), "42");
    ASSERT_EQ(oParam.m_vFiles.GetLength(), 1u);
    EXPECT_EQ(TextInfoFeed(oParam.m_vFiles[0].m_Key), "Log");
    EXPECT_EQ(TextInfoFeed(oParam.m_vFiles[0].m_Value), "/tmp/log.txt");
}
