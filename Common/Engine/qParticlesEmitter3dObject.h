// The scene object that makes a particle effect live in a scene: it owns the
// effect runtime and, through the holder, the tank the effect fills. Once
// started it updates in a per-class schedule step of its graph's scheduler
// until its tank is empty and it no longer auto-emits; pre-warmed effects
// that are not drawn sleep. Drawn through the render cache's emitter list.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Render/qPartHolder3dObject.h"

class qCGameScene;
class qCScheduler;

class qCParticlesEmitter3dObject : public qCPartHolder3dObject
{
    qDECLARE_CLASS(qCParticlesEmitter3dObject, qCPartHolder3dObject, 94473903)

public:
    static constexpr int c_iStepPriority = -19200;
    static constexpr unsigned int c_uStepId = 250691913;          // the parallel step is this plus 1
    // Views that may go by undrawn before a pre-warmed effect sleeps.
    static constexpr unsigned int c_uSleepAfterViews = 5;

    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCParticlesEmitter3dObject();           // margin 0.5 until attached, compact tank
    ~qCParticlesEmitter3dObject() override;

    void AttachedToGraph(qCSceneGraph& a_roGraph) override;   // margin from the settings, pending registration made
    void DetachingFromGraph() override;                        // unregisters first

    // Effect start (local space, seed, bursts, pre-warm), then registration;
    // a sleeping pre-warmed effect only registers.
    virtual void StartEmit(qSTime const& a_roTime);
    virtual void ManualEmit(qSTime const& a_roTime);           // Emit, then registration
    // Immediate: the tank empties now; otherwise the particles play out.
    virtual void StopAutoEmit(bool a_bImmediate);
    virtual void AutoEmit(qSTime const& a_roTime);             // only while auto emission is allowed
    virtual void UpdateBounds();
    virtual void Emit(qSTime const& a_roTime);                 // every active emitter, auto or not
    virtual void UpdateTank(qSTime const& a_roTime);           // one simulation step; may unregister

    void SetAllowAutoEmit(bool a_b);
    bool GetAllowAutoEmit() const { return m_bAllowAutoEmit; }
    void RegisterUpdate();
    void UnregisterUpdate(bool);
    void WakeUp();
    // Pre-warmed and more than five views rendered since last drawn.
    bool IsSleeping() const;
    bool IsUpdateRegistered() const { return m_bUpdateRegistered; }
    // Every active renderer in list order; one that draws wakes the object.
    void InsertToPipeline2(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode);
    void _UpdateNodeCallback(qSTime const& a_roTime);

    // From now on, world-space particles are bounded in the node's frame.
    static void EnableLocalTransformFix() { ms_bLocalTransformFix = true; }
    static bool ms_bLocalTransformFix;
    // The render cache's function for its emitter list (installed at start-up).
    static void _InsertFromRenderCache(qI3dObject& a_roObject, qIDrawPrimitiveHandler& a_roHandler,
                                       qI3dGraphNode& a_roNode);
    // The render module's view-render counter; 0 without a module.
    static unsigned int _GetViewCounter();

    qC3dParticleEffect m_oEffect;
    qCParticleTankSprite const* m_pParentParticle = nullptr;
    qCGameScene* m_pGameScene = nullptr;
    bool m_bLocalSpace = false;             // taken from the effect settings at each start
    bool m_bAllowAutoEmit = false;
    bool m_bUpdatePending = false;
    bool m_bUpdateRegistered = false;
    bool m_bRegisteredParallel = false;
    unsigned int m_uLastSeenFrame = 0;

private:
    qCScheduler* _GrabScheduler() const;
};
