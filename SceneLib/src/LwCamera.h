// Cameras: a view hung on a frame (projection, view window and offset, clip
// and fog planes, rasters) whose view matrix, frustum corners, planes and box
// are recomputed whenever its frame's hierarchy is synchronised. Begin and
// end update bracket rendering through callbacks the world plug-in replaces.
#pragma once

#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwBBox.h"
#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwPlugin.h"

struct LwRaster;
struct LwStream;
struct LpClump;

enum LwCameraProjection : LwInt32 {
    lwNACAMERAPROJECTION = 0,
    lwPERSPECTIVE = 1,
    lwPARALLEL = 2,
};

constexpr LwUInt8 lwCAMERA = 4;
constexpr LwUInt32 lwID_CAMERA = 5;

struct LwCamera;
typedef LwCamera *(*LwCameraBeginUpdateFunc)(LwCamera *pCamera);
typedef LwCamera *(*LwCameraEndUpdateFunc)(LwCamera *pCamera);

struct LwFrustumPlane {
    LwV3d normal;
    float distance;
    LwUInt8 cornerSelectX;  // 1 when that component of the normal is 0 or more
    LwUInt8 cornerSelectY;
    LwUInt8 cornerSelectZ;
    LwUInt8 pad;
};

struct LwCamera {
    LwObjectHasFrame object;  // objectType 4, sync CameraSync
    LwInt32 projection;
    LwCameraBeginUpdateFunc beginUpdateHook;
    LwCameraEndUpdateFunc endUpdateHook;
    LwMatrixTag worldToViewMatrix;
    LwRaster *colourRaster;
    LwRaster *depthRaster;
    LwV2d windowExtent;  // half-width and half-height of the view window at distance 1
    LwV2d inverseWindowExtent;
    LwV2d windowOffset;
    float nearClip;
    float farClip;
    float fogDistance;
    float depthScale;  // depth to the device's Z range
    float depthShift;
    LwFrustumPlane clipPlanes[6];  // far, near, -right, +up, +right, -up; normals point out
    LwBBox frustumBox;
    LwV3d cornerPoints[8];  // near 0-3, far 4-7: (+R,+U), (-R,+U), (-R,-U), (+R,-U)
    // plug-in extension data follows (cameraTKList)
};

// The camera chunk's struct payload (32 bytes).
struct LwCameraChunkInfo {
    LwV2d viewWindow;
    LwV2d viewOffset;
    float nearPlane;
    float farPlane;
    float fogPlane;
    LwInt32 projection;
};
static_assert(sizeof(LwCameraChunkInfo) == 32, "the camera struct payload is 32 bytes");

extern LwPluginRegistry cameraTKList;
extern LwInt32 cameraModule;
extern LwInt32 _lwCameraFreeListBlockSize;

LwCamera *LwCameraCreate();
LwBool LwCameraDestroy(LwCamera *pCamera);
LwCamera *LwCameraClone(LwCamera *pCamera);
LwCamera *LwCameraSetFrame(LwCamera *pCamera, LwFrame *pFrame);
LwFrame *LwCameraGetFrame(const LwCamera *pCamera);
LwCamera *LwCameraSetViewWindow(LwCamera *pCamera, const LwV2d *pWindow);
const LwV2d *LwCameraGetViewWindow(const LwCamera *pCamera);
LwCamera *LwCameraSetViewOffset(LwCamera *pCamera, const LwV2d *pOffset);
const LwV2d *LwCameraGetViewOffset(const LwCamera *pCamera);
LwCamera *LwCameraSetNearClipPlane(LwCamera *pCamera, float fNear);
LwCamera *LwCameraSetFarClipPlane(LwCamera *pCamera, float fFar);
float LwCameraGetNearClipPlane(const LwCamera *pCamera);
float LwCameraGetFarClipPlane(const LwCamera *pCamera);
LwCamera *LwCameraSetFogDistance(LwCamera *pCamera, float fDistance);  // does not dirty the frame
float LwCameraGetFogDistance(const LwCamera *pCamera);
LwCamera *LwCameraSetProjection(LwCamera *pCamera, LwInt32 iProjection);  // 1 or 2; null otherwise
LwInt32 LwCameraGetProjection(const LwCamera *pCamera);
LwCamera *LwCameraSetRaster(LwCamera *pCamera, LwRaster *pRaster);
LwCamera *LwCameraSetZRaster(LwCamera *pCamera, LwRaster *pRaster);
LwRaster *LwCameraGetRaster(const LwCamera *pCamera);
LwRaster *LwCameraGetZRaster(const LwCamera *pCamera);
LwMatrixTag *LwCameraGetViewMatrix(LwCamera *pCamera);
LwCamera *LwCameraGetCurrentCamera();
LpClump *LwCameraGetClump(const LwCamera *pCamera);  // null until the clump extension is registered
LwCamera *LwCameraBeginUpdate(LwCamera *pCamera);
LwCamera *LwCameraEndUpdate(LwCamera *pCamera);
LwCamera *LwCameraClear(LwCamera *pCamera, LwRGBA *pColour, LwInt32 iClearMode);
LwCamera *LwCameraShowRaster(LwCamera *pCamera, void *pDeviceWindow, LwUInt32 uFlags);

LwUInt32 LwCameraStreamGetSize(const LwCamera *pCamera);
const LwCamera *LwCameraStreamWrite(const LwCamera *pCamera, LwStream *pStream);
LwCamera *LwCameraStreamRead(LwStream *pStream);  // after the type-5 header
LwCameraChunkInfo *LwCameraChunkInfoRead(LwStream *pStream, LwCameraChunkInfo *pInfo, LwInt32 *piBytesRead);

LwInt32 LwCameraRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                               LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LwCameraRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                     LwPluginDataChunkWriteCallBack fpWrite,
                                     LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LwCameraSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LwCameraGetPluginOffset(LwUInt32 uPluginID);
LwBool LwCameraValidatePlugins(const LwCamera *pCamera);
void LwCameraSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

// The defaults the hooks and the sync start with.
LwCamera *CameraBeginUpdate(LwCamera *pCamera);
LwCamera *CameraEndUpdate(LwCamera *pCamera);
LwObjectHasFrame *CameraSync(LwObjectHasFrame *pObject);
void CameraUpdateZShiftScale(LwCamera *pCamera);

void *_lwCameraOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lwCameraClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
