// What the node effects share: their node's first geometry, its atomic's
// sphere and its texture matrix, frame moves, the alpha of the node, and a collision sphere taken
// from the collision service's projectile pool for the length of a run.
#pragma once

#include <cstdint>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CVector3.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/world/LpClump.h"

class CKDynamicBoundingSphere;
class IKSerializable;

// Null when the node is no CNode or has no geometry.
inline CGeometry* FxFirstGeometry(CSGLeaf* a_pNode)
{
    CNode* pNode = KReferenceOfKind<CNode>(a_pNode, CNode::c_uIdent);
    return pNode ? pNode->m_pFirstGeometry : nullptr;
}

// The atomic's sphere replaced: no longer derived from its interpolator, and
// its world sphere brought up to date by the next world update.
inline void FxSetAtomicSphere(LpAtomic* a_pAtomic, LwV3d const& a_vCentre, float a_fRadius)
{
    a_pAtomic->boundingSphere = {a_vCentre, a_fRadius};
    a_pAtomic->interpolator.flags &= ~LwInt32(InterpolatorDirtySphere);
    a_pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
}

// The first-pass texture matrix of the first geometry's material; null until one is installed.
inline CMatrix34* FxTextureMatrix(CSGLeaf* a_pNode)
{
    CGeometry* pGeometry = FxFirstGeometry(a_pNode);
    return pGeometry && pGeometry->m_pMaterial ? pGeometry->m_pMaterial->GetFirstPassTransformMatrix() : nullptr;
}

// An alpha value truncated to a byte; values outside 0..255 (and NaN, to 0) are clamped.
inline uint8_t FxAlphaByte(float a_fAlpha)
{
    return !(a_fAlpha > 0.0f) ? uint8_t(0) : a_fAlpha >= 255.0f ? uint8_t(255) : uint8_t(a_fAlpha);
}

inline void FxApplyAlpha(CSGLeaf* a_pNode, uint8_t a_u8Alpha)
{
    if (CGeometry* pGeometry = FxFirstGeometry(a_pNode))
    {
        pGeometry->SetAlpha(a_u8Alpha);
    }
}

// The frame's translation, its objects told.
inline void FxMoveFrame(CSGMovable* a_pMovable, CVector3 const& a_vPosition)
{
    if (a_pMovable && a_pMovable->m_pFrame)
    {
        a_pMovable->LocalMatrix().pos = a_vPosition;
        FrameUpdateObjects(a_pMovable->m_pFrame);
    }
}

inline CVector3 FxFramePosition(CSGMovable const* a_pMovable)
{
    return a_pMovable ? CVector3(a_pMovable->LocalMatrix().pos) : CVector3();
}

// A collision sphere of the projectile pool that tells a bounding owner what
// it reaches: taken at launch, hung under the common sector root, returned
// at stop. Without a free volume the effect runs with no sphere.
class CKFxPoolSphere
{
public:
    static constexpr float c_fStartRadius = 0.1f;

    // A volume when none is held (false when the pool has none left), set up
    // at a_vPosition with radius 0.1 for the bounding owner.
    bool Take(CVector3 const& a_vPosition);
    void Place(CVector3 const& a_vPosition, float a_fRadius);  // frame and radius
    void Return();  // detached and back to the pool; nothing held
    // Nothing held, the volume untouched: at unload the pool and the sector
    // root may be gone already (a running effect was returned by the
    // service's stop before).
    void Forget()
    {
        m_pVolume = nullptr;
        m_pBoundingOwner = nullptr;
    }
    bool Active() const { return m_pVolume && m_pBoundingOwner; }

    CKDynamicBoundingSphere* m_pVolume = nullptr;
    IKSerializable* m_pBoundingOwner = nullptr;
    uint8_t m_u8Category = 0;
    uint16_t m_u16OwnerValue = 0;
};
