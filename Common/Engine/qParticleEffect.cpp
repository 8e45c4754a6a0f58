// The particle effect settings and runtime: the lists' registration and
// stored form, pool synchronization, start with reseeding and pre-warm, and
// the effect's fan-out to its emitters, effectors and renderers.
#include "Common/Engine/qParticleEffect.h"

#include <cmath>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEmitSeries.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Engine/qParticleReflection.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Implements the settings of a particle effect and the runtimes that play them. Settings describe
// themselves for the editor, read and write a versioned form, and bring an effect's lists of
// emitters, effectors and renderers in line through SynchronizeRuntimePool. StartEmit comes first:
// it chooses the random source, fires the bursts and may simulate a stretch of time in advance.
// After that AutoEmit or Emit adds particles to the object's tank, UpdateTank lets effectors and
// then renderers work on it, and RenderToSceneGraph hands the result to the scene. Versions in the
// static constructors and in the Serialize methods have to change together.
qIMPLEMENT_CLASS(qI3dParticleEmitterSetting);
qIMPLEMENT_CLASS(qI3dParticleEmitter);
qIMPLEMENT_CLASS(qI3dParticleEffectorSetting);
qIMPLEMENT_CLASS(qI3dParticleEffector);
qIMPLEMENT_CLASS(qI3dParticleRendererSetting);
qIMPLEMENT_CLASS(qI3dParticleRenderer);
qIMPLEMENT_CLASS(qCParticleEmittersSettings);
qIMPLEMENT_CLASS(qCParticleModifiersSettings);
qIMPLEMENT_CLASS(qCParticleRenderersSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectSetting);
qIMPLEMENT_CLASS(qC3dParticleEffect);

void qI3dParticleEmitterSetting::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qParticleReflection;
    using C = qI3dParticleEmitterSetting;
    // The minor number has to equal the 10 that Serialize assumes when saving. A new stored field
    // needs both raised and its own uMinor test.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 10));
    AtLeast(AddProperty<C>(a_roMetaClass, "GetEmissionRate/UiSetEmissionRate", &C::GetEmissionRate,
                           &C::UiSetEmissionRate, "Emission Rate", &qCUnit::_S),
            0.0f);
    AtLeast(AddProperty<C>(a_roMetaClass, "GetEmissionBurst/UiSetEmissionBurst", &C::GetEmissionBurst,
                           &C::UiSetEmissionBurst, "Emission burst"),
            0u);
    qIMetaProperty& roBias = AddProperty<C>(a_roMetaClass, "GetEmissionBurstBias/UiSetEmissionBurstBias",
                                            &C::GetEmissionBurstBias, &C::UiSetEmissionBurstBias,
                                            "Emission burst bias");
    AtLeast(roBias, 0u);
    // The same upper limit that UiSetEmissionBurstBias enforces; change the two together.
    roBias.AddConstraint(*new qCTMaxMetaConstraint<unsigned int>(32766u));
    AtLeast(AddProperty<C>(a_roMetaClass, "GetEmissionDuration/UiSetEmissionDuration", &C::GetEmissionDuration,
                           &C::UiSetEmissionDuration, "Emission duration", &qCUnit::S),
            0.0f);
    AddProperty<C>(a_roMetaClass, "GetAutoEmit/UiSetAutoEmit", &C::GetAutoEmit, &C::UiSetAutoEmit, "Auto emit");
    AddProperty<C>(a_roMetaClass, "IsActive/UiSetActive", &C::IsActive, &C::UiSetActive, "Active");
    AddProperty<C>(a_roMetaClass, "GetLifeTime/UiSetLifeTime", &C::GetLifeTime, &C::UiSetLifeTime, "Life",
                   &qCUnit::S);
    AddProperty<C>(a_roMetaClass, "GetInitSize/UiSetInitSize", &C::GetInitSize, &C::UiSetInitSize, "Size",
                   &qCUnit::M);
    AddProperty<C>(a_roMetaClass, "GetInitialColor/UiSetInitialColor", &C::GetInitialColor, &C::UiSetInitialColor,
                   nullptr);
    AddProperty<C>(a_roMetaClass, "GetRotAngle/UiSetRotAngle", &C::GetRotAngle, &C::UiSetRotAngle, "Rot angle",
                   &qCUnit::Rad);
    AddProperty<C>(a_roMetaClass, "GetRotSpeed/UiSetRotSpeed", &C::GetRotSpeed, &C::UiSetRotSpeed, "Rot speed",
                   &qCUnit::Rad_S);
}

