// The stored form of the postcard component: the stage of the postcard and
// its number within the stage.
#pragma once

#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntPostcardSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntPostcardSettings, qIEntityCpntSettings, 262514776)

public:
    static constexpr unsigned int c_uMinor = 3;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.3
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntPostcardSettings() = default;
    qCZ4EntityCpntPostcardSettings(qCZ4EntityCpntPostcardSettings const&) = default;
    qCZ4EntityCpntPostcardSettings& operator=(qCZ4EntityCpntPostcardSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's; older data holds fields of an earlier form, read and
    // dropped (minor 0: two u32, 1: one u32, 2: one string); from minor 3
    // the stage and the number.
    bool Serialize(qISerializer& a_roSerializer) override;

    unsigned int m_uStage = 0;        // qSZ4GameStages
    unsigned int m_uPostCard = 0;     // within the stage
};
