// The path-finding service: the status sequence of a request, one search
// per slot per update, failures, restart, level data and registration.
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

namespace
{
// Without bit 0 the service finds the points' nodes itself.
constexpr CPFCharacter c_Walker{0xE, 0.1f};

std::string Hex(uint32_t a_u32)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%X", a_u32);
    return sz;
}

class CSrvPathFindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_pService = std::make_unique<CKSrvPathFinding>();
        ASSERT_EQ(m_pService->InitializeService(), 1);
    }
    void TearDown() override
    {
        m_pService->m_Graph.Initialize();  // the builder owns the nodes' array
        m_pService.reset();
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
    }

    // Three 4 x 4 nodes in a row along X, each with a wall at x = 1 from
    // z = 1 up, joined by simple open transitions at z = 3 to 4.
    void BuildRow(std::vector<std::string> const& a_Last = {"1111", "1711", "1711", "1711"})
    {
        std::vector<std::string> const rows = {"1111", "1711", "1711", "1711"};
        for (int i = 0; i < 3; ++i)
        {
            G().AddNode(CVector3{4.0f * float(i), 0.0f, 0.0f}, i == 2 ? a_Last : rows);
        }
        for (int i = 0; i < 2; ++i)
        {
            float const fX = 4.0f * float(i + 1);
            G().Link(size_t(i), size_t(i + 1), CKPFGraphTransition::c_u32FlagOpen,
                         {kpftest::Portal(kpftest::Box({fX - 0.5f, 0.0f, 3.0f}, {fX, 2.0f, 4.0f}),
                                          kpftest::Box({fX, 0.0f, 3.0f}, {fX + 0.5f, 2.0f, 4.0f}), 0)});
        }
        Publish();
    }
    void Publish()
    {
        ASSERT_TRUE(G().Publish());
        m_pService->m_Graph.m_ppNodes = G().m_Graph.m_ppNodes;
        m_pService->m_Graph.m_u32Count = G().m_Graph.m_u32Count;
    }

    static CPFPoint Point(float a_fX, float a_fZ) { return CPFPoint{CVector3{a_fX, 0.0f, a_fZ}, -1}; }

    // Pulls points until the goal or a failure, updating the service while
    // a search is pending; runs of 2 count once. Statuses as hex, spaced.
    std::string Walk(int8_t a_i8Slot, std::vector<CVector3>* a_pPoints = nullptr, std::vector<int>* a_pNodes = nullptr)
    {
        std::string s;
        uint32_t u32Last = ~0u;
        for (int i = 0; i < 200; ++i)
        {
            int16_t i16Node = -7;
            CVector3 v{-1.0f, -1.0f, -1.0f};
            uint32_t const u32 = m_pService->GetNextPoint(a_i8Slot, i16Node, v);
            if (!(u32 == 2 && u32Last == 2))
            {
                s += (s.empty() ? "" : " ") + Hex(u32);
            }
            u32Last = u32;
            if (a_pPoints && (u32 & 2))
            {
                a_pPoints->push_back(v);
            }
            if (a_pNodes && u32 == 0x42)
            {
                a_pNodes->push_back(i16Node);
            }
            if (u32 & CPFPathSlot::c_u32Pending)
            {
                uint32_t const u32Before = m_pService->m_aSlots[a_i8Slot].m_u32Status;
                m_pService->Update(nullptr);
                // One search per update: a graph search never runs a grid search with it.
                if (u32Before == 0x204)
                {
                    uint32_t const u32After = m_pService->m_aSlots[a_i8Slot].m_u32Status;
                    EXPECT_TRUE(u32After == 0x104 || (u32After & 1)) << Hex(u32After);
                }
            }
            if (u32 == 0x82 || (u32 & 1))
            {
                break;
            }
        }
        return s;
    }

    CKTestWorld m_World;
    std::unique_ptr<kpftest::CKTestPFGraph> m_pGraph = std::make_unique<kpftest::CKTestPFGraph>();
    kpftest::CKTestPFGraph& G() { return *m_pGraph; }
    std::unique_ptr<CKSrvPathFinding> m_pService;
};
}  // namespace

