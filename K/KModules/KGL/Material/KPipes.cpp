// Refraction and reflection coordinates, bone matrices and software skinning.
#include "K/KModules/KGL/Material/KPipes.h"

#include <cmath>

#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwVector.h"

// Computes texture coordinates and skinned vertices on the CPU, over float arrays walked by a
// stride. The coordinate functions read the screen's camera afresh at each call and keep nothing
// between calls. Skinning takes two steps that share this array: the matrices are prepared for one
// skin and hierarchy, then the blend looks them up by bone index. Preparing another skin
// overwrites the entries, so each skin must be blended before the next is prepared.
LwMatrix g_aMatrixArray[lpSKINMAXBONES];

namespace pipes
{
LwV3d At(float const* a_p)
{
    return LwV3d{a_p[0], a_p[1], a_p[2]};
}

LwMatrix Identity()
{
    LwMatrix m;
    LwMatrixSetIdentity(&m);
    return m;
}

// Null when there is no camera, which the reflection turns into an eye at the origin.
LwFrame* CameraFrame()
{
    return g_spLwCamera ? LwCameraGetFrame(g_spLwCamera) : nullptr;
}
}  // namespace pipes

void KSoftRefractUVs(float const* a_pPositions, float const* a_pNormals, unsigned a_uCount, float a_fCoefficient,
                     CVector3 const& a_vReference, float* a_pUVs, unsigned a_uStride)
{
    LwMatrix const view = g_spLwCamera ? *LwCameraGetViewMatrix(g_spLwCamera) : pipes::Identity();
    LwV3d const reference{a_vReference.x, a_vReference.y, a_vReference.z};
    LwV3d e;
    LwV3dTransformPoint(&e, &reference, &view);
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        size_t const uAt = size_t(i) * a_uStride;
        LwV3d const p = pipes::At(a_pPositions + uAt);
        LwV3d const n = pipes::At(a_pNormals + uAt);
        LwV3d const direction{n.x * a_fCoefficient, n.y * a_fCoefficient, n.z * a_fCoefficient};
        LwV3d q, m;
        LwV3dTransformPoint(&q, &p, &view);
        // Transformed as a vector, so the view's translation does not shift the scaled normal.
        LwV3dTransformVector(&m, &direction, &view);
        // The depth between reference and vertex in view space sets how far the point slides along
        // the scaled normal. With an identity view, p (1, 2, 0), n (0, 0, 1), coefficient 0.5 and
        // reference (0, 0, 10), d is 10 and r is (1, 2, 5), giving the coordinates (0.2, 0.4).
        float const d = e.z - q.z;
        LwV3d const r{q.x + d * m.x, q.y + d * m.y, q.z + d * m.z};
        a_pUVs[uAt] = r.z != 0.0f ? r.x / r.z : 0.0f;
        a_pUVs[uAt + 1] = r.z != 0.0f ? r.y / r.z : 0.0f;
    }
}

void KSoftReflectUVs(float const* a_pPositions, float const* a_pNormals, unsigned a_uCount, float* a_pUVs,
                     unsigned a_uStride)
{
    LwFrame* pFrame = pipes::CameraFrame();
    LwV3d const eye = pFrame ? LwFrameGetLTM(pFrame)->pos : LwV3d{0.0f, 0.0f, 0.0f};
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        size_t const uAt = size_t(i) * a_uStride;
        LwV3d const p = pipes::At(a_pPositions + uAt);
        LwV3d const n = pipes::At(a_pNormals + uAt);
        LwV3d w{p.x - eye.x, p.y - eye.y, p.z - eye.z};
        float const fLength = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        // A vertex exactly at the eye has no direction; w stays zero and the coordinates come out
        // as (0.5, 0.5).
        if (fLength != 0.0f)
        {
            w = LwV3d{w.x / fLength, w.y / fLength, w.z / fLength};
        }
        // Mirrors w about the normal, r = w - 2 (w . n) n. This holds only for normals of unit
        // length, as they are not normalised here.
        float const k = -2.0f * (w.x * n.x + w.y * n.y + w.z * n.z);
        LwV3d const r{w.x + k * n.x, w.y + k * n.y, w.z + k * n.z};
        // For w (0.6, 0.8, 0) and n (0, 1, 0), k is -1.6 and r is (0.6, -0.8, 0), so U is (0.6 *
        // 1.8 * 0.5 + 1) * 0.5 = 0.77 and V is 0.5.
        a_pUVs[uAt] = ((r.x * (1.0f - r.y)) * 0.5f + 1.0f) * 0.5f;
        a_pUVs[uAt + 1] = ((r.z * (1.0f - r.y)) * 0.5f + 1.0f) * 0.5f;
    }
}

