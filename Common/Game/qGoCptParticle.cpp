// The particle component: its reflection, the stored form of every minor,
// the setters' clamps, the registration that builds the emitter, the push of
// the settings into it, emission control and the per-frame countdown.
#include "Common/Game/qGoCptParticle.h"

#include <cmath>

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qSerializer.h"

// Drives a legacy particle emitter from reflected, stored settings. The settings live in the
// component's fields, and ApplyToEmitter copies them into the emitter, its one emit point and its
// effectors once OnGameRegister has built these. Two graph nodes are used: the holder carries the
// emitter object and its visibility, while the emitter node is the reference for where particles
// start. GameStart separately adds the per-frame step that ends a timed Play and keeps an active
// emitter updating. Registration and step each have their own guard and teardown, and the
// destructor covers both.
qIMPLEMENT_CLASS(qCGoCptParticle);

namespace qGoCptParticleLocal
{
using tStep = qCTGameAtomArrayScheduleStep<qCGoCptParticle, &qCGoCptParticle::ForceGameUpdate,
                                           qCGoCptParticle::c_iStepPriority, qCGoCptParticle::c_uStepId, false>;

// Returns the registered property so that the caller can chain a help text or a constraint; a null
// unit leaves the property without one.
template <class G, class S>
qIMetaProperty& Property(qCMetaClass& a_roMetaClass, unsigned int a_uId, qCTStr<char> const& a_rsName, G a_pGetter,
                         S a_pSetter, qCTStr<char> const& a_rsLabel, qCUnit* a_pUnit = nullptr)
{
    qIMetaProperty& r = _qRegisterAccessorProperty<qCGoCptParticle>(a_roMetaClass, a_uId, a_rsName, a_pGetter, a_pSetter);
    r.SetLabel(a_rsLabel);
    if (a_pUnit)
        r.SetUnit(*a_pUnit);
    return r;
}

// The translation goes into row 3, not a column, after the orientation has been set.
qCMatrix4 Matrix(qCQuaternion const& a_q, qCVec3 const& a_v)
{
    qCMatrix4 m;
    m.SetOrientation(a_q);
    m.SetRow(3, a_v);
    return m;
}

// Valid just for the holder and emitter nodes, which OnGameRegister creates as this type; a parent
// handed to Reparent may be of another type.
qCBasic3dGraphNode* Basic(qI3dGraphNode* a_p) { return static_cast<qCBasic3dGraphNode*>(a_p); }

void SetLocal(qCBasic3dGraphNode& a_ro, qCVec3 const& a_v, qCQuaternion const& a_q)
{
    a_ro.SetTranslation(a_v);   // dirty only on a change
    // Compared by hand so that an equal rotation does not reach SetRotation.
    if (!(a_ro.m_qRotation == a_q))
        a_ro.SetRotation(a_q);
}
} // namespace qGoCptParticleLocal

