// The camera module (0x405): cameras, their setters (every geometric change
// dirties the frame so the next sync recomputes the view), the sync that
// builds the view matrix, frustum corners, planes and box, and begin/end
// update. The chunk lives in LwCameraStream.cpp.

#include "SceneLib/src/LwCamera.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/plcore/LwResources.h"

// Starts at the bare struct size; the size held here when _lwCameraOpen runs fixes the free list's
// entry size, so plug-in data has to be registered before the module opens.
LwPluginRegistry cameraTKList = LwPluginRegistryMake(sizeof(LwCamera));
LwInt32 cameraModule = 0;
LwInt32 _lwCameraFreeListBlockSize = 4;

namespace {

// This record lives in the engine's globals block at the offset the module is opened with, so it
// exists per engine start, while the statics below last for the whole run.
struct LwCameraGlobals {
    LwFreeList *m_pCameraFreeList;
};

LwFreeList s_cameraFreeList;  // _lwCameraFreeList
LwInt32 s_iCameraInstances = 0;
// Nothing here sets it back to false, so closing and reopening the module does not bring the
// message out again.
bool s_bOrthonormalFlagsReported = false;  // the message goes out once per run

constexpr LwUInt32 lwID_CLUMPCAMERAEXTENSION = 0x10;

// Valid only after _lwCameraOpen has stored the module's offset in cameraModule.
LwCameraGlobals *Globals() { return static_cast<LwCameraGlobals *>(_lwEngineGlobals(cameraModule)); }

LwFrame *FrameOf(const LwCamera *pCamera) { return static_cast<LwFrame *>(pCamera->object.object.parent); }

// A camera without a frame is left alone: its setters just store their values, and the matrix and
// frustum are built once it has a frame that gets synchronised.
void DirtyFrame(LwCamera *pCamera) {
    if (LwFrame *pFrame = FrameOf(pCamera)) {
        LwFrameUpdateObjects(pFrame);
    }
}

LwV3d Combine(const LwV3d &a, float fA, const LwV3d &b, float fB) {
    return LwV3d{a.x * fA + b.x * fB, a.y * fA + b.y * fB, a.z * fA + b.z * fB};
}

LwV3d Sub(const LwV3d &a, const LwV3d &b) {
    LwV3d out;
    return *LwV3dSub(&out, &a, &b);
}

float Dot(const LwV3d &a, const LwV3d &b) { return LwV3dDotProduct(&a, &b); }

LwV3d Cross(const LwV3d &a, const LwV3d &b) {
    LwV3d out;
    return *LwV3dCrossProduct(&out, &a, &b);
}

// The direction has to have some length; BuildFrustum passes cross products of frustum edges,
// which shrink to zero when near equals far or a window extent is 0.
LwV3d Unit(const LwV3d &n) {
    const float fInv = _lwInvSqrt(Dot(n, n));
    return LwV3d{n.x * fInv, n.y * fInv, n.z * fInv};
}

// The plane is the set of points p with normal . p = distance, so any point on it will do. The
// select bytes record the sign of each component: normal (0, 0, -1) gives 1, 1, 0.
void SetPlane(LwFrustumPlane &plane, const LwV3d &normal, const LwV3d &point) {
    plane.normal = normal;
    plane.distance = Dot(normal, point);
    plane.cornerSelectX = normal.x >= 0.0f;
    plane.cornerSelectY = normal.y >= 0.0f;
    plane.cornerSelectZ = normal.z >= 0.0f;
}

// Builds a matrix that takes a world point to view x and y, running from 0 at the +right and +up
// edges to 1 at the opposite ones, and to z as depth along the at axis. In perspective x and y
// still have to be divided by z. With window (1, 1), no offset and an identity frame, (0, 0, 7)
// becomes (3.5, 3.5, 7), which divides to the centre (0.5, 0.5).
void BuildViewMatrix(LwCamera *pCamera, const LwMatrixTag &world) {
    const LwV3d &R = world.right, &U = world.up, &A = world.at, &P = world.pos;
    // The minus sign is what makes x and y fall towards +right and +up; the half makes the full
    // window width, twice the extent, span 1.
    const float s = -0.5f * pCamera->inverseWindowExtent.x, t = -0.5f * pCamera->inverseWindowExtent.y;
    const float ox = pCamera->windowOffset.x, oy = pCamera->windowOffset.y;
    LwV3d c0, c1;
    float w0, w1;
    // No division follows in parallel, so the centre 0.5 is a plain constant. The offset slides
    // the window's centre with depth by (z - 1) times the offset along right and the opposite
    // along up, which leaves the window at depth 1 where it was.
    if (pCamera->projection == lwPARALLEL) {
        c0 = Combine(R, s, A, -(s * ox));
        w0 = 0.5f - (Dot(c0, P) - s * ox);
        c1 = Combine(U, t, A, t * oy);
        w1 = 0.5f - (Dot(c1, P) + t * oy);
    } else {
        // Here 0.5 multiplies the at axis, so it grows with depth and comes back as 0.5 after the
        // division by z. The constant term cancels that 0.5 again at the frame's position and
        // keeps only the offset's share.
        c0 = Combine(R, s, A, 0.5f - s * ox);
        w0 = 0.5f - (Dot(c0, P) + (0.5f - s * ox));
        c1 = Combine(U, t, A, 0.5f + t * oy);
        w1 = 0.5f - (Dot(c1, P) + (0.5f + t * oy));
    }
    const LwV3d &c2 = A;
    const float w2 = -Dot(A, P);
    LwMatrixTag &view = pCamera->worldToViewMatrix;
    // c0, c1 and c2 are the factors for the output x, y and z, so they are laid across the
    // matrix's rows: the transform then yields Dot(c0, p) + w0 in x, and likewise for y and z.
    view.right = LwV3d{c0.x, c1.x, c2.x};
    view.up = LwV3d{c0.y, c1.y, c2.y};
    view.at = LwV3d{c0.z, c1.z, c2.z};
    view.pos = LwV3d{w0, w1, w2};
    LwMatrixOptimize(&view, nullptr);
}

// Derives the world-space corners first, then the planes and the box from them. It has to place
// the window just as BuildViewMatrix does, offset included, or culling and drawing would disagree.
void BuildFrustum(LwCamera *pCamera, const LwMatrixTag &world) {
    // Right and up signs of the corners in order; k and k + 4 share a row, so each near corner and
    // its far partner lie on one edge of the frustum.
    static const float s_aSigma[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const LwV2d &vw = pCamera->windowExtent, &off = pCamera->windowOffset;
    LwV3d *c = pCamera->cornerPoints;
    const LwV3d &R = world.right, &U = world.up, &A = world.at, &P = world.pos;
    const bool bParallel = pCamera->projection == lwPARALLEL;
    if (bParallel) {
        for (LwInt32 k = 0; k < 8; ++k) {
            const float z = k < 4 ? pCamera->nearClip : pCamera->farClip;
            // The window keeps its size at every depth and only its centre moves. With offset x
            // 0.5, near 1 and far 10, the near centre is at x 0 and the far one at -(1 - 10) * 0.5
            // = 4.5.
            c[k] = LwV3d{s_aSigma[k & 3][0] * vw.x - (1.0f - z) * off.x, s_aSigma[k & 3][1] * vw.y + (1.0f - z) * off.y,
                         z};
        }
        // The corners were made in camera space; this moves them to world space in place, which
        // the perspective branch does not need because it works with the world axes from the
        // start.
        LwV3dTransformPoints(c, c, 8, &world);
    } else {
        // d shifts the point where the edges meet away from the frame's position. Each edge runs
        // from P + d through its window corner at depth 1, so the offset does not move the window
        // there. Clip distances scale the edge vector: window 1, no offset and far 10 put the far
        // corners at 10 to each side.
        const LwV3d d = Combine(U, off.y, R, -off.x);
        for (LwInt32 k = 0; k < 4; ++k) {
            LwV3d dir = Combine(Combine(A, 1.0f, R, s_aSigma[k][0] * vw.x), 1.0f, U, s_aSigma[k][1] * vw.y);
            const LwV3d toCorner = Sub(dir, d);
            const LwV3d base = Combine(P, 1.0f, d, 1.0f);
            c[k] = Combine(base, 1.0f, toCorner, pCamera->nearClip);
            c[k + 4] = Combine(base, 1.0f, toCorner, pCamera->farClip);
        }
    }
    LwFrustumPlane *planes = pCamera->clipPlanes;
    // The at axis and its opposite serve as normals directly, so far and near need no cross
    // product; any far and any near corner fixes their distance.
    SetPlane(planes[0], A, c[4]);
    SetPlane(planes[1], LwV3d{-A.x, -A.y, -A.z}, c[0]);
    // The order of the operands makes the normals point out. For window (1, 1), near 1 and far 10
    // on an identity frame, the edges (9, -9, -9) and (0, -20, 0) give (-180, 0, -180), which
    // faces -right. Swapping them would turn the plane inside out.
    const LwV3d n2 = Unit(Cross(Sub(c[1], c[5]), Sub(c[6], c[5])));
    const LwV3d n3 = Unit(Cross(Sub(c[4], c[5]), Sub(c[1], c[5])));
    // Corner 1 lies on both the -right and the +up side, so it fixes both distances; corner 3 does
    // the same for +right and -up.
    SetPlane(planes[2], n2, c[1]);
    SetPlane(planes[3], n3, c[1]);
    // Opposite sides of a parallel frustum are parallel, so the negated normal is enough. In
    // perspective they lean apart and need their own cross products.
    const LwV3d n4 = bParallel ? LwV3d{-n2.x, -n2.y, -n2.z} : Unit(Cross(Sub(c[3], c[7]), Sub(c[4], c[7])));
    const LwV3d n5 = bParallel ? LwV3d{-n3.x, -n3.y, -n3.z} : Unit(Cross(Sub(c[6], c[7]), Sub(c[3], c[7])));
    SetPlane(planes[4], n4, c[3]);
    SetPlane(planes[5], n5, c[3]);
    LwBBoxCalculate(&pCamera->frustumBox, c, 8);
}

}  // namespace

// ---- Module ----------------------------------------------------------------------------

void *_lwCameraOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    // Has to come before Globals(), which looks the record up by this offset.
    cameraModule = iOffset;
    LwCameraGlobals *pGlobals = Globals();
    // Entries have room for the struct plus the registered plug-in data, rounded up to a multiple
    // of 4: a size of 437 would become 440.
    pGlobals->m_pCameraFreeList = LwFreeListCreateAndPreallocateSpace(
        (cameraTKList.m_iSizeOfStruct + 3) & ~3, _lwCameraFreeListBlockSize, alignof(LwCamera), 0, &s_cameraFreeList,
        0x40005);
    if (!pGlobals->m_pCameraFreeList) {
        return nullptr;
    }
    ++s_iCameraInstances;
    return pInstance;
}

