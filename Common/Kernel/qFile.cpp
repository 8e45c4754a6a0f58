// Open modes, their labels and placeholder text, and the handle functions of
// qFile on the C buffered file API. Line reading takes the stream's lock once
// per line and reads bytes without it.
#include "Common/Kernel/qFile.h"

#include <cerrno>
#include <sys/stat.h>

#include "Common/Kernel/qFile_local.h"
#include "Common/Kernel/qStringFormat.h"

// Opening turns a qCFileOpen into a C mode text through two 18-entry tables, and _qFileOpen passes
// that text to fopen. An empty text means the combination is refused before any file is touched.
// Path lookups try the path as written first and search for another letter case only after ENOENT,
// so an exact match costs one system call. The functions of qFile work on the resulting FILE*,
// share its position and its end and error indicators, and expect a handle that OpenFile filled
// and CloseFile has not yet cleared.
qSFileOpenTarget::EType const qSFileOpenTarget::m_aeValues[3] = {New, Existing, Any};
qCTStr<char> const qSFileOpenTarget::m_asLabels[3] = {"New"_qs, "Existing"_qs, "Any"_qs};
qCTStr<char> const& qSFileOpenTarget::GetLabel(unsigned int a_uValue) { return m_asLabels[a_uValue]; }

// The values stand in numeric order, so position, enum value and label index are the same number;
// a new enumerator has to extend both arrays and the mode tables.
qSFileOpenRights::EType const qSFileOpenRights::m_aeValues[3] = {Read, Write, Both};
qCTStr<char> const qSFileOpenRights::m_asLabels[3] = {"Read"_qs, "Write"_qs, "Both"_qs};
qCTStr<char> const& qSFileOpenRights::GetLabel(unsigned int a_uValue) { return m_asLabels[a_uValue]; }

qSFileOpenPosition::EType const qSFileOpenPosition::m_aeValues[2] = {Begin, End};
qCTStr<char> const qSFileOpenPosition::m_asLabels[2] = {"Begin"_qs, "End"_qs};
// There is no range check: only 0 and 1 may be passed, which is why _qFormatFileOpen tests the
// member before it asks for a label.
qCTStr<char> const& qSFileOpenPosition::GetLabel(unsigned int a_uValue) { return m_asLabels[a_uValue]; }

qSFileCreateMode::EType const qSFileCreateMode::m_aeValues[2] = {Always, New};
qCTStr<char> const qSFileCreateMode::m_asLabels[2] = {"Always"_qs, "New"_qs};
qCTStr<char> const& qSFileCreateMode::GetLabel(unsigned int a_uValue) { return m_asLabels[a_uValue]; }

// The constructor is constexpr and its arguments are constants, so these objects are initialized
// before any dynamic initializer runs and can be used from other static objects.
qCFileOpen const qCFileOpen::TextReadExisting(qSFileOpenTarget::Existing, qSFileOpenRights::Read, qSFileOpenPosition::Begin, false);
qCFileOpen const qCFileOpen::TextWriteNew(qSFileOpenTarget::New, qSFileOpenRights::Write, qSFileOpenPosition::Begin, false);
qCFileOpen const qCFileOpen::BinaryReadExisting(qSFileOpenTarget::Existing, qSFileOpenRights::Read, qSFileOpenPosition::Begin, true);
qCFileOpen const qCFileOpen::BinaryWriteNew(qSFileOpenTarget::New, qSFileOpenRights::Write, qSFileOpenPosition::Begin, true);
// Existing, Write, Begin gives index 1 x 6 + 1 x 2 + 0 = 8, which is "r+b" in the binary table:
// the file is overwritten from its start without being cut.
qCFileOpen const qCFileOpen::BinaryWriteExistingStart(qSFileOpenTarget::Existing, qSFileOpenRights::Write, qSFileOpenPosition::Begin, true);

