// The polygon-graph strip builder: each material run becomes a graph of
// polygons and the edges they share, a pluggable search marks the edges that
// lie inside strips (a greedy one, and an improvement over alternating paths
// driven by a strip cost), and the marked strips are written out, one index
// sequence per material. A strip method for LpMeshSetTriStripMethod.
#pragma once

#include "SceneLib/world/LpMesh.h"

struct LpTriStripEdge;

struct LpTriStripPolygon {
    LwLLLink endLink;   // in the mesh's endList; both null when absent
    LwLLLink meshLink;  // in polygonList
    LwLLLink workLink;  // in a working bin of the quick search; null when absent
    LwUInt32 edgeCount;
    LpTriStripEdge *edges[3];  // edge k joins vertices k and k + 1 (mod 3)
    LwUInt16 vertices[3];      // winding order
    LwUInt32 testFrame;        // walk stamp; 0 also marks a polygon the quick search has placed
};

struct LpTriStripEdge {
    LwLLLink meshLink;               // in edgeList
    LpTriStripPolygon *polygons[2];  // the creating polygon, then the neighbour or null
    LwUInt16 vertices[2];            // lower, higher
    LwUInt32 strip;                  // 1 inside a strip
};

// One block: this header, the polygons, then up to three edges per polygon.
struct LpTriStripMesh {
    LwUInt32 polygonCount;
    LwLLLink endList;  // strip ends, and polygons in no strip yet
    LwLLLink polygonList;
    LwLLLink edgeList;
};

typedef LpTriStripMesh *(*LpTriStripMeshCallBack)(LpTriStripMesh *pMesh, void *pData);
typedef LwUInt32 (*LpTriStripCostCallBack)(LpTriStripPolygon *pEnd, LwUInt32 uTestFrame, void *pData);

struct LpTriStripData {
    LwUInt32 windingFree;  // non-zero: strips may reverse a triangle's winding
    LpTriStripMeshCallBack meshCallBack;
    void *meshCallBackData;
};

struct LpTriStripTunnelData {
    LwReal stopExponent;        // passes stop once the improvement measure is below 0.001^stopExponent
    LwUInt32 maxTunnelLength;   // 0: no tunnelling
    LpTriStripCostCallBack costCallBack;
    void *costCallBackData;
};

struct LpTriStripTunnel {
    LwUInt32 length;
    LwUInt32 maxLength;
    LpTriStripEdge **edges;         // maxTunnelLength
    LpTriStripPolygon **polygons;   // maxTunnelLength + 1
};

// Null with E_LW_NOMEM when an allocation fails; pData is an LpTriStripData.
LpMeshHeader *LpBuildMeshGenerateTriStrip(LpBuildMesh *pBuildMesh, void *pData);
LpTriStripMesh *LpTriStripMeshQuick(LpTriStripMesh *pMesh, void *pData);
LpTriStripMesh *LpTriStripMeshTunnel(LpTriStripMesh *pMesh, void *pData);  // pData: LpTriStripTunnelData
LwUInt32 LpTriStripDefaultCost(LpTriStripPolygon *pEnd, LwUInt32 uTestFrame, void *pData);
// The polygon across a strip edge of pPolygon that is not pPrevious, or null.
LpTriStripPolygon *LpTriStripPolygonFollowStrip(LpTriStripPolygon *pPolygon, LpTriStripPolygon *pPrevious);

LpTriStripMesh *_lpTriStripMeshCreate(const LpBuildMeshTriangle *const *ppTriangles, LwUInt32 uCount);
void _lpTriStripMeshDestroy(LpTriStripMesh *pMesh);
// Writes the strips into the record's index storage (room for six indices per
// triangle) and sets its count; false when a working array cannot be had.
LwBool _lpTriStripMeshCreateOutput(LpTriStripMesh *pMesh, LpMesh *pOut, const LpTriStripData *pData);
LpTriStripPolygon *_lpTriStripGetStrip(LpTriStripPolygon *pEnd, LpTriStripPolygon **ppPolygons,
                                       LwUInt16 *pIndices);  // three of each
LpTriStripEdge *_lpTriStripEdgeFindNext(LpTriStripEdge *pEdge, LpTriStripPolygon *pPolygon, LwUInt16 uVertex,
                                        LwUInt32 uTestFrame);
LwUInt32 _lpTriStripPolygonAdjCount(const LpTriStripPolygon *pPolygon);
LwUInt32 _lpTriStripTunnelCost(LpTriStripTunnel *pTunnel, const LpTriStripTunnelData *pData);
