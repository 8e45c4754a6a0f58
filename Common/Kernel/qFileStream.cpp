// Streams on a disk file through the qFile handle functions. A closed stream
// answers every read and write with a failure.
#include <cstdarg>
#include <cstring>

#include "Common/Kernel/qStream.h"

// Closes what a guarded open call left open; a stream already closed by hand is skipped. The
// stream is read here, so it must outlive the guard: declare the guard after it.
qCFileBinaryStreamGuard::~qCFileBinaryStreamGuard()
{
    if (m_pStream && m_pStream->IsOpen())
        m_pStream->Close();
}

qCFileTextStreamGuard::~qCFileTextStreamGuard()
{
    if (m_pStream && m_pStream->IsOpen())
        m_pStream->Close();
}

void _qCFileStreamBase::Close()
{
    if (m_pFile)
        qFile::CloseFile(m_pFile);
    // Clearing the handle is what makes later reads and writes fail and a second Close do nothing.
    m_pFile = nullptr;
    m_eRights = c_eClosed;
}

bool _qCFileStreamBase::_Open(qCTStr<char> const& a_rsPath, qSFileOpenTarget::EType a_eTarget,
                              qSFileOpenRights::EType a_eRights, bool a_bBinary)
{
    // A handle from an earlier open would be lost when m_pFile is overwritten. If the new open
    // then fails, the stream does not return to the earlier file.
    Close();
    if (!qFile::OpenFile(m_pFile, a_rsPath, qCFileOpen(a_eTarget, a_eRights, qSFileOpenPosition::Begin, a_bBinary)))
        return false;
    m_eRights = a_eRights;
    return true;
}

// ---------------------------------------------------------------- binary

bool qCFileBinaryStream::OpenAsRead(qCTStr<char> const& a_rsPath)
{
    return _Open(a_rsPath, qSFileOpenTarget::Existing, qSFileOpenRights::Read, true);
}

bool qCFileBinaryStream::OpenAsWriteCreate(qCTStr<char> const& a_rsPath)
{
    return _Open(a_rsPath, qSFileOpenTarget::Any, qSFileOpenRights::Write, true);
}

bool qCFileBinaryStream::OpenAsRead(qCTStr<char> const& a_rsPath, qCFileBinaryStreamGuard& a_roGuard)
{
    if (!OpenAsRead(a_rsPath))
        return false;
    a_roGuard.m_pStream = this;
    return true;
}

bool qCFileBinaryStream::OpenAsWriteCreate(qCTStr<char> const& a_rsPath, qCFileBinaryStreamGuard& a_roGuard)
{
    if (!OpenAsWriteCreate(a_rsPath))
        return false;
    a_roGuard.m_pStream = this;
    return true;
}

// Answers a_uSize or -1, and a partial write counts as -1 although some bytes may have reached the
// file. Size 0 answers 0 before the stream is looked at, even a closed one.
int64_t qCFileBinaryStream::Write(void const* a_pData, uint64_t a_uSize)
{
    if (a_uSize == 0)
        return 0;
    if (!m_pFile || std::fwrite(a_pData, 1, a_uSize, m_pFile) != a_uSize)
        return -1;
    return static_cast<int64_t>(a_uSize);
}

bool qCFileBinaryStream::Read(void* a_pBuffer, uint64_t a_uSize)
{
    if (a_uSize == 0)
        return true;
    return m_pFile && qFile::ReadFile(m_pFile, a_pBuffer, a_uSize);
}

// a_ruCount is not touched for size 0 or on a closed stream, so the caller sets it beforehand.
bool qCFileBinaryStream::ReadAvailable(void* a_pBuffer, uint64_t a_uSize, uint64_t& a_ruCount)
{
    if (a_uSize == 0)
        return true;
    return m_pFile && qFile::ReadFileAvailable(m_pFile, a_pBuffer, a_uSize, a_ruCount);
}

bool qCFileBinaryStream::Eof() { return !m_pFile || qFile::IsFileAtEnd(m_pFile); }

bool qCFileBinaryStream::SeekToBeginning() { return m_pFile && qFile::SeekFileToBeginning(m_pFile); }

bool qCFileBinaryStream::SeekToPosition(uint64_t a_uPosition)
{
    return m_pFile && qFile::SeekFileToPosition(m_pFile, a_uPosition);
}

uint64_t qCFileBinaryStream::GetFileSize()
{
    uint64_t uSize = 0;
    // Zero is a valid size, so failure is reported as the largest 64-bit value.
    if (!m_pFile || !qFile::GetFileSize(m_pFile, uSize))
        return ~uint64_t(0);
    return uSize;
}

