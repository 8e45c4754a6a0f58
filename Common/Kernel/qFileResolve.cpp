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

// The entries of the folder whose names equal a_rsName but for case, in byte
// order so the answer does not depend on the listing.
void _qScanFolder(qCTStr<char> const& a_rsFolder, qCTStr<char> const& a_rsName, qCTVector<qCTString<char>>& a_rvFound)
{
    DIR* const pDir = opendir(a_rsFolder.GetLength() ? a_rsFolder.m_sz : ".");
    if (!pDir)
        return;
    while (dirent* const pEntry = readdir(pDir))
    {
        if (strcasecmp(pEntry->d_name, a_rsName.m_sz) != 0)
            continue;
        unsigned int u = a_rvFound.GetLength();
        while (u > 0 && std::strcmp(a_rvFound[u - 1].m_sz, pEntry->d_name) > 0)
            --u;
        *a_rvFound.Insert(u) = pEntry->d_name;
    }
    closedir(pDir);
}

qCTString<char> _qCacheKey(qCTStr<char> const& a_rsFolder, qCTStr<char> const& a_rsName)
{
    qCTString<char> sKey(a_rsFolder);
    qCTString<char> sLower(a_rsName);
    sLower.ToLower();
    sKey._AddStr(sLower);
    return sKey;
}

// The name the cache holds for the key, when it still exists in the folder.
bool _qFindCached(qCTStr<char> const& a_rsKey, qCTStr<char> const& a_rsFolder, qCTString<char>& a_rsFound)
{
    _qCPathCaseCache& roCache = _qGetPathCaseCache();
    roCache.m_oLock.Lock();
    unsigned int const uFound = roCache.Find(a_rsKey);
    bool const bFound = uFound < roCache.m_vEntries.GetLength();
    if (bFound)
        a_rsFound = roCache.m_vEntries[uFound].m_sName;
    roCache.m_oLock.Unlock();
    if (!bFound)
        return false;
    qCTString<char> sPath(a_rsFolder);
    sPath._AddStr(a_rsFound);
    return _qExists(sPath);
}

void _qStoreCached(qCTStr<char> const& a_rsKey, qCTStr<char> const& a_rsName)
{
    _qCPathCaseCache& roCache = _qGetPathCaseCache();
    roCache.m_oLock.Lock();
    roCache.Store(a_rsKey, a_rsName);
    roCache.m_oLock.Unlock();
}

// Resolves the path from a_uAt on; a_rsReal holds the real text before it.
// Where a component is not found as written and several entries match it
// but for case, each is tried until the rest of the path resolves under one:
// the cached one first, then the others in byte order.
bool _qResolveFrom(qCTStr<char> const& a_rsPath, unsigned int a_uAt, qCTString<char>& a_rsReal, bool a_bLeafMayBeMissing)
{
    char const* const sz = a_rsPath.m_sz;
    unsigned int const uLength = a_rsPath.GetLength();
    if (a_uAt >= uLength)
        return true;
    unsigned int j = a_uAt;
    while (j < uLength && sz[j] != '/')
        ++j;
    unsigned int k = j;
    while (k < uLength && sz[k] == '/')
        ++k;
    bool const bLast = k >= uLength;
    qCTString<char> sName;
    sName.AddRange(a_rsPath, a_uAt, j - a_uAt);
    unsigned int const uBase = a_rsReal.GetLength();
    auto const Try = [&](qCTStr<char> const& a_rsComponent) {
        a_rsReal.ReduceLength(uBase);
        a_rsReal._AddStr(a_rsComponent);
        a_rsReal.AddRange(a_rsPath, j, k - j);
        return _qResolveFrom(a_rsPath, k, a_rsReal, a_bLeafMayBeMissing);
    };

    qCTString<char> sCandidate(a_rsReal);
    sCandidate._AddStr(sName);
    if (sName == "."_qs || sName == ".."_qs || _qExists(sCandidate))
        return Try(sName);
    if (errno != ENOENT)
        return false;

    qCTString<char> const sFolder(a_rsReal);
    qCTString<char> const sKey = _qCacheKey(sFolder, sName);
    qCTString<char> sCached;
    bool const bCached = _qFindCached(sKey, sFolder, sCached);
    if (bCached && Try(sCached))
        return true;
    qCTVector<qCTString<char>> vFound;
    _qScanFolder(sFolder, sName, vFound);
    for (qCTString<char> const& rsFound : vFound)
    {
        if (bCached && rsFound == sCached)
            continue;
        if (Try(rsFound))
        {
            _qStoreCached(sKey, rsFound);
            return true;
        }
    }
    return bLast && a_bLeafMayBeMissing && Try(sName);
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
    // A file that exists under one of the spellings wins over a folder where
    // it would be new.
    unsigned int const uRoot = sReal.GetLength();
    if (!_qResolveFrom(a_rsPath, i, sReal, false))
    {
        sReal.ReduceLength(uRoot);
        if (!a_bLeafMayBeMissing || !_qResolveFrom(a_rsPath, i, sReal, true))
            return false;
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
