// Bit-run copies a byte at a time, and the bit vector's storage rules.
#include "Common/Kernel/qBitsVector.h"

#include "Common/Kernel/qMemory.h"

#include <cstring>

namespace
{
// Valid for 0 to 8 bits: 0 gives an empty mask, 3 gives 0x07 and 8 gives 0xFF.
constexpr uint8_t LowMask(uint32_t a_uBits) { return uint8_t((1u << a_uBits) - 1u); }

// Widened first because 0xFFFFFFFF + 7 would wrap to 6 in 32 bits and give 0 bytes instead of
// 0x20000000.
uint32_t BytesFor(uint32_t a_uBits) { return uint32_t((uint64_t(a_uBits) + 7) / 8); }

// Both runs start on a byte: n whole bytes, then the low r bits of the next one.
void CopyWholeBytes(uint8_t* a_pDst, uint8_t const* a_pSrc, uint32_t n, uint32_t r)
{
    if (n)
        std::memcpy(a_pDst, a_pSrc, n);
    if (r)
        a_pDst[n] = uint8_t((a_pDst[n] & ~LowMask(r)) | (a_pSrc[n] & LowMask(r)));
}
} // namespace

void qMemCopyBits(void* a_pDst, uint32_t a_uDstBit, void const* a_pSrc, uint32_t a_uCount)
{
    uint8_t*       d = static_cast<uint8_t*>(a_pDst) + a_uDstBit / 8;
    uint8_t const* c = static_cast<uint8_t const*>(a_pSrc);
    uint32_t const s = a_uDstBit % 8;
    uint32_t const n = a_uCount / 8;
    uint32_t const r = a_uCount % 8;

    // The shifting loop would also rewrite d[i + 1] when s is 0, touching a byte past the run, so
    // aligned runs go the other way.
    if (s == 0)
        return CopyWholeBytes(d, c, n, r);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Each source byte straddles two destination bytes: its low 8 - s bits fill the top of
        // d[i], its high s bits the bottom of d[i + 1]. The next turn keeps that bottom part
        // through LowMask(s).
        d[i]     = uint8_t((d[i] & LowMask(s)) | (c[i] << s));
        d[i + 1] = uint8_t((d[i + 1] & ~LowMask(s)) | (c[i] >> (8 - s)));
    }
    if (r)
    {
        uint8_t const  bits  = c[n] & LowMask(r);
        // For 5 bits 11011 at bit 6, first is 2: two ones go to bits 6-7 of this byte, and the
        // remaining 110 goes to bits 0-2 of the next.
        uint32_t const first = r < 8 - s ? r : 8 - s;  // bits that fit in byte n
        uint8_t const  keep  = uint8_t(~(LowMask(first) << s));
        d[n]                 = uint8_t((d[n] & keep) | ((bits & LowMask(first)) << s));
        if (r > first)
            d[n + 1] = uint8_t((d[n + 1] & ~LowMask(r - first)) | (bits >> first));
    }
}

void qMemCopyBits(void* a_pDst, void const* a_pSrc, uint32_t a_uSrcBit, uint32_t a_uCount)
{
    uint8_t*       d = static_cast<uint8_t*>(a_pDst);
    uint8_t const* c = static_cast<uint8_t const*>(a_pSrc) + a_uSrcBit / 8;
    uint32_t const s = a_uSrcBit % 8;
    uint32_t const n = a_uCount / 8;
    uint32_t const r = a_uCount % 8;

    if (s == 0)
        return CopyWholeBytes(d, c, n, r);
    // With s above 0 a whole output byte needs bits from both c[i] and c[i + 1], so the second
    // read stays inside the run.
    for (uint32_t i = 0; i < n; ++i)
        d[i] = uint8_t((c[i] >> s) | (c[i + 1] << (8 - s)));
    if (r)
    {
        uint32_t bits = uint32_t(c[n]) >> s;
        // With s = 6 and r = 5 two bits come from this byte and three from the next; with s = 3
        // and r = 5 the run ends here and the next byte is not read.
        if (s + r > 8)  // the run spills into the next source byte
            bits |= uint32_t(c[n + 1]) << (8 - s);
        d[n] = uint8_t((d[n] & ~LowMask(r)) | (bits & LowMask(r)));
    }
}

void qCBitsVector::Clear()
{
    if (m_uCapacity)
        qCBasicAllocator::Deallocate(m_pData, m_uCapacity, 1);
    m_pData     = nullptr;
    m_uCapacity = 0;
    m_uLength   = 0;
}

