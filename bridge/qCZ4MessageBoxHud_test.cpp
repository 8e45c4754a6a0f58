// The message-box HUD over a screen written by the level writer, in the game
// UI desktop of a qCZ4Game, on the scene's clock driven by fixed frames: box
// kinds, the subtitle's clearing rule, the nested allow, the interaction
// text's first variable, the helmet notice's life, the boxes hidden at once,
// and a screen missing each of its elements in turn.
#include "bridge/qCZ4MessageBoxHud.h"

#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"

#include <string>
#include <vector>

namespace
{
char const* const c_aszZ4MsgBoxElements[] = {"MSG_SUBTITLE", "MSG_SUBTITLE_TEXT", "MSG_TOBB",  "MSG_TOBB_TEXT",
                                             "MSG_INTERACT", "MSG_INTERACT_TEXT", "SKIP_INFO", "HIT_CONTROL",
                                             "MSG_CASQUE",   "MSG_CASQUE_TEXT"};

// The screen: each box a hidden window holding its label, the skip prompt
// and the input display beside them; a_sWithout names one element left out.
qSWindowDescTestLevel MsgBoxLevel(std::string const& a_sWithout)
{
    return {"InGame/MessageBoxHudUiDesc", [a_sWithout](qCGameLevel& l)
            {
                qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MessageBoxHudDesc", "MSG_ROOT");
                auto const Named = [&a_sWithout](char const* sz) { return a_sWithout == sz ? "LEFT_OUT" : sz; };
                char const* const aszBoxes[][2] = {{"MSG_SUBTITLE", "MSG_SUBTITLE_TEXT"},
                                                   {"MSG_TOBB", "MSG_TOBB_TEXT"},
                                                   {"MSG_INTERACT", "MSG_INTERACT_TEXT"},
                                                   {"MSG_CASQUE", "MSG_CASQUE_TEXT"}};
                for (auto const& asz : aszBoxes)
                {
                    qC2dElementDesc* const pBox = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, Named(asz[0]));
                    pBox->m_bVisible = false;
                    WindowDescTestAdd<qC2dLabelDesc>(*pBox, Named(asz[1]))->m_sText = "from the level"_qs;
                }
                WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, Named("SKIP_INFO"));
                WindowDescTestAdd<qCUIGameInputDisplayDesc>(ro.m_oRootElement, Named("HIT_CONTROL"));
            }};
}

class qCZ4MsgBoxTestBase : public qCWindowDescTest
{
public:
    explicit qCZ4MsgBoxTestBase(std::vector<qSWindowDescTestLevel> const& a_rvLevels) : qCWindowDescTest(a_rvLevels)
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        m_oGame.m_pGameScene = &m_oScene;
    }
    ~qCZ4MsgBoxTestBase() override
    {
        m_oHud.Destroy();
        m_oGame.m_pGameScene = nullptr;
    }
    // Scene frames of a_fDt and the UI's (fades) together, then the HUD's update.
    void Step(unsigned int a_uCount, float a_fDt)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qSTime t;
            t.m_fDelta = a_fDt;
            m_oScene.GameUpdate(t);
            Run(qSUiFrame(a_fDt));
            m_oHud.Update(m_oScene.GetTime());
        }
    }
    qCUIWindow* Element(char const* a_sz) const
    {
        return m_oHud.GetHolder().GetWindow() ? m_oHud.GetHolder().GetWindow()->FindChildByIdentifierRec(qCTStr<char>(a_sz))
                                              : nullptr;
    }
    std::string Title(char const* a_sz) const
    {
        qCUIWindow const* const p = Element(a_sz);
        return p ? std::string(p->m_sTitle.m_sz) : std::string("(none)");
    }
    bool Visible(char const* a_sz) const
    {
        qCUIWindow const* const p = Element(a_sz);
        return p && p->IsVisible();
    }

    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    qCZ4MessageBoxHud m_oHud;
    qCZ4RecordingFrontEndHost m_oHost;
};

class Z4MessageBoxHud : public qCZ4MsgBoxTestBase
{
public:
    Z4MessageBoxHud() : qCZ4MsgBoxTestBase({MsgBoxLevel("")}) {}
    void SetUp() override
    {
        ASSERT_TRUE(m_oHud.Create(m_oGame));
        m_oHost.m_pPlayMessageBoxHud = &m_oHud;
    }
};
} // namespace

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
    for (unsigned int u = 0; u < 8; ++u)
        EXPECT_EQ(qEZ4MsgBoxType::GetBoxTypeWithString(qCTStr<char>(asz[u])), u) << asz[u];
    for (char const* sz : {"ctext2d", "CText2d ", "", "CText2d_00", "texte_corlan et grummet_"})
        EXPECT_EQ(qEZ4MsgBoxType::GetBoxTypeWithString(qCTStr<char>(sz)), qEZ4MsgBoxType::None) << sz;
}

