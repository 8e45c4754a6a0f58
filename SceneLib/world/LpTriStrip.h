// The greedy triangle-strip builders: one strip per material run of a build
// mesh, each a strip method for LpMeshSetTriStripMethod. The default one is
// what strip-flagged owners get unless the host chooses another.
#pragma once

#include "SceneLib/world/LpMesh.h"

LpMeshHeader *LpBuildMeshGenerateDefaultTriStrip(LpBuildMesh *pBuildMesh, void *pData);
LpMeshHeader *LpBuildMeshGenerateDefaultIgnoreWindingTriStrip(LpBuildMesh *pBuildMesh, void *pData);
LpMeshHeader *LpBuildMeshGeneratePreprocessTriStrip(LpBuildMesh *pBuildMesh, void *pData);  // three trial orientations
LpMeshHeader *LpBuildMeshGeneratePreprocessIgnoreWindingTriStrip(LpBuildMesh *pBuildMesh, void *pData);
LpMeshHeader *LpBuildMeshGenerateExhaustiveTriStrip(LpBuildMesh *pBuildMesh, void *pData);  // every seed tried
LpMeshHeader *LpBuildMeshGenerateExhaustiveIgnoreWindingTriStrip(LpBuildMesh *pBuildMesh, void *pData);

// The builders' working block that the mesh module keeps from its open to its
// close (in its globals' stripFreeList); null when it cannot be had.
void *_lpTriStripWorkspaceCreate();
void _lpTriStripWorkspaceDestroy(void *pSpace);
