// The Flash message box (13, 52): a message with up to three buttons on a
// Flash interface it runs and draws itself, modal prompts that keep running
// the game loop's modal frames until a button is pressed, and timed boxes for
// the platform's requirement messages that stay up at least one second.
// Owned by the menu manager. Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKFlashAnimation;
class CKFlashMessageIn;
class CKFlashMessageOut;
class CKFlashText;
class CKFlashUI;
class CText2d;

class CFlashMessageBox2d : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 52);  // 3341
    static constexpr uint32_t c_u32TrcTextBase = 0x40000000;
    static constexpr float c_fTextWidth = 0.84375f;
    static constexpr float c_fButtonBoxWidth = 0.63475f;
    static constexpr float c_fTextSize = 0.9f;
    static constexpr int c_iLayoutCount = 7;
    static constexpr int c_iButtonCount = 3;

    enum EMsgBoxCombineType : int
    {
    };
    enum EMsgBoxButton : int
    {
    };
    enum EResult : int
    {
        eResultStopped = 7,       // the caller's test ended the prompt
        eResultUnsupported = 8,   // a combination without buttons, or none at all
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 52; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;

    void StartMessageBox();
    void StopMessageBox();
    void ShowMessageBox();
    void HideMessageBox();
    bool IsMessageBoxShown() const;
    void ComputeTextPos(uint16_t const* a_pText, float a_fUnused = 0.0f);
    void ComputeTextPos(uint32_t a_u32TextId, float a_fUnused = 0.0f);
    uint32_t GetFrameBillboardIndex(float a_fHeight) const;
    void PostMessageGoToButton(EMsgBoxCombineType a_eCombine, EMsgBoxButton a_eButton);
    int ModalPromptMessage(uint16_t const* a_pText, EMsgBoxCombineType a_eCombine, EMsgBoxButton a_eButton,
                           bool (*a_pfTest)(), float a_fUnused = 0.0f);
    int ModalPromptMessage(uint32_t a_u32TextId, EMsgBoxCombineType a_eCombine, EMsgBoxButton a_eButton,
                           bool (*a_pfTest)(), float a_fUnused = 0.0f);
    void TrcModalBox(uint32_t a_u32TextId, bool a_bTwoFrames, float a_fUnused = 0.0f);
    void WaitAndDisable(bool (*a_pfTest)());
    bool Render(IKTime* a_pTime);

    // The box height for a text of that size: one line, or the lines a wider
    // text needs at the box's width, plus one.
    static float GetTextBoxHeight(float a_fWidth, float a_fHeight);
    // The text id of a button value, and a combination's result for a pressed index.
    static uint32_t ButtonTextId(int a_iButton);
    static int Result(int a_iCombine, int a_iPressed);

    CKFlashUI* m_pInterface = nullptr;
    IKSerializable* m_pSecond = nullptr;
    CKFlashAnimation* m_apBackground[2] = {};
    CKFlashMessageOut* m_apLayout[c_iLayoutCount] = {};
    CKFlashText* m_apButtonText[c_iButtonCount] = {};
    CKFlashMessageIn* m_apButtonMessage[c_iButtonCount] = {};
    CText2d* m_pText = nullptr;
    int32_t m_i32Pressed = -1;
    float m_fTimedStart = 0.0f;
    CKFlashMessageOut* m_pLastMessage = nullptr;

private:
    void PostLayout(int a_iLayout);
    void ModalFrame(bool a_bRunInterface);
    static float Now();
};
