// The cinematic component: owns one cinematic, binds its context to the
// owner's scene, level and transform, loads its blocs with the owner's
// registration, plays it on request and ticks it in a scene step only while
// it plays; saves and restores its play state. Main thread only.
#pragma once

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGoComponent.h"
#include "Common/Math/qTriBool.h"

// The player's state and whether the cinematic has played since game start.
struct qCCinematicGoCptPlayState : qSCinematicPlayState
{
    bool m_bHasEverPlayed = false;
};

// The program-wide default of "save play state"; Default here, so new
// components do not save and older data keep what they read.
extern qCTriBool g_bCinematicDefaultSaveState;

class qCGoCptCinematic : public qITransformedGoCpt
{
    qDECLARE_CLASS(qCGoCptCinematic, qITransformedGoCpt, 23534660)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Cinematic component", 1.7

public:
    qCGoCptCinematic() = default;
    qCGoCptCinematic(qCGoCptCinematic const&) = delete;
    qCGoCptCinematic& operator=(qCGoCptCinematic const&) = delete;
    ~qCGoCptCinematic() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // Base (plain component up to minor 5), cinematic (>= 1), play at start
    // (>= 2), loop (>= 3), once (>= 4; older: play at start), save (>= 5).
    bool Serialize(qISerializer& a_roSerializer) override;
    // A stored parent "qCGoComponent": the transformed base was inserted since.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void OnGameRegister() override;                     // context bound, then the blocs' data loaded
    void OnPostGameRegister() override;
    void OnGameUnregister() override;                   // blocs' data unloaded first
    // The cinematic's checks; at save-game checks, the two unsaved-option warnings.
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;
    void GameStop() override;
    void GoTransformChanged(unsigned int a_uBits, bool a_bInitial) override;
    // Every camera point bloc takes the offset as its engine-position offset.
    void OffsetEnginePos(qCVec3 const& a_vOffset) override;

    // Ignored while playing, or when once-only and played already.
    void PlayCinematic(bool a_bLoop, bool a_bUpdateNow);
    void StopCinematic();
    // Time clamp(t, 0, duration) - frame delta, then one step of the delta;
    // play state and step are left alone.
    void SetCinematicTime(float a_fTime);
    bool IsPlayingCinematic() const { return m_oCinematic.m_oPlayer.m_bIsPlaying; }
    float GetCinematicCurrentTime() const { return m_oCinematic.m_oPlayer.m_fCurTime; }
    float GetCinematicDuration() const { return m_oCinematic.m_fDuration; }
    void StickCinematic();
    void UnstickCinematic();
    void PauseCinematic() { m_oCinematic.m_oPlayer.Pause(); }
    void OnGameNamedEvent(qCGameNamedEvent const& a_roEvent) { m_oCinematic.m_oPlayer.SendNamedEvent(a_roEvent); }
    void SavePlayState(qCCinematicGoCptPlayState& a_roState) const;   // time -FLT_MAX unless saving
    // A time that is not finite restores a stopped player at -FLT_MAX.
    void LoadPlayState(qCCinematicGoCptPlayState const& a_roState);
    void _GameUpdate(qSTime const& a_roTime);           // leaves the step once the player stops
    bool IsInUpdateStep() const { return m_bInUpdateStep; }

    qCCinematic m_oCinematic;
    bool m_bPlayAtStart = false;
    bool m_bPlayOnlyOnce = false;
    bool m_bLoop = false;
    bool m_bSavePlayState = g_bCinematicDefaultSaveState.m_eState == qCTriBool::True;
    bool m_bHasEverPlayed = false;

private:
    void _EnterStep();                                  // nothing outside a scene
    void _LeaveStep();
    void _ComputeOrigin(bool a_bInitial);
    bool m_bInUpdateStep = false;
};
