// Atomics and their interpolators, spheres, rendering and instancing, and the
// atomic chunk (type 20) with its right-to-render sub-chunk. Atomics come
// from the clump module's free list (LpClump.cpp opens it).

#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwPluginStream.h"
#include "SceneLib/src/plcore/LwResources.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpClumpModule.h"

// Registry of the plug-in data that follows the LpAtomic struct in memory. It starts at the size
// of the bare struct, and creation, destruction, cloning, streaming and validation of atomics all
// go through it.
LwPluginRegistry atomicTKList = LwPluginRegistryMake(sizeof(LpAtomic));
// Number of atomics per free list block; LpAtomicSetFreeListCreateParams overwrites it.
LwInt32 _lpAtomicFreeListBlockSize = 128;

namespace {

// The world the atomic is in, through the world extension; none until that extension exists.
const void *AtomicWorld(const LpAtomic *pAtomic) {
    const LwInt32 iOffset = _lwPluginRegistryGetPluginOffset(&atomicTKList, lpID_WORLDOBJECTEXTENSION);
    return iOffset < 0 ? nullptr : *reinterpret_cast<const void *const *>(reinterpret_cast<const LwUInt8 *>(pAtomic) + iOffset);
}

// Installed as the object's sync function by LpAtomicCreate. It brings the local sphere up to date
// if the interpolator changed, but only marks the world sphere as stale;
// LpAtomicGetWorldBoundingSphere computes that one on demand.
LwObjectHasFrame *AtomicSync(LwObjectHasFrame *pObject) {
    auto *pAtomic = reinterpret_cast<LpAtomic *>(pObject);
    if (pAtomic->interpolator.flags & InterpolatorDirtySphere) {
        _lpAtomicResyncInterpolatedSphere(pAtomic);
    }
    pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
    return pObject;
}

// Common end of the interpolator setters. Both the instance data and the sphere depend on the
// morph targets and the position, so both become dirty. An atomic with a frame also has the
// frame's objects updated, unless InterpolatorNoFrameDirty is set.
LpInterpolator *Changed(LpInterpolator *pInterpolator, LpAtomic *pAtomic) {
    pInterpolator->flags |= InterpolatorDirtyInstance | InterpolatorDirtySphere;
    if (!(pInterpolator->flags & InterpolatorNoFrameDirty) && pAtomic->object.object.parent) {
        LwFrameUpdateObjects(static_cast<LwFrame *>(pAtomic->object.object.parent));
    }
    return pInterpolator;
}

}  // namespace

// ---- Creation ----------------------------------------------------------------------------

LpAtomic *LpAtomicCreate() {
    // The free list belongs to the clump module, so the module has to be open before the first
    // atomic is created.
    auto *pAtomic = static_cast<LpAtomic *>(LwFreeListAlloc(_lpClumpGlobals()->atomicFreeList, 0x30014));
    if (!pAtomic) {
        return nullptr;
    }
    *pAtomic = LpAtomic{};
    pAtomic->object.object.objectType = 1;
    pAtomic->object.object.objectFlags = AtomicFlag01 | AtomicRender;
    pAtomic->object.object.internalFlags = AtomicWorldSphereDirty;
    pAtomic->object.sync = AtomicSync;
    pAtomic->renderCallBack = AtomicDefaultRenderCallBack;
    // With the sphere flagged dirty from the start, the first request for the bounding sphere
    // takes it from the geometry instead of returning the zeroed one.
    pAtomic->interpolator = LpInterpolator{InterpolatorDirtyInstance | InterpolatorDirtySphere, 0, 0, 1.0f, 1.0f, 0.0f};
    _lwLinkListInitialize(&pAtomic->clumpLink);
    _lwLinkListInitialize(&pAtomic->sectorTies);
    // The assignment above resets only the struct itself; the plug-in data behind it is set up
    // here. On failure the atomic holds no geometry or frame yet, so its block can go straight
    // back to the free list.
    if (!_lwPluginRegistryInitObject(&atomicTKList, pAtomic)) {
        LwFreeListFree(_lpClumpGlobals()->atomicFreeList, pAtomic);
        return nullptr;
    }
    return pAtomic;
}

