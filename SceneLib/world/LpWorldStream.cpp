// The world chunk (type 11) with its plane-sector (10) and world-sector (9)
// chunks. A read world is one zeroed block: the world first, then its sectors
// and their arrays handed out by a cursor in stream order. The reader checks
// every count the structures give against what the tree's bytes can hold
// before the block is sized by them, and the cursor never passes the block.
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwPluginStream.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClumpModule.h"
#include "SceneLib/world/LpMesh.h"
#include "SceneLib/world/LpWorld.h"

namespace {

constexpr LwUInt32 kWorldHintWorldStream = 0x3000B;
constexpr LwUInt32 kSortCheckHint = 0x1050B;
// Fewest stream bytes a sector takes: its headers and structure.
constexpr uint64_t kMinWorldSectorBytes = 12 + 12 + 44 + 12;
// With chunk headers of 12 bytes, a plane sector is its own header, the structure's header and a
// 24-byte record: 48 bytes. A world sector has a 44-byte record and a further header for its
// plug-in data, and comes to 80. TotalsFit multiplies these out to test the promised counts.
constexpr uint64_t kMinPlaneSectorBytes = 12 + 12 + 24;
constexpr uint64_t kAlign = 8;  // sector records hold pointers
// The takes of one world sector: its record and at most positions, normals,
// pre-lit colours, eight coordinate sets and triangles.
constexpr uint64_t kTakesPerWorldSector = 13;

// Works on either kind of sector because both are read through the type field, which has to sit at
// the same place in both records. World sectors carry a negative type; the plane types the reader
// accepts are 0, 4 and 8.
bool IsWorldSector(const void *pSector) { return static_cast<const LpPlaneSector *>(pSector)->type < 0; }

// Gives the bytes the arrays take, for one sector or a whole world. With 4 vertices, 2 triangles,
// one coordinate set and normals it is 48 + 16 + 32 + 16 = 112. The reader demands exactly this
// length and BlockBytes reserves by it, so a layout change has to be made here, in
// WriteWorldSector and in ReadArrays together.
uint64_t ArrayBytes(LwInt32 iFormat, LwInt32 iSets, uint64_t uVertices, uint64_t uTriangles) {
    // Native geometry has no arrays in the structure, and the reader and writer skip them under
    // this same flag.
    if (iFormat & GeometryNative) {
        return 0;
    }
    // The sum is kept in 64 bits because world totals come through here too: 2^31 - 1 vertices at
    // 12 bytes each would overflow 32 bits.
    uint64_t uBytes = 12 * uVertices + 8 * uTriangles + 8 * uint64_t(iSets) * uVertices;
    uBytes += (iFormat & GeometryNormals) ? 4 * uVertices : 0;
    uBytes += (iFormat & GeometryPrelit) ? 4 * uVertices : 0;
    return uBytes;
}

// ---- Sizes and writing ------------------------------------------------------------------------

LwUInt32 WorldSectorStructureSize(const LpWorld *pWorld, const LpWorldSector *pSector) {
    return 44 + LwUInt32(ArrayBytes(pWorld->flags, pWorld->texCoordSetCount, pSector->vertexCount,
                                    pSector->triangleCount));
}

// A tree deeper than the walks' stack is neither sized nor written: 0 / null.
LwUInt32 SectorPartSize(const LpWorld *pWorld, const void *pSector, LwInt32 iDepth) {
    if (IsWorldSector(pSector)) {
        const auto *pWorldSector = static_cast<const LpWorldSector *>(pSector);
        // The size is the chunk's payload, without the sector's own header. The 24 covers the
        // headers of the structure and of the plug-in data inside it.
        return WorldSectorStructureSize(pWorld, pWorldSector) +
               LwUInt32(_lwPluginRegistryGetSize(&_sectorTKList, pWorldSector)) + 24;
    }
    // Zero is not a usable size for a subtree that is too deep. LpWorldStreamWrite runs Count
    // first with the same limit and refuses such a tree, so this zero does not end up in a header
    // it writes.
    if (iDepth >= lpWORLD_MAXBSPDEPTH) {
        return 0;
    }
    const auto *pPlane = static_cast<const LpPlaneSector *>(pSector);
    // The 60 is 12 for the structure's header, 24 for the plane record and 12 for each child's
    // chunk header, since a child's size leaves its own header out.
    return SectorPartSize(pWorld, pPlane->leftChild, iDepth + 1) +
           SectorPartSize(pWorld, pPlane->rightChild, iDepth + 1) + 60;
}

struct Totals {
    LwInt32 planeSectors = 0;
    LwInt32 worldSectors = 0;
    LwInt32 triangles = 0;
    LwInt32 vertices = 0;
};

bool Count(const void *pSector, Totals *pTotals, LwInt32 iDepth) {
    if (IsWorldSector(pSector)) {
        const auto *pWorldSector = static_cast<const LpWorldSector *>(pSector);
        ++pTotals->worldSectors;
        pTotals->triangles += pWorldSector->triangleCount;
        pTotals->vertices += pWorldSector->vertexCount;
        return true;
    }
    const auto *pPlane = static_cast<const LpPlaneSector *>(pSector);
    ++pTotals->planeSectors;
    // Fails on a plane sector at the depth limit, while a world sector at that depth still passes,
    // the same rule ReadPlaneSector applies. After a failure the totals are incomplete and must
    // not be used.
    return iDepth < lpWORLD_MAXBSPDEPTH && Count(pPlane->leftChild, pTotals, iDepth + 1) &&
           Count(pPlane->rightChild, pTotals, iDepth + 1);
}

bool WriteWorldSector(const LpWorld *pWorld, const LpWorldSector *pSector, LwStream *pStream) {
    const LwUInt32 uVertices = pSector->vertexCount;
    const LwUInt32 uTriangles = pSector->triangleCount;
    const LwInt32 iFlags = pWorld->flags;
    const bool bArrays = !(iFlags & GeometryNative);
    // Arrays the counts and format call for must be there to be written.
    if (bArrays && ((uVertices && (!pSector->vertices || ((iFlags & GeometryNormals) && !pSector->normals) ||
                                   ((iFlags & GeometryPrelit) && !pSector->preLitColors))) ||
                    (uTriangles && !pSector->triangles))) {
        _lwErrorRecord(E_LW_NULLP);
        return false;
    }
    // Every set the world declares must be present, because the structure's length follows from
    // the world's set count and not from the sector's pointers. These tests come before the first
    // header, so a sector without its arrays leaves no partial chunk of its own.
    for (LwInt32 s = 0; bArrays && uVertices && s < pWorld->texCoordSetCount; ++s) {
        if (!pSector->texCoords[s]) {
            _lwErrorRecord(E_LW_NULLP);
            return false;
        }
    }
    LpWorldSectorChunkInfo info = {pSector->materialIndexBase,
                                   LwInt32(uTriangles),
                                   LwInt32(uVertices),
                                   pSector->tightBoundingBox.inf,
                                   pSector->tightBoundingBox.sup,
                                   0,
                                   0};
    // The headers carry lengths worked out in advance, so the writes below must add up to exactly
    // WorldSectorStructureSize. Their order is vertices, normals, colours, coordinate sets,
    // triangles, the order in which ReadArrays takes them.
    if (!_lwStreamWriteChunkHeader(pStream, lpID_WORLDSECTOR, SectorPartSize(pWorld, pSector, 0)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, WorldSectorStructureSize(pWorld, pSector)) ||
        !LwStreamWriteInt32(pStream, reinterpret_cast<const LwInt32 *>(&info), sizeof info)) {
        return false;
    }
    if (bArrays && uVertices) {
        if (!LwStreamWriteReal(pStream, &pSector->vertices->x, 12 * uVertices) ||
            ((iFlags & GeometryNormals) && !LwStreamWrite(pStream, pSector->normals, 4 * uVertices)) ||
            ((iFlags & GeometryPrelit) && !LwStreamWrite(pStream, pSector->preLitColors, 4 * uVertices))) {
            return false;
        }
        for (LwInt32 s = 0; s < pWorld->texCoordSetCount; ++s) {
            if (!LwStreamWriteReal(pStream, &pSector->texCoords[s]->u, 8 * uVertices)) {
                return false;
            }
        }
    }
    if (bArrays && uTriangles &&
        !LwStreamWriteInt16(pStream, reinterpret_cast<const LwInt16 *>(pSector->triangles), 8 * uTriangles)) {
        return false;
    }
    return _lwPluginRegistryWriteDataChunks(&_sectorTKList, pStream, pSector) != nullptr;
}

bool WriteSector(const LpWorld *pWorld, const void *pSector, LwStream *pStream) {
    if (IsWorldSector(pSector)) {
        return WriteWorldSector(pWorld, static_cast<const LpWorldSector *>(pSector), pStream);
    }
    const auto *pPlane = static_cast<const LpPlaneSector *>(pSector);
    // The two flags tell the reader which kind of chunk each child is, and ReadChild picks the
    // chunk to look for by them. The children follow inside this chunk, left before right.
    const LpPlaneSectorChunkInfo info = {pPlane->type,
                                         pPlane->value,
                                         IsWorldSector(pPlane->leftChild) ? 1 : 0,
                                         IsWorldSector(pPlane->rightChild) ? 1 : 0,
                                         pPlane->leftBound,
                                         pPlane->rightBound};
    // Each plane sector measures its own subtree afresh with the depth counted from 0. A subtree
    // is no deeper than the whole tree, which Count has already accepted, so the limit is not met
    // here.
    return _lwStreamWriteChunkHeader(pStream, lpID_PLANESECTOR, SectorPartSize(pWorld, pPlane, 0)) &&
           _lwStreamWriteChunkHeader(pStream, lwID_STRUCT, sizeof info) &&
           LwStreamWriteInt32(pStream, reinterpret_cast<const LwInt32 *>(&info), sizeof info) &&
           WriteSector(pWorld, pPlane->leftChild, pStream) && WriteSector(pWorld, pPlane->rightChild, pStream);
}

// ---- Reading ------------------------------------------------------------------------------------

// Hands out the block in stream order and counts what the structure promised.
struct Cursor {
    // The next free byte of the block. It only moves forward, and nothing is handed back when a
    // read fails, since the block is a single allocation.
    LwUInt8 *at;
    LwUInt8 *end;
    LwInt32 sectorSize;
    // These four are what is still unspent of the totals in the world's structure. Each sector
    // draws them down and is refused if it asks for more than is left; LpWorldStreamRead wants
    // them all at zero in the end.
    LwInt32 worldSectorsLeft;
    LwInt32 planeSectorsLeft;
    LwInt32 verticesLeft;
    LwInt32 trianglesLeft;

