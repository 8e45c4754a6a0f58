// The mesh module (engine plug-in 0x502): mesh headers and their primitive
// types, build meshes, the triangle-list builder with its material sort and
// vertex-disjoint batches, the trivial strip builder and the strip method.
// The chunk lives in LpMeshStream.cpp.

#include "SceneLib/world/LpMesh.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpTriStrip.h"

// Turns loose triangles into one allocated block of header, mesh records and 16-bit indices.
// Callers fill a build mesh triangle by triangle, then hand it to _lpMeshOptimise, which picks the
// list builder or the installed strip method and destroys the build mesh once a header comes back.
// The list builder sorts by material, cuts a mesh at each change of material and then reorders
// triangles inside each mesh. _lpMeshOpen has to run first, because it sets the offset through
// which the module globals are found and creates the free list that build-mesh records come from.
LwInt32 meshModule = 0;

namespace {

LwFreeList *s_pMeshStatic = nullptr;  // build-mesh records
// Number of opens not yet closed. The first open creates the free list and the last close destroys
// it.
LwInt32 s_iMeshInstances = 0;

// Shared by every engine instance, unlike the module globals. The empty header is handed out by
// address in place of an allocated one, so its address is what marks it as not to be freed.
struct MeshopStatic {
    LpMeshHeader emptyHeader;
    LpMeshTriStripMethod triStripMethod;
    void *triStripData;
};
MeshopStatic s_meshop = {{}, LpBuildMeshGenerateDefaultTriStrip, nullptr};

// Valid only once _lpMeshOpen has stored the plug-in's offset in meshModule.
LpMeshModuleGlobals *GlobalsMesh() { return static_cast<LpMeshModuleGlobals *>(_lwEngineGlobals(meshModule)); }

constexpr LwUInt32 kTriangleBytes = sizeof(LpBuildMeshTriangle);

// The first sort key: materials weighing 16 come after those weighing 0. An alpha other than 255
// is enough by itself; otherwise the texture's raster format decides, and a material without
// texture or raster weighs 0, as does a null material.
LwInt32 Weight(const LpMaterial *pMaterial) {
    if (!pMaterial) {
        return 0;
    }
    if (pMaterial->color.alpha != 255) {
        return 16;
    }
    if (pMaterial->texture && pMaterial->texture->raster) {
        const LwInt32 iFormat = LwRasterGetFormat(pMaterial->texture->raster) & 0x0F00;
        if (iFormat == 0x0100 || iFormat == 0x0300 || iFormat == 0x0500) {
            return 16;
        }
    }
    return 0;
}

// Places each pass's triangles that share no vertex with the others of the pass.
void ReorderInBatches(LwUInt16 *pIndices, LwUInt32 uCount) {
    // The OR of the indices is never below the largest one, so it bounds the bit set without a
    // comparison per index. Indices 5 and 10 give 15, hence 15 / 32 + 1 = 1 word; 16-bit indices
    // need 2048 words at most.
    LwUInt32 uMax = 0;
    for (LwUInt32 i = 0; i < uCount; ++i) {
        uMax |= pIndices[i];
    }
    const LwUInt32 uWords = uMax / 32 + 1;
    const LwUInt32 uTriangles = uCount / 3;
    auto *pBits = static_cast<LwUInt32 *>(LwMalloc(uWords * 4, 0x10502));
    // The copy is followed by a placed flag per triangle: marking a placed
    // triangle by indices 0xFFFF would never place a real (65535, 65535, 65535).
    auto *pCopy = static_cast<LwUInt16 *>(LwMalloc(uCount * 2 + uTriangles + 2, 0x10502));
    // If either allocation fails the indices stay in their sorted order, which is still a complete
    // triangle list; only the batching is lost.
    if (pBits && pCopy) {
        std::memcpy(pCopy, pIndices, uCount * 2);
        LwUInt8 *pPlaced = reinterpret_cast<LwUInt8 *>(pCopy + uCount);
        std::memset(pPlaced, 0, uTriangles);
        LwUInt32 uOut = 0;
        // Each pass starts with no vertex taken, so it places at least the first triangle still
        // waiting and the loop must end. With (0,1,2), (2,1,3), (4,5,6) the first pass places the
        // first and third, the second pass the remaining one. Triangles that all share one vertex
        // cost a pass each.
        while (uOut < 3 * uTriangles) {
            std::memset(pBits, 0, uWords * 4);
            for (LwUInt32 t = 0; t + 2 < uCount; t += 3) {
                const LwUInt16 *p = pCopy + t;
                if (pPlaced[t / 3]) {
                    continue;
                }
                // The three corners are tested before any is marked, so a triangle that repeats a
                // vertex, such as (5,5,5), does not block itself.
                bool bTaken = false;
                for (int k = 0; k < 3; ++k) {
                    bTaken = bTaken || (pBits[p[k] / 32] >> (p[k] % 32) & 1);
                }
                if (bTaken) {
                    continue;
                }
                // Reading from the copy matters here: the output overwrites pIndices from the
                // front, over triangles that may not be placed yet.
                for (int k = 0; k < 3; ++k) {
                    pBits[p[k] / 32] |= 1u << (p[k] % 32);
                    pIndices[uOut++] = p[k];
                }
                pPlaced[t / 3] = 1;
            }
        }
    }
    if (pBits) {
        LwFree(pBits);
    }
    if (pCopy) {
        LwFree(pCopy);
    }
}

}  // namespace

