// Memory blocks and their file form.
#include "K/KCore/CFileInMem.h"

#include <cstdlib>
#include <cstring>

#include "K/KCore/IKFile.h"
#include "K/KCore/KError.h"

namespace
{
// Keeps growable byte blocks and moves them to and from files as length, mode byte and data.
// Memory is either owned, from calloc or realloc, or the caller's, and m_bExternal decides whether
// Destroy may free it and whether CheckAndAdjustMemoryBlock may grow it. SetLengthOfFile, CopyFrom
// and LoadBody all go through that one growth method before they set a new length. Load and
// LoadAndCreate are thin wrappers that turn LoadBody's -1 into 0 or null.
int32_t CFileInMemRounded(int64_t a_i64Size, int32_t a_i32Granularity)
{
    int64_t i64Step = a_i32Granularity > 0 ? a_i32Granularity : 1;
    // Size 17 with step 16 gives (17 + 15) / 16 * 16 = 32. The sum is 64-bit, so a size near
    // INT32_MAX cannot wrap before the range test.
    int64_t i64Rounded = (a_i64Size + i64Step - 1) / i64Step * i64Step;
    return i64Rounded > INT32_MAX ? -1 : static_cast<int32_t>(i64Rounded);
}
}  // namespace

CFileInMem* CFileInMem::CreateFileInMem()
{
    return new CFileInMem;
}

bool CFileInMem::Create(int a_iSize, int a_iGranularity)
{
    // The old memory must go first, while m_bExternal still tells who owns it.
    Destroy();
    // The first size is not rounded to the granularity: Create(4, 16) holds 10 bytes, and only
    // later growth rounds.
    int32_t i32Size = a_iSize > c_iLeastSize ? a_iSize : c_iLeastSize;
    m_pData = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(i32Size), 1));
    m_bExternal = false;
    m_i32Size = m_pData ? i32Size : 0;
    m_i32Length = 0;
    m_i32Granularity = a_iGranularity > 0 ? a_iGranularity : 1;
    return m_pData != nullptr;
}

void CFileInMem::Create(void* a_pData, unsigned a_uSize)
{
    Destroy();
    m_pData = static_cast<uint8_t*>(a_pData);
    m_bExternal = true;
    m_i32Size = a_uSize > INT32_MAX ? INT32_MAX : static_cast<int32_t>(a_uSize);
    m_i32Length = m_i32Size;
}

void CFileInMem::Destroy()
{
    if (!m_bExternal)
    {
        std::free(m_pData);
    }
    m_pData = nullptr;
    m_i32Size = 0;
    m_i32Length = 0;
    m_bExternal = false;
}

bool CFileInMem::IsEqualTo(CFileInMem const* a_pOther) const
{
    return a_pOther && m_i32Length == a_pOther->m_i32Length &&
           (m_i32Length == 0 || std::memcmp(m_pData, a_pOther->m_pData, static_cast<size_t>(m_i32Length)) == 0);
}

bool CFileInMem::CheckAndAdjustMemoryBlock(int a_iSize)
{
    // The pointer is tested too, so that asking an empty object for 0 bytes still allocates.
    if (a_iSize <= m_i32Size && m_pData)
    {
        return true;
    }
    if (m_bExternal || a_iSize < 0)
    {
        return a_iSize <= m_i32Size;
    }
    int32_t i32Size = CFileInMemRounded(a_iSize > c_iLeastSize ? a_iSize : c_iLeastSize, m_i32Granularity);
    // On failure realloc leaves the old memory in place, so m_pData is replaced only after the
    // null test and the block stays usable.
    auto* pData = i32Size < 0 ? nullptr : static_cast<uint8_t*>(std::realloc(m_pData, static_cast<size_t>(i32Size)));
    if (!pData)
    {
        return false;
    }
    // realloc leaves added bytes undefined. Growing from 10 to 32 clears the last 22; with no
    // memory before, m_i32Size is 0 and the whole block is cleared.
    std::memset(pData + m_i32Size, 0, static_cast<size_t>(i32Size - m_i32Size));
    m_pData = pData;
    m_i32Size = i32Size;
    return true;
}

bool CFileInMem::SetLengthOfFile(int a_iLength)
{
    if (a_iLength < 0 || !CheckAndAdjustMemoryBlock(a_iLength))
    {
        return false;
    }
    // Shortening keeps the capacity and the bytes past the new length, so a later lengthening
    // within the capacity shows them again.
    m_i32Length = a_iLength;
    return true;
}