LwBool LpAtomicDestroy(LpAtomic *pAtomic) {
    // A clump still listing the atomic would free it a second time.
    if (pAtomic->clump) {
        LpClumpRemoveAtomic(pAtomic->clump, pAtomic);
    }
    // Plug-ins release their data first, while the geometry and the frame are still attached. The
    // block itself is returned last, after everything the atomic refers to has been let go.
    _lwPluginRegistryDeInitObject(&atomicTKList, pAtomic);
    if (pAtomic->instanceEntry) {
        LwResourcesFreeResEntry(pAtomic->instanceEntry);
    }
    LpAtomicSetGeometry(pAtomic, nullptr, 0);
    _lwObjectHasFrameReleaseFrame(&pAtomic->object);
    LwFreeListFree(_lpClumpGlobals()->atomicFreeList, pAtomic);
    return 1;
}

// Makes a second atomic that shares the geometry through a reference of its own. The clone gets no
// frame and no clump; the caller has to attach those. The instance entry is not copied either.
LpAtomic *LpAtomicClone(LpAtomic *pAtomic) {
    LpAtomic *pClone = LpAtomicCreate();
    if (!pClone) {
        return nullptr;
    }
    pClone->object.object.objectType = pAtomic->object.object.objectType;
    pClone->object.object.objectSubType = pAtomic->object.object.objectSubType;
    pClone->object.object.objectFlags = pAtomic->object.object.objectFlags;
    // The world sphere is not copied, so the clone's must count as stale whatever the state of the
    // source.
    pClone->object.object.internalFlags = pAtomic->object.object.internalFlags | AtomicWorldSphereDirty;
    // This call sets the sphere from morph target 0, so the source's own sphere has to be copied
    // after it; in the other order a sphere kept with AtomicKeepBoundingSphere would be lost.
    LpAtomicSetGeometry(pClone, pAtomic->geometry, 0);
    pClone->boundingSphere = pAtomic->boundingSphere;
    pClone->renderCallBack = pAtomic->renderCallBack;
    pClone->pipeline = pAtomic->pipeline;
    pClone->interpolator = pAtomic->interpolator;
    // Plug-in data is copied last, when the clone's own fields are in place for the copy functions
    // to use.
    _lwPluginRegistryCopyObject(&atomicTKList, pClone, pAtomic);
    return pClone;
}

LpAtomic *LpAtomicSetGeometry(LpAtomic *pAtomic, LpGeometry *pGeometry, LwUInt32 uFlags) {
    // Setting the same geometry again changes nothing, not even the sphere, so a sphere edited in
    // the geometry is not picked up this way.
    if (pGeometry == pAtomic->geometry) {
        return pAtomic;
    }
    if (pGeometry) {
        // The atomic owns one reference to its geometry. The caller keeps its own and must drop it
        // when done, as ClumpAtomicStreamRead does after reading a geometry.
        LpGeometryAddRef(pGeometry);
    }
    if (pAtomic->geometry) {
        LpGeometryDestroy(pAtomic->geometry);
    }
    pAtomic->geometry = pGeometry;
    // Returns before the frame update as well: with the sphere unchanged, the atomic covers the
    // same space as before.
    if (uFlags & AtomicKeepBoundingSphere) {
        return pAtomic;
    }
    if (pGeometry) {
        pAtomic->boundingSphere = pGeometry->morphTargets[0].boundingSphere;
    }
    if (pAtomic->object.object.parent && AtomicWorld(pAtomic)) {
        LwFrameUpdateObjects(static_cast<LwFrame *>(pAtomic->object.object.parent));  // the world ties change
    }
    return pAtomic;
}

