/*
 * Checks the system services against the real machine and against tables of made-up inputs. Tests
 * that depend on environment variables set them through a guard object that puts the old values
 * back when its scope ends, so later tests see the original environment. The executable-folder
 * override is likewise process-wide and is reset by hand within its test. Some checks need things
 * from the host: a readable os-release file, /bin/sh and a writable temporary folder.
 */
#include "Platform/System/PfSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Sets (or, with null, unsets) environment variables for the life of the object.
class PfEnvironment
{
public:
    PfEnvironment(std::initializer_list<std::pair<const char*, const char*>> a_aVariables)
    {
        for (const auto& Variable : a_aVariables)
        {
            const char* szOld = std::getenv(Variable.first);
            // The old value is copied before the change, as setenv may invalidate the pointer from
            // getenv. The flag records whether there was a value at all: an empty variable must
            // come back empty, not unset.
            m_aSaved.push_back({ Variable.first, szOld ? szOld : "", szOld != nullptr });
            if (Variable.second)
                setenv(Variable.first, Variable.second, 1);
            else
                unsetenv(Variable.first);
        }
    }
    ~PfEnvironment()
    {
        for (const Saved& Old : m_aSaved)
            if (Old.bHad)
                setenv(Old.sName.c_str(), Old.sValue.c_str(), 1);
            else
                unsetenv(Old.sName.c_str());
    }

private:
    struct Saved
    {
        std::string sName, sValue;
        bool        bHad;
    };
    std::vector<Saved> m_aSaved;
};
}

TEST(PfSystem, ExecutableDirectoryAndItsOverride)
{
    const std::string sDirectory = Pf::ExecutableDirectory();
    ASSERT_FALSE(sDirectory.empty());
    EXPECT_EQ(sDirectory.back(), '/');
    // Ties the test to the name of its own binary: rename that and this line has to follow.
    EXPECT_TRUE(std::filesystem::exists(sDirectory + "qPlatform_tests"));
    Pf::SetExecutableDirectoryOverride("/somewhere/else/");
    // A non-fatal check, so that a mismatch still reaches the reset below and the override does
    // not leak into other tests.
    EXPECT_EQ(Pf::ExecutableDirectory(), "/somewhere/else/");
    Pf::SetExecutableDirectoryOverride(nullptr);
    EXPECT_EQ(Pf::ExecutableDirectory(), sDirectory);
}

TEST(PfSystem, UserDataDirectoryFollowsTheXdgRules)
{
    // The folder need not exist, because the function under test only composes text.
    const std::string sHome = (std::filesystem::temp_directory_path() / "pfhome").string();
    const std::string sHomeSlash = sHome + "/";
    struct Case { const char* szXdg; const char* szHome; std::string sExpected; };
    // Covers the closing slash present and missing, a relative value, an unset one and an empty
    // one; the last also has a home ending in "/", which must not be doubled.
    const Case c_aCases[] = {
        { "/data/xdg", sHome.c_str(), "/data/xdg/" },
        { "/data/xdg/", sHome.c_str(), "/data/xdg/" },
        { "relative/xdg", sHome.c_str(), sHome + "/.local/share/" },
        { nullptr, sHome.c_str(), sHome + "/.local/share/" },
        { "", sHomeSlash.c_str(), sHome + "/.local/share/" },
    };
    for (const Case& c : c_aCases)
    {
        // Lives for one pass, so each case starts from the original environment.
        PfEnvironment Env({ { "XDG_DATA_HOME", c.szXdg }, { "HOME", c.szHome } });
        EXPECT_EQ(Pf::UserDataDirectory(), c.sExpected) << (c.szXdg ? c.szXdg : "(unset)");
    }
    // Without HOME the account's home folder is asked.
    PfEnvironment Env({ { "XDG_DATA_HOME", nullptr }, { "HOME", nullptr } });
    const std::string sFromAccount = Pf::UserDataDirectory();
    // An account may have no home folder, so an empty result is accepted as well.
    EXPECT_TRUE(sFromAccount.empty() || sFromAccount.find("/.local/share/") != std::string::npos) << sFromAccount;
}

TEST(PfSystem, CurrentDirectoryIsTheWorkingFolder)
{
    EXPECT_EQ(Pf::CurrentDirectory(), std::filesystem::current_path().string());
}

