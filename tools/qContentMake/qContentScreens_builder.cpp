// Writes every screen table as a UI-description level of "ui": a level of one
// description object (its root covering the screen, the windows below it)
// and one animation object per named animation, cooked as the game stream
// the front end streams. Also the flat picture the gauges and tinted
// pictures share. Labels carry their English text; the French of every text
// is kept beside it and checked to fit by the tests.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Game/q2dElementAnimGo.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Ui/q2dAnimPictureDesc.h"
#include "Common/Ui/q2dCircularGaugeDesc.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/q2dScrollBarDesc.h"
#include "Common/Ui/q2dScrollPanelDesc.h"
#include "Common/Ui/qUISplitPicture.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentScreens.h"

namespace qContentScreens
{
// Gathers the boot screens first, then the HUD ones, then the menu ones, and _qContentBuildScreens
// writes them in that order. Each element is moved out of the vector that pfn() returns, so the
// two functions must return a fresh vector on each call; a shared one would be left with emptied
// screens.
std::vector<SScreen> AllScreens()
{
    std::vector<SScreen> v = BootScreens();
    for (auto const& pfn : {&HudScreens, &MenuScreens})
        for (SScreen& r : pfn())
            v.push_back(std::move(r));
    return v;
}

// Linear, case-sensitive search of the loaded table. LoadTexts does not reject a repeated id, so
// the first row of that id wins. Null means the id is unknown, which is also the answer for every
// id before LoadTexts has succeeded. The pointer leads into the store and does not survive another
// LoadTexts.
SText const* FindText(std::string const& a_sId)
{
    for (SText const& r : Texts())
        if (a_sId == r.m_sId)
            return &r;
    return nullptr;
}
} // namespace qContentScreens