void qCGoCptParticle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qGoCptParticleLocal;
    typedef qCGoCptParticle C;
    a_roMetaClass.SetLabel("Particle component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 12));
    a_roMetaClass.SetIcon(qIcons::Particle);
    // The current category is shared by all registrations, so the caller's value is saved here and
    // put back below.
    qCTStr<char> const sSaved = g_sCurrentCategory;
    // A default instance, needed only to measure the offsets of the members registered without
    // accessors.
    C const o;

    g_sCurrentCategory = "General"_qs;
    Property(a_roMetaClass, 4062201, "GetEmitsOnStart/SetEmitsOnStart"_qs, &C::GetEmitsOnStart, &C::SetEmitsOnStart,
             "Emits on start"_qs);
    Property(a_roMetaClass, 4062202, "UIGetTextureRef/UISetTextureRef"_qs, &C::UIGetTextureRef, &C::UISetTextureRef,
             "Texture"_qs);
    // Registered by offset, with no accessor pair, so an edit through reflection runs no setter of
    // this class. OnGameRegister hands the effector this ramp's address.
    qTRegisterAttribute<qCColorRamp>(a_roMetaClass, 4062203, "m_oColorRamp"_qs, qLogicGoOffset(o, o.m_oColorRamp))
        .SetLabel("Color ramp"_qs);
    Property(a_roMetaClass, 4062204, "GetParticlePerSecond/SetParticlePerSecond"_qs, &C::GetParticlePerSecond,
             &C::SetParticlePerSecond, "Particles per second"_qs);
    Property(a_roMetaClass, 4062205, "GetParticleBatch/SetParticleBatch"_qs, &C::GetParticleBatch,
             &C::SetParticleBatch, "Particles at each impulse"_qs);
    // The constraint only states zero; SetLifeMean applies its own lower bound, the larger of the
    // life bias and c_fParticleLifeMin.
    Property(a_roMetaClass, 4062206, "GetLifeMean/SetLifeMean"_qs, &C::GetLifeMean, &C::SetLifeMean, "Life mean"_qs,
             &qCUnit::S)
        .AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
    Property(a_roMetaClass, 4062207, "GetLifeBias/SetLifeBias"_qs, &C::GetLifeBias, &C::SetLifeBias, "Life bias"_qs,
             &qCUnit::S);

    g_sCurrentCategory = "Size"_qs;
    Property(a_roMetaClass, 4062208, "GetSizeMean/SetSizeMean"_qs, &C::GetSizeMean, &C::SetSizeMean, "Size mean"_qs,
             &qCUnit::M)
        .SetHelp("Size from the particle center to an edge"_qs);
    Property(a_roMetaClass, 4062209, "GetSizeBias/SetSizeBias"_qs, &C::GetSizeBias, &C::SetSizeBias, "Size bias"_qs,
             &qCUnit::M);
    Property(a_roMetaClass, 4062210, "GetSmallerWithLife/SetSmallerWithLife"_qs, &C::GetSmallerWithLife,
             &C::SetSmallerWithLife, "Gets smaller"_qs);
    Property(a_roMetaClass, 4062211, "GetOrientWithSpeed/SetOrientWithSpeed"_qs, &C::GetOrientWithSpeed,
             &C::SetOrientWithSpeed, "Orient with speed"_qs);
    Property(a_roMetaClass, 4062212, "GetAspectRatio/SetAspectRatio"_qs, &C::GetAspectRatio, &C::SetAspectRatio,
             "Aspect ratio"_qs);
    qTRegisterAttribute<qCFloatRamp>(a_roMetaClass, 4062213, "m_oSizeRamp"_qs, qLogicGoOffset(o, o.m_oSizeRamp))
        .SetLabel("Size ramp"_qs);

    g_sCurrentCategory = "Dynamic"_qs;
    Property(a_roMetaClass, 4062214, "GetRotSpeedMean/SetRotSpeedMean"_qs, &C::GetRotSpeedMean, &C::SetRotSpeedMean,
             "Rotation speed"_qs, &qCUnit::Rad_S);
    Property(a_roMetaClass, 4062215, "GetRotSpeedBias/SetRotSpeedBias"_qs, &C::GetRotSpeedBias, &C::SetRotSpeedBias,
             "Rotation speed bias"_qs, &qCUnit::Rad_S);
    Property(a_roMetaClass, 4062216, "GetPosMean/SetPosMean"_qs, &C::GetPosMean, &C::SetPosMean, "Position mean"_qs,
             &qCUnit::M);
    Property(a_roMetaClass, 4062217, "GetPosBias/SetPosBias"_qs, &C::GetPosBias, &C::SetPosBias, "Position bias"_qs,
             &qCUnit::M);
    Property(a_roMetaClass, 4062218, "GetSpeedMean/SetSpeedMean"_qs, &C::GetSpeedMean, &C::SetSpeedMean,
             "Speed mean"_qs, &qCUnit::M_S);
    Property(a_roMetaClass, 4062219, "GetSpeedBias/SetSpeedBias"_qs, &C::GetSpeedBias, &C::SetSpeedBias,
             "Speed bias"_qs, &qCUnit::M_S);
    Property(a_roMetaClass, 4062220, "GetAccelMean/SetAccelMean"_qs, &C::GetAccelMean, &C::SetAccelMean,
             "Acceleration mean"_qs, &qCUnit::M_S2);
    Property(a_roMetaClass, 4062221, "GetAccelBias/SetAccelBias"_qs, &C::GetAccelBias, &C::SetAccelBias,
             "Acceleration bias"_qs, &qCUnit::M_S2);

    g_sCurrentCategory = "Triggering"_qs;
    Property(a_roMetaClass, 4062222, "GetTotalDuration/SetTotalDuration"_qs, &C::GetTotalDuration,
             &C::SetTotalDuration, "Duration"_qs, &qCUnit::S)
        .SetHelp("Emission duration for a punctual impulse"_qs);

    // Restored before the last attribute, so the particle setting is registered under the caller's
    // category and not under "Triggering".
    g_sCurrentCategory = sSaved;
    qTRegisterAttribute<qC3dParticleEffectSetting>(a_roMetaClass, 4062223, "m_oParticleSetting"_qs,
                                                   qLogicGoOffset(o, o.m_oParticleSetting))
        .SetLabel("Particle setting"_qs);
}