LpGeometry *LpAtomicGetGeometry(const LpAtomic *pAtomic) { return pAtomic->geometry; }
LpClump *LpAtomicGetClump(const LpAtomic *pAtomic) { return pAtomic->clump; }
LwFrame *LpAtomicGetFrame(const LpAtomic *pAtomic) { return static_cast<LwFrame *>(pAtomic->object.object.parent); }

LpAtomic *LpAtomicSetFrame(LpAtomic *pAtomic, LwFrame *pFrame) {
    _lwObjectHasFrameSetFrame(&pAtomic->object, pFrame);
    // The world sphere was computed from the old frame's matrix, so it must be computed again on
    // the next request.
    pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
    return pAtomic;
}

LpAtomic *LpAtomicSetFlags(LpAtomic *pAtomic, LwInt32 iFlags) {
    // Flags are stored in one byte, so higher bits are dropped: 0x104 is kept as 0x04.
    pAtomic->object.object.objectFlags = LwUInt8(iFlags);
    return pAtomic;
}

LwInt32 LpAtomicGetFlags(const LpAtomic *pAtomic) { return pAtomic->object.object.objectFlags; }

LpAtomic *LpAtomicSetRenderCallBack(LpAtomic *pAtomic, LpAtomicCallBackRender fpCallBack) {
    // A null callback is replaced by the default one, so the field is never null and
    // LpAtomicRender and LpAtomicInstance can call it without a test.
    pAtomic->renderCallBack = fpCallBack ? fpCallBack : AtomicDefaultRenderCallBack;
    return pAtomic;
}

LpAtomicCallBackRender LpAtomicGetRenderCallBack(const LpAtomic *pAtomic) { return pAtomic->renderCallBack; }
// Draws nothing and returns null, so LpAtomicRender reports null for an atomic that still has this
// callback.
LpAtomic *AtomicDefaultRenderCallBack(LpAtomic *) { return nullptr; }
LpAtomic *LpAtomicRender(LpAtomic *pAtomic) { return pAtomic->renderCallBack(pAtomic) ? pAtomic : nullptr; }
LpInterpolator *LpAtomicGetInterpolator(LpAtomic *pAtomic) { return &pAtomic->interpolator; }

// ---- Spheres ---------------------------------------------------------------------------------

LpAtomic *_lpAtomicResyncInterpolatedSphere(LpAtomic *pAtomic) {
    const LpGeometry *pGeometry = pAtomic->geometry;
    if (!pGeometry) {
        return pAtomic;
    }
    const LwInt32 n = pGeometry->morphTargetCount;
    const LwInt32 s = pAtomic->interpolator.fromMorphTarget, e = pAtomic->interpolator.toMorphTarget;
    // Indices outside the morph targets (negative ones included) fall back to morph target 0.
    const bool bStart = s >= 0 && s < n, bEnd = e >= 0 && e < n;
    // Equal valid indices use that target directly. If either index is out of range, target 0 is
    // taken: with two targets, start 1 and end 5 give the sphere of target 0, not of target 1.
    if (s == e || !bStart || !bEnd) {
        pAtomic->boundingSphere = pGeometry->morphTargets[bStart && bEnd ? s : 0].boundingSphere;
    } else {
        // The blend factor is position divided by scale, through the stored reciprocal. Position
        // 0.5 at scale 2 gives t = 0.25, so radii 2 and 6 blend to 3. The factor is not clamped to
        // 0..1.
        const float t = pAtomic->interpolator.position * pAtomic->interpolator.inverseTime;
        const LwSphere &a = pGeometry->morphTargets[s].boundingSphere, &b = pGeometry->morphTargets[e].boundingSphere;
        pAtomic->boundingSphere = LwSphere{{a.center.x + (b.center.x - a.center.x) * t,
                                            a.center.y + (b.center.y - a.center.y) * t,
                                            a.center.z + (b.center.z - a.center.z) * t},
                                           a.radius + (b.radius - a.radius) * t};
    }
    pAtomic->interpolator.flags &= ~InterpolatorDirtySphere;
    // The world sphere is derived from the local one, so a new local sphere makes it stale.
    pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
    return pAtomic;
}

