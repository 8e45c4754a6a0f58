// The message-box HUD over a screen written by the level writer, in the game
// UI desktop of a qCZ4Game, on the scene's clock driven by fixed frames: box
// kinds, the subtitle's clearing rule, the nested allow, the interaction
// text's first variable, the helmet notice's life, the boxes hidden at once,
// and a screen missing each of its elements in turn.
#include "bridge/qCZ4MessageBoxHud.h"

#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Engine/qGameInputDef.h"
#include "Common/Engine/qGameState.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Render/qTexture.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/KTestClasses.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"
#include "bridge/qZ4GameInputDef.h"

#include <string>
#include <vector>

namespace
{
// Exercises the HUD through its public calls and checks the windows, titles and logged quads they
// lead to. The fixtures build a small screen level, a desktop with the UI layers and a scene whose
// clock moves by fixed frames, so times are exact enough to test both sides of a limit. These
// names serve as parameters for the test that leaves one element out per run. The icon tests call
// the modifier directly and then the post drawer from inside a real draw. The last group puts the
// HUD in a game state, to check that its life follows the state's.
char const* const c_aszZ4MsgBoxElements[] = {"MSG_SUBTITLE", "MSG_SUBTITLE_TEXT", "MSG_TOBB",  "MSG_TOBB_TEXT",
                                             "MSG_INTERACT", "MSG_INTERACT_TEXT", "SKIP_INFO", "HIT_CONTROL",
                                             "MSG_CASQUE",   "MSG_CASQUE_TEXT"};

// The screen: each box a hidden window holding its label, the skip prompt
// and the input display beside them; a_sWithout names one element left out.
qSWindowDescTestLevel MsgBoxLevel(std::string const& a_sWithout)
{
    // The name is captured by value because the lambda is kept in the returned level description
    // and runs after this function has ended.
    return {"InGame/MessageBoxHudUiDesc", [a_sWithout](qCGameLevel& l)
            {
                qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MessageBoxHudDesc", "MSG_ROOT");
                // The left-out element is still created, under another identifier, so the tree
                // keeps its shape and a label inside a renamed box can still be found.
                auto const Named = [&a_sWithout](char const* sz) { return a_sWithout == sz ? "LEFT_OUT" : sz; };
                char const* const aszBoxes[][2] = {{"MSG_SUBTITLE", "MSG_SUBTITLE_TEXT"},
                                                   {"MSG_TOBB", "MSG_TOBB_TEXT"},
                                                   {"MSG_INTERACT", "MSG_INTERACT_TEXT"},
                                                   {"MSG_CASQUE", "MSG_CASQUE_TEXT"}};
                for (auto const& asz : aszBoxes)
                {
                    qC2dElementDesc* const pBox = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, Named(asz[0]));
                    // Starts hidden, so a box that becomes visible was shown by the HUD.
                    pBox->m_bVisible = false;
                    // A text that Create has to remove; an empty one here would hide a missing
                    // clear.
                    WindowDescTestAdd<qC2dLabelDesc>(*pBox, Named(asz[1]))->m_sText = "from the level"_qs;
                }
                // Not set hidden here, unlike the boxes, so it is Create that has to hide it.
                WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, Named("SKIP_INFO"));
                WindowDescTestAdd<qCUIGameInputDisplayDesc>(ro.m_oRootElement, Named("HIT_CONTROL"));
            }};
}

// Common ground of the HUD tests: scene, desktop and game are ready after construction, but the
// HUD is not created, so a derived test can also check a failing Create.
class qCZ4MsgBoxTestBase : public qCWindowDescTest
{
public:
    explicit qCZ4MsgBoxTestBase(std::vector<qSWindowDescTestLevel> const& a_rvLevels) : qCWindowDescTest(a_rvLevels)
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        // All UI layers are added, in index order, because Create looks up the message-box layer
        // by its identifier.
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        // The game borrows the fixture's scene; the destructor takes it back.
        m_oGame.m_pGameScene = &m_oScene;
    }
    ~qCZ4MsgBoxTestBase() override
    {
        // Destroyed here while the desktop and the scene still exist. A test may have called
        // Destroy already, so it has to stand being called twice.
        m_oHud.Destroy();
        m_oGame.m_pGameScene = nullptr;
    }
    // Scene frames of a_fDt and the UI's (fades) together, then the HUD's update.
    void Step(unsigned int a_uCount, float a_fDt)
    {
        // The order within a frame matters: the scene's clock moves first, then the fades run, and
        // the HUD's update last compares against the new time.
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qSTime t;
            t.m_fDelta = a_fDt;
            m_oScene.GameUpdate(t);
            Run(qSUiFrame(a_fDt));
            m_oHud.Update(m_oScene.GetTime());
        }
    }
    // Searches the window tree instead of the HUD's own pointers, so it checks those pointers
    // independently. Gives null when the screen is not built or the element is left out.
    qCUIWindow* Element(char const* a_sz) const
    {
        return m_oHud.GetHolder().GetWindow() ? m_oHud.GetHolder().GetWindow()->FindChildByIdentifierRec(qCTStr<char>(a_sz))
                                              : nullptr;
    }
    std::string Title(char const* a_sz) const
    {
        qCUIWindow const* const p = Element(a_sz);
        // "(none)" sets a missing element apart from a label with an empty title.
        return p ? std::string(p->m_sTitle.m_sz) : std::string("(none)");
    }
    // Also false for a missing element, which lets the missing-element test use one comparison for
    // both.
    bool Visible(char const* a_sz) const
    {
        qCUIWindow const* const p = Element(a_sz);
        return p && p->IsVisible();
    }

    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    qCZ4MessageBoxHud m_oHud;
    // Answers the front-end calls the HUD makes: which message-box HUD is in play, and the
    // variable ids.
    qCZ4RecordingFrontEndHost m_oHost;
};

// The fixture for a complete screen, with no element left out and the HUD already created.
class Z4MessageBoxHud : public qCZ4MsgBoxTestBase
{
public:
    Z4MessageBoxHud() : qCZ4MsgBoxTestBase({MsgBoxLevel("")}) {}
    // Creation is checked here and not in the constructor, because a fatal assertion can stop a
    // test from SetUp but cannot be used in a constructor.
    void SetUp() override
    {
        ASSERT_TRUE(m_oHud.Create(m_oGame));
        // The post drawer finds its button style through this pointer, not through the HUD that
        // owns it.
        m_oHost.m_pPlayMessageBoxHud = &m_oHud;
    }
};
} // namespace

