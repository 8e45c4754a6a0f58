// The archive manager: root search, the scan modes, the used-resource cache,
// cooked-entry import, override aliases and the lookups over all archives.
#include "Common/Resource/qArchiveManager.h"

#include <strings.h>

#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qResourceRef.h"

// Finds the resource root, fills the list of archives and answers lookups over them. Init has to
// run first, since it stores the root that paths are joined to and reads the aliases from the
// command line; ScanArchives then chooses the sources from the config file and the switches.
// Archives come either from the used-resource cache, or from the folders of the root and, if
// enabled, the cooking folder. The default archive lives outside the list, so walks over
// m_lArchives do not meet it.
qCTString<char> g_sArchiveManagerResourceRootDirectory;
qCArchiveManager g_oArchiveManager;

namespace
{
// Compared as a prefix, so a folder such as "_Cooking2" is not taken for an archive either.
qCTStr<char> const c_sCookingFolderPrefix = "_Cooking"_qs;
qCTStr<char> const c_sResourceCacheFile = "UsedRscCache.ot.MAC"_qs;
// The refusal text in _ParseResourceCache spells this number out, so both have to change together.
constexpr unsigned int c_uMaxCacheLine = 1024;

bool _qHasSwitch(qCCommandLine const* a_pCommandLine, qCTStr<char> const& a_rsKey)
{
    return a_pCommandLine && a_pCommandLine->Has(a_rsKey);
}

bool _qStartsWith(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsPrefix)
{
    // The length test keeps std::equal from reading past the end of a shorter text. Case counts
    // here, unlike in archive ids.
    return a_rsText.GetLength() >= a_rsPrefix.GetLength()
        && std::equal(a_rsPrefix.m_sz, a_rsPrefix.m_sz + a_rsPrefix.GetLength(), a_rsText.m_sz);
}

// One line of the cache text from a_ruPosition: the view without its line
// end (LF, CRLF or the end of the text). False at the end of the text.
bool _qNextLine(qCTStr<char> const& a_rsText, unsigned int& a_ruPosition, qCTStr<char>& a_rsLine)
{
    // For "ab\r\ncd" the first call finds '\n' at 3, steps back over '\r', answers "ab" and moves
    // to 4; the second answers "cd" and moves to 6, the end. An empty line counts as a line, but a
    // final line end does not open another one. The answer is a view, so the text has to outlive
    // it.
    unsigned int const uLength = a_rsText.GetLength();
    if (a_ruPosition >= uLength)
        return false;
    unsigned int uEnd = a_ruPosition;
    while (uEnd < uLength && a_rsText[uEnd] != '\n')
        ++uEnd;
    unsigned int uLineEnd = uEnd;
    // The first test keeps the look back inside this line; for an empty first line the index would
    // otherwise wrap below zero.
    if (uLineEnd > a_ruPosition && a_rsText[uLineEnd - 1] == '\r')
        --uLineEnd;
    a_rsLine = qCTStr<char>(a_rsText.m_sz + a_ruPosition, uLineEnd - a_ruPosition);
    a_ruPosition = uEnd < uLength ? uEnd + 1 : uLength;
    return true;
}
} // namespace

void qCArchiveManager::Init(qCTStr<char> const& a_rsRoot)
{
    // Back to listing folders only; ScanArchives turns the other sources on.
    m_bUseCookedEntries = false;
    m_bUseResourceCache = false;
    m_bLoadNotCooked = true;
    g_sArchiveManagerResourceRootDirectory = a_rsRoot;
    // Paths below the root are made by plain joining, as in root + "_Cooking/", so the separator
    // has to be there from the start.
    qFilePath::AddEndingSeparatorIfNone(g_sArchiveManagerResourceRootDirectory);
    _GrabDefaultArchive()._SetArchiveId(g_DefaultArchiveId, false);
    // The command line pointer may be null; then there are simply no aliases.
    ConfigureArchiveAliases(*qCTSingleton<qCCommandLine>::_GrabPointer());
}

