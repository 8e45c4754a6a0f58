// The force and motion effectors: registration, stored forms and updates.
#include "Common/Engine/qParticleEffectorForces.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qParticleEffectorKit.h"
#include "Common/Engine/qParticleReflection.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qRamp.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Serialization/qSerializer.h"

// Implements a set of particle effectors, each split into a settings class that is edited and
// stored and an effector class that changes the living particles of a tank. StaticConstructor
// describes the settings to the editor, Serialize fixes their stored field order, and
// GetRuntimeClass names the effector that runs them. SetTransform, in the effectors that have a
// place or a direction, keeps what UpdateTank needs from the transform. UpdateTank then works from
// that, the shared settings and the context's time step, writing speed, spin, position or life
// directly into the particles.
qIMPLEMENT_CLASS(qC3dParticleEffectorGravityPointSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorGravityPoint);
qIMPLEMENT_CLASS(qC3dParticleEffectorForceFieldSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorForceField);
qIMPLEMENT_CLASS(qC3dParticleEffectorRandomForceSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorRandomForce);
qIMPLEMENT_CLASS(qC3dParticleEffectorForcePositionSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorForcePosition);
qIMPLEMENT_CLASS(qC3dParticleEffectorForceSpeedNormSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorForceSpeedNorm);
qIMPLEMENT_CLASS(qC3dParticleEffectorDampingSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorDamping);
qIMPLEMENT_CLASS(qC3dParticleEffectorMoveToOriginSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorMoveToOrigin);
qIMPLEMENT_CLASS(qC3dParticleEffectorApplyParentSpeedSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorApplyParentSpeed);
qIMPLEMENT_CLASS(qC3dParticleEffectorCollisionPlaneSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorCollisionPlane);
qIMPLEMENT_CLASS(qC3dParticleEffectorConstraintZoneSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorConstraintZone);

using qParticleEffectorKit::AddAttribute;

namespace qParticleEffectorForcesImpl
{
// The minor of the data being read; saving writes the current form.
unsigned int LoadedMinor(qISerializer& a_s, unsigned int a_uClassId, unsigned int a_uCurrent)
{
    // The loaded class info is consulted only while reading. a_uCurrent has to equal the minor the
    // class gives to SetVersion, otherwise a save would carry one version number and the field
    // layout of another.
    return a_s.IsSaving() ? a_uCurrent : a_s.GetLoadedClassInfo(a_uClassId).m_uMinor;
}

void Star(qCImRenderer const& a_r, qCVec3 const& a_v)
{
    a_r.DrawLightStar(a_v, qColors::White, 0.1f, 0.2f, qCImDrawOpt::DefaultValues);
}

// Attaches a lower bound to the attribute's description. The Serialize methods here do not apply
// it, so code that uses such a value must still cope with one below the bound.
template <class T>
void MinAt(qCTMetaAttribute<T>& a_ro, T a_t)
{
    a_ro.AddConstraint(*new qCTMinMetaConstraint<T>(a_t));
}
} // namespace qParticleEffectorForcesImpl

// ---------------------------------------------------------------- gravity point

void qC3dParticleEffectorGravityPointSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorGravityPointSettings;
    a_roMetaClass.SetLabel("Gravity point"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddAttribute(a_roMetaClass, "m_v3PointPosition", &C::m_v3PointPosition);
    AddAttribute(a_roMetaClass, "m_fForce", &C::m_fForce);
}

// The link from stored settings to the effector that executes them. UpdateTank casts m_pSettings
// statically to the matching settings type, so the two classes have to stay paired.
qIMetaClass* qC3dParticleEffectorGravityPointSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorGravityPoint>::MetaClass();
}

bool qC3dParticleEffectorGravityPointSettings::Serialize(qISerializer& s)
{
    // The order of these calls is the stored layout, force before point, and it differs from the
    // order of the attributes above. Reordering them would misread existing data. The chain stops
    // at the first failure and leaves the later members as they were.
    return qI3dParticleEffectorSetting::Serialize(s) && s.Serialize(m_fForce, "")
           && m_v3PointPosition.Serialize(s, "");
}