// The names are written out again instead of read from the table, so an accidental edit or
// reordering of the table fails here.
TEST(Z4MsgBoxType, TheEightTextBoxNamesGiveTheirKindsAnyOtherNone)
{
    char const* const asz[] = {"CText2d",
                               "Boite de texte 2D_001",
                               "boite_de_texte_cinematique",
                               "CText2d_001",
                               "Boite tobb Kelvash",
                               "InGame UI - Casque diamant",
                               "Texte 2D_/grInGameUI_ContextualAction/texte01/",
                               "texte_corlan et grummet"};
    // Compared with the position, which pins the number of each kind as well as its name.
    for (unsigned int u = 0; u < 8; ++u)
        EXPECT_EQ(qEZ4MsgBoxType::GetBoxTypeWithString(qCTStr<char>(asz[u])), u) << asz[u];
    // Near misses: another case, a trailing space, nothing at all, a name cut short and one a
    // character too long.
    for (char const* sz : {"ctext2d", "CText2d ", "", "CText2d_00", "texte_corlan et grummet_"})
        EXPECT_EQ(qEZ4MsgBoxType::GetBoxTypeWithString(qCTStr<char>(sz)), qEZ4MsgBoxType::None) << sz;
}

// Checks everything Create sets up after the lookups, then that Destroy takes it back.
TEST_F(Z4MessageBoxHud, BuildsOnTheMessageBoxLayerWithEmptyTextsFadesAndTheIconDrawers)
{
    qCUIWindow* const pRoot = m_oHud.GetHolder().GetWindow();
    ASSERT_NE(pRoot, nullptr);
    // The screen's root has to hang under the message-box layer, since the layers decide where it
    // is drawn.
    EXPECT_EQ(pRoot->m_pParent, m_pGameDesktop->GetGameUiLayer(c_asZ4GameUiLayerIds[qSZ4GameUiLayer::MessageBox]));
    EXPECT_FALSE(Visible("SKIP_INFO"));
    for (char const* sz : {"MSG_SUBTITLE_TEXT", "MSG_TOBB_TEXT", "MSG_INTERACT_TEXT", "MSG_CASQUE_TEXT"})
        EXPECT_EQ(Title(sz), "") << sz;
    for (char const* sz : {"MSG_SUBTITLE", "MSG_TOBB", "MSG_INTERACT", "MSG_CASQUE"})
        EXPECT_EQ(Element(sz)->m_fFadeDuration, 0.2f) << sz;
    for (char const* sz : {"MSG_SUBTITLE_TEXT", "MSG_TOBB_TEXT", "MSG_INTERACT_TEXT"})
    {
        qCUILabel* const p = static_cast<qCUILabel*>(Element(sz));
        // All three labels point at the same two objects, which live in the HUD.
        EXPECT_EQ(p->m_pTextModifier, &m_oHud.m_oTextModifier) << sz;
        EXPECT_EQ(p->m_pTextPostDrawer, &m_oHud.m_oTextPostDrawer) << sz;
    }
    // The helmet notice's label stays without a modifier, so marker characters in it are drawn as
    // ordinary glyphs.
    EXPECT_EQ(static_cast<qCUILabel*>(Element("MSG_CASQUE_TEXT"))->m_pTextModifier, nullptr);
    EXPECT_EQ(m_oHud.GetHitControl(), Element("HIT_CONTROL"));
    EXPECT_EQ(m_oHud.GetSubtitleShowTime(), -1.0f);
    m_oHud.Destroy();
    EXPECT_FALSE(m_oHud.IsCreated());
    // The level's use count is back at zero, so the HUD holds on to nothing of it.
    EXPECT_EQ(Uses("InGame/MessageBoxHudUiDesc"), 0u);
    // The pointer has to be cleared with the windows, because the post drawer asks for it on later
    // draws.
    EXPECT_EQ(m_oHud.GetHitControl(), nullptr);
}

// Kinds 0-2 drive the subtitle (and the skip prompt), 3-4 the dialogue, 6 the
// interaction; 5 and 7 answer true and change nothing; 8 and above false.
TEST_F(Z4MessageBoxHud, EachKindDrivesItsBox)
{
    struct qSCase
    {
        // Passed as a plain number, so values past the enumeration can be tested too.
        unsigned int m_uType;
        char const* m_szBox;                               // null: no box
        char const* m_szLabel;
        // The same answer is expected from show, change and hide.
        bool m_bAnswer;
    };
    qSCase const aCases[] = {{0, "MSG_SUBTITLE", "MSG_SUBTITLE_TEXT", true},
                             {1, "MSG_SUBTITLE", "MSG_SUBTITLE_TEXT", true},
                             {2, "MSG_SUBTITLE", "MSG_SUBTITLE_TEXT", true},
                             {3, "MSG_TOBB", "MSG_TOBB_TEXT", true},
                             {4, "MSG_TOBB", "MSG_TOBB_TEXT", true},
                             {5, nullptr, nullptr, true},
                             {6, "MSG_INTERACT", "MSG_INTERACT_TEXT", true},
                             {7, nullptr, nullptr, true},
                             {8, nullptr, nullptr, false},
                             {0xFFFFFFFFu, nullptr, nullptr, false}};
    char const* const aszAll[] = {"MSG_SUBTITLE", "MSG_TOBB", "MSG_INTERACT", "MSG_CASQUE", "SKIP_INFO"};
    char const* const aszLabels[] = {"MSG_SUBTITLE_TEXT", "MSG_TOBB_TEXT", "MSG_INTERACT_TEXT", "MSG_CASQUE_TEXT"};
    for (qSCase const& c : aCases)
    {
        // Each kind starts with all boxes down, so a visible one belongs to the kind under test.
        m_oHud.HideAll();
        EXPECT_EQ(m_oHud.ShowMsg(c.m_uType), c.m_bAnswer) << c.m_uType;
        for (char const* sz : aszAll)
        {
            // For a kind without a box the first part is false for all names, and the prompt is
            // expected with kinds 0 to 2 alone.
            bool const bExpected = (c.m_szBox && std::string(sz) == c.m_szBox) ||
                                   (std::string(sz) == "SKIP_INFO" && c.m_uType <= 2);
            EXPECT_EQ(Visible(sz), bExpected) << c.m_uType << " " << sz;
        }
        // The private character at the end checks that the text passes through the icon
        // replacement: it comes out as "{".
        EXPECT_EQ(m_oHud.ChangeMsg(c.m_uType, "Said \xEE\x80\x80"_qs, 7), c.m_bAnswer) << c.m_uType;
        // The other labels must still be empty, which shows that a text does not reach a second
        // box.
        for (char const* sz : aszLabels)
            EXPECT_EQ(Title(sz), c.m_szLabel && std::string(sz) == c.m_szLabel ? "Said {" : "") << c.m_uType << sz;
        EXPECT_EQ(m_oHud.HideMsg(c.m_uType), c.m_bAnswer) << c.m_uType;
        for (char const* sz : aszAll)
            EXPECT_FALSE(Visible(sz)) << c.m_uType << " " << sz;
        // Hiding leaves titles in place, so they are emptied by hand or the next kind would find
        // the text of this one.
        for (char const* sz : aszLabels)
            static_cast<qCUILabel*>(Element(sz))->SetTitle(""_qs);
        // The kept template goes too, so kind 7 begins without the text of kind 6.
        m_oHud.m_sInteractTemplate.Clear();
    }
}

