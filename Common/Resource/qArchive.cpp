// Archives: listing folders into entries, the hash index with its name check,
// inclusions, and cooked file names in both directions.
#include "Common/Resource/qArchive.h"

#include <algorithm>
#include <strings.h>

#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceRef.h"

// Turns folders of files into named entries and finds them again by hash. Listing appends an entry
// per file, sorts m_ivIndex once and drops names already known; a lazy archive only records its
// folders until FindEntry or GetResourcesList needs the entries. The index holds plain pointers
// into m_lEntries, so both have to change together, and lookups rely on it being sorted by the
// lower-cased name hash. Cooked paths come from an entry's template or are computed from its name,
// which needs the main directory to be set first.
qIMPLEMENT_CLASS(qCArchive);

// It has neither archive nor template, so both cooked-name builders leave their output empty for
// it. As it is shared, a value written here would show up wherever it stands in for an entry.
qCArchiveEntry g_oDynamicEntry;

namespace
{
using tIndexPair = qSTIndexVectorPair<unsigned int, qCArchiveEntry*>;

// Names are compared as the index hashes them: only A-Z ignore case.
bool _qEqualsInsensitive(qCTStr<char> const& a_rs1, qCTStr<char> const& a_rs2)
{
    // The lengths are compared first because strncasecmp stops after the length of a_rs1: without
    // that test "rock" would equal "rock.tex".
    return a_rs1.GetLength() == a_rs2.GetLength() && strncasecmp(a_rs1.m_sz, a_rs2.m_sz, a_rs1.GetLength()) == 0;
}

qCTStr<char> const c_sTypePlaceholder = "[RSCTYPE]"_qs;

// The class name without its two-letter prefix ("qCTexture" gives "Texture").
qCTStr<char> _qTypeName(qIMetaClass const& a_roClass)
{
    return a_roClass.GetName() + 2u;
}
} // namespace

// Entries.

qCTStr<char> qCArchiveEntry::GetArchiveId() const
{
    return m_pArchive ? qCTStr<char>(m_pArchive->GetArchiveId()) : qCTStr<char>();
}

// Prefers the path recorded in the template, which belongs to one variant; a request for another
// variant is computed from the entry's name. With a template ending in "Rock.tex.[RSCTYPE].gen",
// the variant ".gen" and qCTexture, the result ends in "Rock.tex.Texture.gen". a_rsCookingFolder
// matters only to the computed path.
void qCArchiveEntry::BuildCookedFileName(qIMetaClass const& a_roClass, qCTStr<char> const& a_rsVariant,
                                         qCTStr<char> const& a_rsCookingFolder, qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    if (m_sCookedTemplate.GetLength() == 0 || m_sCookedTemplate.FindFirstIndex(a_rsVariant) == 0xFFFFFFFFu)
    {
        // The computed name needs the archive's folder, so an entry without an archive leaves
        // a_rsOut empty.
        if (!m_pArchive)
            return;
        m_pArchive->_ComputeCookedBaseFileName(*this, a_rsVariant, a_rsCookingFolder, a_rsOut);
        qCArchive::AddResourceTypeCookName(a_roClass, a_rsVariant, a_rsOut);
        return;
    }
    m_sCookedTemplate.Str().Replace(c_sTypePlaceholder, _qTypeName(a_roClass), a_rsOut);
}

// Computes nothing when the template is missing, so an empty result tells the caller that no
// cooked path was recorded.
void qCArchiveEntry::BuildCookedFileNameUsingCache(qIMetaClass const& a_roClass, qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    if (m_sCookedTemplate.GetLength() != 0)
        m_sCookedTemplate.Str().Replace(c_sTypePlaceholder, _qTypeName(a_roClass), a_rsOut);
}

bool qCArchiveEntry::GetSourceFileExists() const
{
    // An entry without a source path answers false before the disk is asked.
    return m_sSourcePath.GetLength() != 0 && qFile::GetFileExists(m_sSourcePath);
}

// Listing.

void qCArchive::LoadFromDirectory(qCTStr<char> const& a_rsDirectory, bool, bool a_bWatchUpdates, bool a_bLoadOnDemand)
{
    _SetMainDirectory(a_rsDirectory);
    // The flags have to be set before IncludeFromDirectory, which reads m_bLazyPending to choose
    // between listing now and only recording the folder.
    m_bLazyPending = a_bLoadOnDemand;
    m_bListed = !a_bLoadOnDemand;
    m_bWatchUpdates = a_bWatchUpdates;
    IncludeFromDirectory(m_sMainDirectory, false);
}

