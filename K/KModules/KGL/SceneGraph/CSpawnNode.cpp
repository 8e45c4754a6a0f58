// Spawn nodes: their file form, the decision to draw them, their motion and
// their extraction.
#include "K/KModules/KGL/SceneGraph/CSpawnNode.h"

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CKSpawnPool.h"
#include "K/KModules/KGL/Main/CKSpawnPoolParams.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/IAccumulator.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpWorldMembership.h"

// Each frame a spawn node tests its distance to the camera and its stored sphere against the view,
// and only when both pass is it moved and made opaque. The motion is rebuilt from an owned copy of
// the matrix the node had at level post-load, so that step has to run before a node can move.
// Plain nodes then hand over their geometries and descend to their children, while animated nodes
// first borrow a skeleton record from the pool and are posed with it. Record indices are taken
// lazily, with -1 meaning none, and are kept until a reset.
K_REGISTER_CLASS(CSpawnNode, 11, 35, 1);
K_REGISTER_CLASS(CSpawnAnimatedNode, 11, 36, 1);

namespace
{
constexpr uint32_t c_u32SpawnFadeBit = 1u << 10;  // a geometry's fade in progress
}  // namespace

ISpawnNode::~ISpawnNode()
{
    DestroySpawn();
}

bool ISpawnNode::LoadSpawn(IKFile* a_pFile)
{
    DestroySpawn();  // a slot loaded again lets its old initial matrix go
    // The && chain fixes the stream order: pool reference, 4-byte index, 16-byte sphere. It stops
    // at the first failed read, so fields before that point may already hold new values when false
    // is returned.
    return KReadTypedReference(a_pFile, m_pPool, CKSpawnPool::c_uIdent) &&
           KFileReadExact(a_pFile, &m_ui32ParamsIndex, 4) && KFileReadExact(a_pFile, &m_oBoundingSphere, 16);
}

bool ISpawnNode::SaveSpawn(IKFile* a_pFile) const
{
    return KWriteReference(a_pFile, m_pPool) && a_pFile->Write(&m_ui32ParamsIndex, 4) == 4 &&
           a_pFile->Write(&m_oBoundingSphere, 16) == 16;
}

void ISpawnNode::PostLoad(ESerializationType a_eType, CNode* a_pNode)
{
    if (a_eType != eSerializationLevel)
    {
        return;
    }
    DestroySpawn();
    // The node's matrix is copied before an owned one is made from it. This must happen before any
    // motion is applied, or the displacement would become part of the starting pose.
    CMatrix34 const mLocal(a_pNode->LocalMatrix());
    m_pInitialMatrix = CMatrix34::CreateMatrix(&mLocal);
    m_i32MatrixData = -1;
    if (m_pInitialMatrix)
    {
        a_pNode->SetLocalMatrix(m_pInitialMatrix);
    }
}

void ISpawnNode::ResetMatrixData(CNode* a_pNode)
{
    m_i32MatrixData = -1;
    if (m_pInitialMatrix)
    {
        a_pNode->SetLocalMatrix(m_pInitialMatrix);
    }
}

void ISpawnNode::DestroySpawn()
{
    if (m_pInitialMatrix)
    {
        CMatrix34::DestroyMatrix(m_pInitialMatrix);
        m_pInitialMatrix = nullptr;
    }
}

