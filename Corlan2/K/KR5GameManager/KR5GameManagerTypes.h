// The plain types the game's manager and its game objects share: the
// thirteen game-flow states, the bits the manager keeps in the base's
// request word, the options record and the idents of the game's classes.
// Nothing here calls anything.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

// The game flow's states, in the order of the manager's state table.
enum ER5GameManagerState : uint8_t
{
    eR5GMOpening = 0,
    eR5GMVideo = 1,
    eR5GMLogos = 2,
    eR5GMOnBoot = 3,
    eR5GMLanguageUI = 4,
    eR5GMVideoSouvenir = 5,
    eR5GMPostCardSouvenir = 6,
    eR5GMPause = 7,
    eR5GMInGame = 8,
    eR5GMDead = 9,
    eR5GMTheEnd = 10,
    eR5GMTipsBonusHelp = 11,
    eR5GMIdle = 12,
    eR5GMStateCount = 13,
    eR5GMNoState = 255,
};

// How the out-of-game menu opens: at boot, after a game was started or
// loaded, after a shopping-area visit.
enum EMenuOutGameOpeningState : int32_t
{
    eMenuOpeningTitle = 0,
    eMenuOpeningGame = 1,
    eMenuOpeningSouvenirs = 2,
};

// The manager's booleans in the base's request word (bits 1-3 are the base's).
namespace R5GMFlag
{
inline constexpr uint32_t c_u32AttractStarted = 1u << 7;
inline constexpr uint32_t c_u32DemoReady = 1u << 8;
inline constexpr uint32_t c_u32SelectionCancelled = 1u << 9;
inline constexpr uint32_t c_u32LanguageChosen = 1u << 10;
inline constexpr uint32_t c_u32SouvenirSeenSaved = 1u << 11;
inline constexpr uint32_t c_u32BootWait = 1u << 12;
inline constexpr uint32_t c_u32TipsActionFirst = 1u << 13;  // 13 to 17, one per player action
inline constexpr uint32_t c_u32TipsEnemyWasVisible = 1u << 18;  // in the previous update
inline constexpr uint32_t c_u32TipsEnemyVisible = 1u << 19;     // in this one
inline constexpr uint32_t c_u32TipsParticleRequest = 1u << 20;
inline constexpr uint32_t c_u32TipsRewardRequest = 1u << 21;
inline constexpr uint32_t c_u32SuppressedNow = 1u << 22;
inline constexpr uint32_t c_u32SuppressedLast = 1u << 23;
inline constexpr uint32_t c_u32HelpHeld = 1u << 24;
inline constexpr uint32_t c_u32TheEndRequested = 1u << 25;
inline constexpr uint32_t c_u32HelpRequested = 1u << 26;
}  // namespace R5GMFlag

// The options in force and in edition; the options file packs them as
// 4, 1, 4, 4, 4, 4, 1, 1, 1, 4, 4 bytes in this order.
struct SOptionsData
{
    uint32_t m_uLanguage = 0;
    uint8_t m_u8Subtitles = 1;
    uint32_t m_uOutputConfiguration = 0;  // index into sg_R5OutputConfig
    float m_fSoundsVolume = 1.0f;
    float m_fSpeechVolume = 1.0f;
    float m_fMusicVolume = 1.0f;  // the streams
    uint8_t m_u8Vibration = 0;
    uint8_t m_u8PadUpDownInverted = 0;
    uint8_t m_u8PadLeftRightInverted = 0;
    int32_t m_i32ScreenOffsetX = 0;
    int32_t m_i32ScreenOffsetY = 0;

    static constexpr unsigned c_uPackedSize = 32;
};

// The sound output configurations an options index names.
inline constexpr uint32_t sg_R5OutputConfig[3] = {0, 1, 3};

// A caption of the tips-bonus help video.
struct SR5HelpCaption
{
    uint32_t m_uTextId = 0;
    uint32_t m_uFirstFrame = 0;
    uint32_t m_uLastFrame = 0;
};

// The game's classes (type 12 each) and their packed idents.
namespace R5Ident
{
inline constexpr unsigned c_uGameManager = KMakeIdent(12, 167);     // 10700
inline constexpr unsigned c_uPlayer = KMakeIdent(12, 166);          // 10636
inline constexpr unsigned c_uGameStructure = KMakeIdent(12, 221);   // 14156
inline constexpr unsigned c_uGameStage = KMakeIdent(12, 223);       // 14284
inline constexpr unsigned c_uGameState = KMakeIdent(12, 222);       // 14220
inline constexpr unsigned c_uSpawnPoint = KMakeIdent(12, 199);      // 12748
inline constexpr unsigned c_uGameModule = KMakeIdent(12, 228);      // 14604
inline constexpr unsigned c_uDiamondHelmet = KMakeIdent(12, 232);   // 14860
inline constexpr unsigned c_uVideo = KMakeIdent(12, 231);           // 14796
inline constexpr unsigned c_uShoppingArea = KMakeIdent(12, 38);     // 2444
}  // namespace R5Ident
