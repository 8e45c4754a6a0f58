// The front end's menu button: a navigable with five looks (Standard,
// Hovered, Pressed, Active, Disabled), three sounds, callbacks on each change
// and three activation behaviours, styled by an embedded or a named shared
// style. Mouse, keys and pad drive the same state changes.
#pragma once

#include "Common/Game/qSoundDesc.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Localization/qLocalSentence.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUIAnimPicture.h"

struct qSUIGameButtonState
{
    enum EType : int { Standard = 0, Hovered = 1, Pressed = 2, Active = 3, Disabled = 4, Count = 5 };
    static char const* GetLabel(int a_i);                  // null past Disabled
};

struct qSUIGameButtonMode
{
    enum EType : int { Select = 0, Push = 1, Switch = 2 };
    static char const* GetLabel(int a_i);                  // null past Switch
};

// Asserts ("t_uLength", "a_uIndex") on a state index of 5 or more.
unsigned int qUIGameButtonStateIndex(unsigned int a_uIndex);

class qCUIGameButtonStateAnim : public qISerializable
{
    qDECLARE_CLASS(qCUIGameButtonStateAnim, qISerializable, 256146599)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // the element animation from minor 1
    // As an element of the style's array: an embedded object, so its class
    // version travels with the data.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName)
    {
        return a_roSerializer.Serialize(static_cast<qISerializable&>(*this), a_szName);
    }
    // Stored grids of 0 count as 1 wherever a cell size is worked out.
    unsigned int GetColumns() const { return m_uColumns ? m_uColumns : 1; }
    unsigned int GetRows() const { return m_uRows ? m_uRows : 1; }

    bool m_bSheetAnimated = false;
    unsigned int m_uColumns = 1, m_uRows = 1;               // m_v2SheetGrid
    unsigned int m_uLoopFrame = 0;
    float m_fFramesPerSecond = 12.0f;
    qCTString<char> m_sElementAnim;
};

class qCUIGameButtonStyle : public qI2dElementStyle
{
    qDECLARE_CLASS(qCUIGameButtonStyle, qI2dElementStyle, 256146624)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCUIGameButtonStyle();
    ~qCUIGameButtonStyle() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;  // after loading, the textures loaded
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void _LoadTextures();

    qCResourceRef m_arTextures[5];
    qCTResourcePtr<qCTexture> m_apTextures[5];             // run time
    qCUIGameButtonStateAnim m_aoStateAnims[5];
    qCColor m_aoBackgroundColors[5];
    qCColor m_aoTextColors[5];
    qCSoundDesc m_oActivateSound, m_oRefusedSound, m_oHoverSound;
    qC2dElemCoord m_oPictureOffset, m_oPictureSize, m_oTextOffset, m_oTextSize;
    qCTextStyle m_oTextStyle;
};

class qCUIGameButton : public qCUINavigable
{
    qDECLARE_CLASS(qCUIGameButton, qCUINavigable, 256146604)

public:
    qCUIGameButton();
    ~qCUIGameButton() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnDesktopChanged(qCUIDesktop* a_pPrevious) override;
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void OnMouseQuit() override;
    void Draw(qCUiDrawer& a_roDrawer) override;
    void SetNavSelected(bool a_bSelected) override;
    void SetNavEnabled(bool a_bEnabled) override;
    virtual void Update(qSTime const& a_roTime);

    void SetButtonState(qSUIGameButtonState::EType a_eState, bool a_bAtEnd);   // no sound, no callback
    void ButtonHover() { SetButtonState(qSUIGameButtonState::Hovered, false); }
    void ButtonUnHover();
    void ButtonPress() { SetButtonState(qSUIGameButtonState::Active, false); }
    void ButtonUnPress();
    void ButtonEnable();
    void ButtonDisable() { SetButtonState(qSUIGameButtonState::Disabled, false); }
    void ManualPress();
    void ManualDeactivate();
    void ManualHover(bool a_bOn);
    void PlayRefusedSound() const;
    qCTexture const* GetCurStateButtonTexture() const;
    qCTexture const* GetCurStateButtonPicture() const;     // Pressed and Active fall back to Hovered's
    unsigned int GetCurrentSheetCell() const;              // the cell the sheet time shows
    qSUIGameButtonState::EType GetState() const { return m_eState; }

