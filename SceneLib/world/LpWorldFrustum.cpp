// Cameras in a world: the sync that collects the world sectors meeting the
// view frustum in render order, the begin and end updates that set the
// engine's current world and count render frames, and the queries and the
// drawing that walk those sectors' ties reporting each object once.
#include <cmath>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/world/LpWorldMembership.h"

namespace {

// A box is outside a plane when even its corner nearest the inside lies beyond it.
bool BoxOutsideFrustum(const LwCamera *pCamera, const LwBBox &box) {
    for (const LwFrustumPlane &plane : pCamera->clipPlanes) {
        const LwV3d corner = {plane.cornerSelectX ? box.inf.x : box.sup.x, plane.cornerSelectY ? box.inf.y : box.sup.y,
                              plane.cornerSelectZ ? box.inf.z : box.sup.z};
        if (LwV3dDotProduct(&plane.normal, &corner) - plane.distance > 0.0f) {
            return true;
        }
    }
    return false;
}

// An atomic whose frame went away since it was tied has no place: never inside.
bool AtomicOutside(const LwCamera *pCamera, LpAtomic *pAtomic) {
    return !pAtomic->object.object.parent ||
           LwCameraFrustumTestSphere(pCamera, LpAtomicGetWorldBoundingSphere(pAtomic)) == SphereOutside;
}

// Appends pSector, growing the array by lpFRUSTUMSECTORGROWTH; false when it cannot grow.
bool AppendFrustumSector(LpCameraWorldExt *pExt, LwInt32 &iCount, LpWorldSector *pSector) {
    if (iCount == pExt->frustumSectorCapacity) {
        const size_t uBytes = size_t(pExt->frustumSectorCapacity + lpFRUSTUMSECTORGROWTH) * sizeof(LpWorldSector *);
        auto **ppGrown = static_cast<LpWorldSector **>(LwRealloc(pExt->frustumSectors, uBytes, 0x1030507));
        if (!ppGrown) {
            _lwErrorRecord(E_LW_NOMEM, LwInt32(uBytes));
            return false;
        }
        pExt->frustumSectors = ppGrown;
        pExt->frustumSectorCapacity += lpFRUSTUMSECTORGROWTH;
    }
    pExt->frustumSectors[iCount++] = pSector;
    return true;
}

// Fills the frustum array from the root: front to back with render order 1
// (the side holding the camera first), back to front with 2.
void CollectFrustumSectors(LwCamera *pCamera, LpCameraWorldExt *pExt, const LwV3d &position) {
    const LpWorld *pWorld = pExt->world;
    const LwBBox &frustum = pCamera->frustumBox;
    const bool bBackToFront = pWorld->renderOrder == lpWORLD_RENDERORDER_BACKTOFRONT;
    void *aPending[lpWORLD_MAXBSPDEPTH];
    LwInt32 iPending = 0;
    LwInt32 iCount = 0;
    void *pSector = pWorld->topSector;
    while (pSector) {
        if (static_cast<LpPlaneSector *>(pSector)->type < 0) {
            auto *pWorldSector = static_cast<LpWorldSector *>(pSector);
            if (!BoxOutsideFrustum(pCamera, pWorldSector->boundingBox) &&
                !AppendFrustumSector(pExt, iCount, pWorldSector)) {
                break;
            }
            pSector = iPending > 0 ? aPending[--iPending] : nullptr;
            continue;
        }
        const auto *pPlane = static_cast<LpPlaneSector *>(pSector);
        // The differences' signs decide, so -0.0 (boxes touching the bound) counts as reaching.
        const bool bLeft = std::signbit(_lpAxisOf(frustum.inf, pPlane->type) - pPlane->leftBound);
        const bool bRight = std::signbit(pPlane->rightBound - _lpAxisOf(frustum.sup, pPlane->type));
        if (bLeft && bRight) {
            if (iPending == lpWORLD_MAXBSPDEPTH) {
                break;  // deeper than any tree the readers accept
            }
            const bool bRightFirst = (_lpAxisOf(position, pPlane->type) > pPlane->value) != bBackToFront;
            aPending[iPending++] = bRightFirst ? pPlane->leftChild : pPlane->rightChild;
            pSector = bRightFirst ? pPlane->rightChild : pPlane->leftChild;
        } else {
            pSector = bLeft ? pPlane->leftChild : pPlane->rightChild;
        }
    }
    pExt->frustumSectorCount = iCount;
}

}  // namespace