// Stores the value first and notifies afterwards, so whoever reacts to the notification already
// reads the new value. The other setters here keep that order.
void qI3dParticleEmitterSetting::UiSetLifeTime(qCFloatInterval const& a_o)
{
    m_oLife = a_o;
    NotifyValueModified();
}

void qI3dParticleEmitterSetting::UiSetEmissionRate(float a_f)
{
    m_fEmissionRate = a_f;
    NotifyValueModified();
}

void qI3dParticleEmitterSetting::UiSetEmissionBurst(unsigned int a_u)
{
    m_uEmissionBurst = a_u;
    NotifyValueModified();
}

void qI3dParticleEmitterSetting::UiSetAutoEmit(bool a_b)
{
    m_bAutoEmit = a_b;
    NotifyValueModified();
}

void qI3dParticleEmitterSetting::UiSetInitialColor(qCColor const& a_c)
{
    m_cInitialColor = a_c;
    NotifyValueModified();
}

void qI3dParticleEmitterSetting::UiSetInitSize(qCFloatInterval const& a_o)
{
    m_oSize = a_o;
    NotifyValueModified();
}

void qI3dParticleEmitterSetting::UiSetRotSpeed(qCFloatInterval const& a_o)
{
    m_oRotSpeed = a_o;
    NotifyValueModified();
}

void qI3dParticleEmitterSetting::UiSetRotAngle(qCFloatInterval const& a_o)
{
    m_oRotAngle = a_o;
    NotifyValueModified();
}

void qI3dParticleEmitterSetting::UiSetEmissionDuration(float a_f)
{
    m_fEmissionDuration = a_f;
    NotifyValueModified();
}

// Tells how far a particle can reach from its centre. A square that may be turned reaches out to
// its corner, the square root of two times as far: a largest size of 0.5 gives about 0.707 with
// rotation and 0.5 without. One non-zero end in either rotation interval counts as rotation.
float qI3dParticleEmitterSetting::ComputeParticlesHalfSizeMargin() const
{
    bool const bRotates = m_oRotSpeed.m_fMin != 0.0f || m_oRotSpeed.m_fMax != 0.0f || m_oRotAngle.m_fMin != 0.0f
                          || m_oRotAngle.m_fMax != 0.0f;
    return bRotates ? m_oSize.m_fMax * 1.4142135f : m_oSize.m_fMax;
}

// One generator for the whole class: a draw made through it by one emitter moves the sequence on
// for the others that use it.
qCRandom qI3dParticleEmitter::ms_oSharedRandom{1, true};

void qI3dParticleEmitterSetting::UiSetEmissionBurstBias(unsigned int a_u)
{
    // Clamps instead of refusing: 40000 becomes 32766.
    m_uEmissionBurstBias = a_u < 32766u ? a_u : 32766u;
    NotifyValueModified();
}

// One routine both saves and loads, so the order of the calls is the order in the file. On saving,
// uMinor is 10 and the tests of the form "at least" let all current fields through; on loading,
// the file's own minor decides which fields are there to be read. A field the file lacks keeps its
// value unless a line below sets it.
bool qI3dParticleEmitterSetting::Serialize(qISerializer& s)
{
    if (!qIRsSettings::Serialize(s))
        return false;
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? 10u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!(s.Serialize(m_fEmissionRate, "") && s.Serialize(m_bActive, "")))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_uEmissionBurst, ""))
        return false;
    if (uMinor >= 2 && !m_oLife.Serialize(s, ""))
        return false;
    // Minor 3 alone has a vector at this place. It is read and thrown away, because the fields
    // after it would otherwise be read from the wrong position.
    if (!bSaving && uMinor == 3)
    {
        qCVec3 vDropped;
        if (!vDropped.Serialize(s, ""))
            return false;
    }
    // Old rotation, kept until the new intervals are known.
    float fA = 0.0f, fB = 0.0f, fC = 0.0f;
    // Minors 5 to 7 hold the rotation as three floats. In other files they stay zero, and the
    // conversion at the end relies on that.
    if (!bSaving && uMinor >= 5 && uMinor <= 7
        && !(s.Serialize(fA, "") && s.Serialize(fB, "") && s.Serialize(fC, "")))
        return false;
    if (uMinor >= 6 && !s.Serialize(m_uEmissionBurstBias, ""))
        return false;
    // Brings larger values from files up to minor 9 under the limit the setter enforces.
    if (!bSaving && uMinor <= 9 && m_uEmissionBurstBias >= 32767u)
        m_uEmissionBurstBias = 32766u;
    if (uMinor >= 7 && !(s.Serialize(m_fEmissionDuration, "") && s.Serialize(m_bAutoEmit, "")))
        return false;
    // These files have no auto emit flag, so it is set to false rather than left at whatever the
    // object held before.
    if (!bSaving && uMinor <= 6)
        m_bAutoEmit = false;
    if (uMinor >= 8
        && !(qSTSerialize<qCColor>::Serialize(s, m_cInitialColor, "") && m_oSize.Serialize(s, "")
             && m_oRotSpeed.Serialize(s, "")))
        return false;
    if (uMinor >= 9 && !m_oRotAngle.Serialize(s, ""))
        return false;
    // Up to minor 7 neither interval is in the file, so both are derived: fB is the middle and fC
    // the half width of the speed, fA the largest angle either way. With fA 0.5, fB 2 and fC 1 the
    // speed runs from 1 to 3 and the angle from -0.5 to 0.5. Below minor 5 the floats are zero,
    // and so are both intervals.
    if (!bSaving && uMinor <= 7)
    {
        m_oRotSpeed = qCFloatInterval{fB - fC, fB + fC};
        m_oRotAngle = qCFloatInterval{-fA, fA};
    }
    return true;
}

