// The end of the game over a play state (its HUD from the level writer's
// screens) above a stand-in main menu and root: the video names and the
// language track's fallback on the case-sensitive tree, the folder rule,
// and the whole run from the game engine's host call to the main menu, with
// the root settings object, with a root without it and with no root at all.
#include "bridge/qCZ4EndGameGs.h"

#include "Common/ConsolesEngine/qGameCreditsGs.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Theora/qTheoraVideoDecoder.h"
#include "Common/Ui/qUIWindow.h"
#include "Common/Video/qVideo.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/KTestClasses.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4FrontEndHost.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4Hud_testutil.h"
#include "bridge/qCZ4MenuStates_testutil.h"
#include "bridge/qCZ4MirrorEntityHost.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qCZ4RootSettingGo.h"
#include "bridge/qZ4Common.h"
#include "tools/qClipMaker/qClipEncoder.h"

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace
{
// A play state without the game engine: entering builds its HUD only.
class qCZ4EndGameTestPlayGs : public qCZ4PlayGs
{
    qDECLARE_CLASS(qCZ4EndGameTestPlayGs, qCZ4PlayGs, 0x7E57EA01u)

public:
    void OnEnter(qSTime const& a_rt) override
    {
        qIGameState::OnEnter(a_rt);
        GetHud().Create(static_cast<qCZ4Game&>(*GetGame()));
    }
    void OnExit(qSTime const& a_rt) override
    {
        GetHud().Destroy();
        qIGameState::OnExit(a_rt);
    }
    void OnChildPushing(qSTime const&) override {}
    void OnChildPoped(qSTime const&) override {}
    void PreUpdate(qSTime const&) override {}
    void PostUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCZ4EndGameTestPlayGs);

// The main menu as far as the end of the game sees it: a state below play.
class qCZ4EndGameTestMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4EndGameTestMenuGs, qIGameState, 0x7E57EA02u)
};
qIMPLEMENT_CLASS(qCZ4EndGameTestMenuGs);

// The root with none of its boot.
class qCZ4EndGameTestRootGs : public qCZ4RootGs
{
    qDECLARE_CLASS(qCZ4EndGameTestRootGs, qCZ4RootGs, 0x7E57EA03u)

public:
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
    void PreUpdate(qSTime const&) override {}
    void PostUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCZ4EndGameTestRootGs);

// The HUD's screens and the credits page; with a_bVideoScreens the video
// state's two screens too (picture and skip frame), so that a clip can play.
std::vector<qSWindowDescTestLevel> EndGameTestLevels(bool a_bVideoScreens)
{
    std::vector<qSWindowDescTestLevel> v = qZ4HudTest::HudLevels("");
    if (a_bVideoScreens)
        for (char const* sz : {"InGame/VideoUiDesc", "InGame/VideoFullScreenUiDesc"})
            v.push_back({sz, [](qCGameLevel& l)
                         {
                             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "VideoDesc", "VIDEO_ROOT");
                             WindowDescTestAdd<qC2dPictureDesc>(ro.m_oRootElement, "VIDEO_PIC");
                             WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "SKIP_FRAME");
                         }});
    v.push_back({"CreditsUiDesc", [](qCGameLevel& l)
                 {
                     qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "CreditsDesc", "CREDITS_ROOT");
                     qC2dElementDesc* const pMoving = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "MOVING_FRAME");
                     WindowDescTestAdd<qC2dElementDesc>(*pMoving, "LINE_FRAME");
                 }});
    return v;
}

std::string EndGameStr(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz ? a_rs.m_sz : "", a_rs.GetLength());
}

void EndGameName(IKGameObject& a_ro, char const* a_sz)
{
    std::strncpy(a_ro.m_szName, a_sz, IKGameObject::c_iMaxName);
    a_ro.m_i16NameLength = static_cast<int16_t>(std::strlen(a_sz));
}