// Only records the ids, as the archives may not exist yet; _LinkAliases looks them up after the
// scan. Starting from an empty list lets a second call replace the aliases instead of doubling
// them.
void qCArchiveManager::ConfigureArchiveAliases(qCCommandLine const* a_pCommandLine)
{
    m_vAliases.Clear();
    if (!a_pCommandLine)
        return;
    qCTStr<char> const sSwitch = "-override@"_qs;
    for (unsigned int u = 0; u < a_pCommandLine->GetCount(); ++u)
    {
        qCTStr<char> const sArgument((*a_pCommandLine)[u]);
        if (!_qStartsWith(sArgument, sSwitch))
            continue;
        qCTStr<char> const sRest = sArgument + sSwitch.GetLength();
        // "-override@New@Base" leaves "New@Base" with uAt = 3, so New overrides Base. Both ids
        // must be there: "New@" has uAt + 1 = 4, its full length, and is skipped, as is "@Base"
        // with uAt = 0.
        unsigned int const uAt = sRest.FindFirstIndex('@');
        if (uAt == 0xFFFFFFFFu || uAt == 0 || uAt + 1 >= sRest.GetLength())
            continue;
        _qSEngineArchiveAlias& rAlias = m_vAliases.Add();
        rAlias.m_sOverridingId = qCTStr<char>(sRest.m_sz, uAt);
        rAlias.m_sOverriddenId = sRest + (uAt + 1);
    }
}

bool qCArchiveManager::ScanArchives(qCTStr<char> const& a_rsConfigPath)
{
    qCCommandLine const* const pCommandLine = *qCTSingleton<qCCommandLine>::_GrabPointer();
    qCConfigFile oConfig;
    oConfig.Open(a_rsConfigPath);
    // A value that does not read as a number keeps the default.
    bool bUseCache = true;
    if (bool b; oConfig.ReadBool("Debug", "UseRscCache", b))
        bUseCache = b;
    // A switch beats the config value, and "-usecache" beats "-usenocache" when both are given.
    if (_qHasSwitch(pCommandLine, "-usecache"_qs))
        bUseCache = true;
    else if (_qHasSwitch(pCommandLine, "-usenocache"_qs))
        bUseCache = false;
    if (bUseCache)
    {
        // The cooking settings below are not read in this mode. If the cache file turns out to be
        // missing, the scan goes on with the modes left by Init, which means folders without
        // cooked entries.
        m_bUseResourceCache = true;
        return _ScanArchives(g_sArchiveManagerResourceRootDirectory, false);
    }
    bool bLoadCooking = true;
    if (bool b; oConfig.ReadBool("Resource", "LoadCooking", b))
        bLoadCooking = b;
    if (_qHasSwitch(pCommandLine, "-UseCookEntries"_qs))
        m_bUseCookedEntries = true;
    else if (_qHasSwitch(pCommandLine, "-UseNoCookEntries"_qs))
        m_bUseCookedEntries = false;
    else
        m_bUseCookedEntries = bLoadCooking;
    // With the switch the folders of the root are not listed, and entries can come only from the
    // cooking folder.
    m_bLoadNotCooked = !_qHasSwitch(pCommandLine, "-DoNotLoadNotCooked"_qs);
    return _ScanArchives(g_sArchiveManagerResourceRootDirectory, false);
}

// Answers true when the cache was read, a folder became an archive or a cooked entry was added. An
// empty root, as ShutDown leaves it, fails at once.
bool qCArchiveManager::_ScanArchives(qCTStr<char> const& a_rsRoot, bool a_bIncludeNow)
{
    if (a_rsRoot.GetLength() == 0 || !qDirectoryExists(a_rsRoot))
        return false;
    if (m_bUseResourceCache)
    {
        // Reading the file is enough for success, even if not one of its records could be used.
        if (_ReadResourceCache(a_rsRoot))
            return true;
        // Without its cache file the tree is still there: list the folders.
        m_bUseResourceCache = false;
    }
    bool bAny = false;
    if (m_bLoadNotCooked)
    {
        qCDirectoryContent vFolders;
        qGetDirectorySubDirectories(a_rsRoot, vFolders, qFilePath::All, true);
        for (qSDirectoryContentEntry const& rFolder : vFolders)
            if (_SetUpFolderArchive(rFolder.m_sName, rFolder.m_sFullPath, a_bIncludeNow))
                bAny = true;
    }
    // Runs after the folders, so that source files already have their entries and cooked files
    // only add what is not found. Its lookups also list each lazy archive that has cooked files to
    // compare.
    if (m_bUseCookedEntries && ImportEntriesFromCookingDir())
        bAny = true;
    // Has to follow the sources above, because an alias can only be linked to archives that exist.
    _LinkAliases();
    return bAny;
}

