// The particle-tank plug-in: its registration, tank creation with the flag
// resolution and the generic block layout, the lock protocol, the constant
// setters and the tank's render callback. The tank never checks that its
// atomic is a tank, except the render callback, which a clone also reaches.
#include "SceneLib/plugin/ptank/LpPTank.h"

#include <cstdint>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"

// Both offsets stay at -1 until LpPTankPluginAttach succeeds. PTankSlot adds the second one to an
// atomic's address, so the attach must come before any tank call and before the atomics it is to
// extend are created.
LwInt32 _lpPTankGlobalsOffset = -1;
LwInt32 _lpPTankAtomicDataOffset = -1;

namespace {

constexpr LwUInt32 c_uPTankHint = 0x3012F;

// The nine per-particle kinds in layout order, with their entry sizes.
struct PTankKind {
    LwUInt32 m_uFlag;
    LwInt32 m_iEntrySize;
    // A pointer to member lets the layout code fill, and the lock code read, the same LpPTankData
    // field from one table row.
    LpPTankPiece LpPTankData::*m_pPiece;
};
// Row order decides where each kind lands in the block, and an entry size is also that kind's
// stride in separate arrays. PTankGenericLayout loops over a literal 9 with a matching offset
// array, so a new row means changing both there.
constexpr PTankKind c_aPTankKinds[] = {
    {lpPTANKDFLAGPOSITION, 12, &LpPTankData::position},
    {lpPTANKDFLAGMATRIX, 64, &LpPTankData::matrix},
    {lpPTANKDFLAGPRTNORMAL, 12, &LpPTankData::normal},
    {lpPTANKDFLAGSIZE, 8, &LpPTankData::size},
    {lpPTANKDFLAGPRTCOLOR, 4, &LpPTankData::color},
    {lpPTANKDFLAGVTXCOLOR, 16, &LpPTankData::vtxColor},
    {lpPTANKDFLAG2DROTATE, 4, &LpPTankData::rotation},
    {lpPTANKDFLAGVTX2TEXCOORDS, 16, &LpPTankData::vtx2TexCoords},
    {lpPTANKDFLAGVTX4TEXCOORDS, 32, &LpPTankData::vtx4TexCoords},
};

// The conflicting pairs, in the order they are tested.
struct PTankConflict {
    LwUInt32 m_uParticle;
    LwUInt32 m_uConstant;
    const LwChar *m_pMessage;
};
constexpr PTankConflict c_aPTankConflicts[] = {
    {lpPTANKDFLAGMATRIX, lpPTANKDFLAGCNSMATRIX, "lpPTANKDFLAGMATRIX and lpPTANKDFLAGCNSMATRIX conflict"},
    {lpPTANKDFLAG2DROTATE, lpPTANKDFLAGCNS2DROTATE, "lpPTANKDFLAG2DROTATE and lpPTANKDFLAGCNS2DROTATE conflict"},
    {lpPTANKDFLAGVTXCOLOR, lpPTANKDFLAGCNSVTXCOLOR, "lpPTANKDFLAGVTXCOLOR and lpPTANKDFLAGCNSVTXCOLOR conflict"},
    {lpPTANKDFLAGVTX2TEXCOORDS, lpPTANKDFLAGCNSVTX2TEXCOORDS,
     "lpPTANKDFLAGVTX2TEXCOORDS and lpPTANKDFLAGCNSVTX2TEXCOORDS conflict"},
    {lpPTANKDFLAGVTX4TEXCOORDS, lpPTANKDFLAGCNSVTX4TEXCOORDS,
     "lpPTANKDFLAGVTX4TEXCOORDS and lpPTANKDFLAGCNSVTX4TEXCOORDS conflict"},
};

// Yields the address of the tank pointer inside the atomic's extension, so that the constructor,
// the destructor and creation can write it. The const is cast away here so that the const getters
// can share this one lookup.
LpPTankAtomicData **PTankSlot(const LpAtomic *pAtomic) {
    return reinterpret_cast<LpPTankAtomicData **>(
        const_cast<LwUInt8 *>(reinterpret_cast<const LwUInt8 *>(pAtomic)) + _lpPTankAtomicDataOffset);
}
LpPTankAtomicData *PTank(const LpAtomic *pAtomic) { return *PTankSlot(pAtomic); }

void *PTankEngineOpen(void *pInstance, LwInt32, LwInt32) { return pInstance; }
void *PTankEngineClose(void *pInstance, LwInt32, LwInt32) { return pInstance; }

// Runs for plain atomics too. The null written here is what LpAtomicIsPTank and the render
// callback later read as "no tank".
void *PTankAtomicConstructor(void *pAtomic, LwInt32, LwInt32) {
    *PTankSlot(static_cast<LpAtomic *>(pAtomic)) = nullptr;
    return pAtomic;
}

void *PTankAtomicDestructor(void *pAtomic, LwInt32, LwInt32) {
    auto *pAt = static_cast<LpAtomic *>(pAtomic);
    LpPTankAtomicData *pTank = PTank(pAt);
    if (pTank) {
        // This must come before the record is freed and while the geometry is still attached, as
        // the texture is reached through the geometry's first material. It also leaves that
        // material's texture null.
        LpPTankAtomicSetTexture(pAt, nullptr);
        // The raw pointer is freed, not the aligned one that the pieces start from.
        LwFree(pTank->particleBlock);
        LwFree(pTank);
        *PTankSlot(pAt) = nullptr;
    }
    return pAtomic;
}

// Rounds up to the next multiple of 16: 0x1009 becomes 0x1010, while 0x1010 stays. The pointer
// moves by at most 15 bytes, which the 16 spare bytes in the allocation cover.
LwUInt8 *PTankAlignTo16(void *p) {
    return reinterpret_cast<LwUInt8 *>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
}

// The generic layout of the per-particle pieces: separate arrays with room
// for four entries past maxCount, each on a 16-byte boundary, or one
// interleaved record per particle. False when the block cannot be had.
bool PTankGenericLayout(LpPTankAtomicData *pTank, LwInt32 iMaxCount, LwUInt32 uFlags) {
    // Example with maxCount 10, positions and sizes: separate arrays put positions at 0 (12 * 14 =
    // 168, rounded up to 176) and sizes at 176 (8 * 14 = 112, ending at 288), so 304 bytes are
    // requested. Interleaved, the offsets are 0 and 12, the record is 20 bytes and 216 bytes are
    // requested.
    LpPTankData &d = pTank->data;
    // Only this bit is tested, so interleaving wins when both layout bits are set.
    const bool bInterleaved = (uFlags & lpPTANKDFLAGINTERLEAVED) != 0;
    // The sums are 64-bit so that a large maxCount cannot wrap them before they are compared with
    // INT32_MAX.
    int64_t iRecord = 0, iTotal = 0;
    LwInt32 aOffsets[9] = {};
    for (size_t i = 0; i < 9; ++i) {
        if (!(uFlags & c_aPTankKinds[i].m_uFlag)) {
            continue;
        }
        // Counting up from zero relies on the record having been allocated with LwCalloc.
        ++d.format.numPieces;
        if (bInterleaved) {
            aOffsets[i] = LwInt32(iRecord);
            iRecord += c_aPTankKinds[i].m_iEntrySize;
        } else {
            aOffsets[i] = LwInt32(iTotal);
            iTotal = (iTotal + int64_t(c_aPTankKinds[i].m_iEntrySize) * (int64_t(iMaxCount) + 4) + 15) & ~int64_t(15);
            // Testing inside the loop also ensures that the next kind's offset fits when it is
            // narrowed to LwInt32.
            if (iTotal > INT32_MAX) {
                return false;
            }
        }
    }
    if (bInterleaved) {
        // Interleaved records get neither the four spare entries nor any padding: only the first
        // record is sure to start on a 16-byte boundary.
        iTotal = iRecord * iMaxCount;
    }
    const size_t uBytes = size_t(iTotal) + 16;
    // The size is tested first, so an oversized tank never reaches LwMalloc and particleBlock
    // stays null.
    if (iTotal > INT32_MAX || !(pTank->particleBlock = LwMalloc(uBytes, bInterleaved ? 0x30000 : c_uPTankHint))) {
        return false;
    }
    LwUInt8 *pBase = PTankAlignTo16(pTank->particleBlock);
    d.format.stride = bInterleaved ? LwInt32(iRecord) : 0;
    for (size_t i = 0; i < 9; ++i) {
        if (uFlags & c_aPTankKinds[i].m_uFlag) {
            // Interleaved pieces all share the record size as their stride and differ only in
            // their start. Kinds that were not asked for keep the null data and zero stride of the
            // zeroed record.
            d.*c_aPTankKinds[i].m_pPiece = {pBase + aOffsets[i],
                                            bInterleaved ? LwInt32(iRecord) : c_aPTankKinds[i].m_iEntrySize};
        }
    }
    return true;
}

// Raises no instance flags: creation has already set them all, so the first instancing pass is
// told that everything changed.
void PTankDefaults(LpPTankData *d) {
    d->constantCenter = {0.0f, 0.0f};
    d->constantSize = {1.0f, 1.0f};
    d->constantRotate = 0.0f;
    d->constantColor = {0, 0, 0, 255};
    for (LwRGBA &c : d->constantVtxColor) {
        c = {0, 0, 0, 255};
    }
    d->constantTexCoords[0] = {0.0f, 0.0f};
    d->constantTexCoords[1] = {0.0f, 1.0f};
    d->constantTexCoords[2] = {1.0f, 1.0f};
    d->constantTexCoords[3] = {1.0f, 0.0f};
    LwMatrixSetIdentity(&d->constantMatrix);
    // The blend settings are taken from the render state current at creation. The value is zeroed
    // before each query, so a query that writes nothing leaves 0 and not the previous answer.
    LwInt32 iValue = 0;
    LwRenderStateGet(lwRENDERSTATESRCBLEND, &iValue);
    d->sourceBlend = iValue;
    iValue = 0;
    LwRenderStateGet(lwRENDERSTATEDESTBLEND, &iValue);
    d->destinationBlend = iValue;
    iValue = 0;
    LwRenderStateGet(lwRENDERSTATEBLENDENABLE, &iValue);
    d->vertexAlphaOn = iValue;
}

}  // namespace

