// The game object: the window it asks the engine for on synthetic display
// lists, its start-up (UI layers, menu keys, font glyphs, languages) and
// stop, the text caches on tables written here, the pipeline's cameras and
// scene graphs, and what the bridge and the menus read through it.
#include "bridge/qCZ4Game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Engine/qGoComponent.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputModule.h"
#include "Common/Input/qInput_testutil.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Localization/qLocalText_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Ui/qUi_testutil.h"
#include "Platform/Shell/PfDisplay.h"
#include "Platform/System/PfSystem.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4RenderPipeline.h"
#include "bridge/qZ4Common.h"
#include "bridge/qZ4String_testutil.h"

namespace
{
// Counts by walking the input module's own list, so actions added by others are included. Callers
// should compare a count taken before with one taken after, not expect a fixed number.
unsigned int KeyActionCount()
{
    unsigned int u = 0;
    qCTNodeList<qCInputKeyAction, 0>& rl = qCInputModule::GetKeyActions();
    for (qCInputKeyAction* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
        ++u;
    return u;
}

// ---- Window --------------------------------------------------------------------

Pf::FakeDisplay Display(char const* a_szName, uint32_t a_uWidth, uint32_t a_uHeight, int a_iMain = -1)
{
    // Every fake display lists the same four modes whatever its own size, from tall to short. The
    // order matters to the cases that search the list, and the last mode repeats 1280 x 720 with a
    // depth of 2 instead of 4.
    Pf::FakeDisplay o{a_szName, 0, 0, a_uWidth, a_uHeight, 60, 4,
                      {{1920, 1080, 60, 4}, {1600, 900, 60, 4}, {1280, 720, 60, 4}, {1280, 720, 60, 2}}};
    o.iMain = a_iMain;
    return o;
}

// The files the saves manager starts loading for a slot.
struct qSLoadSeen
{
    // Connected to the saves' loading-start signal. The full path is resolved while the signal is
    // being handled and copied into a std::string, because the engine string is a local.
    void On(qCSaveHelper const& a_ro)
    {
        qCTString<char> s;
        g_oSavesMgr.GetFullPath(a_ro, s);
        m_vPaths.push_back(s.m_sz);
    }
    std::vector<std::string> m_vPaths;
};

// One row of the window test: the displays present and the saved name and size go in, the name and
// size asked of the engine come out.
struct qSWindowCase
{
    char const* m_szWhat;
    std::vector<Pf::FakeDisplay> m_vDisplays;
    char const* m_szSavedName;
    // (0, 0) stands for no chosen size, in which case the display's own size is the starting
    // point.
    qCUInt2 m_u2Saved;
    char const* m_szName;
    qCUInt2 m_u2Size;
};

// The cap is 92 percent on each axis, rounded to nearest: 1920 x 1080 gives 1766.4 x 993.6, so
// 1766 x 994, and 1280 x 1024 gives 1177.6 x 942.08, so 1178 x 942. A size under the cap on both
// axes passes through unchanged.
TEST(qCZ4Game, TheStartWindowFollowsTheSavedDisplayAndSizeCappedTo92Percent)
{
    // Where the saved size is not listed, the height decides. For 1366 x 768 the listed modes
    // taller than 768 are 1080 and 900, and the later one wins, giving 1600 x 900. For 2560 x 1440
    // nothing is taller, so the size falls to (0, 0).
    qSWindowCase const aCases[] = {
        {"(0, 0): the display's size, capped", {Display("Main", 1920, 1080)}, "", {0, 0}, "Main", {1766, 994}},
        {"a listed size below the cap stays", {Display("Main", 1920, 1080)}, "Main", {1280, 720}, "Main", {1280, 720}},
        {"a listed size at the display's is capped", {Display("Main", 1920, 1080)}, "Main", {1920, 1080}, "Main", {1766, 994}},
        {"missing: the last listed taller one", {Display("Main", 1920, 1080)}, "Main", {1366, 768}, "Main", {1600, 900}},
        {"missing, none taller: (0, 0)", {Display("Main", 1920, 1080)}, "Main", {2560, 1440}, "Main", {0, 0}},
        {"only 32-bit modes count", {Display("Main", 1920, 1080)}, "Main", {1280, 720}, "Main", {1280, 720}},
        {"the named display", {Display("Left", 1920, 1080), Display("Right", 1280, 1024)}, "Right", {0, 0}, "Right",
         {1178, 942}},
        {"an unknown name: the last main display",
         {Display("A", 1920, 1080, 0), Display("B", 1920, 1080, 1), Display("C", 1280, 1024, 1), Display("D", 800, 600, 0)},
         "Gone", {0, 0}, "C", {1178, 942}},
        {"an unknown name, no main display: the first", {Display("A", 1280, 1024, 0), Display("B", 1920, 1080, 0)},
         "Gone", {0, 0}, "A", {1178, 942}},
        {"no display at all: nothing to choose", {}, "Main", {1280, 720}, "", {0, 0}},
    };
    // Pointing the executable directory at a temporary folder makes the expected save path
    // predictable. The folder is declared outside the loop because all cases share it.
    qCTestFolder oExe;
    Pf::SetExecutableDirectoryOverride(oExe.Path().c_str());
    for (qSWindowCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // The displays are handed over by address, so the row's vector has to stay alive while the
        // fake is in force; aCases outlives the loop, and the fake is removed after it.
        Pf::SetFakeDisplays(&c.m_vDisplays);
        qSEngineCallLog oLog;
        qCTestEngine oEngine(oLog);
        // The options start from values that no case expects: another size, another name and both
        // flags true. A start-up that left any of them alone would therefore fail the checks
        // below.
        oEngine.SetStartOptions(qCUInt2(640, 480), true, "Before", true);
        qCZ4Game oGame;
        // The saved options, as a load would leave them.
        oGame.GrabLocalSettings().Initialize();
        // Assigned after Initialize(), so nothing that call sets can replace the values under
        // test.
        oGame.GrabLocalSettings().m_sScreenName = qCTStr<char>(c.m_szSavedName);
        oGame.GrabLocalSettings().m_oResolution = c.m_u2Saved;
        qSLoadSeen oSeen;
        // Connected before PreModuleInitialization(), since that call starts the load and a later
        // listener would miss the signal.
        oGame.GrabLocalSettings().GrabSaveHelper().m_oLoadingStartSignal.Add(&oSeen, &qSLoadSeen::On);
        qCRecordingState oFirst;
        oGame.PreModuleInitialization(oFirst);

        EXPECT_EQ(S(oEngine.m_sStartScreenName), c.m_szName);
        EXPECT_EQ(oEngine.m_u2StartSize, c.m_u2Size);
        EXPECT_FALSE(oEngine.m_bStartFullScreen);
        EXPECT_FALSE(oEngine.m_bStartResizable);
        // The local settings' load went to the saves beside the executable.
        EXPECT_EQ(oSeen.m_vPaths, std::vector<std::string>{oExe.Path() + "_Save/Local Settings.ob"});
        oGame.GrabLocalSettings().Terminate();
    }
    // Both overrides are global to the process. Leaving them set would leak into later tests and
    // keep pointers to locals of this one.
    Pf::SetFakeDisplays(nullptr);
    Pf::SetExecutableDirectoryOverride(nullptr);
}

// ---- Start-up and stop ---------------------------------------------------------

// A bitmap font with the given codes, each 10 x 12 at (1, 2), advance 9.
void FillFont(qCFont& a_roFont, std::vector<unsigned int> const& a_vCodes)
{
    // The font is described as BMFont text in memory. The count in the header is taken from the
    // same vector as the char lines, so the two agree for any list of codes.
    std::string s = "info face=\"t\" size=12\ncommon lineHeight=14 base=11 scaleW=64 scaleH=64 pages=1\n"
                    "page id=0 file=\"t_0.png\"\nchars count=" + std::to_string(a_vCodes.size()) + "\n";
    for (unsigned int u : a_vCodes)
        s += "char id=" + std::to_string(u) + " x=1 y=2 width=10 height=12 xoffset=0 yoffset=0 xadvance=9 page=0\n";
    // A fatal assertion in a helper leaves only the helper. The calling test records the failure
    // but goes on with the font as it is.
    ASSERT_TRUE(a_roFont.m_oBmFont.LoadFromTextContent(s.c_str(), unsigned(s.size())));
}

// Returns x, y, width, height and advance, or an empty vector when the font lacks the code. An
// absent glyph can thus be told from a blanked one, which still gives five numbers.
std::vector<float> Glyph(qCFont const& a_roFont, unsigned int a_uCode)
{
    qCBmFontChar const* const p = a_roFont.m_oBmFont.FindCharOrOmit(a_uCode);
    if (!p)
        return {};
    return {p->x, p->y, p->width, p->height, p->xadvance};
}

// Three fonts separate the rules: a main font with all the glyphs, a title font with a tilde and a
// bar, and a main font with neither tilde, bar nor cent. Code 124 is the bar and 162 the cent
// sign.
TEST(qCZ4Game, FontsGetAnEmptyTildeAndTheMainFontTheFixedBarAndCentGlyphs)
{
    qCFont oMainWith, oTitle, oMainWithout;
    FillFont(oMainWith, {'A', '~', 124, 162});
    FillFont(oTitle, {'A', '~', 124});
    FillFont(oMainWithout, {'A'});
    qCZ4Game::PatchFonts(&oMainWith, &oTitle);
    // The title font may be null; the main font is still patched.
    qCZ4Game::PatchFonts(&oMainWithout, nullptr);

    // The blanked tilde keeps its advance of 9, so it draws nothing but still takes up room in a
    // line. The fixed glyph is 35 x 45 at the texture's origin with an advance equal to its width.
    std::vector<float> const vEmpty = {0, 0, 0, 0, 9}, vFixed = {0, 0, 35, 45, 35}, vUntouched = {1, 2, 10, 12, 9};
    EXPECT_EQ(Glyph(oMainWith, '~'), vEmpty);
    EXPECT_EQ(Glyph(oMainWith, 124), vFixed);
    EXPECT_EQ(Glyph(oMainWith, 162), vFixed);
    EXPECT_EQ(Glyph(oMainWith, 'A'), vUntouched);
    EXPECT_EQ(Glyph(oTitle, '~'), vEmpty);
    EXPECT_EQ(Glyph(oTitle, 124), vUntouched) << "the title font keeps its bar";
    // Missing glyphs: the two fixed ones are added, the tilde stays absent.
    EXPECT_EQ(Glyph(oMainWithout, 124), vFixed);
    EXPECT_EQ(Glyph(oMainWithout, 162), vFixed);
    EXPECT_EQ(Glyph(oMainWithout, '~'), std::vector<float>{});
}

class qCZ4GameStartTest : public qCUiTest
{
protected:
    qCZ4GameStartTest()
    {
        // The game desktop is put under the fixture's desktop and handed to the game directly, as
        // Start() is not run here. InitializeGame() needs it in place, because that is where the
        // layers go.
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
    }
    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
};

TEST_F(qCZ4GameStartTest, InitializeAddsTheLayersAndTheMenuKeysExitRemovesTheKeys)
{
    // Taken before start-up, so the check after ExitGame() holds even if the module already had
    // actions of its own.
    unsigned int const uActionsBefore = KeyActionCount();
    m_oGame.InitializeGame(qSTime(), *qNewRecordingState(nullptr, "First"));

    std::vector<std::pair<int, std::string>> vLayers;
    for (unsigned int u = 0; u < m_pGameDesktop->m_vLayers.GetLength(); ++u)
        vLayers.emplace_back(m_pGameDesktop->m_vLayers[u].m_iId, S(m_pGameDesktop->m_vLayers[u].m_sName));
    // Compared as an ordered list of id and name, so a layer added at another position fails even
    // when its id and name are right.
    std::vector<std::pair<int, std::string>> const vExpectedLayers = {
        {262021172, "InGame"},       {266939282, "MessageBox"}, {262021173, "BkgMenu"}, {262021174, "Menu"},
        {262021175, "InGameTopHud"}, {262021176, "Video"},      {262021177, "Loading"}, {262021178, "Fade"},
        {262021179, "WarnMessage"},  {262021180, "Watermark"}};
    EXPECT_EQ(vLayers, vExpectedLayers);

    // In the module in action order, each with its keys, the directions repeating.
    struct
    {
        // Up to three keys strike the same action, and 0 fills an unused slot. Some keys serve
        // several actions: 73 appears in rows 7 and 9, and the last two rows have identical keys.
        unsigned int m_auKeys[3];
        float m_fRestrike;
    } const aExpected[qSZ4MenuKeyAction::Count] = {
        {{59, 110, 106}, 0.2f}, {{60, 111, 107}, 0.2f}, {{61, 112, 108}, 0.2f}, {{62, 113, 109}, 0.2f},
        {{69, 98, 100}, -1.f},  {{70, 99, 101}, -1.f},  {{78, 74, 94}, -1.f},   {{73, 95, 0}, -1.f},
        {{74, 96, 0}, -1.f},    {{73, 96, 0}, -1.f},    {{68, 97, 0}, -1.f},    {{68, 97, 0}, -1.f}};
    // Collects the module's entries that are this game's actions, matched by address. Together
    // with the size check this shows that they are all listed without extras; the order is checked
    // through the priorities below.
    std::vector<qCInputKeyAction*> vInModule;
    qCTNodeList<qCInputKeyAction, 0>& rl = qCInputModule::GetKeyActions();
    for (qCInputKeyAction* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
        for (unsigned int u = 0; u < qSZ4MenuKeyAction::Count; ++u)
            if (p == &m_oGame.GrabMenuKeyAction(u))
                vInModule.push_back(p);
    ASSERT_EQ(vInModule.size(), size_t(qSZ4MenuKeyAction::Count));
    // The module lists them by priority; they joined in action order.
    uint32_t uPreviousPriority = 0;
    // The table is sized by Count, so an action added to the enum without a row here is compared
    // with zeros and fails unless it really has no keys and no delay.
    for (unsigned int u = 0; u < qSZ4MenuKeyAction::Count; ++u)
    {
        SCOPED_TRACE(u);
        qCInputKeyAction const& r = m_oGame.GrabMenuKeyAction(u);
        EXPECT_TRUE(r.IsInModule());
        for (unsigned int k = 0; k < 3; ++k)
            EXPECT_EQ(r.GetValue(k).m_uKey, aExpected[u].m_auKeys[k]);
        EXPECT_FLOAT_EQ(r.GetAutoRestrikeDelay(), aExpected[u].m_fRestrike);
        // Each joined below everything already there.
        EXPECT_GT(r.GetPriority(), uPreviousPriority);
        uPreviousPriority = r.GetPriority();
    }
    EXPECT_EQ(m_oGame.GrabProfile().GetGame(), &m_oGame);

    // Leaving the game undoes more than the keys: the profile loses its pointer to the game and
    // the local settings are terminated.
    m_oGame.ExitGame(qSTime());
    EXPECT_EQ(KeyActionCount(), uActionsBefore);
    for (unsigned int u = 0; u < qSZ4MenuKeyAction::Count; ++u)
        EXPECT_FALSE(m_oGame.GrabMenuKeyAction(u).IsInModule());
    EXPECT_EQ(m_oGame.GrabProfile().GetGame(), nullptr);
    EXPECT_FALSE(m_oGame.GrabLocalSettings().IsInitialized());
}

// The two game fonts cooked from a Debian font into a tree of their own:
// loaded at start-up and given their glyphs, released at stop.
TEST_F(qCZ4GameStartTest, InitializeLoadsAndPatchesTheCookedGameFonts)
{
    // The test needs a real font file at the Debian path and is skipped on machines without it.
    char const* const szSource = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(szSource))
        GTEST_SKIP() << "no " << szSource << " (fonts-dejavu-core)";
    qCTestResourceTree oTree;
    oTree.Write(oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    // Both game fonts are cooked from the same source file, so a difference between their bars
    // afterwards comes from the patching, not from the typeface.
    for (char const* szName : {"Fonts/HalvikTitle~GAM", "Fonts/GrummetPro~GAM"})
    {
        std::string const sCommand = std::string(Q_FONT_COOK) + " '" + oTree.Path() + "' " + szSource + " 24 ui '" +
                                     szName + "' > /dev/null";
        // A zero status means the cooking tool ran and succeeded. Otherwise the whole command is
        // printed so it can be repeated by hand.
        ASSERT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
    }
    // The archives come up on the tree first, then the libraries that read from them, then the
    // game that asks for the fonts. Shutting down at the end runs the other way round.
    g_oArchiveManager.Init(qCTStr<char>(oTree.Path().c_str()));
    qStartLibrariesOnTree(oTree);
    m_oGame.InitializeGame(qSTime(), *qNewRecordingState(nullptr, "First"));
    qCFont* const pMain = m_oGame.GetMainFont();
    qCFont* const pTitle = m_oGame.GetTitleFont();
    ASSERT_NE(pMain, nullptr);
    ASSERT_NE(pTitle, nullptr);
    // A non-null pointer is not proof enough that the cooked file was read, so the default-loaded
    // flag has to be clear as well.
    EXPECT_FALSE(pMain->m_bDefaultLoaded);
    EXPECT_NE(pMain, pTitle);
    std::vector<float> const vFixed = {0, 0, 35, 45, 35};
    EXPECT_EQ(Glyph(*pMain, 124), vFixed);
    EXPECT_EQ(Glyph(*pMain, 162), vFixed);
    std::vector<float> const vMainTilde = Glyph(*pMain, '~'), vTitleTilde = Glyph(*pTitle, '~'),
                             vTitleBar = Glyph(*pTitle, 124);
    // These sizes are asserted before the vectors are indexed below; Glyph() gives an empty one
    // for a missing code, and begin() + 4 would then run past its end.
    ASSERT_EQ(vMainTilde.size(), 5u);
    ASSERT_EQ(vTitleTilde.size(), 5u);
    // The advance depends on the real font and is not known here, so the four rectangle values are
    // compared with zero and the advance is checked separately.
    EXPECT_EQ(std::vector<float>(vMainTilde.begin(), vMainTilde.begin() + 4), std::vector<float>(4, 0.0f));
    EXPECT_EQ(std::vector<float>(vTitleTilde.begin(), vTitleTilde.begin() + 4), std::vector<float>(4, 0.0f));
    EXPECT_GT(vMainTilde[4], 0.0f) << "the tilde keeps its advance";
    ASSERT_EQ(vTitleBar.size(), 5u);
    EXPECT_NE(vTitleBar, vFixed) << "the title font's bar is its own";

    m_oGame.ExitGame(qSTime());
    m_oGame.Stop(qSTime());
    EXPECT_EQ(m_oGame.GetMainFont(), nullptr);
    EXPECT_EQ(m_oGame.GetTitleFont(), nullptr);
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}

// ---- Texts and languages ------------------------------------------------------

// "Texts/Common~GAM.xls" with rows Popup_BtnYes, Popup_BtnOk; "Other~GAM.xls"
// with Popup_BtnOk and Popup_Warning in other rows; the platform table with
// its one row; the game's kind in French.
class qCZ4GameTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The language kinds are global and can survive from an earlier test in the same process,
        // so the kind is switched to French if it exists and added otherwise.
        if (qLocal::IsKindExisting("GAM"_qs))
            qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::FR);
        else
            qLocal::AddKind("GAM"_qs, qSLanguage::FR);
        for (char const* sz : {"Texts/Common~GAM.xls", "Texts/Other~GAM.xls", "Texts/Platform_Specific~GAM.xls"})
            m_oTree.Add(sz);
        std::string const sCooked = qStartCookedLocalText(m_oTree, c_rCommonLocalText);
        // A fatal failure in SetUp makes gtest skip the test body, while TearDown still runs.
        ASSERT_FALSE(sCooked.empty());
        Write(sCooked, {"Popup_BtnYes", "Popup_BtnOk"}, {"Oui", "D'accord"});
        // The row positions are chosen for the cache test: Popup_BtnOk is row 1 in the common
        // table but row 2 here, where row 1 is "Nothing". Popup_BtnYes is left out altogether.
        Write(Beside(sCooked, "Other~GAM.xls"), {"Popup_Warning", "Nothing", "Popup_BtnOk"}, {"Attention", "Rien", "Bon"});
        Write(Beside(sCooked, "Platform_Specific~GAM.xls"), {"PROFILE_DISCO_Consoles"}, {"Profil perdu"});
    }
    void TearDown() override
    {
        // The references are members and would outlive this function, so they are released here,
        // while the library and archive managers still exist.
        m_oGame.m_rCommonLocalText.Unload();
        m_oGame.m_rPlatformSpecificLocalText.Unload();
        m_oGame.m_rCommonLangText.Unload();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Builds the cooked path of another table from a known one: same directory, with whatever
    // follows ".xls" in the known file name appended to the new name. The known name has to
    // contain ".xls", as the + 4 skips exactly that text.
    static std::string Beside(std::string const& a_sCooked, char const* a_szName)
    {
        std::filesystem::path const oCooked(a_sCooked);
        std::string const sFile = oCooked.filename().string();
        return (oCooked.parent_path() / (a_szName + sFile.substr(sFile.find(".xls") + 4))).string();
    }
    static void Write(std::string const& a_sCooked, std::initializer_list<char const*> a_aIds,
                      std::initializer_list<char const*> a_aSentences)
    {
        // Ids go in the table's own file and sentences in its .FR and .RAW companions. An id and
        // its sentence are matched by position, so both lists must have the same length and order.
        WriteList(a_sCooked, a_aIds);
        WriteList(a_sCooked + ".FR", a_aSentences);
        WriteList(a_sCooked + ".RAW", a_aSentences);
    }
    // Kept out of SetUp so that a test can first ask for texts while no table is loaded.
    void LoadTables()
    {
        m_oGame.m_rCommonLocalText = c_rCommonLocalText;
        m_oGame.m_rCommonLocalText.Load();
        m_oGame.m_rPlatformSpecificLocalText = c_rPlatformSpecificLocalText;
        m_oGame.m_rPlatformSpecificLocalText.Load();
        ASSERT_NE(m_oGame.GetCommonLocalTextTable(), nullptr);
    }
    std::string Common(unsigned int a_uValue) { return S(m_oGame.GetCommonLocalText(a_uValue)); }

    qCTestResourceTree m_oTree;
    qCZ4Game m_oGame;
};

// The first lookup of a value stores the row it found, or that there was none, and later lookups
// go by that stored answer. The second half of the test swaps the table to make the stored answers
// visible.
TEST_F(qCZ4GameTextTest, ARowIsLookedUpOnceFoundOrNot)
{
    using T = qSZ4LocalTextCommon;
    EXPECT_EQ(Common(T::Popup_BtnOk), "") << "no table yet";
    // -1 marks a value not yet looked up. A question asked too early must leave it so, or the text
    // would stay missing once the table has loaded.
    EXPECT_EQ(m_oGame.GetCommonLocalTextCache(T::Popup_BtnOk), -1) << "nothing learnt without a table";
    LoadTables();
    EXPECT_EQ(Common(T::Popup_BtnOk), "D'accord");
    EXPECT_EQ(Common(T::Popup_Warning), "") << "a row the table does not hold";
    EXPECT_EQ(Common(T::Count), "") << "past the values";
    // The largest unsigned value checks that the range test holds far past the end, not just at
    // Count.
    EXPECT_EQ(Common(0xFFFFFFFFu), "");
    EXPECT_EQ(S(m_oGame.GetPlatformSpecificLocalText(qSZ4LocalTextPlatformSpecific::PROFILE_DISCO_Consoles)),
              "Profil perdu");
    EXPECT_EQ(S(m_oGame.GetPlatformSpecificLocalText(1)), "");

    // Another table in place of the common one: the places learnt stay, so
    // the found row reads the same place and the absent one stays absent
    // although this table holds it.
    m_oGame.m_rCommonLocalText = qCResourceRef("Texts"_qs, "Other~GAM.xls"_qs, qCTRegisterClass<qCLocalText>::MetaClass());
    m_oGame.m_rCommonLocalText.Load();
    // Popup_BtnOk was learnt as row 1, and row 1 of this table is "Rien". A fresh lookup would
    // have found row 2 and given "Bon".
    EXPECT_EQ(Common(T::Popup_BtnOk), "Rien");
    EXPECT_EQ(Common(T::Popup_Warning), "");
    // A value not asked before is looked up in this table.
    EXPECT_EQ(Common(T::Popup_BtnYes), "");
}

TEST_F(qCZ4GameTextTest, TheBridgeNamesCommonElementsThroughTheScenesGame)
{
    // The bridge is static and reaches the texts through the scene it was given and that scene's
    // game, so the scene must know its game for the names to be found.
    qCZ4GameScene oScene;
    oScene._SetGame(&m_oGame);
    qCZ4Bridge::SetupGameScene(oScene);
    auto const Name = [](char const* a_sz) { return S(qCZ4Bridge::GetCommonElementNameFromId(qCTStr<char>(a_sz))); };
    // The bridge answers with a readable sentence in place of a text: one when the table is not
    // loaded, another that quotes the id when no row has it. An empty id is quoted as nothing,
    // which leaves two spaces in a row.
    EXPECT_EQ(Name("Popup_BtnOk"), "Common text not loaded");
    LoadTables();
    EXPECT_EQ(Name("Popup_BtnOk"), "D'accord");
    EXPECT_EQ(Name("Popup_Nope"), "Text with id Popup_Nope not found in Common Element text");
    EXPECT_EQ(Name(""), "Text with id  not found in Common Element text");
    // The bridge lets go of the scene before the scene loses its game and goes out of scope, since
    // the bridge's state lasts beyond this test.
    qCZ4Bridge::UnSetupGameScene();
    oScene._ClearGame();
}

TEST(qCZ4Game, StartDeclaresTheGamesLanguagesStopReleasesWhatStartTook)
{
    qCZ4Game oGame;
    oGame.Start(qSTime());
    std::vector<unsigned int> vLanguages;
    for (unsigned int u = 0; u < qLocal::GetKindAvailableLanguages("GAM"_qs).GetLength(); ++u)
        vLanguages.push_back(qLocal::GetKindAvailableLanguages("GAM"_qs)[u]);
    using L = qSLanguage;
    // Checks that each of these is present, not that the list is equal, so further languages or
    // another order do not fail the test.
    for (unsigned int e : {L::FR, L::ES, L::IT, L::DE, L::RU, L::KO, L::ZH_T})
        EXPECT_NE(std::find(vLanguages.begin(), vLanguages.end(), e), vLanguages.end()) << S(L::GetSymbol(e));
    EXPECT_TRUE(oGame.IsStarted());
    oGame.Stop(qSTime());
    EXPECT_FALSE(oGame.IsStarted());
    EXPECT_EQ(oGame.GetMainFont(), nullptr);
    EXPECT_EQ(oGame.GetCommonLocalTextTable(), nullptr);
    EXPECT_EQ(oGame.m_pRenderPipeline, nullptr);
}

// ---- The pipeline --------------------------------------------------------------

class qCZ4GamePipelineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The root directory does not exist. The PostFx archive and its three material entries are
        // made by hand, so their names can be found without any files behind them.
        g_oArchiveManager.Init("/nonexistent/z4game/"_qs);
        g_oLibraryManager.Init(&g_oArchiveManager);
        qCArchive& roPostFx = g_oArchiveManager._CreateArchive("PostFx"_qs, false);
        for (char const* sz : {"LightingFx.mat.ot", "PostFx.mat.ot", "NoPostFx.mat.ot"})
            roPostFx.AddEntry(qCTStr<char>(sz), qCTStr<char>(sz));
        // The view gets its size and off-screen target before the game attaches a pipeline to it.
        m_oView.SetSize(qCUInt2(320, 180));
        m_oView.CreateOffScreenRt(true);
        m_pView._Set(&m_oView);
        m_oGame.SetupRenderPipeline(m_pView, qSGameRenderPipelineMode::Type{});
        // The cast gives null if the game attached another kind of pipeline. SetUp and TearDown
        // allow for that, and the first test asserts it is not so.
        m_pPipeline = dynamic_cast<qCZ4RenderPipeline*>(m_oView.GetPipeline());
        // The game holds the pipeline it made, as its start takes it.
        m_oGame.m_pRenderPipeline = m_pPipeline;
        if (m_pPipeline)
            m_pPipeline->Init();
    }
    void TearDown() override
    {
        // The game drops its pointer first, because it is destroyed after TearDown and must not
        // reach a pipeline already destroyed. The view then lets go of the pipeline and the render
        // target before the managers shut down.
        m_oGame.m_pRenderPipeline = nullptr;
        if (m_pPipeline)
            m_pPipeline->Destroy();
        m_oView.SetPipeline(nullptr);
        m_oView.m_pOffScreenRt = qCTResourcePtr<qCRenderTarget>();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Searches the global material parameters by id and checks the type as well. (-1, -1, -1) is
    // the answer when there is no such parameter, which differs from the position the camera test
    // sets.
    static qCVec3 ViewPos()
    {
        qCShaderParamSet const& ro = qCMaterial::ms_oGlobalParams;
        for (unsigned int u = 0; u < ro.GetParamCount(); ++u)
            if (ro.GetParam(u)->m_oId == qCGfxId("g_ViewPos"))
                if (auto const* p = dynamic_cast<qCTShaderParam<qCVec3> const*>(ro.GetParam(u)))
                    return p->GetValue();
        return qCVec3(-1.0f, -1.0f, -1.0f);
    }
    // Both camera getters go straight through the pipeline and its base layer, so a test should
    // assert that the two exist before using them.
    qCCamera const* RenderCamera() const { return m_pPipeline->m_pBaseLayer->m_pRenderCamera; }
    qCCamera const* CullingCamera() const { return m_pPipeline->m_pBaseLayer->m_pCullingCamera; }

    qSRenderCallLog m_oCalls;
    // Declared after m_oCalls, which it is built on: members are constructed in this order and
    // destroyed in reverse.
    qCFrameRecordingModule m_oModule{m_oCalls};
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
    qCZ4Game m_oGame;
    qCZ4RenderPipeline* m_pPipeline = nullptr;
};

