// The game engine's free functions.
#include "K/KCore/KGlobal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwVector.h"

// Gives the engine its shared helpers: allocation, dirty marking of frames, string ids, bounded
// formatting, 16-bit strings, curves and checksums. Most are independent and keep no state. The
// exceptions are the curve code, which works in the block g_pScratchPad points to and writes
// nothing while that is null, and FrameUpdateObjects, which changes the scene engine's shared list
// under its lock. Formatting funnels through KvsnPrintf and KAllocStringOrSPrintf, whose heap
// results are released with free.
void* g_pScratchPad = nullptr;

void* kmallocrw(size_t a_uSize, LwUInt32)
{
    return std::malloc(a_uSize);
}

void kfreerw(void* a_pBlock)
{
    std::free(a_pBlock);
}

void* kcallocrw(size_t a_uCount, size_t a_uSize, LwUInt32)
{
    return std::calloc(a_uCount, a_uSize);
}

void* kreallocrw(void* a_pBlock, size_t a_uSize, LwUInt32)
{
    // On failure the old block stays valid and null comes back, so a caller must not overwrite its
    // only pointer with the result.
    return std::realloc(a_pBlock, a_uSize);
}

uint32_t KRand()
{
    // Ranges from 0 to RAND_MAX, not over all 32 bits, and draws on the sequence shared with every
    // other user of std::rand.
    return static_cast<uint32_t>(std::rand());
}

float SQRTF(float a_f)
{
    return _lwSqrt(a_f);
}

float INVSQRTF(float a_f)
{
    return _lwInvSqrt(a_f);
}

// Marks a frame's subtree and its root as needing an update, and links the root into the engine's
// dirty list if it is not yet marked. Either root bit being set counts as already listed.
void FrameUpdateObjects(LwFrame* a_pFrame)
{
    constexpr LwUInt8 uRootBits = frameHierarchyWorldDirty | frameHierarchyObjectsDirty;
    constexpr LwUInt8 uFrameBits = frameSubtreeWorldDirty | frameSubtreeObjectsDirty;
    LwFrame* pRoot = a_pFrame->root;
    if (DirtyFrameListSynchronization && !(pRoot->object.internalFlags & uRootBits))
    {
        // The loading thread marks frames too: the test is made again under the
        // lock, and the bits go in before the unlock so a sync right after it
        // finds the root listed and the frame marked.
        BeginAccessDirtyFrameList();
        // Without this second test, two threads could both pass the first one and link the same
        // root twice, which would break the list.
        if (!(pRoot->object.internalFlags & uRootBits))
        {
            _lwLinkListAddFront(&LwEngineInstance->m_lDirtyFrameList, &pRoot->dirtyLink);
        }
        pRoot->object.internalFlags |= uRootBits;
        a_pFrame->object.internalFlags |= uFrameBits;
        EndAccessDirtyFrameList();
        return;
    }
    // Reached when the root is already marked, or when list synchronization is off; in both cases
    // nothing is linked here.
    pRoot->object.internalFlags |= uRootBits;
    a_pFrame->object.internalFlags |= uFrameBits;
}

// Folds the text into 32 bits by XORing each character into byte i mod 4. "ABCDE" gives
// 0x44434204: E falls on A's byte, and 0x41 ^ 0x45 = 0x04. An empty text gives 0, and different
// texts can share an id.
uint32_t GetIdFromString(char const* a_szText)
{
    uint32_t u32Id = 0;
    for (size_t i = 0; a_szText[i]; ++i)
    {
        u32Id ^= static_cast<uint32_t>(static_cast<unsigned char>(a_szText[i])) << (8 * (i % 4));
    }
    return u32Id;
}

// The same folding over two bytes: "ABC" gives 0x4202, since A and C share the low byte.
uint16_t GetIdFromStringOn16Bits(char const* a_szText)
{
    uint16_t u16Id = 0;
    for (size_t i = 0; a_szText[i]; ++i)
    {
        u16Id ^= static_cast<uint16_t>(static_cast<unsigned char>(a_szText[i]) << (8 * (i % 2)));
    }
    return u16Id;
}

// Answers a pointer into the given path, not a copy. A forward slash is looked for only when there
// is no backslash, so a path mixing both is cut after its last backslash.
char const* GetNameFromFileName(char const* a_szPath)
{
    char const* pSlash = std::strrchr(a_szPath, '\\');
    if (!pSlash)
    {
        pSlash = std::strrchr(a_szPath, '/');
    }
    return pSlash ? pSlash + 1 : a_szPath;
}

