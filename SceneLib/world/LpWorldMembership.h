// World membership: the world-object extension's callbacks on cameras,
// atomics, clumps and lights, adding and removing them, the ties of atomics
// and local lights to the sectors they reach, the walks over both, and the
// frustum queries of cameras in a world. Objects join through these calls
// only; the world's own records (LpWorld.h) never point at a member directly
// except through its clump and light lists.
#pragma once

#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpWorld.h"

enum LwFrustumTestResult : LwInt32 {
    SphereOutside = 0,
    SphereBoundary = 1,
    SphereInside = 2,
};

constexpr LwInt32 lpWORLDERRORCLUMPNOTINWORLD = 4;  // LpWorldRemoveClump of a clump in no world
constexpr LwUInt32 lpWORLDTIEHINT = 0x30507;
constexpr LwInt32 lpFRUSTUMSECTORGROWTH = 50;  // entries added whenever a camera's frustum array is full

// The extension blocks; valid once the world plug-in is attached.
inline LpCameraWorldExt *_lpCameraWorldExt(const LwCamera *pCamera) {
    return reinterpret_cast<LpCameraWorldExt *>(reinterpret_cast<LwUInt8 *>(const_cast<LwCamera *>(pCamera)) +
                                                cameraExtOffset);
}
inline LpAtomicWorldExt *_lpAtomicWorldExt(const LpAtomic *pAtomic) {
    return reinterpret_cast<LpAtomicWorldExt *>(reinterpret_cast<LwUInt8 *>(const_cast<LpAtomic *>(pAtomic)) +
                                                atomicExtOffset);
}
inline LpClumpWorldExt *_lpClumpWorldExt(const LpClump *pClump) {
    return reinterpret_cast<LpClumpWorldExt *>(reinterpret_cast<LwUInt8 *>(const_cast<LpClump *>(pClump)) +
                                               clumpExtOffset);
}
inline LpLightWorldExt *_lpLightWorldExt(const LpLight *pLight) {
    return reinterpret_cast<LpLightWorldExt *>(reinterpret_cast<LwUInt8 *>(const_cast<LpLight *>(pLight)) +
                                               lightExtOffset);
}

// The component of v along a plane sector's axis (its byte offset 0, 4 or 8).
inline LwReal _lpAxisOf(const LwV3d &v, LwInt32 iAxis) { return (&v.x)[iAxis >> 2]; }

// ---- Membership ---------------------------------------------------------------------------

LpWorld *LpWorldAddCamera(LpWorld *pWorld, LwCamera *pCamera);
LpWorld *LpWorldRemoveCamera(LpWorld *pWorld, LwCamera *pCamera);  // null when the camera is in no world
LpWorld *LwCameraGetWorld(const LwCamera *pCamera);
LpWorld *LpWorldAddAtomic(LpWorld *pWorld, LpAtomic *pAtomic);  // ties follow at the next synchronisation
LpWorld *LpWorldRemoveAtomic(LpWorld *pWorld, LpAtomic *pAtomic);
LpWorld *LpAtomicGetWorld(const LpAtomic *pAtomic);
LpWorld *LpWorldAddClump(LpWorld *pWorld, LpClump *pClump);       // with its atomics, lights and cameras
LpWorld *LpWorldRemoveClump(LpWorld *pWorld, LpClump *pClump);    // null and world error 4 when in no world
LpWorld *LpClumpGetWorld(const LpClump *pClump);
LpWorld *LpWorldAddLight(LpWorld *pWorld, LpLight *pLight);
LpWorld *LpWorldRemoveLight(LpWorld *pWorld, LpLight *pLight);  // the light is in a world
LpWorld *LpLightGetWorld(const LpLight *pLight);

// ---- Ties and walks -----------------------------------------------------------------------

// _lpTieDestroy, _lpLightTieDestroy, LightDestroyTies and WorldRemoveLight sit
// in LpWorld.h: releasing a world's sectors and lights uses them too.
void LpTieSetFreeListCreateParams(LwInt32 iEntriesPerBlock);       // at the next module open
void LpLightTieSetFreeListCreateParams(LwInt32 iEntriesPerBlock);  // at the next module open