    void *Take(uint64_t uBytes) {
        // Rounds up to a multiple of 8: an address with remainder 4 moves on by (8 - 4) % 8 = 4,
        // and one already aligned by (8 - 0) % 8 = 0.
        auto uAt = reinterpret_cast<uintptr_t>(at);
        LwUInt8 *pAligned = at + ((kAlign - uAt % kAlign) % kAlign);
        // Rounding alone can carry pAligned past the end, so that is tested before the
        // subtraction, whose negative result would turn into a huge unsigned number and let the
        // request through.
        if (pAligned > end || uBytes > uint64_t(end - pAligned)) {
            return nullptr;
        }
        at = pAligned + uBytes;
        return pAligned;
    }
};

struct Reader {
    // Starts as the caller's stream and is switched to the in-memory copy by ReadTree.
    LwStream *stream;
    Cursor cursor;
    LpWorld *world;
    // Flags from the world's structure. Sectors store no format of their own, so this decides
    // which arrays each of them must hold.
    LwInt32 format;
};

void *ReadChild(Reader *pReader, bool bWorldSector, LwInt32 iDepth);

// Every triangle names vertices of its sector and, with a material list, an
// entry of it through the sector's window.
bool TrianglesInRange(const LpWorld *pWorld, const LpWorldSector *pSector) {
    const LwInt32 iMaterials = pWorld->materialList.count;
    for (LwInt32 t = 0; t < pSector->triangleCount; ++t) {
        const LpWorldSectorTriangle &triangle = pSector->triangles[t];
        for (LwUInt16 uIndex : triangle.vertexIndices) {
            if (uIndex >= pSector->vertexCount) {
                return false;
            }
        }
        // With 5 materials and a window base of 3, index 1 names entry 4 and passes, while index 2
        // gives 5 and is refused. An empty list leaves the material index unchecked.
        if (iMaterials > 0 && LwInt32(pSector->materialIndexBase) + triangle.materialIndex >= iMaterials) {
            return false;
        }
    }
    return true;
}

// Each material's triangles should use one run of vertices; a sector whose
// runs add up to more than its vertices is only reported.
bool CheckSorted(const LpWorld *pWorld, const LpWorldSector *pSector) {
    const LwInt32 iMaterials = pWorld->materialList.count;
    // Native sectors and those without triangles still have the null pointer of the zeroed block
    // and pass here, and with fewer than two materials there are no runs to compare.
    if (iMaterials < 2 || !pSector->triangles) {
        return true;
    }
    struct Range {
        LwInt32 minimum;
        LwInt32 maximum;
    };
    auto *pRanges = static_cast<Range *>(LwMalloc(sizeof(Range) * size_t(iMaterials), kSortCheckHint));
    if (!pRanges) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(Range) * size_t(iMaterials)));
        return false;
    }
    for (LwInt32 m = 0; m < iMaterials; ++m) {
        // An empty range: 0x10000 is above any 16-bit index and -1 below any, so the first vertex
        // sets both ends. A material that no triangle uses keeps its -1 and adds nothing to the
        // sum.
        pRanges[m] = Range{0x10000, -1};
    }
    for (LwInt32 t = 0; t < pSector->triangleCount; ++t) {
        const LpWorldSectorTriangle &triangle = pSector->triangles[t];
        // The index stays inside pRanges because TrianglesInRange ran first and required base plus
        // index to be below the material count, with a base that is not negative.
        Range &range = pRanges[triangle.materialIndex];
        for (LwUInt16 uIndex : triangle.vertexIndices) {
            range.minimum = uIndex < range.minimum ? uIndex : range.minimum;
            range.maximum = uIndex > range.maximum ? uIndex : range.maximum;
        }
    }
    LwInt32 iSum = 0;
    // With 10 vertices, one material spanning 0 to 5 and another 4 to 9 give 6 + 6 = 12, so the
    // overlap brings the warning. The sector is accepted all the same; only a failed allocation
    // makes this function return false.
    for (LwInt32 m = 0; m < iMaterials; ++m) {
        iSum += pRanges[m].maximum >= 0 ? pRanges[m].maximum - pRanges[m].minimum + 1 : 0;
    }
    LwFree(pRanges);
    if (iSum > pSector->vertexCount) {
        _lwdbsprintf("Warning: World sector is in an invalid format for LxPipeline rendering. There may be visible "
                     "artifacts and/or decreased performance.");
    }
    return true;
}

