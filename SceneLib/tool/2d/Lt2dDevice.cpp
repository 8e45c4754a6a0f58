// The toolkit's start and end, the 2D device and the CTM stack with its
// caches. D = top x metric x S is cached under deviceValid and the squared
// tolerance under toleranceValid; R = D x the camera frame's LTM is rebuilt on
// every _lt2dCTMGet because the camera may move between draws.

#include "SceneLib/tool/2d/Lt2dDevice.h"

#include <cstring>
#include <initializer_list>

#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dFont.h"
#include "SceneLib/tool/2d/Lt2dObject.h"
#include "SceneLib/tool/2d/Lt2dPath.h"

Lt2dGlobals lt2dGlobals;
// While this is set, _lt2dCTMGet returns a copy of it in place of the device product.
LwMatrixTag *Lt2d3dMatrix = nullptr;
Lt2dIm3DTransformFn _lt2dIm3DTransform = LwIm3DTransform;

LwFreeList _lt2dObjectFreeList;
LwInt32 _lt2dObjectFreeListBlockSize = 32;
void Lt2dObjectSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lt2dObjectFreeListBlockSize = iEntriesPerBlock; }

namespace {

Lt2dGlobals &G2d() { return lt2dGlobals; }

// The tolerance is measured through D's inverse, so a change of the top or metric matrix makes
// both caches stale.
void DeviceClearCaches() { G2d().deviceValid = G2d().toleranceValid = 0; }

// The camera's fields are read directly in the checks and the matrices
// below: they run for every object drawn.

// The effective depth d of the device scaling.
[[gnu::always_inline]] inline LwReal DeviceDeviceDepth() {
    // In a parallel projection distance does not change size, so the layer depth drops out.
    return G2d().camera->projection == lwPARALLEL ? 1.0f : G2d().layerDepth;
}

const LwMatrixGlobals *DeviceMatrixGlobals() {
    return static_cast<const LwMatrixGlobals *>(_lwEngineGlobals(matrixModule));
}

// S for the current camera, view and layer depth.
_lt2dScaling DeviceScaling() {
    // Scales by the shorter view side, mirrors x and moves the origin to a corner of the view. For
    // a 2 by 1 view at depth 1 the scale is (-1, 1) and the offset (1, -0.5), so user point (0, 0)
    // lands on (1, -0.5) and (2, 1) on (-1, 0.5).
    const Lt2dGlobals &g = G2d();
    const LwReal m = g.viewWidth < g.viewHeight ? g.viewWidth : g.viewHeight, depth = DeviceDeviceDepth();
    const LwReal sx = -m * depth, sy = m * depth;
    const LwF32x4 axes = {sx, sy, 1, 1}, corner = {depth * g.viewWidth / 2, -(depth * g.viewHeight / 2), 0, 0};
    return {axes, axes, corner};
}

// D and its inverse when the flag says they are stale.
void DeviceBringDeviceUpToDate(const LwMatrixGlobals *pMatrix) {
    Lt2dGlobals &g = G2d();
    if (g.deviceValid)
        return;
    LwMatrix *d = &g.deviceMatrix;
    // top x metric, read straight from the operand the product would copy
    // whole when the other is a flagged identity.
    const LwMatrix *pTop = g.ctmStack[g.ctmTop], *src = d;
    // The shortcut needs both the matrix's identity flag and the engine's matching optimization
    // bit. With either missing, the full product is formed in d, and src keeps pointing there.
    if (pTop->flags & pMatrix->m_uOptimizations & lwMATRIXINTERNALIDENTITY)
        src = &g.metricMatrix;
    else if (g.metricMatrix.flags & pMatrix->m_uOptimizations & lwMATRIXINTERNALIDENTITY)
        src = pTop;
    else
        _lwMatrixMultiplyWith(pMatrix, d, pTop, &g.metricMatrix);
    _lt2dStoreRows(d, _lt2dScaledRows(_lt2dRowsOf(src), DeviceScaling()));
    // The inverse is only marked stale here and is computed when DeviceInverse is next asked for
    // it.
    g.deviceInverseValid = 0;
    g.deviceValid = 1;
}

// D's inverse, brought up to date with D.
const LwMatrix *DeviceInverse() {
    Lt2dGlobals &g = G2d();
    // Called for its effect on D, not for its result. With Lt2d3dMatrix unset it rebuilds a stale
    // D, or, without a ready device, makes D and its inverse identities.
    _lt2dCTMGet();
    if (!g.deviceInverseValid) {
        LwMatrixInvert(&g.deviceInverse, &g.deviceMatrix);
        g.deviceInverseValid = 1;
    }
    return &g.deviceInverse;
}

LwMatrix *DeviceTopMatrix() { return G2d().ctmStack[G2d().ctmTop]; }

// One slot up, its matrix left as it was; 0 when full or the slot's matrix cannot be made.
LwBool DevicePushSlot() {
    Lt2dGlobals &g = G2d();
    // The last usable index is lt2dCTMSTACKSIZE - 1, so a push is possible only from the one below
    // it or lower.
    if (g.ctmTop > lt2dCTMSTACKSIZE - 2)
        return 0;
    LwMatrix *&slot = g.ctmStack[g.ctmTop + 1];
    // Matrices are made the first time a level is reached and kept in their slot for later pushes;
    // _lt2dGstateClose destroys them.
    if (!slot && !(slot = LwMatrixCreate()))
        return 0;
    ++g.ctmTop;
    return 1;
}

// One slot up, a copy of the current top.
LwBool DevicePushCopy() {
    if (!DevicePushSlot())
        return 0;
    LwMatrixCopy(G2d().ctmStack[G2d().ctmTop], G2d().ctmStack[G2d().ctmTop - 1]);
    return 1;
}

// The flags must agree with the values written, because DeviceBringDeviceUpToDate skips a product
// on the strength of the identity flag alone.
void DeviceSetIdentity(LwMatrix *m) {
    std::memset(m, 0, sizeof *m);
    m->right.x = m->up.y = m->at.z = 1.0f;
    m->flags = lwMATRIXINTERNALIDENTITY | lwMATRIXTYPEORTHONORMAL;
}

}  // namespace