qCGoCptParticle::qCGoCptParticle()
{
    // The default look is white going from opaque to fully transparent, with a constant size
    // factor of 1. Data too old to hold a ramp (before minor 4 for colour, minor 7 for size) keeps
    // these keys.
    m_oColorRamp.SetOrInsertAt(0.0f, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    m_oColorRamp.SetOrInsertAt(1.0f, qCColor(1.0f, 1.0f, 1.0f, 0.0f));
    m_oSizeRamp.SetOrInsertAt(0.0f, 1.0f);
    m_oSizeRamp.SetOrInsertAt(1.0f, 1.0f);
}

qCGoCptParticle::~qCGoCptParticle()
{
    // The step refers to this object and has to leave the scheduler before the object goes. The
    // qualified call names the version that runs, as virtual dispatch in a destructor goes no
    // further than this class.
    if (m_bInStep)
        qCGoCptParticle::GameStop();
    // Does nothing after a normal unregister, which has already cleared the pointers.
    _Destroy();
}

// ------------------------------------------------------------------ stored form

bool qCGoCptParticle::Serialize(qISerializer& s)
{
    // The order of the reads is the format. Loaded values go straight into the fields, past the
    // clamps of the setters, which is why registration and ApplyToEmitter check the lives again. A
    // failed read returns false with the earlier fields already replaced.
    bool const bSaving = s.IsSaving();
    // Saving takes the 12 of SetVersion, so each "uMinor >=" test below passes and the newest
    // layout is written.
    unsigned int const uMinor = bSaving ? 12 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s) || !m_rrTexture.Serialize(s, nullptr) ||
        !qSTSerialize<qCColor>::Serialize(s, m_cColor, "") || !s.Serialize(m_fSizeMean, "") ||
        !s.Serialize(m_fSizeBias, "") || !s.Serialize(m_fLifeMean, "") || !s.Serialize(m_fLifeBias, "") ||
        !m_vSpeedMean.Serialize(s, "") || !m_vAccelMean.Serialize(s, ""))
        return false;
    // The former switches of minors up to 5 decide the material alpha mode.
    bool bAdditive = false, bAlphaTest = false;
    // Read at its old place between the acceleration and the switches; skipping it for old data
    // would shift every later field.
    if (!bSaving && uMinor <= 5 && !s.Serialize(bAdditive, ""))
        return false;
    if (!s.Serialize(m_bSmallerWithLife, "") || !s.Serialize(m_bEmitsOnStart, "") || !s.Serialize(m_fTotalDuration, ""))
        return false;
    if (uMinor >= 1 && !(m_vPosBias.Serialize(s, "") && m_vPosMean.Serialize(s, "") && m_vSpeedBias.Serialize(s, "") &&
                         m_vAccelBias.Serialize(s, "")))
        return false;
    if (!bSaving && uMinor >= 3 && uMinor <= 5 && !s.Serialize(bAlphaTest, ""))
        return false;
    if (uMinor >= 4 && !m_oColorRamp.Serialize(s, ""))
        return false;
    if (uMinor >= 5 && !s.Serialize(m_fParticlePerSecond, ""))
        return false;
    // Older data has no modes: additive wins over alpha test, and neither gives Blend. Minor 4
    // with only the alpha test set becomes Binary, while the colour alpha mode keeps its value.
    if (uMinor >= 6)
    {
        // The enums travel as unsigned int, so the stored width does not depend on their
        // underlying types.
        unsigned int uMaterial = m_eMaterialAlphaMode, uColor = m_eColorAlphaMode;
        if (!s.Serialize(uMaterial, "") || !s.Serialize(uColor, ""))
            return false;
        m_eMaterialAlphaMode = static_cast<qCMaterial::AlphaMode::Type>(uMaterial);
        m_eColorAlphaMode = static_cast<qSParticleColorAlphaMode::EType>(uColor);
    }
    else
        m_eMaterialAlphaMode = bAdditive    ? qCMaterial::AlphaMode::Additive
                               : bAlphaTest ? qCMaterial::AlphaMode::Binary
                                            : qCMaterial::AlphaMode::Blend;
    if (uMinor >= 7 && !m_oSizeRamp.Serialize(s, ""))
        return false;
    if (uMinor >= 8 && (!s.Serialize(m_fRotSpeedMean, "") || !s.Serialize(m_fRotSpeedBias, "")))
        return false;
    if (uMinor >= 9 && (!s.Serialize(m_bOrientWithSpeed, "") || !s.Serialize(m_fAspectRatio, "")))
        return false;
    // Only minor 10 stored the three parts of the particle setting one by one; from minor 11 the
    // setting is stored as a whole.
    if (!bSaving && uMinor == 10 &&
        !(s.Serialize(static_cast<qISerializable&>(m_oParticleSetting.m_oEffectorSettings), nullptr) &&
          s.Serialize(static_cast<qISerializable&>(m_oParticleSetting.m_oEmitSettings), nullptr) &&
          s.Serialize(static_cast<qISerializable&>(m_oParticleSetting.m_oRenderSettings), nullptr)))
        return false;
    if (uMinor >= 11 && !s.Serialize(static_cast<qISerializable&>(m_oParticleSetting), nullptr))
        return false;
    return uMinor < 12 || s.Serialize(m_uParticleBatch, "");
}

