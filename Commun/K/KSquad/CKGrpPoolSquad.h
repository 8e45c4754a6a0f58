// A squad pool (4, 44): enemy hooks asleep in reserve until a squad borrows
// them, and the enemy components a squad entry hands to what it borrows.
#pragma once

#include <cstdint>

#include "Commun/K/KSquad/KSquadArray.h"
#include "K/KCore/IKBaseGroup.h"

class CKEnemyCpnt;

class CKGrpPoolSquad : public IKGroup<IKHook>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 44;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2820

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHook>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the group's; the component array freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Type 0 after the group's: u32 N, N enemy components, the pool byte. 0
    // when the file ends first or a component is null or of another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // The entry's component by its index in the pool; null out of range (not
    // the hook's query by class ident, which a pool answers with null).
    CKEnemyCpnt* EntryComponent(uint32_t a_u32Index) const
    {
        return a_u32Index < m_Components.m_u32Count ? m_Components[a_u32Index] : nullptr;
    }

    uint8_t m_u8PoolByte = 0;
    TKSquadArray<CKEnemyCpnt*> m_Components;
};
