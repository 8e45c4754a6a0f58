// Tests only: the clump the clump tests and harness rows share: three
// atomics on frames sharing one geometry, a light and a camera.
#pragma once

#include "SceneLib/src/LwCamera.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpTestGeometry.h"

// Atomics A, B, C (flags 0x11, 0x21, 0x41, listed in that order), A on the
// root frame and B, C on its child, all with one small geometry; a light on
// the child, a camera on the root.
inline LpClump *LpTestClump() {
    LpClump *pClump = LpClumpCreate();
    LwFrame *pRoot = LwFrameCreate(), *pChild = LwFrameCreate();
    LwFrameAddChild(pRoot, pChild);
    const LwV3d offset = {0, 0, 4};
    LwFrameTranslate(pChild, &offset, lwCOMBINEREPLACE);
    LpClumpSetFrame(pClump, pRoot);
    LpGeometry *pGeometry = LpTestGeometrySmall();
    LwFrame *aFrames[3] = {pRoot, pChild, pChild};
    for (int i = 2; i >= 0; --i) {  // linked at the head: C first
        LpAtomic *pAtomic = LpAtomicCreate();
        LpAtomicSetGeometry(pAtomic, pGeometry, 0);
        LpAtomicSetFlags(pAtomic, 0x01 | (0x10 << i));
        LpAtomicSetFrame(pAtomic, aFrames[i]);
        LpClumpAddAtomic(pClump, pAtomic);
    }
    LpGeometryDestroy(pGeometry);
    LpLight *pLight = LpLightCreate(1);
    LpLightSetFrame(pLight, pChild);
    LpClumpAddLight(pClump, pLight);
    LwCamera *pCamera = LwCameraCreate();
    LwCameraSetFrame(pCamera, pRoot);
    LpClumpAddCamera(pClump, pCamera);
    return pClump;
}
