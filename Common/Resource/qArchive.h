// One archive of the resource tree: a folder (with its inclusions) whose files
// are entries named by their path inside the folder, found by the 32-bit hash
// of the lower-cased name and confirmed by the name itself. Entries also come
// from cooked files and from the used-resource cache. An archive never reads
// outside the resource root: names from data pass the safe-path rule first.
#pragma once

#include "Common/Containers/qFreeList.h"
#include "Common/Containers/qSortedVector.h"
#include "Common/Kernel/qHash.h"
#include "Common/Serialization/qSerializable.h"

class qCArchive;
class qCConfigFile;
class qCResourceRef;

class qCArchiveEntry
{
public:
    qCArchive* m_pArchive = nullptr;
    qCTString<char> m_sSourcePath;          // empty for entries known only from cooked data or the cache
    qCHashId m_oName;                       // the stream id, hashed lower-cased
    qCTString<char> m_sCookedTemplate;      // full cooked path with "[RSCTYPE]", or empty

    qCTString<char> const& GetName() const { return m_oName.m_sName; }
    qCTStr<char> GetArchiveId() const;      // empty without an archive
    // The template with "[RSCTYPE]" replaced when it holds the variant, else
    // the computed cooked name.
    void BuildCookedFileName(qIMetaClass const& a_roClass, qCTStr<char> const& a_rsVariant,
                             qCTStr<char> const& a_rsCookingFolder, qCTString<char>& a_rsOut) const;
    // The template with "[RSCTYPE]" replaced; empty without a template.
    void BuildCookedFileNameUsingCache(qIMetaClass const& a_roClass, qCTString<char>& a_rsOut) const;
    bool GetSourceFileExists() const;
};

// The shared empty entry of every resource that has none.
extern qCArchiveEntry g_oDynamicEntry;

class qCArchive : public qISerializable
{
    qDECLARE_CLASS(qCArchive, qISerializable, 5904)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    qCArchive() = default;
    qCArchive(qCArchive const&) : qCArchive() {}     // a copy is an empty archive
    ~qCArchive() override { Destroy(); }

    bool Serialize(qISerializer&) override { return true; }

    // Listing.
    void LoadFromDirectory(qCTStr<char> const& a_rsDirectory, bool a_bIncludeNow, bool a_bWatchUpdates,
                           bool a_bLoadOnDemand);
    // Records the folder (once); unless lazy, adds an entry for each file below it
    // not yet known. Directory links are never followed.
    void IncludeFromDirectory(qCTStr<char> const& a_rsDirectory, bool a_bUnused);
    void _LazyLoad();
    // "Include{n}" of section "Include", n = 0, 1, ... to the first missing key;
    // folders outside the root are skipped.
    void ApplyCommonInclusions(qCConfigFile const& a_roConfig, qCTStr<char> const& a_rsRoot);

    // Entries. FindEntry lists a lazy archive first; '\\' is read as '/'.
    qCArchiveEntry* FindEntry(qCTStr<char> const& a_rsName);
    // Front of the entries; in the index after entries of the same hash.
    qCArchiveEntry& AddEntry(qCTStr<char> const& a_rsSourcePath, qCTStr<char> const& a_rsName);
    // The first entry whose name holds the text at its start or after a separator.
    qCArchiveEntry* FindEntryFromFileName(qCTStr<char> const& a_rsName, bool a_bMustExist);
    qCArchiveEntry* _FindEntryWithoutIndex(qCTStr<char> const& a_rsName);
    qCTFreeList<qCArchiveEntry>& GetResourcesList();
    qCTFreeList<qCArchiveEntry>& GrabResourcesList() { return GetResourcesList(); }

    void _SetMainDirectory(qCTStr<char> const& a_rsDirectory);
    void _SetArchiveId(qCTStr<char> const& a_rsId, bool a_bAtFlag);
    qCTString<char> const& GetArchiveId() const { return m_sId; }
    qCTString<char> const& GetMainDirectory() const { return m_sMainDirectory; }
    qCTString<char> const& GetFolderName() const { return m_sFolderName; }
    bool IsVisibleForUser() const;
    static bool IsVisibleForUser(qCTStr<char> const& a_rsId);
    static bool IsVisibleForUser(qCResourceRef const& a_rRef);

    // Cooked names: root + folder + "/" + archive folder + first segment + "/"
    // + the rest with '/' as '!', '#' as '_'; then "." + type + variant.
    void _ComputeCookedBaseFileName(qCArchiveEntry const& a_roEntry, qCTStr<char> const& a_rsVariant,
                                    qCTStr<char> const& a_rsCookingFolder, qCTString<char>& a_rsOut) const;
    void _ComputeCookedBaseFileName(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsVariant,
                                    qCTStr<char> const& a_rsCookingFolder, qCTString<char>& a_rsOut) const;
    static void AddResourceTypeCookName(qIMetaClass const& a_roClass, qCTStr<char> const& a_rsVariant,
                                        qCTString<char>& a_rsOut);
    // A cooked file's name back to the stream id: ".gen" and the type dropped,
    // '!' as '/'. False when it does not end with ".gen".
    static bool _ComputeBaseFileName(qCTString<char>& a_rsName);

    bool GetWatcherHasAnyChange() const { return false; }
    bool _ApplyModifDateFromFilesAndDependencies() { return false; }
    void Destroy();                         // every entry

    bool m_bLazyPending = false;
    bool m_bWatchUpdates = false;
    bool m_bListed = false;
    bool m_bAtFlag = true;
    qCTFreeList<qCArchiveEntry> m_lEntries;              // newest first
    qCTIndexVector<unsigned int, qCArchiveEntry*> m_ivIndex;   // by name hash, equal hashes in adding order
    qCTString<char> m_sId;
    qCArchive* m_pNext = nullptr;           // lookups continue here (override link)
    qCArchive* m_pOverriddenBy = nullptr;
    qCTVector<qCTString<char>> m_vIncludedFolders;
    qCTString<char> m_sMainDirectory;
    qCTString<char> m_sFolderName;
    qCTString<char> m_sCookingDirectory;

private:
    // Adds an entry per listed file not known yet, sorting the index once.
    void _AddListedFiles(qCTStr<char> const& a_rsDirectory);
    qCArchiveEntry* _FindInIndex(qCTStr<char> const& a_rsLowerName, unsigned int a_uHash) const;
};
