// Whole files: text and binary reads and writes, the copy of a file with its
// permissions and extended attributes, and the user's folders. A write is
// successful only once the bytes have left the C buffers (the close result
// counts): a full disk is a failure, not a short file reported as written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFile_local.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qUnicode.h"
#include "Platform/System/PfSystem.h"

namespace
{
// Whole-file reads and plain writes go through _qFileOpen, and each plain writer ends in
// _qWriteWholeFile, which creates or truncates the target in place. Copying works on descriptors
// instead, moving blocks with _qCopyData and _qWriteAll. Replacement keeps the old file until the
// new one is complete: write to a temporary, sync, close, rename, then sync the folder, in that
// order. Its write, sync and rename calls can be redirected through g_oFileReplaceSteps, which the
// qFileReplace functions consult on each call.
bool _qWriteWholeFile(qCTStr<char> const& a_rsPath, void const* a_pData, uint64_t a_uSize)
{
    FILE* const pFile = _qFileOpen(a_rsPath, "wb");
    if (!pFile)
        return false;
    // fwrite answers 0 for a size of 0, so an empty file has to be accepted separately.
    bool const bWritten = a_uSize == 0 || std::fwrite(a_pData, a_uSize, 1, pFile) == 1;
    // Closed before the results are combined, so the stream is released even after a failed write.
    bool const bClosed = std::fclose(pFile) == 0;
    return bWritten && bClosed;
}

// Writes the whole block, through interruptions and partial writes.
bool _qWriteAll(int a_iFd, char const* a_pData, size_t a_uSize)
{
    while (a_uSize > 0)
    {
        ssize_t const iWritten = write(a_iFd, a_pData, a_uSize);
        if (iWritten < 0)
        {
            // A signal arrived before anything was written; the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // If 4096 of 65536 bytes were taken, the next round starts 4096 further on with 61440
        // left.
        a_pData += iWritten;
        a_uSize -= size_t(iWritten);
    }
    return true;
}

// Copies from the current position of a_iFrom to its end, so the amount does not depend on a size
// measured earlier. Both descriptors stay open for the caller.
bool _qCopyData(int a_iFrom, int a_iTo)
{
    size_t const c_uBlock = 65536;
    qCBasicAllocator::qCGuard oBuffer(c_uBlock, 1);
    char* const pBuffer = static_cast<char*>(oBuffer.m_pBlock);
    for (;;)
    {
        ssize_t const iRead = read(a_iFrom, pBuffer, c_uBlock);
        if (iRead == 0)
            return true;
        if (iRead < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!_qWriteAll(a_iTo, pBuffer, size_t(iRead)))
            return false;
    }
}
} // namespace

// a_rsContent changes only on success; after any failure it still holds what the caller had in it.
bool qGetTextFileContentS(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsContent)
{
    FILE* pFile = _qFileOpen(a_rsPath, "rb");
    if (!pFile)
        return false;
    // A directory opens too, and seeking to its end may give an absurd size.
    struct stat oStatus;
    if (fstat(fileno(pFile), &oStatus) != 0 || S_ISDIR(oStatus.st_mode))
    {
        std::fclose(pFile);
        return false;
    }
    long iSize = -1;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        iSize = std::ftell(pFile);
    // A stream that cannot seek, such as a pipe, ends here: its size cannot be known in advance.
    if (iSize < 0 || std::fseek(pFile, 0, SEEK_SET) != 0)
    {
        std::fclose(pFile);
        return false;
    }
    bool bResult = true;
    if (iSize == 0)
        a_rsContent.Clear();
    else
    {
        // The file may have shrunk since its size was taken: only the bytes
        // actually read are text.
        size_t const uSize = static_cast<size_t>(iSize);
        // One byte more than the file for the terminator. If 10 bytes were measured and 6 read,
        // the terminator goes to index 6.
        qCBasicAllocator::qCGuard oBuffer(uSize + 1, 1);
        char* const pBuffer = static_cast<char*>(oBuffer.m_pBlock);
        size_t const uRead = std::fread(pBuffer, 1, uSize, pFile);
        if (std::ferror(pFile))
            bResult = false;
        else
        {
            pBuffer[uRead] = 0;
            a_rsContent = qCTStr<char>(pBuffer);
        }
    }
    std::fclose(pFile);
    return bResult;
}

bool qGetTextFileContent(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsContent)
{
    return qGetTextFileContentS(a_rsPath, a_rsContent);
}

bool qGetBinaryFileContent(qCTStr<char> const& a_rsPath, qCTVector<unsigned char>& a_rvContent)
{
    qFile::tHandle hFile = nullptr;
    if (!qFile::OpenFile(hFile, a_rsPath, qCFileOpen::BinaryReadExisting))
        return false;
    uint64_t uSize = 0;
    bool bResult = qFile::GetFileSize(hFile, uSize);
    if (bResult && uSize > 0)
    {
        // SetLength takes an unsigned int; without this test the cast would cut the size,
        // 4294967297 becoming 1.
        if (uSize > 0xFFFFFFFFu)
            bResult = false;                // more than a vector can hold
        else
        {
            a_rvContent.SetLength(static_cast<unsigned int>(uSize), true);
            // ReadFile wants the exact size, so a file that shrank after being measured is a
            // failure here, unlike in the text read.
            bResult = qFile::ReadFile(hFile, a_rvContent.GetData(), uSize);
        }
        // A short read has already filled part of the vector; clearing it keeps partial data from
        // being taken for the file.
        if (!bResult)
            a_rvContent.Clear();
    }
    qFile::CloseFile(hFile);
    return bResult;
}

bool qWriteBinaryFile(qCTStr<char> const& a_rsPath, void const* a_pData, uint64_t a_uSize)
{
    return _qWriteWholeFile(a_rsPath, a_pData, a_uSize);
}

bool qWriteTextFile(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsText)
{
    return _qWriteWholeFile(a_rsPath, a_rsText.m_sz, a_rsText.GetLength());
}

bool qWriteUtf8TextFile(qCTStr<char> const& a_rsPath, qCTStr<wchar_t> const& a_rsText)
{
    qCTString<char> sUtf8;
    qSUnicode::EncodeToUtf8(sUtf8, a_rsText);
    // The length is that of the encoded text in bytes, which differs from the number of wide
    // characters as soon as one is not ASCII.
    return _qWriteWholeFile(a_rsPath, sUtf8.m_sz, sUtf8.GetLength());
}

namespace
{
// One set for the whole process, read without a lock: it must not be changed while another thread
// is replacing a file.
qSFileReplaceSteps g_oFileReplaceSteps;
}

void _qSetFileReplaceSteps(qSFileReplaceSteps const& a_rSteps) { g_oFileReplaceSteps = a_rSteps; }

bool qFileReplaceWrite(int a_iFd, void const* a_pData, uint64_t a_uSize)
{
    if (!g_oFileReplaceSteps.m_pfWrite)
        return _qWriteAll(a_iFd, static_cast<char const*>(a_pData), static_cast<size_t>(a_uSize));
    char const* p = static_cast<char const*>(a_pData);
    while (a_uSize > 0)
    {
        // A function put in here has to follow write(2): it may take fewer bytes than offered, and
        // it sets errno when it answers a negative number.
        long const iWritten = g_oFileReplaceSteps.m_pfWrite(a_iFd, p, static_cast<unsigned long>(a_uSize));
        if (iWritten < 0 && errno == EINTR)
            continue;
        // A result of 0 also counts as failure, so a function that makes no progress cannot keep
        // the loop running.
        if (iWritten <= 0)
            return false;
        p += iWritten;
        a_uSize -= static_cast<uint64_t>(iWritten);
    }
    return true;
}

// Has to come before the rename: otherwise a power loss could leave the new name on a file whose
// bytes never reached the disk.
bool qFileReplaceSync(int a_iFd)
{
    return (g_oFileReplaceSteps.m_pfSync ? g_oFileReplaceSteps.m_pfSync(a_iFd) : fsync(a_iFd)) == 0;
}

bool qFileReplaceCommit(char const* a_szTemporary, char const* a_szTarget)
{
    // rename swaps the name in one step, so other processes see either the old file or the new
    // one. It works only within one file system, so the temporary must be on the target's.
    int const iRenamed = g_oFileReplaceSteps.m_pfRename ? g_oFileReplaceSteps.m_pfRename(a_szTemporary, a_szTarget)
                                                        : rename(a_szTemporary, a_szTarget);
    if (iRenamed != 0)
        return false;
    qCTString<char> sFolder;
    char const* const szSlash = std::strrchr(a_szTarget, '/');
    // The slash is kept: "/a/b.txt" gives "/a/", and "/b.txt" gives "/" where dropping it would
    // leave an empty path. A target without a slash lies in the current folder.
    if (szSlash)
        sFolder.AddRange(qCTStr<char>(a_szTarget), 0, static_cast<unsigned int>(szSlash - a_szTarget) + 1);
    else
        sFolder = "."_qs;
    // fsync needs a descriptor, and a folder can be opened only for reading. Failing to open it
    // does not change the result, as the rename is already done.
    int const iFolder = open(sFolder.m_sz, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFolder >= 0)
    {
        if (g_oFileReplaceSteps.m_pfSyncFolder)
            g_oFileReplaceSteps.m_pfSyncFolder(iFolder);
        else
            fsync(iFolder);
        close(iFolder);
    }
    return true;
}

bool qReplaceFileContent(qCTStr<char> const& a_rsPath, void const* a_pData, uint64_t a_uSize)
{
    qCTString<char> sStorage;
    // With the resolved name, an existing file of another letter case is replaced instead of
    // gaining a second file beside it.
    qCTStr<char> const& rsPath = qFile::GetRealPath(a_rsPath, sStorage, true);
    // "save.dat" becomes "save.dat.XXXXXX" in the same folder, which keeps the rename within one
    // file system. mkstemp overwrites the six X in place, so it needs a writable buffer, and
    // sTemporary then holds the real name.
    qCTString<char> sTemporary(rsPath, ".XXXXXX");
    int const iFile = mkstemp(sTemporary.UnConstBufferIfNeeded());
    if (iFile < 0)
        return false;
    // mkstemp makes the file private; the target gets the usual mode.
    mode_t const uMask = umask(0);
    // The mask can be read only by setting it, so the old value is put back at once. A mask of 022
    // gives the file mode 0644.
    umask(uMask);
    bool bOk = fchmod(iFile, 0666 & ~uMask) == 0;
    bOk = bOk && qFileReplaceWrite(iFile, a_pData, a_uSize);
    bOk = bOk && qFileReplaceSync(iFile);
    // close stands first in the expression so that it runs even when an earlier step failed; its
    // own failure also prevents the rename.
    bOk = close(iFile) == 0 && bOk;
    bOk = bOk && qFileReplaceCommit(sTemporary.m_sz, rsPath.m_sz);
    // The commit answers false only when the rename failed, so on each failing path the temporary
    // still has its name and can be removed.
    if (!bOk)
        unlink(sTemporary.m_sz);
    return bOk;
}

// The last parameter is ignored: an existing destination is replaced whatever it says. The source
// has to be a regular file, which excludes folders and devices.
bool qCopyFile(qCTStr<char> const& a_rsSource, qCTStr<char> const& a_rsDestination, bool)
{
    qCTString<char> sSourceStorage;
    qCTString<char> sDestinationStorage;
    // The source must exist in full, while the last component of the destination may be missing
    // (true).
    qCTStr<char> const& rsSource = qFile::GetRealPath(a_rsSource, sSourceStorage, false);
    qCTStr<char> const& rsDestination = qFile::GetRealPath(a_rsDestination, sDestinationStorage, true);

    int const iFrom = open(rsSource.m_sz, O_RDONLY | O_CLOEXEC);
    if (iFrom < 0)
        return false;
    struct stat oSource;
    struct stat oDestination;
    // Truncating the destination would destroy a source that is the same file.
    if (fstat(iFrom, &oSource) != 0 || !S_ISREG(oSource.st_mode) ||
        (stat(rsDestination.m_sz, &oDestination) == 0 && oDestination.st_dev == oSource.st_dev &&
         oDestination.st_ino == oSource.st_ino))
    {
        close(iFrom);
        return false;
    }
    // The mode matters only for a file created here and is reduced by the mask. A source of mode
    // 0444 still works: the mode of a new file does not limit the descriptor that creates it.
    int const iTo = open(rsDestination.m_sz, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, oSource.st_mode & 0777);
    if (iTo < 0)
    {
        close(iFrom);
        return false;
    }
    // Set after the data, because the mask does not apply to fchmod, an existing destination kept
    // its old mode, and writing can clear the set-user-ID bits.
    bool bResult = _qCopyData(iFrom, iTo) && fchmod(iTo, oSource.st_mode & 07777) == 0;
    if (bResult)
        Pf::CopyExtendedAttributes(iFrom, iTo);   // best effort: the target may not keep them
    close(iFrom);
    // Some file systems report a failed write only at close, so this result can still turn a
    // finished copy into a failure.
    if (close(iTo) != 0)
        bResult = false;
    return bResult;
}

qCTString<char> qGetCurrentUserDirectory()
{
    return qCTString<char>(Pf::UserDataDirectory().c_str());
}

// Follows the place of the program, not the user: users running the same executable get the same
// folder.
qCTString<char> qGetCurrentUserSaveGameDirectory()
{
    return qCTString<char>(Pf::ExecutableDirectory().c_str());
}
