// Chunk headers with the library stamp and its version window, the chunk
// search, and string chunks (8-bit type 2, and 16-bit type 19 read only).
#include "SceneLib/src/plcore/LwStream.h"

#include "SceneLib/src/LwEngine.h"

#include <cstring>

LwUInt32 _lwStreamMakeStamp(LwUInt32 uVersion, LwUInt32 uBuild)
{
    return ((uVersion >> 8) << 22) + ((uVersion & 0x3F) << 16) + (uBuild & 0xFFFF) + 0x40000000u;
}

LwBool _lwStreamVersionInWindow(LwUInt32 uVersion)
{
    return uVersion >= lwLIBRARYBASEVERSION && uVersion <= lwLIBRARYCURRENTVERSION;
}

LwBool _lwStreamReadChunkHeaderGeneral(LwStream *pStream, LwUInt32 *pType, LwUInt32 *pLength, LwUInt32 *pVersion,
                                       LwUInt32 *pBuild)
{
    LwUInt32 aHeader[3];
    if (LwStreamRead(pStream, aHeader, sizeof aHeader) != sizeof aHeader)
    {
        _lwErrorRecord(E_LW_READ);
        return 0;
    }
    LwMemNative32(aHeader, sizeof aHeader);
    if (pType)
        *pType = aHeader[0];
    if (pLength)
        *pLength = aHeader[1];
    _lwStreamDecodeStamp(aHeader[2], pVersion, pBuild);
    return 1;
}

static LwInt32 IsComplexType(LwUInt32 uType)
{
    switch (uType)
    {
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 14: case 15: case 16: case 18: case 20: case 26:
        return 1;
    default:
        return 0;
    }
}

LwStream *LwStreamReadChunkHeaderInfo(LwStream *pStream, LwChunkHeaderInfo *pInfo)
{
    if (!_lwStreamReadChunkHeader(pStream, &pInfo->type, &pInfo->length, &pInfo->version, &pInfo->buildNum))
        return nullptr;
    pInfo->isComplex = IsComplexType(pInfo->type);
    return pStream;
}

LwBool _lwStreamFindChunkGeneral(LwStream *pStream, LwUInt32 uType, LwUInt32 *pLength, LwUInt32 *pVersion,
                                 bool bCheckVersion)
{
    LwUInt32 uFound, uLength, uVersion;
    if (!_lwStreamReadChunkHeader(pStream, &uFound, &uLength, &uVersion, nullptr))
        return 0;
    // Each pass consumes a header and a payload, so the walk ends at the end of the stream.
    while (uFound != uType)
    {
        if (!LwStreamSkip(pStream, uLength) || !_lwStreamReadChunkHeader(pStream, &uFound, &uLength, &uVersion, nullptr))
            return 0;
    }
    if (!bCheckVersion)
    {
        if (pLength)
            *pLength = uLength;
        if (pVersion)
            *pVersion = uVersion;
        return 1;
    }
    if (uVersion < lwLIBRARYBASEVERSION)
    {
        _lwErrorRecord(E_LW_BADVERSION);
        _lwdbsprintf("Old version 0x%x < lwLIBRARYBASEVERSION 0x%x, and should be converted with an older library",
                     uVersion, lwLIBRARYBASEVERSION);
        return 0;
    }
    if (uVersion > lwLIBRARYCURRENTVERSION)
    {
        _lwErrorRecord(E_LW_BADVERSION);
        _lwdbsprintf("Version 0x%x is newer than lwLIBRARYCURRENTVERSION 0x%x", uVersion, lwLIBRARYCURRENTVERSION);
        return 0;
    }
    if (uVersion <= 0x35FFF)
        _lwdbsprintf("Old version data (0x%0x) encountered, content may be sub-optimal and may require conversion "
                     "during streaming. Please see the UpdatingYourLWGAssets whitepaper for details",
                     uVersion);
    if (pLength)
        *pLength = uLength;
    if (pVersion)
        *pVersion = uVersion;
    return 1;
}

LwStream *_lwStreamWriteVersionedChunkHeader(LwStream *pStream, LwInt32 iType, LwInt32 iLength, LwUInt32 uVersion,
                                             LwUInt32 uBuild)
{
    LwUInt32 aHeader[3] = {static_cast<LwUInt32>(iType), static_cast<LwUInt32>(iLength),
                           _lwStreamMakeStamp(uVersion, uBuild)};
    LwMemLittleEndian32(aHeader, sizeof aHeader);
    return LwStreamWrite(pStream, aHeader, sizeof aHeader);
}

LwStream *_lwStreamWriteChunkHeader(LwStream *pStream, LwUInt32 uType, LwUInt32 uLength)
{
    LwUInt32 aHeader[3] = {uType, uLength, lwLIBRARYSTAMP};
    LwMemLittleEndian32(aHeader, sizeof aHeader);
    return LwStreamWrite(pStream, aHeader, sizeof aHeader);
}

// ---- Strings ----------------------------------------------------------------

LwUInt32 _lwStringStreamGetSize(const LwChar *pString)
{
    LwUInt32 uLength = pString ? static_cast<LwUInt32>(std::strlen(pString)) : 0;
    return (uLength + 4) & ~3u;
}

