// The branch's child list: attaching, detaching, the walks of the frame and
// of the world matrices, hot spots, its file form and its checks after a
// load; and the root node.
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"

#include "K/KBasic/CPool.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwFrame.h"

K_REGISTER_CLASS(CSGBranch, 11, 9, 1);
K_REGISTER_CLASS(CSGRootNode, 11, 1, 1);

void CSGBranch::Destroy()
{
    m_pFirstChild = nullptr;
    CSGLeaf::Destroy();
}

int CSGBranch::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return CSGLeaf::Save(a_pFile, a_eType) == 1 && EUL_TSNodeList_Write(a_pFile, m_pFirstChild) == 1 ? 1 : 0;
}

int CSGBranch::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return CSGLeaf::Load(a_pFile, a_eType) == 1 && KReadTypedReference(a_pFile, m_pFirstChild, CSGLeaf::c_uIdent)
               ? 1
               : 0;
}

int CSGBranch::PostLoad(ESerializationType a_eType)
{
    // Loaded lists may loop, or hold a leaf that names another parent (a leaf
    // in two lists, a list that reaches back up): refused, the walks of the
    // tree would never end.
    if (KListLoops(m_pFirstChild, [](CSGLeaf* a_p) { return a_p->m_pNext; }))
    {
        return 0;
    }
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        if (pChild->m_pParent != this)
        {
            return 0;
        }
    }
    return CSGLeaf::PostLoad(a_eType);
}

bool CSGBranch::TakeLeaf(CSGLeaf* a_pLeaf)
{
    // A branch under itself or under one of its own leaves would make the
    // walks of the tree endless: refused, nothing changed.
    for (CSGLeaf const* pUp = this; pUp; pUp = pUp->m_pParent)
    {
        if (pUp == a_pLeaf)
        {
            return false;
        }
    }
    // Still listed by a parent (this one included), the leaf's next link
    // would tie that list into this one: taken off it first.
    if (a_pLeaf->m_pParent)
    {
        a_pLeaf->m_pParent->DetachChild(a_pLeaf);
    }
    return true;
}

void CSGBranch::AttachChild(CSGLeaf* a_pLeaf)
{
    if (!TakeLeaf(a_pLeaf))
    {
        return;
    }
    a_pLeaf->m_pNext = m_pFirstChild;
    m_pFirstChild = a_pLeaf;
    LwFrameAddChild(m_pFrame, a_pLeaf->m_pFrame);
    a_pLeaf->m_pParent = this;
    a_pLeaf->m_ui8BoneIndex = c_u8NoBone;
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnBranchAttachChild(*this, *a_pLeaf, c_u8NoBone);
    }
}

void CSGBranch::DetachChild(CSGLeaf* a_pLeaf)
{
    LwFrameRemoveChild(a_pLeaf->m_pFrame);
    for (CSGLeaf** ppLink = &m_pFirstChild; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if (*ppLink == a_pLeaf)
        {
            *ppLink = a_pLeaf->m_pNext;
            a_pLeaf->m_pNext = nullptr;
            break;
        }
    }
    a_pLeaf->m_pParent = nullptr;
    a_pLeaf->m_ui8BoneIndex = c_u8NoBone;
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnBranchDetachChild(*this, *a_pLeaf);
    }
}

void CSGBranch::DetachAllChilds()
{
    while (CSGLeaf* pChild = m_pFirstChild)
    {
        LwFrameRemoveChild(pChild->m_pFrame);
        if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
        {
            pHost->OnBranchDetachChild(*this, *pChild);
        }
        m_pFirstChild = pChild->m_pNext;
        pChild->m_pNext = nullptr;
        pChild->m_pParent = nullptr;
        pChild->m_ui8BoneIndex = c_u8NoBone;
    }
}

unsigned CSGBranch::GetHotSpots(CSGLeaf** a_ppOut, unsigned a_uMax)
{
    unsigned uFound = 0;
    for (CSGLeaf* pChild = m_pFirstChild; pChild && uFound < a_uMax; pChild = pChild->m_pNext)
    {
        if (pChild->m_ui32Flags & eFlagHotSpot)
        {
            a_ppOut[uFound++] = pChild;
        }
    }
    return uFound;
}

void CSGBranch::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsHidden())
    {
        return;
    }
    m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->UpdateAndExtract(a_ppAccumulators, a_pTime);
    }
}

bool CSGBranch::UpdateSceneGraph(bool a_bForce)
{
    // A recomputed branch recomputes every child, and so down the tree.
    bool bRecomputed = InternalUpdateWorldMatrix(a_bForce);
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->UpdateSceneGraph(bRecomputed);
    }
    return bRecomputed;
}

void CSGBranch::ChildsRecursiveRegistration(ESerializationType a_eType)
{
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->RecursiveRegistration(a_eType);
    }
}

int CSGBranch::GetBoneIndex() const
{
    return LpHAnimFrameGetID(m_pFrame);
}

void CSGBranch::SetBoneIndex(int a_iBone)
{
    LpHAnimFrameSetID(m_pFrame, a_iBone);
}

int CSGRootNode::RecursiveRegistration(ESerializationType a_eType)
{
    ChildsRecursiveRegistration(a_eType);
    return 1;
}
