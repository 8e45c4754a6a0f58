// The directional light object: registration, stored form and placement.
#include "Common/Game/qDirectionnalLightGo.h"

#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Ties a light component held by value to the object around it. Construction attaches it,
// destruction detaches it, and the stored form puts it after the base part. The initial position
// and rotation go to the component when they are set and again at registration, so values that
// reached the fields without the setters still take effect.
qIMPLEMENT_CLASS(qCDirectionnalLightGo);

void qCDirectionnalLightGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Directional light"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_dirlight.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qTRegisterMethod(a_roMetaClass, &qCDirectionnalLightGo::Sc_SetShadowNear, 119979736, "Sc_SetShadowNear"_qs,
                     "Distance"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDirectionnalLightGo::Sc_SetShadowFar, 119979737, "Sc_SetShadowFar"_qs,
                     "Distance"_qs);
}

// The base is constructed before m_oLightCpt, so it may bind the reference but not use the
// component; attaching waits for the body.
qCDirectionnalLightGo::qCDirectionnalLightGo() : qCBaseLightGo(m_oLightCpt) { AddExistingComponent(m_oLightCpt, "Directional"_qs); }

qCDirectionnalLightGo::~qCDirectionnalLightGo() { RemoveComponent(m_oLightCpt); }

bool qCDirectionnalLightGo::Serialize(qISerializer& s)
{
    // With m_bSaveGroup1 off the component is left out and the base part alone decides the result.
    return qCBaseLightGo::Serialize(s) &&
           (!s.m_bSaveGroup1 || s.Serialize(static_cast<qISerializable&>(m_oLightCpt), ""));
}

void qCDirectionnalLightGo::OnGameRegister()
{
    qCBaseLightGo::OnGameRegister();
    m_oLightCpt.SetTranslation(m_v3InitialPos);
    m_oLightCpt.SetOrientation(m_qInitialRot);
}

void qCDirectionnalLightGo::SetInitialPos(qCVec3 const& a_v)
{
    m_v3InitialPos = a_v;
    m_oLightCpt.SetTranslation(a_v);
}

void qCDirectionnalLightGo::SetInitialRot(qCQuaternion const& a_q)
{
    m_qInitialRot = a_q;
    m_oLightCpt.SetOrientation(a_q);
}
