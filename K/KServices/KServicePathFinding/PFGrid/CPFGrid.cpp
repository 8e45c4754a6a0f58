// The shared palette, the cell size and the packed grids.
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

#include <cstring>
#include <new>

#include "K/KCore/IKFile.h"

// Keeps walkability as 4-bit codes and turns a code into a cost in two steps: the grid's mask
// keeps or drops the obstacle bit, then the shared palette gives the cost. The mask belongs to one
// grid but the palette to all, so preparing one grid for a character also changes how the others
// are read. Loading replaces the cells and size but leaves the mask alone.
float g_fPFFixedCellSize = 1.0f;
float g_fPFHalfFixedCellSize = 0.5f;
float g_fPFInvertFixedCellSize = 1.0f;

uint8_t CPFGrid::m_aPalette[16] = {};

namespace
{
constexpr uint8_t c_au8DefaultPalette[16] = {1, 1, 2, 3, 1, 1, 6, 127, 255, 255, 255, 255, 255, 255, 255, 255};
bool s_bPaletteFilled = false;
}  // namespace

CPFGrid::CPFGrid()
{
    // Filled once only, so a grid constructed later does not undo the costs set by ModifyPalette.
    if (!s_bPaletteFilled)
    {
        s_bPaletteFilled = true;
        InitializePalette();
    }
}

void CPFGrid::InitializePalette()
{
    std::memcpy(m_aPalette, c_au8DefaultPalette, sizeof m_aPalette);
}

void CPFGrid::ModifyPalette(uint32_t a_u32Kind)
{
    // Costs of codes 0, 4 and 5 for kinds 1, 2 and 4.
    static constexpr uint8_t c_aau8Costs[3][3] = {{127, 1, 127}, {1, 127, 127}, {1, 127, 1}};
    int iRow = a_u32Kind == 1 ? 0 : a_u32Kind == 2 ? 1 : a_u32Kind == 4 ? 2 : -1;
    if (iRow < 0)
    {
        return;
    }
    m_aPalette[0] = c_aau8Costs[iRow][0];
    m_aPalette[4] = c_aau8Costs[iRow][1];
    m_aPalette[5] = c_aau8Costs[iRow][2];
}

void CPFGrid::SetForCharacter(uint32_t a_u32Word)
{
    // Bit 10 of the word lands on bit 3: only such characters see dynamic obstacles.
    m_u8CostMask = uint8_t((a_u32Word >> 7) | 0xF7);
    ModifyPalette(a_u32Word & 7);
}

bool CPFGrid::InitializeGridSize(uint8_t a_u8Width, uint8_t a_u8Height)
{
    Destroy();
    int const iCells = a_u8Width * a_u8Height;
    if (iCells > c_iMaxCells)
    {
        return false;
    }
    // One spare byte: both an odd cell count and the packed count fit.
    m_pCodes = new (std::nothrow) uint8_t[iCells / 2 + 1];
    if (!m_pCodes)
    {
        return false;
    }
    // 0x77 is code 7 in both halves of the byte.
    std::memset(m_pCodes, 0x77, size_t(iCells / 2 + 1));
    m_u8Width = a_u8Width;
    m_u8Height = a_u8Height;
    return true;
}

int CPFGrid::Load(IKFile* a_pFile, ESerializationType)
{
    Destroy();
    uint8_t au8Size[2] = {};
    if (!KFileReadExact(a_pFile, au8Size, 2))
    {
        return 0;
    }
    // Rounded up for an odd count: 3 by 3 cells take 5 bytes.
    int const iBytes = (au8Size[0] * au8Size[1] + 1) / 2;
    // A grid larger than the cell search's tables would overrun them.
    if (au8Size[0] * au8Size[1] > c_iMaxCells || !KFileHasBytesLeft(a_pFile, uint64_t(iBytes)) ||
        !InitializeGridSize(au8Size[0], au8Size[1]))
    {
        return 0;
    }
    if (!KFileReadExact(a_pFile, m_pCodes, unsigned(iBytes)))
    {
        Destroy();
        return 0;
    }
    return 1;
}

void CPFGrid::Destroy()
{
    delete[] m_pCodes;
    m_pCodes = nullptr;
    m_u8Width = 0;
    m_u8Height = 0;
}

void CPFGrid::SetElement(CPFCellIndex a_Cell, uint8_t a_u8Code)
{
    // Cells run along x, then z: at width 3, x 2 and z 1 give index 5, the low half of byte 2.
    unsigned const uIndex = unsigned(m_u8Width) * a_Cell.z + a_Cell.x;
    uint8_t& rByte = m_pCodes[uIndex >> 1];
    rByte = (uIndex & 1) ? uint8_t((rByte & 0xF0) | (a_u8Code & 0x0F)) : uint8_t((rByte & 0x0F) | (a_u8Code << 4));
}

void CPFGrid::SetDynamicElement(CPFCellIndex a_Cell, bool a_bOn)
{
    uint8_t const u8Code = FindCost(a_Cell);
    // Code 2 becomes 10 when on, which costs 255 where the mask keeps bit 3, and returns to 2 when
    // off.
    SetElement(a_Cell, a_bOn ? uint8_t(u8Code | c_u8DynamicBit) : uint8_t(u8Code & 7));
}