// Unlike strncpy, it ends the text with a 0 whenever the size is not 0, and does not pad. With
// size 4, "abcdef" becomes "abc". The source must be terminated, as its full length is measured,
// and must not overlap the destination.
void KStrncpy(char* a_szDst, char const* a_szSrc, size_t a_uSize)
{
    if (a_uSize == 0)
    {
        return;
    }
    size_t uLength = std::strlen(a_szSrc);
    if (uLength >= a_uSize)
    {
        uLength = a_uSize - 1;
    }
    std::memcpy(a_szDst, a_szSrc, uLength);
    a_szDst[uLength] = 0;
}

bool KStrReplaceChar(char* a_szText, char a_cFrom, char a_cTo)
{
    for (; *a_szText; ++a_szText)
    {
        if (*a_szText == a_cFrom)
        {
            *a_szText = a_cTo;
        }
    }
    return false;
}

int KvsnPrintf(char* a_pBuffer, size_t a_uSize, char const* a_szFormat, va_list a_Args)
{
    if (a_uSize == 0)
    {
        return -1;
    }
    int iResult = std::vsnprintf(a_pBuffer, a_uSize, a_szFormat, a_Args);
    // A result equal to the size is already too long, as the terminator needs a place: 8
    // characters into 8 bytes keep 7 and answer -1.
    if (iResult < 0 || static_cast<size_t>(iResult) >= a_uSize)
    {
        a_pBuffer[a_uSize - 1] = 0;
        return -1;
    }
    return iResult;
}

int KsnPrintf(char* a_pBuffer, size_t a_uSize, char const* a_szFormat, ...)
{
    va_list args;
    va_start(args, a_szFormat);
    int iResult = KvsnPrintf(a_pBuffer, a_uSize, a_szFormat, args);
    va_end(args);
    return iResult;
}

// Formats into the caller's buffer when the text fits, otherwise into a new heap block. The caller
// must compare the result with its buffer and free it only when they differ; null means that
// allocation or formatting failed.
char* KAllocStringOrSPrintf(char const* a_szFormat, va_list a_Args, char* a_pBuffer, size_t a_uBufferSize,
                            size_t* a_puSize)
{
    if (a_pBuffer && a_uBufferSize)
    {
        va_list args;
        // Formatting uses up an argument list, and the arguments may be needed again for the heap
        // attempts, so each try works on its own copy.
        va_copy(args, a_Args);
        int iResult = KvsnPrintf(a_pBuffer, a_uBufferSize, a_szFormat, args);
        va_end(args);
        if (iResult >= 0)
        {
            return a_pBuffer;
        }
    }
    size_t uSize = std::strlen(a_szFormat);
    if (uSize < 1024)
    {
        uSize = 1024;
    }
    for (;;)
    {
        char* pBlock = static_cast<char*>(std::malloc(uSize));
        if (!pBlock)
        {
            return nullptr;
        }
        va_list args;
        va_copy(args, a_Args);
        int iResult = std::vsnprintf(pBlock, uSize, a_szFormat, args);
        va_end(args);
        if (iResult >= 0 && static_cast<size_t>(iResult) < uSize)
        {
            // Receives the block's capacity, not the text's length, and is left untouched when the
            // caller's buffer was used.
            if (a_puSize)
            {
                *a_puSize = uSize;
            }
            return pBlock;
        }
        std::free(pBlock);
        if (iResult < 0)
        {
            return nullptr;  // a format that never succeeds would double for ever
        }
        // A text of 3000 characters fails at 1024 and 2048 and fits at 4096.
        uSize *= 2;
    }
}

CFormatString::CFormatString(char const* a_szFormat, ...)
{
    va_list args;
    va_start(args, a_szFormat);
    // With no buffer passed, the text is either a heap block or null, so the destructor can free
    // it without asking where it came from.
    m_szText = KAllocStringOrSPrintf(a_szFormat, args, nullptr, 0, nullptr);
    va_end(args);
}

CFormatString::CFormatString(char const* a_szFormat, va_list a_Args)
    : m_szText(KAllocStringOrSPrintf(a_szFormat, a_Args, nullptr, 0, nullptr))
{
}

CFormatString::~CFormatString()
{
    std::free(m_szText);
}

