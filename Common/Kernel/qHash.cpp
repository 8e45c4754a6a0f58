// CRC-32 (folded with carry-less multiplication where the processor has it,
// else 16 bytes per table step) and CRC-64 (8 bytes per step), the chained
// checksum builder, MD5 (RFC 1321) and the XOR scrambler.
#include "Common/Kernel/qHash.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
// Slicing tables: row 0 is the classic byte table; row k advances a byte that
// sits k positions further from the end of a step of t_iRows bytes.
template <typename T, T t_Poly, int t_iRows>
struct qSCrcTables
{
    T m_a[t_iRows][256] = {};

    constexpr qSCrcTables()
    {
        for (unsigned int i = 0; i < 256; ++i)
        {
            T c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ t_Poly : (c >> 1);
            m_a[0][i] = c;
        }
        for (unsigned int i = 0; i < 256; ++i)
            for (int k = 1; k < t_iRows; ++k)
                m_a[k][i] = (m_a[k - 1][i] >> 8) ^ m_a[0][m_a[k - 1][i] & 0xFF];
    }
};

// Sixteen bytes per step for CRC-32 (the bulk checksum of files and
// archives), eight for CRC-64 (short texts of the shared strings).
constexpr qSCrcTables<unsigned int, 0xEDB88320u, 16> c_oCrc32Tables;
constexpr qSCrcTables<unsigned long long, 0x95AC9329AC4BC9B5ull, 8> c_oCrc64Tables;

constexpr bool c_bLittleEndian = std::endian::native == std::endian::little;

inline unsigned long long _qLoad64(const unsigned char* a_p)
{
    unsigned long long u;
    std::memcpy(&u, a_p, 8);
    return u;
}

// The eight bytes of a word, the first byte furthest from the end of the step:
// rows t_iRow + 7 (byte 0) down to t_iRow (byte 7).
template <int t_iRow, typename T, int t_iRows>
inline T _qSlice8(const T (&a_t)[t_iRows][256], unsigned long long w)
{
    return a_t[t_iRow + 7][w & 0xFF] ^ a_t[t_iRow + 6][(w >> 8) & 0xFF] ^ a_t[t_iRow + 5][(w >> 16) & 0xFF] ^
           a_t[t_iRow + 4][(w >> 24) & 0xFF] ^ a_t[t_iRow + 3][(w >> 32) & 0xFF] ^
           a_t[t_iRow + 2][(w >> 40) & 0xFF] ^ a_t[t_iRow + 1][(w >> 48) & 0xFF] ^ a_t[t_iRow][w >> 56];
}
} // namespace

const unsigned int (&c_au32CrcTable)[256] = c_oCrc32Tables.m_a[0];
const unsigned long long (&c_au64CrcTable)[256] = c_oCrc64Tables.m_a[0];

unsigned int g_au32Crc32Table[256];
bool qCChecksumBuildTable::ms_bInitDone = false;

