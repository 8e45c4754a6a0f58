// Store files shared by the local store's tests, the wrapper's tests and the
// fuzz seeds: a well-formed "store.ini" and "state.ini", and malformed
// variants each of which the readers must refuse.
#pragma once

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace PfStoreTest
{
    // Must equal the appid written in StoreIni, as the tests compare the two.
    constexpr unsigned int c_uAppId = 4242;

    // Tests depend on this order and these values. ENTER_VENICE has no statistic and is completed
    // directly, KILL_STAT_ONE at index 1 is completed when KILL_STAT reaches 12, and BROKEN
    // refuses changes through fail = 1. Adding or moving a section alters the count and indices
    // that the tests expect.
    inline const char* StoreIni()
    {
        return "; the local store's account\n"
               "[store]\n"
               "user = Tester\n"
               "userid = 77\n"
               "appid = 4242\n"
               "language = french\n"
               "country = CA\n"
               "\n"
               "[achievement]\n"
               "api = ENTER_VENICE\n"
               "name = Enter Venice\n"
               "desc = Reach the city\n"
               "hidden = 0\n"
               "[achievement]\n"
               "api = KILL_STAT_ONE\n"
               "name = Hunter\n"
               "desc = Defeat twelve\n"
               "hidden = 1\n"
               "stat = KILL_STAT\n"
               "threshold = 12\n"
               "[achievement]\n"
               "api = BROKEN\n"
               "name = Broken\n"
               "desc = Always refused\n"
               "hidden = 0\n"
               "stat = BROKEN_STAT\n"
               "threshold = 3\n"
               "fail = 1\n";
    }

    // Agrees with StoreIni: the statistic stands at its threshold of 12 and its achievement is
    // marked achieved.
    inline const char* StateIni() { return "[achieved]\nKILL_STAT_ONE=1\n[stats]\nKILL_STAT=12\n"; }

    // (name, store.ini text) each refused by the store file's reader.
    inline std::vector<std::pair<std::string, std::string>> MalformedStoreInis()
    {
        // Common start of the variants whose fault lies further on, in an added key or section.
        const std::string sStore = "[store]\nuser=A\nappid=5\n";
        // Each entry is meant to carry one fault. For instance, 99999999999 does not fit the
        // 32-bit appid, whose largest value is 4294967295, and "5x" has text after its number. The
        // last entry passes its length, 25, because a string built from the bare literal would
        // stop at the zero byte after "user=A"; the length must change with the text.
        return {
            { "empty", "" },
            { "no-store-section", "[achievement]\napi=X\n" },
            { "key-before-section", "user=A\n[store]\nappid=5\n" },
            { "unclosed-header", "[store\nuser=A\nappid=5\n" },
            { "empty-section-name", "[ ]\n" },
            { "line-without-equal", "[store]\nuser A\nappid=5\n" },
            { "empty-key", "[store]\n=A\nappid=5\n" },
            { "repeated-key", "[store]\nuser=A\nuser=B\nappid=5\n" },
            { "repeated-store", sStore + "[store]\nuser=B\nappid=6\n" },
            { "no-appid", "[store]\nuser=A\n" },
            { "appid-zero", "[store]\nuser=A\nappid=0\n" },
            { "appid-text", "[store]\nuser=A\nappid=5x\n" },
            { "appid-overflow", "[store]\nuser=A\nappid=99999999999\n" },
            { "no-user", "[store]\nappid=5\n" },
            { "country-three-letters", sStore + "country=CAN\n" },
            { "unknown-key", sStore + "colour=red\n" },
            { "unknown-section", sStore + "[extra]\na=1\n" },
            { "achievement-no-api", sStore + "[achievement]\nname=N\n" },
            { "achievement-repeated-api", sStore + "[achievement]\napi=X\n[achievement]\napi=X\n" },
            { "hidden-not-flag", sStore + "[achievement]\napi=X\nhidden=yes\n" },
            { "stat-without-threshold", sStore + "[achievement]\napi=X\nstat=S\n" },
            { "threshold-without-stat", sStore + "[achievement]\napi=X\nthreshold=3\n" },
            { "threshold-negative", sStore + "[achievement]\napi=X\nstat=S\nthreshold=-3\n" },
            { "zero-byte", std::string("[store]\nuser=A\0B\nappid=5\n", 25) },
        };
    }

    // (name, state.ini text) each refused against StoreIni().
    inline std::vector<std::pair<std::string, std::string>> MalformedStateInis()
    {
        // ENTER_VENICE and KILL_STAT exist in StoreIni, so their entries are refused for the value
        // and not for the name: 9999999999, for example, exceeds the 32-bit limit of 2147483647.
        // NOPE is the opposite case, a good value under an unknown name.
        return {
            { "unknown-achievement", "[achieved]\nNOPE=1\n" },
            { "achieved-not-one", "[achieved]\nENTER_VENICE=0\n" },
            { "unknown-stat", "[stats]\nNOPE=3\n" },
            { "stat-not-number", "[stats]\nKILL_STAT=many\n" },
            { "stat-overflow", "[stats]\nKILL_STAT=9999999999\n" },
            { "unknown-section", "[other]\nA=1\n" },
            { "truncated-header", "[achie" },
        };
    }

    // Gathers the good and the malformed texts, so a variant added to either list reaches both the
    // tests and the fuzz seeds.
    inline std::vector<std::pair<std::string, std::string>> SeedTexts()
    {
        // The names become file names in one folder, so they must differ. "unknown-section" occurs
        // in both lists, and without the "store-" and "state-" prefixes below one seed would
        // overwrite the other.
        std::vector<std::pair<std::string, std::string>> vSeeds = { { "store", StoreIni() }, { "state", StateIni() } };
        for (auto& rSeed : MalformedStoreInis())
            vSeeds.emplace_back("store-" + rSeed.first, rSeed.second);
        for (auto& rSeed : MalformedStateInis())
            vSeeds.emplace_back("state-" + rSeed.first, rSeed.second);
        return vSeeds;
    }

    inline void WriteText(const std::filesystem::path& a_rPath, const std::string& a_rsText)
    {
        // Replaces any earlier content. The unnamed stream is closed at the end of the statement,
        // so a store can read the text straight afterwards.
        std::ofstream(a_rPath, std::ios::binary) << a_rsText;
    }

    inline std::string ReadText(const std::filesystem::path& a_rPath)
    {
        std::ifstream oFile(a_rPath, std::ios::binary);
        // A file that cannot be opened reads as empty text, so a comparison with non-empty text
        // also shows that the file exists.
        return std::string(std::istreambuf_iterator<char>(oFile), std::istreambuf_iterator<char>());
    }

    // A fresh folder under the system's temporary folder, removed at the end.
    class TempFolder
    {
    public:
        TempFolder()
        {
            // mkdtemp replaces the six X characters in place with a unique suffix, so it needs a
            // writable string and not a literal.
            std::string sTemplate = (std::filesystem::temp_directory_path() / "pfstoreXXXXXX").string();
            m_oPath = mkdtemp(sTemplate.data());
        }
        ~TempFolder()
        {
            // With an error code, a failed removal is reported in oError and ignored; a filesystem
            // exception leaving a destructor would end the test program.
            std::error_code oError;
            std::filesystem::remove_all(m_oPath, oError);
        }
        const std::filesystem::path& Path() const { return m_oPath; }

    private:
        std::filesystem::path m_oPath;
    };
}
