// The manifest test on the generated tree: every reference the program
// declares, every name it builds at run time, every file the game engine
// reads and every screen's windows and animations resolve and load. The
// rows of what each builder writes are added by that builder's own test
// file (qCContentManifestAdd); these are the program's own declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "Common/Audio/qSound.h"
#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Localization/qLocalText.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qGlobalResourceRef.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Video/qVideo.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4Hud.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4RenderPipeline.h"
#include "bridge/qCZ4Video.h"
#include "bridge/qZ4Inputs.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentTree_testutil.h"

namespace
{
// Names the program builds at run time, and references of states that are
// not written yet, as their descriptions give them.
qCContentManifestAdd const s_oProgramNames(
    {
        // The root state: the settings level, its screens and the logo videos.
        {"Settings", "RootSettings.level.ot", &qContentClassOf<qCGameStream>, "root state"},
        {"Ui", "Menus/SystemMessageUiDesc.level.ot", &qContentClassOf<qCGameStream>, "root state"},
        {"Ui", "Menus/EngagementUiDesc.level.ot", &qContentClassOf<qCGameStream>, "root state"},
        {"Ui", "Menus/NowSavingUiDesc.level.ot", &qContentClassOf<qCGameStream>, "root state"},
        {"Ui", "Menus/SplashScreenUiDesc.level.ot", &qContentClassOf<qCGameStream>, "root state"},
        {"Ui", "Menus/CreditsUiDesc.level.ot", &qContentClassOf<qCGameStream>, "root state"},
        {"Ui", "Menus/CreditsBigTitleUiDesc.level.ot", &qContentClassOf<qCGameStream>, "root state"},
        {"Ui", "Menus/CreditsTitleUiDesc.level.ot", &qContentClassOf<qCGameStream>, "root state"},
        {"Ui", "Menus/CreditsNameUiDesc.level.ot", &qContentClassOf<qCGameStream>, "root state"},
        {"Videos", "Corvane.ogv", &qContentClassOf<qCVideo>, "root state's logo videos"},
        {"Videos", "Corvane.ogg", &qContentClassOf<qCMusic>, "root state's logo videos"},
        {"Videos", "Vandrel.ogv", &qContentClassOf<qCVideo>, "root state's logo videos"},
        {"Videos", "Vandrel.ogg", &qContentClassOf<qCMusic>, "root state's logo videos"},
        {"Videos", "QEngine.ogv", &qContentClassOf<qCVideo>, "root state's logo videos"},
        {"Videos", "QEngine.ogg", &qContentClassOf<qCMusic>, "root state's logo videos"},
        // Level 0's engine levels, "Level{n}/Level{n}Sets" and "_All".
        {"Levels", "Level0/Level0Sets.level.ot", &qContentClassOf<qCGameStream>, "level loading, level 0"},
        {"Levels", "Level0/Level0_All.level.ot", &qContentClassOf<qCGameStream>, "level loading, level 0"},
        // The four hero models the game scene's set-up requests.
        {"KModels", "Personnages/Heros/Corlan/Her_Corlan01.fbx", &qContentClassOf<qCGeometry>, "game scene set-up"},
        {"KModels", "Personnages/Heros/Corlan/DLC_Corlan01.fbx", &qContentClassOf<qCGeometry>, "game scene set-up"},
        {"KModels", "Personnages/Heros/Grummet/Her_Grummet01.fbx", &qContentClassOf<qCGeometry>, "game scene set-up"},
        {"KModels", "Personnages/Heros/Grummet/DLC_Grummet01.fbx", &qContentClassOf<qCGeometry>, "game scene set-up"},
        // The default particle set-up's material.
        {"samples", "Materials/default_particle.mat.ot", &qContentClassOf<qCMaterial>, "default particle set-up"},
    },
    {
        // The game engine's files of the game and level 0.
        {"K/GAME.KWN", "game engine, the game"},
        {"K/LVL000\\LVL00.KWN", "game engine, level 0"},
        {"K/LVL000\\STR00_00.KWN", "game engine, level 0's first stream"},
        {"K/00GLOC.KWN", "game engine, level 0's global texts"},
        {"K/LVL000\\00LLOC00.KWN", "game engine, level 0's local texts"},
        // Voice 1 in the default language.
        {"KAudio/Voix/EN/0001.wav", "voices"},
    });

// The tree opened, classes and global references set up, and the UI test's
// desktop to build screens on.
class qCContentManifestTest : public qCUiTest
{
protected:
    // The order matters: the library manager is handed the archive manager, so that one is
    // initialised and scanned first. A failed ASSERT_TRUE returns from here at once; gtest then
    // skips the test body but still calls TearDown, which is why the flag is set last.
    void SetUp() override
    {
        // EveryRegisteredGlobalReferenceLoads checks references with the class they hold
        // themselves, so they are set up before a test body runs.
        qIGlobalResourceRef::InitializeAll();
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        g_oArchiveManager.Init(sRoot);
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini")));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bOpen = true;
    }
    void TearDown() override
    {
        // False when the scan in SetUp failed: the library manager was then not initialised.
        if (!m_bOpen)
            return;
        // Reverse of SetUp: the library manager was initialised on the archive manager, so it goes
        // down first.
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Appends one line, the reason followed by a_szWho in brackets, when the reference does not
    // load, and nothing when it does. It collects instead of asserting, so one run reports all the
    // broken references of a test. A null a_pClass keeps the class the reference already holds.
    static void Check(qCResourceRef const& a_oRef, qIMetaClass const* a_pClass, char const* a_szWho, std::string& a_rs)
    {
        // The override goes into a copy: the references passed in are shared globals and keep
        // their own class.
        qCResourceRef oRef = a_oRef;
        oRef.m_pClass = a_pClass ? a_pClass : a_oRef.m_pClass;
        // An empty string means the resource loads as that class; other text is the reason it does
        // not.
        std::string const s = qContentCheckResource(oRef);
        if (!s.empty())
            a_rs += s + " (" + a_szWho + ")\n";
    }

    // Set as the last step of SetUp and read by TearDown, so the shutdowns run just when both
    // managers were initialised.
    bool m_bOpen = false;
};
} // namespace

// Walks the global list in which these references are linked, so a newly registered one is covered
// without a change here. References outside that list are the business of the next test.
TEST_F(qCContentManifestTest, EveryRegisteredGlobalReferenceLoads)
{
    std::string sFailures;
    unsigned int uChecked = 0;
    qCTNodeList<qIGlobalResourceRef, 0>* const pList = qCTGlobalListNode<qIGlobalResourceRef, 0>::GetGlobalList();
    ASSERT_NE(pList, nullptr);
    // The list itself decides whether p is past its last node; the end is not tested as a null
    // pointer.
    for (qIGlobalResourceRef* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
    {
        // A reference that names nothing has nothing to load; it is neither checked nor counted.
        if (p->IsEmpty())
            continue;
        ++uChecked;
        Check(*p, nullptr, "a global reference", sFailures);
    }
    // Without this count the test would pass on an empty list, or on one holding nothing but empty
    // references, since sFailures would stay empty as well.
    EXPECT_GT(uChecked, 0u);
    EXPECT_EQ(sFailures, "");
}

// The references are listed by hand, grouped by the state or feature that uses them. A new
// reference in the bridge needs its own line here, with the class its user requests it as.
TEST_F(qCContentManifestTest, EveryReferenceOfTheBridgeLoads)
{
    std::string sFailures;
    qIMetaClass const* const pLevel = qCTRegisterClass<qCGameStream>::MetaClass();
    qIMetaClass const* const pTexture = qCTRegisterClass<qCTexture>::MetaClass();
    qIMetaClass const* const pFont = qCTRegisterClass<qCFont>::MetaClass();
    qIMetaClass const* const pText = qCTRegisterClass<qCLocalText>::MetaClass();
    qIMetaClass const* const pMaterial = qCTRegisterClass<qCMaterial>::MetaClass();
    // References built during static initialisation may hold no class yet:
    // each is checked as the class its user requests it as.
    Check(g_oHalvikTitleMainFont, pFont, "game, title font", sFailures);
    Check(g_oGrummetProMainFont, pFont, "game, main font", sFailures);
    Check(c_rCommonLocalText, pText, "game, common texts", sFailures);
    Check(c_rPlatformSpecificLocalText, pText, "game, platform texts", sFailures);
    Check(c_rCommonLangText, pText, "game, language names", sFailures);
    // Built in place with a null class; Check fills in pText before the resource is looked up.
    Check(qCResourceRef("Texts"_qs, "KTexts~GAM.xls"_qs, nullptr), pText, "bridge, game-engine texts", sFailures);
    Check(c_rrInGameSettingsLevel, pLevel, "play state, settings", sFailures);
    Check(c_rrBlackBandsLevelUI, pLevel, "play state, black bands", sFailures);
    // The braces hold pointers because a list of references by value would copy each one.
    for (qCResourceRef const* p : {&g_oZ4PcKeyboardButtons, &g_oZ4Ps4Buttons, &g_oZ4XOneButtons, &g_oZ4SwitchButtons})
        Check(*p, pTexture, "input pictures", sFailures);
    // Iterates the video state's own array, so a screen added there is checked without a change
    // here.
    for (qCResourceRef const& ro : qCZ4VideoGs::c_arScreens)
        Check(ro, pLevel, "video state", sFailures);
    Check(qCZ4VideoGs::c_rDecodeMaterial, pMaterial, "video state, decoding", sFailures);
    for (qCResourceRef const* p : {&c_rrZ4FrontHudUiDescLevel, &c_rrZ4BackHudUiDescLevel, &c_rrZ4HudHeartElementUiDescLevel,
                                   &c_rrZ4HudShieldElementUiDescLevel, &c_rrZ4MsgBoxHudUiDescLevel})
        Check(*p, pLevel, "HUD", sFailures);
    Check(c_rrZ4MsgBoxHelmetIcon, pTexture, "message-box HUD", sFailures);
    Check(g_rrBrightPassFx, qCTRegisterClass<qCShader>::MetaClass(), "render pipeline", sFailures);
    Check(g_rrDirectCopyFx, qCTRegisterClass<qCShader>::MetaClass(), "render pipeline", sFailures);
    for (qCResourceRef const* p : {&g_rrLightingFxMaterial, &g_rrNoPostFxMaterial, &g_rrPostFxMaterial})
        Check(*p, pMaterial, "render pipeline", sFailures);
    EXPECT_EQ(sFailures, "");
}

// Goes through the rows collected by the qCContentManifestAdd objects, s_oProgramNames above among
// them: first the resources, read through the managers as a class, then the plain files, looked up
// under the root folder.
TEST_F(qCContentManifestTest, EveryNameOfTheManifestLoads)
{
    std::string sFailures;
    for (qSContentResourceRow const& ro : qContentManifestResources())
    {
        // The text for a row already ends with the row's user in brackets, so just the line break
        // is added here, unlike in Check.
        std::string const s = qContentCheckResource(ro);
        if (!s.empty())
            sFailures += s + "\n";
    }
    for (qSContentFileRow const& ro : qContentManifestFiles())
    {
        // The lookup resolves case and both separators, so rows may keep the mixed spelling the
        // game engine uses, such as K/LVL000\LVL00.KWN.
        std::string const s = qContentCheckFile(Q_RESOURCE_ROOT, ro);
        if (!s.empty())
            sFailures += s + "\n";
    }
    EXPECT_EQ(sFailures, "");
}

TEST_F(qCContentManifestTest, EveryScreenHoldsItsWindowsAndAnimations)
{
    std::string sFailures;
    // The returned text ends each failure with its own line break, so the results are joined as
    // they are. A check leaves no window on the desktop, so one desktop serves all the rows.
    for (qSContentScreenRow const& ro : qContentManifestScreens())
        sFailures += qContentCheckScreen(*m_pDesktop, ro);
    EXPECT_EQ(sFailures, "");
}

// Archive ids compare without case, so two folders differing by case would
// make two archives of one id.
TEST_F(qCContentManifestTest, NoTwoArchiveFoldersDifferOnlyByCase)
{
    for (char const* szBase : {"", "_Cooking/"})
    {
        // A fresh set for each base: a folder in the root and its counterpart under _Cooking/ may
        // share a name. Within one base, "Ui" and "ui" both become "ui", and the second insert
        // fails.
        std::set<std::string> sLower;
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + szBase))
        {
            // Archives are folders, so plain files beside them, such as EngineSettings.ini, do not
            // count.
            if (!rEntry.is_directory())
                continue;
            std::string s = rEntry.path().filename().string();
            // The parameter is an unsigned char because tolower is undefined for negative values,
            // which a plain char can hold for bytes above 127.
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            EXPECT_TRUE(sLower.insert(s).second) << "two folders of " << szBase << " differ only by case: " << s;
        }
    }
}

