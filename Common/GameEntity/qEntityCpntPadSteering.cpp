// The pad-steering component and its settings.
#include "Common/GameEntity/qEntityCpntPadSteering.h"

#include <cmath>

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/Serialization/qSerializer.h"

// Publishes a steering value each step from a picked stick vector and two picked speeds. The
// settings object holds the pickers and ratios, and the component it creates keeps a reference to
// it, so the settings must outlive the component. Link connects three listeners that hold the
// latest inputs; StepUpdate passes those and the entity's velocity to ComputeSteering, and others
// reach the result through GrabValueSignal.
qIMPLEMENT_CLASS(qCEntityCpntPadSteeringSettings);
qIMPLEMENT_CLASS(qCEntityCpntPadSteering);

void qCEntityCpntPadSteeringSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("Pad Steering"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-pad.png"_qs);
}

qCEntityCpntPadSteeringSettings::qCEntityCpntPadSteeringSettings()
{
    // These defaults are what the listeners hold until a source publishes, because Init copies
    // them first.
    m_oPadValuePicker.SetOwnerAndDefaultValue(this, qCVec3(0.0f, 0.0f, 0.0f));
    m_oSlowSpeedValuePicker.SetOwnerAndDefaultValue(this, 2.0f);
    m_oFastSpeedValuePicker.SetOwnerAndDefaultValue(this, 5.0f);
}

bool qCEntityCpntPadSteeringSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = qEntityCpntStoredMinor(a_roSerializer, c_uClassId, GetMetaClass());
    qISerializer& s = a_roSerializer;
    if (!qIEntityCpntSettings::Serialize(s))
        return false;
    if (uMinor >= 3 && (!s.Serialize(m_oSlowSpeedValuePicker, "") || !s.Serialize(m_oPadValuePicker, "")))
        return false;
    if (!s.Serialize(m_oFastSpeedValuePicker, ""))
        return false;
    // Minor 2 stored a bool that no member keeps; it is still read so that the stream ends up past
    // it.
    bool bDropped = false;
    if (uMinor == 2 && !s.Serialize(bDropped, ""))
        return false;
    // Data below minor 3 leave the ratios as the object already has them, 0.3 and 0.9 on a new
    // one.
    return uMinor < 3
           || (s.Serialize(m_fPadRatio, "") && s.Serialize(m_fSlowPadRatio, "") && s.Serialize(m_fFastPadRatio, ""));
}

qIEntityCpnt* qCEntityCpntPadSteeringSettings::NewCpnt() const { return new qCEntityCpntPadSteering(*this); }

void qCEntityCpntPadSteering::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntPadSteering::Link()
{
    qIEntityCpnt::Link();
    m_oPadListener.Init(*m_pEntity, m_roPadSettings.m_oPadValuePicker);
    m_oSlowSpeedListener.Init(*m_pEntity, m_roPadSettings.m_oSlowSpeedValuePicker);
    m_oFastSpeedListener.Init(*m_pEntity, m_roPadSettings.m_oFastSpeedValuePicker);
}

void qCEntityCpntPadSteering::Unlink()
{
    m_oPadListener.Destroy();
    m_oSlowSpeedListener.Destroy();
    m_oFastSpeedListener.Destroy();
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntPadSteering::GrabValueSignal(int a_iId)
{
    return a_iId == c_iSteeringValueId ? &m_oSteeringSignal : qIEntityCpnt::GrabValueSignal(a_iId);
}

qCVec3 qCEntityCpntPadSteering::ComputeSteering(qCEntityCpntPadSteeringSettings const& a_roSettings, qCVec3 const& a_vPad,
                                                float a_fSlow, float a_fFast, qCVec3 const& a_vVelocity)
{
    // If the two ratios are equal or reversed, the blend is skipped and the fast speed applies,
    // which also avoids dividing by zero.
    float w = a_fFast;
    float const fRange = a_roSettings.m_fFastPadRatio - a_roSettings.m_fSlowPadRatio;
    if (fRange > 1e-7f)
    {
        // With ratios 0.3 and 0.9, a ground deflection of 0.6 gives k = 0.5, and speeds 2 and 5
        // then blend to 3.5.
        float k = (std::sqrt(a_vPad.m_fX * a_vPad.m_fX + a_vPad.m_fZ * a_vPad.m_fZ) - a_roSettings.m_fSlowPadRatio) / fRange;
        k = k > 0.0f ? (k < 1.0f ? k : 1.0f) : 0.0f;
        w = a_fFast * k + a_fSlow * (1.0f - k);
    }
    qCVec3 vWanted(0.0f, 0.0f, 0.0f);
    float const fSquare = a_vPad.GetSquareNorm();
    // A stick this close to the centre has no usable direction, so the wanted velocity stays zero
    // and the result opposes the current motion.
    if (fSquare > 3e-6f)
    {
        float const fScale = w / std::sqrt(fSquare);
        vWanted = qCVec3(a_vPad.m_fX * fScale, 0.0f, a_vPad.m_fZ * fScale);
    }
    qCVec3 vSteering(vWanted.m_fX - a_vVelocity.m_fX, 0.0f, vWanted.m_fZ - a_vVelocity.m_fZ);
    // From rest, a full wanted velocity gives a vector of length 1; at the wanted velocity it
    // gives zero. With w near zero the plain difference is returned undivided.
    if (w > 1e-7f)
        vSteering = qCVec3(vSteering.m_fX / w, 0.0f, vSteering.m_fZ / w);
    return vSteering;
}

void qCEntityCpntPadSteering::StepUpdate(qSTime const&)
{
    qEntityPublish(m_oSteeringSignal, ComputeSteering(m_roPadSettings, m_oPadListener.m_oValue.m_v3Value,
                                                      m_oSlowSpeedListener.m_oValue.m_fValue,
                                                      m_oFastSpeedListener.m_oValue.m_fValue, m_pEntity->GetVelocity()));
}