qCArchive* qCArchiveManager::_SetUpFolderArchive(qCTStr<char> const& a_rsFolderName,
                                                 qCTStr<char> const& a_rsFolderPath, bool a_bIncludeNow)
{
    if (_qStartsWith(a_rsFolderName, c_sCookingFolderPrefix))
        return nullptr;
    // "@World" gives the id "World" with the flag set, "World" the same id without it; of the two,
    // the first one listed becomes the archive.
    bool const bAt = a_rsFolderName.GetLength() != 0 && a_rsFolderName[0] == '@';
    qCTStr<char> const sId = bAt ? a_rsFolderName + 1u : qCTStr<char>(a_rsFolderName);
    if (sId.GetLength() == 0 || !qIsSafeResourceArchiveId(sId))
        return nullptr;
    // Ids ignore case: of two folders that differ only in case, the first listed holds.
    qCArchive* pArchive = FindArchive(sId, false);
    // An archive without recorded folders has not been loaded from a folder yet, so it is filled
    // rather than refused.
    if (pArchive && pArchive->m_vIncludedFolders.GetLength() != 0)
        return nullptr;
    if (!pArchive)
        pArchive = &_CreateArchive(sId, bAt);
    // Joined without a separator, so a_rsFolderPath has to end with one.
    qCTString<char> const sIni(a_rsFolderPath, "Archive.ini");
    qCConfigFile oIni;
    // These defaults hold without an "Archive.ini" or when a key is missing: updates are watched
    // and the files are listed on first use.
    bool bWatch = true;
    bool bLazy = true;
    bool const bIni = oIni.Open(sIni);
    if (bIni)
    {
        if (bool b; oIni.ReadBool("Updates", "WatchUpdates", b))
            bWatch = b;
        if (bool b; oIni.ReadBool("Updates", "LoadOnDemand", b))
            bLazy = b;
    }
    // Comes before the inclusions, because it decides whether they are listed at once or only
    // recorded, and because the folder loaded first keeps its entry when names clash.
    pArchive->LoadFromDirectory(a_rsFolderPath, a_bIncludeNow, bWatch, bLazy);
    if (bIni)
        pArchive->ApplyCommonInclusions(oIni, g_sArchiveManagerResourceRootDirectory);
    return pArchive;
}

void qCArchiveManager::_LinkAliases()
{
    for (_qSEngineArchiveAlias& rAlias : m_vAliases)
    {
        // Overrides are not followed here: the link belongs to the named archive, not to the one
        // already standing in for it.
        rAlias.m_pOverriding = FindArchive(rAlias.m_sOverridingId, false);
        rAlias.m_pOverridden = FindArchive(rAlias.m_sOverriddenId, false);
        // An archive never overrides itself: the link would loop.
        if (!rAlias.m_pOverriding || !rAlias.m_pOverridden || rAlias.m_pOverriding == rAlias.m_pOverridden)
            continue;
        // For New over Base, New.m_pNext is Base and Base.m_pOverriddenBy is New. If several
        // aliases override the same archive, the last one sets m_pOverriddenBy.
        rAlias.m_pOverriding->m_pNext = rAlias.m_pOverridden;
        rAlias.m_pOverridden->m_pOverriddenBy = rAlias.m_pOverriding;
    }
}

bool qCArchiveManager::_ReadResourceCache(qCTStr<char> const& a_rsRoot)
{
    qCTString<char> const sPath(a_rsRoot, c_sResourceCacheFile.m_sz);
    qCTString<char> sText;
    if (!qFile::GetFileExists(sPath) || !qGetTextFileContent(sPath, sText))
        return false;
    _ParseResourceCache(sText, a_rsRoot);
    return true;
}

