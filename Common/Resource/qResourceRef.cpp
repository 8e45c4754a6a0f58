// Resource references: reserved ids, the safe-path rule, file paths to
// references and back, the text form and the stored form.
#include "Common/Resource/qResourceRef.h"

#include <cstring>
#include <string>
#include <vector>

#include "Common/Kernel/qFile.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Serialization/qSerializer.h"
#include "Platform/System/PfSystem.h"

// A qCResourceRef names a resource by archive id and stream id. SetFromFilePath cuts a path into
// such a pair and GetSourceFilePath leads back to a file; both use the shared resource root and
// the global archive manager. The qIsSafeResource functions say which ids may form a path.
// m_bEmpty is kept beside the ids and counts in comparisons, so code that changes the ids must
// update it too.
qIMPLEMENT_CLASS(qCResourceRef);

qCTStr<char> const g_DefaultArchiveId = ">DEFARCHIVE"_qs;
qCTStr<char> const g_DefaultResourceId = ">DEFRSC"_qs;
qCTStr<char> const g_DynamicArchiveId = ">DYN"_qs;
qCTStr<char> const g_AutoSaveArchiveId = "_Autosave"_qs;
qCTStr<char> const g_ThumbsArchiveId = "_Thumbs"_qs;
qCTStr<char> const c_sEmpty_StreamId = ""_qs;
qCTStr<char> const c_sCommonResourcesFolder = "CommonResources"_qs;

qCRscRequest const qCRscRequest::Default(1);
qCRscRequest const qCRscRequest::DefaultAsync(3);
qCRscRequest const qCRscRequest::DefaultMaterial(5);
qCRscRequest const qCRscRequest::UiIcon(1);

qCResourceRef const g_DefaultResourceRef(">DEFARCHIVE"_qs, ">DEFRSC"_qs, nullptr);
qCResourceRef const g_EmptyResourceRef;

namespace
{
bool _qIsSeparator(char a_c)
{
    return a_c == '/' || a_c == '\\';
}

// "." and ".." climb or stay: neither may be a component of a path from data.
bool _qIsDotComponent(char const* a_p, unsigned int a_uLength)
{
    return (a_uLength == 1 && a_p[0] == '.') || (a_uLength == 2 && a_p[0] == '.' && a_p[1] == '.');
}
} // namespace

bool qIsSafeResourceStreamId(qCTStr<char> const& a_rsStreamId)
{
    unsigned int const uLength = a_rsStreamId.GetLength();
    char const* const p = a_rsStreamId.m_sz;
    if (uLength == 0)
        return true;
    // The empty id has already returned, so p[0] can be read. The searches cover the full length,
    // so a NUL in the middle is found and not taken for the end.
    if (_qIsSeparator(p[0]) || std::memchr(p, ':', uLength) || std::memchr(p, 0, uLength))
        return false;
    unsigned int uStart = 0;
    // The loop runs one step past the last character so that the end closes the last component: in
    // "a/.." the step u = 4 tests the two characters from uStart = 2 and refuses. "a..b" is one
    // longer component and passes.
    for (unsigned int u = 0; u <= uLength; ++u)
    {
        if (u < uLength && !_qIsSeparator(p[u]))
            continue;
        if (_qIsDotComponent(p + uStart, u - uStart))
            return false;
        uStart = u + 1;
    }
    return true;
}

// An archive id is a single folder name, so a separator is refused anywhere, not only in front. An
// empty id passes.
bool qIsSafeResourceArchiveId(qCTStr<char> const& a_rsArchiveId)
{
    unsigned int const uLength = a_rsArchiveId.GetLength();
    char const* const p = a_rsArchiveId.m_sz;
    for (unsigned int u = 0; u < uLength; ++u)
        if (_qIsSeparator(p[u]) || p[u] == ':' || p[u] == 0)
            return false;
    return !_qIsDotComponent(p, uLength);
}

bool qIsSafeResourcePath(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId)
{
    return qIsSafeResourceArchiveId(a_rsArchiveId) && qIsSafeResourceStreamId(a_rsStreamId);
}

void qCResourceRef::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Resource"_qs);
}

qCResourceRef::qCResourceRef(qIMetaClass const* a_pClass) : m_pClass(a_pClass)
{
}

qCResourceRef::qCResourceRef(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId,
                             qIMetaClass const* a_pClass)
    : m_sArchiveId(a_rsArchiveId), m_sStreamId(a_rsStreamId), m_pClass(a_pClass),
      m_bEmpty(ComputeEmptyFlag(a_rsArchiveId, a_rsStreamId))
{
}

qCResourceRef::qCResourceRef(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId,
                             qIMetaClass const* a_pClass, bool a_bEmpty)
    : m_sArchiveId(a_rsArchiveId), m_sStreamId(a_rsStreamId), m_pClass(a_pClass), m_bEmpty(a_bEmpty)
{
}

