// The lens-flare settings object: registration and stored form.
#include "Common/Game/qLensFlareSettingsGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Registers the settings object with its label, icon, category and embedded group, and stores the
// group after the base object's data.
qIMPLEMENT_CLASS(qCLensFlareSettingsGo);

void qCLensFlareSettingsGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Lens flare settings"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon-lens-setting.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    // A throwaway instance, needed because the group's offset is measured on a real object.
    qCLensFlareSettingsGo const o;
    qTRegisterAttribute<qCLensFlareSettingsGroup>(a_roMetaClass, 876548, "m_oSettingsGroup"_qs,
                                                  qLogicGoOffset(o, o.m_oSettingsGroup))
        .SetLabel("Settings"_qs);
}

bool qCLensFlareSettingsGo::Serialize(qISerializer& s)
{
    // The && keeps the order and stops at the first failure: the group is not touched once the
    // base has failed.
    return qCGameObject::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oSettingsGroup), "");
}