// Reads records of three lines: archive id, stream id and cooked path below "_Cooking/". A refused
// record is skipped and the rest still read; only the first failure is kept, with the 1-based
// number of its record's first line, so 4 for the second record. Returns the number of entries
// added.
unsigned int qCArchiveManager::_ParseResourceCache(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsRoot)
{
    m_uCacheFailureLine = 0;
    m_szCacheFailure = nullptr;
    unsigned int uTaken = 0;
    unsigned int uPosition = 0;
    unsigned int uLine = 1;
    // The step sits in the loop header so that each continue below still moves the line number on.
    for (;; uLine += 3)
    {
        qCTStr<char> asLines[3];
        if (!_qNextLine(a_rsText, uPosition, asLines[0]))
            break;
        // A partial last record is left: only whole records describe entries.
        if (!_qNextLine(a_rsText, uPosition, asLines[1]) || !_qNextLine(a_rsText, uPosition, asLines[2]))
        {
            if (!m_szCacheFailure)
                m_uCacheFailureLine = uLine, m_szCacheFailure = "partial record at the end";
            break;
        }
        char const* szRefused = nullptr;
        if (asLines[0].GetLength() > c_uMaxCacheLine || asLines[1].GetLength() > c_uMaxCacheLine
            || asLines[2].GetLength() > c_uMaxCacheLine)
            szRefused = "line over 1024 characters";
        qCTString<char> sStream(asLines[1]);
        qCTString<char> sCooked(asLines[2]);
        // Separators are unified before the checks, so these see the same text that is later
        // stored.
        sStream.Replace('\\', '/');
        sCooked.Replace('\\', '/');
        qCTStr<char> const sArchiveId = asLines[0];
        if (!szRefused && sArchiveId.GetLength() == 0)
            szRefused = "empty archive id";
        if (!szRefused && !qIsSafeResourcePath(sArchiveId, sStream))
            szRefused = "unsafe archive or stream id";
        // The cooked path is joined to root + "_Cooking/": it must stay below.
        if (!szRefused && (sCooked.GetLength() == 0 || !qIsSafeResourceStreamId(sCooked)))
            szRefused = "unsafe cooked path";
        if (szRefused)
        {
            if (!m_szCacheFailure)
                m_uCacheFailureLine = uLine, m_szCacheFailure = szRefused;
            continue;
        }
        // Overrides are not followed, so an entry lands in the archive its record names.
        qCArchive* pArchive = FindArchive(sArchiveId, false);
        if (!pArchive)
        {
            // The cooked path begins with the archive's folder, so
            // "@World/Maps/Rock.tex.[RSCTYPE].gen" shows that the folder is "@World". The check
            // above has made sure there is a first character.
            bool const bAt = sCooked[0] == '@';
            pArchive = &_CreateArchive(sArchiveId, bAt);
            qCTStr<char> const asParts[4] = {a_rsRoot, bAt ? "@"_qs : ""_qs, sArchiveId, "/"_qs};
            qCTString<char> sDirectory;
            sDirectory.Set(asParts, 4);
            pArchive->_SetMainDirectory(sDirectory);
            // Recorded directly, because IncludeFromDirectory would list the folder from the disk,
            // which the cache is there to spare.
            pArchive->m_vIncludedFolders.AddParam(sDirectory);
            pArchive->m_bListed = true;
        }
        // Of several records for one stream the first holds; later ones are neither a failure nor
        // counted.
        if (pArchive->FindEntry(sStream))
            continue;
        qCArchiveEntry& rEntry = pArchive->AddEntry(""_qs, sStream);
        qCTStr<char> const asTemplate[3] = {a_rsRoot, "_Cooking/"_qs, sCooked};
        rEntry.m_sCookedTemplate.Set(asTemplate, 3);
        ++uTaken;
    }
    return uTaken;
}

// Creates entries for cooked files whose source is not listed. Answers true only if an entry was
// added; a new archive alone does not count, and without a cooking folder there is nothing to do.
bool qCArchiveManager::ImportEntriesFromCookingDir()
{
    qCTString<char> const& rsRoot = g_sArchiveManagerResourceRootDirectory;
    qCTString<char> const sCookingRoot(rsRoot, "_Cooking/");
    qCDirectoryContent vFolders;
    if (!qGetDirectorySubDirectories(sCookingRoot, vFolders, qFilePath::All, true))
        return false;
    bool bAdded = false;
    for (qSDirectoryContentEntry const& rFolder : vFolders)
    {
        bool const bAt = rFolder.m_sName.GetLength() != 0 && rFolder.m_sName[0] == '@';
        qCTStr<char> const sId = bAt ? rFolder.m_sName + 1u : qCTStr<char>(rFolder.m_sName);
        if (sId.GetLength() == 0 || !qIsSafeResourceArchiveId(sId))
            continue;
        qCArchive* pArchive = FindArchive(sId, false);
        if (!pArchive)
        {
            pArchive = &_CreateArchive(sId, bAt);
            // The main directory is the source folder of the same name below the root, not the
            // cooking folder, even if it is absent. It is not recorded as included, so
            // _SetUpFolderArchive can still load it.
            qCTString<char> sDirectory(rsRoot, rFolder.m_sName.m_sz);
            sDirectory._AddChar('/');
            pArchive->_SetMainDirectory(sDirectory);
        }
        qCDirectoryContent vFiles;
        qGetDirectoryFilesRecursive(rFolder.m_sFullPath, vFiles, qFilePath::All, true);
        unsigned int const uFolderLength = rFolder.m_sFullPath.GetLength();
        for (qSDirectoryContentEntry const& rFile : vFiles)
        {
            // What follows the folder is the cooked name, such as
            // "Maps/Town!House.tex.Texture.gen", which the next step turns into the stream id
            // "Maps/Town/House.tex".
            qCTString<char> sName(rFile.m_sFullPath + uFolderLength);
            qCArchive::_ComputeBaseFileName(sName);
            // "!.." in a cooked name would climb once turned into "/..".
            if (sName.GetLength() == 0 || !qIsSafeResourceStreamId(sName) || pArchive->FindEntry(sName))
                continue;
            sName.Replace(',', '/');
            // Checked again because the commas have just become separators: "a,..,b" passes as one
            // segment but is now "a/../b".
            if (!qIsSafeResourceStreamId(sName))
                continue;
            pArchive->AddEntry(""_qs, sName);
            bAdded = true;
        }
    }
    return bAdded;
}