bool ReadArrays(Reader *pReader, LpWorldSector *pSector, LwUInt32 uVersion) {
    LwStream *pStream = pReader->stream;
    const LwInt32 iFormat = pReader->format;
    const LwUInt32 uVertices = pSector->vertexCount;
    const LwUInt32 uTriangles = pSector->triangleCount;
    // Each array is taken from the block and then filled, in stream order. Arrays the format or
    // counts do not call for keep the null of the zeroed block.
    if (uVertices) {
        pSector->vertices = static_cast<LwV3d *>(pReader->cursor.Take(12 * uVertices));
        if (!pSector->vertices || !LwStreamReadReal(pStream, &pSector->vertices->x, 12 * uVertices)) {
            return false;
        }
        if (iFormat & GeometryNormals) {
            pSector->normals = static_cast<LwUInt32 *>(pReader->cursor.Take(4 * uVertices));
            if (!pSector->normals || LwStreamRead(pStream, pSector->normals, 4 * uVertices) != 4 * uVertices) {
                return false;
            }
        }
        if (iFormat & GeometryPrelit) {
            pSector->preLitColors = static_cast<LwRGBA *>(pReader->cursor.Take(4 * uVertices));
            if (!pSector->preLitColors ||
                LwStreamRead(pStream, pSector->preLitColors, 4 * uVertices) != 4 * uVertices) {
                return false;
            }
        }
        for (LwInt32 s = 0; s < pReader->world->texCoordSetCount; ++s) {
            pSector->texCoords[s] = static_cast<LwTexCoords *>(pReader->cursor.Take(8 * uVertices));
            if (!pSector->texCoords[s] || !LwStreamReadReal(pStream, &pSector->texCoords[s]->u, 8 * uVertices)) {
                return false;
            }
        }
    }
    if (uTriangles) {
        pSector->triangles = static_cast<LpWorldSectorTriangle *>(pReader->cursor.Take(8 * uTriangles));
        if (!pSector->triangles ||
            !LwStreamReadInt16(pStream, reinterpret_cast<LwInt16 *>(pSector->triangles), 8 * uTriangles)) {
            return false;
        }
        // The four values were read straight into the fields, so in an old chunk materialIndex
        // holds the last vertex. Stored 5, 10, 11, 12 becomes vertices 10, 11, 12 with material 5.
        // This has to happen before TrianglesInRange, which would otherwise test the material as a
        // vertex.
        if (uVersion <= lpWORLD_LEGACYTRIANGLEVERSION) {
            // Stored material first: (material, v0, v1, v2) becomes (v0, v1, v2, material).
            for (LwUInt32 t = 0; t < uTriangles; ++t) {
                LpWorldSectorTriangle &triangle = pSector->triangles[t];
                const LwUInt16 uMaterial = triangle.vertexIndices[0];
                triangle.vertexIndices[0] = triangle.vertexIndices[1];
                triangle.vertexIndices[1] = triangle.vertexIndices[2];
                triangle.vertexIndices[2] = triangle.materialIndex;
                triangle.materialIndex = uMaterial;
            }
        }
    }
    return true;
}

