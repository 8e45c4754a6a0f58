// A growable memory block holding a file, and its file form: u32 length
// (0xFFFFFFFF for no block), u8 compression mode (always 0; another mode is
// refused), the bytes. A block of the caller's (external) is never grown or
// freed: what does not fit it is refused. Capacities grow to a multiple of
// the granularity, and the new bytes are zeroed.
#pragma once

#include <cstdint>

class IKFile;

class CFileInMem
{
public:
    enum ECompressionMode : int
    {
        eCompressionNone = 0,
    };
    static constexpr int c_iLeastSize = 10;

    CFileInMem() = default;
    CFileInMem(CFileInMem const&) = delete;
    CFileInMem& operator=(CFileInMem const&) = delete;
    virtual ~CFileInMem() { Destroy(); }

    static CFileInMem* CreateFileInMem();  // an empty block object, freed with delete
    bool Create(int a_iSize, int a_iGranularity);       // owned, zeroed, at least 10 bytes, length 0
    void Create(void* a_pData, unsigned a_uSize);       // the caller's block: capacity and length a_uSize
    void Destroy();                                     // frees an owned block
    bool IsEqualTo(CFileInMem const* a_pOther) const;   // same length and bytes
    bool CopyFrom(CFileInMem const* a_pOther);          // false, nothing copied, when it cannot hold them
    bool CheckAndAdjustMemoryBlock(int a_iSize);        // capacity at least a_iSize: false when it cannot grow
    bool SetLengthOfFile(int a_iLength);                // grows first: false, unchanged, when it cannot

    // The length written, 0 when the data would pass a_iMaxSize (-1: none) or
    // the file fell short; -1 for null data. A null block writes 0xFFFFFFFF, 0.
    static int Save(CFileInMem* a_pBlock, IKFile* a_pFile, ECompressionMode a_eMode, int a_iMaxSize);
    static int Save(char* a_pData, int a_iLength, IKFile* a_pFile, ECompressionMode a_eMode, int a_iMaxSize);
    // The byte count read into the block (appended after its length, or
    // replacing it); 0 for no block, a length above a_iMaxSize (-1: none) or
    // beyond the file, a mode other than 0, or a block that cannot hold it.
    static int Load(CFileInMem* a_pBlock, IKFile* a_pFile, int a_iGranularity, bool a_bAppend, int a_iMaxSize);
    static CFileInMem* LoadAndCreate(IKFile* a_pFile, int a_iGranularity);  // null unless read in full

    uint8_t* m_pData = nullptr;
    int32_t m_i32Size = 0;
    int32_t m_i32Length = 0;
    int32_t m_i32Granularity = 1;
    bool m_bExternal = false;

private:
    // The bytes read, or -1 for a failure.
    static int64_t LoadBody(CFileInMem* a_pBlock, IKFile* a_pFile, int a_iGranularity, bool a_bAppend, int a_iMaxSize);
};
