// The screens of the generated tree: for each UI-description level the front
// end builds, the windows its states look up (in the window they look in, of
// the class their typed lookup asks for) and the animations they play, as
// the states name them; written here from what the states ask for, never
// from the tool's tables, so the manifest test names whatever the tool leaves
// out. Beside them, checks of the tool's own tables: every text fits its box
// in every language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Ui/qUIGauge.h"
#include "Common/Ui/qUIScrollBar.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "Common/Ui/qUISplitPicture.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Render/qFont.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUi_testutil.h"
#include "cmake/qTestPaths.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentScreens.h"

namespace
{
using qContentScreenWin = qSContentWindowRow;
// A null class pointer marks a window that the row names without holding it to a class. The other
// constants each point at qContentClassOf for one class. All are constexpr, so they already have
// their values when the static tables below are built before main.
constexpr qFContentClass c_pfnScreensAny = nullptr;
constexpr qFContentClass c_pfnScreensLabel = &qContentClassOf<qCUILabel>;
constexpr qFContentClass c_pfnScreensPicture = &qContentClassOf<qCUIPicture>;
constexpr qFContentClass c_pfnScreensButton = &qContentClassOf<qCUIGameButton>;
constexpr qFContentClass c_pfnScreensGauge = &qContentClassOf<qCUIGauge>;
constexpr qFContentClass c_pfnScreensInput = &qContentClassOf<qCUIGameInputDisplay>;
constexpr qFContentClass c_pfnScreensZone = &qContentClassOf<qCUINavigableZone>;
constexpr qFContentClass c_pfnScreensScroll = &qContentClassOf<qCUIScrollPanel>;

// Puts a number where the pattern has {0}. ScreensNumbered("RANK_{0}_FRAME", 2) gives
// "RANK_2_FRAME", and 10 simply makes the name one character longer, with no padding.
std::string ScreensNumbered(char const* a_szPattern, int a_i)
{
    std::string s = a_szPattern;
    // The 3 is the length of "{0}", and only its first occurrence is replaced. A pattern without
    // it makes find return npos and replace throw std::out_of_range. Since the menu tables call
    // this before main, that would end the program before a single test runs.
    s.replace(s.find("{0}"), 3, std::to_string(a_i));
    return s;
}

// Rows of the same kind for identifiers made from a pattern, {0} = first to last.
void ScreensAddNumbered(std::vector<qSContentWindowRow>& a_rv, char const* a_szParent, char const* a_szPattern, int a_iFirst,
                        int a_iLast, qFContentClass a_pfnClass)
{
    // Both ends are included: 0 to 3 adds four rows, and a first above the last adds none. The
    // parent is the same in each row, because only the child's pattern is numbered.
    for (int n = a_iFirst; n <= a_iLast; ++n)
        a_rv.push_back({a_szParent, ScreensNumbered(a_szPattern, n), a_pfnClass});
}

// A tabbed menu's pages: each "CATEG_{0}_SCROLL" holds its own "NAVIGATION_FRAME".
void ScreensAddTabs(std::vector<qSContentWindowRow>& a_rv, char const* a_szTabZone, int a_iCount)
{
    // The buttons are looked up in the tab zone, while the scroll panels below name no parent.
    // Three rows come out per tab, so a count of 3 adds nine.
    ScreensAddNumbered(a_rv, a_szTabZone, "CATEG_{0}_BUTTON", 1, a_iCount, c_pfnScreensButton);
    for (int n = 1; n <= a_iCount; ++n)
    {
        // The name is kept because it serves twice: as the window looked up in one row and as the
        // parent in the next. The pages all use the same "NAVIGATION_FRAME", so only the parent
        // tells those rows apart.
        std::string const sScroll = ScreensNumbered("CATEG_{0}_SCROLL", n);
        a_rv.push_back({"", sScroll, c_pfnScreensScroll});
        a_rv.push_back({sScroll, "NAVIGATION_FRAME", c_pfnScreensZone});
    }
}

// The HUD's heart and shield: five pictures each, and the two gauge animations.
qSContentScreenRow ScreensLifeElement(char const* a_szLevel)
{
    // The windows start empty and are filled below, while the two animations are complete here.
    // They name no window of their own, unlike the animation rows of the other screens.
    qSContentScreenRow o{a_szLevel, "", {}, {{"", "LifeGaugeUp"}, {"", "LifeGaugeDown"}}};
    // The numbers start at 0, so the names run from LIFE_0_FRAME to LIFE_4_FRAME.
    for (int k = 0; k < 5; ++k)
        o.m_vWindows.push_back({"", "LIFE_" + std::to_string(k) + "_FRAME", c_pfnScreensAny});
    return o;
}

// The windowed and the full-screen video levels are asked for the same windows, so both rows come
// from here and differ only in the level. A window added for one is therefore demanded of the
// other too.
qSContentScreenRow ScreensVideo(char const* a_szLevel)
{
    return {a_szLevel,
            "",
            {{"", "VIDEO_PIC", c_pfnScreensPicture},
             {"", "SUBTITLES_LABEL", c_pfnScreensLabel},
             {"", "SKIP_FRAME", c_pfnScreensAny},
             {"SKIP_FRAME", "SCREEN_MODE_FRAME", c_pfnScreensAny}},
            {}};
}

// Writes the one-off windows as a list, then adds in loops the families that differ only by name.
// In a window row the first name is the window searched and the second the one searched for, so
// children such as POTION_GAUGE name their frame. An animation row has room for one window name
// only, so POTION_ANIMATED and SPAM_INPUT stand there without their frames.
qSContentScreenRow ScreensBackHud()
{
    qSContentScreenRow o{"InGame/BackHudUiDesc.level.ot",
                         "",
                         {{"", "LOCK_FRAME", c_pfnScreensAny},
                          {"", "LOCK_LABEL", c_pfnScreensLabel},
                          {"", "POTION_FRAME", c_pfnScreensAny},
                          {"POTION_FRAME", "POTION_ANIMATED", c_pfnScreensAny},
                          {"POTION_FRAME", "POTION_GAUGE", c_pfnScreensGauge},
                          {"", "SPAM_INPUT_FRAME", c_pfnScreensAny},
                          {"SPAM_INPUT_FRAME", "SPAM_INPUT", c_pfnScreensInput},
                          {"", "COMBO_GAUGE", c_pfnScreensGauge},
                          {"", "VIDEO_BLACK_BCKGRND_PICTURE", c_pfnScreensPicture},
                          {"", "KAL_BLACK_BCKGRND_PICTURE", c_pfnScreensPicture},
                          {"", "CANON_AIM", c_pfnScreensAny},
                          {"", "BONUS_TIP_FRAME", c_pfnScreensAny},
                          {"BONUS_TIP_FRAME", "BONUS_TIP_BUTTON", c_pfnScreensAny},
                          {"BONUS_TIP_FRAME", "BONUS_TIP_SWITCH", c_pfnScreensAny},
                          {"BONUS_TIP_FRAME", "BONUS_TIP_BUTTON_MARGIN", c_pfnScreensAny},
                          {"", "FLAME_LOGO", c_pfnScreensPicture},
                          {"", "TIMER_FRAME", c_pfnScreensAny},
                          {"TIMER_FRAME", "TIMER_GAUGE", c_pfnScreensGauge},
                          {"", "CHALLENGE_GRADE_FRAME", c_pfnScreensAny},
                          {"CHALLENGE_GRADE_FRAME", "CHEKMARK_PICTURE", c_pfnScreensPicture},
                          {"CHALLENGE_GRADE_FRAME", "CHALLENGE_REWARD_LABEL", c_pfnScreensLabel},
                          {"", "CHALLENGE_BASE_FRAME", c_pfnScreensAny},
                          {"", "CHALLENGE_TITLE_LABEL", c_pfnScreensLabel}},
                         {{"POTION_ANIMATED", "PotionActiveLoop"}, {"SPAM_INPUT", "SpamInput"}}};
    // These six pictures name no parent, unlike the bonus and grade pictures in the loops that
    // follow.
    for (char const* sz : {"CURRENT_COMBO_SPINNER", "CURRENT_COMBO_MONOLITH", "CURRENT_COMBO_SHIELD", "MULTI_X3", "MULTI_X6",
                           "MULTI_X9"})
        o.m_vWindows.push_back({"", sz, c_pfnScreensPicture});
    // The nine tip pictures are held to the picture class, whereas the button, switch and margin
    // in the same frame are listed above without a class.
    for (char const* sz : {"BONUS_TIP_CORLAN", "BONUS_TIP_GRUMMET", "BONUS_TIP_HEALTH", "BONUS_TIP_MULTIPLIER",
                           "BONUS_TIP_SHIELD", "BONUS_TIP_POTION", "BONUS_TIP_SPHERE", "BONUS_TIP_MONOLITH",
                           "BONUS_TIP_TORNADO"})
        o.m_vWindows.push_back({"BONUS_TIP_FRAME", sz, c_pfnScreensPicture});
    // Two sets of bronze, silver and gold follow, with different prefixes and different parents:
    // these sit in the grade frame, the CUR_GRADE ones in the base frame.
    for (char const* sz : {"CHALLENGE_BRONZE_PICTURE", "CHALLENGE_SILVER_PICTURE", "CHALLENGE_GOLD_PICTURE"})
        o.m_vWindows.push_back({"CHALLENGE_GRADE_FRAME", sz, c_pfnScreensPicture});
    for (char const* sz : {"CUR_GRADE_BRONZE_PICTURE", "CUR_GRADE_SILVER_PICTURE", "CUR_GRADE_GOLD_PICTURE"})
        o.m_vWindows.push_back({"CHALLENGE_BASE_FRAME", sz, c_pfnScreensPicture});
    // Each fury level's frame holds its own flame and gauge.
    for (char const* sz : {"FLAME1_FRAME", "FLAME2_FRAME", "FLAME3_FRAME"})
    {
        // FLAME_ANIM_PIC and FLAME_GAUGE occur once in each of the three frames, so the frame has
        // to be given as parent or the rows would be identical. Three frames with three rows each
        // make nine.
        o.m_vWindows.push_back({"", sz, c_pfnScreensAny});
        o.m_vWindows.push_back({sz, "FLAME_ANIM_PIC", c_pfnScreensAny});
        o.m_vWindows.push_back({sz, "FLAME_GAUGE", c_pfnScreensGauge});
    }
    return o;
}

// A static object whose constructor receives the tables before main, so nothing in them may depend
// on an object that another source file initialises, as that order is not fixed. The first two
// lists are empty here and the third holds the screens. Each screen gives its level, its windows
// and last its animations.
qCContentManifestAdd const s_oScreensOfTheLandedStates(
    {},
    {},
    {
        {"Menus/SplashScreenUiDesc.level.ot",
         "",
         {{"", "LOADING_FRAME", c_pfnScreensAny},
          {"LOADING_FRAME", "ROTATING_FRAME", c_pfnScreensAny},
          {"", "AUTO_SAVE_FRAME", c_pfnScreensAny},
          {"AUTO_SAVE_FRAME", "AUTOSAVE_PICTURE", c_pfnScreensPicture},
          // The bridge's loading window, built from this level too.
          {"", "LOAD_PC", c_pfnScreensAny}},
         {{"ROTATING_FRAME", "LoadingRotation"}, {"AUTOSAVE_PICTURE", "BouncySmallLoop"}}},
        {"Menus/NowSavingUiDesc.level.ot",
         "",
         {{"", "AUTOSAVE_PICTURE", c_pfnScreensPicture}},
         {{"AUTOSAVE_PICTURE", "BouncySmallLoop"}}},
        {"Menus/EngagementUiDesc.level.ot",
         "",
         {{"", "ENGAGEMENT_FRAME", c_pfnScreensAny},
          {"", "XONE_FRAME", c_pfnScreensAny},
          {"", "PS4_FRAME", c_pfnScreensAny},
          {"", "SWITCH_FRAME", c_pfnScreensAny},
          {"", "PC_FRAME", c_pfnScreensAny},
          {"PC_FRAME", "PRESS_START_LABEL", c_pfnScreensLabel},
          {"", "XONE_CHANGE_PROFILE_FRAME", c_pfnScreensAny},
          {"", "XONE_CHANGE_PROFILE_HELPER_FRAME", c_pfnScreensAny},
          {"", "XONE_AVATAR_PICTURE", c_pfnScreensPicture},
          {"", "XONE_PSEUDO_LABEL", c_pfnScreensLabel}},
         {}},
        {"Menus/SystemMessageUiDesc.level.ot",
         "",
         {{"", "TITLE_LABEL", c_pfnScreensLabel},
          {"", "SUBTITLE_LABEL", c_pfnScreensLabel},
          {"", "MESSAGE_LABEL", c_pfnScreensLabel},
          {"", "OK_FRAME", c_pfnScreensAny},
          {"OK_FRAME", "OK_GAMEBUTTON", c_pfnScreensButton},
          {"", "CANCEL_FRAME", c_pfnScreensAny},
          {"CANCEL_FRAME", "CANCEL_GAMEBUTTON", c_pfnScreensButton}},
         {}},
        {"Menus/CreditsUiDesc.level.ot",
         "",
         {{"", "BACK_BUTTON", c_pfnScreensButton},
          {"", "MOVING_FRAME", c_pfnScreensAny},
          {"MOVING_FRAME", "LINE_FRAME", c_pfnScreensAny}},
         {}},
        {"Menus/CreditsBigTitleUiDesc.level.ot", "", {{"", "LABEL", c_pfnScreensLabel}}, {}},
        {"Menus/CreditsTitleUiDesc.level.ot", "", {{"", "LABEL", c_pfnScreensLabel}}, {}},
        {"Menus/CreditsNameUiDesc.level.ot", "", {{"", "LABEL", c_pfnScreensLabel}}, {}},
        ScreensVideo("InGame/VideoUiDesc.level.ot"),
        ScreensVideo("InGame/VideoFullScreenUiDesc.level.ot"),
        {"Menus/BlackBandsUiDesc.level.ot",
         "",
         {{"", "BLACK_BAND_UP_PICTURE", c_pfnScreensPicture}, {"", "BLACK_BAND_DOWN_PICTURE", c_pfnScreensPicture}},
         {}},
        {"InGame/FrontHudUiDesc.level.ot",
         "",
         {{"", "LIFE_FRAME", c_pfnScreensAny},
          {"", "HELMET_FRAME", c_pfnScreensAny},
          {"", "HELMET_LABEL", c_pfnScreensLabel},
          {"", "SLOW_BLACK_FADE_PICTURE", c_pfnScreensPicture},
          {"", "FAST_BLACK_FADE_PICTURE", c_pfnScreensPicture}},
         {{"HELMET_FRAME", "HelmetBounce"}}},
        ScreensBackHud(),
        ScreensLifeElement("InGame/HudHeartElementUiDesc.level.ot"),
        ScreensLifeElement("InGame/HudShieldElementUiDesc.level.ot"),
        {"InGame/MessageBoxHudUiDesc.level.ot",
         "",
         {{"", "MSG_SUBTITLE", c_pfnScreensAny},
          {"", "MSG_SUBTITLE_TEXT", c_pfnScreensLabel},
          {"", "MSG_TOBB", c_pfnScreensAny},
          {"", "MSG_TOBB_TEXT", c_pfnScreensLabel},
          {"", "MSG_INTERACT", c_pfnScreensAny},
          {"", "MSG_INTERACT_TEXT", c_pfnScreensLabel},
          {"", "SKIP_INFO", c_pfnScreensAny},
          {"", "HIT_CONTROL", c_pfnScreensInput},
          {"", "MSG_CASQUE", c_pfnScreensAny},
          {"", "MSG_CASQUE_TEXT", c_pfnScreensLabel}},
         {}},
    });
// Builds the menu rows in a function because loops have to complete many of them. Each larger
// screen is finished in a local variable and then pushed. push_back stores a copy, so a window
// added to the local after its push would never reach the result.
std::vector<qSContentScreenRow> ScreensOfTheMenus()
{
    std::vector<qSContentScreenRow> v;
    // A level with neither windows nor animations to ask for still gets its row, so that it is
    // listed and built like the others.
    v.push_back({"Menus/BkgMenuUiDesc.level.ot", "", {}, {}});

    // The fixed windows come first. The language variants and the buttons are added before the row
    // is pushed, the variants as names such as "LOGO.LOC=FR". Two elements in two languages give
    // four of them, beside the plain LOGO and CREDITS rows.
    qSContentScreenRow oMain{"Menus/MainMenuUiDesc.level.ot",
                             "",
                             {{"", "MENU_FRAME", c_pfnScreensAny},
                              {"", "CONTENT_FRAME", c_pfnScreensAny},
                              {"", "NAVIGABLE_FRAME", c_pfnScreensZone},
                              {"", "LOGO", c_pfnScreensAny},
                              {"", "CREDITS", c_pfnScreensAny},
                              {"", "CHEATS", c_pfnScreensAny},
                              {"", "VERSION", c_pfnScreensAny}},
                             {}};
    // The language variants: "{}.LOC={}" of the element and each authored language's symbol.
    for (char const* szElement : {"LOGO", "CREDITS"})
        for (char const* szLanguage : {"EN", "FR"})
            oMain.m_vWindows.push_back({"", std::string(szElement) + ".LOC=" + szLanguage, c_pfnScreensAny});
    // All six buttons are listed without a parent, although the screen has a NAVIGABLE_FRAME,
    // because a row repeats the lookup and not the place of the window in the layout.
    for (char const* sz : {"CONTINUE_BUTTON", "NEWGAME_BUTTON", "PROGRESSION_BUTTON", "OPTIONS_BUTTON", "EXIT_BUTTON",
                           "CREDITS_BUTTON"})
        oMain.m_vWindows.push_back({"", sz, c_pfnScreensButton});
    v.push_back(oMain);

    // RESUME_BUTTON is the only button here looked up inside NAVIGABLE_FRAME. The ten added by the
    // loop name no parent, so moving it into that loop would change what is checked.
    qSContentScreenRow oPause{"Menus/PauseMenuUiDesc.level.ot",
                              "",
                              {{"", "PAUSE_FRAME", c_pfnScreensAny},
                               {"", "NAVIGABLE_FRAME", c_pfnScreensZone},
                               {"NAVIGABLE_FRAME", "RESUME_BUTTON", c_pfnScreensButton}},
                              {}};
    for (char const* sz : {"FAST_TRAVEL_BUTTON", "PROGRESSION_BUTTON", "SKILLS_BUTTON", "SAVE_BUTTON", "RESTART_BUTTON",
                           "SHOP_BUTTON", "OPTIONS_BUTTON", "DIFFICULTY_BUTTON", "SKIN_BUTTON", "EXIT_BUTTON"})
        oPause.m_vWindows.push_back({"", sz, c_pfnScreensButton});
    v.push_back(oPause);

    // CATEGORY_FRAME is listed as a zone in its own right and then serves as the parent of the tab
    // buttons added below, so the two names must stay the same.
    qSContentScreenRow oOptions{"Menus/OptionMenuUiDesc.level.ot",
                                "",
                                {{"", "CATEGORY_FRAME", c_pfnScreensZone},
                                 {"", "SET_DEFAULT_BUTTON", c_pfnScreensButton},
                                 {"", "BACK_BUTTON", c_pfnScreensButton},
                                 {"", "TOGGLE_VIBRATION", c_pfnScreensButton},
                                 {"", "CONTROLLER_XONE", c_pfnScreensAny},
                                 {"", "CONTROLLER_PS4", c_pfnScreensAny},
                                 {"", "BUTTON_RESET", c_pfnScreensAny}},
                                {}};
    // Three tabs add nine rows: CATEG_1_BUTTON to CATEG_3_BUTTON, the three scroll panels, and the
    // navigation zone in each panel.
    ScreensAddTabs(oOptions.m_vWindows, "CATEGORY_FRAME", 3);
    v.push_back(oOptions);
    // The entries: every kind has the common four, and its own.
    std::vector<qSContentWindowRow> const vEntry = {{"", "MAIN_BUTTON", c_pfnScreensButton},
                                                    {"", "TITLE_LABEL", c_pfnScreensLabel}};
    // The lists grow by copying. The choice entry takes the two common rows and adds three, which
    // makes five, and the gauge below takes those five and adds one. A row added to vEntry thus
    // reaches every kind, and one added to vChoice reaches gauge, toggle and string entries.
    std::vector<qSContentWindowRow> vChoice = vEntry;
    vChoice.push_back({"", "VALUE_LABEL", c_pfnScreensLabel});
    vChoice.push_back({"", "LEFT_BUTTON", c_pfnScreensButton});
    vChoice.push_back({"", "RIGHT_BUTTON", c_pfnScreensButton});
    // The gauge's value moves by its side buttons and shows in its label too.
    std::vector<qSContentWindowRow> vGauge = vChoice;
    // The class is written out because only this row needs it. c_pfnScreensScroll would be wrong
    // here: it stands for the scroll panel, not the scroll bar.
    vGauge.push_back({"", "VALUE_SCROLLBAR", &qContentClassOf<qCUIScrollBar>});
    // The key entry starts again from the common pair, so it asks for no value label and no side
    // buttons. With its input display it has three rows.
    std::vector<qSContentWindowRow> vKey = vEntry;
    vKey.push_back({"", "INPUT_DISPLAY", c_pfnScreensInput});
    v.push_back({"Menus/OptionMenuGaugeElementUiDesc.level.ot", "", vGauge, {}});
    // Toggle and string entries are separate levels with the same lookups, so one list serves
    // both.
    v.push_back({"Menus/OptionMenuToggleElementUiDesc.level.ot", "", vChoice, {}});
    v.push_back({"Menus/OptionMenuStringElementUiDesc.level.ot", "", vChoice, {}});
    v.push_back({"Menus/OptionMenuKeyBindingElementUiDesc.level.ot", "", vKey, {}});

    // The three difficulty buttons are looked up in the navigable zone, whereas the back button
    // names no parent.
    qSContentScreenRow oDifficulty{"Menus/DifficultyMenuUiDesc.level.ot",
                                   "",
                                   {{"", "MENU_FRAME", c_pfnScreensAny},
                                    {"", "NAVIGABLE_FRAME", c_pfnScreensZone},
                                    {"NAVIGABLE_FRAME", "EASY_BUTTON", c_pfnScreensButton},
                                    {"NAVIGABLE_FRAME", "MEDIUM_BUTTON", c_pfnScreensButton},
                                    {"NAVIGABLE_FRAME", "HARD_BUTTON", c_pfnScreensButton},
                                    {"", "BACK_BUTTON", c_pfnScreensButton}},
                                   {}};
    for (int n = 1; n <= 3; ++n)
    {
        // The number stands at the end of these names, DESC_FRAME_1 to DESC_FRAME_3. Every frame
        // has a DESC_PICTURE and a DESC_LABEL under the same identifiers, so the frame's name must
        // go in as their parent.
        std::string const sFrame = ScreensNumbered("DESC_FRAME_{0}", n);
        oDifficulty.m_vWindows.push_back({"", sFrame, c_pfnScreensAny});
        oDifficulty.m_vWindows.push_back({sFrame, "DESC_PICTURE", c_pfnScreensPicture});
        oDifficulty.m_vWindows.push_back({sFrame, "DESC_LABEL", c_pfnScreensLabel});
    }
    v.push_back(oDifficulty);

    // The three category buttons are looked up in CATEGORY_NAVZONE, which has its own row as a
    // zone. The other two navigation zones for figurines and postcards are listed without
    // children, since their buttons are element levels of their own, further down.
    qSContentScreenRow oProgress{"Menus/ProgressionMenuUiDesc.level.ot",
                                 "",
                                 {{"", "PROGRESSION_FRAME", c_pfnScreensAny},
                                  {"", "DETAILS_FRAME", c_pfnScreensAny},
                                  {"", "FIGURINES_FRAME", c_pfnScreensAny},
                                  {"", "POSTCARDS_FRAME", c_pfnScreensAny},
                                  {"", "CATEGORY_NAVZONE", c_pfnScreensZone},
                                  {"CATEGORY_NAVZONE", "PROGRESSION_BUTTON", c_pfnScreensButton},
                                  {"CATEGORY_NAVZONE", "FIGURINES_BUTTON", c_pfnScreensButton},
                                  {"CATEGORY_NAVZONE", "POSTCARDS_BUTTON", c_pfnScreensButton},
                                  {"", "FIGURINE_NAME", c_pfnScreensLabel},
                                  {"", "GAME_ZONES_NAVZONE", c_pfnScreensZone},
                                  {"", "GENERAL_PROGRESSION_LABEL", c_pfnScreensLabel},
                                  {"", "GENERAL_POSTCARD_LABEL", c_pfnScreensLabel},
                                  {"", "GENERAL_DIAMOND_HELMET_LABEL", c_pfnScreensLabel},
                                  {"", "FIGURINES_NAVZONE", c_pfnScreensZone},
                                  {"", "FIGURINE_VIEW_PICTURE", c_pfnScreensPicture},
                                  {"", "POSTCARDS_NAVZONE", c_pfnScreensZone},
                                  {"", "POSTCARD_VIEW_PICTURE", c_pfnScreensPicture},
                                  {"", "BACK_BUTTON", c_pfnScreensButton}},
                                 {}};
    // GAME_ZONE_1 to GAME_ZONE_10 are looked up in the zone listed above. The pattern has no
    // suffix, so the names end in the number.
    ScreensAddNumbered(oProgress.m_vWindows, "GAME_ZONES_NAVZONE", "GAME_ZONE_{0}", 1, 10, c_pfnScreensButton);
    v.push_back(oProgress);
    v.push_back({"Menus/ProgressionMenuElementUiDesc.level.ot",
                 "",
                 {{"", "LEVEL_NAME_LABEL", c_pfnScreensLabel},
                  {"", "CHALENGES_FRAME_1", c_pfnScreensAny},
                  {"", "CHALENGES_FRAME_2", c_pfnScreensAny},
                  {"", "POSTCARD_FRAME", c_pfnScreensAny},
                  {"", "DIAMOND_HELMET_LIST_FRAME", c_pfnScreensAny},
                  {"", "POSTCARD_LABEL", c_pfnScreensLabel},
                  {"", "DIAMOND_HELMET_LABEL", c_pfnScreensLabel}},
                 {}});
    qSContentScreenRow oChallenge{"Menus/ProgressionMenuChalengeElementUiDesc.level.ot", "",
                                  {{"", "TITLE_LABEL", c_pfnScreensLabel}}, {}};
    // Ranks count from 0, unlike the other numbered windows of the menus: 0 to 3 gives four
    // frames, and starting at 1 would leave RANK_0_FRAME unchecked.
    ScreensAddNumbered(oChallenge.m_vWindows, "", "RANK_{0}_FRAME", 0, 3, c_pfnScreensAny);
    v.push_back(oChallenge);
    v.push_back({"Menus/ProgressionMenuPostCardElementUiDesc.level.ot", "", {{"", "POSTCARD_PICTURE", c_pfnScreensPicture}},
                 {}});
    v.push_back({"Menus/ProgressionMenuDiamondHelmetElementUiDesc.level.ot", "", {{"", "TITLE_LABEL", c_pfnScreensLabel}},
                 {}});
    // The button elements of the figurine and postcard lists have the same shape, a main button
    // and a picture, but the picture's identifier differs, so each needs its own row.
    v.push_back({"Menus/ProgressionMenuFigurineButtonElementUiDesc.level.ot",
                 "",
                 {{"", "MAIN_BUTTON", c_pfnScreensButton}, {"", "FIGURINE_PICTURE", c_pfnScreensPicture}},
                 {}});
    v.push_back({"Menus/ProgressionMenuPostCardButtonElementUiDesc.level.ot",
                 "",
                 {{"", "MAIN_BUTTON", c_pfnScreensButton}, {"", "POSTCARD_PICTURE", c_pfnScreensPicture}},
                 {}});

    // This is the only menu screen with an animation. It is played on LARGE_PICTURE_FRAME, which
    // is also listed among the windows, separately from the LARGE_PICTURE it is named after.
    qSContentScreenRow oShop{"Menus/ShopMenuUiDesc.level.ot",
                             "",
                             {{"", "SHOP_FRAME", c_pfnScreensAny},
                              {"", "LEFT_CONTENT_FRAME", c_pfnScreensAny},
                              {"", "RIGHT_CONTENT_FRAME", c_pfnScreensAny},
                              {"", "LARGE_PICTURE_FRAME", c_pfnScreensAny},
                              {"", "LARGE_PICTURE", c_pfnScreensPicture},
                              {"", "TITLE_LABEL", c_pfnScreensLabel},
                              {"", "DESC_LABEL", c_pfnScreensLabel},
                              {"", "DESC_INFO_LABEL", c_pfnScreensLabel},
                              {"", "PRICE_FRAME", c_pfnScreensAny},
                              {"", "PRICE_LABEL", c_pfnScreensLabel},
                              {"", "CATEGORY_FRAME", c_pfnScreensZone},
                              {"", "BACK_BUTTON", c_pfnScreensButton},
                              {"", "BUY_BUTTON", c_pfnScreensButton}},
                             {{"LARGE_PICTURE_FRAME", "JustBoughtItem"}}};
    // Four tabs add twelve rows. The CATEG names repeat those of the options menu without
    // clashing, because each row belongs to the level of its own screen.
    ScreensAddTabs(oShop.m_vWindows, "CATEGORY_FRAME", 4);
    v.push_back(oShop);
    v.push_back({"Menus/ShopMenuElementUiDesc.level.ot",
                 "",
                 {{"", "MAIN_BUTTON", c_pfnScreensButton},
                  {"", "SMALL_PICTURE", c_pfnScreensPicture},
                  {"", "TITLE_LABEL", c_pfnScreensLabel},
                  {"", "PRICE_FRAME", c_pfnScreensAny},
                  {"", "PRICE_LABEL", c_pfnScreensLabel},
                  {"", "OWNED_FRAME", c_pfnScreensAny}},
                 {}});

    // The description background is held to the split picture class, written out in place because
    // no other row uses it.
    qSContentScreenRow oSkills{"Menus/SkillMenuUiDesc.level.ot",
                               "",
                               {{"", "SKILLS_FRAME", c_pfnScreensAny},
                                {"", "SKILLS_NAVZONE", c_pfnScreensZone},
                                {"", "DESC_BACKGROUND_PICTURE", &qContentClassOf<qCUISplitPicture>},
                                {"", "DESCRIPTIONS_FRAME", c_pfnScreensAny},
                                {"", "DESCRIPTION_PICTURE", c_pfnScreensPicture},
                                {"", "DESC_TITLE_LABEL", c_pfnScreensLabel},
                                {"", "DESC_LABEL", c_pfnScreensLabel},
                                {"", "DESC_INFO_LABEL", c_pfnScreensLabel},
                                {"", "STAR_UPGRADE_DESCINFO_PICTURE", c_pfnScreensPicture},
                                {"", "DESCRIPTION_INPUTS", c_pfnScreensAny},
                                {"", "BACK_BUTTON", c_pfnScreensButton}},
                               {}};
    // Four inputs and three arrows share one parent, so there is one arrow fewer than inputs.
    // Neither is held to a class.
    ScreensAddNumbered(oSkills.m_vWindows, "DESCRIPTION_INPUTS", "INPUT_{0}_PICTURE", 1, 4, c_pfnScreensAny);
    ScreensAddNumbered(oSkills.m_vWindows, "DESCRIPTION_INPUTS", "ARROW_{0}_PICTURE", 1, 3, c_pfnScreensAny);
    // Here the number is in the parent and the child's name is fixed. ScreensAddNumbered numbers
    // only the child, so these rows are pushed by hand. The range must match the INPUT rows just
    // added, as those windows are the parents.
    for (int n = 1; n <= 4; ++n)
        oSkills.m_vWindows.push_back({ScreensNumbered("INPUT_{0}_PICTURE", n), "SKILL_INPUT", c_pfnScreensInput});
    // SKILL_1_NAV to SKILL_21_NAV are listed without a class. What a skill itself contains is
    // asked of the element level below.
    ScreensAddNumbered(oSkills.m_vWindows, "SKILLS_NAVZONE", "SKILL_{0}_NAV", 1, 21, c_pfnScreensAny);
    v.push_back(oSkills);
    v.push_back({"Menus/SkillMenuElementUiDesc.level.ot",
                 "",
                 {{"", "SKILL_PARENT_NAVZONE", c_pfnScreensZone},
                  {"", "SKILL_BUTTON", c_pfnScreensButton},
                  {"", "LINK_DISABLE_PICTURE", c_pfnScreensPicture},
                  {"", "LINK_ENABLE_PICTURE", c_pfnScreensPicture},
                  {"", "SKILL_PICTURE", c_pfnScreensPicture},
                  {"", "UPDATE_SKILL_PICTURE", c_pfnScreensPicture},
                  {"", "UNUPDATE_SKILL_PICTURE", c_pfnScreensPicture},
                  {"", "OWNED_FRAME", c_pfnScreensAny}},
                 {}});

    qSContentScreenRow oSkin{"Menus/SkinMenuUiDesc.level.ot",
                             "",
                             {{"", "MENU_FRAME", c_pfnScreensAny},
                              {"", "NAVIGABLE_FRAME", c_pfnScreensZone},
                              {"", "BACK_BUTTON", c_pfnScreensButton}},
                             {}};
    // Button, label and picture each exist in an OLD and a NEW form inside the same zone. There is
    // one loop per kind because the class changes with the kind, which makes six rows.
    for (char const* sz : {"OLD_BUTTON", "NEW_BUTTON"})
        oSkin.m_vWindows.push_back({"NAVIGABLE_FRAME", sz, c_pfnScreensButton});
    for (char const* sz : {"OLD_LABEL", "NEW_LABEL"})
        oSkin.m_vWindows.push_back({"NAVIGABLE_FRAME", sz, c_pfnScreensLabel});
    for (char const* sz : {"OLD_PICTURE", "NEW_PICTURE"})
        oSkin.m_vWindows.push_back({"NAVIGABLE_FRAME", sz, c_pfnScreensPicture});
    v.push_back(oSkin);

    // CONTENT_FRAME, LIST_FRAME and SPAWNPOINT_LOCK_PICTURE form a chain in which each row names
    // only the window it searches directly. The lock is listed without a class despite its name.
    qSContentScreenRow oTravel{"Menus/FastTravelMenuUiDesc.level.ot",
                               "",
                               {{"", "LEVELS_FRAME", c_pfnScreensZone},
                                {"", "LEVEL_PICTURE", c_pfnScreensPicture},
                                {"", "LEVEL_TITLE_LABEL", c_pfnScreensLabel},
                                {"", "HELMET_LABEL", c_pfnScreensLabel},
                                {"", "POSTCARD_LABEL", c_pfnScreensLabel},
                                {"", "LEVEL_CHALLENGE_FRAME1", c_pfnScreensAny},
                                {"", "LEVEL_CHALLENGE_FRAME2", c_pfnScreensAny},
                                {"", "CONTENT_FRAME", c_pfnScreensAny},
                                {"CONTENT_FRAME", "LIST_FRAME", c_pfnScreensAny},
                                {"LIST_FRAME", "SPAWNPOINT_LOCK_PICTURE", c_pfnScreensAny},
                                {"", "BACK_BUTTON", c_pfnScreensButton}},
                               {}};
    // The level buttons and the zone pages below both run from 1 to 10, so a change in the number
    // of zones has to be made in both loops.
    ScreensAddNumbered(oTravel.m_vWindows, "LEVELS_FRAME", "LEVEL_{0}_BUTTON", 1, 10, c_pfnScreensButton);
    // Each zone's page holds its own list, zone and picture.
    for (int n = 1; n <= 10; ++n)
    {
        // Each page adds four rows: the frame itself and three children whose identifiers are the
        // same on every page. For n = 10 the parent is ZONE_10_FRAME. Ten pages make forty rows.
        std::string const sZone = ScreensNumbered("ZONE_{0}_FRAME", n);
        oTravel.m_vWindows.push_back({"", sZone, c_pfnScreensAny});
        oTravel.m_vWindows.push_back({sZone, "SCROLL_PANEL", c_pfnScreensScroll});
        oTravel.m_vWindows.push_back({sZone, "NAVIGATION_FRAME", c_pfnScreensZone});
        oTravel.m_vWindows.push_back({sZone, "SPAWN_POINT_PICTURE", c_pfnScreensPicture});
    }
    v.push_back(oTravel);
    v.push_back({"Menus/FastTravelMenuElementUiDesc.level.ot",
                 "",
                 {{"", "MAIN_BUTTON", c_pfnScreensButton},
                  {"", "TITLE_LABEL", c_pfnScreensLabel},
                  {"", "LOCK_PICTURE", c_pfnScreensAny}},
                 {}});
    return v;
}

// Besides the menu screens this hands over two scene levels as resources, each with its archive,
// stream, class and the place that needs it. They are given as resources and not as screens, so no
// window is asked of them. ScreensOfTheMenus runs here, before main.
qCContentManifestAdd const s_oScreensOfTheMenus(
    {{"Ui", "Scenes/FigurineScene.level.ot", &qContentClassOf<qCGameStream>, "progression menu, figurine viewer"},
     {"Ui", "Scenes/PostcardScene.level.ot", &qContentClassOf<qCGameStream>, "progression menu, postcard viewer"}},
    {}, ScreensOfTheMenus());
} // namespace

