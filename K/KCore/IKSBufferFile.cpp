// Block-buffered reading, writing and seeking.
#include "K/KCore/IKSBufferFile.h"

#include <cstdlib>
#include <cstring>

#include "K/KCore/IKFileStreamRecord.h"

// Serves reads, writes and seeks from one aligned block in memory and calls OperateBuffer for the
// device. Block index, buffer position, dirty mark and stale mark together say what the buffer
// holds; a buffer position equal to the block size makes the next transfer pick a block from the
// file position. Reads, writes and seeks first close the in-place window, a stretch of the buffer
// described by pointer and size, and reads and seeks open it again when done. AllocateBuffer has
// to succeed before blocks can be loaded.
IKSBufferFile::IKSBufferFile(int a_iBlockSize, int a_iAlignment)
    : m_i32BlockSize(a_iBlockSize), m_i32Alignment(a_iAlignment), m_i32BufferPosition(a_iBlockSize)
{
}

IKSBufferFile::~IKSBufferFile()
{
    FreeBuffer();
}

bool IKSBufferFile::AllocateBuffer()
{
    FreeBuffer();
    // The extra m_i32Alignment bytes leave room to move the start up to an aligned address without
    // losing any of the block.
    m_pRawBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(m_i32BlockSize) + m_i32Alignment));
    if (!m_pRawBuffer)
    {
        return false;
    }
    uintptr_t uAt = reinterpret_cast<uintptr_t>(m_pRawBuffer);
    uintptr_t uAlign = m_i32Alignment > 0 ? static_cast<uintptr_t>(m_i32Alignment) : 1;
    // With the raw block at address 1000 and an alignment of 64, 1000 % 64 is 40, so the start
    // moves up 24 bytes to 1024. The outer remainder turns a step of 64 into 0 when the address is
    // already aligned.
    m_pBuffer = m_pRawBuffer + (uAlign - uAt % uAlign) % uAlign;
    return true;
}

void IKSBufferFile::FreeBuffer()
{
    // The window points into the buffer, so it has to be closed before the memory is freed.
    // Changed bytes are not written here; Flush does that.
    CloseInPlace();
    std::free(m_pRawBuffer);
    m_pRawBuffer = nullptr;
    m_pBuffer = nullptr;
}

void IKSBufferFile::ResetBlock()
{
    CloseInPlace();
    // Index -1 and a full buffer position make the next transfer fetch its block anew. Changes
    // still in the buffer are dropped, and the file length is kept.
    m_i32BlockIndex = -1;
    m_i32BufferPosition = m_i32BlockSize;
    m_i32Position = 0;
    m_bDirty = false;
    m_bBufferStale = false;
}

void IKSBufferFile::CloseInPlace()
{
    FoldInPlace();
    m_pInPlace = nullptr;
    m_u32InPlace = 0;
    m_pInPlaceStream = nullptr;
    m_pi64InPlaceRecord = nullptr;
}

void IKSBufferFile::OpenInPlace()
{
    CloseInPlace();
    // No window opens unless the buffer holds the current block's own bytes and there are bytes
    // left both in the block and in the file.
    if (!m_pBuffer || m_i32BlockIndex < 0 || m_bBufferStale || m_i32BufferPosition >= m_i32BlockSize ||
        m_i32Position >= m_i32Length)
    {
        return;
    }
    int32_t i32InBlock = m_i32BlockSize - m_i32BufferPosition;
    int32_t i32InFile = m_i32Length - m_i32Position;
    m_pInPlace = m_pBuffer + m_i32BufferPosition;
    // The window ends at the block's end or the file's end, whichever comes first. With blocks of
    // 4096, position 4000 and length 4050, the block has 96 bytes left and the file 50, so it
    // covers 50.
    m_u32InPlace = static_cast<uint32_t>(i32InBlock < i32InFile ? i32InBlock : i32InFile);
    m_pInPlaceStream = m_pLwStream;
    if (m_pLwStream && (m_pLwStream->type == lwSTREAMFILENAME || m_pLwStream->type == lwSTREAMFILE))
    {
        // The record is brought up to date before its address is kept, so that it agrees with the
        // start of the window.
        SyncStreamRecord(m_i32Position, m_i32Length);
        m_pi64InPlaceRecord = &m_pLwStream->Type.file->m_iPosition;
    }
}