// Refills the emission time and fires the burst. m_pRandom has to be set by now; StartEmit calls
// SetRandom on the emitters before it comes here.
void qI3dParticleEmitter::StartEmitIfNeeded(qCParticlesEmitter3dObject& a_roObject, qSTime const&)
{
    qI3dParticleEmitterSetting const* const p = GetEmitterSettings();
    if (!p || !p->_HasUsableLife())
        return;
    // A duration of zero means no time limit; EmitIfNeeded then does not look at the remaining
    // time.
    if (p->m_fEmissionDuration != 0.0f)
        m_fRemainingDuration = p->m_fEmissionDuration;
    // A value loaded from a minor 10 file has not passed the setter's clamp, so it is bounded
    // again before it becomes an int.
    unsigned int const uBias = p->m_uEmissionBurstBias < 32767u ? p->m_uEmissionBurstBias : 32767u;
    // Added in 64 bits, since a burst near the top of the unsigned range plus the random part
    // would wrap round to a small number.
    unsigned long long uCount =
        static_cast<unsigned long long>(p->m_uEmissionBurst) + static_cast<unsigned int>(m_pRandom->GetInt(int(uBias)));
    if (uCount > c_uMaxEmitsPerUpdate)
        uCount = c_uMaxEmitsPerUpdate;
    // Burst particles share one default qSEmitLerp: they belong to a single moment and are not
    // spread over an update.
    qSEmitLerp const oLerp;
    for (unsigned long long u = 0; u < uCount; ++u)
        Emit(a_roObject, oLerp);
}

// Emits at a steady rate whatever the length of the updates, by carrying the time left over into
// the next call. At rate 4 the period is 0.25; with updates of 0.375 the first emits two particles
// and carries 0.125, the second emits one and carries 0. That makes three in 0.75 seconds, which
// is the rate asked for.
void qI3dParticleEmitter::EmitIfNeeded(qCParticlesEmitter3dObject& a_roObject, qSTime const& a_roTime)
{
    qI3dParticleEmitterSetting const* const p = GetEmitterSettings();
    if (!p || !p->_HasUsableLife())
        return;
    float const fDt = a_roTime.m_fDelta;
    if (p->m_fEmissionDuration != 0.0f)
    {
        // Tested before the subtraction, so the update in which the time runs out still emits in
        // full: with 0.01 left and a step of 0.1 it emits, leaves -0.09, and the next call returns
        // here.
        if (!(m_fRemainingDuration > 0.0f))
            return;
        m_fRemainingDuration -= fDt;
    }
    // Also refuses NaN.
    if (!(p->m_fEmissionRate > 0.0000001f))
        return;
    float const fPeriod = 1.0f / p->m_fEmissionRate;
    float t = m_fEmissionCarry;
    float const fStep = fPeriod / fDt;
    unsigned int const uEmitted = _EmitSeries(a_roObject, t, fPeriod, fStep, fDt);
    // Cut short by the bound: start the next update afresh rather than owe it a flood.
    m_fEmissionCarry = uEmitted == c_uMaxEmitsPerUpdate && t < fDt ? 0.0f : t - fDt;
    // Just NaN differs from itself. Left in the carry it would make the loop test in _EmitSeries
    // false on each later update, and the emitter would fall silent for good.
    if (!(m_fEmissionCarry == m_fEmissionCarry))
        m_fEmissionCarry = 0.0f;
}

