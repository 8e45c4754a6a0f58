// Graph nodes, transitions, portals and the graph: states, admission,
// node lookups and the loads with their refusals.
#include <gtest/gtest.h>

#include <limits>

#include "K/KCore/KTestClasses.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

using namespace kpftest;

namespace
{
// Exercises the path graph on small worlds built in memory. Most tests add nodes to a test graph,
// link or overlap them, publish the graph and then either query it or write records to a memory
// file and load those into fresh objects. References in the records lead back to the live nodes
// and transitions, so a loaded pointer can be compared with the original. The refusal tests also
// check that a failed load leaves no array behind. gtest constructs a new fixture for each test,
// so the world is not carried from one to the next.
class CKPFGraphTest : public ::testing::Test
{
protected:
    CKTestWorld m_World;
};

// Something of another class for references of the wrong kind.
using CStranger = TKTestClass<12, 901, IKSerializable>;
}  // namespace

// Follows the flag word through each way of changing it. Open-by-default is 2 and open is 4, so
// the default state turns 2 into 6, closing gives 2 again and opening gives 6.
TEST_F(CKPFGraphTest, TransitionOpensAndClosesByDefaultStateMessagesAndGameStates)
{
    CKPFGraphTransition t;
    t.m_u32Flags = CKPFGraphTransition::c_u32FlagOpenByDefault;
    EXPECT_FALSE(t.IsOpen());
    t.OwnSetDefaultState();
    EXPECT_TRUE(t.IsOpen());
    EXPECT_EQ(t.MessageProc(0x0A01, nullptr), 0u);
    EXPECT_FALSE(t.IsOpen());
    // 0x0A02 is neither message: it answers 1 and must leave the closed transition closed.
    EXPECT_EQ(t.MessageProc(0x0A02, nullptr), 1u);
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(t.MessageProc(0x0A00, nullptr), 0u);
    EXPECT_TRUE(t.IsOpen());
    // Open now but without the default bit, so the reset has to clear the open bit as well as be
    // able to set it: 4 becomes 0.
    t.m_u32Flags = CKPFGraphTransition::c_u32FlagOpen;
    t.OwnSetDefaultState();  // closed by default
    EXPECT_FALSE(t.IsOpen());

    struct SCase
    {
        uint32_t m_u32Value;
        bool m_bOpenBefore;
        int m_iAnswer;
        bool m_bOpenAfter;
    };
    // Value 2 appears with both starting states, because a refused value must preserve whichever
    // one it finds.
    SCase const aCases[] = {{0, false, 1, true}, {1, true, 1, false}, {2, true, 0, true}, {2, false, 0, false}};
    for (SCase const& c : aCases)
    {
        // Set afresh for each row, so that no case depends on the state the row before it left.
        t.m_u32Flags = c.m_bOpenBefore ? CKPFGraphTransition::c_u32FlagOpen : 0;
        SApplyGameState const state{0, c.m_u32Value};
        EXPECT_EQ(t.SetGameState(&state), c.m_iAnswer) << c.m_u32Value;
        EXPECT_EQ(t.IsOpen(), c.m_bOpenAfter) << c.m_u32Value;
    }
}

TEST_F(CKPFGraphTest, CharacterIsAllowedWithASharedClassAndKindAndNoLargerSize)
{
    CKPFGraphTransition t;
    t.m_AllowedCharacter = CPFCharacter{0x0F, 0.1f};  // kinds 1, 2, 4, class bit 3
    struct SCase
    {
        uint32_t m_u32Word;
        float m_fSize;
        bool m_bAllowed;
    };
    // Each refusal breaks one condition while the others hold. 0x7F8 carries all seven class bits
    // and shares bit 3 with the transition, yet fails for want of a kind; 0x11 shares kind 1 but
    // has only class bit 4.
    SCase const aCases[] = {
        {0x0F, 0.1f, true},   {0x0F, 0.2f, false},  // larger than allowed
        {0x09, 0.05f, true},  {0x07, 0.1f, false},  // no shared class bit
        {0x08, 0.1f, false},  {0x7F8, 0.1f, false}, // no kind bit
        {0x10 | 1, 0.1f, false},                     // class bit 4 is not allowed
    };
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(t.IsCharacterAllowed(CPFCharacter{c.m_u32Word, c.m_fSize}), c.m_bAllowed)
            << std::hex << c.m_u32Word << " " << c.m_fSize;
    }
    CPFPortal portal;
    portal.m_u32Word = 0x05 | (2u << 7);  // classes 0 and 2, side code 2
    EXPECT_EQ(portal.GetSideCode(), 2u);
    // A portal looks at classes alone: 0x28 has no kind bit and is still admitted, since shifted
    // down it gives 5, the classes required. 0x08 gives 1 and lacks class 2.
    EXPECT_TRUE(portal.Admits(CPFCharacter{0x28, 0.1f}));
    EXPECT_FALSE(portal.Admits(CPFCharacter{0x08, 0.1f}));
}