namespace
{
// A-Z become a-z in the eight bytes of a word at once; every other byte,
// those of 0x80 and up included, stays as it is.
inline unsigned long long _qLowerAZ8(unsigned long long w)
{
    constexpr unsigned long long c_uOnes = 0x0101010101010101ull;
    const unsigned long long uLow7 = w & (0x7F * c_uOnes);
    const unsigned long long uFromA = uLow7 + (0x80 - 'A') * c_uOnes;      // top bit: at least 'A'
    const unsigned long long uPastZ = uLow7 + (0x80 - 'Z' - 1) * c_uOnes;  // top bit: past 'Z'
    return w | ((uFromA & ~uPastZ & ~w & (0x80 * c_uOnes)) >> 2);
}

// The four bytes of a 32-bit value at the even bytes of a 64-bit word.
inline unsigned long long _qSpreadBytes(unsigned int a_u)
{
    unsigned long long w = a_u;
    w = (w | (w << 16)) & 0x0000FFFF0000FFFFull;
    return (w | (w << 8)) & 0x00FF00FF00FF00FFull;
}

// The register after the bytes, by the tables; with t_bLowerAZ, after the
// bytes as _qLowerAZ8 lowers them, taken as they are read.
template <bool t_bLowerAZ = false>
unsigned int _qCrc32Register(const unsigned char* a_pData, unsigned long long a_uSize, unsigned int r)
{
    const auto& t = c_oCrc32Tables.m_a;
    const auto Word = [](const unsigned char* a_p) { return t_bLowerAZ ? _qLowerAZ8(_qLoad64(a_p)) : _qLoad64(a_p); };
    if constexpr (c_bLittleEndian)
    {
        while (a_uSize >= 16)
        {
            const unsigned long long w0 = Word(a_pData) ^ r;
            const unsigned long long w1 = Word(a_pData + 8);
            r = _qSlice8<8>(t, w0) ^ _qSlice8<0>(t, w1);
            a_pData += 16;
            a_uSize -= 16;
        }
        // Short texts (names) mostly end here: one eight-byte step, then
        // one of four.
        if (a_uSize >= 8)
        {
            const unsigned long long w = Word(a_pData) ^ r;
            r = _qSlice8<0>(t, w);
            a_pData += 8;
            a_uSize -= 8;
        }
        if (a_uSize >= 4)
        {
            unsigned int u;
            std::memcpy(&u, a_pData, 4);
            const unsigned int w = (t_bLowerAZ ? (unsigned int)_qLowerAZ8(u) : u) ^ r;
            r = t[3][w & 0xFF] ^ t[2][(w >> 8) & 0xFF] ^ t[1][(w >> 16) & 0xFF] ^ t[0][w >> 24];
            a_pData += 4;
            a_uSize -= 4;
        }
    }
    while (a_uSize--)
    {
        const unsigned char c = t_bLowerAZ ? (unsigned char)_qLowerAZ8(*a_pData) : *a_pData;
        r = t[0][(r ^ c) & 0xFF] ^ (r >> 8);
        ++a_pData;
    }
    return r;
}

#if defined(__x86_64__)
// Folding with carry-less multiplication. A 16-byte block of the reflected
// message is Lo(x) x^64 + Hi(x) (the low quadword holds the higher degrees);
// moving it D bits on is Lo x^(64+D) + Hi x^D modulo P. A reflected product
// comes out multiplied by x, so the constants are x^(64+D-1) and x^(D-1)
// modulo P, each reflected into the high bits of a quadword. What remains
// after the last fold is equivalent, modulo P, to a final 16-byte block read
// from a zero register, which the tables finish.
constexpr unsigned long long _qCrc32FoldConstant(unsigned int a_uPower)
{
    unsigned int r = 1; // x^0, normal order: bit m is x^m
    for (unsigned int i = 0; i < a_uPower; ++i)
        r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    unsigned long long u = 0;
    for (unsigned int m = 0; m < 32; ++m)
        if (r & (1u << m))
            u |= 1ull << (63 - m);
    return u;
}

constexpr unsigned long long c_uFold512Lo = _qCrc32FoldConstant(64 + 512 - 1);
constexpr unsigned long long c_uFold512Hi = _qCrc32FoldConstant(512 - 1);
constexpr unsigned long long c_uFold128Lo = _qCrc32FoldConstant(64 + 128 - 1);
constexpr unsigned long long c_uFold128Hi = _qCrc32FoldConstant(128 - 1);

__attribute__((target("pclmul,sse2"))) inline __m128i _qFold(__m128i a_x, __m128i a_k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(a_x, a_k, 0x00), _mm_clmulepi64_si128(a_x, a_k, 0x11));
}