// ---- Plug-in ------------------------------------------------------------------------------

LwBool LpPTankPluginAttach() {
    // A refused attach leaves the offsets of an earlier one in place.
    const LwInt32 iGlobals =
        LwEngineRegisterPlugin(LwInt32(sizeof(LwInt32)), lwID_PTANKPLUGIN, PTankEngineOpen, PTankEngineClose);
    if (iGlobals < 0) {
        return 0;
    }
    // No copy callback: a copied atomic is not a tank.
    const LwInt32 iAtomic = LpAtomicRegisterPlugin(LwInt32(sizeof(LpPTankAtomicData *)), lwID_PTANKPLUGIN,
                                                   PTankAtomicConstructor, PTankAtomicDestructor, nullptr);
    if (iAtomic < 0) {
        return 0;
    }
    // Both offsets are stored only after both registrations succeeded, so they never come from two
    // different attaches.
    _lpPTankGlobalsOffset = iGlobals;
    _lpPTankAtomicDataOffset = iAtomic;
    return 1;
}

LpPTankAtomicData *_lpPTankAtomicRecord(const LpAtomic *pAtomic) { return PTank(pAtomic); }

// ---- Creation -----------------------------------------------------------------------------

LpAtomic *LpPTankAtomicCreate(LwInt32 iMaxCount, LwUInt32 uDataFlags, LwUInt32 uPlatformFlags) {
    // The tests below read the caller's uDataFlags and only uFlags is edited, so one correction
    // cannot hide another's message. For example, MATRIX, CNSMATRIX, POSITION and SIZE (0x800D)
    // end up as MATRIX and SEPARATE (0x10000008).
    LwUInt32 uFlags = uDataFlags;
    // Both of a pair: the per-particle kind is kept, as the generic
    // instancing would prefer it anyway.
    for (const PTankConflict &c : c_aPTankConflicts) {
        if ((uDataFlags & c.m_uParticle) && (uDataFlags & c.m_uConstant)) {
            _lwdbsprintf("%s", c.m_pMessage);
            uFlags &= ~c.m_uConstant;
        }
    }
    // A per-particle matrix displaces position, size and rotation. If both rotation kinds were
    // passed as well, the constant one went in the loop above and the per-particle one goes here,
    // leaving neither.
    if (uDataFlags & lpPTANKDFLAGMATRIX) {
        if (uDataFlags & lpPTANKDFLAGPOSITION) {
            _lwdbsprintf("lpPTANKDFLAGPOSITION and lpPTANKDFLAGMATRIX submited. lpPTANKDFLAGPOSITION is ignored");
            uFlags &= ~lpPTANKDFLAGPOSITION;
        }
        if (uDataFlags & lpPTANKDFLAGSIZE) {
            _lwdbsprintf("lpPTANKDFLAGSIZE and lpPTANKDFLAGMATRIX submited. lpPTANKDFLAGSIZE is ignored");
            uFlags &= ~lpPTANKDFLAGSIZE;
        }
        if (uDataFlags & lpPTANKDFLAG2DROTATE) {
            _lwdbsprintf("lpPTANKDFLAGROTATE and lpPTANKDFLAGMATRIX submited. lpPTANKDFLAGROTATE is ignored");
            uFlags &= ~lpPTANKDFLAG2DROTATE;
        }
    } else if (!(uDataFlags & lpPTANKDFLAGPOSITION)) {
        // Only a per-particle matrix can stand in for positions. A tank asked for with just the
        // constant matrix still gets a position array.
        _lwdbsprintf("No position specifed for PTank, lpPTANKDFLAGPOSITION added");
        uFlags |= lpPTANKDFLAGPOSITION;
    }
    // Separate arrays are the default only when neither layout bit was given.
    if (!(uFlags & lpPTANKDFLAGLAYOUT)) {
        uFlags |= lpPTANKDFLAGSEPARATE;
    }
    return _lpPTankAtomicCreateCustom(iMaxCount, uFlags, uPlatformFlags, &lpPTankGENCallBacks);
}

