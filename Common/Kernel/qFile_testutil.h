// Test help for the file layer's tests: a fresh folder per test, removed with
// everything in it at the end, and small file helpers on the standard library.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

class qCTestFolder
{
public:
    qCTestFolder()
    {
        std::string sTemplate = (std::filesystem::temp_directory_path() / "qfiletest.XXXXXX").string();
        if (mkdtemp(sTemplate.data()))
            m_sPath = sTemplate + "/";
    }
    ~qCTestFolder()
    {
        if (m_sPath.empty())
            return;
        std::error_code oError;
        // Read-only entries left by a test must not stop the clean-up.
        for (auto const& rEntry : std::filesystem::recursive_directory_iterator(m_sPath, oError))
            std::filesystem::permissions(rEntry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, oError);
        std::filesystem::remove_all(m_sPath, oError);
    }
    qCTestFolder(qCTestFolder const&) = delete;
    qCTestFolder& operator=(qCTestFolder const&) = delete;

    std::string const& Path() const { return m_sPath; }     // ends with "/"
    std::string operator/(std::string const& a_sName) const { return m_sPath + a_sName; }

    static void Write(std::string const& a_sPath, std::string const& a_sBytes)
    {
        std::ofstream oFile(a_sPath, std::ios::binary | std::ios::trunc);
        oFile << a_sBytes;
    }
    static std::string Read(std::string const& a_sPath)
    {
        std::ifstream oFile(a_sPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(oFile), std::istreambuf_iterator<char>());
    }
    static bool Exists(std::string const& a_sPath)
    {
        struct stat oStatus;
        return lstat(a_sPath.c_str(), &oStatus) == 0;
    }

private:
    std::string m_sPath;
};

// A switch of the test environment: on when set to anything but "" or "0".
inline bool qTestSwitchOn(char const* a_szName)
{
    char const* const sz = std::getenv(a_szName);
    return sz && *sz && std::string(sz) != "0";
}

// The reference text a test keeps beside its sources, read back; with
// Q_UPDATE_GOLDENS or Q_REGENERATE_REFERENCE_IMAGES on it is first written
// anew from a_sText, for a person to review. A missing file reads as empty.
inline std::string qReferenceText(std::string const& a_sPath, std::string const& a_sText)
{
    if (qTestSwitchOn("Q_UPDATE_GOLDENS") || qTestSwitchOn("Q_REGENERATE_REFERENCE_IMAGES"))
        qCTestFolder::Write(a_sPath, a_sText);
    return qCTestFolder::Read(a_sPath);
}