void qCArchive::IncludeFromDirectory(qCTStr<char> const& a_rsDirectory, bool)
{
    // The comparison is exact, so the same folder written in another case is recorded again; its
    // files then meet the duplicate check in _AddListedFiles.
    for (qCTString<char> const& rs : m_vIncludedFolders)
        if (rs.Equals(a_rsDirectory))
            return;
    m_vIncludedFolders.AddParam(a_rsDirectory);
    if (!m_bLazyPending)
        _AddListedFiles(a_rsDirectory);
}

void qCArchive::_LazyLoad()
{
    // Cleared first, so a lookup from here on does not start the listing again. Folders are listed
    // in the order they were recorded, which lets a file of the main directory win over one of the
    // same name from an inclusion.
    m_bLazyPending = false;
    m_bListed = true;
    for (unsigned int u = 0; u < m_vIncludedFolders.GetLength(); ++u)
    {
        qCTString<char> const sFolder(m_vIncludedFolders[u]);   // the vector does not move while listing, but be plain
        _AddListedFiles(sFolder);
    }
}

// Names are cut from the full path: with the folder "/data/World/" (12 characters),
// "/data/World/Maps/Rock.tex" becomes "Maps/Rock.tex". The folder needs its ending separator, or
// the names would begin with '/'. No lookup may run until the end of this method, as the index is
// unsorted meanwhile.
void qCArchive::_AddListedFiles(qCTStr<char> const& a_rsDirectory)
{
    struct qSListing
    {
        qCArchive* m_pArchive;
        unsigned int m_uDirectoryLength;
    } oListing{this, a_rsDirectory.GetLength()};
    // The listing reads entry types without following links: a link to a
    // folder is never walked, so a loop of links cannot hold the scan.
    qVisitDirectoryFilesRecursive(
        a_rsDirectory,
        [](void* a_pContext, qCTStr<char> const& a_rsPath) {
            qSListing& rListing = *static_cast<qSListing*>(a_pContext);
            // The visit answers the resolved folder; its length is the one given.
            qCTStr<char> const sName = a_rsPath + rListing.m_uDirectoryLength;
            if (sName.GetLength() == 0)
                return;
            qCArchive& rArchive = *rListing.m_pArchive;
            qCArchiveEntry& rEntry = rArchive.m_lEntries.Add();
            rEntry.m_pArchive = &rArchive;
            rEntry.m_sSourcePath = a_rsPath;
            rEntry.m_oName.SetName(sName, qCHashId::c_uLowerCase);
            // Appended unsorted; the whole listing is sorted once below.
            tIndexPair& rPair = rArchive.m_ivIndex.qCTVector<tIndexPair, qCBasicAllocator, 0>::Add();
            rPair.m_Key = rEntry.m_oName.m_uId;
            rPair.m_Value = &rEntry;
        },
        &oListing);
    // Counts the whole index, the entries known before as well as those just listed.
    unsigned int const uNew = m_ivIndex.GetLength();
    // One sort for the whole listing. Stable: known entries stay before new
    // ones of the same hash, and new ones keep the listing's order.
    tIndexPair* const pData = m_ivIndex.GetData();
    std::stable_sort(pData, pData + uNew, &tIndexPair::IsLess);
    // A name already known (or listed twice under another case) keeps its
    // first entry; hashes that merely collide stay side by side.
    unsigned int uKept = 0;
    // Compacts in place: uKept never passes u, so no pair is overwritten before it is read. Take
    // three pairs of one hash, A, a and B, where a is A in another case: A takes slot 0, a is
    // removed from m_lEntries, and B is compared with A and takes slot 1.
    for (unsigned int u = 0; u < uNew; ++u)
    {
        bool bDuplicate = false;
        for (unsigned int v = uKept; v > 0 && pData[v - 1].m_Key == pData[u].m_Key; --v)
            if (_qEqualsInsensitive(pData[v - 1].m_Value->GetName(), pData[u].m_Value->GetName()))
            {
                bDuplicate = true;
                break;
            }
        if (bDuplicate)
            m_lEntries.Remove(*pData[u].m_Value);
        else
            pData[uKept++] = pData[u];
    }
    m_ivIndex.SetLength(uKept, false);
}