LpAtomic *_lpPTankAtomicCreateCustom(LwInt32 iMaxCount, LwUInt32 uDataFlags, LwUInt32 uPlatformFlags,
                                     const LpPTankCallBackTable *pCallBacks) {
    // Zero is accepted: such a tank can be created, but its active count can never rise above 0,
    // so its render callback draws nothing.
    if (iMaxCount < 0) {
        return nullptr;
    }
    // The flags are used exactly as passed; the conflict resolution and the default layout belong
    // to LpPTankAtomicCreate alone.
    LpAtomic *pAtomic = LpAtomicCreate();
    if (!pAtomic) {
        return nullptr;
    }
    // Zeroed memory matters here: it gives null pieces, no pending lock flags and an active count
    // of 0, so a new tank draws nothing until a count is set.
    auto *pTank = static_cast<LpPTankAtomicData *>(LwCalloc(1, sizeof(LpPTankAtomicData), c_uPTankHint));
    if (!pTank) {
        // The slot is still null at this point, so the plug-in destructor has nothing to free.
        LpAtomicDestroy(pAtomic);
        return nullptr;
    }
    // The atomic's own callback is kept because lpPTankAtomicRenderCB calls it to draw the
    // geometry once it has been instanced.
    pTank->savedRenderCallBack = LpAtomicGetRenderCallBack(pAtomic);
    LpAtomicSetRenderCallBack(pAtomic, lpPTankAtomicRenderCB);
    pTank->maxCount = iMaxCount;
    pTank->data.format.contentFlags = uDataFlags;
    pTank->platformFlags = uPlatformFlags;
    // All bits set means every kind counts as changed for the first instancing.
    pTank->instanceFlags = 0xFFFFFFFF;
    // The table is copied, so the caller's need not outlive this call. The slot is filled right
    // after, before any callback runs, so create can look the tank up and a failure below is
    // cleaned up by the destructor.
    pTank->callBacks = *pCallBacks;
    *PTankSlot(pAtomic) = pTank;

    bool bOk;
    if (pCallBacks->alloc) {
        // A custom alloc has to set up the pieces in the data itself. The block it returns is
        // later passed to LwFree by the destructor, so it must come from the matching allocator.
        bOk = (pTank->particleBlock = pCallBacks->alloc(&pTank->data, iMaxCount, uDataFlags, uPlatformFlags)) != nullptr;
    } else {
        bOk = PTankGenericLayout(pTank, iMaxCount, uDataFlags);
    }
    // Runs only once the particle block exists, and any result other than 1 undoes the whole
    // creation.
    if (bOk && pCallBacks->create) {
        bOk = pCallBacks->create(pAtomic, &pTank->data, iMaxCount, uDataFlags, uPlatformFlags) == 1;
    }
    if (!bOk) {
        // Destroying the atomic also releases the tank record and its block, through
        // PTankAtomicDestructor.
        LpAtomicDestroy(pAtomic);
        return nullptr;
    }
    LpPTankAtomicSetTexture(pAtomic, nullptr);
    // This comes after the create callback, so any constants or blend settings that callback wrote
    // into the data are overwritten.
    PTankDefaults(&pTank->data);
    return pAtomic;
}

