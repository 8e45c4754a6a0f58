/*
 * Checks the display list and its mode handles, mostly against a fake list installed with
 * SetFakeDisplays, so that sizes, depths and main marks are known without a real screen. The fake
 * list is passed by address from a local vector, so the tests that use it set it back to null at
 * their end. Mode handles carry a reference count, and the tests release the ones they are given.
 * The last test uses no fake and compares the real window system with a size named in the
 * environment.
 */
#include "Platform/Shell/PfDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(PfDisplay, DepthFromBytesPerPixel)
{
    // Each pair is bytes per pixel, then the expected depth in bits: 4 gives 32, while 3, 0 and 8
    // have no known depth and give 0.
    const uint32_t aauCases[][2] = {{4, 32}, {3, 0}, {2, 16}, {1, 8}, {0, 0}, {8, 0}};
    for (const auto& c : aauCases)
        EXPECT_EQ(Pf::DepthFromBytesPerPixel(c[0]), c[1]) << c[0];
}

TEST(PfDisplay, AFakeListGivesItsDisplaysAndModesInOrder)
{
    // The second display has no name, no refresh rate, 3 bytes per pixel and no modes, which
    // covers the edge cases checked below.
    const std::vector<Pf::FakeDisplay> aDisplays = {
        {"Left", 0, 0, 1920, 1080, 60, 4, {{1920, 1080, 60, 4}, {1280, 720, 50, 2}}},
        {"", 1920, 0, 1280, 1024, 0, 3, {}},
    };
    Pf::SetFakeDisplays(&aDisplays);
    std::vector<Pf::DisplayInfo> aInfos(1);  // appended to, never cleared
    ASSERT_TRUE(Pf::GetOnlineDisplays(aInfos));
    // One element was there before and two displays are appended, so the fakes sit at 1 and 2.
    ASSERT_EQ(aInfos.size(), 3u);
    EXPECT_EQ(aInfos[1].sName, "Left");
    EXPECT_TRUE(aInfos[1].bMain);
    EXPECT_EQ(aInfos[1].uDepth, 32u);
    EXPECT_EQ(aInfos[1].uRefreshRate, 60u);
    EXPECT_EQ(aInfos[2].sName, "");
    EXPECT_FALSE(aInfos[2].bMain);
    EXPECT_EQ(aInfos[2].iX, 1920);
    EXPECT_EQ(aInfos[2].uDepth, 0u);
    // The id is the place in the fake list (1), not the place in aInfos (2).
    EXPECT_EQ(aInfos[2].uId, 1u);

    std::vector<Pf::DisplayModeInfo> aModes;
    ASSERT_TRUE(Pf::GetDisplayModes(0, aModes));
    ASSERT_EQ(aModes.size(), 2u);
    EXPECT_EQ(aModes[1].uWidth, 1280u);
    EXPECT_EQ(aModes[1].uRefreshRate, 50u);
    EXPECT_EQ(aModes[1].uDepth, 16u);
    EXPECT_FALSE(Pf::GetDisplayModes(1, aModes));   // no modes
    EXPECT_FALSE(Pf::GetDisplayModes(7, aModes));   // no display
    EXPECT_EQ(aModes.size(), 2u);
    // The current mode of a fake display, as a handle of its own.
    Pf::DisplayMode* pCurrent = Pf::CopyCurrentDisplayMode(0);
    Pf::DisplayModeInfo oCurrent;
    ASSERT_TRUE(Pf::GetDisplayModeInfo(pCurrent, oCurrent));
    EXPECT_EQ(oCurrent.uWidth, 1920u);
    EXPECT_EQ(oCurrent.uHeight, 1080u);
    EXPECT_EQ(oCurrent.uRefreshRate, 60u);
    Pf::ReleaseDisplayMode(pCurrent);
    EXPECT_EQ(Pf::CopyCurrentDisplayMode(2), nullptr);
    EXPECT_FALSE(Pf::GetDisplayModeInfo(nullptr, oCurrent));
    // A retained handle outlives the list's reference.
    Pf::DisplayMode* pKept = Pf::RetainDisplayMode(aModes[0].pMode);
    // Drops the list's own references; mode 0 lives on through pKept until that is released too.
    for (const Pf::DisplayModeInfo& r : aModes)
        Pf::ReleaseDisplayMode(r.pMode);
    Pf::ReleaseDisplayMode(pKept);
    Pf::ReleaseDisplayMode(nullptr);
    Pf::SetFakeDisplays(nullptr);
}

// A fake display may carry its own main mark; without one only the first is main.
TEST(PfDisplay, AFakeDisplaysMainMarkIsItsOwnWhenSet)
{
    // Four equal displays, so a difference in bMain can come only from iMain or the position.
    std::vector<Pf::FakeDisplay> aDisplays(4, Pf::FakeDisplay{"D", 0, 0, 640, 480, 60, 4, {}});
    aDisplays[0].iMain = 0;
    aDisplays[2].iMain = 1;
    Pf::SetFakeDisplays(&aDisplays);
    std::vector<Pf::DisplayInfo> aInfos;
    ASSERT_TRUE(Pf::GetOnlineDisplays(aInfos));
    ASSERT_EQ(aInfos.size(), 4u);
    EXPECT_FALSE(aInfos[0].bMain) << "marked not main";
    EXPECT_FALSE(aInfos[1].bMain) << "unmarked, not first";
    EXPECT_TRUE(aInfos[2].bMain) << "marked main";
    EXPECT_FALSE(aInfos[3].bMain);
    Pf::SetFakeDisplays(nullptr);
}

// On a real X server (the CI's Xvfb -screen 0 1280x1024x24): one main display
// of the screen's size, depth 32.
TEST(PfDisplay, TheWindowSystemListsTheScreen)
{
    // Holds the size in the form built below, for example 1280x1024.
    const char* szExpected = std::getenv("Q_TEST_XVFB_SCREEN");
    if (!szExpected)
        GTEST_SKIP() << "Q_TEST_XVFB_SCREEN unset: no known screen to compare with";
    std::vector<Pf::DisplayInfo> aInfos;
    ASSERT_TRUE(Pf::GetOnlineDisplays(aInfos));
    ASSERT_GE(aInfos.size(), 1u);
    EXPECT_TRUE(aInfos[0].bMain);
    EXPECT_EQ(std::to_string(aInfos[0].uWidth) + "x" + std::to_string(aInfos[0].uHeight), szExpected);
    EXPECT_EQ(aInfos[0].uDepth, 32u);
    std::vector<Pf::DisplayModeInfo> aModes;
    EXPECT_TRUE(Pf::GetDisplayModes(0, aModes));
    for (const Pf::DisplayModeInfo& r : aModes)
        Pf::ReleaseDisplayMode(r.pMode);
}