bool IKSBufferFile::Aligned(void const* a_p) const
{
    return m_i32Alignment <= 1 || reinterpret_cast<uintptr_t>(a_p) % static_cast<uintptr_t>(m_i32Alignment) == 0;
}

int32_t IKSBufferFile::BlockBytes(int32_t a_i32Index) const
{
    // Computed in 64 bits, as the index times the block size may pass the 32-bit range. With
    // length 10000 and blocks of 4096, block 2 holds 10000 - 8192 = 1808 bytes and block 3 holds
    // none.
    int64_t i64Left = static_cast<int64_t>(m_i32Length) - static_cast<int64_t>(a_i32Index) * m_i32BlockSize;
    return i64Left <= 0 ? 0 : i64Left < m_i32BlockSize ? static_cast<int32_t>(i64Left) : m_i32BlockSize;
}

bool IKSBufferFile::LoadBlock(int32_t a_i32Index)
{
    int32_t i32Size = BlockBytes(a_i32Index);
    // Loading overwrites the buffer, so callers flush first. A block at or past the end of the
    // file has no bytes and becomes current without a device read. On success the caller still has
    // to set the buffer position.
    if (i32Size > 0 && OperateBuffer(nullptr, m_pBuffer, a_i32Index * m_i32BlockSize, i32Size) != i32Size)
    {
        m_i32BlockIndex = -1;
        m_i32BufferPosition = m_i32BlockSize;
        return false;
    }
    m_i32BlockIndex = a_i32Index;
    m_bBufferStale = false;
    return true;
}

int IKSBufferFile::Flush()
{
    FoldInPlace();
    if (!m_bDirty || m_i32BlockIndex < 0)
    {
        return 0;
    }
    m_bDirty = false;
    // Only the part of the block inside the file length is written, so the length must already
    // include new bytes when a flush comes.
    int32_t i32Size = BlockBytes(m_i32BlockIndex);
    return OperateBuffer(m_pBuffer, nullptr, m_i32BlockIndex * m_i32BlockSize, i32Size) == i32Size ? 0 : -1;
}

bool IKSBufferFile::ReadBuffered(void* a_pBuffer, unsigned a_uSize)
{
    // All or nothing: either the whole read lies in the buffered block and in the file, or nothing
    // changes and the caller takes the longer way. A read of 4 bytes with 2 left in the block is
    // refused here and split by ReadThroughBuffer.
    if (m_i32BlockIndex < 0 || m_bBufferStale ||
        a_uSize > static_cast<uint32_t>(m_i32BlockSize - m_i32BufferPosition) ||
        a_uSize > static_cast<uint32_t>(m_i32Length - m_i32Position))
    {
        return false;
    }
    // Fields of 4 bytes (handles, counts, flags) are most reads: copied in place.
    if (a_uSize == 4)
    {
        std::memcpy(a_pBuffer, m_pBuffer + m_i32BufferPosition, 4);
    }
    else
    {
        std::memcpy(a_pBuffer, m_pBuffer + m_i32BufferPosition, a_uSize);
    }
    m_i32BufferPosition += static_cast<int32_t>(a_uSize);
    m_i32Position += static_cast<int32_t>(a_uSize);
    m_u32LastReadCount = a_uSize;
    if (m_pLwStream)
    {
        SyncStreamRecord(m_i32Position, m_i32Length);
    }
    return true;
}

unsigned IKSBufferFile::Read(void* a_pBuffer, unsigned a_uSize)
{
    CloseInPlace();
    unsigned uAnswer = ReadThroughBuffer(a_pBuffer, a_uSize);
    OpenInPlace();
    return uAnswer;
}

