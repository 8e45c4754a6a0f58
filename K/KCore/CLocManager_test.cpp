// The localisation manager: sizes and variables from the game file, texts
// from a global text file, lookups with their placeholders, variables in
// texts, the language choice, refused data, and the core manager's
// language switch.
#include "K/KCore/CLocManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"

namespace
{
// Tests the localisation manager by loading small game and text files written in memory, then
// reading texts, variables and language choices back. The game file comes first: it fixes how many
// texts, requirement texts and variables exist, and the text file of a language then fills the
// texts. Most tests share a fixture that registers the manager and a recording graphics module in
// a loading world. The last test builds its own world, where logging doubles write to one common
// list, so the order of a language switch can be compared as a whole.
std::u16string Text(uint16_t const* a_pText)
{
    std::u16string s;
    for (; a_pText && *a_pText; ++a_pText)
    {
        s += char16_t(*a_pText);
    }
    return s;
}

// Builds a text buffer of a fixed size, zero-terminated when the text is shorter than it. What
// follows the zero keeps the filler 0xAAAA, so a write beyond the permitted size shows up. A text
// as long as the buffer gets no terminator.
std::vector<uint16_t> Wide(std::u16string const& a_s, size_t a_uSize)
{
    std::vector<uint16_t> buffer(a_uSize, 0xAAAA);
    for (size_t i = 0; i < a_s.size() && i < a_uSize; ++i)
    {
        buffer[i] = a_s[i];
    }
    if (a_s.size() < a_uSize)
    {
        buffer[a_s.size()] = 0;
    }
    return buffer;
}

// m_Loc is declared before m_W and so outlives it, but m_Graphic is declared after and dies first.
// The destructor therefore takes both out of the world's pages before any member goes.
class CLocTest : public ::testing::Test
{
protected:
    CLocTest()
    {
        m_W.m_World.m_pPages->SetLocManager(&m_Loc);
        m_W.m_World.m_pPages->SetGraphicModule(&m_Graphic);
    }
    ~CLocTest() override
    {
        m_W.m_World.m_pPages->SetGraphicModule(nullptr);
        m_W.m_World.m_pPages->SetLocManager(nullptr);
    }
    int ImportGame(kwn::Writer a_Data)
    {
        m_W.Put("GAME.KWN", kwn::GameFile(49, {{12, 59, false, {{&m_Loc, a_Data}}}}));
        return m_W.m_Loading.ImportKGame();
    }
    int ImportTexts(unsigned a_uLanguage, kwn::Writer a_Data)
    {
        char szName[16];
        // Language 0 gives "00GLOC.KWN" and language 2 gives "02GLOC.KWN", the name under which
        // the import looks for the texts.
        std::snprintf(szName, sizeof szName, "%02uGLOC.KWN", a_uLanguage);
        m_W.Put(szName, kwn::TextFile({{&m_Loc, a_Data}}, eSerializationGlobalTexts));
        return m_W.m_Loading.ImportKLocalizedDatas(a_uLanguage, eSerializationGlobalTexts, 0);
    }
    // TRC ids below 10, entries 5 ("five") and 6 (no text); texts: a word,
    // nothing, variables, and a trailing percent sign.
    void LoadStandard(bool a_bGame = true)
    {
        // False is for a test that has already imported a game file of the same sizes. A failed
        // ASSERT in here leaves this helper but not the calling test, which goes on.
        if (a_bGame)
        {
            ASSERT_EQ(ImportGame(kwn::LocGameData(10, 2, 5, {{25, "SCORE"}, {3, "LIVES"}})), 1);
        }
        // The two requirement entries and five texts match the counts 2 and 5 of the game file.
        // Text 3 names one variable that does not exist and one that does.
        ASSERT_EQ(ImportTexts(0, kwn::LocGlobalTexts({100, 200, 300}, {1, 4, 1}, {{5, u"five"}, {6, u""}},
                                                     {u"zero", u"", u"%SCORE% pts", u"a%NOPE%b%LIVES%", u"50%"})),
                  1);
    }

