// The one place where a path not found as written is looked up without regard
// to letter case, component by component, as the case-insensitive file system
// the data was made for would. What a lookup finds is cached per folder and
// name; a cached name is checked before use, so a renamed or deleted entry is
// looked up again. The cache is shared by every thread under one lock.
#include <cerrno>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qMutex.h"

namespace
{
struct _qSPathCaseEntry
{
    qCTString<char> m_sKey;                 // real folder path + lower-case name
    qCTString<char> m_sName;                // the name as it is on disk
};

bool _qIsKeyLess(_qSPathCaseEntry const& a_ro1, _qSPathCaseEntry const& a_ro2)
{
    return std::strcmp(a_ro1.m_sKey.m_sz, a_ro2.m_sKey.m_sz) < 0;
}

class _qCPathCaseCache
{
public:
    // Enough for the folders of a game's data; past it, start again.
    static constexpr unsigned int c_uMaxEntries = 4096;

    qCMutex m_oLock;
    qCTVector<_qSPathCaseEntry> m_vEntries;  // sorted by key

    unsigned int Find(qCTStr<char> const& a_rsKey) const     // index, or the length when absent
    {
        unsigned int uLo = 0;
        unsigned int uHi = m_vEntries.GetLength();
        while (uLo < uHi)
        {
            unsigned int const uMid = (uLo + uHi) / 2;
            int const iCompare = std::strcmp(m_vEntries[uMid].m_sKey.m_sz, a_rsKey.m_sz);
            if (iCompare == 0)
                return uMid;
            if (iCompare < 0)
                uLo = uMid + 1;
            else
                uHi = uMid;
        }
        return m_vEntries.GetLength();
    }

    void Store(qCTStr<char> const& a_rsKey, qCTStr<char> const& a_rsName)
    {
        unsigned int const uFound = Find(a_rsKey);
        if (uFound < m_vEntries.GetLength())
        {
            m_vEntries[uFound].m_sName = a_rsName;
            return;
        }
        if (m_vEntries.GetLength() >= c_uMaxEntries)
            m_vEntries.Clear();
        _qSPathCaseEntry oEntry;
        oEntry.m_sKey = a_rsKey;
        oEntry.m_sName = a_rsName;
        unsigned int const uAt = m_vEntries.FindSortedInsertIndexT<&_qIsKeyLess>(oEntry);
        *m_vEntries.Insert(uAt) = oEntry;
    }
};

_qCPathCaseCache& _qGetPathCaseCache()
{
    static _qCPathCaseCache s_oCache;
    return s_oCache;
}

bool _qExists(qCTStr<char> const& a_rsPath)
{
    struct stat oStatus;
    return lstat(a_rsPath.m_sz, &oStatus) == 0;
}

// The entry of the folder whose name equals a_rsName but for case: the first
// in byte order when several do, so the answer does not depend on the listing.
bool _qScanFolder(qCTStr<char> const& a_rsFolder, qCTStr<char> const& a_rsName, qCTString<char>& a_rsFound)
{
    DIR* const pDir = opendir(a_rsFolder.GetLength() ? a_rsFolder.m_sz : ".");
    if (!pDir)
        return false;
    bool bFound = false;
    while (dirent* const pEntry = readdir(pDir))
    {
        if (strcasecmp(pEntry->d_name, a_rsName.m_sz) != 0)
            continue;
        if (!bFound || std::strcmp(pEntry->d_name, a_rsFound.m_sz) < 0)
            a_rsFound = pEntry->d_name;
        bFound = true;
    }
    closedir(pDir);
    return bFound;
}

// The name on disk of a component of a real folder, through the cache.
bool _qFindComponent(qCTStr<char> const& a_rsFolder, qCTStr<char> const& a_rsName, qCTString<char>& a_rsFound)
{
    qCTString<char> sKey(a_rsFolder);
    qCTString<char> sLower(a_rsName);
    sLower.ToLower();
    sKey._AddStr(sLower);

    _qCPathCaseCache& roCache = _qGetPathCaseCache();
    roCache.m_oLock.Lock();
    unsigned int const uFound = roCache.Find(sKey);
    if (uFound < roCache.m_vEntries.GetLength())
    {
        a_rsFound = roCache.m_vEntries[uFound].m_sName;
        roCache.m_oLock.Unlock();
        qCTString<char> sPath(a_rsFolder);
        sPath._AddStr(a_rsFound);
        if (_qExists(sPath))
            return true;
        roCache.m_oLock.Lock();
    }
    roCache.m_oLock.Unlock();

    // The folder is scanned without the lock: another thread may store the
    // same answer meanwhile, which is harmless.
    if (!_qScanFolder(a_rsFolder, a_rsName, a_rsFound))
        return false;
    roCache.m_oLock.Lock();
    roCache.Store(sKey, a_rsFound);
    roCache.m_oLock.Unlock();
    return true;
}
} // namespace

namespace qFile
{
bool ResolvePathCase(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsResolved, bool a_bLeafMayBeMissing)
{
    char const* const sz = a_rsPath.m_sz;
    unsigned int const uLength = a_rsPath.GetLength();
    qCTString<char> sReal;
    unsigned int i = 0;
    while (i < uLength && sz[i] == '/')
        sReal._AddChar(sz[i++]);
    qCTString<char> sName;
    qCTString<char> sFound;
    while (i < uLength)
    {
        unsigned int j = i;
        while (j < uLength && sz[j] != '/')
            ++j;
        unsigned int k = j;
        while (k < uLength && sz[k] == '/')
            ++k;
        bool const bLast = k >= uLength;
        sName = qCTString<char>();
        sName.AddRange(a_rsPath, i, j - i);

        qCTString<char> sCandidate(sReal);
        sCandidate._AddStr(sName);
        bool const bDots = sName == "."_qs || sName == ".."_qs;
        if (bDots || _qExists(sCandidate))
            sReal._AddStr(sName);
        else if (errno == ENOENT && _qFindComponent(sReal, sName, sFound))
            sReal._AddStr(sFound);
        else if (bLast && a_bLeafMayBeMissing)
            sReal._AddStr(sName);
        else
            return false;
        sReal.AddRange(a_rsPath, j, k - j);
        i = k;
    }
    a_rsResolved = sReal;
    return true;
}

qCTStr<char> const& GetRealPath(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsStorage, bool a_bLeafMayBeMissing)
{
    if (_qExists(a_rsPath) || errno != ENOENT)
        return a_rsPath;
    if (!ResolvePathCase(a_rsPath, a_rsStorage, a_bLeafMayBeMissing))
        return a_rsPath;
    return a_rsStorage;
}

void ClearPathCaseCache()
{
    _qCPathCaseCache& roCache = _qGetPathCaseCache();
    roCache.m_oLock.Lock();
    roCache.m_vEntries.Clear();
    roCache.m_oLock.Unlock();
}
} // namespace qFile
