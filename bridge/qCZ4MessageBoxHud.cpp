// The message-box HUD: box kinds, the shows, hides and texts of its boxes,
// the interaction text's variables, and the icons drawn over the box labels.
#include "bridge/qCZ4MessageBoxHud.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindow.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qIZ4FrontEndHost.h"
#include "bridge/qZ4GameInputDef.h"

// Routes the game engine's text boxes to windows of one 2D screen and turns special characters in
// their texts into drawn icons. Create builds the screen and looks its elements up once; the
// shows, hides and changes then work on those pointers and skip a null one. A changed text first
// gets its icon characters swapped for marker characters. When a label lays that text out, the
// shared modifier blanks the markers and keeps their squares, and the post drawer then paints the
// icons there and empties the list. Times come from the game scene's clock, so Create has to come
// before any timed box.
qIMPLEMENT_CLASS(qCZ4MessageBoxHud);

// Indexed by EType: GetBoxTypeWithString turns the position of a match straight into the kind, so
// a name moved here without moving its enumerator sends texts to another box.
char const* const qEZ4MsgBoxType::c_asStringMsg[Count] = {
    "CText2d", "Boite de texte 2D_001", "boite_de_texte_cinematique", "CText2d_001", "Boite tobb Kelvash",
    "InGame UI - Casque diamant", "Texte 2D_/grInGameUI_ContextualAction/texte01/", "texte_corlan et grummet"};

// The position of a name is what GetLocVarId receives, so this order has to agree with the
// front-end host's mapping; a new name also needs c_uKULocVarCount raised.
char const* const sg_asKULocVarName[c_uKULocVarCount] = {
    "R5_NB_CASQUES",         "R5_NB_MULTIPLIER",  "R5_NB_LOCK_01",        "R5_NB_LOCK_02",
    "R5_NB_ENEMY_KILLED",    "R5_PLAYTIME_H",     "R5_PLAYTIME_M",        "R5_PLAYTIME_S",
    "R5_PROGRESS_PERCENTAGE", "R5_CASQUESDIAMANTS_COURANT", "R5_CASQUESDIAMANTS_TOTAL", "R5_CONTEXTUAL_ACTION",
    "VALEUR_DIAMANT",        "R5_CASQUES_COURANT", "R5_COUT_CARTE_POSTALE", "R5_RETRAIT_CASQUE",
    "R5_CENTRAGE_X",         "R5_CENTRAGE_Y"};