const LwSphere *LpAtomicGetBoundingSphere(LpAtomic *pAtomic) {
    if (pAtomic->interpolator.flags & InterpolatorDirtySphere) {
        _lpAtomicResyncInterpolatedSphere(pAtomic);
    }
    return &pAtomic->boundingSphere;
}

// Returns the cached world sphere and recomputes it only when the frame hierarchy or the atomic is
// marked dirty. The atomic must have a frame. The local sphere is refreshed first, since that may
// set the flag tested below.
const LwSphere *LpAtomicGetWorldBoundingSphere(LpAtomic *pAtomic) {
    if (pAtomic->interpolator.flags & InterpolatorDirtySphere) {
        _lpAtomicResyncInterpolatedSphere(pAtomic);
    }
    auto *pFrame = static_cast<LwFrame *>(pAtomic->object.object.parent);
    if ((pFrame->root->object.internalFlags & (frameHierarchyWorldDirty | frameHierarchyObjectsDirty)) ||
        (pAtomic->object.object.internalFlags & AtomicWorldSphereDirty)) {
        const LwMatrixTag *pLTM = LwFrameGetLTM(pFrame);
        LwV3dTransformPoint(&pAtomic->worldSphere.center, &pAtomic->boundingSphere.center, pLTM);
        // All the bits of the orthonormal type must be set. Such a matrix keeps lengths, so the
        // radius carries over unchanged.
        if ((pLTM->flags & lwMATRIXTYPEORTHONORMAL) == lwMATRIXTYPEORTHONORMAL) {
            pAtomic->worldSphere.radius = pAtomic->boundingSphere.radius;
        } else {
            // Compares the squared lengths of the three axes and takes one root at the end. Axes
            // of length 2, 1 and 1 give a largest square of 4, so a radius of 3 becomes 6.
            const float r = LwV3dDotProduct(&pLTM->right, &pLTM->right), u = LwV3dDotProduct(&pLTM->up, &pLTM->up),
                        a = LwV3dDotProduct(&pLTM->at, &pLTM->at);
            const float fLargest = r > u ? (r > a ? r : a) : (u > a ? u : a);
            pAtomic->worldSphere.radius = pAtomic->boundingSphere.radius * _lwSqrt(fLargest);
        }
        pAtomic->object.object.internalFlags &= LwUInt8(~AtomicWorldSphereDirty);
    }
    return &pAtomic->worldSphere;
}

// Turns the geometry into its native form by way of the render callback. Only a geometry with
// exactly one morph target is accepted, and one that is already native counts as done.
LwBool LpAtomicInstance(LpAtomic *pAtomic) {
    LpGeometry *pGeometry = pAtomic->geometry;
    if (!pGeometry || pGeometry->morphTargetCount != 1) {
        return 0;
    }
    if (pGeometry->flags & GeometryNative) {
        return 1;
    }
    // Existing instance data is dropped first, so the callback does not start from an older
    // instance.
    if (pGeometry->instanceEntry) {
        LwResourcesFreeResEntry(pGeometry->instanceEntry);
    }
    // The flag is set only around the callback and tells it to instance for keeps. Afterwards
    // GeometryNative takes its place, so a second call returns early and
    // LtSkinSplitAtomicSplitGeometry refuses the geometry.
    pGeometry->flags |= GeometryNativeInstance;
    pAtomic->renderCallBack(pAtomic);  // a device that can instances here
    pGeometry->flags = (pGeometry->flags & ~GeometryNativeInstance) | GeometryNative;
    return 1;
}

// ---- Pipelines ---------------------------------------------------------------------------------

LpAtomic *LpAtomicSetPipeline(LpAtomic *pAtomic, LxPipeline *pPipeline) {
    pAtomic->pipeline = pPipeline;
    return pAtomic;
}

// Hands out the atomic's own pipeline, which is null when none was set; the default pipeline is
// not put in its place.
const LpAtomic *LpAtomicGetPipeline(const LpAtomic *pAtomic, LxPipeline **ppPipeline) {
    *ppPipeline = pAtomic->pipeline;
    return pAtomic;
}

