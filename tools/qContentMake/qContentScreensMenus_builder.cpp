// The menus of the front end: background and main menu, pause, options and
// their four element kinds, difficulty, progression with its elements and
// viewer scenes, shop, skills, skins and fast travel.
#include <string>

#include "tools/qContentMake/qContentScreens.h"

namespace qContentScreens
{
namespace
{
// Names made at run time ("LEVEL_{0}_BUTTON" and the like) kept alive with the tables.
char const* MenusName(std::string const& a_s)
{
    // The list is created on first use and never deleted. Names handed out thus stay valid until
    // the program ends, even while other static objects are being destroyed.
    static std::vector<std::string>* const s_p = new std::vector<std::string>();
    // A name asked for again gets the pointer of its first copy. Building the menus a second time
    // therefore adds nothing to the list.
    for (std::string const& r : *s_p)
        if (r == a_s)
            return r.c_str();
    // The pointers handed out must not move. A short string may keep its characters inside the
    // string object, so if the vector grew into new memory, earlier pointers would dangle. The
    // room is taken once, and later calls change nothing. The list must therefore stay within 256
    // different names; the menus here make 83.
    s_p->reserve(256);
    s_p->push_back(a_s);
    // The pointer is taken from the stored copy and not from the argument, which may be a
    // temporary that is gone after the call.
    return s_p->back().c_str();
}

// Replaces the first "{0}" by the number and stores the result: "LEVEL_{0}_BUTTON" with 10 gives
// "LEVEL_10_BUTTON". The pattern must contain "{0}"; without it find returns npos and replace
// throws std::out_of_range.
char const* MenusNumbered(char const* a_szPattern, int a_i)
{
    std::string s = a_szPattern;
    s.replace(s.find("{0}"), 3, std::to_string(a_i));
    return MenusName(s);
}

// A menu's frame: a framed panel with its title across the top.
void MenusPanel(std::vector<SWindow>& a_rv, char const* a_szFrame, float a_fX, float a_fY, float a_fW, float a_fH,
                char const* a_szTitleId, char const* a_szTitleLabel = nullptr)
{
    // The frame comes first because the backing and the title name it as their parent. The title
    // takes the strip from 0.02 to 0.14 of the panel, which is why the menus start their contents
    // at 0.15 or lower. With a null title key the strip stays free for the caller.
    a_rv.push_back({nullptr, a_szFrame, F, a_fX, a_fY, a_fW, a_fH});
    a_rv.push_back({a_szFrame, nullptr, P, 0.0f, 0.0f, 1.0f, 1.0f, PicPanel});
    if (a_szTitleId)
        a_rv.push_back({a_szFrame, a_szTitleLabel, L, 0.05f, 0.02f, 0.9f, 0.12f, TextTitle, a_szTitleId});
}

// A column of buttons in a zone, one under the other.
void MenusColumn(std::vector<SWindow>& a_rv, char const* a_szZone, std::vector<std::pair<char const*, char const*>> const& a_v,
                 float a_fTop, float a_fStep, float a_fHeight)
{
    // Each button names the ones above and below it, so the keys walk the column.
    for (size_t u = 0; u < a_v.size(); ++u)
    {
        // Made as a variable because the neighbours are set after the other values. Position and
        // height are fractions of the zone, so a_fStep has to be larger than a_fHeight or the
        // buttons overlap.
        SWindow oButton{a_szZone, a_v[u].first, B, 0.1f, a_fTop + a_fStep * float(u), 0.8f, a_fHeight, TextButton,
                        a_v[u].second};
        // Entry 0 is the button above and entry 1 the one below. The first button has none above
        // it and the last none below, so the column does not wrap round.
        oButton.m_aszNeighbours[0] = u ? a_v[u - 1].first : nullptr;
        // Written as u + 1 < size and not u < size - 1, because size is unsigned and the
        // subtraction would wrap for an empty list.
        oButton.m_aszNeighbours[1] = u + 1 < a_v.size() ? a_v[u + 1].first : nullptr;
        a_rv.push_back(oButton);
    }
}

// The common parts of one options entry: the main button over the row, its
// title at the left, its value at the right.
std::vector<SWindow> MenusOptionRow()
{
    // Returns a fresh list on each call, so every kind of entry can append its own value windows
    // without touching the others. The button covers the whole row, which makes the row itself
    // selectable.
    return {
        {nullptr, "MAIN_BUTTON", B, 0.0f, 0.0f, 1.0f, 1.0f, TextButton},
        {nullptr, "TITLE_LABEL", L, 0.03f, 0.0f, 0.5f, 1.0f, TextBodyLeft},
    };
}

// A tabbed menu's tab bar and pages: tab n is "CATEG_{n}_BUTTON" in the zone,
// page n the scroll panel "CATEG_{n}_SCROLL" holding its "NAVIGATION_FRAME".
void MenusTabs(std::vector<SWindow>& a_rv, char const* a_szParent, char const* a_szZone,
               std::vector<char const*> const& a_vTitles, float a_fTop, float a_fPageX, float a_fPageW,
               ETextLook a_eTabLook = TextButton)
{
    // The bar must be listed before the buttons that name it as parent. It spans 0.04 to 0.96 of
    // the parent, and its height of 0.1 is what the page offset below counts on.
    a_rv.push_back({a_szParent, a_szZone, Z, 0.04f, a_fTop, 0.92f, 0.1f});
    // Each tab gets an equal share of the bar, less 0.01 at either side. Three titles give shares
    // of 0.333 and buttons 0.313 wide; four give 0.25 and 0.23.
    float const fW = 1.0f / float(a_vTitles.size());
    for (size_t u = 0; u < a_vTitles.size(); ++u)
    {
        // Tab names count from 1 while the loop counts from 0, so the first title belongs to
        // CATEG_1_BUTTON.
        int const n = int(u) + 1;
        a_rv.push_back({a_szZone, MenusNumbered("CATEG_{0}_BUTTON", n), B, fW * float(u) + 0.01f, 0.0f, fW - 0.02f, 1.0f,
                        a_eTabLook, a_vTitles[u]});
        char const* const szScroll = MenusNumbered("CATEG_{0}_SCROLL", n);
        // All pages lie in the same rectangle and only the first starts visible. With a_fTop at
        // 0.15 the bar ends at 0.25 and the pages begin at 0.28, which leaves 0.03 between them.
        a_rv.push_back({a_szParent, szScroll, EKind::ScrollPanel, a_fPageX, a_fTop + 0.13f, a_fPageW, 0.6f, 0, nullptr, u != 0});
        // This name repeats on each page. The parent's number tells them apart, so code that fills
        // a page has to go through its scroll panel.
        a_rv.push_back({szScroll, "NAVIGATION_FRAME", Z, 0.0f, 0.0f, 1.0f, 1.0f});
    }
}
} // namespace

// Puts together one flat window list per menu and copies it into the result as a screen, followed
// by the elements that menu is filled with. Full menus leave out the two closing size values; most
// elements give them, as fractions of the frame they are placed in.
std::vector<SScreen> MenuScreens()
{
    std::vector<SScreen> v;

    v.push_back({"Menus/BkgMenuUiDesc.level.ot",
                 "BkgMenuDesc",
                 0.3f,
                 {
                     {nullptr, "BKG_PICTURE", P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark},
                     {nullptr, "BKG_BAND", P, 0.0f, 0.0f, 1.0f, 0.18f, PicPanel},
                 },
                 {}});

    // The LOC variants of the logo and the credits lie exactly over the plain ones and start
    // hidden, so showing a variant also means hiding the plain label. VERSION has no text key and
    // is hidden until it is given its text.
    std::vector<SWindow> vMain = {
        {nullptr, "MENU_FRAME", F, 0.0f, 0.0f, 1.0f, 1.0f},
        // The logo in every authored language; the plain one stands in for the others.
        {"MENU_FRAME", "LOGO", L, 0.05f, 0.03f, 0.9f, 0.14f, TextBig, "GAME_TITLE"},
        {"MENU_FRAME", "LOGO.LOC=EN", L, 0.05f, 0.03f, 0.9f, 0.14f, TextBig, "LOGO_EN", true},
        {"MENU_FRAME", "LOGO.LOC=FR", L, 0.05f, 0.03f, 0.9f, 0.14f, TextBig, "LOGO_FR", true},
        {"MENU_FRAME", "CONTENT_FRAME", F, 0.3f, 0.24f, 0.4f, 0.66f},
        {"CONTENT_FRAME", nullptr, P, 0.0f, 0.0f, 1.0f, 1.0f, PicPanel},
        {"CONTENT_FRAME", "NAVIGABLE_FRAME", Z, 0.0f, 0.04f, 1.0f, 0.92f},
        {"MENU_FRAME", "CREDITS", L, 0.02f, 0.92f, 0.6f, 0.06f, TextSmall, "CREDITS_LINE"},
        {"MENU_FRAME", "CREDITS.LOC=EN", L, 0.02f, 0.92f, 0.6f, 0.06f, TextSmall, "CREDITS_LINE", true},
        {"MENU_FRAME", "CREDITS.LOC=FR", L, 0.02f, 0.92f, 0.6f, 0.06f, TextSmall, "CREDITS_LINE_FR", true},
        {"MENU_FRAME", "CHEATS", L, 0.02f, 0.2f, 0.2f, 0.06f, TextSmall, "MENU_CHEATS", true},
        {"MENU_FRAME", "VERSION", L, 0.8f, 0.92f, 0.18f, 0.06f, TextSmall, nullptr, true},
    };
    // Six buttons fill the zone: the last starts at 0.04 + 5 × 0.155 = 0.815 and ends at 0.935. A
    // seventh would start at 0.97 and run out of the zone unless the step and the height shrink.
    MenusColumn(vMain, "NAVIGABLE_FRAME",
                {{"CONTINUE_BUTTON", "MENU_CONTINUE"}, {"NEWGAME_BUTTON", "MENU_NEW_GAME"},
                 {"PROGRESSION_BUTTON", "MENU_PROGRESSION"}, {"OPTIONS_BUTTON", "MENU_OPTIONS"},
                 {"CREDITS_BUTTON", "MENU_CREDITS"}, {"EXIT_BUTTON", "MENU_EXIT"}},
                0.04f, 0.155f, 0.12f);
    v.push_back({"Menus/MainMenuUiDesc.level.ot", "MainMenuDesc", 0.4f, vMain, {}});

    std::vector<SWindow> vPause;
    MenusPanel(vPause, "PAUSE_FRAME", 0.3f, 0.06f, 0.4f, 0.88f, "MENU_PAUSE");
    // The zone starts just below the title strip, and the column's fractions count from here and
    // not from the panel.
    vPause.push_back({"PAUSE_FRAME", "NAVIGABLE_FRAME", Z, 0.0f, 0.15f, 1.0f, 0.84f});
    // Eleven buttons need a tighter step than the main menu: the last spans 0.91 to 0.985 of the
    // zone. On the screen a button is 0.075 × 0.84 × 0.88, or about 0.055, high.
    MenusColumn(vPause, "NAVIGABLE_FRAME",
                {{"RESUME_BUTTON", "MENU_RESUME"}, {"OPTIONS_BUTTON", "MENU_OPTIONS"},
                 {"FAST_TRAVEL_BUTTON", "MENU_FAST_TRAVEL"}, {"PROGRESSION_BUTTON", "MENU_PROGRESSION"},
                 {"SKILLS_BUTTON", "MENU_SKILLS"}, {"SHOP_BUTTON", "MENU_SHOP"}, {"SKIN_BUTTON", "MENU_SKIN"},
                 {"DIFFICULTY_BUTTON", "MENU_DIFFICULTY"}, {"SAVE_BUTTON", "MENU_SAVE"},
                 {"RESTART_BUTTON", "MENU_RESTART"}, {"EXIT_BUTTON", "MENU_EXIT"}},
                0.01f, 0.09f, 0.075f);
    v.push_back({"Menus/PauseMenuUiDesc.level.ot", "PauseMenuDesc", 0.3f, vPause, {}});

    std::vector<SWindow> vOptions;
    // The title ends at 0.14 of this panel and the tab bar below is placed at 0.15, so a change to
    // the title strip affects both.
    MenusPanel(vOptions, "OPTIONS_FRAME", 0.08f, 0.05f, 0.84f, 0.9f, "MENU_OPTIONS");
    MenusTabs(vOptions, "OPTIONS_FRAME", "CATEGORY_FRAME", {"OPT_AUDIO", "OPT_CONTROLS", "OPT_DISPLAY"}, 0.15f, 0.04f, 0.92f);
    // The two INPUT_NAVIG frames fill the 0.04 left free at either end of the tab bar, at the
    // bar's own height. The two controller pictures share one rectangle and start hidden. The
    // bottom buttons sit at fixed places, so a hidden TOGGLE_VIBRATION leaves a gap in the middle
    // and the others don't move.
    for (SWindow const& r : std::vector<SWindow>{
             {"OPTIONS_FRAME", "INPUT_NAVIG_LEFT", F, 0.0f, 0.15f, 0.04f, 0.1f, 0, nullptr, true},
             {"OPTIONS_FRAME", "INPUT_NAVIG_RIGHT", F, 0.96f, 0.15f, 0.04f, 0.1f, 0, nullptr, true},
             {"OPTIONS_FRAME", "CONTROLLER_XONE", P, 0.3f, 0.3f, 0.4f, 0.4f, PicWhite, nullptr, true},
             {"OPTIONS_FRAME", "CONTROLLER_PS4", P, 0.3f, 0.3f, 0.4f, 0.4f, PicWhite, nullptr, true},
             {"OPTIONS_FRAME", "BUTTON_RESET", L, 0.04f, 0.78f, 0.4f, 0.06f, TextSmall, "OPT_RESET", true},
             {"OPTIONS_FRAME", "SET_DEFAULT_BUTTON", B, 0.04f, 0.87f, 0.28f, 0.09f, TextButton, "OPT_DEFAULT"},
             {"OPTIONS_FRAME", "TOGGLE_VIBRATION", B, 0.36f, 0.87f, 0.28f, 0.09f, TextButton, "OPT_VIBRATION", true},
             {"OPTIONS_FRAME", "BACK_BUTTON", B, 0.68f, 0.87f, 0.28f, 0.09f, TextButton, "BUTTON_BACK"},
         })
        vOptions.push_back(r);
    v.push_back({"Menus/OptionMenuUiDesc.level.ot", "OptionMenuDesc", 0.3f, vOptions, {}});

    // The options entries: a row a tenth of the page high.
    // A gauge moves by its side buttons like the other kinds and shows its percentage.
    std::vector<SWindow> vGauge = MenusOptionRow();
    // The parts follow each other from left to right: button 0.45 to 0.51, bar 0.52 to 0.82,
    // button 0.83 to 0.89, label from 0.89 to the edge. Widening one means moving those after it.
    for (SWindow const& r : std::vector<SWindow>{
             {nullptr, "LEFT_BUTTON", B, 0.45f, 0.15f, 0.06f, 0.7f, TextButton, "ARROW_LEFT"},
             {nullptr, "VALUE_SCROLLBAR", EKind::ScrollBar, 0.52f, 0.3f, 0.3f, 0.4f},
             {nullptr, "RIGHT_BUTTON", B, 0.83f, 0.15f, 0.06f, 0.7f, TextButton, "ARROW_RIGHT"},
             {nullptr, "VALUE_LABEL", L, 0.89f, 0.0f, 0.11f, 1.0f, TextBody},
         })
        vGauge.push_back(r);
    v.push_back({"Menus/OptionMenuGaugeElementUiDesc.level.ot", "OptionMenuGaugeElementDesc", 0.0f, vGauge, {}, 1.0f, 0.1f});
    std::vector<SWindow> vChoice = MenusOptionRow();
    // With no bar to make room for, the value label stands between the two buttons, from 0.62 to
    // 0.92.
    for (SWindow const& r : std::vector<SWindow>{
             {nullptr, "LEFT_BUTTON", B, 0.55f, 0.15f, 0.06f, 0.7f, TextButton, "ARROW_LEFT"},
             {nullptr, "VALUE_LABEL", L, 0.62f, 0.0f, 0.3f, 1.0f, TextBody},
             {nullptr, "RIGHT_BUTTON", B, 0.93f, 0.15f, 0.06f, 0.7f, TextButton, "ARROW_RIGHT"},
         })
        vChoice.push_back(r);
    v.push_back({"Menus/OptionMenuToggleElementUiDesc.level.ot", "OptionMenuToggleElementDesc", 0.0f, vChoice, {}, 1.0f, 0.1f});
    // The toggle and the string entry use the same windows. The list was copied into the toggle's
    // screen above, so it is still complete here, and a change to vChoice reaches both kinds.
    v.push_back({"Menus/OptionMenuStringElementUiDesc.level.ot", "OptionMenuStringElementDesc", 0.0f, vChoice, {}, 1.0f, 0.1f});
    std::vector<SWindow> vKey = MenusOptionRow();
    // A key binding has no side buttons and no value label; its value is the input picture alone,
    // and the row's main button is the only thing to press.
    vKey.push_back({nullptr, "INPUT_DISPLAY", I, 0.7f, 0.1f, 0.12f, 0.8f});
    v.push_back({"Menus/OptionMenuKeyBindingElementUiDesc.level.ot", "OptionMenuKeyBindingElementDesc", 0.0f, vKey, {}, 1.0f,
                 0.1f});

    std::vector<SWindow> vDifficulty;
    MenusPanel(vDifficulty, "MENU_FRAME", 0.06f, 0.08f, 0.88f, 0.84f, "MENU_DIFFICULTY");
    // The zone spans the panel's full width. That lets the loop below use the same x for a button
    // in the zone and for its description in the panel.
    vDifficulty.push_back({"MENU_FRAME", "NAVIGABLE_FRAME", Z, 0.0f, 0.16f, 1.0f, 0.14f});
    // Each row holds the button's name, its text key and the key of its description. The row's
    // place also sets the number of the description frame and its colour.
    char const* const aszLevels[][3] = {{"EASY_BUTTON", "DIFF_EASY", "DIFF_EASY_DESC"},
                                        {"MEDIUM_BUTTON", "DIFF_MEDIUM", "DIFF_MEDIUM_DESC"},
                                        {"HARD_BUTTON", "DIFF_HARD", "DIFF_HARD_DESC"}};
    for (int k = 0; k < 3; ++k)
    {
        // Gives 0.04, 0.36 and 0.68; at a width of 0.28 the columns are 0.04 apart and the last
        // ends at 0.96.
        float const fX = 0.04f + 0.32f * float(k);
        vDifficulty.push_back({"NAVIGABLE_FRAME", aszLevels[k][0], B, fX, 0.0f, 0.28f, 1.0f, TextButton, aszLevels[k][1]});
        // The frames count from 1: EASY_BUTTON goes with DESC_FRAME_1 and HARD_BUTTON with
        // DESC_FRAME_3.
        char const* const szDesc = MenusNumbered("DESC_FRAME_{0}", k + 1);
        vDifficulty.push_back({"MENU_FRAME", szDesc, F, fX, 0.34f, 0.28f, 0.5f});
        // DESC_PICTURE and DESC_LABEL repeat in all three frames and are told apart by the
        // numbered parent. The picture takes the upper half and the label starts at 0.55.
        vDifficulty.push_back({szDesc, "DESC_PICTURE", P, 0.2f, 0.0f, 0.6f, 0.5f, k == 0 ? PicGreen : k == 1 ? PicAccent : PicRed});
        vDifficulty.push_back({szDesc, "DESC_LABEL", L, 0.0f, 0.55f, 1.0f, 0.45f, TextSmall, aszLevels[k][2]});
    }
    vDifficulty.push_back({"MENU_FRAME", "BACK_BUTTON", B, 0.68f, 0.87f, 0.28f, 0.1f, TextButton, "BUTTON_BACK"});
    v.push_back({"Menus/DifficultyMenuUiDesc.level.ot", "DifficultyMenuDesc", 0.3f, vDifficulty, {}});

    // Progression: three tabs; zone details, a figurine grid, a postcard grid.
    std::vector<SWindow> vProgress;
    // No title key is given because the tab bar takes the place of the title, from 0.03 to 0.13 of
    // the panel.
    MenusPanel(vProgress, "PROGRESSION_MENU_FRAME", 0.04f, 0.04f, 0.92f, 0.92f, nullptr);
    vProgress.push_back({"PROGRESSION_MENU_FRAME", "CATEGORY_NAVZONE", Z, 0.04f, 0.03f, 0.92f, 0.1f});
    // Each row holds the tab's button, its text key and the page it opens. The first row is the
    // page that is visible at the start.
    char const* const aszTabs[][3] = {{"PROGRESSION_BUTTON", "MENU_PROGRESSION", "PROGRESSION_FRAME"},
                                      {"FIGURINES_BUTTON", "TAB_FIGURINES", "FIGURINES_FRAME"},
                                      {"POSTCARDS_BUTTON", "TAB_POSTCARDS", "POSTCARDS_FRAME"}};
    // The pages are made here, before their contents, since the windows added after this loop name
    // them as parents. All three share one rectangle, and k != 0 hides the second and third.
    for (int k = 0; k < 3; ++k)
    {
        vProgress.push_back(
            {"CATEGORY_NAVZONE", aszTabs[k][0], B, 0.01f + 0.333f * float(k), 0.0f, 0.31f, 1.0f, TextButton, aszTabs[k][1]});
        vProgress.push_back({"PROGRESSION_MENU_FRAME", aszTabs[k][2], F, 0.03f, 0.16f, 0.94f, 0.72f, 0, nullptr, k != 0});
    }
    // Each entry belongs to one of the three pages, apart from the back button, which hangs on the
    // panel itself and so stays visible whichever page is open. DETAILS_FRAME is left empty for
    // the zone element further down.
    for (SWindow const& r : std::vector<SWindow>{
             {"PROGRESSION_FRAME", "GAME_ZONES_NAVZONE", Z, 0.0f, 0.0f, 0.3f, 1.0f},
             {"PROGRESSION_FRAME", "DETAILS_FRAME", F, 0.32f, 0.0f, 0.68f, 0.8f},
             {"PROGRESSION_FRAME", "GENERAL_PROGRESSION_LABEL", L, 0.32f, 0.82f, 0.22f, 0.16f, TextBody},
             {"PROGRESSION_FRAME", "GENERAL_POSTCARD_LABEL", L, 0.55f, 0.82f, 0.22f, 0.16f, TextBody},
             {"PROGRESSION_FRAME", "GENERAL_DIAMOND_HELMET_LABEL", L, 0.78f, 0.82f, 0.22f, 0.16f, TextBody},
             {"FIGURINES_FRAME", "FIGURINES_NAVZONE", Z, 0.0f, 0.0f, 0.6f, 1.0f},
             {"FIGURINES_FRAME", "FIGURINE_VIEW_PICTURE", P, 0.62f, 0.0f, 0.38f, 0.8f, PicWhite},
             {"FIGURINES_FRAME", "FIGURINE_NAME", L, 0.62f, 0.82f, 0.38f, 0.16f, TextBody},
             {"POSTCARDS_FRAME", "POSTCARDS_NAVZONE", Z, 0.0f, 0.0f, 0.6f, 1.0f},
             {"POSTCARDS_FRAME", "POSTCARD_VIEW_PICTURE", P, 0.62f, 0.0f, 0.38f, 0.8f, PicWhite},
             {"PROGRESSION_MENU_FRAME", "BACK_BUTTON", B, 0.7f, 0.89f, 0.26f, 0.09f, TextButton, "BUTTON_BACK"},
         })
        vProgress.push_back(r);
    // Ten buttons at a step of 0.1 fill the zone: number 10 starts at 0.9 and ends at 0.99. No
    // further zone fits without a smaller step.
    for (int n = 1; n <= 10; ++n)
        vProgress.push_back({"GAME_ZONES_NAVZONE", MenusNumbered("GAME_ZONE_{0}", n), B, 0.05f, 0.1f * float(n - 1), 0.9f,
                             0.09f, TextButton, MenusNumbered("ZONE_{0}", n)});
    v.push_back({"Menus/ProgressionMenuUiDesc.level.ot", "ProgressionMenuDesc", 0.3f, vProgress, {}});
    // One zone's details, built in the details frame.
    v.push_back({"Menus/ProgressionMenuElementUiDesc.level.ot",
                 "ProgressionMenuElementDesc",
                 0.2f,
                 {
                     {nullptr, "LEVEL_NAME_LABEL", L, 0.02f, 0.0f, 0.96f, 0.12f, TextTitle},
                     {nullptr, "CHALENGES_FRAME_1", F, 0.02f, 0.14f, 0.96f, 0.14f},
                     {nullptr, "CHALENGES_FRAME_2", F, 0.02f, 0.3f, 0.96f, 0.14f},
                     {nullptr, "POSTCARD_FRAME", F, 0.02f, 0.48f, 0.7f, 0.2f},
                     {nullptr, "POSTCARD_LABEL", L, 0.74f, 0.48f, 0.24f, 0.2f, TextBody},
                     {nullptr, "DIAMOND_HELMET_LIST_FRAME", F, 0.02f, 0.7f, 0.7f, 0.3f},
                     {nullptr, "DIAMOND_HELMET_LABEL", L, 0.74f, 0.7f, 0.24f, 0.2f, TextBody},
                 },
                 {}});
    // The title starts at 0.2, clear of the rank frames, which end at 0.16.
    std::vector<SWindow> vChallenge = {{nullptr, "TITLE_LABEL", L, 0.2f, 0.0f, 0.8f, 1.0f, TextBodyLeft}};
    // The rank is the index, so the order counts. Ranks 1 to 3 use the looks that the back HUD
    // gives its bronze, silver and gold pictures; rank 0 is dark.
    EPictureLook const aeRanks[] = {PicDark, PicRed, PicWhite, PicAccent};
    for (int k = 0; k < 4; ++k)
    {
        // The ranks count from 0, unlike the tabs and zones. The four frames share one place and
        // only RANK_0_FRAME starts visible, so a new rank is shown by swapping frames.
        char const* const szRank = MenusNumbered("RANK_{0}_FRAME", k);
        vChallenge.push_back({nullptr, szRank, F, 0.02f, 0.1f, 0.14f, 0.8f, 0, nullptr, k != 0});
        // The picture is nameless because it follows its frame; only the frame is ever addressed.
        vChallenge.push_back({szRank, nullptr, P, 0.0f, 0.0f, 1.0f, 1.0f, aeRanks[k]});
    }
    // A challenge row: a tenth of its frame's width for the rank, the rest its title.
    v.push_back({"Menus/ProgressionMenuChalengeElementUiDesc.level.ot", "ProgressionMenuChalengeElementDesc", 0.0f, vChallenge,
                 {}});
    // At a width of 0.14 seven cards take 0.98 of a row, and each is as high as its frame.
    v.push_back({"Menus/ProgressionMenuPostCardElementUiDesc.level.ot",
                 "ProgressionMenuPostCardElementDesc",
                 0.0f,
                 {{nullptr, "POSTCARD_PICTURE", P, 0.1f, 0.1f, 0.8f, 0.8f, PicWhite}},
                 {},
                 0.14f,
                 1.0f});
    // Rows of 0.3 leave room for three helmets, one under the other, in the frame they are placed
    // in.
    v.push_back({"Menus/ProgressionMenuDiamondHelmetElementUiDesc.level.ot",
                 "ProgressionMenuDiamondHelmetElementDesc",
                 0.0f,
                 {{nullptr, "HELMET_PICTURE", P, 0.0f, 0.1f, 0.08f, 0.8f, PicAccent},
                  {nullptr, "TITLE_LABEL", L, 0.1f, 0.0f, 0.9f, 1.0f, TextBodyLeft}},
                 {},
                 1.0f,
                 0.3f});
    // Grid cells: six columns.
    v.push_back({"Menus/ProgressionMenuFigurineButtonElementUiDesc.level.ot",
                 "ProgressionMenuFigurineButtonElementDesc",
                 0.0f,
                 {{nullptr, "MAIN_BUTTON", B, 0.05f, 0.05f, 0.9f, 0.9f, TextButton},
                  {nullptr, "FIGURINE_PICTURE", P, 0.15f, 0.15f, 0.7f, 0.7f, PicWhite}},
                 {},
                 1.0f / 6.0f,
                 0.25f});
    // The same cell as the figurine's except for the picture's name. With a height of 0.25 four
    // rows of six, 24 cells, fit before the grid runs past its frame.
    v.push_back({"Menus/ProgressionMenuPostCardButtonElementUiDesc.level.ot",
                 "ProgressionMenuPostCardButtonElementDesc",
                 0.0f,
                 {{nullptr, "MAIN_BUTTON", B, 0.05f, 0.05f, 0.9f, 0.9f, TextButton},
                  {nullptr, "POSTCARD_PICTURE", P, 0.15f, 0.15f, 0.7f, 0.7f, PicWhite}},
                 {},
                 1.0f / 6.0f,
                 0.25f});

    std::vector<SWindow> vShop;
    MenusPanel(vShop, "SHOP_FRAME", 0.04f, 0.04f, 0.92f, 0.92f, "MENU_SHOP");
    // This frame covers the panel's left part from the very top, so the tabs' offset of 0.15 still
    // clears the title. A tab here is only 0.55 × 0.92 × 0.23, about 0.116 of the panel wide,
    // against 0.288 in the options.
    vShop.push_back({"SHOP_FRAME", "LEFT_CONTENT_FRAME", F, 0.0f, 0.0f, 0.55f, 1.0f});
    // Four tabs in half the panel: their captions in the small look.
    MenusTabs(vShop, "LEFT_CONTENT_FRAME", "CATEGORY_FRAME", {"SHOP_OBJECTS", "SHOP_TECHNIQUES", "SHOP_UPGRADES", "SHOP_FIGURINES"},
              0.15f, 0.04f, 0.92f, TextSmall);
    // The picture sits in a frame of its own and fills it, so the frame alone sets its size. The
    // buy and back buttons belong to the panel and lie below the right frame, which ends at 0.85.
    for (SWindow const& r : std::vector<SWindow>{
             {"SHOP_FRAME", "RIGHT_CONTENT_FRAME", F, 0.56f, 0.15f, 0.42f, 0.7f},
             {"RIGHT_CONTENT_FRAME", "LARGE_PICTURE_FRAME", F, 0.2f, 0.0f, 0.6f, 0.4f},
             {"LARGE_PICTURE_FRAME", "LARGE_PICTURE", P, 0.0f, 0.0f, 1.0f, 1.0f, PicWhite},
             {"RIGHT_CONTENT_FRAME", "TITLE_LABEL", L, 0.0f, 0.42f, 1.0f, 0.12f, TextTitle},
             {"RIGHT_CONTENT_FRAME", "DESC_LABEL", L, 0.0f, 0.55f, 1.0f, 0.2f, TextBody},
             {"RIGHT_CONTENT_FRAME", "DESC_INFO_LABEL", L, 0.0f, 0.76f, 1.0f, 0.1f, TextSmall},
             {"RIGHT_CONTENT_FRAME", "PRICE_FRAME", F, 0.3f, 0.88f, 0.4f, 0.12f},
             {"PRICE_FRAME", "PRICE_LABEL", L, 0.0f, 0.0f, 1.0f, 1.0f, TextHud},
             {"SHOP_FRAME", "BUY_BUTTON", B, 0.6f, 0.88f, 0.17f, 0.09f, TextButton, "SHOP_BUY"},
             {"SHOP_FRAME", "BACK_BUTTON", B, 0.79f, 0.88f, 0.17f, 0.09f, TextButton, "BUTTON_BACK"},
         })
        vShop.push_back(r);
    v.push_back({"Menus/ShopMenuUiDesc.level.ot", "ShopMenuDesc", 0.3f, vShop, {{"JustBoughtItem", EAnim::Bounce, 0.5f}}});
    // PRICE_FRAME and OWNED_FRAME occupy the same rectangle and the second starts hidden, so an
    // entry opens with its price. Whoever shows the one has to hide the other, or the two labels
    // overlap.
    v.push_back({"Menus/ShopMenuElementUiDesc.level.ot",
                 "ShopMenuElementDesc",
                 0.0f,
                 {
                     {nullptr, "MAIN_BUTTON", B, 0.0f, 0.05f, 1.0f, 0.9f, TextButton},
                     {nullptr, "SMALL_PICTURE", P, 0.02f, 0.15f, 0.1f, 0.7f, PicWhite},
                     {nullptr, "TITLE_LABEL", L, 0.14f, 0.0f, 0.56f, 1.0f, TextBodyLeft},
                     {nullptr, "PRICE_FRAME", F, 0.72f, 0.0f, 0.26f, 1.0f},
                     {"PRICE_FRAME", "PRICE_LABEL", L, 0.0f, 0.0f, 1.0f, 1.0f, TextBody},
                     {nullptr, "OWNED_FRAME", F, 0.72f, 0.0f, 0.26f, 1.0f, 0, nullptr, true},
                     {"OWNED_FRAME", "OWNED_LABEL", L, 0.0f, 0.0f, 1.0f, 1.0f, TextSmall, "SHOP_OWNED"},
                 },
                 {},
                 1.0f,
                 0.16f});

    std::vector<SWindow> vSkills;
    MenusPanel(vSkills, "SKILLS_FRAME", 0.04f, 0.04f, 0.92f, 0.92f, "MENU_SKILLS");
    // The grid below is laid out in fractions of this zone. For s = 8, the first technique, column
    // 8 % 7 = 1 and row 8 / 7 = 1 put SKILL_9_NAV at 0.15, 0.34. The last place, s = 20, ends at
    // 0.97, 0.94, still inside.
    vSkills.push_back({"SKILLS_FRAME", "SKILLS_NAVZONE", Z, 0.03f, 0.15f, 0.55f, 0.7f});
    // Three rows of seven places: the eight upgrades first, then the thirteen techniques.
    for (int s = 0; s < 21; ++s)
        vSkills.push_back({"SKILLS_NAVZONE", MenusNumbered("SKILL_{0}_NAV", s + 1), B, 0.01f + 0.14f * float(s % 7),
                           0.02f + 0.32f * float(s / 7), 0.12f, 0.28f, TextButton});
    // DESCRIPTION_INPUTS has to be in the list before the loop that follows, which hangs the input
    // pictures and arrows on it.
    for (SWindow const& r : std::vector<SWindow>{
             {"SKILLS_FRAME", "DESCRIPTIONS_FRAME", F, 0.6f, 0.15f, 0.37f, 0.7f},
             {"DESCRIPTIONS_FRAME", "DESC_BACKGROUND_PICTURE", EKind::SplitPicture, 0.0f, 0.0f, 1.0f, 1.0f},
             {"DESCRIPTIONS_FRAME", "DESCRIPTION_PICTURE", P, 0.3f, 0.02f, 0.4f, 0.3f, PicWhite},
             {"DESCRIPTIONS_FRAME", "STAR_UPGRADE_DESCINFO_PICTURE", P, 0.75f, 0.02f, 0.12f, 0.1f, PicAccent, nullptr, true},
             {"DESCRIPTIONS_FRAME", "DESC_TITLE_LABEL", L, 0.02f, 0.34f, 0.96f, 0.1f, TextTitle},
             {"DESCRIPTIONS_FRAME", "DESC_LABEL", L, 0.02f, 0.45f, 0.96f, 0.2f, TextBody},
             {"DESCRIPTIONS_FRAME", "DESC_INFO_LABEL", L, 0.02f, 0.66f, 0.96f, 0.1f, TextSmall},
             {"DESCRIPTIONS_FRAME", "DESCRIPTION_INPUTS", F, 0.02f, 0.8f, 0.96f, 0.18f},
             {"SKILLS_FRAME", "BACK_BUTTON", B, 0.7f, 0.88f, 0.26f, 0.09f, TextButton, "BUTTON_BACK"},
         })
        vSkills.push_back(r);
    // Four input pictures with three arrows between them.
    for (int k = 1; k <= 4; ++k)
    {
        // The inputs start at 0.02, 0.27, 0.52 and 0.77 and are 0.16 wide. Arrow k starts 0.01
        // after input k and ends 0.02 before the next one, for example 0.19 to 0.25 between the
        // first two.
        char const* const szInput = MenusNumbered("INPUT_{0}_PICTURE", k);
        vSkills.push_back({"DESCRIPTION_INPUTS", szInput, P, 0.02f + 0.25f * float(k - 1), 0.0f, 0.16f, 1.0f, PicDark});
        // The name is the same under each picture, so the input for step k is reached through
        // INPUT_k_PICTURE.
        vSkills.push_back({szInput, "SKILL_INPUT", I, 0.0f, 0.0f, 1.0f, 1.0f});
        // An arrow leads from one input to the next, so the fourth has none; ARROW_4_PICTURE does
        // not exist.
        if (k < 4)
            vSkills.push_back({"DESCRIPTION_INPUTS", MenusNumbered("ARROW_{0}_PICTURE", k), P, 0.19f + 0.25f * float(k - 1),
                               0.35f, 0.06f, 0.3f, PicAccent});
    }
    v.push_back({"Menus/SkillMenuUiDesc.level.ot", "SkillMenuDesc", 0.3f, vSkills, {}});
    // The windows come in pairs over one place, LINK_DISABLE with LINK_ENABLE and UPDATE with
    // UNUPDATE, and all four start hidden, so at most one of each pair should be shown. The link
    // pictures run from 0.95 to 1.1, beyond the element's own right edge.
    v.push_back({"Menus/SkillMenuElementUiDesc.level.ot",
                 "SkillMenuElementDesc",
                 0.0f,
                 {
                     {nullptr, "SKILL_PARENT_NAVZONE", Z, 0.0f, 0.0f, 1.0f, 1.0f},
                     {"SKILL_PARENT_NAVZONE", "SKILL_BUTTON", B, 0.05f, 0.05f, 0.9f, 0.9f, TextButton},
                     {nullptr, "SKILL_PICTURE", P, 0.15f, 0.15f, 0.7f, 0.7f, PicWhite},
                     {nullptr, "LINK_DISABLE_PICTURE", P, 0.95f, 0.45f, 0.15f, 0.1f, PicDark, nullptr, true},
                     {nullptr, "LINK_ENABLE_PICTURE", P, 0.95f, 0.45f, 0.15f, 0.1f, PicAccent, nullptr, true},
                     {nullptr, "UPDATE_SKILL_PICTURE", P, 0.7f, 0.0f, 0.3f, 0.3f, PicAccent, nullptr, true},
                     {nullptr, "UNUPDATE_SKILL_PICTURE", P, 0.7f, 0.0f, 0.3f, 0.3f, PicDark, nullptr, true},
                     {nullptr, "OWNED_FRAME", F, 0.0f, 0.7f, 1.0f, 0.3f, 0, nullptr, true},
                 },
                 {},
                 0.12f,
                 0.16f});

    std::vector<SWindow> vSkin;
    MenusPanel(vSkin, "MENU_FRAME", 0.1f, 0.1f, 0.8f, 0.8f, "MENU_SKIN");
    // The two skins' windows are placed in this zone; the back button is not, and lies below it at
    // 0.87.
    vSkin.push_back({"MENU_FRAME", "NAVIGABLE_FRAME", Z, 0.0f, 0.15f, 1.0f, 0.7f});
    // The columns are button, label, picture and text key. The loop reads them by number, so a new
    // column belongs at the end.
    char const* const aszSkins[][4] = {{"OLD_BUTTON", "OLD_LABEL", "OLD_PICTURE", "SKIN_OLD"},
                                       {"NEW_BUTTON", "NEW_LABEL", "NEW_PICTURE", "SKIN_NEW"}};
    for (int k = 0; k < 2; ++k)
    {
        float const fX = 0.06f + 0.5f * float(k);
        SWindow oButton{"NAVIGABLE_FRAME", aszSkins[k][0], B, fX, 0.0f, 0.38f, 1.0f, TextButton};
        // Entries 2 and 3 are left and right, after above and below in 0 and 1. The old skin at
        // the left names the new one as its right neighbour, and the new one names the old as its
        // left; 1 - k picks the other row.
        oButton.m_aszNeighbours[k == 0 ? 3 : 2] = aszSkins[1 - k][0];   // the two models side by side
        // Pushed only now because push_back copies the button; a neighbour set later would not
        // reach the list.
        vSkin.push_back(oButton);
        vSkin.push_back({"NAVIGABLE_FRAME", aszSkins[k][2], P, fX + 0.07f, 0.08f, 0.24f, 0.6f, PicWhite});
        // The text key is on the label and not on the button, so the caption stands below the
        // picture.
        vSkin.push_back({"NAVIGABLE_FRAME", aszSkins[k][1], L, fX, 0.74f, 0.38f, 0.2f, TextBody, aszSkins[k][3]});
    }
    vSkin.push_back({"MENU_FRAME", "BACK_BUTTON", B, 0.66f, 0.87f, 0.3f, 0.1f, TextButton, "BUTTON_BACK"});
    v.push_back({"Menus/SkinMenuUiDesc.level.ot", "SkinMenuDesc", 0.3f, vSkin, {}});

    std::vector<SWindow> vTravel;
    MenusPanel(vTravel, "FAST_TRAVEL_FRAME", 0.04f, 0.04f, 0.92f, 0.92f, "MENU_FAST_TRAVEL");
    vTravel.push_back({"FAST_TRAVEL_FRAME", "LEVELS_FRAME", Z, 0.03f, 0.15f, 0.94f, 0.09f});
    // The buttons start at 0.005, 0.105 and so on up to 0.905 and are 0.09 wide, so ten just fill
    // the bar. Their text keys are the same ZONE_n as in the progression menu, and MenusName
    // returns the pointers stored there.
    for (int n = 1; n <= 10; ++n)
        vTravel.push_back({"LEVELS_FRAME", MenusNumbered("LEVEL_{0}_BUTTON", n), B, 0.1f * float(n - 1) + 0.005f, 0.0f, 0.09f,
                           1.0f, TextButton, MenusNumbered("ZONE_{0}", n)});
    // LIST_FRAME has to come before the zone pages that hang on it. The lock picture belongs to
    // the list and not to a page, so the ten zones share the one picture.
    for (SWindow const& r : std::vector<SWindow>{
             {"FAST_TRAVEL_FRAME", "CONTENT_FRAME", F, 0.03f, 0.26f, 0.45f, 0.6f},
             {"CONTENT_FRAME", "LIST_FRAME", F, 0.0f, 0.0f, 1.0f, 1.0f},
             {"LIST_FRAME", "SPAWNPOINT_LOCK_PICTURE", P, 0.85f, 0.02f, 0.12f, 0.14f, PicRed, nullptr, true},
             {"FAST_TRAVEL_FRAME", "LEVEL_PICTURE", P, 0.52f, 0.26f, 0.45f, 0.3f, PicWhite},
             {"FAST_TRAVEL_FRAME", "LEVEL_TITLE_LABEL", L, 0.52f, 0.57f, 0.45f, 0.08f, TextTitle},
             {"FAST_TRAVEL_FRAME", "HELMET_LABEL", L, 0.52f, 0.66f, 0.22f, 0.07f, TextBody},
             {"FAST_TRAVEL_FRAME", "POSTCARD_LABEL", L, 0.75f, 0.66f, 0.22f, 0.07f, TextBody},
             {"FAST_TRAVEL_FRAME", "LEVEL_CHALLENGE_FRAME1", F, 0.52f, 0.74f, 0.45f, 0.06f},
             {"FAST_TRAVEL_FRAME", "LEVEL_CHALLENGE_FRAME2", F, 0.52f, 0.81f, 0.45f, 0.06f},
             {"FAST_TRAVEL_FRAME", "BACK_BUTTON", B, 0.7f, 0.89f, 0.26f, 0.09f, TextButton, "BUTTON_BACK"},
         })
        vTravel.push_back(r);
    // One page per zone, over each other in the list frame; only the chosen one shows.
    for (int n = 1; n <= 10; ++n)
    {
        // The number links a page to its button: LEVEL_3_BUTTON stands for the zone shown by
        // ZONE_3_FRAME.
        char const* const szZone = MenusNumbered("ZONE_{0}_FRAME", n);
        // The first page is the one visible at the start; changing zones means hiding this frame
        // and showing another, and the contents go with it.
        vTravel.push_back({"LIST_FRAME", szZone, F, 0.0f, 0.0f, 1.0f, 1.0f, 0, nullptr, n != 1});
        vTravel.push_back({szZone, "SPAWN_POINT_PICTURE", P, 0.0f, 0.0f, 0.3f, 0.3f, PicWhite});
        vTravel.push_back({szZone, "SCROLL_PANEL", EKind::ScrollPanel, 0.32f, 0.0f, 0.68f, 1.0f});
        // SCROLL_PANEL is the name on all ten pages, so the parent's name alone does not say which
        // page this frame belongs to. Only its place directly after that page's panel does; keep
        // the two together.
        vTravel.push_back({"SCROLL_PANEL", "NAVIGATION_FRAME", Z, 0.0f, 0.0f, 1.0f, 1.0f});
    }
    v.push_back({"Menus/FastTravelMenuUiDesc.level.ot", "FastTravelMenuDesc", 0.3f, vTravel, {}});
    // At a height of 0.14 seven entries take 0.98 of a page, and more than that need the scroll
    // panel. The lock starts hidden, so an entry looks open until it is marked otherwise.
    v.push_back({"Menus/FastTravelMenuElementUiDesc.level.ot",
                 "FastTravelMenuElementDesc",
                 0.0f,
                 {
                     {nullptr, "MAIN_BUTTON", B, 0.0f, 0.05f, 1.0f, 0.9f, TextButton},
                     {nullptr, "TITLE_LABEL", L, 0.04f, 0.0f, 0.8f, 1.0f, TextBodyLeft},
                     {nullptr, "LOCK_PICTURE", P, 0.86f, 0.15f, 0.1f, 0.7f, PicRed, nullptr, true},
                 },
                 {},
                 1.0f,
                 0.14f});
    // The elements are separate screens in the same list as the menus; nothing but their stream
    // and description names tells them apart.
    return v;
}

// Gives only the paths of the two viewer scenes; no windows are made for them here. The paths are
// literals and so stay valid without MenusName.
std::vector<char const*> SceneLevels()
{
    return {"Scenes/FigurineScene.level.ot", "Scenes/PostcardScene.level.ot"};
}
} // namespace qContentScreens