enum EZ4EndGameRoot : unsigned int { EndGameRootWithSettings, EndGameRootWithoutSettings, EndGameNoRoot };

// The game in French, a game-engine structure of one stage with the spawn
// points Dock and Temple, the profile standing on Temple, the game's host
// installed, and root (as asked), main menu and play state on the stack.
class qCZ4EndGameTest : public qCZ4MenuStateTest
{
public:
    qCZ4EndGameTest(std::vector<std::string> const& a_rvsVideos, EZ4EndGameRoot a_eRoot, bool a_bVideoScreens = false)
        : qCZ4MenuStateTest(EndGameTestLevels(a_bVideoScreens), a_rvsVideos), m_oHost(&m_oGame)
    {
        if (qLocal::IsKindExisting(c_sZ4DefaultGameKind))
        {
            m_eSavedLanguage = qLocal::GetKindCurrentLanguage(c_sZ4DefaultGameKind);
            qLocal::ChangeKindCurrentLanguage(c_sZ4DefaultGameKind, qSLanguage::FR);
        }
        else
            qLocal::AddKind(c_sZ4DefaultGameKind, qSLanguage::FR);

        m_oManager.m_pGameStructure = &m_oStructure;
        m_oStructure.m_pGameManager = &m_oManager;
        m_oPages.SetKGameManager(&m_oManager);
        EndGameName(m_oKStage, "STG_Niv_Louxor");
        m_oKStage.m_pStructure = &m_oStructure;
        m_oKStage.m_i32Level = 1;
        m_oStructure.m_aStages.Add(&m_oKStage);
        for (char const* sz : {"SpawnPoint_01Dock", "SpawnPoint_01Temple"})
        {
            CKGameSpawnPoint& ro = m_lKSpawnPoints.emplace_back();
            EndGameName(ro, sz);
            ro.m_pStage = &m_oKStage;
            m_oKStage.m_aSpawnPoints.Add(&ro);
        }

        qCZ4Profile& roProfile = m_oGame.GrabProfile();
        roProfile.Initialize(m_oGame);
        qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
        pStage->m_sName = "Niv_Louxor";
        for (char const* sz : {"Dock", "Temple"})
        {
            qCZ4ModuleSpawnpoint* const p = qZ4NewProfileObject<qCZ4ModuleSpawnpoint>();
            p->m_sShortName = sz;
            p->m_bState = p->m_bIsUnlock = true;
            pStage->m_vpSpawnPoints.AddParam(p);
        }
        roProfile.m_vpGameStages.AddParam(pStage);
        roProfile.m_pCurrentSpawnPoint = pStage->m_vpSpawnPoints[1];

        m_oZ4Scene._SetGame(&m_oGame);
        qCZ4Bridge::SetupGameScene(m_oZ4Scene);
        m_pPreviousHost = qIZ4FrontEndHost::Get();
        qIZ4FrontEndHost::Install(&m_oHost);

        m_oSettings.m_sSpawnPointName = "Dock";
        if (a_eRoot != EndGameNoRoot)
        {
            qCZ4EndGameTestRootGs& roRoot = Push<qCZ4EndGameTestRootGs>();
            if (a_eRoot == EndGameRootWithSettings)
                roRoot.RegisterRootSettingsGo(m_oSettings);
        }
        m_pMenu = &Push<qCZ4EndGameTestMenuGs>();
        m_pPlay = &Push<qCZ4EndGameTestPlayGs>();
    }
    ~qCZ4EndGameTest() override
    {
        m_oGame.GrabStack().PopAll();
        qIZ4FrontEndHost::Install(m_pPreviousHost);
        qCZ4Bridge::UnSetupGameScene();
        m_oZ4Scene._SetGame(nullptr);
        m_oGame.GrabProfile().Terminate();
        m_oPages.SetKGameManager(nullptr);
        qLocal::ChangeKindCurrentLanguage(c_sZ4DefaultGameKind, m_eSavedLanguage);
    }
    void TestBody() override {}

