// The texture chunk (type 6: sampling modes, name, mask name, plug-in data;
// reading ends in the texture lookup) and the dictionary chunk (type 22: a
// count, the device id and one device-native chunk per texture). Struct
// payloads longer than the library writes are read in part and skipped.

#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTextureModule.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

// A texture inside a dictionary is stored under 21 in the device's own form, while a texture on
// its own goes under 6.
constexpr LwUInt32 lwID_TEXTURENATIVE = 21;
constexpr LwUInt32 lwID_TEXDICTIONARY = 22;
constexpr LwUInt32 lwID_TEXTURE = 6;
// Size of the stack buffers that take the name and the mask name on reading. A string that does
// not fit makes the read fail.
constexpr LwUInt32 lwTEXTURENAMEBUFFER = 128;

// The struct chunk's first four bytes, the rest of its payload skipped; its length in *puLength.
bool ReadStructWord(LwStream *pStream, void *pWord, bool bInt16Pair, LwUInt32 *puLength) {
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return false;
    }
    // A shorter payload could not fill the word, and the unsigned uLength - 4 below would wrap
    // round to a huge skip.
    if (uLength < 4) {
        _lwErrorRecord(E_LW_READ);
        return false;
    }
    // The reader must match the unit that was written: two 16-bit values for a dictionary, one
    // 32-bit word for a texture.
    LwStream *pRead = bInt16Pair ? LwStreamReadInt16(pStream, static_cast<LwInt16 *>(pWord), 4)
                                 : LwStreamReadInt32(pStream, static_cast<LwInt32 *>(pWord), 4);
    // Passing over the excess leaves the stream at the next chunk header. With a payload of 8, 4
    // bytes are read and 4 skipped.
    if (!pRead || (uLength > 4 && !LwStreamSkip(pStream, uLength - 4))) {
        return false;
    }
    if (puLength) {
        *puLength = uLength;
    }
    return true;
}

// Gives 0 when the device fills in nothing. LwTexDictionaryStreamRead takes 0 as no id and then
// accepts dictionaries of any device.
LwUInt16 DeviceID() {
    LwUInt16 uID = 0;
    _lwDeviceSystemRequest(&LwEngineInstance->m_dDevice, lwDEVICESYSTEMGETID, &uID, nullptr, 0);
    return LwUInt16(uID & 0xFF);
}

// Gives 0 when the device has no such function or the call fails. LwTexDictionaryStreamGetSize
// passes that on as its own failure value.
LwInt32 NativeSize(const LwTexture *pTexture) {
    LwInt32 iSize = 0;
    return _lwStandardCall(lwSTANDARDNATIVETEXTUREGETSIZE, &iSize, const_cast<LwTexture *>(pTexture), 0) ? iSize : 0;
}

// The list is circular through the head in the dictionary, so the walk ends on coming back to it;
// an empty list gives 0.
LwInt32 TextureCount(const LwTexDictionary *pDict) {
    LwInt32 iCount = 0;
    for (const LwLLLink *p = pDict->textureList.m_pNext; p != &pDict->textureList; p = p->m_pNext) {
        ++iCount;
    }
    return iCount;
}

}  // namespace

// Counts the payload only, not the texture chunk's own 12-byte header. Each 12 here is the header
// of an inner chunk: struct, name, mask name and plug-in data.
LwUInt32 LwTextureStreamGetSize(const LwTexture *pTexture) {
    return 12 + 4 + 12 + _lwStringStreamGetSize(pTexture->name) + 12 + _lwStringStreamGetSize(pTexture->maskName) +
           12 + LwUInt32(_lwPluginRegistryGetSize(&textureTKList, pTexture));
}

const LwTexture *LwTextureStreamWrite(const LwTexture *pTexture, LwStream *pStream) {
    LwInt32 iFlags = LwInt32(pTexture->samplingModes & 0xFFFF);
    // Bit 16 says that the raster's mip levels are not made automatically; the reader turns
    // automatic mipmapping off for it. Without a raster the bit stays clear.
    if (pTexture->raster && !(LwRasterGetFormat(pTexture->raster) & lwRASTERFORMATAUTOMIPMAP)) {
        iFlags |= 0x10000;
    }
    // The order is part of the format, as the reader takes the first string for the name and the
    // second for the mask. A failure stops the chain, but what was already written stays in the
    // stream.
    if (!_lwStreamWriteChunkHeader(pStream, lwID_TEXTURE, LwTextureStreamGetSize(pTexture)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, 4) || !LwStreamWriteInt32(pStream, &iFlags, 4) ||
        !_lwStringStreamWrite(pTexture->name, pStream) || !_lwStringStreamWrite(pTexture->maskName, pStream) ||
        !_lwPluginRegistryWriteDataChunks(&textureTKList, pStream, pTexture)) {
        return nullptr;
    }
    return pTexture;
}

