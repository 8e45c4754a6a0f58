// Choreographies (12, 27) and their keys (12, 15): the timed formations a
// squad state plays in a loop. A key holds positions in the squad's anchor
// frame, each for one squad entry, with a preference order and an occupied
// mark kept at run time.
#pragma once

#include <cstdint>

#include "Commun/K/KSquad/KSquadArray.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class IKTime;

struct SChoreoPosition
{
    CVector3 m_vPoint;      // anchor frame
    CVector3 m_vDirection;  // anchor frame
    uint8_t m_u8Entry = 0;
    uint8_t m_u8Order = 0;  // lower is preferred
    uint8_t m_u8Occupied = 0;
};

class CKChoreoKey : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 15;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 972
    static constexpr uint32_t c_u32EmptyCapacity = 10;
    static constexpr uint32_t c_u32PositionBytes = 26;

    CKChoreoKey() { m_Positions.Allocate(c_u32EmptyCapacity); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_Positions.Free(); }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, outside the saving passes
    int Save(IKFile*, ESerializationType) override { return 1; }     // writes nothing
    // Type 0: u32 N, N positions of 26 bytes, duration, flag word. 0, no
    // position, when the file ends first (the count is checked first).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void Start();  // every position free
    uint32_t GetMoveMode() const { return m_u16Flags & 3u; }

    TKSquadArray<SChoreoPosition> m_Positions;
    float m_fDuration = 0.0f;
    uint16_t m_u16Flags = 0;
};

class CKChoreography : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 27;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1740
    static constexpr uint8_t c_u8MaxKeys = 16;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // Type 0: elapsed, current key, key count, the keys as one block. 0 when
    // the file ends first, more than 16 keys, a current key not below a
    // non-zero count, or a key that is null or not a key.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void Start();                 // key 0, time 0, key 0 started
    bool Update(IKTime* a_pTime); // true when it moved to another key
    CKChoreoKey* GetCurrentChoreoKey() const { return m_u8KeyCount ? m_apKeys[m_u8Current] : nullptr; }

    float m_fElapsed = 0.0f;
    uint8_t m_u8Current = 0;
    uint8_t m_u8KeyCount = 0;
    CKChoreoKey* m_apKeys[c_u8MaxKeys] = {};
};
