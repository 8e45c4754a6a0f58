/*
 * Checks the language tables and their look-ups, the list of kinds with its notifiers, the kind
 * parsed from a file name, and the choice of the start-up language. Many checks are rows of a
 * table run through one call, with the input added to the failure message. Tests that use kinds
 * run on a fixture that empties the global list before and after, so indices and counts start from
 * zero. The platform and switch tests instead replace the process's language variables for one row
 * at a time and put them back when the row ends.
 */
#include "Common/Kernel/qLocal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Kernel/qCommandLine.h"

namespace
{
// Copies by length, so the result does not depend on a terminator, and gives gtest a type it can
// compare and print.
std::string TextLocal(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}

// The user's language settings for the life of the object; unset are null.
class qCLanguageEnvironment
{
public:
    // Clears all four variables before setting the given ones, so a locale set on the machine
    // running the tests cannot decide a case.
    qCLanguageEnvironment(char const* a_szLanguage, char const* a_szLang)
    {
        for (char const* szName : c_aszNames)
        {
            char const* sz = std::getenv(szName);
            // The text is copied before unsetenv, because the pointer from getenv may not survive
            // a change of the environment.
            m_vSaved.push_back(sz ? sz : "");
            // Tells a variable that was unset from one that was set but empty; both are saved as
            // "".
            m_vbHad.push_back(sz != nullptr);
            unsetenv(szName);
        }
        if (a_szLanguage)
            setenv("LANGUAGE", a_szLanguage, 1);
        if (a_szLang)
            setenv("LANG", a_szLang, 1);
    }
    // A variable that was absent is removed again, not left behind as an empty one.
    ~qCLanguageEnvironment()
    {
        for (unsigned int i = 0; i < 4; ++i)
            if (m_vbHad[i])
                setenv(c_aszNames[i], m_vSaved[i].c_str(), 1);
            else
                unsetenv(c_aszNames[i]);
    }

private:
    // The saved vectors are filled in this order and read back by the same index.
    static constexpr char const* c_aszNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::string> m_vSaved;
    std::vector<bool> m_vbHad;
};

// The registered call points at this object, so it must be removed from every kind before the log
// goes out of scope.
struct qSNotifierLog
{
    std::vector<std::string> m_vsCalls;
    void OnChange(qCTStr<char> const& a_rsKind, qSLanguage::EType a_eOld, qSLanguage::EType a_eNew)
    {
        // Languages are logged as numbers: DE to EN reads "2>0".
        m_vsCalls.push_back(TextLocal(a_rsKind) + " " + std::to_string(a_eOld) + ">" + std::to_string(a_eNew));
    }
};

class qLocalTest : public testing::Test
{
protected:
    // Clearing first drops kinds registered before the test; clearing again in TearDown keeps
    // these from reaching tests that do not use the fixture.
    void SetUp() override { g_vLocalKinds.Clear(); }
    void TearDown() override { g_vLocalKinds.Clear(); }
};
} // namespace

TEST(qSLanguage, TablesAndLookUps)
{
    ASSERT_EQ(qSLanguage::GetValuesCount(), 29u);
    EXPECT_EQ(TextLocal(qSLanguage::GetSymbol(20)), "ZH-S");
    EXPECT_EQ(TextLocal(qSLanguage::GetSymbol(23)), "PT-BR");
    EXPECT_EQ(TextLocal(qSLanguage::GetSymbol(27)), "C0");
    EXPECT_EQ(TextLocal(qSLanguage::GetLabel(21)), "Traditional Chinese");
    // SK, C0 and C1 have no store name.
    for (unsigned int i : {12u, 27u, 28u})
        EXPECT_EQ(c_asSteamLanguageNames[i].GetLength(), 0u) << i;
    EXPECT_EQ(TextLocal(c_asSteamLanguageNames[22]), "koreana");

    // The whole symbol must match: "PT" gives 5 and not the longer "PT-BR", and "PT-BRX" gives 29.
    // Null is accepted and finds nothing.
    struct
    {
        char const* m_szSymbol;
        unsigned int m_uLanguage;
    } const aSymbols[] = {{"pt-br", 23}, {"fr", 1}, {"Zh-T", 21}, {"PT-BRX", 29}, {"PT", 5}, {"", 29}, {nullptr, 29}};
    for (auto const& c : aSymbols)
        EXPECT_EQ(qSLanguage::FindLanguageFromSymbol(c.m_szSymbol), c.m_uLanguage) << (c.m_szSymbol ? c.m_szSymbol : "null");
    // An empty name equals the first empty table entry, so the answer is 12 and not 29.
    EXPECT_EQ(qSLanguage::FindLanguageFromSteamName(""_qs), 12u);
    EXPECT_EQ(qSLanguage::FindLanguageFromSteamName("schinese"_qs), 20u);
    EXPECT_EQ(qSLanguage::FindLanguageFromLabel("Brazilian"_qs), 23u);
    EXPECT_EQ(qSLanguage::FindLanguageFromLabel("brazilian"_qs), 29u);
}