qCResourceRef const c_rrZ4MsgBoxHudUiDescLevel("Ui"_qs, "InGame/MessageBoxHudUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrZ4MsgBoxHelmetIcon("Ui"_qs, "Textures/icon_helm.png"_qs, nullptr);

// A linear search that returns on the first equal name. A failed search gives None, which equals
// Count, so ShowMsg, HideMsg and ChangeMsg answer false for it without a separate test.
qEZ4MsgBoxType::EType qEZ4MsgBoxType::GetBoxTypeWithString(qCTStr<char> const& a_rsName)
{
    for (unsigned int u = 0; u < Count; ++u)
        if (a_rsName == qCTStr<char>(c_asStringMsg[u]))
            return static_cast<EType>(u);
    return None;
}

// ---- Icons ---------------------------------------------------------------------------

namespace
{
// The private-use characters in the order they are replaced, with their markers.
struct qSZ4IconCharacter
{
    // The three-byte sequence searched for in the incoming text.
    char const* m_szUtf8;
    // The one-character string put in its place, which qZ4IconOfMarker later recognises by code
    // point.
    char const* m_szMarker;
};
constexpr qSZ4IconCharacter c_asIconCharacters[] = {
    {"\xEE\x80\x80", "\x7B"}, {"\xEE\x80\x81", "\x7C"}, {"\xEE\x80\x82", "\x7D"},
    {"\xEE\x80\x89", "\x5D"}, {"\xEE\x80\x87", "\x5B"}, {"\xEE\x80\x88", "\x5C"}};

// A marker without an icon: ModifyRect blanks its glyph and leaves its rectangle as laid out, so
// it takes up room and shows nothing.
constexpr unsigned int c_uHiddenMarker = 0x7E;
// Has to stay equal to the Helmet case of qZ4IconOfMarker, because ModifyRect uses it to lower
// that one icon.
constexpr unsigned int c_uHelmetMarker = 0x7D;
constexpr float c_fIconLeftShift = 5.0f;                   // pixels; the helmet also sits this much lower

// The icon a marker stands for; false for any other character.
bool qZ4IconOfMarker(unsigned int a_uCode, unsigned int& a_ruKind)
{
    switch (a_uCode)
    {
    case 0x7B: a_ruKind = qCZ4TextDrawRectModifier::Punch; return true;
    case 0x7C: a_ruKind = qCZ4TextDrawRectModifier::Jump; return true;
    case 0x7D: a_ruKind = qCZ4TextDrawRectModifier::Helmet; return true;
    case 0x5B: a_ruKind = qCZ4TextDrawRectModifier::Kick; return true;
    case 0x5C: a_ruKind = qCZ4TextDrawRectModifier::Grab; return true;
    case 0x5D: a_ruKind = qCZ4TextDrawRectModifier::Switch; return true;
    default: return false;
    }
}

// The game input whose button an icon kind draws (kind 0 is a picture).
int qZ4InputOfIcon(unsigned int a_uKind)
{
    switch (a_uKind)
    {
    case qCZ4TextDrawRectModifier::Punch: return qSZ4GameInputDef::HeroPunch;
    case qCZ4TextDrawRectModifier::Jump: return qSZ4GameInputDef::HeroJump;
    case qCZ4TextDrawRectModifier::Switch: return qSZ4GameInputDef::HeroSwitch;
    case qCZ4TextDrawRectModifier::Kick: return qSZ4GameInputDef::HeroKick;
    case qCZ4TextDrawRectModifier::Grab: return qSZ4GameInputDef::HeroGrab;
    default: return qSZ4GameInputDef::None;
    }
}

// With all corners on the same texture point the glyph's own picture is not drawn, while the quad
// keeps its position and colour.
void qZ4ZeroUvs(qC2dUvRect& a_roRect)
{
    for (qCVec2& rv : a_roRect.m_av2Uvs)
        rv = qCVec2(0.0f, 0.0f);
}
} // namespace

// The markers are plain ASCII and occur in none of the searched sequences, so a replacement cannot
// create a new match and the order of the table does not change the result.
void RecomputeIconInMsg(qCTString<char>& a_rsText)
{
    for (qSZ4IconCharacter const& ro : c_asIconCharacters)
        if (a_rsText.FindFirstIndex(qCTStr<char>(ro.m_szUtf8)) != 0xFFFFFFFFu)
            a_rsText.Replace(qCTStr<char>(ro.m_szUtf8), qCTStr<char>(ro.m_szMarker));
}

// Works on one character quad at a time during layout and appends to the icon list that PostDraw
// empties. Three labels share this object, so a label's PostDraw has to run before the next label
// is laid out, or their icons would share the four slots.
void qCZ4TextDrawRectModifier::ModifyRect(qS2dUvRectModifierInfo& a_roInfo, qC2dUvRect& a_roRect)
{
    // Tested before anything else: once four icons are kept, further quads pass through unchanged,
    // the hidden marker included, and the arrays below cannot be overrun.
    if (m_uIconCount >= c_uMaxIcons)
        return;
    unsigned int const uCode = a_roInfo.m_uCodePoint;
    if (uCode == c_uHiddenMarker)
    {
        qZ4ZeroUvs(a_roRect);
        return;
    }
    unsigned int uKind = 0;
    if (!qZ4IconOfMarker(uCode, uKind))
        return;
    // Written at the current count, which goes up at the very end, so kind, rectangle and alpha of
    // one icon share an index.
    m_auIconKinds[m_uIconCount] = uKind;
    qZ4ZeroUvs(a_roRect);
    // A square two half-heights wide, centred on the line, the pen's start kept.
    float const fHalf = a_roInfo.m_fLineHeight * a_roInfo.m_fScale * 4.0f / 3.0f * 0.5f;
    // The half size and the centre are truncated separately, so the square has whole-pixel edges
    // and an even side. For line height 24, scale 1 and a quad from (10.5, 3) to (18.5, 27.75),
    // the half is 16 and the centre (26, 15), which gives the square (5, -1) to (37, 31).
    int const iHalf = static_cast<int>(fHalf);
    int const iCx = static_cast<int>(a_roRect.m_fLeft + fHalf);
    int const iCy = static_cast<int>((a_roRect.m_fTop + a_roRect.m_fBottom) * 0.5f) + (uCode == c_uHelmetMarker ? 5 : 0);
    int const iShift = static_cast<int>(c_fIconLeftShift);
    a_roRect.m_fLeft = static_cast<float>(iCx - iShift - iHalf);
    a_roRect.m_fTop = static_cast<float>(iCy - iHalf);
    a_roRect.m_fRight = static_cast<float>(iCx - iShift + iHalf);
    a_roRect.m_fBottom = static_cast<float>(iCy + iHalf);
    // Copied after the move and the blanking, so the list holds the final square and not the
    // glyph's quad.
    m_aoRects[m_uIconCount] = a_roRect;
    // The alpha is kept per icon so that the icon fades together with the text around it.
    m_afIconAlphas[m_uIconCount] = a_roInfo.m_cColor.m_fA;
    ++m_uIconCount;
}

// Runs after a label's text is drawn and paints over the places ModifyRect kept. It finds the
// style through the front end because a post drawer holds no link to its HUD.
void qCZ4TextPostDrawer::PostDraw(qCUiDrawer& a_roDrawer, qITextDrawRectModifier& a_roModifier)
{
    // The interface passes any modifier, but the icon list exists in this one class, so another
    // type is left as it is.
    qCZ4TextDrawRectModifier* const pModifier = dynamic_cast<qCZ4TextDrawRectModifier*>(&a_roModifier);
    if (!pModifier)
        return;
    // The buttons take the play state's own input display as their style;
    // without one they are not drawn.
    qCZ4MessageBoxHud const* const pHud = qZ4FrontEnd::GetPlayMessageBoxHud();
    qCUIGameInputDisplay const* const pStyle = pHud ? pHud->GetHitControl() : nullptr;
    unsigned int const uCount =
        pModifier->m_uIconCount < qCZ4TextDrawRectModifier::c_uMaxIcons ? pModifier->m_uIconCount
                                                                           : qCZ4TextDrawRectModifier::c_uMaxIcons;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qC2dUvRect const& roRect = pModifier->m_aoRects[u];
        qCInt2 const i2TopLeft(static_cast<int>(roRect.m_fLeft), static_cast<int>(roRect.m_fTop));
        qCInt2 const i2BottomRight(static_cast<int>(roRect.m_fRight), static_cast<int>(roRect.m_fBottom));
        float const fAlpha = pModifier->m_afIconAlphas[u];
        unsigned int const uKind = pModifier->m_auIconKinds[u];
        if (uKind == qCZ4TextDrawRectModifier::Helmet)
        {
            // Requested at each helmet drawn and held by the local pointer for the length of the
            // draw; a texture that is not there leaves the icon out.
            qCTResourcePtr<qCTexture> const rTexture =
                qCTexture::Request(c_rrZ4MsgBoxHelmetIcon, g_oTextureLibrary.GetDefaultRscRequest());
            if (qCTexture const* const pTexture = rTexture.Get())
                a_roDrawer.Draw2DTexure(pTexture, i2TopLeft, i2BottomRight, qCColor(1.0f, 1.0f, 1.0f, fAlpha), true);
        }
        else if (pStyle)
            qCUIGameInputDisplay::StaticDraw(a_roDrawer, i2TopLeft, i2BottomRight,
                                             qSZ4GameInputDef::GetLabel(qZ4InputOfIcon(uKind)), fAlpha, *pStyle);
    }
    // Emptied even when no style was found and the buttons went undrawn; otherwise old icons would
    // stay and fill the four slots of the next text.
    pModifier->m_uIconCount = 0;
}

