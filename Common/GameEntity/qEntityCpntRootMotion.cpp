// The root-motion component's stored form and the motion it applies.
#include "Common/GameEntity/qEntityCpntRootMotion.h"

#include <cmath>

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Serialization/qSerializer.h"

// Moves an entity by the root motion of its animated graphic object. Link finds that object and
// starts listeners for the direction and scale values; activation subscribes to the object's root
// motion signal, and each signal turns the animation's translation into a world step added to the
// entity's position. Link must therefore run before activation, or there is no object to subscribe
// to.
qIMPLEMENT_CLASS(qCEntityCpntRootMotionSettings);
qIMPLEMENT_CLASS(qCEntityCpntRootMotion);

void qCEntityCpntRootMotionSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Root Motion"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/stairs-goal.png"_qs);
}

qCEntityCpntRootMotionSettings::qCEntityCpntRootMotionSettings()
{
    m_oGraphicObject.SetOwner(this);
    m_oGraphicObject.SetMetaClassFilter(qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::ms_pMetaClass, true);
    m_oDirection.SetOwnerAndDefaultValue(this, qCVec3(0.0f, 0.0f, 0.0f));
    m_oMotionScale.SetOwnerAndDefaultValue(this, 1.0f);
}

qIEntityCpnt* qCEntityCpntRootMotionSettings::NewCpnt() const { return new qCEntityCpntRootMotion(*this); }

bool qCEntityCpntRootMotionSettings::Serialize(qISerializer& a_roSerializer)
{
    // Minor 0 has only the graphic object and direction, minor 1 appends the motion scale, and
    // minor 2 puts the direction flag ahead of the direction. When saving, the 2 must match
    // StaticConstructor.
    unsigned int const m = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qISerializer& s = a_roSerializer;
    if (!qIEntityCpntSettings::Serialize(s) || !s.Serialize(m_oGraphicObject, ""))
        return false;
    if ((m >= 2 && !s.Serialize(m_bUseDirectionValue, "")) || !s.Serialize(m_oDirection, ""))
        return false;
    return m < 1 || s.Serialize(m_oMotionScale, "");
}

// --------------------------------------------------------------- component

void qCEntityCpntRootMotion::StaticConstructor(qCMetaClass&) {}

qCEntityCpntRootMotion::qCEntityCpntRootMotion(qCEntityCpntRootMotionSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roSettings(a_roSettings)
{
}

void qCEntityCpntRootMotion::Link()
{
    qIEntityCpnt::Link();
    m_pGraphicObject = m_roSettings.m_oGraphicObject.GetCpntT<qCEntityCpnt3dGraphicObject>(*m_pEntity);
    m_oDirectionListener.Init(*m_pEntity, m_roSettings.m_oDirection);
    m_oMotionScaleListener.Init(*m_pEntity, m_roSettings.m_oMotionScale);
}

void qCEntityCpntRootMotion::Unlink()
{
    m_pGraphicObject = nullptr;
    m_oDirectionListener.Destroy();
    m_oMotionScaleListener.Destroy();
    qIEntityCpnt::Unlink();
}

void qCEntityCpntRootMotion::InternActivate()
{
    // With no graphic object nothing is subscribed, and the component stays idle.
    if (!m_pGraphicObject)
        return;
    m_pGraphicObject->m_oRootMotionSignal.Add(this, &qCEntityCpntRootMotion::_OnRootMotionSignal);
    m_pSubscribed = m_pGraphicObject;
}

void qCEntityCpntRootMotion::InternDeactivate()
{
    // Removed from the object it was added to, even if the pointer went since.
    if (m_pSubscribed)
        m_pSubscribed->m_oRootMotionSignal.Remove(
            qCTCall1<qCMatrix4 const&>(this, &qCEntityCpntRootMotion::_OnRootMotionSignal));
    m_pSubscribed = nullptr;
}

void qCEntityCpntRootMotion::_OnRootMotionSignal(qCMatrix4 const& a_m)
{
    qCVec3 const p = m_pEntity->GetPosition();
    qCVec3 f;
    if (m_roSettings.m_bUseDirectionValue)
    {
        f = m_oDirectionListener.m_oValue.m_v3Value;
        float const fSquared = f.m_fX * f.m_fX + f.m_fY * f.m_fY + f.m_fZ * f.m_fZ;
        // Scales the direction to length 1, so (3, 0, 4) becomes (0.6, 0, 0.8). A vector too short
        // to normalize is used as it is; the default zero vector thus gives no motion.
        if (fSquared > c_fNormalizableSquareEpsilon)
            f = f * (1.0f / std::sqrt(fSquared));
    }
    else
        f = m_pEntity->GetOrientation().ComputeAt();
    // The animation's translation is in unscaled model units, so the object's base scale is
    // applied to match its drawn size.
    float const s = m_pGraphicObject ? m_pGraphicObject->GetGraphicSettings().m_fBaseScale : 1.0f;
    qCVec3 const t = a_m.GetTranslation();
    float const x = t.m_fX * s;
    float const z = t.m_fZ * s;
    float const k = m_oMotionScaleListener.m_oValue.m_fValue;
    // The animation's Z runs along f and its X along the horizontal axis (-f.z, 0, f.x); its Y is
    // ignored, so height changes only through the slope of f. With f = (1, 0, 0), x = 1, z = 2 and
    // k = 0.5 the step is (1, 0, 0.5).
    qCVec3 const d = qCVec3(z * f.m_fX - x * f.m_fZ, z * f.m_fY, x * f.m_fX + z * f.m_fZ) * k;
    // A step that is not a number would leave the entity nowhere for good.
    if (!qEntityIsFinite(d))
        return;
    m_pEntity->SetPosition(p + d);
}
