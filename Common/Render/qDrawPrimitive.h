// Draw primitives: one submission of geometry with a material, as a scene
// object hands it to the frame pipeline, and the batch of primitives sharing
// one shader variant that drives the render module's apply/draw sequence.
// Every pointer of a primitive is borrowed; batches live within one frame.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Render/qLightsParams.h"

class qCBox3;
class qCColor;
class qCMaterial;
class qCMaterialOverride;
class qCMatrix4;
class qCMeshBuffer;
struct qCMeshToSkeletonMapping;
class qCRenderContext;
class qCRenderLightConfig;
class qCShaderVariant;
class qCSkeleton;
class qCVec3;

// The order a pass asks its batches for: 2 far to near, anything else near to far.
struct qERenderSortType
{
    enum EType : unsigned int { None = 0, FrontToBack = 1, BackToFront = 2 };
};

// A plain record copied by value; everything starts null, zero or false.
class qCDrawPrimitive
{
public:
    qCMeshBuffer* m_pMeshData = nullptr;
    void const* m_pParticleData = nullptr;  // the particle system's render data; null for meshes
    qCMaterialOverride* m_pMaterialOverride = nullptr;
    qCMaterial* m_pMaterial = nullptr;
    qCMatrix4 const* m_pWorldMatrix = nullptr;
    qCBox3 const* m_pWorldBox = nullptr;
    qCRenderLightConfig const* m_pLightConfig = nullptr;
    void* m_pReserved = nullptr;
    qCMatrix4 const* m_pBoneMatrices = nullptr;
    qCMeshToSkeletonMapping const* m_pBonePalette = nullptr;   // the mesh's bone map
    qCSkeleton const* m_pSkeleton = nullptr;
    unsigned int m_uInstanceCount = 0;      // non-zero: drawn instanced
    // Instanced: m_pWorldMatrix points at m_uInstanceCount matrices and these
    // at as many colours (null: white).
    qCColor const* m_pInstanceColors = nullptr;
    bool m_bUnlit = false;                  // no lights are searched for it
    bool m_bReceiveShadows = false;
    bool m_bCastShadows = false;            // shadow layers take it
    unsigned char m_u8Flags = 0;            // filled by the scene objects; not read here
};

// A primitive with the variant chosen for it and the lights found for it.
class qCDrawPrimitiveEx : public qCDrawPrimitive
{
public:
    void ClearVariant() { m_pShaderVariant = nullptr; }
    // Builds the variant key from the primitive, its material, the context and
    // the render settings, finds its lights (or none), and answers the
    // material shader's variant for that key (null without a shader), which
    // it keeps. The light choice's key pointer is dropped once the key is used.
    qCShaderVariant* SelectShaderVariant(qCRenderContext const& a_roContext);
    // A variant that is missing or whose compile gave up.
    static bool IsVariantFailed(qCShaderVariant const* a_pVariant);   // inline in qRenderPass.h
    // By material address, then by the light choice.
    static int CompareForBatchSort(qCDrawPrimitiveEx const& a_roA, qCDrawPrimitiveEx const& a_roB);

    qCShaderVariant* m_pShaderVariant = nullptr;
    qCLightsParams m_oLightsParams;
};

// Primitives of one shader variant, drawn in list order. The primitives sit
// side by side in a block the batch keeps from frame to frame (clearing only
// forgets them), so a steady frame neither allocates nor chases links; the
// drawing order is a separate list of indices, which is all a sort moves.
class qCDrawPrimitiveBatch
{
public:
    qCDrawPrimitiveBatch() = default;
    ~qCDrawPrimitiveBatch() = default;
    qCDrawPrimitiveBatch(qCDrawPrimitiveBatch const&) = delete;
    qCDrawPrimitiveBatch& operator=(qCDrawPrimitiveBatch const&) = delete;

    // At the end; the reference stays valid until the next Add. Inline into
    // the slot an earlier frame left (a steady frame's every primitive).
    qCDrawPrimitiveEx& Add(qCDrawPrimitiveEx const& a_roPrimitive)
    {
        unsigned int const uIndex = m_uCount;
        if (uIndex >= m_vPrimitives.GetLength())
            return _AddGrowing(a_roPrimitive);
        m_uCount = uIndex + 1;
        m_vPrimitives[uIndex] = a_roPrimitive;
        m_vOrder[uIndex] = uIndex;
        return m_vPrimitives[uIndex];
    }
    // A new entry at the end for the caller to fill whole: what an earlier
    // frame left there, or a blank one. Inline for the kept slot (a steady
    // frame's every primitive); valid until the next Add.
    qCDrawPrimitiveEx& AddSlot()
    {
        unsigned int const uIndex = m_uCount;
        if (uIndex >= m_vPrimitives.GetLength())
            return _AddBlank();
        m_uCount = uIndex + 1;
        m_vOrder[uIndex] = uIndex;
        return m_vPrimitives[uIndex];
    }
    // Binds the first primitive's variant; when bound, applies each material
    // when it changes (again after a primitive whose override had pixel
    // parameters, when the context applies them per primitive), draws every
    // primitive with its parameters, un-applies the last material and unbinds.
    // The list is empty afterwards, whether or not anything was drawn.
    void Render(qCRenderContext& a_roContext);
    void Clear() { m_uCount = 0; }
    // The order of an insertion sort on the squared distance from the eye to
    // each world box's centre (no box: distance 0): equal distances end in
    // reverse order. A merge sort in a scratch kept by the batch, so a steady
    // frame allocates nothing.
    void SortByDistance(qCVec3 const& a_vEye, unsigned int a_uSortType);
    void ClearPrimitives() { Clear(); }
    unsigned int GetLength() const { return m_uCount; }
    // The primitive drawn a_uIndex-th (below GetLength()).
    qCDrawPrimitiveEx& Get(unsigned int a_uIndex) { return m_vPrimitives[m_vOrder[a_uIndex]]; }
    qCDrawPrimitiveEx const& Get(unsigned int a_uIndex) const { return m_vPrimitives[m_vOrder[a_uIndex]]; }

    struct qSSortKey
    {
        float m_fKey;
        unsigned int m_uIndex;
    };

private:
    // Both lists one longer, with that primitive or a blank one.
    qCDrawPrimitiveEx& _AddGrowing(qCDrawPrimitiveEx const& a_roPrimitive);
    qCDrawPrimitiveEx& _AddBlank();

    // Both as long as the longest list so far; the first m_uCount entries live.
    qCTVector<qCDrawPrimitiveEx> m_vPrimitives;
    qCTVector<unsigned int> m_vOrder;
    unsigned int m_uCount = 0;
    qCTVector<qSSortKey> m_vSortScratch;    // twice the longest list sorted so far
};