    std::string CurrentSpawnPoint() const
    {
        qCZ4ModuleSpawnpoint const* const p = const_cast<qCZ4EndGameTest*>(this)->m_oGame.GrabProfile().m_pCurrentSpawnPoint;
        return p ? EndGameStr(p->m_sShortName) : "none";
    }
    std::string TopName() const
    {
        qIGameState const* const p = const_cast<qCZ4EndGameTest*>(this)->m_oGame.GrabStack().GetTop();
        if (!p)
            return "nothing";
        qIMetaClass const* const pClass = p->GetMetaClass();
        if (pClass == qCTRegisterClass<qCZ4EndGameGs>::MetaClass())
            return "end game";
        if (pClass == qCTRegisterClass<qCZ4VideoGs>::MetaClass())
            return "video";
        if (pClass == qCTRegisterClass<qCGameCreditsGs>::MetaClass())
            return "credits";
        if (pClass == qCTRegisterClass<qCZ4EndGameTestPlayGs>::MetaClass())
            return "play";
        if (pClass == qCTRegisterClass<qCZ4EndGameTestMenuGs>::MetaClass())
            return "main menu";
        return "other";
    }
    // The play state's black picture; "no play" once it has gone.
    std::string Black() const
    {
        qCZ4PlayGs* const pPlay = qCZ4PlayGs::FindTopMost(const_cast<qCZ4Game*>(&m_oGame));
        if (!pPlay)
            return "no play";
        qCUIWindow* const pBack = pPlay->GetHud().GetBackHolder().GetWindow();
        qCUIWindow const* const p = pBack ? pBack->FindChildByIdentifierRec("VIDEO_BLACK_BCKGRND_PICTURE"_qs) : nullptr;
        return p && p->IsVisible() ? "black" : "not black";
    }
    qCZ4EndGameGs* EndGame() const
    {
        return static_cast<qCZ4EndGameGs*>(
            const_cast<qCZ4EndGameTest*>(this)->m_oGame.GrabStack().FindTopMost(*qCTRegisterClass<qCZ4EndGameGs>::MetaClass()));
    }

    qSLanguage::EType m_eSavedLanguage = qSLanguage::EN;
    CKTestYellowPages m_oPages;
    CDefaultGameManager m_oManager;
    CKDefaultGameStructure m_oStructure;
    CKGameStage m_oKStage;
    std::list<CKGameSpawnPoint> m_lKSpawnPoints;
    qCZ4GameScene m_oZ4Scene;
    qCZ4FrontEndHost m_oHost;
    qIZ4FrontEndHost* m_pPreviousHost = nullptr;
    qCZ4RootSettingGo m_oSettings;
    qCZ4EndGameTestMenuGs* m_pMenu = nullptr;
    qCZ4EndGameTestPlayGs* m_pPlay = nullptr;
};

std::vector<std::string> const c_vsZ4EndGameAllTracks = {"Videos/18/W_V18.ogv", "Videos/18/W_V18_MainAudio.ogg",
                                                         "Videos/18/W_V18_FR.ogg", "Videos/18/W_V18_EN.ogg"};
} // namespace

TEST(qCZ4EndGameRules, TheVideoFolderIsTheBasesLastTwoDigitsOrItsLastCharacterThenABackslash)
{
    struct
    {
        char const* m_szBase;
        char const* m_szFolder;
    } const aRows[] = {
        {"W_V18", "18\\"}, {"W_VA8", "8\\"}, {"W_V1A", "A\\"}, {"12", "12\\"}, {"7", "7\\"},
        {"X-1", "1\\"},    {"\xFF" "9", "9\\"}, {"9\xFF", "\xFF\\"}, {"", ""},
    };
    for (auto const& r : aRows)
    {
        qCTString<char> s("old");
        qCZ4EndGameGs::BuildVideoFolder(qCTStr<char>(r.m_szBase), s);
        EXPECT_EQ(EndGameStr(s), r.m_szFolder) << r.m_szBase;
    }
}