TEST_F(CSrvPathFindingTest, ThreeNodesGoThroughTheStatusSequence)
{
    BuildRow();
    int8_t const i8Slot = m_pService->AskForPath(Point(0.5f, 3.5f), Point(11.5f, 3.5f), c_Walker);
    ASSERT_EQ(i8Slot, 0);
    std::vector<CVector3> points;
    std::vector<int> nodes;
    EXPECT_EQ(Walk(i8Slot, &points, &nodes), "204 104 2 42 104 2 42 104 2 82");
    EXPECT_EQ(nodes, (std::vector<int>{1, 2}));
    ASSERT_GE(points.size(), 5u);
    // Exits at the portals' nearest points, then the goal; the corner points are cell centres.
    int iExits = 0;
    for (CVector3 const& v : points)
    {
        if (v == CVector3(3.5f, 0.0f, 3.5f) || v == CVector3(7.5f, 0.0f, 3.5f))
        {
            ++iExits;
            continue;
        }
        if (v == CVector3(11.5f, 0.0f, 3.5f))
        {
            continue;
        }
        EXPECT_FLOAT_EQ(v.y, 0.01f);
        EXPECT_FLOAT_EQ(v.x - std::floor(v.x), 0.5f);
        EXPECT_FLOAT_EQ(v.z - std::floor(v.z), 0.5f);
    }
    EXPECT_EQ(iExits, 2);
    EXPECT_EQ(points.back(), CVector3(11.5f, 0.0f, 3.5f));
    // The last node entered through the second portal, on box B's far face.
    EXPECT_EQ(m_pService->m_aSlots[0].m_vEntryPoint, CVector3(8.5f, 0.0f, 3.5f));
    // The goal stays handed out.
    int16_t i16Node = -1;
    CVector3 v;
    EXPECT_EQ(m_pService->GetNextPoint(i8Slot, i16Node, v), 0x82u);
    EXPECT_EQ(v, CVector3(11.5f, 0.0f, 3.5f));
}

TEST_F(CSrvPathFindingTest, FailuresOfARequest)
{
    struct SCase
    {
        char const* m_szName;
        CPFPoint m_Start;
        CPFPoint m_Goal;
        uint32_t m_u32Word;
        uint32_t m_u32FirstFlags;  // of the transition from node 0 to node 1
        char const* m_szWalk;
    };
    SCase const cases[] = {
        {"same cell: the goal at once", Point(0.3f, 0.3f), Point(0.6f, 0.7f), 0xE, 4, "204 104 82"},
        {"goal in a code-7 cell", Point(0.5f, 3.5f), Point(9.5f, 1.5f), 0xE, 4, "204 104 2 42 104 2 42 104 11"},
        {"start in a code-7 cell", Point(1.5f, 1.5f), Point(0.5f, 0.5f), 0xE, 4, "204 104 9"},
        {"start in no node", Point(-3.0f, 0.5f), Point(0.5f, 0.5f), 0xE, 4, "204 9"},
        {"goal in no node", Point(0.5f, 0.5f), Point(20.0f, 0.5f), 0xE, 4, "204 11"},
        {"closed transition", Point(0.5f, 3.5f), Point(11.5f, 3.5f), 0xE, 0, "204 1"},
        {"closed transition taken with bit 11", Point(0.5f, 3.5f), Point(11.5f, 3.5f), 0x80E, 0,
         "204 104 2 42 104 2 42 104 2 82"},
        {"bit 0: node indices unchecked are refused", Point(0.5f, 3.5f), Point(11.5f, 3.5f), 0x1F, 4, "204 11"},
    };
    for (SCase const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        m_pService->m_Graph.Initialize();
        m_pGraph = std::make_unique<kpftest::CKTestPFGraph>();
        BuildRow({"1111", "1711", "1711", "1711"});
        G().m_Transitions[0]->m_u32Flags = c.m_u32FirstFlags;
        int8_t const i8Slot = m_pService->AskForPath(c.m_Start, c.m_Goal, CPFCharacter{c.m_u32Word, 0.1f});
        ASSERT_GE(i8Slot, 0);
        EXPECT_EQ(Walk(i8Slot), c.m_szWalk);
        m_pService->FreeSlot(i8Slot);
        m_pService->m_Graph.Initialize();
    }
}

