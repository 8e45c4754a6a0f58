// Memory-card files: blocks with their CRC over the card platform's raw operations.
#include "K/KCore/IKMCFile.h"

#include <cstring>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKYellowPages.h"

// Stores a byte stream as CRC-checked blocks behind a header of three words: magic, block count
// and payload length. Open checks or creates that header, then Read and Write advance
// m_u32Position through a single cached block, which LoadBlock swaps and StoreBlock writes back
// when it has changed. Block count and length grow in memory first and reach the medium through
// FlushBeforeClose, so a writer has to finish with Close for its data to be found again. The CRC
// table is built on construction because every block transfer depends on it.
IKMCFile::IKMCFile()
{
    InitCRCTable();
    if (g_pYellowPages && g_pYellowPages->GetFileIOManager())
    {
        m_pMCManager = g_pYellowPages->GetFileIOManager()->GetMCManager();
    }
}

// CRC-32, polynomial 0x04C11DB7, most significant bit first.
void IKMCFile::InitCRCTable()
{
    for (uint32_t u = 0; u < 256; ++u)
    {
        // The index sits in the top byte and is shifted out bit by bit. For u = 1, seven shifts
        // give 0x80000000 and the eighth drops that bit and leaves 0x04C11DB7.
        uint32_t u32Crc = u << 24;
        for (int i = 0; i < 8; ++i)
        {
            u32Crc = (u32Crc & 0x80000000u) ? (u32Crc << 1) ^ 0x04C11DB7u : u32Crc << 1;
        }
        m_au32CrcTable[u] = u32Crc;
    }
}

// The running value starts as all ones and is inverted at the end, so empty input gives 0.
// Changing either step would make blocks already stored fail their check.
uint32_t IKMCFile::ComputeCRC(void const* a_pData, unsigned a_uSize) const
{
    auto const* pByte = static_cast<uint8_t const*>(a_pData);
    uint32_t u32Crc = 0xFFFFFFFFu;
    for (unsigned u = 0; u < a_uSize; ++u)
    {
        u32Crc = (u32Crc << 8) ^ m_au32CrcTable[((u32Crc >> 24) ^ pByte[u]) & 0xFF];
    }
    return ~u32Crc;
}

int IKMCFile::Offset2Local(int a_iOffset)
{
    // Each whole block before the offset adds 8 bytes, its length and CRC words, and the final 4
    // skip the length word of the offset's own block. With payload size P and header size H,
    // offset P maps to H + P + 12.
    return a_iOffset + (a_iOffset / static_cast<int>(c_u32BlockPayload)) * 8 + static_cast<int>(c_u32HeaderSize) + 4;
}

int IKMCFile::Local2Offset(int a_iLocal)
{
    int const iLocal = a_iLocal - static_cast<int>(c_u32HeaderSize);
    int const iBlock = iLocal / static_cast<int>(c_u32BlockOnMedium);
    int iWithin = iLocal % static_cast<int>(c_u32BlockOnMedium) - 4;
    // Positions inside the length word come out as -4 to -1 and clamp to the block's first byte;
    // those inside the CRC clamp to the payload size, which is the first offset of the next block.
    iWithin = iWithin < 0 ? 0 : iWithin > static_cast<int>(c_u32BlockPayload) ? c_u32BlockPayload : iWithin;
    return iBlock * static_cast<int>(c_u32BlockPayload) + iWithin;
}

int IKMCFile::Block2Local(int a_iOffset)
{
    // Dividing before multiplying rounds down to the block start, so the result points at the
    // length word and not at the payload as in Offset2Local.
    return (a_iOffset / static_cast<int>(c_u32BlockPayload)) * static_cast<int>(c_u32BlockOnMedium) +
           static_cast<int>(c_u32HeaderSize);
}

int IKMCFile::Local2Block(int a_iLocal)
{
    return (a_iLocal - static_cast<int>(c_u32HeaderSize)) / static_cast<int>(c_u32BlockOnMedium) *
           static_cast<int>(c_u32BlockPayload);
}

bool IKMCFile::HardReadAndCheckTRC(void* a_pBuffer, unsigned a_uSize)
{
    return HardRead(a_pBuffer, a_uSize) == a_uSize;
}

bool IKMCFile::HardWriteAndCheckTRC(void const* a_pBuffer, unsigned a_uSize)
{
    return HardWrite(a_pBuffer, a_uSize) == a_uSize;
}

