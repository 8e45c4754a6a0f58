// The engine's string table and the few string functions of the library's
// own; the rest of the table is the C library.

#include "SceneLib/src/plcore/LwString.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// Fills a table of string function pointers kept in the engine record, so callers reach string
// operations through pointers. _lwStringOpen takes the table from LwStringGetFunctions and passes
// it to _lwStringFillTable, which mixes thin wrappers over the C library with the search and case
// functions written here. The path and time helpers stand apart from the table and use no engine
// state.
LwChar *CStrncpy(LwChar *pDst, const LwChar *pSrc, size_t uCount) { return strncpy(pDst, pSrc, uCount); }
LwChar *CStrcpy(LwChar *pDst, const LwChar *pSrc) { return strcpy(pDst, pSrc); }
LwChar *CStrcat(LwChar *pDst, const LwChar *pSrc) { return strcat(pDst, pSrc); }
LwChar *CStrncat(LwChar *pDst, const LwChar *pSrc, size_t uCount) { return strncat(pDst, pSrc, uCount); }
// The C++ strstr for const text returns a const pointer, while the table slot returns a writable
// one; hence the cast.
LwChar *CStrstr(const LwChar *pText, const LwChar *pSub) { return const_cast<LwChar *>(strstr(pText, pSub)); }
int CStrcmp(const LwChar *pA, const LwChar *pB) { return strcmp(pA, pB); }
int CStrncmp(const LwChar *pA, const LwChar *pB, size_t uCount) { return strncmp(pA, pB, uCount); }
size_t CStrlen(const LwChar *pText) { return strlen(pText); }
LwChar *CStrtok(LwChar *pText, const LwChar *pDelimiters) { return strtok(pText, pDelimiters); }

// Folds ASCII letters only, whatever the locale; other bytes pass through.
LwChar ToLower(LwChar c) { return (c >= 'A' && c <= 'Z') ? LwChar(c - 'A' + 'a') : c; }

}  // namespace

LwChar *StrChr(const LwChar *pText, LwInt32 iChar) {
    const LwChar c = LwChar(iChar);
    for (;; ++pText) {
        // Tested before the terminator check, so a search for 0 finds the end of the text.
        if (*pText == c) {
            return const_cast<LwChar *>(pText);
        }
        if (*pText == '\0') {
            return nullptr;
        }
    }
}

LwChar *StrRChr(const LwChar *pText, LwInt32 iChar) {
    const LwChar c = LwChar(iChar);
    const LwChar *pFound = nullptr;
    for (;; ++pText) {
        // Later matches overwrite earlier ones: '/' in "a/b/c" is noted at 1, then at 3.
        if (*pText == c) {
            pFound = pText;
        }
        if (*pText == '\0') {
            return const_cast<LwChar *>(pFound);
        }
    }
}

LwInt32 StrICmp(const LwChar *pA, const LwChar *pB) {
    if (!pA || !pB) {
        return 0;
    }
    for (;; ++pA, ++pB) {
        LwChar a = ToLower(*pA);
        LwChar b = ToLower(*pB);
        if (a != b) {
            // Bytes are compared as signed on every platform, whether plain char is signed or not.
            // "abc" against "ab" gives 'c' - 0 = 99.
            return LwInt32(static_cast<signed char>(a)) - LwInt32(static_cast<signed char>(b));
        }
        // Both characters are equal here, so one check covers the end of both strings.
        if (a == '\0') {
            return 0;
        }
    }
}

LwChar *StrUpr(LwChar *pText) {
    for (LwChar *p = pText; p && *p; ++p) {
        if (*p >= 'a' && *p <= 'z') {
            *p = LwChar(*p - 'a' + 'A');
        }
    }
    return pText;
}

LwChar *StrLwr(LwChar *pText) {
    for (LwChar *p = pText; p && *p; ++p) {
        *p = ToLower(*p);
    }
    return pText;
}

// Writes every slot, so the table needs no clearing first. A slot added to the struct has to be
// assigned here as well.
void _lwStringFillTable(LwStringFunctions *pTable) {
    pTable->m_fpSprintf = sprintf;
    pTable->m_fpVsprintf = vsprintf;
    pTable->m_fpStrcpy = CStrcpy;
    pTable->m_fpStrncpy = CStrncpy;
    pTable->m_fpStrcat = CStrcat;
    pTable->m_fpStrncat = CStrncat;
    pTable->m_fpStrRChr = StrRChr;
    pTable->m_fpStrChr = StrChr;
    pTable->m_fpStrstr = CStrstr;
    pTable->m_fpStrcmp = CStrcmp;
    pTable->m_fpStrncmp = CStrncmp;
    pTable->m_fpStrICmp = StrICmp;
    pTable->m_fpStrlen = CStrlen;
    pTable->m_fpStrUpr = StrUpr;
    pTable->m_fpStrLwr = StrLwr;
    pTable->m_fpStrtok = CStrtok;
    pTable->m_fpSscanf = sscanf;
}

LwStringFunctions *LwStringGetFunctions() {
    return &_lwEngineHead()->m_sStringFuncs;
}

LwBool _lwStringOpen() {
    _lwStringFillTable(LwStringGetFunctions());
    return 1;
}

void _lwStringClose() {}

LwBool _lwStringDestroy(LwChar *pText) {
    LwFree(pText);
    return 1;
}

LwBool _lwpathisabsolute(const LwChar *pPath) {
    if (!pPath) {
        return 0;
    }
    if (pPath[0] == '\\') {
        return 1;
    }
    LwChar c = pPath[0];
    // The second character is read only after a letter, so an empty path is never read past its
    // terminator.
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && pPath[1] == ':';
}

LwChar *_lwgetcurrenttime(LwChar *pBuffer, LwUInt32 uSize) {
    time_t now = time(nullptr);
    LwChar aText[64];  // ctime_r needs 26
    if (!ctime_r(&now, aText)) {
        return nullptr;
    }
    // "Not shorter than size - 1" in wide arithmetic, so sizes 0 and 1 refuse too.
    long long llLength = (long long)strlen(aText);
    // For the usual 25 characters the smallest size accepted is 27: with 26, 25 >= 25 refuses.
    if (!pBuffer || llLength >= (long long)uSize - 1) {
        return nullptr;
    }
    memcpy(pBuffer, aText, size_t(llLength) + 1);
    return pBuffer;
}
