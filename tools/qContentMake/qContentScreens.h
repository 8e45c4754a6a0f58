// The front end's screens as tables: one UI-description level per screen of
// "ui", its windows (kind, identifier, parent, box, look, text) and the
// named animations its windows play. The tables are the content; the writer
// (qContentScreens_builder.cpp) turns each into a level holding one
// description object, animation objects and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qContentScreens
{
enum class EKind : std::uint8_t
{
    Frame,          // a plain window: groups, anchors, plays animations
    Label,          // text in a look of c_aTextLooks
    Picture,        // a skin cell of "ui"/"UI.png" in a look of c_aPictureLooks
    GameButton,     // a menu button; its text is a label beside it
    Gauge,          // a fill gauge, skin cells as its pictures
    CircularGauge,
    InputDisplay,   // the key or pad button of a game input
    NavZone,        // a navigable zone holding buttons
    AnimPicture,    // a picture that cycles cells
    ScrollPanel,    // a scrolled page of a list
    ScrollBar,      // a value slider
    SplitPicture,   // a stretched nine-part picture
};

// Short names for the tables.
inline constexpr EKind F = EKind::Frame, L = EKind::Label, P = EKind::Picture, B = EKind::GameButton,
                       G = EKind::Gauge, C = EKind::CircularGauge, I = EKind::InputDisplay, Z = EKind::NavZone,
                       A = EKind::AnimPicture;

// Text looks: index into the writer's table.
enum ETextLook : std::uint8_t
{
    TextBody,       // body text, centred
    TextBodyLeft,   // body text, left aligned
    TextTitle,      // a screen's title
    TextBig,        // large title (credits, logo)
    TextSmall,      // hints and counters
    TextButton,     // a button's caption
    TextHud,        // HUD counters, bold and bright
    TextLookCount
};

// Picture looks: index into the writer's table.
enum EPictureLook : std::uint8_t
{
    PicPanel,       // a framed grey-blue panel
    PicDark,        // a dark translucent backing
    PicButton,      // a blue button face
    PicAccent,      // a yellow mark (selection, spinner, helmet)
    PicBlack,       // solid black (bands, fades, video backing)
    PicWhite,       // white, for pictures the code fills (videos, avatars)
    PicRed,         // hearts and warnings
    PicGreen,       // gauges that fill
    PicClear,       // white and fully transparent: the code gives it a colour
    PicLookCount
};

// Where a window sits: fractions of its parent, from the parent's top-left
// corner to the window's top-left corner.
struct SWindow
{
    char const* m_szParent;  // identifier of a window written before (the last one of that name); null: the root
    char const* m_szId;
    EKind m_eKind;
    float m_fX, m_fY, m_fW, m_fH;
    int m_iLook = 0;         // ETextLook for labels and buttons, EPictureLook for pictures and gauges
    char const* m_szText = nullptr;  // a text id of c_aTexts (labels, buttons), or null
    bool m_bHidden = false;
    // A button's neighbours for the keys (identifiers in its zone): up, down, left, right; null for none.
    char const* m_aszNeighbours[4] = {nullptr, nullptr, nullptr, nullptr};
};

enum class EAnim : std::uint8_t
{
    Spin,       // one full turn
    Bounce,     // grows and comes back
    Pulse,      // breathes a little
    GaugeUp,    // grows from small
    GaugeDown,  // shrinks and turns away
    Shake,      // wags left and right
};

struct SAnim
{
    char const* m_szName;
    EAnim m_eKind;
    float m_fDuration;
};

struct SScreen
{
    char const* m_szStream;     // stream of "ui": "Menus/SplashScreenUiDesc.level.ot"
    char const* m_szDescName;   // the description object's name
    float m_fShowHideTime;      // the screen's fade, seconds
    std::vector<SWindow> m_vWindows;
    std::vector<SAnim> m_vAnims;
    // The root's size, fractions of the window it is built in: the whole
    // screen, or one line or one element of a list.
    float m_fRootW = 1.0f, m_fRootH = 1.0f;
};

// A text the screens show, in every authored language.
struct SText
{
    std::string m_sId;
    std::string m_sEnglish;
    std::string m_sFrench;
};

// The screens' text table: its source under the authored folder, and the
// table labels name ("Texts"/"Screens~GAM.xls").
inline char const* const c_szScreensTextSource = "Texts/Screens~GAM.tsv";
inline char const* const c_szScreensTextTable = "Screens~GAM.xls";

// What a text look draws with: the font's stream of "ui" (null: the
// default font, "ui"/"SystemFont.fnt") and its line height over the screen height.
struct STextLookInfo
{
    char const* m_szFont;
    float m_fSize;
};
STextLookInfo TextLookInfo(int a_iLook);

std::vector<SScreen> BootScreens();   // splash, saving, engagement, message box, credits, videos, bands
std::vector<SScreen> HudScreens();    // the HUD's four screens and the message-box HUD
std::vector<SScreen> MenuScreens();   // the menus of the front end
std::vector<SScreen> AllScreens();    // all of them, in that order
// Levels of "ui" holding no screen: the progression menu's viewers stream
// them into their own scenes, which get their meshes at run time.
std::vector<char const*> SceneLevels();

// Reads the table from the authored sources folder (ending with '/'); false
// with the reason when it cannot be read or a row is not an id and two texts.
bool LoadTexts(std::string const& a_sAuthoredDir, std::string& a_rsError);
std::vector<SText> const& Texts();   // as last read
SText const* FindText(std::string const& a_sId);  // null when the id is not authored
} // namespace qContentScreens