// Length and CRC verdict are separate answers: a damaged payload still returns its length, so
// callers must test both. The length word is checked before the payload is read because it bounds
// what goes into a_pBuffer, which must have room for a full payload.
unsigned IKMCFile::ReadBlock(void* a_pBuffer, bool& a_rbCrcOk)
{
    a_rbCrcOk = false;
    uint32_t u32Length = 0;
    uint32_t u32Crc = 0;
    if (!HardReadAndCheckTRC(&u32Length, 4) || u32Length == 0 || u32Length > c_u32BlockPayload ||
        !HardReadAndCheckTRC(a_pBuffer, u32Length) || !HardReadAndCheckTRC(&u32Crc, 4))
    {
        return 0;
    }
    a_rbCrcOk = u32Crc == ComputeCRC(a_pBuffer, u32Length);
    return u32Length;
}

unsigned IKMCFile::WriteBlock(void const* a_pBuffer, unsigned a_uLength)
{
    if (a_uLength == 0 || a_uLength > c_u32BlockPayload)
    {
        return 0;
    }
    uint32_t const u32Length = a_uLength;
    uint32_t const u32Crc = ComputeCRC(a_pBuffer, a_uLength);
    // The order on the medium is length, payload, CRC, as ReadBlock expects. A failure midway
    // returns 0 but leaves the parts already written.
    return HardWriteAndCheckTRC(&u32Length, 4) && HardWriteAndCheckTRC(a_pBuffer, a_uLength) &&
                   HardWriteAndCheckTRC(&u32Crc, 4)
               ? a_uLength
               : 0;
}

void IKMCFile::Reset()
{
    m_aHeader[0] = c_u32Magic;
    m_aHeader[1] = 0;
    m_aHeader[2] = 0;
    m_eMode = eModeRaw;
    m_bOpen = false;
    m_u32Position = 0;
    // This number means that no block is cached, so LoadBlock does not take the buffer's old bytes
    // for a loaded block.
    m_u32Block = 0xFFFFFFFF;
    m_u32BlockLength = 0;
    m_bBlockChanged = false;
}

bool IKMCFile::WriteHeader()
{
    return HardSeek(0) && HardWriteAndCheckTRC(m_aHeader, sizeof m_aHeader);
}

bool IKMCFile::Open(char const* a_szName, EOpenFlags a_eFlags, int a_iSize)
{
    EInternalOpenMode eMode;
    switch (a_eFlags)
    {
    case eOpenRead:
    case eOpenReadNoStream: eMode = eModeRead; break;
    case eOpenWrite:
    case eOpenWriteNoStream: eMode = eModeWrite; break;
    case eOpenReadWrite:
    case eOpenReadWriteNoStream: eMode = eModeReadWrite; break;
    default: return false;
    }
    if (m_bOpen || !HardOpen(a_szName, eMode, a_eFlags, a_iSize))
    {
        return false;
    }
    // Besides clearing old state, this prepares the empty header that WriteHeader puts out for a
    // new file.
    Reset();
    bool bOpened = true;
    if (eMode == eModeWrite)
    {
        bOpened = WriteHeader();
    }
    else
    {
        uint32_t aHeader[3] = {};
        bool const bRead = HardSeek(0) && HardReadAndCheckTRC(aHeader, sizeof aHeader);
        bool const bBlank = !bRead || (aHeader[0] == 0 && aHeader[1] == 0 && aHeader[2] == 0);
        if (eMode == eModeReadWrite && bBlank)
        {
            bOpened = WriteHeader();  // a new file: a fresh header
        }
        else
        {
            // A header whose length does not fit its blocks would let a write
            // leave a hole between blocks: such a file does not open.
            uint64_t const u64Capacity = static_cast<uint64_t>(aHeader[1]) * c_u32BlockPayload;
            // The length has to end inside the last block. With payload size P and 3 blocks, only
            // 2P + 1 to 3P pass; with no blocks the capacity is 0, so the length must be 0 too.
            // The product is 64-bit because a large block count would overflow 32 bits.
            bOpened = bRead && aHeader[0] == c_u32Magic && aHeader[2] <= u64Capacity &&
                      (aHeader[1] == 0 || aHeader[2] > u64Capacity - c_u32BlockPayload);
            if (bOpened)
            {
                std::memcpy(m_aHeader, aHeader, sizeof aHeader);
            }
        }
    }
    if (!bOpened)
    {
        HardClose();
        Reset();
        return false;
    }
    m_eMode = eMode;
    m_bOpen = true;
    return true;
}

bool IKMCFile::StoreBlock()
{
    if (!m_bBlockChanged)
    {
        return true;
    }
    if (!HardSeek(m_u32Block * c_u32BlockOnMedium + c_u32HeaderSize) ||
        WriteBlock(m_au8Block, m_u32BlockLength) != m_u32BlockLength)
    {
        return false;
    }
    m_bBlockChanged = false;
    // The count rises only once the block is on the medium, and rewriting an earlier block leaves
    // it alone.
    if (m_u32Block >= m_aHeader[1])
    {
        m_aHeader[1] = m_u32Block + 1;
    }
    return true;
}

