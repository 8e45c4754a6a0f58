// The colour, size and image effectors: registration, stored forms and
// updates, the legacy kinds, the constant-colour traverser and alpha labels.
#include "Common/Engine/qParticleEffectorLooks.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qParticleEffectorKit.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Registers the looks effectors with the class system and implements them in pairs: a settings
// object that holds and stores a value or ramp, and a runtime object that paints the living
// particles of a tank from it. GetRuntimeClass leads from settings to runtime, and UpdateTank
// reads back through m_pSettings with an unchecked cast that relies on this pairing. Colour
// constant works from its own copy of the colour, and the legacy kinds from fields their creator
// fills in. They write straight into the sprites' colour, half size and sub-image, so their order
// in the list decides the result.
qIMPLEMENT_CLASS(qC3dParticleEffectorColorConstantSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorColorConstant);
qIMPLEMENT_CLASS(qC3dParticleEffectorColorRampSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorColorRamp);
qIMPLEMENT_CLASS(qC3dParticleEffectorAlphaRampSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorAlphaRamp);
qIMPLEMENT_CLASS(qC3dParticleEffectorSubImageIndexSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorSubImageIndex);
qIMPLEMENT_CLASS(qC3dParticleEffectorSizeConstantSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorSizeConstant);
qIMPLEMENT_CLASS(qC3dParticleEffectorSizeRampSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorSizeRamp);
qIMPLEMENT_CLASS(qC3dParticleEffectorFadeWithLifeSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorFadeWithLife);
qIMPLEMENT_CLASS(qC3dParticleEffectorApplyParentColorSettings);
qIMPLEMENT_CLASS(qC3dParticleEffectorApplyParentColor);
qIMPLEMENT_CLASS(qC3dParticleEffectorColorRampOld);
qIMPLEMENT_CLASS(qC3dParticleEffectorSizeRampOld);
qIMPLEMENT_CLASS(qC3dParticleModSizeWithLifeOld);

using qParticleEffectorKit::AddAttribute;

namespace qParticleEffectorLooksImpl
{
// Ramps are only evaluated inside their valid range 0..1: a record from
// outside (a life above its life time, a NaN) samples the nearest end.
inline float RampAge(qCParticleTankSprite const& a_r)
{
    float const a = qParticleAgeRatio(a_r);
    // Both tests are written so that a NaN fails the first one and gives 0. An age of 1.5 gives 1
    // and an age of -0.25 gives 0.
    return a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
}

// The legacy kinds' position: 1 - min(1, life / given life), 1 when that ratio is not above 0.
inline float LegacyAge(qCParticleTankSprite const& a_r, float a_fInvLife)
{
    // The factor is the reciprocal of a life the creator chose, not the particle's own
    // m_fLifeTime. With a factor of 0.5 (a life of 2), a remaining life of 0.5 gives 0.25 and so
    // position 0.75.
    float const r = a_r.m_fLife * a_fInvLife;
    // Full life lands on position 0 and a spent life on 1. The cap holds a life above the given
    // one at the start: 3 * 0.5 = 1.5 becomes 1, position 0. A NaN ratio takes the last branch and
    // gives 1.
    return r > 0.0f ? 1.0f - std::min(1.0f, r) : 1.0f;
}

// The ramp, then its valid range back to 0..1 whatever was read or written.
template <class TRamp>
bool SerializeRamp(qISerializer& a_s, TRamp& a_roRamp)
{
    // The result is kept rather than returned at once, so that the range is restored after a
    // failed read as well and the caller still learns of the failure.
    bool const b = a_roRamp.Serialize(a_s, "");
    a_roRamp.SetValidRange(0.0f, 1.0f);
    return b;
}
} // namespace qParticleEffectorLooksImpl

// --------------------------------------------------------------- colour constant

void qC3dParticleEffectorColorConstantSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Color constant"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddAttribute(a_roMetaClass, "m_oColor", &qC3dParticleEffectorColorConstantSettings::m_oColor);
}