void LpPTankAtomicDestroy(LpAtomic *pAtomic) { LpAtomicDestroy(pAtomic); }

// The null test has to come first, as PTank reads memory at an offset from the atomic.
LwBool LpAtomicIsPTank(const LpAtomic *pAtomic) { return pAtomic && PTank(pAtomic) != nullptr; }

// ---- Queries, material and texture -------------------------------------------------------

LpPTankDataFormat *LpPTankAtomicGetDataFormat(LpAtomic *pAtomic) { return &PTank(pAtomic)->data.format; }
LwInt32 LpPTankAtomicGetActiveParticlesCount(const LpAtomic *pAtomic) { return PTank(pAtomic)->activeCount; }
LwInt32 LpPTankAtomicGetMaximumParticlesCount(const LpAtomic *pAtomic) { return PTank(pAtomic)->maxCount; }

// With a maxCount of 100, -5 is stored as 0 and 250 as 100.
void LpPTankAtomicSetActiveParticlesCount(LpAtomic *pAtomic, LwInt32 iCount) {
    LpPTankAtomicData *pTank = PTank(pAtomic);
    // Past maxCount the instancing would read and write beyond the arrays.
    pTank->activeCount = iCount < 0 ? 0 : iCount > pTank->maxCount ? pTank->maxCount : iCount;
    pTank->instanceFlags |= lpPTANKIFLAGACTIVECOUNT;
}

