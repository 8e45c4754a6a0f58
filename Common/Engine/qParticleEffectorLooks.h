// The effector kinds that decide how particles look: constant colour, colour
// and alpha over life, fading with life, the parent's colour, constant size,
// size over life, the sprite-sheet cell over life, and the three legacy kinds
// the legacy emitter object builds without settings. Also the traverser that
// recolours running constant-colour kinds, and the component's alpha modes.
// They overwrite the same values: the last writer in the list wins.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Math/qRamp.h"

// --------------------------------------------------------------- colour constant
class qC3dParticleEffectorColorConstantSettings : public qI3dParticleEffectorSetting
{
    // The macro supplies c_uClassId, which GetClassId returns. The traverser compares such ids to
    // recognise a kind before it casts.
    qDECLARE_CLASS(qC3dParticleEffectorColorConstantSettings, qI3dParticleEffectorSetting, 136144772)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorColorConstantSettings() = default;
    // Settings cannot be copy-constructed, while the runtime kinds can: code that needs a second
    // settings object has to build one and fill it.
    qC3dParticleEffectorColorConstantSettings(qC3dParticleEffectorColorConstantSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;

    // Opaque red until edited or loaded, so a runtime bound to untouched settings paints its
    // particles red.
    qCColor m_oColor = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
};

// The running half of the pair. It keeps its own colour, so painting does not depend on the
// settings after the binding, and a traverser can recolour one effect without changing what is
// stored.
class qC3dParticleEffectorColorConstant : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorColorConstant, qI3dParticleEffector, 136144771)

public:
    // Empty because the label, version and attributes are registered on the settings class; the
    // runtime kinds below do the same.
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorColorConstant() = default;
    // A copy takes m_cColor with it, including a colour a traverser has set.
    qC3dParticleEffectorColorConstant(qC3dParticleEffectorColorConstant const&) = default;
    void OnSettingsChanged() override;      // the settings' colour replaces a traverser's
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;

    // White until OnSettingsChanged finds settings or a traverser writes it; UpdateTank paints
    // whatever stands here.
    qCColor m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);   // in use
};

// ------------------------------------------------------------------ colour ramp
class qC3dParticleEffectorColorRampSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorColorRampSettings, qI3dParticleEffectorSetting, 79641405)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorColorRampSettings();   // red at 0, transparent black at 1
    qC3dParticleEffectorColorRampSettings(qC3dParticleEffectorColorRampSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;   // the valid range back to 0..1 after
    qIMetaClass* GetRuntimeClass() const override;
    // Takes a position from 0 to 1, not a remaining life, and does not clamp it as UpdateTank does
    // through RampAge. The caller has to stay in the valid range.
    qCColor ColorAtLife(float a_fAge) const { return m_oColorOverTime.EvalAt(a_fAge); }

    // Keys lie at positions 0 to 1. The constructor sets that range and Serialize restores it,
    // because the update samples just this stretch.
    qCColorRamp m_oColorOverTime;
};

// Holds no state of its own: the ramp stays in the settings, so runtimes bound to the same
// settings follow the same keys.
class qC3dParticleEffectorColorRamp : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorColorRamp, qI3dParticleEffector, 79641358)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorColorRamp() = default;
    qC3dParticleEffectorColorRamp(qC3dParticleEffectorColorRamp const&) = default;
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// ------------------------------------------------------------------- alpha ramp
class qC3dParticleEffectorAlphaRampSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorAlphaRampSettings, qI3dParticleEffectorSetting, 156240222)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorAlphaRampSettings();   // 1 at 0 and at 1
    qC3dParticleEffectorAlphaRampSettings(qC3dParticleEffectorAlphaRampSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    // Evaluates the stored ramp at a position from 0 to 1 without clamping it; full life is
    // position 0 and the end of life is position 1.
    float GetAlphaAtLife(float a_fAge) const { return m_oAlphaOverTime.EvalAt(a_fAge); }

    qCFloatRamp m_oAlphaOverTime;
};