// Cleared 0.3 s after it showed, the subtitle goes; cleared 2 s after, its
// empty box stays.
TEST_F(Z4MessageBoxHud, ClearingASubtitleSoonHidesItLaterKeepsTheEmptyBox)
{
    struct qSCase
    {
        // 3 frames make 0.3 s, inside the 0.5 s limit, and 20 make 2 s, well past it.
        unsigned int m_uFrames;                            // of 0.1 s
        bool m_bVisible;
    };
    for (qSCase const c : {qSCase{3, false}, qSCase{20, true}})
    {
        // Moves the clock off its previous value, so the show time compared below belongs to this
        // round.
        Step(1, 0.1f);
        m_oHud.ShowMsg(qEZ4MsgBoxType::Subtitle);
        m_oHud.ChangeMsg(qEZ4MsgBoxType::Subtitle, "Hello"_qs, 1);
        // The stamp is taken from the scene's clock at the show, and setting the text afterwards
        // does not move it.
        EXPECT_EQ(m_oHud.GetSubtitleShowTime(), m_oScene.GetTime().m_fTime);
        Step(c.m_uFrames, 0.1f);
        m_oHud.ChangeMsg(qEZ4MsgBoxType::Subtitle, ""_qs, 2);
        EXPECT_EQ(Visible("MSG_SUBTITLE"), c.m_bVisible) << c.m_uFrames;
        // In the quick case the old words stay in the label, because the box hides with its text;
        // in the late case the label is emptied.
        EXPECT_EQ(Title("MSG_SUBTITLE_TEXT"), c.m_bVisible ? "" : "Hello") << c.m_uFrames;
        m_oHud.HideSubtitle();
        EXPECT_EQ(m_oHud.GetSubtitleShowTime(), -1.0f);
    }
    // Cleared while hidden: stays hidden.
    m_oHud.ChangeSubtitle(""_qs, 3);
    // The hidden branch must not bring the box up, although the text did change.
    EXPECT_FALSE(Visible("MSG_SUBTITLE"));
}

TEST_F(Z4MessageBoxHud, DisallowsNestAndGateTheSubtitleOnly)
{
    // Two disallows and a single allow leave one pending, so a plain on/off flag would fail the
    // checks that follow.
    m_oHud.AllowToShow(false);
    m_oHud.AllowToShow(false);
    m_oHud.AllowToShow(true);
    m_oHud.ShowMsg(qEZ4MsgBoxType::Subtitle);
    EXPECT_FALSE(Visible("MSG_SUBTITLE"));
    EXPECT_FALSE(Visible("SKIP_INFO"));
    // A refused show must not stamp a time, or a subtitle that is not there would look recent.
    EXPECT_EQ(m_oHud.GetSubtitleShowTime(), -1.0f);
    // The other boxes are not gated.
    m_oHud.ShowMsg(qEZ4MsgBoxType::Dialogue);
    m_oHud.ShowMsg(qEZ4MsgBoxType::Interaction);
    m_oHud.ShowSkip();
    m_oHud.ShowCasque();
    for (char const* sz : {"MSG_TOBB", "MSG_INTERACT", "SKIP_INFO", "MSG_CASQUE"})
        EXPECT_TRUE(Visible(sz)) << sz;
    // The prompt was just shown on its own, so it is hidden again; otherwise its visibility below
    // would not prove that the subtitle brought it up.
    m_oHud.HideSkip();
    m_oHud.AllowToShow(true);
    EXPECT_TRUE(m_oHud.IsAllowedToShow());
    m_oHud.ShowMsg(qEZ4MsgBoxType::Subtitle);
    EXPECT_TRUE(Visible("MSG_SUBTITLE"));
    EXPECT_TRUE(Visible("SKIP_INFO"));
    // A further allow with none pending keeps it allowed; one disallow blocks again.
    m_oHud.AllowToShow(true);
    // Would fail if the surplus allow had been counted in advance or had made the unsigned count
    // wrap.
    m_oHud.AllowToShow(false);
    EXPECT_FALSE(m_oHud.IsAllowedToShow());
    m_oHud.AllowToShow(true);
    EXPECT_TRUE(m_oHud.IsAllowedToShow());
}

// Only the first placeholder is resolved, every occurrence of it, from the
// game manager's variable; the text's icons follow.
TEST_F(Z4MessageBoxHud, TheInteractionTextResolvesItsFirstVariable)
{
    // Gives the HUD a place to find the localisation manager set below.
    CKTestYellowPages oPages;
    CLocManager* const pLoc = new CLocManager();
    SLocVar aVars[18] = {};
    // Values of 100 plus the id, so the number on screen tells which id was read.
    for (unsigned int u = 0; u < 18; ++u)
        aVars[u].m_u32Value = 100 + u;
    // The manager is pointed at a local array, which is why it is detached again before the end of
    // the test.
    pLoc->m_vVars = aVars;
    pLoc->m_ui32NbVars = 18;
    oPages.SetLocManager(pLoc);
    // The host maps the names to the manager's ids: reversed, so a wrong id shows.
    for (unsigned int u = 0; u < 18; ++u)
        m_oHost.m_au32LocVarIds[u] = 17 - u;
    struct qSCase
    {
        char const* m_szTemplate;
        char const* m_szShown;
    };
    // The first case leaves the second variable unresolved, and the fourth shows that an unknown
    // first name also stops the search. A lone '%', an empty name and a plain text pass through as
    // they are.
    qSCase const aCases[] = {
        {"Cost %R5_COUT_CARTE_POSTALE% of %R5_NB_CASQUES%", "Cost 103 of %R5_NB_CASQUES%"},
        {"%R5_NB_CASQUES% and %R5_NB_CASQUES%\xEE\x80\x82", "117 and 117}"},
        {"%R5_CENTRAGE_Y%", "100"},
        {"%UNKNOWN% %R5_NB_CASQUES%", "%UNKNOWN% %R5_NB_CASQUES%"},
        {"100 %", "100 %"},
        {"%%", "%%"},
        {"plain", "plain"},
    };
    for (qSCase const& c : aCases)
    {
        m_oHud.ChangeMsg(qEZ4MsgBoxType::Interaction, qCTStr<char>(c.m_szTemplate), 0);
        EXPECT_EQ(Title("MSG_INTERACT_TEXT"), c.m_szShown) << c.m_szTemplate;
    }
    // A variable change re-resolves the kept template; an empty one changes nothing.
    aVars[3].m_u32Value = 42;
    m_oHud.ChangeInteract("Cost %R5_COUT_CARTE_POSTALE%"_qs, 0);
    EXPECT_EQ(Title("MSG_INTERACT_TEXT"), "Cost 42");
    aVars[3].m_u32Value = 43;
    // No new text is given, so the 43 can only come from resolving the stored template again.
    m_oHud.RecomputeLocVarsAndLabel();
    EXPECT_EQ(Title("MSG_INTERACT_TEXT"), "Cost 43");
    m_oHud.ChangeInteract(""_qs, 0);
    // The label keeps its last text, because an empty template ends the recomputation before the
    // title is set.
    EXPECT_EQ(Title("MSG_INTERACT_TEXT"), "Cost 43");
    pLoc->m_vVars = nullptr;
    pLoc->m_ui32NbVars = 0;
    // Taken out of the pages before it is deleted, so no later lookup meets a dead manager.
    oPages.SetLocManager(nullptr);
    delete pLoc;
}

