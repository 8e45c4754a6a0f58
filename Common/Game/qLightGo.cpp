// The engine light: registration, stored form and placement of its three lights.
#include "Common/Game/qLightGo.h"

#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"

// Copies one stored position and rotation into three embedded light components. Loading and
// construction fill only the stored values; registration pushes them to the lights, and the
// initial setters write both the stored value and the lights. The stored form grows with the minor
// version, so loading reads only what the data's minor says is there.
qIMPLEMENT_CLASS(qCLightGo);

void qCLightGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Engine light"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_omnilight.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagObsolete, true);
}

qCLightGo::qCLightGo()
{
    // The components are members, not heap objects, so the destructor takes them off the object,
    // in reverse order, before they are destroyed.
    AddExistingComponent(m_oOmniLight, "Omni light"_qs);
    AddExistingComponent(m_oSpotLight, "Spot light"_qs);
    AddExistingComponent(m_oDirectionalLight, "Directional light"_qs);
    m_oSpotLight.m_bVisibleOnStart = false;
    m_oDirectionalLight.m_bVisibleOnStart = false;
    SetGameUpdatable(false);
}

qCLightGo::~qCLightGo()
{
    RemoveComponent(m_oDirectionalLight);
    RemoveComponent(m_oSpotLight);
    RemoveComponent(m_oOmniLight);
}

bool qCLightGo::Serialize(qISerializer& s)
{
    // Saving uses the newest layout, so this 3 must match the minor set in StaticConstructor. Data
    // of minor 1 yields position, omni and spot; the rotation keeps its value and the directional
    // light is turned off at start.
    unsigned int const uMinor = s.IsSaving() ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGameObject::Serialize(s))
        return false;
    if (!s.m_bSaveGroup1)
        return true;
    if (!m_v3InitialPos.Serialize(s, "") || !s.Serialize(static_cast<qISerializable&>(m_oOmniLight), ""))
        return false;
    if (uMinor >= 1)
    {
        if (!s.Serialize(static_cast<qISerializable&>(m_oSpotLight), ""))
            return false;
    }
    else
        m_oSpotLight.m_bVisibleOnStart = false;   // data older than the spot never showed one
    if (uMinor >= 2 && !m_qInitialRot.Serialize(s, ""))
        return false;
    if (uMinor >= 3)
        return s.Serialize(static_cast<qISerializable&>(m_oDirectionalLight), "");
    m_oDirectionalLight.m_bVisibleOnStart = false;
    return true;
}

void qCLightGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // Serialize writes the members without going through the setters, so a loaded light would stay
    // at its old place without these calls.
    m_oOmniLight.SetTranslation(m_v3InitialPos);
    m_oSpotLight.SetTranslation(m_v3InitialPos);
    m_oSpotLight.SetOrientation(m_qInitialRot);
    m_oDirectionalLight.SetTranslation(m_v3InitialPos);
    m_oDirectionalLight.SetOrientation(m_qInitialRot);
}

void qCLightGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    qCVec3 const v = GetInitialPos();
    qCVec3 const vHalf(0.25f, 0.25f, 0.25f);
    // The box is built in world coordinates under an identity transform, so the light's rotation
    // never turns it.
    a_roBox.m_m4Transform = qCMatrix4::Identity;
    a_roBox.m_b3Box = qCBox3(v - vHalf, v + vHalf);
}

void qCLightGo::SetInitialPos(qCVec3 const& a_v)
{
    m_v3InitialPos = a_v;
    m_oOmniLight.SetTranslation(a_v);
    m_oSpotLight.SetTranslation(a_v);
    m_oDirectionalLight.SetTranslation(a_v);
}

void qCLightGo::SetInitialRot(qCQuaternion const& a_q)
{
    m_qInitialRot = a_q;
    m_oSpotLight.SetOrientation(a_q);
    m_oDirectionalLight.SetOrientation(a_q);
}