TEST_F(qCZ4GamePipelineTest, TheGamesPipelineDrawsWithTheFreeCameraWhenOnAndCullsWithTheMainOne)
{
    ASSERT_NE(m_pPipeline, nullptr);
    ASSERT_NE(m_pPipeline->m_pBaseLayer, nullptr) << "its layers are made";
    ASSERT_NE(m_pPipeline->m_pCopyPostFxLayer, nullptr);
    EXPECT_FLOAT_EQ(m_pPipeline->m_pBaseLayer->m_fAutoSizeFactor, 1.0f);
    EXPECT_EQ(RenderCamera(), &m_oGame.GrabCamera());
    EXPECT_EQ(CullingCamera(), &m_oGame.GrabCamera());

    // An empty stack: the base answers false and nothing changes.
    m_oGame.EnableFreeCam(true, false);
    EXPECT_FALSE(m_oGame.PreUpdate(qSTime()));
    EXPECT_EQ(RenderCamera(), &m_oGame.GrabCamera());

    m_oGame.GrabStack().Push(*qNewRecordingState(nullptr, "S"));
    m_oGame.GrabFreeCamera().SetPos(qCVec3(3.0f, 4.0f, 5.0f));
    // With the free camera on, only the drawing side changes. Culling stays with the main camera,
    // so flying around shows what the main camera's culling leaves.
    EXPECT_TRUE(m_oGame.PreUpdate(qSTime()));
    EXPECT_EQ(RenderCamera(), &m_oGame.GrabFreeCamera());
    EXPECT_EQ(CullingCamera(), &m_oGame.GrabCamera());
    // The main camera was not moved, so this position can only have come from the free one.
    EXPECT_EQ(ViewPos(), qCVec3(3.0f, 4.0f, 5.0f)) << "the render camera was fed";

    m_oGame.EnableFreeCam(false, false);
    EXPECT_TRUE(m_oGame.PreUpdate(qSTime()));
    EXPECT_EQ(RenderCamera(), &m_oGame.GrabCamera());
    m_oGame.GrabStack().PopAll(qSTime());
}