// Entries of an included folder are named from that folder, not from the archive's own, so all
// folders share one set of names. The numbering must have no gap: with Include0 and Include2, only
// Include0 is read.
void qCArchive::ApplyCommonInclusions(qCConfigFile const& a_roConfig, qCTStr<char> const& a_rsRoot)
{
    qCTString<char> sKey;
    qCTString<char> sValue;
    for (unsigned int n = 0;; ++n)
    {
        sKey.Print("Include%u", n);
        if (!a_roConfig.ReadString("Include", sKey.m_sz, sValue))
            return;
        sValue.Replace('\\', '/');
        qCTString<char> sFolder(a_rsRoot, sValue.m_sz);
        // _AddListedFiles cuts entry names right after the folder's length, so the separator has
        // to be part of the folder.
        qFilePath::AddEndingSeparatorIfNone(sFolder);
        qFilePath::SimplifyPath(sFolder, false);
        // An include names a folder of the tree: one that is absolute, climbs
        // out of the root or leads out of it through a link is skipped.
        bool const bInside = !qFilePath::IsAbsolute(sValue) && sFolder.GetLength() >= a_rsRoot.GetLength()
            && std::equal(a_rsRoot.m_sz, a_rsRoot.m_sz + a_rsRoot.GetLength(), sFolder.m_sz)
            && qIsSafeResourceStreamId(sFolder + a_rsRoot.GetLength());
        // The disk is asked only for a folder whose text passed. a_rsRoot has to end with a
        // separator: "/g/Res" would also be a prefix of "/g/Res2/".
        if (bInside && qDirectoryExists(sFolder) && qPathStaysInside(sFolder, a_rsRoot))
            IncludeFromDirectory(sFolder, false);
    }
}

// Entries.

qCArchiveEntry* qCArchive::_FindInIndex(qCTStr<char> const& a_rsName, unsigned int a_uHash) const
{
    tIndexPair const* const pData = m_ivIndex.GetData();
    tIndexPair const* const pEnd = pData + m_ivIndex.GetLength();
    tIndexPair const oProbe{a_uHash, nullptr};
    // lower_bound lands on the first pair with this hash, and the walk goes on over equal hashes
    // because different names may share one. The hash must be built with c_uLowerCase, like those
    // of the entries.
    for (tIndexPair const* p = std::lower_bound(pData, pEnd, oProbe, &tIndexPair::IsLess);
         p != pEnd && p->m_Key == a_uHash; ++p)
        if (_qEqualsInsensitive(p->m_Value->GetName(), a_rsName))
            return p->m_Value;
    return nullptr;
}

qCArchiveEntry* qCArchive::FindEntry(qCTStr<char> const& a_rsName)
{
    if (m_bLazyPending)
        _LazyLoad();
    // A copy is made only when there is something to replace. "Maps\Rock.tex" and "maps/rock.tex"
    // lead to the same entry.
    if (a_rsName.FindFirstIndex('\\') != 0xFFFFFFFFu)
    {
        qCTString<char> sName(a_rsName);
        sName.Replace('\\', '/');
        return _FindInIndex(sName, qCHashId::BuildId(sName, qCHashId::c_uLowerCase));
    }
    return _FindInIndex(a_rsName, qCHashId::BuildId(a_rsName, qCHashId::c_uLowerCase));
}

// Does not look for an existing name; callers ask FindEntry first, which also lists a lazy archive
// before the new entry joins it.
qCArchiveEntry& qCArchive::AddEntry(qCTStr<char> const& a_rsSourcePath, qCTStr<char> const& a_rsName)
{
    qCArchiveEntry& rEntry = m_lEntries.Add();
    rEntry.m_pArchive = this;
    rEntry.m_sSourcePath = a_rsSourcePath;
    rEntry.m_oName.SetName(a_rsName, qCHashId::c_uLowerCase);
    m_ivIndex.Add(rEntry.m_oName.m_uId) = &rEntry;
    return rEntry;
}

qCArchiveEntry* qCArchive::FindEntryFromFileName(qCTStr<char> const& a_rsName, bool a_bMustExist)
{
    unsigned int const uFind = a_rsName.GetLength();
    for (auto it = GetResourcesList().GetFirst(); !it.IsEnd(); it.Next())
    {
        qCTString<char> const& rsEntryName = it->GetName();
        unsigned int const uLength = rsEntryName.GetLength();
        // Looking for "rock.tex" (8) in "Maps/Rock.tex" (13), u = 5 follows a '/' and 5 + 8 still
        // fits, so it matches. The text need not reach the end of the name: "rock" matches too. An
        // empty text finds nothing.
        for (unsigned int u = 0; uFind != 0 && u + uFind <= uLength; ++u)
        {
            if (u != 0 && rsEntryName[u - 1] != '/' && rsEntryName[u - 1] != '\\')
                continue;
            if (strncasecmp(rsEntryName.m_sz + u, a_rsName.m_sz, uFind) != 0)
                continue;
            if (!a_bMustExist || it->GetSourceFileExists())
                return &*it;
            // Whether the source exists depends on the entry, not on the place of the match, so
            // further places need no look.
            break;
        }
    }
    return nullptr;
}

// Neither lists a lazy archive nor turns '\' into '/': it sees only what m_lEntries holds now.
qCArchiveEntry* qCArchive::_FindEntryWithoutIndex(qCTStr<char> const& a_rsName)
{
    for (auto it = m_lEntries.GetFirst(); !it.IsEnd(); it.Next())
        if (_qEqualsInsensitive(it->GetName(), a_rsName))
            return &*it;
    return nullptr;
}

