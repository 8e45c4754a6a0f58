// Path functions on entries and directories: status, deletion, read-only
// state, creation, listing and emptying. Listings read the entry type from the
// directory and fall back on lstat, so a link is never taken for what it
// points at: emptying a tree never leaves it through a link.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFile_local.h"
#include "Common/Kernel/qFilePath.h"

namespace
{
// Chooses what one pass of _qPosixGetDirectorySubItems keeps. _qDeleteTree makes two passes,
// Directories then AllButDirectories. Together they cover each entry whose type could be read, so
// a link, socket or pipe falls into the second pass and is unlinked, not entered.
enum class _EListKind
{
    Directories,
    RegularFiles,
    AllButDirectories,                      // regular files, links and the rest: what emptying removes
};

// Appends the entries of one kind. False when the directory cannot be read.
bool _qPosixGetDirectorySubItems(qCTStr<char> const& a_rsDirectory, qCDirectoryContent& a_rContent,
                                 qCTStr<char> const& a_rsPattern, _EListKind a_eKind, bool a_bFullPath)
{
    qCTString<char> sStorage;
    qCTStr<char> const& rsDirectory = qFile::GetRealPath(a_rsDirectory, sStorage, false);
    DIR* const pDir = opendir(rsDirectory.m_sz);
    if (!pDir)
        return false;
    // Other patterns select nothing: only "*" is understood.
    bool const bAll = a_rsPattern == qFilePath::All;
    qCTString<char> sPath;
    while (dirent* const pEntry = readdir(pDir))
    {
        // With a pattern other than "*" the directory is still opened and read to its end, but
        // nothing is added. A true result therefore means the directory could be opened, not that
        // an entry matched.
        if (!bAll)
            continue;
        char const* const szName = pEntry->d_name;
        if ((szName[0] == '.' && szName[1] == 0) || (szName[0] == '.' && szName[1] == '.' && szName[2] == 0))
            continue;
        unsigned char uType = pEntry->d_type;
        // Some file systems do not fill in d_type, so the type then comes from lstat. DT_LNK here
        // stands for whatever is neither a directory nor a regular file. An entry whose lstat
        // fails, for instance because it vanished after readdir, is left out and the listing goes
        // on.
        if (uType == DT_UNKNOWN)
        {
            sPath = rsDirectory;
            // The name is appended with no separator, so the directory text must already end in
            // "/": "a/" and "b" give "a/b", while "a" and "b" would give "ab". _qDeleteTree adds
            // the separator before it lists.
            sPath += szName;
            struct stat oStatus;
            if (lstat(sPath.m_sz, &oStatus) != 0)
                continue;
            uType = S_ISDIR(oStatus.st_mode) ? DT_DIR : S_ISREG(oStatus.st_mode) ? DT_REG : DT_LNK;
        }
        bool bKeep = false;
        switch (a_eKind)
        {
        case _EListKind::Directories: bKeep = uType == DT_DIR; break;
        case _EListKind::RegularFiles: bKeep = uType == DT_REG; break;
        case _EListKind::AllButDirectories: bKeep = uType != DT_DIR; break;
        }
        if (!bKeep)
            continue;
        qSDirectoryContentEntry& rEntry = a_rContent.Add();
        rEntry.m_sName = szName;
        if (a_bFullPath)
        {
            rEntry.m_sFullPath = rsDirectory;
            rEntry.m_sFullPath += szName;
            // The final "/" lets this path serve directly as the directory of the next level,
            // where names are again appended without a separator.
            if (uType == DT_DIR)
                rEntry.m_sFullPath._AddChar('/');
        }
    }
    closedir(pDir);
    return true;
}

qCTString<char> _qWithSeparator(qCTStr<char> const& a_rsDirectory)
{
    qCTString<char> s(a_rsDirectory);
    qFilePath::AddEndingSeparatorIfNone(s);
    return s;
}

// Removes the files of the tree; with a_bFolders the emptied folders and the
// directory itself too. Stops at the first failure.
bool _qDeleteTree(qCTStr<char> const& a_rsDirectory, bool a_bFolders)
{
    // Works depth first: subdirectories, then the entries of this level, then the directory
    // itself, since rmdir only takes an empty directory. What was removed before a failure stays
    // removed, so false can leave a partly emptied tree.
    qCTString<char> const sDirectory = _qWithSeparator(a_rsDirectory);
    qCDirectoryContent vSubDirectories;
    if (!_qPosixGetDirectorySubItems(sDirectory, vSubDirectories, qFilePath::All, _EListKind::Directories, true))
        return false;
    for (qSDirectoryContentEntry const& rEntry : vSubDirectories)
        if (!_qDeleteTree(rEntry.m_sFullPath, a_bFolders))
            return false;
    // Both listings are complete and their directory handles closed before anything of this level
    // is unlinked, so no entry is removed while readdir is still walking the directory. The full
    // paths start with the directory text GetRealPath gave, so unlink takes them as they are.
    qCDirectoryContent vFiles;
    if (!_qPosixGetDirectorySubItems(sDirectory, vFiles, qFilePath::All, _EListKind::AllButDirectories, true))
        return false;
    for (qSDirectoryContentEntry const& rEntry : vFiles)
        if (unlink(rEntry.m_sFullPath.m_sz) != 0)
            return false;
    if (!a_bFolders)
        return true;
    qCTString<char> sStorage;
    return rmdir(qFile::GetRealPath(sDirectory, sStorage, false).m_sz) == 0;
}

bool _qCreateDirectory(qCTStr<char> const& a_rsDirectory, qSDirectoryCreate::EType a_eMode)
{
    // Only ExistingIsSuccess accepts a directory that is already there. With another mode mkdir
    // fails on an existing path and the result is false. The mode 0777 is reduced by the process
    // umask.
    if (a_eMode == qSDirectoryCreate::ExistingIsSuccess && qDirectoryExists(a_rsDirectory))
        return true;
    qCTString<char> sStorage;
    return mkdir(qFile::GetRealPath(a_rsDirectory, sStorage, true).m_sz, 0777) == 0;
}

bool _qCreateDirectoryHierarchy(qCTStr<char> const& a_rsDirectory, qSDirectoryCreate::EType a_eMode)
{
    // Finds the parent by dropping one final "/" and then the last name. For "a/b/c/" uEnd goes 6,
    // 5, 4, which leaves "a/b/". For "a/" it reaches 0, so there is no parent and only the
    // directory itself is made.
    unsigned int uEnd = a_rsDirectory.GetLength();
    if (uEnd > 0 && a_rsDirectory[uEnd - 1] == '/')
        --uEnd;
    while (uEnd > 0 && a_rsDirectory[uEnd - 1] != '/')
        --uEnd;
    // uEnd is now just after the parent's "/", or 0 when there is no parent.
    if (uEnd > 0)
    {
        qCTString<char> sParent;
        sParent.AddRange(a_rsDirectory, 0, uEnd);
        // Each recursion gets a strictly shorter path, so it ends at the first existing ancestor
        // or at a path without parent, and the directories are then created from the top down.
        // Parents use Always because they are only created after the test found them absent; the
        // caller's mode applies to the last directory alone.
        if (!qDirectoryExists(sParent) && !_qCreateDirectoryHierarchy(sParent, qSDirectoryCreate::Always))
            return false;
    }
    return _qCreateDirectory(a_rsDirectory, a_eMode);
}
} // namespace