// The notice goes m_fDiamondHelmetmessageDuration seconds of scene time after
// it came (4 without a registered settings object); a paused scene keeps it.
TEST_F(Z4MessageBoxHud, TheHelmetNoticeLastsItsDurationOfSceneTime)
{
    // Set before the loop, as neither showing nor hiding the notice touches its text.
    m_oHud.ChangeCasque("Diamond helmet \xEE\x80\x82"_qs);
    EXPECT_EQ(Title("MSG_CASQUE_TEXT"), "Diamond helmet \xEE\x80\x82") << "shown unchanged";
    qCZ4BridgeSettingsGo oSettings;
    oSettings.m_fDiamondHelmetmessageDuration = 2.5f;
    // The first pass runs without settings and uses the default, the second with 2.5 s, so both
    // sources of the duration are covered.
    for (bool const bRegistered : {false, true})
    {
        if (bRegistered)
            qCZ4Bridge::RegisterBridgeSettingsGo(oSettings);
        // 40 frames are 4 s and 25 are 2.5 s.
        unsigned int const uFrames = bRegistered ? 25 : 40;   // of 0.1 s: the duration
        Step(1, 0.5f);
        m_oHud.ShowCasque();
        // One frame short of the duration: 3.9 s or 2.4 s, so the notice has to be up still.
        Step(uFrames - 1, 0.1f);
        EXPECT_TRUE(Visible("MSG_CASQUE")) << bRegistered;
        m_oScene.GamePause(true);
        // 3 s of frames pass while the scene's clock stands, enough to end the notice if it
        // counted frame time instead.
        Step(30, 0.1f);
        EXPECT_TRUE(Visible("MSG_CASQUE")) << "paused " << bRegistered;
        m_oScene.GamePause(false);
        // Two frames, because at exactly the duration the strict comparison, or rounding in the
        // summed time, may keep it one frame longer.
        Step(2, 0.1f);
        EXPECT_FALSE(Visible("MSG_CASQUE")) << bRegistered;
        // 0.3 s is more than the 0.2 s fade, so the alpha has come down to zero by then.
        Step(3, 0.1f);
        EXPECT_EQ(Element("MSG_CASQUE")->m_fAlpha, 0.0f) << "faded out " << bRegistered;
    }
    // The settings object is local, so it has to be unregistered before it goes out of scope.
    qCZ4Bridge::UnregisterBridgeSettingsGo(oSettings);
}

TEST_F(Z4MessageBoxHud, HideAllHidesTheFiveWindowsAtOnce)
{
    m_oHud.ShowMsg(qEZ4MsgBoxType::Subtitle);
    m_oHud.ShowMsg(qEZ4MsgBoxType::Dialogue);
    m_oHud.ShowMsg(qEZ4MsgBoxType::Interaction);
    m_oHud.ShowCasque();
    // Half a second lets the 0.2 s fades finish, so the windows stand at full strength before they
    // are hidden.
    Step(5, 0.1f);
    m_oHud.HideAll();
    for (char const* sz : {"MSG_SUBTITLE", "MSG_TOBB", "MSG_INTERACT", "SKIP_INFO", "MSG_CASQUE"})
    {
        EXPECT_FALSE(Visible(sz)) << sz;
        // Read with no frame in between: a fading hide would still have some alpha left here.
        EXPECT_EQ(Element(sz)->m_fAlpha, 0.0f) << sz;
    }
    EXPECT_EQ(m_oHud.GetSubtitleShowTime(), -1.0f);
}

// A screen without one of its elements: every operation runs, the features
// of the others keep working.
class Z4MessageBoxHudMissing : public qCZ4MsgBoxTestBase, public ::testing::WithParamInterface<char const*>
{
public:
    // The parameter is the identifier to leave out; GetParam can already be used while the fixture
    // is constructed.
    Z4MessageBoxHudMissing() : qCZ4MsgBoxTestBase({MsgBoxLevel(GetParam())}) {}
};

// Goes through the whole public surface with one element gone, then compares each remaining
// feature with what it shows on a complete screen.
TEST_P(Z4MessageBoxHudMissing, TurnsOffOnlyItsOwnFeature)
{
    std::string const sMissing = GetParam();
    ASSERT_TRUE(m_oHud.Create(m_oGame));
    m_oHost.m_pPlayMessageBoxHud = &m_oHud;
    // The loop includes None, so a kind past the table is tried as well.
    for (unsigned int u = 0; u <= qEZ4MsgBoxType::None; ++u)
    {
        m_oHud.ShowMsg(u);
        m_oHud.ChangeMsg(u, "a \xEE\x80\x80 %R5_NB_CASQUES%"_qs, 0);
    }
    m_oHud.ShowSkip();
    m_oHud.ChangeHitControl("Hero Punch"_qs);
    m_oHud.ShowCasque();
    m_oHud.ChangeCasque("helmet"_qs);
    Step(2, 0.1f);
    // Drawn with icon characters in the texts, so the modifier and post drawer also run, including
    // the case without a hit control.
    Draw();
    // A missing label does not keep its box from showing: visibility depends on the box's own
    // window.
    for (char const* sz : {"MSG_SUBTITLE", "MSG_TOBB", "MSG_INTERACT", "SKIP_INFO", "MSG_CASQUE"})
        EXPECT_EQ(Visible(sz), sMissing != sz) << sz;
    struct
    {
        // Identifies the label, and is also compared with the parameter to decide whether a title
        // can be expected.
        char const* m_szLabel;
        char const* m_szText;
    } const aTexts[] = {{"MSG_SUBTITLE_TEXT", "a { %R5_NB_CASQUES%"},
                        {"MSG_TOBB_TEXT", "a { %R5_NB_CASQUES%"},
                        {"MSG_INTERACT_TEXT", "a { 0"},
                        {"MSG_CASQUE_TEXT", "helmet"}};
    for (auto const& r : aTexts)
        EXPECT_EQ(Title(r.m_szLabel), sMissing == r.m_szLabel ? "(none)" : r.m_szText) << r.m_szLabel;
    EXPECT_EQ(m_oHud.GetHitControl() != nullptr, sMissing != "HIT_CONTROL");
    if (m_oHud.GetHitControl())
    {
        // The input identifier reaches the display without change.
        EXPECT_EQ(std::string(m_oHud.GetHitControl()->m_sInputId.m_sz), "Hero Punch");
    }
    for (unsigned int u = 0; u <= qEZ4MsgBoxType::None; ++u)
        m_oHud.HideMsg(u);
    m_oHud.HideSkip();
    m_oHud.HideCasque();
    m_oHud.HideAll();
    m_oHud.AllowToShow(false);
    // Runs with the template still set from the loop above, so the missing interaction label is
    // met here too.
    m_oHud.RecomputeLocVarsAndLabel();
    m_oHud.Destroy();
}

