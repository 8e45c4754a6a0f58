// The camera chunk (type 5): a 32-byte struct (view window, view offset,
// near, far and fog planes, projection) and the plug-ins' extension. A longer
// struct payload is read in part and skipped; a shorter one leaves zeros.

#include <cstring>

#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

// The struct chunk into a zeroed record; *puLength receives its payload size.
bool ReadInfo(LwStream *pStream, LwCameraChunkInfo *pInfo, LwUInt32 *puLength) {
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return false;
    }
    std::memset(pInfo, 0, sizeof *pInfo);
    const LwUInt32 uTake = uLength < sizeof *pInfo ? uLength : LwUInt32(sizeof *pInfo);
    if (LwStreamRead(pStream, pInfo, uTake) != uTake) {
        _lwErrorRecord(E_LW_READ);  // the stream's own error, when it gave one, stays first
        return false;
    }
    if (uLength > uTake && !LwStreamSkip(pStream, uLength - uTake)) {
        return false;
    }
    LwMemNative32(pInfo, sizeof *pInfo);
    *puLength = uLength;
    return true;
}

}  // namespace

LwUInt32 LwCameraStreamGetSize(const LwCamera *pCamera) {
    return 12 + LwUInt32(sizeof(LwCameraChunkInfo)) + 12 + LwUInt32(_lwPluginRegistryGetSize(&cameraTKList, pCamera));
}

const LwCamera *LwCameraStreamWrite(const LwCamera *pCamera, LwStream *pStream) {
    LwCameraChunkInfo info = {pCamera->windowExtent, pCamera->windowOffset, pCamera->nearClip,
                              pCamera->farClip,      pCamera->fogDistance,  pCamera->projection};
    LwMemLittleEndian32(&info, sizeof info);
    if (!_lwStreamWriteChunkHeader(pStream, lwID_CAMERA, LwCameraStreamGetSize(pCamera)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, sizeof info) || !LwStreamWrite(pStream, &info, sizeof info) ||
        !_lwPluginRegistryWriteDataChunks(&cameraTKList, pStream, pCamera)) {
        return nullptr;
    }
    return pCamera;
}

LwCamera *LwCameraStreamRead(LwStream *pStream) {
    LwCameraChunkInfo info;
    LwUInt32 uLength = 0;
    if (!ReadInfo(pStream, &info, &uLength)) {
        return nullptr;
    }
    LwCamera *pCamera = LwCameraCreate();
    if (!pCamera) {
        return nullptr;
    }
    if (!_lwPluginRegistryReadDataChunks(&cameraTKList, pStream, pCamera)) {
        LwCameraDestroy(pCamera);
        return nullptr;
    }
    pCamera->windowExtent = info.viewWindow;
    pCamera->inverseWindowExtent = LwV2d{1.0f / info.viewWindow.x, 1.0f / info.viewWindow.y};
    pCamera->windowOffset = info.viewOffset;
    if (LwFrame *pFrame = LwCameraGetFrame(pCamera)) {
        LwFrameUpdateObjects(pFrame);
    }
    LwCameraSetNearClipPlane(pCamera, info.nearPlane);
    LwCameraSetFarClipPlane(pCamera, info.farPlane);
    LwCameraSetFogDistance(pCamera, info.fogPlane);
    LwCameraSetProjection(pCamera, info.projection);  // an invalid one is reported and the default kept
    return pCamera;
}

LwCameraChunkInfo *LwCameraChunkInfoRead(LwStream *pStream, LwCameraChunkInfo *pInfo, LwInt32 *piBytesRead) {
    LwUInt32 uLength = 0;
    if (!ReadInfo(pStream, pInfo, &uLength)) {
        return nullptr;
    }
    *piBytesRead = LwInt32(uLength + 12);
    return pInfo;
}