// a_uSize at least 64; folds every whole 16-byte block and answers the register after them.
__attribute__((target("pclmul,sse2"))) unsigned int _qCrc32Fold(const unsigned char*& a_rpData,
                                                                 unsigned long long& a_ruSize, unsigned int a_uRegister)
{
    const unsigned char* p = a_rpData;
    unsigned long long uSize = a_ruSize;
    auto Load = [](const unsigned char* a_p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_p)); };
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128((int)a_uRegister));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    p += 64;
    uSize -= 64;
    const __m128i k512 = _mm_set_epi64x((long long)c_uFold512Hi, (long long)c_uFold512Lo);
    while (uSize >= 64)
    {
        x0 = _mm_xor_si128(_qFold(x0, k512), Load(p));
        x1 = _mm_xor_si128(_qFold(x1, k512), Load(p + 16));
        x2 = _mm_xor_si128(_qFold(x2, k512), Load(p + 32));
        x3 = _mm_xor_si128(_qFold(x3, k512), Load(p + 48));
        p += 64;
        uSize -= 64;
    }
    const __m128i k128 = _mm_set_epi64x((long long)c_uFold128Hi, (long long)c_uFold128Lo);
    __m128i x = _mm_xor_si128(_qFold(x0, k128), x1);
    x = _mm_xor_si128(_qFold(x, k128), x2);
    x = _mm_xor_si128(_qFold(x, k128), x3);
    while (uSize >= 16)
    {
        x = _mm_xor_si128(_qFold(x, k128), Load(p));
        p += 16;
        uSize -= 16;
    }
    unsigned char au8Last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(au8Last), x);
    a_rpData = p;
    a_ruSize = uSize;
    return _qCrc32Register(au8Last, 16, 0);
}

// Read during static initialisation; until then the tables serve.
const bool c_bHasClmul = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") != 0;
}();
#endif
} // namespace

unsigned int qCrc32(const unsigned char* a_pData, unsigned long long a_uSize, unsigned int a_uCrc)
{
    if (a_uSize == 0)
        return a_uCrc;
    unsigned int r = ~a_uCrc;
#if defined(__x86_64__)
    if (a_uSize >= 64 && c_bHasClmul)
        r = _qCrc32Fold(a_pData, a_uSize, r);
#endif
    return ~_qCrc32Register(a_pData, a_uSize, r);
}

unsigned int _qCrc32Sliced(const unsigned char* a_pData, unsigned long long a_uSize, unsigned int a_uCrc)
{
    return a_uSize ? ~_qCrc32Register(a_pData, a_uSize, ~a_uCrc) : a_uCrc;
}

unsigned long long qCrc64(const unsigned char* a_pData, unsigned long long a_uSize, unsigned long long a_uCrc)
{
    const auto& t = c_oCrc64Tables.m_a;
    unsigned long long r = a_uCrc;
    if constexpr (c_bLittleEndian)
    {
        while (a_uSize >= 8)
        {
            const unsigned long long w = _qLoad64(a_pData) ^ r;
            r = _qSlice8<0>(t, w);
            a_pData += 8;
            a_uSize -= 8;
        }
    }
    while (a_uSize--)
        r = t[0][(r ^ *a_pData++) & 0xFF] ^ (r >> 8);
    return r;
}

namespace
{
unsigned int _qReflect(unsigned int a_u, int a_iBits)
{
    unsigned int r = 0;
    for (int i = 0; i < a_iBits; ++i)
        if (a_u & (1u << i))
            r |= 1u << (a_iBits - 1 - i);
    return r;
}

void _qFillCrc32Table()
{
    for (unsigned int i = 0; i < 256; ++i)
    {
        unsigned int c = _qReflect(i, 8) << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        g_au32Crc32Table[i] = _qReflect(c, 32);
    }
}
} // namespace

void qCChecksumBuildTable::BuildIfNeeded()
{
    // A guarded static, so a builder cleared on another thread never sees the
    // flag set over a half-filled table.
    static const bool s_bBuilt = [] {
        if (!ms_bInitDone)
        {
            _qFillCrc32Table();
            ms_bInitDone = true;
        }
        return true;
    }();
    (void)s_bBuilt;
}

unsigned int _qAddCrc32(unsigned int a_uA, unsigned int a_uB)
{
    // The CRC-32 of a0 b0 a1 b1 a2 b2 a3 b3: one eight-byte table step on the
    // interleaved word, by the constant table (no Clear needs to run first).
    unsigned long long w = _qSpreadBytes(a_uA) | (_qSpreadBytes(a_uB) << 8);
    if constexpr (!c_bLittleEndian)
        w = __builtin_bswap64(w);
    return ~_qCrc32Register(reinterpret_cast<const unsigned char*>(&w), 8, 0xFFFFFFFFu);
}

void qCChecksumBuilder::Clear()
{
    qCChecksumBuildTable::BuildIfNeeded();
    m_uCrc = 0;
}