// One run per name, so an element added to the screen belongs in that list as well.
INSTANTIATE_TEST_SUITE_P(EachElement, Z4MessageBoxHudMissing, ::testing::ValuesIn(c_aszZ4MsgBoxElements));

// A screen that cannot be built (no level in the archive, or no scene and
// desktop): nothing is looked up and every operation does nothing.
class Z4MessageBoxHudUnbuilt : public qCZ4MsgBoxTestBase
{
public:
    // An empty list of levels, so the screen's level cannot be found.
    Z4MessageBoxHudUnbuilt() : qCZ4MsgBoxTestBase({}) {}
};

// The two failures stop Create at different points: the bare game at the scene and desktop check,
// the fixture's game at building the screen.
TEST_F(Z4MessageBoxHudUnbuilt, EveryOperationIsHarmless)
{
    qCZ4Game oBare;
    qCZ4MessageBoxHud& oHud = m_oHud;
    EXPECT_FALSE(oHud.Create(oBare)) << "no scene, no desktop";
    // Also shows that a failed Create does not keep a later one from trying again.
    EXPECT_FALSE(oHud.Create(m_oGame)) << "no level";
    m_oHost.m_pPlayMessageBoxHud = &oHud;
    for (unsigned int u = 0; u <= qEZ4MsgBoxType::None; ++u)
    {
        // The answer depends on the kind alone, so it is the same as with a screen.
        EXPECT_EQ(oHud.ShowMsg(u), u < qEZ4MsgBoxType::None);
        EXPECT_EQ(oHud.ChangeMsg(u, "x %R5_NB_CASQUES%"_qs, 0), u < qEZ4MsgBoxType::None);
        EXPECT_EQ(oHud.HideMsg(u), u < qEZ4MsgBoxType::None);
    }
    oHud.ShowSkip();
    oHud.ShowCasque();
    oHud.ChangeCasque("x"_qs);
    oHud.ChangeHitControl("Hero Jump"_qs);
    // Without a scene the HUD's clock gives 0, and the missing notice window ends the update.
    oHud.Update(qSTime());
    oHud.HideAll();
    Draw();
    // Destroying a HUD that was not created has to be allowed, since its owner may not know
    // whether Create succeeded.
    oHud.Destroy();
    EXPECT_FALSE(oHud.IsCreated());
    EXPECT_EQ(oHud.GetHitControl(), nullptr);
}

// ---- Icons ---------------------------------------------------------------------------

TEST(Z4GameInputDef, LabelsByIndexNoneOutside)
{
    struct
    {
        int m_iInput;
        char const* m_szLabel;
    } const aCases[] = {{0, "Navigate Up"},  {14, "Hero Punch"}, {15, "Hero Kick"},   {16, "Hero Grab"},
                        {17, "Hero Jump"},   {18, "Hero Switch"}, {19, "Attack Snibbet"}, {27, "Camera Right"},
                        {-1, "(None)"},      {28, "(None)"},     {-2, "(None)"}};
    for (auto const& c : aCases)
        EXPECT_EQ(std::string(qSZ4GameInputDef::GetLabel(c.m_iInput).m_sz), c.m_szLabel) << c.m_iInput;
}

// Works on strings alone, with no label or HUD.
TEST(Z4TextIcons, TheSixPrivateCharactersBecomeTheirMarkersEveryOccurrence)
{
    struct qSCase
    {
        char const* m_szIn;
        char const* m_szOut;
    };
    // The first string of the second case is split in two because 'b' is a hexadecimal digit and
    // would otherwise be read as part of the escape before it. The third case puts a complete
    // sequence between cut ones, and only that one may change.
    qSCase const aCases[] = {
        {"\xEE\x80\x80 \xEE\x80\x81 \xEE\x80\x82 \xEE\x80\x87 \xEE\x80\x88 \xEE\x80\x89", "{ | } [ \\ ]"},
        {"a\xEE\x80\x80\xEE\x80\x80" "b\xEE\x80\x89", "a{{b]"},
        // Other private characters, cut sequences and plain text stay.
        {"\xEE\x80\x83\xEE\x80\xEE\x80\x80\xEE", "\xEE\x80\x83\xEE\x80{\xEE"},
        {"plain {text}", "plain {text}"},
        {"", ""},
    };
    for (qSCase const& c : aCases)
    {
        qCTString<char> s(qCTStr<char>{c.m_szIn});
        RecomputeIconInMsg(s);
        // Compared as a whole string, so leftover bytes of a three-byte sequence would show.
        EXPECT_EQ(std::string(s.m_sz), c.m_szOut) << c.m_szIn;
    }
}

namespace
{
// The texture coordinates are all non-zero, so blanking by the modifier can be told from untouched
// ones. The colour is the one IconTestInfo uses.
qC2dUvRect IconTestRect(float a_fLeft, float a_fTop, float a_fRight, float a_fBottom)
{
    qC2dUvRect r;
    r.Set(0.25f, 0.5f, 0.375f, 0.75f, a_fLeft, a_fTop, a_fRight, a_fBottom, qCColor(1.0f, 0.5f, 0.25f, 0.6f));
    return r;
}

// A character as the layout would hand it over. The alpha of 0.6 is what has to arrive in the kept
// icon.
qS2dUvRectModifierInfo IconTestInfo(unsigned int a_uCode, float a_fLineHeight, float a_fScale)
{
    qS2dUvRectModifierInfo o;
    o.m_fLineHeight = a_fLineHeight;
    o.m_fScale = a_fScale;
    o.m_uCodePoint = a_uCode;
    o.m_cColor = qCColor(1.0f, 0.5f, 0.25f, 0.6f);
    return o;
}

// Compares exactly, since the modifier writes plain zeros and calculates nothing.
bool UvsZero(qC2dUvRect const& a_r)
{
    for (qCVec2 const& v : a_r.m_av2Uvs)
        if (v.m_fX != 0.0f || v.m_fY != 0.0f)
            return false;
    return true;
}
} // namespace

