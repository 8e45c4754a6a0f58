// The menu buttons' arithmetic: the slot groups, page walks, volume steps,
// the characters' unlock rules and the statistics' splits.
#include "Corlan2/K/KR5GameManager/KR5FlashUISlots.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// The slots the game manager loads but never compares.
std::set<unsigned> R5SlotsNotCompared()
{
    std::set<unsigned> out;
    // Both ends of a range are included, so add(40, 40) enters one slot and add(11, 15) enters
    // five.
    auto const add = [&](unsigned a_uFirst, unsigned a_uLast) {
        for (unsigned u = a_uFirst; u <= a_uLast; ++u)
        {
            out.insert(u);
        }
    };
    // These ranges must mirror the gaps between the three groups of FindSlot. When a slot starts
    // or stops being compared, its range changes here too, or the test below fails on that slot.
    add(11, 15), add(25, 28), add(40, 40), add(52, 53), add(76, 83), add(94, 96), add(110, 121), add(130, 131);
    add(142, 144), add(147, 151), add(158, 160), add(165, 167), add(187, 188), add(190, 240), add(243, 248);
    return out;
}
}  // namespace

TEST(R5FlashUISlots, EverySlotIsComparedByOneGroupOrByNone)
{
    std::set<unsigned> const notCompared = R5SlotsNotCompared();
    for (unsigned uSlot = 0; uSlot < R5FlashUI::c_uSlotCount; ++uSlot)
    {
        uint32_t au32Ids[R5FlashUI::c_uSlotCount] = {};
        // One slot at a time gets an id while the others stay 0. The high part keeps the id
        // nonzero even for slot 0, so an empty slot can't match it.
        au32Ids[uSlot] = 0xABCD0000u + uSlot;
        int iGroups = 0;
        for (R5FlashUI::ESlotGroup e : {R5FlashUI::eGroupMenus, R5FlashUI::eGroupMenusLate, R5FlashUI::eGroupEveryState})
        {
            int const iFound = R5FlashUI::FindSlot(au32Ids, e, au32Ids[uSlot]);
            // A group either misses the id or returns the slot's own index in the whole table, not
            // its position within the group.
            EXPECT_TRUE(iFound == -1 || iFound == int(uSlot)) << uSlot;
            iGroups += iFound == int(uSlot);
        }
        // A slot claimed by two groups would count 2 and fail, just as a forgotten one would with
        // 0.
        EXPECT_EQ(iGroups, notCompared.count(uSlot) ? 0 : 1) << "slot " << uSlot;
    }
}

TEST(R5FlashUISlots, TheFirstEqualSlotOfAGroupWins)
{
    uint32_t au32Ids[R5FlashUI::c_uSlotCount] = {};
    for (unsigned u = 0; u < R5FlashUI::c_uSlotCount; ++u)
    {
        // Distinct ids from 1000 up keep the planted 7 and 8 from matching other slots by
        // accident.
        au32Ids[u] = 1000 + u;
    }
    au32Ids[17] = au32Ids[74] = au32Ids[173] = 7;  // the same name in two groups and twice in one
    au32Ids[12] = 8;                               // a name of an uncompared slot
    EXPECT_EQ(R5FlashUI::FindSlot(au32Ids, R5FlashUI::eGroupMenus, 7), 17);
    // The late group holds none of slots 17, 74 and 173, so the name is not found there although
    // the table contains it.
    EXPECT_EQ(R5FlashUI::FindSlot(au32Ids, R5FlashUI::eGroupMenusLate, 7), -1);
    EXPECT_EQ(R5FlashUI::FindSlot(au32Ids, R5FlashUI::eGroupEveryState, 7), 173);
    EXPECT_EQ(R5FlashUI::FindSlot(au32Ids, R5FlashUI::eGroupMenus, 8), -1);
    // Slot 93 lies beyond the uncompared run 76 to 83, so the menus' search has to carry on past
    // that gap.
    EXPECT_EQ(R5FlashUI::FindSlot(au32Ids, R5FlashUI::eGroupMenus, 1000 + 93), 93);
}

