// The stored form of the profile tester: which collectable its entity
// stands for, by category and by the index in that category's table.
#pragma once

#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qZ4Common.h"

class qCZ4EntityCpntProfileTesterSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntProfileTesterSettings, qIEntityCpntSettings, 262621016)

public:
    static constexpr unsigned int c_uMinor = 1;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.1
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntProfileTesterSettings() = default;
    qCZ4EntityCpntProfileTesterSettings(qCZ4EntityCpntProfileTesterSettings const&) = default;
    qCZ4EntityCpntProfileTesterSettings& operator=(qCZ4EntityCpntProfileTesterSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's; data of minor 0 holds a string first, read and dropped;
    // the category is read from minor 1 on.
    bool Serialize(qISerializer& a_roSerializer) override;

    unsigned int m_uCategory = qSZ4CategoryItems::Postcard;    // a qSZ4CategoryItems value; others test a shop object
    unsigned int m_uObjectIndex = 0;                           // qSZ4ObjectItems
    unsigned int m_uTechniqueIndex = qSZ4TechniqueItems::Punch;
    unsigned int m_uUpgradeIndex = 0;
    unsigned int m_uFigurineIndex = 0;
    unsigned int m_uPostCardStage = 0;                         // qSZ4GameStages
    unsigned int m_uPostCardIndex = 0;                         // within the stage
};