TEST(PfSystem, OsReleaseNameAndVersion)
{
    struct Case { const char* szText; const char* szName; const char* szVersion; };
    // The fourth case holds a lone quote, which is kept as the name, and a VERSION_ID without "=",
    // which is skipped.
    const Case c_aCases[] = {
        { "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
          "Debian GNU/Linux", "12" },
        { "NAME=Fedora\nVERSION_ID=39\n", "Fedora", "39" },
        { "NAME='Single quoted'\n# NAME=comment\nVERSION_ID=\"1.\\\"2\\\"\"\n", "Single quoted", "1.\"2\"" },
        { "NAME=\"\nVERSION_ID\n", "\"", "" },
        { "", "", "" },
    };
    for (const Case& c : c_aCases)
    {
        // New strings for each case: the parser leaves an output untouched when its key is
        // missing, so reused ones would carry over the previous case.
        std::string sName, sVersion;
        Pf::ParseOsRelease(c.szText, sName, sVersion);
        EXPECT_EQ(sName, c.szName) << c.szText;
        EXPECT_EQ(sVersion, c.szVersion) << c.szText;
    }
    std::string sName, sVersion;
    ASSERT_TRUE(Pf::OsRelease(sName, sVersion));
    EXPECT_FALSE(sName.empty());
}

TEST(PfSystem, LanguageTagsFromLocaleNames)
{
    struct Case { const char* szLocale; const char* szTag; };
    const Case c_aCases[] = {
        { "pt_BR.UTF-8", "pt-BR" }, { "fr_FR", "fr-FR" }, { "de", "de" }, { "zh_CN.UTF-8", "zh-Hans" },
        { "zh_SG", "zh-Hans" },     { "zh_TW", "zh-Hant" }, { "zh_HK.Big5", "zh-Hant" }, { "zh_MO", "zh-Hant" },
        { "zh", "zh" },             { "sr_RS@latin", "sr-RS" }, { "C", "" }, { "C.UTF-8", "" }, { "POSIX", "" },
        { "", "" },                 { "en_", "en" },
    };
    for (const Case& c : c_aCases)
        EXPECT_EQ(Pf::LanguageTagFromLocale(c.szLocale), c.szTag) << c.szLocale;
}

TEST(PfSystem, PreferredLanguagesFromTheEnvironment)
{
    // The empty entry and "C" drop out of LANGUAGE, LC_ALL is unset and LANG reduces to "C", which
    // leaves two tags from the list and one from LC_MESSAGES.
    PfEnvironment Env({ { "LANGUAGE", "pt_BR:fr::C" }, { "LC_ALL", nullptr }, { "LC_MESSAGES", "de_DE.UTF-8" },
                        { "LANG", "C.UTF-8" } });
    std::vector<std::string> aLanguages;
    Pf::PreferredLanguages(aLanguages);
    EXPECT_EQ(aLanguages, (std::vector<std::string>{ "pt-BR", "fr", "de-DE" }));

    // Laid over Env, which is still alive; being destroyed first, it restores Env's values before
    // Env restores the original ones. The list still holds three tags here, so the check below
    // also shows that it gets cleared.
    PfEnvironment None({ { "LANGUAGE", nullptr }, { "LC_ALL", "POSIX" }, { "LC_MESSAGES", nullptr }, { "LANG", nullptr } });
    Pf::PreferredLanguages(aLanguages);
    EXPECT_TRUE(aLanguages.empty());
}

TEST(PfSystem, UuidsAreRandomVersionFour)
{
    std::set<std::string> aSeen;
    for (int i = 0; i < 64; ++i)
    {
        uint8_t au8Bytes[16];
        ASSERT_TRUE(Pf::GenerateUuid(au8Bytes));
        EXPECT_EQ(au8Bytes[6] >> 4, 4);
        // The top two bits must be binary 10, which is 2.
        EXPECT_EQ(au8Bytes[8] >> 6, 2);
        // The explicit length matters, since a random byte may be zero and would end a C string
        // early.
        aSeen.insert(std::string(reinterpret_cast<const char*>(au8Bytes), 16));
    }
    EXPECT_EQ(aSeen.size(), 64u);
}

// The arguments reach the program as given: quotes and spaces are not a
// shell's to interpret.
TEST(PfSystem, SpawnedProcessGetsItsArgumentsVerbatim)
{
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string sOut = std::filesystem::temp_directory_path() / ("pfspawn." + std::to_string(getpid()));
    // After the script, sh takes "sh" as $0, so the argument under test is $1 and the output path
    // $2. printf '%s' adds no newline, which allows the exact comparison below.
    const int iProcess = Pf::SpawnProcess("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", "-ed=\"a b;c\"", sOut});
    // Fatal, because waitpid takes -1 as "any child" rather than as a failed start.
    ASSERT_GT(iProcess, 0);
    // Also the synchronisation: the file is complete once the shell has ended.
    EXPECT_EQ(Pf::WaitProcess(iProcess), 0);
    std::ifstream oIn(sOut);
    std::string sText((std::istreambuf_iterator<char>(oIn)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sText, "-ed=\"a b;c\"");
    std::filesystem::remove(sOut);
    // Expects the failed start to be reported by posix_spawn itself, not by a child that exits
    // with 127.
    EXPECT_EQ(Pf::SpawnProcess("/nonexistent/program", {}), -1);
    EXPECT_FALSE(Pf::ExecutablePath().empty());
}
