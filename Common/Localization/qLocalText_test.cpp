// The localized text resource: the cooked body, loading per language with
// its fallbacks and placeholders, malformed streams, and the reload through
// its library when the language of its kind changes. The start-up of the
// whole test program is here too.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qUnicode.h"
#include "Common/Localization/qLocalText_testutil.h"

namespace
{
// Runs the registered start-up functions before the first test and the shut-down ones after the
// last. The tests then work upwards from the cooked body to whole loads: body tests write words or
// lists to a memory stream and read them back with SerializeSentences, while file tests write id,
// language and raw streams under one base name, load them and compare the answers. Most file names
// carry the kind "LTK", which is expected to be in French when a test begins, so the ".FR" stream
// is the one read until a test changes the language.
class qCLocalizationStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false); }
};
// A global initializer, so the environment is registered before the tests run. GoogleTest takes
// ownership of the object and deletes it.
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCLocalizationStartUp);

std::string SLocalText(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }

// A body written word by word, for the malformed cases.
template <class F>
bool _LoadBody(F a_fWrite, qCLocalText::tSentences& a_rvOut, qCBinaryLoader* a_pLoader = nullptr)
{
    qCMemoryBinaryStream oStream;
    {
        // The inner scope ends the saver before the stream is rewound and read.
        qCBinarySaver oSaver;
        if (!oSaver.Open(oStream))
            return false;
        a_fWrite(oSaver);
    }
    oStream.SeekToBeginning();
    qCBinaryLoader oLocal;
    qCBinaryLoader& roLoader = a_pLoader ? *a_pLoader : oLocal;
    // False means either that the loader did not open or that the body was refused; in the first
    // case the list is not touched.
    return roLoader.Open(oStream) && qCLocalText::SerializeSentences(a_rvOut, roLoader);
}
} // namespace

TEST(qLocalTextBody, ListsRoundTripNarrowAndWide)
{
    qCLocalText::tSentences vNarrow;
    // The empty string in the middle shows that a zero length does not end the list.
    for (char const* sz : {"MENU_START", "", "D\xc3\xa9marrer"})
        vNarrow.AddParam(sz);
    qCLocalText::tSentences vRead;
    // The writer's result is dropped here; a failed write would show in the read that follows.
    ASSERT_TRUE(_LoadBody([&](qCBinarySaver& s) { qCLocalText::SerializeSentences(vNarrow, s); }, vRead));
    ASSERT_EQ(vRead.GetLength(), 3u);
    EXPECT_EQ(SLocalText(vRead[2]), "D\xc3\xa9marrer");

    qCTVector<qCTString<wchar_t>> vWide;
    vWide.AddParam(L"*raw");
    vWide.AddParam(L"\u00e9\U0001F600");
    qCMemoryBinaryStream oStream;
    {
        qCBinarySaver oSaver;
        ASSERT_TRUE(oSaver.Open(oStream));
        ASSERT_TRUE(qCLocalText::SerializeSentences(vWide, oSaver));
    }
    oStream.SeekToBeginning();
    qCBinaryLoader oLoader;
    qCTVector<qCTString<wchar_t>> vWideRead;
    ASSERT_TRUE(oLoader.Open(oStream));
    ASSERT_TRUE(qCLocalText::SerializeSentences(vWideRead, oLoader));
    ASSERT_EQ(vWideRead.GetLength(), 2u);
    EXPECT_TRUE(vWideRead[1].Equals(qCTStr<wchar_t>(L"\u00e9\U0001F600")));
}