bool qCResourceRef::ComputeEmptyFlag(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId)
{
    return a_rsArchiveId.GetLength() == 0 && a_rsStreamId.GetLength() == 0;
}

// m_pClass is left out: the same ids with different classes are equal.
bool qCResourceRef::operator==(qCResourceRef const& a_rOther) const
{
    return m_bEmpty == a_rOther.m_bEmpty && m_sArchiveId.Equals(a_rOther.m_sArchiveId)
        && m_sStreamId.Equals(a_rOther.m_sStreamId);
}

bool qCResourceRef::IsResourceRefDynamic(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const&)
{
    return a_rsArchiveId.Equals(g_DynamicArchiveId);
}

bool qCResourceRef::IsVisibleForUser(qCTStr<char> const& a_rsArchiveId)
{
    return a_rsArchiveId.GetLength() != 0 && !a_rsArchiveId.Equals(g_DefaultArchiveId) && a_rsArchiveId[0] != '_';
}

void qCResourceRef::Clear()
{
    m_sArchiveId.Clear();
    m_sStreamId.Clear();
    m_bEmpty = true;
}

// The arguments must not point into this reference's own ids, since the first assignment may
// change text that is still to be read.
void qCResourceRef::Set(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId)
{
    m_sArchiveId = a_rsArchiveId;
    m_sStreamId = a_rsStreamId;
    m_bEmpty = ComputeEmptyFlag(a_rsArchiveId, a_rsStreamId);
}

void qCResourceRef::Set(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId,
                        qIMetaClass const* a_pClass)
{
    Set(a_rsArchiveId, a_rsStreamId);
    m_pClass = a_pClass;
}

// Tries the resource root as a prefix, then a CommonResources folder, then the known archive
// entries, then the path as it is, and splits at the first separator. With the root "/r/",
// "/r/Levels/Menus/Main.level.ot" gives "Levels" and "Menus/Main.level.ot";
// "Game/CommonResources/Fonts/a.fnt" gives "Fonts" and "a.fnt".
bool qCResourceRef::SetFromFilePath(qCTStr<char> const& a_rsPath)
{
    if (a_rsPath.GetLength() == 0)
    {
        Clear();
        return false;
    }
    qCTString<char> const& rsRoot = g_sArchiveManagerResourceRootDirectory;
    qCTStr<char> sRelative;
    unsigned int const uCommon = a_rsPath.FindFirstIndex(c_sCommonResourcesFolder);
    // The cut falls right after the root's text, so the root must end with its separator;
    // otherwise the split would find that separator first and leave the archive id empty.
    if (rsRoot.GetLength() != 0 && a_rsPath.GetLength() >= rsRoot.GetLength()
        && std::memcmp(a_rsPath.m_sz, rsRoot.m_sz, rsRoot.GetLength()) == 0)
        sRelative = a_rsPath + rsRoot.GetLength();
    else if (uCommon != 0xFFFFFFFFu)
        sRelative = a_rsPath + (uCommon + c_sCommonResourcesFolder.GetLength() + 1);
    else if (a_rsPath.FindFirstIndex(':') != 0xFFFFFFFFu || a_rsPath[0] == '/'
             || a_rsPath.FindFirstIndex('\\') != 0xFFFFFFFFu)
    {
        if (qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntryFromFilePath(a_rsPath))
        {
            Set(pEntry->GetArchiveId(), pEntry->GetName());
            return true;
        }
        Clear();
        return false;
    }
    else
        sRelative = a_rsPath;

    unsigned int uSplit = sRelative.FindFirstIndex('/');
    // This matters only after the root or CommonResources was cut off: other paths with a
    // backslash have gone to the entry search above.
    if (uSplit == 0xFFFFFFFFu)
        uSplit = sRelative.FindFirstIndex('\\');
    // A lone name such as "Textures" is refused but leaves the reference unchanged, while the
    // other refusals clear it.
    if (uSplit == 0xFFFFFFFFu)
        return false;
    qCTStr<char> sArchive(sRelative.m_sz, uSplit);
    if (sArchive.GetLength() != 0 && sArchive[0] == '@')
        sArchive += 1u;
    qCTStr<char> const sStream = sRelative + (uSplit + 1);
    // Any "..", not only a whole component, as the stored data always had it;
    // the safe-path rule adds absolute paths, ':' and NUL.
    if (sStream.FindFirstIndex(".."_qs) != 0xFFFFFFFFu || !qIsSafeResourcePath(sArchive, sStream))
    {
        Clear();
        return false;
    }
    qCTString<char> const sArchiveCopy(sArchive);   // the source may be this reference's own text
    qCTString<char> const sStreamCopy(sStream);
    Set(sArchiveCopy, sStreamCopy);
    // Both ids can be empty when only a '/' follows the root, and Set would then mark the
    // reference empty; an accepted path must not count as empty.
    m_bEmpty = false;
    return true;
}