// ------------------------------------------------------------------ life cycle

void qCGoCptParticle::OnGameRegister()
{
    using namespace qGoCptParticleLocal;
    qCGoComponent::OnGameRegister();
    qCGameScene* const pScene = GetScene();
    // Without a scene nothing is built, and an existing emitter is not built twice.
    if (!pScene || m_pEmitter)
        return;
    qI3dGraphNode& rRoot = pScene->GrabSceneGraph().GrabRootNode();
    qCBasic3dGraphNode* const pHolder = new qCBasic3dGraphNode();
    qCBasic3dGraphNode* const pEmitterNode = new qCBasic3dGraphNode();
    m_pHolderNode = pHolder;
    m_pEmitterNode = pEmitterNode;
    // The two nodes are siblings under the root, so Reparent can move the emission point without
    // moving the holder.
    rRoot.AttachChild(*pHolder);
    rRoot.AttachChild(*pEmitterNode);
    // The position mean joins only with the first SetTranslation.
    SetLocal(*pEmitterNode, m_vTranslation, m_qRotation);

    m_pEmitter = new qCParticlesEmitterLegacy3dObject();
    m_pEmitter->m_pReferenceNode = pEmitterNode;
    // Loaded lives bypass the setters: a zero or NaN mean must not become an infinite inverse.
    float const fLife = m_fLifeMean > c_fParticleLifeMin ? m_fLifeMean : c_fParticleLifeMin;
    // These lives are starting values: ApplyToEmitter below replaces the inverse life of both
    // ramps with that of mean plus bias.
    m_pFade = m_pEmitter->AddModifierFadeWithLife(fLife);
    m_pColorRamp = m_pEmitter->AddModifierColorRamp(fLife, &m_oColorRamp);
    m_pSizeRamp = m_pEmitter->AddModifierSizeRamp(fLife, &m_oSizeRamp);
    m_pSizeWithLife = m_pEmitter->AddModifierSizeWithLife(fLife, m_fSizeMean + m_fSizeBias);
    m_pEmitPoint = &m_pEmitter->AddEmitPoint(qCVec3(0.0f, 0.0f, 0.0f), m_vSpeedMean, false);
    // The two node-space flags are set just here, whereas ApplyToEmitter overwrites the
    // orientation flag with the component's own setting.
    m_pEmitPoint->m_bSpeedInNodeSpace = true;
    m_pEmitPoint->m_bOrientAlongSpeed = true;
    m_pEmitPoint->m_bPosInNodeSpace = true;
    m_oParticleSetting.SynchronizeRuntimePool(m_pEmitter->m_oEffect);
    // Has to follow the creation of the nodes, the point and the effectors, since it uses them
    // all.
    ApplyToEmitter();
    pHolder->AttachObject(*m_pEmitter);
    if (m_bEmitsOnStart)
        m_pEmitPoint->m_bActive = true;
}

void qCGoCptParticle::OnGameUnregister()
{
    // The nodes and the emitter go first, while the component is still registered.
    _Destroy();
    qCGoComponent::OnGameUnregister();
}

