// One cell of the boss's arena: where it lies, which property word of the
// grid labels it, what entering it costs the search, and the trap on it.
// Level logic re-labels a cell with message 0x1300.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CKR5BossGrid;

class CKR5BossCell : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 216;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 13836
    static constexpr unsigned c_uTrapIdent = KMakeIdent(2, 261);                // the boss trap hook, 16706
    static constexpr unsigned short c_u16MsgSetProperty = 0x1300;
    static constexpr uint8_t c_u8CostWalk = 0;
    static constexpr uint8_t c_u8CostBlocked = 127;
    static constexpr uint8_t c_u8CostClosed = 255;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    // Type 0: the cell record. 0, the cell unchanged, when it is short. A grid
    // or trap reference of another class reads as none.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }

    // Stores the index; with a grid, the step cost follows the word's walk bit.
    void SetCellPropertiesIndex(uint32_t a_u32Index);
    void GetPosition(CVector3& a_rPosition) const;  // the minimum corner
    uint32_t GetPropertyWord() const;                // 0 without a grid

    static bool IsCostImpassable(uint8_t a_u8Cost) { return a_u8Cost == c_u8CostBlocked || a_u8Cost == c_u8CostClosed; }

    CKR5BossGrid* m_pGrid = nullptr;
    IKSerializable* m_pTrap = nullptr;  // a boss trap hook, or null
    uint8_t m_u8StepCost = 0;
    uint32_t m_u32PropertyIndex = 0;    // read as signed when it indexes the words
    uint8_t m_u8Column = 0;
    uint8_t m_u8Row = 0;
};
