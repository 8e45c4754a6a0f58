// The composite effect object: a placed object that plays sounds, simple
// particle emitters and particle effects together at one place, each
// sub-effect after a delay of its own. Delayed starts wait as tasks in a pool
// that the object counts down in a schedule step while any remain. Playing
// raises a game-call signal; the playing flag is saved with the level state.
// The object owns its sub-effects. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Game/qFxGoDelayedTask.h"
#include "Common/Game/qGoCptParticle.h"
#include "Common/Game/qGoCptParticleEffect.h"
#include "Common/Game/qGoCptSound.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Math/qMatrix4.h"

class qCTypedPtr;
class qI3dGraphNode;

// A particle sub-effect: its own delay and display name.
class qCGoCptParticleDelay : public qCGoCptParticle
{
    qDECLARE_CLASS(qCGoCptParticleDelay, qCGoCptParticle, 96756664)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Particle SubFx", 1.1

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoCptParticleDelay() = default;
    qCGoCptParticleDelay(qCGoCptParticleDelay const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // the particle part, delay, name (minor 1)
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the name, else the class label
    // Emits at the task's place with its time, then plays; the task is freed.
    void _DelayedPlay(qIDelayedTask& a_roTask);

    float m_fDelay = 0.0f;                                      // seconds
    qCTString<char> m_sUiName;
};

// A particle-effect sub-effect: its own delay and display name.
class qCGoCptParticleEffectDelay : public qCGoCptParticleEffect
{
    qDECLARE_CLASS(qCGoCptParticleEffectDelay, qCGoCptParticleEffect, 97599989)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Particle SubEffect", 1.1

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoCptParticleEffectDelay() = default;
    qCGoCptParticleEffectDelay(qCGoCptParticleEffectDelay const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // the effect part, delay, name (minor 1)
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    // Placed at the task's place, then played with its time; the task is freed.
    void _DelayedPlay(qIDelayedTask& a_roTask);

    float m_fDelay = 0.0f;
    qCTString<char> m_sUiName;
};

class qCFxGoState : public qIGoState
{
    qDECLARE_CLASS(qCFxGoState, qIGoState, 137238228)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "FX state"

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;     // the state part, then the flag

    bool m_bIsPlaying = false;
};

class qCFxGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCFxGo, qCPosRotGo, 5413160)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "FX", 1.3

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr int c_iStepPriority = 50;
    static constexpr unsigned int c_uStepId = 5413160;

    qCFxGo();
    qCFxGo(qCFxGo const&) = delete;
    ~qCFxGo() override;                                         // the sub-effects and pending tasks go

    // Position-rotation part; the three counted lists; randomize (minor 1),
    // the signal (2), play on start (3). Read elements are appended. A count
    // above 1,000,000 or above the input left fails the read.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                             // the sub-effects become components
    void OnPostGameRegister() override;
    void OnGameUnregister() override;                           // pending tasks freed
    void GameStart() override;
    void GameStop() override;                                   // out of the step; sub-effects stopped at once
    void SetVisible(bool a_bVisible) override;                  // particle effects follow, simple particles not
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;      // playing: plays at the current place
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_vCurrentPos; }
    void SetPos(qCVec3 const& a_v) override { SetCurrentPos(a_v); }
    qCQuaternion GetRot() const override { return m_qCurrentRot; }
    void SetRot(qCQuaternion const& a_q) override { SetCurrentRot(a_q); }

    // Every sub-effect at that place; the scene's time when none is given.
    void Play(qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation, qSTime const* a_pTime);
    void Play() { Play(m_vCurrentPos, m_qCurrentRot, nullptr); }
    void Stop();                                                // pending tasks dropped; started sounds play on
    void StopImmediate();                                       // the playing flag is kept
    void SetCurrentPos(qCVec3 const& a_v);
    void SetCurrentRot(qCQuaternion const& a_q);
    void AttachToNode(qI3dGraphNode* a_pNode);
    void ClearDelayedTasks() { m_oTasks.FreeAll(); }

    void Sc_Play() { Play(); }
    void Sc_PlayAt(qCTypedPtr a_oTarget);                       // nothing when the target has no position
    // Facing from one target to the other; not offered to scripts.
    void Sc_PlayAtToward(qCTypedPtr a_oAt, qCTypedPtr a_oToward);
    void Sc_Stop() { Stop(); }
    void Sc_StopImmediate() { StopImmediate(); }
    void Sc_ShowFx() { SetVisible(true); }
    void Sc_HideFx() { SetVisible(false); }

    // Editing: a new sub-effect with its defaults, appended (through a
    // re-registration when registered); the Remove operations destroy the
    // last one of their list, and do nothing on an empty list.
    qCGoCptSoundDelay* AddSound();
    qCGoCptParticleDelay* AddParticle();
    qCGoCptParticleEffectDelay* AddParticleEffect();
    void RemoveSound();
    void RemoveParticle();
    void RemoveParticleEffect();

    void _UpdateDelayedTasks(qSTime const& a_roTime);           // the step's per-object work

    bool IsPlaying() const { return m_bPlaying; }
    bool IsInStep() const { return m_bInStep; }
    qCDelayedTaskPool const& GetTaskPool() const { return m_oTasks; }
    qCMatrix4 const& GetCurrentTransform() const { return m_mCurrentTransform; }
    qI3dGraphNode* GetAttachNode() const { return m_pAttachNode; }

    // The sound draw of randomized objects, shared by every object.
    static qCRandom g_oFxGoSoundRandom;

    qCTVector<qCGoCptSoundDelay*> m_vpSounds;                   // owned
    qCTVector<qCGoCptParticleDelay*> m_vpParticles;             // owned
    qCTVector<qCGoCptParticleEffectDelay*> m_vpParticleEffects; // owned
    qCGameCallSignal m_oSignal;
    bool m_bRandomizeSounds = false;
    bool m_bPlayOnStart = false;

private:
    void _PlaySound(qCGoCptSoundDelay& a_roSound, qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation);
    qIDelayedTask& _NewTask(qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation);
    void _EnterStep();
    void _LeaveStep();
    void _ResetCurrentFromInitial();
    bool _IsComponent(qCGoComponent const& a_ro) const;
    bool _IsSubEffect(qCGoComponent const& a_ro) const;
    template <class T>
    T* _Add(qCTVector<T*>& a_rvp, char const* a_szFormat);
    template <class T>
    void _Remove(qCTVector<T*>& a_rvp);
    template <class T>
    bool _SerializeList(qISerializer& a_roSerializer, qCTVector<T*>& a_rvp);

    bool m_bInStep = false;
    qCDelayedTaskPool m_oTasks;
    bool m_bPlaying = false;
    qCMatrix4 m_mCurrentTransform;                              // identity
    qCVec3 m_vCurrentPos;
    qCQuaternion m_qCurrentRot;
    qI3dGraphNode* m_pAttachNode = nullptr;                     // not owned
};