void qCResourceRef::GetSourceFilePath(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    if (!HasSafePath())
        return;
    if (qCArchive* const pArchive = g_oArchiveManager.FindArchive(m_sArchiveId, true))
    {
        if (qCArchiveEntry const* const pEntry = pArchive->FindEntry(m_sStreamId))
        {
            // The entry names its file, so nothing is joined from ids and the check at the end is
            // not reached.
            a_rsOut = pEntry->m_sSourcePath;
            return;
        }
        a_rsOut._Assign(pArchive->GetMainDirectory(), m_sStreamId);
    }
    else
    {
        // The root brings its own separator: "/r/", "Levels", "/" and "x.ot" give
        // "/r/Levels/x.ot".
        qCTStr<char> const asParts[4] = {g_sArchiveManagerResourceRootDirectory, m_sArchiveId, "/"_qs, m_sStreamId};
        a_rsOut.Set(asParts, 4);
    }
    // Made from the ids: a link on the way must not lead out of the root.
    if (!qPathStaysInside(a_rsOut, g_sArchiveManagerResourceRootDirectory))
        a_rsOut.Clear();
}

bool qCResourceRef::GetSourcePathExists() const
{
    qCTString<char> sPath;
    GetSourceFilePath(sPath);
    return sPath.GetLength() != 0 && qFile::GetFileExists(sPath);
}

// The result is a view into m_sStreamId that starts after the last '/': "Menus/Main.ot" gives
// "Main.ot", and an id without '/' gives an empty name.
qCTStr<char> qCResourceRef::GetFileName() const
{
    qCTStr<char> const sLast = m_sStreamId.FindLast('/');
    return sLast.GetLength() == 0 ? qCTStr<char>() : sLast + 1u;
}

// Appends without clearing, so text already in a_rsOut stays in front of "[Textures/Ui/A.tga]".
void qCResourceRef::Format(qCTString<char>& a_rsOut) const
{
    a_rsOut._AddChar('[');
    a_rsOut._AddStr(m_sArchiveId);
    a_rsOut._AddChar('/');
    a_rsOut._AddStr(m_sStreamId);
    a_rsOut._AddChar(']');
}

void qCResourceRef::Format(qCTString<wchar_t>& a_rsOut) const
{
    a_rsOut._AddChar(L'[');
    a_rsOut._AddStr(m_sArchiveId);
    a_rsOut._AddChar(L'/');
    a_rsOut._AddStr(m_sStreamId);
    a_rsOut._AddChar(L']');
}

// Ids are stored with backslashes and held in memory with '/'. The archive id goes before the
// stream id in both directions, and changing one side alone would swap them. The class is not
// stored.
bool qCResourceRef::Serialize(qISerializer& a_roSerializer, char const*)
{
    if (a_roSerializer.IsSaving())
    {
        // Written through copies: saving leaves the reference as it is.
        qCTString<char> sArchive(m_sArchiveId);
        qCTString<char> sStream(m_sStreamId);
        sArchive.Replace('/', '\\');
        sStream.Replace('/', '\\');
        return a_roSerializer.Serialize(sArchive, nullptr) && a_roSerializer.Serialize(sStream, nullptr);
    }
    if (!a_roSerializer.Serialize(m_sArchiveId, nullptr) || !a_roSerializer.Serialize(m_sStreamId, nullptr))
        return false;
    // The flag is not stored either, so it is computed from what was read. The ids are not checked
    // here; GetSourceFilePath does that before building a path.
    m_bEmpty = ComputeEmptyFlag(m_sArchiveId, m_sStreamId);
    m_sArchiveId.Replace('\\', '/');
    m_sStreamId.Replace('\\', '/');
    return true;
}

// Starts the program at Pf::ExecutablePath with the source path in a quoted "-ed=" argument. True
// says that a process was started, not how the edit went.
bool qCResourceRef::EditInNewProcess() const
{
    qCTString<char> sSource;
    GetSourceFilePath(sSource);
    std::string const sExecutable = Pf::ExecutablePath();
    if (sSource.GetLength() == 0 || sExecutable.empty())
        return false;
    std::string sArgument("-ed=\"");
    sArgument.append(sSource.m_sz, sSource.GetLength());
    sArgument += '"';
    int const iProcess = Pf::SpawnProcess(sExecutable, std::vector<std::string>{sArgument});
    return iProcess > 0;
}

bool qCResourceRef::SelfCheck() const
{
    return m_sArchiveId.SelfCheck() && m_sStreamId.SelfCheck();
}
