// Image files by name: the search path and its walk over full names, the
// registry of file formats by extension, and reading, writing and finding
// files through the formats' callbacks. No format is built in.

#include <cstring>
#include <initializer_list>

#include "SceneLib/src/LwImageModule.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwFile.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwString.h"

namespace {

// Makes room for the given bytes plus a terminator. The buffer may move, so callers must read its
// pointer from the globals again afterwards.
bool GrowScratch(size_t uBytes) {
    LwImageGlobals *pGlobals = _lwImageGlobals();
    if (uBytes + 1 <= size_t(pGlobals->scratchBufferSize)) {
        return true;
    }
    // The size is kept in a signed 32-bit field, so larger requests are refused before the
    // allocation.
    if (uBytes + 1 > 0x7FFFFFFF) {
        _lwErrorRecord(E_LW_NOMEM, int(0x7FFFFFFF));
        return false;
    }
    // The result goes to a local first, so a failure leaves the recorded buffer and size as they
    // were.
    auto *pBuffer = static_cast<LwChar *>(LwRealloc(pGlobals->scratchBuffer, uBytes + 1, 0x1040018));
    if (!pBuffer) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes + 1));
        return false;
    }
    pGlobals->scratchBuffer = pBuffer;
    pGlobals->scratchBufferSize = LwInt32(uBytes + 1);
    return true;
}

// The text from the last '.' of the name's final component, or null.
const LwChar *FileExtension(const LwChar *pName) {
    const LwChar *p = pName;
    // Each separator found moves the start forward, so a dot in a directory name does not count.
    // For "C:\pics.old/logo" the start ends up at "/logo" and the result is null.
    for (LwChar c : {':', '/', '\\'}) {
        if (const LwChar *pFound = strrchr(p, c)) {
            p = pFound;
        }
    }
    return strrchr(p, '.');
}

LwImageFormatEntry *FindFormat(const LwChar *pExtension, bool bNeedWriter) {
    for (LwImageFormatEntry *pEntry = _lwImageGlobals()->m_pFormatList; pEntry; pEntry = pEntry->next) {
        // Expects the leading dot. Only all-lower or all-upper spellings match: ".png" and ".PNG"
        // are found, ".Png" is not.
        if (strcmp(pEntry->lowerExtension, pExtension) == 0 || strcmp(pEntry->upperExtension, pExtension) == 0) {
            // When a writer is needed, a matching entry without one is passed over, so a non-null
            // result can be called without a further test.
            if (!bNeedWriter || pEntry->writeImage) {
                return pEntry;
            }
        }
    }
    return nullptr;
}

// '.' and at most 18 characters of the extension, zero-filled to 20 bytes.
void DottedExtension(LwChar (&aOut)[20], const LwChar *pExtension) {
    memset(aOut, 0, sizeof aOut);
    aOut[0] = '.';
    // Takes the extension without its dot. The copy may fill bytes 1 to 18 without a terminator;
    // byte 19 stays zero from the memset and ends the string.
    strncpy(aOut + 1, pExtension, 18);
}

}  // namespace