// ---- Module ---------------------------------------------------------------------------

void *_lpMeshOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    // Stored before anything else because GlobalsMesh depends on it.
    meshModule = iOffset;
    void *pStripSpace = _lpTriStripWorkspaceCreate();
    if (!pStripSpace) {
        return nullptr;
    }
    if (s_iMeshInstances == 0) {
        s_pMeshStatic = _lwFreeListCreate(sizeof(LpBuildMesh), 50, alignof(LpBuildMesh), 0x40502, __FILE__, __LINE__);
        if (!s_pMeshStatic) {
            // The instance count has not been raised yet, so only the workspace made above has to
            // be undone.
            _lpTriStripWorkspaceDestroy(pStripSpace);
            return nullptr;
        }
    }
    ++s_iMeshInstances;
    LpMeshModuleGlobals *pGlobals = GlobalsMesh();
    *pGlobals = LpMeshModuleGlobals{};
    pGlobals->nextSerialNumber = 1;
    pGlobals->stripFreeList = pStripSpace;
    // Indexed by the header's flag code. Codes not set here stay 0 from the clearing above, which
    // reads back as no type.
    pGlobals->primTypeOfFlags[MeshTriList] = PrimTriList;
    pGlobals->primTypeOfFlags[MeshTriStrip] = PrimTriStrip;
    pGlobals->primTypeOfFlags[MeshTriFan] = PrimTriFan;
    pGlobals->primTypeOfFlags[MeshLineList] = PrimLineList;
    pGlobals->primTypeOfFlags[MeshPolyLine] = PrimPolyLine;
    pGlobals->primTypeOfFlags[MeshPointList] = PrimPointList;
    // The reverse table, ordered by primitive type less 1, matching the lookup in
    // LpMeshHeaderSetPrimType. The order of this list must follow the primitive type values.
    const LwUInt8 aFlags[6] = {MeshLineList, MeshPolyLine, MeshTriList, MeshTriStrip, MeshTriFan, MeshPointList};
    std::memcpy(pGlobals->flagsOfPrimType, aFlags, sizeof aFlags);
    return pInstance;
}

void *_lpMeshClose(void *pInstance, LwInt32, LwInt32) {
    // The workspace belongs to this instance and goes at every close, while the free list below is
    // shared and waits for the last one.
    _lpTriStripWorkspaceDestroy(GlobalsMesh()->stripFreeList);
    GlobalsMesh()->stripFreeList = nullptr;
    if (--s_iMeshInstances == 0 && s_pMeshStatic) {
        LwFreeListDestroy(s_pMeshStatic);
        s_pMeshStatic = nullptr;
    }
    return pInstance;
}

// ---- Headers ---------------------------------------------------------------------------

LpMeshHeader *_lpMeshHeaderCreate(LwUInt32 uSize) { return static_cast<LpMeshHeader *>(LwMalloc(uSize, 0x30502)); }

void _lpMeshHeaderDestroy(LpMeshHeader *pHeader) { LwFree(pHeader); }

