// The ".KWN" malformed-input harness's rows for path finding: graph nodes
// (area, grid, transitions, overlapping nodes), graph transitions (target,
// allowed character, portals), the path-finding service's graph and cell
// size, and the path-following component. An accepted record is then used: its grid
// read by the line tests, free-point search and obstacles, its lists walked.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <memory>

#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFFollower/CKPathFindingCpnt.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphTransition.h"

namespace kwnmalformed
{
// The objects the path-finding records name: three nodes (the second and
// third overlap the read one) and a transition.
struct SKwnPathFinding
{
    // m_Table is the last member, so the nodes and the transition whose addresses it takes already
    // exist, and it is destroyed before them.
    SKwnPathFinding() : m_Table({&m_Nodes[0], &m_Nodes[1], &m_Nodes[2], &m_Transition})
    {
        for (int i = 0; i < 3; ++i)
        {
            m_Nodes[i].m_u16NodeIndex = uint16_t(i);
            // The boxes stack along y and touch without a gap: node 0 spans y 0 to 2, node 1 spans
            // 2 to 4 and node 2 spans 4 to 6, each 3 wide in x and z.
            m_Nodes[i].m_Area.m_Bounds = kpftest::Box({0, 2.0f * float(i), 0}, {3, 2.0f * float(i) + 2.0f, 3});
        }
    }
    CKPFGraphNode m_Nodes[3];
    CKPFGraphTransition m_Transition;
    CKwnObjectTable m_Table;
};

// What searches and queries do with a node: its grid through every tool.
inline void UseLoadedNode(CKPFGraphNode& a_rNode, SKwnPathFinding& a_rObjects)
{
    CPFSector& area = a_rNode.m_Area;
    CBBox const& b = area.m_Bounds;
    CVector3 const vMid{(b.m_vMin.x + b.m_vMax.x) * 0.5f, (b.m_vMin.y + b.m_vMax.y) * 0.5f,
                        (b.m_vMin.z + b.m_vMax.z) * 0.5f};
    // Two opposite corners, which sit on the edge of the bounds, then the centre. The answers are
    // dropped: the lookup only has to return.
    for (CVector3 const& v : {b.m_vMin, b.m_vMax, vMid})
    {
        a_rNode.FindBestNodeIndexForPoint(v);
    }
    a_rNode.FindTransitionTo(&a_rObjects.m_Nodes[1]);
    // Set before the walk tests below, because those take no character of their own.
    area.m_Grid.SetForCharacter(0x40F);
    CVector2 const from = area.ToCellUnits(b.m_vMin);
    CVector2 const to = area.ToCellUnits(b.m_vMax);
    // The plain test crosses the grid from corner to corner; the one with a width goes back the
    // other way with the flag turned round.
    area.IsPathWalkable(from, to, false);
    area.IsPathWalkableWithWidth(to, from, 0.4f, true);
    CVector3 out;
    area.FindNearestPointFromObstacleBis(vMid, out);
    area.FindNearestVectorInCellFromObstacleBis(b.m_vMax, out, 0.3f);
    CPFCellIndex const cells[3] = {{1, 1}, {1, 0}, {0, 0}};
    CPFCellIndex aOut[3];
    // The hand-made path steps through (1,1), (1,0) and (0,0), so it needs two cells each way. An
    // accepted record may hold a smaller grid, where those indices would lie outside.
    if (area.m_Grid.m_u8Width >= 2 && area.m_Grid.m_u8Height >= 2)
    {
        area.OptimizeGridPath(b.m_vMin, b.m_vMax, 0.1f, cells, 3, aOut, 3);
    }
    // The obstacle calls come last because they act on the grid the queries above read. Their
    // boxes meet at the centre, and the pair uses both values of the flag.
    area.SetDynamicObstacle(b.m_vMin, vMid, true);
    area.SetDynamicObstacle(vMid, b.m_vMax, false);
}

// Two starting records: a small 3 by 3 area with mixed cell values, one transition and two
// overlapping nodes, and a large uniform grid whose two lists are empty.
inline std::vector<Bytes> PFNodeSeeds(CKwnWorld&)
{
    SKwnPathFinding o;
    CPFSector area;
    kpftest::FillArea(area, {0, 0, 0}, {"017", "2A3", "456"});
    CPFSector wide;
    kpftest::FillGrid(wide.m_Grid, 40, 30, 1);
    // The bounds match the grid at one unit per cell: x from -20 to 20 gives 40 columns, z from
    // -15 to 15 gives 30 rows.
    wide.m_Bounds = kpftest::Box({-20, 0, -15}, {20, 4, 15});
    return {KwnWrittenWithHandles(o.m_Table,
                                  [&](IKFile* f) {
                                      return kpftest::WriteNode(f, area, {&o.m_Transition},
                                                                {&o.m_Nodes[2], &o.m_Nodes[1]});
                                  }),
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kpftest::WriteNode(f, wide, {}, {}); })};
}

