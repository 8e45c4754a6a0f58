// Walkability grids: 4-bit cell codes packed two per byte, read through the
// cost palette shared by every grid and the grid's own cost mask. A caller
// sets both for its character (SetForCharacter) before reading a grid; the
// palette is shared mutable state, so main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class IKFile;

// One cell size for every grid; the half and the inverse follow it.
extern float g_fPFFixedCellSize;
extern float g_fPFHalfFixedCellSize;
extern float g_fPFInvertFixedCellSize;

// A grid cell, x then z.
template <class T>
struct TAstarCellIndex
{
    T x = 0;
    T z = 0;
    bool operator==(TAstarCellIndex const&) const = default;
};
using CPFCellIndex = TAstarCellIndex<unsigned char>;

class CPFGrid
{
public:
    static constexpr int c_iMaxCells = 10000;  // what the cell search's index table holds
    static constexpr uint8_t c_u8CostBlocked = 127;
    static constexpr uint8_t c_u8CostClosed = 255;
    static constexpr uint8_t c_u8DynamicBit = 8;

    static uint8_t m_aPalette[16];  // cell code -> cost

    CPFGrid();  // the first grid constructed fills the palette
    CPFGrid(CPFGrid const&) = delete;
    CPFGrid& operator=(CPFGrid const&) = delete;
    ~CPFGrid() { Destroy(); }

    static void InitializePalette();
    static void ModifyPalette(uint32_t a_u32Kind);  // kinds 1, 2, 4 rewrite codes 0, 4, 5; others change nothing
    static bool IsCostWalkable(uint8_t a_u8Cost) { return a_u8Cost != c_u8CostBlocked && a_u8Cost != c_u8CostClosed; }
    // Cost mask (word >> 7) | 0xF7 and the palette of the word's kind bits.
    void SetForCharacter(uint32_t a_u32Word);

    // Sets the size and allocates every cell at code 7 (blocked); false, grid
    // empty, over c_iMaxCells or when memory runs out.
    bool InitializeGridSize(uint8_t a_u8Width, uint8_t a_u8Height);
    // u8 width, u8 height, (w * h + 1) / 2 bytes of codes. 0, grid empty,
    // when the file ends first or the grid has more than c_iMaxCells cells.
    int Load(IKFile* a_pFile, ESerializationType a_eType);
    void Destroy();

    bool IsInside(int a_iX, int a_iZ) const { return a_iX >= 0 && a_iZ >= 0 && a_iX < m_u8Width && a_iZ < m_u8Height; }
    uint8_t GetElement(CPFCellIndex a_Cell) const;  // the stored code
    void SetElement(CPFCellIndex a_Cell, uint8_t a_u8Code);
    uint8_t FindCost(CPFCellIndex a_Cell) const { return GetElement(a_Cell) & m_u8CostMask; }  // a code, not a cost
    uint8_t FindPaletteCost(CPFCellIndex a_Cell) const { return m_aPalette[FindCost(a_Cell)]; }
    bool IsCellWalkable(CPFCellIndex a_Cell) const { return IsCostWalkable(FindPaletteCost(a_Cell)); }
    void SetDynamicElement(CPFCellIndex a_Cell, bool a_bOn);
    int GetByteCount() const { return (m_u8Width * m_u8Height + 1) / 2; }

    uint8_t* m_pCodes = nullptr;
    uint8_t m_u8Width = 0;
    uint8_t m_u8Height = 0;
    uint8_t m_u8CostMask = 0xFF;
};

inline uint8_t CPFGrid::GetElement(CPFCellIndex a_Cell) const
{
    unsigned const uIndex = unsigned(m_u8Width) * a_Cell.z + a_Cell.x;
    uint8_t const u8Byte = m_pCodes[uIndex >> 1];
    return (uIndex & 1) ? (u8Byte & 0x0F) : (u8Byte >> 4);
}