LpWorldSector *ReadWorldSector(Reader *pReader) {
    LwStream *pStream = pReader->stream;
    LwUInt32 uLength = 0, uVersion = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, &uVersion)) {
        return nullptr;
    }
    LpWorldSectorChunkInfo info;
    // The structure's length covers the arrays as well as the record, so only a lower bound can be
    // tested until the counts have been read.
    if (uLength < sizeof info ||
        !LwStreamReadInt32(pStream, reinterpret_cast<LwInt32 *>(&info), sizeof info)) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    // Nothing is taken from the block until every count has passed. The sector of 4 vertices and 2
    // triangles worked out at ArrayBytes must have a length of exactly 44 + 112 = 156. If the
    // world promised 100 vertices, a sector of 60 followed by one of 50 fails on the second, as
    // only 40 are left.
    Cursor &cursor = pReader->cursor;
    // Counts are kept in 16 bits, and the structure holds exactly the arrays they call for.
    if (info.matListWindowBase < 0 || info.matListWindowBase > 0xFFFF || info.numTriangles < 0 ||
        info.numTriangles > 0xFFFF || info.numVertices < 0 || info.numVertices > 0xFFFF ||
        uLength != 44 + ArrayBytes(pReader->format, pReader->world->texCoordSetCount, LwUInt32(info.numVertices),
                                   LwUInt32(info.numTriangles)) ||
        cursor.worldSectorsLeft < 1 || info.numVertices > cursor.verticesLeft ||
        info.numTriangles > cursor.trianglesLeft) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    // The record's size is the one in the sector's plug-in registry rather than a sizeof, and
    // BlockBytes reserves by the same figure.
    auto *pSector = static_cast<LpWorldSector *>(cursor.Take(LwUInt32(cursor.sectorSize)));
    if (!pSector) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    --cursor.worldSectorsLeft;
    cursor.verticesLeft -= info.numVertices;
    cursor.trianglesLeft -= info.numTriangles;
    pSector->type = lpWORLDSECTOR_TYPE;
    pSector->tightBoundingBox = LwBBox{info.sup, info.inf};
    pSector->materialIndexBase = LwUInt16(info.matListWindowBase);
    pSector->triangleCount = LwUInt16(info.numTriangles);
    pSector->vertexCount = LwUInt16(info.numVertices);
    _lwLinkListInitialize(&pSector->atomicTies);
    _lwLinkListInitialize(&pSector->lightTies);
    if (!_lwPluginRegistryInitObject(&_sectorTKList, pSector)) {
        // Marks the record as owning nothing, and the null result keeps it out of the tree.
        pSector->type = lpSECTOR_OWNSNOTHING;
        return nullptr;
    }
    // From here on a failure cannot simply return, because the plug-in data has been set up. The
    // steps chain through bOk to the one clean-up below.
    bool bOk = true;
    if (!(pReader->format & GeometryNative)) {
        bOk = ReadArrays(pReader, pSector, uVersion);
        if (bOk && !TrianglesInRange(pReader->world, pSector)) {
            _lwErrorRecord(E_LW_READ);
            bOk = false;
        }
    }
    bOk = bOk && CheckSorted(pReader->world, pSector);
    if (bOk) {
        // The record is cleared first so that a plug-in id left from an earlier read is not acted
        // on for this sector. The rights are invoked only after the sector's data chunks have been
        // read successfully.
        LwPluginRights *pRights = _lwPluginRegistryRights();
        *pRights = LwPluginRights{};
        bOk = _lwPluginRegistryReadDataChunks(&_sectorTKList, pStream, pSector) != nullptr;
        if (bOk && pRights->m_uPluginID) {
            _lwPluginRegistryInvokeRights(&_sectorTKList, pRights->m_uPluginID, pSector, pRights->m_uExtraData);
        }
    }
    if (!bOk) {
        _lwErrorRecord(E_LW_READ);  // the first error on record stays
        _lwPluginRegistryPlaceValidationCodes(&_sectorTKList, pSector);
        _lpWorldSectorDeinstanceAll(pSector);
        return nullptr;
    }
    return pSector;
}