TEST_F(CKPFGraphTest, BestNodeForAPointWalksTheOverlapsUpToThePointsHeight)
{
    CKTestPFGraph g;
    g.AddNode(CVector3{0, 0, 0}, {"00", "00"}, 2.0f);   // 0: floor
    g.AddNode(CVector3{0, 3, 0}, {"00", "00"}, 2.0f);   // 1: first floor
    g.AddNode(CVector3{0, 6, 0}, {"00", "00"}, 2.0f);   // 2: second floor
    g.AddNode(CVector3{5, 0, 0}, {"00", "00"}, 2.0f);   // 3: alone
    g.Overlap(0, {2, 1});  // in memory 1, 2: ascending minimum Y
    g.Link(0, 3, 4, {Portal(Box({1, 0, 0}, {2, 2, 2}), Box({5, 0, 0}, {6, 2, 2}), 0)});
    ASSERT_TRUE(g.Publish());
    struct SCase
    {
        size_t m_Node;
        CVector3 m_vPoint;
        uint16_t m_u16Best;
    };
    // Asked of node 0, heights 4 and 7 give the floors above it, while 5.5 falls in neither and
    // gives the asked node's own index. The answer is therefore an index even for a point outside
    // every node, and does not prove that the node contains the point.
    SCase const aCases[] = {
        {0, {1, 1, 1}, 0}, {0, {1, 4, 1}, 1}, {0, {1, 7, 1}, 2}, {0, {1, 5.5f, 1}, 0},  // between floors: own
        {3, {50, 50, 50}, 3},                                                              // no overlaps: own, outside
        {0, {9, 7, 1}, 0},                                                                 // in no overlap
    };
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(g.Node(c.m_Node).FindBestNodeIndexForPoint(c.m_vPoint), c.m_u16Best)
            << c.m_vPoint.x << ", " << c.m_vPoint.y;
    }
    // The result is a position in the node's own transitions, or -1. The link runs from 0 to 3
    // only, so the way back is not found, and an overlap such as node 1 does not count as a
    // transition.
    EXPECT_EQ(g.Node(0).FindTransitionTo(&g.Node(3)), 0);
    EXPECT_EQ(g.Node(0).FindTransitionTo(&g.Node(1)), -1);
    EXPECT_EQ(g.Node(3).FindTransitionTo(&g.Node(0)), -1);
}