// Writes the alpha and nothing else, so it belongs after the kind that sets the colour if both are
// to be seen.
class qC3dParticleEffectorAlphaRamp : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorAlphaRamp, qI3dParticleEffector, 156240221)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorAlphaRamp() = default;
    qC3dParticleEffectorAlphaRamp(qC3dParticleEffectorAlphaRamp const&) = default;
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// -------------------------------------------------------------- sub-image index
class qC3dParticleEffectorSubImageIndexSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorSubImageIndexSettings, qI3dParticleEffectorSetting, 156241222)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorSubImageIndexSettings();   // 0 at 0, 7 at 1
    qC3dParticleEffectorSubImageIndexSettings(qC3dParticleEffectorSubImageIndexSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    // Returns the unrounded index, 3.5 at 0.5 with the default keys. The position is passed on
    // without a clamp.
    float GetIndexAtLife(float a_fAge) const { return m_oIndexOverTime.EvalAt(a_fAge); }

    // The valid range of 0 to 1 limits the positions of the keys, not their values, which is why a
    // value of 7 fits.
    qCFloatRamp m_oIndexOverTime;
};

// Changes the sub-image value alone, so it does not compete with the colour and size kinds for a
// place in the list.
class qC3dParticleEffectorSubImageIndex : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorSubImageIndex, qI3dParticleEffector, 156241221)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorSubImageIndex() = default;
    qC3dParticleEffectorSubImageIndex(qC3dParticleEffectorSubImageIndex const&) = default;
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// ----------------------------------------------------------------- size constant
class qC3dParticleEffectorSizeConstantSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorSizeConstantSettings, qI3dParticleEffectorSetting, 136144770)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorSizeConstantSettings() = default;
    qC3dParticleEffectorSizeConstantSettings(qC3dParticleEffectorSizeConstantSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    // The emitted sizes are replaced, so is the margin.
    float ModifyParticlesHalfSizeMargin(float) const override { return m_fSize; }

    // A half size, multiplied by the particle's own scale at each update: with scale 1 a value of
    // 1 makes a particle 2 across.
    float m_fSize = 1.0f;
};

// Sets both half sides to the same value, which drops an aspect ratio written by a size kind
// earlier in the list.
class qC3dParticleEffectorSizeConstant : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorSizeConstant, qI3dParticleEffector, 136144769)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorSizeConstant() = default;
    qC3dParticleEffectorSizeConstant(qC3dParticleEffectorSizeConstant const&) = default;
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// -------------------------------------------------------------------- size ramp
class qC3dParticleEffectorSizeRampSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorSizeRampSettings, qI3dParticleEffectorSetting, 79641475)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorSizeRampSettings();   // 1 at 0 and at 1
    qC3dParticleEffectorSizeRampSettings(qC3dParticleEffectorSizeRampSettings const&) = delete;
    bool Serialize(qISerializer& a_roSerializer) override;
    qIMetaClass* GetRuntimeClass() const override;
    // The bare ramp value: neither the particle's size scale nor the aspect ratio is in it, as the
    // update multiplies those in afterwards.
    float GetSizeAtLife(float a_fAge) const { return m_oSizeOverTime.EvalAt(a_fAge); }
    // |largest key|, times the aspect ratio when that is above 1; the given margin is replaced.
    float ModifyParticlesHalfSizeMargin(float a_fMargin) const override;

    // A factor on the particle's size scale, so the default ramp, flat at 1, makes the half width
    // equal to that scale.
    qCFloatRamp m_oSizeOverTime;
    // Part of the stored form from minor version 1 on; an older record leaves the value as it is.
    float m_fAspectRatio = 1.0f;            // half height over half width
};

// Derives both half sides afresh from the settings and the particle's scale at each update, so
// nothing accumulates and an earlier size kind in the list has no effect.
class qC3dParticleEffectorSizeRamp : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorSizeRamp, qI3dParticleEffector, 79641469)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorSizeRamp() = default;
    qC3dParticleEffectorSizeRamp(qC3dParticleEffectorSizeRamp const&) = default;
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// --------------------------------------------------------------- fade with life
class qC3dParticleEffectorFadeWithLifeSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorFadeWithLifeSettings, qI3dParticleEffectorSetting, 79482407)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorFadeWithLifeSettings() = default;
    qC3dParticleEffectorFadeWithLifeSettings(qC3dParticleEffectorFadeWithLifeSettings const&) = delete;
    qIMetaClass* GetRuntimeClass() const override;
};

// Needs no settings to work, since life and life time both come from the particle. Unlike the
// alpha ramp its course is fixed: a straight line down with the remaining life.
class qC3dParticleEffectorFadeWithLife : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorFadeWithLife, qI3dParticleEffector, 5808)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorFadeWithLife() = default;
    qC3dParticleEffectorFadeWithLife(qC3dParticleEffectorFadeWithLife const&) = default;
    // Alpha = remaining life over life: exactly 1 in the update of emission.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// ----------------------------------------------------------- apply parent colour