unsigned IKSBufferFile::ReadThroughBuffer(void* a_pBuffer, unsigned a_uSize)
{
    // Most reads are a few bytes inside the buffered block.
    if (ReadBuffered(a_pBuffer, a_uSize))
    {
        return a_uSize;
    }
    auto* pOut = static_cast<uint8_t*>(a_pBuffer);
    int64_t i64Left = static_cast<int64_t>(m_i32Length) - m_i32Position;
    uint32_t u32Wanted = i64Left <= 0 ? 0 : i64Left < a_uSize ? static_cast<uint32_t>(i64Left) : a_uSize;
    uint32_t u32Copied = 0;
    bool bFellShort = false;
    while (u32Copied < u32Wanted)
    {
        uint32_t u32Remaining = u32Wanted - u32Copied;
        if (m_i32BlockIndex < 0 || m_i32BufferPosition >= m_i32BlockSize)
        {
            int32_t i32Index = m_i32Position / m_i32BlockSize;
            int32_t i32Within = m_i32Position % m_i32BlockSize;
            // Changed bytes have to reach the device before the buffer is given to another block.
            if (Flush() != 0)
            {
                bFellShort = true;
                break;
            }
            // A whole block goes straight into the caller's memory if that is aligned. It cannot
            // run past the end, because u32Remaining is already limited to what the file has left.
            if (i32Within == 0 && u32Remaining >= static_cast<uint32_t>(m_i32BlockSize) && Aligned(pOut + u32Copied))
            {
                if (OperateBuffer(nullptr, pOut + u32Copied, i32Index * m_i32BlockSize, m_i32BlockSize) != m_i32BlockSize)
                {
                    m_i32BlockIndex = -1;
                    bFellShort = true;
                    break;
                }
                m_i32BlockIndex = i32Index;
                m_i32BufferPosition = m_i32BlockSize;  // the buffer holds none of it
                m_bBufferStale = true;
                m_i32Position += m_i32BlockSize;
                u32Copied += static_cast<uint32_t>(m_i32BlockSize);
                continue;
            }
            if (!LoadBlock(i32Index))
            {
                bFellShort = true;
                break;
            }
            m_i32BufferPosition = i32Within;
        }
        uint32_t u32Take = static_cast<uint32_t>(m_i32BlockSize - m_i32BufferPosition);
        u32Take = u32Take < u32Remaining ? u32Take : u32Remaining;
        std::memcpy(pOut + u32Copied, m_pBuffer + m_i32BufferPosition, u32Take);
        m_i32BufferPosition += static_cast<int32_t>(u32Take);
        m_i32Position += static_cast<int32_t>(u32Take);
        u32Copied += u32Take;
    }
    EndRead(a_pBuffer, a_uSize, u32Copied);
    // A device that fell short answers what it missed; the end of the file does not.
    return bFellShort ? a_uSize - (u32Wanted - u32Copied) : a_uSize;
}

bool IKSBufferFile::ReadExactByCall(void* a_pBuffer, unsigned a_uSize)
{
    if (a_uSize == 0)
    {
        return true;
    }
    CloseInPlace();
    // The bytes left are checked first because ReadThroughBuffer answers the full size even at the
    // end of the file: asking for 8 with 5 left would look like a success.
    bool bRead = ReadBuffered(a_pBuffer, a_uSize) || (static_cast<uint64_t>(KFileBytesLeft(this)) >= a_uSize &&
                                                      ReadThroughBuffer(a_pBuffer, a_uSize) == a_uSize);
    OpenInPlace();
    return bRead;
}