namespace
{
// Indexed by target x 6 + rights x 2 + position. Writing an existing file from
// its start without truncating it is "r+": the file must exist and keeps its
// bytes past what is written.
char const* const c_aszTextModes[18] = {
    "", "",   "wt", "at", "wt+", "wt+",     // New
    "rt", "", "r+", "at", "rt+", "",        // Existing
    "", "",   "wt", "at", "wt+", "at+",     // Any
};
// Has to keep the same order as the text table, since both are read with the index from
// _qModeIndex. Reading combined with End is empty in each row, as is reading with the target New
// or Any.
char const* const c_aszBinaryModes[18] = {
    "", "",   "wb", "ab", "wb+", "wb+",
    "rb", "", "r+b", "ab", "rb+", "",
    "", "",   "wb", "ab", "wb+", "ab+",
};

unsigned int _qModeIndex(qSFileOpenTarget::EType a_eTarget, qSFileOpenRights::EType a_eRights,
                         qSFileOpenPosition::EType a_ePosition)
{
    // The enums are unsigned, so one upper comparison per member is enough. The highest valid
    // index is 2 x 6 + 2 x 2 + 1 = 17, which leaves 18 free to mean "no entry".
    if (a_eTarget > qSFileOpenTarget::Any || a_eRights > qSFileOpenRights::Both || a_ePosition > qSFileOpenPosition::End)
        return 18;
    return a_eTarget * 6 + a_eRights * 2 + a_ePosition;
}

template <class T>
void _qFormatFileOpen(qCFileOpen const& a_roOpen, qCTString<T>& a_rsOut)
{
    // A member outside its enum takes c_sEmptyA rather than reading past its label array, so a
    // damaged value can still be printed. BinaryWriteNew gives "[New|Write|Begin]"; the binary
    // flag is not part of the text.
    qCTStr<char> const* apsLabels[3] = {
        a_roOpen.m_eTarget < 3 ? &qSFileOpenTarget::GetLabel(a_roOpen.m_eTarget) : &c_sEmptyA,
        a_roOpen.m_eRights < 3 ? &qSFileOpenRights::GetLabel(a_roOpen.m_eRights) : &c_sEmptyA,
        a_roOpen.m_ePosition < 2 ? &qSFileOpenPosition::GetLabel(a_roOpen.m_ePosition) : &c_sEmptyA,
    };
    a_rsOut._AddChar(static_cast<T>('['));
    for (unsigned int u = 0; u < 3; ++u)
    {
        if (u > 0)
            a_rsOut._AddChar(static_cast<T>('|'));
        a_rsOut._AddStr(*apsLabels[u]);
    }
    a_rsOut._AddChar(static_cast<T>(']'));
}
} // namespace

char const* qCFileOpen::TextFileMode(qSFileOpenTarget::EType a_eTarget, qSFileOpenRights::EType a_eRights,
                                     qSFileOpenPosition::EType a_ePosition)
{
    unsigned int const u = _qModeIndex(a_eTarget, a_eRights, a_ePosition);
    // An index of 18 becomes an empty text, the same answer as a refused combination, so callers
    // have one case to test.
    return u < 18 ? c_aszTextModes[u] : "";
}

char const* qCFileOpen::BinaryFileMode(qSFileOpenTarget::EType a_eTarget, qSFileOpenRights::EType a_eRights,
                                       qSFileOpenPosition::EType a_ePosition)
{
    unsigned int const u = _qModeIndex(a_eTarget, a_eRights, a_ePosition);
    return u < 18 ? c_aszBinaryModes[u] : "";
}

char const* qCFileOpen::FileMode(qSFileOpenTarget::EType a_eTarget, qSFileOpenRights::EType a_eRights,
                                 qSFileOpenPosition::EType a_ePosition, bool a_bBinary)
{
    return a_bBinary ? BinaryFileMode(a_eTarget, a_eRights, a_ePosition) : TextFileMode(a_eTarget, a_eRights, a_ePosition);
}

// The narrow and wide versions share one template; the labels stay narrow and _AddStr receives
// them for either output type.
template <>
void _qSTStringFormatDecl<qCFileOpen>::Format(qCFileOpen const& a_roOpen, qCTString<char>& a_rsOut, qITypeFormatParam&)
{
    _qFormatFileOpen(a_roOpen, a_rsOut);
}
template <>
void _qSTStringFormatDecl<qCFileOpen>::Format(qCFileOpen const& a_roOpen, qCTString<wchar_t>& a_rsOut, qITypeFormatParam&)
{
    _qFormatFileOpen(a_roOpen, a_rsOut);
}