// Emits one particle per period until a_rt reaches the end of the update or the limit is hit. a_rt
// is advanced in place because the caller works out its carry from it, and the returned count
// tells the caller whether the limit cut the series short.
unsigned int qI3dParticleEmitter::_EmitSeries(qCParticlesEmitter3dObject& a_roObject, float& a_rt, float a_fPeriod,
                                              float a_fStep, float a_fDt)
{
    float fFactor = a_fStep;
    unsigned int uEmitted = 0;
    while (a_rt < a_fDt && uEmitted < c_uMaxEmitsPerUpdate)
    {
        // Grows by one step per particle and is held at 1, so the factor does not pass the end of
        // the update.
        fFactor = fFactor + a_fStep < 1.0f ? fFactor + a_fStep : 1.0f;
        a_rt += a_fPeriod;
        qSEmitLerp oLerp;
        // The same condition that ends the loop, so it marks the final particle of a series that
        // ran its full course. A series stopped earlier by the limit has no particle marked.
        oLerp.m_bLast = a_rt >= a_fDt;
        oLerp.m_fFactor = fFactor;
        Emit(a_roObject, oLerp);
        ++uEmitted;
    }
    return uEmitted;
}

qCParticleTankSprite& qI3dParticleEmitter::_FinishParticle(qCParticlesEmitter3dObject& a_roObject, qCVec3 const& a_vPos,
                                                           qCVec3 const& a_vSpeed)
{
    // Passes on this emitter's own generator, so in a seeded effect these draws come from the
    // seeded sequence too.
    return _FinishParticle(*m_pRandom, a_roObject, a_vPos, a_vSpeed);
}

void qI3dParticleEmitter::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o, qI3dGraphNode* a_pNode) const
{
    qI3dParticleEmitterSetting const* const p = GetEmitterSettings();
    if (!p)
        return;
    if (!a_pNode)
    {
        p->DebugDrawAt(m_mTransform, a_r, a_o);
        return;
    }
    qCMatrix4 m;
    // The emitter's matrix is relative to the node, so the two are combined when a node is given;
    // without one it is used as it stands.
    m.Mul(a_pNode->GetWorldTransform(), m_mTransform);
    p->DebugDrawAt(m, a_r, a_o);
}

// Separate from the emitters' shared generator, so the two sequences advance independently. With a
// seed set, StartEmit gives both kinds the effect's own generator instead.
qCRandom qI3dParticleEffector::ms_oSharedRandom{1u, true};

void qI3dParticleEffectorSetting::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qI3dParticleEffectorSetting;
    qParticleReflection::AddProperty<C>(a_roMetaClass, "GetActive/UiSetActive", &C::GetActive, &C::UiSetActive,
                                        "Active");
}

void qI3dParticleEffectorSetting::UiSetActive(bool a_b)
{
    m_bActive = a_b;
    NotifyValueModified();
}

bool qI3dParticleEffectorSetting::Serialize(qISerializer& s)
{
    return qIRsSettings::Serialize(s) && s.Serialize(m_bActive, "");
}

void qI3dParticleEffector::OnSettingsChanged()
{
    // Without settings the flag stays as it is.
    if (qI3dParticleEffectorSetting const* p = static_cast<qI3dParticleEffectorSetting const*>(m_pSettings))
        m_bActive = p->m_bActive;
}

void qI3dParticleRendererSetting::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qI3dParticleRendererSetting;
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qParticleReflection::AddProperty<C>(a_roMetaClass, "IsActive/UiSetActive", &C::IsActive, &C::UiSetActive,
                                        "Active");
}

void qI3dParticleRenderer::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qI3dParticleRendererSetting::Serialize(qISerializer& s)
{
    return qIRsSettings::Serialize(s) && s.Serialize(m_bActive, "");
}

void qI3dParticleRendererSetting::UiSetActive(bool a_b)
{
    m_bActive = a_b;
    NotifyValueModified();
}

// Acts on a change of the flag, not on each settings change: if size or material was edited and
// the active state is the same, neither hook runs. The flag is updated first, so the hooks already
// see the new state.
void qI3dParticleRenderer::OnSettingsChanged()
{
    qI3dParticleRendererSetting const* const p = GetRendererSettings();
    if (!p || p->m_bActive == m_bActive)
        return;
    m_bActive = p->m_bActive;
    if (m_bActive)
        OnActivated();
    else
        OnDeactivated();
}

void qCParticleEmittersSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Emitters"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-emit-part.png"_qs);
}

void qCParticleModifiersSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Effectors"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-mod-part.png"_qs);
}

void qCParticleRenderersSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Renderers"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-rend-part.png"_qs);
}

