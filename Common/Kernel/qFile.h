// All file-system access of the general engine: how a file is opened
// (qCFileOpen), the handle functions of qFile over the C file API, and path
// functions for existence, size, date, copy, deletion, directories and whole
// files. Failures answer false (or 0 and empty texts); nothing is logged and
// no handle stays open between calls. A path that is not found as written is
// looked up again without regard to letter case (qFile::ResolvePathCase): the
// data was made for a case-insensitive file system.
#pragma once

#include <cstdint>
#include <cstdio>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qStringFormat.h"

struct qSFileOpenTarget
{
    enum EType : unsigned int
    {
        New = 0,
        Existing = 1,
        Any = 2,
    };
    static EType const m_aeValues[3];
    static qCTStr<char> const m_asLabels[3];               // "New", "Existing", "Any"
    static unsigned int GetValuesCount() { return 3; }
    static qCTStr<char> const& GetLabel(unsigned int a_uValue);   // value below 3
};

struct qSFileOpenRights
{
    enum EType : unsigned int
    {
        Read = 0,
        Write = 1,
        Both = 2,
    };
    static EType const m_aeValues[3];
    static qCTStr<char> const m_asLabels[3];               // "Read", "Write", "Both"
    static unsigned int GetValuesCount() { return 3; }
    static qCTStr<char> const& GetLabel(unsigned int a_uValue);
    static bool HasRead(EType a_eRights) { return a_eRights != Write; }
    static bool HasWrite(EType a_eRights) { return a_eRights != Read; }
};

struct qSFileOpenPosition
{
    enum EType : unsigned int
    {
        Begin = 0,
        End = 1,
    };
    static EType const m_aeValues[2];
    static qCTStr<char> const m_asLabels[2];               // "Begin", "End"
    static unsigned int GetValuesCount() { return 2; }
    static qCTStr<char> const& GetLabel(unsigned int a_uValue);
};

struct qSFileCreateMode
{
    enum EType : unsigned int
    {
        Always = 0,
        New = 1,
    };
    static EType const m_aeValues[2];
    static qCTStr<char> const m_asLabels[2];               // "Always", "New"
    static unsigned int GetValuesCount() { return 2; }
    static qCTStr<char> const& GetLabel(unsigned int a_uValue);
};

// How a file is opened. Formatted for placeholders as "[target|rights|position]".
class qCFileOpen
{
public:
    qSFileOpenTarget::EType m_eTarget;
    qSFileOpenRights::EType m_eRights;
    qSFileOpenPosition::EType m_ePosition;
    bool m_bBinary;

    constexpr qCFileOpen(qSFileOpenTarget::EType a_eTarget, qSFileOpenRights::EType a_eRights,
                         qSFileOpenPosition::EType a_ePosition, bool a_bBinary)
        : m_eTarget(a_eTarget), m_eRights(a_eRights), m_ePosition(a_ePosition), m_bBinary(a_bBinary)
    {
    }

    static qCFileOpen const TextReadExisting;
    static qCFileOpen const TextWriteNew;
    static qCFileOpen const BinaryReadExisting;
    static qCFileOpen const BinaryWriteNew;
    static qCFileOpen const BinaryWriteExistingStart;

    // The C mode text; empty for a combination that cannot be opened.
    static char const* FileMode(qSFileOpenTarget::EType a_eTarget, qSFileOpenRights::EType a_eRights,
                                qSFileOpenPosition::EType a_ePosition, bool a_bBinary);
    static char const* BinaryFileMode(qSFileOpenTarget::EType a_eTarget, qSFileOpenRights::EType a_eRights,
                                      qSFileOpenPosition::EType a_ePosition);
    static char const* TextFileMode(qSFileOpenTarget::EType a_eTarget, qSFileOpenRights::EType a_eRights,
                                    qSFileOpenPosition::EType a_ePosition);
    char const* FileMode() const { return FileMode(m_eTarget, m_eRights, m_ePosition, m_bBinary); }
};

template <>
void _qSTStringFormatDecl<qCFileOpen>::Format(qCFileOpen const& a_roOpen, qCTString<char>& a_rsOut, qITypeFormatParam&);
template <>
void _qSTStringFormatDecl<qCFileOpen>::Format(qCFileOpen const& a_roOpen, qCTString<wchar_t>& a_rsOut, qITypeFormatParam&);

// One entry of a listing: the name alone, and the full path when asked for
// (the listed directory + the name, + "/" for a directory).
struct qSDirectoryContentEntry
{
    qCTString<char> m_sName;
    qCTString<char> m_sFullPath;
};
using qCDirectoryContent = qCTVector<qSDirectoryContentEntry>;

struct qSDirectoryCreate
{
    enum EType : unsigned int
    {
        ExistingIsSuccess = 0,
        Always = 1,                         // an existing directory makes the creation fail
    };
};

