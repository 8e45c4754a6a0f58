// The orientation and spin effectors: registration, stored forms and updates.
#include "Common/Engine/qParticleEffectorTurns.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qParticleEffectorKit.h"
#include "Common/Engine/qParticleReflection.h"
#include "Common/Serialization/qSerializer.h"

// Registers the settings and runtime classes of four effectors that orient or spin particles, and
// implements their storage and updates. The settings side describes its properties to the editor,
// names its runtime class and serializes its fields after those of the base. On the runtime side,
// three effectors copy values in OnSettingsChanged, and UpdateTank then applies them to the living
// particles. The local switch of the forced orientation and all values of the random one are
// instead read from m_pSettings during the update. A changed stored form needs its version and
// Serialize changed together.
qIMPLEMENT_CLASS(qC3dParticleEffectorOrientWithSpeedSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorOrientWithSpeed);
qIMPLEMENT_CLASS(qC3dParticleEffectorForceOrientSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorForceOrient);
qIMPLEMENT_CLASS(qC3dParticleEffectorRandomOrientSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorRandomOrient);
qIMPLEMENT_CLASS(qC3dParticleEffectorSelfRotateSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorSelfRotate);

using qParticleEffectorKit::AddAttribute;
using qParticleReflection::AddProperty;

namespace qParticleEffectorTurnsImpl
{
// The axis scaled to the length, when it has a direction to keep.
inline void Rescale(qCVec3& a_rv, float a_fLength)
{
    float const fSq = a_rv.GetSquareNorm();
    // The limit applies to the squared length, so axes up to about 0.0017 long stay as they are
    // and the division never meets zero. As an example, (0, 3, 4) rescaled to 10 has the square 25
    // and the factor 10 / 5 = 2, which gives (0, 6, 8).
    if (fSq > 3e-6f)
        a_rv = a_rv * (a_fLength / std::sqrt(fSq));
}
} // namespace qParticleEffectorTurnsImpl

// ------------------------------------------------------------ orient with speed

void qC3dParticleEffectorOrientWithSpeedSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorOrientWithSpeedSettings;
    a_roMetaClass.SetLabel("Orient with speed"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // The property goes through a getter and a setter, not straight to the member, so that a
    // change made in the editor ends in NotifyValueModified.
    AddProperty<C>(a_roMetaClass, "GetSpeedRatio/UiSetSpeedRatio", &C::GetSpeedRatio, &C::UiSetSpeedRatio,
                   "Speed ratio");
    AddProperty<C>(a_roMetaClass, "GetAspectRatio/UiSetAspectRatio", &C::GetAspectRatio, &C::UiSetAspectRatio,
                   "Aspect ratio");
}

qIMetaClass* qC3dParticleEffectorOrientWithSpeedSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorOrientWithSpeed>::MetaClass();
}

void qC3dParticleEffectorOrientWithSpeedSettings::UiSetSpeedRatio(float a_f)
{
    m_fSpeedRatio = a_f;
    // The notification comes after the assignment, so whoever reads the settings in response sees
    // the new value.
    NotifyValueModified();
}

void qC3dParticleEffectorOrientWithSpeedSettings::UiSetAspectRatio(float a_f)
{
    m_fAspectRatio = a_f;
    NotifyValueModified();
}

bool qC3dParticleEffectorOrientWithSpeedSettings::Serialize(qISerializer& s)
{
    // Nothing but the order identifies a field, as the names passed are empty, so the order must
    // stay as it is. The chain stops at the first failure and leaves the later fields untouched.
    return qI3dParticleEffectorSetting::Serialize(s) && s.Serialize(m_fSpeedRatio, "")
           && s.Serialize(m_fAspectRatio, "");
}

void qC3dParticleEffectorOrientWithSpeed::OnSettingsChanged()
{
    qI3dParticleEffector::OnSettingsChanged();
    // Without settings the values copied earlier stay in force.
    if (qC3dParticleEffectorOrientWithSpeedSettings const* const p =
            static_cast<qC3dParticleEffectorOrientWithSpeedSettings const*>(m_pSettings))
    {
        m_fSpeedRatio = p->m_fSpeedRatio;
        m_fAspectRatio = p->m_fAspectRatio;
    }
}

void qC3dParticleEffectorOrientWithSpeed::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    // Written as a negation so that NaN is turned away together with zero and negative ratios. The
    // tank then stays untouched, orientation mode included.
    if (!(m_fSpeedRatio > 0.0f))
        return;
    // Local copies let the lambda capture plain floats by value instead of reaching through this
    // for each particle.
    float const fRatio = m_fSpeedRatio;
    float const fAspect = m_fAspectRatio;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        r.m_uOrientMode = 1;
        float fLength = r.m_v3Speed.GetNorm();
        // A particle almost at rest has no usable direction: it keeps its former side axis, and
        // the zero length shrinks its X half size to nothing.
        if (fLength > 3e-6f)
            r.m_v3SideAxis = r.m_v3Speed * (1.0f / fLength);
        else
            fLength = 0.0f;
        // With speed (3, 0, 4), ratio 2, aspect 0.5 and half size (1, 1), the length is 5, the
        // side axis (0.6, 0, 0.8) and the half size becomes (10, 0.5). The size is multiplied in
        // place, so it has to be set anew before each update or the factors pile up.
        r.m_v2HalfSize.m_fX *= fLength * fRatio;
        r.m_v2HalfSize.m_fY *= fAspect;
    });
}