bool IKMCFile::LoadBlock(uint32_t a_u32Block)
{
    if (a_u32Block == m_u32Block)
    {
        return true;
    }
    // The changed block must go out before its buffer is reused. This also may raise the block
    // count, which the tests below rely on.
    if (!StoreBlock())
    {
        return false;
    }
    // Forgetting the cached block before reading means a failed read cannot leave a valid number
    // over half-replaced bytes.
    m_u32Block = 0xFFFFFFFF;
    m_u32BlockLength = 0;
    if (a_u32Block >= m_aHeader[1])
    {
        // Only a writer starts the block after the last one.
        if (m_eMode == eModeRead || a_u32Block != m_aHeader[1])
        {
            return false;
        }
        // The new block starts with length 0 and nothing is read; Write fills it and sets its
        // length.
        m_u32Block = a_u32Block;
        return true;
    }
    bool bCrcOk = false;
    uint32_t const u32Last = m_aHeader[1] - 1;
    // Only the last block may be short. With payload size P and length 2P + 10 there are three
    // blocks: the first two must hold P bytes and the third 10.
    uint32_t const u32Expected = a_u32Block < u32Last ? c_u32BlockPayload : m_aHeader[2] - u32Last * c_u32BlockPayload;
    if (!HardSeek(a_u32Block * c_u32BlockOnMedium + c_u32HeaderSize) ||
        ReadBlock(m_au8Block, bCrcOk) != u32Expected || !bCrcOk)
    {
        return false;
    }
    m_u32Block = a_u32Block;
    m_u32BlockLength = u32Expected;
    return true;
}

unsigned IKMCFile::Read(void* a_pBuffer, unsigned a_uSize)
{
    if (!m_bOpen || m_eMode == eModeWrite)
    {
        return 0;
    }
    auto* pOut = static_cast<uint8_t*>(a_pBuffer);
    uint32_t const u32Left = m_aHeader[2] > m_u32Position ? m_aHeader[2] - m_u32Position : 0;
    // A request past the end is cut to what is left, yet the call still returns a_uSize; EndRead
    // is told how many bytes were really copied. A return of 0 for a failed block can come after
    // the position has moved.
    uint32_t const u32Wanted = a_uSize < u32Left ? a_uSize : u32Left;
    uint32_t u32Copied = 0;
    while (u32Copied < u32Wanted)
    {
        uint32_t const u32Within = m_u32Position % c_u32BlockPayload;
        if (!LoadBlock(m_u32Position / c_u32BlockPayload) || u32Within >= m_u32BlockLength)
        {
            EndRead(a_pBuffer, a_uSize, u32Copied);
            return 0;
        }
        uint32_t u32Take = m_u32BlockLength - u32Within;
        u32Take = u32Take < u32Wanted - u32Copied ? u32Take : u32Wanted - u32Copied;
        std::memcpy(pOut + u32Copied, m_au8Block + u32Within, u32Take);
        u32Copied += u32Take;
        m_u32Position += u32Take;
    }
    EndRead(a_pBuffer, a_uSize, u32Copied);
    return a_uSize;
}

unsigned IKMCFile::Write(void const* a_pBuffer, unsigned a_uSize)
{
    if (!m_bOpen || m_eMode == eModeRead || a_uSize > 0x7FFFFFFFu - m_u32Position)
    {
        return 0;
    }
    auto const* pIn = static_cast<uint8_t const*>(a_pBuffer);
    uint32_t u32Done = 0;
    while (u32Done < a_uSize)
    {
        uint32_t const u32Within = m_u32Position % c_u32BlockPayload;
        if (!LoadBlock(m_u32Position / c_u32BlockPayload))
        {
            return 0;
        }
        // A write is split at block borders. With payload size P, 10 bytes at position P - 4 put 4
        // into the current block and 6 at the start of the next.
        uint32_t u32Take = c_u32BlockPayload - u32Within;
        u32Take = u32Take < a_uSize - u32Done ? u32Take : a_uSize - u32Done;
        std::memcpy(m_au8Block + u32Within, pIn + u32Done, u32Take);
        m_bBlockChanged = true;
        // The length only grows, so overwriting the middle of a block keeps its tail.
        m_u32BlockLength = u32Within + u32Take > m_u32BlockLength ? u32Within + u32Take : m_u32BlockLength;
        u32Done += u32Take;
        m_u32Position += u32Take;
        m_aHeader[2] = m_u32Position > m_aHeader[2] ? m_u32Position : m_aHeader[2];
        // A full block is stored at once, even after a small overwrite inside it. A short last
        // block stays in memory until another block is loaded or the file is flushed.
        if (m_u32BlockLength == c_u32BlockPayload && !StoreBlock())
        {
            return 0;
        }
    }
    return a_uSize;
}