LpPlaneSector *ReadPlaneSector(Reader *pReader, LwInt32 iDepth) {
    LwStream *pStream = pReader->stream;
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return nullptr;
    }
    LpPlaneSectorChunkInfo info;
    if (!_lpReadStructRecord(pStream, &info, sizeof info, uLength)) {
        return nullptr;
    }
    // The depth test also bounds the recursion through ReadChild, whatever the stream holds. A
    // world sector may still sit at the limit itself, because it ends its branch.
    Cursor &cursor = pReader->cursor;
    // The walks keep at most lpWORLD_MAXBSPDEPTH pending subtrees, and an axis is a component's offset.
    if (iDepth >= lpWORLD_MAXBSPDEPTH || (info.type != 0 && info.type != 4 && info.type != 8) ||
        cursor.planeSectorsLeft < 1) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    auto *pPlane = static_cast<LpPlaneSector *>(cursor.Take(sizeof(LpPlaneSector)));
    if (!pPlane) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    --cursor.planeSectorsLeft;
    pPlane->type = info.type;
    pPlane->value = info.value;
    // Without the overlap flag the stored bounds are ignored and both become the plane's own
    // value, so the two sides meet at the plane. LpWorldStreamWrite always sets the flag, so the
    // bounds it stores are kept.
    const bool bOverlap = (pReader->format & WorldSectorsOverlap) != 0;
    pPlane->leftBound = bOverlap ? info.leftBound : info.value;
    pPlane->rightBound = bOverlap ? info.rightBound : info.value;
    pPlane->leftChild = ReadChild(pReader, info.leftIsWorldSector != 0, iDepth + 1);
    if (!pPlane->leftChild) {
        return nullptr;
    }
    pPlane->rightChild = ReadChild(pReader, info.rightIsWorldSector != 0, iDepth + 1);
    // Nothing points to this plane sector yet, so destroying the world later would not reach the
    // left subtree; it has to be released here.
    if (!pPlane->rightChild) {
        _lpWorldSectorDeinstanceAll(pPlane->leftChild);
        return nullptr;
    }
    return pPlane;
}

