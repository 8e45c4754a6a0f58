// qCConfigFile::ReadInt on a settings file of 100 keys (about 4 KB), asking
// for every key in turn, beside the plain standard way: an ifstream scanned
// line by line for the section and key. Both open and read the file per call.
#include "Common/Kernel/qConfigFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// Writes the settings file into a fresh temporary folder and removes both at destruction. The
// section and key names are kept as strings so that the timed loops don't have to build them.
struct SSettings
{
    std::string m_sFolder;
    std::string m_sFile;
    std::string m_asSections[5];
    std::string m_asKeys[100];

    SSettings()
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and it
        // returns null on failure.
        std::string sTemplate = "/tmp/qinibench.XXXXXX";
        if (!mkdtemp(sTemplate.data()))
            std::abort();
        m_sFolder = sTemplate;
        m_sFile = m_sFolder + "/Settings.ini";
        std::string sText = "; engine settings\n";
        for (int iSection = 0; iSection < 5; ++iSection)
        {
            m_asSections[iSection] = "Section" + std::to_string(iSection);
            sText += "\n[" + m_asSections[iSection] + "]\n";
            for (int iKey = 0; iKey < 20; ++iKey)
            {
                // Keys are numbered across sections: section 2, key 5 is index 45, named
                // SettingNumber45, with the value 1005. Dividing an index by 20 gives its section
                // back, which both benchmarks rely on.
                std::string& rsKey = m_asKeys[iSection * 20 + iKey];
                rsKey = "SettingNumber" + std::to_string(iSection * 20 + iKey);
                sText += rsKey + " = " + std::to_string(1000 + iKey) + " ; tunable value\n";
            }
        }
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a benchmark opens it.
        std::ofstream(m_sFile) << sText;
    }
    ~SSettings()
    {
        // The file goes first, because rmdir removes only an empty folder.
        std::remove(m_sFile.c_str());
        rmdir(m_sFolder.c_str());
    }
};

SSettings& Settings()
{
    static SSettings s_oSettings;
    return s_oSettings;
}

void BM_qCConfigFileReadInt(benchmark::State& a_rState)
{
    SSettings& ro = Settings();
    qCConfigFile oFile;
    // After SkipWithError the loop below runs no iterations.
    if (!oFile.Open(qCTStr<char>(ro.m_sFile.c_str())))
        a_rState.SkipWithError("no settings file");
    unsigned int u = 0;
    for (auto _ : a_rState)
    {
        int i = 0;
        bool const b = oFile.ReadInt(ro.m_asSections[u / 20].c_str(), ro.m_asKeys[u].c_str(), i);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(i);
        // Cycles through the 100 keys, so the mean covers keys near the top of the file as well as
        // those at its end.
        u = (u + 1) % 100;
    }
}

// The standard peer: section and key found by a line scan of an ifstream.
bool _StdReadInt(std::string const& a_sFile, std::string const& a_sSection, std::string const& a_sKey, int& a_ri)
{
    std::ifstream oFile(a_sFile);
    std::string sLine;
    std::string const sHeader = "[" + a_sSection + "]";
    bool bInSection = false;
    while (std::getline(oFile, sLine))
    {
        size_t const uStart = sLine.find_first_not_of(" \t");
        if (uStart == std::string::npos || sLine[uStart] == ';')
            continue;
        if (sLine[uStart] == '[')
        {
            // A new header after the wanted section ends the search, so a section is expected to
            // appear once in the file.
            if (bInSection)
                return false;
            // The compared text includes the closing bracket, so Section1 doesn't match a header
            // such as [Section10].
            bInSection = sLine.compare(uStart, sHeader.size(), sHeader) == 0;
            continue;
        }
        size_t const uEqual = sLine.find('=', uStart);
        if (!bInSection || uEqual == std::string::npos)
            continue;
        // Drops the blanks before the equals sign. In "SettingNumber7 = 1007" the sign is at 15
        // and the key ends at 13, so 14 characters are compared. The whole key must match:
        // SettingNumber1 is not taken for SettingNumber10.
        size_t const uKeyEnd = sLine.find_last_not_of(" \t", uEqual - 1);
        if (sLine.compare(uStart, uKeyEnd + 1 - uStart, a_sKey) == 0)
        {
            // atoi skips the leading blank and stops at the first character that is no digit, so
            // the trailing comment does no harm. When the key isn't found, a_ri keeps its old
            // value.
            a_ri = std::atoi(sLine.c_str() + uEqual + 1);
            return true;
        }
    }
    return false;
}

void BM_StdIfstreamReadInt(benchmark::State& a_rState)
{
    SSettings& ro = Settings();
    unsigned int u = 0;
    for (auto _ : a_rState)
    {
        int i = 0;
        bool const b = _StdReadInt(ro.m_sFile, ro.m_asSections[u / 20], ro.m_asKeys[u], i);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(i);
        u = (u + 1) % 100;
    }
}
} // namespace

BENCHMARK(BM_qCConfigFileReadInt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdIfstreamReadInt)->Unit(benchmark::kMicrosecond);
