/*
 * Runs qInsertTextFileSection on a real file in a test folder and compares the whole file
 * afterwards, both where the call writes and where it must refuse. Each test first writes the
 * starting text, since a section left by an earlier call changes what the next one does. The last
 * test stands apart: it swaps text types through qSTTypeSwap and checks that buffers change owner
 * instead of being copied.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qTypeSwap.h"

namespace
{
std::string SFileSection(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }
qCTStr<char> QFileSection(std::string const& a_s) { return qCTStr<char>(a_s.c_str()); }

class qInsertTextFileSectionTest : public ::testing::Test
{
protected:
    qCTestFolder m_oFolder;
    // Built from m_oFolder, so it has to be declared after it.
    std::string m_sFile = m_oFolder / "generated.h";

    // Markers and content bring their own line ends, as the tested function adds none: the content
    // "X\n" becomes "// begin\nX\n// end\n".
    bool Insert(char const* a_szContent, char const* a_szAnchor, bool a_bMakeWritable = false)
    {
        return qInsertTextFileSection(QFileSection(m_sFile), "// begin\n"_qs, "// end\n"_qs, qCTStr<char>(a_szContent),
                                      qCTStr<char>(a_szAnchor), a_bMakeWritable);
    }
};

TEST_F(qInsertTextFileSectionTest, PlacesTheSection)
{
    struct
    {
        char const* m_szBefore;
        // Matters only while the file has no section: the fourth row succeeds though "#anchor" is
        // absent, because the old section is replaced where it stands. Empty means the end of the
        // file, and of two anchors the first is used.
        char const* m_szAnchor;
        char const* m_szAfter;
    } const aCases[] = {
        {"head\n", "", "head\n// begin\nX\n// end\n"},                        // at the very end, nothing added
        {"head", "", "head// begin\nX\n// end\n"},
        {"a\n#anchor\nb\n#anchor\n", "#anchor", "a\n// begin\nX\n// end\n#anchor\nb\n#anchor\n"},
        {"a\n// begin\nold\n// end\nz\n", "#anchor", "a\n// begin\nX\n// end\nz\n"},
        {"// begin\n// end\n", "", "// begin\nX\n// end\n"},
    };
    for (auto const& c : aCases)
    {
        qCTestFolder::Write(m_sFile, c.m_szBefore);
        EXPECT_TRUE(Insert("X\n", c.m_szAnchor)) << c.m_szBefore;
        EXPECT_EQ(qCTestFolder::Read(m_sFile), c.m_szAfter);
    }
}

TEST_F(qInsertTextFileSectionTest, BytesAfterAZeroByteAreKept)
{
    using namespace std::string_literals;
    // The s suffix keeps the literal's full length; a plain literal turned into std::string would
    // end at the first zero byte.
    qCTestFolder::Write(m_sFile, "a\0b\n// begin\nold\n// end\nc\0d"s);
    EXPECT_TRUE(Insert("X\n", ""));
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "a\0b\n// begin\nX\n// end\nc\0d"s);
    // An anchor after the zero byte is found too.
    qCTestFolder::Write(m_sFile, "a\0#anchor\n"s);
    EXPECT_TRUE(Insert("X\n", "#anchor"));
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "a\0// begin\nX\n// end\n#anchor\n"s);
}

TEST_F(qInsertTextFileSectionTest, UnchangedTextIsNotWritten)
{
    qCTestFolder::Write(m_sFile, "top\n");
    EXPECT_TRUE(Insert("X\n", ""));
    // Read-only now: a second write would fail, so true means nothing was written.
    ASSERT_TRUE(qSetFileReadOnly(QFileSection(m_sFile), true));
    EXPECT_TRUE(Insert("X\n", ""));
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "top\n// begin\nX\n// end\n");

    EXPECT_FALSE(Insert("Y\n", ""));                 // read-only, and not to be made writable
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "top\n// begin\nX\n// end\n");
    EXPECT_TRUE(Insert("Y\n", "", true));
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "top\n// begin\nY\n// end\n");
    // The call clears the read-only state and does not set it again after writing.
    EXPECT_FALSE(qFileIsReadOnly(QFileSection(m_sFile)));
}

TEST_F(qInsertTextFileSectionTest, MisplacedMarkersLeaveTheFileAlone)
{
    // In the second text the end marker is at 0 and the begin marker at 9, so the end lies before
    // 9 + 9 = 18, where the content would start. The first three fail on their markers before the
    // anchor is looked for.
    char const* const aszBroken[] = {
        "a\n// begin\nno end\n",                       // begin without end
        "// end\nb\n// begin\nc\n",                    // end before begin
        "x\n// end\ny\n",                              // a lone end marker
        "no anchor here\n",                            // the anchor is absent
    };
    for (char const* sz : aszBroken)
    {
        qCTestFolder::Write(m_sFile, sz);
        EXPECT_FALSE(Insert("X\n", "#anchor")) << sz;
        EXPECT_EQ(qCTestFolder::Read(m_sFile), sz);
    }
    EXPECT_FALSE(qInsertTextFileSection(QFileSection(m_oFolder / "none"), "b"_qs, "e"_qs, "c"_qs, ""_qs, true));
    EXPECT_FALSE(qCTestFolder::Exists(m_oFolder / "none"));
    // Equal markers can never enclose a section.
    qCTestFolder::Write(m_sFile, "m\n");
    EXPECT_TRUE(qInsertTextFileSection(QFileSection(m_sFile), "#\n"_qs, "#\n"_qs, "c\n"_qs, ""_qs, false));
    // Both searches now find the same "#\n" at 2, but an end marker is accepted only from 2 + 2 =
    // 4 on, so the call refuses.
    EXPECT_FALSE(qInsertTextFileSection(QFileSection(m_sFile), "#\n"_qs, "#\n"_qs, "d\n"_qs, ""_qs, false));
    EXPECT_EQ(qCTestFolder::Read(m_sFile), "m\n#\nc\n#\n");
}

TEST(qSTTypeSwap, ExchangesTextsWithoutAllocating)
{
    qCTString<char> s1("a text long enough to own a buffer");
    qCTString<char> s2("short");
    qCTString<char> s3("constant"_qs);
    char const* const p1 = s1.m_sz;
    unsigned int const uWord1 = s1.m_uStrWord;
    unsigned int const uCapacity1 = s1.m_uCapacity;
    unsigned int const uCapacity2 = s2.m_uCapacity;
    // Read after s1, s2 and s3 exist, so that only the swaps can move the counter.
    uint64_t const uAllocated = g_sTotalAlloc.load();
    // The long text goes from s1 through s2 into s3, while "short" ends in s1 and "constant" in
    // s2.
    qSTTypeSwap<qCTString<char>>::Swap(&s1, &s2);
    qSTTypeSwap<qCTString<char>>::Swap(&s2, &s3);
    EXPECT_EQ(g_sTotalAlloc.load(), uAllocated);
    EXPECT_EQ(SFileSection(s1), "short");
    EXPECT_EQ(s1.m_uCapacity, uCapacity2);
    EXPECT_EQ(SFileSection(s2), "constant");
    EXPECT_TRUE(s2.IsConst());
    EXPECT_EQ(s2.m_uCapacity, 0u);
    // The same address as before shows that the buffer itself moved; m_uStrWord and m_uCapacity
    // must travel with it.
    EXPECT_EQ(s3.m_sz, p1);
    EXPECT_EQ(s3.m_uStrWord, uWord1);
    EXPECT_EQ(s3.m_uCapacity, uCapacity1);
    qSTTypeSwap<qCTString<char>>::Swap(&s1, nullptr);    // refused
    EXPECT_EQ(SFileSection(s1), "short");

    qCTString<wchar_t> w1(L"one");
    qCTString<wchar_t> w2(L"two two");
    qSTTypeSwap<qCTString<wchar_t>>::Swap(&w1, &w2);
    EXPECT_TRUE(w1 == L"two two" && w2 == L"one");

    qCTStr<char> v1("view"_qs);
    qCTStr<char> v2;
    qSTTypeSwap<qCTStr<char>>::Swap(&v1, &v2);
    EXPECT_EQ(v1.GetLength(), 0u);
    EXPECT_EQ(SFileSection(v2), "view");
    qCTStr<wchar_t> vw1(L"w"), vw2;
    qSTTypeSwap<qCTStr<wchar_t>>::Swap(&vw1, &vw2);
    EXPECT_EQ(vw2.GetLength(), 1u);

    qCTSz<char> z1("z1"), z2("z2");
    qSTTypeSwap<qCTSz<char>>::Swap(&z1, &z2);
    EXPECT_STREQ(z1.m_sz, "z2");
    EXPECT_STREQ(z2.m_sz, "z1");
    qCTSz<wchar_t> zw1(L"a"), zw2(L"b");
    qSTTypeSwap<qCTSz<wchar_t>>::Swap(&zw1, &zw2);
    EXPECT_EQ(zw1.m_sz[0], L'b');
}
} // namespace
