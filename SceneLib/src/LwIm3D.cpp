// Immediate mode: the 2D draws and render states pass to the device record;
// the 3D module (0x40A) keeps the transform and render records and one
// transform and one shared render pipeline of its own, both empty.

#include "SceneLib/src/LwIm3D.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"

LwInt32 _lwIm3DModule = 0;
// Set by _lwIm3DOpen to this module's part of the engine globals. The 3D functions below use it
// without a check, so they may be called only while the module is open.
LwIm3DGlobals *_lwIm3DGlobals = nullptr;

namespace {

LwInt32 s_iIm3DInstances = 0;
constexpr LwUInt32 lwIM3DOWNERID = 1;

LwDevice &DeviceIm3D() { return LwEngineInstance->m_dDevice; }

// The slot of a primitive type: triangle list, fan, strip, line list, poly-line, points; -1 for none.
LwInt32 Slot(LwInt32 iType) {
    // The result indexes the pipeline arrays, so these numbers must agree with the order in which
    // the slots are filled.
    switch (iType) {
        case PrimTriList: return 0;
        case PrimTriFan: return 1;
        case PrimTriStrip: return 2;
        case PrimLineList: return 3;
        case PrimPolyLine: return 4;
        case PrimPointList: return 5;
        default: return -1;
    }
}

bool TransformOpen() {
    // A vertex array in the transform record is what marks a batch as open: LwIm3DTransform sets
    // it and LwIm3DEnd clears it. A transform given null vertices therefore counts as not active.
    if (!_lwIm3DGlobals->transform.vertexArray) {
        _lwErrorRecord(E_LX_IM3DNOTACTIVE);
        return false;
    }
    return true;
}

// The type's current pipeline into the render record; points have no render path.
LwBool TakeRenderPipeline(LwInt32 iType) {
    LwInt32 iSlot = Slot(iType);
    // Points do have slot 5, so they need a test of their own besides the one for unknown types.
    if (iSlot < 0 || iType == PrimPointList) {
        _lwErrorRecord(E_LX_INVALIDPRIMTYPE, int(iType));
        return 0;
    }
    _lwIm3DGlobals->render.renderPipeline = _lwIm3DGlobals->renderPipelines[iSlot];
    // The answer is 0 here as well as for a refused type, so only the error record tells the two
    // apart.
    return 0;  // the render pipeline is not executed here
}

LxPipeline *EmptyPipeline() {
    LxPipeline *pPipeline = LxPipelineCreate();
    if (!pPipeline) {
        return nullptr;
    }
    pPipeline->ownerPluginId = lwIM3DOWNERID;
    // Locking and unlocking with nothing added in between yields a pipeline without nodes. If
    // either step fails the pipeline is destroyed here, so the caller gets null and has nothing to
    // release.
    if (!LxPipelineLock(pPipeline) || !LxLockedPipeUnlock(pPipeline)) {
        _lxPipelineDestroy(pPipeline);
        return nullptr;
    }
    return pPipeline;
}

// Triangles and lines draw from a few indices written into a block of the global heap.
LwBool DrawSmall(LwPrimitiveType eType, const LwInt32 *pIndices, LwInt32 iCount) {
    if (!TransformOpen()) {
        return 0;
    }
    LwIm3DRenderRecord &render = _lwIm3DGlobals->render;
    // Slot needs no check for -1, because the callers pass only triangle lists (slot 0) and line
    // lists (slot 3).
    render.renderPipeline = _lwIm3DGlobals->renderPipelines[Slot(eType)];
    render.primitiveType = eType;
    render.drawCount = iCount;
    auto *pBlock = static_cast<LwUInt16 *>(LxHeapAlloc(LxHeapGetGlobalHeap(), LwUInt32(2 * iCount)));
    if (!pBlock) {
        render.indexArray = nullptr;
        return 0;  // E_LW_NOMEM is on record
    }
    for (LwInt32 i = 0; i < iCount; ++i) {
        // Only the low 16 bits survive, so an index of 65536 would be stored as 0.
        pBlock[i] = LwUInt16(pIndices[i]);
    }
    render.indexArray = pBlock;
    LxHeapFree(LxHeapGetGlobalHeap(), pBlock);
    // The block has just been freed, so the record must not go on pointing to it.
    render.indexArray = nullptr;
    return 0;
}

}  // namespace

