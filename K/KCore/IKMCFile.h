// A memory-card file: a byte stream kept on a card medium as a header (magic
// "MCSV", block count, data length) and a run of checked blocks, each a u32
// payload length (at most 263), the payload and a CRC-32 of it. The block
// holding the current position sits in a buffer; a changed block is written
// back when the position leaves it, when it fills and at close. The medium is
// reached through eight raw operations that a card platform supplies.
#pragma once

#include <cstdint>

#include "K/KCore/IKFile.h"

class CIMCManager;

class IKMCFile : public IKFile
{
public:
    static constexpr uint32_t c_u32Magic = 0x5653434D;     // "MCSV"
    static constexpr uint32_t c_u32BlockPayload = 263;
    static constexpr uint32_t c_u32BlockOnMedium = 271;    // length, payload, CRC
    static constexpr uint32_t c_u32HeaderSize = 12;

    IKMCFile();  // takes the memory-card manager of the file manager, when there is one
    ~IKMCFile() override = default;

    bool Open(char const*, EOpenFlags, void*) override { return false; }
    // Flags 0 and 4 read, 1 and 5 write, 2 and 6 read and write; a_iSize goes to the raw open.
    bool Open(char const* a_szName, EOpenFlags a_eFlags, int a_iSize) override;
    int Close() override;  // FlushBeforeClose's result
    // The count asked (a short read zero-fills the rest and sets the read
    // error), or 0 when a block cannot be read or fails its CRC.
    unsigned Read(void* a_pBuffer, unsigned a_uSize) override;
    unsigned Write(void const* a_pBuffer, unsigned a_uSize) override;  // a_uSize, or 0 on failure
    // From the start, the position or the length (position = length + offset): 0, or -1 outside the data.
    int Seek(int a_iOffset, ESeekPosition a_ePosition) override;
    char* GetString(char* a_pBuffer, int a_iSize) override;  // up to a zero byte; null when it filled the buffer
    int PutString(char const* a_szText) override;            // the text and its zero: bytes written
    int Printf(char const*, ...) override __attribute__((format(printf, 2, 3))) { return 0; }
    bool Eof() override { return m_u32Position >= m_aHeader[2]; }
    int Flush() override { return HardFlush(); }
    int Tell() override { return static_cast<int>(m_u32Position); }
    int GetFileLength() override { return static_cast<int>(m_aHeader[2]); }
    bool CheckIntegrity() override;

    void InitCRCTable();
    uint32_t ComputeCRC(void const* a_pData, unsigned a_uSize) const;
    static int Offset2Local(int a_iOffset);  // the medium position of a data offset
    static int Local2Offset(int a_iLocal);
    static int Block2Local(int a_iOffset);   // the medium position of the block holding a data offset
    static int Local2Block(int a_iLocal);    // the first data offset of the block at a medium position
    // Whole raw transfers: false when the medium gives or takes fewer bytes.
    bool HardReadAndCheckTRC(void* a_pBuffer, unsigned a_uSize);
    bool HardWriteAndCheckTRC(void const* a_pBuffer, unsigned a_uSize);
    // At the medium's position: the payload length, 0 on failure; a_rbCrcOk tells whether the CRC matches.
    unsigned ReadBlock(void* a_pBuffer, bool& a_rbCrcOk);
    unsigned WriteBlock(void const* a_pBuffer, unsigned a_uLength);  // a_uLength, 0 on failure
    bool GoToOffset(unsigned a_uOffset);     // false beyond the data length or when a block fails
    int FlushBeforeClose();                  // 0, or -1 when a write fails
    virtual bool Exist(char const*) { return false; }

    CIMCManager* m_pMCManager = nullptr;

protected:
    // The card platform's raw operations on the medium.
    virtual unsigned HardRead(void* a_pBuffer, unsigned a_uSize) = 0;
    virtual unsigned HardWrite(void const* a_pBuffer, unsigned a_uSize) = 0;
    virtual bool HardSeek(unsigned a_uLocal) = 0;
    virtual int HardFlush() = 0;
    virtual bool HardOpen(char const* a_szName, EInternalOpenMode a_eMode, EOpenFlags a_eFlags, int a_iSize) = 0;
    virtual int HardClose() = 0;

private:
    bool LoadBlock(uint32_t a_u32Block);  // the block into the buffer; a block past the last starts empty
    bool StoreBlock();                    // the buffer back to the medium when it changed
    bool WriteHeader();
    void Reset();

    uint32_t m_au32CrcTable[256];
    uint32_t m_aHeader[3] = {c_u32Magic, 0, 0};  // magic, block count, data length
    EInternalOpenMode m_eMode = eModeRaw;
    bool m_bOpen = false;
    uint32_t m_u32Position = 0;
    uint8_t m_au8Block[c_u32BlockPayload + 4];
    uint32_t m_u32Block = 0xFFFFFFFF;  // the block in the buffer; none at first
    uint32_t m_u32BlockLength = 0;
    bool m_bBlockChanged = false;
};
