// The bounding volumes: scene leaves that follow their node and carry what
// the collision service needs to choose and run its tests (a shape code,
// flags, a coarse radius, an owner). The moving spheres also track the
// motion of their frame from one update to the next.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

class IKBoundingVolume : public CSGLeaf
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 13);

    enum EFlag : uint8_t
    {
        eFlagProjectileSaveMask = 0x02,  // cleared on save with 0x08
        eFlagProjectileNoOwner = 0x08,
        eFlagTracksMotion = 0x10,
        eFlagMoving = 0x20,  // answers the moving shape code
    };
    enum EShape
    {
        eShapeSphere = 0,
        eShapeOrientedBox = 1,
        eShapeMovingSphere = 2,
        eShapeAxisAlignedBox = 3,
        eShapeMovingAxisAlignedBox = 4,
        eShapeVerticalCylinder = 5,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CSGLeaf::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 13; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    unsigned GetSerializationFlags() const override { return 1; }
    // The leaf, then flags, type, properties, radius and owner; the results link becomes null.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // The local matrix, then the fields as Load reads them after the leaf.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    virtual int GetBoundingType() const = 0;
    virtual bool IsProjectile() const { return false; }
    // The move over the frame of the two moving kinds; the others have none.
    virtual CVector3 GetVelocity() const { return CVector3(); }
    virtual void SetVelocity(CVector3 const&) {}

    uint8_t m_ui8BVFlags = 0;
    uint8_t m_ui8BVType = 0;
    uint16_t m_ui16BVProperties = 0;
    float m_fRadius = 0.0f;
    IKSerializable* m_pOwner = nullptr;
    void* m_pCollisionResults = nullptr;  // the collision service's
    uint32_t m_ui32CollisionValue = 0;    // set by the owner at run time; 0 after Load, never saved

protected:
    bool MovingShape() const { return (m_ui8BVFlags & eFlagMoving) != 0; }
};

class CKBoundingSphere : public IKBoundingVolume
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 14);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKBoundingVolume::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 14; }
    int GetBoundingType() const override { return eShapeSphere; }
};

class CKDynamicBoundingSphere : public CKBoundingSphere
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 15);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKBoundingSphere::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 15; }
    int GetBoundingType() const override { return MovingShape() ? eShapeMovingSphere : eShapeSphere; }
    // Nothing more is read: no motion yet, both positions at the frame's world position.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // The leaf's; then, when tracking, the motion since the last update.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    CVector3 GetVelocity() const override { return m_v3Displacement; }
    void SetVelocity(CVector3 const& a_v3Velocity) override { m_v3Displacement = a_v3Velocity; }

    CVector3 m_v3Displacement;
    CVector3 m_v3PreviousPosition;
    CVector3 m_v3CurrentPosition;

protected:
    CVector3 WorldPosition() const;
};

class CKDynBSphereProjectile : public CKDynamicBoundingSphere
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 6);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKDynamicBoundingSphere::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 6; }
    unsigned GetSerializationFlags() const override { return 0; }
    bool IsProjectile() const override { return true; }
};

class IKBoundingBox : public IKBoundingVolume
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 16);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKBoundingVolume::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 16; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // then the half extents
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    CVector3 m_v3HalfExtents;
};

class CKAABB : public IKBoundingBox
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 17);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKBoundingBox::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 17; }
    int GetBoundingType() const override { return eShapeAxisAlignedBox; }
};

class CKDynamicAABB : public CKAABB
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 7);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKAABB::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 7; }
    int GetBoundingType() const override { return MovingShape() ? eShapeMovingAxisAlignedBox : eShapeAxisAlignedBox; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // then the displacement
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    CVector3 GetVelocity() const override { return m_v3Displacement; }
    void SetVelocity(CVector3 const& a_v3Velocity) override { m_v3Displacement = a_v3Velocity; }

    CVector3 m_v3Displacement;  // as loaded or set by the owner
};

class CKOBB : public IKBoundingBox
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 18);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKBoundingBox::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 18; }
    int GetBoundingType() const override { return eShapeOrientedBox; }
};

class CKAACylinder : public IKBoundingVolume
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 24);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKBoundingVolume::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 24; }
    int GetBoundingType() const override { return eShapeVerticalCylinder; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // then radius and half height
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    float m_fCylinderRadius = 0.0f;
    float m_fHalfHeight = 0.0f;  // along y
};
