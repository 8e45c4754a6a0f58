// The game engine's file interface. Concrete files (disk, memory, memory card)
// implement the pure operations; this base keeps the open mode and the loading
// and saving interfaces that object loads and saves use for their references.
// Readers of outside data check what they need against KFileBytesLeft before
// reading or allocating: a file's Read answers the count asked even when the
// file ends first. It then zero-fills what was missing and sets the file's
// sticky read error, which a loader tests after a whole object was read.
#pragma once

#include <cstdint>
#include <cstring>

struct LwStream;
class CTexture;
class IKLoadingInterfaces;
class IKSavingInterfaces;

class IKFile
{
public:
    enum EInternalOpenMode : int
    {
        eModeRead = 1,
        eModeWrite = 2,
        eModeReadWrite = 3,
        eModeRaw = 4,
    };
    // 0-2 attach a scene-library stream when asked, 4-6 never; 3 is refused.
    enum EOpenFlags : int
    {
        eOpenRead = 0,
        eOpenWrite = 1,
        eOpenReadWrite = 2,
        eOpenRefused = 3,
        eOpenReadNoStream = 4,
        eOpenWriteNoStream = 5,
        eOpenReadWriteNoStream = 6,
    };
    enum ESeekPosition : int
    {
        eSeekBegin = 0,
        eSeekCurrent = 1,
        eSeekFromEnd = 2,  // the position becomes length minus offset
    };

    IKFile() = default;
    IKFile(IKFile const&) = delete;
    IKFile& operator=(IKFile const&) = delete;

    virtual bool Open(char const* a_szName, EOpenFlags a_eFlags, void* a_pData) = 0;
    virtual bool Open(char const*, EOpenFlags, int) { return false; }
    virtual ~IKFile() = default;
    virtual int Close() = 0;
    virtual unsigned Read(void* a_pBuffer, unsigned a_uSize) = 0;
    virtual unsigned Write(void const* a_pBuffer, unsigned a_uSize) = 0;
    virtual int Seek(int a_iOffset, ESeekPosition a_ePosition) = 0;
    virtual char* GetString(char* a_pBuffer, int a_iSize);  // no terminator; a line end stays; answers null
    virtual int PutString(char const* a_szText);            // "\r\n" for every '\n'; bytes written
    virtual int Printf(char const* a_szFormat, ...) __attribute__((format(printf, 2, 3)));  // 0: not on this base
    virtual bool Eof() = 0;
    virtual int Flush() = 0;
    virtual int Tell() = 0;
    virtual int GetFileLength();                            // seeks to the end and back
    virtual bool CheckIntegrity() { return true; }
    // False, nothing read, when fewer than a_uSize bytes are left; else Read.
    // Bytes a buffered file holds in place are copied without a call.
    bool ReadExact(void* a_pBuffer, unsigned a_uSize)
    {
        return TakeInPlace(a_pBuffer, a_uSize) || ReadExactByCall(a_pBuffer, a_uSize);
    }
    // The same through the file's own operations: the bytes-left check, then Read.
    virtual bool ReadExactByCall(void* a_pBuffer, unsigned a_uSize);

    void SetInternalOpenMode(EInternalOpenMode a_eMode);  // takes the interfaces from the yellow pages
    // An s16 length and that many bytes; the text is cut to a_iSize - 1
    // characters (a negative size trusts the length) and the rest skipped.
    // Answers the bytes consumed, length included, or 0 when the file ends
    // first (the buffer then holds an empty text).
    int ReadString(char* a_pBuffer, int a_iSize);
    int WriteWString(unsigned short const* a_pText);  // u32 count and 16-bit characters; 0xFFFFFFFF for null
    // A texture reference through the loading interface (null without one);
    // with a_bAddRef the caller gets a reference of its own. Bytes read.
    unsigned ReadTexture(CTexture*& a_pTexture, bool a_bAddRef);

    // Bytes that are certainly left: those held in place (no call), at least.
    uint32_t BytesInPlace() const { return m_u32InPlace; }

    bool HasReadError() const { return m_bReadError; }
    uint32_t GetReadErrorCount() const { return m_u32ReadErrorCount; }  // bytes the failed read really got
    void ClearReadError() { m_bReadError = false; }
    uint32_t GetLastReadCount() const { return m_u32LastReadCount; }    // bytes the last Read really copied

    LwStream* m_pLwStream = nullptr;
    EInternalOpenMode m_eInternalOpenMode = eModeRaw;
    IKSavingInterfaces* m_pSavingInterface = nullptr;
    IKLoadingInterfaces* m_pLoadingInterface = nullptr;
    uint8_t m_bFlag = 0;

protected:
    // Every concrete read ends here: a short one zero-fills the rest of the
    // caller's buffer and sets the sticky error.
    void EndRead(void* a_pBuffer, uint32_t a_u32Asked, uint32_t a_u32Copied);
    // A scene-library stream over this file bounds what it reads by its file
    // record's length and position: kept current whatever moved the file.
    // Both defined in IKFileStreamRecord.h: files call them after every read.
    inline void SyncStreamRecord();
    inline void SyncStreamRecord(int64_t a_i64Position, int64_t a_i64Length);
    // A read of 1 byte or more held in place: copied, the position and the
    // stream record moved along, the last read count set; else false, nothing done.
    bool TakeInPlace(void* a_pBuffer, unsigned a_uSize)
    {
        if (a_uSize - 1u >= m_u32InPlace || m_pLwStream != m_pInPlaceStream)
        {
            return false;
        }
        std::memcpy(a_pBuffer, m_pInPlace, a_uSize);
        m_pInPlace += a_uSize;
        m_u32InPlace -= a_uSize;
        m_u32LastReadCount = a_uSize;
        if (m_pi64InPlaceRecord)
        {
            *m_pi64InPlaceRecord += a_uSize;
        }
        return true;
    }

    bool m_bReadError = false;
    uint32_t m_u32ReadErrorCount = 0;
    uint32_t m_u32LastReadCount = 0;

    // Bytes readable in place from the position (a buffered file's block, as
    // far as it and the file go), which ReadExact takes without a call. The
    // file that opens this window folds what was taken into its position
    // before any of its own operations. The stream and its record's position
    // are those of when the window opened: a read moves the record along, and
    // another stream on the file closes the window to reads.
    uint8_t const* m_pInPlace = nullptr;
    uint32_t m_u32InPlace = 0;
    LwStream const* m_pInPlaceStream = nullptr;
    int64_t* m_pi64InPlaceRecord = nullptr;
};

// Length minus position, never negative.
inline int64_t KFileBytesLeft(IKFile* a_pFile)
{
    int64_t i64Left = static_cast<int64_t>(a_pFile->GetFileLength()) - a_pFile->Tell();
    return i64Left > 0 ? i64Left : 0;
}

// Whether a_u64Size bytes are left (KFileBytesLeft), without a call when they are held in place.
inline bool KFileHasBytesLeft(IKFile* a_pFile, uint64_t a_u64Size)
{
    return a_u64Size <= a_pFile->BytesInPlace() || a_u64Size <= static_cast<uint64_t>(KFileBytesLeft(a_pFile));
}

// False, nothing read, when fewer than a_uSize bytes are left.
inline bool KFileReadExact(IKFile* a_pFile, void* a_pBuffer, unsigned a_uSize)
{
    return a_pFile->ReadExact(a_pBuffer, a_uSize);
}