// The tank's material is entry 0 of its geometry's list. The result is null without a geometry or
// with an empty list, and no reference is added for the caller.
LpMaterial *LpPTankAtomicGetMaterial(const LpAtomic *pAtomic) {
    const LpGeometry *pGeometry = pAtomic->geometry;
    return pGeometry && pGeometry->materialList.count > 0 ? pGeometry->materialList.materials[0] : nullptr;
}

LwTexture *LpPTankAtomicGetTexture(const LpAtomic *pAtomic) {
    const LpMaterial *pMaterial = LpPTankAtomicGetMaterial(pAtomic);
    return pMaterial ? pMaterial->texture : nullptr;
}

void LpPTankAtomicSetTexture(LpAtomic *pAtomic, LwTexture *pTexture) {
    LpMaterial *pMaterial = LpPTankAtomicGetMaterial(pAtomic);
    // Without a material nothing is stored and no reference is taken, and the caller is not told.
    if (!pMaterial) {
        return;
    }
    // The new reference is taken before the old one is dropped, so setting the texture already in
    // place cannot destroy it in between.
    if (pTexture) {
        LwTextureAddRef(pTexture);
    }
    if (pMaterial->texture) {
        LwTextureDestroy(pMaterial->texture);
    }
    pMaterial->texture = pTexture;
}