// Adds a pull towards the centre to each speed, then caps the speed. The offset d is not
// normalised, so multiplying it by its own square length gives the cubic growth. With force 1, a
// step of 0.1 and a particle 2 away, k is 4 * 0.1 = 0.4 and the speed changes by 0.8 towards the
// centre. A negative force pushes away instead.
void qC3dParticleEffectorGravityPoint::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    qC3dParticleEffectorGravityPointSettings const* const p =
        static_cast<qC3dParticleEffectorGravityPointSettings const*>(m_pSettings);
    if (!p)
        return;
    qCVec3 const vCentre = m_v3Translation + p->m_v3PointPosition;
    float const fForceDt = p->m_fForce * a_roCtx.m_oTime.m_fDelta;
    float const fLimit = m_fSpeedLimit;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        qCVec3 const d = r.m_v3Pos - vCentre;
        float const k = d.GetSquareNorm() * fForceDt;
        r.m_v3Speed = r.m_v3Speed - d * k;
        float const fSq = r.m_v3Speed.GetSquareNorm();
        // Compares squares so that the root is taken only for particles over the limit, where fSq
        // is above 0 and the division is defined. The direction is kept: a speed 400 long under a
        // limit of 100 is multiplied by 0.25. The cap also slows particles that were already too
        // fast before this pull.
        if (fSq > fLimit * fLimit)
            r.m_v3Speed = r.m_v3Speed * (fLimit / std::sqrt(fSq));
    });
}

void qC3dParticleEffectorGravityPoint::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const&, qI3dGraphNode*) const
{
    qParticleEffectorForcesImpl::Star(a_r, m_v3Translation);
}

// ------------------------------------------------------------------ force field

void qC3dParticleEffectorForceFieldSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorForceFieldSettings;
    a_roMetaClass.SetLabel("Force field"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-mod-force.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // Goes through the getter and setter rather than the bare member, so that an edit reaches
    // UiSetForceDir and its notification.
    qParticleReflection::AddProperty<C>(a_roMetaClass, "GetForceDir/UiSetForceDir", &C::GetForceDir,
                                        &C::UiSetForceDir, "Force");
    AddAttribute(a_roMetaClass, "m_bLocal", &C::m_bLocal, "Local");
}

qIMetaClass* qC3dParticleEffectorForceFieldSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorForceField>::MetaClass();
}

void qC3dParticleEffectorForceFieldSettings::UiSetForceDir(qCVec3 const& a_v)
{
    m_v3Force = a_v;
    // The effector works from its own copy of the force, which OnSettingsChanged refreshes, so a
    // change made here has to be announced. Settings that are read afresh in each UpdateTank do
    // not depend on this.
    NotifyValueModified();
}

bool qC3dParticleEffectorForceFieldSettings::Serialize(qISerializer& s)
{
    unsigned int const uMinor = qParticleEffectorForcesImpl::LoadedMinor(s, c_uClassId, 1);
    if (!(qI3dParticleEffectorSetting::Serialize(s) && m_v3Force.Serialize(s, "")))
        return false;
    // Minor 0 has a ramp where later data has the flag. It must still be read in full so that the
    // stream stands at the right place for whatever follows. m_bLocal is not touched on this path
    // and keeps its default, false. Saving never comes here, as LoadedMinor then returns 1.
    if (uMinor == 0)
    {
        qCFloatRamp oDropped;
        return oDropped.Serialize(s, "");
    }
    return s.Serialize(m_bLocal, "");
}

// With no settings the force in use is kept, which leaves a value set directly on m_v3Force
// intact. For a local force the copy made here is not yet turned, so SetTransform has to follow
// before the direction is right.
void qC3dParticleEffectorForceField::OnSettingsChanged()
{
    qI3dParticleEffector::OnSettingsChanged();
    if (qC3dParticleEffectorForceFieldSettings const* const p =
            static_cast<qC3dParticleEffectorForceFieldSettings const*>(m_pSettings))
        m_v3Force = p->m_v3Force;
}

void qC3dParticleEffectorForceField::SetTransform(qCMatrix4 const& a_m)
{
    qC3dParticleEffectorForceFieldSettings const* const p =
        static_cast<qC3dParticleEffectorForceFieldSettings const*>(m_pSettings);
    if (!p)
        return;
    // Always starts from the settings' force, not from the current m_v3Force, so repeated calls do
    // not pile up rotations. TransformVector is used because a force is a direction and must not
    // pick up the translation.
    m_v3Force = p->m_bLocal ? a_m.TransformVector(p->m_v3Force) : p->m_v3Force;
}