bool ISpawnNode::ApplySpawnNodeCurrentProperties(CNode* a_pNode, IKTime* a_pTime)
{
    // Without a pool, parameters or a camera the node counts as not drawn, which also keeps the
    // code below from using a null pointer.
    CKSpawnPoolParams* pParams = m_pPool ? m_pPool->GetParams(m_ui32ParamsIndex) : nullptr;
    if (!pParams || !g_spCameraMovable || !g_spLwCamera)
    {
        return false;
    }
    LwV3d const& vNode = a_pNode->WorldMatrix().pos;
    LwV3d const& vCamera = g_spCameraMovable->LocalMatrix().pos;
    float const fDx = vNode.x - vCamera.x, fDy = vNode.y - vCamera.y, fDz = vNode.z - vCamera.z;
    // Both sides are squared, so no root is needed. With a limit of 16, a node 3 units away gives
    // 9 and passes, one 5 units away gives 25 and is dropped, and exactly 4 still passes.
    if (fDx * fDx + fDy * fDy + fDz * fDz > pParams->m_fMaxDistanceSq)
    {
        return false;
    }
    if (LwCameraFrustumTestSphere(g_spLwCamera, &m_oBoundingSphere) == 0)
    {
        return false;
    }
    // Motion comes after both tests, so a rejected node keeps the matrix of its last drawn frame
    // and takes no record.
    UpdateNodeTransform(a_pNode, pParams, a_pTime);
    // A copy faded out (by whatever hid it) comes back fully opaque.
    if (a_pNode->m_pFirstGeometry && a_pNode->m_pFirstGeometry->m_Color.alpha != 255)
    {
        // The alpha of the first geometry alone decides whether this loop runs. When the first is
        // opaque, the others keep their alpha and their fade bit.
        for (CGeometry* pGeometry = a_pNode->m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
        {
            pGeometry->m_Color.alpha = 255;
            if (pGeometry->m_ui32RenderingFlags & c_u32SpawnFadeBit)
            {
                pGeometry->m_ui32RenderingFlags &= ~c_u32SpawnFadeBit;
                pGeometry->UpdateProperties();
            }
        }
    }
    return true;
}

void ISpawnNode::UpdateNodeTransform(CNode* a_pNode, CKSpawnPoolParams* a_pParams, IKTime*)
{
    if (!(a_pParams->m_ui32ParamsFlags & CKSpawnPoolParams::eFlagCreateRecords) || !m_pInitialMatrix)
    {
        return;
    }
    // The record is taken on the first drawn frame, even while the motion is stopped, and reused
    // afterwards so the copy keeps following the same matrix.
    if (m_i32MatrixData == -1)
    {
        m_i32MatrixData = int32_t(a_pParams->GetNewMatrixData());
    }
    CMatrix34 const* pMotion = (a_pParams->m_ui32ParamsFlags & CKSpawnPoolParams::eFlagRunning)
                                   ? a_pParams->GetTransformMatrix(uint32_t(m_i32MatrixData))
                                   : nullptr;
    if (!pMotion)
    {
        a_pNode->SetLocalMatrix(m_pInitialMatrix);
        return;
    }
    // Working on a copy keeps the motion from adding up over frames. It is applied ahead of the
    // initial matrix, so a move of 2 along z follows the node's own z axis, however the node is
    // turned.
    CMatrix34 mLocal(*m_pInitialMatrix);
    mLocal.PreTransform(*pMotion);
    a_pNode->SetLocalMatrix(&mLocal);
}

void ISpawnNode::ExtractGeometriesFromNode(CNode* a_pNode, IAccumulator** a_ppAccumulators, IKTime*,
                                           LwSphere const* a_pSphere)
{
    for (CGeometry* pGeometry = a_pNode->m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        LpAtomic* pAtomic = pGeometry->m_pAtomic;
        if (!pAtomic)
        {
            continue;
        }
        if (a_pSphere)
        {
            // The supplied sphere replaces the atomic's own. Clearing the interpolator's dirty
            // flag marks it as current, and setting the world flag marks the world sphere as out
            // of date before it is fetched.
            pAtomic->boundingSphere = *a_pSphere;
            pAtomic->interpolator.flags &= ~LwInt32(InterpolatorDirtySphere);
            pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
            pGeometry->GetWorldUpdatedBoundingSphere(a_pNode);
        }
        else if (a_pNode->m_ui16LastRenderFrame == 0)
        {
            // A stamp of 0 means not yet drawn. The caller must therefore stamp the node after
            // this call, or the first computation would be skipped.
            pGeometry->GetWorldUpdatedBoundingSphere(a_pNode);
        }
    }
    a_pNode->m_pFrame->object.internalFlags &= LwUInt8(~frameSubtreeObjectsDirty);
    // With no accumulators the spheres and frame flag are still brought up to date, but nothing is
    // queued.
    if (!a_ppAccumulators)
    {
        return;
    }
    // A geometry without atomic has nothing to draw.
    for (CGeometry* pGeometry = a_pNode->m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        if (pGeometry->m_pAtomic)
        {
            KAddToAccumulator(a_ppAccumulators, pGeometry);
        }
    }
}

bool ISpawnNode::UpdateNodeHierarchy(CAnimatedNode* a_pNode, IAccumulator** a_ppAccumulators, IKTime* a_pTime,
                                     int32_t& a_ri32Hierarchy, LwSphere* a_pSphere)
{
    if (!m_pPool)
    {
        return false;
    }
    if (a_ri32Hierarchy == -1)
    {
        // A pool that returns -1 leaves the node without a record, so it asks again on its next
        // drawn frame.
        a_ri32Hierarchy = m_pPool->GetNewHierarchyFromPool(a_pNode);
    }
    return a_ri32Hierarchy >= 0 &&
           m_pPool->AttachAndUpdateNodeHierarchy(a_pNode, a_ppAccumulators, a_pTime, unsigned(a_ri32Hierarchy),
                                                 a_pSphere);
}

void CSpawnNode::Destroy()
{
    CNode::Destroy();
    DestroySpawn();
}

int CSpawnNode::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // For other serialization types the || skips LoadSpawn, so no spawn bytes are consumed from
    // the file.
    return a_eType != eSerializationLevel || LoadSpawn(a_pFile) ? 1 : 0;
}

