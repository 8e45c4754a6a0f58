// The operating-system services on Linux: /proc, the XDG folders, the
// os-release file, the dynamic loader, the locale variables and getrandom.
#include "Platform/System/PfSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
    // The test override of the executable's folder; read from any thread.
    std::mutex        s_oExecutableOverrideMutex;
    // Kept apart from the text so that an empty override still counts as one.
    bool              s_bExecutableOverride = false;
    std::string       s_sExecutableOverride;

    // Makes an unset variable and an empty one look the same; callers that test for empty cover
    // both.
    std::string _pfEnv(const char* a_szName)
    {
        const char* sz = std::getenv(a_szName);
        return sz ? std::string(sz) : std::string();
    }

    // One value of an os-release line: quoted ('...' or "..." with
    // backslash escapes) or bare.
    std::string _pfUnquote(const std::string& a_rsValue)
    {
        // The length test keeps a lone quote out: it is front and back at once, yet encloses
        // nothing, and is returned as it stands.
        if (a_rsValue.size() >= 2 && (a_rsValue.front() == '"' || a_rsValue.front() == '\'') &&
            a_rsValue.back() == a_rsValue.front())
        {
            const char cQuote = a_rsValue.front();
            std::string sOut;
            for (size_t i = 1; i + 1 < a_rsValue.size(); ++i)
            {
                char c = a_rsValue[i];
                // The bound leaves the closing quote alone: a backslash directly before it has
                // nothing to escape and is kept. In "1.\"2\"" with its outer quotes (9 characters)
                // the backslashes at 3 and 6 are dropped and the quotes after them kept, giving
                // 1."2". Between single quotes a backslash is plain text.
                if (cQuote == '"' && c == '\\' && i + 2 < a_rsValue.size())
                    c = a_rsValue[++i];
                sOut += c;
            }
            return sOut;
        }
        return a_rsValue;
    }
}

namespace Pf
{
    std::string ExecutableDirectory()
    {
        {
            // Held while the returned copy is made, so another thread cannot change the string
            // halfway; the block ends before the system call, which needs no lock.
            std::lock_guard<std::mutex> oLock(s_oExecutableOverrideMutex);
            if (s_bExecutableOverride)
                return s_sExecutableOverride;
        }
        std::vector<char> acBuffer(PATH_MAX + 1);
        for (;;)
        {
            const ssize_t iLength = readlink("/proc/self/exe", acBuffer.data(), acBuffer.size());
            if (iLength <= 0)
                return std::string();
            // Equal to the size may mean cut, since readlink reports no truncation; a shorter
            // result is known to be whole.
            if (size_t(iLength) < acBuffer.size())
            {
                const std::string sPath(acBuffer.data(), size_t(iLength));
                const size_t uSlash = sPath.rfind('/');
                return uSlash == std::string::npos ? std::string() : sPath.substr(0, uSlash + 1);
            }
            acBuffer.resize(acBuffer.size() * 2);   // the link may have been cut
        }
    }

    // The text is stored as given, and LoadLibrary puts a relative name straight behind it, so the
    // caller supplies the closing "/".
    void SetExecutableDirectoryOverride(const char* a_szDirectory)
    {
        std::lock_guard<std::mutex> oLock(s_oExecutableOverrideMutex);
        s_bExecutableOverride = a_szDirectory != nullptr;
        s_sExecutableOverride = a_szDirectory ? a_szDirectory : "";
    }

    std::string CurrentDirectory()
    {
        std::vector<char> acBuffer(PATH_MAX + 1);
        for (;;)
        {
            if (getcwd(acBuffer.data(), acBuffer.size()))
                return std::string(acBuffer.data());
            // ERANGE alone means the buffer was too small; other errors would not go away with a
            // larger one. The size check ends the doubling once a buffer of more than 1 MiB has
            // failed.
            if (errno != ERANGE || acBuffer.size() > (1u << 20))
                return std::string();
            acBuffer.resize(acBuffer.size() * 2);
        }
    }

    std::string UserDataDirectory()
    {
        // The base-directory rules ignore a relative value.
        std::string sPath = _pfEnv("XDG_DATA_HOME");
        if (sPath.empty() || sPath[0] != '/')
        {
            sPath = _pfEnv("HOME");
            if (sPath.empty())
            {
                // The reentrant form: the account database's own buffer is shared.
                std::vector<char> acBuffer(16384);
                passwd oEntry;
                passwd* pEntry = nullptr;
                // Success with a null pEntry means the user has no entry. The path lives in
                // acBuffer, so it is copied into sPath before the buffer goes out of scope.
                if (getpwuid_r(getuid(), &oEntry, acBuffer.data(), acBuffer.size(), &pEntry) == 0 && pEntry &&
                    pEntry->pw_dir)
                    sPath = pEntry->pw_dir;
            }
            if (sPath.empty())
                return sPath;
            if (sPath.back() != '/')
                sPath += '/';
            sPath += ".local/share";
        }
        if (sPath.back() != '/')
            sPath += '/';
        return sPath;
    }