void *_lwCameraClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    LwCameraGlobals *pGlobals = Globals();
    if (pGlobals->m_pCameraFreeList) {
        // Cameras live in this list's blocks, so they have to be destroyed before the module
        // closes.
        LwFreeListDestroy(pGlobals->m_pCameraFreeList);
        pGlobals->m_pCameraFreeList = nullptr;
    }
    --s_iCameraInstances;
    return pInstance;
}

static LwEngineModuleProvider s_cameraModule(
    {lwID_CAMERAMODULE, LwInt32(sizeof(LwCameraGlobals)), _lwCameraOpen, _lwCameraClose});

// Read only by _lwCameraOpen, so a change takes effect the next time the module opens.
void LwCameraSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lwCameraFreeListBlockSize = iEntriesPerBlock; }

// ---- Cameras ---------------------------------------------------------------------------

void CameraUpdateZShiftScale(LwCamera *pCamera) {
    const float fZNear = LwEngineInstance->m_dDevice.m_fZBufferNear, fZFar = LwEngineInstance->m_dDevice.m_fZBufferFar;
    // The margin carries the sign of the range, so it pulls both ends inwards even when the device
    // counts down: for 65535 to 0 it is -6.5535, giving 65528.4465 at near and 6.5535 at far.
    const float fMargin = (fZFar - fZNear) * 0.0001f;
    const float fHi = fZFar - fMargin, fLo = fZNear + fMargin;
    float a, b;
    if (pCamera->projection == lwPARALLEL) {
        a = pCamera->farClip;
        b = pCamera->nearClip;
    } else {
        // In perspective the mapping is linear in 1/z, which, unlike z, varies linearly across the
        // screen on a flat surface.
        a = 1.0f / pCamera->farClip;
        b = 1.0f / pCamera->nearClip;
    }
    pCamera->depthScale = (fHi - fLo) / (a - b);
    pCamera->depthShift = ((fLo + fHi) - (a + b) * pCamera->depthScale) * 0.5f;
}