// Writes a transition, a node and a graph into one file and loads them back in that order, each
// load starting where the one before it stopped.
TEST_F(CKPFGraphTest, LoadedNodeHoldsItsTransitionsAndOverlapsReversed)
{
    CKTestPFGraph g;
    for (float fY : {0.0f, 3.0f, 6.0f, 9.0f})
    {
        g.AddNode(CVector3{0, fY, 0}, {"012", "345", "67A"});
    }
    // Flags 6 are open and open by default. Portal word 0x85 is classes 0 and 2 with side code 1.
    CKPFGraphTransition& t = g.Link(0, 1, 6, {Portal(Box({0, 0, 0}, {1, 1, 1}), Box({2, 2, 2}, {3, 3, 3}), 0x85)},
                                    CPFCharacter{0x2F, 0.4f});
    ASSERT_TRUE(g.Publish());

    SPFMemFile file;
    ASSERT_TRUE(WriteTransition(file.Get(), t, &g.Node(1)));
    ASSERT_TRUE(WriteNode(file.Get(), g.Node(0).m_Area, {&t}, {&g.Node(1), &g.Node(2), &g.Node(3)}));
    ASSERT_TRUE(WriteGraph(file.Get(), {&g.Node(3), &g.Node(2)}));
    file.Rewind();

    CKPFGraphTransition loadedT;
    ASSERT_EQ(loadedT.Load(file.Get(), eSerializationLevel), 1);
    EXPECT_EQ(loadedT.m_u32Flags, 6u);
    EXPECT_EQ(loadedT.m_pTarget, &g.Node(1));
    EXPECT_EQ(loadedT.m_AllowedCharacter, (CPFCharacter{0x2F, 0.4f}));
    ASSERT_EQ(loadedT.m_u32PortalCount, 1u);
    EXPECT_EQ(loadedT.m_pPortals[0].m_u32Word, 0x85u);
    EXPECT_EQ(loadedT.m_pPortals[0].m_BoxB.m_vMax, (CVector3{3, 3, 3}));
    EXPECT_EQ(loadedT.m_pPortals[0].m_BoxA.m_vMin, (CVector3{0, 0, 0}));

    CKPFGraphNode node;
    ASSERT_EQ(node.Load(file.Get(), eSerializationLevel), 1);
    EXPECT_EQ(node.m_u16TransitionCount, 1);
    EXPECT_EQ(node.m_ppTransitions[0], &t);
    // The last of nine cells, in the half-used fifth byte. Code 0xA has bit 3 set, so the value
    // also shows that the mask of a newly loaded grid keeps that bit.
    EXPECT_EQ(node.m_Area.m_Grid.FindCost(CPFCellIndex{2, 2}), 0xA);
    EXPECT_EQ(node.m_Area.m_Bounds.m_vMax, (CVector3{3, 2, 3}));
    std::vector<CKPFGraphNode*> overlaps;
    for (auto const* p = node.m_pOverlapping; p; p = p->m_pNext)
    {
        overlaps.push_back(p->m_pNode);
    }
    // Written as 1, 2, 3 and met in the list as 3, 2, 1. Code that writes node records must
    // therefore give the overlaps in the opposite of the order wanted in memory.
    EXPECT_EQ(overlaps, (std::vector<CKPFGraphNode*>{&g.Node(3), &g.Node(2), &g.Node(1)}));

    CPFGraph graph;
    ASSERT_EQ(graph.Load(file.Get(), eSerializationLevel), 1);
    ASSERT_EQ(graph.m_u32Count, 2u);
    EXPECT_EQ(graph.m_ppNodes[0], &g.Node(3));
    // Loading a graph numbers the nodes it refers to, not copies: place 0 in the file goes to node
    // 3 and place 1 to node 2.
    EXPECT_EQ(g.Node(3).m_u16NodeIndex, 0);
    EXPECT_EQ(g.Node(2).m_u16NodeIndex, 1);
    // Holds only if the three loads together consumed exactly what was written, no byte more or
    // less.
    EXPECT_EQ(file->Tell(), file->GetFileLength());
    node.Destroy();
    EXPECT_EQ(node.m_pOverlapping, nullptr);

    // Other passes read nothing.
    SPFMemFile empty;
    // A level load of an empty file would return 0, so the 1 shows that this pass does not try to
    // read.
    EXPECT_EQ(node.Load(empty.Get(), eSerializationGame), 1);
    EXPECT_EQ(loadedT.Load(empty.Get(), eSerializationActivePlayer), 1);
    // The pass returns before the old contents are dropped, so the portal loaded earlier is still
    // there.
    EXPECT_EQ(loadedT.m_u32PortalCount, 1u);
}