void *ReadChild(Reader *pReader, bool bWorldSector, LwInt32 iDepth) {
    // The parent's flag, not the stream, decides which kind of chunk is looked for. The depth
    // matters only to plane sectors.
    if (!LwStreamFindChunk(pReader->stream, bWorldSector ? lpID_WORLDSECTOR : lpID_PLANESECTOR, nullptr, nullptr)) {
        return nullptr;
    }
    return bWorldSector ? static_cast<void *>(ReadWorldSector(pReader))
                        : static_cast<void *>(ReadPlaneSector(pReader, iDepth));
}

// The totals of the world's structure: consistent with a tree of sectors, and
// small enough for the tree's bytes to hold what they promise.
bool TotalsFit(const LpWorldChunkInfo &info, LwInt32 iSets, LwUInt32 uTreeLength) {
    const LwInt32 iWorldSectors = info.numWorldSectors;
    const LwInt32 iPlanes = info.numPlaneSectors;
    // Where every plane has two children there is one leaf more than there are planes: 3 world
    // sectors need 2 planes. A lone world sector needs none and must then be the root itself.
    if (iWorldSectors < 1 || iPlanes < 0 || iPlanes != iWorldSectors - 1 || info.numVertices < 0 ||
        info.numTriangles < 0 || iSets > lpMAXTEXCOORDSETS || (info.rootIsWorldSector != 0) != (iPlanes == 0)) {
        return false;
    }
    // Each sector's minimum includes its own header, but uTreeLength leaves out the root's, hence
    // the 12 added below. Three world sectors and two planes without arrays need 3 * 80 + 2 * 48 =
    // 336, so the root's payload must be at least 324 bytes.
    const uint64_t uLeast = kMinWorldSectorBytes * uint64_t(iWorldSectors) + kMinPlaneSectorBytes * uint64_t(iPlanes) +
                            ArrayBytes(info.format, iSets, uint64_t(info.numVertices), uint64_t(info.numTriangles));
    return uLeast <= uint64_t(uTreeLength) + 12;  // the root's header was read already
}

uint64_t BlockBytes(const LpWorldChunkInfo &info, LwInt32 iSets) {
    // Rounds the world's record up to a multiple of 8, so 201 would become 208. Further down, each
    // take can lose up to 7 bytes to alignment, so 8 are set aside for each of a world sector's 13
    // possible takes and for the single one of a plane sector.
    const uint64_t uWorld = (uint64_t(_worldTKList.m_iSizeOfStruct) + kAlign - 1) & ~(kAlign - 1);
    return uWorld + uint64_t(info.numWorldSectors) * (uint64_t(_sectorTKList.m_iSizeOfStruct) +
                                                       kTakesPerWorldSector * kAlign) +
           uint64_t(info.numPlaneSectors) * (sizeof(LpPlaneSector) + kAlign) +
           ArrayBytes(info.format, iSets, uint64_t(info.numVertices), uint64_t(info.numTriangles));
}

// Reads the tree from a memory stream over its own copy of the root chunk's
// payload, so every road (streams that know their length and those that do
// not) reads the same bytes, and the block is sized only once they are here.
void *ReadTree(Reader *pReader, LwUInt8 *pCopy, LwUInt32 uTreeLength, bool bRootIsWorldSector) {
    // The stream and its memory record are locals, so pReader->stream is good only until this
    // returns, and the caller goes back to its own stream for what follows. What the tree needs is
    // copied into the block, so pCopy can be freed straight after.
    LwMemory memory = {pCopy, uTreeLength};
    LwStream tree;
    if (!_lwStreamInitialize(&tree, 0, lwSTREAMMEMORY, lwSTREAMREAD, &memory)) {
        return nullptr;
    }
    pReader->stream = &tree;
    // LpWorldStreamRead has already consumed the root's chunk header, so the root is read directly
    // and not through ReadChild.
    return bRootIsWorldSector ? static_cast<void *>(ReadWorldSector(pReader))
                              : static_cast<void *>(ReadPlaneSector(pReader, 0));
}

}  // namespace

LwUInt32 LpWorldStreamGetSize(const LpWorld *pWorld) {
    // The 112 is the structure's header of 12, its record of 64, and 12 each for the headers of
    // the material list, the root sector and the plug-in data. The world must have a top sector,
    // which LpWorldStreamWrite tests before calling.
    return _lpMaterialListStreamGetSize(&pWorld->materialList) + SectorPartSize(pWorld, pWorld->topSector, 0) +
           LwUInt32(_lwPluginRegistryGetSize(&_worldTKList, pWorld)) + 112;
}