// Handle functions. A handle is the C FILE*; only OpenFile and CloseFile
// change it. Sizes and positions are byte counts.
namespace qFile
{
using tHandle = FILE*;

bool OpenFile(tHandle& a_rhFile, qCTStr<char> const& a_rsPath, qCFileOpen const& a_roOpen);   // null on failure
bool CloseFile(tHandle& a_rhFile);          // the handle becomes null; false when the close failed
// Exactly a_uSize bytes (0 is true). The end flag is cleared first and set only
// when nothing at all was read because the file was at its end.
bool ReadFile(tHandle& a_rhFile, void* a_pBuffer, uint64_t a_uSize, bool* a_pbEnd = nullptr);
// Up to a_uSize bytes; true when something was read or the end was reached.
// A size of 0 is true and leaves the count alone.
bool ReadFileAvailable(tHandle& a_rhFile, void* a_pBuffer, uint64_t a_uSize, uint64_t& a_ruCount);
bool WriteFile(tHandle& a_rhFile, void const* a_pData, uint64_t a_uSize);   // whole block; 0 is true
bool GetFileSize(tHandle& a_rhFile, uint64_t& a_ruSize);
bool GetFileSize(qCTStr<char> const& a_rsPath, uint64_t& a_ruSize);
bool GetFilePosition(tHandle& a_rhFile, uint64_t& a_ruPosition);
bool IsFileAtEnd(tHandle& a_rhFile);
bool SeekFileToPosition(tHandle& a_rhFile, uint64_t a_uPosition);
bool SeekFileToBeginning(tHandle& a_rhFile);
// One line, line feed kept, at most a_uSize - 1 bytes: false when the line
// does not fit (its rest stays unread), on a read error, or at the end with
// nothing read (end flag set). A last line without a line feed is true with
// the end flag set. A 512-byte buffer takes 510 characters and the line feed.
bool ReadFileTextLine(tHandle& a_rhFile, char* a_pBuffer, unsigned int a_uSize, bool* a_pbEnd = nullptr);
bool GetFileExists(qCTStr<char> const& a_rsPath);          // a directory exists too

// The path as it exists on disk: as written when it exists so, else with each
// component matched without regard to ASCII case; where several entries
// match, the first in name order under which the rest of the path exists. With a_bLeafMayBeMissing a missing last component is kept as
// written, for files about to be created. False when no such path exists.
// Matches are cached; a cached name that has gone is looked up again.
bool ResolvePathCase(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsResolved, bool a_bLeafMayBeMissing);
// The path an operation on a_rsPath should use: the path itself when it
// exists or cannot be resolved, else its case-resolved form.
qCTStr<char> const& GetRealPath(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsStorage, bool a_bLeafMayBeMissing);
void ClearPathCaseCache();
} // namespace qFile

bool qDeleteFile(qCTStr<char> const& a_rsPath);
// Data and permissions, and the extended attributes as far as both file
// systems allow. An existing destination is replaced; a copy onto the source
// itself is refused. The flag only states what the caller expects.
bool qCopyFile(qCTStr<char> const& a_rsSource, qCTStr<char> const& a_rsDestination, bool a_bOverwrite);
bool qFileIsReadOnly(qCTStr<char> const& a_rsPath);        // also true when the status cannot be read
bool qSetFileReadOnly(qCTStr<char> const& a_rsPath, bool a_bReadOnly);   // 0444, or owner-write added
bool qDirectoryExists(qCTStr<char> const& a_rsPath);
// Whether the path, with every link on it followed, lies in the directory (or
// is it), the directory's own links followed too. A missing end of either is
// taken as written below the part that exists; a missing end holding "." or
// ".." counts as leaving (it could climb).
bool qPathStaysInside(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsDirectory);
bool qCreateDirectory(qCTStr<char> const& a_rsPath, qSDirectoryCreate::EType a_eMode, bool a_bHierarchy);

// Listings append to the content in the system's order. The pattern must be
// "*": any other selects nothing. False when the directory cannot be read.
bool qGetDirectorySubDirectories(qCTStr<char> const& a_rsDirectory, qCDirectoryContent& a_rContent,
                                 qCTStr<char> const& a_rsPattern, bool a_bFullPath);
bool qGetDirectoryFiles(qCTStr<char> const& a_rsDirectory, qCDirectoryContent& a_rContent,
                        qCTStr<char> const& a_rsPattern, bool a_bFullPath);
// The files of the directory, then those of each subdirectory, depth first.
bool qGetDirectoryFilesRecursive(qCTStr<char> const& a_rsDirectory, qCDirectoryContent& a_rContent,
                                 qCTStr<char> const& a_rsPattern, bool a_bFullPath);