// Installed as the object's sync callback. The world matrix has to be up to date when it is
// called, since both builders read it as it stands.
LwObjectHasFrame *CameraSync(LwObjectHasFrame *pObject) {
    // The cast relies on the LwObjectHasFrame being the first member of LwCamera.
    auto *pCamera = reinterpret_cast<LwCamera *>(pObject);
    const LwFrame *pFrame = FrameOf(pCamera);
    if (!pFrame) {
        return pObject;
    }
    BuildViewMatrix(pCamera, pFrame->worldMatrix);
    BuildFrustum(pCamera, pFrame->worldMatrix);
    return pObject;
}

LwCamera *CameraBeginUpdate(LwCamera *pCamera) {
    LwFrame *pFrame = FrameOf(pCamera);
    if (!pFrame) {
        _lwErrorRecord(E_LW_NOFRAME);
        return nullptr;
    }
    // Set before the sync and the device call, so code that runs inside them already finds this
    // camera through LwCameraGetCurrentCamera.
    LwEngineInstance->m_pCurCamera = pCamera;
    // Brings dirty frames up to date, so changes made by setters or to the frame since the last
    // sync reach the view matrix and frustum before the device uses them.
    _lwFrameSyncDirty();
    const LwMatrixTag &world = pFrame->worldMatrix;
    LwMatrixTolerance tolerance;
    LwEngineGetMatrixTolerances(&tolerance);
    // The cheap tests come first: the two error measures are computed only while the message is
    // still due and the flags are missing.
    if (!s_bOrthonormalFlagsReported && (world.flags & lwMATRIXTYPEORTHONORMAL) != lwMATRIXTYPEORTHONORMAL &&
        _lwMatrixNormalError(&world) <= tolerance.normal && _lwMatrixOrthogonalError(&world) <= tolerance.orthogonal) {
        s_bOrthonormalFlagsReported = true;
        _lwdbsprintf("The current camera frame is orthonormal but the matching matrix flags are not set. This could "
                     "result in performance loss as orthonormal matrix operation optimization won't be used");
    }
    return _lwStandardCall(lwSTANDARDCAMERABEGINUPDATE, nullptr, pCamera, 0) ? pCamera : nullptr;
}