size_t WStringLen(uint16_t const* a_pText)
{
    size_t uLength = 0;
    while (a_pText[uLength])
    {
        ++uLength;
    }
    return uLength;
}

uint16_t const* WStringChr(uint16_t const* a_pText, uint16_t a_uChar)
{
    for (; *a_pText; ++a_pText)
    {
        if (*a_pText == a_uChar)
        {
            return a_pText;
        }
    }
    return nullptr;
}

// Finds the first place where the part occurs. An empty part gives null, where strstr would give
// the start of the text. The inner loop cannot run past the text: its terminator never equals a
// non-zero character of the part.
uint16_t const* WStringStr(uint16_t const* a_pText, uint16_t const* a_pPart)
{
    if (!*a_pText || !*a_pPart)
    {
        return nullptr;
    }
    for (; *a_pText; ++a_pText)
    {
        size_t i = 0;
        while (a_pPart[i] && a_pText[i] == a_pPart[i])
        {
            ++i;
        }
        if (!a_pPart[i])
        {
            return a_pText;
        }
    }
    return nullptr;
}

// Answers the address of the copied terminator, not the start, so a further copy can continue
// there. The destination must have room for the source and its 0.
uint16_t* WStringCpy(uint16_t* a_pDst, uint16_t const* a_pSrc)
{
    while ((*a_pDst = *a_pSrc++) != 0)
    {
        ++a_pDst;
    }
    return a_pDst;
}

void WStringCat(uint16_t* a_pDst, uint16_t const* a_pSrc)
{
    WStringCpy(a_pDst + WStringLen(a_pDst), a_pSrc);
}

// Orders by the numeric value of the 16-bit units, without regard to language or case; a text that
// is the beginning of another sorts before it.
int WStringCmp(uint16_t const* a_pA, uint16_t const* a_pB)
{
    for (;; ++a_pA, ++a_pB)
    {
        if (*a_pA != *a_pB)
        {
            return *a_pA > *a_pB ? 1 : -1;
        }
        if (!*a_pA)
        {
            return 0;
        }
    }
}

void WStringToString(char* a_szDst, uint16_t const* a_pSrc)
{
    // Only the low byte survives, so a unit such as 0x0100 becomes 0 and ends the result early.
    while ((*a_szDst++ = static_cast<char>(*a_pSrc & 0xFF)) != 0)
    {
        ++a_pSrc;
    }
}

void StringToWString(uint16_t* a_pDst, char const* a_szSrc)
{
    // The unsigned cast keeps characters above 127 from being sign-extended: 0xE9 becomes 0x00E9,
    // not 0xFFE9.
    while ((*a_pDst++ = static_cast<unsigned char>(*a_szSrc)) != 0)
    {
        ++a_szSrc;
    }
}

// Formats as narrow text, then widens it. Anything beyond 255 characters is cut, so a destination
// of 256 units is always enough. The answer is the length stored, not the length the full text
// would have had.
int WStringPrint(uint16_t* a_pDst, char const* a_szFormat, ...)
{
    char szText[256];
    va_list args;
    va_start(args, a_szFormat);
    int iResult = std::vsnprintf(szText, sizeof(szText), a_szFormat, args);
    va_end(args);
    if (iResult < 0)
    {
        szText[0] = 0;
    }
    StringToWString(a_pDst, szText);
    return static_cast<int>(WStringLen(a_pDst));
}