LpAtomic *LpPTankAtomicSetMaterial(LpAtomic *pAtomic, LpMaterial *pMaterial) {
    LpGeometry *pGeometry = pAtomic->geometry;
    if (!pGeometry || !pMaterial || pGeometry->materialList.count == 0) {
        return nullptr;
    }
    // Entry 0 of the list holds the list's reference: the new material takes
    // one before the old one is released, so the same material twice is safe.
    LpMaterial *pOld = pGeometry->materialList.materials[0];
    LpMaterialAddRef(pMaterial);
    if (pOld) {
        // The pipeline must be read before the old material is released. It replaces whatever
        // pipeline the new material had, which also shows wherever else that material is used.
        pMaterial->pipeline = pOld->pipeline;
        LpMaterialDestroy(pOld);
    }
    pGeometry->materialList.materials[0] = pMaterial;
    // A geometry with triangles has each of them pointed at the new material; one without has its
    // first mesh record changed instead.
    if (pGeometry->triangleCount > 0 && pGeometry->triangles) {
        LpGeometryLock(pGeometry, GeometryLockPolygons);
        for (LwInt32 i = 0; i < pGeometry->triangleCount; ++i) {
            LpGeometryTriangleSetMaterial(pGeometry, &pGeometry->triangles[i], pMaterial);
        }
        LpGeometryUnlock(pGeometry);
        return pAtomic;
    }
    // Mesh records do not count their material: the list's reference keeps it.
    if (pGeometry->meshHeader && pGeometry->meshHeader->meshCount > 0) {
        LpMeshHeaderMeshes(pGeometry->meshHeader)[0].material = pMaterial;
        return pAtomic;
    }
    return nullptr;
}

// ---- Locks ---------------------------------------------------------------------------------

LwBool LpPTankAtomicLock(LpAtomic *pAtomic, LpPTankPiece *pPiece, LwUInt32 uKind, LwUInt32 uLockFlags) {
    LpPTankAtomicData *pTank = PTank(pAtomic);
    *pPiece = {nullptr, 0};
    // Any shared bit passes this test, but the lookup below needs an exact match. POSITION and
    // SIZE together therefore get through here and are then refused with the message: each kind
    // needs its own lock call.
    if (!(pTank->data.format.contentFlags & uKind)) {
        return 0;
    }
    const PTankKind *pKind = nullptr;
    for (const PTankKind &k : c_aPTankKinds) {
        if (k.m_uFlag == uKind) {
            pKind = &k;
        }
    }
    if (!pKind) {
        _lwdbsprintf("Lock was aborted as data piece type is not supported");
        return 0;
    }
    *pPiece = pTank->data.*pKind->m_pPiece;
    // The generic layout already stores this same value in each piece. The override matters for a
    // custom alloc that sets only the format's stride.
    if (pTank->data.format.stride != 0) {
        pPiece->stride = pTank->data.format.stride;
    }
    // Only write locks leave a mark. Locking positions for writing gives 0x40000001, and further
    // locks add their bits until the unlock.
    if ((uLockFlags & lpPTANKLOCKFORWRITE) && pPiece->data) {
        pTank->lockFlags |= uLockFlags | uKind;
    }
    return 1;
}

