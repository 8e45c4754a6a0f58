// The string functions the engine installs in its string table (every module
// calls string operations through that table), the library's own few, and
// path and time helpers.
#pragma once

#include <cstdarg>

#include "SceneLib/src/plcore/LwTypes.h"

struct LwStringFunctions {
    int (*m_fpSprintf)(LwChar *pBuffer, const LwChar *pFormat, ...);
    int (*m_fpVsprintf)(LwChar *pBuffer, const LwChar *pFormat, va_list args);
    LwChar *(*m_fpStrcpy)(LwChar *pDst, const LwChar *pSrc);
    LwChar *(*m_fpStrncpy)(LwChar *pDst, const LwChar *pSrc, size_t uCount);
    LwChar *(*m_fpStrcat)(LwChar *pDst, const LwChar *pSrc);
    LwChar *(*m_fpStrncat)(LwChar *pDst, const LwChar *pSrc, size_t uCount);
    LwChar *(*m_fpStrRChr)(const LwChar *pText, LwInt32 iChar);
    LwChar *(*m_fpStrChr)(const LwChar *pText, LwInt32 iChar);
    LwChar *(*m_fpStrstr)(const LwChar *pText, const LwChar *pSub);
    int (*m_fpStrcmp)(const LwChar *pA, const LwChar *pB);
    int (*m_fpStrncmp)(const LwChar *pA, const LwChar *pB, size_t uCount);
    LwInt32 (*m_fpStrICmp)(const LwChar *pA, const LwChar *pB);
    size_t (*m_fpStrlen)(const LwChar *pText);
    LwChar *(*m_fpStrUpr)(LwChar *pText);
    LwChar *(*m_fpStrLwr)(LwChar *pText);
    LwChar *(*m_fpStrtok)(LwChar *pText, const LwChar *pDelimiters);
    int (*m_fpSscanf)(const LwChar *pText, const LwChar *pFormat, ...);
};

LwChar *StrChr(const LwChar *pText, LwInt32 iChar);   // terminator included; null when absent
LwChar *StrRChr(const LwChar *pText, LwInt32 iChar);
LwInt32 StrICmp(const LwChar *pA, const LwChar *pB);  // 0 when either is null
LwChar *StrUpr(LwChar *pText);                         // null accepted
LwChar *StrLwr(LwChar *pText);

void _lwStringFillTable(LwStringFunctions *pTable);
LwBool _lwStringOpen();   // fills the engine record's table
void _lwStringClose();
LwBool _lwStringDestroy(LwChar *pText);  // frees a string the library allocated
LwStringFunctions *LwStringGetFunctions();  // the engine record's table

LwBool _lwpathisabsolute(const LwChar *pPath);  // "\..." or "X:..."
LwChar *_lwgetcurrenttime(LwChar *pBuffer, LwUInt32 uSize);  // ctime text, null when it does not fit