TEST_F(qCZ4GamePipelineTest, TheScenesGraphAndTheBridgesBackgroundReachThePipelineAndLeaveIt)
{
    qCZ4GameScene oScene;
    oScene._SetGame(&m_oGame);
    // Called by hand, as no game assigns the scene here. It makes the scene known to the game and
    // gives its graph to the base and transparent layers.
    oScene.GameAssigned();
    EXPECT_EQ(m_oGame.GetGameScene(), &oScene);
    EXPECT_EQ(m_pPipeline->m_pBaseLayer->GetSceneGraph(), &oScene.GrabSceneGraph());
    EXPECT_EQ(m_pPipeline->m_pTransparentLayer->GetSceneGraph(), &oScene.GrabSceneGraph());

    // The bridge's background graph goes to two layers of its own, apart from the scene's graph,
    // and the bridge's root node hangs under that graph's root.
    qCZ4Bridge::SetupGameScene(oScene);
    EXPECT_EQ(m_pPipeline->m_pBgLayer->GetSceneGraph(), &qCZ4Bridge::GrabBgSceneGraph());
    EXPECT_EQ(m_pPipeline->m_pBgTransparentLayer->GetSceneGraph(), &qCZ4Bridge::GrabBgSceneGraph());
    EXPECT_EQ(qCZ4Bridge::GrabBgRoot().GetParent(), &qCZ4Bridge::GrabBgSceneGraph().GrabRootNode());
    qCZ4Bridge::UnSetupGameScene();

    oScene.GameClearing();
    EXPECT_EQ(m_oGame.GetGameScene(), nullptr);
    EXPECT_EQ(m_pPipeline->m_pBaseLayer->GetSceneGraph(), nullptr);
    EXPECT_EQ(m_pPipeline->m_pBgLayer->GetSceneGraph(), nullptr);
    oScene._ClearGame();
}

