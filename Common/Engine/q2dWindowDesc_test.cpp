// Window descriptions built from levels of a temporary "Ui" archive: the
// holder's paths and attachment, the description object's building, fading
// and script methods, the self-loading window and the description state.
#include "Common/Engine/q2dWindowDesc_testutil.h"

#include "Common/Kernel/qLocal.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Ui/qUIButton.h"

#include <string>
#include <vector>

namespace
{
// "Main": the description "MainDesc" (ROOT > FRAME > TITLE label) then
// "SecondDesc"; "NoDesc": a level without description; "Other": one
// description whose root is "OTHER".
std::vector<qSWindowDescTestLevel> WindowDescTestLevels()
{
    // Each fill function runs while the archive writes its level file, so the references and
    // pointers it takes are needed only during that call. A null fill is skipped, which saves
    // "NoDesc" as a level with no game object.
    return {
        {"Main",
         [](qCGameLevel& l)
         {
             // This description must be added before "SecondDesc": a search with an empty name is
             // expected to give the first one, so swapping them would change the root the other
             // tests see.
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MainDesc", "ROOT");
             qC2dElementDesc* const pFrame = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "FRAME");
             pFrame->m_fSizeX = 0.5f;
             WindowDescTestAdd<qC2dLabelDesc>(*pFrame, "TITLE")->m_sText = "Title"_qs;
             WindowDescTestAddGo(l, "SecondDesc", "SECOND");
         }},
        {"NoDesc", nullptr},
        {"Other", [](qCGameLevel& l) { WindowDescTestAddGo(l, "OtherDesc", "OTHER"); }},
        // A label as wide as its text: a tenth of the root high, width from
        // the text's aspect ratio.
        {"Word",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "WordDesc", "ROOT");
             qC2dLabelDesc* const pWord = WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, "WORD");
             // Zero leaves the width to be worked out from the text. In a root 480 px high the
             // label is 48 px high, and "Play" in the 8 by 16 test font is 32 by 16, so it becomes
             // 96 px wide.
             pWord->m_fSizeX = 0.0f;
             pWord->m_fSizeY = 0.1f;
             pWord->m_sText = "Play"_qs;
         }},
    };
}

// Googletest makes a new fixture for every test, so each one writes its own archive and starts
// with an empty scene. The level list has to go through the base constructor because the files
// must exist before the libraries start.
class WindowDesc : public qCWindowDescTest
{
public:
    WindowDesc() : qCWindowDescTest(WindowDescTestLevels()) {}

    // The level added to the scene as a manual level; its first description object.
    qC2dWindowDescGo* AddToScene(char const* a_szLevel)
    {
        qCStreamedGameLevel* pEntry = nullptr;
        // The result and the entry are both checked because the entry is dereferenced next.
        // Callers assert on the returned pointer before they use it.
        if (!m_oScene.GrabStreamer().AddManualLevelIfNotExist(WindowDescTestRef(a_szLevel), &pEntry) || !pEntry)
            return nullptr;
        return qC2dWindowDescGo::FindGoFromLevel(pEntry->m_oLevel, qCTStr<char>());
    }
};

// Hooks recorded in order.
class qCLoggingHolder : public qC2dWindowDescHolder
{
public:
    // The hooks append to one string, so a single comparison checks which hooks ran, in what order
    // and how often. This one also records the root's identifier, which shows which window was
    // handed over.
    void GameUiCreated(qCUIWindow& a_ro) override { m_s += "created " + std::string(a_ro.m_sIdentifier.m_sz) + ";"; }
    void GameUiDestroying() override { m_s += "destroying;"; }
    void OnVisibilityChanged() override { m_s += "visibility;"; }
    std::string m_s;
};
} // namespace