// The steps build on each other. Registration order fixes the indices: SYS 0, Game 1, Fonts 2 and
// the second Game 3.
TEST_F(qLocalTest, KindsLanguagesAndNotifiers)
{
    EXPECT_EQ(qLocal::GetSystemLanguage(), qSLanguage::None);
    EXPECT_EQ(qLocal::AddKind(qLocal::SystemKindSymbol, qSLanguage::FR), qSLanguage::FR);
    EXPECT_EQ(TextLocal(qLocal::GetSystemLanguageSymbol()), "FR");

    // 29 takes the system's language and is listed as available.
    EXPECT_EQ(qLocal::AddKind("Game"_qs, qSLanguage::None), qSLanguage::FR);
    EXPECT_TRUE(qLocal::GetKindAvailableLanguage("Game"_qs, qSLanguage::None));
    EXPECT_FALSE(qLocal::GetKindAvailableLanguage("Game"_qs, qSLanguage::FR));

    qSLanguage::EType const aeFonts[] = {qSLanguage::DE, qSLanguage::EN};
    // The first language of the list becomes the current one, here DE.
    qLocal::AddKind("Fonts"_qs, qCTBuffer<qSLanguage::EType const>(aeFonts, 2));
    EXPECT_EQ(qLocal::GetKindCurrentLanguage("Fonts"_qs), qSLanguage::DE);
    // EN is already listed; adding it again appends a duplicate, hence the length of 3 below.
    qLocal::AddKindAvailableLanguage("Fonts"_qs, qSLanguage::EN);
    qCTVector<qSLanguage::EType, qCBasicAllocator, 0> veAvailable;
    qLocal::GetKindAvailableLanguages("Fonts"_qs, veAvailable);
    ASSERT_EQ(veAvailable.GetLength(), 3u);
    EXPECT_EQ(veAvailable[2], qSLanguage::EN);

    qSNotifierLog oLog;
    qTLanguageChangeCall const oCall(&oLog, &qSNotifierLog::OnChange);
    qLocal::AddKindLanguageChangeNotifier("Fonts"_qs, oCall);
    qLocal::ChangeKindCurrentLanguage("Fonts"_qs, qSLanguage::DE);  // unchanged: no call
    qLocal::ChangeKindCurrentLanguage("Fonts"_qs, qSLanguage::EN);
    qLocal::RemoveKindLanguageChangeNotifier("Fonts"_qs, oCall);
    qLocal::ChangeKindCurrentLanguage("Fonts"_qs, qSLanguage::JP);
    qLocal::AddSystemLanguageChangeNotifier(oCall);
    qLocal::SetSystemLanguage(qSLanguage::KO);
    qLocal::RemoveSystemLanguageChangeNotifer(oCall);
    qLocal::SetSystemLanguage(qSLanguage::EN);
    // Five changes are requested but two are logged: one keeps DE, and the changes to JP and to
    // the final EN come after the removals. The system's old value 1 is the FR it was added with.
    EXPECT_EQ(oLog.m_vsCalls, (std::vector<std::string>{"Fonts 2>0", "SYS 1>22"}));
    EXPECT_EQ(qLocal::GetKindCurrentLanguage("Fonts"_qs), qSLanguage::JP);

    // A second kind of the same name is appended; the first is the one used.
    qLocal::AddKind("Game"_qs, qSLanguage::IT);
    EXPECT_EQ(qLocal::GetAllKindsCount(), 4u);
    EXPECT_EQ(qLocal::GetKindIndex("Game"_qs), 1u);
    // Game took FR from the system when it was added and keeps it, although the system has since
    // moved to KO and EN.
    EXPECT_EQ(qLocal::GetKindCurrentLanguage("Game"_qs), qSLanguage::FR);
    EXPECT_EQ(TextLocal(qLocal::GetKindNameByIndex(3).m_sName), "Game");

    // Missing kinds: the answers of failed look-ups, and no change anywhere.
    EXPECT_FALSE(qLocal::IsKindExisting("Nope"_qs));
    EXPECT_EQ(qLocal::GetKindIndex("Nope"_qs), 0xFFFFFFFFu);
    EXPECT_EQ(qLocal::GetKindCurrentLanguage("Nope"_qs), qSLanguage::None);
    EXPECT_EQ(qLocal::GetKindAvailableLanguages("Nope"_qs).GetLength(), 0u);
    qLocal::ChangeKindCurrentLanguage("Nope"_qs, qSLanguage::FR);
    qLocal::AddKindAvailableLanguage("Nope"_qs, qSLanguage::FR);
    EXPECT_EQ(qLocal::GetAllKindsCount(), 4u);
}