    bool CopyExtendedAttributes(int a_iFromFd, int a_iToFd)
    {
        ssize_t iNamesLength = flistxattr(a_iFromFd, nullptr, 0);
        if (iNamesLength < 0)
            return errno == ENOTSUP;              // a file system without attributes has none to copy
        if (iNamesLength == 0)
            return true;
        std::vector<char> acNames(static_cast<size_t>(iNamesLength));
        // The first call merely measured the list. If names were added in between, this one can
        // fail for lack of room, and the copy then reports false.
        iNamesLength = flistxattr(a_iFromFd, acNames.data(), acNames.size());
        if (iNamesLength < 0)
            return false;
        bool bAll = true;
        std::vector<char> acValue;
        for (size_t uAt = 0; uAt < size_t(iNamesLength);)
        {
            const char* szName = acNames.data() + uAt;
            uAt += std::strlen(szName) + 1;
            const ssize_t iSize = fgetxattr(a_iFromFd, szName, nullptr, 0);
            if (iSize < 0)
            {
                // One unreadable attribute makes the result false, but the remaining ones are
                // still copied.
                bAll = false;
                continue;
            }
            // Never 0, even for an empty value: a zero size would make fgetxattr a mere length
            // query.
            acValue.resize(size_t(iSize) + 1);
            const ssize_t iRead = fgetxattr(a_iFromFd, szName, acValue.data(), acValue.size());
            // Writes iRead bytes, the length really read, not the padded buffer. Flag 0 creates
            // the attribute or replaces one of the same name.
            if (iRead < 0 || fsetxattr(a_iToFd, szName, acValue.data(), size_t(iRead), 0) != 0)
                bAll = false;
        }
        return bAll;
    }

    // Keys must match exactly, so PRETTY_NAME does not pass for NAME. A repeated key overwrites
    // the earlier value, and an output whose key is absent keeps what the caller had in it.
    void ParseOsRelease(const std::string& a_rsText, std::string& a_rsName, std::string& a_rsVersion)
    {
        std::istringstream Lines(a_rsText);
        std::string sLine;
        while (std::getline(Lines, sLine))
        {
            const size_t uEqual = sLine.find('=');
            // The order matters little for speed but keeps the index valid: a line with "=" in it
            // has a first character.
            if (uEqual == std::string::npos || sLine[0] == '#')
                continue;
            const std::string sKey = sLine.substr(0, uEqual);
            if (sKey == "NAME")
                a_rsName = _pfUnquote(sLine.substr(uEqual + 1));
            else if (sKey == "VERSION_ID")
                a_rsVersion = _pfUnquote(sLine.substr(uEqual + 1));
        }
    }

    bool OsRelease(std::string& a_rsName, std::string& a_rsVersion)
    {
        // The first file that opens decides, even if it lacks one of the keys; the second is a
        // fallback, not a supplement.
        for (const char* szPath : { "/etc/os-release", "/usr/lib/os-release" })
        {
            std::ifstream File(szPath);
            if (!File)
                continue;
            std::ostringstream Text;
            Text << File.rdbuf();
            ParseOsRelease(Text.str(), a_rsName, a_rsVersion);
            return true;
        }
        return false;
    }

    void* LoadLibrary(const char* a_szPath)
    {
        if (!a_szPath || !*a_szPath)
            return nullptr;
        std::string sPath = a_szPath;
        if (sPath[0] != '/')
            sPath = ExecutableDirectory() + sPath;
        void* pHandle = dlopen(sPath.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!pHandle)
            dlerror();  // consumed: the next caller must not see our failure
        return pHandle;
    }

    const char* UnloadLibrary(void* a_pHandle)
    {
        // dlclose is not called for null. Failure must return some text, because null means
        // success here, so a fixed one serves when the loader has none pending.
        if (a_pHandle && dlclose(a_pHandle) == 0)
            return nullptr;
        const char* szError = dlerror();
        return szError ? szError : "invalid library handle";
    }