TEST_F(qCZ4GamePipelineTest, TheBridgeReadsDifficultyAndCameraDistancesFromTheScenesGame)
{
    // Without a scene the bridge falls back on fixed answers: difficulty 0 and distances 90 and
    // 100.
    EXPECT_EQ(qCZ4Bridge::GetCurrentDifficultyLvl(), 0u) << "no scene";
    EXPECT_FLOAT_EQ(qCZ4Bridge::GetDefaultStartDisappearCamDist(), 90.0f);
    EXPECT_FLOAT_EQ(qCZ4Bridge::GetDefaultMaxCamDist(), 100.0f);
    qCZ4GameScene oScene;
    oScene._SetGame(&m_oGame);
    qCZ4Bridge::SetupGameScene(oScene);
    m_oGame.GrabLocalSettings().m_uDifficulty = 2;
    EXPECT_EQ(qCZ4Bridge::GetCurrentDifficultyLvl(), 2u);
    // 40 and 55 differ from the fallback values, so reading them back proves that the pipeline's
    // settings are consulted. After the reset the answers equal the fallbacks again.
    m_pPipeline->m_oGameRenderSettings.m_fStartDisappearDist = 40.0f;
    m_pPipeline->m_oGameRenderSettings.m_fMaxCameraDist = 55.0f;
    EXPECT_FLOAT_EQ(qCZ4Bridge::GetDefaultStartDisappearCamDist(), 40.0f);
    EXPECT_FLOAT_EQ(qCZ4Bridge::GetDefaultMaxCamDist(), 55.0f);
    m_pPipeline->m_oGameRenderSettings.ResetToDefault();
    EXPECT_FLOAT_EQ(qCZ4Bridge::GetDefaultStartDisappearCamDist(), 90.0f);
    EXPECT_FLOAT_EQ(qCZ4Bridge::GetDefaultMaxCamDist(), 100.0f);
    qCZ4Bridge::UnSetupGameScene();
    oScene._ClearGame();
}