namespace
{
// Results reduced side by side, one lane each: every lane makes exactly the
// sums and products of the one-result reduction, in the same order, so the
// points are the same to the bit.
constexpr int c_iCurveLanes = 8;

// Lanes a_iFirst.. of the curve, at the parameters a_afT; the pad holds the
// x, y and z planes of n - 1 rows of lanes.
void DecasteljauLanes(int a_iCount, CVector3 const* a_pPoints, float const* a_afT, float* a_pPad, int a_iFirst,
                      int a_iLanes, CVector3* a_pOut)
{
    // Each reduction turns n points into n - 1, and the first one is written straight to the pad,
    // so n - 1 rows suffice. For 4 points that is 3 rows, or 24 floats in each plane.
    int const iRows = a_iCount - 1;
    float* __restrict pX = a_pPad;
    float* __restrict pY = pX + iRows * c_iCurveLanes;
    float* __restrict pZ = pY + iRows * c_iCurveLanes;
    for (int i = 0; i < iRows; ++i)
    {
        CVector3 const& a = a_pPoints[i];
        CVector3 const& b = a_pPoints[i + 1];
        float const fDx = b.x - a.x, fDy = b.y - a.y, fDz = b.z - a.z;
        for (int l = 0; l < c_iCurveLanes; ++l)
        {
            pX[i * c_iCurveLanes + l] = a.x + fDx * a_afT[l];
            pY[i * c_iCurveLanes + l] = a.y + fDy * a_afT[l];
            pZ[i * c_iCurveLanes + l] = a.z + fDz * a_afT[l];
        }
    }
    // Reduces in place until row 0 holds the result; 4 points leave 3 rows, then 2, then 1. Rows
    // must go upwards, because row i reads row i + 1 before that one is overwritten.
    for (int iLevel = a_iCount - 2; iLevel > 0; --iLevel)
    {
        for (int i = 0; i < iLevel; ++i)
        {
            float* __restrict x = pX + i * c_iCurveLanes;
            float* __restrict y = pY + i * c_iCurveLanes;
            float* __restrict z = pZ + i * c_iCurveLanes;
            for (int l = 0; l < c_iCurveLanes; ++l)
            {
                x[l] = x[l] + (x[l + c_iCurveLanes] - x[l]) * a_afT[l];
                y[l] = y[l] + (y[l + c_iCurveLanes] - y[l]) * a_afT[l];
                z[l] = z[l] + (z[l + c_iCurveLanes] - z[l]) * a_afT[l];
            }
        }
    }
    // All eight lanes were computed, but only those asked for are stored, so a short last batch
    // does not write past the output.
    for (int l = 0; l < a_iLanes; ++l)
    {
        a_pOut[a_iFirst + l] = CVector3(pX[l], pY[l], pZ[l]);
    }
}
}  // namespace

// Evaluates the curve of the control points at evenly spaced parameters from 0 to 1. With fewer
// than 2 points, no results asked for, no scratch pad or too many points for it, the output is
// left as it was.
void Decasteljau(int a_iCount, CVector3 const* a_pPoints, int a_iResults, CVector3* a_pOut)
{
    if (a_iCount < 2 || a_iResults <= 0 || !g_pScratchPad ||
        static_cast<size_t>(a_iCount - 1) * sizeof(CVector3) > c_uScratchPadSize)
    {
        return;
    }
    // 5 results step by 0.25 and include both ends; a single result lies at the curve's start, and
    // the test avoids dividing by zero.
    float fStep = a_iResults > 1 ? 1.0f / static_cast<float>(a_iResults - 1) : 0.0f;
    float fT = 0.0f;
    // The batch needs eight times the space of a single result; curves too large for that take the
    // loop below. Both add up fT the same way, which keeps their parameters equal.
    if (static_cast<size_t>(a_iCount - 1) * sizeof(CVector3) * c_iCurveLanes <= c_uScratchPadSize)
    {
        float* pPad = static_cast<float*>(g_pScratchPad);
        for (int iFirst = 0; iFirst < a_iResults; iFirst += c_iCurveLanes)
        {
            int const iLanes = a_iResults - iFirst < c_iCurveLanes ? a_iResults - iFirst : c_iCurveLanes;
            float afT[c_iCurveLanes];
            for (int l = 0; l < c_iCurveLanes; ++l)
            {
                afT[l] = fT;  // lanes past the last result repeat its parameter
                if (l < iLanes)
                {
                    fT += fStep;
                }
                else
                {
                    afT[l] = afT[iLanes - 1];
                }
            }
            DecasteljauLanes(a_iCount, a_pPoints, afT, pPad, iFirst, iLanes, a_pOut);
        }
        return;
    }
    CVector3* pWork = static_cast<CVector3*>(g_pScratchPad);
    for (int iResult = 0; iResult < a_iResults; ++iResult, fT += fStep)
    {
        // First reduction from the control points, the rest in place.
        for (int i = 0; i < a_iCount - 1; ++i)
        {
            pWork[i] = CVector3(a_pPoints[i].x + (a_pPoints[i + 1].x - a_pPoints[i].x) * fT,
                                a_pPoints[i].y + (a_pPoints[i + 1].y - a_pPoints[i].y) * fT,
                                a_pPoints[i].z + (a_pPoints[i + 1].z - a_pPoints[i].z) * fT);
        }
        for (int iLevel = a_iCount - 2; iLevel > 0; --iLevel)
        {
            for (int i = 0; i < iLevel; ++i)
            {
                pWork[i] = CVector3(pWork[i].x + (pWork[i + 1].x - pWork[i].x) * fT,
                                    pWork[i].y + (pWork[i + 1].y - pWork[i].y) * fT,
                                    pWork[i].z + (pWork[i + 1].z - pWork[i].z) * fT);
            }
        }
        a_pOut[iResult] = pWork[0];
    }
}