TEST(R5FlashUISlots, ChapterPagesWrapBothWays)
{
    struct SCase
    {
        uint32_t m_uPage, m_uNext, m_uPrevious;
    };
    // Three pages, 0 to 2. Page 7 is out of range: forward goes to 0 and backward to the last
    // page, 2, rather than to 6.
    for (SCase const& c : std::vector<SCase>{{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {7, 0, 2}})
    {
        EXPECT_EQ(R5FlashUI::NextChapterPage(c.m_uPage), c.m_uNext) << c.m_uPage;
        EXPECT_EQ(R5FlashUI::PreviousChapterPage(c.m_uPage), c.m_uPrevious) << c.m_uPage;
    }
}

TEST(R5FlashUISlots, VideoPagesWrapAtTheirOwnCount)
{
    struct SCase
    {
        uint32_t m_uPage, m_uVideos, m_uNext, m_uPrevious;
    };
    // The page count is the number of full threes: 9 videos give pages 0 to 2, 8 give pages 0 and
    // 1. From page 1 of 8 videos both directions therefore lead to page 0.
    std::vector<SCase> const cases = {
        {0, 9, 1, 2}, {2, 9, 0, 1}, {1, 8, 0, 0}, {0, 8, 1, 1},
        {0, 2, 0, 0},  // fewer than three videos: only page 0 either way
        {0, 0, 0, 0},  // none: the backward walk stays on page 0
        {5, 6, 0, 1},  // a page left from the chapter screen is brought back
    };
    for (SCase const& c : cases)
    {
        EXPECT_EQ(R5FlashUI::NextVideoPage(c.m_uPage, c.m_uVideos), c.m_uNext) << c.m_uPage << "/" << c.m_uVideos;
        EXPECT_EQ(R5FlashUI::PreviousVideoPage(c.m_uPage, c.m_uVideos), c.m_uPrevious)
            << c.m_uPage << "/" << c.m_uVideos;
    }
}

TEST(R5FlashUISlots, ChapterPicturesStayInsideTheChaptersAndTheTable)
{
    struct SCase
    {
        uint32_t m_uPage, m_uEntry, m_uSelected;
        bool m_bShown;
        uint32_t m_uTexture;
    };
    // The expected index is page * 6 + entry * 2, plus 1 when the entry is not the selected one.
    // Page 2, entry 2 gives 12 + 4 = 16 when selected and 17 otherwise, the highest index here.
    std::vector<SCase> const cases = {
        {0, 0, 0, true, 0}, {0, 1, 0, true, 3},  {0, 2, 2, true, 4},  {1, 0, 1, true, 7},
        {2, 2, 2, true, 16}, {2, 2, 0, true, 17},
        {3, 0, 0, false, 0},  // a page past the chapters (the videos' page index)
        {5, 1, 0, false, 0},
    };
    for (SCase const& c : cases)
    {
        uint32_t uTexture = 99;
        EXPECT_EQ(R5FlashUI::ChapterTextureIndex(c.m_uPage, c.m_uEntry, c.m_uSelected, uTexture), c.m_bShown)
            << c.m_uPage << " " << c.m_uEntry;
        // The texture index is compared only for a shown picture; for a hidden one just the false
        // result is required.
        if (c.m_bShown)
        {
            EXPECT_EQ(uTexture, c.m_uTexture) << c.m_uPage << " " << c.m_uEntry;
        }
    }
}

TEST(R5FlashUISlots, VolumeStepsOnTheGaugeFrames)
{
    struct SCase
    {
        uint32_t m_uFrame, m_uFrames;
        bool m_bUp, m_bStep;
        float m_fVolume;
    };
    // With F frames the gauge has F - 1 steps, and the new volume is the neighbouring frame
    // divided by F - 1: from frame 5 of 11, down gives 4 / 10 = 0.4 and up gives 0.6. A step past
    // either end is refused.
    std::vector<SCase> const cases = {
        {5, 11, false, true, 0.4f}, {5, 11, true, true, 0.6f},  {0, 11, false, false, 0.0f},
        {10, 11, true, false, 0.0f}, {9, 11, true, true, 1.0f}, {1, 11, false, true, 0.0f},
        {0, 1, true, false, 0.0f},   {0, 1, false, false, 0.0f},  // one frame: no steps
        {0, 0, true, false, 0.0f},   {3, 0, false, false, 0.0f},  // no frames: no division by F - 1
    };
    for (SCase const& c : cases)
    {
        // No valid volume is -5, so a refused step that still wrote its output would show up
        // below.
        float fVolume = -5.0f;
        EXPECT_EQ(R5FlashUI::VolumeStep(c.m_uFrame, c.m_uFrames, c.m_bUp, fVolume), c.m_bStep)
            << c.m_uFrame << "/" << c.m_uFrames << (c.m_bUp ? " up" : " down");
        EXPECT_FLOAT_EQ(fVolume, c.m_bStep ? c.m_fVolume : -5.0f) << c.m_uFrame << "/" << c.m_uFrames;
    }
}

TEST(R5FlashUISlots, VolumeFrameIsTheNearestHalvesAwayFromZero)
{
    struct SCase
    {
        float m_fVolume;
        uint32_t m_uFrames, m_uFrame;
    };
    // The frame is volume * (F - 1), rounded and kept within the gauge: 0.45 * 10 = 4.5 gives 5,
    // 0.44 * 10 = 4.4 gives 4. Volume 2.0 stops at frame 10, -1.0 at 0, and a gauge without frames
    // gives 0.
    std::vector<SCase> const cases = {{0.0f, 11, 0}, {1.0f, 11, 10}, {0.45f, 11, 5}, {0.44f, 11, 4},
                                      {0.5f, 2, 1},  {0.25f, 3, 1},  {0.24f, 3, 0},  {2.0f, 11, 10},
                                      {-1.0f, 11, 0}, {0.7f, 0, 0}};
    for (SCase const& c : cases)
    {
        EXPECT_EQ(R5FlashUI::VolumeFrame(c.m_fVolume, c.m_uFrames), c.m_uFrame) << c.m_fVolume << "/" << c.m_uFrames;
    }
}

TEST(R5FlashUISlots, LanguagesAndOutputsWrap)
{
    struct SCase
    {
        uint32_t m_uIndex, m_uCount, m_uNext, m_uPrevious;
    };
    // With a count of 0 there is nothing to wrap around, so the index comes back unchanged: 3
    // stays 3.
    for (SCase const& c : std::vector<SCase>{{0, 5, 1, 4}, {4, 5, 0, 3}, {0, 1, 0, 0}, {3, 0, 3, 3}, {0, 0, 0, 0}})
    {
        EXPECT_EQ(R5FlashUI::NextLanguage(c.m_uIndex, c.m_uCount), c.m_uNext) << c.m_uIndex << "/" << c.m_uCount;
        EXPECT_EQ(R5FlashUI::PreviousLanguage(c.m_uIndex, c.m_uCount), c.m_uPrevious) << c.m_uIndex << "/" << c.m_uCount;
    }
    // The text entries skip 2: output index 2 uses entry 3, the same numbers as sg_R5OutputConfig
    // holds.
    uint32_t const auNext[] = {1, 2, 0}, auPrevious[] = {2, 0, 1}, auText[] = {0, 1, 3};
    for (uint32_t u = 0; u < 3; ++u)
    {
        EXPECT_EQ(R5FlashUI::NextOutput(u), auNext[u]);
        EXPECT_EQ(R5FlashUI::PreviousOutput(u), auPrevious[u]);
        EXPECT_EQ(R5FlashUI::OutputTextEntry(u), auText[u]);
    }
}

TEST(R5FlashUISlots, CharactersUnlockByTheirRule)
{
    struct SCase
    {
        uint32_t m_uCharacter, m_uFound, m_uTotal;
        bool m_bStageComplete, m_bUnlocked;
    };
    // Characters 1 to 8 need as many finds as their number. From 9 to 16 the tested ends fit 8 + 2
    // * (number - 8): 10 finds for 9, 24 for 16. Characters 17 and 22 depend on the completed
    // stage alone, 23 on finding the full total. Numbers 0 and 24 stay locked even with everything
    // achieved.
    std::vector<SCase> const cases = {
        {1, 0, 40, false, false}, {1, 1, 40, false, true},   {8, 7, 40, false, false}, {8, 8, 40, false, true},
        {9, 9, 40, false, false}, {9, 10, 40, false, true},  {16, 23, 40, false, false}, {16, 24, 40, true, true},
        {17, 40, 40, false, false}, {17, 0, 40, true, true}, {22, 0, 40, true, true},  {23, 39, 40, true, false},
        {23, 40, 40, false, true}, {0, 40, 40, true, false}, {24, 40, 40, true, false},
    };
    for (SCase const& c : cases)
    {
        EXPECT_EQ(R5FlashUI::CharacterUnlocked(c.m_uCharacter, c.m_uFound, c.m_uTotal, c.m_bStageComplete), c.m_bUnlocked)
            << "character " << c.m_uCharacter << " found " << c.m_uFound;
    }
}

TEST(R5FlashUISlots, StatisticsSplits)
{
    // The percentage is cut, not rounded: 300 / 7 = 42.86 gives 42. A total of 0 gives 0 instead
    // of a division by zero.
    EXPECT_EQ(R5FlashUI::ProgressPercent(3, 7), 42u);
    EXPECT_EQ(R5FlashUI::ProgressPercent(7, 7), 100u);
    EXPECT_EQ(R5FlashUI::ProgressPercent(5, 0), 0u);
    struct SCase
    {
        float m_fSeconds;
        uint32_t m_uH, m_uM, m_uS;
    };
    // Fractions of a second are dropped, so 59.9 stays 59 and does not carry into a minute. 3725.5
    // splits into 3600 + 120 + 5, and a negative time counts as zero.
    for (SCase const& c : std::vector<SCase>{{0.0f, 0, 0, 0}, {59.9f, 0, 0, 59}, {3725.5f, 1, 2, 5}, {86399.0f, 23, 59, 59},
                                             {-3.0f, 0, 0, 0}})
    {
        R5FlashUI::SPlayTime const t = R5FlashUI::SplitPlayTime(c.m_fSeconds);
        EXPECT_EQ(t.m_uHours, c.m_uH) << c.m_fSeconds;
        EXPECT_EQ(t.m_uMinutes, c.m_uM) << c.m_fSeconds;
        EXPECT_EQ(t.m_uSeconds, c.m_uS) << c.m_fSeconds;
    }
}