// Builds each faulty record once as bytes, then runs them all through one table. Every record but
// those with a huge count is complete, so running out of file cannot be what refuses it.
TEST_F(CKPFGraphTest, BadRecordsAreRefusedAndLeaveTheObjectEmpty)
{
    CKTestPFGraph g;
    g.AddNode(CVector3{0, 0, 0}, {"00"});
    g.AddNode(CVector3{0, 0, 0}, {"00"});
    CKPFGraphTransition& t = g.Link(0, 1, 4, {Portal(Box({0, 0, 0}, {1, 1, 1}), Box({0, 0, 0}, {1, 1, 1}), 0)});
    ASSERT_TRUE(g.Publish());
    CStranger stranger;
    using Bytes = std::vector<uint8_t>;
    auto Written = [](auto a_Write) {
        SPFMemFile file;
        a_Write(file.Get());
        return file.Bytes();
    };
    Bytes const transitionToStranger = Written([&](IKFile* f) { WriteTransition(f, t, &stranger); });
    Bytes const transitionToNothing = Written([&](IKFile* f) { WriteTransition(f, t, nullptr); });
    // One real portal follows a count that would need about 223 GB. The load has to refuse by
    // comparing the count with the bytes left, before it allocates.
    Bytes const manyPortals = Written([&](IKFile* f) {
        PutU32(f, 4);
        KWriteReference(f, &g.Node(1));
        CPFCharacter{}.Save(f);
        PutU32(f, 0xFFFFFFFF);
        WritePortal(f, t.m_pPortals[0]);
    });
    Bytes const nodeWithStrangerTransition = Written([&](IKFile* f) { WriteNode(f, g.Node(0).m_Area, {&stranger}, {}); });
    Bytes const nodeWithStrangerOverlap = Written([&](IKFile* f) { WriteNode(f, g.Node(0).m_Area, {&t}, {&stranger}); });
    Bytes const nodeWithNullOverlap = Written([&](IKFile* f) { WriteNode(f, g.Node(0).m_Area, {&t}, {nullptr}); });
    // 0x10000 is one more than 16 bits can hold and would become 0 if cut down to them. All the
    // references are present, so the count itself has to be refused.
    Bytes const tooManyTransitions = Written([&](IKFile* f) {
        WriteSector(f, g.Node(0).m_Area);
        PutU32(f, 0x10000);
        for (int i = 0; i < 0x10000; ++i)
        {
            KWriteReference(f, &t);
        }
        PutU32(f, 0);
    });
    Bytes const manyOverlaps = Written([&](IKFile* f) {
        WriteSector(f, g.Node(0).m_Area);
        PutU32(f, 0);
        PutU32(f, 0xFFFFFFFF);
        KWriteReference(f, &g.Node(1));
    });
    Bytes const graphWithStranger = Written([&](IKFile* f) { WriteGraph(f, {&g.Node(0), &stranger}); });
    Bytes const graphWithNull = Written([&](IKFile* f) { WriteGraph(f, {&g.Node(0), nullptr}); });
    // One above the graph's limit of 500. Repeating a single node is enough, since a graph accepts
    // duplicates.
    std::vector<IKSerializable*> const tooMany(501, &g.Node(0));
    std::vector<IKSerializable*> const most(500, &g.Node(0));
    Bytes const graphTooLarge = Written([&](IKFile* f) { WriteGraph(f, tooMany); });
    Bytes const graphLargest = Written([&](IKFile* f) { WriteGraph(f, most); });

    enum EKind
    {
        eTransition,
        eNode,
        eGraph
    };
    struct SCase
    {
        char const* m_szWhat;
        EKind m_eKind;
        // Refers to the byte vectors above, which live until the test ends.
        Bytes const& m_Bytes;
        int m_iResult;
    };
    // Null is judged by its place: a transition may have no target, but a null overlap or a null
    // graph entry is refused.
    SCase const aCases[] = {
        {"transition to another class", eTransition, transitionToStranger, 0},
        {"transition to no node", eTransition, transitionToNothing, 1},
        {"portal count 0xFFFFFFFF", eTransition, manyPortals, 0},
        {"node with a stranger for a transition", eNode, nodeWithStrangerTransition, 0},
        {"node overlapping a stranger", eNode, nodeWithStrangerOverlap, 0},
        {"node overlapping nothing", eNode, nodeWithNullOverlap, 0},
        {"node with 0x10000 transitions", eNode, tooManyTransitions, 0},
        {"overlap count 0xFFFFFFFF", eNode, manyOverlaps, 0},
        {"graph naming a stranger", eGraph, graphWithStranger, 0},
        {"graph naming nothing", eGraph, graphWithNull, 0},
        {"graph of 501 nodes", eGraph, graphTooLarge, 0},
        {"graph of 500 nodes", eGraph, graphLargest, 1},
    };
    for (SCase const& c : aCases)
    {
        SPFMemFile file(c.m_Bytes);
        if (c.m_eKind == eTransition)
        {
            CKPFGraphTransition loaded;
            EXPECT_EQ(loaded.Load(file.Get(), eSerializationLevel), c.m_iResult) << c.m_szWhat;
            // The accepted record has one portal, so a null array has to coincide with failure in
            // both directions.
            EXPECT_EQ(loaded.m_pPortals == nullptr, c.m_iResult == 0) << c.m_szWhat;
        }
        else if (c.m_eKind == eNode)
        {
            CKPFGraphNode loaded;
            EXPECT_EQ(loaded.Load(file.Get(), eSerializationLevel), c.m_iResult) << c.m_szWhat;
            // These hold for every node row, as all of them expect a refusal.
            EXPECT_EQ(loaded.m_ppTransitions, nullptr) << c.m_szWhat;
            EXPECT_EQ(loaded.m_pOverlapping, nullptr) << c.m_szWhat;
            EXPECT_EQ(loaded.m_Area.m_Grid.m_pCodes, nullptr) << c.m_szWhat;
        }
        else
        {
            CPFGraph loaded;
            EXPECT_EQ(loaded.Load(file.Get(), eSerializationLevel), c.m_iResult) << c.m_szWhat;
            EXPECT_EQ(loaded.m_u32Count, c.m_iResult ? 500u : 0u) << c.m_szWhat;
        }
    }
}

