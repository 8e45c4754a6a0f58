// The game engine's small free functions: memory hooks for the scene library,
// numbers, frame marking, ids made from names, narrow and wide texts, curves
// and checksums, and the debugging entry points that do nothing here.
// Everything is reentrant except Decasteljau (main thread: the scratch pad).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "SceneLib/src/plcore/LwTypes.h"

class CSGLeaf;
class IKHook;
class IKSerializable;
struct LwFrame;

// The game loop's 16 KB work memory (allocated by CKGameLoop::InitializeModule),
// used by the curve functions and the collision service; main thread only.
inline constexpr size_t c_uScratchPadSize = 16 * 1024;
extern void* g_pScratchPad;

// Handed to the scene library as its allocator; the hint is ignored.
void* kmallocrw(size_t a_uSize, LwUInt32 a_uHint);
void kfreerw(void* a_pBlock);
void* kcallocrw(size_t a_uCount, size_t a_uSize, LwUInt32 a_uHint);
void* kreallocrw(void* a_pBlock, size_t a_uSize, LwUInt32 a_uHint);

uint32_t KRand();
float SQRTF(float a_f);
float INVSQRTF(float a_f);
// The library's frame marking, the root listed under the dirty-frame lock and
// only when it is not marked yet: a marked root costs no lock.
void FrameUpdateObjects(LwFrame* a_pFrame);

// A hook's scene leaf (the graphics module defines these: storing a leaf as
// the hook's serializable needs the leaf's class). Each tells the hook through
// its own KGLObjectAttached / KGLObjectDetached, not the host.
bool KAttachLeafToHook(CSGLeaf* a_pLeaf, IKHook* a_pHook);  // true
bool KChangeLeafOnHook(CSGLeaf* a_pLeaf, IKHook* a_pHook);  // the old leaf detached first; true
void KDetachLeafToHook(IKHook* a_pHook);
IKSerializable* GetSerializableFromSGLeaf(CSGLeaf* a_pLeaf);  // the leaf itself

uint32_t GetIdFromString(char const* a_szText);          // byte i XORs into byte i mod 4, little-endian
uint16_t GetIdFromStringOn16Bits(char const* a_szText);  // byte i XORs into byte i mod 2
char const* GetNameFromFileName(char const* a_szPath);   // after the last '\', else the last '/'

void KStrncpy(char* a_szDst, char const* a_szSrc, size_t a_uSize);  // at most size - 1 characters; size 0 copies nothing
bool KStrReplaceChar(char* a_szText, char a_cFrom, char a_cTo);    // false
// At most size - 1 characters, always terminated; -1 when the text did not fit
// (or the format failed), else the formatted length.
int KsnPrintf(char* a_pBuffer, size_t a_uSize, char const* a_szFormat, ...) __attribute__((format(printf, 3, 4)));
int KvsnPrintf(char* a_pBuffer, size_t a_uSize, char const* a_szFormat, va_list a_Args)
    __attribute__((format(printf, 3, 0)));
// The buffer when the text fits it; else a block of 1024 bytes (or the
// format's length), doubled until the text fits, which the caller frees.
char* KAllocStringOrSPrintf(char const* a_szFormat, va_list a_Args, char* a_pBuffer, size_t a_uBufferSize,
                            size_t* a_puSize) __attribute__((format(printf, 1, 0)));

class CFormatString
{
public:
    explicit CFormatString(char const* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
    CFormatString(char const* a_szFormat, va_list a_Args) __attribute__((format(printf, 2, 0)));
    ~CFormatString();
    CFormatString(CFormatString const&) = delete;
    CFormatString& operator=(CFormatString const&) = delete;

    char const* GetString() const { return m_szText; }

    char* m_szText = nullptr;
};

// Wide texts: 16-bit characters ending with 0.
size_t WStringLen(uint16_t const* a_pText);
uint16_t const* WStringChr(uint16_t const* a_pText, uint16_t a_uChar);
uint16_t const* WStringStr(uint16_t const* a_pText, uint16_t const* a_pPart);  // null for an empty text or part
uint16_t* WStringCpy(uint16_t* a_pDst, uint16_t const* a_pSrc);                // the terminator's position
void WStringCat(uint16_t* a_pDst, uint16_t const* a_pSrc);
int WStringCmp(uint16_t const* a_pA, uint16_t const* a_pB);                     // -1, 0, 1; unsigned characters
void WStringToString(char* a_szDst, uint16_t const* a_pSrc);                    // keeps the low 8 bits
void StringToWString(uint16_t* a_pDst, char const* a_szSrc);                    // widens each byte
// Formats at most 255 characters and widens them; dst holds 256 characters.
int WStringPrint(uint16_t* a_pDst, char const* a_szFormat, ...) __attribute__((format(printf, 2, 3)));

// m points of the Bezier curve of n control points, from 0 to 1, reduced in
// the scratch pad; writes nothing when n < 2, m = 0, or n - 1 points do not
// fit the pad (or there is none).
void Decasteljau(int a_iCount, CVector3 const* a_pPoints, int a_iResults, CVector3* a_pOut);
void GetBSplinePosition(CVector3& a_vOut, CVector3 const& a_vP0, CVector3 const& a_vP1, CVector3 const& a_vP2,
                        CVector3 const& a_vP3, float a_fT);

uint32_t KReflect(uint32_t a_uValue, int a_iCount);  // the low count bits reversed
// Reflected table of 0x04C11DB7, register starting at 0, result inverted.
uint32_t KComputeCRC32(void const* a_pData, size_t a_uLength);
// CRC-16/ARC; at most 65535 bytes are read.
uint16_t KComputeCRC16(void const* a_pData, size_t a_uLength);

// Debugging entry points: nothing in this build.
inline void InitializeGlobal() {}
inline void DestroyGlobal() {}
inline void KRegisterType(char const*, unsigned) {}
inline void KRegisterTypeForDebugAndRelease(char const*, unsigned) {}
inline void KSetCurrentType(unsigned) {}
inline void KDebugTextAdd(char const*) {}
inline void KDebugTextAddFormat(char const*, ...) {}
inline void KDebugTextFlush() {}
inline void SetNeedResynchronize() {}