TEST_F(Z4MessageBoxHud, BuildsOnTheMessageBoxLayerWithEmptyTextsFadesAndTheIconDrawers)
{
    qCUIWindow* const pRoot = m_oHud.GetHolder().GetWindow();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->m_pParent, m_pGameDesktop->GetGameUiLayer(c_asZ4GameUiLayerIds[qSZ4GameUiLayer::MessageBox]));
    EXPECT_FALSE(Visible("SKIP_INFO"));
    for (char const* sz : {"MSG_SUBTITLE_TEXT", "MSG_TOBB_TEXT", "MSG_INTERACT_TEXT", "MSG_CASQUE_TEXT"})
        EXPECT_EQ(Title(sz), "") << sz;
    for (char const* sz : {"MSG_SUBTITLE", "MSG_TOBB", "MSG_INTERACT", "MSG_CASQUE"})
        EXPECT_EQ(Element(sz)->m_fFadeDuration, 0.2f) << sz;
    for (char const* sz : {"MSG_SUBTITLE_TEXT", "MSG_TOBB_TEXT", "MSG_INTERACT_TEXT"})
    {
        qCUILabel* const p = static_cast<qCUILabel*>(Element(sz));
        EXPECT_EQ(p->m_pTextModifier, &m_oHud.m_oTextModifier) << sz;
        EXPECT_EQ(p->m_pTextPostDrawer, &m_oHud.m_oTextPostDrawer) << sz;
    }
    EXPECT_EQ(static_cast<qCUILabel*>(Element("MSG_CASQUE_TEXT"))->m_pTextModifier, nullptr);
    EXPECT_EQ(m_oHud.GetHitControl(), Element("HIT_CONTROL"));
    EXPECT_EQ(m_oHud.GetSubtitleShowTime(), -1.0f);
    m_oHud.Destroy();
    EXPECT_FALSE(m_oHud.IsCreated());
    EXPECT_EQ(Uses("InGame/MessageBoxHudUiDesc"), 0u);
    EXPECT_EQ(m_oHud.GetHitControl(), nullptr);
}

// Kinds 0-2 drive the subtitle (and the skip prompt), 3-4 the dialogue, 6 the
// interaction; 5 and 7 answer true and change nothing; 8 and above false.
TEST_F(Z4MessageBoxHud, EachKindDrivesItsBox)
{
    struct qSCase
    {
        unsigned int m_uType;
        char const* m_szBox;                               // null: no box
        char const* m_szLabel;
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
        m_oHud.HideAll();
        EXPECT_EQ(m_oHud.ShowMsg(c.m_uType), c.m_bAnswer) << c.m_uType;
        for (char const* sz : aszAll)
        {
            bool const bExpected = (c.m_szBox && std::string(sz) == c.m_szBox) ||
                                   (std::string(sz) == "SKIP_INFO" && c.m_uType <= 2);
            EXPECT_EQ(Visible(sz), bExpected) << c.m_uType << " " << sz;
        }
        EXPECT_EQ(m_oHud.ChangeMsg(c.m_uType, "Said \xEE\x80\x80"_qs, 7), c.m_bAnswer) << c.m_uType;
        for (char const* sz : aszLabels)
            EXPECT_EQ(Title(sz), c.m_szLabel && std::string(sz) == c.m_szLabel ? "Said {" : "") << c.m_uType << sz;
        EXPECT_EQ(m_oHud.HideMsg(c.m_uType), c.m_bAnswer) << c.m_uType;
        for (char const* sz : aszAll)
            EXPECT_FALSE(Visible(sz)) << c.m_uType << " " << sz;
        for (char const* sz : aszLabels)
            static_cast<qCUILabel*>(Element(sz))->SetTitle(""_qs);
        m_oHud.m_sInteractTemplate.Clear();
    }
}

