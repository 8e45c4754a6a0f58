// A bounding volume scaled from the sizes it was loaded with. The collision
// service reads a volume's size from its radius, half extents or cylinder
// dimensions alone (never from its frame), so scaling a volume rewrites
// those sizes from the ones kept at scale 1.
#pragma once

#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

struct SR5BossVolumeSize
{
    IKBoundingVolume const* m_pOf = nullptr;  // the volume whose sizes these are
    float m_fRadius = 0.0f;
    CVector3 m_vHalfExtents;
    float m_fCylinderRadius = 0.0f;
    float m_fHalfHeight = 0.0f;

    // Kept once per volume, while it still has its own sizes.
    void KeepOnce(IKBoundingVolume const* a_pVolume)
    {
        if (!a_pVolume || a_pVolume == m_pOf)
        {
            return;
        }
        m_pOf = a_pVolume;
        m_fRadius = a_pVolume->m_fRadius;
        if (a_pVolume->IsKindOfClass(IKBoundingBox::c_uIdent))
        {
            m_vHalfExtents = static_cast<IKBoundingBox const*>(a_pVolume)->m_v3HalfExtents;
        }
        if (a_pVolume->IsKindOfClass(CKAACylinder::c_uIdent))
        {
            auto const* pCylinder = static_cast<CKAACylinder const*>(a_pVolume);
            m_fCylinderRadius = pCylinder->m_fCylinderRadius;
            m_fHalfHeight = pCylinder->m_fHalfHeight;
        }
    }
    // Only the volume whose sizes were kept is scaled.
    void Apply(IKBoundingVolume* a_pVolume, float a_fScale) const
    {
        if (!a_pVolume || a_pVolume != m_pOf)
        {
            return;
        }
        a_pVolume->m_fRadius = m_fRadius * a_fScale;
        if (a_pVolume->IsKindOfClass(IKBoundingBox::c_uIdent))
        {
            CVector3& v = static_cast<IKBoundingBox*>(a_pVolume)->m_v3HalfExtents;
            v = CVector3(m_vHalfExtents.x * a_fScale, m_vHalfExtents.y * a_fScale, m_vHalfExtents.z * a_fScale);
        }
        if (a_pVolume->IsKindOfClass(CKAACylinder::c_uIdent))
        {
            auto* pCylinder = static_cast<CKAACylinder*>(a_pVolume);
            pCylinder->m_fCylinderRadius = m_fCylinderRadius * a_fScale;
            pCylinder->m_fHalfHeight = m_fHalfHeight * a_fScale;
        }
    }
};