// ---- What belongs to the game, and the menus ------------------------------------

TEST(qCZ4Game, ObjectsComponentsAndStatesFindTheGame)
{
    qCZ4Game oGame;
    qCZ4GameScene oScene;
    oScene._SetGame(&oGame);
    // Three ways to the game are covered: an object with its scene and game set, a component
    // through its own pointer, and a state through the stack it was pushed on.
    qCGameObject oObject;
    oObject.SetScene(&oScene);
    oObject.SetGame(&oGame);
    EXPECT_EQ(&qZ4GetGame(oObject), &oGame);
    qCGoComponent oComponent;
    oComponent.m_pGame = &oGame;
    EXPECT_EQ(&qZ4GetGame(oComponent), &oGame);
    qIGameState* const pState = qNewRecordingState(nullptr, "S");
    oGame.GrabStack().Push(qSTime(), *pState);
    EXPECT_EQ(&qZ4GetGame(*pState), &oGame);
    oGame.GrabStack().PopAll(qSTime());
    // The links are undone by hand before the locals go out of scope.
    oObject.SetScene(nullptr);
    oScene._ClearGame();
}

// Records the presses of the grid's game buttons.
struct qSZ4Presses
{
    // The event is ignored and all buttons share one counter, so the tests learn how many presses
    // happened but not on which button.
    void On(qCUIEvent&) { ++m_uCount; }
    unsigned int m_uCount = 0;
};