LwCamera *CameraEndUpdate(LwCamera *pCamera) {
    // If the device refuses, the camera stays the current one; only an accepted end clears it.
    if (!_lwStandardCall(lwSTANDARDCAMERAENDUPDATE, nullptr, pCamera, 0)) {
        return nullptr;
    }
    LwEngineInstance->m_pCurCamera = nullptr;
    return pCamera;
}

// The new camera has no frame, so its matrix, corners and planes stay zero until it is given one
// and synchronised.
LwCamera *LwCameraCreate() {
    auto *pCamera = static_cast<LwCamera *>(LwFreeListAlloc(Globals()->m_pCameraFreeList, 0x30005));
    if (!pCamera) {
        return nullptr;
    }
    *pCamera = LwCamera{};
    pCamera->object.object.objectType = lwCAMERA;
    pCamera->object.sync = CameraSync;
    pCamera->projection = lwPERSPECTIVE;
    pCamera->beginUpdateHook = CameraBeginUpdate;
    pCamera->endUpdateHook = CameraEndUpdate;
    pCamera->windowExtent = pCamera->inverseWindowExtent = LwV2d{1.0f, 1.0f};
    pCamera->nearClip = 0.05f;
    pCamera->farClip = 10.0f;
    pCamera->fogDistance = 5.0f;
    // Reads the projection and both clip distances, so it has to follow them.
    CameraUpdateZShiftScale(pCamera);
    if (!_lwPluginRegistryInitObject(&cameraTKList, pCamera)) {
        // The entry goes straight back to the list: LwCameraDestroy would run the plug-in
        // destructors on an object whose construction did not succeed.
        LwFreeListFree(Globals()->m_pCameraFreeList, pCamera);
        return nullptr;
    }
    return pCamera;
}