// ------------------------------------------------------------ force orientation

void qC3dParticleEffectorForceOrientSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorForceOrientSettings;
    a_roMetaClass.SetLabel("Force orientation"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    AddAttribute(a_roMetaClass, "m_bLocalOnInit", &C::m_bLocalOnInit);
    AddProperty<C>(a_roMetaClass, "GetOrientation/UiSetOrientation", &C::GetOrientation, &C::UiSetOrientation,
                   "Orientation");
}

qIMetaClass* qC3dParticleEffectorForceOrientSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorForceOrient>::MetaClass();
}

void qC3dParticleEffectorForceOrientSettings::UiSetOrientation(qCQuaternion const& a_q)
{
    m_qOrientation = a_q;
    NotifyValueModified();
}

bool qC3dParticleEffectorForceOrientSettings::Serialize(qISerializer& s)
{
    // Saving writes the current form, so the 1 has to match the minor in SetVersion. A loaded
    // class version exists only when reading.
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!(qI3dParticleEffectorSetting::Serialize(s) && m_qOrientation.Serialize(s, "")))
        return false;
    // Minor 0 data ends after the orientation. The switch is then not read and keeps the value it
    // had, and the load still counts as a success.
    return uMinor < 1 || s.Serialize(m_bLocalOnInit, "");
}

void qC3dParticleEffectorForceOrient::OnSettingsChanged()
{
    qI3dParticleEffector::OnSettingsChanged();
    // Only the orientation is cached. UpdateTank looks up m_bLocalOnInit in the settings each
    // time.
    if (qC3dParticleEffectorForceOrientSettings const* const p =
            static_cast<qC3dParticleEffectorForceOrientSettings const*>(m_pSettings))
        m_qOrientation = p->m_qOrientation;
}

void qC3dParticleEffectorForceOrient::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    qC3dParticleEffectorForceOrientSettings const* const p =
        static_cast<qC3dParticleEffectorForceOrientSettings const*>(m_pSettings);
    if (a_roTank.m_uLivingCount == 0)
        return;
    // The sprite is spanned by the right and At axes of the quaternion, whereas the random
    // orientation further down uses right and Up.
    qCVec3 const vSide = -m_qOrientation.ComputeRight();
    qCVec3 const vUp = m_qOrientation.ComputeAt();
    // Missing settings are treated like a switch that is off: both axes are rebuilt at each
    // update, so they follow changes of the orientation and of the half size at once.
    if (!p || !p->m_bLocalOnInit)
    {
        qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
            r.m_uOrientMode = 2;
            r.m_v3SideAxis = vSide * r.m_v2HalfSize.m_fX;
            r.m_v3UpAxis = vUp * r.m_v2HalfSize.m_fY;
        });
        return;
    }
    qCVec3 const vSideNow = m_mTransform.TransformVector(vSide);
    qCVec3 const vUpNow = m_mTransform.TransformVector(vUp);
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        // The transform is applied only while a particle is fresh. Afterwards it keeps the
        // direction it was born with, even if m_mTransform changes.
        if (qIsFreshParticle(r))
        {
            r.m_uOrientMode = 2;
            r.m_v3SideAxis = vSideNow * r.m_v2HalfSize.m_fX;
            r.m_v3UpAxis = vUpNow * r.m_v2HalfSize.m_fY;
            return;
        }
        // An older particle only has its axes brought to the current half size. Since Rescale sets
        // the length instead of multiplying it, repeated updates do not add up.
        qParticleEffectorTurnsImpl::Rescale(r.m_v3SideAxis, r.m_v2HalfSize.m_fX);
        qParticleEffectorTurnsImpl::Rescale(r.m_v3UpAxis, r.m_v2HalfSize.m_fY);
    });
}

// ----------------------------------------------------------- random orientation

void qC3dParticleEffectorRandomOrientSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorRandomOrientSettings;
    a_roMetaClass.SetLabel("Random orientation"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddAttribute(a_roMetaClass, "m_v3AngleMin", &C::m_v3AngleMin, nullptr, &qCUnit::Rad);
    AddAttribute(a_roMetaClass, "m_v3AngleMax", &C::m_v3AngleMax, nullptr, &qCUnit::Rad);
    AddAttribute(a_roMetaClass, "m_bOnStartOnly", &C::m_bOnStartOnly);
}