// The names in French, looked up on a tree whose folder is "18": the language
// track of the current language when it is there, else language 0's.
TEST(qCZ4EndGame, TheEndingVideoNamesItsTracksAndFallsBackToTheFirstLanguagesTrack)
{
    struct
    {
        char const* m_szCase;
        std::vector<std::string> m_vsEntries;
        char const* m_szLanguageTrack;
        bool m_bLanguageTrackFound;
    } const aRows[] = {
        {"every track", c_vsZ4EndGameAllTracks, "18\\W_V18_FR.ogg", true},
        {"no French track",
         {"Videos/18/W_V18.ogv", "Videos/18/W_V18_MainAudio.ogg", "Videos/18/W_V18_EN.ogg"},
         "18\\W_V18_EN.ogg",
         true},
        {"no language track", {"Videos/18/W_V18.ogv", "Videos/18/W_V18_MainAudio.ogg"}, "18\\W_V18_EN.ogg", false},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szCase);
        qCZ4EndGameTest t(r.m_vsEntries, EndGameRootWithSettings);
        qCZ4EndGameGs o;
        o.m_pGame = &t.m_oGame;                     // standing alone: only its video is wanted
        o._LaunchEndGameVideo();
        qCZ4Video const& ro = o.GetVideo();
        EXPECT_EQ(EndGameStr(ro.m_rVideo.m_sArchiveId), "Videos");
        EXPECT_EQ(EndGameStr(ro.m_rVideo.m_sStreamId), "18\\W_V18.ogv");
        EXPECT_EQ(EndGameStr(ro.m_rMainTrack.m_sArchiveId), "Videos");
        EXPECT_EQ(EndGameStr(ro.m_rMainTrack.m_sStreamId), "18\\W_V18_MainAudio.ogg");
        EXPECT_EQ(EndGameStr(ro.m_rSecondTrack.m_sArchiveId), "Videos");
        EXPECT_EQ(EndGameStr(ro.m_rSecondTrack.m_sStreamId), r.m_szLanguageTrack);
        // Found through the backslash although the tree has a slash.
        ASSERT_NE(ro.GetMainTrack(), nullptr);
        EXPECT_FALSE(ro.GetMainTrack()->m_bDefaultLoaded);
        ASSERT_NE(ro.GetSecondTrack(), nullptr);
        EXPECT_EQ(!ro.GetSecondTrack()->m_bDefaultLoaded, r.m_bLanguageTrackFound);
        // The video state it asked for waits as its child.
        ASSERT_NE(o.m_pPendingChild, nullptr);
        EXPECT_EQ(o.m_pPendingChild->GetMetaClass(), qCTRegisterClass<qCZ4VideoGs>::MetaClass());
        o.m_pPendingChild->GetMetaClass()->DestroyObject(o.m_pPendingChild);
        o.m_pPendingChild = nullptr;
    }
}