// Drops the miss flag, so a caller gets null both for a broken chunk and for a texture that nobody
// supplied.
LwTexture *LwTextureStreamRead(LwStream *pStream) {
    LwBool bMissed = 0;
    return _lwTextureStreamReadOrMiss(pStream, &bMissed);
}

// Expects the stream just past the texture chunk's header. On null, *pbMissed tells a miss, with
// the chunk read to its end, from a failed read.
LwTexture *_lwTextureStreamReadOrMiss(LwStream *pStream, LwBool *pbMissed) {
    *pbMissed = 0;
    LwUInt32 uFlags = 0;
    if (!ReadStructWord(pStream, &uFlags, false, nullptr)) {
        return nullptr;
    }
    // For 0x0301 the U value 3 is copied up as 0x3000, giving 0x3301.
    if ((uFlags & 0xF000) == 0) {
        uFlags |= (uFlags >> 8 & 0xF) << 12;  // V addressing as U
    }
    LwTextureGlobals *pGlobals = _lwTextureGlobals();
    // LwTextureRead works under these module-wide settings, so the chunk's own are put in place
    // for the lookup and the old ones restored before any return.
    const LwInt32 iMipmapping = pGlobals->mipmapping, iAutoMipmapping = pGlobals->autoMipmapping;
    LwUInt32 uFilter = uFlags & 0xFF;
    // 0x2304 has filter 4 and turns mipmapping on; 0x3301 has filter 1 and turns it off.
    pGlobals->mipmapping = uFilter >= 3 && uFilter <= 6;
    pGlobals->autoMipmapping = pGlobals->mipmapping && !(uFlags & 0x10000);
    LwChar aName[lwTEXTURENAMEBUFFER], aMask[lwTEXTURENAMEBUFFER];
    LwTexture *pTexture = nullptr;
    bool bNames = _lwStringStreamFindAndRead(aName, sizeof aName, pStream) &&
                  _lwStringStreamFindAndRead(aMask, sizeof aMask, pStream);
    if (bNames) {
        pTexture = LwTextureRead(aName, aMask);
    }
    pGlobals->mipmapping = iMipmapping;
    pGlobals->autoMipmapping = iAutoMipmapping;
    // Tested only after the settings are restored, so that a bad name cannot leave them changed.
    if (!bNames) {
        return nullptr;
    }
    // The plug-in data is skipped so that the stream ends behind this texture. If even that fails,
    // the flag stays 0 and the caller sees a failed read.
    if (!pTexture) {
        *pbMissed = _lwPluginRegistrySkipDataChunks(&textureTKList, pStream) != nullptr;
        return nullptr;
    }
    bool bRead;
    // A count of 1 marks a texture made by this lookup. One found in a dictionary has the earlier
    // reference plus the new one, and keeps its own sampling modes.
    if (pTexture->referenceCount == 1) {
        pTexture->samplingModes = uFlags & 0xFFFF;
        bRead = _lwPluginRegistryReadDataChunks(&textureTKList, pStream, pTexture) != nullptr;
    } else {
        // Already known: its plug-in data is the one it has.
        bRead = _lwPluginRegistrySkipDataChunks(&textureTKList, pStream) != nullptr;
    }
    if (!bRead) {
        // Gives back the one reference this read obtained: a new texture is freed, a known one
        // lives on.
        LwTextureDestroy(pTexture);
        return nullptr;
    }
    return pTexture;
}

// Reads the struct chunk alone and leaves the names unread. The byte count includes the struct's
// 12-byte header, and a V value of 0 is reported as it is, not replaced by U.
LwStream *_lwTextureChunkInfoRead(LwStream *pStream, LwTextureChunkInfo *pInfo, LwInt32 *piBytesRead) {
    LwUInt32 uFlags = 0, uLength = 0;
    if (!ReadStructWord(pStream, &uFlags, false, &uLength)) {
        return nullptr;
    }
    *piBytesRead = LwInt32(uLength + 12);
    pInfo->filtering = LwInt32(uFlags & 0xFF);
    pInfo->addressingU = LwInt32(uFlags >> 8 & 0xF);
    pInfo->addressingV = LwInt32(uFlags >> 12 & 0xF);
    return pStream;
}

// ---- Dictionaries ---------------------------------------------------------------------

