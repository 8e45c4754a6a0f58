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

// A sector of uVertices vertices (x, y0 + i, i) with normals, pre-lit colours
// and one coordinate set, and a fan of triangles naming the first material of
// its window from uBase on.
inline LpWorldSector *LpTestWorldSector(float y0, LwUInt16 uBase, LwUInt16 uVertices) {
    auto *pSector = LpTestEmptyWorldSector();
    const LwUInt16 uTriangles = LwUInt16(uVertices - 2);
    pSector->vertexCount = uVertices;
    pSector->triangleCount = uTriangles;
    pSector->materialIndexBase = uBase;
    pSector->vertices = LpTestWorldArray<LwV3d>(uVertices);
    pSector->normals = LpTestWorldArray<LwUInt32>(uVertices);
    pSector->preLitColors = LpTestWorldArray<LwRGBA>(uVertices);
    pSector->texCoords[0] = LpTestWorldArray<LwTexCoords>(uVertices);
    pSector->triangles = LpTestWorldArray<LpWorldSectorTriangle>(uTriangles);
    for (LwInt32 v = 0; v < uVertices; ++v) {
        pSector->vertices[v] = LwV3d{float(v % 2), y0 + float(v), float(v)};
        pSector->normals[v] = 0x01020300u + LwUInt32(v);
        pSector->preLitColors[v] = LwRGBA{LwUInt8(v), 20, 30, 255};
        pSector->texCoords[0][v] = LwTexCoords{0.5f * float(v), 1.0f - float(v)};
    }
    for (LwUInt16 t = 0; t < uTriangles; ++t) {
        pSector->triangles[t] = LpWorldSectorTriangle{{0, LwUInt16(t + 1), LwUInt16(t + 2)}, 0};
    }
    LwBBoxCalculate(&pSector->tightBoundingBox, pSector->vertices, uVertices);
    return pSector;
}

// World y from -10 to 10 split at y = 0 with overlapping bounds 1 and -1;
// sectors of uVertices vertices (none: empty sectors) with one triangle per
// vertex past two, the right one's window from 1 (the second of the
// iMaterials materials; without any, the meshes leave the triangles out).
inline LpWorld *LpTestBspWorld(int iMaterials = 2, LwUInt16 uVertices = 3) {
    const LwBBox box = {{10.0f, 10.0f, 10.0f}, {-10.0f, -10.0f, -10.0f}};
    LpWorld *pWorld = LpWorldCreate(&box);
    for (int i = 0; i < iMaterials; ++i) {
        LpMaterial *pMaterial = LpMaterialCreate();
        const LwRGBA colour = {LwUInt8(60 * i), 2, 3, 255};
        LpMaterialSetColor(pMaterial, &colour);
        _lpMaterialListAppendMaterial(&pWorld->materialList, pMaterial);
        LpMaterialDestroy(pMaterial);
    }
    LpWorldLock(pWorld);
    _lpWorldSectorDestroyRecurse(pWorld->topSector);
    auto Sector = [uVertices](float y0, LwUInt16 uBase) {
        return uVertices ? LpTestWorldSector(y0, uBase, uVertices) : LpTestEmptyWorldSector();
    };
    auto *pPlane = static_cast<LpPlaneSector *>(LwMalloc(sizeof(LpPlaneSector), 0x3000B));
    *pPlane = LpPlaneSector{4, 0.0f, Sector(-4.0f, 0), Sector(0.5f, 1), 1.0f, -1.0f};
    pWorld->topSector = pPlane;
    pWorld->flags = GeometryNormals | GeometryPrelit | GeometryTextured | WorldSectorsOverlap;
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

// A one-sector world of iMaterials materials and four vertices with every
// array whose one triangle is stored as the words (2, 0, 1, 3) under a sector structure of the
// given version.
inline std::vector<LwUInt8> LpTestLegacyTriangleWorld(LwUInt32 uVersion, int iMaterials) {
    const LwBBox box = {{10.0f, 10.0f, 10.0f}, {-10.0f, -10.0f, -10.0f}};
    LpWorld *pWorld = LpWorldCreate(&box);
    for (int i = 0; i < iMaterials; ++i) {
        LpMaterial *pMaterial = LpMaterialCreate();
        _lpMaterialListAppendMaterial(&pWorld->materialList, pMaterial);
        LpMaterialDestroy(pMaterial);
    }
    LpWorldLock(pWorld);
    _lpWorldSectorDestroyRecurse(pWorld->topSector);
    LpWorldSector *pSector = LpTestWorldSector(0.0f, 0, 4);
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
