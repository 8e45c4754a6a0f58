// The omni light object: registration, stored form and placement.
#include "Common/Game/qOmniLightGo.h"

#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Registers the omni light class with its two script setters and keeps the light component in step
// with the object. An initial position is stored in the object and passed to the component at
// once, then applied again at game registration.
qIMPLEMENT_CLASS(qCOmniLightGo);

void qCOmniLightGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Omni light"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_omnilight.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qTRegisterMethod(a_roMetaClass, &qCOmniLightGo::Sc_SetFalloff, 119979735, "Sc_SetFalloff"_qs, "Distance"_qs);
    qTRegisterMethod(a_roMetaClass, &qCOmniLightGo::Sc_SetRadius, 127733961, "Sc_SetRadius"_qs, "Distance"_qs);
}

qCOmniLightGo::qCOmniLightGo() : qCBaseLightGo(m_oLightCpt) { AddExistingComponent(m_oLightCpt, "Omni"_qs); }

// This body runs before m_oLightCpt is destroyed, so the component is removed while it still
// exists.
qCOmniLightGo::~qCOmniLightGo() { RemoveComponent(m_oLightCpt); }

bool qCOmniLightGo::Serialize(qISerializer& s)
{
    // A failed base stops here; without m_bSaveGroup1 the component is skipped and the result is
    // still true.
    return qCBaseLightGo::Serialize(s) &&
           (!s.m_bSaveGroup1 || s.Serialize(static_cast<qISerializable&>(m_oLightCpt), ""));
}

void qCOmniLightGo::OnGameRegister()
{
    qCBaseLightGo::OnGameRegister();
    m_oLightCpt.SetTranslation(m_v3InitialPos);
}

void qCOmniLightGo::SetInitialPos(qCVec3 const& a_v)
{
    m_v3InitialPos = a_v;
    m_oLightCpt.SetTranslation(a_v);
}