TEST_F(CSrvPathFindingTest, CheckedNodeIndicesWithBitZero)
{
    BuildRow();
    // Bit 0: the given indices are only checked, bounds inclusive.
    CPFPoint start = Point(4.0f, 3.5f);
    start.m_i16NodeIndex = 1;
    CPFPoint goal = Point(11.5f, 3.5f);
    goal.m_i16NodeIndex = 2;
    int8_t const i8Slot = m_pService->AskForPath(start, goal, CPFCharacter{0x1F, 0.1f});
    m_pService->Update(nullptr);
    EXPECT_EQ(m_pService->m_aSlots[i8Slot].m_u32Status, 0x104u);
    EXPECT_EQ(m_pService->m_aSlots[i8Slot].m_u32GraphPathLength, 2u);
    EXPECT_EQ(m_pService->m_aSlots[i8Slot].m_au16GraphPath[0], 1);
    // A start outside its stated node: 9; a goal outside too: 17 wins.
    start.m_i16NodeIndex = 2;
    m_pService->m_aSlots[i8Slot].Initialize(start, goal, CPFCharacter{0x1F, 0.1f});
    m_pService->Update(nullptr);
    EXPECT_EQ(m_pService->m_aSlots[i8Slot].m_u32Status, 9u);
    goal.m_i16NodeIndex = 0;
    m_pService->m_aSlots[i8Slot].Initialize(start, goal, CPFCharacter{0x1F, 0.1f});
    m_pService->Update(nullptr);
    EXPECT_EQ(m_pService->m_aSlots[i8Slot].m_u32Status, 17u);
}

TEST_F(CSrvPathFindingTest, SlotsRequestsAndRestart)
{
    BuildRow();
    for (int i = 0; i < CKSrvPathFinding::c_iSlotCount; ++i)
    {
        EXPECT_EQ(m_pService->AskForPath(Point(0.5f, 0.5f), Point(11.5f, 3.5f), c_Walker), i);
    }
    EXPECT_EQ(m_pService->AskForPath(Point(0.5f, 0.5f), Point(11.5f, 3.5f), c_Walker), -1);
    m_pService->FreeSlot(5);
    EXPECT_EQ(m_pService->AskForPath(Point(0.5f, 0.5f), Point(11.5f, 3.5f), CPFCharacter{0xFFFFE, 0.1f}), 5);
    // The word keeps bits 0-11 only.
    EXPECT_EQ(m_pService->m_aSlots[5].m_Character.m_u32Word, 0xFFEu);
    EXPECT_EQ(m_pService->m_aSlots[5].m_vLastPoint, CVector3(0.5f, 0.0f, 0.5f));
    m_pService->Update(nullptr);
    m_pService->Update(nullptr);
    for (CPFPathSlot const& rSlot : m_pService->m_aSlots)
    {
        EXPECT_EQ(rSlot.m_u32Status, 2u);  // every slot searched once per update
    }
    m_pService->Restart();
    for (int8_t i = 0; i < CKSrvPathFinding::c_iSlotCount; ++i)
    {
        int16_t i16Node = 0;
        CVector3 v;
        EXPECT_EQ(m_pService->GetNextPoint(i, i16Node, v), 1u);
        EXPECT_TRUE(m_pService->m_aSlots[i].IsFree());
        EXPECT_EQ(m_pService->m_aSlots[i].m_Character.m_u32Word & 0x3FF, 0u);
    }
    int16_t i16Node = 0;
    CVector3 v;
    EXPECT_EQ(m_pService->GetNextPoint(20, i16Node, v), 1u);
    EXPECT_EQ(m_pService->GetNextPoint(-1, i16Node, v), 1u);
}

TEST_F(CSrvPathFindingTest, ExhaustedPoolAnswers33)
{
    // 100 x 100 free cells round a walled-in goal.
    std::vector<std::string> rows(100, std::string(100, '1'));
    for (int i = 96; i < 99; ++i)
    {
        rows[size_t(i)].replace(96, 3, "777");
    }
    rows[97][97] = '1';
    G().AddNode(CVector3{0.0f, 0.0f, 0.0f}, rows);
    Publish();
    int8_t const i8Slot = m_pService->AskForPath(Point(0.5f, 0.5f), Point(97.5f, 97.5f), c_Walker);
    EXPECT_EQ(Walk(i8Slot), "204 104 21");
}

