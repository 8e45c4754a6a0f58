// The pool sphere of the node effects.
#include "K/KServices/KServiceFx/Effects/CKFxNodeCommon.h"

#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
// Borrows a sphere from the collision service's projectile pool for an effect. Take obtains and
// resets it and hangs it in the scene, Place moves and resizes it, and Return detaches it and
// hands it back. m_pVolume is the state they share: while it is null, Place and Return do nothing.
CKSrvCollision* CollisionService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
}
}  // namespace

bool CKFxPoolSphere::Take(CVector3 const& a_vPosition)
{
    if (!m_pVolume)
    {
        CKSrvCollision* pService = CollisionService();
        IKBoundingVolume* pVolume = pService ? pService->GetProjectile() : nullptr;
        m_pVolume = KReferenceOfKind<CKDynamicBoundingSphere>(pVolume, CKDynamicBoundingSphere::c_uIdent);
        if (pVolume && !m_pVolume)
        {
            pService->FreeProjectile(pVolume);  // the pool holds spheres; anything else goes back
        }
        if (!m_pVolume)
        {
            return false;
        }
    }
    m_pVolume->m_fRadius = c_fStartRadius;
    m_pVolume->m_ui8BVFlags |= CKSrvCollision::c_u8FlagAwakeForProjectiles | CKSrvCollision::c_u8FlagTemporary |
                               CKSrvCollision::c_u8FlagDynamic;
    m_pVolume->m_v3Displacement = CVector3();
    // Both positions are set alike and the displacement is cleared, so a reused volume brings no
    // motion from its last use.
    m_pVolume->m_v3PreviousPosition = a_vPosition;
    m_pVolume->m_v3CurrentPosition = a_vPosition;
    m_pVolume->m_pOwner = m_pBoundingOwner;
    m_pVolume->m_ui8BVType = m_u8Category;
    m_pVolume->m_ui16BVProperties = m_u16OwnerValue;
    FxMoveFrame(m_pVolume, a_vPosition);
    CSGBranch* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGBranch>() : nullptr;
    // A volume kept from an earlier Take may already hang under the root and then stays there.
    // Without a root it ends up detached, and Take still succeeds.
    if (m_pVolume->m_pParent != pRoot)
    {
        if (m_pVolume->m_pParent)
        {
            m_pVolume->m_pParent->DetachChild(m_pVolume);
        }
        if (pRoot)
        {
            pRoot->AttachChild(m_pVolume);
        }
    }
    return true;
}

void CKFxPoolSphere::Place(CVector3 const& a_vPosition, float a_fRadius)
{
    if (m_pVolume)
    {
        m_pVolume->m_fRadius = a_fRadius;
        FxMoveFrame(m_pVolume, a_vPosition);
    }
}

void CKFxPoolSphere::Return()
{
    if (!m_pVolume)
    {
        return;
    }
    // Detached first, so that a volume back in the pool no longer hangs in the scene.
    if (m_pVolume->m_pParent)
    {
        m_pVolume->m_pParent->DetachChild(m_pVolume);
    }
    if (CKSrvCollision* pService = CollisionService())
    {
        pService->FreeProjectile(m_pVolume);
    }
    m_pVolume = nullptr;
}