// ---- 2D and render states -------------------------------------------------------------

LwBool LwIm2DRenderLine(_LwNull2DVertex *pVertices, LwInt32 iNumVertices, LwInt32 iVert1, LwInt32 iVert2) {
    // The 2D calls and the render states go straight through the device's function pointers and
    // never touch the 3D globals, so they need no open batch.
    return DeviceIm3D().m_fpIm2DRenderLine(pVertices, iNumVertices, iVert1, iVert2);
}

LwBool LwIm2DRenderTriangle(_LwNull2DVertex *pVertices, LwInt32 iNumVertices, LwInt32 iVert1, LwInt32 iVert2,
                            LwInt32 iVert3) {
    return DeviceIm3D().m_fpIm2DRenderTriangle(pVertices, iNumVertices, iVert1, iVert2, iVert3);
}

LwBool LwIm2DRenderPrimitive(LwPrimitiveType ePrimType, _LwNull2DVertex *pVertices, LwInt32 iNumVertices) {
    return DeviceIm3D().m_fpIm2DRenderPrimitive(ePrimType, pVertices, iNumVertices);
}

LwBool LwIm2DRenderIndexedPrimitive(LwPrimitiveType ePrimType, _LwNull2DVertex *pVertices, LwInt32 iNumVertices,
                                    LwUInt16 *pIndices, LwInt32 iNumIndices) {
    return DeviceIm3D().m_fpIm2DRenderIndexedPrimitive(ePrimType, pVertices, iNumVertices, pIndices, iNumIndices);
}

float LwIm2DGetNearScreenZ() { return DeviceIm3D().m_fZBufferNear; }
float LwIm2DGetFarScreenZ() { return DeviceIm3D().m_fZBufferFar; }

LwBool LwRenderStateSet(LwRenderState eState, void *pValue) { return DeviceIm3D().m_fpRenderStateSet(eState, pValue); }
LwBool LwRenderStateGet(LwRenderState eState, void *pValue) { return DeviceIm3D().m_fpRenderStateGet(eState, pValue); }

// ---- 3D ---------------------------------------------------------------------------------

void *LwIm3DTransform(void *pVertices, LwUInt32 uNumVertices, LwMatrix *pMatrix, LwUInt32 uFlags) {
    // Checked before anything is written, so a batch that is too large leaves the previous record
    // as it was.
    if (uNumVertices > lwIM3DMAXVERTICES) {
        _lwErrorRecord(E_LX_TOOMANYVERTS);
        return nullptr;
    }
    LwIm3DTransformRecord &transform = _lwIm3DGlobals->transform;
    transform.vertexCount = LwUInt16(uNumVertices);
    transform.batchVertices = uNumVertices;
    // The record keeps the caller's pointers to the vertices and the matrix and copies neither, so
    // both should stay valid until LwIm3DEnd.
    transform.vertexArray = pVertices;
    transform.vertexStride = lwIM3DSTRIDE;
    transform.transformMatrix = pMatrix;
    // Two flag bits are added whatever the caller passes: 0x01 becomes 0x19.
    transform.transformFlags = uFlags | 0x08 | 0x10;
    return nullptr;  // no transform pipeline runs here
}