// Needs no settings check: the force was already resolved into m_v3Force by OnSettingsChanged or
// SetTransform. The speed gained is the same for each particle, for example a force of (0, 0, -10)
// over a step of 0.1 adds (0, 0, -1).
void qC3dParticleEffectorForceField::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    qCVec3 const v = m_v3Force * a_roCtx.m_oTime.m_fDelta;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) { r.m_v3Speed += v; });
}

// ----------------------------------------------------------------- random force

void qC3dParticleEffectorRandomForceSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qParticleEffectorForcesImpl;
    using C = qC3dParticleEffectorRandomForceSettings;
    a_roMetaClass.SetLabel("Random force"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    MinAt(AddAttribute(a_roMetaClass, "m_fAverageTime", &C::m_fAverageTime, nullptr, &qCUnit::S), 0.1f);
    AddAttribute(a_roMetaClass, "m_v3Force", &C::m_v3Force);
    qParticleReflection::AddProperty<C>(a_roMetaClass, "_UiGetForceBias/_UiSetForceBias", &C::_UiGetForceBias,
                                        &C::_UiSetForceBias, "Force bias");
    AddAttribute(a_roMetaClass, "m_fRotationSpeed", &C::m_fRotationSpeed, nullptr, &qCUnit::Rad_S);
    MinAt(AddAttribute(a_roMetaClass, "m_fRotationSpeedBias", &C::m_fRotationSpeedBias, nullptr, &qCUnit::Rad_S),
          0.0f);
}

qIMetaClass* qC3dParticleEffectorRandomForceSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorRandomForce>::MetaClass();
}

void qC3dParticleEffectorRandomForceSettings::_UiSetForceBias(qCVec3 a_v)
{
    // Negative components become 0, and so does NaN, because std::max keeps its first argument
    // when the comparison fails. ComputeForce clamps again since loading fills the member without
    // passing through here.
    m_v3ForceBias = qCVec3(std::max(0.0f, a_v.m_fX), std::max(0.0f, a_v.m_fY), std::max(0.0f, a_v.m_fZ));
}

bool qC3dParticleEffectorRandomForceSettings::Serialize(qISerializer& s)
{
    unsigned int const uMinor = qParticleEffectorForcesImpl::LoadedMinor(s, c_uClassId, 1);
    if (!(qI3dParticleEffectorSetting::Serialize(s) && s.Serialize(m_fAverageTime, "") && m_v3Force.Serialize(s, "")
          && m_v3ForceBias.Serialize(s, "")))
        return false;
    // Data of minor 0 ends after the force bias. Both rotation members then keep their default of
    // 0, so such data gives kicks without spin.
    if (uMinor >= 1 && !(s.Serialize(m_fRotationSpeed, "") && s.Serialize(m_fRotationSpeedBias, "")))
        return false;
    return true;
}

// The three draws are separate statements because C++ does not fix the order in which constructor
// arguments are evaluated. Folding them into the return would let the axes swap their random
// numbers between compilers.
qCVec3 qC3dParticleEffectorRandomForceSettings::ComputeForce(qCRandom& a_roRandom) const
{
    // max keeps a NaN bias at 0 as well: the comparison fails and 0 is kept.
    float const fX = a_roRandom.GetFloatAround(m_v3Force.m_fX, std::max(0.0f, m_v3ForceBias.m_fX));
    float const fY = a_roRandom.GetFloatAround(m_v3Force.m_fY, std::max(0.0f, m_v3ForceBias.m_fY));
    float const fZ = a_roRandom.GetFloatAround(m_v3Force.m_fZ, std::max(0.0f, m_v3ForceBias.m_fZ));
    return qCVec3(fX, fY, fZ);
}

// Draws even when speed and bias are both 0, so the count of numbers taken per kick does not
// depend on the settings.
float qC3dParticleEffectorRandomForceSettings::ComputeRotation(qCRandom& a_roRandom) const
{
    return a_roRandom.GetFloatAround(m_fRotationSpeed, std::max(0.0f, m_fRotationSpeedBias));
}

