// The game manager's three records read field by field (level, game,
// options), the options written back byte for byte, and every short or
// malformed record refused before anything is sized from it.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"

namespace
{
// Textures as a 16-bit length and that many name bytes, always none: the
// record's layout is what is under test.
class CR5LoadTextureReader : public CKTestLoadingInterface
{
public:
    unsigned ReadTexture(IKFile* a_pFile, CTexture*& a_pTexture) override
    {
        a_pTexture = nullptr;
        char szName[33];
        return unsigned(a_pFile->ReadString(szName, sizeof szName));
    }
};

// Record bytes, handles as indexes into the fixture's objects.
struct SR5LoadBytes
{
    std::vector<unsigned char> m_Bytes;
    SR5LoadBytes& U32(uint32_t a_u)
    {
        unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_u);
        m_Bytes.insert(m_Bytes.end(), p, p + 4);
        return *this;
    }
    SR5LoadBytes& F32(float a_f)
    {
        uint32_t u;
        std::memcpy(&u, &a_f, 4);
        return U32(u);
    }
    SR5LoadBytes& U8(uint8_t a_u)
    {
        m_Bytes.push_back(a_u);
        return *this;
    }
    SR5LoadBytes& Ref(uint32_t a_uHandle) { return U32(a_uHandle); }  // 0xFFFFFFFF: null
    SR5LoadBytes& Texture()
    {
        m_Bytes.push_back(0);
        m_Bytes.push_back(0);
        return *this;
    }
    SR5LoadBytes& Run(uint32_t a_uFirst, unsigned a_uCount)
    {
        for (unsigned u = 0; u < a_uCount; ++u)
        {
            U32(a_uFirst + u);
        }
        return *this;
    }
};

constexpr uint32_t c_uR5Null = 0xFFFFFFFF;

// The objects references name: handles 0 to 2 videos, 3 and 4 game states,
// 5 a stage, 6 a plain object, 7 an out-of-game menu, 8 a HUD.
struct SR5LoadFixture
{
    SR5LoadFixture()
    {
        m_Objects = {&m_aVideos[0], &m_aVideos[1], &m_aVideos[2], &m_aStates[0], &m_aStates[1], &m_Stage, &m_Plain, &m_Menu, &m_Hud};
        m_Loading.m_pObjects = &m_Objects;
    }
    int Load(std::vector<unsigned char> const& a_rBytes, ESerializationType a_eType, size_t* a_pConsumed = nullptr)
    {
        CKTestMemFile file(a_rBytes, &m_Loading);
        int const iResult = m_Manager.Load(&file, a_eType);
        if (a_pConsumed)
        {
            *a_pConsumed = file.m_uPosition;
        }
        return iResult;
    }

    WIN32_CKVideo m_aVideos[3];
    CKR5GameState m_aStates[2];
    CKR5GameStage m_Stage;
    TKTestClass<12, 1555, IKSerializable> m_Plain;
    CKR5FlashMenuOutGame m_Menu;
    CKR5FlashInGame m_Hud;
    std::vector<IKSerializable*> m_Objects;
    CR5LoadTextureReader m_Loading;
    CKR5GameManager m_Manager;
};