// ---- The checks themselves, on a small tree of their own ---------------------------

namespace
{
// "Ok": a description whose root holds FRAME > (label TITLE, picture PIC);
// "Empty": a level without a description.
std::vector<qSWindowDescTestLevel> _qContentManifestLevels()
{
    // OUTSIDE sits beside FRAME, directly under ROOT, so that a check can ask for a window that
    // exists but not in the parent named. The description object is called OkDesc, which the check
    // for OtherDesc relies on.
    return {
        {"Ok",
         [](qCGameLevel& l) {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "OkDesc", "ROOT");
             qC2dElementDesc* const pFrame = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "FRAME");
             WindowDescTestAdd<qC2dLabelDesc>(*pFrame, "TITLE")->m_sText = "Title"_qs;
             WindowDescTestAdd<qC2dPictureDesc>(*pFrame, "PIC");
             WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, "OUTSIDE");
         }},
        {"Empty", nullptr},
    };
}

// Serves the two levels above, which the tests address as Menus/Ok.level.ot and
// Menus/Empty.level.ot, and two extra files. The expected texts below depend on exactly this
// content.
class qCContentManifestCheckTest : public qCWindowDescTest
{
public:
    // K/GAME.KWN is there for the file check to find under another spelling; Ui/Menus/Raw.png
    // gives the resource check a stream that is requested with no class.
    qCContentManifestCheckTest() : qCWindowDescTest(_qContentManifestLevels(), {"K/GAME.KWN", "Ui/Menus/Raw.png"}) {}
};
} // namespace

