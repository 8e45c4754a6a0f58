// Free functions over zero-terminated texts: bounded copy, case-insensitive
// search, the small text hash, character conversions and the number parsers
// every text reader relies on. Parsers report validity through a bool& and
// never write a message; nothing here allocates.
#pragma once

#include <cstdarg>
#include <cstdint>

template <typename T> class qCTStr;

// Copy and search (char and wchar_t forms).
void qStrNCpy(char* a_szDst, const char* a_szSrc, unsigned int a_uCount);          // dst needs a_uCount + 1 characters
void qStrNCpy(wchar_t* a_szDst, const wchar_t* a_szSrc, unsigned int a_uCount);
const char* qStrIChr(const char* a_sz, char a_c);                                  // null when absent; 0 finds the terminator
const wchar_t* qStrIChr(const wchar_t* a_sz, wchar_t a_c);
const char* qStrIStr(const char* a_sz, const char* a_szFind);                      // an empty a_szFind is never found
const wchar_t* qStrIStr(const wchar_t* a_sz, const wchar_t* a_szFind);
const char* qStrNIStr(const char* a_sz, const char* a_szFind, unsigned int a_uCount);  // first a_uCount characters of a_szFind, 0 = all
const wchar_t* qStrNIStr(const wchar_t* a_sz, const wchar_t* a_szFind, unsigned int a_uCount);
const char* qStrEndsWith(const char* a_sz, const char* a_szSuffix);                // where the suffix starts, or null
uint32_t qStrHashKey(const char* a_sz);                                            // h * 33 + signed byte

// Characters.
char qChrWideToAscii(wchar_t a_c);                        // low 8 bits
unsigned int qChrAsciiToWide(char a_c);                   // the byte, 0 to 255
char qChrUnicodeToAscii(uint32_t a_c, char a_cFallback);  // 0x20-0x7E and 0xA0-0x17F keep their low byte
bool qChrIsQuote(uint32_t a_c);
const qCTStr<char>& qBoolToString(bool a_b);

// Scanning: the number of fields assigned, as the C library counts them.
int qStrScan(const char* a_sz, const char* a_szFormat, ...) __attribute__((format(scanf, 2, 3)));
int qStrScan(const wchar_t* a_sz, const wchar_t* a_szFormat, ...);
int qStrScanArgs(const char* a_sz, const char* a_szFormat, va_list a_Args) __attribute__((format(scanf, 2, 0)));
int qStrScanArgs(const wchar_t* a_sz, const wchar_t* a_szFormat, va_list a_Args);

// Number parsers: trailing characters after the number are accepted.
int32_t qStrToInt(const char* a_sz, bool& a_bOk);            // base 10, 32-bit range, else 0
int32_t qStrToInt(const wchar_t* a_sz, bool& a_bOk);
uint32_t qStrToUInt(const char* a_sz, bool& a_bOk);          // a leading '-' (after blanks) is refused
uint32_t qStrToUInt(const wchar_t* a_sz, bool& a_bOk);
uint64_t qStrToUInt64(const char* a_sz, bool& a_bOk);
uint64_t qStrToUInt64(const wchar_t* a_sz, bool& a_bOk);
int64_t qStrToInt64(const char* a_sz, bool& a_bOk);
int64_t qStrToInt64(const wchar_t* a_sz, bool& a_bOk);
float qStrToFloat(const char* a_sz, bool& a_bOk);            // infinities are not ok, the value is kept
float qStrToFloat(const wchar_t* a_sz, bool& a_bOk);
int32_t qStrHexaToInt(const char* a_sz, bool& a_bOk);        // "ff", "0xff"; 0 when not ok
int32_t qStrHexaToInt(const wchar_t* a_sz, bool& a_bOk);
uint32_t qStrHexaToUInt(const char* a_sz, bool& a_bOk);
uint32_t qStrHexaToUInt(const wchar_t* a_sz, bool& a_bOk);
void* qStrToPtr(const char* a_sz, bool& a_bOk);              // "0x" and up to 16 digits; null when not ok
void* qStrToPtr(const wchar_t* a_sz, bool& a_bOk);