LwUInt32 LwTexDictionaryStreamGetSize(const LwTexDictionary *pDict) {
    LwUInt32 uPlugins = LwUInt32(_lwPluginRegistryGetSize(&texDictTKList, pDict));
    // An empty dictionary never asks the device for a size, so it can be written even where native
    // textures are unsupported. The 28 is the struct's 12 + 4 and the plug-in data's header of 12.
    if (_lwLinkListEmpty(&pDict->textureList)) {
        return 28 + uPlugins;
    }
    LwUInt32 uSize = 16 + 12 + uPlugins;
    for (const LwLLLink *p = pDict->textureList.m_pNext; p != &pDict->textureList; p = p->m_pNext) {
        const LwTexture *pTexture = LW_LINK_OWNER(const_cast<LwLLLink *>(p), LwTexture, dictionaryLink);
        LwInt32 iNative = NativeSize(pTexture);
        if (iNative <= 0) {
            return 0;  // a texture the device cannot write
        }
        // The 24 is the header of the native chunk and that of the texture's plug-in data inside
        // it.
        uSize += 24 + LwUInt32(iNative) + LwUInt32(_lwPluginRegistryGetSize(&textureTKList, pTexture));
    }
    return uSize;
}

const LwTexDictionary *LwTexDictionaryStreamWrite(const LwTexDictionary *pDict, LwStream *pStream) {
    LwUInt32 uSize = LwTexDictionaryStreamGetSize(pDict);
    LwInt32 iCount = TextureCount(pDict);
    // The count is stored in 16 bits. Both refusals come before the first write, so the stream is
    // untouched.
    if (uSize == 0 || iCount > 65535) {
        return nullptr;
    }
    // A count of 40000 is stored as -25536 and comes back as 40000, because the reader takes the
    // same bits as unsigned.
    const LwInt16 aStruct[2] = {LwInt16(iCount), LwInt16(DeviceID())};
    bool bDone = _lwStreamWriteChunkHeader(pStream, lwID_TEXDICTIONARY, uSize) &&
                 _lwStreamWriteChunkHeader(pStream, lwID_STRUCT, 4) && LwStreamWriteInt16(pStream, aStruct, 4);
    if (!bDone) {
        return nullptr;
    }
    for (const LwLLLink *p = pDict->textureList.m_pNext; bDone && p != &pDict->textureList; p = p->m_pNext) {
        auto *pTexture = LW_LINK_OWNER(const_cast<LwLLLink *>(p), LwTexture, dictionaryLink);
        LwInt32 iNative = NativeSize(pTexture);
        // The length covers the native data, the plug-in header of 12 and the plug-in data, and
        // must agree with the sum in LwTexDictionaryStreamGetSize.
        bDone = _lwStreamWriteChunkHeader(pStream, lwID_TEXTURENATIVE,
                                          LwUInt32(iNative) + 12 +
                                              LwUInt32(_lwPluginRegistryGetSize(&textureTKList, pTexture))) &&
                _lwStandardCall(lwSTANDARDNATIVETEXTUREWRITE, pStream, pTexture, iNative) &&
                _lwPluginRegistryWriteDataChunks(&textureTKList, pStream, pTexture);
    }
    // The dictionary's own data follows even after a texture failed.
    bool bExtension = _lwPluginRegistryWriteDataChunks(&texDictTKList, pStream, pDict) != nullptr;
    return bDone && bExtension ? pDict : nullptr;
}

// Expects the stream just past the dictionary's header. The result is all or nothing, and the new
// dictionary is not made current.
LwTexDictionary *LwTexDictionaryStreamRead(LwStream *pStream) {
    LwUInt16 aStruct[2] = {0, 0};
    if (!ReadStructWord(pStream, aStruct, true, nullptr)) {
        return nullptr;
    }
    LwUInt16 uDevice = DeviceID(), uStored = aStruct[1];
    // Refuses only when both ids are known and differ.
    if (uDevice && uStored && uDevice != uStored) {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("Texture dictionary for wrong platform");
        return nullptr;
    }
    LwTexDictionary *pDict = LwTexDictionaryCreate();
    if (!pDict) {
        return nullptr;
    }
    bool bDone = true;
    for (LwInt32 i = 0; bDone && i < aStruct[0]; ++i) {
        LwUInt32 uLength = 0;
        LwTexture *pTexture = nullptr;
        bDone = LwStreamFindChunk(pStream, lwID_TEXTURENATIVE, &uLength, nullptr);
        if (bDone && !_lwStandardCall(lwSTANDARDNATIVETEXTUREREAD, &pTexture, pStream, LwInt32(uLength))) {
            _lwErrorRecord(E_LW_READ);  // the device has no native textures to read
            bDone = false;
        }
        // The texture is not in the dictionary yet, so destroying the dictionary further down
        // would not free it.
        if (bDone && !_lwPluginRegistryReadDataChunks(&textureTKList, pStream, pTexture)) {
            LwTextureDestroy(pTexture);
            bDone = false;
        }
        if (bDone) {
            LwTexDictionaryAddTexture(pDict, pTexture);
        }
    }
    if (!bDone || !_lwPluginRegistryReadDataChunks(&texDictTKList, pStream, pDict)) {
        // Takes the textures added so far with it.
        LwTexDictionaryDestroy(pDict);
        return nullptr;
    }
    return pDict;
}