namespace
{
// The generated tree opened for a test, a desktop to build screens in.
class qCContentScreensTest : public qCUiTest
{
protected:
    // Opens the archives first and then the library manager, which is given a pointer to the
    // archive manager. An ASSERT that fails returns from SetUp at once, and googletest still calls
    // TearDown, so m_bOpen must tell how far this came.
    void SetUp() override
    {
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        g_oArchiveManager.Init(sRoot);
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini")));
        g_oLibraryManager.Init(&g_oArchiveManager);
        // Set before the texts are loaded, so that a failure to read them still has both managers
        // shut down.
        m_bOpen = true;
        std::string sError;
        // The texts are shared by the whole program, and the table test at the end of this file
        // replaces them with two entries of its own. Loading the authored ones for each test keeps
        // the order of the tests from mattering.
        ASSERT_TRUE(qContentScreens::LoadTexts(Q_CONTENT_AUTHORED, sError)) << sError;
    }
    void TearDown() override
    {
        // The hook's context points at a string local to a test body, which is gone by now. The
        // hook has to go before the shutdown and before the early return, or a later report would
        // write into a dead object.
        qSetResourceMissingHook(nullptr, nullptr);
        if (!m_bOpen)
            return;
        // The reverse of the opening order: the library manager holds a pointer to the archive
        // manager and so goes first.
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Adds one line per missing resource, in the form archive/stream. It is static so that it can
    // be passed as a plain function, and it reaches its string only through the context, which
    // must be the std::string given along with the hook.
    static void Missing(qCResourceRef const& a_rRef, qILibrary const&, void* a_pContext)
    {
        *static_cast<std::string*>(a_pContext) += std::string(a_rRef.m_sArchiveId.m_sz) + "/" + a_rRef.m_sStreamId.m_sz + "\n";
    }

    // True from the moment both managers are initialised. TearDown shuts nothing down while it is
    // false.
    bool m_bOpen = false;
};
} // namespace

// As the front end shows a screen: its level streamed into a scene, built by
// a holder into the desktop. Nothing it asks for (fonts, skin, flat picture)
// may fall back to a default.
TEST_F(qCContentScreensTest, EveryScreenBuildsWithNoResourceMissing)
{
    std::string sMissing;
    // Installed before the first level is loaded and left in place to the end of the body.
    // TearDown takes it away, also when the test fails.
    qSetResourceMissingHook(&Missing, &sMissing);
    unsigned int uBuilt = 0;
    for (qSContentScreenRow const& ro : qContentManifestScreens())
    {
        // Each screen gets a fresh scene and holder, so nothing built for one screen can serve the
        // next. The holder is declared second and is therefore destroyed first.
        qCGameScene oScene;
        qC2dWindowDescHolder oHolder;
        qCResourceRef const oLevel("Ui"_qs, qCTStr<char>(ro.m_sLevel.c_str()), qCTRegisterClass<qCGameStream>::MetaClass());
        // Remembers the report as it stood before this screen. The report only ever grows, so its
        // old length is where this screen's lines begin.
        std::string const sBefore = sMissing;
        if (oHolder.CreateGameUiFromLevel(oScene, oLevel, *m_pDesktop, m_pDesktop->m_Rect))
            ++uBuilt;
        else
            sMissing += ro.m_sLevel + ": not built\n";
        // Taken down before the comparison, so that a resource reported during the teardown is
        // still counted to this screen.
        oHolder.DestroyGameUi();
        // The heading is put in at the old length, in front of the lines this screen added. If the
        // report was 40 characters long before, it goes in at position 40. A screen that adds
        // nothing gets no heading.
        if (sMissing != sBefore)
            sMissing.insert(sBefore.size(), "while showing " + ro.m_sLevel + ":\n");
    }
    // A screen that cannot be built shows twice, as a lower count here and as a "not built" line
    // below. Both checks are EXPECT, so the list is printed even when the count is off.
    EXPECT_EQ(uBuilt, qContentManifestScreens().size());
    EXPECT_EQ(sMissing, "");
}

// The HUD's bars fill in the colour their look names (the accent's yellow,
// the potion's green, the fury's red) over a dark backing: drawn with a
// layer's colour swapped, a full combo gauge shows as a white bar.
TEST_F(qCContentScreensTest, HudGaugesFillInTheirColourOverADarkBacking)
{
    qCGameScene oScene;
    qC2dWindowDescHolder oHolder;
    qCResourceRef const oLevel("Ui"_qs, "InGame/BackHudUiDesc.level.ot"_qs, qCTRegisterClass<qCGameStream>::MetaClass());
    ASSERT_TRUE(oHolder.CreateGameUiFromLevel(oScene, oLevel, *m_pDesktop, m_pDesktop->m_Rect));
    enum EHue { Yellow, Green, Red };
    struct
    {
        char const* szId;
        EHue eHue;
    } const aCases[] = {{"COMBO_GAUGE", Yellow}, {"TIMER_GAUGE", Yellow}, {"POTION_GAUGE", Green}, {"FLAME_GAUGE", Red}};
    // The fury has three gauges named FLAME_GAUGE, one in each flame frame. The search goes by
    // identifier alone, so one of them, the one it returns, is checked for all three.
    for (auto const& c : aCases)
    {
        // Adds the gauge's identifier to each failure inside the loop, which the colour checks
        // would otherwise not mention.
        SCOPED_TRACE(c.szId);
        // The search goes down through all levels from the root window, so a gauge nested in its
        // frame, such as POTION_GAUGE, is found without naming the frame. The check for null has
        // to be an ASSERT because the pointer is used right after it.
        qCUIGauge const* const pGauge = oHolder.GetWindow()->FindChildByIdentifierRecT<qCUIGauge>(qCTStr<char>(c.szId));
        ASSERT_NE(pGauge, nullptr);
        qCColor const& rFill = pGauge->m_acColors[qEUIGaugeTexture::Primary];
        qCColor const& rBack = pGauge->m_acColors[qEUIGaugeTexture::Back];
        // The sum of the three channels is limited, not each one: 0.1 in each gives 0.3 and
        // passes, while a grey of 0.2 in each gives 0.6 and fails.
        EXPECT_LT(rBack.m_fR + rBack.m_fG + rBack.m_fB, 0.5f) << "a dark backing";
        // The three ranges exclude one another: yellow needs red above 0.8 where green needs it
        // below 0.5, and green above 0.6 where red needs it below 0.4. White fails all three,
        // since each wants blue under 0.5.
        switch (c.eHue)
        {
        case Yellow: EXPECT_TRUE(rFill.m_fR > 0.8f && rFill.m_fG > 0.6f && rFill.m_fB < 0.5f); break;
        case Green: EXPECT_TRUE(rFill.m_fG > 0.7f && rFill.m_fR < 0.5f && rFill.m_fB < 0.5f); break;
        case Red: EXPECT_TRUE(rFill.m_fR > 0.7f && rFill.m_fG < 0.4f && rFill.m_fB < 0.4f); break;
        }
        // The colour only tints a texture, so the right colour alone is not enough: the fill layer
        // must also have a picture to draw.
        EXPECT_FALSE(pGauge->m_apTextures[qEUIGaugeTexture::Primary].Get() == nullptr) << "the flat picture, tinted";
    }
    oHolder.DestroyGameUi();
}

// Every text of a screen, English and French, fits the box it is written in,
// on the smallest and the usual screen: as wide as its text, as high as a line.
TEST_F(qCContentScreensTest, EveryTextFitsItsBoxInEveryLanguage)
{
    // Failures are gathered in one string and checked at the end, so a single run names every text
    // that does not fit, at both sizes and in both languages.
    std::string sFailures;
    unsigned int uMeasured = 0;
    for (auto const& [iWidth, iHeight] : {std::pair<int, int>{320, 180}, std::pair<int, int>{1280, 720}})
    {
        // The desktop gets its size before the screens are built, because they are laid out in its
        // rectangle. Every screen is built anew for each size.
        m_pDesktop->SetSize(iWidth, iHeight, true);
        for (qContentScreens::SScreen const& rScreen : qContentScreens::AllScreens())
        {
            // Element screens are laid out in frames of their hosts; full screens only.
            if (rScreen.m_fRootW != 1.0f || rScreen.m_fRootH != 1.0f)
                continue;
            qCGameScene oScene;
            qC2dWindowDescHolder oHolder;
            qCResourceRef const oLevel("Ui"_qs, qCTStr<char>(rScreen.m_szStream), qCTRegisterClass<qCGameStream>::MetaClass());
            if (!oHolder.CreateGameUiFromLevel(oScene, oLevel, *m_pDesktop, m_pDesktop->m_Rect))
            {
                sFailures += std::string(rScreen.m_szStream) + ": not built\n";
                continue;
            }
            for (qContentScreens::SWindow const& rWindow : rScreen.m_vWindows)
            {
                // A window without a text id, with an id the table does not know, or without an
                // identifier of its own is passed over: there would be nothing to measure, or
                // nothing to find it by.
                qContentScreens::SText const* const pText = rWindow.m_szText ? qContentScreens::FindText(rWindow.m_szText) : nullptr;
                if (!pText || !rWindow.m_szId)
                    continue;
                // The window is taken from the built screen and not from the tool's table, so the
                // box measured is the one the layout really gives at this size.
                qCUIWindow const* const pWindow = oHolder.GetWindow()->FindChildByIdentifierRec(qCTStr<char>(rWindow.m_szId));
                qContentScreens::STextLookInfo const oLook = qContentScreens::TextLookInfo(rWindow.m_iLook);
                // A look that names no font is measured with SystemFont.fnt.
                qCTResourcePtr<qCFont> const pFont = qCFont::Request(
                    qCResourceRef("Ui"_qs, qCTStr<char>(oLook.m_szFont ? oLook.m_szFont : "SystemFont.fnt"), nullptr),
                    qCRscRequest::Default);
                // The line height is checked here because the scale below divides by it. A missing
                // window or font is reported as a failure and the loop goes on with the next
                // window.
                if (!pWindow || !pFont.Get() || pFont->GetLineHeightF() <= 0.0f)
                {
                    sFailures += std::string(rScreen.m_szStream) + ": " + rWindow.m_szId + ": no window or font\n";
                    continue;
                }
                // The look's size is a fraction of the screen's height, and the font is scaled so
                // that its line comes out that high. A size of 0.05 on 720 gives a line of 36, and
                // a font with a line height of 24 is then scaled by 1.5. On 180 the line is 9 and
                // the scale 0.375.
                float const fLine = float(iHeight) * oLook.m_fSize;
                float const fScale = fLine / pFont->GetLineHeightF();
                qCInt2 const i2Box = pWindow->m_Rect.m_i2Size;
                for (std::string const& rs : {pText->m_sEnglish, pText->m_sFrench})
                {
                    char const* const sz = rs.c_str();
                    ++uMeasured;
                    float const fWidth = pFont->GetStringWidthF(qCTStr<char>(sz), fScale);
                    // The width may equal the box but not exceed it. The height has one pixel of
                    // slack, because the line is a fraction and the box a whole number: a line of
                    // 8.1 in a box 8 high passes, one of 9.5 does not.
                    if (fWidth > float(i2Box.m_iX) || fLine > float(i2Box.m_iY) + 1.0f)
                        sFailures += std::string(rScreen.m_szStream) + ": " + rWindow.m_szId + " at " +
                                     std::to_string(iWidth) + "x" + std::to_string(iHeight) + ": \"" + sz + "\" needs " +
                                     std::to_string(int(fWidth)) + "x" + std::to_string(int(fLine)) + ", has " +
                                     std::to_string(i2Box.m_iX) + "x" + std::to_string(i2Box.m_iY) + "\n";
                }
            }
            oHolder.DestroyGameUi();
        }
    }
    // Keeps the test from passing with nothing measured, for instance when no text id matches.
    // Each window counts four times, for two languages at two sizes, so more than 100 means at
    // least 26 windows.
    EXPECT_GT(uMeasured, 100u) << qContentScreens::Texts().size() << " texts, " << qContentScreens::AllScreens().size() << " screens";
    EXPECT_EQ(sFailures, "");
}

// The screens' text table is authored input: a malformed source fails with
// its reason and leaves the texts read before; a good one replaces them.
TEST(qContentScreensTexts, AMalformedTableFailsWithItsReason)
{
    // The directory has a fixed name in the system's temporary folder. If one is left from a run
    // that stopped early, create_directories accepts it and the file is overwritten.
    std::filesystem::path const oDir = std::filesystem::temp_directory_path() / "qContentScreensTexts";
    std::filesystem::create_directories(oDir / "Texts");
    std::string const sDir = oDir.string() + "/";
    // Binary mode writes the line ends exactly as the cases spell them, where text mode on Windows
    // would turn each \n into \r\n. The stream is closed when the lambda returns, so the text is
    // on disk before LoadTexts reads it.
    auto const fnWrite = [&](std::string const& a_s)
    {
        std::ofstream oFile(oDir / qContentScreens::c_szScreensTextSource, std::ios::binary | std::ios::trunc);
        oFile << a_s;
    };
    std::string sError;
    // One source covers three things at once: lines ending in \r\n, an empty line and lines ending
    // in \n. Two texts must come out, so neither the header nor the empty line counts as one.
    fnWrite("ID\tEN\tFR\r\nHELLO\tHello\tBonjour\r\n\nBYE\tBye\tAu revoir\n");
    ASSERT_TRUE(qContentScreens::LoadTexts(sDir, sError)) << sError;
    // An ASSERT, because the next two lines use what FindText returns without checking it, and the
    // last line of this block shows that an unknown id gives null.
    ASSERT_EQ(qContentScreens::Texts().size(), 2u);
    EXPECT_EQ(qContentScreens::FindText("BYE")->m_sFrench, "Au revoir");
    EXPECT_EQ(qContentScreens::FindText("HELLO")->m_sEnglish, "Hello") << "the carriage return is not part of a text";
    EXPECT_EQ(qContentScreens::FindText("NOPE"), nullptr);
    struct
    {
        char const* szSource;
        // Only a part of the message, searched for within it, so the loader may add words around
        // it.
        char const* szReason;
    } const aCases[] = {
        {"ID\tFR\tEN\nA\ta\tb\n", "the header must be ID, EN, FR"},
        {"", "the header must be ID, EN, FR"},
        {"ID\tEN\tFR\nA\tonly one\n", "line 2 is not an id and two texts"},
        {"ID\tEN\tFR\nA\ta\tb\n\tno id\tpas d'id\n", "line 3 is not an id and two texts"},
        {"ID\tEN\tFR\nA\ta\tb\tc\n", "line 2 is not an id and two texts"},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szSource);
        fnWrite(c.szSource);
        // Emptied before each load, so that a reason found afterwards belongs to this case and not
        // to the one before.
        sError.clear();
        EXPECT_FALSE(qContentScreens::LoadTexts(sDir, sError));
        EXPECT_NE(sError.find(c.szReason), std::string::npos) << sError;
        // The fourth source has a good line ahead of its bad one. Texts stored as they are read
        // would leave a different count than 2, so the table may be replaced only after the whole
        // source has been accepted.
        EXPECT_EQ(qContentScreens::Texts().size(), 2u) << "the texts read before stay";
    }
    // Removing the directory cleans up and also sets the last case: the same path, now without a
    // file, must fail as unreadable and not as an empty table, whose reason would be the header.
    std::filesystem::remove_all(oDir);
    sError.clear();
    EXPECT_FALSE(qContentScreens::LoadTexts(sDir, sError));
    EXPECT_NE(sError.find("cannot read"), std::string::npos) << sError;
}
