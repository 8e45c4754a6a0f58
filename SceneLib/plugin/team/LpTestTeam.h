// Tests only: the pieces team tests and harness rows build teams from: the
// three-bone skeleton of the hierarchy tests under a clump frame, atomics for
// dictionary elements, and a small dictionary with a team using it.
#pragma once

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpTestGeometry.h"

// A clump frame whose child carries a skeleton of nodes 10 (root), 20 and 30.
inline LwFrame *LpTestTeamSkeletonTree() {
    static constexpr LwInt32 kIds[3] = {10, 20, 30};
    static constexpr LwInt32 kFlags[3] = {0, hAnimNodePush | hAnimNodePop, hAnimNodePop};
    LwFrame *p = LwFrameCreate(), *r = LwFrameCreate(), *a = LwFrameCreate(), *b = LwFrameCreate();
    LwFrameAddChild(p, r);
    LwFrameAddChild(r, b);
    LwFrameAddChild(r, a);
    LpHAnimFrameSetID(r, 10);
    LpHAnimFrameSetID(a, 20);
    LpHAnimFrameSetID(b, 30);
    LpHAnimFrameSetHierarchy(r, LpHAnimHierarchyCreate(3, kFlags, kIds, 0, 36));
    return p;
}

// An atomic on the small geometry; with a node id it hangs on a frame carrying it.
inline LpAtomic *LpTestTeamAtomic(LwInt32 iNodeId = -1, int iMaterials = 1) {
    LpAtomic *pAtomic = LpAtomicCreate();
    LpGeometry *pGeometry = LpTestGeometrySmall();
    if (iMaterials > 1) {
        LpTestGeometryAddMaterials(pGeometry, iMaterials - 1);
    }
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    LpGeometryDestroy(pGeometry);
    if (iNodeId >= 0) {
        LwFrame *pFrame = LwFrameCreate();
        LpHAnimFrameSetID(pFrame, iNodeId);
        LpAtomicSetFrame(pAtomic, pFrame);
    }
    return pAtomic;
}

inline void LpTestTeamAtomicDestroy(LpAtomic *pAtomic) {
    LwFrame *pFrame = LpAtomicGetFrame(pAtomic);
    LpAtomicSetFrame(pAtomic, nullptr);
    LpAtomicDestroy(pAtomic);
    if (pFrame) {
        LwFrameDestroy(pFrame);
    }
}

// Element 0: bone-attached to node 20 (levels 0 and 1); element 1: skinned; element 2: empty.
inline LpTeamDictionary *LpTestTeamDictionary() {
    LpTeamDictionary *pDict = LpTeamDictionaryCreate(3);
    LpAtomic *pBone = LpTestTeamAtomic(20), *pSkin = LpTestTeamAtomic();
    LpTeamDictionarySetLODElement(pDict, pBone, lpTEAMELEMENTSTATIC, 0, 0);
    LpTeamDictionarySetLODElement(pDict, pBone, lpTEAMELEMENTSTATIC, 1, 0);
    LpTeamDictionarySetElement(pDict, pSkin, lpTEAMELEMENTSKINNED, 1);
    LpTestTeamAtomicDestroy(pBone);
    LpTestTeamAtomicDestroy(pSkin);
    return pDict;
}
