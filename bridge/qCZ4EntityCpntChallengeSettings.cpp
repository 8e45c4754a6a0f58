/*
 * Stores which challenge a panel shows and builds the component, which keeps a reference to these
 * settings and needs them to outlive it.
 */
#include "bridge/qCZ4EntityCpntChallengeSettings.h"

#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntChallenge.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntChallengeSettings);

void qCZ4EntityCpntChallengeSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Challenge"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntChallengeSettings::qCZ4EntityCpntChallengeSettings()
{
    m_oChallengeUiPicker.SetOwner(this);
    // Set only here; the copy constructor relies on the picker's own copy to carry the filter.
    m_oChallengeUiPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass, true);
}

qCZ4EntityCpntChallengeSettings::qCZ4EntityCpntChallengeSettings(qCZ4EntityCpntChallengeSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_uStage(a_ro.m_uStage), m_uChallenge(a_ro.m_uChallenge),
      m_oChallengeUiPicker(a_ro.m_oChallengeUiPicker)
{
    m_oChallengeUiPicker.SetOwner(this);
}

qIEntityCpnt* qCZ4EntityCpntChallengeSettings::NewCpnt() const { return new qCZ4EntityCpntChallenge(*this); }

bool qCZ4EntityCpntChallengeSettings::Serialize(qISerializer& a_roSerializer)
{
    // Fields are read and written in this order, and the first failure stops the chain, leaving
    // the later fields as they were.
    return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_uStage, "")
           && a_roSerializer.Serialize(m_uChallenge, "") && a_roSerializer.Serialize(m_oChallengeUiPicker, "");
}