int64_t qCFileBinaryStream::WriteMemoryStreamContentToFile(qCMemoryBinaryStream const& a_roMemory)
{
    return Write(a_roMemory.m_vContent.GetData(), a_roMemory.m_vContent.GetLength());
}

bool qCFileBinaryStream::ReadFileContentToMemoryStream(qCMemoryBinaryStream& a_roMemory, bool a_bReplace)
{
    // The size is that of the whole file, but Read goes on from the current position, so call this
    // with the stream at its beginning.
    uint64_t const uSize = GetFileSize();
    if (uSize == ~uint64_t(0))
        return false;
    if (uSize == 0)
    {
        if (a_bReplace)
            a_roMemory.SetEmptyBuffer(0);
        return true;
    }
    // When 4 bytes are appended to 10 held, uOffset is 10, the content grows to 14 and the file's
    // bytes land at 10 to 13.
    uint64_t const uOffset = a_bReplace ? 0 : a_roMemory.m_vContent.GetLength();
    if (uOffset + uSize > 0xFFFFFFFFu)
        return false;                       // more than the content can hold
    a_roMemory.m_vContent.SetLength(static_cast<unsigned int>(uOffset + uSize), true);
    if (Read(a_roMemory.m_vContent.GetData() + uOffset, uSize))
        return true;
    // Drops the room made for the failed read: an append gets its old length back, a replace ends
    // with empty content.
    a_roMemory.m_vContent.SetLength(static_cast<unsigned int>(uOffset), true);
    return false;
}

// ---------------------------------------------------------------- text

bool qCFileTextStream::OpenAsRead(qCTStr<char> const& a_rsPath)
{
    return _Open(a_rsPath, qSFileOpenTarget::Existing, qSFileOpenRights::Read, false);
}

bool qCFileTextStream::OpenAsWriteCreate(qCTStr<char> const& a_rsPath)
{
    return _Open(a_rsPath, qSFileOpenTarget::Any, qSFileOpenRights::Write, false);
}

bool qCFileTextStream::OpenAsRead(qCTStr<char> const& a_rsPath, qCFileTextStreamGuard& a_roGuard)
{
    if (!OpenAsRead(a_rsPath))
        return false;
    a_roGuard.m_pStream = this;
    return true;
}

bool qCFileTextStream::OpenAsWriteCreate(qCTStr<char> const& a_rsPath, qCFileTextStreamGuard& a_roGuard)
{
    if (!OpenAsWriteCreate(a_rsPath))
        return false;
    a_roGuard.m_pStream = this;
    return true;
}

bool qCFileTextStream::PrintF(char const* a_szFormat, ...)
{
    if (!m_pFile)
        return false;
    va_list Args;
    va_start(Args, a_szFormat);
    int const iWritten = std::vfprintf(m_pFile, a_szFormat, Args);
    va_end(Args);
    // vfprintf returns the number of characters, so a call that prints nothing, such as "%s" with
    // an empty text, answers false.
    return iWritten > 0;
}

bool qCFileTextStream::WriteLine(qCTStr<char> const& a_rsText)
{
    if (!m_pFile)
        return false;
    unsigned int const uLength = a_rsText.GetLength();
    bool const bText = uLength == 0 || std::fwrite(a_rsText.m_sz, 1, uLength, m_pFile) == uLength;
    // The line end is tried first so that it goes out even when the text was cut short.
    return std::fputc('\n', m_pFile) != EOF && bText;
}

bool qCFileTextStream::ReadHexValue(int& a_riValue)
{
    unsigned int uValue = 0;
    // Takes at most two hex digits after skipping white space: "1A2B" gives 26, and the next call
    // 43. On failure a_riValue keeps its value.
    if (!m_pFile || std::fscanf(m_pFile, "%02x", &uValue) != 1)
        return false;
    a_riValue = static_cast<int>(uValue);
    return true;
}

int qCFileTextStream::ReadLine(char* a_pBuffer, unsigned int a_uSize)
{
    if (a_uSize == 0 || !m_pFile)
        return -1;
    a_pBuffer[0] = 0;
    bool bEnd = false;
    // A failed read that reports the end is not an error: if nothing was read, the buffer emptied
    // above gives length 0, so a caller tells the end from an empty line with IsEof.
    if (!qFile::ReadFileTextLine(m_pFile, a_pBuffer, a_uSize, &bEnd) && !bEnd)
        return -1;
    // Cuts at the first line end character, so "ab\r\n" gives 2; without one the index is that of
    // the closing zero, and writing it again changes nothing.
    size_t const uLength = std::strcspn(a_pBuffer, "\r\n");
    a_pBuffer[uLength] = 0;
    return static_cast<int>(uLength);
}

bool qCFileTextStream::IsEof() { return !m_pFile || qFile::IsFileAtEnd(m_pFile); }
