// The basic sequence: recognises texts of the elements '1' to '4' entered
// while a sequence runs inside its time window, firing match, element, start
// and abort signals. In its per-class scene step from game start to game
// stop to count the window down. No saved state. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameObject.h"

class qCBasicSequenceElement : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCBasicSequenceElement, qISerializable, 454668711)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBasicSequenceElement() : m_oSequenceValid(*this) {}
    qCBasicSequenceElement(qCBasicSequenceElement const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // the text, then the signal
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_sSequence; }
    bool Matches(qCTStr<char> const& a_rsText) const;           // byte for byte
    void Trigger(qCGameObject& a_roSender) { m_oSequenceValid.Call(qCGameCallSignalInfo(a_roSender)); }

    qCTString<char> m_sSequence;
    qCGameCallSignal m_oSequenceValid;
};

class qCBasicSequenceGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCBasicSequenceGo, qIImmaterialGo, 454668710)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBasicSequenceGo();
    qCBasicSequenceGo(qCBasicSequenceGo const&) = delete;
    ~qCBasicSequenceGo() override;                      // leaves its step, destroys the elements

    // The game object, start, match, element 1-4 and abort signals, auto
    // start, check-every, restart-window, window, maximum length, elements.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;
    void GameStop() override;

    void Sc_AddElement1() { AddElement('1'); }
    void Sc_AddElement2() { AddElement('2'); }
    void Sc_AddElement3() { AddElement('3'); }
    void Sc_AddElement4() { AddElement('4'); }
    void Sc_StartSequence();                            // keeps the entered text
    void Sc_AbortSequence();
    bool Sc_IsSequenceStarted() const { return m_fTimeLeft > 0.0f; }

    void AddElement(char a_cElement);                   // '1' to '4'; any other changes nothing
    void RemoveLastElement();
    bool Check();                                       // a match ends the sequence
    void CheckOrAbort();
    void GameUpdateSignal(qSTime const& a_roTime);

    // Editor list operations; each new element is bound and registered like a loaded one.
    qCBasicSequenceElement& Ui_AddEntry();
    void Ui_RemoveIndexedEntry(unsigned int a_uIndex);
    bool Ui_CloneIndexedEntry(unsigned int a_uIndex);
    void ClearElements();

    qCTStr<char> GetEnteredText() const { return m_sEntered; }
    float GetTimeLeft() const { return m_fTimeLeft; }

    qCGameCallSignal m_oMatch;
    qCGameCallSignal m_oStart;
    qCGameCallSignal m_aoElement[4];
    qCGameCallSignal m_oAbort;
    bool m_bAutoStart = true;
    bool m_bCheckOnEveryElement = false;
    bool m_bRestartWindowOnEveryElement = true;
    float m_fWindow = 1.0f;
    unsigned int m_uMaxLength = 4;
    qCTVector<qCBasicSequenceElement*> m_vpElements;    // owned, in match order

private:
    void _Adopt(qCBasicSequenceElement& a_roElement);
    void _EnterStep();
    void _LeaveStep();
    qCTString<char> m_sEntered;
    float m_fTimeLeft = 0.0f;
    bool m_bInStep = false;
};
