// A found postcard: each activation reports the find to the game scene,
// which decides whether the profile unlocks it.
#pragma once

#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntPostcardSettings;

class qCZ4EntityCpntPostcard : public qCZ4EntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntPostcard, qIEntityCpnt, 262528210)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntPostcard(qCZ4EntityCpntPostcardSettings const& a_roSettings);

protected:
    void InternActivate() override;   // the find reported
    void InternDeactivate() override {}

private:
    qCZ4EntityCpntPostcardSettings const& m_roPostcardSettings;
};
