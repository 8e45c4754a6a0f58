// Writers of the boss arena's records (the engine saves none of them) and an
// arena built in memory through them: cells and grid written with handles,
// read back by their Load over a table of objects, then the grid's PostLoad.
// Tests and the malformed-input harness only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossCell.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestKwn.h"

namespace kr5boss
{
struct SGridRecord
{
    uint8_t m_u8Columns = 0;
    uint8_t m_u8Rows = 0;
    std::vector<IKSerializable*> m_Cells;  // column by column
    CVector3 m_vOrigin;
    std::vector<uint32_t> m_Words;
    std::vector<uint8_t> m_Indices;  // column by column
};

struct SCellRecord
{
    IKSerializable* m_pGrid = nullptr;
    IKSerializable* m_pTrap = nullptr;
    uint32_t m_u32Index = 0;
    uint8_t m_u8Column = 0;
    uint8_t m_u8Row = 0;
    uint8_t m_u8StepCost = 0;
};

inline bool WriteGrid(IKFile* a_pFile, SGridRecord const& a_Grid)
{
    uint8_t const au8Counts[2] = {a_Grid.m_u8Columns, a_Grid.m_u8Rows};
    bool bOk = a_pFile->Write(au8Counts, 2) == 2;
    for (IKSerializable* pCell : a_Grid.m_Cells)
    {
        bOk = bOk && KWriteReference(a_pFile, pCell);
    }
    float const afOrigin[3] = {a_Grid.m_vOrigin.x, a_Grid.m_vOrigin.y, a_Grid.m_vOrigin.z};
    uint8_t const u8Words = uint8_t(a_Grid.m_Words.size());
    bOk = bOk && a_pFile->Write(afOrigin, 12) == 12 && a_pFile->Write(&u8Words, 1) == 1;
    for (uint32_t u32Word : a_Grid.m_Words)
    {
        bOk = bOk && a_pFile->Write(&u32Word, 4) == 4;
    }
    unsigned const uIndices = unsigned(a_Grid.m_Indices.size());
    return bOk && a_pFile->Write(a_Grid.m_Indices.data(), uIndices) == uIndices;
}

inline bool WriteCell(IKFile* a_pFile, SCellRecord const& a_Cell)
{
    uint8_t const au8Place[3] = {a_Cell.m_u8Column, a_Cell.m_u8Row, a_Cell.m_u8StepCost};
    return KWriteReference(a_pFile, a_Cell.m_pGrid) && KWriteReference(a_pFile, a_Cell.m_pTrap) &&
           a_pFile->Write(&a_Cell.m_u32Index, 4) == 4 && a_pFile->Write(au8Place, 3) == 3;
}

// Bytes written with handle i + 1 for object i of a_Objects (null: none).
template <class TWrite>
std::vector<uint8_t> WrittenWithHandles(std::vector<IKSerializable*> const& a_Objects, TWrite a_Write)
{
    kwn::CHandleWriter handles;
    for (size_t i = 0; i < a_Objects.size(); ++i)
    {
        handles.m_Handles[a_Objects[i]] = uint32_t(i + 1);
    }
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    a_Write(&file);
    return file.m_Bytes;
}

// An arena from rows of text, row 0 first, one character per column: each
// character is the property index of the cell ('0' to '9'); the words are the
// arena's table. Handle 0 of the reading table is null, 1 the grid, then the
// cells column by column.
class CTestArena
{
public:
    CTestArena(std::vector<std::string> const& a_Rows, std::vector<uint32_t> a_Words,
               CVector3 const& a_vOrigin = CVector3())
    {
        m_Record.m_u8Rows = uint8_t(a_Rows.size());
        m_Record.m_u8Columns = uint8_t(a_Rows.empty() ? 0 : a_Rows[0].size());
        m_Record.m_vOrigin = a_vOrigin;
        m_Record.m_Words = std::move(a_Words);
        unsigned const uCells = unsigned(m_Record.m_u8Columns) * m_Record.m_u8Rows;
        m_Cells = std::make_unique<CKR5BossCell[]>(uCells);
        m_Objects = {nullptr, &m_Grid};
        for (unsigned c = 0; c < m_Record.m_u8Columns; ++c)
        {
            for (unsigned r = 0; r < m_Record.m_u8Rows; ++r)
            {
                CKR5BossCell* pCell = &m_Cells[c * m_Record.m_u8Rows + r];
                m_Objects.push_back(pCell);
                m_Record.m_Cells.push_back(pCell);
                m_Record.m_Indices.push_back(uint8_t(a_Rows[r][c] - '0'));
            }
        }
        m_bLoaded = Load();
    }

    // Writes then reads every cell and the grid; the grid's PostLoad last.
    bool Load()
    {
        std::vector<IKSerializable*> handles(m_Objects.begin() + 1, m_Objects.end());
        CKTestLoadingInterface table;
        table.m_pObjects = &m_Objects;
        for (unsigned c = 0; c < m_Record.m_u8Columns; ++c)
        {
            for (unsigned r = 0; r < m_Record.m_u8Rows; ++r)
            {
                SCellRecord cell{&m_Grid, nullptr, 0, uint8_t(c), uint8_t(r), 0};
                CKTestMemFile in(WrittenWithHandles(handles, [&](IKFile* f) { return WriteCell(f, cell); }), &table);
                if (Cell(uint8_t(c), uint8_t(r)).Load(&in, eSerializationLevel) != 1)
                {
                    return false;
                }
            }
        }
        CKTestMemFile in(WrittenWithHandles(handles, [&](IKFile* f) { return WriteGrid(f, m_Record); }), &table);
        return m_Grid.Load(&in, eSerializationLevel) == 1 && m_Grid.PostLoad(eSerializationLevel) == 1;
    }

    CKR5BossCell& Cell(uint8_t a_u8Column, uint8_t a_u8Row) { return m_Cells[a_u8Column * m_Record.m_u8Rows + a_u8Row]; }

    SGridRecord m_Record;
    std::unique_ptr<CKR5BossCell[]> m_Cells;
    CKR5BossGrid m_Grid;
    std::vector<IKSerializable*> m_Objects;
    bool m_bLoaded = false;
};

// A square arena of walkable cells (index 0, word 1) with the cells of
// a_Blocked on index 1 (word 0).
inline std::vector<std::string> OpenRows(unsigned a_uColumns, unsigned a_uRows,
                                         std::vector<CPFCellIndex> const& a_Blocked = {})
{
    std::vector<std::string> rows(a_uRows, std::string(a_uColumns, '0'));
    for (CPFCellIndex cell : a_Blocked)
    {
        rows[cell.z][cell.x] = '1';
    }
    return rows;
}
}  // namespace kr5boss
