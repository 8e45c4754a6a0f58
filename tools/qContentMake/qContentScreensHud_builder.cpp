// The HUD's screens: the front screen (lives, helmets, black fades), the back
// screen (lock, potion, combos, fury flames, tips, challenge timer and
// grades, multipliers), the heart and shield elements the front screen lines
// up, and the message-box HUD's five boxes.
#include <string>

#include "tools/qContentMake/qContentScreens.h"

namespace qContentScreens
{
namespace
{
// One heart or shield: five pictures over each other, picture k showing k
// quarters filled from the bottom (0: the empty container).
SScreen LifeElement(char const* a_szStream, char const* a_szDesc, EPictureLook a_eFill, float a_fWidth)
{
    // The index is the number of quarters shown, so the order of the names matters: entry 0 goes
    // to the container and entry 4 to the full picture.
    static char const* const s_aszIds[] = {"LIFE_0_FRAME", "LIFE_1_FRAME", "LIFE_2_FRAME", "LIFE_3_FRAME", "LIFE_4_FRAME"};
    // The window list starts empty and is filled by the loop below. Of the last two values the
    // caller sets the width, while the height is fixed at the whole of the frame the element is
    // put in.
    SScreen o{a_szStream, a_szDesc, 0.2f, {}, {{"LifeGaugeUp", EAnim::GaugeUp, 0.35f}, {"LifeGaugeDown", EAnim::GaugeDown, 0.35f}},
              a_fWidth, 1.0f};
    for (int k = 0; k < 5; ++k)
    {
        // The container is as high as the full picture, 0.8, so the two cover each other exactly.
        // In between, k = 1, 2 and 3 give 0.2, 0.4 and 0.6.
        float const fFill = k == 0 ? 0.8f : 0.8f * float(k) / 4.0f;
        // The top is 0.9 less the height, which holds the bottom edge at 0.9 for each k: one
        // quarter spans 0.7 to 0.9, three quarters 0.3 to 0.9. With a fixed top the fill would
        // hang down instead of rising.
        o.m_vWindows.push_back({nullptr, s_aszIds[k], P, 0.1f, 0.9f - fFill, 0.8f, fFill, k == 0 ? PicDark : a_eFill});
    }
    return o;
}

// A box of the message-box HUD: hidden, a dark backing, its text across it.
void MessageBox(std::vector<SWindow>& a_rv, char const* a_szBox, char const* a_szText, float a_fX, float a_fY, float a_fW,
                float a_fH)
{
    // Only the box carries the hidden flag. Its two children are not flagged, so showing or hiding
    // a message means switching this one window.
    a_rv.push_back({nullptr, a_szBox, F, a_fX, a_fY, a_fW, a_fH, 0, nullptr, true});
    // The backing has no name because nothing needs to address it; it fills the box, since a
    // child's rectangle is given in fractions of its parent.
    a_rv.push_back({a_szBox, nullptr, P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark});
    // The text has a name but no text key, so it starts without words. It keeps 0.03 of the box
    // free at either side (0.03 + 0.94 = 0.97).
    a_rv.push_back({a_szBox, a_szText, L, 0.03f, 0.0f, 0.94f, 1.0f, TextBody});
}
} // namespace

// Returns the screens in a fixed order: front, back, heart, shield, message boxes. Each window
// list is flat; the first string of an entry names its parent, null meaning the screen itself, and
// parents are listed ahead of their children.
std::vector<SScreen> HudScreens()
{
    std::vector<SScreen> v;
    // LIFE_FRAME stays empty here, as it only reserves the place for the heart and shield
    // elements. The two fades cover the whole screen and therefore must start hidden, or the front
    // screen would open black.
    v.push_back({"InGame/FrontHudUiDesc.level.ot",
                 "FrontHudDesc",
                 0.3f,
                 {
                     {nullptr, "LIFE_FRAME", F, 0.02f, 0.03f, 0.6f, 0.1f},
                     {nullptr, "HELMET_FRAME", F, 0.8f, 0.03f, 0.18f, 0.1f},
                     {"HELMET_FRAME", "HELMET_PICTURE", P, 0.0f, 0.1f, 0.3f, 0.8f, PicAccent},
                     {"HELMET_FRAME", "HELMET_LABEL", L, 0.36f, 0.0f, 0.64f, 1.0f, TextHud},
                     {nullptr, "SLOW_BLACK_FADE_PICTURE", P, 0.0f, 0.0f, 1.0f, 1.0f, PicBlack, nullptr, true},
                     {nullptr, "FAST_BLACK_FADE_PICTURE", P, 0.0f, 0.0f, 1.0f, 1.0f, PicBlack, nullptr, true},
                 },
                 {{"HelmetBounce", EAnim::Bounce, 0.4f}}});

    // Kept in a variable of its own because the repeated groups below are appended to it before
    // the screen is made. Windows that share a rectangle are alternatives, such as the three
    // CURRENT_COMBO pictures, which all start hidden at 0.24, 0.84.
    std::vector<SWindow> vBack = {
        {nullptr, "VIDEO_BLACK_BCKGRND_PICTURE", P, 0.0f, 0.0f, 1.0f, 1.0f, PicBlack, nullptr, true},
        {nullptr, "KAL_BLACK_BCKGRND_PICTURE", P, 0.0f, 0.0f, 1.0f, 1.0f, PicClear},
        {nullptr, "LOCK_FRAME", F, 0.02f, 0.15f, 0.16f, 0.08f, 0, nullptr, true},
        {"LOCK_FRAME", "LOCK_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark},
        {"LOCK_FRAME", "LOCK_LABEL", L, 0.05f, 0.0f, 0.9f, 1.0f, TextHud},
        {nullptr, "POTION_FRAME", F, 0.02f, 0.8f, 0.2f, 0.16f, 0, nullptr, true},
        {"POTION_FRAME", "POTION_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark},
        {"POTION_FRAME", "POTION_ANIMATED", F, 0.05f, 0.12f, 0.25f, 0.76f},
        {"POTION_ANIMATED", "POTION_PICTURE", P, 0.0f, 0.0f, 1.0f, 1.0f, PicGreen},
        {"POTION_FRAME", "POTION_GAUGE", G, 0.36f, 0.35f, 0.58f, 0.3f, PicGreen},
        {nullptr, "SPAM_INPUT_FRAME", F, 0.42f, 0.58f, 0.16f, 0.16f, 0, nullptr, true},
        {"SPAM_INPUT_FRAME", "SPAM_INPUT", I, 0.2f, 0.0f, 0.6f, 1.0f},
        {nullptr, "COMBO_GAUGE", G, 0.3f, 0.92f, 0.4f, 0.035f, PicAccent},
        {nullptr, "CURRENT_COMBO_SPINNER", P, 0.24f, 0.84f, 0.05f, 0.09f, PicAccent, nullptr, true},
        {nullptr, "CURRENT_COMBO_MONOLITH", P, 0.24f, 0.84f, 0.05f, 0.09f, PicGreen, nullptr, true},
        {nullptr, "CURRENT_COMBO_SHIELD", P, 0.24f, 0.84f, 0.05f, 0.09f, PicButton, nullptr, true},
        {nullptr, "CANON_AIM", F, 0.46f, 0.42f, 0.08f, 0.14f, 0, nullptr, true},
        {"CANON_AIM", "CANON_AIM_PICTURE", P, 0.35f, 0.35f, 0.3f, 0.3f, PicRed},
        {nullptr, "BONUS_TIP_FRAME", F, 0.25f, 0.68f, 0.5f, 0.12f, 0, nullptr, true},
        {"BONUS_TIP_FRAME", "BONUS_TIP_BACK", P, 0.0f, 0.0f, 1.0f, 1.0f, PicDark},
        {"BONUS_TIP_FRAME", "BONUS_TIP_SWITCH", L, 0.14f, 0.0f, 0.26f, 1.0f, TextSmall, "HUD_SWITCH"},
        {"BONUS_TIP_FRAME", "BONUS_TIP_BUTTON", F, 0.42f, 0.1f, 0.08f, 0.8f},
        {"BONUS_TIP_FRAME", "BONUS_TIP_BUTTON_MARGIN", F, 0.42f, 0.0f, 0.01f, 0.1f},
        {"BONUS_TIP_FRAME", "BONUS_TIP_CORLAN", P, 0.02f, 0.1f, 0.1f, 0.8f, PicButton},
        {"BONUS_TIP_FRAME", "BONUS_TIP_GRUMMET", P, 0.02f, 0.1f, 0.1f, 0.8f, PicGreen},
    };
    // These three share one place at 0.74 in the tip and start hidden, so whoever shows one has to
    // hide the one before it.
    for (char const* sz : {"BONUS_TIP_SPHERE", "BONUS_TIP_MONOLITH", "BONUS_TIP_TORNADO"})
        vBack.push_back({"BONUS_TIP_FRAME", sz, P, 0.74f, 0.1f, 0.1f, 0.8f, PicAccent, nullptr, true});
    // A second shared place, at 0.87. The first ends at 0.84, so one picture of each group can
    // stand side by side.
    for (char const* sz : {"BONUS_TIP_HEALTH", "BONUS_TIP_MULTIPLIER", "BONUS_TIP_SHIELD", "BONUS_TIP_POTION"})
        vBack.push_back({"BONUS_TIP_FRAME", sz, P, 0.87f, 0.1f, 0.1f, 0.8f, PicRed, nullptr, true});
    // The flame has a third place, from 0.62 to 0.72, left of both groups, so it can show together
    // with either.
    vBack.push_back({"BONUS_TIP_FRAME", "FLAME_LOGO", P, 0.62f, 0.1f, 0.1f, 0.8f, PicRed, nullptr, true});
    // One fury flame per level, right to left along the bottom.
    char const* const aszFlames[] = {"FLAME1_FRAME", "FLAME2_FRAME", "FLAME3_FRAME"};
    // The left edges are 0.78, 0.85 and 0.92; each frame is 0.06 wide, which leaves gaps of 0.01
    // and ends the last one at 0.98.
    for (int k = 0; k < 3; ++k)
    {
        vBack.push_back({nullptr, aszFlames[k], F, 0.78f + 0.07f * float(k), 0.84f, 0.06f, 0.12f});
        // The picture and the gauge have the same names in all three frames, so a lookup has to
        // start from the frame and not from the screen.
        vBack.push_back({aszFlames[k], "FLAME_ANIM_PIC", P, 0.1f, 0.0f, 0.8f, 0.78f, PicRed, nullptr, true});
        // The gauge starts at 0.84, below the picture that ends at 0.78, and is not hidden, so an
        // unlit flame still shows its gauge.
        vBack.push_back({aszFlames[k], "FLAME_GAUGE", G, 0.0f, 0.84f, 1.0f, 0.16f, PicRed});
    }
    // The temporary list lives until the loop ends and its entries are copied into vBack. The
    // grade pictures lie over each other in CHALLENGE_GRADE_FRAME, but in CHALLENGE_BASE_FRAME
    // they are stacked with gold at the top (0.0), silver at 0.34 and bronze at 0.68.
    for (SWindow const& r : std::vector<SWindow>{
             {nullptr, "TIMER_FRAME", F, 0.35f, 0.03f, 0.3f, 0.05f, 0, nullptr, true},
             {"TIMER_FRAME", "TIMER_GAUGE", G, 0.0f, 0.0f, 1.0f, 1.0f, PicAccent},
             {nullptr, "CHALLENGE_TITLE_LABEL", L, 0.25f, 0.1f, 0.5f, 0.07f, TextBody, nullptr, true},
             {nullptr, "CHALLENGE_GRADE_FRAME", F, 0.42f, 0.3f, 0.16f, 0.28f, 0, nullptr, true},
             {"CHALLENGE_GRADE_FRAME", "CHEKMARK_PICTURE", P, 0.35f, 0.0f, 0.3f, 0.2f, PicGreen},
             {"CHALLENGE_GRADE_FRAME", "CHALLENGE_BRONZE_PICTURE", P, 0.25f, 0.24f, 0.5f, 0.44f, PicRed},
             {"CHALLENGE_GRADE_FRAME", "CHALLENGE_SILVER_PICTURE", P, 0.25f, 0.24f, 0.5f, 0.44f, PicWhite},
             {"CHALLENGE_GRADE_FRAME", "CHALLENGE_GOLD_PICTURE", P, 0.25f, 0.24f, 0.5f, 0.44f, PicAccent},
             {"CHALLENGE_GRADE_FRAME", "CHALLENGE_REWARD_LABEL", L, 0.0f, 0.72f, 1.0f, 0.28f, TextHud},
             {nullptr, "CHALLENGE_BASE_FRAME", F, 0.02f, 0.3f, 0.04f, 0.3f, 0, nullptr, true},
             {"CHALLENGE_BASE_FRAME", "CUR_GRADE_BRONZE_PICTURE", P, 0.0f, 0.68f, 1.0f, 0.3f, PicRed},
             {"CHALLENGE_BASE_FRAME", "CUR_GRADE_SILVER_PICTURE", P, 0.0f, 0.34f, 1.0f, 0.3f, PicWhite},
             {"CHALLENGE_BASE_FRAME", "CUR_GRADE_GOLD_PICTURE", P, 0.0f, 0.0f, 1.0f, 0.3f, PicAccent},
             {nullptr, "MULTI_X3", P, 0.9f, 0.15f, 0.08f, 0.08f, PicGreen, nullptr, true},
             {nullptr, "MULTI_X6", P, 0.9f, 0.15f, 0.08f, 0.08f, PicAccent, nullptr, true},
             {nullptr, "MULTI_X9", P, 0.9f, 0.15f, 0.08f, 0.08f, PicRed, nullptr, true},
         })
        vBack.push_back(r);
    v.push_back({"InGame/BackHudUiDesc.level.ot",
                 "BackHudDesc",
                 0.3f,
                 vBack,
                 {{"PotionActiveLoop", EAnim::Pulse, 1.0f}, {"SpamInput", EAnim::Shake, 0.3f}}});

    // A heart is a tenth of the life frame, a shield half as wide.
    v.push_back(LifeElement("InGame/HudHeartElementUiDesc.level.ot", "HudHeartElementDesc", PicRed, 0.1f));
    // At 0.05 twenty shields fill the frame's width, against ten hearts at 0.1. The life frame is
    // 0.6 of the screen wide, so a heart takes 0.06 of the screen and a shield 0.03.
    v.push_back(LifeElement("InGame/HudShieldElementUiDesc.level.ot", "HudShieldElementDesc", PicButton, 0.05f));

    // Made as a variable so that MessageBox can append to its window list in place.
    SScreen oBoxes{"InGame/MessageBoxHudUiDesc.level.ot", "MessageBoxHudDesc", 0.2f, {}, {}};
    // The four boxes take separate bands, 0.72 to 0.84, 0.16 to 0.28, 0.58 to 0.68 and 0.3 to 0.4,
    // so they can show at the same time without covering each other.
    MessageBox(oBoxes.m_vWindows, "MSG_SUBTITLE", "MSG_SUBTITLE_TEXT", 0.1f, 0.72f, 0.8f, 0.12f);
    MessageBox(oBoxes.m_vWindows, "MSG_TOBB", "MSG_TOBB_TEXT", 0.1f, 0.16f, 0.8f, 0.12f);
    MessageBox(oBoxes.m_vWindows, "MSG_INTERACT", "MSG_INTERACT_TEXT", 0.3f, 0.58f, 0.4f, 0.1f);
    MessageBox(oBoxes.m_vWindows, "MSG_CASQUE", "MSG_CASQUE_TEXT", 0.28f, 0.3f, 0.44f, 0.1f);
    // Unlike the boxes above, this one has no backing and its label has a fixed text key, so it
    // only needs to be shown.
    oBoxes.m_vWindows.push_back({nullptr, "SKIP_INFO", F, 0.76f, 0.9f, 0.22f, 0.07f, 0, nullptr, true});
    oBoxes.m_vWindows.push_back({"SKIP_INFO", "SKIP_INFO_LABEL", L, 0.0f, 0.0f, 1.0f, 1.0f, TextSmall, "VIDEO_SKIP"});
    // The text icons' key style: never shown itself.
    oBoxes.m_vWindows.push_back({nullptr, "HIT_CONTROL", I, 0.0f, 0.0f, 0.05f, 0.08f, 0, nullptr, true});
    // This copies the screen, so windows added to oBoxes after this line would be lost.
    v.push_back(oBoxes);
    return v;
}
} // namespace qContentScreens