// Only the shared header is kept: an allocated one is all zero too when it
// holds no meshes and the serial counter has wrapped to 0.
LwBool _lpMeshDestroy(LpMeshHeader *pHeader) {
    if (pHeader != &s_meshop.emptyHeader) {
        _lpMeshHeaderDestroy(pHeader);
    }
    return 1;
}

// The counter starts at 1 and is 16 bits wide, so after 65535 it hands out 0 and begins again.
LwUInt16 _lpMeshGetNextSerialNumber() { return GlobalsMesh()->nextSerialNumber++; }

LwPrimitiveType LpMeshHeaderGetPrimType(const LpMeshHeader *pHeader) {
    // A low byte past the table's 32 entries names no type: 0, as its unused entries do.
    const LwUInt32 uCode = pHeader->flags & 0xFF;
    return LwPrimitiveType(uCode < 32 ? GlobalsMesh()->primTypeOfFlags[uCode] : 0);
}

LpMeshHeader *LpMeshHeaderSetPrimType(LpMeshHeader *pHeader, LwPrimitiveType eType) {
    // A type outside the range leaves the header unchanged. Otherwise only the low byte is
    // replaced and the upper flag bits survive.
    if (eType >= PrimLineList && eType <= PrimPointList) {
        pHeader->flags = (pHeader->flags & ~0xFFu) | GlobalsMesh()->flagsOfPrimType[eType - 1];
    }
    return pHeader;
}

LpMeshHeader *_lpMeshHeaderForAllMeshes(LpMeshHeader *pHeader, LpMeshCallBack fpCallBack, void *pData) {
    LpMesh *pMesh = LpMeshHeaderMeshes(pHeader);
    for (LwUInt32 i = 0; i < pHeader->meshCount; ++i) {
        // A null result from the callback ends the walk early; the caller gets the header back
        // either way and cannot tell from it.
        if (!fpCallBack(pMesh + i, pHeader, pData)) {
            break;
        }
    }
    return pHeader;
}

// ---- Build meshes ----------------------------------------------------------------------

LpBuildMesh *_lpBuildMeshCreate(LwUInt32 uCapacity) {
    auto *pBuildMesh = static_cast<LpBuildMesh *>(LwFreeListAlloc(s_pMeshStatic, 0x230502));
    if (!pBuildMesh) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LpBuildMesh)));
        return nullptr;
    }
    *pBuildMesh = LpBuildMesh{uCapacity, 0, nullptr};
    // With capacity 0 the array stays null, and the first added triangle allocates it.
    if (uCapacity) {
        pBuildMesh->triangles = static_cast<LpBuildMeshTriangle *>(LwMalloc(size_t(uCapacity) * kTriangleBytes, 0x1230502));
        if (!pBuildMesh->triangles) {
            _lwErrorRecord(E_LW_NOMEM, int(uCapacity * kTriangleBytes));
            // The record goes back to the free list, so a failed create leaves nothing for the
            // caller to destroy.
            LwFreeListFree(s_pMeshStatic, pBuildMesh);
            return nullptr;
        }
    }
    return pBuildMesh;
}

LpBuildMesh *_lpBuildMeshAddTriangle(LpBuildMesh *pBuildMesh, LpMaterial *pMaterial, LwInt32 iV1, LwInt32 iV2,
                                     LwInt32 iV3, LwUInt16 uMaterialIndex, LwUInt16 uTextureIndex,
                                     LwUInt16 uRasterIndex, LwUInt16 uPipelineIndex) {
    // The array grows by exactly one triangle at a time, so adding past the initial capacity
    // reallocates on every call. Passing the expected count to _lpBuildMeshCreate avoids that.
    // Pointer and capacity change only after the allocation has succeeded.
    if (pBuildMesh->triangleCount >= pBuildMesh->triangleCapacity) {
        const size_t uBytes = size_t(pBuildMesh->triangleCount + 1) * kTriangleBytes;
        void *pArray = pBuildMesh->triangles ? LwRealloc(pBuildMesh->triangles, uBytes, 0x1030502)
                                             : LwMalloc(uBytes, 0x1230502);
        if (!pArray) {
            _lwErrorRecord(E_LW_NOMEM, int(uBytes));
            return nullptr;
        }
        pBuildMesh->triangles = static_cast<LpBuildMeshTriangle *>(pArray);
        pBuildMesh->triangleCapacity = pBuildMesh->triangleCount + 1;
    }
    // Vertex indices are cut to 16 bits: 65536 would be stored as 0.
    pBuildMesh->triangles[pBuildMesh->triangleCount++] =
        LpBuildMeshTriangle{{LwUInt16(iV1), LwUInt16(iV2), LwUInt16(iV3)}, pMaterial, uMaterialIndex, uTextureIndex,
                            uRasterIndex, uPipelineIndex};
    return pBuildMesh;
}