LxPipeline *LpAtomicSetDefaultPipeline(LxPipeline *pPipeline) {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    // Null brings back the platform's pipeline, so a caller can undo an earlier choice without
    // having saved it.
    pGlobals->currentAtomicPipeline = pPipeline ? pPipeline : pGlobals->platformAtomicPipeline;
    return pGlobals->currentAtomicPipeline;
}

LxPipeline *LpAtomicGetDefaultPipeline() { return _lxPipelineGlobals()->currentAtomicPipeline; }

// ---- Interpolators ---------------------------------------------------------------------------------

LwInt32 LpInterpolatorGetStartMorphTarget(const LpInterpolator *pInterpolator) {
    return pInterpolator->fromMorphTarget;
}
LwInt32 LpInterpolatorGetEndMorphTarget(const LpInterpolator *pInterpolator) { return pInterpolator->toMorphTarget; }
LwReal LpInterpolatorGetValue(const LpInterpolator *pInterpolator) { return pInterpolator->position; }
LwReal LpInterpolatorGetScale(const LpInterpolator *pInterpolator) { return pInterpolator->time; }

LpInterpolator *LpInterpolatorSetStartMorphTarget(LpInterpolator *pInterpolator, LwInt32 iIndex, LpAtomic *pAtomic) {
    // The index is stored in 16 signed bits, hence the upper bound of 0x7FFF. It is not compared
    // with the geometry's morph targets here; the sphere code handles an index beyond them. On
    // refusal the interpolator stays unchanged.
    if (iIndex < 0 || iIndex > 0x7FFF) {
        _lwErrorRecord(E_LW_RANGE);
        return nullptr;
    }
    pInterpolator->fromMorphTarget = LwInt16(iIndex);
    return Changed(pInterpolator, pAtomic);
}

LpInterpolator *LpInterpolatorSetEndMorphTarget(LpInterpolator *pInterpolator, LwInt32 iIndex, LpAtomic *pAtomic) {
    if (iIndex < 0 || iIndex > 0x7FFF) {
        _lwErrorRecord(E_LW_RANGE);
        return nullptr;
    }
    pInterpolator->toMorphTarget = LwInt16(iIndex);
    return Changed(pInterpolator, pAtomic);
}

LpInterpolator *LpInterpolatorSetValue(LpInterpolator *pInterpolator, LwReal fValue, LpAtomic *pAtomic) {
    pInterpolator->position = fValue;
    return Changed(pInterpolator, pAtomic);
}

LpInterpolator *LpInterpolatorSetScale(LpInterpolator *pInterpolator, LwReal fScale, LpAtomic *pAtomic) {
    pInterpolator->time = fScale;
    // The reciprocal is kept so that each blend needs only a multiplication; the two fields must
    // change together. A scale of 4 stores 0.25. The scale must not be zero.
    pInterpolator->inverseTime = 1.0f / fScale;
    return Changed(pInterpolator, pAtomic);
}

// ---- Chunk -------------------------------------------------------------------------------------------

LwUInt32 LpAtomicStreamGetSize(const LpAtomic *pAtomic) {
    return (pAtomic->geometry ? LpGeometryStreamGetSize(pAtomic->geometry) : 0) +
           LwUInt32(_lwPluginRegistryGetSize(&atomicTKList, pAtomic)) + 52;
}

