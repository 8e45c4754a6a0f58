// A sound event placed in the world: the object plays 3D instances of its
// data-driven event at its sound position, on game start or from script, and
// the component does the same for any game object. Both keep the instances
// they started until the library reports them finished; destroyed with live
// instances, they stop them at once and are never called back.
#pragma once

#include "Common/AudioSoundLib/qSoundLibEvent.h"
#include "Common/Engine/qGoComponent.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Game/qPositionedGo.h"

class qCBasicSoundLibEventGoState : public qIGoState
{
    qDECLARE_CLASS(qCBasicSoundLibEventGoState, qIGoState, 148474562)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCBasicSoundLibEventGoState() = default;
    bool Serialize(qISerializer& a_roSerializer) override;     // base, position, playing

    qCVec3 m_v3CurrentPos = qCVec3::Null;
    bool m_bIsPlaying = false;
};

class qCBasicSoundLibEventGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCBasicSoundLibEventGo, qCPosRotGo, 8800)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCBasicSoundLibEventGo() = default;
    qCBasicSoundLibEventGo(qCBasicSoundLibEventGo const&) = delete;
    ~qCBasicSoundLibEventGo() override;             // live instances stopped at once

    // Position-rotation part, the event, play on start (minor 1), save playing (minor 2).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;
    void GameStop() override;
    // The icon at the sound position (error, 2D or the class's), and the distances of a 3D event when emphasised.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;
    void SetInitialPos(qCVec3 const& a_v) override;
    // The sound position only: GetPos keeps answering the initial position.
    void SetPos(qCVec3 const& a_v) override;

    void StartNewInstance();
    void StopAllInstances(bool a_bImmediate);
    void Notify3dInstanceFinished(qCSoundLibEventInstance& a_roInstance, bool a_bStolen);
    void Sc_Start() { StartNewInstance(); }
    void Sc_Stop() { StopAllInstances(false); }
    void Sc_StopImmediate() { StopAllInstances(true); }

    bool m_bPlayOnStart = false;
    bool m_bSaveWhetherPlaying = false;
    qCSoundLibDataDrivenEvent m_oEvent;
    qCVec3 m_v3SoundPos = qCVec3::Null;
    qCTVector<qCSoundLibEvent3dInstance*> m_vpInstances;   // owned, in start order
};

class qCSoundLibEventGoCpt : public qCGoComponent
{
    qDECLARE_CLASS(qCSoundLibEventGoCpt, qCGoComponent, 119721541)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCSoundLibEventGoCpt() = default;
    qCSoundLibEventGoCpt(qCSoundLibEventGoCpt const&) = delete;
    ~qCSoundLibEventGoCpt() override;               // live instances stopped at once

    bool Serialize(qISerializer& a_roSerializer) override;     // component part, the event, play on start
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override;                       // every instance stopped at once, last first

    void StartNewInstance(qCVec3 const& a_vPosition);
    void StopAllInstances(bool a_bImmediate);       // last first
    void UpdateAllInstances3d(qCVec3 const& a_vPosition);
    void UpdateAllInstances3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity);
    void Notify3dInstanceFinished(qCSoundLibEventInstance& a_roInstance, bool a_bStolen);

    qCSoundLibDataDrivenEvent m_oEvent;
    bool m_bPlayOnStart = false;
    qCTVector<qCSoundLibEvent3dInstance*> m_vpInstances;   // owned, in start order
};