// Frees the triangle array before the record that points to it. The materials are only referenced
// and are left alone.
LwBool _lpBuildMeshDestroy(LpBuildMesh *pBuildMesh) {
    if (pBuildMesh->triangles) {
        LwFree(pBuildMesh->triangles);
    }
    LwFreeListFree(s_pMeshStatic, pBuildMesh);
    return 1;
}

LpMeshHeader *_lpMeshOptimise(LpBuildMesh *pBuildMesh, LwUInt32 uStripFlag) {
    if (!pBuildMesh) {
        return nullptr;
    }
    // No block is allocated for an empty build mesh, which still counts as consumed. The shared
    // header returned here must be released through _lpMeshDestroy, which recognises its address.
    if (pBuildMesh->triangleCount == 0) {
        _lpBuildMeshDestroy(pBuildMesh);
        return &s_meshop.emptyHeader;
    }
    // Only bit 0 of the flag is looked at. A strip method must leave the build mesh alive, since
    // it is destroyed below after a header is returned and stays with the caller after a null.
    LpMeshHeader *pHeader = (uStripFlag & 1) ? s_meshop.triStripMethod(pBuildMesh, s_meshop.triStripData)
                                             : _lpTriListMeshGenerate(pBuildMesh, nullptr);
    if (pHeader) {
        _lpBuildMeshDestroy(pBuildMesh);
    }
    return pHeader;
}

LwBool LpMeshSetTriStripMethod(LpMeshTriStripMethod fpMethod, void *pData) {
    // Passing null restores the default and drops pData with it, so the default never receives
    // data meant for another method.
    s_meshop.triStripMethod = fpMethod ? fpMethod : LpBuildMeshGenerateDefaultTriStrip;
    s_meshop.triStripData = fpMethod ? pData : nullptr;
    return 1;
}

LwBool LpMeshGetTriStripMethod(LpMeshTriStripMethod *pfpMethod, void **ppData) {
    if (pfpMethod) {
        *pfpMethod = s_meshop.triStripMethod;
    }
    if (ppData) {
        *ppData = s_meshop.triStripData;
    }
    return 1;
}

// ---- Builders -----------------------------------------------------------------------------

int SortPolygons(const void *pA, const void *pB) {
    // The sorted array holds pointers, so each argument is a pointer to a pointer.
    const LpBuildMeshTriangle *a = *static_cast<const LpBuildMeshTriangle *const *>(pA);
    const LpBuildMeshTriangle *b = *static_cast<const LpBuildMeshTriangle *const *>(pB);
    // Triangles of one material are equal whatever their keys say; the grouping in
    // _lpBuildMeshSortTriangles relies on this.
    if (a->material == b->material) {
        return 0;
    }
    // Compared from left to right, first difference wins: weight 0 with raster key 9 sorts before
    // weight 16 with raster key 1. Two different materials whose five keys all match compare
    // equal.
    const LwInt32 aKeys[5] = {Weight(a->material), a->rasterKey, a->pipelineKey, a->textureKey, a->materialIndex};
    const LwInt32 bKeys[5] = {Weight(b->material), b->rasterKey, b->pipelineKey, b->textureKey, b->materialIndex};
    for (int i = 0; i < 5; ++i) {
        if (aKeys[i] != bKeys[i]) {
            return aKeys[i] < bKeys[i] ? -1 : 1;
        }
    }
    return 0;
}