// Shaped as an atomic callback, so the stream and the lists come in through the context. With a
// geometry list only an index is written, without one the geometry follows inline. A failure
// clears the context's status as well as returning null, so a caller going through many atomics
// can see it afterwards.
LpAtomic *ClumpAtomicStreamWrite(LpAtomic *pAtomic, void *pData) {
    auto *pContext = static_cast<LpAtomicStreamContext *>(pData);
    LwStream *pStream = pContext->stream;
    const bool bFrames = pContext->frameList && pContext->frameList->frameCount > 0;
    const bool bGeometries = pContext->geometryList && pContext->geometryList->geometryCount > 0;
    // Record layout: frame index, geometry index, object flags and a zero. An index stays 0 when
    // its list is absent or empty.
    LwInt32 aRecord[4] = {0, 0, pAtomic->object.object.objectFlags, 0};
    bool bOk = pAtomic->geometry != nullptr;  // an atomic without geometry has nothing to stand for
    if (bOk && bFrames) {
        bOk = _lwFrameListFindFrame(pContext->frameList, LpAtomicGetFrame(pAtomic), &aRecord[0]);
    }
    if (bOk && bGeometries) {
        // Starts at -1 so that a geometry not in the list is told apart from index 0 and refuses
        // the write before any header has gone out.
        aRecord[1] = -1;
        for (LwInt32 i = 0; i < pContext->geometryList->geometryCount; ++i) {
            if (pContext->geometryList->geometries[i] == pAtomic->geometry) {
                aRecord[1] = i;
                break;
            }
        }
        bOk = aRecord[1] >= 0;
    }
    const LwUInt32 uPlugins = LwUInt32(_lwPluginRegistryGetSize(&atomicTKList, pAtomic));
    // With a geometry list the chunk holds no geometry, so neither its data nor its header is
    // counted: 40 fixed bytes instead of 52.
    const LwUInt32 uSize = bGeometries ? uPlugins + 40 : (bOk ? LpAtomicStreamGetSize(pAtomic) : 0);
    bOk = bOk && _lwStreamWriteChunkHeader(pStream, lpID_ATOMIC, uSize) &&
          _lwStreamWriteChunkHeader(pStream, lwID_STRUCT, sizeof aRecord) &&
          LwStreamWriteInt32(pStream, aRecord, sizeof aRecord) &&
          (bGeometries || LpGeometryStreamWrite(pAtomic->geometry, pStream)) &&
          _lwPluginRegistryWriteDataChunks(&atomicTKList, pStream, pAtomic);
    if (!bOk) {
        pContext->status = 0;
        return nullptr;
    }
    return pAtomic;
}

const LpAtomic *LpAtomicStreamWrite(const LpAtomic *pAtomic, LwStream *pStream) {
    // Without lists the frame is not recorded and the geometry goes into the atomic's own chunk,
    // so the result can be read back on its own by LpAtomicStreamRead.
    LpAtomicStreamContext context = {pStream, nullptr, nullptr, 1};
    return ClumpAtomicStreamWrite(const_cast<LpAtomic *>(pAtomic), &context);
}