// ---- The screen ----------------------------------------------------------------------

bool qCZ4MessageBoxHud::Create(qCZ4Game& a_roGame)
{
    if (IsCreated())
        return true;
    qCGameScene* const pScene = a_roGame.GetGameScene();
    qCGameUiDesktop* const pDesktop = a_roGame.GetGameDesktop();
    if (!pScene || !pDesktop)
        return false;
    qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::MessageBox));
    // Nothing below may run unless this succeeds, since the root window is dereferenced right
    // after it.
    if (!pLayer || !m_oHolder.CreateGameUiFromLevel(*pScene, c_rrZ4MsgBoxHudUiDescLevel, *pLayer, pDesktop->GetRootRect()))
        return false;
    m_pScene = pScene;
    qCUIWindow const& roRoot = *m_oHolder.GetWindow();
    m_pSubtitle = roRoot.FindChildByIdentifierRec("MSG_SUBTITLE"_qs);
    m_pSubtitleText = roRoot.FindChildByIdentifierRecT<qCUILabel>("MSG_SUBTITLE_TEXT"_qs);
    m_pTobb = roRoot.FindChildByIdentifierRec("MSG_TOBB"_qs);
    m_pTobbText = roRoot.FindChildByIdentifierRecT<qCUILabel>("MSG_TOBB_TEXT"_qs);
    m_pInteract = roRoot.FindChildByIdentifierRec("MSG_INTERACT"_qs);
    m_pInteractText = roRoot.FindChildByIdentifierRecT<qCUILabel>("MSG_INTERACT_TEXT"_qs);
    m_pSkipInfo = roRoot.FindChildByIdentifierRec("SKIP_INFO"_qs);
    m_pHitControl = roRoot.FindChildByIdentifierRecT<qCUIGameInputDisplay>("HIT_CONTROL"_qs);
    m_pCasque = roRoot.FindChildByIdentifierRec("MSG_CASQUE"_qs);
    m_pCasqueText = roRoot.FindChildByIdentifierRecT<qCUILabel>("MSG_CASQUE_TEXT"_qs);

    // The helmet notice's label is left out of this loop, and ChangeCasque accordingly passes its
    // text on without replacing icon characters.
    for (qCUILabel* p : {m_pSubtitleText, m_pTobbText, m_pInteractText})
        if (p)
        {
            p->m_pTextModifier = &m_oTextModifier;
            p->m_pTextPostDrawer = &m_oTextPostDrawer;
        }
    // Hidden without a fade, so the prompt does not flash up when the screen appears.
    if (m_pSkipInfo)
        m_pSkipInfo->HideRightNow();
    // Removes whatever text the level put in the labels, so a box shown before its first change
    // comes up empty.
    for (qCUILabel* p : {m_pSubtitleText, m_pTobbText, m_pInteractText, m_pCasqueText})
        if (p)
            p->SetTitle(qCTStr<char>());
    for (qCUIWindow* p : {m_pSubtitle, m_pTobb, m_pInteract, m_pCasque})
        if (p)
            p->m_fFadeDuration = c_fFadeDuration;
    return true;
}