namespace
{
using namespace qContentScreens;

constexpr char const* c_szSkin = "UI.png";
constexpr char const* c_szFlat = "Skin/Flat.png";     // white: tinted pictures and gauges
constexpr unsigned int c_uFlatSide = 8;

// Sizes are relative, so a look scales with the resolution: 0.055 gives a line of about 59 pixels
// on a screen 1080 high, and about 10 on one 180 high.
struct STextLook
{
    char const* m_szFont;     // stream of "ui"; null: the default font
    float m_fSize;            // a line's height over the screen height
    qCColor m_cColor;
    uint32_t m_uHAlign;       // 0 left, 1 centre, 2 right
};

// Index: ETextLook.
STextLook const c_aTextLooks[TextLookCount] = {
    {"Fonts/GrummetPro~GAM.fnt", 0.055f, qCColor(0.94f, 0.95f, 0.97f, 1.0f), 1},
    {"Fonts/GrummetPro~GAM.fnt", 0.055f, qCColor(0.94f, 0.95f, 0.97f, 1.0f), 0},
    {"Fonts/HalvikTitle~GAM.fnt", 0.08f, qCColor(1.0f, 0.84f, 0.36f, 1.0f), 1},
    {"Fonts/HalvikTitle~GAM.fnt", 0.11f, qCColor(1.0f, 0.84f, 0.36f, 1.0f), 1},
    {nullptr, 0.045f, qCColor(0.8f, 0.84f, 0.9f, 1.0f), 1},
    {"Fonts/GrummetPro~GAM.fnt", 0.05f, qCColor(1.0f, 1.0f, 1.0f, 1.0f), 1},
    {"Fonts/HalvikTitle~GAM.fnt", 0.07f, qCColor(1.0f, 1.0f, 1.0f, 1.0f), 0},
};

// Pictures use the texture, the part and m_cTint; gauges use m_cFlat alone. The two colours differ
// where the look comes from a coloured row of the skin: the tint stays white to keep the row's own
// colours, and m_cFlat gives a similar plain colour for a gauge, which has no skin behind it.
struct SPictureLook
{
    char const* m_szTexture;
    float m_fU, m_fV, m_fW, m_fH;   // the part of the texture, fractions
    qCColor m_cTint;
    qCColor m_cFlat;                // the colour it shows, drawn on the flat white texture (gauges)
};

// The skin is 256 x 344, rows of 43 pixels, cells 196 wide with a 6-pixel border.
constexpr float SkinU(float a_fPixel) { return a_fPixel / 256.0f; }
constexpr float SkinV(float a_fPixel) { return a_fPixel / 344.0f; }

// Index: EPictureLook.
SPictureLook const c_aPictureLooks[PicLookCount] = {
    {c_szSkin, SkinU(0), SkinV(0), SkinU(196), SkinV(43), qCColor(0.55f, 0.6f, 0.72f, 0.94f), qCColor(0.55f, 0.6f, 0.72f, 0.94f)},
    {c_szFlat, 0, 0, 1, 1, qCColor(0.06f, 0.08f, 0.12f, 0.78f), qCColor(0.06f, 0.08f, 0.12f, 0.78f)},
    {c_szSkin, SkinU(0), SkinV(4 * 43), SkinU(196), SkinV(43), qCColor(1.0f, 1.0f, 1.0f, 1.0f), qCColor(0.3f, 0.45f, 0.8f, 1.0f)},
    {c_szSkin, SkinU(6), SkinV(6 * 43 + 6), SkinU(184), SkinV(31), qCColor(1.0f, 1.0f, 1.0f, 1.0f), qCColor(0.94f, 0.78f, 0.31f, 1.0f)},
    {c_szFlat, 0, 0, 1, 1, qCColor(0.0f, 0.0f, 0.0f, 1.0f), qCColor(0.0f, 0.0f, 0.0f, 1.0f)},
    {c_szFlat, 0, 0, 1, 1, qCColor(1.0f, 1.0f, 1.0f, 1.0f), qCColor(1.0f, 1.0f, 1.0f, 1.0f)},
    {c_szFlat, 0, 0, 1, 1, qCColor(0.9f, 0.2f, 0.25f, 1.0f), qCColor(0.9f, 0.2f, 0.25f, 1.0f)},
    {c_szFlat, 0, 0, 1, 1, qCColor(0.3f, 0.85f, 0.4f, 1.0f), qCColor(0.3f, 0.85f, 0.4f, 1.0f)},
    {c_szFlat, 0, 0, 1, 1, qCColor(1.0f, 1.0f, 1.0f, 0.0f), qCColor(1.0f, 1.0f, 1.0f, 0.0f)},
};

// The class tells what the stream holds, a font or a texture for instance. WriteLevel passes null,
// as it only needs the reference to name the level.
qCResourceRef UiRef(char const* a_szStream, qIMetaClass const* a_pClass)
{
    return qCResourceRef("Ui"_qs, qCTStr<char>(a_szStream), a_pClass);
}

// Copies the fields common to every kind of window, and serves the root as well. The pivot is set
// to 0, 0 each time, so X and Y of the tables refer to the same point of every window. A window
// without an id gets an empty name.
void Place(qC2dElementDesc& a_ro, SWindow const& a_rWindow)
{
    a_ro.m_sName = qCTStr<char>(a_rWindow.m_szId ? a_rWindow.m_szId : "");
    a_ro.m_oPos.SetPosX(a_rWindow.m_fX);
    a_ro.m_oPos.SetPosY(a_rWindow.m_fY);
    a_ro.m_oPivot.SetPosX(0.0f);
    a_ro.m_oPivot.SetPosY(0.0f);
    a_ro.m_fSizeX = a_rWindow.m_fW;
    a_ro.m_fSizeY = a_rWindow.m_fH;
    a_ro.m_bVisible = !a_rWindow.m_bHidden;
}

// Fills a label's or a button's text style from the table. A look without a font leaves m_rrFont
// as it was constructed, which stands for the default font. The vertical alignment is the same for
// every look, so it is not in the table.
void Look(qCTextStyle& a_ro, int a_iLook)
{
    // An index outside the table, such as -1, falls back to look 0 instead of reading past the
    // array.
    STextLook const& r = c_aTextLooks[a_iLook >= 0 && a_iLook < TextLookCount ? a_iLook : 0];
    if (r.m_szFont)
        a_ro.m_rrFont = UiRef(r.m_szFont, qCTRegisterClass<qCFont>::MetaClass());
    a_ro.m_fSize = r.m_fSize;
    a_ro.m_cColor = r.m_cColor;
    a_ro.m_uHAlign = r.m_uHAlign;
    a_ro.m_uVAlign = 1;
}

} // namespace

// Gives code outside this file the font and size that Look writes, for instance to measure a text.
// The fallback to look 0 must stay the same as in Look, or the measured text would not be the one
// shown. The font is null for the default font.
qContentScreens::STextLookInfo qContentScreens::TextLookInfo(int a_iLook)
{
    STextLook const& r = c_aTextLooks[a_iLook >= 0 && a_iLook < TextLookCount ? a_iLook : 0];
    return {r.m_szFont, r.m_fSize};
}