// Calls visit(tie) for each tie of a sector list (atomicTies with LpTie,
// lightTies with LpLightTie) until it answers false. A blank tie after the
// current one keeps the walk's place, so visit may destroy the current tie or
// others; every walk skips ties without object, so nested walks skip it too.
inline LwBool _lpTieHasObject(const LpTie *pTie) { return pTie->atomic != nullptr; }
inline LwBool _lpTieHasObject(const LpLightTie *pTie) { return pTie->light != nullptr; }
template <typename Tie, typename Visit>
bool _lpForAllSectorTies(LwLLLink *pHead, Visit visit) {
    Tie place{};
    for (LwLLLink *pLink = pHead->m_pNext; pLink != pHead;) {
        Tie *pTie = LW_LINK_OWNER(pLink, Tie, sectorLink);
        if (!_lpTieHasObject(pTie)) {
            pLink = pLink->m_pNext;
            continue;
        }
        _lwLinkListAddAfter(&place.sectorLink, pLink);
        const bool bGoOn = visit(pTie);
        pLink = place.sectorLink.m_pNext;
        _lwLinkListRemove(&place.sectorLink);
        if (!bGoOn) {
            return false;
        }
    }
    return true;
}

// The walks over a sector's ties may remove the current tie or object from their callback.
LpAtomic *LpAtomicForAllWorldSectors(LpAtomic *pAtomic, LpWorldSectorCallBack fpCallBack, void *pData);
LpLight *LpLightForAllWorldSectors(LpLight *pLight, LpWorldSectorCallBack fpCallBack, void *pData);
LpWorldSector *LpWorldSectorForAllAtomics(LpWorldSector *pSector, LpAtomicCallBack fpCallBack, void *pData);
LpWorldSector *LpWorldSectorForAllCollisionAtomics(LpWorldSector *pSector, LpAtomicCallBack fpCallBack,
                                                   void *pData);
LpWorldSector *LpWorldSectorForAllLights(LpWorldSector *pSector, LpLightCallBack fpCallBack, void *pData);

// ---- Frustum ------------------------------------------------------------------------------

LwCamera *LwCameraForAllSectorsInFrustum(LwCamera *pCamera, LpWorldSectorCallBack fpCallBack, void *pData);
LwCamera *LwCameraForAllAtomicsInFrustum(LwCamera *pCamera, LpAtomicCallBack fpCallBack, void *pData);
LwCamera *LwCameraForAllClumpsInFrustum(LwCamera *pCamera, void *pData);  // each clump's own callBack
void _lwCameraAssertWorld();

// SphereOutside as soon as one plane has the centre beyond the radius;
// SphereBoundary when some plane cuts the sphere; else SphereInside. Inline:
// the game tests every scene node it extracts.
inline LwInt32 LwCameraFrustumTestSphere(const LwCamera *pCamera, const LwSphere *pSphere) {
    const LwV3d &c = pSphere->center;
    const float r = pSphere->radius;
    LwInt32 iResult = SphereInside;
    for (const LwFrustumPlane &plane : pCamera->clipPlanes) {
        const float d = plane.normal.x * c.x + plane.normal.y * c.y + plane.normal.z * c.z - plane.distance;
        if (d > r) {
            return SphereOutside;
        }
        if (d > -r) {
            iResult = SphereBoundary;
        }
    }
    return iResult;
}

// ---- Callbacks ----------------------------------------------------------------------------

void *WorldInitCameraExt(void *pCamera, LwInt32 iOffset, LwInt32 iSize);
void *WorldDeInitCameraExt(void *pCamera, LwInt32 iOffset, LwInt32 iSize);
void *WorldCopyCameraExt(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32 iSize);
void *WorldInitAtomicExt(void *pAtomic, LwInt32 iOffset, LwInt32 iSize);
void *WorldDeInitAtomicExt(void *pAtomic, LwInt32 iOffset, LwInt32 iSize);
void *WorldCopyAtomicExt(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32 iSize);
void *WorldInitClumpExt(void *pClump, LwInt32 iOffset, LwInt32 iSize);
void *WorldDeInitClumpExt(void *pClump, LwInt32 iOffset, LwInt32 iSize);
void *WorldCopyClumpExt(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32 iSize);
void *WorldInitLightExt(void *pLight, LwInt32 iOffset, LwInt32 iSize);
void *WorldDeInitLightExt(void *pLight, LwInt32 iOffset, LwInt32 iSize);
void *WorldCopyLightExt(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32 iSize);

LwObjectHasFrame *WorldCameraSync(LwObjectHasFrame *pObject);  // collects the frustum sectors
LwCamera *WorldCameraBeginUpdate(LwCamera *pCamera);           // current world, render frame + 1
LwCamera *WorldCameraEndUpdate(LwCamera *pCamera);
LwObjectHasFrame *WorldAtomicSync(LwObjectHasFrame *pObject);  // rebuilds the atomic's ties
LwObjectHasFrame *WorldLightSync(LwObjectHasFrame *pObject);   // rebuilds a local light's ties
LpWorldSector *WorldSectorRenderAtomics(LpWorldSector *pSector);  // each atomic once per camera update