const LpWorld *LpWorldStreamWrite(const LpWorld *pWorld, LwStream *pStream) {
    Totals totals;
    if (!pWorld->topSector || !Count(pWorld->topSector, &totals, 0)) {
        _lwErrorRecord(E_LW_RANGE);
        return nullptr;
    }
    // The origin is stored negated, and the reader negates it back. The set count goes in from bit
    // 16 up, so 2 sets give 0x20000 before the mask. The overlap flag is set whatever the world's
    // flags say, because WriteSector stores real bounds and the reader would otherwise drop them.
    const LpWorldChunkInfo info = {
        IsWorldSector(pWorld->topSector) ? 1 : 0,
        LwV3d{-pWorld->origin.x, -pWorld->origin.y, -pWorld->origin.z},
        totals.triangles,
        totals.vertices,
        totals.planeSectors,
        totals.worldSectors,
        0,
        pWorld->flags | ((pWorld->texCoordSetCount << 16) & LwInt32(lpGEOMETRYTEXCOORDSETS)) | WorldSectorsOverlap,
        pWorld->boundingBox,
    };
    if (!_lwStreamWriteChunkHeader(pStream, lpID_WORLD, LpWorldStreamGetSize(pWorld)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, sizeof info) ||
        !LwStreamWriteInt32(pStream, reinterpret_cast<const LwInt32 *>(&info), sizeof info) ||
        !_lpMaterialListStreamWrite(&pWorld->materialList, pStream) ||
        !WriteSector(pWorld, pWorld->topSector, pStream) ||
        !_lwPluginRegistryWriteDataChunks(&_worldTKList, pStream, pWorld)) {
        return nullptr;
    }
    return pWorld;
}

LpWorld *LpWorldStreamRead(LwStream *pStream) {
    LwUInt32 uLength = 0;
    LpWorldChunkInfo info;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr) ||
        !_lpReadStructRecord(pStream, &info, sizeof info, uLength)) {
        return nullptr;
    }
    // Tested before anything has been allocated, so a plain return is enough.
    if (info.colSectorSize > 0) {
        _lwErrorRecord(E_LW_BADVERSION);
        _lwdbsprintf("The BSP has not been exported since VE3.03, and contains collision data that is incompatible "
                     "with the current version.");
        return nullptr;
    }
    const LwInt32 iSets = _lpGeometryFormatTexCoordSets(LwUInt32(info.format));
    LpMaterialList materials;
    // The local list owns its contents until it is copied into pWorld->materialList, so each
    // failure before that point deinitialises the local. Afterwards the world's copy is the one to
    // release, and doing both would release the contents twice.
    _lpMaterialListInitialize(&materials);
    LwUInt32 uTreeLength = 0;
    if (!LwStreamFindChunk(pStream, lpID_MATLIST, nullptr, nullptr) ||
        !_lpMaterialListStreamRead(pStream, &materials) ||
        !LwStreamFindChunk(pStream, info.rootIsWorldSector ? lpID_WORLDSECTOR : lpID_PLANESECTOR, &uTreeLength,
                           nullptr)) {
        _lpMaterialListDeinitialize(&materials);
        return nullptr;
    }
    if (!TotalsFit(info, iSets, uTreeLength)) {
        _lwErrorRecord(E_LW_READ);
        _lpMaterialListDeinitialize(&materials);
        return nullptr;
    }
    auto *pTree = static_cast<LwUInt8 *>(_lwStreamReadAllocated(pStream, uTreeLength, kSortCheckHint));
    if (!pTree) {
        _lpMaterialListDeinitialize(&materials);
        return nullptr;
    }
    const uint64_t uBlock = BlockBytes(info, iSets);
    // The zeroing is relied on: array pointers that the reader does not set must be null, and so
    // must topSector until the tree has been read.
    auto *pBlock = static_cast<LwUInt8 *>(LwCalloc(1, size_t(uBlock), kWorldHintWorldStream));
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(uBlock));
        LwFree(pTree);
        _lpMaterialListDeinitialize(&materials);
        return nullptr;
    }
    auto *pWorld = reinterpret_cast<LpWorld *>(pBlock);
    pWorld->object.objectType = lpWORLD_OBJECTTYPE;
    pWorld->object.internalFlags = WorldSingleBlock;
    pWorld->flags = info.format;
    pWorld->renderOrder = lpWORLD_RENDERORDER_BACKTOFRONT;
    pWorld->materialList = materials;
    pWorld->texCoordSetCount = iSets;
    pWorld->origin = LwV3d{-info.invWorldOrigin.x, -info.invWorldOrigin.y, -info.invWorldOrigin.z};
    pWorld->boundingBox = info.boundingBox;
    _lwLinkListInitialize(&pWorld->worldClumps);
    _lwLinkListInitialize(&pWorld->localLights);
    _lwLinkListInitialize(&pWorld->globalLights);
    pWorld->currentClumpLink = &pWorld->worldClumps;
    pWorld->sectorRenderCallBack = _lpSectorDefaultRenderCallBack;
    // The world is not fully set up at this step, so a failure takes it apart piece by piece.
    // Later failures hand the whole world to LpWorldDestroy instead.
    if (!_lpWorldRegisterWorld(pWorld, LwInt32(uBlock)) || !_lwPluginRegistryInitObject(&_worldTKList, pWorld)) {
        _lpWorldUnregisterWorld(pWorld);
        _lpMaterialListDeinitialize(&pWorld->materialList);
        LwFree(pBlock);
        LwFree(pTree);
        return nullptr;
    }
    // The cursor begins right behind the world's record, whose size may not be a multiple of 8.
    // The first take does the aligning, and BlockBytes has left room for it.
    Reader reader = {pStream,
                     Cursor{pBlock + _worldTKList.m_iSizeOfStruct, pBlock + uBlock, _sectorTKList.m_iSizeOfStruct,
                            info.numWorldSectors, info.numPlaneSectors, info.numVertices, info.numTriangles},
                     pWorld, info.format};
    pWorld->topSector = ReadTree(&reader, pTree, uTreeLength, info.rootIsWorldSector != 0);
    LwFree(pTree);
    if (!pWorld->topSector) {
        _lwErrorRecord(E_LW_READ);  // the first error on record stays
        LpWorldDestroy(pWorld);
        return nullptr;
    }
    // The structure's totals are those of the tree read.
    const Cursor &cursor = reader.cursor;
    // The sector readers refuse more than was promised; this catches less. If 100 vertices were
    // promised and the sectors held 90, 10 are left over and the world is refused.
    if (cursor.worldSectorsLeft || cursor.planeSectorsLeft || cursor.verticesLeft || cursor.trianglesLeft) {
        _lwErrorRecord(E_LW_READ);
        LpWorldDestroy(pWorld);
        return nullptr;
    }
    _lpWorldSetupSectorBoundingBoxes(pWorld);
    // Reading the sectors used this record too, so it is cleared again. A plug-in id left by the
    // last sector would otherwise be invoked on the world.
    LwPluginRights *pRights = _lwPluginRegistryRights();
    *pRights = LwPluginRights{};
    if (!_lwPluginRegistryReadDataChunks(&_worldTKList, pStream, pWorld)) {
        LpWorldDestroy(pWorld);
        return nullptr;
    }
    if (pRights->m_uPluginID) {
        _lwPluginRegistryInvokeRights(&_worldTKList, pRights->m_uPluginID, pWorld, pRights->m_uExtraData);
    }
    if (!LpWorldUnlock(pWorld)) {
        _lwErrorRecord(E_LW_READ);  // the first error on record stays
        LpWorldDestroy(pWorld);
        return nullptr;
    }
    return pWorld;
}

