// Hot spots: their file form, attachment and world placement.
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

// Turns a stored node, bone, offset and orientation into a place in the world, and hangs leaves
// there. LocalMatrix gives the frame relative to the node or bone, BaseMatrix the world matrix
// beneath it, and the world queries combine the two anew on each call, so no result is kept
// between frames. Attaching hands the leaf only the local frame. The node is borrowed: clearing
// the hot spot drops the pointer and leaves the node itself alone.
K_REGISTER_CLASS(CSGHotSpot, 12, 173, 1);

int CSGHotSpot::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    // Without yellow pages or a saving interface nothing is registered, and the answer is still 1.
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CSGHotSpot::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Copied out one by one, so the file order x, y, z, w does not depend on how CQuaternion lays
    // out its members.
    float const afOrientation[4] = {m_qOrientation.imaginaryPart.x, m_qOrientation.imaginaryPart.y, m_qOrientation.imaginaryPart.z,
                                    m_qOrientation.realPart};
    return KWriteReference(a_pFile, m_pNode) && a_pFile->Write(&m_ui8BoneIndex, 1) == 1 &&
                   a_pFile->Write(&m_v3Offset, 12) == 12 && a_pFile->Write(afOrientation, 16) == 16
               ? 1
               : 0;
}

int CSGHotSpot::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float afOrientation[4];
    if (!KReadTypedReference(a_pFile, m_pNode, CSGBranch::c_uIdent) || !KFileReadExact(a_pFile, &m_ui8BoneIndex, 1) ||
        !KFileReadExact(a_pFile, &m_v3Offset, 12) || !KFileReadExact(a_pFile, afOrientation, 16))
    {
        // A read that breaks off may already have set the node or bone; both are dropped, while
        // the offset keeps whatever was read.
        ClearHotSpot();
        return 0;
    }
    m_qOrientation = CQuaternion(afOrientation[0], afOrientation[1], afOrientation[2], afOrientation[3]);
    return 1;
}

void CSGHotSpot::ClearHotSpot()
{
    m_pNode = nullptr;
    m_ui8BoneIndex = c_u8NoBone;
}

void CSGHotSpot::LocalMatrix(CMatrix34& a_rOut) const
{
    m_qOrientation.ConvertToMatrixUnit(a_rOut);
    a_rOut.pos = m_v3Offset;
}

namespace
{
// The node as an animated node owning that bone; null when it is none.
CAnimatedNode const* HotSpotBoneOwner(CSGBranch const* a_pNode, uint8_t a_u8Bone)
{
    if (a_u8Bone == CSGHotSpot::c_u8NoBone || !a_pNode->IsKindOfClass(CAnimatedNode::c_uIdent))
    {
        return nullptr;
    }
    auto const* pAnimated = static_cast<CAnimatedNode const*>(a_pNode);
    // The count itself is already out of range: with 3 bones, index 2 is the last accepted.
    return a_u8Bone < pAnimated->GetNbBones() ? pAnimated : nullptr;
}
}  // namespace

void CSGHotSpot::BaseMatrix(CMatrix34& a_rOut) const
{
    CMatrix34 const mWorld(m_pNode->WorldMatrix());
    // Set first, so that the early return below leaves the node's own matrix as the answer.
    a_rOut = mWorld;
    CAnimatedNode const* pAnimated = HotSpotBoneOwner(m_pNode, m_ui8BoneIndex);
    if (!pAnimated || (pAnimated->m_ui16LastRenderFrame != g_ui16ThisRenderFrame &&
                       !(pAnimated->m_ui32Flags & CAnimatedNode::eFlagPoseOutOfView)))
    {
        return;
    }
    if (LwMatrix const* pBone = pAnimated->GetNodeRelativeBoneMatrix(m_ui8BoneIndex))
    {
        a_rOut.MultiplyMatrix(CMatrix34(*pBone), mWorld);
    }
}

bool CSGHotSpot::AttachToHotSpot(CSGLeaf* a_pLeaf) const
{
    if (!m_pNode || !a_pLeaf)
    {
        return false;
    }
    // On its bone even when the skeleton lacks it for now (a skeleton lent
    // later, by a clone's player or a spawn pool): placed on the node until then.
    if (m_ui8BoneIndex != c_u8NoBone && m_pNode->IsKindOfClass(CAnimatedNode::c_uIdent))
    {
        static_cast<CAnimatedNode*>(m_pNode)->AttachToBone(m_ui8BoneIndex, a_pLeaf);
    }
    else
    {
        // A plain branch comes here even when a bone is set, and that number is ignored.
        m_pNode->AttachChild(a_pLeaf);
    }
    CMatrix34 mLocal;
    LocalMatrix(mLocal);
    a_pLeaf->SetLocalMatrix(&mLocal);
    FrameUpdateObjects(a_pLeaf->m_pFrame);
    return true;
}

bool CSGHotSpot::DetachFromHotSpot(CSGLeaf* a_pLeaf) const
{
    if (!m_pNode || !a_pLeaf)
    {
        return false;
    }
    // The bone is not passed, so it may have changed since the attach.
    m_pNode->DetachChild(a_pLeaf);
    return true;
}

bool CSGHotSpot::ComputeHotSpotWorldPosition(CVector3& a_rOut) const
{
    if (!m_pNode)
    {
        return false;
    }
    CMatrix34 mBase;
    BaseMatrix(mBase);
    // The orientation turns about the offset point and cannot move it, so it plays no part here.
    mBase.TransformPoints(&a_rOut, &m_v3Offset, 1);
    return true;
}

bool CSGHotSpot::ComputeHotSpotWorldMatrix(CMatrix34* a_pOut) const
{
    if (!m_pNode || !a_pOut)
    {
        return false;
    }
    CMatrix34 mBase;
    BaseMatrix(mBase);
    CMatrix34 mLocal;
    LocalMatrix(mLocal);
    // Local first, then base: the order in which a leaf composes its world matrix from its parent.
    a_pOut->MultiplyMatrix(mLocal, mBase);
    return true;
}