    qCTCallSafeSignal1Proxy<qSTime const&> m_oUpdateProxy;
    qSUIGameButtonMode::EType m_eMode = qSUIGameButtonMode::Push;
    qSUIGameButtonState::EType m_eState = qSUIGameButtonState::Standard;
    bool m_bLocked = false;
    qCInt2 m_v2PictureOffset, m_v2PictureSize, m_v2TextOffset, m_v2TextSize;
    int m_iTextHeight = 32;
    qEGfxAlign::Type m_eTextHAlign = qEGfxAlign::Center, m_eTextVAlign = qEGfxAlign::Center;
    qCColor m_aoTextColors[5];
    qCUIGameButtonStateAnim m_aoStateAnims[5];
    // The playing sprite sheet of the current state.
    bool m_bSheetAnimated = false;
    float m_fSheetTime = 0.0f;
    qCUIAnimPictureInput m_oSheetInput;
    qCUIAnimPictureSequence m_oSheetSequence;
    qCTCall1<qCUIEvent&> m_oOnActivated, m_oOnDeactivated, m_oOnHovered, m_oOnStandard, m_oOnPressed, m_oOnMouseEnter;
    qCUIPressableHelper m_oPressable;
    qCTResourcePtr<qCTexture> m_arBackgroundTextures[5], m_arPictures[5];
    qCColor m_aoBackgroundColors[5], m_aoPictureColors[5];
    bool m_bIgnoreMouseHover = false;
    qCSoundDesc const *m_pActivateSound = nullptr, *m_pRefusedSound = nullptr, *m_pHoverSound = nullptr;
    // The accumulated time of the scene its description is registered in
    // (null outside any scene: sounds play at time 0).
    qSTime const* m_pSceneTime = nullptr;

    void _ChangeButtonState(qSUIGameButtonState::EType a_eNew);
    float _GetSoundTime() const;
    qCUIAnimPictureSequence _GetDrawnSequence() const;     // the sheet's, held still when it cannot play
    void _Play(qCSoundDesc const* a_pSound) const;
    void _Raise(qCTCall1<qCUIEvent&> const& a_roCall);
    static bool _IsReady(qCTexture const* a_p);             // loaded and installed
    bool _DrawBackground(qCUiDrawer& a_roDrawer, float a_fAlpha);   // false: nothing shown
    void _DrawPicture(qCUiDrawer& a_roDrawer, float a_fAlpha);
    void _DrawText(qCUiDrawer& a_roDrawer, float a_fAlpha);
};

class qCUIGameButtonDesc : public qCUINavigableDesc
{
    qDECLARE_CLASS(qCUIGameButtonDesc, qCUINavigableDesc, 256146614)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCUIGameButtonDesc();
    ~qCUIGameButtonDesc() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    float GetDefaultAspectRatio() const override;
    int AutoComputeWidth(qCIntRect const& a_roRect, int a_iHeight) const override;
    int AutoComputeHeight(qCIntRect const& a_roRect, int a_iWidth) const override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void UpdateWindowsRect(qCIntRect const& a_roRoot) override;
    // Editor view: the Standard look (the loop cell of its sheet, picture,
    // text), the picture and text rectangles outlined in green when partial.
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;
    void OnGameRegister() override;
    void OnGameUnregister() override;

    qCUIGameButtonStyle const& GetCurrentButtonStyle() const;
    qCTStr<char> GetText() const;
    void _LoadPictures();
    void _OnLanguageReloaded(qCRscEvent& a_roEvent);

    qSUIGameButtonMode::EType m_eMode = qSUIGameButtonMode::Push;
    qCUIGameButtonStyle m_oStyle;
    qCTString<char> m_sStyleName;
    qCLocalSentence m_oText;
    qCTString<char> m_sRawText;
    qCResourceRef m_arPictures[5];
    qCTResourcePtr<qCTexture> m_apPictures[5];             // run time
    qCColor m_aoPictureColors[5];
    qSTime const* m_pSceneTime = nullptr;                  // run time: the registering scene's time

private:
    qCLocalText* m_pSubscribedText = nullptr;
};

// Gives every game-button description of the tree the time record its
// buttons play their sounds with: the registering scene's (null: none).
void qUIGameButtonSetSceneTime(qC2dElementDesc& a_roRoot, qSTime const* a_pTime);

// Rounds to the nearest integer, halves down (the text height of a button).
int qUIGameButtonRoundHalfDown(float a_f);