// h = line height x scale x 4/3 x 0.5; a square of 2 trunc(h) around
// (trunc(x0 + h) - 5, trunc of the quad's middle), the helmet 5 px lower.
TEST(Z4TextIcons, MarkersBecomeSquaresWithoutGlyphsAndAreKept)
{
    struct qSCase
    {
        unsigned int m_uCode;
        float m_fLineHeight, m_fScale;
        // The expected EIcon value; -1 also ends the checks early, as nothing was kept to compare.
        int m_iKind;                                       // -1: no icon
        float m_afRect[4];                                 // left, top, right, bottom after
        bool m_bZeroed;
    };
    // Glyph quad (10.5, 3) - (18.5, 27.75): middle 15.375.
    qSCase const aCases[] = {
        {0x7B, 24, 1, 1, {5, -1, 37, 31}, true},       // h 16: cx 26, cy 15
        {0x7C, 24, 1, 2, {5, -1, 37, 31}, true},
        {0x7D, 24, 1, 0, {5, 4, 37, 36}, true},        // the right brace 5 px lower
        {0x5B, 24, 1, 4, {5, -1, 37, 31}, true},
        {0x5C, 24, 1, 5, {5, -1, 37, 31}, true},
        {0x5D, 24, 1, 3, {5, -1, 37, 31}, true},
        {0x7B, 25, 1, 1, {6, -1, 38, 31}, true},       // h 16.67: hi 16, cx trunc(27.17) = 27
        {0x7B, 24, 0.5f, 1, {5, 7, 21, 23}, true},     // h 8: cx 18
        {0x7E, 24, 1, -1, {10.5f, 3, 18.5f, 27.75f}, true},   // tilde: no glyph, no icon
        {'A', 24, 1, -1, {10.5f, 3, 18.5f, 27.75f}, false},
        {0x7B7B, 24, 1, -1, {10.5f, 3, 18.5f, 27.75f}, false},
    };
    for (qSCase const& c : aCases)
    {
        // A new modifier per case, because the icon count grows until a post draw and would reach
        // the limit of four.
        qCZ4TextDrawRectModifier o;
        qS2dUvRectModifierInfo oInfo = IconTestInfo(c.m_uCode, c.m_fLineHeight, c.m_fScale);
        qC2dUvRect r = IconTestRect(10.5f, 3.0f, 18.5f, 27.75f);
        // The modifier does not override this one, so the test pins the inherited answer: marker
        // quads are not dropped.
        EXPECT_TRUE(o.AcceptRect(oInfo));
        o.ModifyRect(oInfo, r);
        std::string const sWhat = std::to_string(c.m_uCode) + " " + std::to_string(c.m_fLineHeight);
        EXPECT_EQ(UvsZero(r), c.m_bZeroed) << sWhat;
        EXPECT_EQ(std::vector<float>({r.m_fLeft, r.m_fTop, r.m_fRight, r.m_fBottom}),
                  std::vector<float>(std::begin(c.m_afRect), std::end(c.m_afRect)))
            << sWhat;
        EXPECT_EQ(o.m_uIconCount, c.m_iKind >= 0 ? 1u : 0u) << sWhat;
        if (c.m_iKind < 0)
            continue;
        EXPECT_EQ(o.m_auIconKinds[0], static_cast<unsigned int>(c.m_iKind)) << sWhat;
        EXPECT_EQ(o.m_afIconAlphas[0], 0.6f) << sWhat;
        qC2dUvRect const& k = o.m_aoRects[0];
        EXPECT_EQ(std::vector<float>({k.m_fLeft, k.m_fTop, k.m_fRight, k.m_fBottom}),
                  std::vector<float>(std::begin(c.m_afRect), std::end(c.m_afRect)))
            << sWhat;
        // The kept copy has to be the blanked quad, taken after the change and not before it.
        EXPECT_TRUE(UvsZero(k)) << sWhat;
        EXPECT_EQ(k.m_cColor, qCColor(1.0f, 0.5f, 0.25f, 0.6f)) << sWhat;
    }
}

// Four icons at most: a fifth marker keeps its glyph and is recorded nowhere.
TEST(Z4TextIcons, AFifthMarkerKeepsItsGlyph)
{
    qCZ4TextDrawRectModifier o;
    // Four icons fill the list; then come a fifth marker and the hidden one, both past the limit.
    unsigned int const auCodes[] = {0x7B, 0x7C, 0x7D, 0x5B, 0x5C, 0x7E};
    for (unsigned int u = 0; u < 6; ++u)
    {
        qS2dUvRectModifierInfo oInfo = IconTestInfo(auCodes[u], 24.0f, 1.0f);
        qC2dUvRect r = IconTestRect(10.0f * static_cast<float>(u), 0.0f, 10.0f * static_cast<float>(u) + 8.0f, 24.0f);
        o.ModifyRect(oInfo, r);
        // The hidden marker also keeps its glyph here, as the limit is tested before the
        // character.
        EXPECT_EQ(UvsZero(r), u < 4) << u;
        // 32 is twice the half size of 16, and 8 is the untouched width of the glyph.
        EXPECT_EQ(r.m_fRight - r.m_fLeft, u < 4 ? 32.0f : 8.0f) << u;
    }
    EXPECT_EQ(o.m_uIconCount, 4u);
    // The kinds stand in the order the characters came: punch, jump, helmet, kick.
    EXPECT_EQ(std::vector<unsigned int>(std::begin(o.m_auIconKinds), std::end(o.m_auIconKinds)),
              std::vector<unsigned int>({1, 2, 0, 4}));
}

namespace
{
// Calls the post drawer from inside a desktop draw, as a label does.
class qCZ4PostDrawWindow : public qCUIWindow
{
public:
    // Does nothing until both pointers are set, so the window can sit on the desktop before a test
    // needs it.
    void Draw(qCUiDrawer& a_roDrawer) override
    {
        if (m_pPostDrawer && m_pModifier)
            m_pPostDrawer->PostDraw(a_roDrawer, *m_pModifier);
    }
    qITextPostDrawer* m_pPostDrawer = nullptr;
    // Borrowed: the test points it at its own modifier and sets it back to null before that one
    // goes.
    qITextDrawRectModifier* m_pModifier = nullptr;
};

// A modifier of another type with no icon list, for the post drawer's type check.
class qCZ4OtherModifier : public qITextDrawRectModifier
{
public:
    void ModifyRect(qS2dUvRectModifierInfo&, qC2dUvRect&) override {}
};
} // namespace