void qCGoCptParticle::_Destroy()
{
    // The emitter leaves the holder and is deleted while both nodes still exist, because it refers
    // to the emitter node.
    if (m_pEmitter)
    {
        if (m_pHolderNode)
            m_pHolderNode->DetachObject(*m_pEmitter);
        delete m_pEmitter;                  // its point and effectors with it
    }
    // The cleared pointers are what the guards elsewhere test, so calls after unregistering do
    // nothing and a new registration can build again.
    m_pEmitter = nullptr;
    m_pEmitPoint = nullptr;
    m_pSizeWithLife = nullptr;
    m_pFade = nullptr;
    m_pColorRamp = nullptr;
    m_pSizeRamp = nullptr;
    // Goes through the addresses of the members so that each is nulled after its delete.
    // DetachFromParent serves whichever parent Reparent gave the emitter node.
    for (qI3dGraphNode** pp : {&m_pHolderNode, &m_pEmitterNode})
    {
        if (!*pp)
            continue;
        (*pp)->DetachFromParent();
        delete *pp;
        *pp = nullptr;
    }
}

void qCGoCptParticle::GameStart()
{
    qCGoComponent::GameStart();
    // The flag stops a second GameStart from registering the step twice; without a scene it stays
    // false, so a later start can still register.
    if (qCGameScene* const pScene = GetScene(); pScene && !m_bInStep)
    {
        qGoCptParticleLocal::tStep::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), c_iStepPriority,
                                                         c_uStepId, false);
        m_bInStep = true;
    }
}

void qCGoCptParticle::GameStop()
{
    // Priority and id have to be those given at registration. The flag is cleared even when the
    // scene is gone.
    if (m_bInStep)
        if (qCGameScene* const pScene = GetScene())
            qGoCptParticleLocal::tStep::UnregisterFromScheduler(pScene->GrabScheduler(), *this, c_iStepPriority,
                                                                c_uStepId, false);
    m_bInStep = false;
    qCGoComponent::GameStop();
}

void qCGoCptParticle::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGoComponent::DebugDraw(a_roRenderer, a_roInfo);
}

// ------------------------------------------------------------------- setters

void qCGoCptParticle::SetEmitsOnStart(bool a_v) { _Set(m_bEmitsOnStart, a_v); }
void qCGoCptParticle::SetSmallerWithLife(bool a_v) { _Set(m_bSmallerWithLife, a_v); }
void qCGoCptParticle::SetOrientWithSpeed(bool a_v) { _Set(m_bOrientWithSpeed, a_v); }
void qCGoCptParticle::SetParticleBatch(unsigned int a_v) { _Set(m_uParticleBatch, a_v); }
void qCGoCptParticle::SetRotSpeedMean(float a_v) { _Set(m_fRotSpeedMean, a_v); }
void qCGoCptParticle::SetRotSpeedBias(float a_v) { _Set(m_fRotSpeedBias, a_v); }
void qCGoCptParticle::SetPosMean(qCVec3 const& a_v) { _Set(m_vPosMean, a_v); }
void qCGoCptParticle::SetPosBias(qCVec3 const& a_v) { _Set(m_vPosBias, a_v); }
void qCGoCptParticle::SetSpeedMean(qCVec3 const& a_v) { _Set(m_vSpeedMean, a_v); }
void qCGoCptParticle::SetSpeedBias(qCVec3 const& a_v) { _Set(m_vSpeedBias, a_v); }
void qCGoCptParticle::SetAccelMean(qCVec3 const& a_v) { _Set(m_vAccelMean, a_v); }
void qCGoCptParticle::SetAccelBias(qCVec3 const& a_v) { _Set(m_vAccelBias, a_v); }
void qCGoCptParticle::SetColor(qCColor const& a_v) { _Set(m_cColor, a_v); }
void qCGoCptParticle::SetMaterialAlphaMode(qCMaterial::AlphaMode::Type a_v) { _Set(m_eMaterialAlphaMode, a_v); }
void qCGoCptParticle::SetColorAlphaMode(qSParticleColorAlphaMode::EType a_v) { _Set(m_eColorAlphaMode, a_v); }

void qCGoCptParticle::SetAspectRatio(float a_f)
{
    // Applied even for an equal value, unlike the clamped setters, which ask _Changed first.
    m_fAspectRatio = a_f;
    ApplyToEmitter();
}

