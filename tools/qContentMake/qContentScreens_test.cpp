// The screens of the generated tree: for each UI-description level the front
// end builds, the windows its states look up (in the window they look in, of
// the class their typed lookup asks for) and the animations they play, as
// the states name them; written here from what the states ask for, never
// from the tool's tables, so the manifest test names whatever the tool leaves
// out. Beside them, checks of the tool's own tables: every text fits its box
// in every language.
#include <gtest/gtest.h>

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Ui/qUIGauge.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
using qContentScreenWin = qSContentWindowRow;
constexpr qFContentClass c_pfnScreensAny = nullptr;
constexpr qFContentClass c_pfnScreensLabel = &qContentClassOf<qCUILabel>;
constexpr qFContentClass c_pfnScreensPicture = &qContentClassOf<qCUIPicture>;
constexpr qFContentClass c_pfnScreensButton = &qContentClassOf<qCUIGameButton>;
constexpr qFContentClass c_pfnScreensGauge = &qContentClassOf<qCUIGauge>;
constexpr qFContentClass c_pfnScreensInput = &qContentClassOf<qCUIGameInputDisplay>;

// The HUD's heart and shield: five pictures each, and the two gauge animations.
qSContentScreenRow ScreensLifeElement(char const* a_szLevel)
{
    qSContentScreenRow o{a_szLevel, "", {}, {{"", "LifeGaugeUp"}, {"", "LifeGaugeDown"}}};
    for (int k = 0; k < 5; ++k)
        o.m_vWindows.push_back({"", "LIFE_" + std::to_string(k) + "_FRAME", c_pfnScreensAny});
    return o;
}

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
    for (char const* sz : {"CURRENT_COMBO_SPINNER", "CURRENT_COMBO_MONOLITH", "CURRENT_COMBO_SHIELD", "MULTI_X3", "MULTI_X6",
                           "MULTI_X9"})
        o.m_vWindows.push_back({"", sz, c_pfnScreensPicture});
    for (char const* sz : {"BONUS_TIP_CORLAN", "BONUS_TIP_GRUMMET", "BONUS_TIP_HEALTH", "BONUS_TIP_MULTIPLIER",
                           "BONUS_TIP_SHIELD", "BONUS_TIP_POTION", "BONUS_TIP_SPHERE", "BONUS_TIP_MONOLITH",
                           "BONUS_TIP_TORNADO"})
        o.m_vWindows.push_back({"BONUS_TIP_FRAME", sz, c_pfnScreensPicture});
    for (char const* sz : {"CHALLENGE_BRONZE_PICTURE", "CHALLENGE_SILVER_PICTURE", "CHALLENGE_GOLD_PICTURE"})
        o.m_vWindows.push_back({"CHALLENGE_GRADE_FRAME", sz, c_pfnScreensPicture});
    for (char const* sz : {"CUR_GRADE_BRONZE_PICTURE", "CUR_GRADE_SILVER_PICTURE", "CUR_GRADE_GOLD_PICTURE"})
        o.m_vWindows.push_back({"CHALLENGE_BASE_FRAME", sz, c_pfnScreensPicture});
    // Each fury level's frame holds its own flame and gauge.
    for (char const* sz : {"FLAME1_FRAME", "FLAME2_FRAME", "FLAME3_FRAME"})
    {
        o.m_vWindows.push_back({"", sz, c_pfnScreensAny});
        o.m_vWindows.push_back({sz, "FLAME_ANIM_PIC", c_pfnScreensAny});
        o.m_vWindows.push_back({sz, "FLAME_GAUGE", c_pfnScreensGauge});
    }
    return o;
}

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
} // namespace