unsigned IKSBufferFile::Write(void const* a_pBuffer, unsigned a_uSize)
{
    CloseInPlace();
    auto const* pIn = static_cast<uint8_t const*>(a_pBuffer);
    uint32_t u32Done = 0;
    // Positions are 32-bit: a write that would pass 2 GB stops there.
    int64_t i64Room = INT32_MAX - static_cast<int64_t>(m_i32Position);
    // With the position 10 below INT32_MAX, a write of 100 is cut to 10, and the caller sees the
    // smaller count.
    uint32_t u32Size = i64Room < a_uSize ? static_cast<uint32_t>(i64Room) : a_uSize;
    while (u32Done < u32Size)
    {
        uint32_t u32Remaining = u32Size - u32Done;
        if (m_i32BlockIndex < 0 || m_i32BufferPosition >= m_i32BlockSize)
        {
            int32_t i32Index = m_i32Position / m_i32BlockSize;
            int32_t i32Within = m_i32Position % m_i32BlockSize;
            if (Flush() != 0)
            {
                break;
            }
            if (i32Within == 0 && u32Remaining >= static_cast<uint32_t>(m_i32BlockSize) && Aligned(pIn + u32Done))
            {
                if (OperateBuffer(pIn + u32Done, nullptr, i32Index * m_i32BlockSize, m_i32BlockSize) != m_i32BlockSize)
                {
                    m_i32BlockIndex = -1;
                    break;
                }
                m_i32BlockIndex = i32Index;
                m_i32BufferPosition = m_i32BlockSize;
                m_bBufferStale = true;
                m_i32Position += m_i32BlockSize;
                m_i32Length = m_i32Position > m_i32Length ? m_i32Position : m_i32Length;
                u32Done += static_cast<uint32_t>(m_i32BlockSize);
                continue;
            }
            // The block's other bytes must survive the partial overwrite.
            bool bKeepRest = i32Within != 0 || u32Remaining < static_cast<uint32_t>(m_i32BlockSize);
            // A full block from unaligned memory needs no load, since the copy below replaces all
            // of it.
            if (bKeepRest ? !LoadBlock(i32Index) : false)
            {
                break;
            }
            m_i32BlockIndex = i32Index;
            m_i32BufferPosition = i32Within;
            m_bBufferStale = false;  // what the copy below leaves is the block
        }
        uint32_t u32Take = static_cast<uint32_t>(m_i32BlockSize - m_i32BufferPosition);
        u32Take = u32Take < u32Remaining ? u32Take : u32Remaining;
        std::memcpy(m_pBuffer + m_i32BufferPosition, pIn + u32Done, u32Take);
        m_bDirty = true;
        m_i32BufferPosition += static_cast<int32_t>(u32Take);
        m_i32Position += static_cast<int32_t>(u32Take);
        // The length grows along with the position, because Flush uses it to work out how many
        // bytes of the block to write.
        m_i32Length = m_i32Position > m_i32Length ? m_i32Position : m_i32Length;
        u32Done += u32Take;
    }
    SyncStreamRecord(m_i32Position, m_i32Length);
    return u32Done;
}

int IKSBufferFile::Seek(int a_iOffset, ESeekPosition a_ePosition)
{
    CloseInPlace();
    int iAnswer = SeekInBuffer(a_iOffset, a_ePosition);
    OpenInPlace();
    return iAnswer;
}

int IKSBufferFile::SeekInBuffer(int a_iOffset, ESeekPosition a_ePosition)
{
    // An offset from the end counts backwards: 10 in a file of 100 bytes gives 90. An unknown
    // origin gives -1 and is refused below, while a target equal to the length is allowed.
    int64_t i64Target = a_ePosition == eSeekBegin     ? a_iOffset
                        : a_ePosition == eSeekCurrent ? static_cast<int64_t>(m_i32Position) + a_iOffset
                        : a_ePosition == eSeekFromEnd ? static_cast<int64_t>(m_i32Length) - a_iOffset
                                                      : -1;
    if (i64Target < 0 || i64Target > m_i32Length)
    {
        return -1;
    }
    auto i32Target = static_cast<int32_t>(i64Target);
    int32_t i32Index = i32Target / m_i32BlockSize;
    // After a direct transfer the buffer holds another block's bytes: even
    // within the same block it is written back when changed and loaded again.
    if (i32Index != m_i32BlockIndex || m_bBufferStale)
    {
        if (Flush() != 0 || !LoadBlock(i32Index))
        {
            // The file position stays where it was, but the block is given up, so the next
            // transfer loads the block for the old position again.
            m_i32BlockIndex = -1;
            m_i32BufferPosition = m_i32BlockSize;
            SyncStreamRecord(m_i32Position, m_i32Length);
            return -1;
        }
    }
    // With blocks of 4096, target 5000 lies in block 1 at 5000 - 4096 = 904.
    m_i32BufferPosition = i32Target - i32Index * m_i32BlockSize;
    m_i32Position = i32Target;
    SyncStreamRecord(m_i32Position, m_i32Length);
    return 0;
}