// Fills a_roStatus for the path or, after ENOENT, for its case-resolved form. With a_bLink a link
// is described itself instead of what it points to, and the same function serves both attempts.
bool _qFileStat(qCTStr<char> const& a_rsPath, struct stat& a_roStatus, bool a_bLink)
{
    auto const pfStat = a_bLink ? &lstat : &stat;
    if (pfStat(a_rsPath.m_sz, &a_roStatus) == 0)
        return true;
    // Other errors, such as a folder that may not be searched, are final: another letter case is
    // looked for only when the name is absent.
    if (errno != ENOENT)
        return false;
    qCTString<char> sResolved;
    return qFile::ResolvePathCase(a_rsPath, sResolved, false) && pfStat(sResolved.m_sz, &a_roStatus) == 0;
}

// Null means failure. The first letter of the mode decides the lookup: "r" modes, "r+" included,
// need an existing file, while "w" and "a" modes may create one.
FILE* _qFileOpen(qCTStr<char> const& a_rsPath, char const* a_szMode)
{
    if (a_szMode[0] == 0)
        return nullptr;
    if (a_szMode[0] == 'r')
    {
        FILE* const pFile = std::fopen(a_rsPath.m_sz, a_szMode);
        if (pFile || errno != ENOENT)
            return pFile;
        qCTString<char> sResolved;
        // The last component must exist here too (false), because an "r" mode cannot create it.
        return qFile::ResolvePathCase(a_rsPath, sResolved, false) ? std::fopen(sResolved.m_sz, a_szMode) : nullptr;
    }
    // Creating: the file of another case is the one a case-insensitive system
    // would write, and missing folders may only differ by case.
    qCTString<char> sStorage;
    return std::fopen(qFile::GetRealPath(a_rsPath, sStorage, true).m_sz, a_szMode);
}