void qCArchiveManager::ComputeResourceRootDirectory(qCTStr<char> const& a_rsName, qCTString<char>& a_rsOut)
{
    // An absolute folder (a "-ord=" value, a test's folder) names the root itself.
    if (qFilePath::IsAbsolute(a_rsName))
    {
        a_rsOut = a_rsName;
        qFilePath::AddEndingSeparatorIfNone(a_rsOut);
        qFilePath::SimplifyPath(a_rsOut, false);
        return;
    }
    // Tries five places in turn and keeps the first that exists. Only the second starts from the
    // current directory, the others from the executable's; the last three climb two, three and
    // four levels. If none exists, the last candidate remains, so the result does not prove that
    // the folder is there.
    qCTString<char> sExecutable;
    qPlatform::GetExecutableDirectory(sExecutable);
    qCTString<char> sCurrent;
    qPlatform::GetCurrentDirectory(sCurrent);
    qCTStr<char> const asClimbs[5] = {""_qs, ""_qs, "../../"_qs, "../../../"_qs, "../../../../"_qs};
    for (unsigned int u = 0; u < 5; ++u)
    {
        qCTStr<char> const asParts[3] = {u == 1 ? qCTStr<char>(sCurrent) : qCTStr<char>(sExecutable), asClimbs[u],
                                         a_rsName};
        a_rsOut.Set(asParts, 3);
        if (qDirectoryExists(a_rsOut))
            break;
    }
    qFilePath::AddEndingSeparatorIfNone(a_rsOut);
    qFilePath::SimplifyPath(a_rsOut, false);
}

void qCArchiveManager::GetResourceCacheFileName(qCTString<char>& a_rsOut) const
{
    a_rsOut._Assign(g_sArchiveManagerResourceRootDirectory, "UsedRscCache.ot"_qs);
}

void qCArchiveManager::GetCookingPlatformsFileName(qCTString<char>& a_rsOut) const
{
    a_rsOut._Assign(g_sArchiveManagerResourceRootDirectory, "qCookingPlatforms.ini"_qs);
}

qCArchive* qCArchiveManager::FindArchive(qCTStr<char> const& a_rsId, bool a_bFollowOverride)
{
    // The default archive is not in m_lArchives, so it is answered first; its id has to match
    // exactly, while the others ignore case.
    if (a_rsId.Equals(g_DefaultArchiveId))
        return &_GrabDefaultArchive();
    for (auto it = m_lArchives.GetFirst(); !it.IsEnd(); it.Next())
    {
        qCTString<char> const& rsId = it->GetArchiveId();
        if (rsId.GetLength() != a_rsId.GetLength() || strncasecmp(rsId.m_sz, a_rsId.m_sz, rsId.GetLength()) != 0)
            continue;
        qCArchive* pArchive = &*it;
        // Bounded: aliases naming each other in a ring must not hold the lookup.
        for (unsigned int uSteps = m_lArchives.GetLength(); a_bFollowOverride && pArchive->m_pOverriddenBy && uSteps;
             --uSteps)
            pArchive = pArchive->m_pOverriddenBy;
        // With Base overridden by Mid and Mid by New, asking for Base ends at New. With two
        // archives overriding each other, the two steps allowed lead back to the one asked for.
        return pArchive;
    }
    return nullptr;
}

