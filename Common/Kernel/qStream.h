// The stream interfaces serializers and loaders read and write through (binary
// and text, each way), and their four streams: on a disk file and in memory.
// A stream owns its file handle or its content; a guard only closes. Nothing
// throws and no stream keeps an error state beyond the C file flags.
#pragma once

#include <cstdint>
#include <cstdio>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qString.h"

class qIReadTextStream;
class qCMemoryBinaryStream;

class qIWriteBinaryStream
{
public:
    virtual ~qIWriteBinaryStream() = default;
    virtual int64_t Write(void const* a_pData, uint64_t a_uSize) = 0;       // the size, or -1
};

class qIReadBinaryStream
{
public:
    virtual ~qIReadBinaryStream() = default;
    virtual bool Read(void* a_pBuffer, uint64_t a_uSize) = 0;               // exactly a_uSize bytes
    virtual bool Eof() = 0;
    virtual bool SeekToBeginning() = 0;
    virtual qCTStr<char> GetDebugDataSourceName() const { return qCTStr<char>(); }
};

class qIWriteTextStream
{
public:
    virtual ~qIWriteTextStream() = default;
    virtual bool PrintF(char const* a_szFormat, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual bool WriteLine(qCTStr<char> const& a_rsText) = 0;               // the text and one line feed
    // Copies the source line by line; see qIReadTextStream::WriteToStream.
    bool ReadFromStream(qIReadTextStream& a_roSource);
};

class qIReadTextStream
{
public:
    virtual ~qIReadTextStream() = default;
    // The length of the line read (without its line end), or -1 when it does
    // not fit in a_uSize - 1 characters or cannot be read.
    virtual int ReadLine(char* a_pBuffer, unsigned int a_uSize) = 0;
    virtual bool ReadHexValue(int& a_riValue) = 0;                           // at most two hexadecimal digits
    virtual bool IsEof() = 0;
    virtual qCTStr<char> GetDebugDataSourceName() const { return "<Unbknown Text Stream>"_qs; }
    // Line by line until the source's end. A file whose last line ends with a
    // line feed is seen at its end only after one more read: the copy then
    // ends with one extra empty line.
    bool WriteToStream(qIWriteTextStream& a_roTarget);
};

class qCFileBinaryStream;
class qCFileTextStream;

// Closes the guarded stream, when it is still open, at the end of the scope.
class qCFileBinaryStreamGuard
{
public:
    qCFileBinaryStream* m_pStream = nullptr;
    qCFileBinaryStreamGuard() = default;
    ~qCFileBinaryStreamGuard();
    qCFileBinaryStreamGuard(qCFileBinaryStreamGuard const&) = delete;
    qCFileBinaryStreamGuard& operator=(qCFileBinaryStreamGuard const&) = delete;
};

class qCFileTextStreamGuard
{
public:
    qCFileTextStream* m_pStream = nullptr;
    qCFileTextStreamGuard() = default;
    ~qCFileTextStreamGuard();
    qCFileTextStreamGuard(qCFileTextStreamGuard const&) = delete;
    qCFileTextStreamGuard& operator=(qCFileTextStreamGuard const&) = delete;
};

// What the file streams share: the handle and the rights it was opened with.
// Each open closes the previous file first.
class _qCFileStreamBase
{
public:
    static constexpr qSFileOpenRights::EType c_eClosed = static_cast<qSFileOpenRights::EType>(3);

    FILE* m_pFile = nullptr;
    qSFileOpenRights::EType m_eRights = c_eClosed;

    bool IsOpen() const { return m_pFile != nullptr; }
    bool IsOpenAsRead() const { return IsOpen() && qSFileOpenRights::HasRead(m_eRights); }
    bool IsOpenAsWrite() const { return IsOpen() && qSFileOpenRights::HasWrite(m_eRights); }
    void Close();

protected:
    _qCFileStreamBase() = default;
    ~_qCFileStreamBase() { Close(); }
    bool _Open(qCTStr<char> const& a_rsPath, qSFileOpenTarget::EType a_eTarget, qSFileOpenRights::EType a_eRights,
               bool a_bBinary);
};

class qCFileBinaryStream : public qIWriteBinaryStream, public qIReadBinaryStream, public _qCFileStreamBase
{
public:
    qCFileBinaryStream() = default;
    ~qCFileBinaryStream() override = default;
    qCFileBinaryStream(qCFileBinaryStream const&) = delete;
    qCFileBinaryStream& operator=(qCFileBinaryStream const&) = delete;