TEST(qLocalTextBody, MalformedBodies)
{
    auto const Words = [](std::vector<unsigned int> a_vWords, std::vector<std::string> a_vStrings = {}) {
        // Captures by value because the writer runs later, when the parameters of the outer lambda
        // are gone.
        return [=](qCBinarySaver& s) {
            for (unsigned int u : a_vWords)
                s.Serialize(u, "");
            for (std::string const& r : a_vStrings)
            {
                qCTString<char> sText(r.c_str());
                s.Serialize(sText, "");
            }
        };
    };
    // The words are version, count and list length, then for some cases a string length with no
    // text behind it. In {7, 99, 2} the first two are ignored and two strings are read. 1000001 is
    // one above the limit, while 1000000 passes it and fails because no strings follow.
    struct
    {
        char const* m_szCase;
        std::function<void(qCBinarySaver&)> m_fWrite;
        bool m_bLoads;
        unsigned int m_uCount;
    } const aCases[] = {
        {"version 7 and a wrong count are read past", Words({7, 99, 2}, {"a", "b"}), true, 2},
        {"count above 1,000,000", Words({0, 0, 1000001}), false, 0},
        {"count beyond the input", Words({0, 0, 1000000}), false, 0},
        {"truncated list", Words({0, 2, 2}, {"a"}), false, 0},
        {"truncated header", Words({0}), false, 0},
        {"string longer than 0x4000000", Words({0, 1, 1, 0x4000001}), false, 0},
        {"string beyond the input", Words({0, 1, 1, 1000}), false, 0},
        {"empty list", Words({0, 0, 0}), true, 0},
    };
    for (auto const& c : aCases)
    {
        qCLocalText::tSentences v;
        // An old entry, so that a count of 0 proves that the list was cleared, both on failure and
        // for a valid empty list.
        v.AddParam("stale");
        qCBinaryLoader oLoader;
        EXPECT_EQ(_LoadBody(c.m_fWrite, v, &oLoader), c.m_bLoads) << c.m_szCase;
        EXPECT_EQ(v.GetLength(), c.m_uCount) << c.m_szCase;
    }
}

TEST_F(qCLocalTextFilesTest, LoadsTheLanguageOfItsKindWithFallbacks)
{
    std::string const sBase = Base("Common~LTK.xls");
    // The id stream sets the number of sentences, here five; the language lists are cut or padded
    // to it.
    WriteList(sBase, {"A", "B", "C", "D", "E"});
    WriteList(sBase + ".FR", {"un", "<null>", "", "quatre", "ok\xc3\x28", "extra"});   // cut to 5
    WriteList(sBase + ".EN", {"one"});                                                          // padded
    // Four raw texts for five ids: index 4 has no raw text and GetRaw answers its placeholder,
    // while GetSentence goes on to the id when that sentence is empty.
    WriteList(sBase + ".RAW", {"*a", "*b", "", "*d"});

    qCLocalText oText;
    ASSERT_TRUE(oText.LoadFromCooking(Q(sBase)));
    EXPECT_EQ(SLocalText(oText.GetTextKind()), "LTK");
    EXPECT_EQ(oText.GetLoadedLanguage(), qSLanguage::FR);
    ASSERT_EQ(oText.GetSentencesCount(), 5u);
    struct
    {
        unsigned int m_uIndex;
        char const* m_szId;
        char const* m_szRaw;
        char const* m_szSentence;
    } const aFrench[] = {
        {0, "A", "*a", "un"},
        {1, "B", "*b", ""},   // "<null>" stands for an empty sentence
        {2, "C", "", "C"},    // no sentence, no raw text: the id
        {3, "D", "*d", "quatre"},
        {4, "E", "<no raw, invalid sentence index>", "ok\xc3\x28"},
        {5, "<no id, invalid sentence index>", "<no raw, invalid sentence index>", "<no sentence, invalid sentence index>"},
    };
    for (auto const& c : aFrench)
    {
        EXPECT_EQ(SLocalText(oText.GetId(c.m_uIndex)), c.m_szId) << c.m_uIndex;
        EXPECT_EQ(SLocalText(oText.GetRaw(c.m_uIndex)), c.m_szRaw) << c.m_uIndex;
        EXPECT_EQ(SLocalText(oText.GetSentence(c.m_uIndex)), c.m_szSentence) << c.m_uIndex;
    }
    // A text that is not UTF-8 still converts to wide text (the character inventory's step).
    qCTString<wchar_t> sWide;
    qSUnicode::ConvertFromUtf8(oText.GetSentence(4).m_sz, sWide);
    // Only the first two characters are compared: \xc3 opens a two-byte character but \x28 cannot
    // continue it, and the test leaves open what the bad bytes become.
    EXPECT_EQ(std::wstring(sWide.m_sz, 2), L"ok");

    // The language is taken at load time, so the text is loaded again after each change.
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::EN);
    ASSERT_TRUE(oText.LoadFromCooking(Q(sBase)));
    EXPECT_EQ(oText.GetLoadedLanguage(), qSLanguage::EN);
    ASSERT_EQ(oText.GetSentencesCount(), 5u);
    EXPECT_EQ(SLocalText(oText.GetSentence(0)), "one");
    EXPECT_EQ(SLocalText(oText.GetSentence(1)), "*b");   // padded: the raw text
    EXPECT_EQ(SLocalText(oText.GetSentence(4)), "E");

    // No German stream: every sentence falls back.
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::DE);
    ASSERT_TRUE(oText.LoadFromCooking(Q(sBase)));
    ASSERT_EQ(oText.GetSentencesCount(), 5u);
    // Index 0 has a raw text to fall back on; index 2 has an empty one and ends at its id.
    EXPECT_EQ(SLocalText(oText.GetSentence(0)), "*a");
    EXPECT_EQ(SLocalText(oText.GetSentence(2)), "C");
}

