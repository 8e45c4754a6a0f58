// The framing of a level file as the load benchmarks' floors read it: the
// file read whole into memory kept between loads, the class table walked for
// its counts, and the blocks walked type by type in the loader's order, each
// record handed over at a cursor that never passes the record's end. What a
// record holds is the floor's own; handles resolve to slots of a class array.
// Benchmarks only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "K/KCore/IKBaseClass.h"

namespace levelfloor
{
constexpr uint32_t c_u32NullHandle = 0xFFFFFFFF;

// Reads that never pass the end they were given.
struct SCursor
{
    char const* m_p;
    char const* m_pEnd;

    bool Read(void* a_pOut, size_t a_uSize)
    {
        if (size_t(m_pEnd - m_p) < a_uSize)
        {
            return false;
        }
        std::memcpy(a_pOut, m_p, a_uSize);
        m_p += a_uSize;
        return true;
    }
    template <class T>
    bool Read(T& a_rOut)
    {
        return Read(&a_rOut, sizeof a_rOut);
    }
};

// Memory kept from one load to the next, as a loader that loads level
// after level would keep it: the blocks are too big for the heap, and
// fresh mappings would cost page faults the loader never pays.
struct SBuffer
{
    std::unique_ptr<char[]> m_p;
    size_t m_uCapacity = 0;
    char* Get(size_t a_uSize)
    {
        if (a_uSize > m_uCapacity)
        {
            m_p.reset(new char[a_uSize]);
            m_uCapacity = a_uSize;
        }
        return m_p.get();
    }
};

// A class of the level: its ident, the objects made (A) and those the
// level's block holds (B).
struct SClassEntry
{
    uint32_t m_u32Ident, m_u32Create, m_u32Level;
};

// The whole file from the page cache in one read, straight into a_rBuffer.
inline bool ReadWholeFile(char const* a_szPath, SBuffer& a_rBuffer, char*& a_rpBytes, size_t& a_ruSize)
{
    std::FILE* pFile = std::fopen(a_szPath, "rb");
    if (!pFile)
    {
        return false;
    }
    std::setvbuf(pFile, nullptr, _IONBF, 0);
    long lSize = std::fseek(pFile, 0, SEEK_END) == 0 ? std::ftell(pFile) : -1;
    bool bRead = lSize > 0 && std::fseek(pFile, 0, SEEK_SET) == 0;
    if (bRead)
    {
        a_ruSize = size_t(lSize);
        a_rpBytes = a_rBuffer.Get(a_ruSize);
        bRead = std::fread(a_rpBytes, 1, a_ruSize, pFile) == a_ruSize;
    }
    std::fclose(pFile);
    return bRead;
}

// The class table. Classes the floor does not know (a_IsKnown), mode 0,
// GUID objects and stream objects are refused: the floor reads only levels
// made of what it knows.
template <class TIsKnown>
bool ReadClassTable(SCursor& a_rAt, std::vector<SClassEntry>& a_rEntries, TIsKnown const& a_IsKnown)
{
    uint32_t u32Skipped = 0, u32Entries = 0;
    uint8_t u8HeaderByte = 0, au8Guid[16];
    if (!a_rAt.Read(u32Skipped) || !a_rAt.Read(u8HeaderByte) || !a_rAt.Read(au8Guid) || !a_rAt.Read(u32Entries))
    {
        return false;
    }
    a_rEntries.clear();
    for (uint32_t u32Type = 0; u32Type < 15; ++u32Type)
    {
        uint16_t u16Count = 0;
        if (!a_rAt.Read(u16Count))
        {
            return false;
        }
        for (uint32_t u32Id = 0; u32Id < u16Count; ++u32Id)
        {
            uint16_t au16Counts[3];
            uint8_t u8ByGuid = 0, u8Mode = 0;
            if (!a_rAt.Read(au16Counts) || !a_rAt.Read(u8ByGuid) || !a_rAt.Read(u8Mode))
            {
                return false;
            }
            uint32_t const u32Ident = KMakeIdent(u32Type, u32Id);
            uint32_t const A = au16Counts[0], B = au16Counts[1], C = au16Counts[2];
            if ((A | B | C) == 0)
            {
                continue;
            }
            if (!a_IsKnown(u32Ident) || u8Mode == 0 || u8ByGuid || C != 0 || B > A)
            {
                return false;
            }
            a_rEntries.push_back({u32Ident, A, B});
        }
    }
    uint32_t au32Ignored[2];
    return a_rAt.Read(au32Ignored);
}

// The blocks in the loader's type order; a_ReadRecord(entry, index in the
// class's array, cursor bounded by the record's end) reads one record.
template <class TReadRecord>
bool ReadClassBlocks(SCursor& a_rAt, char const* a_pBytes, size_t a_uSize, std::vector<SClassEntry> const& a_Entries,
                     TReadRecord const& a_ReadRecord)
{
    static constexpr uint32_t c_au32Order[15] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
    for (uint32_t u32Type : c_au32Order)
    {
        uint16_t u16Classes = 0;
        uint32_t u32BlockEnd = 0;
        if (!a_rAt.Read(u16Classes) || !a_rAt.Read(u32BlockEnd))
        {
            return false;
        }
        for (SClassEntry const& entry : a_Entries)
        {
            if (KIdentType(entry.m_u32Ident) != u32Type || entry.m_u32Level == 0)
            {
                continue;
            }
            uint32_t u32End = 0;
            uint16_t u16GuidObjects = 0, u16First = 0;
            if (!a_rAt.Read(u32End) || !a_rAt.Read(u16GuidObjects) || !a_rAt.Read(u16First) || u16GuidObjects != 0 ||
                u16First + entry.m_u32Level > entry.m_u32Create)
            {
                return false;
            }
            for (uint32_t i = 0; i < entry.m_u32Level; ++i)
            {
                uint32_t u32ObjectEnd = 0;
                if (!a_rAt.Read(u32ObjectEnd) || u32ObjectEnd < size_t(a_rAt.m_p - a_pBytes) || u32ObjectEnd > a_uSize)
                {
                    return false;
                }
                SCursor record = {a_rAt.m_p, a_pBytes + u32ObjectEnd};
                if (!a_ReadRecord(entry, u16First + i, record))
                {
                    return false;
                }
                a_rAt.m_p = record.m_pEnd;
            }
        }
    }
    return true;
}

// A handle of the class a_u32Ident (or null) into that class's array.
template <class T>
bool ResolveHandle(uint32_t a_u32Handle, uint32_t a_u32Ident, T* a_pArray, uint32_t a_u32Count, T*& a_rp)
{
    a_rp = nullptr;
    if (a_u32Handle == c_u32NullHandle)
    {
        return true;
    }
    uint32_t const u32Index = a_u32Handle >> 17;
    if ((a_u32Handle & 0x1FFFF) != a_u32Ident || u32Index >= a_u32Count)
    {
        return false;
    }
    a_rp = &a_pArray[u32Index];
    return true;
}
}  // namespace levelfloor
