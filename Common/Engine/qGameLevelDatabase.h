// The level database: an editor tool listing every level file of the archives,
// so link lists can be edited by picking levels. The game never builds it.
// Entries have no stored form; the database stores only its base.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Resource/qResourceUniqueId.h"
#include "Common/Serialization/qSerializable.h"

class qCArchiveEntry;
class qCGameLevelIdentifier;
class qCGameLevelLinks;

struct qCGameLevelDbEntry
{
    qCResourceUniqueId m_oId;                   // the unique id stays null when built from the archives
    qCArchiveEntry* m_pEntry = nullptr;         // not owned
};

class qCGameLevelDatabase : public qISerializable
{
    qDECLARE_CLASS(qCGameLevelDatabase, qISerializable, 105552589)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);     // the label "Game level database"
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGameLevelDatabase() = default;
    bool Serialize(qISerializer& a_roSerializer) override { return qISerializable::Serialize(a_roSerializer); }

    // Every ".level.ot" resource of the archives visible to the user, in archive order.
    void BuildFromLibrary();
    qCTVector<qCGameLevelDbEntry> const& GetLevels() { CheckLazyLoad(); return m_vEntries; }
    void CheckLazyLoad() { if (!m_bBuilt) BuildFromLibrary(); }
    qCGameLevelDbEntry const* FindFromFile(qCTStr<char> const& a_rsPath);    // null outside the archives
    qCGameLevelDbEntry const* FindFromResourceRef(qCResourceRef const& a_roRef);
    qCGameLevelDbEntry const* FindFromEntry(qCArchiveEntry const& a_roEntry);
    qCGameLevelDbEntry const* FindFromUniqueId(qCUniqueId const& a_roId);
    void Clear() { m_vEntries.Clear(); }        // the built flag stays

    // Read only one part of the level's source text file.
    static bool ScanLevelIdentifier(qCResourceRef const& a_roRef, qCGameLevelIdentifier& a_roOut);
    static bool ScanLevelLinks(qCResourceRef const& a_roRef, qCGameLevelLinks& a_roOut);

    bool m_bBuilt = false;
    qCTVector<qCGameLevelDbEntry> m_vEntries;
};