void qCGoCptParticle::SetParticlePerSecond(float a_f)
{
    // The comparison also sends NaN to zero, as it does a negative rate: -3 is stored as 0.
    if (_Changed(m_fParticlePerSecond, a_f >= 0.0f ? a_f : 0.0f))
        ApplyToEmitter();
}

void qCGoCptParticle::SetTotalDuration(float a_f)
{
    if (_Changed(m_fTotalDuration, a_f >= 0.0f ? a_f : 0.0f))
        ApplyToEmitter();
}

// The mean stays at or above the bias so that the shortest life, mean minus bias, is not negative.
// With a bias of 2 that exceeds the least life, asking for 1 stores 2, and lives span 0 to 4.
void qCGoCptParticle::SetLifeMean(float a_f)
{
    // Written so that not a number takes the lower bound: a NaN life never ends.
    float fMin = m_fLifeBias > c_fParticleLifeMin ? m_fLifeBias : c_fParticleLifeMin;
    if (_Changed(m_fLifeMean, a_f >= fMin ? a_f : fMin))
        ApplyToEmitter();
}

void qCGoCptParticle::SetLifeBias(float a_f)
{
    // Limited to the range from zero to the mean, so the order of calls matters. From a mean of 1,
    // setting bias 3 and then mean 5 leaves a bias of 1; setting the mean first keeps the 3.
    float const f = !(a_f > 0.0f) ? 0.0f : (a_f > m_fLifeMean ? m_fLifeMean : a_f);
    if (_Changed(m_fLifeBias, f))
        ApplyToEmitter();
}

void qCGoCptParticle::SetSizeMean(float a_f)
{
    // Same pairing as for the life but with no least value: with a zero bias, a size of zero is
    // accepted.
    if (_Changed(m_fSizeMean, a_f >= m_fSizeBias ? a_f : m_fSizeBias))
        ApplyToEmitter();
}

void qCGoCptParticle::SetSizeBias(float a_f)
{
    float const f = !(a_f > 0.0f) ? 0.0f : (a_f > m_fSizeMean ? m_fSizeMean : a_f);
    if (_Changed(m_fSizeBias, f))
        ApplyToEmitter();
}

void qCGoCptParticle::UISetTextureRef(qCResourceRef const& a_roRef)
{
    // No test for an equal reference, so setting the same texture applies everything again.
    m_rrTexture = a_roRef;
    ApplyToEmitter();
}

// --------------------------------------------------------------------- apply