// Cleared 0.3 s after it showed, the subtitle goes; cleared 2 s after, its
// empty box stays.
TEST_F(Z4MessageBoxHud, ClearingASubtitleSoonHidesItLaterKeepsTheEmptyBox)
{
    struct qSCase
    {
        unsigned int m_uFrames;                            // of 0.1 s
        bool m_bVisible;
    };
    for (qSCase const c : {qSCase{3, false}, qSCase{20, true}})
    {
        Step(1, 0.1f);
        m_oHud.ShowMsg(qEZ4MsgBoxType::Subtitle);
        m_oHud.ChangeMsg(qEZ4MsgBoxType::Subtitle, "Hello"_qs, 1);
        EXPECT_EQ(m_oHud.GetSubtitleShowTime(), m_oScene.GetTime().m_fTime);
        Step(c.m_uFrames, 0.1f);
        m_oHud.ChangeMsg(qEZ4MsgBoxType::Subtitle, ""_qs, 2);
        EXPECT_EQ(Visible("MSG_SUBTITLE"), c.m_bVisible) << c.m_uFrames;
        EXPECT_EQ(Title("MSG_SUBTITLE_TEXT"), c.m_bVisible ? "" : "Hello") << c.m_uFrames;
        m_oHud.HideSubtitle();
        EXPECT_EQ(m_oHud.GetSubtitleShowTime(), -1.0f);
    }
    // Cleared while hidden: stays hidden.
    m_oHud.ChangeSubtitle(""_qs, 3);
    EXPECT_FALSE(Visible("MSG_SUBTITLE"));
}

TEST_F(Z4MessageBoxHud, DisallowsNestAndGateTheSubtitleOnly)
{
    m_oHud.AllowToShow(false);
    m_oHud.AllowToShow(false);
    m_oHud.AllowToShow(true);
    m_oHud.ShowMsg(qEZ4MsgBoxType::Subtitle);
    EXPECT_FALSE(Visible("MSG_SUBTITLE"));
    EXPECT_FALSE(Visible("SKIP_INFO"));
    EXPECT_EQ(m_oHud.GetSubtitleShowTime(), -1.0f);
    // The other boxes are not gated.
    m_oHud.ShowMsg(qEZ4MsgBoxType::Dialogue);
    m_oHud.ShowMsg(qEZ4MsgBoxType::Interaction);
    m_oHud.ShowSkip();
    m_oHud.ShowCasque();
    for (char const* sz : {"MSG_TOBB", "MSG_INTERACT", "SKIP_INFO", "MSG_CASQUE"})
        EXPECT_TRUE(Visible(sz)) << sz;
    m_oHud.HideSkip();
    m_oHud.AllowToShow(true);
    EXPECT_TRUE(m_oHud.IsAllowedToShow());
    m_oHud.ShowMsg(qEZ4MsgBoxType::Subtitle);
    EXPECT_TRUE(Visible("MSG_SUBTITLE"));
    EXPECT_TRUE(Visible("SKIP_INFO"));
    // A further allow with none pending keeps it allowed; one disallow blocks again.
    m_oHud.AllowToShow(true);
    m_oHud.AllowToShow(false);
    EXPECT_FALSE(m_oHud.IsAllowedToShow());
    m_oHud.AllowToShow(true);
    EXPECT_TRUE(m_oHud.IsAllowedToShow());
}

// Only the first placeholder is resolved, every occurrence of it, from the
// game manager's variable; the text's icons follow.
TEST_F(Z4MessageBoxHud, TheInteractionTextResolvesItsFirstVariable)
{
    CKYellowPages oPages;
    CLocManager* const pLoc = new CLocManager();
    SLocVar aVars[18] = {};
    for (unsigned int u = 0; u < 18; ++u)
        aVars[u].m_u32Value = 100 + u;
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
    m_oHud.RecomputeLocVarsAndLabel();
    EXPECT_EQ(Title("MSG_INTERACT_TEXT"), "Cost 43");
    m_oHud.ChangeInteract(""_qs, 0);
    EXPECT_EQ(Title("MSG_INTERACT_TEXT"), "Cost 43");
    pLoc->m_vVars = nullptr;
    pLoc->m_ui32NbVars = 0;
    oPages.SetLocManager(nullptr);
    delete pLoc;
}

// The notice goes m_fDiamondHelmetmessageDuration seconds of scene time after
// it came (4 without settings); a paused scene keeps it.
TEST_F(Z4MessageBoxHud, TheHelmetNoticeLastsItsDurationOfSceneTime)
{
    m_oHud.ChangeCasque("Diamond helmet \xEE\x80\x82"_qs);
    EXPECT_EQ(Title("MSG_CASQUE_TEXT"), "Diamond helmet \xEE\x80\x82") << "shown unchanged";
    Step(1, 0.5f);
    m_oHud.ShowCasque();
    Step(39, 0.1f);
    EXPECT_TRUE(Visible("MSG_CASQUE"));
    m_oScene.GamePause(true);
    Step(30, 0.1f);
    EXPECT_TRUE(Visible("MSG_CASQUE")) << "paused";
    m_oScene.GamePause(false);
    Step(2, 0.1f);
    EXPECT_FALSE(Visible("MSG_CASQUE"));
    Step(3, 0.1f);
    EXPECT_EQ(Element("MSG_CASQUE")->m_fAlpha, 0.0f) << "faded out";
}

