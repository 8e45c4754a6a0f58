// The lens-flare settings object: registration and stored form.
#include "Common/Game/qLensFlareSettingsGo.h"

#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCLensFlareSettingsGo);

void qCLensFlareSettingsGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCLensFlareSettingsGo::Serialize(qISerializer& s)
{
    return qCGameObject::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oSettingsGroup), "");
}