// The menu keys struck as the window system's key events, on the off-screen
// shell; the zone on its own, outside any desktop.
class qCZ4GameMenuTest : public qCInputTest
{
protected:
    void SetUp() override
    {
        qCInputTest::SetUp();
        // Adds the menu keys alone, without the rest of InitializeGame(), so no desktop or layers
        // are needed.
        m_oGame.AddMenuKeyActions();
        m_pZone = new qCUINavigableZone;
    }
    void TearDown() override
    {
        // The zone goes before the base fixture is torn down, and its buttons go with it.
        m_pZone->DestroyAndDelete();
        qCInputTest::TearDown();
    }
    // A 2 x 2 grid of game buttons, focus on the top left.
    void MakeGrid()
    {
        // The order of creation is the order in the grid: b0 and b1 on the top row, b2 and b3
        // below them.
        for (char const* sz : {"b0", "b1", "b2", "b3"})
        {
            qCUIGameButton* const p = new qCUIGameButton;
            p->SetIdentifier(qCTStr<char>(sz));
            p->m_oOnActivated = qCTCall1<qCUIEvent&>(&m_oPresses, &qSZ4Presses::On);
            m_pZone->AddChild(*p);
            m_pZone->RegisterNavigable(*p);
        }
        // The grid is laid out once all four buttons are registered. The false below means that
        // moving the focus does not press a button by itself.
        m_pZone->SetupAsGrid(2);
        m_pZone->InitNavigables(false, nullptr);
    }
    // The keys go down: the events pumped, then the input step.
    void Strike(std::vector<uint32_t> const& a_vKeys, Pf::EEventKind a_eKind = Pf::EEventKind::KeyDown)
    {
        // The codes are the engine's and are translated to the Mac's key codes, since the events
        // enter as the window system would send them.
        for (uint32_t u : a_vKeys)
            Pf::PushEvent(Key(a_eKind, uint16_t(qSInputKey::ToMac(u)), ""));
        qMac::PeekTranslateDispatchMessage();
        // Each step lasts 0.05 seconds, less than the directions' 0.2 second repeat delay, so a
        // key held for one menu frame counts as one stroke.
        m_oTime.Increment(0.05f);
        g_oMainScheduler.Run(m_oTime);
    }
    // One menu frame with these keys struck, released after it.
    void Frame(std::vector<uint32_t> const& a_vKeys, bool a_bTabs = false)
    {
        // The navigation is read between the key going down and coming up. The release matters for
        // the next frame, where the same key must count as newly struck.
        Strike(a_vKeys);
        if (a_bTabs)
            qZ4UpdateTabNavigation(m_oGame, *m_pZone);
        else
            qZ4UpdateMenuNavigation(m_oGame, *m_pZone);
        Strike(a_vKeys, Pf::EEventKind::KeyUp);
    }
    std::string Current() const { return m_pZone->GetCurrent() ? m_pZone->GetCurrent()->m_sIdentifier.m_sz : "none"; }