namespace qFile
{
bool OpenFile(tHandle& a_rhFile, qCTStr<char> const& a_rsPath, qCFileOpen const& a_roOpen)
{
    // The old value of the handle is overwritten without being closed, so a handle in use has to
    // be closed before it is passed in.
    a_rhFile = _qFileOpen(a_rsPath, a_roOpen.FileMode());
    return a_rhFile != nullptr;
}

bool CloseFile(tHandle& a_rhFile)
{
    if (!a_rhFile)
        return false;
    // fclose writes out what is still buffered, so a write error may show only here. The stream is
    // gone even when it fails, hence the handle is cleared either way.
    int const iResult = std::fclose(a_rhFile);
    a_rhFile = nullptr;
    return iResult == 0;
}

bool ReadFile(tHandle& a_rhFile, void* a_pBuffer, uint64_t a_uSize, bool* a_pbEnd)
{
    if (a_pbEnd)
        *a_pbEnd = false;
    if (a_uSize == 0)
        return true;
    size_t const uRead = std::fread(a_pBuffer, 1, a_uSize, a_rhFile);
    // With 60 bytes left, a request for 100 answers false with the flag clear, because bytes were
    // read; the next request reads nothing and sets it.
    if (uRead == 0 && a_pbEnd && std::feof(a_rhFile))
        *a_pbEnd = true;
    return uRead == a_uSize;
}

bool ReadFileAvailable(tHandle& a_rhFile, void* a_pBuffer, uint64_t a_uSize, uint64_t& a_ruCount)
{
    if (a_uSize == 0)
        return true;
    size_t const uRead = std::fread(a_pBuffer, 1, a_uSize, a_rhFile);
    // The count is 0 with a true result only at the end of the file, which lets a caller loop
    // until it gets 0. A partial read before an error is still true, with the bytes counted.
    a_ruCount = uRead;
    return uRead > 0 || std::feof(a_rhFile);
}

bool WriteFile(tHandle& a_rhFile, void const* a_pData, uint64_t a_uSize)
{
    // fwrite answers 0 for an empty block, which the comparison below would take for a failure.
    if (a_uSize == 0)
        return true;
    // One item of a_uSize bytes: the result is 1 only when the whole block was accepted. The bytes
    // may still sit in the stream's buffer until a flush or CloseFile.
    return std::fwrite(a_pData, a_uSize, 1, a_rhFile) == 1;
}

bool GetFileSize(tHandle& a_rhFile, uint64_t& a_ruSize)
{
    struct stat oStatus;
    if (fstat(fileno(a_rhFile), &oStatus) == 0)
    {
        a_ruSize = static_cast<uint64_t>(oStatus.st_size);
        return true;
    }
    // The position is remembered and put back, so measuring does not move the caller's next read
    // or write.
    long const iPosition = std::ftell(a_rhFile);
    std::fseek(a_rhFile, 0, SEEK_END);
    long const iEnd = std::ftell(a_rhFile);
    std::fseek(a_rhFile, iPosition, SEEK_SET);
    a_ruSize = iEnd < 0 ? 0 : static_cast<uint64_t>(iEnd);
    return true;
}

bool GetFileSize(qCTStr<char> const& a_rsPath, uint64_t& a_ruSize)
{
    struct stat oStatus;
    if (!_qFileStat(a_rsPath, oStatus))
        return false;
    a_ruSize = static_cast<uint64_t>(oStatus.st_size);
    return true;
}

bool GetFilePosition(tHandle& a_rhFile, uint64_t& a_ruPosition)
{
    long const iPosition = std::ftell(a_rhFile);
    // ftell answers -1 on failure; the output is then left as it was.
    if (iPosition < 0)
        return false;
    a_ruPosition = static_cast<uint64_t>(iPosition);
    return true;
}

// The indicator is set by a read that ran into the end, not by the position: after reading exactly
// the last byte it is still false.
bool IsFileAtEnd(tHandle& a_rhFile) { return std::feof(a_rhFile) != 0; }

bool SeekFileToPosition(tHandle& a_rhFile, uint64_t a_uPosition)
{
    // off_t is signed, so a larger value would turn into a negative offset.
    if (a_uPosition > uint64_t(INT64_MAX))
        return false;
    return fseeko(a_rhFile, static_cast<off_t>(a_uPosition), SEEK_SET) == 0;
}

bool SeekFileToBeginning(tHandle& a_rhFile) { return std::fseek(a_rhFile, 0, SEEK_SET) == 0; }

// With a size of 4 and the text "abcde" plus a line feed, the first call stores "abc" and answers
// false; the second stores "de" and the line feed and answers true.
bool ReadFileTextLine(tHandle& a_rhFile, char* a_pBuffer, unsigned int a_uSize, bool* a_pbEnd)
{
    if (a_pbEnd)
        *a_pbEnd = false;
    // Without room for even the terminator nothing is read or written to the buffer.
    if (a_uSize == 0)
        return true;
    unsigned int uStored = 0;
    bool bResult = false;
    // getc_unlocked and ferror_unlocked require the lock to be held; every way out of the loop is
    // a break, so the unlock below it is always reached.
    flockfile(a_rhFile);
    for (;;)
    {
        // Tested before reading, so the byte that does not fit is not taken from the stream.
        if (uStored == a_uSize - 1)
            break;                          // does not fit: the rest stays unread
        int const c = getc_unlocked(a_rhFile);
        if (c == EOF)
        {
            if (!ferror_unlocked(a_rhFile))
            {
                if (a_pbEnd)
                    *a_pbEnd = true;
                bResult = uStored > 0;
            }
            break;
        }
        a_pBuffer[uStored++] = static_cast<char>(c);
        if (c == '\n')
        {
            bResult = true;
            break;
        }
    }
    funlockfile(a_rhFile);
    // uStored is at most a_uSize - 1 here, so the terminator fits, also after an error or a line
    // that was too long.
    a_pBuffer[uStored] = 0;
    return bResult;
}

bool GetFileExists(qCTStr<char> const& a_rsPath)
{
    struct stat oStatus;
    return _qFileStat(a_rsPath, oStatus);
}
} // namespace qFile