// Clears the pointers to windows the holder owns, and the scene. The null checks in the other
// methods then turn later calls into no-ops, and _Now gives 0.
void qCZ4MessageBoxHud::_Forget()
{
    m_pScene = nullptr;
    m_pSubtitle = m_pTobb = m_pInteract = m_pSkipInfo = m_pCasque = nullptr;
    m_pSubtitleText = m_pTobbText = m_pInteractText = m_pCasqueText = nullptr;
    m_pHitControl = nullptr;
}

void qCZ4MessageBoxHud::Destroy()
{
    // Dropped before the windows are destroyed, so no member points at a dead window. IsCreated
    // still answers correctly afterwards because it asks the holder, not these pointers.
    _Forget();
    if (IsCreated())
        m_oHolder.DestroyGameUi();
}

float qCZ4MessageBoxHud::_Now() const
{
    return m_pScene ? m_pScene->GetTime().m_fTime : 0.0f;
}

// Ignores the time passed in and reads the scene's clock, the same one ShowCasque stamps, so the
// two can be compared.
void qCZ4MessageBoxHud::Update(qSTime const&)
{
    float fDuration = qCZ4BridgeSettingsGo::c_fDefaultMessageDuration;
    // Read at every update, so a settings object that is registered or changed while the notice is
    // up takes effect at once.
    if (qCZ4BridgeSettingsGo const* const pSettings = qCZ4Bridge::GetBridgeSettingsGo())
        fDuration = pSettings->m_fDiamondHelmetmessageDuration;
    // Strictly later: a notice shown at 10 s with a duration of 4 s is still up at 14 s and goes
    // at the first update after that. The visibility test keeps Hide from being called again each
    // frame.
    if (m_pCasque && m_pCasque->IsVisible() && m_fCasqueShowTime < _Now() - fDuration)
        m_pCasque->Hide();
}

// ---- The bridge's text boxes ---------------------------------------------------------

bool qCZ4MessageBoxHud::ShowMsg(unsigned int a_uType)
{
    switch (a_uType)
    {
    case qEZ4MsgBoxType::Subtitle:
    case qEZ4MsgBoxType::Subtitle2:
    case qEZ4MsgBoxType::CinematicSubtitle: ShowSubtitle(); break;
    case qEZ4MsgBoxType::Dialogue:
    case qEZ4MsgBoxType::DialogueKelvash: ShowTobb(); break;
    case qEZ4MsgBoxType::Interaction: ShowInteract(); break;
    default: break;
    }
    return a_uType < qEZ4MsgBoxType::Count;
}

