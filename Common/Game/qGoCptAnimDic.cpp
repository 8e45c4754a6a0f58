// The anim dictionary component's registration, stored form and loading.
#include "Common/Game/qGoCptAnimDic.h"

#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Ties the loading of an animation dictionary to its owner's registration. The dictionary loads
// after the base step and unloads before it, so both run inside the base component's registered
// span.
qIMPLEMENT_CLASS(qCGoCptAnimDic);

void qCGoCptAnimDic::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Anim Dictionnary component"_qs);
    a_roMetaClass.SetIcon(qIcons::AnimSet);
    // A sample instance, needed only to measure where the member lies within the class.
    qCGoCptAnimDic const o;
    qTRegisterAttribute<qCAnimDictionnary>(a_roMetaClass, 47383709, "m_oAnimDic"_qs, qLogicGoOffset(o, o.m_oAnimDic))
        .SetLabel("Dictionnary"_qs);
}

bool qCGoCptAnimDic::Serialize(qISerializer& a_roSerializer)
{
    return qCGoComponent::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oAnimDic, "");
}

void qCGoCptAnimDic::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    m_oAnimDic.LoadAnimSet();
}

void qCGoCptAnimDic::OnGameUnregister()
{
    m_oAnimDic.UnloadAnimSet();
    qCGoComponent::OnGameUnregister();
}