// Cuts each valid record at every length from 0 to one byte short of whole. Full length is left
// out because it would load.
TEST_F(CKPFGraphTest, TruncatedRecordsFailAtEveryByte)
{
    CKTestPFGraph g;
    g.AddNode(CVector3{0, 0, 0}, {"012", "345"});
    g.AddNode(CVector3{0, 1, 0}, {"00"});
    CKPFGraphTransition& t = g.Link(0, 1, 4, {Portal(Box({0, 0, 0}, {1, 1, 1}), Box({0, 0, 0}, {1, 1, 1}), 0)});
    ASSERT_TRUE(g.Publish());
    SPFMemFile tFile, nFile, gFile;
    ASSERT_TRUE(WriteTransition(tFile.Get(), t, &g.Node(1)));
    ASSERT_TRUE(WriteNode(nFile.Get(), g.Node(0).m_Area, {&t}, {&g.Node(1)}));
    ASSERT_TRUE(WriteGraph(gFile.Get(), {&g.Node(0), &g.Node(1)}));
    auto Cuts = [](std::vector<uint8_t> const& a_Bytes, auto a_Load) {
        for (size_t uCut = 0; uCut < a_Bytes.size(); ++uCut)
        {
            SPFMemFile file(std::vector<uint8_t>(a_Bytes.begin(), a_Bytes.begin() + long(uCut)));
            EXPECT_EQ(a_Load(file.Get()), 0) << uCut;
        }
    };
    Cuts(tFile.Bytes(), [](IKFile* f) {
        CKPFGraphTransition loaded;
        int const iResult = loaded.Load(f, eSerializationLevel);
        EXPECT_EQ(loaded.m_pPortals, nullptr);
        return iResult;
    });
    // Overlaps come last in a node record, so the late cuts fail when the area and the transitions
    // have already been read, and those must be released too.
    Cuts(nFile.Bytes(), [](IKFile* f) {
        CKPFGraphNode loaded;
        int const iResult = loaded.Load(f, eSerializationLevel);
        EXPECT_EQ(loaded.m_pOverlapping, nullptr);
        EXPECT_EQ(loaded.m_ppTransitions, nullptr);
        return iResult;
    });
    Cuts(gFile.Bytes(), [](IKFile* f) {
        CPFGraph loaded;
        int const iResult = loaded.Load(f, eSerializationLevel);
        EXPECT_EQ(loaded.m_ppNodes, nullptr);
        return iResult;
    });
}

// The three saves must report success although they write nothing, which the empty file confirms
// before the character is written.
TEST_F(CKPFGraphTest, SavesWriteTheCharacterAndNothingForNodesTransitionsAndPortals)
{
    // No reader of these writes exists: they are checked byte for byte, not round-tripped.
    CKTestPFGraph g;
    g.AddNode(CVector3{0, 0, 0}, {"00"});
    CKPFGraphTransition& t = g.Link(0, 0, 4, {Portal(Box({0, 0, 0}, {1, 1, 1}), Box({0, 0, 0}, {1, 1, 1}), 0)});
    ASSERT_TRUE(g.Publish());
    SPFMemFile file;
    EXPECT_EQ(g.Node(0).Save(file.Get(), eSerializationLevel), 1);
    EXPECT_EQ(t.Save(file.Get(), eSerializationLevel), 1);
    EXPECT_EQ(t.m_pPortals[0].Save(file.Get(), eSerializationLevel), 1);
    EXPECT_TRUE(file.Bytes().empty());
    EXPECT_EQ(CPFCharacter({0x12345678, 0.5f}).Save(file.Get()), 1);
    // Word first, then size, both little-endian: 0x12345678 starts with 0x78, and 0.5 is
    // 0x3F000000. The word's upper bits are kept although the searches do not read them.
    std::vector<uint8_t> const expected = {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x3F};
    EXPECT_EQ(file.Bytes(), expected);
}