TEST_F(CSrvPathFindingTest, GraphPathLongerThanTheSlotAnswers33)
{
    // 102 one-cell nodes in a chain: a path the slot's 100 entries cannot hold.
    constexpr int c_iNodes = 102;
    for (int i = 0; i < c_iNodes; ++i)
    {
        G().AddNode(CVector3{float(i), 0.0f, 0.0f}, {"1"});
    }
    for (int i = 0; i + 1 < c_iNodes; ++i)
    {
        G().Link(size_t(i), size_t(i + 1), 4,
                     {kpftest::Portal(kpftest::Box({float(i) + 0.5f, 0, 0}, {float(i + 1), 2, 1}),
                                      kpftest::Box({float(i + 1), 0, 0}, {float(i + 1) + 0.5f, 2, 1}), 0)});
    }
    Publish();
    int8_t i8Slot = m_pService->AskForPath(Point(0.5f, 0.5f), Point(101.5f, 0.5f), c_Walker);
    EXPECT_EQ(Walk(i8Slot), "204 21");
    // 100 nodes still fit.
    m_pService->FreeSlot(i8Slot);
    i8Slot = m_pService->AskForPath(Point(0.5f, 0.5f), Point(99.5f, 0.5f), c_Walker);
    m_pService->Update(nullptr);
    EXPECT_EQ(m_pService->m_aSlots[i8Slot].m_u32Status, 0x104u);
    EXPECT_EQ(m_pService->m_aSlots[i8Slot].m_u32GraphPathLength, 100u);
    EXPECT_EQ(m_pService->m_aSlots[i8Slot].m_au16GraphPath[99], 99);
}

TEST_F(CSrvPathFindingTest, ComplexTransitionPortals)
{
    // Node 0 (4 x 4) to node 1 above it in Z through a complex transition
    // with three portals: one needs class bit 6, two admit any character.
    G().AddNode(CVector3{0, 0, 0}, {"1111", "1111", "1111", "1111"});
    G().AddNode(CVector3{0, 0, 4}, {"1111", "1111", "1111", "1111"});
    auto const portal = [](float a_fX, uint32_t a_u32Word) {
        return kpftest::Portal(kpftest::Box({a_fX, 0, 3.5f}, {a_fX + 1, 2, 4}),
                               kpftest::Box({a_fX, 0, 4}, {a_fX + 1, 2, 4.5f}), a_u32Word);
    };
    G().Link(0, 1, 5, {portal(0, 0x40), portal(3, 2 << 7), portal(1, 3 << 7)});
    Publish();
    struct SCase
    {
        uint32_t m_u32Word;
        float m_fStartX;
        float m_fExitX;
    };
    SCase const cases[] = {
        {0x20E, 0.5f, 0.5f},  // class bit 6: the portal straight ahead
        {0x00E, 0.5f, 1.5f},  // the nearest admitting portal
        {0x00E, 3.5f, 3.5f},
        {0x00E, 2.5f, 3.5f},  // as near as the portal at x 1 to 2: the first stored wins
    };
    for (SCase const& c : cases)
    {
        SCOPED_TRACE(c.m_fStartX);
        int8_t const i8Slot =
            m_pService->AskForPath(Point(c.m_fStartX, 0.5f), Point(2.5f, 7.5f), CPFCharacter{c.m_u32Word, 0.1f});
        m_pService->Update(nullptr);
        m_pService->Update(nullptr);
        CPFPathSlot const& rSlot = m_pService->m_aSlots[i8Slot];
        EXPECT_EQ(rSlot.m_u32Status, 2u);
        EXPECT_EQ(rSlot.m_vExitPoint, CVector3(c.m_fExitX, 1.0f, 3.75f));
        EXPECT_EQ(rSlot.m_vEntryPoint, CVector3(c.m_fExitX, 1.0f, 4.25f));
        m_pService->FreeSlot(i8Slot);
    }
    // No portal admits a character without class bits 3-9 it needs: the
    // node's grid search fails with an invalid goal.
    G().m_Transitions[0]->m_pPortals[1].m_u32Word = 0x41;
    G().m_Transitions[0]->m_pPortals[2].m_u32Word = 0x41;
    int8_t const i8Slot = m_pService->AskForPath(Point(0.5f, 0.5f), Point(2.5f, 7.5f), CPFCharacter{0x00E, 0.1f});
    EXPECT_EQ(Walk(i8Slot), "204 104 11");
}

