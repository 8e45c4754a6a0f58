// Fuzz target: arbitrary bytes as a settings file. Every section and key the
// enumeration finds is read through the low-level and typed readers, then a
// key is set in the first section; in a file the format covers (no NUL, no
// carriage return, lines within the buffer) it must read back as written.
#include "Common/Kernel/qConfigFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
// Made once per process and removed at its normal exit. An empty m_sFile means the folder could
// not be made.
struct SFuzzFolder
{
    std::string m_sFile;
    SFuzzFolder()
    {
        char const* szRoot = std::getenv("TMPDIR");
        std::string sTemplate = std::string(szRoot && szRoot[0] ? szRoot : "/tmp") + "/qinifuzz.XXXXXX";
        // mkdtemp fills in the X's inside the string itself, so sTemplate holds the real folder
        // name afterwards.
        if (mkdtemp(sTemplate.data()))
            m_sFile = sTemplate + "/fuzz.ini";
    }
    ~SFuzzFolder()
    {
        if (m_sFile.empty())
            return;
        std::remove(m_sFile.c_str());
        // A rewrite cut short can leave the "~" copy behind, and rmdir removes only an empty
        // folder.
        std::remove((m_sFile + "~").c_str());
        // 9 is the length of "/fuzz.ini".
        rmdir(m_sFile.substr(0, m_sFile.size() - 9).c_str());
    }
};

bool _InFormat(uint8_t const* a_pData, size_t a_sSize)
{
    size_t sLine = 0;
    for (size_t s = 0; s < a_sSize; ++s)
    {
        if (a_pData[s] == 0 || a_pData[s] == '\r')
            return false;
        sLine = a_pData[s] == '\n' ? 0 : sLine + 1;
        // 510 characters, the line feed and the terminator fill the reader's 512-byte line buffer
        // exactly.
        if (sLine > 510)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_sSize)
{
    static SFuzzFolder s_oFolder;
    if (s_oFolder.m_sFile.empty())
        return 0;
    char const* const szFile = s_oFolder.m_sFile.c_str();
    FILE* const pFile = std::fopen(szFile, "wb");
    if (!pFile)
        return 0;
    std::fwrite(a_pData, 1, a_sSize, pFile);
    std::fclose(pFile);

    qCConfigFile oFile;
    oFile.Open(qCTStr<char>(szFile));
    char acSection[64];
    char acKey[64];
    char acValue[512];
    std::string sFirstSection;
    for (int iSection = -1; iSection < 8; ++iSection)
    {
        // -1 stands for the unnamed section.
        if (iSection >= 0 && ini_getsection(iSection, acSection, sizeof(acSection), szFile) == 0)
            break;
        char const* const szSection = iSection < 0 ? "" : acSection;
        if (iSection == 0)
            sFirstSection = acSection;
        // A line such as "=x" has an empty key name, which gives length 0 and ends the loop early.
        for (int iKey = 0; iKey < 8 && ini_getkey(szSection, iKey, acKey, sizeof(acKey), szFile) > 0; ++iKey)
        {
            ini_gets(szSection, acKey, "", acValue, sizeof(acValue), szFile);
            ini_getl(szSection, acKey, 0, szFile);
            int i1, i2, i3;
            float af[4];
            qCTInterval<float> oInterval;
            qCTString<char> s;
            oFile.ReadInt(szSection, acKey, i1, i2, i3);
            oFile.ReadFloat(szSection, acKey, af[0], af[1], af[2], af[3]);
            oFile.ReadFloatInterval(szSection, acKey, oInterval);
            oFile.ReadString(szSection, acKey, s);
        }
    }

    // acSection holds at most 63 characters, so a name below 60 cannot be one that was cut.
    bool const bInFormat = _InFormat(a_pData, a_sSize) && sFirstSection.size() < 60;
    // The quotes, the ";" and the trailing blank make writekey enclose the value and escape its
    // inner quotes; unquoted, it would be cut at the ";". Success is required even for input
    // outside the format.
    if (ini_puts(sFirstSection.c_str(), "fuzzkey", "a \"quoted\"; value ", szFile) != 1)
        std::abort();
    if (bInFormat)
    {
        ini_gets(sFirstSection.c_str(), "fuzzkey", "", acValue, sizeof(acValue), szFile);
        if (std::strcmp(acValue, "a \"quoted\"; value ") != 0)
            std::abort();
    }
    // Deletion comes after the read-back: first the key, then the whole section. With an empty
    // section name the second call drops the lines before the first header.
    ini_puts(sFirstSection.c_str(), "fuzzkey", nullptr, szFile);
    ini_puts(sFirstSection.c_str(), nullptr, nullptr, szFile);
    return 0;
}
