// Files in memory blocks.
#include "K/KCore/CKFileMem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/IKFileStreamRecord.h"

// Serves the file interface from a CFileInMem block: only the position lives here, while data,
// length and capacity stay in the block. Open must succeed first; without a block the length is 0,
// so reads copy nothing and Write and Printf return 0. Write, Seek, GetString and Printf finish by
// handing the new position and length to the stream record.
bool CKFileMem::Open(char const* a_szBlock, EOpenFlags, void*)
{
    auto* pBlock = reinterpret_cast<CFileInMem*>(const_cast<char*>(a_szBlock));
    if (!pBlock || !pBlock->m_pData)
    {
        return false;
    }
    m_pBlock = pBlock;
    m_i32Position = 0;
    if (m_eInternalOpenMode == eModeWrite)
    {
        m_pBlock->m_i32Length = 0;
    }
    return true;
}

int CKFileMem::Close()
{
    m_pBlock = nullptr;
    return 0;
}

int CKFileMem::GetFileLength()
{
    return m_pBlock ? m_pBlock->m_i32Length : 0;
}

bool CKFileMem::Eof()
{
    return m_i32Position >= GetFileLength();
}

unsigned CKFileMem::Read(void* a_pBuffer, unsigned a_uSize)
{
    int64_t i64Left = static_cast<int64_t>(GetFileLength()) - m_i32Position;
    // With length 10 and position 6, a read of 10 copies 4. EndRead gets both sizes, and the
    // return value stays the size asked for.
    uint32_t u32Copied = i64Left <= 0 ? 0 : i64Left < a_uSize ? static_cast<uint32_t>(i64Left) : a_uSize;
    if (u32Copied)
    {
        std::memcpy(a_pBuffer, m_pBlock->m_pData + m_i32Position, u32Copied);
        m_i32Position += static_cast<int32_t>(u32Copied);
    }
    EndRead(a_pBuffer, a_uSize, u32Copied);
    return a_uSize;
}

unsigned CKFileMem::Write(void const* a_pBuffer, unsigned a_uSize)
{
    if (!m_pBlock || a_uSize == 0)
    {
        return 0;
    }
    // Summed in 64 bits so that an end beyond INT32_MAX is caught before the cast.
    int64_t i64End = static_cast<int64_t>(m_i32Position) + a_uSize;
    if (i64End > INT32_MAX || !m_pBlock->CheckAndAdjustMemoryBlock(static_cast<int32_t>(i64End)))
    {
        // A block that cannot grow takes what fits.
        i64End = m_pBlock->m_i32Size > m_i32Position ? m_pBlock->m_i32Size : m_i32Position;
    }
    // With capacity 10, position 8 and 5 bytes asked, the end falls back to 10 and 2 bytes are
    // copied; at full capacity the count is 0.
    auto u32Count = static_cast<uint32_t>(i64End - m_i32Position);
    if (u32Count)
    {
        std::memcpy(m_pBlock->m_pData + m_i32Position, a_pBuffer, u32Count);
    }
    m_i32Position += static_cast<int32_t>(u32Count);
    if (m_i32Position > m_pBlock->m_i32Length)
    {
        m_pBlock->m_i32Length = m_i32Position;
    }
    SyncStreamRecord(m_i32Position, GetFileLength());
    return u32Count;
}

int CKFileMem::Seek(int a_iOffset, ESeekPosition a_ePosition)
{
    int64_t i64Length = GetFileLength();
    // From the end the offset counts backwards: 3 on a length of 10 gives 7, while -1 gives 11 and
    // is refused.
    int64_t i64Target = a_ePosition == eSeekBegin     ? a_iOffset
                        : a_ePosition == eSeekCurrent ? static_cast<int64_t>(m_i32Position) + a_iOffset
                        : a_ePosition == eSeekFromEnd ? i64Length - a_iOffset
                                                      : -1;
    if (i64Target < 0 || i64Target > i64Length)
    {
        return 1;
    }
    m_i32Position = static_cast<int32_t>(i64Target);
    SyncStreamRecord(m_i32Position, GetFileLength());
    return 0;
}

char* CKFileMem::GetString(char* a_pBuffer, int a_iSize)
{
    // The buffer must hold a_iSize + 1 characters. A closed file also stops here, since its length
    // is 0, so the loop does not touch a null block.
    if (a_iSize < 0 || static_cast<int64_t>(GetFileLength()) - m_i32Position < int64_t(a_iSize) + 1)
    {
        return nullptr;
    }
    int i = 0;
    while (i < a_iSize)
    {
        char c = static_cast<char>(m_pBlock->m_pData[m_i32Position++]);
        a_pBuffer[i++] = c;
        // The newline stays in the text, and the terminator follows it.
        if (c == '\n')
        {
            break;
        }
    }
    a_pBuffer[i] = '\0';
    SyncStreamRecord(m_i32Position, GetFileLength());
    return a_pBuffer;
}

int CKFileMem::PutString(char const* a_szText)
{
    return static_cast<int>(Write(a_szText, static_cast<unsigned>(std::strlen(a_szText))));
}

int CKFileMem::Printf(char const* a_szFormat, ...)
{
    if (!m_pBlock)
    {
        return 0;
    }
    va_list args;
    va_start(args, a_szFormat);
    va_list again;
    // Measuring uses up the first argument list, so the pass that writes the text needs its own
    // copy.
    va_copy(again, args);
    int iLength = std::vsnprintf(nullptr, 0, a_szFormat, args);
    va_end(args);
    int64_t i64End = static_cast<int64_t>(m_i32Position) + (iLength > 0 ? iLength : 0);
    // Room for the terminator too; a block that cannot grow takes no cut text.
    if (iLength < 0 || i64End >= INT32_MAX || !m_pBlock->CheckAndAdjustMemoryBlock(static_cast<int32_t>(i64End + 1)))
    {
        va_end(again);
        return 0;
    }
    // The terminator must not cost the byte after the text.
    uint8_t u8After = m_pBlock->m_pData[i64End];
    std::vsnprintf(reinterpret_cast<char*>(m_pBlock->m_pData + m_i32Position), static_cast<size_t>(iLength) + 1,
                   a_szFormat, again);
    va_end(again);
    m_pBlock->m_pData[i64End] = u8After;
    m_i32Position = static_cast<int32_t>(i64End);
    // The length covers the text without its terminator, and does not shrink when the text lands
    // inside the file.
    m_pBlock->m_i32Length = m_i32Position > m_pBlock->m_i32Length ? m_i32Position : m_pBlock->m_i32Length;
    SyncStreamRecord(m_i32Position, GetFileLength());
    return iLength;
}