// Drawing code divides by the raster sizes, so they must be above zero as well as the camera being
// set.
bool _lt2dDeviceReady() {
    const Lt2dGlobals &g = G2d();
    return g.camera && g.camera->colourRaster && g.rasterWidth > 0 && g.rasterHeight > 0;
}

// ---- Module --------------------------------------------------------------------------

LwBool Lt2dOpen(LwCamera *pCamera) {
    Lt2dGlobals &g = G2d();
    g.pipelineFlags = 0;
    _lt2dTriangulateOpen();
    _lt2dPathOpen();
    _lt2dBrushOpen();
    _lt2dFontOpen();
    _lt2dObjectOpen();
    // Has to come before the camera is set, since it clears the camera and resets the metric.
    _lt2dGstateOpen();
    // The result is that of setting the camera: 0 for a null camera or one without a raster,
    // although the modules above are open by then. A camera can still be set later.
    return Lt2dDeviceSetCamera(pCamera);
}

// Closes in the reverse order of Lt2dOpen.
void Lt2dClose() {
    _lt2dGstateClose();
    _lt2dObjectClose();
    _lt2dFontClose();
    _lt2dBrushClose();
    _lt2dPathClose();
    _lt2dTriangulateClose();
    G2d().camera = nullptr;
}

LwBool _lt2dGstateOpen() {
    Lt2dGlobals &g = G2d();
    g.ctmTop = 0;
    // Empty slots tell DevicePushSlot to make a matrix; only the bottom one is made up front.
    for (LwMatrix *&slot : g.ctmStack)
        slot = nullptr;
    g.ctmStack[0] = LwMatrixCreate();
    if (g.ctmStack[0])
        DeviceSetIdentity(g.ctmStack[0]);
    g.toleranceValid = 0;
    g.maxFlattenDepth = 7;
    g.layerDepth = 1.0f;
    g.flatness = 0.5f;
    g.deviceValid = 0;
    DeviceSetIdentity(&g.metricMatrix);
    // Index i refers to vertex i. The entries are 16-bit, which limits lt2dSCRATCHVERTICES to
    // 65536.
    for (LwInt32 i = 0; i < lt2dSCRATCHVERTICES; ++i)
        g.identityIndices[i] = LwUInt16(i);
    g.camera = nullptr;
    g.metric[0] = g.metric[1] = 0;
    g.metric[2] = g.metric[3] = 1;
    g.fillIndices = nullptr;
    g.fillIndexCapacity = 0;
    g.triangulationOutput = {nullptr, 0, 0};
    Lt2d3dMatrix = nullptr;
    return 1;
}

