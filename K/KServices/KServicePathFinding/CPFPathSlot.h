// One path request of the path-finding service: the two points, the
// character, the node sequence of the graph search and the corner cells of
// the node being walked, with the status that tells the mover what it may
// read. The service owns 20 of them for the whole game.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

class CPFPathSlot
{
public:
    static constexpr uint32_t c_u32GraphPathCapacity = 100;
    static constexpr uint32_t c_u32CellPathCapacity = 500;

    // Status bits.
    static constexpr uint32_t c_u32Failed = 0x001;
    static constexpr uint32_t c_u32PointsAvailable = 0x002;
    static constexpr uint32_t c_u32Pending = 0x004;
    static constexpr uint32_t c_u32StartInvalid = 0x008;
    static constexpr uint32_t c_u32GoalInvalid = 0x010;
    static constexpr uint32_t c_u32PoolOut = 0x020;
    static constexpr uint32_t c_u32ExitHandedOut = 0x040;
    static constexpr uint32_t c_u32GoalHandedOut = 0x080;
    static constexpr uint32_t c_u32GridSearch = 0x100;
    static constexpr uint32_t c_u32GraphSearch = 0x200;
    // Status values.
    static constexpr uint32_t c_u32StatusFree = 0;
    static constexpr uint32_t c_u32StatusNoPath = c_u32Failed;                           // 1
    static constexpr uint32_t c_u32StatusStartInvalid = c_u32Failed | c_u32StartInvalid;  // 9
    static constexpr uint32_t c_u32StatusGoalInvalid = c_u32Failed | c_u32GoalInvalid;    // 17
    static constexpr uint32_t c_u32StatusOverflow = c_u32Failed | c_u32PoolOut;           // 33
    static constexpr uint32_t c_u32StatusNewRequest = c_u32GraphSearch | c_u32Pending;    // 0x204
    static constexpr uint32_t c_u32StatusGridPending = c_u32GridSearch | c_u32Pending;    // 0x104
    static constexpr uint32_t c_u32StatusExit = c_u32ExitHandedOut | c_u32PointsAvailable;  // 0x42
    static constexpr uint32_t c_u32StatusGoal = c_u32GoalHandedOut | c_u32PointsAvailable;  // 0x82

    // Not free, status 0x204, the points, the word's bits 0-11 and the size;
    // lengths and positions 0; the last point is the start.
    void Initialize(CPFPoint const& a_Start, CPFPoint const& a_End, CPFCharacter const& a_Character);
    void FreeSlot();  // free, status 0; clears bits 0-9 of the character word
    void SetGraphPath(uint32_t a_u32Count, CPFGraphNodeIndex const* a_pPath);  // reversed: the A* path is goal first
    bool IsFree() const { return m_u8Free != 0; }

    CPFPoint m_Start;
    CPFPoint m_End;
    CPFCharacter m_Character{0, 0.1f};
    uint8_t m_u8Free = 1;
    uint32_t m_u32Status = c_u32StatusFree;
    uint16_t m_au16GraphPath[c_u32GraphPathCapacity] = {};  // node indices, start node first
    uint32_t m_u32GraphPathLength = 0;
    CPFCellIndex m_aCellPath[c_u32CellPathCapacity] = {};  // corner cells of the current node
    uint32_t m_u32CellPathLength = 0;
    uint32_t m_u32GraphPosition = 0;
    uint32_t m_u32CellPosition = 0;
    CVector3 m_vExitPoint{0.0f, 0.0f, 0.0f};
    uint32_t m_u32PortalClassBits = 0;
    CVector3 m_vEntryPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_vLastPoint{0.0f, 0.0f, 0.0f};
};
