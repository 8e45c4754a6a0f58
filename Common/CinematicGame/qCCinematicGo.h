// The cinematic game object: one cinematic component, reached by scripts
// through nine reflected methods; its saved state is the component's play
// state. Neither moved nor rotated in the editor; no extent. Main thread only.
#pragma once

#include "Common/CinematicGame/qCGoCptCinematic.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"

class qCCinematicGoState : public qIGoState
{
    qDECLARE_CLASS(qCCinematicGoState, qIGoState, 124884949)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Cinematic state", 1.1

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Has played; from minor 1 playing, looping, stuck and the time.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCCinematicGoCptPlayState m_oState;
};

class qCCinematicGo : public qCGameObject
{
    qDECLARE_CLASS(qCCinematicGo, qCGameObject, 27103796)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Cinematic"

public:
    qCCinematicGo();
    qCCinematicGo(qCCinematicGo const&) = delete;
    ~qCCinematicGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // the object, then the component
    void GetWorldOBox(qCOBox3& a_roBox) const override;         // the empty box
    void OnGameNamedEvent(qCGameNamedEvent const& a_roEvent) override { m_oCineCpt.OnGameNamedEvent(a_roEvent); }
    qCAxisFreedom GetPosFreedom() const override { return qCAxisFreedom::None; }
    qCAxisFreedom GetRotFreedom() const override { return qCAxisFreedom::None; }
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;

    void PlayCinematic(bool a_bUpdateNow) { m_oCineCpt.PlayCinematic(false, a_bUpdateNow); }
    void PlayCinematicLoop(bool a_bUpdateNow) { m_oCineCpt.PlayCinematic(true, a_bUpdateNow); }
    void SetCinematicTime(float a_fTime) { m_oCineCpt.SetCinematicTime(a_fTime); }
    void StopCinematic() { m_oCineCpt.StopCinematic(); }
    bool IsPlayingCinematic() const { return m_oCineCpt.IsPlayingCinematic(); }

    void Sc_PlayCinematic() { m_oCineCpt.PlayCinematic(false, true); }
    void Sc_PlayCinematicLoop() { m_oCineCpt.PlayCinematic(true, true); }
    void Sc_StopCinematic() { m_oCineCpt.StopCinematic(); }
    bool Sc_IsPlayingCinematic() const { return m_oCineCpt.IsPlayingCinematic(); }
    bool Sc_HasEverPlayed() const { return m_oCineCpt.m_bHasEverPlayed; }
    float Sc_GetCinematicCurrentTime() const;           // -1 unless playing
    void Sc_Stick() { m_oCineCpt.StickCinematic(); }
    void Sc_Unstick() { m_oCineCpt.UnstickCinematic(); }
    void Sc_Pause() { m_oCineCpt.PauseCinematic(); }

    qCGoCptCinematic m_oCineCpt;
};