namespace
{
// Same rule as for the text looks: an index out of range gives entry 0, the first row of the skin.
SPictureLook const& PictureLook(int a_iLook)
{
    return c_aPictureLooks[a_iLook >= 0 && a_iLook < PicLookCount ? a_iLook : 0];
}

// A window with no text id gives an empty string and no error; an id missing from the table gives
// an empty string and sets a_rsError. The error is never cleared here, so the caller must pass in
// an empty one.
std::string English(SWindow const& a_rWindow, std::string& a_rsError)
{
    if (!a_rWindow.m_szText)
        return std::string();
    SText const* const p = FindText(a_rWindow.m_szText);
    if (!p)
        a_rsError = std::string("no text ") + a_rWindow.m_szText + " for " + (a_rWindow.m_szId ? a_rWindow.m_szId : "?");
    return p ? p->m_sEnglish : std::string();
}

template <class T>
T* Add(qC2dElementDesc& a_roParent)
{
    // The cast relies on NewChild making an object of exactly the class it is given. A null result
    // passes through, which is why the callers test the pointer before filling it in.
    return static_cast<T*>(a_roParent.NewChild(*qCTRegisterClass<T>::MetaClass()));
}

// One window below its parent; null (with the reason) when it cannot be made.
qC2dElementDesc* AddWindow(qC2dElementDesc& a_roParent, SWindow const& a_rWindow, std::string& a_rsError)
{
    // The text is looked up before any child is created, so an unknown id fails without leaving a
    // half-filled window under the parent. The check applies to every kind, even those that show
    // no text.
    std::string const sText = English(a_rWindow, a_rsError);
    if (!a_rsError.empty())
        return nullptr;
    qC2dElementDesc* p = nullptr;
    // There is no default case: a kind not handled here leaves p null and is reported below as a
    // window that cannot be made.
    switch (a_rWindow.m_eKind)
    {
    case EKind::Frame:
        p = Add<qC2dElementDesc>(a_roParent);
        break;
    case EKind::Label:
    {
        qC2dLabelDesc* const pLabel = Add<qC2dLabelDesc>(a_roParent);
        if (pLabel)
        {
            Look(pLabel->m_oTextStyle, a_rWindow.m_iLook);
            pLabel->m_sText = qCTStr<char>(sText.c_str());
            // Without a text id the sentence is left unset and the label keeps its empty text.
            if (a_rWindow.m_szText)
                pLabel->m_oSentence.Set("Texts"_qs, qCTStr<char>(c_szScreensTextTable), qCTStr<char>(a_rWindow.m_szText));
        }
        p = pLabel;
        break;
    }
    case EKind::Picture:
    case EKind::AnimPicture:
    {
        // Only the plain picture below reads this look; an animated picture takes the whole skin
        // whatever its look.
        SPictureLook const& r = PictureLook(a_rWindow.m_iLook);
        if (a_rWindow.m_eKind == EKind::AnimPicture)
        {
            qC2dAnimPictureDesc* const pAnim = Add<qC2dAnimPictureDesc>(a_roParent);
            if (pAnim)
            {
                // The skin's seven rows as a sheet of one column.
                pAnim->m_rrPic = UiRef(c_szSkin, qCTRegisterClass<qCTexture>::MetaClass());
                // One column by eight rows: 344 / 8 = 43 pixels a cell, the height of a skin row,
                // so each cell holds one row.
                pAnim->m_u2GridSize = qCUInt2(1, 8);
            }
            p = pAnim;
            break;
        }
        qC2dPictureDesc* const pPicture = Add<qC2dPictureDesc>(a_roParent);
        if (pPicture)
        {
            pPicture->m_rrTexture = UiRef(r.m_szTexture, qCTRegisterClass<qCTexture>::MetaClass());
            // The rectangle is an origin and a size, not two corners: the flat texture is 0, 0, 1,
            // 1 and a skin row starting at V 0.5 has a height of 0.125.
            pPicture->m_rUVs = qCFloatRect(r.m_fU, r.m_fV, r.m_fW, r.m_fH);
            pPicture->m_cColor = r.m_cTint;
        }
        p = pPicture;
        break;
    }
    case EKind::GameButton:
    {
        qCUIGameButtonDesc* const pButton = Add<qCUIGameButtonDesc>(a_roParent);
        if (pButton)
        {
            pButton->m_sRawText = qCTStr<char>(sText.c_str());
            // The order up, down, left, right is that of m_aszNeighbours in the screen tables;
            // changing one without the other would send the navigation the wrong way. A null entry
            // leaves the neighbour's name as constructed.
            qCTString<char>* const apsNeighbours[4] = {&pButton->m_sUpNeighbourName, &pButton->m_sDownNeighbourName,
                                                       &pButton->m_sLeftNeighbourName, &pButton->m_sRightNeighbourName};
            for (unsigned int k = 0; k < 4; ++k)
                if (a_rWindow.m_aszNeighbours[k])
                    *apsNeighbours[k] = qCTStr<char>(a_rWindow.m_aszNeighbours[k]);
            if (a_rWindow.m_szText)
                pButton->m_oText.Set("Texts"_qs, qCTStr<char>(c_szScreensTextTable), qCTStr<char>(a_rWindow.m_szText));
            qCUIGameButtonStyle& rStyle = pButton->m_oStyle;
            Look(rStyle.m_oTextStyle, a_rWindow.m_iLook);
            // Standard, hovered, pressed, active, disabled: blue faces, the active one gold.
            qCColor const aFaces[] = {qCColor(0.2f, 0.36f, 0.62f, 0.92f), qCColor(0.32f, 0.55f, 0.86f, 1.0f),
                                      qCColor(0.14f, 0.24f, 0.45f, 1.0f), qCColor(0.86f, 0.66f, 0.2f, 1.0f),
                                      qCColor(0.3f, 0.32f, 0.36f, 0.8f)};
            // The bound must match the length of aFaces, and k the order of the states in the
            // style's arrays. Every state uses the same white texture, so the faces differ by
            // colour only.
            for (unsigned int k = 0; k < 5; ++k)
            {
                rStyle.m_arTextures[k] = UiRef(c_szFlat, qCTRegisterClass<qCTexture>::MetaClass());
                rStyle.m_aoBackgroundColors[k] = aFaces[k];
                // State 4, disabled, gets grey text; the four others are white.
                rStyle.m_aoTextColors[k] = k == 4 ? qCColor(0.7f, 0.7f, 0.72f, 1.0f) : qCColor(1.0f, 1.0f, 1.0f, 1.0f);
            }
        }
        p = pButton;
        break;
    }
    case EKind::Gauge:
    {
        qCUIGaugeDesc* const pGauge = Add<qCUIGaugeDesc>(a_roParent);
        if (pGauge)
        {
            // The fill in the look's colour, the secondary value white, over a dark backing.
            for (unsigned int k = 0; k < qCUIGaugeDesc::N; ++k)
                pGauge->m_arrTextures[k] = UiRef(c_szFlat, qCTRegisterClass<qCTexture>::MetaClass());
            pGauge->m_acColors[qEUIGaugeTexture::Back] = PictureLook(PicDark).m_cFlat;
            // Takes m_cFlat and not the tint: a skin look with a white tint would otherwise give a
            // plain white fill, hard to tell from the secondary value.
            pGauge->m_acColors[qEUIGaugeTexture::Primary] = PictureLook(a_rWindow.m_iLook).m_cFlat;
            pGauge->m_acColors[qEUIGaugeTexture::Secondary] = qCColor(1.0f, 1.0f, 1.0f, 0.6f);
        }
        p = pGauge;
        break;
    }
    // This kind and those after it take nothing from the table but the name, place, size and
    // visibility that Place sets at the end; the rest keeps the values of a newly made
    // description.
    case EKind::CircularGauge:
        p = Add<qCUICircularGaugeDesc>(a_roParent);
        break;
    case EKind::InputDisplay:
        p = Add<qCUIGameInputDisplayDesc>(a_roParent);
        break;
    case EKind::NavZone:
        p = Add<qCUINavigableZoneDesc>(a_roParent);
        break;
    case EKind::ScrollPanel:
        p = Add<qCUIScrollPanelDesc>(a_roParent);
        break;
    case EKind::ScrollBar:
        p = Add<qC2dScrollBarDesc>(a_roParent);
        break;
    case EKind::SplitPicture:
        p = Add<qCUISplitPictureDesc>(a_roParent);
        break;
    }
    // Reached with null either when the parent could not make the child or when the kind has no
    // case above.
    if (!p)
    {
        a_rsError = std::string("cannot make ") + (a_rWindow.m_szId ? a_rWindow.m_szId : "a window");
        return nullptr;
    }
    Place(*p, a_rWindow);
    return p;
}

// Key times stay between 0 and 1 while the length goes into m_fDuration. Only GaugeUp sets a key
// at 0; the others start from what a new animation holds. Each one ends at scale 1, no offset and
// no rotation, or a full turn for Spin, so the element finishes in its normal pose.
void Animate(qC2dElementAnim& a_ro, SAnim const& a_rAnim)
{
    float const fTurn = 2.0f * std::numbers::pi_v<float>;
    a_ro.m_fDuration = a_rAnim.m_fDuration;
    switch (a_rAnim.m_eKind)
    {
    case EAnim::Spin:
        // Angles are in radians. A full turn, about 6.28, looks the same as 0, so a repeated spin
        // shows no jump.
        a_ro.m_oRotAnim.SetOrInsertAt(1.0f, fTurn);
        break;
    case EAnim::Bounce:
        // The scale and the move share the times 0.4 and 1, so the element is largest when it is
        // furthest from its place.
        a_ro.m_oScaleAnim.SetOrInsertAt(0.4f, qCVec2(1.25f, 1.25f));
        a_ro.m_oScaleAnim.SetOrInsertAt(1.0f, qCVec2(1.0f, 1.0f));
        a_ro.m_oMoveAnim.SetOrInsertAt(0.4f, qCVec2(0.0f, -0.15f));
        a_ro.m_oMoveAnim.SetOrInsertAt(1.0f, qCVec2(0.0f, 0.0f));
        break;
    case EAnim::Pulse:
        a_ro.m_oScaleAnim.SetOrInsertAt(0.5f, qCVec2(1.08f, 1.08f));
        a_ro.m_oScaleAnim.SetOrInsertAt(1.0f, qCVec2(1.0f, 1.0f));
        break;
    case EAnim::GaugeUp:
        a_ro.m_oScaleAnim.SetOrInsertAt(0.0f, qCVec2(0.3f, 0.3f));
        a_ro.m_oScaleAnim.SetOrInsertAt(0.7f, qCVec2(1.2f, 1.2f));
        a_ro.m_oScaleAnim.SetOrInsertAt(1.0f, qCVec2(1.0f, 1.0f));
        break;
    case EAnim::GaugeDown:
        a_ro.m_oScaleAnim.SetOrInsertAt(0.5f, qCVec2(0.7f, 0.7f));
        a_ro.m_oScaleAnim.SetOrInsertAt(1.0f, qCVec2(1.0f, 1.0f));
        a_ro.m_oRotAnim.SetOrInsertAt(0.5f, -0.3f);
        a_ro.m_oRotAnim.SetOrInsertAt(1.0f, 0.0f);
        break;
    case EAnim::Shake:
        // Swings about 7 degrees to one side, then as far to the other, before coming back to
        // rest.
        a_ro.m_oRotAnim.SetOrInsertAt(0.25f, 0.12f);
        a_ro.m_oRotAnim.SetOrInsertAt(0.75f, -0.12f);
        a_ro.m_oRotAnim.SetOrInsertAt(1.0f, 0.0f);
        break;
    }
}

// A stable id per level from its stream: the same on every run.
uint32_t LevelId(std::string const& a_s)
{
    // This is the 32-bit FNV-1a hash; the product is meant to wrap. Reading the bytes as unsigned
    // keeps the result the same whether or not char is signed. Renaming a stream changes its id.
    uint32_t u = 2166136261u;
    for (unsigned char c : a_s)
        u = (u ^ c) * 16777619u;
    // Zero is replaced by 1, so a level never gets the id 0.
    return u ? u : 1u;
}

// The level cooked as the game stream of its entry of "ui".
bool WriteLevel(qSContentContext& a_rContext, char const* a_szStream, qCGameLevel& a_roLevel)
{
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    oId.m_oIdentifier.m_oRef = UiRef(a_szStream, nullptr);
    oId.m_oIdentifier.m_oId.m_u32Val1 = LevelId(a_szStream);
    qCGameStream oStream;
    if (!a_roLevel.SaveToBinaryStream(oStream.m_oStream, true, &oId, &oLinks))
    {
        a_rContext.m_sError = std::string("ui/") + a_szStream + ": the level does not write";
        return false;
    }
    // The entry is made first, and the stream is saved only if that succeeded.
    return qContentEntry(a_rContext, "ui", a_szStream) &&
           qContentSaveCooked(a_rContext, "ui", a_szStream, *qCTRegisterClass<qCGameStream>::MetaClass(), oStream);
}

// Builds the level in memory and writes it last, so a wrong parent or text id fails before
// anything of this screen is written. The table must list a parent before its children.
bool WriteScreen(qSContentContext& a_rContext, SScreen const& a_rScreen)
{
    std::string const sWhere = std::string("ui/") + a_rScreen.m_szStream + ": ";
    qCGameLevel oLevel;
    qC2dWindowDescGo* const pGo = q2dGraphCreate<qC2dWindowDescGo>();
    pGo->SetGoName(qCTStr<char>(a_rScreen.m_szDescName));
    pGo->m_fShowHideTime = a_rScreen.m_fShowHideTime;
    qC2dElementDesc& rRoot = pGo->m_oRootElement;
    rRoot.m_sName = qCTStr<char>(a_rScreen.m_szDescName);
    // The root is placed like any other window, as a visible frame at 0, 0 with the screen's root
    // size; the fields not given here keep their defaults.
    Place(rRoot, {nullptr, a_rScreen.m_szDescName, EKind::Frame, 0.0f, 0.0f, a_rScreen.m_fRootW, a_rScreen.m_fRootH});
    rRoot.m_fShowHideTime = a_rScreen.m_fShowHideTime;
    oLevel.AddGameObject(*pGo);
    // Written windows by name, the last of a name found first: a repeated
    // parent ("SCROLL_PANEL" in each page) is the one just written.
    std::vector<std::pair<std::string, qC2dElementDesc*>> vWritten;
    for (SWindow const& r : a_rScreen.m_vWindows)
    {
        // A window that names no parent goes straight under the root, and the search below is
        // skipped.
        qC2dElementDesc* pParent = r.m_szParent ? nullptr : &rRoot;
        for (auto it = vWritten.rbegin(); !pParent && it != vWritten.rend(); ++it)
            if (it->first == r.m_szParent)
                pParent = it->second;
        if (!pParent)
        {
            a_rContext.m_sError = sWhere + (r.m_szId ? r.m_szId : "?") + ": no parent " + r.m_szParent + " written before it";
            return false;
        }
        // A new string for each window, since AddWindow takes any text already in it as a failure.
        std::string sError;
        qC2dElementDesc* const pWindow = AddWindow(*pParent, r, sError);
        if (!pWindow)
        {
            a_rContext.m_sError = sWhere + sError;
            return false;
        }
        // A window without an id is still written, but no other can name it as its parent.
        if (r.m_szId)
            vWritten.emplace_back(r.m_szId, pWindow);
    }
    // Animations are objects of the level beside the description, not children of a window; each
    // is known by its own name.
    for (SAnim const& r : a_rScreen.m_vAnims)
    {
        qC2dElementAnimGo* const pAnim = q2dGraphCreate<qC2dElementAnimGo>();
        pAnim->SetGoName(qCTStr<char>(r.m_szName));
        Animate(pAnim->m_oAnim, r);
        oLevel.AddGameObject(*pAnim);
    }

    return WriteLevel(a_rContext, a_rScreen.m_szStream, oLevel);
}

// The texts must be loaded first, as every label and button looks up its English text while its
// screen is built. The flat picture comes next, then the screens, then the scene levels. The first
// failure stops the build and returns false.
bool _qContentBuildScreens(qSContentContext& a_rContext)
{
    if (!LoadTexts(a_rContext.m_sSourceDir, a_rContext.m_sError))
        return false;
    // 8 * 8 pixels of 4 bytes, 256 bytes all at 0xFF: opaque white, so that a tint shows as the
    // colour it is.
    std::vector<uint8_t> const vFlat(c_uFlatSide * c_uFlatSide * 4, 0xFF);
    if (!qContentWriteTexture(a_rContext, "ui", c_szFlat, c_uFlatSide, c_uFlatSide, vFlat))
        return false;
    for (SScreen const& r : AllScreens())
        if (!WriteScreen(a_rContext, r))
            return false;
    // Scene levels are cooked with no object in them, through the same path as the screens, so
    // each has its entry in "ui" and its own id.
    for (char const* sz : SceneLevels())
    {
        qCGameLevel oEmpty;
        if (!WriteLevel(a_rContext, sz, oEmpty))
            return false;
    }
    return true;
}

// Constructing this static object registers the builder; nothing in this file calls the function
// directly.
qCContentBuilderRegistrar const s_oScreensBuilder("Screens", 300, &_qContentBuildScreens, {"ui"});
} // namespace