void KSkinPrepareAtomicMatrixWorldSpace(LwMatrix const* a_pAtomicMatrix, LpSkin const* a_pSkin,
                                        LpHAnimHierarchy const* a_pHierarchy)
{
    if (!a_pHierarchy || !a_pSkin || !a_pSkin->skinToBone || a_pHierarchy->nodeCount <= 0)
    {
        return;
    }
    // The skin's matrices and the array bound the nodes filled.
    LwUInt32 uNodes = LwUInt32(a_pHierarchy->nodeCount);
    // Three nodes on a skin of two bones fill entries 0 and 1 only; later entries keep what an
    // earlier call left there.
    uNodes = uNodes < a_pSkin->boneCount ? uNodes : a_pSkin->boneCount;
    uNodes = uNodes < LwUInt32(lpSKINMAXBONES) ? uNodes : LwUInt32(lpSKINMAXBONES);
    bool const bNoMatrices = a_pHierarchy->flags & hAnimHierarchyNoMatrices;
    bool const bLocal = a_pHierarchy->flags & hAnimHierarchyLocalSpace;
    for (LwUInt32 i = 0; i < uNodes; ++i)
    {
        LwMatrix const& skinToBone = a_pSkin->skinToBone[i];
        // Tested first, so with this flag neither the hierarchy's matrices nor the atomic's matrix
        // is used.
        if (bNoMatrices)
        {
            LwFrame* pFrame = a_pHierarchy->nodes ? a_pHierarchy->nodes[i].frame : nullptr;
            if (pFrame)
            {
                LwMatrixMultiply(&g_aMatrixArray[i], &skinToBone, LwFrameGetLTM(pFrame));
            }
            else
            {
                g_aMatrixArray[i] = skinToBone;  // a node without frame: the skin's matrix alone
            }
        }
        else if (a_pHierarchy->matrices && bLocal && a_pAtomicMatrix)
        {
            LwMatrix bone;
            // The order of the products matters: a vertex goes from skin to bone, then through the
            // bone's matrix, and through the atomic's matrix last.
            LwMatrixMultiply(&bone, &skinToBone, &a_pHierarchy->matrices[i]);
            LwMatrixMultiply(&g_aMatrixArray[i], &bone, a_pAtomicMatrix);
        }
        else if (a_pHierarchy->matrices)
        {
            // Also taken for local-space matrices when no atomic matrix is given; the result then
            // stays in the hierarchy's space.
            LwMatrixMultiply(&g_aMatrixArray[i], &skinToBone, &a_pHierarchy->matrices[i]);
        }
    }
}

void KSoftSkinGenericMatrixBlend(unsigned a_uCount, LwMatrixWeights const* a_pWeights, LwUInt32 const* a_pIndices,
                                 float* a_pPositionsOut, float const* a_pPositionsIn, float* a_pNormalsOut,
                                 float const* a_pNormalsIn, unsigned a_uStride)
{
    bool const bNormals = a_pNormalsOut && a_pNormalsIn;
    for (unsigned v = 0; v < a_uCount; ++v)
    {
        size_t const uAt = size_t(v) * a_uStride;
        // Position and normal are copied before anything is written for this vertex, so the output
        // arrays may be the input arrays themselves.
        LwV3d const p = pipes::At(a_pPositionsIn + uAt);
        LwV3d const n = bNormals ? pipes::At(a_pNormalsIn + uAt) : LwV3d{0.0f, 0.0f, 0.0f};
        float const afWeights[4] = {a_pWeights[v].w0, a_pWeights[v].w1, a_pWeights[v].w2, a_pWeights[v].w3};
        LwV3d position{0.0f, 0.0f, 0.0f}, normal{0.0f, 0.0f, 0.0f};
        // The first weight that is not positive ends the loop: weights 0.25, 0.75, 0, 0.9 use two
        // bones and ignore the 0.9. The sum is not divided by the total weight, so the weights
        // used must add up to 1.
        for (unsigned k = 0; k < 4 && afWeights[k] > 0.0f; ++k)
        {
            // Four bone indices are packed one per byte, lowest first: 0x03030201 gives bones 1,
            // 2, 3, 3. Weights and indices hold one element per vertex and do not follow the
            // stride.
            LwMatrix const& bone = g_aMatrixArray[(a_pIndices[v] >> (8 * k)) & 0xFFu];
            LwV3d q;
            LwV3dTransformPoint(&q, &p, &bone);
            position = LwV3d{position.x + afWeights[k] * q.x, position.y + afWeights[k] * q.y,
                             position.z + afWeights[k] * q.z};
            if (bNormals)
            {
                LwV3dTransformVector(&q, &n, &bone);
                normal = LwV3d{normal.x + afWeights[k] * q.x, normal.y + afWeights[k] * q.y,
                               normal.z + afWeights[k] * q.z};
            }
        }
        a_pPositionsOut[uAt] = position.x;
        a_pPositionsOut[uAt + 1] = position.y;
        a_pPositionsOut[uAt + 2] = position.z;
        if (bNormals)
        {
            a_pNormalsOut[uAt] = normal.x;
            a_pNormalsOut[uAt + 1] = normal.y;
            a_pNormalsOut[uAt + 2] = normal.z;
        }
    }
}

// The atomic is handed back without being read, so a null pointer passes through too.
LpAtomic* KImTemplateRenderCallback(LpAtomic* a_pAtomic)
{
    return a_pAtomic;
}

LpAtomic* KImRefractReflectRenderCallback(LpAtomic* a_pAtomic)
{
    return a_pAtomic;
}