LwBool LwCameraDestroy(LwCamera *pCamera) {
    // Plug-ins go first, while the camera still has its frame and fields for their destructors to
    // use.
    _lwPluginRegistryDeInitObject(&cameraTKList, pCamera);
    _lwObjectHasFrameReleaseFrame(&pCamera->object);
    // Keeps the engine from holding a pointer to a camera that is about to be freed.
    if (LwEngineInstance->m_pCurCamera == pCamera) {
        LwEngineInstance->m_pCurCamera = nullptr;
    }
    LwFreeListFree(Globals()->m_pCameraFreeList, pCamera);
    return 1;
}

// The clone shares the source's frame and rasters rather than copying them. The view matrix and
// frustum are not carried over either; a sync builds them.
LwCamera *LwCameraClone(LwCamera *pCamera) {
    LwCamera *pClone = LwCameraCreate();
    if (!pClone) {
        return nullptr;
    }
    _lwObjectHasFrameSetFrame(&pClone->object, FrameOf(pCamera));
    pClone->beginUpdateHook = pCamera->beginUpdateHook;
    pClone->endUpdateHook = pCamera->endUpdateHook;
    pClone->windowExtent = pCamera->windowExtent;
    pClone->inverseWindowExtent = pCamera->inverseWindowExtent;
    pClone->windowOffset = pCamera->windowOffset;
    pClone->nearClip = pCamera->nearClip;
    pClone->farClip = pCamera->farClip;
    pClone->fogDistance = pCamera->fogDistance;
    pClone->colourRaster = pCamera->colourRaster;
    pClone->depthRaster = pCamera->depthRaster;
    pClone->projection = pCamera->projection;
    CameraUpdateZShiftScale(pClone);
    // Comes last, so the plug-ins' copy callbacks see a clone whose own fields are complete.
    _lwPluginRegistryCopyObject(&cameraTKList, pClone, pCamera);
    return pClone;
}

LwCamera *LwCameraSetFrame(LwCamera *pCamera, LwFrame *pFrame) {
    _lwObjectHasFrameSetFrame(&pCamera->object, pFrame);
    return pCamera;
}

LwFrame *LwCameraGetFrame(const LwCamera *pCamera) { return FrameOf(pCamera); }

LwCamera *LwCameraSetViewWindow(LwCamera *pCamera, const LwV2d *pWindow) {
    pCamera->windowExtent = *pWindow;
    // BuildViewMatrix uses the inverse and BuildFrustum the extent, so the two must change
    // together. Neither component may be 0. A window of (2, 4) stores (0.5, 0.25).
    pCamera->inverseWindowExtent = LwV2d{1.0f / pWindow->x, 1.0f / pWindow->y};
    DirtyFrame(pCamera);
    return pCamera;
}

const LwV2d *LwCameraGetViewWindow(const LwCamera *pCamera) { return &pCamera->windowExtent; }

LwCamera *LwCameraSetViewOffset(LwCamera *pCamera, const LwV2d *pOffset) {
    pCamera->windowOffset = *pOffset;
    DirtyFrame(pCamera);
    return pCamera;
}

const LwV2d *LwCameraGetViewOffset(const LwCamera *pCamera) { return &pCamera->windowOffset; }

LwCamera *LwCameraSetNearClipPlane(LwCamera *pCamera, float fNear) {
    pCamera->nearClip = fNear;
    // Scale and shift are worked out afresh from both clip distances each time, so near and far
    // can be set in either order; only the final pair counts.
    CameraUpdateZShiftScale(pCamera);
    DirtyFrame(pCamera);
    return pCamera;
}

LwCamera *LwCameraSetFarClipPlane(LwCamera *pCamera, float fFar) {
    pCamera->farClip = fFar;
    CameraUpdateZShiftScale(pCamera);
    DirtyFrame(pCamera);
    return pCamera;
}

float LwCameraGetNearClipPlane(const LwCamera *pCamera) { return pCamera->nearClip; }
float LwCameraGetFarClipPlane(const LwCamera *pCamera) { return pCamera->farClip; }

LwCamera *LwCameraSetFogDistance(LwCamera *pCamera, float fDistance) {
    pCamera->fogDistance = fDistance;
    return pCamera;
}

float LwCameraGetFogDistance(const LwCamera *pCamera) { return pCamera->fogDistance; }

