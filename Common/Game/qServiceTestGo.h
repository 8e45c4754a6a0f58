// Developer test objects for engine services, placed in a level: the input
// test shows the first pad and turns its button strikes into game calls; the
// audio listener test sets the 3D listener at game start; the localization
// test holds a localized sentence; the reader test holds a reader of a float.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGoReader.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Localization/qLocalSentence.h"

class qCUIEvent;
class qCUiInputPadTestWindow;

class qCInputTestGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCInputTestGo, qIImmaterialGo, 9954)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCInputTestGo();
    qCInputTestGo(qCInputTestGo const&) = delete;
    qCInputTestGo& operator=(qCInputTestGo const&) = delete;
    ~qCInputTestGo() override;                                 // the window too, when still shown
    unsigned int GetClassId() const override { return c_uClassId; }

    // The object part, the labels flag, the four signals; from minor 1 the
    // display-on-play-only flag.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;         // the window now unless it waits for play
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override;
    // Each quad button struck this frame and not eaten calls its signal.
    void GameUpdate(qSTime const& a_rTime) override;

    bool _Ui_GetDisplayOnPlayOnly() const { return m_bDisplayOnPlayOnly; }
    void _Ui_SetDisplayOnPlayOnly(bool a_bOnPlayOnly);        // the flag; true hides the window, false shows it
    qCUiInputPadTestWindow* GetWindow() const { return m_pWindow; }

    bool m_bDisplayOnPlayOnly = false;
    bool m_bDrawLabels = false;                                // stored only
    qCGameCallSignal m_oButton0Signal;
    qCGameCallSignal m_oButton1Signal;
    qCGameCallSignal m_oButton2Signal;
    qCGameCallSignal m_oButton3Signal;

private:
    void _ShowWindow();                                        // on the game's desktop; once
    void _HideWindow();
    void _OnWindowDestroying(qCUIEvent& a_roEvent);            // destroyed by its desktop: forgotten
    qCUiInputPadTestWindow* m_pWindow = nullptr;
};

class qCAudioListenerTestGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCAudioListenerTestGo, qCPosRotGo, 951)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Once, from the initial transform: forward is the rotation's Z axis, up the world's Y.
    void GameStart() override;
    // Outside the alternate mode: the icon and a 3-unit arrow along the initial forward axis.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

// Reflected with qCGameObject as its super class; the position and rotation
// are not stored.
class qCLocalTestGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCLocalTestGo, qCGameObject, 85395921)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // The object part, the sentence; minor 0 has one more bool, dropped.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    // The sentence one unit above the object, once it refers to a sentence of a loaded table.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    qCLocalSentence m_oSentence;
};

class qCGoReaderTestGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCGoReaderTestGo, qIImmaterialGo, 9955)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCGoReaderTestGo();
    qCGoReaderTestGo(qCGoReaderTestGo const&) = delete;
    qCGoReaderTestGo& operator=(qCGoReaderTestGo const&) = delete;
    ~qCGoReaderTestGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;     // the object part, then the reader

    qCGoReader m_oReader;
};