// From the host call to the main menu: one step per focused frame once the
// step before has gone, the screen black at the end of every frame while
// play stands, the spawn point put back only with the root settings object,
// the credits on the video layer left by the back key.
TEST(qCZ4EndGame, TheHostCallRunsVideoSpawnPointCreditsAndReturnsToTheMainMenu)
{
    struct
    {
        char const* m_szCase;
        EZ4EndGameRoot m_eRoot;
        char const* m_szSpawnPoint;
    } const aRows[] = {
        {"root settings", EndGameRootWithSettings, "Dock"},
        {"root without its settings", EndGameRootWithoutSettings, "Temple"},
        {"no root", EndGameNoRoot, "Temple"},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szCase);
        qCZ4EndGameTest t(c_vsZ4EndGameAllTracks, r.m_eRoot);
        t.Frame();
        qCZ4MirrorEntityHost::Grab().LaunchEndGameGs();
        ASSERT_NE(t.m_pPlay->m_pPendingChild, nullptr);
        EXPECT_EQ(t.m_pPlay->m_pPendingChild->GetMetaClass(), qCTRegisterClass<qCZ4EndGameGs>::MetaClass());

        std::vector<std::string> vTrace;
        std::vector<std::string> vNotBlack;
        std::string sCreditsLayer = "never seen";
        bool bBackStruck = false;
        for (unsigned int u = 0; u < 400 && t.TopName() != "main menu"; ++u)
        {
            bool const bStrike = t.TopName() == "credits" && !bBackStruck;
            if (bStrike)
            {
                auto* const pCredits = static_cast<qCGameCreditsGs*>(t.m_oGame.GrabStack().GetTop());
                qCUIWindow* const pLayer = t.m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Video));
                qCUIWindow const* const pPage = pCredits->GetPage();
                sCreditsLayer = !pPage ? "no page" : pPage->m_pParent == pLayer ? "video layer" : "another layer";
                qCUIWindow const* const pLines = pPage ? pPage->FindChildByIdentifierRec("LINE_FRAME"_qs) : nullptr;
                EXPECT_TRUE(pLines && !pLines->GetFirstChild()) << "a line frame without a line";
            }
            t.Frame(bStrike ? std::vector<uint32_t>{qSInputKey::KEY_Esc} : std::vector<uint32_t>{});
            bBackStruck = bBackStruck || bStrike;
            std::string sStep = t.TopName() + " " + t.CurrentSpawnPoint();
            if (qCZ4EndGameGs const* const pEnd = t.EndGame())
                sStep += std::string(pEnd->IsVideoShown() ? " +video" : "") + (pEnd->IsSpawnPointSet() ? " +spawn" : "") +
                         (pEnd->AreCreditsShown() ? " +credits" : "");
            if (vTrace.empty() || vTrace.back() != sStep)
                vTrace.push_back(sStep);
            std::string const sBlack = t.Black();
            if (t.EndGame() && sBlack != "black")
                vNotBlack.push_back(sStep + ": " + sBlack);
        }
        std::string const s = r.m_szSpawnPoint;
        // The video cannot play here: it leaves while being pushed, and the
        // spawn-point step follows in that frame's focused update.
        EXPECT_EQ(vTrace, (std::vector<std::string>{"end game Temple", "end game " + s + " +video +spawn",
                                                     "credits " + s + " +video +spawn +credits",
                                                     "end game " + s + " +video +spawn +credits", "main menu " + s}));
        EXPECT_EQ(vNotBlack, std::vector<std::string>{});
        EXPECT_EQ(sCreditsLayer, "video layer");
        EXPECT_TRUE(t.m_pMenu->HasFocus(false));
        EXPECT_EQ(t.m_oGame.GrabStack().FindTopMost(*qCTRegisterClass<qCZ4EndGameTestPlayGs>::MetaClass()), nullptr);
    }
}

// Without a play state the host call pushes nothing.
TEST(qCZ4EndGame, TheHostCallWithoutAPlayStateDoesNothing)
{
    qCZ4EndGameTest t(c_vsZ4EndGameAllTracks, EndGameRootWithSettings);
    t.m_oGame.GrabStack().Pop();
    ASSERT_EQ(t.TopName(), "main menu");
    qCZ4MirrorEntityHost::Grab().LaunchEndGameGs();
    EXPECT_EQ(t.m_pMenu->m_pPendingChild, nullptr);
    t.Frame();
    EXPECT_EQ(t.TopName(), "main menu");
}

