// The arithmetic behind the game manager's menu buttons: which message slots
// each group compares, the page and column walks of the chapter and video
// screens, volume steps on a gauge animation, the characters' unlock rules
// and the statistics' splits. Pure functions: nothing here touches a menu.
#pragma once

#include <cmath>
#include <cstdint>
#include <iterator>

namespace R5FlashUI
{
// The three groups of slots an incoming message is compared with: the first
// two outside play only, the third in every state.
enum ESlotGroup : uint8_t
{
    eGroupMenus = 1,
    eGroupMenusLate = 2,
    eGroupEveryState = 3,
};

inline constexpr unsigned c_uSlotCount = 249;
inline constexpr unsigned c_uChapterLast = 8;
inline constexpr unsigned c_uChapterTextureLast = 17;
inline constexpr unsigned c_uEntriesPerPage = 3;
inline constexpr unsigned c_uChapterPages = 3;
inline constexpr unsigned c_uCharacterCount = 23;
inline constexpr unsigned c_uPostCardCount = 24;
inline constexpr unsigned c_uHelmetNamePairs = 5;  // the pair after them holds the hits text
inline constexpr unsigned c_uKeyFrames = 500;      // frames per key of the hits and characters videos

struct SSlotRange
{
    uint8_t m_u8First;
    uint8_t m_u8Last;
};

// The slots each group compares, in the order it compares them.
inline constexpr SSlotRange c_aGroupMenus[] = {{0, 10},  {16, 24},  {29, 39},   {41, 51},  {54, 75},
                                               {84, 93}, {97, 109}, {122, 129}, {132, 141}};
inline constexpr SSlotRange c_aGroupMenusLate[] = {{145, 146}, {152, 157}, {161, 164}};
inline constexpr SSlotRange c_aGroupEveryState[] = {{168, 186}, {189, 189}, {241, 242}};

// The first slot of the group whose id equals a_u32Id; -1 for none.
inline int FindSlot(uint32_t const* a_pu32Ids, ESlotGroup a_eGroup, uint32_t a_u32Id)
{
    SSlotRange const* pRanges = a_eGroup == eGroupMenus       ? c_aGroupMenus
                                : a_eGroup == eGroupMenusLate ? c_aGroupMenusLate
                                                              : c_aGroupEveryState;
    unsigned const uRanges = a_eGroup == eGroupMenus       ? std::size(c_aGroupMenus)
                             : a_eGroup == eGroupMenusLate ? std::size(c_aGroupMenusLate)
                                                           : std::size(c_aGroupEveryState);
    for (unsigned r = 0; r < uRanges; ++r)
    {
        for (unsigned u = pRanges[r].m_u8First; u <= pRanges[r].m_u8Last; ++u)
        {
            if (a_pu32Ids[u] == a_u32Id)
            {
                return int(u);
            }
        }
    }
    return -1;
}

// Chapter pages: three of them, wrapping both ways.
inline uint32_t NextChapterPage(uint32_t a_uPage) { return a_uPage + 1 > c_uChapterPages - 1 ? 0 : a_uPage + 1; }
inline uint32_t PreviousChapterPage(uint32_t a_uPage)
{
    return a_uPage == 0 || a_uPage > c_uChapterPages - 1 ? c_uChapterPages - 1 : a_uPage - 1;
}

// Video pages: count / 3 of them (a short last page is never shown on its
// own); with fewer than three videos there is only page 0.
inline uint32_t NextVideoPage(uint32_t a_uPage, uint32_t a_uVideoCount)
{
    uint32_t const uPages = a_uVideoCount / c_uEntriesPerPage;
    return a_uPage + 1 >= uPages ? 0 : a_uPage + 1;
}
inline uint32_t PreviousVideoPage(uint32_t a_uPage, uint32_t a_uVideoCount)
{
    uint32_t const uPages = a_uVideoCount / c_uEntriesPerPage;
    if (uPages == 0)
    {
        return 0;
    }
    return a_uPage == 0 || a_uPage >= uPages ? uPages - 1 : a_uPage - 1;
}

// The picture of chapter entry i of a page: selected, or not (the odd one).
// False when the entry is past the last chapter or its picture past the table.
inline bool ChapterTextureIndex(uint32_t a_uPage, uint32_t a_uEntry, uint32_t a_uSelected, uint32_t& a_ruTexture)
{
    uint64_t const uChapter = uint64_t(a_uPage) * c_uEntriesPerPage + a_uEntry;
    uint64_t const uTexture = 2 * uChapter + (a_uEntry != a_uSelected ? 1 : 0);
    if (uChapter > c_uChapterLast || uTexture > c_uChapterTextureLast)
    {
        return false;
    }
    a_ruTexture = uint32_t(uTexture);
    return true;
}

// One volume step on a gauge of a_uFrames frames showing a_uFrame; false
// when the gauge is at its end or has no steps (fewer than two frames).
inline bool VolumeStep(uint32_t a_uFrame, uint32_t a_uFrames, bool a_bUp, float& a_rfVolume)
{
    if (a_uFrames <= 1)
    {
        return false;
    }
    if (a_bUp ? a_uFrame >= a_uFrames - 1 : a_uFrame == 0)
    {
        return false;
    }
    a_rfVolume = float(a_bUp ? a_uFrame + 1 : a_uFrame - 1) / float(a_uFrames - 1);
    return true;
}

// The gauge frame showing a volume: nearest to (F - 1) x volume, halves away
// from zero, kept inside the gauge.
inline uint32_t VolumeFrame(float a_fVolume, uint32_t a_uFrames)
{
    if (a_uFrames == 0 || !(a_fVolume > 0.0f))
    {
        return 0;
    }
    long const lFrame = std::lround(float(a_uFrames - 1) * a_fVolume);
    return lFrame > long(a_uFrames - 1) ? a_uFrames - 1 : uint32_t(lFrame);
}

// Language walks: wrapping over the count; no languages, no move.
inline uint32_t NextLanguage(uint32_t a_uLanguage, uint32_t a_uCount)
{
    if (a_uCount == 0)
    {
        return a_uLanguage;
    }
    return a_uLanguage + 1 >= a_uCount ? 0 : a_uLanguage + 1;
}
inline uint32_t PreviousLanguage(uint32_t a_uLanguage, uint32_t a_uCount)
{
    if (a_uCount == 0)
    {
        return a_uLanguage;
    }
    return a_uLanguage == 0 || a_uLanguage > a_uCount ? a_uCount - 1 : a_uLanguage - 1;
}

// Audio output index walks over the three outputs.
inline uint32_t NextOutput(uint32_t a_uOutput) { return a_uOutput >= 2 ? 0 : a_uOutput + 1; }
inline uint32_t PreviousOutput(uint32_t a_uOutput) { return a_uOutput == 0 || a_uOutput > 2 ? 2 : a_uOutput - 1; }
// The entry of the output text table an output index shows.
inline uint32_t OutputTextEntry(uint32_t a_uOutput) { return a_uOutput == 0 ? 0 : a_uOutput == 1 ? 1 : 3; }

// Character n (1 to 23) of the characters screen: the first eight come with
// the helmets found, the next eight with twice as many less eight, six with
// their stage's helmets all found, the last with every helmet.
inline bool CharacterUnlocked(uint32_t a_uCharacter, uint32_t a_uFound, uint32_t a_uTotal, bool a_bStageComplete)
{
    if (a_uCharacter >= 1 && a_uCharacter <= 8)
    {
        return a_uFound >= a_uCharacter;
    }
    if (a_uCharacter >= 9 && a_uCharacter <= 16)
    {
        return a_uFound >= 2 * a_uCharacter - 8;
    }
    if (a_uCharacter >= 17 && a_uCharacter <= 22)
    {
        return a_bStageComplete;
    }
    return a_uCharacter == c_uCharacterCount && a_uFound == a_uTotal;
}

inline uint32_t ProgressPercent(uint32_t a_uCurrent, uint32_t a_uTotal)
{
    return a_uTotal == 0 ? 0 : uint32_t(uint64_t(a_uCurrent) * 100 / a_uTotal);
}

struct SPlayTime
{
    uint32_t m_uHours;
    uint32_t m_uMinutes;
    uint32_t m_uSeconds;
};
// Whole seconds of the play time as hours, minutes and seconds.
inline SPlayTime SplitPlayTime(float a_fSeconds)
{
    uint32_t const s = a_fSeconds > 0.0f && a_fSeconds < 4.0e9f ? uint32_t(a_fSeconds) : 0;
    return {s / 3600, s % 3600 / 60, s % 60};
}
}  // namespace R5FlashUI
