// Test help for the mesh settings' users: a resource tree whose "Models" and
// "Materials" archives exist and hold no file, with the archive manager and
// the libraries started on it for the scope's life. Each request then makes
// its own resource (default content) under the request it was given.
#pragma once

#include <map>
#include <string>

#include "Common/Resource/qResource_testutil.h"

class qCMeshSettingsResourceScope
{
public:
    qCMeshSettingsResourceScope()
    {
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        m_oTree.AddFolder("Models");
        m_oTree.AddFolder("Materials");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        qStartLibrariesOnTree(m_oTree);
    }
    ~qCMeshSettingsResourceScope()
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qCMeshSettingsResourceScope(qCMeshSettingsResourceScope const&) = delete;
    qCMeshSettingsResourceScope& operator=(qCMeshSettingsResourceScope const&) = delete;

    qCTestResourceTree m_oTree;
};

// A dictionary's stored text (a_sDictionary, saved as a main object) embedded
// in a settings text right before its scale, as the settings' first form
// stored it: the dictionary's class rows that the settings lack are added,
// and its object's rows renumbered. The settings' version is the caller's.
inline std::string qMeshSettingsWithDictionary(std::string const& a_sSettings, std::string const& a_sDictionary)
{
    std::string sOut = a_sSettings;
    size_t const uCountAt = sOut.find("*Classes=") + 9;
    unsigned int uRows = static_cast<unsigned int>(std::stoul(sOut.substr(uCountAt)));
    std::map<std::string, std::string> mRows;          // the dictionary's "C<k>" -> the settings' row
    std::string sAdded;
    for (size_t u = a_sDictionary.find("*Class"); u != std::string::npos; u = a_sDictionary.find("*Class", u + 1))
    {
        if (a_sDictionary.compare(u, 9, "*Classes=") == 0)
            continue;
        size_t const uEq = a_sDictionary.find('=', u);
        std::string const sRow = "C" + a_sDictionary.substr(u + 6, uEq - u - 6);
        std::string const sBody = a_sDictionary.substr(uEq + 1, a_sDictionary.find('\n', uEq) - uEq - 1);
        std::string const sId = sBody.substr(sBody.find('['), sBody.find(']') - sBody.find('[') + 1);
        size_t const uKnown = sOut.find("=" + sBody.substr(0, sBody.find(']') + 1));
        if (uKnown != std::string::npos && sOut.find("*Objects=") > uKnown)
        {
            size_t const uLine = sOut.rfind("*Class", uKnown);
            mRows[sRow] = "C" + sOut.substr(uLine + 6, uKnown - uLine - 6);
            continue;
        }
        mRows[sRow] = "C" + std::to_string(uRows);
        sAdded += "*Class" + std::to_string(uRows++) + "=" + sBody + "\n";
    }
    sOut.replace(uCountAt, sOut.find('\n', uCountAt) - uCountAt, std::to_string(uRows));
    sOut.insert(sOut.find("*Objects="), sAdded);
    // The dictionary's object: its lines, each "=C<k>" row mapped.
    size_t const uBody = a_sDictionary.find("Object=C0\n");
    std::string sObject;
    for (size_t u = uBody; u < a_sDictionary.size();)
    {
        size_t const uEnd = a_sDictionary.find('\n', u);
        std::string sLine = a_sDictionary.substr(u, uEnd - u);
        size_t const uEq = sLine.rfind("=C");
        if (uEq != std::string::npos && mRows.count(sLine.substr(uEq + 1)))
            sLine = sLine.substr(0, uEq + 1) + mRows[sLine.substr(uEq + 1)];
        sObject += (u == uBody ? sLine.substr(std::string("Object").size()) : sLine) + "\n";
        u = uEnd == std::string::npos ? a_sDictionary.size() : uEnd + 1;
    }
    sOut.insert(sOut.find("\nf|=", sOut.find("Object=C0\n")) + 1, sObject);
    return sOut;
}
