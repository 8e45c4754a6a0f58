// The MD5 digest (RFC 1321) of a text, written as lower-case hexadecimal.
#include "Common/Kernel/qHash.h"

#include <cstring>

namespace
{
// Each row serves one round of sixteen steps and repeats its four amounts four times. All entries
// lie between 4 and 23, which keeps both shifts in _qRotl below 32.
constexpr unsigned int c_auShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32)
constexpr unsigned int c_auSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline unsigned int _qRotl(unsigned int a_u, unsigned int a_uBits)
{
    // An amount of 0 would make the right shift 32 bits wide, which is undefined for a 32-bit
    // value; c_auShift holds no 0.
    return (a_u << a_uBits) | (a_u >> (32 - a_uBits));
}

void _qMd5Block(unsigned int a_auState[4], const unsigned char* a_pBlock)
{
    unsigned int auWords[16];
    // Words are put together byte by byte, lowest first, so the result does not depend on the
    // host's byte order or on the alignment of a_pBlock.
    for (unsigned int i = 0; i < 16; ++i)
        auWords[i] = (unsigned int)a_pBlock[4 * i] | (unsigned int)a_pBlock[4 * i + 1] << 8 |
                     (unsigned int)a_pBlock[4 * i + 2] << 16 | (unsigned int)a_pBlock[4 * i + 3] << 24;
    unsigned int a = a_auState[0], b = a_auState[1], c = a_auState[2], d = a_auState[3];
    for (unsigned int i = 0; i < 64; ++i)
    {
        unsigned int f, g;
        if (i < 16)
        {
            f = (b & c) | (~b & d);
            g = i;
        }
        else if (i < 32)
        {
            f = (d & b) | (~d & c);
            // The factors 5, 3 and 7 are coprime with 16, so each round reads every word once in
            // its own order: here i = 16 reads word 1 and i = 17 word 6.
            g = (5 * i + 1) % 16;
        }
        else if (i < 48)
        {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        }
        else
        {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The order matters: d is saved before c overwrites it, and c takes b before b changes.
        // The sum below still needs the old a, so a is replaced last.
        const unsigned int uNext = d;
        d = c;
        c = b;
        b = b + _qRotl(a + f + c_auSine[i] + auWords[g], c_auShift[i]);
        a = uNext;
    }
    a_auState[0] += a;
    a_auState[1] += b;
    a_auState[2] += c;
    a_auState[3] += d;
}
} // namespace

void qComputeMd5Hexa(const qCTStr<char>& a_sText, qCTString<char>& a_sOut)
{
    unsigned int auState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a_sText.m_sz);
    const unsigned long long uSize = a_sText.GetLength();
    unsigned long long uLeft = uSize;
    for (; uLeft >= 64; uLeft -= 64, p += 64)
        _qMd5Block(auState, p);

    // Padding: a one bit, zeros, then the bit count on 64 bits, little-endian.
    unsigned char au8Tail[128] = {};
    std::memcpy(au8Tail, p, (size_t)uLeft);
    au8Tail[uLeft] = 0x80;
    // The 0x80 byte and the eight length bytes need nine places: 55 bytes left over fill one block
    // exactly, while 56 need a second.
    const unsigned int uTail = uLeft < 56 ? 64 : 128;
    const unsigned long long uBits = uSize * 8;
    for (unsigned int i = 0; i < 8; ++i)
        au8Tail[uTail - 8 + i] = (unsigned char)(uBits >> (8 * i));
    for (unsigned int u = 0; u < uTail; u += 64)
        _qMd5Block(auState, au8Tail + u);

    static const char c_szDigits[] = "0123456789abcdef";
    char acHexa[32];
    for (unsigned int i = 0; i < 16; ++i)
    {
        // Digest bytes come from each state word lowest byte first: i = 5 takes bits 8 to 15 of
        // auState[1].
        const unsigned char u8 = (unsigned char)(auState[i / 4] >> (8 * (i % 4)));
        acHexa[2 * i] = c_szDigits[u8 >> 4];
        acHexa[2 * i + 1] = c_szDigits[u8 & 15];
    }
    // acHexa has no terminator, so its length is given. The text has been fully read before a_sOut
    // changes.
    a_sOut = qCTStr<char>(acHexa, 32);
}