qIMetaClass* qC3dParticleEffectorColorConstantSettings::GetRuntimeClass() const
{
    // Names the runtime kind that belongs to these settings. The static_cast in that kind's
    // OnSettingsChanged holds only while this pairing does.
    return qCTRegisterClass<qC3dParticleEffectorColorConstant>::MetaClass();
}

bool qC3dParticleEffectorColorConstantSettings::Serialize(qISerializer& s)
{
    // The base part comes first in the stored form. If it fails, the colour is not touched and
    // keeps its present value.
    return qI3dParticleEffectorSetting::Serialize(s) && qSTSerialize<qCColor>::Serialize(s, m_oColor, "");
}

// Copies the colour instead of reading it at every update, which lets the traverser replace it in
// a running effect. A later edit of m_oColor therefore shows only after the next call of this
// method.
void qC3dParticleEffectorColorConstant::OnSettingsChanged()
{
    qI3dParticleEffector::OnSettingsChanged();
    // Without settings the colour in use stays: white from the start, or whatever a traverser put
    // there.
    if (qC3dParticleEffectorColorConstantSettings const* const p =
            static_cast<qC3dParticleEffectorColorConstantSettings const*>(m_pSettings))
        m_cColor = p->m_oColor;
}

void qC3dParticleEffectorColorConstant::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    // A local copy makes the lambda capture the colour itself; naming the member inside it would
    // capture this instead.
    qCColor const c = m_cColor;
    // The whole colour is replaced, alpha included, so an alpha written by a kind earlier in the
    // list is lost.
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) { r.m_cColor = c; });
}

// ------------------------------------------------------------------ colour ramp

qC3dParticleEffectorColorRampSettings::qC3dParticleEffectorColorRampSettings()
{
    m_oColorOverTime.SetValidRange(0.0f, 1.0f);
    m_oColorOverTime.SetOrInsertAt(0.0f, qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    // Colour and alpha fall together: halfway through life the ramp gives (0.5, 0, 0, 0.5).
    m_oColorOverTime.SetOrInsertAt(1.0f, qCColor(0.0f, 0.0f, 0.0f, 0.0f));
}

void qC3dParticleEffectorColorRampSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Color ramp"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-mod-colorramp.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddAttribute(a_roMetaClass, "m_oColorOverTime", &qC3dParticleEffectorColorRampSettings::m_oColorOverTime,
                 "Color over time");
}

qIMetaClass* qC3dParticleEffectorColorRampSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorColorRamp>::MetaClass();
}

bool qC3dParticleEffectorColorRampSettings::Serialize(qISerializer& s)
{
    // When the base part fails, SerializeRamp is skipped. That leaves the valid range intact,
    // because the ramp has not been touched either.
    return qI3dParticleEffectorSetting::Serialize(s) && qParticleEffectorLooksImpl::SerializeRamp(s, m_oColorOverTime);
}

void qC3dParticleEffectorColorRamp::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    // The ramp is read from the settings at each update, so changed keys show at the next one
    // without a new binding, unlike the constant colour.
    qC3dParticleEffectorColorRampSettings const* const p =
        static_cast<qC3dParticleEffectorColorRampSettings const*>(m_pSettings);
    // Without settings there is no ramp to sample, and the particles keep their colours.
    if (!p)
        return;
    // RampAge turns a particle into a position from 0 to 1, the ramp is evaluated there, and the
    // lambda stores the value. Colour and alpha are both replaced.
    qParticleEffectorKit::ForEachRampValue(a_roTank, p->m_oColorOverTime, qParticleEffectorLooksImpl::RampAge,
                                           [](qCParticleTankSprite& r, qCColor const& c) { r.m_cColor = c; });
}

// ------------------------------------------------------------------- alpha ramp

qC3dParticleEffectorAlphaRampSettings::qC3dParticleEffectorAlphaRampSettings()
{
    m_oAlphaOverTime.SetValidRange(0.0f, 1.0f);
    m_oAlphaOverTime.SetOrInsertAt(0.0f, 1.0f);
    // The default ramp is flat at 1, not neutral: merely adding this kind overwrites an alpha set
    // earlier in the list with 1.
    m_oAlphaOverTime.SetOrInsertAt(1.0f, 1.0f);
}

void qC3dParticleEffectorAlphaRampSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Alpha ramp"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddAttribute(a_roMetaClass, "m_oAlphaOverTime", &qC3dParticleEffectorAlphaRampSettings::m_oAlphaOverTime,
                 "Alpha over time");
}

qIMetaClass* qC3dParticleEffectorAlphaRampSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorAlphaRamp>::MetaClass();
}

bool qC3dParticleEffectorAlphaRampSettings::Serialize(qISerializer& s)
{
    return qI3dParticleEffectorSetting::Serialize(s) && qParticleEffectorLooksImpl::SerializeRamp(s, m_oAlphaOverTime);
}

void qC3dParticleEffectorAlphaRamp::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    qC3dParticleEffectorAlphaRampSettings const* const p =
        static_cast<qC3dParticleEffectorAlphaRampSettings const*>(m_pSettings);
    if (!p)
        return;
    // Writes the alpha and leaves red, green and blue, so it combines with a colour kind placed
    // before it. A colour kind placed after it overwrites the alpha again.
    qParticleEffectorKit::ForEachRampValue(a_roTank, p->m_oAlphaOverTime, qParticleEffectorLooksImpl::RampAge,
                                           [](qCParticleTankSprite& r, float f) { r.m_cColor.m_fA = f; });
}

// -------------------------------------------------------------- sub-image index

qC3dParticleEffectorSubImageIndexSettings::qC3dParticleEffectorSubImageIndexSettings()
{
    m_oIndexOverTime.SetValidRange(0.0f, 1.0f);
    m_oIndexOverTime.SetOrInsertAt(0.0f, 0.0f);
    // The index climbs evenly from 0 to 7 over the life, so a quarter of the way through it is
    // 1.75.
    m_oIndexOverTime.SetOrInsertAt(1.0f, 7.0f);
}

void qC3dParticleEffectorSubImageIndexSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("SubImage index"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddAttribute(a_roMetaClass, "m_oIndexOverTime", &qC3dParticleEffectorSubImageIndexSettings::m_oIndexOverTime,
                 "Index over time");
}

qIMetaClass* qC3dParticleEffectorSubImageIndexSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorSubImageIndex>::MetaClass();
}

bool qC3dParticleEffectorSubImageIndexSettings::Serialize(qISerializer& s)
{
    return qI3dParticleEffectorSetting::Serialize(s) && qParticleEffectorLooksImpl::SerializeRamp(s, m_oIndexOverTime);
}

void qC3dParticleEffectorSubImageIndex::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    qC3dParticleEffectorSubImageIndexSettings const* const p =
        static_cast<qC3dParticleEffectorSubImageIndexSettings const*>(m_pSettings);
    if (!p)
        return;
    // The index is stored as the ramp gives it, without rounding: the default ramp yields 3.5 at
    // half life.
    qParticleEffectorKit::ForEachRampValue(a_roTank, p->m_oIndexOverTime, qParticleEffectorLooksImpl::RampAge,
                                           [](qCParticleTankSprite& r, float f) { r.m_fSubImage = f; });
}

// ----------------------------------------------------------------- size constant

void qC3dParticleEffectorSizeConstantSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Size constant"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-mod-sizeramp.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    AddAttribute(a_roMetaClass, "m_fSize", &qC3dParticleEffectorSizeConstantSettings::m_fSize);
}

qIMetaClass* qC3dParticleEffectorSizeConstantSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorSizeConstant>::MetaClass();
}

bool qC3dParticleEffectorSizeConstantSettings::Serialize(qISerializer& s)
{
    // Same order as the other kinds with fields: the base part, then the own field, which keeps
    // its value if the base part fails.
    return qI3dParticleEffectorSetting::Serialize(s) && s.Serialize(m_fSize, "");
}

void qC3dParticleEffectorSizeConstant::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    qC3dParticleEffectorSizeConstantSettings const* const p =
        static_cast<qC3dParticleEffectorSizeConstantSettings const*>(m_pSettings);
    if (!p)
        return;
    float const fSize = p->m_fSize;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        // Starts from the particle's own scale and not from its present half size, so repeated
        // updates give the same result. A scale of 0.5 and a size of 3 give 1.5 for both sides.
        float const s = r.m_fSizeScale * fSize;
        r.m_v2HalfSize = qCVec2(s, s);
    });
}

