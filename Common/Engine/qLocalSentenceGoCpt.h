// The game-object component that holds one localized sentence: its text is
// loaded while the component is registered with its object.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Localization/qLocalSentence.h"

class qCLocalSentenceGoCpt : public qCGoComponent
{
    qDECLARE_CLASS(qCLocalSentenceGoCpt, qCGoComponent, 196622893)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;     // the component's part, then the sentence
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    // Pre-start only: a failing sentence check is a warning on this component.
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;

    qCLocalSentence m_oSentence;
};
