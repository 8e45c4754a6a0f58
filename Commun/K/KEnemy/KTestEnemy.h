// Test classes of the enemy library: an enemy group answering its per-type
// queries from small tables, an enemy kind that runs the hook's frame, and a
// writer of the enemy hook's level data (also used by the sample content).
// Tests and the sample content only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KBasic/KReference.h"

namespace kenemy
{
// Two enemy types with fixed answers. The volume numbers have to agree with each other: type 0 of
// the volumes has 2 from index 0, type 1 has 1 from index 2, together the 3 of
// GetNumberOfBoundings. Change one and the others must follow.
class CTestGrpEnemy : public IKGrpEnemy
{
public:
    static constexpr unsigned c_uTypes = 2;
    unsigned GetNumberOfPool() const override { return 3; }
    // The answers that differ by enemy type go through Row, so a type past the table gives 0. The
    // constant ones ignore the type and answer the same even for a type that does not exist.
    unsigned GetEnemyClassIdent(uint8_t t) const override { return Row(m_au32ClassIdents, t); }
    unsigned GetEnemyCpntClassIdent(uint8_t) const override { return 390; }
    unsigned GetNumberOfAnimation(uint8_t t) const override { return Row(m_au32Animations, t); }
    unsigned GetNumberOfSound(uint8_t) const override { return 2; }
    unsigned GetNumberOfHotSpots(uint8_t) const override { return 2; }
    unsigned GetNumberOfBoundings(uint8_t) const override { return 3; }
    unsigned GetNumberOfBoundingsProj(uint8_t) const override { return 2; }
    unsigned GetNumberOfObjects(uint8_t) const override { return 2; }
    unsigned GetNumberOfGrounds(uint8_t) const override { return 1; }
    unsigned GetNumberOfParticles(uint8_t) const override { return 1; }
    unsigned GetNumberOfTrails(uint8_t) const override { return 1; }
    unsigned GetNumberOfFogBox(uint8_t t) const override { return Row(m_au32FogBoxes, t); }
    unsigned GetNumberOfBVType() const override { return 2; }
    unsigned GetNumberOfBVByType(uint8_t, uint8_t v) const override { return v == 0 ? 2 : 1; }
    unsigned GetIndexOfBVByType(uint8_t, uint8_t v) const override { return v == 0 ? 0 : 2; }
    unsigned GetNumberOfBehavior() const override { return 4; }
    unsigned GetNumberOfRespawnFlag() const override { return 1; }
    unsigned GetNbBitForRespawnFlag() const override { return 2; }

