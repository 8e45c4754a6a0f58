// The spot light object: registration, stored form and placement.
#include "Common/Game/qSpotLightGo.h"

#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Keeps the stored initial transform and the live transform of the light component in step: the
// initial setters write both, and registration copies the stored one to the component again,
// replacing what SetPos or SetRot had put there.
qIMPLEMENT_CLASS(qCSpotLightGo);

void qCSpotLightGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Spot light"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_spot.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qTRegisterMethod(a_roMetaClass, &qCSpotLightGo::Sc_SetDistanceFalloff, 134399046, "Sc_SetDistanceFalloff"_qs,
                     "Distance"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSpotLightGo::Sc_SetDistance, 119974736, "Sc_SetDistance"_qs, "Distance"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSpotLightGo::Sc_SetAngleMin, 119979740, "Sc_SetAngleMin"_qs, "Angle"_qs)
        .SetHelp("In degrees"_qs);
    qTRegisterMethod(a_roMetaClass, &qCSpotLightGo::Sc_SetAngleMax, 119979741, "Sc_SetAngleMax"_qs, "Angle"_qs)
        .SetHelp("In degrees"_qs);
}

// The base gets a reference to a member not yet constructed, so the component is added in the
// body, once it exists.
qCSpotLightGo::qCSpotLightGo() : qCBaseLightGo(m_oLightCpt) { AddExistingComponent(m_oLightCpt, "Spot"_qs); }

// Removed here because members are destroyed before the base destructor runs.
qCSpotLightGo::~qCSpotLightGo() { RemoveComponent(m_oLightCpt); }

bool qCSpotLightGo::Serialize(qISerializer& s)
{
    // With m_bSaveGroup1 off the component is skipped and the result is the base's.
    return qCBaseLightGo::Serialize(s) &&
           (!s.m_bSaveGroup1 || s.Serialize(static_cast<qISerializable&>(m_oLightCpt), ""));
}

void qCSpotLightGo::OnGameRegister()
{
    qCBaseLightGo::OnGameRegister();
    m_oLightCpt.SetTranslation(m_v3InitialPos);
    m_oLightCpt.SetOrientation(m_qInitialRot);
}

void qCSpotLightGo::SetInitialPos(qCVec3 const& a_v)
{
    m_v3InitialPos = a_v;
    m_oLightCpt.SetTranslation(a_v);
}

void qCSpotLightGo::SetInitialRot(qCQuaternion const& a_q)
{
    m_qInitialRot = a_q;
    m_oLightCpt.SetOrientation(a_q);
}