// The path is split at its first separator, slash or backslash, and backslashes left in the entry
// become slashes. A trailing separator still names an archive, with an empty entry, while a path
// with no separator gives a cleared reference.
TEST_F(WindowDesc, GetResourceRefSplitsArchiveAndEntry)
{
    struct Case
    {
        char const* m_szPath;
        char const* m_szArchive;   // null: a cleared reference
        char const* m_szEntry;
    } const aCases[] = {
        {"Ui/Menus/A.level.ot", "Ui", "Menus/A.level.ot"},
        {"Ui\\Menus\\A.level.ot", "Ui", "Menus/A.level.ot"},
        {"Ui/", "Ui", ""},
        {"Ui", nullptr, nullptr},
        {"", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {"/A", nullptr, nullptr},    // no archive name before the separator
        {"\\A", nullptr, nullptr},
    };
    qC2dWindowDescHolder const oHolder;
    for (Case const& c : aCases)
    {
        // Start from a set reference: a cleared result must overwrite it.
        qCResourceRef oRef("Old"_qs, "Old.level.ot"_qs, nullptr);
        oHolder.GetResourceRef(c.m_szPath, oRef);
        std::string const sPath = c.m_szPath ? c.m_szPath : "(null)";
        if (!c.m_szArchive)
        {
            EXPECT_EQ(oRef, qCResourceRef()) << sPath;
            continue;
        }
        EXPECT_STREQ(oRef.m_sArchiveId.m_sz, c.m_szArchive) << sPath;
        EXPECT_STREQ(oRef.m_sStreamId.m_sz, c.m_szEntry) << sPath;
    }
}

// Two holders share one window here: the builder streams the level and owns the result, while the
// attached one only refers to it. The use count of "Main" tells the two roles apart.
TEST_F(WindowDesc, AttachingToAWindowRunsTheHooksAndLeavesTheStreamerAlone)
{
    qC2dWindowDescHolder oBuilder;
    ASSERT_TRUE(oBuilder.CreateGameUiFromLevel(m_oScene, WindowDescTestRef("Main"), *m_pDesktop, m_pDesktop->m_Rect));
    EXPECT_EQ(Uses("Main"), 1u);
    qCLoggingHolder oAttached;
    oAttached.InitFromExistingGameUi(m_oScene, *oBuilder.GetWindow());
    EXPECT_EQ(oAttached.GetWindow(), oBuilder.GetWindow());
    EXPECT_EQ(oAttached.GetScene(), &m_oScene);
    EXPECT_EQ(oAttached.GetStreamedLevel(), nullptr);
    // The change is made through the attached holder and read through the builder's window, which
    // shows that both act on the same object.
    oAttached.SetVisibleRightNow(false);
    EXPECT_FALSE(oBuilder.GetWindow()->IsVisible());
    oAttached.ReleaseFromExistingGameUi();
    EXPECT_EQ(oAttached.m_s, "created ROOT;visibility;destroying;");
    EXPECT_EQ(oAttached.GetWindow(), nullptr);
    EXPECT_EQ(oAttached.GetScene(), nullptr);
    // Still one use: the attached holder never had a streamed level, so releasing it gives nothing
    // back to the streamer.
    EXPECT_EQ(Uses("Main"), 1u);
    // The window is the builder's still.
    EXPECT_EQ(m_pDesktop->GetFirstChild(), oBuilder.GetWindow());
    oAttached.ReleaseFromExistingGameUi();   // nothing held: no hook
    EXPECT_EQ(oAttached.m_s, "created ROOT;visibility;destroying;");
    // Only the builder's own destruction gives up the level. Uses() also returns 0 when the
    // streamer no longer has an entry for it.
    oBuilder.DestroyGameUi();
    EXPECT_EQ(Uses("Main"), 0u);
}

TEST_F(WindowDesc, MoveToTopMakesTheWindowItsParentsLastChild)
{
    qC2dWindowDescHolder a, b;
    ASSERT_TRUE(a.CreateGameUiFromLevel(m_oScene, WindowDescTestRef("Main"), *m_pDesktop, m_pDesktop->m_Rect));
    ASSERT_TRUE(b.CreateGameUiFromLevel(m_oScene, WindowDescTestRef("Other"), *m_pDesktop, m_pDesktop->m_Rect));
    // This window belongs to no holder, so the move has to pass siblings of every kind. The order
    // goes from ROOT, OTHER, plain to OTHER, plain, ROOT.
    qCUIWindow* const pLast = m_pDesktop->AddWindow();
    a.MoveToTop();
    std::string s;
    for (qCUIWindow* p = m_pDesktop->GetFirstChild(); p; p = p->GetNextSibling())
        s += std::string(p == pLast ? "plain" : p->m_sIdentifier.m_sz) + " ";
    EXPECT_EQ(s, "OTHER plain ROOT ");
    qC2dWindowDescHolder oEmpty;
    oEmpty.MoveToTop();   // nothing built: nothing moves
    EXPECT_EQ(m_pDesktop->GetFirstChild(), b.GetWindow());
    a.DestroyGameUi();
    b.DestroyGameUi();
    // No holder knows this window, so the test has to destroy it itself.
    pLast->DestroyAndDelete();
}

// With a duration of 0 the window is opaque from the start. With 1 second it starts at alpha 0,
// and five frames of 0.1 s bring it to 0.5.
TEST_F(WindowDesc, AutoBuildAtGameStartFadesInOverTheShowHideTime)
{
    struct Case
    {
        float m_fShowHide;
        float m_fAlphaAtStart, m_fAlphaAfterHalfSecond;
    } const aCases[] = {{0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.5f}};
    for (Case const& c : aCases)
    {
        // The level has to be in the scene, and the two fields set, before GameStart, because that
        // is the call that triggers the automatic build.
        qC2dWindowDescGo* const pGo = AddToScene("Main");
        ASSERT_NE(pGo, nullptr);
        pGo->m_bAutoBuild = true;
        pGo->m_fShowHideTime = c.m_fShowHide;
        m_oScene.GameStart();
        ASSERT_TRUE(pGo->IsBuilt()) << c.m_fShowHide;
        qCUIWindow* const pRoot = pGo->m_oRootElement.m_pWindow;
        EXPECT_EQ(pRoot->m_pParent, m_pDesktop);
        EXPECT_EQ(pRoot->GetWidth(), 640);          // laid out in desktop 0
        EXPECT_EQ(pRoot->m_fFadeDuration, c.m_fShowHide);
        EXPECT_TRUE(pRoot->IsVisible());
        EXPECT_FLOAT_EQ(pRoot->m_fAlpha, c.m_fAlphaAtStart) << c.m_fShowHide;
        Frames(5, 0.1f);
        // The elapsed time is a sum of five float steps, hence a tolerance instead of an exact
        // comparison.
        EXPECT_NEAR(pRoot->m_fAlpha, c.m_fAlphaAfterHalfSecond, 1e-4f) << c.m_fShowHide;
        // Hiding the object this way takes the built window down, so pRoot is not used past this
        // line. Sc_Hide differs: it keeps the window and only makes it invisible.
        pGo->SetVisible(false);
        EXPECT_FALSE(pGo->IsBuilt());
        pGo->SetVisible(true);
        EXPECT_TRUE(pGo->IsBuilt());
        m_oScene.GameStop();
        EXPECT_FALSE(pGo->IsBuilt());
        EXPECT_EQ(m_pDesktop->GetFirstChild(), nullptr);
        // Without this removal the next case would not start from a newly loaded object with its
        // default field values.
        m_oScene.GrabStreamer().RemoveManualLevel(*m_oScene.GrabStreamer().FindLevel(WindowDescTestRef("Main")));
    }
}

// The scene is never started in this test. Automatic building therefore stays off, even with the
// flag set, and the first explicit Sc_Show is what builds the window.
TEST_F(WindowDesc, ScriptMethodsBuildShowHideAndSetTexts)
{
    qC2dWindowDescGo* const pGo = AddToScene("Main");
    ASSERT_NE(pGo, nullptr);
    pGo->m_bAutoBuild = true;
    // A zero duration makes showing and hiding take effect at once, so visibility can be checked
    // without running any frames.
    pGo->m_fShowHideTime = 0.0f;
    pGo->SetVisible(true);   // the scene has not started: nothing is built
    EXPECT_FALSE(pGo->IsBuilt());
    pGo->Sc_Hide();          // nothing built: nothing happens
    pGo->Sc_ShowElement("FRAME"_qs);
    EXPECT_FALSE(pGo->IsBuilt());
    pGo->Sc_Show();
    ASSERT_TRUE(pGo->IsBuilt());
    qCUIWindow* const pRoot = pGo->m_oRootElement.m_pWindow;
    // The search has to be recursive, since TITLE sits below FRAME and is not a direct child of
    // the root.
    qCUILabel* const pTitle = pRoot->FindChildByIdentifierRecT<qCUILabel>("TITLE"_qs);
    qCUIWindow* const pFrame = pRoot->FindChildByIdentifierRec("FRAME"_qs);
    ASSERT_NE(pTitle, nullptr);
    ASSERT_NE(pFrame, nullptr);
    EXPECT_STREQ(pTitle->m_sTitle.m_sz, "Title");
    pGo->Sc_SetElementText("TITLE"_qs, "Changed"_qs);
    EXPECT_STREQ(pTitle->m_sTitle.m_sz, "Changed");
    pGo->Sc_HideElement("FRAME"_qs);
    EXPECT_FALSE(pFrame->IsVisible());
    pGo->Sc_ShowElement("FRAME"_qs);
    EXPECT_TRUE(pFrame->IsVisible());
    // Unknown names leave everything alone.
    pGo->Sc_SetElementText("NOPE"_qs, "X"_qs);
    pGo->Sc_HideElement("NOPE"_qs);
    EXPECT_STREQ(pTitle->m_sTitle.m_sz, "Changed");
    EXPECT_TRUE(pFrame->IsVisible());
    // Hiding keeps the window built. The next Sc_Show must therefore bring back the same pointer,
    // so changes made to its elements are not lost to a rebuild.
    pGo->Sc_Hide();
    EXPECT_FALSE(pRoot->IsVisible());
    pGo->Sc_Show();          // built: shown again, not rebuilt
    EXPECT_EQ(pGo->m_oRootElement.m_pWindow, pRoot);
    EXPECT_TRUE(pRoot->IsVisible());
    // Unlike Sc_Hide, this one destroys the window: the object is no longer built and the desktop
    // has no child left.
    pGo->Sc_HideRightNow();
    EXPECT_FALSE(pGo->IsBuilt());
    EXPECT_EQ(m_pDesktop->GetFirstChild(), nullptr);
}

// Reflection data needs neither archive nor scene, so this is a plain test without the fixture.
TEST(WindowDescGo, ReflectsItsThreePropertiesAndSixScriptMethods)
{
    qIMetaClass const& roClass = *qCTRegisterClass<qC2dWindowDescGo>::MetaClass();
    struct Field
    {
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;
    } const aFields[] = {
        {126437804, "m_bAutoBuild", "Auto build"},
        {126437805, "m_oRootElement", "Root element"},   // unlabelled: made from the name
        {126437806, "m_fShowHideTime", "Show/hide duration"},
    };
    for (Field const& f : aFields)
    {
        // Fields are looked up by number and then compared by name, so a changed id fails here
        // even when the member keeps its name.
        qIMetaField const* const p = roClass.FindField(f.m_uId, false);
        ASSERT_NE(p, nullptr) << f.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, f.m_szName);
        EXPECT_STREQ(p->GetLabel().m_sz, f.m_szLabel);
    }
    qC2dWindowDescGo oGo;
    EXPECT_FALSE(oGo.m_bAutoBuild);
    EXPECT_EQ(oGo.m_fShowHideTime, 1.0f);
    // The duration's minimum is 0, written through the field.
    qIMetaField const& roTime = *roClass.FindField(126437806, false);
    for (float const fIn : {-1.0f, 0.0f, 2.5f})
    {
        float f = fIn;
        qCVariant oValue;
        oValue.Construct(&f, *qTGetNativeMetaClass<float>(), false);
        // An out-of-range value is not refused: the call succeeds and stores the limit. So -1
        // becomes 0, while 0 and 2.5 pass through unchanged.
        ASSERT_TRUE(roTime.SetValue(&oGo, oValue, 0, 0));
        EXPECT_EQ(oGo.m_fShowHideTime, fIn < 0.0f ? 0.0f : fIn) << fIn;
    }
    for (char const* sz :
         {"Sc_Show", "Sc_Hide", "Sc_HideRightNow", "Sc_ShowElement", "Sc_HideElement", "Sc_SetElementText"})
    {
        bool bFound = false;
        for (qIMetaMethod const* p : roClass.GetMethods())
            bFound = bFound || p->GetName().Equals(qCTStr<char>(sz));
        EXPECT_TRUE(bFound) << sz;
    }
}