// The level record: the common manager's (five level objects, no trigger),
// the 29 items, then the interface half's 996 bytes and 4 references.
// a_uDemo demo videos, 0 logo videos, a_uTextures textures, one souvenir video.
SR5LoadBytes R5LevelRecord(uint32_t a_uDemo = 2, uint32_t a_uTextures = 2)
{
    SR5LoadBytes b;
    b.Run(6, 1).Ref(c_uR5Null).Ref(c_uR5Null).Ref(c_uR5Null).Ref(c_uR5Null).U32(0);  // base
    b.Ref(6).Ref(c_uR5Null).Ref(6);                 // potion group, death hook, registered object
    b.U32(0).U32(0).U32(0);                         // three message-box triggers
    b.Ref(0).Ref(1).Ref(2);                         // press start, menu, menu button videos
    b.F32(12.5f).F32(3.25f);                        // attract delay, press-start duration
    b.U32(0xAAAA0001).U32(0xAAAA0002);              // kept
    b.U32(a_uDemo).Run(0, a_uDemo);                 // demo videos
    b.U32(0);                                       // logo videos
    b.U32(a_uTextures);
    for (uint32_t u = 0; u < a_uTextures; ++u)
    {
        b.Texture();
    }
    for (uint32_t u = 0; u < 9; ++u)
    {
        b.U32(900 + u);                             // chapter titles
    }
    b.Ref(6).Ref(c_uR5Null).Ref(6);                 // souvenirs
    b.U32(1).Ref(6).Texture().Texture();            // souvenir videos
    b.Ref(2);                                       // characters video
    b.U32(31).U32(32).U32(33);                      // post-card texts
    b.Texture().Texture();                          // locked-video pictures
    for (uint32_t u = 0; u < 24; ++u)
    {
        b.U32(100 + u);                             // post-card costs
    }
    b.Ref(1);                                       // post-card video
    b.U32(0).U32(0);                                // death, flaming round bash triggers
    b.Ref(6).Ref(6);                                // boss group, weather center
    for (uint32_t u = 0; u < CKR5GameManager::c_uFUIMessageIdCount; ++u)
    {
        b.U32(u * 3 + 1);
    }
    b.Ref(7).Ref(6).Ref(8).Ref(7);                  // the four interfaces, two of the wrong class
    return b;
}

// The game record: the common manager's (first level, no class list), the
// 16 items, then the interface half's 24 + 56 bytes.
SR5LoadBytes R5GameRecord(uint32_t a_uNewGameState = 3)
{
    SR5LoadBytes b;
    b.U32(7).U32(0);                                // base
    b.Ref(a_uNewGameState).Ref(4).Ref(6);           // new game, menu, spare
    b.Ref(3).Ref(c_uR5Null).Ref(4);                 // chapters 0-2, then none
    for (int i = 3; i < 9; ++i)
    {
        b.Ref(c_uR5Null);
    }
    b.Ref(5);                                       // stage of the menu level
    for (int i = 1; i < 11; ++i)
    {
        b.Ref(i == 4 ? 5 : c_uR5Null);
    }
    for (int i = 0; i < 11; ++i)
    {
        b.Ref(i == 4 ? 1 : c_uR5Null);              // loading videos
    }
    b.Ref(0);                                       // boot loading video
    for (uint32_t u = 0; u < 18; ++u)
    {
        b.U32(500 + u);                             // text ids
    }
    b.U32(77).Ref(2);                               // diamond helmet text, hits video
    b.U32(61).U32(62).U32(63);                      // shopping texts and action
    b.U32(1).U32(2).U32(3).U32(4);                  // kept
    for (uint32_t u = 0; u < 7; ++u)
    {
        b.U32(700 + u);                             // tips-bonus hit texts
    }
    b.Ref(1);                                       // tips-bonus help video
    b.U32(11).U32(0).U32(10).U32(22).U32(11).U32(20).U32(33).U32(21).U32(30);  // captions, file order
    for (uint32_t u = 0; u < 6; ++u)
    {
        b.U32(800 + u);
    }
    for (uint32_t u = 0; u < 14; ++u)
    {
        b.U32(850 + u);
    }
    return b;
}

SR5LoadBytes R5OptionsRecord()
{
    SR5LoadBytes b;
    b.U32(0);                                       // the base's language (no localisation here)
    b.U32(3).U8(0).U32(2).F32(0.5f).F32(0.25f).F32(0.75f).U8(1).U8(1).U8(0).U32(uint32_t(-4)).U32(6);
    return b;
}