TEST_F(qCLocalTextFilesTest, LookUps)
{
    std::string const sBase = Base("Look~LTK.xls");
    WriteList(sBase, {"A", "B", "C"});
    // The same sentences in three languages, so the answers do not depend on which one is current.
    WriteList(sBase + ".FR", {"x", "y", "x"});
    WriteList(sBase + ".EN", {"x", "y", "x"});
    WriteList(sBase + ".DE", {"x", "y", "x"});
    WriteList(sBase + ".RAW", {"*r", "*r", "*s"});
    qCLocalText oText;
    ASSERT_TRUE(oText.LoadFromCooking(Q(sBase)));
    EXPECT_EQ(oText.FindIndexFromId("C"_qs), 2u);
    EXPECT_EQ(oText.FindIndexFromId("c"_qs), 0xFFFFFFFFu);   // case counts
    EXPECT_EQ(oText.FindIndexFromId("Z"_qs), 0xFFFFFFFFu);
    EXPECT_EQ(oText.FindFirstIndexFromRaw("*r"_qs), 0u);
    EXPECT_EQ(oText.FindFirstIndexFromRaw("*s"_qs), 2u);
    // "x" stands at 0 and 2, and the lower index is answered.
    EXPECT_EQ(oText.FindFirstIndexFromSentence("x"_qs), 0u);
    EXPECT_EQ(oText.FindFirstIndexFromSentence("z"_qs), 0xFFFFFFFFu);
    EXPECT_TRUE(oText.IsLoadedWithRaw());

    // The default state has placeholders of its own, so it can be told from an unloaded text,
    // which reports an invalid index.
    oText.LoadDefault();
    EXPECT_EQ(SLocalText(oText.GetId(0)), "<default id>");
    EXPECT_EQ(SLocalText(oText.GetRaw(0)), "<default raw>");
    EXPECT_EQ(SLocalText(oText.GetSentence(0)), "<default sentence>");
    oText.Unload();
    EXPECT_EQ(SLocalText(oText.GetSentence(0)), "<no sentence, invalid sentence index>");
    EXPECT_EQ(oText.GetLoadedLanguage(), qSLanguage::None);
}