// An empty name takes the first description of the level, and a given name must match one. The
// failing cases cover an unknown name, a level with no description and an entry that was never
// written to the archive.
TEST_F(WindowDesc, DescriptionWindowLoadFailsWithoutALevelOrADescription)
{
    struct Case
    {
        char const* m_szLevel;
        char const* m_szName;
        bool m_bLoads;
        char const* m_szRoot;
    } const aCases[] = {
        {"Main", "", true, "ROOT"},
        {"Main", "SecondDesc", true, "SECOND"},
        {"Main", "Nope", false, nullptr},
        {"NoDesc", "", false, nullptr},
        {"Missing", "", false, nullptr},
    };
    for (Case const& c : aCases)
    {
        qC2dWindowDescWindow* const p = new qC2dWindowDescWindow();
        // The window gets its parent and size before loading, because loading also builds the
        // child windows inside it.
        m_pDesktop->AddChild(*p);
        p->SetSize(640, 480, true);
        bool const bLoaded = p->LoadAndBuildFromLevel(WindowDescTestRef(c.m_szLevel), qCTStr<char>(c.m_szName));
        EXPECT_EQ(bLoaded, c.m_bLoads) << c.m_szLevel << " " << c.m_szName;
        if (c.m_szRoot)
        {
            ASSERT_NE(p->GetFirstChild(), nullptr);
            EXPECT_STREQ(p->GetFirstChild()->m_sIdentifier.m_sz, c.m_szRoot);
            // After a successful load the root description points at the window built from it,
            // which is the only child checked here.
            EXPECT_EQ(p->GetRootDesc()->m_pWindow, p->GetFirstChild());
        }
        else
        {
            EXPECT_EQ(p->GetFirstChild(), nullptr);
            // A failed load must leave neither a child window nor a description behind, so the
            // window can still be destroyed normally.
            EXPECT_EQ(p->GetRootDesc(), nullptr);
        }
        p->DestroyAndDelete();
    }
}

