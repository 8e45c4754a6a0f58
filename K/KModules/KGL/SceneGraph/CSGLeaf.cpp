// The leaf: its file form, its link into the parent's frame after a load,
// its reports to the host, its stamp and its world matrix.
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "SceneLib/src/LwFrame.h"

K_REGISTER_CLASS(CSGLeaf, 11, 8, 1);

void CSGLeaf::Destroy()
{
    m_ui8BoneIndex = c_u8NoBone;
    m_pParent = nullptr;
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnGraphicNodeDestroy(*this);
    }
    DestroyMovable();
}

int CSGLeaf::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    CSGLeaf* pNext = nullptr;
    bool bRead = CSGMovable::Load(a_pFile, a_eType) == 1 &&
                 KReadTypedReference(a_pFile, m_pParent, CSGBranch::c_uIdent) &&
                 KFileReadExact(a_pFile, &m_ui32Flags, 4) && KFileReadExact(a_pFile, &m_ui8BoneIndex, 1) &&
                 KReadTypedReference(a_pFile, pNext, c_uIdent);
    m_pNext = pNext;
    m_ui16LastRenderFrame = 0;
    return bRead ? 1 : 0;
}

int CSGLeaf::PostLoad(ESerializationType)
{
    if (!m_pParent)
    {
        return 1;
    }
    // Loaded parents may loop or run deep: the walks of the tree recurse.
    uint32_t u32Depth = 0;
    for (CSGLeaf const* pUp = m_pParent; pUp; pUp = pUp->m_pParent)
    {
        if (++u32Depth > c_u32MaxDepth)
        {
            return 0;
        }
    }
    // Hung from the parent itself: the frame becomes the parent frame's first
    // child, leaving any parent frame it kept from an earlier load of the
    // same slot (a stream loaded again), and off the dirty list as a root.
    if (m_ui8BoneIndex == c_u8NoBone && !LwFrameAddChildNoUpdate(m_pParent->m_pFrame, m_pFrame))
    {
        return 0;
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnBranchAttachChild(*m_pParent, *this, c_u8NoBone);
    }
    return 1;
}

void CSGLeaf::UpdateAndExtract(IAccumulator**, IKTime*)
{
    if (!IsHidden())
    {
        m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    }
}

void CSGLeaf::SetAutoUpdatable(bool a_bOn)
{
    m_ui32Flags = (m_ui32Flags & ~uint32_t(eFlagAutoUpdatable)) | (a_bOn ? eFlagAutoUpdatable : 0u);
}

bool CSGLeaf::UpdateSceneGraph(bool a_bForce)
{
    return InternalUpdateWorldMatrix(a_bForce);
}

int CSGLeaf::GetSectorNumber() const
{
    return m_pParent ? m_pParent->GetSectorNumber() : -2;
}

void CSGLeaf::SetAdditionnalData(qCZ4LeafAdditionnalData* a_pData)
{
    m_pAdditionnalData = a_pData;
    if (a_pData)
    {
        a_pData->m_pLeaf = this;
    }
}

bool CSGLeaf::InternalUpdateWorldMatrix(bool a_bForce)
{
    // The frame's own mark, not its hierarchy root's: a root flagged for a
    // change deep below would otherwise recompute the whole tree.
    if (!a_bForce && !(m_pFrame->object.internalFlags & frameSubtreeWorldDirty))
    {
        return false;
    }
    ComposeWorldMatrix();
    m_pFrame->object.internalFlags &= LwUInt8(~(frameHierarchyWorldDirty | frameSubtreeWorldDirty));
    return true;
}

void CSGLeaf::ComposeWorldMatrix()
{
    LwMatrix& mWorld = m_pFrame->worldMatrix;
    LwMatrix const& mLocal = m_pFrame->localMatrix;
    if (!m_pParent)
    {
        LwMatrixCopy(&mWorld, &mLocal);
        return;
    }
    LwMatrix const& mParent = m_pParent->m_pFrame->worldMatrix;
    // A bone of a parent posed at least once; a parent without that bone (no
    // animated node, or too few bones) hangs the leaf from itself.
    LwMatrix const* pBone = m_ui8BoneIndex != c_u8NoBone && m_pParent->m_ui16LastRenderFrame != 0
                                ? m_pParent->GetNodeRelativeBoneMatrix(m_ui8BoneIndex)
                                : nullptr;
    if (pBone)
    {
        LwMatrix mOnBone;
        LwMatrixMultiply(&mOnBone, &mLocal, pBone);
        LwMatrixMultiply(&mWorld, &mOnBone, &mParent);
    }
    else
    {
        LwMatrixMultiply(&mWorld, &mLocal, &mParent);
    }
}

void CSGLeaf::ForceWorldMatrixUpdate()
{
    if (!(m_pFrame->root->object.internalFlags & frameHierarchyWorldDirty))
    {
        return;
    }
    if (m_pParent)
    {
        m_pParent->ChildWorldMatrixUpdate(this);
    }
    else
    {
        LwMatrixCopy(&m_pFrame->worldMatrix, &m_pFrame->localMatrix);
    }
}

void CSGLeaf::ChildWorldMatrixUpdate(CSGLeaf* a_pChild)
{
    if (m_pParent)
    {
        m_pParent->ChildWorldMatrixUpdate(this);
    }
    else
    {
        LwMatrixCopy(&m_pFrame->worldMatrix, &m_pFrame->localMatrix);
    }
    LwMatrixMultiply(&a_pChild->m_pFrame->worldMatrix, &a_pChild->m_pFrame->localMatrix, &m_pFrame->worldMatrix);
}