TEST_F(Z4MessageBoxHud, HideAllHidesTheFiveWindowsAtOnce)
{
    m_oHud.ShowMsg(qEZ4MsgBoxType::Subtitle);
    m_oHud.ShowMsg(qEZ4MsgBoxType::Dialogue);
    m_oHud.ShowMsg(qEZ4MsgBoxType::Interaction);
    m_oHud.ShowCasque();
    Step(5, 0.1f);
    m_oHud.HideAll();
    for (char const* sz : {"MSG_SUBTITLE", "MSG_TOBB", "MSG_INTERACT", "SKIP_INFO", "MSG_CASQUE"})
    {
        EXPECT_FALSE(Visible(sz)) << sz;
        EXPECT_EQ(Element(sz)->m_fAlpha, 0.0f) << sz;
    }
    EXPECT_EQ(m_oHud.GetSubtitleShowTime(), -1.0f);
}

// A screen without one of its elements: every operation runs, the features
// of the others keep working.
class Z4MessageBoxHudMissing : public qCZ4MsgBoxTestBase, public ::testing::WithParamInterface<char const*>
{
public:
    Z4MessageBoxHudMissing() : qCZ4MsgBoxTestBase({MsgBoxLevel(GetParam())}) {}
};

TEST_P(Z4MessageBoxHudMissing, TurnsOffOnlyItsOwnFeature)
{
    std::string const sMissing = GetParam();
    ASSERT_TRUE(m_oHud.Create(m_oGame));
    m_oHost.m_pPlayMessageBoxHud = &m_oHud;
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
    Draw();
    for (char const* sz : {"MSG_SUBTITLE", "MSG_TOBB", "MSG_INTERACT", "SKIP_INFO", "MSG_CASQUE"})
        EXPECT_EQ(Visible(sz), sMissing != sz) << sz;
    struct
    {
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
        EXPECT_EQ(std::string(m_oHud.GetHitControl()->m_sInputId.m_sz), "Hero Punch");
    }
    for (unsigned int u = 0; u <= qEZ4MsgBoxType::None; ++u)
        m_oHud.HideMsg(u);
    m_oHud.HideSkip();
    m_oHud.HideCasque();
    m_oHud.HideAll();
    m_oHud.AllowToShow(false);
    m_oHud.RecomputeLocVarsAndLabel();
    m_oHud.Destroy();
}

INSTANTIATE_TEST_SUITE_P(EachElement, Z4MessageBoxHudMissing, ::testing::ValuesIn(c_aszZ4MsgBoxElements));

// A screen that cannot be built (no level in the archive, or no scene and
// desktop): nothing is looked up and every operation does nothing.
class Z4MessageBoxHudUnbuilt : public qCZ4MsgBoxTestBase
{
public:
    Z4MessageBoxHudUnbuilt() : qCZ4MsgBoxTestBase({}) {}
};

TEST_F(Z4MessageBoxHudUnbuilt, EveryOperationIsHarmless)
{
    qCZ4Game oBare;
    qCZ4MessageBoxHud& oHud = m_oHud;
    EXPECT_FALSE(oHud.Create(oBare)) << "no scene, no desktop";
    EXPECT_FALSE(oHud.Create(m_oGame)) << "no level";
    m_oHost.m_pPlayMessageBoxHud = &oHud;
    for (unsigned int u = 0; u <= qEZ4MsgBoxType::None; ++u)
    {
        EXPECT_EQ(oHud.ShowMsg(u), u < qEZ4MsgBoxType::None);
        EXPECT_EQ(oHud.ChangeMsg(u, "x %R5_NB_CASQUES%"_qs, 0), u < qEZ4MsgBoxType::None);
        EXPECT_EQ(oHud.HideMsg(u), u < qEZ4MsgBoxType::None);
    }
    oHud.ShowSkip();
    oHud.ShowCasque();
    oHud.ChangeCasque("x"_qs);
    oHud.ChangeHitControl("Hero Jump"_qs);
    oHud.Update(qSTime());
    oHud.HideAll();
    Draw();
    oHud.Destroy();
    EXPECT_FALSE(oHud.IsCreated());
    EXPECT_EQ(oHud.GetHitControl(), nullptr);
}