LpAtomic *LpPTankAtomicUnlock(LpAtomic *pAtomic) {
    LpPTankAtomicData *pTank = PTank(pAtomic);
    // One unlock commits the kinds of all write locks made since the last one. Until then a render
    // does not see them in instanceFlags, so written data may not be instanced.
    pTank->instanceFlags |= pTank->lockFlags;
    pTank->lockFlags = 0;
    return pAtomic;
}

// ---- Blend state and constants ------------------------------------------------------------

void LpPTankAtomicSetBlendModes(LpAtomic *pAtomic, LwInt32 iSource, LwInt32 iDestination) {
    LpPTankAtomicData *pTank = PTank(pAtomic);
    pTank->data.sourceBlend = iSource;
    pTank->data.destinationBlend = iDestination;
    // No render state is touched here; the modes are only stored and marked as changed for the
    // next instancing.
    pTank->instanceFlags |= lpPTANKIFLAGBLENDMODES;
}

void LpPTankAtomicGetBlendModes(const LpAtomic *pAtomic, LwInt32 *piSource, LwInt32 *piDestination) {
    *piSource = PTank(pAtomic)->data.sourceBlend;
    *piDestination = PTank(pAtomic)->data.destinationBlend;
}

void LpPTankAtomicSetVertexAlpha(LpAtomic *pAtomic, LwInt32 iOn) { PTank(pAtomic)->data.vertexAlphaOn = iOn; }
LwInt32 LpPTankAtomicGetVertexAlpha(const LpAtomic *pAtomic) { return PTank(pAtomic)->data.vertexAlphaOn; }

// The constant setters share one pattern: copy the value, then raise the kind's bit for the next
// instancing. None of them alters contentFlags, so setting a constant does not add that kind to a
// tank created without it.
void LpPTankAtomicSetConstantCenter(LpAtomic *pAtomic, const LwV2d *pCenter) {
    PTank(pAtomic)->data.constantCenter = *pCenter;
    PTank(pAtomic)->instanceFlags |= lpPTANKDFLAGCNSCENTER;
}
// The pointer leads into the tank record: it shows later changes and is valid only as long as the
// atomic lives.
const LwV2d *LpPTankAtomicGetConstantCenter(const LpAtomic *pAtomic) { return &PTank(pAtomic)->data.constantCenter; }

void LpPTankAtomicSetConstantSize(LpAtomic *pAtomic, const LwV2d *pSize) {
    PTank(pAtomic)->data.constantSize = *pSize;
    PTank(pAtomic)->instanceFlags |= lpPTANKDFLAGCNSSIZE;
}
const LwV2d *LpPTankAtomicGetConstantSize(const LpAtomic *pAtomic) { return &PTank(pAtomic)->data.constantSize; }

void LpPTankAtomicSetConstantRotate(LpAtomic *pAtomic, LwReal fAngle) {
    PTank(pAtomic)->data.constantRotate = fAngle;
    PTank(pAtomic)->instanceFlags |= lpPTANKDFLAGCNS2DROTATE;
}
LwReal LpPTankAtomicGetConstantRotate(const LpAtomic *pAtomic) { return PTank(pAtomic)->data.constantRotate; }

void LpPTankAtomicSetConstantMatrix(LpAtomic *pAtomic, const LwMatrix *pMatrix) {
    PTank(pAtomic)->data.constantMatrix = *pMatrix;
    PTank(pAtomic)->instanceFlags |= lpPTANKDFLAGCNSMATRIX;
}
const LwMatrix *LpPTankAtomicGetConstantMatrix(const LpAtomic *pAtomic) { return &PTank(pAtomic)->data.constantMatrix; }