namespace
{
std::vector<unsigned char> GraphRecord(std::vector<IKSerializable*> const& a_Nodes, std::vector<unsigned char> a_Tail)
{
    CKTestMemFile file;
    EXPECT_TRUE(kpftest::WriteGraph(&file, a_Nodes));
    file.m_Bytes.insert(file.m_Bytes.end(), a_Tail.begin(), a_Tail.end());
    return file.m_Bytes;
}
std::vector<unsigned char> FloatBytes(float a_f)
{
    unsigned char ab[4];
    std::memcpy(ab, &a_f, 4);
    return {ab, ab + 4};
}
}  // namespace

TEST_F(CSrvPathFindingTest, LevelLoadTakesTheGraphAndACellSizeThatMakesSense)
{
    G().AddNode(CVector3{0, 0, 0}, {"11"});
    G().AddNode(CVector3{2, 0, 0}, {"11"});
    std::vector<IKSerializable*> const nodes = {&G().Node(1), &G().Node(0)};
    {
        CKTestMemFile file(GraphRecord(nodes, FloatBytes(0.5f)));
        ASSERT_EQ(m_pService->Load(&file, eSerializationLevel), 1);
        ASSERT_EQ(m_pService->m_Graph.m_u32Count, 2u);
        EXPECT_EQ(m_pService->m_Graph.m_ppNodes[0], &G().Node(1));
        EXPECT_EQ(G().Node(1).m_u16NodeIndex, 0);
        EXPECT_EQ(G().Node(0).m_u16NodeIndex, 1);
        EXPECT_EQ(g_fPFFixedCellSize, 0.5f);
        EXPECT_EQ(g_fPFHalfFixedCellSize, 0.25f);
        EXPECT_EQ(g_fPFInvertFixedCellSize, 2.0f);
        EXPECT_EQ(file.m_uPosition, file.m_Bytes.size());
        m_pService->m_Graph.Destroy();
    }
    {
        // Another pass reads the graph alone.
        CKTestMemFile file(GraphRecord(nodes, FloatBytes(4.0f)));
        ASSERT_EQ(m_pService->Load(&file, eSerializationGame), 1);
        EXPECT_EQ(m_pService->m_Graph.m_u32Count, 2u);
        EXPECT_EQ(g_fPFFixedCellSize, 0.5f);
        EXPECT_EQ(file.m_Bytes.size() - file.m_uPosition, 4u);
        m_pService->m_Graph.Destroy();  // the array is the service's own here
    }
    struct SCase
    {
        char const* m_szName;
        std::vector<unsigned char> m_Bytes;
    };
    std::vector<unsigned char> const whole = GraphRecord(nodes, {});
    std::vector<unsigned char> tooMany(4);
    uint32_t const u32TooMany = 501;
    std::memcpy(tooMany.data(), &u32TooMany, 4);
    SCase const cases[] = {
        {"size 0", GraphRecord(nodes, FloatBytes(0.0f))},
        {"size -1", GraphRecord(nodes, FloatBytes(-1.0f))},
        {"size NaN", GraphRecord(nodes, FloatBytes(std::numeric_limits<float>::quiet_NaN()))},
        {"size infinite", GraphRecord(nodes, FloatBytes(std::numeric_limits<float>::infinity()))},
        {"size cut short", GraphRecord(nodes, {0, 0})},
        {"graph cut short", std::vector<unsigned char>(whole.begin(), whole.begin() + 9)},
        {"501 nodes", tooMany},
    };
    for (SCase const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        CKTestMemFile file(c.m_Bytes);
        EXPECT_EQ(m_pService->Load(&file, eSerializationLevel), c_iKErrBadData);
        EXPECT_EQ(m_pService->m_Graph.m_u32Count, 0u);
        EXPECT_EQ(m_pService->m_Graph.m_ppNodes, nullptr);
        EXPECT_EQ(g_fPFFixedCellSize, 0.5f);
        EXPECT_EQ(g_fPFInvertFixedCellSize, 2.0f);
    }
}

TEST_F(CSrvPathFindingTest, SaveWritesTheCellSizeInTheLevelPassOnly)
{
    // The service's save is not the form its load reads (no reader of it
    // exists): what it writes is compared as it is, not read back.
    g_fPFFixedCellSize = 0.75f;
    for (uint32_t u32Pass = 0; u32Pass <= 7; ++u32Pass)
    {
        CKTestMemFile file;
        EXPECT_EQ(m_pService->Save(&file, ESerializationType(u32Pass)), 1);
        EXPECT_EQ(file.m_Bytes, u32Pass == 0 ? FloatBytes(0.75f) : std::vector<unsigned char>{}) << u32Pass;
    }
}