bool qCZ4MessageBoxHud::HideMsg(unsigned int a_uType)
{
    switch (a_uType)
    {
    case qEZ4MsgBoxType::Subtitle:
    case qEZ4MsgBoxType::Subtitle2:
    case qEZ4MsgBoxType::CinematicSubtitle: HideSubtitle(); break;
    case qEZ4MsgBoxType::Dialogue:
    case qEZ4MsgBoxType::DialogueKelvash: HideTobb(); break;
    case qEZ4MsgBoxType::Interaction: HideInteract(); break;
    default: break;
    }
    return a_uType < qEZ4MsgBoxType::Count;
}

bool qCZ4MessageBoxHud::ChangeMsg(unsigned int a_uType, qCTStr<char> const& a_rsText, unsigned int a_uTextId)
{
    switch (a_uType)
    {
    case qEZ4MsgBoxType::Subtitle:
    case qEZ4MsgBoxType::Subtitle2:
    case qEZ4MsgBoxType::CinematicSubtitle: ChangeSubtitle(a_rsText, a_uTextId); break;
    case qEZ4MsgBoxType::Dialogue:
    case qEZ4MsgBoxType::DialogueKelvash: ChangeTobb(a_rsText, a_uTextId); break;
    case qEZ4MsgBoxType::Interaction: ChangeInteract(a_rsText, a_uTextId); break;
    default: break;
    }
    return a_uType < qEZ4MsgBoxType::Count;
}

// ---- Boxes ---------------------------------------------------------------------------

void qCZ4MessageBoxHud::ShowSubtitle()
{
    if (!m_bAllowedToShow)
        return;
    if (m_pSubtitle)
        m_pSubtitle->Show();
    m_fSubtitleShowTime = _Now();
    if (m_pSkipInfo)
        m_pSkipInfo->Show();
}

void qCZ4MessageBoxHud::HideSubtitle()
{
    if (m_pSubtitle)
        m_pSubtitle->Hide();
    // -1 stands for no subtitle showing; scene times are compared with this field in
    // ChangeSubtitle.
    m_fSubtitleShowTime = -1.0f;
    if (m_pSkipInfo)
        m_pSkipInfo->Hide();
}

void qCZ4MessageBoxHud::ShowTobb()
{
    if (m_pTobb)
        m_pTobb->Show();
}

void qCZ4MessageBoxHud::HideTobb()
{
    if (m_pTobb)
        m_pTobb->Hide();
}

void qCZ4MessageBoxHud::ShowInteract()
{
    if (m_pInteract)
        m_pInteract->Show();
}

void qCZ4MessageBoxHud::HideInteract()
{
    if (m_pInteract)
        m_pInteract->Hide();
}

// Text brings the box up along with the new title. An empty text means clearing, and what that
// does depends on the age of the box.
void qCZ4MessageBoxHud::ChangeSubtitle(qCTStr<char> const& a_rsText, unsigned int)
{
    if (a_rsText.GetLength())
    {
        if (m_pSubtitle)
            m_pSubtitle->Show();
        if (m_pSubtitleText)
        {
            qCTString<char> sText(a_rsText);
            RecomputeIconInMsg(sText);
            m_pSubtitleText->SetTitle(sText);
        }
        return;
    }
    if (!m_pSubtitle)
        return;
    // A subtitle cleared right after it came up goes with its box; later,
    // the empty box stays until it is hidden.
    if (!m_pSubtitle->IsVisible() || m_fSubtitleShowTime + c_fSubtitleKeepDelay > _Now())
    {
        m_pSubtitle->Hide();
        return;
    }
    m_pSubtitle->Show();
    if (m_pSubtitleText)
        m_pSubtitleText->SetTitle(qCTStr<char>());
}

void qCZ4MessageBoxHud::ChangeTobb(qCTStr<char> const& a_rsText, unsigned int)
{
    if (!m_pTobbText)
        return;
    qCTString<char> sText(a_rsText);
    RecomputeIconInMsg(sText);
    m_pTobbText->SetTitle(sText);
}

// Keeps the raw template, so the label can be rebuilt later when a variable's value changes. An
// empty template is stored too, but the label then keeps its last text.
void qCZ4MessageBoxHud::ChangeInteract(qCTStr<char> const& a_rsText, unsigned int)
{
    m_sInteractTemplate = a_rsText;
    RecomputeLocVarsAndLabel();
}