class qC3dParticleEffectorApplyParentColorSettings : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qC3dParticleEffectorApplyParentColorSettings, qI3dParticleEffectorSetting, 114445297)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorApplyParentColorSettings() = default;
    qC3dParticleEffectorApplyParentColorSettings(qC3dParticleEffectorApplyParentColorSettings const&) = delete;
    qIMetaClass* GetRuntimeClass() const override;
};

// Takes its input from the update's context, not from settings: the parent particle's colour at
// that moment. In an effect without a parent particle it does nothing.
class qC3dParticleEffectorApplyParentColor : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorApplyParentColor, qI3dParticleEffector, 114445293)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorApplyParentColor() = default;
    qC3dParticleEffectorApplyParentColor(qC3dParticleEffectorApplyParentColor const&) = default;
    // Multiplies at every update: without a kind that sets the colour before it, the tint accumulates.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;
};

// ------------------------------------------------------------------ legacy kinds
// Built without settings by the legacy emitter object, which owns the ramps.
class qC3dParticleEffectorColorRampOld : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorColorRampOld, qI3dParticleEffector, 34614276)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorColorRampOld() = default;
    qC3dParticleEffectorColorRampOld(qC3dParticleEffectorColorRampOld const&) = default;
    // Sampled at 1 - remaining life / life, so a ramp runs from death to birth.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;

    // Borrowed, not owned: the ramp has to outlive this object or be reset to null, which turns
    // the update into a no-op.
    qCColorRamp const* m_pRamp = nullptr;
    // One over the given life, in the unit of the particle's remaining life: 0.5 for a life of 2.
    // The update multiplies by it and leaves the particle's own life time out.
    float m_fInvLife = 1.0f;
    bool m_bApplyAlpha = false;             // else the alpha is left as it is
};

// The size counterpart of the colour ramp above, sampled at the same position. Key 0 applies at
// full given life and key 1 when the life is used up.
class qC3dParticleEffectorSizeRampOld : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleEffectorSizeRampOld, qI3dParticleEffector, 36436845)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleEffectorSizeRampOld() = default;
    qC3dParticleEffectorSizeRampOld(qC3dParticleEffectorSizeRampOld const&) = default;
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;

    // Borrowed under the same terms as the colour ramp; with null the half sizes are left alone.
    qCFloatRamp const* m_pRamp = nullptr;
    float m_fInvLife = 1.0f;
    float m_fAspectRatio = 1.0f;
    // Multiplies the ramp value together with the particle's scale, so a ramp from 0 to 1 reaches
    // this half width at scale 1.
    float m_fSize = 1.0f;
};

// Works without a ramp, and so without a null check: the half size is remaining life times a fixed
// factor.
class qC3dParticleModSizeWithLifeOld : public qI3dParticleEffector
{
    qDECLARE_CLASS(qC3dParticleModSizeWithLifeOld, qI3dParticleEffector, 5811)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dParticleModSizeWithLifeOld() = default;
    qC3dParticleModSizeWithLifeOld(qC3dParticleModSizeWithLifeOld const&) = default;
    // Shrinks linearly to 0 over the given life.
    void UpdateTank(qCParticleTank& a_roTank, qIPartEffectorCtx const& a_roCtx) override;

    float m_fInvLife = 1.0f;
    float m_fAspectRatio = 1.0f;
    // The half width at scale 1 when the remaining life equals the given life; a longer remaining
    // life makes the particle larger than this.
    float m_fSize = 1.0f;
};

// ------------------------------------------------------------------- traverser
// Recolours every running colour constant kind; answers true for every
// runtime so that a traversal never stops here. Settings are left alone.
class qC3dParticleEffectorConstantColorTraverser : public qIRsRuntimeTraverser
{
public:
    explicit qC3dParticleEffectorConstantColorTraverser(qCColor const& a_c) : m_cColor(a_c) {}
    bool Traverse(qIRsRuntime& a_roRuntime) override;

    // Copied into the matching runtimes during a traversal. Changing it afterwards does not reach
    // runtimes already visited until they are traversed again.
    qCColor m_cColor;
};

// The particle component's colour alpha handling.
struct qSParticleColorAlphaMode
{
    // The values double as indices into GetLabel's table, so they have to stay gapless from 0. The
    // unsigned type means that an upper bound is the only range check needed there.
    enum EType : unsigned int
    {
        Opaque = 0,
        FadeWithLife = 1,
        ColorRamp = 2,
    };
    static char const* GetLabel(unsigned int a_u);   // null past the table
};