LwBool LwIm3DRenderPrimitive(LwPrimitiveType ePrimType) {
    if (!TransformOpen()) {
        return 0;
    }
    LwIm3DRenderRecord &render = _lwIm3DGlobals->render;
    // Cleared first, so that a type refused by TakeRenderPipeline leaves null here and not the
    // pipeline of an earlier draw.
    render.renderPipeline = nullptr;
    render.primitiveType = ePrimType;
    render.indexArray = nullptr;
    render.drawCount = LwInt32(_lwIm3DGlobals->transform.batchVertices);
    return TakeRenderPipeline(ePrimType);
}

LwBool LwIm3DRenderIndexedPrimitive(LwPrimitiveType ePrimType, LwUInt16 *pIndices, LwInt32 iNumIndices) {
    if (!TransformOpen()) {
        return 0;
    }
    LwIm3DRenderRecord &render = _lwIm3DGlobals->render;
    render.renderPipeline = nullptr;
    render.primitiveType = ePrimType;
    render.indexArray = pIndices;
    // Leftover indices that make no whole primitive are dropped: 7 indices for a line list count
    // as 6, and 8 for a triangle list also as 6. Strips, fans and the other types keep the count
    // as given.
    render.drawCount = ePrimType == PrimLineList  ? iNumIndices / 2 * 2
                       : ePrimType == PrimTriList ? iNumIndices / 3 * 3
                                                  : iNumIndices;
    return TakeRenderPipeline(ePrimType);
}

LwBool LwIm3DRenderTriangle(LwInt32 iVert1, LwInt32 iVert2, LwInt32 iVert3) {
    const LwInt32 aIndices[3] = {iVert1, iVert2, iVert3};
    return DrawSmall(PrimTriList, aIndices, 3);
}

LwBool LwIm3DRenderLine(LwInt32 iVert1, LwInt32 iVert2) {
    const LwInt32 aIndices[2] = {iVert1, iVert2};
    return DrawSmall(PrimLineList, aIndices, 2);
}

LwBool LwIm3DEnd() {
    // Ending without an open batch answers 0 but records no error, unlike the draw calls.
    if (!_lwIm3DGlobals->transform.vertexArray) {
        return 0;
    }
    // Resetting the record clears its vertex array, and that closes the batch. Draws after this
    // fail until the next LwIm3DTransform.
    _lwIm3DGlobals->transform = LwIm3DTransformRecord{};
    _lwIm3DGlobals->render = LwIm3DRenderRecord{};
    return 1;
}

LxPipeline *LwIm3DGetTransformPipeline() { return _lwIm3DGlobals->transformPipeline; }

LxPipeline *LwIm3DSetTransformPipeline(LxPipeline *pPipeline) {
    // Null brings back the module's own pipeline. _lwIm3DClose destroys only the platform
    // pipelines, so one that is set here remains the caller's to destroy, and it should outlive
    // its use here.
    _lwIm3DGlobals->transformPipeline = pPipeline ? pPipeline : _lwIm3DGlobals->platformTransformPipeline;
    return _lwIm3DGlobals->transformPipeline;
}

LxPipeline *LwIm3DGetRenderPipeline(LwPrimitiveType ePrimType) {
    LwInt32 iSlot = Slot(ePrimType);
    if (iSlot < 0) {
        _lwErrorRecord(E_LX_INVALIDPRIMTYPE, int(ePrimType));
        return nullptr;
    }
    return _lwIm3DGlobals->renderPipelines[iSlot];
}

LxPipeline *LwIm3DSetRenderPipeline(LxPipeline *pPipeline, LwPrimitiveType ePrimType) {
    LwInt32 iSlot = Slot(ePrimType);
    if (iSlot < 0) {
        _lwErrorRecord(E_LX_INVALIDPRIMTYPE, int(ePrimType));
        return nullptr;
    }
    // Works like the transform setter, but for one slot only. The other types keep their pipelines
    // even where they share the same default.
    _lwIm3DGlobals->renderPipelines[iSlot] = pPipeline ? pPipeline : _lwIm3DGlobals->platformRenderPipelines[iSlot];
    return _lwIm3DGlobals->renderPipelines[iSlot];
}

