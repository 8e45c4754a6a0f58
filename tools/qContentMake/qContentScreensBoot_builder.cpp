// The screens of the boot and of every state that runs from the root: the
// splash with its loading frame (also the bridge's loading window), the
// saving mark, the press-start screen, the system message box, the credits
// page and its three line kinds, the two video presentations and the black
// bands of cut scenes.
#include "tools/qContentMake/qContentScreens.h"

namespace qContentScreens
{
namespace
{
// One credits line: a label across the line, its height the text's.
SScreen CreditsLine(char const* a_szStream, char const* a_szDesc, ETextLook a_eLook, float a_fHeight)
{
    // The label fills its root completely, and the line's height comes from the root instead: with
    // a_fHeight at 0.16, the line takes 16% of the height of the window it is built in, at full
    // width. The label has no text of its own, so one description can serve any number of lines of
    // its kind. The fade time is 0 and there are no animations.
    return {a_szStream, a_szDesc, 0.0f, {{nullptr, "LABEL", L, 0.0f, 0.0f, 1.0f, 1.0f, a_eLook}}, {}, 1.0f, a_fHeight};
}

// The video screen, windowed or full screen.
SScreen Video(char const* a_szStream, char const* a_szDesc, bool a_bFull)
{
    // One factor scales width and height, so the picture keeps the proportions of the screen.
    // Windowed, it runs from 0.1 to 0.9 across and from 0.06 to 0.86 down, which leaves room for
    // the skip frame at 0.88. Full screen, it covers everything, and the skip frame lies over its
    // lower right part.
    float const fX = a_bFull ? 0.0f : 0.1f, fY = a_bFull ? 0.0f : 0.06f, fS = a_bFull ? 1.0f : 0.8f;
    // Both variants use the same identifiers, so code that looks windows up by name works with
    // either. Boxes are fractions of the parent and multiply down the tree: SCREEN_MODE_FRAME
    // starts at 0.56 + 0.5 x 0.42 = 0.77 of the screen and is 0.48 x 0.42, about 0.2, wide. The
    // skip label ends at 0.48 of the shared frame, just before the screen mode's half begins at
    // 0.5.
    return {a_szStream,
            a_szDesc,
            0.3f,
            {
                {nullptr, "VIDEO_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, a_bFull ? PicBlack : PicDark},
                {nullptr, "VIDEO_PIC", P, fX, fY, fS, fS, PicWhite},
                {nullptr, "SUBTITLES_LABEL", L, 0.08f, a_bFull ? 0.76f : 0.74f, 0.84f, 0.1f, TextBody},
                {nullptr, "SKIP_FRAME", F, 0.56f, 0.88f, 0.42f, 0.09f},
                {"SKIP_FRAME", "SKIP_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark},
                {"SKIP_FRAME", "SKIP_LABEL", L, 0.02f, 0.0f, 0.46f, 1.0f, TextSmall, "VIDEO_SKIP"},
                {"SKIP_FRAME", "SCREEN_MODE_FRAME", F, 0.5f, 0.0f, 0.48f, 1.0f},
                {"SCREEN_MODE_FRAME", "SCREEN_MODE_LABEL", L, 0.0f, 0.0f, 1.0f, 1.0f, TextSmall, "VIDEO_SCREEN_MODE"},
            },
            {}};
}
} // namespace

// Builds the whole table anew at each call and returns it by value, so callers may change their
// copy. Each screen has its own window list, which is why an identifier such as AUTOSAVE_PICTURE
// can occur in both the splash and the saving screen. Within one list a parent must come before
// its children, because a parent's name is looked up among the windows already written.
std::vector<SScreen> BootScreens()
{
    // Fields are given by position, so a hidden window has to spell out look 0 and a null text to
    // reach the hidden flag. The hidden console prompts share the box of PC_FRAME, so whichever is
    // shown appears in the same place. In the message box the two buttons mirror each other about
    // the middle, 0.2 to 0.44 and 0.56 to 0.8, and labels without a text id start empty. The lower
    // black band starts at 0.88 because its height is 0.12; changing one means changing the other.
    return {
        {"Menus/SplashScreenUiDesc.level.ot",
         "SplashScreenDesc",
         0.5f,
         {
             {nullptr, "SPLASH_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicBlack},
             {nullptr, "SPLASH_TITLE", L, 0.1f, 0.36f, 0.8f, 0.16f, TextBig, "GAME_TITLE"},
             // The bridge's loading window finds its "LOAD_PC" and spinner here too.
             {nullptr, "LOADING_FRAME", F, 0.6f, 0.82f, 0.38f, 0.14f},
             {"LOADING_FRAME", "LOADING_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark},
             {"LOADING_FRAME", "LOAD_PC", F, 0.0f, 0.0f, 1.0f, 1.0f},
             {"LOAD_PC", "LOADING_LABEL", L, 0.04f, 0.0f, 0.7f, 1.0f, TextBodyLeft, "LOADING"},
             {"LOAD_PC", "ROTATING_FRAME", F, 0.76f, 0.14f, 0.18f, 0.72f},
             {"ROTATING_FRAME", "ROTATING_PICTURE", P, 0.2f, 0.2f, 0.6f, 0.6f, PicAccent},
             {nullptr, "AUTO_SAVE_FRAME", F, 0.02f, 0.84f, 0.07f, 0.12f},
             {"AUTO_SAVE_FRAME", "AUTOSAVE_PICTURE", P, 0.15f, 0.15f, 0.7f, 0.7f, PicAccent},
         },
         {{"LoadingRotation", EAnim::Spin, 1.2f}, {"BouncySmallLoop", EAnim::Bounce, 0.8f}}},
        {"Menus/NowSavingUiDesc.level.ot",
         "NowSavingDesc",
         0.3f,
         {
             {nullptr, "SAVING_FRAME", F, 0.72f, 0.84f, 0.26f, 0.12f},
             {"SAVING_FRAME", "SAVING_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark},
             {"SAVING_FRAME", "AUTOSAVE_PICTURE", P, 0.05f, 0.2f, 0.14f, 0.6f, PicAccent},
             {"SAVING_FRAME", "SAVING_LABEL", L, 0.24f, 0.0f, 0.74f, 1.0f, TextSmall, "SAVING"},
         },
         {{"BouncySmallLoop", EAnim::Bounce, 0.8f}}},
        {"Menus/EngagementUiDesc.level.ot",
         "EngagementDesc",
         0.5f,
         {
             {nullptr, "ENGAGEMENT_FRAME", F, 0.0f, 0.0f, 1.0f, 1.0f},
             {"ENGAGEMENT_FRAME", "ENGAGEMENT_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark},
             {"ENGAGEMENT_FRAME", "ENGAGEMENT_BAND", P, 0.0f, 0.22f, 1.0f, 0.34f, PicPanel},
             {"ENGAGEMENT_FRAME", "ENGAGEMENT_TITLE", L, 0.1f, 0.25f, 0.8f, 0.18f, TextBig, "GAME_TITLE"},
             {"ENGAGEMENT_FRAME", "ENGAGEMENT_SUBTITLE", L, 0.1f, 0.44f, 0.8f, 0.08f, TextBody, "GAME_SUBTITLE"},
             {nullptr, "PC_FRAME", F, 0.2f, 0.7f, 0.6f, 0.11f},
             {"PC_FRAME", "PRESS_START_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicButton},
             {"PC_FRAME", "PRESS_START_LABEL", L, 0.0f, 0.0f, 1.0f, 1.0f, TextButton, "PRESS_START"},
             // The consoles' prompts: hidden by the state on this platform.
             {nullptr, "XONE_FRAME", F, 0.2f, 0.7f, 0.6f, 0.11f, 0, nullptr, true},
             {nullptr, "PS4_FRAME", F, 0.2f, 0.7f, 0.6f, 0.11f, 0, nullptr, true},
             {nullptr, "SWITCH_FRAME", F, 0.2f, 0.7f, 0.6f, 0.11f, 0, nullptr, true},
             {nullptr, "XONE_CHANGE_PROFILE_FRAME", F, 0.02f, 0.03f, 0.4f, 0.1f, 0, nullptr, true},
             {"XONE_CHANGE_PROFILE_FRAME", "XONE_AVATAR_PICTURE", P, 0.0f, 0.0f, 0.14f, 1.0f, PicWhite},
             {"XONE_CHANGE_PROFILE_FRAME", "XONE_PSEUDO_LABEL", L, 0.16f, 0.0f, 0.84f, 1.0f, TextSmall},
             {nullptr, "XONE_CHANGE_PROFILE_HELPER_FRAME", F, 0.02f, 0.14f, 0.4f, 0.08f, 0, nullptr, true},
         },
         {}},
        {"Menus/SystemMessageUiDesc.level.ot",
         "SystemMessageDesc",
         0.25f,
         {
             {nullptr, "MESSAGE_SHADE", P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark},
             {nullptr, "MESSAGE_PANEL", P, 0.12f, 0.2f, 0.76f, 0.6f, PicPanel},
             {nullptr, "TITLE_LABEL", L, 0.15f, 0.24f, 0.7f, 0.1f, TextTitle},
             {nullptr, "SUBTITLE_LABEL", L, 0.15f, 0.35f, 0.7f, 0.07f, TextSmall},
             {nullptr, "MESSAGE_LABEL", L, 0.15f, 0.43f, 0.7f, 0.16f, TextBody},
             {nullptr, "OK_FRAME", F, 0.2f, 0.64f, 0.24f, 0.1f},
             {"OK_FRAME", "OK_GAMEBUTTON", B, 0.0f, 0.0f, 1.0f, 1.0f, TextButton, "BUTTON_OK"},
             {nullptr, "CANCEL_FRAME", F, 0.56f, 0.64f, 0.24f, 0.1f},
             {"CANCEL_FRAME", "CANCEL_GAMEBUTTON", B, 0.0f, 0.0f, 1.0f, 1.0f, TextButton, "BUTTON_CANCEL"},
         },
         {}},
        {"Menus/CreditsUiDesc.level.ot",
         "CreditsDesc",
         0.5f,
         {
             {nullptr, "CREDITS_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicBlack},
             // Starts below the screen and scrolls up through it.
             {nullptr, "MOVING_FRAME", F, 0.15f, 1.0f, 0.7f, 1.0f},
             {"MOVING_FRAME", "LINE_FRAME", F, 0.0f, 0.0f, 1.0f, 1.0f},
             {nullptr, "BACK_FRAME", F, 0.76f, 0.88f, 0.22f, 0.09f},
             {"BACK_FRAME", "BACK_BUTTON", B, 0.0f, 0.0f, 1.0f, 1.0f, TextButton, "BUTTON_BACK"},
         },
         {}},
        CreditsLine("Menus/CreditsBigTitleUiDesc.level.ot", "CreditsBigTitleDesc", TextBig, 0.16f),
        CreditsLine("Menus/CreditsTitleUiDesc.level.ot", "CreditsTitleDesc", TextTitle, 0.12f),
        CreditsLine("Menus/CreditsNameUiDesc.level.ot", "CreditsNameDesc", TextBody, 0.08f),
        Video("InGame/VideoUiDesc.level.ot", "VideoDesc", false),
        Video("InGame/VideoFullScreenUiDesc.level.ot", "VideoFullScreenDesc", true),
        {"Menus/BlackBandsUiDesc.level.ot",
         "BlackBandsDesc",
         0.5f,
         {
             {nullptr, "BLACK_BAND_UP_PICTURE", P, 0.0f, 0.0f, 1.0f, 0.12f, PicBlack},
             {nullptr, "BLACK_BAND_DOWN_PICTURE", P, 0.0f, 0.88f, 1.0f, 0.12f, PicBlack},
         },
         {}},
    };
}
} // namespace qContentScreens