// -------------------------------------------------------------------- size ramp

qC3dParticleEffectorSizeRampSettings::qC3dParticleEffectorSizeRampSettings()
{
    m_oSizeOverTime.SetValidRange(0.0f, 1.0f);
    m_oSizeOverTime.SetOrInsertAt(0.0f, 1.0f);
    m_oSizeOverTime.SetOrInsertAt(1.0f, 1.0f);
}

void qC3dParticleEffectorSizeRampSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC3dParticleEffectorSizeRampSettings;
    a_roMetaClass.SetLabel("Size ramp"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-mod-sizeramp.png"_qs);
    // Minor version 1 marks records that carry the aspect ratio after the ramp. This number, the
    // 1u used for saving in Serialize and the check before the aspect ratio have to change
    // together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    AddAttribute(a_roMetaClass, "m_oSizeOverTime", &C::m_oSizeOverTime, "Size over time");
    AddAttribute(a_roMetaClass, "m_fAspectRatio", &C::m_fAspectRatio, "Aspect Ratio");
}

qIMetaClass* qC3dParticleEffectorSizeRampSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorSizeRamp>::MetaClass();
}

bool qC3dParticleEffectorSizeRampSettings::Serialize(qISerializer& s)
{
    // When saving, the current layout is written. When loading, the minor version stored with the
    // record decides which fields follow.
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!(qI3dParticleEffectorSetting::Serialize(s) && qParticleEffectorLooksImpl::SerializeRamp(s, m_oSizeOverTime)))
        return false;
    // A record of minor version 0 ends after the ramp. Reading on would take bytes that belong to
    // something else, so the load succeeds here and the aspect ratio keeps its value, 1 in a new
    // object.
    return uMinor < 1 || s.Serialize(m_fAspectRatio, "");
}

float qC3dParticleEffectorSizeRampSettings::ModifyParticlesHalfSizeMargin(float) const
{
    float const m = std::fabs(m_oSizeOverTime.GetValueMax());
    // The half width is s and the half height is aspect * s, so the height is the larger side only
    // above 1. A largest key of 3 gives 6 with aspect 2, but stays 3 with aspect 0.5.
    return m_fAspectRatio > 1.0f ? m * m_fAspectRatio : m;
}

void qC3dParticleEffectorSizeRamp::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    qC3dParticleEffectorSizeRampSettings const* const p =
        static_cast<qC3dParticleEffectorSizeRampSettings const*>(m_pSettings);
    if (!p)
        return;
    float const fAspect = p->m_fAspectRatio;
    qParticleEffectorKit::ForEachRampValue(a_roTank, p->m_oSizeOverTime, qParticleEffectorLooksImpl::RampAge,
                                           [fAspect](qCParticleTankSprite& r, float f) {
                                               // With a ramp value of 2, a size scale of 2 and an
                                               // aspect of 0.5, s is 4 and the half size becomes
                                               // (4, 2). The previous half size plays no part.
                                               float const s = f * r.m_fSizeScale;
                                               r.m_v2HalfSize = qCVec2(s, fAspect * s);
                                           });
}

// --------------------------------------------------------------- fade with life

void qC3dParticleEffectorFadeWithLifeSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Fade with life"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-mod-fadelife.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

// These settings have no field of their own, hence no Serialize override: the base class's stored
// form is enough.
qIMetaClass* qC3dParticleEffectorFadeWithLifeSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorFadeWithLife>::MetaClass();
}

void qC3dParticleEffectorFadeWithLife::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    // The quotient is stored unclamped and needs a life time other than 0. A life of 0.25 out of 1
    // gives alpha 0.25. No settings are read, so there is no null check as in the ramp kinds.
    qTForEachLivingParticle(a_roTank, [](qCParticleTankSprite& r) { r.m_cColor.m_fA = r.m_fLife / r.m_fLifeTime; });
}

