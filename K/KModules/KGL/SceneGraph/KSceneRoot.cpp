// Hanging a node under the common sector root where it stands in the world.
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"

bool KAttachToRootNode(CSGLeaf* a_pLeaf)
{
    if (!a_pLeaf)
    {
        return false;
    }
    CMatrix34 const mWorld(a_pLeaf->WorldMatrix());  // as last brought up to date
    if (a_pLeaf->m_pParent)
    {
        a_pLeaf->m_pParent->DetachChild(a_pLeaf);
    }
    CSGBranch* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGBranch>() : nullptr;
    if (pRoot)
    {
        pRoot->AttachChild(a_pLeaf);
    }
    a_pLeaf->SetLocalMatrix(&mWorld);
    a_pLeaf->WorldMatrix() = a_pLeaf->LocalMatrix();
    return pRoot != nullptr;
}