// The node is used only when Load answers 1, but destroyed either way, since a refused load may
// have filled part of it. The objects are built afresh for each input, so one record's changes
// cannot reach the next.
inline int ReadPFNode(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPathFinding o;
    CKPFGraphNode node;
    int iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return node.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        UseLoadedNode(node, o);
    }
    node.Destroy();
    return iResult;
}

inline std::vector<Bytes> PFTransitionSeeds(CKwnWorld&)
{
    SKwnPathFinding o;
    CKPFGraphTransition t;
    t.m_u32Flags = CKPFGraphTransition::c_u32FlagComplex | CKPFGraphTransition::c_u32FlagOpenByDefault;
    t.m_AllowedCharacter = CPFCharacter{0x3F, 0.5f};
    // The portals must be allocated before they are filled by index below.
    t.AllocatePortals(2);
    // Each portal joins two boxes that share a face: the first pair meets at x 3, the second at z
    // 3.
    t.m_pPortals[0] = kpftest::Portal(kpftest::Box({2, 0, 0}, {3, 2, 3}), kpftest::Box({3, 0, 0}, {4, 2, 3}), 0x03);
    t.m_pPortals[1] = kpftest::Portal(kpftest::Box({0, 0, 2}, {3, 2, 3}), kpftest::Box({0, 0, 3}, {3, 2, 4}), 0x104);
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kpftest::WriteTransition(f, t, &o.m_Nodes[1]); })};
}

inline int ReadPFTransition(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPathFinding o;
    CKPFGraphTransition t;
    int iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return t.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        // The default state is applied first, so the character query runs on a transition in its
        // starting state and not just as loaded.
        t.OwnSetDefaultState();
        t.IsCharacterAllowed(CPFCharacter{});
        for (uint32_t i = 0; i < t.m_u32PortalCount; ++i)
        {
            t.m_pPortals[i].Admits(CPFCharacter{});
        }
        // An accepted transition can still have no target. The seed names m_Nodes[1], whose bounds
        // start at y 2, so the point (1, 1, 1) lies below them.
        if (t.m_pTarget)
        {
            t.m_pTarget->FindBestNodeIndexForPoint(CVector3{1, 1, 1});
        }
    }
    t.Destroy();
    return iResult;
}
// ---- The service's graph and cell size, and the follower's record -----------------

// Two walkable nodes side by side, joined both ways through simple open
// transitions; the table also names a transition (no node) for mutations.
struct SKwnPFGraph
{
    // The table starts empty because its objects exist only once the builder has made them. Both
    // nodes are added before the links, which name them by index, and the table is filled last.
    SKwnPFGraph() : m_Table({})
    {
        m_Builder.AddNode({0, 0, 0}, {"1111", "1711", "1111"});
        m_Builder.AddNode({4, 0, 0}, {"1111", "1171", "1111"});
        m_Builder.Link(0, 1, CKPFGraphTransition::c_u32FlagOpen,
                       {kpftest::Portal(kpftest::Box({3.5f, 0, 0}, {4, 2, 3}), kpftest::Box({4, 0, 0}, {4.5f, 2, 3}), 0)});
        // The way back swaps the two boxes of the first link, which meet at x 4, and gives a last
        // argument with bit 7 set instead of 0.
        m_Builder.Link(1, 0, CKPFGraphTransition::c_u32FlagOpen,
                       {kpftest::Portal(kpftest::Box({4, 0, 0}, {4.5f, 2, 3}), kpftest::Box({3.5f, 0, 0}, {4, 2, 3}),
                                        1u << 7)});
        m_Builder.Publish();
        m_Table.m_Objects = {&m_Builder.Node(0), &m_Builder.Node(1), m_Builder.m_Transitions[0].get()};
    }
    kpftest::CKTestPFGraph m_Builder;
    CKwnObjectTable m_Table;
};

