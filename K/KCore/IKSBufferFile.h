// A file read and written through one buffered block (CKFile's is 128 KB):
// whole aligned blocks go straight between the caller and the device, the
// rest through the buffer. While a block is buffered, the file position is
// the block's start plus the position within it; a used-up buffer (position
// within it = block size) or none (block index -1) is refilled from the
// position at the next transfer. Subclasses move bytes with OperateBuffer.
#pragma once

#include <cstdint>

#include "K/KCore/IKFile.h"

class IKSBufferFile : public IKFile
{
public:
    IKSBufferFile(int a_iBlockSize, int a_iAlignment);
    ~IKSBufferFile() override;

    unsigned Read(void* a_pBuffer, unsigned a_uSize) override;
    bool ReadExactByCall(void* a_pBuffer, unsigned a_uSize) override;
    unsigned Write(void const* a_pBuffer, unsigned a_uSize) override;
    // 0; -1, position unchanged, for a target before the start or past the
    // length, or when the target's block cannot be loaded.
    int Seek(int a_iOffset, ESeekPosition a_ePosition) override;
    bool Eof() override
    {
        FoldInPlace();
        return m_i32Position >= m_i32Length;
    }
    int Flush() override;  // the buffered block back when changed: 0, or -1 when it fell short
    int Tell() override
    {
        FoldInPlace();
        return m_i32Position;
    }
    int GetFileLength() override { return m_i32Length; }

    // Moves a_iSize bytes at file offset a_iOffset: from a_pSource to the
    // device, or from the device to a_pDestination. Answers the count moved.
    virtual int OperateBuffer(void const* a_pSource, void* a_pDestination, int a_iOffset, int a_iSize) = 0;

protected:
    // What ReadExact took in place moves the positions along; the window stays.
    void FoldInPlace()
    {
        if (m_pInPlace)
        {
            auto i32Taken = static_cast<int32_t>(m_pInPlace - (m_pBuffer + m_i32BufferPosition));
            m_i32BufferPosition += i32Taken;
            m_i32Position += i32Taken;
        }
    }
    void CloseInPlace();  // folded, then no bytes in place
    // The buffered block's bytes from the position, when they hold the file's
    // bytes there; the stream record brought to the position.
    void OpenInPlace();

    bool AllocateBuffer();  // block size plus alignment, aligned
    void FreeBuffer();
    void ResetBlock();      // nothing buffered, position 0

    int32_t m_i32BlockSize;
    int32_t m_i32Alignment;
    uint8_t* m_pRawBuffer = nullptr;
    uint8_t* m_pBuffer = nullptr;
    int32_t m_i32BufferPosition;
    int32_t m_i32BlockIndex = -1;
    int32_t m_i32Position = 0;
    int32_t m_i32Length = 0;
    bool m_bDirty = false;
    bool m_bBufferStale = false;  // a direct transfer passed the buffer by

private:
    bool LoadBlock(int32_t a_i32Index);   // the block into the buffer; false, nothing buffered, when short
    int32_t BlockBytes(int32_t a_i32Index) const;  // what of the block lies inside the file
    bool Aligned(void const* a_p) const;
    // The read lies inside the buffered block and the file: copied, true.
    bool ReadBuffered(void* a_pBuffer, unsigned a_uSize);
    // Read and Seek with no bytes in place.
    unsigned ReadThroughBuffer(void* a_pBuffer, unsigned a_uSize);
    int SeekInBuffer(int a_iOffset, ESeekPosition a_ePosition);
};
