// Integrity and identity functions of the kernel: CRC-32 and CRC-64 over
// bytes, the checksum builder that chains CRC-32 values, the named 32-bit
// identifier qCHashId, the MD5 digest as hexadecimal text and the byte-wise
// XOR scrambler. Nothing here allocates except the texts it is given to fill.
#pragma once

#include "Common/Kernel/qString.h"
#include "Common/Kernel/qStringFormat.h"

// Table of the reflected CRC-32 polynomial 0xEDB88320: entry i is the CRC of byte i.
extern const unsigned int (&c_au32CrcTable)[256];
// Table of the reflected 64-bit polynomial 0x95AC9329AC4BC9B5.
extern const unsigned long long (&c_au64CrcTable)[256];
// Built at run time by qCChecksumBuildTable; equals c_au32CrcTable once built.
extern unsigned int g_au32Crc32Table[256];

// The standard CRC-32 continued from crc: feeding a result back as crc
// continues the checksum over the next bytes. Size 0 returns crc.
unsigned int qCrc32(const unsigned char* a_pData, unsigned long long a_uSize, unsigned int a_uCrc);
// qCrc32 by the tables alone: the path of processors without carry-less
// multiplication, kept callable so that it is tested everywhere.
unsigned int _qCrc32Sliced(const unsigned char* a_pData, unsigned long long a_uSize, unsigned int a_uCrc);
// CRC-64 with no inversion at either end; size 0 returns crc.
unsigned long long qCrc64(const unsigned char* a_pData, unsigned long long a_uSize,
                          unsigned long long a_uCrc);

class qCChecksumBuildTable
{
public:
    static bool ms_bInitDone;
    // Fills g_au32Crc32Table from the normal polynomial 0x04C11DB7 the first time.
    static void BuildIfNeeded();
};

// Standard CRC-32 of the eight bytes a0, b0, a1, b1, a2, b2, a3, b3.
unsigned int _qAddCrc32(unsigned int a_uA, unsigned int a_uB);

class qCChecksumBuilder
{
public:
    unsigned int m_uCrc = 0;

    void Clear();
    unsigned int AddUInt(unsigned int a_uValue);
    // Mixes the CRC-32 of the bytes (0 for none) into the running checksum.
    unsigned int AddBuffer(const void* a_pData, unsigned int a_uSize);
    // An empty text changes nothing, unlike AddBuffer of 0 bytes.
    unsigned int AddString(const qCTStr<char>& a_s);
};

// MD5 digest of the text's bytes as 32 lower-case hexadecimal digits, replacing out.
void qComputeMd5Hexa(const qCTStr<char>& a_sText, qCTString<char>& a_sOut);

// A name and the 32-bit id computed from it: the id is the CRC-32 of the
// eight bytes 0, h0, 0, h1, 0, h2, 0, h3, h being the CRC-32 of the name's
// bytes (lowered first when asked); an empty name has id 0.
class qCHashId
{
public:
    static constexpr unsigned int c_uLowerCase = 1;         // flag bit 0: ids ignore A-Z case

    unsigned int m_uId = 0;
    qCTString<char> m_sName;

    qCHashId() = default;
    qCHashId(const qCTStr<char>& a_sName, unsigned int a_uFlags) { SetName(a_sName, a_uFlags); }
    // For literals only: the text is shared, not copied, and the id is
    // case-sensitive. The length is the array's less its terminator, so an
    // array is never read past its end.
    template <unsigned int N>
    qCHashId(const char (&a_szLiteral)[N])
    {
        static_assert(N >= 1, "a literal holds at least its terminator");
        SetName(qCTStr<char>(a_szLiteral, N - 1, true, true));
    }

    static unsigned int BuildId(const qCTStr<char>& a_sName, unsigned int a_uFlags);

    void SetName(const qCTStr<char>& a_sName, unsigned int a_uFlags)
    {
        m_sName = a_sName;
        m_uId = BuildId(m_sName, a_uFlags);
    }
    void SetName(const qCTStr<char>& a_sName)
    {
        m_uId = BuildId(a_sName, 0);
        m_sName = a_sName;
    }
    void Clear()
    {
        m_uId = 0;
        m_sName.Clear();
    }
    const qCTString<char>& GetNameString() const { return m_sName; }
    void SetNameString(const qCTString<char>& a_sName) { SetName(a_sName); }
};

// Placeholder formatting of a hash id: "name(id)", or "<empty GfxId>" for id 0.
template <> struct qSTStringFormat<qCHashId> : _qSTStringFormatDecl<qCHashId> {};
template <> void _qSTStringFormatDecl<qCHashId>::Format(qCHashId const&, qCTString<char>&, qITypeFormatParam&);
template <> void _qSTStringFormatDecl<qCHashId>::Format(qCHashId const&, qCTString<wchar_t>&, qITypeFormatParam&);

// Byte i becomes itself xor (key + i) mod 256; applying it twice restores the data.
void qEncryptXor8(unsigned char* a_pData, unsigned int a_uSize, unsigned char a_u8Key);
void qDecryptXor8(unsigned char* a_pData, unsigned int a_uSize, unsigned char a_u8Key);
