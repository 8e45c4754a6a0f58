// Blendable settings of a view's post effects and lighting, and the stack on
// which their sources push them. When the stack changes, the pipeline rebuilds
// one current object per settings class (defaults, then every pushed user's
// blend in push order) and hands each to its blocs. Main thread only; the
// stack never rebuilds during the blocs' rendering.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Serialization/qSerializable.h"

class qCRenderPipeline;
class qCRenderPipelineSettingsStack;

// Derived classes put their defaults back in ResetToDefault and move each of
// their values towards a target of their own class in LerpTo.
class qIRenderPipelineSettings : public qISerializable
{
    qDECLARE_CLASS(qIRenderPipelineSettings, qISerializable, 256747207)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qIRenderPipelineSettings() = default;
    ~qIRenderPipelineSettings() override = default;

    // The serializable part, then from minor 1 the enabled flag (unnamed);
    // minor 0 leaves it true.
    bool Serialize(qISerializer& a_roSerializer) override;

    virtual void OnGameRegister() {}
    virtual void OnGameUnregister() {}
    virtual void ResetToDefault() {}
    virtual void LerpTo(qIRenderPipelineSettings const&, float) {}   // the target is of the same class

    bool m_bEnable = true;                  // a disabled object takes part in no blend
};

// Whose settings a user applies.
class qIRenderPipelineSettingsOwner
{
public:
    virtual ~qIRenderPipelineSettingsOwner() = default;
    virtual qCTVector<qIRenderPipelineSettings*> const& GetSettings() const = 0;
};

// One source of settings with its weight. A user still on a stack when it
// goes away pops itself.
class qCRenderPipelineSettingsUser
{
public:
    qCRenderPipelineSettingsUser() = default;
    qCRenderPipelineSettingsUser(qCRenderPipelineSettingsUser const&) = delete;
    qCRenderPipelineSettingsUser& operator=(qCRenderPipelineSettingsUser const&) = delete;
    virtual ~qCRenderPipelineSettingsUser();

    // True: pushed on the pipeline's stack unless already on a stack. False:
    // popped when on this pipeline's stack; a user of another stack is left alone.
    void ApplyToPipeline(qCRenderPipeline& a_roPipeline, bool a_bApply);
    void SetIntensity(float a_fIntensity);  // a different value (NaN always is) marks the stack dirty
    float GetIntensity() const { return m_fIntensity; }
    void SetDirty();                        // after an owner changed a value
    void SetStack(qCRenderPipelineSettingsStack* a_pStack) { m_pStack = a_pStack; }
    qCRenderPipelineSettingsStack* GetStack() const { return m_pStack; }
    void SetOwner(qIRenderPipelineSettingsOwner* a_pOwner) { m_pOwner = a_pOwner; }
    // Each settings object of the owner, in order: its class's current object
    // (made when missing, even for a disabled one), blended when enabled.
    void ApplyToStack(qCRenderPipelineSettingsStack& a_roStack);

    qCRenderPipelineSettingsStack* m_pStack = nullptr;
    qIRenderPipelineSettingsOwner* m_pOwner = nullptr;
    float m_fIntensity = 0.0f;
};

// Owns the current settings objects (one per class id, in creation order);
// users are referenced. Its destruction clears its users' stack pointers.
class qCRenderPipelineSettingsStack
{
public:
    qCRenderPipelineSettingsStack() = default;
    qCRenderPipelineSettingsStack(qCRenderPipelineSettingsStack const&) = delete;
    qCRenderPipelineSettingsStack& operator=(qCRenderPipelineSettingsStack const&) = delete;
    virtual ~qCRenderPipelineSettingsStack();

    void PushSettings(qCRenderPipelineSettingsUser& a_roUser);
    void PopSettings(qCRenderPipelineSettingsUser& a_roUser);   // its first occurrence; dirty in any case
    // The current object of the argument's class id; a new object of its exact
    // class (made through reflection) when there is none, or null when that
    // class cannot be made.
    qIRenderPipelineSettings* GetCurSettingsOfType(qIRenderPipelineSettings const& a_roSettings);
    // Defaults, every user's blend in push order, then each current object to the pipeline.
    void ApplyToPipeline(qCRenderPipeline& a_roPipeline);

    bool IsDirty() const { return m_bDirty; }
    void SetDirty(bool a_bDirty) { m_bDirty = a_bDirty; }

    bool m_bDirty = true;
    qCTVector<qIRenderPipelineSettings*> m_vpCurrent;
    qCTVector<qCRenderPipelineSettingsUser*> m_vpUsers;
};