LwIm3DTransformRecord *_lwIm3DGetPool() { return &_lwIm3DGlobals->transform; }

// ---- Module -------------------------------------------------------------------------------

LwBool _lwIm3DCreatePlatformTransformPipeline(LxPipeline **ppPipeline) {
    *ppPipeline = EmptyPipeline();
    return *ppPipeline != nullptr;
}

LwBool _lwIm3DCreatePlatformRenderPipelines(LxPipeline **ppPipelines) {
    LxPipeline *pShared = EmptyPipeline();
    // On failure the slots are not written, so they keep the nulls given to them by _lwIm3DOpen.
    if (!pShared) {
        return 0;
    }
    for (LwInt32 i = 0; i < 5; ++i) {
        ppPipelines[i] = pShared;
    }
    return 1;
}

void _lwIm3DDestroyPlatformTransformPipeline(LxPipeline **ppPipeline) {
    if (*ppPipeline) {
        _lxPipelineDestroy(*ppPipeline);
        *ppPipeline = nullptr;
    }
}

void _lwIm3DDestroyPlatformRenderPipelines(LxPipeline **ppPipelines) {
    // One pipeline shared by the five slots: destroyed once.
    if (ppPipelines[0]) {
        _lxPipelineDestroy(ppPipelines[0]);
    }
    // All five slots are cleared, since each holds the pointer just destroyed. A second call then
    // finds slot 0 null and destroys nothing.
    for (LwInt32 i = 0; i < 5; ++i) {
        ppPipelines[i] = nullptr;
    }
}

void *_lwIm3DClose(void *pInstance, LwInt32, LwInt32) {
    // The pipelines go before the globals are reset, because the reset would lose the only
    // pointers to them. Both destroy functions accept null, which lets _lwIm3DOpen call this after
    // a partial start.
    _lwIm3DDestroyPlatformRenderPipelines(_lwIm3DGlobals->platformRenderPipelines);
    _lwIm3DDestroyPlatformTransformPipeline(&_lwIm3DGlobals->platformTransformPipeline);
    *_lwIm3DGlobals = LwIm3DGlobals{};
    --s_iIm3DInstances;
    return pInstance;
}

void *_lwIm3DOpen(void *pInstance, LwInt32 iOffset, LwInt32) {
    _lwIm3DModule = iOffset;
    _lwIm3DGlobals = static_cast<LwIm3DGlobals *>(_lwEngineGlobals(iOffset));
    // Counted before anything can fail, so that the decrement in _lwIm3DClose balances it on the
    // failure path too.
    ++s_iIm3DInstances;
    *_lwIm3DGlobals = LwIm3DGlobals{};
    // The globals were just reset, so if the first pipeline fails, the close finds null in the
    // slots that were never filled.
    if (!_lwIm3DCreatePlatformTransformPipeline(&_lwIm3DGlobals->platformTransformPipeline) ||
        !_lwIm3DCreatePlatformRenderPipelines(_lwIm3DGlobals->platformRenderPipelines)) {
        _lwIm3DClose(pInstance, iOffset, 0);
        return nullptr;
    }
    // The current pipelines start out as the platform ones. Setters later change only the current
    // ones, so the defaults remain available for null and for the close.
    _lwIm3DGlobals->transformPipeline = _lwIm3DGlobals->platformTransformPipeline;
    for (LwInt32 i = 0; i < lwIM3DNUMPRIMTYPES; ++i) {
        _lwIm3DGlobals->renderPipelines[i] = _lwIm3DGlobals->platformRenderPipelines[i];
    }
    return pInstance;
}

// Names the module's id, the size of its globals and its open and close functions, in the order
// the provider expects them.
static LwEngineModuleProvider s_im3DModule(
    {lwID_IM3DMODULE, LwInt32(sizeof(LwIm3DGlobals)), _lwIm3DOpen, _lwIm3DClose});