// The comparison is by material, so the triangles are grouped rather than
// compared: each distinct material's first triangle stands for it, those are
// sorted (few, usually), materials that compare equal share a group, and the
// triangles are placed group by group in their own order: SortPolygons order,
// stable within equal keys. Past kMaxGroups materials, a stable sort with it.
void _lpBuildMeshSortTriangles(const LpBuildMesh *pBuildMesh, const LpBuildMeshTriangle **ppSorted) {
    constexpr LwUInt32 kMaxGroups = 64;
    const LwUInt32 uTriangles = pBuildMesh->triangleCount;
    const LpBuildMeshTriangle *apFirst[kMaxGroups];
    LwUInt32 uMaterials = 0;
    LwUInt32 aSlot[kMaxGroups];  // the group of each material, in first-met order
    // Finds a material's slot, trying the previous triangle's slot first because neighbours often
    // share a material. kMaxGroups is never a valid slot and so means not found.
    auto SlotOf = [&](const LpMaterial *pMaterial, LwUInt32 uHint) {
        if (uHint < uMaterials && apFirst[uHint]->material == pMaterial) {
            return uHint;
        }
        for (LwUInt32 m = 0; m < uMaterials; ++m) {
            if (apFirst[m]->material == pMaterial) {
                return m;
            }
        }
        return kMaxGroups;
    };
    for (LwUInt32 i = 0, uLast = 0; i < uTriangles; ++i) {
        const LpBuildMeshTriangle *pTriangle = &pBuildMesh->triangles[i];
        uLast = SlotOf(pTriangle->material, uLast);
        if (uLast == kMaxGroups) {
            // Reached at the 65th distinct material: the fixed arrays are full, so all the
            // pointers are laid out in build order and sorted directly.
            if (uMaterials == kMaxGroups) {
                for (LwUInt32 t = 0; t < uTriangles; ++t) {
                    ppSorted[t] = &pBuildMesh->triangles[t];
                }
                std::stable_sort(ppSorted, ppSorted + uTriangles, [](const LpBuildMeshTriangle *pA, const LpBuildMeshTriangle *pB) {
                    return SortPolygons(&pA, &pB) < 0;
                });
                return;
            }
            uLast = uMaterials;
            apFirst[uMaterials++] = pTriangle;
        }
    }
    // The materials in order (insertion sort: stable, and they are few), then their groups.
    LwUInt32 aOrder[kMaxGroups];
    for (LwUInt32 m = 0; m < uMaterials; ++m) {
        // aOrder lists slots in sorted order. The strict comparison keeps materials that compare
        // equal in the order they were first met.
        LwUInt32 j = m;
        for (; j > 0 && SortPolygons(&apFirst[m], &apFirst[aOrder[j - 1]]) < 0; --j) {
            aOrder[j] = aOrder[j - 1];
        }
        aOrder[j] = m;
    }
    LwUInt32 uGroups = 0;
    for (LwUInt32 k = 0; k < uMaterials; ++k) {
        // Materials that compare equal get the same group number, so their triangles stay
        // interleaved in build order, just as the stable sort would leave them.
        const bool bNew = k == 0 || SortPolygons(&apFirst[aOrder[k - 1]], &apFirst[aOrder[k]]) != 0;
        uGroups += bNew ? 1 : 0;
        aSlot[aOrder[k]] = uGroups - 1;
    }
    LwUInt32 aStart[kMaxGroups + 1] = {};
    for (LwUInt32 i = 0, uLast = 0; i < uTriangles; ++i) {
        uLast = SlotOf(pBuildMesh->triangles[i].material, uLast);
        // Counts are stored one place up so that the running sum below turns them into start
        // positions. Groups of 3 and 2 triangles give 0, 3, 2 here and 0, 3, 5 after the sum.
        ++aStart[aSlot[uLast] + 1];
    }
    for (LwUInt32 g = 0; g < uGroups; ++g) {
        aStart[g + 1] += aStart[g];
    }
    for (LwUInt32 i = 0, uLast = 0; i < uTriangles; ++i) {
        uLast = SlotOf(pBuildMesh->triangles[i].material, uLast);
        // Each placement moves its group's start on by one, so triangles keep their build order
        // within the group.
        ppSorted[aStart[aSlot[uLast]]++] = &pBuildMesh->triangles[i];
    }
}

