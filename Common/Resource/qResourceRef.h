// How code and data name a resource: an archive id and a stream id (the path
// inside the archive), never a file path. The reserved archive ids, the
// request word passed with every request, and the one validator that keeps
// ids read from data inside the resource root. A reference owns no resource.
#pragma once

#include "Common/Kernel/qString.h"
#include "Common/Reflection/qRegisterClass.h"

class qISerializer;

// Reserved ids, defined once.
extern qCTStr<char> const g_DefaultArchiveId;       // ">DEFARCHIVE": the archive outside the manager's list
extern qCTStr<char> const g_DefaultResourceId;      // ">DEFRSC": the default resources' shared entry
extern qCTStr<char> const g_DynamicArchiveId;       // ">DYN": resources made in memory
extern qCTStr<char> const g_AutoSaveArchiveId;      // "_Autosave"
extern qCTStr<char> const g_ThumbsArchiveId;        // "_Thumbs"
extern qCTStr<char> const c_sEmpty_StreamId;        // ""
// A source path holding this folder name is taken from what follows it.
extern qCTStr<char> const c_sCommonResourcesFolder; // "CommonResources"

// The word given with every request. Bits: 1 install, 2 asynchronous
// (carried only), 4 material (carried only), 8 do not use cooked data,
// 16 search every archive by file name when the archive lacks the name.
// Two requests share a resource only when their words are identical.
class qCRscRequest
{
public:
    static constexpr unsigned int c_uInstall = 1;
    static constexpr unsigned int c_uAsync = 2;
    static constexpr unsigned int c_uMaterial = 4;
    static constexpr unsigned int c_uNoCooking = 8;
    static constexpr unsigned int c_uSearchAllArchives = 16;

    static qCRscRequest const Default;          // 1
    static qCRscRequest const DefaultAsync;     // 3
    static qCRscRequest const DefaultMaterial;  // 5
    static qCRscRequest const UiIcon;           // installed at once, like the default

    constexpr qCRscRequest() = default;
    constexpr explicit qCRscRequest(unsigned int a_uWord) : m_uWord(a_uWord) {}
    constexpr bool Has(unsigned int a_uBits) const { return (m_uWord & a_uBits) != 0; }
    constexpr bool operator==(qCRscRequest const&) const = default;

    unsigned int m_uWord = c_uInstall;
};

// A relative resource path from data is safe to join to the root: not
// absolute (leading '/' or '\\'), no ':', no NUL, and no "." or ".."
// component ('/' and '\\' both separate). An archive id also holds no
// separator and is not "." or "..". The empty text is safe.
bool qIsSafeResourceStreamId(qCTStr<char> const& a_rsStreamId);
bool qIsSafeResourceArchiveId(qCTStr<char> const& a_rsArchiveId);
bool qIsSafeResourcePath(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId);

class qCResourceRef
{
    qDECLARE_CLASS(qCResourceRef, qCNullClass, 6744155)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    explicit qCResourceRef(qIMetaClass const* a_pClass = nullptr);
    qCResourceRef(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId, qIMetaClass const* a_pClass);
    qCResourceRef(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId, qIMetaClass const* a_pClass,
                  bool a_bEmpty);
    qCResourceRef(qCResourceRef const&) = default;
    qCResourceRef& operator=(qCResourceRef const&) = default;

    static bool ComputeEmptyFlag(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId);
    // Empty flags agree and both ids are equal, case included.
    bool operator==(qCResourceRef const& a_rOther) const;
    bool operator!=(qCResourceRef const& a_rOther) const { return !(*this == a_rOther); }

    bool IsEmpty() const { return m_bEmpty; }
    bool IsDefault() const { return m_sArchiveId.Equals(g_DefaultArchiveId); }
    bool IsDynamic() const { return IsResourceRefDynamic(m_sArchiveId, m_sStreamId); }
    static bool IsResourceRefDynamic(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId);
    // Not empty, not the default archive and not starting with '_'.
    static bool IsVisibleForUser(qCTStr<char> const& a_rsArchiveId);
    bool IsVisibleForUser() const { return IsVisibleForUser(m_sArchiveId); }

    void Clear();
    void Set(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId);
    void Set(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId, qIMetaClass const* a_pClass);
    // A file path under the root (or after "CommonResources/") becomes
    // archive + stream; an absolute path is looked up among the entries.
    // Without a separator: false, the reference unchanged. A "." or ".."
    // component, or an unsafe id: false, the reference cleared.
    bool SetFromFilePath(qCTStr<char> const& a_rsPath);

    // The file the reference names: the entry's source path, else the
    // archive's folder + stream id, else root + archive id + "/" + stream id.
    // Empty when the ids are not safe to join to the root.
    void GetSourceFilePath(qCTString<char>& a_rsOut) const;
    bool GetSourcePathExists() const;
    qCTStr<char> GetFileName() const;           // after the stream id's last '/'; empty without one
    // The safe-path rule on both ids.
    bool HasSafePath() const { return qIsSafeResourcePath(m_sArchiveId, m_sStreamId); }

    // "[archive/stream]", appended.
    void Format(qCTString<char>& a_rsOut) const;
    void Format(qCTString<wchar_t>& a_rsOut) const;

    // Two strings, archive id then stream id, with '\\' as separator on disk.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    // Starts this executable again with the one argument -ed="<source path>",
    // without a shell. False when the process could not be started.
    bool EditInNewProcess() const;
    bool SelfCheck() const;

    qCTString<char> m_sArchiveId;
    qCTString<char> m_sStreamId;
    qIMetaClass const* m_pClass = nullptr;      // the expected resource class, may be null
    bool m_bEmpty = true;
};

// The reference constants of the reserved ids.
extern qCResourceRef const g_DefaultResourceRef;    // {">DEFARCHIVE", ">DEFRSC"}
extern qCResourceRef const g_EmptyResourceRef;
