// The ".KWN" malformed-input harness's rows for the boss arena: the grid
// record at the edges of its counts (one cell, 20 columns or rows, a line of
// 255, more than 400 cells, no and 255 property words, indices past the words, cells
// of another class) and the cell record with its references null or of
// another class. An accepted grid is used: PostLoad, positions, forward
// tests and searches between its corners; an accepted cell takes the
// re-labels level logic may send; an accepted sequence draws on a leader
// cell that allows every attack; an accepted boss group is put through its
// hook test and destroyed; an accepted boss hook (no, two or 255 sequences,
// references of the wrong class) is set up, placed, switched, run and
// sent level logic's values, good and bad; a ground patch (references null,
// by an unknown GUID, of the wrong class; durations not a number or below
// zero) with the particle-geometry switch on adds, ages and clears its marks
// over a real tank. Included by KTestKwnMalformed.h after KTestKwnPotion.h.
// Tests only.
#pragma once

#include <climits>
#include <limits>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossCell.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/KTestR5BossGrid.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/GroundPatch/CKR5BossGroundPatch.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "SceneLib/plugin/ptank/LpPTank.h"

namespace kwnmalformed
{
// What the boss rows' references name: a grid, two cells and a trap of the
// wrong class (a second grid).
struct SKwnBossArena
{
    SKwnBossArena() : m_Table({&m_Grid, &m_aCells[0], &m_aCells[1], &m_NotACell}) {}
    CKR5BossGrid m_Grid;
    CKR5BossCell m_aCells[2];
    CKR5BossGrid m_NotACell;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> BossGridSeeds(CKwnWorld&)
{
    SKwnBossArena o;
    struct SShape
    {
        uint8_t m_u8Columns, m_u8Rows, m_u8Words, m_u8IndexPastWords;
    };
    std::vector<Bytes> seeds;
    // The last one, past 400 cells, is the large row's: its mutations cost the most.
    for (SShape s : {SShape{1, 1, 1, 0}, SShape{4, 3, 3, 1}, SShape{20, 2, 2, 0}, SShape{1, 20, 2, 0},
                     SShape{255, 1, 255, 0}, SShape{2, 2, 0, 0}, SShape{21, 20, 2, 0}})
    {
        kr5boss::SGridRecord record;
        record.m_u8Columns = s.m_u8Columns;
        record.m_u8Rows = s.m_u8Rows;
        record.m_vOrigin = CVector3(-10.0f, 1.0f, 5.0f);
        for (unsigned u = 0; u < s.m_u8Words; ++u)
        {
            record.m_Words.push_back(u % 2 ? 0x201u : 0x07Fu);
        }
        unsigned const uCells = unsigned(s.m_u8Columns) * s.m_u8Rows;
        for (unsigned u = 0; u < uCells; ++u)
        {
            // Mostly cells, now and then none or a reference of another class.
            IKSerializable* const apNamed[] = {&o.m_aCells[0], &o.m_aCells[1], &o.m_aCells[0], nullptr, &o.m_NotACell};
            record.m_Cells.push_back(apNamed[u % 5]);
            record.m_Indices.push_back(uint8_t(s.m_u8Words ? u % s.m_u8Words : 0));
        }
        if (s.m_u8IndexPastWords)
        {
            record.m_Indices[1] = uint8_t(s.m_u8Words + 4);
        }
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kr5boss::WriteGrid(f, record); }));
    }
    return seeds;
}

inline int ReadBossGrid(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBossArena o;
    CKR5BossGrid& grid = o.m_Grid;
    for (CKR5BossCell& cell : o.m_aCells)
    {
        cell.m_pGrid = &grid;
    }
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return grid.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && grid.PostLoad(eSerializationLevel) == 1)
    {
        CPFCellIndex const last{uint8_t(grid.m_u8ColumnCount - 1), uint8_t(grid.m_u8RowCount - 1)};
        CPFCellIndex const aCorners[] = {{0, 0}, last, {last.x, 0}, {0, last.z}};
        for (CPFCellIndex from : aCorners)
        {
            for (uint8_t u8Direction = 0; u8Direction < 5; ++u8Direction)
            {
                uint32_t u32Index = 0;
                grid.IsFowardCellIsObstacle(from, u8Direction);
                grid.IsFowardCellIsValidForPicked(from, u8Direction);
                grid.InternGetNextCellPropertiesIndex(from, u8Direction, u32Index);
            }
        }
        // Searches are the slow part of a read: from one corner to the others.
        for (CPFCellIndex to : aCorners)
        {
            grid.SearchPath(aCorners[0], to);
            CVector3 v;
            grid.GetPoint(uint16_t(grid.m_i16PathLength > 0 ? grid.m_i16PathLength - 1 : 0), v);
        }
        CVector3 vCentre = grid.GetCenterCell(last);
        CPFCellIndex cell;
        grid.FindIndexFromVector(vCentre, cell);
        grid.SearchPath(grid.m_vOrigin, vCentre);
        grid.IsAtLastPFCell(vCentre);
        grid.ResetCellProperties();
    }
    grid.Destroy();
    return iResult;
}

