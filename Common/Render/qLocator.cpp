// The locator's stored form.
#include "Common/Render/qLocator.h"

#include "Common/Serialization/qSerializer.h"

// Registers the locator class, sets its version to (1, 1), and passes its three fields through one
// serializer in a fixed order.
qIMPLEMENT_CLASS(qCLocator);

void qCLocator::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

bool qCLocator::Serialize(qISerializer& a_roSerializer, char const*)
{
    return m_oTransform.Serialize(a_roSerializer, "") && a_roSerializer.Serialize(m_sName, "") &&
           a_roSerializer.Serialize(m_sBoneName, "");
}