void qCGoCptParticle::ApplyToEmitter()
{
    // Only these two are tested; the holder and the effectors are created and cleared together
    // with them and are used below unchecked. Before registration the settings simply wait in
    // their fields.
    if (!m_pEmitter || !m_pEmitPoint)
        return;
    // Speeds and accelerations are turned by the holder's rotation; m_qRotation goes to the
    // emitter node instead and is not mixed in here.
    qCQuaternion const& qHolder = qGoCptParticleLocal::Basic(m_pHolderNode)->m_qRotation;
    qSParticlesEmitterEmitPoint& rPoint = *m_pEmitPoint;
    rPoint.m_bActive = m_bEmitsOnStart;
    // The position mean is part of the emitter node's placement, so adding it here would count it
    // twice.
    rPoint.m_vPosition = qCVec3(0.0f, 0.0f, 0.0f);
    rPoint.m_vPositionSpread = m_vPosBias;
    rPoint.m_fRotSpeedMean = m_fRotSpeedMean;
    // A negative or NaN bias counts as zero here, since SetRotSpeedBias passes its value on
    // unclamped.
    rPoint.m_fRotSpeedBias = m_fRotSpeedBias > 0.0f ? m_fRotSpeedBias : 0.0f;
    rPoint.m_bOrientAlongSpeed = m_bOrientWithSpeed;
    rPoint.m_fHeightRatio = m_fAspectRatio;
    rPoint.m_vSpeed = qHolder.TransformVector(m_vSpeedMean);
    rPoint.m_vSpeedSpread = qHolder.TransformVector(m_vSpeedBias);
    // The acceleration only feeds vectors the emission does not read.
    rPoint.m_vSpare = qHolder.TransformVector(m_vAccelMean);
    rPoint.m_vSecondSpread = qHolder.TransformVector(m_vAccelBias);

    if (m_rrTexture.IsEmpty())
        m_pEmitter->CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
    else
    {
        // Loaded before the resource pointer is read on the next line.
        m_rrTexture.Load();
        m_pEmitter->CreateOrSetDefaultMaterial(m_rrTexture.m_ptrResource);
    }

    // The largest size a particle can start with: mean 0.5 and bias 0.2 give sizes from 0.3 to
    // 0.7, and the 0.7 is also the maximum size and the size given to the effectors.
    float const fSize = m_fSizeMean + m_fSizeBias;
    m_pEmitter->m_oSize = qCFloatInterval(m_fSizeMean - m_fSizeBias, fSize);
    m_pEmitter->SetMaxParticleSize(fSize);
    // Read data passes no setter: a life that is not a finite number would
    // make particles that never die, so it counts as the least life.
    float const fLifeMean = std::isfinite(m_fLifeMean) ? m_fLifeMean : c_fParticleLifeMin;
    float const fLifeBias = std::isfinite(m_fLifeBias) ? m_fLifeBias : 0.0f;
    m_pEmitter->m_oLife = qCFloatInterval(fLifeMean - fLifeBias, fLifeMean + fLifeBias);
    m_pEmitter->m_cColor = m_cColor;
    // Both ends are equal, so the rate does not vary at random as size and life do.
    m_pEmitter->m_oParticlesPerSecond = qCFloatInterval(m_fParticlePerSecond, m_fParticlePerSecond);

    // Covers the case where the texture branch left no material; the alpha mode below needs one.
    if (!m_pEmitter->m_pMaterial.Get())
        m_pEmitter->CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
    if (qCMaterial* const pMaterial = m_pEmitter->m_pMaterial.Get())
    {
        pMaterial->Lock();
        pMaterial->SetAlphaMode(m_eMaterialAlphaMode);
        pMaterial->Unlock();
    }

    // Based on the longest life, so that it scales to 1: mean 3 and bias 1 give 0.25, and 4
    // seconds times 0.25 is 1.
    float const fInvLife = 1.0f / _SafeLife();
    m_pFade->m_bActive = m_eColorAlphaMode == qSParticleColorAlphaMode::FadeWithLife;
    m_pColorRamp->m_fInvLife = fInvLife;
    // The colour ramp is not switched off by the mode, which only decides whether its alpha
    // counts. Fade and ramp alpha therefore exclude each other.
    m_pColorRamp->m_bApplyAlpha = m_eColorAlphaMode == qSParticleColorAlphaMode::ColorRamp;
    m_pSizeRamp->m_fInvLife = fInvLife;
    m_pSizeRamp->m_fAspectRatio = m_fAspectRatio;
    m_pSizeRamp->m_fSize = fSize;
    m_pSizeWithLife->m_bActive = m_bSmallerWithLife;
    m_pSizeWithLife->m_fAspectRatio = m_fAspectRatio;
    // While inactive, this effector keeps its old life and size; the apply that switches it on
    // refreshes both.
    if (m_bSmallerWithLife)
    {
        m_pSizeWithLife->m_fInvLife = fInvLife;
        m_pSizeWithLife->m_fSize = fSize;
    }
}

float qCGoCptParticle::_SafeLife() const
{
    // The test is written so that a NaN sum takes the least life, which keeps the inverse in
    // ApplyToEmitter finite.
    float const f = m_fLifeMean + m_fLifeBias;
    return f > c_fParticleLifeMin ? f : c_fParticleLifeMin;
}

// ------------------------------------------------------------------- control

bool qCGoCptParticle::IsEmitting() const { return m_pEmitPoint && m_pEmitPoint->m_bActive; }

void qCGoCptParticle::Play()
{
    // Each Play starts the countdown from the full duration again, so calling it during an
    // emission prolongs it. With a duration of zero nothing counts down, and the emission lasts
    // until it is stopped.
    m_fRemainingTime = m_fTotalDuration;
    if (m_pEmitPoint)
        m_pEmitPoint->m_bActive = true;
}

void qCGoCptParticle::Stop()
{
    // Only ends the emission; particles already out are left alone, while StopImmediate clears
    // them too.
    if (m_pEmitPoint)
        m_pEmitPoint->m_bActive = false;
}

void qCGoCptParticle::StopImmediate()
{
    // The point exists only together with its emitter, so this test covers both pointers.
    if (!m_pEmitPoint)
        return;
    m_pEmitPoint->m_bActive = false;
    m_pEmitter->ClearParticles();
}

