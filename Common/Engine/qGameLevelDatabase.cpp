// Level database: listing from the archives, look-ups and part scans.
#include "Common/Engine/qGameLevelDatabase.h"

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Serialization/qTextLoader.h"

// Lists the level files found in the user-visible archives and finds one by path, resource
// reference, archive entry or unique id. The list is built on the first look-up that gets past
// CheckLazyLoad, then searched from front to back. Results point into m_vEntries, so a rebuild or
// Clear ends their life. The two scans are static and do without the list: they open a level's
// source text file and ask qCGameLevel::_ProcessSerializer for a single part.
qIMPLEMENT_CLASS(qCGameLevelDatabase);

void qCGameLevelDatabase::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game level database"_qs);
}

void qCGameLevelDatabase::BuildFromLibrary()
{
    // Set before the scan, so a library without any level still counts as built and later look-ups
    // do not walk the archives again.
    m_bBuilt = true;
    m_vEntries.Clear();
    for (auto itArchive = g_oArchiveManager.GetArchivesList().GetFirst(); !itArchive.IsEnd(); itArchive.Next())
    {
        if (!itArchive->IsVisibleForUser())
            continue;
        for (auto itEntry = itArchive->GetResourcesList().GetFirst(); !itEntry.IsEnd(); itEntry.Next())
        {
            if (!itEntry->GetName().EndsWith(qCGameLevel::c_sLevelFileEnding))
                continue;
            qCGameLevelDbEntry& roNew = m_vEntries.Add();
            roNew.m_oId.m_oRef = qCResourceRef(itArchive->GetArchiveId(), itEntry->GetName(), nullptr);
            // Address of the archive's own entry; FindFromEntry compares this address, so a copy
            // of an entry is not found.
            roNew.m_pEntry = &*itEntry;
        }
    }
}

qCGameLevelDbEntry const* qCGameLevelDatabase::FindFromFile(qCTStr<char> const& a_rsPath)
{
    qCResourceRef oRef;
    // A path that gives no reference ends here, before the list would be built.
    if (!oRef.SetFromFilePath(a_rsPath) || oRef.IsEmpty())
        return nullptr;
    return FindFromResourceRef(oRef);
}

qCGameLevelDbEntry const* qCGameLevelDatabase::FindFromResourceRef(qCResourceRef const& a_roRef)
{
    CheckLazyLoad();
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        if (m_vEntries[u].m_oId.m_oRef == a_roRef)
            return &m_vEntries[u];
    return nullptr;
}

qCGameLevelDbEntry const* qCGameLevelDatabase::FindFromEntry(qCArchiveEntry const& a_roEntry)
{
    CheckLazyLoad();
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        if (m_vEntries[u].m_pEntry == &a_roEntry)
            return &m_vEntries[u];
    return nullptr;
}

qCGameLevelDbEntry const* qCGameLevelDatabase::FindFromUniqueId(qCUniqueId const& a_roId)
{
    CheckLazyLoad();
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        if (m_vEntries[u].m_oId.m_oId == a_roId)
            return &m_vEntries[u];
    return nullptr;
}

bool qCGameLevelDatabase::ScanLevelIdentifier(qCResourceRef const& a_roRef, qCGameLevelIdentifier& a_roOut)
{
    qCTString<char> sPath;
    a_roRef.GetSourceFilePath(sPath);
    qCTextLoader oLoader;
    // The null level and links leave the identifier as the one part asked for.
    if (!sPath.GetLength() || !oLoader.Open(sPath.m_sz) ||
        !qCGameLevel::_ProcessSerializer(oLoader, nullptr, &a_roOut, nullptr))
        return false;
    // A file that reads well still fails when its reference is empty or its id null; a_roOut may
    // have been filled by then.
    return !a_roOut.m_oIdentifier.m_oRef.IsEmpty() && !a_roOut.m_oIdentifier.m_oId.IsNull();
}

bool qCGameLevelDatabase::ScanLevelLinks(qCResourceRef const& a_roRef, qCGameLevelLinks& a_roOut)
{
    qCTString<char> sPath;
    a_roRef.GetSourceFilePath(sPath);
    qCTextLoader oLoader;
    // No check of the content here: three empty lists are a valid answer.
    return sPath.GetLength() && oLoader.Open(sPath.m_sz) &&
           qCGameLevel::_ProcessSerializer(oLoader, nullptr, nullptr, &a_roOut);
}