// Weighs the four points with the cubic Bernstein polynomials, so the curve starts at P0 and ends
// at P3. At 0.5 the weights are 0.125, 0.375, 0.375 and 0.125; they add up to 1.
void GetBSplinePosition(CVector3& a_vOut, CVector3 const& a_vP0, CVector3 const& a_vP1, CVector3 const& a_vP2,
                        CVector3 const& a_vP3, float a_fT)
{
    float fU = 1.0f - a_fT;
    float f0 = fU * fU * fU;
    float f1 = 3.0f * a_fT * fU * fU;
    float f2 = 3.0f * a_fT * a_fT * fU;
    float f3 = a_fT * a_fT * a_fT;
    a_vOut = CVector3(f0 * a_vP0.x + f1 * a_vP1.x + f2 * a_vP2.x + f3 * a_vP3.x,
                      f0 * a_vP0.y + f1 * a_vP1.y + f2 * a_vP2.y + f3 * a_vP3.y,
                      f0 * a_vP0.z + f1 * a_vP1.z + f2 * a_vP2.z + f3 * a_vP3.z);
}

// Mirrors the low a_iCount bits and drops those above: 0x01 over 8 bits becomes 0x80. The count
// must not exceed 32, or the shifts leave the word.
uint32_t KReflect(uint32_t a_uValue, int a_iCount)
{
    uint32_t uResult = 0;
    for (int i = 0; i < a_iCount; ++i)
    {
        if (a_uValue & (1u << i))
        {
            uResult |= 1u << (a_iCount - 1 - i);
        }
    }
    return uResult;
}

namespace
{
// Byte table for the right-shifting CRC-32. Each index is mirrored, divided by the polynomial from
// the top bit, and mirrored back, so that the main loop need not mirror its input. Entry 1 comes
// out as 0x77073096.
struct SCrc32Table
{
    uint32_t m_au32[256];
    SCrc32Table()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t uEntry = KReflect(i, 8) << 24;
            for (int iBit = 0; iBit < 8; ++iBit)
            {
                uEntry = (uEntry << 1) ^ ((uEntry & 0x80000000u) ? 0x04C11DB7u : 0u);
            }
            m_au32[i] = KReflect(uEntry, 32);
        }
    }
};
}  // namespace

uint32_t KComputeCRC32(void const* a_pData, size_t a_uLength)
{
    static const SCrc32Table s_table;  // built once, thread-safe
    uint8_t const* pBytes = static_cast<uint8_t const*>(a_pData);
    // Starts at 0, while the common CRC-32 starts with all bits set, so results differ from those
    // of zlib. Empty input gives 0xFFFFFFFF through the final inversion.
    uint32_t uRegister = 0;
    for (size_t i = 0; i < a_uLength; ++i)
    {
        uRegister = (uRegister >> 8) ^ s_table.m_au32[(pBytes[i] ^ uRegister) & 0xFF];
    }
    return ~uRegister;
}

uint16_t KComputeCRC16(void const* a_pData, size_t a_uLength)
{
    // Only the first 65535 bytes count; longer data that differs only after them gives the same
    // checksum.
    if (a_uLength > 0xFFFF)
    {
        a_uLength = 0xFFFF;
    }
    uint8_t const* pBytes = static_cast<uint8_t const*>(a_pData);
    uint16_t uRegister = 0;
    for (size_t i = 0; i < a_uLength; ++i)
    {
        // Works bit by bit with the mirrored polynomial, from 0 and without a final inversion: the
        // single byte 0x01 gives 0xC0C1, and empty input gives 0.
        uRegister ^= pBytes[i];
        for (int iBit = 0; iBit < 8; ++iBit)
        {
            uRegister = static_cast<uint16_t>((uRegister & 1) ? (uRegister >> 1) ^ 0xA001 : uRegister >> 1);
        }
    }
    return uRegister;
}
