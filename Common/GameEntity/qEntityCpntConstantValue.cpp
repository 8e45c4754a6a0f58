// The constant value component and its settings.
#include "Common/GameEntity/qEntityCpntConstantValue.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/Serialization/qSerializer.h"

// Stores one value in the settings and offers it through a single signal, whose id depends on the
// type of that value.
qIMPLEMENT_CLASS(qCEntityCpntConstantValueSettings);
qIMPLEMENT_CLASS(qCEntityCpntConstantValue);

void qCEntityCpntConstantValueSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Constant Value"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/gear.png"_qs);
}

bool qCEntityCpntConstantValueSettings::Serialize(qISerializer& a_roSerializer)
{
    // The chain stops at the first failure, so a failed base leaves m_oValue untouched.
    return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oValue, "");
}

qIEntityCpnt* qCEntityCpntConstantValueSettings::NewCpnt() const { return new qCEntityCpntConstantValue(*this); }

void qCEntityCpntConstantValue::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

tEntityValueSignal* qCEntityCpntConstantValue::GrabValueSignal(int a_iId)
{
    // With type index 3, only 265472356 + 3 = 265472359 gets the signal; the id of another value
    // type falls through to the base.
    if (a_iId == c_iFirstValueId + static_cast<int>(m_roConstantSettings.m_oValue.m_eType))
        return &m_oValueSignal;
    return qIEntityCpnt::GrabValueSignal(a_iId);
}