// ---- Chunk information --------------------------------------------------------------------------

LpWorldChunkInfo *_lpWorldChunkInfoRead(LwStream *pStream, LpWorldChunkInfo *pInfo, LwInt32 *piBytesRead) {
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr) ||
        !_lpReadStructRecord(pStream, pInfo, sizeof *pInfo, uLength)) {
        return nullptr;
    }
    *piBytesRead = LwInt32(uLength + 12);
    return pInfo;
}

// Sector and plane records are read from chunks of any version and must hold
// the whole record.
namespace {
template <class T>
T *SectorRecordRead(LwStream *pStream, T *pInfo, LwInt32 *piBytesRead) {
    // A world sector's stored length covers its arrays as well as the 44-byte record, so the count
    // reported goes beyond the record: a length of 156 gives 168. On failure the result is null
    // and *piBytesRead is left untouched.
    LwUInt32 uLength = 0;
    if (!_lwStreamFindChunkAnyVersion(pStream, lwID_STRUCT, &uLength, nullptr) || uLength < sizeof *pInfo ||
        !_lpReadStructRecord(pStream, pInfo, sizeof *pInfo, uLength)) {
        return nullptr;
    }
    *piBytesRead = LwInt32(uLength + 12);
    return pInfo;
}
}  // namespace

LpWorldSectorChunkInfo *_lpWorldSectorChunkInfoRead(LwStream *pStream, LpWorldSectorChunkInfo *pInfo,
                                                    LwInt32 *piBytesRead) {
    return SectorRecordRead(pStream, pInfo, piBytesRead);
}

LpPlaneSectorChunkInfo *_lpPlaneSectorChunkInfoRead(LwStream *pStream, LpPlaneSectorChunkInfo *pInfo,
                                                    LwInt32 *piBytesRead) {
    return SectorRecordRead(pStream, pInfo, piBytesRead);
}