// Turns the chance of a kick in this step, a_fDt over the average time, into a count of winning
// draws. A step of 0.025 with an average of 0.25 gives 0.1 * 32767 = 3276.7, cut to 3276, so about
// one draw in ten kicks. The result stays within 0 to 32768.
int qC3dParticleEffectorRandomForceSettings::ComputeKickThreshold(float a_fDt) const
{
    float const f = a_fDt / m_fAverageTime * 32767.0f;
    // Written as a negated comparison so that NaN, such as 0 / 0 from a zero step and a zero
    // average, also ends here. A negative average time gives a negative f and therefore no kicks.
    if (!(f > 0.0f))                        // NaN too
        return 0;
    // Has to come before the cast, since converting a float too large for int is undefined. 32768
    // is one more than the highest draw, so the test in UpdateTank passes for every draw.
    if (f >= 32768.0f)                      // infinite with an average of 0: every draw kicks
        return 32768;
    return static_cast<int>(f);
}

// Decides separately for each particle whether it is kicked in this step. The step length enters
// only through the threshold: the kick itself is added whole, not scaled by time, so shorter steps
// give rarer kicks of the same strength. m_pRandom must be set by the time there are living
// particles.
void qC3dParticleEffectorRandomForce::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    qC3dParticleEffectorRandomForceSettings const* const p =
        static_cast<qC3dParticleEffectorRandomForceSettings const*>(m_pSettings);
    if (!p || a_roTank.m_uLivingCount == 0)
        return;
    int const n = p->ComputeKickThreshold(a_roCtx.m_oTime.m_fDelta);
    qCRandom& rRandom = *m_pRandom;
    // Captures by reference because all particles draw from the one generator, whose state has to
    // move on. The sequence therefore depends on the particle order and on who was kicked before;
    // an added or removed draw shifts the numbers for all that follow.
    qTForEachLivingParticle(a_roTank, [&](qCParticleTankSprite& r) {
        // A bare draw: the full range 0 to 32767.
        if (rRandom.GetInt(32767) >= n)
            return;
        r.m_v3Speed += p->ComputeForce(rRandom);
        r.m_fAngleSpeed += p->ComputeRotation(rRandom);
    });
}

// --------------------------------------------------------------- force position

void qC3dParticleEffectorForcePositionSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorForcePositionSettings;
    a_roMetaClass.SetLabel("Force Particles Position"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    AddAttribute(a_roMetaClass, "m_v3PointPosition", &C::m_v3PointPosition);
    AddAttribute(a_roMetaClass, "m_bHealWhileUpdated", &C::m_bHealWhileUpdated);
}

qIMetaClass* qC3dParticleEffectorForcePositionSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorForcePosition>::MetaClass();
}

bool qC3dParticleEffectorForcePositionSettings::Serialize(qISerializer& s)
{
    unsigned int const uMinor = qParticleEffectorForcesImpl::LoadedMinor(s, c_uClassId, 1);
    if (!(qI3dParticleEffectorSetting::Serialize(s) && m_v3PointPosition.Serialize(s, "")))
        return false;
    // Data of minor 0 has no flag and counts as a success without it, leaving the default of true.
    return uMinor < 1 || s.Serialize(m_bHealWhileUpdated, "");
}

// Puts all living particles on one point, the transform's translation plus the unrotated offset.
// Speeds are left alone, so a moving particle still leaves the point when the tank integrates,
// until the next update brings it back.
void qC3dParticleEffectorForcePosition::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    qC3dParticleEffectorForcePositionSettings const* const p =
        static_cast<qC3dParticleEffectorForcePositionSettings const*>(m_pSettings);
    if (!p)
        return;
    qCVec3 const v = m_v3Translation + p->m_v3PointPosition;
    bool const bHeal = p->m_bHealWhileUpdated;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        r.m_v3Pos = v;
        // Life is put back to the particle's own full span at each update, which undoes what was
        // used up since the last one. With the flag true, life is not written here.
        if (!bHeal)
            r.m_fLife = r.m_fLifeTime;
    });
}

void qC3dParticleEffectorForcePosition::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const&, qI3dGraphNode*) const
{
    qParticleEffectorForcesImpl::Star(a_r, m_v3Translation);
}