bool CFileInMem::CopyFrom(CFileInMem const* a_pOther)
{
    if (!a_pOther || !CheckAndAdjustMemoryBlock(a_pOther->m_i32Length))
    {
        return false;
    }
    // An empty source may have no memory at all, so its pointer is not passed on.
    if (a_pOther->m_i32Length > 0)
    {
        std::memmove(m_pData, a_pOther->m_pData, static_cast<size_t>(a_pOther->m_i32Length));
    }
    m_i32Length = a_pOther->m_i32Length;
    return true;
}

int CFileInMem::Save(CFileInMem* a_pBlock, IKFile* a_pFile, ECompressionMode a_eMode, int a_iMaxSize)
{
    if (!a_pBlock)
    {
        uint32_t u32None = 0xFFFFFFFF;
        a_pFile->Write(&u32None, sizeof u32None);
        return 0;
    }
    // A block object without memory hands over a null pointer and so ends in the other overload's
    // -1.
    return Save(reinterpret_cast<char*>(a_pBlock->m_pData), a_pBlock->m_i32Length, a_pFile, a_eMode, a_iMaxSize);
}

int CFileInMem::Save(char* a_pData, int a_iLength, IKFile* a_pFile, ECompressionMode, int a_iMaxSize)
{
    if (!a_pData)
    {
        K_Err(0, "K_Err: K_ERROR");
        return -1;
    }
    // Refusing before the first write leaves no partial record in the file.
    if ((a_iMaxSize != -1 && a_iMaxSize < a_iLength) || a_iLength < 0)
    {
        return 0;
    }
    uint32_t u32Length = static_cast<uint32_t>(a_iLength);
    uint8_t u8Mode = eCompressionNone;
    bool bWritten = a_pFile->Write(&u32Length, 4) == 4 && a_pFile->Write(&u8Mode, 1) == 1 &&
                    a_pFile->Write(a_pData, u32Length) == u32Length;
    return bWritten ? a_iLength : 0;
}

int64_t CFileInMem::LoadBody(CFileInMem* a_pBlock, IKFile* a_pFile, int a_iGranularity, bool a_bAppend,
                             int a_iMaxSize)
{
    uint32_t u32Length = 0;
    uint8_t u8Mode = 0;
    if (!KFileReadExact(a_pFile, &u32Length, 4))
    {
        return -1;
    }
    // Lengths with the top bit set turn negative here and are refused below, which covers the
    // 0xFFFFFFFF written for a null block.
    auto i32Length = static_cast<int32_t>(u32Length);
    // The mode byte and the bytes must both be there before anything is allocated.
    if (i32Length < 0 || (a_iMaxSize != -1 && i32Length > a_iMaxSize) || KFileBytesLeft(a_pFile) < int64_t(i32Length) + 1)
    {
        return -1;
    }
    if (!a_pBlock->m_pData)
    {
        if (!a_pBlock->Create(i32Length, a_iGranularity))
        {
            return -1;
        }
    }
    else if (!a_bAppend)
    {
        // From here on a failed replacing load leaves the block empty, while a failed append keeps
        // its old length and content.
        a_pBlock->m_i32Length = 0;
    }
    // Summed in 64 bits, because two valid lengths can together pass INT32_MAX.
    int64_t i64Needed = int64_t(a_pBlock->m_i32Length) + i32Length;
    if (i64Needed > INT32_MAX || !a_pBlock->CheckAndAdjustMemoryBlock(static_cast<int32_t>(i64Needed)))
    {
        return -1;
    }
    if (!KFileReadExact(a_pFile, &u8Mode, 1) || u8Mode != eCompressionNone)
    {
        return -1;  // a compressed block cannot be read back
    }
    if (!KFileReadExact(a_pFile, a_pBlock->m_pData + a_pBlock->m_i32Length, u32Length))
    {
        return -1;
    }
    // The length moves only after the full read, so bytes from a short read never count as
    // content.
    a_pBlock->m_i32Length += i32Length;
    return i32Length;
}

int CFileInMem::Load(CFileInMem* a_pBlock, IKFile* a_pFile, int a_iGranularity, bool a_bAppend, int a_iMaxSize)
{
    if (!a_pBlock)
    {
        return 0;
    }
    int64_t i64Read = LoadBody(a_pBlock, a_pFile, a_iGranularity, a_bAppend, a_iMaxSize);
    return i64Read < 0 ? 0 : static_cast<int>(i64Read);
}

CFileInMem* CFileInMem::LoadAndCreate(IKFile* a_pFile, int a_iGranularity)
{
    CFileInMem* pBlock = CreateFileInMem();
    // Calls LoadBody rather than Load, whose 0 could also mean a block of length 0.
    if (LoadBody(pBlock, a_pFile, a_iGranularity, false, -1) < 0)
    {
        delete pBlock;
        return nullptr;
    }
    return pBlock;
}