// ----------------------------------------------------------- apply parent colour

void qC3dParticleEffectorApplyParentColorSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Apply parent color"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qIMetaClass* qC3dParticleEffectorApplyParentColorSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEffectorApplyParentColor>::MetaClass();
}

void qC3dParticleEffectorApplyParentColor::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx)
{
    // Without a parent particle in the context there is no tint to apply, and the colours stay as
    // they are.
    if (!a_roCtx.m_pParentParticle)
        return;
    qCColor const c = a_roCtx.m_pParentParticle->m_cColor;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        // Reads and writes the same channels, so the result depends on what stood there before.
        // (1, 0.5, 1, 1) under a parent of (0.5, 1, 0, 0.5) becomes (0.5, 0.5, 0, 0.5), and alpha
        // 0.25 after a second update.
        r.m_cColor.m_fR *= c.m_fR;
        r.m_cColor.m_fG *= c.m_fG;
        r.m_cColor.m_fB *= c.m_fB;
        r.m_cColor.m_fA *= c.m_fA;
    });
}

// ------------------------------------------------------------------ legacy kinds

void qC3dParticleEffectorColorRampOld::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    // The ramp belongs to the creator and may be unset; the particles then keep their colours.
    if (!m_pRamp)
        return;
    qCColorRamp const* const pRamp = m_pRamp;
    float const fInv = m_fInvLife;
    bool const bAlpha = m_bApplyAlpha;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        qCColor const c = pRamp->EvalAt(qParticleEffectorLooksImpl::LegacyAge(r, fInv));
        // With the flag the ramp's alpha replaces the particle's; without it an alpha of 0.3 is
        // still 0.3 afterwards.
        if (bAlpha)
            r.m_cColor = c;
        else
        {
            r.m_cColor.m_fR = c.m_fR;
            r.m_cColor.m_fG = c.m_fG;
            r.m_cColor.m_fB = c.m_fB;
        }
    });
}

void qC3dParticleEffectorSizeRampOld::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    if (!m_pRamp)
        return;
    qCFloatRamp const* const pRamp = m_pRamp;
    float const fInv = m_fInvLife, fSize = m_fSize, fAspect = m_fAspectRatio;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        // Position comes from the given life, then three factors multiply. A ramp from 0 to 4 at
        // position 0.5 gives 2; with size 2 and scale 1 the half width is 4, and aspect 3 makes
        // the half height 12.
        float const s = pRamp->EvalAt(qParticleEffectorLooksImpl::LegacyAge(r, fInv)) * fSize * r.m_fSizeScale;
        r.m_v2HalfSize = qCVec2(s, fAspect * s);
    });
}

void qC3dParticleModSizeWithLifeOld::UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const&)
{
    float const f = m_fInvLife * m_fSize, fAspect = m_fAspectRatio;
    qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
        // Proportional to the remaining life without the cap that LegacyAge applies. With a given
        // life of 2 and size 2, a life of 1 gives 1 and a life of 3 gives 3, more than m_fSize.
        float const s = r.m_fLife * f * r.m_fSizeScale;
        r.m_v2HalfSize = qCVec2(s, s * fAspect);
    });
}

// -------------------------------------------------------------------- traverser

bool qC3dParticleEffectorConstantColorTraverser::Traverse(qIRsRuntime& a_roRuntime)
{
    // Comparing the class id first is what makes the cast below valid. The new colour lasts until
    // OnSettingsChanged copies the settings' colour over it.
    if (a_roRuntime.GetClassId() == qC3dParticleEffectorColorConstant::c_uClassId)
        static_cast<qC3dParticleEffectorColorConstant&>(a_roRuntime).m_cColor = m_cColor;
    return true;
}

char const* qSParticleColorAlphaMode::GetLabel(unsigned int a_u)
{
    static char const* const s_aszLabels[] = {"Opaque", "Fade with life", "Color ramp"};
    // The bound is the length of the table, whose order follows the values of EType. A new mode
    // needs a label at its index and a higher bound here.
    return a_u < 3 ? s_aszLabels[a_u] : nullptr;
}