// Buttons through the play state's "HIT_CONTROL" display as style, at the
// kept square and alpha; the helmet as its picture in white; then no icons.
TEST_F(Z4MessageBoxHud, PostDrawDrawsTheKeptIconsThenForgetsThem)
{
    qCTexture oAtlas;
    oAtlas._SetDimensions(qCUInt2(64, 32));
    qCGameInputDefList oList;
    // The global list is swapped for a local one and put back at the end, so other tests keep
    // theirs.
    qCGameInputDefList* const pWas = g_pCGameInputDefList;
    g_pCGameInputDefList = &oList;
    qCGameInputAtlas* const pPad = oList.AddInputAtlas();
    pPad->SetDefaultPadLayout();
    // Points the atlas at a texture on this test's stack, which is why it is detached during the
    // cleanup.
    pPad->m_pTexture._Set(&oAtlas);
    oList.Initialize(pPad);
    // Each button its own pad key, so the atlas cell tells which was drawn.
    struct
    {
        char const* m_szInput;
        unsigned int m_uKey;
    } const aInputs[] = {{"Hero Punch", 96}, {"Hero Jump", 94}, {"Hero Switch", 99}, {"Hero Kick", 95}, {"Hero Grab", 97}};
    // The names equal the labels of the hero inputs, which is how the draw finds a definition from
    // an icon kind.
    for (auto const& r : aInputs)
        oList.AddInputDef(qCTStr<char>(r.m_szInput), qCGameInputCombo(), qCGameInputCombo(static_cast<qSInputKey::EType>(r.m_uKey)));
    m_o2d.m_bLogQuads = true;
    // The log writes this name for quads that use the given texture, so the expected lines can
    // tell atlas from picture.
    m_o2d.m_pNamedTexture = &oAtlas;
    m_o2d.m_szTextureName = "atlas";
    qCZ4PostDrawWindow* const pWindow = new qCZ4PostDrawWindow();
    m_pDesktop->AddChild(*pWindow);
    pWindow->SetSize(640, 480, true);
    pWindow->m_pPostDrawer = &m_oHud.m_oTextPostDrawer;

    // Builds the log line for one button: its pixel square, two opposite corners of the key's
    // atlas cell, and white at the given alpha. A button drawn from another cell differs in the
    // coordinates.
    auto const AtlasLine = [pPad](unsigned int a_uKey, int l, int t, int r, int b, float a) {
        qC2dQuadUv const& uv = *pPad->GetKeyUv(a_uKey);
        return qUiFormat("quad atlas %.2f %.2f %.2f %.2f uv %.3f %.3f %.3f %.3f (1.00 1.00 1.00 %.2f)", float(l), float(t),
                         float(r), float(b), uv.m_av[0].m_fX, uv.m_av[0].m_fY, uv.m_av[2].m_fX, uv.m_av[2].m_fY, a);
    };
    // Keeps the log lines that start with the prefix, in drawing order; other output of the draw
    // is ignored.
    auto const Quads = [this](char const* a_szPrefix) {
        std::vector<std::string> v;
        for (std::string const& s : m_oLog.m_vLines)
            if (s.rfind(a_szPrefix, 0) == 0)
                v.push_back(s);
        return v;
    };
    // Feeds one marker to the HUD's modifier as a quad 8 wide and 24 high. With a left edge of 10
    // the centre is at 26 and 112, so the square runs from (5, 96) to (37, 128).
    auto const Keep = [this](unsigned int a_uCode, float a_fX, float a_fAlpha) {
        qS2dUvRectModifierInfo oInfo = IconTestInfo(a_uCode, 24.0f, 1.0f);
        oInfo.m_cColor.m_fA = a_fAlpha;
        qC2dUvRect r = IconTestRect(a_fX, 100.0f, a_fX + 8.0f, 124.0f);
        m_oHud.m_oTextModifier.ModifyRect(oInfo, r);
    };

    // Punch, jump, switch, kick: squares of 32 centred 16 px right of each quad's left, less 5.
    Keep(0x7B, 10.0f, 1.0f);
    Keep(0x7C, 50.0f, 0.5f);
    Keep(0x5D, 90.0f, 0.25f);
    Keep(0x5B, 130.0f, 0.75f);
    // Set after the markers were kept, so the next draw finds a full list of four.
    pWindow->m_pModifier = &m_oHud.m_oTextModifier;
    m_oLog.m_vLines.clear();
    Draw();
    // The order and the differing alphas show that each icon kept its own data.
    EXPECT_EQ(Quads("quad atlas"), std::vector<std::string>({AtlasLine(96, 5, 96, 37, 128, 1.0f),
                                                             AtlasLine(94, 45, 96, 77, 128, 0.5f),
                                                             AtlasLine(99, 85, 96, 117, 128, 0.25f),
                                                             AtlasLine(95, 125, 96, 157, 128, 0.75f)}))
        << m_oLog.Text();
    EXPECT_EQ(m_oHud.m_oTextModifier.m_uIconCount, 0u);
    m_oLog.m_vLines.clear();
    // The same window is drawn again with no new layout, so any quad would come from icons that
    // were not forgotten.
    Draw();
    EXPECT_TRUE(Quads("quad").empty()) << "the list was emptied: " << m_oLog.Text();

    // Grab, then the helmet's picture (5 px lower), white at its alpha.
    Keep(0x5C, 10.0f, 1.0f);
    m_oLog.m_vLines.clear();
    Draw();
    EXPECT_EQ(Quads("quad atlas"), std::vector<std::string>({AtlasLine(97, 5, 96, 37, 128, 1.0f)})) << m_oLog.Text();
    // The same resource the drawer requests, held here so that its pointer can be given to the
    // log.
    qCTResourcePtr<qCTexture> const rHelmet = qCTexture::Request(
        qCResourceRef("Ui"_qs, "Textures/icon_helm.png"_qs, nullptr), g_oTextureLibrary.GetDefaultRscRequest());
    ASSERT_NE(rHelmet.Get(), nullptr);
    m_o2d.m_pNamedTexture = rHelmet.Get();
    m_o2d.m_szTextureName = "helm";
    // The centre is at 66 and, with the 5 px, 117, which gives the square from (45, 101) to (77,
    // 133).
    Keep(0x7D, 50.0f, 0.5f);
    m_oLog.m_vLines.clear();
    Draw();
    std::vector<std::string> const vHelmet = Quads("quad");
    ASSERT_EQ(vHelmet.size(), 1u) << m_oLog.Text();
    EXPECT_EQ(vHelmet[0].rfind("quad helm 45.00 101.00 77.00 133.00 ", 0), 0u) << vHelmet[0];
    // White, although the marker's text colour was not: only the alpha of the text reaches the
    // picture.
    EXPECT_NE(vHelmet[0].find("(1.00 1.00 1.00 0.50)"), std::string::npos) << vHelmet[0];
    m_o2d.m_pNamedTexture = &oAtlas;
    m_o2d.m_szTextureName = "atlas";

    // Without a play state the buttons go undrawn; the list is still emptied.
    m_oHost.m_pPlayMessageBoxHud = nullptr;
    Keep(0x7B, 10.0f, 1.0f);
    m_oLog.m_vLines.clear();
    Draw();
    EXPECT_TRUE(Quads("quad atlas").empty()) << m_oLog.Text();
    EXPECT_EQ(m_oHud.m_oTextModifier.m_uIconCount, 0u);
    // Another modifier is left alone.
    qCZ4OtherModifier oOther;
    pWindow->m_pModifier = &oOther;
    // The draw has no result to compare; it shows that a modifier of another type is passed over.
    Draw();

    // The window outlives the locals of this test, so it must not keep the address of oOther.
    pWindow->m_pModifier = nullptr;
    m_o2d.m_pNamedTexture = nullptr;
    // Detached before the list is cleared, so the atlas does not end up handling a texture that
    // lives on the stack.
    oList.GetDefaultPadAtlas()->m_pTexture._Set(nullptr);
    oList.Clear();
    g_pCGameInputDefList = pWas;
}