LwObjectHasFrame *WorldCameraSync(LwObjectHasFrame *pObject) {
    auto *pCamera = reinterpret_cast<LwCamera *>(pObject);
    LpCameraWorldExt *pExt = _lpCameraWorldExt(pCamera);
    if (!pExt->savedSync(pObject)) {
        return nullptr;
    }
    const auto *pFrame = static_cast<const LwFrame *>(pCamera->object.object.parent);
    if (!pExt->world || !pFrame) {
        return pObject;
    }
    CollectFrustumSectors(pCamera, pExt, pFrame->worldMatrix.pos);
    _lwStandardCall(lwSTANDARDHINTRENDERF2B, nullptr, nullptr,
                    pExt->world->renderOrder == lpWORLD_RENDERORDER_FRONTTOBACK ? 1 : 0);
    return pObject;
}

LwCamera *WorldCameraBeginUpdate(LwCamera *pCamera) {
    LpCameraWorldExt *pExt = _lpCameraWorldExt(pCamera);
    LwEngineInstance->m_pCurWorld = pExt->world;
    ++LwEngineInstance->m_uRenderFrame;
    return pExt->savedBeginUpdate(pCamera);
}

LwCamera *WorldCameraEndUpdate(LwCamera *pCamera) {
    LwEngineInstance->m_pCurWorld = nullptr;
    return _lpCameraWorldExt(pCamera)->savedEndUpdate(pCamera);
}

void _lwCameraAssertWorld() {}

LwCamera *LwCameraForAllSectorsInFrustum(LwCamera *pCamera, LpWorldSectorCallBack fpCallBack, void *pData) {
    const LpCameraWorldExt *pExt = _lpCameraWorldExt(pCamera);
    for (LwInt32 i = 0; i < pExt->frustumSectorCount; ++i) {
        if (!fpCallBack(pExt->frustumSectors[i], pData)) {
            break;
        }
    }
    return pCamera;
}

LwCamera *LwCameraForAllAtomicsInFrustum(LwCamera *pCamera, LpAtomicCallBack fpCallBack, void *pData) {
    const LpCameraWorldExt *pExt = _lpCameraWorldExt(pCamera);
    const LwUInt16 uMark = LwUInt16(++_lpWorldObjectGlobals()->queryCounter);
    for (LwInt32 i = 0; i < pExt->frustumSectorCount; ++i) {
        const bool bGoOn = _lpForAllSectorTies<LpTie>(&pExt->frustumSectors[i]->atomicTies, [&](LpTie *pTie) {
            LpAtomic *pAtomic = pTie->atomic;
            if (pAtomic->lastRenderFrame == uMark || AtomicOutside(pCamera, pAtomic)) {
                return true;
            }
            pAtomic->lastRenderFrame = uMark;
            return fpCallBack(pAtomic, pData) != nullptr;
        });
        if (!bGoOn) {
            break;
        }
    }
    return pCamera;
}

LwCamera *LwCameraForAllClumpsInFrustum(LwCamera *pCamera, void *pData) {
    const LpCameraWorldExt *pExt = _lpCameraWorldExt(pCamera);
    const LwInt32 iMark = ++_lpWorldObjectGlobals()->queryCounter;
    for (LwInt32 i = 0; i < pExt->frustumSectorCount; ++i) {
        const bool bGoOn = _lpForAllSectorTies<LpTie>(&pExt->frustumSectors[i]->atomicTies, [&](LpTie *pTie) {
            LpClump *pClump = pTie->atomic->clump;
            if (!pClump || _lpClumpWorldExt(pClump)->queryMark == iMark || AtomicOutside(pCamera, pTie->atomic)) {
                return true;
            }
            _lpClumpWorldExt(pClump)->queryMark = iMark;
            return pClump->callBack(pClump, pData) != nullptr;
        });
        if (!bGoOn) {
            break;
        }
    }
    return pCamera;
}

LpWorldSector *WorldSectorRenderAtomics(LpWorldSector *pSector) {
    const LwUInt16 uFrame = LwEngineInstance->m_uRenderFrame;
    const LwCamera *pCamera = LwEngineInstance->m_pCurCamera;
    _lpForAllSectorTies<LpTie>(&pSector->atomicTies, [&](LpTie *pTie) {
        LpAtomic *pAtomic = pTie->atomic;
        if (!(pAtomic->object.object.objectFlags & AtomicRender) || pAtomic->lastRenderFrame == uFrame) {
            return true;
        }
        pAtomic->lastRenderFrame = uFrame;  // before the callback, which may destroy the atomic
        if (!AtomicOutside(pCamera, pAtomic)) {
            pAtomic->renderCallBack(pAtomic);
        }
        return true;
    });
    return pSector;
}
