// What the node effects reach of their node's model: its first geometry, and
// the atomic sphere they overwrite.
#pragma once

#include "K/KBasic/KReference.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/world/LpClump.h"

// The first geometry of the effect's node; null for a leaf that carries none.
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