qCArchiveEntry* qCArchiveManager::FindArchiveEntry(qCResourceRef const& a_rRef)
{
    // Overrides are followed, so a reference to an overridden archive is looked up in the one that
    // replaces it. An unknown archive and an unknown stream both give null.
    qCArchive* const pArchive = FindArchive(a_rRef.m_sArchiveId, true);
    return pArchive ? pArchive->FindEntry(a_rRef.m_sStreamId) : nullptr;
}

qCArchiveEntry* qCArchiveManager::FindArchiveEntryFromFilePath(qCTStr<char> const& a_rsPath)
{
    for (auto it = m_lArchives.GetFirst(); !it.IsEnd(); it.Next())
    {
        // Lists lazy archives on the way, so a search without a match lists all of them.
        qCTFreeList<qCArchiveEntry>& rlEntries = it->GetResourcesList();
        for (auto itEntry = rlEntries.GetFirst(); !itEntry.IsEnd(); itEntry.Next())
        {
            qCTString<char> const& rsSource = itEntry->m_sSourcePath;
            // The path is compared as given, apart from case; separators are not unified. An empty
            // path equals that of the first entry without a source.
            if (rsSource.GetLength() == a_rsPath.GetLength()
                && strncasecmp(rsSource.m_sz, a_rsPath.m_sz, rsSource.GetLength()) == 0)
                return &*itEntry;
        }
    }
    return nullptr;
}

qCArchiveEntry* qCArchiveManager::FindArchiveEntryFromFileName(qCTStr<char> const& a_rsName)
{
    for (auto it = m_lArchives.GetFirst(); !it.IsEnd(); it.Next())
    {
        qCTFreeList<qCArchiveEntry>& rlEntries = it->GetResourcesList();
        // Compares the end of the name without asking for a separator: "House.tex" also finds
        // "Maps/BigHouse.tex". The first match in list order is returned.
        for (auto itEntry = rlEntries.GetFirst(); !itEntry.IsEnd(); itEntry.Next())
            if (itEntry->GetName().EndsWithInsensitive(a_rsName))
                return &*itEntry;
    }
    return nullptr;
}

// Does not check whether the id is taken; callers ask FindArchive first, as a lookup only reaches
// the first archive with an id.
qCArchive& qCArchiveManager::_CreateArchive(qCTStr<char> const& a_rsId, bool a_bAtFlag)
{
    qCArchive& rArchive = m_lArchives.Add();
    rArchive._SetArchiveId(a_rsId, a_bAtFlag);
    return rArchive;
}

// Clears each pointer to the archive before it is removed, since lookups and links would otherwise
// follow them into freed memory. The aliases keep their ids, so _LinkAliases can resolve them
// again.
void qCArchiveManager::_DestroyArchive(qCArchive& a_roArchive)
{
    for (auto it = m_lArchives.GetFirst(); !it.IsEnd(); it.Next())
    {
        if (it->m_pNext == &a_roArchive)
            it->m_pNext = nullptr;
        if (it->m_pOverriddenBy == &a_roArchive)
            it->m_pOverriddenBy = nullptr;
    }
    for (_qSEngineArchiveAlias& rAlias : m_vAliases)
    {
        if (rAlias.m_pOverriding == &a_roArchive)
            rAlias.m_pOverriding = nullptr;
        if (rAlias.m_pOverridden == &a_roArchive)
            rAlias.m_pOverridden = nullptr;
    }
    m_lArchives.Remove(a_roArchive);
}

qCArchive& qCArchiveManager::_GrabDefaultArchive()
{
    // Built on first use, so it does not depend on the order in which globals are set up.
    static qCArchive s_oDefault;
    return s_oDefault;
}

void qCArchiveManager::ShutDown()
{
    // The default archive lives until the program ends and is not in the list, so its entries are
    // released separately.
    _GrabDefaultArchive().Destroy();
    g_sArchiveManagerResourceRootDirectory.Clear();
    // Done before the archives are freed, so no alias is left pointing at one; the ids stay until
    // the aliases are next configured.
    for (_qSEngineArchiveAlias& rAlias : m_vAliases)
        rAlias.m_pOverriding = rAlias.m_pOverridden = nullptr;
    m_lArchives.Clear();
}
