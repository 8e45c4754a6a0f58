// Growable array of bits for packing data bit by bit, and the two bit-run copies
// it is built on. Bits are least-significant first: bit k of a buffer is bit k % 8
// of byte k / 8. Storage grows by doubling from 8 bytes and shrinks only to half
// or less; new bits are not initialised. Reads beyond the length are refused.
#pragma once

#include <cstdint>

// Writes a_uCount bits of a_pSrc (from its bit 0) into a_pDst from bit a_uDstBit.
// Bits outside the run stay unchanged; only bytes holding written bits are
// touched and only bytes holding copied bits are read. The buffers do not overlap.
void qMemCopyBits(void* a_pDst, uint32_t a_uDstBit, void const* a_pSrc, uint32_t a_uCount);
// Writes a_uCount bits of a_pSrc (from bit a_uSrcBit) into a_pDst from its bit 0.
void qMemCopyBits(void* a_pDst, void const* a_pSrc, uint32_t a_uSrcBit, uint32_t a_uCount);

class qCBitsVector
{
public:
    qCBitsVector() = default;
    qCBitsVector(qCBitsVector const& a_rOther) { CopyFrom(a_rOther); }
    qCBitsVector& operator=(qCBitsVector const&) = delete;  // CopyFrom or TransferFrom say which
    ~qCBitsVector() { Clear(); }

    void CopyFrom(qCBitsVector const& a_rOther);  // capacity may stay larger
    void TransferFrom(qCBitsVector& a_rOther);    // a_rOther becomes empty
    void Clear();                                 // releases the storage

    void SetLength(uint32_t a_uBits);             // new bits are not initialised
    // Appends a_uCount bits of a_pSrc from its bit 0. False, with nothing changed,
    // when the length would pass 2^32 - 1 bits.
    bool Add(void const* a_pSrc, uint32_t a_uCount);

    // The reads below answer false and write nothing when the run passes the length.
    bool GetBit(uint32_t a_uIndex) const;  // false beyond the length too
    bool Get(void* a_pDst, uint32_t a_uFirst, uint32_t a_uCount) const;
    bool GetLastBits(void* a_pDst, uint32_t a_uCount) const;

    uint8_t const* GetData() const { return m_pData; }
    uint32_t       GetCapacity() const { return m_uCapacity; }  // in bytes
    uint32_t       GetLength() const { return m_uLength; }      // in bits

private:
    void _Grow(uint32_t a_uBytes);
    void _Shrink(uint32_t a_uBytes);

    uint8_t* m_pData     = nullptr;
    uint32_t m_uCapacity = 0;
    uint32_t m_uLength   = 0;
};