// Of the seven window rows the first three pass silently; the other four and the animation give
// one line each, in row order with the animation last.
TEST_F(qCContentManifestCheckTest, ScreenChecksNameEachMissingWindowAndWrongClass)
{
    // A window row is parent, name and class. An empty parent searches the whole screen, so TITLE
    // is found although it lies inside FRAME, and a null class accepts a window of any class. The
    // empty second field takes the description without asking for a name.
    qSContentScreenRow const oRow{
        "Menus/Ok.level.ot",
        "",
        {
            {"", "FRAME", nullptr},
            {"FRAME", "TITLE", &qContentClassOf<qCUILabel>},
            {"FRAME", "PIC", &qContentClassOf<qCUIPicture>},
            {"FRAME", "OUTSIDE", nullptr},              // exists, but not inside FRAME
            {"FRAME", "GONE", nullptr},                 // nowhere
            {"", "TITLE", &qContentClassOf<qCUIPicture>},  // a label where a picture is asked for
            {"NO_FRAME", "PIC", nullptr},
        },
        {{"FRAME", "NoSuchAnimation"}},
    };
    // The whole text is compared, so the order and wording of the messages are fixed here too. The
    // class names come from qContentClassName, so they are not spelled out.
    EXPECT_EQ(qContentCheckScreen(*m_pDesktop, oRow),
              "Menus/Ok.level.ot: OUTSIDE in FRAME: missing\n"
              "Menus/Ok.level.ot: GONE in FRAME: missing\n"
              "Menus/Ok.level.ot: TITLE: a " + qContentClassName(qCTRegisterClass<qCUILabel>::MetaClass()) + ", not a " +
                  qContentClassName(qCTRegisterClass<qCUIPicture>::MetaClass()) + "\n"
              "Menus/Ok.level.ot: PIC in NO_FRAME: no NO_FRAME\n"
              "Menus/Ok.level.ot: animation NoSuchAnimation of FRAME: cannot play\n");
    // With no windows or animations asked for, the one failure left is the absent description.
    EXPECT_EQ(qContentCheckScreen(*m_pDesktop, {"Menus/Empty.level.ot", "", {}, {}}),
              "Menus/Empty.level.ot: no description object\n");
    // The level does hold a description, OkDesc; a name that is given has to match.
    EXPECT_EQ(qContentCheckScreen(*m_pDesktop, {"Menus/Ok.level.ot", "OtherDesc", {}, {}}),
              "Menus/Ok.level.ot: no description object named OtherDesc\n");
    EXPECT_EQ(m_pDesktop->GetFirstChild(), nullptr) << "the checks leave no window behind";
}