qIMetaClass* qC3dParticleEffectorRandomOrientSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorRandomOrient>::MetaClass();
}

bool qC3dParticleEffectorRandomOrientSettings::Serialize(qISerializer& s)
{
    // The switch is not part of the stored data, so it is reset before reading. Otherwise an
    // object that is loaded into again would keep an earlier false.
    if (!s.IsSaving())
        m_bOnStartOnly = true;
    return qI3dParticleEffectorSetting::Serialize(s) && m_v3AngleMin.Serialize(s, "") && m_v3AngleMax.Serialize(s, "");
}

void qC3dParticleEffectorRandomOrient::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    qC3dParticleEffectorRandomOrientSettings const* const p =
        static_cast<qC3dParticleEffectorRandomOrientSettings const*>(m_pSettings);
    if (!p)
        return;
    qCVec3 const vMin = p->m_v3AngleMin;
    // Each maximum is raised to at least its minimum, so GetFloat gets an ordered range. A minimum
    // of 2 with a maximum of 1 becomes 2 to 2.
    qCVec3 const vMax(std::max(p->m_v3AngleMax.m_fX, vMin.m_fX), std::max(p->m_v3AngleMax.m_fY, vMin.m_fY),
                      std::max(p->m_v3AngleMax.m_fZ, vMin.m_fZ));
    bool const bStartOnly = p->m_bOnStartOnly;
    // The generator is dereferenced unchecked, so m_pRandom must be set before the first update
    // that has settings.
    qCRandom& rRandom = *m_pRandom;
    qTForEachLivingParticle(a_roTank, [&](qCParticleTankSprite& r) {
        // With the switch off, each living particle gets a new random orientation at every update.
        if (bStartOnly && !qIsFreshParticle(r))
            return;
        // Three separate statements fix the order of the draws as X, Y, Z. As arguments of one
        // constructor call their order would be unspecified, and the same seed could give other
        // angles.
        float const fX = rRandom.GetFloat(vMin.m_fX, vMax.m_fX);
        float const fY = rRandom.GetFloat(vMin.m_fY, vMax.m_fY);
        float const fZ = rRandom.GetFloat(vMin.m_fZ, vMax.m_fZ);
        qCQuaternion q;
        q.SetFromEuler(qCVec3(fX, fY, fZ));
        r.m_v3SideAxis = -q.ComputeRight();
        r.m_v3UpAxis = q.ComputeUp();
    });
}

// ---------------------------------------------------------------- self rotation

void qC3dParticleEffectorSelfRotateSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorSelfRotateSettings;
    a_roMetaClass.SetLabel("Self rotation"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-mod-selfrot.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // The units are radians per second here and radians per second squared for the acceleration,
    // which matches how UpdateTank multiplies both by the time step.
    AddProperty<C>(a_roMetaClass, "GetSpeed/UiSetSpeed", &C::GetSpeed, &C::UiSetSpeed, "Speed", &qCUnit::Rad_S);
    AddProperty<C>(a_roMetaClass, "GetAcceleration/UiSetAcceleration", &C::GetAcceleration, &C::UiSetAcceleration,
                   "Acceleration", &qCUnit::Rad_S2);
}

qIMetaClass* qC3dParticleEffectorSelfRotateSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorSelfRotate>::MetaClass();
}

void qC3dParticleEffectorSelfRotateSettings::UiSetSpeed(float a_f)
{
    m_fSpeed = a_f;
    NotifyValueModified();
}

void qC3dParticleEffectorSelfRotateSettings::UiSetAcceleration(float a_f)
{
    m_fAcceleration = a_f;
    NotifyValueModified();
}

bool qC3dParticleEffectorSelfRotateSettings::Serialize(qISerializer& s)
{
    return qI3dParticleEffectorSetting::Serialize(s) && s.Serialize(m_fSpeed, "") && s.Serialize(m_fAcceleration, "");
}

void qC3dParticleEffectorSelfRotate::OnSettingsChanged()
{
    qI3dParticleEffector::OnSettingsChanged();
    if (qC3dParticleEffectorSelfRotateSettings const* const p =
            static_cast<qC3dParticleEffectorSelfRotateSettings const*>(m_pSettings))
    {
        m_fSpeed = p->m_fSpeed;
        m_fAcceleration = p->m_fAcceleration;
    }
}

void qC3dParticleEffectorSelfRotate::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    float const fDt = a_roCtx.m_oTime.m_fDelta;
    float const fAngle = m_fSpeed * fDt;
    // The acceleration feeds the particle's own angular speed and leaves m_fSpeed alone. With
    // speed 2, acceleration 4 and a step of 0.5, each update adds 1 to the angle and 2 to the
    // angular speed.
    float const fSpin = m_fAcceleration * fDt;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        r.m_fAngle += fAngle;
        r.m_fAngleSpeed += fSpin;
    });
}