void qCParticleEmittersSettings::ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const
{
    // A single emitter keeps its own oriented box, which fits more tightly than the axis-aligned
    // one the merge below produces.
    if (GetCount() == 1)
    {
        Get(0).ComputeWorldBoxAt(a_m, a_roBox);
        return;
    }
    // Starts inside out, with the minimum at the largest float and the maximum at the lowest, so
    // the first Extend replaces both ends. With no emitters the result stays inside out.
    qCBox3 oAll(qCVec3(3.402823466e+38f), qCVec3(-3.402823466e+38f));
    for (unsigned int u = 0; u < GetCount(); ++u)
    {
        qCOBox3 o(qCMatrix4::Identity, qCBox3());
        Get(u).ComputeWorldBoxAt(a_m, o);
        // Boxes with different orientations cannot be merged directly, so each is first turned
        // into an axis-aligned world box.
        qCBox3 oWorld;
        o.ComputeWorldBox(oWorld);
        oAll.Extend(oWorld);
    }
    a_roBox = qCOBox3(qCMatrix4::Identity, oAll);
}

void qC3dParticleEffectSetting::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qParticleReflection;
    using C = qC3dParticleEffectSetting;
    a_roMetaClass.SetLabel("Particle setting"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    // Has to match the 4 that Serialize assumes when saving.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    // Offsets taken on an object: the class is not standard-layout.
    C const o;
    auto const fnOffset = [&o](void const* a_p)
    { return static_cast<unsigned long>(static_cast<char const*>(a_p) - reinterpret_cast<char const*>(&o)); };
    // The lists are registered by byte offset, so the type in angle brackets has to be the real
    // type of the member; the offset alone cannot reveal a mismatch.
    qTRegisterAttribute<qCParticleEmittersSettings>(a_roMetaClass, 0, "m_oEmitSettings"_qs,
                                                    fnOffset(&o.m_oEmitSettings))
        .SetLabel("Emitters"_qs);
    qTRegisterAttribute<qCParticleModifiersSettings>(a_roMetaClass, 0, "m_oEffectorSettings"_qs,
                                                     fnOffset(&o.m_oEffectorSettings))
        .SetLabel("Effectors"_qs);
    qTRegisterAttribute<qCParticleRenderersSettings>(a_roMetaClass, 0, "m_oRenderSettings"_qs,
                                                     fnOffset(&o.m_oRenderSettings))
        .SetLabel("Renderers"_qs);
    AddProperty<C>(a_roMetaClass, "GetPreWarm/UiSetPreWarm", &C::GetPreWarm, &C::UiSetPreWarm, "Pre-Warm");
    // Registered as a plain field without a setter, unlike Pre-Warm and Seed. StartEmit copies it
    // to the object, so a change takes effect at the next start.
    qTRegisterAttribute<bool>(a_roMetaClass, 0, "m_bUseLocalTransform"_qs, fnOffset(&o.m_bUseLocalTransform));
    AddProperty<C>(a_roMetaClass, "GetSeed/UiSetSeed", &C::GetSeed, &C::UiSetSeed, "Seed")
        .SetHelp("Set to zero to not force any seed"_qs);
}

qIMetaClass* qC3dParticleEffectSetting::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffect>::MetaClass();
}

bool qC3dParticleEffectSetting::Serialize(qISerializer& s)
{
    if (!qIRsSettings::Serialize(s))
        return false;
    unsigned int const uMinor = s.IsSaving() ? 4u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // Minor 0 starts with a flag that is no longer kept; it is read to reach the fields behind it.
    if (!s.IsSaving() && uMinor == 0)
    {
        bool bDropped = false;
        if (!s.Serialize(bDropped, ""))
            return false;
    }
    // The stored order is effectors, emitters, renderers, which differs from the order of
    // registration above. Swapping two of them would break existing files.
    if (!(s.Serialize(static_cast<qISerializable&>(m_oEffectorSettings), "")
          && s.Serialize(static_cast<qISerializable&>(m_oEmitSettings), "")
          && s.Serialize(static_cast<qISerializable&>(m_oRenderSettings), "")))
        return false;
    // The later fields depend on the minor; an older file leaves them at the value the object
    // already has.
    if (uMinor >= 2 && !s.Serialize(m_bPreWarm, ""))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_uSeed, ""))
        return false;
    if (uMinor >= 4 && !s.Serialize(m_bUseLocalTransform, ""))
        return false;
    return true;
}

