// Clones: their file form, their reports to the host and their view test.
#include "K/KModules/KGL/Clone/CClone.h"

#include "Common/Kernel/qHash.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KStoredName.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/world/LpWorldMembership.h"
#include "SceneLib/src/LwFrame.h"

// Reads clone nodes from file, reports them to the mirror host and tests them against the view.
// Both kinds read the base node first, then use the shared CCloneLink readers for the model name
// and the clone word. When extracted, a linked clone in view writes the current render frame into
// itself and into its player. CCloneManager compares that stamp with the same frame number to
// switch players on or off, so clones have to be extracted before the manager within a frame.
K_REGISTER_CLASS(CClone, 11, 12, 1);
K_REGISTER_CLASS(CAnimatedClone, 11, 22, 1);

bool CCloneLink::LoadGeomName(IKFile* a_pFile)
{
    // Id and reference are cleared before the read, so a name cut short leaves no match from an
    // earlier load behind.
    m_uiGeomNameId = 0;
    m_rrGeom.Clear();
    if (!KReadStoredName(a_pFile, m_szGeomName, c_iGeomNameSize, m_i16GeomNameLength))
    {
        return false;
    }
    m_uiGeomNameId = qCHashId::BuildId(qCTStr<char>(m_szGeomName), qCHashId::c_uLowerCase);
    if (m_uiGeomNameId != 0)
    {
        IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
        // A missing host or an unknown name is no error: the reference ends up cleared and the
        // load goes on.
        if (!pHost || !pHost->FindGeomEntryFromName(m_szGeomName, m_uiGeomNameId, m_rrGeom))
        {
            m_rrGeom.Clear();
        }
    }
    return true;
}

bool CCloneLink::LoadCloneWord(IKFile* a_pFile)
{
    uint16_t au16Words[2] = {0, 0};
    if (!KFileReadExact(a_pFile, au16Words, 4))
    {
        return false;
    }
    // The words are stored only once the four-byte read has succeeded, so a short file leaves both
    // fields as they were.
    m_ui16CloneWord = au16Words[0];
    m_ui16NbLods = au16Words[1];
    return true;
}

void CCloneLink::PlayerSphereToWorld(LwSphere& a_rOut, LwSphere const& a_Player, LwMatrix const& a_mWorld)
{
    a_rOut.radius = a_Player.radius;
    LwV3dTransformPoints(&a_rOut.center, &a_Player.center, 1, &a_mWorld);
}

namespace
{
void CloneClearObjectsFlag(LwFrame* a_pFrame)
{
    a_pFrame->object.internalFlags &= LwUInt8(~frameSubtreeObjectsDirty);
}

// The player seen this frame; crossing the frustum's boundary (1) or inside (2).
void CloneStampPlayer(LpTeamPlayer* a_pPlayer, LwInt32 a_iView)
{
    if (!a_pPlayer)
    {
        return;
    }
    a_pPlayer->hostWord = g_ui16ThisRenderFrame;
    if (a_iView == 1)
    {
        a_pPlayer->flags |= lpTEAMPLAYERCLIP;
    }
    else if (a_iView == 2)
    {
        a_pPlayer->flags &= ~lpTEAMPLAYERCLIP;
    }
}
}  // namespace

void CClone::Destroy()
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        // The host is handed the clone while its node is still intact, hence ahead of
        // CNode::Destroy.
        pHost->OnCloneUnloaded(*this);
    }
    m_pPlayerSphere = nullptr;
    CNode::Destroy();
}

int CClone::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The chain reads in file order and stops at the first part that fails; swapping two calls
    // would misread the stream.
    return CNode::Load(a_pFile, a_eType) == 1 && LoadGeomName(a_pFile) && LoadCloneWord(a_pFile) ? 1 : 0;
}

int CClone::PostLoad(ESerializationType a_eType)
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnCloneLoaded(*this);
    }
    return CNode::PostLoad(a_eType);
}

void CClone::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsHidden())
    {
        return;
    }
    // A clone no manager linked has no sphere to test: it counts as out of view.
    if (m_pPlayerSphere && g_spLwCamera)
    {
        LwSphere sphere;
        PlayerSphereToWorld(sphere, *m_pPlayerSphere, WorldMatrix());
        LwInt32 const iView = LwCameraFrustumTestSphere(g_spLwCamera, &sphere);
        // At 0 the sphere is wholly outside: neither clone nor player gets this frame's number,
        // and the manager sees no new stamp from this clone.
        if (iView != 0)
        {
            m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
            CloneStampPlayer(m_pPlayer, iView);
        }
    }
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->UpdateAndExtract(a_ppAccumulators, a_pTime);
    }
    CloneClearObjectsFlag(m_pFrame);
}

void CAnimatedClone::Destroy()
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnAnimatedCloneUnloaded(*this);
    }
    if (m_pHierarchy)
    {
        KClearInterpolatorAnimation(m_pHierarchy->interpolator);
        m_pHierarchy = nullptr;
    }
    m_pPlayerSphere = nullptr;
    CAnimatedNode::Destroy();
}

int CAnimatedClone::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_fTime = m_fAnimTime = 0.0f;
    m_pNextAnimation = m_pCurrentAnimation = nullptr;
    m_fBlendDuration = m_fBlendTime = 0.0f;
    m_u32LoadedAnimation = c_u32NoAnimation;
    // CNode::Load is called directly, past CAnimatedNode, because this method reads the animation
    // index, bone child and bone names itself, with the clone's own fields in between.
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Without the flag the file holds no index, and c_u32NoAnimation set above stands.
    if ((m_ui32Flags & eFlagAutoUpdatable) && !KFileReadExact(a_pFile, &m_u32LoadedAnimation, 4))
    {
        return 0;
    }
    return LoadGeomName(a_pFile) && KReadTypedReference(a_pFile, m_pFirstBoneChild, CSGLeaf::c_uIdent) &&
                   LoadCloneWord(a_pFile) && LoadNames(a_pFile)
               ? 1
               : 0;
}

int CAnimatedClone::PostLoad(ESerializationType a_eType)
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnAnimatedCloneLoaded(*this);
    }
    return CAnimatedNode::PostLoad(a_eType);
}

void CAnimatedClone::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsHidden())
    {
        return;
    }
    LwSphere* pSphere = m_pPlayerSphere ? m_pPlayerSphere : &m_oOwnSphere;
    int const iView = UpdateHierarchy(a_ppAccumulators, a_pTime, pSphere);
    // The view result comes from UpdateHierarchy here, so no second frustum test is made. An
    // unlinked clone is still posed but takes no stamp.
    if (iView != 0 && m_pPlayerSphere)
    {
        m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
        CloneStampPlayer(m_pPlayer, iView);
    }
    CloneClearObjectsFlag(m_pFrame);
}