void LpPTankAtomicSetConstantColor(LpAtomic *pAtomic, const LwRGBA *pColor) {
    PTank(pAtomic)->data.constantColor = *pColor;
    // The colour is also written to the material in place now. A material set afterwards through
    // LpPTankAtomicSetMaterial keeps its own colour until this is called again.
    if (LpMaterial *pMaterial = LpPTankAtomicGetMaterial(pAtomic)) {
        pMaterial->color = *pColor;
    }
    PTank(pAtomic)->instanceFlags |= lpPTANKDFLAGCNSPRTCOLOR;
}
const LwRGBA *LpPTankAtomicGetConstantColor(const LpAtomic *pAtomic) { return &PTank(pAtomic)->data.constantColor; }

void LpPTankAtomicSetConstantVtxColor(LpAtomic *pAtomic, const LwRGBA *pColors) {
    // Four colours are always read, so the caller's array must hold at least that many.
    std::memcpy(PTank(pAtomic)->data.constantVtxColor, pColors, sizeof(LwRGBA) * 4);
    PTank(pAtomic)->instanceFlags |= lpPTANKDFLAGCNSVTXCOLOR;
}
const LwRGBA *LpPTankAtomicGetConstantVtxColor(const LpAtomic *pAtomic) {
    return PTank(pAtomic)->data.constantVtxColor;
}

void LpPTankAtomicSetConstantVtx2TexCoords(LpAtomic *pAtomic, const LwTexCoords *pPairs) {
    // Overwrites entries 0 and 1 of the array that the four-pair constant also uses, and leaves
    // entries 2 and 3 as they were.
    std::memcpy(PTank(pAtomic)->data.constantTexCoords, pPairs, sizeof(LwTexCoords) * 2);
    PTank(pAtomic)->instanceFlags |= lpPTANKDFLAGCNSVTX2TEXCOORDS;
}
const LwTexCoords *LpPTankAtomicGetConstantVtx2TexCoords(const LpAtomic *pAtomic) {
    return PTank(pAtomic)->data.constantTexCoords;
}

void LpPTankAtomicSetConstantVtx4TexCoords(LpAtomic *pAtomic, const LwTexCoords *pPairs) {
    // Replaces the two-pair constant too, as that is the first half of this array, but marks only
    // the four-pair kind as changed.
    std::memcpy(PTank(pAtomic)->data.constantTexCoords, pPairs, sizeof(LwTexCoords) * 4);
    PTank(pAtomic)->instanceFlags |= lpPTANKDFLAGCNSVTX4TEXCOORDS;
}
const LwTexCoords *LpPTankAtomicGetConstantVtx4TexCoords(const LpAtomic *pAtomic) {
    return PTank(pAtomic)->data.constantTexCoords;
}

// ---- Rendering --------------------------------------------------------------------------------

LpAtomic *lpPTankAtomicRenderCB(LpAtomic *pAtomic) {
    LpPTankAtomicData *pTank = PTank(pAtomic);
    // A clone keeps this callback but not the tank (the extension is not copied).
    if (!pTank) {
        return AtomicDefaultRenderCallBack(pAtomic);
    }
    // The standard particles write the count directly: held within the arrays here too.
    const LwInt32 iCount = pTank->activeCount < pTank->maxCount ? pTank->activeCount : pTank->maxCount;
    // Returning before the flags are cleared keeps pending changes for the first render that has
    // particles.
    if (iCount <= 0) {
        return pAtomic;
    }
    // Instancing comes before drawing because it fills the geometry that is then drawn. Its result
    // is ignored, and the flags are cleared so that the next frame reports only new changes.
    if (pTank->callBacks.instance) {
        pTank->callBacks.instance(pAtomic, &pTank->data, iCount, pTank->instanceFlags);
        pTank->instanceFlags = 0;
    }
    // The saved callback draws when there is no render callback or when it returns exactly 1. Any
    // other result suppresses that drawing.
    if (!pTank->callBacks.render || pTank->callBacks.render(pAtomic, &pTank->data, iCount) == 1) {
        pTank->savedRenderCallBack(pAtomic);
    }
    return pAtomic;
}