// ------------------------------------------------------------- force speed norm

void qC3dParticleEffectorForceSpeedNormSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorForceSpeedNormSettings;
    a_roMetaClass.SetLabel("Force Speed Norm"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qParticleEffectorForcesImpl::MinAt(AddAttribute(a_roMetaClass, "m_fNorm", &C::m_fNorm, "Speed", &qCUnit::M_S),
                                       0.01f);
}

qIMetaClass* qC3dParticleEffectorForceSpeedNormSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorForceSpeedNorm>::MetaClass();
}

bool qC3dParticleEffectorForceSpeedNormSettings::Serialize(qISerializer& s)
{
    return qI3dParticleEffectorSetting::Serialize(s) && s.Serialize(m_fNorm, "");
}

// Rescales each speed to the wanted length and keeps its direction. With a norm of 10, a speed of
// (3, 0, 4) has length 5 and becomes (6, 0, 8). The step length plays no part, so the full change
// happens in one update.
void qC3dParticleEffectorForceSpeedNorm::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    qC3dParticleEffectorForceSpeedNormSettings const* const p =
        static_cast<qC3dParticleEffectorForceSpeedNormSettings const*>(m_pSettings);
    if (!p)
        return;
    float const fNorm = p->m_fNorm;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        float const s = r.m_v3Speed.GetSquareNorm();
        // The bound is on the squared length, so it corresponds to a speed of about 0.0017. Below
        // it the direction means little and the division could blow up or divide by 0. A NaN speed
        // fails the comparison too and is replaced by the upward one.
        if (s > 3e-6f)
            r.m_v3Speed = r.m_v3Speed * (fNorm / std::sqrt(s));
        else
            r.m_v3Speed = qCVec3(0.0f, 0.0f, fNorm);
    });
}

// ---------------------------------------------------------------------- damping

void qC3dParticleEffectorDampingSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorDampingSettings;
    a_roMetaClass.SetLabel("Damping"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    AddAttribute(a_roMetaClass, "m_fForce", &C::m_fForce);
    AddAttribute(a_roMetaClass, "m_bApplyX", &C::m_bApplyX);
    AddAttribute(a_roMetaClass, "m_bApplyY", &C::m_bApplyY);
    AddAttribute(a_roMetaClass, "m_bApplyZ", &C::m_bApplyZ);
}

qIMetaClass* qC3dParticleEffectorDampingSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorDamping>::MetaClass();
}

bool qC3dParticleEffectorDampingSettings::Serialize(qISerializer& s)
{
    unsigned int const uMinor = qParticleEffectorForcesImpl::LoadedMinor(s, c_uClassId, 1);
    if (!(qI3dParticleEffectorSetting::Serialize(s) && s.Serialize(m_fForce, "")))
        return false;
    // The three flags were added together in minor 1, so they are read as a group or not at all.
    return uMinor < 1 || (s.Serialize(m_bApplyX, "") && s.Serialize(m_bApplyY, "") && s.Serialize(m_bApplyZ, ""));
}

void qC3dParticleEffectorDamping::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    qC3dParticleEffectorDampingSettings const* const p =
        static_cast<qC3dParticleEffectorDampingSettings const*>(m_pSettings);
    if (!p)
        return;
    // The share of speed to remove in this step. At 0 the factor would be 1 on each axis, so the
    // loop over the particles is skipped.
    float const k = p->m_fForce * a_roCtx.m_oTime.m_fDelta;
    if (k == 0.0f)
        return;
    // With force 2, a step of 0.1 gives a factor of 0.8, and a step of 0.6 gives -0.2, raised to
    // 0. The loss is linear within a step, so step size matters: two steps of 0.1 leave 0.64 of
    // the speed, one step of 0.2 leaves 0.6.
    float const f = std::max(0.0f, 1.0f - k);
    // An axis that is switched off gets the factor 1, which lets one multiplication serve all
    // combinations of flags.
    qCVec3 const vFactor(p->m_bApplyX ? f : 1.0f, p->m_bApplyY ? f : 1.0f, p->m_bApplyZ ? f : 1.0f);
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) { r.m_v3Speed = r.m_v3Speed * vFactor; });
}