TEST(CKR5GameManagerLoad, TheLevelRecordFillsEveryItemThenTheInterfaceHalf)
{
    SR5LoadFixture f;
    SR5LoadBytes const b = R5LevelRecord();
    size_t uConsumed = 0;
    ASSERT_EQ(f.Load(b.m_Bytes, eSerializationLevel, &uConsumed), 1);
    EXPECT_EQ(uConsumed, b.m_Bytes.size());
    CKR5GameManager const& m = f.m_Manager;
    EXPECT_EQ(m.m_apLevelObjects[0], &f.m_Plain);
    EXPECT_EQ(m.m_pLevelPotionGroup, &f.m_Plain);
    EXPECT_EQ(m.m_pDeathHook, nullptr);
    EXPECT_EQ(m.m_pLevelRegisteredObject, &f.m_Plain);
    EXPECT_EQ(m.m_pPressStartVideo, &f.m_aVideos[0]);
    EXPECT_EQ(m.m_pMenuVideo, &f.m_aVideos[1]);
    EXPECT_EQ(m.m_pMenuButtonVideo, &f.m_aVideos[2]);
    EXPECT_EQ(m.m_fAttractDelay, 12.5f);
    EXPECT_EQ(m.m_fPressStartDuration, 3.25f);
    EXPECT_EQ(m.m_au32LevelKept[0], 0xAAAA0001u);
    EXPECT_EQ(m.m_au32LevelKept[1], 0xAAAA0002u);
    ASSERT_EQ(m.m_vDemoVideos.m_u32Count, 2u);
    EXPECT_EQ(m.m_vDemoVideos[0], &f.m_aVideos[0]);
    EXPECT_EQ(m.m_vDemoVideos[1], &f.m_aVideos[1]);
    EXPECT_EQ(m.m_vLogoVideos.m_u32Count, 0u);
    EXPECT_EQ(m.m_vLogoVideos.m_u32Capacity, 1u) << "a count of 0 still gets room for one";
    EXPECT_EQ(m.m_auChapterTitleTextIds[0], 900u);
    EXPECT_EQ(m.m_auChapterTitleTextIds[8], 908u);
    EXPECT_EQ(m.m_apSouvenirs[0], &f.m_Plain);
    EXPECT_EQ(m.m_apSouvenirs[1], nullptr);
    EXPECT_EQ(m.m_apSouvenirs[2], &f.m_Plain);
    ASSERT_EQ(m.m_vSouvenirVideos.m_u32Count, 1u);
    EXPECT_EQ(m.m_vSouvenirVideos[0].m_pEntry, &f.m_Plain);
    EXPECT_EQ(m.m_pCharactersVideo, &f.m_aVideos[2]);
    EXPECT_EQ(m.m_auPostCardTextIds[0], 31u);
    EXPECT_EQ(m.m_auPostCardTextIds[2], 33u);
    EXPECT_EQ(m.m_auPostCardCosts[0], 100u);
    EXPECT_EQ(m.m_auPostCardCosts[23], 123u);
    EXPECT_EQ(m.m_pPostCardVideo, &f.m_aVideos[1]);
    EXPECT_EQ(m.m_pBossGroup, &f.m_Plain);
    EXPECT_EQ(m.m_pWeatherCenter, &f.m_Plain);
    EXPECT_EQ(m.m_aFUIMessageIds[0], 1u);
    EXPECT_EQ(m.m_aFUIMessageIds[248], 248u * 3 + 1);
    EXPECT_EQ(m.m_pFlashMenuOutGame, &f.m_Menu);
    EXPECT_EQ(m.m_pFlashMenuInGame, nullptr) << "a plain object is not a menu";
    EXPECT_EQ(m.m_pFlashInGame, &f.m_Hud);
    EXPECT_EQ(m.m_pFlashInGameBoss, nullptr) << "a menu is not a boss interface";
}

