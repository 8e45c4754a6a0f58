// The base of the projectile types (12, 76): a type drives up to its capacity
// of projectiles, numbers 0 to the active count - 1; killing one moves the
// last active projectile into the freed number. The derived type allocates
// the record table and buffer with the system allocator; Destroy frees them.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

struct CMatrix34;

class IKProjectileType : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 76;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Level pass only: capacity (u8) and flags (u32); no projectile active. 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    void Destroy() override;  // frees the record table and buffer

    virtual void UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime) = 0;
    virtual void UpdateProjectileCollision(uint8_t a_u8Index, float a_fDeltaTime) = 0;
    virtual bool IsProjectileNeedToBeKilled(uint8_t a_u8Index) = 0;
    virtual void KillProjectile(uint8_t a_u8Index) = 0;
    virtual void ApplyTransform(uint8_t a_u8Index) = 0;
    virtual void FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fValue,
                          IKSerializable* a_pOwner, CMatrix34* a_pMatrix) = 0;
    virtual void FireAt(CVector3 const& a_v3Position, CVector3 const& a_v3Target, float a_fValue,
                        IKSerializable* a_pOwner, CVector3 const* a_pv3Offset, float a_fSecondValue) = 0;
    virtual void ComputeBoundingCollision(uint8_t a_u8Index) = 0;

    void** m_ppRecords = nullptr;  // per projectile, into m_pRecordBuffer
    void* m_pRecordBuffer = nullptr;
    uint64_t m_ui64Runtime = 0;
    uint32_t m_ui32Flags = 0;  // the derived types'
    uint8_t m_ui8Capacity = 0;
    uint8_t m_ui8ActiveCount = 0;
};