// --------------------------------------------------------------- move to origin

void qC3dParticleEffectorMoveToOriginSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // There are no attributes and no Serialize override, as this kind adds no values of its own to
    // the base settings.
    a_roMetaClass.SetLabel("Move to origin"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qIMetaClass* qC3dParticleEffectorMoveToOriginSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorMoveToOrigin>::MetaClass();
}

// Reads only the translation kept by SetTransform, so it works without settings. Speed and life
// stay as they are; unlike the force position effector there is no offset and no life refill.
void qC3dParticleEffectorMoveToOrigin::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    qCVec3 const v = m_v3Translation;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) { r.m_v3Pos = v; });
}

// ----------------------------------------------------------- apply parent speed

void qC3dParticleEffectorApplyParentSpeedSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorApplyParentSpeedSettings;
    a_roMetaClass.SetLabel("Apply parent speed (on spawn)"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    AddAttribute(a_roMetaClass, "m_bAdd", &C::m_bAdd, "Add to init value (otherwise reset)");
    AddAttribute(a_roMetaClass, "m_fFactor", &C::m_fFactor, "Speed conservation", &qCUnit::Ratio);
}

qIMetaClass* qC3dParticleEffectorApplyParentSpeedSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorApplyParentSpeed>::MetaClass();
}

bool qC3dParticleEffectorApplyParentSpeedSettings::Serialize(qISerializer& s)
{
    unsigned int const uMinor = qParticleEffectorForcesImpl::LoadedMinor(s, c_uClassId, 1);
    if (!qI3dParticleEffectorSetting::Serialize(s))
        return false;
    // Data of minor 0 keeps the defaults: the emitted speed is replaced by the parent's full
    // speed.
    return uMinor < 1 || (s.Serialize(m_bAdd, "") && s.Serialize(m_fFactor, ""));
}

void qC3dParticleEffectorApplyParentSpeed::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    qC3dParticleEffectorApplyParentSpeedSettings const* const p =
        static_cast<qC3dParticleEffectorApplyParentSpeedSettings const*>(m_pSettings);
    // No parent particle means there is no speed to hand on, and the emitted speeds stay
    // untouched, even when the settings say replace.
    if (!p || !a_roCtx.m_pParentParticle)
        return;
    qCVec3 const v = a_roCtx.m_pParentParticle->m_v3Speed * p->m_fFactor;
    bool const bAdd = p->m_bAdd;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        // Limits the change to newly spawned particles. Without this test the add mode would pile
        // up the parent's speed at each update, and the replace mode would keep overwriting what
        // other effectors did.
        if (!qIsFreshParticle(r))
            return;
        // With a parent speed of (0, 0, 10), a factor of 0.5 and an emitted speed of (1, 0, 0),
        // adding gives (1, 0, 5) and replacing gives (0, 0, 5).
        r.m_v3Speed = bAdd ? r.m_v3Speed + v : v;
    });
}

// ------------------------------------------------------------------- stop plane

void qC3dParticleEffectorCollisionPlaneSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorCollisionPlaneSettings;
    a_roMetaClass.SetLabel("Stop plane"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddAttribute(a_roMetaClass, "m_v3Position", &C::m_v3Position);
    AddAttribute(a_roMetaClass, "m_qOrientation", &C::m_qOrientation);
}

qIMetaClass* qC3dParticleEffectorCollisionPlaneSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorCollisionPlane>::MetaClass();
}

bool qC3dParticleEffectorCollisionPlaneSettings::Serialize(qISerializer& s)
{
    return qI3dParticleEffectorSetting::Serialize(s) && m_v3Position.Serialize(s, "")
           && m_qOrientation.Serialize(s, "");
}

// Shared by the update and the debug drawing, so both use the same plane. The fallbacks let it be
// called without settings, which DebugDraw does not check for. The point takes the whole
// transform, the normal no translation.
void qC3dParticleEffectorCollisionPlane::ComputePlane(qCVec3& a_rvPoint, qCVec3& a_rvNormal) const
{
    qC3dParticleEffectorCollisionPlaneSettings const* const p =
        static_cast<qC3dParticleEffectorCollisionPlaneSettings const*>(m_pSettings);
    qCVec3 const vPos = p ? p->m_v3Position : qCVec3();
    qCQuaternion const q = p ? p->m_qOrientation : qCQuaternion();
    a_rvPoint = m_mTransform.TransformPoint(vPos);
    a_rvNormal = m_mTransform.TransformVector(q.ComputeAt());
}