    qCZ4Game m_oGame;
    qCUINavigableZone* m_pZone = nullptr;   // with its buttons
    qSZ4Presses m_oPresses;
};

// The steps run in sequence: each starts from the focus left by the one before, and the press
// count adds up over all of them. From b2, for example, up goes to b0 and right then goes to b1
// within a single frame.
TEST_F(qCZ4GameMenuTest, TheMenuKeysMoveTheFocusWhereTheZoneCanGoAndValidatePressesTheButton)
{
    MakeGrid();
    struct
    {
        std::vector<uint32_t> m_vKeys;
        bool m_bTabs;
        char const* m_szFocus;
        unsigned int m_uPresses;
    } const aSteps[] = {
        {{qSInputKey::KEY_Up}, false, "b0", 0},            // nowhere up: nothing moves
        {{qSInputKey::KEY_Right}, false, "b1", 0},
        {{qSInputKey::KEY_Down}, false, "b3", 0},
        {{qSInputKey::KEY_Down, qSInputKey::KEY_Left}, false, "b2", 0},   // down cannot, left can
        {{qSInputKey::KEY_Up, qSInputKey::KEY_Right}, false, "b1", 0},    // up, then right from there
        {{qSInputKey::KEY_Space}, false, "b1", 1},
        {{qSInputKey::KEY_Return}, false, "b1", 2},
        {{qSInputKey::KEY_Right}, true, "b1", 2},                         // tabs read only their two actions
        {{69}, true, "b0", 2},                                            // previous tab moves left
        {{70}, true, "b1", 2},                                            // next tab moves right
        {{qSInputKey::KEY_Space}, true, "b1", 3},
    };
    for (auto const& c : aSteps)
    {
        Frame(c.m_vKeys, c.m_bTabs);
        EXPECT_EQ(Current(), c.m_szFocus) << c.m_vKeys[0];
        EXPECT_EQ(m_oPresses.m_uCount, c.m_uPresses) << c.m_vKeys[0];
    }
    // A move takes the stroke: nothing else reads it this frame.
    Strike({qSInputKey::KEY_Left});
    EXPECT_TRUE(m_oGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Left).GetJustStroke());
    qZ4UpdateMenuNavigation(m_oGame, *m_pZone);
    EXPECT_EQ(Current(), "b0");
    EXPECT_FALSE(m_oGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Left).GetJustStroke());
    Strike({qSInputKey::KEY_Left}, Pf::EEventKind::KeyUp);
}

TEST_F(qCZ4GameMenuTest, NoPressWhenTheZonePressesOnSelectionNorAnythingWithoutElements)
{
    // The zone has no buttons yet, so a validate key must be harmless and leave no current
    // element.
    Frame({qSInputKey::KEY_Space});
    EXPECT_EQ(Current(), "none");
    MakeGrid();
    m_pZone->InitNavigables(true, nullptr);
    // Taken after the zone is set up again, because selecting the first button may itself press it
    // in this mode. What counts is that the validate key adds no press of its own.
    unsigned int const uBefore = m_oPresses.m_uCount;
    Frame({qSInputKey::KEY_Space});
    EXPECT_EQ(m_oPresses.m_uCount, uBefore);
    // Moving still works in this mode; no press count is checked after it.
    Frame({qSInputKey::KEY_Right});
    EXPECT_EQ(Current(), "b1");
}
} // namespace