namespace
{
// Stands for the menu texts reloading in the new language: registered before
// the window, it retitles the label first, as the text resources would.
class qCMenuTextSwitch
{
public:
    // Only the title changes here, not the size. Any new width the test sees must therefore come
    // from the description window laying itself out again.
    void Changed(qCTStr<char> const&, qSLanguage::EType, qSLanguage::EType)
    {
        if (m_pLabel && m_pLabel->m_pWindow)
            m_pLabel->m_pWindow->SetTitle("Jouer au jeu"_qs);
    }
    // Set once the window is built and cleared before it is destroyed, since Changed can be called
    // outside that span.
    qC2dElementDesc* m_pLabel = nullptr;
};
} // namespace

TEST_F(WindowDesc, DescriptionWindowLaysOutAgainOnAMenuLanguageSwitchUntilDestroyed)
{
    // This count serves twice: it is the index a newly added kind will get, used to remove it at
    // the end, and the total that must be restored.
    unsigned int const uKinds = qLocal::GetAllKindsCount();
    bool const bAdded = !qLocal::IsKindExisting("MNU"_qs);
    if (bAdded)
        qLocal::AddKind("MNU"_qs, qSLanguage::EN);
    // 8 px per character, 16 px lines: a label's width is its text's.
    m_oRender.m_pDefaultFont._Set(&m_oFont);
    qCMenuTextSwitch oTexts;
    qTLanguageChangeCall const oTextsCall(&oTexts, &qCMenuTextSwitch::Changed);
    // Registration has to come before the window loads, so that the label already has its new
    // title when the window measures it.
    qLocal::AddKindLanguageChangeNotifier("MNU"_qs, oTextsCall);
    qC2dWindowDescWindow* const p = new qC2dWindowDescWindow();
    m_pDesktop->AddChild(*p);
    p->SetSize(640, 480, true);
    ASSERT_TRUE(p->LoadAndBuildFromLevel(WindowDescTestRef("Word"), qCTStr<char>()));
    oTexts.m_pLabel = p->GetRootDesc()->FindChildRec("WORD"_qs);
    ASSERT_NE(oTexts.m_pLabel, nullptr);
    ASSERT_NE(oTexts.m_pLabel->m_pWindow, nullptr);
    // The reference is kept across the language switch, so the checks after it need the same label
    // window resized, not a new one.
    qCUIWindow const& roLabel = *oTexts.m_pLabel->m_pWindow;
    EXPECT_EQ(roLabel.GetHeight(), 48);
    EXPECT_EQ(roLabel.GetWidth(), 96);   // "Play": 4 characters, twice as wide as high
    qSLanguage::EType const eBefore = qLocal::GetKindCurrentLanguage("MNU"_qs);
    // The new language must differ from the current one, hence DE when FR is already active.
    qLocal::ChangeKindCurrentLanguage("MNU"_qs, eBefore == qSLanguage::FR ? qSLanguage::DE : qSLanguage::FR);
    EXPECT_STREQ(roLabel.m_sTitle.m_sz, "Jouer au jeu");
    EXPECT_EQ(roLabel.GetHeight(), 48);
    // Twelve characters of 8 px make 96 by 16, a ratio of 6, and 48 px of height times 6 gives
    // 288.
    EXPECT_EQ(roLabel.GetWidth(), 288);  // 12 characters
    // Switching back below calls Changed again, and by then the label's description is gone with
    // its window.
    oTexts.m_pLabel = nullptr;
    p->DestroyAndDelete();
    // The notifier went with the window: a switch now touches nothing freed.
    qLocal::ChangeKindCurrentLanguage("MNU"_qs, eBefore);
    // The notifier refers to the local oTexts, so it has to be removed before this test returns.
    qLocal::RemoveKindLanguageChangeNotifier("MNU"_qs, oTextsCall);
    m_oRender.m_pDefaultFont._Set(nullptr);
    // The kinds are global to the process. Only a kind added by this test is removed, so one that
    // existed before stays for later tests.
    if (bAdded)
        g_vLocalKinds.Remove(uKinds);
    EXPECT_EQ(qLocal::GetAllKindsCount(), uKinds);
}

namespace
{
// An empty concrete state, so that what the test sees comes from the base class alone.
class qCTestDescGs : public qIWindowDescGs
{
    qDECLARE_CLASS(qCTestDescGs, qIWindowDescGs, 0x7E57A140u)
};
qIMPLEMENT_CLASS(qCTestDescGs);
} // namespace

TEST_F(WindowDesc, DescriptionStateShowsTheCursorAndDestroysItsWindowOnExit)
{
    qCTestDescGs oState;
    EXPECT_EQ(oState.m_oCursorRequest, qCTriBool(true));
    qC2dWindowDescWindow* const p = oState.CreateWindowDesc(WindowDescTestRef("Main"), m_pDesktop);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pParent, m_pDesktop);
    ASSERT_NE(p->GetFirstChild(), nullptr);
    EXPECT_STREQ(p->GetFirstChild()->m_sIdentifier.m_sz, "ROOT");
    // Leaving the state destroys the window, so p is stale from here on and the checks use the
    // state and the desktop instead.
    oState.OnExit(m_tTime);
    EXPECT_EQ(oState.GetWindowDesc(), nullptr);
    EXPECT_EQ(m_pDesktop->GetFirstChild(), nullptr);
}
