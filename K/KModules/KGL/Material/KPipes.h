// The material folder's software utilities, callable by any effect: texture
// coordinates for refraction and reflection through the screen's camera,
// and software skinning through one shared array of bone matrices. The two
// render callbacks draw nothing. No part of the game calls them.
#pragma once

#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/plcore/LwMatrix.h"

struct CVector3;
struct LpAtomic;
struct LpHAnimHierarchy;

// One matrix per hierarchy node, filled by KSkinPrepareAtomicMatrixWorldSpace.
extern LwMatrix g_aMatrixArray[lpSKINMAXBONES];

// a_uStride counts floats and steps the positions, the normals and the
// coordinates alike (three, three and two floats read or written at each).
// Without a camera the view is the identity; a refracted point in the
// camera's plane (z = 0) gets the coordinates (0, 0).
void KSoftRefractUVs(float const* a_pPositions, float const* a_pNormals, unsigned a_uCount, float a_fCoefficient,
                     CVector3 const& a_vReference, float* a_pUVs, unsigned a_uStride);
// Without a camera the eye is at the origin.
void KSoftReflectUVs(float const* a_pPositions, float const* a_pNormals, unsigned a_uCount, float* a_pUVs,
                     unsigned a_uStride);

// Skin-to-bone matrix times the node's world matrix (hierarchies keeping no
// matrices), or times the hierarchy's matrix and, for matrices in local
// space, the atomic's matrix. At most as many nodes as the skin has bones
// and the array has room for; nothing without a hierarchy or a skin.
void KSkinPrepareAtomicMatrixWorldSpace(LwMatrix const* a_pAtomicMatrix, LpSkin const* a_pSkin,
                                        LpHAnimHierarchy const* a_pHierarchy);
// Each vertex the weighted sum of its bones' matrices (up to four, in order
// while the weight is positive) applied to its position and, when normals
// are given, to its normal (rotation only). a_uStride counts floats between
// vertices of the position and normal arrays.
void KSoftSkinGenericMatrixBlend(unsigned a_uCount, LwMatrixWeights const* a_pWeights, LwUInt32 const* a_pIndices,
                                 float* a_pPositionsOut, float const* a_pPositionsIn, float* a_pNormalsOut,
                                 float const* a_pNormalsIn, unsigned a_uStride);

LpAtomic* KImTemplateRenderCallback(LpAtomic* a_pAtomic);
LpAtomic* KImRefractReflectRenderCallback(LpAtomic* a_pAtomic);