void _lt2dGstateClose() {
    Lt2dGlobals &g = G2d();
    for (LwMatrix *&slot : g.ctmStack) {
        if (slot)
            LwMatrixDestroy(slot);
        slot = nullptr;
    }
    g.ctmTop = 0;
    LwFree(g.fillIndices);
    g.fillIndices = nullptr;
    g.fillIndexCapacity = 0;
}

// ---- Device ----------------------------------------------------------------------------

LwBool Lt2dDeviceSetCamera(LwCamera *pCamera) {
    Lt2dGlobals &g = G2d();
    g.camera = pCamera;
    // Zeroed before the early returns, so a missing camera or raster leaves _lt2dDeviceReady false
    // instead of keeping the old sizes.
    g.rasterWidth = g.rasterHeight = 0;
    if (!pCamera)
        return 0;
    LwRaster *pRaster = LwCameraGetRaster(pCamera);
    if (!pRaster)
        return 0;
    g.rasterWidth = LwReal(LwRasterGetWidth(pRaster));
    g.rasterHeight = LwReal(LwRasterGetHeight(pRaster));
    const LwV2d *pWindow = LwCameraGetViewWindow(pCamera);
    // The view window holds half extents, hence the doubling.
    g.viewWidth = 2 * pWindow->x;
    g.viewHeight = 2 * pWindow->y;
    g.deviceValid = 0;
    g.metric[0] = g.metric[1] = 0;
    // The shorter side counts as 1 and the longer one as the ratio: a 4 by 2 view gives a metric
    // of 2 by 1.
    if (g.viewWidth > g.viewHeight) {
        g.metric[2] = g.viewWidth / g.viewHeight;
        g.metric[3] = 1;
    } else {
        g.metric[2] = 1;
        g.metric[3] = g.viewHeight / g.viewWidth;
    }
    return 1;
}

LwCamera *Lt2dDeviceGetCamera() { return G2d().camera; }

LwBool Lt2dDeviceSetMetric(LwReal x, LwReal y, LwReal w, LwReal h) {
    Lt2dGlobals &g = G2d();
    // The old metric is removed first, so that the steps measured below do not include it.
    DeviceSetIdentity(&g.metricMatrix);
    // Measured with an identity top; a full stack is borrowed and given back
    // rather than popping a level the caller pushed.
    const bool bPushed = Lt2dCTMPush();
    LwMatrix saved;
    if (!bPushed)
        LwMatrixCopy(&saved, DeviceTopMatrix());
    DeviceSetIdentity(DeviceTopMatrix());
    // The matrices were written directly, so D has to be marked stale before the steps are
    // measured.
    DeviceClearCaches();
    LwV2d xs, ys, o;
    // Without a ready device the metric matrix stays the identity, but the four numbers are still
    // recorded below.
    if (Lt2dDeviceGetStep(&xs, &ys, &o)) {
        // Step length times pixel count is the raster's full width in user units; dividing by w
        // makes w units span it. For a 4 by 2 view on a 400 by 200 raster the x step is 0.005, so
        // w = 400 gives a scale of 0.005 and one unit per pixel.
        const LwReal sx = _lwSqrt(xs.x * xs.x + xs.y * xs.y) * g.rasterWidth / w;
        const LwReal sy = _lwSqrt(ys.x * ys.x + ys.y * ys.y) * g.rasterHeight / h;
        const LwV3d origin = {o.x, o.y, 0}, scale = {sx, sy, 1}, shift = {-x, -y, 0};
        // Each call goes in front of the ones before it, so a point is first shifted by (-x, -y),
        // then scaled, then moved to the origin. That puts the metric's (x, y) on the device
        // origin.
        LwMatrixTranslate(&g.metricMatrix, &origin, lwCOMBINEPRECONCAT);
        LwMatrixScale(&g.metricMatrix, &scale, lwCOMBINEPRECONCAT);
        LwMatrixTranslate(&g.metricMatrix, &shift, lwCOMBINEPRECONCAT);
    }
    g.metric[0] = x;
    g.metric[1] = y;
    g.metric[2] = w;
    g.metric[3] = h;
    if (bPushed)
        Lt2dCTMPop();
    else
        LwMatrixCopy(DeviceTopMatrix(), &saved);
    // Needed again because D was cached with the temporary identity top and the old metric matrix.
    DeviceClearCaches();
    return 1;
}

