// Integrity and identity functions of the kernel: CRC-32 and CRC-64 over
// bytes, the checksum builder that chains CRC-32 values, the MD5 digest as
// hexadecimal text and the byte-wise XOR scrambler. Pure functions over the
// caller's bytes: nothing here allocates except the MD5 text output.
#pragma once

template <typename T> class qCTStr;
template <typename T> class qCTString;

// Table of the reflected CRC-32 polynomial 0xEDB88320: entry i is the CRC of byte i.
extern const unsigned int (&c_au32CrcTable)[256];
// Table of the reflected 64-bit polynomial 0x95AC9329AC4BC9B5.
extern const unsigned long long (&c_au64CrcTable)[256];
// Built at run time by qCChecksumBuildTable; equals c_au32CrcTable once built.
extern unsigned int g_au32Crc32Table[256];

// The standard CRC-32 continued from crc: feeding a result back as crc
// continues the checksum over the next bytes. Size 0 returns crc.
unsigned int qCrc32(const unsigned char* a_pData, unsigned long long a_uSize, unsigned int a_uCrc);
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

// Byte i becomes itself xor (key + i) mod 256; applying it twice restores the data.
void qEncryptXor8(unsigned char* a_pData, unsigned int a_uSize, unsigned char a_u8Key);
void qDecryptXor8(unsigned char* a_pData, unsigned int a_uSize, unsigned char a_u8Key);
