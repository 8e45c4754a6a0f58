// The boxes the game engine's 2D texts show during play (subtitles, the
// dialogue box, the interaction text, the skip prompt, the helmet notice),
// drawn as one screen of the message-box layer; and the text icons: marker
// characters of the game font that the box labels draw as buttons and the
// helmet picture. Every element of the screen is looked up once and each
// missing one only turns its own feature off. Main thread only.
#pragma once

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qTime.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qFontLayout.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Ui/qUIButton.h"

class qCGameScene;
class qCUIGameInputDisplay;
class qCUIWindow;
class qCZ4Game;

// The box kind of a game-engine text box, found by its object name.
struct qEZ4MsgBoxType
{
    enum EType : unsigned int
    {
        Subtitle, Subtitle2, CinematicSubtitle, Dialogue, DialogueKelvash, DiamondHelmet, Interaction, CorlanGrummet,
        Count,
        None = Count
    };
    static char const* const c_asStringMsg[Count];
    static EType GetBoxTypeWithString(qCTStr<char> const& a_rsName);   // exact and case-sensitive; None otherwise
};

// The localisation variables an interaction text may name between two '%'.
static constexpr unsigned int c_uKULocVarCount = 18;
extern char const* const sg_asKULocVarName[c_uKULocVarCount];

// The game engine's icon characters (private-use UTF-8) become the font's
// marker characters, in place, every occurrence.
void RecomputeIconInMsg(qCTString<char>& a_rsText);

// Takes the marker characters out of the text as it is laid out: their
// glyphs draw nothing and their places are kept, at most four per draw.
class qCZ4TextDrawRectModifier : public qITextDrawRectModifier
{
public:
    static constexpr unsigned int c_uMaxIcons = 4;
    enum EIcon : unsigned int { Helmet, Punch, Jump, Switch, Kick, Grab };

    void ModifyRect(qS2dUvRectModifierInfo& a_roInfo, qC2dUvRect& a_roRect) override;

    unsigned int m_auIconKinds[c_uMaxIcons] = {};
    qC2dUvRect m_aoRects[c_uMaxIcons];                      // the icon's whole quad, position in pixels
    unsigned int m_uIconCount = 0;
    float m_afIconAlphas[c_uMaxIcons] = {};
};

// Draws the icons a qCZ4TextDrawRectModifier kept, then forgets them. Any
// other modifier is left alone.
class qCZ4TextPostDrawer : public qITextPostDrawer
{
public:
    void PostDraw(qCUiDrawer& a_roDrawer, qITextDrawRectModifier& a_roModifier) override;
};

extern qCResourceRef const c_rrZ4MsgBoxHudUiDescLevel;      // "Ui", "InGame/MessageBoxHudUiDesc.level.ot"
extern qCResourceRef const c_rrZ4MsgBoxHelmetIcon;          // "Ui", "Textures/icon_helm.png"

class qCZ4MessageBoxHud
{
    qDECLARE_VIRTUAL_CLASS(qCZ4MessageBoxHud, qCNullClass, 261937786)

public:
    static constexpr float c_fFadeDuration = 0.2f;
    static constexpr float c_fSubtitleKeepDelay = 0.5f;     // a subtitle cleared later keeps its empty box

    qCZ4MessageBoxHud() = default;
    qCZ4MessageBoxHud(qCZ4MessageBoxHud const&) = delete;
    qCZ4MessageBoxHud& operator=(qCZ4MessageBoxHud const&) = delete;
    virtual ~qCZ4MessageBoxHud() = default;

    bool Create(qCZ4Game& a_roGame);                        // false, with nothing looked up, when the screen cannot be built
    void Destroy();
    void Update(qSTime const& a_rt);                        // hides an expired helmet notice
    bool IsCreated() const { return m_oHolder.GetWindow() != nullptr; }

    // The bridge's text boxes; false (and nothing done) for a kind past the table.
    bool ShowMsg(unsigned int a_uType);
    bool HideMsg(unsigned int a_uType);
    bool ChangeMsg(unsigned int a_uType, qCTStr<char> const& a_rsText, unsigned int a_uTextId);

    void ShowSubtitle();                                    // only while allowed
    void HideSubtitle();
    void ShowTobb();
    void HideTobb();
    void ShowInteract();
    void HideInteract();
    void ChangeSubtitle(qCTStr<char> const& a_rsText, unsigned int a_uTextId);
    void ChangeTobb(qCTStr<char> const& a_rsText, unsigned int a_uTextId);
    void ChangeInteract(qCTStr<char> const& a_rsText, unsigned int a_uTextId);
    void ShowSkip();
    void HideSkip();
    void ChangeHitControl(qCTStr<char> const& a_rsInputId);
    void ShowCasque();
    void HideCasque();
    void ChangeCasque(qCTStr<char> const& a_rsText);
    void HideAll();                                         // without fades
    // Nested: as many allows as disallows before subtitles show again.
    void AllowToShow(bool a_bAllow);
    // The interaction template's first placeholder replaced, then its icons.
    void RecomputeLocVarsAndLabel();

    bool IsAllowedToShow() const { return m_bAllowedToShow; }
    float GetSubtitleShowTime() const { return m_fSubtitleShowTime; }
    qCUIGameInputDisplay* GetHitControl() const { return m_pHitControl; }
    qC2dWindowDescHolder const& GetHolder() const { return m_oHolder; }

    qCTString<char> m_sInteractTemplate;
    qCZ4TextDrawRectModifier m_oTextModifier;
    qCZ4TextPostDrawer m_oTextPostDrawer;

private:
    float _Now() const;                                     // the game scene's time; 0 without a scene
    void _Forget();

    qC2dWindowDescHolder m_oHolder;
    qCGameScene* m_pScene = nullptr;
    qCUIWindow* m_pSubtitle = nullptr;
    qCUILabel* m_pSubtitleText = nullptr;
    qCUIWindow* m_pTobb = nullptr;
    qCUILabel* m_pTobbText = nullptr;
    qCUIWindow* m_pInteract = nullptr;
    qCUILabel* m_pInteractText = nullptr;
    qCUIWindow* m_pSkipInfo = nullptr;
    qCUIGameInputDisplay* m_pHitControl = nullptr;
    qCUIWindow* m_pCasque = nullptr;
    qCUILabel* m_pCasqueText = nullptr;
    float m_fSubtitleShowTime = -1.0f;
    float m_fCasqueShowTime = 0.0f;
    bool m_bAllowedToShow = true;
    unsigned int m_uDisallowCount = 0;
};