inline std::vector<Bytes> BossCellSeeds(CKwnWorld&)
{
    SKwnBossArena o;
    std::vector<Bytes> seeds;
    for (kr5boss::SCellRecord const& cell :
         {kr5boss::SCellRecord{&o.m_Grid, nullptr, 1, 2, 3, 0}, kr5boss::SCellRecord{nullptr, nullptr, 0, 0, 0, 255},
          kr5boss::SCellRecord{&o.m_NotACell, &o.m_aCells[1], 300, 255, 255, 127}})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kr5boss::WriteCell(f, cell); }));
    }
    return seeds;
}

inline int ReadBossCell(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBossArena o;
    CKR5BossCell cell;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return cell.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        CVector3 v;
        cell.GetPosition(v);
        cell.SetCellPropertiesIndex(cell.m_u32PropertyIndex);
        for (int32_t i32 : {-1, 0, 255, INT_MAX})
        {
            cell.MessageProc(CKR5BossCell::c_u16MsgSetProperty, &i32);
        }
        cell.GetPropertyWord();
    }
    return iResult;
}
inline std::vector<Bytes> BossSequenceSeeds(CKwnWorld&)
{
    CKR5BossSequence s;
    s.m_u32Flags = 0x7F;
    s.m_fAttackWait = 1.5f;
    s.m_u32FireBallShotCount = 3;
    s.m_u32ChargeLength = 4;
    for (uint8_t u8 = 0; u8 < 6; ++u8)
    {
        s.m_au8Weights[u8] = uint8_t(u8 * 50 + 5);
    }
    return {kr5boss::SequenceRecord(s)};
}

inline int ReadBossSequence(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKR5BossSequence s;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return s.Load(f, eSerializationLevel); });
    if (iResult == 1)
    {
        kr5boss::CTestArena arena({"00"}, {0x7FF});
        float const afRanges[3] = {10.0f, 10.0f, 10.0f};
        for (float fDistance : {0.0f, 10.0f})
        {
            s.GetRandomAttack(&arena.Cell(1, 0), fDistance, &arena.m_Grid, {0, 0}, afRanges, 0, 65535);
        }
        s.GetRandomProjectileAttack(&arena.Cell(1, 0), 65535);
    }
    return iResult;
}
inline std::vector<Bytes> BossGroupSeeds(CKwnWorld&)
{
    SKwnBossArena o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return khero::WriteGroupBasics(f, nullptr); })};
}

inline int ReadBossGroup(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBossArena o;
    CKGrpR5Boss group;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && group.PostLoad(eSerializationLevel) == 1)
    {
        group.IsHookInGroup(nullptr);
    }
    group.Destroy();
    return iResult;
}

inline std::vector<Bytes> BossHookSeeds(CKwnWorld&)
{
    SKwnBossArena o;
    std::vector<Bytes> seeds;
    for (uint8_t u8Count : {uint8_t(0), uint8_t(2), uint8_t(255)})
    {
        std::vector<CKR5BossSequence*> sequences(u8Count, nullptr);
        if (u8Count == 2)
        {
            // A cell where a sequence goes: of the wrong class.
            sequences[1] = reinterpret_cast<CKR5BossSequence*>(&o.m_aCells[0]);
        }
        CKHkR5Boss boss;
        kr5boss::GiveShockWaveKeys(boss);
        boss.m_pGrid = &o.m_Grid;
        boss.m_apCameras[0] = reinterpret_cast<IKCamera*>(&o.m_NotACell);
        boss.m_u8SequenceCount = u8Count;
        boss.m_ppSequences = sequences.data();
        boss.m_u8InitialLifePoints = 3;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kr5boss::WriteBoss(f, boss); }));
        boss.m_ppSequences = nullptr;
        boss.m_u8SequenceCount = 0;
    }
    return seeds;
}