    // The tables are public and not const, so a test can change them before the group uses them.
    // The first ident is that of CTestHkEnemy, which makes it enemy type 0.
    uint32_t m_au32ClassIdents[c_uTypes] = {KMakeIdent(2, 902), KMakeIdent(2, 903)};
    uint32_t m_au32Animations[c_uTypes] = {12, 5};
    uint32_t m_au32FogBoxes[c_uTypes] = {1, 1};

private:
    static unsigned Row(uint32_t const (&a_au32)[c_uTypes], uint8_t a_u8Type)
    {
        return a_u8Type < c_uTypes ? a_au32[a_u8Type] : 0;
    }
};

// An enemy kind: its frame is the hook's update, a move and the ground.
class CTestHkEnemy : public IKHkEnemy
{
public:
    // Has to stay equal to the number in the first row of the group's class idents, or type 0
    // would no longer name this class.
    static constexpr unsigned c_uClassID = 902;
    unsigned GetClassID() const override { return c_uClassID; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKHkEnemy::IsKindOfClass(a_uIdent);
    }
    // Holds bare pointers, so only string literals or other text that outlives the enemy may be
    // logged.
    std::vector<char const*> m_Log;
    void Initialize() override
    {
        m_Log.push_back("Initialize");
        IKHkEnemy::Initialize();
    }
};

// The enemy hook's level data after the hook's basics; references raw.
struct SEnemyData
{
    IKSerializable* m_pAnimations = nullptr;
    std::vector<IKSerializable*> m_Objects, m_Grounds, m_Volumes;
    // Both lists are written behind a single count, taken from the first, so they must have the
    // same length.
    std::vector<uint8_t> m_VolumesPerType, m_FirstPerType;
    std::vector<IKHkEnemy::SAttackRecord> m_Attacks;
    // Values and offsets have no count of their own in the file: each list needs exactly one entry
    // per attack, or all that follows is read from the wrong place.
    std::vector<uint32_t> m_AttackValues;
    std::vector<CVector3> m_AttackOffsets;
    std::vector<IKSerializable*> m_HotSpots;
    IKSerializable* m_pSounds = nullptr;
    std::vector<IKSerializable*> m_Particles, m_Trails, m_FogBoxes;
    uint8_t m_u8Type = 1;
    IKSerializable* m_pSquad = nullptr;
    IKSerializable* m_pSecond = nullptr;
    CVector3 m_vPosition{1, 2, 3};
    float m_fPFThreshold = 0.25f;
    uint32_t m_u32PFWord = 0x2F;
    float m_fPFSize = 0.4f;
    uint32_t m_u32PFFlags = 1;
    float m_fAvoidanceRadius = 0.6f;
    IKSerializable* m_pEnemyCpnt = nullptr;
    // Three groups of three 4-byte values, 36 bytes in all, written as one block.
    IKHkEnemy::SSquadPlace m_Place{{1, 0, 2}, {0, 0, 1}, {7, 8, 9}};
    uint32_t m_u32SquadFlags = 0x30;
    IKSerializable* m_pShadow = nullptr;
};

// Writes a one-byte count and then the references, so a list may hold 255 entries at most. An
// empty list is the single byte 0. After a failed write nothing more is written and the answer is
// false.
inline bool WriteRefs(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Refs)
{
    bool bOk = khero::PutValue(a_pFile, uint8_t(a_Refs.size()));
    for (IKSerializable* p : a_Refs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

// Writes the fields in the order Load reads them, without names or tags, so a change of order or
// width here needs the same change there. The first failed write stops the rest.
inline bool WriteEnemyData(IKFile* a_pFile, SEnemyData const& d)
{
    using khero::Put;
    using khero::PutValue;
    bool bOk = KWriteReference(a_pFile, d.m_pAnimations) && WriteRefs(a_pFile, d.m_Objects) &&
               WriteRefs(a_pFile, d.m_Grounds) && WriteRefs(a_pFile, d.m_Volumes) &&
               PutValue(a_pFile, uint8_t(d.m_VolumesPerType.size()));
    for (uint8_t u : d.m_VolumesPerType)
    {
        bOk = bOk && PutValue(a_pFile, u);
    }
    for (uint8_t u : d.m_FirstPerType)
    {
        bOk = bOk && PutValue(a_pFile, u);
    }
    bOk = bOk && PutValue(a_pFile, uint8_t(d.m_Attacks.size()));
    for (IKHkEnemy::SAttackRecord const& r : d.m_Attacks)
    {
        // Field by field and not as a block, so that no padding of the struct gets into the file:
        // 2 + 1 + 1 + 1 = 5 bytes a record. Two attacks take 1 byte of count, 10 of records, 8 of
        // values and 24 of offsets, 43 in all.
        bOk = bOk && PutValue(a_pFile, r.m_u16Properties) && PutValue(a_pFile, r.m_u8Kind) &&
              PutValue(a_pFile, r.m_i8Object) && PutValue(a_pFile, r.m_i8HotSpot);
    }
    for (uint32_t u : d.m_AttackValues)
    {
        bOk = bOk && PutValue(a_pFile, u);
    }
    for (CVector3 const& v : d.m_AttackOffsets)
    {
        bOk = bOk && Put(a_pFile, &v, 12);
    }
    return bOk && WriteRefs(a_pFile, d.m_HotSpots) && KWriteReference(a_pFile, d.m_pSounds) &&
           WriteRefs(a_pFile, d.m_Particles) && WriteRefs(a_pFile, d.m_Trails) && WriteRefs(a_pFile, d.m_FogBoxes) &&
           PutValue(a_pFile, d.m_u8Type) && KWriteReference(a_pFile, d.m_pSquad) &&
           KWriteReference(a_pFile, d.m_pSecond) && Put(a_pFile, &d.m_vPosition, 12) &&
           PutValue(a_pFile, d.m_fPFThreshold) && PutValue(a_pFile, d.m_u32PFWord) && PutValue(a_pFile, d.m_fPFSize) &&
           PutValue(a_pFile, d.m_u32PFFlags) && PutValue(a_pFile, d.m_fAvoidanceRadius) &&
           KWriteReference(a_pFile, d.m_pEnemyCpnt) && Put(a_pFile, &d.m_Place, 36) &&
           PutValue(a_pFile, d.m_u32SquadFlags) && KWriteReference(a_pFile, d.m_pShadow);
}
}  // namespace kenemy
