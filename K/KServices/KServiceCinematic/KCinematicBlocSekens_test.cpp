// The bloc base's sequence check on real sequences: a bloc tied to a block of
// a sequence is interrupted in the update where the sequence service shows
// that block, and only then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "K/KServices/KServiceCinematic/KTestCinematic.h"
#include "K/KServices/KServiceSekensor/KTestSekens.h"

namespace
{
using BlocSekensStrings = std::vector<std::string>;

TEST(CCinematicBlocSekensTest, ABlocTiedToABlockIsInterruptedInTheUpdateWhereItsSequenceShowsIt)
{
    ksek::CSekensWorld s;
    ASSERT_TRUE(s.Ready());
    kcin::CCinematicWorld c(s.m_2d.m_W.m_World);
    // Sequences 0 to 2; 1 and 2 leave block 0 in their fourth update (0.25 s at 0.125 s a frame).
    CKSekens aSekens[3];
    ASSERT_TRUE(s.Make(aSekens[0], {{1, 5.0f}}, 0, false));
    ASSERT_TRUE(s.Make(aSekens[1], {{2, 0.25f}, {3, 5.0f}}, 0, false));
    ASSERT_TRUE(s.Make(aSekens[2], {{4, 0.25f}, {5, 5.0f}}, 1, false));
    kcin::CTestBloc* pBloc = c.Bloc("b", 0);
    kcin::CTestBloc* pNext = c.Bloc("next", 0);
    CKCinematicScene* pScene = c.Scene({pBloc, pNext}, 1);
    kcin::CCinematicWorld::Links(pBloc, 1, 0xFFFF, 1);
    pBloc->m_i32SekensIndex = 2;
    pBloc->m_i32BlockIndex = 1;
    pScene->StartCinematic();
    c.Take();
    // One frame: the services (the sequence's step), then the scene.
    auto frame = [&]() {
        s.Frame(0.125f);
        c.Run(pScene, 1);
        return c.Take();
    };
    // Sequence 1 reaches its block 1: not the bloc's sequence.
    ASSERT_TRUE(s.m_Service.BeginSekens(1u));
    for (int i = 1; i <= 6; ++i)
    {
        EXPECT_EQ(frame(), BlocSekensStrings({"frame " + std::to_string(i), "b:update"})) << i;
    }
    EXPECT_EQ(aSekens[1].GetCurrentBlock(), 1u);
    // Sequence 2 at its block 0, then at its block 1 from its fourth update.
    ASSERT_TRUE(s.m_Service.BeginSekens(2u));
    for (int i = 7; i <= 9; ++i)
    {
        EXPECT_EQ(frame(), BlocSekensStrings({"frame " + std::to_string(i), "b:update"})) << i;
        EXPECT_EQ(aSekens[2].GetCurrentBlock(), 0u) << i;
    }
    EXPECT_EQ(frame(), BlocSekensStrings({"frame 10", "b:interrupt", "next:start", "b:end"}));
    EXPECT_EQ(aSekens[2].GetCurrentBlock(), 1u);
    EXPECT_EQ(s.Box(1), "shown 5");
    EXPECT_FALSE(pBloc->IsActive());
    s.m_Service.EndSekens();
}
}  // namespace