inline int ReadBossHook(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBossArena o;
    CKHkR5Boss boss;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return boss.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && boss.PostLoad(eSerializationLevel) == 1)
    {
        boss.SetDefaultState(false);
        boss.SectorNowValid();
        boss.Restart();
        boss.SwitchState(CKHkR5Boss::eStatic);
        boss.Update(nullptr);
        for (int32_t i32 : {2, -1, 1, 0})
        {
            boss.MessageProc(0x1302, &i32);
        }
        uint8_t u8Cameras = 1;
        boss.MessageProc(0x1301, &u8Cameras);
        SHeroHitProperties hit;
        boss.MessageProc(0x0C32, &hit);
        boss.Update(nullptr);
        for (int16_t i16 : {int16_t(-1), int16_t(boss.m_u8SequenceCount), int16_t(32767), int16_t(1)})
        {
            boss.MessageProc(0x1300, &i16);
        }
        boss.GetCurrentSequence();
        uint8_t u8Freeze = 0xFF;
        boss.MessageProc(0x1303, &u8Freeze);
        boss.ReturnNextAttackState();
        boss.ReturnNextMovementState();
        int32_t i32Action = 0;
        boss.MessageProc(0x2603, &i32Action);
        boss.SetOrientation(-90.0f);
    }
    boss.Destroy();
    return iResult;
}

// What a ground patch names: a node, a particle geometry over a tank of 40,
// and an item known by a GUID no object has. The particle switch is on.
struct SKwnGroundPatch
{
    SKwnGroundPatch() : m_bSaved(g_bLoadParticleGeometry), m_Table({&m_Node, &m_Geometry})
    {
        g_bLoadParticleGeometry = true;
        m_Geometry.m_pAtomic =
            LpPTankAtomicCreate(40, lpPTANKDFLAGMATRIX | lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGVTX2TEXCOORDS, 0);
    }
    ~SKwnGroundPatch()
    {
        m_Geometry.Destroy();
        g_bLoadParticleGeometry = m_bSaved;
    }
    bool m_bSaved;
    CNode m_Node;
    CParticleGeometry m_Geometry;
    kwn::CItem m_Unknown;
    CKwnHeroTable m_Table;  // it resolves GUIDs: none here
};

inline std::vector<Bytes> BossGroundPatchSeeds(CKwnWorld&)
{
    SKwnGroundPatch o;
    kwn::CHandleWriter handles;
    o.m_Table.FillWriter(handles);
    handles.m_Handles[&o.m_Unknown] = 0;
    handles.m_ByGuid.insert(&o.m_Unknown);
    struct SShape
    {
        IKSerializable* m_pNode;
        IKSerializable* m_pGeometry;
        float m_fLifetime, m_fFade;
    };
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<Bytes> seeds;
    for (SShape const& k : {SShape{&o.m_Node, &o.m_Geometry, 2.0f, 1.0f}, SShape{nullptr, nullptr, 1.0f, 0.0f},
                            SShape{&o.m_Unknown, &o.m_Unknown, 0.5f, 0.5f}, SShape{&o.m_Node, &o.m_Node, 1.0f, 1.0f},
                            SShape{&o.m_Node, &o.m_Geometry, fNaN, -1.0f}, SShape{&o.m_Node, &o.m_Geometry, -3.0f, fNaN}})
    {
        CKR5BossGroundPatch patch;
        patch.m_pNode = reinterpret_cast<CNode*>(k.m_pNode);
        patch.m_pGeometry = reinterpret_cast<CParticleGeometry*>(k.m_pGeometry);
        patch.m_u32Colour = 0xC0FFEE80;
        patch.m_fLength = 2.0f;
        patch.m_fWidth = 1.0f;
        patch.m_fLifetime = k.m_fLifetime;
        patch.m_fFadeDuration = k.m_fFade;
        CKTestMemFile file;
        file.m_pSavingInterface = &handles;
        kr5boss::WriteGroundPatch(&file, patch);
        patch.m_pNode = nullptr;
        patch.m_pGeometry = nullptr;
        seeds.push_back(file.m_Bytes);
    }
    return seeds;
}

inline int ReadBossGroundPatch(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnGroundPatch o;
    CKR5BossGroundPatch patch;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return patch.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        kr5boss::CFrameTime time(0.5f);
        for (int i = 0; i < 60; ++i)
        {
            time.m_afTotals[IKTime::eGame] = 0.1f * float(i);
            patch.AddPatch(CVector3(float(i), 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f));
            patch.UpdatePatch(&time);
        }
        time.m_afTotals[IKTime::eGame] = 1000.0f;
        patch.UpdatePatch(&time);
        patch.AddPatch(CVector3(), CVector3());
        patch.ResetPatch();
        patch.UpdatePatch(&time);
    }
    patch.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