qCTFreeList<qCArchiveEntry>& qCArchive::GetResourcesList()
{
    if (m_bLazyPending)
        _LazyLoad();
    return m_lEntries;
}

void qCArchive::_SetMainDirectory(qCTStr<char> const& a_rsDirectory)
{
    m_sMainDirectory = a_rsDirectory;
    m_sMainDirectory.Replace('\\', '/');
    m_sFolderName = qFilePath::GetLastDirectory(m_sMainDirectory);
    qCTStr<char> const asParts[3] = {g_sArchiveManagerResourceRootDirectory, "_Cooking/"_qs, m_sFolderName};
    m_sCookingDirectory.Set(asParts, 3);
}

void qCArchive::_SetArchiveId(qCTStr<char> const& a_rsId, bool a_bAtFlag)
{
    // The manager cuts a leading '@' from the folder name before it passes the id, and reports it
    // in the flag.
    m_sId = a_rsId;
    m_bAtFlag = a_bAtFlag;
}

bool qCArchive::IsVisibleForUser() const
{
    return qCResourceRef::IsVisibleForUser(m_sId);
}

bool qCArchive::IsVisibleForUser(qCTStr<char> const& a_rsId)
{
    return qCResourceRef::IsVisibleForUser(a_rsId);
}

bool qCArchive::IsVisibleForUser(qCResourceRef const& a_rRef)
{
    return qCResourceRef::IsVisibleForUser(a_rRef.m_sArchiveId);
}

// Cooked names.

void qCArchive::_ComputeCookedBaseFileName(qCArchiveEntry const& a_roEntry, qCTStr<char> const& a_rsVariant,
                                           qCTStr<char> const& a_rsCookingFolder, qCTString<char>& a_rsOut) const
{
    _ComputeCookedBaseFileName(a_roEntry.GetName(), a_rsVariant, a_rsCookingFolder, a_rsOut);
}

// Only the first folder level survives: "Maps/Town/House.tex" splits at 4 into "Maps/" and
// "Town/House.tex", giving "Maps/Town!House.tex". Nothing is put between m_sFolderName and the
// name, so the separator has to come with m_sFolderName. The variant is not used here;
// AddResourceTypeCookName appends it.
void qCArchive::_ComputeCookedBaseFileName(qCTStr<char> const& a_rsName, qCTStr<char> const&,
                                           qCTStr<char> const& a_rsCookingFolder, qCTString<char>& a_rsOut) const
{
    qCTStr<char> const asParts[4] = {g_sArchiveManagerResourceRootDirectory, a_rsCookingFolder, "/"_qs, m_sFolderName};
    a_rsOut.Set(asParts, 4);
    unsigned int const uSplit = a_rsName.FindFirstIndex('/');
    if (uSplit == 0xFFFFFFFFu)
        a_rsOut._AddStr(a_rsName);
    else
    {
        a_rsOut.AddRange(a_rsName, 0, uSplit + 1);
        qCTString<char> sRest(a_rsName + (uSplit + 1));
        sRest.Replace('/', '!');
        a_rsOut._AddStr(sRest);
    }
    a_rsOut.Replace('#', '_');
}

// Adds no dot before the variant, so the variant brings its own: qCTexture with ".gen" appends
// ".Texture.gen".
void qCArchive::AddResourceTypeCookName(qIMetaClass const& a_roClass, qCTStr<char> const& a_rsVariant,
                                        qCTString<char>& a_rsOut)
{
    a_rsOut._AddChar('.');
    a_rsOut._AddStr(_qTypeName(a_roClass));
    a_rsOut._AddStr(a_rsVariant);
}

// Works in place: "Maps/Town!House.tex.Texture.gen" loses ".gen", then ".Texture", and ends as
// "Maps/Town/House.tex". A '_' that once was '#' stays '_'.
bool qCArchive::_ComputeBaseFileName(qCTString<char>& a_rsName)
{
    if (!a_rsName.RemoveEndIfIs(".gen"_qs))
        return false;
    // The type is the last extension of the file name, never a folder's.
    qCTStr<char> const sType = a_rsName.FindLast('.');
    if (sType.GetLength() != 0 && sType.FindFirstIndex('/') == 0xFFFFFFFFu)
        a_rsName.ReduceLength(a_rsName.GetLength() - sType.GetLength());
    a_rsName.Replace('!', '/');
    return true;
}

void qCArchive::Destroy()
{
    // The index goes first, as it points into the entries. The recorded folders and the flags stay
    // as they are.
    m_ivIndex.Clear();
    m_lEntries.Clear();
}