namespace
{
// The ending clip made playable: a real 2 s clip (50 pictures at 25 a
// second) in place of the one-byte entry, the clip decoder alone registered,
// and the video library reading the tree as it is (no cooked data).
class qCZ4EndGamePlayableClip
{
public:
    explicit qCZ4EndGamePlayableClip(qCZ4EndGameTest& a_ro)
        : m_vpDecoders(g_vpVideoDecoderNew), m_vsExt(g_vsVideoDecoderExt), m_viPrio(g_vsVideoDecoderPrio),
          m_oRequest(g_oCVideoLibrary.m_oDefaultRequest)
    {
        qIVideoDecoder::_qInitTermVideoDecoders(false);
        qIVideoDecoder::RegisterImplementation(&_qNewTheoraVideoDecoder, ".ogv"_qs, 0);
        g_oCVideoLibrary.m_oDefaultRequest = qCRscRequest(9);
        m_bWritten = qClipWrite(a_ro.m_oArchive.m_oTree / "Videos/18/W_V18.ogv", qSClipOptions());
    }
    ~qCZ4EndGamePlayableClip()
    {
        g_oCVideoLibrary.m_oDefaultRequest = m_oRequest;
        g_vpVideoDecoderNew = m_vpDecoders;
        g_vsVideoDecoderExt = m_vsExt;
        g_vsVideoDecoderPrio = m_viPrio;
    }
    bool m_bWritten = false;

private:
    qCTVector<qIVideoDecoder::tFactory> m_vpDecoders;
    qCTVector<qCTString<char>> m_vsExt;
    qCTVector<int> m_viPrio;
    qCRscRequest m_oRequest;
};
} // namespace

// The clip really plays: left alone it stays on the stack for its 2 s; with
// the skip prompt shown (validate held) the skip key ends it, and the next
// steps follow at once: spawn point, then credits, long before the clip's end.
TEST(qCZ4EndGame, TheSkipKeyDuringThePlayingClipContinuesToTheNextStep)
{
    struct
    {
        char const* m_szCase;
        bool m_bSkip;
    } const aRows[] = {{"left to play", false}, {"skipped", true}};
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szCase);
        qCZ4EndGameTest t(c_vsZ4EndGameAllTracks, EndGameRootWithSettings, true);
        qCZ4EndGamePlayableClip const oClip(t);
        ASSERT_TRUE(oClip.m_bWritten);
        t.Frame();
        qCZ4MirrorEntityHost::Grab().LaunchEndGameGs();
        float const fDt = 0.0625f;
        float fTime = 0.0f;
        for (unsigned int u = 0; u < 3 && t.TopName() != "video"; ++u, fTime += fDt)
            t.Frame({}, fDt);
        ASSERT_EQ(t.TopName(), "video");
        float const fVideoAt = fTime;
        // A quarter of a second into the clip: still playing, nothing further.
        for (unsigned int u = 0; u < 4; ++u, fTime += fDt)
            t.Frame({}, fDt);
        ASSERT_EQ(t.TopName(), "video") << "the clip stopped by itself";
        EXPECT_EQ(t.CurrentSpawnPoint(), "Temple");
        if (r.m_bSkip)
        {
            t.Frame({qSInputKey::KEY_Space}, fDt);          // validate held: the prompt
            t.Frame({}, fDt);
            t.Frame({qSInputKey::KEY_Esc}, fDt);            // skip
            t.Frame({}, fDt);
            fTime += 4 * fDt;
        }
        while (t.TopName() == "video" && fTime < 5.0f)
        {
            t.Frame({}, fDt);
            fTime += fDt;
        }
        float const fVideoFor = fTime - fVideoAt;
        if (r.m_bSkip)
            EXPECT_LT(fVideoFor, 0.75f) << "the skip did not end the clip";
        else
            EXPECT_GE(fVideoFor, 1.9f) << "left alone the clip plays its 2 s";
        // The steps after the clip: the spawn point at once, then the credits.
        for (unsigned int u = 0; u < 3 && t.TopName() != "credits"; ++u)
            t.Frame({}, fDt);
        EXPECT_EQ(t.TopName(), "credits");
        EXPECT_EQ(t.CurrentSpawnPoint(), "Dock");
        ASSERT_NE(t.EndGame(), nullptr);
        EXPECT_TRUE(t.EndGame()->IsVideoShown());
        EXPECT_TRUE(t.EndGame()->IsSpawnPointSet());
    }
}
