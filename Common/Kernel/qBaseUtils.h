// Loose utilities of the kernel's base: normalised floats to and from small
// integers, the float marker for a value not set, pointer tests, the
// force-use hook and run-time type names.
#pragma once

#include <cstdint>
#include <typeinfo>

// Normalisation. The To forms truncate toward zero and keep the low bits; a
// value whose product leaves the 64-bit integer range (or NaN) gives 0.
unsigned short qUnsignedNormalizedToUInt16(float a_fValue);
unsigned char qUnsignedNormalizedToUInt8(float a_fValue);
float qSignedNormalizedFromInt16(short a_iValue);               // [-1, 1]
float qSignedNormalizedFromUInt16(unsigned short a_uValue);     // [-1, 1]
float qUnsignedNormalizedFromUInt16(unsigned short a_uValue);   // at most 1
float qSignedNormalizedFromUInt8(unsigned char a_uValue);       // [-1, 1]
float qSignedNormalizedFromInt8(signed char a_iValue);          // [-1, 1]: 127 gives about 0.996
float qUnsignedNormalizedFromUInt8(unsigned char a_uValue);     // at most 1
inline float qSignedNormalizedFromBool(bool a_b) { return a_b ? 1.0f : -1.0f; }
inline float qUnsignedNormalizedFromBool(bool a_b) { return a_b ? 1.0f : 0.0f; }

// Marks a float as not set: the NaN with the bits 0x7F800002.
void qInvalidateFloat(float& a_rfValue);
bool qIsFloatNaN(float const& a_rfValue);  // any NaN, not infinity

// Null, all ones, 0xFEEEFEEE and every address below 128.
bool __qIsSpecialAddress(void const* a_p);
// Checks compiled out in this configuration.
inline void __qCheckPtrTarget(void const*) {}
inline void __qCheckPtrAddress(void const*) {}
inline void _qCheckArrayIndex(unsigned long, unsigned long) {}
inline void _qSTChildCastDynamicCheck_Assert(void const*, char const*, char const*, char const*) {}
inline bool _qGlLogIfError(unsigned long) { return false; }  // OpenGL errors are not logged
// Where a reference to a missing object would be returned: stops the program.
[[noreturn]] void __qGetNullRef();

// Keeps values that are otherwise not read from being optimised away: hands
// the pointer to the installed hook and answers its result, or 0 without one.
typedef int (*tForceUsePf)(void const* a_p);
extern tForceUsePf g_pfForceUse;
int _qForceUse(void const* a_p);

namespace qRtti
{
char const* GetTypeIdentifier(std::type_info const& a_roType);  // as the type information holds it
char* GetTypeName(std::type_info const& a_roType);              // readable; the caller frees it with free; null if none
} // namespace qRtti