void qC3dParticleEffectorCollisionPlane::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    if (!m_pSettings || a_roTank.m_uLivingCount == 0)
        return;
    qCVec3 vPoint, vNormal;
    ComputePlane(vPoint, vNormal);
    // The plane is reduced to one number, so each particle costs a single dot product. A normal
    // that is not of unit length does no harm, because both sides of the comparison scale with it.
    float const fPlane = vPoint.Dot(vNormal);
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        // With the point (0, 0, 2) and the normal (0, 0, 1), fPlane is 2: a particle at z 1.5 is
        // stopped, one at 2.1 goes on. The position is not moved back to the plane, so a fast
        // particle rests where it was found.
        if (r.m_v3Pos.Dot(vNormal) <= fPlane)
        {
            r.m_v3Speed = qCVec3();
            r.m_fAngleSpeed = 0.0f;
        }
    });
}

void qC3dParticleEffectorCollisionPlane::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const&, qI3dGraphNode*) const
{
    qCVec3 vPoint, vNormal;
    ComputePlane(vPoint, vNormal);
    a_r.DrawArrow(vPoint, vPoint + vNormal, 0.3f, qCImDrawOpt::DefaultValues);
}

// -------------------------------------------------------------- constraint zone

void qC3dParticleEffectorConstraintZoneSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorConstraintZoneSettings;
    a_roMetaClass.SetLabel("Constraint Zone"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddAttribute(a_roMetaClass, "m_oExtent", &C::m_oExtent);
    qParticleReflection::AddProperty<C>(a_roMetaClass, "GetForce/UiSetForce", &C::GetForce, &C::UiSetForce, "Force");
}

qIMetaClass* qC3dParticleEffectorConstraintZoneSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorConstraintZone>::MetaClass();
}

void qC3dParticleEffectorConstraintZoneSettings::UiSetForce(float a_f)
{
    m_fForce = a_f;
    NotifyValueModified();
}

bool qC3dParticleEffectorConstraintZoneSettings::Serialize(qISerializer& s)
{
    // Extent first, then force. The force has to stay in the layout although the update does not
    // use it, since existing data contains it.
    return qI3dParticleEffectorSetting::Serialize(s) && m_oExtent.Serialize(s, "") && s.Serialize(m_fForce, "");
}

void qC3dParticleEffectorConstraintZone::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    qC3dParticleEffectorConstraintZoneSettings const* const p =
        static_cast<qC3dParticleEffectorConstraintZoneSettings const*>(m_pSettings);
    if (!p)
        return;
    float const fDt = a_roCtx.m_oTime.m_fDelta;
    qCMatrix4 const& m = m_mTransform;
    qCExtentUnion const& rExtent = p->m_oExtent;
    qTForEachLivingParticle(a_roTank, [&](qCParticleTankSprite& r) {
        // The particle is brought into the zone's local space, where the extent is defined, so the
        // extent itself never has to be transformed. Particles inside are left as they are.
        if (rExtent.ContainsPoint(m.OrthoInvTransformPoint(r.m_v3Pos)))
            return;
        // The step back must use the old speed, so it comes before the reversal. In a zone ending
        // at x 1, a particle at 1.05 with speed 1 and a step of 0.1 goes to 0.95 with speed -1.
        // The whole vector is turned round, so the particle retraces its path instead of bouncing
        // off at an angle.
        r.m_v3Pos = r.m_v3Pos - r.m_v3Speed * fDt;
        r.m_v3Speed = -r.m_v3Speed;
    });
}

void qC3dParticleEffectorConstraintZone::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const&, qI3dGraphNode*) const
{
    if (qC3dParticleEffectorConstraintZoneSettings const* const p =
            static_cast<qC3dParticleEffectorConstraintZoneSettings const*>(m_pSettings))
        p->m_oExtent.DebugDraw3d(a_r, m_mTransform, qCImDrawOpt::DefaultValues);
}
