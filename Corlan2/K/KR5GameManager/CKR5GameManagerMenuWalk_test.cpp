// A walk through the menus as a player makes it, one interface message a
// frame at 30 frames a second: the title menu, a look at the statistics,
// the options (next of three languages, sound one step down, vibration on), saved;
// the chapter screen's second page, third then first column, started; the level then
// starts in play. The trace (state, page and column, the text variables
// set, the names posted, the options in edition) must equal the reviewed
// golden file beside this test; the options record then written is the
// 36-byte record with the walk's values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5GameManager/KTestR5FlashUI.h"

char const* qTestSourceDir();

namespace
{
class CR5WalkStage : public CKR5GameStage
{
public:
    bool GetMatchesThisLevel() override { return m_bCurrent; }
    bool m_bCurrent = false;
};

class CR5WalkClock : public IKTime
{
public:
    CR5WalkClock()
    {
        m_i32State = eRunning;
        m_afDeltas[eReal] = m_afDeltas[ePlay] = 1.0f / 30.0f;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

char const* const s_aszR5WalkStates[] = {"Opening", "Video", "Logos", "OnBoot", "LanguageUI",
                                         "VideoSouvenir", "PostCardSouvenir", "Pause", "InGame", "Dead",
                                         "TheEnd", "TipsBonusHelp", "Idle"};

std::string R5WalkLine(r5fui::CR5FuiKit& a_rKit, char const* a_szStep)
{
    CKR5GameManager const& m = a_rKit.m_Manager;
    uint8_t const u8State = m.GetCurrentState();
    std::string s = std::string(a_szStep) + ": " + (u8State < eR5GMStateCount ? s_aszR5WalkStates[u8State] : "none");
    s += " | page " + std::to_string(m.m_uPageIndex) + " column " + std::to_string(m.m_uKeyFrameIndex);
    s += " | vars";
    for (unsigned u = 0; u < r5fui::c_uVarCount; ++u)
    {
        if (uint32_t const uValue = a_rKit.Var(u))
        {
            s += " " + std::to_string(u) + "=" + std::to_string(uValue);
        }
    }
    s += " | titles";
    for (unsigned u = 7; u <= 12; ++u)
    {
        auto const* pText = static_cast<CKFlashText const*>(a_rKit.m_Out.m_aPairs[u].m_pNode);
        s += " " + std::to_string(pText->m_i32TextId);
    }
    s += " | posted";
    for (std::string const& r : a_rKit.Posted())
    {
        s += " " + r;
    }
    char sz[96];
    std::snprintf(sz, sizeof sz, " | edit language %u sound %.2f vibration %u", m.m_oTempOptionsData.m_uLanguage,
                  double(m.m_oTempOptionsData.m_fSoundsVolume), unsigned(m.m_oTempOptionsData.m_u8Vibration));
    return s + sz + "\n";
}
}  // namespace

TEST(CKR5GameManagerMenuWalk, TitleOptionsSaveChapterPlayMatchesTheGoldenTrace)
{
    CR5WalkStage menu, play;
    r5fui::CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bLoc && k.m_bManager);
    for (char const* sz : {"BtnMainUI_StartMainUI", "BtnMainUI_StartGameUI", "BtnOptionsUI_StartPS2"})
    {
        k.AddPost(&k.m_Out, sz);
    }
    k.AddAnimation(&k.m_Out, "/grOptionsUI_SoundVol/", 11);
    k.AddAnimation(&k.m_Out, "/grOptionsUI_Vibration/", 2);
    for (unsigned u = 1; u <= 12; ++u)
    {
        k.TextPair(&k.m_Out, u);
    }
    k.Install();
    k.m_Targets.m_bRecord = false;
    k.m_Loc.m_ui16NbLanguages = 3;
    menu.m_i32Level = 0;
    play.m_i32Level = 3;
    k.m_pStructure->m_aStages.Add(&menu);
    k.m_pStructure->m_aStages.Add(&play);
    k.m_Manager.m_apLevelStages[0] = &menu;
    k.m_Manager.m_apLevelStages[4] = &play;
    for (unsigned u = 0; u < CKR5GameManager::c_uChapterCount; ++u)
    {
        k.m_Manager.m_auChapterTitleTextIds[u] = 300 + u;
    }
    k.m_Manager.m_fAttractDelay = 60.0f;  // no attract video during the walk
    k.m_pStructure->m_uEnemiesKilled = 12;
    k.m_pStructure->m_fPlayTime = 4000.0f;
    k.m_pStructure->m_uHelmets = 250;
    menu.m_bCurrent = true;

    CR5WalkClock clock;
    std::string sTrace;
    k.m_Manager.ChangeState(eR5GMOpening);
    sTrace += R5WalkLine(k, "title menu");
    struct SStep
    {
        char const* m_szStep;
        unsigned m_uSlot;
    };
    SStep const aSteps[] = {
        {"statistics", 35}, {"options", 21},      {"next language", 55}, {"sound down", 60},
        {"vibration", 66},  {"save options", 74}, {"third column", 31}, {"chapters next page", 6},
        {"first column", 29},
        {"start chapter", 10},
    };
    std::vector<uint8_t> options;
    for (SStep const& r : aSteps)
    {
        k.SendSlot(r.m_uSlot);
        k.m_Manager.Update(&clock);
        sTrace += R5WalkLine(k, r.m_szStep);
        if (r.m_uSlot == 74)
        {
            EXPECT_NE(k.m_Manager.m_u32RequestFlags & IKGameManager::c_u32RequestSaveOptions, 0u);
            CKTestMemFile file;
            ASSERT_EQ(k.m_Manager.Save(&file, eSerializationOptions), 1);
            options = file.m_Bytes;
        }
    }
    // The chapter's level is loaded: the engine starts the manager in it.
    menu.m_bCurrent = false;
    play.m_bCurrent = true;
    k.m_Manager.Start();
    k.m_Manager.Update(&clock);
    sTrace += R5WalkLine(k, "level started");

    std::string const sGolden = std::string(qTestSourceDir()) + "/CKR5GameManagerMenuWalk_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";

    // The options record: the base's language, then language 1, subtitles on,
    // output 0, sounds 0.9, speech and music 1, vibration on, no inversions,
    // no offset.
    std::vector<uint8_t> expected(36, 0);
    auto const put = [&](size_t a_uAt, void const* a_p, size_t a_uSize) { std::memcpy(&expected[a_uAt], a_p, a_uSize); };
    uint32_t const uLanguage = 1;
    float const fSounds = 0.9f, fOne = 1.0f;
    put(4, &uLanguage, 4);
    expected[8] = 1;
    put(13, &fSounds, 4);
    put(17, &fOne, 4);
    put(21, &fOne, 4);
    expected[25] = 1;
    EXPECT_EQ(options, expected);
    k.m_pStructure->m_aStages.m_u32Count = 0;
}