    CLocManager m_Loc;
    kwn::CLoadingWorld m_W;
    kwn::CGraphic m_Graphic;
};

TEST_F(CLocTest, TextsAndTrcTextsWithTheirPlaceholders)
{
    ASSERT_EQ(ImportGame(kwn::LocGameData(10, 2, 5, {})), 1);
    EXPECT_EQ(m_Loc.TRCTextsCount(), 10u);
    EXPECT_EQ(m_Loc.TextsCount(), 5u);
    EXPECT_EQ(m_Loc.GetText(0), nullptr) << "not loaded";
    LoadStandard(false);
    EXPECT_TRUE(m_Loc.m_bLoaded);
    struct Case
    {
        uint32_t m_u32Id;
        std::u16string m_sText;
        // Kept apart from the text because Text() gives an empty string for a null pointer as well
        // as for an empty text.
        bool m_bNull;
    };
    // Ids from 0x40000000 address the requirement texts: 0x40000005 is entry 5. Entry 6 exists
    // without text, 7 has no entry and 0x4000000A is 10, the first id out of range, so 6 gets
    // another placeholder than the other two. Among plain ids, 1 is an empty text and comes back
    // as null, while 5 is one past the last text.
    const Case cases[] = {
        {0x40000005, u"five", false},
        {0x40000006, u"-NO-TRC-", false},
        {0x40000007, u"-NO-TRC-D\u452CFINED", false},
        {0x4000000A, u"-NO-TRC-D\u452CFINED", false},
        {0, u"zero", false},
        {1, u"", true},
        {5, u"-NO-TEXT-D\u452CFINED", false},
        {0x3FFFFFFF, u"-NO-TEXT-D\u452CFINED", false},
        {0xFFFFFFFF, u"", true},
    };
    for (Case const& c : cases)
    {
        uint16_t const* pText = m_Loc.GetText(c.m_u32Id);
        EXPECT_EQ(pText == nullptr, c.m_bNull) << std::hex << c.m_u32Id;
        EXPECT_EQ(Text(pText), c.m_sText) << std::hex << c.m_u32Id;
    }
    EXPECT_TRUE(m_Loc.IsTRCIdDefined(6));
    EXPECT_FALSE(m_Loc.IsTRCIdDefined(7));
    EXPECT_EQ(m_Loc.GetTRCId(1), 6u);
    // There are two entries, at indices 0 and 1, so index 2 answers with the all-ones value.
    EXPECT_EQ(m_Loc.GetTRCId(2), 0xFFFFFFFFu);
    EXPECT_EQ(m_Loc.GetGreatTRCId(), 6u);

    m_Loc.DestroyLocalizedData();
    EXPECT_EQ(m_Loc.GetText(0), nullptr) << "no language loaded";
    EXPECT_EQ(m_Loc.TextsCount(), 5u) << "the tables stay";
}

TEST_F(CLocTest, VariablesInTexts)
{
    LoadStandard();
    struct Case
    {
        uint32_t m_u32Id;
        uint32_t m_u32Size;
        std::u16string m_sText;
    };
    // The copying lookup puts values in: "%SCORE% pts" becomes "25 pts", and in text 3 the unknown
    // NOPE vanishes while LIVES gives 3, hence "ab3". The lone percent sign of "50%" stays. A size
    // of 4 leaves room for "25 " and its zero. Id 5 gives an empty text here, although the pointer
    // lookup answers it with a placeholder.
    const Case cases[] = {
        {2, 64, u"25 pts"},
        {3, 64, u"ab3"},
        {4, 64, u"50%"},
        {2, 4, u"25 "},
        {0x40000007, 64, u"-NO-TRC-D\u452CFINED"},
        {1, 64, u""},
        {5, 64, u""},
        {0xFFFFFFFF, 64, u""},
    };
    for (Case const& c : cases)
    {
        // One element more than the size passed on, still holding the filler afterwards if the
        // copy keeps to its limit.
        std::vector<uint16_t> out(c.m_u32Size + 1, 0xAAAA);
        m_Loc.GetText(c.m_u32Id, out.data(), c.m_u32Size);
        EXPECT_EQ(Text(out.data()), c.m_sText) << c.m_u32Id << " in " << c.m_u32Size;
        EXPECT_EQ(out[c.m_u32Size], 0xAAAA) << "nothing past the buffer";
    }

    // Twelve references: the first eleven are replaced, the rest stays as written.
    std::u16string sMany;
    for (int i = 0; i < 12; ++i)
    {
        sMany += u"%LIVES%";
    }
    // Twelve references of seven characters make 84, so the buffer of 128 is not what stops the
    // replacement.
    std::vector<uint16_t> many = Wide(sMany, 128);
    EXPECT_TRUE(m_Loc.ReplaceVarsInText(many.data(), 128));
    EXPECT_EQ(Text(many.data()), u"33333333333%LIVES%");

    // A result longer than 351 characters is cut there; so is a smaller buffer.
    std::vector<uint16_t> longer = Wide(std::u16string(340, u'x') + u"%SCORE%%SCORE%%SCORE%%SCORE%%SCORE%%SCORE%%SCORE%", 400);
    // The seven references would give 340 + 14 = 354 characters. The cut at 351 leaves eleven of
    // the digits, so the text ends in the middle of the sixth 25.
    m_Loc.ReplaceVarsInText(longer.data(), 400);
    EXPECT_EQ(Text(longer.data()), std::u16string(340, u'x') + u"25252525252");
    m_Loc.SetVarValue("LIVES", 0x80000000u);  // written as "%d": eleven characters
    std::vector<uint16_t> small = Wide(u"%LIVES%", 9);
    // The buffer has nine elements but the call is told eight. The value -2147483648 is cut to
    // seven characters and a zero, and element 8 must keep its filler.
    m_Loc.ReplaceVarsInText(small.data(), 8);
    EXPECT_EQ(Text(small.data()), u"-214748");
    EXPECT_EQ(small[8], 0xAAAA);

    // A name beyond 63 characters names no variable, whatever it starts with.
    std::vector<uint16_t> named = Wide(u"<%SCORE" + std::u16string(60, u'E') + u"%>", 128);
    // The name is SCORE followed by 60 more letters, 65 in all. It is replaced by nothing, like
    // any unknown name, and the brackets on both sides stay.
    m_Loc.ReplaceVarsInText(named.data(), 128);
    EXPECT_EQ(Text(named.data()), u"<>");
}

TEST_F(CLocTest, VariablesAndTheRefreshTheyCause)
{
    LoadStandard();
    EXPECT_EQ(m_Loc.VarsCount(), 2u);
    EXPECT_EQ(m_Loc.GetVarIndex("LIVES"), 1u);
    EXPECT_EQ(m_Loc.GetVarIndex("NOPE"), 0xFFFFFFFFu);
    EXPECT_EQ(m_Loc.GetVarIndex(nullptr), 0xFFFFFFFFu);
    EXPECT_TRUE(m_Loc.IsVarDefined("SCORE"));
    EXPECT_EQ(m_Loc.GetVarValue(0), 25u);
    EXPECT_EQ(m_Loc.GetVarValue(2), 0u);

    EXPECT_FALSE(m_Loc.SetVarValue(2u, 9));
    EXPECT_FALSE(m_Loc.SetVarValue("NOPE", 9));
    EXPECT_FALSE(m_Loc.SetVarValue(static_cast<char const*>(nullptr), 9));
    // The refused changes above, one by a bad index and two by bad names, must cause neither a
    // refresh of the graphics nor an event for the host.
    EXPECT_TRUE(m_Graphic.m_Calls.empty());
    EXPECT_TRUE(m_W.m_Host.Events().empty());

    EXPECT_TRUE(m_Loc.SetVarValue(1u, 7));
    EXPECT_EQ(m_W.m_Host.Events(), std::vector<std::string>{"variable"}) << "by index: the host hears of it";
    EXPECT_EQ(m_Graphic.m_Calls, std::vector<std::string>{"reach 3"});
    EXPECT_TRUE(m_Loc.SetVarValue("SCORE", 40));
    EXPECT_EQ(m_W.m_Host.Events().size(), 1u) << "by name: the host is not told";
    // The call list is not cleared between the two changes, so the second entry shows that a
    // change by name refreshes the graphics too.
    EXPECT_EQ(m_Graphic.m_Calls, (std::vector<std::string>{"reach 3", "reach 3"}));
    std::vector<uint16_t> out(32);
    m_Loc.GetText(3, out.data(), 32);
    EXPECT_EQ(Text(out.data()), u"ab7");

    // Seven variables: index 7 is out of range and nothing changes.
    std::vector<std::pair<uint32_t, std::string>> seven;
    for (int i = 0; i < 7; ++i)
    {
        // Each variable starts with its own index as value, so a stray write to any of them would
        // show in the loop at the end.
        seven.push_back({uint32_t(i), "V" + std::to_string(i)});
    }
    CKTestMemFile file;
    ASSERT_TRUE(kwn::LocGameData(0, 0, 0, seven)(&file));
    // The writer leaves the position at the end of the file, so it goes back to the start before
    // the manager reads the same file directly.
    file.m_uPosition = 0;
    ASSERT_EQ(m_Loc.Load(&file, eSerializationGame), 1);
    m_Graphic.m_Calls.clear();
    EXPECT_FALSE(m_Loc.SetVarValue(7u, 99));
    EXPECT_TRUE(m_Graphic.m_Calls.empty());
    for (uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(m_Loc.GetVarValue(i), i);
    }
}

TEST_F(CLocTest, TheLanguageFollowsTheSystemCode)
{
    struct Case
    {
        std::vector<uint32_t> m_Codes;
        uint32_t m_u32System;
        uint32_t m_u32Language;
    };
    // The last language with the system's code wins: {4, 2, 4} with code 4 gives 2. Without a
    // match the last one with code 1 is taken, so {1, 4, 1} with code 7 gives 2 as well. With
    // neither, or with no languages at all, the answer is 0.
    const Case cases[] = {
        {{1, 4, 1}, 7, 2}, {{1, 4, 1}, 4, 1}, {{4, 2, 4}, 4, 2}, {{2, 3}, 7, 0}, {{}, 1, 0},
    };
    ASSERT_EQ(ImportGame(kwn::LocGameData(0, 0, 0, {})), 1);
    for (Case const& c : cases)
    {
        ASSERT_EQ(ImportTexts(0, kwn::LocGlobalTexts(std::vector<uint32_t>(c.m_Codes.size(), 0), c.m_Codes, {}, {})), 1);
        // Set by hand so that the result does not depend on the machine that runs the test.
        m_Loc.m_ui32SystemLanguage = c.m_u32System;
        EXPECT_EQ(m_Loc.GetLocSystemLanguage(), c.m_u32Language) << c.m_u32System;
    }
    EXPECT_STREQ(KUGetSystemLanguageName(0), "Francais");
    EXPECT_STREQ(KUGetSystemLanguageName(7), "hollandais");
    EXPECT_EQ(KUGetSystemLanguageName(8), nullptr);
    uint16_t const awText[] = {'h', 0x452C, 0};
    uint16_t* pCopy = KUAllocWString(awText);
    ASSERT_NE(pCopy, nullptr);
    // The copy has its own memory, which the caller releases with std::free. The character 0x452C
    // needs both bytes, so a copy narrowed to eight bits would fail the next check.
    EXPECT_NE(pCopy, awText);
    EXPECT_EQ(Text(pCopy), u"h\u452C");
    std::free(pCopy);
    EXPECT_EQ(KUAllocWString(nullptr), nullptr);
}

TEST_F(CLocTest, BadTextDataIsRefusedAndChangesNothing)
{
    LoadStandard();
    std::vector<uint32_t> seventeen(17, 1);
    struct Case
    {
        char const* m_szWhat;
        kwn::Writer m_Data;
    };
    // Writes a language count of zero and then the given words, which allows blocks that
    // contradict themselves. A word such as 'a' | 'b' << 16 holds two characters, the first in its
    // low half.
    auto Raw = [](std::vector<uint32_t> a_Words) {
        return [a_Words](IKFile* a_pFile) {
            uint16_t u16None = 0;
            a_pFile->Write(&u16None, 2);
            return a_pFile->Write(a_Words.data(), unsigned(a_Words.size() * 4)) == a_Words.size() * 4;
        };
    };
    // The first case has the right number of entries and texts, so the language count alone is
    // wrong. In the third, an entry claims 3 characters where the block announces 2. The last ends
    // after one of the two entries that the game file calls for.
    const Case cases[] = {
        {"17 languages", kwn::LocGlobalTexts(seventeen, seventeen, {{5, u"a"}, {6, u""}}, {u"", u"", u"", u"", u""})},
        // TRC block: 2 characters; entry 5 of length 2 without its zero, entry 6 empty.
        {"a text without its zero", Raw({2, 5, 2, 'a' | 'b' << 16, 6, 0, 0, 0, 0, 0, 0, 0})},
        {"a text beyond the character count", Raw({2, 5, 3, 'a' | 'b' << 16, 0, 6, 0, 0, 0, 0, 0, 0, 0})},
        {"too few entries", Raw({0, 5, 0})},
    };
    for (Case const& c : cases)
    {
        EXPECT_EQ(ImportTexts(0, c.m_Data), 0x20002) << c.m_szWhat;
        EXPECT_TRUE(m_Loc.m_bLoaded) << c.m_szWhat;
        // The text from the standard load must survive each refusal, which also gives the next
        // case the same starting state.
        EXPECT_EQ(Text(m_Loc.GetText(0x40000005)), u"five") << c.m_szWhat;
        EXPECT_EQ(m_Loc.m_ui16NbLanguages, 3u) << c.m_szWhat;
    }
    // A game file whose variables run past its end.
    EXPECT_EQ(ImportGame([](IKFile* a_pFile) {
                  // The file ends after these four counts, so no variable follows them.
                  uint32_t au32Head[4] = {10, 2, 1000, 5};
                  return a_pFile->Write(au32Head, 16) == 16;
              }),
              0x20002);
}

// The core manager's switch: modules and services in their orders, the
// global texts of the new language, requirements held off meanwhile.
template <unsigned TType, unsigned TId, class TBase>
class TLanguageLogger : public TKTestClass<TType, TId, TBase>
{
public:
    void UpdateLocalizedData(bool a_bReload, CKUErrorReporting*) override
    {
        s_Log.push_back(std::string(m_szName) + " update" + (a_bReload ? " reload" : ""));
    }
    void DestroyLocalizedData() override { s_Log.push_back(std::string(m_szName) + " destroy"); }
    char const* m_szName = "?";
    // Static, so all doubles of this one instantiation write to the same list and their calls can
    // be compared in order. Another set of template arguments would have a list of its own.
    static inline std::vector<std::string> s_Log;
};
using CInputDouble = TLanguageLogger<0, 4, kwn::CGraphic>;
// The update is replaced by a log entry, but the destruction still runs the real one, so the old
// texts are really gone before the import.
class CLoggingLoc : public CLocManager
{
public:
    void UpdateLocalizedData(bool, CKUErrorReporting*) override { CInputDouble::s_Log.push_back("loc update"); }
    void DestroyLocalizedData() override
    {
        // Looked at during the destruction itself, because the flag is set again by the time the
        // switch returns.
        CKTrcManager* pTrc = g_pYellowPages->GetTrcManager();
        CInputDouble::s_Log.push_back(pTrc && !pTrc->m_u8EnableA ? "loc destroy, requirements held" : "loc destroy");
        CLocManager::DestroyLocalizedData();
    }
};

TEST(CKCoreManagerLanguage, AChangeDestroysImportsAndUpdatesInOrder)
{
    CLoggingLoc loc;
    kwn::CLoadingWorld w;
    CInputDouble graphic, input, sound;
    graphic.m_szName = "graphic";
    input.m_szName = "input";
    sound.m_szName = "sound";
    CKYellowPages* pPages = w.m_World.m_pPages;
    pPages->SetLocManager(&loc);
    pPages->SetGraphicModule(&graphic);
    pPages->SetInputModule(&input);
    pPages->SetSoundModule(&sound);
    CKTrcManager trc;
    // Enabled beforehand, so that a cleared flag in the log can come from nothing but the switch,
    // and the checks at the end can see it restored.
    trc.EnableEvents();
    pPages->SetTrcManager(&trc);
    w.Put("GAME.KWN", kwn::GameFile(49, {{12, 59, false, {{&loc, kwn::LocGameData(0, 0, 1, {})}}}}));
    ASSERT_EQ(w.m_Loading.ImportKGame(), 1);
    w.Put("02GLOC.KWN", kwn::TextFile({{&loc, kwn::LocGlobalTexts({}, {}, {}, {u"deux"})}}, eSerializationGlobalTexts));

    CKCoreManager& core = w.m_World.m_Core;
    // Language 0 counts as the current one from the start, even though no text file was imported
    // for it.
    core.ChangeCurrentLanguage(0, true);
    EXPECT_TRUE(CInputDouble::s_Log.empty()) << "the current language: nothing";
    // The import writes no log entry of its own. It shows in text 0, which is "deux" afterwards.
    core.ChangeCurrentLanguage(2, true);
    // The service manager's services (none of them logs) come after the modules.
    EXPECT_EQ(CInputDouble::s_Log, (std::vector<std::string>{"graphic destroy", "input destroy", "sound destroy",
                                                             "loc destroy, requirements held", "loc update", "graphic update reload",
                                                             "input update reload", "sound update reload"}));
    EXPECT_EQ(loc.m_ui32CurrentLanguage, 2u);
    EXPECT_EQ(Text(loc.GetText(0)), u"deux");
    EXPECT_EQ(trc.m_u8EnableA, 1);
    EXPECT_EQ(trc.m_u8EnableB, 1);
    // The doubles and the requirement manager are declared after the world and are destroyed
    // before it, so the pages must let go of them first.
    pPages->SetTrcManager(nullptr);
    pPages->SetGraphicModule(nullptr);
    pPages->SetInputModule(nullptr);
    pPages->SetSoundModule(nullptr);
    pPages->SetLocManager(nullptr);
}
}  // namespace