LwBool Lt2dDeviceGetMetric(LwReal *pX, LwReal *pY, LwReal *pW, LwReal *pH) {
    *pX = G2d().metric[0];
    *pY = G2d().metric[1];
    *pW = G2d().metric[2];
    *pH = G2d().metric[3];
    return 1;
}

LwBool Lt2dDeviceSetLayerDepth(LwReal fDepth) {
    // Written as a negated comparison so that NaN is refused along with zero and negative depths.
    if (!(fDepth > 0))
        return 0;
    G2d().layerDepth = fDepth;
    G2d().deviceValid = 0;
    return 1;
}

LwBool Lt2dDeviceSetFlat(LwReal fFlatness) {
    if (!(fFlatness > 0))
        return 0;
    G2d().flatness = fFlatness;
    // Flatness enters only the tolerance, so D stays valid.
    G2d().toleranceValid = 0;
    return 1;
}

LwBool Lt2dSetPipelineFlags(LwInt32 iFlags) {
    G2d().pipelineFlags = iFlags;
    return 1;
}

// Gives the user-space move for one pixel in x and in y, and the user position of the device
// origin. All three are zero when there is no ready device.
LwBool Lt2dDeviceGetStep(LwV2d *pXStep, LwV2d *pYStep, LwV2d *pOrigin) {
    Lt2dGlobals &g = G2d();
    *pXStep = *pYStep = *pOrigin = {0, 0};
    if (!_lt2dDeviceReady())
        return 0;
    const LwReal pw = g.viewWidth / g.rasterWidth, ph = g.viewHeight / g.rasterHeight, d = DeviceDeviceDepth();
    DeviceInverse();
    // x is negative because the device scaling mirrors it. The two steps are directions and go
    // through without translation, while the origin is a point and needs it.
    const LwV3d xv = {-pw * d, 0, 0}, yv = {0, ph * d, 0}, ov = {d * g.viewWidth / 2, -d * g.viewHeight / 2, 0};
    LwV3d out;
    LwV3dTransformVector(&out, &xv, &g.deviceInverse);
    *pXStep = {out.x, out.y};
    LwV3dTransformVector(&out, &yv, &g.deviceInverse);
    *pYStep = {out.x, out.y};
    LwV3dTransformPoint(&out, &ov, &g.deviceInverse);
    *pOrigin = {out.x, out.y};
    return 1;
}

LwBool Lt2dDeviceGetClippath(Lt2dPath *pPath) {
    Lt2dGlobals &g = G2d();
    // Emptied before the device check, so on failure the caller gets an empty path and not its old
    // contents.
    Lt2dPathEmpty(pPath);
    if (!_lt2dDeviceReady())
        return 0;
    DeviceInverse();
    const LwReal d = DeviceDeviceDepth(), hw = d * g.viewWidth / 2, hh = d * g.viewHeight / 2;
    // The view rectangle at the drawing depth, taken back to user space. Three lines are added
    // below, and closing the path supplies the fourth side.
    const LwV3d corners[4] = {{-hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}};
    LwV3d user[4];
    LwV3dTransformPoints(user, corners, 4, &g.deviceInverse);
    Lt2dPathMoveto(pPath, user[0].x, user[0].y);
    for (int i = 1; i < 4; ++i)
        Lt2dPathLineto(pPath, user[i].x, user[i].y);
    Lt2dPathClose(pPath);
    return 1;
}