TEST(CKR5GameManagerLoad, TheGameRecordReversesTheCaptionsAndTypesItsStates)
{
    SR5LoadFixture f;
    SR5LoadBytes const b = R5GameRecord();
    size_t uConsumed = 0;
    ASSERT_EQ(f.Load(b.m_Bytes, eSerializationGame, &uConsumed), 1);
    EXPECT_EQ(uConsumed, b.m_Bytes.size());
    CKR5GameManager const& m = f.m_Manager;
    EXPECT_EQ(m.m_i32NumNextLevel, 7);
    EXPECT_EQ(m.m_pNewGameState, &f.m_aStates[0]);
    EXPECT_EQ(m.m_pMenuOutGameState, &f.m_aStates[1]);
    EXPECT_EQ(m.m_pGameSpareRef, &f.m_Plain);
    EXPECT_EQ(m.m_apChapterStates[0], &f.m_aStates[0]);
    EXPECT_EQ(m.m_apChapterStates[1], nullptr);
    EXPECT_EQ(m.m_apChapterStates[2], &f.m_aStates[1]);
    EXPECT_EQ(m.m_apLevelStages[0], &f.m_Stage);
    EXPECT_EQ(m.m_apLevelStages[4], &f.m_Stage);
    EXPECT_EQ(m.m_apLevelStages[10], nullptr);
    EXPECT_EQ(m.m_apLoadingVideos[4], &f.m_aVideos[1]);
    EXPECT_EQ(m.m_pBootLoadingVideo, &f.m_aVideos[0]);
    EXPECT_EQ(m.m_auTextIds[0], 500u);
    EXPECT_EQ(m.m_auTextIds[11], 511u);
    EXPECT_EQ(m.m_uDiamondHelmetTextId, 77u);
    EXPECT_EQ(m.m_pHitsVideo, &f.m_aVideos[2]);
    EXPECT_EQ(m.m_uShoppingFirstVisitTextId, 61u);
    EXPECT_EQ(m.m_uShoppingContextualAction, 62u);
    EXPECT_EQ(m.m_uShoppingQuestionTextId, 63u);
    EXPECT_EQ(m.m_auTipsBonusHitTextIds[6], 706u);
    EXPECT_EQ(m.m_pTipsBonusHelpVideo, &f.m_aVideos[1]);
    // The first caption of the file is the last entry.
    struct SCaption
    {
        uint32_t m_uText, m_uFirst, m_uLast;
    };
    SCaption const aExpected[3] = {{33, 21, 30}, {22, 11, 20}, {11, 0, 10}};
    for (unsigned u = 0; u < 3; ++u)
    {
        EXPECT_EQ(m.m_aTipsBonusHelpCaptions[u].m_uTextId, aExpected[u].m_uText) << u;
        EXPECT_EQ(m.m_aTipsBonusHelpCaptions[u].m_uFirstFrame, aExpected[u].m_uFirst) << u;
        EXPECT_EQ(m.m_aTipsBonusHelpCaptions[u].m_uLastFrame, aExpected[u].m_uLast) << u;
    }
    EXPECT_EQ(m.m_aOutputConfigTextIds[0], 800u);
    EXPECT_EQ(m.m_aOutputConfigTextIds[5], 805u);
    EXPECT_EQ(m.m_aHitsTextIds[0], 850u);
    EXPECT_EQ(m.m_aHitsTextIds[13], 863u);
}

TEST(CKR5GameManagerLoad, TheOptionsRecordIsReadPackedAndSavedByteForByte)
{
    SR5LoadFixture f;
    SR5LoadBytes const b = R5OptionsRecord();
    ASSERT_EQ(b.m_Bytes.size(), 36u);
    ASSERT_EQ(f.Load(b.m_Bytes, eSerializationOptions), 1);
    SOptionsData const& o = f.m_Manager.m_oOptionsData;
    EXPECT_EQ(o.m_uLanguage, 3u);
    EXPECT_EQ(o.m_u8Subtitles, 0);
    EXPECT_EQ(o.m_uOutputConfiguration, 2u);
    EXPECT_EQ(o.m_fSoundsVolume, 0.5f);
    EXPECT_EQ(o.m_fSpeechVolume, 0.25f);
    EXPECT_EQ(o.m_fMusicVolume, 0.75f);
    EXPECT_EQ(o.m_u8Vibration, 1);
    EXPECT_EQ(o.m_u8PadUpDownInverted, 1);
    EXPECT_EQ(o.m_u8PadLeftRightInverted, 0);
    EXPECT_EQ(o.m_i32ScreenOffsetX, -4);
    EXPECT_EQ(o.m_i32ScreenOffsetY, 6);
    EXPECT_TRUE(f.m_Manager.ExtIsPadUpDownInverted());
    EXPECT_FALSE(f.m_Manager.ExtIsPadLeftRightInverted());
    CKTestMemFile out;
    ASSERT_EQ(f.m_Manager.Save(&out, eSerializationOptions), 1);
    EXPECT_EQ(out.m_Bytes, b.m_Bytes);
    // Other types write nothing of the manager's own.
    CKTestMemFile none;
    ASSERT_EQ(f.m_Manager.Save(&none, eSerializationGame), 1);
    EXPECT_TRUE(none.m_Bytes.empty());
}