bool qDeleteFile(qCTStr<char> const& a_rsPath)
{
    // POSIX remove also deletes an empty directory, and on a link it deletes the link and not its
    // target.
    qCTString<char> sStorage;
    return std::remove(qFile::GetRealPath(a_rsPath, sStorage, false).m_sz) == 0;
}

bool qFileIsReadOnly(qCTStr<char> const& a_rsPath)
{
    // A path whose status cannot be read counts as read-only, so false means that the file exists
    // and its owner write bit is set: 0644 gives false, 0444 gives true. Only that bit is tested,
    // not whether this process may write.
    struct stat oStatus;
    return !_qFileStat(a_rsPath, oStatus) || (oStatus.st_mode & S_IWUSR) == 0;
}

bool qSetFileReadOnly(qCTStr<char> const& a_rsPath, bool a_bReadOnly)
{
    qCTString<char> sStorage;
    qCTStr<char> const& rsPath = qFile::GetRealPath(a_rsPath, sStorage, false);
    // The two directions are not symmetrical. Setting read-only replaces the whole mode with 0444,
    // execute bits included, while clearing it adds only the owner write bit: 0755 becomes 0444,
    // then 0644.
    if (a_bReadOnly)
        return chmod(rsPath.m_sz, 0444) == 0;
    struct stat oStatus;
    // st_mode also carries the file type; the mask 07777 keeps just the bits chmod accepts.
    return stat(rsPath.m_sz, &oStatus) == 0 && chmod(rsPath.m_sz, (oStatus.st_mode & 07777) | S_IWUSR) == 0;
}

bool qDirectoryExists(qCTStr<char> const& a_rsPath)
{
    struct stat oStatus;
    return _qFileStat(a_rsPath, oStatus) && S_ISDIR(oStatus.st_mode);
}