// Callers ask only when the capacity is too small. The first allocation takes the request itself,
// at least 8 bytes, so 50 gives 50; later ones double, so 16 asked for 50 goes to 32, then 64.
void qCBitsVector::_Grow(uint32_t a_uBytes)
{
    if (m_uCapacity == 0)
    {
        m_uCapacity = a_uBytes > 8 ? a_uBytes : 8;
        m_pData     = static_cast<uint8_t*>(qCBasicAllocator::Allocate(m_uCapacity, 1));
        return;
    }
    // Lengths stop at 2^32 - 1 bits, so requests stay at or below 2^29 bytes and
    // the doubled capacity below 2^31.
    uint32_t newCap = m_uCapacity;
    do
        newCap *= 2;
    while (newCap < a_uBytes);
    m_pData     = static_cast<uint8_t*>(qCBasicAllocator::Reallocate(m_pData, m_uCapacity, newCap, 1));
    m_uCapacity = newCap;
}

void qCBitsVector::_Shrink(uint32_t a_uBytes)
{
    if (a_uBytes == 0)
    {
        Clear();
        return;
    }
    uint32_t const m = a_uBytes > 8 ? a_uBytes : 8;
    // The gap between growing and shrinking avoids reallocating on small changes: at capacity 32,
    // needing 17 bytes keeps 32, needing 16 reallocates to 16.
    if (m <= m_uCapacity / 2)
    {
        m_pData     = static_cast<uint8_t*>(qCBasicAllocator::Reallocate(m_pData, m_uCapacity, m, 1));
        m_uCapacity = m;
    }
}

void qCBitsVector::CopyFrom(qCBitsVector const& a_rOther)
{
    if (&a_rOther == this)
        return;
    // An empty source may have null data, so it is handled before the memcpy, and this vector's
    // storage is released.
    if (a_rOther.m_uLength == 0)
    {
        Clear();
        return;
    }
    uint32_t const n = BytesFor(a_rOther.m_uLength);
    if (m_uCapacity < n)
        _Grow(n);
    std::memcpy(m_pData, a_rOther.m_pData, n);
    m_uLength = a_rOther.m_uLength;
}

void qCBitsVector::TransferFrom(qCBitsVector& a_rOther)
{
    if (&a_rOther == this)
        return;
    // The old storage must go before the pointer is overwritten. Zeroing the source afterwards
    // leaves one owner, so its destructor frees nothing.
    Clear();
    m_pData             = a_rOther.m_pData;
    m_uCapacity         = a_rOther.m_uCapacity;
    m_uLength           = a_rOther.m_uLength;
    a_rOther.m_pData     = nullptr;
    a_rOther.m_uCapacity = 0;
    a_rOther.m_uLength   = 0;
}

void qCBitsVector::SetLength(uint32_t a_uBits)
{
    uint32_t const n = BytesFor(a_uBits);
    if (m_uCapacity < n)
        _Grow(n);
    else if (n < m_uCapacity)
        _Shrink(n);
    m_uLength = a_uBits;
}

bool qCBitsVector::Add(void const* a_pSrc, uint32_t a_uCount)
{
    if (a_uCount == 0)
        return true;
    uint32_t newLength;
    // Checked before any change, so a refused append leaves storage and length as they were.
    if (__builtin_add_overflow(m_uLength, a_uCount, &newLength))
        return false;
    uint32_t const n = BytesFor(newLength);
    if (m_uCapacity < n)
        _Grow(n);
    // m_uLength still holds the old length here, which is the bit where the new run starts.
    qMemCopyBits(m_pData, m_uLength, a_pSrc, a_uCount);
    m_uLength = newLength;
    return true;
}

bool qCBitsVector::GetBit(uint32_t a_uIndex) const
{
    // The range test comes first, so an empty vector's null pointer is not read.
    return a_uIndex < m_uLength && ((m_pData[a_uIndex / 8] >> (a_uIndex % 8)) & 1u);
}

bool qCBitsVector::Get(void* a_pDst, uint32_t a_uFirst, uint32_t a_uCount) const
{
    // The 64-bit sum keeps a start of 0xFFFFFFFF with count 2 from wrapping to 1 and passing. An
    // empty run is accepted up to the length itself, not beyond it.
    if (uint64_t(a_uFirst) + a_uCount > m_uLength)
        return false;
    if (a_uCount)
        qMemCopyBits(a_pDst, m_pData, a_uFirst, a_uCount);
    return true;
}

bool qCBitsVector::GetLastBits(void* a_pDst, uint32_t a_uCount) const
{
    if (a_uCount > m_uLength)
        return false;
    // The check above keeps this subtraction from wrapping below zero.
    return Get(a_pDst, m_uLength - a_uCount, a_uCount);
}