bool IKMCFile::GoToOffset(unsigned a_uOffset)
{
    // An offset equal to the length is allowed: that is where a writer appends.
    if (!m_bOpen || a_uOffset > m_aHeader[2])
    {
        return false;
    }
    m_u32Position = a_uOffset;  // the block is read when the position is used
    return true;
}

int IKMCFile::Seek(int a_iOffset, ESeekPosition a_ePosition)
{
    int64_t i64Base;
    switch (a_ePosition)
    {
    case eSeekBegin: i64Base = 0; break;
    case eSeekCurrent: i64Base = m_u32Position; break;
    case eSeekFromEnd: i64Base = m_aHeader[2]; break;
    default: return -1;
    }
    // The sum is 64-bit so that a negative or large offset cannot wrap. With length 100, -30 from
    // the end gives 70, while +1 is refused and the position stays.
    int64_t const i64Target = i64Base + a_iOffset;
    return i64Target >= 0 && i64Target <= m_aHeader[2] && GoToOffset(static_cast<unsigned>(i64Target)) ? 0 : -1;
}

char* IKMCFile::GetString(char* a_pBuffer, int a_iSize)
{
    if (!a_pBuffer || a_iSize <= 0)
    {
        return nullptr;
    }
    int i = 0;
    // The end is tested first because Read returns the full size even when nothing is left.
    while (i < a_iSize - 1 && !Eof())
    {
        char c = 0;
        if (Read(&c, 1) != 1)
        {
            break;
        }
        if (c == 0)
        {
            a_pBuffer[i] = 0;
            return a_pBuffer;
        }
        a_pBuffer[i++] = c;
    }
    a_pBuffer[i] = 0;
    // A filled buffer answers null although it is terminated: with a_iSize 4, three characters are
    // stored and the loop ends without looking for the terminator.
    return i == a_iSize - 1 ? nullptr : a_pBuffer;
}

int IKMCFile::PutString(char const* a_szText)
{
    if (!a_szText)
    {
        return 0;
    }
    // The terminator is written too, since GetString stops at it.
    auto const uSize = static_cast<unsigned>(std::strlen(a_szText) + 1);
    return static_cast<int>(Write(a_szText, uSize));
}

int IKMCFile::FlushBeforeClose()
{
    if (!m_bOpen || m_eMode == eModeRead)
    {
        return 0;
    }
    // The block goes first because storing it can raise the count that the header records.
    return StoreBlock() && WriteHeader() ? 0 : -1;
}

int IKMCFile::Close()
{
    if (!m_bOpen)
    {
        return 0;
    }
    // The result is taken before Reset clears the mode and the cached block; the file is closed
    // even when the flush failed.
    int const iResult = FlushBeforeClose();
    HardClose();
    Reset();
    return iResult;
}

bool IKMCFile::CheckIntegrity()
{
    // Flushing first makes the medium match memory, as the check below reads the header and blocks
    // back from there.
    if (!m_bOpen || FlushBeforeClose() != 0)
    {
        return false;
    }
    uint32_t aHeader[3] = {};
    if (!HardSeek(0) || !HardReadAndCheckTRC(aHeader, sizeof aHeader) || aHeader[0] != c_u32Magic)
    {
        return false;
    }
    uint32_t const u32Blocks = aHeader[1];
    uint32_t const u32Length = aHeader[2];
    if (u32Blocks == 0)
    {
        return u32Length == 0 && GoToOffset(0);
    }
    uint64_t const u64Capacity = static_cast<uint64_t>(u32Blocks) * c_u32BlockPayload;
    if (u32Length > u64Capacity || u32Length <= u64Capacity - c_u32BlockPayload)
    {
        return false;
    }
    // A separate buffer keeps the cached block and its number in step.
    uint8_t au8Payload[c_u32BlockPayload];
    for (uint32_t u = 0; u < u32Blocks; ++u)
    {
        bool bCrcOk = false;
        uint32_t const u32Expected = u + 1 < u32Blocks ? c_u32BlockPayload : u32Length - u * c_u32BlockPayload;
        if (!HardSeek(u * c_u32BlockOnMedium + c_u32HeaderSize) || ReadBlock(au8Payload, bCrcOk) != u32Expected ||
            !bCrcOk)
        {
            return false;
        }
    }
    // Success rewinds to the start, so a caller must seek again to return to its earlier position.
    return GoToOffset(0);
}