// Links the effect to these settings, then brings its three runtime lists in line with the three
// settings lists. The qualified calls pick the group's version directly, whatever the list classes
// declare under the same name.
void qC3dParticleEffectSetting::SynchronizeRuntimePool(qC3dParticleEffect& a_roEffect) const
{
    a_roEffect.SetSettings(*this);
    m_oEffectorSettings.qIRsSettingsGroup::SynchronizeRuntimePool(a_roEffect.m_oEffectors);
    m_oEmitSettings.qIRsSettingsGroup::SynchronizeRuntimePool(a_roEffect.m_oEmitters);
    m_oRenderSettings.qIRsSettingsGroup::SynchronizeRuntimePool(a_roEffect.m_oRenderers);
}

// Adds one point emitter and one billboard renderer, enough for a new effect to show something.
// Nothing is cleared first, so settings already in the lists stay.
void qC3dParticleEffectSetting::CreateDefaultSphereBillboardSetup()
{
    qC3dParticleEmitterPointSettings* const pEmitter = static_cast<qC3dParticleEmitterPointSettings*>(
        qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject());
    pEmitter->m_fRandomRadius = 0.25f;
    pEmitter->m_oSize = qCFloatInterval{0.25f, 0.5f};
    pEmitter->m_vSpeedMean = qCVec3(0.0f, 0.0f, 5.0f);
    pEmitter->m_vSpeedBias = qCVec3(1.0f, 1.0f, 1.0f);
    m_oEmitSettings.AddSetting(*pEmitter);
    qI3dBillboardParticleRendererSettings* const pRenderer = static_cast<qI3dBillboardParticleRendererSettings*>(
        qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass()->CreateObject());
    pRenderer->m_bActive = true;
    pRenderer->Ui_SetMaterialRef(qCTResourceRef<qCMaterial>("samples"_qs, "Materials/default_particle.mat.ot"_qs));
    m_oRenderSettings.AddSetting(*pRenderer);
}

void qC3dParticleEffectSetting::DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r,
                                            qCDebugDrawInfo const& a_o) const
{
    m_oEffectorSettings.DebugDrawAt(a_m, a_r, a_o);
    m_oEmitSettings.DebugDrawAt(a_m, a_r, a_o);
    m_oRenderSettings.DebugDrawAt(a_m, a_r, a_o);
}

// Takes the largest margin among the emitters and passes it through the effectors in list order,
// each working on the result of the one before. Emitters of 0.5 and 0.7 give 0.7 as the start.
// Inactive settings count as well, and a NaN margin is passed over because the comparison fails.
float qC3dParticleEffectSetting::ComputeParticlesHalfSizeMargin() const
{
    float f = 0.0f;
    for (unsigned int u = 0; u < m_oEmitSettings.GetCount(); ++u)
    {
        float const fOne = m_oEmitSettings.Get(u).ComputeParticlesHalfSizeMargin();
        if (fOne > f)
            f = fOne;
    }
    for (unsigned int u = 0; u < m_oEffectorSettings.GetCount(); ++u)
        f = m_oEffectorSettings.Get(u).ModifyParticlesHalfSizeMargin(f);
    return f;
}

void qC3dParticleEffectSetting::UiSetPreWarm(bool a_b)
{
    m_bPreWarm = a_b;
    NotifyValueModified();
}

void qC3dParticleEffectSetting::UiSetSeed(unsigned int a_u)
{
    m_uSeed = a_u;
    NotifyValueModified();
}

// The base is default constructed and the active flag copied; the runtimes are built afresh from
// the settings. Without settings the copy's lists stay as constructed.
qC3dParticleEffect::qC3dParticleEffect(qC3dParticleEffect const& a_roOther) : qIRsRuntime(), m_bActive(a_roOther.m_bActive)
{
    // Two effects never share runtimes: the copy builds its own.
    if (qC3dParticleEffectSetting const* p = a_roOther.GetEffectSettings())
        p->SynchronizeRuntimePool(*this);
}