TEST_F(CSrvPathFindingTest, DefaultStateAppliesToEveryTransition)
{
    BuildRow();
    G().m_Transitions[0]->m_u32Flags = CKPFGraphTransition::c_u32FlagOpenByDefault;
    G().m_Transitions[1]->m_u32Flags = CKPFGraphTransition::c_u32FlagOpen | CKPFGraphTransition::c_u32FlagComplex;
    m_pService->SetDefaultState(false);
    EXPECT_EQ(G().m_Transitions[0]->m_u32Flags, 6u);
    EXPECT_EQ(G().m_Transitions[1]->m_u32Flags, 1u);
}

TEST(CSrvPathFindingClass, MadeByTheFactoryAndFoundInTheYellowPages)
{
    CKTestWorld world;
    IKBaseClass* pObject = InternKCreateClassTI(1, 6);
    ASSERT_NE(pObject, nullptr);
    auto* pService = dynamic_cast<CKSrvPathFinding*>(pObject);
    ASSERT_NE(pService, nullptr);
    EXPECT_TRUE(pService->IsKindOfClass(KMakeIdent(1, 6)));
    EXPECT_TRUE(pService->IsKindOfClass(eIdentIKService));
    EXPECT_EQ(g_pYellowPages->GetServicePathFinding(), pService);
    KDeleteClass(pObject);
    EXPECT_EQ(g_pYellowPages->GetServicePathFinding(), nullptr);
}

TEST_F(CSrvPathFindingTest, MoreCornersThanTheSlotHoldsAnswer33)
{
    // One corridor of square waves, 250 cells wide, snaking through four
    // bands of 3 rows: about a turn per two cells, every one a corner.
    std::vector<std::string> rows(40, std::string(250, '7'));
    for (int b = 0; b < 4; ++b)
    {
        int const z0 = 4 * b;
        for (int x = 0; x < 250; ++x)
        {
            int const k = x % 4;
            for (int dz = 0; dz < 3; ++dz)
            {
                bool const bOpen = k == 0 || k == 2 || (k == 1 && dz == 2) || (k == 3 && dz == 0);
                if (bOpen)
                {
                    rows[size_t(z0 + dz)][size_t(x)] = '1';
                }
            }
        }
        // Band b joins band b + 1 at one end, alternately.
        if (b < 3)
        {
            rows[size_t(z0 + 3)][b % 2 == 0 ? 248 : 0] = '1';
        }
    }
    G().AddNode(CVector3{0, 0, 0}, rows);
    Publish();
    int8_t const i8Slot = m_pService->AskForPath(Point(0.5f, 0.5f), Point(0.5f, 12.5f), c_Walker);
    EXPECT_EQ(Walk(i8Slot), "204 104 21");
    // The cell search itself found its path within the pool: the corners overflowed.
    EXPECT_LE(m_pService->m_CellSearch.GetRecordsUsed() + 4, 2500);
    EXPECT_GT(m_pService->m_CellSearch.GetPathLength(), 1000);
    // Within two bands the corners fit.
    m_pService->FreeSlot(i8Slot);
    int8_t const i8Short = m_pService->AskForPath(Point(0.5f, 0.5f), Point(0.5f, 4.5f), c_Walker);
    m_pService->Update(nullptr);
    m_pService->Update(nullptr);
    EXPECT_EQ(m_pService->m_aSlots[i8Short].m_u32Status, 2u);
    EXPECT_GT(m_pService->m_aSlots[i8Short].m_u32CellPathLength, 200u);
    EXPECT_LE(m_pService->m_aSlots[i8Short].m_u32CellPathLength, 500u);
}

TEST_F(CSrvPathFindingTest, RequestOutlivingItsGraphReadsNoNodePastTheNewOne)
{
    BuildRow();
    int8_t const i8Slot = m_pService->AskForPath(Point(0.5f, 3.5f), Point(11.5f, 3.5f), c_Walker);
    m_pService->Update(nullptr);
    m_pService->Update(nullptr);
    ASSERT_EQ(m_pService->m_aSlots[i8Slot].m_u32Status, 2u);
    // A graph of one node in place of the three (as a new level's).
    m_pService->m_Graph.m_u32Count = 1;
    std::string const s = Walk(i8Slot);
    EXPECT_EQ(s.substr(s.size() - 8), "42 104 1") << s;
}