LwBool Lt2dVisible(LwReal x, LwReal y, LwReal w, LwReal h) {
    Lt2dGlobals &g = G2d();
    if (!_lt2dDeviceReady())
        return 0;
    const LwV3d corners[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
    LwV3d out[4];
    LwV3dTransformPoints(out, corners, 4, _lt2dCTMGet());
    const LwReal d = DeviceDeviceDepth(), hw = d * g.viewWidth / 2, hh = d * g.viewHeight / 2;
    // Each corner gets a bit for every view side it lies beyond, and the AND keeps the sides
    // shared by all four. If all four are past the right edge, code 2 remains and the box is
    // hidden. Corners beyond different sides leave 0, so a box reported visible may still miss the
    // view.
    LwInt32 iCode = 15;
    for (const LwV3d &p : out)
        iCode &= (p.x < -hw ? 1 : 0) | (p.x > hw ? 2 : 0) | (p.y < -hh ? 4 : 0) | (p.y > hh ? 8 : 0);
    return iCode == 0;
}

LwReal _lt2dGetTolerance() {
    Lt2dGlobals &g = G2d();
    if (g.toleranceValid)
        return g.tolerance;
    DeviceInverse();
    // Without a device a user unit counts as a pixel.
    const LwReal pixel = _lt2dDeviceReady() ? g.viewWidth / g.rasterWidth : 1.0f;
    // The allowed error is a fraction of a pixel, carried into user space and kept squared. For a
    // 4 by 2 view 400 pixels wide, at depth 1, flatness 0.5 and identity matrices, 0.005 becomes
    // 0.0025, and 0.00000625 is cached.
    const LwV3d v = {pixel * g.layerDepth * g.flatness, 0, 0};
    LwV3d out;
    LwV3dTransformVector(&out, &v, &g.deviceInverse);
    g.tolerance = out.x * out.x + out.y * out.y + out.z * out.z;
    g.toleranceValid = 1;
    return g.tolerance;
}

// ---- Transform stack ---------------------------------------------------------------------

LwBool Lt2dCTMPush() { return DevicePushCopy(); }

LwBool Lt2dCTMPop() { return _lt2dCTMLeave(); }

LwBool Lt2dCTMSetIdentity() {
    DeviceSetIdentity(DeviceTopMatrix());
    DeviceClearCaches();
    return 1;
}

// The move is put in front of the current top, so it is measured in the current user units: after
// a scale of 2, moving by 1 shifts things by 2.
LwBool Lt2dCTMTranslate(LwReal tx, LwReal ty) {
    const LwV3d v = {tx, ty, 0};
    LwMatrixTranslate(DeviceTopMatrix(), &v, lwCOMBINEPRECONCAT);
    DeviceClearCaches();
    return 1;
}

LwBool Lt2dCTMScale(LwReal sx, LwReal sy) {
    const LwV3d v = {sx, sy, 1};
    LwMatrixScale(DeviceTopMatrix(), &v, lwCOMBINEPRECONCAT);
    DeviceClearCaches();
    return 1;
}

LwBool Lt2dCTMRotate(LwReal fDegrees) {
    const LwV3d axis = {0, 0, 1};
    LwMatrixRotate(DeviceTopMatrix(), &axis, fDegrees, lwCOMBINEPRECONCAT);
    DeviceClearCaches();
    return 1;
}

// Copies the whole product including device and camera, unlike _lt2dCTMGetDirect, which gives the
// stack's top alone.
LwMatrix *Lt2dCTMRead(LwMatrix *pMatrix) {
    LwMatrixCopy(pMatrix, _lt2dCTMGet());
    return pMatrix;
}

LwBool _lt2dCTMPush(const LwMatrix *pMatrix) {
    // Cleared before the push is tried, so a failed push costs at most a rebuild.
    DeviceClearCaches();
    if (!pMatrix)
        return DevicePushCopy();
    if (!DevicePushSlot())
        return 0;
    // The push has already raised ctmTop, so the parent is one below it.
    _lwMatrixMultiplyWith(DeviceMatrixGlobals(), DeviceTopMatrix(), pMatrix, G2d().ctmStack[G2d().ctmTop - 1]);
    return 1;
}

// Pushes the matrix as it is, without combining it with the parent; the caller supplies one that
// already includes it.
LwBool _lt2dCTMSet(const LwMatrix *pMatrix) {
    DeviceClearCaches();
    if (!DevicePushSlot())
        return 0;
    LwMatrixCopy(DeviceTopMatrix(), pMatrix);
    return 1;
}

LwMatrix *_lt2dCTMGetDirect() { return DeviceTopMatrix(); }

// The result lives in one shared matrix that the next call overwrites, so a caller that needs it
// longer must copy it.
LwMatrix *_lt2dCTMGet() {
    Lt2dGlobals &g = G2d();
    if (Lt2d3dMatrix) {
        LwMatrixCopy(&g.ctmResult, Lt2d3dMatrix);
        return &g.ctmResult;
    }
    if (!_lt2dDeviceReady()) {
        DeviceSetIdentity(&g.deviceMatrix);
        DeviceSetIdentity(&g.deviceInverse);
        DeviceSetIdentity(&g.ctmResult);
        // D stays stale so that it is rebuilt once a device is ready, while the inverse is marked
        // valid because the identity just stored is its own inverse.
        g.deviceValid = 0;
        g.deviceInverseValid = 1;
        return &g.ctmResult;
    }
    const LwMatrixGlobals *pMatrix = DeviceMatrixGlobals();
    DeviceBringDeviceUpToDate(pMatrix);
    auto *pFrame = static_cast<LwFrame *>(g.camera->object.object.parent);
    if (pFrame)
        _lwMatrixMultiplyWith(pMatrix, &g.ctmResult, &g.deviceMatrix, LwFrameGetLTM(pFrame));
    else
        LwMatrixCopy(&g.ctmResult, &g.deviceMatrix);
    return &g.ctmResult;
}

bool _lt2dLeafEntryBegin(_lt2dLeafEntry *pEntry) {
    Lt2dGlobals &g = G2d();
    const LwMatrixGlobals *pMatrix = DeviceMatrixGlobals();
    const LwInt32 iTop = g.ctmTop;
    // Anything unusual sends the caller to the ordinary push: a 3D override, a full stack, a slot
    // above that has no matrix yet, no ready device, or a replaced matrix multiply. No field of
    // the entry is written before the tests have passed.
    if (Lt2d3dMatrix || iTop > lt2dCTMSTACKSIZE - 2 || !g.ctmStack[iTop + 1] || !g.ctmStack[iTop] ||
        !_lt2dDeviceReady() || pMatrix->m_pMultiply != _lwMatrixDefaultMultiply)
        return false;
    auto *pCameraFrame = static_cast<LwFrame *>(g.camera->object.object.parent);
    if (!pCameraFrame)
        return false;
    // This is zero when the engine's identity optimization is off, and then neither matrix counts
    // as an identity below.
    const LwUInt32 uIdentity = pMatrix->m_uOptimizations & lwMATRIXINTERNALIDENTITY;
    _lt2dLeafEntry &e = *pEntry;
    e.parent = _lt2dRowsOf(g.ctmStack[iTop]);
    e.parentValues = _lt2dRowValues(e.parent);
    e.metric = _lt2dRowsOf(&g.metricMatrix);
    e.metricValues = _lt2dRowValues(e.metric);
    e.scaling = DeviceScaling();
    // The slot above the top is only noted here; ctmTop is not raised.
    e.slot = g.ctmStack[iTop + 1];
    e.cameraFrame = pCameraFrame;
    e.identity = uIdentity;
    e.top = iTop;
    e.parentFlags = g.ctmStack[iTop]->flags;
    e.metricFlags = g.metricMatrix.flags;
    e.parentIdentity = (e.parentFlags & uIdentity) != 0;
    e.metricIdentity = (e.metricFlags & uIdentity) != 0;
    return true;
}

LwMatrix *_lt2dCTMEnterResult(const LwMatrix *pMTM, LwMatrix *pLTM, bool bRecompute) {
    _lt2dLeafEntry entry;
    if (_lt2dLeafEntryBegin(&entry)) {
        _lt2dLeafEnter(entry, pMTM, pLTM, bRecompute);
        return &G2d().ctmResult;
    }
    // On the ordinary path a recompute pushes pMTM times the parent and saves that product in
    // pLTM; otherwise the stored pLTM is pushed whole. Null means the push failed and no level was
    // added.
    if (bRecompute) {
        if (!_lt2dCTMPush(pMTM))
            return nullptr;
        LwMatrixCopy(pLTM, _lt2dCTMGetDirect());
    } else if (!_lt2dCTMSet(pLTM)) {
        return nullptr;
    }
    return _lt2dCTMGet();
}

LwMatrix *_lt2dCTMGetInverse() {
    DeviceInverse();
    return &G2d().deviceInverse;
}

LwBool _lt2dCTMGetWinding() {
    const LwMatrix *r = _lt2dCTMGet();
    // The sign of the 2 by 2 determinant shows whether the transform mirrors. The device scaling
    // negates x, so with identity top and metric and no camera frame the determinant is negative
    // and the result is 1.
    return r->right.x * r->up.y - r->right.y * r->up.x < 0;
}

LwV2d *LwV2dInvertTransform(LwV2d *pOut, const LwV2d *pIn) {
    LwMatrix inverse;
    // Inverts the stack's top alone, so the point goes back through the user transforms but not
    // through device or camera. The input is read before the output is written, so pOut may equal
    // pIn.
    LwMatrixInvert(&inverse, DeviceTopMatrix());
    const LwV3d p = {pIn->x, pIn->y, 0};
    LwV3d out;
    LwV3dTransformPoint(&out, &p, &inverse);
    *pOut = {out.x, out.y};
    return pOut;
}