// Prepares the object and the generators, fires the bursts, then pre-warms if asked to. The order
// matters: the bursts already need the coordinate space and the random source. The object must
// have a tank.
void qC3dParticleEffect::StartEmit(qCParticlesEmitter3dObject& a_roObject, qSTime const& a_roTime)
{
    qC3dParticleEffectSetting const* const pSettings = GetEffectSettings();
    if (!m_bActive || !pSettings)
        return;
    a_roObject.m_bLocalSpace = pSettings->m_bUseLocalTransform;
    qCRandom* pRandom = nullptr;
    // Setting the seed again on each start makes the effect repeat the same sequence. Emitters and
    // effectors share the one generator, so one more draw in any of them shifts what the others
    // get. They receive a pointer to a member of this effect and must not use it after the effect
    // is gone.
    if (pSettings->m_uSeed != 0)
    {
        m_oRandom.m_uSeed = pSettings->m_uSeed;
        pRandom = &m_oRandom;
    }
    // Inactive runtimes get the generator too, so one switched on later already has it.
    for (unsigned int u = 0; u < m_oEmitters.GetCount(); ++u)
        m_oEmitters.Get(u).SetRandom(pRandom);
    for (unsigned int u = 0; u < m_oEffectors.GetCount(); ++u)
        m_oEffectors.Get(u).SetRandom(pRandom);
    for (unsigned int u = 0; u < m_oEmitters.GetCount(); ++u)
        if (m_oEmitters.Get(u).m_bActive)
            m_oEmitters.Get(u).StartEmitIfNeeded(a_roObject, a_roTime);
    qCParticleTank& rTank = *a_roObject.m_pTank;
    // The count is read after the bursts, so pre-warming is skipped both when old particles are
    // left over and when a burst has just left living ones.
    if (!pSettings->m_bPreWarm || rTank.m_uLivingCount != 0)
        return;
    // Simulates as long as the longest mean life among the active emitter settings, so that births
    // and deaths have had time to settle. Lives of 2 to 4 and 1 to 9 seconds have means of 3 and
    // 5, which gives 5.
    float fTime = 0.0f;
    for (unsigned int u = 0; u < pSettings->m_oEmitSettings.GetCount(); ++u)
    {
        qI3dParticleEmitterSetting const& r = pSettings->m_oEmitSettings.Get(u);
        float const fMean = (r.m_oLife.m_fMin + r.m_oLife.m_fMax) * 0.5f;
        if (r.m_bActive && fMean > fTime)   // a NaN life never wins
            fTime = fMean;
    }
    // Bounds the work of a single start; an infinite life ends up here as well.
    if (fTime > c_fMaxPreWarmTime)
        fTime = c_fMaxPreWarmTime;
    qIPartEffectorCtx oCtx;
    oCtx.m_oTime.m_fDelta = c_fPreWarmStep;
    // The clock starts in the past and catches up: at time 100 with 5 seconds to simulate it
    // begins at 95, so effectors that read the time see it run up to the present. Rounding the
    // step count up can carry it past by part of a step.
    oCtx.m_oTime.m_fTime = a_roTime.m_fTime - fTime;
    // Counted, not subtracted: a float running sum adds a step at 60 s.
    unsigned int const uSteps = static_cast<unsigned int>(std::ceil(double(fTime) / double(c_fPreWarmStep)));
    for (unsigned int uStep = 0; uStep < uSteps; ++uStep)
    {
        // New particles pass through the effectors before they are moved and aged for the first
        // time. Emitters without auto emit add nothing here, and a limited emission duration is
        // used up by these steps as it would be in normal running.
        AutoEmit(a_roObject, oCtx.m_oTime);
        UpdateTank(rTank, oCtx);
        rTank.UpdateParticlePositionAndLife(oCtx.m_oTime);
        oCtx.m_oTime.m_fTime += c_fPreWarmStep;
    }
    // Passes the simulated particles on at once, so they need not wait for the next update. An
    // object may have no node, and then this is skipped.
    if (qI3dGraphNode* const pNode = a_roObject.GetNode())
        RenderToSceneGraph(*pNode, a_roObject);
}

void qC3dParticleEffect::AutoEmit(qCParticlesEmitter3dObject& a_roObject, qSTime const& a_roTime)
{
    if (!m_bActive)
        return;
    for (unsigned int u = 0; u < m_oEmitters.GetCount(); ++u)
    {
        qI3dParticleEmitter& r = m_oEmitters.Get(u);
        // Emitters that do not emit by themselves are left to Emit, which pays no attention to
        // this flag.
        if (r.m_bActive && r.GetAutoEmit())
            r.EmitIfNeeded(a_roObject, a_roTime);
    }
}

// For emission on request. Calling this and AutoEmit for the same update runs EmitIfNeeded twice
// on an auto emitter, which then advances its carry and its duration twice.
void qC3dParticleEffect::Emit(qCParticlesEmitter3dObject& a_roObject, qSTime const& a_roTime)
{
    if (!m_bActive)
        return;
    for (unsigned int u = 0; u < m_oEmitters.GetCount(); ++u)
        if (m_oEmitters.Get(u).m_bActive)
            m_oEmitters.Get(u).EmitIfNeeded(a_roObject, a_roTime);
}