// ---- In a play state -----------------------------------------------------------------

namespace
{
// The least of a play state: its message-box HUD made on entering, updated
// every frame on the scene's time and destroyed on leaving.
class qCZ4TestPlayGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4TestPlayGs, qIGameState, 0x7E57A142u)

public:
    // The screen is built on entering, when the stack already holds the state. A failed Create is
    // not reported here; the test checks IsCreated.
    void OnEnter(qSTime const& a_rt) override
    {
        qIGameState::OnEnter(a_rt);
        if (s_pGame)
            m_oMessageBoxHud.Create(*s_pGame);
    }
    void OnExit(qSTime const& a_rt) override
    {
        // The screen goes before the base class leaves, so none of it outlasts the state.
        m_oMessageBoxHud.Destroy();
        qIGameState::OnExit(a_rt);
    }
    // Passes the scene's time and not the frame's, and skips the update when there is no game or
    // scene to ask.
    void PreUpdate(qSTime const&) override
    {
        if (s_pGame && s_pGame->GetGameScene())
            m_oMessageBoxHud.Update(s_pGame->GetGameScene()->GetTime());
    }

    // Static because the state is created through its registered class, which leaves no way to
    // hand the game to a constructor. The fixture sets it and clears it again.
    static inline qCZ4Game* s_pGame = nullptr;
    // A member of the state, so the pointer the host hands out is good only while the state lives.
    qCZ4MessageBoxHud m_oMessageBoxHud;
};
qIMPLEMENT_CLASS(qCZ4TestPlayGs);

// The play state the bridge would find: the top-most one on the game's stack.
class qCZ4PlayStateHost : public qCZ4RecordingFrontEndHost
{
public:
    explicit qCZ4PlayStateHost(qIGame& a_roGame) : m_roGame(a_roGame) {}
    // Searches the stack on each call and keeps no pointer, so a popped state is not returned. The
    // cast holds because the search asked for this very class.
    qCZ4MessageBoxHud* GetPlayMessageBoxHud() override
    {
        qIGameState* const p = m_roGame.GrabStack().FindTopMost(*qCTRegisterClass<qCZ4TestPlayGs>::MetaClass());
        return p ? &static_cast<qCZ4TestPlayGs*>(p)->m_oMessageBoxHud : nullptr;
    }
    qIGame& m_roGame;
};

// Leaves the fixture's own HUD uncreated: the one under test belongs to the state.
class Z4MessageBoxHudInPlay : public qCZ4MsgBoxTestBase
{
public:
    Z4MessageBoxHudInPlay() : qCZ4MsgBoxTestBase({MsgBoxLevel("")}) { qCZ4TestPlayGs::s_pGame = &m_oGame; }
    ~Z4MessageBoxHudInPlay() override
    {
        // Popped first, so a state left over from a failed test still exits while the game,
        // desktop and scene exist.
        m_oGame.GrabStack().PopAll();
        qCZ4TestPlayGs::s_pGame = nullptr;
    }
    // Like Step, but the HUD is updated through the state stack. The scene's clock moves first, so
    // the state passes on the time of the current frame.
    void Frames(unsigned int a_uCount, float a_fDt)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qSTime t;
            t.m_fDelta = a_fDt;
            m_oScene.GameUpdate(t);
            Run(qSUiFrame(a_fDt));
            m_oGame.GrabStack().Update(t);
        }
    }
    // Constructed after the base fixture's recording host; the front-end calls in this test get
    // their answers from this one.
    qCZ4PlayStateHost m_oPlayHost{m_oGame};
};
} // namespace

// Follows one state from push to pop and checks at both ends what the front end finds.
TEST_F(Z4MessageBoxHudInPlay, ThePlayStatesHudLivesWithItAndIsTheOneTheIconsAsk)
{
    // Before any state is pushed there is no HUD to find, which is the case in which buttons go
    // undrawn.
    EXPECT_EQ(qZ4FrontEnd::GetPlayMessageBoxHud(), nullptr);
    qCZ4TestPlayGs* const pPlay = qCTRegisterClass<qCZ4TestPlayGs>::MetaClass()->CreateObjectPtrT<qCZ4TestPlayGs>();
    m_oGame.GrabStack().Push(*pPlay);
    qCZ4MessageBoxHud* const pHud = qZ4FrontEnd::GetPlayMessageBoxHud();
    ASSERT_EQ(pHud, &pPlay->m_oMessageBoxHud);
    // Tested right after the push, with no frame in between: entering the state is what creates
    // the screen.
    ASSERT_TRUE(pHud->IsCreated());
    EXPECT_EQ(Uses("InGame/MessageBoxHudUiDesc"), 1u);
    qCUIWindow* const pRoot = pHud->GetHolder().GetWindow();
    EXPECT_EQ(pHud->GetHitControl(), pRoot->FindChildByIdentifierRec("HIT_CONTROL"_qs));

    // The notice shown in play goes after the default 4 s of frames.
    Frames(1, 0.5f);
    pHud->ShowCasque();
    qCUIWindow* const pCasque = pRoot->FindChildByIdentifierRec("MSG_CASQUE"_qs);
    // 39 frames are 3.9 s, just short of the default; the two after it pass 4 s even with
    // rounding.
    Frames(39, 0.1f);
    EXPECT_TRUE(pCasque->IsVisible());
    Frames(2, 0.1f);
    EXPECT_FALSE(pCasque->IsVisible());

    m_oGame.GrabStack().Pop();
    EXPECT_EQ(qZ4FrontEnd::GetPlayMessageBoxHud(), nullptr);
    // The use count shows that OnExit ran Destroy, since the HUD's defaulted destructor does not
    // call it.
    EXPECT_EQ(Uses("InGame/MessageBoxHudUiDesc"), 0u) << "the screen went with the state";
}