namespace
{
// The path with every link followed, without a final '/': the part that
// exists resolved, the missing rest appended as written. False when that rest
// holds "." or ".." (it could climb) or no part of the path exists.
bool _qFollowLinks(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsOut)
{
    qCTString<char> sStorage;
    qCTString<char> sPath(qFile::GetRealPath(a_rsPath, sStorage, true));
    qCTString<char> sMissing;               // with its leading '/'
    for (;;)
    {
        // Without this the last name would be empty after a final "/", as it is after each
        // ReduceLength below. The length test keeps a lone "/" intact.
        while (sPath.GetLength() > 1 && sPath[sPath.GetLength() - 1] == '/')
            sPath.ReduceLength(sPath.GetLength() - 1);
        // Tries the longest path first and moves one name at a time from sPath to the front of
        // sMissing. If only "/tmp" exists, "/tmp/a/b" fails, then "/tmp/a" with "/b" set aside,
        // then "/tmp" resolves and "/a/b" is appended. realpath allocates its result, hence the
        // free.
        if (char* const szResolved = realpath(sPath.m_sz, nullptr))
        {
            a_rsOut = szResolved;
            std::free(szResolved);
            if (a_rsOut.Equals("/"_qs) && sMissing.GetLength())
                a_rsOut.Clear();            // "/" + "/rest" would double the '/'
            a_rsOut._AddStr(sMissing);
            return true;
        }
        unsigned int uSlash = sPath.GetLength();
        while (uSlash > 0 && sPath[uSlash - 1] != '/')
            --uSlash;
        qCTStr<char> const sLast = sPath.Str() + uSlash;
        // errno still holds the reason realpath failed. Only an absent name, or a parent that is
        // not a directory, allows a shorter try; a refused access or a loop of links ends with
        // false.
        if ((errno != ENOENT && errno != ENOTDIR) || uSlash == 0 || sLast.Equals("."_qs) || sLast.Equals(".."_qs))
            return false;
        qCTString<char> sTail("/", sLast.m_sz);
        sTail._AddStr(sMissing);
        sMissing = sTail;
        sPath.ReduceLength(uSlash);
    }
}
} // namespace

// Compares both paths after _qFollowLinks, so a link or ".." in the existing part is judged by
// where it leads. A path that cannot be resolved counts as outside, and the directory itself
// counts as inside.
bool qPathStaysInside(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsDirectory)
{
    qCTString<char> sDirectory;
    qCTString<char> sResolved;
    if (!_qFollowLinks(a_rsDirectory, sDirectory) || !_qFollowLinks(a_rsPath, sResolved))
        return false;
    unsigned int const uLength = sDirectory.GetLength();
    // The length test comes first so that memcmp does not read past the shorter text. An equal
    // prefix is not enough: "/a/bc" starts with "/a/b", but its character 4 is "c" and not "/", so
    // the last test rejects it.
    if (sResolved.GetLength() < uLength || std::memcmp(sResolved.m_sz, sDirectory.m_sz, uLength) != 0)
        return false;
    // "/" resolves to itself: every absolute path is inside it.
    return sResolved.GetLength() == uLength || sResolved[uLength] == '/' || sDirectory.Equals("/"_qs);
}

bool qCreateDirectory(qCTStr<char> const& a_rsPath, qSDirectoryCreate::EType a_eMode, bool a_bHierarchy)
{
    return a_bHierarchy ? _qCreateDirectoryHierarchy(a_rsPath, a_eMode) : _qCreateDirectory(a_rsPath, a_eMode);
}

bool qGetDirectorySubDirectories(qCTStr<char> const& a_rsDirectory, qCDirectoryContent& a_rContent,
                                 qCTStr<char> const& a_rsPattern, bool a_bFullPath)
{
    return _qPosixGetDirectorySubItems(a_rsDirectory, a_rContent, a_rsPattern, _EListKind::Directories, a_bFullPath);
}

bool qGetDirectoryFiles(qCTStr<char> const& a_rsDirectory, qCDirectoryContent& a_rContent,
                        qCTStr<char> const& a_rsPattern, bool a_bFullPath)
{
    return _qPosixGetDirectorySubItems(a_rsDirectory, a_rContent, a_rsPattern, _EListKind::RegularFiles, a_bFullPath);
}

bool qGetDirectoryFilesRecursive(qCTStr<char> const& a_rsDirectory, qCDirectoryContent& a_rContent,
                                 qCTStr<char> const& a_rsPattern, bool a_bFullPath)
{
    // Files of this level are added before those of deeper levels. Without a_bFullPath only bare
    // names are stored, so equal names from different directories cannot be told apart.
    if (!qGetDirectoryFiles(a_rsDirectory, a_rContent, a_rsPattern, a_bFullPath))
        return false;
    // Subdirectories are walked whatever the pattern: it selects files.
    qCDirectoryContent vSubDirectories;
    // Full paths are asked for whatever a_bFullPath says, because the descent needs them. Results
    // of the deeper calls are dropped: an unreadable subdirectory adds nothing, and false only
    // reports the top directory.
    _qPosixGetDirectorySubItems(a_rsDirectory, vSubDirectories, qFilePath::All, _EListKind::Directories, true);
    for (qSDirectoryContentEntry const& rEntry : vSubDirectories)
        qGetDirectoryFilesRecursive(rEntry.m_sFullPath, a_rContent, a_rsPattern, a_bFullPath);
    return true;
}

