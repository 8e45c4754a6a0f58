// The few UTF-8 and byte-letter conversions the strings need until the
// kernel's Unicode tables exist: bounded decoding, counting, conversion of
// UTF-8 into char (Latin-1) or wchar_t strings, and the two-letters-per-byte code.
#pragma once

template <class T> class qCTString;

// Decodes the code point at a_sz, reading at most a_uAvailable bytes. Answers
// the sequence's byte count, or 0 for an invalid or cut sequence, with
// a_ruBadOffset the offset of the byte that breaks it (a_uAvailable when the
// bytes run out). Overlong forms, surrogates and values past U+10FFFF are invalid.
unsigned int _qStrUtf8Decode(char const* a_sz, unsigned int a_uAvailable, unsigned int& a_ruCodepoint,
                             unsigned int& a_ruBadOffset);

// Appends each code point of the zero-terminated UTF-8 text to the string.
// char strings take code points 0 to 0xFF as their byte; any other is an error
// (a_ruFirst = offset of its last byte, the first time; a_ruCount + 1) handled
// by the fallback: 0 stops, 1 appends its low 8 bits, 2 and 3 append nothing,
// any other value appends itself. wchar_t strings take every code point. An
// invalid sequence sets a_ruFirst to the offending byte, counts one and stops.
void _qStrConvertFromUtf8(char const* a_szUtf8, char a_cFallback, unsigned int& a_ruFirst, unsigned int& a_ruCount,
                          qCTString<char>& a_rsOut);
void _qStrConvertFromUtf8(char const* a_szUtf8, wchar_t a_cFallback, unsigned int& a_ruFirst,
                          unsigned int& a_ruCount, qCTString<wchar_t>& a_rsOut);

// Byte b becomes 'a' + (b & 15), then 'a' + (b >> 4); a_pOut holds 2 x a_uBytes.
void _qStrEncodeSimple16(char const* a_pSource, unsigned int a_uBytes, char* a_pOut);
// Each letter pair x, y becomes (x - 'a') | ((y - 'a') << 4); reads 2 x a_uBytes letters.
void _qStrDecodeSimple16(char const* a_pSource, unsigned int a_uBytes, char* a_pOut);