    std::string LanguageTagFromLocale(const std::string& a_rsLocale)
    {
        // language[_territory][.codeset][@modifier]
        std::string sLocale = a_rsLocale.substr(0, a_rsLocale.find_first_of(".@"));
        // Tested after the codeset is cut off, so "C.UTF-8" is recognised as "C".
        if (sLocale.empty() || sLocale == "C" || sLocale == "POSIX")
            return std::string();
        const size_t uUnderscore = sLocale.find('_');
        if (uUnderscore == std::string::npos)
            return sLocale;
        const std::string sLanguage = sLocale.substr(0, uUnderscore);
        const std::string sTerritory = sLocale.substr(uUnderscore + 1);
        // Chinese is tagged by script rather than territory: CN and SG give Hans; TW, HK and MO
        // give Hant. Other territories fall through to the general form.
        if (sLanguage == "zh")
        {
            if (sTerritory == "CN" || sTerritory == "SG")
                return "zh-Hans";
            if (sTerritory == "TW" || sTerritory == "HK" || sTerritory == "MO")
                return "zh-Hant";
        }
        // "en_" has an empty territory and becomes "en", without a dangling hyphen.
        return sTerritory.empty() ? sLanguage : sLanguage + "-" + sTerritory;
    }

    // Replaces the caller's list. Duplicates stay: the same language in LC_ALL and LANG appears
    // twice.
    void PreferredLanguages(std::vector<std::string>& a_rvOut)
    {
        a_rvOut.clear();
        std::string sList = _pfEnv("LANGUAGE");
        size_t uStart = 0;
        // Runs once even for an empty list, whose one empty entry yields no tag. For "pt_BR:fr" (8
        // characters) the starts are 0 and 6, then 9 ends the loop.
        while (uStart <= sList.size())
        {
            size_t uEnd = sList.find(':', uStart);
            if (uEnd == std::string::npos)
                uEnd = sList.size();
            const std::string sTag = LanguageTagFromLocale(sList.substr(uStart, uEnd - uStart));
            if (!sTag.empty())
                a_rvOut.push_back(sTag);
            uStart = uEnd + 1;
        }
        for (const char* szName : { "LC_ALL", "LC_MESSAGES", "LANG" })
        {
            const std::string sTag = LanguageTagFromLocale(_pfEnv(szName));
            if (!sTag.empty())
                a_rvOut.push_back(sTag);
        }
    }

    bool GenerateUuid(uint8_t (&a_au8Bytes)[16])
    {
        size_t uGot = 0;
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on behind the bytes already there.
        while (uGot < sizeof(a_au8Bytes))
        {
            const ssize_t iRead = getrandom(a_au8Bytes + uGot, sizeof(a_au8Bytes) - uGot, 0);
            if (iRead < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            uGot += size_t(iRead);
        }
        // These two lines must follow the random fill. The low four bits of byte 6 stay random, as
        // in 0xAB to 0x4B; byte 8 keeps its low six, as in 0xFF to 0xBF.
        a_au8Bytes[6] = uint8_t((a_au8Bytes[6] & 0x0F) | 0x40);  // version 4
        a_au8Bytes[8] = uint8_t((a_au8Bytes[8] & 0x3F) | 0x80);  // variant 1
        return true;
    }
}

// Reads the link itself, so the override of the folder has no effect here.
std::string Pf::ExecutablePath()
{
    std::vector<char> acBuffer(PATH_MAX + 1);
    const ssize_t iLength = readlink("/proc/self/exe", acBuffer.data(), acBuffer.size() - 1);
    return iLength > 0 ? std::string(acBuffer.data(), static_cast<size_t>(iLength)) : std::string();
}

int Pf::SpawnProcess(const std::string& a_rsPath, const std::vector<std::string>& a_rvArguments)
{
    std::vector<char*> vArgv;
    // The array borrows the strings' own memory, which both parameters keep alive until
    // posix_spawn returns. The casts serve its signature.
    vArgv.push_back(const_cast<char*>(a_rsPath.c_str()));
    for (const std::string& rs : a_rvArguments)
        vArgv.push_back(const_cast<char*>(rs.c_str()));
    // The null entry marks the end of the arguments for the new program.
    vArgv.push_back(nullptr);
    pid_t iProcess = -1;
    // posix_spawn returns its error number directly and, unlike posix_spawnp, does not search
    // PATH. The child gets this process's environment.
    if (posix_spawn(&iProcess, a_rsPath.c_str(), nullptr, nullptr, vArgv.data(), environ) != 0)
        return -1;
    return static_cast<int>(iProcess);
}

// Collects the ended child, so call it once for a process started by SpawnProcess; until then the
// ended child remains in the process table. A program killed by a signal has no exit code and
// yields -1, which no real code (0 to 255) can equal.
int Pf::WaitProcess(int a_iProcess)
{
    int iStatus = 0;
    pid_t iResult;
    do
        iResult = waitpid(static_cast<pid_t>(a_iProcess), &iStatus, 0);
    while (iResult < 0 && errno == EINTR);
    return iResult == a_iProcess && WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}
