// Small scene-node chores the mechanisms share: a node's world
// matrix and position (its modelling ones while it hangs nowhere, so the world matrix of
// an unattached node is never read stale), its hidden flag, a new local
// position, and taking it off its parent. Each does nothing for a null node.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"

inline LwMatrix const& KMecaWorldMatrix(CSGLeaf const& a_rLeaf)
{
    return a_rLeaf.m_pParent ? a_rLeaf.WorldMatrix() : a_rLeaf.LocalMatrix();
}

inline CVector3 KMecaWorldPosition(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf ? CVector3(KMecaWorldMatrix(*a_pLeaf).pos) : CVector3(0.0f, 0.0f, 0.0f);
}

// After a write of the local matrix: no identity any more, and the frame
// marked, else the world matrix (drawn, collided, measured against the
// leader) would stay the parent's, or where it was, and what hangs on it too.
inline void KMecaMarkMoved(CSGMovable* a_pNode)
{
    if (!a_pNode)
    {
        return;
    }
    a_pNode->LocalMatrix().flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
    if (a_pNode->m_pFrame)
    {
        FrameUpdateObjects(a_pNode->m_pFrame);
    }
}

inline void KMecaSetLocalPosition(CSGMovable* a_pNode, CVector3 const& a_v)
{
    if (a_pNode)
    {
        a_pNode->LocalMatrix().pos = LwV3d{a_v.x, a_v.y, a_v.z};
        KMecaMarkMoved(a_pNode);
    }
}

inline void KMecaSetHidden(CSGLeaf* a_pLeaf, bool a_bHidden)
{
    if (a_pLeaf)
    {
        a_pLeaf->m_ui32Flags = a_bHidden ? a_pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden
                                         : a_pLeaf->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden);
    }
}

inline void KMecaDetach(CSGLeaf* a_pLeaf)
{
    if (a_pLeaf && a_pLeaf->m_pParent)
    {
        a_pLeaf->m_pParent->DetachChild(a_pLeaf);
    }
}

// Off its parent and under the branch (a leaf that is no branch takes nothing).
inline void KMecaHangUnder(CSGLeaf* a_pLeaf, CSGLeaf* a_pParent)
{
    if (!a_pLeaf)
    {
        return;
    }
    KMecaDetach(a_pLeaf);
    if (a_pParent && a_pParent->IsKindOfClass(CSGBranch::c_uIdent))
    {
        static_cast<CSGBranch*>(a_pParent)->AttachChild(a_pLeaf);
    }
}