int CSpawnNode::PostLoad(ESerializationType a_eType)
{
    // The base goes first because the spawn part copies whatever local matrix it leaves behind.
    int const iResult = CNode::PostLoad(a_eType);
    ISpawnNode::PostLoad(a_eType, this);
    return iResult;
}

void CSpawnNode::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsHidden() || !ApplySpawnNodeCurrentProperties(this, a_pTime))
    {
        return;
    }
    ExtractGeometriesFromNode(this, a_ppAccumulators, a_pTime, nullptr);
    m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->UpdateAndExtract(a_ppAccumulators, a_pTime);
    }
}

void CSpawnAnimatedNode::Destroy()
{
    // The pool's skeleton is dropped before the base class tears down, so that the base finds no
    // hierarchy to act on.
    m_i32Hierarchy = -1;
    m_pHierarchy = nullptr;
    CAnimatedNode::Destroy();
    DestroySpawn();
}

void CSpawnAnimatedNode::ResetHierarchyData()
{
    m_i32Hierarchy = -1;
    AttachHierarchyToNode(nullptr, false, false);
}

int CSpawnAnimatedNode::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // Saving costs the node its record; a later drawn frame takes a new one.
    ResetHierarchyData();
    return CAnimatedNode::Save(a_pFile, a_eType);
}

int CSpawnAnimatedNode::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CAnimatedNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    return a_eType != eSerializationLevel || LoadSpawn(a_pFile) ? 1 : 0;
}

int CSpawnAnimatedNode::PostLoad(ESerializationType a_eType)
{
    int const iResult = CAnimatedNode::PostLoad(a_eType);
    ISpawnNode::PostLoad(a_eType, this);
    if (a_eType == eSerializationLevel)
    {
        m_i32Hierarchy = -1;
    }
    return iResult;
}

void CSpawnAnimatedNode::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsHidden() || !ApplySpawnNodeCurrentProperties(this, a_pTime))
    {
        return;
    }
    // A pool without skeletons poses and draws nothing.
    if (!m_pPool || m_pPool->m_ui32NbHierarchies == 0)
    {
        // Motion and opacity have already been applied here, but the node stays unstamped.
        return;
    }
    m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    LwSphere sphere;
    // The sphere is uninitialized until this call, so it is read only on success. A failed call
    // still leaves the node stamped for this frame.
    if (UpdateNodeHierarchy(this, a_ppAccumulators, a_pTime, m_i32Hierarchy, &sphere))
    {
        ExtractGeometriesFromNode(this, a_ppAccumulators, a_pTime, &sphere);
    }
}
