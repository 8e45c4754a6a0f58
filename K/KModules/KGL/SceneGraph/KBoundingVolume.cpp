// The bounding volumes' file form and the moving spheres' motion tracking.
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "SceneLib/src/LwFrame.h"

// Loads and saves the volumes' fields in one fixed order: each class lets its base go first, then
// adds its own, and the && chains stop at the first failure, giving 0. A load starts with the
// CSGLeaf part but a save with the CSGMovable part, so the two streams differ ahead of the common
// fields. The dynamic sphere stores no motion; it derives it from its frame at each update.
K_REGISTER_CLASS(CKBoundingSphere, 11, 14, 1);
K_REGISTER_CLASS(CKDynamicBoundingSphere, 11, 15, 1);
K_REGISTER_CLASS(CKDynBSphereProjectile, 11, 6, 1);
K_REGISTER_CLASS(CKAABB, 11, 17, 1);
K_REGISTER_CLASS(CKDynamicAABB, 11, 7, 1);
K_REGISTER_CLASS(CKOBB, 11, 18, 1);
K_REGISTER_CLASS(CKAACylinder, 11, 24, 1);

namespace kbounding
{
bool Put(IKFile* a_pFile, void const* a_pData, unsigned a_uSize)
{
    return a_pFile->Write(a_pData, a_uSize) == a_uSize;
}
}  // namespace kbounding

int IKBoundingVolume::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Reset before the first read, so run-time links are cleared even when the load fails.
    m_pCollisionResults = nullptr;
    m_ui32CollisionValue = 0;
    bool bRead = CSGLeaf::Load(a_pFile, a_eType) == 1 && KFileReadExact(a_pFile, &m_ui8BVFlags, 1) &&
                 KFileReadExact(a_pFile, &m_ui8BVType, 1) && KFileReadExact(a_pFile, &m_ui16BVProperties, 2) &&
                 KFileReadExact(a_pFile, &m_fRadius, 4) && KReadReference(a_pFile, m_pOwner);
    return bRead ? 1 : 0;
}

int IKBoundingVolume::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // Flags and owner are changed only in these copies; saving leaves the volume itself as it was.
    uint8_t u8Flags = m_ui8BVFlags;
    IKSerializable* pOwner = m_pOwner;
    // A projectile marked both ways leaves its owner behind in the save.
    uint8_t const u8Both = eFlagProjectileSaveMask | eFlagProjectileNoOwner;
    // Both bits are needed: flags 0x3A are written as 0x38 with a null owner, while 0x08 alone
    // keeps flags and owner.
    if (IsProjectile() && (u8Flags & u8Both) == u8Both)
    {
        u8Flags = uint8_t(u8Flags & ~eFlagProjectileSaveMask);
        pOwner = nullptr;
    }
    bool bSaved = CSGMovable::Save(a_pFile, a_eType) == 1 && kbounding::Put(a_pFile, &u8Flags, 1) &&
                  kbounding::Put(a_pFile, &m_ui8BVType, 1) && kbounding::Put(a_pFile, &m_ui16BVProperties, 2) &&
                  kbounding::Put(a_pFile, &m_fRadius, 4) && KWriteReference(a_pFile, pOwner);
    return bSaved ? 1 : 0;
}

CVector3 CKDynamicBoundingSphere::WorldPosition() const
{
    return CVector3(m_pFrame->worldMatrix.pos);
}

int CKDynamicBoundingSphere::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The result is kept until the end, so the motion fields are reset after a failed read too;
    // m_pFrame must be valid in either case.
    int iRead = IKBoundingVolume::Load(a_pFile, a_eType);
    m_v3Displacement = CVector3();
    // Starting both positions at the present place keeps the first tracked update from measuring a
    // jump from an old one.
    m_v3PreviousPosition = m_v3CurrentPosition = WorldPosition();
    return iRead;
}

void CKDynamicBoundingSphere::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    CSGLeaf::UpdateAndExtract(a_ppAccumulators, a_pTime);
    if (!(m_ui8BVFlags & eFlagTracksMotion))
    {
        return;
    }
    CVector3 const vWorld = WorldPosition();
    // The old current position must be copied before it is overwritten below. A move from (1, 2,
    // 3) to (4, 0, 3) gives the displacement (3, -2, 0), a distance per update, not per second.
    m_v3PreviousPosition = m_v3CurrentPosition;
    m_v3Displacement = CVector3(vWorld.x - m_v3CurrentPosition.x, vWorld.y - m_v3CurrentPosition.y,
                                vWorld.z - m_v3CurrentPosition.z);
    m_v3CurrentPosition = vWorld;
}

int IKBoundingBox::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKBoundingVolume::Load(a_pFile, a_eType) == 1 && KFileReadExact(a_pFile, &m_v3HalfExtents, 12) ? 1 : 0;
}

int IKBoundingBox::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKBoundingVolume::Save(a_pFile, a_eType) == 1 && kbounding::Put(a_pFile, &m_v3HalfExtents, 12) ? 1 : 0;
}

int CKDynamicAABB::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // With the base's half extents this makes 24 bytes after the common fields.
    return IKBoundingBox::Load(a_pFile, a_eType) == 1 && KFileReadExact(a_pFile, &m_v3Displacement, 12) ? 1 : 0;
}

int CKDynamicAABB::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKBoundingBox::Save(a_pFile, a_eType) == 1 && kbounding::Put(a_pFile, &m_v3Displacement, 12) ? 1 : 0;
}

int CKAACylinder::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKBoundingVolume::Load(a_pFile, a_eType) == 1 && KFileReadExact(a_pFile, &m_fCylinderRadius, 4) &&
                   KFileReadExact(a_pFile, &m_fHalfHeight, 4)
               ? 1
               : 0;
}

int CKAACylinder::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKBoundingVolume::Save(a_pFile, a_eType) == 1 && kbounding::Put(a_pFile, &m_fCylinderRadius, 4) &&
                   kbounding::Put(a_pFile, &m_fHalfHeight, 4)
               ? 1
               : 0;
}