    bool OpenAsRead(qCTStr<char> const& a_rsPath);           // existing file, "rb"
    bool OpenAsWriteCreate(qCTStr<char> const& a_rsPath);    // created or truncated, "wb"
    bool OpenAsRead(qCTStr<char> const& a_rsPath, qCFileBinaryStreamGuard& a_roGuard);
    bool OpenAsWriteCreate(qCTStr<char> const& a_rsPath, qCFileBinaryStreamGuard& a_roGuard);

    int64_t Write(void const* a_pData, uint64_t a_uSize) override;
    bool Read(void* a_pBuffer, uint64_t a_uSize) override;
    // Up to a_uSize bytes; true when something was read or the end was reached.
    bool ReadAvailable(void* a_pBuffer, uint64_t a_uSize, uint64_t& a_ruCount);
    bool Eof() override;
    bool SeekToBeginning() override;
    bool SeekToPosition(uint64_t a_uPosition);
    uint64_t GetFileSize();                                  // all bits set when unknown
    int64_t WriteMemoryStreamContentToFile(qCMemoryBinaryStream const& a_roMemory);   // its whole content
    // Reads as many bytes as the file holds, from the current position, into
    // the memory stream: in place of its content, or after it. Its read
    // position does not change; a failed read leaves it as long as before.
    bool ReadFileContentToMemoryStream(qCMemoryBinaryStream& a_roMemory, bool a_bReplace);
};

class qCFileTextStream : public qIWriteTextStream, public qIReadTextStream, public _qCFileStreamBase
{
public:
    qCFileTextStream() = default;
    ~qCFileTextStream() override = default;
    qCFileTextStream(qCFileTextStream const&) = delete;
    qCFileTextStream& operator=(qCFileTextStream const&) = delete;

    bool OpenAsRead(qCTStr<char> const& a_rsPath);           // "rt"
    bool OpenAsWriteCreate(qCTStr<char> const& a_rsPath);    // "wt"
    bool OpenAsRead(qCTStr<char> const& a_rsPath, qCFileTextStreamGuard& a_roGuard);
    bool OpenAsWriteCreate(qCTStr<char> const& a_rsPath, qCFileTextStreamGuard& a_roGuard);

    bool PrintF(char const* a_szFormat, ...) override __attribute__((format(printf, 2, 3)));   // false for an empty result
    bool WriteLine(qCTStr<char> const& a_rsText) override;
    bool ReadHexValue(int& a_riValue) override;
    int ReadLine(char* a_pBuffer, unsigned int a_uSize) override;   // carriage return and line feed cut
    bool IsEof() override;
};

class qCMemoryBinaryStream : public qIWriteBinaryStream, public qIReadBinaryStream
{
public:
    qCTVector<unsigned char> m_vContent;
    unsigned int m_uPosition = 0;

    int64_t Write(void const* a_pData, uint64_t a_uSize) override;     // appended whatever the position
    // False at the end (even for 0 bytes) or when fewer bytes remain.
    bool Read(void* a_pBuffer, uint64_t a_uSize) override;
    bool Eof() override { return m_uPosition >= m_vContent.GetLength(); }
    bool SeekToBeginning() override
    {
        m_uPosition = 0;
        return true;
    }
    // Relative; false at the end, or when the move would leave the content
    // (the end itself is a valid position).
    bool Seek(int64_t a_iOffset);
    qCTBuffer<unsigned char> GetContentAtReadPosition();    // empty (count 0, null) at the end
    // Position 0 and exactly a_uSize bytes (new ones zeroed) for the caller to
    // fill; 0 frees the content and answers null.
    unsigned char* SetEmptyBuffer(unsigned int a_uSize);
};

class qCMemoryTextStream : public qIWriteTextStream, public qIReadTextStream
{
public:
    qCTString<char> m_sContent;
    int m_iPosition = 0;

    bool PrintF(char const* a_szFormat, ...) override __attribute__((format(printf, 2, 3)));
    bool WriteLine(qCTStr<char> const& a_rsText) override;
    // Scans "%02x" at the position, then moves on by two characters whatever
    // the scan found.
    bool ReadHexValue(int& a_riValue) override;
    // Reads to a line feed or the end, then passes every following line end,
    // so empty lines are never returned. A NUL ends the text. As the file
    // stream does, the line's text stops at its first carriage return (the
    // rest of that line is passed over), so a text reads the same from disk
    // and from memory. -1 when the line does not fit: a_uSize - 1 characters
    // are stored and the rest stays to be read.
    int ReadLine(char* a_pBuffer, unsigned int a_uSize) override;
    bool IsEof() override { return m_iPosition >= static_cast<int>(m_sContent.GetLength()); }
};