namespace
{
// a_rsPath holds the directory with its final "/" on entry and on return.
bool _qVisitFiles(qCTString<char>& a_rsPath, void (*a_pfVisit)(void*, qCTStr<char> const&), void* a_pContext)
{
    // One path buffer serves the whole walk: a name is appended, used and cut off again. With
    // "/a/" uLength is 3, "b" makes it "/a/b", and ReduceLength(3) restores "/a/". The visitor
    // sees this same buffer, so it must copy the path if it needs it after returning.
    DIR* const pDir = opendir(a_rsPath.m_sz);
    if (!pDir)
        return false;
    unsigned int const uLength = a_rsPath.GetLength();
    // Subdirectory names are gathered and walked after closedir, so one directory handle is open
    // at a time however deep the tree is. They need storage of their own because readdir may
    // overwrite d_name on its next call.
    qCTVector<qCTString<char>> vSubDirectories;
    while (dirent* const pEntry = readdir(pDir))
    {
        char const* const szName = pEntry->d_name;
        if ((szName[0] == '.' && szName[1] == 0) || (szName[0] == '.' && szName[1] == '.' && szName[2] == 0))
            continue;
        a_rsPath._AddStr(qCTStr<char>(szName));
        unsigned char uType = pEntry->d_type;
        if (uType == DT_UNKNOWN)
        {
            struct stat oStatus;
            // An entry that lstat cannot read keeps DT_UNKNOWN, so it is neither visited nor
            // walked, and neither is a link.
            uType = lstat(a_rsPath.m_sz, &oStatus) != 0 ? DT_UNKNOWN
                  : S_ISDIR(oStatus.st_mode)            ? DT_DIR
                  : S_ISREG(oStatus.st_mode)            ? DT_REG
                                                        : DT_LNK;
        }
        if (uType == DT_REG)
            a_pfVisit(a_pContext, a_rsPath);
        else if (uType == DT_DIR)
            vSubDirectories.AddParam(qCTStr<char>(szName));
        a_rsPath.ReduceLength(uLength);
    }
    closedir(pDir);
    for (qCTString<char> const& rsName : vSubDirectories)
    {
        a_rsPath._AddStr(rsName);
        a_rsPath._AddChar('/');
        _qVisitFiles(a_rsPath, a_pfVisit, a_pContext);
        a_rsPath.ReduceLength(uLength);
    }
    return true;
}
} // namespace

bool qVisitDirectoryFilesRecursive(qCTStr<char> const& a_rsDirectory, void (*a_pfVisit)(void*, qCTStr<char> const&),
                                   void* a_pContext)
{
    // Supplies the final "/" that _qVisitFiles relies on. False means the top directory could not
    // be opened; failures further down are passed over.
    qCTString<char> sStorage;
    qCTString<char> sPath(qFile::GetRealPath(a_rsDirectory, sStorage, false));
    qFilePath::AddEndingSeparatorIfNone(sPath);
    return _qVisitFiles(sPath, a_pfVisit, a_pContext);
}

// Removes the files at each depth but leaves the folders standing, now empty.
bool qDeleteDirectoryContent(qCTStr<char> const& a_rsDirectory) { return _qDeleteTree(a_rsDirectory, false); }

bool qDeleteDirectory(qCTStr<char> const& a_rsDirectory, bool) { return _qDeleteTree(a_rsDirectory, true); }

// Seconds since the epoch. A status that cannot be read gives 0, the same value as a file dated at
// the epoch itself.
int64_t qGetFileLastModifTime(qCTStr<char> const& a_rsPath)
{
    struct stat oStatus;
    return _qFileStat(a_rsPath, oStatus) ? static_cast<int64_t>(oStatus.st_mtime) : 0;
}

// 0 means an empty file or a status that could not be read; use another test where the difference
// matters.
uint64_t qGetFileSize(qCTStr<char> const& a_rsPath)
{
    struct stat oStatus;
    return _qFileStat(a_rsPath, oStatus) ? static_cast<uint64_t>(oStatus.st_size) : 0;
}

bool qMoveFile(qCTStr<char> const&, qCTStr<char> const&)
{
    return false;
}

bool qMoveDirectory(qCTStr<char> const&, qCTStr<char> const&)
{
    return false;
}

bool qCopyDirectory(qCTStr<char> const&, qCTStr<char> const&)
{
    return false;
}

bool qDirectoryIsEmpty(qCTStr<char> const&)
{
    return false;
}

bool qDirectoryHasSubDirectories(qCTStr<char> const&)
{
    return false;
}

bool qDirectoryHasFiles(qCTStr<char> const&)
{
    return false;
}