// Full names are built in the shared scratch buffer, with the extra bytes left free behind them
// for a callback that appends text. A callback that starts another walk overwrites the name it was
// given.
void _lwImagePathForAllFullNames(const LwChar *pName, LwInt32 iExtraBytes, LwImagePathCallBack fpCallBack,
                                 void *pData) {
    LwImageGlobals *pGlobals = _lwImageGlobals();
    size_t uNameLength = strlen(pName);
    const LwChar *pPath = pGlobals->searchPath;
    // An absolute name, or an unset or empty path, gives one call with the name as it stands; the
    // callback's answer does not matter then.
    if (_lwpathisabsolute(pName) || !pPath || !pPath[0]) {
        if (GrowScratch(uNameLength + size_t(iExtraBytes))) {
            memcpy(pGlobals->scratchBuffer, pName, uNameLength + 1);
            fpCallBack(pGlobals->scratchBuffer, pData);
        }
        return;
    }
    for (;;) {
        const LwChar *pEnd = strchr(pPath, ';');
        size_t uEntryLength = pEnd ? size_t(pEnd - pPath) : strlen(pPath);
        if (!GrowScratch(uEntryLength + uNameLength + size_t(iExtraBytes))) {
            return;
        }
        // No separator is put between entry and name, so each entry must bring its own. The path
        // "art/;tex/" and the name "a.png" give "art/a.png", then "tex/a.png".
        memcpy(pGlobals->scratchBuffer, pPath, uEntryLength);
        memcpy(pGlobals->scratchBuffer + uEntryLength, pName, uNameLength + 1);
        if (!fpCallBack(pGlobals->scratchBuffer, pData) || !pEnd) {
            return;
        }
        pPath = pEnd + 1;
        // A trailing semicolon or an empty entry after the first ends the walk: "a/;;b/" tries
        // only "a/".
        if (*pPath == '\0' || *pPath == ';') {
            return;
        }
    }
}

const LwChar *LwImageSetPath(const LwChar *pPath) {
    LwImageGlobals *pGlobals = _lwImageGlobals();
    size_t uBytes = strlen(pPath) + 1;
    // The buffer only grows; a shorter path reuses it. If growing fails, the old path stays in
    // force and null is returned.
    if (uBytes > size_t(pGlobals->searchPathSize)) {
        auto *pBuffer = static_cast<LwChar *>(LwRealloc(pGlobals->searchPath, uBytes, 0x1040406));
        if (!pBuffer) {
            _lwErrorRecord(E_LW_NOMEM, int(uBytes));
            return nullptr;
        }
        pGlobals->searchPath = pBuffer;
        pGlobals->searchPathSize = LwInt32(uBytes);
    }
    memcpy(pGlobals->searchPath, pPath, uBytes);
    return pGlobals->searchPath;
}

// Returns the module's own buffer, not a copy, so a later LwImageSetPath can change the text or
// move it.
const LwChar *LwImageGetPath() { return _lwImageGlobals()->searchPath; }

void _lwImageSwapPath(LwChar **ppPath, LwInt32 *piSize) {
    *ppPath = _lwImageGlobals()->searchPath;
    *piSize = _lwImageGlobals()->searchPathSize;
}

LwBool LwImageRegisterImageFormat(const LwChar *pExtension, LwImageCallBackRead fpRead,
                                  LwImageCallBackWrite fpWrite) {
    LwImageGlobals *pGlobals = _lwImageGlobals();
    LwChar aLower[20];
    DottedExtension(aLower, pExtension);
    StrLwr(aLower);
    LwImageFormatEntry *pEntry = pGlobals->m_pFormatList;
    // The lower-case form is the key, so registering "PNG" after "png" updates the same entry.
    while (pEntry && strcmp(pEntry->lowerExtension, aLower) != 0) {
        pEntry = pEntry->next;
    }
    if (!pEntry) {
        pEntry = static_cast<LwImageFormatEntry *>(LwFreeListAlloc(pGlobals->m_pFormatFreeList, 0x30406));
        if (!pEntry) {
            return 0;
        }
        memcpy(pEntry->lowerExtension, aLower, sizeof aLower);
        DottedExtension(pEntry->upperExtension, pExtension);
        StrUpr(pEntry->upperExtension);
        // A new entry starts with no callbacks because the caller may supply just one of them; the
        // lookups for reading and writing test for that.
        pEntry->readImage = nullptr;
        pEntry->writeImage = nullptr;
        pEntry->next = pGlobals->m_pFormatList;
        pGlobals->m_pFormatList = pEntry;
    }
    // A null callback leaves the earlier one in place, so reader and writer can be registered in
    // separate calls.
    if (fpRead) {
        pEntry->readImage = fpRead;
    }
    if (fpWrite) {
        pEntry->writeImage = fpWrite;
    }
    return 1;
}