unsigned int qCChecksumBuilder::AddUInt(unsigned int a_uValue)
{
    m_uCrc = _qAddCrc32(m_uCrc, a_uValue);
    return m_uCrc;
}

unsigned int qCChecksumBuilder::AddBuffer(const void* a_pData, unsigned int a_uSize)
{
    const unsigned int h = a_uSize ? qCrc32(static_cast<const unsigned char*>(a_pData), a_uSize, 0) : 0;
    return AddUInt(h);
}

unsigned int qCChecksumBuilder::AddString(const qCTStr<char>& a_s)
{
    if (a_s.GetLength())
        AddBuffer(a_s.m_sz, a_s.GetLength());
    return m_uCrc;
}

unsigned int qCHashId::BuildId(const qCTStr<char>& a_sName, unsigned int a_uFlags)
{
    const unsigned int uLength = a_sName.GetLength();
    if (uLength == 0)
        return 0;
    qCChecksumBuilder oBuilder;
    oBuilder.Clear();
    if (!(a_uFlags & c_uLowerCase))
    {
        oBuilder.AddString(a_sName);
        return oBuilder.m_uCrc;
    }
    // Only A-Z change: ids must not depend on the locale. Names short of the
    // folded CRC's reach, nearly all, are lowered as they are hashed.
    const unsigned char* pName = reinterpret_cast<const unsigned char*>(a_sName.m_sz);
    if (uLength < 64)
        return oBuilder.AddUInt(~_qCrc32Register<true>(pName, uLength, 0xFFFFFFFFu));
    // Longer ones piece by piece through a small buffer, so a name of any
    // length is lowered whole.
    unsigned char au8Lowered[256];
    static_assert(sizeof(au8Lowered) % 8 == 0, "whole words are written");
    unsigned int uCrc = 0;
    for (unsigned int uDone = 0; uDone < uLength;)
    {
        const unsigned int uCount = uLength - uDone < sizeof(au8Lowered) ? uLength - uDone : sizeof(au8Lowered);
        for (unsigned int i = 0; i < uCount; i += 8)
        {
            // A short last step reads only the name's bytes; the whole word
            // goes to the buffer, which has room, and what lies past the name
            // is not hashed.
            unsigned long long w = 0;
            if (uCount - i >= 8)
                std::memcpy(&w, pName + uDone + i, 8);
            else
                std::memcpy(&w, pName + uDone + i, uCount - i);
            w = _qLowerAZ8(w);
            std::memcpy(au8Lowered + i, &w, 8);
        }
        uCrc = qCrc32(au8Lowered, uCount, uCrc);
        uDone += uCount;
    }
    return oBuilder.AddUInt(uCrc);
}

namespace
{
template <class T>
void _qFormatHashId(const qCHashId& a_oId, qCTString<T>& a_s)
{
    if (a_oId.m_uId == 0)
    {
        a_s._AddStr("<empty GfxId>"_qs);
        return;
    }
    a_s._AddStr(a_oId.m_sName);
    a_s._AddChar(T('('));
    qCTTextTypeFormatParam<T> oEmpty;
    qSTStringFormat<unsigned int>::Format(a_oId.m_uId, a_s, oEmpty);
    a_s._AddChar(T(')'));
}
} // namespace

template <>
void _qSTStringFormatDecl<qCHashId>::Format(qCHashId const& a_oId, qCTString<char>& a_s, qITypeFormatParam&)
{
    _qFormatHashId(a_oId, a_s);
}

template <>
void _qSTStringFormatDecl<qCHashId>::Format(qCHashId const& a_oId, qCTString<wchar_t>& a_s, qITypeFormatParam&)
{
    _qFormatHashId(a_oId, a_s);
}

void qEncryptXor8(unsigned char* a_pData, unsigned int a_uSize, unsigned char a_u8Key)
{
    for (unsigned int i = 0; i < a_uSize; ++i)
        a_pData[i] ^= (unsigned char)(a_u8Key + i);
}

void qDecryptXor8(unsigned char* a_pData, unsigned int a_uSize, unsigned char a_u8Key)
{
    qEncryptXor8(a_pData, a_uSize, a_u8Key);
}
