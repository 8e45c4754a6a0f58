// The stored form of the challenge component: which challenge of which game
// stage it shows, and the entity's game UI component that is its panel.
#pragma once

#include "Common/GameEntity/qEntityCpntPicker.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntChallengeSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntChallengeSettings, qIEntityCpntSettings, 265649562)

public:
    static constexpr unsigned int c_uMinor = 0;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntChallengeSettings();
    qCZ4EntityCpntChallengeSettings(qCZ4EntityCpntChallengeSettings const& a_ro);
    qCZ4EntityCpntChallengeSettings& operator=(qCZ4EntityCpntChallengeSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the stage, the challenge index and the picker.
    bool Serialize(qISerializer& a_roSerializer) override;

    unsigned int m_uStage = 0;            // qSZ4GameStages
    unsigned int m_uChallenge = 0;        // into the stage's challenge descriptors
    qCEntityCpntPicker m_oChallengeUiPicker;   // game UI components only; empty: the first one
};