// Counterpart of ClumpAtomicStreamWrite; the lists must match those used for writing, since they
// decide whether indices or an inline geometry are expected. Every step runs only while bOk holds,
// and a failure at any point destroys the partly built atomic, which also releases its frame and
// geometry.
LpAtomic *ClumpAtomicStreamRead(LwStream *pStream, const lwFrameList *pFrameList, const lpGeometryList *pGeometryList) {
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        _lwErrorRecord(E_LW_READ);  // a version outside the window is on record already
        return nullptr;
    }
    LwInt32 aRecord[4];
    LpAtomic *pAtomic = nullptr;
    LpHeldError held;
    bool bOk = _lpReadStructRecord(pStream, aRecord, sizeof aRecord, uLength) && (pAtomic = LpAtomicCreate()) != nullptr;
    if (bOk) {
        pAtomic->object.object.objectFlags = LwUInt8(aRecord[2]);
        if (pFrameList && pFrameList->frameCount > 0) {
            // Indices outside the lists read before are refused.
            bOk = aRecord[0] >= 0 && aRecord[0] < pFrameList->frameCount;
            if (bOk) {
                LpAtomicSetFrame(pAtomic, pFrameList->frames[aRecord[0]]);
            }
        }
    }
    if (bOk && pGeometryList && pGeometryList->geometryCount > 0) {
        bOk = aRecord[1] >= 0 && aRecord[1] < pGeometryList->geometryCount;
        if (bOk) {
            // Atomics that name the same index share one geometry, each with its own reference;
            // the list keeps the reference it had.
            LpAtomicSetGeometry(pAtomic, pGeometryList->geometries[aRecord[1]], 0);
        }
    } else if (bOk) {
        LpGeometry *pGeometry = nullptr;
        bOk = LwStreamFindChunk(pStream, lpID_GEOMETRY, nullptr, nullptr) &&
              (pGeometry = LpGeometryStreamRead(pStream)) != nullptr;
        if (bOk) {
            held.Hold();
            LpAtomicSetGeometry(pAtomic, pGeometry, 0);
            LpGeometryDestroy(pGeometry);  // the atomic holds the reference now
        }
    }
    LwPluginRights *pRights = _lwPluginRegistryRights();
    *pRights = LwPluginRights{};
    bOk = bOk && _lwPluginRegistryReadDataChunks(&atomicTKList, pStream, pAtomic);
    if (!bOk) {
        if (pAtomic) {
            LpAtomicDestroy(pAtomic);
        }
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    // The rights callback runs only after all plug-in chunks are read, so it sees a complete
    // atomic whatever the order of the chunks. An ID of zero means that no rights were found.
    if (pRights->m_uPluginID) {
        _lwPluginRegistryInvokeRights(&atomicTKList, pRights->m_uPluginID, pAtomic, pRights->m_uExtraData);
    }
    held.Restore();
    return pAtomic;
}

LpAtomic *LpAtomicStreamRead(LwStream *pStream) { return ClumpAtomicStreamRead(pStream, nullptr, nullptr); }

// ---- Right to render -----------------------------------------------------------------------------------

// The sub-chunk reads as the materials' does: it only leaves the rights words for the reader.
LwStream *_lpReadAtomicRights(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize) {
    return _lpReadMaterialRights(pStream, iLength, pObject, iOffset, iSize);
}

// Writes the pipeline's owner ID and its data as two 32-bit words, the 8 bytes that
// _lpSizeAtomicRights announces. The atomic must have a pipeline.
LwStream *_lpWriteAtomicRights(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    const LxPipeline *pPipeline = static_cast<const LpAtomic *>(pObject)->pipeline;
    const LwInt32 aWords[2] = {LwInt32(pPipeline->ownerPluginId), LwInt32(pPipeline->ownerPluginData)};
    return LwStreamWriteInt32(pStream, aWords, sizeof aWords);
}

LwInt32 _lpSizeAtomicRights(const void *pObject, LwInt32, LwInt32) {
    const LxPipeline *pPipeline = static_cast<const LpAtomic *>(pObject)->pipeline;
    // Only a pipeline with an owner plug-in has rights to record; in the other cases the size is
    // 0.
    return pPipeline && pPipeline->ownerPluginId != 0 ? 8 : 0;
}

// ---- Plug-ins ---------------------------------------------------------------------------------------------

LwInt32 LpAtomicRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                               LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    return _lwPluginRegistryAddPlugin(&atomicTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LpAtomicRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                     LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&atomicTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}

LwInt32 LpAtomicSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&atomicTKList, uPluginID, fpAlways);
}

LwInt32 LpAtomicSetStreamRightsCallBack(LwUInt32 uPluginID, LwPluginDataChunkRightsCallBack fpRights) {
    return _lwPluginRegistryAddPlgnStrmRightsCB(&atomicTKList, uPluginID, fpRights);
}

LwInt32 LpAtomicGetPluginOffset(LwUInt32 uPluginID) { return _lwPluginRegistryGetPluginOffset(&atomicTKList, uPluginID); }

LwBool LpAtomicValidatePlugins(const LpAtomic *pAtomic) { return _lwPluginRegistryValidateObject(&atomicTKList, pAtomic); }

// Only stores the number, so it has to be called before the free list is opened; a list already
// open keeps its block size.
void LpAtomicSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lpAtomicFreeListBlockSize = iEntriesPerBlock; }
