// The 2D board: rings of samples in both modes and the polylines drawn
// across the client width.
#include "Common/Ui/qUI2DBoard.h"
#include "Common/Ui/qUi_testutil.h"

// Checks the sample rings directly through a table of cases, then the line segments a board on a
// desktop writes to the draw log.
TEST(qCUI2DBoardGraph, SamplesInBothModesAndTheRing)
{
    struct qSCase
    {
        char const* m_szName;
        bool m_bDelta;
        unsigned int m_uCapacity;
        // Stored values are listed in slot order, not by age. In the "twice round" row the seventh
        // value goes to slot 6 % 3 = 0, and the oldest left, 5, is in slot 1.
        std::vector<int> m_viFed, m_viStored;
        unsigned int m_uOldest;
    } const aCases[] = {
        {"delta from 0", true, 50, {10, 15, 15}, {10, 5, 0}, 0},
        {"values", false, 50, {10, 15, 15}, {10, 15, 15}, 0},
        {"capacity + 1: the newest in slot 0", false, 4, {1, 2, 3, 4, 5}, {5, 2, 3, 4}, 1},
        {"twice round", false, 3, {1, 2, 3, 4, 5, 6, 7}, {7, 5, 6}, 1},
        {"capacity 0 counts as 1", false, 0, {1, 2, 3}, {3}, 0},
        {"extreme deltas saturate", true, 4, {2147483647, -2147483647 - 1}, {2147483647, -2147483647 - 1}, 0},
    };
    for (qSCase const& c : aCases)
    {
        qCUI2DBoard oBoard;
        qCUI2DBoardGraph* const p = oBoard.AddGraph(qColors::Red, c.m_bDelta, c.m_uCapacity);
        for (int i : c.m_viFed)
            p->AddPoint(i);
        std::vector<int> v;
        for (unsigned int u = 0; u < p->m_viSamples.GetLength(); ++u)
            v.push_back(p->m_viSamples[u]);
        EXPECT_EQ(c.m_viStored, v) << c.m_szName;
        EXPECT_EQ(c.m_uOldest, p->GetOldestSlot()) << c.m_szName;
        // The last value is the raw input, also in delta mode and after saturation.
        EXPECT_EQ(c.m_viFed.back(), p->m_iLastValue);
        EXPECT_EQ(qColors::Red, p->m_cColor);
        oBoard.Destroy();
    }
}

TEST_F(qCUiTest, TheBoardPlotsEachGraphAcrossTheClientWidth)
{
    qCUI2DBoard* const pBoard = new qCUI2DBoard();
    m_pDesktop->AddChild(*pBoard);
    pBoard->_SetPosition(qCInt2(20, 30));
    pBoard->SetSize(510, 200, true);                       // 500 wide between the margins
    qCUI2DBoardGraph* const pPartial = pBoard->AddGraph(qColors::Red, false, 50);
    for (int i = 0; i < 10; ++i)
        pPartial->AddPoint(i * 2);
    qCUI2DBoardGraph* const pFull = pBoard->AddGraph(qColors::Blue, false, 4);
    // Five values in a ring of four push out the 100, which would otherwise appear as a y of 135.
    for (int i : {100, 1, 2, 3, 4})
        pFull->AddPoint(i);
    pBoard->AddGraph(qColors::Green, true, 0)->AddPoint(7);   // one sample: nothing
    m_oLog.m_vLines.clear();
    Draw();
    std::vector<std::string> vLines;
    // Only line entries count; whatever else the window draws is left out.
    for (std::string const& s : m_oLog.m_vLines)
        if (s.rfind("line", 0) == 0)
            vLines.push_back(s);
    // Ten samples make nine segments, the four kept make three, and the single one makes none.
    ASSERT_EQ(9u + 3u, vLines.size()) << m_oLog.Text();
    // Steps of 500 / 50 = 10 pixels from the left margin (x 25), samples below the top margin (y 35).
    EXPECT_EQ("line 25.00 35.00 35.00 37.00 w 1.00 (1.00 0.00 0.00 1.00)", vLines[0]);
    // Samples 8 and 9 hold 16 and 18, hence y 51 and 53.
    EXPECT_EQ("line 105.00 51.00 115.00 53.00 w 1.00 (1.00 0.00 0.00 1.00)", vLines[8]);   // ends at 9/50
    // The full ring starts at its oldest slot: 1, 2, 3, 4 in steps of 125.
    EXPECT_EQ("line 25.00 36.00 150.00 37.00 w 1.00 (0.00 0.00 1.00 1.00)", vLines[9]);
    // The last segment stops at 400, three steps of 125 from the margin, because positions are
    // spaced by capacity.
    EXPECT_EQ("line 275.00 38.00 400.00 39.00 w 1.00 (0.00 0.00 1.00 1.00)", vLines[11]);
}