// A path request through every search and the queries, over whatever graph was accepted.
inline void UseLoadedGraph(CKSrvPathFinding& a_rService)
{
    // Both ends start with node index -1, so the service has to place them itself. In the
    // builder's layout with unit cells, x 0.5 falls in the first column of node 0, and x 7.5 is
    // 3.5 into node 1, its last column.
    CPFCharacter const walker{0xE, 0.1f};
    CPFPoint const from{CVector3{0.5f, 0.5f, 0.5f}, -1};
    CPFPoint const to{CVector3{7.5f, 0.5f, 2.5f}, -1};
    int8_t const i8Slot = a_rService.AskForPath(from, to, walker);
    // The count bounds the run, so a graph whose search never completes cannot hang the harness.
    // Bit 0 of the answer ends it early.
    for (int i = 0; i < 12; ++i)
    {
        a_rService.Update(nullptr);
        int16_t i16Node = -1;
        CVector3 v;
        if (a_rService.GetNextPoint(i8Slot, i16Node, v) & 1)
        {
            break;
        }
    }
    a_rService.FreeSlot(i8Slot);
    // Copies, because the index update writes into the point and the originals are const.
    CPFPoint a = from;
    CPFPoint b = to;
    a_rService.UpdateGraphNodeIndex(a);
    a_rService.UpdateGraphNodeIndex(b);
    a_rService.IsPathWalkableInSameGrid(a, a, walker, false);
    a_rService.IsPathWalkableOnTwoGrids(a, b, walker);
    a_rService.IsPathWalkableInGraph(a, b, walker);
    a_rService.FindNearestPointInBox(CVector3{-5, 0, -5});
    // The box spans x 3 to 5 and so straddles the edge at x 4 between the builder's two nodes.
    a_rService.SetDynamicObstacleWide(0, CVector3{3, 0, 0}, CVector3{5, 1, 1}, true);
    a_rService.SetDefaultState(false);
}

inline std::vector<Bytes> PFServiceSeeds(CKwnWorld&)
{
    SKwnPFGraph o;
    auto const write = [&](std::vector<IKSerializable*> a_Nodes, float a_fCellSize) {
        return KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return kpftest::WriteGraph(f, a_Nodes) && f->Write(&a_fCellSize, 4) == 4;
        });
    };
    // The second record lists node 1 alone, though its transition leads to node 0, and halves the
    // cell size. The size is the last 4 bytes, after the nodes.
    return {write({&o.m_Builder.Node(0), &o.m_Builder.Node(1)}, 1.0f), write({&o.m_Builder.Node(1)}, 0.5f)};
}

inline int ReadPFService(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPFGraph o;
    // The published service and the three cell-size globals are shared by the whole process. They
    // are saved here and put back at the end, so an input's cell size does not carry over.
    CKSrvPathFinding* pPublished = g_pYellowPages->GetServicePathFinding();
    float const afSizes[3] = {g_fPFFixedCellSize, g_fPFHalfFixedCellSize, g_fPFInvertFixedCellSize};
    // The service's slots and search tables are had once for the game, not from the input.
    bool const bRecording = SAllocations::s_bRecording;
    SAllocations::s_bRecording = false;
    auto pService = std::make_unique<CKSrvPathFinding>();
    pService->InitializeService();
    // Put back before Load, so that what the input makes the service allocate is recorded.
    SAllocations::s_bRecording = bRecording;
    int iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return pService->Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        UseLoadedGraph(*pService);
    }
    pService->Destroy();
    pService->DestroyService();
    pService.reset();
    // Restored only after the temporary service is gone, which overwrites anything its setup or
    // teardown did to the registration.
    g_pYellowPages->SetServicePathFinding(pPublished);
    g_fPFFixedCellSize = afSizes[0];
    g_fPFHalfFixedCellSize = afSizes[1];
    g_fPFInvertFixedCellSize = afSizes[2];
    return iResult;
}

inline std::vector<Bytes> PFFollowerSeeds(CKwnWorld&)
{
    CKPathFindingCpnt plain;
    plain.m_fThreshold = 0.04f;
    CKPathFindingCpnt checking;
    checking.m_fThreshold = 0.25f;
    checking.m_BaseCharacter = CPFCharacter{0x40F, 0.3f};
    checking.m_u32Flags = CKPathFindingCpnt::c_u32FlagCheckStraight | 0x12340000u;
    // Both components go into one record, back to back, and the reader must load them in the same
    // order. No object table is needed on either side.
    return {KwnWritten([&](IKFile* f) {
        return plain.Save(f, eSerializationLevel) == 1 && checking.Save(f, eSerializationLevel) == 1;
    })};
}

inline int ReadPFFollower(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKPathFindingCpnt plain, checking;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) {
        // A refusal of the first component stops the read before the second, and any outcome but
        // two successes becomes 0.
        return plain.Load(f, eSerializationLevel) == 1 && checking.Load(f, eSerializationLevel) == 1 ? 1 : 0;
    });
    if (iResult == 1)
    {
        // Without a service of the world's: placement fails, the update answers 33.
        CKSrvPathFinding* pPublished = g_pYellowPages->GetServicePathFinding();
        g_pYellowPages->SetServicePathFinding(nullptr);
        for (CKPathFindingCpnt* p : {&plain, &checking})
        {
            p->ResetCurrentPosition(CVector3{0.5f, 0.5f, 0.5f});
            p->SetTargetPosition(CVector3{2.5f, 0.5f, 0.5f}, -1);
            p->Update(CVector3{0.5f, 0.5f, 0.5f});
        }
        g_pYellowPages->SetServicePathFinding(pPublished);
    }
    return iResult;
}

}  // namespace kwnmalformed