// Each expected text ends with the letter of its own row, which shows that the row's user is
// carried into the message. An unknown archive and an unknown stream give the same reason, "not in
// the tree".
TEST_F(qCContentManifestCheckTest, ResourceAndFileChecksNameWhatIsMissing)
{
    // A row and the exact text its check returns; an empty text means the resource loads.
    struct
    {
        qSContentResourceRow m_oRow;
        char const* m_szExpected;
    } const aCases[] = {
        {{"Ui", "Menus/Ok.level.ot", &qContentClassOf<qCGameStream>, "a"}, ""},
        {{"Ui", "Menus/Missing.level.ot", &qContentClassOf<qCGameStream>, "b"}, "Ui/Menus/Missing.level.ot: not in the tree (b)"},
        {{"NoArchive", "x.png", &qContentClassOf<qCTexture>, "c"}, "NoArchive/x.png: not in the tree (c)"},
        {{"Ui", "Menus/Raw.png", nullptr, "d"}, "Ui/Menus/Raw.png: no class to read it as (d)"},
    };
    for (auto const& ro : aCases)
        EXPECT_EQ(qContentCheckResource(ro.m_oRow), ro.m_szExpected) << ro.m_oRow.m_sStream;

    std::string const sRoot = m_oArchive.m_oTree.Path();
    EXPECT_EQ(qContentCheckFile(sRoot, {"k\\game.kwn", "e"}), "") << "case and separators resolved";
    // The message repeats the path as the row spells it, mixed separators included, not the
    // resolved form.
    EXPECT_EQ(qContentCheckFile(sRoot, {"K/LVL000\\LVL00.KWN", "f"}), "K/LVL000\\LVL00.KWN: no such file (f)");
}