TEST_F(qCLocalTextFilesTest, RawAndIdStreamsDecideTheLoad)
{
    // An empty raw stream gives an empty raw text per sentence.
    std::string const sEmptyRaw = Base("EmptyRaw~LTK.xls");
    WriteList(sEmptyRaw, {"A", "B"});
    // The stream exists but holds no strings. Each id then gets an empty raw text, unlike a
    // shorter list that has some. There is no language stream either, so sentence 1 falls through
    // to "B".
    WriteList(sEmptyRaw + ".RAW", {});
    qCLocalText oText;
    ASSERT_TRUE(oText.LoadFromCooking(Q(sEmptyRaw)));
    EXPECT_EQ(SLocalText(oText.GetRaw(1)), "");
    EXPECT_EQ(SLocalText(oText.GetSentence(1)), "B");

    // Without the raw stream, or the id stream, the load fails and the text is empty.
    struct
    {
        char const* m_szName;
        bool m_bIds;
        bool m_bRaw;
        char const* m_szFile;
    } const aCases[] = {{"NoRaw~LTK.xls", true, false, "RAW"}, {"NoIds~LTK.xls", false, true, ""}};
    for (auto const& c : aCases)
    {
        std::string const sBase = Base(c.m_szName);
        if (c.m_bIds)
            WriteList(sBase, {"A"});
        if (c.m_bRaw)
            WriteList(sBase + ".RAW", {"*a"});
        // Present in both cases, so the failure can come only from the stream left out.
        WriteList(sBase + ".FR", {"un"});
        // A good load first gives the text two sentences; the count of 0 below then shows that the
        // failed load cleared them.
        ASSERT_TRUE(oText.LoadFromCooking(Q(sEmptyRaw)));
        EXPECT_FALSE(oText.LoadFromCooking(Q(sBase))) << c.m_szName;
        EXPECT_EQ(oText.GetSentencesCount(), 0u) << c.m_szName;
        EXPECT_EQ(SLocalText(oText.GetLoadFailureFile()), c.m_szFile) << c.m_szName;
        EXPECT_NE(oText.GetLoadFailureRule().GetLength(), 0u) << c.m_szName;
    }

    // A truncated language stream fails too, with where it stopped.
    std::string const sCut = Base("Cut~LTK.xls");
    WriteList(sCut, {"A"});
    WriteList(sCut + ".RAW", {"*a"});
    // The size is given because the data contains zero bytes. The last length says 5 but only two
    // characters follow, so reading stops at 24, the offset just after that length (26 - 2).
    ASSERT_TRUE(qWriteBinaryFile(Q(sCut + ".FR"), "\x0c\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0\x05\0\0\0ab", 26));
    EXPECT_FALSE(oText.LoadFromCooking(Q(sCut)));
    EXPECT_EQ(SLocalText(oText.GetLoadFailureFile()), "FR");
    EXPECT_EQ(SLocalText(oText.GetLoadFailureRule()), "string beyond the stream");
    EXPECT_EQ(oText.GetLoadFailurePosition(), 24u);
}

TEST_F(qCLocalTextFilesTest, KindFromTheFileName)
{
    // The kind stands between "~" and the extension. An unknown kind, or a name without one, gives
    // "SYS".
    struct
    {
        char const* m_szName;
        char const* m_szKind;
    } const aCases[] = {{"A~LTK.xls", "LTK"}, {"B~NOTAKIND.xls", "SYS"}, {"C.xls", "SYS"}};
    for (auto const& c : aCases)
    {
        std::string const sBase = Base(c.m_szName);
        WriteList(sBase, {"A"});
        WriteList(sBase + ".RAW", {"*a"});
        qCLocalText oText;
        ASSERT_TRUE(oText.LoadFromCooking(Q(sBase))) << c.m_szName;
        EXPECT_EQ(SLocalText(oText.GetTextKind()), c.m_szKind) << c.m_szName;
        // Compared with the function's answer instead of a fixed language, because that of "SYS"
        // can differ between machines.
        EXPECT_EQ(oText.GetLoadedLanguage(), _qLocalTextGetLanguageToLoad(qCTStr<char>(c.m_szKind))) << c.m_szName;
    }
    EXPECT_EQ(_qLocalTextGetLanguageToLoad("LTK"_qs), qSLanguage::FR);
    // A kind that does not exist has no language of its own, so the system's is answered.
    EXPECT_EQ(_qLocalTextGetLanguageToLoad("NOTAKIND"_qs), qLocal::GetSystemLanguage());
}
