// Tests only: a world built by hand with two sectors under one plane, as no
// creation function makes it, and the harness's read-and-write of one world
// chunk.
#pragma once

#include <cstring>
#include <vector>

#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpWorld.h"

template <typename T>
T *LpTestWorldArray(LwInt32 iCount) {
    return static_cast<T *>(LwMalloc(sizeof(T) * size_t(iCount), 0x3000B));
}

// A sector without vertices or triangles, as a created world's.
inline LpWorldSector *LpTestEmptyWorldSector() {
    auto *pSector = static_cast<LpWorldSector *>(LwMalloc(size_t(_sectorTKList.m_iSizeOfStruct), 0x3000B));
    *pSector = LpWorldSector{};
    pSector->type = lpWORLDSECTOR_TYPE;
    _lwLinkListInitialize(&pSector->atomicTies);
    _lwLinkListInitialize(&pSector->lightTies);
    _lwPluginRegistryInitObject(&_sectorTKList, pSector);
    return pSector;
}

// A sector of four vertices (x, y0 + i, i) with normals, pre-lit colours and
// one coordinate set, and two triangles naming materials 0 and iTopMaterial
// of its window from iBase on.
inline LpWorldSector *LpTestWorldSector(float y0, LwUInt16 uBase, LwUInt16 uTopMaterial) {
    auto *pSector = static_cast<LpWorldSector *>(LwMalloc(size_t(_sectorTKList.m_iSizeOfStruct), 0x3000B));
    *pSector = LpWorldSector{};
    pSector->type = lpWORLDSECTOR_TYPE;
    _lwLinkListInitialize(&pSector->atomicTies);
    _lwLinkListInitialize(&pSector->lightTies);
    pSector->vertexCount = 4;
    pSector->triangleCount = 2;
    pSector->materialIndexBase = uBase;
    pSector->vertices = LpTestWorldArray<LwV3d>(4);
    pSector->normals = LpTestWorldArray<LwUInt32>(4);
    pSector->preLitColors = LpTestWorldArray<LwRGBA>(4);
    pSector->texCoords[0] = LpTestWorldArray<LwTexCoords>(4);
    pSector->triangles = LpTestWorldArray<LpWorldSectorTriangle>(2);
    for (LwInt32 v = 0; v < 4; ++v) {
        pSector->vertices[v] = LwV3d{float(v % 2), y0 + float(v), float(v)};
        pSector->normals[v] = 0x01020300u + LwUInt32(v);
        pSector->preLitColors[v] = LwRGBA{LwUInt8(v), 20, 30, 255};
        pSector->texCoords[0][v] = LwTexCoords{0.5f * float(v), 1.0f - float(v)};
    }
    pSector->triangles[0] = LpWorldSectorTriangle{{0, 1, 2}, 0};
    pSector->triangles[1] = LpWorldSectorTriangle{{1, 3, 2}, uTopMaterial};
    LwBBoxCalculate(&pSector->tightBoundingBox, pSector->vertices, 4);
    _lwPluginRegistryInitObject(&_sectorTKList, pSector);
    return pSector;
}

// World y from -10 to 10 split at y = 0 with overlapping bounds 1 and -1;
// two materials, the left sector over both, the right one's window from 1.
inline LpWorld *LpTestBspWorld() {
    const LwBBox box = {{10.0f, 10.0f, 10.0f}, {-10.0f, -10.0f, -10.0f}};
    LpWorld *pWorld = LpWorldCreate(&box);
    for (int i = 0; i < 2; ++i) {
        LpMaterial *pMaterial = LpMaterialCreate();
        const LwRGBA colour = {LwUInt8(60 * i), 2, 3, 255};
        LpMaterialSetColor(pMaterial, &colour);
        _lpMaterialListAppendMaterial(&pWorld->materialList, pMaterial);
        LpMaterialDestroy(pMaterial);
    }
    LpWorldLock(pWorld);
    _lpWorldSectorDestroyRecurse(pWorld->topSector);
    auto *pPlane = static_cast<LpPlaneSector *>(LwMalloc(sizeof(LpPlaneSector), 0x3000B));
    *pPlane = LpPlaneSector{4, 0.0f, LpTestWorldSector(-4.0f, 0, 1), LpTestWorldSector(0.5f, 1, 0), 1.0f, -1.0f};
    pWorld->topSector = pPlane;
    pWorld->flags = GeometryNormals | GeometryPrelit | GeometryTextured | GeometryTriStrip | WorldSectorsOverlap;
    pWorld->texCoordSetCount = 1;
    pWorld->origin = LwV3d{1.0f, 2.0f, 3.0f};
    _lpWorldSetupSectorBoundingBoxes(pWorld);
    LpWorldUnlock(pWorld);
    return pWorld;
}

inline std::vector<LwUInt8> LpTestWorldBytes(const LpWorld *pWorld) {
    LwStream *pStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    LpWorldStreamWrite(pWorld, pStream);
    LwMemory memory = {nullptr, 0};
    LwStreamClose(pStream, &memory);
    std::vector<LwUInt8> bytes(memory.start, memory.start + memory.length);
    LwFree(memory.start);
    return bytes;
}

// A one-sector world whose triangle is stored as the words (2, 0, 1, 3) under
// a sector structure of the given version.
inline std::vector<LwUInt8> LpTestLegacyTriangleWorld(LwUInt32 uVersion) {
    const LwBBox box = {{10.0f, 10.0f, 10.0f}, {-10.0f, -10.0f, -10.0f}};
    LpWorld *pWorld = LpWorldCreate(&box);
    for (int i = 0; i < 4; ++i) {
        LpMaterial *pMaterial = LpMaterialCreate();
        _lpMaterialListAppendMaterial(&pWorld->materialList, pMaterial);
        LpMaterialDestroy(pMaterial);
    }
    LpWorldLock(pWorld);
    _lpWorldSectorDestroyRecurse(pWorld->topSector);
    LpWorldSector *pSector = LpTestWorldSector(0.0f, 0, 1);
    pSector->triangleCount = 1;
    pSector->triangles[0] = LpWorldSectorTriangle{{2, 0, 1}, 3};
    pWorld->topSector = pSector;
    pWorld->flags = GeometryNormals | GeometryPrelit | GeometryTextured;
    pWorld->texCoordSetCount = 1;
    LpWorldUnlock(pWorld);
    std::vector<LwUInt8> bytes = LpTestWorldBytes(pWorld);
    // After the world's two headers and structure, the material list and the root's header.
    const size_t uSectorStructure = 24 + 64 + 12 + _lpMaterialListStreamGetSize(&pWorld->materialList) + 12;
    LpWorldDestroy(pWorld);
    // The structure's header again, stamped with the older version.
    LwStream *pHeader = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    LwUInt32 uLength = 0;
    std::memcpy(&uLength, &bytes[uSectorStructure + 4], 4);
    _lwStreamWriteVersionedChunkHeader(pHeader, lwID_STRUCT, LwInt32(uLength), uVersion, 0);
    LwMemory memory = {nullptr, 0};
    LwStreamClose(pHeader, &memory);
    std::memcpy(&bytes[uSectorStructure], memory.start, 12);
    LwFree(memory.start);
    return bytes;
}

// Reads one world chunk from in, writes it to out and destroys it.
inline bool LpTestWorldReadAndWrite(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_WORLD, nullptr, nullptr)) {
        return false;
    }
    LpWorld *pWorld = LpWorldStreamRead(in);
    if (!pWorld) {
        return false;
    }
    const bool bWritten = LpWorldStreamWrite(pWorld, out) != nullptr;
    LpWorldDestroy(pWorld);
    return bWritten;
}