// Every record cut short at every offset is refused.
TEST(CKR5GameManagerLoad, EveryTruncationIsRefused)
{
    struct SCase
    {
        char const* m_szName;
        ESerializationType m_eType;
        std::vector<unsigned char> m_Bytes;
    };
    SCase const aCases[] = {
        {"level", eSerializationLevel, R5LevelRecord().m_Bytes},
        {"game", eSerializationGame, R5GameRecord().m_Bytes},
        {"options", eSerializationOptions, R5OptionsRecord().m_Bytes},
    };
    for (SCase const& c : aCases)
    {
        for (size_t uCut = 0; uCut < c.m_Bytes.size(); ++uCut)
        {
            SR5LoadFixture f;
            std::vector<unsigned char> const cut(c.m_Bytes.begin(), c.m_Bytes.begin() + std::ptrdiff_t(uCut));
            ASSERT_EQ(f.Load(cut, c.m_eType), 0) << c.m_szName << " cut at " << uCut;
        }
    }
}

// Counts and references that no sound record holds.
TEST(CKR5GameManagerLoad, BadCountsAndReferencesAreRefused)
{
    auto Patched = [](std::vector<unsigned char> a_Bytes, size_t a_uOffset, uint32_t a_uValue) {
        std::memcpy(a_Bytes.data() + a_uOffset, &a_uValue, 4);
        return a_Bytes;
    };
    // Offsets in the level record: base 24 bytes, 3 refs, 3 triggers, 3 videos, 2 floats, 2 kept.
    size_t const uDemoCount = 24 + 12 + 12 + 12 + 8 + 8;
    std::vector<unsigned char> const level = R5LevelRecord().m_Bytes;
    size_t const uTextureCount = uDemoCount + 4 + 8 + 4;
    struct SCase
    {
        char const* m_szName;
        ESerializationType m_eType;
        std::vector<unsigned char> m_Bytes;
    };
    SCase const aCases[] = {
        {"demo count past the file", eSerializationLevel, Patched(level, uDemoCount, 0xFFFFFFFF)},
        {"demo count one more than written", eSerializationLevel, Patched(level, uDemoCount, 3)},
        {"19 textures", eSerializationLevel, R5LevelRecord(2, 19).m_Bytes},
        {"texture count past the file", eSerializationLevel, Patched(level, uTextureCount, 0xFFFFFFFF)},
        {"a demo video that is no video", eSerializationLevel, Patched(level, uDemoCount + 4, 6)},
        {"a handle out of range", eSerializationLevel, Patched(level, uDemoCount + 4, 99)},
        {"a new-game state that is a video", eSerializationGame, R5GameRecord(0).m_Bytes},
        {"a chapter state that is a stage", eSerializationGame, Patched(R5GameRecord().m_Bytes, 8 + 12, 5)},
        {"a level stage that is a state", eSerializationGame, Patched(R5GameRecord().m_Bytes, 8 + 12 + 36, 3)},
    };
    for (SCase const& c : aCases)
    {
        SR5LoadFixture f;
        EXPECT_EQ(f.Load(c.m_Bytes, c.m_eType), 0) << c.m_szName;
    }
    // The cap itself is read.
    SR5LoadFixture f;
    EXPECT_EQ(f.Load(R5LevelRecord(0, 18).m_Bytes, eSerializationLevel), 1);
    EXPECT_EQ(f.m_Manager.m_vDemoVideos.m_u32Count, 0u);
    EXPECT_EQ(f.m_Manager.m_vDemoVideos.m_u32Capacity, 1u);
}

}  // namespace