void qCZ4MessageBoxHud::ShowSkip()
{
    if (m_pSkipInfo)
        m_pSkipInfo->Show();
}

void qCZ4MessageBoxHud::HideSkip()
{
    if (m_pSkipInfo)
        m_pSkipInfo->Hide();
}

void qCZ4MessageBoxHud::ChangeHitControl(qCTStr<char> const& a_rsInputId)
{
    if (m_pHitControl)
        m_pHitControl->SetInputId(a_rsInputId);
}

// Showing again while the notice is up restarts its time, because the stamp is renewed on each
// call.
void qCZ4MessageBoxHud::ShowCasque()
{
    if (m_pCasque)
        m_pCasque->Show();
    m_fCasqueShowTime = _Now();
}

void qCZ4MessageBoxHud::HideCasque()
{
    if (m_pCasque)
        m_pCasque->Hide();
}

void qCZ4MessageBoxHud::ChangeCasque(qCTStr<char> const& a_rsText)
{
    if (m_pCasqueText)
        m_pCasqueText->SetTitle(a_rsText);
}

// Leaves titles, the interaction template and the disallow count as they are; only visibility and
// the subtitle's time are reset.
void qCZ4MessageBoxHud::HideAll()
{
    for (qCUIWindow* p : {m_pSubtitle, m_pTobb, m_pInteract, m_pSkipInfo, m_pCasque})
        if (p)
            p->HideRightNow();
    m_fSubtitleShowTime = -1.0f;
}

// Two disallows and one allow leave one pending, and subtitles stay blocked until the second
// allow. A disallow blocks later shows but does not hide a subtitle that is already up.
void qCZ4MessageBoxHud::AllowToShow(bool a_bAllow)
{
    if (!a_bAllow)
    {
        ++m_uDisallowCount;
        m_bAllowedToShow = false;
        return;
    }
    // An allow with nothing pending must not reach the decrement, or the unsigned count would wrap
    // to its maximum.
    if (m_uDisallowCount == 0)
    {
        m_bAllowedToShow = true;
        return;
    }
    if (m_uDisallowCount == 1)
        m_bAllowedToShow = true;
    --m_uDisallowCount;
}

// Rebuilds the label from the kept template and works on a copy, so the placeholder is still there
// for the next call.
void qCZ4MessageBoxHud::RecomputeLocVarsAndLabel()
{
    if (!m_sInteractTemplate.GetLength())
        return;
    // In "Cost %R5_COUT_CARTE_POSTALE%" the first '%' is at 5 and the next at 27, so the name is
    // the 21 characters from index 6.
    qCTString<char> sText(m_sInteractTemplate);
    // Only the first placeholder is resolved: the name runs from the first
    // '%' to the next one.
    unsigned int const uFirst = sText.FindFirstIndex('%');
    unsigned int uEnd = uFirst;
    if (uFirst != 0xFFFFFFFFu)
        for (uEnd = uFirst + 1; uEnd < sText.GetLength() && sText.m_sz[uEnd] != '%'; ++uEnd)
        {
        }
    // Fails when there is no '%' or no closing one, so "100 %" is shown as written. "%%" passes
    // with an empty name, which matches no table entry.
    if (uFirst != 0xFFFFFFFFu && uEnd < sText.GetLength())
    {
        qCTString<char> const sName(sText.SubStr(uFirst + 1, uEnd - uFirst - 1));
        CLocManager const* const pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
        for (unsigned int u = 0; u < c_uKULocVarCount; ++u)
        {
            if (sName != qCTStr<char>(sg_asKULocVarName[u]))
                continue;
            // The table index is first turned into the manager's own variable id. Without a
            // manager the placeholder becomes 0 instead of staying visible.
            unsigned int const uValue = pLoc ? pLoc->GetVarValue(qZ4FrontEnd::GetLocVarId(u)) : 0u;
            qCTString<char> sPattern, sValue;
            qStringBlindFormat(sPattern, "%{}%", sName);
            qStringBlindFormat(sValue, "{}", uValue);
            // Replaces the name with both its percent signs, wherever it occurs. A name outside
            // the table never gets here, so its placeholder stays in the text.
            sText.Replace(sPattern, sValue);
        }
    }
    RecomputeIconInMsg(sText);
    if (m_pInteractText)
        m_pInteractText->SetTitle(sText);
}