// The same files in the same order, without building a listing: the visitor
// gets each file's full path (valid during the call only); one read of each
// directory, links never followed. False when the directory cannot be read.
bool qVisitDirectoryFilesRecursive(qCTStr<char> const& a_rsDirectory, void (*a_pfVisit)(void*, qCTStr<char> const&),
                                   void* a_pContext);
// Deletes every file of the tree; the directories stay. Links are removed,
// never followed.
bool qDeleteDirectoryContent(qCTStr<char> const& a_rsDirectory);
// Deletes the whole tree, the directory itself included; true when it is gone.
bool qDeleteDirectory(qCTStr<char> const& a_rsDirectory, bool a_bUnused);

// Part of the interface but not served on this platform, and called by
// nothing: each answers false and touches nothing.
bool qMoveFile(qCTStr<char> const& a_rsSource, qCTStr<char> const& a_rsDestination);
bool qMoveDirectory(qCTStr<char> const& a_rsSource, qCTStr<char> const& a_rsDestination);
bool qCopyDirectory(qCTStr<char> const& a_rsSource, qCTStr<char> const& a_rsDestination);
bool qDirectoryIsEmpty(qCTStr<char> const& a_rsDirectory);
bool qDirectoryHasSubDirectories(qCTStr<char> const& a_rsDirectory);
bool qDirectoryHasFiles(qCTStr<char> const& a_rsDirectory);

qCTString<char> qGetCurrentUserDirectory();                // the user's data folder, ending with "/"
qCTString<char> qGetCurrentUserSaveGameDirectory();        // the executable's folder, ending with "/"

int64_t qGetFileLastModifTime(qCTStr<char> const& a_rsPath);   // seconds since 1970; 0 when unknown
uint64_t qGetFileSize(qCTStr<char> const& a_rsPath);           // 0 when unknown

// Whole-file reads: the bytes up to the first NUL of what was read.
bool qGetTextFileContentS(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsContent);
bool qGetTextFileContent(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsContent);
// The exact bytes; an empty file leaves the vector as it was, a failed read empties it.
bool qGetBinaryFileContent(qCTStr<char> const& a_rsPath, qCTVector<unsigned char>& a_rvContent);
// Create or truncate, then write the block whole (0 bytes: an empty file, true).
bool qWriteBinaryFile(qCTStr<char> const& a_rsPath, void const* a_pData, uint64_t a_uSize);
bool qWriteTextFile(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsText);
bool qWriteUtf8TextFile(qCTStr<char> const& a_rsPath, qCTStr<wchar_t> const& a_rsText);
// Writes the block to a new file beside the target, syncs it to the disk and
// renames it over the target, then syncs the folder: a failure at any step
// leaves the previous file whole (and no temporary file behind).
bool qReplaceFileContent(qCTStr<char> const& a_rsPath, void const* a_pData, uint64_t a_uSize);

// The steps of a crash-safe replacement, shared by every writer that puts a
// finished temporary file in place of its target (qReplaceFileContent, the
// INI writer, the object-file savers). A null member is the system's call; a
// test puts its own in to stop the process, fail a step or watch the order.
struct qSFileReplaceSteps
{
    long (*m_pfWrite)(int a_iFd, void const* a_pData, unsigned long a_uSize) = nullptr;   // as write(2)
    int (*m_pfSync)(int a_iFd) = nullptr;                                  // the temporary's bytes, as fsync(2)
    int (*m_pfRename)(char const* a_szFrom, char const* a_szTo) = nullptr; // as rename(2)
    int (*m_pfSyncFolder)(int a_iFd) = nullptr;                            // the folder after the rename
};
void _qSetFileReplaceSteps(qSFileReplaceSteps const& a_rSteps);  // copied; a default value restores the system's
bool qFileReplaceWrite(int a_iFd, void const* a_pData, uint64_t a_uSize);  // the whole block, through short writes
bool qFileReplaceSync(int a_iFd);
// Renames the finished temporary over the target, then syncs the target's
// folder so that a power loss cannot bring the old name back. False only when
// the rename fails: some file systems refuse to sync a folder, and the new
// file is in place whatever that answers.
bool qFileReplaceCommit(char const* a_szTemporary, char const* a_szTarget);

// Puts begin marker, content and end marker into the text file: in place of
// the section it holds, else before the first anchor, else (empty anchor) at
// the end. Nothing is written when the text does not change. False when the
// file cannot be read or written, when its markers are missing or out of
// order, or when the anchor is absent: the file is then as it was. A
// read-only file is made writable only with a_bMakeWritable.
bool qInsertTextFileSection(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsBegin, qCTStr<char> const& a_rsEnd,
                            qCTStr<char> const& a_rsContent, qCTStr<char> const& a_rsAnchor, bool a_bMakeWritable);