LwImage *LwImageRead(const LwChar *pImageName) {
    const LwChar *pExtension = FileExtension(pImageName);
    LwImageFormatEntry *pEntry = pExtension ? FindFormat(pExtension, false) : nullptr;
    // The format is chosen from the extension before any file is looked for, so an unregistered
    // extension fails without touching the disk.
    if (!pEntry || !pEntry->readImage) {
        return nullptr;
    }
    struct Walk {
        LwImageCallBackRead m_fpRead;
        LwImage *m_pResult;
    } walk = {pEntry->readImage, nullptr};
    _lwImagePathForAllFullNames(
        pImageName, 5,
        [](const LwChar *pFullName, void *pData) -> const LwChar * {
            auto *pWalk = static_cast<Walk *>(pData);
            // A file that is missing, or that the reader rejects, returns the name to go on with
            // the next path entry. Success returns null, which stops the walk with the image held
            // in the Walk record.
            if (!LwFexist(pFullName)) {
                return pFullName;
            }
            pWalk->m_pResult = pWalk->m_fpRead(pFullName);
            return pWalk->m_pResult ? nullptr : pFullName;
        },
        &walk);
    return walk.m_pResult;
}

LwImage *LwImageReadMaskedImage(const LwChar *pImageName, const LwChar *pMaskname) {
    LwImage *pImage = LwImageRead(pImageName);
    // Without a mask name the plain image is returned; a failed read returns null here too.
    if (!pImage || !pMaskname || !pMaskname[0]) {
        return pImage;
    }
    LwImage *pMask = LwImageRead(pMaskname);
    // A mask that cannot be read fails the whole call, so the image already loaded is released.
    if (!pMask) {
        LwImageDestroy(pImage);
        return nullptr;
    }
    LwImageMakeMask(pMask);
    LwImage *pResult = LwImageApplyMask(pImage, pMask);
    // The mask is only needed while it is applied and goes in either case. The image is destroyed
    // only when applying fails; otherwise the caller receives the result.
    LwImageDestroy(pMask);
    if (!pResult) {
        LwImageDestroy(pImage);
    }
    return pResult;
}

LwImage *LwImageWrite(LwImage *pImage, const LwChar *pImageName) {
    const LwChar *pExtension = strrchr(pImageName, '.');
    // The search path is not consulted: the writer gets the name exactly as passed.
    LwImageFormatEntry *pEntry = pExtension ? FindFormat(pExtension, true) : nullptr;
    return pEntry ? pEntry->writeImage(pImage, pImageName) : nullptr;
}

const LwChar *LwImageFindFileType(const LwChar *pImageName) {
    struct Walk {
        const LwChar *m_pFound;
    } walk = {nullptr};
    _lwImagePathForAllFullNames(
        pImageName, 20,
        [](const LwChar *pFullName, void *pData) -> const LwChar * {
            // The walk's own scratch buffer, with 20 bytes spare for the extension.
            auto *pName = const_cast<LwChar *>(pFullName);
            // Remembers where the bare name ends, so each trial extension overwrites the one
            // before. Dot, 18 characters and terminator make 20 bytes at most, the spare room
            // asked for above.
            size_t uLength = strlen(pName);
            for (LwImageFormatEntry *pEntry = _lwImageGlobals()->m_pFormatList; pEntry; pEntry = pEntry->next) {
                for (const LwChar *pExtension : {pEntry->lowerExtension, pEntry->upperExtension}) {
                    memcpy(pName + uLength, pExtension, strlen(pExtension) + 1);
                    if (LwFexist(pName)) {
                        // The answer points into the format entry, not the scratch buffer, so it
                        // outlives the walk. Path order comes first; within one directory the
                        // newest registered format wins, its lower-case spelling before the upper.
                        static_cast<Walk *>(pData)->m_pFound = pExtension;
                        return nullptr;
                    }
                }
            }
            pName[uLength] = '\0';
            return pFullName;
        },
        &walk);
    return walk.m_pFound;
}
