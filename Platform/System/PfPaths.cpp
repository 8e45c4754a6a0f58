// Folders from /proc and the XDG base-directory variables, extended attributes
// through the Linux xattr calls.
#include "Platform/System/PfPaths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace Pf
{
std::string GetExecutableDirectory()
{
    std::vector<char> aBuffer(4096);
    for (;;)
    {
        ssize_t const iLength = readlink("/proc/self/exe", aBuffer.data(), aBuffer.size());
        if (iLength < 0)
            return std::string();
        // readlink cuts a long path without an error, so a result that fills the buffer counts as
        // cut and is read again at twice the size. It writes no terminating zero either, hence the
        // string built from the length.
        if (size_t(iLength) < aBuffer.size())
        {
            std::string sPath(aBuffer.data(), size_t(iLength));
            size_t const uSlash = sPath.rfind('/');
            // Keeps the slash: in "/opt/app/run" the last one is at 8, so nine characters remain,
            // "/opt/app/".
            return uSlash == std::string::npos ? std::string() : sPath.substr(0, uSlash + 1);
        }
        aBuffer.resize(aBuffer.size() * 2);   // the link may have been cut
    }
}

static std::string _PfHomeDirectory()
{
    char const* szHome = std::getenv("HOME");
    if (szHome && szHome[0])
        return szHome;
    std::vector<char> aBuffer(16384);
    passwd oEntry;
    passwd* pEntry = nullptr;
    // The call returns 0 for an unknown user too and then leaves pEntry null. pw_dir points into
    // aBuffer, so the returned string has to be a copy.
    if (getpwuid_r(getuid(), &oEntry, aBuffer.data(), aBuffer.size(), &pEntry) == 0 && pEntry && pEntry->pw_dir)
        return pEntry->pw_dir;
    return std::string();
}

static void _PfEndWithSlash(std::string& a_rsPath)
{
    if (!a_rsPath.empty() && a_rsPath.back() != '/')
        a_rsPath += '/';
}

std::string GetUserDataDirectory()
{
    // The base-directory rules ignore a relative value.
    char const* szData = std::getenv("XDG_DATA_HOME");
    std::string sPath;
    if (szData && szData[0] == '/')
        sPath = szData;
    else
    {
        sPath = _PfHomeDirectory();
        // Going on would turn a missing home into the relative path ".local/share/".
        if (sPath.empty())
            return sPath;
        _PfEndWithSlash(sPath);
        sPath += ".local/share";
    }
    _PfEndWithSlash(sPath);
    return sPath;
}

bool CopyExtendedAttributes(int a_iFromFd, int a_iToFd)
{
    ssize_t iNamesLength = flistxattr(a_iFromFd, nullptr, 0);
    if (iNamesLength < 0)
        return errno == ENOTSUP;              // a file system without attributes has none to copy
    if (iNamesLength == 0)
        return true;
    std::vector<char> aNames(static_cast<size_t>(iNamesLength));
    iNamesLength = flistxattr(a_iFromFd, aNames.data(), aNames.size());
    if (iNamesLength < 0)
        return false;
    bool bAll = true;
    std::vector<char> aValue;
    for (size_t uAt = 0; uAt < size_t(iNamesLength);)
    {
        char const* szName = aNames.data() + uAt;
        size_t const uNameLength = std::char_traits<char>::length(szName);
        // The names lie back to back, each closed by a zero: after "user.a" (length 6) the next
        // one starts 7 further on.
        uAt += uNameLength + 1;
        ssize_t const iSize = fgetxattr(a_iFromFd, szName, nullptr, 0);
        if (iSize < 0)
        {
            bAll = false;
            continue;
        }
        // The spare byte keeps the size above 0 for an empty value; with size 0 fgetxattr would
        // report the length instead of reading.
        aValue.resize(size_t(iSize) + 1);
        ssize_t const iRead = fgetxattr(a_iFromFd, szName, aValue.data(), aValue.size());
        if (iRead < 0 || fsetxattr(a_iToFd, szName, aValue.data(), size_t(iRead), 0) != 0)
            bAll = false;
    }
    return bAll;
}
}
