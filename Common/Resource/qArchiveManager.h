// The owner of every archive: it knows the resource root, scans the tree once
// at engine start (folders, "Archive.ini", cooked files, or the used-resource
// cache alone), links the "-override@" aliases and answers lookups by archive
// id, reference, source path and file name. Main thread only.
#pragma once

#include "Common/Kernel/qSingleton.h"
#include "Common/Resource/qArchive.h"

class qCCommandLine;

// One "-override@A@B": archive A overrides archive B.
struct _qSEngineArchiveAlias
{
    qCTString<char> m_sOverridingId;
    qCTString<char> m_sOverriddenId;
    qCArchive* m_pOverriding = nullptr;
    qCArchive* m_pOverridden = nullptr;
};

// The root, ending with '/'; empty until Init.
extern qCTString<char> g_sArchiveManagerResourceRootDirectory;

class qCArchiveManager : public qCTSingleton<qCArchiveManager>
{
public:
    qCArchiveManager() : qCTSingleton<qCArchiveManager>(this) {}
    ~qCArchiveManager() = default;     // the archives go with their list; ShutDown is the engine's

    // Clears the flags, sets load not cooked, stores the root (a final '/'
    // added), names the default archive and reads the aliases.
    void Init(qCTStr<char> const& a_rsRoot);
    void ConfigureArchiveAliases(qCCommandLine const* a_pCommandLine);
    // Mode from the settings file and the command line, then the scan.
    bool ScanArchives(qCTStr<char> const& a_rsConfigPath);
    bool _ScanArchives(qCTStr<char> const& a_rsRoot, bool a_bIncludeNow);
    bool ImportEntriesFromCookingDir();
    // Reads the used-resource cache; false when it cannot be opened.
    bool _ReadResourceCache(qCTStr<char> const& a_rsRoot);
    // The parse of the cache text: whole three-line records; a line over
    // 1024 characters, an unsafe id or cooked path refuses its record.
    // Answers the records taken; the first failure is kept for tests.
    unsigned int _ParseResourceCache(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsRoot);
    static void ComputeResourceRootDirectory(qCTStr<char> const& a_rsName, qCTString<char>& a_rsOut);

    qCTString<char> const& GetRootDirectory() const { return g_sArchiveManagerResourceRootDirectory; }
    void GetResourceCacheFileName(qCTString<char>& a_rsOut) const;        // root + "UsedRscCache.ot"
    void GetCookingPlatformsFileName(qCTString<char>& a_rsOut) const;     // root + "qCookingPlatforms.ini"

    // ">DEFARCHIVE" gives the default archive; others ignore case, newest first.
    qCArchive* FindArchive(qCTStr<char> const& a_rsId, bool a_bFollowOverride);
    qCArchiveEntry* FindArchiveEntry(qCResourceRef const& a_rRef);
    qCArchiveEntry* FindArchiveEntryFromFilePath(qCTStr<char> const& a_rsPath);
    qCArchiveEntry* FindArchiveEntryFromFileName(qCTStr<char> const& a_rsName);
    unsigned int GetArchivesCount() const { return m_lArchives.GetLength(); }
    qCTFreeList<qCArchive>& GetArchivesList() { return m_lArchives; }
    qCArchive& _CreateArchive(qCTStr<char> const& a_rsId, bool a_bAtFlag);
    void _DestroyArchive(qCArchive& a_roArchive);
    static qCArchive& _GrabDefaultArchive();

    void ShutDown();
    bool IsReadOnly() const { return false; }
    bool RefreshResourceListFromDisk(bool) { return false; }
    void PostGameUpdate() {}
    bool UsesResourceCache() const { return m_bUseResourceCache; }

    qCTFreeList<qCArchive> m_lArchives;     // newest first
    qCTVector<_qSEngineArchiveAlias> m_vAliases;
    bool m_bUseCookedEntries = false;
    bool m_bUseResourceCache = false;
    bool m_bLoadNotCooked = false;

    // Why the last cache parse refused a record: its first line number and the rule.
    unsigned int m_uCacheFailureLine = 0;
    char const* m_szCacheFailure = nullptr;

private:
    void _LinkAliases();
    qCArchive* _SetUpFolderArchive(qCTStr<char> const& a_rsFolderName, qCTStr<char> const& a_rsFolderPath,
                                   bool a_bIncludeNow);
};

extern qCArchiveManager g_oArchiveManager;
