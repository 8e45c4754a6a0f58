// Resource tools: the reference/class list with its cache file, and the
// search for a file that a resource names relative to itself.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Resource/qResourceRef.h"

// A reference with the class of the resource it names (null: none known).
struct qCResourceRefClass
{
    qCResourceRef m_oRef;
    qIMetaClass const* m_pClass = nullptr;

    bool operator==(qCResourceRefClass const& a_ro) const { return m_oRef == a_ro.m_oRef && m_pClass == a_ro.m_pClass; }
};

// Without duplicates. The cache file holds one line per item,
// "archive|stream|Class" or "archive|stream|NONE".
class qCResourceRefClassList : public qCTVector<qCResourceRefClass>
{
public:
    static constexpr unsigned int c_uMaxLineLength = 1024;

    void Add(qCResourceRefClass const& a_roItem);               // only when not present
    void Merge(qCResourceRefClassList const& a_roOther);
    // Items with an empty reference are skipped. The previous file is kept
    // whole when the save fails.
    bool SaveToCache(qCTStr<char> const& a_rsFile) const;
    // Clears the list, then reads lines until one has fewer than two '|' or
    // more than 1024 characters; true once the file was opened.
    bool ReadFromCache(qCTStr<char> const& a_rsFile);
    void _ReadFromCacheText(qCTStr<char> const& a_rsText);

    // Where the last read stopped early, for tests: its 1-based line and the
    // rule (null when it read to the end).
    unsigned int m_uCacheStopLine = 0;
    char const* m_szCacheStopRule = nullptr;
};

// Finds the file a resource names relative to itself: beside the resource,
// then in a sub-folder there, then the same one folder up at a time; then by
// the relative path's last folder and file name, then its file name alone,
// among the entries of the resource's archive. Out is cleared when nothing is found.
bool qResourceFindFile(qCResourceRef const& a_roRef, qCTStr<char> const& a_rsRelativePath,
                       qCTStr<char> const& a_rsSubFolder, qCResourceRef& a_roOut);