LpMeshHeader *_lpTriListMeshGenerate(LpBuildMesh *pBuildMesh, void *) {
    const LwUInt32 uTriangles = pBuildMesh->triangleCount;
    auto **ppSorted = static_cast<LpBuildMeshTriangle **>(
        LwMalloc(size_t(uTriangles ? uTriangles : 1) * sizeof(void *), 0x10502));
    if (!ppSorted) {
        _lwErrorRecord(E_LW_NOMEM, int(uTriangles * sizeof(void *)));
        return nullptr;
    }
    _lpBuildMeshSortTriangles(pBuildMesh, const_cast<const LpBuildMeshTriangle **>(ppSorted));
    LwUInt32 uMeshes = uTriangles ? 1 : 0;  // called directly, an empty build mesh makes a header without meshes
    // Counts changes of material along the sorted array, not distinct materials. Different
    // materials with equal keys may alternate, and A, B, A makes three meshes.
    for (LwUInt32 i = 1; i < uTriangles; ++i) {
        uMeshes += ppSorted[i]->material != ppSorted[i - 1]->material;
    }
    // Everything lives in one block, so the mesh count must be known before allocating. With
    // 8-byte pointers, 2 meshes and 10 triangles take 16 + 48 + 60 = 124 bytes.
    const LwUInt32 uBytes = LwUInt32(sizeof(LpMeshHeader) + sizeof(LpMesh) * uMeshes + 6 * uTriangles);
    LpMeshHeader *pHeader = _lpMeshHeaderCreate(uBytes);
    if (!pHeader) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        LwFree(ppSorted);
        return nullptr;
    }
    *pHeader = LpMeshHeader{MeshTriList, LwUInt16(uMeshes), _lpMeshGetNextSerialNumber(), 3 * uTriangles, 0};
    // The header has to be filled first, because its meshOffset is read to find the records.
    LpMesh *pMeshes = LpMeshHeaderMeshes(pHeader);
    LwUInt16 *pIndex = reinterpret_cast<LwUInt16 *>(pMeshes + uMeshes);
    LpMesh *pMesh = pMeshes;
    if (uTriangles) {
        *pMesh = LpMesh{pIndex, 0, ppSorted[0]->material};
    }
    for (LwUInt32 i = 0; i < uTriangles; ++i) {
        // The same test as in the count above, so exactly uMeshes records are filled and each
        // one's indices are contiguous.
        if (ppSorted[i]->material != pMesh->material) {
            ++pMesh;
            *pMesh = LpMesh{pIndex, 0, ppSorted[i]->material};
        }
        for (int k = 0; k < 3; ++k) {
            *pIndex++ = ppSorted[i]->vertexIndex[k];
        }
        pMesh->indexCount += 3;
    }
    // Triangles move only within their own mesh, so the records' index pointers and counts stay
    // correct.
    for (LwUInt32 m = 0; m < uMeshes; ++m) {
        ReorderInBatches(pMeshes[m].indices, pMeshes[m].indexCount);
    }
    LwFree(ppSorted);
    return pHeader;
}

LpMeshHeader *LpBuildMeshGenerateTrivialTriStrip(LpBuildMesh *pBuildMesh, void *) {
    // Makes each triangle its own mesh of three indices, in build order, with no sorting or
    // joining by material.
    const LwUInt32 uTriangles = pBuildMesh->triangleCount;
    // The 30 bytes per triangle are a 24-byte mesh record, its size with 8-byte pointers, plus
    // three 2-byte indices.
    const LwUInt32 uBytes = LwUInt32(sizeof(LpMeshHeader)) + 30 * uTriangles;
    LpMeshHeader *pHeader = _lpMeshHeaderCreate(uBytes);
    if (!pHeader) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return nullptr;
    }
    std::memset(pHeader, 0xCD, uBytes);
    *pHeader = LpMeshHeader{MeshTriStrip, LwUInt16(uTriangles), 0, 3 * uTriangles, 0};
    LpMesh *pMeshes = LpMeshHeaderMeshes(pHeader);
    // Index storage starts after the last record, and triangle i owns entries 3 * i to 3 * i + 2.
    auto *pIndices = reinterpret_cast<LwUInt16 *>(pMeshes + uTriangles);
    for (LwUInt32 i = 0; i < uTriangles; ++i) {
        const LpBuildMeshTriangle &triangle = pBuildMesh->triangles[i];
        pMeshes[i] = LpMesh{pIndices + 3 * i, 3, triangle.material};
        std::memcpy(pIndices + 3 * i, triangle.vertexIndex, 6);
    }
    return pHeader;
}