const LwChar *_lwStringStreamWrite(const LwChar *pString, LwStream *pStream)
{
    if (!pString)
        pString = "";
    LwUInt32 uLength = static_cast<LwUInt32>(std::strlen(pString));
    LwUInt32 uSize = _lwStringStreamGetSize(pString);
    static const LwUInt8 aZeros[4] = {};
    if (!_lwStreamWriteChunkHeader(pStream, lwID_STRING, uSize) || !LwStreamWrite(pStream, pString, uLength) ||
        !LwStreamWrite(pStream, aZeros, uSize - uLength))
        return nullptr;
    return pString;
}

// Reads a string payload of uSize bytes in pieces; bUnicode keeps the low
// byte of each 16-bit unit. Characters go into *ppOut (*pCapacity bytes) up to
// the first zero. A character that would leave no room for the terminator
// refuses the string, unless bGrow: then the block doubles, up to uMaxCapacity,
// so it only ever holds what the stream really gave. The rest of the payload
// is consumed.
static bool ReadStringPayload(LwStream *pStream, LwUInt32 uSize, bool bUnicode, LwChar **ppOut, LwUInt32 *pCapacity,
                              bool bGrow, LwUInt32 uMaxCapacity)
{
    LwUInt8 aPiece[128];
    const LwUInt32 uPieceMax = bUnicode ? 128 : 64;
    LwUInt32 uOut = 0;
    bool bEnded = false;
    while (uSize)
    {
        LwUInt32 uPiece = uSize < uPieceMax ? uSize : uPieceMax;
        if (LwStreamRead(pStream, aPiece, uPiece) != uPiece)
        {
            _lwErrorRecord(E_LW_READ);
            return false;
        }
        uSize -= uPiece;
        const LwUInt32 uStep = bUnicode ? 2 : 1;
        for (LwUInt32 i = 0; i + uStep <= uPiece && !bEnded; i += uStep)
        {
            LwChar c = static_cast<LwChar>(aPiece[i]);
            if (c == '\0')
            {
                bEnded = true;
                break;
            }
            if (uOut + 1 >= *pCapacity && bGrow && *pCapacity < uMaxCapacity)
            {
                LwUInt32 uGrown = *pCapacity > uMaxCapacity / 2 ? uMaxCapacity : *pCapacity * 2;
                auto *pGrown = static_cast<LwChar *>(LwRealloc(*ppOut, uGrown, 0x1030002));
                if (!pGrown)
                {
                    _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(uGrown));
                    return false;
                }
                *ppOut = pGrown;
                *pCapacity = uGrown;
            }
            if (uOut + 1 >= *pCapacity)
            {
                _lwErrorRecord(E_LW_READ);
                _lwdbsprintf("String chunk longer than its %u-byte buffer", *pCapacity);
                return false;
            }
            (*ppOut)[uOut++] = c;
        }
    }
    (*ppOut)[uOut] = '\0';
    return true;
}

LwChar *_lwStringStreamFindAndRead(LwChar *pBuffer, LwUInt32 uCapacity, LwStream *pStream)
{
    if (pBuffer && uCapacity == 0)
    {
        _lwErrorRecord(E_LW_BADPARAM, "string buffer without room");
        return nullptr;
    }
    LwUInt32 uType, uSize, uVersion;
    if (!_lwStreamReadChunkHeader(pStream, &uType, &uSize, &uVersion, nullptr))
        return nullptr;
    for (;;)
    {
        if (!_lwStreamVersionInWindow(uVersion))
        {
            _lwErrorRecord(E_LW_BADVERSION);
            return nullptr;
        }
        if (uType == lwID_STRING || uType == lwID_UNICODESTRING)
            break;
        if (!LwStreamSkip(pStream, uSize) || !_lwStreamReadChunkHeader(pStream, &uType, &uSize, &uVersion, nullptr))
            return nullptr;
    }
    const bool bUnicode = uType == lwID_UNICODESTRING;
    if (uSize > _lwStreamBytesLeft(pStream))
    {
        _lwErrorRecord(E_LW_ENDOFSTREAM);
        return nullptr;
    }
    LwChar *pOut = pBuffer;
    LwUInt32 uMaxCapacity = uCapacity;
    if (!pOut)
    {
        // One byte more than the characters can fill, so the result is always
        // terminated; a size whose extra byte does not fit in 32 bits (only a
        // stream that cannot tell its length lets one through) is refused.
        // The block starts small and grows with what is read: a stream that
        // cannot tell its length must not make a size field an allocation.
        const LwUInt32 uCharacters = bUnicode ? uSize / 2 : uSize;
        if (uCharacters == 0xFFFFFFFFu)
        {
            _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(uCharacters));
            return nullptr;
        }
        uMaxCapacity = uCharacters + 1;
        uCapacity = uMaxCapacity < 256 ? uMaxCapacity : 256;
        pOut = static_cast<LwChar *>(LwMalloc(uCapacity, 0x30002));
        if (!pOut)
        {
            _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(uCapacity));
            return nullptr;
        }
    }
    if (!ReadStringPayload(pStream, uSize, bUnicode, &pOut, &uCapacity, pOut != pBuffer, uMaxCapacity))
    {
        if (pOut != pBuffer)
            LwFree(pOut);
        else
            pBuffer[0] = '\0';
        return nullptr;
    }
    return pOut;
}