// Effectors run before renderers, so the renderers see the particles as changed in this step.
// Moving and ageing are not done here; the caller does that afterwards with
// UpdateParticlePositionAndLife, as the pre-warm loop shows. The effect's own active flag is not
// tested.
void qC3dParticleEffect::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    for (unsigned int u = 0; u < m_oEffectors.GetCount(); ++u)
        if (m_oEffectors.Get(u).m_bActive)
            m_oEffectors.Get(u).UpdateTank(a_roTank, a_roCtx);
    for (unsigned int u = 0; u < m_oRenderers.GetCount(); ++u)
        if (m_oRenderers.Get(u).m_bActive)
            m_oRenderers.Get(u).Update(a_roTank, a_roCtx.m_oTime);
}

void qC3dParticleEffect::RenderToSceneGraph(qI3dGraphNode& a_roNode, qCParticlesEmitter3dObject& a_roObject)
{
    for (unsigned int u = 0; u < m_oRenderers.GetCount(); ++u)
        if (m_oRenderers.Get(u).m_bActive)
            m_oRenderers.Get(u).RenderToSceneGraph(a_roNode, a_roObject);
}

// Reaches inactive runtimes too, so one that was switched off during play is also stopped.
void qC3dParticleEffect::Stop(bool a_bImmediate)
{
    for (unsigned int u = 0; u < m_oEmitters.GetCount(); ++u)
        m_oEmitters.Get(u).Stop(a_bImmediate);
    for (unsigned int u = 0; u < m_oEffectors.GetCount(); ++u)
        m_oEffectors.Get(u).Stop(a_bImmediate);
    for (unsigned int u = 0; u < m_oRenderers.GetCount(); ++u)
        m_oRenderers.Get(u).Stop(a_bImmediate);
}

// A single refusal decides for the whole effect, even from an inactive runtime. An effect with
// empty lists returns true.
bool qC3dParticleEffect::UpdateCanBeMultithreaded() const
{
    for (unsigned int u = 0; u < m_oEmitters.GetCount(); ++u)
        if (!m_oEmitters.Get(u).UpdateCanBeMultithreaded())
            return false;
    for (unsigned int u = 0; u < m_oEffectors.GetCount(); ++u)
        if (!m_oEffectors.Get(u).UpdateCanBeMultithreaded())
            return false;
    for (unsigned int u = 0; u < m_oRenderers.GetCount(); ++u)
        if (!m_oRenderers.Get(u).UpdateCanBeMultithreaded())
            return false;
    return true;
}

// Passes the matrix to emitters and effectors; renderers are not given it. The emitters' DebugDraw
// combines it with the node's transform.
void qC3dParticleEffect::SetTransform(qCMatrix4 const& a_m)
{
    for (unsigned int u = 0; u < m_oEmitters.GetCount(); ++u)
        m_oEmitters.Get(u).m_mTransform = a_m;
    for (unsigned int u = 0; u < m_oEffectors.GetCount(); ++u)
        m_oEffectors.Get(u).SetTransform(a_m);
}

bool qC3dParticleEffect::TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser)
{
    // The first traversal that returns false ends the walk, and the lists after it are not
    // visited.
    return m_oEffectors.TraverseRuntimes(a_roTraverser) && m_oEmitters.TraverseRuntimes(a_roTraverser)
           && m_oRenderers.TraverseRuntimes(a_roTraverser);
}

void qC3dParticleEffect::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o, qI3dGraphNode* a_pNode) const
{
    for (unsigned int u = 0; u < m_oEmitters.GetCount(); ++u)
        if (m_oEmitters.Get(u).m_bActive)
            m_oEmitters.Get(u).DebugDraw(a_r, a_o, a_pNode);
    for (unsigned int u = 0; u < m_oEffectors.GetCount(); ++u)
        if (m_oEffectors.Get(u).m_bActive)
            m_oEffectors.Get(u).DebugDraw(a_r, a_o, a_pNode);
    for (unsigned int u = 0; u < m_oRenderers.GetCount(); ++u)
        if (m_oRenderers.Get(u).m_bActive)
            m_oRenderers.Get(u).DebugDraw(a_r, a_o, a_pNode);
}

// The box starts inside out and is handed to the active emitters in turn, so each has to widen it
// rather than overwrite it. With no active emitter the minimum stays above the maximum, and the
// caller has to expect that.
void qC3dParticleEffect::GetWorldBox(qCBox3& a_roBox) const
{
    a_roBox = qCBox3(qCVec3(3.402823466e+38f), qCVec3(-3.402823466e+38f));
    for (unsigned int u = 0; u < m_oEmitters.GetCount(); ++u)
        if (m_oEmitters.Get(u).m_bActive)
            m_oEmitters.Get(u).GetWorldBox(a_roBox);
}