TEST_F(qLocalTest, KindFromFileName)
{
    struct
    {
        char const* m_szPath;
        char const* m_szKind;
    } const aCases[] = {
        {"Fonts/Title~JP.fnt", "JP"}, {"Title~JP.fnt", ""},     {"a/b~c", ""},       {"a/b.c", ""},
        {"a~x/b.fnt", ""},            {"d/t~k.e.f", "k"},       {"d/~.x", ""},       {"d/a~b~c.x", "b~c"},
        {"/~Kind.", "Kind"},          {"", ""},
    };
    for (auto const& c : aCases)
    {
        // Starts with old text so that a path without a kind is seen to empty the output, not just
        // leave it alone.
        qCTString<char> sKind("stale"_qs);
        qLocal::DetectKindFromFileName(qCTStr<char>(c.m_szPath), sKind);
        EXPECT_EQ(TextLocal(sKind), c.m_szKind) << c.m_szPath;
    }
    qLocal::AddKind("JP"_qs, qSLanguage::JP);
    qCTString<char> sKind;
    qLocal::DetectRegisteredKindFromFileName("Fonts/Title~JP.fnt"_qs, sKind, "SYS"_qs);
    EXPECT_EQ(TextLocal(sKind), "JP");
    // "KO" is parsed from the name but no such kind is registered, so the default is given.
    qLocal::DetectRegisteredKindFromFileName("Fonts/Title~KO.fnt"_qs, sKind, "SYS"_qs);
    EXPECT_EQ(TextLocal(sKind), "SYS");
    // 20 characters: 1 + 0.1 x 20 = 3.
    EXPECT_FLOAT_EQ(qLocal::GetReadingDuration("twenty characters!!!"_qs, qSLanguage::EN), 3.0f);
}

TEST(qLocal, PlatformLanguageFromTheUsersPreferences)
{
    // The region counts for Chinese but not for Portuguese: "pt_BR" gives PT. An entry that yields
    // no language is passed over: "nl_NL:fr_CA" reaches FR, and "ja_JP" falls through to LANG, or
    // to 29 when that is unset.
    struct
    {
        char const* m_szLanguage;
        char const* m_szLang;
        unsigned int m_uLanguage;
    } const aCases[] = {
        {"pt_BR", nullptr, qSLanguage::PT},     {"zh_TW", nullptr, qSLanguage::ZH_T},
        {"zh_CN.UTF-8", nullptr, qSLanguage::ZH_S}, {"zh", nullptr, qSLanguage::ZH_S},
        {"ko_KR", nullptr, qSLanguage::KO},     {"nl_NL:fr_CA", nullptr, qSLanguage::FR},
        {nullptr, "ru_RU.UTF-8", qSLanguage::RU}, {"ja_JP", "pl_PL", qSLanguage::PL},
        {"C", "POSIX", qSLanguage::None},       {nullptr, nullptr, qSLanguage::None},
        {"ja_JP", nullptr, qSLanguage::None},
    };
    for (auto const& c : aCases)
    {
        qCLanguageEnvironment oEnvironment(c.m_szLanguage, c.m_szLang);
        EXPECT_EQ(qLocal::GetPlatformLanguage(), c.m_uLanguage) << (c.m_szLanguage ? c.m_szLanguage : "-");
    }
}

TEST(qLocal, SystemLanguageFromTheSwitchThenThePlatform)
{
    // The switch needs "=" or ":" and a known symbol. Otherwise the platform's language is used,
    // as for "-loc=xx" with "it", and English when there is none.
    struct
    {
        char const* m_szArgument;
        char const* m_szLanguage;
        unsigned int m_uLanguage;
    } const aCases[] = {
        {"-loc=fr", "de", qSLanguage::FR},   {"-loc:FR", "de", qSLanguage::FR},   {"-loc=pt-br", nullptr, qSLanguage::PT_BR},
        {"-locfr", "de", qSLanguage::DE},    {"-loc", "de", qSLanguage::DE},      {"-loc=", nullptr, qSLanguage::EN},
        {"-loc=xx", "it", qSLanguage::IT},   {"-other", nullptr, qSLanguage::EN},
    };
    for (auto const& c : aCases)
    {
        qCLanguageEnvironment oEnvironment(c.m_szLanguage, nullptr);
        char const* const aszArguments[] = {"zorb", c.m_szArgument};
        // Detection takes no argument, so the command line must be constructed before the call and
        // stay alive through it.
        qCCommandLine const oCommandLine(2, aszArguments);
        EXPECT_EQ(qLocal::_DetectLocalSystemLanguage(), c.m_uLanguage) << c.m_szArgument;
    }
}