void qCGoCptParticle::EmitInstantAt(qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation,
                                    qSTime const& a_roTime) const
{
    if (!m_pEmitter || !m_pEmitPoint)
        return;
    // The point is made active for this one emission and then put back, so a burst neither starts
    // nor ends a continuous emission.
    bool const bWasActive = m_pEmitPoint->m_bActive;
    m_pEmitPoint->m_bActive = true;
    qGoCptParticleLocal::SetLocal(*qGoCptParticleLocal::Basic(m_pEmitterNode), a_vPosition, a_qRotation);
    // The emission follows at once, so the world transform of the new place cannot wait for the
    // next update of the graph. The node stays there until SetTranslation or SetRotation places it
    // again.
    m_pEmitterNode->ForceUpdateWorldTransformRec();
    m_pEmitter->StartEmit(a_roTime);
    m_pEmitter->Emit(a_roTime);
    m_pEmitPoint->m_bActive = bWasActive;
}

void qCGoCptParticle::EmitInstantAt(qCVec3 const& a_vPosition, qSTime const& a_roTime) const
{
    // Uses no rotation at all, not the component's own.
    EmitInstantAt(a_vPosition, qCQuaternion::Identity, a_roTime);
}

void qCGoCptParticle::_PlaceEmitterNode()
{
    // The mean is turned with the component before it is added. At (10,0,0) with mean (1,0,0), a
    // half turn about z puts the node at (9,0,0), so a change of rotation has to place the node
    // again too.
    if (m_pEmitterNode)
        qGoCptParticleLocal::SetLocal(*qGoCptParticleLocal::Basic(m_pEmitterNode),
                                      m_vTranslation + m_qRotation.TransformVector(m_vPosMean), m_qRotation);
}

void qCGoCptParticle::SetTranslation(qCVec3 const& a_v)
{
    m_vTranslation = a_v;
    _PlaceEmitterNode();
}

void qCGoCptParticle::SetRotation(qCQuaternion const& a_q)
{
    m_qRotation = a_q;
    _PlaceEmitterNode();
}

void qCGoCptParticle::Reparent(qI3dGraphNode* a_pParent)
{
    if (!m_pEmitterNode)
        return;
    // A null parent leaves the node outside the graph. The component still owns it and deletes it
    // in _Destroy. The local placement is not recomputed, so it counts relative to the new parent.
    m_pEmitterNode->DetachFromParent();
    if (a_pParent)
        a_pParent->AttachChild(*m_pEmitterNode);
}

void qCGoCptParticle::SetVisible(bool a_bVisible)
{
    // Acts on the holder, which carries the emitter object; the emission state and the countdown
    // are not touched.
    if (m_pHolderNode)
        m_pHolderNode->SetVisible(a_bVisible);
}

void qCGoCptParticle::GetWorldBox(qCBox3& a_roBox) const
{
    // The size runs from centre to edge, so this is the distance to a corner of a square particle:
    // 0.5 gives about 0.707, which covers the particle at any angle.
    float const d = 2.0f * 0.70710677f * m_fSizeMean;
    // Half of the position bias on each side: a bias of (2,0,0) with size 0.5 gives half extents
    // of about 1.707, 0.707 and 0.707, then turned and moved with the component.
    qCVec3 const vHalf = m_vPosBias * 0.5f + qCVec3(d, d, d);
    a_roBox.Transform(qGoCptParticleLocal::Matrix(m_qRotation, m_vTranslation), -vHalf, vHalf);
}

void qCGoCptParticle::ForceGameUpdate(qSTime const& a_roTime)
{
    // Only a Play with a duration counts down; a component that emits on start has no time limit.
    // With duration 1 and steps of 0.4 the rest goes 0.6, 0.2, -0.2, and the third step switches
    // the point off.
    if (!m_bEmitsOnStart && m_fTotalDuration > 0.0f && m_fRemainingTime > 0.0f)
    {
        m_fRemainingTime -= a_roTime.m_fDelta;
        if (m_fRemainingTime <= 0.0f && m_pEmitPoint)
            m_pEmitPoint->m_bActive = false;
    }
    // An active point emits only while the emitter runs: keep it in its step
    // (a no-op when it is there), or a Play on an idle emitter shows nothing.
    if (m_pEmitter && m_pEmitPoint && m_pEmitPoint->m_bActive)
        m_pEmitter->RegisterUpdate();
}
