// Tests only: builders of small 2D scene trees (rectangles in a given
// colour, shared representations, nested scenes, strings) and the helpers
// that turn a hand-built tree into the unlocked form drawing and streaming use.
#pragma once

#include <vector>

#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2d/Lt2dObject.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

// A filled w x h rectangle at the origin in a flat colour whose red channel is iRed.
inline Lt2dObject *Lt2dTestRectShape(Lt2dObject *pScene, LwInt32 iRed, LwReal w = 2, LwReal h = 1) {
    Lt2dObject *pShape = Lt2dSceneGetNewChildShape(pScene);
    Lt2dBrush *pBrush = Lt2dBrushCreate();
    const LwRGBA c = {LwUInt8(iRed), 10, 20, 255};
    Lt2dBrushSetRGBA(pBrush, &c, &c, &c, &c);
    Lt2dShapeAddNode(pShape, lt2dShapeNodeFill, Lt2dPathUnlock(Lt2dPathRect(Lt2dPathCreate(), 0, 0, w, h)), pBrush);
    Lt2dBrushDestroy(pBrush);
    return pShape;
}

// The shape takes the other's representation instead of its own.
inline void Lt2dTestShareRep(Lt2dObject *pShape, Lt2dObject *pOwner) {
    _lt2dShapeRepDestroy(pShape->shape.rep);
    pShape->shape.rep = pOwner->shape.rep;
    _lt2dShapeRepAddRef(pShape->shape.rep);
}

// Unlocks the tree from the leaves up: a parent's unlock moves its children,
// so nested scenes go first.
inline Lt2dObject *Lt2dTestUnlockTree(Lt2dObject *pScene) {
    for (LwInt32 i = 0; i < Lt2dSceneGetChildCount(pScene); ++i) {
        Lt2dObject *pChild = Lt2dSceneGetChildByIndex(pScene, i);
        if (pChild && Lt2dObjectIsScene(pChild))
            Lt2dTestUnlockTree(pChild);
    }
    return Lt2dSceneUnlock(pScene);
}

// The red channels of the immediate-mode batches since the recorder started.
inline std::vector<LwInt32> Lt2dTestBatchReds() {
    std::vector<LwInt32> reds;
    for (const Lt2dBatchRecorder::Batch &batch : Lt2dBatchRecorder::s_batches)
        if (!batch.m_vertices.empty())
            reds.push_back(batch.m_vertices[0].red);
    return reds;
}

// The bytes a writer puts into a memory stream.
template <typename Writer>
std::vector<LwUInt8> Lt2dTestWritten(Writer &&write) {
    LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    write(pOut);
    LwMemory mem = {nullptr, 0};
    LwStreamClose(pOut, &mem);
    std::vector<LwUInt8> bytes(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return bytes;
}

// Reads from the bytes with the given reader after finding its chunk.
template <typename Reader>
auto Lt2dTestRead(const std::vector<LwUInt8> &bytes, LwUInt32 uType, Reader &&read) -> decltype(read(nullptr)) {
    LwMemory mem = {const_cast<LwUInt8 *>(bytes.data()), LwUInt32(bytes.size())};
    LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    decltype(read(nullptr)) result{};
    if (LwStreamFindChunk(pIn, uType, nullptr, nullptr))
        result = read(pIn);
    LwStreamClose(pIn, nullptr);
    return result;
}