LwCamera *LwCameraSetProjection(LwCamera *pCamera, LwInt32 iProjection) {
    // Checked before anything is stored, so a refused value leaves the projection, depth mapping
    // and frame as they were.
    if (iProjection != lwPERSPECTIVE && iProjection != lwPARALLEL) {
        _lwErrorRecord(E_LW_BADPARAM, "Invalid projection type specified");
        return nullptr;
    }
    pCamera->projection = iProjection;
    // The projection chooses the branch in the matrix, the frustum and the depth mapping alike, so
    // all three have to be renewed.
    DirtyFrame(pCamera);
    CameraUpdateZShiftScale(pCamera);
    return pCamera;
}

LwInt32 LwCameraGetProjection(const LwCamera *pCamera) { return pCamera->projection; }

LwCamera *LwCameraSetRaster(LwCamera *pCamera, LwRaster *pRaster) {
    // Only the pointer is kept, and LwCameraDestroy does not free it. View geometry does not
    // depend on the rasters, so the frame stays clean.
    pCamera->colourRaster = pRaster;
    return pCamera;
}

LwCamera *LwCameraSetZRaster(LwCamera *pCamera, LwRaster *pRaster) {
    pCamera->depthRaster = pRaster;
    return pCamera;
}

LwRaster *LwCameraGetRaster(const LwCamera *pCamera) { return pCamera->colourRaster; }
LwRaster *LwCameraGetZRaster(const LwCamera *pCamera) { return pCamera->depthRaster; }
LwMatrixTag *LwCameraGetViewMatrix(LwCamera *pCamera) { return &pCamera->worldToViewMatrix; }
// May be asked before the engine exists, and then answers null.
LwCamera *LwCameraGetCurrentCamera() { return LwEngineInstance ? LwEngineInstance->m_pCurCamera : nullptr; }

LpClump *LwCameraGetClump(const LwCamera *pCamera) {
    const LwInt32 iOffset = _lwPluginRegistryGetPluginOffset(&cameraTKList, lwID_CLUMPCAMERAEXTENSION);
    if (iOffset < 0) {
        return nullptr;
    }
    // The extension's data sits at a byte offset from the start of the camera, and its first field
    // is the clump pointer.
    return *reinterpret_cast<LpClump *const *>(reinterpret_cast<const LwUInt8 *>(pCamera) + iOffset);
}

// Goes through the hook, so a replacement installed on this camera runs instead of
// CameraBeginUpdate.
LwCamera *LwCameraBeginUpdate(LwCamera *pCamera) { return pCamera->beginUpdateHook(pCamera); }
LwCamera *LwCameraEndUpdate(LwCamera *pCamera) { return pCamera->endUpdateHook(pCamera); }

LwCamera *LwCameraClear(LwCamera *pCamera, LwRGBA *pColour, LwInt32 iClearMode) {
    return _lwStandardCall(lwSTANDARDCAMERACLEAR, pCamera, pColour, iClearMode) ? pCamera : nullptr;
}

LwCamera *LwCameraShowRaster(LwCamera *pCamera, void *pDeviceWindow, LwUInt32 uFlags) {
    // Runs on every call, even when the missing raster below turns the show into a failure.
    _lwResourcesPurge();
    if (!pCamera->colourRaster) {
        return nullptr;
    }
    // The device receives the colour raster, not the camera; the camera is only what the caller
    // gets back on success.
    return _lwStandardCall(lwSTANDARDRASTERSHOWRASTER, pCamera->colourRaster, pDeviceWindow, LwInt32(uFlags))
               ? pCamera
               : nullptr;
}

// ---- Plug-ins ----------------------------------------------------------------------------

LwInt32 LwCameraRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                               LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    // Registering raises no entry size in a free list that is already open, so it belongs before
    // _lwCameraOpen.
    return _lwPluginRegistryAddPlugin(&cameraTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LwCameraRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                     LwPluginDataChunkWriteCallBack fpWrite,
                                     LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&cameraTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}

LwInt32 LwCameraSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&cameraTKList, uPluginID, fpAlways);
}

LwInt32 LwCameraGetPluginOffset(LwUInt32 uPluginID) {
    return _lwPluginRegistryGetPluginOffset(&cameraTKList, uPluginID);
}

LwBool LwCameraValidatePlugins(const LwCamera *pCamera) {
    return _lwPluginRegistryValidateObject(&cameraTKList, pCamera);
}
