// Tests only: what the 2D toolkit's malformed-stream rows share: the toolkit
// opened on a camera around every run, and one reader road per chunk type.
#pragma once

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/tool/2d/Lt2dSceneTestHost.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"
#include "SceneLib/world/LpTestTextures.h"

inline Lt2dTestDevice *&Lt2dRowDevice() {
    static Lt2dTestDevice *s_pDevice = nullptr;
    return s_pDevice;
}
inline void Lt2dRowOpen() { Lt2dRowDevice() = new Lt2dTestDevice(); }
inline void Lt2dRowClose() {
    delete Lt2dRowDevice();
    Lt2dRowDevice() = nullptr;
}

// Shape geometry keeps scratch buffers in the toolkit's globals from the
// first fill on, until the toolkit closes: made by a row's open, outside what
// a run measures, wherever a row's input can hold a filled shape.
inline void Lt2dRowMakeShapeScratch() {
    Lt2dObject *pScene = Lt2dSceneCreate();
    Lt2dShapeUnlock(Lt2dTestRectShape(pScene, 1, 40, 30));
    Lt2dSceneUnlock(pScene);
    Lt2dSceneDestroy(pScene);
}

// Seeds are written with the toolkit open on its own device.
template <typename Writer>
std::vector<lwmalformed::Bytes> Lt2dRowSeed(Writer &&write) {
    Lt2dTestDevice device;
    return {lwmalformed::Written(write)};
}

// Finds the chunk, reads it with the tests' texture callback, writes it back
// and destroys it.
template <typename Object>
bool Lt2dRowRead(LwStream *in, LwStream *out, LwUInt32 uType, Object *(*fpRead)(LwStream *),
                 Object *(*fpWrite)(Object *, LwStream *), LwBool (*fpDestroy)(Object *)) {
    if (!LwStreamFindChunk(in, uType, nullptr, nullptr))
        return false;
    Object *pObject = LpTestWithTextures([&] { return fpRead(in); });
    if (!pObject)
        return false;
    fpWrite(pObject, out);
    fpDestroy(pObject);
    return true;
}
